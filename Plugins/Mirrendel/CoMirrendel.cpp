#include "Mirrendel/CoMirrendel.h"

#include <cstring>
#include <exception>

#include "DmCore/IPluginLink.h"
#include "Limner/Limner.h"
#include "Mirrendel/DialogLobby.h"
#include "ui/Controls.h"
#include "Mirrendel/LobbySwitches.h"
#include "Mirrendel/MirrendelModule.h"
#include "time/Time.h"
#include "win/WindowTree.h"

namespace mirrendel {

namespace {
bool SameId(const CLSID* a, const CLSID& b) { return std::memcmp(a, &b, sizeof b) == 0; }

// The pause after the window goes, on the window layer's clock.
void PauseOnWindowClock(DWORD milliseconds)
{
    const DWORD start = win::ClockNow();
    while (win::ClockNow() - start < milliseconds) Sleep(1);
}
} // namespace

CoMirrendel::CoMirrendel() { Module().Lock(); }

CoMirrendel::~CoMirrendel()
{
    if (window_ && window_->GetSafeHwnd()) window_->DestroyWindow();
    window_.reset();
    if (inner_) inner_->Release();
    Module().Unlock();
}

HRESULT CoMirrendel::Create(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    auto* self = new (std::nothrow) CoMirrendel;
    if (!self) return E_OUTOFMEMORY;
    IUnknown* outer = static_cast<IHostEvents*>(self);
    HRESULT hr = CoCreateInstance(CLSID_DmPlugin, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&self->inner_));
    if (SUCCEEDED(hr) && !self->inner_) hr = E_UNEXPECTED;
    if (FAILED(hr)) {
        self->inner_ = nullptr;
        self->Release();
        return hr;
    }
    hr = self->QueryInterface(iid, object);
    self->Release();
    return hr;
}

HRESULT CoMirrendel::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IHostEvents) *object = static_cast<IHostEvents*>(this);
    else if (iid == IID_ICoMirrendel) *object = static_cast<ICoMirrendel*>(this);
    else if (iid == IID_IPluginLink) return inner_ ? inner_->QueryInterface(iid, object) : E_NOINTERFACE;
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CoMirrendel::AddRef() { return ++refs_; }

