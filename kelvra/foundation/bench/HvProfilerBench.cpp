// A profiler interval (Start + Stop on one timer) against the two clock reads a
// caller would make with the standard library instead.
#include "foundation/HvProfiler.h"

#include <benchmark/benchmark.h>

#include <chrono>

static void BM_HvProfilerStartStop(benchmark::State& state)
{
    static HvProfiler profiler;
    static const bool ready = (profiler.Init(8), true);
    (void)ready;
    const uint32_t before = profiler.GetCount(3);
    for (auto _ : state) {
        profiler.Start(3);
        profiler.Stop(3);
    }
    benchmark::DoNotOptimize(profiler.GetTotalMs(3));
    // The timer counted every interval (its count is 32 bits: modulo).
    if (profiler.GetCount(3) - before != uint32_t(state.iterations()) || profiler.GetTotalMs(3) < 0)
        state.SkipWithError("the profiler did not count the intervals");
}
BENCHMARK(BM_HvProfilerStartStop);

static void BM_SteadyClockInterval(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto stop = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::milli>(stop - start).count();
    }
    benchmark::DoNotOptimize(total);
    if (total < 0) state.SkipWithError("the steady clock went back");
}
BENCHMARK(BM_SteadyClockInterval);
