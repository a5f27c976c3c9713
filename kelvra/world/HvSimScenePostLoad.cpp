// The post-load steps of a rebuilt scene: transition lines through the
// portals, then the path graph of every level (side points, wall-end points,
// links, pruning, routes between transition lines) and the cover points along
// the walls. The results go to the scene cache, so this runs once per map.
//
// The link pass tests every pair of a level's points and each pair of lines
// runs a search over the level's points: the work is quadratic, so a level
// takes at most kMaxPathPointsPerLevel points (a map beyond that is refused
// its extra points with one log line rather than stalling the load).
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry2D.h"
#include "foundation/HvLog.h"
#include "foundation/HvRay.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPathPoint.h"
#include "world/HvRayHit.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

// Geometry only: the rays of the cover test ask about walls, not objects.
constexpr uint32_t kCoverRayFlags = 0x818;

// Falls back to default settings when none are installed, so callers never need a null test. The
// defaults are made once, on the first call.
const HvSceneSettings& Settings()
{
    static const HvSceneSettings defaults;
    const HvSceneSettings* s = HvSceneSettings::Get();
    return s ? *s : defaults;
}

// Ground distance only. Link costs use it, so a slope costs no more than a level way of the same
// plan length.
float Distance2D(const HvVector3& a, const HvVector3& b)
{
    const float x = b.x - a.x, y = b.y - a.y;
    return HvFastSqrt(x * x + y * y);
}

float DistanceSquared3(const HvVector3& a, const HvVector3& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// A zero vector comes back as it is, so nothing is divided by zero; callers can't count on a unit
// result in that case.
HvVector2 Normalised2D(const HvVector2& v)
{
    const float l = v.x * v.x + v.y * v.y;
    return l > 0.0f ? v * HvFastInvSqrt(l) : v;
}

// Null when the level has no geometry or the index lies past its walls. The loops over wallIndices
// skip such entries.
const HvWall* LevelWall(const HvSimLevel* level, uint16_t index)
{
    if (!level->geometry || index >= level->geometry->walls.Count()) return nullptr;
    return &level->geometry->walls[index];
}

// A null room counts as a miss. The hit is cleared before the cast, so nothing from an earlier ray
// can be taken for this one's result.
bool CastRay(HvSimRoom* room, const HvVector3& from, const HvVector3& direction, float length, HvRayHit& hit)
{
    if (!room) return false;
    hit.Clear();
    return room->RayCast(HvRay(from, direction), &hit, length, nullptr, kCoverRayFlags, 0, 0);
}

} // namespace

// The order matters: links need the points, pruning needs the links, and routes store point
// numbers, which pruning changes. Cover points come from the walls alone. A portal with a small
// "t" anywhere in its name, such as "gate", gets no lines. With pathGeneration off, the portal
// lines are still made but no net.
void HvSimScene::PostLoadChecks()
{
    for (HvSimPortal* portal : portals)
        if (portal && !std::strchr(portal->name.CStr(), 't')) AddPortalTransitionLines(portal);
    if (!Settings().pathGeneration) return;
    AddSidePathPoints();
    LinkPathPoints();
    PrunePathPoints();
    BuildLevelRoutes();
    AddWallCoverPoints();
}

