// The publisher-SDK room window with the fake game linkpeer: the option file
// rule, the master's publishing, the start request by room type, the launch
// over each link with the host or join information, no second launch, the
// end on the game's state or exit, and a refused set-info.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GoldenImage.h"
#include "LobbyTestSupport.h"
#include "StarterRoomTestSupport.h"
#include "Brasswick/CRegistry.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Mirrendel/DialogRoomSdk.h"
#include "Mirrendel/LobbyText.h"
#include "Ossary/Messages.h"
#include "clinkc/LinkObjects.h"
#include "clinkc/Spawn.h"

namespace sdktest {

namespace fs = std::filesystem;

// Each test drives the real room window on the driver's clock while the fake game runs as a
// separate process. The two sides meet in files and link objects named after the test's scope, so
// what the game received is checked by reading its output file and not by asking the room.
class SdkRoomTest : public startertest::StarterRoomTest<startertest::BoxedRoom<CDialogRoomSdk>> {
protected:
    explicit SdkRoomTest(const char* key = "LINKPEER") : StarterRoomTest(key) {}
    void Prepare() override
    {
        // Process id plus counter keeps scopes apart between parallel runs and between tests of
        // one run: process 812 gets sdk812_1, then sdk812_2. The output file takes its name from
        // the same scope.
        const std::string scope = "sdk" + std::to_string(getpid()) + "_" + std::to_string(++count_);
        // Both variables must be in the environment before a game starts, because a child process
        // inherits them only at its launch.
        setenv("CORVANE_LINK_SCOPE", scope.c_str(), 1);
        out_ = lobbytest::SharedHome() + "/" + scope + ".txt";
        setenv("LINKPEER_OUT", out_.c_str(), 1);
        // A file left by an earlier process with the same id would otherwise be read by Told() as
        // this game's output.
        fs::remove(out_);
        ASSERT_EQ(CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_INPROC_SERVER, IID_ICoSupportedGames,
                                   reinterpret_cast<void**>(&games_)),
                  S_OK);
        const std::string peer = MIRRENDEL_LINKPEER;
        // Both game keys point at the same executable. They are saved whichever key the fixture
        // runs under, so the derived pipe fixture needs no setup of its own.
        for (const char* game : {"LINKPEER", "LINKPIPE"}) {
            Save(game, "ExePath", fs::path(peer).parent_path().string() + "/");
            Save(game, "Exec", "linkpeer");
            Save(game, "CurrentGameRoomType", "");
        }
        dir_ = lobbytest::SharedHome() + "/sdk-games/";
        fs::create_directories(dir_);
        SetDirectory(key_, dir_);
        // The pages built from this file give the text "Yard 1": the edit box's default, then the
        // check box's state. The publishing and host tests below look for exactly that text, so a
        // changed default here breaks them.
        std::ofstream(dir_ + key_ + ".gsc") << "[PAGE_INFO] 1 0\n[PAGE_0] 2 60\nEDIT 4 4 100 20 0 1 L 1 D\n"
                                               "CHECKBOX 4 24 100 40 0 1 C 1 0\n[L]\nen=Name:|\n[D]\nen=Yard\n[C]\nen=FF\n";
    }
    void TearDown() override
    {
        // The base's teardown comes first, then leftover games are stopped before their link
        // objects are unlinked. The scope variable is cleared last, so these steps still run under
        // this test's scope.
        StarterRoomTest::TearDown();
        clinkc::StopStartedGames();
        clinkc::UnlinkScopeObjects();
        if (games_) games_->Release();
        unsetenv("CORVANE_LINK_SCOPE");
        unsetenv("LINKPEER_OUT");
    }
    void Save(const std::string& game, const char* key, const std::string& value)
    {
        lobbytest::Bstr g(game.c_str()), k(key), v(value.c_str());
        games_->SaveExtendedGameInfo(g.b, k.b, v.b);
    }
    static void SetDirectory(const std::string& game, const std::string& dir)
    {
        CRegistry r(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Oberane\\Tessary Games\\" + game).c_str(), true, KEY_ALL_ACCESS);
        ASSERT_TRUE(r.WriteString("directory", dir.c_str()));
    }
    // The file is read anew on each call, and a file not there yet gives an empty string, so the
    // function can be polled before the game has written a line.
    std::string Told()
    {
        std::ifstream in(out_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The user becomes the session's master: the pages turn editable.
    void BecomeMaster()
    {
        In(new CMessageTqNetInSessionMasterChanged(20, "erin", 0, "10.0.0.7", ""));
        // Boxes and messages from the join and the change of master are dropped, so a test counts
        // only what follows.
        room_->boxes.clear();
        sent_.clear();
    }
    // Serves the window on the window layer's clock (its timers) while the
    // game, a process of its own, runs in real time.
    template <class F>
    bool Run(F done, int ms = 10000)
    {
        // The limit counts steps, not milliseconds of window time: each step moves the window
        // clock by 20 ms and sleeps at least 1 ms. 10000 steps are thus 200 seconds for the room's
        // timers, but only some ten seconds or more for the game.
        for (int i = 0; i < ms && !done(); ++i) {
            driver_.Advance(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The condition is asked once more, so one that came true in the last step still counts.
        // It must therefore bear being called repeatedly.
        return done();
    }
    // The message is sent, not posted, so the handler has finished when this returns and no clock
    // needs to move.
    void Timer(UINT_PTR id) { SendMessageA(room_->GetSafeHwnd(), WM_TIMER, id, 0); }
    void Start() { In(new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 4000, "")); }

    // Static because gtest builds a new fixture object for each test; a plain member would give
    // them all the same scope.
    static inline int count_ = 0;
    ICoSupportedGames* games_ = nullptr;
    std::string out_, dir_;
};

TEST_F(SdkRoomTest, OptionFileUnderTheRoomKeyOrTheTwoGamesOwn)
{
    mirrendel::CGroupEntry session(mirrendel::GroupEntryInit{});
    session.SetGame("OTHER");
    SetDirectory("Harn_COOP", dir_ + "harn/");
    fs::create_directories(dir_ + "harn/");
    std::ofstream(dir_ + "harn/Harn_COOP.gsc") << "[PAGE_INFO] 0 0";
    // OTHER has no directory entry of its own, so its file can only be found in the folder of the
    // room's key. Harn_COOP above has both an entry and a file there.
    std::ofstream(dir_ + "OTHER.gsc") << "[PAGE_INFO] 0 0";
    EXPECT_EQ(room_->OptionFileFor(session), dir_ + "OTHER.gsc");
    session.SetGame("Harn_COOP");
    EXPECT_EQ(room_->OptionFileFor(session), dir_ + "harn/Harn_COOP.gsc");
    // A name that climbs out of the folder yields an empty path.
    session.SetGame("../OTHER");
    EXPECT_EQ(room_->OptionFileFor(session), "");
}

TEST_F(SdkRoomTest, MasterPublishesOnlyChanges)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(false));
    ASSERT_NE(room_->Pages(), nullptr);
    // Mode 1 is the member's read-only view, 0 the master's editable one; mode 2 appears while a
    // game runs.
    EXPECT_EQ(room_->Pages()->GetMode(), 1);
    BecomeMaster();
    EXPECT_EQ(room_->Pages()->GetMode(), 0);
    // The session already holds what the pages would build, so the timer has nothing to send.
    room_->Groups().Lookup(20)->SetInfo("Yard 1");
    Timer(CDialogRoomSdk::kPublishTimer);
    EXPECT_TRUE(Sent<CMessageTqNetOutSessionSetInfo>().empty());
    // Now the two differ, and the text sent is the pages' "Yard 1", not the session's "Docks 1":
    // for the master the pages are the source.
    room_->Groups().Lookup(20)->SetInfo("Docks 1");
    Timer(CDialogRoomSdk::kPublishTimer);
    auto sent = Sent<CMessageTqNetOutSessionSetInfo>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(mirrendel::S(sent[0]->GetInfo()), "Yard 1");
    // The base's timer 5 still re-sorts and publishes nothing.
    sent_.clear();
    Timer(5);
    EXPECT_TRUE(Sent<CMessageTqNetOutSessionSetInfo>().empty());
}

TEST_F(SdkRoomTest, MemberSeesTheSharedTextReadOnly)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(false));
    ASSERT_NE(room_->Pages(), nullptr);
    EXPECT_EQ(room_->Pages()->GetMode(), 1);
    In(new CMessageTqNetInSessionUpdateInfo(20, "Docks 1"));
    EXPECT_EQ(room_->Groups().Lookup(20)->GetInfo(), "Docks 1");
    // The pages took over the received text, since building it again gives the same string. Their
    // own default would have given "Yard 1".
    EXPECT_EQ(room_->Pages()->BuildConfig(false), "Docks 1");
    EXPECT_EQ(room_->TipFor(*room_->Groups().Lookup(20)), "Name: Docks\nFF\n");
}

