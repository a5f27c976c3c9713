// The lobby window's settings, menus and the friends window's snap.
#include <cstring>

#include "Brasswick/SafeFormat.h"
#include "Hearthen/IHost.h"
#include "Limner/Limner.h"
#include "Limner/VoMenu.h"
#include "Mirrendel/ConfigPropertySheet.h"
#include "Mirrendel/DialogLobby.h"

#include "Mirrendel/DialogChat.h"
#include "Mirrendel/DialogPlayerList.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/MirrendelIds.h"
#include "Mirrendel/MirrendelModule.h"
#include "time/Time.h"
#include "ui/Controls.h"
#include "ui/Menu.h"
#include "ui/Toolbar.h"
#include "win/WindowTree.h"

namespace {
CString Text(const char* key) { return GetTranslator(mirrendel::ResourceModule())->Lookup(key); }

// Between the first and the last: the window layer's clock, as every wait
// the tests drive.
void PauseOnWindowClock(DWORD milliseconds)
{
    // The loop dispatches no messages, so the calling thread's windows stand still until the time
    // is up.
    const DWORD start = win::ClockNow();
    while (win::ClockNow() - start < milliseconds) Sleep(1);
}
} // namespace

// Reads the "Profile" section into a copy of the present settings, stores it, then pushes the
// result to the pin, the toolbar, the player list and the chat panel. Parts without a window are
// skipped, so it can run before they exist.
void CDialogLobby::ApplySettings()
{
    const std::string file = mirrendel::AppText(appInfo_, &ICoAppInfo::GetCurrentUserConfigFile);
    // A failed read leaves the passed value alone, so what a field holds before the call is its
    // default.
    const auto read = [&](const char* key, LONG& value) {
        LONG v = 0;
        if (SUCCEEDED(mirrendel::ReadConfigLong(config_, file, "Profile", key, v))) value = v;
        else return false;
        return true;
    };
    LobbySettings s = settings_;
    s.noChatSleep = 0;
    s.hideBusyPlayers = 0;
    s.digitPing = 0;
    read("NoChatSleep", s.noChatSleep);
    read("HideBusyPlayers", s.hideBusyPlayers);
    read("DigitPing", s.digitPing);
    // The player list sorts by itself unless told otherwise: a missing key is
    // written as 1 here, before the settings sheet (whose own default is 0)
    // ever reads it.
    s.autoSortPlayerList = 1;
    if (!read("AutoSortPlayerList", s.autoSortPlayerList))
        mirrendel::WriteConfigLong(config_, file, "Profile", "AutoSortPlayerList", 1);
    // ShowTack and TackState are not reset first, unlike the fields above. Without a key in the
    // file they keep the value in memory.
    read("ShowTack", s.showTack);
    read("TackState", s.tackState);
    s.toolbarMode = 0;
    read("ToolbarMode", s.toolbarMode);
    settings_ = s;

    if (FindFriendsWindow() && snap_.GetSafeHwnd()) ShowWindow(snap_.GetSafeHwnd(), s.showTack ? SW_SHOW : SW_HIDE);
    if (toolbar_.GetSafeHwnd()) {
        // Mode 1 gives 26x24 buttons; other values give the wide 72x24 ones.
        const CSize size = s.toolbarMode == 1 ? CSize(26, 24) : CSize(72, 24);
        toolbar_.SetButtonSize(size);
    }
    if (players_) {
        // Two settings are stored as negatives and turned round here: HideBusyPlayers 0 means busy
        // players are shown, and NoChatSleep 0 means the chat's sleep handling is on.
        players_->SetShowBusyPlayers(s.hideBusyPlayers == 0);
        players_->SetDigitPing(s.digitPing == 1);
        players_->SetAutoSort(s.autoSortPlayerList == 1);
    }
    if (chat_) chat_->SetSleepHandling(s.noChatSleep == 0);
}

// Writes the pin's two values from memory. ApplySnap calls it after changing tackState, and
// RefreshSkinParts calls it before ApplySettings reads the file back.
void CDialogLobby::SaveTackState()
{
    const std::string file = mirrendel::AppText(appInfo_, &ICoAppInfo::GetCurrentUserConfigFile);
    mirrendel::WriteConfigLong(config_, file, "Profile", "ShowTack", settings_.showTack);
    mirrendel::WriteConfigLong(config_, file, "Profile", "TackState", settings_.tackState);
}

