// HvRay: an origin and a direction, six floats. The direction need not be
// unit length; parameters t along the ray are in units of the direction.
#pragma once

#include "foundation/HvVector3.h"

struct HvRay {
    HvVector3 origin;
    HvVector3 direction;

    constexpr HvRay() = default;
    constexpr HvRay(const HvVector3& o, const HvVector3& d) : origin(o), direction(d) {}

    constexpr HvVector3 PointAt(float t) const { return origin + direction * t; }
};
