/*
 * Computes intersections, closest points, areas and angles for lines, spheres, triangles and
 * boxes, each call working from its arguments alone. The two box tests reject empty boxes and
 * share one slab routine, the oriented one after moving the line into the box's frame. Triangle
 * tests drop one axis and go on in two dimensions, and the closest point on a triangle falls back
 * to its edges when the projected point lies outside. Many comparisons are written negated, as !(x
 * > y), so that NaN takes the failing branch; turning them round would let NaN through.
 */
#include "foundation/HvGeometry.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvGeometry2D.h"
#include "foundation/HvLineSegment.h"
#include "foundation/HvMath.h"
#include "foundation/HvSweep.h"
#include "foundation/HvPlane.h"
#include "foundation/HvQuaternion.h"

namespace {

// The slab test over the whole line. lo ≤ hi on each axis is the caller's
// business.
bool SlabTest(const HvVector3& o, const HvVector3& d, const HvVector3& lo, const HvVector3& hi, float& tNear,
              float& tFar)
{
    const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z};
    const float mn[3] = {lo.x, lo.y, lo.z}, mx[3] = {hi.x, hi.y, hi.z};
    bool any = false;
    float tn = 0.0f, tf = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Each axis the line moves along gives an interval of t between its two faces, and the hit
        // is the overlap of these intervals. Origin -3, direction 1 and faces -1 and 1 give 2 to
        // 4.
        if (da[i] != 0.0f) {
            float t1 = (mn[i] - oa[i]) / da[i];
            float t2 = (mx[i] - oa[i]) / da[i];
            // A negative direction meets the max face first.
            if (t1 > t2)
                std::swap(t1, t2);
            // The first usable axis sets the interval instead of narrowing a preset one, so
            // negative t survives.
            if (!any) {
                tn = t1;
                tf = t2;
                any = true;
            } else {
                // The intervals do not overlap: after 2 to 4, an axis giving 5 to 6 is a miss.
                if (t2 < tn || t1 > tf)
                    return false;
                if (t1 > tn)
                    tn = t1;
                if (t2 < tf)
                    tf = t2;
            }
        } else if (!(mn[i] <= oa[i] && oa[i] <= mx[i])) {
            // The line runs parallel to these faces, so it can hit only if its origin lies between
            // them, faces included.
            return false;
        }
    }
    // tn ≤ tf always holds for a real hit; it fails for NaN.
    if (!any || !(tn <= tf))
        return false;
    tNear = tn;
    tFar = tf;
    return true;
}

// A flat box, with min equal to max on an axis, still counts; NaN in a corner does not.
inline bool HoldsSomething(const HvBoundingBox& b)
{
    return b.min.x <= b.max.x && b.min.y <= b.max.y && b.min.z <= b.max.z;
}

} // namespace

void ProjectPointOnPlane(HvVector3& out, const HvVector3& p, const HvVector3& n, float d)
{
    // Dividing by n·n makes the length of n cancel, but n must not be zero. With n = (0,0,2), d =
    // -4 and p = (0,0,5) the factor is 6/4 = 1.5, and z becomes 5 - 3 = 2.
    out = p - n * ((p.Dot(n) + d) / n.Dot(n));
}

bool IntersectLinePlane(HvVector3& out, const HvVector3& origin, const HvVector3& dir, const HvVector3& n,
                        float d, float& t)
{
    const float s = dir.Dot(n);
    // s grows with the length of dir, so a very short dir counts as parallel sooner.
    if (!(std::fabs(s) > kHvFloatEpsilon)) {
        out = origin;
        return false;
    }
    t = -(origin.Dot(n) + d) / s;
    out = origin + dir * t;
    return true;
}

bool ClosestPointOnLine(HvVector3& out, const HvVector3& p, const HvVector3& origin, const HvVector3& dir,
                        float& t)
{
    if (std::fabs(dir.x) <= kHvEpsilon && std::fabs(dir.y) <= kHvEpsilon && std::fabs(dir.z) <= kHvEpsilon) {
        out = origin;
        return false;
    }
    // Cuts the line with the plane through p square to it. Unit n makes dir·n the length of dir,
    // which stays above the parallel limit; with n = dir it would be the squared length, and short
    // directions would fail. For p = (3,4,0), origin 0 and dir = (2,0,0), t is 3/2 and out is
    // (3,0,0).
    const HvVector3 n = dir * HvFastInvSqrt(dir.Dot(dir));
    return IntersectLinePlane(out, origin, dir, n, -p.Dot(n), t);
}

float TripleProduct(const HvVector3& a, const HvVector3& b, const HvVector3& c)
{
    return a.Dot(b.Cross(c));
}

