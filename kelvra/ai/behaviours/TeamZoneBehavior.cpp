// The zone patrol (random walks inside the zone) and the zone defence
// (members posted at the zone's cover points).
#include <algorithm>
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

float Now()
{
    const HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

// The distance is three-dimensional even without heightBand, so a circle acts as a sphere: with
// radius 5, a point 3 to the side and 4 above the centre is exactly 5 away and lies outside.
// heightBand further demands less than 1 of height difference.
bool InCircles(const std::vector<AIZoneCircle>& circles, const HvVector3& p, bool heightBand)
{
    for (const AIZoneCircle& c : circles) {
        if (!(std::sqrt(p.DistanceSquared(c.centre)) < c.radius)) continue;
        if (!heightBand || std::fabs(p.z - c.centre.z) < 1.0f) return true;
    }
    return false;
}

// Points on the edge are outside. Without heightBand the height is ignored altogether; with it,
// the height is compared with minimum.z, not with the span up to maximum.z.
bool InBoxes(const std::vector<AIZoneBox>& boxes, const HvVector3& p, bool heightBand)
{
    for (const AIZoneBox& b : boxes) {
        if (!(p.x > b.minimum.x && p.x < b.maximum.x && p.y > b.minimum.y && p.y < b.maximum.y)) continue;
        if (!heightBand || std::fabs(p.z - b.minimum.z) < 1.0f) return true;
    }
    return false;
}

} // namespace

// ---- the zone

template <class Derived, uint16_t Id, int32_t Type>
void AIZoneBehaviorOf<Derived, Id, Type>::AddBox(const HvVector3& a, const HvVector3& b)
{
    // Corners may come in any order in x and y, but z is not sorted: (5, 1, 0) and (2, 4, 3) give
    // minimum (2, 1, 0) and maximum (5, 4, 3). The height of the first corner is thus the level
    // InBoxes measures from.
    AIZoneBox box;
    box.minimum = HvVector3(std::min(a.x, b.x), std::min(a.y, b.y), a.z);
    box.maximum = HvVector3(std::max(a.x, b.x), std::max(a.y, b.y), b.z);
    this->boxes.push_back(box);
}

// Appends a post for each mission cover point that the derived class's own IsInZone accepts, and
// returns how many were added. Members hold raw pointers into coverPoints, so growing the vector
// while posts are taken could leave those pointers dangling.
template <class Derived, uint16_t Id, int32_t Type>
int32_t AIZoneBehaviorOf<Derived, Id, Type>::BuildCoverPoints()
{
    std::vector<AIMissionCoverPoint> points;
    AITeamWorld::Get().GetMissionCoverPoints(points);
    int32_t added = 0;
    for (const AIMissionCoverPoint& cp : points) {
        if (!static_cast<const Derived*>(this)->IsInZone(cp.position)) continue;
        AIPlatoonWaypoint post;
        post.position = cp.position;
        const float dx = cp.directionPoint.x - cp.position.x, dy = cp.directionPoint.y - cp.position.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        // A direction point almost on top of the position gives no usable direction, and dividing
        // by d would blow up, so a random facing is taken.
        if (d < 0.01f) {
            const float a = g_HvRandom.RangeFloat(0.0f, kTwoPi);
            post.facing = HvVector3(std::cos(a), std::sin(a), 0.0f);
        } else {
            post.facing = HvVector3(dx / d, dy / d, 0.0f);
        }
        // The farther the direction point, the narrower the arc: a distance of 5 gives 25 * 0.02 *
        // pi, a quarter turn, while 9 or more gives 0.02 * pi, under 4 degrees. The clamp keeps
        // the arc above zero and below a full turn.
        const float clamped = std::clamp(d, 0.1f, 9.0f);
        post.halfAngle = (10.0f - clamped) * (10.0f - clamped) * 3.14159265f * 0.02f;
        post.kind = cp.flag;
        post.priority = 0;
        // -1 marks a free post; PostMember searches for this value.
        post.assignedObject = -1;
        post.number = cp.id;
        post.zonePost = true;
        coverPoints.push_back(post);
        ++added;
    }
    return added;
}

// The member templates are defined in this source file, so a further zone type needs its own
// instantiation here or its calls will not link.
template class AIZoneBehaviorOf<TeamPatrolZoneBehavior, 123, 33>;
template class AIZoneBehaviorOf<TeamDefendZoneBehavior, 175, 53>;

// ---- patrol

bool TeamPatrolZoneBehavior::IsInZone(const HvVector3& point) const
{
    return InCircles(circles, point, false) || InBoxes(boxes, point, false);
}

