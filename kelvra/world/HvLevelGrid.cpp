/*
 * Divides the ground-plane box of a level into nx_ by ny_ equal cells and files in them the 16-bit
 * indices of the things that lie there, so that a query tests only what is near it. The walls,
 * triangles and cylinders themselves live in the store behind store_, which must be set before
 * they are added or queried. Set-up runs SetCount and SetBox, then Build, then the Add calls,
 * because Build replaces the cells with empty ones. A thing may be filed in several cells, so
 * queries stamp their mark on it and skip it when they meet it again: each query needs a new,
 * nonzero mark, and queries over one store must not run at the same time.
 */
#include "world/HvLevelGrid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/HvGeometry2D.h"
#include "foundation/HvLog.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvStreamIO.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"
#include "world/HvRoomGeometryStore.h"
#include "world/HvSceneSettings.h"

namespace {

constexpr float kBoxPad = 0.05f;
// From a height of 1 upwards neighbouring floats are at least this far apart, so there the test
// means "not higher than the point"; closer to 0 it forgives a little rounding.
constexpr float kFloorAbove = 1.1920929e-7f; // a floor less than this above the point is under it

// Shared edges count as overlap, so a thing lying exactly on the border of two cells passes for
// both.
bool Overlaps(const HvLevelGridCell& c, const HvVector2& mn, const HvVector2& mx)
{
    return c.min.x <= mx.x && c.max.x >= mn.x && c.min.y <= mx.y && c.max.y >= mn.y;
}

bool Listed(const HvArray<uint16_t>& list, uint16_t index)
{
    for (uint16_t v : list)
        if (v == index) return true;
    return false;
}

// Tries the three ways a triangle and a cell can meet: a vertex in the cell, a side running
// through the cell, or the cell lying inside the triangle. Two diagonals do the work of four cell
// edges, since a segment that passes through a rectangle has to cross at least one diagonal, even
// when it only cuts off a corner.
bool TriangleTouchesCell(const HvLevelGridCell& c, const HvVector2 (&v)[3])
{
    for (const HvVector2& p : v)
        if (c.Contains(p.x, p.y)) return true;
    const HvVector2 corners[4] = {c.min, {c.max.x, c.min.y}, c.max, {c.min.x, c.max.y}};
    for (int e = 0; e < 3; ++e) {
        const HvVector2& a = v[e];
        const HvVector2& b = v[(e + 1) % 3];
        if (SegmentsIntersect2D(a, b, corners[0], corners[2]) != 0) return true;
        if (SegmentsIntersect2D(a, b, corners[1], corners[3]) != 0) return true;
    }
    // Needed for a cell in the middle of a large triangle, where no vertex lies in the cell and no
    // side comes near it.
    for (const HvVector2& k : corners)
        if (PointInTriangle2D(k, v[0], v[1], v[2])) return true;
    return false;
}

bool WriteList(std::ostream& out, const HvArray<uint16_t>& list)
{
    WriteLE<uint32_t>(out, uint32_t(list.Count()));
    for (uint16_t v : list) WriteLE<uint16_t>(out, v);
    return bool(out);
}

// Reads a 32-bit count and that many 16-bit indices. The indices are not compared with the store
// here, which is why the queries check each one before they use it.
bool ReadList(std::istream& in, HvArray<uint16_t>& list)
{
    uint32_t n = 0;
    // The count is checked before memory is asked for, so a damaged record can claim at most 65535
    // entries.
    if (!ReadLE(in, n) || n > 0xFFFF || !HvStreamHolds(in, n, 2)) return false;
    HvArray<uint16_t> read(n > 0 ? int32_t(n) : 1);
    if (!read.SetSizeNoCopy(int32_t(n))) return false;
    for (uint32_t k = 0; k < n; ++k)
        if (!ReadLE(in, read[int32_t(k)])) return false;
    // The list is replaced only after every entry has been read; a short stream leaves it as it
    // was.
    list = std::move(read);
    return true;
}

constexpr float kPushClear = 0.005f;     // a pushed circle ends this far beyond touching
constexpr uint16_t kWallFlagSkipped = 4; // walls the movement queries pass over unless asked
constexpr float kDefaultStepHeight = 0.61f;

float StepHeight()
{
    const HvSceneSettings* s = HvSceneSettings::Get();
    return s ? s->stepHeight : kDefaultStepHeight;
}

HvVector3 ForwardAxis()
{
    const HvSceneSettings* s = HvSceneSettings::Get();
    return s ? s->forwardAxis : HvVector3{1.0f, 0.0f, 0.0f};
}

// The vertical filter of the overlap queries: a thing from bottom to top
// takes part when something of the given height standing at z reaches its
// bottom and a step up from z stays under its top.
bool InHeight(float z, float height, float step, float bottom, float top)
{
    // With z = 0, height 1.8 and step 0.61: a wall from 0 to 0.5 is stepped over (0.61 < 0.5
    // fails), one from 2.0 to 3.0 is walked under (1.8 >= 2.0 fails), and one from 0 to 3.0 takes
    // part. A top exactly at the step height is still stepped over.
    return z + height >= bottom && z + step < top;
}

// One static cylinder against a circle of radius r that moved from start to
// position (ground plane only). Touching counts as contact. The position is
// moved only when there is contact: back to the first touching point of a
// long move, and with push out to kPushClear beyond touching.
bool CylinderContact(const HvStaticCylinder& cyl, const HvVector3& start, HvVector3& position, float r, bool push,
                     bool& inFoliage)
{
    const HvVector2 c{cyl.position.x, cyl.position.y};
    HvVector2 p{position.x, position.y};
    float d2 = (p - c).LengthSquared();
    // A nonzero second radius is taken to be the larger one: beyond it the function returns before
    // the solid radius is looked at. The flag is raised even when there is no solid contact, so it
    // can be true while the result is false.
    if (cyl.secondRadius != 0.0f) {
        const float outer = r + cyl.secondRadius;
        if (d2 > outer * outer) return false;
        inFoliage = true;
    }
    const float R = cyl.radius;
    if (d2 > (r + R) * (r + R)) return false;
    const HvVector2 s{start.x, start.y};
    // A move longer than the cylinder's radius may have carried the circle past the centre, and a
    // push from there would bring it out on the far side. With r = R = 0.5, the cylinder at 0 and
    // a move along x from -2 to 0.2, the sweep gives t1 = 1 / 2.2, p goes back to x = -1 and the
    // push ends at -1.005 instead of +1.005.
    if ((p - s).LengthSquared() > R * R) {
        float t1 = 0.0f, t2 = 0.0f;
        // A first touch outside 0 to 1 lies before the start or beyond the end of the move and is
        // no contact.
        if (!SweepCircleCircle2D(r, c, R, s, p, t1, t2) || t1 < 0.0f || t1 > 1.0f) return false;
        p = s + (p - s) * t1;
        // The push below works from this distance, so it has to follow the point that was moved
        // back.
        d2 = (p - c).LengthSquared();
    }
    if (push) {
        // Fallback for a circle centred on the cylinder, where the difference has no direction and
        // normalising it would divide by zero.
        HvVector2 dir{0.0f, 1.0f};
        const HvVector2 diff = p - c;
        if (std::fabs(diff.x) > 0.000001f || std::fabs(diff.y) > 0.000001f) dir = diff * (1.0f / std::sqrt(diff.LengthSquared()));
        // Brings the centre distance to r + R + kPushClear: with r = 0.4, R = 0.6 and a distance
        // of 0.7 the shift is 0.305 and the result 1.005. Without the extra gap the circle would
        // still be touching, which counts as contact in the next query.
        p = p + dir * ((r + R) - std::sqrt(d2) + kPushClear);
    }
    position.x = p.x;
    position.y = p.y;
    return true;
}

// Takes a world point of the ground plane into a rectangle's frame.
HvVector2 ToFrame(const HvVector2& p, const HvVector2& centre, float cosA, float sinA)
{
    const HvVector2 d = p - centre;
    return {d.x * cosA - d.y * sinA, d.x * sinA + d.y * cosA};
}

} // namespace

