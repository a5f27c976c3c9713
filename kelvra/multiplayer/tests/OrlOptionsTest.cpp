// The game's multiplayer options, and the remote server password that never
// stands in options.xml.
#include "multiplayer/OrlOptions.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "../../framework/tests/GameStateTestEnv.h"
#include "LogCapture.h"
#include "framework/HvGameDirectories.h"
#include "multiplayer/OrlGameDirectories.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Points CORVANE_HOME at a temporary folder for one test, so saves and loads stay away from the
// user's own folders. The destructor body runs before the members are destroyed, so HvFileData is
// gone and the variable is restored while both temporary folders still exist.
struct Fixture {
    Fixture()
    {
        // The old value is copied into a std::string before setenv runs, because the pointer from
        // getenv may no longer hold it afterwards. An unset variable leaves previousHome empty,
        // which the destructor reads as "unset it again".
        if (const char* old = std::getenv("CORVANE_HOME")) previousHome = old;
        setenv("CORVANE_HOME", home.c_str(), 1);
        HvFileData::CreateGlobal();
        dirs.InitFromWorkingFolder();
    }
    ~Fixture()
    {
        HvFileData::DestroyGlobal();
        // The run's own CORVANE_HOME again, never none: a later case would write the user's own folders.
        if (previousHome) setenv("CORVANE_HOME", previousHome->c_str(), 1);
        else unsetenv("CORVANE_HOME");
    }
    std::optional<std::string> previousHome;
    // Every options.xml written, in the game folder or the per-user folders.
    std::string OptionsText() const
    {
        // The texts of all files found are joined, so one search for a secret covers every copy.
        // With no file the result is empty.
        std::string all;
        for (const fs::path& root : {fs::path(home), folder.path})
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.path().filename() == "options.xml") {
                    std::ifstream in(e.path());
                    all += std::string(std::istreambuf_iterator<char>(in), {});
                }
        return all;
    }
    // homeFolder must stay declared before home: members are initialised in declaration order, and
    // home copies its path.
    testsupport::TempFolder homeFolder{"kelvra-options-home"};
    std::string home = homeFolder.path;
    TempGameFolder folder;
    HvGameDirectories dirs;
};

} // namespace

// A second object does the loading, so the values checked can only have come from the saved file,
// not from memory.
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
    // Declared ahead of the fixture, so the log checks at the end cover the save and both loads.
    LogCapture log;
    Fixture f;
    OrlOptions o(&f.dirs);
    o.remoteServerPassword.Assign("s3cret!");
    ASSERT_TRUE(o.Save());
    const std::string xml = f.OptionsText();
    // The search leaves off the "!", so a copy with its last character changed or escaped is found
    // too.
    EXPECT_EQ(xml.find("s3cret"), std::string::npos);
    // The marker stands where the password would, which also proves that an options file was
    // really found and searched.
    EXPECT_NE(xml.find(OrlOptions::kRemotePasswordMarker), std::string::npos);
    struct stat st{};
    ASSERT_EQ(stat(OrlOptions::RemotePasswordPath().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. 0600 leaves reading and writing
    // to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    OrlOptions back(&f.dirs);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.remoteServerPassword, "s3cret!");

    // A file that others may read is refused.
    chmod(OrlOptions::RemotePasswordPath().c_str(), 0644);
    // Mode 0644 lets group and others read. Load still succeeds then: a refused password file
    // costs only the password, which stays empty, and the other options are read as usual.
    OrlOptions open(&f.dirs);
    ASSERT_TRUE(open.Load());
    EXPECT_EQ(open.remoteServerPassword, "");
    EXPECT_NE(LogCapture::Text().find("password file is refused"), std::string::npos);
    EXPECT_EQ(LogCapture::Text().find("s3cret"), std::string::npos);
}

// A save without a password removes the file, after each save that wrote
// one, however many saves without one came between.
TEST(OrlOptions, ASaveWithoutAPasswordRemovesTheFile)
{
    Fixture f;
    OrlOptions o(&f.dirs);
    // True while the password file exists; stat fails once it has been removed.
    const auto kept = [] {
        struct stat st{};
        return stat(OrlOptions::RemotePasswordPath().c_str(), &st) == 0;
    };
    // The second round reuses the same object after it has already removed a file once, so a
    // removal that worked only the first time would show here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        o.remoteServerPassword.Assign("pass");
        ASSERT_TRUE(o.Save());
        EXPECT_TRUE(kept());
        o.remoteServerPassword.Assign("");
        ASSERT_TRUE(o.Save());
        EXPECT_FALSE(kept());
        // Saving again with the file already gone must succeed as well; a missing file is no
        // error.
        ASSERT_TRUE(o.Save());
        EXPECT_FALSE(kept());
    }
    // The marker goes with the file, so options.xml does not point to a password that is no longer
    // kept.
    EXPECT_EQ(f.OptionsText().find(OrlOptions::kRemotePasswordMarker), std::string::npos);
}

