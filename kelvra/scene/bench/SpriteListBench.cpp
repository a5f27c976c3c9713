// Sprite vertex building: the three camera-facing device vertices of every
// active sprite of a list, as a particle system's sprite renderer rebuilds
// them each frame. Counters: sprites and device vertices per second (divide
// by 1000 for the figure per millisecond). The build must leave three
// vertices per sprite, the first of one sprite checked against its record
// (below its centre by twice its size, its colour, its texture coordinates),
// or the run is an error rather than a figure.
#include <benchmark/benchmark.h>

#include <cmath>

#include "scene/primitives/HvSpriteListNode.h"

namespace {

void BuildSpriteVertices(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    HvSpriteListNode node;
    node.SetSpriteCount(n);
    for (uint32_t k = 0; k < n; ++k) {
        HvSpriteRecord& r = node.sprites[k];
        const float a = float(k) * 0.37f;
        r.vertex.position = HvVector3(std::cos(a) * 10.0f, std::sin(a) * 10.0f, float(k % 17));
        r.size = 0.25f + float(k % 5) * 0.1f;
        r.cosine = std::cos(a);
        r.sine = std::sin(a);
        r.vertex.packed = 0xFF000000u | k;
    }
    HvVector3 forward(0.8f, 0.6f, 0.0f), up(0.0f, 0.0f, 1.0f);
    for (auto _ : state) {
        node.BuildVertices(forward, up);
        benchmark::DoNotOptimize(node.vertexData.data());
        benchmark::ClobberMemory();
    }
    const uint32_t k = n / 2;
    const HvSpriteRecord& r = node.sprites[k];
    const HvVector3& p = r.vertex.position;
    if (node.vertexData.size() != size_t(n) * 3) {
        state.SkipWithError("the build did not leave three vertices per sprite");
        return;
    }
    const HvColouredVertex& v = node.vertexData[size_t(k) * 3];
    if (v.x != p.x || v.y != p.y || v.z != p.z - 2.0f * r.size || v.colour != r.vertex.packed ||
        v.u != 0.5f + r.sine || v.v != 0.5f - r.cosine) {
        state.SkipWithError("a sprite's first vertex is not where its record puts it");
        return;
    }
    const double sprites = double(state.iterations()) * n;
    state.counters["sprites"] = benchmark::Counter(sprites, benchmark::Counter::kIsRate);
    state.counters["vertices"] = benchmark::Counter(sprites * 3, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BuildSpriteVertices)->Arg(256)->Arg(4096)->Arg(65536);
