#include "sim/OrlSimulationMgr.h"

#include <gtest/gtest.h>

#include "scene/HvSceneInterface.h"
#include "world/HvSimMAPLoader.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "SimTestEnv.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvGameMessageMgr.h"
#include "display/OrlDisplayMgr.h"
#include "sim/OrlSimDataMgr.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

namespace {

std::vector<std::string>* g_calls = nullptr;

// A ground vehicle stand-in (class 71): the manager lists it on creation and
// queues it on deletion and detachment. Notes its runs by name.
class Runner : public OrlSimController {
public:
    static constexpr uint16_t kClassId = 71;
    static inline int live = 0;
    static HvObject* Make() { return new Runner; }
    Runner() { ++live; }
    ~Runner() override { --live; }
    uint16_t GetTypeId() const override { return kClassId; }
    void InitFromMessage(HvGameMessage* message) override
    {
        if (message) name = HvString(std::string("r").append(std::to_string(message->GetParamU32(0))).c_str());
    }
    void Update() override
    {
        if (g_calls) g_calls->push_back(name.CStr());
    }
    // Stands for the map's objects, which a quick restart keeps.
    bool StaysOnRestart() const override { return stays; }
    bool stays = true;
};

class OrlSimulationMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls = &calls;
        Runner::live = 0;
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        states->SetState(0x06000000);
        sim = OrlSimulationMgr::GetInstance();
        ASSERT_EQ(sim->Initialize(), 0);
        // After the manager's own classes, so the stand-in takes the real
        // ground vehicle's place.
        env.classes->Register(Runner::kClassId, &Runner::Make);
        sim->InitMission(false);
        env.clock->frameTime = 0.02f;
    }
    void TearDown() override
    {
        sim->Release();
        states->Release();
        g_calls = nullptr;
    }
    void Make(int32_t id) { SimTestEnv::Create(Runner::kClassId, id, 0, id); }
    void MapLoaded() { env.router->PostAndRelease(HvGameMessage::Create(55)); }
    void Tick()
    {
        calls.clear();
        sim->Update();
    }

    LogCapture capture;
    SimTestEnv env;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    std::vector<std::string> calls;
};

TEST_F(OrlSimulationMgrTest, RegistrationTablesHoldTheManagersMessagesAndClasses)
{
    std::set<uint16_t> ids;
    for (const auto& e : OrlSimulationMgr::kMessages) ids.insert(e.id);
    EXPECT_EQ(ids.size(), 56u);
    EXPECT_EQ(OrlSimulationMgr::kMessages[0].id, 116);
    EXPECT_EQ(OrlSimulationMgr::kMessages[55].id, 465);
    std::set<uint16_t> classes;
    for (const auto& e : OrlSimulationMgr::kClasses) classes.insert(e.id);
    EXPECT_EQ(classes.size(), 30u);
    for (uint16_t id : {57, 58, 59, 67, 166, 167, 173, 174}) EXPECT_EQ(classes.count(id), 1u) << id;

    // Every built handler is registered with the router.
    for (const auto& e : OrlSimulationMgr::kMessages) {
        if (e.handler) {
            EXPECT_GE(env.router->CountProcessors(e.id), 1) << e.id;
        }
    }
    EXPECT_GE(env.router->CountProcessors(148), 1);
    // Classes 59 and 67 both make a plain simulated object.
    for (uint16_t id : {59, 67}) {
        HvObject* made = env.classes->Create(id);
        OrlSimController* c = dynamic_cast<OrlSimController*>(made);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(c->GetTypeId(), OrlSimController::kClassId);
        made->Release();
    }
    EXPECT_EQ(sim->SetHumanDetailLevel(2), 2);
    EXPECT_EQ(sim->GetRecordFlag(), 0);
    EXPECT_EQ(sim->GetValue32(), -1);
    EXPECT_EQ(sim->GetGameObjectMgr(), env.objects);
    EXPECT_EQ(sim->GetSimDataMgr()->ready, 1);
    EXPECT_STREQ(sim->GetSimDataMgr()->GetName(), "Sim Data Manager");
    EXPECT_EQ(sim->GetSimDataMgr()->GetTypeId(), 51);
    EXPECT_STREQ(env.objects->GetName(), "Object Manager");
    EXPECT_EQ(env.objects->GetTypeId(), 37);
}

// While the manager lives, the polygon models' mirrored groups ask the
// display's surface table for their surface.
TEST_F(OrlSimulationMgrTest, InstallsTheDisplaysSurfaceLookupAsThePolygonGroupHook)
{
    EXPECT_EQ(GetPolygonGroupHook(), OrlDisplayMgr::GetMaterialLookup());
    sim->Release();
    EXPECT_EQ(GetPolygonGroupHook(), nullptr);
    sim = OrlSimulationMgr::GetInstance();
    ASSERT_EQ(sim->Initialize(), 0);
}

