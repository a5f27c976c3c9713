// One frame of 64 soldiers' motion (Update then FinishPose each) on the
// sample character with the whole motion set: a mix walking, running,
// crouched, sidestepping and standing, after 120 frames of warm-up. Reports
// the time per frame of all 64 and the heap allocations per frame (0 in the
// steady state); an error when a soldier plays no motion. The second adds
// each soldier's placement of its visuals (mesh, gear, held item, light).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/SoldierGameFolder.h"
#include "AllocationCounter.h"
#include "framework/HvClock.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"

namespace {

constexpr int kSoldiers = 64;

void RunFrames(benchmark::State& state, bool placement)
{
    SoldierGameFolder folder;
    folder.WriteWholeMotionSet();
    folder.Start();
    HvClock* clock = HvClock::GetInstance();
    clock->frameTime = 1.0f / 60.0f;
    clock->gameTime = 1.0f;
    std::vector<std::unique_ptr<SimHuman>> soldiers;
    const uint16_t keys[] = {0x1, 0x11, 0x2, 0x4, 0x8, 0x0, 0x21, 0x5};
    for (int i = 0; i < kSoldiers; ++i) {
        soldiers.push_back(std::make_unique<SimHuman>(HvString("soldier")));
        if (!soldiers.back()->Load(HvFileName("canon.atr"), false)) {
            state.SkipWithError("the sample soldier did not load");
            clock->Release();
            return;
        }
        SimHuman& h = *soldiers.back();
        h.currentState.actionFlags = h.previousState.actionFlags = keys[i % 8];
        h.motion->posture = (i / 8) % 3 == 1 ? 1 : 0;
        h.motion->aimYaw = 0.01f * float(i);
        h.motion->aimPitch = 0.2f;
    }
    auto frame = [&] {
        clock->gameTime += clock->frameTime;
        for (auto& h : soldiers) {
            h->motion->Update();
            h->motion->FinishPose();
            if (placement) h->UpdatePlacement();
        }
    };
    for (int i = 0; i < 120; ++i) frame();
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) frame();
    const uint64_t allocations = BenchAllocationCount() - before;
    int playing = 0;
    int shown = 0;
    for (auto& h : soldiers) {
        playing += h->motion->currentMotion != nullptr;
        shown += h->shownMesh != nullptr;
    }
    clock->Release();
    if (playing != kSoldiers) {
        state.SkipWithError("a soldier plays no motion");
        return;
    }
    if (placement && shown != kSoldiers) {
        state.SkipWithError("a soldier's model object shows no mesh");
        return;
    }
    state.counters["soldiers"] = kSoldiers;
    state.counters["allocations/frame"] = double(allocations) / double(state.iterations());
}
void BM_MotionUpdate64Soldiers(benchmark::State& state) { RunFrames(state, false); }
void BM_MotionAndPlacement64Soldiers(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_MotionUpdate64Soldiers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MotionAndPlacement64Soldiers)->Unit(benchmark::kMicrosecond);

} // namespace
