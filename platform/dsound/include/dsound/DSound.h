// DirectSound 8 and the EAX 2.0 listener properties, over OpenAL Soft with EFX.
//
// DirectSoundEnumerate lists the primary driver (no GUID) and one device,
// whose DSCAPS come from the device profile (SetDeviceProfile; tests reach the
// refusals of a device selection through it). DirectSoundCreate8 opens the
// OpenAL device and its context (HRTF off, so panning is plain) and makes the
// context current for the process; one device is open at a time.
//
// Buffers: the primary buffer records its format (the mixer keeps its rate)
// and answers IDirectSound3DListener. A secondary buffer keeps its bytes in
// memory for Lock; a static buffer hands them to its OpenAL buffer at Unlock,
// and DuplicateSoundBuffer gives another source on the same OpenAL buffer.
// Volume is a gain of 10^(mB/2000) (DSBVOLUME_MIN..0), frequency a pitch of
// f / the buffer's rate (DSBFREQUENCY_MIN..MAX, 0 = the buffer's own rate),
// positions are bytes.
// 3-D (DSBCAPS_CTRL3D) is for mono buffers only; a stereo one is refused
// (DSERR_INVALIDPARAM), as DirectSound does. DS (x, y, z) is OpenAL (x, y, -z).
// Minimum and maximum distance are OpenAL's reference and maximum distance,
// inverse distance clamped, rolloff 1; a source farther than its maximum
// distance from the listener is silent. DS3D_DEFERRED settings wait for
// CommitDeferredSettings.
// EAX: a 3-D buffer's IKsPropertySet answers the environment (11) and the
// environment size (12) of DSPROPSETID_EAX20_ListenerProperties when the
// device has EFX: environments 0-25 load the EFX reverb presets of that order
// into one EAX-reverb slot that every 3-D source feeds; the size (1-100
// metres) scales the decay time and the delays against the environment's
// own size; other environments are refused (DSERR_INVALIDPARAM).
//
// Loopback (tests, rendering to a file): with SetLoopback on, the device
// opened next renders only when RenderLoopback asks, so mixes are exact.
// Otherwise the default output (ALSOFT_DRIVERS=null on headless machines).
// Streaming buffers (no DSBCAPS_STATIC) are rings: a pump queues slices of
// the ring at its play cursor and signals the notification events as their
// offsets pass and at Stop; in loopback the pump follows the rendered frames,
// otherwise a thread of the layer runs it. Lock, Unlock and the pump share
// the buffer's mutex. Buffers may be used from any thread.
#pragma once

#include <cstdint>

#include "com/Com.h"
#include "d3d8/d3d8.h" // D3DVECTOR, shared with Direct3D as on Windows
#include "dsound/MmReg.h"
#include "win/Win.h"

constexpr HRESULT DS_OK = S_OK;
constexpr HRESULT MakeDSError(uint32_t code) { return static_cast<HRESULT>(0x88780000u | code); }
constexpr HRESULT DSERR_ALLOCATED = MakeDSError(10);
constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeDSError(30);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = MakeDSError(50);
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeDSError(70);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_BADFORMAT = MakeDSError(100);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_NODRIVER = MakeDSError(120);
constexpr HRESULT DSERR_BUFFERLOST = MakeDSError(150);
constexpr HRESULT DSERR_UNINITIALIZED = MakeDSError(170);
constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

constexpr DWORD DSCAPS_PRIMARYMONO = 0x1;
constexpr DWORD DSCAPS_PRIMARYSTEREO = 0x2;
constexpr DWORD DSCAPS_PRIMARY8BIT = 0x4;
constexpr DWORD DSCAPS_PRIMARY16BIT = 0x8;
constexpr DWORD DSCAPS_CONTINUOUSRATE = 0x10;
constexpr DWORD DSCAPS_EMULDRIVER = 0x20;
constexpr DWORD DSCAPS_CERTIFIED = 0x40;
constexpr DWORD DSCAPS_SECONDARYMONO = 0x100;
constexpr DWORD DSCAPS_SECONDARYSTEREO = 0x200;
constexpr DWORD DSCAPS_SECONDARY8BIT = 0x400;
constexpr DWORD DSCAPS_SECONDARY16BIT = 0x800;

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_STATIC = 0x2;
constexpr DWORD DSBCAPS_LOCHARDWARE = 0x4;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
constexpr DWORD DSBCAPS_CTRL3D = 0x10;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr DWORD DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000; // always so here
constexpr DWORD DSBCAPS_LOCDEFER = 0x40000;

constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFF;

constexpr DWORD DS3D_IMMEDIATE = 0;
constexpr DWORD DS3D_DEFERRED = 1;
constexpr DWORD DS3DMODE_NORMAL = 0;
constexpr DWORD DS3DMODE_HEADRELATIVE = 1;
constexpr DWORD DS3DMODE_DISABLE = 2;
constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
constexpr float DS3D_DEFAULTMAXDISTANCE = 1000000000.0f;

constexpr ULONG KSPROPERTY_SUPPORT_GET = 1;
constexpr ULONG KSPROPERTY_SUPPORT_SET = 2;
// EAX 2.0 listener properties.
constexpr ULONG DSPROPERTY_EAXLISTENER_ENVIRONMENT = 11;
constexpr ULONG DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE = 12;
constexpr ULONG DSPROPERTY_EAXLISTENER_DEFERRED = 0x80000000u;
constexpr DWORD EAX_ENVIRONMENT_COUNT = 26;

