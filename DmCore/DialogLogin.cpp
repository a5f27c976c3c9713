/*
 * Runs the login dialog: it fills the fields from stored settings, gets a user and password from
 * the controls, the command line, the profile or the main window, and logs in on a worker thread.
 * OnInitDialog prepares the fields and may call OnOK by itself; OnOK checks them and starts
 * LoginThreadProc, which posts its outcome back as LoginResultMessage. OnLoginResult then either
 * stores the session's values and ends the dialog, or shows the errors and leaves it open for
 * another try. The run flag and the step counter belong to the process, not to one dialog, and are
 * atomic because the window thread and the login thread both use them. OnCreate has to succeed
 * first, as the later steps read settings through the objects and the data folder it sets.
 */
#include "DialogLogin.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Brasswick/SafeFormat.h"
#include "Brasswick/StringScrambler.h"
#include "ClientConfig.h"
#include "CommandLine.h"
#include "DialogMain.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "client/CTqNet.h"
#include "com/Com.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "sync/Sync.h"
#include "ui/CommonControls.h"
#include "ui/ToolTip.h"

// The step the status popup shows. Progress callbacks raise it, OnOK reads it when it opens the
// popup, and the end of a run puts it back to 1, so that the next run does not start with a
// half-filled bar.
std::atomic<int> g_loginStep{1};

namespace {

constexpr const char* kPreferences = "Preferences";
constexpr const char* kProfile = "Profile";
constexpr const char* kHelpPage = "login/index_login.htm";
const LPCSTR kWaitCursor = MAKEINTRESOURCEA(32514);

// One run at a time in the process (a run's result clears it).
std::atomic<bool> g_runActive{false};

CString Lookup(const char* key) { return GetTranslator(nullptr)->Lookup(key); }

} // namespace

// Lives on the stack of OnOK, so it is valid only until hStart is signalled. The thread has to
// copy what it needs before that; afterwards OnOK may return and the block is gone.
struct LoginThreadParams {
    HANDLE hStart = nullptr;
    CString strUser;
    CString strPassword;
    HWND hWnd = nullptr;
};

// The number is registered with Windows at run time and the static keeps it, so the thread that
// posts and the window that receives agree on it. It is not a compile-time constant, which is why
// WindowProc compares it with an if and not in a switch.
UINT LoginResultMessage()
{
    static const UINT message = RegisterWindowMessageA("{3ADD032C-CC76-49d8-8E9A-F9025C0EE762}");
    return message;
}

// Handed to the facade's Login as its progress report. The text is in and out: for codes 3 and 4
// an empty name is replaced by the application's name, and the caller sees the change.
void LoginProgressCallback(int code, CString& text)
{
    CStatusPopupManager* popup = GetStatusPopupManager();
    // Codes 0, 1 and 3 move the bar on, while 2 and 4 change only the text. Starting from 1, the
    // sequence 0, 1, 3 shows the steps 2, 3 and 4; a code reported twice moves it twice.
    if (code == 0 || code == 1 || code == 3) popup->SetStep(++g_loginStep);
    if ((code == 3 || code == 4) && text.IsEmpty()) text = Lookup("General.AppName");
    switch (code) {
    case 0: popup->SetText(Lookup("DialogLogin.Status.AddingRouter")); break;
    case 1: popup->SetText(Lookup("DialogLogin.Status.FindingFastestRouter")); break;
    case 2: popup->SetText(Lookup("DialogLogin.Status.CannotConnectToNetwork")); break;
    case 3:
    case 4: {
        // A translated text is never a printf format: only its fields are filled.
        const CString format = Lookup(code == 3 ? "DialogLogin.Status.ConnectingTo" : "DialogLogin.Status.Trying");
        popup->SetText(client::SafeFormat(format.Str(), {text.Str()}).c_str());
        break;
    }
    default: break;
    }
}

// Body of the login thread: copies the block, releases OnOK through the event, performs the login,
// which may take long, and hands the result to the window. It touches no member of the dialog,
// only its window handle, so the dialog may go away during the login.
DWORD LoginThreadProc(void* param)
{
    // COM is set up for each thread separately, and the call is paired with CoUninitialize at the
    // end of this function.
    CoInitialize(nullptr);
    auto* block = static_cast<LoginThreadParams*>(param);
    const CString user = block->strUser;
    const CString password = block->strPassword;
    const HWND window = block->hWnd;
    SetEvent(block->hStart); // the block is not touched again
    // Allocated on the heap because it outlives this thread: a successful post passes ownership to
    // OnLoginResult, which deletes it. Only when the post fails does it stay with this function.
    auto* errors = new CArray<ErrorInfoLogin, ErrorInfoLogin>();
    const bool ok = TqNetInstance()->Login(user, password, *errors, &LoginProgressCallback);
    if (!PostMessageA(window, LoginResultMessage(), ok ? 1 : 0, reinterpret_cast<LPARAM>(errors))) {
        // The dialog went away meanwhile: nobody takes the list, and no run is under way any more.
        delete errors;
        g_loginStep = 1;
        g_runActive = false;
    }
    CoUninitialize();
    return 0;
}

