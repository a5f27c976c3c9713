/*
 * Builds the settings sheet from four pages, General, Display, History and Network, which keep
 * their values in the "Profile" section of the current user's config file. A page opens its own
 * pair of components in OnInitDialog, reads its keys into members and sets its controls from them.
 * Number fields are checked in OnKillActive as the page is left. Writing waits until the page is
 * destroyed: CFriendsConfigPage::OnDestroy calls the page's Save only if the sheet ended with OK.
 * The friends window, where set, previews the transparency while the Display page is open.
 */
#include "FriendsPlugin/DialogConfigSheet.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "Brasswick/SafeFormat.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/HistoryStore.h"
#include "Limner/Limner.h"
#include "core/PathMapper.h"

namespace {

constexpr UINT CfgkDefaultSecond = 0x100; // CfgkDefaultSecond: No is the default

// Holds a BSTR for the length of a call. Copying is barred because two holders would free the same
// string.
struct CfgBstr {
    explicit CfgBstr(const char* text) : b(com::AllocBstrFromAnsi(text)) {}
    ~CfgBstr() { SysFreeString(b); }
    CfgBstr(const CfgBstr&) = delete;
    CfgBstr& operator=(const CfgBstr&) = delete;
    BSTR b;
};

CString CfgTranslate(const char* key) { return GetTranslator(cordeline::ResourceModule())->Lookup(key); }

// Takes over b and frees it even when the call failed; SysFreeString accepts null. A failed call
// or a null string gives an empty CString.
CString CfgTakeText(HRESULT hr, BSTR b)
{
    CString s = SUCCEEDED(hr) && b ? CString(com::AnsiFromBstr(b)) : CString();
    SysFreeString(b);
    return s;
}

// Gives both components or neither: when the second can't be created, the first is released and
// both pointers are null again. Callers can thus test one pointer for both, and release whatever
// is not null.
bool CfgCreateComponents(ICoAppInfo** app, ICoExtendedConfig** config)
{
    *app = nullptr;
    *config = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo, reinterpret_cast<void**>(app))) ||
        !*app)
        return false;
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(config))) ||
        !*config) {
        (*app)->Release();
        *app = nullptr;
        *config = nullptr;
        return false;
    }
    return true;
}

CString CfgConfigFileOf(ICoAppInfo* app)
{
    BSTR b = nullptr;
    const HRESULT hr = app->GetCurrentUserConfigFile(&b);
    return CfgTakeText(hr, b);
}

// Returns the fallback when there is no config or the read fails, even if the failed call changed
// v. found tells a stored value from a fallback of the same number; it may be null.
LONG CfgReadKey(ICoExtendedConfig* config, const CString& file, const char* key, LONG fallback, bool* found)
{
    CfgBstr f(file.GetString()), section("Profile"), name(key);
    LONG v = fallback;
    const bool ok = config && SUCCEEDED(config->GetConfigLongEx(f.b, section.b, name.b, &v));
    if (found) *found = ok;
    return ok ? v : fallback;
}

void CfgWriteKey(ICoExtendedConfig* config, const CString& file, const char* key, LONG value)
{
    if (!config) return;
    CfgBstr f(file.GetString()), section("Profile"), name(key);
    config->SetConfigLongEx(f.b, section.b, name.b, value);
}

void CfgWarnRange(CWnd* page, long low, long high)
{
    const std::string text = client::SafeFormat("Please enter an integer between %d and %d.",
                                                {static_cast<int>(low), static_cast<int>(high)});
    DoMsgBox(text.c_str(), CfgTranslate("General.AppName").GetString(), MB_OK | MB_ICONEXCLAMATION, page);
}

CString CfgWindowText(HWND h)
{
    char text[64] = {};
    GetWindowTextA(h, text, sizeof text);
    return CString(text);
}

// The cast matters: isxdigit is undefined for a negative char, which a byte above 127 can be.
bool CfgIsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

} // namespace

// Accepts plain digits only, so signs, blanks and an empty text fail, while "007" gives 7. *value
// is written only on success.
bool ParseBoundedNumber(const CString& text, long low, long high, long* value)
{
    const std::string s = text.GetString();
    // Nine digits give at most 999999999, which fits a 32-bit long, so strtol can't overflow.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    const long v = std::strtol(s.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    *value = v;
    return true;
}

// ---- the pages' common part ----

