// The fire-team behaviours that stop a team and put it into cover (the hold,
// the team suppress, the scatter from a grenade) and the investigation run.
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"

namespace {

float Now()
{
    const HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

RunForCoverBehavior* NewRunForCover(const HvVector3& threat, float radius)
{
    auto* run = new RunForCoverBehavior();
    run->threatPoint = threat;
    run->searchRadius = radius;
    return run;
}

bool IsAIHuman(const AISoldierController* m)
{
    return m && m->human && m->human->IsAIControlled();
}

} // namespace

// ---- investigation

void TeamInvestigationBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    if (team->threatLevel > 0) {
        done = true;
        return;
    }
    if (!started) {
        if (!AITeamWorld::Get().FindLevelAt(target)) {
            done = true;
            return;
        }
        subStack->Clear();
        auto* move = new TeamLocationBehavior();
        move->target = target;
        subStack->PushFront(move);
        for (AISoldierController* m : team->members) {
            if (!m) continue;
            if (!m->paceLocked) m->pace = 2;
            m->CancelAmbientAnimation();
            m->behaviours->Clear();
        }
        started = true;
        if (leaderThrowsFirst) {
            if (AISoldierController* thrower = team->FindNearestArmedMember(target, 1))
                team->SetLeader(thrower);
            else
                leaderThrowsFirst = false;
        }
    }
    AISoldierController* leader = team->actingLeader;
    if (leader && leader->CurrentType() == FragLocationBehavior::kTypeIndex) return;
    if (leaderThrowsFirst) {
        if (leader && leader->IsAvailable() && leader->keptFlag3 && leader->CountAmmo() >= 1) {
            const float d2 = leader->eyePosition.DistanceSquared(target);
            if (d2 < kThrowNear2) {
                leaderThrowsFirst = false;
            } else if (d2 < kThrowFar2) {
                auto* frag = new FragLocationBehavior();
                frag->target = target;
                frag->level = nullptr;
                leader->behaviours->PushFront(frag);
                leaderThrowsFirst = false;
                return;
            }
        } else {
            leaderThrowsFirst = false;
        }
    }
    if (subStack->IsEmpty()) return;
    subStack->UpdateTeam(team);
    if (!subStack->IsEmpty()) return;
    for (AISoldierController* m : team->members)
        if (m && !m->paceLocked) m->pace = 1;
    done = true;
}

// ---- hold

bool TeamHoldBehavior::IsValidFor(AIController* controller)
{
    return AIPlayerFollowsOrder(controller);
}

void TeamHoldBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    if (team->movementROE == kMovementROEAdvanceAtAllCosts) done = true;
    if (!done && team->movementROE == kMovementROEAdvance) {
        done = true;
        for (AISoldierController* m : team->members)
            if (m) m->behaviours->Clear();
        return;
    }
    if (started) return;
    started = true;
    const float now = Now();

    AISoldierController* suppressor = nullptr;
    const AIContact* latest = nullptr;
    if (!team->autonomous && team->combatROE == kCombatROESuppress && team->CountActiveMembers() > 1) {
        latest = team->GetLatestContact();
        if (latest) {
            suppressor = team->FindAutomaticWeaponMember();
            if (!suppressor) {
                suppressor = team->FindNearestMember(latest->position);
                if (!IsAIHuman(suppressor)) suppressor = nullptr;
            }
        }
    }
    const bool probe = !team->autonomous && IsAIHuman(team->actingLeader) && team->combatROE != kCombatROERecon &&
                       !team->contacts.empty();

    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable()) continue;
        m->behaviours->Clear();
        if (takeCover) {
            HvVector3 p = m->eyePosition;
            if (m == suppressor) {
                p = latest->position;
            } else if (!team->contacts.empty()) {
                if (const AIContact* c = team->FindNearestContact(m->eyePosition, true)) p = c->position;
            } else {
                team->GetInvestigationPoint(p);
            }
            if (probe) {
                if (g_HvRandom.RangeFloat(0.0f, 1.0f) > 0.5f) {
                    auto* pr = new ProbeBehavior();
                    pr->target = p;
                    pr->probeDistance = kProbeDistance;
                    m->behaviours->PushFront(pr);
                }
                if (auto* cover = AINewCoverArea(OpenFightBehavior::ThreatPoint(team, m), HvVector3(1, 0, 0), kArc)) {
                    cover->endTime = now + g_HvRandom.RangeFloat(1.0f, 3.0f);
                    m->behaviours->PushFront(cover);
                }
            }
            m->behaviours->PushFront(NewRunForCover(p, kCoverRadius));
            if (m == suppressor && m->IsLineOfFireClear(latest->position, 3.14159265f / 6.0f)) {
                auto* s = new SuppressBehavior();
                s->mode = 1;
                s->targetPoint = p;
                s->endTime = now + g_HvRandom.RangeFloat(3.0f, 7.0f);
                m->behaviours->PushFront(s);
            }
        }
        m->goalPoint = m->eyePosition;
        m->closestGoalApproach = 998001.0f;
    }
}

// ---- team suppress

void TeamSuppressBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    if (team->contacts.empty()) return;
    if (phase == 0) {
        team->followUpEngagement = true;
        phase = 1;
        for (AISoldierController* m : team->members) {
            if (!m || !m->IsAvailable()) continue;
            m->behaviours->Clear();
            if (const AIContact* c = team->FindNearestContact(m->eyePosition, false))
                m->behaviours->PushFront(NewRunForCover(c->position, kCoverRadius));
        }
        return;
    }
    if (phase != 1) return;
    for (AISoldierController* m : team->members)
        if (m && m->IsAvailable() && m->behaviours->IsEmpty())
            if (auto* cover = AINewCoverArea(OpenFightBehavior::ThreatPoint(team, m), HvVector3(1, 0, 0), kArc))
                m->behaviours->PushFront(cover);
    if (OpenFightBehavior::NobodyReacting(team)) phase = 2;
}

// ---- scatter

void ScatterBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    if (!started) {
        started = true;
        for (AISoldierController* m : team->members) {
            if (!m || !m->IsAvailable() || !IsAIHuman(m) || m->IsNonCombatant()) continue;
            m->behaviours->Clear();
            if (auto* cover = AINewCoverArea(watchPoint, HvVector3(1, 0, 0), kArc)) {
                cover->automaticStance = false;
                m->behaviours->PushFront(cover);
            }
            auto* run = new RunForCoverBehavior();
            run->threatPoint = dangerPoint;
            m->behaviours->PushFront(run);
        }
    }
    if (Now() > endTime) done = true;
}