// Only stores the counts; the cells keep their old layout until Build runs. Refused counts leave
// the grid unchanged.
bool HvLevelGrid::SetCount(int32_t nx, int32_t ny)
{
    if (nx < 1 || ny < 1 || nx > kMaxCells || ny > kMaxCells) return false;
    nx_ = nx;
    ny_ = ny;
    return true;
}

void HvLevelGrid::SetBox(const HvVector3& mn, const HvVector3& mx)
{
    // The pad keeps geometry on the outer border inside the grid, and gives a box that is flat
    // along x or y a width of 0.1 there.
    min_ = {mn.x - kBoxPad, mn.y - kBoxPad};
    max_ = {mx.x + kBoxPad, mx.y + kBoxPad};
    built_ = 1;
}

bool HvLevelGrid::Build()
{
    // Fails until both SetBox and SetCount have been called, also after Clear, which resets what
    // they set.
    if (!built_ || nx_ < 1 || ny_ < 1 || nx_ > kMaxCells || ny_ > kMaxCells) return false;
    // A room from 0 to 10 is padded to -0.05 to 10.05; with four cells each is 2.525 wide, and the
    // second runs from 2.475 to 5.0.
    size_ = {(max_.x - min_.x) / float(nx_), (max_.y - min_.y) / float(ny_)};
    // A zero size gets a zero reciprocal, so CellAt puts every ordinary coordinate in index 0 of
    // that axis instead of multiplying by infinity.
    recip_ = {size_.x != 0.0f ? 1.0f / size_.x : 0.0f, size_.y != 0.0f ? 1.0f / size_.y : 0.0f};
    HvArray<HvLevelGridCell> cells(nx_ * ny_);
    if (!cells.SetSize(nx_ * ny_)) return false;
    for (int32_t i = 0; i < nx_; ++i)
        for (int32_t j = 0; j < ny_; ++j) {
            // Cells with the same i lie next to each other: in a grid of 4 by 3, cell (2, 1) is
            // element 2 * 3 + 1 = 7. GetCell and the range queries use the same formula.
            HvLevelGridCell& c = cells[i * ny_ + j];
            c.min = {min_.x + float(i) * size_.x, min_.y + float(j) * size_.y};
            c.max = {c.min.x + size_.x, c.min.y + size_.y};
        }
    cells_ = std::move(cells);
    return true;
}

