/*
 * Runs the lobby window, which shows either the web browser or the lobby view with chat panel,
 * player list and, once a game is joined, a room window. Prepare creates the configuration objects
 * that OnInitDialog and later calls read, so it comes first. A join goes from HandleSwitch through
 * JoinGame and OpenGame to ConnectServices. Network messages reach OnObserverUpdate through
 * WindowProc, and connection_ keeps the flags that OnConnected and OnDisconnected pass to the
 * panes. SetView switches between the two views, and OnDestroy takes the parts down in a fixed
 * order.
 */
#include "Mirrendel/DialogLobby.h"

#include "Mirrendel/DialogChat.h"
#include "Mirrendel/DialogPlayerList.h"

#include <algorithm>
#include <cstring>

#include "Brasswick/SafeFormat.h"
#include "Limner/Limner.h"
#include "Mirrendel/DialogRoom.h"
#include "Mirrendel/DialogRoomDirectPlay.h"
#include "Mirrendel/DialogRoomHybridExe.h"
#include "Mirrendel/DialogRoomSdk.h"
#include "Mirrendel/LobbyBrowser.h"
#include "Mirrendel/LobbySkin.h"
#include "Mirrendel/LobbyText.h"
#include "Mirrendel/LobbySwitches.h"
#include "Limner/StatusPopup.h"
#include "Mirrendel/LobbyDownloads.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/MirrendelIds.h"
#include "Mirrendel/MirrendelModule.h"
#include "Mirrendel/PlayNow.h"
#include "Ossary/OssaryModule.h"
#include "client/CTqNet.h"
#include "core/DebugOutput.h"
#include "ui/Controls.h"
#include "ui/ToolTip.h"
#include "ui/Toolbar.h"
#include "win/WindowTree.h"

namespace {
constexpr UINT_PTR kFrontTimer = 1;

UINT ClosedMessage()
{
    // Windows gives the same number for the same text to every program of the session, so sender
    // and receiver need to share only the text. The static asks for it once.
    static const UINT id = RegisterWindowMessageA("{A042F56A-89B1-405f-96F9-9130FB34F7E2}");
    return id;
}

// Changes ASCII letters alone; other bytes pass unchanged, whatever the locale.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

using mirrendel::Lower;

// The window tree has no minimised or maximised states of its own: a
// minimised lobby is hidden with WS_MINIMIZE set, a maximised one fills the
// screen and keeps its earlier rectangle to come back to.
bool Minimized(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & static_cast<LONG>(WS_MINIMIZE)) != 0; }

// The style bit is what Minimized reads, so a lobby that is merely hidden does not count as
// minimised.
void SetMinimized(HWND w, bool on)
{
    LONG style = GetWindowLongA(w, GWL_STYLE);
    style = on ? (style | static_cast<LONG>(WS_MINIMIZE)) : (style & ~static_cast<LONG>(WS_MINIMIZE));
    SetWindowLongA(w, GWL_STYLE, style);
    ShowWindow(w, on ? SW_HIDE : SW_SHOW);
}

CString Text(const char* key) { return GetTranslator(mirrendel::ResourceModule())->Lookup(key); }

// On success the caller owns one reference, which the destructor releases; on failure the pointer
// is null and the debug output names the object.
template <class I>
HRESULT MakeObject(REFCLSID clsid, REFIID iid, I** out, const char* name)
{
    *out = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, reinterpret_cast<void**>(out));
    // A success that brings no pointer becomes a failure, so that callers can go by the HRESULT
    // alone.
    if (SUCCEEDED(hr) && !*out) hr = E_NOINTERFACE;
    if (FAILED(hr)) {
        *out = nullptr;
        OutputDebugStringA((std::string("ERROR: Could not create instance of ") + name +
                            " in CDialogLobby::CDialogLobby\n")
                               .c_str());
    }
    return hr;
}

struct ButtonTip {
    UINT command;
    const char* key;
};
// OnNotify finds a button's tip by its command; a command that is not listed goes on to the base
// class.
constexpr ButtonTip kTips[] = {
    {ID_BROWSER_BACK, "DialogLobby.Tooltips.Back"},       {ID_BROWSER_FORWARD, "DialogLobby.Tooltips.Forward"},
    {ID_BROWSER_REFRESH, "DialogLobby.Tooltips.Refresh"}, {ID_BROWSER_STOP, "DialogLobby.Tooltips.Stop"},
    {ID_BROWSER_HOME, "DialogLobby.Tooltips.Home"},       {ID_BROWSER_FRIENDS, "DialogLobby.Tooltips.Friends"},
    {ID_BROWSER_WHOSON, "DialogLobby.Tooltips.WhosOn"},   {ID_BROWSER_HELP, "DialogLobby.Tooltips.Help"},
    {ID_BROWSER_OPTIONS, "DialogLobby.Tooltips.Options"},
};
} // namespace

CDialogLobby::CDialogLobby()
    : VoSnappableDialogEx(IDD_LOBBY, nullptr, mirrendel::ResourceModule()), toolbar_(mirrendel::ResourceModule()),
      options_(mirrendel::ResourceModule())
{
}

CDialogLobby::~CDialogLobby()
{
    SetHost(nullptr);
    if (titleFont_) DeleteObject(titleFont_);
    for (HIMAGELIST& list : images_)
        if (list) ImageList_Destroy(list);
    if (games_) games_->Release();
    if (config_) config_->Release();
    if (appInfo_) appInfo_->Release();
}

// Call it once, before the window is made. The first failure ends the chain, and objects made up
// to then stay for the destructor to release.
HRESULT CDialogLobby::Prepare()
{
    HRESULT hr = MakeObject(CLSID_CoAppInfo, IID_ICoAppInfo, &appInfo_, "ICoAppInfo (Cenrick.CoAppInfo)");
    if (SUCCEEDED(hr)) hr = MakeObject(CLSID_CoSupportedGames, IID_ICoSupportedGames, &games_,
                                 "ICoSupportedGames (Cenrick.CoSupportedGames)");
    if (SUCCEEDED(hr)) hr = MakeObject(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, &config_,
                                 "ICoExtendedConfig (Cenrick.CoExtendedConfig)");
    if (FAILED(hr)) return hr;
    rootFolder_ = mirrendel::AppText(appInfo_, &ICoAppInfo::GetAppUserProfilePath);
    // File names are appended straight to the root, so it has to end in a separator. An empty root
    // stays empty, as a lone backslash would mean the root of the drive.
    if (!rootFolder_.empty() && rootFolder_.back() != '\\' && rootFolder_.back() != '/') rootFolder_ += '\\';
    mirrendel::ReadConfigString(config_, TqIni(), "Games", "VantorGamesDataURL", gamesDataAddress_);
    noSkinDownload_ = mirrendel::RegistrySwitch("NoSkinDownload");
    noSkinChange_ = mirrendel::RegistrySwitch("NoSkinChange");
    return S_OK;
}

