// The map loaders on maps the map writer and the sample content make: the
// render side (map root) and the simulation side (scene rooms, portals,
// levels, transition lines), each refusal, and clean state after a failure.
#include "world/HvSimMAPLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "core/MappedFile.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "testing/MapWriter.h"
#include "testing/SampleContent.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "world/MAPLoader.h"

using namespace mapfiletest;

namespace {

HvSimRoom* Room(const char* name) { return HvSimScene::Get()->FindRoomByName(HvString(name)); }

bool Neighbours(const HvSimRoom* a, const HvSimRoom* b)
{
    for (const HvSimRoom* n : a->neighbours)
        if (n == b) return true;
    return false;
}

} // namespace

TEST(HvMapLoaderTest, SampleMapBuildsRoomsPortalsLightsAndObjects)
{
    LoaderRig rig;
    const std::string path = rig.Write("training.map", mapwriter::WriteMap(sample::TrainingMap()));
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load(path.c_str()));

    HvMapRoot* root = HvMapRoot::Get();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->rooms.size(), 4u);
    EXPECT_STREQ(root->rooms[1]->Name().CStr(), "1");
    ASSERT_EQ(root->portals.size(), 4u); // three doorways and room "3"'s window
    EXPECT_STREQ(root->portals[0]->name.CStr(), "0door");
    EXPECT_EQ(root->portals[3]->roomA, 3);
    EXPECT_EQ(root->portals[3]->roomB, 1);
    EXPECT_STREQ(root->portals[2]->name.CStr(), "2door");
    EXPECT_EQ(root->portals[2]->roomA, 0);
    EXPECT_EQ(root->portals[2]->roomB, 1);
    EXPECT_NEAR(root->portals[0]->centre.x, 10.0f, 1e-5f);
    ASSERT_EQ(root->lights.size(), 3u);
    EXPECT_EQ(root->lights[0].room, 0);
    EXPECT_EQ(root->lights[1].room, 3);
    EXPECT_EQ(root->lights[2].room, 1);
    // The point lights (kind 2) stay in their rooms; the yard's sun (kind 1)
    // reaches room "0" through the yard door and room "3" through its window.
    EXPECT_TRUE(root->lights[0].otherRooms.empty());
    ASSERT_EQ(root->lights[2].otherRooms.size(), 2u);
    EXPECT_EQ(root->lights[2].otherRooms[0], 0);
    EXPECT_EQ(root->lights[2].otherRooms[1], 3);
    ASSERT_EQ(root->objects.size(), 9u); // seven models, the door and the pane
    EXPECT_STREQ(root->objects[0]->name.CStr(), "1_crate01<dyn>"); // solid scenery: a dynamic prop
    EXPECT_EQ(root->objects[0]->room, 1);
    EXPECT_EQ(root->objects[3]->room, 3);
    ASSERT_EQ(root->objects[0]->node->children.Count(), 1);
    EXPECT_STREQ(root->objects[0]->node->children[0]->name.CStr(), "crate");
    EXPECT_NEAR(root->objects[0]->node->GetLocalPosition().x, 20.0f, 1e-5f);
    EXPECT_EQ(root->objects[5]->node->children.Count(), 0); // the zone marker "1_Start"

    // Props keep their collision model, made available by name.
    HvGeometryNode* crate = rig.cache.Find(HvString("crate"));
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->userObject, nullptr);
    EXPECT_EQ(static_cast<HvPolygonModel*>(crate->userObject)->groups.Count(), 2);

    HvSimScene* scene = HvSimScene::Get();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->mapIdentity, 0x54524E31u);
    ASSERT_EQ(scene->rooms.Count(), 4);
    ASSERT_EQ(scene->portals.Count(), 4); // with room "3"'s window onto the yard
    EXPECT_TRUE(Room("1")->IsOutdoor());
    EXPECT_FALSE(Room("0")->IsOutdoor());
    EXPECT_FALSE(Room("2")->IsOutdoor());
    EXPECT_EQ(scene->portals[0]->roomA, Room("0"));
    EXPECT_EQ(scene->portals[0]->roomB, Room("2"));
    EXPECT_EQ(scene->portals[0]->flagD, 1);
    EXPECT_TRUE(Neighbours(Room("0"), Room("2")));
    EXPECT_TRUE(Neighbours(Room("0"), Room("1")));
    EXPECT_FALSE(Neighbours(Room("0"), Room("3")));
    EXPECT_EQ(Room("2")->portals.Count(), 2);

    LogCapture log;
    ASSERT_TRUE(loader.LoadRoomData());
    EXPECT_EQ(LogCapture::Text().find("ERROR"), std::string::npos) << LogCapture::Text();
    ASSERT_EQ(Room("1")->levels.Count(), 2);
    EXPECT_STREQ(Room("1")->levels[0]->name.CStr(), "ground");
    EXPECT_STREQ(Room("1")->levels[1]->name.CStr(), "upper");
    EXPECT_GT(Room("1")->levels[1]->floorIndices.Count(), 0); // ramp and platform
    EXPECT_EQ(Room("0")->levels.Count(), 1);
    ASSERT_EQ(scene->transitionLines.Count(), 1);
    const HvTransitionLine* ramp = scene->transitionLines[0];
    EXPECT_STREQ(ramp->name.CStr(), "ramp");
    EXPECT_EQ(ramp->levelA, Room("1")->levels[1]); // normal (1, 0): side A is the ramp
    EXPECT_EQ(ramp->levelB, Room("1")->levels[0]);
    EXPECT_EQ(ramp->ladder, 0);
    // The platform is a floor 3 up in the yard.
    EXPECT_EQ(scene->FindLevelAtPoint(HvVector3(80, 10, 3.2f)), Room("1")->levels[1]);
}