void HvLevelGrid::Clear()
{
    cells_ = HvArray<HvLevelGridCell>(0);
    nx_ = ny_ = 0;
    built_ = 0;
}

// store_ is left out on purpose of the exchange: both grids go on using the store they had.
void HvLevelGrid::Swap(HvLevelGrid& other)
{
    std::swap(min_, other.min_), std::swap(max_, other.max_), std::swap(size_, other.size_);
    std::swap(recip_, other.recip_), std::swap(nx_, other.nx_), std::swap(ny_, other.ny_);
    std::swap(built_, other.built_), std::swap(cells_, other.cells_);
}

// Points outside the grid get the nearest border cell, so on a built grid the result is always a
// valid index pair. Queries partly or wholly outside therefore search border cells and leave it to
// the exact tests to reject what is too far away.
void HvLevelGrid::CellAt(const HvVector3& p, int32_t& i, int32_t& j) const
{
    // The float is clamped before the conversion: a point far outside (or a
    // NaN) must not overflow the integer.
    auto index = [](float t, int32_t n) {
        // Written as a negated comparison so that a NaN, for which every comparison is false, also
        // ends in cell 0.
        if (!(t >= 0.0f)) return 0;
        if (t >= float(n)) return n - 1;
        return std::min(int32_t(std::floor(t)), n - 1);
    };
    i = index((p.x - min_.x) * recip_.x, nx_);
    j = index((p.y - min_.y) * recip_.y, ny_);
}

const HvLevelGridCell* HvLevelGrid::GetCell(int32_t i, int32_t j) const
{
    // The length test catches counts that were changed by SetCount without a Build to match;
    // indexing by them could run past the array.
    if (i < 0 || j < 0 || i >= nx_ || j >= ny_ || cells_.Count() != nx_ * ny_) return nullptr;
    return &cells_[i * ny_ + j];
}

