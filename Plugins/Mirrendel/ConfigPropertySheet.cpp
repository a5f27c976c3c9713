/*
 * Builds the lobby's settings sheet and moves values between its controls and the configuration
 * store. The sheet creates the component objects and lends the store and game list to the General
 * and Advanced pages as plain pointers, so it has to outlive their use. The game key must be set
 * before AddPages, which hands it on and decides whether a Game page exists. OnInitDialog loads
 * the controls; the General and Advanced pages save from OnDestroy, while their child controls
 * still exist, and only if the sheet's result is IDOK.
 */
#include "Mirrendel/ConfigPropertySheet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Limner/Limner.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/LobbySkin.h"
#include "Mirrendel/MirrendelModule.h"
#include "core/PathMapper.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "win/WindowTree.h"

namespace {
constexpr const char* kHelpPage = "lobby/index_lobby.htm";

CString Text(const char* key) { return GetTranslator(mirrendel::ResourceModule())->Lookup(key); }

void SetText(HWND window, const char* key)
{
    // The temporary string Text returns lives until the call ends, so its pointer stays valid for
    // the copy the window takes.
    if (window) ::SetWindowTextA(window, Text(key));
}

// Only BST_CHECKED counts; an indeterminate box reads as off.
bool Checked(HWND page, int id) { return SendMessageA(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Check(HWND page, int id, bool on)
{
    SendMessageA(GetDlgItem(page, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Pages call this while being destroyed, so the sheet must have its result set before its pages
// go.
bool ClosedWithOk(CPropertyPage* page) { return page->GetSheet() && page->GetSheet()->GetResult() == IDOK; }

// One row ties a check box to its translation key and its "Profile" value name. Labelling, loading
// and saving all walk the same table, so a new option needs a row here and a control in the
// dialog.
struct Box {
    int id;
    const char* label;
    const char* key;
};
constexpr Box kBoxes[] = {
    {IDC_CFG_HIDE_STARTED, "DialogConfig.PageAdvanced.HideStartedGames", "HideStartedGames"},
    {IDC_CFG_HIDE_FULL, "DialogConfig.PageAdvanced.HideFullGames", "HideFullGames"},
    {IDC_CFG_HIDE_BUSY, "DialogConfig.PageAdvanced.HideInGamePlayers", "HideBusyPlayers"},
    {IDC_CFG_SHOW_TACK, "DialogConfig.PageAdvanced.ShowTackIcon", "ShowTack"},
    {IDC_CFG_NO_CHAT_SLEEP, "DialogConfig.PageAdvanced.NoChatSleep", "NoChatSleep"},
    {IDC_CFG_DIGIT_PING, "DialogConfig.PageAdvanced.DigitPing", "DigitPing"},
    {IDC_CFG_IP_PRIVATE, "DialogConfig.PageAdvanced.IPAddrPrivate", "IPAddrPrivate"},
    {IDC_CFG_SORT_PLAYERS, "DialogConfig.PageAdvanced.AutoSortPlayerList", "AutoSortPlayerList"},
    {IDC_CFG_SORT_ROOMS, "DialogConfig.PageAdvanced.AutoSortRoomList", "AutoSortRoomList"},
};

// Owns a BSTR for the length of a component call. Copying is deleted because two owners would free
// the same string.
struct Bstr {
    explicit Bstr(const std::string& text) : b(com::AllocBstrFromAnsi(text.c_str())) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};
} // namespace

CConfigPropPageGeneral::CConfigPropPageGeneral() : CPropertyPage(IDD_LOBBY_CONFIG_GENERAL, 0, mirrendel::ResourceModule())
{
}

BOOL CConfigPropPageGeneral::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Leaving here keeps read_ false, and that is what stops OnDestroy from writing through a null
    // store.
    if (!config_) return TRUE;
    SetText(GetDlgItem(m_hWnd, IDC_CFG_TOOLBAR_GROUP), "DialogConfig.PageGeneral.ToolbarMode");
    SetText(GetDlgItem(m_hWnd, IDC_CFG_TOOLBAR_TEXT), "DialogConfig.PageGeneral.ToolbarText");
    SetText(GetDlgItem(m_hWnd, IDC_CFG_TOOLBAR_ICON), "DialogConfig.PageGeneral.ToolbarIcon");
    SetText(GetDlgItem(m_hWnd, IDC_CFG_VIEW_GROUP), "DialogConfig.PageGeneral.RoomViewMode");
    SetText(GetDlgItem(m_hWnd, IDC_CFG_VIEW_ICONS), "DialogConfig.PageGeneral.RoomViewIcons");
    SetText(GetDlgItem(m_hWnd, IDC_CFG_VIEW_DETAILS), "DialogConfig.PageGeneral.RoomViewDetails");
    LONG mode = 0, style = 0;
    // Only 1 selects icons; a failed read or another number shows as text. A stored 2 therefore
    // checks the text button, and OK then saves it as 0.
    if (FAILED(mirrendel::ReadConfigLong(config_, file_, "Profile", "ToolbarMode", mode))) mode = 0;
    if (FAILED(mirrendel::ReadConfigLong(config_, file_, "Profile", "LSStyle", style)) || (style != 0 && style != 1))
        style = 0; // any other stored value counts as the icon view
    Check(m_hWnd, IDC_CFG_TOOLBAR_TEXT, mode != 1);
    Check(m_hWnd, IDC_CFG_TOOLBAR_ICON, mode == 1);
    Check(m_hWnd, IDC_CFG_VIEW_ICONS, style == 0);
    Check(m_hWnd, IDC_CFG_VIEW_DETAILS, style == 1);
    // Set only once the buttons show the stored settings, so OnDestroy cannot save controls that
    // were never filled.
    read_ = true;
    return TRUE;
}

void CConfigPropPageGeneral::OnDestroy()
{
    if (read_ && ClosedWithOk(this)) {
        mirrendel::WriteConfigLong(config_, file_, "Profile", "ToolbarMode", Checked(m_hWnd, IDC_CFG_TOOLBAR_ICON) ? 1 : 0);
        mirrendel::WriteConfigLong(config_, file_, "Profile", "LSStyle", Checked(m_hWnd, IDC_CFG_VIEW_ICONS) ? 0 : 1);
    }
    CPropertyPage::OnDestroy();
}

CConfigPropPageAvanced::CConfigPropPageAvanced()
    : CPropertyPage(IDD_LOBBY_CONFIG_ADVANCED, 0, mirrendel::ResourceModule())
{
}

BOOL CConfigPropPageAvanced::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Labels come before the store check, so the page is readable even when no values can be
    // loaded.
    for (const Box& b : kBoxes) SetText(GetDlgItem(m_hWnd, b.id), b.label);
    SetText(GetDlgItem(m_hWnd, IDC_CFG_ROOM_LABEL), "DialogConfig.PageAdvanced.GameRoomTypes");
    if (!config_) return TRUE;
    for (const Box& b : kBoxes) {
        LONG v = 0;
        // A missing value means off, and any nonzero one means on: a stored 5 checks the box and
        // is saved as 1 after OK.
        if (FAILED(mirrendel::ReadConfigLong(config_, file_, "Profile", b.key, v))) v = 0;
        Check(m_hWnd, b.id, v != 0);
    }
    // Covers the check boxes only. The room type list may still stay empty, so OnDestroy tests its
    // count separately.
    read_ = true;
    ReadRoomTypes();
    return TRUE;
}

// Fills the room type list for the current game and selects the stored type. The early returns
// leave roomTypes_ at 0.
void CConfigPropPageAvanced::ReadRoomTypes()
{
    HWND combo = GetDlgItem(m_hWnd, IDC_CFG_ROOM_TYPES);
    if (!games_ || game_.empty() || !combo) return;
    GameInfo info;
    Bstr game(game_);
    if (FAILED(games_->GetGameInfo(game.b, &info))) return;
    Bstr key("CurrentGameRoomType");
    BSTR stored = nullptr;
    // The result is not tested: if no string comes back, stored stays null, reads as empty text
    // and takes the first-type path below. SysFreeString accepts null.
    games_->GetExtendedGameInfo(game.b, key.b, &stored);
    const std::string text = stored ? com::AnsiFromBstr(stored) : std::string();
    SysFreeString(stored);
    // Must precede the access to element 0 below.
    if (info.roomTypes.GetSize() == 0) return;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    DWORD current = info.roomTypes[0];
    if (text.empty()) {
        // The first showing stores the first type, whichever way the sheet closes.
        Bstr value(std::to_string(current));
        games_->SaveExtendedGameInfo(game.b, key.b, value.b);
    } else {
        // Text that is not a number becomes 0. If no listed type matches, selected stays 0 and the
        // first entry of the list is shown.
        current = static_cast<DWORD>(std::atoi(text.c_str()));
    }
    int selected = 0;
    for (INT_PTR i = 0; i < info.roomTypes.GetSize(); ++i) {
        char name[64];
        // Type 3, for example, looks up "DialogConfig.PageAdvanced.RoomType3".
        std::snprintf(name, sizeof name, "DialogConfig.PageAdvanced.RoomType%i", static_cast<int>(info.roomTypes[i]));
        // The list reports where it put the entry, which differs from i if the control sorts. The
        // type number and the selection must therefore use this position.
        const int at = static_cast<int>(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(Text(name)))));
        SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(info.roomTypes[i]));
        if (info.roomTypes[i] == current) selected = at;
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    roomTypes_ = static_cast<int>(info.roomTypes.GetSize());
    // With a single type there is nothing to choose, so list and label are hidden. The entry stays
    // in the list and is still saved on OK.
    const int show = roomTypes_ > 1 ? SW_SHOW : SW_HIDE;
    ShowWindow(combo, show);
    ShowWindow(GetDlgItem(m_hWnd, IDC_CFG_ROOM_LABEL), show);
}

void CConfigPropPageAvanced::OnDestroy()
{
    HWND combo = GetDlgItem(m_hWnd, IDC_CFG_ROOM_TYPES);
    if (read_ && ClosedWithOk(this)) {
        for (const Box& b : kBoxes)
            mirrendel::WriteConfigLong(config_, file_, "Profile", b.key, Checked(m_hWnd, b.id) ? 1 : 0);
        // In an empty list CB_GETITEMDATA would answer CB_ERR, and -1 would be stored as the room
        // type.
        if (combo && games_ && SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0) {
            const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
            // With no selection CB_GETCURSEL is negative, and the first entry is taken instead.
            const LRESULT type = SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(at < 0 ? 0 : at), 0);
            Bstr game(game_), key("CurrentGameRoomType"), value(std::to_string(static_cast<int>(type)));
            games_->SaveExtendedGameInfo(game.b, key.b, value.b);
        }
    }
    if (combo) SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    CPropertyPage::OnDestroy();
}

