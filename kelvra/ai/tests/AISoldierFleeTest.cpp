// The flee behaviour: one announcement, then surrendering with a voice line
// whenever the human's motion is free.
#include <sstream>

#include <gtest/gtest.h>

#include "ai/behaviours/AIBehaviors.h"
#include "AISoldierTestSupport.h"

namespace {

// The soldier is declared last, so it is destroyed first, while the world, human and team it
// points at still exist. The human's id is 41, which the announcement must carry.
struct FleeRig {
    FleeRig()
    {
        soldier.team = &team;
        world.Add(&soldier, &human);
        soldier.AttachHuman();
    }
    // Calls the behaviour directly instead of through the soldier's own stack; a behaviour it
    // might push is dropped without a check.
    bool Tick(FleeBehavior& b)
    {
        bool done = false;
        AIBehavior* pushed = nullptr;
        b.UpdateSoldier(&soldier, done, pushed);
        return done;
    }
    int Announcements() const
    {
        int n = 0;
        for (const aisoldiertest::Sent& s : world.sent) n += s.id == FleeBehavior::kMsgFled;
        return n;
    }
    aisoldiertest::World world;
    aisoldiertest::FakeHuman human{41};
    aisoldiertest::FakeTeam team;
    AISoldierController soldier;
};

TEST(Flee, AnnouncesOnceThenSurrendersWithAVoiceWhenTheMotionIsFree)
{
    FleeRig r;
    FleeBehavior b;
    EXPECT_EQ(b.activity, 6);
    EXPECT_FALSE(r.Tick(b));
    EXPECT_EQ(b.state, 3);
    EXPECT_EQ(r.Announcements(), 1);
    EXPECT_EQ(r.world.sent.back().object, 41);
    EXPECT_TRUE(r.soldier.surrendered);
    EXPECT_EQ(r.soldier.morale, 2);
    EXPECT_TRUE(r.team.voices.empty());
    // The first update only announces and enters state 3. Each later update speaks once, so four
    // updates give one announcement and three lines.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(r.Tick(b));
    EXPECT_EQ(r.Announcements(), 1);
    EXPECT_TRUE(r.human.surrenderedState);
    EXPECT_EQ(r.team.voices, (std::vector<int32_t>{26, 26, 26}));
    // The surrender state flag is asked for on every update.
    EXPECT_EQ(r.human.stateFlagRequests, (std::vector<bool>{true, true, true, true}));
}

TEST(Flee, OtherStatesTurnIntoSurrenderSilentlyAndNoHumanChangesNothing)
{
    // Only a start from state 0 announces. These states go to 3 in one update, without message or
    // voice.
    for (int32_t start : {1, 2, 7}) {
        FleeRig r;
        FleeBehavior b;
        b.state = start;
        EXPECT_FALSE(r.Tick(b));
        EXPECT_EQ(b.state, 3);
        EXPECT_EQ(r.Announcements(), 0);
        EXPECT_TRUE(r.team.voices.empty());
    }
    FleeRig r;
    r.soldier.human = nullptr;
    FleeBehavior b;
    EXPECT_FALSE(r.Tick(b));
    // Without a human the update leaves state 0 untouched, so the announcement is still to come.
    EXPECT_EQ(b.state, 0);
    EXPECT_FALSE(r.soldier.surrendered);
    EXPECT_TRUE(r.human.stateFlagRequests.empty());
}

TEST(Flee, ReadBackInState3ItGoesOnWithoutANewAnnouncement)
{
    FleeBehavior b;
    b.state = 3;
    b.flag = true;
    std::stringstream s;
    b.WriteFields(s);
    EXPECT_EQ(s.str().size(), 17u);
    FleeBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_TRUE(back.flag);
    FleeRig r;
    // A single update already gives the voice line, because the restored state 3 skips the
    // announcing update.
    EXPECT_FALSE(r.Tick(back));
    EXPECT_EQ(r.Announcements(), 0);
    EXPECT_EQ(r.team.voices, (std::vector<int32_t>{26}));
}

} // namespace