// Loads the menu in the translator's language and puts userName_ into the log-off item's text. The
// caller owns the menu and must not show it after a false.
bool CDialogLobby::BuildOptionsMenu(VoMenu& menu)
{
    VoTranslator* t = GetTranslator(mirrendel::ResourceModule());
    if (!menu.LoadODMenu(IDR_LOBBY_OPTIONS_MENU, "DialogLobby.OptionsMenu", t->GetLanguage())) return false;
    // The log-off text comes with the skin's language file: one text field.
    const std::string logOff =
        client::SafeFormat(static_cast<const char*>(Text("DialogLobby.OptionsMenu.LogOff")), {userName_});
    menu.SetMenuItemText(ID_OPTIONS_LOG_OFF, logOff.c_str());
    return true;
}

bool CDialogLobby::BuildSystemMenu(VoMenu& menu)
{
    VoTranslator* t = GetTranslator(mirrendel::ResourceModule());
    if (!menu.LoadODMenu(IDR_LOBBY_SYSTEM_MENU, "DialogLobby.SystemMenu", t->GetLanguage())) return false;
    const HMENU m = menu.GetSafeHmenu();
    // The graying follows the state at the moment of loading, so the menu has to be built anew for
    // each showing. Neither maximised, minimised nor snapped, Restore is gray while Maximize and
    // Minimize can be chosen; with the friends window snapped Maximize turns gray too.
    const bool minimized = IsMinimized();
    const auto gray = [&](UINT id, bool on) { EnableMenuItem(m, id, MF_BYCOMMAND | (on ? MF_GRAYED : MF_ENABLED)); };
    gray(ID_SYSTEM_MOVE, true);
    gray(ID_SYSTEM_SIZE, true);
    gray(ID_SYSTEM_RESTORE, (!maximized_ && !minimized) || (maximized_ && friendsSnapped_));
    gray(ID_SYSTEM_MAXIMIZE, maximized_ || friendsSnapped_);
    gray(ID_SYSTEM_MINIMIZE, minimized);
    return true;
}

