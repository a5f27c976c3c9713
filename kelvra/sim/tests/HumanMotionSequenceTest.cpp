// The motion handlers over many frames on a clock moved by hand: reloads,
// item switches, throws, the sniper's bolt cycle, requested motions, timed
// actions, the fixed gun, climbs and falls; deaths and hit reactions in their
// draw order.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "HumanMotionKit.h"
#include "WorldRoomsFixture.h"
#include "foundation/HvRandom.h"

namespace {

// Drives single motion handlers frame by frame and checks when each phase starts and ends, which
// motion goes to the whole body or to the arms, and what happens to items, views and the soldier's
// state. A handler adds the fixed 1/60 s frame time on each call, so loops count calls and compare
// them with seconds; the door action also needs gameTime moved by hand. Previous keys are set by
// hand too, since nothing here rolls the current state over. The death and hit cases replay the
// random draws on a copied generator, so both the choice and the number of draws are fixed.
constexpr float kFrame = 1.0f / 60.0f;

} // namespace

TEST_F(HumanMotionTest, ReloadSwapsAtItsFrameAndEndsWithTheMotion)
{
    UseScript();
    human->SetOwnerPlayer(0); // the reload ends on the owning peer
    FirearmItem* gun = GiveGun(1);
    Hold(0);
    // The length must be set before SelectBodyMotion, which takes reloadFrames and the duration
    // from the record: 120 / 60 = 2 s. The longer motion leaves room for the swap at frame 100,
    // which the sample's 30 frames would not reach.
    Record(243)->frameCount = 120; // the upright rifle reload, 2 s; swap at frame 100
    gun->SetRounds(0, 0);
    human->reloadRequest = 1;
    human->cameraViewed = 1;
    motion->SelectBodyMotion();
    EXPECT_EQ(Body(), M(243));
    EXPECT_TRUE(motion->fullBodyBusy);
    EXPECT_TRUE(motion->reloadChosen);
    EXPECT_EQ(motion->reloadFrames, 120);
    EXPECT_FLOAT_EQ(motion->reloadDuration, 2.0f);
    EXPECT_EQ(human->reloadRequest, 0);
    ASSERT_FALSE(views.shown.empty());
    EXPECT_EQ(views.shown.front().kind, 1);
    int frames = 0;
    while (motion->reloadActive && frames < 200) {
        // The flag from before the call picks out the one frame on which the swap happens, at 100
        // / 60 = 1.667 s, a third of a second before the reload ends.
        const bool before = motion->magazineSwapped;
        motion->Reload(1);
        ++frames;
        if (!before && motion->magazineSwapped) {
            EXPECT_NEAR(motion->reloadTime, 100.0f / 60.0f, 2 * kFrame) << "swapped at the swap frame";
            EXPECT_EQ(gun->GetCurrentMagazine(), 1); // a full one
        }
    }
    EXPECT_NEAR(float(frames) * kFrame, 2.0f, 3 * kFrame);
    EXPECT_FALSE(motion->reloadOnArms);
    // Still magazine 1 after the end: finishing the reload must not move on a second time.
    EXPECT_EQ(gun->GetCurrentMagazine(), 1);
}

TEST_F(HumanMotionTest, ReloadWhileWalkingTakesOnlyTheArms)
{
    UseScript();
    GiveGun(0)->SetRounds(0, 0);
    Hold(0);
    Keys(0x1, 0x2); // forward, change_magazine
    // The body pass has to come first. It picks the walk and leaves fullBodyBusy clear, and the
    // arm pass then starts the reload on the arm channel alone, with the sample's own 30 frames as
    // its length.
    motion->SelectBodyMotion();
    EXPECT_EQ(Body(), M(4)); // the walk keeps the legs
    EXPECT_FALSE(motion->fullBodyBusy);
    motion->SelectUpperBodyMotion();
    EXPECT_EQ(Arm(), M(234));
    EXPECT_TRUE(motion->reloadOnArms);
    EXPECT_EQ(motion->reloadFrames, 30);
}