TEST(HvMapLoaderTest, BaseLoaderMakesEveryRoomIndoorAndTellsNoObject)
{
    LoaderRig rig;
    const std::string path = rig.Write("training.map", mapwriter::WriteMap(sample::TrainingMap()));
    static int objects = 0;
    objects = 0;
    OrlMAPLoader::SetModelNodeHooks([](HvNode*, const HvString&) { ++objects; }, nullptr);
    {
        HvSimMAPLoader loader;
        ASSERT_TRUE(loader.Load(path.c_str()));
        EXPECT_FALSE(Room("1")->IsOutdoor());
    }
    EXPECT_EQ(objects, 0);
    delete HvSimScene::Get();
    HvSimScene::SetGlobal(nullptr);
    delete HvMapRoot::Get();
    HvMapRoot::SetGlobal(nullptr);
    {
        OrlMAPLoader loader;
        ASSERT_TRUE(loader.Load(path.c_str()));
    }
    EXPECT_EQ(objects, 9);
    OrlMAPLoader::SetModelNodeHooks(nullptr, nullptr);
}

namespace {

struct Refusal {
    const char* what;
    std::function<void(mapwriter::Map&)> change;
    const char* logged;
};

} // namespace

TEST(HvMapLoaderTest, DamagedMapsAreRefusedWithOneLineAndLeaveNothingBehind)
{
    const Refusal cases[] = {
        {"not a map", [](mapwriter::Map& m) { m.header = "BeginModel"; }, "is not a valid map file"},
        {"second map version", [](mapwriter::Map& m) { m.header = "BeginMap 3.0 BeginMap 4.0"; },
         "second map version"},
        {"version text", [](mapwriter::Map& m) { m.header = "BeginMap x.y"; }, "is not a valid map file"},
        {"portal room missing", [](mapwriter::Map& m) { m.portals[0].roomB = 9; }, "Failed to load portals"},
        {"light tag short", [](mapwriter::Map& m) { m.lights[0].tag = "Lt0_"; }, "shorter than six characters"},
        {"light tag unlabeled", [](mapwriter::Map& m) { m.lights[0].tag = "Lightxyz"; }, "is labeled improperly!"},
        {"light room missing", [](mapwriter::Map& m) { m.lights[0].tag = "Light9_0"; }, "Could not find its room!"},
        {"object room missing", [](mapwriter::Map& m) { m.models[0].name = "7_crate"; },
         "Could not find room 7 for object 7_crate"},
        {"object without room", [](mapwriter::Map& m) { m.models[0].name = "crate"; },
         "Could not find room name in crate"},
        {"model missing", [](mapwriter::Map& m) { m.models[0].model = "anvil"; }, "names no loaded geometry"},
        {"occluder room missing",
         [](mapwriter::Map& m) {
             mapwriter::Bytes b;
             b.BeginChunk(42, "occ");
             b.U16(1), b.U32(8);
             for (int i = 0; i < 8; ++i) b.F32(0);
             b.EndChunk();
             m.occluders.push_back(b.data);
         },
         "Couldn't find room for occluder: occ"},
        {"occluder kind",
         [](mapwriter::Map& m) {
             mapwriter::Bytes b;
             b.BeginChunk(43, "occ");
             b.U16(1), b.U32(0);
             b.EndChunk();
             m.occluders.push_back(b.data);
         },
         "Error reading occluder header."},
    };
    for (const Refusal& c : cases) {
        LoaderRig rig;
        LogCapture log;
        mapwriter::Map map = sample::TrainingMap();
        c.change(map);
        const std::string path = rig.Write("bad.map", mapwriter::WriteMap(map));
        OrlMAPLoader loader;
        EXPECT_FALSE(loader.Load(path.c_str())) << c.what;
        EXPECT_NE(LogCapture::Text().find(c.logged), std::string::npos) << c.what << ": " << LogCapture::Text();
        EXPECT_EQ(HvSimScene::Get(), nullptr) << c.what;
        EXPECT_EQ(HvMapRoot::Get(), nullptr) << c.what;
        // Only the props made available by name could stay in the cache; none does.
        EXPECT_EQ(rig.cache.CreatedCount(), 0) << c.what;
    }
}

