// The soldier's moving and fighting behaviours on a hand-made human: the
// location behaviour's arrival edges and steps, and stuck recovery.
#include <cmath>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "world/HvSimLevel.h"
#include "AISoldierTestSupport.h"
#include "AIFireTeamTestSupport.h"
#include "AIVehicleTestSupport.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "data/CombatModelFile.h"
#include "data/OrlDataMgr.h"
#include "sim/ISimRatingRules.h"
#include "sim/tests/RatingRulesStub.h"

using namespace aisoldiertest;

namespace {

constexpr float kEye = 1.6f; // the fake human's eye height

class BehaviourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        OrlAIMgr::GetInstance()->SetDebugDisplayMode(0);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        g_HvRandom.Seed(7);
        soldier.team = &team;
        world.Add(&soldier, &human);
        team.members.push_back(&soldier);
        team.active = 1;
        team.combatRule = IAISoldierTeam::kRecon;
        human.level = &level;
    }
    void TearDown() override { HvClock::GetInstance()->gameTime = 0.0f; }

    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            Step(0.1f);
            soldier.Update();
        }
        world.Take();
    }
    // One soldier tick; the human's keys as the tick left them.
    uint16_t Tick()
    {
        Step(0.1f);
        soldier.Update();
        world.Take();
        return human.state.actionFlags;
    }
    LocationBehavior* Walk(const HvVector3& groundTarget)
    {
        LocationBehavior* b = OrlAIMgr::GetInstance()->AllocLocationBehavior();
        b->target = groundTarget + HvVector3(0.0f, 0.0f, kEye);
        b->targetLevel = &level;
        soldier.behaviours->PushFront(b);
        return b;
    }

    World world;
    FakeHuman human{5};
    FakeTeam team;
    HvSimLevel level;
    HvSimLevel otherLevel;
    AISoldierController soldier;
};

// ---- location: arrival

TEST_F(BehaviourTest, LocationArrivalEdges)
{
    // The approach runs along +x; the soldier stands at target + offset.
    const float a76 = 76.0f * kHvPi / 180.0f, a77 = 77.0f * kHvPi / 180.0f;
    struct Case {
        const char* what;
        float dx, dy;
        bool sameLevel;
        bool reached;
    };
    const Case cases[] = {
        {"on the point", 0.0f, 0.0f, true, true},
        {"on the point, other level", 0.0f, 0.0f, false, false},
        {"1.6 short", -1.6f, 0.0f, true, false},
        {"1.6 past", 1.6f, 0.0f, true, true},
        {"1.65 past", 1.65f, 0.0f, true, true},
        {"1.66 past", 1.66f, 0.0f, true, false},
        {"0.019 short", -0.019f, 0.0f, true, true},
        {"0.021 short", -0.021f, 0.0f, true, false},
        {"1.0 at 76 degrees", std::cos(a76), std::sin(a76), true, true},
        {"1.0 at 77 degrees", std::cos(a77), std::sin(a77), true, false},
        {"1.6 past, other level", 1.6f, 0.0f, false, false},
    };
    LocationBehavior b;
    b.target = HvVector3(10.0f, 5.0f, kEye);
    b.targetLevel = &level;
    b.approachDirection = HvVector2(1.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soldier.eyePosition = b.target + HvVector3(c.dx, c.dy, 0.0f);
        soldier.level = c.sameLevel ? &level : &otherLevel;
        EXPECT_EQ(b.IsReached(&soldier), c.reached);
    }
}

TEST_F(BehaviourTest, LocationOnTheTargetIsDoneAtItsFirstUpdate)
{
    Settle();
    Walk(human.position);
    Tick();
    EXPECT_TRUE(soldier.behaviours->IsEmpty());
}

TEST_F(BehaviourTest, LocationWalksUntilWithinTwoHundredthsOrPast)
{
    Settle();
    human.position = HvVector3(0.0f, 0.0f, 0.0f);
    LocationBehavior* b = Walk(HvVector3(1.0f, 0.0f, 0.0f));
    // Within 1.65 but short along the approach: walks on.
    EXPECT_TRUE(Tick() & AISoldierController::kForward);
    EXPECT_EQ(soldier.behaviours->Head(), b);
    EXPECT_NEAR(b->approachDirection.x, 1.0f, 1e-6f);
    human.position = HvVector3(0.985f, 0.0f, 0.0f);
    Tick();
    EXPECT_TRUE(soldier.behaviours->IsEmpty());
}