CDialogLogin::CDialogLogin(CWnd* parent) : VoDialog(IDD_LOGIN, parent) {}

// The pointers are tested because OnCreate can fail between making the two objects, and the skin
// need not name the pictures. The bitmaps are deleted here since a button does not own an image
// set with BM_SETIMAGE.
CDialogLogin::~CDialogLogin()
{
    if (m_spConfig) m_spConfig->Release();
    if (m_spAppInfo) m_spAppInfo->Release();
    if (m_bitmapClose) DeleteObject(m_bitmapClose);
    if (m_bitmapHelp) DeleteObject(m_bitmapHelp);
}

namespace {
// A button's text that its face cannot hold is drawn in the largest smaller
// size of its font that fits (the faces shipped are wider than the
// template's), down to 6 points; a text that fits keeps the font.
void FitText(VoButton& button)
{
    const HWND h = button.GetSafeHwnd();
    // A caption of more than 127 characters is cut by the buffer, so only its first 127 are
    // measured.
    char text[128] = {};
    GetWindowTextA(h, text, sizeof text);
    RECT face{};
    GetClientRect(h, &face);
    // Six pixels of the face's width are kept free: a face 100 pixels wide leaves room for a text
    // of 94.
    const int room = face.right - face.left - 6;
    const HFONT current = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
    LOGFONTA font{};
    // Leaves the button as it is when there is nothing to measure: no caption, no usable width, or
    // no font set on the control (WM_GETFONT gives null for the system font).
    if (!*text || room <= 0 || !current || GetObjectA(current, sizeof font, &font) != sizeof font) return;
    HDC dc = GetDC(h);
    if (!dc) return;
    // Puts the former font back after each measurement. A font that is still selected into a
    // device context must not be deleted, and the loop below deletes each trial font right after
    // measuring it.
    auto width = [&](HFONT f) {
        const HGDIOBJ old = SelectObject(dc, f);
        SIZE size{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        SelectObject(dc, old);
        return size.cx;
    };
    if (width(current) > room) {
        // A negative lfHeight gives the character height and a positive one the cell height.
        // Keeping the sign keeps the meaning while the size shrinks: -13 is followed by -12, -11
        // and so on down to -8.
        const LONG sign = font.lfHeight < 0 ? -1 : 1;
        for (LONG height = std::abs(font.lfHeight) - 1; height >= 8; --height) {
            font.lfHeight = sign * height;
            HFONT smaller = CreateFontIndirectA(&font);
            if (!smaller) break;
            const LONG fits = width(smaller) <= room;
            DeleteObject(smaller);
            // Height 8 is the floor and is taken even if the text is still too wide. A font whose
            // height is already 8 or less never enters the loop and stays unchanged.
            if (fits || height == 8) {
                // The button gets the font's description, not the trial handle, which has already
                // been deleted.
                button.SetLogFont(font);
                break;
            }
        }
    }
    ReleaseDC(h, dc);
}
} // namespace

// The close and help buttons show no text: their pictures come from the
// skin's section of the dialog ("image.close", "image.help"), when it names them.
void CDialogLogin::ShowSkinPictures()
{
    CString close, help;
    {
        // The parser is first positioned on this dialog's section and then read, so positioning
        // and both reads have to stay under one lock; otherwise another user of the skin could
        // move it in between. The pictures are loaded after the lock is released, from the copied
        // names.
        std::lock_guard lk(limner::SkinMutex());
        CXMLControl* skin = GetXMLParser(GetOwnerInstance());
        skin->SetCtrlType(CXMLControl::kDialog);
        if (!skin->InitControl(static_cast<int>(IDD_LOGIN))) return;
        close = skin->GetSafeElementText("image.close");
        help = skin->GetSafeElementText("image.help");
    }
    // Gives one button its picture. The new bitmap is set before the former one is deleted, so the
    // button never refers to a deleted bitmap, and a failure at any stage leaves the former
    // picture in place.
    auto picture = [this](const CString& name, VoButton& button, HBITMAP& kept) {
        if (name.IsEmpty()) return;
        Pictrel* image = GetImgBroker()->GetImage(name);
        if (!image) return;
        if (HBITMAP made = image->CreateBitmap()) {
            button.Send(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(made));
            if (kept) DeleteObject(kept);
            kept = made;
        }
        // The broker's image goes back even when no bitmap could be made from it; the bitmap
        // itself stays with the dialog until the destructor.
        GetImgBroker()->ReleaseImage(image);
    };
    picture(close, m_buttonClose, m_bitmapClose);
    picture(help, m_buttonHelp, m_bitmapHelp);
}

bool CDialogLogin::IsRunActive() { return g_runActive.load(); }

namespace {
// A static inside a function is built at its first use, so the password can be set before any
// dialog exists. It is kept for the process, and GetCommandLineLogin falls back on it.
CString& FilePassword()
{
    static CString password;
    return password;
}
} // namespace

void CDialogLogin::SetPasswordFromFile(const CString& password) { FilePassword() = password; }

// Uses the handle found in OnCreate while that window still exists, and otherwise searches by
// class name. The result is null when the window is not a CDialogMain, so callers test it before
// use.
CDialogMain* CDialogLogin::Main() const
{
    HWND main = m_hMainWnd && IsWindow(m_hMainWnd) ? m_hMainWnd : FindWindowA(kMainWindowClassName, nullptr);
    return dynamic_cast<CDialogMain*>(VoDialog::FromHandle(main));
}

CString CDialogLogin::Text(const char* key) const { return Lookup(key); }

void CDialogLogin::MessageBoxText(const CString& text)
{
    DoMsgBox(text, Text("General.AppName"), MB_OK | MB_ICONEXCLAMATION, this);
}

void CDialogLogin::MessageBoxKey(const char* key) { MessageBoxText(Text(key)); }

// Nothing is put between the folder and "Core", so m_strDataFolder has to end with a backslash. It
// is set at the end of OnCreate; before that the path would be relative.
CString CDialogLogin::TqIni() const { return m_strDataFolder + "Core\\Tq.ini"; }

// Returning -1 makes Windows abandon the creation of the window. Whatever was made before the
// failure is released by the destructor.
int CDialogLogin::OnCreate(CREATESTRUCTA* create)
{
    if (VoDialog::OnCreate(create) != 0) return -1;
    m_hMainWnd = FindWindowA(kMainWindowClassName, nullptr);
    m_spAppInfo = client::CreateAppInfo();
    if (!m_spAppInfo) {
        OutputDebugStringA("ERROR: Could not create instance of AppInfo in CDialogLogin::OnCreate()\n");
        return -1;
    }
    m_spConfig = client::CreateExtendedConfig();
    if (!m_spConfig) {
        OutputDebugStringA("ERROR: Could not create instance of ExtendedConfig in CDialogLogin::OnCreate()\n");
        return -1;
    }
    // Needs the application info, so it comes after both objects have been made.
    m_strDataFolder = client::AppUserProfilePath(m_spAppInfo);
    return 0;
}

void CDialogLogin::DoDataExchange(CDataExchange* dx)
{
    VoDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOGIN_USER, m_comboUser);
    DDX_Control(dx, IDC_LOGIN_SAVE_PASSWORD, m_checkSavePassword);
    DDX_Control(dx, IDC_LOGIN_USER_LABEL, m_staticUser);
    DDX_Control(dx, IDC_LOGIN_PASSWORD_LABEL, m_staticPassword);
    DDX_Control(dx, IDC_LOGIN_SAVE_LABEL, m_staticSavePassword);
    DDX_Control(dx, IDC_LOGIN_FORGOT, m_buttonForgot);
    DDX_Control(dx, IDC_LOGIN_LOGIN, m_buttonLogin);
    DDX_Control(dx, IDC_LOGIN_NEW_USER, m_buttonNewUser);
    DDX_Control(dx, IDC_LOGIN_CANCEL, m_buttonCancel);
    DDX_Control(dx, IDC_LOGIN_PASSWORD, m_editPassword);
    DDX_Control(dx, IDC_LOGIN_CLOSE, m_buttonClose);
    DDX_Control(dx, IDC_LOGIN_HELP, m_buttonHelp);
    DDX_Text(dx, IDC_LOGIN_PASSWORD, m_strPassword);
    DDX_Text(dx, IDC_LOGIN_USER, m_strUserName);
    // The limits set on the controls in OnInitDialog restrict only typing, not a text set by the
    // program, such as a name from the command line. Cutting here, when the controls are read
    // back, covers those too.
    if (dx->m_bSaveAndValidate) { // the limits of the two texts
        if (m_strPassword.GetLength() > kLoginFieldLimit) m_strPassword = m_strPassword.Left(kLoginFieldLimit);
        if (m_strUserName.GetLength() > kLoginFieldLimit) m_strUserName = m_strUserName.Left(kLoginFieldLimit);
    }
}

