// 20 vehicles, each driving a looped route of four waypoints 40 units apart
// while three hostile soldiers stand within its watch range: the time of one
// frame's vehicle updates (30 frames a second) - threat list, weapon user
// and engagement, weapon selector, the route's location behaviours, turning
// and the controls written back. Half the vehicles are ground vehicles
// (always sweeping), half air vehicles (aimed fire beyond 50 units).
//
// The vehicles are hand-made (the tests' own); they turn and drive as the
// controllers ask.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <memory>
#include <vector>

#include "../tests/AIVehicleTestSupport.h"
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"

namespace {

constexpr int kVehicles = 20;
constexpr int kThreatsEach = 3;
constexpr float kTick = 1.0f / 30.0f;

void BM_Vehicles20(benchmark::State& state)
{
    OrlAIMgr::GetInstance()->SetAIEnabled(true);
    HvClock* clock = HvClock::GetInstance();
    clock->gameTime = 10.0f;
    clock->frameTime = kTick;
    g_HvRandom.Seed(57);
    aitest::FakeVehicleLinks links;

    std::vector<std::unique_ptr<aitest::FakeVehicle>> vehicles;
    std::vector<std::unique_ptr<AIVehicleController>> controllers;
    for (int i = 0; i < kVehicles; ++i) {
        const uint32_t id = uint32_t(100 + i);
        auto v = std::make_unique<aitest::FakeVehicle>(int32_t(id));
        const HvVector3 origin(float(i % 5) * 200.0f, float(i / 5) * 200.0f, 0.0f);
        v->position = origin;
        v->drives = true;
        v->step = kTick;
        v->wheeled = (i % 2) == 0;
        v->turnRate = 1.5f;
        v->selected = 0;
        v->items[0] = {true, true, false, 200, 200, 200};
        v->items[1] = {true, false, true, 0, 0, 0};
        for (int k = 0; k < kThreatsEach; ++k) {
            const int32_t hid = int32_t(1000 + i * 10 + k);
            AIVehicleObject o;
            o.company = 1;
            o.human = true;
            o.position = origin + HvVector3(20.0f + 15.0f * float(k), 30.0f, 0.0f);
            o.targetPoint = o.position + HvVector3(0.0f, 0.0f, 1.5f);
            v->objects[hid] = o;
            v->seen.push_back(aitest::Contact(hid, 1 + 2 * (k % 3), 1, o.position, 0.0f));
        }
        aitest::FakeVehicles()[id] = v.get();

        std::unique_ptr<AIVehicleController> c;
        if (i % 2) c = std::make_unique<AIAirVehicleController>();
        else c = std::make_unique<AIGroundVehicleController>();
        c->vehicleId = id;
        c->cruiseSpeed = 6.0f;
        c->BeginRoute(true);
        for (const HvVector3& p : {HvVector3(40, 0, 0), HvVector3(40, 40, 0), HvVector3(0, 40, 0), HvVector3(0, 0, 0)})
            c->AddWaypoint(origin + p);
        c->EndRoute();
        vehicles.push_back(std::move(v));
        controllers.push_back(std::move(c));
    }

    uint64_t frames = 0, reached = 0, fired = 0, threatTicks = 0;
    for (auto _ : state) {
        clock->gameTime += kTick;
        for (auto& c : controllers) {
            const int32_t before = c->waypointsIssued;
            c->PreUpdate();
            c->Update();
            reached += c->waypointsIssued < before;
            threatTicks += c->threats.count > 0;
        }
        for (auto& v : vehicles) fired += (v->weaponBits & AIVehicleController::kFire) != 0;
        ++frames;
    }
    if (reached == 0) {
        state.SkipWithError("no vehicle reached a waypoint");
        return;
    }
    if (fired == 0 || threatTicks == 0) {
        state.SkipWithError("no vehicle engaged its threats");
        return;
    }
    state.counters["vehicles"] = kVehicles;
    state.counters["waypoints reached/vehicle"] = double(reached) / kVehicles;
    state.counters["firing ticks/vehicle/s"] = double(fired) / kVehicles / (double(frames) * kTick);
    state.counters["ticks with threats %"] = 100.0 * double(threatTicks) / (double(frames) * kVehicles);
}

} // namespace

BENCHMARK(BM_Vehicles20)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeOr<long long>(3000, 300));
