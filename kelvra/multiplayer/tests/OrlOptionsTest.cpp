// The game's multiplayer options, and the remote server password that never
// stands in options.xml.
#include "multiplayer/OrlOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "../../framework/tests/GameStateTestEnv.h"
#include "LogCapture.h"
#include "framework/HvGameDirectories.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    Fixture()
    {
        char pattern[] = "/tmp/kelvra-options-home-XXXXXX";
        home = mkdtemp(pattern);
        setenv("CORVANE_HOME", home.c_str(), 1);
        HvFileData::CreateGlobal();
        dirs.InitFromWorkingFolder();
    }
    ~Fixture()
    {
        HvFileData::DestroyGlobal();
        unsetenv("CORVANE_HOME");
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    // Every options.xml written, in the game folder or the per-user folders.
    std::string OptionsText() const
    {
        std::string all;
        for (const fs::path& root : {fs::path(home), folder.path})
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.path().filename() == "options.xml") {
                    std::ifstream in(e.path());
                    all += std::string(std::istreambuf_iterator<char>(in), {});
                }
        return all;
    }
    std::string home;
    TempGameFolder folder;
    HvGameDirectories dirs;
};

} // namespace

TEST(OrlOptions, MultiplayerItemsRoundTrip)
{
    Fixture f;
    OrlOptions o(&f.dirs);
    o.mpGameName.Assign("Ridge");
    o.joinPort = 4000;
    o.behindFirewall = true;
    o.gameSynchTimeout = 12.5f;
    o.kitIndex = 3;
    o.ipAddresses[0].Assign("10.0.0.2");
    ASSERT_TRUE(o.Save());
    OrlOptions back(&f.dirs);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.mpGameName, "Ridge");
    EXPECT_EQ(back.joinPort, 4000);
    EXPECT_TRUE(back.behindFirewall);
    EXPECT_FLOAT_EQ(back.gameSynchTimeout, 12.5f);
    EXPECT_EQ(back.kitIndex, 3);
    EXPECT_EQ(back.ipAddressCount, 12); // all twelve are written
    EXPECT_EQ(back.ipAddresses[0], "10.0.0.2");
}

TEST(OrlOptions, RemotePasswordLivesInAPrivateFile)
{
    LogCapture log;
    Fixture f;
    OrlOptions o(&f.dirs);
    o.remoteServerPassword.Assign("s3cret!");
    ASSERT_TRUE(o.Save());
    const std::string xml = f.OptionsText();
    EXPECT_EQ(xml.find("s3cret"), std::string::npos);
    EXPECT_NE(xml.find(OrlOptions::kRemotePasswordMarker), std::string::npos);
    struct stat st{};
    ASSERT_EQ(stat(OrlOptions::RemotePasswordPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    OrlOptions back(&f.dirs);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.remoteServerPassword, "s3cret!");

    // A file that others may read is refused.
    chmod(OrlOptions::RemotePasswordPath().c_str(), 0644);
    OrlOptions open(&f.dirs);
    ASSERT_TRUE(open.Load());
    EXPECT_EQ(open.remoteServerPassword, "");
    EXPECT_NE(LogCapture::Text().find("password file is refused"), std::string::npos);
    EXPECT_EQ(LogCapture::Text().find("s3cret"), std::string::npos);
}

TEST(OrlOptions, PasswordFoundInTheClearIsTakenOnceAndMoved)
{
    LogCapture log;
    Fixture f;
    OrlOptions o(&f.dirs);
    o.remoteServerPassword.Assign("x");
    ASSERT_TRUE(o.Save());
    // An older file with the password written out.
    for (const fs::path& root : {fs::path(f.home), f.folder.path})
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().filename() == "options.xml") {
                std::ifstream in(e.path());
                std::string text(std::istreambuf_iterator<char>(in), {});
                const std::string marker = OrlOptions::kRemotePasswordMarker;
                text.replace(text.find(marker), marker.size(), "oldpass");
                std::ofstream(e.path(), std::ios::trunc) << text;
            }
    OrlOptions back(&f.dirs);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.remoteServerPassword, "oldpass");
    EXPECT_NE(LogCapture::Text().find("RemoteServerPasswd was found in the clear"), std::string::npos);
    EXPECT_EQ(LogCapture::Text().find("oldpass"), std::string::npos);
    ASSERT_TRUE(back.Save());
    EXPECT_EQ(f.OptionsText().find("oldpass"), std::string::npos);
}