// Cuts the portal's footprint into pieces and makes one transition line of each, with a level of
// roomA on one side and a level of roomB on the other. d is the ground part of the direction
// against the portal's facing, and roomA is looked for that way. If either level is missing, no
// line is made.
void HvSimScene::AddPortalTransitionLines(HvSimPortal* portal)
{
    if (!portal || !portal->roomA || !portal->roomB) return;
    const HvWallExtent e = portal->GetBox();
    const HvVector3 f = e.facing;
    const HvVector3 c((e.min.x + e.max.x) * 0.5f, (e.min.y + e.max.y) * 0.5f, (e.min.z + e.max.z) * 0.5f);
    HvVector2 d(-f.x, -f.y);
    const float dl = d.x * d.x + d.y * d.y;
    if (!(dl > 0.0f)) return; // no ground part: a floor or ceiling opening
    d = d * HvFastInvSqrt(dl);
    HvVector2 s = e.footStart, t = e.footEnd;
    HvVector3 m = c;
    if (f.z >= -0.05f && f.z <= 0.05f) {
        // an upright opening: its footprint as it stands
    } else if (f.z >= -0.707f && f.z <= 0.707f) {
        const float h = -0.5f * (e.max.y - e.min.y);
        float dot = -f.x * d.x - f.y * d.y;
        if (dot < -1.0f) dot = -1.0f;
        const float k = h * std::tan(std::acos(dot));
        const HvVector2 u = e.footDirection;
        HvVector2 w(u.y, -u.x);
        if (f.x * u.y - f.y * u.x < 0.0f) w = -w;
        s = s + w * k;
        t = t + w * k;
        m = HvVector3((s.x + t.x) * 0.5f, (s.y + t.y) * 0.5f, c.z);
    } else {
        // An opening that leans further than this, about 45 degrees for a unit facing, gets no
        // transition lines.
        return;
    }
    const HvVector3 half(0.5f * d.x, 0.5f * d.y, 0.0f);
    HvSimLevel* levelA = portal->roomA->FindFloorLevel(m + half);
    HvSimLevel* levelB = portal->roomB->FindFloorLevel(m - half);
    if (!levelA || !levelB) return;
    const HvVector2 st = t - s;
    const float length = HvFastSqrt(st.x * st.x + st.y * st.y);
    const float piece = Settings().portalPieceLength;
    // Rounding down keeps pieces at least portalPieceLength long, unless the whole footprint is
    // shorter: a length of 10 with a piece of 3 gives 3 pieces of 3.33. A piece setting of 0 or
    // less leaves the footprint whole.
    float count = piece > 0.0f ? std::floor(length / piece) : 1.0f;
    // A footprint of absurd length (a damaged map) is cut into no more
    // pieces than the transition-line indices can number.
    if (!(count >= 1.0f)) count = 1.0f;
    if (count > 65535.0f) count = 65535.0f;
    const int32_t n = int32_t(count);
    const float step = length / float(n);
    const HvVector2 dir = st * HvFastInvSqrt(st.x * st.x + st.y * st.y);
    HvVector2 q0 = s;
    for (int32_t i = 1; i <= n; ++i) {
        // Measured from the start each time, not from the last end, so rounding errors don't add
        // up along the pieces.
        const HvVector2 q1 = s + dir * (float(i) * step);
        const HvVector3 mid((q0.x + q1.x) * 0.5f, (q0.y + q1.y) * 0.5f, m.z);
        auto* line = new HvTransitionLine(q0, q1);
        // Moved on before the floor test, because a dropped piece leaves through continue and the
        // next one must still begin at this end.
        q0 = q1;
        HvVector3 fa, fb;
        // A piece without floor on one side is dropped alone; its neighbours can still become
        // lines.
        if (!levelA->FloorPointAt(mid + half, fa) || !levelB->FloorPointAt(mid - half, fb)) {
            delete line;
            continue;
        }
        line->SetFloorPoints(fb, fa);
        // The normal has to point along d, towards level A. AddTransitionLinePathPoint steps along
        // the normal for level A and against it for level B.
        if (d.x * line->normal.x + d.y * line->normal.y < 0.0f) line->FlipNormal();
        line->floorHeightA = fa.z > fb.z ? fa.z : fb.z;
        line->name = portal->name;
        line->window = portal->flagW;
        line->levelA = levelA;
        line->levelB = levelB;
        AddTransitionLine(line);
    }
}

// ---- stage 1

void HvSimScene::AddSidePathPoints()
{
    // Line points go in before wall-end points. They thus have first claim on the level's limited
    // room, and CanPlacePathPoint then leaves out wall-end points that would stand too near them.
    for (HvSimRoom* room : rooms)
        for (HvSimLevel* level : room->levels) {
            for (int32_t k = 0; k < level->transitionLines.Count(); ++k)
                if (HvTransitionLine* line = level->transitionLines[k]) AddTransitionLinePathPoint(line, level);
            for (int32_t k = 0; k < level->wallIndices.Count(); ++k)
                if (const HvWall* wall = LevelWall(level, level->wallIndices[k]))
                    AddWallEndPathPoints(*wall, level, room);
        }
}

// Asked just before each AddPathPoint in the code here, so no level passes the limit and the
// pairwise link pass stays bounded. It comes after the placement tests, so a point that would be
// refused anyway never reaches it.
bool HvSimScene::RoomForPathPoint(HvSimLevel* level)
{
    if (level->pathPoints.Count() < kMaxPathPointsPerLevel) return true;
    if (level->pathPoints.Count() == kMaxPathPointsPerLevel)
        HvLog::Line("HvSimScene: level ", level->name.CStr(), " holds ", kMaxPathPointsPerLevel,
                    " path points; further points are left out");
    return false;
}

// Puts the level's path point sidePointStep away from the line's middle, on the level's own side.
// For ends (0,0) and (4,0), normal (0,1) and a step of 0.6, level A gets (2,0.6) and level B
// (2,-0.6). When a point can't be placed, the line's side index is left as it was.
void HvSimScene::AddTransitionLinePathPoint(HvTransitionLine* line, HvSimLevel* level)
{
    if (line->levelA == level && line->levelB == level) return;
    if (line->window) return; // windows are looked through, not walked
    const HvSceneSettings& s = Settings();
    const float side = line->levelA == level ? 1.0f : -1.0f;
    HvVector3 p((line->endA.x + line->endB.x) * 0.5f + side * s.sidePointStep * line->normal.x,
                (line->endA.y + line->endB.y) * 0.5f + side * s.sidePointStep * line->normal.y, FLT_MAX);
    float height = 0.0f;
    const HvFloorTriangle* triangle = nullptr;
    if (!level->GetFloorHeightAt(p, height, triangle)) return;
    p.z = height;
    HvVector3 moved = p;
    bool foliage = false, wallHit = false;
    const HvWall* wall = nullptr;
    // The circle is 5% wider than the clearance radius used by the link tests, so a point placed
    // here has some margin in them. A point too near a wall is moved, not refused; if it reports a
    // collision but hasn't moved, the line gets no point.
    if (level->MoveCircle(p, moved, s.pathClearanceRadius * 1.05f, s.bodyHeight, true, foliage, wallHit, wall, true,
                          false, true)) {
        if (PointsEqual(moved, p)) return;
        p = moved;
    }
    for (const HvPathPoint& x : level->pathPoints)
        if (DistanceSquared3(x.position, p) < 0.01f)
            HvLog::Line("Transition Line ", line->name.CStr(), " may be duplicated.");
    if (!RoomForPathPoint(level)) return;
    level->AddPathPoint(p);
    // The new point is the last in the array, so its number is the count less one. Routes start
    // and end at these numbers.
    line->SetSideIndex(level, level->pathPoints.Count() - 1);
}

