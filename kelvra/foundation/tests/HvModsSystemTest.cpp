/*
 * Exercises the mods system on a temporary game folder: which folders count as sources, which of
 * them supplies a given file name, and how the list of active mods is read and saved. The fixture
 * writes the whole tree before the mods system exists; StartUp then creates the system, registers
 * the fixed source and scans, and the destructor takes the system down again. The expected
 * indexes, orders and paths all follow from that tree and that order of calls. Name lookups go
 * through HvFileData, so they show the state in which the mods system was left.
 */
#include "foundation/HvModsSystem.h"

#include "foundation/HvFileData.h"

#include "GameFolder.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Compares and prints by text: gtest then shows the characters of both sides when a check fails.
std::string S(const HvString& s) { return s.CStr(); }

// A game folder with the data folder, the shipped missions and two mods (one
// with a dot in its name), and the player's settings listing an unknown mod
// between the two.
class ModsTest : public ::testing::Test {
protected:
    ModsTest() : game_("mods")
    {
        // Upper case here and lower case in both mods, so the override tests also prove that names
        // match regardless of case.
        game_.Write("data/guns/M16.gun", "data m16");
        game_.Write("data/guns/ak47.gun", "data ak");
        game_.Write("data/Textures/tex.hvb", "hvb");
        game_.Write("mods/origmiss/missions/m1.mis", "m1");
        // AUTHOR has no value of its own, so the word VERSION behind it is taken as the author,
        // and the next VERSION still supplies 1.0. The line ends are CR LF here and plain LF in
        // the other mod.
        game_.Write("mods/Alpha/ModsCont.txt",
                    "NAME \"Alpha Mod\"\r\nAUTHOR VERSION\r\nVERSION 1.0\r\nMULTIPLAYER server-side\r\n"
                    "SUPPORT \"http://example.invalid/alpha\"\r\n");
        game_.Write("mods/Alpha/guns/m16.gun", "alpha m16");
        game_.Write("mods/Alpha/guns/extra.gun", "alpha extra");
        game_.Write("mods/beta.v2/ModsCont.txt", "NAME Beta\nMULTIPLAYER Client-Side\n");
        // This file lies in "weapons", not "guns": a lookup by bare name finds it, a collection
        // over "guns" does not.
        game_.Write("mods/beta.v2/weapons/m16.gun", "beta m16");
        // A plain file inside the mods folder must not become a source; the count of 4 would be 5
        // otherwise.
        game_.Write("mods/readme.txt", "not a mod");
        game_.Write("ModsSet.txt", "// MODS SETTINGS\n\"\\mods\\Alpha\"\n\"\\mods\\unknown\"\n\"\\mods\\beta.v2\"\n");
    }
    // The body runs before the members are destroyed, so the mods system is gone while both
    // folders are still in place.
    ~ModsTest() override { DestroyModsSystem(); }
    // Read in binary so that the line ends are compared exactly as saved. A missing file gives an
    // empty text.
    std::string UserSettings() const
    {
        std::ifstream in(home_.path + "/config/ModsSet.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The order of calls fixes the indexes: the data folder is 0, origmiss is added before the
    // scan and becomes 1, and the scan appends Alpha as 2 and beta.v2 as 3. The scan also meets
    // the origmiss folder on disk, but does not list it a second time.
    HvModsSystem& StartUp()
    {
        CreateModsSystem(nullptr);
        HvModsSystem& mods = *GetModsSystem();
        mods.AddMod("origmiss", true);
        mods.ActivateModByName("origmiss");
        mods.SelectMod("origmiss");
        mods.ScanMods();
        return mods;
    }
    std::string Resolve(const char* name) { return S(HvFileData::Get()->FindFile(name)); }

    // The player's own folders, so a save never reaches the real ones.
    testsupport::TempHome home_;
    GameFolder game_;
};

TEST_F(ModsTest, StartUpListsSourcesAndReadsSettings)
{
    HvModsSystem& mods = StartUp();
    ASSERT_EQ(mods.GetModCount(), 4);
    EXPECT_EQ(S(mods.GetModPath(0, true)), "\\data");
    EXPECT_EQ(S(mods.GetModPath(1, true)), "\\mods\\origmiss");
    EXPECT_EQ(S(mods.GetModPath(2, true)), "\\mods\\Alpha");
    EXPECT_EQ(S(mods.GetModPath(3, false)), "beta.v2"); // the dot stays in the name
    EXPECT_EQ(mods.GetLastFixedMod(), 1);
    EXPECT_EQ(mods.GetModOrder(2), 2);
    EXPECT_EQ(mods.GetModOrder(3), 4); // the unknown mod used up order 3
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(mods.IsModActive(i)) << i;
    // The fixed sources are active too, yet they stay out of this text. Every entry, the last one
    // included, ends with a semicolon.
    EXPECT_EQ(S(mods.BuildActiveModsText()), "\\mods\\Alpha;\\mods\\beta.v2;");
    // Out-of-range indexes.
    EXPECT_EQ(S(mods.GetModPath(9, true)), "");
    EXPECT_EQ(mods.GetModOrder(-1), -1);
    EXPECT_FALSE(mods.IsModActive(4));
    // There is no result to check: the call only has to return with an index far beyond the four
    // sources.
    mods.ActivateMod(77);
}

TEST_F(ModsTest, ContainerTextsTakeTheNextTokenAsValue)
{
    HvModsSystem& mods = StartUp();
    HvModContainer* alpha = mods.GetMod(2);
    EXPECT_EQ(S(alpha->GetName()), "Alpha Mod");
    EXPECT_EQ(S(alpha->GetAuthor()), "VERSION"); // a value that reads like a later key
    EXPECT_EQ(S(alpha->GetVersion()), "1.0");
    EXPECT_EQ(S(alpha->GetSupport()), "http://example.invalid/alpha");
    // "server-side" gives 1 and "Client-Side" gives 2, so the word is matched whatever its case.
    EXPECT_EQ(alpha->GetSideMode(), 1u);
    EXPECT_EQ(mods.GetMod(3)->GetSideMode(), 2u);
    EXPECT_EQ(S(mods.GetModName(1)), ""); // no ModsCont.txt
}

TEST_F(ModsTest, WithoutModsFolderOnlyTheFixedSources)
{
    // Has to come before StartUp, which does the scan. The data folder and origmiss remain, since
    // a fixed source is registered even when its folder is gone.
    std::filesystem::remove_all(game_.Root() / "mods");
    HvModsSystem& mods = StartUp();
    EXPECT_EQ(mods.GetModCount(), 2);
}

TEST_F(ModsTest, HighestActiveModWinsAndDeactivationFallsBack)
{
    HvModsSystem& mods = StartUp();
    // Three sources hold this name and beta.v2 has the highest order, 4 against Alpha's 2. The
    // path comes back in lower case, however the name was asked for.
    EXPECT_EQ(Resolve("M16.GUN"), "c:\\mods\\beta.v2\\weapons\\m16.gun");
    mods.DeactivateMod(3);
    mods.SortMods(); // forgets resolved names
    EXPECT_EQ(Resolve("m16.gun"), "c:\\mods\\alpha\\guns\\m16.gun");
    mods.DeactivateMod(2);
    mods.SortMods();
    EXPECT_EQ(Resolve("m16.gun"), "c:\\data\\guns\\m16.gun");
    EXPECT_EQ(Resolve("ak47.gun"), "c:\\data\\guns\\ak47.gun");
    // A request for a .bmp is answered with the .hvb of the same base name.
    EXPECT_EQ(Resolve("tex.bmp"), "c:\\data\\textures\\tex.hvb");
    // An unknown name comes back unchanged, so the text alone does not tell a hit from a miss;
    // IsFound does.
    EXPECT_EQ(Resolve("nothing.gun"), "nothing.gun");
    EXPECT_FALSE(HvFileData::Get()->IsFound("nothing.gun"));
}

TEST_F(ModsTest, CollectFilesLetsLaterSourcesOverride)
{
    HvModsSystem& mods = StartUp();
    HvArray<HvFileName> list(8);
    // Both the data folder and Alpha have an m16.gun under "guns", and the list holds just
    // Alpha's. The one in beta.v2 takes no part, although that mod ranks higher, because it lies
    // in another folder.
    mods.CollectFiles(list, "guns", ".gun");
    std::vector<std::string> paths;
    for (const HvFileName& f : list) paths.push_back(S(f));
    // The order of the collected list is not part of what is tested.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"c:\\data\\guns\\ak47.gun", "c:\\mods\\alpha\\guns\\extra.gun",
                                               "c:\\mods\\alpha\\guns\\m16.gun"}));
}