TEST(HvMapLoaderTest, PatchedCountsAndSizesAreRefused)
{
    const std::string good = mapwriter::WriteMap(sample::TrainingMap());
    const size_t afterHeader = 4 + std::strlen("BeginMap 3.0") + 1 + 4; // header string, stamp
    struct Patch {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // The geometry list's header follows the shader list (size, id, tag "Shaders", count).
    const size_t geometryList = afterHeader + 4 + 4 + 4 + 8 + 4;
    const size_t geometryCount = geometryList + 4 + 4 + 4 + 9;
    const Patch patches[] = {
        {"shader list size below its header", afterHeader, 2},
        {"shader list past the end", afterHeader, 0x7FFFFFF0},
        {"geometry list past the end", geometryList, 0x7FFFFFF0},
        {"geometry count beyond the bytes", geometryCount, 0x10000000},
    };
    for (const Patch& p : patches) {
        LoaderRig rig;
        LogCapture log;
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[p.at + i] = char(uint8_t(p.value >> (8 * i)));
        const std::string path = rig.Write("bad.map", bytes);
        OrlMAPLoader loader;
        EXPECT_FALSE(loader.Load(path.c_str())) << p.what;
        EXPECT_EQ(HvMapRoot::Get(), nullptr) << p.what;
        EXPECT_EQ(HvSimScene::Get(), nullptr) << p.what;
    }
}

TEST(HvMapLoaderTest, TruncatedMapsFailCleanlyAndTheNextLoadStartsClean)
{
    const std::string good = mapwriter::WriteMap(sample::TrainingMap());
    LoaderRig rig;
    LogCapture log;
    for (size_t cut = 0; cut < good.size(); cut += 97) {
        const std::string path = rig.Write("cut.map", good.substr(0, cut));
        OrlMAPLoader loader;
        if (!loader.Load(path.c_str())) {
            EXPECT_EQ(HvMapRoot::Get(), nullptr) << cut;
            EXPECT_EQ(HvSimScene::Get(), nullptr) << cut;
            EXPECT_EQ(rig.cache.CreatedCount(), 0) << cut;
            continue;
        }
        loader.LoadRoomData(); // the room part may be cut: it stops where the bytes end
        delete HvSimScene::Get();
        HvSimScene::SetGlobal(nullptr);
        delete HvMapRoot::Get();
        HvMapRoot::SetGlobal(nullptr);
    }
    const std::string path = rig.Write("good.map", good);
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load(path.c_str()));
    EXPECT_EQ(HvSimScene::Get()->rooms.Count(), 4);
    EXPECT_EQ(HvSimScene::Get()->rooms[0]->id, 0);
    EXPECT_EQ(HvMapRoot::Get()->rooms.size(), 4u);
}

