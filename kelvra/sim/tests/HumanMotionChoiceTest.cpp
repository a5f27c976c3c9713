// The motion choices: moving fire and recoil, holster and draw, peeks, the
// turn report, and the body selection's (posture, stance, weapon, state)
// table through the scripted manager.
#include <gtest/gtest.h>

#include "HumanMotionKit.h"

namespace {

// The values are single bits, so rows join them with |, as in F | R for 0x9. The tests below also
// pass 0x40, 0x80 and 0x100 as plain numbers.
enum : uint16_t { F = 0x1, B = 0x2, L = 0x4, R = 0x8, RUN = 0x10, SHUF = 0x20 };

// The case tables store these numbers, so changing the order here would check each row against the
// wrong selector. Any number outside 0 to 6 falls to the upright pistol's fire motion, which the
// tables reach as 7.
int32_t Pick(HumanMotion& m, int which)
{
    switch (which) {
    case 0: return m.SelectUprightRifleFireMotion();
    case 1: return m.SelectUprightRifleRecoilMotion();
    case 2: return m.SelectCrouchedRifleRecoilMotion();
    case 3: return m.SelectCrouchedRifleFireMotion();
    case 4: return m.SelectCrouchedPistolFireMotion();
    case 5: return m.SelectCrouchedPistolRecoilMotion();
    case 6: return m.SelectUprightPistolRecoilMotion();
    default: return m.SelectUprightPistolFireMotion();
    }
}

} // namespace

// The selectors are called directly, without an Update, so a result depends on the row's keys,
// speed class and wounds alone. For example, selector 0 with L at speed 3 gives 265, and the same
// keys with wound bit 15 set give 317.
TEST_F(HumanMotionTest, MovingFireAndRecoilFollowDirectionSpeedAndLegs)
{
    struct Case {
        int pick; // the selector, in the order of Pick below
        uint16_t bits;
        int32_t speed;
        uint32_t wounds;
        int32_t expected;
    } cases[] = {
        {0, 0, 1, 0, 228},            // no direction: base
        {0, B, 1, 0, 273},
        {0, L, 3, 0, 265},
        {0, B, 2, 1u << 19, 325},     // left calf wounded
        {0, L, 3, 1u << 15, 317},     // right calf wounded
        {0, F | R, 1, 0, 281},        // sidestep_right wins
        {0, F | B, 1, 0, 228},        // forward wins over backward
        {0, B, 4, 0, 228},            // unknown speed class
        {1, B, 1, 0, 253},
        {1, B, 2, 0, 274},
        {1, L, 3, 1u << 20, 318},
        {2, F, 2, 0, 266},
        {2, F, 3, 0, 254},
        {2, F, 3, 1u << 14, 320},
        {3, L, 1, 0, 270},           // a recoil entry, as the game has it
        {3, B, 2, 0, 275},
        {3, R, 3, 1u << 18, 272},
        {4, F, 2, 0, 42},
        {4, B, 3, 0, 285},
        {5, R, 3, 0, 283},
        {5, B, 1, 1u << 21, 322},
        {6, F, 2, 0, 306},
        {6, R, 3, 1u << 17, 334},
        {7, B, 3, 0, 307},
        {7, R, 1, 1u << 16, 315},
        {7, L, 3, 1u << 19, 331},
    };
    // All three inputs are assigned afresh for each row, never added to, so a wound or key from
    // one row cannot leak into the next.
    for (const Case& c : cases) {
        Keys(c.bits);
        motion->speedClass = c.speed;
        human->currentState.woundBits = c.wounds;
        EXPECT_EQ(Pick(*motion, c.pick), c.expected) << "selector " << c.pick << " bits " << c.bits << " speed " << c.speed;
    }
}

// Holstering returns its frames and writes the motion to the argument, while drawing returns its
// frames and writes the motion to drawMotion. With gun type 0, posture 0 holsters with 337 in 50
// frames and posture 2 with 351 in 60, yet both draw with 338 in 50.
TEST_F(HumanMotionTest, HolsterAndDrawByItemPostureAndSet)
{
    struct Case {
        int kind; // -1 nothing, 0..7 gun type, 10 grenade, 20..23 hand-held class
        int32_t posture;
        uint8_t alt;
        int32_t holster, holsterFrames, draw, drawFrames; // draw -1: drawMotion unchanged
    } cases[] = {
        {-1, 0, 0, 335, 30, -1, 20},  {0, 0, 0, 337, 50, 338, 50}, {0, 1, 1, 365, 60, 366, 60},
        {0, 2, 0, 351, 60, 338, 50},  {0, 3, 0, 335, 30, -1, 20},  {1, 0, 0, 335, 30, 336, 45},
        {6, 0, 1, 368, 25, 367, 40},  {7, 2, 0, 348, 30, 349, 40}, {2, 2, 0, 361, 30, 362, 30},
        {3, 0, 1, 335, 30, 367, 40},  {5, 2, 0, 342, 80, 341, 60}, {5, 3, 0, 335, 30, -1, 20},
        {10, 0, 0, 340, 42, 339, 60}, {10, 1, 1, 363, 60, 364, 50}, {10, 2, 0, 356, 70, 353, 70},
        {10, 3, 1, 363, 60, 364, 50}, {20, 0, 0, 344, 60, 343, 50}, {20, 2, 0, 360, 80, 359, 60},
        {21, 2, 0, 355, 80, 354, 80}, {22, 1, 0, 346, 60, 345, 60}, {22, 2, 0, 358, 60, 357, 60},
        {23, 2, 0, 350, 48, 336, 45},
    };
    for (const Case& c : cases) {
        // The inventory is emptied so that slot 0 holds the row's item alone. Kind -1 matches none
        // of the branches and leaves the slot empty.
        human->inventory.Clear();
        if (c.kind >= 0 && c.kind < 8) GiveGun(c.kind, 0);
        else if (c.kind == 10) GiveGrenade(0);
        else if (c.kind >= 20) GiveItem(c.kind - 20, 0);
        Hold(0);
        motion->posture = c.posture;
        motion->altMotionSet = c.alt;
        // The 7 is a mark that no row expects as a draw motion. Rows with draw -1 check that it is
        // still there, so a selector that writes drawMotion without cause fails.
        motion->drawMotion = 7;
        // No row expects -5, so a holster motion that was never written is caught.
        int32_t m = -5;
        EXPECT_EQ(motion->SelectHolsterMotion(m), c.holsterFrames) << "kind " << c.kind << " posture " << c.posture;
        EXPECT_EQ(m, c.holster) << "kind " << c.kind << " posture " << c.posture;
        EXPECT_EQ(motion->SelectDrawMotion(0), c.drawFrames) << "kind " << c.kind << " posture " << c.posture;
        EXPECT_EQ(motion->drawMotion, c.draw < 0 ? 7 : c.draw) << "kind " << c.kind << " posture " << c.posture;
    }
}

// The result and the motion are checked apart, because false does not mean that there is no peek:
// gun type 0 at posture 0 returns false and still gives 117 for side 0 and 120 for side 1.
TEST_F(HumanMotionTest, PeekMotionsByItemAndPosture)
{
    struct Case {
        int kind; // as above
        int32_t posture;
        int32_t side;
        int32_t motion;
        bool full;
    } cases[] = {
        {1, 0, 0, 105, true},  {2, 1, 1, 116, true},  {7, 2, 0, 134, true},  {4, 2, 1, 133, true},
        {0, 0, 0, 117, false}, {0, 0, 1, 120, false}, {0, 2, 0, 127, false}, {0, 3, 1, 106, false},
        {-1, 0, 0, 108, true}, {10, 2, 1, 122, true}, {21, 1, 0, 113, true}, {20, 0, 1, 110, false},
        {20, 2, 0, 125, true}, {20, 3, 0, 105, false},
    };
    for (const Case& c : cases) {
        human->inventory.Clear();
        if (c.kind >= 0 && c.kind < 8) GiveGun(c.kind, 0);
        else if (c.kind == 10) GiveGrenade(0);
        else if (c.kind >= 20) GiveItem(c.kind - 20, 0);
        Hold(0);
        motion->posture = c.posture;
        // Both outputs start at values that no row expects, so a selector that leaves one
        // untouched fails.
        int32_t m = -1;
        float hold = 0.0f;
        EXPECT_EQ(motion->SelectPeekMotion(c.side, m, hold), c.full) << "kind " << c.kind;
        EXPECT_EQ(m, c.motion) << "kind " << c.kind << " posture " << c.posture;
        // The hold is 60 in every row, whether the result is true or false.
        EXPECT_EQ(hold, 60.0f);
    }
    // A type 5 launcher never peeks.
    human->inventory.Clear();
    // A refusal shows in all three answers: false, motion 0 and hold -1. Starting from 9 and 0
    // proves that both outputs were written and not just left alone.
    GiveGun(5, 0);
    int32_t m = 9;
    float hold = 0.0f;
    EXPECT_FALSE(motion->SelectPeekMotion(0, m, hold));
    EXPECT_EQ(m, 0);
    EXPECT_EQ(hold, -1.0f);
}

// The report passes through three states here: timed, ready and taken. Only the ready state
// returns true, and taking it sets turnReported, so the next call returns false.
TEST_F(HumanMotionTest, TurnIsReportedOnceAfterItsClock)
{
    EXPECT_TRUE(HumanMotion::IsTurnMotion(140));
    EXPECT_FALSE(HumanMotion::IsTurnMotion(141));
    UseScript();
    human->SetRequestedMotion(140);
    motion->Update();
    EXPECT_EQ(Body(), M(140));
    EXPECT_TRUE(motion->pulseActive);
    int32_t degrees = -1;
    // The degrees are filled in even while the result is false, so a caller must go by the result
    // to know that the turn is over.
    EXPECT_FALSE(motion->TakeTurnReport(degrees)); // still timed
    EXPECT_EQ(degrees, 270);
    // Two updates of 0.25 s add up to the 0.5 s that 30 frames last at 60 a second. Both numbers
    // are exact in binary, so the sum reaches the limit without a rounding error.
    clock->frameTime = 0.25f;
    motion->Update();
    motion->Update();
    EXPECT_FALSE(motion->pulseActive); // 30 frames: 0.5 s
    EXPECT_TRUE(motion->TakeTurnReport(degrees));
    EXPECT_EQ(degrees, 270);
    EXPECT_TRUE(motion->turnReported);
    EXPECT_FALSE(motion->TakeTurnReport(degrees));
}

// The whole-body choice when nothing but stance, posture, weapon and keys
// decides.
TEST_F(HumanMotionTest, BodyMotionByPostureStanceWeaponAndKeys)
{
    UseScript();
    struct Case {
        int32_t posture;
        uint16_t keys;
        int kind; // gun type, -1 nothing, 10 grenade
        uint8_t alt;
        uint32_t carriage;
        int32_t motion;
        int fullBody;
        bool busy;
    } cases[] = {
        {0, 0, 1, 0, 0, 2, 0, false},        {0, 0, 0, 0, 0, 232, 0, false},     {0, 0, 0, 1, 0, 42, 0, false},
        {0, 0, 2, 0, 0, 19, 0, false},       {0, 0, 1, 1, 0, 39, 0, false},      {0, 0, 1, 0, 2, 45, 0, false},
        {0, 0, 0, 0, 1, 75, 0, false},       {0, 0, 1, 0, 3, 49, 0, false},      {1, 0, 1, 0, 0, 156, 0, false},
        {1, 0, 1, 0, 3, 157, 0, false},      {2, 0, 1, 0, 0, 177, 0, false},     {2, 0, -1, 0, 0, 73, 0, false},
        {2, 0, 0, 0, 0, 73, 0, false},       {3, 0, 1, 0, 0, 51, 1, false},      {0, F, 1, 0, 0, 4, 0, false},
        {0, F | RUN, 1, 0, 0, 5, 0, false},  {0, F | SHUF, 1, 0, 0, 3, 0, false}, {0, F, 1, 1, 0, 37, 0, false},
        {0, F, 1, 0, 2, 43, 1, true},        {0, F | RUN, 1, 0, 4, 52, 1, true}, {0, F | RUN, 1, 0, 5, 53, 1, true},
        {0, F | SHUF, 1, 0, 2, 3, 0, false}, {1, F, 1, 0, 0, 159, 0, false},     {1, F | RUN, 1, 0, 0, 160, 0, false},
        {1, F | SHUF, 1, 0, 0, 158, 0, false}, {1, F, 1, 0, 3, 171, 1, true},   {2, F, -1, 0, 0, 182, 0, false},
        {2, F, 1, 0, 0, 178, 0, false},      {2, B, 10, 0, 0, 183, 0, false},    {0, B, 1, 0, 0, 7, 0, false},
        {0, B | SHUF, 1, 1, 0, 35, 0, false}, {0, B, 1, 0, 3, 46, 1, true},      {1, B, 1, 0, 0, 166, 0, false},
        {0, L, 1, 0, 0, 8, 0, false},        {0, L | SHUF, 1, 0, 0, 10, 0, false}, {1, L, 1, 0, 0, 164, 0, false},
        {2, L, -1, 0, 0, 184, 0, false},     {0, R, 1, 1, 0, 33, 0, false},      {1, R | SHUF, 1, 0, 0, 163, 0, false},
        {2, R, 1, 0, 0, 181, 0, false},      {0, F | R, 1, 0, 0, 4, 0, false},
    };
    for (const Case& c : cases) {
        human->inventory.Clear();
        if (c.kind >= 0 && c.kind < 8) GiveGun(c.kind, 0);
        else if (c.kind == 10) GiveGrenade(0);
        // For kind -1 no slot is held at all, which is not the same as holding an empty slot 0.
        Hold(c.kind == -1 ? int8_t(-1) : int8_t(0));
        motion->posture = c.posture;
        motion->altMotionSet = c.alt;
        human->currentState.modeC = c.carriage;
        Keys(c.keys);
        // Equal previous and current keys mean that no key counts as newly pressed, so a row tests
        // held keys and not the moment of pressing.
        PrevKeys(c.keys);
        // The script's calls and the busy mark are cleared for each row. Otherwise an old call
        // could pass for a new one, or a busy row could hold back the next.
        script.Clear();
        motion->fullBodyBusy = 0;
        motion->SelectBodyMotion();
        const ScriptedMotionMgr::Call* call = script.LastEx("");
        // The assertion must stop the test here, since the lines below read through the pointer.
        ASSERT_NE(call, nullptr) << "case motion " << c.motion;
        EXPECT_EQ(call->motion, M(c.motion)) << "posture " << c.posture << " keys " << c.keys << " kind " << c.kind;
        EXPECT_EQ(call->loop, 1) << M(c.motion);
        EXPECT_EQ(motion->fullBodyBusy != 0, c.busy) << M(c.motion);
    }
    EXPECT_EQ(motion->specialWalk, 0); // cleared on the next selection
}

