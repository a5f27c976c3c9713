// HvPartitionGroup: a room's voxel partition. (The name follows the world's
// own use: the partition of one room, not a group of rooms; the groups of
// connected indoor rooms are HvRoomGroup.)
//
// The room box is cut into a regular grid of voxels, each listing the room's
// collision triangles, portal indices and foliage objects (of the render
// room's forest) that touch it and the highest point of what it holds. Indoor rooms get a three-dimensional grid of at most
// 12 × 12 × 6 cells; outdoor rooms vertical columns of 4 × 4 units with
// no subdivision in height.
//
// Cache record (little-endian): i32 nx, ny, nz; the grown bounds (six f32);
// nx × ny × nz voxels, each u16 n, n × u16 triangle index in its group,
// n × u16 group index, u16 m, m × u16 portal index, u16 f, f × (u16 section,
// u16 object), i32 reserved, f32 top; then u8 built. Counts beyond the
// kind's limits or the bytes left, and triangle or portal indices the room
// does not have, and foliage pairs the room's forest does not have, refuse
// the record before anything is allocated or stored;
// a refused record leaves the partition as it was.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvRay.h"
#include "foundation/HvVector3.h"
#include "scene/HvFoliage.h"
#include "world/HvVoxelLink.h"

class HvModelPolygon;
class HvPartitionGroup;
class HvPolygonModel;
class HvSimController;
class HvSimPortal;
class HvSimRoom;
struct HvPassThroughHit;
struct HvRayHit;
struct HvTraceHit;

// Cell sizes read by every SetBounds (the simulation's voxel test changes them).
float& HvIndoorCellSize();
float& HvOutdoorCellSize();

// A listed triangle as the plain ray test reads it: the first corner, the
// two edges from it and the plane, copied once per partition so the test
// reads one cache line instead of the polygon, its plane and three vertices
// (and the partition's triangles stay few enough to stay cached). The values
// are the ones the polygon test computes, bit for bit. Room geometry does
// not move once it is partitioned.
struct alignas(64) HvVoxelTriangle {
    HvVector3 corner, edge1, edge2;
    float plane[4] = {0, 0, 0, 0};
    uint32_t maskWord = 0;
    HvModelPolygon* polygon = nullptr;
};

class alignas(64) HvVoxel {
public:
    virtual ~HvVoxel() = default;

    bool AddTriangle(const HvVector3& p1, const HvVector3& p2, const HvVector3& p3, HvModelPolygon* triangle);
    bool AddTriangleColumn(const HvVector3& p1, const HvVector3& p2, const HvVector3& p3, HvModelPolygon* triangle);
    bool HasTriangle(const HvModelPolygon* triangle) const;
    // Lists the object and raises the top to the object's upper height.
    void AddForestObject(HvFoliageObject* object, float objectTop);

