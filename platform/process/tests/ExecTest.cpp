/*
 * Runs a real replacement in a forked child and reads its words back from a file; only starts that
 * must fail are called in the test process itself.
 */
#include "process/Exec.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testsupport/TempFolder.h"

namespace {

// The program is replaced in a child: its words arrive as they stand, a
// shell's characters included.
TEST(ExecProgram, ReplacesTheProcessWithTheWordsAsGiven)
{
    testsupport::TempFolder folder;
    const std::string out = folder.path + "/out";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // After sh -c, the word following the script becomes $0, here the output path, and the
        // rest become "$@".
        process::ExecProgram({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$HOME", ";x"});
        // Reached only if the exec failed: the child must not run on as a second test program.
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "a b|$HOME|;x|");
}

TEST(ExecProgram, AFailedStartReturnsWithItsReason)
{
    std::string error;
    EXPECT_FALSE(process::ExecProgram({"/nonexistent/program", "x"}, &error));
    EXPECT_NE(error.find("/nonexistent/program"), std::string::npos);
    EXPECT_FALSE(process::ExecProgram({}, &error));
    EXPECT_EQ(error, "no program to start");
}

} // namespace