void CDialogLogin::SetFieldsToControls() { UpdateData(FALSE); }

// Becoming topmost raises the window above all ordinary ones, and the second call takes the
// topmost state away again. The window ends in front but does not stay above windows activated
// later.
void CDialogLogin::BringToTop()
{
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Places the top left corner at the size of the primary screen's full-screen client area: with
// 1920 by 1017 it goes to (1920, 1017), past the lower right corner. The window is moved, not
// destroyed, because it still has to receive the login result; OnLoginResult centres it again
// after a failure.
void CDialogLogin::MoveOutOfSight(bool topmost)
{
    SetWindowPos(m_hWnd, topmost ? HWND_TOPMOST : nullptr, GetSystemMetrics(SM_CXFULLSCREEN),
                 GetSystemMetrics(SM_CYFULLSCREEN), 0, 0, SWP_NOSIZE | (topmost ? 0 : SWP_NOZORDER));
}

BOOL CDialogLogin::OnInitDialog()
{
    // 1. Base initialisation and the texts.
    VoDialog::OnInitDialog();
    SetWindowText(Text("DialogLogin.General.Title"));
    m_buttonLogin.SetWindowText(Text("DialogLogin.General.ButtonLogin"));
    m_buttonNewUser.SetWindowText(Text("DialogLogin.General.ButtonNewUser"));
    m_buttonCancel.SetWindowText(Text("DialogLogin.General.ButtonCancel"));
    m_buttonForgot.SetWindowText(Text("DialogLogin.General.ButtonForgotPasswd"));
    m_staticPassword.SetWindowText(Text("DialogLogin.General.LabelPasswd"));
    m_staticUser.SetWindowText(Text("DialogLogin.General.LabelUser"));
    m_staticSavePassword.SetWindowText(Text("DialogLogin.General.LabelSavePassword"));

    // 2. The forgotten-password address.
    client::ReadStringEx(m_spConfig, TqIni(), "Maintenance", "ForgotPasswordURL", m_strForgotPasswordURL);
    // 3. On top, without moving.
    BringToTop();
    // 4. The limits.
    m_editPassword.SetLimitText(kLoginFieldLimit);
    m_comboUser.Send(CB_LIMITTEXT, kLoginFieldLimit);

    // 5. Whether the password is remembered; written as 1 the first time.
    LONG savePassword = 0;
    // Only a missing key counts as the first start. The box is then ticked and 1 is stored for
    // later runs.
    if (client::ReadLong(m_spConfig, kPreferences, "SavePasswordState", savePassword) == client::kKeyNotFound) {
        client::WriteLong(m_spConfig, kPreferences, "SavePasswordState", 1);
        m_checkSavePassword.SetCheck(1);
        // Stays 0 for this run although the box is ticked: no password has been stored yet, so
        // step 12 has nothing to read and is skipped.
        savePassword = 0;
    } else {
        m_checkSavePassword.SetCheck(savePassword != 0);
    }
    // 6. The last user.
    client::ReadString(m_spConfig, kPreferences, "LastUserNick", m_strUserName);
    m_comboUser.SetWindowText(m_strUserName);
    // 7. The close and help buttons show no text, but their skin's pictures.
    m_buttonClose.SetWindowText("");
    m_buttonHelp.SetWindowText("");
    ShowSkinPictures();
    // The check box is named by its label above it: it shows its box alone
    // (else "Save Pass" stands twice, the label translated, the box's not).
    m_checkSavePassword.SetWindowText("");
    FitText(m_buttonForgot);
    // 8. The profiles of this computer.
    for (const core::FolderEntry& entry : core::ListMatches((m_strDataFolder + "Core\\Profiles").Str(), "*.cfg")) {
        if (entry.isFolder) continue;
        // The pattern guarantees the four characters of ".cfg" at the end, so cutting them is
        // within range: "anna.cfg" becomes "anna".
        CString name(entry.name.substr(0, entry.name.size() - 4).c_str());
        if (name.CompareNoCase("<default>") == 0) continue;
        m_comboUser.AddString(name);
    }
    // 9. The focus, and the current user.
    if (m_strUserName.IsEmpty()) {
        ::SetFocus(m_comboUser.GetSafeHwnd());
    } else {
        // Set before steps 12 and 13, which read the remembered password and the automatic login
        // settings from the current user's configuration file.
        client::SetCurrentUser(m_spAppInfo, m_strUserName);
        ::SetFocus(m_editPassword.GetSafeHwnd());
    }
    // 10. The tray shows the login dialog's icon.
    CDialogMain* main = Main();
    if (main) main->SetTrayIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kLoginTrayIcon)));

    // 11. The command line's login.
    CString user, password;
    // True only when both values were found. The user can be filled in although the result is
    // false, and the else branch below relies on that.
    if (GetCommandLineLogin(user, password)) {
        if (!user.IsEmpty() && !password.IsEmpty()) {
            m_strUserName = user;
            m_strPassword = password;
            // OnOK begins by reading the controls back into the members. Without this step the
            // values just assigned would be overwritten by the old texts of the controls.
            SetFieldsToControls();
            MoveOutOfSight(true);
            OnOK();
            return FALSE;
        }
        m_strUserName.Empty();
        m_strPassword.Empty();
        SetFieldsToControls();
    } else if (!user.IsEmpty()) {
        // "+user" without a password names the account to log in to: he,
        // not the last user, fills the box, and the dialog asks for his
        // password unless his profile keeps it (the next step).
        m_strUserName = user;
        m_strPassword.Empty();
        SetFieldsToControls();
        client::SetCurrentUser(m_spAppInfo, m_strUserName);
        ::SetFocus(m_editPassword.GetSafeHwnd());
    }

    // 12. The remembered password, and the first login of the run by itself.
    if (savePassword != 0 && !m_strUserName.IsEmpty()) {
        // Start 0 with end -1 selects the whole name in the edit part, so typing replaces it.
        m_comboUser.Send(CB_SETEDITSEL, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
        CString stored;
        client::ReadStringEx(m_spConfig, client::CurrentUserConfigFile(m_spAppInfo), kProfile, "LastUserPassword",
                             stored);
        // OnLoginResult writes the password through the same DecodeString that reads it here, so
        // applying the function twice has to give the text back. Changing it for one side alone
        // would make stored passwords unreadable.
        m_strPassword = DecodeString(stored);
        m_editPassword.SetWindowText(m_strPassword);
        EnableToolTips(TRUE);
        LONG autoConnect = 0;
        const HRESULT read = client::ReadLongEx(m_spConfig, client::CurrentUserConfigFile(m_spAppInfo), kProfile,
                                                "AutoConnect", autoConnect);
        // Only the first login of the program's run goes by itself. Once the count is 1 or more, a
        // new dialog does not take this way and waits for the user unless step 13 applies.
        if (SUCCEEDED(read) && main && main->GetLoginCount() == 0 && autoConnect != 0) {
            MoveOutOfSight(false);
            OnOK();
            return FALSE;
        }
    }

    // 13. After a lost connection: reconnect by itself when the user wants it.
    if (main && main->GetLoginCount() > 0) {
        // A setting that cannot be read counts as no, so the dialog simply stays open with its
        // fields filled.
        LONG autoReconnect = 0;
        const HRESULT read = client::ReadLongEx(m_spConfig, client::CurrentUserConfigFile(m_spAppInfo), kProfile,
                                                "AutoReconnect", autoReconnect);
        if (FAILED(read) || autoReconnect == 0) return FALSE;
        // OnOK writes 0 at the start of each run, so a 1 found here was stored after the last
        // attempt began. A value other than 1 stops the reconnection, but a failed read does not.
        LONG notDisconnected = 0;
        if (SUCCEEDED(client::ReadLong(m_spConfig, kPreferences, "Not-Disconnected", notDisconnected)) &&
            notDisconnected != 1)
            return FALSE;
        MoveOutOfSight(false);
        // The main window keeps the password of the last successful login in the form DecodeString
        // gives, whether or not the user chose to save it. That lets a reconnection work without a
        // stored password.
        m_strPassword = DecodeString(main->GetLoginPassword());
        m_editPassword.SetWindowText(m_strPassword);
        OnOK();
    }
    // The focus was placed above.
    return FALSE;
}