// The order counts: the base class and the observer first, then the panels, toolbars and browser,
// then the layout that places them, then the anchors. The first view and page come after that,
// when there is something to show them in.
BOOL CDialogLobby::OnInitDialog()
{
    VoSnappableDialogEx::OnInitDialog();
    // The facade is the program's: the plug-in links the one shared copy.
    observer_.AttachToSubject(TqNetInstance(), m_hWnd);
    userName_ = mirrendel::AppText(appInfo_, &ICoAppInfo::GetCurrentUser);
    snap_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_SNAP));
    maximize_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_MAXIMIZE));
    minimize_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_MINIMIZE));
    help_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_HELP));
    close_.Attach(GetDlgItem(m_hWnd, IDC_LOBBY_CLOSE));

    chat_ = std::make_unique<CDialogChat>(this);
    // Name and game key are handed over before Create, so the panel has them when its window
    // starts up.
    chat_->SetOwnName(userName_);
    chat_->SetGameKey(gameKey_);
    players_ = std::make_unique<CDialogPlayerList>(this);
    chat_->Create(IDD_LOBBY_CHAT, this);
    players_->Create(IDD_LOBBY_PLAYERS, this);
    // The list needs the chat panel's window handle, which exists only after Create.
    players_->SetChatPanel(chat_->GetSafeHwnd());
    CreateToolbars();
    CreateBrowser();
    LoadLayout(true);

    // The chat panel stretches both ways, the player list keeps its width at the right edge and
    // grows in height, and the toolbar grows in width alone.
    if (chat_->GetSafeHwnd()) AddAnchor(chat_->GetSafeHwnd(), POINT{0, 0}, POINT{100, 100});
    if (players_->GetSafeHwnd()) AddAnchor(players_->GetSafeHwnd(), POINT{100, 0}, POINT{100, 100});
    if (toolbar_.GetSafeHwnd()) AddAnchor(toolbar_.GetSafeHwnd(), POINT{0, 0}, POINT{100, 0});
    for (int id : {IDC_LOBBY_OPTIONS, IDC_LOBBY_MAXIMIZE, IDC_LOBBY_MINIMIZE, IDC_LOBBY_CLOSE, IDC_LOBBY_HELP,
                   IDC_LOBBY_SNAP})
        if (GetDlgItem(m_hWnd, id)) AddAnchor(static_cast<UINT>(id), POINT{100, 0});

    SetWindowText(Text("General.AppName"));
    for (VoControl* c : std::initializer_list<VoControl*>{&snap_, &maximize_, &minimize_, &help_, &close_})
        if (c->GetSafeHwnd()) c->SetWindowText("");
    // Fires once: OnTimer stops it and then raises the window, after the start-up work has
    // settled.
    SetTimer(m_hWnd, kFrontTimer, 100, nullptr);
    // Centring gives the place for a first start; a stored placement, restored next, replaces it.
    CentreOnScreen();
    // Where the user left the window, kept in the store under the profile's root.
    EnableSaveRestore(mirrendel::AppText(appInfo_, &ICoAppInfo::GetAppUserProfilePath).c_str(), "DPLobbyWndPlacement");

    MoveVerticalSplitter(static_cast<int>(LoadSplitters()));

    SetView(kBrowserView);
    NavigatePlayNow();

    LONG help = 1;
    const std::string userFile = mirrendel::AppText(appInfo_, &ICoAppInfo::GetCurrentUserConfigFile);
    // A setting that cannot be read counts as 1, so a new user gets the hint.
    if (FAILED(mirrendel::ReadConfigLong(config_, userFile, "Profile", "BackForwardHelp", help))) help = 1;
    backForwardHelp_ = help == 1;
    ApplySettings();
    // The friends window may have been open before the lobby. It is then brought back if
    // minimised, and its button is disabled just as OnPluginState does for a later start.
    if (HWND friends = FindFriendsWindow()) {
        if (GetWindowLongA(friends, GWL_STYLE) & static_cast<LONG>(WS_MINIMIZE))
            SendMessageA(friends, mirrendel::ShowMessage(), 0, 0);
        if (toolbar_.GetSafeHwnd()) toolbar_.EnableButton(ID_BROWSER_FRIENDS, FALSE);
    }
    InitSnapControl();
    return TRUE;
}

// One table of nine buttons serves two toolbars: the first eight go to the main one, and the
// ninth, Options with its drop-down arrow, stands in its own.
void CDialogLobby::CreateToolbars()
{
    const DWORD style = WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS |
                        CCS_NODIVIDER | CCS_NORESIZE;
    const RECT empty{0, 0, 0, 0};
    toolbar_.Create(style, empty, this, IDC_LOBBY_TOOLBAR);
    options_.Create(style, empty, this, IDC_LOBBY_OPTIONS);
    if (options_.GetSafeHwnd()) options_.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);

    // The captions come with the skin's language file: held to the toolbars'
    // 512-byte list, one terminator each and one more at the end.
    const std::vector<std::string> captions =
        mirrendel::ToolbarCaptions(static_cast<const char*>(Text("DialogLobby.Toolbar.Strings")));
    std::string list;
    // Two captions "Back" and "Home" become Back, zero, Home, zero, zero. The extra zero marks the
    // end for AddStrings; without it the control would read on past the list.
    for (const std::string& c : captions) list += c + '\0';
    list += '\0';
    int first = 0;
    if (toolbar_.GetSafeHwnd()) first = toolbar_.AddStrings(list.data());
    if (options_.GetSafeHwnd()) options_.AddStrings(list.data());

    TBBUTTON buttons[9];
    for (int i = 0; i < 9; ++i) {
        buttons[i].iBitmap = i;
        // The commands are numbered in a row from ID_BROWSER_BACK, in the order of the pictures;
        // moving one of the constants breaks this.
        buttons[i].idCommand = static_cast<int>(ID_BROWSER_BACK) + i;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = i == 8 ? BTNS_DROPDOWN : BTNS_BUTTON;
        // A language file with too few captions leaves the later buttons without text instead of
        // pointing past the list.
        buttons[i].iString = i < static_cast<int>(captions.size()) ? first + i : -1;
    }
    LoadToolbarImages();
    if (toolbar_.GetSafeHwnd()) toolbar_.AddButtons(8, buttons);
    if (options_.GetSafeHwnd()) options_.AddButtons(1, &buttons[8]);
}

void CDialogLobby::CreateBrowser()
{
    browser_ = std::make_unique<CLobbyBrowser>(mirrendel::ResourceModule());
    // Without a browser the lobby still runs: browser_ stays null, and the other methods test it
    // before use.
    if (!browser_->CreateIn(this)) {
        browser_.reset();
        return;
    }
    browser_->SetStateChange([this](int command, bool enable) { OnCommandStateChange(command, enable); });
}

// The friends window is released while the lobby's handle still exists, the child windows go next,
// and the observer is detached near the end so that the facade stops posting to this window.
void CDialogLobby::OnDestroy()
{
    SaveSplitters(); // while the room window still shows the horizontal splitter
    CloseRoomWindow(false);
    GetStatusPopupManager()->Close(); // a connection popup owned by this window
    VoSnappableDialogEx::OnDestroy();
    // The widget library is the process's: the next window gets the default
    // look back (nothing to do while the default is in use).
    if (gameSkin_) ApplySkin(true);
    // The friends window is not the lobby's own and may be gone already, hence IsWindow. Its fixed
    // snap is removed before it is told that it stands alone.
    if (friendsSnapped_ && IsWindow(friends_)) {
        RemoveFixedSnap(friends_);
        friendsSnapped_ = false;
        SendMessageA(friends_, WM_APP_SNAP_FRIENDS, 0, 0);
    }
    if (chat_ && chat_->GetSafeHwnd()) chat_->DestroyWindow();
    if (players_ && players_->GetSafeHwnd()) players_->DestroyWindow();
    if (browser_ && browser_->GetSafeHwnd()) browser_->DestroyWindow();
    SaveTackState();
    observer_.DetachFromSubject(TqNetInstance());
    CoFreeUnusedLibraries();
}

