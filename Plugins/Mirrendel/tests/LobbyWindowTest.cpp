// The lobby window with the plug-in's code linked in: its configuration
// objects and registry switches, the play-now page, the browser commands and
// button states, the one-time back-forward help, and what it sends the
// client's windows.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "LobbyTestSupport.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/DialogRoomDirectPlay.h"
#include "Mirrendel/DialogRoomHybridExe.h"
#include "Mirrendel/DialogRoom.h"
#include "Mirrendel/LobbyBrowser.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/MirrendelIds.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/CMessage.h"
#include "client/CTqNet.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

namespace {

using lobbytest::Bstr;

std::string LobbyTranslated(const char* key)
{
    return static_cast<const char*>(GetTranslator(mirrendel::ResourceModule())->Lookup(key));
}

void SetSwitch(const char* name, const DWORD* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (value) RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
    else RegDeleteValueA(key, name);
    RegCloseKey(key);
}

class LobbyWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lobbytest::StartForUser("bob", &app_, &config_));
        Bstr password("s3cret");
        app_->SetCurrentPassword(password.b);
        root_ = mirrendel::AppText(app_, &ICoAppInfo::GetAppUserProfilePath);
        userFile_ = mirrendel::AppText(app_, &ICoAppInfo::GetCurrentUserConfigFile);
        SetConfig("DynamicContent", "PlayNowURL", "https://play.example/%s/now?x=1");
        SetConfig("DynamicContent", "WhosOnURL", "https://play.example/whoson");
        mirrendel::WriteConfigLong(config_, userFile_, "Profile", "BackForwardHelp", 1);
        driver_.OnModal([this](HWND box) {
            char text[256] = {};
            GetWindowTextA(driver_.Find(box, IDC_MESSAGE_TEXT), text, sizeof text);
            boxes_.push_back(text);
            driver_.Click(driver_.Find(box, IDOK));
        });
    }
    void TearDown() override
    {
        if (lobby_ && lobby_->GetSafeHwnd()) lobby_->DestroyWindow();
        lobby_.reset();
        if (config_) config_->Release();
        if (app_) app_->Release();
        CoUninitialize();
    }
    void SetConfig(const char* section, const char* key, const char* value)
    {
        Bstr f((root_ + "Core\\Tq.ini").c_str()), s(section), k(key), v(value);
        ASSERT_EQ(config_->SetConfigStringEx(f.b, s.b, k.b, v.b), S_OK);
    }
    CDialogLobby& Open()
    {
        lobby_ = std::make_unique<CDialogLobby>();
        EXPECT_EQ(lobby_->Prepare(), S_OK);
        EXPECT_TRUE(lobby_->Create(IDD_LOBBY, nullptr));
        ShowWindow(lobby_->GetSafeHwnd(), SW_SHOW);
        driver_.Pump();
        return *lobby_;
    }
    bool Enabled(UINT command) { return lobby_->Toolbar().IsButtonEnabled(static_cast<int>(command)) != 0; }

    testsupport::WindowDriver driver_;
    ICoAppInfo* app_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    std::string root_, userFile_;
    std::unique_ptr<CDialogLobby> lobby_;
    std::vector<std::string> boxes_;
};

