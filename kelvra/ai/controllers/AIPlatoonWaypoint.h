// AIPlatoonWaypoint: the post record shared by platoon waypoints and zone
// cover points.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

// A post a soldier may hold: a platoon waypoint, or a zone defence's cover
// point (zonePost set: position, facing, arc in halfAngle, the cover point's
// flag in kind, its id in number). A soldier's start path point is one of
// these; only platoon waypoints are saved by number (zone posts belong to
// their defence, which posts its members again after a load).
struct AIPlatoonWaypoint {
    HvVector3 position;
    HvVector3 facing;
    float halfAngle = 0.0f;
    uint8_t kind = 0;
    int32_t priority = 0;
    int32_t assignedObject = -1;
    int32_t number = 0;
    bool zonePost = false; // not streamed
    template <class V> void Fields(V& v) { v(position); v(facing); v(halfAngle); v(kind); v(priority); v(assignedObject); v(number); }
};