// A map that cannot be loaded over a scene in use leaves that scene alone: its
// controllers still stand in its rooms and leave them when torn down (the
// failed load freed the scene under them before).
TEST(HvMapLoaderTest, AFailedLoadOverASceneInUseKeepsItsRooms)
{
    LoaderRig rig;
    LogCapture log;
    const std::string path = rig.Write("good.map", mapwriter::WriteMap(sample::TrainingMap()));
    OrlMAPLoader first;
    ASSERT_TRUE(first.Load(path.c_str()));
    HvSimScene* scene = HvSimScene::Get();
    ASSERT_GT(scene->rooms.Count(), 0);
    {
        HvSimController soldier("soldier");
        soldier.SetRoom(scene->rooms[0]);
        OrlMAPLoader second;
        EXPECT_FALSE(second.Load((rig.dir.path + "/missing.map").c_str()));
        EXPECT_EQ(HvSimScene::Get(), scene);
        EXPECT_EQ(soldier.room, scene->rooms[0]);
    } // the soldier leaves its room here
    delete HvSimScene::Get();
    HvSimScene::SetGlobal(nullptr);
    delete HvMapRoot::Get();
    HvMapRoot::SetGlobal(nullptr);
}

// A second map loaded where the first one is held takes its place: the root
// and the scene hold only the second map's rooms, portals and objects, none
// of the first map's rooms of the same name is taken for one of its own, and
// a soldier still standing in the first map keeps it from being replaced.
TEST(HvMapLoaderTest, AnotherMapTakesThePlaceOfTheMapBefore)
{
    LoaderRig rig;
    LogCapture log;
    const std::string yard = rig.Write("yard.map", mapwriter::WriteMap(sample::TrainingMap()));
    const std::string row = rig.Write("row.map", mapwriter::WriteMap(sample::RowOfRooms(2)));
    {
        OrlMAPLoader first;
        ASSERT_TRUE(first.Load(yard.c_str()));
        ASSERT_TRUE(first.LoadRoomData());
    }
    ASSERT_EQ(HvSimScene::Get()->rooms.Count(), 4);
    {
        OrlMAPLoader second;
        ASSERT_TRUE(second.Load(row.c_str())) << log.Text();
        ASSERT_TRUE(second.LoadRoomData()) << log.Text();
    }
    HvMapRoot* root = HvMapRoot::Get();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->rooms.size(), 2u);
    EXPECT_TRUE(root->rooms[0]->Name() == "2000");
    EXPECT_TRUE(root->rooms[1]->Name() == "2001");
    EXPECT_EQ(root->portals.size(), 1u);
    ASSERT_EQ(root->objects.size(), 2u);
    EXPECT_TRUE(root->objects[0]->name == "2000_crate");
    EXPECT_EQ(root->FindRoomByName(HvString("0")), nullptr);
    HvSimScene* scene = HvSimScene::Get();
    ASSERT_EQ(scene->rooms.Count(), 2);
    EXPECT_EQ(Room("0"), nullptr);
    ASSERT_NE(Room("2000"), nullptr);
    EXPECT_EQ(Room("2000")->id, 0);
    ASSERT_EQ(scene->portals.Count(), 1);
    EXPECT_EQ(scene->portals[0]->roomA, Room("2000"));
    EXPECT_TRUE(scene->mapFile == row.c_str());

    // The same map read again keeps its scene; another one over a scene that
    // still holds a soldier is refused and leaves the scene to its owner.
    {
        OrlMAPLoader again;
        ASSERT_TRUE(again.Load(row.c_str()));
        EXPECT_EQ(HvSimScene::Get(), scene);
        EXPECT_EQ(scene->rooms.Count(), 2);
    }
    {
        HvSimController soldier("soldier");
        soldier.SetRoom(scene->rooms[0]);
        OrlMAPLoader other;
        EXPECT_FALSE(other.Load(yard.c_str()));
        EXPECT_NE(log.Text().find("still holds objects"), std::string::npos) << log.Text();
        EXPECT_EQ(HvSimScene::Get(), scene);
        EXPECT_EQ(scene->rooms.Count(), 2);
        EXPECT_EQ(HvMapRoot::Get(), root);
    }
}

// The render side alone: the global root of one map is replaced by the next
// map's, the same map read again adds to it.
TEST(HvMapLoaderTest, TheGlobalRootHoldsOneMapFile)
{
    LoaderRig rig;
    const std::string yard = rig.Write("yard.map", mapwriter::WriteMap(sample::TrainingMap()));
    const std::string row = rig.Write("row.map", mapwriter::WriteMap(sample::RowOfRooms(3)));
    MAPLoader loader;
    HvMappedFile a, b;
    uint32_t stamp = 0;
    ASSERT_TRUE(loader.Load(yard.c_str(), a, stamp, 0));
    EXPECT_TRUE(HvMapRoot::Get()->fileName == yard.c_str());
    ASSERT_TRUE(loader.Load(row.c_str(), b, stamp, 0));
    HvMapRoot* root = HvMapRoot::Get();
    EXPECT_TRUE(root->fileName == row.c_str());
    EXPECT_EQ(root->rooms.size(), 3u);
    EXPECT_EQ(root->portals.size(), 2u) << "the new map's portals are read: the root held none of them";
    EXPECT_EQ(root->objects.size(), 3u);
    EXPECT_EQ(root->lights.size(), 3u);
    for (const auto& light : root->lights) EXPECT_GE(light.room, 0);
    // The first map's geometries went back to the cache with its root.
    EXPECT_EQ(rig.cache.Find(HvString("0")), nullptr);
}

