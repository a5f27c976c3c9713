/*
 * Checks that options survive a save and a load of options.xml, that missing or damaged files lead
 * to the defaults and a log line, and that the game's folders follow from one root. For the
 * options tests, OptionsFixture supplies a temporary game folder, the global HvFileData and the
 * directories that HvOptions works with. Where a file changes between loads, some tests destroy
 * and recreate HvFileData so that no earlier view of it is used. LogCapture gathers the log text,
 * which is searched for a part or compared whole.
 */
#include "framework/HvOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/PathMapper.h"
#include "framework/HvGameDirectories.h"
#include "GameStateTestEnv.h"
#include "LogCapture.h"

namespace {

// The members are built before the constructor body runs, so the temporary folder exists when the
// file data is created and the working folder is read. On the way out the file data goes first,
// while the folder is still there. The file data is global, so only one fixture may live at a
// time.
struct OptionsFixture {
    OptionsFixture()
    {
        HvFileData::CreateGlobal();
        dirs.InitFromWorkingFolder();
    }
    ~OptionsFixture() { HvFileData::DestroyGlobal(); }
    TempGameFolder folder;
    HvGameDirectories dirs;
};

TEST(HvOptions, MissingFileKeepsTheDefaults)
{
    LogCapture log;
    OptionsFixture f;
    HvOptions o(&f.dirs);
    // A missing file counts as success, unlike a damaged one, for which Load returns false.
    EXPECT_TRUE(o.Load());
    EXPECT_NE(LogCapture::Text().find("HvOptions: Could not open options file " + (f.folder.path / "options.xml").string() +
                                      " for reading, using defaults"),
              std::string::npos)
        << LogCapture::Text();
    EXPECT_TRUE(o.fullScreen);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.bitDepth, 16);
    EXPECT_TRUE(o.compressTextures);
    EXPECT_TRUE(o.useEAX);
    EXPECT_FALSE(o.xboxMode);
    EXPECT_FLOAT_EQ(o.voiceVolume, 1.0f);
    EXPECT_EQ(o.playerName, "defPlayr");
}

TEST(HvOptions, SaveThenLoadRoundTripsInAnyLocale)
{
    OptionsFixture f;
    // A decimal comma must not reach the file (this machine may lack the locale).
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string the pointer refers
    // to.
    const std::string saved = old ? old : "C";
    // If the locale is missing, setlocale returns null and changes nothing, and the round trip
    // runs in the current locale.
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    HvOptions o(&f.dirs);
    o.xboxMode = true;
    o.fullScreen = false;
    o.width = 1024;
    o.height = 768;
    o.bitDepth = 32;
    o.showFrameRate = true;
    o.compressTextures = false;
    o.usePrimaryDisplay = true;
    o.useDisplayDeviceGuid = true;
    // The first field and the last byte are set, so a GUID text that loses either end fails the
    // comparison below.
    o.displayDeviceGuid.Data1 = 0x12345678;
    o.displayDeviceGuid.Data4[7] = 0xAB;
    o.musicSwitch = false;
    o.alternateCache = true;
    o.useEAX = false;
    o.soundInSoftware = true;
    // The four volumes are exact in binary and fit in six decimals, so writing them as text loses
    // nothing.
    o.masterVolume = 0.25f;
    o.effectsVolume = 0.5f;
    o.musicVolume = 0.75f;
    o.voiceVolume = 0.125f;
    o.SetPlayerName("Rook");
    ASSERT_TRUE(o.Save());

    HvOptions back(&f.dirs);
    ASSERT_TRUE(back.Load());
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_TRUE(back.xboxMode);
    EXPECT_FALSE(back.fullScreen);
    EXPECT_EQ(back.width, 1024);
    EXPECT_EQ(back.height, 768);
    EXPECT_EQ(back.bitDepth, 32);
    EXPECT_TRUE(back.showFrameRate);
    // Neither this flag nor statsShown was set on o; both are expected to follow the loaded
    // showFrameRate.
    EXPECT_TRUE(back.frameRateShown);
    EXPECT_TRUE(back.statsShown);
    EXPECT_FALSE(back.compressTextures);
    EXPECT_TRUE(back.usePrimaryDisplay);
    EXPECT_TRUE(back.useDisplayDeviceGuid);
    EXPECT_TRUE(back.displayDeviceGuid == o.displayDeviceGuid);
    EXPECT_FALSE(back.musicSwitch);
    EXPECT_TRUE(back.masterSwitch);
    EXPECT_TRUE(back.alternateCache);
    EXPECT_FALSE(back.useEAX);
    EXPECT_TRUE(back.soundInSoftware);
    EXPECT_FLOAT_EQ(back.masterVolume, 0.25f);
    EXPECT_FLOAT_EQ(back.effectsVolume, 0.5f);
    EXPECT_FLOAT_EQ(back.musicVolume, 0.75f);
    EXPECT_FLOAT_EQ(back.voiceVolume, 0.125f);
    EXPECT_EQ(back.playerName, "Rook");

    const std::string text = f.folder.Read("options.xml");
    EXPECT_NE(text.find("0.250000"), std::string::npos) << text;
    const size_t x = text.find("<XBoxMode"), g = text.find("<Graphics"), s = text.find("<Sound"),
                 m = text.find("<Multiplayer"), p = text.find("<PlayerName");
    ASSERT_NE(x, std::string::npos);
    // npos is the largest size_t, so a missing Graphics, Sound or Multiplayer breaks the chain,
    // since nothing compares greater than it.
    EXPECT_TRUE(x < g && g < s && s < m && m < p) << text;
}

