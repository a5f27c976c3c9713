// The probe behaviour: bounds from cover to cover toward a point, with short
// watch pauses toward it while under fire.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "world/HvCoverPoint.h"
#include "world/HvSimScene.h"

using namespace aisoldier;

// Lays out a route once, as cover legs followed by a walk to the target, and then runs it from
// subStack while stance and pace follow the suppression level. Watch pauses go in front of the
// route, so the remaining legs stay queued behind them. It ends on contact, once distanceWalked
// passes probeDistance, or when subStack runs empty. Contact is ignored only for a team told to
// advance at all costs with breakOffOnContact unset.
bool ProbeBehavior::MayBeBrokenOff(const AISoldierController* soldier) const
{
    const IAISoldierTeam* team = soldier ? soldier->team : nullptr;
    return breakOffOnContact || !team || team->GetMovementRule() != IAISoldierTeam::kAdvanceAtAllCosts;
}

void ProbeBehavior::BuildRoute(AISoldierController* soldier)
{
    subStack->Clear();
    HvVector3 cur = soldier->eyePosition;
    HvSimLevel* lvl = soldier->level;
    if (Length(target - cur) > kMinimumLegDistance) {
        HvSimScene* scene = HvSimScene::Get();
        HvSimLevel* spotLevel = nullptr;
        const HvCoverPoint* spot =
            HvSimScene::FindCoverNearSegment(scene, cur, lvl, target, kLegSpacing, kLegSpacing, spotLevel);
        float walked = 0.0f;
        int32_t legs = 0;
        // The length is tested before a leg is added, so the last leg may overshoot. With
        // probeDistance 50 and spots 30 apart, walked goes 0, 30, 60 and two legs are queued.
        while (spot && walked < probeDistance) {
            auto* leg = new RunForCoverBehavior();
            // Must precede SetCover, which shifts the cover position away from threatPoint.
            leg->threatPoint = target;
            leg->SetCover(soldier, spot, spotLevel);
            subStack->Append(leg);
            // The cap also ends the loop if the search keeps returning one spot, since walked
            // would then stop growing.
            if (++legs >= kMaxLegs) break;
            walked += Length(cur - spot->position);
            cur = spot->position;
            lvl = spotLevel;
            spot = HvSimScene::FindCoverNearSegment(scene, cur, lvl, target, kLegSpacing, kLegSpacing, spotLevel);
        }
    }
    if (LocationBehavior* walk = OrlAIMgr::GetInstance()->AllocLocationBehavior()) {
        AITeamWorld::Get().SetLocationTarget(walk, target);
        subStack->Append(walk);
    }
}

void ProbeBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    if (!soldier) return;
    // Checked before the route is built, so a soldier already in contact never starts walking.
    if (MayBeBrokenOff(soldier) && soldier->awareness && soldier->awareness->GetTargetCount() > 0) {
        subStack->Clear();
        done = true;
        return;
    }
    if (soldier->human) {
        // Sums actual movement, detours included, and not progress toward the target.
        const HvVector3 m = soldier->human->GetVelocity() * Dt();
        if (std::fabs(m.x) > 1e-6f || std::fabs(m.y) > 1e-6f || std::fabs(m.z) > 1e-6f) distanceWalked += Length(m);
    }
    if (distanceWalked > probeDistance) done = true;
    const float now = Now();
    if (!started) {
        started = true;
        BuildRoute(soldier);
        nextWatchTime = 0.0f;
        lastWatchPosition = soldier->eyePosition;
        watching = false;
    }
    static constexpr int32_t kStance[4] = {0, 0, 1, 1};
    static constexpr int32_t kPace[4] = {1, 2, 2, 1};
    // Clamped because it indexes the four-entry tables: -1 reads entry 0, giving stance 0 and pace
    // 1, and 7 reads entry 3, giving stance 1 and pace 1.
    const int32_t level = soldier->suppressionLevel < 0 ? 0 : soldier->suppressionLevel > 3 ? 3 : soldier->suppressionLevel;
    stance = kStance[level];
    if (!soldier->paceLocked) soldier->pace = kPace[level];

    const IAISoldierTeam* team = soldier->team;
    const AIBehavior* current = subStack->IsEmpty() ? nullptr : subStack->GetAt(0);
    if (team && !team->IsAutonomous() && team->GetCombatRule() == IAISoldierTeam::kRecon) {
        stance = 1;
        watching = false;
    } else if (stance == 0 || (current && current->typeIndex == CoverAreaBehavior::kTypeIndex)) {
        // A running pause, or upright: the flag stays.
    } else if (watching || soldier->suppressionLevel == 3) {
        watching = false;
    } else if (now > nextWatchTime ||
               soldier->eyePosition.DistanceSquared(lastWatchPosition) > kWatchDistanceSquared) {
        if (CoverAreaBehavior* pause = OrlAIMgr::GetInstance()->AllocCoverAreaBehavior()) {
            // A target straight above or below leaves no flat direction; the soldier's own heading
            // is used then, and the X axis if that is vertical too.
            const HvVector3 h = Unit(Flat(target - soldier->eyePosition), Unit(Flat(soldier->forward), HvVector3(1, 0, 0)));
            pause->endTime = now + kWatchPause;
            pause->watchDirection = h;
            pause->watchPoint = soldier->eyePosition + h * kWatchReach;
            pause->arc = kWatchArc;
            subStack->PushFront(pause);
            watching = true;
        }
        // Set even when no pause could be allocated, so the next attempt waits for the interval or
        // for enough movement.
        nextWatchTime = now + kWatchPause + kWatchInterval;
        lastWatchPosition = soldier->eyePosition;
        soldier->ReleaseSpot();
    } else {
        watching = false;
    }
    // Watching lowers the stance number by one, not below 0, so a crouched soldier rises to look.
    const int32_t s = watching ? (stance - 1 < 0 ? 0 : stance - 1) : stance;
    soldier->SetWantedStance(s, -0.01f);
    if (!subStack->IsEmpty()) subStack->UpdateSoldier(soldier);
    if (subStack->IsEmpty()) done = true;
}
