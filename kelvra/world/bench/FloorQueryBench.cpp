// Floor and level queries at random points of a 20-room map against
// Detour's findNearestPoly on a navigation mesh of the same floor triangles.
// Both sides answer the same points, in memory and warm; a run that finds
// no floor at any point, or that allocates, reports an error instead of a
// figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "../tests/WorldRoomsFixture.h"
#include "AllocationCounter.h"
#include "world/HvSimLevel.h"

#ifdef CORVANE_WITH_DETOUR
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#endif

namespace {

constexpr int kRoomsX = 5, kRoomsY = 4; // 20 rooms of 8 × 8 m
constexpr float kRoomSize = 8.0f;
constexpr int kCells = 8;                 // 8 × 8 squares, two triangles each, per room
constexpr int kPoints = 4096;

float Height(float x, float y) { return 0.02f * x + 0.01f * y; } // a gentle slope over the map

struct Map {
    Map()
    {
        for (int ry = 0; ry < kRoomsY; ++ry)
            for (int rx = 0; rx < kRoomsX; ++rx) {
                mapwriter::Room r;
                r.name = std::to_string(ry * kRoomsX + rx);
                r.floorFlags = 0x40;
                const float s = kRoomSize / kCells;
                for (int i = 0; i < kCells; ++i)
                    for (int j = 0; j < kCells; ++j) {
                        const float x0 = rx * kRoomSize + i * s, y0 = ry * kRoomSize + j * s;
                        const float x1 = x0 + s, y1 = y0 + s;
                        const mapwriter::Vec3 a{x0, y0, Height(x0, y0)}, b{x1, y0, Height(x1, y0)},
                            c{x1, y1, Height(x1, y1)}, d{x0, y1, Height(x0, y1)};
                        r.floors.push_back({a, b, c});
                        r.floors.push_back({a, c, d});
                        triangles.push_back({a, b, c});
                        triangles.push_back({a, c, d});
                    }
                world.Load(r);
            }
        std::mt19937 rng(34);
        std::uniform_real_distribution<float> ux(0.01f, kRoomsX * kRoomSize - 0.01f);
        std::uniform_real_distribution<float> uy(0.01f, kRoomsY * kRoomSize - 0.01f);
        for (int k = 0; k < kPoints; ++k) {
            const float x = ux(rng), y = uy(rng);
            points.push_back({x, y, Height(x, y) + 0.5f});
        }
    }

    worldrooms::World world;
    std::vector<mapwriter::Triangle> triangles;
    std::vector<HvVector3> points;
};

// The map lives as long as the process, so its scene is not left published:
// a later map load takes a published scene of another map as its own and
// deletes it.
Map& TheMap()
{
    static Map& map = []() -> Map& {
        static Map m;
        if (HvSimScene::Get() == &m.world.scene) HvSimScene::SetGlobal(nullptr);
        return m;
    }();
    return map;
}

void BM_FindLevelAtPoint(benchmark::State& state)
{
    Map& map = TheMap();
    const HvSimScene& scene = map.world.scene;
    size_t k = 0, found = 0;
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        const HvSimLevel* level = scene.FindLevelAtPoint(map.points[k]);
        benchmark::DoNotOptimize(level);
        found += level != nullptr;
        if (++k == map.points.size()) k = 0;
    }
    const uint64_t allocations = BenchAllocationCount() - before;
    if (found != size_t(state.iterations())) state.SkipWithError("a point found no level");
    else if (allocations != 0) state.SkipWithError("the query allocated");
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_FindLevelAtPoint);

