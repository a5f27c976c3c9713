// The soldier's reflexes and services: the suppression timeline, avoidance,
// hold fire, flight, glances, throws, line-of-fire checks and the weapon
// selector.
#include <cmath>

#include <gtest/gtest.h>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "AISoldierTestSupport.h"

using namespace aisoldiertest;
using aisoldiertest::Length3;

namespace {

// Checks the soldier controller's single services by setting the state each one reads, calling it
// directly and looking at the controls, levels or motions that come out. Two soldiers of one team
// share a fake world, so that mates can stand in a line of fire, push against each other or throw
// past one another. Place puts a soldier somewhere with a consistent facing, and Step moves the
// shared clock that timers and decay depend on. ResetControls comes before a service whose output
// is read from the controls, because flags from an earlier call would otherwise remain.
AISoldierItem Rifle(int32_t type, int32_t ammo = 90, bool recon = false)
{
    AISoldierItem i;
    i.kind = AISoldierItem::kFirearm;
    i.weaponType = type;
    i.ammo = ammo;
    i.rounds = 30;
    i.magazineCapacity = 30;
    i.reconPreferred = recon;
    i.fireModeCount = 1;
    return i;
}

// A thrown item is counted by count, unlike a firearm, which has ammo and rounds. The flashbang
// flag is what separates the two kinds of grenade for the weapon selector.
AISoldierItem Grenade(bool flashbang, int32_t count = 2)
{
    AISoldierItem i;
    i.kind = AISoldierItem::kThrown;
    i.flashbang = flashbang;
    i.count = count;
    return i;
}

class ReflexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        g_HvRandom.Seed(11);
        a.team = &team;
        b.team = &team;
        world.Add(&a, &ha);
        world.Add(&b, &hb);
        // The member list and the active count are separate fields of the fake team, so a test
        // that takes a soldier out has to change the count itself.
        team.members = {&a, &b};
        team.active = 2;
        a.AttachHuman();
        b.AttachHuman();
    }
    void TearDown() override { HvClock::GetInstance()->gameTime = 0.0f; }
    void Place(AISoldierController& s, FakeHuman& h, const HvVector3& at, float yaw)
    {
        h.position = at;
        h.state.yaw = yaw;
        // The facing vector is worked out from the yaw, so the yaw is set first. The body is
        // turned the same way, or the soldier would stand twisted, and the cache is refreshed
        // last, when all of it is in place.
        h.state.ComputeFacingFromAngles();
        h.state.bodyDirection = h.state.facing;
        s.UpdatePositionCache();
    }

    // The controllers are declared last and so are destroyed first, while the humans, the team and
    // the world they point to still exist.
    World world;
    FakeHuman ha{1}, hb{2};
    FakeTeam team;
    AISoldierController a, b;
};

// ---- suppression

TEST_F(ReflexTest, SuppressionFallsThroughItsLevelsAtAboutOneUnitAMinute)
{
    team.movementRule = IAISoldierTeam::kAdvance;
    a.suppression = 1.0f;
    a.UpdateSuppression();
    ASSERT_EQ(a.suppressionLevel, 3);
    // A time of -1 means the level has not been reached yet, so each is recorded once, at the
    // first step that shows it. The limit of 120 seconds ends the loop should the level never fall
    // to 0.
    float t = 0.0f, to2 = -1.0f, to1 = -1.0f, to0 = -1.0f;
    while (t < 120.0f && to0 < 0.0f) {
        Step(0.1f);
        t += 0.1f;
        a.UpdateSuppression();
        if (to2 < 0.0f && a.suppressionLevel == 2) to2 = t;
        if (to1 < 0.0f && a.suppressionLevel == 1) to1 = t;
        if (to0 < 0.0f && a.suppressionLevel == 0) to0 = t;
    }
    // At one unit in 60 seconds, 21 s bring the value from 1 to 0.65, another 27 s to 0.2 and
    // another 11.4 s to 0.01, which is where the three levels give way.
    EXPECT_NEAR(to2, 21.0f, 1.5f);
    EXPECT_NEAR(to1 - to2, 27.0f, 1.5f);
    EXPECT_NEAR(to0 - to1, 11.4f, 1.5f);
}