// Gives points just past both ends of a wall, where a walker can turn round it. Each needs a
// floor, a free place, and an open way back behind the wall's face.
void HvSimScene::AddWallEndPathPoints(const HvWall& wall, HvSimLevel* level, HvSimRoom* room)
{
    const HvSceneSettings& s = Settings();
    HvVector2 ends[2];
    wall.ExpandedEnds(ends[0], ends[1], s.pathLength1);
    for (const HvVector2& e : ends) {
        HvVector3 p(e.x, e.y, FLT_MAX);
        float height = 0.0f;
        const HvFloorTriangle* triangle = nullptr;
        if (!level->GetFloorHeightAt(p, height, triangle)) continue;
        p.z = height;
        if (!CanPlacePathPoint(level, room, p)) continue;
        const float back = 1.5f * s.pathLength2;
        // Reaches from the end point against the wall's normal, 1.5 times pathLength2 far: 0.6 for
        // a setting of 0.4. If a wall stands in the way there is no passing round this end, so a
        // point there would be no use.
        const HvVector3 from(e.x, e.y, p.z), behind(e.x - back * wall.normal.x, e.y - back * wall.normal.y, p.z);
        if (!HvSimLevel::SegmentCrossesWalls(from, behind, room, level) && RoomForPathPoint(level))
            level->AddPathPoint(p);
    }
}

// Unlike a transition line's point, a point that would have to be moved is refused here. Used for
// wall ends and for the corners of placed objects.
bool HvSimScene::CanPlacePathPoint(HvSimLevel* level, HvSimRoom*, const HvVector3& p)
{
    const HvSceneSettings& s = Settings();
    HvVector3 moved = p;
    bool foliage = false, wallHit = false;
    const HvWall* wall = nullptr;
    if (level->MoveCircle(p, moved, s.pathClearanceRadius * 1.05f, s.bodyHeight, false, foliage, wallHit, wall, true,
                          false, true))
        return false;
    const HvVector2 p2(p.x, p.y);
    for (const HvTransitionLine* line : level->transitionLines) {
        if (!line) continue;
        // Keeps points from crowding a transition: refused if a step of two body radii along the
        // line's normal would cross the line.
        const HvVector2 q = p2 + line->normal * (2.0f * s.bodyRadius);
        if (SegmentsIntersect2D(p2, q, line->endA, line->endB) == 1) return false;
    }
    const float near2 = s.pathLength4 * s.pathLength4;
    for (const HvPathPoint& x : level->pathPoints) {
        if (!(DistanceSquared3(x.position, p) < near2)) continue;
        uint8_t vault = 0;
        // A near point makes this one needless only if the straight way between them is open. One
        // just behind a thin wall doesn't count, since it serves another place.
        if (!IsStraightPathBlocked(x.position, p, level, s.pathClearanceRadius, s.bodyHeight, vault, false, nullptr,
                                   false))
            return false;
    }
    return true;
}

// ---- stage 2

void HvSimScene::LinkPathPoints()
{
    // Tests each pair once and enters the link at both ends, which PrunePathPoints and
    // AddPathObstacle rely on.
    const HvSceneSettings& s = Settings();
    for (HvSimRoom* room : rooms)
        for (HvSimLevel* level : room->levels) {
            HvArray<HvPathPoint>& points = level->pathPoints;
            const int32_t n = points.Count();
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = i + 1; j < n; ++j) {
                    const HvVector3 pi = points[i].position, pj = points[j].position;
                    uint8_t vault = 0;
                    if (IsStraightPathBlocked(pi, pj, level, s.pathClearanceRadius, s.bodyHeight, vault, false,
                                              nullptr, false))
                        continue;
                    // The way has to end in the level it began in. Link numbers index this level's
                    // own pathPoints, so a way that leads out through a transition can't be a
                    // link.
                    if (level->LevelAcrossTransitionAt(pi, pj) != level) continue;
                    // A way that needs a vault costs pathLength5 more: a distance of 3 with a
                    // setting of 2 costs 5, so an open way of up to 5 is preferred.
                    const float cost = Distance2D(pi, pj) + (vault == 1 ? s.pathLength5 : 0.0f);
                    points[i].AddLink(j, cost);
                    points[j].AddLink(i, cost);
                }
        }
}

// ---- stage 3

