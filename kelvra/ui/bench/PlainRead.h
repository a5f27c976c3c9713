// The plain read the UI file benchmarks are weighed against: every 32-bit
// word of the bytes through the bounded reader, checked to reach the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/ByteStream.h"

namespace uibench {

inline void PlainRead(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    for (auto _ : state) {
        core::ByteReader in(bytes.data(), bytes.size());
        uint32_t sum = 0;
        while (in.Remaining() >= 4) sum += in.U32();
        benchmark::DoNotOptimize(sum);
        if (!in.Ok() || in.Remaining() >= 4) {
            state.SkipWithError("the plain read stopped early");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

} // namespace uibench
