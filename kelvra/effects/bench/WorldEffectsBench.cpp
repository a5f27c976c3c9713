// The world-bound effects, run by hand in the release preset:
//   build/release/kelvra/effects/kelvra_effects_bench --benchmark_filter=World
// - a frame of heavy rain (or snow) with 2,000 grass instances on the
//   recording device, goal 1 ms, its vertices written a millisecond against
//   the sprite list's vertex build (BuildSpriteVertices of 4,096 sprites,
//   the same counter), goal at least half of it; and the rain and the grass
//   each alone, to tell where a frame's time goes;
// - light selection for 100 objects among 20 lights each (two kept), goal
//   0.2 ms, against std::partial_sort of all 20 scores per object;
// - cutting a rectangular pane into 256 shards, goal 0.3 ms.
// Each checks that its work was done, or the run is an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/EffectManager.h"
#include "effects/world/CrackedGlass.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "effects/world/OrlEffectWorld.h"
#include "effects/world/OrlLightSelection.h"
#include "effects/world/RainEffect.h"
#include "effects/world/SnowEffect.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/lights/HvLight.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "effects/tests/WorldTestKit.h"

namespace {

enum class WorldParts { Both, WeatherOnly, GrassOnly };

template <class Weather>
void WorldWeatherWithGrass(benchmark::State& state, WorldParts parts = WorldParts::Both)
{
    HvBuildSqrtTables();
    rendertest::D3D8Device device;
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRendererStateSets::Install();
    worldtest::FlatGround world;
    OrlEffectWorld::Install(&world);
    {
        HvRandom random;
        random.Seed(3);
        HvCamera camera;
        camera.localPosition = HvVector3(0, 0, 1.7f);
        camera.localDirection = HvVector3(1, 0, 0);
        camera.localUp = HvVector3(0, 0, 1);
        camera.UpdateTransform();
        Weather weather(random);
        OrlDynamicFoliage grass(random);
        grass.SetQuality(2, HvColor{1, 1, 1, 1});
        HvGeometryNode* tuft = worldtest::MakeTuft();
        grass.AddType(*tuft, 1.0f);
        delete tuft;
        grass.SetDetail(2);
        uint64_t vertices = 0;
        float now = 1.0f;
        for (auto _ : state) {
            now += 1.0f / 60.0f;
            device.Log().Clear();
            if (parts != WorldParts::GrassOnly) weather.Render(camera.worldPosition, &camera, 1.0f / 60.0f, now);
            if (parts != WorldParts::WeatherOnly) grass.Render(camera.worldPosition, &camera);
            vertices += weather.VerticesWritten() + grass.VerticesWritten();
        }
        const bool weatherDrawn = parts == WorldParts::GrassOnly || weather.VerticesWritten() > 0;
        const bool grassDrawn = parts == WorldParts::WeatherOnly || grass.VerticesWritten() > 0;
        if (!weatherDrawn || !grassDrawn || grass.ActiveCount() != 2000)
            state.SkipWithError("a frame wrote no weather or no grass");
        state.counters["vertices"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsRate);
    }
    OrlEffectWorld::Install(nullptr);
    HvGraphNode::InstallStateSetBinding(before);
}

void WorldHeavyRainWith2000Grass(benchmark::State& state) { WorldWeatherWithGrass<RainEffect>(state); }
void WorldHeavySnowWith2000Grass(benchmark::State& state) { WorldWeatherWithGrass<SnowEffect>(state); }
void WorldHeavyRainAlone(benchmark::State& state) { WorldWeatherWithGrass<RainEffect>(state, WorldParts::WeatherOnly); }
void World2000GrassAlone(benchmark::State& state) { WorldWeatherWithGrass<RainEffect>(state, WorldParts::GrassOnly); }

// The peer: the sprite list's vertex build, counted the same way.
void WorldPeerBuildSpriteVertices(benchmark::State& state)
{
    const uint32_t n = 4096;
    HvSpriteListNode node;
    node.SetSpriteCount(n);
    for (uint32_t k = 0; k < n; ++k) {
        const float a = float(k) * 0.37f;
        node.sprites[k].vertex.position = HvVector3(std::cos(a) * 10.0f, std::sin(a) * 10.0f, float(k % 17));
        node.sprites[k].size = 0.06f;
    }
    const HvVector3 forward(0.8f, 0.6f, 0.0f), up(0.0f, 0.0f, 1.0f);
    for (auto _ : state) {
        node.BuildVertices(forward, up);
        benchmark::DoNotOptimize(node.vertexData.data());
        benchmark::ClobberMemory();
    }
    if (node.vertexData.size() != size_t(n) * 3) state.SkipWithError("no vertices built");
    state.counters["vertices"] = benchmark::Counter(double(state.iterations()) * n * 3, benchmark::Counter::kIsRate);
}

// Scores of 20 lights for each of 100 objects, the same for both.
std::vector<float> LightScores()
{
    HvRandom random;
    random.Seed(8);
    std::vector<float> s(100 * 20);
    for (float& v : s) v = random.RangeFloat(0.0f, 10.0f);
    return s;
}

void WorldSelectLights100x20(benchmark::State& state)
{
    const std::vector<float> scores = LightScores();
    std::vector<HvLight> lights(20);
    HvArray<HvLight*> out{8};
    double kept = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int o = 0; o < 100; ++o) {
            OrlLightSelection pick(2);
            for (int l = 0; l < 20; ++l) pick.Offer(&lights[size_t(l)], scores[size_t(o * 20 + l)], 1.0f, false);
            out.SetSize(0);
            sum += pick.Attach(out);
            kept += out.Count();
        }
        benchmark::DoNotOptimize(sum);
    }
    if (kept != double(state.iterations()) * 200) state.SkipWithError("not two lights an object");
}

