// The location behaviour: one soldier walks to one point.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIVehicleController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "ai/path/AIPathSearch.h"
#include "foundation/HvLog.h"
#include "framework/IOrlSimulationMgr.h"
#include "sim/SimHumanState.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

using namespace aisoldier;

namespace {

// Walks a soldier to a fixed point, straight if the way is open and by a path search if not.
// UpdateSoldier fixes the approach direction once, then runs the sub-stack when it holds route
// legs or a detour, and otherwise calls MoveStep or PathStep. MoveStep checks position, level and
// arrival before Steer moves the soldier; when Steer finds the way blocked it sets usePathSearch,
// and later updates search in slices until PathStep fills the sub-stack. On some team orders the
// soldier also fires in bursts as it walks.
bool SamePoint(const HvVector3& a, const HvVector3& b)
{
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f;
}

// Null when there is no scene as well as when no level holds the point.
HvSimLevel* LevelAt(const HvVector3& p)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->FindLevelAtPoint(p) : nullptr;
}

bool IsOutdoorLevel(const HvSimLevel* level) { return level && level->IsOutdoor(); }

} // namespace

// A soldier without a human gets skill 1, not 0.
int32_t AIWeaponSkillOf(const AISoldierController* soldier)
{
    return soldier && soldier->human ? soldier->human->GetWeaponSkill() : 1;
}

// The cast is checked, so a team of another type gives null just as a missing team does.
AIFireTeamController* AIFireTeamOf(const AISoldierController* soldier)
{
    return soldier ? dynamic_cast<AIFireTeamController*>(soldier->team) : nullptr;
}

// The friends the AI knows are the members of the soldier's fire team. A
// friend blocks when its eye lies ahead of the shooter's aim point, nearer
// than the point, and within the radius of the line (a ray-sphere test); the
// cone's half-angle is carried for callers that pass one and does not widen
// the test, so a friend well to the side of a short shot never blocks it.
bool AIIsLineClearOfFriends(AISoldierController* soldier, const HvVector3& point, float /*halfAngle*/,
                            float radiusSquared)
{
    if (!soldier || !soldier->human || !soldier->team) return true;
    const HvVector3 from = soldier->human->GetAimPoint();
    const HvVector3 line = point - from;
    const float length2 = line.LengthSquared();
    // Written as a negated test so that a length that is not a number also ends here; it keeps the
    // division below from a zero length.
    if (!(length2 > 1e-12f)) return true;
    const float length = std::sqrt(length2);
    const HvVector3 u = line * (1.0f / length);
    const int32_t n = soldier->team->GetMemberCount();
    for (int32_t i = 0; i < n; ++i) {
        AISoldierController* m = soldier->team->GetMember(i);
        if (!m || m == soldier || !m->human || m->human->IsDestroyed() || !m->human->IsActive()) continue;
        const HvVector3 q = m->human->GetAimPoint() - from;
        // The friend's distance along the line of fire; negative means behind the shooter.
        const float t = q.Dot(u);
        if (t <= 0.0f || t >= length) continue;
        // By Pythagoras this is the squared distance from the line. With a friend 6 ahead and 1 to
        // the side, 37 - 36 = 1, which blocks at a radiusSquared of 2.25; 2 to the side gives 4
        // and does not.
        if (q.LengthSquared() - t * t <= radiusSquared) return false;
    }
    return true;
}

LocationBehavior::LocationBehavior() = default;
LocationBehavior::~LocationBehavior() = default;

// Handing the object back must come last, as it belongs to the manager from then on.
void LocationBehavior::Release()
{
    pathSearch_.reset();
    Reset();
    OrlAIMgr::GetInstance()->FreeLocationBehavior(this);
}

// A search belongs to one target, so it is dropped before the object is used again.
void LocationBehavior::Reset()
{
    pathSearch_.reset();
    AIBehaviorOf::Reset();
}

// The target is stored whatever the result. A null level is accepted unchecked; MoveStep or
// PathStep looks it up when first needed.
bool LocationBehavior::SetTarget(const HvVector3& position, HvSimLevel* level)
{
    target = position;
    targetLevel = level;
    if (!level) return true;
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    return !sim || sim->IsPointOnLevel(target);
}

// Finds the level itself, and logs and returns false if the point has none or is not valid on it.
// The target stays set even then.
bool LocationBehavior::SetTargetPosition(const HvVector3& position)
{
    target = position;
    targetLevel = LevelAt(position);
    if (!targetLevel) {
        HvLog::Line("level not found for ", "<", position.x, ", ", position.y, ", ", position.z, ">");
        return false;
    }
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    // Without a simulation manager the point is accepted on its level alone.
    if (sim && !sim->IsPointOnLevel(target)) {
        HvLog::Line("<", position.x, ", ", position.y, ", ", position.z, ">", " is not a valid location.");
        return false;
    }
    return true;
}

