/*
 * Drives the whole client session from one hidden window: its dialog initialisation calls
 * RunLoginCycle, which loops through a modal login and a modal button bar until the user quits,
 * and messages are handled here while those modal loops run. m_pLoginDialog and m_pActiveButtonBar
 * tell which of the two is up, and tray clicks and quit signals are routed by them. Network
 * messages bring player information, which settles the address to record, or the loss of the login
 * connection, which ends the bar's session at once or after a running game. SetHost and SetApp
 * have to come before the window is created.
 */
#include "DialogMain.h"


#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "Brasswick/SafeFormat.h"
#include "ClientApp.h"
#include "ClientConfig.h"
#include "DialogButtons.h"
#include "DialogLogin.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"
#include "core/DebugOutput.h"
#include "shell/WebOpener.h"
#include "ui/Controls.h"


CString CDialogMain::s_strExternalAddress;

namespace {

constexpr const char* kPreferences = "Preferences";
constexpr const char* kProfile = "Profile";
// Where help goes when the service's configuration names no help site.
constexpr const char* kDefaultHelpAddress = "https://help.obranet.example/";

// The current button bar, for the reconnection timer's procedure.
CDialogButtons* g_pButtonBar = nullptr;

CString Lookup(const char* key) { return GetTranslator(nullptr)->Lookup(key); }

HICON Icon(WORD id) { return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id)); }

// Runs when a reconnection attempt has lasted 13 seconds. A timer procedure gets no object, hence
// the file-level pointer. RunLoginCycle makes the next bar object before its login, so during that
// login the bar has no window: nothing is posted then and only the popup closes.
void CALLBACK_ReconnectTimeout(HWND, UINT, UINT_PTR id, DWORD)
{
    if (id != kReconnectTimer) return;
    if (g_pButtonBar && g_pButtonBar->GetSafeHwnd())
        PostMessageA(g_pButtonBar->GetSafeHwnd(), CDialogButtons::EndSessionMessage(), 1, 0);
    GetStatusPopupManager()->Close();
}

} // namespace

UINT CDialogMain::NetworkMessage()
{
    static const UINT message = RegisterWindowMessageA("{EC7ED183-4EEB-4d8e-B6BC-A49E7B2081E3}");
    return message;
}

UINT CDialogMain::CloseForReconnectMessage() { return CDialogButtons::EndSessionMessage(); }

void CDialogMain::SetLauncher(Launcher launcher) { shell::SetWebLauncher(std::move(launcher)); }

CDialogMain::CDialogMain(CWnd* parent) : VoDialog(IDD_MAIN, parent) { SetWindowClass(kMainWindowClassName); }

CDialogMain::~CDialogMain()
{
    if (m_pButtonBar) {
        if (g_pButtonBar == m_pButtonBar) g_pButtonBar = nullptr;
        delete m_pButtonBar;
    }
    m_trayIcon.RemoveIcon();
    if (m_spAppInfo) m_spAppInfo->Release();
    if (m_spExtendedConfig) m_spExtendedConfig->Release();
    if (m_spHost) m_spHost->Release();
}

void CDialogMain::SetHost(IHost* host)
{
    // Adding the new reference first keeps the host alive when the same one is set again;
    // releasing first could drop its last reference. Null just clears the host.
    if (host) host->AddRef();
    if (m_spHost) m_spHost->Release();
    m_spHost = host;
}

// Returning -1 makes the window creation fail. Whatever was acquired before the failure stays in
// the members, and the destructor releases it.
int CDialogMain::OnCreate(CREATESTRUCTA* create)
{
    if (VoDialog::OnCreate(create) != 0) return -1;
    m_spAppInfo = client::CreateAppInfo();
    if (!m_spAppInfo) {
        OutputDebugStringA("ERROR: Could not create instance of AppInfo in CDialogMain::OnCreate()\n");
        return -1;
    }
    m_spExtendedConfig = client::CreateExtendedConfig();
    if (!m_spExtendedConfig) {
        OutputDebugStringA("ERROR: Could not create instance of Extended Config in CDialogMain::OnCreate()\n");
        return -1;
    }
    m_hIconApp = Icon(211);
    m_hIconIdle = Icon(287);
    const HICON login = Icon(kLoginTrayIcon);
    if (!m_trayIcon.Create(CWnd::m_hWnd, WM_APP_TRAY, Lookup("General.TooltipTrayIdle"), nullptr, kTrayIconId)) return -1;
    m_trayIcon.SetAnimationInterval(400);
    m_trayIcon.SetIcon(login);
    return 0;
}