HvLevelGridCell* HvLevelGrid::GetCell(int32_t i, int32_t j)
{
    return const_cast<HvLevelGridCell*>(static_cast<const HvLevelGrid*>(this)->GetCell(i, j));
}

// True when the triangle is listed in at least one cell, whether by this call or an earlier one,
// so adding it twice does no harm. The corners come from the collision polygon, which is not part
// of a triangle's stream form: it has to be bound before this call, or the triangle is refused.
bool HvLevelGrid::AddTriangle(int32_t index, bool second)
{
    // Cells keep 16-bit indices; 65536 would be cut to 0 and name another triangle.
    if (!store_ || index < 0 || index > 0xFFFF) return false;
    const HvArray<HvFloorTriangle>& list = second ? store_->secondTriangles : store_->floorTriangles;
    if (index >= list.Count()) return false;
    const HvModelPolygon* poly = list[index].polygon;
    if (!poly || !poly->vertex[0] || !poly->vertex[1] || !poly->vertex[2]) return false;
    const HvVector2 v[3] = {{poly->vertex[0]->x, poly->vertex[0]->y},
                            {poly->vertex[1]->x, poly->vertex[1]->y},
                            {poly->vertex[2]->x, poly->vertex[2]->y}};
    const HvVector2 mn{std::min({v[0].x, v[1].x, v[2].x}), std::min({v[0].y, v[1].y, v[2].y})};
    const HvVector2 mx{std::max({v[0].x, v[1].x, v[2].x}), std::max({v[0].y, v[1].y, v[2].y})};
    bool any = false;
    for (HvLevelGridCell& c : cells_) {
        // The bounding box rejects distant cells cheaply before the list search and the exact
        // test.
        if (!Overlaps(c, mn, mx)) continue;
        HvArray<uint16_t>& cellList = second ? c.secondTriangles : c.floorTriangles;
        if (Listed(cellList, uint16_t(index))) {
            any = true;
        } else if (TriangleTouchesCell(c, v)) {
            cellList.Append(uint16_t(index));
            any = true;
        }
    }
    return any;
}

bool HvLevelGrid::AddFloorTriangle(int32_t index) { return AddTriangle(index, false); }
bool HvLevelGrid::AddSecondTriangle(int32_t index) { return AddTriangle(index, true); }

bool HvLevelGrid::AddWall(int32_t index)
{
    if (!store_ || index < 0 || index > 0xFFFF || index >= store_->walls.Count()) return false;
    const HvWall& w = store_->walls[index];
    const HvVector2 a = w.extent.footStart, b = w.extent.footEnd;
    bool any = false;
    for (HvLevelGridCell& c : cells_) {
        if (Listed(c.walls, uint16_t(index))) {
            any = true;
            continue;
        }
        // With both ends outside, a crossing segment meets two edges of the cell, and only one of
        // them can be the right edge, so that edge needs no test.
        const HvVector2 bl = c.min, br{c.max.x, c.min.y}, tr = c.max, tl{c.min.x, c.max.y};
        // A segment that crosses the rectangle crosses its bottom, left or top edge.
        if (c.Contains(a.x, a.y) || c.Contains(b.x, b.y) || SegmentsIntersect2D(a, b, bl, br) == 1 ||
            SegmentsIntersect2D(a, b, bl, tl) == 1 || SegmentsIntersect2D(a, b, tl, tr) == 1) {
            c.walls.Append(uint16_t(index));
            any = true;
        }
    }
    return any;
}

// Files the cylinder by its bounding square, so a cell near a corner of the square may list a
// cylinder that does not reach it; the queries test the real distance. There is no duplicate check
// as in AddWall: a second call lists the index again.
bool HvLevelGrid::AddCylinder(int32_t index)
{
    if (!store_ || index < 0 || index > 0xFFFF || index >= store_->cylinders.Count()) return false;
    const HvStaticCylinder& cyl = store_->cylinders[index];
    // The second radius is used when there is one, so that queries which only enter the outer ring
    // still find the cylinder.
    const float reach = cyl.secondRadius > 0.0f ? cyl.secondRadius : cyl.radius;
    const HvVector2 mn{cyl.position.x - reach, cyl.position.y - reach};
    const HvVector2 mx{cyl.position.x + reach, cyl.position.y + reach};
    bool any = false;
    for (HvLevelGridCell& c : cells_)
        if (Overlaps(c, mn, mx)) {
            c.cylinders.Append(uint16_t(index));
            any = true;
        }
    return any;
}