// Keeps the target and usePathSearch, so a walk that was using a search starts a fresh one at its
// next update.
void LocationBehavior::AbandonPath()
{
    pathSearch_.reset();
    if (subStack) subStack->Clear();
}

// Needs the right level, then one of three things: the exact point, a flat distance within
// kCloseEnough, or having passed the target inside arrivalRadius.
bool LocationBehavior::IsReached(const AISoldierController* soldier) const
{
    if (soldier->level != targetLevel) return false;
    if (SamePoint(soldier->eyePosition, target)) return true;
    const HvVector3 d = Flat(soldier->eyePosition - target);
    const float length = Length(d);
    if (length > arrivalRadius) return false;
    if (length <= kCloseEnough) return true;
    const HvVector3 u = d * (1.0f / length);
    // The vector d runs from target to soldier, so a positive cosine means the soldier is beyond
    // the target. Walking along (1, 0), a soldier 0.3 past it gives 1, and one 0.3 short gives -1.
    return u.x * approachDirection.x + u.y * approachDirection.y > kPassedCosine;
}

void LocationBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    IAISoldierHuman* human = soldier ? soldier->human : nullptr;
    // Done once per walk: IsReached compares against this direction, so working it out again near
    // the target would spoil the test for having passed it.
    if (!started) {
        started = true;
        HvVector3 d = Flat(target - soldier->eyePosition);
        // Closer than 0.1 the direction to the target means little, so the soldier's own forward
        // is used.
        if (d.LengthSquared() < 0.01f) d = Flat(soldier->forward);
        const HvVector3 u = Unit(d, HvVector3(1.0f, 0.0f, 0.0f));
        approachDirection = HvVector2(u.x, u.y);
    }
    done = false;
    soldier->lookActive = false;
    // The walk pauses here without ending. The approach direction is already set by then.
    if (!human || soldier->animationPending || human->GetStance() == 3 || human->HasMotionRequest()) return;

    // FireOnTheMove works only with kind 1.
    if (soldier->weaponSelector->wantedKind == 2) soldier->weaponSelector->wantedKind = 1;
    soldier->DisableScopeView();
    if (overridePace) {
        // A negative savedPace means nothing is saved yet. Without this test the second update
        // would save the overriding pace as the original.
        if (savedPace < 0) savedPace = soldier->pace;
        if (!soldier->paceLocked) soldier->pace = pace;
    }
    soldier->goalPoint = target;
    soldier->closestGoalApproach = 998001.0f;

    if (const IAISoldierTeam* team = soldier->team) {
        const int32_t combat = team->GetCombatRule();
        // FireOnTheMove reads firing as the last update left it, before its result replaces that
        // value.
        if (combat == IAISoldierTeam::kSuppress ||
            (combat != IAISoldierTeam::kRecon && team->GetMovementRule() == IAISoldierTeam::kAdvanceAtAllCosts))
            firing = FireOnTheMove(soldier);
    }

    if (!subStack->IsEmpty()) {
        // The leg after the current group: the next point of the route.
        AIBehavior* current = subStack->Head();
        AIBehavior* following = current ? current->next : nullptr;
        // Each check protects the next step, and the last one makes the cast to LocationBehavior
        // valid.
        if (current && current->IsGeneric() && following && following->IsGeneric() && following->subStack &&
            !following->subStack->IsEmpty() && following->subStack->Head()->typeIndex == kTypeIndex) {
            soldier->nextWaypointPoint = static_cast<LocationBehavior*>(following->subStack->Head())->target;
            soldier->nextWaypointSet = true;
        }
        subStack->UpdateSoldier(soldier);
        // When the last walk in the sub-stack is gone, this behaviour ends too, without asking
        // IsReached itself.
        if (subStack->IsEmpty()) done = true;
    } else {
        if (next && next->typeIndex == kTypeIndex) {
            soldier->nextWaypointPoint = static_cast<LocationBehavior*>(next)->target;
            soldier->nextWaypointSet = true;
        }
        if (usePathSearch) {
            // False means that the search failed. The walk then ends just as on arrival, and done
            // does not tell the two apart.
            if (!PathStep(soldier)) done = true;
        } else if (SamePoint(soldier->eyePosition, target)) {
            done = true;
        } else {
            MoveStep(soldier, done);
        }
    }
    // The pace is given back only when the walk reports done here.
    if (done && overridePace && !soldier->paceLocked && savedPace >= 0) soldier->pace = savedPace;
}

