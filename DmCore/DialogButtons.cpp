/*
 * Runs a logged-in session from a hidden window that owns the plug-in tables and the tray menu.
 * OnCreate prepares the configuration, the friends connection and the tables; OnInitDialog then
 * links and fills the tables, handles the command line and starts the loader. From there
 * WindowProc and OnCommand pass messages to the tables or to the bar's own commands. Exit, LogOff
 * and ConnectionLost each record a reason before ending the dialog, and OnDestroy uses that reason
 * to decide how the session is closed.
 */
#include "DialogButtons.h"

#include <algorithm>
#include <string_view>

#include "Brasswick/SafeFormat.h"
#include "ClientConfig.h"
#include "CommandLine.h"
#include "ConfigPropertySheet.h"
#include "DialogMain.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "client/CTqNet.h"
#include "com/Com.h"
#include "core/DebugOutput.h"
#include "ui/Controls.h"

namespace {

CString Lookup(const char* key) { return GetTranslator(nullptr)->Lookup(key); }

} // namespace

UINT CDialogButtons::EndSessionMessage()
{
    // Windows returns the same number for the same string to every process in the session, so a
    // sender only needs the text. The static keeps the result after the first call.
    static const UINT message = RegisterWindowMessageA("{F51417BA-A4E9-4ccf-BDB1-821953565D08}");
    return message;
}

UINT CDialogButtons::ExitMessage()
{
    static const UINT message = RegisterWindowMessageA("{21D01D45-0396-11d5-A430-0001023B4289}");
    return message;
}

CDialogButtons::CDialogButtons(CWnd* parent) : VoDialog(IDD_BUTTON_BAR, parent)
{
    SetWindowClass(kButtonBarClassName);
}

CDialogButtons::~CDialogButtons()
{
    if (m_spHost) m_spHost->Release();
    if (m_spAppInfo) m_spAppInfo->Release();
    if (m_spConfig) m_spConfig->Release();
}

void CDialogButtons::SetHost(IHost* host)
{
    // The new reference is taken before the old one is dropped, so passing the host that is
    // already set cannot free it in between. Passing null just clears the member.
    if (host) host->AddRef();
    if (m_spHost) m_spHost->Release();
    m_spHost = host;
}

// Each failure returns -1, which makes Windows abandon the creation of the window. Members set
// further down are still null then, which is why OnDestroy and the destructor test them.
int CDialogButtons::OnCreate(CREATESTRUCTA* create)
{
    if (VoDialog::OnCreate(create) != 0) {
        m_nExitReason = kExitNotCreated;
        return -1;
    }
    m_spAppInfo = client::CreateAppInfo();
    if (!m_spAppInfo) {
        OutputDebugStringA("ERROR: Could not create instance of AppInfo in CDialogButtons::OnCreate\n");
        m_nExitReason = kExitNotCreated;
        return -1;
    }
    m_spConfig = client::CreateExtendedConfig();
    if (!m_spConfig) {
        OutputDebugStringA("ERROR: Could not create instance of ExtendedConfig in CDialogButtons::OnCreate\n");
        m_nExitReason = kExitNotCreated;
        return -1;
    }
    // A failed friends connection does not stop the session: the user is told and creation goes
    // on.
    if (!ConnectFriends())
        DoMsgBox(Lookup("General.FriendLogonFailed"), Lookup("General.AppName"), MB_OK | MB_ICONEXCLAMATION, nullptr);
    m_strUserName = client::CurrentUser(m_spAppInfo);
    BSTR root = nullptr;
    if (SUCCEEDED(m_spAppInfo->GetAppRootPath(&root))) m_strAppFolder = com::AnsiFromBstr(root).c_str();
    // SysFreeString accepts null, so this also holds when GetAppRootPath failed and left root
    // untouched.
    SysFreeString(root);
    m_strProfileFolder = client::AppUserProfilePath(m_spAppInfo);
    // The tables are built from the application folder, so m_strAppFolder has to be filled first.
    m_pPlugins = std::make_unique<CPluginTables>(m_strAppFolder);
    m_hMainWnd = FindWindowA(kMainWindowClassName, nullptr);
    const CString profile = client::CurrentUserConfigFile(m_spAppInfo);
    // When the entry cannot be read, 0 is written as its default and used for this session.
    if (FAILED(client::ReadLongEx(m_spConfig, profile, "Profile", "AlwaysOnTop", m_nAlwaysOnTop))) {
        client::WriteLongEx(m_spConfig, profile, "Profile", "AlwaysOnTop", 0);
        m_nAlwaysOnTop = 0;
    }
    if (m_nAlwaysOnTop) SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_spAppInfo->SetCurrentStatus(13);
    m_spAppInfo->SetCurrentMood(0);
    return 0;
}

