// The occlusion of playing sounds through 99 rooms: a grid of 11 by 9 rooms,
// 10 wide, each joined to its neighbours by an opening, the listener in the
// corner room and 32 or 128 sounds spread over the others. One iteration is
// one frame's tests of every sound. "Kept" keeps each sound's way between
// frames, as the sound services do (the search runs only when a room
// changes); "Fresh" gives no way, so every test searches. The counters give
// the searches per frame and the sounds heard (gain above 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/HvArray.h"
#include "sim/human/ISimSound.h"
#include "sim/human/RoomSoundGraph.h"
#include "world/HvSimPortal.h"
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

struct Grid {
    Grid()
    {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                rooms.push_back(std::make_unique<HvSimRoom>());
                HvSimRoom* r = rooms.back().get();
                r->box = HvBoundingBox(HvVector3(10.0f * x, 10.0f * y, 0), HvVector3(10.0f * x + 10, 10.0f * y + 10, 3));
                r->index = list.Append(r);
                r->id = uint16_t(rooms.size());
            }
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                if (x + 1 < kColumns) Join(At(x, y), At(x + 1, y), HvVector3(10.0f * x + 10, 10.0f * y + 5, 1.1f), true);
                if (y + 1 < kRows) Join(At(x, y), At(x, y + 1), HvVector3(10.0f * x + 5, 10.0f * y + 10, 1.1f), false);
            }
    }
    HvSimRoom* At(int x, int y) { return rooms[size_t(y * kColumns + x)].get(); }
    void Join(HvSimRoom* a, HvSimRoom* b, const HvVector3& at, bool alongX)
    {
        portals.push_back(std::make_unique<HvSimPortal>());
        HvSimPortal* p = portals.back().get();
        p->roomA = a, p->roomB = b;
        p->referencePoint = at;
        const HvVector3 side = alongX ? HvVector3(0, 0.5f, 0) : HvVector3(0.5f, 0, 0);
        p->corners[0] = HvVector3(at.x - side.x, at.y - side.y, 0), p->corners[1] = HvVector3(at.x + side.x, at.y + side.y, 0);
        p->corners[2] = HvVector3(at.x + side.x, at.y + side.y, 2.2f);
        p->corners[3] = HvVector3(at.x - side.x, at.y - side.y, 2.2f);
        a->portals.Append(p);
        b->portals.Append(p);
        a->neighbours.Append(b);
        b->neighbours.Append(a);
    }
    std::vector<std::unique_ptr<HvSimRoom>> rooms;
    std::vector<std::unique_ptr<HvSimPortal>> portals;
    HvArray<HvSimRoom*> list{1};
};

void Occlusion(benchmark::State& state, bool keep)
{
    const int n = int(state.range(0));
    Grid grid;
    HvSimScene scene;
    for (HvSimRoom* r : grid.list) scene.rooms.Append(r);
    RoomSoundGraph graph;
    graph.Build(&scene);
    if (!graph.IsBuilt()) {
        state.SkipWithError("the 99 rooms got no graph");
        return;
    }
    RoomSoundGraph::Listener listener;
    listener.valid = true;
    listener.playerId = 1;
    listener.point = HvVector3(5, 5, 1.1f);
    listener.room = grid.At(0, 0);
    std::vector<GridSound> sounds(static_cast<size_t>(n));
    std::vector<RoomSoundGraph::SoundWay> ways(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Every room but the listener's in turn, a point off its centre.
        const int room = 1 + (i * 37) % (kColumns * kRows - 1);
        const int x = room % kColumns, y = room / kColumns;
        GridSound& s = sounds[size_t(i)];
        s.p.position = HvVector3(10.0f * x + 3.0f + float(i % 4), 10.0f * y + 4.0f, 1.2f);
        s.p.reference = 4.0f;
        s.p.maximum = 400.0f;
        s.p.emitter = 100 + i;
        s.p.room = grid.At(x, y)->id; // found on an earlier frame
    }
    uint64_t frames = 0;
    const uint32_t searchesBefore = graph.GetSearchCount();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            graph.UpdateSoundOcclusion(sounds[size_t(i)], false, listener, keep ? &ways[size_t(i)] : nullptr);
        ++frames;
    }
    int heard = 0;
    for (const GridSound& s : sounds) heard += !s.muted && s.gain > 0.0f ? 1 : 0;
    state.counters["searches_per_frame"] = double(graph.GetSearchCount() - searchesBefore) / double(frames ? frames : 1);
    state.counters["heard"] = double(heard);
    scene.rooms.SetSize(0);
}

void BM_SoundOcclusionKept(benchmark::State& state) { Occlusion(state, true); }
void BM_SoundOcclusionFresh(benchmark::State& state) { Occlusion(state, false); }
BENCHMARK(BM_SoundOcclusionKept)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundOcclusionFresh)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

} // namespace occlusionbench
