// HvSimRoom: one room of the map with its levels, its geometry store, its
// portals and neighbours and its voxel partition.
//
// Map record body (after the record's name; little-endian): below version 3
// u8 a, one more u8 when a is 0, then one more u8 (dropped; map flags 0);
// from version 3 a u32 map flags word. u8 extra-box flag (two vec3 when set);
// i32 level count and the level records (HvSimLevel::ReadMap); i32 entry
// count n, n × {f32 value, u32 word}, i32 m, m × f32 marked values; from
// version 3 one more u32 (dropped). Counts are checked against the bytes left
// before anything is allocated; a damaged record leaves the room as it was.
//
// Cache part 1: the geometry store's record, u32 level count and each level's
// record, u32 entry count and per entry f32 value, u32 word, u8 flag.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvList.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "world/HvRoomGeometryStore.h"

class HvRoom;
class HvFloorTriangle;
struct HvRay;
struct HvRayHit;
struct HvTraceHit;
class HvPartitionGroup;
class HvPolygonModel;
class HvSimLevel;
class HvSimPortal;
class HvSimController;

struct HvLevelMapEntry {
    float value = 0.0f;
    uint32_t word = 0;
    uint8_t flag = 0;
};

class HvSimRoom {
public:
    HvSimRoom();
    HvSimRoom(const HvSimRoom&) = delete;
    HvSimRoom& operator=(const HvSimRoom&) = delete;
    virtual ~HvSimRoom();

    static uint16_t& NextId(); // the global room counter

    virtual bool ReadMap(std::istream& in, uint32_t version);
    virtual bool ReadMapLevelMaps(std::istream& in, uint32_t version);
    virtual int32_t Spare() { return 0; }
    virtual bool WriteCache(std::ostream& out) const;
    virtual bool WriteCacheLines(std::ostream& out) const;
    virtual bool WriteCachePartition(std::ostream& out) const;
    virtual bool ReadCache(std::istream& in);
    virtual bool ReadCacheLines(std::istream& in);
    virtual bool ReadCachePartition(std::istream& in);

    // ---- partition
    void UseIndoorPartition();
    void UseOutdoorPartition();
    bool IsOutdoor() const;

    // ---- contents (built once per map load)
    void ComputeBox();
    // Floors, walls, the second triangle list, levels' shares and grids,
    // static cylinders from the collision geometry and from the foliage of the
    // render room's forest, and cover and path points from the marker points
    // of the published scene interface.
    void BuildContents();
    void BuildPartition();
    void ComputeCentre();
    // Also tells the published scene interface, with the needs-cache-data flag.
    void ResetContents();

    // ---- queries (allocation-free: they run on every move)
    HvSimLevel* FindFloorBelow(const HvVector3& p, const HvFloorTriangle*& triangle, float& height) const;
    HvSimLevel* FindFloorLevel(const HvVector3& p) const;
    int32_t FloorIndexOfEntry(int32_t j) const;
    int32_t FloorIndexBelow(float height) const;
    HvSimLevel* FindLevelByName(const HvString& levelName) const;
    HvSimLevel* GetLevel(int32_t i) const { return i >= 0 && i < levels.Count() ? levels[i] : nullptr; }
    const HvString& GetName() const;

    // ---- ray casts and sphere traces through the rooms
    // A walk crosses at most this many portals; a loop of openings that keeps
    // answering "crossed" ends there instead of recursing without end.
    static constexpr int32_t kMaxPortalCrossings = 64;

