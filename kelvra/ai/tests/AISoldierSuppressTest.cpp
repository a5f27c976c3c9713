// The suppress behaviour on an open field of the team world (every point
// outdoors on one level): the grenade window, the bursts' spread and drift,
// the trigger's cone and the burst's end, friends in the line of fire and
// the end time.
#include <cfloat>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "world/HvSimLevel.h"
#include "AIFireTeamTestSupport.h"
#include "AISoldierTestSupport.h"

namespace {

// Drives SuppressBehavior directly, one tick at a time: Make builds the behaviour, Update runs it,
// and the test reads its phase or the soldier's controls. Soldier 0 belongs to an autonomous team
// and does most of the work; soldier 1 serves as the acting leader and as the friend in the line.
// The humans never turn by themselves here, so a test that needs the trigger's cone satisfied
// calls Face.
class SuppressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        // A fixed seed repeats the same draws on each run, so the count limits below give a stable
        // result.
        g_HvRandom.Seed(9);
        teamWorld.field = &field;
        for (int i = 0; i < 2; ++i) {
            // Add comes before AttachHuman because it sets humanId and registers the human under
            // the id that the findHuman link looks up.
            world.Add(&soldiers[i], &humans[i]);
            humans[i].level = &field;
            // Soldier 0 stands at the origin and soldier 1 at y = 10, clear of the x axis along
            // which the tests aim.
            humans[i].position = HvVector3(0.0f, 10.0f * float(i), 0.0f);
            AISoldierItem rifle;
            rifle.kind = AISoldierItem::kFirearm;
            rifle.weaponType = 1;
            rifle.ammo = rifle.rounds = rifle.magazineCapacity = 30;
            rifle.fireModeCount = 1;
            rifle.fireModes[0].automatic = true;
            humans[i].items = {rifle};
            humans[i].state.itemIndex = 0;
            soldiers[i].AttachHuman();
            soldiers[i].UpdatePositionCache();
            // Set by hand, since Update runs only the behaviour; without it the behaviour falls
            // back to phase 0, as the last test checks.
            soldiers[i].weaponSelector->ready = true;
        }
        team.autonomous = true;
        // Another soldier leads at first, so the grenade test can see the leadership pass to
        // soldier 0.
        team.actingLeader = &soldiers[1];
        soldiers[0].team = &team;
    }
    // The clock is a singleton that outlives the fixture, so the time is put back for later tests.
    void TearDown() override { HvClock::GetInstance()->gameTime = 0.0f; }

    // The fixture owns the result, and each call deletes the behaviour made before, so an older
    // pointer must not be used afterwards. With the clock at 100 the default end time is 160.
    SuppressBehavior* Make(const HvVector3& point, float seconds = 60.0f)
    {
        auto* b = new SuppressBehavior();
        b->targetPoint = point;
        b->mode = 1;
        b->endTime = HvClock::GetInstance()->gameTime + seconds;
        owner.reset(b);
        return b;
    }
    // Returns the behaviour's done flag after a 0.1 s tick. The controls are cleared first, so
    // Firing and Keys report this update alone. A grenade throw goes into the soldier's own
    // behaviour list, which is why no update may hand back a pushed behaviour.
    bool Update(SuppressBehavior* b, int i = 0)
    {
        aisoldiertest::Step(0.1f);
        soldiers[i].ResetControls();
        soldiers[i].UpdatePositionCache();
        bool done = false;
        AIBehavior* pushed = nullptr;
        b->UpdateSoldier(&soldiers[i], done, pushed);
        EXPECT_EQ(pushed, nullptr);
        return done;
    }
    // Turns the human at once to the direction the soldier last asked for, which puts the aim
    // inside the cone.
    void Face(int i = 0) { humans[i].state.facing = soldiers[i].wantedFacing; }
    // Reads the trigger from the soldier's controls, not from the human's state record, which
    // these updates leave alone.
    bool Firing(int i = 0) const
    {
        return (soldiers[i].GetControls().statusFlags & AISoldierController::kUseItem) != 0;
    }
    uint16_t Keys(int i = 0) const { return soldiers[i].GetControls().actionFlags; }
    // Appends behind the rifle, so items.back() is the grenade stack when a test changes its
    // count.
    void GiveGrenades(int n)
    {
        AISoldierItem g;
        g.kind = AISoldierItem::kThrown;
        g.count = n;
        humans[0].items.push_back(g);
    }

    HvSimLevel field;
    aiteam::World teamWorld;
    // Declared ahead of the soldiers: the links are set before they are built, and members are
    // destroyed in reverse order, so the links and humans still exist when the soldiers go.
    aisoldiertest::World world;
    // One odd and one even id, because the side-step direction depends on the id's parity.
    aisoldiertest::FakeHuman humans[2] = {aisoldiertest::FakeHuman{21}, aisoldiertest::FakeHuman{22}};
    AIFireTeamController team;
    AISoldierController soldiers[2];
    std::unique_ptr<AIBehavior> owner;
};