void HvLevelGrid::AddCoverPoint(int32_t index, const HvVector3& point)
{
    if (index < 0 || index > 0xFFFF || cells_.Count() == 0) return;
    int32_t i, j;
    CellAt(point, i, j);
    // A cover point goes into one cell only, and a point outside the grid into the nearest border
    // cell.
    if (HvLevelGridCell* c = GetCell(i, j)) c->coverPoints.Append(uint16_t(index));
}

// The highest triangle of one of the cell's lists that holds p, each triangle
// tested once per mark; a floor counts only up to kFloorAbove over p.
bool HvLevelGrid::HighestTriangleAt(const HvVector3& p, bool second, float& height,
                                    const HvFloorTriangle*& triangle, uint32_t mark) const
{
    if (!store_ || cells_.Count() == 0) return false;
    int32_t i, j;
    CellAt(p, i, j);
    const HvLevelGridCell* c = GetCell(i, j);
    if (!c) return false;
    HvArray<HvFloorTriangle>& list = second ? store_->secondTriangles : store_->floorTriangles;
    // Starts below any real height, so the first triangle that qualifies is taken; the outputs
    // stay untouched when none does.
    float best = -FLT_MAX;
    const HvFloorTriangle* kept = nullptr;
    for (uint16_t index : second ? c->secondTriangles : c->floorTriangles) {
        if (index >= list.Count()) continue;
        HvFloorTriangle& t = list[index];
        if (t.queryMark == mark) continue;
        // Marked before the tests, so a triangle that fails them is not tried again either. Calls
        // on several grids over the same store can share a mark to test each common triangle once.
        t.queryMark = mark;
        if (!t.Contains(p)) continue;
        const float h = t.HeightAt(p.x, p.y);
        // With p.z = 1 and floors at 0, 1 and 3 the floor at 1 wins, as 3 lies above the point. In
        // the second list the height of p plays no part here, and 3 would win.
        if (h > best && (second || h - p.z < kFloorAbove)) {
            best = h;
            kept = &t;
        }
    }
    if (!kept) return false;
    height = best;
    triangle = kept;
    return true;
}

bool HvLevelGrid::FloorBelow(const HvVector3& p, float& height, const HvFloorTriangle*& triangle, uint32_t mark) const
{
    return HighestTriangleAt(p, false, height, triangle, mark);
}

bool HvLevelGrid::SecondTriangleAt(const HvVector3& p, float& height, const HvFloorTriangle*& triangle,
                                   uint32_t mark) const
{
    return HighestTriangleAt(p, true, height, triangle, mark);
}

bool HvLevelGrid::FindCylinderNearSegment(const HvVector3& a, const HvVector3& b, float radius, uint32_t mark,
                                          HvVector3& centre, float& cylinderRadius) const
{
    if (!store_ || cells_.Count() == 0) return false;
    int32_t i0, j0, i1, j1;
    // The segment's box is widened by the radius only; the cylinders' own radii are already
    // covered, since each is filed in every cell its square overlaps.
    CellAt({std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius, 0.0f}, i0, j0);
    CellAt({std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius, 0.0f}, i1, j1);
    HvArray<HvStaticCylinder>& list = store_->cylinders;
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const HvLevelGridCell* c = GetCell(i, j);
            if (!c) continue;
            for (uint16_t index : c->cylinders) {
                if (index >= list.Count()) continue;
                HvStaticCylinder& cyl = list[index];
                if (cyl.queryMark == mark) continue;
                cyl.queryMark = mark;
                const float reach = cyl.radius + radius;
                // Strict, so a cylinder that is exactly at reach does not count, unlike in
                // CylinderContact. The first match in cell order is returned, which need not be
                // the nearest to a, and the second radius is ignored.
                if (reach * reach > DistanceSquaredToSegment2D({cyl.position.x, cyl.position.y}, {a.x, a.y}, {b.x, b.y})) {
                    centre = cyl.position;
                    cylinderRadius = cyl.radius;
                    return true;
                }
            }
        }
    return false;
}

