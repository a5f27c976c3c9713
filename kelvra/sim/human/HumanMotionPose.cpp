// The per-frame pair: Update chooses and advances the motions, twists the
// spine to the aim, breathes and keeps the timers; FinishPose evaluates the
// pose, grips a long gun with both hands and derives the eye point. With
// them the body ray test and the mounted twist.
#include <cmath>

#include "data/InventoryItem.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvRay.h"
#include "scene/nodes/HvNode.h"
#include "sim/human/HumanMotionShared.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimRoom.h"

using namespace humanmotion;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

HvVector3 Up()
{
    HvSceneSettings* s = HvSceneSettings::Get();
    return s ? s->upAxis : HvVector3(0.0f, 0.0f, 1.0f);
}

// The horizontal look direction in the body's own frame.
HvVector3 BodyLook(SimHuman& h)
{
    HvVector3 d = *h.GetOrientation();
    d.z = 0.0f;
    const float len2 = d.x * d.x + d.y * d.y;
    // A look straight up or down leaves a zero vector, passed on unscaled so that nothing divides
    // by zero.
    if (len2 > 0.0f) d = d * HvFastInvSqrt(len2);
    h.UpdateWorldBounds();
    const HvQuaternion& q = h.worldRotation;
    const float n = q.NormSquared();
    // The conjugate over the squared length is the inverse even of a rotation that is not of unit
    // length.
    const HvQuaternion inv = n > 0.0f ? HvQuaternion(-q.x / n, -q.y / n, -q.z / n, q.w / n) : HvQuaternion();
    HvVector3 local;
    inv.RotateVector(local, d);
    return local;
}

void RotateBone(HumanMotion& m, int32_t bone, const HvQuaternion& q)
{
    if (const HvString* c = BoneChannel(m, bone)) m.Mgr().SetPreRotation(*c, q);
}

} // namespace

// Motions are chosen, then advanced, then the spine is twisted, and only then are the playing
// motions read back. A frozen or ownerless body skips all but the read-back, the posture commit
// and the timers.
void HumanMotion::Update()
{
    // Cleared each frame so the body selection can claim the arms anew; once it sets this, no
    // upper-body motion is chosen.
    fullBodyBusy = 0;
    const float dt = FrameTime();
    SimHuman* h = owner;
    if (!frozen && h) {
        SelectBodyMotion();
        if (!fullBodyBusy && !upperBodyBlocked && posture != 3) SelectUpperBodyMotion();
        if (mountedMode) Mgr().SetFrameTime(0.0f, EmptyChannel());
        else Mgr().ResetFrameTime(EmptyChannel());
        Mgr().Advance(dt);
        const bool dead = h->IsDisabled();
        // A disabled soldier or one in a hit reaction gets no aim twist, yet the mounted twist
        // runs in both branches.
        if (!dead && !HasFlag(currentMotion, kMotionHitReaction)) {
            if (mountedMode) TwistForMountedGun();
            else if (!actionBActive) TwistSpineToAim();
        } else if (mountedMode) {
            TwistForMountedGun();
        }
        // Scale 1 is still written for a disabled soldier, so the bone does not keep the size of
        // the last breath.
        HvVector3 scale(1.0f, 1.0f, 1.0f);
        if (!dead) {
            const HumanMotionConstants& k = constants;
            const float rate = k.breathRateLow + (k.breathRateHigh - k.breathRateLow) * 0.5f;
            const float c = std::cos((GameTime() + breathPhase) * rate);
            const float s = k.breathAmplitude * c;
            scale = HvVector3(1.0f + s * k.breathScaleX, 1.0f + s * k.breathScaleY, 1.0f + s * k.breathScaleZ);
            // A cosine above 0.99 is the crest of the breath, about 0.14 radians to either side,
            // so several frames in a row can pass this test.
            if (h->room && h->room->breathEffect && c > 0.99f) h->EmitBreath();
        }
        if (const HvString* top = BoneChannel(*this, kSpineTop)) Mgr().SetBoneScale(scale, *top, constants.boneScaleFlag);
    }
    currentMotion = Mgr().GetActiveMotion(EmptyChannel());
    const HvString* l = BoneChannel(*this, kLBicep);
    const HvString* r = BoneChannel(*this, kRBicep);
    leftArmMotion = l ? Mgr().GetActiveMotion(*l) : nullptr;
    rightArmMotion = r ? Mgr().GetActiveMotion(*r) : nullptr;
    CommitRequestedPosture();
    peekTime += dt;
    postureSettleTime += dt;
    if (h && (MoveBits(*h) & kForward) && speedClass == 2 && posture == 0) forwardRunTime += dt;
    else forwardRunTime = 0.0f;
    if (pulseActive) {
        pulseTime += dt;
        if (pulseTime > pulseDuration) pulseActive = 0;
    }
}