TEST(HvMapLoaderTest, SecondLoadIntoTheSameRootReusesGeometriesSkipsPortalsAndReattachesObjects)
{
    LoaderRig rig;
    const std::string path = rig.Write("training.map", mapwriter::WriteMap(sample::TrainingMap()));
    static int calls = 0;
    calls = 0;
    MAPLoader loader;
    loader.objectCallback = [](HvMapObject*) { ++calls; };
    HvMappedFile first, second;
    uint32_t stamp = 0;
    ASSERT_TRUE(loader.Load(path.c_str(), first, stamp, 0));
    EXPECT_EQ(stamp, 0x54524E31u);
    HvNode* crateNode = HvMapRoot::Get()->objects[0]->node;
    ASSERT_TRUE(loader.Load(path.c_str(), second, stamp, 0));
    HvMapRoot* root = HvMapRoot::Get();
    EXPECT_EQ(root->rooms.size(), 4u);
    EXPECT_EQ(root->portals.size(), 4u); // three doorways and room "3"'s window
    EXPECT_EQ(root->objects.size(), 9u); // seven models, the door and the pane
    EXPECT_EQ(root->objects[0]->node, crateNode);
    EXPECT_EQ(calls, 18);
    // Every room geometry is held once by its room node and not copied.
    EXPECT_EQ(root->rooms[0]->model, rig.cache.Find(HvString("0")));
}

TEST(HvMapLoaderTest, RoomPartRefusals)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        const char* logged;
    };
    const std::string good = mapwriter::WriteMap(sample::TrainingMap());
    const size_t roomList = good.find("Rooms") - 12; // size, id, tag count
    const Case cases[] = {
        {"room record type",
         [&](std::string& b) { b[roomList + 4 + 4 + 4 + 6 + 4] = 13; },
         "Invalid room chunk type."},
        {"room not in the map",
         [&](std::string& b) {
             const size_t name = b.find("Version", roomList) + 8 + 4 + 4; // "Version", u32, count
             b[name] = '7';
         },
         "HvSimMAPLoader ERROR: Room 7 not found."},
        {"no room list",
         [&](std::string& b) { b[roomList + 4] = 99; },
         "Couldn't find Room List ID"},
    };
    for (const Case& c : cases) {
        LoaderRig rig;
        LogCapture log;
        std::string bytes = good;
        c.change(bytes);
        const std::string path = rig.Write("rooms.map", bytes);
        OrlMAPLoader loader;
        ASSERT_TRUE(loader.Load(path.c_str())) << c.what;
        EXPECT_FALSE(loader.LoadRoomData()) << c.what;
        EXPECT_NE(LogCapture::Text().find(c.logged), std::string::npos) << c.what << ": " << LogCapture::Text();
    }
}

TEST(HvMapLoaderTest, StandaloneLoadTellsTheSimulationNothing)
{
    LoaderRig rig;
    const std::string path = rig.Write("training.map", mapwriter::WriteMap(sample::TrainingMap()));
    OrlMAPLoader sim; // its callbacks are installed on its own map loader only
    MAPLoader loader;
    loader.roomGeometry = [](HvPolygonModel*, HvRoomNode*) -> void* { ADD_FAILURE(); return nullptr; };
    HvMapRoot* root = loader.LoadStandalone(path.c_str(), 0, false);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->rooms.size(), 4u);
    EXPECT_EQ(HvMapRoot::Get(), nullptr);
    EXPECT_EQ(HvSimScene::Get(), nullptr);
    EXPECT_NE(loader.roomGeometry, nullptr); // put back afterwards
    delete root;
}

