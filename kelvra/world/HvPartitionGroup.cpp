/*
 * Divides a room's bounds into a grid of voxels that list the collision triangles, portals and
 * foliage reaching into them, so a query visits only the cells near it. SetBounds has to build the
 * cells before anything is added; the add methods then find their voxels through IterateBox, while
 * rays walk from cell to cell through IterateSegment and NextBoundary. A voxel's ray records run
 * parallel to its triangle list and index one table owned by the partition. Indoor grids divide
 * all three axes, outdoor grids are one layer of columns. Write and Read carry a filled grid
 * through the cache without repeating the overlap tests.
 */
#include "world/HvPartitionGroup.h"

#include <algorithm>
#include <cmath>
#include <new>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundation/HvGeometry2D.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvTriangleCube.h"
#include "scene/HvSceneInterface.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"

namespace {

// BuildCells grows the bounds by this much on each side, and Read takes the same amount off stored
// bounds before it builds, so the two must use one value.
constexpr float kBoundsPad = 0.05f;
// Widens what is added, so that something lying exactly on a cell face reaches the cells on both
// sides. IterateBox also uses it to keep a clamped query just inside the bounds.
constexpr float kQueryPad = 0.001f;
constexpr float kFaceNudge = 0.00001f;
constexpr float kBig = 3.4028235e38f;

// ceil(extent / size), clamped to lo..hi; NaN and negative extents give lo.
int32_t CountFor(float extent, float size, int32_t lo, int32_t hi)
{
    // An extent of 10.5 with size 2 gives ceil(5.25) = 6 cells. The size is therefore a target:
    // BuildCells divides the bounds by the count to get the real cell size.
    const float n = std::ceil(extent / size);
    // Written as a negation because NaN fails every comparison and must end up here. Both limits
    // are tested as floats, before a conversion that would be undefined for a value outside the
    // integer's range.
    if (!(n >= float(lo))) return lo;
    if (n >= float(hi)) return hi;
    return int32_t(n);
}

// Pulls a unit-cube coordinate that rounding left just outside a face back inside it, so a vertex
// on the face is not lost: 0.500005 becomes 0.49999. Values further out, and 0.5 itself, stay as
// they are.
float Nudge(float c)
{
    if (c > 0.5f && c < 0.5f + kFaceNudge) return 0.5f - kFaceNudge;
    if (c > -0.5f - kFaceNudge && c < -0.5f) return -0.5f + kFaceNudge;
    return c;
}

// Borders count as inside and z is ignored, so a point on the line between two columns belongs to
// both.
bool InRect(const HvBoundingBox& r, float x, float y)
{
    return x >= r.min.x && x <= r.max.x && y >= r.min.y && y <= r.max.y;
}

} // namespace

// The reference lets a caller change the size, but only a later SetBounds sees it: built grids
// keep their cells, and Read takes its counts from the stream.
float& HvIndoorCellSize()
{
    static float size = 2.0f;
    return size;
}

float& HvOutdoorCellSize()
{
    static float size = 4.0f;
    return size;
}

// ---- voxel

bool HvVoxel::HasTriangle(const HvModelPolygon* triangle) const
{
    for (const HvModelPolygon* t : triangles)
        if (t == triangle) return true;
    return false;
}

// Call this right after the triangle is appended: entry n of rayRecords belongs to triangles[n],
// so the records must be exactly one short on entry. A refused call leaves the counts unequal,
// which RemoveTriangle checks before it touches the records.
void HvVoxel::ListRayRecord(const HvArray<HvVoxelTriangle>* table, uint32_t record)
{
    if (rayRecords.Count() != triangles.Count() - 1) return; // out of step already
    if (rayTable && rayTable != table) return;                  // another partition's records
    if (rayRecords.Append(record) < 0) return;
    rayTable = table;
    // Counts the entries that have no record behind them; RemoveRayRecordAt lowers the count
    // again.
    if (record == kNoRayRecord) ++rayUnbound;
}

void HvVoxel::RemoveRayRecordAt(int32_t n)
{
    const int32_t last = rayRecords.Count() - 1;
    if (n < 0 || n > last) return;
    // Has to look at slot n before the last entry overwrites it.
    if (rayRecords[n] == kNoRayRecord) --rayUnbound;
    rayRecords[n] = rayRecords[last];
    rayRecords.SetSize(last);
}

bool HvVoxel::AddTriangle(const HvVector3& p1, const HvVector3& p2, const HvVector3& p3, HvModelPolygon* triangle)
{
    // A triangle already listed is a success, so adding it again makes no duplicate and does not
    // look like a miss to callers that count voxels.
    if (HasTriangle(triangle)) return true;
    const HvVector3 c = (cell.min + cell.max) * 0.5f;
    const HvVector3 e = cell.max - cell.min;
    // Maps a point into the cube from -0.5 to 0.5 that the overlap test works in. For a cell from
    // 2 to 4, x = 3.5 gives (3.5 - 3) / 2 = 0.25; an axis without extent gives 0 instead of a
    // division by 0.
    auto unit = [&](const HvVector3& p) {
        const HvVector3 d = p - c;
        return HvVector3(Nudge(e.x != 0.0f ? d.x / e.x : 0.0f), Nudge(e.y != 0.0f ? d.y / e.y : 0.0f),
                         Nudge(e.z != 0.0f ? d.z / e.z : 0.0f));
    };
    // Zero is the answer for an overlap here, so any other result rejects the triangle.
    if (TriangleCubeOverlap(unit(p1), unit(p2), unit(p3)) != 0) return false;
    // Takes the triangle's highest vertex even when that vertex lies outside this cell, so top can
    // be above the cell itself.
    top = std::max({top, p1.z, p2.z, p3.z});
    triangles.Append(triangle);
    return true;
}

