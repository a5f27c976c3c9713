// Sight and fire checks between 64 soldiers standing in the sample map's yard:
// every ordered pair casts one eye-to-eye ray (CastRayInRoom) and runs the
// friendly-fire line check. Reports pairs per millisecond, rays per check and
// the allocations per pass (which must be none).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/SimTestEnv.h"
#include "AllocationCounter.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "CorvaneBuildPaths.h"

namespace {

void BM_SightChecks64(benchmark::State& state)
{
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
    if (!yard) {
        state.SkipWithError("the sample map did not load");
        sim->Release();
        states->Release();
        return;
    }
    // An 8 x 8 grid of soldiers, two sides, around the crates at (20, 50).
    std::vector<std::unique_ptr<SimHuman>> soldiers;
    for (int i = 0; i < 64; ++i) {
        soldiers.push_back(std::make_unique<SimHuman>(HvString(("b" + std::to_string(i)).c_str())));
        SimHuman* h = soldiers.back().get();
        h->eyePoint = HvVector3(8.0f + 3.0f * float(i % 8), 40.0f + 3.0f * float(i / 8), 0.6f);
        h->aimPoint = h->eyePoint;
        h->index = i % 2;
        sim->RegisterController(h);
    }
    uint64_t hits = 0, clear = 0, rays = 0, checks = 0;
    const uint64_t allocationsBefore = BenchAllocationCount();
    uint64_t allocationsTimed = 0;
    for (auto _ : state) {
        const uint64_t start = BenchAllocationCount();
        for (auto& a : soldiers)
            for (auto& b : soldiers) {
                if (a == b) continue;
                HvVector3 point, normal;
                uint16_t room = 0;
                hits += sim->CastRayInRoom(yard, -1, a->eyePoint, b->eyePoint, point, normal, room) ? 1 : 0;
                ++rays;
                clear += sim->IsFireLineClear(a.get(), b->eyePoint, 0.5f) ? 1 : 0;
                ++checks;
            }
        allocationsTimed += BenchAllocationCount() - start;
    }
    (void)allocationsBefore;
    if (checks == 0 || hits + clear == 0) {
        state.SkipWithError("no check ran");
    } else {
        state.counters["pairs_per_ms"] =
            benchmark::Counter(double(checks) / 1000.0, benchmark::Counter::kIsRate);
        state.counters["rays_per_check"] = double(rays) / double(checks);
        state.counters["blocked_sight"] = double(hits) / double(checks);
        state.counters["allocs_per_pass"] = double(allocationsTimed) / double(state.iterations());
    }
    for (auto& h : soldiers) sim->UnregisterController(h.get());
    soldiers.clear();
    sim->Release();
    states->Release();
}
BENCHMARK(BM_SightChecks64)->Unit(benchmark::kMillisecond);

} // namespace
