// The fights for what a fire team guards: the zone of its patrol or defence,
// and the vehicle it escorts. Both run on the engagement's sub-stack and find
// the guarded task as the behaviour behind the engagement on the team's own
// stack, again at every update; neither holds a pointer to it.
#include <cfloat>
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AINamedWorld.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIIsWithinCone.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AIVehicleController.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"

namespace {

float Now()
{
    const HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

// The fire goes to the front of the stack, ahead of what the soldier was doing, and its end time
// is drawn at random so that members do not all stop together.
void PushSuppress(AISoldierController* m, const HvVector3& p)
{
    auto* s = new SuppressBehavior();
    s->mode = 1;
    s->targetPoint = p;
    s->endTime = Now() + g_HvRandom.RangeFloat(kAIDefendSuppressMin, kAIDefendSuppressMax);
    m->behaviours->PushFront(s);
}

// When no location behaviour can be had, nothing is pushed and the soldier goes on with the rest
// of its stack.
void PushRun(AISoldierController* m, const HvVector3& p, bool overridePace)
{
    bool ok = false;
    if (LocationBehavior* walk = AINewLocation(p, ok)) {
        walk->overridePace = overridePace;
        walk->pace = 2;
        m->behaviours->PushFront(walk);
    }
}

// Tells whom Reassign may use. A member still running to its post has the run in front of its
// cover behaviour, so it does not count until the run is gone.
bool IdleOrCovering(AISoldierController* m)
{
    return m->behaviours->IsEmpty() || m->CurrentType() == CoverAreaBehavior::kTypeIndex;
}

// The behaviour behind the engagement on the team's own stack.
AIBehavior* Guarded(AIFireTeamController* team) { return team->behaviours ? team->behaviours->GetAt(1) : nullptr; }

} // namespace

// Pushes in reverse order of execution: the cover area at the bottom, the run for cover above it
// and, by chance, suppressive fire on top. The stack is not cleared here; both Deploy methods do
// that first.
void AIFightFromHere(AISoldierController* m, const HvVector3& p, float arc, float& chance)
{
    if (CoverAreaBehavior* cover = AINewCoverArea(p, HvVector3(1.0f, 0.0f, 0.0f), arc)) m->behaviours->PushFront(cover);
    auto* run = new RunForCoverBehavior();
    run->threatPoint = p;
    run->searchRadius = kAIDefendCoverRadius;
    m->behaviours->PushFront(run);
    if (g_HvRandom.RangeFloat(0.0f, 1.0f) < chance && m->IsLineOfFireClear(p, kAIDefendSpread)) {
        PushSuppress(m, p);
        // The caller passes the same chance for one member after another, and each fire ordered
        // halves it. From 0.8 it falls to 0.4 and then 0.2, so part of the team moves while a few
        // shoot. A member without a clear line leaves it unchanged.
        chance *= 0.5f;
    }
}

// ---- zone

std::deque<AIPlatoonWaypoint>* DefendZoneBehavior::FindZonePosts(AIFireTeamController* team)
{
    AIBehavior* b = team ? Guarded(team) : nullptr;
    if (!b) return nullptr;
    // The guarded behaviour's own list is returned, not a copy, so posts assigned here are seen by
    // that behaviour too. The pointer is good for the current update only. The type check is what
    // makes the cast valid.
    if (b->typeIndex == TeamPatrolZoneBehavior::kTypeIndex) return &static_cast<TeamPatrolZoneBehavior*>(b)->coverPoints;
    if (b->typeIndex == TeamDefendZoneBehavior::kTypeIndex) return &static_cast<TeamDefendZoneBehavior*>(b)->coverPoints;
    return nullptr;
}

void DefendZoneBehavior::Post(AISoldierController* m, AIPlatoonWaypoint& w)
{
    // The old post is freed before the new one is claimed. When both are the same post, the
    // reverse order would leave it marked as free with the soldier on it.
    if (m->startWaypoint) const_cast<AIPlatoonWaypoint*>(m->startWaypoint)->assignedObject = -1;
    w.assignedObject = int32_t(m->humanId);
    m->SetStartPathPoint(&w);
    // The watch point lies kWatchDistance ahead of the post along its facing. This behaviour is
    // pushed before the run, so the soldier runs to the post first and covers from it afterwards.
    if (CoverAreaBehavior* cover =
            AINewCoverArea(w.position + w.facing * kWatchDistance, HvVector3(1.0f, 0.0f, 0.0f), w.halfAngle))
        m->behaviours->PushFront(cover);
    PushRun(m, w.position, true);
}

// Picks the post nearest to the soldier whose cone of view holds t, or null. An assignedObject of
// -1 marks a free post; the soldier's own post is also allowed, so it may stay where it is.
AIPlatoonWaypoint* DefendZoneBehavior::FindPostFacing(std::deque<AIPlatoonWaypoint>& posts, AISoldierController* m,
                                                      const HvVector3& t)
{
    AIPlatoonWaypoint* best = nullptr;
    float bestD2 = FLT_MAX;
    for (AIPlatoonWaypoint& p : posts) {
        if (p.assignedObject != -1 && p.assignedObject != int32_t(m->humanId)) continue;
        if (!AIIsWithinCone(t, p.position, p.facing, p.halfAngle)) continue;
        const float d2 = p.position.DistanceSquared(m->eyePosition);
        if (d2 < bestD2) {
            bestD2 = d2;
            best = &p;
        }
    }
    return best;
}

// Picks the nearest free post on the way to the threat, or null. The soldier's own post is not
// accepted here, because the aim is to move it forward.
AIPlatoonWaypoint* DefendZoneBehavior::FindPostToward(std::deque<AIPlatoonWaypoint>& posts, AISoldierController* m,
                                                      const HvVector3& t)
{
    const HvVector3 at = m->eyePosition;
    const float threat2 = at.DistanceSquared(t);
    // A threat this close needs no advance, and the test comes before the division by the
    // distance.
    if (threat2 < kNearThreat2) return nullptr;
    const HvVector3 n = (t - at) * (1.0f / std::sqrt(threat2));
    AIPlatoonWaypoint* best = nullptr;
    float bestD2 = FLT_MAX;
    for (AIPlatoonWaypoint& p : posts) {
        if (p.assignedObject != -1) continue;
        const float d2 = p.position.DistanceSquared(at);
        // A post must lie ahead, beyond the kForward2 distance and nearer to the soldier than the
        // threat. With the soldier at the origin and the threat at (30, 0), a post at (10, 5)
        // gives a dot product of 10 and 125 against 900; one at (-5, 0) lies behind and is passed
        // over. The negated comparisons also reject a NaN distance.
        if ((p.position - at).Dot(n) <= 0.0f || !(d2 > kForward2) || !(d2 < threat2)) continue;
        if (!AIIsWithinCone(t, p.position, p.facing, p.halfAngle)) continue;
        if (d2 < bestD2) {
            bestD2 = d2;
            best = &p;
        }
    }
    return best;
}

// Gives each available member a fresh stack: a post that faces its nearest contact if one is free,
// otherwise a fight from where it stands. Posts are claimed as the loop goes, so earlier members
// choose first.
void DefendZoneBehavior::Deploy(AIFireTeamController* team, std::deque<AIPlatoonWaypoint>& posts)
{
    chance = kFirstChance;
    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable()) continue;
        m->behaviours->Clear();
        const AIContact* c = team->FindNearestContact(m->eyePosition, false);
        if (c)
            if (AIPlatoonWaypoint* w = FindPostFacing(posts, m, c->position)) {
                Post(m, *w);
                continue;
            }
        // Without a contact the member fights towards a point kFallback ahead of it.
        const HvVector3 p = c ? c->position : m->eyePosition + m->forward * kFallback;
        AIFightFromHere(m, p, kMemberArc, chance);
    }
}