// Acts on two switches and keeps them in switches_; other names are ignored and not kept.
void CDialogLobby::HandleSwitch(const std::string& name, const std::string& value)
{
    if (name == "sg") {
        // The key is kept in capitals for the game lookups and in small letters for the web
        // address.
        gameKey_ = Upper(value);
        webGameName_ = Lower(value);
        NavigatePlayNow();
    } else if (name == "js") {
        switches_.emplace_back(name, value);
        JoinGame(value);
        if (m_hWnd) UpdateWindow(m_hWnd);
        return;
    } else {
        return;
    }
    switches_.emplace_back(name, value);
}

void CDialogLobby::SetView(View view)
{
    // view_ holds a value from the start, so viewShown_ is what lets the very first call through
    // even if it asks for that same view.
    if (viewShown_ && view == view_) return;
    viewShown_ = true;
    view_ = view;
    const bool lobby = view == kLobbyView;
    if (chat_ && chat_->GetSafeHwnd()) ShowWindow(chat_->GetSafeHwnd(), lobby ? SW_SHOW : SW_HIDE);
    if (players_ && players_->GetSafeHwnd()) ShowWindow(players_->GetSafeHwnd(), lobby ? SW_SHOW : SW_HIDE);
    if (browser_ && browser_->GetSafeHwnd()) {
        if (lobby) {
            // The anchor goes first; left in place, the next resize would lay out the browser
            // again although it should stay at zero size.
            RemoveAnchor(browser_->GetSafeHwnd());
            MoveWindow(browser_->GetSafeHwnd(), 0, 0, 0, 0, TRUE);
            ShowWindow(browser_->GetSafeHwnd(), SW_HIDE);
        } else {
            RECT client{};
            GetClientRect(m_hWnd, &client);
            // A skin without the browser's place puts it below the title band and the toolbars.
            const bool skinned = layout_.browserPos.x >= 0 && layout_.browserSizeDiff.cx >= 0;
            const POINT at = skinned ? layout_.browserPos : POINT{0, 30};
            const SIZE diff = skinned ? layout_.browserSizeDiff : SIZE{0, 30};
            // Without a skin's values, a client area of 800 by 600 puts the browser at 0, 30 with
            // a size of 800 by 570. In a very small window the size is held at zero.
            const int w = client.right - diff.cx, h = client.bottom - diff.cy;
            MoveWindow(browser_->GetSafeHwnd(), at.x, at.y, w > 0 ? w : 0, h > 0 ? h : 0, TRUE);
            ShowWindow(browser_->GetSafeHwnd(), SW_SHOW);
            // Set after the move, so that the anchor works from the new place.
            AddAnchor(browser_->GetSafeHwnd(), POINT{0, 0}, POINT{100, 100});
        }
    }
    if (toolbar_.GetSafeHwnd()) {
        if (lobby) {
            // In the lobby view Back leads to the browser page, so it is on even if the browser
            // has no earlier page.
            toolbar_.EnableButton(ID_BROWSER_BACK, TRUE);
            toolbar_.EnableButton(ID_BROWSER_FORWARD, FALSE);
            toolbar_.EnableButton(ID_BROWSER_REFRESH, FALSE);
            toolbar_.EnableButton(ID_BROWSER_STOP, FALSE);
        } else {
            toolbar_.EnableButton(ID_BROWSER_BACK, !cannotBack_);
            toolbar_.EnableButton(ID_BROWSER_FORWARD, TRUE);
            toolbar_.EnableButton(ID_BROWSER_REFRESH, TRUE);
            toolbar_.EnableButton(ID_BROWSER_STOP, TRUE);
        }
    }
    if (lobby && chat_ && chat_->GetSafeHwnd()) SetFocus(chat_->GetSafeHwnd());
    if (!lobby && browser_ && browser_->GetSafeHwnd()) SetFocus(browser_->GetSafeHwnd());
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

// homeAddress_ is stored without the game, for the Home button; the game's name is added only to
// the address opened here. Whether the setting could be read is passed on, so that PlayNowHome can
// choose.
void CDialogLobby::NavigatePlayNow()
{
    std::string format;
    const bool read = SUCCEEDED(mirrendel::ReadConfigString(config_, TqIni(), "DynamicContent", "PlayNowURL", format));
    const std::string code =
        static_cast<const char*>(GetTranslator(mirrendel::ResourceModule())->GetLanguageCode());
    homeAddress_ = mirrendel::PlayNowHome(read, format, code, userName_);
    if (browser_) browser_->Navigate(mirrendel::PlayNowAddress(homeAddress_, webGameName_));
}

void CDialogLobby::BackForwardHelp()
{
    // The hint tells how to get back to the lobby view, which has a point only while a room is
    // open.
    if (!backForwardHelp_ || !roomOpen_) return;
    // Cleared and stored before the box opens: the box handles messages while it is up, and
    // another press must not open a second one.
    backForwardHelp_ = false;
    const std::string userFile = mirrendel::AppText(appInfo_, &ICoAppInfo::GetCurrentUserConfigFile);
    mirrendel::WriteConfigLong(config_, userFile, "Profile", "BackForwardHelp", 0);
    DoMsgBox(Text("DialogLobby.General.BackForwardHelp"), Text("General.AppName"), MB_ICONASTERISK, this);
}

void CDialogLobby::OnBrowserCommand(UINT command)
{
    switch (command) {
    case ID_BROWSER_BACK:
        // The lobby view counts as the page after the last browser page. Back leaves it for the
        // browser, and otherwise goes back within the browser's own pages.
        if (cannotBack_ || view_ == kLobbyView) SetView(kBrowserView);
        else if (browser_) browser_->GoBack();
        BackForwardHelp();
        break;
    case ID_BROWSER_FORWARD:
        // The counterpart of Back: when the browser has no next page, Forward opens the lobby
        // view.
        if (cannotForward_ && view_ == kBrowserView) SetView(kLobbyView);
        else if (browser_) browser_->GoForward();
        break;
    case ID_BROWSER_REFRESH:
        if (browser_) browser_->Refresh();
        break;
    case ID_BROWSER_STOP:
        if (browser_) browser_->Stop();
        break;
    case ID_BROWSER_HOME:
        SetView(kBrowserView);
        if (browser_) browser_->Navigate(homeAddress_);
        BackForwardHelp();
        break;
    case ID_BROWSER_FRIENDS:
        if (HWND bar = FindWindowA(kButtonBarClass, nullptr)) {
            static const char kFriends[] = "-f";
            SendMessageA(bar, WM_APP_RUN_COMMAND, 0, reinterpret_cast<LPARAM>(kFriends));
        }
        break;
    case ID_BROWSER_WHOSON: {
        std::string address;
        // An address missing from the configuration is replaced by the default one, so the button
        // still opens a page.
        if (FAILED(mirrendel::ReadConfigString(config_, TqIni(), "DynamicContent", "WhosOnURL", address)))
            address = mirrendel::kDefaultWebAddress;
        if (HWND main = FindWindowA(kMainWindowClass, nullptr))
            SendMessageA(main, WM_APP_OPEN_ADDRESS, reinterpret_cast<WPARAM>(address.c_str()), 0);
        break;
    }
    case ID_BROWSER_HELP: OnHelp(); break;
    case ID_BROWSER_OPTIONS: ShowOptionsMenu(); break;
    default: break; // commands above Options do nothing
    }
}

// The browser reports here whether it can go forward (1) or back (2). The flags are kept inverted,
// and OnBrowserCommand uses them to decide between a page and a change of view.
void CDialogLobby::OnCommandStateChange(int command, bool enable)
{
    if (command == 1) {
        cannotForward_ = !enable;
        if (toolbar_.GetSafeHwnd())
            toolbar_.EnableButton(ID_BROWSER_FORWARD, enable || (view_ == kBrowserView && roomOpen_));
    } else if (command == 2) {
        cannotBack_ = !enable;
        if (toolbar_.GetSafeHwnd()) toolbar_.EnableButton(ID_BROWSER_BACK, enable || view_ == kLobbyView);
    }
}

// Keeps the lobby in step with the friends list: the button that opens it is disabled while it
// runs, and the snap pin is shown only while it runs and the setting allows it.
void CDialogLobby::OnPluginState(const CLSID& plugin, bool running)
{
    if (!(plugin == CLSID_FriendsPlugin)) return;
    if (snap_.GetSafeHwnd()) ShowWindow(snap_.GetSafeHwnd(), running && settings_.showTack ? SW_SHOW : SW_HIDE);
    if (toolbar_.GetSafeHwnd()) toolbar_.EnableButton(ID_BROWSER_FRIENDS, !running);
    // The room tells a starting friends list the player's status.
    if (room_ && room_->GetSafeHwnd()) PostMessageA(room_->GetSafeHwnd(), WM_APP_PLUGIN_STARTED, running ? 1 : 0, 0);
    if (!running) {
        // The handle is dropped when the plug-in stops, so that no later message goes to a window
        // that is gone.
        friends_ = nullptr;
        return;
    }
    // The friends window that opens after the lobby asks for the snap itself
    // through the client's host while it is made; pinning it again here, as
    // at the lobby's own start, also covers one that reached no lobby then.
    InitSnapControl();
}

BOOL CDialogLobby::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // These tests rely on the command numbers of a group lying in one unbroken range.
    if (id >= ID_BROWSER_BACK && id <= ID_BROWSER_LAST) {
        OnBrowserCommand(id);
        return TRUE;
    }
    if ((id >= ID_OPTIONS_CONFIG_LOBBY && id <= ID_OPTIONS_EXIT) || (id >= ID_SYSTEM_RESTORE && id <= ID_SYSTEM_CLOSE)) {
        OnMenuCommand(id);
        return TRUE;
    }
    switch (id) {
    case IDC_LOBBY_SNAP: ApplySnap(); return TRUE;
    case IDC_LOBBY_CLOSE: OnClose(); return TRUE;
    case IDC_LOBBY_HELP: OnHelp(); return TRUE;
    case IDC_LOBBY_MINIMIZE: OnMinimize(); return TRUE;
    case IDC_LOBBY_MAXIMIZE: OnMaximize(); return TRUE;
    default: return VoSnappableDialogEx::OnCommand(wParam, lParam);
    }
}