void CDialogLobby::ShowOptionsMenu()
{
    VoMenu menu(mirrendel::ResourceModule());
    if (!BuildOptionsMenu(menu)) return;
    // The menu opens below the first button of the options toolbar: its bottom-left corner, turned
    // into screen coordinates. Without a toolbar the rectangle stays zero and the menu opens at
    // the screen's origin.
    RECT r{};
    if (options_.GetSafeHwnd()) options_.GetItemRect(0, &r);
    POINT at{r.left, r.bottom};
    if (options_.GetSafeHwnd()) ClientToScreen(options_.GetSafeHwnd(), &at);
    // Without TPM_RETURNCMD the choice arrives at this window as WM_COMMAND. The call returns when
    // the menu has closed, so the local menu object lives long enough.
    TrackPopupMenu(menu.GetSubMenu(0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
}

void CDialogLobby::ShowSystemMenu(POINT client)
{
    VoMenu menu(mirrendel::ResourceModule());
    if (!BuildSystemMenu(menu)) return;
    ClientToScreen(m_hWnd, &client);
    TrackPopupMenu(menu.GetSubMenu(0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, client.x, client.y, 0, m_hWnd, nullptr);
}

// Carries out the choices of both menus. The settings sheet runs here, three options go to the
// button bar's window, and the system items become WM_SYSCOMMAND messages that end up in
// OnSysCommand.
void CDialogLobby::OnMenuCommand(UINT command)
{
    switch (command) {
    case ID_OPTIONS_CONFIG_LOBBY: RunSettingsSheet(this); return;
    case ID_OPTIONS_CONFIG_CORE:
    case ID_OPTIONS_LOG_OFF:
    case ID_OPTIONS_EXIT: {
        const UINT bar = command == ID_OPTIONS_CONFIG_CORE ? ID_BAR_CONFIGURE
                         : command == ID_OPTIONS_LOG_OFF  ? ID_BAR_LOG_OFF
                                                          : ID_BAR_EXIT;
        // With no button bar window the command is dropped without a word.
        if (HWND w = FindWindowA(kButtonBarClass, nullptr)) SendMessageA(w, WM_COMMAND, bar, 0);
        return;
    }
    // The system commands are posted, so they run after this handler has returned.
    case ID_SYSTEM_RESTORE: PostMessageA(m_hWnd, WM_SYSCOMMAND, kScRestore, 0); return;
    case ID_SYSTEM_MOVE: PostMessageA(m_hWnd, WM_SYSCOMMAND, kScMove, 0); return;
    case ID_SYSTEM_SIZE: PostMessageA(m_hWnd, WM_SYSCOMMAND, kScSize, 0); return;
    case ID_SYSTEM_MINIMIZE: PostMessageA(m_hWnd, WM_SYSCOMMAND, kScMinimize, 0); return;
    case ID_SYSTEM_MAXIMIZE: PostMessageA(m_hWnd, WM_SYSCOMMAND, kScMaximize, 0); return;
    case ID_SYSTEM_CLOSE: PostMessageA(m_hWnd, WM_SYSCOMMAND, kScClose, 0); return;
    default: return;
    }
}

void CDialogLobby::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing: 0xF032, a maximise by double click, becomes 0xF030.
    switch (id & 0xFFF0) {
    case kScClose: OnClose(); return;
    case kScRestore:
        // OnMaximize works as a toggle: here it leaves the maximised state, under kScMaximize it
        // enters it.
        if (maximized_) OnMaximize();
        // The minimised state has to be asked before the block below takes WS_MINIMIZE off and
        // shows the window, or the friends window would get the wrong message.
        if (friendsSnapped_ && friends_)
            PostMessageA(friends_, IsMinimized() ? mirrendel::ShowMessage() : mirrendel::HideMessage(), 0, 0);
        if (IsMinimized() || hiddenByHost_) {
            hiddenByHost_ = false;
            LONG style = GetWindowLongA(m_hWnd, GWL_STYLE) & ~static_cast<LONG>(WS_MINIMIZE);
            SetWindowLongA(m_hWnd, GWL_STYLE, style);
            ShowWindow(m_hWnd, SW_SHOW);
        }
        if (chat_ && chat_->GetSafeHwnd()) SetFocus(chat_->GetSafeHwnd());
        return;
    case kScMaximize:
        // The menu grays Maximize in these states, but a system command can also come by other
        // ways, so the rule is kept here as well.
        if (!maximized_ && !friendsSnapped_) OnMaximize();
        return;
    case kScMinimize: OnMinimize(); return;
    default: VoSnappableDialogEx::OnSysCommand(id, lParam);
    }
}

void CDialogLobby::SetHost(IHost* host)
{
    // The new host is referenced before the old one is released, so passing the host already held
    // cannot destroy it. Null just drops the present one.
    if (host) host->AddRef();
    if (host_) host_->Release();
    host_ = host;
}

// Answers the remembered handle while it is still a window; otherwise it asks the friends plug-in
// through the host and remembers the answer. The result is null when there is no host or no such
// window, and callers must check for that.
HWND CDialogLobby::FindFriendsWindow()
{
    if (friends_ && IsWindow(friends_)) return friends_;
    friends_ = nullptr;
    IHost* host = host_;
    // Both ways leave one reference owned by this call, which the single Release below gives back.
    if (host) host->AddRef();
    else if (FAILED(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost,
                                     reinterpret_cast<void**>(&host))))
        host = nullptr;
    if (!host) return nullptr;
    HWND found = nullptr;
    // Event 8 writes the window handle into `found`. Success alone is not enough, since `found`
    // may still be null.
    if (SUCCEEDED(host->Fire_Event(&CLSID_FriendsPlugin, 8, reinterpret_cast<LONG_PTR*>(&found), nullptr)) &&
        IsWindow(found))
        friends_ = found;
    host->Release();
    return friends_;
}

// Brings the windows into line with the pin's check mark, then saves it as tackState. The check
// must therefore be set before the call. Without a friends window it returns early, and the saved
// state stays as it was.
void CDialogLobby::ApplySnap()
{
    HWND friends = FindFriendsWindow();
    if (!friends) return;
    CString notice;
    if (snap_.GetSafeHwnd() && snap_.GetCheck()) {
        if ((GetWindowLongA(friends, GWL_STYLE) & static_cast<LONG>(WS_MINIMIZE)) || !IsWindowVisible(friends))
            SendMessageA(friends, mirrendel::ShowMessage(), 0, 0);
        settings_.tackState = 1;
        notice = Text("DialogLobby.General.FriendsSnap");
        PlaceFriendsAtTheEdge(friends);
        // The snap counts only once the base class reports a snapped window; otherwise
        // friendsSnapped_ and the maximise button stay unchanged.
        if (SnappedCount() > 0) {
            friendsSnapped_ = true;
            ShowWindow(friends, SW_SHOW);
            SetWindowPos(friends, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            if (maximize_.GetSafeHwnd()) EnableWindow(maximize_.GetSafeHwnd(), FALSE);
            POINT track[2] = {{GetMinTrackSize().cx, GetMinTrackSize().cy}, {GetMaxTrackSize().cx, GetMaxTrackSize().cy}};
            // The minimum and maximum tracking sizes go as a pointer to this local array, so the
            // message must be sent and not posted.
            SendMessageA(friends, WM_APP_SNAP_FRIENDS, 1, reinterpret_cast<LPARAM>(track));
            UpdateSnapped();
        }
    } else {
        settings_.tackState = 0;
        notice = Text("DialogLobby.General.FriendsUnsnap");
        RemoveFixedSnap(friends);
        friendsSnapped_ = false;
        if (maximize_.GetSafeHwnd()) EnableWindow(maximize_.GetSafeHwnd(), TRUE);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RECT own{};
        GetWindowRect(friends, &own);
        // Once released, the friends window keeps its size and steps 5 pixels right and down, so
        // that the two visibly part: from 800,100 to 805,105.
        MoveWindow(friends, own.left + 5, own.top + 5, own.right - own.left, own.bottom - own.top, TRUE);
        SendMessageA(friends, WM_APP_SNAP_FRIENDS, 0, 0);
    }
    SaveTackState();
    if (snap_.GetSafeHwnd() && IsWindowVisible(snap_.GetSafeHwnd())) {
        const RECT band{150, 0, 420, 30};
        InvalidateRect(m_hWnd, &band, FALSE);
        PauseOnWindowClock(300);
        SetTimer(m_hWnd, 2, 700, nullptr);
    }
}

// Keeps the friends window's width and takes the lobby's top and height. With the lobby at
// 100..900 by 50..650 and a friends window 200 wide, it lands at 900,50 with 200x600. OnSize calls
// this again while snapped.
void CDialogLobby::PlaceFriendsAtTheEdge(HWND friends)
{
    RECT lobby{}, own{};
    GetWindowRect(m_hWnd, &lobby);
    GetWindowRect(friends, &own);
    MoveWindow(friends, lobby.right, lobby.top, own.right - own.left, lobby.bottom - lobby.top, TRUE);
    FixedSnap(friends);
}

void CDialogLobby::InitSnapControl()
{
    HWND friends = FindFriendsWindow();
    if (snap_.GetSafeHwnd()) {
        ShowWindow(snap_.GetSafeHwnd(), settings_.showTack && friends ? SW_SHOW : SW_HIDE);
        // The check is set from the saved state first, because ApplySnap reads it.
        snap_.SetCheck(settings_.tackState ? 1 : 0);
    }
    ApplySnap();
}

// Nonzero puts the saved pin state back and applies it. Zero releases the friends window but,
// unlike ApplySnap, leaves tackState and the file alone, so a later nonzero message can snap it
// again.
void CDialogLobby::OnSnapMessage(WPARAM wParam)
{
    if (wParam) {
        if (snap_.GetSafeHwnd()) snap_.SetCheck(settings_.tackState ? 1 : 0);
        ApplySnap();
        return;
    }
    HWND friends = FindFriendsWindow();
    if (!friends) return;
    if (snap_.GetSafeHwnd()) snap_.SetCheck(0);
    RemoveFixedSnap(friends);
    friendsSnapped_ = false;
    if (maximize_.GetSafeHwnd()) EnableWindow(maximize_.GetSafeHwnd(), TRUE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RECT own{};
    GetWindowRect(friends, &own);
    MoveWindow(friends, own.left + 5, own.top + 5, own.right - own.left, own.bottom - own.top, TRUE);
}

// The lobby may be null or without a window; the sheet then has no parent and nothing is applied
// afterwards.
INT_PTR RunSettingsSheet(CDialogLobby* lobby)
{
    CConfigPropertySheet sheet(lobby && lobby->GetSafeHwnd() ? lobby : nullptr);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    if (lobby) sheet.SetGameKey(lobby->GetSettingsGame());
    sheet.AddPages();
    const INT_PTR result = sheet.DoModal();
    // The handle is asked for again, because the lobby's window may have gone while the modal
    // sheet was open.
    if (result == IDOK && lobby && lobby->GetSafeHwnd()) lobby->ApplySettings();
    return result;
}
