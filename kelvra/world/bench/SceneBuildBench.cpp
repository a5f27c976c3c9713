// Scene builds: the sample map and a generated map of 100 rooms, built cold
// (the room part read from the map and the post-load steps run: lines
// through the portals, path points, links, routes, cover; the cache written)
// and from the scene cache. Only HvSimScene::Build is timed; the map's
// rendering part is loaded beforehand and unloaded after, untimed.
//
// With Recast installed (librecast-dev), a navigation mesh is built from the
// same floor triangles (the scene's floor triangles after a cold build, in
// Recast's y-up frame) with settings matching the body here (radius 0.4,
// height 1.8, step 0.61), the nearest ordinary counterpart of the path graph.
//
// Counters: lines, points, routes, cover: what the build made (the cached
// build must give the same); polys: the navigation mesh's polygons.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "scene/geometry/HvModelCache.h"
#include "testing/SampleContent.h"
#include "testsupport/TempFolder.h"
#include "world/HvPolygonModel.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

#if CORVANE_WITH_RECAST
#include <Recast.h>
#endif

namespace {

// Every run sets up a Rig, which writes the map to a temporary home and publishes a model cache,
// and undoes this when it ends. SceneBuild makes one untimed build with cache writing on; its four
// totals, held in this struct, are the reference that each timed build must equal. Cold and cached
// runs differ only in the flag given to SetBuildBinary afterwards. RecastBuild uses the same Rig
// for a single scene build, copies out the floor triangles and times only the mesh steps.
struct Made {
    int lines = 0, points = 0, routes = 0, cover = 0;
    bool operator==(const Made&) const = default;
};

// Lines belong to the scene as a whole; the other three totals are summed over the levels of all
// rooms.
Made Count(const HvSimScene& scene)
{
    Made m;
    m.lines = scene.transitionLines.Count();
    for (const HvSimRoom* r : scene.rooms)
        for (const HvSimLevel* l : r->levels) {
            m.points += l->pathPoints.Count();
            m.routes += l->routes.Count();
            m.cover += l->coverPoints.Count();
        }
    return m;
}

// Works also when nothing is loaded, since deleting null does nothing. The globals are cleared so
// that no caller finds a deleted object.
void Unload()
{
    delete HvSimScene::Get();
    HvSimScene::SetGlobal(nullptr);
    delete HvMapRoot::Get();
    HvMapRoot::SetGlobal(nullptr);
}

// Whole nanoseconds, so that two writes within the same second can differ: 2 s and 5 ns give
// 2000000005. A file that cannot be examined gives -1.
int64_t ModifiedNs(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Publishes the address of its own cache member, so a rig must stay where it was constructed. The
// home is declared first and therefore destroyed last.
struct Rig {
    testsupport::TempHome home{"corvane-scenebench"};
    std::string path;
    HvModelCache cache;

    explicit Rig(const mapwriter::Map& map)
    {
        HvSceneSettings::Create();
        path = home.path + "/bench.map";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the first load.
        std::ofstream(path, std::ios::binary) << mapwriter::WriteMap(map);
        HvModelCache::Publish(&cache);
    }
    ~Rig()
    {
        // The scene and the map root go first, while the model cache is still published; only then
        // is the cache emptied and withdrawn.
        Unload();
        cache.ReleaseAll();
        HvModelCache::Publish(nullptr);
        // The flag is shared by the whole process, so it must not carry over into the next
        // benchmark.
        HvSimScene::SetBuildBinary(false);
        HvSceneSettings::Destroy();
    }
    // One build; its counts.
    bool Build(OrlMAPLoader& loader, Made& made)
    {
        // The scene is used without a null check on the next line, so a failed load has to leave
        // here; made then keeps its old value.
        if (!loader.Load(path.c_str())) return false;
        HvSimScene::Get()->Build(&loader, path.c_str(), 0);
        made = Count(*HvSimScene::Get());
        return true;
    }
};

void SceneBuild(benchmark::State& state, const mapwriter::Map& map, bool cached)
{
    Rig rig(map);
    Made first;
    {
        // With the flag on, this build goes the full way and writes the cache file that the cached
        // runs read.
        HvSimScene::SetBuildBinary(true);
        OrlMAPLoader loader;
        // Zero points are refused because later builds that also made nothing would otherwise
        // compare as equal.
        if (!rig.Build(loader, first) || first.points == 0) {
            state.SkipWithError("the first build made no path points");
            return;
        }
        Unload();
    }
    HvSimScene::SetBuildBinary(!cached);
    const std::string cacheFile = HvSimScene::CacheFileName(rig.path.c_str());
    // Taken after the reference build and before the loop, as the baseline for the check that
    // nothing rewrote the file.
    const int64_t written = ModifiedNs(cacheFile);
    bool ok = true;
    for (auto _ : state) {
        // The loop hands over a running clock. It is stopped for the load, runs for Build alone,
        // and is stopped again before the loader's destructor at the end of the block.
        state.PauseTiming();
        {
            OrlMAPLoader loader;
            ok = loader.Load(rig.path.c_str());
            state.ResumeTiming();
            if (ok) HvSimScene::Get()->Build(&loader, rig.path.c_str(), 0);
            state.PauseTiming();
        }
        // A failed load stops the expression before the scene is dereferenced.
        ok = ok && Count(*HvSimScene::Get()) == first;
        Unload();
        state.ResumeTiming();
        if (!ok) break;
    }
    // A cached build must not have rebuilt (a rebuild rewrites the cache).
    if (ok && cached && ModifiedNs(cacheFile) != written) ok = false;
    if (!ok) {
        state.SkipWithError(cached ? "the cached build differs or rebuilt" : "a cold build made something else");
        return;
    }
    // The reference totals stand for all the timed builds, which were found equal to them.
    state.counters["lines"] = first.lines;
    state.counters["points"] = first.points;
    state.counters["routes"] = first.routes;
    state.counters["cover"] = first.cover;
}

const mapwriter::Map& Sample()
{
    // Made on first use and kept, because the library may call a benchmark function several times
    // while it settles on an iteration count.
    static const mapwriter::Map m = sample::TrainingMap();
    return m;
}
const mapwriter::Map& Hundred()
{
    static const mapwriter::Map m = sample::RowOfRooms(100);
    return m;
}

void BM_SceneBuildSampleCold(benchmark::State& s) { SceneBuild(s, Sample(), false); }
void BM_SceneBuildSampleCached(benchmark::State& s) { SceneBuild(s, Sample(), true); }
void BM_SceneBuildHundredCold(benchmark::State& s) { SceneBuild(s, Hundred(), false); }
void BM_SceneBuildHundredCached(benchmark::State& s) { SceneBuild(s, Hundred(), true); }

#if CORVANE_WITH_RECAST
// The floor triangles of the built scene, in Recast's frame (x, z up, y).
void FloorTriangles(const HvSimScene& scene, std::vector<float>& verts, std::vector<int>& tris)
{
    for (const HvSimRoom* r : scene.rooms)
        for (const HvFloorTriangle& t : r->store.floorTriangles) {
            // A triangle without its polygon or one of the corners is left out whole, so the index
            // list stays a multiple of three.
            if (!t.polygon || !t.polygon->vertex[0] || !t.polygon->vertex[1] || !t.polygon->vertex[2]) continue;
            // Swapping y and z mirrors the frame: the corners go in reverse
            // so that the floors still face up.
            for (int k : {0, 2, 1}) {
                const HvVector3* v = t.polygon->vertex[k];
                // The index is taken before the corner is appended: after two triangles there are
                // 18 floats, and the next corner is vertex 6. Corners are not shared between
                // triangles.
                tris.push_back(int(verts.size() / 3));
                verts.insert(verts.end(), {v->x, v->z, v->y});
            }
        }
}

void RecastBuild(benchmark::State& state, const mapwriter::Map& map)
{
    Rig rig(map);
    std::vector<float> verts;
    std::vector<int> tris;
    {
        // Forces the full build, so the floor triangles do not depend on a cache file.
        HvSimScene::SetBuildBinary(true);
        OrlMAPLoader loader;
        Made made;
        if (!rig.Build(loader, made)) {
            state.SkipWithError("the map did not load");
            return;
        }
        // Copies plain coordinates and indices, so the scene can be unloaded before the timing
        // starts.
        FloorTriangles(*HvSimScene::Get(), verts, tris);
        Unload();
    }
    const int nv = int(verts.size() / 3), nt = int(tris.size() / 3);
    if (nt == 0) {
        state.SkipWithError("no floor triangles");
        return;
    }
    rcConfig cfg{};
    cfg.cs = 0.3f;
    cfg.ch = 0.2f;
    cfg.walkableSlopeAngle = 45.0f;
    // Recast takes these limits in cells. Height 1.8 over 0.2 gives 9; the step 0.61 rounds down
    // to 3 cells (0.6), so no higher step is accepted; the radius 0.4 rounds up to 2 cells (0.6),
    // so the clearance is never too small.
    cfg.walkableHeight = int(std::ceil(1.8f / cfg.ch));
    cfg.walkableClimb = int(std::floor(0.61f / cfg.ch));
    cfg.walkableRadius = int(std::ceil(0.4f / cfg.cs));
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas are counted in cells: 64 cells of 0.3 by 0.3 cover 5.76 square units.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = 1.0f * cfg.ch;
    // The grid size is derived from the bounds, so this comes first.
    rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // False turns off Recast's logging and its own timers.
    rcContext ctx(false);
    std::vector<unsigned char> areas(size_t(nt), 0);
    int polys = 0;
    for (auto _ : state) {
        // The working structures are allocated and freed in every iteration, so their cost is part
        // of the time.
        rcHeightfield* hf = rcAllocHeightfield();
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcContourSet* cset = rcAllocContourSet();
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
        // Marking sets only the walkable triangles and leaves other entries alone, so the previous
        // iteration's marks must be cleared.
        std::fill(areas.begin(), areas.end(), 0);
        bool ok = rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
        // After the first failure the chained steps are skipped and ok stays false to the end.
        ok = ok && rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb);
        // The filters work on the rasterized spans, so they must run before the compact field is
        // made from them.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
        ok = ok && rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
        // Shrinks the walkable area by the radius before regions are formed, so that the finished
        // mesh can be walked by the body's centre.
        ok = ok && rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
        // The region step below works from this distance field.
        ok = ok && rcBuildDistanceField(&ctx, *chf);
        ok = ok && rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
        ok = ok && rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
        ok = ok && rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
        ok = ok && rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
        // Read before the mesh is freed; a failure in any chained step gives 0, which ends the
        // loop and is reported after it.
        polys = ok ? pmesh->npolys : 0;
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
        if (polys == 0) break;
    }
    if (polys == 0) {
        state.SkipWithError("Recast built no polygons");
        return;
    }
    state.counters["polys"] = polys;
    state.counters["triangles"] = nt;
}

void BM_RecastNavMeshSample(benchmark::State& s) { RecastBuild(s, Sample()); }
void BM_RecastNavMeshHundred(benchmark::State& s) { RecastBuild(s, Hundred()); }
#endif

} // namespace

BENCHMARK(BM_SceneBuildSampleCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneBuildSampleCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneBuildHundredCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneBuildHundredCached)->Unit(benchmark::kMillisecond);
#if CORVANE_WITH_RECAST
BENCHMARK(BM_RecastNavMeshSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecastNavMeshHundred)->Unit(benchmark::kMillisecond);
#endif
