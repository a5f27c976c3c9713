/*
 * Exercises the grids that find what lies near a point: the voxel partitions of rooms, indoor and
 * outdoor, and the flat floor grid of a level. Bounds fix the cell counts, triangles are entered
 * into the cells they touch, and point lookups, box walks and segment walks then read those cells.
 * The cache tests write a record, read it back, then damage it and check that the target keeps its
 * former content. Segment walks are first checked on hand-picked rays and then against a plain
 * scalar version of the same rule.
 */
#include "world/HvPartitionGroup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "WorldRoomsFixture.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "world/HvLevelGrid.h"
#include "world/HvRoomGeometryStore.h"

using namespace worldrooms;

TEST(HvPartitionGroupTest, IndoorCountsAreClampedAndLookupsClampToTheBorder)
{
    HvIndoorPartitionGroup p;
    // Indoor counts follow from the extents but stop at 12 x 12 x 6 cells, and a flat axis still
    // gets one cell. The 30 units along x therefore end at 12.
    p.SetBounds({0, 0, 0}, {30, 3, 1});
    EXPECT_EQ(p.CountX(), 12);
    EXPECT_EQ(p.CountY(), 2);
    EXPECT_EQ(p.CountZ(), 1);
    EXPECT_TRUE(p.IsBuilt());
    EXPECT_EQ(p.GetVoxelAt({-5, -5, -5}), p.VoxelAt(0, 0, 0));
    // The coordinate has to be clamped before it becomes an integer: 1e30 does not fit an int32_t,
    // and such a conversion is undefined in C++.
    EXPECT_EQ(p.GetVoxelAt({1e30f, 1e30f, 1e30f}), p.VoxelAt(11, 1, 0));
    HvVoxelCell cell;
    // NaN compares false with both borders, so clamping by comparison may leave it NaN; the lookup
    // still has to name a voxel.
    EXPECT_NE(p.GetVoxelAt({std::nanf(""), 1, 0}, cell), nullptr);
    HvIndoorPartitionGroup flat;
    flat.SetBounds({0, 0, 2}, {4, 4, 2});
    EXPECT_EQ(flat.CountZ(), 1);
    HvIndoorPartitionGroup tall;
    tall.SetBounds({0, 0, 0}, {1000, 1000, 1000});
    EXPECT_EQ(tall.VoxelCount(), 12 * 12 * 6);
}

TEST(HvPartitionGroupTest, TrianglesOnACellFaceCountForBothCells)
{
    HvIndoorPartitionGroup p;
    p.SetBounds({0, 0, 0}, {4, 2, 2}); // two cells along x
    ASSERT_EQ(p.CountX(), 2);
    // Read from the cell itself, so that the triangle lies exactly on the shared face.
    const float face = p.VoxelAt(0, 0, 0)->cell.max.x;
    HvModelPolygon tri;
    EXPECT_EQ(p.AddTriangle({face, 0.5f, 0.5f}, {face, 1.5f, 0.5f}, {face, 1.0f, 1.5f}, &tri), 2);
    // Entering it again keeps one entry per voxel and still reports both.
    EXPECT_EQ(p.AddTriangle({face, 0.5f, 0.5f}, {face, 1.5f, 0.5f}, {face, 1.0f, 1.5f}, &tri), 2);
    EXPECT_EQ(p.VoxelAt(0, 0, 0)->triangles.Count(), 1);
    EXPECT_EQ(p.VoxelAt(1, 0, 0)->triangles.Count(), 1);
    EXPECT_FLOAT_EQ(p.VoxelAt(1, 0, 0)->top, 1.5f);
}

TEST(HvPartitionGroupTest, BoxWalkVisitsEachCellOnceAndRemovalKeepsTheTop)
{
    World w;
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 8, 8, 0);
    HvSimRoom* room = w.Load(r);
    HvPartitionGroup* p = room->partition;
    ASSERT_TRUE(p && p->IsBuilt());
    int visited = 0;
    for (HvVoxelIterator it = p->IterateAll(); it.Current(); it.Step()) ++visited;
    EXPECT_EQ(visited, p->VoxelCount());
    visited = 0;
    for (HvVoxelIterator it = p->IterateBox({0, 0, -0.5f}, {3, 3, 0.5f}); it.Current(); it.Step()) ++visited;
    HvVoxelCell lo, hi;
    p->GetVoxelAt({0, 0, -0.5f}, lo);
    p->GetVoxelAt({3, 3, 0.5f}, hi);
    // Both corner cells belong to the walk, hence the + 1 on each axis.
    EXPECT_EQ(visited, (hi.i - lo.i + 1) * (hi.j - lo.j + 1) * (hi.k - lo.k + 1));
    EXPECT_GT(visited, 1);
    // A box wholly outside the bounds on its low side walks nothing.
    EXPECT_EQ(p->IterateBox({100, 100, 100}, {200, 200, 200}).Current(), nullptr);

    HvModelPolygon* tri = &room->model->groups[0]->polygons[0];
    HvVoxel* v = p->GetVoxelAt({1, 1, 0});
    ASSERT_TRUE(v->HasTriangle(tri));
    // After a removal top is only an upper bound of the heights in the voxel, because taking out a
    // triangle does not lower it.
    const float top = v->top;
    p->RemoveTriangle(tri);
    EXPECT_FALSE(v->HasTriangle(tri));
    EXPECT_EQ(v->top, top);
}

TEST(HvPartitionGroupTest, OutdoorColumnsHoldAVerticalTriangleByItsEdges)
{
    HvOutdoorPartitionGroup p;
    p.SetBounds({0, 0, 0}, {16, 16, 10});
    EXPECT_EQ(p.CountX(), 4);
    EXPECT_EQ(p.CountZ(), 1);
    // The plane x = 6 stands upright, so seen from above the triangle is a line without area, and
    // an area test alone would miss its columns. Height plays no part in outdoor lookups: z = 900
    // and z = -1e6 both fall into a column.
    HvPlane vertical{1, 0, 0, -6};
    HvModelPolygon tri;
    tri.plane = &vertical;
    EXPECT_GE(p.AddTriangle({6, 1, 0}, {6, 7, 0}, {6, 4, 8}, &tri), 2);
    EXPECT_TRUE(p.GetVoxelAt({5, 1, 900})->HasTriangle(&tri));
    EXPECT_TRUE(p.ContainsPoint({1, 1, -1e6f}));
}

