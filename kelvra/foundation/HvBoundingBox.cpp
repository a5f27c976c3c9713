#include "foundation/HvBoundingBox.h"

#include <cfloat>
#include <cmath>

#include "foundation/HvMath.h"
#include "foundation/HvMathStream.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvSphere.h"

namespace {

bool HoldsSomething(const HvBoundingBox& b)
{
    return b.min.x <= b.max.x && b.min.y <= b.max.y && b.min.z <= b.max.z;
}

} // namespace

HvBoundingBox::HvBoundingBox() : min(FLT_MAX, FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX, -FLT_MAX) {}

HvBoundingBox::HvBoundingBox(const HvVector3& p, const HvVector3& q)
{
    // Not the virtual Set: a derived box is not constructed yet.
    HvBoundingBox::Set(p, q);
}

void HvBoundingBox::AddBox(const HvBoundingBox& other)
{
    const HvVector3 lo = other.min, hi = other.max; // other may be *this
    AddPoint(lo);
    AddPoint(hi);
}

void HvBoundingBox::AddPoint(const HvVector3& p)
{
    if (min.x > p.x) min.x = p.x;
    if (min.y > p.y) min.y = p.y;
    if (min.z > p.z) min.z = p.z;
    if (max.x < p.x) max.x = p.x;
    if (max.y < p.y) max.y = p.y;
    if (max.z < p.z) max.z = p.z;
}

void HvBoundingBox::SetFromSphere(const HvSphere& sphere)
{
    const HvVector3 r(sphere.radius, sphere.radius, sphere.radius);
    Set(sphere.centre - r, sphere.centre + r);
}

void HvBoundingBox::Set(const HvVector3& p, const HvVector3& q)
{
    min = HvVector3(p.x < q.x ? p.x : q.x, p.y < q.y ? p.y : q.y, p.z < q.z ? p.z : q.z);
    max = HvVector3(p.x > q.x ? p.x : q.x, p.y > q.y ? p.y : q.y, p.z > q.z ? p.z : q.z);
}

void HvBoundingBox::Reset()
{
    min = HvVector3(FLT_MAX, FLT_MAX, FLT_MAX);
    max = HvVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void HvBoundingBox::Grow(const HvVector3& v)
{
    min -= v;
    max += v;
}

void HvBoundingBox::Recentre()
{
    const HvVector3 c = (min + max) * 0.5f;
    min -= c;
    max -= c;
}

void HvBoundingBox::GetCorner(HvVector3& out, int index) const
{
    if (index < 0 || index > 7) {
        out = HvVector3::kZero;
        return;
    }
    const float z = index < 4 ? min.z : max.z;
    switch (index & 3) {
    case 0: out = HvVector3(min.x, min.y, z); break;
    case 1: out = HvVector3(min.x, max.y, z); break;
    case 2: out = HvVector3(max.x, max.y, z); break;
    default: out = HvVector3(max.x, min.y, z); break;
    }
}

void HvBoundingBox::GetCorners(HvVector3 (&out)[8]) const
{
    for (int i = 0; i < 8; ++i)
        GetCorner(out[i], i);
}

void HvBoundingBox::GetBoundingSphere(HvVector3& centre, float& radius) const
{
    centre = min + (max - min) * 0.5f;
    radius = HvFastSqrt(centre.DistanceSquared(min));
}

bool HvBoundingBox::Contains(const HvVector3& p) const
{
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

bool HvBoundingBox::ContainsXY(const HvVector3& p) const
{
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
}

void HvBoundingBox::GetRotatedBox(const HvQuaternion& q, HvBoundingBox& out) const
{
    HvVector3 corners[8];
    GetCorners(corners); // before out is reset: out may be this box
    out.Reset();
    for (const HvVector3& c : corners) {
        HvVector3 r;
        q.RotateVector(r, c);
        out.AddPoint(r);
    }
}

void HvBoundingBox::GetTransformedBox(const HvMatrix3& M, HvBoundingBox& out) const
{
    HvVector3 corners[8];
    GetCorners(corners);
    out.Reset();
    for (const HvVector3& c : corners) {
        HvVector3 r;
        HvMatrix3::Transform(r, M, c);
        out.AddPoint(r);
    }
}

bool HvBoundingBox::OverlapsOriented(const HvQuaternion& qA, const HvVector3& posA, const HvBoundingBox& boxB,
                                     const HvQuaternion& qB, const HvVector3& posB) const
{
    // An empty box holds nothing to overlap; its infinite half extents would
    // otherwise make it overlap everything.
    if (!HoldsSomething(*this) || !HoldsSomething(boxB))
        return false;
    HvVector3 CA, CB;
    qA.RotateVector(CA, (min + max) * 0.5f);
    qB.RotateVector(CB, (boxB.min + boxB.max) * 0.5f);
    const HvVector3 D = (CB + posB) - (CA + posA);
    const HvVector3 hA = (max - min) * 0.5f;
    const HvVector3 hB = (boxB.max - boxB.min) * 0.5f;

    HvVector3 axes[15];
    const HvVector3 unit[3] = {HvVector3::kXAxis, HvVector3::kYAxis, HvVector3::kZAxis};
    for (int i = 0; i < 3; ++i) {
        qA.RotateVector(axes[i], unit[i]);
        qB.RotateVector(axes[3 + i], unit[i]);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            HvVector3 c = axes[i].Cross(axes[3 + j]);
            const float len2 = c.LengthSquared();
            // Parallel edges: the product is no axis; fall back to Ai.
            if (std::fabs(len2) <= kHvEpsilon)
                c = axes[i];
            else
                c *= HvFastInvSqrt(len2);
            axes[6 + 3 * i + j] = c;
        }

    for (const HvVector3& L : axes) {
        const float rA = std::fabs(hA.x * axes[0].Dot(L)) + std::fabs(hA.y * axes[1].Dot(L)) +
                         std::fabs(hA.z * axes[2].Dot(L));
        const float rB = std::fabs(hB.x * axes[3].Dot(L)) + std::fabs(hB.y * axes[4].Dot(L)) +
                         std::fabs(hB.z * axes[5].Dot(L));
        // Written so that NaN separates: no overlap is reported for NaN input.
        if (!(std::fabs(D.Dot(L)) <= rA + rB))
            return false;
    }
    return true;
}

bool HvBoundingBox::Read(std::istream& in)
{
    float f[6];
    if (!HvReadFloats(in, f, 6))
        return false;
    min = HvVector3(f[0], f[1], f[2]);
    max = HvVector3(f[3], f[4], f[5]);
    return true;
}

bool HvBoundingBox::Write(std::ostream& out) const
{
    const float f[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
    return HvWriteFloats(out, f, 6);
}