BOOL CDialogLobby::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == TBN_DROPDOWN && header->idFrom == IDC_LOBBY_OPTIONS) {
        ShowOptionsMenu();
        if (result) *result = TBDDRET_DEFAULT;
        return TRUE;
    }
    if (header && header->code == TTN_NEEDTEXTA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        // With a tool tip for a button, the text is given only while the cursor is inside the
        // client area; otherwise the notification is taken without a text.
        for (const ButtonTip& tip : kTips) {
            if (tip.command != header->idFrom) continue;
            POINT cursor{};
            GetCursorPos(&cursor);
            ScreenToClient(m_hWnd, &cursor);
            RECT client{};
            GetClientRect(m_hWnd, &client);
            if (!PtInRect(&client, cursor)) return TRUE;
            const std::string text = mirrendel::ToolTipText(static_cast<const char*>(Text(tip.key)));
            std::memcpy(info->szText, text.c_str(), text.size() + 1);
            return TRUE;
        }
    }
    return VoSnappableDialogEx::OnNotify(wParam, lParam, result);
}

// Does not close the window itself: the button bar gets the request with the address of the
// plug-in's class id. Being a global constant, the id is still there when the posted message is
// read.
void CDialogLobby::OnClose()
{
    if (HWND bar = FindWindowA(kButtonBarClass, nullptr))
        PostMessageA(bar, ClosedMessage(), reinterpret_cast<WPARAM>(&CLSID_CoMirrendel), 0);
}

void CDialogLobby::OnHelp()
{
    HWND main = FindWindowA(kMainWindowClass, nullptr);
    if (!main) return;
    const CString page = Text("DialogLobby.General.HelpPage");
    // Sent and not posted, since the page is a local string that has to outlive the call.
    SendMessageA(main, WM_APP_OPEN_HELP, reinterpret_cast<WPARAM>(static_cast<const char*>(page)), 0);
}

// A missing object or a failed call counts as not playing, so network messages are then handled at
// once.
bool CDialogLobby::UserPlaying() const
{
    LONG playing = 0;
    return appInfo_ && SUCCEEDED(appInfo_->IsUserPlaying(&playing)) && playing != 0;
}

// Borrows the message; the caller in WindowProc frees it.
void CDialogLobby::OnObserverUpdate(int type, CMessage* message)
{
    if (!message) return;
    // This comes before everything else: while the user plays, connection_ may hold the message
    // back, and it then comes here again through ReplayDeferred.
    if (connection_.HoldBack(UserPlaying(), *message)) return;
    const mirrendel::LobbyNetEvent event = mirrendel::ClassifyLobbyMessage(type);
    if (event == mirrendel::LobbyNetEvent::None) return;
    core::DebugTrace(mirrendel::LobbyNetEventLine(event));
    switch (event) {
    case mirrendel::LobbyNetEvent::SessionLogin: OnConnected(true); break;
    case mirrendel::LobbyNetEvent::LobbyLogin: OnConnected(false); break;
    case mirrendel::LobbyNetEvent::SessionLost: OnDisconnected(true); break;
    case mirrendel::LobbyNetEvent::LobbyLost: OnDisconnected(false); break;
    case mirrendel::LobbyNetEvent::None: break;
    }
}

// Closes the popup that ConnectServices opened, then gives the combined flags of both services to
// each pane that exists. A room opened later gets them in OpenGame.
void CDialogLobby::OnConnected(bool session)
{
    GetStatusPopupManager()->Close();
    const int flags = connection_.OnConnected(session);
    if (players_) players_->SetConnectionFlags(flags);
    if (chat_) chat_->SetConnectionFlags(flags);
    if (room_) room_->Connect(flags);
}

