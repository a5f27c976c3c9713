// The demolition charge behaviour: the walk first, the charge only once the
// walk is over, one use, and the call and report of a team with a player.
#include <gtest/gtest.h>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "AIFireTeamTestSupport.h"
#include "AISoldierTestSupport.h"

namespace {

// Runs one update the way a frame would. The step of 0.1 comes first so timers see it, and the
// controls are reset before the update, so a key found pressed afterwards came from this update
// and not an earlier one. The pushed behaviour is dropped and the result is the done flag.
bool Tick(PlaceDemoChargeBehavior& b, AISoldierController* soldier)
{
    aisoldiertest::Step(0.1f);
    soldier->ResetControls();
    bool done = false;
    AIBehavior* pushed = nullptr;
    b.UpdateSoldier(soldier, done, pushed);
    return done;
}

bool Pressed(const AISoldierController& s) { return (s.GetControls().statusFlags & AISoldierController::kUseItem) != 0; }

TEST(PlaceDemoCharge, WalksFirstThenUsesTheChargeOnceAndWaitsWithoutAFireTeam)
{
    aisoldiertest::World world;
    aisoldiertest::FakeHuman human{31};
    aisoldiertest::FakeTeam team;
    AISoldierController soldier;
    soldier.team = &team;
    world.Add(&soldier, &human);
    soldier.AttachHuman();
    soldier.UpdatePositionCache();
    soldier.weaponSelector->ready = false;
    PlaceDemoChargeBehavior b;
    b.location = human.position; // already there: the walk still comes first
    EXPECT_FALSE(Tick(b, &soldier));
    EXPECT_EQ(b.phase, 1);
    ASSERT_FALSE(b.subStack->IsEmpty());
    EXPECT_EQ(b.subStack->GetAt(0)->typeIndex, LocationBehavior::kTypeIndex);
    EXPECT_NE(soldier.weaponSelector->wantedKind, PlaceDemoChargeBehavior::kChargeKind);
    // Emptying the sub-stack stands for the end of the walk. The human is never moved, so the
    // behaviour takes the empty stack as its sign to go on.
    b.subStack->Clear();
    EXPECT_FALSE(Tick(b, &soldier));
    EXPECT_EQ(b.phase, 2);
    EXPECT_EQ(soldier.weaponSelector->wantedKind, PlaceDemoChargeBehavior::kChargeKind);
    // The charge is wanted but the selector is not ready, so phase 2 holds and no key is pressed.
    EXPECT_FALSE(Tick(b, &soldier));
    EXPECT_EQ(b.phase, 2);
    EXPECT_FALSE(Pressed(soldier));
    soldier.weaponSelector->ready = true;
    EXPECT_FALSE(Tick(b, &soldier));
    EXPECT_EQ(b.phase, 3);
    EXPECT_TRUE(Pressed(soldier));
    // No fire team: it stays in phase 3, pressing nothing more.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(Tick(b, &soldier));
        EXPECT_EQ(b.phase, 3);
        EXPECT_FALSE(Pressed(soldier));
    }
    EXPECT_EQ(soldier.weaponSelector->wantedKind, PlaceDemoChargeBehavior::kChargeKind);
}

TEST(PlaceDemoCharge, ATeamWithAPlayerCallsAndReportsOnceItsVoiceIsFree)
{
    aiteam::Fixture fx;
    AIFireTeamController* team = fx.AddTeam(3, HvVector3(), false);
    team->aliveCount = 3;
    AISoldierController* soldier = team->GetMember(0);
    {
        // Starting in phase 3 skips the walk and the charge, leaving just the call and the report
        // to check.
        PlaceDemoChargeBehavior b;
        b.phase = 3;
        team->lastVoiceTime = HvClock::GetInstance()->gameTime; // a call just made
        EXPECT_FALSE(Tick(b, soldier));
        EXPECT_EQ(b.phase, 3);
        EXPECT_TRUE(fx.router.Of(AIFireTeamController::kMsgTeamReport).empty());
        // The first update came right after a call and was held back; 2.5 seconds later the voice
        // is free, so one update sends both messages and moves to phase 4.
        fx.Advance(2.5f);
        EXPECT_FALSE(Tick(b, soldier));
        EXPECT_EQ(b.phase, 4);
        EXPECT_EQ(fx.router.Of(AIFireTeamController::kMsgVoice).size(), 1u);
        const auto reports = fx.router.Of(AIFireTeamController::kMsgTeamReport);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].params.back(), "20");
        EXPECT_TRUE(Tick(b, soldier));
    }
    {
        team->autonomous = true;
        PlaceDemoChargeBehavior b;
        b.phase = 3;
        EXPECT_FALSE(Tick(b, soldier));
        EXPECT_EQ(b.phase, 4);
        // The router still holds the report from the block above. A count of 1 therefore means
        // that the autonomous team reached phase 4 without sending another.
        EXPECT_EQ(fx.router.Of(AIFireTeamController::kMsgTeamReport).size(), 1u);
    }
}

TEST(PlaceDemoCharge, StreamIsPhaseThenLocation)
{
    PlaceDemoChargeBehavior b;
    b.phase = 2;
    b.location = HvVector3(1, 2, 3);
    std::stringstream s;
    b.WriteFields(s);
    // Four bytes of phase and three four-byte floats make 16.
    EXPECT_EQ(s.str().size(), 16u);
    PlaceDemoChargeBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_EQ(back.phase, 2);
    EXPECT_FLOAT_EQ(back.location.y, 2.0f);
}

} // namespace
