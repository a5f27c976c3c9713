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
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvSceneNode.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "CorvaneBuildPaths.h"
#include "testing/MapWriter.h"
#include "testing/SampleContent.h"
#include "testsupport/TempFolder.h"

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
        EXPECT_EQ(scene->portals.Count(), 4); // three doorways and room "3"'s window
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
    delete HvMapRoot::Get(); // before the cache it holds models of
    HvMapRoot::SetGlobal(nullptr);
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

namespace {

// What the loader hooks were handed, in order, and what the scene held then.
struct HookLog {
    std::vector<std::string> order; // "room 0", "created 0door", "link 0door", "object 1_crate01"
    std::vector<HvRoom*> rooms;
    std::vector<HvPortal*> portals;
    std::vector<HvSceneNode*> placed;
    std::vector<std::pair<int32_t, int32_t>> linkRooms;
    std::vector<HvSphere> linkBounds;
    int32_t rooms0 = 0;      // rooms the scene held at the first hook
    bool allInScene = true; // every object handed over was the current scene's
    int32_t tags[16] = {};
};
HookLog* g_log = nullptr;

bool InScene(HvRoom* room)
{
    const HvScene* s = HvScene::Current();
    return s && room && room->index >= 0 && room->index < s->rooms.Count() && s->rooms[room->index] == room;
}

void* LogRoom(void*, HvRoom* room)
{
    if (g_log->rooms.empty()) g_log->rooms0 = HvScene::Current() ? HvScene::Current()->rooms.Count() : -1;
    g_log->allInScene = g_log->allInScene && InScene(room);
    g_log->rooms.push_back(room);
    g_log->order.push_back("room " + std::to_string(room->index));
    return &g_log->tags[room->index & 15];
}

void LogCreated(const HvString& name, HvPortal* portal)
{
    g_log->portals.push_back(portal);
    g_log->order.push_back(std::string("created ") + name.CStr());
}

void LogLink(const HvString& name, int32_t a, int32_t b, const HvVector3 (&)[4], const HvSphere& bounds)
{
    g_log->linkRooms.emplace_back(a, b);
    g_log->linkBounds.push_back(bounds);
    g_log->order.push_back(std::string("link ") + name.CStr());
}

void LogPlaced(HvSceneNode* node)
{
    g_log->placed.push_back(node);
    g_log->order.push_back(std::string("object ") + node->name.CStr());
}

struct DoorRig {
    HvModelCache cache;
    HvDisplaySceneInterface door;
    std::string path = std::string(CORVANE_SAMPLE_DATA_DIR) + "/maps/training.map";

    DoorRig()
    {
        HvModelCache::Publish(&cache);
        EXPECT_EQ(HvMapRoot::Get(), nullptr) << "a test before left its map root";
        EXPECT_EQ(HvScene::Current(), nullptr);
    }
    ~DoorRig()
    {
        HvSceneInterface::Publish(nullptr);
        delete HvSimScene::Get();
        HvSimScene::SetGlobal(nullptr);
        door.DestroyScene();
        delete HvMapRoot::Get();
        HvMapRoot::SetGlobal(nullptr);
        door.ReleaseMapLoader();
        cache.ReleaseAll();
        HvModelCache::Publish(nullptr);
    }
};

} // namespace