void CDialogLobby::OnDisconnected(bool session)
{
    // Asked once, so that the decision in connection_ and its follow-up rest on the same answer.
    const bool playing = UserPlaying();
    const mirrendel::LossAction a = connection_.OnDisconnected(session, playing);
    // The panes learn of the loss before the message box opens, because the box handles further
    // messages while it is up.
    if (room_) room_->SetConnectionBits(connection_.Flags());
    if (players_) players_->ApplyConnectionFlags(connection_.Flags());
    if (chat_) chat_->ChatPanelSetFlags(connection_.Flags());
    GetStatusPopupManager()->Close();
    if (a.showArenaDisconnected)
        DoMsgBox(Text("DialogSession.SessionError.ArenaDisconnected"), Text("General.AppName"), MB_ICONEXCLAMATION,
                 this);
    // Posted, so the room window is closed after this handler has returned and not from inside it.
    // The two parameters become reconnect and userPlaying in OnConnectionLost.
    if (a.postConnectionLost) PostMessageA(m_hWnd, WM_APP_CONNECTION_LOST, 1, a.userPlaying ? 1 : 0);
}

void CDialogLobby::ReplayDeferred()
{
    // Sent, not posted: no other message of the facade comes in between, and
    // the window's handler frees each one as it does a posted one.
    for (std::unique_ptr<CMessage>& m : connection_.BeginReplay()) {
        const int type = m->GetMessageType();
        // release gives the message away: WindowProc wraps the pointer in its own unique_ptr, so
        // the vector must no longer own it.
        SendMessageA(m_hWnd, OssaryWindowMessage(), static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(m.release()));
    }
    connection_.EndReplay();
}

void CDialogLobby::OnConnectionLost(bool reconnect, bool userPlaying)
{
    CloseRoomWindow(false);
    // The next OpenGame then gives the room a start group of zero instead of the lost session.
    // After a loss during play the number is kept.
    if (reconnect && !userPlaying) sessionToJoin_ = 0;
    switch (mirrendel::LobbyConnection::OnConnectionLost(reconnect, userPlaying)) {
    // The cases that return leave the user in the browser. The ones that break fall through to the
    // timer, which raises the lobby again.
    case mirrendel::LostOutcome::PlayingNoReconnect:
        DoMsgBox(Text("DialogLobby.General.Disconnected"), Text("General.AppName"), MB_ICONASTERISK, this);
        SetMinimized(m_hWnd, false);
        SetView(kBrowserView);
        // The room is closed, so Forward has no lobby view to lead to.
        if (toolbar_.GetSafeHwnd()) toolbar_.EnableButton(ID_BROWSER_FORWARD, FALSE);
        return;
    case mirrendel::LostOutcome::ToBrowser:
        DoMsgBox(Text("DialogLobby.General.Disconnected"), Text("General.AppName"), MB_ICONASTERISK, this);
        SetView(kBrowserView);
        return;
    case mirrendel::LostOutcome::ReopenAtOnce:
        SetView(kLobbyView);
        ReopenGame();
        break;
    case mirrendel::LostOutcome::AskFirst:
        if (DoMsgBox(Text("DialogLobby.General.ReconnectArena"), Text("General.AppName"), MB_YESNO | MB_ICONQUESTION,
                     this) == IDYES) {
            SetView(kLobbyView);
            ReopenGame();
        } else {
            SetView(kBrowserView);
        }
        break;
    }
    SetTimer(m_hWnd, kFrontTimer, 100, nullptr);
}

bool CDialogLobby::IsMinimized() const { return Minimized(m_hWnd); }

void CDialogLobby::OnMinimize()
{
    SetMinimized(m_hWnd, true);
    // A snapped friends window goes along with the lobby. The message is posted, so the lobby does
    // not wait for it.
    if (friendsSnapped_ && friends_) PostMessageA(friends_, mirrendel::HideMessage(), 0, 0);
}