// Separates the login values from the rest of the command line. A token is split at its first
// blank: "+user anna" gives the name "+user" and the value "anna". Names are compared without
// regard to case, and a name without a value counts as found with an empty value.
bool CDialogLogin::GetCommandLineLogin(CString& user, CString& password)
{
    user.Empty();
    password.Empty();
    bool foundUser = false, foundPassword = false;
    std::string rest;
    std::vector<std::string> tokens;
    if (client::SplitCommandLine(m_strCommandLine.Str(), tokens)) {
        for (const std::string& token : tokens) {
            const size_t blank = token.find(' ');
            const std::string name = blank == std::string::npos ? token : token.substr(0, blank);
            CString value(blank == std::string::npos ? "" : token.substr(blank + 1).c_str());
            value.Trim();
            if (!foundUser && strcasecmp(name.c_str(), "+user") == 0) {
                user = value;
                foundUser = true;
            } else if (!foundPassword && strcasecmp(name.c_str(), "+pswd") == 0) {
                password = value;
                foundPassword = true;
            } else {
                rest += token;
            }
        }
    }
    // The password from the file serves only a "+user" given without "+pswd". A "+pswd" with an
    // empty value still counts as given and is not replaced.
    if (foundUser && !foundPassword && !FilePassword().IsEmpty()) {
        password = FilePassword();
        foundPassword = true;
    }
    // The login values never reach the plug-ins.
    if (CDialogMain* main = Main()) main->m_strCommandLine = rest.c_str();
    m_strCommandLine = rest.c_str();
    // With "+user" alone and no password from a file this is false while user is filled, which
    // tells OnInitDialog to show that account and ask for its password.
    return foundUser && foundPassword;
}

