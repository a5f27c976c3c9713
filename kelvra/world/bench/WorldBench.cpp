// Triangle–cube overlap against a plainly written separating-axis test, and
// name-table look-ups against std::unordered_map of the same names.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/HvHashTable.h"
#include "foundation/HvString.h"
#include "foundation/HvTriangleCube.h"

namespace {

// Times two ways of doing the same job over the same fixed input, so the rates within a pair can
// be compared. Both triangle benchmarks walk one shared set, built on first use and kept for the
// whole process; each name benchmark fills its own container before its timing loop. Every
// benchmark adds its results up across the iterations and checks the total after the loop, so a
// run that found nothing or missed names reports an error instead of a rate.
struct Tri {
    HvVector3 a, b, c;
};

// Separating axes: the three box normals, the triangle normal and the nine
// edge cross products, box half-size 0.5. Touching counts as overlap.
bool SatOverlap(const Tri& t)
{
    const HvVector3 v[3] = {t.a, t.b, t.c};
    const HvVector3 e[3] = {t.b - t.a, t.c - t.b, t.a - t.c};
    auto separated = [&](const HvVector3& axis) {
        // The cube's half-extent along the axis. The axis needs no normalising, since this and the
        // projections grow with its length alike: axis (1, 1, 0) gives r = 1, so a triangle
        // projecting to 1.2..2 is separated.
        const float r = 0.5f * (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z));
        float lo = Dot(v[0], axis), hi = lo;
        for (int i = 1; i < 3; ++i) {
            const float p = Dot(v[i], axis);
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        // Strict comparisons keep touching as overlap. They also make a zero axis, from an edge
        // parallel to a box axis or a degenerate triangle, harmless: lo, hi and r are all 0, so it
        // separates nothing.
        return lo > r || hi < -r;
    };
    const HvVector3 boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const HvVector3& u : boxAxes)
        if (separated(u)) return false;
    if (separated(Cross(e[0], e[1]))) return false;
    for (const HvVector3& u : boxAxes)
        for (const HvVector3& ed : e)
            if (separated(Cross(u, ed))) return false;
    return true;
}

const std::vector<Tri>& Triangles()
{
    static const std::vector<Tri> tris = [] {
        std::mt19937 rng(1234);
        // A centre at x = 2 leaves its corners at 1.2 or more, clear of the cube's face at 0.5,
        // while one near the origin can overlap, so the set can exercise both answers.
        std::uniform_real_distribution<float> centre(-2.0f, 2.0f), offset(-0.8f, 0.8f);
        std::vector<Tri> out;
        for (int i = 0; i < 4096; ++i) {
            const HvVector3 c(centre(rng), centre(rng), centre(rng));
            out.push_back({c + HvVector3(offset(rng), offset(rng), offset(rng)),
                           c + HvVector3(offset(rng), offset(rng), offset(rng)),
                           c + HvVector3(offset(rng), offset(rng), offset(rng))});
        }
        return out;
    }();
    return tris;
}

// Both tests must agree on every triangle of the set.
bool SameAnswers()
{
    int differ = 0;
    // TriangleCubeOverlap returns 0 for an overlap, hence the comparison with 0 before matching it
    // to SatOverlap's true.
    for (const Tri& t : Triangles())
        if ((TriangleCubeOverlap(t.a, t.b, t.c) == 0) != SatOverlap(t)) ++differ;
    return differ == 0;
}

void BM_TriangleCubeOverlap(benchmark::State& state)
{
    if (!SameAnswers()) {
        state.SkipWithError("the two tests disagree");
        return;
    }
    int64_t hits = 0;
    for (auto _ : state)
        for (const Tri& t : Triangles()) hits += TriangleCubeOverlap(t.a, t.b, t.c) == 0;
    benchmark::DoNotOptimize(hits);
    if (hits == 0) state.SkipWithError("no overlap counted");
    state.SetItemsProcessed(state.iterations() * int64_t(Triangles().size()));
    // Overlaps per pass over the set, independent of the iteration count, so it should equal the
    // other triangle benchmark's counter.
    state.counters["overlapping"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_TriangleCubeOverlap);

void BM_SeparatingAxis(benchmark::State& state)
{
    int64_t hits = 0;
    for (auto _ : state)
        for (const Tri& t : Triangles()) hits += SatOverlap(t);
    benchmark::DoNotOptimize(hits);
    if (hits == 0) state.SkipWithError("no overlap counted");
    state.SetItemsProcessed(state.iterations() * int64_t(Triangles().size()));
    state.counters["overlapping"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_SeparatingAxis);

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    // The number keeps every name distinct: Bravo_0, Alpha_1, Bravo_2.
    for (int i = 0; i < 200; ++i) names.push_back((i % 2 ? "Alpha_" : "Bravo_") + std::to_string(i));
    return names;
}

void BM_NameTableGet(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    std::vector<HvString> keys;
    HvHashTable<HvString, int> table(HvString(), -1, 256);
    for (size_t i = 0; i < names.size(); ++i) {
        // Keys are converted here so that the timed loop measures look-ups alone.
        keys.emplace_back(names[i].c_str());
        table.Add(keys.back(), int(i));
    }
    int64_t sum = 0;
    for (auto _ : state)
        for (const HvString& k : keys) sum += table.Get(k);
    benchmark::DoNotOptimize(sum);
    // Values run from 0 to 199, so each pass must add 200 * 199 / 2 = 19900.
    const int64_t expected = int64_t(names.size() * (names.size() - 1) / 2) * state.iterations();
    if (sum != expected) state.SkipWithError("look-ups missed");
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_NameTableGet);

void BM_UnorderedMapFind(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < names.size(); ++i) map.emplace(names[i], int(i));
    int64_t sum = 0;
    // The result is dereferenced unchecked, which holds because the map was filled from these same
    // names.
    for (auto _ : state)
        for (const std::string& k : names) sum += map.find(k)->second;
    benchmark::DoNotOptimize(sum);
    const int64_t expected = int64_t(names.size() * (names.size() - 1) / 2) * state.iterations();
    if (sum != expected) state.SkipWithError("look-ups missed");
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_UnorderedMapFind);

} // namespace
