// The awareness update with 16, 64 and 128 soldiers of two sides standing in
// the sample map's yard, facing all ways, every fourth one running: the
// pair walk is O(n²), one direction of each pair per update. The rooms
// variant spreads them over the building's rooms "0", "2", "3" and the
// yard, so that hearing between rooms asks the room sound graph (built on
// the first update, outside the timing). One iteration
// is one update, so the time column is the time per tick; the counters give
// the sight rays cast per update, the contacts held and the allocations per
// update (none once the contacts are made), and the run fails
// when no contact was made.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/SimTestEnv.h"
#include "AllocationCounter.h"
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

// Where soldier i stands, and in which room (by name).
struct Post {
    HvVector3 at;
    const char* room;
};
using Placement = Post (*)(int i);

Post InTheYard(int i) { return {HvVector3(8.0f + 3.0f * float(i % 16), 30.0f + 3.0f * float(i / 16), 1.0f), "1"}; }

// Four rooms in turn, sixteen places in each.
Post InTheRooms(int i)
{
    const int j = (i / 4) % 16;
    const float a = float(j % 4), b = float(j / 4);
    switch (i % 4) {
    case 0: return {HvVector3(1.0f + 2.5f * a, 101.0f + 2.5f * b, 1.0f), "0"};
    case 1: return {HvVector3(10.5f + 2.5f * a, 104.3f + 0.45f * b, 1.0f), "2"};
    case 2: return {HvVector3(21.0f + 2.5f * a, 101.0f + 2.5f * b, 1.0f), "3"};
    default: return {HvVector3(2.0f + 2.5f * a, 90.0f + 2.5f * b, 1.0f), "1"};
    }
}

void AwarenessUpdate(benchmark::State& state, Placement place)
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
        const Post post = place(i);
        const HvVector3 p = post.at;
        h->currentState.position = h->worldCentre = p;
        h->aimPoint = h->eyePoint = HvVector3(p.x, p.y, 1.6f);
        h->currentState.facing = facings[(i / 2) % 4];
        h->currentState.actionFlags = i % 4 == 0 ? 0x11 : 0;
        h->index = i % 2;
        h->viewRoom = HvSimScene::Get()->FindRoomByName(HvString(post.room));
        h->scale0 = 0.5f;
        sim->RegisterController(h);
    }
    awareness->Update(); // builds the lists
    awareness->Update();
    const uint64_t raysBefore = awareness->GetRayCount();
    uint64_t updates = 0;
    const uint64_t allocationsBefore = BenchAllocationCount();
    for (auto _ : state) {
        env.clock->gameTime += 0.05f;
        awareness->Update();
        ++updates;
    }
    const uint64_t allocations = BenchAllocationCount() - allocationsBefore;
    const uint64_t rays = awareness->GetRayCount() - raysBefore;
    int32_t contacts = 0;
    for (auto& h : soldiers)
        if (const AwarenessContactList* list = awareness->GetList(h.get())) contacts += list->CountAll();
    if (updates == 0 || contacts == 0 || rays == 0) {
        state.SkipWithError("no contact was made");
    } else {
        state.counters["rays_per_tick"] = double(rays) / double(updates);
        state.counters["contacts"] = double(contacts);
        state.counters["allocs_per_tick"] = double(allocations) / double(updates);
    }
    for (auto& h : soldiers) sim->UnregisterController(h.get());
    soldiers.clear();
    sim->Release();
    states->Release();
}
void BM_AwarenessUpdate(benchmark::State& state) { AwarenessUpdate(state, &InTheYard); }
void BM_AwarenessUpdateRooms(benchmark::State& state) { AwarenessUpdate(state, &InTheRooms); }
BENCHMARK(BM_AwarenessUpdate)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AwarenessUpdateRooms)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace
