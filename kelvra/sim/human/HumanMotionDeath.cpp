// Deaths and hit reactions: the death motion drawn for the circumstances of
// a killing hit, its play until the body freezes, the flinches by wounded
// region and the flash-bang daze. The order of the random draws is kept:
// every draw advances the generator the whole game shares.
#include <cmath>

#include "foundation/HvRandom.h"
#include "sim/human/HumanMotionShared.h"
#include "world/HvFloorTriangle.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"

using namespace humanmotion;

namespace {

// Both ends are included. The ranges built on it do not overlap, and bones 0 to 4 or above 21
// match none, so they reach the fallback choices.
bool InRange(int32_t bone, int32_t first, int32_t last) { return bone >= first && bone <= last; }
bool HeadBone(int32_t b) { return InRange(b, 5, 7); }
bool RightArmBone(int32_t b) { return InRange(b, 8, 10); }
bool LeftArmBone(int32_t b) { return InRange(b, 11, 13); }
bool RightLegBone(int32_t b) { return InRange(b, 14, 17); }
bool LeftLegBone(int32_t b) { return InRange(b, 18, 21); }

// The draw in SelectDeathMotion uses 0 to 17 as index bounds, so a change in length must be made
// there too.
constexpr int32_t kHeadDeaths[18] = {522, 523, 524, 532, 533, 534, 535, 536, 537,
                                     538, 539, 540, 541, 542, 543, 554, 555, 557};

HvVector3 Up()
{
    // Without scene settings the z axis is taken as up, so the probe directions can still be
    // turned.
    HvSceneSettings* s = HvSceneSettings::Get();
    return s ? s->upAxis : HvVector3(0.0f, 0.0f, 1.0f);
}

// The floor height under p (raised by 1.0) on the level found there.
bool FloorAt(const HvVector3& p, float& height)
{
    // Fails alike for a missing scene, a point on no level and a level without floor there. The
    // caller raises the point, and height counts only when the result is true.
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* level = scene ? scene->FindLevelAtPoint(p) : nullptr;
    const HvFloorTriangle* triangle = nullptr;
    return level && level->GetFloorHeightAt(p, height, triangle);
}

// The soldier's own floor height on its current level.
bool OwnFloor(SimHuman& h, float& h0)
{
    const HvFloorTriangle* triangle = nullptr;
    HvVector3 p = h.currentState.position;
    // Raises a copy, so the human is not moved. Unlike FloorAt, this asks the level the human is
    // already on and does not search by point.
    p.z += 1.0f;
    return h.level && h.level->GetFloorHeightAt(p, h0, triangle);
}

int32_t Range(int32_t a, int32_t b) { return g_HvRandom.RangeInt(a, b); }
bool Coin() { return g_HvRandom.NextBool(); }

} // namespace

// Probes four points around the body, a quarter turn apart, and stops at the first with no floor
// or a step of 1.0 or more. With the own floor at 10.0, a probe at 10.9 passes and one at 11.0 is
// uneven. It draws no random numbers.
bool HumanMotion::IsGroundUnevenAround()
{
    if (!owner) return false;
    const HvVector3 d = owner->currentState.facing * 1.5f;
    const HvVector3 pos = owner->currentState.position;
    float h0 = 0.0f;
    const bool own = OwnFloor(*owner, h0);
    const float angles[4] = {0.0f, 1.5707964f, 3.1415927f, 4.712389f};
    for (float a : angles) {
        // Starts as the unturned offset, which the zero angle uses as it is.
        HvVector3 turned = d;
        if (a != 0.0f) HvQuaternion(Up(), a).RotateVector(turned, d);
        HvVector3 probe = pos + turned;
        probe.z += 1.0f;
        float hf = 0.0f;
        if (!FloorAt(probe, hf)) return true;
        // Without a floor of its own no step can be measured: uneven.
        if (!own || std::fabs(hf - h0) >= 1.0f) return true;
    }
    return false;
}

