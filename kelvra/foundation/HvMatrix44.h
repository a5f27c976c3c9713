// HvMatrix44: a full 4 by 4 matrix, sixteen floats row by row (m[4r + c]).
// Points transform in row form, (x, y, z, 1)·M, without the division by the
// fourth component. Stream form: m[0] to m[15] as raw little-endian floats
// (64 bytes).
#pragma once

#include <iosfwd>

#include "foundation/HvVector3.h"

struct HvMatrix44 {
    float m[16] = {};

    constexpr bool operator==(const HvMatrix44&) const = default;

    void SetIdentity();

    // The first three components of (x, y, z, 1)·M; out may alias v.
    void TransformPoint(HvVector3& out, const HvVector3& v) const;

    // False (matrix unchanged) on a short stream.
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
};

// Free form of HvMatrix44::TransformPoint.
void Matrix44TransformPoint(HvVector3& out, const HvVector3& v, const HvMatrix44& M);
// out = M·v for a four-component v (column form); out may alias v.
void Matrix44TransformVector4(float (&out)[4], const HvMatrix44& M, const float (&v)[4]);
