/*
 * Turns DirectX and COM result codes into their symbolic names by searching a constant table, and
 * writes them to the debug log behind the caller's text. The logging function leans on the lookup,
 * which has an answer for every code, so an unlisted one still yields a line.
 */
#include "foundation/LogDirectXError.h"

#include <cstdint>

#include "foundation/HvLog.h"

namespace {

struct CodeName {
    uint32_t code;
    const char* name;
};

// Puts the DirectSound prefix in the high half and the decimal code in the low half: Ds(150) is
// 0x88780096. The code must stay below 0x10000, or the OR would run into the prefix.
constexpr uint32_t Ds(uint32_t code) { return 0x88780000u | code; }
// The same for Direct3D: D3d(2152) is 0x88760868.
constexpr uint32_t D3d(uint32_t code) { return 0x88760000u | code; }

// Shared values appear once, under their COM name.
constexpr CodeName kNames[] = {
    {0x00000000u, "S_OK"},
    {0x00000001u, "S_FALSE"},
    {0x0878000Au, "DS_NO_VIRTUALIZATION"},
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004003u, "E_POINTER"},
    {0x80004004u, "E_ABORT"},
    {0x80004005u, "E_FAIL"},
    {0x8000FFFFu, "E_UNEXPECTED"},
    {0x8000000Au, "E_PENDING"},
    {0x80070005u, "E_ACCESSDENIED"},
    {0x80070006u, "E_HANDLE"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {0x80040110u, "CLASS_E_NOAGGREGATION"},
    {0x80040154u, "REGDB_E_CLASSNOTREG"},
    {Ds(10), "DSERR_ALLOCATED"},
    {Ds(30), "DSERR_CONTROLUNAVAIL"},
    {Ds(50), "DSERR_INVALIDCALL"},
    {Ds(70), "DSERR_PRIOLEVELNEEDED"},
    {Ds(100), "DSERR_BADFORMAT"},
    {Ds(120), "DSERR_NODRIVER"},
    {Ds(130), "DSERR_ALREADYINITIALIZED"},
    {Ds(150), "DSERR_BUFFERLOST"},
    {Ds(160), "DSERR_OTHERAPPHASPRIO"},
    {Ds(170), "DSERR_UNINITIALIZED"},
    {Ds(180), "DSERR_BUFFERTOOSMALL"},
    {Ds(190), "DSERR_DS8_REQUIRED"},
    {Ds(200), "DSERR_SENDLOOP"},
    {Ds(210), "DSERR_BADSENDBUFFERGUID"},
    {Ds(220), "DSERR_FXUNAVAILABLE"},
    {Ds(4449), "DSERR_OBJECTNOTFOUND"},
    {0x8007001Eu, "DIERR_INPUTLOST"},
    {0x8007000Cu, "DIERR_NOTACQUIRED"},
    {0x80070015u, "DIERR_NOTINITIALIZED"},
    {0x800700AAu, "DIERR_ACQUIRED"},
    {0x8007047Eu, "DIERR_OLDDIRECTINPUTVERSION"},
    {0x80070481u, "DIERR_BETADIRECTINPUTVERSION"},
    {0x80070077u, "DIERR_BADDRIVERVER"},
    {0x80070002u, "DIERR_OBJECTNOTFOUND"},
    {D3d(2072), "D3DERR_WRONGTEXTUREFORMAT"},
    {D3d(2081), "D3DERR_CONFLICTINGRENDERSTATE"},
    {D3d(2150), "D3DERR_NOTFOUND"},
    {D3d(2151), "D3DERR_MOREDATA"},
    {D3d(2152), "D3DERR_DEVICELOST"},
    {D3d(2153), "D3DERR_DEVICENOTRESET"},
    {D3d(2154), "D3DERR_NOTAVAILABLE"},
    {D3d(380), "D3DERR_OUTOFVIDEOMEMORY"},
    {D3d(2155), "D3DERR_INVALIDDEVICE"},
    {D3d(2156), "D3DERR_INVALIDCALL"},
};

} // namespace

const char* DirectXErrorName(HRESULT error)
{
    // The cast lets a negative HRESULT match the unsigned table: -2147467259 becomes 0x80004005,
    // E_FAIL. The first match wins, so a second entry with the same value would have no effect.
    for (const CodeName& n : kNames)
        if (n.code == static_cast<uint32_t>(error)) return n.name;
    return "Unknown";
}

bool LogDirectXError(const char* text, HRESULT error)
{
    // Nothing is put between text and name, so the caller's text must bring its own separator.
    // Without a log the call still returns false.
    if (HvLog* log = HvLog::Get()) {
        *log << (text ? text : "") << DirectXErrorName(error) << "\n";
        log->Flush();
    }
    return false;
}