// Needs even floor along the run ahead as well as a steady forward run. It draws nothing, so
// calling it leaves the random sequence alone.
bool HumanMotion::CanDieRunning()
{
    if (!owner) return false;
    const HvVector3 pos = owner->currentState.position;
    float h0 = 0.0f;
    const bool own = OwnFloor(*owner, h0);
    for (float k : {0.5f, 1.0f, 1.5f, 2.0f}) {
        HvVector3 probe = pos + owner->currentState.facing * k;
        probe.z += 1.0f;
        float hf = 0.0f;
        // Each probe is compared with the own floor, not with the previous probe. A slope rising
        // 0.3 per probe passes at 0.3, 0.6 and 0.9 and fails at 1.2.
        if (!FloorAt(probe, hf) || !own || std::fabs(hf - h0) >= 1.0f) return false;
    }
    // The ground check around the body comes last, so its four probes run only when the cheaper
    // tests have passed.
    return (MoveBits(*owner) & kForward) && speedClass == 2 && posture == 0 && forwardRunTime > 1.0f &&
           !owner->IsCarriageMode(1) && !owner->IsCarriageMode(2) && !IsGroundUnevenAround();
}

// The causes are tried in a fixed order: blast, vehicle, running, then posture with the bone hit.
// The first that applies decides, so moving a block changes which deaths can occur.
int32_t HumanMotion::SelectDeathMotion(int32_t bone)
{
    // Drawn even when there is no blast. Moving it into the blast test would shift every later
    // draw.
    const bool b0 = Coin();
    const bool running = CanDieRunning();
    // Without an owner the slot becomes 255, which then counts as having no weapon.
    const uint8_t slot = owner ? SelectedSlot(*owner) : 255;
    const bool noWeapon = slot != 0 && slot != 1;
    const int32_t blast = owner ? owner->blastDirection : 0;

    // When the coin is false, or the direction is neither 1 nor 2, a blast victim goes on to the
    // choices below.
    if (b0 && (posture == 0 || posture == 1)) {
        if (blast == 1) return 530;
        if (blast == 2) return 531;
    }
    if (hitByVehicle) {
        switch (vehicleHitSide) {
        case 1: return 559;
        case 2: return 561;
        case 3: return 562;
        default: return 560;
        }
    }
    // Only arm hits have a fixed motion here; head, leg and torso hits share the random table.
    if (running) {
        if (LeftArmBone(bone)) return 569;
        if (RightArmBone(bone)) return 565;
        static const int32_t kRun[7] = {563, 564, 566, 567, 568, 570, 571};
        return kRun[Range(0, 6)];
    }
    switch (posture) {
    case 0: {
        // Comes before the weapon and bone tests, so on uneven ground neither affects a standing
        // death.
        if (IsGroundUnevenAround()) {
            static const int32_t kUneven[4] = {539, 550, 548, 553};
            return kUneven[Range(0, 3)];
        }
        if (noWeapon) return 551;
        if (HeadBone(bone)) return kHeadDeaths[Range(0, 17)];
        if (LeftArmBone(bone)) return 528;
        if (RightArmBone(bone)) return 545;
        if (LeftLegBone(bone)) return 544;
        if (RightLegBone(bone)) return 546;
        static const int32_t kTorso[9] = {548, 549, 550, 551, 552, 521, 556, 558, 553};
        const int32_t k = Range(0, 8);
        // Index 7 holds 558, kept for bones 1 and 2. Other bones get 556 instead, the same as
        // index 6, so they reach it by two of the nine indices. The draw is not repeated.
        if (k == 7 && bone != 1 && bone != 2) return 556;
        return kTorso[k];
    }
    case 1: {
        if (noWeapon) return 592;
        if (HeadBone(bone)) {
            static const int32_t kHead[6] = {579, 580, 581, 582, 583, 578};
            return kHead[Range(0, 5)];
        }
        if (LeftArmBone(bone)) return 584;
        if (RightArmBone(bone)) {
            static const int32_t kArm[3] = {588, 589, 587};
            return kArm[Range(0, 2)];
        }
        if (LeftLegBone(bone)) return Coin() ? 586 : 585;
        if (RightLegBone(bone)) return Coin() ? 591 : 590;
        static const int32_t kTorso[4] = {592, 593, 594, 595};
        return kTorso[Range(0, 3)];
    }
    case 2: {
        if (HeadBone(bone)) {
            static const int32_t kHead[4] = {598, 596, 599, 600};
            return kHead[Range(0, 3)];
        }
        if (LeftLegBone(bone)) return 597;
        if (RightLegBone(bone)) return 602;
        if (RightArmBone(bone)) return 601;
        // Takes the torso and the left arm, which has no test of its own when prone. The weapon is
        // not considered in this posture either.
        return 596;
    }
    case 3: {
        if (altMotionSet) {
            int32_t m = Coin() ? 573 : 574;
            // Inside a vehicle this second draw replaces the first, which has still advanced the
            // generator. Folding both into one would change later results.
            if (owner && owner->inVehicle) m = Coin() ? 576 : 577;
            return m;
        }
        return Coin() ? 574 : 573;
    }
    default:
        return 521;
    }
}