void CDialogLogin::OnSelChangeUser()
{
    // The name is taken from the list entry, because at this notification the edit part of the
    // combo box does not yet hold the new choice.
    const int selected = m_comboUser.GetCurSel();
    if (selected < 0) return;
    LONG savePassword = 0;
    client::ReadLong(m_spConfig, kPreferences, "SavePasswordState", savePassword);
    // With saving switched off the field is emptied, so the former user's password does not stand
    // beside the new name.
    if (savePassword == 0) {
        m_editPassword.SetWindowText("");
        return;
    }
    // Has to come before the read below, which goes to the current user's own configuration file.
    client::SetCurrentUser(m_spAppInfo, m_comboUser.GetLBText(selected));
    CString stored;
    client::ReadStringEx(m_spConfig, client::CurrentUserConfigFile(m_spAppInfo), kProfile, "LastUserPassword", stored);
    m_editPassword.SetWindowText(stored.IsEmpty() ? stored : DecodeString(stored));
}

void CDialogLogin::OnNewUser()
{
    CString format;
    client::ReadStringEx(m_spConfig, TqIni(), "Maintenance", "VantorUserAccountURL", format);
    if (format.IsEmpty()) {
        MessageBoxKey("DialogLogin.Error.CannotGetCreationURL");
        return;
    }
    const std::string address = client::SafeFormat(format.Str(), {GetTranslator(nullptr)->GetLanguageCode().Str()});
    // Sent and not posted: the address is a local string, and SendMessage returns only after the
    // main window has handled it. A posted pointer would outlive its text.
    if (m_hMainWnd && IsWindow(m_hMainWnd))
        SendMessageA(m_hMainWnd, WM_APP_OPEN_URL, reinterpret_cast<WPARAM>(address.c_str()), 0);
    EndDialog(IDCANCEL);
}

