// The data manager's campaign states: found in the save folder at start-up, a
// damaged one left out, and reloads that never make another campaign current.
#include <gtest/gtest.h>

#include "DataGameFolder.h"
#include "RecordTestSupport.h"
#include "core/PathMapper.h"

namespace {

// Builds a campaign state file by hand in its byte form. The runs of zeros are made by count,
// since a literal would end at its first zero byte.
std::string State(const std::string& title)
{
    return std::string("\1\1\1\1", 4) + U32(2) + Str(title) + Str("c.cmp") + U32(0) + std::string(3, '\0') +
           U32(0xFFFFFFFF) + U32(0) + U32(0) + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(0) + Str("A");
}

TEST(OrlDataMgrCampaign, ADamagedStateIsSkippedAndAReloadWithoutMatchMakesNoneCurrent)
{
    DataGameFolder g;
    g.Write("data/save/game/one.csf", State("One"));
    g.Write("data/save/game/two.csf", State("Two"));
    // Two bytes are too few for a state, so this file fails to load and the count below is two out
    // of three.
    g.Write("data/save/game/broken.csf", "\1\1");
    OrlDataMgr& d = g.Start();
    d.LoadCampaignStates();
    EXPECT_EQ(d.GetCampaignStatesLoaded(), 2);
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "OrlDataMgr: Could not load CampaignState file "));
    CampaignStateFile* one = d.GetCampaignState(HvString("one.csf"));
    ASSERT_NE(one, nullptr);
    d.SetCurrentCampaignState(one);

    // The pointer taken above is not used after this. The current state is asked for again and
    // recognised by its base name.
    d.ReloadCampaignStates();
    ASSERT_NE(d.GetCurrentCampaignState(), nullptr);
    EXPECT_EQ(d.GetCurrentCampaignState()->name.GetBaseName(), "one");

    // two.csf is still in the folder, so a reload that fell back on whatever state it found would
    // make that one current.
    std::filesystem::remove(std::filesystem::path(g.Path()) / "data/save/game/one.csf");
    d.ReloadCampaignStates();
    EXPECT_EQ(d.GetCurrentCampaignState(), nullptr) << "progress must not go into another campaign";
    // With no current state there is nothing to save, and the call says so by returning false.
    EXPECT_FALSE(d.SaveCurrentCampaignStateBinary());
    EXPECT_EQ(d.FindActorIndex(HvString("nobody.atr")), OrlDataMgr::kNoIndex);
}

TEST(OrlDataMgrCampaign, LoadNewCampaignMovesSavesAndJournalsIntoTheCampaignsMod)
{
    DataGameFolder g;
    const char* const campaign = "<Campaign><Mission><Filename>a.mis</Filename></Mission>"
                                 "<Mission><Filename>b.mis</Filename></Mission></Campaign>";
    g.Write("mods/alpha/mission/war.cmp", campaign);
    g.Write("data/mission/home.cmp", "<Campaign><Mission><Filename>c.mis</Filename></Mission></Campaign>");
    OrlDataMgr& d = g.Start();
    std::string root = core::WorkingFolder();
    // The working folder may end in a backslash; without this the paths built below would hold two
    // in a row.
    if (!root.empty() && root.back() == '\\') root.pop_back();
    // Kept from before the first load, to show that a campaign outside the mods leaves both
    // folders as they were.
    const HvString save = d.GetCurrentSaveFolder(), replay = d.GetCurrentReplayFolder();

    // Outside every mod: the campaign is read, the folders stay.
    d.LoadNewCampaign(HvFileName((root + "\\data\\mission\\home.cmp").c_str()));
    EXPECT_EQ(d.GetCampaign()->missions.Count(), 1);
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "OrlDataMgr::LoadNewCampaign: Could not set save path"))
        << DataGameFolder::LogText();
    EXPECT_EQ(d.GetCurrentSaveFolder(), save);
    EXPECT_EQ(d.GetCurrentReplayFolder(), replay);

    d.LoadNewCampaign(HvFileName((root + "\\mods\\alpha\\mission\\war.cmp").c_str()));
    EXPECT_EQ(d.GetCampaign()->missions.Count(), 2);
    // The mod folder as the file name holds it (its drive letter lower-cased).
    EXPECT_TRUE(d.GetCurrentSaveFolder().EndsWith(":\\mods\\alpha\\save\\game")) << d.GetCurrentSaveFolder().CStr();
    // Matching from the colon on leaves the drive letter out, yet still demands that mods sits
    // directly under the drive.
    EXPECT_TRUE(d.GetCurrentReplayFolder().EndsWith(":\\mods\\alpha\\save\\replay"))
        << d.GetCurrentReplayFolder().CStr();
    // The test wrote only a mission folder for this mod, so both directories were made by the load
    // itself.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(g.Path()) / "mods/alpha/save/game"));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(g.Path()) / "mods/alpha/save/replay"));
}

TEST(OrlDataMgrCampaign, StartUpReadsTheCampaignStatesAfterTheJournalsAndCountsThem)
{
    DataGameFolder g;
    g.Write("data/save/game/one.csf", State("One"));
    g.Write("data/equip/CmbtModl.xml", "<CombatModelFile/>");
    OrlDataMgr& d = g.Start();
    ASSERT_EQ(d.Initialize(), 0) << DataGameFolder::LogText();
    EXPECT_EQ(d.GetCampaignStatesLoaded(), 1);
    // The start-up summary names the states after the texts, and its number agrees with the
    // counter.
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), " loading texts, 1 campaign states")) << DataGameFolder::LogText();

    // A full reload reads them again and keeps the current one.
    d.SetCurrentCampaignState(d.GetCampaignState(HvString("one.csf")));
    // Added only after start-up, so a count of 2 shows that the reload read the folder again. The
    // current state must stay on one.csf although there is now a second one to choose.
    g.Write("data/save/game/two.csf", State("Two"));
    ASSERT_TRUE(d.ReloadAll());
    EXPECT_EQ(d.GetCampaignStatesLoaded(), 2);
    ASSERT_NE(d.GetCurrentCampaignState(), nullptr);
    EXPECT_EQ(d.GetCurrentCampaignState()->name.GetBaseName(), "one");
}

} // namespace
