// The manager's ray questions on the sample map: through the door of room
// "0" and against its wall, floors below a point, occlusion; and the
// friendly-fire line and cone as tables of soldiers around a shooter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SampleMapSim.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "StandingSoldier.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "CorvaneBuildPaths.h"

namespace {

class SightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
        ASSERT_NO_FATAL_FAILURE(LoadSampleMap());
        scene = HvSimScene::Get();
        room0 = scene->FindRoomByName(HvString("0"));
        yard = scene->FindRoomByName(HvString("1"));
        ASSERT_NE(room0, nullptr);
        ASSERT_NE(yard, nullptr);
    }
    void TearDown() override
    {
        for (auto& h : soldiers) sim->UnregisterController(h.get());
        soldiers.clear();
        sim->Release();
        states->Release();
    }
    SimHuman* Soldier(const HvVector3& eye, int32_t side)
    {
        soldiers.push_back(std::make_unique<SimHuman>(HvString("s") + HvString(std::to_string(soldiers.size()).c_str())));
        SimHuman* h = soldiers.back().get();
        h->eyePoint = eye;
        h->aimPoint = eye;
        h->index = side;
        sim->RegisterController(h);
        return h;
    }

    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    HvSimScene* scene = nullptr;
    HvSimRoom* room0 = nullptr;
    HvSimRoom* yard = nullptr;
    std::vector<std::unique_ptr<SimHuman>> soldiers;
};

TEST_F(SightTest, RaysPassTheDoorwayAndStopAtTheWall)
{
    HvVector3 point, normal;
    uint16_t roomId = 0;
    // Room "0" (0..10 x 100..110) opens east into room "2" at y 104..106.
    EXPECT_FALSE(sim->CastRayInRoom(room0, -1, HvVector3(5, 105, 1.5f), HvVector3(15, 105, 1.5f), point, normal, roomId));
    EXPECT_EQ(roomId, room0->id);
    // Aimed across the corner the ray meets the east wall at x = 10.
    ASSERT_TRUE(sim->CastRayInRoom(room0, -1, HvVector3(5, 102, 1.5f), HvVector3(15, 103, 1.5f), point, normal, roomId));
    EXPECT_NEAR(point.x, 10.0f, 1e-3f);
    EXPECT_LT(normal.x, 0.0f);
    // A zero-length segment answers false but still names the room.
    roomId = 0;
    EXPECT_FALSE(sim->CastRayInRoom(room0, -1, HvVector3(5, 105, 1), HvVector3(5, 105, 1), point, normal, roomId));
    EXPECT_EQ(roomId, room0->id);
    // The plain test handed out: the same answers; a start outside the box is false.
    IOrlSimulationMgr::RayTestSegmentFn test = sim->GetRayTestSegmentFunction();
    ASSERT_NE(test, nullptr);
    float distance = 0.0f;
    EXPECT_FALSE(test(room0, HvVector3(5, 105, 1.5f), HvVector3(15, 105, 1.5f), point, normal, distance));
    EXPECT_TRUE(test(room0, HvVector3(5, 102, 1.5f), HvVector3(15, 103, 1.5f), point, normal, distance));
    EXPECT_NEAR(distance, HvVector3(5, 0.5f, 0).Length(), 1e-3f);
    EXPECT_FALSE(test(room0, HvVector3(50, 50, 1), HvVector3(5, 105, 1), point, normal, distance));

    // The sphere trace stops at the wall too and names the room it ended in.
    uint32_t value = 7;
    uint16_t ended = 0;
    EXPECT_TRUE(sim->TraceSegmentInRoom(room0->id, HvVector3(5, 105, 1.5f), HvVector3(5, 115, 1.5f), 0.3f, point,
                                        normal, value, ended, 0, nullptr));
    EXPECT_NEAR(point.y, 110.0f, 0.31f);
    EXPECT_FALSE(sim->TraceSegmentInRoom(room0->id, HvVector3(50, 50, 1), HvVector3(5, 105, 1), 0.3f, point, normal,
                                         value, ended, 0, nullptr));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(ended, room0->id);
}

