/*
 * Checks the lists of unlocked outfits and missions: how names are normalised, how a list is
 * loaded and how it is saved. Unlock changes the list in memory and writes the file in the same
 * call, so the tests compare both. The last two cases cover the size limit on loading and the
 * replacement of the file on saving.
 */
#include "data/UnlockedMissions.h"
#include "data/UnlockedOutfits.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "DataTestFolder.h"
#include "data/HvXMLDataFile.h"

namespace {

TEST(UnlockedNameList, UnlockStoresTheLowerCaseFilePartOnceAndSaves)
{
    DataTestFolder f;
    UnlockedOutfits outfits;
    // The folder is dropped and the rest lower-cased, so "desert.out" is what gets stored.
    EXPECT_TRUE(outfits.Unlock("data\\outfits\\Desert.OUT"));
    EXPECT_TRUE(outfits.IsUnlocked("DESERT.out"));
    EXPECT_TRUE(outfits.IsUnlocked("other\\folder\\desert.out"));
    // The extension belongs to the name, so a name without it does not match.
    EXPECT_FALSE(outfits.IsUnlocked("desert"));
    EXPECT_TRUE(outfits.Unlock("desert.out")) << "an unlock of a present name still saves";
    ASSERT_EQ(outfits.GetNames().Count(), 1);
    EXPECT_EQ(outfits.GetNames()[0], "desert.out");
    EXPECT_EQ(f.Read("unlocked_outfits.xml"), "<UnlockedOutfits>\n\t<Outfit>desert.out</Outfit>\n</UnlockedOutfits>\n");
}

TEST(UnlockedNameList, NamesFromAFileAreKeptInLowerCaseWithoutDoubles)
{
    DataTestFolder f;
    UnlockedMissions missions;
    // Two of the four elements count: the Harbor lines differ only in case and become one name,
    // and the Outfit element is skipped.
    ASSERT_TRUE(missions.LoadFromFile(f.Put("unlocked_missions.xml",
                                            "<UnlockedMissions>\n"
                                            "<Mission>Harbor.mis</Mission>\n"
                                            "<Mission>harbor.mis</Mission>\n"
                                            "<Outfit>not-a-mission</Outfit>\n"
                                            "<Mission>dam.mis</Mission>\n"
                                            "</UnlockedMissions>\n")));
    ASSERT_EQ(missions.GetNames().Count(), 2);
    EXPECT_TRUE(missions.IsUnlocked("HARBOR.MIS"));
    missions.Unlock("Harbor.mis");
    EXPECT_EQ(missions.GetNames().Count(), 2) << "one name is never unlocked twice";

    // Emptied so that the text found below can only come from the next load.
    DataTestFolder::LogText().clear();
    EXPECT_FALSE(missions.LoadFromFile(f.Put("u.xml", "<UnlockedOutfits/>")));
    EXPECT_NE(DataTestFolder::LogText().find("UnlockedMissions: Invalid XML root node"), std::string::npos);
    // The names of the earlier successful load are gone too; a failed load does not keep the old
    // list.
    EXPECT_EQ(missions.GetNames().Count(), 0);
}

// A list with bytes joined after its end past the bound is refused with its
// size and host path; the bound itself reads.
TEST(UnlockedNameList, AListPastItsSizeBoundIsRefusedByName)
{
    DataTestFolder f;
    const std::string list = "<UnlockedMissions>\n<Mission>dam.mis</Mission>\n</UnlockedMissions>\n";
    UnlockedMissions missions;
    // The list at the front is valid by itself, so only the size can be the reason for the
    // refusal.
    const int32_t big = f.Put("unlocked_missions.xml", list + std::string(20u * 1024 * 1024, 'z'));
    DataTestFolder::LogText().clear();
    EXPECT_FALSE(missions.LoadFromFile(big));
    EXPECT_EQ(missions.GetNames().Count(), 0);
    EXPECT_NE(DataTestFolder::LogText().find("UnlockedMissions: file " + (f.path / "unlocked_missions.xml").string() +
                                             " is " + std::to_string(list.size() + 20u * 1024 * 1024) + " bytes, more than the 1048576 such a file can be"),
              std::string::npos)
        << DataTestFolder::LogText();
    // Spaces fill the file to exactly kMaxPlayerListBytes, which shows that the limit itself is
    // still allowed.
    EXPECT_TRUE(missions.LoadFromFile(f.Put("unlocked_missions.xml", list + std::string(kMaxPlayerListBytes - list.size(), ' '))));
    EXPECT_TRUE(missions.IsUnlocked("dam.mis"));
}

// Unlock replaces the file through a temporary and a rename: the old file is
// never opened for writing, so a second name for it (a hard link) keeps the old
// list, and no temporary is left behind.
TEST(UnlockedNameList, UnlockReplacesTheFileWholeInsteadOfRewritingIt)
{
    DataTestFolder f;
    const std::string old = "<UnlockedMissions>\n\t<Mission>dam.mis</Mission>\n</UnlockedMissions>\n";
    UnlockedMissions missions;
    ASSERT_TRUE(missions.LoadFromFile(f.Put("unlocked_missions.xml", old)));
    // Both names now lead to the same file data. Writing in place would change what before.xml
    // reads, while a rename only points the first name at new data.
    std::filesystem::create_hard_link(f.path / "unlocked_missions.xml", f.path / "before.xml");
    ASSERT_TRUE(missions.Unlock("harbor.mis"));
    EXPECT_EQ(f.Read("unlocked_missions.xml"),
              "<UnlockedMissions>\n\t<Mission>dam.mis</Mission>\n\t<Mission>harbor.mis</Mission>\n</UnlockedMissions>\n");
    EXPECT_EQ(f.Read("before.xml"), old) << "the old file was rewritten in place";
    EXPECT_FALSE(std::filesystem::exists(f.path / "unlocked_missions.xml.tmp"));
}

} // namespace
