// The collision step's edges on a room of hand-made floors (steps, ledges,
// drops and a slope), the cylinder from the model box, and the network
// smoothing of a remote copy.
#include <gtest/gtest.h>

#include <cmath>

#include "HumanMotionKit.h"
#include "WorldRoomsFixture.h"
#include "world/HvSceneSettings.h"

namespace {

constexpr float kPi = 3.14159265f;

class SimHumanMoveStepTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        HumanMotionTest::SetUp();
        HvSceneSettings::Create();
        mapwriter::Room r;
        r.name = "9";
        // Tagged as floors (group flag 0x10), so the raised ones count too.
        r.floorFlags = 0x10;
        using worldrooms::Floor;
        // Lane y 0..10: floor 0, a step up of 0.5, then a ledge 0.7 above it.
        Floor(r.floors, 0, 0, 10, 10, 0);
        Floor(r.floors, 10, 0, 12, 10, 0.5f);
        Floor(r.floors, 12, 0, 14, 10, 1.2f);
        // Lane y 20..30: a drop of exactly 0.85; lane y 40..50: a drop of 0.9.
        Floor(r.floors, 0, 20, 10, 30, 0.85f);
        Floor(r.floors, 10, 20, 20, 30, 0.0f);
        Floor(r.floors, 0, 40, 10, 50, 0.9f);
        Floor(r.floors, 10, 40, 20, 50, 0.0f);
        // Lane y 60..70: a slope rising 2 over 10.
        worldrooms::Ramp(r.floors, 0, 60, 10, 70, 0.0f, 2.0f);
        // A far wall 4 high, so the floor probes above the feet stay in the room.
        r.walls.push_back({{30.0f, 0.0f, 0.0f}, {30.0f, 70.0f, 0.0f}, {30.0f, 0.0f, 4.0f}});
        r.levels.push_back({"level0", {-0.5f, -0.5f, -0.5f}, {30.5f, 70.5f, 4.0f}, {}});
        room = world.Load(r);
        ASSERT_NE(room, nullptr);
        human->SetOwnerPlayer(0);
        human->firstFrame = 0;
        human->collisionRadius = 0.35f;
        human->collisionHeight = 1.8f;
    }
    void TearDown() override
    {
        human->SetRoom(nullptr);
        human->UnlinkFromVoxels();
        HvSceneSettings::Destroy();
        HumanMotionTest::TearDown();
    }
    void Place(const HvVector3& p)
    {
        SimHuman& h = *human;
        h.currentState.position = h.previousState.position = p;
        h.currentState.advanceTime = clock->gameTime;
        h.level = h.centreLevel = world.scene.FindLevelAtPoint(HvVector3(p.x, p.y, p.z + 1.0f));
        ASSERT_NE(h.level, nullptr);
        h.worldCentre = p;
        h.SetRoom(room);
        h.airborne = 0;
        h.fallSpeed = 0.0f;
        h.centreOffset = h.previousCentreOffset = HvVector3();
    }
    // Frames walking east at speed.
    void Walk(int frames, float speed = 2.0f)
    {
        for (int i = 0; i < frames; ++i) {
            clock->frameTime = 1.0f / 60.0f;
            clock->gameTime += clock->frameTime;
            human->motion->moveVelocity = HvVector3(speed, 0.0f, 0.0f);
            human->UpdateMovement();
            human->previousState.position = human->currentState.position;
        }
    }
    const HvVector3& At() const { return human->currentState.position; }

    struct KeepScene {
        HvSimScene* previous = HvSimScene::Get();
        ~KeepScene() { HvSimScene::SetGlobal(previous); }
    } keep;
    worldrooms::World world;
    HvSimRoom* room = nullptr;
};

TEST_F(SimHumanMoveStepTest, StepsUpToTheStepHeightAndNoHigher)
{
    Place(HvVector3(9.0f, 5.0f, 0.0f));
    Walk(60);
    EXPECT_GT(At().x, 10.0f) << "onto the 0.5 step";
    EXPECT_NEAR(At().z, 0.5f, 1e-4f);
    Walk(120);
    EXPECT_LT(At().x, 12.0f) << "the 0.7 ledge above it is refused";
    EXPECT_NEAR(At().z, 0.5f, 1e-4f);
    EXPECT_FALSE(human->airborne);
}