bool HvVoxel::AddTriangleColumn(const HvVector3& p1, const HvVector3& p2, const HvVector3& p3,
                                HvModelPolygon* triangle)
{
    if (HasTriangle(triangle)) return true;
    const HvVector2 v[3] = {{p1.x, p1.y}, {p2.x, p2.y}, {p3.x, p3.y}};
    const HvVector2 r[4] = {{cell.min.x, cell.min.y}, {cell.max.x, cell.min.y}, {cell.max.x, cell.max.y},
                            {cell.min.x, cell.max.y}};
    // The tests run in plan and stop at the first hit: a vertex in the cell, an edge crossing one
    // of its four sides, the centroid in the cell, and last the cell's middle in the triangle.
    bool touches = false;
    for (const HvVector2& p : v)
        if (InRect(cell, p.x, p.y)) touches = true;
    for (int a = 0; a < 3 && !touches; ++a)
        for (int b = 0; b < 4 && !touches; ++b)
            if (SegmentsIntersect2D(v[a], v[(a + 1) % 3], r[b], r[(b + 1) % 4]) != 0) touches = true;
    if (!touches) {
        const HvVector2 centroid{(v[0].x + v[1].x + v[2].x) / 3.0f, (v[0].y + v[1].y + v[2].y) / 3.0f};
        touches = InRect(cell, centroid.x, centroid.y);
    }
    // A triangle that covers the whole cell has no vertex in it and no edge across its border, and
    // its centroid may be in another cell, so the cell's middle is tested against it. A nearly
    // vertical triangle is left out because its plan outline has next to no area.
    if (!touches && triangle && triangle->plane && std::fabs(triangle->plane->c) > 0.0001f) {
        const HvVector2 mid{(cell.min.x + cell.max.x) * 0.5f, (cell.min.y + cell.max.y) * 0.5f};
        touches = PointInTriangle2D(mid, v[0], v[1], v[2]);
    }
    if (!touches) return false;
    top = std::max({top, p1.z, p2.z, p3.z});
    triangles.Append(triangle);
    return true;
}

// ---- iterator

void HvVoxelIterator::StepGrid()
{
    if (!current_ || !group_) return;
    if (walk_ == Walk::All) {
        // next_ is the index after the current voxel, which is why IterateAll starts it at 1.
        current_ = next_ < group_->VoxelCount() ? &group_->voxels_[next_++] : nullptr;
        return;
    }
    // Counts like an odometer, i fastest, then j, then k. From (1, 1, 0) to (2, 2, 0) the order is
    // (1, 1), (2, 1), (1, 2), (2, 2) in i and j.
    if (++cell_.i > high_.i) {
        cell_.i = low_.i;
        if (++cell_.j > high_.j) {
            cell_.j = low_.j;
            if (++cell_.k > high_.k) {
                current_ = nullptr;
                return;
            }
        }
    }
    current_ = group_->VoxelAt(cell_.i, cell_.j, cell_.k);
}

// Works out how the ray leaves the current cell: nextCell_ becomes the neighbour behind the
// nearest face, entry_ moves to the crossing point and t_ grows by the distance covered. cell_ and
// current_ are left for the step that follows.
void HvVoxelIterator::NextBoundary()
{
    constexpr float kFar = 3.4028235e38f;
    const bool outdoor = outdoor_;
    nextCell_ = cell_;
    // Such a ray meets no column wall, so there is no face to choose: nextCell_ stays the current
    // cell, entry_ goes far along the ray and t_ becomes the largest float.
    if (outdoor && direction_[0] == 0.0f && direction_[1] == 0.0f) { // straight up or down: this column only
        for (int a = 0; a < 3; ++a) entry_[a] = entry_[a] + direction_[a] * 100000.0f;
        t_ = kFar;
        return;
    }
    // This runs at every voxel of every ray: the three axes at once, each
    // lane as the scalar (face - entry) * reciprocal, the face being
    // low + float(index + ahead) * size.
#ifdef __SSE2__
    const __m128i index = _mm_add_epi32(_mm_setr_epi32(cell_.i, cell_.j, cell_.k, 0),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(ahead_)));
    // With low 0, size 2 and index 3, a ray going up aims at the face 2 * (3 + 1) = 8 and one
    // going down at 6. From an entry of 6.5 with direction 0.5, the upper face is (8 - 6.5) * 2 =
    // 3 away. The aligned loads need these member arrays on 16-byte boundaries.
    const __m128 face =
        _mm_add_ps(_mm_load_ps(gridLow_), _mm_mul_ps(_mm_cvtepi32_ps(index), _mm_load_ps(cellSize_)));
    const __m128 reach = _mm_mul_ps(_mm_sub_ps(face, _mm_load_ps(entry_)), _mm_load_ps(recip_));
    const __m128 flat = _mm_load_ps(reinterpret_cast<const float*>(flat_));
    // A flat axis gets the largest float. Without this a direction part of 0, whose reciprocal is
    // stored as 0, would give a distance of 0 and win at once.
    const __m128 d0 = _mm_or_ps(_mm_and_ps(flat, _mm_set1_ps(kFar)), _mm_andnot_ps(flat, reach));
    // On equal distances the later axis wins. Chosen with masks, not
    // branches: which axis wins changes from voxel to voxel without a pattern.
    const __m128 d1 = _mm_shuffle_ps(d0, d0, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 d2 = _mm_shuffle_ps(d0, d0, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 yWins = _mm_cmple_ss(d1, d0);
    const __m128 near = _mm_or_ps(_mm_and_ps(yWins, d1), _mm_andnot_ps(yWins, d0));
    // Outdoor grids have a single layer, so z may never win there.
    const __m128 zWins = outdoor ? _mm_setzero_ps() : _mm_cmple_ss(d2, near);
    const float best = _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(zWins, d2), _mm_andnot_ps(zWins, near)));
    const int32_t y = _mm_cvtsi128_si32(_mm_castps_si128(yWins)), z = _mm_cvtsi128_si32(_mm_castps_si128(zWins));
    // Each mask is all ones or 0, and the combinations let exactly one index move: z goes before
    // y, and y before x. When both y and z are set, only k steps.
    nextCell_.i += step_[0] & ~(y | z);
    nextCell_.j += step_[1] & (y & ~z);
    nextCell_.k += step_[2] & z;
    _mm_store_ps(entry_, _mm_add_ps(_mm_load_ps(entry_), _mm_mul_ps(_mm_load_ps(direction_), _mm_set1_ps(best))));