// The head takes 33 bytes: six floats, two counts and the built flag. Each cell adds six lists,
// every one a 4-byte count and 2 bytes per index, and four floats, so an empty cell takes 40
// bytes. Read depends on exactly this order.
bool HvLevelGrid::Write(std::ostream& out) const
{
    WriteLE(out, min_.x), WriteLE(out, min_.y), WriteLE(out, max_.x), WriteLE(out, max_.y);
    WriteLE(out, size_.x), WriteLE(out, size_.y);
    WriteLE<int32_t>(out, nx_), WriteLE<int32_t>(out, ny_);
    // Only a grid with its cells counts as built in the record: the reader
    // takes the cells to follow.
    const bool withCells = built_ && nx_ > 0 && ny_ > 0 && cells_.Count() == nx_ * ny_;
    WriteLE<uint8_t>(out, withCells ? 1 : 0);
    if (withCells)
        for (const HvLevelGridCell& c : cells_) {
            WriteList(out, c.walls), WriteList(out, c.floorTriangles), WriteList(out, c.secondTriangles);
            WriteList(out, c.coverPoints), WriteList(out, c.cylinders), WriteList(out, c.spare);
            WriteLE(out, c.min.x), WriteLE(out, c.min.y), WriteLE(out, c.max.x), WriteLE(out, c.max.y);
        }
    return bool(out);
}

bool HvLevelGrid::Read(std::istream& in)
{
    // Everything is read into a separate grid and swapped in at the end, so a failed read leaves
    // this grid as it was. It borrows the store pointer, as the record holds none.
    HvLevelGrid read;
    read.store_ = store_;
    HvVector2 size;
    int32_t nx = 0, ny = 0;
    ReadLE(in, read.min_.x), ReadLE(in, read.min_.y), ReadLE(in, read.max_.x), ReadLE(in, read.max_.y);
    // The cell size is read only to move past it; Build works it out again from the box and the
    // counts.
    ReadLE(in, size.x), ReadLE(in, size.y);
    ReadLE(in, nx), ReadLE(in, ny);
    ReadLE(in, read.built_);
    if (!in) return false;
    // Tested before the counts, because an unbuilt grid may have counts of zero, which SetCount
    // would refuse.
    if (!read.built_) { // a level whose grid was never built: no cells were written
        Clear();
        return true;
    }
    if (!read.SetCount(nx, ny)) {
        HvLog::Line("HvLevelGrid: a grid of ", nx, " by ", ny, " cells is refused (at most ", kMaxCells, " a side)");
        in.setstate(std::ios::failbit);
        return false;
    }
    // The box in the record already has its pad, so the flag is set directly; going through SetBox
    // would widen it again.
    read.built_ = 1;
    if (!read.Build()) return false;
    for (HvLevelGridCell& c : read.cells_) {
        if (!ReadList(in, c.walls) || !ReadList(in, c.floorTriangles) || !ReadList(in, c.secondTriangles) ||
            !ReadList(in, c.coverPoints) || !ReadList(in, c.cylinders) || !ReadList(in, c.spare)) {
            in.setstate(std::ios::failbit);
            return false;
        }
        // The stored bounds replace those Build has just computed.
        ReadLE(in, c.min.x), ReadLE(in, c.min.y), ReadLE(in, c.max.x), ReadLE(in, c.max.y);
        if (!in) return false;
    }
    Swap(read);
    return true;
}

bool HvLevelGrid::CellRange(const HvVector2& mn, const HvVector2& mx, int32_t& i0, int32_t& j0, int32_t& i1,
                            int32_t& j1) const
{
    // The length check here lets the callers index cells_ directly, without GetCell's test for
    // each cell.
    if (!store_ || cells_.Count() == 0 || cells_.Count() != nx_ * ny_) return false;
    CellAt({mn.x, mn.y, 0.0f}, i0, j0);
    CellAt({mx.x, mx.y, 0.0f}, i1, j1);
    return true;
}