TEST_F(LobbyWindowTest, OpensOnThePlayNowPageWithoutThePassword)
{
    CDialogLobby& lobby = Open();
    EXPECT_EQ(lobby.CurrentView(), CDialogLobby::kBrowserView);
    ASSERT_NE(lobby.Browser(), nullptr);
    EXPECT_EQ(lobby.HomeAddress(), "https://play.example/en/now?x=1&username=bob&game=");
    EXPECT_EQ(lobby.Browser()->Address(), lobby.HomeAddress());
    lobby.HandleSwitch("sg", "Kelvra");
    EXPECT_EQ(lobby.GameKey(), "KELVRA");
    EXPECT_EQ(lobby.Browser()->Address(), "https://play.example/en/now?x=1&username=bob&game=kelvra");
    EXPECT_EQ(lobby.Browser()->Address().find("s3cret"), std::string::npos);
    // The page shows as its host and address, with the button to open it.
    char text[256] = {};
    GetWindowTextA(GetDlgItem(lobby.Browser()->GetSafeHwnd(), IDC_BROWSER_ADDRESS), text, sizeof text);
    EXPECT_EQ(std::string(text), "https://play.example/en/now?x=1&&username=bob&&game=kelvra"); // '&' shown as itself
    GetWindowTextA(GetDlgItem(lobby.Browser()->GetSafeHwnd(), IDC_BROWSER_TITLE), text, sizeof text);
    EXPECT_STREQ(text, "play.example");
    EXPECT_EQ(GetDlgCtrlID(lobby.Browser()->GetSafeHwnd()), IDC_LOBBY_BROWSER);
    // Other switches, or sg in capitals, change nothing.
    lobby.HandleSwitch("SG", "Other");
    lobby.HandleSwitch("xx", "Other");
    EXPECT_EQ(lobby.GameKey(), "KELVRA");
    lobby.SetConnectCall([](int, const std::string&, std::string&, HANDLE) { return true; });
    lobby.HandleSwitch("js", "kelvra|12");
    EXPECT_EQ(lobby.JoinTarget(), "KELVRA") << "the session id is not part of the target";
    EXPECT_EQ(lobby.SessionToJoin(), 12);
    EXPECT_NE(lobby.RoomWindow(), nullptr) << "Kelvra's hybrid-executable type has a room window";
    EXPECT_NE(dynamic_cast<CDialogRoomHybridExe*>(lobby.RoomWindow()), nullptr);
    EXPECT_EQ(lobby.HandledSwitches().size(), 2u);
}

// A friends list that starts while a room is open hears the player's status
// from the room, through the lobby's host.
TEST_F(LobbyWindowTest, TheFriendsListStartingHearsTheStatusFromTheRoom)
{
    lobbytest::ListeningHost friends;
    ASSERT_TRUE(friends.Connected());
    CDialogLobby& lobby = Open();
    lobby.SetHost(friends.host);
    lobby.SetConnectCall([](int, const std::string&, std::string&, HANDLE) { return true; });
    lobby.HandleSwitch("js", "kelvra|12");
    ASSERT_NE(lobby.RoomWindow(), nullptr);
    ASSERT_EQ(app_->SetCurrentStatus(3), S_OK);
    friends.heard.clear();
    lobby.OnPluginState(CLSID_FriendsPlugin, true);
    driver_.Pump();
    const std::vector<std::pair<UINT, LONG_PTR>> expected = {{4, 3}};
    EXPECT_EQ(friends.heard, expected);
    lobby_->DestroyWindow(); // before the host goes
}

TEST_F(LobbyWindowTest, EachGameTypeGetsItsStartersRoomWindow)
{
    CDialogLobby& lobby = Open();
    lobby.SetConnectCall([](int, const std::string&, std::string&, HANDLE) { return true; });
    lobby.HandleSwitch("js", "skirmish|4");
    EXPECT_NE(dynamic_cast<CDialogRoomDirectPlay*>(lobby.RoomWindow()), nullptr) << "a DirectPlay game";
}

