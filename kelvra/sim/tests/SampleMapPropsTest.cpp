// The sample map's door and glass pane as the mission load makes them: the
// simulation's scan of the placed nodes turns "3_door01<door>" (the doorway
// between rooms "2" and "3") and "3_pane01<glass>" (room "3"'s window onto
// the yard) into their objects. The door opens, reverses from where it
// stands, is held by a soldier in its way and turns back after the hold
// limit, its portal following it (the breaches by shotgun and blast are
// DoorTest's, on a leaf of its own in the sample map's doorway);
// the pane shatters, takes holes and asks to be removed once its effect
// ends (GlassTest shows a pane that is gone leaves no pointer in a portal).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DynamicPropKit.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileData.h"
#include "framework/HvGameMgr.h"
#include "framework/HvGameStateMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimGlass.h"
#include "testsupport/TempFolder.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "core/PathMapper.h"
#include "CorvaneBuildPaths.h"

namespace {

using dynkit::Recorder;

class SampleMapPropsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        states->SetState(0x06000000);
        data = OrlDataMgr::GetInstance();
        HvFileData::DestroyGlobal();
        core::SetGameFolder(CORVANE_SAMPLE_DATA_DIR);
        HvFileData::CreateGlobal();
        sim = OrlSimulationMgr::GetInstance();
        ASSERT_EQ(sim->Initialize(), 0);
        sim->InitMission(false);
        env.clock->frameTime = 0.1f;
        sim->SetCommandLineTOE(HvString("mission\\training.toe"));
        HvGameMessage* m = HvGameMessage::Create(116);
        m->AddParam(HvStr::Create(HvString("mission\\yard.mis")));
        env.router->PostAndRelease(m);
        ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
        door = dynamic_cast<SimDoor*>(sim->FindControllerByName(HvString("3_door01<door>")));
        pane = dynamic_cast<SimGlass*>(sim->FindControllerByName(HvString("3_pane01<glass>")));
        ASSERT_NE(door, nullptr) << LogCapture::Text();
        ASSERT_NE(pane, nullptr) << LogCapture::Text();
        HvSimScene* scene = HvSimScene::Get();
        for (HvSimPortal* p : scene->portals) {
            if (!p) continue;
            if (p->corners[0].x == 20.0f && p->corners[1].x == 20.0f) doorway = p;
            if (p->corners[0].y == 100.0f && p->corners[0].x == 24.0f) window = p;
        }
        ASSERT_TRUE(doorway && window);
        room3 = scene->FindRoomByName(HvString("3"));
    }
    void TearDown() override
    {
        sim->Release();
        data->Release();
        states->Release();
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    void Request(int32_t requester, bool open)
    {
        HvGameMessage* m = HvGameMessage::Create(SimDoor::kMsgOpenRequest);
        m->AddParam(HvLong::Create(door->GetObjectId()));
        m->AddParam(HvLong::Create(requester));
        m->AddParam(HvBool::Create(open));
        env.router->PostAndRelease(m);
    }
    // Ticks of 0.1 s: the clock moves on, then the object runs.
    template <class T>
    void Ticks(T& object, int n)
    {
        for (int i = 0; i < n; ++i) {
            env.clock->gameTime += env.clock->frameTime;
            object.Run();
        }
    }

    testsupport::TempHome home{"corvane-samplemapprops"};
    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    dynkit::Services services; // animations of 2.0 s, effects recorded
    HvGameStateMgr* states = nullptr;
    OrlDataMgr* data = nullptr;
    OrlSimulationMgr* sim = nullptr;
    SimDoor* door = nullptr;
    SimGlass* pane = nullptr;
    HvSimPortal* doorway = nullptr;
    HvSimPortal* window = nullptr;
    HvSimRoom* room3 = nullptr;
};

TEST_F(SampleMapPropsTest, TheDoorOpensReversesAndClosesAndItsPortalFollowsIt)
{
    EXPECT_EQ(door->room, room3);
    EXPECT_EQ(door->destroyCategory, 2); // heavy, from the node's keys
    EXPECT_NEAR(door->localBox.max.z - door->localBox.min.z, 2.2f, 1e-4f) << door->localBox.min.z;
    EXPECT_NEAR(door->localBox.max.y - door->localBox.min.y, 2.0f, 1e-4f);
    ASSERT_EQ(doorway->controllers.Count(), 1);
    EXPECT_EQ(doorway->controllers[0], door);
    EXPECT_FALSE(SimPortalIsOpen(*doorway));
    Ticks(*door, 1);

    Request(7, true);
    EXPECT_TRUE(door->IsDoorMoving());
    EXPECT_TRUE(SimPortalIsOpen(*doorway)); // a moving door lets through
    Ticks(*door, 6);                        // 0.6 of its 2.0 s
    ASSERT_NEAR(services.shown.back(), 0.6f, 1e-4f);
    // Asked to close at 30%: it turns back from where it stands.
    Request(7, false);
    EXPECT_TRUE(door->reverse);
    Ticks(*door, 1);
    EXPECT_NEAR(services.shown.back(), 0.5f, 1e-4f);
    Ticks(*door, 6);
    EXPECT_FALSE(door->IsDoorMoving());
    EXPECT_FALSE(door->open);
    EXPECT_FALSE(SimPortalIsOpen(*doorway));
    EXPECT_EQ(services.notices.back(), "closed " + std::to_string(door->GetObjectId()));

    Request(7, true);
    Ticks(*door, 21);
    EXPECT_TRUE(door->open);
    EXPECT_TRUE(door->State().flags & SimDoorState::kOpen);
    EXPECT_TRUE(SimPortalIsOpen(*doorway));
    EXPECT_EQ(services.notices.back(), "opened " + std::to_string(door->GetObjectId()));
}