TEST_F(ReflexTest, AdvanceAtAllCostsNeverReachesLevelThree)
{
    team.movementRule = IAISoldierTeam::kAdvanceAtAllCosts;
    a.suppression = 1.0f;
    a.UpdateSuppression();
    EXPECT_EQ(a.suppressionLevel, 2);
    // Suppression is still 1, so a soldier without a team is held to level 2 as well; level 3
    // needs a team whose rule allows it.
    a.team = nullptr;
    a.UpdateSuppression();
    EXPECT_EQ(a.suppressionLevel, 2);
}

TEST_F(ReflexTest, NearMissesWeighByAlertAndExplosionsByRecentMisses)
{
    ha.alert = 3;
    a.AddNearMiss();
    const float alert3 = a.suppression;
    a.suppression = 0.0f;
    ha.alert = 1;
    a.AddNearMiss();
    // The same near miss weighs three times as much at alert 1 as at alert 3: a soldier who is
    // ready for it is shaken less.
    EXPECT_NEAR(alert3 * 3.0f, a.suppression, 1e-6f);

    // After a quiet spell no near miss counts: the first explosion is
    // multiplied by 10, and counts stay at their last value.
    a.suppression = 0.0f;
    // A stale count of 7 would be enough to take the multiplier away. After 20 quiet seconds it
    // must no longer count, so the explosion still gets the full factor: 0.35 * 0.01 * 10 = 0.035.
    a.nearMissCount = 7;
    Step(20.0f);
    ha.alert = 3;
    a.AddExplosion(0.01f);
    EXPECT_NEAR(a.suppression, 0.35f * 0.01f * 10.0f, 1e-6f);
    a.suppression = 0.0f;
    Step(1.0f);
    // An explosion is not itself a near miss: the second one, a second later, is still multiplied
    // by 10.
    a.AddExplosion(0.01f);
    EXPECT_NEAR(a.suppression, 0.35f * 0.01f * 10.0f, 1e-6f);
    // Five recent misses: no multiplier.
    a.suppression = 0.0f;
    a.nearMissCount = 0;
    for (int i = 0; i < 5; ++i) a.AddNearMiss();
    // The five misses raised the suppression too, so it is cleared to leave the explosion's share
    // alone: 0.0035, a tenth of the earlier value.
    a.suppression = 0.0f;
    a.AddExplosion(0.01f);
    EXPECT_NEAR(a.suppression, 0.35f * 0.01f, 1e-6f);
}

TEST_F(ReflexTest, CourageDecidesFlight)
{
    team.active = 1;
    team.members = {&a, &b};
    // With b dead and one active member, a faces two contacts alone. Those odds and suppression
    // level 3 are the same for both courages, so courage alone decides.
    hb.dead = true;
    // Two contacts against one active member.
    for (float courage : {0.5f, 0.05f}) {
        SCOPED_TRACE(courage);
        a.courage = courage;
        a.morale = 0;
        a.suppressionLevel = 3;
        // Each round starts from an empty stack, so a flight found afterwards was begun by this
        // UpdateFlee.
        a.behaviours->Clear();
        a.awareness->targetCount = 2;
        a.UpdateFlee();
        EXPECT_EQ(a.IsFleeing(), courage <= 0.1f);
        EXPECT_EQ(a.morale, courage <= 0.1f ? 2 : 0);
    }
    // Read after the loop, so these describe the last round, in which a did flee: the alert is
    // raised to 4 and he is no longer available.
    EXPECT_EQ(ha.alert, 4);
    EXPECT_FALSE(a.IsAvailable());
}

