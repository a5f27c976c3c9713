// The sample map's door and glass pane as the mission load makes them: the
// simulation's scan of the placed nodes turns "3_door01<door>" (the doorway
// between rooms "2" and "3") and "3_pane01<glass>" (room "3"'s window onto
// the yard) into their objects. The door opens, reverses from where it
// stands, is held by a soldier in its way and turns back after the hold
// limit, its portal following it; a charge set off in room "2" throws it
// open through the simulation's tick, or breaks it, and a shotgun fired
// through the simulation's shot handling breaches it from close by (the
// locked door's refusals are DoorTest's); the pane shatters, takes holes
// and asks to be removed once its effect ends (GlassTest shows a pane that
// is gone leaves no pointer in a portal).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DynamicPropKit.h"
#include "FireObjects.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "data/ExplosionData.h"
#include "data/GunFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileData.h"
#include "foundation/HvModsSystem.h"
#include "framework/HvGameMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimGlass.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "world/HvRayHit.h"
#include "testsupport/TempFolder.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "core/PathMapper.h"
#include "CorvaneBuildPaths.h"

namespace {

using dynkit::Recorder;

// Notes whether each open request the door hands to the network goes out at
// once (its network flag).
class OpenRequestNet : public HvNetworkMgr {
public:
    uint16_t GetTypeId() const override { return 31; }
    void SendGameMessage(HvGameMessage* m, bool flush) override
    {
        if (m->GetId() == SimDoor::kMsgOpenRequest) flushes.push_back(flush);
    }
    std::vector<bool> flushes;
};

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
        if (net) net->Release();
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
    // A second peer joins the server's group, so the door's requests reach
    // the network as well.
    OpenRequestNet& WatchTheNetwork()
    {
        net = new OpenRequestNet;
        HvNetworkMgr::Publish(net);
        env.rules->AddToMask(1, 1, 1);
        return *net;
    }
    // Ticks of 0.1 s of the whole simulation (its objects run while
    // replication is on).
    void SimTicks(int n)
    {
        env.objects->SetReplication(true);
        for (int i = 0; i < n; ++i) {
            env.clock->gameTime += env.clock->frameTime;
            sim->Update();
        }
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
    OpenRequestNet* net = nullptr;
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

// The display's part of a prop's motion: each keyframed node of the model
// shows the time asked (the door's hinge turns its leaf).
struct PosedServices : dynkit::Services {
    void ShowAnimationAt(HvNode* model, float t) override
    {
        Services::ShowAnimationAt(model, t);
        Pose(model, t);
    }
    static void Pose(HvNode* node, float t)
    {
        if (!node) return;
        if (auto* k = dynamic_cast<HvKeyframedNode*>(node)) k->Update(t);
        for (HvTransformNode* child : node->children) Pose(HvNode::AsGroup(child), t);
    }
};

// The door's box in its room's voxels follows its leaf: shut, the leaf fills
// the doorway at x = 20 (y 104..106); open, it has swung a quarter about the
// hinge at (20, 104) into room "3" (x 20..22). A ray along the open leaf's
// face meets the door, and none meets it in the doorway any more.
TEST_F(SampleMapPropsTest, TheOpenDoorsVoxelLinksCoverItsOpenLeaf)
{
    PosedServices posed;
    const HvVector3 shutLeaf(20.0f, 105.5f, 1.0f), openLeaf(21.5f, 104.0f, 1.0f);
    const auto hitsDoor = [&](const HvVector3& from, const HvVector3& direction) {
        HvRayHit hit;
        return room3->RayCast(HvRay(from, direction), &hit, 3.0f, nullptr, 0, 0, 0) && hit.object == door;
    };
    Ticks(*door, 1);
    EXPECT_TRUE(door->QueryWorldBox().Contains(shutLeaf));
    EXPECT_FALSE(door->QueryWorldBox().Contains(openLeaf));
    EXPECT_TRUE(hitsDoor({21.0f, 105.5f, 1.0f}, {-1, 0, 0}));

    Request(7, true);
    Ticks(*door, 21);
    ASSERT_TRUE(door->open);
    const HvBoundingBox box = door->QueryWorldBox();
    EXPECT_TRUE(box.Contains(openLeaf)) << box.min.x << " " << box.min.y << " .. " << box.max.x << " " << box.max.y;
    EXPECT_FALSE(box.Contains(shutLeaf));
    EXPECT_TRUE(hitsDoor({21.5f, 106.0f, 1.0f}, {0, -1, 0})) << "the open leaf's face";
    EXPECT_FALSE(hitsDoor({21.0f, 105.5f, 1.0f}, {-1, 0, 0})) << "the doorway is free";

    // Shut again, the box is back in the doorway.
    Request(7, false);
    Ticks(*door, 21);
    ASSERT_FALSE(door->open);
    EXPECT_TRUE(door->QueryWorldBox().Contains(shutLeaf));
    EXPECT_FALSE(door->QueryWorldBox().Contains(openLeaf));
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
    const OpenRequestNet& sent = WatchTheNetwork();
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
    EXPECT_EQ(sent.flushes, std::vector<bool>{false}) << "the door's own reversal waits for the next batch";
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

// A charge set off in room "2" by name (general explosion 0, the simulation's
// tick fires it): out of the doorway's reach it touches nothing beyond;
// 1.5 m from the leaf the flood passes the doorway into room "3", the door
// takes the blast (which does not break solid thick wood: no hit points
// lost) and throws itself open in its own name.
TEST_F(SampleMapPropsTest, ACharge15mAwayThrowsTheDoorOpenInItsOwnName)
{
    HvSimRoom* room2 = HvSimScene::Get()->FindRoomByName(HvString("2"));
    ASSERT_NE(room2, nullptr);
    ExplosionData charge;
    charge.blastRadius = 3.0f;
    charge.blastRadiusSquared = 9.0f;
    charge.sets[0].v0 = 1.0f;
    charge.sets[0].k1 = 400.0f; // below the leaf's resistance of 500
    sim->SetExplosionKinds(&charge, 1);
    Recorder requests(SimDoor::kMsgOpenRequest), hits(SimDynamic::kMsgHitResult);
    const OpenRequestNet& sent = WatchTheNetwork();
    SimTicks(1);

    sim->AddGeneralExplosion(HvString("charge(0)"), room2, HvVector3(15.0f, 105, 1)); // 5 m off
    SimTicks(1);
    EXPECT_EQ(sim->GetScheduledExplosionCount(), 0);
    EXPECT_EQ(hits.Count(), 0u);
    EXPECT_EQ(requests.Count(), 0u);

    const HvVector3 at(18.5f, 105, 1);
    ASSERT_EQ(HvSimScene::Get()->FindRoomAtPoint(at), room2);
    sim->AddGeneralExplosion(HvString("charge(0)(0.5)"), room2, at);
    SimTicks(2);
    EXPECT_EQ(requests.Count(), 0u) << "not before its delay";
    SimTicks(4);
    EXPECT_EQ(sim->GetScheduledExplosionCount(), 0);
    ASSERT_EQ(hits.Count(), 1u);
    EXPECT_EQ(hits.got[0].Word(0), uint32_t(door->GetObjectId()));
    EXPECT_EQ(hits.got[0].Word(2), uint32_t(SimDynamic::kHitBlast));
    EXPECT_EQ(door->hitPoints, 30.0f);
    ASSERT_EQ(requests.Count(), 1u);
    EXPECT_EQ(requests.got[0].Word(1), uint32_t(door->GetObjectId()));
    EXPECT_TRUE(requests.got[0].flags[2]);
    EXPECT_EQ(sent.flushes, std::vector<bool>{true}) << "a blast opening goes out at once";
    EXPECT_TRUE(door->IsDoorMoving());
    EXPECT_TRUE(SimPortalIsOpen(*doorway));
    SimTicks(21);
    EXPECT_TRUE(door->open);
    EXPECT_EQ(services.notices.back(), "opened " + std::to_string(door->GetObjectId()));
    // The next blast finds the door open: it opens nothing again.
    sim->AddGeneralExplosion(HvString("charge(0)"), room2, at);
    SimTicks(1);
    EXPECT_EQ(requests.Count(), 1u);
    sim->SetExplosionKinds(nullptr, 0);
}

// A charge strong enough to go through the leaf takes the heavy door's 30
// hit points at once: the door is destroyed and asks to be removed rather
// than opening.
TEST_F(SampleMapPropsTest, AChargeThatBreaksTheLeafDestroysTheDoor)
{
    HvSimRoom* room2 = HvSimScene::Get()->FindRoomByName(HvString("2"));
    ASSERT_NE(room2, nullptr);
    ExplosionData charge;
    charge.blastRadius = 3.0f;
    charge.blastRadiusSquared = 9.0f;
    charge.sets[0].v0 = 1.0f;
    charge.sets[0].k1 = 1000.0f;
    sim->SetExplosionKinds(&charge, 1);
    Recorder requests(SimDoor::kMsgOpenRequest), removal(SimDynamic::kMsgRemoveDestroyed);
    SimTicks(1);
    sim->AddGeneralExplosion(HvString("charge(0)"), room2, HvVector3(18.5f, 105, 1));
    SimTicks(1);
    EXPECT_TRUE(door->IsDestroyed());
    EXPECT_EQ(requests.Count(), 0u);
    ASSERT_EQ(removal.Count(), 1u);
    EXPECT_EQ(removal.got[0].Word(0), uint32_t(door->GetObjectId()));
    EXPECT_EQ(services.notices.back(), "destroyed " + std::to_string(door->GetObjectId()));
    sim->SetExplosionKinds(nullptr, 0);
}

// Rounds fired at the door from room "2" through the simulation's shot
// handling (405, each pellet traced to the leaf): the sample data's rifle
// fires one projectile and never breaches; its record made a shotgun of eight
// pellets ("shotgun.gun") breaches from 2 m, naming the shooter, but not from
// 4 m. The first pellet starts the door; the others find it moving.
TEST_F(SampleMapPropsTest, AShotgunFromCloseByBreachesTheDoor)
{
    // The guns are filed from a game folder of their own: the mission runs
    // on the sample data folder itself, whose guns lie in "equip", and the
    // data manager looks in the game folder's "data\\equip".
    testsupport::TempFolder guns{"corvane-samplemapprops-guns"};
    std::ifstream in(std::string(CORVANE_SAMPLE_DATA_DIR) + "/equip/m16.gun", std::ios::binary);
    const std::string rifle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string pellets = rifle;
    const std::string one = "<ProjectileCount>1</ProjectileCount>";
    ASSERT_NE(pellets.find(one), std::string::npos);
    pellets.replace(pellets.find(one), one.size(), "<ProjectileCount>8</ProjectileCount>");
    const std::filesystem::path equip = std::filesystem::path(guns.path) / "data" / "equip";
    std::filesystem::create_directories(equip);
    std::ofstream(equip / "m16.gun", std::ios::binary) << rifle;
    std::ofstream(equip / "shotgun.gun", std::ios::binary) << pellets;
    auto useFolder = [](const std::string& folder) {
        HvFileData::DestroyGlobal();
        core::SetGameFolder(folder);
        HvFileData::CreateGlobal();
    };
    useFolder(guns.path);
    CreateModsSystem(nullptr); // the data manager lists its files through it
    GetModsSystem()->ScanMods();
    data->LoadGuns();
    DestroyModsSystem();
    useFolder(CORVANE_SAMPLE_DATA_DIR);
    const uint16_t shotgunId = data->FindGunIndex(HvString("shotgun.gun"));
    const uint16_t singleId = data->FindGunIndex(HvString("m16.gun"));
    const GunFile* shotgun = data->GetGun(int64_t(shotgunId));
    const GunFile* single = data->GetGun(int64_t(singleId));
    ASSERT_TRUE(shotgun && single) << LogCapture::Text();
    ASSERT_EQ(single->projectileCount, 1u);
    ASSERT_EQ(shotgun->projectileCount, 8u);
    ASSERT_EQ(shotgun->projectileSpread, 0.0f); // every pellet along the aim
    HvSimRoom* room2 = HvSimScene::Get()->FindRoomByName(HvString("2"));
    ASSERT_NE(room2, nullptr);

    env.classes->Register(firekit::Gunner::kClassId, &firekit::Gunner::Make);
    auto* gunner = dynamic_cast<firekit::Gunner*>(env.objects->CreateGameObject(firekit::Gunner::kClassId, 9100, 0));
    ASSERT_NE(gunner, nullptr);
    gunner->positionDirty = gunner->transformDirty = 0;
    gunner->SetRoom(room2);
    sim->RegisterController(gunner);
    Recorder requests(SimDoor::kMsgOpenRequest), hits(SimDynamic::kMsgHitResult);
    const OpenRequestNet& sent = WatchTheNetwork();
    SimTicks(1);
    auto fire = [&](uint16_t gun, float x) {
        gunner->gun.SetById(gun);
        gunner->muzzle = gunner->worldCentre = HvVector3(x, 105, 1.2f);
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgResolveShot);
        m->AddParam(HvLong::Create(gunner->GetObjectId()));
        m->AddParam(HvChar::Create(0));
        m->AddParam(HvFloat3::Create(gunner->muzzle));
        m->AddParam(HvFloat3::Create(HvVector3(1, 0, 0)));
        env.router->PostAndRelease(m);
    };
    const struct {
        uint16_t gun;
        float x; // the leaf's near face is at x = 19.95
        size_t hits;
        bool opens;
    } kShots[] = {{singleId, 17.95f, 1, false}, {shotgunId, 15.95f, 8, false}, {shotgunId, 17.95f, 8, true}};
    for (const auto& shot : kShots) {
        hits.got.clear();
        fire(shot.gun, shot.x);
        EXPECT_EQ(hits.Count(), shot.hits) << shot.x;
        for (const auto& h : hits.got) EXPECT_EQ(h.Word(0), uint32_t(door->GetObjectId()));
        EXPECT_EQ(requests.Count(), shot.opens ? 1u : 0u) << shot.x;
        EXPECT_EQ(door->IsDoorMoving(), shot.opens) << shot.x;
    }
    ASSERT_EQ(requests.Count(), 1u);
    EXPECT_EQ(requests.got[0].Word(1), uint32_t(gunner->GetObjectId()));
    EXPECT_TRUE(requests.got[0].flags[2]);
    EXPECT_EQ(sent.flushes, std::vector<bool>{true}) << "a breach goes out at once";
    EXPECT_EQ(door->hitPoints, 30.0f); // a heavy door loses nothing to bullets
    SimTicks(21);
    EXPECT_TRUE(door->open);
    sim->UnregisterController(gunner);
    env.objects->DeleteGameObject(gunner->GetObjectId());
}

} // namespace
