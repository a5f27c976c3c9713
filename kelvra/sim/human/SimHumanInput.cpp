// Steering and action input: the turn and look amounts, the analog movement
// keys, the per-frame action-key dispatch, the body turn that makes the legs
// follow the aim, and the head direction.
//
// The state record's angles: yaw is the aim yaw, heading the body yaw; facing
// is the look direction, bodyDirection the body's. actionFlags holds the
// movement keys, statusFlags the action keys.
#include <cmath>

#include "foundation/HvMath.h"
#include "framework/HvClock.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "sim/human/BoneNameMap.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "world/HvSceneSettings.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = 0.5f * kPi;
constexpr int32_t kHeadBone = 7;

enum : uint16_t { kForward = 0x1, kBackward = 0x2, kSideLeft = 0x4, kSideRight = 0x8, kRun = 0x10,
                  kShuffle = 0x20, kMoveKeys = 0xF };

// Brings an angle into 0 up to, but not including, a full turn; -0.5 becomes 5.7832. A non-finite
// angle becomes 0, so it cannot spread through the state.
float Wrap(float a)
{
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a, kTwoPi);
    if (a < 0.0f) a += kTwoPi;
    // A tiny negative angle plus a full turn can round to exactly the full turn, which must read
    // as 0.
    return a >= kTwoPi ? 0.0f : a;
}

float FrameTime()
{
    HvClock* c = HvClock::Existing();
    return c ? c->frameTime : 0.0f;
}

// Speed 1 walks, 2 runs, any other shuffles.
void SetSpeedBits(uint16_t& keys, int32_t speed)
{
    keys &= uint16_t(~(kRun | kShuffle));
    if (speed == 2) keys |= kRun;
    else if (speed != 1) keys |= kShuffle;
}

} // namespace

void SimHuman::TurnAim(float delta)
{
    if (!motion || motion->actionAActive || motion->actionBActive || climbing) return;
    if (!std::isfinite(delta)) return;
    SimHumanState& s = currentState;
    float a = s.yaw + delta;
    if (mannedGun) {
        // The aim stays within a quarter turn either side of the gun's
        // mounting (the body yaw).
        const float d = Wrap(a - s.heading);
        // With heading 0, an aim of 1.8 is cut to 1.5708. An aim of -1.8 wraps to 4.4832, falls in
        // the right-hand case and is cut to -1.5708.
        if (d > kHalfPi && d < kPi) a = s.heading + kHalfPi;
        else if (d > kPi && d < 3.0f * kHalfPi) a = s.heading - kHalfPi;
    }
    s.yaw = Wrap(a);
    // The facing vector is derived from yaw and pitch, so it must be rebuilt after either changes.
    s.ComputeFacingFromAngles();
}

void SimHuman::TurnPitch(float delta)
{
    if (!motion || motion->actionAActive || motion->actionBActive || climbing) return;
    if (!std::isfinite(delta)) return;
    SimHumanState& s = currentState;
    float p = s.pitch + delta;
    const float limit = SimHumanState::kPitchLimit;
    p = p < -limit ? -limit : (p > limit ? limit : p);
    // Applied on top of the normal limit, so it can narrow the range but not widen it.
    if (debugMode8086) p = p < -kConsolePitchLimit ? -kConsolePitchLimit : (p > kConsolePitchLimit ? kConsolePitchLimit : p);
    s.pitch = p;
    s.ComputeFacingFromAngles();
}

void SimHuman::SetForwardInput(int32_t direction, int32_t speed)
{
    uint16_t& keys = currentState.actionFlags;
    if (speed == 0) {
        keys &= uint16_t(~(kForward | kBackward));
        // Run and shuffle are shared by both movement axes, so they are cleared only when no side
        // key still needs them.
        if (!(keys & (kSideLeft | kSideRight))) keys &= uint16_t(~(kRun | kShuffle));
        return;
    }
    SetSpeedBits(keys, speed);
    // Direction 0 is forward and any other value backward; setting one clears the other, so the
    // pair is not left set together.
    if (direction == 0) keys = uint16_t((keys | kForward) & ~kBackward);
    else keys = uint16_t((keys | kBackward) & ~kForward);
}

void SimHuman::SetSideInput(int32_t direction, int32_t speed)
{
    uint16_t& keys = currentState.actionFlags;
    const bool forwardHeld = (keys & (kForward | kBackward)) != 0;
    if (speed == 0) {
        keys &= uint16_t(~(kSideLeft | kSideRight));
        if (!forwardHeld) keys &= uint16_t(~(kRun | kShuffle));
        return;
    }
    // A forward key already held keeps its speed.
    if (!forwardHeld) SetSpeedBits(keys, speed);
    // Direction 2 is left and any other value right. With forward held at a run (0x11), a left
    // input at walking speed gives 0x15: the run bit stays.
    if (direction == 2) keys = uint16_t((keys | kSideLeft) & ~kSideRight);
    else keys = uint16_t((keys | kSideRight) & ~kSideLeft);
}