ULONG CoMirrendel::Release()
{
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT CoMirrendel::OnEvent(const CLSID* destination, UINT event, LONG_PTR* param, LONG_PTR* param2)
{
    if (!destination || (!SameId(destination, CLSID_CoMirrendel) && !SameId(destination, CLSID_Broadcast)))
        return S_FALSE;
    // Nothing may throw back into the host.
    try {
        switch (event) {
        case 0: return Configure();
        case 6: return S_OK;
        case 8:
            if (!param) return E_FAIL;
            *reinterpret_cast<HWND*>(param) = window_ ? window_->GetSafeHwnd() : nullptr;
            return S_OK;
        case 9: return CreateLobby();
        case 10: return DestroyLobby();
        case 14:
            CommandLine(reinterpret_cast<const char*>(param));
            return S_OK;
        case 19: return ShowState(reinterpret_cast<LONG_PTR>(param));
        case 20:
            if (window_ && window_->GetSafeHwnd()) SendMessageA(window_->GetSafeHwnd(), WM_APP_SNAP_FRIENDS, 1, 0);
            return S_OK;
        case 21:
            if (window_ && param && !SameId(reinterpret_cast<const CLSID*>(param), CLSID_CoMirrendel))
                window_->OnPluginState(*reinterpret_cast<const CLSID*>(param), param2 != nullptr);
            return S_OK;
        default: return E_FAIL;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CoMirrendel::OnPTMEvent(UINT event, LONG_PTR* param)
{
    if (event == 16) {
        MSG* msg = reinterpret_cast<MSG*>(param);
        if (!msg) return S_FALSE;
        try {
            // The plug-in's thread object: its windows translate their own
            // keys, the innermost first (the room window's F5 before the
            // lobby's navigation).
            const HWND lobby = window_ ? window_->GetSafeHwnd() : nullptr;
            for (HWND w = msg->hwnd; w && lobby; w = GetParent(w))
                if (w == lobby) return CWnd::WalkPreTranslateTree(lobby, msg) ? S_OK : S_FALSE;
        } catch (...) {
        }
        return S_FALSE;
    }
    // 17: the idle processing has no work of its own here.
    return S_FALSE;
}

HRESULT CoMirrendel::Configure()
{
    RunSettingsSheet(window_ && window_->GetSafeHwnd() ? window_.get() : nullptr);
    return S_OK;
}

HRESULT CoMirrendel::CreateLobby()
{
    if (window_) return E_FAIL;
    window_.reset(new (std::nothrow) CDialogLobby);
    if (!window_) return E_OUTOFMEMORY;
    // Left open elsewhere: without its configuration objects the window
    // cannot work. It is not made, the user is told, and the object goes so
    // that a later event 9 may try again.
    if (const HRESULT prepared = window_->Prepare(); FAILED(prepared)) {
        window_.reset();
        const CString text = GetTranslator(ResourceModule())->Lookup("DialogLobby.General.MissingComponent");
        const CString title = GetTranslator(ResourceModule())->Lookup("General.AppName");
        DoMsgBox(text, title, MB_ICONHAND);
        return prepared;
    }
    if (IHost* host = LinkedHost(inner_)) {
        window_->SetHost(host);
        host->Release();
    }
    if (!window_->Create(IDD_LOBBY, nullptr)) return E_LOBBY_CREATE_WINDOW;
    ShowWindow(window_->GetSafeHwnd(), SW_SHOW);
    SetFocus(window_->GetSafeHwnd());
    return S_OK;
}

HRESULT CoMirrendel::DestroyLobby()
{
    if (!window_) return E_FAIL;
    if (HWND w = window_->GetSafeHwnd(); w && IsWindow(w)) {
        // Windows snapped to the lobby follow these moves and are released.
        RECT r{};
        GetWindowRect(w, &r);
        constexpr UINT kFlags = SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER;
        SetWindowPos(w, nullptr, r.left + 1, r.top, 0, 0, kFlags);
        SetWindowPos(w, nullptr, r.left, r.top + 1, 0, 0, kFlags);
        SetWindowPos(w, nullptr, r.left - 1, r.top, 0, 0, kFlags);
        SetWindowPos(w, nullptr, r.left, r.top - 1, 0, 0, kFlags);
        // The last nudge leaves the window a pixel above where it was, and the
        // window keeps its place as it goes: put back, it stays where the user
        // left it instead of creeping up a pixel a start.
        SetWindowPos(w, nullptr, r.left, r.top, 0, 0, kFlags);
        window_->DestroyWindow();
    }
    window_.reset();
    PauseOnWindowClock(250);
    return S_OK;
}

void CoMirrendel::CommandLine(const char* text)
{
    if (window_ && window_->GetSafeHwnd()) {
        if (window_->IsMinimized()) SendMessageA(window_->GetSafeHwnd(), ShowMessage(), 0, 0);
        else window_->BringToFront();
    }
    if (!text || !*text) return;
    for (const auto& [name, value] : SplitLobbySwitches(text))
        if (window_) window_->HandleSwitch(name, value);
}

HRESULT CoMirrendel::ShowState(LONG_PTR code)
{
    if (!window_ || !window_->GetSafeHwnd() || !IsWindow(window_->GetSafeHwnd())) return E_FAIL;
    if (code == 0 || code == 6) PostMessageA(window_->GetSafeHwnd(), HideMessage(), 0, 0);
    else if (code == 5 || code == 9) PostMessageA(window_->GetSafeHwnd(), ShowMessage(), 0, 0);
    return S_OK;
}

} // namespace mirrendel