void WorldPeerPartialSort100x20(benchmark::State& state)
{
    const std::vector<float> scores = LightScores();
    std::vector<float> work(20);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int o = 0; o < 100; ++o) {
            std::copy(scores.begin() + o * 20, scores.begin() + o * 20 + 20, work.begin());
            std::partial_sort(work.begin(), work.begin() + 2, work.end(), std::greater<float>());
            sum += work[0] + work[1];
        }
        benchmark::DoNotOptimize(sum);
    }
    // The last object's two kept are its two best scores.
    const auto last = scores.begin() + 99 * 20;
    if (work[0] != *std::max_element(last, last + 20) || work[1] > work[0]) state.SkipWithError("the two best were not kept");
}

void WorldCutA256ShardPane(benchmark::State& state)
{
    EffectManager library;
    HvGeometryNode& pane = *worldtest::MakePane(2.0f, 1.5f);
    pane.hostId = 1;
    EffectManager::RegisterHost(&pane);
    HvRandom random;
    size_t shards = 0;
    for (auto _ : state) {
        CrackedGlass glass(random);
        glass.Create(1, &pane, nullptr, 0.0f, 0.0f, HvVector3(0.2f, 0, 0.1f), HvVector3(0, 1, 0), 2, 0.0f);
        shards = glass.Shards().size();
        benchmark::DoNotOptimize(shards);
    }
    if (shards != 256) state.SkipWithError("the pane was not cut into 256 shards");
    EffectManager::UnregisterHost(&pane);
    delete &pane;
}

} // namespace

BENCHMARK(WorldHeavyRainWith2000Grass)->Unit(benchmark::kMillisecond);
BENCHMARK(WorldHeavySnowWith2000Grass)->Unit(benchmark::kMillisecond);
BENCHMARK(WorldHeavyRainAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(World2000GrassAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(WorldPeerBuildSpriteVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(WorldSelectLights100x20)->Unit(benchmark::kMillisecond);
BENCHMARK(WorldPeerPartialSort100x20)->Unit(benchmark::kMillisecond);
BENCHMARK(WorldCutA256ShardPane)->Unit(benchmark::kMillisecond);
