// HvSimLevel: one walkable level of a room. Its floor, second-list and wall
// indices name records of the room's geometry store; its grid answers the
// floor queries that objects ask on every move, without allocating.
//
// Every index kept here may come from a file, so every use checks it
// against the store first and passes over one that names nothing.
//
// Map record (little-endian): name (string); u32 volume count, per volume 12
// × f32 transform (three axis rows, then the translation row) and a box;
// u32 value count, f32 each; one u8 dropped. A volume whose 3 × 3 part has
// |det| < 1e-6 keeps twelve zeros in place of its inverse.
//
// Cache record: name, room name (strings), floor box, second box, u32 n +
// n × f32 level-map values, u32 n + n × u16 for floor, second and wall
// indices, the grid's record, u32 n path points, u32 n cover records, the
// route table. Counts are checked against the bytes left before anything is
// allocated; a damaged record leaves the level as it was.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvString.h"
#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"
#include "world/HvCoverPoint.h"
#include "world/HvLevelGrid.h"
#include "world/HvPathPoint.h"

class HvFloorTriangle;
class HvRoomGeometryStore;
class HvSimRoom;
class HvTransitionLine;
struct HvStaticCylinder;
struct HvQuaternion;
class HvWall;

struct HvLevelVolume {
    // Takes a world point into the volume's frame (row vectors: p·R + t).
    HvVector3 Transform(const HvVector3& p) const;

    float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    HvBoundingBox box;
};

// A solid object's footprint on a level: a convex quadrilateral in the
// ground plane. The path net is derived from the map's walls, which know
// nothing of the props placed afterwards; an obstacle keeps links and the
// AI's straight ways out of it (HvSimScene::AddPathObstacle).
struct HvPathObstacle {
    HvVector2 corners[4];
};

class HvSimLevel {
public:
    HvSimLevel();
    HvSimLevel(const HvSimLevel&) = delete;
    HvSimLevel& operator=(const HvSimLevel&) = delete;

    static uint16_t& NextId(); // the global level counter
    void AssignNewId() { id = NextId()++; }

    // Points the level, its geometry and its grid at the room and its store.
    void SetRoom(HvSimRoom* owner, HvRoomGeometryStore* geometry);

    // ---- contents
    void AddFloorTriangle(int32_t index);
    void AddSecondTriangle(int32_t index);
    bool ContainsTriangle(const HvFloorTriangle& triangle) const;
    // Grows the floor box by the body radius and lays out the grid (at most
    // 16 × 16 cells); false when the box gives no cells.
    bool BuildGrid();
    bool AddCoverPoint(const HvVector3& position, const HvVector2& edgeA, const HvVector2& edgeB, uint8_t value1,
                       uint8_t value3);
    const HvCoverPoint* GetCoverPoint(int32_t index) const;
    void AddPathPoint(const HvVector3& position);
    bool RemovePathPoint(int32_t index);
    void RemovePathDataFromAll(uint32_t key);
    void RenumberWalls(int32_t removed);
    // The floor triangle under a wall's pushed-out footprint (sets the wall's
    // reaches-the-floor bit), with the floor height; null when the wall
    // does not stand on this level.
    const HvFloorTriangle* FindFloorUnderWall(HvWall& wall, float& height) const;
    bool AddCylinder(int32_t index, const HvStaticCylinder& cylinder);

    // ---- queries (allocation-free)
    bool GetFloorHeightAt(const HvVector3& p, float& height, const HvFloorTriangle*& triangle) const;
    bool GetSecondTriangleHeightAt(const HvVector3& p, float& height, const HvFloorTriangle*& triangle) const;
    bool FindCylinderNearSegment(const HvVector3& a, const HvVector3& b, float radius, HvVector3& centre,
                                 float& cylinderRadius) const;
    bool CircleOverlaps(const HvStaticCylinder& circle, float extraRadius) const;
    bool MoveCircle(const HvVector3& start, HvVector3& position, float radius, float height, bool push,
                    bool& inFoliage, bool& wallHit, const HvWall*& wall, bool includeFlaggedWalls, bool withCylinders,
                    bool frontOnly) const;
    bool RectangleOverlaps(const HvVector3& centre, const HvQuaternion& orientation, const HvVector2& localMin,
                           const HvVector2& localMax, float height, bool& inFoliage, bool includeFlaggedWalls,
                           bool withCylinders) const;
    bool FindFloorTriangle(const HvVector3& p, float& height, const HvFloorTriangle*& triangle) const;
    bool HasFloorAt(const HvVector3& p) const;
    bool FloorPointAt(const HvVector3& p, HvVector3& out) const;
    bool ContainsPoint2D(const HvVector3& p) const;
    // In a room of the outdoor kind: open ground, lit by the sky.
    bool IsOutdoor() const;
    bool HasLevelMapValue(float value) const;
    bool SharesLevelMap(const HvSimLevel& other) const;
    HvSimLevel* FindTransitionLineAt(const HvVector3& from, const HvVector3& to, HvTransitionLine*& line);
    HvSimLevel* LevelAcrossTransitionAt(const HvVector3& from, const HvVector3& to);
    bool FindTransitionLineNear(const HvVector3& p, float radius, HvSimRoom*& outRoom, HvSimLevel*& outLevel) const;
    bool FindTransitionLineWithin(const HvVector3& p, float radius, HvTransitionLine*& line) const;

