// The soldier controller: control differences to input messages, stance
// presses, turning, the stream form, stuck and idle timing.
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "AISoldierTestSupport.h"

using namespace aisoldiertest;

namespace {

// Runs one soldier controller against a fake human and checks the messages it sends. ResetControls
// starts a tick's control record, the press, tap and select calls write wishes into it, and
// SendControls sends only what differs from the human's own state. Tests either make those calls
// themselves or run whole ticks with Step and Update. World::Take hands over the messages sent
// since the last Take, so a leftover one would upset the next check. The AI manager, the clock and
// the random generator outlive a test, so they are set again before each one.
class SoldierTest : public ::testing::Test {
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
    }
    void TearDown() override { HvClock::GetInstance()->gameTime = 0.0f; }

    // Ticks until the soldier sends nothing more (its first ticks settle the
    // bearing and the human's state).
    void Settle()
    {
        // The count is fixed and nothing here checks for silence. The closing Take throws away
        // what these ticks sent, so a test that settles first sees only its own messages.
        for (int i = 0; i < 5; ++i) {
            Step(0.1f);
            soldier.Update();
        }
        world.Take();
    }

    // Members are destroyed in reverse order, so the soldier goes first, while the human, team and
    // world it was linked to still exist. The human's id, 5, is what the message and stream checks
    // expect.
    World world;
    FakeHuman human{5};
    FakeTeam team;
    AISoldierController soldier;
};

std::vector<uint16_t> Ids(const std::vector<Sent>& sent)
{
    std::vector<uint16_t> ids;
    for (const Sent& s : sent) ids.push_back(s.id);
    return ids;
}

// ---- the control record

TEST_F(SoldierTest, EachControlDifferenceSendsItsMessage)
{
    soldier.AttachHuman();
    struct Case {
        const char* what;
        void (*set)(AISoldierController&);
        uint16_t id;
    };
    const Case cases[] = {
        {"forward", [](AISoldierController& s) { s.PressForward(); }, 1},
        {"backward", [](AISoldierController& s) { s.PressBackward(); }, 2},
        {"sidestep left", [](AISoldierController& s) { s.PressSidestepLeft(); }, 3},
        {"sidestep right", [](AISoldierController& s) { s.PressSidestepRight(); }, 4},
        {"peek left", [](AISoldierController& s) { s.PressPeekLeft(); }, 14},
        {"peek right", [](AISoldierController& s) { s.PressPeekRight(); }, 15},
        {"use item", [](AISoldierController& s) { s.PressUseItem(); }, 11},
        {"perform action", [](AISoldierController& s) { s.PressPerformAction(); }, 18},
        {"select 2", [](AISoldierController& s) { s.SelectItem(2); }, 200},
    };
    // The cases share one soldier and one human, so each must leave its key released for the next
    // to send exactly one message. Selecting an item has no release, and that case stands last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soldier.ResetControls();
        c.set(soldier);
        soldier.SendControls();
        const std::vector<Sent> sent = world.Take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, c.id);
        EXPECT_EQ(sent[0].object, 5);
        EXPECT_TRUE(sent[0].flag);
        // The human took it: the same wish next tick sends nothing, and
        // letting go sends the release (the item stays chosen).
        soldier.ResetControls();
        c.set(soldier);
        soldier.SendControls();
        EXPECT_TRUE(world.Take().empty());
        // Item messages start at 198: SelectItem(0) sends 198 in the order test and SelectItem(2)
        // sends 200 here. The range covers items 0 to 4, for which no release is expected.
        if (c.id >= 198 && c.id <= 202) continue;
        soldier.ResetControls();
        soldier.SendControls();
        const std::vector<Sent> up = world.Take();
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].id, c.id);
        EXPECT_FALSE(up[0].flag);
    }
}

TEST_F(SoldierTest, TapsPulseOnePressAndOneRelease)
{
    soldier.AttachHuman();
    for (auto tap : {&AISoldierController::TapChangeMagazine, &AISoldierController::TapNextSelective}) {
        std::vector<bool> flags;
        for (int tick = 0; tick < 4; ++tick) {
            // The tap is wished for on every tick, with no pause. Still the key must go down on
            // ticks 0 and 2 and up on ticks 1 and 3, so a steady wish gives repeated presses
            // instead of one held key.
            soldier.ResetControls();
            (soldier.*tap)();
            soldier.SendControls();
            for (const Sent& s : world.Take()) flags.push_back(s.flag);
        }
        EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false}));
    }
}