bool ClosestPointsOfLines(const HvRay& ray0, float& t0, const HvRay& ray1, float& t1, float eps)
{
    const HvVector3 w = ray0.origin - ray1.origin;
    const HvVector3 c = ray1.direction.Cross(ray0.direction);
    const float len2 = c.LengthSquared();
    // eps is compared with a squared length that grows with both directions. It must be above
    // zero, or parallel lines would reach the division.
    if (len2 >= eps) {
        const float inv = 1.0f / len2;
        // For a line along x from the origin and one along y from (2,-3,1), w is (-2,3,-1) and c
        // is (0,0,-1), giving t0 = 2 and t1 = 3: the points (2,0,0) and (2,0,1).
        t0 = TripleProduct(w, ray1.direction, c) * inv;
        t1 = TripleProduct(w, ray0.direction, c) * inv;
        return true;
    }
    t0 = t1 = 0.0f;
    return false;
}

bool IntersectRaySphere(const HvVector3& origin, const HvVector3& dir, const HvVector3& centre, float radius,
                        float& t1, float& t2)
{
    const HvVector3 w = origin - centre;
    const float a = dir.Dot(dir);
    if (!(a > 0.0f))
        return false; // zero direction: the roots would be 0/0
    const float b = 2.0f * w.Dot(dir);
    const float c = w.Dot(w) - radius * radius;
    const float disc = b * b - 4.0f * a * c;
    if (!(disc >= 0.0f))
        return false;
    const float root = HvFastSqrt(disc);
    // With a positive, r1 is the larger root. From (0,0,-5) along +z at a sphere of radius 2 round
    // the origin, b = -10, c = 21 and root = 4, so r1 = 7 and r2 = 3, swapped below to t1 = 3, t2
    // = 7. From the centre the roots are 2 and -2 and stay as they are.
    float r1 = (root - b) / (2.0f * a);
    float r2 = (-b - root) / (2.0f * a);
    if (r1 < 0.0f && r2 < 0.0f)
        return false;
    if (r1 < 0.0f)
        std::swap(r1, r2);
    else if (r2 >= 0.0f && r1 > r2)
        std::swap(r1, r2);
    t1 = r1;
    t2 = r2;
    return true;
}

bool PointInTriangle(const HvVector3& p, const HvVector3& a, const HvVector3& b, const HvVector3& c,
                     const HvVector3& normal)
{
    // The limits assume a unit normal. When x and y are both below 0.5, z is above 0.7, so the
    // dropped axis always carries at least half the normal and the projected triangle cannot
    // collapse to a line.
    if (std::fabs(normal.x) >= 0.5f)
        return PointInTriangle2D({p.y, p.z}, {a.y, a.z}, {b.y, b.z}, {c.y, c.z});
    if (std::fabs(normal.y) < 0.5f)
        return PointInTriangle2D({p.x, p.y}, {a.x, a.y}, {b.x, b.y}, {c.x, c.y});
    return PointInTriangle2D({p.x, p.z}, {a.x, a.z}, {b.x, b.z}, {c.x, c.z});
}

float PolygonArea(int count, const HvVector3* vertices)
{
    if (count <= 0 || vertices == nullptr)
        return 0.0f;
    HvVector3 n;
    // The cross products of neighbouring corners add up to twice the area, along the normal,
    // wherever the origin lies. The unit square gives 0 + 1 + 1 + 0 = 2, halved to 1. One or two
    // vertices cancel to 0.
    for (int i = 0; i < count; ++i)
        n += vertices[i].Cross(vertices[(i + 1) % count]);
    return 0.5f * HvFastSqrt(n.Dot(n));
}

float AngleBetweenUnit(const HvVector3& a, const HvVector3& b)
{
    return HvAngleFromCosine(a.Dot(b));
}

float AngleBetween(const HvVector3& a, const HvVector3& b)
{
    return AngleBetweenUnit(a * HvFastInvSqrt(a.LengthSquared()), b * HvFastInvSqrt(b.LengthSquared()));
}

bool IntersectLineBox(const HvVector3& origin, const HvVector3& dir, const HvBoundingBox& box, float& tNear,
                      float& tFar)
{
    // An empty box would turn into the whole space once its slabs are
    // ordered.
    if (!HoldsSomething(box))
        return false;
    return SlabTest(origin, dir, box.min, box.max, tNear, tFar);
}

