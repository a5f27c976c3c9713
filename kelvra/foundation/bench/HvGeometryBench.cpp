// The collision tests the world and simulation loops run most, over one batch
// of random inputs each: ray–box (slab test), ray–triangle (the engine's
// plane hit plus point-in-triangle, beside a plain Möller–Trumbore),
// sphere–box, oriented box–box (separating axes), and quaternion rotation
// direct against the prepared cache. Counters: time per query and the
// fraction of hits (the two ray–triangle forms should agree).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvPlane.h"
#include "foundation/HvQuaternion.h"

namespace {

// Length of each array in Inputs and of one pass of the inner loops. The per-query figures divide
// by it, so a loop that covered fewer entries would report wrong times.
constexpr size_t kBatch = 1024;

// Parallel arrays: index i picks one origin, box, triangle, plane and so on, and each pass of the
// loop in Data() adds one entry to each.
struct Inputs {
    std::vector<HvVector3> origins, boxDirs, triDirs, points;
    std::vector<float> radii;
    std::vector<HvBoundingBox> boxes;
    std::vector<HvQuaternion> quats;
    std::vector<HvVector3> a, b, c; // triangles
    std::vector<HvPlane> planes;    // their planes, as the world keeps them
};

// Built once, on the first call, which each benchmark makes before its timed loop, so generation
// is not timed. All draws share one generator, so adding or moving a draw changes the values after
// it.
const Inputs& Data()
{
    static const Inputs in = [] {
        Inputs d;
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> u(-10.0f, 10.0f), s(0.5f, 3.0f), angle(-3.14f, 3.14f);
        auto vec = [&] { return HvVector3(u(rng), u(rng), u(rng)); };
        for (size_t i = 0; i < kBatch; ++i) {
            d.origins.push_back(vec());
            d.points.push_back(vec());
            d.radii.push_back(s(rng));
            // The low corner lies within 3 units of zero on each axis and the edges are 0.5 to 3
            // long, always positive, so min stays below max.
            const HvVector3 lo(u(rng) * 0.3f, u(rng) * 0.3f, u(rng) * 0.3f);
            d.boxes.emplace_back(lo, lo + HvVector3(s(rng), s(rng), s(rng)));
            d.quats.emplace_back(vec(), angle(rng));
            const HvVector3 base = vec() * 0.2f;
            // From a, b lies 1 to 6 units along x and c 1 to 6 along y, each drifting up to 2
            // units on the other axes, which makes thin slivers rare.
            d.a.push_back(base);
            d.b.push_back(base + HvVector3(s(rng) * 2, u(rng) * 0.2f, u(rng) * 0.2f));
            d.c.push_back(base + HvVector3(u(rng) * 0.2f, s(rng) * 2, u(rng) * 0.2f));
            d.planes.emplace_back(d.a.back(), d.b.back(), d.c.back());
            // Rays aimed near the shapes, so that hits and misses both occur.
            const HvBoundingBox& box = d.boxes.back();
            // The aim is off by up to 1.5 units per axis while a box's half edge is 0.25 to 1.5,
            // so many rays pass beside it.
            const HvVector3 boxTarget = (box.min + box.max) * 0.5f + vec() * 0.15f;
            // Directions are not unit length, so t is no distance: with a factor of 2 the ray
            // reaches its target at t = 0.5, with 0.5 at t = 2.
            d.boxDirs.push_back((boxTarget - d.origins.back()) * s(rng));
            const HvVector3 triTarget = (d.a.back() + d.b.back() + d.c.back()) * (1.0f / 3.0f) + vec() * 0.15f;
            d.triDirs.push_back((triTarget - d.origins.back()) * s(rng));
        }
        return d;
    }();
    return in;
}

// The inputs are aimed so that hits and misses both occur: all of one kind
// means the test did not run on them.
void FinishQueries(benchmark::State& state, int64_t hits);

void Finish(benchmark::State& state, int64_t hits)
{
    const double queries = double(state.iterations()) * kBatch;
    state.SetItemsProcessed(int64_t(queries));
    // The flags multiply kBatch by the iterations, divide by the time and invert: 1000 iterations
    // in 0.01024 s are 1e8 queries a second, shown as 1e-8 s.
    state.counters["time_per_query"] =
        benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["hit_fraction"] = queries > 0 ? double(hits) / queries : 0.0;
}

void FinishQueries(benchmark::State& state, int64_t hits)
{
    // hits runs over all iterations: 300 hits a batch over 10 iterations is 3000 of 10240, which
    // passes.
    if (hits == 0 || hits == state.iterations() * int64_t(kBatch)) state.SkipWithError("the queries were all hits or all misses");
    Finish(state, hits);
}

// A rotation keeps the length of what it turns.
void CheckRotated(benchmark::State& state, const HvVector3& out, const HvVector3& in)
{
    // The slack is absolute for short vectors and relative for long ones, 0.011 at length 10. The
    // second test catches a short vector turned to zero: at length 0.0005 the loss alone would fit
    // the slack.
    if (std::fabs(out.Length() - in.Length()) > 1e-3f * (1.0f + in.Length()) || (in.Length() > 0 && out.Length() == 0))
        state.SkipWithError("the rotation lost its vector");
}

void BM_RayBox(benchmark::State& state)
{
    const Inputs& d = Data();
    int64_t hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < kBatch; ++i) {
            float tn, tf;
            // A negative tf puts the whole box behind the origin. Testing tf rather than tn keeps
            // rays that start inside a box.
            const bool hit = IntersectLineBox(d.origins[i], d.boxDirs[i], d.boxes[i], tn, tf) && tf >= 0.0f;
            benchmark::DoNotOptimize(tn);
            hits += hit;
        }
    FinishQueries(state, hits);
}