void HvSimScene::PrunePathPoints()
{
    // Drops points that have no links, unless a transition line uses them, then renumbers all that
    // refers to points by number.
    for (HvSimRoom* room : rooms)
        for (HvSimLevel* level : room->levels) {
            const int32_t n = level->pathPoints.Count();
            if (n == 0) continue;
            // Maps old numbers to new ones, -1 for a removed point. With 5 points of which 1 and 3
            // go, it reads 0, -1, 1, -1, 2.
            std::vector<int32_t> table(size_t(n), -1);
            std::vector<uint8_t> isSide(size_t(n), 0);
            for (const HvTransitionLine* line : level->transitionLines) {
                int32_t side = -1;
                if (line && line->GetSideForLevel(level, side) && side >= 0 && side < n) isSide[size_t(side)] = 1;
            }
            int32_t removed = 0, next = 0;
            for (int32_t i = 0; i < n; ++i) {
                // Earlier removals have moved the rest down, so old point 3 is found at 2 once one
                // point is gone. isSide and table go by the old number, the array by the new.
                const int32_t at = i - removed;
                if (level->pathPoints[at].links.Count() > 0 || isSide[size_t(i)]) {
                    table[size_t(i)] = next++;
                } else {
                    level->RemovePathPoint(at);
                    ++removed;
                }
            }
            for (HvPathPoint& p : level->pathPoints)
                for (int32_t k = 0; k < p.links.Count(); ++k) {
                    const int32_t old = p.links[k].index;
                    // Done after all removals, when the table is complete. A removed point had no
                    // links, and links are entered at both ends, so no valid link leads to one.
                    p.SetLinkIndex(k, old >= 0 && old < n ? table[size_t(old)] : -1);
                }
            for (HvTransitionLine* line : level->transitionLines) {
                int32_t side = -1;
                if (line && line->GetSideForLevel(level, side) && side >= 0 && side < n)
                    line->SetSideIndex(level, table[size_t(side)]);
            }
        }
}

// ---- stage 4

void HvSimScene::BuildLevelRoutes()
{
    // For each line of a level, checks that its two side points can reach each other, then
    // searches a route inside the level to each later line. Starting at ai + 1 means a pair is
    // searched once: 4 usable lines make 6 searches.
    const HvSceneSettings& s = Settings();
    for (HvSimRoom* room : rooms)
        for (HvSimLevel* level : room->levels) {
            HvArray<HvTransitionLine*>& lines = level->transitionLines;
            for (int32_t ai = 0; ai < lines.Count(); ++ai) {
                HvTransitionLine* a = lines[ai];
                if (!a) continue;
                HvSimLevel* other = a->GetOtherLevel(level);
                if (!other) continue;
                int32_t sA = -1, sB = -1;
                a->GetSideForLevel(level, sA);
                a->GetSideForLevel(other, sB);
                // If both sides lie in one level, GetSideForLevel is asked the same question twice
                // and can't tell them apart, so side B is read directly.
                if (other == level) sB = a->levelB == level ? a->sideIndexB : sA;
                if (sA < 0 || sA >= level->pathPoints.Count() || sB < 0 || sB >= other->pathPoints.Count()) continue;
                const HvVector3 pA = level->pathPoints[sA].position, pB = other->pathPoints[sB].position;
                uint8_t vault = 0;
                bool blocked = false;
                // A ladder is spared the way out only; the way back is still tested. For other
                // lines the way back is tested just when the way out was open.
                if (!a->ladder)
                    blocked = IsStraightPathBlocked(pA, pB, level, s.pathClearanceRadius, s.bodyHeight, vault, false,
                                                    nullptr, false);
                if (!blocked)
                    blocked = IsStraightPathBlocked(pB, pA, other, s.pathClearanceRadius, s.bodyHeight, vault, false,
                                                    nullptr, false);
                if (blocked) {
                    HvVector2 hit;
                    float distance = 0.0f;
                    HvSimLevel* at = nullptr;
                    const HvWall* w1 = FindNearestWallHit(pA, pB, level, s.bodyHeight, hit, distance, at);
                    const HvWall* w2 = FindNearestWallHit(pB, pA, other, s.bodyHeight, hit, distance, at);
                    // A blocked line is kept when the nearest wall hit from each side has the
                    // lowest flag bit set. Both directions must show such a wall.
                    if (!(w1 && (w1->flags & 1u) && w2 && (w2->flags & 1u))) {
                        // With both sides at -1 the line drops out in either level: the range test
                        // above skips it as a start, and the inner loop skips it as an end.
                        a->SetSideIndex(level, -1);
                        a->SetSideIndex(other, -1);
                        continue;
                    }
                }
                for (int32_t bi = ai + 1; bi < lines.Count(); ++bi) {
                    HvTransitionLine* b = lines[bi];
                    int32_t sb = -1;
                    if (!b || !b->GetSideForLevel(level, sb) || sb == -1) continue;
                    FindLevelRoute(sA, sb, level, level->routes, a->index, b->index);
                }
            }
        }
}

bool HvSimScene::FindLevelRoute(int32_t start, int32_t goal, HvSimLevel* level, HvLevelRoutes& table,
                                int32_t firstLine, int32_t secondLine)
{
    // Each search gets its own key, so its records on the path points don't mix with another's.
    // They are removed whether or not a route was found, but only after StoreLevelRoute, which
    // reads them.
    const uint32_t key = ++searchSerialB;
    const bool found =
        SearchLevelPath(level, key, start, goal) && StoreLevelRoute(key, goal, level, table, firstLine, secondLine);
    level->RemovePathDataFromAll(key);
    return found;
}

