/*
 * Receives the host's numbered events and drives one friends window with them. The host window has
 * to arrive with event 6 before event 9 can create the friends window, and an owner given earlier
 * with event 7 becomes its parent. Event 10 takes the window down, after which 9 may create a new
 * one. FinalConstruct obtains the link object and the configuration components that the window's
 * lobby lookup and the settings event use. Keyboard messages come in separately through
 * OnPTMEvent.
 */
#include "FriendsPlugin/CoFriendsPlugin.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <new>
#include <vector>

#include "DmCore/IPluginLink.h"
#include "FriendsPlugin/DialogConfigSheet.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "client/CTqNet.h"
#include "shell/ScreenSaver.h"
#include "time/Time.h"
#include "FriendsPlugin/FriendsModule.h"

namespace cordeline {

namespace {
bool SameId(const CLSID* a, const CLSID& b) { return std::memcmp(a, &b, sizeof b) == 0; }

std::function<void(CDialogFriends&)>& WindowHook()
{
    // A static inside the function exists from its first use, whatever the order in which other
    // files' statics are built.
    static std::function<void(CDialogFriends&)> hook;
    return hook;
}

CString Trimmed(const std::string& text)
{
    // Only blanks and tabs at the ends go; text made of nothing else gives an empty string.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return CString();
    const size_t last = text.find_last_not_of(" \t");
    return CString(text.substr(first, last - first + 1).c_str());
}
} // namespace

void CoFriendsPlugin::SetWindowHook(std::function<void(CDialogFriends&)> hook) { WindowHook() = std::move(hook); }

// The object can outlast its window, so the pointer alone is not enough and the handle is tested
// too.
bool CoFriendsPlugin::MainWindowAlive() const { return mainWindow_ && IsWindow(mainWindow_->GetSafeHwnd()); }

HRESULT CoFriendsPlugin::CreateMainWindow()
{
    // An existing window object blocks creation even if its window has already gone;
    // DestroyMainWindow has to clear it first.
    if (!hostWindow_ || !IsWindow(hostWindow_->GetSafeHwnd()) || mainWindow_) return E_FAIL;
    // An owner whose window no longer exists is passed over, and the friends window is then made
    // without a parent.
    CWnd* parent = ownerWindow_ && IsWindow(ownerWindow_->GetSafeHwnd()) ? ownerWindow_ : nullptr;
    mainWindow_ = new CDialogFriends(parent);
    // Away while the desktop's screen saver runs or the machine sleeps.
    auto desktop = std::make_shared<shell::ScreenSaverWatch>();
    // The lambda shares ownership of the watch, which therefore lives as long as the idle source
    // does.
    mainWindow_->SetIdleSource([desktop] { return desktop->Poll(); });
    // Asked afresh each time: the link knows the host only while connected,
    // and holding it here would keep the host that holds this object.
    mainWindow_->SetLobbyFinder([this] {
        IHost* host = LinkedHost(inner_);
        const HWND lobby = HostLobbyWindow(host);
        if (host) host->Release();
        return lobby;
    });
    if (WindowHook()) WindowHook()(*mainWindow_);
    if (!mainWindow_->Create(IDD_FRIENDS, parent)) {
        delete mainWindow_;
        // Back to null, so that a later event 9 can try again.
        mainWindow_ = nullptr;
        return E_FAIL;
    }
    ShowWindow(mainWindow_->GetSafeHwnd(), SW_SHOWNORMAL);
    SetFocus(mainWindow_->GetSafeHwnd());
    // Requested only once the window exists to show the list.
    TqNetInstance()->RequestFriendsList();
    return S_OK;
}

void CoFriendsPlugin::DestroyMainWindow()
{
    // The window may have been destroyed already; its object still has to be deleted.
    if (MainWindowAlive()) mainWindow_->DestroyWindow();
    delete mainWindow_;
    mainWindow_ = nullptr;
    // Holds the caller for half a second, even when there was no window.
    Sleep(500);
}

void CoFriendsPlugin::OnCommandLine(const char* text)
{
    // Sent rather than posted, so the window has dealt with it before the first switch is handled.
    // This happens for a null text too.
    if (MainWindowAlive()) SendMessageA(mainWindow_->GetSafeHwnd(), WM_APP_TRAY, 0, WM_LBUTTONDOWN);
    if (!text) return;
    // Segments from the right: the last switch on the line is handled first.
    std::string rest = text;
    // "+a 1 +b" gives first an empty name with the value "b", then the name "a" with the value
    // "1". Text before the first plus is never looked at.
    for (size_t plus = rest.rfind('+'); plus != std::string::npos; plus = rest.rfind('+')) {
        std::string segment = rest.substr(plus + 1);
        segment.erase(std::remove(segment.begin(), segment.end(), '+'), segment.end());
        const std::string trimmed = Trimmed(segment).GetString();
        const size_t blank = trimmed.find(' ');
        const CString name = blank == std::string::npos ? CString() : CString(trimmed.substr(0, blank).c_str());
        // The first blank alone divides name from value; further blanks stay in the value, and a
        // tab does not divide.
        const CString value = blank == std::string::npos ? CString(trimmed.c_str()) : CString(trimmed.substr(blank + 1).c_str());
        if (mainWindow_) mainWindow_->OnCommandLineSwitch(name, value);
        // Cutting the text at the plus just handled is what brings the loop to its end.
        rest.resize(plus);
    }
}

CoFriendsPlugin::CoFriendsPlugin() : refs_(Module()) {}

CoFriendsPlugin::~CoFriendsPlugin()
{
    // The window goes first, because its lobby finder holds this object and reads inner_, which is
    // released below.
    if (mainWindow_) {
        if (mainWindow_->GetSafeHwnd()) mainWindow_->DestroyWindow();
        delete mainWindow_;
        mainWindow_ = nullptr;
    }
    if (appInfo_) appInfo_->Release();
    if (config_) config_->Release();
    if (inner_) inner_->Release();
}

HRESULT CoFriendsPlugin::FinalConstruct()
{
    IUnknown* outer = static_cast<ICoFriendsPlugin*>(this);
    // The link object is aggregated: it gets this object as its outer unknown. COM then requires
    // IUnknown to be requested, and the pointer received controls the inner object's own lifetime.
    HRESULT hr = CoCreateInstance(CLSID_PluginLink, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&inner_));
    // Success without an object is turned into a failure, so the later code can rely on inner_.
    if (SUCCEEDED(hr) && !inner_) hr = E_UNEXPECTED;
    if (FAILED(hr)) {
        inner_ = nullptr;
        return hr;
    }
    hr = CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                          reinterpret_cast<void**>(&config_));
    if (FAILED(hr)) {
        // A failed pointer is set to null, so the destructor releases only what was really
        // obtained.
        config_ = nullptr;
        return hr;
    }
    hr = CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo, reinterpret_cast<void**>(&appInfo_));
    if (FAILED(hr)) {
        appInfo_ = nullptr;
        return hr;
    }
    return S_OK;
}