TEST_F(SightTest, FloorsBelowAPoint)
{
    HvVector3 p(20, 20, 5);
    EXPECT_TRUE(sim->CastDownToGround(p));
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    HvVector3 outside(-500, -500, 5);
    EXPECT_FALSE(sim->CastDownToGround(outside));
    EXPECT_EQ(outside, HvVector3(-500, -500, 5));
    const bool outdoor = yard->IsOutdoor();
    EXPECT_TRUE(outdoor); // the yard's name begins with "1"
    float fall = 0.0f;
    EXPECT_EQ(sim->MeasureFallDistance(HvVector3(80, 10, 8), fall), outdoor);
    if (outdoor) {
        EXPECT_NEAR(fall, 5.0f, 1e-3f); // the platform at height 3
    }
    HvVector3 onPlatform(80, 10, 4);
    uint32_t material = 99;
    HvVector3 levelPoint;
    EXPECT_EQ(sim->DropToOutdoorFloor(onPlatform, material, levelPoint), outdoor);
    if (outdoor) {
        EXPECT_NEAR(onPlatform.z, 3.0f, 1e-4f);
    }
}

TEST_F(SightTest, ASoldiersMovementIsHeardNearTheCameraOrWhenItIsThePlayers)
{
    SimCamera* camera = sim->GetCamera();
    ASSERT_NE(camera, nullptr);
    camera->position = HvVector3(5, 105, 1.5f);
    SimHuman soldier(HvString("n"));
    soldier.SetAIControlled(1);
    struct Case {
        float dx;
        bool near;
    };
    for (const Case& c : {Case{0.0f, true}, Case{19.9f, true}, Case{20.1f, false}, Case{-25.0f, false}}) {
        soldier.currentState.position = HvVector3(5 + c.dx, 105, 1.5f);
        EXPECT_EQ(soldier.IsNearListener(), c.near) << c.dx;
    }
    soldier.SetAIControlled(0);
    EXPECT_TRUE(soldier.IsNearListener()) << "the player's soldier, however far";
}

TEST_F(SightTest, OcclusionFollowsTheCamera)
{
    SimCamera* camera = sim->GetCamera();
    ASSERT_NE(camera, nullptr);
    camera->room = room0;
    camera->position = HvVector3(5, 105, 1.5f);
    // Toward the wall: solid.
    EXPECT_FLOAT_EQ(sim->GetOcclusionAlong(HvVector3(0, 1, 0), HvVector3(), nullptr, 0), 1.0f);
    IOrlSimulationMgr::SoundOcclusionFn sound = sim->GetSoundOcclusionFunction();
    ASSERT_NE(sound, nullptr);
    EXPECT_FLOAT_EQ(sound(HvVector3(5, 108, 1.5f)), 0.0f); // in the open room
    EXPECT_FLOAT_EQ(sound(HvVector3(5, 115, 1.5f)), 1.0f); // behind the north wall
    camera->room = nullptr;
    EXPECT_FLOAT_EQ(sound(HvVector3(5, 115, 1.5f)), 0.0f);
}

