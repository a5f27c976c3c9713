// HvLevelGrid: a flat grid over one level's floor area whose cells list, by
// 16-bit index, the floor triangles, second triangles, walls and static
// cylinders of the room's geometry store and the level's cover points that
// touch them. Floor queries look only at the cell under the point.
//
// Every index a cell holds is checked against the store before use: a cell
// read from a damaged cache may name records that do not exist, and those are
// passed over. Queries stamp records with the caller's floor mark so that one
// listed in several cells is tested once.
//
// Cache record (little-endian): f32 box min x, y, max x, y; f32 cell size x,
// y; i32 nx, ny; u8 built; nx × ny cells (i outer, j inner), each: u32 n +
// n × u16 for walls, floor triangles, second triangles, cover points,
// cylinders and the spare list, then f32 rect min x, y, max x, y. A grid of
// more than kMaxCells on a side (or of none) is refused before anything is
// allocated, and a refused record leaves the grid as it was.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "foundation/HvArray.h"
#include "foundation/HvVector2.h"
#include "foundation/HvVector3.h"

class HvFloorTriangle;
class HvRoomGeometryStore;
class HvWall;
struct HvQuaternion;
struct HvStaticCylinder;

struct HvLevelGridCell {
    HvVector2 min;
    HvVector2 max;
    HvArray<uint16_t> walls{1};
    HvArray<uint16_t> floorTriangles{1};
    HvArray<uint16_t> secondTriangles{1};
    HvArray<uint16_t> cylinders{1};
    HvArray<uint16_t> coverPoints{1};
    HvArray<uint16_t> spare{1}; // nothing fills it; kept for the cache record
    uint32_t visitMark = 0;     // the cover search that last looked here; not cached

    bool Contains(float x, float y) const { return x >= min.x && x <= max.x && y >= min.y && y <= max.y; }
};

class HvLevelGrid {
public:
    static constexpr int32_t kMaxCells = 16; // per side

    HvLevelGrid() = default;
    HvLevelGrid(const HvLevelGrid&) = delete;
    HvLevelGrid& operator=(const HvLevelGrid&) = delete;

    void SetStore(HvRoomGeometryStore* store) { store_ = store; }
    HvRoomGeometryStore* Store() const { return store_; }

    // The level sets the counts before SetBox and Build; counts outside
    // 1..kMaxCells are refused (false) and leave the grid unbuilt.
    bool SetCount(int32_t nx, int32_t ny);
    void SetBox(const HvVector3& min, const HvVector3& max);
    bool Build();
    void Clear();
    // Exchanges everything but the store.
    void Swap(HvLevelGrid& other);

    bool AddWall(int32_t index);
    bool AddFloorTriangle(int32_t index);
    bool AddSecondTriangle(int32_t index);
    bool AddCylinder(int32_t index);
    void AddCoverPoint(int32_t index, const HvVector3& point);

    void CellAt(const HvVector3& p, int32_t& i, int32_t& j) const;
    const HvLevelGridCell* GetCell(int32_t i, int32_t j) const;
    HvLevelGridCell* GetCell(int32_t i, int32_t j);

    bool FloorBelow(const HvVector3& p, float& height, const HvFloorTriangle*& triangle, uint32_t mark) const;
    bool SecondTriangleAt(const HvVector3& p, float& height, const HvFloorTriangle*& triangle, uint32_t mark) const;
    // The first cylinder, in cell order, whose circle widened by radius
    // reaches the segment a-b in the ground plane.
    bool FindCylinderNearSegment(const HvVector3& a, const HvVector3& b, float radius, uint32_t mark,
                                 HvVector3& centre, float& cylinderRadius) const;

    // Whether the circle of a cylinder record, widened by extraRadius, meets a
    // wall or another cylinder of the grid (no height filter, no wall flag).
    bool CircleOverlaps(const HvStaticCylinder& circle, float extraRadius, uint32_t mark) const;
    // Collides a circle that moved from start to position with the walls and
    // (withCylinders) the cylinders; with push the position is written back
    // moved clear of everything it touched. True on any contact.
    bool MoveCircle(const HvVector3& start, HvVector3& position, float radius, float height, bool push,
                    uint32_t mark, bool& inFoliage, bool& wallHit, const HvWall*& wall, bool includeFlaggedWalls,
                    bool withCylinders, bool frontOnly) const;
    // Whether the rectangle localMin..localMax (x, y), turned by orientation
    // and standing at centre, meets a wall or (withCylinders) a cylinder.
    bool RectangleOverlaps(const HvVector3& centre, const HvQuaternion& orientation, const HvVector2& localMin,
                           const HvVector2& localMax, float height, uint32_t mark, bool& inFoliage,
                           bool includeFlaggedWalls, bool withCylinders) const;

    bool Write(std::ostream& out) const;
    bool Read(std::istream& in);

    bool IsBuilt() const { return built_ != 0; }
    bool HasCells() const { return cells_.Count() > 0; }
    int32_t CountX() const { return nx_; }
    int32_t CountY() const { return ny_; }
    HvVector2 BoxMin() const { return min_; }
    HvVector2 BoxMax() const { return max_; }
    HvVector2 CellSize() const { return size_; }

private:
    bool AddTriangle(int32_t index, bool second);
    bool HighestTriangleAt(const HvVector3& p, bool second, float& height, const HvFloorTriangle*& triangle,
                           uint32_t mark) const;
    // The cells from the one at mn to the one at mx (mapped by CellAt, so a
    // box outside the grid reaches the border cells); false without cells.
    bool CellRange(const HvVector2& mn, const HvVector2& mx, int32_t& i0, int32_t& j0, int32_t& i1,
                   int32_t& j1) const;

    HvRoomGeometryStore* store_ = nullptr;
    HvVector2 min_;
    HvVector2 max_;
    HvVector2 size_;
    HvVector2 recip_;
    int32_t nx_ = 0;
    int32_t ny_ = 0;
    uint8_t built_ = 0;
    HvArray<HvLevelGridCell> cells_{0}; // i × ny + j
};
