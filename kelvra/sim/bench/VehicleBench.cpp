// The ground vehicle's frame (weapons, turret, movement pieces swept against
// the yard's level and objects, wheel springs, steering, sway) for 16 sample
// jeeps driving across the sample yard at 32 m/s, at 60 and at 10 frames a
// second: time per vehicle per frame, and the most movement pieces one frame
// took. A jeep nearing the east wall is put back at the west side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "../tests/VehicleGame.h"

namespace {

constexpr int kVehicles = 16;

void BM_GroundVehicleFrame(benchmark::State& state)
{
    const float fps = static_cast<float>(state.range(0));
    const float speed = static_cast<float>(state.range(1));
    vehiclekit::VehicleGame game;
    if (!game.Start()) {
        state.SkipWithError("the sample yard did not load");
        return;
    }
    game.clock->frameTime = 1.0f / fps;
    std::vector<SimGroundVehicle*> jeeps;
    SimHuman* crew = game.Soldier({5, 95, 0});
    for (int i = 0; i < kVehicles; ++i) {
        SimGroundVehicle* v = game.Place("jeep.vcl", {15, 25.0f + 4.5f * static_cast<float>(i), 0});
        if (!v || !v->modelsReady) {
            state.SkipWithError("a sample jeep did not load");
            return;
        }
        v->driver = crew; // the driver check only asks for one
        game.Drive(*v, speed);
        jeeps.push_back(v);
    }
    int32_t worst = 0;
    double travelled = 0.0;
    for (auto _ : state) {
        game.clock->gameTime += game.clock->frameTime;
        for (SimGroundVehicle* v : jeeps) {
            const float x = v->currentState.position.x;
            v->Run();
            travelled += v->currentState.position.x - x;
            worst = std::max(worst, v->lastSubSteps);
            if (v->currentState.position.x > 85.0f) {
                state.PauseTiming();
                v->currentState.position.x = 15.0f;
                v->SnapToGround();
                state.ResumeTiming();
            }
        }
    }
    if (travelled <= 0.0) {
        state.SkipWithError("no jeep moved");
        return;
    }
    state.counters["us_per_vehicle_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kVehicles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_pieces"] = worst;
    state.counters["m_per_frame"] = travelled / (static_cast<double>(state.iterations()) * kVehicles);
}

} // namespace

BENCHMARK(BM_GroundVehicleFrame)->Args({60, 32})->Args({10, 32})->Args({60, 5})->Unit(benchmark::kMicrosecond);
