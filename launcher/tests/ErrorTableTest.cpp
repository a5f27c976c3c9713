/*
 * Pins down the launcher's error texts: every test fills a new CLauncherError, then looks codes up
 * or prints them through Report. The parameterised cases compare whole texts, including the
 * fallback returned for codes without an entry. The plain tests cover the number of entries, a
 * repeated Add, and the code that Report keeps from one call to the next.
 */
#include "launcher/CLauncherError.h"

#include <gtest/gtest.h>

namespace {
struct TextCase {
    int32_t code;
    const char* text;
};
class ErrorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorText, IsTheOperatorsText)
{
    CLauncherError e;
    e.Fill();
    // Compares characters, not pointers, so the line breaks inside the texts for 45 and 6 are part
    // of what is checked.
    EXPECT_STREQ(e.Text(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorText,
    ::testing::Values(TextCase{60, "Invalid argument was supplied."}, TextCase{61, "Invalid number of arguments."},
                      TextCase{72, "You must specify the game name with the -g or --game option."},
                      TextCase{45, "The session name specified is already taken, try setting a different\none with "
                                   "-s option."},
                      TextCase{6, "Could not find correct password, you have to specify your password with\nthe -p "
                                  "command line argument. Please view the README file."},
                      TextCase{70, "Communication timeout."}, TextCase{14, "Server crashed."},
                      TextCase{19, "Could not detect local ip address."},
                      TextCase{74, "Could not detect local ip address."},
                      TextCase{13, "Temporary database problem on the tq network, try again in a few minutes."},
                      TextCase{999, "ERR_CODE_NOTREGISTERED"}, TextCase{0, "ERR_CODE_NOTREGISTERED"},
                      TextCase{-1, "ERR_CODE_NOTREGISTERED"}));

TEST(LauncherError, TableHoldsEveryCodeOnce)
{
    CLauncherError e;
    e.Fill();
    EXPECT_EQ(e.Size(), 41u);
    // A second text for a code is ignored.
    e.Add(60, "other");
    EXPECT_STREQ(e.Text(60), "Invalid argument was supplied.");
    // Still 41, so the repeated Add appended nothing either.
    EXPECT_EQ(e.Size(), 41u);
}

TEST(LauncherError, ReportPrintsTheCurrentCode)
{
    CLauncherError e;
    e.Fill();
    std::string out;
    EXPECT_EQ(e.Report(45, out), 45);
    EXPECT_EQ(out, "\n\nSentrel: Error\n - The session name specified is already taken, try setting a "
                   "different\none with -s option.\n\n");
    // 0 keeps the stored code.
    out.clear();
    EXPECT_EQ(e.Report(0, out), 45);
    EXPECT_NE(out.find("already taken"), std::string::npos);
    // A router code the table does not know.
    out.clear();
    EXPECT_EQ(e.Report(999, out), 999);
    EXPECT_EQ(out, "\n\nSentrel: Error\n - ERR_CODE_NOTREGISTERED\n\n");
    // A new object has no earlier code to fall back on: Report(0) returns 0 and prints the
    // fallback text, where the object above returned its stored 45.
    CLauncherError fresh;
    fresh.Fill();
    out.clear();
    EXPECT_EQ(fresh.Report(0, out), 0);
    EXPECT_EQ(out, "\n\nSentrel: Error\n - ERR_CODE_NOTREGISTERED\n\n");
}
} // namespace