CFriendsConfigPage::CFriendsConfigPage(UINT templateId) : CPropertyPage(templateId, 0, cordeline::ResourceModule()) {}

CFriendsConfigPage::~CFriendsConfigPage()
{
    if (m_app) m_app->Release();
    if (m_config) m_config->Release();
}

bool CFriendsConfigPage::OpenComponents()
{
    if (!CfgCreateComponents(&m_app, &m_config)) return false;
    m_file = CfgConfigFileOf(m_app);
    return true;
}

LONG CFriendsConfigPage::Read(const char* key, LONG fallback, bool* found) const
{
    return CfgReadKey(m_config, m_file, key, fallback, found);
}

void CFriendsConfigPage::Write(const char* key, LONG value) const { CfgWriteKey(m_config, m_file, key, value); }

void CFriendsConfigPage::SetText(int id, const char* key)
{
    ::SetWindowTextA(GetDlgItem(m_hWnd, id), CfgTranslate(key).GetString());
}

bool CFriendsConfigPage::Checked(int id) const { return SendMessageA(GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CFriendsConfigPage::Check(int id, bool on)
{
    SendMessageA(GetDlgItem(m_hWnd, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Without a config the page never loaded its values, so they must not be written either.
bool CFriendsConfigPage::Saved() const { return GetSheet() && GetSheet()->GetResult() == IDOK && m_config; }

void CFriendsConfigPage::OnDestroy()
{
    // Save must come first: it reads the controls, and these still exist while the page handles
    // its destruction. A page whose window was never created does not get here, so its stored
    // values stay as they are.
    if (Saved()) Save();
    CPropertyPage::OnDestroy();
}

// ---- General ----

BOOL CDialogConfigGeneral::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The sound settings are a system control panel: the button stays hidden.
    ShowWindow(GetDlgItem(m_hWnd, IDC_CFG_SOUNDS), SW_HIDE);
    // Without the components the page stays open but unfilled, and as m_config is then null, Saved
    // keeps it from writing.
    if (!OpenComponents()) return TRUE;
    SetText(IDC_CFG_LABEL_SOUNDS, "DialogConfigGeneral.LabelSounds");
    SetText(IDC_CFG_NOT_CONFIRM, "DialogConfigGeneral.NotConfirmEvents");
    SetText(IDC_CFG_MENU_GROUP, "DialogConfigGeneral.MenuGroupBox");
    SetText(IDC_CFG_MENU_LEFT, "DialogConfigGeneral.ButtonLeftMenu");
    SetText(IDC_CFG_MENU_RIGHT, "DialogConfigGeneral.ButtonRightMenu");
    SetText(IDC_CFG_MODE_GROUP, "DialogConfigGeneral.ModeGroupBox");
    SetText(IDC_CFG_MODE_SIMPLE, "DialogConfigGeneral.ButtonSimpleMode");
    SetText(IDC_CFG_MODE_ADVANCED, "DialogConfigGeneral.ButtonAdvancedMode");
    m_notConfirm = Read("Not-Confirm-Events", 0) != 0;
    m_leftMenu = Read("LeftContextMenu", 0) != 0;
    m_simple = Read("SimpleMode", 1) != 0;
    Check(IDC_CFG_NOT_CONFIRM, m_notConfirm);
    Check(IDC_CFG_MENU_LEFT, m_leftMenu);
    // The two radio buttons of a pair are set from one flag, so exactly one is on. Save reads back
    // only one of each pair.
    Check(IDC_CFG_MENU_RIGHT, !m_leftMenu);
    Check(IDC_CFG_MODE_SIMPLE, m_simple);
    Check(IDC_CFG_MODE_ADVANCED, !m_simple);
    return TRUE;
}

void CDialogConfigGeneral::Save()
{
    m_notConfirm = Checked(IDC_CFG_NOT_CONFIRM);
    m_leftMenu = Checked(IDC_CFG_MENU_LEFT);
    m_simple = Checked(IDC_CFG_MODE_SIMPLE);
    Write("Not-Confirm-Events", m_notConfirm);
    Write("LeftContextMenu", m_leftMenu);
    Write("SimpleMode", m_simple);
}

// ---- Display ----

BOOL CDialogConfigDisplay::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    SetText(IDC_CFG_ON_TOP, "DialogConfigDisplay.AlwaysOnTop");
    SetText(IDC_CFG_TOOLTIPS, "DialogConfigDisplay.Tooltips");
    SetText(IDC_CFG_HOT_TRACK, "DialogConfigDisplay.HotTrack");
    SetText(IDC_CFG_WHERE_GROUP, "DialogConfigDisplay.DisplayWhere");
    SetText(IDC_CFG_TASKBAR_ONLY, "DialogConfigDisplay.TaskbarOnly");
    SetText(IDC_CFG_TRAY_ONLY, "DialogConfigDisplay.TrayOnly");
    SetText(IDC_CFG_TRAY_AND_TASK, "DialogConfigDisplay.TrayAndTask");
    if (!OpenComponents()) return TRUE;
    // Without a friends window, transparency counts as unsupported: the group gets the other
    // caption and the slider is disabled. The stored level is still read and shown.
    const bool supported = m_friends && m_friends->SupportsTransparency();
    SetText(IDC_CFG_TRANSPARENCY_GROUP, supported ? "DialogConfigDisplay.TransparencySupport"
                                                  : "DialogConfigDisplay.TransparencyNoSupport");
    SetText(IDC_CFG_TRANSPARENCY_MIN, "DialogConfigDisplay.TransparencyMin");
    SetText(IDC_CFG_TRANSPARENCY_MAX, "DialogConfigDisplay.TransparencyMax");
    HWND slider = GetDlgItem(m_hWnd, IDC_CFG_TRANSPARENCY);
    if (!supported) {
        EnableWindow(slider, FALSE);
        EnableWindow(GetDlgItem(m_hWnd, IDC_CFG_TRANSPARENCY_GROUP), FALSE);
    }
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageA(slider, TBM_SETTICFREQ, 4, 0);
    m_onTop = Read("AlwaysOnTop", 0) != 0;
    m_tooltips = Read("ToolTips", 1) != 0;
    m_hotTrack = Read("HotTrack", 0) != 0;
    // A stored level outside the slider's range is pulled to the nearest end: 150 becomes 100.
    m_level = std::clamp<LONG>(Read("TransparencyLevel", 0), 0, 100);
    m_where = Read("DisplayWhere", 1);
    // 0 is the tray only, 1 the taskbar only, 2 both. Any other stored value, say 7, falls back to
    // 1, so one radio button is always checked.
    if (m_where < 0 || m_where > 2) m_where = 1;
    Check(IDC_CFG_ON_TOP, m_onTop);
    Check(IDC_CFG_TOOLTIPS, m_tooltips);
    Check(IDC_CFG_HOT_TRACK, m_hotTrack);
    Check(IDC_CFG_TASKBAR_ONLY, m_where == 1);
    Check(IDC_CFG_TRAY_ONLY, m_where == 0);
    Check(IDC_CFG_TRAY_AND_TASK, m_where == 2);
    SendMessageA(slider, TBM_SETPOS, TRUE, m_level);
    // Turned on so that moving the slider shows at once. OnDestroy turns it off again if the level
    // ends up at 0.
    if (m_friends && m_friends->GetSafeHwnd() && !m_friends->IsTransparencyEnabled()) m_friends->EnableTransparency(TRUE);
    return TRUE;
}

// Tracks the choice as it is clicked, then lets the base class handle the command as well. Save
// sets m_where again from the buttons.
BOOL CDialogConfigDisplay::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_CFG_TASKBAR_ONLY: m_where = 1; break;
    case IDC_CFG_TRAY_ONLY: m_where = 0; break;
    case IDC_CFG_TRAY_AND_TASK: m_where = 2; break;
    default: break;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

LRESULT CDialogConfigDisplay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The slider previews the level on the friends window as it moves.
    if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == GetDlgItem(m_hWnd, IDC_CFG_TRANSPARENCY)) {
        // The position is asked from the slider because not every scroll notification carries it
        // in wParam.
        const int pos = static_cast<int>(SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
        if (m_friends) m_friends->SetTransparency(pos);
        return 0;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}

void CDialogConfigDisplay::Save()
{
    m_onTop = Checked(IDC_CFG_ON_TOP);
    m_tooltips = Checked(IDC_CFG_TOOLTIPS);
    m_hotTrack = Checked(IDC_CFG_HOT_TRACK);
    m_level = static_cast<int>(SendMessageA(GetDlgItem(m_hWnd, IDC_CFG_TRANSPARENCY), TBM_GETPOS, 0, 0));
    // The taskbar is the default here too, when neither of the other two buttons is checked.
    m_where = Checked(IDC_CFG_TRAY_ONLY) ? 0 : Checked(IDC_CFG_TRAY_AND_TASK) ? 2 : 1;
    Write("AlwaysOnTop", m_onTop);
    Write("ToolTips", m_tooltips);
    Write("HotTrack", m_hotTrack);
    Write("TransparencyLevel", m_level);
    Write("DisplayWhere", m_where);
}

void CDialogConfigDisplay::OnDestroy()
{
    // The base class runs first because its Save refreshes m_level from the slider. After OK the
    // test below therefore sees the new level, after Cancel the one read at opening. The preview
    // is reset to 0 in both cases.
    CFriendsConfigPage::OnDestroy();
    if (m_friends && m_config) {
        m_friends->SetTransparency(0);
        if (m_level == 0) m_friends->EnableTransparency(FALSE);
    }
}

// ---- History ----

BOOL CDialogConfigHistory::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (!OpenComponents()) return TRUE;
    BSTR b = nullptr;
    HRESULT hr = m_app->GetAppUserProfilePath(&b);
    m_profileFolder = CfgTakeText(hr, b);
    b = nullptr;
    hr = m_app->GetCurrentUser(&b);
    m_user = CfgTakeText(hr, b);
    SetText(IDC_CFG_HISTORY_PAGES, "DialogConfigHistory.PageButton");
    SetText(IDC_CFG_HISTORY_FILES, "DialogConfigHistory.FileButton");
    SetText(IDC_CFG_HISTORY_CHAT, "DialogConfigHistory.ChatButton");
    SetText(IDC_CFG_HISTORY_GROUP, "DialogConfigHistory.History");
    SetText(IDC_CFG_KEEP_GROUP, "DialogConfigHistory.KeepTime");
    SetText(IDC_CFG_CHAT_GROUP, "DialogConfigHistory.KeepChat");
    SetText(IDC_CFG_KEEP_ALL, "DialogConfigHistory.KeepAll");
    SetText(IDC_CFG_KEEP_SOME, "DialogConfigHistory.KeepSome");
    SetText(IDC_CFG_CLEAR, "DialogConfigHistory.ClearHistoryButton");
    bool found = false;
    m_chat = Read("SaveChat", 0, &found) != 0;
    // A missing key is written with its default right away, so these three keys exist in the file
    // from then on, even if the sheet is cancelled. Chat defaults to off, pages and files to on.
    if (!found) Write("SaveChat", 0);
    m_pages = Read("HistoryPage", 1, &found) != 0;
    if (!found) Write("HistoryPage", 1);
    m_files = Read("HistoryFile", 1, &found) != 0;
    if (!found) Write("HistoryFile", 1);
    // Kept within the limits OnKillActive accepts: a stored 0 becomes 1 and 1000 becomes 365, so
    // the field starts with a number that passes the check.
    m_days = std::clamp<LONG>(Read("HistoryDays", 1), 1, 365);
    m_keepSome = Read("HistoryEvents", 0) != 0;
    Check(IDC_CFG_HISTORY_CHAT, m_chat);
    Check(IDC_CFG_HISTORY_PAGES, m_pages);
    Check(IDC_CFG_HISTORY_FILES, m_files);
    Check(IDC_CFG_KEEP_ALL, !m_keepSome);
    Check(IDC_CFG_KEEP_SOME, m_keepSome);
    SendMessageA(GetDlgItem(m_hWnd, IDC_CFG_DAYS_SPIN), UDM_SETRANGE32, 1, 365);
    SendMessageA(GetDlgItem(m_hWnd, IDC_CFG_DAYS_SPIN), UDM_SETPOS32, 0, m_days);
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_CFG_DAYS), std::to_string(m_days).c_str());
    // The number of days counts only when history is kept for a limited time, so the field and its
    // spin button follow that choice, here and in OnCommand.
    EnableDays(m_keepSome);
    return TRUE;
}