void CDialogMain::SetTrayIcon(HICON icon)
{
    if (icon) m_trayIcon.SetIcon(icon);
}
void CDialogMain::ResetTrayIcon() { m_trayIcon.SetIcon(Icon(287)); }
void CDialogMain::AddTrayAnimationIcon(HICON icon) { m_trayIcon.AddAnimationIcon(icon); }
void CDialogMain::StartTrayAnimation() { m_trayIcon.StartAnimation(); }
void CDialogMain::StopTrayAnimation() { m_trayIcon.StopAnimation(); }

BOOL CDialogMain::OnInitDialog()
{
    VoDialog::OnInitDialog();
    SetWindowText(Lookup("General.AppName"));
    SetWindowPos(CWnd::m_hWnd, nullptr, GetSystemMetrics(SM_CXFULLSCREEN) - 1, GetSystemMetrics(SM_CYFULLSCREEN) - 1, 1, 1,
                 SWP_NOZORDER | SWP_NOREDRAW);
    ShowWindow(CWnd::m_hWnd, SW_HIDE);
    SetWindowLongA(CWnd::m_hWnd, GWL_EXSTYLE, GetWindowLongA(CWnd::m_hWnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_APPWINDOW));
    if (app_) m_strCommandLine = app_->CommandLine().c_str();
    return RunLoginCycle();
}

// Each pass pairs a fresh button bar with a fresh login, and FALSE means a login was cancelled.
// The bar's exit reason decides the rest: 1, 2 or 3 ends the loop, 4 or 6 logs out and starts
// over, and another value starts over without that logout. For example, reason 4 with
// m_bQuitSignalled set still ends the loop, since that test comes first.
BOOL CDialogMain::RunLoginCycle()
{
    AttachToSubject(TqNetInstance(), CWnd::m_hWnd);
    for (;;) {
        m_pButtonBar = new CDialogButtons(this);
        g_pButtonBar = m_pButtonBar;
        m_pButtonBar->SetHost(m_spHost);
        m_pButtonBar->SetThread(app_);
        m_bIpWarningScheduled = false;

        CDialogLogin login(this);
        login.m_strCommandLine = m_strCommandLine;
        // The dialog lives on this stack frame, so the pointer is valid only during DoModal and is
        // cleared right after; OnTray and EndOnQuitSignal rely on that.
        m_pLoginDialog = &login;
        const INT_PTR result = login.DoModal();
        m_pLoginDialog = nullptr;
        if (result != IDOK) {
            delete m_pButtonBar;
            m_pButtonBar = nullptr;
            g_pButtonBar = nullptr;
            DetachFromSubject(TqNetInstance());
            PostMessageA(CWnd::m_hWnd, WM_CLOSE, 0, 0);
            PostQuitMessage(0);
            return FALSE;
        }

        if (app_ && !app_->IsConfigDownloadFinished()) {
            CStatusPopupManager* popup = GetStatusPopupManager();
            popup->Show(Lookup("General.AppName"), true, false, this, kLoginCancelCode, 0, 0, nullptr);
            popup->SetWaitCursor(true);
            popup->SetText(Lookup("General.DownloadingConfigFile"));
            app_->WaitConfigDownload();
            popup->Close();
        }

        const CString profile = client::CurrentUserConfigFile(m_spAppInfo);
        for (const char* key : {"AutoConnect", "AutoReconnect"}) {
            LONG value = 0;
            // Only a missing key gets the default 1. A stored 0 is found and so is kept, and other
            // read errors write nothing either.
            if (client::ReadLongEx(m_spExtendedConfig, profile, kProfile, key, value) == client::kKeyNotFound)
                client::WriteLongEx(m_spExtendedConfig, profile, kProfile, key, 1);
        }

        TqNetInstance()->NetSendMessage(CMessageTqNetOutLoginPlayerInfo(client::CurrentUser(m_spAppInfo)));

        // Told on standard error too: headless, it is all a person sees.
        std::fprintf(stderr, "Vantor: logged in as %s\n", client::CurrentUser(m_spAppInfo).Str().c_str());
        // m_pButtonBar already exists during the login, while this second pointer is set only
        // around DoModal; it is what marks the bar as up for the tray and the quit signal.
        m_pActiveButtonBar = m_pButtonBar;
        m_pButtonBar->SetCommandLine(m_strCommandLine);
        m_pButtonBar->DoModal();
        m_pActiveButtonBar = nullptr;
        const int reason = m_pButtonBar->GetExitReason();
        delete m_pButtonBar;
        m_pButtonBar = nullptr;
        g_pButtonBar = nullptr;
        std::fprintf(stderr, "Vantor: logged off\n");
        if (reason == 1 || reason == 2 || reason == 3 || m_bQuitSignalled) break;
        if (reason == 4 || reason == 6) TqNetInstance()->Logout();
    }
    DetachFromSubject(TqNetInstance());
    EndDialog(IDOK);
    PostQuitMessage(0);
    return TRUE;
}

