/*
 * Tests spheres against spheres and points, streams them, and builds a bounding sphere in two
 * passes over a point list. The first pass guesses a sphere from the widest axis-extreme pair and
 * the second enlarges it for points left outside, so the result encloses the points up to rounding
 * but need not be the smallest.
 */
#include "foundation/HvSphere.h"

#include <cfloat>

#include "foundation/HvMathStream.h"

bool HvSphere::Intersects(const HvSphere& other) const
{
    // Comparing squares avoids a root, and touching counts: radii 1 and 2 with centres 3 apart
    // give 9 >= 9.
    const float r = radius + other.radius;
    return r * r >= centre.DistanceSquared(other.centre);
}

bool HvSphere::ContainsPoint(const HvVector3& p, float margin) const
{
    const float r = radius + margin;
    return r * r >= centre.DistanceSquared(p);
}

void HvSphere::FromPoints(int count, const HvVector3* points)
{
    if (count <= 0 || points == nullptr) {
        *this = HvSphere();
        return;
    }
    // First pass: the points with the extreme coordinates; the first of
    // equal points wins.
    HvVector3 minX(FLT_MAX, FLT_MAX, FLT_MAX), minY = minX, minZ = minX;
    HvVector3 maxX(-FLT_MAX, -FLT_MAX, -FLT_MAX), maxY = maxX, maxZ = maxX;
    for (int i = 0; i < count; ++i) {
        const HvVector3& p = points[i];
        if (p.x < minX.x) minX = p;
        if (p.x > maxX.x) maxX = p;
        if (p.y < minY.y) minY = p;
        if (p.y > maxY.y) maxY = p;
        if (p.z < minZ.z) minZ = p;
        if (p.z > maxZ.z) maxZ = p;
    }
    HvVector3 lo = minX, hi = maxX;
    // Full distances are compared, not just the extent along one axis; on a tie the earlier axis
    // keeps its pair.
    float span = lo.DistanceSquared(hi);
    if (minY.DistanceSquared(maxY) > span) {
        lo = minY;
        hi = maxY;
        span = lo.DistanceSquared(hi);
    }
    if (minZ.DistanceSquared(maxZ) > span) {
        lo = minZ;
        hi = maxZ;
    }
    HvVector3 c = (lo + hi) * 0.5f;
    float r2 = c.DistanceSquared(hi);
    float r = HvFastSqrt(r2);

    // Second pass: grow towards every point still outside.
    for (int i = 0; i < count; ++i) {
        const HvVector3& p = points[i];
        const float d2 = p.DistanceSquared(c);
        if (d2 > r2) {
            const float d = HvFastSqrt(d2);
            if (!(d > r))
                continue; // within rounding of the surface; 1/d could be 1/0
            // The new sphere reaches from the old far side to p, so points already enclosed stay
            // inside. With centre 0, radius 1 and p at 3 on one axis, r becomes 2 and the centre
            // 1, spanning −1 to 3. The centre formula needs the updated r.
            r = (r + d) * 0.5f;
            r2 = r * r;
            c = (c * r + p * (d - r)) * (1.0f / d);
        }
    }
    centre = c;
    radius = r;
}

bool HvSphere::Read(std::istream& in)
{
    // Read into a local array so that a short stream leaves the sphere unchanged.
    float f[4];
    if (!HvReadFloats(in, f, 4))
        return false;
    *this = HvSphere(HvVector3(f[0], f[1], f[2]), f[3]);
    return true;
}

bool HvSphere::Write(std::ostream& out) const
{
    const float f[4] = {centre.x, centre.y, centre.z, radius};
    return HvWriteFloats(out, f, 4);
}