// Prone reload motions are not in the registration table: the reload is
// timed by its swap frame and still refills the weapon, never reading a
// null record.
TEST_F(HumanMotionTest, ReloadOfAnUnregisteredMotionIsTimedBySwapFrame)
{
    struct Case {
        int gun;
        int32_t motion;
        int32_t swap;
    } cases[] = {{0, 240, 30}, {1, 242, 50}, {2, 244, 40}};
    human->SetOwnerPlayer(0); // the reload ends on the owning peer
    for (const Case& c : cases) {
        // Each weapon is reloaded first without the script and then through it, as neither manager
        // has a record to give a length.
        for (bool scripted : {false, true}) {
            if (scripted) UseScript();
            else motion->UseMotionManager(nullptr);
            ASSERT_EQ(motion->FindMotion(c.motion), nullptr) << M(c.motion);
            human->inventory.Clear();
            FirearmItem* gun = GiveGun(c.gun);
            gun->SetRounds(0, 0);
            Hold(0);
            motion->posture = 2;
            // Clearing the flag makes the next Reload start a new one rather than carry on from
            // the previous pass.
            motion->reloadActive = 0;
            motion->Reload(c.gun);
            // With no record, the swap frame also serves as the whole length, so a pistol's prone
            // reload lasts 30 frames, or 0.5 s.
            EXPECT_EQ(motion->reloadFrames, c.swap) << M(c.motion);
            for (int i = 0; i < 200 && motion->reloadActive; ++i) motion->Reload(c.gun);
            EXPECT_FALSE(motion->reloadActive);
            EXPECT_EQ(gun->GetCurrentMagazine(), 1) << M(c.motion) << " refilled";
        }
    }
}

TEST_F(HumanMotionTest, ItemSwitchHolstersThenDrawsAndTakesTheItemAt80Percent)
{
    UseScript();
    GiveGun(1, 0);
    GiveGun(0, 1);
    Hold(0);
    // The request is one flag per slot; it stays set through the switch and is cleared by the time
    // the draw is over.
    human->switchRequest[1] = 1;
    motion->Update();
    EXPECT_TRUE(motion->switchActive);
    EXPECT_TRUE(motion->switchHolstering);
    EXPECT_EQ(Arm(), M(335));
    EXPECT_EQ(motion->holsterFrames, 30);
    EXPECT_EQ(motion->drawFrames, 50);
    EXPECT_EQ(motion->drawMotion, 338);
    float t = 0.0f;
    while (motion->switchHolstering && t < 2.0f) {
        // Checked before each Update, so the old item has to stay in hand for the entire holster
        // phase.
        EXPECT_EQ(human->currentState.itemIndex, 0);
        motion->Update();
        t += kFrame;
    }
    // The holster motion lasts 30 / 60 = 0.5 s and the item changes at 80 percent of it, 0.4 s or
    // about 24 frames.
    EXPECT_NEAR(t, 0.8f * 0.5f, 2 * kFrame);
    EXPECT_EQ(human->currentState.itemIndex, 1);
    EXPECT_EQ(Arm(), M(338));
    while (motion->switchActive && t < 3.0f) {
        motion->Update();
        t += kFrame;
    }
    // t runs on from the first loop. The draw is 50 frames, 0.833 s, but the switch ends after
    // half of it, so the total is 0.4 + 0.417 = 0.817 s.
    EXPECT_NEAR(t, 0.4f + 0.5f * 50.0f / 60.0f, 3 * kFrame);
    EXPECT_EQ(human->switchRequest[1], 0);
    EXPECT_FALSE(motion->switchDrawing);
}

TEST_F(HumanMotionTest, ItemSwitchCancelledOrDropped)
{
    UseScript();
    GiveGun(1, 0);
    Hold(0);
    // Slot 1 empty: cancelled at once.
    human->switchRequest[1] = 1;
    motion->SwitchItem();
    EXPECT_EQ(human->switchRequest[1], 0);
    EXPECT_FALSE(motion->switchActive);
    // Prone, a launcher to draw: dropped without switching.
    GiveGun(5, 2);
    motion->posture = 2;
    human->switchRequest[2] = 1;
    motion->SwitchItem();
    // The draw motion has already been looked up when the switch is dropped, so drawMotion holds
    // 341 although nothing is played and slot 0 stays in hand.
    EXPECT_EQ(motion->drawMotion, 341);
    EXPECT_FALSE(motion->switchActive);
    EXPECT_EQ(human->currentState.itemIndex, 0);
}

