// The suppress behaviour: bursts that start beside the point and drift
// across it while the trigger is held, a grenade now and then, and
// side-steps while a friend stands in the line of fire.
#include <cfloat>
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "sim/SimHumanState.h"
#include "world/HvSimLevel.h"

using namespace aisoldier;

namespace {

// Fires in sweeps driven by a phase: 0 throws a grenade or starts a sweep, 1 checks the line and
// fires, 2 waits out the grenade, and 3 side-steps until the line is clear. StartSweep draws
// offsets and drift rates, FireStep moves the offsets along, and AimPoint turns them into a point
// in the world. A weapon that is not ready or a busy body sends it back to phase 0, so a broken
// sweep is drawn anew. Averaging three draws makes offsets near the middle of their range likelier
// than the extremes.
float MeanOfThree(float lo, float hi)
{
    const float a = Random(lo, hi);
    const float b = Random(lo, hi);
    const float c = Random(lo, hi);
    return (a + b + c) * 0.3333f;
}

} // namespace

SuppressBehavior::SuppressBehavior()
{
    // Zero or less means no time limit, since UpdateSoldier tests only positive end times.
    endTime = -1.0f;
    // Until StartSweep sets a real time, the elapsed time comes out hugely negative, so FireStep
    // would aim but not fire.
    sweepStartTime = FLT_MAX;
    sweepDuration = 1.0f;
}

void SuppressBehavior::Reset()
{
    AIBehaviorOf::Reset();
    endTime = -1.0f;
    sweepStartTime = FLT_MAX;
    sweepDuration = 1.0f;
}

// Keeps the aim off the exact centre. Half of kMinimumOffset becomes kMinimumOffset with its sign
// kept, while exactly zero stays zero. The stored offset is not changed, so a drift through the
// centre shows as a jump from one side to the other.
float SuppressBehavior::AwayFromZero(float offset)
{
    if (offset > 0.0f && offset < kMinimumOffset) return kMinimumOffset;
    if (offset < 0.0f && offset > -kMinimumOffset) return -kMinimumOffset;
    return offset;
}

// Also returns in u the direction to the centre without the offsets, which FireStep compares with
// the soldier's facing.
HvVector3 SuppressBehavior::AimPoint(const HvVector3& eye, HvVector3& u) const
{
    HvVector3 base;
    if (mode == 1) {
        u = Unit(targetPoint - eye, HvVector3(1.0f, 0.0f, 0.0f));
        base = targetPoint;
    } else {
        u = direction;
        base = eye + u * kDirectionReach;
    }
    // For u along X, side is Y and lift is Z. Neither is normalised, so both shrink as u gets
    // steeper and vanish when it is vertical.
    const HvVector3 side = Cross(HvVector3(0.0f, 0.0f, 1.0f), u);
    const HvVector3 lift = Cross(u, side);
    return base + side * AwayFromZero(lateralOffset) + lift * AwayFromZero(verticalOffset);
}

bool SuppressBehavior::IsLineClear(AISoldierController* soldier)
{
    const HvVector3 eye = soldier->human->GetAimPoint();
    // The line is carried past the target, so a friend standing just behind it blocks fire too.
    const HvVector3 far = targetPoint + Unit(targetPoint - eye, HvVector3()) * kLineExtension;
    return AIIsLineClearOfFriends(soldier, far, 0.0f, kFriendRadius * kFriendRadius);
}

void SuppressBehavior::ChooseStance(AISoldierController* soldier)
{
    if (!AITeamWorld::Get().IsOutdoor(soldier->level)) {
        soldier->SetWantedStance(0, -0.01f);
    } else if (soldier->spotReserved && soldier->spotPathPoint) {
        // A soldier on a reserved spot stays at stance 0 outdoors. Elsewhere outdoors it is
        // lowered to 1 only from 0, so a lower posture is kept.
        soldier->SetWantedStance(0, -0.01f);
    } else if (soldier->human->GetStance() == 0) {
        soldier->SetWantedStance(1, -0.01f);
    }
}

bool SuppressBehavior::IsInGrenadeWindow(float d2, bool launcher)
{
    // Limits are squared distances: 10 to 75 units with the launcher, 15 to 40 without, ends
    // included.
    return launcher ? d2 >= 100.0f && d2 <= 5625.0f : d2 >= 225.0f && d2 <= 1600.0f;
}