TEST(OrlOptions, PasswordFoundInTheClearIsTakenOnceAndMoved)
{
    LogCapture log;
    Fixture f;
    OrlOptions o(&f.dirs);
    // Any password that is not empty would do here: it makes Save write the marker, which is then
    // replaced by clear text.
    o.remoteServerPassword.Assign("x");
    ASSERT_TRUE(o.Save());
    // An older file with the password written out.
    for (const fs::path& root : {fs::path(f.home), f.folder.path})
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().filename() == "options.xml") {
                std::ifstream in(e.path());
                std::string text(std::istreambuf_iterator<char>(in), {});
                const std::string marker = OrlOptions::kRemotePasswordMarker;
                // If the marker were missing, find would give npos and replace would throw, so the
                // test cannot go on with an unchanged file.
                text.replace(text.find(marker), marker.size(), "oldpass");
                // The text is already in memory when the file is truncated. The temporary stream
                // closes at the end of the statement, so the new content is on disk before Load
                // reads it.
                std::ofstream(e.path(), std::ios::trunc) << text;
            }
    OrlOptions back(&f.dirs);
    ASSERT_TRUE(back.Load());
    // The private file still holds "x" from the save above, so this also shows that a password in
    // the clear wins over the stored one.
    EXPECT_EQ(back.remoteServerPassword, "oldpass");
    EXPECT_NE(LogCapture::Text().find("RemoteServerPasswd was found in the clear"), std::string::npos);
    EXPECT_EQ(LogCapture::Text().find("oldpass"), std::string::npos);
    // Load only takes the password over; it is the next Save that removes it from options.xml.
    ASSERT_TRUE(back.Save());
    EXPECT_EQ(f.OptionsText().find("oldpass"), std::string::npos);
}

namespace {

// Loads options from a hand-written file body (inside the root element).
void LoadBody(Fixture& f, OrlOptions& o, const std::string& body)
{
    // A save with default values creates the file, and the search below then finds where it lies,
    // so no path is written into the tests.
    OrlOptions writer(&f.dirs);
    ASSERT_TRUE(writer.Save());
    fs::path file;
    for (const fs::path& root : {fs::path(f.home), f.folder.path})
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.path().filename() == "options.xml") file = e.path();
    // A failed ASSERT leaves only this helper, not the test that called it. It also needs a void
    // function, which is why the loaded options come back through o.
    ASSERT_FALSE(file.empty());
    // Opening the file truncates the defaults, so items missing from body are missing from the
    // file too. The stream closes at the end of the statement, before Load opens the file.
    std::ofstream(file) << "<OptionsFile>" << body << "</OptionsFile>\n";
    ASSERT_TRUE(o.Load());
}

} // namespace

TEST(OrlOptions, HardwarePresets)
{
    // One object takes all three presets in turn, so each must overwrite what the one before it
    // set: bulletHoleMax goes 100, 200, 50. Memory is given in bytes; 128ull << 20 is 134217728.
    OrlOptions o;
    // 900 MHz with 128 MiB: fast, small memory.
    o.ApplyHardwarePreset(900, 128ull << 20);
    EXPECT_EQ(o.humanShadowDetail, 1);
    EXPECT_EQ(o.particleDetail, 1);
    EXPECT_EQ(o.bulletHoleMax, 100);
    EXPECT_EQ(o.recordGame, 0);
    EXPECT_EQ(o.levelTextureDetail, 1);
    EXPECT_EQ(o.treeModelDetail, 1);
    EXPECT_EQ(o.characterModelDetail, 1);
    EXPECT_EQ(o.bitDepth, 32) << "a 32-bit back buffer on a machine of today";
    o.ApplyHardwarePreset(1200, 512ull << 20);
    EXPECT_EQ(o.particleDetail, 2);
    EXPECT_EQ(o.bulletHoleMax, 200);
    EXPECT_EQ(o.recordGame, 1);
    EXPECT_EQ(o.treeModelDetail, 2);
    EXPECT_EQ(o.effectTextureDetail, 2);
    // The weakest machine gets 16-bit colour, yet uiTextureDetail still ends at 2 while other
    // details fall to 0.
    o.ApplyHardwarePreset(500, 64ull << 20);
    EXPECT_EQ(o.vehicleShadowDetail, 0);
    EXPECT_EQ(o.particleDetail, 0);
    EXPECT_EQ(o.bulletHoleMax, 50);
    EXPECT_EQ(o.charVertexWeight, 0);
    EXPECT_EQ(o.uiTextureDetail, 2);
    EXPECT_EQ(o.bitDepth, 16);
}