// Room and height together, as an object's move asks them.
void BM_RoomFloorHeight(benchmark::State& state)
{
    Map& map = TheMap();
    const HvSimScene& scene = map.world.scene;
    size_t k = 0, found = 0;
    double heights = 0;
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        const HvVector3& p = map.points[k];
        if (const HvSimRoom* room = scene.FindRoomAtPoint(p)) {
            const HvFloorTriangle* t = nullptr;
            float h;
            if (room->FindFloorBelow(p, t, h)) {
                ++found;
                heights += h;
            }
        }
        if (++k == map.points.size()) k = 0;
    }
    benchmark::DoNotOptimize(heights);
    const uint64_t allocations = BenchAllocationCount() - before;
    if (found != size_t(state.iterations())) state.SkipWithError("a point found no floor");
    else if (allocations != 0) state.SkipWithError("the query allocated");
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_RoomFloorHeight);

#ifdef CORVANE_WITH_DETOUR

struct Detour {
    Detour()
    {
        const Map& map = TheMap();
        // One tile of the same triangles, Detour's y up: (x, z, y). Vertices
        // are quantised to 1 cm, which the 1 m grid of the map keeps exact.
        const float cs = 0.01f, ch = 0.01f;
        const float bmin[3] = {0, -1, 0};
        const float bmax[3] = {kRoomsX * kRoomSize, 5, kRoomsY * kRoomSize};
        std::vector<unsigned short> verts, polys;
        std::vector<unsigned short> flags;
        std::vector<unsigned char> areas;
        auto vertex = [&](const mapwriter::Vec3& v) {
            verts.push_back((unsigned short)((v.x - bmin[0]) / cs + 0.5f));
            verts.push_back((unsigned short)((v.z - bmin[1]) / ch + 0.5f));
            verts.push_back((unsigned short)((v.y - bmin[2]) / cs + 0.5f));
            return (unsigned short)(verts.size() / 3 - 1);
        };
        for (const mapwriter::Triangle& t : map.triangles) {
            // Detour winds polygons clockwise seen from above (y up).
            const unsigned short a = vertex(t.a), b = vertex(t.c), c = vertex(t.b);
            polys.insert(polys.end(), {a, b, c, 0xffff, 0xffff, 0xffff});
            flags.push_back(1);
            areas.push_back(0);
        }
        dtNavMeshCreateParams p{};
        p.verts = verts.data();
        p.vertCount = int(verts.size() / 3);
        p.polys = polys.data();
        p.polyFlags = flags.data();
        p.polyAreas = areas.data();
        p.polyCount = int(map.triangles.size());
        p.nvp = 3;
        p.walkableHeight = 1.8f;
        p.walkableRadius = 0.35f;
        p.walkableClimb = 0.61f;
        for (int a = 0; a < 3; ++a) p.bmin[a] = bmin[a], p.bmax[a] = bmax[a];
        p.cs = cs;
        p.ch = ch;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&p, &data, &size)) return;
        mesh = dtAllocNavMesh();
        if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) return;
        query = dtAllocNavMeshQuery();
        if (!query || dtStatusFailed(query->init(mesh, 64))) return;
        ok = true;
    }
    ~Detour()
    {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    bool ok = false;
};

void BM_DetourFindNearestPoly(benchmark::State& state)
{
    Map& map = TheMap();
    static Detour detour;
    if (!detour.ok) {
        state.SkipWithError("the navigation mesh was not built");
        return;
    }
    dtQueryFilter filter;
    const float extents[3] = {0.05f, 1.0f, 0.05f}; // the floor under the point, as FindLevelAtPoint asks
    size_t k = 0, found = 0;
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        const HvVector3& p = map.points[k];
        const float centre[3] = {p.x, p.z, p.y};
        dtPolyRef ref = 0;
        float nearest[3];
        detour.query->findNearestPoly(centre, extents, &filter, &ref, nearest);
        benchmark::DoNotOptimize(nearest);
        found += ref != 0;
        if (++k == map.points.size()) k = 0;
    }
    const uint64_t allocations = BenchAllocationCount() - before;
    if (found != size_t(state.iterations())) state.SkipWithError("a point found no polygon");
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_DetourFindNearestPoly);

#endif

} // namespace
