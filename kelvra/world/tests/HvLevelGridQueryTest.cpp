#include "world/HvLevelGrid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/HvQuaternion.h"
#include "world/HvFloorTriangle.h"
#include "world/HvRoomGeometryStore.h"

namespace {

// A 10 × 10 grid of unit cells over a store with one wall, 3 high, along
// x = 5 from y = 0 to 4 facing +x, and the cylinders a test appends.
struct GridFixture {
    GridFixture()
    {
        grid.SetStore(&store);
        EXPECT_TRUE(grid.SetCount(10, 10));
        grid.SetBox({0.05f, 0.05f, 0}, {9.95f, 9.95f, 0});
        EXPECT_TRUE(grid.Build());
        const HvVector3 c[4] = {{5, 0, 0}, {5, 0, 3}, {5, 4, 3}, {5, 4, 0}};
        HvWall w;
        w.extent.FromQuad(c);
        w.plane = HvPlane(w.extent.facing, -5.0f);
        w.UpdateLine();
        store.walls.Append(w);
        EXPECT_TRUE(grid.AddWall(0));
    }
    int32_t Cylinder(const HvVector3& p, float r, float r2, float h)
    {
        HvStaticCylinder cyl;
        cyl.Set(p, r, r2, h);
        const int32_t index = store.cylinders.Append(cyl);
        EXPECT_TRUE(grid.AddCylinder(index));
        return index;
    }
    uint32_t Mark() { return ++mark; }

    HvRoomGeometryStore store;
    HvLevelGrid grid;
    uint32_t mark = 0;
};

struct MoveResult {
    bool contact = false;
    bool inFoliage = false;
    bool wallHit = false;
    const HvWall* wall = nullptr;
    HvVector3 position;
};

MoveResult Move(GridFixture& f, const HvVector3& start, const HvVector3& position, float r, bool push,
                bool includeFlagged = false, bool withCylinders = true, bool frontOnly = false)
{
    MoveResult m;
    m.position = position;
    m.contact = f.grid.MoveCircle(start, m.position, r, 1.8f, push, f.Mark(), m.inFoliage, m.wallHit, m.wall,
                                  includeFlagged, withCylinders, frontOnly);
    return m;
}

} // namespace

TEST(HvLevelGridQueryTest, MoveCircleAgainstAWall)
{
    GridFixture f;
    // Pushed out in front of the wall to 0.005 beyond touching.
    MoveResult m = Move(f, {6, 2, 0}, {5.2f, 2, 0}, 0.35f, true);
    EXPECT_TRUE(m.contact);
    EXPECT_TRUE(m.wallHit);
    EXPECT_EQ(m.wall, &f.store.walls[0]);
    EXPECT_NEAR(m.position.x, 5.355f, 1e-5);
    EXPECT_FLOAT_EQ(m.position.y, 2.0f);
    // Without push the contact is reported and the position stays.
    m = Move(f, {6, 2, 0}, {5.2f, 2, 0}, 0.35f, false);
    EXPECT_TRUE(m.contact && m.wallHit);
    EXPECT_FLOAT_EQ(m.position.x, 5.2f);
    // Clear of the wall, beyond its end, above it and below it: no contact.
    for (const HvVector3& p : {HvVector3{5.5f, 2, 0}, HvVector3{5.2f, 4.5f, 0}, HvVector3{5.2f, 2, 2.4f},
                               HvVector3{5.2f, 2, -1.81f}}) {
        m = Move(f, {6, p.y, p.z}, p, 0.35f, false);
        EXPECT_FALSE(m.contact) << p.x << " " << p.y << " " << p.z;
        EXPECT_FALSE(m.wallHit);
    }
    // Just under the top less a step still collides.
    EXPECT_TRUE(Move(f, {6, 2, 2.3f}, {5.2f, 2, 2.3f}, 0.35f, false).contact);
    // Front only: a circle coming from behind the wall passes.
    EXPECT_TRUE(Move(f, {4.9f, 2, 0}, {5.2f, 2, 0}, 0.35f, false, false, true, false).contact);
    EXPECT_FALSE(Move(f, {4.9f, 2, 0}, {5.2f, 2, 0}, 0.35f, false, false, true, true).contact);
    // A wall flagged 4 is passed over unless the caller includes it.
    f.store.walls[0].flags |= 4;
    EXPECT_FALSE(Move(f, {6, 2, 0}, {5.2f, 2, 0}, 0.35f, false).contact);
    EXPECT_TRUE(Move(f, {6, 2, 0}, {5.2f, 2, 0}, 0.35f, false, true).contact);
    // A wall already stamped with the query's mark is not tested again.
    bool foliage = false, hit = false;
    const HvWall* wall = nullptr;
    HvVector3 p{5.2f, 2, 0};
    EXPECT_FALSE(f.grid.MoveCircle({6, 2, 0}, p, 0.35f, 1.8f, false, f.mark, foliage, hit, wall, true, true, false));
}