TEST_F(HumanMotionTest, GrenadeThrowWindsUpHoldsReleasesAndLaunches)
{
    UseScript();
    InventoryItem* frag = GiveGrenade(2, 2);
    Hold(2);
    human->cameraViewed = 1;
    // Wind-up: the key pressed this frame.
    Keys(0, 0x1);
    // The wind-up needs a press: key down now and up in the previous state. From here on the
    // previous state is set to down as well, so that later calls see a held key.
    PrevKeys(0, 0);
    motion->ThrowGrenade();
    EXPECT_EQ(Arm(), M(378));
    EXPECT_TRUE(motion->upperBodyBlocked);
    EXPECT_FLOAT_EQ(motion->throwDuration, 80.0f / 60.0f);
    // Held: at 0.1666 s the arms hold at frame 10 and the clock stops.
    PrevKeys(0, 0x1);
    // Thirty calls are 0.5 s, well past the 0.1666 s at which the hold begins.
    for (int i = 0; i < 30; ++i) motion->ThrowGrenade();
    EXPECT_TRUE(motion->upperBodyHold);
    // The pointer leads into the script's call list, so it is read before the next ThrowGrenade,
    // which may add a call and move the list's storage. A keep of 0 matters because, with keep
    // set, the scripted manager ignores a motion that is already the newest on its channel, and
    // the arms would not be put back to the held frame.
    const ScriptedMotionMgr::Call* hold = script.LastEx("LBicep");
    EXPECT_NEAR(hold->start, 0.1666f * 60.0f, 1e-3f);
    EXPECT_EQ(hold->keep, 0);
    const float held = motion->throwTime;
    motion->ThrowGrenade();
    EXPECT_EQ(motion->throwTime, held);
    // Released, short throw upright: the underarm motion, body then arms, tag 10.
    motion->throwRelease = 1;
    motion->longThrow = 0;
    // An arbitrary yaw, there to show that releasing the grenade turns the heading to where the
    // soldier looks.
    human->currentState.yaw = 1.25f;
    motion->ThrowGrenade();
    EXPECT_EQ(Body(), M(379));
    EXPECT_EQ(Arm(), M(379));
    EXPECT_EQ(script.LastEx("")->tag, 10.0f);
    EXPECT_NEAR(script.LastEx("")->start, 0.08333f * 60.0f, 1e-3f);
    EXPECT_FLOAT_EQ(motion->throwReleaseTime, 0.8333f);
    EXPECT_EQ(human->currentState.heading, 1.25f);
    EXPECT_TRUE(motion->throwInProgress);
    // Launch once the clock passes R.
    float t = motion->throwTime;
    while (motion->upperBodyBlocked && t < 3.0f) {
        motion->ThrowGrenade();
        // Keeps the last positive clock value, because throwTime may start over at the launch.
        t = motion->throwTime > 0.0f ? motion->throwTime : t;
    }
    EXPECT_FALSE(motion->upperBodyBlocked);
    // One of two grenades is used. The arms are free again at this point, but throwInProgress
    // stays set until the rest of the throw has run.
    EXPECT_EQ(static_cast<CountedItem*>(frag)->count, 1);
    EXPECT_EQ(human->shooterDataB.shots, 1);
    // Ends 0.4 s before the wind-up's length, counted from the launch.
    int frames = 0;
    while (motion->throwInProgress && frames < 200) {
        motion->ThrowGrenade();
        ++frames;
    }
    // 80 / 60 - 0.4 = 0.933 s, about 56 frames after the launch.
    EXPECT_NEAR(float(frames) * kFrame, 80.0f / 60.0f - 0.4f, 2 * kFrame);
}

TEST_F(HumanMotionTest, CrouchedLongThrowUsesTheCrouchedMotion)
{
    UseScript();
    GiveGrenade(2, 1);
    Hold(2);
    motion->posture = 1;
    // Release and distance are set directly, so the throw starts from a held key without a wind-up
    // before it.
    motion->throwRelease = 1;
    motion->longThrow = 1;
    PrevKeys(0, 0x1);
    motion->ThrowGrenade();
    EXPECT_EQ(Body(), M(174));
    EXPECT_FLOAT_EQ(motion->throwReleaseTime, 0.6666f);
}