HRESULT CoFriendsPlugin::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    // The class inherits IUnknown twice. COM identity needs the same pointer for each IUnknown
    // request, so the cast names one base.
    if (iid == IID_IUnknown || iid == IID_ICoFriendsPlugin) *object = static_cast<ICoFriendsPlugin*>(this);
    else if (iid == IID_IHostEvents) *object = static_cast<IHostEvents*>(this);
    else if (iid == IID_IPluginLink) return inner_ ? inner_->QueryInterface(iid, object) : E_NOINTERFACE;
    else return E_NOINTERFACE;
    // Reached only for this object's own interfaces; for IPluginLink the inner object's
    // QueryInterface has already counted the reference.
    AddRef();
    return S_OK;
}

ULONG CoFriendsPlugin::AddRef() { return refs_.AddRef(); }

ULONG CoFriendsPlugin::Release() { return refs_.Release(); }

// The meaning of param depends on the event: a window pointer, a place for a result, a text, or a
// plain number carried in the pointer. Events for another destination give S_FALSE, unknown
// numbers E_FAIL.
HRESULT CoFriendsPlugin::OnEvent(const CLSID* destination, UINT event, LONG_PTR* param, LONG_PTR* param2)
{
    if (!destination || (!SameId(destination, CLSID_CoFriendsPlugin) && !SameId(destination, CLSID_Broadcast)))
        return S_FALSE;
    switch (event) {
    case 0: {
        // The settings, without Apply and with Help.
        CDialogConfigSheet sheet("Hardcoded caption!", ownerWindow_);
        if (MainWindowAlive()) {
            HWND main = mainWindow_->GetSafeHwnd();
            // Going topmost and straight back lifts the window above the others without leaving it
            // topmost; its place and size stay.
            SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetForegroundWindow(main);
        }
        const INT_PTR result = sheet.DoModal();
        // The window is tested again because the modal loop handles messages, and it may have been
        // closed meanwhile.
        if (result == IDOK && MainWindowAlive() && appInfo_ && config_) {
            BSTR b = nullptr;
            const HRESULT hr = appInfo_->GetCurrentUserConfigFile(&b);
            const CString file = TakeBstr(hr, b);
            const bool top = ReadConfigLong(config_, file, "Profile", "AlwaysOnTop", 0) != 0;
            SetWindowPos(mainWindow_->GetSafeHwnd(), top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE);
            mainWindow_->ApplyProfileSettings();
        }
        return S_OK;
    }
    case 4:
        // Here param is the status number itself, so zero is a valid value and is not refused.
        if (mainWindow_) mainWindow_->OnStatusChangedByHost(static_cast<int32_t>(reinterpret_cast<LONG_PTR>(param)));
        return S_OK;
    case 6:
        // The host window is taken once.
        if (!param || hostWindow_) return E_FAIL;
        hostWindow_ = reinterpret_cast<CWnd*>(param);
        return S_OK;
    case 7:
        if (!param) return E_FAIL;
        // Unlike the host window, the owner can be replaced; a new one counts for the next friends
        // window and settings sheet.
        ownerWindow_ = reinterpret_cast<CWnd*>(param);
        return S_OK;
    case 8:
        if (!param) return E_FAIL;
        *reinterpret_cast<HWND*>(param) = mainWindow_ ? mainWindow_->GetSafeHwnd() : nullptr;
        return S_OK;
    case 9: return CreateMainWindow();
    case 10: DestroyMainWindow(); return S_OK;
    case 14: OnCommandLine(reinterpret_cast<const char*>(param)); return S_OK;
    case 15:
        // The second argument is optional: without it the flag is false, and only the value 1
        // makes it true.
        if (mainWindow_ && param)
            mainWindow_->OnWebGameNotice(CString(reinterpret_cast<const char*>(param)),
                                   param2 && *reinterpret_cast<const int*>(param2) == 1);
        return S_OK;
    case 19: {
        if (!MainWindowAlive()) return E_FAIL;
        const auto code = reinterpret_cast<LONG_PTR>(param);
        const FriendsMessages& m = FriendsMessages::Get();
        // Posted, so the host does not wait for the window. Other codes are accepted and change
        // nothing.
        if (code == 0 || code == 6) PostMessageA(mainWindow_->GetSafeHwnd(), m.hide, 0, 0);
        else if (code == 5 || code == 9) PostMessageA(mainWindow_->GetSafeHwnd(), m.show, 0, 0);
        return S_OK;
    }
    case 21:
        // The plug-in's own state is not passed on. The id is read through param, while param2 is
        // the state number itself.
        if (MainWindowAlive() && param && !SameId(reinterpret_cast<const CLSID*>(param), CLSID_CoFriendsPlugin))
            mainWindow_->OnPluginState(*reinterpret_cast<const CLSID*>(param),
                                       static_cast<LONG>(reinterpret_cast<LONG_PTR>(param2)));
        return S_OK;
    default: return E_FAIL;
    }
}