// The pages take the status text's lower part and grow with the room; the
// game's end gives the status text its whole place back.
TEST_F(SdkRoomTest, PagesSitUnderTheStatusTextAndGrowWithTheRoom)
{
    // The size is fixed before the join, so the later growth of 100 by 50 is an exact difference.
    MoveWindow(room_->GetSafeHwnd(), 0, 0, 400, 300, TRUE);
    ASSERT_NO_FATAL_FAILURE(JoinSession(false));
    ASSERT_NE(room_->Pages(), nullptr);
    HWND status = driver_.Find(room_->GetSafeHwnd(), IDC_ROOM_STATUS);
    auto size = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    const SIZE pages = size(room_->Pages()->GetSafeHwnd());
    EXPECT_EQ(size(status).cy, 40);
    MoveWindow(room_->GetSafeHwnd(), 0, 0, 500, 350, TRUE);
    EXPECT_EQ(size(status).cy, 40);
    EXPECT_EQ(size(room_->Pages()->GetSafeHwnd()).cx, pages.cx + 100);
    EXPECT_EQ(size(room_->Pages()->GetSafeHwnd()).cy, pages.cy + 50);
    room_->OnGameEnd();
    EXPECT_EQ(room_->Pages(), nullptr);
    // The status text gets back its 40 plus the pages' height after the resize. Pages that were
    // 120 high at first would leave it at 40 + 120 + 50 = 210.
    EXPECT_EQ(size(status).cy, 40 + pages.cy + 50);
}