TEST_F(HumanMotionTest, BoltSniperCyclesOnTheClock)
{
    UseScript();
    GiveGun(3);
    Hold(0);
    human->cameraViewed = 1;
    human->currentState.triggerHeld = 1;
    // The shot itself goes to the whole body and clears boltReady; the passes below work the bolt
    // on the arms.
    motion->SelectUpperBodyMotion();
    EXPECT_EQ(Body(), M(237));
    EXPECT_FALSE(motion->boltReady);
    EXPECT_FLOAT_EQ(motion->boltCycleDuration, 1.67f);
    // The trigger is let go so that the loop measures one cycle and no new shot starts when the
    // bolt is ready.
    human->currentState.triggerHeld = 0;
    float t = 0.0f;
    int armPlays = 0;
    while (!motion->boltReady && t < 3.0f) {
        // Clearing on each pass makes Arm() answer for this frame only. The fire motion is asked
        // for in about 96 passes (1.6 s), a little fewer than the 100 or so of the full 1.67 s
        // cycle.
        script.Clear();
        motion->SelectUpperBodyMotion();
        if (Arm() == M(228)) ++armPlays;
        t += kFrame;
    }
    EXPECT_NEAR(t, 1.67f, 2 * kFrame);
    EXPECT_NEAR(float(armPlays) * kFrame, 1.6f, 2 * kFrame); // the fire motion replays for 1.6 s
    EXPECT_TRUE(motion->fireHoldActive);
    ASSERT_FALSE(views.shown.empty());
    EXPECT_EQ(views.shown.back().kind, 5);
}

TEST_F(HumanMotionTest, RequestedMotionIndexIsChecked)
{
    struct Case {
        int32_t index;
        uint32_t stored;
    } cases[] = {{1, 1}, {617, 617}, {618, 0}, {0, 0}, {-1, 0}, {619, 0}, {100000, 0}};
    for (const Case& c : cases) {
        // An old request is in place, so a refused index is seen to clear it to 0 and not merely
        // to leave it alone. Indices from 1 to 617 are accepted.
        human->requestedMotion = 5;
        human->SetRequestedMotion(c.index);
        EXPECT_EQ(human->requestedMotion, c.stored) << c.index;
    }
}

TEST_F(HumanMotionTest, RequestedMotionRunsForItsLengthOrEndsWhenUnregistered)
{
    for (bool scripted : {false, true}) {
        if (scripted) UseScript();
        // Registered: 30 frames.
        human->SetRequestedMotion(2);
        motion->requestedMotionPlaying = 0;
        int frames = 0;
        while (human->requestedMotion && frames < 100) {
            motion->PlayRequestedMotion();
            ++frames;
        }
        EXPECT_NEAR(float(frames) * kFrame, 0.5f, 2 * kFrame);
        // Not registered (a prone death): no record to time; it ends at once.
        ASSERT_EQ(motion->FindMotion(240), nullptr);
        human->SetRequestedMotion(240);
        // Index 240 lies within 1 to 617 and is stored; that it has no record only matters once
        // the motion is played.
        ASSERT_EQ(human->requestedMotion, 240u);
        frames = 0;
        while (human->requestedMotion && frames < 100) {
            motion->PlayRequestedMotion();
            ++frames;
        }
        // Two calls are enough to clear the request, since its length is 0.
        EXPECT_EQ(frames, 2);
        EXPECT_EQ(motion->requestedMotionDuration, 0.0f);
    }
}

TEST_F(HumanMotionTest, DoorActionUnlockingWithAPistol)
{
    UseScript();
    GiveGun(0);
    Hold(0);
    motion->actionARequested = 1;
    motion->actionAUnlock = 1;
    motion->DoorAction();
    EXPECT_EQ(motion->actionPhase, 0);
    EXPECT_EQ(motion->actionAViewKind, 9);
    EXPECT_EQ(motion->holsterMotion, 337);
    float now = clock->gameTime;
    // The clock is moved after each call because the action's phases are measured against
    // gameTime, with actionAStart and actionAEnd as points on it. Phase 0 puts the pistol away,
    // and the weapon counts as stowed when phase 1 begins.
    while (motion->actionPhase == 0) {
        motion->DoorAction();
        now += kFrame;
        clock->gameTime = now;
    }
    EXPECT_TRUE(human->weaponStowed);
    EXPECT_EQ(Body(), M(199));
    // The unlocking phase is 3 s less 0.83333 s, about 2.167 s.
    EXPECT_NEAR(motion->actionAEnd - motion->actionAStart, 3.0f - 0.83333f, 1e-4f);
    while (motion->actionPhase == 1) {
        motion->DoorAction();
        now += kFrame;
        clock->gameTime = now;
    }
    while (motion->actionPhase == 2) motion->DoorAction();
    EXPECT_EQ(motion->actionPhase, 3);
    // The last loop leaves gameTime standing, so phase 2 ends without it; the weapon is back in
    // hand when phase 3 is reached.
    EXPECT_FALSE(human->weaponStowed);
}