    // ---- hit tests: the nearest qualifying contact in this voxel. Each
    // triangle, foliage object, portal and object is tested once per query
    // (the scene's marks); flags 0x100 two-sided, 0x1000 counting, 0x2000
    // collecting; see HvSimRoom::RayCast for the masks.
    // A query that neither counts nor collects may pass the nearest distance
    // it already holds as limit: contacts at or beyond it are not reported.
    // It may also pass its partition's RayStamps(), when the limit it passes
    // never rises during its walk: each ray record is then tested once per
    // query (the polygon mark), however many voxels list it.
    bool RayQueryTriangles(HvSimRoom* room, const HvRay& ray, HvRayHit& hit, HvArray<HvPassThroughHit>& collected,
                           const HvVector3& origin, uint32_t flags, uint32_t excludeMask, uint32_t includeMask,
                           float limit = 3.4028235e38f, uint32_t* rayStamps = nullptr);
    // The nearest portal of roomPortals listed here that the ray crosses, or
    // null; a beaten portal's mark goes back to 0.
    HvSimPortal* RayQueryPortals(const HvRay& ray, const HvArray<HvSimPortal*>& roomPortals, HvVector3& crossing);
    // The ray records alone, as RayQueryTriangles tests them for a query that
    // neither counts nor collects (the caller checks RayRecordsInStep and
    // tests the foliage): the nearest record hit strictly below best, which
    // it lowers, or null. stamps may be null; see RayQueryTriangles.
    const HvVoxelTriangle* NearestRayRecord(const HvVector3& origin, const HvVector3& direction, bool twoSided,
                                            uint32_t excludeMask, uint32_t* stamps, uint32_t mark, float& best) const;
    bool RayQueryControllers(const HvRay& ray, const HvVector3& origin, HvRayHit& hit, HvSimController* ignore,
                             HvSimRoom* room, uint32_t flags, uint32_t excludeMask);
    bool SweepQueryTriangles(HvSimRoom* room, const HvVector3& start, const HvVector3& end, float radius,
                             HvTraceHit& result, HvArray<HvPassThroughHit>& collected, bool sweep, uint32_t flags,
                             uint32_t excludeMask, uint32_t includeMask);
    HvSimPortal* SweepQueryPortals(const HvVector3& start, const HvVector3& end, float radius,
                                   const HvVector3& direction, const HvArray<HvSimPortal*>& roomPortals,
                                   HvVector3& contact);
    bool SweepQueryControllers(const HvVector3& start, const HvVector3& end, float radius, const HvVector3& direction,
                               HvTraceHit& result, HvSimController* ignore, bool sweep, HvSimRoom* room,
                               uint32_t flags, uint32_t excludeMask);

    // The record in `table` of the triangle just appended to `triangles`
    // (kNoRayRecord for one without vertices or plane). The records stay in
    // step with `triangles`, entry for entry, while every addition comes
    // with its record; a voxel out of step is tested through its polygons.
    static constexpr uint32_t kNoRayRecord = 0xFFFFFFFFu;
    void ListRayRecord(const HvArray<HvVoxelTriangle>* table, uint32_t record);
    bool RayRecordsInStep() const
    {
        return rayTable && rayUnbound == 0 && rayRecords.Count() == triangles.Count();
    }
    // Takes entry n out of the records, the last entry moving into its
    // place (as the triangle list removes).
    void RemoveRayRecordAt(int32_t n);

    // Whether a simulated object is linked here (the list's voxel chain,
    // read straight from its head).
    bool HasLinks() const
    {
        const HvVoxelControllerLink* first = links.head.nextInVoxel;
        return first && first != &links.tail;
    }

    // What every ray step reads comes first, so that a visited voxel costs
    // two cache lines (the voxels are aligned to them): the top, the ray
    // records and the triangle count in the first; the foliage and portal
    // counts and the head of the links in the second.
    float top = -3.4028235e38f;
    int32_t rayUnbound = 0;
    const HvArray<HvVoxelTriangle>* rayTable = nullptr;
    HvArray<HvModelPolygon*> triangles{1};
    HvArray<uint32_t> rayRecords{4, kHvArrayDeferStorage};
    HvArray<HvFoliageObject*> foliage{1};
    HvArray<uint16_t> portals{1};
    // The simulated objects overlapping the voxel; a voxel that goes away
    // releases its links, so no object keeps one into freed cells.
    HvVoxelLinkList links{HvVoxelLinkList::Chain::Voxel};
    HvBoundingBox cell;
    int32_t reserved = -1;
};

struct HvVoxelCell {
    int32_t i = -1, j = -1, k = -1;
};

// A walk over voxels: while Current() is not null, use it, then Step().
class HvVoxelIterator {
public:
    enum class Walk : uint8_t { None, Box, All, Segment };

    virtual ~HvVoxelIterator() = default;

    HvVoxel* Current() const { return current_; }
    const HvVoxelCell& Cell() const { return cell_; }
    inline void Step(); // after the partition, whose cells the segment walk reads inline

    // The distance along the segment walk's ray from its reference point to
    // where it leaves the current voxel.
    float Travelled() const { return t_; }

private:
    friend class HvPartitionGroup;