TEST(HvLevelGridQueryTest, MoveCircleAgainstCylinders)
{
    GridFixture f;
    f.Cylinder({8, 8, 0}, 0.5f, 0, 2);
    f.Cylinder({2, 8, 0}, 0.2f, 1.5f, 2); // foliage
    // Pushed out to 0.005 beyond touching; touching exactly counts.
    MoveResult m = Move(f, {8.6f, 8, 0}, {8.6f, 8, 0}, 0.3f, true);
    EXPECT_TRUE(m.contact);
    EXPECT_FALSE(m.wallHit);
    EXPECT_NEAR(m.position.x, 8.805f, 1e-5);
    EXPECT_TRUE(Move(f, {8.75f, 8, 0}, {8.75f, 8, 0}, 0.25f, false).contact);
    EXPECT_FALSE(Move(f, {8.76f, 8, 0}, {8.76f, 8, 0}, 0.25f, false).contact);
    // A circle on the centre is pushed along +y.
    m = Move(f, {8, 8, 0}, {8, 8, 0}, 0.3f, true);
    EXPECT_NEAR(m.position.x, 8.0f, 1e-6);
    EXPECT_NEAR(m.position.y, 8.805f, 1e-5);
    // A move longer than the radius that ends in the cylinder stops at the
    // first touch, not on the far side.
    m = Move(f, {6, 8, 0}, {8.2f, 8, 0}, 0.3f, true);
    EXPECT_TRUE(m.contact);
    EXPECT_NEAR(m.position.x, 7.195f, 1e-4);
    m = Move(f, {6, 8, 0}, {8.2f, 8, 0}, 0.3f, false);
    EXPECT_TRUE(m.contact);
    EXPECT_FLOAT_EQ(m.position.x, 8.2f); // without push nothing is written back
    // Without cylinders, or above one, nothing is met.
    EXPECT_FALSE(Move(f, {8.6f, 8, 0}, {8.6f, 8, 0}, 0.3f, false, false, false).contact);
    EXPECT_FALSE(Move(f, {8.6f, 8, 1.5f}, {8.6f, 8, 1.5f}, 0.3f, false).contact);
    // Foliage: inside the outer radius sets the flag, only the inner one blocks.
    m = Move(f, {3.5f, 8, 0}, {3.5f, 8, 0}, 0.3f, false);
    EXPECT_FALSE(m.contact);
    EXPECT_TRUE(m.inFoliage);
    m = Move(f, {2.4f, 8, 0}, {2.4f, 8, 0}, 0.3f, false);
    EXPECT_TRUE(m.contact && m.inFoliage);
    m = Move(f, {4, 8, 0}, {4, 8, 0}, 0.3f, false);
    EXPECT_FALSE(m.contact || m.inFoliage);
}

TEST(HvLevelGridQueryTest, CircleOverlapsSkipsItsOwnRecordAndHeights)
{
    GridFixture f;
    const int32_t tree = f.Cylinder({8, 8, 0}, 0.5f, 0, 2);
    f.Cylinder({8, 9.2f, 0}, 0.3f, 0, 2);
    // The tree does not meet itself; widened by 0.4 it meets its neighbour.
    EXPECT_FALSE(f.grid.CircleOverlaps(f.store.cylinders[tree], 0.0f, f.Mark()));
    EXPECT_TRUE(f.grid.CircleOverlaps(f.store.cylinders[tree], 0.45f, f.Mark()));
    // A record of its own at the same place meets the tree.
    HvStaticCylinder probe;
    probe.Set({8, 8, 0}, 0.1f, 0, 1);
    EXPECT_TRUE(f.grid.CircleOverlaps(probe, 0.0f, f.Mark()));
    // Walls count from the front, at any height.
    probe.Set({5.3f, 2, 50}, 0.2f, 0, 1);
    EXPECT_FALSE(f.grid.CircleOverlaps(probe, 0.0f, f.Mark()));
    EXPECT_TRUE(f.grid.CircleOverlaps(probe, 0.15f, f.Mark()));
    probe.Set({4.8f, 2, 0}, 0.3f, 0, 1); // behind the wall
    EXPECT_FALSE(f.grid.CircleOverlaps(probe, 0.0f, f.Mark()));
}