bool CDialogButtons::ConnectFriends()
{
    m_spAppInfo->SetCurrentMood(0);
    m_spAppInfo->SetCurrentStatus(13);
    CString error;
    if (TqNetInstance()->ConnectToFriends(7, 0, error)) return true;
    // The error text filled in by ConnectToFriends is a translation key, not a message, so it goes
    // through Lookup before it is shown.
    DoMsgBox(Lookup(error), Lookup("General.AppName"), MB_OK | MB_ICONEXCLAMATION, nullptr);
    return false;
}

BOOL CDialogButtons::PreTranslateMessage(MSG* msg)
{
    if (VoDialog::PreTranslateMessage(msg)) return TRUE;
    // The dialog's own filter comes first. Only messages for windows that are neither the bar nor
    // one of its children go on to the thread's filter.
    return thread_ && msg && m_hWnd && msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd) &&
           thread_->PreTranslateMessage(msg);
}

BOOL CDialogButtons::OnInitDialog()
{
    VoDialog::OnInitDialog();
    SetWindowText(Lookup("DialogButtons.General.Title"));
    // Without SWP_NOMOVE and SWP_NOSIZE the zeros take effect: the window moves to the corner and
    // shrinks to nothing before it is hidden. It stays alive to receive messages.
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOREDRAW);
    ShowWindow(m_hWnd, SW_HIDE);
    CPluginTables::Links links;
    links.buttonBar = m_hWnd;
    links.mainWindow = m_hMainWnd;
    links.host = m_spHost;
    links.parent = VoDialog::FromHandle(m_hMainWnd);
    // The captured pointer stays valid because the tables that keep this link belong to this
    // object.
    links.logOff = [this] { LogOff(); };
    // The window is searched for on every call instead of using m_hMainWnd, so the answer also
    // holds after the main window has closed.
    links.hasMainWindow = [] { return FindWindowA(kMainWindowClassName, nullptr) != nullptr; };
    links.setMainCommandLine = [](const CString& line) {
        if (auto* main = dynamic_cast<CDialogMain*>(VoDialog::FromHandle(FindWindowA(kMainWindowClassName, nullptr))))
            main->m_strCommandLine = line;
    };
    m_pPlugins->SetLinks(std::move(links));
    // The order matters: the links are set before the tables are filled, the tables are filled
    // before the command line is run against them, and the loader thread starts last, so it does
    // not run while this method is still building them.
    m_pPlugins->LoadPluginList();
    m_pPlugins->BuildPluginTable();
    m_bReady = true;
    if (HWND main = FindWindowA(kMainWindowClassName, nullptr)) {
        SendMessageA(main, RegisterWindowMessageA("MDM_STOPTRAYANIMATION"), 0, 0);
        SendMessageA(main, RegisterWindowMessageA("MDM_RESETTRAYICON"), 0, 0);
    }
    m_pPlugins->SetCommandLine(m_strCommandLine);
    m_pPlugins->OnProcessCommandLine(1, nullptr);
    m_pPlugins->StartLoaderThread();
    return TRUE;
}