TEST(HvDisplaySceneInterface, LoaderHooksGetTheRenderSceneObjectsInFileOrderOnceTheSceneIsFilled)
{
    DoorRig rig;
    HookLog log;
    g_log = &log;
    rig.door.CreateMapLoader();
    rig.door.SetRoomGeometryHook(&LogRoom);
    rig.door.SetPortalCreatedHook(&LogCreated);
    rig.door.SetPortalLinkHook(&LogLink);
    rig.door.SetObjectPlacedHook(&LogPlaced);
    HvMappedFile file;
    uint32_t stamp = 0;
    ASSERT_TRUE(rig.door.LoadMap(rig.path.c_str(), file, stamp, 0));
    HvScene* scene = HvScene::Current();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->rooms.Count(), 4);
    EXPECT_EQ(log.rooms0, 4) << "the hooks run after the scene is filled";
    EXPECT_TRUE(log.allInScene);
    // Rooms in file order, each storing the hook's answer.
    ASSERT_EQ(log.rooms.size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log.rooms[size_t(i)], scene->rooms[i]);
        EXPECT_EQ(scene->rooms[i]->simRoom, &log.tags[i]);
        EXPECT_EQ(HvMapRoot::Get()->rooms[size_t(i)]->simRoom, &log.tags[i]);
    }
    // Each portal is created, then linked, with its render portal's rooms and bounds.
    ASSERT_EQ(log.portals.size(), 4u);
    const std::vector<std::string> firstPortal = {"room 3", "created 0door", "link 0door", "created 1door"};
    EXPECT_EQ(std::vector<std::string>(log.order.begin() + 3, log.order.begin() + 7), firstPortal);
    for (int32_t i = 0; i < 4; ++i) {
        HvPortal* p = scene->portals[i];
        EXPECT_EQ(log.portals[size_t(i)], p);
        EXPECT_EQ(log.linkRooms[size_t(i)], std::make_pair(p->roomA->index, p->roomB->index));
        EXPECT_GT(log.linkBounds[size_t(i)].radius, 0.0f);
        EXPECT_NEAR(log.linkBounds[size_t(i)].centre.x, p->bounds.centre.x, 1e-6f);
    }
    // Objects last, as the scene nodes that hold their trees.
    ASSERT_EQ(log.placed.size(), size_t(scene->sceneNodes.Count()));
    ASSERT_EQ(log.placed.size(), 9u); // seven models, the door and the pane
    EXPECT_EQ(log.order.back(), std::string("object ") + scene->sceneNodes[8]->name.CStr());
    for (size_t i = 0; i < log.placed.size(); ++i) EXPECT_EQ(log.placed[i], scene->sceneNodes[int32_t(i)]);

    // The same map read again into the same root: the scene gains nothing,
    // the rooms are told again (the loader meets them again), the portals not
    // (the loader reads no portals into a root that has them).
    auto occluders = [scene] {
        int32_t n = 0;
        for (const HvRoom* r : scene->rooms) n += r->occluders.Count();
        return n;
    };
    const int32_t occludersBefore = occluders();
    log = HookLog{};
    HvMappedFile again;
    ASSERT_TRUE(rig.door.LoadMap(rig.path.c_str(), again, stamp, 0));
    EXPECT_EQ(HvScene::Current(), scene);
    EXPECT_EQ(scene->rooms.Count(), 4);
    EXPECT_EQ(scene->portals.Count(), 4);
    EXPECT_EQ(scene->lights.Count(), 3) << "the lights the loader read again are not made twice";
    EXPECT_EQ(occluders(), occludersBefore);
    ASSERT_EQ(log.rooms.size(), 4u);
    EXPECT_EQ(log.rooms[0], scene->rooms[0]);
    EXPECT_TRUE(log.portals.empty());
    for (HvSceneNode* placed : log.placed) {
        bool listed = false;
        for (HvSceneNode* s : scene->sceneNodes) listed = listed || s == placed;
        EXPECT_TRUE(listed);
    }

    // The loader hooks are the loader's: gone with it.
    rig.door.ReleaseMapLoader();
    EXPECT_EQ(rig.door.GetHooks().roomGeometry, nullptr);
    EXPECT_EQ(rig.door.GetHooks().objectPlaced, nullptr);
    EXPECT_EQ(rig.door.GetHooks().portalCreated, nullptr);
    EXPECT_EQ(rig.door.GetHooks().portalLink, nullptr);
    g_log = nullptr;
}