void CDialogConfigHistory::EnableDays(bool on)
{
    EnableWindow(GetDlgItem(m_hWnd, IDC_CFG_DAYS), on);
    EnableWindow(GetDlgItem(m_hWnd, IDC_CFG_DAYS_SPIN), on);
}

BOOL CDialogConfigHistory::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_CFG_KEEP_ALL: EnableDays(false); break;
    case IDC_CFG_KEEP_SOME: EnableDays(true); break;
    case IDC_CFG_DAYS:
        // Checked as the focus leaves, unless it goes to Cancel.
        if (HIWORD(wParam) == EN_KILLFOCUS && GetSheet() &&
            GetFocus() != GetDlgItem(GetSheet()->GetSafeHwnd(), IDCANCEL))
            OnKillActive();
        break;
    case IDC_CFG_CLEAR:
        if (HIWORD(wParam) == BN_CLICKED &&
            DoMsgBox(CfgTranslate("DialogConfigHistory.Warning").GetString(), CfgTranslate("General.AppName").GetString(),
                     MB_YESNO | MB_ICONEXCLAMATION | CfgkDefaultSecond, this) == IDYES)
            ClearHistory();
        return TRUE;
    default: break;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// Returning FALSE keeps the page active, so a wrong number can't be left behind. m_days changes