// ---- hold fire

TEST_F(ReflexTest, HoldsFireForAMateAheadNotForOneToTheSide)
{
    ha.items = {Rifle(1)};
    ha.state.itemIndex = 0;
    Place(a, ha, HvVector3(0, 0, 0), 0.0f);
    struct Case {
        HvVector3 mate;
        bool hold;
    };
    // The last mate stands about 17 degrees off the aim (1.5 across at 5 ahead) and still stops
    // the fire. The one at 12 is straight ahead but too far away to matter.
    const Case cases[] = {
        {HvVector3(5, 0, 0), true},
        {HvVector3(0, 3, 0), false},
        {HvVector3(-5, 0, 0), false},
        {HvVector3(12, 0, 0), false},
        {HvVector3(5, 1.5f, 0), true},
    };
    for (const Case& c : cases) {
        Place(b, hb, c.mate, 0.0f);
        // The check runs on a timer. The clock stands still between the cases, so the next check
        // time is put in the past to make each one run.
        a.nextFireCheckTime = -1.0f;
        a.CheckLineOfFire();
        EXPECT_EQ(a.holdFire, c.hold) << c.mate.x << "," << c.mate.y;
    }
}

// ---- avoidance

TEST_F(ReflexTest, GivesWayToAVehicleAheadAndForgetsOneThatIsGone)
{
    Place(a, ha, HvVector3(10, 1, 0), 0.0f);
    // The vehicle stands at the origin and heads along x. The soldier is 10 ahead of it and 1 to
    // its left, in its way.
    world.vehicles[40] = {HvVector3(0, 0, 0), HvVector3(1, 0, 0)};
    a.avoidVehicleId = 40;
    a.ResetControls();
    EXPECT_TRUE(a.UpdateAvoidance());
    EXPECT_TRUE(a.controls->actionFlags & AISoldierController::kForward);
    // The soldier is on the vehicle's left: it steps further left.
    EXPECT_NEAR(a.controls->facing.y, 1.0f, 1e-5f);
    // Giving way uses up the number, so a vehicle that keeps coming has to be reported again.
    EXPECT_EQ(a.avoidVehicleId, -1);

    // A vehicle that no longer exists frees the soldier at once.
    a.avoidVehicleId = 41;
    a.ResetControls();
    EXPECT_FALSE(a.UpdateAvoidance());
    EXPECT_EQ(a.avoidVehicleId, -1);
    EXPECT_EQ(a.controls->actionFlags, 0);
}

TEST_F(ReflexTest, OffTheLevelBacksUpAndAnInvalidSpotWalksIn)
{
    Place(a, ha, HvVector3(0, 0, 0), 0.0f);
    // Off the level the soldier steps backward, away from where he was heading. On the level but
    // at a spot the clamp would move, he turns along the shift, here toward y, and walks forward.
    ha.onLevel = false;
    a.ResetControls();
    EXPECT_TRUE(a.UpdateAvoidance());
    EXPECT_TRUE(a.controls->actionFlags & AISoldierController::kBackward);
    ha.onLevel = true;
    ha.clampShift = HvVector3(0.0f, 0.5f, 0.0f);
    a.ResetControls();
    EXPECT_TRUE(a.UpdateAvoidance());
    EXPECT_TRUE(a.controls->actionFlags & AISoldierController::kForward);
    EXPECT_NEAR(a.wantedFacing.y, 1.0f, 1e-5f);
}