#else
    // The same arithmetic and the same tie order as the vector branch; a change to one has to be
    // made in the other.
    float d[3];
    const int32_t index[3] = {cell_.i, cell_.j, cell_.k};
    for (int a = 0; a < 3; ++a)
        d[a] = flat_[a] ? kFar
                        : (gridLow_[a] + float(index[a] + ahead_[a]) * cellSize_[a] - entry_[a]) * recip_[a];
    // On equal distances the later axis wins.
    float best = d[0];
    int win = 0;
    if (d[1] <= best) best = d[1], win = 1;
    if (!outdoor && d[2] <= best) best = d[2], win = 2;
    if (win == 0) nextCell_.i += step_[0];
    else if (win == 1) nextCell_.j += step_[1];
    else nextCell_.k += step_[2];
    for (int a = 0; a < 3; ++a) entry_[a] = entry_[a] + direction_[a] * best;
#endif
    // best is measured in lengths of the direction, so t_ is a true distance only for a ray with a
    // unit direction.
    t_ += best;
}

// ---- partition

HvPartitionGroup::~HvPartitionGroup() { HvPartitionGroup::Clear(); }

// Cells and records go together because the voxels' ray records are indices into rayTable_. It
// also serves as the fallback after a failed build, leaving counts of 0 and no cells. The bounds
// are not reset.
void HvPartitionGroup::Clear()
{
    delete[] voxels_;
    voxels_ = nullptr;
    rayTable_ = HvArray<HvVoxelTriangle>(64, kHvArrayDeferStorage);
    rayIndex_.clear();
    nx_ = ny_ = nz_ = 0;
    size_ = HvVector3();
    built_ = 0;
}

void HvPartitionGroup::UnlinkAllControllers()
{
    for (int32_t v = 0; voxels_ && v < VoxelCount(); ++v) voxels_[v].links.UnlinkAllInVoxelChain();
}

bool HvPartitionGroup::BuildCells()
{
    // The counts and bounds_ must be set by now and voxels_ must be null, since the allocation
    // below overwrites the pointer without freeing anything.
    if (!CountsAllowed(nx_, ny_, nz_)) return false;
    voxels_ = new (std::nothrow) HvVoxel[size_t(nx_) * size_t(ny_) * size_t(nz_)];
    if (!voxels_) return false;
    // The bounds grow before the cell size is taken, so the cells cover the padded box: a room 10
    // wide with 5 cells spans 10.1 and gets cells of 2.02. Geometry on the room's own border then
    // lies inside the grid.
    bounds_.AddPoint(bounds_.min - HvVector3(kBoundsPad, kBoundsPad, kBoundsPad));
    bounds_.AddPoint(bounds_.max + HvVector3(kBoundsPad, kBoundsPad, kBoundsPad));
    size_ = {(bounds_.max.x - bounds_.min.x) / float(nx_), (bounds_.max.y - bounds_.min.y) / float(ny_),
             (bounds_.max.z - bounds_.min.z) / float(nz_)};
    for (int32_t i = 0; i < nx_; ++i)
        for (int32_t j = 0; j < ny_; ++j)
            for (int32_t k = 0; k < nz_; ++k) {
                // Each corner comes from its index rather than from adding up sizes, so rounding
                // does not build up across the grid.
                const HvVector3 lo(bounds_.min.x + float(i) * size_.x, bounds_.min.y + float(j) * size_.y,
                                   bounds_.min.z + float(k) * size_.z);
                // k runs fastest, then j, then i: with ny_ = 4 and nz_ = 3, cell (1, 2, 0) is
                // entry (1 * 4 + 2) * 3 + 0 = 18.
                voxels_[(i * ny_ + j) * nz_ + k].cell.Set(lo, lo + size_);
            }
    return true;
}

// With a minimum of 0 and size 2, a coordinate of 5 gives index 2. A point outside the grid gets
// the nearest border cell, so the result does not tell whether the point was inside; ContainsPoint
// does.
void HvPartitionGroup::Cell(const HvVector3& p, HvVoxelCell& cell) const
{
    // Clamped as a float first so that a point far outside cannot overflow
    // the conversion; truncation toward zero as the grid lays out its cells.
    auto index = [](float t, int32_t n) {
        // Negative values and NaN both take the first cell.
        if (!(t > 0.0f)) return 0;
        if (t >= float(n)) return n - 1;
        return std::min(int32_t(t), n - 1);
    };
    float t[4];
#ifdef __SSE2__
    // The three divisions in one instruction, each lane as the scalar one.
    const __m128 size = _mm_setr_ps(size_.x, size_.y, size_.z, 1.0f);
    const __m128 q = _mm_div_ps(_mm_setr_ps(p.x - bounds_.min.x, p.y - bounds_.min.y, p.z - bounds_.min.z, 0.0f), size);
    // An axis of size 0 divides to infinity or NaN; the mask turns that into 0, the value the
    // scalar branch chooses.
    _mm_storeu_ps(t, _mm_and_ps(q, _mm_cmpneq_ps(size, _mm_setzero_ps())));
#else
    t[0] = size_.x != 0.0f ? (p.x - bounds_.min.x) / size_.x : 0.0f;
    t[1] = size_.y != 0.0f ? (p.y - bounds_.min.y) / size_.y : 0.0f;
    t[2] = size_.z != 0.0f ? (p.z - bounds_.min.z) / size_.z : 0.0f;
#endif
    cell.i = index(t[0], nx_);
    cell.j = index(t[1], ny_);
    cell.k = outdoor_ ? 0 : index(t[2], nz_);
}

