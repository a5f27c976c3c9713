// HvRayHit: the caller's record of a room ray cast. Only the fields the
// world's queries read so far are here; the ray cast fills them.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class HvModelPolygon;
class HvSimController;
class HvSimPortal;
class HvSimRoom;

struct HvRayHit {
    uint8_t kind = 0;
    HvVector3 normal;       // world space, or the hit model's own space for a polygon-model object
    HvVector3 point;        // in the same space as normal
    HvVector3 secondNormal; // always world space
    HvVector3 secondPoint;  // always world space
    float distance = 0.0f;
    HvSimController* object = nullptr;
    const HvModelPolygon* polygon = nullptr;
    HvSimRoom* room = nullptr;
    HvSimPortal* firstPortal = nullptr;
    uint32_t hitCode = 0;
    int32_t passThroughCount = 0;
};