TEST_F(ReflexTest, EqualPrioritiesBothGiveWay)
{
    Place(a, ha, HvVector3(0, 0, 0), 0.0f);
    // The two stand 0.6 apart, face to face, and each lists the other as touching. Their
    // priorities are left equal, so neither has a claim to stay.
    Place(b, hb, HvVector3(0.6f, 0, 0), kHvPi);
    ha.touching = {2};
    hb.touching = {1};
    a.ResetControls();
    b.ResetControls();
    // If a gives way, the right side is not evaluated and b's update does not run here. One of the
    // two moving is enough for this step.
    EXPECT_TRUE(a.UpdateAvoidance() || b.UpdateAvoidance());
    // Each update hands its partner the duty: the first run made a the
    // other's avoider, so b backs away now and a on its next run.
    a.ResetControls();
    EXPECT_TRUE(a.UpdateAvoidance());
    EXPECT_TRUE(a.controls->actionFlags & AISoldierController::kBackward);
    b.ResetControls();
    EXPECT_TRUE(b.UpdateAvoidance());
    EXPECT_TRUE(b.controls->actionFlags & AISoldierController::kBackward);
}

TEST_F(ReflexTest, TheLowerPriorityIsGivenWayTo)
{
    Place(a, ha, HvVector3(0, 0, 0), 0.0f);
    Place(b, hb, HvVector3(0, 0.6f, 0), 0.0f);
    // The larger number gives way: a with 5 steps aside for b with 1. Contact is listed on one
    // side at a time, so each half of the test looks at one soldier's decision.
    a.avoidPriority = 5;
    b.avoidPriority = 1;
    ha.touching = {2};
    a.ResetControls();
    EXPECT_TRUE(a.UpdateAvoidance());
    // b lies to a's left (across is negative): a sidesteps left... away is right.
    EXPECT_TRUE(a.controls->actionFlags & (AISoldierController::kSidestepLeft | AISoldierController::kSidestepRight));
    EXPECT_EQ(a.avoidPartner, nullptr);
    // b, of the lower value, does not give way to a.
    hb.touching = {1};
    b.ResetControls();
    EXPECT_FALSE(b.UpdateAvoidance());
}

TEST_F(ReflexTest, StandsClearOfAThrowLine)
{
    // The thrower is found through the team's leader, whose front behaviour carries the throw's
    // phase and its line from start to end. Without b as leader, a would have no throw to stand
    // clear of.
    auto* frag = new FragRoomBehavior();
    frag->phase = 3;
    frag->throwStart = HvVector3(0, 0, 1.6f);
    frag->throwEnd = HvVector3(10, 0, 1.6f);
    b.behaviours->PushFront(frag);
    team.leader = &b;
    // Between the thrower and where the grenade lands.
    Place(a, ha, HvVector3(6, 1, 0), kHvPi);
    a.ResetControls();
    EXPECT_TRUE(a.UpdateAvoidance());
    EXPECT_TRUE(a.controls->actionFlags & (AISoldierController::kSidestepLeft | AISoldierController::kSidestepRight));
    // The wanted facing runs along the throw, toward positive x, although a was placed looking the
    // other way.
    EXPECT_NEAR(a.controls->facing.x, 1.0f, 1e-5f);
    // Beside the line, out of its cone, nothing happens.
    Place(a, ha, HvVector3(10, 10, 0), kHvPi);
    a.ResetControls();
    a.UpdateAvoidance();
    EXPECT_EQ(a.controls->actionFlags, 0);
}

// ---- glances

TEST_F(ReflexTest, AGlanceWithinThreeSecondsOfTheLastIsIgnored)
{
    Place(a, ha, HvVector3(0, 0, 0), 0.0f);
    // Puts the last glance 200 seconds back, so the first one is not refused.
    a.lastGlanceTime = -100.0f;
    a.Glance(HvVector3(10, 0, 1.5f), true, false);
    EXPECT_EQ(a.glanceKind, 2);
    // Straight ahead: no motion, the facing turns at twice the rate.
    EXPECT_TRUE(ha.motions.empty());
    EXPECT_FLOAT_EQ(a.turnRate, kHvTwoPi);
    // One second after the first glance the second is dropped, so the kind stays 2 and no motion
    // starts. After 2.5 more seconds the gap is 3.5 and the same kind of call is taken.
    Step(1.0f);
    a.Glance(HvVector3(-10, 0, 1.5f), false, false);
    EXPECT_EQ(a.glanceKind, 2);
    EXPECT_TRUE(ha.motions.empty());
    Step(2.5f);
    // A point exactly behind would belong to neither side; the 0.1 in y puts it on the left and
    // settles which motion is chosen.
    a.Glance(HvVector3(-10, 0.1f, 1.5f), false, false);
    ASSERT_EQ(ha.motions.size(), 1u);
    EXPECT_EQ(ha.motions[0], 136); // behind, on the left, standing, calm
}

