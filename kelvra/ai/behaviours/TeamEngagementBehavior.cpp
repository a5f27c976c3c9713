// The fire team's fight (the engagement, choosing one of five fighting
// behaviours) and the open fight it chooses outdoors.
#include <cmath>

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

// With no clock the time reads 0, so the callers can do arithmetic on it without a null test of
// their own.
float Now()
{
    const HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

} // namespace

// ---- engagement

bool TeamEngagementBehavior::IsDefendingZone() const
{
    // Looks at the front of subStack alone, which is where the first update puts the chosen fight.
    // A null or empty subStack gives false.
    AIBehavior* cur = subStack && !subStack->IsEmpty() ? subStack->GetAt(0) : nullptr;
    return cur && cur->typeIndex == DefendZoneBehavior::kTypeIndex;
}

bool TeamEngagementBehavior::IsDefendingVehicle() const
{
    AIBehavior* cur = subStack && !subStack->IsEmpty() ? subStack->GetAt(0) : nullptr;
    return cur && cur->typeIndex == DefendVehicleBehavior::kTypeIndex;
}

// Does nothing unless the front fight is a vehicle defence, so both ways out of the engagement can
// call it blindly. The type test is also what makes the downcast valid.
void TeamEngagementBehavior::ReleaseVehicle()
{
    AIBehavior* cur = subStack && !subStack->IsEmpty() ? subStack->GetAt(0) : nullptr;
    if (cur && cur->typeIndex == DefendVehicleBehavior::kTypeIndex) static_cast<DefendVehicleBehavior*>(cur)->ReleaseVehicle();
}

// Common end for a finished fight and for a lost enemy. Members who are not available keep their
// behaviours.
void TeamEngagementBehavior::Finish(AIFireTeamController* team)
{
    ReleaseVehicle();
    for (AISoldierController* m : team->members)
        if (m && m->IsAvailable()) m->ClearBehaviours();
}

// The order of the tests is the priority: an interrupted vehicle escort wins over a zone order,
// and both win over the question of who is indoors. The caller takes over the new object by
// pushing it on subStack.
AIBehavior* TeamEngagementBehavior::ChooseFight(AIFireTeamController* team, AIBehavior* interrupted,
                                                const AIContact* contact)
{
    AISoldierController* leader = team->actingLeader;
    const int32_t before = interrupted ? interrupted->typeIndex : -1;
    if (before == EscortVehicleBehavior::kTypeIndex) {
        team->followUpEngagement = true;
        return new DefendVehicleBehavior();
    }
    AIPlatoonController* platoon = nullptr;
    if (OrlAIMgr* mgr = OrlAIMgr::Existing(); mgr && leader && leader->human)
        platoon = mgr->GetPlatoon(leader->human->GetCompanyNumber(), leader->human->GetPlatoonNumber());
    // A patrol turns into a zone defence only if its platoon has waypoints, while a zone defence
    // needs no platoon. A patrol whose platoon lookup failed falls through to the indoor and
    // outdoor cases.
    if ((before == TeamPatrolZoneBehavior::kTypeIndex && platoon && !platoon->waypoints.empty()) ||
        before == TeamDefendZoneBehavior::kTypeIndex) {
        team->followUpEngagement = true;
        return new DefendZoneBehavior();
    }
    AITeamWorld& world = AITeamWorld::Get();
    const bool leaderOutdoors = leader && world.IsOutdoor(leader->level);
    // Without a contact (the team lost it between the push and this first
    // update) the leader's room alone decides: outdoors the team fights in
    // the open, indoors it holds the structure. There is no structure to
    // attack without a contact inside it.
    if (leaderOutdoors && (!contact || world.IsOutdoor(contact->level))) {
        // The open fight is the one choice that starts with this flag down; it raises the flag
        // itself once the threat level passes 1 or the run for cover is over.
        team->followUpEngagement = false;
        return new OpenFightBehavior();
    }
    team->followUpEngagement = true;
    // An outdoor leader who gets here has a contact that is indoors, so the team attacks the
    // structure. An indoor leader defends, wherever the contact is.
    if (leaderOutdoors) return new AttackStructureBehavior();
    return new DefendStructureBehavior();
}

void TeamEngagementBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    AISoldierController* leader = team->actingLeader;
    // Without a leader able to act, the engagement ends at once. The vehicle is released here
    // because this exit does not go through Finish.
    if (!leader || !leader->IsAvailable()) {
        done = true;
        ReleaseVehicle();
        return;
    }
    if (!started) {
        started = true;
        // Raises members below alert level 3 and leaves the others alone. The fight chosen here
        // gets its first update on the next call, because this one returns after the push.
        for (AISoldierController* m : team->members)
            if (m && m->human && m->human->GetAlertLevel() < 3) m->SetAlertLevel(3);
        const AIContact* c = team->FindNearestContact(leader->eyePosition, false);
        if (AIBehavior* fight = ChooseFight(team, next, c)) subStack->PushFront(fight);
        return;
    }
    if (!subStack->IsEmpty()) subStack->UpdateTeam(team);
    // Tested after the fight's own update, so a fight that empties the stack ends the engagement
    // in the same call.
    if (subStack->IsEmpty()) {
        done = true;
        Finish(team);
        return;
    }
    // Both conditions must hold, so losing sight for less than kContactTimeout keeps the fight
    // going. The fight is still on subStack here, which is why Finish can find a vehicle to
    // release.
    if (team->contacts.empty() && Now() - team->lastContactTime > kContactTimeout) {
        done = true;
        Finish(team);
    }
}

// ---- open fight

HvVector3 OpenFightBehavior::ThreatPoint(AIFireTeamController* team, AISoldierController* member)
{
    // Measured from the member's own eyes, so two members may be given different threats.
    if (const AIContact* c = team->FindNearestContact(member->eyePosition, false)) return c->position;
    // The doorway toward the threat needs the room's doorway search, which
    // the AI does not reach yet: the team's last contact position stands in.
    return team->lastContactPosition;
}

// Only the front behaviour of each available member counts; a run waiting beneath something else
// is not seen. A team with nobody available gives true.
bool OpenFightBehavior::NobodyReacting(AIFireTeamController* team)
{
    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable()) continue;
        const int32_t type = m->CurrentType();
        if (type == RunForCoverBehavior::kTypeIndex || type == SuppressBehavior::kTypeIndex) return false;
    }
    return true;
}

namespace {

// When no cover record can be had, the member's stack stays as it is.
void Watch(AISoldierController* m, const HvVector3& point, float arc)
{
    if (auto* cover = AINewCoverArea(point, HvVector3(1.0f, 0.0f, 0.0f), arc)) m->behaviours->PushFront(cover);
}

// Goes in front of whatever the member has, which resumes after it. The end is an absolute time: 5
// seconds ordered at time 100 end at 105.
void Suppress(AISoldierController* m, const HvVector3& point, float seconds)
{
    auto* s = new SuppressBehavior();
    s->mode = 1;
    s->targetPoint = point;
    s->endTime = Now() + seconds;
    m->behaviours->PushFront(s);
}

void RunForCover(AIFireTeamController* team)
{
    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable()) continue;
        // The stack is cleared before the contact is looked up, so a member without a contact is
        // left idle; the later phases give idle members a point to watch.
        m->behaviours->Clear();
        const AIContact* c = team->FindNearestContact(m->eyePosition, false);
        if (!c) continue;
        // The search radius (30.01) is the run's own: its record carries none.
        auto* run = new RunForCoverBehavior();
        run->threatPoint = c->position;
        m->behaviours->PushFront(run);
    }
}

} // namespace

void OpenFightBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    // No contacts freezes the phases and their timers. This behaviour does not set done itself;
    // the engagement ends it by timeout.
    if (team->contacts.empty()) return;
    const bool allCosts = team->movementROE == kMovementROEAdvanceAtAllCosts;
    const float now = Now();

    // Phase 0 sends the team running, 1 and 2 wait for the runs to end (2 under a threat level
    // above 1), and 3 repeats the advance by turns.
    if (phase == 0) {
        if (team->actingLeader) startPoint = team->actingLeader->eyePosition;
        if (team->threatLevel > 1) {
            team->followUpEngagement = true;
            phase = 2;
            RunForCover(team);
            if (!team->silencedFireNoticed && g_HvRandom.RangeFloat(0.0f, 1.0f) < 0.8f) {
                if (const AIContact* latest = team->GetLatestContact()) {
                    const HvVector3 p = latest->position;
                    AISoldierController* m = team->FindNearestMember(p);
                    // Pushed after RunForCover, so this one member fires for 3 to 7 seconds and
                    // then makes the run that lies beneath.
                    if (m && m->IsLineOfFireClear(p, kPi / 6.0f)) Suppress(m, p, g_HvRandom.RangeFloat(3.0f, 7.0f));
                }
            }
            team->silencedFireNoticed = false;
        } else {
            phase = 1;
            RunForCover(team);
        }
        return;
    }

    if (phase == 1 || phase == 2) {
        // A member whose run has ended has an empty stack and is set to watch its threat. Members
        // still running are left alone.
        for (AISoldierController* m : team->members)
            if (m && m->IsAvailable() && m->behaviours->IsEmpty()) Watch(m, ThreatPoint(team, m), kPi / 6.0f);
        if (phase == 1) {
            if (NobodyReacting(team)) {
                team->followUpEngagement = true;
                phase = 3;
                nextTime = now + g_HvRandom.RangeFloat(2.0f, 5.0f);
            } else if (team->threatLevel > 1) {
                phase = 2;
                team->followUpEngagement = true;
            }
        } else if (NobodyReacting(team)) {
            phase = 3;
            nextTime = now + g_HvRandom.RangeFloat(2.0f, 5.0f);
        }
        return;
    }

    if (phase != 3 || !(now > nextTime)) return;
    nextTime = now + g_HvRandom.RangeFloat(1.0f, 2.0f);
    // Links one member to the next in the loop: when one gets an advance, the next eligible one
    // covers it and the flag drops. With four idle members who may all advance, the first and
    // third go and the second and fourth cover.
    bool advancerChosen = false;
    HvVector3 advancerThreat;
    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable()) continue;
        AIBehavior* cur = m->CurrentBehaviour();
        // Only idle or covering members take new orders, so a probe or suppression under way is
        // not cut short.
        if (!m->behaviours->IsEmpty() && (!cur || cur->typeIndex != CoverAreaBehavior::kTypeIndex)) continue;
        if (advancerChosen) {
            advancerChosen = false;
            m->behaviours->Clear();
            Watch(m, advancerThreat, kPi / 6.0f);
            if (m->IsLineOfFireClear(advancerThreat, kPi / 6.0f))
                Suppress(m, advancerThreat, g_HvRandom.RangeFloat(2.0f, 4.0f));
            continue;
        }
        const HvVector3 p = ThreatPoint(team, m);
        bool heldBack = false;
        bool order = false;
        if (m->suppressionLevel == AISoldierController::kDefinitelySuppressed && !allCosts) {
            // A heavily suppressed member stays and watches, but still sets the flag so that the
            // next member fires on his threat.
            heldBack = advancerChosen = order = true;
        } else if (m->eyePosition.DistanceSquared(p) > 4.0f) {
            HvVector3 n = p - m->eyePosition;
            const float len = std::sqrt(n.LengthSquared());
            if (len > 0.0f) n = n * (1.0f / len);
            const HvVector3 e = startPoint - m->eyePosition;
            // Limits the advance. A member may go while the start point lies toward the threat
            // from him, or while he is within 30 units of it. With the start at 0 and the threat
            // at 100, a member at 20 goes (400 < 900) and one at 35 does not (1225).
            if (n.x * e.x + n.y * e.y + n.z * e.z > 0.0f || e.LengthSquared() < 900.0f) advancerChosen = order = true;
        }
        // A member already watching within 2 units of the same threat keeps his cover instead of
        // having it rebuilt on each round.
        if (!order && cur && cur->typeIndex == CoverAreaBehavior::kTypeIndex &&
            static_cast<CoverAreaBehavior*>(cur)->watchPoint.DistanceSquared(p) <= 4.0f)
            continue;
        m->behaviours->Clear();
        Watch(m, p, kPi / 12.0f);
        // The probe is pushed over the watch, so the member moves first and watches from where he
        // ends up.
        if (advancerChosen && !heldBack) {
            auto* probe = new ProbeBehavior();
            probe->target = p;
            m->behaviours->PushFront(probe);
        }
        if (advancerChosen) advancerThreat = p;
    }
}