// only when the text passes; Save writes m_days and does not read the field again.
BOOL CDialogConfigHistory::OnKillActive()
{
    // Without a config the field was never filled, and a check would hold the user on the page.
    if (!m_config) return TRUE;
    long days = 0;
    if (!ParseBoundedNumber(CfgWindowText(GetDlgItem(m_hWnd, IDC_CFG_DAYS)), 1, 365, &days)) {
        CfgWarnRange(this, 1, 365);
        SetFocus(GetDlgItem(m_hWnd, IDC_CFG_DAYS));
        return FALSE;
    }
    m_days = static_cast<int>(days);
    return TRUE;
}

// Deletes the current user's history files and returns how many went. It acts at once, so
// cancelling the sheet does not bring them back; the only question is the one asked in OnCommand,
// where No is the default.
int CDialogConfigHistory::ClearHistory()
{
    // An empty user would leave "%" as the whole prefix, and an empty profile folder would make
    // the path relative.
    if (m_profileFolder.IsEmpty() || m_user.IsEmpty()) return 0;
    // Only "<escaped user>%<escaped friend>.his": a friend part holds no bare
    // '%' (every one begins an escape), so another user whose name begins
    // with this one's keeps the files.
    const std::string prefix = std::string(CHistoryStore::EscapedName(m_user).GetString()) + "%";
    const std::string folder = core::ToHostPath((m_profileFolder + "Core\\q").GetString());
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // The length is tested first so that prefix and suffix can't overlap. For user "ab" the
        // prefix is "ab%"; "ab%cd.his" has 9 characters, which is at least 3 + 4, and leaves 9 - 3
        // - 4 = 2 for the friend part "cd".
        if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".his") != 0)
            continue;
        const std::string friendPart = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        bool plain = true;
        // Each '%' in the friend part must be followed by two hex digits. "a%20b" passes; "a%zz"
        // does not, nor does "a%2", which ends too early. A file that fails is kept.
        for (size_t i = 0; i < friendPart.size() && plain; ++i)
            if (friendPart[i] == '%')
                plain = i + 2 < friendPart.size() + 0 && CfgIsHex(friendPart[i + 1]) && CfgIsHex(friendPart[i + 2]);
        if (!plain) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue; // links are not followed
        // Only files really deleted are counted; one that can't be removed does not stop the loop.
        if (unlink(path.c_str()) == 0) ++removed;
    }
    closedir(dir);
    core::NoteFolderChanged(folder);
    return removed;
}