TEST(HvOptions, ReadsElementsInAnyOrderAndKeepsWhatIsMissing)
{
    OptionsFixture f;
    // The elements come in the reverse of the saved order, with an unknown one among them and
    // spaces around an equals sign. The resolution has a width but no height, so the width becomes
    // 800 and the height keeps its default of 480.
    f.folder.Write("options.xml",
                   "<OptionsFile>\n"
                   "<PlayerName>ABCDEFGHIJKLMNOPQRST</PlayerName>\n"
                   "<Unknown>1</Unknown>\n"
                   "<Sound><MusicVolume>0.5xyz</MusicVolume><EffectsSwitch>FALSE</EffectsSwitch></Sound>\n"
                   "<Graphics><FullScreen>true</FullScreen><VideoResolution Width = \"800\"/></Graphics>\n"
                   "<XBoxMode>TRUE</XBoxMode>\n"
                   "</OptionsFile>\n");
    HvOptions o(&f.dirs);
    ASSERT_TRUE(o.Load());
    EXPECT_EQ(o.playerName, "ABCDEFGHIJKLMNO") << "cut to 15 characters";
    // The default is true, so this also proves that the lower-case text was read as false and not
    // skipped.
    EXPECT_FALSE(o.fullScreen) << "only the exact text TRUE is true";
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.bitDepth, 16);
    EXPECT_FLOAT_EQ(o.musicVolume, 0.5f) << "the numeric prefix counts";
    EXPECT_FALSE(o.effectsSwitch);
    EXPECT_TRUE(o.xboxMode);
    EXPECT_TRUE(o.masterSwitch);
}