    // The box and all walks' step.
    void StepGrid();
    // The segment walk: the cell after the current one, the point where the
    // ray enters it and the distance travelled to there.
    void NextBoundary();

    const HvPartitionGroup* group_ = nullptr;
    HvVoxel* current_ = nullptr;
    HvVoxelCell cell_;
    HvVoxelCell low_;
    HvVoxelCell high_;
    Walk walk_ = Walk::None;
    int32_t next_ = 0; // the all walk's counter
    // segment walk, per axis in four lanes (the fourth unused): the entry
    // point, the direction, the reciprocals, the grid's low corner and cell
    // size, 1 where the face ahead is the upper one, and all ones where the
    // direction is too flat ever to reach a face. IterateSegment sets every
    // lane; they are left uninitialised here because clearing them cost a
    // string store at the start of every ray, and the other walks never
    // read them.
    alignas(16) float entry_[4];
    alignas(16) float direction_[4];
    alignas(16) float recip_[4];
    alignas(16) float gridLow_[4];
    alignas(16) float cellSize_[4];
    alignas(16) int32_t ahead_[4];
    alignas(16) uint32_t flat_[4];
    alignas(16) int32_t step_[4];
    HvVoxelCell nextCell_;
    float t_ = 0.0f;
    float limit_ = 0.0f;
    bool outdoor_ = false; // the group's kind, asked once per walk
};

class HvPartitionGroup {
public:
    static constexpr int32_t kMaxIndoorXY = 12;
    static constexpr int32_t kMaxIndoorZ = 6;

    // outdoor: the kind, which IsOutdoor answers and the walks read without
    // a virtual call.
    explicit HvPartitionGroup(bool outdoor) : outdoor_(outdoor) {}
    HvPartitionGroup(const HvPartitionGroup&) = delete;
    HvPartitionGroup& operator=(const HvPartitionGroup&) = delete;
    virtual ~HvPartitionGroup();

    virtual void SetBounds(const HvVector3& min, const HvVector3& max) = 0;
    virtual void Clear();
    virtual int32_t AddTriangle(const HvVector3& p1, const HvVector3& p2, const HvVector3& p3,
                                HvModelPolygon* triangle);
    virtual void RemoveTriangle(HvModelPolygon* triangle);
    virtual HvVoxel* GetVoxelAt(const HvVector3& p) const;
    virtual HvVoxel* GetVoxelAt(const HvVector3& p, HvVoxelCell& cell) const;
    virtual HvVoxel* GetNearestVoxel(const HvVector3& p) const { return GetVoxelAt(p); }
    virtual HvVoxel* GetNearestVoxel(const HvVector3& p, HvVoxelCell& cell) const { return GetVoxelAt(p, cell); }
    virtual bool ContainsPoint(const HvVector3& p) const;
    virtual bool ContainsSphere(const HvVector3& centre, float radius) const;
    virtual HvVoxelIterator IterateBox(const HvVector3& min, const HvVector3& max) const;
    virtual HvVoxelIterator IterateCylinder(const HvVector3& base, float height, float radius) const;
    virtual HvVoxelIterator IterateSphere(const HvVector3& centre, float radius) const;
    // The voxels a ray passes in order, from the one at its origin, until it
    // leaves the grid or has gone maxDistance from the reference point.
    virtual HvVoxelIterator IterateSegment(const HvRay& ray, const HvVector3& reference, float maxDistance) const;
    virtual HvVoxelIterator IterateAll() const;
    virtual bool IsOutdoor() const = 0;
    virtual bool BuildCells();

    bool AddRoomTriangles(HvPolygonModel* geometry);
    bool AddPortal(HvSimPortal* portal, uint16_t index, const HvSimRoom* room);
    // Enters every foliage object of the forest (through the published scene
    // interface) into the voxels its placed model bounds touch; an object
    // outside the room is logged and held by no voxel.
    bool AddForestObjectToVoxels(HvForest* forest);
    // Releases every link of every voxel back to the pool.
    void UnlinkAllControllers();

