// The mission loading chain on the sample content: mission, environment,
// map and organisation in order, the force placed in the mission's insertion
// zone, and each refusal undoing the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "FakeSessionRules.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "VehicleGame.h"
#include "core/PathMapper.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/InventoryItem.h"
#include "data/SetupFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMgr.h"
#include "framework/HvGameStateMgr.h"
#include "world/IOrlAIMgr.h"
#include "sim/ISimMissionScript.h"
#include "sim/ISimRatingRules.h"
#include "sim/tests/RatingRulesStub.h"
#include "sim/props/SimDoor.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvPartitionGroup.h"
#include "testing/SampleContent.h"
#include "testsupport/TempFolder.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

// A soldier stand-in (class 57), lighter than the soldier: it takes its name and
// place from the initialisation message 326 and stands in the world there.
class Soldier : public OrlSimController {
public:
    static inline int live = 0;
    static HvObject* Make() { return new Soldier; }
    Soldier() { ++live; }
    ~Soldier() override { --live; }
    uint16_t GetTypeId() const override { return 57; }
    void InitFromMessage(HvGameMessage* m) override
    {
        if (!m) return;
        name = HvString(m->GetParam(0)->AsStr());
        const float* p = m->GetParam(2)->AsFloat3();
        worldCentre = HvVector3(p[0], p[1], p[2]);
        positionDirty = transformDirty = 0;
        PlaceInWorld();
    }
    void Update() override { ++ticks; }
    int ticks = 0;
};

// Records the ids of the chain's messages in the order they are posted.
struct Order {
    explicit Order(std::vector<uint16_t> watched) : ids(std::move(watched))
    {
        for (uint16_t id : ids)
            OrlMessageMgr::GetInstance()->RegisterProcessor(
                id, new HvGameMessageHandler<Order>(this, &Order::On), 100, true);
    }
    ~Order()
    {
        for (uint16_t id : ids) OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this);
    }
    void On(HvGameMessage* m)
    {
        seen.push_back(m->GetId());
        if (m->GetId() == 122) resets.push_back(m->GetParam(0)->AsBool());
    }
    std::vector<uint16_t> ids;
    std::vector<uint16_t> seen;
    std::vector<bool> resets;
};

// The game manager's part of the chain: 122 restarts every manager.
struct ResetRelay {
    ResetRelay()
    {
        OrlMessageMgr::GetInstance()->RegisterProcessor(
            HvGameMgr::kMsgReset, new HvGameMessageHandler<ResetRelay>(this, &ResetRelay::On), 0, true);
    }
    ~ResetRelay() { OrlMessageMgr::GetInstance()->UnregisterProcessor(HvGameMgr::kMsgReset, this); }
    void On(HvGameMessage* m) { OrlSimulationMgr::GetInstance()->Reset(m->GetParam(0)->AsBool()); }
};

class MissionLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Soldier::live = 0;
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        states->SetState(0x06000000);
        data = OrlDataMgr::GetInstance();
        UseFolder(kData);
        sim = OrlSimulationMgr::GetInstance();
        ASSERT_EQ(sim->Initialize(), 0);
        // After the manager's own registrations, so the stand-in is made in
        // place of the soldier class.
        env.classes->Register(57, &Soldier::Make);
        sim->InitMission(false);
        env.clock->frameTime = 0.02f;
        env.objects->SetReplication(true);
        g_HvRandom.Seed(42);
    }
    void TearDown() override
    {
        sim->Release();
        data->Release();
        states->Release();
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    void UseFolder(const std::string& folder)
    {
        HvFileData::DestroyGlobal();
        core::SetGameFolder(folder);
        HvFileData::CreateGlobal();
    }
    void Load(const char* mission, const char* toe = "mission\\training.toe")
    {
        sim->SetCommandLineTOE(HvString(toe));
        HvGameMessage* m = HvGameMessage::Create(116);
        m->AddParam(HvStr::Create(HvString(mission)));
        env.router->PostAndRelease(m);
    }
    std::vector<Soldier*> Soldiers()
    {
        std::vector<Soldier*> out;
        for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
             c = c->GetNextObject())
            if (Soldier* s = dynamic_cast<Soldier*>(c)) out.push_back(s);
        return out;
    }
    // Nothing of a failed chain is left.
    void ExpectNothingMade()
    {
        EXPECT_FALSE(sim->IsMapLoaded());
        EXPECT_EQ(HvSimScene::Get() ? HvSimScene::Get()->rooms.Count() : 0, 0);
        EXPECT_EQ(HvMapRoot::Get(), nullptr);
        EXPECT_EQ(Soldier::live, 0);
        EXPECT_EQ(sim->GetListHead()->GetNextObject(), sim->GetListTail());
    }

    // The map load writes the scene cache under the per-user cache folder.
    testsupport::TempHome home{"corvane-missionload"};
    LogCapture capture;
    SimTestEnv env;
    ResetRelay relay;
    mapfiletest::LoaderRig rig; // the display's model cache the map loader fills
    // Nodes the tests hand to the node scan: they outlive the objects made of them.
    std::vector<std::unique_ptr<HvNode>> nodes;
    HvGameStateMgr* states = nullptr;
    OrlDataMgr* data = nullptr;
    OrlSimulationMgr* sim = nullptr;
};

// A state manager whose command line named a mission and an organisation file.
class CommandLineStates : public HvGameStateMgr {
public:
    HvString GetCommandLineMission() const override { return HvString("mission\\yard.mis"); }
    HvString GetCommandLineTOE() const override { return HvString("mission\\training.toe"); }
};

TEST_F(MissionLoadTest, ACommandLineMissionStartsAtTheFirstMissionTick)
{
    states->Release();
    states = new CommandLineStates;
    HvGameStateMgr::Publish(states);
    states->SetFlags(HvGameStateMgr::kFlagMission | HvGameStateMgr::kFlagToe, true);

    // Outside a mission state nothing starts.
    states->SetState(0x01000000);
    Order order({383, 116, 118});
    sim->Update();
    EXPECT_TRUE(order.seen.empty());

    states->SetState(0x06011A00);
    sim->Update();
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    EXPECT_EQ(order.seen, (std::vector<uint16_t>{383, 116, 118}));
    EXPECT_FALSE(states->HasFlags(HvGameStateMgr::kFlagMission));
    EXPECT_FALSE(states->HasFlags(HvGameStateMgr::kFlagToe)); // the load took the organisation file
    EXPECT_EQ(Soldiers().size(), 4u);

    // Started once: later ticks send nothing more.
    sim->Update();
    EXPECT_EQ(order.seen.size(), 3u);
}

// The command line's "voxeltest" option retimes the map's partitions once
// the map is loaded and writes the report to the per-user state folder.
TEST_F(MissionLoadTest, TheVoxelTestFlagRetimesThePartitionsAfterTheMapLoad)
{
    const std::string keep = rig.Write("keep", "");
    const std::string home = keep.substr(0, keep.rfind('/'));
    const char* before = std::getenv("CORVANE_HOME");
    const std::string saved = before ? before : "";
    setenv("CORVANE_HOME", home.c_str(), 1);
    const float indoor = HvIndoorCellSize(), outdoor = HvOutdoorCellSize();
    states->SetFlags(HvGameStateMgr::kFlagVoxelTest, true);
    sim->SetVoxelTestParameters(2.0f, 1.0f, 4.0f, 2.0f, 2, 20, 0);
    Load("mission\\yard.mis");
    const bool loaded = sim->IsMapLoaded();
    std::ifstream report(home + "/state/voxeltest.txt");
    std::string first;
    std::getline(report, first);
    if (before) setenv("CORVANE_HOME", saved.c_str(), 1);
    else unsetenv("CORVANE_HOME");
    HvIndoorCellSize() = indoor;
    HvOutdoorCellSize() = outdoor;
    ASSERT_TRUE(loaded) << LogCapture::Text();
    EXPECT_EQ(first, "Voxel Performance Test");
    EXPECT_EQ(sim->GetVoxelTestResults().Count(), HvSimScene::Get()->rooms.Count());
}

// The force's count message names the rules' first soldier to observe, so
// an observer's first view is that soldier; with no rules installed, none.
TEST_F(MissionLoadTest, TheForceCountNamesTheFirstSoldierToObserve)
{
    struct Counts {
        std::vector<std::pair<uint16_t, int32_t>> seen;
        void On(HvGameMessage* m) { seen.emplace_back(m->GetParam(0)->AsUShort(), m->GetParam(1)->AsLong()); }
    };
    for (const int32_t observee : {-2, -1, 5, 1234}) {
        std::unique_ptr<FakeSessionRules> session;
        if (observee != -2) {
            session = std::make_unique<FakeSessionRules>();
            session->initialObservee = observee;
        }
        Counts counts;
        OrlMessageMgr::GetInstance()->RegisterProcessor(376, new HvGameMessageHandler<Counts>(&counts, &Counts::On),
                                                        100, true);
        Load("mission\\yard.mis");
        OrlMessageMgr::GetInstance()->UnregisterProcessor(376, &counts);
        ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
        ASSERT_EQ(counts.seen.size(), 1u) << observee;
        EXPECT_EQ(counts.seen[0].first, 4u);
        EXPECT_EQ(counts.seen[0].second, observee == -2 ? -1 : observee);
    }
}