// The initialisation hands the published scene interface the polygon-model
// factory, which reads the models' collision geometry from then on, and the
// polygon models the display's render parts.
// Damage points and requests are only recorded: the first kMaxDamageRecords
// of each kind, the rest counted, all forgotten when a mission starts.
TEST_F(OrlSimulationMgrTest, DamagePointsAndRequestsAreRecordedBoundedAndClearedPerMission)
{
    HvSimRoom* room = reinterpret_cast<HvSimRoom*>(uintptr_t(0x40));
    sim->AddDamageRequest(HvString("damage(3)"), room, HvVector3(1, 2, 3));
    sim->AddDamagePoint(HvString("damage_door"), 7, HvVector3(4, 5, 6));
    ASSERT_EQ(sim->DamageRequests().size(), 1u);
    ASSERT_EQ(sim->DamagePoints().size(), 1u);
    EXPECT_STREQ(sim->DamageRequests()[0].name.CStr(), "damage(3)");
    EXPECT_EQ(sim->DamageRequests()[0].room, room);
    EXPECT_EQ(sim->DamageRequests()[0].position, HvVector3(1, 2, 3));
    EXPECT_STREQ(sim->DamagePoints()[0].name.CStr(), "damage_door");
    EXPECT_EQ(sim->DamagePoints()[0].group, 7u);
    EXPECT_EQ(sim->DamagePoints()[0].position, HvVector3(4, 5, 6));
    for (size_t i = 1; i < OrlSimulationMgr::kMaxDamageRecords + 5; ++i)
        sim->AddDamageRequest(HvString("damage"), nullptr, HvVector3(0, 0, 0));
    EXPECT_EQ(sim->DamageRequests().size(), OrlSimulationMgr::kMaxDamageRecords);
    EXPECT_EQ(sim->DroppedDamageRecords(), 5u);
    EXPECT_EQ(sim->DamagePoints().size(), 1u) << "the two kinds are bounded apart";
    for (const bool quick : {false, true}) {
        sim->AddDamagePoint(HvString("damage"), 0, HvVector3(0, 0, 0));
        sim->InitMission(quick);
        EXPECT_TRUE(sim->DamageRequests().empty()) << quick;
        EXPECT_TRUE(sim->DamagePoints().empty()) << quick;
        EXPECT_EQ(sim->DroppedDamageRecords(), 0u) << quick;
    }
}

TEST_F(OrlSimulationMgrTest, HandsTheSceneInterfaceThePolygonModelFactory)
{
    HvSceneInterface* before = HvSceneInterface::Get();
    HvSceneInterface scene;
    HvSceneInterface::Publish(&scene);
    sim->Release();
    sim = OrlSimulationMgr::GetInstance();
    ASSERT_EQ(sim->Initialize(), 0);
    EXPECT_EQ(scene.GetHooks().builder, &HvBuildPolygonModel);
    // The mirrored groups' render parts are the display's while it lives.
    EXPECT_EQ(GetPolygonModelParts(), OrlDisplayMgr::GetPolygonParts());
    sim->Release();
    EXPECT_EQ(GetPolygonModelParts(), nullptr);
    sim = OrlSimulationMgr::GetInstance();
    ASSERT_EQ(sim->Initialize(), 0);
    HvSceneInterface::Publish(before);
}

TEST_F(OrlSimulationMgrTest, TheTickRunsListedControllersInCreationOrderSkippingDetachedOnes)
{
    Make(4);
    Make(1);
    Make(2);
    env.objects->SetReplication(true);
    Tick(); // the map is not loaded yet: nothing
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(sim->IsMissionRunning());
    MapLoaded();
    Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"r4", "r1", "r2"}));
    EXPECT_TRUE(sim->IsMissionRunning());
    EXPECT_FALSE(sim->HasReadyNotice());
    Tick();
    EXPECT_TRUE(sim->HasReadyNotice());
    SimTestEnv::Send(336, 1); // detached: skipped from the next walk on
    Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"r4", "r2"}));
    // With replication off the objects do not run.
    env.objects->SetReplication(false);
    Tick();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(sim->FindControllerByName(HvString("r2")), env.objects->FindSimController(2));
    EXPECT_EQ(sim->FindControllerByName(HvString("r9")), nullptr);
}

TEST_F(OrlSimulationMgrTest, AZeroFrameStepRunsNothingNotEvenTheObjectManager)
{
    Make(3);
    env.objects->SetReplication(true);
    MapLoaded();
    SimTestEnv::Send(71, 3);
    for (float step : {0.0f, 0.000001f, -0.000001f}) {
        env.clock->frameTime = step;
        Tick();
        EXPECT_TRUE(calls.empty()) << step;
        EXPECT_EQ(env.objects->GetDeferredCount(), 1) << step;
        EXPECT_EQ(sim->GetPendingDeletionCount(), 1) << step;
    }
    env.clock->frameTime = -0.02f;
    Tick();
    EXPECT_EQ(env.objects->GetDeferredCount(), 0);
}

