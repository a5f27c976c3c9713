// A soldier of a campaign: bound to the persistent soldier of the team played
// that has his actor file, whose actor record and wounds he takes.
#include <gtest/gtest.h>

#include "SimHumanHitKit.h"
#include "SoldierGameFolder.h"
#include "data/ActorFile.h"
#include "data/CampaignStateFile.h"
#include "foundation/HvFileData.h"

namespace {

// Puts the campaign question behind a flag that a test can flip, so one fixture covers soldiers
// loaded inside and outside a campaign. Everything else is answered by HitRules.
struct CampaignRules : HitRules {
    bool IsCampaignActive() override { return active; }
    bool active = true;
};

// Builds a campaign whose team member 1 is ready to be matched. The soldier takes his record and
// wounds while loading, so a test must change the member or the rules before it calls Load.
class SoldierCampaignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = &folder.Start();
        ISimRatingRules::Install(&rules);
        state = data->NewCampaignState();
        ASSERT_NE(state, nullptr);
        data->SetCurrentCampaignState(state);
        // The team's second soldier plays "single.atr", twice wounded.
        PersistentActor& member = state->currentTeam.members[1];
        // The member gets an actor object of his own beside the catalogue's, which lets the tests
        // tell by address which of the two a soldier took.
        member.actor = data->CreateActor();
        HvFileName path;
        path.SetFileNameAndResolve(HvString("single.atr"));
        ASSERT_TRUE(member.actor->LoadFromFile(HvFileData::Get()->OpenResolved(path))) << DataGameFolder::LogText();
        member.actor->name = path;
        member.fileName = HvFileName("single.atr");
        // The wound count is kept apart from the zone bytes below and nothing ties the two
        // together; here they agree, two wounds in zones 7 and 15.
        member.recordValue2 = 2;
        member.recordBytes[7] = 1;  // "Head"
        member.recordBytes[15] = 1; // a right-leg bone
    }
    void TearDown() override
    {
        // The rules are a member of this fixture, so the global pointer to them is cleared before
        // the fixture goes away.
        ISimRatingRules::Install(nullptr);
        if (data) data->SetCurrentCampaignState(nullptr);
    }

    SoldierGameFolder folder;
    OrlDataMgr* data = nullptr;
    CampaignRules rules;
    CampaignStateFile* state = nullptr;
};

} // namespace

TEST_F(SoldierCampaignTest, TheTeamsSoldierWithTheSameActorFileIsTheCampaignRecord)
{
    SimHuman h(HvString("c"));
    ASSERT_TRUE(h.Load(HvFileName("single.atr"), false)) << DataGameFolder::LogText();
    PersistentActor& member = state->currentTeam.members[1];
    EXPECT_EQ(h.GetCampaignRecord(), &member);
    EXPECT_EQ(h.actorRecord, member.actor) << "the persistent soldier's actor record, not the catalogue's";
    EXPECT_NE(h.actorRecord, data->GetActor(HvString("single.atr")));
    EXPECT_EQ(h.woundCount, 2);
    EXPECT_TRUE(h.IsWoundedInZone(7));
    EXPECT_TRUE(h.IsWoundedInZone(15));
    EXPECT_FALSE(h.IsWoundedInZone(3));
    // The count sits in the top four bits, above the zone bits, so the shift by 28 leaves just the
    // 2.
    EXPECT_EQ(h.currentState.woundBits >> 28, 2u);
}

TEST_F(SoldierCampaignTest, TheWoundCountBitsHoldTheRecordsCountNotTheMarkedZones)
{
    // Three wounds, two of them in the head: two zones marked, a count of 3
    // for the fall damage's wound factor.
    state->currentTeam.members[1].recordValue2 = 3;
    SimHuman h(HvString("c"));
    ASSERT_TRUE(h.Load(HvFileName("single.atr"), false)) << DataGameFolder::LogText();
    // The word must be 0x30008080: 3 << 28 is 0x30000000, bit 7 is 0x80 and bit 15 is 0x8000.
    // Comparing the whole word also shows that no other zone was marked.
    EXPECT_EQ(h.currentState.woundBits, (3u << 28) | (1u << 7) | (1u << 15));
}

TEST_F(SoldierCampaignTest, OutsideACampaignOrWithoutAMatchTheCatalogueRecordServes)
{
    struct Case {
        const char* name;
        bool campaign;
        const char* actor;
    };
    const Case cases[] = {
        {"no campaign", false, "single.atr"},
        {"no soldier of the team has the file", true, "canon.atr"},
    };
    for (const Case& c : cases) {
        // Each row breaks one condition: first the file matches but the campaign is off, then the
        // campaign is on but the file is not the member's.
        rules.active = c.campaign;
        SimHuman h(HvString("c"));
        ASSERT_TRUE(h.Load(HvFileName(c.actor), false)) << c.name << DataGameFolder::LogText();
        EXPECT_EQ(h.GetCampaignRecord(), nullptr) << c.name;
        EXPECT_EQ(h.actorRecord, data->GetActor(HvString(c.actor))) << c.name;
        EXPECT_EQ(h.woundCount, 0) << c.name;
        EXPECT_FALSE(h.IsWoundedInZone(7)) << c.name;
    }
    // Without the rules nothing is a campaign.
    ISimRatingRules::Install(nullptr);
    SimHuman h(HvString("c"));
    ASSERT_TRUE(h.Load(HvFileName("single.atr"), false));
    // rules.active is still true from the last row, so it is the missing rules and not the flag
    // that leave the record null.
    EXPECT_EQ(h.GetCampaignRecord(), nullptr);
}