TEST_F(HumanMotionTest, ObjectiveRequestWhileActiveChangesNothing)
{
    EXPECT_EQ(motion->RequestObjectiveAction(603, 4.0f), 603);
    motion->actionBActive = 1;
    // An accepted request answers with its motion index, while one made during a running action
    // answers 1 and leaves the first motion and duration in place.
    EXPECT_EQ(motion->RequestObjectiveAction(604, 9.0f), 1);
    EXPECT_EQ(motion->actionBMotion, 603);
    EXPECT_EQ(motion->actionBDuration, 4.0f);
}

TEST_F(HumanMotionTest, FixedGunRangeFrameFollowsTheAim)
{
    UseScript();
    motion->mountedMode = 1;
    // The aim picks the frame to show: straight ahead is frame 50, one end of the range is 0 and
    // the other 98. The last yaw, about 5.41, is the same direction as -0.8727, so it has to be
    // wrapped before the frame is worked out.
    struct Case {
        float yaw;
        float frame;
    } cases[] = {{0.8727f, 98.0f}, {-0.8727f, 0.0f}, {0.0f, 50.0f}, {6.2831855f - 0.8727f, 0.0f}};
    for (const Case& c : cases) {
        motion->aimYaw = c.yaw;
        motion->ManFixedGun();
        EXPECT_EQ(Body(), M(85));
        EXPECT_NEAR(script.LastEx("")->start, c.frame, 1e-2f) << c.yaw;
        // Keep must be 0, as the same motion is asked for on each call and only its start frame
        // changes.
        EXPECT_EQ(script.LastEx("")->keep, 0);
    }
}

TEST_F(HumanMotionTest, ClimbLiftsByTheMeasuredHeight)
{
    UseScript();
    script.velocity = HvVector3(1.0f, 0.0f, 0.5f);
    motion->StartClimb(2);
    // Set after StartClimb, so the height used is this one whatever the start stored.
    motion->climbHeight = 0.8f;
    Hold(-1);
    motion->Climb();
    EXPECT_EQ(Body(), M(226));
    EXPECT_FLOAT_EQ(motion->moveVelocity.z, 1.0f); // twice the motion's own
    EXPECT_EQ(human->movementMode, 4);
    // Starts at 1 because the Climb above already used a frame; 1.5 s is about 90 calls. Movement
    // mode 4 holds for the climb, and mode 1 is back once climbKind is 0.
    int frames = 1;
    while (motion->climbKind && frames < 200) {
        motion->Climb();
        ++frames;
    }
    EXPECT_NEAR(float(frames) * kFrame, 1.5f, 3 * kFrame);
    EXPECT_EQ(human->movementMode, 1);
    motion->StartClimb(7); // refused kind
    EXPECT_EQ(motion->climbKind, 0);
}

TEST_F(HumanMotionTest, DeadLanderClearsLandedAtOnce)
{
    UseScript();
    motion->falling = 1;
    human->landed = 1;
    Kill();
    motion->Fall();
    EXPECT_EQ(Body(), M(519));
    // The landing flag is cleared in the same call that picks the death motion, with no landing
    // phase in between.
    EXPECT_EQ(human->landed, 0);
}

TEST_F(HumanMotionTest, BothPeekKeysStopThePeek)
{
    UseScript();
    GiveGun(1);
    Hold(0);
    Keys(0x40);
    PrevKeys(0);
    motion->Peek(0);
    EXPECT_TRUE(motion->peeking);
    EXPECT_EQ(human->currentState.modeB, 1u);
    // The first peek key is still down and 0x80 is newly pressed. Having both down ends the peek
    // instead of changing sides, and the peek mode goes back to 0.
    Keys(0xC0);
    PrevKeys(0x40);
    motion->Peek(0);
    EXPECT_FALSE(motion->peeking);
    EXPECT_EQ(human->currentState.modeB, 0u);
}

// ---------------------------------------------------------------- deaths

