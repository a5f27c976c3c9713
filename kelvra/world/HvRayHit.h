// The caller's records of room queries: HvRayHit for a ray cast, HvTraceHit
// for a sphere trace, and the entries their lists take (HvPassThroughHit
// under flag 0x2000, HvPortalCrossing under flag 0x200; never both in one
// list). The queries set the hit fields themselves and only append to the
// list: the caller empties it when it wants one query's entries alone.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"

class HvModelPolygon;
class HvSimController;
class HvSimPortal;
class HvSimRoom;

struct HvPassThroughHit {
    HvVector3 normal;
    HvVector3 point;
    float distance = 0.0f;
    const HvModelPolygon* polygon = nullptr;
    HvSimRoom* room = nullptr;
};

struct HvPortalCrossing {
    HvSimPortal* portal = nullptr;
    HvVector3 point;
};

// One list entry: a pass-through hit or a portal crossing, as the flags ask.
struct HvQueryRecord {
    HvPassThroughHit passThrough;
    HvPortalCrossing crossing;
};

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
    HvArray<HvQueryRecord> records{0}; // grow step 1, no storage until used

    // Object, polygon, room and first portal to null, the count to 0; the
    // rest and the list stay.
    void Clear()
    {
        object = nullptr;
        polygon = nullptr;
        room = nullptr;
        firstPortal = nullptr;
        passThroughCount = 0;
    }
};

struct HvTraceHit {
    HvVector3 normal;
    HvVector3 point; // the contact point
    float distance = 0.0f;
    HvSimController* object = nullptr;
    const HvModelPolygon* polygon = nullptr;
    HvSimRoom* room = nullptr;
    HvSimPortal* firstPortal = nullptr;
    HvArray<HvQueryRecord> records{0}; // grow step 1, no storage until used
};