TEST_F(SampleMapPropsTest, ASoldierInTheDoorwayHoldsTheDoorUntilItTurnsBack)
{
    Ticks(*door, 1);
    env.classes->Register(57, &SimHuman::Create);
    auto* h = dynamic_cast<SimHuman*>(env.objects->CreateGameObject(57, 9000, 0));
    ASSERT_NE(h, nullptr);
    h->currentState.position = HvVector3(20.2f, 105, 0);
    h->previousState.position = h->currentState.position;
    h->worldCentre = h->currentState.position;
    h->collisionRadius = h->hitRadius = 0.35f;
    h->collisionHeight = h->hitHeight = 1.7f;
    h->positionDirty = h->transformDirty = 0;
    h->MarkBoundsDirty();
    h->SetRoom(room3);
    h->RelinkToVoxels();
    // The door joined the room's voxels once the map's rooms were built.
    ASSERT_NE(door->voxelLinks.First(), nullptr);
    ASSERT_TRUE(door->IsObstructed());
    Recorder requests(SimDoor::kMsgOpenRequest);
    Request(7, true);
    Ticks(*door, 3);
    EXPECT_TRUE(door->State().flags & SimDoorState::kHeld);
    EXPECT_TRUE(SimPortalIsOpen(*doorway));
    const float held = services.shown.back();
    Ticks(*door, 20);
    EXPECT_EQ(services.shown.back(), held); // held at its last free frame
    Ticks(*door, 30);                       // the 5.0 s hold limit: it turns back, naming itself
    ASSERT_EQ(requests.Count(), 2u);
    EXPECT_EQ(requests.got[1].Word(1), uint32_t(door->GetObjectId()));
    EXPECT_FALSE(requests.got[1].flags[2]);
    EXPECT_TRUE(door->reverse);
    h->DetachFromWorld();
    Ticks(*door, 25);
    EXPECT_FALSE(door->IsDoorMoving());
    EXPECT_FALSE(door->open);
    EXPECT_FALSE(SimPortalIsOpen(*doorway));
    env.objects->DeleteGameObject(h->GetObjectId());
}

TEST_F(SampleMapPropsTest, ThePaneShattersTakesHolesAndLeavesNoPointerInItsWindow)
{
    EXPECT_EQ(pane->room, room3);
    EXPECT_EQ(pane->penetrationResistance, 10.0f); // standardGlass
    ASSERT_EQ(window->controllers.Count(), 1);
    EXPECT_EQ(window->controllers[0], pane);
    EXPECT_FALSE(SimPortalIsOpen(*window));

    Recorder removal(SimDynamic::kMsgRemoveDestroyed);
    pane->ApplyHitResult(0, 0x03, HvVector3(25, 100, 1.3f), HvVector3(), HvVector3(0, 1, 0));
    EXPECT_TRUE(pane->destroyed && pane->shatterActive);
    EXPECT_TRUE(SimPortalIsOpen(*window));
    ASSERT_EQ(services.shatters.size(), 1u);
    EXPECT_EQ(services.shatters[0].id, pane->GetObjectId());
    EXPECT_EQ(services.shatters[0].spray, 0.1f);
    pane->ApplyHitResult(0, 0x02, HvVector3(24.5f, 100, 1.2f), HvVector3(), HvVector3(0, 1, 0));
    ASSERT_EQ(services.holes.size(), 1u);
    EXPECT_EQ(services.holes[0].size, 0.1f);

    services.running = false;
    Ticks(*pane, 1);
    ASSERT_EQ(removal.Count(), 1u);
    EXPECT_EQ(removal.got[0].Word(0), uint32_t(pane->GetObjectId()));
    EXPECT_EQ(pane->movementMode, HvSimController::kShapeNone);
    EXPECT_TRUE(SimPortalIsOpen(*window));
}

} // namespace