void CDialogButtons::OnDestroy()
{
    TqNetInstance()->DisconnectFromFriends();
    if (m_spAppInfo && m_spConfig) {
        m_spAppInfo->ClearGameStatus();
        LONG status = 0;
        m_spAppInfo->GetCurrentStatus(&status, 0);
        // A status of 13 is stored as 1; other values are stored unchanged, so 5 stays 5. If the
        // status could not be read, the initial 0 is stored unless the call changed it.
        client::WriteLongEx(m_spConfig, client::CurrentUserConfigFile(m_spAppInfo), "Profile", "Status",
                            status == 13 ? 1 : status);
    }
    m_bReady = false;
    if (m_spHost) {
        // Clearing the member after the release keeps the destructor from releasing the host
        // again.
        m_spHost->Release();
        m_spHost = nullptr;
    }
    VoDialog::OnDestroy();
    // Stops the loader, then the plug-ins in command-id order, and frees
    // the list records.
    if (m_pPlugins) m_pPlugins->Shutdown();
    // Logging out comes after the plug-ins have been stopped. A lost connection first shows its
    // message, which waits for the user, and then logs out as well. With other reasons, such as
    // kExitNotCreated, no logout is made here.
    if (m_nExitReason == kExitProgram || m_nExitReason == kExitLogOff) {
        TqNetInstance()->Logout();
    } else if (m_nExitReason == kExitConnectionLost) {
        DoMsgBox(Lookup("General.ErrorNetworkDisconnection"), Lookup("General.AppName"), MB_OK | MB_ICONHAND,
                 nullptr);
        TqNetInstance()->Logout();
    }
    // Runs after Shutdown, so that COM can unload the libraries of plug-ins that have just been
    // stopped.
    CoFreeUnusedLibraries();
}

void CDialogButtons::Exit()
{
    GetStatusPopupManager()->Hide();
    // The reason has to be set before EndDialog, since OnDestroy reads it. This path ends with
    // IDCANCEL, while LogOff and ConnectionLost end with IDOK.
    m_nExitReason = kExitProgram;
    if (m_hMainWnd) SendMessageA(m_hMainWnd, RegisterWindowMessageA("MDM_STOPTRAYANIMATION"), 0, 0);
    EndDialog(IDCANCEL);
}

void CDialogButtons::LogOff()
{
    m_nExitReason = kExitLogOff;
    EndDialog(IDOK);
}

void CDialogButtons::ConnectionLost()
{
    m_nExitReason = kExitConnectionLost;
    EndDialog(IDOK);
}

LRESULT CDialogButtons::OnTrayNotify(WPARAM, LPARAM mouse)
{
    // A left click only raises a bar that is visible. Just the right button goes on to the menu,
    // and not while a plug-in is loading.
    if (mouse == WM_LBUTTONDOWN && IsWindowVisible(m_hWnd))
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (mouse != WM_RBUTTONDOWN) return 1;
    if (m_pPlugins && m_pPlugins->PluginLoading()) return 1;
    CDialogMain* main = dynamic_cast<CDialogMain*>(VoDialog::FromHandle(m_hMainWnd));
    if (main && main->IsDisconnectPending()) {
        main->AutoReconnect(); // may end this session
        if (!IsWindow(m_hWnd)) return 1;
    }
    ShowTrayMenu();
    return 1;
}