void CDialogConfigHistory::Save()
{
    m_chat = Checked(IDC_CFG_HISTORY_CHAT);
    m_pages = Checked(IDC_CFG_HISTORY_PAGES);
    m_files = Checked(IDC_CFG_HISTORY_FILES);
    m_keepSome = Checked(IDC_CFG_KEEP_SOME);
    Write("SaveChat", m_chat);
    Write("HistoryPage", m_pages);
    Write("HistoryFile", m_files);
    Write("HistoryDays", m_days);
    Write("HistoryEvents", m_keepSome);
}

// ---- Network ----

BOOL CDialogConfigNetwork::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (!OpenComponents()) return TRUE;
    ::SetWindowTextA(m_hWnd, CfgTranslate("DialogConfigNetwork.Title").GetString());
    SetText(IDC_CFG_TRANSFER_GROUP, "DialogConfigNetwork.FileTransferGroup");
    SetText(IDC_CFG_PORT_LABEL, "DialogConfigNetwork.FileTransferPortNo");
    // The stored port is shown as it is. Its range is checked when the page is left.
    m_port = Read("FileTransferPort", kDefaultTransferPort);
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_CFG_PORT), std::to_string(m_port).c_str());
    return TRUE;
}

// Works like the check on the History page: m_port takes the number only if it lies within the
// transfer port limits, and FALSE keeps the page active with the focus on the field.
BOOL CDialogConfigNetwork::OnKillActive()
{
    if (!m_config) return TRUE;
    long port = 0;
    if (!ParseBoundedNumber(CfgWindowText(GetDlgItem(m_hWnd, IDC_CFG_PORT)), kMinTransferPort, kMaxTransferPort, &port)) {
        CfgWarnRange(this, kMinTransferPort, kMaxTransferPort);
        SetFocus(GetDlgItem(m_hWnd, IDC_CFG_PORT));
        return FALSE;
    }
    m_port = static_cast<int>(port);
    return TRUE;
}

