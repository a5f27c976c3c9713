// The probe behaviour on an open field of the team world (no cover spots, so
// the plan is the final walk): the break-off rule, the distance walked, the
// pace and stance table, the watch pauses and the stream form.
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "foundation/HvRandom.h"
#include "world/HvSimLevel.h"
#include "AIFireTeamTestSupport.h"
#include "AISoldierTestSupport.h"

namespace {

// Drives a probe one tick at a time against fake humans and a real fire team, then reads what it
// left on the soldier and in its own sub-stack. Update advances the clock, clears the controls,
// refreshes the soldier and runs the behaviour once, returning whether the probe is done. The
// first update builds the plan, so tests that need a running probe call it before they bring in a
// contact. The last test leaves the fixture aside and lets the soldier's threat reaction deal with
// a probe on his behaviour stack.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        // A fixed seed makes whatever the behaviour draws at random the same on each run.
        g_HvRandom.Seed(4);
        teamWorld.field = &field;
        world.Add(&soldier, &human);
        human.level = &field;
        soldier.AttachHuman();
        soldier.UpdatePositionCache();
        soldier.level = &field;
        // The team starts out running on its own; the Recon case in the pace test switches this
        // off, because there the team has to be under orders.
        team.autonomous = true;
        soldier.team = &team;
    }
    void TearDown() override { HvClock::GetInstance()->gameTime = 0.0f; }
    bool Update(ProbeBehavior& b)
    {
        // The clock moves first, so the behaviour sees the new time. Controls are cleared next, so
        // what is found in them afterwards comes from this update alone.
        aisoldiertest::Step(0.1f);
        soldier.ResetControls();
        soldier.UpdatePositionCache();
        // Put back on each tick after the cache refresh, so the soldier stays on the empty field,
        // where no cover spot can enter the plan.
        soldier.level = &field;
        bool done = false;
        AIBehavior* pushed = nullptr;
        b.UpdateSoldier(&soldier, done, pushed);
        // A probe keeps its legs and pauses in its own sub-stack and never asks the soldier's
        // stack to take another behaviour in these tests.
        EXPECT_EQ(pushed, nullptr);
        return done;
    }

    HvSimLevel field;
    aiteam::World teamWorld;
    aisoldiertest::World world;
    aisoldiertest::FakeHuman human{61};
    AISoldierController soldier;
    AIFireTeamController team;
};

TEST_F(ProbeTest, ANewProbeGoesFifteenUnitsAndBreaksOffOnContact)
{
    ProbeBehavior b;
    EXPECT_EQ(b.probeDistance, 15.0f);
    EXPECT_TRUE(b.breakOffOnContact);
    // The class ID and the type index are separate numbers: tests here compare typeIndex to tell
    // which behaviour is on a stack.
    EXPECT_EQ(b.GetClassID(), 126);
    EXPECT_EQ(b.typeIndex, 20);
}

TEST_F(ProbeTest, WithoutCoverOnTheWayThePlanIsTheFinalWalk)
{
    ProbeBehavior b;
    b.target = HvVector3(30.0f, 0.0f, 0.0f);
    // The plan is made inside the first update rather than when the target is set, and that update
    // already reports the probe as unfinished.
    EXPECT_FALSE(Update(b));
    EXPECT_TRUE(b.started);
    ASSERT_FALSE(b.subStack->IsEmpty());
    EXPECT_EQ(b.subStack->GetAt(0)->typeIndex, LocationBehavior::kTypeIndex);
    EXPECT_EQ(b.subStack->GetAt(1), nullptr);
    EXPECT_EQ(static_cast<const LocationBehavior*>(b.subStack->GetAt(0))->target.x, 30.0f);
    // The plan used up: done in the update where the sub-stack empties.
    b.subStack->Clear();
    EXPECT_TRUE(Update(b));
}

