/*
 * Measures point-to-segment distance and compares the directions and supporting lines of two
 * segments. Distance and collinearity both start from the feet that ClosestPointOnLine finds on
 * the unbounded lines; Distance adds only the root to DistanceSquared.
 */
#include "foundation/HvLineSegment.h"

#include <cmath>

#include "foundation/HvGeometry.h"
#include "foundation/HvMath.h"

namespace {

// Takes the bounds in either order, as a segment may run downwards: Between(2, 5, 1) holds.
inline bool Between(float v, float a, float b) { return a <= b ? (a <= v && v <= b) : (b <= v && v <= a); }

} // namespace

float HvLineSegment::DistanceSquared(const HvVector3& p, HvVector3& closest) const
{
    HvVector3 c;
    float t;
    ClosestPointOnLine(c, p, start, end - start, t);
    if (Between(c.x, start.x, end.x) && Between(c.y, start.y, end.y) && Between(c.z, start.z, end.z)) {
        closest = c;
        return c.DistanceSquared(p);
    }
    const float d0 = p.DistanceSquared(start);
    const float d1 = p.DistanceSquared(end);
    // NaN distances fail this test, so start and a NaN result are returned.
    if (d0 >= d1) {
        closest = end;
        return d1;
    }
    closest = start;
    return d0;
}

float HvLineSegment::Distance(const HvVector3& p, HvVector3& closest) const
{
    const float d2 = DistanceSquared(p, closest);
    return std::isnan(d2) ? d2 : HvFastSqrt(d2); // HvFastSqrt would make NaN 0
}

bool HvLineSegment::IsParallel(const HvLineSegment& other, float angleTol) const
{
    const float angle = AngleBetween(end - start, other.end - other.start);
    return angle <= angleTol || angle >= kHvPi - angleTol;
}

bool HvLineSegment::IsCollinear(const HvLineSegment& other, float distTol, float angleTol) const
{
    HvVector3 a, b;
    float t;
    ClosestPointOnLine(a, HvVector3::kZero, start, end - start, t);
    ClosestPointOnLine(b, HvVector3::kZero, other.start, other.end - other.start, t);
    // distTol bounds the square: 0.01 lets the feet lie about 0.1 apart.
    if (a.DistanceSquared(b) <= distTol)
        return IsParallel(other, angleTol);
    return false;
}
