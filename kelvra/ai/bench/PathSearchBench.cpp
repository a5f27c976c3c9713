// Path search: µs per completed search and per step, and steps to completion,
// on serpentine levels of 50, 200 and 1,000 points and a building of 20
// levels in a row; stepped with the game's budget of 50 and in one step,
// against the literal scan of every point, a plain binary-heap A* of ours on
// the same graph (same route point for point, same expansions), and Detour's
// findPath over a navigation mesh of the same floor.
//
// The levels are built in memory: points on a 2 m grid, walls across every
// fourth row open at alternate ends, links between neighbours in sight; the
// straight-path test is the wall list (segment crossings), the same
// out-of-line call for every contender.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/path/AIPathSearch.h"
#include "foundation/HvGeometry2D.h"
#include "world/HvPathPoint.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

#ifdef CORVANE_WITH_DETOUR
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#endif

namespace {

struct Wall {
    HvVector2 a, b;
};
std::vector<Wall> g_walls;

// Out of line, as the world's straight-path test is for any search: inlined
// into the plain A* alone it would measure a cheaper test than ours gets
// through its test pointer.
[[gnu::noinline]] bool WallSight(HvSimLevel*, const HvVector3& a, const HvVector3& b)
{
    const HvVector2 a2(a.x, a.y), b2(b.x, b.y);
    for (const Wall& w : g_walls)
        if (SegmentsIntersect2D(a2, b2, w.a, w.b) != 0) return false;
    return true;
}

float Dist(const HvVector3& a, const HvVector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

constexpr float kSpacing = 2.0f;

// A serpentine level of about n points (a square grid).
struct Serpentine {
    explicit Serpentine(int n)
    {
        side = int(std::ceil(std::sqrt(float(n))));
        const float extent = float(side) * kSpacing;
        walls.clear();
        for (int row = 2, k = 0; row < side - 1; row += 4, ++k) {
            const float y = float(row) * kSpacing; // between rows row-1 and row
            // Open at the right end, then at the left, and so on.
            if (k % 2 == 0) walls.push_back({{-1.0f, y}, {extent - 2.5f * kSpacing, y}});
            else walls.push_back({{2.5f * kSpacing, y}, {extent + 1.0f, y}});
        }
        g_walls = walls;
        for (int i = 0; i < n; ++i) level.AddPathPoint({float(i % side) * kSpacing + 1, float(i / side) * kSpacing + 1, 0});
        for (int i = 0; i < n; ++i)
            for (int j : {i + 1, i + side})
                if (j < n && (j != i + 1 || (i + 1) % side != 0) &&
                    WallSight(&level, level.pathPoints[i].position, level.pathPoints[j].position)) {
                    const float d = Dist(level.pathPoints[i].position, level.pathPoints[j].position);
                    level.pathPoints[i].AddLink(j, d);
                    level.pathPoints[j].AddLink(i, d);
                }
        start = HvVector3(0.5f, 0.5f, 0);
        goal = level.pathPoints[n - 1].position;
        goal.x += 0.5f;
    }
    int side = 0;
    std::vector<Wall> walls;
    HvSimLevel level;
    HvVector3 start, goal;
};

struct Run {
    bool ok = false;
    int steps = 0;
    int expansions = 0;
    float length = 0.0f;
    std::vector<HvVector3> route; // stack 0's points, when asked for
};

Run SearchOnce(AIPathSearch& search, HvSimLevel* from, HvSimLevel* to, const HvVector3& a, const HvVector3& b,
               int32_t budget = 50, bool keepRoute = false)
{
    Run r;
    search.Reset();
    HvSimLevel* goalLevel = to;
    if (!search.Start(a, b, from, goalLevel)) return r;
    bool done = false;
    while (!done) {
        ++r.steps;
        if (!search.Step(budget, done)) break;
    }
    r.ok = done;
    r.length = search.GetPathLength();
    r.expansions = search.GetExpansions();
    if (keepRoute)
        for (AIBehavior* s = search.GetStack(0) ? search.GetStack(0)->Head() : nullptr; s; s = s->next)
            r.route.push_back(static_cast<LocationBehavior*>(s)->target);
    search.Reset();
    return r;
}

// Per search and per step from the benchmark's own clock: a clock read around
// each search would be counted against ours alone.
void Report(benchmark::State& state, int searches, int steps)
{
    const auto seconds = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["s_per_search"] = benchmark::Counter(searches, seconds);
    state.counters["steps"] = double(steps) / searches;
    state.counters["s_per_step"] = benchmark::Counter(steps, seconds);
}

// budget: the game's 50 a step, or INT32_MAX for the whole search in one.
void BM_PathSearch(benchmark::State& state, bool literal, int32_t budget)
{
    OrlAIMgr::GetInstance();
    Serpentine s(int(state.range(0)));
    AIPathSearch search;
    search.SetSightTest(&WallSight);
    search.SetLiteralScan(literal);
    int searches = 0, steps = 0;
    float length = 0.0f;
    int expansions = 0;
    for (auto _ : state) {
        const Run r = SearchOnce(search, &s.level, &s.level, s.start, s.goal, budget);
        if (!r.ok) {
            state.SkipWithError("no route");
            return;
        }
        ++searches;
        steps += r.steps;
        benchmark::DoNotOptimize(r.length);
        length = r.length;
        expansions = r.expansions;
    }
    Report(state, searches, steps);
    state.counters["length_m"] = length;
    state.counters["expanded"] = expansions;
}

void BM_PathSearchHeap(benchmark::State& state) { BM_PathSearch(state, false, 50); }
void BM_PathSearchOneStep(benchmark::State& state) { BM_PathSearch(state, false, INT32_MAX); }
void BM_PathSearchLiteralScan(benchmark::State& state) { BM_PathSearch(state, true, 50); }
BENCHMARK(BM_PathSearchHeap)->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(BM_PathSearchOneStep)->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(BM_PathSearchLiteralScan)->Arg(50)->Arg(200)->Arg(1000);

// The plain A*: same seeds (points in sight of the start), same goal test
// (a point in sight of the goal), same costs; a binary heap and arrays kept
// from one search to the next, and the route read back along predecessors.
struct PlainAStar {
    std::vector<float> g, h;
    std::vector<int> previous;
    std::vector<char> closed;
    std::vector<std::pair<float, int>> open;
    std::vector<HvVector3> route; // start, the points walked, goal
    int expanded = 0;

    float Search(const HvSimLevel& level, const HvVector3& a, const HvVector3& b)
    {
        const int n = level.pathPoints.Count();
        g.assign(size_t(n), 3.4e38f);
        h.resize(size_t(n));
        previous.assign(size_t(n), -1);
        closed.assign(size_t(n), 0);
        open.clear();
        route.clear();
        const auto after = std::greater<std::pair<float, int>>();
        for (int i = 0; i < n; ++i) {
            const HvVector3& p = level.pathPoints[i].position;
            h[size_t(i)] = Dist(p, b);
            if (WallSight(nullptr, a, p)) {
                g[size_t(i)] = Dist(a, p);
                open.emplace_back(g[size_t(i)] + h[size_t(i)], i);
                std::push_heap(open.begin(), open.end(), after);
            }
        }
        expanded = 0;
        while (!open.empty()) {
            std::pop_heap(open.begin(), open.end(), after);
            const auto [f, i] = open.back();
            open.pop_back();
            if (closed[size_t(i)]) continue;
            closed[size_t(i)] = 1;
            ++expanded;
            if (WallSight(nullptr, level.pathPoints[i].position, b)) {
                route.push_back(b);
                for (int k = i; k >= 0; k = previous[size_t(k)]) route.push_back(level.pathPoints[k].position);
                route.push_back(a);
                std::reverse(route.begin(), route.end());
                return f;
            }
            for (const HvPathLink& l : level.pathPoints[i].links) {
                const float ng = g[size_t(i)] + l.cost;
                if (ng < g[size_t(l.index)]) {
                    g[size_t(l.index)] = ng;
                    previous[size_t(l.index)] = i;
                    open.emplace_back(ng + h[size_t(l.index)], l.index);
                    std::push_heap(open.begin(), open.end(), after);
                }
            }
        }
        return -1.0f;
    }
};

bool SameRoute(const std::vector<HvVector3>& a, const std::vector<HvVector3>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
}

void BM_PlainAStar(benchmark::State& state)
{
    Serpentine s(int(state.range(0)));
    AIPathSearch search;
    search.SetSightTest(&WallSight);
    const Run ours = SearchOnce(search, &s.level, &s.level, s.start, s.goal, 50, true);
    PlainAStar peer;
    const float plain = peer.Search(s.level, s.start, s.goal);
    // The same route point for point after as many expansions; the costs
    // agree to rounding (ours uses the fast root).
    if (!ours.ok || std::fabs(plain - ours.length) > 0.01f * ours.length || !SameRoute(peer.route, ours.route) ||
        peer.expanded != ours.expansions) {
        state.SkipWithError("the plain A* found another route");
        return;
    }
    const std::vector<HvVector3> route = peer.route;
    float last = plain;
    for (auto _ : state) benchmark::DoNotOptimize(last = peer.Search(s.level, s.start, s.goal));
    if (last != plain || !SameRoute(peer.route, route))
        state.SkipWithError("the plain A* answered differently on a later search");
    state.counters["expanded"] = peer.expanded;
    state.counters["length_m"] = plain;
}
BENCHMARK(BM_PlainAStar)->Arg(50)->Arg(200)->Arg(1000);

// Twenty levels of 49 points in a row, each joined to the next by a line;
// every middle level routes from one line to the other through its points.
struct Building {
    Building()
    {
        g_walls.clear();
        HvSimScene::SetGlobal(&scene);
        for (int k = 0; k < kLevels; ++k) {
            HvSimLevel& l = levels[k];
            const float x0 = 20.0f * float(k);
            for (int i = 0; i < 49; ++i) l.AddPathPoint({x0 + 2.0f + 2.0f * float(i % 7), 2.0f + 2.0f * float(i / 7), 0});
        }
        for (int k = 0; k + 1 < kLevels; ++k) {
            const float x = 20.0f * float(k + 1) - 2.0f;
            auto* line = new HvTransitionLine(HvVector2(x, 0), HvVector2(x, 16));
            line->levelA = &levels[k];
            line->levelB = &levels[k + 1];
            line->floorHeightA = 0.0f;
            line->sideIndexA = 27; // the east middle point of level k
            line->sideIndexB = 21; // the west middle point of level k+1
            scene.AddTransitionLine(line);
        }
        for (int k = 1; k + 1 < kLevels; ++k) {
            HvLevelRoutes& t = levels[k].routes;
            const int32_t r = t.AddRoute();
            t.SetRoutePointCount(r, 7);
            for (int i = 0; i < 7; ++i) t.SetRoutePoint(r, i, 21 + i);
            t.SetRouteCost(r, 12.0f);
            t.SetRouteLines(r, k - 1, k);
        }
    }
    ~Building() { HvSimScene::SetGlobal(nullptr); }
    static constexpr int kLevels = 20;
    HvSimScene scene;
    HvSimLevel levels[kLevels];
};

void BM_PathSearchBuilding(benchmark::State& state)
{
    OrlAIMgr::GetInstance();
    Building b;
    AIPathSearch search;
    search.SetSightTest(&WallSight);
    int searches = 0, steps = 0;
    float length = 0.0f;
    for (auto _ : state) {
        const Run r = SearchOnce(search, &b.levels[0], &b.levels[Building::kLevels - 1], {1, 1, 0},
                                 {20.0f * (Building::kLevels - 1) + 15, 15, 0});
        if (!r.ok) {
            state.SkipWithError("no route");
            return;
        }
        ++searches;
        steps += r.steps;
        length = r.length;
    }
    Report(state, searches, steps);
    state.counters["length_m"] = length;
}
BENCHMARK(BM_PathSearchBuilding);

#ifdef CORVANE_WITH_DETOUR
// The same floor as the serpentine level as Detour polygons: one square per
// grid cell, none where a wall crosses between two rows; findPath from the
// start's polygon to the goal's.
void BM_DetourFindPath(benchmark::State& state)
{
    Serpentine s(int(state.range(0)));
    const int side = s.side;
    const float cs = 0.05f, ch = 0.05f;
    const float bmin[3] = {0, -1, 0}, bmax[3] = {float(side) * kSpacing + 2, 2, float(side) * kSpacing + 2};
    std::vector<unsigned short> verts, polys;
    std::vector<unsigned short> flags;
    std::vector<unsigned char> areas;
    // Vertices on the cell corners; cells are (x, y) of size kSpacing.
    const int vside = side + 1;
    for (int j = 0; j < vside; ++j)
        for (int i = 0; i < vside; ++i) {
            verts.push_back((unsigned short)(float(i) * kSpacing / cs + 0.5f));
            verts.push_back((unsigned short)(1.0f / ch + 0.5f));
            verts.push_back((unsigned short)(float(j) * kSpacing / cs + 0.5f));
        }
    const int nvp = 4;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const unsigned short v0 = (unsigned short)(j * vside + i), v1 = (unsigned short)(j * vside + i + 1),
                                 v2 = (unsigned short)((j + 1) * vside + i + 1),
                                 v3 = (unsigned short)((j + 1) * vside + i);
            // Clockwise seen from above with y up (x right, z toward the viewer).
            polys.insert(polys.end(), {v0, v3, v2, v1});
            // The neighbour across each edge (west, north, east, south), none
            // across a wall.
            const auto id = [&](int ci, int cj) -> unsigned short {
                if (ci < 0 || cj < 0 || ci >= side || cj >= side) return 0xffff;
                // A wall between rows cj-1 and cj over this column cuts the link.
                const float y = float(std::max(cj, j)) * kSpacing;
                const float xm = (float(ci) + 0.5f) * kSpacing;
                if (cj != j)
                    for (const Wall& w : s.walls)
                        if (std::fabs(w.a.y - y) < 0.5f * kSpacing && xm > std::min(w.a.x, w.b.x) &&
                            xm < std::max(w.a.x, w.b.x))
                            return 0xffff;
                return (unsigned short)(cj * side + ci);
            };
            polys.insert(polys.end(), {id(i - 1, j), id(i, j + 1), id(i + 1, j), id(i, j - 1)});
            flags.push_back(1);
            areas.push_back(0);
        }
    dtNavMeshCreateParams p{};
    p.verts = verts.data();
    p.vertCount = int(verts.size() / 3);
    p.polys = polys.data();
    p.polyFlags = flags.data();
    p.polyAreas = areas.data();
    p.polyCount = side * side;
    p.nvp = nvp;
    p.walkableHeight = 1.8f;
    p.walkableRadius = 0.35f;
    p.walkableClimb = 0.61f;
    for (int a = 0; a < 3; ++a) p.bmin[a] = bmin[a], p.bmax[a] = bmax[a];
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    if (!dtCreateNavMeshData(&p, &data, &size) || !(mesh = dtAllocNavMesh()) ||
        dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA)) || !(query = dtAllocNavMeshQuery()) ||
        dtStatusFailed(query->init(mesh, 4096))) {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        state.SkipWithError("navigation mesh not built");
        return;
    }
    dtQueryFilter filter;
    const float ext[3] = {1, 2, 1};
    const float a[3] = {s.start.x + 0.5f, 1, s.start.y + 0.5f}, b[3] = {s.goal.x - 0.5f, 1, s.goal.y};
    dtPolyRef ra = 0, rb = 0;
    float na[3], nb[3];
    query->findNearestPoly(a, ext, &filter, &ra, na);
    query->findNearestPoly(b, ext, &filter, &rb, nb);
    std::vector<dtPolyRef> path(4096);
    int count = 0;
    if (!ra || !rb || dtStatusFailed(query->findPath(ra, rb, na, nb, &filter, path.data(), &count, 4096)) ||
        count < 2 || path[size_t(count - 1)] != rb) {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        state.SkipWithError("Detour found no complete path");
        return;
    }
    // The answers compared: Detour's straight path along its corridor is no
    // longer than our route, and ours is within 15 % of the corridor walked
    // from cell centre to cell centre (a 2 m step a cell): the two floors are
    // one, but ours cuts corners where the start and goal see points, and
    // the two searches' ends lie up to a metre apart.
    OrlAIMgr::GetInstance();
    AIPathSearch search;
    search.SetSightTest(&WallSight);
    const Run ours = SearchOnce(search, &s.level, &s.level, s.start, s.goal);
    std::vector<float> corners(3 * 4096);
    int cornerCount = 0;
    query->findStraightPath(na, nb, path.data(), count, corners.data(), nullptr, nullptr, &cornerCount, 4096);
    float straight = 0.0f;
    for (int i = 1; i < cornerCount; ++i) {
        const float* p0 = &corners[size_t(3 * (i - 1))];
        const float* p1 = &corners[size_t(3 * i)];
        straight += Dist(HvVector3(p0[0], p0[1], p0[2]), HvVector3(p1[0], p1[1], p1[2]));
    }
    const float walked = float(count - 1) * kSpacing;
    if (!ours.ok || cornerCount < 2 || straight > ours.length + 2.0f ||
        std::fabs(ours.length - walked) > 0.15f * walked) {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        state.SkipWithError(("the routes disagree: Detour straight " + std::to_string(straight) + " m, corridor " +
                             std::to_string(walked) + " m, ours " + std::to_string(ours.length) + " m")
                                .c_str());
        return;
    }
    int lastCount = count;
    for (auto _ : state) {
        query->findPath(ra, rb, na, nb, &filter, path.data(), &lastCount, 4096);
        benchmark::DoNotOptimize(lastCount);
    }
    if (lastCount != count) state.SkipWithError("findPath answered differently on a later search");
    state.counters["polygons"] = count;
    state.counters["detour_straight_m"] = straight;
    state.counters["detour_corridor_m"] = walked;
    state.counters["ours_m"] = ours.length;
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}
BENCHMARK(BM_DetourFindPath)->Arg(50)->Arg(200)->Arg(1000);
#endif

} // namespace
