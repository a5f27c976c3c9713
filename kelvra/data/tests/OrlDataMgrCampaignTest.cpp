// The data manager's campaign states: found in the save folder at start-up, a
// damaged one left out, and reloads that never make another campaign current.
#include <gtest/gtest.h>

#include "DataGameFolder.h"
#include "RecordTestSupport.h"

namespace {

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
    g.Write("data/save/game/broken.csf", "\1\1");
    OrlDataMgr& d = g.Start();
    d.LoadCampaignStates();
    EXPECT_EQ(d.GetCampaignStatesLoaded(), 2);
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "OrlDataMgr: Could not load CampaignState file "));
    CampaignStateFile* one = d.GetCampaignState(HvString("one.csf"));
    ASSERT_NE(one, nullptr);
    d.SetCurrentCampaignState(one);

    d.ReloadCampaignStates();
    ASSERT_NE(d.GetCurrentCampaignState(), nullptr);
    EXPECT_EQ(d.GetCurrentCampaignState()->name.GetBaseName(), "one");

    std::filesystem::remove(std::filesystem::path(g.Path()) / "data/save/game/one.csf");
    d.ReloadCampaignStates();
    EXPECT_EQ(d.GetCurrentCampaignState(), nullptr) << "progress must not go into another campaign";
    EXPECT_FALSE(d.SaveCurrentCampaignStateBinary());
    EXPECT_EQ(d.FindActorIndex(HvString("nobody.atr")), OrlDataMgr::kNoIndex);
}

} // namespace