TEST(HvPartitionGroupTest, OversizedCountsAreRefusedNeverAllocated)
{
    HvOutdoorPartitionGroup huge;
    // Unlike indoor counts, these are not cut down to a limit: the partition stays unbuilt and has
    // no voxels.
    huge.SetBounds({0, 0, 0}, {1e9f, 1e9f, 1});
    EXPECT_FALSE(huge.IsBuilt());
    EXPECT_EQ(huge.VoxelCount(), 0);

    World w;
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 4, 4, 0);
    HvSimRoom* room = w.Load(r);
    std::ostringstream out;
    ASSERT_TRUE(room->WriteCachePartition(out));
    const std::string good = out.str();
    HvSimRoom copy;
    // The record names triangles by index, so the copy needs the same model for the indices to
    // mean the same triangles.
    copy.model = room->model;
    copy.UseIndoorPartition();
    {
        std::istringstream in(good);
        ASSERT_TRUE(copy.ReadCachePartition(in));
        // Bytes left over would mean that reader and writer disagree on the layout.
        EXPECT_EQ(in.peek(), EOF);
    }
    const HvPartitionGroup& a = *room->partition;
    const HvPartitionGroup& b = *copy.partition;
    EXPECT_EQ(b.CountX(), a.CountX());
    EXPECT_EQ(b.Bounds().min, a.Bounds().min);
    EXPECT_EQ(b.Bounds().max, a.Bounds().max);
    EXPECT_EQ(b.VoxelAt(0, 0, 0)->triangles.Count(), a.VoxelAt(0, 0, 0)->triangles.Count());
    EXPECT_EQ(b.VoxelAt(0, 0, 0)->top, a.VoxelAt(0, 0, 0)->top);
    EXPECT_EQ(b.VoxelAt(0, 0, 0)->reserved, -1);
    EXPECT_TRUE(b.IsBuilt());

    // 13 cells along x, a layer count of 7, a triangle index the room lacks,
    // and every truncation: refused, the copy keeps what it had.
    auto patched = [&](size_t at, int32_t v) {
        std::string s = good;
        for (int k = 0; k < 4; ++k) s[at + k] = char((uint32_t(v) >> (8 * k)) & 0xFF);
        return s;
    };
    std::string badTriangle = good;
    // Three 32-bit counts take 12 bytes, and 24 more come before the first voxel. That voxel opens
    // with a 16-bit list length, so its first triangle index starts at + 2; the assertion below
    // makes sure there is one to damage.
    const size_t firstVoxel = 12 + 24;
    ASSERT_GT(a.VoxelAt(0, 0, 0)->triangles.Count(), 0);
    badTriangle[firstVoxel + 2] = '\x40';
    std::vector<std::string> bad = {patched(0, 13), patched(8, 7), patched(0, -1), badTriangle};
    for (size_t n = 0; n < good.size(); n += 5) bad.push_back(good.substr(0, n));
    for (const std::string& s : bad) {
        std::istringstream in(s);
        // A reader that filled the partition as it went would leave it half changed after a late
        // error, so new content may replace the old only once the whole record has proved good.
        EXPECT_FALSE(copy.ReadCachePartition(in));
        EXPECT_EQ(copy.partition->CountX(), a.CountX());
        EXPECT_EQ(copy.partition->VoxelAt(0, 0, 0)->triangles.Count(), a.VoxelAt(0, 0, 0)->triangles.Count());
    }
}

TEST(HvPartitionGroupTest, AVoxelListLongerThanSixteenBitsCountIsNotCached)
{
    World w;
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 4, 4, 0);
    HvSimRoom* room = w.Load(r);
    HvVoxel* v = room->partition->VoxelAt(0, 0, 0);
    ASSERT_TRUE(v->portals.SetSize(0xFFFF));
    for (uint16_t& p : v->portals) p = 0;
    {
        std::ostringstream out;
        EXPECT_TRUE(room->WriteCachePartition(out)); // 65,535 still fits
    }
    // 65,536 is one more than a 16-bit length can hold: cut to 16 bits it would be 0, and a reader
    // would take the entries for the fields that follow. The write fails instead and leaves the
    // stream failed too.
    ASSERT_TRUE(v->portals.SetSize(0x10000));
    v->portals[0xFFFF] = 0;
    std::ostringstream out;
    EXPECT_FALSE(room->WriteCachePartition(out));
    EXPECT_TRUE(out.fail());
    v->portals.SetSize(0);
}

TEST(HvLevelGridTest, LayoutAndFloorBelow)
{
    World w;
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 40, 3, 1);
    r.floorFlags = 0x40;
    HvSimRoom* room = w.Load(r);
    HvSimLevel* level = room->GetLevel(0);
    EXPECT_EQ(level->grid.CountX(), 16); // clamped
    EXPECT_EQ(level->grid.CountY(), 4);  // 3 + 2 × 0.35 rounded up
    float h;
    const HvFloorTriangle* t = nullptr;
    EXPECT_TRUE(level->GetFloorHeightAt({20, 1, 1}, h, t)); // exactly on the floor
    EXPECT_FLOAT_EQ(h, 1.0f);
    // Within 2^-23 below still stands on it; further below does not.
    EXPECT_TRUE(level->GetFloorHeightAt({20, 1, std::nextafter(1.0f, 0.0f)}, h, t));
    // The next float below 1 is 1 - 2^-24, inside the tolerance, while 1 - 1e-6 is about eight
    // tolerances away.
    EXPECT_FALSE(level->GetFloorHeightAt({20, 1, 1.0f - 1e-6f}, h, t));
    EXPECT_FALSE(level->GetSecondTriangleHeightAt({20, 1, 5}, h, t));
    // A triangle that covers a cell with no vertex inside it is listed there.
    int32_t i, j;
    // With 16 columns over 40.7 units a cell is about 2.5 wide, so this one, around x = 20, holds
    // none of the floor's corners.
    level->grid.CellAt({20, 1.5f, 0}, i, j);
    EXPECT_GT(level->grid.GetCell(i, j)->floorTriangles.Count(), 0);
    // The grid of an empty level is never built and answers false.
    HvSimLevel empty;
    EXPECT_FALSE(empty.BuildGrid());
    EXPECT_FALSE(empty.GetFloorHeightAt({0, 0, 0}, h, t));
}

