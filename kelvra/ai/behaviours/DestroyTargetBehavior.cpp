// The destroy-target behaviours: the fire team's, which hands its members
// the soldier's, and the vehicle's lobbed fire.
#include <cmath>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AINamedWorld.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AIVehicleController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"

namespace {

float Now()
{
    const HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

// A destroy order without a name would aim at whatever nameless object, or
// (the vehicle's) at a fixed point of no map, for ever: it ends instead.
bool RefuseNameless(const HvString& name, const char* who, bool& done)
{
    // Returns true when the caller must stop, with done already set.
    if (name.Length() != 0) return false;
    HvLog::Line("warning:  ", who, " has no target name; ending it");
    done = true;
    return true;
}

} // namespace

// ---- fire team

void DestroyTargetBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*&)
{
    if (RefuseNameless(targetName, "DestroyTarget", done)) return;
    AINamedObject target;
    // A target that cannot be found leaves the order waiting, not done, so it may still turn up
    // later.
    if (!AINamedWorld::Get().FindByName(targetName, target)) return;
    if (target.destroyed || target.disabled) {
        done = true;
        return;
    }
    // ordersGiven is set only once a member has received the order. Until someone has the weapon
    // the members are searched at each update; after that the behaviour only waits for the
    // target's end.
    if (ordersGiven || !team) return;
    for (AISoldierController* m : team->members) {
        if (!m || !m->human || m->human->IsDestroyed() || !m->HasWeaponType5()) continue;
        auto* attack = new HumanDestroyTargetBehavior();
        attack->SetTargetName(targetName);
        // Append puts the attack behind the member's present behaviours, so those are finished
        // first.
        m->behaviours->Append(attack);
        ordersGiven = true;
    }
}

// ---- soldier

void HumanDestroyTargetBehavior::ComputeAimDelay(AISoldierController* s)
{
    // The delay grows with distance and shrinks with skill: the factor 1 - skill / 16 is 1 at
    // skill 0, one half at 8 and zero at 16. Without a body both distance and skill count as 0.
    IAISoldierHuman* h = s->human;
    const float d = h ? (h->GetAimPoint() - targetPoint).Length() : 0.0f;
    const float skill = h ? float(h->GetWeaponSkill()) : 0.0f;
    aimDelay = (g_HvRandom.RangeFloat(0.0f, kAimDelayRandom) + d * kAimDelayPerUnit + kAimDelayBase) *
               (1.0f - skill / 16.0f);
}

// UpdateSoldier draws aimDelay anew before each call, so the wait is compared with a slightly
// different limit every time. Facing and aim spread must be right as well.
bool HumanDestroyTargetBehavior::ReadyToFire(AISoldierController* s)
{
    return Now() - phaseTime >= aimDelay && s->IsFacingReached() && s->human &&
           s->human->GetAimSpreadRatio() < kSteadyAim;
}

void HumanDestroyTargetBehavior::UpdateSoldier(AISoldierController* s, bool& done, AIBehavior*&)
{
    IAISoldierHuman* h = s ? s->human : nullptr;
    if (!h || h->IsDestroyed()) return;
    if (!s->HasWeaponType5()) return;
    // Stance 2 is left first; until the body has changed, no target is looked up and no phase
    // advances.
    if (s->wantedStance == 2 || h->GetStance() == 2) {
        s->SetWantedStance(1, -0.01f);
        return;
    }
    if (h->IsStanceChangeBlocked()) return;
    // A nameless order waits, as one whose target cannot be found; it is
    // never looked up, so it cannot match an object without a name.
    if (targetName.Length() == 0) return;
    AINamedObject target;
    if (!AINamedWorld::Get().FindByName(targetName, target)) return;
    if (target.destroyed || target.inactive) {
        // The weapon wish is put back before the behaviour ends, since it would otherwise stay
        // with the selector.
        s->weaponSelector->wantedKind = kKindDefault;
        done = true;
        return;
    }
    targetId = target.id;
    targetPoint = target.aimTarget;
    ComputeAimDelay(s);
    s->weaponSelector->wantedKind = kKindWeaponType5;
    const float now = Now();
    // Phase 0 starts the clock, phase 1 aims until ReadyToFire agrees and phase 2 fires. One phase
    // is handled in each update.
    switch (phase) {
    case 0:
        phaseTime = now;
        ComputeAimDelay(s);
        phase = 1;
        break;
    case 1:
        s->AimAt(targetPoint, true);
        if (ReadyToFire(s)) {
            phase = 2;
            phaseTime = now;
        }
        break;
    case 2:
        if (!s->IsFacingReached()) break;
        s->PressUseItem();
        // The item is pressed in each update until the interval is over, then aiming starts again.
        // phaseTime is not reset, so the next delay counts from the start of firing: with an
        // interval of 2 and a delay of 3 seconds, aiming takes one more second.
        if (now - phaseTime >= kFiringInterval) {
            ComputeAimDelay(s);
            phase = 1;
        }
        break;
    default: break;
    }
}