void CDialogButtons::Configure()
{
    // The sheet needs this window as its parent: the Plugins page reaches the plug-in tables by
    // casting the parent to CDialogButtons. Page 0 is only the starting page, as the sheet may
    // switch to the stored one.
    CConfigPropertySheet sheet("Obranet", this, 0);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    // OnTrayNotify may have made the bar topmost. After OK its place is set again from
    // m_nAlwaysOnTop, so a value of 0 takes it out of the topmost windows.
    if (sheet.DoModal() == IDOK)
        SetWindowPos(m_hWnd, m_nAlwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

CString CDialogButtons::DynamicContent(const char* key) const
{
    CString value;
    if (m_spConfig && SUCCEEDED(client::ReadStringEx(m_spConfig, m_strProfileFolder + "Core\\Tq.ini",
                                                     "DynamicContent", key, value)))
        return value;
    // The same default page serves for any key that cannot be read.
    return CString(kDefaultPublisherPage);
}

void CDialogButtons::HomePage()
{
    const CString address = DynamicContent("LogoURL");
    // SendMessage returns only after the receiver is done, so the pointer into the local string
    // stays valid. A posted message would outlive the string.
    if (m_hMainWnd) SendMessageA(m_hMainWnd, WM_APP_OPEN_URL, reinterpret_cast<WPARAM>(address.GetString()), 0);
}

void CDialogButtons::PlayNow()
{
    // The configured text is a format with one "%s" for the language code;
    // it goes through the safe formatter, never printf.
    const CString format = DynamicContent("PlayNowURL");
    // With the text "play/%s" and the language code "de" the result is "play/de".
    const std::string address =
        client::SafeFormat(format.GetString(), {GetTranslator(nullptr)->GetLanguageCode().GetString()});
    CString name, classId;
    CPluginInfo* record = nullptr;
    // A plug-in registered for the switch "l" takes precedence: it is queued for loading and the
    // address is not used. The address is opened only when no such record is found.
    if (m_pPlugins && m_pPlugins->FindPluginBySwitch("l", name, classId)) record = m_pPlugins->PluginByClsid(classId);
    if (!record) {
        if (m_hMainWnd) SendMessageA(m_hMainWnd, WM_APP_OPEN_URL, reinterpret_cast<WPARAM>(address.c_str()), 0);
        return;
    }
    m_pPlugins->QueuePluginLoad(record);
}

void CDialogButtons::ShowTrayMenu()
{
    // The cursor's place stands for the message's: the tray's notification
    // comes straight from the click.
    POINT at{};
    GetCursorPos(&at);
    // The owner has to be the foreground window before a tray menu is shown, otherwise the menu
    // stays open when the user clicks elsewhere. The WM_NULL posted afterwards belongs to the same
    // known remedy.
    SetForegroundWindow(m_hWnd);
    VoTranslator* translator = GetTranslator(nullptr);
    m_trayMenu.LoadODMenu(IDR_TRAY_MENU, "TrayMenu", translator->GetLanguage());
    HMENU popup = m_trayMenu.GetSubMenu(0);
    if (!popup) return;
    const CString logOff = Lookup("TrayMenu.MenuTrayLogoff");
    // The item is found by its translated text, and the user name is then added: "Log off" becomes
    // "Log off guest" for the user "guest". If the text is not found, the menu stays as loaded.
    const int position = m_trayMenu.FindMenuPos(logOff.GetString(), popup);
    if (position >= 0) m_trayMenu.SetMenuItemData(popup, position, (logOff + " " + m_strUserName).GetString());
    if (m_pPlugins && !m_pPlugins->PluginsById().empty()) {
        // The plug-in submenu is expected as the third entry of the popup. If there is none at
        // that place, plugins is null and the loop adds nothing.
        HMENU plugins = GetSubMenu(popup, 2);
        for (const auto& [id, record] : m_pPlugins->PluginsById()) {
            if (!plugins || record->m_strName.IsEmpty() || !record->m_bInMenu) continue;
            m_trayMenu.AppendODMenu(plugins, MF_OWNERDRAW, id, record->m_strName.GetString(),
                                    record->m_strName.GetString(), 1);
            if (record->m_hSmallIcon) m_trayMenu.SetItemIcon(id, record->m_hSmallIcon);
            // A plug-in that is already created is greyed, so the tray menu cannot start it a
            // second time.
            if (record->m_bCreated) EnableMenuItem(plugins, id, MF_BYCOMMAND | MF_GRAYED);
        }
    }
    m_trayMenu.TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
    if (IsWindow(m_hWnd)) PostMessageA(m_hWnd, WM_NULL, 0, 0);
    m_trayMenu.DestroyMenu();
}

BOOL CDialogButtons::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The tables see each command first, as plug-in items use the records' own ids. Only what they
    // do not handle is compared with the bar's commands.
    if (m_pPlugins && m_pPlugins->OnCommand(wParam, lParam)) return TRUE;
    if (id == kCommandConfigure) {
        Configure();
        return TRUE;
    }
    if (id == kCommandHomePage) {
        HomePage();
        return TRUE;
    }
    if (id == kCommandPlayNow) {
        PlayNow();
        return TRUE;
    }
    if (id == kCommandExit || (id == IDC_BUTTONS_EXIT && HIWORD(wParam) == BN_CLICKED)) {
        Exit();
        return TRUE;
    }
    if (id == kCommandLogOff) {
        LogOff();
        return TRUE;
    }
    return VoDialog::OnCommand(wParam, lParam);
}

LRESULT CDialogButtons::OnBuildPluginMenu(WPARAM wParam, LPARAM lParam)
{
    // Both parameters are plain pointers, so the sender has to be in this process and has to keep
    // the text and the menu alive until the call returns. Missing pointers or a text that is not a
    // class id give 0.
    auto* classText = reinterpret_cast<const char*>(wParam);
    auto* menu = reinterpret_cast<VoMenu*>(lParam);
    CLSID classId{};
    if (!m_pPlugins || !classText || !menu || !GuidFromString(classText, &classId)) return 0;
    std::vector<PluginMenuEntry> entries;
    const int result = m_pPlugins->BuildPluginMenu(classId, entries, GetTranslator(nullptr)->GetLanguageCode());
    // The entries go to the popup the menu shows: its first sub-menu when the
    // loaded menu holds one, else the loaded menu itself.
    HMENU popup = menu->GetSubMenu(0);
    if (!popup) popup = menu->GetSafeHmenu();
    for (const PluginMenuEntry& e : entries)
        menu->AppendODMenu(popup, MF_OWNERDRAW, e.id, e.text.GetString(), e.label.GetString(), TRUE);
    return result;
}

LRESULT CDialogButtons::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registered message numbers are known only at run time, so they cannot be case labels and are
    // compared one by one. These two come before the test of m_pPlugins, so the session can end
    // without tables too.
    if (message == EndSessionMessage()) {
        if (wParam == 1) ConnectionLost();
        else LogOff();
        return 0;
    }
    if (message == ExitMessage()) {
        Exit();
        return 0;
    }
    if (message == WM_APP + 4) return OnTrayNotify(wParam, lParam);
    if (m_pPlugins) {
        if (message == PluginMessages().pluginLoaded) return m_pPlugins->OnPluginLoaded(wParam, lParam);
        if (message == PluginMessages().pluginClosed) return m_pPlugins->OnPluginClosed(wParam, lParam);
        if (message == WM_COPYDATA) {
            // Any process may send this: a "+pswd" without its "+user" is
            // refused here too, not only by the hand-off that forwards lines.
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (data && data->lpData) {
                const char* text = static_cast<const char*>(data->lpData);
                // The block need not end with a zero byte, so the search is bounded by cbData. For
                // the 7 bytes "abc", zero, "xyz" the checked text is "abc"; with no zero byte it
                // is the whole block.
                const char* end = std::find(text, text + data->cbData, '\0');
                if (!client::HandOffLineAcceptable(std::string_view(text, size_t(end - text)))) return FALSE;
            }
            m_pPlugins->OnCopyData(data);
            return TRUE;
        }
        if (message == WM_APP_RUN_COMMAND_LINE) return m_pPlugins->OnProcessCommandLine(0, nullptr);
        if (message == WM_APP_BUILD_PLUGIN_MENU) return OnBuildPluginMenu(wParam, lParam);
        if (message == WM_APP_PLUGIN_MENU_COMMAND) {
            m_pPlugins->PluginMenuCommand(static_cast<UINT>(wParam), reinterpret_cast<const char*>(lParam), m_hWnd);
            return 0;
        }
    }
    if (message == WM_APP_PLAY_NOW) {
        PlayNow();
        return 0;
    }
    return VoDialog::WindowProc(message, wParam, lParam);
}