// Moves one member forward and lets others cover the move with fire. The one chosen is the idle or
// covering member whose nearest contact is farthest off: with distances of 20, 45 and 30 it is the
// second, and its contact becomes the target for all.
void DefendZoneBehavior::Reassign(AIFireTeamController* team, std::deque<AIPlatoonWaypoint>& posts)
{
    AISoldierController* farthest = nullptr;
    HvVector3 t;
    float most = 0.0f;
    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable() || !IdleOrCovering(m)) continue;
        const AIContact* c = team->FindNearestContact(m->eyePosition, false);
        if (!c) continue;
        const float d2 = m->eyePosition.DistanceSquared(c->position);
        if (d2 > most) {
            most = d2;
            farthest = m;
            t = c->position;
        }
    }
    if (!farthest) return;
    if (AIPlatoonWaypoint* w = FindPostToward(posts, farthest, t)) {
        farthest->behaviours->Clear();
        Post(farthest, *w);
    } else {
        // Without a post on the way, only a member with courage above kCourage runs at the contact
        // itself. Otherwise the review ends here and no supporting fire is ordered.
        if (farthest->courage <= kCourage) return;
        PushRun(farthest, t, true);
    }
    int32_t given = 0;
    for (AISoldierController* m : team->members) {
        if (given >= kSupporters) break;
        if (!m || m == farthest || !m->IsAvailable() || !IdleOrCovering(m)) continue;
        const AIPlatoonWaypoint* w2 = m->startWaypoint;
        // Supporters fire from the post they hold, so the target must lie within that post's cone
        // and their line of fire must be clear.
        if (!w2 || !AIIsWithinCone(t, w2->position, w2->facing, w2->halfAngle)) continue;
        if (!m->IsLineOfFireClear(t, kAIDefendSpread)) continue;
        PushSuppress(m, t);
        ++given;
    }
}

void DefendZoneBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*&)
{
    done = false;
    // The posts are looked up again at each update because the guarded behaviour may have left the
    // stack. Its absence, or another type in its place, ends the fight.
    std::deque<AIPlatoonWaypoint>* posts = FindZonePosts(team);
    if (!posts) {
        done = true;
        return;
    }
    const float now = Now();
    if (!started) {
        Deploy(team, *posts);
        started = true;
        nextTime = now + g_HvRandom.RangeFloat(kFirstReviewMin, kFirstReviewMax);
    }
    if (now >= nextTime) {
        nextTime = now + g_HvRandom.RangeFloat(kReviewMin, kReviewMax);
        Reassign(team, *posts);
    }
}

// ---- vehicle

void DefendVehicleBehavior::ReleaseVehicle()
{
    // The counterpart of the Suspend() call in UpdateTeam. The controller is found by id, so a
    // vehicle that is gone, or was not found yet, is passed over.
    if (AIVehicleController* c = AINamedWorld::Get().FindVehicleController(vehicleObjectId)) c->Resume();
}

void DefendVehicleBehavior::Deploy(AIFireTeamController* team)
{
    AISoldierController* leader = team->actingLeader;
    if (!leader) return;
    const AIContact* lc = team->FindNearestContact(leader->eyePosition, false);
    // The leader's contact, or a point ahead of the leader, is the starting value for the whole
    // team.
    HvVector3 p = lc ? lc->position : leader->eyePosition + leader->forward * kFallback;
    chance = kFirstChance;
    for (AISoldierController* m : team->members) {
        if (!m || !m->IsAvailable()) continue;
        m->behaviours->Clear();
        // p carries over from one member to the next, so a member without a contact fights towards
        // the last one found before it.
        if (const AIContact* c = team->FindNearestContact(m->eyePosition, false)) p = c->position;
        AIFightFromHere(m, p, kArc, chance);
    }
}

void DefendVehicleBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*&)
{
    done = false;
    AIBehavior* escort = team ? Guarded(team) : nullptr;
    if (!escort || escort->typeIndex != EscortVehicleBehavior::kTypeIndex) {
        done = true;
        return;
    }
    // The vehicle is found by name once, then by id at every update: a
    // vehicle or controller that has gone ends the fight.
    AINamedWorld& world = AINamedWorld::Get();
    AINamedObject v;
    bool found = false;
    // The name is used only until an object that is a vehicle turns up. From then on the id is
    // used, so another object given the same name cannot take its place.
    if (vehicleObjectId < 0) {
        const HvString& name = static_cast<EscortVehicleBehavior*>(escort)->vehicleName;
        found = name.Length() != 0 && world.FindByName(name, v) && v.vehicle;
        if (found) vehicleObjectId = v.id;
    } else {
        found = world.FindById(vehicleObjectId, v) && v.vehicle;
    }
    AIVehicleController* controller = found ? world.FindVehicleController(vehicleObjectId) : nullptr;
    if (!controller) {
        done = true;
        return;
    }
    const float now = Now();
    // The vehicle is suspended once, before the members get their orders. ReleaseVehicle is needed
    // to set it going again.
    if (!started) {
        started = true;
        controller->Suspend();
        Deploy(team);
        nextTime = now + g_HvRandom.RangeFloat(kPeriodMin, kPeriodMax);
    }
    if (now >= nextTime) nextTime = now + g_HvRandom.RangeFloat(kPeriodMin, kPeriodMax);
}
