// friends-preview, run as a person runs it: each window it draws, compared
// with a golden (the General and Network pages with the sheet's own), its
// refusals, and that it keeps to a home folder of its own.
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "FriendsTestSupport.h"
#include "GoldenImage.h"

namespace previewprogramtest {

namespace fs = std::filesystem;

// The program's exit code; headless and in UTC, with `home` as the caller's
// home and temporary folder.
int RunPreview(const std::string& arguments, const std::string& home)
{
    // No display of any kind (the test runner names SDL's dummy one), and a
    // program that waits for a person is cut off instead of holding the test.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TZ=UTC CORVANE_HOME='" + home +
                                "' TMPDIR='" + home + "' timeout 60 '" + FRIENDS_PREVIEW + "' " + arguments +
                                " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Drawn {
    const char* arguments;
    const char* golden;
};

TEST(PreviewProgram, DrawsEachWindowAsItsGolden)
{
    const Drawn cases[] = {
        {"settings 0", "config-general.png"},      {"settings 3", "config-network.png"},
        {"settings 1", "preview-display.png"},     {"settings 2", "preview-history-page.png"},
        {"history", "preview-history.png"},
    };
    testsupport::TempFolder out("friends-preview-out");
    for (const Drawn& c : cases) {
        const std::string png = out.path + "/drawn.png";
        fs::remove(png);
        ASSERT_EQ(RunPreview(c.arguments + std::string(" --png '") + png + "'", out.path), 0) << c.arguments;
        testsupport::Image drawn;
        std::string error;
        ASSERT_TRUE(testsupport::ReadPng(png, &drawn, &error)) << c.arguments << ": " << error;
        EXPECT_TRUE(testsupport::MatchesGolden(drawn, std::string(CORDELINE_GOLDEN_DIR) + "/" + c.golden, 0))
            << c.arguments;
    }
}

TEST(PreviewProgram, RefusesWhatItCannotShowAndLeavesTheHomeAlone)
{
    const std::pair<const char*, int> cases[] = {
        {"", 2},           {"chat", 2},           {"settings 4", 2}, {"settings 1 2", 2},
        {"history 1", 2},  {"history --png", 2},  {"history", 2}, // headless without --png
    };
    testsupport::TempFolder home("friends-preview-home");
    for (const auto& [arguments, code] : cases) EXPECT_EQ(RunPreview(arguments, home.path), code) << arguments;
    // Drawing writes settings and history, but in a home of the program's own
    // that it removes at its end.
    ASSERT_EQ(RunPreview("settings 2 --png '" + home.path + "/page.png'", home.path), 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(home.path)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"page.png"});
}

} // namespace previewprogramtest