TEST_F(OrlSimulationMgrTest, AQueuedDeletionStillRunsThatTickAndIsGoneFromTheNext)
{
    Make(1);
    Make(2);
    env.objects->SetReplication(true);
    MapLoaded();
    SimTestEnv::Send(71, 1);
    EXPECT_EQ(sim->GetPendingDeletionCount(), 1);
    Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(sim->GetPendingDeletionCount(), 0);
    EXPECT_EQ(env.objects->GetGameObject(1), nullptr);
    EXPECT_EQ(Runner::live, 1);
    EXPECT_EQ(sim->FindControllerByName(HvString("r1")), nullptr);
    Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"r2"}));

    // A detachment takes the object out of its room; it stays listed.
    SimTestEnv::Send(425, 2);
    EXPECT_EQ(sim->GetPendingDetachmentCount(), 1);
    Tick();
    EXPECT_EQ(sim->GetPendingDetachmentCount(), 0);
    EXPECT_EQ(env.objects->FindSimController(2)->room, nullptr);
    Tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"r2"}));
}

TEST_F(OrlSimulationMgrTest, UnregisteringOneOfTwoEqualNamesKeepsTheOthersEntry)
{
    // Two objects of one name: removing the second must not free the first's slot.
    Make(1);
    Make(2);
    OrlSimController* first = env.objects->FindSimController(1);
    OrlSimController* second = env.objects->FindSimController(2);
    second->name = first->name; // listed under "r2" and renamed: an unlisted name finds nothing
    sim->UnregisterController(second);
    EXPECT_EQ(sim->FindControllerByName(HvString("r1")), first);
    EXPECT_EQ(sim->FindControllerByName(HvString("r2")), second); // its own slot still names it

    OrlSimController* a = new OrlSimController(HvString("twin"));
    OrlSimController* b = new OrlSimController(HvString("twin"));
    sim->RegisterController(a);
    sim->RegisterController(b);
    a->Release();
    b->Release(); // the list holds both now
    EXPECT_EQ(sim->FindControllerByName(HvString("twin")), a);
    sim->UnregisterController(b); // b is freed here
    EXPECT_EQ(sim->FindControllerByName(HvString("twin")), a);
    sim->UnregisterController(a);
    EXPECT_EQ(sim->FindControllerByName(HvString("twin")), nullptr);
}

TEST_F(OrlSimulationMgrTest, ScheduledExplosionsFireInOrderOnGameTime)
{
    env.objects->SetReplication(true);
    MapLoaded();
    env.clock->gameTime = 10.0f;
    sim->ScheduleExplosion(-1.0f, 1, HvVector3(0, 0, 0), nullptr);
    sim->ScheduleExplosion(-1.0f, 2, HvVector3(0, 0, 0), nullptr);
    sim->ScheduleExplosion(5.0f, 3, HvVector3(0, 0, 0), nullptr);
    Tick();
    EXPECT_EQ(sim->GetExplosionStamp(), 2u);
    EXPECT_EQ(sim->GetScheduledExplosionCount(), 1);
    sim->ScheduleExplosion(0.0f, 4, HvVector3(0, 0, 0), nullptr);
    Tick();
    EXPECT_EQ(sim->GetExplosionStamp(), 3u);
    env.clock->gameTime = 15.0f;
    Tick();
    EXPECT_EQ(sim->GetExplosionStamp(), 4u);
    EXPECT_EQ(sim->GetScheduledExplosionCount(), 0);
    sim->InitMission(false);
    EXPECT_EQ(sim->GetExplosionStamp(), 0u);
}