TEST_F(SoldierTest, MessagesGoInTheTableOrder)
{
    soldier.AttachHuman();
    soldier.ResetControls();
    soldier.PressPerformAction();
    soldier.PressSidestepRight();
    soldier.PressUseItem();
    soldier.PressForward();
    soldier.PressPeekLeft();
    soldier.SelectItem(0);
    soldier.controls->modeC = 4;
    soldier.controls->actionFlags |= AISoldierController::kToggleStance | AISoldierController::kRun;
    soldier.SendControls();
    const std::vector<uint16_t> want = {14, 1, 12, 20, 4, 11, 198, 432, 18};
    EXPECT_EQ(Ids(world.Take()), want);
}

TEST_F(SoldierTest, YawChangeIsSentWrappedIntoOneTurn)
{
    // The human looks just short of a full turn and the wish is just past zero. The plain
    // difference is 0.1 - 6.2 = -6.1, nearly a whole turn backward; adding 2 pi gives 0.1832, the
    // short way forward.
    human.state.yaw = 6.2f;
    human.state.ComputeFacingFromAngles();
    soldier.AttachHuman();
    soldier.ResetControls();
    soldier.controls->facing = HvVector3(std::cos(0.1f), std::sin(0.1f), 0.0f);
    soldier.SendControls();
    const std::vector<Sent> sent = world.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 7);
    EXPECT_NEAR(sent[0].value, 0.1f - 6.2f + kHvTwoPi, 1e-4f);
    EXPECT_NEAR(sent[0].value, 0.1832f, 1e-3f);
}

TEST_F(SoldierTest, AnIdleSoldierSendsNothingOnceSettled)
{
    Settle();
    for (int i = 0; i < 20; ++i) {
        Step(0.1f);
        soldier.Update();
    }
    EXPECT_TRUE(world.Take().empty());
}

TEST_F(SoldierTest, WithTheAISwitchOffTheDebugTextIsClearedAndNothingSent)
{
    Settle();
    OrlAIMgr::GetInstance()->SetAIEnabled(false);
    OrlAIMgr::GetInstance()->SetDebugDisplayMode(1);
    human.debugText = "old";
    soldier.PressForward();
    Step(0.1f);
    soldier.Update();
    EXPECT_STREQ(human.debugText, "");
    EXPECT_TRUE(world.Take().empty());
    OrlAIMgr::GetInstance()->SetAIEnabled(true);
}

// ---- stance

TEST_F(SoldierTest, ProneFromStandingTakesOnePressATick)
{
    Settle();
    soldier.SetWantedStance(3, 0.0f);
    int presses = 0;
    for (int tick = 0; tick < 10 && human.stance != 3; ++tick) {
        Step(0.1f);
        soldier.Update();
        for (const Sent& s : world.Take()) presses += s.id == 20 && s.flag;
    }
    EXPECT_EQ(human.stance, 3);
    EXPECT_EQ(presses, 3);
    Step(0.1f);
    soldier.Update();
    EXPECT_TRUE(world.Take().empty());
}

TEST_F(SoldierTest, AHumanCrouchedWhenFirstUnderAIControlStaysCrouched)
{
    human.aiControlled = false;
    Settle();
    // The stance changes while the AI has no control, so the soldier has to take it over as its
    // own wish. A wish left at 0 would make it press the human back up.
    human.stance = 1;
    human.aiControlled = true;
    for (int i = 0; i < 5; ++i) {
        Step(0.1f);
        soldier.Update();
    }
    EXPECT_EQ(soldier.wantedStance, 1);
    EXPECT_EQ(human.stance, 1);
}

TEST_F(SoldierTest, StanceWaitsForTheDelayAndTheMotionLayer)
{
    Settle();
    soldier.SetWantedStance(1, 0.5f);
    human.stanceBlocked = true;
    // The delay of 0.5 s runs out during these eight ticks (0.8 s), so at the end only the motion
    // layer holds the change back. One tick after it is free the stance changes, so the delay is
    // not counted anew.
    for (int i = 0; i < 8; ++i) {
        Step(0.1f);
        soldier.Update();
    }
    EXPECT_EQ(human.stance, 0);
    human.stanceBlocked = false;
    Step(0.1f);
    soldier.Update();
    EXPECT_EQ(human.stance, 1);
}

