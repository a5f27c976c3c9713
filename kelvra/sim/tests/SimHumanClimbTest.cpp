// The climb test of the use key on a room of hand-made floors: ledges of
// 1.1, 0.9 and 1.3 above the floor, and a ledge behind a wall.
#include <gtest/gtest.h>

#include "HumanMotionKit.h"
#include "WorldRoomsFixture.h"
#include "world/HvSceneSettings.h"

namespace {

class SimHumanClimbTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        HumanMotionTest::SetUp();
        HvSceneSettings::Create();
        mapwriter::Room r;
        r.name = "9";
        r.floorFlags = 0x10;
        using worldrooms::Floor;
        // Each lane: floor 0 up to x 10, then a ledge up to x 14.
        const float ledges[4] = {1.1f, 0.9f, 1.3f, 1.1f};
        for (int lane = 0; lane < 4; ++lane) {
            const float y = 20.0f * float(lane);
            Floor(r.floors, 0, y, 10, y + 10, 0.0f);
            Floor(r.floors, 10, y, 14, y + 10, ledges[lane]);
        }
        // Lane 3 has a wall just in front of the soldier.
        r.walls.push_back({{9.8f, 60.0f, -1.0f}, {9.8f, 70.0f, -1.0f}, {9.8f, 60.0f, 3.0f}});
        r.walls.push_back({{9.8f, 70.0f, -1.0f}, {9.8f, 70.0f, 3.0f}, {9.8f, 60.0f, 3.0f}});
        r.walls.push_back({{30.0f, 0.0f, 0.0f}, {30.0f, 70.0f, 0.0f}, {30.0f, 0.0f, 4.0f}});
        r.levels.push_back({"level0", {-0.5f, -0.5f, -0.5f}, {30.5f, 70.5f, 4.0f}, {}});
        room = world.Load(r);
        ASSERT_NE(room, nullptr);
        human->firstFrame = 0;
    }
    void TearDown() override
    {
        human->SetRoom(nullptr);
        human->UnlinkFromVoxels();
        HvSceneSettings::Destroy();
        HumanMotionTest::TearDown();
    }
    // Standing at x 9.4 of the lane, facing the ledge (+x).
    void Place(int lane)
    {
        SimHuman& h = *human;
        const HvVector3 p(9.4f, 20.0f * float(lane) + 5.0f, 0.0f);
        h.currentState.position = h.previousState.position = p;
        h.currentState.bodyDirection = HvVector3(1.0f, 0.0f, 0.0f);
        h.level = h.centreLevel = world.scene.FindLevelAtPoint(HvVector3(p.x, p.y, p.z + 1.0f));
        ASSERT_NE(h.level, nullptr);
        h.SetRoom(room);
        h.centreOffset = HvVector3();
        h.climbing = 0;
        motion->climbKind = 0;
        motion->climbHeight = -1.0f;
    }

    struct KeepScene {
        HvSimScene* previous = HvSimScene::Get();
        ~KeepScene() { HvSimScene::SetGlobal(previous); }
    } keep;
    worldrooms::World world;
    HvSimRoom* room = nullptr;
};

TEST_F(SimHumanClimbTest, TheUseKeyClimbsALedgeWithinReach)
{
    struct Row {
        const char* name;
        int lane;
        int32_t kind;
        float height;
    } rows[] = {
        {"a ledge 1.1 up: a high climb", 0, 1, 0.1f},
        {"a ledge 0.9 up: a low climb", 1, 2, 0.1f},
        {"a ledge 1.3 up: none", 2, 0, -1.0f},
        {"a wall between: none", 3, 0, -1.0f},
    };
    for (const Row& r : rows) {
        Place(r.lane);
        EXPECT_EQ(human->FindClimb(), r.kind) << r.name;
        EXPECT_NEAR(motion->climbHeight, r.height, 1e-4f) << r.name;
        // With nothing to use in front, the use key starts the climb found.
        Place(r.lane);
        human->Use();
        EXPECT_EQ(human->climbing, r.kind != 0 ? 1 : 0) << r.name;
        EXPECT_EQ(motion->climbKind, r.kind) << r.name;
    }
    // A soldier already climbing does not start another.
    Place(0);
    human->climbing = 1;
    human->Use();
    EXPECT_EQ(motion->climbKind, 0);
}

} // namespace
