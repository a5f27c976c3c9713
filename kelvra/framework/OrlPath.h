// OrlPath: a path found by the simulation's path search, as the points to walk
// in order.
#pragma once

#include "foundation/HvList.h"

struct OrlPathPoint {
    float position[3] = {0.0f, 0.0f, 0.0f};
};

using OrlPath = HvList<OrlPathPoint>;
