// The game link against the fake game: a lobby already registered keeps the
// link closed, one launch per game, the command's '|' only before extra
// words, a stop of a closed link, and the game's end reaching the lobby
// window as 0x464 over either link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Mirrendel/GameLink.h"
#include "clinkc/SharedMemory.h"
#include "clinkc/Spawn.h"
#include "CorvaneBuildPaths.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "win/WindowClass.h"

namespace gamelinktest {

namespace fs = std::filesystem;
using mirrendel::CGameLink;

// Fixture with a lobby window, a link and a catalogue that knows the one game "PEER". Tests start
// the link on window_, launch the linkpeer program through it, and call PollLaunch until the game
// has registered, since a launch first answers Pending. Messages the link posts wait in this
// thread's queue until EndPosted reads them.
class GameLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int count = 0;
        // The process id and a counter make the scope name, so a second test in process 4711 gets
        // "gl4711_2". Tests run one after another or in parallel processes therefore do not meet
        // each other's link objects. It has to be set before a test starts the link.
        setenv("CORVANE_LINK_SCOPE", ("gl" + std::to_string(getpid()) + "_" + std::to_string(++count)).c_str(), 1);
        // Registered once per process, because a second RegisterClassExA with the same name fails.
        // The static keeps the first result for later tests.
        static const bool registered = [] {
            WNDCLASSEXA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "GameLinkLobby";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        window_ = CreateWindowExA(0, "GameLinkLobby", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        // Any game but PEER gets an empty answer. For PEER, "ExePath" gives the folder of the test
        // peer and any other key gives the file name, which together make the command checked
        // below.
        link_.SetCatalogue([](const std::string& game, const char* key) -> std::string {
            if (game != "PEER") return {};
            if (std::string(key) == "ExePath") return fs::path(MIRRENDEL_LINKPEER).parent_path().string();
            return "linkpeer";
        });
    }
    void TearDown() override
    {
        // The link stops first, while the window it posts to still exists. The scope variable goes
        // last, after the scope's objects have been unlinked.
        link_.Stop();
        clinkc::StopStartedGames();
        DestroyWindow(window_);
        clinkc::UnlinkScopeObjects();
        unsetenv("CORVANE_LINK_SCOPE");
    }
    // Tests the condition, then sleeps 5 ms, so the default 10000 ms means 2000 tries. Time spent
    // inside done() comes on top. With ms below 5 there is no try at all and the answer is false.
    template <class F>
    static bool WaitFor(F done, int ms = 10000)
    {
        for (int i = 0; i < ms / 5; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Empties the whole queue of this thread, not just up to the first match, and dispatches
    // nothing. Because messages are removed, a found end is reported by one call and not by the
    // next.
    bool EndPosted()
    {
        MSG msg;
        bool ended = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ended = ended || (msg.hwnd == window_ && msg.message == mirrendel::WM_GAME_LINK_ENDED);
        return ended;
    }

    HWND window_ = nullptr;
    CGameLink link_;
};

TEST_F(GameLinkTest, AnotherLobbyKeepsTheSharedLinkClosed)
{
    // Stands in for another lobby: its post under the same name is what makes the Start below
    // answer false.
    clinkc::CSharedMemory other("TqClient", clinkc::OwnToken());
    ASSERT_TRUE(other.Post(1, "", ""));
    EXPECT_FALSE(link_.Start("1.0", window_));
    EXPECT_FALSE(link_.IsOpen());
    // The refused start leaves the version at "2.0" and does not take over the "1.0" it was given.
    EXPECT_EQ(link_.Version(), "2.0");
}

TEST_F(GameLinkTest, StopOfAClosedLinkIsTrue)
{
    // True means there was nothing to close. Stopping an open link answers false, as the second
    // Stop shows, so the result must not be read as success or failure.
    EXPECT_TRUE(link_.Stop());
    ASSERT_TRUE(link_.Start("1.0", window_));
    EXPECT_FALSE(link_.Stop());
    EXPECT_TRUE(link_.Stop());
}

TEST_F(GameLinkTest, LaunchTwiceStartsOnceAndBarOnlyBeforeExtraWords)
{
    ASSERT_TRUE(link_.Start("1.0", window_));
    // An empty first argument fails at once and does not count as a launch.
    EXPECT_EQ(link_.LaunchGame("", "PEER", ""), CGameLink::Launch::Failed);
    ASSERT_EQ(link_.LaunchGame("PEER", "PEER", ""), CGameLink::Launch::Pending);
    EXPECT_EQ(link_.LastCommand().find('|'), std::string::npos);
    // Without extra words the command is the bare path: folder, separator, file name.
    EXPECT_EQ(link_.LastCommand(), (fs::path(MIRRENDEL_LINKPEER).parent_path() / "linkpeer").string());
    // linkpeer takes --name PEER from nowhere: its default name is "linkpeer".
    link_.Stop();
    ASSERT_TRUE(link_.Start("1.0", window_));
    // The earlier Stop ended the first launch, so the same game starts again here and answers
    // Pending, not Running.
    ASSERT_EQ(link_.LaunchGame("PEER", "PEER", "--name PEER"), CGameLink::Launch::Pending);
    EXPECT_NE(link_.LastCommand().find("linkpeer|--name PEER"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return link_.PollLaunch() == CGameLink::Launch::Running; }));
    EXPECT_EQ(link_.LaunchGame("PEER", "PEER", "--name PEER"), CGameLink::Launch::Running);
    // Two Pending launches make 2. The failed one and the repeat while running add nothing, and
    // the count survives Stop and Start.
    EXPECT_EQ(link_.Launches(), 2);
}

TEST_F(GameLinkTest, GameThatNeverRegistersFailsOnTheClock)
{
    auto now = std::chrono::steady_clock::now();
    // The lambda holds now by reference, so adding to it moves the link's time with no real
    // waiting.
    link_.SetClock([&] { return now; });
    ASSERT_TRUE(link_.Start("1.0", window_));
    ASSERT_EQ(link_.LaunchGame("PEER", "PEER", "--never --live 2000"), CGameLink::Launch::Pending);
    EXPECT_EQ(link_.PollLaunch(), CGameLink::Launch::Pending);
    // Pending at 0 s and Failed at 31 s puts the limit between the two. A longer limit in the link
    // needs a larger step here.
    now += std::chrono::seconds(31);
    EXPECT_EQ(link_.PollLaunch(), CGameLink::Launch::Failed);
}

// A game already running in another process, its window offered under the
// title its installation names, is woken instead of started again, and the
// link's show command minimises its window there.
TEST_F(GameLinkTest, AGameRunningElsewhereIsWokenNotStartedAndMinimised)
{
    testsupport::TempHome home("gamelink-far");
    // The process id keeps the title apart from windows of other test runs.
    const std::string title = "PeerWindow" + std::to_string(getpid());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary Games\\PEER", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating null, which REG_SZ data is expected to include.
    RegSetValueExA(key, "window", 0, REG_SZ, reinterpret_cast<const BYTE*>(title.c_str()), DWORD(title.size() + 1));
    RegCloseKey(key);
    const std::string out = home.path + "/peer.txt";
    // Reopens and reads the whole file on each try, since the peer is still writing it from
    // another process.
    const auto told = [&](const char* line) {
        return WaitFor([&] {
            std::ifstream in(out);
            return std::string(std::istreambuf_iterator<char>(in), {}).find(line) != std::string::npos;
        });
    };
    // Started through clinkc directly, not by link_, so the link has no record of this game.
    ASSERT_GT(clinkc::SpawnGame(std::string(MIRRENDEL_LINKPEER) + "|--never --name PEER --live 30000 --window " + title +
                                " --out " + out),
              0);
    // The window must be on offer before the launch below. Otherwise the link could miss it and
    // start a second game.
    ASSERT_TRUE(told("window offered"));
    ASSERT_TRUE(link_.Start("1.0", window_));
    // Running comes straight away, without Pending and PollLaunch.
    EXPECT_EQ(link_.LaunchGame("PEER", "PEER", ""), CGameLink::Launch::Running);
    EXPECT_EQ(link_.Launches(), 0) << "nothing started again";
    EXPECT_TRUE(told("woken"));
    EXPECT_EQ(link_.ShowGameWindow(SW_MINIMIZE), 1);
    EXPECT_TRUE(told("minimised"));
}

class GameLinkEndTest : public GameLinkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GameLinkEndTest, EndOfTheGameReachesTheLobbyWindow)
{
    const std::string version = GetParam();
    ASSERT_TRUE(link_.Start(version, window_));
    // The peer has to use the same kind of link as the lobby. "2.0" needs "--link pipe", while
    // "1.0" works with the peer's default.
    const std::string words = version == "1.0" ? "--name PEER --exit 0" : "--link pipe --name PEER --exit 0";
    ASSERT_EQ(link_.LaunchGame("PEER", "PEER", words), CGameLink::Launch::Pending);
    ASSERT_TRUE(WaitFor([&] { return link_.PollLaunch() == CGameLink::Launch::Running; }));
    ASSERT_TRUE(link_.SendHostInfo("erin", "PEER", "a b", "10.0.0.5", 4000, ""));
    EXPECT_TRUE(WaitFor([&] { return EndPosted(); }));
}
// The name comes from the first character alone: '1' gives SharedMemory, anything else Pipe. Names
// must be unique within a suite, so a third version would need its own branch.
INSTANTIATE_TEST_SUITE_P(Links, GameLinkEndTest, ::testing::Values("1.0", "2.0"),
                         [](const auto& info) { return std::string(info.param[0] == '1' ? "SharedMemory" : "Pipe"); });

} // namespace gamelinktest