// Works as a switch: a second call puts the window back to restored_, which must therefore be read
// before the window grows.
void CDialogLobby::OnMaximize()
{
    if (maximized_) {
        maximized_ = false;
        MoveWindow(m_hWnd, restored_.left, restored_.top, restored_.Width(), restored_.Height(), TRUE);
        if (friendsSnapped_ && friends_) PostMessageA(friends_, mirrendel::ShowMessage(), 0, 0);
    } else {
        GetWindowRect(m_hWnd, &restored_);
        maximized_ = true;
        MoveWindow(m_hWnd, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
    }
    // A lobby already the screen's size gets no WM_SIZE from the move.
    ShowPinForSize();
    if (maximize_.GetSafeHwnd()) maximize_.SetCheck(maximized_ ? 1 : 0);
}

// While maximised, the window's real rectangle is the whole screen. Reporting the earlier one
// together with the maximised state lets a stored placement bring back both.
BOOL CDialogLobby::GetPlacement(WINDOWPLACEMENT* placement) const
{
    if (!VoSnappableDialogEx::GetPlacement(placement)) return FALSE;
    if (maximized_) {
        placement->rcNormalPosition = restored_;
        placement->showCmd = SW_SHOWMAXIMIZED;
    }
    return TRUE;
}

void CDialogLobby::RestoreMaximized()
{
    // OnMaximize toggles, so without the test a second call would undo the first.
    if (!maximized_) OnMaximize();
}

// Expects client coordinates and returns true when the message is used up. It serves left and
// right presses and double clicks, the last being what remains after the first two tests.
bool CDialogLobby::TitleBandMouse(UINT message, LPARAM lParam)
{
    // The casts to short keep the sign: a point left of or above the window arrives as 0xFFFF and
    // must read as -1, not 65535.
    const POINT at{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                   static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
    const bool inBand = at.y >= 0 && at.y < layout_.titleBarHeight;
    if (message == WM_LBUTTONDOWN) {
        // The square at the top-left corner stands for the system menu's icon.
        if (at.x < 0 || at.x >= 21 || at.y < 0 || at.y >= 20) return false;
        ShowSystemMenu(POINT{5, 20});
        return true;
    }
    if (message == WM_RBUTTONDOWN) {
        if (inBand) ShowSystemMenu(at);
        return false; // the default handling runs too
    }
    // A double click in the band left of the minimise button.
    RECT minimize{};
    if (HWND button = GetDlgItem(m_hWnd, IDC_LOBBY_MINIMIZE)) {
        GetWindowRect(button, &minimize);
        POINT left{minimize.left, minimize.top};
        ScreenToClient(m_hWnd, &left);
        minimize.left = left.x;
    } else {
        // Without a minimise button the whole width of the band takes the double click.
        minimize.left = 0x7FFF;
    }
    // A lobby with the friends window snapped to it is not maximised from here, as no room would
    // be left beside it.
    if (!inBand || at.x >= minimize.left || !IsWindowEnabled(m_hWnd) || friendsSnapped_) return false;
    OnMaximize();
    return true;
}

// Tells Windows what lies under the cursor: HTCAPTION lets the user drag the window by the title
// band, a border value lets him size it, and HTCLIENT sends the click on as an ordinary one.
LRESULT CDialogLobby::OnNcHitTest(POINT screenPoint)
{
    POINT at = screenPoint;
    ScreenToClient(m_hWnd, &at);
    // A maximised lobby stays put and keeps its size; the system menu's
    // square takes its clicks.
    if (maximized_ || (at.x >= 0 && at.x < 21 && at.y >= 0 && at.y < 20)) return HTCLIENT;
    // The skin's border sizes it, but never towards the snapped friends window.
    const LRESULT frame = VoSnappableDialogEx::OnNcHitTest(screenPoint);
    if (frame != HTCLIENT) {
        // The friends window stands at the right side, so just the three right-hand edges lose
        // their sizing.
        const bool towardsFriends = frame == HTRIGHT || frame == HTTOPRIGHT || frame == HTBOTTOMRIGHT;
        return friendsSnapped_ && towardsFriends ? HTCLIENT : frame;
    }
    return at.y >= 0 && at.y < layout_.titleBarHeight && at.x >= 0 ? HTCAPTION : HTCLIENT;
}

void CDialogLobby::CentreOnScreen()
{
    RECT r{};
    if (!GetWindowRect(m_hWnd, &r)) return;
    // A window of 800 by 600 on a screen of 1024 by 768 goes to 112, 84. For one larger than the
    // screen the result would be negative, and zero keeps its title band in reach.
    const int left = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
    const int top = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
    SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Topmost puts the window above the others, and giving that up at once leaves it in front without
// pinning it there.
void CDialogLobby::BringToFront()
{
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CDialogLobby::OnTimer(UINT_PTR id)
{
    if (id == kFrontTimer) {
        KillTimer(m_hWnd, kFrontTimer);
        BringToFront();
        return;
    }
    VoSnappableDialogEx::OnTimer(id);
}

// Handles the lobby's own messages first and leaves the rest to the base class. Branches that
// return 0 keep a message from it; the ones for activation let it go on.
LRESULT CDialogLobby::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == mirrendel::HideMessage()) {
        hiddenByHost_ = true;
        SetMinimized(m_hWnd, true);
        // A friends window that is hidden already is not told again, so the two windows do not
        // keep passing the message to each other.
        if (friendsSnapped_ && friends_ && IsWindow(friends_) && IsWindowVisible(friends_))
            PostMessageA(friends_, mirrendel::HideMessage(), 0, 0);
        return 0;
    }
    if (message == mirrendel::ShowMessage()) {
        hiddenByHost_ = false;
        SetMinimized(m_hWnd, false);
        if (friendsSnapped_ && friends_ && IsWindow(friends_) && !IsWindowVisible(friends_))
            PostMessageA(friends_, mirrendel::ShowMessage(), 0, 0);
        return 0;
    }
    if (message == WM_APP_SNAP_FRIENDS) {
        OnSnapMessage(wParam);
        return 0;
    }
    // The screen's size changed: a lobby whose snapped friends window would
    // now reach past the screen's right edge moves to its left edge; a
    // minimised one does so at its next size change.
    constexpr UINT kDisplayChange = 0x007E;
    if (message == kDisplayChange) {
        if (!FindFriendsWindow()) return 0;
        // A hidden lobby is not moved now. The width comes from the low word of lParam, where this
        // message carries the new screen width.
        if (Minimized(m_hWnd)) pendingFit_ = true;
        else FitFriendsOnScreen(LOWORD(static_cast<uintptr_t>(lParam)));
        ApplySnap();
        return 0;
    }
    if (message == WM_APP_FIT_SCREEN) {
        // WM_APP_FIT_SCREEN carries no width here, so it is read from the screen's device context,
        // which must be released again.
        const HDC dc = GetDC(m_hWnd);
        const int width = GetDeviceCaps(dc, HORZRES);
        ReleaseDC(m_hWnd, dc);
        FitFriendsOnScreen(width);
        ApplySnap();
        return 0;
    }
    if (message == WM_APP_LOBBY_ACTIVATED) {
        // The lobby is active again, so messages held back during a game can be handled now.
        ReplayDeferred();
        return 0;
    }
    if (message == WM_APP_CONNECTION_LOST) {
        OnConnectionLost(wParam != 0, lParam != 0);
        return 0;
    }
    if (message == OssaryWindowMessage()) {
        // The facade's dispatch hands the window each message it posts: the
        // window frees it, whatever it does with it.
        std::unique_ptr<CMessage> owned(reinterpret_cast<CMessage*>(lParam));
        // The pointer is only lent. When the handler returns, owned frees the message, also if it
        // was ignored.
        OnObserverUpdate(static_cast<int>(wParam), owned.get());
        return 0;
    }
    if ((message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK) &&
        TitleBandMouse(message, lParam))
        return 0;
    // The band is the caption (OnNcHitTest): its double and right clicks come
    // as non-client ones, with the point on the screen.
    constexpr UINT kNcRightButtonDown = 0x00A4;
    if ((message == WM_NCLBUTTONDBLCLK || message == kNcRightButtonDown) && wParam == static_cast<WPARAM>(HTCAPTION)) {
        POINT at{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                 static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
        ScreenToClient(m_hWnd, &at);
        // The point is packed back as two 16-bit halves. The masks keep a negative x from spilling
        // into the half that holds y, and TitleBandMouse restores the sign.
        TitleBandMouse(message == WM_NCLBUTTONDBLCLK ? WM_LBUTTONDBLCLK : WM_RBUTTONDOWN,
                       static_cast<LPARAM>((at.x & 0xFFFF) | ((at.y & 0xFFFF) << 16)));
        return 0;
    }
    if ((message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP) &&
        SplitterMouse(message, lParam))
        return 0;
    if (message == WM_APP_ROOM_TAB) {
        OnRoomView(wParam == 1, static_cast<int>(lParam));
        return 0;
    }
    // A press in a child on the horizontal splitter band starts its drag.
    if (message == WM_PARENTNOTIFY && LOWORD(static_cast<uintptr_t>(wParam)) == WM_LBUTTONDOWN &&
        view_ == kLobbyView) {
        // This message gives the point in the lobby's client coordinates, the same as the
        // splitter's rectangle, so no conversion is needed.
        const POINT at{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                       static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
        const RECT band = HorizontalSplitterRect();
        if (PtInRect(&band, at)) {
            draggingHorizontal_ = true;
            dragY_ = at.y;
            // With the mouse captured, the moves and the release reach the lobby even when the
            // cursor is over a child window.
            SetCapture(m_hWnd);
        }
        return 0;
    }
    if (message == WM_ACTIVATE) InvalidateTitle();
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        if (HWND main = FindWindowA(kMainWindowClass, nullptr)) PostMessageA(main, WM_APP_LOBBY_ACTIVATED, 0, 0);
        // Posted, so the replay, which may open message boxes, starts after the activation is
        // finished.
        PostMessageA(m_hWnd, WM_APP_LOBBY_ACTIVATED, 0, 0); // the held messages' replay
    }
    return VoSnappableDialogEx::WindowProc(message, wParam, lParam);
}

// --- Joining a game (20.103) --------------------------------------------------

HRESULT CDialogLobby::JoinGame(const std::string& value)
{
    const mirrendel::JoinRequest request = mirrendel::ParseJoinText(value);
    // The join target never holds the session id: a text that names one
    // always counts as a change.
    std::string target;
    // Keys A and B give "A|B", the form that ParseJoinText takes apart again in ResolveGameChain.
    for (size_t i = 0; i < request.gameKeys.size(); ++i) target += (i ? "|" : "") + request.gameKeys[i];
    // A text with a key that is not a word keeps nothing of it.
    if (!request.keysValid) target.clear();
    // Compared before joinTarget_ is overwritten below. The result decides whether the panes are
    // emptied, the files and skin loaded and the message of the day fetched.
    gameChanged_ = target != joinTarget_ || request.sessionId != 0;
    sessionToJoin_ = request.keysValid ? request.sessionId : 0;
    childGames_.clear();
    bool supported = false;
    // Must be stored before ResolveGameChain runs, since that reads the keys from here.
    joinTarget_ = target;
    if (!request.keysValid) {
        gameKey_.clear();
    } else if (request.chain) {
        if (FAILED(ResolveGameChain(supported))) return S_FALSE;
    } else {
        gameKey_ = target;
        LONG yes = 0;
        if (games_) {
            // The string belongs to the caller and is freed right after the call.
            BSTR key = com::AllocBstrFromAnsi(gameKey_.c_str());
            games_->IsGameSupported(key, &yes);
            SysFreeString(key);
        }
        supported = yes != 0;
    }
    if (gameKey_.empty() || !supported) {
        SetView(kBrowserView);
        DoMsgBox(Text("DialogLobby.General.InvalidGame"), Text("General.AppName"), MB_ICONASTERISK, this);
        // The user has been told already, so the result is S_FALSE, which does not count as a
        // failure for a caller that tests with SUCCEEDED.
        return S_FALSE;
    }
    // Opening can take a while and handles messages meanwhile, so the window is disabled to keep a
    // second command out. It is enabled again on both outcomes, before an error box.
    EnableWindow(m_hWnd, FALSE);
    BringToFront();
    if (gameChanged_) {
        // The panes start the new game empty; its message of the day follows.
        if (players_) players_->ResetList();
        if (chat_) {
            chat_->ChatPanelReset();
            chat_->SetGameKey(gameKey_);
        }
    }
    const HRESULT hr = OpenGame();
    if (gameChanged_ && chat_) chat_->DownloadMessageOfTheDay(false);
    if (SUCCEEDED(hr)) SetView(kLobbyView);
    SetTimer(m_hWnd, kFrontTimer, 100, nullptr);
    EnableWindow(m_hWnd, TRUE);
    if (SUCCEEDED(hr)) return hr;
    SetView(kBrowserView);
    const char* key = nullptr;
    switch (static_cast<uint32_t>(hr)) {
    // OpenGame returns this when there is no kind of room for the game's type.
    case 0x8004080Au: key = "DialogLobby.General.GameTypeInvalid"; break;
    // The system's code for a class that is not registered.
    case 0x80040154u: key = "DialogLobby.General.MissingComponent"; break;
    case 0x80040800u: key = "DialogLobby.General.InvalidGame"; break;
    // ConnectServices has shown its own message before returning this; a second box would repeat
    // it.
    case 0x80040901u: key = nullptr; break; // reported already
    default: key = "DialogLobby.General.SessionError"; break;
    }
    if (key) DoMsgBox(Text(key), Text("General.AppName"), MB_ICONHAND, this);
    return hr;
}

void CDialogLobby::FitFriendsOnScreen(int screenWidth)
{
    HWND friends = FindFriendsWindow();
    if (!friends) return;
    RECT lobby{}, other{};
    GetWindowRect(m_hWnd, &lobby);
    GetWindowRect(friends, &other);
    // A lobby at 300 that is 800 wide, with a friends window of 200, reaches to 1300. On a screen
    // 1280 wide it is moved to the left edge and keeps its top.
    if (lobby.left + (lobby.right - lobby.left) + (other.right - other.left) > screenWidth)
        SetWindowPos(m_hWnd, nullptr, 0, lobby.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Finds the main game of a join text with several keys. A game without a parent is the main one,
// and the others are collected as child games.
HRESULT CDialogLobby::ResolveGameChain(bool& supported)
{
    supported = false;
    if (!games_) return E_POINTER;
    GameInfo root, last;
    bool haveRoot = false;
    for (const std::string& key : mirrendel::ParseJoinText(joinTarget_).gameKeys) {
        GameInfo info;
        BSTR name = com::AllocBstrFromAnsi(key.c_str());
        const HRESULT hr = games_->GetGameInfo(name, &info);
        SysFreeString(name);
        if (FAILED(hr)) return hr;
        if (info.parentId != 0) childGames_.push_back(key);
        else {
            root = info;
            haveRoot = true;
        }
        last = info;
    }
    // When just child games are named, the parent of the last one is looked up by number. If A has
    // parent 0 and B parent 7, "A|B" gives A, while "B|B" gives game 7.
    if (!haveRoot) {
        const HRESULT hr = games_->GetGameInfoID(last.parentId, &root);
        if (FAILED(hr)) return hr;
    }
    gameKey_ = static_cast<const char*>(root.keyName);
    gameDisplayName_ = static_cast<const char*>(root.prettyName);
    LONG yes = 0;
    BSTR key = com::AllocBstrFromAnsi(gameKey_.c_str());
    games_->IsGameSupported(key, &yes);
    SysFreeString(key);
    supported = yes != 0;
    return S_OK;
}

// The game's two icons, its data files and those of its child games, and its
// skin archive, from the games-data address; their results do not matter.
void CDialogLobby::DownloadGameFiles(const GameInfo& info)
{
    std::vector<mirrendel::ChildGame> children;
    for (const std::string& key : childGames_) {
        GameInfo child;
        BSTR name = com::AllocBstrFromAnsi(key.c_str());
        // A child game whose record cannot be read is left out, and the others are still fetched.
        const HRESULT hr = games_->GetGameInfo(name, &child);
        SysFreeString(name);
        if (SUCCEEDED(hr)) children.push_back({key, static_cast<const char*>(child.exeName)});
    }
    mirrendel::LobbyDownloads::Popup popup;
    // The downloader shows and closes its popup through these two functions, so it needs no
    // knowledge of the window.
    popup.show = [this] {
        GetStatusPopupManager()->Show(Text("DialogLobby.General.DownloadZipFile"), true, false, this, 804, 0, 0,
                                      nullptr, mirrendel::ResourceModule());
    };
    popup.close = [] { GetStatusPopupManager()->Close(); };
    mirrendel::LobbyDownloads downloads(config_, gamesDataAddress_, rootFolder_, gameKey_, std::move(children),
                                        noSkinDownload_, popup);
    downloads.DownloadIcon(static_cast<const char*>(info.largeIconFile));
    downloads.DownloadIcon(static_cast<const char*>(info.smallIconFile));
    downloads.DownloadGameData();
    downloads.DownloadSkin();
}

// Opens the game in gameKey_. A room window of the same game type is reused; otherwise a new one
// is made, placed above the chat panel and connected.
HRESULT CDialogLobby::OpenGame()
{
    if (!games_) return E_POINTER;
    GameInfo info;
    BSTR name = com::AllocBstrFromAnsi(gameKey_.c_str());
    HRESULT hr = games_->GetGameInfo(name, &info);
    SysFreeString(name);
    if (FAILED(hr)) return hr;
    // Another game type needs another kind of room. The splitters are saved first, while the old
    // room still shows them.
    if (room_ && info.gameType != gameType_) {
        SaveSplitters();
        CloseRoomWindow(false);
    }
    gameDisplayName_ = static_cast<const char*>(info.prettyName);
    gameType_ = info.gameType;
    if (gameChanged_) {
        DownloadGameFiles(info);
        ApplySkin(false);
        SetWindowText((std::string(Text("General.AppName")) + " - " + gameDisplayName_).c_str());
    }
    if (room_) {
        room_->SetRoomTypeKeys(joinTarget_);
        room_->SetStartGroup(static_cast<int32_t>(sessionToJoin_));
        // With a room already open a failed connection is not reported, and the room stays as it
        // is.
        ConnectServices(false);
        room_->CloseGameView();
        InvalidateRect(room_->GetSafeHwnd(), nullptr, TRUE);
        return S_OK;
    }
    // Painting is held while the panes are rearranged. Each way out from here on has to switch it
    // on again, or the lobby would stay blank.
    SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    // A factory, when set, takes the place of the built-in choice by game type and may return null
    // like a type that is not known.
    if (roomFactory_) room_ = roomFactory_(info.gameType, this);
    else if (info.gameType == 3) room_ = std::make_unique<CDialogRoomHybridExe>(this);
    else if (info.gameType == 0) room_ = std::make_unique<CDialogRoomDirectPlay>(this);
    else if (info.gameType == 1) room_ = std::make_unique<CDialogRoomSdk>(this);
    if (!room_) {
        SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
        return static_cast<HRESULT>(0x8004080A);
    }
    // The room gets its keys and host before Create, so that they are there while its window
    // starts up.
    room_->SetRoomTypeKeys(joinTarget_);
    room_->SetHost(host_);
    if (!room_->Create(IDD_ROOM, this) || !room_->GetSafeHwnd()) {
        room_.reset();
        SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
        return E_FAIL;
    }
    room_->SetStartGroup(static_cast<int32_t>(sessionToJoin_));
    if (players_) players_->SetRoomWindow(room_.get());
    // The room stands above the chat panel, which keeps the lower part of its area.
    if (chat_ && chat_->GetSafeHwnd()) {
        RECT r{};
        GetWindowRect(chat_->GetSafeHwnd(), &r);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ScreenToClient(m_hWnd, &tl);
        ScreenToClient(m_hWnd, &br);
        const int height = br.y - tl.y;
        // The chat panel gets a third of the area, at least the skin's minimum, at most half. With
        // a minimum of 120, a height of 600 gives it 200 and the room 400, while a height of 200
        // gives both 100.
        const int chatHeight = std::min(height / 2, std::max(layout_.chatMinMin.cy, height / 3));
        MoveWindow(room_->GetSafeHwnd(), tl.x, tl.y, br.x - tl.x, height - chatHeight, TRUE);
        // The anchor is replaced: the panel now keeps its height at the bottom edge, and the room
        // above it takes up the changes in height.
        RemoveAnchor(chat_->GetSafeHwnd());
        MoveWindow(chat_->GetSafeHwnd(), tl.x, br.y - chatHeight, br.x - tl.x, chatHeight, TRUE);
        AddAnchor(chat_->GetSafeHwnd(), POINT{0, 100}, POINT{100, 100});
    }
    AddAnchor(room_->GetSafeHwnd(), POINT{0, 0}, POINT{100, 100});
    // A new room window starts with the folder list and its splitter place.
    gamePanelShown_ = false;
    roomMinExtra_ = 0;
    MoveHorizontalSplitter(static_cast<int>(splitterPositions_.folderList), false);
    room_->CloseGameView();
    hr = ConnectServices(true);
    if (FAILED(hr)) {
        // A room that cannot be connected is closed again, which gives the chat panel its full
        // area back.
        CloseRoomWindow(false);
        SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
        return hr;
    }
    // Services connected before this room existed have reported already, so the flags kept since
    // then are handed over here.
    if (connection_.Flags() != 0) room_->Connect(connection_.Flags());
    roomOpen_ = true;
    SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    SetWindowText((std::string(Text("General.AppName")) + " - " + gameDisplayName_).c_str());
    BringToFront();
    return hr;
}

// Can be called without a room; the list's link is then cleared and the flag reset just the same.
void CDialogLobby::CloseRoomWindow(bool keepPlayerLink)
{
    // The player list holds a plain pointer to the room, so it has to go before the room is
    // deleted.
    if (players_) players_->SetRoomWindow(nullptr);
    if (room_) {
        if (room_->GetSafeHwnd()) {
            // The chat panel takes the room's area back.
            if (chat_ && chat_->GetSafeHwnd()) {
                // Both rectangles are read while the room window still exists. The panel then
                // reaches from the room's top to its own bottom.
                const RECT room = mirrendel::ChildRect(m_hWnd, room_->GetSafeHwnd()),
                           chat = mirrendel::ChildRect(m_hWnd, chat_->GetSafeHwnd());
                RemoveAnchor(chat_->GetSafeHwnd());
                MoveWindow(chat_->GetSafeHwnd(), chat.left, room.top, chat.right - chat.left, chat.bottom - room.top, TRUE);
                AddAnchor(chat_->GetSafeHwnd(), POINT{0, 0}, POINT{100, 100});
            }
            RemoveAnchor(room_->GetSafeHwnd());
            room_->DestroyWindow();
        }
        room_.reset();
    }
    roomOpen_ = false;
    // Unused component libraries are released and the chat panel shown again, the latter only if
    // the lobby view is the one in front.
    if (!keepPlayerLink) {
        CoFreeUnusedLibraries();
        if (chat_ && chat_->GetSafeHwnd() && view_ == kLobbyView) ShowWindow(chat_->GetSafeHwnd(), SW_SHOW);
    }
}

// Starts two workers with different modes side by side and goes by the one that finishes first. On
// success the popup stays open until OnConnected closes it.
HRESULT CDialogLobby::ConnectServices(bool report)
{
    GetStatusPopupManager()->Show(Text("DialogLobby.General.LaunchingSession"), true, false, this, 0, 0, 0, nullptr,
                                  mirrendel::ResourceModule());
    const auto [modeA, modeB] = mirrendel::ArenaWorkerModes(mirrendel::ReadSelectArena());
    // Storing a new worker drops the one left from an earlier call.
    workerA_ = std::make_unique<mirrendel::CLobbyConnectWorker>(modeA, joinTarget_, connectCall_);
    workerA_->Begin();
    workerB_ = std::make_unique<mirrendel::CLobbyConnectWorker>(modeB, joinTarget_, connectCall_);
    workerB_->Begin();
    // Bounded: a service that never answers leaves the window usable.
    const int first = mirrendel::WaitForFirstWorker(*workerA_, *workerB_, connectWaitMs_);
    // A caller that wants no report gets S_OK whatever the outcome, though the wait above still
    // applies.
    if (!report) return S_OK;
    if (first < 0) {
        // No answer in time: the room stays, the popup goes; the services
        // may still connect later and OnConnected starts the room then.
        GetStatusPopupManager()->Close();
        return S_OK;
    }
    const mirrendel::CLobbyConnectWorker& w = first == 0 ? *workerA_ : *workerB_;
    if (w.Failed()) {
        GetStatusPopupManager()->Close();
        // A worker that failed without naming a text gets the general session error.
        const std::string error = w.GetError().empty() ? "DialogLobby.General.SessionError" : w.GetError();
        DoMsgBox(Text(error.c_str()), Text("General.AppName"), MB_ICONEXCLAMATION, nullptr);
        // JoinGame knows this code as already reported and shows no second message.
        return static_cast<HRESULT>(0x80040901);
    }
    return S_OK;
}
