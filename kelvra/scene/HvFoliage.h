// HvForest and HvFoliageObject: the renderer's foliage of a room, as the
// scene interface hands it to the world. A forest is the renderer's own
// (opaque here); a foliage object is the placed instance the world reads.
#pragma once

#include <cstdint>

#include "foundation/HvMatrix3.h"
#include "foundation/HvMatrix43.h"
#include "foundation/HvVector3.h"

class HvForest;

struct HvFoliageObject {
    HvMatrix43 placement;  // model space to world space (position, rotation, scale)
    uint32_t model = 0;    // the model handle, for the scene interface's model operations
    HvVector3 position;
    HvMatrix3 rotation;
    float scale = 1.0f;    // uniform
    uint32_t queryMark = 0; // the polygon mark of the last room query that tested it
};