// Unlike OnNewUser this leaves the dialog open, and a missing address makes the button do nothing.
void CDialogLogin::OnForgotPassword()
{
    if (m_strForgotPasswordURL.IsEmpty()) return;
    const std::string address =
        client::SafeFormat(m_strForgotPasswordURL.Str(), {GetTranslator(nullptr)->GetLanguageCode().Str()});
    if (m_hMainWnd && IsWindow(m_hMainWnd))
        SendMessageA(m_hMainWnd, WM_APP_OPEN_URL, reinterpret_cast<WPARAM>(address.c_str()), 0);
}

void CDialogLogin::OnHelp()
{
    HWND main = FindWindowA(kMainWindowClassName, nullptr);
    if (main) SendMessageA(main, WM_APP_HELP, reinterpret_cast<WPARAM>(kHelpPage), 0);
}

BOOL CDialogLogin::OnToolTipNotify(UINT, NMHDR* header, LRESULT*)
{
    POINT cursor;
    GetCursorPos(&cursor);
    RECT client;
    GetClientRect(m_hWnd, &client);
    POINT local = cursor;
    ScreenToClient(m_hWnd, &local);
    // The cursor is converted to client coordinates for this test only. The buttons below are
    // compared in screen coordinates, as GetWindowRect gives them.
    if (!PtInRect(&client, local)) return FALSE;
    struct Tip {
        VoButton* button;
        const char* key;
    } tips[] = {{&m_buttonLogin, "DialogLogin.Tooltips.ButtonLoginToolTip"},
                {&m_buttonCancel, "DialogLogin.Tooltips.ButtonCancelToolTip"},
                {&m_buttonNewUser, "DialogLogin.Tooltips.ButtonNewUserToolTip"},
                {&m_buttonForgot, "DialogLogin.Tooltips.ButtonForgotPasswdToolTip"},
                {&m_buttonClose, "DialogLogin.Tooltips.ButtonCloseToolTip"},
                {&m_buttonHelp, "DialogLogin.Tooltips.ButtonHelpToolTip"}};
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    for (const Tip& tip : tips) {
        RECT r;
        if (!GetWindowRect(tip.button->GetSafeHwnd(), &r) || !PtInRect(&r, cursor)) continue;
        // The buffer holds 79 characters: a longer translation is cut there.
        const CString text = Text(tip.key);
        std::snprintf(info->szText, sizeof info->szText, "%s", text.Str().c_str());
        // Points into the notification's own buffer, so the text stays valid after the local
        // string is gone.
        info->lpszText = info->szText;
    }
    return FALSE; // not handled, as the framework's default goes on
}