TEST_F(MissionLoadTest, TheSampleMissionLoadsInOrderAndItsForceStandsInTheStartZone)
{
    Order order({116, 117, 122, 120, 109, 113, 115, 118, 141, 142, 143, 69, 144, 376, 94});
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();

    // The chain: mission, environment, reset, map, the environment's notices,
    // then the organisation's company, platoon and teams with their soldiers.
    const auto first = [&](uint16_t id) {
        return std::find(order.seen.begin(), order.seen.end(), id) - order.seen.begin();
    };
    EXPECT_LT(first(116), first(117));
    EXPECT_LT(first(117), first(122));
    EXPECT_LT(first(122), first(120));
    EXPECT_LT(first(120), first(109));
    EXPECT_LT(first(109), first(118));
    EXPECT_LT(first(118), first(141));
    EXPECT_LT(first(141), first(142));
    EXPECT_LT(first(142), first(143));
    // The map's own objects (its door and pane) are made while it loads;
    // the soldiers after their teams.
    const auto soldier = std::find(order.seen.begin() + first(143), order.seen.end(), 69) - order.seen.begin();
    EXPECT_LT(first(122), first(69));
    EXPECT_LT(first(69), first(141));
    EXPECT_LT(soldier, std::ptrdiff_t(order.seen.size()));
    EXPECT_LT(soldier, first(376));
    EXPECT_EQ(std::count(order.seen.begin(), order.seen.end(), 143), 2);
    EXPECT_EQ(std::count(order.seen.begin(), order.seen.end(), 144), 4);
    ASSERT_EQ(order.resets.size(), 1u);
    EXPECT_FALSE(order.resets[0]); // a new map: the full restart

    HvSimScene* scene = HvSimScene::Get();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->rooms.Count(), 4);
    HvSimRoom* yard = scene->FindRoomByName(HvString("1"));
    const std::vector<Soldier*> soldiers = Soldiers();
    ASSERT_EQ(soldiers.size(), 4u) << LogCapture::Text();
    EXPECT_EQ(sim->GetForceMemberCount(), 4);
    EXPECT_NE(sim->FindControllerByName(HvString("Red 1")), nullptr);
    EXPECT_NE(sim->FindControllerByName(HvString("Blue 2")), nullptr);
    for (Soldier* s : soldiers) {
        const HvVector3 p = s->WorldCentre();
        EXPECT_EQ(s->room, yard) << s->name.CStr();
        EXPECT_GE(p.x, 5.0f);
        EXPECT_LE(p.x, 10.0f);
        EXPECT_GE(p.y, 2.5f);
        EXPECT_LE(p.y, 7.5f);
        EXPECT_NEAR(p.z, 0.01f, 1e-4f); // on the ground, lifted by 0.01
    }

    // Headless: the mission runs 600 ticks with every soldier in its room
    // (replication is switched on at the start of play, message 73).
    env.objects->SetReplication(true);
    for (int i = 0; i < 600; ++i) sim->Update();
    EXPECT_TRUE(sim->IsMissionRunning());
    for (Soldier* s : Soldiers()) {
        EXPECT_EQ(s->ticks, 600) << s->name.CStr();
        EXPECT_EQ(s->room, yard);
    }
}

// The building mission: both of its four-man teams stand where it puts them
// (Blue in the building's rooms, Red in the yard) beside the organisation's
// four, and its waypoint of kind 2 becomes the one demolition point.
TEST_F(MissionLoadTest, TheBuildingMissionPlacesItsTeamsAndItsDemolitionPoint)
{
    Load("mission\\building.mis");
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    const std::vector<Soldier*> soldiers = Soldiers();
    ASSERT_EQ(soldiers.size(), 12u) << LogCapture::Text();
    int32_t indoors = 0;
    for (Soldier* s : soldiers) {
        const std::string name = s->name.CStr();
        if (name.rfind("Holder ", 0) == 0) {
            ASSERT_NE(s->room, nullptr) << name;
            EXPECT_FALSE(s->room->IsOutdoor()) << name;
            ++indoors;
        }
    }
    EXPECT_EQ(indoors, 4);
    // The organisation's four start on the yard within sight of the fight:
    // every soldier of both teams is within eighty metres (the mission lets
    // a soldier see a hundred), none of them closer than ten.
    int32_t players = 0;
    for (Soldier* p : soldiers) {
        const std::string name = p->name.CStr();
        if (name.rfind("Holder ", 0) == 0 || name.rfind("Stormer ", 0) == 0) continue;
        ++players;
        ASSERT_NE(p->room, nullptr) << name;
        EXPECT_TRUE(p->room->IsOutdoor()) << name;
        for (Soldier* s : soldiers) {
            const std::string other = s->name.CStr();
            if (other.rfind("Holder ", 0) != 0 && other.rfind("Stormer ", 0) != 0) continue;
            HvVector3 d = s->WorldCentre() - p->WorldCentre();
            d.z = 0;
            EXPECT_LT(d.Length(), 80.0f) << name << " to " << other;
            EXPECT_GT(d.Length(), 10.0f) << name << " to " << other;
        }
    }
    EXPECT_EQ(players, 4);
    EXPECT_EQ(sim->GetKind2PointCount(), 1);
    HvVector3 point;
    ASSERT_TRUE(sim->FindNearbyPoint(HvVector3(27, 107, 0), point, 5.0f));
    EXPECT_NEAR(point.x, 28.0f, 1e-4f);
    EXPECT_NEAR(point.y, 108.0f, 1e-4f);
    EXPECT_NEAR(point.z, 0.01f, 1e-4f); // on the floor, lifted
    EXPECT_FALSE(sim->FindNearbyPoint(HvVector3(5, 90, 0), point, 5.0f));
}

// Every mission the game ships starts: its environment, its map and its
// organisation load, and its force stands on the map.
std::vector<std::string> SampleMissions()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kData + "/mission"))
        if (e.path().extension() == ".mis") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SampleMissionLoadTest : public MissionLoadTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SampleMissionLoadTest, TheMissionLoadsItsMapAndPlacesItsForce)
{
    const std::string mission = "mission\\" + GetParam();
    Load(mission.c_str());
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    EXPECT_EQ(LogCapture::Text().find("Could not load"), std::string::npos) << LogCapture::Text();
    ASSERT_NE(HvSimScene::Get(), nullptr);
    EXPECT_GT(HvSimScene::Get()->rooms.Count(), 0);
    EXPECT_FALSE(Soldiers().empty()) << LogCapture::Text();
}

