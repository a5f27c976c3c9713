// The props' frames on the sample map. 200 sample grenades in the yard at 60
// frames a second: half thrown across it (bouncing; one that has come to rest
// is thrown again), half lying at rest: time per frame and the rays and
// sweeps the collision checks cast per frame. The sample stationary gun
// firing full-auto at 64 soldiers standing in an arc before it, turning to the
// next one each frame: time per frame and rounds per frame (its heat is put
// back and the trigger pressed again every ten seconds, so that it never
// stops to cool).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../tests/PropGame.h"

namespace {

constexpr int kGrenades = 200;
constexpr int kTargets = 64;

// A throw from the point in a direction spread by i.
HvVector3 Throw(int i)
{
    const float a = 0.37f * static_cast<float>(i);
    return HvVector3(8.0f * std::cos(a), 8.0f * std::sin(a), 4.0f);
}

void BM_GrenadesFrame(benchmark::State& state)
{
    propkit::PropGame game;
    if (!game.StartProps()) {
        state.SkipWithError("the sample yard did not load");
        return;
    }
    std::vector<SimProjectile*> grenades;
    for (int i = 0; i < kGrenades; ++i) {
        const bool bouncing = i % 2 == 0;
        const HvVector3 at(20.0f + 3.0f * static_cast<float>(i % 20), 25.0f + 6.0f * static_cast<float>(i / 20),
                           bouncing ? 1.5f : 0.05f);
        SimProjectile* g = game.Launch("frag.prj", at, bouncing ? Throw(i) : HvVector3(), game.yard);
        if (!g || !g->FlightReady()) {
            state.SkipWithError("a sample grenade did not load");
            return;
        }
        g->launchTime = 1e9f; // no fuse: the benchmark measures flight, not the end
        grenades.push_back(g);
    }
    // The resting half settles before the measurement.
    for (int f = 0; f < 60; ++f) {
        game.clock->gameTime += game.clock->frameTime;
        for (int i = 1; i < kGrenades; i += 2) grenades[static_cast<size_t>(i)]->Run();
    }
    uint64_t queries = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        game.clock->gameTime += game.clock->frameTime;
        uint64_t before = 0, after = 0;
        for (SimProjectile* g : grenades) before += g->raysCast + g->sweepsCast;
        for (SimProjectile* g : grenades) g->Run();
        for (SimProjectile* g : grenades) after += g->raysCast + g->sweepsCast;
        queries += after - before;
        ++frames;
        if (frames % 120 == 0) {
            state.PauseTiming();
            for (int i = 0; i < kGrenades; i += 2) {
                SimProjectile* g = grenades[static_cast<size_t>(i)];
                if (g->current.Current().velocity.LengthSquared() < 0.01f) {
                    g->current.Current().position.z += 1.5f;
                    g->current.Current().velocity = Throw(i + static_cast<int>(frames));
                }
            }
            state.ResumeTiming();
        }
    }
    if (queries == 0) {
        state.SkipWithError("no collision check ran");
        return;
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["queries_per_frame"] = static_cast<double>(queries) / static_cast<double>(frames);
}

void BM_GunFullAutoAt64Targets(benchmark::State& state)
{
    propkit::PropGame game;
    if (!game.StartProps()) {
        state.SkipWithError("the sample yard did not load");
        return;
    }
    SimGun* gun = game.PlaceGun({50, 40, 0}, 3.14159265f / 2.0f); // facing north
    if (!gun || !gun->modelsReady) {
        state.SkipWithError("the sample gun did not load");
        return;
    }
    std::vector<HvVector3> targets;
    for (int i = 0; i < kTargets; ++i) {
        const float a = 3.14159265f / 2.0f + (static_cast<float>(i) / (kTargets - 1) - 0.5f) * 2.0f;
        const HvVector3 at(50.0f + 30.0f * std::cos(a), 40.0f + 30.0f * std::sin(a), 0.0f);
        if (!game.Soldier(at)) {
            state.SkipWithError("a soldier did not load");
            return;
        }
        targets.push_back(at + HvVector3(0, 0, 1.2f));
    }
    MessageRecorder rounds(SimGun::kMsgRound);
    game.clock->gameTime = 500.0f;
    gun->StartBurst();
    int64_t frames = 0;
    size_t next = 0;
    for (auto _ : state) {
        game.clock->gameTime += game.clock->frameTime;
        const HvVector3 d = targets[next] - gun->muzzlePosition;
        next = (next + 1) % targets.size();
        gun->SetYaw(std::atan2(d.y, d.x));
        gun->SetPitch(std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)));
        gun->FireRounds();
        gun->StoreStates();
        gun->Run();
        ++frames;
        if (frames % 600 == 0) {
            // A trigger held ten seconds is let go and pressed again: a burst's
            // 16-bit round count would otherwise run full after 65,535 rounds.
            state.PauseTiming();
            gun->heat = 0.0f;
            gun->StopBurst();
            gun->currentState.lastShotTime = 0.0f;
            gun->StartBurst();
            state.ResumeTiming();
        }
    }
    // 600 a minute at 60 frames a second: a round every sixth frame.
    const int64_t due = frames / 6;
    if (!gun->IsFiring() || rounds.count < due - 2 * (frames / 600 + 1)) {
        state.SkipWithError("the gun did not fire its rounds");
        return;
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rounds_per_frame"] = static_cast<double>(rounds.count) / static_cast<double>(frames);
}

} // namespace

BENCHMARK(BM_GrenadesFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GunFullAutoAt64Targets)->Unit(benchmark::kMicrosecond);