bool IntersectLineOrientedBox(const HvVector3& origin, const HvVector3& dir, const HvBoundingBox& box,
                              const HvVector3& position, const HvQuaternion& rotation, const HvVector3& scale,
                              float& tNear, float& tFar)
{
    if (!HoldsSomething(box))
        return false;
    // The conjugate undoes the rotation only for a unit quaternion.
    const HvQuaternion back(-rotation.x, -rotation.y, -rotation.z, rotation.w);
    HvVector3 o, d;
    back.RotateVector(o, origin - position);
    // The direction is rotated but neither shifted nor normalised, and the scale goes on the box
    // instead of the line, so t needs no conversion back.
    back.RotateVector(d, dir);
    const HvVector3 a(box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z);
    const HvVector3 b(box.max.x * scale.x, box.max.y * scale.y, box.max.z * scale.z);
    // A negative scale swaps the corners on that axis.
    const HvVector3 lo(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
    const HvVector3 hi(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
    return SlabTest(o, d, lo, hi, tNear, tFar);
}

bool ClosestPointOnTriangle(const HvVector3& a, const HvVector3& b, const HvVector3& c, const HvPlane& plane,
                            const HvVector3& p, float maxDist, HvVector3& closest, float& dist)
{
    HvVector3 q;
    plane.ProjectPoint(q, p);
    // The plane must be the triangle's own, with a unit normal. If the foot of p falls inside, no
    // other point of the triangle is nearer.
    if (PointInTriangle(q, a, b, c, plane.Normal())) {
        closest = q;
        dist = HvFastSqrt(p.DistanceSquared(q));
        return dist <= maxDist;
    }
    const HvLineSegment edges[3] = {{a, b}, {b, c}, {c, a}};
    float best = FLT_MAX;
    HvVector3 bestPoint;
    for (const HvLineSegment& e : edges) {
        HvVector3 point;
        const float d2 = e.DistanceSquared(p, point);
        // HvFastSqrt turns NaN into 0, which would win; keep NaN a miss.
        dist = std::isnan(d2) ? d2 : HvFastSqrt(d2);
        // NaN fails this test and so never becomes the best; on a tie the earlier edge stays.
        if (dist < best) {
            best = dist;
            bestPoint = point;
        }
    }
    if (best <= maxDist) {
        closest = bestPoint;
        // dist still holds the last edge's distance after the loop, so it is worked out again for
        // the winner.
        dist = HvFastSqrt(p.DistanceSquared(bestPoint));
        return true;
    }
    return false;
}

bool Barycentric(const HvVector3& a, const HvVector3& b, const HvVector3& c, const HvVector3& p, float& wa,
                 float& wb, float& wc)
{
    auto area = [](const HvVector3& x, const HvVector3& y, const HvVector3& z) {
        // This is twice the area; the factor cancels in the ratios below.
        return HvFastSqrt((y - x).Cross(z - x).LengthSquared());
    };
    const float whole = area(a, b, c);
    if (!(whole > 0.0f)) {
        wa = wb = wc = 0.0f;
        return false;
    }
    // Each weight comes from the triangle facing its corner. For a = (0,0), b = (4,0), c = (0,4)
    // and p = (1,1) in one plane, 8/16, 4/16 and 4/16 give 0.5, 0.25 and 0.25.
    wa = area(p, b, c) / whole;
    wb = area(p, c, a) / whole;
    wc = area(p, a, b) / whole;
    return true;
}

int SphereOverlapsBox(const HvBoundingBox& box, float radius, const HvVector3& centre)
{
    if (!HoldsSomething(box))
        return 0;
    const float c[3] = {centre.x, centre.y, centre.z};
    const float mn[3] = {box.min.x, box.min.y, box.min.z};
    const float mx[3] = {box.max.x, box.max.y, box.max.z};
    float d = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Tested as "not below min" so that a NaN coordinate lands in the
        // else branch and makes d NaN: no overlap.
        if (c[i] >= mn[i]) {
            if (c[i] > mx[i])
                d += (c[i] - mx[i]) * (c[i] - mx[i]);
        } else {
            d += (c[i] - mn[i]) * (c[i] - mn[i]);
        }
    }
    // d is the squared distance from the centre to the box, 0 inside. Gaps of 3 and 4 on two axes
    // give 25, which a radius of 5 just touches.
    return d <= radius * radius ? 1 : 0;
}

bool SegmentCrossesPlane(const HvVector3& p0, const HvVector3& p1, float tol, const HvPlane& plane,
                         HvVector3& point, float& t)
{
    const float d0 = plane.SignedDistance(p0);
    if (std::fabs(d0) <= tol) {
        point = p0;
        t = 0.0f;
        return true;
    }
    const float d1 = plane.SignedDistance(p1);
    if (!(d0 > tol) || !(d1 < tol))
        return false; // starts behind the band, or never reaches it (or NaN)
    // d0 is above tol and d1 below it, so the divisor is positive. Distances 1 and -3 give 0.25.
    // An end inside the band but still in front, such as 1 and 0.05 with tol 0.1, gives about 1.05
    // and is held at 1.
    float s = d0 / (d0 - d1);
    if (s > 1.0f)
        s = 1.0f;
    point = p0 * (1.0f - s) + p1 * s;
    t = s;
    return true;
}

bool SweepSphereSphere(float ra, const HvVector3& centreB, float rb, const HvVector3& startA,
                       const HvVector3& endA, float& t1, float& t2)
{
    return HvSweepSpheres(ra, centreB, rb, startA, endA, t1, t2);
}

bool IsDegenerateTriangle(const HvVector3& a, const HvVector3& b, const HvVector3& c)
{
    // Negated so that a NaN corner also counts as degenerate.
    return !(std::sqrt((b - a).Cross(c - a).LengthSquared()) > 0.0f);
}