TEST(HvMapLoaderTest, OccludersByKindAndDuplicateNumbersSkippedBySize)
{
    LoaderRig rig;
    mapwriter::Map map = sample::RowOfRooms(1);
    mapwriter::Bytes polygon, axis, cone, again;
    polygon.BeginChunk(41, "wall", 2);
    polygon.U16(1), polygon.U32(2000);
    polygon.U8(1), polygon.U8(1), polygon.F32(20); // has distance: flag, distance
    polygon.U8(1), polygon.Str("crate");           // has model
    polygon.U8(1);                                  // the polygon's own flag
    polygon.I32(3), polygon.V3({0, 0, 0}), polygon.V3({1, 0, 0}), polygon.V3({0, 0, 1});
    polygon.EndChunk();
    axis.BeginChunk(42, "pillar");
    axis.U16(2), axis.U32(2000), axis.V3({5, 5, 0}), axis.V3({5, 5, 3}), axis.F32(0.5f), axis.F32(1);
    axis.EndChunk();
    cone.BeginChunk(44, "cone");
    cone.U16(3), cone.U32(2000), cone.V3({2, 2, 0}), cone.V3({2, 2, 2}), cone.F32(1), cone.F32(0.5f), cone.F32(0.2f);
    cone.EndChunk();
    // The number 2 again in the same room: the rest of its chunk is skipped.
    again.BeginChunk(41, "again");
    again.U16(2), again.U32(2000), again.I32(1000000);
    again.EndChunk();
    map.occluders = {polygon.data, axis.data, cone.data, again.data};
    const std::string path = rig.Write("occ.map", mapwriter::WriteMap(map));
    MAPLoader loader;
    HvMappedFile file;
    uint32_t stamp = 0;
    ASSERT_TRUE(loader.Load(path.c_str(), file, stamp, 0));
    const HvMapRoot* root = HvMapRoot::Get();
    ASSERT_EQ(root->occluders.size(), 3u);
    const HvMapOccluder& p = root->occluders[0];
    EXPECT_EQ(p.kind, 41u);
    EXPECT_EQ(p.hasDistance, 1);
    EXPECT_EQ(p.distanceSquared, 400.0f);
    EXPECT_STREQ(p.model.CStr(), "crate");
    EXPECT_EQ(p.flag, 1);
    ASSERT_EQ(p.points.size(), 3u);
    EXPECT_NEAR(p.plane.b, -1.0f, 1e-6f); // (1,0,0) x (0,0,1) = (0,-1,0)
    EXPECT_EQ(root->occluders[1].numbers, (std::vector<float>{1, 0.5f}));       // (q, p)
    EXPECT_EQ(root->occluders[2].numbers, (std::vector<float>{0.5f, 0.2f, 1})); // (q, r, p)
    EXPECT_EQ(root->rooms[0]->occluders.size(), 3u);
}