bool TeamPatrolZoneBehavior::ReadFields(std::istream& in)
{
    if (!AIBehaviorOf::ReadFields(in)) return false;
    coverPoints.clear();
    BuildCoverPoints();
    return true;
}

// Draws one random point and tests it; out is written only on success. The zone must have at least
// one shape, since with n = 0 the clamp's bounds would be reversed, and leader must not be null.
bool TeamPatrolZoneBehavior::TryPoint(AISoldierController* leader, const HvVector3& start, HvVector3& out) const
{
    const int32_t n = int32_t(circles.size() + boxes.size());
    int32_t index = n <= 1 ? 0 : int32_t(g_HvRandom.RangeFloat(0.0f, float(n)));
    index = std::clamp(index, 0, n - 1);
    HvVector3 candidate;
    // One index runs over the circles and then the boxes: with two circles and three boxes, index
    // 3 is the second box.
    if (index < int32_t(circles.size())) {
        const AIZoneCircle& c = circles[size_t(index)];
        const float a = g_HvRandom.RangeFloat(0.0f, kTwoPi);
        const float r = g_HvRandom.RangeFloat(0.0f, c.radius);
        candidate = HvVector3(c.centre.x + r * std::cos(a), c.centre.y + r * std::sin(a), 0.0f);
    } else {
        const AIZoneBox& b = boxes[size_t(index) - circles.size()];
        candidate = HvVector3(g_HvRandom.RangeFloat(b.minimum.x, b.maximum.x),
                              g_HvRandom.RangeFloat(b.minimum.y, b.maximum.y), 0.0f);
    }
    // The point starts 1 above the leader's floor so that the drop has room to find a floor at
    // about that height.
    candidate.z = start.z + 1.0f;
    AITeamWorld& world = AITeamWorld::Get();
    if (!world.DropToLevelFloor(leader->level, candidate)) return false;
    HvVector3 checked = candidate;
    if (!leader->human || !leader->human->ClampPointToLevel(checked)) return false;
    // If the clamp moved the point, its floor may differ, so it is lifted and dropped again.
    if (checked.x != candidate.x || checked.y != candidate.y || checked.z != candidate.z) {
        candidate = checked + HvVector3(0.0f, 0.0f, 1.0f);
        if (!world.DropToLevelFloor(leader->level, candidate)) return false;
    }
    // Points within 3 of the start (9 is the square) are too close to be worth a walk.
    if (!(candidate.DistanceSquared(start) > 9.0f)) return false;
    if (world.IsStraightPathBlocked(start, candidate, leader->level, 1.8f)) return false;
    out = candidate;
    return true;
}

// Members' start points may refer to elements of coverPoints, which die with this object, so they
// are reset first. The team is dereferenced here and must still exist.
TeamPatrolZoneBehavior::~TeamPatrolZoneBehavior()
{
    if (team_)
        for (AISoldierController* m : team_->members) {
            if (!m || !m->startWaypoint) continue;
            for (const AIPlatoonWaypoint& post : coverPoints)
                if (m->startWaypoint == &post) m->SetStartPathPoint(nullptr);
        }
}

void TeamPatrolZoneBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    team_ = team;
    const float now = Now();
    // A negative nextTime marks the first update.
    if (nextTime < 0.0f) {
        BuildCoverPoints();
        nextTime = now + g_HvRandom.RangeFloat(3.0f, 10.0f);
    }
    team->investigationAllowed = true;
    if (!team->keptFlag) team->SetFormation(team->GetMemberCount() == 2 ? 1 : 3);
    AISoldierController* leader = team->actingLeader;
    if (!leader) return;
    if (!subStack->IsEmpty()) {
        subStack->UpdateTeam(team);
        if (!subStack->IsEmpty()) return;
        nextTime = now + g_HvRandom.RangeFloat(2.0f, 10.0f);
        leader->idlePatience = -1.0f;
    }
    if (!(now > nextTime)) return;
    // The timer is set before the search, so five failed attempts cost a wait of 20 to 30 rather
    // than a new search on the next update. After a successful walk the shorter pause above
    // replaces it.
    nextTime = now + g_HvRandom.RangeFloat(20.0f, 30.0f);
    // A zone of no shape has no point to pick: the patrol stands.
    if (circles.empty() && boxes.empty()) {
        if (!emptyZoneLogged) HvLog::Line(team->name.CStr(), ": patrol zone has no circle and no box");
        emptyZoneLogged = true;
        return;
    }
    HvVector3 start = leader->eyePosition;
    float floor = 0.0f;
    if (!leader->level || !AITeamWorld::Get().FloorHeightAt(leader->level, start, floor)) return;
    start.z = floor;
    for (int32_t attempt = 0; attempt < 5; ++attempt) {
        HvVector3 point;
        if (!TryPoint(leader, start, point)) continue;
        subStack->Clear();
        for (AISoldierController* m : team->members)
            if (m) m->behaviours->Clear();
        auto* move = new TeamLocationBehavior();
        move->target = point;
        subStack->PushFront(move);
        return;
    }
}

