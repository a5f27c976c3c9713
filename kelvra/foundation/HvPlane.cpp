/*
 * Builds planes from three points and answers projection, side and ray queries on them.
 */
#include "foundation/HvPlane.h"

#include <cmath>

#include "foundation/HvMath.h"

bool HvPlane::FromPoints(const HvVector3& p0, const HvVector3& p1, const HvVector3& p2)
{
    HvVector3 n = (p2 - p0).Cross(p1 - p0);
    const float len2 = n.LengthSquared();
    // Written as a negation so that a NaN length also takes the failure path.
    if (!(len2 > kHvEpsilon)) {
        a = n.x;
        b = n.y;
        c = n.z;
        return false;
    }
    n *= HvFastInvSqrt(len2);
    a = n.x;
    b = n.y;
    c = n.z;
    d = -n.Dot(p0);
    return true;
}

void HvPlane::ProjectPoint(HvVector3& out, const HvVector3& p) const
{
    out = p - Normal() * SignedDistance(p);
}

int HvPlane::Classify(const HvVector3& p) const
{
    const float s = SignedDistance(p);
    if (s > 0.01f)
        return kFront;
    if (s < -0.01f)
        return kBehind;
    return kOnPlane;
}

bool HvPlane::IntersectRay(const HvRay& ray, const HvPlane& plane, HvVector3& point, float& t)
{
    const HvVector3 n = plane.Normal();
    const float s = ray.direction.Dot(n);
    if (!(std::fabs(s) > kHvFloatEpsilon))
        return false;
    // t counts in lengths of ray.direction, which need not be unit: normal (0, 1, 0), d = -5,
    // origin 0 and direction (0, 2, 0) give t = 2.5 and a point at y = 5.
    t = -(n.Dot(ray.origin) + plane.d) * (1.0f / s);
    point = ray.origin + ray.direction * t;
    return true;
}