TEST(HvDisplaySceneInterface, TheSimulationsMapLoadRunsThroughThePublishedInterface)
{
    DoorRig rig;
    HvSceneInterface::Publish(&rig.door);
    static int32_t objects = 0;
    objects = 0;
    OrlMAPLoader::SetModelNodeHooks(nullptr, [](HvNode* node, const HvString&) { objects += node != nullptr; });
    {
        OrlMAPLoader loader;
        EXPECT_EQ(loader.GetSceneInterface(), &rig.door);
        EXPECT_EQ(loader.GetOwnMapLoader(), nullptr);
        EXPECT_NE(rig.door.GetMapLoader(), nullptr);
        ASSERT_TRUE(loader.Load(rig.path.c_str()));
        ASSERT_TRUE(loader.LoadRoomData());
    }
    OrlMAPLoader::SetModelNodeHooks(nullptr, nullptr);
    EXPECT_EQ(rig.door.GetMapLoader(), nullptr) << "released with the simulation's loader";
    EXPECT_EQ(rig.door.GetHooks().roomGeometry, nullptr);
    EXPECT_EQ(objects, 9); // seven models, the door and the pane

    HvScene* scene = HvScene::Current();
    HvSimScene* sim = HvSimScene::Get();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(sim, nullptr);
    ASSERT_EQ(sim->rooms.Count(), 4);
    for (HvSimRoom* room : sim->rooms) {
        HvRoom* render = room->RenderRoom();
        ASSERT_NE(render, nullptr) << room->GetName().CStr();
        EXPECT_EQ(render->simRoom, room);
        ASSERT_NE(render->geometry, nullptr);
        EXPECT_TRUE(room->GetName() == render->geometry->name);
        EXPECT_EQ(room->model, render->geometry->userObject) << "the room's collision model";
    }
    EXPECT_TRUE(sim->FindRoomByName(HvString("1"))->IsOutdoor());
    EXPECT_FALSE(sim->FindRoomByName(HvString("0"))->IsOutdoor());
    ASSERT_EQ(sim->portals.Count(), 4);
    for (HvSimPortal* line : sim->portals) {
        ASSERT_NE(line->renderPortal, nullptr);
        EXPECT_TRUE(line->renderPortal->name == line->name);
        ASSERT_NE(line->roomA, nullptr);
        EXPECT_EQ(line->roomA->RenderRoom(), line->renderPortal->roomA);
        EXPECT_EQ(line->roomB->RenderRoom(), line->renderPortal->roomB);
    }
}

namespace {

// The simulation's load through the published interface, rooms and lines too.
bool LoadThroughDoor(const std::string& path)
{
    OrlMAPLoader loader;
    return loader.Load(path.c_str()) && loader.LoadRoomData();
}

int32_t PortalsLinkedInto(const HvScene& scene)
{
    int32_t n = 0;
    for (const HvSimPortal* line : HvSimScene::Get()->portals)
        for (const HvPortal* p : scene.portals) n += line->renderPortal == p;
    return n;
}

} // namespace

// A second map loaded in place of the first: its root, its render scene and
// the simulation's scene hold only its own rooms, portals, lights and scene
// nodes (the first map's scene is not filled further).
TEST(HvDisplaySceneInterface, AnotherMapReplacesTheFirstMapsRenderScene)
{
    DoorRig rig;
    HvSceneInterface::Publish(&rig.door);
    testsupport::TempFolder dir("corvane-door-maps");
    const std::string row = dir.path + "/row.map";
    std::ofstream(row, std::ios::binary) << mapwriter::WriteMap(sample::RowOfRooms(2));
    ASSERT_TRUE(LoadThroughDoor(rig.path));
    ASSERT_EQ(HvScene::Current()->rooms.Count(), 4);

    ASSERT_TRUE(LoadThroughDoor(row));
    HvScene* scene = HvScene::Current();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->rooms.Count(), 2);
    EXPECT_EQ(scene->portals.Count(), 1);
    EXPECT_EQ(scene->lights.Count(), 2) << "the new map's lights are made";
    ASSERT_EQ(scene->sceneNodes.Count(), 2);
    EXPECT_TRUE(scene->sceneNodes[0]->name == "2000_crate");
    HvSimScene* sim = HvSimScene::Get();
    ASSERT_EQ(sim->rooms.Count(), 2);
    for (HvSimRoom* room : sim->rooms) {
        HvRoom* render = room->RenderRoom();
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(render->simRoom, room);
        EXPECT_TRUE(render->geometry->name == room->GetName());
    }
    EXPECT_EQ(PortalsLinkedInto(*scene), 1);
    EXPECT_EQ(HvMapRoot::Get()->renderScene, scene);
}

