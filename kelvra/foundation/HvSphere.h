// HvSphere: a bounding sphere, centre and radius (four floats), a plain value.
// Tests count touching as overlapping. Boolean tests answer false for NaN.
// Stream form: centre x, y, z, then radius, raw little-endian floats (16 bytes).
#pragma once

#include <iosfwd>

#include "foundation/HvVector3.h"

struct HvSphere {
    HvVector3 centre;
    float radius = 0.0f;

    constexpr HvSphere() = default;
    constexpr HvSphere(const HvVector3& c, float r) : centre(c), radius(r) {}

    // (r1 + r2)² at least the squared distance of the centres.
    bool Intersects(const HvSphere& other) const;
    // (r + margin)² at least the squared distance from p to the centre.
    bool ContainsPoint(const HvVector3& p, float margin) const;

    // Fits the sphere around count points (Ritter's method: the widest of
    // the x, y and z extreme pairs, then one growing pass). No points, or a
    // null array, give centre (0, 0, 0) and radius 0.
    void FromPoints(int count, const HvVector3* points);

    // False (sphere unchanged) on a short stream.
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
};
