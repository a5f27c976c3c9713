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

// The unit x, y and z vectors rotated by a prepared quaternion: the columns
// of its rotation, as HvQuaternion::RotatePrepared computes them.
void RotatedAxes(const HvQuaternionCache& c, HvVector3 (&out)[3])
{
    const float n = c.invNorm;
    out[0] = HvVector3((c.ww + c.xx - c.yy - c.zz) * n, (c.xy2 + c.zw2) * n, (c.xz2 - c.wy2) * n);
    out[1] = HvVector3((c.xy2 - c.zw2) * n, (c.ww + c.yy - c.xx - c.zz) * n, (c.yz2 + c.xw2) * n);
    out[2] = HvVector3((c.xz2 + c.wy2) * n, (c.yz2 - c.xw2) * n, (c.ww + c.zz - c.xx - c.yy) * n);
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
    // One prepared rotation per box serves its centre and its three axes.
    HvQuaternionCache cacheA, cacheB;
    qA.PrepareRotation(cacheA);
    qB.PrepareRotation(cacheB);
    HvVector3 CA, CB;
    HvQuaternion::RotatePrepared(CA, (min + max) * 0.5f, cacheA);
    HvQuaternion::RotatePrepared(CB, (boxB.min + boxB.max) * 0.5f, cacheB);
    const HvVector3 D = (CB + posB) - (CA + posA);
    const HvVector3 hA = (max - min) * 0.5f;
    const HvVector3 hB = (boxB.max - boxB.min) * 0.5f;

    HvVector3 A[3], B[3];
    RotatedAxes(cacheA, A);
    RotatedAxes(cacheB, B);

    // Written so that NaN separates: no overlap is reported for NaN input.
    auto separates = [&](const HvVector3& L) {
        const float rA =
            std::fabs(hA.x * A[0].Dot(L)) + std::fabs(hA.y * A[1].Dot(L)) + std::fabs(hA.z * A[2].Dot(L));
        const float rB =
            std::fabs(hB.x * B[0].Dot(L)) + std::fabs(hB.y * B[1].Dot(L)) + std::fabs(hB.z * B[2].Dot(L));
        return !(std::fabs(D.Dot(L)) <= rA + rB);
    };

    // Face axes first; the nine edge axes are only built when those fail to
    // separate, which is where most separated pairs stop.
    for (int i = 0; i < 3; ++i)
        if (separates(A[i]))
            return false;
    for (int i = 0; i < 3; ++i)
        if (separates(B[i]))
            return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            HvVector3 L = A[i].Cross(B[j]);
            const float len2 = L.LengthSquared();
            // Parallel edges: the product is no axis; fall back to Ai.
            if (std::fabs(len2) <= kHvEpsilon)
                L = A[i];
            else
                L *= HvFastInvSqrt(len2);
            if (separates(L))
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