INSTANTIATE_TEST_SUITE_P(GameData, SampleMissionLoadTest, ::testing::ValuesIn(SampleMissions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(MissionLoadTest, ASecondMissionOnTheSameMapRestartsQuicklyAndReusesTheScene)
{
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded());
    HvSimScene* scene = HvSimScene::Get();
    Order order({122, 120, 380});
    Load("mission\\yard.mis");
    EXPECT_TRUE(sim->IsMapLoaded());
    EXPECT_EQ(HvSimScene::Get(), scene);
    ASSERT_EQ(order.resets.size(), 1u);
    EXPECT_TRUE(order.resets[0]);
    EXPECT_EQ(std::count(order.seen.begin(), order.seen.end(), 380), 0);
}

TEST_F(MissionLoadTest, TheMapLoadBuildsTheSceneCacheAndTheNextFullLoadReadsIt)
{
    const std::string build = "HvSimScene::Build() - Loading room data from .MAP";
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    const HvSimScene* scene = HvSimScene::Get();
    ASSERT_NE(scene, nullptr);
    EXPECT_GT(scene->transitionLines.Count(), 0) << "the post-load steps ran";
    const std::string map = HvFileData::Get()->FindFile(HvString("maps\\training.map")).CStr();
    const std::string cache = HvSimScene::CacheFileName(map.c_str());
    EXPECT_EQ(cache.rfind(home.path, 0), 0u) << "under the per-user cache folder: " << cache;
    EXPECT_TRUE(std::filesystem::exists(cache));
    auto builds = [&] {
        const std::string text = LogCapture::Text();
        size_t n = 0;
        for (size_t at = text.find(build); at != std::string::npos; at = text.find(build, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(builds(), 1u);
    const int32_t lines = scene->transitionLines.Count();

    // A full restart drops the scene: the map loads again, from the cache.
    sim->InitMission(false);
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    EXPECT_EQ(builds(), 1u) << "the second load read the cache";
    EXPECT_EQ(HvSimScene::Get()->transitionLines.Count(), lines);

    // "-buildbinary" rebuilds whatever the cache holds.
    states->SetFlags(HvGameStateMgr::kFlagBuildBinary, true);
    sim->InitMission(false);
    Load("mission\\yard.mis");
    states->SetFlags(HvGameStateMgr::kFlagBuildBinary, false);
    HvSimScene::SetBuildBinary(false);
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    EXPECT_EQ(builds(), 2u);
}

TEST_F(MissionLoadTest, ABadStepLogsItsFileUndoesTheChainAndAGoodMissionThenLoadsClean)
{
    testsupport::TempFolder folder("corvane-missions");
    const std::filesystem::path root(folder.path);
    std::filesystem::create_directories(root / "maps");
    std::filesystem::create_directories(root / "mission");
    std::filesystem::copy_file(kData + "/maps/training.map", root / "maps" / "training.map");
    const auto put = [&](const std::string& name, const std::string& text) {
        std::ofstream(root / name, std::ios::binary) << text;
    };
    std::string mission = sample::YardMission();
    put("maps/training.env", sample::TrainingEnvironment());
    put("mission/yard.mis", mission);
    put("mission/training.toe", sample::TrainingOrganisation());
    std::string newer = mission;
    newer.replace(newer.find("2.000000"), 8, "2.010000");
    put("mission/newer.mis", newer);
    std::string noEnv = mission;
    noEnv.replace(noEnv.find("maps\\training.env"), 17, "maps\\nothere.env");
    put("mission/noenv.mis", noEnv);
    std::string env = sample::TrainingEnvironment();
    env.replace(env.find("maps\\training.map"), 17, "maps\\nothere.map");
    put("maps/nomap.env", env);
    std::string noMap = mission;
    noMap.replace(noMap.find("maps\\training.env"), 17, "maps\\nomap.env");
    put("mission/nomap.mis", noMap);
    UseFolder(folder.path);

    const struct {
        const char* mission;
        const char* toe;
        const char* line;
    } kCases[] = {
        {"mission\\missing.mis", "mission\\training.toe", "Could not load mission file mission\\missing.mis"},
        {"mission\\newer.mis", "mission\\training.toe",
         "more recent version of the game for this mission(mis) file: mission\\newer.mis"},
        {"mission\\noenv.mis", "mission\\training.toe", "Could not load environment file maps\\nothere.env"},
        {"mission\\nomap.mis", "mission\\training.toe", "SIMENGINE: LoadMap: Could not load map file maps\\nothere.map"},
        {"mission\\yard.mis", "mission\\missing.toe", "Could not load toe file mission\\missing.toe"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mission);
        LogCapture::Text().clear();
        MessageRecorder menu(HvGameMgr::kMsgReturnToMenu);
        Load(c.mission, c.toe);
        EXPECT_NE(LogCapture::Text().find(c.line), std::string::npos) << LogCapture::Text();
        EXPECT_EQ(menu.count, 1);
        ExpectNothingMade();
    }

    // After all that, the good mission loads as on a fresh start.
    Load("mission\\yard.mis");
    EXPECT_TRUE(sim->IsMapLoaded());
    EXPECT_EQ(Soldiers().size(), 4u) << LogCapture::Text();
}

TEST_F(MissionLoadTest, ListIdsThatNameNoEntryFailTheirLevelWithTheId)
{
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded());
    const int before = Soldier::live;
    SetupFile setup;
    SetupFileCompanyEntry company;
    company.name = HvString("C");
    company.platoonIds.Append(7);
    SetupFilePlatoonEntry platoon;
    platoon.vaskId = 7;
    platoon.name = HvString("P");
    platoon.teamIds.Append(8);
    SetupFileTeamEntry team;
    team.vaskId = 8;
    team.name = HvString("T");
    team.actorIds.Append(9);
    team.actorIds.Append(99); // no such actor
    SetupFileActorEntry actor;
    actor.vaskId = 9;
    actor.name = HvString("A");
    setup.platoons.Append(platoon);
    setup.teams.Append(team);
    setup.actors.Append(actor);

    LogCapture::Text().clear();
    EXPECT_FALSE(sim->CreateCompany(company, setup, true));
    EXPECT_NE(LogCapture::Text().find("Could not create human  (no actor of id 99)"), std::string::npos)
        << LogCapture::Text();
    EXPECT_NE(LogCapture::Text().find("Could not create fire team T"), std::string::npos);
    EXPECT_EQ(Soldier::live, before + 1); // the actor before the bad id was made

    company.platoonIds.Append(70);
    setup.teams[0].actorIds.SetSize(1);
    LogCapture::Text().clear();
    EXPECT_FALSE(sim->CreateCompany(company, setup, true));
    EXPECT_NE(LogCapture::Text().find("Could not create platoon  (no platoon of id 70)"), std::string::npos)
        << LogCapture::Text();
}

TEST_F(MissionLoadTest, ASoldierWithNoFloorUnderItsPlaceIsLoggedAndNotMade)
{
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded());
    const int before = Soldier::live;
    SetupFileActorEntry actor;
    actor.name = HvString("Lost");
    actor.hasPosition = 1;
    actor.position[0] = -500.0f; // setup points are (x, height, y)
    actor.position[2] = -500.0f;
    LogCapture::Text().clear();
    EXPECT_TRUE(sim->CreateSoldier(actor, 0, 0, 0, 0, true)); // its team goes on
    EXPECT_NE(LogCapture::Text().find("No floor under the place of soldier Lost"), std::string::npos);
    EXPECT_EQ(Soldier::live, before);

    // A fixed place on the platform keeps its place and heading.
    actor.name = HvString("Fixed");
    actor.position[0] = 90.0f;
    actor.position[1] = 3.0f;
    actor.position[2] = 10.0f;
    actor.facing = 0.5f;
    EXPECT_TRUE(sim->CreateSoldier(actor, 0, 0, 0, 1, false));
    OrlSimController* fixed = sim->FindControllerByName(HvString("Fixed"));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->WorldCentre(), HvVector3(90, 10, 3));
    EXPECT_EQ(fixed->level, HvSimScene::Get()->FindRoomByName(HvString("1"))->levels[1]);
}

TEST_F(MissionLoadTest, PlacementFallsBackToARandomFloorPointWhenTheZoneIsOutOfPlay)
{
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded());
    SetupFileZoneEntry zone;
    zone.corner0[0] = -600.0f, zone.corner0[2] = -600.0f;
    zone.corner1[0] = -590.0f, zone.corner1[2] = -590.0f;
    HvVector3 p;
    EXPECT_FALSE(sim->PlaceInZone(p, zone));
    float heading = 0.0f;
    sim->PlaceRandomly(p, heading);
    // The sample map has no path points: a floor triangle's centre, on a floor.
    EXPECT_NE(HvSimScene::Get()->FindLevelAtPoint(HvVector3(p.x, p.y, p.z + 1.0f)), nullptr);
    EXPECT_GE(heading, 0.0f);
    EXPECT_LE(heading, 6.2831855f);
}

TEST(SampleMissionContentTest, CommittedFilesMatchTheGenerator)
{
    for (const auto& [path, bytes] : {std::pair<std::string, std::string>{"mission/yard.mis", sample::YardMission()},
                                      {"mission/yard.scr", sample::YardScript()},
                                      {"mission/training.toe", sample::TrainingOrganisation()},
                                      {"mission/building.mis", sample::BuildingMission()},
                                      {"mission/reinforce.mis", sample::ReinforceMission()},
                                      {"mission/reinforce.scr", sample::ReinforceScript()},
                                      {"actor/rifleman.atr", sample::RiflemanActor()}}) {
        std::ifstream in(kData + "/" + path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(text == bytes) << path << " differs from the generator's: run script/make-sample-content";
    }
}

TEST_F(MissionLoadTest, ObjectTagsPickTheirClassAndPidWins)
{
    const struct {
        const char* name;
        uint16_t classId;
    } kCases[] = {{"crate", 0},           {"x<dyn>", 72},       {"<door>a", 76},     {"<adoor>", 76},
                  {"<pid><door>", 0},     {"<glass>", 78},      {"<target>", 81},    {"<spotlight>", 86},
                  {"<bird>", 166},        {"<manipobj>", 173}};
    for (const auto& c : kCases) EXPECT_EQ(OrlSimulationMgr::ObjectTagClass(HvString(c.name)), c.classId) << c.name;
}

// Messages with their parameters: numbers as 32-bit values, texts as texts.
struct Heard {
    struct Message {
        uint16_t id;
        std::vector<uint32_t> values;
        std::vector<std::string> texts;
    };
    explicit Heard(std::vector<uint16_t> watched) : ids(std::move(watched))
    {
        for (uint16_t id : ids)
            OrlMessageMgr::GetInstance()->RegisterProcessor(
                id, new HvGameMessageHandler<Heard>(this, &Heard::On), 100, true);
    }
    ~Heard()
    {
        for (uint16_t id : ids) OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this);
    }
    void On(HvGameMessage* m)
    {
        Message r{m->GetId(), {}, {}};
        for (int32_t i = 0; i < m->GetParamCount(); ++i) {
            const HvObject* v = m->GetParam(i);
            r.values.push_back(v->GetTypeId() == 4 ? uint32_t(uint8_t(v->AsChar())) : m->GetParamU32(i));
            r.texts.emplace_back(v->AsStr());
        }
        seen.push_back(r);
    }
    std::vector<Message> For(uint32_t objectId) const
    {
        std::vector<Message> out;
        for (const Message& m : seen)
            if (!m.values.empty() && m.values[0] == objectId) out.push_back(m);
        return out;
    }
    std::vector<uint16_t> ids;
    std::vector<Message> seen;
};

// The AI manager's side: what it was asked, with a refusal at one place.
struct RecordingAI : IOrlAIMgr {
    RecordingAI() { Install(this); }
    ~RecordingAI() override { Install(nullptr); }
    bool Note(std::string call)
    {
        calls.push_back(call);
        return call != refuse;
    }
    static std::string S(const HvString& s) { return s.CStr(); }
    bool CreateCompany(int32_t c, const HvString& n) override
    {
        return Note("company " + std::to_string(c) + " " + S(n));
    }
    bool CreatePlatoon(int32_t c, int32_t p, const HvString& n) override
    {
        return Note("platoon " + std::to_string(c) + "." + std::to_string(p) + " " + S(n));
    }
    bool CreateFireTeam(int32_t c, int32_t p, int32_t t, const HvString& n, bool autonomous) override
    {
        return Note("team " + std::to_string(c) + "." + std::to_string(p) + "." + std::to_string(t) + " " + S(n) +
                    (autonomous ? " autonomous" : " commanded"));
    }
    bool CreateSoldier(int32_t c, int32_t p, int32_t t, int32_t m, const HvString& n, int32_t id) override
    {
        soldierIds.push_back(id);
        return Note("soldier " + std::to_string(c) + "." + std::to_string(p) + "." + std::to_string(t) + "." +
                    std::to_string(m) + " " + S(n));
    }
    bool CreateGroundVehicle(int32_t c, int32_t v, const HvString& n, int32_t) override
    {
        return Note("ground vehicle " + std::to_string(c) + "." + std::to_string(v) + " " + S(n));
    }
    bool CreateAirVehicle(int32_t c, int32_t v, const HvString& n, int32_t) override
    {
        return Note("air vehicle " + std::to_string(c) + "." + std::to_string(v) + " " + S(n));
    }
    bool ReplaceSoldier(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t&) override { return false; }
    std::vector<std::string> calls;
    std::vector<int32_t> soldierIds;
    std::string refuse;
};

