// HvSphereProbeOnPlane: where a sphere moving from s to e first meets the
// plane n·x + d = 0 coming from its front: s when it already touches there,
// else the point where the centre's path crosses the plane (e when the path
// stops short). False when it never reaches the plane; a zero move that does
// not touch is no contact, never a division by zero. Shared by the voxel and
// the object sphere tests.
#pragma once

#include <cmath>

#include "foundation/HvVector3.h"

inline bool HvSphereProbeOnPlane(const HvVector3& s, const HvVector3& e, float r, const HvVector3& n, float d,
                                 HvVector3& p)
{
    const float d0 = n.Dot(s) + d, d1 = n.Dot(e) + d;
    if (std::fabs(d0) <= r) {
        p = s;
        return true;
    }
    if (!(d0 > r && d1 < r)) return false; // so d0 - d1 > 0 below
    float t = d0 / (d0 - d1);
    if (t > 1.0f) t = 1.0f;
    p = s + (e - s) * t;
    return true;
}