// Presses are found by comparing the current key bits with previousState, so that must still hold
// the preceding frame's keys when this runs. While airborne no action is taken and no item handler
// is called.
void SimHuman::ProcessActionInput()
{
    if (airborne) return;
    uint8_t& now = currentState.statusFlags;
    const uint8_t before = previousState.statusFlags;
    auto pressed = [&](uint8_t bit) { return (now & bit) && !(before & bit); };

    if (pressed(0x2)) {
        reloadRequest = 1;
    } else if ((now & 0x2) && (before & 0x2) && itemActionFlag) {
        // The held key is dropped from the state here, so it stops counting as held once
        // itemActionFlag has been seen.
        now &= uint8_t(~0x2);
        itemActionFlag = 0;
    }
    if (pressed(0x4)) CycleFireMode();
    if (pressed(0x8)) Use();
    if (pressed(0x10)) {
        const int32_t slot = uint8_t(currentState.itemIndex);
        // Steps through slots 0, 1, 2, 3 and back to 0; any other index, including a negative one,
        // also goes to 0.
        RequestWeaponSlot(int8_t(slot == 0 ? 1 : slot == 1 ? 2 : slot == 2 ? 3 : 0));
    }
    // Read after the actions above through a reference, so a change they make to the bit counts.
    const bool useNow = (now & 0x1) != 0, useBefore = (before & 0x1) != 0;
    const int32_t which = useNow ? (useBefore ? kItemHold : kItemPress) : (useBefore ? kItemRelease : kItemIdle);
    (this->*itemHandlers[which])();
}

// Chooses how the body follows the aim: led by the head during a hit or death motion, snapped to
// the aim when moving, otherwise turned in place once the aim is far enough off.
void SimHuman::UpdateBodyTurn()
{
    const float dt = FrameTime();
    SimHumanState& s = currentState;
    turningInPlace = 0;
    if (motion) motion->aimPitch = -s.pitch;
    // From 0 to pi the aim lies to the left of the body, from pi to a full turn to the right.
    float d = Wrap(s.yaw - s.heading);
    if (motion) motion->aimYaw = d;
    if (mannedGun) return;

    if (motion && motion->CurrentIsHitOrDeath()) {
        AimAlongHead();
        pivotLeft = pivotRight = 0;
    } else if ((s.actionFlags & kMoveKeys) || (s.statusFlags & 0x8) || hitFlash) {
        s.heading = s.yaw;
        pivotLeft = pivotRight = 0;
    } else {
        // A pivot starts beyond kTurnInPlaceStart but runs on until the body is within 2 * dt of
        // the aim, so it does not flicker at the starting angle.
        if (!pivotLeft && !pivotRight) {
            if (d > kTurnInPlaceStart && d < kPi) pivotLeft = 1;
            else if (d > kPi && d < kTwoPi - kTurnInPlaceStart) pivotRight = 1;
        }
        if (pivotLeft) {
            // The aim has swung past to the other side, so this pivot ends.
            if (d > kPi) {
                pivotLeft = 0;
            } else if (std::fabs(d) >= 2.0f * dt) {
                turningInPlace = 1;
                s.heading = Wrap(s.heading + kBodyTurnSpeed * dt);
                const float d2 = Wrap(s.yaw - s.heading);
                // When the aim outruns the turn, the body is pulled along so that it trails by no
                // more than the starting angle.
                if (d2 > kTurnInPlaceStart) s.heading = s.yaw - kTurnInPlaceStart;
                if (motion) motion->aimYaw = Wrap(s.yaw - s.heading);
            } else {
                pivotLeft = 0;
                s.heading = s.yaw;
                if (motion) motion->aimYaw = 0.0f;
            }
        } else if (pivotRight) {
            if (d < kPi) {
                // The mirror case: the remaining angle is a full turn minus d, so d = 6.2 means
                // 0.083 to the right.
                pivotRight = 0;
            } else if (std::fabs(kTwoPi - d) >= 2.0f * dt) {
                turningInPlace = 1;
                s.heading = Wrap(s.heading - kBodyTurnSpeed * dt);
                const float d2 = Wrap(s.yaw - s.heading);
                if (d2 > kPi && d2 < kTwoPi - kTurnInPlaceStart) s.heading = s.yaw + kTurnInPlaceStart;
                if (motion) motion->aimYaw = Wrap(s.yaw - s.heading);
            } else {
                pivotRight = 0;
                s.heading = s.yaw;
                if (motion) motion->aimYaw = 0.0f;
            }
        }
    }
    // The adjustments above can leave the heading below 0 or past a full turn; it is wrapped
    // before the direction is computed from it.
    s.heading = Wrap(s.heading);
    s.ComputeDirectionFromHeading();

    if (dt <= 0.0f) {
        bodyTurnRate = 0.0f;
    } else {
        float e = previousState.yaw - s.yaw;
        // Takes the short way round: from yaw 0.1 to 6.2 the raw difference is -6.1, corrected to
        // 0.183. The rate is positive when yaw decreases.
        if (e > kPi) e -= kTwoPi;
        else if (e < -kPi) e += kTwoPi;
        bodyTurnRate = e / dt;
    }
}

void SimHuman::UpdateHeadDirection()
{
    HvVector3 position;
    HvQuaternion boneRotation;
    BonePose(kHeadBone, position, boneRotation);
    const HvSceneSettings* settings = HvSceneSettings::Get();
    const HvVector3 up = settings ? settings->upAxis : HvVector3(0.0f, 0.0f, 1.0f);
    if (BoundsDirty()) UpdateWorldBounds();
    HvVector3 local;
    // The up axis is turned by the head bone first and the body second; swapping the two would
    // give another direction.
    boneRotation.RotateVector(local, up);
    bodyRotation.RotateVector(headDirection, local);
}

// The reverse of TurnAim: the facing is set first and the angles are derived from it.
void SimHuman::AimAlongHead()
{
    UpdateHeadDirection();
    currentState.facing = headDirection;
    currentState.ComputeAnglesFromFacing();
}
