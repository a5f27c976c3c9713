/*
 * Builds quaternions from an axis and angle, a matrix or two directions, and uses them to rotate
 * vectors, combine rotations and blend between them. Rotation divides by the squared norm, so a
 * quaternion need not be unit length to rotate correctly. PrepareRotation and RotatePrepared split
 * that work, so one set of products can serve many vectors. Input that gives no usable rotation
 * falls back to a default quaternion or leaves the vector as it was.
 */
#include "foundation/HvQuaternion.h"

#include <cmath>

#include "foundation/HvMath.h"
#include "foundation/HvMathStream.h"
#include "foundation/HvMatrix3.h"

namespace {

// A usable norm is positive and finite; anything else rotates nothing.
inline bool UsableNorm(float n) { return n > 0.0f && n <= 3.402823466e38f; }

} // namespace

// The axis may have any length but zero, as it is divided by its own: axis (0, 0, 2) with angle pi
// gives z = 1 and w = 0.
void HvQuaternion::FromAxisAngle(const HvVector3& axis, float angle)
{
    const float len = HvFastSqrt(axis.LengthSquared());
    if (std::fabs(len) > kHvEpsilon && std::isfinite(angle)) {
        const float h = angle * 0.5f;
        const float s = std::sin(h);
        x = axis.x / len * s;
        y = axis.y / len * s;
        z = axis.z / len * s;
        w = std::cos(h);
    } else {
        *this = HvQuaternion();
    }
}

void HvQuaternion::FromMatrix(const HvMatrix3& M)
{
    const float* m = M.m;
    const float T = m[0] + m[8] + m[4];
    // With a positive trace w is large enough to divide by. A quarter turn about z has m[1] = 1,
    // m[3] = -1 and trace 1, so r = 1.414 and w = z = 0.707. The signs fit a matrix applied to row
    // vectors, which agrees with RotateVector.
    if (T > 0.0f) {
        const float r = HvFastSqrt(T + 1.0f);
        const float f = 0.5f / r;
        w = 0.5f * r;
        x = (m[5] - m[7]) * f;
        y = (m[6] - m[2]) * f;
        z = (m[1] - m[3]) * f;
        return;
    }
    auto at = [m](int r, int c) { return m[3 * r + c]; };
    // Otherwise the largest diagonal element picks the component to take the root for, which keeps
    // the divisor r away from zero. For the half turn with diagonal (1, -1, -1), i = 0 and r = 2,
    // giving x = 1 and the rest 0.
    int i = 0;
    if (m[0] < m[4])
        i = 1;
    if (at(i, i) < m[8])
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float r = HvFastSqrt(at(i, i) - (at(k, k) + at(j, j)) + 1.0f);
    if (r == 0.0f) {
        // Not a rotation (or NaN): 0.5 / r would spread infinities.
        *this = HvQuaternion();
        return;
    }
    const float f = 0.5f / r;
    float q[3];
    q[i] = 0.5f * r;
    q[j] = (at(i, j) + at(j, i)) * f;
    q[k] = (at(i, k) + at(k, i)) * f;
    w = (at(j, k) - at(k, j)) * f;
    x = q[0];
    y = q[1];
    z = q[2];
}

