// The per-move queries allocate nothing after warm-up: shown in a program of
// its own in which every operator new is counted.
#include <gtest/gtest.h>

#include "../WorldRoomsFixture.h"
#include "AllocationCounter.h"
#include "foundation/HvQuaternion.h"
#include "../SimObjectFakes.h"
#include "../SimRoomsFixture.h"
#include "world/HvRayHit.h"
#include "world/HvSimRoom.h"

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

// Rays and sphere traces through two rooms and a doorway, and relinking an
// object that walks up to the door (linked on both sides there): once the link
// pool and the scratch lists have grown, nothing more. (A change of room puts
// the object in the new room's list, a list node of its own.)
TEST(WorldQueryAllocationTest, RayCastsTracesAndRelinkingDoNotAllocate)
{
    simrooms::DoorRooms w;
    simfakes::Object walker("walker", {1, 2, 0});
    walker.controller.hitRadius = 0.35f;
    walker.controller.hitHeight = 1.7f;
    walker.controller.UpdateRoom(nullptr);
    walker.controller.RelinkToVoxels();
    HvRayHit ray;
    HvTraceHit trace;
    auto round = [&](int k) {
        int found = 0;
        walker.MoveTo({0.5f + float(k % 34) * 0.1f, 2, 0});
        walker.controller.UpdateRoom(walker.controller.room);
        walker.controller.RelinkToVoxels();
        found += w.roomA->RayCast(HvRay({1, 2, 1}, {1, 0, 0}), &ray, 100.0f, nullptr, 0, 0, 0);
        found += w.roomA->RayCast(HvRay({1, 2, 1}, {0.6f, 0.8f, 0}), &ray, 100.0f, nullptr, 0x100, 0, 0);
        found += w.roomA->TraceSegment({1, 2, 1}, {7.5f, 2, 1}, 0.2f, &trace, nullptr, 0, 0, 0);
        return found;
    };
    for (int k = 0; k < 80; ++k) round(k); // warm-up: the pool and the scratch lists grow
    const uint64_t before = BenchAllocationCount();
    int found = 0;
    for (int k = 0; k < 1000; ++k) found += round(k);
    EXPECT_EQ(BenchAllocationCount() - before, 0u);
    EXPECT_GT(found, 0);
    walker.controller.SetRoom(nullptr);
}