bool SuppressBehavior::ShouldThrowGrenade(AISoldierController* soldier)
{
    IAISoldierHuman* human = soldier->human;
    if (!human || !soldier->keptFlag3 || human->IsManningGun()) return false;
    AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
    if (!fireTeam) return false;
    const bool autonomous = fireTeam->IsAutonomous();
    // An autonomous team may use its last one, while others need at least two. The next test keeps
    // a non-autonomous team with a player member from throwing at all.
    if (soldier->CountAmmo() < (autonomous ? 1 : 2)) return false;
    if (!autonomous && fireTeam->FindPlayerMember()) return false;
    if (fireTeam->GetCombatRule() == IAISoldierTeam::kRecon || fireTeam->GetMovementRule() == IAISoldierTeam::kHold)
        return false;
    AITeamWorld& world = AITeamWorld::Get();
    if (!world.IsOutdoor(soldier->level)) return false;
    HvSimLevel* targetLevel = world.FindLevelAt(targetPoint);
    if (!targetLevel || !world.IsOutdoor(targetLevel)) return false;
    if (!IsInGrenadeWindow(soldier->eyePosition.DistanceSquared(targetPoint), soldier->HasWeaponType4())) return false;
    // Refuses about one time in four. It is drawn again whenever phase 0 gets this far, so a
    // refusal lasts for one sweep.
    if (Random(0.0f, 1.0f) > 0.75f) return false;
    return AIMayThrowGrenadeAt(soldier, targetPoint, targetLevel);
}

void SuppressBehavior::StartSweep(AISoldierController* soldier)
{
    IAISoldierHuman* human = soldier->human;
    sweepStartTime = Now();
    const HvVector3 eye = human->GetAimPoint();
    float f = Length(targetPoint - eye) / kReferenceDistance;
    // Distance widens the sweep only beyond kReferenceDistance, and only sideways; the vertical
    // spread ignores it.
    if (f < 1.0f) f = 1.0f;
    const AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
    const bool autonomous = fireTeam && fireTeam->IsAutonomous();
    float w = float(AIWeaponSkillOf(soldier)) / 8.0f;
    // Less skill means a wider spread: k runs from 1 at skill 8 to 3 at skill 0. For skill 2, w is
    // 0.25 and k 2.5 in an autonomous team; otherwise w is raised to 0.5 and k is 2. No fire team
    // counts as not autonomous.
    if (!autonomous && w < 0.5f) w = 0.5f;
    const float k = 2.0f * (1.0f - w) + 1.0f;
    float a = 2.0f * kLateralSpread * k * f;
    const float b = kVerticalSpread * k;
    sweepDuration = Random(0.5f, 1.25f);
    if (human->IsManningGun()) {
        sweepDuration *= 2.0f;
        a *= 2.0f;
    }
    // Starts the sweep on a random side, between half of a and the whole of a from the centre, so
    // the first shots land beside the point.
    const float h = g_HvRandom.NextBool() ? MeanOfThree(-a, -0.5f * a) : MeanOfThree(0.5f * a, a);
    initialLateralOffset = lateralOffset = h;
    // The range is uneven on purpose of the split below: five starts in eight lie under the point
    // and three above it.
    const float r = Random(-1.25f, 0.75f);
    verticalOffset = r < 0.0f ? MeanOfThree(-1.25f * b, 0.0f) : MeanOfThree(0.0f, 0.75f * b);
    if (!autonomous) {
        // The sign opposes h, so fire moves toward the point and covers one to two times h over
        // the sweep. With h 4, factor 1.5 and duration 1, the rate is -6 and the sweep ends at -2,
        // across the centre. The autonomous factors, 0.1 to 1, stop at the centre or short of it.
        // The vertical drift is upward in both cases.
        lateralDriftRate = -Random(1.0f, 2.0f) * h / sweepDuration;
        verticalDriftRate = Random(1.0f, 2.0f) * b / sweepDuration;
    } else {
        lateralDriftRate = -Random(0.1f, 1.0f) * h / sweepDuration;
        verticalDriftRate = Random(1.0f, 2.5f) * b / sweepDuration;
    }
    phase = 1;
    if (soldier->weaponSelector) soldier->weaponSelector->preferAutomatic = true;
    HvVector3 u;
    soldier->AimAt(AimPoint(eye, u), true);
}

