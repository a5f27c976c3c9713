// CDialogMain: the client's invisible main window (class "DmMain v4"), found
// by that class name by every other window of the client and its plug-ins.
// It runs the login cycle (login dialog, then the button bar, again after a
// log-off, until the user quits), observes the network facade (player
// information, type 21; loss of the login connection, type 128), owns the
// tray icon and routes its clicks to whichever of the login dialog and the
// button bar is up, and serves the private messages that ask for a web page
// (WM_APP+0xC), a help page (WM_APP+0xF), a waiting reconnection (WM_APP+0x12)
// and a running game (WM_APP+0x13).
//
// Web addresses open with "xdg-open" and the address as its one argument
// (no shell), and only http and https addresses are opened at all: anything
// else (a file, a program, a scheme handler) is dropped.
#pragma once

#include <functional>
#include <string>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "CTrayIcon.h"
#include "Hearthen/IHost.h"
#include "Limner/VoDialog.h"
#include "Ossary/CObserverEx.h"
#include "mfc/CString.h"

class CClientApp;
class CDialogButtons;
class CDialogLogin;

constexpr const char* kMainWindowClassName = "DmMain v4";
constexpr const char* kButtonBarClassName = "DmButtonbar v4";
constexpr UINT IDD_MAIN = 208;
constexpr UINT WM_APP_TRAY = WM_APP + 1;
constexpr UINT WM_APP_OPEN_URL = WM_APP + 0xC;
constexpr UINT WM_APP_HELP = WM_APP + 0xF;
constexpr UINT WM_APP_RECONNECT = WM_APP + 0x12;
constexpr UINT WM_APP_GAME_RUNNING = WM_APP + 0x13;
constexpr UINT kTrayIconId = 299;
constexpr UINT_PTR kIpWarningTimer = 1;
constexpr UINT kIpWarningDelayMs = 3000;
constexpr UINT_PTR kReconnectTimer = 0xA551;
constexpr UINT kReconnectTimeoutMs = 13000;

class CDialogMain : public VoDialog, public CObserverEx {
public:
    explicit CDialogMain(CWnd* parent = nullptr);
    ~CDialogMain() override;

    void SetHost(IHost* host);
    // The application object: the catalogue download and the external address.
    void SetApp(CClientApp* app) { app_ = app; }
    CClientApp* GetApp() const { return app_; }
    CString m_strCommandLine;

    // Tray operations of the login dialog and the button bar.
    void SetTrayIcon(HICON icon);
    void ResetTrayIcon();
    void AddTrayAnimationIcon(HICON icon);
    void StartTrayAnimation();
    void StopTrayAnimation();
    CTrayIcon& GetTrayIcon() { return m_trayIcon; }

    int GetLoginCount() const { return m_nLoginCount; }
    void SetLoginCount(int count) { m_nLoginCount = count; }
    // The last good login's password, scrambled.
    CString GetLoginPassword() const { return m_strLoginPassword; }
    void SetLoginPassword(const CString& scrambled) { m_strLoginPassword = scrambled; }

    void AutoReconnect();
    // Opens an http or https address in the user's browser; false when it is
    // not such an address or nothing could be started.
    bool OpenUrl(const char* address);
    // The help site's address of a page (null: the site's start).
    CString HelpAddress(const char* page) const;

    // A quit signal (SIGINT, SIGTERM) ends the client as the person's Exit
    // does: the button bar logs off and the cycle ends, or the login dialog
    // is cancelled. False while a login run is under way: its result comes
    // first (ask again later).
    bool EndOnQuitSignal();

    bool IsGameRunning() const { return m_bGameRunning; }
    bool IsDisconnectPending() const { return m_bDisconnectPending; }
    CDialogLogin* GetLoginDialog() const { return m_pLoginDialog; }

    // How addresses are opened: the program and its arguments. Tests put a
    // recorder here; the default runs the program without a shell.
    using Launcher = std::function<bool(const std::string& program, const std::string& argument)>;
    static void SetLauncher(Launcher launcher);

    static UINT NetworkMessage();
    static UINT CloseForReconnectMessage();

    // The address the service reported when the address warning was scheduled.
    static CString s_strExternalAddress;

protected:
    int OnCreate(CREATESTRUCTA* create) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override {}
    void OnCancel() override {}
    void OnOK() override {}

    // The login cycle of OnInitDialog; false when a login was cancelled.
    BOOL RunLoginCycle();
    LRESULT OnNetworkMessage(WPARAM type, LPARAM message);
    LRESULT OnTray(WPARAM id, LPARAM mouse);
    void OnPlayerInfo(const class CMessageTqNetInPlayerInfo& info);
    void OnLoginDisconnected();

    CDialogButtons* m_pButtonBar = nullptr;
    CTrayIcon m_trayIcon;
    HICON m_hIconApp = nullptr;
    HICON m_hIconIdle = nullptr;
    CDialogButtons* m_pActiveButtonBar = nullptr;
    CDialogLogin* m_pLoginDialog = nullptr;
    bool m_bDisconnectPending = false;
    // A quit signal came: the login cycle ends after this session whatever
    // the button bar's exit reason (a log-off it was busy with included).
    bool m_bQuitSignalled = false;
    bool m_bGameRunning = false;
    int m_nLoginCount = 0;
    CString m_strLoginPassword;
    bool m_bIpWarningScheduled = false;
    IHost* m_spHost = nullptr;
    ICoAppInfo* m_spAppInfo = nullptr;
    ICoExtendedConfig* m_spExtendedConfig = nullptr;
    CClientApp* app_ = nullptr;
    CString localAddressAtWarning_;
};

// Start-up's last step: makes the main window, hands it the application's
// plug-in host and command line and creates it from its template; its
// initialisation runs the whole login cycle, so this returns when the user
// quits. True when the main window could be made.
bool CreateMainWindow(CClientApp& app);
// The main window made above, or null.
CDialogMain* MainWindow();
// The application's shutdown: the main window object made above goes.
void DestroyMainWindow();
