// HvMatrix43: a 3 by 3 matrix plus a translation row, twelve floats: m[0] to
// m[8] row by row as in HvMatrix3, then the translation t = (m[9], m[10],
// m[11]). It transforms points in row form, v·M + t. A plain value.
// Stream form: m[0] to m[11] as raw little-endian floats (48 bytes).
#pragma once

#include <iosfwd>

#include "foundation/HvVector3.h"

struct HvMatrix43 {
    float m[12] = {};

    constexpr HvMatrix43() = default;
    constexpr HvMatrix43(float m0, float m1, float m2, float m3, float m4, float m5, float m6,
                         float m7, float m8, float m9, float m10, float m11)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11}
    {
    }

    constexpr bool operator==(const HvMatrix43&) const = default;

    void SetIdentity(); // identity and zero translation

    // out = v·M + t; out may alias v.
    void TransformPoint(HvVector3& out, const HvVector3& v) const;

    void GetTranslation(HvVector3& out) const { out = HvVector3(m[9], m[10], m[11]); }
    void ClearTranslation() { m[9] = m[10] = m[11] = 0.0f; }

    // Lengths of the three columns of the 3 by 3 part.
    void GetScale(HvVector3& out) const;
    // Multiplies column c of every row, translation included, by s's component c.
    void Scale(const HvVector3& s);
    // Divides every column, translation included, by its GetScale length. A
    // zero-length column is left as it is rather than turned into NaNs.
    void RemoveScale();

    // Adjugate of the 4 by 4 matrix [[M 0] [t 1]]: adj(M) and −(t·adj(M)).
    // For a matrix of determinant 1 (a rigid transform) this is the inverse.
    void Adjugate(HvMatrix43& out) const;

    // False (matrix unchanged) on a short stream.
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
};
