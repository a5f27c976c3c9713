// The occlusion of playing sounds through 99 rooms: a generated map of 11 by
// 9 walled rooms, 10 wide, each joined to its neighbours by a doorway, loaded
// as the game loads a map; the listener in the corner room and 32 or 128
// sounds spread over the others. One iteration is one frame's tests of
// every sound. "Kept" keeps each sound's way between frames, as the sound
// services do (the search runs only when a room changes); "Fresh" gives no
// way, so every test searches. The peer, "OneRay", casts one ray per sound
// from the listener towards it through the same rooms with the occlusion's
// hit flags: the cheapest test a sound could have. Their ratio comes from
// one run of the three. The counters give the searches per frame and the
// sounds heard (gain above 0), or the rays that hit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "MapFileTestSupport.h"
#include "foundation/HvRay.h"
#include "sim/human/ISimSound.h"
#include "sim/human/RoomSoundGraph.h"
#include "testing/MapWriter.h"
#include "testing/SampleContent.h"
#include "world/HvRayHit.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace occlusionbench {

constexpr int kColumns = 11, kRows = 9;

struct GridSound : ISimSound {
    Params p;
    float gain = -1.0f;
    bool muted = false;
    Params GetOcclusionParams() const override { return p; }
    void SetOcclusionRoom(uint32_t room) override { p.room = room; }
    void SetMuted(bool m) override { muted = m; }
    void SetVolume(float g, float) override { gain = g; }
    void RefreshVolume() override {}
};

struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

// The loaded grid, the listener and n sounds, each in a room of its own
// turn (never the listener's), a point off its centre.
struct Grid {
    explicit Grid(int n)
    {
        const std::string path = rig.Write("grid.map", mapwriter::WriteMap(sample::GridOfRooms(kColumns, kRows)));
        if (!loader.Load(path.c_str()) || !loader.LoadRoomData()) return;
        scene = HvSimScene::Get();
        if (!scene) return;
        listener.valid = true;
        listener.playerId = 1;
        listener.point = HvVector3(5, 5, 1.1f);
        listener.room = scene->FindRoomAtPoint(listener.point);
        sounds.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const int room = 1 + (i * 37) % (kColumns * kRows - 1);
            const int x = room % kColumns, y = room / kColumns;
            GridSound& s = sounds[size_t(i)];
            s.p.position = HvVector3(10.0f * x + 3.0f + float(i % 4), 10.0f * y + 4.0f, 1.2f);
            s.p.reference = 4.0f;
            s.p.maximum = 400.0f;
            s.p.emitter = 100 + i;
            const HvSimRoom* at = scene->FindRoomAtPoint(s.p.position);
            if (!at) return;
            s.p.room = at->id; // found on an earlier frame
        }
        ready = listener.room != nullptr;
    }

    Settings settings;
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = nullptr;
    RoomSoundGraph::Listener listener;
    std::vector<GridSound> sounds;
    bool ready = false;
};

void Occlusion(benchmark::State& state, bool keep)
{
    const int n = int(state.range(0));
    Grid grid(n);
    if (!grid.ready) {
        state.SkipWithError("the grid map did not load");
        return;
    }
    RoomSoundGraph graph;
    graph.Build(grid.scene);
    if (graph.GetRoomCount() != kColumns * kRows) {
        state.SkipWithError("the 99 rooms got no graph");
        return;
    }
    std::vector<RoomSoundGraph::SoundWay> ways(static_cast<size_t>(n));
    uint64_t frames = 0;
    const uint32_t searchesBefore = graph.GetSearchCount();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            graph.UpdateSoundOcclusion(grid.sounds[size_t(i)], false, grid.listener, keep ? &ways[size_t(i)] : nullptr);
        ++frames;
    }
    int heard = 0;
    for (const GridSound& s : grid.sounds) heard += !s.muted && s.gain > 0.0f ? 1 : 0;
    state.counters["searches_per_frame"] = double(graph.GetSearchCount() - searchesBefore) / double(frames ? frames : 1);
    state.counters["heard"] = double(heard);
    graph.Clear();
}

void BM_SoundOcclusionKept(benchmark::State& state) { Occlusion(state, true); }
void BM_SoundOcclusionFresh(benchmark::State& state) { Occlusion(state, false); }

void BM_SoundOcclusionOneRay(benchmark::State& state)
{
    const int n = int(state.range(0));
    Grid grid(n);
    if (!grid.ready) {
        state.SkipWithError("the grid map did not load");
        return;
    }
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const GridSound& s : grid.sounds) {
            const HvVector3 v = s.p.position - grid.listener.point;
            const float d = std::sqrt(v.LengthSquared());
            HvRayHit hit;
            hits += grid.listener.room->RayCast(HvRay(grid.listener.point, v * (1.0f / d)), &hit, d, nullptr,
                                                RoomSoundGraph::kRayFlags, 0, 0)
                        ? 1
                        : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

BENCHMARK(BM_SoundOcclusionKept)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundOcclusionFresh)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundOcclusionOneRay)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

} // namespace occlusionbench