TEST_F(BehaviourTest, LocationPressesTheActionKeyOnlyWhereTheWayNeedsIt)
{
    Settle();
    human.position = HvVector3(0.0f, 0.0f, 0.0f);
    Walk(HvVector3(10.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Tick() & AISoldierController::kForward);
    EXPECT_EQ(soldier.GetControls().statusFlags & AISoldierController::kPerformAction, 0);
    human.pathNeedsAction = true;
    EXPECT_TRUE(Tick() & AISoldierController::kForward);
    EXPECT_NE(soldier.GetControls().statusFlags & AISoldierController::kPerformAction, 0);
}

TEST_F(BehaviourTest, LocationWalksRoundAStandingVehicleAtMostEveryTwoSeconds)
{
    aitest::FakeVehicleLinks links;
    aitest::FakeVehicle jeep(9);
    jeep.position = HvVector3(4.0f, 0.0f, 0.0f);
    aitest::FakeVehicles()[9] = &jeep;
    Settle();
    human.position = HvVector3(0.0f, 0.0f, 0.0f);
    LocationBehavior* b = Walk(HvVector3(10.0f, 0.0f, 0.0f));

    // Moving: no detour, the soldier's own avoidance deals with it.
    human.touchingVehicle = 9;
    jeep.velocity = HvVector3(0.2f, 0.0f, 0.0f);
    Tick();
    EXPECT_TRUE(b->subStack->IsEmpty());

    // Standing: the nearest corner, then the one toward the target.
    jeep.velocity = HvVector3(0.05f, 0.0f, 0.0f);
    Tick();
    ASSERT_FALSE(b->subStack->IsEmpty());
    EXPECT_FLOAT_EQ(soldier.lastVehicleDetourTime, HvClock::GetInstance()->gameTime);
    const LocationBehavior* first = static_cast<LocationBehavior*>(b->subStack->Head());
    ASSERT_TRUE(first->next);
    EXPECT_NEAR(first->target.x, 1.0f, 1e-5f);
    EXPECT_NEAR(static_cast<LocationBehavior*>(first->next)->target.x, 7.0f, 1e-5f);

    // Within two seconds of that detour no second one is pushed.
    b->subStack->Clear();
    Tick();
    EXPECT_TRUE(b->subStack->IsEmpty());
    for (int i = 0; i < 20; ++i) Step(0.1f);
    Tick();
    EXPECT_FALSE(b->subStack->IsEmpty());
}

TEST_F(BehaviourTest, LocationSidewaysPastTheTargetArrives)
{
    Settle();
    human.position = HvVector3(0.0f, 0.0f, 0.0f);
    Walk(HvVector3(3.0f, 0.0f, 0.0f));
    Tick();
    // Overshot to one side: 1.0 at 60 degrees from the approach.
    human.position = HvVector3(3.5f, 0.866f, 0.0f);
    Tick();
    EXPECT_TRUE(soldier.behaviours->IsEmpty());
}

TEST_F(BehaviourTest, LocationBlockedWayWalksTheSearchedRouteAndEndsAfterItsLastLeg)
{
    Settle();
    human.position = HvVector3(0.0f, 0.0f, 0.0f);
    human.pathBlocked = true;
    LocationBehavior* b = Walk(HvVector3(8.0f, 0.0f, 0.0f));
    Tick();
    ASSERT_EQ(soldier.behaviours->Head(), b);
    EXPECT_TRUE(b->usePathSearch);
    EXPECT_EQ(b->GetPathSearch(), nullptr);
    // The next update searches; the fake level has no walls, so the route is
    // the straight one, run from the sub-stack as a group of legs.
    human.pathBlocked = false;
    Tick();
    ASSERT_NE(b->GetPathSearch(), nullptr);
    ASSERT_FALSE(b->subStack->IsEmpty());
    EXPECT_TRUE(b->subStack->Head()->IsGeneric());
    AIBehavior* firstLeg = b->subStack->GetAt(0);
    ASSERT_NE(firstLeg, nullptr);
    EXPECT_EQ(firstLeg->typeIndex, LocationBehavior::kTypeIndex);
    for (int i = 0; i < 4 && !soldier.behaviours->IsEmpty(); ++i) {
        if (AIBehavior* leg = b->subStack->GetAt(0))
            human.position = static_cast<LocationBehavior*>(leg)->target - HvVector3(0, 0, kEye);
        Tick();
    }
    EXPECT_TRUE(soldier.behaviours->IsEmpty());
}

TEST_F(BehaviourTest, LocationTargetOffEveryLevelEndsTheWalk)
{
    Settle();
    human.position = HvVector3(0.0f, 0.0f, 0.0f);
    LocationBehavior* b = Walk(HvVector3(8.0f, 0.0f, 0.0f));
    b->targetLevel = nullptr; // no scene: no level at the target
    Tick();
    EXPECT_TRUE(soldier.behaviours->IsEmpty());
}

TEST_F(BehaviourTest, LocationPaceOverride)
{
    struct Case {
        bool locked;
        int32_t during, after;
    };
    for (const Case c : {Case{false, 2, 1}, Case{true, 1, 1}}) {
        SCOPED_TRACE(c.locked);
        soldier.behaviours->Clear();
        soldier.pace = 1;
        soldier.paceLocked = c.locked;
        Settle();
        human.position = HvVector3(0.0f, 0.0f, 0.0f);
        LocationBehavior* b = Walk(HvVector3(5.0f, 0.0f, 0.0f));
        b->overridePace = true;
        b->pace = 2;
        Tick();
        EXPECT_EQ(soldier.pace, c.during);
        human.position = HvVector3(5.0f, 0.0f, 0.0f);
        Tick();
        EXPECT_TRUE(soldier.behaviours->IsEmpty());
        EXPECT_EQ(soldier.pace, c.after);
    }
}

TEST_F(BehaviourTest, LocationWaitsWhileProneOrAMotionIsPending)
{
    Settle();
    human.position = HvVector3(0.0f, 0.0f, 0.0f);
    Walk(HvVector3(5.0f, 0.0f, 0.0f));
    human.requested = 12;
    EXPECT_FALSE(Tick() & AISoldierController::kForward);
    human.requested = 0;
    EXPECT_TRUE(Tick() & AISoldierController::kForward);
}

TEST_F(BehaviourTest, LocationSidestepsRoundATurnOfTheRoute)
{
    aiteam::World objects; // answers whether the human uses the alternate motions
    aiteam::Object& me = objects.Add(5);
    Settle();
    struct Case {
        const char* what;
        bool alternate;
        uint32_t bearing;
        float nextY;
        int32_t manner;
        uint16_t key;
    };
    const Case cases[] = {
        {"turn left: face left, step right", true, 3, 3.0f, 2, AISoldierController::kSidestepRight},
        {"turn right: face right, step left", true, 3, -3.0f, 1, AISoldierController::kSidestepLeft},
        {"straight on", true, 3, 0.0f, 0, AISoldierController::kForward},
        {"other bearing", true, 1, 3.0f, 0, AISoldierController::kForward},
        {"no alternate motions", false, 3, 3.0f, 0, AISoldierController::kForward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me.alternate = c.alternate;
        human.state.modeC = c.bearing;
        soldier.behaviours->Clear();
        human.position = HvVector3(0.0f, 0.0f, 0.0f);
        soldier.UpdatePositionCache();
        LocationBehavior* b = Walk(HvVector3(2.0f, 0.0f, 0.0f));
        LocationBehavior* after = OrlAIMgr::GetInstance()->AllocLocationBehavior();
        after->target = HvVector3(c.nextY == 0.0f ? 5.0f : 2.0f, c.nextY, kEye);
        soldier.behaviours->Append(after);
        soldier.ResetControls();
        bool done = false;
        AIBehavior* pushed = nullptr;
        b->UpdateSoldier(&soldier, done, pushed);
        EXPECT_EQ(b->manner, c.manner);
        EXPECT_TRUE(soldier.nextWaypointSet);
        // The facing may still be turning; the key shows once it is reached.
        human.state.facing = soldier.wantedFacing;
        soldier.ResetControls();
        b->UpdateSoldier(&soldier, done, pushed);
        EXPECT_TRUE(soldier.GetControls().actionFlags & c.key);
    }
    soldier.behaviours->Clear();
}

TEST_F(BehaviourTest, LocationTakenAgainFromThePoolIsReset)
{
    LocationBehavior* b = OrlAIMgr::GetInstance()->AllocLocationBehavior();
    b->arrivalRadius = 3.0f;
    b->usePathSearch = true;
    b->manner = 2;
    b->started = true;
    b->Release();
    LocationBehavior* again = OrlAIMgr::GetInstance()->AllocLocationBehavior();
    EXPECT_EQ(again->arrivalRadius, 1.65f);
    EXPECT_FALSE(again->usePathSearch);
    EXPECT_EQ(again->manner, 0);
    EXPECT_FALSE(again->started);
    EXPECT_EQ(again->typeIndex, 1);
    again->Release();
}

// ---- stuck recovery

TEST_F(BehaviourTest, StuckCyclesTheFourManoeuvresEverySecond)
{
    Settle();
    auto* stuck = new StuckBehavior();
    stuck->stuckPoint = human.position + HvVector3(0.0f, 0.0f, kEye);
    soldier.behaviours->PushFront(stuck);
    // The body faces +x, so backing away and walking toward the point ahead
    // need no turn.
    const uint16_t expected[] = {AISoldierController::kSidestepLeft, AISoldierController::kSidestepRight,
                                 AISoldierController::kBackward, AISoldierController::kForward,
                                 AISoldierController::kSidestepLeft};
    for (int second = 0; second < 5; ++second) {
        SCOPED_TRACE(second);
        for (int tick = 0; tick < 10; ++tick) {
            const uint16_t keys = Tick() & AISoldierController::kMoveKeys;
            if (tick == 9) continue; // the tick that switches
            if (tick == 0 && second > 0) continue;
            EXPECT_EQ(keys, expected[second]) << tick;
        }
    }
    EXPECT_EQ(soldier.behaviours->Head(), stuck);
}

TEST_F(BehaviourTest, StuckEndsOnceFreeAndSurvivesASave)
{
    Settle();
    auto* stuck = new StuckBehavior();
    stuck->stuckPoint = human.position + HvVector3(0.0f, 0.0f, kEye);
    stuck->manoeuvre = 2;
    stuck->manoeuvreTime = 0.5f;
    std::stringstream bytes;
    stuck->Write(bytes);
    StuckBehavior copy;
    copy.Read(bytes);
    EXPECT_EQ(copy.manoeuvre, 2);
    EXPECT_EQ(copy.manoeuvreTime, 0.5f);
    EXPECT_EQ(copy.stuckPoint.z, stuck->stuckPoint.z);

    soldier.behaviours->PushFront(stuck);
    soldier.stuckTime = 3.0f;
    Tick();
    EXPECT_EQ(soldier.behaviours->Head(), stuck);
    // Slid free by more than the radius (0.4).
    human.position = human.position + HvVector3(0.0f, 0.41f, 0.0f);
    Tick();
    EXPECT_TRUE(soldier.behaviours->IsEmpty());
    EXPECT_EQ(soldier.stuckTime, 0.0f);
}

} // namespace

// ---- engage threat

namespace {

class Seeing : public AISoldierAwareness {
public:
    explicit Seeing(AISoldierController* s) : AISoldierAwareness(s) {}
    bool IsThreatLevel5(int32_t) const override { return seen; }
    bool GetBodyPartFlags(int32_t, uint32_t& out) const override
    {
        out = parts;
        return seen && hasContact;
    }
    bool seen = true;
    bool hasContact = false;
    uint32_t parts = 0;
};

class EngageTest : public BehaviourTest {
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        AISoldierItem rifle;
        rifle.kind = AISoldierItem::kFirearm;
        rifle.ammo = 60;
        rifle.rounds = 30;
        rifle.weaponType = 2; // scoped: the engagement's own kind of weapon
        human.items.push_back(rifle);
        human.state.itemIndex = 0;
        auto eyes = std::make_unique<Seeing>(&soldier);
        seeing = eyes.get();
        soldier.awareness = std::move(eyes);
        team.autonomous = false;
        aiteam::Object& t = targets.Add(900);
        t.position = HvVector3(20.0f, 0.0f, 0.0f);
        soldier.AttachHuman();
        soldier.UpdatePositionCache();
        b = OrlAIMgr::GetInstance()->AllocEngageThreatBehavior();
        b->targetId = 900;
        soldier.behaviours->PushFront(b);
    }
    // One update of the behaviour alone; the human turns at once and the
    // selector is ready. Returns done.
    bool Run(float dt = 0.1f)
    {
        Step(dt);
        soldier.ResetControls();
        bool done = false;
        AIBehavior* pushed = nullptr;
        b->UpdateSoldier(&soldier, done, pushed);
        human.state.facing = soldier.wantedFacing;
        soldier.weaponSelector->ready = true;
        return done;
    }
    bool Pressed(uint8_t action) const { return soldier.GetControls().statusFlags & action; }

    aiteam::World targets;
    Seeing* seeing = nullptr;
    EngageThreatBehavior* b = nullptr;
};

TEST_F(EngageTest, PhaseMachineOfAnAimedSingleShooter)
{
    // 0: the selector wants the weapon first; the engagement has not begun.
    EXPECT_FALSE(Run());
    EXPECT_EQ(soldier.weaponSelector->wantedKind, 2);
    EXPECT_EQ(b->phase, 0);
    EXPECT_LT(b->engagementStartTime, 0.0f);
    // 0 -> 1: no automatic mode, so it aims; a team with a player aims true.
    Run();
    EXPECT_EQ(b->phase, 1);
    EXPECT_GT(b->engagementStartTime, 0.0f);
    EXPECT_EQ(b->lateralAimOffset, 0.0f);
    EXPECT_EQ(b->verticalAimOffset, 0.0f);
    EXPECT_EQ(soldier.targetId, 900);
    // 1 -> 2 once the aim time has run; 2 presses the trigger each update.
    int ticks = 0;
    while (b->phase == 1 && ticks < 30) Run(), ++ticks;
    EXPECT_EQ(b->phase, 2);
    EXPECT_LE(float(ticks) * 0.1f, 2.0f + 1e-3f);
    Run();
    EXPECT_TRUE(Pressed(AISoldierController::kUseItem));
    // 2 -> 1 after 0.25 s: re-aimed.
    while (b->phase == 2 && ticks < 60) Run(), ++ticks;
    EXPECT_EQ(b->phase, 1);
    EXPECT_GT(b->engagedTime, 0.0f);
}

TEST_F(EngageTest, BurstFromAMannedGunEndsBackInPhaseZero)
{
    human.manningGun = true;
    Run();
    Run();
    EXPECT_EQ(b->phase, 3);
    EXPECT_TRUE(b->firstShotPending);
    const float end = b->phaseStartTime + 0.25f + b->burstDuration;
    bool fired = false;
    while (b->phase == 3 && HvClock::GetInstance()->gameTime < end + 0.2f) {
        Run();
        fired = fired || Pressed(AISoldierController::kUseItem);
    }
    EXPECT_TRUE(fired);
    EXPECT_EQ(b->phase, 0);
}

TEST_F(EngageTest, FriendInTheLineSidestepsByTheParityOfTheId)
{
    FakeHuman friendHuman{6};
    friendHuman.position = HvVector3(10.0f, 0.0f, 0.0f);
    AISoldierController mate;
    mate.team = &team;
    world.Add(&mate, &friendHuman);
    mate.AttachHuman();
    team.members.push_back(&mate);
    Run();
    Run();
    EXPECT_EQ(b->phase, 4);
    Run();
    // Object id 5 is odd: left.
    EXPECT_TRUE(soldier.GetControls().actionFlags & AISoldierController::kSidestepLeft);
    friendHuman.position = HvVector3(10.0f, 5.0f, 0.0f);
    Run();
    EXPECT_NE(b->phase, 4);
}

TEST_F(EngageTest, OutOfSightWatchesThenComesBack)
{
    Run();
    seeing->seen = false;
    Run();
    EXPECT_EQ(b->phase, 5);
    EXPECT_GT(b->engagementStartTime, 0.0f);
    const float engaged = b->engagedTime;
    Run();
    EXPECT_EQ(b->engagedTime, engaged);
    seeing->seen = true;
    Run();
    EXPECT_EQ(b->phase, 0);
}

TEST_F(EngageTest, EndsAfterSevenSecondsOrWhenTheTargetGoesAndDropsTheNextWalk)
{
    Run();
    Run();
    const float start = b->engagementStartTime;
    int ticks = 0;
    while (!Run() && ticks < 200) ++ticks;
    const float at = HvClock::GetInstance()->gameTime;
    EXPECT_GT(at, start + 7.0f);
    EXPECT_LE(at, start + 7.1f + 1e-3f);

    LocationBehavior* walk = OrlAIMgr::GetInstance()->AllocLocationBehavior();
    soldier.behaviours->Append(walk);
    walk->subStack->PushFront(OrlAIMgr::GetInstance()->AllocLocationBehavior());
    b->engagementStartTime = -1.0f;
    targets.Find(900)->destroyed = true;
    EXPECT_TRUE(Run());
    EXPECT_TRUE(walk->subStack->IsEmpty());
}

TEST_F(EngageTest, VehicleTargetWantsTheLauncherAndIsAimedAtByItsWorldPoint)
{
    aiteam::Object& v = targets.Add(901);
    v.human = false;
    v.vehicle = true;
    v.position = HvVector3(0.0f, 30.0f, 0.0f);
    b->targetId = 901;
    Run();
    EXPECT_EQ(soldier.weaponSelector->wantedKind, 6);
    EXPECT_EQ(b->phase, 0);
    Run();
    EXPECT_FLOAT_EQ(soldier.targetPosition.y, 30.0f);
    EXPECT_EQ(b->chosenBodyPart, EngageThreatBehavior::kETChest);
}

TEST_F(EngageTest, ASoldierWithoutAScopedRifleFightsWithItsDefaultWeapon)
{
    human.items[0].weaponType = 1;
    soldier.weaponSelector->wantedKind = 1;
    soldier.weaponSelector->ready = true;
    Run();
    EXPECT_EQ(soldier.weaponSelector->wantedKind, 1);
    // It goes straight on to aim: nothing to change first.
    EXPECT_EQ(b->phase, 1);
    // The selector keeps the rifle in hand (it would put it away for kind 2).
    soldier.weaponSelector->Update();
    EXPECT_EQ(soldier.weaponSelector->FindItemSlot(soldier.weaponSelector->wantedKind), 0);
}

TEST_F(EngageTest, BodyPartsInViewAreChosenInTheTeamsOrder)
{
    // Bits 13 head, 14 left leg, 15 right leg, 16 left arm, 17 right arm, 18 chest.
    struct Case {
        const char* what;
        bool contact;
        uint32_t parts;
        bool autonomous;
        int32_t part;
    };
    const Case cases[] = {
        {"no contact", false, 1u << 13, false, EngageThreatBehavior::kETChest},
        {"nothing flagged", true, 0, false, EngageThreatBehavior::kETChest},
        {"chest in view wins", true, (1u << 18) | (1u << 13), false, EngageThreatBehavior::kETChest},
        {"led: head first", true, (1u << 13) | (1u << 16), false, EngageThreatBehavior::kETHead},
        {"led: legs before arms", true, (1u << 15) | (1u << 16), false, EngageThreatBehavior::kETRightLeg},
        {"own: arms first", true, (1u << 13) | (1u << 17), true, EngageThreatBehavior::kETRightArm},
        {"own: left arm first", true, (1u << 16) | (1u << 17), true, EngageThreatBehavior::kETLeftArm},
        {"own: head last", true, (1u << 13) | (1u << 14), true, EngageThreatBehavior::kETLeftLeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seeing->hasContact = c.contact;
        seeing->parts = c.parts;
        team.autonomous = c.autonomous;
        soldier.weaponSelector->wantedKind = 2;
        soldier.weaponSelector->ready = true;
        // Aiming: the part is chosen when the aim point is worked out.
        b->phase = 1;
        b->phaseStartTime = HvClock::GetInstance()->gameTime;
        b->aimTime = 10.0f;
        b->bodyPartChosenAt = -1.0f;
        Run();
        EXPECT_EQ(b->chosenBodyPart, c.part);
    }
}

// The rules manager's difficulty, as the game's rating rules answer it.
using DifficultyRules = RatingRulesStub;

TEST_F(EngageTest, AnEnemysAimByDifficultyTakesTheCombatModelsFactors)
{
    // Distinct factors, so that each case shows which one it took.
    CombatModelFile& model = *OrlDataMgr::GetInstance()->GetCombatModel();
    const float kept[5] = {model.recruitEnemyAimFactor, model.eliteEnemyAimFactor, model.recruitEnemyDelayFactor,
                           model.veteranEnemyDelayFactor, model.eliteEnemyDelayFactor};
    model.recruitEnemyAimFactor = 1.5f, model.eliteEnemyAimFactor = 0.5f;
    model.recruitEnemyDelayFactor = 2.0f, model.veteranEnemyDelayFactor = 1.25f, model.eliteEnemyDelayFactor = 0.8f;
    DifficultyRules rules;
    ISimRatingRules::Install(&rules);
    team.autonomous = true;
    aiteam::Object& self = targets.Add(uint32_t(human.GetObjectId()));
    const uint32_t seed = std::random_device()();
    struct Aim {
        float lateral, vertical, time;
    };
    // The aim the engagement starts with, from the same draws each time.
    const auto start = [&] {
        if (soldier.weaponSelector->wantedKind != 2) Run(); // the weapon wanted and made ready
        b->phase = 0;
        b->engagedTime = 0.0f;
        g_HvRandom.Seed(seed);
        Run(); // aiming begins
        EXPECT_EQ(b->phase, 1);
        return Aim{b->lateralAimOffset, b->verticalAimOffset, b->aimTime};
    };
    self.alternate = false;
    const Aim plain = start(); // the standard motion set: no factor at any difficulty
    ASSERT_NE(plain.lateral, 0.0f);
    ASSERT_NE(plain.vertical, 0.0f);
    const struct {
        int32_t difficulty;
        float error, time;
    } cases[] = {{0, 1.5f, 2.0f}, {1, 1.0f, 1.25f}, {2, 0.5f, 0.8f}, {3, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        rules.difficulty = c.difficulty;
        self.alternate = false;
        const Aim standard = start();
        EXPECT_EQ(standard.lateral, plain.lateral);
        EXPECT_EQ(standard.time, plain.time);
        self.alternate = true;
        const Aim enemy = start();
        EXPECT_NEAR(enemy.lateral, plain.lateral * c.error, std::fabs(plain.lateral) * 1e-5f);
        EXPECT_NEAR(enemy.vertical, plain.vertical * c.error, std::fabs(plain.vertical) * 1e-5f);
        EXPECT_NEAR(enemy.time, plain.time * c.time, plain.time * 1e-5f);
    }
    ISimRatingRules::Install(nullptr);
    model.recruitEnemyAimFactor = kept[0], model.eliteEnemyAimFactor = kept[1];
    model.recruitEnemyDelayFactor = kept[2], model.veteranEnemyDelayFactor = kept[3], model.eliteEnemyDelayFactor = kept[4];
}

TEST_F(EngageTest, ASavedEngagementKeepsItsPhaseOffsetsAndTimes)
{
    team.autonomous = true;
    Run();
    Run();
    Run();
    ASSERT_EQ(b->phase, 1);
    std::stringstream bytes;
    b->Write(bytes);
    EngageThreatBehavior copy;
    copy.Read(bytes);
    ASSERT_FALSE(bytes.fail());
    EXPECT_EQ(copy.targetId, 900u);
    EXPECT_EQ(copy.phase, b->phase);
    EXPECT_EQ(copy.phaseStartTime, b->phaseStartTime);
    EXPECT_EQ(copy.lateralAimOffset, b->lateralAimOffset);
    EXPECT_EQ(copy.verticalAimOffset, b->verticalAimOffset);
    EXPECT_EQ(copy.aimTime, b->aimTime);
    EXPECT_EQ(copy.engagementStartTime, b->engagementStartTime);
    EXPECT_EQ(copy.engagedTime, b->engagedTime);
    // Not saved: the part and when it was chosen keep the record's values.
    EXPECT_EQ(copy.chosenBodyPart, EngageThreatBehavior::kETChest);
    EXPECT_EQ(copy.bodyPartChosenAt, -1.0f);
    // An autonomous team aims off the target.
    EXPECT_NE(b->lateralAimOffset, 0.0f);
}

TEST_F(EngageTest, TakenAgainFromThePoolStartsFresh)
{
    Run();
    Run();
    b->engagedTime = 3.0f;
    b->chosenBodyPart = 0;
    soldier.behaviours->Clear();
    EngageThreatBehavior* again = OrlAIMgr::GetInstance()->AllocEngageThreatBehavior();
    EXPECT_EQ(again->engagedTime, 0.0f);
    EXPECT_EQ(again->phase, 0);
    EXPECT_EQ(again->targetId, 0u);
    EXPECT_EQ(again->chosenBodyPart, 5);
    EXPECT_EQ(again->typeIndex, 8);
    again->Release();
}

} // namespace