void CDialogConfigNetwork::Save() { Write("FileTransferPort", m_port); }

// ---- the sheet ----

CDialogConfigSheet::CDialogConfigSheet(const char* caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage)
{
    owner_ = cordeline::ResourceModule();
    // The sheet has no Apply button, in line with the pages, which write only once the sheet has
    // closed with OK.
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    // The order of these calls gives the page numbers 0 to 3. The tab captions in OnInitDialog and
    // the stored "CfgPageIndex" depend on it, so a new or moved page needs changes there too.
    AddPage(&m_general);
    AddPage(&m_display);
    AddPage(&m_history);
    AddPage(&m_network);
}

CDialogConfigSheet::~CDialogConfigSheet()
{
    // The sheet holds a component pair of its own, apart from those of the pages. The pointers
    // stay null if OnInitDialog never ran or could not create them.
    if (m_app) m_app->Release();
    if (m_config) m_config->Release();
}

BOOL CDialogConfigSheet::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    if (!CfgCreateComponents(&m_app, &m_config)) return TRUE;
    m_file = CfgConfigFileOf(m_app);
    ::SetWindowTextA(m_hWnd, CfgTranslate("DialogConfigSheet.MainTitle").GetString());
    const std::pair<int, const char*> buttons[] = {{IDOK, "DialogConfigSheet.ButtonOk"},
                                                   {IDCANCEL, "DialogConfigSheet.ButtonCancel"},
                                                   {IDHELP, "DialogConfigSheet.ButtonHelp"}};
    for (const auto& [id, key] : buttons) ::SetWindowTextA(GetDlgItem(m_hWnd, id), CfgTranslate(key).GetString());
    const char* tabs[] = {"DialogConfigGeneral.Title", "DialogConfigDisplay.Title", "DialogConfigHistory.Title",
                          "DialogConfigNetwork.Title"};
    for (int i = 0; i < 4; ++i) {
        // A named copy, because the tab item only points to the text, which must live until the
        // message has been handled.
        const CString text = CfgTranslate(tabs[i]);
        TCITEMA it;
        it.mask = TCIF_TEXT;
        it.pszText = const_cast<LPSTR>(text.GetString());
        SendMessageA(GetTabControl(), TCM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    }
    // -1 means that no particular page was asked for, and then the page used last is opened. A
    // missing index, or one outside 0 to 3, leaves the sheet on its first choice.
    if (m_startPage == -1) {
        bool found = false;
        const LONG index = CfgReadKey(m_config, m_file, "CfgPageIndex", 0, &found);
        if (found && index >= 0 && index <= 3) SetActivePage(static_cast<int>(index));
    }
    return TRUE;
}

BOOL CDialogConfigSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The help command and a click on the Help button both end here and ask the main window for
    // the same page. Without a main window nothing happens, but the command still counts as
    // handled.
    if (LOWORD(wParam) == ID_HELP || (LOWORD(wParam) == IDHELP && HIWORD(wParam) == BN_CLICKED)) {
        static const char kPage[] = "tqconfig/friend.htm";
        if (HWND main = FindWindowA("DmMain v4", nullptr))
            SendMessageA(main, 0x8000 + 15, reinterpret_cast<WPARAM>(kPage), 0);
        return TRUE;
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

void CDialogConfigSheet::OnDestroy()
{
    // The page is remembered after Cancel as well as after OK, but not when the sheet was opened
    // on a given page, so such a call leaves the user's last page alone. The index is read before
    // the base class handles the destruction.
    if (m_startPage == -1 && m_config) CfgWriteKey(m_config, m_file, "CfgPageIndex", GetActiveIndex());
    CPropertySheet::OnDestroy();
}