HvVoxel* HvPartitionGroup::GetVoxelAt(const HvVector3& p) const
{
    HvVoxelCell cell;
    return GetVoxelAt(p, cell);
}

HvVoxel* HvPartitionGroup::GetVoxelAt(const HvVector3& p, HvVoxelCell& cell) const
{
    // Without cells the result is null and cell is not written.
    if (!voxels_) return nullptr;
    Cell(p, cell);
    return VoxelAt(cell.i, cell.j, cell.k);
}

bool HvPartitionGroup::ContainsPoint(const HvVector3& p) const { return bounds_.Contains(p); }

bool HvPartitionGroup::ContainsSphere(const HvVector3& c, float r) const
{
    return c.x - r >= bounds_.min.x && c.y - r >= bounds_.min.y && c.z - r >= bounds_.min.z &&
           c.x + r <= bounds_.max.x && c.y + r <= bounds_.max.y && c.z + r <= bounds_.max.z;
}

HvVoxelIterator HvPartitionGroup::IterateBox(const HvVector3& qmin, const HvVector3& qmax) const
{
    HvVoxelIterator it;
    it.group_ = this;
    it.walk_ = HvVoxelIterator::Walk::Box;
    if (!voxels_) return it;
    float lo[3] = {qmin.x, qmin.y, qmin.z}, hi[3] = {qmax.x, qmax.y, qmax.z};
    const float bmin[3] = {bounds_.min.x, bounds_.min.y, bounds_.min.z};
    const float bmax[3] = {bounds_.max.x, bounds_.max.y, bounds_.max.z};
    // Cuts the query to just inside the bounds, but never past its own other end, so a box wholly
    // outside stays outside. With bounds 0 to 10, a query from -1 to 3 becomes 0.001 to 3, while
    // one from 12 to 14 shrinks to 12 and fails the test below.
    for (int a = 0; a < 3; ++a) {
        if (lo[a] <= bmin[a]) lo[a] = std::min(bmin[a] + kQueryPad, hi[a]);
        if (hi[a] >= bmax[a]) hi[a] = std::max(bmax[a] - kQueryPad, lo[a]);
    }
    const HvVector3 cmin(lo[0], lo[1], lo[2]), cmax(hi[0], hi[1], hi[2]);
    if (!ContainsPoint(cmin)) {
        it.cell_ = HvVoxelCell{};
        return it;
    }
    Cell(cmin, it.low_);
    Cell(cmax, it.high_);
    it.cell_ = it.low_;
    it.current_ = VoxelAt(it.cell_.i, it.cell_.j, it.cell_.k);
    return it;
}

// This and IterateSphere walk the voxels of the surrounding box, so corner voxels that the round
// shape misses can come up too.
HvVoxelIterator HvPartitionGroup::IterateCylinder(const HvVector3& base, float height, float radius) const
{
    return IterateBox({base.x - radius, base.y - radius, base.z}, {base.x + radius, base.y + radius, base.z + height});
}

HvVoxelIterator HvPartitionGroup::IterateSphere(const HvVector3& c, float r) const
{
    return IterateBox(c - HvVector3(r, r, r), c + HvVector3(r, r, r));
}

HvVoxelIterator HvPartitionGroup::IterateSegment(const HvRay& ray, const HvVector3& reference,
                                                 float maxDistance) const
{
    HvVoxelIterator it;
    it.group_ = this;
    it.walk_ = HvVoxelIterator::Walk::Segment;
    it.outdoor_ = outdoor_;
    if (!voxels_) return it;
    constexpr float kFlat = 0.0001f; // a direction component this small never reaches a face
    const HvVector3& d = ray.direction;
#ifdef __SSE2__
    {
        const __m128 dv = _mm_setr_ps(d.x, d.y, d.z, 0.0f), zero = _mm_setzero_ps();
        // +1 where the direction part is > 0, else -1 (the compare's all ones masked to 2, less 1)
        _mm_store_si128(reinterpret_cast<__m128i*>(it.step_),
                        _mm_sub_epi32(_mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(dv, zero)), _mm_set1_epi32(2)),
                                      _mm_set1_epi32(1)));
        _mm_store_ps(it.direction_, dv);
        _mm_store_ps(it.entry_, _mm_setr_ps(ray.origin.x, ray.origin.y, ray.origin.z, 0.0f));
        _mm_store_ps(it.gridLow_, _mm_setr_ps(bounds_.min.x, bounds_.min.y, bounds_.min.z, 0.0f));
        _mm_store_ps(it.cellSize_, _mm_setr_ps(size_.x, size_.y, size_.z, 0.0f));
        // 1 where the direction part is >= 0 (the compare's all ones, shifted)
        _mm_store_si128(reinterpret_cast<__m128i*>(it.ahead_), _mm_srli_epi32(_mm_castps_si128(_mm_cmpge_ps(dv, zero)), 31));
        // Clearing the sign bit gives the magnitude of each part.
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), dv);
        // Stored as whole-lane masks, all ones for flat, because NextBoundary uses them directly
        // to select between distances.
        _mm_store_ps(reinterpret_cast<float*>(it.flat_), _mm_cmple_ps(magnitude, _mm_set1_ps(kFlat)));
        // The three reciprocals in one division, 0 for a zero part.
        const __m128 dr = _mm_setr_ps(d.x, d.y, d.z, 1.0f);
        // The fourth lane divides by 1 to avoid a needless division by 0; a zero direction part
        // gives infinity, which the mask turns into 0.
        _mm_store_ps(it.recip_, _mm_and_ps(_mm_div_ps(_mm_set1_ps(1.0f), dr), _mm_cmpneq_ps(dr, zero)));
    }