TEST_F(ProbeTest, BreakingOffOnATargetDependsOnTheFlagAndTheMovementRule)
{
    // With the flag set, a contact ends the probe even under advance at all costs. With it clear,
    // that one rule keeps the probe going, while advance and hold still end it.
    struct Case {
        bool breakOff;
        int32_t rule;
        bool ends;
    } cases[] = {
        {true, kMovementROEAdvanceAtAllCosts, true},
        {false, kMovementROEAdvanceAtAllCosts, false},
        {false, kMovementROEAdvance, true},
        {false, kMovementROEHold, true},
    };
    for (const Case& c : cases) {
        ProbeBehavior b;
        b.target = HvVector3(30.0f, 0.0f, 0.0f);
        b.breakOffOnContact = c.breakOff;
        team.movementROE = c.rule;
        // Runs once without a contact so that the sub-stack holds a walk. Otherwise an empty stack
        // at the end would not show that breaking off cleared it.
        Update(b);
        soldier.awareness->targetCount = 1;
        soldier.awareness->targets[0] = 70;
        // Asked before the second update, which acts on the same answer and may empty the
        // sub-stack.
        EXPECT_EQ(b.MayBeBrokenOff(&soldier), c.ends);
        EXPECT_EQ(Update(b), c.ends);
        EXPECT_EQ(b.subStack->IsEmpty(), c.ends);
        // The soldier is shared by all the cases, so the contact is removed before the next probe
        // makes its plan.
        soldier.awareness->targetCount = 0;
    }
}

TEST_F(ProbeTest, AShortProbeEndsJustPastItsDistance)
{
    ProbeBehavior b;
    b.target = HvVector3(30.0f, 0.0f, 0.0f);
    b.probeDistance = 2.0f;
    // At 0.3 a tick six updates give 1.8, still short of 2, and the seventh gives 2.1 and ends the
    // probe. The loop counts only the updates that were not the last, hence 6 ticks. The limit of
    // 50 stops the loop should the probe never finish.
    human.state.velocity = HvVector3(3.0f, 0.0f, 0.0f);  // 0.3 a tick
    int ticks = 0;
    while (!Update(b) && ticks < 50) ++ticks;
    EXPECT_GT(b.distanceWalked, 2.0f);
    // The overshoot is at most one tick's walk, 0.3, with a little room for rounding.
    EXPECT_LT(b.distanceWalked, 2.0f + 0.31f);
    EXPECT_EQ(ticks, 6);
}

TEST_F(ProbeTest, PaceStanceAndWatchPauses)
{
    // Not suppressed: upright at a walk, no pause.
    ProbeBehavior calm;
    calm.target = HvVector3(30.0f, 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i) Update(calm);
    EXPECT_EQ(soldier.pace, 1);
    EXPECT_EQ(soldier.wantedStance, 0);
    EXPECT_FALSE(calm.watching);
    EXPECT_EQ(calm.subStack->GetAt(0)->typeIndex, LocationBehavior::kTypeIndex);

    // Pretty suppressed: crouched at a run, a pause toward the target at once
    // (standing while it lasts).
    soldier.suppressionLevel = 2;
    ProbeBehavior b;
    b.target = HvVector3(0.0f, 30.0f, 0.0f);
    Update(b);
    EXPECT_EQ(soldier.pace, 2);
    EXPECT_TRUE(b.watching);
    // The pause goes in front of the walk in the sub-stack, so the walk waits beneath it until the
    // pause is over.
    ASSERT_EQ(b.subStack->GetAt(0)->typeIndex, CoverAreaBehavior::kTypeIndex);
    const auto* pause = static_cast<const CoverAreaBehavior*>(b.subStack->GetAt(0));
    // Read after the update without moving the clock, so it equals the time the behaviour used for
    // its own sums.
    const float now = HvClock::GetInstance()->gameTime;
    EXPECT_FLOAT_EQ(pause->endTime, now + 2.0f);
    EXPECT_FLOAT_EQ(pause->arc, ProbeBehavior::kWatchArc);
    // The target is 30 units away but the watch point lies only 10 units from the eye, along the
    // line to the target.
    EXPECT_NEAR(pause->watchPoint.y - soldier.eyePosition.y, 10.0f, 1e-4f);
    // The next pause may start 30 seconds after this one ends: 2 + 30 = 32 from now.
    EXPECT_FLOAT_EQ(b.nextWatchTime, now + 32.0f);
    EXPECT_EQ(soldier.wantedStance, 0);

    // Under orders with Recon: crouched and no pauses.
    team.autonomous = false;
    team.combatROE = kCombatROERecon;
    ProbeBehavior recon;
    recon.target = HvVector3(0.0f, 30.0f, 0.0f);
    for (int i = 0; i < 5; ++i) Update(recon);
    EXPECT_FALSE(recon.watching);
    EXPECT_EQ(soldier.wantedStance, 1);
    EXPECT_EQ(recon.subStack->GetAt(0)->typeIndex, LocationBehavior::kTypeIndex);
}