TEST_F(ModsTest, SaveAndLoadSettingsRoundTrip)
{
    HvModsSystem& mods = StartUp();
    mods.DeactivateMod(2);
    // Only active mods are written, so Alpha and the unknown entry both drop out of the file.
    ASSERT_TRUE(mods.SaveSettings());
    // The player's file takes the save; the game folder's stays as shipped.
    EXPECT_EQ(UserSettings(), "// MODS SETTINGS - LIST OF MODS ACTIVE ON THIS SYSTEM\n\"\\mods\\beta.v2\"\n");
    EXPECT_EQ(game_.Read("ModsSet.txt"), "// MODS SETTINGS\n\"\\mods\\Alpha\"\n\"\\mods\\unknown\"\n\"\\mods\\beta.v2\"\n");
    // Alpha is switched on again in memory, so the load must really switch it off for the check
    // below to pass.
    mods.ActivateMod(2);
    mods.LoadSettings(nullptr);
    EXPECT_FALSE(mods.IsModActive(mods.FindMod("\\mods\\Alpha")));
    int beta = mods.FindMod("\\mods\\beta.v2");
    EXPECT_TRUE(mods.IsModActive(beta));
    // As the first listed mod beta.v2 now gets order 2; it had 4 while Alpha and the unknown mod
    // stood before it.
    EXPECT_EQ(mods.GetModOrder(beta), 2);
}