// Tests a circle standing still against all walls and cylinders in reach, with no regard to height
// or wall flags. Start and end are the same point, so CylinderContact never sweeps here.
bool HvLevelGrid::CircleOverlaps(const HvStaticCylinder& circle, float extraRadius, uint32_t mark) const
{
    const float r = circle.radius + extraRadius;
    const HvVector2 c{circle.position.x, circle.position.y};
    int32_t i0, j0, i1, j1;
    if (!CellRange({c.x - r, c.y - r}, {c.x + r, c.y + r}, i0, j0, i1, j1)) return false;
    HvArray<HvWall>& walls = store_->walls;
    HvArray<HvStaticCylinder>& cylinders = store_->cylinders;
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const HvLevelGridCell& cell = cells_[i * ny_ + j];
            for (uint16_t index : cell.walls) {
                if (index >= walls.Count()) continue;
                HvWall& w = walls[index];
                if (w.queryMark == mark) continue;
                w.queryMark = mark;
                HvVector3 at = circle.position;
                if (w.TouchCircle(circle.position, at, r, 0, 1)) return true;
            }
            for (uint16_t index : cell.cylinders) {
                if (index >= cylinders.Count()) continue;
                HvStaticCylinder& cyl = cylinders[index];
                // The circle may itself be an element of the store's cylinder array; comparing
                // addresses keeps it from overlapping itself.
                if (&cyl == &circle || cyl.queryMark == mark) continue;
                cyl.queryMark = mark;
                HvVector3 at = circle.position;
                bool foliage = false;
                if (CylinderContact(cyl, circle.position, at, r, false, foliage)) return true;
            }
        }
    return false;
}

// Without push it returns at the first contact and leaves position alone. With push it goes
// through everything in reach, each contact shifting the circle before the next test, so the
// outcome depends on the order of cells and lists. Each thing is tested once per call, so a push
// towards something tested earlier is not noticed.
bool HvLevelGrid::MoveCircle(const HvVector3& start, HvVector3& position, float radius, float height, bool push,
                             uint32_t mark, bool& inFoliage, bool& wallHit, const HvWall*& wall,
                             bool includeFlaggedWalls, bool withCylinders, bool frontOnly) const
{
    inFoliage = false;
    wallHit = false;
    const HvVector2 mn{std::min(start.x, position.x) - radius, std::min(start.y, position.y) - radius};
    const HvVector2 mx{std::max(start.x, position.x) + radius, std::max(start.y, position.y) + radius};
    int32_t i0, j0, i1, j1;
    if (!CellRange(mn, mx, i0, j0, i1, j1)) return false;
    const float step = StepHeight();
    HvArray<HvWall>& walls = store_->walls;
    HvArray<HvStaticCylinder>& cylinders = store_->cylinders;
    // Pushes gather in a copy, and position is written only at the end.
    HvVector3 moved = position;
    bool contact = false;
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const HvLevelGridCell& cell = cells_[i * ny_ + j];
            for (uint16_t index : cell.walls) {
                if (index >= walls.Count()) continue;
                HvWall& w = walls[index];
                if (w.queryMark == mark) continue;
                w.queryMark = mark;
                if (!includeFlaggedWalls && (w.flags & kWallFlagSkipped)) continue;
                if (!InHeight(moved.z, height, step, w.extent.min.z, w.extent.max.z)) continue;
                if (!w.TouchCircle(start, moved, radius, push ? 1 : 0, frontOnly ? 1 : 0)) continue;
                wallHit = true;
                // With push this ends as the last wall touched. It is not written when no wall is
                // hit, so callers must look at wallHit first.
                wall = &w;
                contact = true;
                if (!push) return true;
            }
            if (!withCylinders) continue;
            for (uint16_t index : cell.cylinders) {
                if (index >= cylinders.Count()) continue;
                HvStaticCylinder& cyl = cylinders[index];
                if (cyl.queryMark == mark) continue;
                cyl.queryMark = mark;
                if (!InHeight(moved.z, height, step, cyl.position.z, cyl.position.z + cyl.height)) continue;
                HvVector3 at = moved;
                if (!CylinderContact(cyl, start, at, radius, push, inFoliage)) continue;
                contact = true;
                if (!push) return true;
                moved = at;
            }
        }
    if (push && contact) position = moved;
    return contact;
}