TEST(HvLevelGridTest, CacheRecordRefusesOversizedGridsAndBadIndicesAreSkipped)
{
    HvRoomGeometryStore store;
    HvLevelGrid grid;
    grid.SetStore(&store);
    ASSERT_TRUE(grid.SetCount(2, 2));
    grid.SetBox({0, 0, 0}, {2, 2, 0});
    ASSERT_TRUE(grid.Build());
    // An index the store does not hold (as a damaged cache may name) is passed over.
    grid.GetCell(0, 0)->floorTriangles.Append(500);
    float h;
    const HvFloorTriangle* t = nullptr;
    EXPECT_FALSE(grid.FloorBelow({0.5f, 0.5f, 0}, h, t, 1));
    std::ostringstream out;
    ASSERT_TRUE(grid.Write(out));
    const std::string good = out.str();
    HvLevelGrid read;
    read.SetStore(&store);
    {
        std::istringstream in(good);
        // Read takes the index 500 although the store is empty; checking it is left to queries
        // such as FloorBelow. The partition's reader, by contrast, refuses a triangle index the
        // room lacks.
        ASSERT_TRUE(read.Read(in));
        EXPECT_EQ(in.peek(), EOF);
    }
    EXPECT_EQ(read.CountX(), 2);
    EXPECT_EQ(read.GetCell(0, 0)->floorTriangles.Count(), 1);
    // The patched count sits at byte 24 here, not at 0 as in the partition record. 17 is one past
    // the limit of 16, and 1 << 30 must be caught before it sizes an allocation.
    for (int32_t n : {17, 0, -1, 1 << 30}) {
        std::string s = good;
        for (int k = 0; k < 4; ++k) s[24 + k] = char((uint32_t(n) >> (8 * k)) & 0xFF);
        std::istringstream in(s);
        EXPECT_FALSE(read.Read(in)) << n;
        EXPECT_EQ(read.CountX(), 2);
    }
    for (size_t n = 1; n < good.size(); n += 3) {
        std::istringstream in(good.substr(0, n));
        EXPECT_FALSE(read.Read(in));
        EXPECT_EQ(read.CountX(), 2);
    }
    EXPECT_FALSE(grid.SetCount(17, 1));
}

namespace {

std::vector<std::array<int32_t, 3>> SegmentCells(const HvPartitionGroup& p, const HvVector3& origin,
                                                 const HvVector3& direction, const HvVector3& reference,
                                                 float maxDistance)
{
    std::vector<std::array<int32_t, 3>> cells;
    for (HvVoxelIterator it = p.IterateSegment({origin, direction}, reference, maxDistance); it.Current(); it.Step()) {
        cells.push_back({it.Cell().i, it.Cell().j, it.Cell().k});
        EXPECT_EQ(it.Current(), p.VoxelAt(it.Cell().i, it.Cell().j, it.Cell().k));
        // Stops a walk that never ends after 101 cells, so that it shows as a failed comparison
        // and not as a hang.
        if (cells.size() > 100) break;
    }
    return cells;
}

using Cells = std::vector<std::array<int32_t, 3>>;

} // namespace