TEST_F(MissionLoadTest, EveryLevelOfTheForceGetsItsAIControllerInOrder)
{
    RecordingAI ai;
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    // The player's teams of the organisation are named, not "_Alpha" and the
    // like: the first one with soldiers makes the flag autonomous for good.
    EXPECT_EQ(ai.calls, (std::vector<std::string>{
                            "company 0 Training Company", "platoon 0.0 _Platoon 1", "team 0.0.0 Red autonomous",
                            "soldier 0.0.0.0 Red 1", "soldier 0.0.0.1 Red 2", "team 0.0.1 Blue autonomous",
                            "soldier 0.0.1.0 Blue 1", "soldier 0.0.1.1 Blue 2"}));
    for (int32_t id : ai.soldierIds) EXPECT_NE(env.objects->GetGameObject(id), nullptr) << id;

    // The commanded teams: "_Alpha" with soldiers keeps the flag clear in a
    // player's company, and an other company's teams are autonomous.
    SetupFile setup;
    SetupFileCompanyEntry company;
    company.name = HvString("Player");
    company.platoonIds.Append(7);
    SetupFilePlatoonEntry platoon;
    platoon.vaskId = 7;
    platoon.name = HvString("P");
    platoon.teamIds.Append(8);
    SetupFileTeamEntry team;
    team.vaskId = 8;
    team.name = HvString("_Alpha");
    team.actorIds.Append(9);
    SetupFileActorEntry actor;
    actor.vaskId = 9;
    actor.name = HvString("A");
    setup.platoons.Append(platoon);
    setup.teams.Append(team);
    setup.actors.Append(actor);
    ai.calls.clear();
    EXPECT_TRUE(sim->CreateCompany(company, setup, true));
    EXPECT_EQ(ai.calls[2], "team 1.0.0 _Alpha commanded");
    ai.calls.clear();
    EXPECT_TRUE(sim->CreateCompany(company, setup, false));
    EXPECT_EQ(ai.calls[2], "team 2.0.0 _Alpha autonomous");
}

TEST_F(MissionLoadTest, ARefusedControllerStopsItsLevelWithItsLine)
{
    const struct {
        const char* refuse;
        std::vector<const char*> lines;
        int soldiers;
    } kCases[] = {
        {"company 0 Training Company", {"Could not create company AI for company Training Company"}, 0},
        {"platoon 0.0 _Platoon 1",
         {"Could not create platoon AI for platoon _Platoon 1", "Could not create company Training Company"}, 0},
        {"team 0.0.1 Blue autonomous",
         {"Could not create fire team AI for team Blue", "Could not create platoon _Platoon 1"}, 2},
        // The soldier the AI refused stays; his team stops.
        {"soldier 0.0.0.0 Red 1", {"Could not create human Red 1", "Could not create fire team Red"}, 1},
    };
    for (const auto& c : kCases) {
        RecordingAI ai;
        ai.refuse = c.refuse;
        LogCapture::Text().clear();
        Load("mission\\yard.mis");
        ASSERT_TRUE(sim->IsMapLoaded()) << c.refuse;
        for (const char* line : c.lines)
            EXPECT_NE(LogCapture::Text().find(line), std::string::npos) << c.refuse << ": " << line;
        EXPECT_EQ(int(Soldiers().size()), c.soldiers) << c.refuse;
    }
}

TEST_F(MissionLoadTest, EachSoldierGetsTheKitOfItsActorEntry)
{
    Heard heard({342, 123, 379, 198});
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    const std::vector<Soldier*> soldiers = Soldiers();
    ASSERT_EQ(soldiers.size(), 4u);
    for (Soldier* s : soldiers) {
        const std::vector<Heard::Message> kit = heard.For(uint32_t(s->GetObjectId()));
        ASSERT_EQ(kit.size(), 7u) << s->name.CStr();
        EXPECT_EQ(kit[0].id, 342);
        EXPECT_EQ(kit[0].texts[1], "rifleman.kit");
        // Slots 0 to 3 in order (their items are the game's test's).
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(kit[1 + slot].id, 123);
            EXPECT_EQ(kit[1 + slot].values[1], uint32_t(slot));
        }
        EXPECT_EQ(kit[5].id, 379);
        EXPECT_EQ(kit[5].texts[1], "rifleman.kit");
        EXPECT_EQ(kit[6].id, 198);
        EXPECT_EQ(kit[6].values[1], 1u);
    }

    // A kit that is not there goes out as empty slots; a name with a folder
    // is refused and nothing goes out.
    heard.seen.clear();
    LogCapture::Text().clear();
    sim->BroadcastKit(900, HvString("nothere.kit"));
    ASSERT_EQ(heard.seen.size(), 6u);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(heard.seen[slot].values, (std::vector<uint32_t>{900, uint32_t(slot), 64, 1, 1}));
    EXPECT_NE(LogCapture::Text().find("kit file not found: nothere.kit"), std::string::npos);
    heard.seen.clear();
    for (const char* bad : {"..\\kits\\rifleman.kit", "kits/rifleman.kit", "c:rifleman.kit", ""}) {
        sim->BroadcastKit(900, HvString(bad));
        EXPECT_TRUE(heard.seen.empty()) << bad;
    }
    EXPECT_NE(LogCapture::Text().find("kit file refused: kits/rifleman.kit"), std::string::npos);

    // The console's kit change (448) broadcasts the named kit.
    HvGameMessage* change = HvGameMessage::Create(448);
    change->AddParam(HvLong::Create(901));
    change->AddParam(HvStr::Create(HvString("rifleman.kit")));
    env.router->PostAndRelease(change);
    EXPECT_EQ(heard.For(901).size(), 6u);
}

TEST_F(MissionLoadTest, AVehicleWithoutItsRecordFailsItsCompanyWithItsLine)
{
    testsupport::TempFolder folder("corvane-vehicle-mission");
    const std::filesystem::path root(folder.path);
    for (const char* sub : {"maps", "mission"}) std::filesystem::create_directories(root / sub);
    for (const char* f : {"maps/training.map", "maps/training.env", "mission/training.toe"})
        std::filesystem::copy_file(kData + "/" + f, root / f);
    std::string mission = sample::YardMission();
    mission.replace(mission.find("<Engine>"), 8,
                    "<Engine>\n\t\t<Units>\n\t\t\t<Company VaskId=\"300\" Name=\"Motor Pool\">\n"
                    "\t\t\t\t<Vehicle VaskId=\"302\" Name=\"Ghost\" File=\"ghost.vcl\" Pos=\"40;0;30;\"/>\n"
                    "\t\t\t</Company>\n\t\t</Units>");
    std::ofstream(root / "mission" / "motor.mis", std::ios::binary) << mission;
    UseFolder(folder.path);
    RecordingAI ai;
    Heard heard({145});
    Load("mission\\motor.mis");
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    EXPECT_TRUE(heard.seen.empty());
    EXPECT_NE(LogCapture::Text().find("Could not create vehicle Ghost"), std::string::npos);
    EXPECT_EQ(sim->FindControllerByName(HvString("Ghost")), nullptr);
    EXPECT_EQ(Soldiers().size(), 4u); // the organisation's force still comes
}

