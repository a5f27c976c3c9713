// The awareness update with 16, 64 and 128 soldiers of two sides standing in
// the sample map's yard, facing all ways, every fourth one running: the
// pair walk is O(n²), one direction of each pair per update. One iteration
// is one update, so the time column is the time per tick; the counters give
// the sight rays cast per update and the contacts held, and the run fails
// when no contact was made.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/SimTestEnv.h"
#include "CorvaneBuildPaths.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

void BM_AwarenessUpdate(benchmark::State& state)
{
    const int n = int(state.range(0));
    LogCapture capture;
    SimTestEnv env;
    env.ownsObjects = false;
    mapfiletest::LoaderRig rig;
    HvGameStateMgr* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
    sim->Initialize();
    sim->InitMission(false);
    OrlMAPLoader loader;
    HvSimRoom* yard = nullptr;
    if (loader.Load((std::string(CORVANE_SAMPLE_DATA_DIR) + "/maps/training.map").c_str()) &&
        loader.LoadRoomData() && HvSimScene::Get())
        yard = HvSimScene::Get()->FindRoomByName(HvString("1"));
    AwarenessMgr* awareness = sim->GetAwareness();
    if (!yard || !awareness) {
        state.SkipWithError("the sample map did not load");
        sim->Release();
        states->Release();
        return;
    }
    HvGameMessage* range = HvGameMessage::Create(113);
    range->AddParam(HvFloat::Create(100.0f));
    sim->HandleWeatherValue(range);
    range->Release();
    // A grid 16 wide, 3 m apart, from (8, 30); the four facings in turn.
    const HvVector3 facings[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    std::vector<std::unique_ptr<SimHuman>> soldiers;
    for (int i = 0; i < n; ++i) {
        soldiers.push_back(std::make_unique<SimHuman>(HvString(("a" + std::to_string(i)).c_str())));
        SimHuman* h = soldiers.back().get();
        h->SetObjectId(1000 + i);
        const HvVector3 p(8.0f + 3.0f * float(i % 16), 30.0f + 3.0f * float(i / 16), 1.0f);
        h->currentState.position = h->worldCentre = p;
        h->aimPoint = h->eyePoint = HvVector3(p.x, p.y, 1.6f);
        h->currentState.facing = facings[(i / 2) % 4];
        h->currentState.actionFlags = i % 4 == 0 ? 0x11 : 0;
        h->index = i % 2;
        h->viewRoom = yard;
        h->scale0 = 0.5f;
        sim->RegisterController(h);
    }
    awareness->Update(); // builds the lists
    awareness->Update();
    const uint64_t raysBefore = awareness->GetRayCount();
    uint64_t updates = 0;
    for (auto _ : state) {
        env.clock->gameTime += 0.05f;
        awareness->Update();
        ++updates;
    }
    const uint64_t rays = awareness->GetRayCount() - raysBefore;
    int32_t contacts = 0;
    for (auto& h : soldiers)
        if (const AwarenessContactList* list = awareness->GetList(h.get())) contacts += list->CountAll();
    if (updates == 0 || contacts == 0 || rays == 0) {
        state.SkipWithError("no contact was made");
    } else {
        state.counters["rays_per_tick"] = double(rays) / double(updates);
        state.counters["contacts"] = double(contacts);
    }
    for (auto& h : soldiers) sim->UnregisterController(h.get());
    soldiers.clear();
    sim->Release();
    states->Release();
}
BENCHMARK(BM_AwarenessUpdate)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

} // namespace