// ---- vehicle

VehicleDestroyTargetBehavior::VehicleDestroyTargetBehavior()
    : extraReload(g_HvRandom.RangeFloat(0.0f, 2.0f))
{
}

void VehicleDestroyTargetBehavior::ComputeAim(AIVehicleController* c, IAIVehicle* v)
{
    spare1 *= g_HvRandom.RangeFloat(VehicleEngageThreatBehavior::kReaimMin, VehicleEngageThreatBehavior::kReaimMax);
    // The arc depends on the muzzle of the selected item and on the target's position, and both
    // can move, so the point is worked out again while aiming.
    aimPoint = VehicleEngageThreatBehavior::LobAimPoint(targetPosition, v->GetMuzzlePosition(c->GetSelectedItem()));
}

void VehicleDestroyTargetBehavior::StartAiming(AIVehicleController* c, IAIVehicle* v, float now)
{
    // The reload wait counts from here. An unreachable turret target sends Aim back to this state,
    // so the wait then starts over.
    lastFireTime = now;
    spare1 = 0.0f;
    ComputeAim(c, v);
    v->SetTurretTolerance(kTolerance);
    c->AimAt(aimPoint);
    v->SetTurretAimPoint(aimPoint);
    state = kAim;
}

void VehicleDestroyTargetBehavior::Aim(AIVehicleController* c, IAIVehicle* v, float now)
{
    v->SetTurretAimPoint(aimPoint);
    c->AimAt(aimPoint);
    if (!v->IsTurretTargetReachable()) {
        state = kStartAiming;
        return;
    }
    // The turret must be on target and the reload time over, including the random extra drawn
    // after the last shot.
    if (v->IsTurretOnTarget() && now - lastFireTime >= kReloadTime + extraReload) {
        state = kFire;
        lastFireTime = now;
        return;
    }
    ComputeAim(c, v);
}

void VehicleDestroyTargetBehavior::Fire(AIVehicleController* c, IAIVehicle* v)
{
    v->SetTurretAimPoint(aimPoint);
    // Waits for the turret without a time limit. After one shot the cycle returns to kStartAiming,
    // which sets the tolerance and the clock again.
    if (!v->IsTurretWithinTolerance()) return;
    c->Fire();
    state = kStartAiming;
    extraReload = g_HvRandom.RangeFloat(kExtraReloadMin, kExtraReloadMax);
}

void VehicleDestroyTargetBehavior::UpdateVehicle(AIVehicleController* c, bool& done, AIBehavior*&)
{
    IAIVehicle* v = c ? c->GetVehicle() : nullptr;
    if (!v || v->IsDestroyed()) return;
    if (RefuseNameless(targetName, "VehicleDestroyTarget", done)) return;
    AINamedObject target;
    if (!AINamedWorld::Get().FindByName(targetName, target)) return;
    if (target.destroyed) {
        done = true;
        return;
    }
    targetId = uint32_t(target.id);
    targetPosition = target.aimTarget;
    c->ReleaseAimForward();
    c->weaponSelector.wantedKind = AIVehicleWeaponSelector::kThrown;
    ComputeAim(c, v);
    const float now = Now();
    // One state is handled in each update, so a shot takes at least three: start, aim and fire.
    switch (state) {
    case kStartAiming: StartAiming(c, v, now); break;
    case kAim: Aim(c, v, now); break;
    case kFire: Fire(c, v); break;
    default: break;
    }
}
