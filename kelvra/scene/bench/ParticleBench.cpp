// Particle steps: 10,000 live sprite particles (and the same without a
// renderer) moved by four affectors (a constant force, a falloff force, a
// region force and a sphere collider on every step), turned, scaled and
// coloured. Lives are long and the window closed, so every step updates all
// 10,000; the counter reports particles updated per millisecond (its "/s"
// suffix is the library's: the value is already divided by 1000). A run in
// which a particle died or did not move is an error, not a figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/HvRandom.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "../tests/ParticleAffectorSet.h"

namespace {

constexpr uint32_t kParticles = 10000;

std::unique_ptr<HvParticleSystemNode> Steady(uint32_t rendererKind)
{
    auto node = std::make_unique<HvParticleSystemNode>();
    node->startTime = 0;
    node->endTime = 2000;
    node->restartPending = 0;
    node->simStart = 0;
    node->simEnd = 2000;
    node->rendererKind = rendererKind;
    node->size = 0.5f;
    node->sizeIn = 0.1f;
    node->sizeOut = 0.1f;
    node->colorIn = 0.2f;
    node->alphaOut = 0.2f;
    node->Allocate(kParticles);
    if (rendererKind == HvParticleSystemNode::kSprites) {
        auto* r = new HvSpriteListNode;
        r->SetSpriteCount(kParticles);
        node->AttachSpriteRenderer(r);
    }
    g_HvRandom.Seed(1);
    for (uint32_t i = 0; i < kParticles; ++i) {
        HvVector3 p(g_HvRandom.RangeFloat(-5, 5), g_HvRandom.RangeFloat(-5, 5), g_HvRandom.RangeFloat(0, 5));
        node->positions[i] = node->previousPositions[i] = p;
        if (node->spriteRenderer) node->spriteRenderer->sprites[i].vertex.position = p;
        node->velocities[i] = HvVector3(g_HvRandom.RangeFloat(-1, 1), g_HvRandom.RangeFloat(-1, 1), 2);
        node->rotations[i] = HvParticleRotation{0, HvVector3(0, 0, 1)};
        node->spins[i] = 1.5f;
        node->ages[i] = 0;
        node->lifeTimes[i] = 1e9f;
        node->baseSizes[i] = 0.5f;
    }
    node->liveCount = kParticles;
    particletest::AddFourAffectors(*node);
    return node;
}

void Step(benchmark::State& state, uint32_t rendererKind)
{
    auto node = Steady(rendererKind);
    float t = 1.0f;
    node->Update(t);
    // A sprite system keeps each particle's position in its sprite.
    auto positionOf = [&](uint32_t i) {
        return node->spriteRenderer ? node->spriteRenderer->sprites[i].vertex.position : node->positions[i];
    };
    std::vector<HvVector3> start(kParticles);
    for (uint32_t i = 0; i < kParticles; ++i) start[i] = positionOf(i);
    for (auto _ : state) {
        t += 1.0f / 60;
        if (t > 1900.0f) { // stay inside the controller span
            t = 1.0f;
            node->lastTime = t - 1.0f / 60;
        }
        node->Update(t);
        benchmark::DoNotOptimize(node->liveCount);
    }
    if (node->liveCount != kParticles) {
        state.SkipWithError("particles died");
        return;
    }
    uint32_t moved = 0;
    for (uint32_t i = 0; i < kParticles; ++i)
        if (!(positionOf(i) == start[i])) ++moved;
    if (moved != kParticles) {
        state.SkipWithError("a particle did not move");
        return;
    }
    state.counters["moved"] = double(moved);
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    state.counters["particles_per_ms"] =
        benchmark::Counter(double(state.iterations()) * kParticles / 1000.0, benchmark::Counter::kIsRate);
}

void SpriteParticles(benchmark::State& state) { Step(state, HvParticleSystemNode::kSprites); }
void PlainParticles(benchmark::State& state) { Step(state, HvParticleSystemNode::kNoRenderer); }

BENCHMARK(SpriteParticles)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainParticles)->Unit(benchmark::kMicrosecond);

} // namespace