// The engine's ray–triangle: the ray against the triangle's stored plane,
// then the hit point against the triangle.
void BM_RayTriangleEngine(benchmark::State& state)
{
    const Inputs& d = Data();
    int64_t hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < kBatch; ++i) {
            HvVector3 p;
            float t;
            // The order matters: PointInTriangle reads the p that IntersectRay fills in, and runs
            // only for a plane hit at or ahead of the origin.
            const bool hit = HvPlane::IntersectRay(HvRay(d.origins[i], d.triDirs[i]), d.planes[i], p, t) && t >= 0.0f &&
                             PointInTriangle(p, d.a[i], d.b[i], d.c[i], d.planes[i].Normal());
            benchmark::DoNotOptimize(t);
            hits += hit;
        }
    FinishQueries(state, hits);
}

// Möller–Trumbore, written plainly: what one would reach for instead.
bool MollerTrumbore(const HvVector3& o, const HvVector3& dir, const HvVector3& a, const HvVector3& b,
                    const HvVector3& c, float& t)
{
    const HvVector3 e1 = b - a, e2 = c - a;
    const HvVector3 p = dir.Cross(e2);
    const float det = e1.Dot(p);
    // det nears zero when the ray runs along the triangle's plane, and it is the divisor below.
    // Taking its absolute value lets triangles count from both sides.
    if (std::fabs(det) < 1e-8f)
        return false;
    const float inv = 1.0f / det;
    const HvVector3 s = o - a;
    const float u = s.Dot(p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const HvVector3 q = s.Cross(e1);
    const float v = dir.Dot(q) * inv;
    // u and v are the weights of b and c. With u = 0.75 and v = 0.5 the sum 1.25 lies past edge
    // bc; since u is not negative, this also bounds v by 1.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    t = e2.Dot(q) * inv;
    return t >= 0.0f;
}

void BM_RayTriangleMollerTrumbore(benchmark::State& state)
{
    const Inputs& d = Data();
    int64_t hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < kBatch; ++i) {
            // MollerTrumbore leaves t alone when it rejects early, so it needs a value here for
            // DoNotOptimize to read.
            float t = 0;
            const bool hit = MollerTrumbore(d.origins[i], d.triDirs[i], d.a[i], d.b[i], d.c[i], t);
            benchmark::DoNotOptimize(t);
            hits += hit;
        }
    FinishQueries(state, hits);
}

void BM_SphereBox(benchmark::State& state)
{
    const Inputs& d = Data();
    int64_t hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < kBatch; ++i) {
            // The int is added to hits as it is, so the tally relies on a result of 0 or 1.
            const int hit = SphereOverlapsBox(d.boxes[i], d.radii[i], d.points[i] * 0.3f);
            benchmark::DoNotOptimize(hit);
            hits += hit;
        }
    FinishQueries(state, hits);
}

void BM_BoxBoxSeparatingAxes(benchmark::State& state)
{
    const Inputs& d = Data();
    int64_t hits = 0;
    for (auto _ : state)
        for (size_t i = 0; i < kBatch; ++i) {
            // Each box meets its successor and the last, 1023, wraps round to 0, so no box is
            // tested against itself.
            const size_t j = (i + 1) % kBatch;
            const bool hit =
                d.boxes[i].OverlapsOriented(d.quats[i], d.points[i] * 0.3f, d.boxes[j], d.quats[j], d.points[j] * 0.3f);
            benchmark::DoNotOptimize(hit);
            hits += hit;
        }
    FinishQueries(state, hits);
}

void BM_RotateVector(benchmark::State& state)
{
    const Inputs& d = Data();
    // The same quaternion as in BM_RotatePrepared, over the same points, so the two times compare
    // directly.
    const HvQuaternion q = d.quats[0];
    HvVector3 last;
    for (auto _ : state)
        for (size_t i = 0; i < kBatch; ++i) {
            HvVector3 out;
            q.RotateVector(out, d.points[i]);
            benchmark::DoNotOptimize(out);
            last = out;
        }
    CheckRotated(state, last, d.points[kBatch - 1]);
    // Rotations have no hits; FinishQueries would take the zero for a failed run.
    Finish(state, 0);
}

void BM_RotatePrepared(benchmark::State& state)
{
    const Inputs& d = Data();
    HvQuaternionCache cache;
    // Prepared once outside the timed loop, so the time per query leaves this cost out.
    d.quats[0].PrepareRotation(cache);
    HvVector3 last;
    for (auto _ : state)
        for (size_t i = 0; i < kBatch; ++i) {
            HvVector3 out;
            HvQuaternion::RotatePrepared(out, d.points[i], cache);
            benchmark::DoNotOptimize(out);
            last = out;
        }
    CheckRotated(state, last, d.points[kBatch - 1]);
    Finish(state, 0);
}

BENCHMARK(BM_RayBox);
BENCHMARK(BM_RayTriangleEngine);
BENCHMARK(BM_RayTriangleMollerTrumbore);
BENCHMARK(BM_SphereBox);
BENCHMARK(BM_BoxBoxSeparatingAxes);
BENCHMARK(BM_RotateVector);
BENCHMARK(BM_RotatePrepared);

} // namespace
