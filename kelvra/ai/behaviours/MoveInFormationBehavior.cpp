// The move-in-formation behaviour: a soldier keeps its place by a leader.
//
// The leader is held by its object id and found again at every update, so a
// leader whose controller has gone is never used.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AINamedWorld.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIVehicleController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "ai/path/AIPathSearch.h"
#include "sim/SimHumanState.h"
#include "world/HvSimLevel.h"

using namespace aisoldier;

namespace {

// Keeps a soldier near a slot behind a leader, who may be a soldier or a ground vehicle. Each
// update finds the leader by id, asks GetPlace for the slot and lets TrailCheck fit that place to
// the floor or fall back to a point on the leader's trail. The soldier then rests, walks straight
// there, or hands over to a detour or a LocationBehavior in the sub-stack. A leader that is gone
// or destroyed ends the behaviour, while a place that cannot be found only makes it wait.
bool KeyDown(IAISoldierHuman* human, uint16_t key)
{
    const SimHumanState* state = human ? human->GetState() : nullptr;
    return state && (state->actionFlags & key);
}

} // namespace

// Soldiers are tried first, through the manager and then the link, so a vehicle is considered only
// when no soldier has the id.
AIController* FindAIControllerOfObject(uint32_t objectId)
{
    if (AISoldierController* s = OrlAIMgr::GetInstance()->GetSoldierController(objectId)) return s;
    const auto find = AISoldierController::GetLinks().findSoldier;
    if (AISoldierController* s = find ? find(int32_t(objectId)) : nullptr) return s;
    // A vehicle leads only through a ground vehicle's controller.
    AIVehicleController* v = AINamedWorld::Get().FindVehicleController(int32_t(objectId));
    return v && v->IsGroundVehicle() ? v : nullptr;
}

// Reset comes first, because the object is the manager's once it is handed back.
void MoveInFormationBehavior::Release()
{
    Reset();
    OrlAIMgr::GetInstance()->FreeMoveInFormationBehavior(this);
}

// A null leader is ignored and the old one kept.
void MoveInFormationBehavior::SetLeader(const AISoldierController* leader)
{
    if (!leader) return;
    leaderId = leader->human ? uint32_t(leader->human->GetObjectId()) : leader->humanId;
}

HvVector3 MoveInFormationBehavior::VehicleSlotPlace(int32_t n, const HvVector3& boxMin, const HvVector3& boxMax,
                                                   const HvVector3& position, const HvVector3& forward,
                                                   float spacing)
{
    // Even slots stand on one side and odd ones on the other, further out as n grows: slot 0 is
    // 1.5 outside the box, slot 1 is 2.25 out on the other side, and slot 2 is 3 out beyond slot
    // 0.
    const float s = (float(n) * 0.5f + 1.0f) * 1.5f;
    const float side = n % 2 == 0 ? boxMax.y + s : boxMin.y - s;
    const float back = boxMin.x - 3.0f - spacing;
    const HvVector3 f = Unit(Flat(forward), HvVector3(1.0f, 0.0f, 0.0f));
    const float yaw = std::atan2(f.y, f.x);
    const float c = std::cos(yaw), sn = std::sin(yaw);
    // Turns the offset by the vehicle's heading. The extra 5 in height is provisional: TrailCheck
    // puts the place on the floor or replaces it.
    return position + HvVector3(back * c - side * sn, back * sn + side * c, 5.0f);
}

// False means that there is no place for now. The output values may be partly written by then, so
// they count only when the result is true.
bool MoveInFormationBehavior::GetPlace(AISoldierController* soldier, AIController* leaderController,
                                       HvVector3& place, HvSimLevel*& placeLevel, HvVector3& direction,
                                       bool& leaderRunning)
{
    if (!leaderController) return false;
    if (leaderController->IsVehicle()) {
        auto* c = static_cast<AIVehicleController*>(leaderController);
        IAIVehicle* v = c->FindVehicle();
        if (!v) return false;
        const HvVector3 f = Unit(Flat(v->GetRotatedForward()), HvVector3(1.0f, 0.0f, 0.0f));
        place = VehicleSlotPlace(int32_t(soldier->formationSlot), v->GetLocalBoundsMin(), v->GetLocalBoundsMax(),
                                 v->GetPosition(), f, spacing);
        direction = f;
        leaderRunning = false;
        return TrailCheck(soldier, c, int32_t(soldier->formationSlot), place, placeLevel);
    }
    if (!leaderController->IsSoldier()) return false;
    auto* leader = static_cast<AISoldierController*>(leaderController);
    if (!leader->human) return false;
    const int32_t n = int32_t(soldier->formationSlot);
    if (followTrail) {
        const int32_t m = leader->GetTrailCount();
        const int32_t i = n < m - 1 ? n : m - 1;
        place = i < 0 ? leader->eyePosition : leader->GetTrailPoint(i);
        direction = leader->travelDirection;
    } else {
        IAISoldierHuman* h = leader->human;
        const AIFireTeamController* team =
            OrlAIMgr::GetInstance()->GetFireTeam(h->GetCompanyNumber(), h->GetPlatoonNumber(), h->GetFireTeamNumber());
        // The slot indexes a fixed array, so it is checked before use.
        if (!team || n < 0 || n >= AIFireTeamController::kMaxMembers) return false;
        place = team->slotPositions[n];
        direction = team->heading;
    }
    leaderRunning = KeyDown(leader->human, AISoldierController::kRun);
    return TrailCheck(soldier, leader, n, place, placeLevel);
}

