// Setup data (missions, organisation files) keeps its points with the height
// second: a point (a, b, c) of the setup is the world point (a, c, b), world
// z being up. Every use of a setup point goes through these two.
#pragma once

#include "foundation/HvVector3.h"

inline HvVector3 SetupToWorld(const float p[3]) { return HvVector3(p[0], p[2], p[1]); }

inline void WorldToSetup(const HvVector3& w, float p[3])
{
    p[0] = w.x;
    p[1] = w.z;
    p[2] = w.y;
}