// A mission's company with vehicles: each is made from its record (class 71
// for a ground vehicle), announced (145) and given to its AI controller,
// stands where the mission puts it (on the floor) and runs with the mission;
// a hidden one leaves the world (336).
TEST_F(MissionLoadTest, AMissionsVehiclesAreMadeFromTheirRecordsAndRunWithTheMission)
{
    testsupport::TempFolder folder("corvane-jeep-mission");
    const std::filesystem::path root(folder.path);
    for (const char* sub : {"maps", "mission", "data/actor", "data/equip"})
        std::filesystem::create_directories(root / sub);
    for (const char* f : {"maps/training.map", "maps/training.env", "mission/training.toe"})
        std::filesystem::copy_file(kData + "/" + f, root / f);
    std::filesystem::copy_file(kData + "/actor/jeep.vcl", root / "data/actor/jeep.vcl");
    std::filesystem::copy_file(kData + "/equip/m16.gun", root / "data/equip/m16.gun");
    std::string mission = sample::YardMission();
    mission.replace(mission.find("<Engine>"), 8,
                    "<Engine>\n\t\t<Units>\n\t\t\t<Company VaskId=\"300\" Name=\"Motor Pool\">\n"
                    "\t\t\t\t<Vehicle VaskId=\"302\" Name=\"Jeep\" File=\"jeep.vcl\" Pos=\"40;2;30;\" Facing=\"0.5\"/>\n"
                    "\t\t\t\t<Vehicle VaskId=\"303\" Name=\"Spare\" File=\"jeep.vcl\" Pos=\"50;0;30;\" Hidden=\"1\"/>\n"
                    "\t\t\t</Company>\n\t\t</Units>");
    std::ofstream(root / "mission" / "motor.mis", std::ios::binary) << mission;
    UseFolder(folder.path);
    // The data manager lists the vehicle files through the mods system.
    struct Mods {
        Mods()
        {
            CreateModsSystem(nullptr);
            GetModsSystem()->ScanMods();
        }
        ~Mods() { DestroyModsSystem(); }
    } mods;
    data->LoadGuns();
    data->LoadVehicles();
    ASSERT_NE(data->GetVehicle(HvString("jeep.vcl")), nullptr) << LogCapture::Text();
    SimVehicle::SetModelSource([](const HvString&, VehicleModel& out) {
        out = vehiclekit::TankModel();
        return true;
    });
    RecordingAI ai;
    Heard heard({145, 336});
    Load("mission\\motor.mis");
    SimVehicle::SetModelSource(nullptr);
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    EXPECT_EQ(std::count(ai.calls.begin(), ai.calls.end(), "ground vehicle 0.0 Jeep"), 1);
    EXPECT_EQ(std::count(ai.calls.begin(), ai.calls.end(), "ground vehicle 0.1 Spare"), 1);
    auto* jeep = dynamic_cast<SimGroundVehicle*>(sim->FindControllerByName(HvString("Jeep")));
    ASSERT_NE(jeep, nullptr) << LogCapture::Text();
    EXPECT_EQ(env.objects->GetGameObject(jeep->GetObjectId()), jeep);
    const HvVector3 at = *jeep->GetWorldPosition();
    EXPECT_NEAR(at.x, 40.0f, 1e-3f);
    EXPECT_NEAR(at.y, 30.0f, 1e-3f);
    EXPECT_NEAR(at.z, 0.01f, 1e-3f) << "snapped down onto the ground";
    EXPECT_EQ(jeep->room, HvSimScene::Get()->FindRoomByName(HvString("1")));
    ASSERT_EQ(heard.seen.size(), 3u);
    EXPECT_EQ(heard.seen[0].id, 145);
    EXPECT_EQ(heard.seen[0].values, (std::vector<uint32_t>{uint32_t(jeep->GetObjectId()), 0, 0}));
    EXPECT_EQ(heard.seen[1].id, 145);
    EXPECT_EQ(heard.seen[1].values[2], 1u);
    EXPECT_EQ(heard.seen[2].id, 336);
    EXPECT_EQ(heard.seen[2].values[0], heard.seen[1].values[0]);
    EXPECT_EQ(Soldiers().size(), 4u);
    for (int i = 0; i < 60; ++i) sim->Update();
    EXPECT_EQ(sim->FindControllerByName(HvString("Jeep")), jeep);
    EXPECT_EQ(jeep->room, HvSimScene::Get()->FindRoomByName(HvString("1")));
}

// The start synch that ends the load carries the state's mode in bits 16 to
// 23, so that its outcome (97) asks for the state that the game's kind needs,
// and waits the time the game handed over.
TEST_F(MissionLoadTest, TheStartSynchCarriesTheGamesModeAndItsWait)
{
    struct Synch {
        uint32_t value = 0;
        float wait = -1.0f;
        int32_t count = 0;
        void On(HvGameMessage* m)
        {
            ++count;
            value = m->GetParam(2)->AsULong();
            wait = m->GetParam(3)->AsFloat();
        }
    };
    const struct {
        uint32_t state, value;
    } cases[] = {
        {0x06011A00, OrlSimulationMgr::kStateReplicate},  // single player: objects replicate
        {0x06021A00, OrlSimulationMgr::kStateFullUpdate}, // multiplayer server: the full update
        {0x06000000, 0x06001A00},                         // no mode: no state the outcome knows
    };
    const float before = sim->GetStartSynchTimeout();
    EXPECT_EQ(before, 600.0f) << "the options' default game synch timeout";
    for (const auto& c : cases) {
        Synch synch;
        OrlMessageMgr::GetInstance()->RegisterProcessor(94, new HvGameMessageHandler<Synch>(&synch, &Synch::On), 100,
                                                        true);
        states->SetState(c.state);
        sim->SetStartSynchTimeout(12.5f);
        Load("mission\\yard.mis");
        OrlMessageMgr::GetInstance()->UnregisterProcessor(94, &synch);
        ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
        EXPECT_EQ(synch.count, 1) << std::hex << c.state;
        EXPECT_EQ(synch.value, c.value) << std::hex << c.state;
        EXPECT_EQ(synch.wait, 12.5f);
    }
    sim->SetStartSynchTimeout(before);
}

// The mission's script reaches the script manager through the installed
// hand-over: a mission with a script source loads its compiled script and
// starts it, one without leaves the manager without a script and starts it,
// and a script the manager refuses is logged naming the mission.
TEST_F(MissionLoadTest, TheMissionsScriptIsHandedToTheScriptManagerAndStarted)
{
    struct Script : ISimMissionScript {
        std::vector<std::string> calls;
        bool accept = true;
        bool LoadCompiledScript(const char* compiled) override
        {
            calls.push_back(std::string("load ") + compiled);
            return accept;
        }
        void ClearScript() override { calls.push_back("clear"); }
        void StartScript() override { calls.push_back("start"); }
    } script;
    testsupport::TempFolder folder("corvane-script-mission");
    const std::filesystem::path root(folder.path);
    for (const char* sub : {"maps", "mission"}) std::filesystem::create_directories(root / sub);
    for (const char* f : {"maps/training.map", "maps/training.env", "mission/training.toe", "mission/yard.mis"})
        std::filesystem::copy_file(kData + "/" + f, root / f);
    // The sample yard names its script source: with another compiled script,
    // and without the source (which leaves it plain).
    std::string mission = sample::YardMission();
    const size_t from = mission.find("<ScriptCompiled>") + 16;
    mission.replace(from, mission.find("</ScriptCompiled>") - from, "CAAAAAAA");
    std::ofstream(root / "mission" / "scripted.mis", std::ios::binary) << mission;
    const std::string source = "<Editor>\n\t\t<ScriptSource>yard.scr</ScriptSource>\n\t</Editor>";
    ASSERT_NE(mission.find(source), std::string::npos);
    mission.replace(mission.find(source), source.size(), "<Editor/>");
    std::ofstream(root / "mission" / "plain.mis", std::ios::binary) << mission;
    UseFolder(folder.path);
    ISimMissionScript::Install(&script);
    Load("mission\\scripted.mis");
    const std::vector<std::string> scripted = script.calls;
    script.calls.clear();
    Load("mission\\plain.mis");
    const std::vector<std::string> plain = script.calls;
    script.calls.clear();
    script.accept = false;
    LogCapture::Text().clear();
    Load("mission\\scripted.mis");
    const std::string refusedLog = LogCapture::Text();
    const bool loaded = sim->IsMapLoaded();
    ISimMissionScript::Install(nullptr);
    EXPECT_EQ(scripted, (std::vector<std::string>{"load CAAAAAAA", "start"}));
    EXPECT_EQ(plain, (std::vector<std::string>{"clear", "start"}));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"load CAAAAAAA", "start"}));
    EXPECT_NE(refusedLog.find("OrlSimulationMgr: Could not load the script of mission file mission\\scripted.mis"),
              std::string::npos)
        << refusedLog;
    EXPECT_TRUE(loaded) << "a refused script does not stop the mission";
}

// A multiplayer game's organisation comes from the files the server built
// from its lobby, not from the command line's file: with none built the
// mission loads without a force.
TEST_F(MissionLoadTest, AMultiplayerMissionLoadsTheLobbysOrganisationFilesOnly)
{
    Order order({118});
    env.rules->multiplayer = true;
    Load("mission\\yard.mis");
    env.rules->multiplayer = false;
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    EXPECT_TRUE(order.seen.empty()) << "no file was built, so none is loaded";
    EXPECT_TRUE(Soldiers().empty());
}

// The second running tick: the server starts the opening notice's synch
// (94, waiting for the other players) in every game; only a multiplayer game
// shows the local player the ready line (505).
TEST_F(MissionLoadTest, TheSecondRunningTickStartsTheOpeningSynchInEveryGame)
{
    for (const bool multiplayer : {false, true}) {
        struct Heard {
            std::vector<uint16_t> ids;
            uint32_t value = 0;
            float wait = -1.0f;
            void On(HvGameMessage* m)
            {
                ids.push_back(m->GetId());
                if (m->GetId() == 94) {
                    value = m->GetParam(2)->AsULong();
                    wait = m->GetParam(3)->AsFloat();
                }
            }
        } heard;
        env.rules->multiplayer = multiplayer;
        states->SetState(0x06011A00);
        Load("mission\\yard.mis");
        for (uint16_t id : {94, 505, 22})
            OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Heard>(&heard, &Heard::On),
                                                            100, true);
        sim->Update(); // the first running tick
        sim->Update(); // the second
        sim->Update();
        for (uint16_t id : {94, 505, 22}) OrlMessageMgr::GetInstance()->UnregisterProcessor(id, &heard);
        env.rules->multiplayer = false;
        ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
        const std::vector<uint16_t> expected =
            multiplayer ? std::vector<uint16_t>{505, 94} : std::vector<uint16_t>{94};
        EXPECT_EQ(heard.ids, expected) << "multiplayer " << multiplayer << ": no subject, so no 22";
        EXPECT_EQ(heard.value, 0x06021A0Fu);
        EXPECT_EQ(heard.wait, 60.0f);
    }
}