// Repeatedly closes the open point of lowest stored cost, found by scanning all points, until that
// is the goal. The way is left in the records as previous and steps. If start and goal are the
// same it returns false, because the start is closed at once and never chosen.
bool HvSimScene::SearchLevelPath(HvSimLevel* level, uint32_t key, int32_t start, int32_t goal)
{
    HvArray<HvPathPoint>& points = level->pathPoints;
    const int32_t n = points.Count();
    if (n == 0 || start < 0 || start >= n || goal < 0 || goal >= n) return false;
    // Each point gets a fresh record. FLT_MAX marks a point not reached yet, and since best starts
    // there too, such a point can't be chosen.
    for (HvPathPoint& p : points) {
        PathFindingData* r = p.FindOrCreate(key);
        if (!r) return false;
        r->closed = 0;
        r->previous = -1;
        r->cost = FLT_MAX;
    }
    // The start's neighbours are entered with the bare link cost, without the estimate that later
    // points get.
    for (const HvPathLink& link : points[start].links)
        if (link.index >= 0 && link.index < n) {
            PathFindingData* r = points[link.index].FindOrCreate(key);
            r->previous = start;
            r->cost = link.cost;
        }
    PathFindingData* s = points[start].FindOrCreate(key);
    s->closed = 1;
    s->cost = 0.0f;
    // steps counts points, not links, and includes the start; StoreLevelRoute sizes the route by
    // it.
    s->steps = 1;
    const HvVector3 target = points[goal].position;
    for (;;) {
        int32_t chosen = -1;
        float best = FLT_MAX;
        for (int32_t k = 0; k < n; ++k) {
            const PathFindingData* r = points[k].FindOrCreate(key);
            // The strict comparison lets the lowest number win among equal costs, so the same net
            // gives the same route each time.
            if (!r->closed && r->cost < best) {
                best = r->cost;
                chosen = k;
            }
        }
        // Nothing reachable is left open, so the goal can't be reached from the start.
        if (chosen < 0) return false;
        PathFindingData* c = points[chosen].FindOrCreate(key);
        c->closed = 1;
        const int32_t prev = c->previous;
        c->steps = (prev >= 0 && prev < n ? points[prev].FindOrCreate(key)->steps : 0) + 1;
        if (chosen == goal) return true;
        if (points[chosen].links.Count() == 0) return false;
        for (const HvPathLink& link : points[chosen].links) {
            if (link.index < 0 || link.index >= n) continue;
            PathFindingData* r = points[link.index].FindOrCreate(key);
            // A closed point is final and isn't opened again, even if a cheaper way to it turns
            // up.
            if (r->closed) continue;
            // The estimate to the goal is added into the stored cost, so a
            // stored cost sums the link costs and the estimates on the way.
            const float candidate = HvFastSqrt(DistanceSquared3(points[link.index].position, target)) + link.cost +
                                    c->cost;
            if (candidate < r->cost) {
                r->cost = candidate;
                r->previous = chosen;
            }
        }
    }
}

// Follows previous from the goal back to the start and fills the route from its end. For the way
// 4, 7, 2, steps is 3: slot 2 takes the goal 2, then slot 1 takes 7 and slot 0 takes 4. The search
// records under key must still be there.
bool HvSimScene::StoreLevelRoute(uint32_t key, int32_t goal, HvSimLevel* level, HvLevelRoutes& table,
                                 int32_t firstLine, int32_t secondLine)
{
    HvArray<HvPathPoint>& points = level->pathPoints;
    const int32_t n = points.Count();
    if (goal < 0 || goal >= n) return false;
    const int32_t r = table.AddRoute();
    table.SetRouteLines(r, firstLine, secondLine);
    const int32_t steps = points[goal].FindOrCreate(key)->steps;
    if (!table.SetRoutePointCount(r, steps) || !table.SetRoutePoint(r, steps - 1, goal)) return false;
    float total = 0.0f;
    int32_t current = goal;
    for (int32_t i = steps - 2; i >= 0; --i) {
        if (current < 0 || current >= n) return false;
        const PathFindingData* rec = points[current].FindOrCreate(key);
        // Adds the stored cost of each point but the start. Stored costs include estimates, so the
        // total is not the length of the way.
        total += rec->cost;
        table.SetRoutePoint(r, i, rec->previous);
        current = rec->previous;
    }
    table.SetRouteCost(r, total);
    return true;
}

// ---- stage 5