// ---- turning

TEST_F(SoldierTest, GradualTurnOfThreeRadiansTakesAboutASecond)
{
    Settle();
    human.state.yaw = 0.0f;
    human.state.ComputeFacingFromAngles();
    const float target = 3.0f;
    int ticks = 0;
    for (; ticks < 30; ++ticks) {
        soldier.ResetControls();
        soldier.wantedFacing = HvVector3(std::cos(target), std::sin(target), 0.0f);
        soldier.turnGradually = true;
        Step(0.05f);
        soldier.UpdateTurning();
        soldier.SendControls();
        world.Take();
        if (std::fabs(human.state.yaw - target) < 1e-3f) break;
    }
    // At pi radians a second, a tick of 0.05 s turns 0.157, so 3 radians need 20 ticks, or 1.0 s.
    // The exact time is 0.955 s; the tolerance of 0.06 allows for the last, partly used tick.
    EXPECT_NEAR((ticks + 1) * 0.05f, 3.0f / kHvPi, 0.06f);
}

TEST_F(SoldierTest, TurnsTheShortWayAcrossTheSeamAndClampsThePitch)
{
    Settle();
    human.state.yaw = 6.0f;
    human.state.pitch = 0.0f;
    human.state.ComputeFacingFromAngles();
    soldier.ResetControls();
    // From yaw 6.0 to 0.3 the plain difference is -5.7, but across the seam it is only 0.583
    // forward. One tick allows 0.314, so that is what is sent. The steep drop in z asks for pitch
    // too, hence the second message.
    soldier.wantedFacing = HvVector3(std::cos(0.3f), std::sin(0.3f), -10.0f);
    Step(0.1f);
    soldier.UpdateTurning();
    soldier.SendControls();
    const std::vector<Sent> sent = world.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 7);
    EXPECT_NEAR(sent[0].value, kHvPi * 0.1f, 1e-3f); // one tick at pi per second, forward over 2 pi
    EXPECT_EQ(sent[1].id, 8);
    for (int i = 0; i < 40; ++i) {
        soldier.ResetControls();
        // Straight down has no heading, so only the pitch matters here. Looking down is positive
        // pitch, and it has to stop 0.08 short of a quarter turn, at about 1.491, however long the
        // wish lasts.
        soldier.wantedFacing = HvVector3(0.0f, 0.0f, -1.0f);
        Step(0.1f);
        soldier.UpdateTurning();
        soldier.SendControls();
    }
    EXPECT_NEAR(human.state.pitch, kHvPi / 2.0f - 0.08f, 1e-3f);
}

TEST_F(SoldierTest, FacePointTooCloseKeepsTheFacing)
{
    Settle();
    soldier.wantedFacing = HvVector3(0.0f, 1.0f, 0.0f);
    // The point lies 0.01 from the eye, too near to give a dependable direction. The call still
    // returns true, and the earlier wish stays untouched.
    EXPECT_TRUE(soldier.FacePoint(soldier.eyePosition + HvVector3(0.01f, 0.0f, 0.0f), true));
    EXPECT_EQ(soldier.wantedFacing, HvVector3(0.0f, 1.0f, 0.0f));
}

