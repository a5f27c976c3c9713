// The UI's console commands: what each line posts to the local player, the
// plain-name check of the names typed at the console and the gamma's
// reading and range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestEnv.h"
#include "foundation/HvConsole.h"
#include "ui/OrlUIConsole.h"
#include "ui/OrlUIMgr.h"

namespace {

// The console with the commands entered into its name maps.
HvConsole* Console()
{
    OrlUIConsole::Link();
    HvConsole* console = HvConsole::GetInstance();
    console->Merge(console);
    return console;
}

struct NameCase {
    const char* name;
    bool plain;
};

TEST(OrlUIConsoleTest, OnlyPlainFileNamesAreTaken)
{
    // Names of 64 and 65 characters stand on either side of the length limit. Both strings must
    // outlive the table below, which keeps only their c_str() pointers.
    const std::string longest(64, 'a'), tooLong(65, 'a');
    // A space and a single dot inside a name are accepted. Two dots in a row are refused even
    // within a name (a..b), as are both slashes, a colon, a tab and an empty name, so a typed name
    // cannot lead out of its folder.
    const NameCase cases[] = {
        {"save1.sav", true},  {"my save", true},   {longest.c_str(), true}, {"", false},
        {tooLong.c_str(), false}, {".", false},    {"..", false},           {"a..b", false},
        {"../x.sav", false},  {"sub/x.sav", false}, {"sub\\x.sav", false},  {"c:x.sav", false},
        {"/etc/passwd", false}, {"a\tb", false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(OrlUIConsole::IsPlainFileName(c.name), c.plain) << '"' << c.name << '"';
}

TEST(OrlUIConsoleTest, GammaIsReadInTheCLocaleAndClampedToTheOptionsRange)
{
    // Numbers outside the range go to its nearer end: 5 gives 0.9 and -1 gives 0.1. Text that is
    // no number gives 0.1, and so does nan, which compares false with both limits and so needs its
    // own case. "0,7" must not be read as 0.7.
    const struct {
        const char* text;
        float gamma;
    } cases[] = {{"0.5", 0.5f}, {"0.25", 0.25f}, {"5", 0.9f},   {"-1", 0.1f},  {"abc", 0.1f},
                 {"nan", 0.1f}, {"inf", 0.9f},   {"-inf", 0.1f}, {"0,7", 0.1f}, {"", 0.1f},
                 {"0.1", 0.1f}, {"0.9", 0.9f},   {"1e-300", 0.1f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(OrlUIConsole::ParseGamma(c.text), c.gamma) << '"' << c.text << '"';
    EXPECT_FLOAT_EQ(OrlUIConsole::ParseGamma(nullptr), 0.1f);
}

struct LineCase {
    const char* line;
    // Expected message ids in the order of posting; an empty list means that the line must post
    // nothing.
    std::vector<uint16_t> ids;
};

class OrlUIConsoleLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(OrlUIConsoleLineTest, PostsToTheLocalPlayer)
{
    HvConsole* console = Console();
    // Made anew for each line, before it runs, so that it holds only what this line posted.
    UiRouter router;
    console->ExecuteLine(false, GetParam().line);
    std::vector<uint16_t> ids;
    for (const UiPosted& p : router.posted) ids.push_back(p.id);
    EXPECT_EQ(ids, GetParam().ids);
}

// A missing name stops LoadGame and SaveGame but not JournalRecordStart, which still posts 47. A
// name that is not plain stops all three.
INSTANTIATE_TEST_SUITE_P(Lines, OrlUIConsoleLineTest,
                         ::testing::Values(LineCase{"LoadGame save1.sav", {60}}, LineCase{"LoadGame", {}},
                                           LineCase{"LoadGame ../../etc/x", {}}, LineCase{"SaveGame a.sav", {59}},
                                           LineCase{"SaveGame sub/a.sav", {}}, LineCase{"SaveGame", {}},
                                           LineCase{"JournalRecordStart", {47}},
                                           LineCase{"JournalRecordStart r.rpf", {47}},
                                           LineCase{"JournalRecordStart ../r.rpf", {}},
                                           LineCase{"JournalRecordStop", {51}}, LineCase{"JournalPlayStart", {52}},
                                           LineCase{"JournalPlayStop", {58}}, LineCase{"Quit", {157, 151}},
                                           LineCase{"shadow", {32}}, LineCase{"teamshadow", {33}},
                                           LineCase{"superman", {34}}, LineCase{"teamsuperman", {35}},
                                           LineCase{"ToggleUI", {}}, LineCase{"SetGama", {}}));

TEST(OrlUIConsoleTest, LoadGamePostsTheNameAndQuitAsksToEnd)
{
    HvConsole* console = Console();
    UiRouter router;
    console->ExecuteLine(false, "LoadGame save1.sav extra");
    console->ExecuteLine(false, "Quit");
    // LoadGame posts one message and Quit two (157, then 151), so index 0 is LoadGame's and index
    // 2 is Quit's 151. The assertion also guards the indexing below.
    ASSERT_EQ(router.posted.size(), 3u);
    ASSERT_EQ(router.posted[0].params.size(), 1u) << "extra arguments are ignored";
    ASSERT_EQ(router.posted[2].params, std::vector<std::string>{"true"});
}


// "ToggleUI" before the UI manager has its root (or before there is a UI
// manager at all) changes nothing and does not fail.
TEST(OrlUIConsoleTest, ToggleUIBeforeTheRootDoesNothing)
{
    HvConsole* console = Console();
    // Existing() only looks, while GetInstance() would make the manager and spoil the first half
    // of the test.
    ASSERT_EQ(OrlUIMgr::Existing(), nullptr);
    EXPECT_TRUE(console->ExecuteLine(false, "ToggleUI"));
    OrlUIMgr* ui = OrlUIMgr::GetInstance();
    ASSERT_EQ(ui->GetRootContainer(), nullptr);
    EXPECT_TRUE(console->ExecuteLine(false, "ToggleUI"));
    // The command must not make a root of its own either.
    EXPECT_EQ(ui->GetRootContainer(), nullptr);
    ui->Release();
}

} // namespace