// MakePath swaps the data folder for the mod's folder only where "data" is a whole path part
// directly below the working folder, here the root of drive C. A deeper "data", the longer word
// "database" and another drive leave the path as it was.
TEST_F(ModsTest, DataRootOnlyRightBelowTheWorkingFolder)
{
    HvModsSystem& mods = StartUp();
    HvModContainer* alpha = mods.GetMod(2);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\data\\sound", "C:\\mods\\Alpha\\sound"},
        {"data\\sound", "mods\\Alpha\\sound"},
        {"\\data", "\\mods\\Alpha"},
        {"C:\\other\\data\\sound", "C:\\other\\data\\sound"},
        {"database\\x", "database\\x"},
        {"d:\\data\\x", "d:\\data\\x"},
    };
    for (const Case& c : cases) EXPECT_EQ(S(alpha->MakePath(c.in)), c.out) << c.in;
}

TEST_F(ModsTest, DataRootInTheHostPathIsNotTheDataRoot)
{
    // Without a game folder the working folder is the host's, whose own path
    // holds a folder named "data".
    std::filesystem::path inner = game_.Root() / "data" / "game";
    std::filesystem::create_directories(inner);
    std::filesystem::path before = std::filesystem::current_path();
    // With the game folder unset, the working folder is a host path ending in data/game. Replacing
    // the first "data" in the full path would hit the host's own folder instead of the one behind
    // the working folder.
    core::SetGameFolder("");
    std::filesystem::current_path(inner);
    CreateModsSystem(nullptr);
    int m = GetModsSystem()->AddMod("x", false);
    std::string wf = core::WorkingFolder();
    std::string got = S(GetModsSystem()->GetMod(m)->MakePath((wf + "\\data\\sound").c_str()));
    // Restored before the checks, so a failure cannot leave the process in a folder that is about
    // to be removed.
    std::filesystem::current_path(before);
    EXPECT_EQ(got, wf + "\\mods\\x\\sound");
    HvString out;
    EXPECT_TRUE(HvModsSystem::GetModPathFromFilename((wf + "\\mods\\x\\save\\a.sav").c_str(), out));
    EXPECT_EQ(S(out), wf + "\\mods\\x");
}