TEST_F(HumanMotionTest, DeathChoicesFollowTheirDrawOrder)
{
    GiveGun(1);
    Hold(0);
    struct Case {
        int32_t posture;
        int32_t bone;
        int32_t blast;
        uint8_t vehicle;
        int8_t slot;
    } cases[] = {
        {0, 7, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 3, 0, 0, 0}, {0, 12, 0, 0, 0}, {0, 15, 0, 0, 0}, {0, 3, 0, 0, 2},
        {1, 6, 0, 0, 0}, {1, 9, 0, 0, 0}, {1, 19, 0, 0, 0}, {1, 2, 0, 0, -1}, {2, 7, 0, 0, 0}, {2, 12, 0, 0, 0},
        {2, 3, 2, 0, 0}, {0, 3, 1, 0, 0}, {0, 3, 0, 1, 0}, {3, 7, 0, 0, 0},
    };
    // The level under the soldier: none here, so the ground reads uneven
    // for the upright rules; a soldier on level ground is tested below.
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u, 77u}) {
            g_HvRandom.Seed(seed);
            // The copy is taken right after seeding, so it yields the same numbers that
            // SelectDeathMotion is about to draw from the global generator.
            HvRandom mirror = g_HvRandom;
            motion->posture = c.posture;
            human->blastDirection = c.blast;
            motion->hitByVehicle = c.vehicle;
            motion->vehicleHitSide = 3;
            Hold(c.slot);
            const int32_t got = motion->SelectDeathMotion(c.bone);
            // The same draws, in the same order.
            const bool b0 = mirror.NextBool();
            // Stays -1 if a row matches no rule, so a new case without an expectation fails.
            int32_t expected = -1;
            if (c.blast == 1 && c.posture <= 1 && b0) expected = 530;
            else if (c.blast == 2 && c.posture <= 1 && b0) expected = 531;
            else if (c.vehicle) expected = 562;
            else if (c.posture == 0) {
                const int32_t uneven[4] = {539, 550, 548, 553};
                // On uneven ground an upright soldier's bone and slot don't matter: one draw picks
                // from four motions.
                expected = uneven[mirror.RangeInt(0, 3)];
            } else if (c.posture == 1) {
                // Without a weapon slot in use the crouched choice is fixed and makes no draw.
                // With one, the wounded bone selects a list: six motions for bone 6, three for
                // bone 9 and two for bone 19.
                if (c.slot != 0 && c.slot != 1) expected = 592;
                else if (c.bone == 6) expected = (int32_t[]){579, 580, 581, 582, 583, 578}[mirror.RangeInt(0, 5)];
                else if (c.bone == 9) expected = (int32_t[]){588, 589, 587}[mirror.RangeInt(0, 2)];
                else if (c.bone == 19) expected = mirror.NextBool() ? 586 : 585;
            } else if (c.posture == 2) {
                if (c.bone == 7) expected = (int32_t[]){598, 596, 599, 600}[mirror.RangeInt(0, 3)];
                else expected = 596;
            } else {
                expected = mirror.NextBool() ? 574 : 573;
            }
            EXPECT_EQ(got, expected) << "posture " << c.posture << " bone " << c.bone << " seed " << seed;
            // If the selection had drawn once more or once less, the two generators would be out
            // of step here.
            EXPECT_EQ(g_HvRandom.NextInt(), mirror.NextInt()) << "no other draw";
        }
    }
}

TEST_F(HumanMotionTest, DeathMotionPlaysThenFreezes)
{
    UseScript();
    Kill();
    motion->deathMotion = 522;
    human->cameraViewed = 1;
    motion->Update();
    EXPECT_EQ(Body(), M(522));
    EXPECT_EQ(script.scales["SpineTop"].x, 1.0f); // no breath
    EXPECT_EQ(script.scales["SpineTop"].y, 1.0f);
    // The script's answer for the body's frame is set by hand. With 30 frames the freeze comes two
    // before the end, so 27 must not trigger it and 28 must.
    script.time[""] = 27.0f;
    motion->Update();
    EXPECT_FALSE(motion->frozen);
    script.time[""] = 28.0f;
    motion->Update();
    EXPECT_TRUE(motion->frozen);
    // Frozen: lookups and timers go on, nothing is chosen or advanced.
    script.Clear();
    const float settle = motion->postureSettleTime;
    motion->Update();
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(script.advances.empty());
    // Clear empties the lists of calls, releases and advances but leaves the active motions, so
    // the lookup still finds the death motion.
    EXPECT_EQ(motion->currentMotion, Record(522));
    EXPECT_NEAR(motion->postureSettleTime, settle + kFrame, 1e-6f);
}