void HvQuaternion::FromTwoVectors(const HvVector3& a, const HvVector3& b)
{
    const HvVector3 an = a * HvFastInvSqrt(a.LengthSquared());
    const HvVector3 bn = b * HvFastInvSqrt(b.LengthSquared());
    HvVector3 c = an.Cross(bn);
    float s = HvFastSqrt(c.LengthSquared());
    // Rounding can push the sine just above 1, where asin would return NaN.
    if (s > 1.0f)
        s = 1.0f;
    float theta = std::asin(s);
    // asin only reaches a quarter turn, so the sign of the dot product tells obtuse angles apart:
    // (1, 0, 0) to (-1, 1, 0) has sine 0.707, and pi/4 becomes 3 pi/4.
    if (an.Dot(bn) < 0.0f)
        theta = kHvPi - theta;
    // Parallel directions leave a cross product too short to normalise into an axis.
    if (std::fabs(theta) <= kHvEpsilon) {
        *this = HvQuaternion();
        return;
    }
    if (std::fabs(kHvPi - theta) <= kHvEpsilon) {
        // Opposite directions: the cross product says nothing; any axis
        // perpendicular to a will do.
        if (an.y * an.y + an.z * an.z > kHvEpsilon)
            c = HvVector3(0.0f, an.z, -an.y);
        else
            c = HvVector3(0.0f, 0.0f, 1.0f);
    }
    c *= HvFastInvSqrt(c.LengthSquared());
    HvQuaternion q(c, theta);
    const float inv = HvFastInvSqrt(q.NormSquared());
    *this = HvQuaternion(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
}

HvQuaternion HvQuaternionFromTwoVectors(const HvVector3& a, const HvVector3& b)
{
    HvQuaternion q;
    q.FromTwoVectors(a, b);
    return q;
}

void HvQuaternion::RotateVector(HvVector3& out, const HvVector3& v) const
{
    const float n = NormSquared();
    if (!UsableNorm(n)) {
        out = v;
        return;
    }
    // Each matrix term is quadratic in the quaternion, so one division by the squared norm cancels
    // its length: (0, 0, 2, 2) has n = 8 and turns (1, 0, 0) into (0, 8/8, 0).
    const float inv = 1.0f / n;
    const float vx = v.x * inv, vy = v.y * inv, vz = v.z * inv;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy2 = 2 * x * y, xz2 = 2 * x * z, yz2 = 2 * y * z;
    const float wz2 = 2 * w * z, wy2 = 2 * w * y, wx2 = 2 * w * x;
    out = HvVector3((ww + xx - yy - zz) * vx + (xy2 - wz2) * vy + (xz2 + wy2) * vz,
                    (xy2 + wz2) * vx + (ww + yy - xx - zz) * vy + (yz2 - wx2) * vz,
                    (xz2 - wy2) * vx + (yz2 + wx2) * vy + (ww + zz - xx - yy) * vz);
}

// The cache is a snapshot: prepare it again after the quaternion changes.
void HvQuaternion::PrepareRotation(HvQuaternionCache& c) const
{
    const float n = NormSquared();
    if (!UsableNorm(n)) {
        c = HvQuaternionCache{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        return;
    }
    c.xx = x * x;
    c.yy = y * y;
    c.zz = z * z;
    c.ww = w * w;
    c.xy2 = 2 * x * y;
    c.xz2 = 2 * x * z;
    c.yz2 = 2 * y * z;
    c.zw2 = 2 * z * w;
    c.wy2 = 2 * w * y;
    c.xw2 = 2 * x * w;
    c.invNorm = 1.0f / n;
}

void HvQuaternion::RotatePrepared(HvVector3& out, const HvVector3& v, const HvQuaternionCache& c)
{
    // The whole result is built before the assignment, so out and v may be the same vector.
    out = HvVector3(((c.ww + c.xx - c.yy - c.zz) * v.x + (c.xy2 - c.zw2) * v.y + (c.xz2 + c.wy2) * v.z) * c.invNorm,
                    ((c.xy2 + c.zw2) * v.x + (c.ww + c.yy - c.xx - c.zz) * v.y + (c.yz2 - c.xw2) * v.z) * c.invNorm,
                    ((c.xz2 - c.wy2) * v.x + (c.yz2 + c.xw2) * v.y + (c.ww + c.zz - c.xx - c.yy) * v.z) * c.invNorm);
}

// Order matters: a * b rotates by b first and then by a.
HvQuaternion operator*(const HvQuaternion& a, const HvQuaternion& b)
{
    return HvQuaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

HvQuaternion& HvQuaternion::operator*=(const HvQuaternion& q)
{
    *this = *this * q;
    return *this;
}

void HvQuaternion::Slerp(HvQuaternion& out, const HvQuaternion& a, const HvQuaternion& b, float t)
{
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    HvQuaternion af = a;
    // A quaternion and its negative are the same rotation, so flipping a takes the shorter arc. At
    // t = 0 the result may therefore be -a.
    if (c < 0.0f) {
        c = -c;
        af = HvQuaternion(-a.x, -a.y, -a.z, -a.w);
    }
    float k0, k1;
    if (!(1.0f - c > kHvEpsilon)) {
        // Nearly equal (or |c| > 1 for non-unit inputs): acos would fail.
        k0 = 1.0f - t;
        k1 = t;
    } else {
        // The weights follow the arc: at c = 0 and t = 0.5 both are 0.707, which keeps unit inputs
        // at unit length.
        const float omega = std::acos(c);
        const float s = std::sin(omega);
        k0 = std::sin((1.0f - t) * omega) / s;
        k1 = std::sin(t * omega) / s;
    }
    out = HvQuaternion(k0 * af.x + k1 * b.x, k0 * af.y + k1 * b.y, k0 * af.z + k1 * b.z, k0 * af.w + k1 * b.w);
}

// Cheaper than Slerp, but the result is not normalised: halfway between perpendicular unit
// quaternions its length is 0.707.
void HvQuaternion::Lerp(HvQuaternion& out, const HvQuaternion& a, const HvQuaternion& b, float t)
{
    const float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const HvQuaternion af = c < 0.0f ? HvQuaternion(-a.x, -a.y, -a.z, -a.w) : a;
    out = HvQuaternion(af.x + (b.x - af.x) * t, af.y + (b.y - af.y) * t, af.z + (b.z - af.z) * t,
                       af.w + (b.w - af.w) * t);
}

bool HvQuaternion::Read(std::istream& in)
{
    // Read into a local array first, so a failed read leaves the quaternion unchanged.
    float f[4];
    if (!HvReadFloats(in, f, 4))
        return false;
    *this = HvQuaternion(f[0], f[1], f[2], f[3]);
    return true;
}

bool HvQuaternion::Write(std::ostream& out) const
{
    // The order x, y, z, w must match the one Read expects.
    const float f[4] = {x, y, z, w};
    return HvWriteFloats(out, f, 4);
}
