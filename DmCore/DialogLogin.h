// CDialogLogin: the client's login dialog (template 325). It asks for a user
// name and a password, lists the user profiles of this computer, remembers
// the last user and, when asked, the password (scrambled, in the user's
// profile file), and logs in by itself from "+user"/"+pswd" on the command
// line, at the first login of a client run ("AutoConnect") and after a lost
// connection ("AutoReconnect" with "Not-Disconnected"). It ends with IDOK once
// a login succeeded and IDCANCEL when the user gives up.
//
// The login run (OnOK): the fields are checked, the status popup and the tray
// animation start, and a login thread at the lowest priority calls
// CTqNet::Login; its progress reports drive the popup and its result comes
// back as the registered message "{3ADD032C-CC76-49d8-8E9A-F9025C0EE762}"
// (wParam 1 for success, lParam the error list, which the dialog then owns).
// One run at a time in the process: a press while a run is under way (the
// popup is not shown while a game runs, so the dialog stays usable) is
// ignored. The step counter is an atomic shared by the run's two threads.
#pragma once

#include <atomic>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/VoControls.h"
#include "Limner/VoDialog.h"
#include "mfc/CString.h"

class CDialogMain;
struct ErrorInfoLogin;

constexpr UINT IDD_LOGIN = 325;
constexpr int IDC_LOGIN_USER = 1202;
constexpr int IDC_LOGIN_SAVE_PASSWORD = 1195;
constexpr int IDC_LOGIN_USER_LABEL = 1183;
constexpr int IDC_LOGIN_PASSWORD_LABEL = 1184;
constexpr int IDC_LOGIN_SAVE_LABEL = 1185;
constexpr int IDC_LOGIN_FORGOT = 1206;
constexpr int IDC_LOGIN_LOGIN = 1192;
constexpr int IDC_LOGIN_NEW_USER = 1178;
constexpr int IDC_LOGIN_CANCEL = 1197;
constexpr int IDC_LOGIN_PASSWORD = 1177;
constexpr int IDC_LOGIN_CLOSE = 1179;
constexpr int IDC_LOGIN_HELP = 1180;
constexpr UINT WM_APP_LOGIN_TRAY = WM_APP + 4;
constexpr int kLoginFieldLimit = 16;
constexpr int kLoginStepTotal = 5;
constexpr UINT kLoginCancelCode = 804;
constexpr UINT kLoginTrayIcon = 321;
inline constexpr UINT kLoginAnimationIcons[] = {327, 328, 329, 337, 338, 339, 340};

// The registered login-result message; registered at program start.
UINT LoginResultMessage();

// The login run's step counter (1 between runs): the status popup's position.
extern std::atomic<int> g_loginStep;

// The progress reports of CTqNet::Login (code, text), on the login thread.
void LoginProgressCallback(int code, CString& text);
struct LoginThreadParams;
DWORD LoginThreadProc(void* params);

class CDialogLogin : public VoDialog {
public:
    explicit CDialogLogin(CWnd* parent);
    ~CDialogLogin() override;

    // Set by the main window before the modal run.
    CString m_strCommandLine;

    // The "+user" and "+pswd" values of the command line; the main window's
    // command line becomes the rest. True when both switches were found.
    bool GetCommandLineLogin(CString& user, CString& password);

    // Whether a login run is under way in this process.
    static bool IsRunActive();

    // The password the program read from a file ("+pswdfile"): it stands for
    // a "+pswd" switch beside the command line's "+user", kept off the
    // command line, which other processes can read.
    static void SetPasswordFromFile(const CString& password);

    CString GetUserName() const { return m_strUserName; }

protected:
    int OnCreate(CREATESTRUCTA* create) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result);
    virtual void OnHelp();

    void OnNewUser();
    void OnSelChangeUser();
    void OnForgotPassword();
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoginResult(WPARAM wParam, LPARAM lParam);

private:
    CDialogMain* Main() const;
    CString Text(const char* key) const;
    void MessageBoxKey(const char* key);
    void MessageBoxText(const CString& text);
    void BringToTop();
    void MoveOutOfSight(bool topmost);
    void SetFieldsToControls();
    CString TqIni() const;
    void ShowSkinPictures();

    HBITMAP m_bitmapClose = nullptr; // the close and help buttons' pictures from the skin
    HBITMAP m_bitmapHelp = nullptr;

    VoComboBox m_comboUser;
    VoButtonCheckbox m_checkSavePassword;
    VoStatic m_staticUser;
    VoStatic m_staticPassword;
    VoStatic m_staticSavePassword;
    VoButton m_buttonForgot;
    VoButton m_buttonLogin;
    VoButton m_buttonNewUser;
    VoButton m_buttonCancel;
    VoEdit m_editPassword;
    VoButton m_buttonClose;
    VoButton m_buttonHelp;
    CString m_strPassword;
    CString m_strUserName;
    ICoExtendedConfig* m_spConfig = nullptr;
    ICoAppInfo* m_spAppInfo = nullptr;
    CString m_strDataFolder;
    HWND m_hMainWnd = nullptr;
    CString m_strForgotPasswordURL;
};
