/*
 * Implements the 4 by 4 matrix with two opposite products: points multiply from the left as rows,
 * four-component vectors from the right as columns.
 */
#include "foundation/HvMatrix44.h"

#include "foundation/HvMathStream.h"

void HvMatrix44::SetIdentity()
{
    // The diagonal entries are 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void HvMatrix44::TransformPoint(HvVector3& out, const HvVector3& v) const
{
    // Column 3 (m[3], m[7], m[11], m[15]) is not read, so a projection in it has no effect here.
    out = HvVector3(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                    m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]);
}

bool HvMatrix44::Read(std::istream& in) { return HvReadFloats(in, m, 16); }
bool HvMatrix44::Write(std::ostream& out) const { return HvWriteFloats(out, m, 16); }

void Matrix44TransformPoint(HvVector3& out, const HvVector3& v, const HvMatrix44& M)
{
    M.TransformPoint(out, v);
}

void Matrix44TransformVector4(float (&out)[4], const HvMatrix44& M, const float (&v)[4])
{
    // Every row needs all of v, so writing out directly would spoil later rows when the two are
    // the same array.
    float r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = M.m[4 * row] * v[0] + M.m[4 * row + 1] * v[1] + M.m[4 * row + 2] * v[2] +
                 M.m[4 * row + 3] * v[3];
    for (int i = 0; i < 4; ++i)
        out[i] = r[i];
}
