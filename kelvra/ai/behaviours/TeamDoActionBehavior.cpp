// The team's demolition action: the member with an explosive places the
// charge, the others guard.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvRandom.h"

bool TeamDoActionBehavior::IsValidFor(AIController* controller)
{
    return AIPlayerFollowsOrder(controller);
}

// Random point at the given distance from centre and at the same height. The angle runs from 0 to
// pi, so y is never below the centre's: a distance of 5 at pi/2 gives centre + (0, 5, 0).
HvVector3 TeamDoActionBehavior::GuardPoint(const HvVector3& centre, float distance)
{
    const float a = g_HvRandom.RangeFloat(0.0f, 3.14159265f);
    return centre + HvVector3(std::cos(a), std::sin(a), 0.0f) * distance;
}

// Gives the charge to one member and guard posts around the target to the other available ones,
// then watches the carrier until the charge is placed. Without a carrier the order ends before any
// guard is sent.
void TeamDoActionBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    // Everybody has stopped: order again.
    if (team->AreMembersIdle()) started = false;
    // The id brings the man back when the pointer is null.
    if (!actor && actorId >= 0)
        if (OrlAIMgr* mgr = OrlAIMgr::Existing()) actor = mgr->GetSoldierController(uint32_t(actorId));
    if (started) {
        if (actor) {
            if (!actor->IsAvailable()) started = false;
            AIBehavior* current = actor->CurrentBehaviour();
            // Something else is on top of his stack, so the order waits and leaves it alone.
            if (!current || current->typeIndex != PlaceDemoChargeBehavior::kTypeIndex) return;
            if (static_cast<PlaceDemoChargeBehavior*>(current)->phase == kChargePlaced) {
                actor->behaviours->Clear();
                // He guards from around his own position, while the others were posted around the
                // target.
                if (CoverAreaBehavior* cover =
                        AINewCoverArea(GuardPoint(actor->eyePosition, kActorDistance), HvVector3(1, 0, 0), kArc))
                    actor->behaviours->PushFront(cover);
                done = true;
                return;
            }
        }
        // An unavailable carrier has cleared started, so control goes on and the charge is handed
        // out again.
        if (started) return;
    }
    started = true;
    actor = team->FindGrenadier();
    if (!actor) {
        done = true;
        return;
    }
    actorId = int32_t(actor->humanId);
    auto* charge = new PlaceDemoChargeBehavior();
    charge->location = target;
    actor->behaviours->Clear();
    actor->behaviours->PushFront(charge);
    for (AISoldierController* m : team->members) {
        if (!m || m == actor || !m->IsAvailable()) continue;
        m->behaviours->Clear();
        if (CoverAreaBehavior* cover = AINewCoverArea(GuardPoint(target, kGuardDistance), HvVector3(1, 0, 0), kArc))
            m->behaviours->PushFront(cover);
    }
}
