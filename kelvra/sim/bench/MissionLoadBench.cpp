// Load time of a mission through the whole chain (mission, environment, map,
// organisation, forces): the sample mission cold (new map) and warm (the same
// map again, the quick restart), and a generated mission with 64 soldiers on a
// row of 100 rooms. Each load is checked: the map is loaded and every soldier
// stands on a floor.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/SimTestEnv.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "core/PathMapper.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileData.h"
#include "framework/HvGameMgr.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "testing/SampleContent.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace {

class Soldier : public OrlSimController {
public:
    static HvObject* Make() { return new Soldier; }
    uint16_t GetTypeId() const override { return 57; }
    void InitFromMessage(HvGameMessage* m) override
    {
        name = HvString(m->GetParam(0)->AsStr());
        const float* p = m->GetParam(2)->AsFloat3();
        worldCentre = HvVector3(p[0], p[1], p[2]);
        positionDirty = transformDirty = 0;
        PlaceInWorld();
    }
};

struct ResetRelay {
    ResetRelay()
    {
        OrlMessageMgr::GetInstance()->RegisterProcessor(
            HvGameMgr::kMsgReset, new HvGameMessageHandler<ResetRelay>(this, &ResetRelay::On), 0, true);
    }
    ~ResetRelay() { OrlMessageMgr::GetInstance()->UnregisterProcessor(HvGameMgr::kMsgReset, this); }
    void On(HvGameMessage* m) { OrlSimulationMgr::GetInstance()->Reset(m->GetParam(0)->AsBool()); }
};

// The game's managers as the chain needs them, on a data folder.
struct LoadEnv {
    explicit LoadEnv(const std::string& folder)
    {
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        states->SetState(0x06000000);
        data = OrlDataMgr::GetInstance();
        // The finder lists the folder when it is made: a finder made before
        // would not know the mission's files.
        HvFileData::DestroyGlobal();
        core::SetGameFolder(folder);
        HvFileData::CreateGlobal();
        sim = OrlSimulationMgr::GetInstance();
        sim->Initialize();
        // After the manager's own registrations, so the stand-in is made in
        // place of the soldier class.
        env.classes->Register(57, &Soldier::Make);
        sim->InitMission(false);
    }
    ~LoadEnv()
    {
        sim->Release();
        data->Release();
        states->Release();
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    // Loads and answers the soldiers standing on a floor.
    int Load(const char* mission, const char* toe)
    {
        sim->SetCommandLineTOE(HvString(toe));
        HvGameMessage* m = HvGameMessage::Create(116);
        m->AddParam(HvStr::Create(HvString(mission)));
        env.router->PostAndRelease(m);
        if (!sim->IsMapLoaded()) return -1;
        int placed = 0;
        for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
             c = c->GetNextObject())
            if (auto* s = dynamic_cast<Soldier*>(c); s && s->level) ++placed;
        return placed;
    }

    LogCapture capture;
    SimTestEnv env;
    ResetRelay relay;
    mapfiletest::LoaderRig rig;
    HvGameStateMgr* states = nullptr;
    OrlDataMgr* data = nullptr;
    OrlSimulationMgr* sim = nullptr;
};

void RunLoads(benchmark::State& state, const std::string& folder, const char* mission, const char* toe, int soldiers,
              bool cold)
{
    LoadEnv load(folder);
    // The first load: the map file is read and cached by the system.
    if (const int placed = load.Load(mission, toe); placed != soldiers) {
        const std::string& log = LogCapture::Text();
        const std::string why = "the mission did not load with every soldier placed (" + std::to_string(placed) +
                                " of " + std::to_string(soldiers) + "): " + log.substr(0, 400);
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            load.sim->InitMission(false); // the map and scene go
            state.ResumeTiming();
        }
        if (load.Load(mission, toe) != soldiers) {
            state.SkipWithError("the mission did not load with every soldier placed");
            return;
        }
    }
    state.counters["soldiers"] = soldiers;
}

void BM_SampleMissionCold(benchmark::State& state)
{
    RunLoads(state, CORVANE_SAMPLE_DATA_DIR, "mission\\yard.mis", "mission\\training.toe", 4, true);
}
BENCHMARK(BM_SampleMissionCold)->Unit(benchmark::kMillisecond);

void BM_SampleMissionWarm(benchmark::State& state)
{
    RunLoads(state, CORVANE_SAMPLE_DATA_DIR, "mission\\yard.mis", "mission\\training.toe", 4, false);
}
BENCHMARK(BM_SampleMissionWarm)->Unit(benchmark::kMillisecond);

// 100 rooms in a row, and 64 soldiers (8 teams of 8) inserting in the first.
struct GeneratedMission {
    testsupport::TempFolder folder{"corvane-missionbench"};
    GeneratedMission()
    {
        const std::filesystem::path root(folder.path);
        std::filesystem::create_directories(root / "maps");
        std::filesystem::create_directories(root / "mission");
        std::ofstream(root / "maps" / "row.map", std::ios::binary) << mapwriter::WriteMap(sample::RowOfRooms(100));
        std::ofstream(root / "maps" / "row.env") << "<EnvironmentFile>\n\t<VersionNumber>1.000000</VersionNumber>\n"
                                                    "\t<MapFileName>maps\\row.map</MapFileName>\n</EnvironmentFile>\n";
        std::ofstream(root / "mission" / "row.mis")
            << "<MissionFile>\n\t<VersionNumber>2.000000</VersionNumber>\n\t<Shell>\n"
               "\t\t<Environment>maps\\row.env</Environment>\n\t\t<ZoneList>\n"
               "\t\t\t<Zone VaskId=\"900\" Name=\"In\" Type=\"0\" Pos0=\"1;0;1;\" Pos1=\"9;0;9;\" Insertion=\"1\"/>\n"
               "\t\t</ZoneList>\n\t</Shell>\n</MissionFile>\n";
        std::string toe = "<TOEFile>\n\t<VersionNumber>2.000000</VersionNumber>\n"
                          "\t<Company VaskId=\"1\" Name=\"C\" Allied=\"1\">\n\t\t<Platoon VaskId=\"2\" Name=\"P\">\n";
        int id = 10;
        for (int t = 0; t < 8; ++t) {
            toe += "\t\t\t<Team VaskId=\"" + std::to_string(id++) + "\" Name=\"T" + std::to_string(t) + "\">\n";
            for (int a = 0; a < 8; ++a)
                toe += "\t\t\t\t<Actor VaskId=\"" + std::to_string(id++) + "\" Name=\"S" + std::to_string(t * 8 + a) +
                       "\"/>\n";
            toe += "\t\t\t</Team>\n";
        }
        toe += "\t\t</Platoon>\n\t</Company>\n</TOEFile>\n";
        std::ofstream(root / "mission" / "row.toe") << toe;
    }
};

void BM_Generated64SoldiersOn100Rooms(benchmark::State& state)
{
    GeneratedMission files;
    RunLoads(state, files.folder.path, "mission\\row.mis", "mission\\row.toe", 64, true);
}
BENCHMARK(BM_Generated64SoldiersOn100Rooms)->Unit(benchmark::kMillisecond);

} // namespace