TEST(OrlOptions, GraphicsValuesAreKeptInRange)
{
    // The depths kept are 16, 24 and 32. Below 16 gives 16, above 32 gives 32, and 20 falls back
    // to the lower step, 16.
    const struct {
        const char* zBits;
        int want;
    } zCases[] = {{"8", 16}, {"24", 24}, {"64", 32}, {"20", 16}, {"32", 32}};
    for (const auto& c : zCases) {
        Fixture f;
        OrlOptions o(&f.dirs);
        LoadBody(f, o, std::string("<Graphics><ZBufferBits>") + c.zBits + "</ZBufferBits></Graphics>");
        EXPECT_EQ(o.zBufferBits, c.want) << c.zBits;
    }
    // Gamma is held within 0.1 to 0.9 and the bias within -10 to 0, so 1.5 becomes 0.9 and -12
    // becomes -10. The third case lies inside both ranges and passes unchanged.
    const struct {
        const char* gamma;
        const char* bias;
        float wantGamma, wantBias;
    } realCases[] = {{"1.5", "2.0", 0.9f, 0.0f}, {"0.05", "-12", 0.1f, -10.0f}, {"0.3", "-1.5", 0.3f, -1.5f}};
    for (const auto& c : realCases) {
        Fixture f;
        OrlOptions o(&f.dirs);
        LoadBody(f, o,
                 std::string("<Graphics><Gamma>") + c.gamma + "</Gamma><MipMapLODBias>" + c.bias +
                     "</MipMapLODBias><LevelTextureDetail>5</LevelTextureDetail><TreeModelDetail>MEDIUM"
                     "</TreeModelDetail><FullScreen>FALSE</FullScreen></Graphics>");
        EXPECT_FLOAT_EQ(o.gamma, c.wantGamma);
        EXPECT_FLOAT_EQ(o.mipMapLodBias, c.wantBias);
        EXPECT_EQ(o.levelTextureDetail, 2);
        EXPECT_EQ(o.treeModelDetail, 1);
        EXPECT_FALSE(o.fullScreen); // the engine's own items still read
    }
}

TEST(OrlOptions, GameplayWordsAndChatMessages)
{
    Fixture f;
    OrlOptions o(&f.dirs);
    // Eleven messages, one more than are kept. Odd numbers get TRUE and even ones "no", so message
    // 9 must have team 1 and message 8 team 0.
    std::string chats;
    for (int i = 0; i < 11; ++i)
        chats += "<ChatMsg text=\"line " + std::to_string(i) + "\" team=\"" + (i % 2 ? "TRUE" : "no") + "\"/>";
    LoadBody(f, o,
             "<Gameplay><IFFType>names</IFFType><AutoTarget>SNAP</AutoTarget><InitialRateOfFire>FULL AUTO"
             "</InitialRateOfFire><ShowIntro>FALSE</ShowIntro><AlwaysRun>TRUE</AlwaysRun></Gameplay>"
             "<MouseRadiansPerPixel>0.01</MouseRadiansPerPixel><ReticuleColorG>99</ReticuleColorG>"
             "<Multiplayer>" + chats + "<JoinPort>4100</JoinPort></Multiplayer>");
    EXPECT_EQ(o.iffType, 1); // a lower-case word is no word of the list
    EXPECT_EQ(o.autoTarget, 1);
    EXPECT_EQ(o.initialRateOfFire, 2);
    EXPECT_FALSE(o.introMovie);
    EXPECT_EQ(o.alwaysRun, 1);
    EXPECT_FLOAT_EQ(o.mouseRadiansPerPixel, 0.01f);
    EXPECT_EQ(o.reticleColor[1], 99);
    EXPECT_EQ(o.joinPort, 4100);
    ASSERT_EQ(o.chatMessageCount, 10);
    EXPECT_EQ(o.chatMessages[9].text, HvWString("line 9"));
    EXPECT_EQ(o.chatMessages[9].team, 1);
    EXPECT_EQ(o.chatMessages[8].team, 0);

    // Written back: ten chat messages, the words in their lists.
    ASSERT_TRUE(o.Save());
    const std::string text = f.OptionsText();
    size_t chatsWritten = 0;
    // The text joins every options.xml found, so a second copy of the file would raise this count
    // to 20.
    for (size_t at = text.find("<ChatMsg"); at != std::string::npos; at = text.find("<ChatMsg", at + 1))
        ++chatsWritten;
    EXPECT_EQ(chatsWritten, 10u);
    EXPECT_NE(text.find("FULL AUTO"), std::string::npos);
    EXPECT_LT(text.find("MouseRadiansPerPixel"), text.find("XBoxMode"));
    OrlOptions back(&f.dirs);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.chatMessages[3].text, HvWString("line 3"));
    EXPECT_EQ(back.initialRateOfFire, 2);
    EXPECT_EQ(back.reticleColor[1], 99);
}