// ---- defence

TeamDefendZoneBehavior::~TeamDefendZoneBehavior()
{
    FreePosts();
}

bool TeamDefendZoneBehavior::IsInZone(const HvVector3& point) const
{
    return InCircles(circles, point, true) || InBoxes(boxes, point, true);
}

bool TeamDefendZoneBehavior::ReadFields(std::istream& in)
{
    // Posts are released while the old coverPoints still exist; the list is left empty, which
    // makes the next UpdateTeam build it anew.
    FreePosts();
    return AIBehaviorOf::ReadFields(in);
}

// The order matters: the pointers are compared with the posts' addresses, so members are detached
// before the vector is cleared.
void TeamDefendZoneBehavior::FreePosts()
{
    if (team_)
        for (AISoldierController* m : team_->members) {
            if (!m || !m->startWaypoint) continue;
            for (const AIPlatoonWaypoint& post : coverPoints)
                if (m->startWaypoint == &post) m->SetStartPathPoint(nullptr);
        }
    coverPoints.clear();
}

void TeamDefendZoneBehavior::PostMember(AIFireTeamController* team, AISoldierController* member)
{
    // The old post is given up before the availability test, so a member who can no longer serve
    // does not block it. It also becomes a candidate in the search below.
    for (AIPlatoonWaypoint& post : coverPoints)
        if (member->startWaypoint == &post) {
            post.assignedObject = -1;
            member->SetStartPathPoint(nullptr);
        }
    if (!member->IsAvailable() || coverPoints.empty()) return;
    const int32_t count = int32_t(coverPoints.size());
    int32_t i = std::clamp(int32_t(g_HvRandom.RangeFloat(0.0f, float(count))), 0, count - 1);
    AIPlatoonWaypoint* free = nullptr;
    // The search starts at a random post and wraps round: with four posts and a start at 2 it
    // tries 2, 3, 0, 1. If none is free the member keeps his present behaviours.
    for (int32_t k = 0; k < count; ++k, i = (i + 1) % count)
        if (coverPoints[size_t(i)].assignedObject == -1) {
            free = &coverPoints[size_t(i)];
            break;
        }
    if (!free) return;
    member->behaviours->Clear();
    // The cover is pushed first and the run second, so the run lies in front and the member
    // reaches the post before watching from it.
    if (auto* cover = AINewCoverArea(free->position + free->facing * 3.0f, HvVector3(1.0f, 0.0f, 0.0f), free->halfAngle))
        member->behaviours->PushFront(cover);
    bool ok = false;
    if (LocationBehavior* run = AINewLocation(free->position, ok)) {
        run->overridePace = true;
        run->pace = 2;
        member->behaviours->PushFront(run);
    }
    free->assignedObject = int32_t(member->humanId);
    member->SetStartPathPoint(free);
    if (!member->paceLocked) member->pace = 2;
    member->SetAlertLevel(3);
    (void)team;
}

void TeamDefendZoneBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    // FreePosts works on the stored team_, so it must run before the new team replaces it.
    if (team_ != team) {
        FreePosts();
        team_ = team;
    }
    if (coverPoints.empty() && BuildCoverPoints() == 0) {
        done = true;
        return;
    }
    team->investigationAllowed = false;
    const float now = Now();
    if (nextTime < 0.0f) {
        nextTime = now + g_HvRandom.RangeFloat(5.0f, 15.0f);
        for (AISoldierController* m : team->members)
            if (m) PostMember(team, m);
        return;
    }
    if (now < nextTime) return;
    nextTime = now + g_HvRandom.RangeFloat(5.0f, 10.0f);
    // With four members, each one in cover has a chance of 0.5 / 4 = 0.125 per round, so on
    // average at most half a member changes post this way. Members with no behaviour are posted at
    // once; those still running are left alone.
    const float bound = team->members.empty() ? 0.0f : 0.5f / float(team->members.size());
    for (AISoldierController* m : team->members) {
        if (!m) continue;
        if (m->behaviours->IsEmpty())
            PostMember(team, m);
        else if (m->CurrentType() == CoverAreaBehavior::kTypeIndex && g_HvRandom.RangeFloat(0.0f, 1.0f) < bound)
            PostMember(team, m);
    }
}