void LocationBehavior::MoveStep(AISoldierController* soldier, bool& done)
{
    IAISoldierHuman* human = soldier->human;
    HvVector3 own = soldier->eyePosition;
    // The soldier is off its level and cannot be put back on it, so it backs away from a point
    // just ahead of itself.
    if (!human->ClampPointToLevel(own)) {
        soldier->BackAwayFrom(soldier->eyePosition + soldier->forward);
        return;
    }
    // The clamp moved the point, so the soldier first walks to the corrected place and heads for
    // the target in a later update.
    if (!SamePoint(own, soldier->eyePosition)) {
        soldier->MoveTo(own, false, nullptr);
        return;
    }
    if (!targetLevel) targetLevel = LevelAt(target);
    if (!targetLevel) {
        HvLog::Line(soldier->name.CStr(), ": level not found for ", "<", target.x, ", ", target.y, ", ", target.z,
                    ">");
        done = true;
        return;
    }
    // A copy, because the clamp can change its argument and the target must stay as given.
    HvVector3 checked = target;
    if (!human->ClampPointToLevel(checked)) {
        done = true;
        return;
    }
    if (IsReached(soldier)) {
        done = true;
        return;
    }
    Steer(soldier);
}

void LocationBehavior::Steer(AISoldierController* soldier)
{
    bool pressAction = false;
    if (soldier->human->IsStraightPathBlockedPressing(soldier->eyePosition, target, pressAction)) {
        // Only a switch: nothing moves in this update, and the next one goes to PathStep.
        usePathSearch = true;
        return;
    }
    ChooseManner(soldier);
    const HvVector3 approach(approachDirection.x, approachDirection.y, 0.0f);
    int32_t vehicleId = -1;
    if (manner == 1)
        vehicleId = soldier->SidestepLeftTo(target, &approach);
    else if (manner == 2)
        vehicleId = soldier->SidestepRightTo(target, &approach);
    else
        vehicleId = soldier->MoveTo(target, pressAction, &approach);
    // A standing vehicle in the way: walk round it.
    const float now = Now();
    // Keeps a vehicle that is still in the way from having a new detour pushed at each update.
    if (now - soldier->lastVehicleDetourTime > kVehicleDetourSeconds) {
        if (IAIVehicle* vehicle = AIVehicleController::FindStandingVehicle(vehicleId)) {
            bool inside = false;
            PushDetourAroundObject(subStack, soldier->eyePosition, target, vehicle, inside);
            // MoveInFormationBehavior reads this time too, and leaves its own sub-stack in place
            // for a while after a detour.
            soldier->lastVehicleDetourTime = now;
        }
    }
}

// Picks the plain walk (0) or a sidestep to the left (1) or right (2). A sidestep is chosen only
// for a short leg that is followed by a sharp turn.
void LocationBehavior::ChooseManner(AISoldierController* soldier)
{
    const AIBehavior* current = soldier->CurrentBehaviour();
    const bool alternate = AITeamWorld::Get().UsesAlternateMotions(soldier->humanId);
    if ((IsOutdoorLevel(soldier->level) && IsOutdoorLevel(targetLevel)) || soldier->avoiding ||
        (current && current->typeIndex == kRunForCoverType) || !alternate) {
        manner = 0;
        return;
    }
    // A sidestep once chosen is kept until one of the conditions above resets it, so the soldier
    // does not switch in mid-leg.
    if (manner != 0) return;
    const SimHumanState* state = soldier->human->GetState();
    if (!state || state->modeC != 3 || !soldier->nextWaypointSet) return;
    const HvVector3 toTarget = Flat(target - soldier->eyePosition);
    const float distance = Length(toTarget);
    if (!(distance > 0.5f && distance < 3.0f)) return;
    const HvVector3 dir = toTarget * (1.0f / distance);
    // The direction turned a quarter circle: (1, 0) becomes (0, 1).
    const HvVector3 left(-dir.y, dir.x, 0.0f);
    const HvVector3 e = soldier->nextWaypointPoint - target;
    // The next point is under about 0.35 from the target, too near to give a clear turn.
    if (e.LengthSquared() < 0.125f) return;
    const HvVector3 turn = Unit(Flat(e), HvVector3());
    const float side = turn.Dot(left);
    // 0.7071 is the cosine of 45 degrees. Heading along (1, 0) with the next point at (0, 2) from
    // the target, side is 1 and the soldier sidesteps right.
    if (side > 0.7071f)
        manner = 2;
    else if (side < -0.7071f)
        manner = 1;
}

