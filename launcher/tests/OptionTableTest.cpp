#include "launcher/COptionTable.h"

#include <gtest/gtest.h>

namespace {
struct Table {
    char user[33], session[1025], tiny[4], flag[1];
    COptionTable t;
    Table()
    {
        t.Add(user, "-u", "--username", "guest", 1, sizeof user, 0x1);
        t.Add(session, "-s", "--session", "", 6, sizeof session, 0x20);
        t.Add(tiny, "-t", "--tiny", "", 1, sizeof tiny, 0x4);
        t.Add(flag, "-n", "--nohide", "", 0, sizeof flag, 0x1000);
        // Same short name again: the first entry keeps it.
        t.Add(tiny, "-u", "--other", "", 0, sizeof tiny, 0x8);
    }
};

struct CountCase {
    const char* word;
    int count;
};
class OptionCount : public ::testing::TestWithParam<CountCase> {};
TEST_P(OptionCount, ComesFromTheFirstMatchingEntry)
{
    Table tb;
    EXPECT_EQ(tb.t.ArgumentCount(GetParam().word), GetParam().count);
}
INSTANTIATE_TEST_SUITE_P(Words, OptionCount,
                         ::testing::Values(CountCase{"-u", 1}, CountCase{"--username", 1}, CountCase{"-s", 6},
                                           CountCase{"--session", 6}, CountCase{"-n", 0}, CountCase{"--other", 0},
                                           CountCase{"-U", -1}, CountCase{"u", -1}, CountCase{"", -1},
                                           CountCase{"--user", -1}, CountCase{nullptr, -1}));

struct ParseCase {
    const char* word;
    const char* text; // null: no argument
    uint32_t flag;
    const char* user;
    const char* tiny;
};
class OptionParse : public ::testing::TestWithParam<ParseCase> {};
TEST_P(OptionParse, CopiesTheTextWithoutItsBlank)
{
    Table tb;
    const ParseCase& c = GetParam();
    EXPECT_EQ(tb.t.Parse(c.word, c.text), c.flag);
    EXPECT_STREQ(tb.user, c.user);
    EXPECT_STREQ(tb.tiny, c.tiny);
}
INSTANTIATE_TEST_SUITE_P(
    Words, OptionParse,
    ::testing::Values(ParseCase{"-u", "alice ", 0x1, "alice", ""},          // the collector's blank goes
                      ParseCase{"--username", "", 0x1, "", ""},             // nothing collected empties it
                      ParseCase{"-u", nullptr, 0x1, "guest", ""},           // no argument leaves it
                      ParseCase{"-t", "abcdef ", 0x4, "guest", "abc"},      // cut to the buffer, terminated
                      ParseCase{"-x", "alice ", 0, "guest", ""},            // no entry
                      ParseCase{"--other", "zz ", 0x8, "guest", "zz"}));     // later entries by their own name

TEST(OptionTable, DefaultTextFillsTheBuffer)
{
    Table tb;
    EXPECT_STREQ(tb.user, "guest");
    EXPECT_STREQ(tb.session, "");
    EXPECT_EQ(tb.t.Size(), 5u);
    std::string longText(2000, 'x');
    tb.t.Parse("-s", (longText + " ").c_str());
    EXPECT_EQ(std::string(tb.session).size(), 1024u);
}
} // namespace