TEST_F(SoldierTest, ScopeFieldOfViewByZoomSteps)
{
    struct Case {
        int32_t steps;
        float magnification[4];
        float expected;
    };
    const float F = SimHumanState::kDefaultFieldOfView;
    // The view narrows with the tangent of half the angle, not with the angle itself. For a
    // magnification of 0 this formula would open the view to pi, so the last case expects the
    // normal view instead.
    const auto view = [&](float m) { return 2.0f * std::atan(std::tan(F / 2.0f) / m); };
    // With two or more zoom steps the second one counts, with a single step the first: 3 steps
    // give 4x and not 8x, 1 step gives 2x.
    const Case cases[] = {
        {3, {2.0f, 4.0f, 8.0f, 1.0f}, view(4.0f)},
        {2, {2.0f, 4.0f, 1.0f, 1.0f}, view(4.0f)},
        {1, {2.0f, 1.0f, 1.0f, 1.0f}, view(2.0f)},
        {0, {1.0f, 1.0f, 1.0f, 1.0f}, F},
        {2, {2.0f, 0.0f, 1.0f, 1.0f}, F},
    };
    Settle();
    soldier.EnableScopeView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        AISoldierItem rifle;
        rifle.kind = AISoldierItem::kFirearm;
        rifle.ammo = 30;
        rifle.zoomSteps = c.steps;
        for (int i = 0; i < 4; ++i) rifle.magnification[i] = c.magnification[i];
        human.items = {rifle};
        human.state.itemIndex = 0;
        Step(0.1f);
        soldier.Update();
        world.Take();
        EXPECT_TRUE(std::isfinite(soldier.controls->targetFieldOfView));
        EXPECT_NEAR(soldier.controls->targetFieldOfView, c.expected, 1e-5f);
    }
}

TEST_F(SoldierTest, ZoomStepsOneATickTowardTheWantedView)
{
    Settle();
    human.fieldOfView = 1.0f;
    Step(0.1f);
    soldier.Update();
    const std::vector<uint16_t> want = {207};
    EXPECT_EQ(Ids(world.Take()), want);
}

// ---- stream form

TEST_F(SoldierTest, StreamRoundTripAndRangeChecks)
{
    Settle();
    soldier.formationSlot = 3;
    soldier.suppression = 0.5f;
    soldier.suppressionLevel = 2;
    soldier.courage = 0.25f;
    soldier.trailCount = 0;
    soldier.weaponSelector->wantedKind = 4;
    soldier.awareness->reactionDelay = 0.5f;
    std::stringstream bytes;
    soldier.Write(bytes);
    AISoldierController copy;
    AIBehaviorReadLimits limits;
    ASSERT_TRUE(copy.Read(bytes, limits));
    EXPECT_EQ(copy.humanId, 5u);
    EXPECT_EQ(copy.formationSlot, 3u);
    EXPECT_FLOAT_EQ(copy.suppression, 0.5f);
    EXPECT_EQ(copy.weaponSelector->wantedKind, 4);
    EXPECT_FLOAT_EQ(copy.awareness->reactionDelay, 0.5f);
    std::stringstream again;
    copy.Write(again);
    // Comparing the bytes also covers written fields that are not checked one by one above: one
    // that Read dropped or mixed up would come out different.
    EXPECT_EQ(again.str(), [&] { std::stringstream s; soldier.Write(s); return s.str(); }());

    // A formation slot indexes the team's six-entry tables; a suppression
    // level the four names.
    for (int which = 0; which < 2; ++which) {
        // One value is wrong per round, so each check has to catch its own: slot 6 is just past
        // the last index, 5, and level -1 lies below the first name.
        AISoldierController bad;
        bad.formationSlot = which == 0 ? 6 : 0;
        bad.suppressionLevel = which == 1 ? -1 : 0;
        std::stringstream s;
        bad.Write(s);
        AISoldierController reader;
        AIBehaviorReadLimits l;
        EXPECT_FALSE(reader.Read(s, l)) << which;
        EXPECT_TRUE(s.fail());
    }
    // A short record fails.
    std::string cut = bytes.str().substr(0, 40);
    std::stringstream shortBytes(cut);
    AISoldierController reader;
    EXPECT_FALSE(reader.Read(shortBytes, limits));
}

// ---- stuck detection and idling

TEST_F(SoldierTest, WalkingInPlaceForASecondPushesOneStuckBehaviour)
{
    Settle();
    human.state.actionFlags = AISoldierController::kForward;
    int pushed = 0;
    for (int i = 0; i < 30; ++i) {
        Step(0.1f);
        // Only the stuck check runs, so the pushed behaviour is not carried out and stays on the
        // stack. The roughly twenty ticks after it must not push a second one.
        soldier.UpdateStuck();
        if (soldier.CurrentType() == StuckBehavior::kTypeIndex && pushed == 0) pushed = i + 1;
    }
    EXPECT_GE(pushed, 10);
    EXPECT_LE(pushed, 11);
    int stucks = 0;
    for (int32_t i = 0; soldier.behaviours->GetAt(i); ++i) stucks += soldier.behaviours->GetAt(i)->typeIndex == 7;
    EXPECT_EQ(stucks, 1);
}