void HvSimScene::AddWallCoverPoints()
{
    // Walls that are too short or too low give no cover. Long ones get a point near each end,
    // pathLength3 in from it; the rest get one at the middle. All stand pathLength2 out from the
    // wall along its normal.
    const HvSceneSettings& s = Settings();
    for (HvSimRoom* room : rooms)
        for (HvSimLevel* level : room->levels)
            for (int32_t k = 0; k < level->wallIndices.Count(); ++k) {
                const HvWall* wall = LevelWall(level, level->wallIndices[k]);
                if (!wall) continue;
                const HvVector2 a = wall->extent.footStart, b = wall->extent.footEnd, n = wall->normal;
                const HvVector2 ab = b - a;
                // Compared with squared settings, so no root is needed: a wall of length 3 gives
                // 9, against a setting of 2 squared to 4.
                const float lenSq = ab.x * ab.x + ab.y * ab.y;
                if (lenSq < s.pathLength6 * s.pathLength6) continue;
                if (wall->extent.max.z - wall->extent.min.z < s.coverCylinderMinHeight) continue;
                if (lenSq >= s.pathLength7 * s.pathLength7) {
                    const HvVector2 u = ab * HvFastInvSqrt(lenSq);
                    const HvVector2 p1 = a + u * s.pathLength3 + n * s.pathLength2;
                    const HvVector2 p2 = b - u * s.pathLength3 + n * s.pathLength2;
                    TryAddCoverPoint(level, room, *wall, HvVector3(p1.x, p1.y, FLT_MAX));
                    TryAddCoverPoint(level, room, *wall, HvVector3(p2.x, p2.y, FLT_MAX));
                } else {
                    const HvVector2 p = (a + b) * 0.5f + n * s.pathLength2;
                    TryAddCoverPoint(level, room, *wall, HvVector3(p.x, p.y, FLT_MAX));
                }
            }
}

// Accepts a place only if a body fits there, no other cover point is near, at least one side is
// open to look round the wall, and something stands in front. p is a copy because its height is
// found here.
bool HvSimScene::TryAddCoverPoint(HvSimLevel* level, HvSimRoom* room, const HvWall& wall, HvVector3 p)
{
    const HvSceneSettings& s = Settings();
    float height = 0.0f;
    const HvFloorTriangle* triangle = nullptr;
    if (!level->GetFloorHeightAt(p, height, triangle)) return false;
    p.z = height;
    HvVector3 moved = p;
    bool foliage = false, wallHit = false;
    const HvWall* touched = nullptr;
    // The body must fit without being moved; a shifted point would no longer stand at the chosen
    // distance from the wall.
    if (level->MoveCircle(p, moved, s.pathClearanceRadius * 1.05f, s.bodyHeight, false, foliage, wallHit, touched,
                          true, false, false))
        return false;
    // Keeps cover points at least a body radius apart, for instance where two walls meet.
    for (const HvCoverPoint& c : level->coverPoints)
        if (DistanceSquared3(c.position, p) < s.bodyRadius * s.bodyRadius) return false;
    const HvVector2 p2(p.x, p.y);
    const HvVector2 a = wall.extent.footStart, b = wall.extent.footEnd;
    HvVector2 eA = Normalised2D(a - p2), eB = Normalised2D(b - p2);
    HvVector2 u = wall.extent.footDirection;
    const HvVector2 toMid = (a + b) * 0.5f - p2;
    // Puts the two ends in a fixed order: eA is the wall's left end seen from the point, eB its
    // right. With the middle at (0,1), an eA towards (-1,1) gives a negative product and stays. u
    // is turned along with them so that it keeps its pairing with the ends.
    if (eA.x * toMid.y - eA.y * toMid.x >= 0.0f) {
        const HvVector2 swap = eA;
        eA = eB;
        eB = swap;
        u = -u;
    }
    u = Normalised2D(u);
    const HvVector3 head(p.x, p.y, p.z + s.pathLength10);
    const float sideways = s.pathLength3 + 0.4f;
    HvRayHit hit1, hit2;
    // Two rays at the upper height along the wall, one each way. If both hit, the point sits in a
    // niche and nobody could lean out.
    const bool side1 = CastRay(room, head, HvVector3(-u.x, -u.y, 0.0f), sideways, hit1);
    const bool side2 = CastRay(room, head, HvVector3(u.x, u.y, 0.0f), sideways, hit2);
    if (side1 && side2) return false;
    const HvVector2 toWall = Normalised2D(HvVector2(-wall.plane.a, -wall.plane.b));
    const HvVector3 t(toWall.x, toWall.y, 0.0f);
    bool closed1 = side1, closed2 = side2;
    HvRayHit probe;
    // An open side still counts as closed if the wall goes on there: from 0.8 further along, a ray
    // towards the wall must find nothing within pathLength9. Where the sideways ray named a room,
    // the probe is cast from that room.
    if (!closed1)
        closed1 = CastRay(hit1.room ? hit1.room : room, head - HvVector3(0.8f * u.x, 0.8f * u.y, 0.0f), t,
                          s.pathLength9, probe);
    if (!closed2)
        closed2 = CastRay(hit2.room ? hit2.room : room, head + HvVector3(0.8f * u.x, 0.8f * u.y, 0.0f), t,
                          s.pathLength9, probe);
    // One open side is enough; with none there is no edge to look past.
    if (closed1 && closed2) return false;
    // Two unit directions add up to the one halfway between them, so this points at the wall
    // between its ends.
    const HvVector2 bis = Normalised2D(eA + eB);
    const HvVector3 along(bis.x, bis.y, 0.0f);
    HvRayHit low, high;
    const bool lowHit = CastRay(room, HvVector3(p.x, p.y, p.z + s.pathLength8), along, s.pathLength9, low);
    const bool highHit = CastRay(room, HvVector3(p.x, p.y, p.z + s.pathLength10), along, s.pathLength9, high);
    if (!lowHit && !highHit) return false;
    // The fourth argument is 0 when both the low and the high ray hit, and 1 when just one of them
    // did.
    return level->AddCoverPoint(p, eA, eB, lowHit && highHit ? 0 : 1, 0);
}