// The rules' difficulty for the creation tests; nothing else of the rules.
struct DifficultyRules : RatingRulesStub {
    explicit DifficultyRules(int32_t d)
    {
        difficulty = d;
        accuracyThreshold = 100;
        Install(this);
    }
    ~DifficultyRules() override { Install(nullptr); }
};

// Each actor and vehicle comes at the difficulties its presence flags name,
// from the rules' difficulty; an actor left out leaves no gap in the member
// numbers, and a difficulty outside 0 to 2 leaves everyone out.
TEST_F(MissionLoadTest, PresenceFlagsFollowTheRulesDifficulty)
{
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded());
    SetupFile setup;
    SetupFileCompanyEntry company;
    company.name = HvString("C");
    company.platoonIds.Append(7);
    company.vehicleIds.Append(30);
    SetupFilePlatoonEntry platoon;
    platoon.vaskId = 7;
    platoon.name = HvString("P");
    platoon.teamIds.Append(8);
    SetupFileTeamEntry team;
    team.vaskId = 8;
    team.name = HvString("T");
    const struct {
        const char* name;
        uint8_t easy, normal, hard;
    } kActors[] = {{"Easy", 1, 0, 0}, {"Normal", 0, 1, 0}, {"Hard", 0, 0, 1}, {"All", 1, 1, 1}};
    int32_t id = 20;
    for (const auto& a : kActors) {
        SetupFileActorEntry actor;
        actor.vaskId = id;
        actor.name = HvString(a.name);
        actor.easy = a.easy, actor.normal = a.normal, actor.hard = a.hard;
        setup.actors.Append(actor);
        team.actorIds.Append(id++);
    }
    // A vehicle of the easy level only, without a record: where it comes it
    // fails its company.
    SetupFileVehicleEntry vehicle;
    vehicle.vaskId = 30;
    vehicle.name = HvString("Ghost");
    vehicle.file = HvFileName(HvString("ghost.vcl"));
    vehicle.normal = vehicle.hard = 0;
    setup.vehicles.Append(vehicle);
    setup.platoons.Append(platoon);
    setup.teams.Append(team);

    const struct {
        int32_t difficulty;
        std::vector<std::string> soldiers; // name and member number
        bool vehicleTried;
    } kCases[] = {{0, {"Easy 0", "All 1"}, true},
                  {1, {"Normal 0", "All 1"}, false},
                  {2, {"Hard 0", "All 1"}, false},
                  {3, {}, false}};
    for (const auto& c : kCases) {
        DifficultyRules rules(c.difficulty);
        RecordingAI ai;
        LogCapture::Text().clear();
        EXPECT_EQ(sim->CreateCompany(company, setup, true), !c.vehicleTried) << c.difficulty;
        std::vector<std::string> soldiers;
        for (const std::string& call : ai.calls) {
            if (call.rfind("soldier ", 0) != 0) continue;
            const size_t space = call.rfind(' ');
            soldiers.push_back(call.substr(space + 1) + " " + call.substr(call.rfind('.', space) + 1,
                                                                           space - call.rfind('.', space) - 1));
        }
        EXPECT_EQ(soldiers, c.soldiers) << c.difficulty;
        EXPECT_EQ(LogCapture::Text().find("Could not create vehicle Ghost") != std::string::npos, c.vehicleTried)
            << c.difficulty;
    }
}

// A mission's manipulatable objects (".pob") are made unless a game type is
// played; the extension is compared without regard to case, and any other
// extension is refused with its line.
TEST_F(MissionLoadTest, ManipulatableObjectsAreLeftOutUnderAGameType)
{
    testsupport::TempFolder folder("corvane-object-mission");
    const std::filesystem::path root(folder.path);
    for (const char* sub : {"maps", "mission"}) std::filesystem::create_directories(root / sub);
    for (const char* f : {"maps/training.map", "maps/training.env", "mission/training.toe"})
        std::filesystem::copy_file(kData + "/" + f, root / f);
    std::string mission = sample::YardMission();
    mission.replace(mission.find("<Engine>"), 8,
                    "<Engine>\n\t\t<ObjectList>\n"
                    "\t\t\t<Object VaskId=\"400\" Name=\"Radio\" File=\"radio.POB\" Pos=\"40;0;30;\"/>\n"
                    "\t\t\t<Object VaskId=\"401\" Name=\"Crate\" File=\"crate.box\" Pos=\"42;0;30;\"/>\n"
                    "\t\t</ObjectList>");
    std::ofstream(root / "mission" / "objects.mis", std::ios::binary) << mission;
    UseFolder(folder.path);
    for (const bool gameType : {false, true}) {
        FakeSessionRules session;
        session.gameType = gameType;
        struct Requests {
            int manipulatable = 0;
            void On(HvGameMessage* m)
            {
                if (m->GetParam(0)->AsUShort() == 173) ++manipulatable;
            }
        } requests;
        OrlMessageMgr::GetInstance()->RegisterProcessor(
            69, new HvGameMessageHandler<Requests>(&requests, &Requests::On), 100, true);
        LogCapture::Text().clear();
        Load("mission\\objects.mis");
        OrlMessageMgr::GetInstance()->UnregisterProcessor(69, &requests);
        ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
        EXPECT_EQ(requests.manipulatable, gameType ? 0 : 1) << "game type " << gameType;
        EXPECT_NE(LogCapture::Text().find("Invalid object file extension [ box ] for object Crate"),
                  std::string::npos)
            << LogCapture::Text();
    }
}

// The node scan makes each tagged node's object (its class by the tag),
// registered under the node's name; "<pid>" and untagged nodes stay
// geometry. The mission's door entries then set the doors' flags: bit 3
// from "Locked", bit 4 (the lock) from "Barred" unless a game type is
// played; a name that is no door of the map is logged and changes nothing.
TEST_F(MissionLoadTest, TaggedMapNodesBecomeTheirObjectsAndDoorEntriesSetTheDoorsFlags)
{
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    const struct {
        const char* name;
        uint16_t classId;
    } kNodes[] = {{"1_target01<target>", 81}, {"1_light01<spotlight>", 86}, {"1_bird01<bird>", 166},
                  {"1_door01<door>", 76},     {"1_gate01<adoor>", 76},     {"1_crate<pid><dyn>", 0},
                  {"1_rock", 0}};
    float x = 30.0f;
    for (const auto& n : kNodes) {
        auto node = std::make_unique<HvNode>();
        node->name = HvString(n.name);
        node->SetLocalPosition(HvVector3(x += 4.0f, 40.0f, 0.0f));
        node->UpdateWorld();
        sim->SendTaggedNodeMessage(node.get(), node.get(), node->name, true, nullptr);
        nodes.push_back(std::move(node));
    }
    for (const auto& n : kNodes) {
        OrlSimController* c = sim->FindControllerByName(HvString(n.name));
        if (n.classId == 0) {
            EXPECT_EQ(c, nullptr) << n.name;
            continue;
        }
        ASSERT_NE(c, nullptr) << n.name << LogCapture::Text();
        EXPECT_EQ(c->GetTypeId(), n.classId) << n.name;
        EXPECT_EQ(env.objects->GetGameObject(c->GetObjectId()), c) << n.name;
    }

    SetupFile setup;
    const auto entry = [&](const char* name, bool locked, bool barred) {
        SetupFileDoorEntry d;
        d.door = HvString(name);
        d.locked = locked;
        d.barred = barred;
        setup.doors.Append(d);
    };
    entry("1_door01<door>", true, true);
    entry("1_gate01<adoor>", false, true);
    entry("1_target01<target>", true, true);
    entry("nowhere", true, true);
    auto* door = dynamic_cast<SimDoor*>(sim->FindControllerByName(HvString("1_door01<door>")));
    auto* gate = dynamic_cast<SimDoor*>(sim->FindControllerByName(HvString("1_gate01<adoor>")));
    ASSERT_TRUE(door && gate && door->HasState() && gate->HasState());
    const struct {
        bool gameType;
        uint8_t door, gate;
    } kCases[] = {{false, 0x18, 0x10}, {true, 0x08, 0x00}, {false, 0x18, 0x10}};
    for (const auto& c : kCases) {
        LogCapture::Text().clear();
        sim->ApplyDoorAttributes(setup, c.gameType);
        EXPECT_EQ(door->State().flags & 0x18, c.door) << c.gameType;
        EXPECT_EQ(door->Previous().flags & 0x18, c.door) << "no change of state is seen";
        EXPECT_EQ(gate->State().flags & 0x18, c.gate) << c.gameType;
        EXPECT_EQ(door->IsDoorLocked(), (c.door & 0x10) != 0);
        for (const char* name : {"1_target01<target>", "nowhere"})
            EXPECT_NE(LogCapture::Text().find(std::string("Asked to set attributes for door ") + name +
                                              " but door does not exist"),
                      std::string::npos)
                << LogCapture::Text();
        EXPECT_EQ(LogCapture::Text().find("door 1_door01"), std::string::npos);
    }
}

// A person standing about for the placement's clearance tests: a registered
// human, living or not.
class Bystander : public OrlSimController {
public:
    explicit Bystander(const HvVector3& at)
    {
        worldCentre = at;
        positionDirty = transformDirty = 0;
    }
    bool IsHuman() override { return true; }
    bool IsDestroyed() override { return dead; }
    bool dead = false;
};