    bool Write(std::ostream& out, const HvSimRoom& room) const;
    bool Read(std::istream& in, const HvSimRoom& room);

    HvVoxel* VoxelAt(int32_t i, int32_t j, int32_t k) const
    {
        if (!voxels_ || i < 0 || j < 0 || k < 0 || i >= nx_ || j >= ny_ || k >= nz_) return nullptr;
        return &voxels_[(i * ny_ + j) * nz_ + k];
    }
    int32_t CountX() const { return nx_; }
    int32_t CountY() const { return ny_; }
    int32_t CountZ() const { return nz_; }
    int32_t VoxelCount() const { return nx_ * ny_ * nz_; }
    const HvBoundingBox& Bounds() const { return bounds_; }
    HvVector3 CellSize() const { return size_; }
    bool IsBuilt() const { return built_ != 0; }
    // One mark per ray record, for the voxels' ray tests (see RayQueryTriangles).
    uint32_t* RayStamps()
    {
        if (rayStamps_.size() != size_t(rayTable_.Count())) rayStamps_.assign(size_t(rayTable_.Count()), 0u);
        return rayStamps_.data();
    }

protected:
    // Whether a grid of these counts may be laid out for this kind.
    virtual bool CountsAllowed(int32_t nx, int32_t ny, int32_t nz) const = 0;
    void Cell(const HvVector3& p, HvVoxelCell& cell) const;

    // The record of a triangle in rayTable_, made the first time it is
    // listed; kNoRayRecord when it has no vertices or plane, or no room.
    uint32_t RayRecordFor(HvModelPolygon* triangle);
    // Lists the ray record of each voxel's triangle the walk just added.
    void ListRayRecord(HvVoxel& voxel, int32_t countBefore, HvModelPolygon* triangle);

    int32_t nx_ = 0, ny_ = 0, nz_ = 0;
    HvVector3 size_;
    HvVoxel* voxels_ = nullptr;
    HvArray<HvVoxelTriangle> rayTable_{64, kHvArrayDeferStorage};
    std::unordered_map<const HvModelPolygon*, uint32_t> rayIndex_;
    std::vector<uint32_t> rayStamps_;
    HvBoundingBox bounds_;
    uint8_t built_ = 0;
    const bool outdoor_;

    friend class HvVoxelIterator;
};

void HvVoxelIterator::Step()
{
    if (walk_ != Walk::Segment || !current_) {
        StepGrid();
        return;
    }
    const bool past = outdoor_ ? t_ >= limit_ : t_ > limit_;
    current_ = past ? nullptr : group_->VoxelAt(nextCell_.i, nextCell_.j, nextCell_.k);
    if (!current_) return;
    cell_ = nextCell_;
    NextBoundary();
}

class HvIndoorPartitionGroup : public HvPartitionGroup {
public:
    HvIndoorPartitionGroup() : HvPartitionGroup(false) {}
    void SetBounds(const HvVector3& min, const HvVector3& max) override;
    bool IsOutdoor() const override { return false; }

protected:
    bool CountsAllowed(int32_t nx, int32_t ny, int32_t nz) const override;
};

class HvOutdoorPartitionGroup : public HvPartitionGroup {
public:
    // Outdoor grids grow with the room; this many columns is the most one
    // may hold (a 2 km square at the default cell size): a damaged vertex or
    // cache record must not size an allocation the memory cannot hold.
    static constexpr int32_t kMaxOutdoorColumns = 512 * 512;

    HvOutdoorPartitionGroup() : HvPartitionGroup(true) {}

    void SetBounds(const HvVector3& min, const HvVector3& max) override;
    bool IsOutdoor() const override { return true; }
    int32_t AddTriangle(const HvVector3& p1, const HvVector3& p2, const HvVector3& p3,
                        HvModelPolygon* triangle) override;
    bool ContainsPoint(const HvVector3& p) const override;
    bool ContainsSphere(const HvVector3& centre, float radius) const override;
    bool BuildCells() override;

protected:
    bool CountsAllowed(int32_t nx, int32_t ny, int32_t nz) const override;
};