// True means still searching or route ready; false means no usable route. The search is spread
// over updates by kSearchBudget.
bool LocationBehavior::PathStep(AISoldierController* soldier)
{
    if (!pathSearch_) {
        pathSearch_ = std::make_unique<AIPathSearch>();
        pathSearch_->Reset();
        HvVector3 start = soldier->eyePosition;
        // The search starts from a point on the level, which the eye position need not be.
        if (!soldier->human->ClampPointToLevel(start)) return false;
        if (!targetLevel) targetLevel = LevelAt(target);
        if (!pathSearch_->Start(start, target, soldier->level, targetLevel)) {
            pathSearch_->Reset();
            return false;
        }
    }
    bool complete = false;
    if (!pathSearch_->Step(kSearchBudget, complete)) {
        pathSearch_->Reset();
        return false;
    }
    // The soldier gets no move order from here while the search goes on.
    if (!complete) return true;
    // A route of exactly maxPathLength is refused as well.
    if (!(pathSearch_->GetPathLength() < maxPathLength)) {
        pathSearch_->Reset();
        return false;
    }
    // Pushed last leg first, so the first leg runs first.
    AIBehaviorStack* legs[3] = {pathSearch_->TakeStack2(), pathSearch_->TakeStack1(), pathSearch_->TakeStack0()};
    // Each leg is wrapped in a generic behaviour, the form UpdateSoldier looks for when it reads
    // the next waypoint. Missing legs are skipped.
    for (AIBehaviorStack* leg : legs)
        if (leg) subStack->PushFront(new AIBehavior(leg));
    pathSearch_->Reset();
    return true;
}

// Aims at a known contact and presses the trigger in bursts. The result becomes firing, so it also
// carries the burst state into the next call.
bool LocationBehavior::FireOnTheMove(AISoldierController* soldier)
{
    IAISoldierHuman* human = soldier->human;
    AIWeaponSelector* selector = soldier->weaponSelector.get();
    if (!soldier->HasPrimaryWeapon() || selector->wantedKind != 1) return false;
    selector->preferAutomatic = true;
    if (!selector->ready || human->IsStanceChangeBlocked()) return false;

    // At the default field of view this is 0.277778 of 180 degrees, or 50; half that view gives
    // 25. It does not fall below 5 degrees.
    const float halfAngle =
        std::fmax(human->GetFieldOfView() / SimHumanState::kDefaultFieldOfView * 0.277778f * kHvPi, kHvPi / 36.0f);
    AIFireTeamController* team = AIFireTeamOf(soldier);
    if (!team) return false;
    // Seen in the last 60 seconds: the search takes the earliest report time.
    const AIContact* contact =
        team->FindNearestContactInView(soldier->eyePosition, soldier->forward, halfAngle, Now() - 60.0f);
    if (!contact || contact->level != soldier->level) return false;
    // Under the suppress rule a remembered contact is enough; otherwise it must still exist and be
    // rated a threat.
    if (team->GetCombatRule() != IAISoldierTeam::kSuppress &&
        (!AITeamWorld::Get().Exists(contact->objectId) || !soldier->awareness->IsThreatLevel5(int32_t(contact->objectId))))
        return false;

    const HvVector3 aim = human->GetAimPoint();
    const HvVector3 d = contact->position - aim;
    const float flat = Length(Flat(d));
    // The flat distance is a divisor below, so a contact almost straight above or below is
    // refused.
    if (Length(d) > 50.0f || flat < 0.01f) return false;
    const SimHumanState* state = human->GetState();
    const HvVector3 facing = state ? state->facing : soldier->forward;
    const float facingFlat = Length(Flat(facing));
    // Keeps the direction the soldier faces and takes only the slope from the contact. A contact
    // 20 away and 2 lower gives z = -2 * 1 / 20 = -0.1 for a level facing of length 1.
    HvVector3 slope(facing.x, facing.y, d.z * facingFlat / flat);
    slope = Unit(slope, Unit(d, soldier->forward));
    const HvVector3 point = aim + slope * 10.0f;
    soldier->AimAt(point, true);
    // The friend check comes after AimAt, so a blocked soldier goes on aiming but holds fire. It
    // covers the 10 units up to the aim point, with a radius of 1.5.
    if (!AIIsLineClearOfFriends(soldier, point, halfAngle, 2.25f)) return false;

    const float now = Now();
    if (now > burstEndTime) {
        // Bursts and pauses share one timer. Returning false here clears firing, so calls are
        // refused until the pause of 2 to 4 has run out and a burst of 1 to 3 begins.
        if (firing) {
            burstEndTime = now + Random(2.0f, 4.0f);
            return false;
        }
        burstEndTime = now + Random(1.0f, 3.0f);
        const float k = float(AIWeaponSkillOf(soldier));
        // Higher skill shortens the first delay: the factor is 0.25 at skill 8 and 0.625 at skill
        // 4, so a draw of 0.2 becomes 0.125 there.
        fireDelay = Random(0.1f, 0.3f) * (0.25f + 0.75f * (1.0f - k / 8.0f));
    } else if (!firing) {
        return false;
    }
    // The delay is set once per burst and then stays below zero, so later updates of the burst
    // press again whenever the facing is reached.
    if (fireDelay < 0.0f && soldier->IsFacingReached()) soldier->PressUseItem();
    fireDelay -= Dt();
    return true;
}
