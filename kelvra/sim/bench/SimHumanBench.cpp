// Creating and loading 64 soldiers from the sample character (time per 64,
// heap bytes kept per soldier). The motion set loads into the shared table
// with the first soldier, before the timing; every soldier timed loads its
// own skeleton and mesh and registers the set by name. Argument 1: the motion
// folder holds the whole set (every registration finds its motion in the
// table); 0: only the sample's seven motions (the others are looked for on
// disk each time and missed).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

#include "../tests/SoldierGameFolder.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/SimHuman.h"

namespace {

constexpr int kSoldiers = 64;

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_CreateAndLoad64Soldiers(benchmark::State& state)
{
    SoldierGameFolder folder;
    if (state.range(0)) folder.WriteWholeMotionSet();
    folder.Start();
    // The finder's misses would fill the log; it is captured, not shown.
    {
        SimHuman first(HvString("first"));
        if (!first.Load(HvFileName("single.atr"), false)) {
            state.SkipWithError("the sample soldier did not load");
            return;
        }
    }
    size_t bytes = 0;
    int64_t loaded = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<SimHuman>> soldiers;
        soldiers.reserve(kSoldiers);
        const size_t before = HeapInUse();
        for (int i = 0; i < kSoldiers; ++i) {
            soldiers.push_back(std::make_unique<SimHuman>(HvString("soldier")));
            if (soldiers.back()->Load(HvFileName("single.atr"), false) &&
                soldiers.back()->motion->motionMgr->GetCurrentNode() && soldiers.back()->motion->FindMotion(3))
                ++loaded;
        }
        bytes = HeapInUse() - before;
        state.PauseTiming();
        soldiers.clear();
        DataGameFolder::LogText().clear();
        state.ResumeTiming();
    }
    if (loaded != int64_t(state.iterations()) * kSoldiers) {
        state.SkipWithError("a soldier did not load its character or its motions");
        return;
    }
    state.counters["soldiers"] = kSoldiers;
    int32_t motions = 0;
    for (int32_t i = 0; i < folder.motions.SlotCount(); ++i) motions += folder.motions.ValueAt(i) != nullptr;
    state.counters["motions"] = motions;
    state.counters["soldiers/s"] = benchmark::Counter(double(kSoldiers) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    state.counters["bytes/soldier"] = double(bytes) / kSoldiers;
}
BENCHMARK(BM_CreateAndLoad64Soldiers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