TEST_F(ModsTest, ModNamesNeverLeaveTheModsFolder)
{
    HvModsSystem& mods = StartUp();
    // "\mods\.." shows that the name is judged after the leading "\mods\" is taken off, for ".."
    // is what remains. A separator or a colon inside the name is refused as well.
    for (const char* bad : {"..", "\\mods\\..", "a\\b", "c:evil", "x/y", "", "."})
        EXPECT_EQ(mods.AddMod(bad, false), -1) << bad;
    EXPECT_EQ(mods.GetModCount(), 4);
    // The prefix itself is allowed, and the folder need not exist on disk.
    EXPECT_GE(mods.AddMod("\\mods\\gamma", false), 0);
}

TEST_F(ModsTest, GetModPathFromFilename)
{
    // No mods system is created in this test; the static method works without one. On a miss it
    // must empty the text left by the hit before.
    HvString out("x");
    EXPECT_TRUE(HvModsSystem::GetModPathFromFilename("c:\\mods\\alpha\\save\\game\\a.sav", out));
    EXPECT_EQ(S(out), "c:\\mods\\alpha");
    EXPECT_TRUE(HvModsSystem::GetModPathFromFilename("c:\\mods\\alpha", out));
    EXPECT_EQ(S(out), "c:\\mods\\alpha");
    EXPECT_FALSE(HvModsSystem::GetModPathFromFilename("c:\\data\\a.sav", out));
    EXPECT_EQ(S(out), "");
}

TEST_F(ModsTest, RegisterNewFileJoinsTheCurrentModsIndex)
{
    HvModsSystem& mods = StartUp();
    // Written after the scan, so the index does not know the file until it is registered.
    game_.Write("mods/origmiss/missions/new.mis", "n");
    // The folder is accepted with or without a closing backslash. The second call fails because
    // the name, compared without case, is already there; the third because the folder is unknown.
    EXPECT_TRUE(mods.RegisterNewFile("New.mis", "c:\\mods\\origmiss\\missions\\"));
    EXPECT_FALSE(mods.RegisterNewFile("new.mis", "c:\\mods\\origmiss\\missions"));
    EXPECT_FALSE(mods.RegisterNewFile("x.mis", "c:\\mods\\origmiss\\nowhere"));
    EXPECT_EQ(Resolve("new.mis"), "c:\\mods\\origmiss\\missions\\new.mis");
}

} // namespace

namespace {

TEST_F(ModsTest, ThePlayersSettingsWinAndASaveWorksFromAReadOnlyInstall)
{
    // The player's file must be in place before StartUp reads the settings. It replaces the game
    // folder's list rather than adding to it, so Alpha, listed only there, stays inactive.
    std::filesystem::create_directories(home_.path + "/config");
    std::ofstream(home_.path + "/config/ModsSet.txt") << "\"\\mods\\beta.v2\"\n";
    HvModsSystem& mods = StartUp();
    EXPECT_FALSE(mods.IsModActive(mods.FindMod("\\mods\\Alpha")));
    EXPECT_TRUE(mods.IsModActive(mods.FindMod("\\mods\\beta.v2")));
    // The game folder cannot be written: the save still goes through.
    std::filesystem::permissions(game_.Root(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    mods.ActivateMod(mods.FindMod("\\mods\\Alpha"));
    const bool saved = mods.SaveSettings();
    // Write access is given back before any check, so the folder can be removed even if one fails.
    std::filesystem::permissions(game_.Root(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_TRUE(saved);
    EXPECT_NE(UserSettings().find("\\mods\\Alpha"), std::string::npos);
    // A finished save leaves no temporary file beside the settings.
    EXPECT_FALSE(std::filesystem::exists(home_.path + "/config/ModsSet.txt.tmp"));
}

} // namespace
