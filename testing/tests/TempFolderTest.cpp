/*
 * Checks that a temporary folder is made under TMPDIR and is deleted, contents included, by the
 * process that made it and by no other. Each test makes an outer base folder first and points
 * TMPDIR at it just while the folders under test are made, so strays would land in the base. Paths
 * are copied into strings of their own because they are still checked after the folder objects are
 * gone.
 */
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// TMPDIR for the test's lifetime, put back afterwards.
struct TmpDir {
    explicit TmpDir(const std::string& to)
    {
        // Copied into a string before setenv runs, since the pointer from getenv may not outlive a
        // change to the variable.
        if (const char* old = std::getenv("TMPDIR")) previous = old;
        setenv("TMPDIR", to.c_str(), 1);
    }
    ~TmpDir()
    {
        // Unset and empty are different states, so a variable that was absent is removed again,
        // not set to "".
        if (previous) setenv("TMPDIR", previous->c_str(), 1);
        else unsetenv("TMPDIR");
    }
    std::optional<std::string> previous;
};

TEST(TempFolder, MadeUnderTmpdirAndRemovedWithItsFilesWhenItGoes)
{
    const testsupport::TempFolder base{"tempfolder-base"};
    std::string path;
    {
        // Declared before the folder and so destroyed after it: TMPDIR still names the base while
        // the folder is removed.
        const TmpDir tmp(base.path);
        const testsupport::TempFolder folder{"tag"};
        path = folder.path;
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(base.path));
        // rfind from position 0 can match just at the start: "tag-x" gives 0, "my-tag-x" gives
        // npos.
        EXPECT_EQ(fs::path(path).filename().string().rfind("tag-", 0), 0u) << path;
        fs::create_directories(path + "/a/b");
        std::ofstream(path + "/a/b/file") << "x";
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(base.path));
}

// The child of a "threadsafe" death test runs the test again from the top
// and ends by exit: its folders are its parent's, which the parent removes.
[[noreturn]] void WriteInBothAndExit(const std::string& first, const std::string& second)
{
    std::ofstream(first + "/from-child") << "1";
    std::ofstream(second + "/from-child") << "2";
    std::exit(0);
}

TEST(TempFolderDeathTest, AChildOfADeathTestWorksInItsParentsFolders)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testsupport::TempFolder base{"tempfolder-base"};
    std::string first, second;
    {
        const TmpDir tmp(base.path);
        const testsupport::TempFolder a{"shared"};
        // The same tag twice: a child that took the first folder for both would leave the second
        // without its file.
        const testsupport::TempFolder b{"shared"};
        first = a.path;
        second = b.path;
        EXPECT_EXIT(WriteInBothAndExit(a.path, b.path), ::testing::ExitedWithCode(0), "");
        EXPECT_TRUE(fs::exists(first + "/from-child")) << "the first folder is the parent's first";
        EXPECT_TRUE(fs::exists(second + "/from-child")) << "the second the parent's second";
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::is_empty(base.path)) << "the child made no folder of its own";
    const char* listed = std::getenv("CORVANE_TEST_FOLDERS");
    EXPECT_EQ(std::string(listed ? listed : "").find(first), std::string::npos) << "a removed folder is named no more";
}

// A forked child that unwinds past a folder of its parent's leaves it there.
TEST(TempFolder, OnlyTheProcessThatMadeItRemovesIt)
{
    const testsupport::TempFolder base{"tempfolder-base"};
    // Optional, so that reset() can destroy the folder at a chosen moment, once in the child and
    // once in the parent.
    std::optional<testsupport::TempFolder> folder;
    {
        const TmpDir tmp(base.path);
        folder.emplace("owned");
    }
    const std::string path = folder->path;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child has to leave by _exit: returning would destroy its copy of base and go on into the
    // remaining tests.
    if (child == 0) {
        folder.reset();
        _exit(0);
    }
    int status = 0;
    // Waiting first makes sure the child's reset is over before the folder is looked for.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::exists(path));
    folder.reset();
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
