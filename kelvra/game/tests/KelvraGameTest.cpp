#include "GameTestEnvironment.h"

#include "framework/HvGameMessageMgr.h"
#include "game/KelvraGame.h"
#include "display/HvDisplaySceneInterface.h"
#include "display/OrlDisplayMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/PathMapper.h"
#include "core/UserFolders.h"
#include "testsupport/TempFolder.h"

namespace {

TEST(KelvraGameTest, MemdumpIsATokenOfItsOwnInAnyCase)
{
    struct Row {
        const char* line;
        bool on;
    } rows[] = {{"memdump", true},      {"MemDump", true},           {"-server memDUMP -x", true},
                {"  memdump  ", true},  {"-memdump", false},         {"memdumps", false},
                {"", false},            {"-mission a -toe b", false}};
    for (const Row& r : rows) EXPECT_EQ(CommandLineAsksMemoryLog(r.line), r.on) << r.line;
    EXPECT_FALSE(CommandLineAsksMemoryLog(nullptr));
}

// The frame pace: 16 ms unless the text is a whole number of 1 to 1000 ms.
TEST(KelvraGameTest, TheFramePaceIsSixteenMsUnlessAWholeNumberUpToASecondIsGiven)
{
    struct Row {
        const char* text;
        DWORD ms;
    } rows[] = {{"33", 33},  {"1", 1},    {"1000", 1000}, {"", 16},   {"0", 16},
                {"-5", 16},  {"1001", 16}, {"33ms", 16},  {"abc", 16}, {"99999999999999999999", 16}};
    for (const Row& r : rows) EXPECT_EQ(FramePaceMs(r.text), r.ms) << r.text;
    EXPECT_EQ(FramePaceMs(nullptr), 16u);
}

// The game folder is never written: the server's organisation files of a
// multiplayer mission go to the per-user data folder, whatever form the path
// takes (the organisation folder is the root's "\\data\\temp").
TEST(KelvraGameTest, OrganisationFilesGoToThePerUserFolder)
{
    // The mappings are the process's; the game the other tests share keeps its
    // log and saves in its own folder, so they go again at the end.
    struct Unmap {
        ~Unmap() { core::ClearUserFolders(); }
    } unmap;
    MapUserFiles();
    const std::string mine = core::UserDataFolder() + "/temp";
    EXPECT_TRUE(std::filesystem::is_directory(mine));
    EXPECT_EQ(core::ToHostPath("data\\temp\\Red_Avatar.toe"), mine + "/Red_Avatar.toe");
    EXPECT_EQ(core::ToHostPath(core::FullWindowsPath("data\\temp") + "\\Company3.toe"), mine + "/Company3.toe");
    EXPECT_EQ(core::HostPathForWrite("DATA\\Temp\\coop_avatar.toe"), mine + "/coop_avatar.toe");
}

TEST(KelvraGameTest, TheGamesStartUpPublishesTheDisplaysSceneInterface)
{
    OrlGameMgr& game = TheGame();
    HvDisplaySceneInterface* door = game.GetSceneInterface();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(HvSceneInterface::Get(), door) << "where the world and the simulation look for it";
}

TEST(KelvraGameTest, WindowMessagesBecomeGameMessagesOnlyWhileRunning)
{
    OrlGameMgr& game = TheGame();
    HWND window = OrlDisplayMgr::Existing()->GetWindow();
    ASSERT_NE(window, nullptr);
    MessageRecorder rec;
    rec.Listen({kMsgWindowFocus, kMsgAppActive, kMsgWindowChar});
    struct Row {
        UINT message;
        WPARAM wParam;
        uint16_t id;
        int32_t value;
    } rows[] = {{WM_SETFOCUS, 0, kMsgWindowFocus, 1},
                {WM_KILLFOCUS, 0, kMsgWindowFocus, 0},
                {WM_ACTIVATEAPP, 5, kMsgAppActive, 1},
                {WM_ACTIVATEAPP, 0, kMsgAppActive, 0},
                {WM_CHAR, 0x1E9, kMsgWindowChar, -23}}; // the low byte 0xE9 as a signed char
    for (const Row& r : rows) {
        rec.Clear();
        EXPECT_EQ(GameWindowProc(window, r.message, r.wParam, 0), 0);
        ASSERT_EQ(rec.Ids(), std::vector<uint16_t>{r.id}) << r.message;
        EXPECT_EQ(rec.seen[0].longs[0], r.value) << r.message;
    }
    game.Stop();
    rec.Clear();
    for (const Row& r : rows) EXPECT_EQ(GameWindowProc(window, r.message, r.wParam, 0), 0);
    EXPECT_TRUE(rec.seen.empty()) << "nothing is posted while the game is not running";
    game.Start();
    // Input focus and activation follow (their handlers ran above).
    GameWindowProc(window, WM_SETFOCUS, 0, 0);
    GameWindowProc(window, WM_ACTIVATEAPP, 1, 0);
    rec.Stop();
}

// The window procedure offers each message to the display while the game
// runs: the device answers the tracking sizes itself (the debounced size,
// focus and close are the display's own tests).
TEST(KelvraGameTest, WindowMessagesReachTheDisplayWhileRunning)
{
    OrlGameMgr& game = TheGame();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->IsReady());
    constexpr UINT kGetMinMaxInfo = 0x0024;
    struct MinMaxInfo {
        POINT reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
    } info{};
    game.Stop();
    GameWindowProc(display->GetWindow(), kGetMinMaxInfo, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.minTrackSize.x, 0) << "not while the game is stopped";
    game.Start();
    GameWindowProc(display->GetWindow(), kGetMinMaxInfo, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.minTrackSize.x, 100);
    EXPECT_EQ(info.minTrackSize.y, 100);
}