void HumanMotion::TwistSpineToAim()
{
    if (aimYaw > kPi) aimYaw -= kTwoPi;
    const HvVector3 up = Up();
    const HvVector3 dir = BodyLook(*owner);
    const HvVector3 side = Cross(dir, up);
    // The limit, about 40 degrees, is written back to aimPitch itself, so later readers see the
    // clamped value.
    if (aimPitch < -0.6981f) aimPitch = -0.6981f;
    if (aimPitch > 0.6981f) aimPitch = 0.6981f;
    float yaw = aimYaw;
    if (mountedMode) yaw *= 0.5f;
    // Prone, only yaw is applied, half on each of two bones; appliedPitch keeps its former value,
    // and a peek sets the yaw to 0.
    if (posture == 2) {
        if (peeking) yaw = 0.0f;
        const HvQuaternion half(up, yaw * 0.5f);
        RotateBone(*this, kSpineLow, half);
        RotateBone(*this, kSpineTop, half);
        torsoAimRotation = HvQuaternion(up, yaw);
        return;
    }
    appliedPitch = aimPitch;
    // Each angle is split over two of the three spine bones. Yaw 0.6 and pitch 0.4 give 0.3 yaw
    // low, 0.3 yaw with 0.2 pitch in the middle and 0.2 pitch on top; torsoAimRotation holds both
    // whole.
    const HvQuaternion yawHalf(up, yaw * 0.5f);
    const HvQuaternion pitchHalf(side, appliedPitch * 0.5f);
    RotateBone(*this, kSpineLow, yawHalf);
    RotateBone(*this, kSpineTop, pitchHalf);
    RotateBone(*this, kSpineMid, yawHalf * pitchHalf);
    torsoAimRotation = HvQuaternion(side, appliedPitch) * HvQuaternion(up, yaw);
}

// The spine bends against the neck: pitch 0.4 gives -0.2 low, -0.1 on top and +0.4 at the neck,
// 0.1 in sum, while appliedPitch becomes 0.2. Yaw is only wrapped here, not applied.
void HumanMotion::TwistForMountedGun()
{
    if (aimYaw > kPi) aimYaw -= kTwoPi;
    const HvVector3 axis = Cross(BodyLook(*owner), Up());
    if (aimPitch < -0.61f) aimPitch = -0.61f;
    if (aimPitch > 0.61f) aimPitch = 0.61f;
    appliedPitch = 0.5f * aimPitch;
    RotateBone(*this, kSpineTop, HvQuaternion(axis, -0.25f * aimPitch));
    RotateBone(*this, kNeck, HvQuaternion(axis, aimPitch));
    RotateBone(*this, kSpineLow, HvQuaternion(axis, -0.5f * aimPitch));
}

// ComputePose has to come first, since the grip reads the right hand's transform from the pose.
// The eye point comes last because it follows the head bone.
void HumanMotion::FinishPose()
{
    if (frozen) return;
    Mgr().ComputePose();
    const float dt = FrameTime();
    bool grip = false;
    if (!mountedMode) {
        grip = owner && !owner->IsDisabled() && CanGripWeapon();
        if (grip) GripWeapon();
    }
    if ((mountedMode || grip) && dt > 0.0f) {
        Mgr().ApplyAims(dt);
        Mgr().SkinCurrent();
        UpdateEyePoint();
        return;
    }
    ReleaseHands(*this);
    Mgr().SkinCurrent();
    UpdateEyePoint();
}

bool HumanMotion::PeekActiveOrRecent() { return CurrentIsPeek() || peekTime < 0.9f; }

// The tests stand in order of precedence: a running rise or fall beats a peek, which beats the
// motion's flags, where the first match wins. Without a current motion the offset is zero, lifted
// to 0.1 in height at the end.
void HumanMotion::UpdateEyePoint()
{
    HvVector3 e(0.0f, 0.0f, 0.0f);
    if (currentMotion) {
        const float dt = FrameTime();
        HvVector3 head;
        HvQuaternion r;
        if (const HvString* c = BoneChannel(*this, kHead)) Mgr().GetBoneWorldTransform(*c, head, r);
        const uint32_t f = currentMotion->GetFlags();
        if (eyeRising) {
            // The eye moves one unit per second, so 1.0 to the stop at 1.5 takes half a second; x
            // and y stay as they were.
            eyeHeight += dt;
            if (eyeHeight > 1.5f) eyeRising = 0, eyeHeight = 1.5f;
            e = HvVector3(eyeOffset.x, eyeOffset.y, eyeHeight);
        } else if (eyeLowering) {
            eyeHeight -= dt;
            if (eyeHeight < 1.0f) eyeLowering = 0, eyeHeight = 1.0f;
            e = HvVector3(eyeOffset.x, eyeOffset.y, eyeHeight);
        } else if (PeekActiveOrRecent()) {
            // The eye moves as far as the head has since the peek began: a head gone from y 0.1 to
            // 0.35 shifts the starting eye by 0.25.
            e.y = head.y + peekEyeStart.y - peekHeadStart.y;
            e.z = head.z + peekEyeStart.z - peekHeadStart.z;
            e.x = (f & kMotionProne) ? 0.53337f : 0.0f;
        } else if (f & kMotionOverride) {
            e = head;
        } else if (f & kMotionHeightChange) {
            e = HvVector3(0.0f, 0.0f, head.z);
        } else if (f & kMotionProneChange) {
            e = HvVector3(head.x, 0.0f, head.z);
        } else if (f & kMotionUpright) {
            e = HvVector3(0.0f, 0.0f, 1.5f);
        } else if (f & kMotionCrouched) {
            e = HvVector3(0.0f, 0.0f, 1.0f);
        } else if (f & kMotionProne) {
            e = HvVector3(0.53337f, 0.0f, 0.307f);
        } else if (f & kMotionSeated) {
            e = HvVector3(0.0f, 0.0f, 1.0f);
        }
    }
    eyeOffset = e;
    if (eyeOffset.z < 0.1f) eyeOffset.z = 0.1f;
}