TEST(OrlOptions, GameFoldersFollowTheRoot)
{
    OrlGameDirectories d;
    // The root already ends in a backslash, and the joined paths must not double it.
    d.SetRoot(HvString("c:\\game\\"));
    EXPECT_EQ(d.GetEquipFolder(), "c:\\game\\data\\equip");
    EXPECT_EQ(d.GetTempFolder(), "c:\\game\\data\\temp");
    EXPECT_EQ(d.GetKitsFolder(), "c:\\game\\data\\kits");
    EXPECT_EQ(d.GetScriptSaveFolder(), "c:\\game\\data\\save\\script");
    EXPECT_EQ(d.GetShellFolder(), "c:\\game\\data\\shell");
    EXPECT_EQ(d.GetOutfitsFolder(), "c:\\game\\data\\outfits");
    EXPECT_EQ(d.actorFolder, "c:\\game\\data\\actor");
}

// Numbers from a damaged options file are checked where they are read: one
// outside its range keeps the field and is named with the file's host path.
TEST(OrlOptions, NumbersOutsideTheirRangeAreKeptOutAndNamed)
{
    // The cases cover a negative index, a number too big for 32 bits, text without digits, a port
    // above 65535 and a negative port. KitIndex uses -5 because -1 is a valid value there.
    const struct {
        const char* element;
        const char* text;
    } cases[] = {{"KitIndex", "-5"},          {"KitIndex", "99999999999"}, {"CharIndex", "-2"},
                 {"CharIndex", "x"},          {"JoinPort", "70000"},       {"AnnouncePort", "-1"}};
    for (const auto& c : cases) {
        Fixture f;
        OrlOptions o(&f.dirs);
        LogCapture log;
        LoadBody(f, o, std::string("<Multiplayer><") + c.element + ">" + c.text + "</" + c.element + "></Multiplayer>");
        // All four fields are checked in every case, so a rejected item must leave its own field
        // and the other three at their defaults.
        EXPECT_EQ(o.kitIndex, 0) << c.element << " " << c.text;
        EXPECT_EQ(o.charIndex, 0) << c.element << " " << c.text;
        EXPECT_EQ(o.joinPort, OrlOptions::kDefaultJoinPort) << c.element << " " << c.text;
        EXPECT_EQ(o.announcePort, OrlOptions::kDefaultAnnouncePort) << c.element << " " << c.text;
        // The start of the message names the element and quotes the rejected text, for example:
        // OrlOptions: JoinPort "70000" in. The host path must follow directly after it.
        const std::string line = std::string("OrlOptions: ") + c.element + " \"" + c.text + "\" in ";
        EXPECT_NE(LogCapture::Text().find(line), std::string::npos) << LogCapture::Text();
        fs::path file;
        for (const fs::path& root : {fs::path(f.home), f.folder.path})
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.path().filename() == "options.xml") file = e.path();
        EXPECT_NE(LogCapture::Text().find(line + file.string() + " is not a number"), std::string::npos)
            << "the file where it lies: " << LogCapture::Text();
    }
    Fixture f;
    OrlOptions o(&f.dirs);
    // 300 does not fit a colour byte. It must not wrap to 44 (300 - 256), and the green value
    // after it must still be read.
    LoadBody(f, o, "<Multiplayer><KitIndex>-1</KitIndex><CharIndex>7</CharIndex></Multiplayer>"
                   "<ReticuleColorR>300</ReticuleColorR><ReticuleColorG>12</ReticuleColorG>");
    EXPECT_EQ(o.kitIndex, -1) << "none chosen";
    EXPECT_EQ(o.charIndex, 7);
    EXPECT_EQ(o.reticleColor[0], 255) << "kept";
    EXPECT_EQ(o.reticleColor[1], 12);
}