#else
    const float dir[3] = {d.x, d.y, d.z}, origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float low[3] = {bounds_.min.x, bounds_.min.y, bounds_.min.z}, size[3] = {size_.x, size_.y, size_.z};
    it.direction_[3] = it.entry_[3] = it.gridLow_[3] = it.cellSize_[3] = it.recip_[3] = 0.0f;
    it.ahead_[3] = 0, it.flat_[3] = 0, it.step_[3] = 1;
    for (int a = 0; a < 3; ++a) {
        it.direction_[a] = dir[a];
        it.step_[a] = dir[a] > 0.0f ? 1 : -1;
        it.ahead_[a] = dir[a] >= 0.0f ? 1 : 0;
        it.flat_[a] = std::fabs(dir[a]) <= kFlat ? 0xFFFFFFFFu : 0u;
        it.gridLow_[a] = low[a];
        it.cellSize_[a] = size[a];
        it.entry_[a] = origin[a];
    }
    for (int a = 0; a < 3; ++a) it.recip_[a] = dir[a] != 0.0f ? 1.0f / dir[a] : 0.0f;
#endif
    // t_ counts from the reference point, not from this ray's origin. With 7 units between them
    // and a first cell left after 2 more, t_ is 9 after the first NextBoundary.
    it.t_ = PointsEqual(reference, ray.origin) ? 0.0f : (ray.origin - reference).Length();
    it.limit_ = maxDistance;
    Cell(ray.origin, it.cell_);
    it.current_ = VoxelAt(it.cell_.i, it.cell_.j, it.cell_.k);
    // The way out of the first cell is worked out at once, so nextCell_ and t_ are ready before
    // the first step.
    if (it.current_) it.NextBoundary();
    return it;
}

HvVoxelIterator HvPartitionGroup::IterateAll() const
{
    HvVoxelIterator it;
    it.group_ = this;
    it.walk_ = HvVoxelIterator::Walk::All;
    if (voxels_ && VoxelCount() > 0) {
        it.current_ = &voxels_[0];
        it.next_ = 1;
    }
    return it;
}

// Returns how many voxels hold the triangle, including those that already did. Zero means that no
// cell was reached, which AddRoomTriangles takes as a failure.
int32_t HvPartitionGroup::AddTriangle(const HvVector3& p1, const HvVector3& p2, const HvVector3& p3,
                                      HvModelPolygon* triangle)
{
    const HvVector3 pad(kQueryPad, kQueryPad, kQueryPad);
    const HvVector3 mn(std::min({p1.x, p2.x, p3.x}), std::min({p1.y, p2.y, p3.y}), std::min({p1.z, p2.z, p3.z}));
    const HvVector3 mx(std::max({p1.x, p2.x, p3.x}), std::max({p1.y, p2.y, p3.y}), std::max({p1.z, p2.z, p3.z}));
    int32_t count = 0;
    for (HvVoxelIterator it = IterateBox(mn - pad, mx + pad); HvVoxel* voxel = it.Current(); it.Step()) {
        // AddTriangle also returns true for a triangle that was there before, so only the list's
        // length shows whether a ray record is due.
        const int32_t before = voxel->triangles.Count();
        if (voxel->AddTriangle(p1, p2, p3, triangle)) ++count;
        ListRayRecord(*voxel, before, triangle);
    }
    return count;
}

// Gives one record per triangle, shared through its index by all voxels that list it. The corner,
// edges, plane and mask word are copied when the triangle is first listed, and later calls return
// that copy without refreshing it.
uint32_t HvPartitionGroup::RayRecordFor(HvModelPolygon* triangle)
{
    if (!triangle || !triangle->vertex[0] || !triangle->vertex[1] || !triangle->vertex[2] || !triangle->plane)
        return HvVoxel::kNoRayRecord;
    const auto known = rayIndex_.find(triangle);
    if (known != rayIndex_.end()) return known->second;
    HvVoxelTriangle r;
    r.corner = *triangle->vertex[0];
    r.edge1 = *triangle->vertex[1] - r.corner;
    r.edge2 = *triangle->vertex[2] - r.corner;
    const HvPlane& plane = *triangle->plane;
    r.plane[0] = plane.a, r.plane[1] = plane.b, r.plane[2] = plane.c, r.plane[3] = plane.d;
    r.maskWord = triangle->maskWord;
    r.polygon = triangle;
    const int32_t at = rayTable_.Append(r);
    // Nothing goes into rayIndex_ here, so a later call for the same triangle tries again.
    if (at < 0) return HvVoxel::kNoRayRecord;
    rayIndex_.emplace(triangle, uint32_t(at));
    return uint32_t(at);
}

void HvPartitionGroup::ListRayRecord(HvVoxel& voxel, int32_t countBefore, HvModelPolygon* triangle)
{
    if (voxel.triangles.Count() == countBefore + 1) voxel.ListRayRecord(&rayTable_, RayRecordFor(triangle));
}

// Searches the cells around the triangle's present vertices, so call it before they move, or
// voxels around the old position can keep the pointer. The record stays in rayTable_, because
// taking it out would shift the indices other voxels hold.
void HvPartitionGroup::RemoveTriangle(HvModelPolygon* triangle)
{
    if (!triangle || !triangle->vertex[0] || !triangle->vertex[1] || !triangle->vertex[2]) return;
    const HvVector3 &p1 = *triangle->vertex[0], &p2 = *triangle->vertex[1], &p3 = *triangle->vertex[2];
    const HvVector3 pad(kQueryPad, kQueryPad, kQueryPad);
    const HvVector3 mn(std::min({p1.x, p2.x, p3.x}), std::min({p1.y, p2.y, p3.y}), std::min({p1.z, p2.z, p3.z}));
    const HvVector3 mx(std::max({p1.x, p2.x, p3.x}), std::max({p1.y, p2.y, p3.y}), std::max({p1.z, p2.z, p3.z}));
    HvVector3 qmin = mn - pad, qmax = mx + pad;
    // Covers the full height, as the outdoor AddTriangle does.
    if (IsOutdoor()) qmin.z = bounds_.min.z, qmax.z = bounds_.max.z;
    for (HvVoxelIterator it = IterateBox(qmin, qmax); it.Current(); it.Step()) {
        HvVoxel& voxel = *it.Current();
        HvArray<HvModelPolygon*>& list = voxel.triangles;
        // Taken before the loop, since both lengths change inside it.
        const bool inStep = voxel.rayRecords.Count() == list.Count();
        for (int32_t n = 0; n < list.Count();) {
            if (list[n] == triangle) {
                // The last entry fills the gap, so n does not advance and the moved entry is
                // looked at next. The list's order is not kept.
                list[n] = list[list.Count() - 1];
                list.SetSize(list.Count() - 1);
                if (inStep) voxel.RemoveRayRecordAt(n); // the same swap, so the records stay entry for entry
            } else {
                ++n;
            }
        }
    }
}

