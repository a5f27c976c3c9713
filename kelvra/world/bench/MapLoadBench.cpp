// Map loads: the sample map and a generated map of 100 rooms, each read by
// the game's map loader and its room part (rooms' contents and partitions
// built), from a file in the page cache.
//
// Cold: the model table is empty, so every geometry is read and prepared.
// Warm: the model table already holds the map's geometries (a mission that
// restarts on its map), so the geometry entries are skipped by size.
// Counters: held_kB, the heap the loaded map holds once loaded (mallinfo2),
// and peak_rss_MB, the process's peak resident size so far.
//
// Character loads: the sample soldier through the motion manager, cold (a
// new manager and an empty model table each time) from its text source alone,
// and from its fresh skeleton and geometry caches.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene/animation/OrlMotionMgr.h"
#include "scene/device/HvRendererStateSets.h"
#include "testing/SampleCharacter.h"

#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "testing/SampleContent.h"
#include "testsupport/TempFolder.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

namespace {

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double PeakRssMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void Unload()
{
    delete HvSimScene::Get();
    HvSimScene::SetGlobal(nullptr);
    delete HvMapRoot::Get();
    HvMapRoot::SetGlobal(nullptr);
}

void MapLoad(benchmark::State& state, const mapwriter::Map& map, bool warm)
{
    testsupport::TempFolder dir("corvane-mapbench");
    const std::string path = dir.path + "/bench.map";
    std::ofstream(path, std::ios::binary) << mapwriter::WriteMap(map);
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    std::vector<HvGeometryNode*> pinned;
    if (warm) {
        OrlMAPLoader loader;
        if (!loader.Load(path.c_str())) {
            state.SkipWithError("the map did not load");
            HvModelCache::Publish(nullptr);
            return;
        }
        for (const auto* list : {&map.rooms, &map.props})
            for (const mapwriter::Room& r : *list) pinned.push_back(cache.Load(HvString(r.name.c_str()), 0));
        Unload();
    }
    size_t held = 0;
    bool ok = true;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        {
            OrlMAPLoader loader;
            ok = loader.Load(path.c_str()) && loader.LoadRoomData();
        }
        state.PauseTiming();
        ok = ok && HvSimScene::Get() && HvSimScene::Get()->rooms.Count() == int32_t(map.rooms.size()) &&
             HvMapRoot::Get()->objects.size() == map.models.size();
        held = HeapInUse() - before;
        Unload();
        state.ResumeTiming();
        if (!ok) break;
    }
    for (HvGeometryNode* g : pinned) cache.Release(g);
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
    if (!ok) {
        state.SkipWithError("the map's rooms or objects did not all load");
        return;
    }
    state.counters["held_kB"] = double(held) / 1024.0;
    state.counters["peak_rss_MB"] = PeakRssMB();
}

const mapwriter::Map& Sample()
{
    static const mapwriter::Map m = sample::TrainingMap();
    return m;
}
const mapwriter::Map& Hundred()
{
    static const mapwriter::Map m = sample::RowOfRooms(100);
    return m;
}

void BM_SampleMapCold(benchmark::State& s) { MapLoad(s, Sample(), false); }
void BM_SampleMapWarm(benchmark::State& s) { MapLoad(s, Sample(), true); }
void BM_HundredRoomsCold(benchmark::State& s) { MapLoad(s, Hundred(), false); }
void BM_HundredRoomsWarm(benchmark::State& s) { MapLoad(s, Hundred(), true); }

void CharacterLoad(benchmark::State& state, bool fromCaches)
{
    HvRendererStateSets::Install();
    testsupport::TempFolder dir("corvane-charbench");
    const std::string source = dir.path + "/soldier.POZ";
    for (const sample::ContentFile& f : sample::SoldierFiles()) {
        const std::string name = f.path.substr(f.path.rfind('/') + 1);
        if (name == "soldier.POZ" || (fromCaches && (name == "soldier.SKL" || name == "soldier.CRP")))
            std::ofstream(dir.path + "/" + name, std::ios::binary) << f.bytes;
    }
    // The caches are not older than their source.
    if (fromCaches)
        for (const char* e : {"SKL", "CRP"})
            std::filesystem::last_write_time(dir.path + "/soldier." + e,
                                             std::filesystem::last_write_time(source) + std::chrono::seconds(1));
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    bool ok = true;
    const HvString folder(dir.path.c_str());
    for (auto _ : state) {
        {
            OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
            mgr.SetCharacterCount(1);
            // Every bone of the sample, one box of eight positions each.
            const int32_t bones = int32_t(sample::SoldierBones().size());
            ok = mgr.LoadCharacter(folder, HvString("soldier"), 0, 0) && mgr.GetBoneCount() == bones &&
                 mgr.nodes[0] && mgr.nodes[0]->positions.Count() == bones * 8;
        }
        state.PauseTiming();
        cache.ReleaseAll();
        state.ResumeTiming();
        if (!ok) break;
    }
    HvModelCache::Publish(nullptr);
    if (!ok) state.SkipWithError("the character did not load whole");
}

void BM_CharacterFromSource(benchmark::State& s) { CharacterLoad(s, false); }
void BM_CharacterFromCaches(benchmark::State& s) { CharacterLoad(s, true); }

} // namespace

BENCHMARK(BM_CharacterFromSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharacterFromCaches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleMapCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleMapWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredRoomsCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredRoomsWarm)->Unit(benchmark::kMillisecond);