TEST(HvLevelGridQueryTest, RectangleOverlapsTurnsWithTheOrientation)
{
    GridFixture f;
    f.Cylinder({4, 5.5f, 0}, 0.2f, 0.8f, 2);
    const HvQuaternion identity;
    const HvQuaternion left({0, 0, 1}, float(M_PI / 2));
    const HvQuaternion right({0, 0, 1}, float(-M_PI / 2));
    bool foliage = false;
    // A 2 × 0.5 rectangle across the wall meets it; turned a quarter it does not.
    EXPECT_TRUE(f.grid.RectangleOverlaps({4.5f, 2, 0}, identity, {-1, -0.25f}, {1, 0.25f}, 1.8f, f.Mark(), foliage,
                                         false, true));
    EXPECT_FALSE(f.grid.RectangleOverlaps({4.5f, 2, 0}, left, {-1, -0.25f}, {1, 0.25f}, 1.8f, f.Mark(), foliage,
                                          false, true));
    EXPECT_TRUE(f.grid.RectangleOverlaps({4.8f, 2, 0}, left, {-1, -0.25f}, {1, 0.25f}, 1.8f, f.Mark(), foliage,
                                         false, true));
    // Above the wall, or the wall flagged 4 and not included: no overlap.
    EXPECT_FALSE(f.grid.RectangleOverlaps({4.5f, 2, 2.5f}, identity, {-1, -0.25f}, {1, 0.25f}, 1.8f, f.Mark(),
                                          foliage, false, true));
    f.store.walls[0].flags |= 4;
    EXPECT_FALSE(f.grid.RectangleOverlaps({4.5f, 2, 0}, identity, {-1, -0.25f}, {1, 0.25f}, 1.8f, f.Mark(), foliage,
                                          false, true));
    EXPECT_TRUE(f.grid.RectangleOverlaps({4.5f, 2, 0}, identity, {-1, -0.25f}, {1, 0.25f}, 1.8f, f.Mark(), foliage,
                                         true, true));
    // A rectangle reaching 2 ahead of (4, 4): turned left it reaches the
    // cylinder at (4, 5.5), turned right it points away from it.
    foliage = false;
    EXPECT_TRUE(f.grid.RectangleOverlaps({4, 4, 0}, left, {0, -0.1f}, {2, 0.1f}, 1.8f, f.Mark(), foliage, false, true));
    EXPECT_TRUE(foliage);
    foliage = false;
    EXPECT_FALSE(
        f.grid.RectangleOverlaps({4, 4, 0}, right, {0, -0.1f}, {2, 0.1f}, 1.8f, f.Mark(), foliage, false, true));
    EXPECT_FALSE(foliage);
    EXPECT_FALSE(f.grid.RectangleOverlaps({4, 4, 0}, left, {0, -0.1f}, {2, 0.1f}, 1.8f, f.Mark(), foliage, false,
                                          false)); // without cylinders
    // Only within the foliage radius: flagged, not blocked.
    foliage = false;
    EXPECT_FALSE(f.grid.RectangleOverlaps({4, 4, 0}, left, {0, -0.1f}, {0.9f, 0.1f}, 1.8f, f.Mark(), foliage, false,
                                          true));
    EXPECT_TRUE(foliage);
}

TEST(HvLevelGridQueryTest, QueriesOnAGridWithoutCellsFindNothing)
{
    HvRoomGeometryStore store;
    HvLevelGrid grid;
    grid.SetStore(&store);
    HvStaticCylinder c;
    c.Set({0, 0, 0}, 1, 0, 1);
    bool foliage = false, hit = false;
    const HvWall* wall = nullptr;
    HvVector3 p{0, 0, 0};
    EXPECT_FALSE(grid.CircleOverlaps(c, 1, 1));
    EXPECT_FALSE(grid.MoveCircle(p, p, 1, 1, true, 1, foliage, hit, wall, true, true, false));
    EXPECT_FALSE(grid.RectangleOverlaps(p, HvQuaternion(), {-1, -1}, {1, 1}, 1, 1, foliage, true, true));
}