CConfigPropPageGame::CConfigPropPageGame(ICoGameConfig* game)
    : CPropertyPage(IDD_LOBBY_CONFIG_GAME, 0, mirrendel::ResourceModule()), game_(game)
{
    // Balanced by the Release in the destructor, so the creator can drop its own reference once
    // the page is made.
    game_->AddRef();
}

CConfigPropPageGame::~CConfigPropPageGame() { game_->Release(); }

BOOL CConfigPropPageGame::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    BSTR data = nullptr;
    // The component receives this page's window as the place for its controls. The string it hands
    // back is not used, only freed.
    game_->CreateGameConfigDlg(0, m_hWnd, &data);
    SysFreeString(data);
    return TRUE;
}

BOOL CConfigPropPageGame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only S_OK ends the handling; any other result, S_FALSE included, passes the command to the
    // base page.
    if (game_->OnCommand(static_cast<LONG>(wParam), static_cast<LONG>(lParam)) == S_OK) return TRUE;
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CConfigPropPageGame::OnKillActive()
{
    // The box appears only when the component does not answer S_OK. Retry returns FALSE and keeps
    // this page active; Cancel lets the user leave it anyway.
    if (game_->OnKillActive() != S_OK &&
        DoMsgBox(Text("DialogConfig.PageGame.InvalidLocation"), Text("General.AppName"), MB_ICONHAND | MB_RETRYCANCEL,
                 this) == IDRETRY)
        return FALSE;
    return CPropertyPage::OnKillActive();
}

