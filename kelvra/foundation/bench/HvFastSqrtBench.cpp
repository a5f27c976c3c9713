// HvFastSqrt / HvFastInvSqrt against the library square root they replace:
// time per call over a batch of inputs, and the largest relative error over a
// sweep of the positive normal floats (counter max_rel_err, against a double
// reference).
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/HvFastSqrt.h"

namespace {

const std::vector<float>& Inputs()
{
    static const std::vector<float> v = [] {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> exponent(-20.0f, 20.0f);
        std::vector<float> out(4096);
        for (float& f : out)
            f = std::exp2(exponent(rng)); // spread over many exponents
        return out;
    }();
    return v;
}

template <class F>
double MaxRelativeError(F f, bool inverse)
{
    double worst = 0;
    for (uint32_t b = 0x00800000u; b < 0x7F800000u; b += 1021) {
        const float x = std::bit_cast<float>(b);
        if (!inverse && x < 0x1p-46f)
            continue; // HvFastSqrt returns 0 there by design
        const double s = std::sqrt(double(x));
        const double ref = inverse ? 1.0 / s : s;
        worst = std::max(worst, std::fabs(double(f(x)) - ref) / ref);
    }
    return worst;
}

template <class F>
void Run(benchmark::State& state, F f, bool inverse)
{
    HvBuildSqrtTables();
    const std::vector<float>& in = Inputs();
    std::vector<float> out(in.size());
    // Independent calls stored to memory, as in a loop over many vectors;
    // no running sum, whose add latency would hide the difference.
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = f(in[i]);
        benchmark::ClobberMemory();
    }
    // Every output the root (or its inverse) of its input: the work was done.
    for (size_t i = 0; i < in.size(); ++i) {
        const double r = std::sqrt(double(in[i]));
        const double ref = inverse ? 1.0 / r : r;
        if (std::fabs(double(out[i]) - ref) > 1e-3 * ref) return state.SkipWithError("a root came out wrong");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    // seconds per call; printed with an "n" suffix for nanoseconds
    state.counters["time_per_call"] = benchmark::Counter(
        double(in.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["max_rel_err"] = MaxRelativeError(f, inverse);
}

void BM_HvFastSqrt(benchmark::State& state)
{
    Run(state, [](float x) { return HvFastSqrt(x); }, false);
}
void BM_StdSqrt(benchmark::State& state)
{
    Run(state, [](float x) { return std::sqrt(x); }, false);
}
void BM_HvFastInvSqrt(benchmark::State& state)
{
    Run(state, [](float x) { return HvFastInvSqrt(x); }, true);
}
void BM_StdInvSqrt(benchmark::State& state)
{
    Run(state, [](float x) { return 1.0f / std::sqrt(x); }, true);
}

BENCHMARK(BM_HvFastSqrt);
BENCHMARK(BM_StdSqrt);
BENCHMARK(BM_HvFastInvSqrt);
BENCHMARK(BM_StdInvSqrt);

} // namespace
