// The smoke run of the benchmarks (the bench.smoke tests, cmake/RunBenchSmoke.sh,
// which sets CORVANE_BENCH_SMOKE=1): every benchmark runs once, with its work
// cut to a size the sanitized build does in moments, and still checks that the
// work was done. Registration reads it too (a fixed iteration count, a long
// minimum time or a size argument is cut through these helpers), so it is read
// from the environment once, before main.
#pragma once

#include <cstdlib>
#include <cstring>

namespace testsupport {

inline bool BenchSmoke()
{
    static const bool on = [] {
        const char* v = std::getenv("CORVANE_BENCH_SMOKE");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

// `full` in a measuring run, `smoke` in the smoke run.
template <class T>
T SmokeOr(T full, T smoke)
{
    return BenchSmoke() ? smoke : full;
}

// A benchmark's fixed iteration count: one in the smoke run.
inline long long SmokeIterations(long long full) { return BenchSmoke() ? 1 : full; }

// A benchmark's own minimum time: as short as Google Benchmark allows in the smoke run.
inline double SmokeMinTime(double full) { return BenchSmoke() ? 1e-6 : full; }

} // namespace testsupport