TEST(HvOptions, DamagedFilesGiveOneLogLineAndTheDefaults)
{
    OptionsFixture f;
    // Two of the expected lines are only the common prefix; the wording of the parser's message is
    // left open here.
    const struct {
        const char* what;
        const char* bytes;
        const char* line;
    } cases[] = {
        {"wrong root", "<Options><XBoxMode>TRUE</XBoxMode></Options>", "HvOptions: Invalid XML root node"},
        {"not XML", "<OptionsFile><XBoxMode>TRUE</Graphics>", "HvOptions: "},
        {"empty", "", "HvOptions: Could not open file "},
        {"cut short", "<OptionsFile><Graphics><FullScreen>FAL", "HvOptions: "},
    };
    for (const auto& c : cases) {
        LogCapture log;
        f.folder.Write("options.xml", c.bytes);
        HvFileData::DestroyGlobal(); // forget the mapped view of the last case
        HvFileData::CreateGlobal();
        HvOptions o(&f.dirs);
        EXPECT_FALSE(o.Load()) << c.what;
        EXPECT_NE(LogCapture::Text().find(c.line), std::string::npos) << c.what << ": " << LogCapture::Text();
        // Nothing read before the damage may reach the options: the second case holds TRUE for
        // XBoxMode ahead of its wrong end tag, and the fourth breaks off inside FullScreen.
        EXPECT_FALSE(o.xboxMode) << c.what;
        EXPECT_TRUE(o.fullScreen) << c.what;
        // The damaged file is kept aside, so the save at exit cannot replace it.
        EXPECT_NE(LogCapture::Text().find("options.xml"), std::string::npos) << c.what;
        EXPECT_NE(LogCapture::Text().find("; kept as " + (f.folder.path / "options.xml.damaged").string() +
                                          ", using defaults\n"),
                  std::string::npos)
            << c.what << ": " << LogCapture::Text();
        EXPECT_FALSE(f.folder.Exists("options.xml")) << c.what;
        // From the second round on, the copy kept in the round before already has this name, so
        // the new one must replace it.
        EXPECT_EQ(f.folder.Read("options.xml.damaged"), c.bytes) << c.what;
        EXPECT_EQ(std::count(LogCapture::Text().begin(), LogCapture::Text().end(), '\n'), 1) << LogCapture::Text();
        EXPECT_TRUE(o.Save());
        EXPECT_EQ(f.folder.Read("options.xml.damaged"), c.bytes) << c.what;
    }
}

// The player's own copy lives in the per-user config folder: a changed option
// written at one exit is read at the next start, and a damaged copy is kept
// aside there.
TEST(HvOptions, TheUserConfigFolderKeepsTheOptionsAcrossARestart)
{
    OptionsFixture f;
    // The folder lies beside the temporary game folder, not inside it, so the test has to remove
    // it itself at the end.
    const std::filesystem::path config = f.folder.path.string() + "-config";
    std::filesystem::create_directories(config);
    core::MapToUserFolder("options.xml", config.string(), false);
    {
        HvOptions first(&f.dirs);
        EXPECT_TRUE(first.Load());
        first.width = 1024;
        first.bitDepth = 32;
        first.SetPlayerName("Rook");
        ASSERT_TRUE(first.Save());
    }
    // The save must have gone to the mapped folder alone, with no second copy in the game folder.
    EXPECT_FALSE(f.folder.Exists("options.xml"));
    ASSERT_TRUE(std::filesystem::exists(config / "options.xml"));
    {
        LogCapture log;
        HvOptions next(&f.dirs);
        EXPECT_TRUE(next.Load());
        EXPECT_EQ(LogCapture::Text().find("Could not open options file"), std::string::npos) << LogCapture::Text();
        EXPECT_EQ(next.width, 1024);
        EXPECT_EQ(next.bitDepth, 32);
        EXPECT_EQ(next.playerName, "Rook");
    }
    {
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the load below. The root element is the wrong one, which makes the file damaged.
        std::ofstream(config / "options.xml", std::ios::binary) << "<Options/>";
        HvFileData::DestroyGlobal();
        HvFileData::CreateGlobal();
        LogCapture log;
        HvOptions damaged(&f.dirs);
        EXPECT_FALSE(damaged.Load());
        // Named where it lies: in the per-user folder, not the game folder.
        EXPECT_NE(LogCapture::Text().find("Invalid XML root node in " + (config / "options.xml").string() +
                                          "; kept as " + (config / "options.xml.damaged").string() +
                                          ", using defaults\n"),
                  std::string::npos)
            << LogCapture::Text();
        EXPECT_TRUE(std::filesystem::exists(config / "options.xml.damaged"));
        EXPECT_FALSE(std::filesystem::exists(config / "options.xml"));
        EXPECT_EQ(damaged.width, 640);
    }
    // The mapping outlives the HvOptions objects; left in place, it would send the options.xml of
    // later tests to a folder that is deleted here.
    core::ClearUserFolders();
    std::error_code ec;
    // With the error_code overload a failed removal does not throw, so cleaning up cannot fail the
    // test.
    std::filesystem::remove_all(config, ec);
}