TEST(HvPartitionGroupTest, SegmentWalkVisitsTheCellsAlongTheRayInOrder)
{
    HvIndoorPartitionGroup p;
    p.SetBounds({0, 0, 0}, {8, 4, 2});
    ASSERT_EQ(p.CountX(), 4);
    ASSERT_EQ(p.CountY(), 2);
    ASSERT_EQ(p.CountZ(), 1);
    const HvVector3 o{1, 1, 1};
    EXPECT_EQ(SegmentCells(p, o, {1, 0, 0}, o, 100), (Cells{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(SegmentCells(p, {7, 3, 1}, {-1, 0, 0}, {7, 3, 1}, 100),
              (Cells{{3, 1, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}}));
    // The distance is counted from the reference point: the walk stops at
    // the first cell entered beyond the limit.
    const float firstFace = p.Bounds().min.x + p.CellSize().x - 1.0f;
    {
        HvVoxelIterator it = p.IterateSegment({o, {1, 0, 0}}, o, 100);
        EXPECT_NEAR(it.Travelled(), firstFace, 1e-5);
    }
    EXPECT_EQ(SegmentCells(p, o, {1, 0, 0}, o, firstFace + 1.0f).size(), 2u);
    // The reference lies 5 units before the origin, so the first cell is left at 5 + firstFace,
    // which is already over 5.5.
    EXPECT_EQ(SegmentCells(p, o, {1, 0, 0}, {-4, 1, 1}, 5.5f).size(), 1u);
    // A component of 0.0001 or less never reaches a face.
    EXPECT_EQ(SegmentCells(p, o, {1, 0.0001f, 0}, o, 100).size(), 4u);
    // A walk from outside starts in the border cell; an unbuilt partition walks nothing.
    EXPECT_EQ(SegmentCells(p, {-10, 1, 1}, {0, 1, 0}, {-10, 1, 1}, 100), (Cells{{0, 0, 0}, {0, 1, 0}}));
    HvIndoorPartitionGroup empty;
    EXPECT_EQ(empty.IterateSegment({o, {1, 0, 0}}, o, 100).Current(), nullptr);
}

TEST(HvPartitionGroupTest, SegmentWalkBreaksTiesTowardTheLaterAxis)
{
    // Equal x and y layouts make the diagonal's face distances equal exactly.
    HvIndoorPartitionGroup p;
    p.SetBounds({0, 0, 0}, {4, 4, 4});
    ASSERT_EQ(p.CountX(), p.CountY());
    ASSERT_EQ(p.CountX(), 2);
    // From the centre of cell (0, 0) the x and y faces are equally far. y steps first; the x face
    // is then 0 away and is crossed next, hence (0, 0), (0, 1), (1, 1).
    const HvVector3 mid = p.Bounds().min + p.CellSize() * 0.5f;
    EXPECT_EQ(SegmentCells(p, {mid.x, mid.y, 1}, {1, 1, 0}, mid, 100), (Cells{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    // Outdoor columns: the second axis wins a tie; a vertical ray stays in its column.
    HvOutdoorPartitionGroup out;
    out.SetBounds({0, 0, 0}, {8, 8, 10});
    ASSERT_EQ(out.CountX(), 2);
    const HvVector3 c = out.Bounds().min + out.CellSize() * 0.5f;
    EXPECT_EQ(SegmentCells(out, {c.x, c.y, 5}, {1, 1, 0.5f}, {c.x, c.y, 5}, 100),
              (Cells{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    EXPECT_EQ(SegmentCells(out, {c.x, c.y, 5}, {0, 0, -1}, {c.x, c.y, 5}, 1e30f), (Cells{{0, 0, 0}}));
    // Outdoor walks end on reaching the limit, indoor ones only past it.
    HvVoxelIterator first = out.IterateSegment({{c.x, c.y, 5}, {1, 0, 0}}, {c.x, c.y, 5}, 100);
    // Taking the exact distance of the first face as the limit tells >= from >: outdoors the walk
    // ends with one cell, indoors it goes on into the second.
    const float leave = first.Travelled();
    EXPECT_EQ(SegmentCells(out, {c.x, c.y, 5}, {1, 0, 0}, {c.x, c.y, 5}, leave).size(), 1u);
    HvVoxelIterator inFirst = p.IterateSegment({{mid.x, mid.y, 1}, {1, 0, 0}}, {mid.x, mid.y, 1}, 100);
    EXPECT_EQ(SegmentCells(p, {mid.x, mid.y, 1}, {1, 0, 0}, {mid.x, mid.y, 1}, inFirst.Travelled()).size(), 2u);
}

namespace {

struct WalkStep {
    std::array<int32_t, 3> cell;
    float travelled;
    bool operator==(const WalkStep& o) const
    {
        // Compares bits, not values: with == 0.0 and -0.0 would be equal, and a NaN would differ
        // even from itself.
        return cell == o.cell && std::memcmp(&travelled, &o.travelled, sizeof(float)) == 0;
    }
};

// The walk as its rule reads, one axis at a time in plain scalar code: each
// cell entered and the distance travelled when leaving it.
std::vector<WalkStep> ReferenceWalk(const HvPartitionGroup& p, const HvVector3& origin, const HvVector3& d,
                                    const HvVector3& reference, float maxDistance)
{
    constexpr float kFar = 3.4028235e38f;
    std::vector<WalkStep> steps;
    const bool outdoor = p.IsOutdoor();
    const float dir[3] = {d.x, d.y, d.z};
    const float low[3] = {p.Bounds().min.x, p.Bounds().min.y, p.Bounds().min.z};
    const float size[3] = {p.CellSize().x, p.CellSize().y, p.CellSize().z};
    float entry[3] = {origin.x, origin.y, origin.z};
    // Distance counts from the reference point, so the stretch from there to the origin is already
    // travelled.
    float t = PointsEqual(reference, origin) ? 0.0f : (origin - reference).Length();
    HvVoxelCell start;
    if (!p.GetVoxelAt(origin, start)) return steps;
    int32_t cell[3] = {start.i, start.j, start.k};
    while (steps.size() < 200) {
        // A vertical ray never leaves its column, which is reported once with kFar. Both parts
        // must be exactly zero for this; parts that are small but not zero go on below, where no
        // axis reaches a face, best stays kFar and the distance test ends the walk.
        if (outdoor && dir[0] == 0.0f && dir[1] == 0.0f) {
            steps.push_back({{cell[0], cell[1], cell[2]}, kFar});
            return steps;
        }
        float best = kFar;
        int win = -1;
        for (int a = 0; a < (outdoor ? 2 : 3); ++a) {
            float reach = kFar;
            if (std::fabs(dir[a]) > 0.0001f) {
                // With low 0, size 2, cell 1, entry 3 and direction 1 the face is at 4 and reach
                // is 1. A start outside the grid can lie beyond the face, which makes reach
                // negative: entry -3, face 0 and direction -1 give -3.
                const float face = low[a] + float(cell[a] + (dir[a] >= 0.0f ? 1 : 0)) * size[a];
                // Multiplying by the reciprocal can round differently from a division. The results
                // are compared by bits, so the operations and their order are part of the rule.
                reach = (face - entry[a]) * (1.0f / dir[a]);
            }
            if (win < 0 || reach <= best) best = reach, win = a; // on equal values the later axis
        }
        // The coordinates on the other axes move as well, so that the next faces are measured from
        // the real entry point.
        for (int a = 0; a < 3; ++a) entry[a] = entry[a] + dir[a] * best;
        t += best;
        // Recorded before the limit is tested, so the starting cell is reported even when the
        // limit is already passed.
        steps.push_back({{cell[0], cell[1], cell[2]}, t});
        cell[win] += dir[win] > 0.0f ? 1 : -1;
        const bool past = outdoor ? t >= maxDistance : t > maxDistance;
        if (past || !p.VoxelAt(cell[0], cell[1], cell[2])) return steps;
    }
    return steps;
}

std::vector<WalkStep> Walk(const HvPartitionGroup& p, const HvVector3& origin, const HvVector3& d,
                           const HvVector3& reference, float maxDistance)
{
    std::vector<WalkStep> steps;
    // The cap equals that of ReferenceWalk, so both lists would be cut at the same length.
    for (HvVoxelIterator it = p.IterateSegment({origin, d}, reference, maxDistance); it.Current() && steps.size() < 200;
         it.Step())
        steps.push_back({{it.Cell().i, it.Cell().j, it.Cell().k}, it.Travelled()});
    return steps;
}

} // namespace

// Random rays through both kinds of grid, with direction parts at and around
// the flat threshold, zero and negative zero, starts inside and outside and
// short limits: the walk visits the cells of the rule and reports its
// distances bit for bit.
TEST(HvPartitionGroupTest, SegmentWalkFollowsItsRuleBitForBitOnRandomRays)
{
    HvIndoorPartitionGroup indoor;
    indoor.SetBounds({-3.3f, 1.7f, -0.4f}, {9.1f, 7.2f, 3.9f});
    HvOutdoorPartitionGroup outdoor;
    outdoor.SetBounds({-20, -6, 0}, {13, 30, 12});
    ASSERT_GT(indoor.VoxelCount(), 8);
    ASSERT_GT(outdoor.VoxelCount(), 8);
    HvRandom random;
    random.Seed(2024);
    const float special[] = {0.0f, -0.0f, 0.0001f, -0.0001f, 0.00011f, -0.00009f};
    int longWalks = 0;
    // The casts give both elements one type; a braced list of two different pointer types cannot
    // be deduced.
    for (const HvPartitionGroup* p : {static_cast<const HvPartitionGroup*>(&indoor),
                                      static_cast<const HvPartitionGroup*>(&outdoor)}) {
        const HvBoundingBox& b = p->Bounds();
        for (int k = 0; k < 3000; ++k) {
            const float pad = k % 4 == 0 ? 3.0f : 0.0f; // some starts outside the grid
            const HvVector3 o(random.RangeFloat(b.min.x - pad, b.max.x + pad),
                              random.RangeFloat(b.min.y - pad, b.max.y + pad),
                              random.RangeFloat(b.min.z - pad, b.max.z + pad));
            HvVector3 d(random.RangeFloat(-1, 1), random.RangeFloat(-1, 1), random.RangeFloat(-1, 1));
            if (k % 3 == 0) d.x = special[k % 6];
            if (k % 5 == 0) d.y = special[(k / 5) % 6];
            if (k % 7 == 0) d.z = special[(k / 7) % 6];
            // At k = 0 all three parts are replaced by zero, and such a direction cannot be
            // normalised.
            if (!(d.LengthSquared() > 0.0f)) continue;
            // Scaling moves the special values across the threshold: 0.0001 in a vector of length
            // 0.5 becomes 0.0002 and counts as a slope, while at length 1.25 it becomes 0.00008
            // and is flat.
            d = d * (1.0f / std::sqrt(d.LengthSquared()));
            // Odd rays count from their origin, even ones from up to 4 units behind it, so a short
            // limit may be used up before the walk starts.
            const HvVector3 reference = k % 2 ? o : o - d * random.RangeFloat(0.0f, 4.0f);
            const float limit = k % 3 == 1 ? random.RangeFloat(0.0f, 6.0f) : 1e30f;
            const std::vector<WalkStep> expected = ReferenceWalk(*p, o, d, reference, limit);
            ASSERT_EQ(Walk(*p, o, d, reference, limit), expected) << (p == &indoor ? "indoor " : "outdoor ") << k;
            longWalks += expected.size() >= 4;
        }
    }
    // Keeps the test from passing on trivial walks alone: more than 1000 of the up to 6000 rays
    // must visit four cells or more.
    EXPECT_GT(longWalks, 1000);
}