LRESULT CDialogLogin::OnTrayNotify(WPARAM, LPARAM lParam)
{
    if (lParam == WM_LBUTTONDOWN || lParam == WM_LBUTTONDBLCLK || lParam == WM_RBUTTONDOWN) {
        BringToTop();
        SetForegroundWindow(m_hWnd);
    }
    return 0;
}

BOOL CDialogLogin::PreTranslateMessage(MSG* msg)
{
    // Escape does not cancel the login.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return VoDialog::PreTranslateMessage(msg);
}

BOOL CDialogLogin::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDC_LOGIN_USER) {
        if (code == CBN_SELCHANGE) OnSelChangeUser();
        // Every notification of the combo box is consumed here; only a changed selection has an
        // effect.
        return TRUE;
    }
    if (code != BN_CLICKED) return VoDialog::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_LOGIN_NEW_USER: OnNewUser(); return TRUE;
    case IDC_LOGIN_CANCEL:
    case IDC_LOGIN_CLOSE: OnCancel(); return TRUE;
    case IDC_LOGIN_FORGOT: OnForgotPassword(); return TRUE;
    case IDC_LOGIN_LOGIN: OnOK(); return TRUE;
    case IDC_LOGIN_HELP: OnHelp(); return TRUE;
    default: return VoDialog::OnCommand(wParam, lParam);
    }
}

BOOL CDialogLogin::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == TTN_NEEDTEXT && header->idFrom == 0)
        return OnToolTipNotify(static_cast<UINT>(wParam), header, result);
    return VoDialog::OnNotify(wParam, lParam, result);
}

LRESULT CDialogLogin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LoginResultMessage()) return OnLoginResult(wParam, lParam);
    if (message == WM_APP_LOGIN_TRAY) return OnTrayNotify(wParam, lParam);
    return VoDialog::WindowProc(message, wParam, lParam);
}

// Starts a login and returns while it is still running; the dialog is not closed here.
// OnLoginResult calls the base version, which ends the dialog, only after a success.
void CDialogLogin::OnOK()
{
    // A second run while one is under way would call the facade's login twice.
    if (g_runActive.load()) return;
    // 1-3. The fields.
    UpdateData(TRUE);
    if (m_strUserName.IsEmpty()) {
        MessageBoxKey("DialogLogin.Error.EmptyUser");
        ::SetFocus(m_comboUser.GetSafeHwnd());
        return;
    }
    if (m_strPassword.IsEmpty()) {
        MessageBoxKey("DialogLogin.Error.EmptyPassword");
        ::SetFocus(m_editPassword.GetSafeHwnd());
        return;
    }
    // The run is claimed only after both fields have passed, so the early returns above leave no
    // flag behind. Exchange tests and sets in one step, which also stops a second call that got in
    // while a message box was open.
    if (g_runActive.exchange(true)) return;
    // 4-5. The status popup, unless a game runs.
    LONG playing = 0;
    // Without the application info, or when the question fails, the user counts as not playing and
    // the popup is shown.
    if (!m_spAppInfo || FAILED(m_spAppInfo->IsUserPlaying(&playing))) playing = 0;
    CStatusPopupManager* popup = GetStatusPopupManager();
    if (!playing) {
        popup->Show(Text("DialogLogin.General.LoggingIn"), true, true, this, kLoginCancelCode, 0, 0, nullptr);
        popup->SetStepCount(kLoginStepTotal);
        popup->SetStep(g_loginStep.load());
        popup->SetWaitCursor(true);
    }
    // 6. Connected as far as the next loss knows.
    client::WriteLong(m_spConfig, kPreferences, "Not-Disconnected", 0);
    // 7. The tray animates.
    if (CDialogMain* main = Main()) {
        for (UINT icon : kLoginAnimationIcons)
            main->AddTrayAnimationIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(static_cast<WORD>(icon))));
        main->StartTrayAnimation();
    }
    // 8-9.
    SetCursor(LoadCursorA(nullptr, kWaitCursor));
    SetFieldsToControls();
    // 10. The facade is made on the window thread.
    TqNetInstance();
    // 11-13. The login thread, which copies the block before this returns.
    LoginThreadParams block;
    // A manual-reset event, not signalled at first. It tells this function that the thread has
    // finished copying the block.
    block.hStart = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    block.strUser = m_strUserName;
    block.strPassword = m_strPassword;
    block.hWnd = m_hWnd;
    // Created suspended so that the lower priority applies before the thread runs its first
    // instruction.
    HANDLE thread = CreateThread(nullptr, 0, &LoginThreadProc, &block, CREATE_SUSPENDED, nullptr);
    if (!thread) {
        CloseHandle(block.hStart);
        popup->Close();
        g_runActive = false;
        auto* errors = new CArray<ErrorInfoLogin, ErrorInfoLogin>();
        // A thread that could not start is reported through the same message as a failed login, so
        // OnLoginResult restores the tray icon and shows the dialog again. It also takes over the
        // list, as it does from the thread.
        PostMessageA(m_hWnd, LoginResultMessage(), 0, reinterpret_cast<LPARAM>(errors));
        return;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    ResumeThread(thread);
    // Waits only for the copy of the block, not for the login. Without it this function could
    // return and take the block away while the thread still reads it.
    WaitForSingleObject(block.hStart, INFINITE);
    CloseHandle(block.hStart);
    // Closing the handle does not stop the thread; it only gives up this reference to it.
    CloseHandle(thread);
}