TEST(HvOptions, LogLinesNameTheFileAndTheReason)
{
    OptionsFixture f;
    // The file by its host path, as it lies on this machine.
    const std::string file = (f.folder.path / "options.xml").string();
    const std::string aside = "; kept as " + file + ".damaged, using defaults\n";
    // Here the whole log text is compared, so one extra line would fail the case. The size in the
    // last line is 38 bytes of opening text, 1048576 spaces and 14 bytes of end tag, together
    // 1048628.
    const struct {
        std::string bytes;
        std::string line;
    } cases[] = {
        {"", "HvOptions: Could not open file " + file + ": the file is empty" + aside},
        {"<OptionsFile><PlayerName>x</OptionsFile>",
         "HvOptions: XML Parse Error - unexpected end of file in " + file + aside},
        // Over 1 MB is refused before it is read, however well formed.
        {std::string("<OptionsFile><XBoxMode>TRUE</XBoxMode>").append(1024 * 1024, ' ').append("</OptionsFile>"),
         "HvOptions: Could not open file " + file + ": it is 1048628 bytes, over the limit of 1048576" + aside},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // Written behind the program's back where the last case's file was
        // renamed away: the mapper sees it once told, as after a data reload.
        f.folder.Write("options.xml", c.bytes);
        core::RefreshListings();
        HvOptions o(&f.dirs);
        EXPECT_FALSE(o.Load());
        EXPECT_FALSE(o.xboxMode);
        EXPECT_EQ(LogCapture::Text(), c.line);
    }
    {
        // A name cut to its limit says so.
        LogCapture log;
        HvOptions o(&f.dirs);
        o.SetPlayerName("ABCDEFGHIJKLMNOPQRST");
        EXPECT_EQ(o.playerName, "ABCDEFGHIJKLMNO");
        EXPECT_EQ(LogCapture::Text(), "HvOptions: player name \"ABCDEFGHIJKLMNOPQRST\" cut to its first 15 characters: "
                                      "\"ABCDEFGHIJKLMNO\"\n");
        // A second capture starts out empty, so the earlier message does not count. A name of
        // exactly 15 characters is within the limit and must log nothing.
        LogCapture quiet;
        o.SetPlayerName("ABCDEFGHIJKLMNO");
        EXPECT_EQ(LogCapture::Text(), "");
    }
    {
        // A normal save and load log nothing (no finder search for the file).
        LogCapture log;
        HvOptions o(&f.dirs);
        ASSERT_TRUE(o.Save());
        // Starting with new file data makes the load go back to the file just saved.
        HvFileData::DestroyGlobal();
        HvFileData::CreateGlobal();
        ASSERT_TRUE(o.Load());
        EXPECT_EQ(LogCapture::Text(), "");
    }
}

TEST(HvOptions, SavesThroughATemporaryFileAndARename)
{
    OptionsFixture f;
    HvOptions o(&f.dirs);
    o.SetPlayerName("Old");
    ASSERT_TRUE(o.Save());
    EXPECT_FALSE(f.folder.Exists("options.xml.tmp"));
    const std::string old = f.folder.Read("options.xml");
    ASSERT_NE(old.find("<PlayerName>Old</PlayerName>"), std::string::npos);

    // A save that cannot complete leaves the old file whole.
    std::filesystem::create_directory(f.folder.path / "options.xml.tmp");
    // The directory just created occupies the temporary file's name, so the save fails while
    // opening it, before options.xml is touched.
    LogCapture log;
    o.SetPlayerName("New");
    EXPECT_FALSE(o.Save());
    EXPECT_EQ(f.folder.Read("options.xml"), old);
    // The message names the final file by its game path, whereas the load messages give the host
    // path.
    EXPECT_NE(LogCapture::Text().find("OptionsFile: Could not open C:\\options.xml for saving: "), std::string::npos)
        << LogCapture::Text();
    // With the obstacle gone the same object saves its new name, so a failed save leaves it
    // usable.
    std::filesystem::remove(f.folder.path / "options.xml.tmp");
    ASSERT_TRUE(o.Save());
    EXPECT_NE(f.folder.Read("options.xml").find("<PlayerName>New</PlayerName>"), std::string::npos);
}

