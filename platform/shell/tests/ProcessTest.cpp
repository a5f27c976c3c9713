#include "shell/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/TempFolder.h"

namespace {

TEST(ProcessTest, ArgumentsReachTheProgramAsGivenAndItsExitCodeComesBack)
{
    testsupport::TempFolder folder;
    const std::string out = folder.path + "/args";
    // Blanks, quotes, a semicolon and a dollar sign stay inside their argument.
    const std::vector<std::string> args = {"-c", "printf '%s|' \"$@\" > " + out + "; exit 7", "sh", "a b", "\"q\"",
                                           "x;rm -rf /", "$HOME"};
    shell::ProcessResult r = shell::RunProgram("/bin/sh", args, true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 7);
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a b|\"q\"|x;rm -rf /|$HOME|");
}

TEST(ProcessTest, TheProgramStartsInTheWorkingFolderGiven)
{
    testsupport::TempFolder folder;
    const std::string out = folder.path + "/cwd";
    shell::ProcessResult r = shell::RunProgram("/bin/sh", {"-c", "pwd -P > " + out}, true, folder.path);
    ASSERT_TRUE(r.started) << r.error;
    std::ifstream in(out);
    std::string got;
    std::getline(in, got);
    char real[4096];
    ASSERT_NE(realpath(folder.path.c_str(), real), nullptr);
    EXPECT_EQ(got, real);
    EXPECT_FALSE(shell::RunProgram("/bin/sh", {"-c", "true"}, true, folder.path + "/missing").started);
}

TEST(ProcessTest, AMissingProgramDoesNotStart)
{
    shell::ProcessResult r = shell::RunProgram("/nonexistent/patcher", {"-peek"}, true);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(shell::RunProgram("", {}, false).started);
}

TEST(ProcessTest, SplitArgumentsTable)
{
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"+user bob", {"+user", "bob"}},
        {"\"C:\\Program Files\\Vantor.exe\" +user bob", {"C:\\Program Files\\Vantor.exe", "+user", "bob"}},
        {"-l +sg \"Kelvra Deluxe\"", {"-l", "+sg", "Kelvra Deluxe"}},
        {"a\"b c\"d\te", {"ab cd", "e"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"open", {"open"}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::SplitArguments(c.line), c.args) << c.line;
}

} // namespace