// Meant to be called again while the body falls: the first call starts deathMotion, which must
// already be chosen, and later calls only watch its progress.
void HumanMotion::PlayDeath()
{
    const float blend = Blend(*this, 20.0f);
    HideView(*this);
    ReleaseHands(*this);
    if (CurrentIsDeath()) {
        const float t = Mgr().GetActiveFrame(EmptyChannel());
        // Triggers two frames before the end: a motion of 60 frames freezes from frame 58. The
        // constant decides whether frozen is really set.
        if (float(Frames(currentMotion) - 2) <= t) frozen = constants.freezeDeadBodies;
        return;
    }
    PlayBody(*this, deathMotion, 0, 1, blend);
}

void HumanMotion::PlayHitReaction()
{
    HideView(*this);
    peeking = 0;
    const float blend = Blend(*this, 20.0f);
    uint8_t loop = 0;
    // A reaction already playing leads back to the stand motion. This returns before any draw, so
    // repeated calls do not pick a new flinch.
    if (CurrentIsHitReaction()) {
        PlayStandMotion(20.0f);
        return;
    }
    SimHuman* h = owner;
    if (!h) return;
    // The daze outranks every wound test below and is the only case that loops.
    const bool daze = h->holdActive && !h->inHitReaction;
    if (posture == 0) {
        int32_t m;
        if (daze) {
            loop = 1;
            m = altMotionSet ? 616 : 615;
        } else if (h->IsHeadWounded()) {
            static const int32_t kHead[4] = {475, 477, 481, 489};
            // The alternative set has one fixed motion here and makes no draw, so the number of
            // draws depends on the set.
            m = altMotionSet ? 492 : kHead[Range(0, 3)];
        } else if (h->IsLeftLegWounded()) {
            m = altMotionSet ? 495 : (Coin() ? 480 : 476);
        } else if (h->IsRightLegWounded()) {
            m = altMotionSet ? 496 : (Coin() ? 484 : 487);
        } else if (h->IsLeftArmWounded()) {
            m = altMotionSet ? 494 : (Coin() ? 478 : 479);
        } else if (h->IsRightArmWounded()) {
            // Drawn before the set is looked at, so the alternative set draws too.
            const bool c = Coin();
            m = altMotionSet ? 491 : (c ? 482 : 483);
        } else if (altMotionSet) {
            m = Coin() ? 497 : 498;
        } else {
            static const int32_t kTorso[3] = {485, 486, 488};
            m = kTorso[Range(0, 2)];
        }
        PlayBody(*this, m, loop, 1, blend);
    } else if (posture == 1) {
        int32_t m;
        if (daze) {
            loop = 1;
            m = 617;
        } else if (h->IsHeadWounded()) {
            static const int32_t kHead[3] = {510, 511, 512};
            m = kHead[Range(0, 2)];
        } else if (h->IsLeftLegWounded()) {
            m = Coin() ? 513 : 499;
        } else if (h->IsRightLegWounded()) {
            m = 514;
        } else if (h->IsLeftArmWounded()) {
            m = Coin() ? 509 : 508;
        } else if (h->IsRightArmWounded()) {
            m = Coin() ? 515 : 516;
        } else {
            // Repeated entries are weights: 515 and 516 each fill two of the five places, 517 one.
            static const int32_t kTorso[5] = {516, 517, 515, 515, 516};
            m = kTorso[Range(0, 4)];
        }
        PlayBody(*this, m, loop, 1, blend, 10.0f);
    } else if (posture == 3) {
        // Seated leaves without a motion and before the advance below, so it makes no draw.
        return;
    }
    // A random offset of up to 0.5 keeps humans held at the same moment from moving in step. It
    // costs one more draw, made only while more than 0.9 of the hold remains.
    if (h->holdActive && h->GetHoldRemaining() > 0.9f) Mgr().Advance(g_HvRandom.RangeFloat(0.0f, 0.5f));
}