// Runs on the window thread, once for each result posted, and owns the error list in lParam. A
// nonzero wParam means success.
LRESULT CDialogLogin::OnLoginResult(WPARAM wParam, LPARAM lParam)
{
    auto* errors = reinterpret_cast<CArray<ErrorInfoLogin, ErrorInfoLogin>*>(lParam);
    GetStatusPopupManager()->Close();
    // The login thread is done with the facade once it posted this: the run
    // ends here, before any box, so that a quit signal (which waits for a run
    // to end) can close the box this may show.
    g_loginStep = 1;
    g_runActive = false;
    CDialogMain* main = Main();
    bool ended = false;
    if (wParam) {
        client::SetCurrentUser(m_spAppInfo, m_strUserName);
        client::SetCurrentPassword(m_spAppInfo, m_strPassword);
        if (m_spAppInfo) {
            m_spAppInfo->SetCurrentStatus(13);
            m_spAppInfo->SetCurrentMood(0);
        }
        client::WriteString(m_spConfig, kPreferences, "LastUserNick", m_strUserName);
        const bool save = m_checkSavePassword.GetCheck() != 0;
        // Without the tick an empty text is written, which also removes a password stored by an
        // earlier login.
        client::WriteStringEx(m_spConfig, client::CurrentUserConfigFile(m_spAppInfo), kProfile, "LastUserPassword",
                              save ? DecodeString(m_strPassword) : CString());
        client::WriteLong(m_spConfig, kPreferences, "SavePasswordState", save ? 1 : 0);
        if (main) {
            // Going from 0 to 1 switches the next dialog from the automatic first login of step 12
            // to the reconnection of step 13.
            main->SetLoginCount(main->GetLoginCount() + 1);
            main->SetLoginPassword(DecodeString(m_strPassword));
        }
        ended = true;
    } else {
        CString message, last;
        for (int i = 0; errors && i < errors->GetSize(); ++i) {
            const CString key = "DialogLogin.Error." + (*errors)[i].strError;
            const CString text = Text(key);
            // Drops a text equal to the one just before it: errors giving A, A, B show A and B,
            // separated by an empty line, while A, B, A shows all three.
            if (text == last) continue;
            if (!message.IsEmpty()) message += "\r\n\r\n";
            message += text;
            last = text;
        }
        message.TrimRight();
        MessageBoxText(message);
        ::SetFocus(m_comboUser.GetSafeHwnd());
        // Selects the whole user name, from 0 to its length, ready to be typed over.
        m_comboUser.Send(CB_SETEDITSEL, 0, MAKELPARAM(0, static_cast<WORD>(m_strUserName.GetLength())));
        if (main) {
            // The animation started by OnOK is stopped first, and then the login icon is put back.
            main->StopTrayAnimation();
            main->SetTrayIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kLoginTrayIcon)));
        }
        // Centred and shown: an automatic login may have moved it out of sight.
        RECT r;
        GetWindowRect(m_hWnd, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        // Half of the space left on each axis: a 400 by 300 window on a 1920 by 1080 screen goes
        // to (760, 390).
        SetWindowPos(m_hWnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(m_hWnd, SW_SHOW);
    }
    delete errors;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // Only a success closes the dialog. After a failure it stays open, and OnOK can start a new
    // run because the flag was cleared above.
    if (ended) VoDialog::OnOK();
    return 0;
}
