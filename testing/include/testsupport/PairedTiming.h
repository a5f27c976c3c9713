// Times two sides of a benchmark comparison in turns within one benchmark, so
// that both see the same load of a shared machine: each benchmark iteration runs
// one side and then the other (the order swapped every iteration, so neither
// always finds the caches as the other left them), each run measured in the
// thread's CPU time, which a neighbour on the same core does not inflate. The
// counters are the medians of each side and their ratio (ours / peer).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <vector>

namespace testsupport {

inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2) return upper;
    return (*std::max_element(v.begin(), v.begin() + std::ptrdiff_t(mid)) + upper) / 2.0;
}

// ours() and peer() each do one whole run of their side; both run once before
// the timing so that neither pays the first touch.
template <class Ours, class Peer>
void TimeInTurns(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    ours();
    peer();
    std::vector<double> a, b;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool runOurs = (side == 0) == oursFirst;
            const double t0 = ThreadCpuSeconds();
            if (runOurs) ours();
            else peer();
            (runOurs ? a : b).push_back(ThreadCpuSeconds() - t0);
        }
        oursFirst = !oursFirst;
    }
    const double ma = Median(a), mb = Median(b);
    state.counters["ours_ms"] = ma * 1e3;
    state.counters["peer_ms"] = mb * 1e3;
    state.counters["ratio"] = mb > 0 ? ma / mb : 0.0;
}

} // namespace testsupport