TEST_F(LobbyWindowTest, BrowserCommandsFollowTheViewAndTheHistory)
{
    CDialogLobby& lobby = Open();
    CLobbyBrowser& browser = *lobby.Browser();
    // One page: Back cannot go back, Forward can go nowhere.
    EXPECT_FALSE(Enabled(ID_BROWSER_BACK));
    EXPECT_TRUE(Enabled(ID_BROWSER_FORWARD));
    browser.Navigate("https://play.example/second");
    EXPECT_TRUE(Enabled(ID_BROWSER_BACK)); // command 2 came with the new page
    lobby.OnBrowserCommand(ID_BROWSER_BACK);
    EXPECT_EQ(browser.Address(), lobby.HomeAddress());
    EXPECT_FALSE(Enabled(ID_BROWSER_BACK));
    lobby.OnBrowserCommand(ID_BROWSER_FORWARD);
    EXPECT_EQ(browser.Address(), "https://play.example/second");
    // No page ahead, in the browser view: Forward goes to the lobby view.
    lobby.OnBrowserCommand(ID_BROWSER_FORWARD);
    EXPECT_EQ(lobby.CurrentView(), CDialogLobby::kLobbyView);
    EXPECT_TRUE(Enabled(ID_BROWSER_BACK));
    EXPECT_FALSE(Enabled(ID_BROWSER_FORWARD));
    EXPECT_FALSE(Enabled(ID_BROWSER_REFRESH));
    EXPECT_FALSE(IsWindowVisible(browser.GetSafeHwnd()));
    // Back in the lobby view shows the browser again without going back.
    const size_t loads = browser.Loads();
    lobby.OnBrowserCommand(ID_BROWSER_BACK);
    EXPECT_EQ(lobby.CurrentView(), CDialogLobby::kBrowserView);
    EXPECT_EQ(browser.Address(), "https://play.example/second");
    EXPECT_EQ(browser.Loads(), loads);
    EXPECT_TRUE(IsWindowVisible(browser.GetSafeHwnd()));
    // The same view again changes nothing.
    RECT before{}, after{};
    GetWindowRect(browser.GetSafeHwnd(), &before);
    lobby.SetView(CDialogLobby::kBrowserView);
    GetWindowRect(browser.GetSafeHwnd(), &after);
    EXPECT_TRUE(before.left == after.left && before.top == after.top && before.right == after.right &&
                before.bottom == after.bottom);
    // Home goes to the home address; Refresh reloads; commands past Options do nothing.
    lobby.OnBrowserCommand(ID_BROWSER_HOME);
    EXPECT_EQ(browser.Address(), lobby.HomeAddress());
    const size_t reloads = browser.Loads();
    lobby.OnBrowserCommand(ID_BROWSER_REFRESH);
    EXPECT_EQ(browser.Loads(), reloads + 1);
    lobby.OnBrowserCommand(ID_BROWSER_LAST);
    EXPECT_EQ(browser.Address(), lobby.HomeAddress());
}

struct StateCase {
    bool lobbyView;
    bool roomOpen;
    int command;
    bool enable;
    UINT button;
    bool enabled;
};

class CommandStateTest : public LobbyWindowTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(CommandStateTest, TheButtonRulesHold)
{
    const StateCase& c = GetParam();
    CDialogLobby& lobby = Open();
    lobby.SetRoomWindowOpen(c.roomOpen);
    if (c.lobbyView) lobby.SetView(CDialogLobby::kLobbyView);
    lobby.OnCommandStateChange(c.command, c.enable);
    EXPECT_EQ(Enabled(c.button), c.enabled);
}

const StateCase kStates[] = {
    {false, false, 1, true, ID_BROWSER_FORWARD, true},
    {false, false, 1, false, ID_BROWSER_FORWARD, false},
    {false, true, 1, false, ID_BROWSER_FORWARD, true}, // Forward returns to the room
    {true, true, 1, false, ID_BROWSER_FORWARD, false},
    {false, false, 2, true, ID_BROWSER_BACK, true},
    {false, false, 2, false, ID_BROWSER_BACK, false},
    {true, false, 2, false, ID_BROWSER_BACK, true}, // Back returns to the browser view
    {false, false, 3, false, ID_BROWSER_BACK, false}, // other commands: nothing
};

INSTANTIATE_TEST_SUITE_P(States, CommandStateTest, ::testing::ValuesIn(kStates));

