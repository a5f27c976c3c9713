/*
 * Checks how environment variables decide the user folders: an XDG variable with an absolute path
 * wins over the default below HOME, and CORVANE_HOME wins over both. The test changes the process
 * environment step by step, so each expectation depends on the calls above it and their order
 * matters.
 */
#include "core/UserFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/TempFolder.h"

namespace {
// Puts the variables back as they were.
struct SavedEnv {
    std::vector<std::pair<std::string, std::string>> saved;
    // Kept apart from the saved values, because a variable set to an empty string is not the same
    // as one that is absent.
    std::vector<std::string> unset;
    explicit SavedEnv(std::initializer_list<const char*> names)
    {
        for (const char* n : names) {
            if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
            else unset.emplace_back(n);
        }
    }
    ~SavedEnv()
    {
        for (auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
        for (auto& n : unset) unsetenv(n.c_str());
    }
};
} // namespace

TEST(UserFolders, XdgFoldersAndCorvaneHome)
{
    SavedEnv env{"CORVANE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "HOME"};
    unsetenv("CORVANE_HOME");
    setenv("XDG_CONFIG_HOME", "/x/config/", 1);
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(core::UserConfigFolder(), "/x/config/corvane");
    EXPECT_EQ(core::UserDataFolder(), "/home/someone/.local/share/corvane");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(core::UserStateFolder(), "/home/someone/.local/state/corvane");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(core::UserCacheFolder(), "/home/someone/.cache/corvane");
    setenv("XDG_CACHE_HOME", "/x/cache", 1);
    EXPECT_EQ(core::UserCacheFolder(), "/x/cache/corvane");
    const testsupport::TempFolder temp{"corvane-home-test"};
    const std::string home = temp.path;
    // The XDG variables set above still hold values, so the next checks show that they are
    // overridden.
    setenv("CORVANE_HOME", (home + "/").c_str(), 1);
    EXPECT_EQ(core::UserConfigFolder(), home + "/config");
    EXPECT_EQ(core::UserDataFolder(), home + "/data");
    EXPECT_EQ(core::UserStateFolder(), home + "/state");
    EXPECT_EQ(core::UserCacheFolder(), home + "/cache");
    EXPECT_TRUE(core::EnsureUserFolder(home + "/data/a/b"));
    struct stat st {};
    ASSERT_EQ(stat((home + "/data/a").c_str(), &st), 0);
    // Looks at the parent folder and not the last one, so folders created on the way must be
    // private to the owner too.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The proc file system takes no new folders, even from root, so creation fails for any user.
    EXPECT_FALSE(core::EnsureUserFolder("/proc/no-such/dir"));
}
