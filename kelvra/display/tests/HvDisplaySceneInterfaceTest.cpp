// The display side of the scene interface: the map loader it owns, the load
// that makes and fills the render scene, and the mission sky's creation.
#include "display/HvDisplaySceneInterface.h"
#include "display/tests/SkyTestModel.h"

#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "core/MappedFile.h"
#include "world/HvSimPortal.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

#include <gtest/gtest.h>

#include <string>
#include "CorvaneBuildPaths.h"

TEST(HvDisplaySceneInterface, LoaderIsReplacedAndReleasedAndTheLoadFillsTheScene)
{
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    {
        HvDisplaySceneInterface door;
        HvMappedFile file;
        uint32_t stamp = 0;
        EXPECT_FALSE(door.LoadMap("whatever.map", file, stamp, 0)) << "no loader yet";
        MAPLoader* first = door.CreateMapLoader();
        MAPLoader* second = door.CreateMapLoader(); // the first is deleted, not lost
        EXPECT_EQ(door.GetMapLoader(), second);
        (void)first;
        const std::string path = std::string(CORVANE_SAMPLE_DATA_DIR) + "/maps/training.map";
        ASSERT_TRUE(door.LoadMap(path.c_str(), file, stamp, 0));
        HvScene* scene = HvScene::Current();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->rooms.Count(), 4);
        EXPECT_EQ(scene->portals.Count(), 3);
        EXPECT_GT(scene->portals[0]->bounds.radius, 0.0f) << "finished: the portals have their bounds";

        // A sky that fails to load leaves the scene's sky as it was.
        auto* kept = new HvNode;
        scene->SetSky(kept);
        EXPECT_FALSE(door.CreateSky(HvString("no-such-sky.pob"), true, 1, 2, 3, 100, 20));
        EXPECT_EQ(scene->sky, kept);
        door.SetSkyFarDistance(50); // not a mission sky: nothing

        door.DestroyScene();
        EXPECT_EQ(HvScene::Current(), nullptr);
        door.ReleaseMapLoader();
        door.ReleaseMapLoader(); // harmless
        EXPECT_EQ(door.GetMapLoader(), nullptr);
    }
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
}

TEST(HvDisplaySceneInterface, TransitionLinesAreLinkedToTheRenderPortalsOfTheirNames)
{
    HvSimScene sim;
    HvSimScene::SetGlobal(&sim);
    auto* east = new HvSimPortal();
    east->SetName("east");
    auto* lone = new HvSimPortal();
    lone->SetName("lone");
    sim.AddPortal(east);
    sim.AddPortal(lone);
    HvScene scene;
    HvPortal* west = scene.CreatePortal();
    west->name = "west";
    HvPortal* door = scene.CreatePortal();
    door->name = "east";
    HvDisplaySceneInterface::LinkTransitionLines(scene);
    EXPECT_EQ(east->renderPortal, door);
    EXPECT_EQ(lone->renderPortal, nullptr) << "no render portal of that name";
    HvSimScene::SetGlobal(nullptr);
}

TEST(HvDisplaySceneInterface, VisibilityDistanceIsTheMissionSkysFarDistance)
{
    HvDisplaySceneInterface door;
    door.SetVisibilityDistance(90); // no scene: only kept
    EXPECT_FLOAT_EQ(door.GetVisibilityDistance(), 90.0f);
    HvScene scene;
    HvScene::SetCurrent(&scene);
    auto* sky = new HvSky;
    ASSERT_TRUE(sky->LoadFromModel(skytest::Model({}), true, 10, 20, 30, 100, 20));
    scene.SetSky(sky);
    door.SetVisibilityDistance(140);
    EXPECT_FLOAT_EQ(door.GetVisibilityDistance(), 140.0f);
    EXPECT_FLOAT_EQ(sky->fogLayerRadius, 140.0f);
    const HvGeometryNode* layer = sky->fogLayer;
    ASSERT_NE(layer, nullptr);
    EXPECT_NEAR(layer->positions[0].x, 140.0f, 1e-3f) << "the cylinder was rebuilt at the new radius";
    door.SetVisibilityDistance(-5); // a far plane below the margin
    EXPECT_FLOAT_EQ(sky->fogLayerRadius, 0.0f);
    HvScene::SetCurrent(nullptr);
}