// An object that cannot be created leaves its pointer null and the sheet is still constructed.
// Ready() reports whether the store and the application info were obtained; the game list is
// optional.
CConfigPropertySheet::CConfigPropertySheet(CWnd* parent) : CPropertySheet("", parent)
{
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo, reinterpret_cast<void**>(&app_))))
        app_ = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&config_))))
        config_ = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_ALL, IID_ICoSupportedGames,
                                reinterpret_cast<void**>(&games_))))
        games_ = nullptr;
    file_ = mirrendel::AppText(app_, &ICoAppInfo::GetCurrentUserConfigFile);
}

CConfigPropertySheet::~CConfigPropertySheet()
{
    if (games_) games_->Release();
    if (config_) config_->Release();
    if (app_) app_->Release();
}

void CConfigPropertySheet::AddPages()
{
    // The pages copy the strings and take no reference on the objects, so a game key set later
    // would not reach the Advanced page.
    m_pageGeneral.SetStore(config_, file_);
    m_pageAdvanced.SetStore(config_, games_, file_, game_);
    AddPage(&m_pageGeneral);
    AddPage(&m_pageAdvanced);
    // The key becomes a file name: only a plain one.
    if (game_.empty() || m_pageGame || mirrendel::GameFolderName(game_) != game_) return;
    // The path must end in a backslash, since none is added: "C:\Data\" and game "abc" give
    // "C:\Data\Core\Xml\abc.xml".
    const std::string root = mirrendel::AppText(app_, &ICoAppInfo::GetAppUserProfilePath);
    char path[1024];
    std::snprintf(path, sizeof path, "%sCore\\Xml\\%s.xml", root.c_str(), game_.c_str());
    if (!core::PathExists(path)) return;
    ICoGameConfig* game = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoGameConfig, nullptr, CLSCTX_ALL, IID_ICoGameConfig,
                                reinterpret_cast<void**>(&game))) ||
        !game)
        return;
    Bstr key(game_), file(path);
    // The page keeps the object initialised here: the component's game
    // state is then the page's without a second Initialize.
    if (SUCCEEDED(game->Initialize(key.b, file.b))) {
        // The page takes its own reference here, so the Release below gives up only the local one.
        // If Initialize fails, that Release drops the object and the sheet has no Game page.
        m_pageGame = std::make_unique<CConfigPropPageGame>(game);
        AddPage(m_pageGame.get());
    }
    game->Release();
}