TEST(SuppressRules, GrenadeWindowAndOffsets)
{
    struct Row {
        float d2;
        bool launcher, inside;
    };
    // Both ends of each window are inclusive. Thrown grenades take 15 to 40 units (225 to 1600
    // squared), launchers 10 to 75 (100 to 5625), so 1601 fails by hand and passes with a
    // launcher.
    const Row rows[] = {{224.9f, false, false}, {225.0f, false, true}, {1600.0f, false, true},
                        {1601.0f, false, false}, {99.9f, true, false}, {100.0f, true, true},
                        {5625.0f, true, true},   {5626.0f, true, false}, {1601.0f, true, true}};
    for (const Row& r : rows)
        EXPECT_EQ(SuppressBehavior::IsInGrenadeWindow(r.d2, r.launcher), r.inside) << r.d2 << " " << r.launcher;
    // Magnitudes below 0.1 are raised to 0.1 with their sign kept; zero has no sign to follow and
    // stays zero.
    EXPECT_FLOAT_EQ(SuppressBehavior::AwayFromZero(0.05f), 0.1f);
    EXPECT_FLOAT_EQ(SuppressBehavior::AwayFromZero(-0.05f), -0.1f);
    EXPECT_FLOAT_EQ(SuppressBehavior::AwayFromZero(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SuppressBehavior::AwayFromZero(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(SuppressBehavior::AwayFromZero(-0.1f), -0.1f);
}

TEST(SuppressRules, ConstructorValuesAndStream)
{
    SuppressBehavior b;
    EXPECT_FLOAT_EQ(b.endTime, -1.0f);
    EXPECT_EQ(b.sweepStartTime, FLT_MAX);
    EXPECT_FLOAT_EQ(b.sweepDuration, 1.0f);
    b.phase = 3;
    b.mode = 1;
    b.lateralOffset = 0.5f;
    b.endTime = 12.0f;
    b.direction = HvVector3(0, 1, 0);
    b.targetPoint = HvVector3(4, 5, 6);
    std::stringstream s;
    b.WriteFields(s);
    // Ten 4-byte values and two vectors of three floats make 64 bytes; a field added to the stream
    // changes this sum.
    EXPECT_EQ(s.str().size(), 10u * 4u + 24u);
    SuppressBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_EQ(back.phase, 3);
    EXPECT_FLOAT_EQ(back.lateralOffset, 0.5f);
    EXPECT_FLOAT_EQ(back.endTime, 12.0f);
    EXPECT_FLOAT_EQ(back.targetPoint.z, 6.0f);
}

// Squared distance exactly 1600 still lets a grenade go (on some of the
// 75 % draws), 1601 never; an autonomous team's soldier needs one grenade,
// one under orders two.
TEST_F(SuppressTest, GrenadeTestAtTheWindowsEdgeAndTheAmmunitionRule)
{
    GiveGrenades(1);
    const HvVector3 eye = soldiers[0].eyePosition;
    const auto passes = [&](float d2) {
        // The offset runs along x from the eye itself, so the squared distance is d2: 1600 puts
        // the point exactly 40 units away.
        SuppressBehavior* b = Make(eye + HvVector3(std::sqrt(d2), 0.0f, 0.0f));
        int n = 0;
        for (int i = 0; i < 40; ++i) {
            // Puts the team's last grenade 1100 s back before each draw, so that a recent throw
            // cannot hold back the next one.
            team.lastGrenadeTime = -1000.0f;
            n += b->ShouldThrowGrenade(&soldiers[0]);
        }
        return n;
    };
    // At 75 % about 30 of the 40 draws should pass, so the limits leave room on both sides.
    EXPECT_GT(passes(1600.0f), 20);
    EXPECT_LT(passes(1600.0f), 40); // the 75 % draw
    EXPECT_EQ(passes(1601.0f), 0);
    EXPECT_EQ(passes(224.0f), 0);
    team.autonomous = false;
    EXPECT_EQ(passes(900.0f), 0);
    humans[0].items.back().count = 2;
    EXPECT_GT(passes(900.0f), 0);
    // A team under Recon or Hold throws nothing; nor indoors; nor a gunner.
    team.combatROE = IAISoldierTeam::kRecon;
    EXPECT_EQ(passes(900.0f), 0);
    team.combatROE = IAISoldierTeam::kAssault;
    team.movementROE = IAISoldierTeam::kHold;
    EXPECT_EQ(passes(900.0f), 0);
    // Each condition is undone before the next is set, so each zero count has a single cause.
    team.movementROE = IAISoldierTeam::kAdvance;
    teamWorld.indoor[&field] = true;
    EXPECT_EQ(passes(900.0f), 0);
    teamWorld.indoor.clear();
    humans[0].manningGun = true;
    EXPECT_EQ(passes(900.0f), 0);
    humans[0].manningGun = false;
    soldiers[0].keptFlag3 = false;
    EXPECT_EQ(passes(900.0f), 0);
}

TEST_F(SuppressTest, AGrenadeDecisionPutsTheThrowInFrontAndMakesTheSoldierLeader)
{
    GiveGrenades(1);
    // 30 units is 900 squared, well inside the hand-thrown window.
    SuppressBehavior* b = Make(soldiers[0].eyePosition + HvVector3(30.0f, 0.0f, 0.0f));
    soldiers[0].behaviours->Clear();
    bool thrown = false;
    // A failed draw starts a burst instead, so the phase is put back to 0 for another try. Twenty
    // failures in a row at 25 % each are practically impossible.
    for (int i = 0; i < 20 && !thrown; ++i) {
        team.lastGrenadeTime = -1000.0f;
        b->phase = 0;
        Update(b);
        thrown = b->phase == 2;
    }
    ASSERT_TRUE(thrown);
    AIBehavior* front = soldiers[0].behaviours->GetAt(0);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->typeIndex, FragLocationBehavior::kTypeIndex);
    EXPECT_EQ(team.actingLeader, &soldiers[0]);
    EXPECT_FALSE(Update(b));
    EXPECT_EQ(b->phase, 0); // decides again on the next update
    soldiers[0].behaviours->Clear();
}

TEST_F(SuppressTest, BurstsSweepAcrossThePointAndFireOnlyWithinTheCone)
{
    soldiers[0].keptFlag3 = false; // no grenades
    team.autonomous = false;
    SuppressBehavior* b = Make(HvVector3(40.0f, 0.0f, 1.0f));
    EXPECT_FALSE(Update(b));
    ASSERT_EQ(b->phase, 1);
    EXPECT_EQ(b->sweepStartTime, HvClock::GetInstance()->gameTime);
    EXPECT_GE(b->sweepDuration, 0.5f);
    EXPECT_LE(b->sweepDuration, 1.25f);
    EXPECT_TRUE(soldiers[0].weaponSelector->preferAutomatic);
    // Under orders the drift takes the aim through the point to the other side.
    EXPECT_LT(b->lateralDriftRate * b->lateralOffset, 0.0f);
    EXPECT_GT(b->verticalDriftRate, 0.0f);
    // Facing away: nothing fires, and the burst never ends.
    humans[0].state.facing = HvVector3(-1.0f, 0.0f, 0.0f);
    // Thirty updates last 3 s, more than twice the longest sweep of 1.25 s, so time alone does not
    // end a burst that is off its aim.
    for (int i = 0; i < 30; ++i) {
        Update(b);
        EXPECT_FALSE(Firing());
        EXPECT_EQ(b->phase, 1);
    }
    // Facing the aim: the lead-in holds fire for 0.25 s, then the trigger
    // is down until the burst's end.
    b->sweepStartTime = HvClock::GetInstance()->gameTime;
    int fired = 0, ticks = 0;
    // The tick limit keeps a burst that never ends from hanging the test.
    while (b->phase == 1 && ticks < 40) {
        // The human must look along the wanted aim before the update, because the cone is tested
        // against its current facing.
        Face();
        Update(b);
        Face();
        fired += Firing();
        ++ticks;
    }
    EXPECT_EQ(b->phase, 0);
    EXPECT_GT(fired, 2);
    EXPECT_LT(fired, ticks);
}

TEST_F(SuppressTest, TheLateralSpreadDoesNotShrinkWithin25Units)
{
    soldiers[0].keptFlag3 = false;
    team.autonomous = false;
    // Skill 1 under orders: w 0.5, k 2, A = 1.2 x f.
    for (float distance : {5.0f, 10.0f, 25.0f, 50.0f}) {
        for (int k = 0; k < 20; ++k) {
            SuppressBehavior* b = Make(humans[0].GetAimPoint() + HvVector3(distance, 0.0f, 0.0f));
            Update(b);
            // The spread grows with distance only beyond 25 units. At 50, f is 2 and a is 2.4, so
            // offsets lie between 1.2 and 2.4; at 5, 10 and 25 they lie between 0.6 and 1.2.
            const float f = distance > 25.0f ? distance / 25.0f : 1.0f;
            const float a = 1.2f * f;
            // The side is not fixed, so only the magnitude is compared, with a small allowance for
            // rounding.
            EXPECT_GE(std::fabs(b->initialLateralOffset), 0.5f * a - 1e-3f) << distance;
            EXPECT_LE(std::fabs(b->initialLateralOffset), a + 1e-3f) << distance;
        }
    }
}

TEST_F(SuppressTest, AFriendInTheLineStopsFireAndSideStepsByTheIdsParity)
{
    soldiers[0].keptFlag3 = false;
    aisoldiertest::FakeTeam plain;
    plain.members = {&soldiers[0], &soldiers[1]};
    plain.leader = &soldiers[1];
    for (int i = 0; i < 2; ++i) soldiers[i].team = &plain;
    // Soldier 1 stands on the line, beyond the point (within the 10-unit extension).
    humans[1].position = HvVector3(45.0f, 0.0f, 0.0f);
    for (int who = 0; who < 2; ++who) {
        const int other = 1 - who;
        humans[other].position = HvVector3(45.0f, 0.0f, 0.0f);
        humans[who].position = HvVector3(0.0f, 0.0f, 0.0f);
        SuppressBehavior* b = Make(HvVector3(40.0f, 0.0f, 1.5f));
        // Three updates show the sequence: the first opens the burst, the second finds the friend
        // and enters phase 3, and the third presses the side-step key.
        EXPECT_FALSE(Update(b, who));
        ASSERT_EQ(b->phase, 1);
        EXPECT_FALSE(Update(b, who));
        EXPECT_EQ(b->phase, 3);
        EXPECT_FALSE(Update(b, who));
        EXPECT_FALSE(Firing(who));
        // 21 is odd: left; 22 even: right.
        const uint16_t want = soldiers[who].humanId & 1u ? AISoldierController::kSidestepLeft
                                                         : AISoldierController::kSidestepRight;
        EXPECT_TRUE(Keys(who) & want) << who;
        // The line clears: a new burst.
        humans[other].position = HvVector3(45.0f, 20.0f, 0.0f);
        EXPECT_FALSE(Update(b, who));
        EXPECT_EQ(b->phase, 0);
        humans[other].position = HvVector3(0.0f, 10.0f * float(other), 0.0f);
    }
    // A gunner keeps aiming and holds fire in phase 1.
    humans[1].position = HvVector3(45.0f, 0.0f, 0.0f);
    humans[0].manningGun = true;
    SuppressBehavior* b = Make(HvVector3(40.0f, 0.0f, 1.5f));
    Update(b);
    for (int i = 0; i < 5; ++i) {
        // Facing the aim rules out the cone as the reason for silence, and five updates reach 0.5
        // s, past the 0.25 s lead-in, so the friend is what holds the fire.
        Face();
        Update(b);
        EXPECT_EQ(b->phase, 1);
        EXPECT_FALSE(Firing());
    }
    // The plain team is local to this test while the soldiers live on in the fixture, so their
    // pointers to it are replaced.
    soldiers[0].team = &team;
    soldiers[1].team = nullptr;
}

TEST_F(SuppressTest, EndTimeBusyHumanAndSelector)
{
    soldiers[0].keptFlag3 = false;
    SuppressBehavior* b = Make(HvVector3(40.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_FALSE(Update(b));
    EXPECT_EQ(b->phase, 1);
    // The end time is 101. The first update runs at 100.1 and these nine reach about 101.0, still
    // not past it; the next, at 101.1, finishes.
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(Update(b));
    EXPECT_TRUE(Update(b)); // mid-burst, past the end
    // -1 never ends.
    SuppressBehavior* forever = Make(HvVector3(40.0f, 0.0f, 1.0f));
    forever->endTime = -1.0f;
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(Update(forever));
    // A selector asked for something else goes back to the default weapon.
    soldiers[0].weaponSelector->wantedKind = 3;
    EXPECT_FALSE(Update(forever));
    EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, 1);
    EXPECT_EQ(forever->phase, 0);
    soldiers[0].weaponSelector->ready = false;
    // Puts the behaviour in mid-burst by hand, to show that an unready weapon sends it back to
    // phase 0.
    forever->phase = 1;
    EXPECT_FALSE(Update(forever));
    EXPECT_EQ(forever->phase, 0);
    // No primary weapon: done at phase 0.
    soldiers[0].weaponSelector->ready = true;
    // Emptying the rifle leaves no usable primary weapon, and the behaviour then reports done
    // although its end time is -1.
    humans[0].items[0].ammo = 0;
    EXPECT_TRUE(Update(forever));
}

} // namespace
