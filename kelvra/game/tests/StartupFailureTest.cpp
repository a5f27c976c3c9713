// Start-up failures, each in a fresh process of its own (the managers are
// singletons and a failed start-up leaves them in memory on purpose).
#include "foundation/HvLog.h"
#include "game/OrlGameMgr.h"
#include "ui/OrlInputMgr.h"
#include "game/KelvraGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include "CorvaneBuildPaths.h"
#include "testsupport/TempFolder.h"

namespace {

std::string ReadFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The child works in its parent's folder (the test's), which the parent
// removes however the child ends.
void EnterTempFolder(const std::string& folder)
{
    const char* dir = folder.c_str();
    if (chdir(dir) != 0) std::_Exit(2);
    // The sample data folder, so that the steps before the one under test succeed.
    std::error_code ec;
    std::filesystem::copy(KELVRA_SAMPLE_DATA, "data", std::filesystem::copy_options::recursive, ec);
    setenv("CORVANE_HOME", dir, 1);
}

[[noreturn]] void LeaveTempFolder(int code)
{
    std::_Exit(code);
}

// Without the window class the display manager cannot make the game window:
// the UI step fails, is logged with its number, and no later step runs.
[[noreturn]] void FailAtTheUIStep(const std::string& folder)
{
    EnterTempFolder(folder);
    HvLog::CreateGlobal()->Open("Game.log");
    OrlGameMgr* game = OrlGameMgr::GetInstance();
    const int32_t r = game->Initialize(14, 0xC0000, 0xC0000, kGameTitle, 0, nullptr, nullptr, const_cast<char*>(""), 1);
    HvLog::Get()->Flush();
    const std::string log = ReadFile("Game.log");
    bool ok = r == -1;
    ok = ok && log.find("HvUIMgr::Initialize() : Could not initialize mDisplayMgr") != std::string::npos;
    ok = ok && log.find("OrlGameMgr::Initialize() : Could not initialize UI_MGR: -1\n") != std::string::npos;
    ok = ok && log.find("INPUT_MGR") == std::string::npos;
    ok = ok && !OrlInputMgr::GetInstance()->IsInitialized() && !game->IsInitialized();
    LeaveTempFolder(ok ? (r & 0xFF) : 1);
}

// A class of the game's name registered before: RunGame ends with -1, after
// opening "Game.log" in the user's state folder.
[[noreturn]] void FailAtTheWindowClass(const std::string& folder)
{
    EnterTempFolder(folder);
    RegisterGameWindowClass(nullptr, true);
    char line[] = "";
    const int32_t r = RunGame(nullptr, nullptr, line, 1);
    const std::string log = ReadFile((std::string(std::getenv("CORVANE_HOME")) + "/state/Game.log").c_str());
    const bool ok = r == -1 && log.find("RunGame: Could not register the window class") != std::string::npos;
    LeaveTempFolder(ok ? (r & 0xFF) : 1);
}

TEST(StartupFailureTest, FailingManagerStepIsLoggedAndBecomesTheExitCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testsupport::TempFolder folder{"kelvra_startup"};
    EXPECT_EXIT(FailAtTheUIStep(folder.path), ::testing::ExitedWithCode(255), "");
}

TEST(StartupFailureTest, WindowClassFailureEndsWithMinusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testsupport::TempFolder folder{"kelvra_startup"};
    EXPECT_EXIT(FailAtTheWindowClass(folder.path), ::testing::ExitedWithCode(255), "");
}

} // namespace