TEST_F(LobbyWindowTest, TheBackForwardHelpShowsOnceWithARoomWindow)
{
    CDialogLobby& lobby = Open();
    EXPECT_TRUE(lobby.BackForwardHelpPending());
    lobby.OnBrowserCommand(ID_BROWSER_BACK); // no room window yet
    EXPECT_TRUE(boxes_.empty());
    lobby.SetRoomWindowOpen(true);
    lobby.OnBrowserCommand(ID_BROWSER_HOME);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Back shows the web page again; Forward brings you back to the game room.");
    lobby.OnBrowserCommand(ID_BROWSER_BACK);
    EXPECT_EQ(boxes_.size(), 1u);
    LONG stored = -1;
    EXPECT_EQ(mirrendel::ReadConfigLong(config_, userFile_, "Profile", "BackForwardHelp", stored), S_OK);
    EXPECT_EQ(stored, 0);
    // Nor after a restart.
    lobby.DestroyWindow();
    CDialogLobby& again = Open();
    EXPECT_FALSE(again.BackForwardHelpPending());
}

TEST_F(LobbyWindowTest, FriendsWhosOnHelpAndCloseReachTheClientsWindows)
{
    struct Seen {
        UINT message;
        std::string text;
    };
    static std::vector<Seen> seen;
    seen.clear();
    lobbytest::ClientWindowsProc() = [](HWND, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_APP_RUN_COMMAND) seen.push_back({m, reinterpret_cast<const char*>(l)});
        else if (m == WM_APP_OPEN_ADDRESS || m == WM_APP_OPEN_HELP) seen.push_back({m, reinterpret_cast<const char*>(w)});
        else if (m == RegisterWindowMessageA("{A042F56A-89B1-405f-96F9-9130FB34F7E2}"))
            seen.push_back({m, *reinterpret_cast<const CLSID*>(w) == CLSID_CoMirrendel ? "lobby" : "other"});
    };
    CDialogLobby& lobby = Open();
    // Without the client's windows nothing is sent and nothing fails.
    lobby.OnBrowserCommand(ID_BROWSER_FRIENDS);
    lobby.OnBrowserCommand(ID_BROWSER_WHOSON);
    EXPECT_TRUE(seen.empty());
    HWND bar = lobbytest::MakeClientWindow(kButtonBarClass);
    HWND main = lobbytest::MakeClientWindow(kMainWindowClass);
    ASSERT_TRUE(bar && main);
    lobby.OnBrowserCommand(ID_BROWSER_FRIENDS);
    lobby.OnBrowserCommand(ID_BROWSER_WHOSON);
    lobby.OnBrowserCommand(ID_BROWSER_HELP);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_APP_RUN_COMMAND);
    EXPECT_EQ(seen[0].text, "-f");
    EXPECT_EQ(seen[1].message, WM_APP_OPEN_ADDRESS);
    EXPECT_EQ(seen[1].text, "https://play.example/whoson");
    EXPECT_EQ(seen[2].message, WM_APP_OPEN_HELP);
    EXPECT_EQ(seen[2].text, "lobby/index.html");
    // Close posts the closed notice with the lobby's class identifier.
    driver_.Click(GetDlgItem(lobby.GetSafeHwnd(), IDC_LOBBY_CLOSE));
    driver_.Pump();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].text, "lobby");
    // Enter and Escape never close the window.
    driver_.Key(VK_RETURN);
    driver_.Key(VK_ESCAPE);
    EXPECT_TRUE(IsWindow(lobby.GetSafeHwnd()));
    DestroyWindow(bar);
    DestroyWindow(main);
    lobbytest::ClientWindowsProc() = nullptr;
}

struct SwitchValueCase {
    bool present;
    DWORD value;
    bool off;
};

class RegistrySwitchTest : public LobbyWindowTest, public ::testing::WithParamInterface<SwitchValueCase> {};

