// HvRoomGeometryStore: the one owner of a room's floor triangles, second
// triangles (surface type 10), walls and static cylinders; levels and level
// grids name them by 16-bit index. Embedded in the room and written to the
// scene cache with it.
//
// Cache record (little-endian): u32 n, n × (floor triangle, u16 group index);
// u32 n, n × (second triangle, u16 group index); u32 n, n × wall; u32 n,
// n × (x, y, z, radius, second radius, height). Read takes the room's collision
// geometry and binds each triangle record to group[group index].polygon[index]:
// both indices are checked against the geometry and every count against the
// bytes left before anything is allocated. A bad record refuses the whole
// store with one debug-log line and leaves the store as it was.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"
#include "world/HvFloorTriangle.h"

class HvPolygonModel;

struct HvStaticCylinder {
    void Set(const HvVector3& p, float r, float r2, float h);

    HvVector3 position;
    float radius = 0.0f;
    float secondRadius = 0.0f; // the outer (foliage) radius, 0 for a plain cylinder
    float height = 0.0f;
    uint32_t queryMark = 0;
};

class HvRoomGeometryStore {
public:
    void Reset();
    bool Write(std::ostream& out) const;
    bool Read(std::istream& in, const HvPolygonModel* geometry);

    HvArray<HvFloorTriangle> floorTriangles{60};
    HvArray<HvFloorTriangle> secondTriangles{60};
    HvArray<HvWall> walls{60};
    HvArray<HvStaticCylinder> cylinders{60};
    uint32_t floorMark = 0;
};
