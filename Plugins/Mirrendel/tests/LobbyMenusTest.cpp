// The lobby's settings, its menus grayed by the window's state, and the
// friends window snapped to its edge, with a stand-in friends plug-in under
// the friends class identifier on the host the lobby is connected to.
#include <string>
#include <vector>

#include "LobbyTestSupport.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Hearthen/IHost.h"
#include "Limner/Limner.h"
#include "Limner/VoMenu.h"
#include "Mirrendel/DialogChat.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/DialogPlayerList.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/MirrendelModule.h"
#include "com/ConnectionPoint.h"
#include "testsupport/WindowDriver.h"
#include "ui/Menu.h"

namespace {

using lobbytest::Bstr;

// The friends plug-in as the lobby sees it: event 8 at its class gives its window.
class StandInFriends final : public lobbytest::TestPluginSink {
public:
    HRESULT OnEvent(const CLSID* dest, UINT event, LONG_PTR* p1, LONG_PTR*) override
    {
        if (!dest || !(*dest == CLSID_FriendsPlugin)) return S_FALSE;
        if (event != 8 || !p1 || !window) return E_FAIL;
        *reinterpret_cast<HWND*>(p1) = window;
        return S_OK;
    }

    HWND window = nullptr;
};

std::vector<WPARAM> g_snapNotes;

LRESULT FriendsProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_APP_SNAP_FRIENDS) g_snapNotes.push_back(w);
    if (m == mirrendel::ShowMessage()) ShowWindow(h, SW_SHOW);
    return DefWindowProcA(h, m, w, l);
}

class LobbyMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("bob", &app_, &config_));
        file_ = mirrendel::AppText(app_, &ICoAppInfo::GetCurrentUserConfigFile);
        for (const char* key : {"AutoSortPlayerList", "ShowTack", "TackState", "ToolbarMode"}) {
            Bstr f(file_.c_str()), s("Profile"), k(key);
            config_->DeleteConfigKeyEx(f.b, s.b, k.b);
        }
        ASSERT_EQ(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost,
                                   reinterpret_cast<void**>(&host_)),
                  S_OK);
        IConnectionPointContainer* c = nullptr;
        ASSERT_EQ(host_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&c)), S_OK);
        ASSERT_EQ(c->FindConnectionPoint(IID_IHostEvents, &point_), S_OK);
        c->Release();
        ASSERT_EQ(point_->Advise(&friends_, &cookie_), S_OK);
        g_snapNotes.clear();
    }
    void TearDown() override
    {
        if (lobby_ && lobby_->GetSafeHwnd()) lobby_->DestroyWindow();
        lobby_.reset();
        lobbytest::ForgetLobbyPlace(app_);
        if (friends_.window) DestroyWindow(friends_.window);
        point_->Unadvise(cookie_);
        point_->Release();
        host_->Release();
        config_->Release();
        app_->Release();
        CoUninitialize();
    }
    void MakeFriends()
    {
        friends_.window = CreateHeadlessWindow(&FriendsProc, "friends");
        MoveWindow(friends_.window, 700, 300, 150, 200, FALSE);
        ShowWindow(friends_.window, SW_SHOW);
    }
    CDialogLobby& Open()
    {
        lobby_ = std::make_unique<CDialogLobby>();
        EXPECT_EQ(lobby_->Prepare(), S_OK);
        lobby_->SetHost(host_);
        EXPECT_TRUE(lobby_->Create(IDD_LOBBY, nullptr));
        ShowWindow(lobby_->GetSafeHwnd(), SW_SHOW);
        driver_.Pump();
        return *lobby_;
    }
    LONG Stored(const char* key)
    {
        LONG v = -1;
        mirrendel::ReadConfigLong(config_, file_, "Profile", key, v);
        return v;
    }
    bool Grayed(VoMenu& menu, UINT id) { return (GetMenuState(menu.GetSafeHmenu(), id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    IHost* host_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    StandInFriends friends_;
    std::string file_;
    std::unique_ptr<CDialogLobby> lobby_;
};

TEST_F(LobbyMenusTest, AMissingAutoSortKeyIsWrittenAsOneBeforeAnythingReadsIt)
{
    CDialogLobby& lobby = Open();
    EXPECT_EQ(lobby.Settings().autoSortPlayerList, 1);
    EXPECT_EQ(Stored("AutoSortPlayerList"), 1);
    mirrendel::WriteConfigLong(config_, file_, "Profile", "AutoSortPlayerList", 0);
    lobby.ApplySettings();
    EXPECT_EQ(lobby.Settings().autoSortPlayerList, 0);
    EXPECT_EQ(Stored("AutoSortPlayerList"), 0); // a stored value is kept
    // Defaults of the pin, written at close.
    EXPECT_EQ(lobby.Settings().showTack, 0);
    EXPECT_EQ(lobby.Settings().tackState, 1);
    lobby.DestroyWindow();
    EXPECT_EQ(Stored("ShowTack"), 0);
    EXPECT_EQ(Stored("TackState"), 1);
}

struct MenuCase {
    const char* name;
    bool maximize, minimize, friends;
    bool restore, maximizeItem, minimizeItem; // grayed?
};

class SystemMenuTest : public LobbyMenusTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(SystemMenuTest, ItemsAreGrayedByState)
{
    const MenuCase& c = GetParam();
    if (c.friends) MakeFriends();
    CDialogLobby& lobby = Open();
    if (c.maximize) SendMessageA(lobby.GetSafeHwnd(), WM_SYSCOMMAND, kScMaximize, 0);
    if (c.minimize) SendMessageA(lobby.GetSafeHwnd(), WM_SYSCOMMAND, kScMinimize, 0);
    VoMenu menu(mirrendel::ResourceModule());
    ASSERT_TRUE(lobby.BuildSystemMenu(menu));
    EXPECT_TRUE(Grayed(menu, ID_SYSTEM_MOVE)) << c.name;
    EXPECT_TRUE(Grayed(menu, ID_SYSTEM_SIZE)) << c.name;
    EXPECT_EQ(Grayed(menu, ID_SYSTEM_RESTORE), c.restore) << c.name;
    EXPECT_EQ(Grayed(menu, ID_SYSTEM_MAXIMIZE), c.maximizeItem) << c.name;
    EXPECT_EQ(Grayed(menu, ID_SYSTEM_MINIMIZE), c.minimizeItem) << c.name;
    EXPECT_FALSE(Grayed(menu, ID_SYSTEM_CLOSE)) << c.name;
    EXPECT_EQ(menu.GetMenuItemData(menu.GetSubMenu(0), 6), CString("Close")) << c.name;
}

const MenuCase kMenus[] = {
    {"normal", false, false, false, true, false, false},
    {"maximised", true, false, false, false, true, false},
    {"minimised", false, true, false, false, false, true},
    {"snapped", false, false, true, true, true, false},
    {"snapped, maximise refused", true, false, true, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(States, SystemMenuTest, ::testing::ValuesIn(kMenus));

TEST_F(LobbyMenusTest, TheOptionsMenuNamesTheUserAndReachesTheButtonBar)
{
    CDialogLobby& lobby = Open();
    VoMenu menu(mirrendel::ResourceModule());
    ASSERT_TRUE(lobby.BuildOptionsMenu(menu));
    EXPECT_EQ(menu.GetMenuItemData(menu.GetSubMenu(0), 4), CString("Log off bob"));
    EXPECT_EQ(menu.GetMenuItemData(menu.GetSubMenu(0), 1), CString("Lobby settings..."));
    EXPECT_TRUE((GetMenuState(menu.GetSafeHmenu(), ID_OPTIONS_TITLE, MF_BYCOMMAND) & MF_GRAYED) != 0);

    static std::vector<WPARAM> commands;
    commands.clear();
    lobbytest::ClientWindowsProc() = [](HWND, UINT m, WPARAM w, LPARAM) {
        if (m == WM_COMMAND) commands.push_back(w);
    };
    lobby.OnMenuCommand(ID_OPTIONS_EXIT); // no button bar yet: nothing
    HWND bar = lobbytest::MakeClientWindow(kButtonBarClass);
    lobby.OnMenuCommand(ID_OPTIONS_CONFIG_CORE);
    lobby.OnMenuCommand(ID_OPTIONS_LOG_OFF);
    lobby.OnMenuCommand(ID_OPTIONS_EXIT);
    EXPECT_EQ(commands, (std::vector<WPARAM>{ID_BAR_CONFIGURE, ID_BAR_LOG_OFF, ID_BAR_EXIT}));
    DestroyWindow(bar);
    lobbytest::ClientWindowsProc() = nullptr;
}

TEST_F(LobbyMenusTest, TheFriendsWindowSnapsAtStartEvenWithThePinHidden)
{
    MakeFriends();
    ShowWindow(friends_.window, SW_HIDE); // minimised: the show message restores it
    CDialogLobby& lobby = Open();
    EXPECT_EQ(lobby.FriendsWindow(), friends_.window);
    EXPECT_TRUE(lobby.FriendsSnapped());
    EXPECT_FALSE(IsWindowVisible(lobby.SnapControl().GetSafeHwnd())); // "ShowTack" 0: hidden but set
    EXPECT_TRUE(IsWindowVisible(friends_.window));
    RECT l{}, f{};
    GetWindowRect(lobby.GetSafeHwnd(), &l);
    GetWindowRect(friends_.window, &f);
    EXPECT_EQ(f.left, l.right);
    EXPECT_EQ(f.top, l.top);
    EXPECT_EQ(f.bottom - f.top, l.bottom - l.top);
    EXPECT_EQ(f.right - f.left, 150);
    EXPECT_FALSE(IsWindowEnabled(lobby.MaximizeControl().GetSafeHwnd()));
    ASSERT_FALSE(g_snapNotes.empty());
    EXPECT_EQ(g_snapNotes.back(), 1u);
    // The lobby moves: its friends window follows.
    MoveWindow(lobby.GetSafeHwnd(), l.left + 10, l.top + 20, l.right - l.left, l.bottom - l.top, TRUE);
    driver_.Pump();
    GetWindowRect(friends_.window, &f);
    EXPECT_EQ(f.left, l.right + 10);
    EXPECT_EQ(f.top, l.top + 20);

    // The pin cleared: released, moved 5 right and down, told.
    lobby.SnapControl().SetCheck(0);
    lobby.ApplySnap();
    EXPECT_FALSE(lobby.FriendsSnapped());
    RECT g{};
    GetWindowRect(friends_.window, &g);
    EXPECT_EQ(g.left, f.left + 5);
    EXPECT_EQ(g.top, f.top + 5);
    EXPECT_EQ(g_snapNotes.back(), 0u);
    EXPECT_TRUE(IsWindowEnabled(lobby.MaximizeControl().GetSafeHwnd()));
    EXPECT_EQ(Stored("TackState"), 0);

    // The friends plug-in stops: its window is forgotten, the Friends button comes back.
    lobby.OnPluginState(CLSID_FriendsPlugin, false);
    EXPECT_EQ(lobby.FriendsWindow(), nullptr);
    EXPECT_TRUE(lobby.Toolbar().IsButtonEnabled(ID_BROWSER_FRIENDS));
}

// The screen narrows: a lobby whose snapped friends window would reach past
// the new width moves to the left edge, the friends window with it; one that
// still fits stays. A minimised lobby waits for its next size change and
// then fits itself to the screen's width.
TEST_F(LobbyMenusTest, ADisplayChangeMovesTheLobbySoThatTheSnappedFriendsWindowFits)
{
    constexpr UINT kDisplayChange = 0x007E;
    MakeFriends();
    CDialogLobby& lobby = Open();
    ASSERT_TRUE(lobby.FriendsSnapped());
    const HWND h = lobby.GetSafeHwnd();
    RECT l{};
    GetWindowRect(h, &l);
    const int width = l.right - l.left, height = l.bottom - l.top;
    const auto at = [&](int x, int y) {
        MoveWindow(h, x, y, width, height, TRUE);
        driver_.Pump();
    };
    const auto screen = [](int w) { return static_cast<LPARAM>((w & 0xFFFF) | (600 << 16)); };
    // 40 + width + 150 fits a screen of that width exactly: no move.
    at(40, 30);
    SendMessageA(h, kDisplayChange, 24, screen(40 + width + 150));
    driver_.Pump();
    GetWindowRect(h, &l);
    EXPECT_EQ(l.left, 40);
    // One pixel narrower: the lobby goes to x = 0, same y and size.
    SendMessageA(h, kDisplayChange, 24, screen(40 + width + 149));
    driver_.Pump();
    GetWindowRect(h, &l);
    EXPECT_EQ(l.left, 0);
    EXPECT_EQ(l.top, 30);
    EXPECT_EQ(l.right - l.left, width);
    EXPECT_EQ(l.bottom - l.top, height);
    RECT f{};
    GetWindowRect(friends_.window, &f);
    EXPECT_EQ(f.left, l.right) << "the friends window follows";

    // Minimised: nothing moves until the lobby is sized again.
    const HDC dc = GetDC(h);
    const int real = GetDeviceCaps(dc, HORZRES);
    ReleaseDC(h, dc);
    at(real - width, 30); // the friends window is past the real screen's edge
    SendMessageA(h, mirrendel::HideMessage(), 0, 0);
    SendMessageA(h, kDisplayChange, 24, screen(1));
    driver_.Pump();
    EXPECT_TRUE(lobby.FitPending());
    GetWindowRect(h, &l);
    EXPECT_EQ(l.left, real - width);
    SendMessageA(h, mirrendel::ShowMessage(), 0, 0);
    MoveWindow(h, real - width, 30, width, height + 10, TRUE);
    driver_.Pump();
    EXPECT_FALSE(lobby.FitPending());
    GetWindowRect(h, &l);
    EXPECT_EQ(l.left, 0) << "fitted to the screen's own width, " << real;
}

// The client shows the lobby before the friends window: the friends
// plug-in's start (host event 21) pins it then.
TEST_F(LobbyMenusTest, AFriendsWindowThatOpensAfterTheLobbyIsSnappedWhenItsPlugInRuns)
{
    CDialogLobby& lobby = Open();
    EXPECT_FALSE(lobby.FriendsSnapped());
    MakeFriends();
    lobby.OnPluginState(CLSID_FriendsPlugin, true);
    EXPECT_EQ(lobby.FriendsWindow(), friends_.window);
    EXPECT_TRUE(lobby.FriendsSnapped());
    RECT l{}, f{};
    GetWindowRect(lobby.GetSafeHwnd(), &l);
    GetWindowRect(friends_.window, &f);
    EXPECT_EQ(f.left, l.right);
    EXPECT_EQ(f.top, l.top);
    EXPECT_FALSE(lobby.Toolbar().IsButtonEnabled(ID_BROWSER_FRIENDS));
}

namespace {
LRESULT HitAt(HWND window, int x, int y)
{
    return SendMessageA(window, WM_NCHITTEST, 0, static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16)));
}
RECT PlaceOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}
} // namespace

// The skin's border sizes the lobby (never towards the snapped friends
// window, never while maximised); the system menu's square and the title
// band keep their own answers; a size by the bottom-right corner takes the
// panes along.
TEST_F(LobbyMenusTest, TheSkinsBorderSizesTheLobbyAndThePanesFollow)
{
    CDialogLobby& lobby = Open();
    const HWND w = lobby.GetSafeHwnd();
    const RECT l = PlaceOf(w);
    const int midX = (l.left + l.right) / 2, midY = (l.top + l.bottom) / 2;
    ASSERT_GT(lobby.Layout().titleBarHeight, 8);
    struct Case {
        const char* what;
        int x, y;
        LRESULT free, snapped; // the answer, and the answer while snapped
    };
    const Case cases[] = {
        {"left", l.left + 1, midY, HTLEFT, HTLEFT},
        {"right", l.right - 1, midY, HTRIGHT, HTCLIENT},
        {"top", midX, l.top + 1, HTTOP, HTTOP},
        {"bottom", midX, l.bottom - 1, HTBOTTOM, HTBOTTOM},
        {"bottom-left", l.left + 1, l.bottom - 1, HTBOTTOMLEFT, HTBOTTOMLEFT},
        {"bottom-right", l.right - 1, l.bottom - 1, HTBOTTOMRIGHT, HTCLIENT},
        {"top-right", l.right - 1, l.top + 1, HTTOPRIGHT, HTCLIENT},
        {"the system menu's square", l.left + 2, l.top + 2, HTCLIENT, HTCLIENT},
        {"the title band", midX, l.top + 8, HTCAPTION, HTCAPTION},
        {"inside", midX, midY, HTCLIENT, HTCLIENT},
    };
    for (const Case& c : cases) EXPECT_EQ(HitAt(w, c.x, c.y), c.free) << c.what;

    // Sized by the bottom-right corner: the player list keeps to the right
    // edge and the chat panel grows with the window.
    const RECT players = PlaceOf(lobby.PlayerList()->GetSafeHwnd());
    const RECT chat = PlaceOf(lobby.ChatPanel()->GetSafeHwnd());
    const auto mouse = [&](UINT message, int x, int y) {
        POINT at{x, y};
        ScreenToClient(w, &at);
        win::InjectMouse(w, message, at.x, at.y, message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
        driver_.Pump();
    };
    mouse(WM_LBUTTONDOWN, l.right - 1, l.bottom - 1);
    mouse(WM_MOUSEMOVE, l.right + 59, l.bottom + 39);
    mouse(WM_LBUTTONUP, l.right + 59, l.bottom + 39);
    const RECT sized = PlaceOf(w);
    EXPECT_EQ(sized.right - sized.left, l.right - l.left + 60);
    EXPECT_EQ(sized.bottom - sized.top, l.bottom - l.top + 40);
    const RECT players2 = PlaceOf(lobby.PlayerList()->GetSafeHwnd());
    const RECT chat2 = PlaceOf(lobby.ChatPanel()->GetSafeHwnd());
    EXPECT_EQ(sized.right - players2.right, l.right - players.right);
    EXPECT_EQ(players2.right - players2.left, players.right - players.left);
    EXPECT_GT(chat2.bottom - chat2.top, chat.bottom - chat.top);
    // No smaller than it opened.
    mouse(WM_LBUTTONDOWN, sized.right - 1, sized.bottom - 1);
    mouse(WM_MOUSEMOVE, sized.left + 10, sized.top + 10);
    mouse(WM_LBUTTONUP, sized.left + 10, sized.top + 10);
    EXPECT_EQ(PlaceOf(w).right - PlaceOf(w).left, l.right - l.left);
    EXPECT_EQ(PlaceOf(w).bottom - PlaceOf(w).top, l.bottom - l.top);

    SendMessageA(w, WM_SYSCOMMAND, kScMaximize, 0);
    ASSERT_TRUE(lobby.IsMaximized());
    const RECT m = PlaceOf(w);
    EXPECT_EQ(HitAt(w, m.left + 1, (m.top + m.bottom) / 2), HTCLIENT) << "maximised";
    EXPECT_EQ(HitAt(w, (m.left + m.right) / 2, m.top + 8), HTCLIENT) << "maximised";
    SendMessageA(w, WM_SYSCOMMAND, kScRestore, 0);
    lobby.DestroyWindow();

    MakeFriends();
    CDialogLobby& snapped = Open();
    ASSERT_TRUE(snapped.FriendsSnapped());
    const RECT s2 = PlaceOf(snapped.GetSafeHwnd());
    for (const Case& c : cases)
        EXPECT_EQ(HitAt(snapped.GetSafeHwnd(), c.x - l.left + s2.left, c.y - l.top + s2.top), c.snapped)
            << c.what << " (snapped)";
    // Sized by its left and bottom borders, it keeps the friends window at
    // its right edge and of its height.
    const HWND sw = snapped.GetSafeHwnd();
    const auto drag = [&](POINT from, POINT to) {
        for (auto [message, at] : {std::pair{WM_LBUTTONDOWN, from}, std::pair{WM_MOUSEMOVE, to}, std::pair{WM_LBUTTONUP, to}}) {
            ScreenToClient(sw, &at);
            win::InjectMouse(sw, message, at.x, at.y, message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
            driver_.Pump();
        }
    };
    drag(POINT{s2.left + 1, (s2.top + s2.bottom) / 2}, POINT{s2.left - 29, (s2.top + s2.bottom) / 2});
    drag(POINT{(s2.left + s2.right) / 2, s2.bottom - 1}, POINT{(s2.left + s2.right) / 2, s2.bottom + 39});
    const RECT after = PlaceOf(sw), f = PlaceOf(friends_.window);
    EXPECT_EQ(after.left, s2.left - 30);
    EXPECT_EQ(after.bottom, s2.bottom + 40);
    EXPECT_EQ(f.left, after.right);
    EXPECT_EQ(f.top, after.top);
    EXPECT_EQ(f.bottom, after.bottom);
    EXPECT_EQ(f.right - f.left, 150);
}

// The system menu's Move and Size (grayed in the lobby's own menu, as the
// skin's title band and border do both) still reach the window layer: the
// arrows move or size the lobby, Enter keeps, Escape goes back.
TEST_F(LobbyMenusTest, TheSystemMenusMoveAndSizeCommandsGoByTheKeys)
{
    CDialogLobby& lobby = Open();
    const HWND w = lobby.GetSafeHwnd();
    const RECT l = PlaceOf(w);
    const auto keys = [&](UINT command, std::initializer_list<UINT> pressed) {
        lobby.OnMenuCommand(command);
        driver_.Pump();
        for (UINT key : pressed) {
            win::InjectKey(key, true);
            driver_.Pump();
        }
    };
    keys(ID_SYSTEM_MOVE, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_EQ(PlaceOf(w).left, l.left + 16);
    EXPECT_EQ(PlaceOf(w).top, l.top + 8);
    keys(ID_SYSTEM_MOVE, {VK_LEFT, VK_ESCAPE});
    EXPECT_EQ(PlaceOf(w).left, l.left + 16);
    keys(ID_SYSTEM_SIZE, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(PlaceOf(w).bottom - PlaceOf(w).top, l.bottom - l.top + 16);
    EXPECT_EQ(PlaceOf(w).right - PlaceOf(w).left, l.right - l.left);
}

// Closed maximised, the lobby keeps the place it was maximised from and
// reopens maximised over it: restored, it stands there again.
TEST_F(LobbyMenusTest, ALobbyClosedMaximisedReopensMaximisedOverItsNormalPlace)
{
    CDialogLobby& lobby = Open();
    RECT l = PlaceOf(lobby.GetSafeHwnd());
    const int width = l.right - l.left, height = l.bottom - l.top;
    MoveWindow(lobby.GetSafeHwnd(), 40, 30, width, height, TRUE);
    SendMessageA(lobby.GetSafeHwnd(), WM_SYSCOMMAND, kScMaximize, 0);
    ASSERT_TRUE(lobby.IsMaximized());
    lobby.DestroyWindow();

    CDialogLobby& again = Open();
    EXPECT_TRUE(again.IsMaximized());
    const RECT m = PlaceOf(again.GetSafeHwnd());
    EXPECT_EQ(m.right - m.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(m.bottom - m.top, GetSystemMetrics(SM_CYSCREEN));
    SendMessageA(again.GetSafeHwnd(), WM_SYSCOMMAND, kScRestore, 0);
    EXPECT_FALSE(again.IsMaximized());
    const RECT r = PlaceOf(again.GetSafeHwnd());
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
    again.DestroyWindow();

    // Closed restored: the next lobby opens restored there.
    CDialogLobby& third = Open();
    EXPECT_FALSE(third.IsMaximized());
    EXPECT_EQ(PlaceOf(third.GetSafeHwnd()).left, 40);
    third.DestroyWindow();
}

// The options menu's settings sheet opens centred on the lobby, which it
// holds disabled while it runs.
TEST_F(LobbyMenusTest, TheSettingsSheetOpensCentredOnTheLobby)
{
    CDialogLobby& lobby = Open();
    const RECT l = PlaceOf(lobby.GetSafeHwnd());
    MoveWindow(lobby.GetSafeHwnd(), 60, 50, l.right - l.left, l.bottom - l.top, TRUE);
    RECT sheet{};
    bool lobbyEnabled = true;
    driver_.OnModal([&](HWND window) {
        GetWindowRect(window, &sheet);
        lobbyEnabled = IsWindowEnabled(lobby.GetSafeHwnd()) != FALSE;
        driver_.Click(driver_.Find(window, IDCANCEL));
    });
    lobby.OnMenuCommand(ID_OPTIONS_CONFIG_LOBBY);
    const RECT now = PlaceOf(lobby.GetSafeHwnd());
    EXPECT_NEAR((sheet.left + sheet.right) / 2, (now.left + now.right) / 2, 1);
    EXPECT_NEAR((sheet.top + sheet.bottom) / 2, (now.top + now.bottom) / 2, 1);
    EXPECT_FALSE(lobbyEnabled);
    EXPECT_TRUE(IsWindowEnabled(lobby.GetSafeHwnd()));
}

// A change of activation repaints the whole title, whose colour follows it.
TEST_F(LobbyMenusTest, ActivationRepaintsTheWholeTitle)
{
    CDialogLobby& lobby = Open();
    const LobbyLayout& layout = lobby.Layout();
    ASSERT_GE(layout.titlePos.x, 0);
    for (const WPARAM state : {WA_INACTIVE, WA_ACTIVE}) {
        driver_.Pump();
        RECT dirty{};
        ASSERT_FALSE(GetUpdateRect(lobby.GetSafeHwnd(), &dirty, FALSE));
        SendMessageA(lobby.GetSafeHwnd(), WM_ACTIVATE, state, 0);
        ASSERT_TRUE(GetUpdateRect(lobby.GetSafeHwnd(), &dirty, FALSE)) << state;
        EXPECT_LE(dirty.left, layout.titlePos.x);
        EXPECT_LE(dirty.top, layout.titlePos.y);
        EXPECT_GE(dirty.right, layout.titlePos.x + 500) << "the title's whole width";
    }
}

// Maximised the lobby hides the pin; restored it shows it again (the
// friends window there and "ShowTack" set).
TEST_F(LobbyMenusTest, MaximisingHidesThePinAndRestoringShowsIt)
{
    MakeFriends();
    mirrendel::WriteConfigLong(config_, file_, "Profile", "ShowTack", 1);
    mirrendel::WriteConfigLong(config_, file_, "Profile", "TackState", 0);
    CDialogLobby& lobby = Open();
    ASSERT_FALSE(lobby.FriendsSnapped());
    const HWND pin = lobby.SnapControl().GetSafeHwnd();
    EXPECT_TRUE(IsWindowVisible(pin));
    for (const bool maximized : {true, false, true}) {
        SendMessageA(lobby.GetSafeHwnd(), WM_COMMAND, IDC_LOBBY_MAXIMIZE, 0);
        ASSERT_EQ(lobby.IsMaximized(), maximized);
        EXPECT_EQ(IsWindowVisible(pin) != FALSE, !maximized) << maximized;
    }
    // A lobby already as big as the screen (a place kept from a maximised
    // one) hides its pin too when maximised, though its size stays.
    SendMessageA(lobby.GetSafeHwnd(), WM_COMMAND, IDC_LOBBY_MAXIMIZE, 0);
    ASSERT_FALSE(lobby.IsMaximized());
    MoveWindow(lobby.GetSafeHwnd(), 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
    EXPECT_TRUE(IsWindowVisible(pin));
    SendMessageA(lobby.GetSafeHwnd(), WM_COMMAND, IDC_LOBBY_MAXIMIZE, 0);
    ASSERT_TRUE(lobby.IsMaximized());
    EXPECT_FALSE(IsWindowVisible(pin));
    SendMessageA(lobby.GetSafeHwnd(), WM_COMMAND, IDC_LOBBY_MAXIMIZE, 0);
    EXPECT_TRUE(IsWindowVisible(pin));
    SendMessageA(lobby.GetSafeHwnd(), WM_COMMAND, IDC_LOBBY_MAXIMIZE, 0);
    // Without the friends window a restored lobby shows no pin.
    DestroyWindow(friends_.window);
    friends_.window = nullptr;
    SendMessageA(lobby.GetSafeHwnd(), WM_COMMAND, IDC_LOBBY_MAXIMIZE, 0);
    ASSERT_FALSE(lobby.IsMaximized());
    EXPECT_FALSE(IsWindowVisible(pin));
}

TEST_F(LobbyMenusTest, ClosingTheLobbyReleasesAndTellsTheSnappedWindow)
{
    MakeFriends();
    CDialogLobby& lobby = Open();
    ASSERT_TRUE(lobby.FriendsSnapped());
    g_snapNotes.clear();
    lobby.DestroyWindow();
    ASSERT_EQ(g_snapNotes.size(), 1u);
    EXPECT_EQ(g_snapNotes[0], 0u);
}

TEST_F(LobbyMenusTest, WithoutTheFriendsPlugInNothingSnaps)
{
    CDialogLobby& lobby = Open();
    EXPECT_EQ(lobby.FriendsWindow(), nullptr);
    EXPECT_FALSE(lobby.FriendsSnapped());
    lobby.ApplySnap();
    EXPECT_FALSE(lobby.FriendsSnapped());
    EXPECT_TRUE(g_snapNotes.empty());
}

} // namespace