// Stops at the first triangle that lacks a vertex or reaches no voxel. The triangles added before
// it stay in the grid, so false means a partly filled partition.
bool HvPartitionGroup::AddRoomTriangles(HvPolygonModel* geometry)
{
    if (!voxels_ || !geometry) return false;
    for (HvPolygonGroup* g : geometry->groups) {
        if (!g || (g->flags & 0x8)) continue;
        for (HvModelPolygon& t : g->polygons) {
            if (!t.vertex[0] || !t.vertex[1] || !t.vertex[2]) return false;
            const HvVector3 a = *t.vertex[0], b = *t.vertex[1], c = *t.vertex[2];
            if (AddTriangle(a, b, c, &t) == 0) return false;
        }
    }
    return true;
}

void HvVoxel::AddForestObject(HvFoliageObject* object, float objectTop)
{
    top = std::max(top, objectTop);
    // There is no check for an earlier entry, so running the forest pass twice on one grid would
    // list each object twice.
    foliage.Append(object);
}

bool HvPartitionGroup::AddForestObjectToVoxels(HvForest* forest)
{
    const HvSceneInterface* scene = HvSceneInterface::Get();
    if (!scene || !forest) return false;
    const uint16_t sections = scene->GetTableGroupCount(forest);
    for (uint16_t s = 0; s < sections; ++s) {
        const uint16_t objects = scene->GetTableRecordCount(forest, s);
        for (uint16_t o = 0; o < objects; ++o) {
            HvFoliageObject* object = scene->GetTableRecord(forest, s, o);
            if (!object) continue;
            const HvPolygonModel* model = scene->GetCollisionModel(object->model);
            if (!model) continue;
            bool solid = false;
            // One group without flag 0x8 is enough to keep the object, the same flag
            // AddRoomTriangles uses to pass groups over.
            for (const HvPolygonGroup* g : model->groups)
                if (g && !(g->flags & 0x8)) solid = true;
            if (!solid) continue;
            // The model's bounds: every vertex of its geometry.
            HvBoundingBox local;
            for (const HvVector3& v : model->vertices) local.AddPoint(v);
            // Passes over a model without vertices, whose box was never given a point, and one
            // with NaN bounds.
            if (!(local.min.x <= local.max.x)) continue;
            HvVector3 a, b;
            object->placement.TransformPoint(a, local.min - HvVector3(kQueryPad, kQueryPad, kQueryPad));
            object->placement.TransformPoint(b, local.max + HvVector3(kQueryPad, kQueryPad, kQueryPad));
            HvBoundingBox box;
            box.AddPoint(a);
            box.AddPoint(b);
            HvVoxelIterator it = IterateBox(box.min, box.max);
            // An object outside the grid is logged and left out, and the others are still placed.
            // The method returns false only without a scene interface or a forest.
            if (!it.Current()) {
                if (HvLog* log = HvLog::Get()) {
                    *log << "HvPartitionGroup::AddForestObjectToVoxels -- object section index " << s
                         << " object index " << o << " is outside of the room boundary" << '\n';
                    log->Flush();
                }
                continue;
            }
            for (; it.Current(); it.Step()) it.Current()->AddForestObject(object, box.max.z);
        }
    }
    return true;
}

// index has to be the portal's position in the room's portal list, since Read checks it against
// that list.
bool HvPartitionGroup::AddPortal(HvSimPortal* portal, uint16_t index, const HvSimRoom* room)
{
    if (!portal) return false;
    HvBoundingBox box;
    portal->AddCornersToBox(box);
    // A portal that lies flat along an axis has a box without thickness; growing it lets it reach
    // the cells on both sides of a shared face.
    box.Grow(HvVector3(kQueryPad, kQueryPad, kQueryPad));
    HvVoxelIterator it = IterateBox(box.min, box.max);
    if (!it.Current()) return false;
    for (; it.Current(); it.Step()) {
        it.Current()->portals.Append(index);
        // The link goes both ways: the voxel lists the portal, and the portal is told each cell it
        // touches on this room's side.
        portal->AddSideCell(room, it.Cell().i, it.Cell().j, it.Cell().k);
    }
    return true;
}

// ---- indoor

void HvIndoorPartitionGroup::SetBounds(const HvVector3& mn, const HvVector3& mx)
{
    // Old cells must go first, because BuildCells allocates without freeing.
    Clear();
    const float size = HvIndoorCellSize();
    nx_ = CountFor(mx.x - mn.x, size, 1, kMaxIndoorXY);
    ny_ = CountFor(mx.y - mn.y, size, 1, kMaxIndoorXY);
    nz_ = CountFor(mx.z - mn.z, size, 1, kMaxIndoorZ);
    bounds_.Set(mn, mx);
    if (BuildCells()) built_ = 1;
    else Clear();
}

bool HvIndoorPartitionGroup::CountsAllowed(int32_t nx, int32_t ny, int32_t nz) const
{
    // Read applies this to counts from a stream too, before it multiplies them or allocates.
    return nx >= 1 && ny >= 1 && nz >= 1 && nx <= kMaxIndoorXY && ny <= kMaxIndoorXY && nz <= kMaxIndoorZ;
}

// ---- outdoor