TEST_F(HumanMotionTest, HitReactionsByWoundedRegion)
{
    UseScript();
    struct Case {
        int32_t posture;
        uint32_t wounds;
        uint8_t alt;
    } cases[] = {
        {0, 1u << 7, 0}, {0, 1u << 7, 1}, {0, (1u << 19) | (1u << 7), 0}, {0, 1u << 15, 1}, {0, 1u << 12, 0},
        {0, 1u << 9, 1}, {0, 1u << 9, 0}, {0, 1u << 2, 0}, {0, 1u << 2, 1}, {1, 1u << 6, 0}, {1, 1u << 20, 0},
        {1, 1u << 16, 0}, {1, 1u << 3, 0},
    };
    // Bit n of woundBits stands for bone n, and the bones fall into regions that are tested in a
    // fixed order. The row with bits 19 and 7 shows this: 5 to 7 is tested before 18 to 21, so bit
    // 7 decides.
    human->inHitReaction = 1;
    for (const Case& c : cases) {
        g_HvRandom.Seed(5);
        HvRandom mirror = g_HvRandom;
        motion->posture = c.posture;
        motion->altMotionSet = c.alt;
        human->currentState.woundBits = c.wounds;
        // With no current motion a new flinch is chosen; if the last case's flinch were still
        // current, the stand motion would be queued instead.
        motion->currentMotion = nullptr;
        script.Clear();
        motion->PlayHitReaction();
        int32_t e = 0;
        const uint32_t w = c.wounds;
        auto in = [w](int a, int b) {
            for (int i = a; i <= b; ++i)
                if (w & (1u << i)) return true;
            return false;
        };
        if (c.posture == 0) {
            if (in(5, 7)) e = c.alt ? 492 : (int32_t[]){475, 477, 481, 489}[mirror.RangeInt(0, 3)];
            else if (in(18, 21)) e = c.alt ? 495 : (mirror.NextBool() ? 480 : 476);
            else if (in(14, 17)) e = c.alt ? 496 : (mirror.NextBool() ? 484 : 487);
            else if (in(11, 13)) e = c.alt ? 494 : (mirror.NextBool() ? 478 : 479);
            else if (in(8, 10)) {
                // Drawn before the alternate set is looked at, so this region uses up a draw even
                // when the answer is the fixed 491.
                const bool b = mirror.NextBool();
                e = c.alt ? 491 : (b ? 482 : 483);
            } else e = c.alt ? (mirror.NextBool() ? 497 : 498) : (int32_t[]){485, 486, 488}[mirror.RangeInt(0, 2)];
        } else {
            if (in(5, 7)) e = (int32_t[]){510, 511, 512}[mirror.RangeInt(0, 2)];
            else if (in(18, 21)) e = mirror.NextBool() ? 513 : 499;
            else if (in(14, 17)) e = 514;
            else e = (int32_t[]){516, 517, 515, 515, 516}[mirror.RangeInt(0, 4)];
        }
        EXPECT_EQ(Body(), M(e)) << "posture " << c.posture << " wounds " << c.wounds << " alt " << int(c.alt);
        // Crouched flinches start at frame 10, upright ones at the beginning.
        EXPECT_EQ(script.LastEx("")->start, c.posture == 1 ? 10.0f : 0.0f);
        EXPECT_EQ(g_HvRandom.NextInt(), mirror.NextInt()) << "no other draw";
    }
    // Once the flinch is current, the stand motion is queued behind it.
    motion->posture = 0;
    motion->currentMotion = Record(475);
    script.Clear();
    motion->PlayHitReaction();
    ASSERT_NE(script.LastPlain(), nullptr);
    EXPECT_EQ(script.LastPlain()->motion, M(2));
    EXPECT_EQ(script.LastEx(""), nullptr);
}

TEST_F(HumanMotionTest, FlashBangDazeLoopsAndJitters)
{
    UseScript();
    human->holdActive = 1;
    human->holdStartTime = clock->gameTime;
    human->holdDuration = 10.0f;
    motion->PlayHitReaction();
    EXPECT_EQ(Body(), M(615));
    EXPECT_EQ(script.LastEx("")->loop, 1);
    // A single extra advance, somewhere between 0 and 0.5, moves the looping motion on by an
    // uneven amount.
    ASSERT_EQ(script.advances.size(), 1u);
    EXPECT_GE(script.advances[0], 0.0f);
    EXPECT_LE(script.advances[0], 0.5f);
    // A hold that starts during a flinch does not interrupt it.
    human->inHitReaction = 1;
    human->currentState.woundBits = 1u << 2;
    motion->PlayHitReaction();
    // The calls are not cleared in between, so this passes only if the second call played another
    // whole-body motion after 615.
    EXPECT_NE(Body(), M(615));
}