void SuppressBehavior::FireStep(AISoldierController* soldier)
{
    IAISoldierHuman* human = soldier->human;
    const HvVector3 eye = human->GetAimPoint();
    const float e = Now() - sweepStartTime;
    HvVector3 u;
    // Gives the soldier time to turn to the first aim point; the offsets do not drift and nothing
    // is fired yet.
    if (e < kAimLeadTime) {
        soldier->AimAt(AimPoint(eye, u), true);
        return;
    }
    const float dt = Dt();
    lateralOffset += dt * lateralDriftRate;
    verticalOffset += dt * verticalDriftRate;
    const HvVector3 p = AimPoint(eye, u);
    soldier->AimAt(p, true);
    const SimHumanState* state = human->GetState();
    const HvVector3 facing = state ? state->facing : HvVector3(1.0f, 0.0f, 0.0f);
    // The sweep also ends inside this test, so it closes on an update that fires. While the facing
    // is off, the offsets keep drifting.
    if (facing.Dot(u) >= kFireCosine) {
        soldier->PressUseItem();
        if (e >= kAimLeadTime + sweepDuration) phase = 0;
    }
}

void SuppressBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    if (!soldier || !soldier->human) return;
    IAISoldierHuman* human = soldier->human;
    if (endTime > 0.0f && Now() > endTime) {
        done = true;
        return;
    }
    AIWeaponSelector* selector = soldier->weaponSelector.get();
    if (!selector) return;
    if (selector->wantedKind != 1 && selector->wantedKind != 2) {
        selector->wantedKind = 1;
        // A weapon change starts over from phase 0, and later updates stop at the ready check
        // until the weapon is up.
        phase = 0;
        return;
    }
    if (!selector->ready) {
        phase = 0;
        return;
    }
    soldier->lookActive = false;
    const bool gunner = human->IsManningGun();
    if (!gunner) ChooseStance(soldier);
    if (human->IsBusy() || human->HasMotionRequest()) {
        phase = 0;
        return;
    }
    switch (phase) {
    case 0:
        // When firing along a direction there is no fixed point, so one is set afresh for each
        // sweep; the grenade and line checks depend on it.
        if (mode != 1) targetPoint = human->GetAimPoint() + direction * kDirectionReach;
        if (ShouldThrowGrenade(soldier)) {
            if (AIFireTeamController* fireTeam = AIFireTeamOf(soldier)) fireTeam->SetLeader(soldier);
            auto* grenade = new FragLocationBehavior();
            grenade->target = targetPoint;
            grenade->level = nullptr;
            soldier->behaviours->PushFront(grenade);
            // The grenade behaviour now stands in front on the soldier's stack. When this one runs
            // again, phase 2 uses up an update and then returns to phase 0.
            phase = 2;
            return;
        }
        if (!soldier->HasPrimaryWeapon()) {
            done = true;
            return;
        }
        StartSweep(soldier);
        break;
    case 1:
        if (!IsLineClear(soldier)) {
            // A soldier manning a gun does not side-step: it stays in phase 1 and holds fire until
            // the line clears.
            if (!gunner) phase = 3;
        } else if (soldier->IsFacingReached()) {
            FireStep(soldier);
        }
        break;
    case 2:
        phase = 0;
        break;
    case 3:
        if (IsLineClear(soldier)) {
            phase = 0;
            break;
        }
        if (OrlAIMgr* mgr = OrlAIMgr::Existing(); mgr && mgr->IsAIInfoShown()) human->SetDebugText("clearing LOS");
        soldier->AimAt(targetPoint, true);
        // The id's lowest bit fixes the side, so a soldier keeps stepping one way: id 5 goes left,
        // id 4 goes right. Two soldiers with consecutive ids move apart in their choice instead of
        // both picking the same side.
        if (soldier->humanId & 1u)
            soldier->PressSidestepLeft();
        else
            soldier->PressSidestepRight();
        break;
    default:
        break;
    }
}