struct DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwPrimaryBuffers;
    DWORD dwMaxHwMixingAllBuffers;
    DWORD dwMaxHwMixingStaticBuffers;
    DWORD dwMaxHwMixingStreamingBuffers;
    DWORD dwFreeHwMixingAllBuffers;
    DWORD dwFreeHwMixingStaticBuffers;
    DWORD dwFreeHwMixingStreamingBuffers;
    DWORD dwMaxHw3DAllBuffers;
    DWORD dwMaxHw3DStaticBuffers;
    DWORD dwMaxHw3DStreamingBuffers;
    DWORD dwFreeHw3DAllBuffers;
    DWORD dwFreeHw3DStaticBuffers;
    DWORD dwFreeHw3DStreamingBuffers;
    DWORD dwTotalHwMemBytes;
    DWORD dwFreeHwMemBytes;
    DWORD dwMaxContigFreeHwMemBytes;
    DWORD dwUnlockTransferRateHwBuffers;
    DWORD dwPlayCpuOverheadSwBuffers;
    DWORD dwReserved1;
    DWORD dwReserved2;
};
static_assert(sizeof(DSCAPS) == 96);

// dwSize is 36 as the 32-bit game gives it, or sizeof(DSBUFFERDESC).
struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
    GUID guid3DAlgorithm;
};

struct DSBPOSITIONNOTIFY {
    DWORD dwOffset;
    HANDLE hEventNotify;
};


struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT GetCaps(DWORD* flags, DWORD* bytes) = 0;
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                         DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) = 0;
    virtual HRESULT Restore() = 0;

protected:
    ~IDirectSoundBuffer() = default;
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

struct IDirectSound3DListener : IUnknown {
    virtual HRESULT GetPosition(D3DVECTOR* position) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD apply) = 0;
    virtual HRESULT SetDistanceFactor(float factor, DWORD apply) = 0;
    virtual HRESULT CommitDeferredSettings() = 0;

protected:
    ~IDirectSound3DListener() = default;
};

struct IDirectSound3DBuffer : IUnknown {
    virtual HRESULT GetPosition(D3DVECTOR* position) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetMinDistance(float distance, DWORD apply) = 0;
    virtual HRESULT SetMaxDistance(float distance, DWORD apply) = 0;
    virtual HRESULT SetMode(DWORD mode, DWORD apply) = 0;

protected:
    ~IDirectSound3DBuffer() = default;
};

struct IDirectSoundNotify : IUnknown {
    virtual HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) = 0;

protected:
    ~IDirectSoundNotify() = default;
};

struct IKsPropertySet : IUnknown {
    virtual HRESULT Get(REFGUID set, ULONG id, void* instance, ULONG instanceBytes, void* data, ULONG dataBytes,
                        ULONG* returned) = 0;
    virtual HRESULT Set(REFGUID set, ULONG id, void* instance, ULONG instanceBytes, void* data,
                        ULONG dataBytes) = 0;
    virtual HRESULT QuerySupport(REFGUID set, ULONG id, ULONG* support) = 0;

protected:
    ~IKsPropertySet() = default;
};

struct IDirectSound8 : IUnknown {
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) = 0;
    virtual HRESULT GetCaps(DSCAPS* caps) = 0;
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;

protected:
    ~IDirectSound8() = default;
};
using LPDIRECTSOUND8 = IDirectSound8*;

inline constexpr IID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectSound3DListener = {0x279AFA84, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectSound3DBuffer = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectSoundNotify = {0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};
inline constexpr IID IID_IKsPropertySet = {0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
// Accepted and ignored: panning is plain (HRTF off).
inline constexpr GUID DS3DALG_HRTF_FULL = {0xC2413340, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
inline constexpr GUID DSPROPSETID_EAX20_ListenerProperties = {0x0306A6A8, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};

using LPDSENUMCALLBACKA = BOOL (*)(GUID* guid, const char* description, const char* module, void* context);
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context);
inline HRESULT DirectSoundEnumerate(LPDSENUMCALLBACKA callback, void* context)
{
    return DirectSoundEnumerateA(callback, context);
}
// guid: null or the enumerated device's GUID.
HRESULT DirectSoundCreate8(const GUID* guid, IDirectSound8** device, IUnknown* outer);

namespace dsound {

// The capabilities the enumerated device reports. The default: stereo and
// 16-bit primary and secondary, 100-100000 Hz, not emulated, EFX when the
// OpenAL device has it.
struct DeviceProfile {
    DWORD flags = DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY16BIT | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                  DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT | DSCAPS_CONTINUOUSRATE;
    DWORD maxRate = DSBFREQUENCY_MAX / 2;
    bool efx = true; // false: no EFX even when OpenAL has it
};
void SetDeviceProfile(const DeviceProfile& profile);
DeviceProfile GetDeviceProfile();

// Loopback on or off for devices opened afterwards: rate and channels (2 or 4).
void SetLoopback(bool on, DWORD rate = 44100, int channels = 2);
// Renders frames of interleaved float samples from the open loopback device
// and runs the stream pump for them; false when no loopback device is open.
bool RenderLoopback(float* out, DWORD frames);
// The rate of the open device's mixer, 0 when none is open.
DWORD MixerRate();
// Whether the open device has the reverb slot.
bool DeviceHasReverb();

// Tests: the next primary buffer is refused (DSERR_ALLOCATED); the next
// cooperative level is refused (DSERR_PRIOLEVELNEEDED).
void FailNextPrimaryBuffer();
void FailNextCooperativeLevel();

// The game's sound device says here how it is shut down, so that the display
// manager's teardown, which sits below the sound level, can shut it down
// before the game window goes. Null clears; clearing another owner's does
// nothing. ShutdownDevice calls the registered one, if any.
void SetDeviceShutdown(void (*shutdown)(void* owner), void* owner);
void ClearDeviceShutdown(void* owner);
void ShutdownDevice();

} // namespace dsound