// Solid objects on the path net. The post-load steps derive the net from the
// map's walls before any object exists, so a crate or a wreck placed in the
// yard stood across its links. When such an object takes its place, its
// footprint becomes a path obstacle of its level: links through it are cut,
// points off its corners take the ways round it, and the routes between
// transition lines that ran through it are searched again. The AI's straight
// tests ask the same obstacles (HvSimLevel::IsPathObstructed).
namespace {

// Inside or on the rim of the convex quadrilateral, either winding.
bool FootprintHolds(const HvVector2& p, const HvVector2 (&c)[4])
{
    // Counts on which side of each edge p lies. Inside, all signs agree; a zero on the rim counts
    // for neither. For the unit square (2,0.5) is above one edge and below another, so it is
    // outside. The corners must be in order round the shape.
    int32_t above = 0, below = 0;
    for (int32_t k = 0; k < 4; ++k) {
        const HvVector2 e = c[(k + 1) % 4] - c[k], q = p - c[k];
        const float side = e.x * q.y - e.y * q.x;
        above += side > 0.0f ? 1 : 0;
        below += side < 0.0f ? 1 : 0;
    }
    return above == 0 || below == 0;
}

// Within the footprint grown by the radius.
bool FootprintNear(const HvPathObstacle& o, const HvVector2& p, float r2)
{
    // r2 is the radius squared. The inside test comes first, since a point deep within a large
    // footprint may be far from every edge.
    if (FootprintHolds(p, o.corners)) return true;
    for (int32_t k = 0; k < 4; ++k)
        if (DistanceSquaredToSegment2D(p, o.corners[k], o.corners[(k + 1) % 4]) < r2) return true;
    return false;
}

// A way that starts or ends beside the object (a soldier in cover at a
// crate) is held only by the footprint itself, else he could never step off.
bool FootprintObstructs(const HvPathObstacle& o, const HvVector2& a, const HvVector2& b, float r2)
{
    // The order of the tests is the rule: touching the footprint always blocks, and only then does
    // an end beside the object excuse the way from the clearance test.
    if (FootprintHolds(a, o.corners) || FootprintHolds(b, o.corners)) return true;
    for (int32_t k = 0; k < 4; ++k)
        if (SegmentsIntersect2D(a, b, o.corners[k], o.corners[(k + 1) % 4]) != 0) return true;
    if (FootprintNear(o, a, r2) || FootprintNear(o, b, r2)) return false;
    // Testing the corners is enough here. A segment that doesn't cross a convex shape comes
    // nearest to it either at a corner or at one of its own ends, and both ends have just been
    // found to be clear.
    for (int32_t k = 0; k < 4; ++k)
        if (DistanceSquaredToSegment2D(o.corners[k], a, b) < r2) return true;
    return false;
}

// The unit normal of the side p to q that points away from the centre.
HvVector2 FootprintSideNormal(const HvVector2& p, const HvVector2& q, const HvVector2& centre)
{
    // The perpendicular is flipped if it leans towards the centre, so either winding works. For p
    // (0,0), q (2,0) and centre (1,1) the result is (0,-1).
    HvVector2 n = Normalised2D(HvVector2(q.y - p.y, p.x - q.x));
    const HvVector2 mid = (p + q) * 0.5f;
    if ((mid.x - centre.x) * n.x + (mid.y - centre.y) * n.y < 0.0f) n = n * -1.0f;
    return n;
}

} // namespace

// Works in the ground plane, so heights don't matter, and knows just the obstacles entered in this
// level.
bool HvSimLevel::IsPathObstructed(const HvVector3& a, const HvVector3& b, float radius) const
{
    const HvVector2 a2(a.x, a.y), b2(b.x, b.y);
    const float r2 = radius * radius;
    for (const HvPathObstacle& o : pathObstacles)
        if (FootprintObstructs(o, a2, b2, r2)) return true;
    return false;
}