LRESULT CDialogMain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT start = RegisterWindowMessageA("MDM_STARTTRAYANIMATION");
    static const UINT stop = RegisterWindowMessageA("MDM_STOPTRAYANIMATION");
    static const UINT reset = RegisterWindowMessageA("MDM_RESETTRAYICON");
    if (message == NetworkMessage()) return OnNetworkMessage(wParam, lParam);
    if (message == start) return StartTrayAnimation(), 0;
    if (message == stop) return StopTrayAnimation(), 0;
    if (message == reset) return ResetTrayIcon(), 0;
    switch (message) {
    case WM_APP_TRAY: return OnTray(wParam, lParam);
    case WM_APP_OPEN_URL:
        // wParam carries a raw pointer, so the sender has to be in this process and keep the text
        // alive until the message is handled.
        if (wParam) OpenUrl(reinterpret_cast<const char*>(wParam));
        return 0;
    case WM_APP_HELP: OpenUrl(HelpAddress(reinterpret_cast<const char*>(wParam))); return 0;
    case WM_APP_RECONNECT:
        if (m_bDisconnectPending) AutoReconnect();
        return 0;
    case WM_APP_GAME_RUNNING: m_bGameRunning = wParam != 0; return 0;
    default: return VoDialog::WindowProc(message, wParam, lParam);
    }
}

LRESULT CDialogMain::OnNetworkMessage(WPARAM type, LPARAM lParam)
{
    // The message belongs to this handler from here on; taking it before the checks frees it on
    // each path, ignored types included.
    std::unique_ptr<CMessage> received(reinterpret_cast<CMessage*>(lParam));
    if (type == 0 || !received) return 0;
    if (type == 21 || type == 128) {
        std::unique_ptr<CMessage> copy(received->CreateCopy());
        if (auto* info = dynamic_cast<CMessageTqNetInPlayerInfo*>(copy.get()); info && type == 21) OnPlayerInfo(*info);
        else if (type == 128) OnLoginDisconnected();
    }
    return 0;
}