// The zones of the placement tests, 1 x 1 boxes on the yard's ground, each
// facing its own way; the respawn zones of team t are "R<4 + 3t + slot>".
class ZonePlacementTest : public MissionLoadTest {
protected:
    void SetUp() override
    {
        MissionLoadTest::SetUp();
        Load("mission\\yard.mis");
        ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
        mission = data->GetCurrentMission();
        ASSERT_NE(mission, nullptr);
        mission->GetSetup().zones.SetSize(0);
    }
    SetupFileZoneEntry& Zone(const char* name, float x, float y)
    {
        SetupFileZoneEntry z;
        z.name = HvString(name);
        z.corner0[0] = x, z.corner0[2] = y;
        z.corner1[0] = x + 1.0f, z.corner1[2] = y + 1.0f;
        z.facing = 0.01f * float(mission->GetSetup().zones.Count() + 1);
        mission->GetSetup().zones.Append(z);
        return mission->GetSetup().zones[mission->GetSetup().zones.Count() - 1];
    }
    void StandardZones(bool respawnZones, int32_t leaveOut = -1)
    {
        Zone("P", 20, 20).insertion = 1;
        Zone("S", 20, 30).extraction = 1;
        Zone("Spawn0", 30, 20).pointNumber = 0;
        Zone("Spawn1", 30, 30).pointNumber = 1;
        for (int32_t t = 0; t < 4; ++t) Zone(("Team" + std::to_string(t)).c_str(), 40, 20 + 10.0f * t).baseNumber = t;
        if (!respawnZones) return;
        for (int32_t n = 4; n < 16; ++n)
            if (n != leaveOut)
                Zone(std::string("R").append(std::to_string(n)).c_str(), 50 + 4.0f * ((n - 4) % 3),
                     20 + 10.0f * ((n - 4) / 3))
                    .baseNumber = n;
    }
    // The zone whose box holds the point, "" for none.
    std::string ZoneAt(const HvVector3& p, float* facing = nullptr) const
    {
        for (const SetupFileZoneEntry& z : mission->GetSetup().zones) {
            if (p.x >= z.corner0[0] && p.x <= z.corner1[0] && p.y >= z.corner0[2] && p.y <= z.corner1[2]) {
                if (facing) *facing = z.facing;
                return z.name.CStr();
            }
        }
        return "";
    }
    MissionFile* mission = nullptr;
};

// Which zone a soldier inserts at: the lobby configuration's insertion mode,
// else a single-player game's primary zone, else the game kind's rule; a
// rule that finds no zone places at random with its line.
// A rescue zone is a zone with the Extraction flag that holds the point by
// its x and y alone: a box by its corners, a disc within |B - A| of A. The
// first such zone gives a floor point inside it, raised by 0.01.
TEST_F(ZonePlacementTest, RescueZonePointsComeFromTheFirstExtractionZoneThatHoldsThePoint)
{
    Zone("Plain", 20, 20); // not a rescue zone
    Zone("Box", 20, 30).extraction = 1;
    SetupFileZoneEntry& disc = Zone("Disc", 30, 30);
    disc.extraction = 1;
    disc.type = 1;
    disc.corner1[0] = 32.0f, disc.corner1[2] = 30.0f; // radius 2
    SetupFileZoneEntry& lost = Zone("Lost", -600, -600);
    lost.extraction = 1;
    const struct {
        HvVector3 at;
        bool found;
        HvVector3 min, max;
    } cases[] = {
        {{20.5f, 30.5f, 1.6f}, true, {20, 30, 0}, {21, 31, 0.02f}},   // in the box, an eye above it
        {{20.5f, 30.5f, 40.0f}, true, {20, 30, 0}, {21, 31, 0.02f}},  // the height does not matter
        {{31.5f, 31.0f, 1.6f}, true, {28, 28, 0}, {32, 32, 0.02f}},   // in the disc
        {{20.5f, 20.5f, 1.6f}, false, {}, {}},                          // only a plain zone there
        {{33.5f, 30.0f, 1.6f}, false, {}, {}},                          // beyond the disc's radius
        {{-599.5f, -599.5f, 1.6f}, false, {}, {}},                      // a zone with no floor in it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y << ", " << c.at.z);
        HvVector3 out(-1, -1, -1);
        ASSERT_EQ(sim->FindRescueZonePoint(c.at, out), c.found);
        if (!c.found) continue;
        EXPECT_GE(out.x, c.min.x);
        EXPECT_LE(out.x, c.max.x);
        EXPECT_GE(out.y, c.min.y);
        EXPECT_LE(out.y, c.max.y);
        EXPECT_NEAR(out.z, 0.01f, 1e-4f) << "on the yard's ground, raised by 0.01";
        if (c.at.x > 30) {
            EXPECT_LE(std::hypot(out.x - 30.0f, out.y - 30.0f), 2.0f);
        }
    }
}

TEST_F(ZonePlacementTest, InsertionFollowsTheLobbyModeTheSinglePlayerStateAndTheGameKind)
{
    StandardZones(false);
    // The organisation's company 0 carries the company flag, so company 1
    // counts one before it.
    const struct {
        bool session;
        int32_t mode;
        bool single;
        int32_t kind;
        uint32_t company;
        uint8_t player;
        const char* zone; // "" placed at random
    } kCases[] = {
        {false, -1, true, 0, 0, 255, "P"},       {true, -1, true, 4, 0, 255, "P"},
        {true, 0, true, 4, 0, 255, "Spawn0"},    {true, 0, false, 4, 1, 255, "Spawn1"},
        {true, 1, false, 4, 0, 3, "Team1"},      {true, 1, false, 4, 0, 255, ""},
        {true, 1, false, 4, 0, 9, ""},           {true, 2, false, 4, 0, 255, "S"},
        {true, 7, true, 4, 0, 255, ""},          {true, -1, false, 2, 0, 255, "P"},
        {true, -1, false, 3, 1, 255, "Spawn1"},  {true, -1, false, 4, 1, 255, "Team1"},
        {true, -1, false, 4, 0, 255, "Team0"},   {true, -1, false, 5, 0, 255, ""},
    };
    int row = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(row++);
        std::unique_ptr<FakeSessionRules> session;
        if (c.session) {
            session = std::make_unique<FakeSessionRules>();
            session->insertionMode = c.mode;
            session->singlePlayer = c.single;
            session->lobby = c.kind;
            session->teamSlots[3] = 2;
            session->teamSlots[9] = 5; // no team of the four
        }
        LogCapture::Text().clear();
        HvVector3 p;
        float heading = -1.0f, facing = -2.0f;
        sim->PlaceAtInsertion(p, heading, c.company, c.player);
        EXPECT_EQ(ZoneAt(p, &facing), c.zone);
        const bool missing = LogCapture::Text().find("Not enough insertion zones!") != std::string::npos;
        EXPECT_EQ(missing, *c.zone == '\0');
        if (*c.zone) {
            EXPECT_EQ(heading, facing);
        }
        EXPECT_NE(HvSimScene::Get()->FindLevelAtPoint(HvVector3(p.x, p.y, p.z + 1.0f)), nullptr) << "on a floor";
    }
    // A zone off the map: its line, then a random place.
    mission->GetSetup().zones[0].corner0[0] = -600.0f;
    mission->GetSetup().zones[0].corner1[0] = -599.0f;
    LogCapture::Text().clear();
    HvVector3 p;
    float heading = 0.0f;
    sim->PlaceAtInsertion(p, heading, 0, 255);
    EXPECT_NE(LogCapture::Text().find("Insertion zone out of play area - placing randomly"), std::string::npos);
    EXPECT_EQ(ZoneAt(p), "");
}

// A respawn: by the spawn table it places at random without a line; by the
// team table one of the team's three respawn zones, drawn, and only while
// every team has all three; mode 2 the secondary zone.
TEST_F(ZonePlacementTest, RespawnUsesTheTeamsThreeZonesOnlyWhenEveryTeamHasThem)
{
    StandardZones(true);
    FakeSessionRules session;
    session.singlePlayer = false;
    session.teamSlots[3] = 2;
    const auto respawn = [&](uint32_t company, uint8_t player) {
        HvVector3 p;
        float heading = 0.0f;
        sim->PlaceAtRespawn(p, heading, company, player);
        return ZoneAt(p);
    };
    for (const auto& [mode, kind] : {std::pair{0, 4}, std::pair{-1, 3}}) {
        session.insertionMode = mode;
        session.lobby = kind;
        LogCapture::Text().clear();
        EXPECT_EQ(respawn(1, 3), "") << mode << " " << kind;
        EXPECT_EQ(LogCapture::Text().find("Not enough insertion zones!"), std::string::npos);
    }
    // Kind 4, company 1: team-table entry 1, zones 7 to 9; mode 1, player 3
    // (slot 2): the same entry.
    for (const auto& [mode, kind] : {std::pair{-1, 4}, std::pair{1, 4}}) {
        session.insertionMode = mode;
        session.lobby = kind;
        std::set<std::string> seen;
        for (int i = 0; i < 30; ++i) seen.insert(respawn(1, 3));
        EXPECT_EQ(seen, (std::set<std::string>{"R7", "R8", "R9"})) << mode;
    }
    session.insertionMode = 2;
    EXPECT_EQ(respawn(1, 3), "S");

    // One of the twelve missing: not enough zones, even for a team whose own
    // three are there.
    mission->GetSetup().zones.SetSize(0);
    StandardZones(true, 15);
    session.insertionMode = -1;
    session.lobby = 4;
    LogCapture::Text().clear();
    EXPECT_EQ(respawn(1, 3), "");
    EXPECT_NE(LogCapture::Text().find("Not enough insertion zones!"), std::string::npos);
}