// The ray holds its origin in values 0 to 2 and its direction in 3 to 5. It is taken into the
// body's frame by the conjugate alone, so bodyRotation must be of unit length. bone is written
// only on a hit.
bool HumanMotion::IntersectRay(const float ray[6], const HvQuaternion& bodyRotation, const HvVector3& bodyPosition,
                               uint32_t& bone, float& radial, HvVector3& point)
{
    const HvQuaternion inv(-bodyRotation.x, -bodyRotation.y, -bodyRotation.z, bodyRotation.w);
    HvVector3 o, d;
    inv.RotateVector(o, HvVector3(ray[0], ray[1], ray[2]) - bodyPosition);
    inv.RotateVector(d, HvVector3(ray[3], ray[4], ray[5]));
    const HvRay local(o, d);
    int32_t hit = -1;
    bool found = false;
    // The head goes first and ends the search, so it wins even over a bone nearer along the ray.
    if (const HvString* head = BoneChannel(*this, kHead)) found = Mgr().HitTestBone(*head, local, hit, radial, point);
    if (!found) found = Mgr().HitTestAll(local, hit, radial, point);
    if (found) bone = uint32_t(hit);
    return found;
}

bool HumanMotion::CanGripWeapon()
{
    SimHuman& h = *owner;
    const int32_t t = h.GetWeaponType();
    if (!(t == 1 || t == 2 || t == 3 || t == 6 || t == 7)) return false;
    if (switchActive || actionBActive || actionAActive || leaveGunDrawing || falling || landing ||
        requestedMotionPlaying || mountHolstering || specialWalk || surrendered || reloadActive || mountedMode)
        return false;
    if (h.IsDisabled()) return false;
    for (uint32_t mode = 1; mode <= 4; ++mode)
        if (h.IsCarriageMode(mode)) return false;
    if (postureChanging || h.climbing || CurrentIsHitReaction() || posture == 2 || h.holdActive) return false;
    // Only a crouched soldier gets past this line; moving on a wounded leg then rules the grip
    // out.
    if (posture != 1) return true;
    if (!Moving(h)) return true;
    if (h.IsLeftLegWounded()) return false;
    return !h.IsRightLegWounded();
}

void HumanMotion::GripWeapon()
{
    SimHuman& h = *owner;
    const uint8_t slot = SelectedSlot(h);
    const InventoryItem* item = ItemInHand(h);
    // Leaving early sets no new anchor, though FinishPose still counts the grip as taken.
    if (!h.handModel || !item || (slot != 0 && slot != 1)) return;
    const int32_t t = h.GetWeaponType();
    if (!(t == 1 || t == 2 || t == 3 || t == 6 || t == 7)) return;
    static const HvString kLeftPoint("LeftHandPoint");
    static const HvString kRightPoint("RightHandPoint");
    HvVector3 left, right;
    HvQuaternion unused;
    if (!SimHuman::GetNamedPoint(h.handModel, kLeftPoint, left, unused) ||
        !SimHuman::GetNamedPoint(h.handModel, kRightPoint, right, unused))
        return;
    const HvString* rHand = BoneChannel(*this, kRHand);
    const HvString* lHand = BoneChannel(*this, kLHand);
    if (!rHand || !lHand) return;
    HvVector3 p;
    HvQuaternion r;
    if (!Mgr().GetBoneWorldTransform(*rHand, p, r)) return;
    HvVector3 turned;
    // The right hand follows the animation and the left is fitted to it. With model points at x
    // 0.1 right and 0.4 left, the left anchor lies 0.3 from the right hand, along that hand's own
    // x axis.
    r.RotateVector(turned, left - right);
    Mgr().SetLimbAnchor(*lHand, p + turned, 0.0f);
    if (item->IsFirearm() && static_cast<const FirearmItem*>(item)->HasForwardGrip()) {
        if (const HvString* forearm = BoneChannel(*this, kLForearm)) {
            HvQuaternion quarter;
            quarter.FromAxisAngle(HvVector3(0.0f, 1.0f, 0.0f), 1.5707963f);
            Mgr().SetPostRotation(*forearm, quarter);
        }
    }
}
