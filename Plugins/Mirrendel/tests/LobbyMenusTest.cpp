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
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/MirrendelModule.h"
#include "com/ConnectionPoint.h"
#include "testsupport/WindowDriver.h"
#include "ui/Menu.h"

namespace {

using lobbytest::Bstr;

// The friends plug-in as the lobby sees it: event 8 at its class gives its window.
class StandInFriends final : public IHostEvents {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IHostEvents) {
            *out = static_cast<IHostEvents*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT OnEvent(const CLSID* dest, UINT event, LONG_PTR* p1, LONG_PTR*) override
    {
        if (!dest || !(*dest == CLSID_FriendsPlugin)) return S_FALSE;
        if (event != 8 || !p1 || !window) return E_FAIL;
        *reinterpret_cast<HWND*>(p1) = window;
        return S_OK;
    }
    HRESULT OnPTMEvent(UINT, LONG_PTR*) override { return S_FALSE; }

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