TEST_P(RegistrySwitchTest, OnlyExactlyOneSwitchesOff)
{
    const SwitchValueCase& c = GetParam();
    SetSwitch("NoSkinDownload", c.present ? &c.value : nullptr);
    SetSwitch("NoSkinChange", c.present ? &c.value : nullptr);
    CDialogLobby lobby;
    ASSERT_EQ(lobby.Prepare(), S_OK);
    EXPECT_EQ(lobby.SkinDownloadsOff(), c.off);
    EXPECT_EQ(lobby.SkinChangeOff(), c.off);
    SetSwitch("NoSkinDownload", nullptr);
    SetSwitch("NoSkinChange", nullptr);
}

const SwitchValueCase kSwitchValues[] = {{false, 0, false}, {true, 0, false}, {true, 1, true}, {true, 2, false},
                                         {true, 0xFFFFFFFF, false}};

INSTANTIATE_TEST_SUITE_P(Values, RegistrySwitchTest, ::testing::ValuesIn(kSwitchValues));

// Joining: the text names a game (or a chain of room types) and perhaps a
// session; the game's type decides whether a room window opens; the
// workers "SelectArena" asks for connect the services.
struct GameJoinCase {
    const char* text;
    const DWORD* selectArena; // nullptr: the value is missing
    bool connects;            // what the connect call answers
    HRESULT result;
    const char* boxKey; // nullptr: no box
    bool room;
    const char* gameKey;
    const char* target;
    long session;
    std::vector<std::string> children;
    std::vector<int> modes; // the workers' modes that called, sorted
};

const DWORD kSelectArenaLobby = 1, kSelectArenaBoth = 2;

class JoinGameTest : public LobbyWindowTest, public ::testing::WithParamInterface<GameJoinCase> {};

TEST_P(JoinGameTest, OpensTheRoomOrSaysWhy)
{
    const GameJoinCase& c = GetParam();
    SetSwitch("SelectArena", c.selectArena);
    CDialogLobby& lobby = Open();
    std::mutex lock;
    std::vector<int> modes;
    std::vector<std::string> texts;
    std::atomic<size_t> calls{0};
    lobby.SetConnectCall([&](int mode, const std::string& text, std::string&, HANDLE stop) {
        {
            std::lock_guard lk(lock);
            modes.push_back(mode);
            texts.push_back(text);
        }
        // With two workers neither answers before both have called, so
        // that the lobby closing cannot stop the second before its call.
        ++calls;
        while (calls < c.modes.size() && WaitForSingleObject(stop, 5) == WAIT_TIMEOUT) {
        }
        return c.connects;
    });
    EXPECT_EQ(lobby.JoinGame(c.text), c.result);
    if (c.boxKey) EXPECT_EQ(boxes_, (std::vector<std::string>{LobbyTranslated(c.boxKey)}));
    else EXPECT_EQ(boxes_, std::vector<std::string>{});
    EXPECT_EQ(lobby.RoomWindow() != nullptr, c.room);
    EXPECT_EQ(lobby.CurrentView(), c.room ? CDialogLobby::kLobbyView : CDialogLobby::kBrowserView);
    EXPECT_EQ(lobby.GameKey(), c.gameKey);
    EXPECT_EQ(lobby.JoinTarget(), c.target);
    EXPECT_EQ(lobby.SessionToJoin(), c.session);
    EXPECT_EQ(lobby.ChildGames(), c.children);
    EXPECT_TRUE(IsWindowEnabled(lobby.GetSafeHwnd()));
    // Once connected, the popup waits for the facade's connection message.
    EXPECT_EQ(GetStatusPopupManager()->IsOpen(), c.room);
    if (c.room) {
        EXPECT_EQ(GetStatusPopupManager()->PopupText().Str(),
                  LobbyTranslated("DialogLobby.General.LaunchingSession"));
        EXPECT_EQ(lobby.RoomWindow()->RoomTypeKeys(), c.target);
        EXPECT_EQ(lobby.RoomWindow()->StartGroup(), c.session);
        EXPECT_TRUE(IsWindowVisible(lobby.RoomWindow()->GetSafeHwnd()));
    }
    // Closing the lobby ends the workers: then every call has been made.
    lobby_->DestroyWindow();
    lobby_.reset();
    EXPECT_FALSE(GetStatusPopupManager()->IsOpen());
    std::sort(modes.begin(), modes.end());
    EXPECT_EQ(modes, c.modes);
    for (const std::string& t : texts) EXPECT_EQ(t, c.target);
    SetSwitch("SelectArena", nullptr);
}