void HvOutdoorPartitionGroup::SetBounds(const HvVector3& mn, const HvVector3& mx)
{
    Clear();
    const float size = HvOutdoorCellSize();
    // No clamp below the column limit; a room without extent gets no columns.
    nx_ = CountFor(mx.x - mn.x, size, 0, kMaxOutdoorColumns);
    ny_ = CountFor(mx.y - mn.y, size, 0, kMaxOutdoorColumns);
    nz_ = 1;
    bounds_.Set(mn, mx);
    // The clamps above hold each axis on its own, so a long and wide room can still have too many
    // columns in total; the product is tested here.
    if (!CountsAllowed(nx_, ny_, nz_)) {
        // Logged before Clear, which sets both counts to 0.
        HvLog::Line("HvOutdoorPartitionGroup: a room of ", nx_, " by ", ny_, " columns is refused");
        Clear();
        return;
    }
    if (BuildCells()) built_ = 1;
    else Clear();
}

bool HvOutdoorPartitionGroup::CountsAllowed(int32_t nx, int32_t ny, int32_t nz) const
{
    // The product is taken in 64 bits so that large counts from a stream cannot wrap round to a
    // small number.
    return nz == 1 && nx >= 1 && ny >= 1 && int64_t(nx) * int64_t(ny) <= kMaxOutdoorColumns;
}

bool HvOutdoorPartitionGroup::BuildCells()
{
    if (!HvPartitionGroup::BuildCells()) return false;
    for (int32_t v = 0; v < VoxelCount(); ++v) {
        // Gives each column an empty z range, its minimum above its maximum, in place of the
        // grid's height. AddTriangleColumn reads only the x and y of the cell.
        voxels_[v].cell.min.z = kBig;
        voxels_[v].cell.max.z = -kBig;
    }
    return true;
}

int32_t HvOutdoorPartitionGroup::AddTriangle(const HvVector3& p1, const HvVector3& p2, const HvVector3& p3,
                                             HvModelPolygon* triangle)
{
    // The z range is that of the bounds, so the triangle's own height plays no part in which
    // columns are visited.
    const HvVector3 mn(std::min({p1.x, p2.x, p3.x}) - kQueryPad, std::min({p1.y, p2.y, p3.y}) - kQueryPad,
                       bounds_.min.z);
    const HvVector3 mx(std::max({p1.x, p2.x, p3.x}) + kQueryPad, std::max({p1.y, p2.y, p3.y}) + kQueryPad,
                       bounds_.max.z);
    int32_t count = 0;
    for (HvVoxelIterator it = IterateBox(mn, mx); HvVoxel* voxel = it.Current(); it.Step()) {
        const int32_t before = voxel->triangles.Count();
        if (voxel->AddTriangleColumn(p1, p2, p3, triangle)) ++count;
        ListRayRecord(*voxel, before, triangle);
    }
    return count;
}

bool HvOutdoorPartitionGroup::ContainsPoint(const HvVector3& p) const { return bounds_.ContainsXY(p); }

// Height is ignored, as in ContainsPoint: a sphere far above the bounds is still contained when
// its plan circle fits.
bool HvOutdoorPartitionGroup::ContainsSphere(const HvVector3& c, float r) const
{
    return c.x - r >= bounds_.min.x && c.y - r >= bounds_.min.y && c.x + r <= bounds_.max.x &&
           c.y + r <= bounds_.max.y;
}

// ---- cache record

bool HvPartitionGroup::Write(std::ostream& out, const HvSimRoom& room) const
{
    const HvSceneInterface* scene = HvSceneInterface::Get();
    const HvForest* forest = scene ? scene->FindModelInRoom(room.RenderRoom()) : nullptr;
    WriteLE<int32_t>(out, nx_), WriteLE<int32_t>(out, ny_), WriteLE<int32_t>(out, nz_);
    // These are the padded bounds, which Read has to allow for.
    bounds_.Write(out);
    for (int32_t v = 0; voxels_ && v < VoxelCount(); ++v) {
        const HvVoxel& vox = voxels_[v];
        // The record counts each list in 16 bits: a longer list cannot be
        // cached, and a failed stream keeps the cache file from being written.
        if (vox.triangles.Count() > 0xFFFF || vox.portals.Count() > 0xFFFF || vox.foliage.Count() > 0xFFFF) {
            out.setstate(std::ios::failbit);
            return false;
        }
        WriteLE<uint16_t>(out, uint16_t(vox.triangles.Count()));
        for (const HvModelPolygon* t : vox.triangles) {
            const HvPolygonModel* owner = t->owner;
            const bool known = owner && t->groupIndex < owner->groups.Count() && owner->groups[t->groupIndex];
            WriteLE<uint16_t>(out, known ? owner->groups[t->groupIndex]->IndexOfPolygon(t) : 0);
        }
        // The group numbers follow as a second run after all the polygon indices; Read collects
        // the indices first and pairs them up here.
        for (const HvModelPolygon* t : vox.triangles) WriteLE<uint16_t>(out, t->groupIndex);
        WriteLE<uint16_t>(out, uint16_t(vox.portals.Count()));
        for (uint16_t p : vox.portals) WriteLE<uint16_t>(out, p);
        WriteLE<uint16_t>(out, uint16_t(vox.foliage.Count()));
        for (const HvFoliageObject* f : vox.foliage) {
            uint16_t section = 0, index = 0;
            // An object the forest does not know is written as a pair no
            // forest has, so the record is refused on reading and rebuilt.
            if (!scene || !scene->FindTableRecord(forest, f, section, index)) section = index = 0xFFFF;
            WriteLE<uint16_t>(out, section), WriteLE<uint16_t>(out, index);
        }
        WriteLE<int32_t>(out, vox.reserved);
        WriteLE<float>(out, vox.top);
    }
    WriteLE<uint8_t>(out, built_);
    return bool(out);
}