// True as soon as a wall footprint or a solid cylinder meets the rectangle. inFoliage is only ever
// raised here, not cleared as in MoveCircle, so the caller has to set it to false first.
bool HvLevelGrid::RectangleOverlaps(const HvVector3& centre, const HvQuaternion& orientation,
                                    const HvVector2& localMin, const HvVector2& localMax, float height, uint32_t mark,
                                    bool& inFoliage, bool includeFlaggedWalls, bool withCylinders) const
{
    // The angle that turns the orientation's image of the forward axis back
    // onto the axis, signed (counter-clockwise positive): turning a world
    // offset by it gives the offset in the rectangle's frame.
    const HvVector3 axis = ForwardAxis();
    HvVector3 image;
    orientation.RotateVector(image, axis);
    // With the axis (1, 0) and a rectangle turned 90° counter-clockwise the image is (0, 1) and
    // the angle atan2(-1, 0) = -90°. A wall point 2 units along world y from the centre then
    // becomes (2, 0) in ToFrame: straight ahead of the rectangle.
    const float angle = std::atan2(image.x * axis.y - image.y * axis.x, image.x * axis.x + image.y * axis.y);
    const float cosA = std::cos(angle), sinA = std::sin(angle);

    const HvVector2 c{centre.x, centre.y};
    // Starts inside out, so that the first corner sets both limits.
    HvVector2 mn{FLT_MAX, FLT_MAX}, mx{-FLT_MAX, -FLT_MAX};
    const HvVector2 corners[4] = {localMin, {localMax.x, localMin.y}, localMax, {localMin.x, localMax.y}};
    for (const HvVector2& k : corners) {
        HvVector3 w;
        orientation.RotateVector(w, {k.x, k.y, 0.0f});
        mn = {std::min(mn.x, w.x + c.x), std::min(mn.y, w.y + c.y)};
        mx = {std::max(mx.x, w.x + c.x), std::max(mx.y, w.y + c.y)};
    }
    int32_t i0, j0, i1, j1;
    if (!CellRange(mn, mx, i0, j0, i1, j1)) return false;
    const float step = StepHeight();
    HvArray<HvWall>& walls = store_->walls;
    HvArray<HvStaticCylinder>& cylinders = store_->cylinders;
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const HvLevelGridCell& cell = cells_[i * ny_ + j];
            for (uint16_t index : cell.walls) {
                if (index >= walls.Count()) continue;
                HvWall& w = walls[index];
                if (w.queryMark == mark) continue;
                w.queryMark = mark;
                if (!includeFlaggedWalls && (w.flags & kWallFlagSkipped)) continue;
                if (!InHeight(centre.z, height, step, w.extent.min.z, w.extent.max.z)) continue;
                // Moving the footprint into the rectangle's frame turns the test into a clip
                // against an upright rectangle. a and b are local copies, so the clip cannot alter
                // the stored wall.
                HvVector2 a = ToFrame(w.extent.footStart, c, cosA, sinA);
                HvVector2 b = ToFrame(w.extent.footEnd, c, cosA, sinA);
                if (ClipSegmentToRect(a, b, localMin, localMax)) return true;
            }
            if (!withCylinders) continue;
            for (uint16_t index : cell.cylinders) {
                if (index >= cylinders.Count()) continue;
                HvStaticCylinder& cyl = cylinders[index];
                if (cyl.queryMark == mark) continue;
                cyl.queryMark = mark;
                if (!InHeight(centre.z, height, step, cyl.position.z, cyl.position.z + cyl.height)) continue;
                const HvVector2 local = ToFrame({cyl.position.x, cyl.position.y}, c, cosA, sinA);
                // Comes before the solid test, because that one returns at once and the flag would
                // be lost for a cylinder that is hit.
                if (cyl.secondRadius != 0.0f && CircleOverlapsRect2D(local, cyl.secondRadius, localMin, localMax))
                    inFoliage = true;
                if (CircleOverlapsRect2D(local, cyl.radius, localMin, localMax)) return true;
            }
        }
    return false;
}