HRESULT CoFriendsPlugin::OnPTMEvent(UINT event, LONG_PTR* param)
{
    // 16: the plug-in's thread object translates the keys of the windows the
    // friends window owns (a chat, whose Return sends the line; a page), each
    // window from the message's own outwards. The friends window's own keys
    // are not translated: its Escape and Return do nothing.
    auto* msg = reinterpret_cast<MSG*>(param);
    if (event != 16 || !msg || !MainWindowAlive()) return S_FALSE;
    // No exception may leave through the interface; one that is thrown counts as a key not
    // translated.
    try {
        const HWND friends = mainWindow_->GetSafeHwnd();
        std::vector<HWND> chain;
        // Climbs by parent, or by owner where there is no parent, and collects the windows passed.
        // They are offered the message only if the climb reaches the friends window, so other
        // windows' keys stay untouched.
        for (HWND w = msg->hwnd; w && w != friends;) {
            chain.push_back(w);
            HWND up = GetParent(w);
            w = up ? up : GetWindow(w, GW_OWNER);
            if (w == friends) {
                // The innermost window is asked first and the first to translate the key ends the
                // search. Handles without a permanent CWnd are skipped.
                for (HWND h : chain)
                    if (CWnd* c = CWnd::FromHandlePermanent(h); c && c->PreTranslateMessage(msg)) return S_OK;
                return S_FALSE;
            }
        }
    } catch (...) {
    }
    return S_FALSE;
}

} // namespace cordeline
