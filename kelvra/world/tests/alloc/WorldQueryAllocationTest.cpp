// The per-move queries allocate nothing after warm-up: shown in a program of
// its own in which every operator new is counted.
#include <gtest/gtest.h>

#include "../WorldRoomsFixture.h"
#include "AllocationCounter.h"
#include "foundation/HvQuaternion.h"

using namespace worldrooms;

TEST(WorldQueryAllocationTest, LevelRoomAndFloorQueriesDoNotAllocate)
{
    World w;
    for (int r = 0; r < 4; ++r) {
        mapwriter::Room room;
        room.name = std::to_string(r);
        Floor(room.floors, 4.0f * r, 0, 4.0f * r + 4, 4, 0);
        WallX(room.walls, 4.0f * r, 0, 4, 0, 3);
        ASSERT_NE(w.Load(room), nullptr);
    }
    const HvVector3 points[] = {{1, 1, 0.5f}, {5, 2, 0.5f}, {15.9f, 3.9f, 0.1f}, {100, 0, 0}, {9, 2, -1}};
    const HvSimLevel* level = w.scene.FindLevelAtPoint(points[0]);
    ASSERT_NE(level, nullptr);
    const uint64_t before = BenchAllocationCount();
    int found = 0;
    for (int k = 0; k < 1000; ++k)
        for (const HvVector3& p : points) {
            found += w.scene.FindLevelAtPoint(p) != nullptr;
            found += w.scene.FindRoomAtPoint(p) != nullptr;
            float h;
            const HvFloorTriangle* t = nullptr;
            found += level->GetFloorHeightAt(p, h, t);
            found += level->FindFloorTriangle(p, h, t);
            // The movement collision against walls and cylinders.
            bool foliage = false, hit = false;
            const HvWall* wall = nullptr;
            HvVector3 moved{p.x + 0.2f, p.y, p.z};
            found += level->MoveCircle(p, moved, 0.35f, 1.8f, true, foliage, hit, wall, true, true, false);
            found += level->RectangleOverlaps(p, HvQuaternion(), {-0.5f, -0.3f}, {0.5f, 0.3f}, 1.8f, foliage, true,
                                              true);
        }
    EXPECT_EQ(BenchAllocationCount() - before, 0u);
    EXPECT_GT(found, 0);
}
