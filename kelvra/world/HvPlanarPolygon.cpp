/*
 * Turns a list of corners into a plane, 2-D edge lines, a bounding box and a ground segment. Build
 * first checks the corners with the triangle helpers, then copies them and projects them along the
 * dominant axis to make one edge line per corner. AddToBounds comes last, as it derives the ground
 * segment from both the box and the normal. A refused Build leaves no arrays behind, but the
 * normal, bounds and extent of an earlier success remain.
 */
#include "world/HvPlanarPolygon.h"

#include <cmath>
#include <new>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "world/HvSceneSettings.h"

// A NaN fails both comparisons and ends up as side 0.
int32_t SideOfEdge(const HvPolygonEdge& e, float u, float v, float t)
{
    const float s = e.a * u + e.b * v + e.c;
    if (s >= -t && s <= t) return 2;
    return s < 0.0f ? 1 : 0;
}

// The corner order sets the direction: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). Collinear corners
// have no normal, which is why Build rules them out first.
HvVector3 TriangleNormal(const HvVector3& p0, const HvVector3& p1, const HvVector3& p2)
{
    HvVector3 n = Cross(p1 - p0, p2 - p0);
    return n * HvFastInvSqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

// Ties go to the lower axis, so (0.7, 0.7, 0) gives 0.
int32_t DominantAxis(const HvVector3& n)
{
    const float x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
    if (x >= y && x >= z) return 0;
    if (y >= x && y >= z) return 1;
    if (z >= x && z >= y) return 2;
    return -1;
}

bool IsNearlyDegenerateTriangle(const HvVector3& p0, const HvVector3& p1, const HvVector3& p2)
{
    const HvVector3 n = Cross(p1 - p0, p2 - p0);
    return n.x * n.x + n.y * n.y + n.z * n.z <= 0.000001f;
}

// Nulling the pointers makes a second call harmless. pointCount is left alone, so Build resets it
// itself on failure.
void HvPlanarPolygon::Free()
{
    delete[] points;
    delete[] edges;
    points = nullptr;
    edges = nullptr;
}

// Dropping the axis where the normal is largest keeps the projected polygon from collapsing into a
// line.
HvVector2 HvPlanarPolygon::Project(const HvVector3& p) const
{
    if (dominantAxis == 0) return {p.y, p.z};
    if (dominantAxis == 1) return {p.x, p.z};
    return {p.x, p.y};
}

bool HvPlanarPolygon::Build(int32_t count, const HvVector3* pts)
{
    // The old corners are deleted before pts is read, so pts must not point into this polygon's
    // own array.
    Free();
    pointCount = count;
    if (count < 3 || !pts) return false;
    // Refused before anything is kept: collinear leading corners give no
    // normal, and corners off the plane of the first three give no polygon.
    if (IsNearlyDegenerateTriangle(pts[0], pts[1], pts[2])) {
        HvLog::Line("HvPlanarPolygon: first three corners are collinear");
        pointCount = 0;
        return false;
    }
    const HvVector3 n = TriangleNormal(pts[0], pts[1], pts[2]);
    const float dist = Dot(n, pts[0]);
    for (int32_t i = 3; i < count; ++i) {
        // Written as a negated test so that a NaN distance is refused too.
        if (!(std::fabs(Dot(n, pts[i]) - dist) <= kPlaneTolerance)) {
            HvLog::Line("HvPlanarPolygon: corner ", i, " is not in the plane of the first three");
            pointCount = 0;
            return false;
        }
    }
    points = new (std::nothrow) HvVector3[size_t(count)];
    edges = new (std::nothrow) HvPolygonEdge[size_t(count)];
    if (!points || !edges) {
        Free();
        pointCount = 0;
        return false;
    }
    for (int32_t i = 0; i < count; ++i) points[i] = pts[i];
    normal = n;
    d = dist;
    dominantAxis = DominantAxis(n);

    for (int32_t i = 0; i < count; ++i) {
        const HvVector2 p = Project(points[i]);
        const HvVector2 q = Project(points[(i + 1) % count]);
        const HvVector2 o = Project(points[(i + 2) % count]);
        HvPolygonEdge& e = edges[i];
        const float du = q.x - p.x, dv = q.y - p.y;
        // The usual line is v = a·u + c with b = -1: from (0,0) to (2,1) it is a = 0.5, c = 0. An
        // edge with constant u has no such slope and is stored as u = p.x instead. The
        // coefficients are not normalised, so SideOfEdge's s is not a true distance.
        if (du != 0.0f) {
            e.a = dv / du;
            e.b = -1.0f;
            e.c = p.y - e.a * p.x;
        } else {
            e.a = 1.0f;
            e.b = 0.0f;
            e.c = -p.x;
        }
        e.normal = HvVector2(-dv, du) * HvFastInvSqrt(du * du + dv * dv);
        e.start = p;
        e.end = q;
        // In a convex polygon the next corner lies on the inner side. For the edge (0,0) to (2,0)
        // with next corner (2,2), s is -2 and the side is 1.
        e.insideSide = SideOfEdge(e, o.x, o.y, 0.0f);
    }

    lower = upper = points[0];
    lower = {std::fmin(points[0].x, points[1].x), std::fmin(points[0].y, points[1].y),
             std::fmin(points[0].z, points[1].z)};
    upper = {std::fmax(points[0].x, points[1].x), std::fmax(points[0].y, points[1].y),
             std::fmax(points[0].z, points[1].z)};
    AddToBounds(points[1]); // within the bounds already: sets the extent from them
    for (int32_t i = 2; i < count; ++i) AddToBounds(points[i]);
    bottom = lower.z;
    return true;
}

void HvPlanarPolygon::GetPoint(int32_t index, HvVector3& out) const
{
    if (index >= 0 && index < pointCount && points) out = points[index];
}

// Grows the box, then works out the ground segment afresh from it, so normal and the current
// bounds must be valid before the call.
void HvPlanarPolygon::AddToBounds(const HvVector3& p)
{
    lower = {std::fmin(lower.x, p.x), std::fmin(lower.y, p.y), std::fmin(lower.z, p.z)};
    upper = {std::fmax(upper.x, p.x), std::fmax(upper.y, p.y), std::fmax(upper.z, p.z)};
    // Picks the box diagonal that runs the way the plane does on the ground: the rising one when
    // the normal's x and y differ in sign, otherwise the falling one.
    const bool opposite = (normal.x < 0.0f && normal.y > 0.0f) || (normal.x > 0.0f && normal.y < 0.0f);
    const float x1 = opposite ? upper.x : lower.x;
    const float x2 = opposite ? lower.x : upper.x;
    HvVector2 a(x1, upper.y), b(x2, lower.y);
    // A level polygon has no ground direction of its own and keeps the plain diagonal. Otherwise
    // the diagonal is projected onto the plane's ground direction and centred in the box. For
    // normal (0,1,0) and a box from x = 0 to 4 at y = 1, u is (1,0), h is 2 and the segment runs
    // from (0,1) to (4,1).
    if (std::fabs(normal.x) > 0.000001f || std::fabs(normal.y) > 0.000001f) {
        const HvSceneSettings* s = HvSceneSettings::Get();
        const HvVector3 up = s ? s->upAxis : HvVector3(0.0f, 0.0f, 1.0f);
        const HvVector2 c((lower.x + upper.x) * 0.5f, (lower.y + upper.y) * 0.5f);
        HvVector2 t(up.y * normal.z - up.z * normal.y, up.z * normal.x - up.x * normal.z);
        if (normal.y > 0.0f) t = -t;
        const HvVector2 u = t * HvFastInvSqrt(t.x * t.x + t.y * t.y);
        const HvVector2 ab = b - a;
        const float h = 0.5f * (ab.x * u.x + ab.y * u.y); // (L / 2)·((B − A) / L · u)
        a = c - u * h;
        b = c + u * h;
    }
    extentA = a;
    extentB = b;
    const HvVector2 ab = b - a;
    extentDirection = ab * HvFastInvSqrt(ab.x * ab.x + ab.y * ab.y);
}