// On a floor of 20 x 20: level ground, a running death, the edge of the map
// and a device placed under the hands.
TEST_F(HumanMotionTest, LevelGroundDeathsAndDevicePlacement)
{
    // Saves the global scene before the test world is built. Being declared first it is destroyed
    // last, so the old scene is put back after the world is gone, also when an ASSERT leaves
    // early.
    struct KeepScene {
        HvSimScene* previous = HvSimScene::Get();
        ~KeepScene() { HvSimScene::SetGlobal(previous); }
    } keep;
    worldrooms::World world;
    mapwriter::Room r;
    r.name = "9";
    worldrooms::Floor(r.floors, 0, 0, 20, 20, 0);
    HvSimRoom* room = world.Load(r);
    ASSERT_NE(room, nullptr);
    human->currentState.position = HvVector3(10.0f, 10.0f, 0.0f);
    human->level = world.scene.FindLevelAtPoint(HvVector3(10.0f, 10.0f, 1.0f));
    ASSERT_NE(human->level, nullptr);
    GiveGun(1);
    Hold(0);
    EXPECT_FALSE(motion->IsGroundUnevenAround());
    // Without a weapon slot selected, whatever the bone.
    Hold(3);
    // On level ground one motion serves all four bones, so no seed is needed.
    for (int32_t bone : {3, 7, 12, 20}) EXPECT_EQ(motion->SelectDeathMotion(bone), 551) << bone;
    Hold(0);
    // Running forward upright for over a second.
    Keys(0x11);
    motion->speedClass = 2;
    motion->forwardRunTime = 1.5f;
    EXPECT_TRUE(motion->CanDieRunning());
    EXPECT_EQ(motion->SelectDeathMotion(12), 569);
    EXPECT_EQ(motion->SelectDeathMotion(9), 565);
    motion->forwardRunTime = 0.5f;
    EXPECT_FALSE(motion->CanDieRunning());
    // At the edge no probe finds a level in front: the upright rules apply.
    motion->forwardRunTime = 1.5f;
    // Only 1.8 units from the edge of the 20-unit floor, so the same bone 12 gives 528 instead of
    // the running 569.
    human->currentState.position = HvVector3(18.2f, 10.0f, 0.0f);
    EXPECT_FALSE(motion->CanDieRunning());
    EXPECT_EQ(motion->SelectDeathMotion(12), 528);
    human->currentState.position = HvVector3(10.0f, 10.0f, 0.0f);
    Keys(0);

    // A sensor used: the whole motion plays; the probe above the hands lies
    // above this floor-only room's box and finds no floor, so nothing is
    // placed or used up (the floor path: SimHumanVisualsTest).
    human->inventory.Clear();
    InventoryItem* sensor = GiveItem(1, 3);
    static_cast<CountedItem*>(sensor)->count = 2;
    Hold(3);
    UseScript();
    Keys(0, 0x1);
    PrevKeys(0, 0);
    ASSERT_TRUE(motion->UseItemA());
    EXPECT_EQ(Body(), M(371));
    PrevKeys(0, 0x1);
    // The device is due at 1.75 s, about 105 calls, and UseItemA must answer true on each call up
    // to then.
    for (int i = 0; i < 200 && !motion->itemUseAPlaced; ++i) ASSERT_TRUE(motion->UseItemA());
    EXPECT_TRUE(motion->itemUseAPlaced);
    EXPECT_NEAR(motion->itemUseATime, 1.75f + 2 * kFrame, 2 * kFrame);
    EXPECT_EQ(static_cast<CountedItem*>(sensor)->count, 2);
    // Holding the key starts no second use.
    for (int i = 0; i < 10; ++i) motion->UseItemA();
    EXPECT_FALSE(motion->itemUseAActive);
    // An empty sensor: the first use answers false.
    static_cast<CountedItem*>(sensor)->count = 0;
    EXPECT_FALSE(motion->UseItemA());
}