TEST_F(ReflexTest, AScanWithNoSpreadStillVariesThePitch)
{
    Place(a, ha, HvVector3(0, 0, 0), 0.0f);
    a.StartLookAround(HvVector3(1, 0, 0), 0.0f, 1.0f);
    float lowest = 1.0f, highest = -1.0f;
    // Two hundred looks are enough for the random pitch to show both above and below the horizon.
    // It stays within 10 degrees, a z of at most about 0.174 for a unit facing.
    for (int i = 0; i < 200; ++i) {
        Step(0.5f);
        ha.requested = 0;
        a.UpdateLookAround();
        lowest = std::fmin(lowest, a.wantedFacing.z);
        highest = std::fmax(highest, a.wantedFacing.z);
        EXPECT_LE(std::fabs(a.wantedFacing.z), std::sin(kHvPi / 18.0f) + 1e-5f);
    }
    EXPECT_LT(lowest, -0.05f);
    EXPECT_GT(highest, 0.05f);
}

// ---- services

TEST_F(ReflexTest, AvailabilityAndItemChoiceRules)
{
    // A controller with neither a team nor a human still answers, and counts as available.
    AISoldierController alone;
    EXPECT_TRUE(alone.IsAvailable());
    team.autonomous = false;
    a.ResetControls();
    // For a team under orders the choice is ignored, and the controls keep the item in hand that
    // ResetControls copied from the human's state. On its own, the soldier's choice goes through.
    a.SelectItem(7);
    EXPECT_EQ(a.controls->itemIndex, ha.state.itemIndex);
    team.autonomous = true;
    a.SelectItem(7);
    EXPECT_EQ(a.controls->itemIndex, 7);
}

TEST_F(ReflexTest, LineOfFireRays)
{
    ha.items = {Rifle(1)};
    ha.state.itemIndex = 0;
    Place(a, ha, HvVector3(0, 0, 0), 0.0f);
    // The fake world blocks a ray by where it ends, so the tests must give the exact end points
    // the check will use, all measured from this muzzle.
    const HvVector3 muzzle = ha.GetMuzzlePosition();
    // Half a unit away is clear whatever stands between.
    ha.blockedRayEnds = {muzzle + HvVector3(0.5f, 0, 0)};
    EXPECT_TRUE(a.IsLineOfFireClear(muzzle + HvVector3(0.5f, 0, 0), 0.3f));
    // Straight ray blocked, one side clear, the other blocked: false.
    const float spread = 0.3f;
    // The side rays are turned by two thirds of the spread, about 0.2 rad for 0.3. The target is
    // 20 away but the rays end 5 from the muzzle, so this side ray ends near (4.90, 0.99).
    const float side = 0.6666f * spread;
    ha.blockedRayEnds = {muzzle + HvVector3(5, 0, 0),
                         muzzle + HvVector3(5 * std::cos(side), 5 * std::sin(side), 0)};
    EXPECT_FALSE(a.IsLineOfFireClear(muzzle + HvVector3(20, 0, 0), spread));
    ha.blockedRayEnds = {muzzle + HvVector3(5, 0, 0)};
    // A blocked straight ray alone does not close the line when both side rays are clear.
    EXPECT_TRUE(a.IsLineOfFireClear(muzzle + HvVector3(20, 0, 0), spread));
    // Without a firearm in hand: false.
    ha.state.itemIndex = -1;
    EXPECT_FALSE(a.IsLineOfFireClear(muzzle + HvVector3(20, 0, 0), spread));
}

