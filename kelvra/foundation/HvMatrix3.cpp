/*
 * Implements the 3 by 3 matrix operations on the flat array m. Results that could overlap an input
 * are built in a temporary and assigned last, which RotateAxisAngle relies on when it multiplies a
 * matrix into itself. Rotations come from HvQuaternion through FromQuaternion, and the stream form
 * is left to HvMathStream.
 */
#include "foundation/HvMatrix3.h"

#include <utility>

#include "foundation/HvMathStream.h"
#include "foundation/HvQuaternion.h"

void HvMatrix3::SetIdentity()
{
    *this = HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

void HvMatrix3::Transpose()
{
    // Swaps the three pairs mirrored across the diagonal; m[0], m[4] and m[8] stay.
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

float HvMatrix3::Determinant() const
{
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[1] * (m[8] * m[3] - m[6] * m[5]) +
           m[2] * (m[7] * m[3] - m[4] * m[6]);
}

void HvMatrix3::Adjugate(HvMatrix3& out) const
{
    // Each entry is a cofactor already in its transposed place. The local copy lets out be this
    // matrix.
    const HvMatrix3 a(m[8] * m[4] - m[7] * m[5], m[7] * m[2] - m[8] * m[1], m[5] * m[1] - m[4] * m[2],
                      m[6] * m[5] - m[8] * m[3], m[8] * m[0] - m[6] * m[2], m[3] * m[2] - m[5] * m[0],
                      m[7] * m[3] - m[6] * m[4], m[6] * m[1] - m[7] * m[0], m[4] * m[0] - m[3] * m[1]);
    out = a;
}

void HvMatrix3::Transform(HvVector3& out, const HvMatrix3& M, const HvVector3& v)
{
    const float* m = M.m;
    out = HvVector3(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                    m[6] * v.x + m[7] * v.y + m[8] * v.z);
}

void HvMatrix3::TransformTransposed(HvVector3& out, const HvVector3& v, const HvMatrix3& M)
{
    const float* m = M.m;
    out = HvVector3(v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
                    v.x * m[2] + v.y * m[5] + v.z * m[8]);
}

void HvMatrix3::FromQuaternion(const HvQuaternion& q)
{
    const float n = q.NormSquared();
    // Written as a negated range test so that NaN, which fails both comparisons, also takes the
    // identity branch; infinity fails the upper bound.
    if (!(n > 0.0f && n <= 3.402823466e38f)) {
        SetIdentity();
        return;
    }
    // Dividing by n makes the quaternion's length cancel without a square root. A quarter turn
    // about z (z = w = 0.7071) gives s = 2 and row 0 = (0, 1, 0), so in row form x turns to y.
    const float s = 2.0f / n;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    *this = HvMatrix3(1 - s * (y * y + z * z), s * (x * y + z * w), s * (x * z - y * w),  //
                      s * (x * y - z * w), 1 - s * (x * x + z * z), s * (y * z + x * w),  //
                      s * (x * z + y * w), s * (y * z - x * w), 1 - s * (x * x + y * y));
}

void HvMatrix3::RotateAxisAngle(const HvVector3& axis, float angle)
{
    HvMatrix3 r;
    r.FromQuaternion(HvQuaternion(axis, angle));
    // In row form the existing rotation acts first, then r.
    Matrix3Multiply(*this, *this, r);
}

void HvMatrix3::Orthonormalize()
{
    HvVector3 c0 = Column(0);
    c0 *= HvFastInvSqrt(c0.LengthSquared());
    // The old column 2 is never read: it is rebuilt as c0 × column 1, so a mirrored matrix comes
    // out right-handed.
    HvVector3 c2 = c0.Cross(Column(1));
    c2 *= HvFastInvSqrt(c2.LengthSquared());
    HvVector3 c1 = c2.Cross(c0);
    c1 *= HvFastInvSqrt(c1.LengthSquared());
    SetColumn(0, c0);
    SetColumn(1, c1);
    SetColumn(2, c2);
}

bool HvMatrix3::Read(std::istream& in) { return HvReadFloats(in, m, 9); }
bool HvMatrix3::Write(std::ostream& out) const { return HvWriteFloats(out, m, 9); }

void Matrix3Transpose(HvMatrix3& out, const HvMatrix3& in)
{
    const HvMatrix3 t(in.m[0], in.m[3], in.m[6], in.m[1], in.m[4], in.m[7], in.m[2], in.m[5], in.m[8]);
    out = t;
}

void Matrix3Multiply(HvMatrix3& out, const HvMatrix3& A, const HvMatrix3& B)
{
    HvMatrix3 r;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            r.m[3 * row + c] = A.m[3 * row] * B.m[c] + A.m[3 * row + 1] * B.m[3 + c] +
                               A.m[3 * row + 2] * B.m[6 + c];
    out = r;
}