TEST_F(SdkRoomTest, RoomTypeFiveAsksForAClientHostBegin)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    EXPECT_EQ(room_->RoomType(), 5);
    room_->RequestGameStart();
    EXPECT_EQ(Sent<CMessageTqNetOutSessionBeginClientHostGame>().size(), 1u);
    EXPECT_EQ(Sent<CMessageTqNetOutSessionSetInfo>().size(), 1u); // the pages' text first
    sent_.clear();
    Save(key_, "CurrentGameRoomType", "6");
    // The saved type takes effect here through a fresh read of the settings, after which the same
    // request sends the plain begin message instead.
    room_->ReadProfileSettings();
    EXPECT_EQ(room_->RoomType(), 6);
    room_->RequestGameStart();
    EXPECT_TRUE(Sent<CMessageTqNetOutSessionBeginClientHostGame>().empty());
    EXPECT_EQ(Sent<CMessageTqNetOutSessionBeginGame>().size(), 1u);
}

TEST_F(SdkRoomTest, JoinsAsClientWithTheJoinInformation)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(false));
    In(new CMessageTqNetInSessionBeginClientHostGame(38, 0, 20, "Night Raid", "LINKPEER", "10.0.0.5", 4000));
    ASSERT_TRUE(Run([&] { return room_->LinkLaunched(); }, 10000)) << Told();
    // The launch and the game's output are awaited separately, because the game writes its line in
    // its own time after the room has launched it. The line joins session id, address, port, game
    // key and session name with "@".
    EXPECT_TRUE(Run([&] { return Told().find("join 20@10.0.0.5@4000@LINKPEER@Night Raid") != std::string::npos; }))
        << Told();
    EXPECT_NE(Told().find("started as child"), std::string::npos);
    EXPECT_TRUE(room_->boxes.empty());
}

TEST_F(SdkRoomTest, HostsOverSharedMemoryAndEndsOnTheGamesState)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    Start();
    ASSERT_TRUE(Run([&] { return room_->GameLaunched(); }, 10000)) << Told();
    ASSERT_NE(room_->Pages(), nullptr);
    EXPECT_EQ(room_->Pages()->GetMode(), 2); // read-only, values kept
    // The last part is the pages' text, so the options chosen in the room reach the hosting game.
    EXPECT_TRUE(Run([&] { return Told().find("host erin@0@4000@10.0.0.5@4000@Yard 1") != std::string::npos; }))
        << Told();
    // The game answers "done" and ends: timer 6 reads it and the room comes back.
    EXPECT_TRUE(Run([&] { return !room_->GameLaunched(); }, 10000));
    // Counted after the game has ended, so a relaunch on the way back to the room would show too.
    EXPECT_EQ(room_->Link().Launches(), 1);
}