// A load that fails part way into the root of the map in use (the same map
// read again, cut within its objects): the map in use stays whole, its root,
// its render scene and the simulation's rooms, which stand on the root's
// geometries; the next load of the map adds nothing twice. ASan sees no
// freed model touched (the failed load freed the root under them before).
TEST(HvDisplaySceneInterface, AFailedLoadOverTheMapInUseKeepsItAndTheNextLoadAddsNothingTwice)
{
    DoorRig rig;
    HvSceneInterface::Publish(&rig.door);
    testsupport::TempFolder dir("corvane-door-maps");
    const std::string path = dir.path + "/yard.map";
    const std::string good = mapwriter::WriteMap(sample::TrainingMap());
    std::ofstream(path, std::ios::binary) << good;
    ASSERT_TRUE(LoadThroughDoor(path));
    HvScene* scene = HvScene::Current();
    HvMapRoot* root = HvMapRoot::Get();
    ASSERT_EQ(scene->rooms.Count(), 4);
    ASSERT_EQ(PortalsLinkedInto(*scene), 4);

    // The geometries, lights and part of the objects are read again into
    // the root before the cut ends the load.
    const size_t objects = good.find("3_door01");
    ASSERT_NE(objects, std::string::npos);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << good.substr(0, objects);
    EXPECT_FALSE(LoadThroughDoor(path));
    EXPECT_EQ(HvMapRoot::Get(), root);
    EXPECT_EQ(HvScene::Current(), scene);
    EXPECT_EQ(root->renderScene, scene);
    EXPECT_EQ(PortalsLinkedInto(*scene), 4);
    for (HvSimRoom* room : HvSimScene::Get()->rooms) {
        ASSERT_NE(room->RenderRoom(), nullptr);
        EXPECT_EQ(room->model, room->RenderRoom()->geometry->userObject);
    }

    std::ofstream(path, std::ios::binary | std::ios::trunc) << good;
    ASSERT_TRUE(LoadThroughDoor(path));
    EXPECT_EQ(HvScene::Current(), scene);
    EXPECT_EQ(scene->rooms.Count(), 4);
    EXPECT_EQ(scene->portals.Count(), 4);
    EXPECT_EQ(scene->lights.Count(), 3);
    EXPECT_EQ(scene->sceneNodes.Count(), 9);
    EXPECT_EQ(HvSimScene::Get()->rooms.Count(), 4);
    EXPECT_EQ(HvSimScene::Get()->portals.Count(), 4);
    EXPECT_EQ(PortalsLinkedInto(*scene), 4);
}

// The simulation's shutdown deletes the root of the map; the scene made for
// it goes at the next load, which fills a new one.
TEST(HvDisplaySceneInterface, ASceneWhoseRootIsGoneIsNotFilledAgain)
{
    DoorRig rig;
    HvSceneInterface::Publish(&rig.door);
    ASSERT_TRUE(LoadThroughDoor(rig.path));
    delete HvSimScene::Get();
    HvSimScene::SetGlobal(nullptr);
    delete HvMapRoot::Get();
    HvMapRoot::SetGlobal(nullptr);
    ASSERT_TRUE(LoadThroughDoor(rig.path));
    HvScene* scene = HvScene::Current();
    EXPECT_EQ(scene->rooms.Count(), 4);
    EXPECT_EQ(scene->portals.Count(), 4);
    EXPECT_EQ(scene->lights.Count(), 3);
    EXPECT_EQ(scene->sceneNodes.Count(), 9);
    EXPECT_EQ(HvMapRoot::Get()->renderScene, scene);
}