TEST_F(ReflexTest, ThrowsStayFiniteAndEachSoldierKeepsItsOwnDirection)
{
    Place(a, ha, HvVector3(0, 0, 0), 0.0f);
    Place(b, hb, HvVector3(0, 0, 0), kHvPi / 2.0f);
    ha.items = {Grenade(false)};
    ha.state.itemIndex = 0;
    hb.items = {Rifle(4)};
    hb.items[0].throwValue = 0.0f; // a launcher whose record has no speed
    hb.state.itemIndex = 0;
    // Kept for the last check, where it has to come back exactly after b has made a throw of his
    // own.
    const HvVector3 throwA = a.ComputeThrow(HvVector3(20, 0, 0));
    EXPECT_NEAR(Length3(throwA), 1.0f, 1e-4f);
    EXPECT_GT(throwA.x, 0.5f);
    // Straight above the launch point, with no speed: finite, unit, and in
    // b's own direction, not a's.
    const HvVector3 throwB = b.ComputeThrow(hb.GetMuzzlePosition() + HvVector3(0, 0, 3));
    for (float c : {throwB.x, throwB.y, throwB.z}) EXPECT_TRUE(std::isfinite(c));
    EXPECT_NEAR(Length3(throwB), 1.0f, 1e-4f);
    EXPECT_NEAR(throwB.z, std::sin(kHvPi / 4.0f), 1e-4f);
    EXPECT_GT(throwB.y, 0.5f);
    // a's next call with nothing to throw gives a's last direction back.
    ha.state.itemIndex = -1;
    // Compared exactly, since the direction is stored with the soldier and not worked out again.
    // Had the two soldiers shared it, b's throw would come back here.
    EXPECT_EQ(a.ComputeThrow(HvVector3(0, 50, 0)), throwA);
}

// ---- weapon selector

TEST_F(ReflexTest, WeaponSelectorChoosesByKindAndRules)
{
    AIWeaponSelector& w = *a.weaponSelector;
    team.combatRule = IAISoldierTeam::kRecon;
    // Slots 0 and 1 hold the same weapon type and differ in the recon preference, so the team's
    // combat rule alone decides between them: slot 1 for recon, slot 0 for assault.
    ha.items = {Rifle(1), Rifle(1, 90, true), Grenade(false)};
    EXPECT_EQ(w.FindItemSlot(1), 1);
    team.combatRule = IAISoldierTeam::kAssault;
    EXPECT_EQ(w.FindItemSlot(1), 0);
    // No flashbang: the kind falls back to 1.
    w.wantedKind = 4;
    EXPECT_EQ(w.FindItemSlot(4), 0);
    EXPECT_EQ(w.wantedKind, 1);
    EXPECT_EQ(w.FindItemSlot(3), 2);
    // Kind 6 without a type-5 weapon takes any firearm; with none, nothing.
    EXPECT_EQ(w.FindItemSlot(6), 0);
    ha.items = {Grenade(true)};
    EXPECT_EQ(w.FindItemSlot(6), AIWeaponSelector::kNoSlot);
    ha.state.itemIndex = 0;
    w.wantedKind = 6;
    a.ResetControls();
    // Nothing he carries suits kind 6, so the right state is empty hands: false while the grenade
    // is still held, true once the item index is -1.
    EXPECT_FALSE(w.SelectWanted()); // puts the grenade away
    ha.state.itemIndex = -1;
    EXPECT_TRUE(w.SelectWanted());
}