TEST_F(ProbeTest, StreamForm)
{
    ProbeBehavior b;
    b.started = true;
    b.target = HvVector3(1, 2, 3);
    b.stance = 1;
    b.nextWatchTime = 9.0f;
    b.lastWatchPosition = HvVector3(4, 5, 6);
    b.watching = true;
    b.distanceWalked = 3.5f;
    b.probeDistance = 8.0f;
    b.breakOffOnContact = false;
    std::stringstream s;
    b.WriteFields(s);
    // Three flags of one byte each and ten values of four bytes each (two vectors, three floats
    // and the stance): 3 + 40 = 43.
    EXPECT_EQ(s.str().size(), 43u);
    ProbeBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_TRUE(back.started);
    EXPECT_EQ(back.target.z, 3.0f);
    EXPECT_EQ(back.lastWatchPosition.y, 5.0f);
    EXPECT_TRUE(back.watching);
    EXPECT_EQ(back.distanceWalked, 3.5f);
    EXPECT_EQ(back.probeDistance, 8.0f);
    EXPECT_FALSE(back.breakOffOnContact);
    // Nothing at all, a cut partway through, and a stream one byte short: reading must report
    // failure in each case and not accept a half-filled probe.
    for (size_t cut : {0u, 13u, 42u}) {
        std::stringstream shortStream(s.str().substr(0, cut));
        ProbeBehavior t;
        EXPECT_FALSE(t.ReadFields(shortStream)) << cut;
    }
}

// The threat reaction ends a probe of a team under orders by the probe's
// own rule before it engages: with the flag clear, a team that advances (not
// at all costs) still breaks off.
class AlwaysThreat : public AISoldierAwareness {
public:
    using AISoldierAwareness::AISoldierAwareness;
    // Answers yes for any human, so the reaction does not hang on how a threat is really judged.
    bool IsThreatLevel5(int32_t) const override { return true; }
};

TEST(ProbeThreat, TheThreatReactionEndsAProbeByItsOwnRule)
{
    // Everything is built anew for each rule, so no behaviour or target is carried over. The
    // controller is declared after the human and the team it points to, and so is destroyed before
    // them.
    for (int32_t rule : {IAISoldierTeam::kAdvance, IAISoldierTeam::kAdvanceAtAllCosts}) {
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        aisoldiertest::World world;
        aisoldiertest::FakeHuman me{61}, enemy{62};
        enemy.company = 1;
        enemy.position = HvVector3(20.0f, 0.0f, 0.0f);
        AISoldierItem rifle;
        rifle.kind = AISoldierItem::kFirearm;
        rifle.weaponType = 1;
        rifle.ammo = 30;
        me.items = {rifle};
        aisoldiertest::FakeTeam team;
        team.movementRule = rule;
        team.threatLevel = 2;
        AISoldierController soldier;
        soldier.team = &team;
        world.Add(&soldier, &me);
        world.humans[62] = &enemy;
        soldier.AttachHuman();
        // Replaces the soldier's awareness before the target is entered, since a target written to
        // the old one would be lost with it.
        soldier.awareness = std::make_unique<AlwaysThreat>(&soldier);
        soldier.awareness->targetCount = 1;
        soldier.awareness->targets[0] = 62;
        auto* probe = new ProbeBehavior();
        probe->breakOffOnContact = false;
        soldier.behaviours->PushFront(probe);
        soldier.ReactToThreats();
        EXPECT_EQ(soldier.CurrentType(), EngageThreatBehavior::kTypeIndex);
        // Index 0 is the new engagement. Under advance nothing is left beneath it, because the
        // probe was ended first; under advance at all costs the probe stays there and can go on
        // later.
        const AIBehavior* under = soldier.behaviours->GetAt(1);
        EXPECT_EQ(under, rule == IAISoldierTeam::kAdvance ? nullptr : probe) << rule;
    }
}

} // namespace
