// The soldier's view zoom through scopes and hand-held sights, the per-frame
// approach of the field of view and the three movement limits that follow
// it, and the preferred fire mode at mission start.
//
// Decided here:
// - Magnifications come from fields of view as tan(default / 2) /
//   tan(fov / 2); a field of view that is not above 0 counts as 1x, so no
//   value divides by zero.
// - The movement limits are factors of a base speed of 1.0 (the movement
//   code multiplies its own speeds by them).
#include <cmath>

#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanFiring.h"
#include "world/HvCoverPoint.h"

namespace {

constexpr uint16_t kMsgFireMode = 413;
constexpr int32_t kSightClass = 0;
// Two fields of view closer than this count as equal, since a target worked out through tan and
// atan may miss the default by a rounding error.
constexpr float kZoomedEpsilon = 0.000001f;
constexpr float kBaseSpeed = 1.0f;

float HalfTan(float fov) { return std::tan(fov * 0.5f); }

// Null for a missing item, for one that is not hand-held and for a hand-held item of another type,
// so callers need only this one test before they use the step table.
const HandHeldItem* SightOf(const InventoryItem* item)
{
    const HandHeldItem* held = item && item->IsHandHeldItem() ? static_cast<const HandHeldItem*>(item) : nullptr;
    return held && held->GetItemType() == kSightClass ? held : nullptr;
}

} // namespace

// Measured from the field of view on screen, not from its target. A zoom key pressed while the
// view is still moving therefore counts from the magnification reached so far.
float SimHuman::CurrentMagnification() const
{
    const float t = HalfTan(currentState.fieldOfView);
    return t > 0.0f ? HalfTan(SimHumanState::kDefaultFieldOfView) / t : 1.0f;
}

void SimHuman::SetTargetMagnification(float m)
{
    // Written as a negated comparison so that NaN is caught along with 0 and negative values.
    if (!(m > 0.0f)) m = 1.0f;
    // The inverse of CurrentMagnification: an m of 1 gives back the default field of view, and an
    // m of 2 gives the angle whose half has half the default's tangent.
    currentState.targetFieldOfView = 2.0f * std::atan(HalfTan(SimHumanState::kDefaultFieldOfView) / m);
    // Follows the target and not the current view, so the flag changes at the request, before the
    // view has begun to move.
    zoomed = std::fabs(currentState.targetFieldOfView - SimHumanState::kDefaultFieldOfView) > kZoomedEpsilon ? 1 : 0;
}

void SimHuman::ZoomRequest(bool zoomIn, bool pressed)
{
    if (!pressed || IsDisabled()) return;
    if (IsPlayerControlled() && cameraDetached) return; // the free view zooms itself
    const InventoryItem* item = GetInventoryItem(currentState.itemIndex);
    if (!item) return;
    if (!item->IsHandHeldItem()) {
        float m = CurrentMagnification();
        if (zoomIn) {
            m += SoldierFiring::kZoomStep;
            // Both ends are clamped here; the lower bound is one zoom step, not 1x. A maximum of 0
            // or less would reach SetTargetMagnification, which turns it into 1x.
            if (m > item->GetMaxZoom()) m = item->GetMaxZoom();
        } else {
            m -= SoldierFiring::kZoomStep;
            if (m < SoldierFiring::kZoomStep) m = SoldierFiring::kZoomStep;
        }
        SetTargetMagnification(m);
        return;
    }
    if (!SightOf(item)) return;
    int32_t& step = handHeldZoomStep;
    // The step stops at 3 and at 0, whereas ZoomNext and ZoomPrevious wrap around. Zooming in from
    // 2 gives 3 and from 3 stays at 3.
    if (zoomIn) step = step >= 2 ? 3 : step + 1;
    else step = step <= 1 ? 0 : step - 1;
    SetTargetMagnification(SoldierFiring::kSightZoom[step]);
}

void SimHuman::ZoomNext()
{
    const InventoryItem* item = GetInventoryItem(currentState.itemIndex);
    if (!item) {
        SetTargetMagnification(1.0f);
        return;
    }
    if (item->IsFirearm()) {
        const float current = CurrentMagnification();
        const uint8_t count = item->GetZoomLevelCount();
        // Stays 0 when no level lies above the current one, which wraps the choice to the first
        // level. The search expects levels in rising order: with 1, 4 and 8 and a small tolerance,
        // a view at 4x goes to 8x and one at 8x goes back to 1x. The tolerance keeps a rounding
        // error from choosing the level already shown.
        uint8_t next = 0;
        for (uint8_t i = 0; i < count; ++i)
            if (item->GetZoom(i) - SoldierFiring::kZoomTolerance > current) {
                next = i;
                break;
            }
        SetTargetMagnification(item->GetZoom(next));
    } else if (SightOf(item)) {
        handHeldZoomStep = (handHeldZoomStep + 1) % 4;
        SetTargetMagnification(SoldierFiring::kSightZoom[handHeldZoomStep]);
    }
}