TEST_F(HumanMotionTest, DiagonalVelocityIsSplitUnlessProne)
{
    UseScript();
    GiveGun(1);
    Hold(0);
    // The three parts differ so that a mix-up of axes shows. The z part of 0.3 must not come
    // through in any row.
    script.velocity = HvVector3(2.0f, 0.5f, 0.3f);
    struct Case {
        int32_t posture;
        uint16_t keys;
        HvVector3 expected;
    } cases[] = {
        {0, F | L, {1.732f, 1.0f, 0.0f}},
        {0, F | R, {1.732f, -1.0f, 0.0f}},
        {2, F | L, {2.0f, 0.0f, 0.0f}},
        {0, B | L, {1.732f, -1.0f, 0.0f}}, // a backward v is negative in play; the sign follows it
        {0, L, {0.0f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        motion->posture = c.posture;
        Keys(c.keys);
        motion->SelectBodyMotion();
        // The table rounds 1.7320508 to 1.732, which is about 0.00005 off, so the tolerance of
        // 0.0001 is just wide enough for it.
        EXPECT_NEAR(motion->moveVelocity.x, c.expected.x, 1e-4f) << c.keys;
        EXPECT_NEAR(motion->moveVelocity.y, c.expected.y, 1e-4f) << c.keys;
        EXPECT_EQ(motion->moveVelocity.z, 0.0f);
    }
}

// The steps build on one another: each clears the rule that just won so that the next one down can
// show. They cannot be reordered or run alone.
TEST_F(HumanMotionTest, RulesWinInPriorityOrder)
{
    UseScript();
    GiveGun(1);
    Hold(0);
    // A dead gunner leaves the gun in the same frame and lets go with both hands.
    motion->mountedMode = 1;
    // Death, being airborne and the mounted gun are all set at once, so 551 shows that death beats
    // the other two and not merely that it works alone.
    motion->deathMotion = 551;
    human->airborne = 1;
    Kill();
    motion->SelectBodyMotion();
    EXPECT_EQ(Body(), M(551));
    EXPECT_EQ(motion->mountedMode, 0);
    // The whole list is compared, so the order of the hands and the number of releases both count.
    EXPECT_EQ(script.released, (std::vector<std::string>{"RHand", "LHand", "RHand", "LHand"}));
    EXPECT_TRUE(motion->fullBodyBusy);
    // A death time of FLT_MAX stands for not dead. The airborne flag is left at 1 on purpose, for
    // the next step.
    human->currentState.deathTime = FLT_MAX;
    // Airborne before a requested motion.
    human->SetRequestedMotion(2);
    // The request for motion 2 is passed over here but not lost: it plays further down, with no
    // second call to SetRequestedMotion.
    motion->SelectBodyMotion();
    EXPECT_EQ(Body(), M(518));
    human->airborne = 0;
    motion->falling = 0;
    // A requested motion waits while a posture change plays.
    motion->postureChanging = 1;
    motion->SelectBodyMotion();
    // While the posture change is marked as running, the request must wait. Clearing the mark by
    // hand stands in for the change coming to its end.
    EXPECT_NE(Body(), M(2));
    motion->postureChanging = 0;
    motion->SelectBodyMotion();
    EXPECT_EQ(Body(), M(2));
    // Holding the posture key changes posture once.
    human->requestedMotion = 0;
    // The request and its playing mark are both cleared, so that neither stands in the way of the
    // posture key.
    motion->requestedMotionPlaying = 0;
    Keys(0x100);
    // Current 0x100 with previous 0 is a fresh press, which takes the posture from 0 to 1.
    PrevKeys(0);
    motion->SelectBodyMotion();
    EXPECT_EQ(motion->posture, 1);
    EXPECT_EQ(Body(), M(205));
    PrevKeys(0x100);
    // With the change marked as over, a posture that stays at 1 must be due to the key being held
    // and not to a change still running.
    motion->postureChanging = 0;
    motion->SelectBodyMotion();
    EXPECT_EQ(motion->posture, 1);
}

TEST_F(HumanMotionTest, SniperFireRuleOnlyStillAndUnleaned)
{
    UseScript();
    GiveGun(2);
    Hold(0);
    // The trigger is held in every row, so posture, keys and gun alone decide whether the rule
    // applies.
    human->currentState.triggerHeld = 1;
    struct Case {
        int32_t posture;
        uint16_t keys;
        int gun;
        bool fires;
    } cases[] = {{0, 0, 2, true}, {2, 0, 2, true}, {1, 0, 2, false}, {0, F, 2, false}, {0, 0x40, 2, false},
                 {0, 0, 0, false}};
    for (const Case& c : cases) {
        // The slot is refilled for each row, since the last one swaps in gun type 0 to show that
        // the rule is tied to the gun.
        human->inventory.Clear();
        GiveGun(c.gun);
        motion->posture = c.posture;
        Keys(c.keys);
        PrevKeys(c.keys);
        motion->fireHoldActive = 0;
        script.Clear();
        motion->SelectBodyMotion();
        // The fire motion is 255 at posture 2 and 237 at the others. A row that must not fire
        // passes with any other motion, so the test does not say which one plays instead.
        const bool fired = Body() == M(c.posture == 2 ? 255 : 237);
        EXPECT_EQ(fired, c.fires) << "posture " << c.posture << " keys " << c.keys << " gun " << c.gun;
        // The hold was cleared before the call, so it can be active only if this selection started
        // it.
        EXPECT_EQ(motion->fireHoldActive != 0, c.fires);
    }
}

// The arms' choice by posture, weapon or item, firing and the fire hold.
TEST_F(HumanMotionTest, UpperBodyMotionByPostureWeaponAndFiring)
{
    UseScript();
    // Firing means that the trigger is held, and held means that it is released while the fire
    // hold still runs. Idle has neither.
    enum State { kIdle, kFiring, kHeld };
    struct Case {
        int32_t posture;
        int kind; // gun type, 10 grenade, 20.. hand-held class
        State state;
        uint16_t keys;
        uint8_t alt;
        int32_t motion;
        // The blend depends on more than firing: gun type 1 at posture 0 fires with 253 at 5, but
        // with the alternate set it fires with 260 at 15, and gun type 0 at posture 2 fires at 0.
        float blend;
    } cases[] = {
        {0, 1, kIdle, 0, 0, 2, 15},      {0, 1, kFiring, 0, 0, 253, 5},   {0, 1, kHeld, 0, 0, 228, 15},
        {0, 1, kFiring, 0, 1, 260, 15},  {0, 1, kHeld, 0, 1, 39, 15},     {0, 1, kIdle, 0, 1, 40, 15},
        {0, 1, kHeld, B, 0, 273, 15},    {0, 1, kFiring, L, 0, 278, 5},   {0, 0, kIdle, 0, 0, 232, 15},
        {0, 0, kFiring, 0, 0, 252, 5},   {0, 0, kHeld, F, 0, 303, 15},    {0, 2, kIdle, 0, 0, 19, 15},
        {0, 2, kFiring, 0, 0, 237, 5},   {1, 1, kIdle, 0, 0, 156, 15},    {1, 1, kFiring, 0, 0, 254, 5},
        {1, 1, kHeld, F, 0, 275, 15},    {1, 0, kFiring, 0, 0, 257, 15},  {1, 0, kHeld, 0, 0, 256, 15},
        {1, 0, kIdle, 0x40, 0, 132, 15}, {1, 0, kIdle, 0, 1, 42, 15},     {2, 0, kFiring, 0, 0, 241, 0},
        {2, 0, kIdle, 0, 0, 20, 15},     {2, 1, kFiring, 0, 0, 255, 15},  {2, 4, kIdle, 0, 0, 177, 15},
        {0, 5, kIdle, 0, 0, 26, 15},     {1, 5, kIdle, 0, 0, 27, 15},     {0, 10, kIdle, 0, 0, 14, 15},
        {0, 10, kIdle, 0, 1, 41, 15},    {2, 10, kIdle, 0, 0, 21, 15},    {0, 20, kIdle, 0, 0, 15, 15},
        {1, 20, kIdle, 0x80, 0, 129, 15}, {2, 20, kIdle, 0, 0, 25, 15},   {0, 21, kIdle, 0, 0, 17, 15},
        {2, 23, kIdle, 0, 0, 23, 15},    {0, 22, kIdle, 0, 0, 18, 15},    {0, 3, kIdle, 0, 0, 19, 15},
        {2, 3, kIdle, 0, 0, 177, 15},
    };
    for (const Case& c : cases) {
        human->inventory.Clear();
        // No row here has kind -1, so the lower bound that the other tests check is not needed.
        if (c.kind < 8) GiveGun(c.kind, 0);
        else if (c.kind == 10) GiveGrenade(0);
        else GiveItem(c.kind - 20, 0);
        Hold(0);
        motion->posture = c.posture;
        motion->altMotionSet = c.alt;
        // The speed class is fixed because moving fire depends on it: kind 1 held with B gives
        // 273, the same motion that the first test expects at speed 1.
        motion->speedClass = 1;
        human->currentState.triggerHeld = c.state == kFiring;
        motion->fireHoldActive = c.state == kHeld;
        // All rows get the same hold time, so that none works with what the row before left over.
        motion->fireHoldTime = 0.5f;
        Keys(c.keys);
        PrevKeys(c.keys);
        script.Clear();
        motion->SelectUpperBodyMotion();
        // Each arm is looked up by its own bone and both must exist. The right is compared with
        // the left, so the arms cannot be given different motions.
        const ScriptedMotionMgr::Call* l = script.LastEx("LBicep");
        const ScriptedMotionMgr::Call* r = script.LastEx("RBicep");
        ASSERT_NE(l, nullptr) << M(c.motion);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(l->motion, M(c.motion)) << "posture " << c.posture << " kind " << c.kind << " state " << c.state
                                          << " keys " << c.keys << " alt " << int(c.alt);
        EXPECT_EQ(r->motion, l->motion);
        EXPECT_EQ(l->blend, c.blend) << M(c.motion);
        EXPECT_EQ(l->loop, 1);
        // The hold was off going in for a firing row, so finding it on shows that firing itself
        // starts it. Rows at posture 2 are left out of this check.
        if (c.state == kFiring && c.posture != 2) {
            EXPECT_TRUE(motion->fireHoldActive) << M(c.motion);
        }
    }
}