TEST(HvMapLoaderTest, LightBodiesByVersion)
{
    LoaderRig rig;
    mapwriter::Map map = sample::RowOfRooms(1);
    map.lights.clear();
    const std::string path = rig.Write("lights.map", mapwriter::WriteMap(map));
    // Replace the empty light list by one of a version-3 light and a version-5
    // light of format 6 (every optional field).
    std::string bytes = mapwriter::WriteMap(map);
    const size_t list = bytes.find("Lights") - 12;
    mapwriter::Bytes b;
    b.BeginChunk(13, "Lights");
    b.I32(2);
    b.BeginChunk(1, "Light2000_old", 3);
    b.U32(2), b.U32(11), b.U32(12), b.F32(6), b.F32(1), b.V3({0, 0, -1});
    b.F32(1), b.F32(0.5f), b.F32(0.25f), b.F32(1), b.V3({5, 5, 2});
    b.V3({}), b.V3({}), b.U8(1), b.F32(0), b.F32(0), b.F32(0), b.F32(0), b.U8(0), b.U8(0), b.U8(0);
    b.Str("lamp");
    b.EndChunk();
    b.BeginChunk(1, "Light2000_spot", 5);
    b.U32(6), b.U32(5), b.F32(60), b.U32(1), b.U32(2), b.U32(3), b.U32(4), b.F32(9), b.F32(2), b.V3({0, 0, -1});
    b.F32(1), b.F32(1), b.F32(1), b.F32(1), b.V3({3, 3, 2.5f}), b.V3({}), b.V3({}), b.U8(0);
    b.F32(0), b.F32(0), b.F32(0), b.F32(0), b.U8(0), b.U8(0), b.U8(0), b.U8(0);
    b.Str("spot"), b.Str("second"), b.U8(0), b.U32(7), b.U8(1), b.F32(3), b.U8(1);
    b.EndChunk();
    b.EndChunk();
    const uint32_t oldSize = uint32_t(uint8_t(bytes[list])) | uint32_t(uint8_t(bytes[list + 1])) << 8 |
                             uint32_t(uint8_t(bytes[list + 2])) << 16 | uint32_t(uint8_t(bytes[list + 3])) << 24;
    bytes.replace(list, 4 + 4 + 4 + 7 + oldSize, b.data);
    rig.Write("lights.map", bytes);
    MAPLoader loader;
    HvMappedFile file;
    uint32_t stamp = 0;
    ASSERT_TRUE(loader.Load(path.c_str(), file, stamp, 0));
    const HvMapRoot* root = HvMapRoot::Get();
    ASSERT_EQ(root->lights.size(), 2u);
    const HvMapLight& old = root->lights[0];
    EXPECT_STREQ(old.name.CStr(), "lamp"); // the body's name replaces the tag
    EXPECT_EQ(old.kind, 2u);
    EXPECT_EQ(old.range, 6.0f);
    EXPECT_EQ(old.position, HvVector3(5, 5, 2));
    EXPECT_EQ(old.room, 0);
    const HvMapLight& spot = root->lights[1];
    EXPECT_EQ(spot.kind, 5u);
    EXPECT_NEAR(spot.coneHalfAngle, 3.14159265f / 6.0f, 1e-6f);
    EXPECT_NEAR(spot.coneCosSquared, 0.25f, 1e-6f);
    EXPECT_EQ(spot.formatWord, 7u);
    EXPECT_EQ(spot.distanceSquared, 9.0f);
    EXPECT_EQ(spot.lastFlag, 1);
    float half = 0;
    std::memcpy(&half, &spot.values[0], 4); // the first light value is the half angle
    EXPECT_EQ(half, spot.coneHalfAngle);
    EXPECT_EQ(spot.values[1], 2u);
}

TEST(HvMapLoaderTest, PortalLinksTakeTheirCornersPlaneAndDoorOrWindowFlag)
{
    LoaderRig rig;
    mapwriter::Map map = sample::TrainingMap();
    map.portals[0].tag = "arch_w"; // a "w" and no "d" ("window" holds a "d")
    map.portals[1].tag = "dw"; // both letters: a door only
    const std::string path = rig.Write("flags.map", mapwriter::WriteMap(map));
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load(path.c_str()));
    const HvSimScene* scene = HvSimScene::Get();
    const HvSimPortal* window = scene->FindPortalByName(HvString("0arch_w"));
    const HvSimPortal* both = scene->FindPortalByName(HvString("1dw"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(window->flagW, 1);
    EXPECT_EQ(window->flagD, 0);
    EXPECT_EQ(both->flagD, 1);
    EXPECT_EQ(both->flagW, 0);
    // The door at x = 10: corners (10,104,0), (10,106,0), (10,106,2.2): the
    // plane's normal is (1, 0, 0) up to sign, through x = 10.
    EXPECT_NEAR(std::fabs(window->plane.a), 1.0f, 1e-5f);
    EXPECT_NEAR(window->plane.a * 10 + window->plane.d, 0.0f, 1e-5f);
    EXPECT_EQ(window->corners[2], HvVector3(10, 106, 2.2f));
    EXPECT_NEAR(window->referencePoint.y, 105.0f, 1e-5f); // the render portal's centre
}

TEST(HvMapLoaderTest, PortalWithOtherThanFourCornersIsRefused)
{
    const std::string good = mapwriter::WriteMap(sample::TrainingMap());
    // The first portal's corner count follows its tag "door".
    const size_t at = good.find(std::string("door\0", 5), good.find("Portals")) + 5;
    for (uint8_t corners : {3, 5}) {
        LoaderRig rig;
        LogCapture log;
        std::string bytes = good;
        ASSERT_EQ(bytes[at], 4);
        bytes[at] = char(corners);
        const std::string path = rig.Write("corners.map", bytes);
        OrlMAPLoader loader;
        EXPECT_FALSE(loader.Load(path.c_str()));
        EXPECT_NE(LogCapture::Text().find("corners, not 4"), std::string::npos) << LogCapture::Text();
        EXPECT_EQ(HvSimScene::Get(), nullptr);
        EXPECT_EQ(HvMapRoot::Get(), nullptr);
    }
}