TEST(KelvraGameTest, QuitMessageStopsTheGameAndEndsTheDraining)
{
    OrlGameMgr& game = TheGame();
    MessageRecorder rec;
    rec.Listen({OrlGameMgr::kMsgQuit});
    EXPECT_TRUE(DrainWindowMessages()) << "nothing queued";
    PostQuitMessage(0);
    EXPECT_FALSE(DrainWindowMessages());
    EXPECT_FALSE(game.IsRunning());
    ASSERT_EQ(rec.Ids(), std::vector<uint16_t>{OrlGameMgr::kMsgQuit});
    EXPECT_TRUE(rec.seen[0].bools[0]);
    rec.Stop();
    game.Start();
}

TEST(KelvraGameTest, WindowClassIsRegisteredOnce)
{
    TheGame();
    EXPECT_EQ(RegisterGameWindowClass(nullptr, true), -1) << "the class exists already";
}

} // namespace

// Two games of one per-user state folder: the first writes "Game.log", the
// second (while the first runs) its own numbered log, so the first's is never
// rotated under it; once the first has ended, "Game.log" is free again.
TEST(KelvraGameTest, ASecondRunningGameWritesItsOwnNumberedLog)
{
    const testsupport::TempFolder temp{"kelvra-logclaim"};
    const std::string folder = temp.path;
    const std::string gameLog = folder + "/Game.log";
    int first = -1, second = -1, third = -1;
    EXPECT_EQ(ClaimGameLog(gameLog, &first), gameLog);
    EXPECT_GE(first, 0);
    EXPECT_EQ(ClaimGameLog(gameLog, &second), folder + "/Game.2.log");
    EXPECT_GE(second, 0);
    ::close(first);
    EXPECT_EQ(ClaimGameLog(gameLog, &third), gameLog);
    ::close(second);
    ::close(third);
    // A folder where no lock can be made keeps the one log, as before.
    int none = 0;
    EXPECT_EQ(ClaimGameLog("/nonexistent-corvane/Game.log", &none), "/nonexistent-corvane/Game.log");
    EXPECT_EQ(none, -1);
}