// Information about another player is ignored; the match disregards case, and the service's own
// spelling then becomes the current user. The address recorded is the reported one unless it
// differs from a known local one: then a stored UseExtIp decides, nonzero for the reported address
// and 0 for the local one. With nothing stored, the reported address is recorded, 1 is stored and
// a warning is timed, so later calls find the setting and stay quiet.
void CDialogMain::OnPlayerInfo(const CMessageTqNetInPlayerInfo& info)
{
    const CString alias = info.GetAlias();
    if (alias.CompareNoCase(client::CurrentUser(m_spAppInfo)) != 0) return;
    client::SetCurrentUser(m_spAppInfo, alias);
    BSTR nick = com::AllocBstrFromAnsi(CString(info.GetIRCNick()));
    m_spAppInfo->SetCurrentIRCNick(nick);
    SysFreeString(nick);
    TqNetInstance()->SetUserName(alias);
    const CString real = info.GetRealIP();
    if (app_) app_->m_strExternalAddress = real;
    const CString local = TqNetInstance()->GetLocalIPAddress();
    const bool differ = real.CompareNoCase(local) != 0 && !local.IsEmpty();
    auto setReal = [&](const CString& address) {
        BSTR b = com::AllocBstrFromAnsi(address);
        m_spAppInfo->SetCurrentRealIP(b);
        SysFreeString(b);
    };
    if (!differ) {
        setReal(real);
        return;
    }
    LONG useExternal = 0;
    if (SUCCEEDED(client::ReadLong(m_spExtendedConfig, kPreferences, "UseExtIp", useExternal))) {
        setReal(useExternal ? real : local);
        return;
    }
    if (m_bIpWarningScheduled) return;
    setReal(real);
    client::WriteLong(m_spExtendedConfig, kPreferences, "UseExtIp", 1);
    m_bIpWarningScheduled = true;
    s_strExternalAddress = real;
    localAddressAtWarning_ = local;
    SetTimer(CWnd::m_hWnd, kIpWarningTimer, kIpWarningDelayMs, nullptr);
}

void CDialogMain::OnTimer(UINT_PTR id)
{
    if (id != kIpWarningTimer) return;
    // Stopped before the box opens: a window timer repeats, and the box's own message loop would
    // deliver the next tick and stack another box.
    KillTimer(CWnd::m_hWnd, kIpWarningTimer);
    const std::string text = client::SafeFormat(Lookup("General.IpAddressDiff").Str(),
                                                {localAddressAtWarning_.Str(), s_strExternalAddress.Str()});
    DoMsgBox(text.c_str(), Lookup("General.AppName"), MB_OK | MB_ICONEXCLAMATION, nullptr);
}

// A loss during a game only sets the pending flag; the session ends when WM_APP_RECONNECT arrives.
// While that is pending, a further loss does nothing more, even if the game has ended by then.
void CDialogMain::OnLoginDisconnected()
{
    client::WriteLong(m_spExtendedConfig, kPreferences, "Not-Disconnected", 1);
    if (m_bGameRunning) {
        m_bDisconnectPending = true;
        return;
    }
    if (!m_bDisconnectPending) AutoReconnect();
}

// Ends the bar's session, passing 0 when the user's profile asks for a reconnection and 1 when it
// does not. SendMessage returns only after the bar has handled it, so the pending flag is cleared
// last.
void CDialogMain::AutoReconnect()
{
    LONG autoReconnect = 0;
    client::ReadLongEx(m_spExtendedConfig, client::CurrentUserConfigFile(m_spAppInfo), kProfile, "AutoReconnect",
                       autoReconnect);
    if (autoReconnect)
        GetStatusPopupManager()->Show(Lookup("General.TryingToAutoReconnect"), true, false, this, kLoginCancelCode,
                                      kReconnectTimer, kReconnectTimeoutMs, &CALLBACK_ReconnectTimeout);
    if (m_pButtonBar && m_pButtonBar->GetSafeHwnd())
        SendMessageA(m_pButtonBar->GetSafeHwnd(), CDialogButtons::EndSessionMessage(), autoReconnect ? 0 : 1, 0);
    m_bDisconnectPending = false;
}

