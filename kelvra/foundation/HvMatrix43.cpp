/*
 * Implements the affine transform v·M + t on twelve floats. Scaling treats the translation as a
 * fourth row, so it acts on the result of the transform, while measuring the scale looks at the 3
 * by 3 part alone. Adjugate borrows HvMatrix3 for that part and then derives the matching
 * translation.
 */
#include "foundation/HvMatrix43.h"

#include "foundation/HvMathStream.h"
#include "foundation/HvMatrix3.h"

void HvMatrix43::SetIdentity()
{
    *this = HvMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
}

void HvMatrix43::TransformPoint(HvVector3& out, const HvVector3& v) const
{
    out = HvVector3(m[0] * v.x + m[3] * v.y + m[6] * v.z + m[9], m[1] * v.x + m[4] * v.y + m[7] * v.z + m[10],
                    m[2] * v.x + m[5] * v.y + m[8] * v.z + m[11]);
}

void HvMatrix43::GetScale(HvVector3& out) const
{
    out = HvVector3(HvFastSqrt(m[0] * m[0] + m[3] * m[3] + m[6] * m[6]),
                    HvFastSqrt(m[1] * m[1] + m[4] * m[4] + m[7] * m[7]),
                    HvFastSqrt(m[2] * m[2] + m[5] * m[5] + m[8] * m[8]));
}

void HvMatrix43::Scale(const HvVector3& s)
{
    for (int row = 0; row < 4; ++row) {
        m[3 * row] *= s.x;
        m[3 * row + 1] *= s.y;
        m[3 * row + 2] *= s.z;
    }
}

void HvMatrix43::RemoveScale()
{
    HvVector3 s;
    GetScale(s);
    const float len[3] = {s.x, s.y, s.z};
    for (int c = 0; c < 3; ++c) {
        // Only an exact zero is skipped; a tiny length still divides.
        if (len[c] == 0.0f)
            continue; // 0/0 would fill the column with NaNs
        const float inv = 1.0f / len[c];
        // Row 3 is the translation: a column (0, 0, 2) with translation 6 becomes (0, 0, 1) with
        // 3.
        for (int row = 0; row < 4; ++row)
            m[3 * row + c] *= inv;
    }
}

void HvMatrix43::Adjugate(HvMatrix43& out) const
{
    const HvMatrix3 M(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    HvMatrix3 a;
    M.Adjugate(a);
    HvVector3 t;
    HvMatrix3::TransformTransposed(t, HvVector3(m[9], m[10], m[11]), a);
    out = HvMatrix43(a.m[0], a.m[1], a.m[2], a.m[3], a.m[4], a.m[5], a.m[6], a.m[7], a.m[8], -t.x, -t.y, -t.z);
}

bool HvMatrix43::Read(std::istream& in) { return HvReadFloats(in, m, 12); }
bool HvMatrix43::Write(std::ostream& out) const { return HvWriteFloats(out, m, 12); }