TEST_F(ReflexTest, FireModeEndsAutomaticOrLargestBurst)
{
    AIWeaponSelector& w = *a.weaponSelector;
    AISoldierItem r = Rifle(1);
    r.fireModeCount = 3;
    // The order is single shots, a burst of three, then automatic. SelectFireMode returns true
    // once the current mode is the best one, and the rifle starts on mode 0.
    r.fireModes[0] = {false, 1};
    r.fireModes[1] = {false, 3};
    r.fireModes[2] = {true, 1};
    ha.items = {r};
    ha.state.itemIndex = 0;
    a.ResetControls();
    EXPECT_FALSE(w.SelectFireMode());
    ha.items[0].currentFireMode = 2;
    EXPECT_TRUE(w.SelectFireMode());
    // With a count of 2 the automatic entry is out of reach although it is still in the array, so
    // the burst of three becomes the best mode.
    ha.items[0].fireModeCount = 2;
    ha.items[0].currentFireMode = 1;
    EXPECT_TRUE(w.SelectFireMode());
}

TEST_F(ReflexTest, ReloadsByFractionWhenCalmAndOnlyEmptyWhenEngaging)
{
    AIWeaponSelector& w = *a.weaponSelector;
    ha.items = {Rifle(1)};
    // 7 of 30 rounds is under a quarter. A calm soldier changes the magazine at that point, and
    // false means the weapon is not ready yet.
    ha.items[0].rounds = 7;
    ha.state.itemIndex = 0;
    a.ResetControls();
    EXPECT_FALSE(w.CheckReload());
    EXPECT_TRUE(a.controls->statusFlags & AISoldierController::kChangeMagazine);
    // With an engagement in front the same 7 rounds are good enough to fight on, and only an empty
    // magazine makes him reload.
    a.behaviours->PushFront(OrlAIMgr::GetInstance()->AllocEngageThreatBehavior());
    a.ResetControls();
    EXPECT_TRUE(w.CheckReload());
    ha.items[0].rounds = 0;
    EXPECT_FALSE(w.CheckReload());
    a.behaviours->Clear();
    // A magazine of no capacity reads as empty, never as a fraction.
    ha.items[0].magazineCapacity = 0;
    ha.items[0].rounds = 0;
    a.ResetControls();
    EXPECT_FALSE(w.CheckReload());
}

TEST_F(ReflexTest, AwarenessDelayByAlertState)
{
    team.autonomous = true;
    ha.alert = 0;
    a.awareness->Update();
    // The delay is drawn at random, so the test checks its range. At alert 3 both ends are a tenth
    // of those at alert 0.
    EXPECT_GE(a.awareness->reactionDelay, 1.0f);
    EXPECT_LE(a.awareness->reactionDelay, 2.5f);
    ha.alert = 3;
    a.awareness->Update();
    EXPECT_GE(a.awareness->reactionDelay, 0.1f);
    EXPECT_LE(a.awareness->reactionDelay, 0.25f);
    // A team under orders gets no delay at all at alert 2, so its soldiers report what they see at
    // once.
    team.autonomous = false;
    ha.alert = 2;
    a.awareness->Update();
    EXPECT_EQ(a.awareness->reactionDelay, 0.0f);
}

} // namespace

TEST_F(ReflexTest, ASoldierWhoHasGivenUpDoesNotGlance)
{
    Place(a, ha, HvVector3(0, 0, 0), 0.0f);
    a.lastGlanceTime = -100.0f;
    // The point behind him and the old glance time would start a motion, as the last call shows,
    // so giving up is the one thing that holds it back.
    a.surrendered = true;
    a.Glance(HvVector3(-10, 0.1f, 1.5f), true, false);
    EXPECT_TRUE(ha.motions.empty()) << "his body holds its surrender motion";
    EXPECT_EQ(a.glanceKind, 0);
    a.surrendered = false;
    // Called without moving the clock. The refused glance must not have set the time of the last
    // one, or the three-second rule would block this call too.
    a.Glance(HvVector3(-10, 0.1f, 1.5f), true, false);
    EXPECT_EQ(ha.motions.size(), 1u);
}