bool MoveInFormationBehavior::TrailCheck(AISoldierController* soldier, AIController* leader, int32_t k,
                                         HvVector3& place, HvSimLevel*& placeLevel)
{
    // The slot number is also the trail index: slot 2 needs a trail of at least three points, and
    // until then no place is given.
    if (k < 0 || k >= leader->GetTrailCount()) return false;
    const HvVector3 t = leader->GetTrailPoint(k);
    placeLevel = leader->GetTrailLevel(k);
    if (!placeLevel) return false;
    IAISoldierHuman* own = soldier->human;
    float height = 0.0f;
    const HvFloorTriangle* floor = nullptr;
    // The order matters: the clamp and the floor lookup run only for a soldier on the same level
    // and outside the detour hold. If one of them fails, the trail point, where the leader has
    // been, is used instead.
    if (soldier->level != placeLevel || Now() - soldier->lastVehicleDetourTime < kDetourHoldSeconds ||
        !own->ClampPointToLevel(place) || !placeLevel->GetFloorHeightAt(place, height, floor)) {
        place = t;
        return true;
    }
    place.z = height + 0.05f;
    // Something stands between the leader's trail and the slot, so the soldier keeps to the trail.
    if (own->IsStraightPathBlocked(t, place)) place = t;
    return true;
}

void MoveInFormationBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    done = false;
    atPlace = false;
    IAISoldierHuman* human = soldier ? soldier->human : nullptr;
    // Comes before the leader tests, so even a lost leader is not reported until the animation or
    // motion is over.
    if (!soldier || soldier->animationPending || (human && (human->GetStance() == 3 || human->HasMotionRequest())))
        return;
    AIController* leader = FindAIControllerOfObject(leaderId);
    if (!leader) {
        done = true;
        return;
    }
    if (leader->IsSoldier()) {
        IAISoldierHuman* leaderHuman = static_cast<AISoldierController*>(leader)->human;
        if (leaderHuman && leaderHuman->IsDestroyed()) {
            done = true;
            return;
        }
    }
    if (leader->IsVehicle()) {
        IAIVehicle* v = static_cast<AIVehicleController*>(leader)->FindVehicle();
        // A vehicle that cannot be found does not end the walk; GetPlace fails for it and the
        // soldier waits.
        if (v && v->IsDestroyed()) {
            done = true;
            return;
        }
    }
    // Placed after the leader tests, so a soldier without a human can still report that its leader
    // is gone.
    if (!human) return;
    soldier->lookActive = false;
    if (soldier->weaponSelector->wantedKind == 2) soldier->weaponSelector->wantedKind = 1;
    soldier->DisableScopeView();
    const float now = Now();

    HvVector3 place, direction;
    HvSimLevel* placeLevel = nullptr;
    bool leaderRunning = false;
    if (!subStack->IsEmpty()) {
        // A detour or walk in progress is dropped once the place can be reached straight, but not
        // during the hold after a detour, or a fresh detour would be cancelled at once.
        if (now - soldier->lastVehicleDetourTime > kDetourHoldSeconds &&
            GetPlace(soldier, leader, place, placeLevel, direction, leaderRunning) &&
            !human->IsStraightPathBlocked(soldier->eyePosition, place)) {
            subStack->Clear();
        } else {
            subStack->UpdateSoldier(soldier);
            return;
        }
    } else if (!GetPlace(soldier, leader, place, placeLevel, direction, leaderRunning)) {
        // With no place to go to, waiting counts as being in place.
        atPlace = true;
        return;
    }

    soldier->goalPoint = place;
    soldier->closestGoalApproach = 999.0f * 999.0f;
    const float d2 = soldier->eyePosition.DistanceSquared(place);
    // Two limits keep the pace from flickering: a running soldier slows down within the near
    // distance, and one that is not running speeds up only beyond twice that distance.
    const float threshold = KeyDown(human, AISoldierController::kRun) ? kNearSquared : 4.0f * kNearSquared;
    if (!soldier->paceLocked) {
        if (!leaderRunning && d2 <= threshold)
            soldier->pace = 1;
        else if (leader->IsSoldier() &&
                 KeyDown(static_cast<AISoldierController*>(leader)->human, AISoldierController::kBackward))
            soldier->pace = 1;
        else
            soldier->pace = 2;
    }
    atPlace = true;
    if (d2 <= kNearSquared) {
        subStack->Clear();
        blockedTime = 0.0f;
        return;
    }
    const HvVector3 v = soldier->eyePosition - place;
    // The soldier is level with its place or ahead of it, so it lets the leader catch up instead
    // of turning back. With direction (1, 0) and 1 unit ahead, the product is 1.
    if (v.Dot(direction) >= 0.0f && d2 <= kHoldSquared) return;

    atPlace = false;
    bool pressAction = false;
    if (!human->IsStraightPathBlockedPressing(soldier->eyePosition, place, pressAction)) {
        const int32_t vehicleId = soldier->MoveTo(place, pressAction, nullptr);
        // Must come before the detour is pushed below, or it would wipe it out.
        subStack->Clear();
        blockedTime = 0.0f;
        // A standing vehicle in the way: walk round it.
        if (IAIVehicle* vehicle = AIVehicleController::FindStandingVehicle(vehicleId)) {
            bool inside = false;
            PushDetourAroundObject(subStack, soldier->eyePosition, place, vehicle, inside);
            soldier->lastVehicleDetourTime = now;
        }
        return;
    }
    if (!subStack->IsEmpty()) return;
    blockedTime += Dt();
    // Any positive time step passes this test, so the walk can start in the first blocked update.
    if (blockedTime > 0.0f) {
        LocationBehavior* walk = OrlAIMgr::GetInstance()->AllocLocationBehavior();
        if (!walk) return;
        // The walk goes to the place as it is now and does not follow it; the sub-stack test at
        // the next updates drops the walk when the way is clear.
        walk->SetTargetPosition(place);
        walk->arrivalRadius = spacing;
        subStack->PushFront(walk);
    }
}