TEST_F(SightTest, FriendlySoldiersBlockTheLineAndTheCone)
{
    SimHuman* shooter = Soldier(HvVector3(0, 0, 1.5f), 1);
    const HvVector3 target(20, 0, 1.5f);
    struct Row {
        const char* what;
        HvVector3 eye;
        int32_t side;
        bool lineClear;  // radius 0.5
        bool coneClear;  // angle 0.1, squared distance 1
    } rows[] = {
        {"friend in the line", {10, 0.2f, 1.5f}, 1, false, false},
        {"friend off the line", {10, 3, 1.5f}, 1, true, true},
        {"friend behind the shooter", {-5, 0, 1.5f}, 1, true, true},
        {"friend beyond the target", {25, 0, 1.5f}, 1, true, true},
        {"enemy in the line", {10, 0, 1.5f}, 2, true, true},
        {"friend right beside, off the line", {0.5f, 0.6f, 1.5f}, 1, true, false},
        {"friend inside the cone only", {10, 0.8f, 1.5f}, 1, true, false},
    };
    // A dead friend in the line never blocks.
    SimHuman* dead = Soldier(HvVector3(10, 0, 1.5f), 1);
    dead->currentState.deathTime = 1.0f;
    EXPECT_TRUE(sim->IsFireLineClear(shooter, target, 0.5f));
    EXPECT_TRUE(sim->IsFireConeClear(shooter, target, 0.1f, 1.0f));
    sim->UnregisterController(dead);
    for (const Row& r : rows) {
        SimHuman* w = Soldier(r.eye, r.side);
        EXPECT_EQ(sim->IsFireLineClear(shooter, target, 0.5f), r.lineClear) << r.what;
        EXPECT_EQ(sim->IsFireConeClear(shooter, target, 0.1f, 1.0f), r.coneClear) << r.what;
        sim->UnregisterController(w);
    }
}

// The friends are stood by their own step: the line meets their eyes where
// their stance puts them, far from the world's origin.
TEST_F(SightTest, AFriendBlocksTheLineAtTheEyesItsStanceGives)
{
    SimHuman* shooter = Soldier(HvVector3(30, 40, 1.5f), 1);
    const HvVector3 target(50, 40, 1.5f);
    struct Row {
        const char* what;
        HvVector3 position, eyeOffset;
        bool lineClear; // radius 0.5
    } rows[] = {
        {"standing friend between", {40, 40, 0}, {0, 0, 1.5f}, false},
        {"prone friend between, below the line", {40, 40, 0}, {0.53337f, 0, 0.307f}, true},
        {"prone friend on a ledge, in the line", {40, 40, 1}, {0.53337f, 0, 0.307f}, false},
        {"standing friend beside the line", {40, 42, 0}, {0, 0, 1.5f}, true},
    };
    for (const Row& r : rows) {
        SimHuman* w = Soldier(HvVector3(), 1);
        StandSoldier(*w, r.position, HvVector3(1, 0, 0), r.eyeOffset);
        EXPECT_EQ(sim->IsFireLineClear(shooter, target, 0.5f), r.lineClear) << r.what;
        sim->UnregisterController(w);
    }
}

} // namespace

TEST_F(SightTest, TheLookSurfaceIsTheWallTheViewerFacesAndAWallIsNoLookTarget)
{
    SimCamera* camera = sim->GetCamera();
    ASSERT_NE(camera, nullptr);
    camera->position = HvVector3(5, 102, 1.5f);
    SimHuman* human = Soldier(HvVector3(5, 102, 1.5f), 1);
    OrlSimController* viewer = human;
    viewer->viewRoom = room0;
    const HvVector3 across(10, 1, 0);
    human->currentState.facing = across * (1.0f / across.Length());
    // From the camera along the viewer's facing the ray meets the east wall.
    uint32_t value = 7, material = 7;
    float distance = -1.0f;
    HvString name("untouched");
    sim->GetLookSurface(viewer, value, distance, material, name);
    EXPECT_NEAR(distance, HvVector3(5, 0.5f, 0).Length(), 1e-3f);
    EXPECT_STREQ(name.CStr(), "untouched") << "only an object hit names something";
    // A wall is no look target: nothing is answered and the outs stay.
    bool sameSide = true;
    float targetDistance = -5.0f;
    EXPECT_EQ(sim->GetLookTarget(viewer, sameSide, targetDistance), nullptr);
    EXPECT_TRUE(sameSide);
    EXPECT_EQ(targetDistance, -5.0f);
    // Without a view room the three numbers are 0.
    viewer->viewRoom = nullptr;
    value = material = 7;
    distance = -1.0f;
    sim->GetLookSurface(viewer, value, distance, material, name);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(material, 0u);
    EXPECT_EQ(distance, 0.0f);
}