void SimHuman::ZoomPrevious()
{
    const InventoryItem* item = GetInventoryItem(currentState.itemIndex);
    if (!item) {
        SetTargetMagnification(1.0f);
        return;
    }
    if (item->IsFirearm()) {
        const float current = CurrentMagnification();
        const uint8_t count = item->GetZoomLevelCount();
        if (count == 0) return;
        // The wrap of ZoomNext mirrored: with no level below the current one, the last level is
        // taken.
        uint8_t previous = uint8_t(count - 1);
        // The counter is signed because the loop ends at -1, a value an unsigned counter could not
        // hold.
        for (int32_t i = count - 1; i >= 0; --i)
            if (item->GetZoom(uint8_t(i)) + SoldierFiring::kZoomTolerance < current) {
                previous = uint8_t(i);
                break;
            }
        SetTargetMagnification(item->GetZoom(previous));
    } else if (SightOf(item)) {
        // Adding 3 modulo 4 steps back by one without going negative: 0 becomes 3, and 3 becomes
        // 2.
        handHeldZoomStep = (handHeldZoomStep + 3) % 4;
        SetTargetMagnification(SoldierFiring::kSightZoom[handHeldZoomStep]);
    }
}

void SimHuman::UpdateViewAndLimits()
{
    HvClock* clock = HvClock::Existing();
    // Without a clock the approach is given no elapsed time.
    const float dt = clock ? clock->frameTime : 0.0f;
    currentState.fieldOfView =
        ApproachFieldOfView(currentState.fieldOfView, currentState.targetFieldOfView, SoldierFiring::kZoomRate, dt);
    // Read after the approach, so movementLimitC uses this frame's view and not the last one's.
    const float m = CurrentMagnification();

    float load = 1.0f;
    if (loadValue > SoldierFiring::kLoadThreshold) {
        const float r = loadValue / SoldierFiring::kLoadScale;
        // The loss grows with the square of the load: at half of kLoadScale the factor is 1 - 0.25
        // = 0.75, provided that is above the threshold and the floor. The floor also stops a load
        // beyond the scale from making the factor negative.
        load = 1.0f - r * r;
        if (load < SoldierFiring::kLoadFloor) load = SoldierFiring::kLoadFloor;
    }
    int32_t speedClass = motion ? motion->speedClass : 1;
    // The class indexes a table, so a value outside 0 to 4 is replaced by class 1, the same one
    // used without a motion.
    if (speedClass < 0 || speedClass > 4) speedClass = 1;
    movementLimitC = SoldierFiring::kSpeedClassFactor[speedClass] * m * load;

    const int32_t posture = motion ? motion->posture : 0;
    const float postureFactor = posture >= 0 && posture < 4 ? SoldierFiring::kPostureFactor[posture] : 1.0f;
    const uint16_t keys = currentState.actionFlags;
    float moveFactor = SoldierFiring::kStillFactor;
    // The factor for standing still holds unless one of the four lowest bits is set; bits 0x10 and
    // 0x20 alone do not count as moving.
    if (keys & 0xF) {
        // The first case needs both bits 0x01 and 0x10, and it wins over 0x20 when that is set as
        // well.
        const float mode = (keys & 0x11) == 0x11 ? SoldierFiring::kModeFactor[0]
                           : (keys & 0x20)       ? SoldierFiring::kModeFactor[1]
                                                 : SoldierFiring::kModeFactor[2];
        OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        const float stealth = sim ? sim->GetStealthSkill(static_cast<OrlSimController*>(this)) : 0.0f;
        // Stealth lowers the factor in a straight line: skill 0 gives 1.5, skill 4 gives 1.0 and
        // skill 8 gives 0.5 times the mode. Without a simulation manager the skill counts as 0.
        moveFactor = mode * ((8.0f - stealth) * 0.125f + 0.5f);
    }
    movementLimitA = kBaseSpeed * postureFactor * moveFactor;
    movementLimitB = movementLimitA / 2.0f;
}

void SimHuman::ApplyPreferredFireMode()
{
    if (!IsPlayerControlled()) return;
    FirearmItem* gun = dynamic_cast<FirearmItem*>(GetInventoryItem(0));
    if (!gun) return;
    const int32_t p = SoldierFiring::preferredFireMode;
    const uint8_t count = gun->GetFireModeCount();
    // Each pass below may replace the choice of the one before, so a preference the gun cannot
    // meet falls back to the next lower one, and in the end to the mode already set.
    uint8_t chosen = gun->GetCurrentFireMode();
    for (uint8_t i = 0; i < count; ++i)
        if (gun->GetFireMode(i)->roundsPerPull == 1) chosen = i;
    if (p >= 1) {
        // Starting at 1 with a strict comparison means only a mode firing several rounds per pull
        // can win, and the earliest wins a tie.
        int32_t most = 1;
        for (uint8_t i = 0; i < count; ++i)
            if (gun->GetFireMode(i)->roundsPerPull > most) {
                most = gun->GetFireMode(i)->roundsPerPull;
                chosen = i;
            }
    }
    if (p >= 2) {
        int32_t fastest = -1;
        for (uint8_t i = 0; i < count; ++i) {
            const GunFireMode* mode = gun->GetFireMode(i);
            if (mode->fullAuto && mode->rateOfFire > fastest) {
                fastest = mode->rateOfFire;
                chosen = i;
            }
        }
    }
    gun->SetFireMode(chosen);
    if (HvGameMessage* m = HvGameMessage::Create(kMsgFireMode)) {
        m->AddParam(HvLong::Create(GetObjectId()));
        // Read back from the gun, so the message carries the mode the gun holds after SetFireMode.
        m->AddParam(HvUChar::Create(gun->GetCurrentFireMode()));
        m->SetRecipientsRelation2(1);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
        m->Release();
    }
}