TEST_F(OrlSimulationMgrTest, EnvironmentMessagesAndTheSaveOfTheObjects)
{
    HvGameMessage* w = HvGameMessage::Create(113);
    w->AddParam(HvFloat::Create(0.75f));
    env.router->PostAndRelease(w);
    EXPECT_EQ(sim->GetWeatherValue(), 0.75f);
    HvGameMessage* f = HvGameMessage::Create(115);
    f->AddParam(HvBool::Create(true));
    env.router->PostAndRelease(f);
    EXPECT_EQ(sim->GetEnvironmentFlag(), 1);
    EXPECT_TRUE(sim->AreLightsOn()) << "the night flag puts the headlights on";
    HvGameMessage* day = HvGameMessage::Create(115);
    day->AddParam(HvBool::Create(false));
    env.router->PostAndRelease(day);
    EXPECT_FALSE(sim->AreLightsOn());
    sim->SetLightsOn(true);
    EXPECT_EQ(sim->GetEnvironmentFlag(), 1);

    Make(0);
    std::ostringstream viaSim, viaObjects;
    sim->Write(viaSim);
    env.objects->Write(viaObjects);
    // The objects first; the manager's own part follows them.
    ASSERT_GT(viaSim.str().size(), viaObjects.str().size());
    EXPECT_EQ(viaSim.str().substr(0, viaObjects.str().size()), viaObjects.str());
    EXPECT_GT(viaObjects.str().size(), 8u);

    // A quick restart keeps the objects and the map; a full one (the game
    // manager's runnable reset) deletes them and clears the map-loaded flag.
    MapLoaded();
    EXPECT_TRUE(sim->IsMapLoaded());
    sim->Reset(true);
    EXPECT_EQ(Runner::live, 1);
    EXPECT_TRUE(sim->IsMapLoaded());
    sim->Reset(false);
    EXPECT_EQ(Runner::live, 0);
    EXPECT_FALSE(sim->IsMapLoaded());
    EXPECT_EQ(sim->GetTransferSwitch(), 1);
}

} // namespace

namespace {

TEST(OrlSimDataMgrTest, InitializeSetsReadyAndPassesTheStartUpsResultOn)
{
    ASSERT_EQ(HvGameMessageMgr::Existing(), nullptr); // no router: the start-up fails
    OrlSimDataMgr* data = OrlSimDataMgr::GetInstance();
    EXPECT_EQ(data, OrlSimDataMgr::GetInstance());
    EXPECT_EQ(data->ready, 0);
    EXPECT_NE(data->Initialize(), 0);
    EXPECT_EQ(data->ready, 1);
    EXPECT_FALSE(data->IsInitialized());
    data->Release();
    EXPECT_EQ(OrlSimDataMgr::Existing(), nullptr);
}

} // namespace

namespace {

// Message 148 as a peer sends it: its map identity, from the given player.
void MapCheck(OrlSimulationMgr& sim, uint32_t identity, uint8_t sender)
{
    HvGameMessage* m = HvGameMessage::Create(148);
    m->AddParam(HvULong::Create(identity));
    m->SetSender(sender);
    sim.HandleMapCheck(m);
    m->Release();
}

} // namespace

TEST_F(OrlSimulationMgrTest, MapCheckAnswersADifferentMapOnlyInAMultiplayerGame)
{
    HvSimScene* scene = HvSimScene::Get(); // the manager's start-up made it
    ASSERT_NE(scene, nullptr);
    scene->mapIdentity = 0x1234;
    MessageRecorder mismatch(149), differs(81);
    struct Row {
        bool multiplayer;
        uint32_t identity;
        int expected;
    } rows[] = {{false, 0x9999, 0}, {true, 0x1234, 0}, {true, 0x9999, 1}};
    for (const Row& r : rows) {
        mismatch.count = differs.count = 0;
        env.rules->multiplayer = r.multiplayer;
        MapCheck(*sim, r.identity, 0);
        EXPECT_EQ(mismatch.count, r.expected) << r.multiplayer << " " << r.identity;
        EXPECT_EQ(differs.count, r.expected) << r.multiplayer << " " << r.identity;
    }
    // A message without its parameter is ignored.
    mismatch.count = 0;
    HvGameMessage* empty = HvGameMessage::Create(148);
    sim->HandleMapCheck(empty);
    empty->Release();
    EXPECT_EQ(mismatch.count, 0);
}

TEST_F(OrlSimulationMgrTest, TheFirstRunningTickOfAMultiplayerGameAnnouncesTheMap)
{
    HvSimScene* scene = HvSimScene::Get();
    ASSERT_NE(scene, nullptr);
    scene->mapIdentity = 77;
    env.objects->SetReplication(true);
    env.rules->multiplayer = true;
    MessageRecorder running(171), mismatch(149), status(505), back(22), notice(94);
    MapLoaded();
    Tick();
    EXPECT_EQ(running.count, 1);
    EXPECT_EQ(mismatch.count, 0) << "our own identity reaches us and matches";
    EXPECT_EQ(status.count + notice.count, 0) << "the notices wait for the second tick";
    Tick();
    EXPECT_EQ(running.count, 1) << "only the first running tick";
    // The second: the status line, and from the server the opening notice;
    // the leader's soldier only with a known subject (none here).
    EXPECT_EQ(status.count, 1);
    EXPECT_EQ(notice.count, 1);
    EXPECT_EQ(back.count, 0);
    EXPECT_TRUE(sim->HasReadyNotice());
    Tick();
    EXPECT_EQ(status.count, 1) << "once a mission";
    EXPECT_EQ(notice.count, 1);
}