    // ---- straight paths, walls and cover (a null level answers "nothing",
    // "not blocked" or false; the marks belong to the search in progress)
    // Moves the point clear of walls and cylinders; false (point unchanged)
    // when there is no level or the point is stuck.
    static bool PushPointClear(HvVector3& point, const HvSimLevel* level);
    // The segment properly crosses the footprint of one of the level's walls.
    static bool SegmentCrossesWalls(const HvVector3& a, const HvVector3& b, const HvSimRoom* room,
                                    const HvSimLevel* level);
    static bool IsPathBlocked(const HvVector3& p0, const HvVector3& p1, const HvSimLevel* level, float radius,
                              float height, uint8_t& vault, bool frontOnly, bool heightCheck);
    static bool IsWallBlocking(const HvVector3& p0, const HvVector3& p1, const HvVector2& direction,
                               const HvVector2& wallStart, const HvVector2& wallEnd, float wallBottom, float wallTop,
                               float radius, float height, HvSimLevel* level, uint8_t& vault, bool heightCheck);
    static const HvWall* FindNearestWallHit(const HvVector3& a, const HvVector3& b, const HvSimLevel* level,
                                            float height, HvVector2& hitPoint, float& distance);
    static bool BestCoverInCell(const HvLevelGridCell* cell, const HvSimLevel* level, const HvVector3& point,
                                const HvVector3* threat, const HvCoverPoint*& cover);
    static bool FindNearestCover(const HvVector3& point, const HvVector3* threat, HvSimLevel* level, float radius,
                                 uint32_t mark, const HvCoverPoint*& cover);
    static void CollectCover(const HvVector3& point, const HvVector3* threat, HvSimLevel* level, float radius,
                             uint32_t mark, const HvCoverPoint** out, int32_t& count, int32_t maxCount);
    static bool FindCoverNearSegment(HvSimLevel* level, const HvVector3& a, const HvVector3& b, float segmentRadius,
                                     float clearanceRadius, uint32_t mark, const HvCoverPoint*& cover);

    // The segment a to b, swept by a body of the radius, meets one of the
    // level's path obstacles (in the ground plane).
    bool IsPathObstructed(const HvVector3& a, const HvVector3& b, float radius) const;

    // The floor triangle of the room's store at a listed index, or null.
    const HvFloorTriangle* FloorTriangle(uint16_t index) const;

    // ---- streams
    bool ReadMap(std::istream& in);
    bool WriteCache(std::ostream& out) const;
    bool ReadCache(std::istream& in);
    bool WriteCacheLines(std::ostream& out) const;
    bool ReadCacheLines(std::istream& in);

    uint16_t id = 0;
    HvString name;
    HvString secondName;
    HvBoundingBox floorBox;
    HvBoundingBox secondBox;
    HvArray<float> levelMapValues{1};
    HvRoomGeometryStore* geometry = nullptr;
    HvArray<uint16_t> floorIndices{1};
    HvArray<uint16_t> secondIndices{1};
    HvArray<uint16_t> wallIndices{1};
    HvArray<HvTransitionLine*> transitionLines{2};
    HvArray<HvPathPoint> pathPoints{1};
    HvArray<HvCoverPoint> coverPoints{1};
    HvLevelGrid grid;
    HvSimRoom* room = nullptr;
    HvArray<HvLevelVolume> volumes{1};
    HvLevelRoutes routes;
    HvArray<HvPathObstacle> pathObstacles{4};

private:
    uint32_t NextFloorMark() const;
};