TEST_F(SimHumanMoveStepTest, ADropAboveTheFallDepthStartsAFall)
{
    struct Case {
        float y, height;
        bool falls;
    } cases[] = {{25.0f, 0.85f, false}, {45.0f, 0.9f, true}};
    for (const Case& c : cases) {
        Place(HvVector3(9.8f, c.y, c.height));
        human->landed = 0;
        bool fell = false;
        for (int i = 0; i < 60; ++i) {
            Walk(1);
            fell = fell || human->airborne;
        }
        EXPECT_EQ(fell, c.falls) << c.height;
        EXPECT_NEAR(At().z, 0.0f, 1e-4f) << c.height;
        // A landing 0.85 or less below where the fall began is no hard landing.
        EXPECT_FALSE(human->landed) << c.height;
        EXPECT_EQ(human->fallDamageRequests, 0u);
    }
}

TEST_F(SimHumanMoveStepTest, StandingStillOnASlopeKeepsTheHeight)
{
    Place(HvVector3(5.0f, 65.0f, 1.0f));
    Walk(10, 0.0f);
    EXPECT_NEAR(At().z, 1.0f, 1e-4f);
    // The centre ahead, down the slope: standing still the feet keep their
    // height; walking they follow the floor under the centre.
    human->centreOffset = human->previousCentreOffset = HvVector3(-0.3f, 0.0f, 0.0f);
    Walk(10, 0.0f);
    EXPECT_NEAR(At().z, 1.0f, 1e-4f);
    Walk(30, 1.0f);
    EXPECT_GT(At().z, 1.0f);
    EXPECT_FALSE(human->airborne);
}

TEST_F(SimHumanMoveStepTest, CylinderFromTheModelBox)
{
    UseScript();
    HvBoundingBox* box = script.GetBoundingBox();
    // A box off the origin: the radius covers its farthest horizontal corner.
    box->min = HvVector3(-0.2f, -0.1f, 0.0f);
    box->max = HvVector3(0.6f, 0.3f, 1.6f);
    human->centreOffset = HvVector3(0.25f, 0.0f, 0.0f);
    human->UpdateCollisionSize();
    EXPECT_FLOAT_EQ(human->previousCentreOffset.x, 0.25f) << "the offset of the frame before";
    EXPECT_FLOAT_EQ(human->hitRadius, std::sqrt(0.6f * 0.6f + 0.3f * 0.3f) * 1.1f * 1.15f);
    EXPECT_FLOAT_EQ(human->collisionHeight, 1.6f * 1.15f);
    EXPECT_FLOAT_EQ(human->hitHeight, 1.6f * 1.15f);
    // No head bone in the script: the box centre forward, nothing sideways,
    // turned with the body.
    EXPECT_NEAR(human->centreOffset.x, 0.2f, 1e-6f);
    EXPECT_EQ(human->centreOffset.y, 0.0f);
    human->bodyRotation = HvQuaternion(HvVector3(0.0f, 0.0f, 1.0f), kPi / 2.0f);
    human->UpdateCentreOffset();
    EXPECT_NEAR(human->centreOffset.x, 0.0f, 1e-6f);
    EXPECT_NEAR(human->centreOffset.y, 0.2f, 1e-6f);
    EXPECT_EQ(human->centreOffset.z, 0.0f);
    // Walking backward pulls the cylinder back over the rear of a long box.
    human->bodyRotation = HvQuaternion();
    box->min = HvVector3(-1.0f, -0.1f, 0.0f);
    box->max = HvVector3(0.4f, 0.1f, 1.6f);
    motion->moveVelocity = HvVector3(-1.0f, 0.0f, 0.0f);
    human->UpdateCentreOffset();
    EXPECT_NEAR(human->centreOffset.x, -1.0f + 0.35f, 1e-6f);
}

TEST_F(SimHumanMoveStepTest, ReceiveTimesStartAtTheFirstArrival)
{
    // Garbage in the unset times must not reach the mean.
    for (float& t : human->receiveTimes) t = -1.0e30f;
    human->NoteStateReceived(20.0f);
    EXPECT_FLOAT_EQ(human->receiveInterval, 0.0f);
    EXPECT_FLOAT_EQ(human->nextUpdateDue, 20.0f);
    human->NoteStateReceived(20.15f);
    EXPECT_NEAR(human->receiveInterval, 0.01f, 1e-5f) << "one gap of 0.15 over fifteen";
    EXPECT_EQ(human->updateLate, 0);
    // Times that go back give a negative mean: 0.1 instead.
    for (int i = 0; i < 16; ++i) human->NoteStateReceived(30.0f - float(i));
    EXPECT_FLOAT_EQ(human->receiveInterval, 0.1f);
    EXPECT_FLOAT_EQ(human->nextUpdateDue, 15.0f + 0.1f);
}

