// HvString against std::string on the operations the engine leans on: append,
// compare and search. HvString keeps no length, so each append and comparison
// scans, and each append that grows reallocates exactly; the figures show what
// that layout costs next to the standard string. ns_per_op is per operation.
#include "foundation/HvString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Shared by both append loops, their length checks and PerOp: 64 appends of four characters must
// leave 256.
constexpr int kAppends = 64;

// The rate flag multiplies the operations by the iteration count and divides by the measured time;
// the invert flag then turns operations per second into seconds per operation. With 64 operations,
// 1000 iterations and 0.001 s, that is 1 / 64,000,000 s, or 15.6 ns. A body that does several
// operations per iteration must pass their number, or the figure covers the whole iteration.
benchmark::Counter PerOp(double opsPerIteration)
{
    return benchmark::Counter(opsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

void HvString_Append(benchmark::State& state)
{
    for (auto _ : state) {
        // Built inside the loop so that each iteration grows from an empty string; construction
        // and destruction are therefore part of the measured time.
        HvString s;
        for (int i = 0; i < kAppends; ++i) s += "word";
        // Makes the buffer count as used, so the compiler cannot drop the appends as dead work.
        benchmark::DoNotOptimize(s.GetBuffer());
        // The return leaves the benchmark loop at once, as the library requires after
        // SkipWithError, and no counter is set for a failed run.
        if (s.Length() != 4 * kAppends) return state.SkipWithError("an append was lost");
    }
    state.counters["ns_per_op"] = PerOp(kAppends);
}

void StdString_Append(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < kAppends; ++i) s += "word";
        benchmark::DoNotOptimize(s.data());
        if (s.size() != 4 * kAppends) return state.SkipWithError("an append was lost");
    }
    state.counters["ns_per_op"] = PerOp(kAppends);
}

// A path-like key of the given length, differing from its twin in the last byte.
std::string Key(size_t length, char last)
{
    // The loop stops one short of the length and leaves room for the last byte. Key(16, 'x') is
    // fifteen characters of the repeating ten-character pattern, then x. A length of 0 still gives
    // one character.
    std::string k;
    while (k.size() + 1 < length) k += "data\\maps\\"[k.size() % 10];
    k += last;
    return k;
}

void HvString_CompareEqual(benchmark::State& state)
{
    // Two separately built strings with equal text, so the comparison has no early difference to
    // stop at.
    const HvString a(Key(size_t(state.range(0)), 'x').c_str());
    const HvString b(Key(size_t(state.range(0)), 'x').c_str());
    bool right = true;
    for (auto _ : state) {
        const auto got = a == b;
        benchmark::DoNotOptimize(got);
        // Results are gathered here and judged after the loop, so one wrong answer in any
        // iteration fails the run.
        right = right && (got);
    }
    if (!right) state.SkipWithError("equal keys compared unequal");
    state.counters["ns_per_op"] = PerOp(1);
}

void StdString_CompareEqual(benchmark::State& state)
{
    const std::string a = Key(size_t(state.range(0)), 'x');
    const std::string b = Key(size_t(state.range(0)), 'x');
    bool right = true;
    for (auto _ : state) {
        const auto got = a == b;
        benchmark::DoNotOptimize(got);
        right = right && (got);
    }
    if (!right) state.SkipWithError("equal keys compared unequal");
    state.counters["ns_per_op"] = PerOp(1);
}

void HvString_CompareLess(benchmark::State& state)
{
    // The keys share all but their last byte: at length 256 the order is decided only after 255
    // equal characters.
    const HvString a(Key(size_t(state.range(0)), 'x').c_str());
    const HvString b(Key(size_t(state.range(0)), 'y').c_str());
    bool right = true;
    for (auto _ : state) {
        const auto got = a < b;
        benchmark::DoNotOptimize(got);
        right = right && (got);
    }
    if (!right) state.SkipWithError("the lesser key did not compare less");
    state.counters["ns_per_op"] = PerOp(1);
}

void StdString_CompareLess(benchmark::State& state)
{
    const std::string a = Key(size_t(state.range(0)), 'x');
    const std::string b = Key(size_t(state.range(0)), 'y');
    bool right = true;
    for (auto _ : state) {
        const auto got = a < b;
        benchmark::DoNotOptimize(got);
        right = right && (got);
    }
    if (!right) state.SkipWithError("the lesser key did not compare less");
    state.counters["ns_per_op"] = PerOp(1);
}

std::string Haystack(size_t length)
{
    // The needle starts seven from the end, leaving one 'a' behind it: in 64 characters it fills
    // 57 to 62. The length must be at least 7; below that the subtraction wraps and replace
    // throws. The filler holds no 'n', so the character searches must stop at the same position as
    // the text searches.
    std::string h(length, 'a');
    h.replace(length - 7, 6, "needle");
    return h;
}

void HvString_FindText(benchmark::State& state)
{
    const HvString h(Haystack(size_t(state.range(0))).c_str());
    bool right = true;
    for (auto _ : state) {
        const auto got = h.Contains("needle");
        benchmark::DoNotOptimize(got);
        right = right && (got);
    }
    if (!right) state.SkipWithError("the needle was not found");
    state.counters["ns_per_op"] = PerOp(1);
}

void StdString_FindText(benchmark::State& state)
{
    const std::string h = Haystack(size_t(state.range(0)));
    bool right = true;
    for (auto _ : state) {
        const auto got = h.find("needle");
        benchmark::DoNotOptimize(got);
        right = right && (got == h.size() - 7);
    }
    if (!right) state.SkipWithError("the needle was not found where it is");
    state.counters["ns_per_op"] = PerOp(1);
}

void HvString_FindChar(benchmark::State& state)
{
    const HvString h(Haystack(size_t(state.range(0))).c_str());
    uint32_t index = 0;
    bool right = true;
    for (auto _ : state) {
        // The search starts at 0, answers whether it found the character and puts the position in
        // index, so both are checked.
        const auto got = h.FindChar(0, 'n', index);
        benchmark::DoNotOptimize(got);
        right = right && (got && index == h.Length() - 7);
    }
    if (!right) state.SkipWithError("the first n was not found where it is");
    state.counters["ns_per_op"] = PerOp(1);
}

void StdString_FindChar(benchmark::State& state)
{
    const std::string h = Haystack(size_t(state.range(0)));
    bool right = true;
    for (auto _ : state) {
        const auto got = h.find('n');
        benchmark::DoNotOptimize(got);
        right = right && (got == h.size() - 7);
    }
    if (!right) state.SkipWithError("the first n was not found where it is");
    state.counters["ns_per_op"] = PerOp(1);
}

} // namespace

BENCHMARK(HvString_Append);
BENCHMARK(StdString_Append);
// The argument is the key length read through state.range(0). Keep it the same for both string
// types, or their figures no longer compare.
BENCHMARK(HvString_CompareEqual)->Arg(16)->Arg(256);
BENCHMARK(StdString_CompareEqual)->Arg(16)->Arg(256);
BENCHMARK(HvString_CompareLess)->Arg(16)->Arg(256);
BENCHMARK(StdString_CompareLess)->Arg(16)->Arg(256);
// Here the argument is the haystack length, which Haystack needs to be 7 or more.
BENCHMARK(HvString_FindText)->Arg(64)->Arg(1024);
BENCHMARK(StdString_FindText)->Arg(64)->Arg(1024);
BENCHMARK(HvString_FindChar)->Arg(64)->Arg(1024);
BENCHMARK(StdString_FindChar)->Arg(64)->Arg(1024);
