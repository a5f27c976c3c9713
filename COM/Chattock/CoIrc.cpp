#include "Chattock/CoIrc.h"

#include <new>

#include "Chattock/ChattockModule.h"
#include "Chattock/IrcDispatcher.h"

CoIrc::CoIrc() { chattock::Module().Lock(); }

CoIrc::~CoIrc()
{
    if (dispatcher_) CIrcDispatcher::Release();
    chattock::Module().Unlock();
}

HRESULT CoIrc::Create(IUnknown* outer, REFIID iid, void** out)
{
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* p = new (std::nothrow) CoIrc;
    if (!p) return E_OUTOFMEMORY;
    HRESULT hr = p->QueryInterface(iid, out);
    p->Release();
    return hr;
}

HRESULT CoIrc::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICoIrc) {
        *out = static_cast<ICoIrc*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CoIrc::Release()
{
    long r = --refs_;
    if (r == 0) delete this;
    return static_cast<ULONG>(r);
}

HRESULT CoIrc::Initialize()
{
    if (dispatcher_) return S_OK;
    dispatcher_ = CIrcDispatcher::Acquire(); // a failed configuration is retried by ConnectToIrc
    return dispatcher_ ? S_OK : E_FAIL;
}

HRESULT CoIrc::ConnectToIrc(HWND hWnd, LONG bPrivate)
{
    return dispatcher_ ? dispatcher_->ConnectToIrc(hWnd, bPrivate == 1) : E_FAIL;
}

HRESULT CoIrc::DisconnectFromIrc(HWND hWnd) { return dispatcher_ ? dispatcher_->DisconnectFromIrc(hWnd) : E_FAIL; }

HRESULT CoIrc::SendMessage(HWND hWnd, LONG id, BSTR str)
{
    return dispatcher_ ? dispatcher_->Say(hWnd, id, com::AnsiFromBstr(str)) : E_FAIL;
}

HRESULT CoIrc::Fix(int table, HWND hWnd, ULONG dw)
{
    if (!dispatcher_) return E_FAIL;
    dispatcher_->Register(static_cast<CIrcDispatcher::Table>(table), hWnd, dw);
    return S_OK;
}

HRESULT CoIrc::Fix_PublicMessage(HWND h, ULONG dw) { return Fix(CIrcDispatcher::kPublic, h, dw); }
HRESULT CoIrc::Fix_PrivateMessage(HWND h, ULONG dw) { return Fix(CIrcDispatcher::kPrivate, h, dw); }
HRESULT CoIrc::Fix_OnError(HWND h, ULONG dw) { return Fix(CIrcDispatcher::kError, h, dw); }
HRESULT CoIrc::Fix_Welcome(HWND h, ULONG dw) { return Fix(CIrcDispatcher::kWelcome, h, dw); }
HRESULT CoIrc::Fix_PlayerJoinChannel(HWND h, ULONG dw) { return Fix(CIrcDispatcher::kJoined, h, dw); }
HRESULT CoIrc::Fix_PlayerLeaveChannel(HWND h, ULONG dw) { return Fix(CIrcDispatcher::kLeft, h, dw); }
HRESULT CoIrc::Fix_OnFontChanged(HWND h, ULONG dw) { return Fix(CIrcDispatcher::kFontChanged, h, dw); }

HRESULT CoIrc::JoinChannel(HWND hWnd, LONG id, BSTR gamesOrPassword, BSTR allowedGames)
{
    if (!dispatcher_) return E_FAIL;
    return dispatcher_->Join(hWnd, id, com::AnsiFromBstr(gamesOrPassword), com::AnsiFromBstr(allowedGames));
}

HRESULT CoIrc::LeaveChannel(HWND hWnd, LONG id) { return dispatcher_ ? dispatcher_->Leave(hWnd, id) : E_FAIL; }

HRESULT CoIrc::SetFontProperties(LONG color, int size, LONG style, int set, BSTR family)
{
    if (!dispatcher_) return E_FAIL;
    irc::Font f;
    f.colour = color;
    f.size = size;
    f.style = style;
    f.set = set;
    f.family = com::AnsiFromBstr(family);
    dispatcher_->SetFont(f);
    return S_OK;
}

HRESULT CoIrc::GetDmUserName(BSTR* name)
{
    if (!name) return E_POINTER;
    *name = com::AllocBstrFromAnsi(dispatcher_ ? dispatcher_->UserName().c_str() : "");
    return S_OK;
}

HRESULT CoIrc::GetFontProperties(LONG* color, int* size, LONG* style, int* set, BSTR* family)
{
    if (!color || !size || !style || !set || !family) return E_POINTER;
    irc::Font f = dispatcher_ ? dispatcher_->GetFont() : irc::Font{};
    *color = f.colour;
    *size = f.size;
    *style = f.style;
    *set = f.set;
    *family = com::AllocBstrFromAnsi(f.family.c_str());
    return S_OK;
}
