// A map whose rooms give their floors and walls collision materials: loaded
// by the game's map loader while the simulation, a render device (the parts'
// material states) and the display's surface table live, a shot's ray hits a
// polygon whose material names the surface of its part's code (index
// code + 1), the byte every impact code carries.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "SampleMapSim.h"
#include "display/SurfaceTable.h"
#include "foundation/HvRay.h"
#include "framework/HvGameStateMgr.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/nodes/HvGraphNode.h"
#include "sim/OrlSimulationMgr.h"
#include "testing/MapWriter.h"
#include "testing/SampleContent.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

using mapwriter::Room;

class SurfaceMaterialMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        HvGraphNode::InstallStateSetBinding(&HvRendererStateSets::Instance());
        SurfaceTable::GetInstance();
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
    }
    void TearDown() override
    {
        sim->Release();
        states->Release();
        SurfaceTable::DestroyInstance();
        HvGraphNode::InstallStateSetBinding(bindingBefore);
    }
    // The surface index of the polygon a ray from inside room "2000" meets
    // along the direction; -1 for no hit, 0 for a polygon without material.
    static int32_t SurfaceAlong(const HvVector3& direction)
    {
        HvSimScene* scene = HvSimScene::Get();
        HvSimRoom* room = scene ? scene->FindRoomByName(HvString("2000")) : nullptr;
        if (!room) return -2;
        HvRayHit hit;
        if (!room->RayCast(HvRay{HvVector3(3, 3, 1.5f), direction}, &hit, 100.0f, nullptr, 0, 0, 0xFFFFFFFF) ||
            !hit.polygon)
            return -1;
        const uint8_t* material = hit.polygon->GetMaterial();
        return material ? material[0] : 0;
    }

    // Loads the map through the game's loader into a scene of its own.
    static void Load(const mapfiletest::LoaderRig& rig, const mapwriter::Map& map)
    {
        OrlMAPLoader loader;
        ASSERT_TRUE(loader.Load(rig.Write("surfaces.map", mapwriter::WriteMap(map)).c_str())) << LogCapture::Text();
        ASSERT_TRUE(loader.LoadRoomData());
    }

    LogCapture capture;
    SimTestEnv env;
    HvStateSetBinding* bindingBefore = HvGraphNode::StateSetBinding();
    rendertest::CountingDevice device;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
};

} // namespace

TEST_F(SurfaceMaterialMapTest, ShotsMeetThePartsSurfaces)
{
    const struct {
        const char* name;
        int32_t floorCode, wallCode;
        int32_t floorIndex, wallIndex;
    } cases[] = {
        {"ConcreteFloorDrywallWalls", 1, 10, 2, 11},
        {"GravelFloorMetalWalls", 23, 3, 24, 4},
        {"OnlyTheWallsNamed", Room::kNoSurface, 2, 0, 3}, // the floor's material has code -1
        {"CarpetFloorNoneOnTheWalls", 0, -1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mapwriter::Map map = sample::RowOfRooms(1);
        map.rooms[0].floorSurface = c.floorCode;
        map.rooms[0].wallSurface = c.wallCode;
        mapfiletest::LoaderRig rig;
        ASSERT_NO_FATAL_FAILURE(Load(rig, map));
        EXPECT_EQ(SurfaceAlong(HvVector3(0, 0, -1)), c.floorIndex) << "floor";
        EXPECT_EQ(SurfaceAlong(HvVector3(0, -1, 0)), c.wallIndex) << "south wall";
        EXPECT_EQ(SurfaceAlong(HvVector3(-1, 0, 0)), c.wallIndex) << "west wall";
    }
}

// Without named surfaces the map keeps its own polygon groups, which carry no
// material: every shot meets surface 0.
TEST_F(SurfaceMaterialMapTest, AMapWithoutSurfacesMeetsSurfaceZero)
{
    mapfiletest::LoaderRig rig;
    ASSERT_NO_FATAL_FAILURE(Load(rig, sample::RowOfRooms(1)));
    EXPECT_EQ(SurfaceAlong(HvVector3(0, 0, -1)), 0);
    EXPECT_EQ(SurfaceAlong(HvVector3(0, -1, 0)), 0);
}