TEST(HvOptions, PlayerNamesTheParserCouldMisreadRoundTrip)
{
    OptionsFixture f;
    // Each name holds something the parser could take for markup, a quote or padding: a leading
    // slash, angle brackets, an ampersand, or spaces at either end.
    for (const char* name : {"/Rook", " Rook", "'Rook'", "\"Rook\"", "<Rook>", "Ro&ok", "Rook  "}) {
        HvOptions o(&f.dirs);
        o.SetPlayerName(name);
        ASSERT_TRUE(o.Save()) << name;
        HvFileData::DestroyGlobal();
        HvFileData::CreateGlobal();
        HvOptions back(&f.dirs);
        // The saved value is false, so starting from true shows that Load really read the file and
        // did not merely leave the defaults.
        back.xboxMode = true;
        ASSERT_TRUE(back.Load()) << name << ": " << f.folder.Read("options.xml");
        EXPECT_EQ(back.playerName, name);
        EXPECT_FALSE(back.xboxMode) << name;
    }
}

TEST(HvGameDirectories, FoldersFollowTheRootWithOrWithoutATrailingBackslash)
{
    HvGameDirectories a, b;
    a.SetRoot("C:\\Games\\Kelvra");
    // The trailing backslash must be dropped when the root is stored; otherwise the two roots
    // would differ and the folders joined to it could get a double separator.
    b.SetRoot("C:\\Games\\Kelvra\\");
    EXPECT_EQ(a.root, "C:\\Games\\Kelvra");
    EXPECT_EQ(b.root, a.root);
    EXPECT_EQ(b.saveFolder, "C:\\Games\\Kelvra\\data\\save\\game");
    EXPECT_EQ(b.currentSaveFolder, b.saveFolder);
    EXPECT_EQ(b.currentReplayFolder, "C:\\Games\\Kelvra\\data\\save\\replay");
    EXPECT_EQ(b.modSoundFolder, "C:\\Games\\Kelvra\\mods\\origmiss\\sound");
    EXPECT_EQ(b.shellFontsFolder, "C:\\Games\\Kelvra\\data\\shell\\fonts");
}

// A system that cannot tell the working folder.
struct NoWorkingFolder : HvGameDirectories {
    // Reports failure as an empty path plus a reason in error; that reason must turn up in the
    // first of the two log lines.
    HvString QueryWorkingFolder(HvString& error) const override
    {
        error = "No such file or directory";
        return HvString();
    }
};

TEST(HvGameDirectories, FallsBackToTheDefaultRootWithTwoLogLines)
{
    LogCapture log;
    NoWorkingFolder d;
    d.InitFromWorkingFolder();
    EXPECT_EQ(d.root, HvGameDirectories::kDefaultRoot);
    EXPECT_NE(LogCapture::Text().find("OPTIONS: Error getting current directory: No such file or directory\n"
                                      "OPTIONS: Using default of C:\\Kelvra\n"),
              std::string::npos);
}

TEST(HvGameDirectories, CreateDirectoryPathMakesEveryFolderBeforeTheLastBackslash)
{
    TempGameFolder folder;
    // Only the part before the last backslash is created, so file.sav is taken as a file name and
    // left alone.
    EXPECT_TRUE(CreateDirectoryPath("C:\\data\\save\\game\\sub\\file.sav"));
    EXPECT_TRUE(folder.Exists("data/save/game/sub"));
    EXPECT_FALSE(folder.Exists("data/save/game/sub/file.sav"));
    // The closing backslash makes x a folder; without it, x would be the file name and only rooted
    // would be created.
    EXPECT_TRUE(CreateDirectoryPath("\\rooted\\x\\"));
    EXPECT_TRUE(folder.Exists("rooted/x"));

    EXPECT_FALSE(CreateDirectoryPath(""));
    // A relative path is refused before anything is created, even though it ends in a backslash.
    EXPECT_FALSE(CreateDirectoryPath("relative\\folder\\"));
    EXPECT_FALSE(folder.Exists("relative"));

    // Without a game folder an absolute host path maps to itself.
    const std::string host = (folder.path / "host" / "deep").string() + "/";
    core::SetGameFolder("");
    // The path ends in a forward slash, which must count as a separator too, or deep would not be
    // created.
    EXPECT_TRUE(CreateDirectoryPath(host.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "host" / "deep"));
}

} // namespace