LRESULT CDialogMain::OnTray(WPARAM id, LPARAM mouse)
{
    if (!m_pActiveButtonBar) {
        if (m_pLoginDialog && m_pLoginDialog->GetSafeHwnd())
            PostMessageA(m_pLoginDialog->GetSafeHwnd(), WM_APP_LOGIN_TRAY, id, mouse);
        return 0;
    }
    if (HWND bar = m_pActiveButtonBar->GetSafeHwnd()) {
        if (mouse == WM_LBUTTONDOWN) {
            PostMessageA(bar, WM_APP + 4, id, WM_LBUTTONDOWN);
        } else if (mouse == WM_LBUTTONDBLCLK) {
            PostMessageA(bar, WM_APP + 4, id, WM_LBUTTONDBLCLK);
            PostMessageA(bar, WM_APP + 4, id, WM_LBUTTONDOWN);
        } else if (mouse == WM_RBUTTONDOWN) {
            PostMessageA(bar, WM_APP + 4, id, WM_RBUTTONDOWN);
        }
    }
    return m_trayIcon.OnTrayNotification(id, mouse);
}

// The language is a folder below the configured address, left out for english: with language
// german and page lobby.htm, german/lobby.htm is appended. No slash is added before it, so HelpURL
// has to end with one. The default address is returned as it is, without language or page.
CString CDialogMain::HelpAddress(const char* page) const
{
    const CString folder = client::AppUserProfilePath(m_spAppInfo);
    if (folder.IsEmpty()) return kDefaultHelpAddress;
    CString help;
    if (FAILED(client::ReadStringEx(m_spExtendedConfig, folder + "Core\\Tq.ini", "DynamicContent", "HelpURL", help)))
        return kDefaultHelpAddress;
    CString language;
    client::ReadString(m_spExtendedConfig, kPreferences, "language", language);
    CString address = help;
    if (language != "english") address += language + "/";
    if (page) address += page;
    return address;
}

bool CDialogMain::OpenUrl(const char* address) { return shell::OpenWebAddress(address); }

namespace {
std::unique_ptr<CDialogMain>& MainWindowObject()
{
    static std::unique_ptr<CDialogMain> main;
    return main;
}
} // namespace

void DestroyMainWindow() { MainWindowObject().reset(); }

CDialogMain* MainWindow() { return MainWindowObject().get(); }

bool CDialogMain::EndOnQuitSignal()
{
    // The login thread still uses the facade the shutdown releases.
    if (CDialogLogin::IsRunActive()) return false;
    m_bQuitSignalled = true;
    // The dialogs and message boxes up (a lobby's create-session dialog, a
    // box above it: modal loops inside the button bar's or the login
    // dialog's) are cancelled first, so that the loop under them can end.
    constexpr int kCancel = 2; // IDCANCEL
    if (m_pActiveButtonBar && IsWindow(m_pActiveButtonBar->GetSafeHwnd())) {
        win::EndModalLoopsInside(m_pActiveButtonBar->GetSafeHwnd(), kCancel);
        PostMessageA(m_pActiveButtonBar->GetSafeHwnd(), CDialogButtons::ExitMessage(), 0, 0);
    } else if (m_pLoginDialog && IsWindow(m_pLoginDialog->GetSafeHwnd())) {
        win::EndModalLoopsInside(m_pLoginDialog->GetSafeHwnd(), kCancel);
        // Imitates a click on the Cancel button: the control's number in the low word, BN_CLICKED
        // in the high word and no control handle.
        PostMessageA(m_pLoginDialog->GetSafeHwnd(), WM_COMMAND,
                     static_cast<WPARAM>(MAKELPARAM(IDC_LOGIN_CANCEL, BN_CLICKED)), 0);
    } else {
        PostQuitMessage(0);
    }
    return true;
}

bool CreateMainWindow(CClientApp& app)
{
    // The object is stored before Create, because Create runs the login cycle: MainWindow()
    // already answers during it, and the host and application must be in place for the first
    // button bar.
    std::unique_ptr<CDialogMain>& main = MainWindowObject();
    main = std::make_unique<CDialogMain>(nullptr);
    main->SetHost(app.m_pHost);
    main->SetApp(&app);
    return main->Create(IDD_MAIN, nullptr) != FALSE;
}