// Returns how many links were cut, each pair counted once. 0 can still mean that the obstacle and
// new points were added. The corners must go round a convex shape in order, in either direction.
int32_t HvSimScene::AddPathObstacle(HvSimLevel* level, const HvVector2 corners[4])
{
    if (!level) return 0;
    const HvSceneSettings& s = Settings();
    const float radius = s.pathClearanceRadius;
    HvPathObstacle obstacle;
    for (int32_t k = 0; k < 4; ++k) obstacle.corners[k] = corners[k];
    // Entered before anything else, so the tests for new points and their links below already take
    // this obstacle into account.
    level->pathObstacles.Append(obstacle);

    // The links through it, each pair once (links are entered both ways).
    HvArray<HvPathPoint>& points = level->pathPoints;
    const int32_t before = points.Count();
    int32_t cut = 0;
    const float r2 = radius * radius;
    for (int32_t i = 0; i < before; ++i) {
        HvArray<HvPathLink>& links = points[i].links;
        int32_t kept = 0;
        for (int32_t k = 0; k < links.Count(); ++k) {
            const int32_t j = links[k].index;
            const bool through = j >= 0 && j < before &&
                                 FootprintObstructs(obstacle, HvVector2(points[i].position.x, points[i].position.y),
                                           HvVector2(points[j].position.x, points[j].position.y), r2);
            if (through) {
                // Each link is met from both ends and dropped at both, but counted from the lower
                // number: link 2 to 5 counts at point 2 and not at point 5.
                cut += j > i ? 1 : 0;
                continue;
            }
            // Kept links are moved down in place. kept never runs ahead of k, so no link is
            // overwritten before it has been looked at.
            links[kept++] = links[k];
        }
        links.SetSize(kept);
    }

    // A point off each corner, out along both of its sides' normals, where a
    // body clears the walls and every obstacle: the ways round it.
    HvVector2 centre(0, 0);
    for (const HvVector2& c : obstacle.corners) centre = centre + c * 0.25f;
    // The step has to exceed the widened radius, or the new point would lie too close to the
    // object. With a radius of 0.4 the least step is 0.47; at a square corner both normals
    // together put the point about 0.66 away.
    const float off = s.pathLength1 > radius * 1.05f ? s.pathLength1 : radius * 1.05f + 0.05f;
    for (int32_t k = 0; k < 4; ++k) {
        const HvVector2& c = obstacle.corners[k];
        const HvVector2& before = obstacle.corners[(k + 3) % 4];
        const HvVector2& after = obstacle.corners[(k + 1) % 4];
        const HvVector2 at = c + (FootprintSideNormal(before, c, centre) + FootprintSideNormal(c, after, centre)) * off;
        HvVector3 p(at.x, at.y, FLT_MAX);
        float height = 0.0f;
        const HvFloorTriangle* triangle = nullptr;
        if (!level->GetFloorHeightAt(p, height, triangle)) continue;
        p.z = height;
        bool beside = false;
        // Checked against all obstacles of the level, so an object standing against another gets
        // no point in between.
        for (const HvPathObstacle& o : level->pathObstacles) beside = beside || FootprintNear(o, at, r2);
        if (beside || !CanPlacePathPoint(level, level->room, p) ||
            !RoomForPathPoint(level))
            continue;
        level->AddPathPoint(p);
        const int32_t n = points.Count() - 1;
        // Runs over all earlier points, including the corner points just added, which is how the
        // ways from corner to corner round the object come about.
        for (int32_t j = 0; j < n; ++j) {
            const HvVector3 q = points[j].position;
            uint8_t vault = 0;
            if (IsStraightPathBlocked(p, q, level, radius, s.bodyHeight, vault, false, nullptr, false)) continue;
            if (level->LevelAcrossTransitionAt(p, q) != level || level->IsPathObstructed(p, q, radius)) continue;
            const float cost = Distance2D(p, q) + (vault == 1 ? s.pathLength5 : 0.0f);
            points[n].AddLink(j, cost);
            points[j].AddLink(n, cost);
        }
    }
    // No link was lost, so the routes that exist can still be walked and stay as they are.
    if (cut == 0) return 0;

    // The routes that walked a cut link go, and are searched again over the
    // net as it now stands.
    HvLevelRoutes& routes = level->routes;
    std::vector<std::pair<int32_t, int32_t>> again;
    // Goes backwards so that removing a route doesn't shift those still to be looked at.
    for (int32_t r = routes.Count() - 1; r >= 0; --r) {
        bool through = false;
        int32_t previous = -1;
        for (int32_t i = 0; i < routes.GetRoutePointCount(r) && !through; ++i) {
            int32_t point = -1;
            // A route with a point that can't be read or is out of range is treated as cut and
            // searched again too.
            through = !routes.GetRoutePoint(r, i, point) || point < 0 || point >= points.Count() ||
                      (previous >= 0 && FootprintObstructs(obstacle,
                                                  HvVector2(points[previous].position.x, points[previous].position.y),
                                                  HvVector2(points[point].position.x, points[point].position.y), r2));
            previous = point;
        }
        if (!through) continue;
        int32_t first = -1, second = -1;
        // The pair of lines must be read before the route is removed, as the new search needs it.
        routes.GetRouteLines(r, first, second);
        again.emplace_back(first, second);
        routes.RemoveRoute(r);
    }
    // Finds a line by its index and gives its side point in this level, or -1 if the line isn't
    // listed here or has none.
    auto side = [level](int32_t index) {
        for (HvTransitionLine* line : level->transitionLines) {
            int32_t at = -1;
            if (line && line->index == index && line->GetSideForLevel(level, at)) return at;
        }
        return -1;
    };
    // Searched after the loop, so new routes don't get into the table while it is being walked. A
    // pair without a side point, or with no way left, stays without a route.
    for (const auto& [first, second] : again) {
        const int32_t a = side(first), b = side(second);
        if (a >= 0 && b >= 0) FindLevelRoute(a, b, level, routes, first, second);
    }
    return cut;
}