    // The nearest hit within maxDistance of the ray (origin, unit direction),
    // walking this room's voxels and on through the portals it crosses. ignore
    // is never tested. A zero, infinite or NaN ray hits nothing.
    bool RayCast(const HvRay& ray, HvRayHit* hit, float maxDistance, HvSimController* ignore, uint32_t flags,
                 uint32_t excludeMask, uint32_t includeMask);
    // The nearest contact of a sphere of radius moving from start to end; a
    // zero-length trace answers false at once with distance 0.
    bool TraceSegment(const HvVector3& start, const HvVector3& end, float radius, HvTraceHit* hit,
                      HvSimController* ignore, uint32_t flags, uint32_t excludeMask, uint32_t includeMask);
    // The first of this room's portals the ray crosses within maxDistance.
    bool FindCrossedPortal(const HvRay& ray, float maxDistance, HvSimPortal*& portal);
    bool RayCrossesAnyPortal(const HvRay& ray) const;
    // The ray against every triangle of the collision geometry, no voxels.
    virtual bool RayCastGeometry(const HvRay& ray, HvVector3& point, float& t) const;
    bool ContainsPoint(const HvVector3& p) const;
    // Times sampleCount casts from points 1.75 above the floor triangles in
    // random directions (a fixed seed; the generator is left as it was);
    // average is in milliseconds. Nothing without floor triangles.
    void BenchmarkRayCasts(int32_t sampleCount, float& average);
    // The sampler the benchmark casts from: origins and unit directions.
    void SampleRays(int32_t sampleCount, HvArray<HvRay>& rays) const;

    // ---- small operations
    void AddPortal(HvSimPortal* portal);
    void RemovePortal(HvSimPortal* portal);
    // Takes the first entry of the object out of the object list; an object
    // not listed leaves the list as it is.
    void RemoveController(HvSimController* object);
    // Appends the object at the end of the object list.
    void AddController(HvSimController* object);
    // Links the object into the voxels its query shape covers, here and in
    // the rooms behind the portals of those voxels (one step, no further):
    // box and sphere kinds by their world box, the cylinder by its cylinder,
    // polygon models by the box of their bounding spheres; other kinds never.
    // Each voxel gets one link per call.
    void LinkController(HvSimController* object);
    // Polygons of this room's geometry and the objects that touch them (doors
    // and panes), linked both ways: the object lists the polygon, the room
    // the pair. Either side going drops the other's entries. A pair already
    // linked is not linked again; an object touches one room's polygons at a
    // time, so linking it here drops what it had in another room.
    void LinkPolygonObject(HvModelPolygon* polygon, HvSimController* object);
    void UnlinkPolygonObjects(HvSimController* object);
    // The objects linked with the polygon, in linking order.
    std::vector<HvSimController*> ObjectsOfPolygon(const HvModelPolygon* polygon) const;
    void DeleteLevels();
    void AddMarkerPoints();
    void AddFoliageCylinders();
    // The render scene's room of this room (the current scene's room of index
    // renderRoom), or null without a scene or such a room.
    HvRoom* RenderRoom() const;

    uint16_t id = 0;
    HvPolygonModel* model = nullptr; // collision geometry; the room's name is its name
    uint32_t renderRoom = 0; // the index of the render scene's room of this room
    HvArray<HvSimPortal*> portals{1};
    HvArray<HvSimRoom*> neighbours{1};
    HvBoundingBox box;
    uint32_t mapFlags = 0;
    uint8_t needsCacheData = 1;
    uint8_t extraBox = 0;
    // Soldiers in the room show their breath (a cold room).
    uint8_t breathEffect = 0;
    HvVector3 extraMin;
    HvVector3 extraMax;
    HvRoomGeometryStore store;
    HvArray<HvSimLevel*> levels{1};
    // The simulated objects now in the room; the objects keep it up to date
    // as they move. The room owns the nodes, not the objects.
    HvList<HvSimController*> controllers;
    HvPartitionGroup* partition = nullptr;
    HvArray<HvLevelMapEntry> entries{1};
    HvVector3 centre;
    uint32_t contentsFields[5] = {0, 0, 0, 0, 0};
    uint32_t contentsField19 = 19;
    int32_t index = -1;
    // The stamp of the last explosion whose blast visited the room.
    uint32_t explosionStamp = 0;

private:
    struct PolygonLink {
        const HvModelPolygon* polygon;
        HvSimController* object;
    };
    std::vector<PolygonLink> polygonLinks_;
};