const GameJoinCase kGameJoins[] = {
    {"kelvra|12", nullptr, true, S_OK, nullptr, true, "KELVRA", "KELVRA", 12, {}, {0}},
    {"kelvra|12", &kSelectArenaLobby, true, S_OK, nullptr, true, "KELVRA", "KELVRA", 12, {}, {1}},
    {"kelvra", &kSelectArenaBoth, true, S_OK, nullptr, true, "KELVRA", "KELVRA", 0, {}, {0, 1}},
    // A chain of room types: the game is their parent.
    {"kelvra_ctf|kelvra_arena", nullptr, true, S_OK, nullptr, true, "KELVRA", "KELVRA_CTF|KELVRA_ARENA", 0,
     {"KELVRA_CTF", "KELVRA_ARENA"}, {0}},
    // A cut session id names no session.
    {"kelvra|kelvra_ctf|7x", nullptr, true, S_OK, nullptr, true, "KELVRA", "KELVRA|KELVRA_CTF", 0, {"KELVRA_CTF"},
     {0}},
    // A chain naming an unknown game stops quietly.
    {"kelvra_ctf|nope", nullptr, true, S_FALSE, nullptr, false, "", "KELVRA_CTF|NOPE", 0, {"KELVRA_CTF"}, {}},
    // The connection fails: one box, from the worker, and no room.
    {"kelvra|5", nullptr, false, static_cast<HRESULT>(0x80040901), "DialogLobby.General.SessionError", false,
     "KELVRA", "KELVRA", 5, {}, {0}},
    // A game of its own program has no room window.
    {"solo", nullptr, true, static_cast<HRESULT>(0x8004080A), "DialogLobby.General.GameTypeInvalid", false, "SOLO",
     "SOLO", 0, {}, {}},
    {"nope|3", nullptr, true, S_FALSE, "DialogLobby.General.InvalidGame", false, "NOPE", "NOPE", 3, {}, {}},
    {"kel vra|3", nullptr, true, S_FALSE, "DialogLobby.General.InvalidGame", false, "", "", 0, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, JoinGameTest, ::testing::ValuesIn(kGameJoins));

TEST_F(LobbyWindowTest, AServiceThatNeverAnswersLeavesTheWindowUsable)
{
    CDialogLobby& lobby = Open();
    lobby.SetConnectWaitMs(300);
    // The call ends only when its worker is stopped, as the lobby closes.
    lobby.SetConnectCall([](int, const std::string&, std::string&, HANDLE stop) {
        WaitForSingleObject(stop, INFINITE);
        return false;
    });
    EXPECT_EQ(lobby.JoinGame("kelvra|9"), S_OK);
    ASSERT_NE(lobby.RoomWindow(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(lobby.GetSafeHwnd()));
    EXPECT_FALSE(GetStatusPopupManager()->IsOpen());
    EXPECT_TRUE(boxes_.empty());
    // Joining again stops the waiting workers and starts new ones.
    lobby.SetConnectCall([](int, const std::string&, std::string&, HANDLE) { return true; });
    EXPECT_EQ(lobby.JoinGame("kelvra|10"), S_OK);
    ASSERT_NE(lobby.RoomWindow(), nullptr);
    EXPECT_EQ(lobby.RoomWindow()->StartGroup(), 10);
    // The session service's login ends the lobby's popup; the room, told to
    // start, shows its own while it joins the session.
    EXPECT_EQ(GetStatusPopupManager()->PopupText().Str(), LobbyTranslated("DialogLobby.General.LaunchingSession"));
    CMessage login(85);
    lobby.OnObserverUpdate(85, &login);
    EXPECT_NE(lobby.ConnectionFlags(), 0);
    EXPECT_EQ(GetStatusPopupManager()->PopupText().Str(), LobbyTranslated("DialogSession.Status.JoiningGroup"));
    lobby.CloseRoomWindow(false);
    EXPECT_EQ(lobby.RoomWindow(), nullptr);
}

TEST_F(LobbyWindowTest, TheGamesDataAddressComesFromTqIni)
{
    SetConfig("Games", "VantorGamesDataURL", "http://127.0.0.1:1/games/");
    CDialogLobby lobby;
    ASSERT_EQ(lobby.Prepare(), S_OK);
    EXPECT_EQ(lobby.GamesDataAddress(), "http://127.0.0.1:1/games/");
    EXPECT_EQ(lobby.RootFolder(), root_);
}

} // namespace

namespace {

// The lobby opens centred on the screen the first time, then where the user
// left it (two clients on one desktop no longer open one above the other
// once one is moved).
TEST_F(LobbyWindowTest, OpensCentredThenWhereTheUserLeftIt)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, root_.c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "DPLobbyWndPlacement"); // a place left by another test's lobby
        RegCloseKey(key);
    }
    Open();
    RECT r{};
    GetWindowRect(lobby_->GetSafeHwnd(), &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    EXPECT_EQ(r.left, std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2));
    EXPECT_EQ(r.top, std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2));
    MoveWindow(lobby_->GetSafeHwnd(), 37, 41, w, h, TRUE);
    lobby_->DestroyWindow();
    driver_.Pump();
    Open();
    GetWindowRect(lobby_->GetSafeHwnd(), &r);
    EXPECT_EQ(r.left, 37);
    EXPECT_EQ(r.top, 41);
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_EQ(r.bottom - r.top, h);
}