bool HvPartitionGroup::Read(std::istream& in, const HvSimRoom& room)
{
    int32_t nx = 0, ny = 0, nz = 0;
    HvBoundingBox grown;
    // Everything goes into a separate partition first, so this one keeps its cells until the whole
    // record has proved readable. The room needs its model and portals in place beforehand,
    // because the record holds only indices into them.
    ReadLE(in, nx), ReadLE(in, ny), ReadLE(in, nz);
    if (!in || !grown.Read(in)) return false;
    // Three 16-bit list counts, the reserved word and top: 14 bytes for a voxel with empty lists.
    // A claim of 1000 cells needs 14000 bytes left in the stream, so a damaged count is refused
    // before memory is taken for it.
    constexpr uint64_t kMinVoxelBytes = 2 + 2 + 2 + 4 + 4;
    if (!CountsAllowed(nx, ny, nz) || !HvStreamHolds(in, uint64_t(nx) * uint64_t(ny) * uint64_t(nz), kMinVoxelBytes)) {
        HvLog::Line("HvPartitionGroup: a partition of ", nx, " by ", ny, " by ", nz, " cells is refused in room \"",
                    room.GetName(), "\"");
        in.setstate(std::ios::failbit);
        return false;
    }
    // Read into a partition of the same kind, then take its cells.
    HvPartitionGroup* read = IsOutdoor() ? static_cast<HvPartitionGroup*>(new HvOutdoorPartitionGroup())
                                         : static_cast<HvPartitionGroup*>(new HvIndoorPartitionGroup());
    read->nx_ = nx, read->ny_ = ny, read->nz_ = nz;
    // BuildCells pads the bounds again, so the padding in the file comes off first: -0.05 to 10.05
    // becomes 0 to 10 and is then grown back.
    read->bounds_.Set(grown.min + HvVector3(kBoundsPad, kBoundsPad, kBoundsPad),
                      grown.max - HvVector3(kBoundsPad, kBoundsPad, kBoundsPad));
    bool ok = read->BuildCells();
    const HvPolygonModel* model = room.model;
    HvSceneInterface* scene = HvSceneInterface::Get();
    HvForest* forest = scene ? scene->FindModelInRoom(room.RenderRoom()) : nullptr;
    for (int32_t v = 0; ok && v < read->VoxelCount(); ++v) {
        HvVoxel& vox = read->voxels_[v];
        uint16_t n = 0;
        // Each triangle takes 4 bytes, a 16-bit polygon index and a 16-bit group number.
        ok = ReadLE(in, n) && HvStreamHolds(in, n, 4);
        HvArray<uint16_t> indices(n > 0 ? n : 1);
        for (uint16_t t = 0; ok && t < n; ++t) ok = ReadLE(in, indices.At(t));
        for (uint16_t t = 0; ok && t < n; ++t) {
            uint16_t g = 0;
            ok = ReadLE(in, g);
            if (!ok) break;
            const HvPolygonGroup* group = model && g < model->groups.Count() ? model->groups[g] : nullptr;
            if (!group || indices[t] >= group->polygons.Count()) {
                HvLog::Line("HvPartitionGroup: room \"", room.GetName(), "\" has no triangle ", indices[t],
                            " in group ", g);
                ok = false;
                break;
            }
            HvModelPolygon* triangle = const_cast<HvModelPolygon*>(&group->polygons[indices[t]]);
            vox.triangles.Append(triangle);
            // The triangle has just been appended, so the earlier count is always one less. The
            // voxel now points at the temporary partition's table, which is put right after the
            // move below.
            read->ListRayRecord(vox, vox.triangles.Count() - 1, triangle);
        }
        uint16_t m = 0;
        ok = ok && ReadLE(in, m) && HvStreamHolds(in, m, 2);
        for (uint16_t p = 0; ok && p < m; ++p) {
            uint16_t index = 0;
            ok = ReadLE(in, index);
            if (ok && index >= room.portals.Count()) {
                HvLog::Line("HvPartitionGroup: room \"", room.GetName(), "\" has no portal ", index);
                ok = false;
            }
            if (ok) vox.portals.Append(index);
        }
        uint16_t f = 0;
        ok = ok && ReadLE(in, f) && HvStreamHolds(in, f, 4);
        for (uint16_t k = 0; ok && k < f; ++k) {
            uint16_t section = 0, index = 0;
            ok = ReadLE(in, section) && ReadLE(in, index);
            if (!ok) break;
            // The section is tested first, because the record count is asked for that section.
            HvFoliageObject* object = scene && forest && section < scene->GetTableGroupCount(forest) &&
                                              index < scene->GetTableRecordCount(forest, section)
                                          ? scene->GetTableRecord(forest, section, index)
                                          : nullptr;
            if (!object) {
                HvLog::Line("HvPartitionGroup: room \"", room.GetName(), "\" has no foliage object ", index,
                            " in section ", section);
                ok = false;
                break;
            }
            vox.foliage.Append(object);
        }
        ok = ok && ReadLE(in, vox.reserved) && ReadLE(in, vox.top);
    }
    uint8_t built = 0;
    ok = ok && ReadLE(in, built);
    if (!ok) {
        delete read;
        // Marks the stream as failed, so whatever reads on from it stops as well.
        in.setstate(std::ios::failbit);
        return false;
    }
    // From here nothing can fail, so the old cells can go.
    Clear();
    nx_ = read->nx_, ny_ = read->ny_, nz_ = read->nz_;
    size_ = read->size_;
    bounds_ = read->bounds_;
    voxels_ = read->voxels_;
    rayTable_ = std::move(read->rayTable_);
    rayIndex_ = std::move(read->rayIndex_);
    // The voxels still point at the temporary partition's table, which is about to be destroyed.
    // The table moved as a whole, so their indices stay right and only the pointer changes.
    for (int32_t v = 0; v < VoxelCount(); ++v)
        if (voxels_[v].rayTable) voxels_[v].rayTable = &rayTable_;
    built_ = built;
    // The voxels belong to this partition now; without this, deleting the temporary one would free
    // them.
    read->voxels_ = nullptr;
    read->nx_ = read->ny_ = read->nz_ = 0;
    delete read;
    return true;
}
