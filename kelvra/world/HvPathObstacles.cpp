// Solid objects on the path net. The post-load steps derive the net from the
// map's walls before any object exists, so a crate or a wreck placed in the
// yard stood across its links. When such an object takes its place, its
// footprint becomes a path obstacle of its level: links through it are cut,
// points off its corners take the ways round it, and the routes between
// transition lines that ran through it are searched again. The AI's straight
// tests ask the same obstacles (HvSimLevel::IsPathObstructed).
#include <cfloat>
#include <utility>
#include <vector>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry2D.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPathPoint.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

const HvSceneSettings& Settings()
{
    static const HvSceneSettings defaults;
    const HvSceneSettings* s = HvSceneSettings::Get();
    return s ? *s : defaults;
}

float Cross(const HvVector2& a, const HvVector2& b) { return a.x * b.y - a.y * b.x; }

// Inside or on the rim of the convex quadrilateral, either winding.
bool InsideConvex(const HvVector2& p, const HvVector2 (&c)[4])
{
    int32_t above = 0, below = 0;
    for (int32_t k = 0; k < 4; ++k) {
        const float side = Cross(c[(k + 1) % 4] - c[k], p - c[k]);
        above += side > 0.0f ? 1 : 0;
        below += side < 0.0f ? 1 : 0;
    }
    return above == 0 || below == 0;
}

// Within the footprint grown by the radius.
bool Near(const HvPathObstacle& o, const HvVector2& p, float r2)
{
    if (InsideConvex(p, o.corners)) return true;
    for (int32_t k = 0; k < 4; ++k)
        if (DistanceSquaredToSegment2D(p, o.corners[k], o.corners[(k + 1) % 4]) < r2) return true;
    return false;
}

// A way that starts or ends beside the object (a soldier in cover at a
// crate) is held only by the footprint itself, else he could never step off.
bool Obstructs(const HvPathObstacle& o, const HvVector2& a, const HvVector2& b, float r2)
{
    if (InsideConvex(a, o.corners) || InsideConvex(b, o.corners)) return true;
    for (int32_t k = 0; k < 4; ++k)
        if (SegmentsIntersect2D(a, b, o.corners[k], o.corners[(k + 1) % 4]) != 0) return true;
    if (Near(o, a, r2) || Near(o, b, r2)) return false;
    for (int32_t k = 0; k < 4; ++k)
        if (DistanceSquaredToSegment2D(o.corners[k], a, b) < r2) return true;
    return false;
}

HvVector2 Unit(const HvVector2& v)
{
    const float l = v.x * v.x + v.y * v.y;
    return l > 0.0f ? v * HvFastInvSqrt(l) : v;
}

// The unit normal of the side p to q that points away from the centre.
HvVector2 OutwardNormal(const HvVector2& p, const HvVector2& q, const HvVector2& centre)
{
    HvVector2 n = Unit(HvVector2(q.y - p.y, p.x - q.x));
    const HvVector2 mid = (p + q) * 0.5f;
    if ((mid.x - centre.x) * n.x + (mid.y - centre.y) * n.y < 0.0f) n = n * -1.0f;
    return n;
}

float Distance2D(const HvVector3& a, const HvVector3& b)
{
    const float x = b.x - a.x, y = b.y - a.y;
    return HvFastSqrt(x * x + y * y);
}

} // namespace

bool HvSimLevel::IsPathObstructed(const HvVector3& a, const HvVector3& b, float radius) const
{
    const HvVector2 a2(a.x, a.y), b2(b.x, b.y);
    const float r2 = radius * radius;
    for (const HvPathObstacle& o : pathObstacles)
        if (Obstructs(o, a2, b2, r2)) return true;
    return false;
}

int32_t HvSimScene::AddPathObstacle(HvSimLevel* level, const HvVector2 corners[4])
{
    if (!level) return 0;
    const HvSceneSettings& s = Settings();
    const float radius = s.pathClearanceRadius;
    HvPathObstacle obstacle;
    for (int32_t k = 0; k < 4; ++k) obstacle.corners[k] = corners[k];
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
                                 Obstructs(obstacle, HvVector2(points[i].position.x, points[i].position.y),
                                           HvVector2(points[j].position.x, points[j].position.y), r2);
            if (through) {
                cut += j > i ? 1 : 0;
                continue;
            }
            links[kept++] = links[k];
        }
        links.SetSize(kept);
    }

    // A point off each corner, out along both of its sides' normals, where a
    // body clears the walls and every obstacle: the ways round it.
    HvVector2 centre(0, 0);
    for (const HvVector2& c : obstacle.corners) centre = centre + c * 0.25f;
    const float off = s.pathLength1 > radius * 1.05f ? s.pathLength1 : radius * 1.05f + 0.05f;
    for (int32_t k = 0; k < 4; ++k) {
        const HvVector2& c = obstacle.corners[k];
        const HvVector2& before = obstacle.corners[(k + 3) % 4];
        const HvVector2& after = obstacle.corners[(k + 1) % 4];
        const HvVector2 at = c + (OutwardNormal(before, c, centre) + OutwardNormal(c, after, centre)) * off;
        HvVector3 p(at.x, at.y, FLT_MAX);
        float height = 0.0f;
        const HvFloorTriangle* triangle = nullptr;
        if (!level->GetFloorHeightAt(p, height, triangle)) continue;
        p.z = height;
        bool beside = false;
        for (const HvPathObstacle& o : level->pathObstacles) beside = beside || Near(o, at, r2);
        if (beside || !CanPlacePathPoint(level, level->room, p) ||
            !RoomForPathPoint(level))
            continue;
        level->AddPathPoint(p);
        const int32_t n = points.Count() - 1;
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
    if (cut == 0) return 0;

    // The routes that walked a cut link go, and are searched again over the
    // net as it now stands.
    HvLevelRoutes& routes = level->routes;
    std::vector<std::pair<int32_t, int32_t>> again;
    for (int32_t r = routes.Count() - 1; r >= 0; --r) {
        bool through = false;
        int32_t previous = -1;
        for (int32_t i = 0; i < routes.GetRoutePointCount(r) && !through; ++i) {
            int32_t point = -1;
            through = !routes.GetRoutePoint(r, i, point) || point < 0 || point >= points.Count() ||
                      (previous >= 0 && Obstructs(obstacle,
                                                  HvVector2(points[previous].position.x, points[previous].position.y),
                                                  HvVector2(points[point].position.x, points[point].position.y), r2));
            previous = point;
        }
        if (!through) continue;
        int32_t first = -1, second = -1;
        routes.GetRouteLines(r, first, second);
        again.emplace_back(first, second);
        routes.RemoveRoute(r);
    }
    auto side = [level](int32_t index) {
        for (HvTransitionLine* line : level->transitionLines) {
            int32_t at = -1;
            if (line && line->index == index && line->GetSideForLevel(level, at)) return at;
        }
        return -1;
    };
    for (const auto& [first, second] : again) {
        const int32_t a = side(first), b = side(second);
        if (a >= 0 && b >= 0) FindLevelRoute(a, b, level, routes, first, second);
    }
    return cut;
}