TEST_F(LobbyWindowTest, SplitterPositionsPersistWithTheirDefaults)
{
    for (const char* key : {"VSplitterPos", "HSplitterPos_Game", "HSplitterPos_Folder"}) {
        Bstr f(userFile_.c_str()), s("Profile"), k(key);
        config_->DeleteConfigKeyEx(f.b, s.b, k.b);
    }
    mirrendel::SplitterPositions read = mirrendel::LoadSplitterPositions(config_, userFile_);
    EXPECT_EQ(read.vertical, 0);
    EXPECT_EQ(read.gamePanel, 240);
    EXPECT_EQ(read.folderList, 240);
    mirrendel::SaveSplitterPositions(config_, userFile_, {-35, 180, 300});
    read = mirrendel::LoadSplitterPositions(config_, userFile_);
    EXPECT_EQ(read.vertical, -35);
    EXPECT_EQ(read.gamePanel, 180);
    EXPECT_EQ(read.folderList, 300);
}

} // namespace

namespace {

// A message that counts its living copies: the facade posts copies.
class CountedMessage : public CMessage {
public:
    CountedMessage() : CMessage(4711) { ++alive; }
    ~CountedMessage() override { --alive; }
    CMessage* CreateCopy() override { return new CountedMessage; }
    static inline int alive = 0;
};

TEST_F(LobbyWindowTest, TheFacadesMessagesAreFreedByTheWindow)
{
    Open();
    {
        CountedMessage original;
        TqNetInstance()->AddMessage(original);
        TqNetInstance()->AddMessage(original);
        // A copy for each of the three observers: the lobby, its chat panel and its player list.
        EXPECT_EQ(CountedMessage::alive, 7);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (CountedMessage::alive > 1 && std::chrono::steady_clock::now() < until) {
            driver_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(CountedMessage::alive, 1);
    }
    EXPECT_EQ(CountedMessage::alive, 0);
}

} // namespace
