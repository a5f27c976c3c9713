// The render scene's frame path on the sample map: once warm (the views'
// room lists and node lists grown, the batches built), the visibility walk,
// the view lists and the batches allocate nothing. This program counts every
// operator new (scene/bench/AllocationCounter). The render device here only
// counts its calls, so that what is counted is the scene's own work.
#include "display/HvMapScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/tests/RenderTestDevice.h"
#include "scene/bench/AllocationCounter.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "scene/rooms/HvSceneNode.h"
#include "world/MAPLoader.h"
#include "CorvaneBuildPaths.h"

TEST(RenderSceneAllocation, WalkViewsAndBatchesAllocateNothingOnceWarm)
{
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    rendertest::CountingDevice device;
    {
        MAPLoader loader;
        std::unique_ptr<HvMapRoot> root(
            loader.LoadStandalone((std::string(CORVANE_SAMPLE_DATA_DIR) + "/maps/training.map").c_str(), 0, false));
        ASSERT_NE(root, nullptr);
        HvScene scene;
        ASSERT_TRUE(HvMapScene::Build(*root, scene));
        scene.FinishLoading();
        for (int i = 0; i < 30; ++i) { // scene nodes in the rooms reached
            HvSceneNode* sn = scene.CreateSceneNode();
            auto* node = new HvNode;
            node->worldSphere = HvSphere{HvVector3(1.0f + float(i % 28), 105, 1), 0.3f};
            sn->SetNode(node);
            sn->SetPlacementType(1);
            sn->SetRoom(scene.rooms[i % 2 == 0 ? 0 : 3]);
        }
        HvSceneCamera camera;
        camera.viewport = HvScreenRect(0, 640, 0, 480);
        camera.nearZ = 0.1f;
        camera.farZ = 500.0f;
        camera.localUp = HvVector3(0, 0, 1);
        camera.localPosition = HvVector3(2, 105, 1.5f);
        camera.localDirection = HvVector3(1, 0, 0);
        camera.UpdateTransform();
        camera.room = scene.rooms[0];
        camera.scene = &scene;

        for (int i = 0; i < 3; ++i) {
            camera.UpdateScene();
            camera.DrawScene();
        }
        ASSERT_EQ(scene.views[0].RoomViewCount(), 3);
        ASSERT_GT(scene.views[0].GetRoomView(0).nodes.Count(), 0);
        const uint64_t before = BenchAllocationCount();
        for (int i = 0; i < 10; ++i) {
            camera.UpdateScene();
            camera.DrawScene();
        }
        EXPECT_EQ(BenchAllocationCount() - before, 0u);
    }
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
}
