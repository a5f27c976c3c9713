// The team move: plans once, orders the members, watches the rules and
// decides arrival.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"

namespace {

constexpr int32_t kMotionSignalCrouched = 468; // "003_tcm_hndsg1"
constexpr int32_t kMotionSignal = 462;         // "003_tum_hndsg1"
constexpr int32_t kMotionBoundCrouched = 471;  // "003_tcm_hndsg5"
constexpr int32_t kMotionBound = 466;          // "003_tum_hndsg5"
constexpr uint16_t kMsgMoveReport = 424;

bool IsAIDriven(const AISoldierController* s) { return s && s->human && s->human->IsAIControlled(); }

// Weaker than IsAvailable: a living member who cannot take orders still counts, and the arrival
// tests wait for him.
bool IsPresent(const AISoldierController* s) { return s && s->human && !s->human->IsDestroyed(); }

// The two fields belong together; a closest approach kept from an earlier goal would mean nothing
// for the new one.
void SetGoal(AISoldierController* s, const HvVector3& point)
{
    s->goalPoint = point;
    s->closestGoalApproach = TeamLocationBehavior::kGoalApproachReset;
}

// The watch point of a covering member: its nearest contact, else the target.
HvVector3 WatchPointFor(AIFireTeamController* team, AISoldierController* s, const HvVector3& target)
{
    const AIContact* c = team->FindNearestContact(s->eyePosition, false);
    return c ? c->position : target;
}

} // namespace

// ---- validity

bool AIPlayerFollowsOrder(AIController* controller)
{
    // Controllers other than a fire team pass. Otherwise the first member with a human that the AI
    // does not control decides, and a team without one passes.
    if (!controller || !controller->IsFireTeam()) return true;
    auto* team = static_cast<AIFireTeamController*>(controller);
    for (AISoldierController* m : team->members) {
        if (!m || !m->human) continue;
        if (!m->human->IsAIControlled()) return !m->IsMovingAway();
    }
    return true;
}

bool TeamLocationBehavior::IsValidFor(AIController* controller)
{
    // Until a plan exists the order stands whatever the player does, so he has the chance to
    // receive it before moving away can cancel it.
    return !planned || AIPlayerFollowsOrder(controller);
}

// ---- the update

void TeamLocationBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& pushed)
{
    // Each update first corrects the mode, then plans if there is no valid plan, and otherwise
    // waits for the members to settle before it tests arrival, starts the second half of a bound
    // or drops the plan. Clearing planned is the common way to ask for new orders.
    done = false;
    AISoldierController* first = team->GetMember(0);
    // The first member supplies the company and platoon numbers; without him the move waits rather
    // than ends.
    if (!first || !first->human) return;
    const int32_t active = team->CountActiveMembers();
    AISoldierController* player = team->FindPlayerMember();

    if (pairMode) {
        if (player || active < 2) planned = pairMode = false;
    } else if (active == 2 && !team->autonomous) {
        if (!(planned && team->combatROE != orderedCombatRule)) pairMode = true;
    }
    // Bounding is for AI teams of at least two. The cleared plan is made anew further down in this
    // same update.
    if (bounding && (player || active < 2)) planned = bounding = false;
    // An available player takes the lead of a move, and the followers have to be ordered again to
    // follow him.
    if (!bounding && player && player->IsAvailable() && player != team->actingLeader) {
        planned = false;
        team->SetLeader(player);
    }
    // Lives for this update only. It keeps the plan made below from choosing a bound again right
    // after one was cancelled because a member stands in a level that is not tall.
    bool boundCancelled = false;
    if (bounding)
        for (AISoldierController* m : team->members)
            if (m && m->IsAvailable() && !m->levelIsTall) {
                bounding = planned = false;
                boundCancelled = true;
                break;
            }

    if (!planned) {
        for (AISoldierController* m : team->members)
            if (m && m->IsAvailable()) m->behaviours->Clear();
        // The plan remembers the rules it was made under, and later updates compare against them
        // to see whether it still applies.
        orderedMovementRule = team->movementROE;
        orderedCombatRule = team->combatROE;
        orderedThreatLevel = team->threatLevel;
        // Under the suppress rule a threat is needed as well. At threat 0 the team walks in
        // formation; a rise to 1 exceeds the remembered level and drops the plan, and the next one
        // bounds.
        bounding = (!player && !boundCancelled) &&
                   (orderedCombatRule == kCombatROERecon ||
                    (orderedCombatRule == kCombatROESuppress && team->threatLevel > 0));
        if (active < 2) bounding = false;
        // Formation 3 is swapped for 1 in a team of two and for 4 otherwise, unless keptFlag
        // protects it. The slots must be laid out again, as followers are sent to them.
        if (team->formationType == 3 && !team->keptFlag) {
            team->SetFormation(team->GetMemberCount() == 2 ? 1 : 4);
            team->LayOutFormation();
        }
        // True does not always mean planned: without an available leader Plan also returns true,
        // and the attempt is repeated on the next update.
        if (Plan(team, player, active)) {
            if (OrlAIMgr* mgr = OrlAIMgr::Existing())
                if (AIPlatoonController* p = mgr->GetPlatoon(first->human->GetCompanyNumber(),
                                                             first->human->GetPlatoonNumber()))
                    p->MakeTeamFirst(team);
            return;
        }
        if (debugLog) HvLog::Line(team->name.CStr(), ": WARNING -- this move command was invalid, ending team location command");
        // The target was refused, so the move ends here, and a requested report is still sent.
        done = true;
        if (reportWhenDone) PostMoveReport(team);
        return;
    }

    // Only a rise in threat counts; when it falls the plan is kept. The new plan is made on the
    // next update.
    if (team->combatROE != orderedCombatRule || team->movementROE != orderedMovementRule ||
        team->threatLevel > orderedThreatLevel) {
        planned = false;
        return;
    }
    if (subStack && !subStack->IsEmpty()) subStack->UpdateTeam(team);
    // Everything below expects members at rest. Until then only pace and stance are kept up to
    // date.
    if (!team->AreMembersSettled()) {
        SetMemberPace(team, player);
        return;
    }

    if (HasArrived(team)) {
        // The arrived members are emptied first, so no walk or cover order outlives the move.
        done = true;
        for (AISoldierController* m : team->members)
            if (m && m->IsAvailable()) m->behaviours->Clear();
        // A player's team next to a demolition point goes on with the charge.
        HvVector3 demolition;
        if (!team->autonomous && AITeamWorld::Get().FindDemolitionPoint(target, kDemolitionRadius, demolition) &&
            team->FindGrenadier()) {
            auto* action = new TeamDoActionBehavior();
            action->target = demolition;
            pushed = action;
        }
        if (!reportWhenDone) return;
        PostMoveReport(team);
        // The move report above goes out for each leg that asks for it, but the voice line and
        // team report wait until no further team move is queued behind this one.
        for (AIBehavior* b = next; b; b = b->next)
            if (b->typeIndex == kTypeIndex) return; // only the last leg makes the arrival calls
        team->SayVoice(2, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
        team->PostTeamReport(21);
        AITeamWorld& world = AITeamWorld::Get();
        for (AISoldierController* m : team->members)
            if (m && m->IsAvailable() && IsAIDriven(m) && world.IsOutdoor(m->level)) m->SetWantedStance(1, -0.01f);
        return;
    }

    // Second half of a bound: the leader has finished his probe short of the target and now covers
    // while the others come up to him. The flag makes this happen once for each plan.
    if (bounding && !boundStarted && active > 1) {
        if (AISoldierController* leader = team->actingLeader) {
            const HvVector3 facing = leader->human ? leader->human->GetBodyForward() : leader->forward;
            leader->behaviours->Clear();
            if (auto* cover = AINewCoverArea(WatchPointFor(team, leader, target), facing, kCoverArc))
                leader->behaviours->PushFront(cover);
            if (leader->human && !leader->human->HasMotionRequest() && leader->human->IsAIControlled()) {
                leader->lookActive = false;
                // Pushed over the cover, so the leader first waits for kSignalDelay while the hand
                // signal plays and then watches.
                auto* wait = new DelayBehavior();
                wait->duration = kSignalDelay;
                leader->behaviours->PushFront(wait);
                leader->human->RequestMotion(leader->human->GetStance() == 1 ? kMotionSignalCrouched : kMotionSignal,
                                             false);
            }
        }
        SendToFormationSpots(team);
        boundStarted = true;
        SetMemberPace(team, player);
        return;
    }

    // With both halves of a bound done and the target still too far, dropping the plan starts the
    // next one. The cycle of probe, settle, close up and settle repeats until the leader is near
    // enough.
    if (!IsLeaderNearTarget(team)) {
        AISoldierController* leader = team->actingLeader;
        // A player on his way sets his own speed, so his plan is left standing.
        const bool playerWalking = leader && leader->human && !leader->human->IsAIControlled() &&
                                   leader->CurrentType() == LocationBehavior::kTypeIndex;
        if (!playerWalking) planned = false;
    }
    SetMemberPace(team, player);
}

// ---- planning

bool TeamLocationBehavior::Plan(AIFireTeamController* team, AISoldierController* player, int32_t active)
{
    AISoldierController* leader = team->actingLeader;
    // Not reported as a failure, since false would end the whole move as invalid.
    if (!leader || !leader->IsAvailable()) return true;

    bool throwerLeads = false;
    // An investigation runs this move on its own subStack and may have made a grenade thrower the
    // leader. Choosing a point man would take the lead from him before the throw.
    if (AIBehavior* cur = team->Current(); cur && cur->typeIndex == TeamInvestigationBehavior::kTypeIndex) {
        auto* inv = static_cast<TeamInvestigationBehavior*>(cur);
        if (!leader->IsAvailable()) inv->leaderThrowsFirst = false;
        throwerLeads = inv->leaderThrowsFirst;
    }
    if (!player && !throwerLeads) {
        AISoldierController* point = ChoosePointMan(team);
        if (point && point != leader) {
            team->SetLeader(point);
            // The slots depend on who leads and where he stands, so they follow the change of
            // leader at once.
            team->AssignFormationSlots(point->eyePosition, target);
            leader = point;
        }
    }
    leader->behaviours->Clear();

    if (!bounding) {
        bool ok = false;
        LocationBehavior* walk = AINewLocation(target, ok);
        if (!ok) {
            // A record can come back although its target was refused. It was not pushed on any
            // stack, so it has to be released here.
            if (walk) walk->Release();
            return false;
        }
        leader->behaviours->PushFront(walk);
        SetGoal(leader, target);
        boundStarted = false;
        OrderFollowers(team);
    } else {
        float extra = kProbeDistance;
        if (pairMode) {
            // In a pair the rear man moves each time, which makes the two leapfrog. His probe is
            // lengthened by the gap between them: with a gap of 6 he goes kProbeDistance + 6 and,
            // if they are in line, ends kProbeDistance beyond his partner.
            if (AISoldierController* far = team->FindFarthestMember(target)) {
                team->SetLeader(far);
                leader = far;
            }
            AISoldierController* near = team->FindNearestMember(target);
            if (near && near != leader) extra = kProbeDistance + std::sqrt(near->eyePosition.DistanceSquared(leader->eyePosition));
        }
        auto* probe = new ProbeBehavior();
        probe->target = target;
        probe->probeDistance = extra;
        probe->breakOffOnContact = false;
        leader->behaviours->PushFront(probe);
        SetGoal(leader, target);
        if (active > 1) {
            if (!pairMode && leader->human && !leader->human->HasMotionRequest() && leader->human->IsAIControlled())
                leader->human->RequestMotion(leader->human->GetStance() == 1 ? kMotionBoundCrouched : kMotionBound,
                                             false);
            // Flattened to the ground plane. A target straight above or below leaves no direction,
            // and the fixed axis then avoids a division by zero.
            HvVector3 dir(target.x - leader->eyePosition.x, target.y - leader->eyePosition.y, 0.0f);
            const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
            dir = len > 0.0f ? HvVector3(dir.x / len, dir.y / len, 0.0f) : HvVector3(1.0f, 0.0f, 0.0f);
            // The others stay and watch while the leader goes ahead; they are brought up in the
            // second half.
            for (AISoldierController* m : team->members) {
                if (!m || m == leader || !m->IsAvailable()) continue;
                m->behaviours->Clear();
                if (auto* cover = AINewCoverArea(WatchPointFor(team, m, target), dir, kCoverArc))
                    m->behaviours->PushFront(cover);
            }
        }
    }
    planned = true;
    // A fresh plan begins with the leader's half again, so the next settled update may send the
    // others forward.
    boundStarted = false;
    return true;
}

AISoldierController* TeamLocationBehavior::ChoosePointMan(AIFireTeamController* team) const
{
    // In a level that is not tall the present leader keeps the lead. In a tall one, or without a
    // leader, the member nearest the target takes it.
    if (team->actingLeader && !team->actingLeader->levelIsTall) return team->actingLeader;
    return team->FindNearestMember(target);
}

void TeamLocationBehavior::OrderFollowers(AIFireTeamController* team)
{
    AISoldierController* leader = team->actingLeader;
    if (team->GetMemberCount() < 2 || !leader) return;
    leader->formationSlot = 0;
    // Slot 0 is the leader's, and the others are numbered from 1 without gaps. The number advances
    // even if no follow record could be had.
    uint32_t slot = 1;
    for (AISoldierController* m : team->members) {
        if (!m || m == leader || !m->IsAvailable()) continue;
        m->behaviours->Clear();
        MoveInFormationBehavior* follow = AINewFollow(leader);
        m->formationSlot = slot++;
        if (follow) m->behaviours->PushFront(follow);
        // The goal is the target of the move, not the member's place in the formation.
        SetGoal(m, target);
        m->lookActive = false;
    }
}

void TeamLocationBehavior::SendToFormationSpots(AIFireTeamController* team)
{
    AISoldierController* leader = team->actingLeader;
    if (team->GetMemberCount() < 2 || !leader) return;
    AITeamWorld& world = AITeamWorld::Get();
    for (AISoldierController* m : team->members) {
        if (!m || m == leader || !m->IsAvailable()) continue;
        m->behaviours->Clear();
        // A slot number outside the table falls back to 0, which keeps the index into
        // slotPositions valid.
        const uint32_t slot = m->formationSlot < uint32_t(AIFireTeamController::kMaxMembers) ? m->formationSlot : 0;
        HvVector3 spot = team->slotPositions[slot];
        // The leader's trail is the fallback for a bad slot. If the way between spot and trail
        // point is blocked, there is no floor, or the spot lies in no level, the member goes to
        // the trail point; otherwise the spot is set on the floor. Without a trail point for this
        // slot, the laid-out position is used as it is.
        if (int32_t(slot) < leader->GetTrailCount()) {
            const HvVector3 trail = leader->GetTrailPoint(int32_t(slot));
            HvSimLevel* trailLevel = leader->GetTrailLevel(int32_t(slot));
            const float height = 1.8f;
            float floor = 0.0f;
            if (world.IsStraightPathBlocked(spot, trail, trailLevel, height))
                spot = trail;
            else if (world.FloorHeightAt(trailLevel, spot, floor))
                spot.z = floor;
            else
                spot = trail;
            if (!world.FindLevelAt(spot)) spot = trail;
        }
        bool ok = false;
        LocationBehavior* run = AINewLocation(spot, ok); // a refused spot still gets its walk
        if (run) {
            run->overridePace = true;
            run->pace = 2;
            m->behaviours->PushFront(run);
        }
        SetGoal(m, spot);
        m->SetWantedStance(orderedCombatRule == kCombatROERecon ? 1 : 0, -0.01f);
        m->lookActive = false;
    }
}

// ---- arrival

bool TeamLocationBehavior::HasArrived(AIFireTeamController* team) const
{
    // A missing leader counts as arrived, so the move cannot hang without one.
    AISoldierController* leader = team->actingLeader;
    if (!leader) return true;
    if (leader->human && leader->eyePosition.DistanceSquared(target) > kLeaderArrival2) return false;
    // With a player in the lead his own arrival is enough; the followers are not waited for.
    if (leader->human && !leader->human->IsAIControlled()) return true;
    // During the second half of a bound the members run to fixed spots, so standing still is the
    // test and not their place in the formation.
    if (bounding && boundStarted) return AreMembersStill(team);
    for (AISoldierController* m : team->members) {
        if (!m || m == leader || !IsPresent(m)) continue;
        AIBehavior* cur = m->CurrentBehaviour();
        // A follower in formation knows himself whether he is in place. One with another behaviour
        // is measured against his slot.
        if (cur && cur->typeIndex == MoveInFormationBehavior::kTypeIndex) {
            if (!static_cast<MoveInFormationBehavior*>(cur)->atPlace) return false;
        } else {
            const uint32_t slot = m->formationSlot < uint32_t(AIFireTeamController::kMaxMembers) ? m->formationSlot : 0;
            if (m->eyePosition.DistanceSquared(team->slotPositions[slot]) > kFollowerSettle2) return false;
        }
    }
    return true;
}

bool TeamLocationBehavior::IsLeaderNearTarget(AIFireTeamController* team) const
{
    AISoldierController* leader = team->actingLeader;
    // True without a leader, so the caller does not drop the plan over a distance that cannot be
    // measured.
    if (!leader || !leader->human) return true;
    return leader->eyePosition.DistanceSquared(target) <= kLeaderArrival2;
}

bool TeamLocationBehavior::AreMembersStill(AIFireTeamController* team) const
{
    // Type indexes that count as movement. They are compared with the front behaviour of each
    // member present, the leader included.
    static constexpr int32_t kMoving[] = {1, 3, 22, 23, 7};
    for (AISoldierController* m : team->members) {
        if (!IsPresent(m)) continue;
        const int32_t type = m->CurrentType();
        for (int32_t t : kMoving)
            if (type == t) return false;
    }
    return true;
}

// ---- pace and stance

void TeamLocationBehavior::SetMemberPace(AIFireTeamController* team, AISoldierController* player)
{
    const int32_t active = team->CountActiveMembers();
    // In the first half of a bound the leader probes and the others cover, so pace and stance are
    // left alone until the others move up.
    if (bounding) {
        if (!boundStarted || active < 2) return;
    } else if (active < 1) {
        return;
    }
    auto runAndCopy = [&](AISoldierController* model) {
        const int32_t stance = model->human ? model->human->GetStance() : 0;
        for (AISoldierController* m : team->members) {
            if (!m || m == model || !m->IsAvailable()) continue;
            if (!m->paceLocked) m->pace = 2;
            m->SetWantedStance(stance, g_HvRandom.RangeFloat(0.25f, 0.75f));
        }
    };
    // A player sets the stance for everyone else. Next comes a leader clearing a room with a
    // grenade, and only without either does each member get his own values.
    if (player) {
        runAndCopy(player);
        return;
    }
    AISoldierController* leader = team->actingLeader;
    if (leader) {
        const int32_t type = leader->CurrentType();
        if (type == FragRoomBehavior::kTypeIndex || type == FlashbangRoomBehavior::kTypeIndex) {
            runAndCopy(leader);
            return;
        }
    }
    for (AISoldierController* m : team->members) {
        if (!m) continue;
        if (m->surrendered) {
            m->SetWantedStance(0, -0.01f);
        } else if (!bounding && orderedCombatRule == kCombatROERecon) {
            if (!m->paceLocked) m->pace = 1;
            m->SetWantedStance(1, -0.01f);
        } else if (m->IsAvailable() && !(bounding && boundStarted && m == leader)) {
            const int32_t alert = m->human ? m->human->GetAlertLevel() : 0;
            // Alert 3 at threat 0 gives pace 2. At threat 1 the same member drops to pace 1,
            // unless the rule is to advance at all costs.
            const bool hurry = alert == 3 && (team->threatLevel == 0 || team->movementROE == kMovementROEAdvanceAtAllCosts);
            if (!m->paceLocked) m->pace = hurry ? 2 : 1;
            if (orderedCombatRule == kCombatROERecon)
                m->SetWantedStance(1, -0.01f);
            else
                m->SetWantedStance(m->suppressionLevel == 0 ? 0 : 1, -0.01f);
        }
    }
}

void TeamLocationBehavior::PostMoveReport(AIFireTeamController* team) const
{
    AISoldierController* first = team->GetMember(0);
    if (!first || !first->human) return;
    HvGameMessage* m = HvGameMessage::Create(kMsgMoveReport);
    if (!m) return;
    const int32_t company = first->human->GetCompanyNumber();
    // The parameters are added by position: company, platoon, fire team. Whoever reads the message
    // depends on that order.
    m->AddParam(HvInt::Create(company));
    m->AddParam(HvInt::Create(first->human->GetPlatoonNumber()));
    m->AddParam(HvInt::Create(first->human->GetFireTeamNumber()));
    m->SetRecipients(AITeamWorld::Get().GetCompanyPlayerMask(company));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
    // Gives up this method's own reference, whether or not there was a manager to post the
    // message.
    m->Release();
}

// ---- the soldier behaviours the team behaviours hand out

LocationBehavior* AINewLocation(const HvVector3& target, bool& ok)
{
    // There are two kinds of failure: null means no record was available, and a record with ok
    // false means the target was refused. In the second case the caller still holds the record and
    // must push or release it.
    LocationBehavior* b = OrlAIMgr::GetInstance()->AllocLocationBehavior();
    if (!b) {
        ok = false;
        return nullptr;
    }
    ok = AITeamWorld::Get().SetLocationTarget(b, target);
    return b;
}

CoverAreaBehavior* AINewCoverArea(const HvVector3& watchPoint, const HvVector3& direction, float arc)
{
    CoverAreaBehavior* b = OrlAIMgr::GetInstance()->AllocCoverAreaBehavior();
    // Null is a normal answer here, so each caller tests the result before pushing it.
    if (!b) return nullptr;
    b->watchPoint = watchPoint;
    b->watchDirection = direction;
    b->arc = arc;
    return b;
}

MoveInFormationBehavior* AINewFollow(AISoldierController* leader)
{
    MoveInFormationBehavior* b = OrlAIMgr::GetInstance()->AllocMoveInFormationBehavior();
    // The result can be null even with a valid leader, and without a leader the record comes back
    // with none set.
    if (b && leader) b->SetLeader(leader);
    return b;
}