BOOL CConfigPropertySheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    // Centred on its owner (the lobby), as a property sheet opens, and kept
    // on the screen; without one on the screen.
    RECT r{}, around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(m_hWnd, &r);
    if (CWnd* owner = GetParentWindow(); owner && IsWindow(owner->GetSafeHwnd()) && IsWindowVisible(owner->GetSafeHwnd()))
        GetWindowRect(owner->GetSafeHwnd(), &around);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // An owner spanning 100 to 900 and a sheet 400 wide give (100 + 900 - 400) / 2 = 300. The
    // inner max keeps the upper bound from going below 0, which std::clamp requires, so a sheet
    // wider than the screen starts at 0.
    const int left = std::clamp<int>((around.left + around.right - w) / 2, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
    const int top = std::clamp<int>((around.top + around.bottom - h) / 2, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - h));
    SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetText(m_hWnd, "DialogConfig.Title");
    SetText(GetDlgItem(m_hWnd, IDOK), "DialogConfig.ButtonOk");
    SetText(GetDlgItem(m_hWnd, IDCANCEL), "DialogConfig.ButtonCancel");
    SetText(GetDlgItem(m_hWnd, IDHELP), "DialogConfig.ButtonHelp");
    const char* tabs[] = {"DialogConfig.PageGeneral.Title", "DialogConfig.PageAdvanced.Title"};
    for (int i = 0; i < 2 && i < GetPageCount(); ++i) {
        const CString text = Text(tabs[i]);
        TCITEMA item;
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(text.GetString());
        SendMessageA(GetTabControl(), TCM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    GameInfo info;
    Bstr key(game_);
    // AddPages adds the Game page third, hence tab index 2. Its title is the game's display name
    // rather than a translated text.
    if (m_pageGame && games_ && GetPageCount() > 2 && SUCCEEDED(games_->GetGameInfo(key.b, &info))) {
        CString name = info.prettyName;
        TCITEMA item;
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(name.GetString());
        SendMessageA(GetTabControl(), TCM_SETITEMA, 2, reinterpret_cast<LPARAM>(&item));
    }
    // Page 0 is already the default, so only a higher index matters. The upper check covers a 2
    // saved while a Game page existed: with two pages now, 2 < 2 fails and the sheet opens on the
    // first.
    LONG index = 0;
    if (config_ && SUCCEEDED(mirrendel::ReadConfigLong(config_, file_, "Profile", "LobbyCfgPageIndex", index)) &&
        index > 0 && index < GetPageCount())
        SetActivePage(static_cast<int>(index));
    return result;
}

BOOL CConfigPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The high word carries the notification code, so only the low word is compared. The command
    // counts as handled even when no main window is found.
    if (LOWORD(wParam) == ID_HELP) {
        if (HWND main = FindWindowA(kMainWindowClass, nullptr))
            SendMessageA(main, WM_APP_OPEN_HELP, reinterpret_cast<WPARAM>(kHelpPage), 0);
        return TRUE;
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

// Saves the index that OnInitDialog restores next time, before the base class does its own
// teardown.
void CConfigPropertySheet::OnDestroy()
{
    // Whatever closed the sheet.
    if (config_) mirrendel::WriteConfigLong(config_, file_, "Profile", "LobbyCfgPageIndex", GetActiveIndex());
    CPropertySheet::OnDestroy();
}