TEST_F(SoldierTest, StandingStillNeverGetsStuckAndMovingResetsTheTime)
{
    Settle();
    for (int i = 0; i < 50; ++i) {
        Step(0.1f);
        soldier.UpdateStuck();
    }
    EXPECT_EQ(soldier.stuckTime, 0.0f);
    human.state.actionFlags = AISoldierController::kForward;
    // Nine ticks bring the time to 0.9 s, just below the one second that would push the behaviour.
    // The move of 0.3 then sets it back to exactly 0, so the comparison needs no tolerance.
    for (int i = 0; i < 9; ++i) {
        Step(0.1f);
        soldier.UpdateStuck();
    }
    human.position = human.position + HvVector3(0.3f, 0.0f, 0.0f);
    Step(0.1f);
    soldier.UpdateStuck();
    EXPECT_EQ(soldier.stuckTime, 0.0f);
    EXPECT_TRUE(soldier.behaviours->IsEmpty());
}

TEST_F(SoldierTest, AStillSoldierFidgetsEveryTenToTwentySeconds)
{
    Settle();
    human.motions.clear();
    std::vector<float> times;
    // Sixty seconds leave room for two waits of at most 20 s each. The half second on either side
    // of the limits covers the time Settle used and the tick length.
    for (int i = 0; i < 600; ++i) {
        Step(0.1f);
        soldier.Update();
        if (!human.motions.empty()) {
            times.push_back(float(i) * 0.1f);
            human.motions.clear();
            human.requested = 0;
        }
    }
    ASSERT_GE(times.size(), 2u);
    EXPECT_GE(times[0], 9.5f);
    EXPECT_LE(times[0], 20.5f);
    EXPECT_GE(times[1] - times[0], 9.5f);
    EXPECT_LE(times[1] - times[0], 20.5f);
}

TEST_F(SoldierTest, AmbientCodeOneNeverReturnsToItsFirstMotionDirectly)
{
    int32_t m = 0;
    AISoldierController::AmbientAnimationToMotion(1, m);
    EXPECT_EQ(m, 419);
    int32_t next = 0;
    AISoldierController::AmbientAnimationNextMotion(1, next, 419);
    EXPECT_EQ(next, 420);
    // Only 425, 426 and 433 may lead back to 419, so it can come again in the chain but not right
    // after the other motions.
    for (int i = 0; i < 500; ++i) {
        const int32_t p = next;
        AISoldierController::AmbientAnimationNextMotion(1, next, p);
        if (next == 419) {
            EXPECT_TRUE(p == 425 || p == 426 || p == 433) << p;
        }
    }
    for (int code : {15, 16, 18}) {
        int32_t motion = 0;
        EXPECT_TRUE(AISoldierController::AmbientAnimationToMotion(code, motion));
        EXPECT_TRUE(AISoldierController::AmbientAnimationNextMotion(code, motion, motion));
    }
}

} // namespace

namespace {
class WalkTo : public AIBehavior {
public:
    // A behaviour of its own type: a generic group would stand aside.
    WalkTo() { typeIndex = LocationBehavior::kTypeIndex; }
    void UpdateSoldier(AISoldierController* s, bool&, AIBehavior*&) override
    {
        ++runs;
        s->MoveTo(goal, false);
    }
    HvVector3 goal;
    int runs = 0;
};

TEST_F(SoldierTest, MoveToFacesThePointAndPressesForward)
{
    Settle();
    auto* walk = new WalkTo();
    walk->goal = HvVector3(0.0f, 10.0f, 1.6f);
    soldier.behaviours->Append(walk);
    Step(0.1f);
    soldier.Update();
    EXPECT_EQ(walk->runs, 1);
    EXPECT_TRUE(soldier.walking);
    const std::vector<Sent> sent = world.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 1);
    EXPECT_EQ(sent[1].id, 7);
    // The whole quarter turn goes out in one tick, where a gradual turn would send only 0.314.
    EXPECT_NEAR(sent[1].value, kHvPi / 2.0f, 1e-4f);
    Step(0.1f);
    soldier.Update();
    EXPECT_TRUE(world.Take().empty());
}
} // namespace
