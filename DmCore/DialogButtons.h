// CDialogButtons: the client's session window (template 172, class
// "DmButtonbar v4"). One lives for one logged-in session: the main window
// makes it after each login, hands it the host and the command line and runs
// it modally, then reads its exit reason. It is never seen: it shrinks to
// nothing and hides itself. It connects the friends service for the session,
// keeps the presence status, and ends with exit (3), log off (4) or a lost
// connection (6); the main window's end-session message asks for 6 or 4.
// It owns the session's plug-in table (PluginList.h): built and its loader
// started at initialisation, its commands, messages and command lines routed
// to it, stopped at destruction. Its commands open the settings sheet
// (2921), the home page (2920) and the play-now page or plug-in (10005).
#pragma once

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Hearthen/IHost.h"
#include "Limner/VoDialog.h"
#include "Limner/VoMenu.h"
#include "PluginList.h"
#include "mfc/CString.h"
#include "mfc/CWinThread.h"

#include <memory>

constexpr UINT IDD_BUTTON_BAR = 172;
constexpr UINT kCommandHomePage = 2920;
constexpr UINT kCommandConfigure = 2921;
constexpr UINT kCommandLogOff = 2925;
constexpr UINT kCommandExit = 2926;
constexpr UINT kCommandPlayNow = 10005;
constexpr UINT IDR_TRAY_MENU = 299;
constexpr UINT kTrayMenuTitle = 10002;
constexpr UINT kTrayMenuPluginTitle = 10004;
constexpr UINT WM_APP_PLAY_NOW = WM_APP + 0x14;
// The home and play-now pages when "Tq.ini" names none: the publisher's site.
constexpr const char* kDefaultPublisherPage = "https://www.oberane.com/";
constexpr int IDC_BUTTONS_EXIT = 1204;

enum ButtonBarExit : int {
    kExitNone = 0,
    kExitNotCreated = 1,
    kExitProgram = 3,
    kExitLogOff = 4,
    kExitConnectionLost = 6,
};

class CDialogButtons : public VoDialog {
public:
    explicit CDialogButtons(CWnd* parent);
    ~CDialogButtons() override;

    // Takes a reference of its own; released when the window goes.
    void SetHost(IHost* host);
    // The program's thread object: its modal loop runs the whole session, so
    // the messages of other windows (the plug-ins' modeless ones) go to the
    // thread's PreTranslateMessage, as the program's own loop would hand
    // them, and the plug-ins translate their keys.
    void SetThread(CWinThread* thread) { thread_ = thread; }
    BOOL PreTranslateMessage(MSG* msg) override;
    void SetCommandLine(const CString& line) { m_strCommandLine = line; }
    const CString& GetCommandLine() const { return m_strCommandLine; }
    int GetExitReason() const { return m_nExitReason; }
    bool IsReady() const { return m_bReady; }
    // The session's plug-in table, made with the window (null before).
    CPluginTables* GetPluginTables() const { return m_pPlugins.get(); }
    int IsPluginInMenu(const CString& classIdText) const
    {
        return m_pPlugins ? m_pPlugins->IsPluginInMenu(classIdText) : 0;
    }

    // "{F51417BA-A4E9-4ccf-BDB1-821953565D08}": end the session (wParam 1: the connection was lost).
    static UINT EndSessionMessage();
    // "{21D01D45-0396-11d5-A430-0001023B4289}": exit the program.
    static UINT ExitMessage();

protected:
    int OnCreate(CREATESTRUCTA* create) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // WM_APP + 0x0D from a plug-in: wParam its class identifier's text,
    // lParam its VoMenu; appends its registered menu entries.
    LRESULT OnBuildPluginMenu(WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override {}
    void OnCancel() override {}
    CWinThread* thread_ = nullptr;

    bool ConnectFriends();
    LRESULT OnTrayNotify(WPARAM id, LPARAM mouse);
    // The tray menu at the cursor: its log-off item names the user, and the
    // plug-ins of the menu get an item each (grayed while running).
    void ShowTrayMenu();
    void Exit();
    void LogOff();
    void ConnectionLost();
    void Configure();
    void HomePage();
    void PlayNow();
    // "Tq.ini" of the user's profile folder: its "DynamicContent" value, or
    // the publisher's page when it cannot be read.
    CString DynamicContent(const char* key) const;

    IHost* m_spHost = nullptr;
    ICoAppInfo* m_spAppInfo = nullptr;
    ICoExtendedConfig* m_spConfig = nullptr;
    CString m_strUserName;
    CString m_strAppFolder;
    CString m_strProfileFolder;
    LONG m_nAlwaysOnTop = 0;
    int m_nExitReason = kExitNone;
    CString m_strCommandLine;
    bool m_bReady = false;
    HWND m_hMainWnd = nullptr;
    std::unique_ptr<CPluginTables> m_pPlugins;
    VoMenu m_trayMenu;
};
