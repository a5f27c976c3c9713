// The run-for-cover behaviour: find a free spot hidden from the threat,
// reserve it, run there crouched, then stay and watch the threat.
#include <cmath>
#include <functional>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "world/HvCoverPoint.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"

using namespace aisoldier;

namespace {

// Picks a spot, queues one walk to it, and settles once the walk has ended, with coverFound and
// walkStarted recording the stage reached. SetCover may be called beforehand, as the probe does
// for its legs, and the search is then skipped. A failed search, or a walk that stops short of the
// spot, falls back to TakeCoverHere, which crouches the soldier where it is and makes that its
// goal.
constexpr float kWatchSpread = kHvPi / 4.0f;
constexpr float kWatchInterval = 3.0f;

void WatchThreat(AISoldierController* soldier, const HvVector3& threat)
{
    const HvVector3 d = threat - soldier->eyePosition;
    // Closer than 0.01 units there is no usable direction, so the look-around is left as it was.
    if (d.LengthSquared() > 0.0001f)
        soldier->StartLookAround(Unit(d, soldier->forward), kWatchSpread, kWatchInterval);
}

} // namespace

void RunForCoverBehavior::SetCover(AISoldierController* soldier, const HvCoverPoint* spot, HvSimLevel* spotLevel)
{
    // coverFound stays false on a null spot, so UpdateSoldier will still search.
    if (!spot) return;
    coverFound = true;
    coverPosition = spot->position;
    if (spot->reach > 0.0f) {
        const HvSceneSettings* settings = HvSceneSettings::Get();
        const float clearance = settings ? settings->bodyRadius : 0.35f;
        // Flat direction from the threat through the spot, so threatPoint must be set before this
        // call. With reach 0.5 and the fallback clearance 0.35, the soldier stands 0.85 units
        // beyond the spot. A threat directly above or below gives no shift.
        const HvVector3 away = Unit(Flat(spot->position - threatPoint), HvVector3());
        coverPosition = spot->position + away * (clearance + spot->reach);
        // Lowered onto the spot's own level (the floor the soldier will
        // stand on), from 5 units up; a point beside that floor keeps its
        // height.
        HvVector3 floor;
        if (spotLevel && spotLevel->FloorPointAt(coverPosition + HvVector3(0.0f, 0.0f, 5.0f), floor))
            coverPosition = floor;
    }
    crouchAtCover = spot->firstFlag != 0;
    coverLevel = spotLevel;
    int32_t index = -1;
    // Only a spot of the level's own list is reserved there: a spot beside a
    // vehicle belongs to no level, and a pointer is compared with the list's
    // bounds before it is taken as an index into it.
    if (spotLevel && spotLevel->coverPoints.Count() > 0) {
        const HvCoverPoint* first = &spotLevel->coverPoints[0];
        const HvCoverPoint* end = first + spotLevel->coverPoints.Count();
        // std::less orders pointers into different arrays consistently, which the built-in
        // comparison does not promise.
        if (!std::less<const HvCoverPoint*>()(spot, first) && std::less<const HvCoverPoint*>()(spot, end))
            index = int32_t(spot - first);
    }
    // Comes last because it passes the shifted and lowered position. With index still -1 the
    // soldier runs there without a reservation.
    if (soldier && index >= 0) soldier->ReservePathPoint(spotLevel, index, coverPosition);
}

void RunForCoverBehavior::TakeCoverHere(AISoldierController* soldier)
{
    soldier->SetWantedStance(1, -0.01f);
    // Puts the closest approach back to 998001, so progress toward the earlier goal is not carried
    // over to the new one.
    soldier->closestGoalApproach = 999.0f * 999.0f;
    soldier->goalPoint = soldier->eyePosition;
    WatchThreat(soldier, threatPoint);
}

void RunForCoverBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    if (!soldier) return;
    AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
    if (!coverFound) {
        // Applies just when no cover was given in advance; a soldier already holding a cover point
        // has nothing to look for.
        if (soldier->GetHeldCoverPoint()) {
            done = true;
            return;
        }
        soldier->ReleaseSpot();
        HvSimLevel* spotLevel = nullptr;
        const HvCoverPoint* spot = nullptr;
        const int32_t company = soldier->human ? soldier->human->GetCompanyNumber() : -1;
        // False only for a fire team guarding a vehicle; a soldier with no fire team gets true.
        const bool wrecksOnly = !(fireTeam && fireTeam->IsGuardingVehicle());
        OrlAIMgr* ai = OrlAIMgr::GetInstance();
        if (ai->FindCover(soldier->eyePosition, soldier->level, &threatPoint, spotLevel, spot, searchRadius, company,
                          wrecksOnly)) {
            SetCover(soldier, spot, spotLevel);
        } else {
            TakeCoverHere(soldier);
            done = true;
            return;
        }
    }
    if (!walkStarted) {
        walkStarted = true;
        LocationBehavior* walk = OrlAIMgr::GetInstance()->AllocLocationBehavior();
        // walkStarted is already true, so if allocation fails the next update finds subStack empty
        // and goes straight to the arrival test.
        if (!walk) return;
        walk->SetTarget(coverPosition, coverLevel);
        const float d2 = soldier->eyePosition.DistanceSquared(coverPosition);
        const float d = d2 <= 0.01f ? d2 : std::sqrt(d2);
        // Allows a fifth more than the straight distance plus 3 units: a spot 10 away gets a limit
        // of 15. For very close spots d stays squared, which hardly matters beside the 3.
        walk->maxPathLength = 1.2f * d + 3.0f;
        subStack->PushFront(walk);
        return;
    }
    if (!subStack->IsEmpty()) {
        if (!soldier->paceLocked) {
            const IAISoldierTeam* team = soldier->team;
            const bool careful = team && !team->IsAutonomous() && team->GetCombatRule() == IAISoldierTeam::kRecon &&
                                 team->GetHoldOnContactArmed();
            soldier->pace = careful ? 1 : 2;
        }
        soldier->SetWantedStance(1, -0.01f);
        subStack->UpdateSoldier(soldier);
        // Returns even if the walk has just finished, so settling happens on the following update.
        return;
    }
    done = true;
    if (crouchAtCover) soldier->SetWantedStance(1, -0.01f);
    // Being near is not enough: on another level, such as the floor above, the position could be
    // close without being reached.
    if (soldier->level == coverLevel &&
        soldier->eyePosition.DistanceSquared(coverPosition) <= kArrivalRadius * kArrivalRadius) {
        soldier->ReserveSpot(crouchAtCover);
    } else {
        soldier->ReleaseSpot();
        TakeCoverHere(soldier);
    }
    if (!soldier->paceLocked) soldier->pace = 1;
    WatchThreat(soldier, threatPoint);
}