TEST_F(SimHumanMoveStepTest, RemoteCopySmoothsAndTurnsTheShortWay)
{
    Place(HvVector3(5.0f, 5.0f, 0.0f));
    human->currentLevelId = human->level->id;
    human->receiveInterval = 0.5f;
    SimHumanState& cur = human->currentState;
    SimHumanState& net = human->networkState;
    cur.yaw = 5.0f * kPi / 180.0f;
    net.yaw = 355.0f * kPi / 180.0f;
    cur.pitch = 0.0f;
    net.pitch = 0.2f;
    net.position = HvVector3(6.0f, 5.0f, 0.0f);
    net.velocity = HvVector3(1.0f, 0.0f, 0.0f);
    human->ApplyNetworkState(0);
    EXPECT_NEAR(cur.turnRates.y, (-10.0f * kPi / 180.0f) / 0.5f, 1e-4f);
    EXPECT_NEAR(cur.turnRates.z, 0.4f, 1e-5f);
    // Toward where the next state finds it: (6.5, 5) in 0.5 s.
    EXPECT_NEAR(cur.velocity.x, 3.0f, 1e-4f);
    EXPECT_EQ(cur.velocity.z, 0.0f);
    EXPECT_FLOAT_EQ(cur.position.x, 5.0f) << "smoothing does not move it";

    // snap set: always a snap, here to the level's own place.
    net.position = HvVector3(2.0f, 5.0f, 0.0f);
    human->ApplyNetworkState(1);
    EXPECT_FLOAT_EQ(cur.position.x, 2.0f);
    EXPECT_FLOAT_EQ(human->previousState.position.x, 2.0f);
    EXPECT_EQ(cur.velocity.x, 1.0f);
    // No interval measured yet: no turning, and a snap.
    human->receiveInterval = 0.0f;
    net.position = HvVector3(3.0f, 5.0f, 0.0f);
    human->ApplyNetworkState(0);
    EXPECT_EQ(cur.turnRates.y, 0.0f);
    EXPECT_FLOAT_EQ(cur.position.x, 3.0f);
}

TEST_F(SimHumanMoveStepTest, ACoastingCopyMovesOnTheLastVelocity)
{
    Place(HvVector3(5.0f, 5.0f, 0.0f));
    human->SetOwnerPlayer(3); // another machine's soldier
    human->NoteStateReceived(clock->gameTime);
    human->networkState.velocity = HvVector3(1.0f, 0.0f, 0.0f);
    human->networkState.yaw = 1.0f;
    human->currentState.velocity = HvVector3();
    // Before the next state is due it keeps its own velocity (none here).
    EXPECT_EQ(human->updateLate, 0);
    clock->gameTime += 1.0f;
    clock->frameTime = 1.0f / 60.0f;
    human->UpdateMovement();
    EXPECT_EQ(human->updateLate, 1);
    EXPECT_FLOAT_EQ(human->currentState.velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(human->currentState.yaw, 1.0f);
    human->NoteStateReceived(clock->gameTime);
    EXPECT_EQ(human->updateLate, 0);
}

TEST_F(SimHumanMoveStepTest, AChangedSlotSelectsTheItemOnce)
{
    GiveGun(1, 0);
    GiveGun(0, 1);
    Place(HvVector3(5.0f, 5.0f, 0.0f));
    human->previousState.itemIndex = 0;
    human->currentState.itemIndex = 0;
    human->networkState.itemIndex = 1;
    human->currentState.targetFieldOfView = 0.5f;
    human->ApplyNetworkState(1);
    EXPECT_EQ(human->currentState.itemIndex, 1);
    EXPECT_FLOAT_EQ(human->currentState.targetFieldOfView, human->networkState.targetFieldOfView);
    // The same slot again, with previousState caught up: no second selection
    // (a selection would reset the field of view to the default).
    human->previousState.itemIndex = 1;
    human->networkState.targetFieldOfView = 0.7f;
    human->ApplyNetworkState(1);
    EXPECT_FLOAT_EQ(human->currentState.targetFieldOfView, 0.7f);
}

} // namespace