TEST_F(SdkRoomTest, SecondStartDoesNotLaunchAgain)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(false));
    In(new CMessageTqNetInSessionBeginClientHostGame(38, 0, 20, "Night Raid", "LINKPEER", "10.0.0.5", 4000));
    ASSERT_TRUE(Run([&] { return room_->LinkLaunched(); }, 10000));
    // The session's start arrives while the link is already launched from the client-host begin,
    // and the count must stay at one.
    Start();
    EXPECT_EQ(room_->Link().Launches(), 1);
}

TEST_F(SdkRoomTest, FailedSetInfoIsReported)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    // Result 0 raises no box, while the nonzero result 3 below raises exactly one.
    In(new CMessageTqNetInSessionSetInfo(38, 0, 20));
    EXPECT_TRUE(room_->boxes.empty());
    In(new CMessageTqNetInSessionSetInfo(39, 3, 20));
    EXPECT_EQ(room_->boxes.size(), 1u);
}

// The list's tooltip of a session the user has not joined: its pages'
// description from the session's info text, as a person sees it.
TEST_F(SdkRoomTest, TooltipOfAListedSessionAsSeen)
{
    MoveWindow(lobbyWindow_, 0, 0, 480, 320, TRUE);
    MoveWindow(room_->GetSafeHwnd(), 0, 0, 480, 320, TRUE);
    ShowWindow(room_->GetSafeHwnd(), SW_SHOW);
    room_->Connect(1);
    // The group and session are built by hand instead of through JoinSession, which would join the
    // session; here it must only be listed.
    In(new CMessageTqNetInSessionNewBasicGroup("Games", 10, 0, 500, 0, 0, 0, "", 0, "", key_.c_str(), ""));
    room_->JoinGroup(10);
    In(new CMessageTqNetInSessionJoinSession(1, 0, 10));
    NewSession(1);
    room_->Groups().Lookup(20)->SetInfo("Docks 1");
    room_->SetViewMode(1);
    driver_.Pump();
    const int item = room_->FindItem(20);
    ASSERT_GE(item, 0);
    RECT r{};
    // LVM_GETITEMRECT reads the wanted part of the item from the left field and then overwrites
    // the whole rectangle, so this must be set before the call.
    r.left = LVIR_BOUNDS;
    SendMessageA(room_->List().GetSafeHwnd(), LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    driver_.MoveTo(room_->List().GetSafeHwnd(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The pointer has to rest longer than the tooltip's delay before the tip window shows.
    driver_.Advance(1500);
    driver_.Pump();
    HWND tip = FindWindowA("tooltips_class32", nullptr);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(IsWindowVisible(tip));
    char text[256] = {};
    GetWindowTextA(tip, text, sizeof text);
    EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(tip), std::string(MIRRENDEL_GOLDEN_DIR) + "/sdk_session_tip.png", 0))
        << text;
}

// Only the game key differs from the base fixture, and with it the link: the same executable is
// reached over a pipe instead of shared memory.
class SdkPipeRoomTest : public SdkRoomTest {
protected:
    SdkPipeRoomTest() : SdkRoomTest("LINKPIPE") {}
};

TEST_F(SdkPipeRoomTest, HostsOverThePipeAndEndsWithTheGame)
{
    ASSERT_NO_FATAL_FAILURE(JoinSession(true));
    EXPECT_FALSE(room_->Link().SharedMemoryMode());
    Start();
    ASSERT_TRUE(Run([&] { return room_->GameLaunched(); }, 10000)) << Told();
    // The same host line as over shared memory, so what the game is told does not depend on the
    // link.
    EXPECT_TRUE(Run([&] { return Told().find("host erin@0@4000@10.0.0.5@4000@Yard 1") != std::string::npos; }))
        << Told();
    EXPECT_TRUE(Run([&] { return !room_->GameLaunched(); }, 10000));
}

} // namespace sdktest