// Numbered spawns (the mission's "Points"): a solo spawn takes a spawn
// point clear of the exclusion zone and of living soldiers within 1.0; when
// none is clear the second pass takes the first one on a floor. A random
// placement wants 20.0 clear and takes the spawn's heading.
TEST_F(ZonePlacementTest, NumberedSpawnsKeepClearOfTheExclusionZoneAndOfLivingSoldiers)
{
    mission->points = 1;
    SetupFileZoneEntry& near = Zone("Spawn0", 30, 20);
    near.type = 1; // a disc: its centre is the spawn point
    near.corner1[0] = 31.0f, near.corner1[2] = 20.0f;
    near.pointNumber = 0;
    Zone("Spawn1", 60, 60).pointNumber = 1; // a box: its centre
    Zone("Keep out", 59, 59).extraction = 1; // covers Spawn1
    mission->GetSetup().zones[2].corner1[0] = 62.0f, mission->GetSetup().zones[2].corner1[2] = 62.0f;
    const HvVector3 spawn0(30.0f, 20.0f, 0.01f), spawn1(60.5f, 60.5f, 0.01f);
    const auto near3 = [](const HvVector3& a, const HvVector3& b) { return (a - b).Length() < 1e-4f; };

    HvVector3 p;
    for (int i = 0; i < 10; ++i) {
        sim->PlaceAtSoloSpawn(p);
        EXPECT_TRUE(near3(p, spawn0)) << p.x << " " << p.y << " " << p.z;
    }
    auto* bystander = new Bystander(HvVector3(30.5f, 20.0f, 0.0f));
    sim->RegisterController(bystander);
    bystander->Release(); // the list holds him
    bool took0 = false, took1 = false;
    for (int i = 0; i < 20; ++i) {
        sim->PlaceAtSoloSpawn(p);
        EXPECT_TRUE(near3(p, spawn0) || near3(p, spawn1)) << p.x << " " << p.y;
        took0 |= near3(p, spawn0);
        took1 |= near3(p, spawn1);
    }
    EXPECT_TRUE(took0 && took1) << "the second pass starts at a random number";
    bystander->dead = true; // the dead stand in nobody's way
    sim->PlaceAtSoloSpawn(p);
    EXPECT_TRUE(near3(p, spawn0));

    // Random placement: no exclusion zone, 20.0 clear of the living, the
    // zone's heading.
    bystander->dead = false;
    float heading = 0.0f;
    for (int i = 0; i < 10; ++i) {
        sim->PlaceRandomly(p, heading);
        EXPECT_TRUE(near3(p, spawn1));
        EXPECT_EQ(heading, mission->GetSetup().zones[1].facing);
    }
    // Without numbered spawns the solo spawn does not use them.
    mission->points = 0;
    bystander->dead = true;
    sim->PlaceAtSoloSpawn(p);
    EXPECT_FALSE(near3(p, spawn0) || near3(p, spawn1));
}

// Stations not in use (Interior clear) each give a cover point on their
// level whose arc opens about the way to the target, wider the nearer the
// target (a target on the station itself: a random way and the widest arc);
// the mission's cold rooms are marked and every other room is not.
TEST_F(MissionLoadTest, StationsGiveCoverPointsTowardTheirTargetsAndColdRoomsAreMarked)
{
    Load("mission\\yard.mis");
    ASSERT_TRUE(sim->IsMapLoaded());
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* ground = scene->FindLevelAtPoint(HvVector3(40, 40, 1));
    ASSERT_NE(ground, nullptr);
    const int32_t before = ground->coverPoints.Count();
    SetupFile setup;
    const auto station = [&](float x, float tx, float ty, bool interior) {
        SetupFileStationEntry e;
        e.corner0[0] = x, e.corner0[1] = 1.0f, e.corner0[2] = 40.0f;
        e.corner1[0] = tx, e.corner1[1] = 1.0f, e.corner1[2] = ty;
        e.interior = interior;
        setup.stations.Append(e);
    };
    station(40, 45, 40, false);   // 5 east
    station(42, 42, 40, false);   // on itself
    station(44, 60, 40, true);    // in use
    station(-500, 0, 0, false);   // over no level
    sim->AddStationCoverPoints(setup);
    ASSERT_EQ(ground->coverPoints.Count(), before + 2);
    const HvCoverPoint& east = ground->coverPoints[before];
    const float spread = 25.0f * 3.1415927f * 0.01f;
    EXPECT_NEAR(east.directionA.x, std::cos(spread), 1e-5f);
    EXPECT_NEAR(east.directionA.y, std::sin(spread), 1e-5f);
    EXPECT_NEAR(east.directionB.x, std::cos(spread), 1e-5f);
    EXPECT_NEAR(east.directionB.y, -std::sin(spread), 1e-5f);
    EXPECT_EQ(east.position, HvVector3(40, 40, 1));
    // The widest arc: A and B stand 2 x 3.0787 apart either way round.
    const HvCoverPoint& self = ground->coverPoints[before + 1];
    const float widest = 9.9f * 9.9f * 3.1415927f * 0.01f;
    const float between = std::atan2(self.directionA.y, self.directionA.x) -
                          std::atan2(self.directionB.y, self.directionB.x);
    EXPECT_NEAR(std::remainder(between - 2.0f * widest, 6.2831855f), 0.0f, 1e-4f);
    // The same stations again (a reload on the same map) add nothing.
    sim->AddStationCoverPoints(setup);
    EXPECT_EQ(ground->coverPoints.Count(), before + 2);

    SetupFile rooms;
    for (const auto& [number, cold] : {std::pair{1, true}, std::pair{2, false}, std::pair{99, true}}) {
        SetupFileRoomEntry e;
        e.room = number;
        e.cold = cold;
        rooms.rooms.Append(e);
    }
    scene->FindRoomByName(HvString("2"))->breathEffect = 1;
    sim->MarkRooms(&rooms);
    EXPECT_EQ(scene->FindRoomByName(HvString("1"))->breathEffect, 1);
    EXPECT_EQ(scene->FindRoomByName(HvString("2"))->breathEffect, 0);
    sim->MarkRooms(nullptr);
    EXPECT_EQ(scene->FindRoomByName(HvString("1"))->breathEffect, 0);
}

// The sky (380, a new map with a sky only) and the weather display (381,
// every load) carry the fog: the mission's when it overrides the
// environment's, else the environment's; the sky adds the environment's fog
// layer range and height.
TEST_F(MissionLoadTest, TheSkyAndTheWeatherDisplayCarryTheFogOfTheMissionOrTheEnvironment)
{
    testsupport::TempFolder folder("corvane-sky-mission");
    const std::filesystem::path root(folder.path);
    for (const char* sub : {"maps", "mission"}) std::filesystem::create_directories(root / sub);
    for (const char* f : {"maps/training.map", "mission/training.toe", "mission/yard.mis"})
        std::filesystem::copy_file(kData + "/" + f, root / f);
    std::string env = sample::TrainingEnvironment();
    env.replace(env.find("<FarPlane>"), 10, "<SkyboxFileName>clouds.sky</SkyboxFileName>\n\t<FarPlane>");
    std::ofstream(root / "maps" / "training.env", std::ios::binary) << env;
    std::string mission = sample::YardMission();
    mission.replace(mission.find("<Engine>"), 8,
                    "<Engine>\n\t\t<FogOverride Near=\"5\" Far=\"50\" Red=\"1\" Green=\"2\" Blue=\"3\"/>");
    std::ofstream(root / "mission" / "foggy.mis", std::ios::binary) << mission;
    UseFolder(folder.path);
    // Each message's parameters as numbers (floats as they are), and its first text.
    struct Fog {
        struct Message {
            uint16_t id;
            std::string text;
            std::vector<float> values;
        };
        void On(HvGameMessage* m)
        {
            Message r{m->GetId(), m->GetParam(0)->AsStr(), {}};
            for (int32_t i = 0; i < m->GetParamCount(); ++i) {
                const HvObject* p = m->GetParam(i);
                if (p->GetTypeId() == HvStr::kTypeId) continue;
                r.values.push_back(p->GetTypeId() == HvFloat::kTypeId ? p->AsFloat() : float(m->GetParamU32(i)));
            }
            seen.push_back(r);
        }
        std::vector<Message> seen;
    } heard;
    for (uint16_t id : {380, 381})
        OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Fog>(&heard, &Fog::On), 100,
                                                        true);
    Load("mission\\foggy.mis");
    ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
    ASSERT_EQ(heard.seen.size(), 2u);
    EXPECT_EQ(heard.seen[0].id, 380);
    EXPECT_EQ(heard.seen[0].text, "clouds.sky");
    EXPECT_EQ(heard.seen[0].values, (std::vector<float>{1, 1, 2, 3, 90, 20}));
    EXPECT_EQ(heard.seen[1].id, 381);
    EXPECT_EQ(heard.seen[1].values, (std::vector<float>{1, 1, 2, 3, 5, 50}));

    // The same map again, without the override: no sky, the environment's fog.
    heard.seen.clear();
    Load("mission\\yard.mis");
    for (uint16_t id : {380, 381}) OrlMessageMgr::GetInstance()->UnregisterProcessor(id, &heard);
    ASSERT_EQ(heard.seen.size(), 1u);
    EXPECT_EQ(heard.seen[0].id, 381);
    EXPECT_EQ(heard.seen[0].values, (std::vector<float>{1, 160, 170, 180, 200, 300}));
}

} // namespace
