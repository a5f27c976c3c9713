// Rays per second through a map of 20 rooms joined by doorways: the rooms'
// voxel walk (HvSimRoom::RayCast) against a brute-force walk of every
// triangle of the map and, when it is installed, Embree 3 over the same
// triangles (one scene, rtcIntersect1 per ray). The rays come from the rooms'
// own sampler (a fixed seed, 1.75 above the floor triangles). All three answer
// the same two-sided question; before timing, every ray's nearest distance is
// compared across them (within 1e-4) and a disagreement, a ray that hits
// nothing or an allocation in the loop reports an error instead of a figure.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/WorldRoomsFixture.h"
#include "AllocationCounter.h"
#include "foundation/HvRay.h"
#include "world/HvPartitionGroup.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"

#ifdef CORVANE_WITH_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

// Each benchmark asks Disagreement first, which builds the one static Map on first use and
// compares the walks over its samples. The map keeps the same geometry twice: as loaded rooms with
// partitions and portals for the voxel walk, and as one flat triangle list for the brute walk and
// the Embree scene. A sample pairs a ray with the room it starts in. The timed loops then step
// through the samples in order, wrap at the end and count hits, so that a miss during timing is
// reported too.
constexpr int kRoomsX = 5, kRoomsY = 4;
constexpr float kSize = 8.0f, kHeight = 3.0f;
// A doorway is 1.2 wide and 2.2 high; the 0.8 left below the 3.0 ceiling becomes a lintel.
constexpr float kDoorHalf = 0.6f, kDoorTop = 2.2f;
// 20 rooms give 4100 samples, and Disagreement rejects the map when the samplers return another
// total.
constexpr int kRaysPerRoom = 205;
constexpr uint32_t kFlags = 0x120; // the sampler's flags, two-sided like the other two

// The partition's cell edge for this map (CORVANE_CELL overrides it, for
// comparing sizes by hand).
float CellSize()
{
    // Read while the map is being constructed, so a later change of the variable has no effect in
    // the same process.
    const char* text = std::getenv("CORVANE_CELL");
    return text ? float(std::atof(text)) : 2.0f;
}

using mapwriter::Triangle;
using mapwriter::Vec3;

// The corners must go round the outline: the split runs along a-c, and both triangles keep the
// winding of the four corners.
void Quad(std::vector<Triangle>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d)
{
    out.push_back({a, b, c});
    out.push_back({a, c, d});
}

// An upright wall along x (at y) or along y (at x) from lo to hi, with a door
// in its middle when door is set.
void Wall(std::vector<Triangle>& out, bool alongX, float at, float lo, float hi, bool door)
{
    // u runs along the wall and z upward, so one description of the pieces serves both wall
    // directions.
    auto piece = [&](float u0, float u1, float z0, float z1) {
        if (alongX) Quad(out, {u0, at, z0}, {u1, at, z0}, {u1, at, z1}, {u0, at, z1});
        else Quad(out, {at, u0, z0}, {at, u1, z0}, {at, u1, z1}, {at, u0, z1});
    };
    if (!door) {
        piece(lo, hi, 0, kHeight);
        return;
    }
    // For a wall from 0 to 8 the middle is 4: panels cover 0 to 3.4 and 4.6 to 8, and the lintel
    // spans 3.4 to 4.6 from height 2.2 to 3.
    const float c = (lo + hi) * 0.5f;
    piece(lo, c - kDoorHalf, 0, kHeight);
    piece(c + kDoorHalf, hi, 0, kHeight);
    piece(c - kDoorHalf, c + kDoorHalf, kDoorTop, kHeight);
}

// Four sides and a top, ten triangles; r is half the width. The underside is left out because the
// pillar stands on the floor at height 0.
void Pillar(std::vector<Triangle>& out, float x, float y, float r, float h)
{
    Quad(out, {x - r, y - r, 0}, {x + r, y - r, 0}, {x + r, y - r, h}, {x - r, y - r, h});
    Quad(out, {x + r, y - r, 0}, {x + r, y + r, 0}, {x + r, y + r, h}, {x + r, y - r, h});
    Quad(out, {x + r, y + r, 0}, {x - r, y + r, 0}, {x - r, y + r, h}, {x + r, y + r, h});
    Quad(out, {x - r, y + r, 0}, {x - r, y - r, 0}, {x - r, y - r, h}, {x - r, y + r, h});
    Quad(out, {x - r, y - r, h}, {x + r, y - r, h}, {x + r, y + r, h}, {x - r, y + r, h});
}

// The constructor works in three passes: load all rooms, join them by portals, then sample rays.
// The built flag is set only at the end, so an early return can be told from a finished map.
struct Map {
    Map()
    {
        // Set ahead of the first room load, because the rooms already have their partitions when
        // the doorways are entered below.
        HvIndoorCellSize() = CellSize();
        HvSimRoom* rooms[kRoomsY][kRoomsX] = {};
        for (int ry = 0; ry < kRoomsY; ++ry)
            for (int rx = 0; rx < kRoomsX; ++rx) {
                mapwriter::Room r;
                // Names count along x first: rx 2 in row ry 1 is room 7.
                r.name = std::to_string(ry * kRoomsX + rx);
                const float x0 = rx * kSize, y0 = ry * kSize, x1 = x0 + kSize, y1 = y0 + kSize;
                // The floor is a 4 by 4 grid of squares 2 units wide, 32 triangles per room.
                const float s = kSize / 4;
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        Quad(r.floors, {x0 + i * s, y0 + j * s, 0}, {x0 + (i + 1) * s, y0 + j * s, 0},
                             {x0 + (i + 1) * s, y0 + (j + 1) * s, 0}, {x0 + i * s, y0 + (j + 1) * s, 0});
                // The ceiling goes into the wall list, wound the other way round from the floor so
                // that it faces down.
                Quad(r.walls, {x0, y0, kHeight}, {x0, y1, kHeight}, {x1, y1, kHeight}, {x1, y0, kHeight});
                // Only sides with a neighbour get a door. Each room makes its own copy of a shared
                // wall, so the two copies coincide and must have their openings in the same place.
                Wall(r.walls, false, x0, y0, y1, rx > 0);
                Wall(r.walls, false, x1, y0, y1, rx < kRoomsX - 1);
                Wall(r.walls, true, y0, x0, x1, ry > 0);
                Wall(r.walls, true, y1, x0, x1, ry < kRoomsY - 1);
                // Pillars stand 2 or 6 units in from the room's low corner, clear of the door span
                // 3.4 to 4.6. For p = 3 that is (6, 6) with height 2.5; all four stay below the
                // ceiling.
                for (int p = 0; p < 4; ++p)
                    Pillar(r.walls, x0 + 2.0f + 4.0f * float(p % 2), y0 + 2.0f + 4.0f * float(p / 2), 0.3f,
                           1.0f + 0.5f * float(p));
                // The flat list takes exactly the triangles handed to the loader, which is what
                // makes the distances comparable.
                for (const auto* list : {&r.floors, &r.walls}) triangles.insert(triangles.end(), list->begin(), list->end());
                rooms[ry][rx] = world.Load(r);
                // Leaves built false, which Disagreement turns into an error before any sample is
                // used.
                if (!rooms[ry][rx]) return;
            }
        // Doorways between neighbours, entered in both partitions.
        auto door = [&](HvSimRoom* a, HvSimRoom* b, bool alongX, float at, float c) {
            auto* p = new HvSimPortal();
            p->SetName("door");
            p->roomA = a;
            p->roomB = b;
            // The same half width and middle as in Wall, so the portal fills the opening exactly.
            const float lo = c - kDoorHalf, hi = c + kDoorHalf;
            if (alongX) {
                p->corners[0] = {lo, at, 0}, p->corners[1] = {hi, at, 0};
                p->corners[2] = {hi, at, kDoorTop}, p->corners[3] = {lo, at, kDoorTop};
            } else {
                p->corners[0] = {at, lo, 0}, p->corners[1] = {at, hi, 0};
                p->corners[2] = {at, hi, kDoorTop}, p->corners[3] = {at, lo, kDoorTop};
            }
            // The plane is taken from three corners, so they must be filled in first.
            p->plane.FromPoints(p->corners[0], p->corners[1], p->corners[2]);
            world.scene.AddPortal(p);
            // The index passed is that of the last entry in the room's portal list. It is right
            // only directly after the scene has added this portal, before another one follows.
            for (HvSimRoom* r : {a, b}) r->partition->AddPortal(p, uint16_t(r->portals.Count() - 1), r);
        };
        for (int ry = 0; ry < kRoomsY; ++ry)
            for (int rx = 0; rx < kRoomsX; ++rx) {
                // Looking only toward higher x and higher y visits each shared wall once: 16
                // doorways along x and 15 along y, 31 in all.
                if (rx + 1 < kRoomsX)
                    door(rooms[ry][rx], rooms[ry][rx + 1], false, (rx + 1) * kSize, ry * kSize + kSize / 2);
                if (ry + 1 < kRoomsY)
                    door(rooms[ry][rx], rooms[ry + 1][rx], true, (ry + 1) * kSize, rx * kSize + kSize / 2);
            }
        for (int ry = 0; ry < kRoomsY; ++ry)
            for (int rx = 0; rx < kRoomsX; ++rx) {
                HvArray<HvRay> rays(1);
                rooms[ry][rx]->SampleRays(kRaysPerRoom, rays);
                for (const HvRay& ray : rays) samples.push_back({rooms[ry][rx], ray});
            }
        built = true;
    }

    // The room is stored because the voxel walk starts from a room; the other two casts need only
    // the ray.
    struct Sample {
        HvSimRoom* room;
        HvRay ray;
    };
    worldrooms::World world;
    std::vector<Triangle> triangles;
    std::vector<Sample> samples;
    bool built = false;
};

// Not left published, as the floor queries' map (FloorQueryBench.cpp).
Map& TheMap()
{
    // The initializer runs once, so the global scene is cleared right after construction and not
    // on later calls. The comparison leaves a scene published by someone else in place.
    static Map& map = []() -> Map& {
        static Map m;
        if (HvSimScene::Get() == &m.world.scene) HvSimScene::SetGlobal(nullptr);
        return m;
    }();
    return map;
}

// A miss is returned as FLT_MAX, the same value as in the other casts, so that all results compare
// directly.
float WorldCast(const Map::Sample& s, HvRayHit& hit)
{
    return s.room->RayCast(s.ray, &hit, FLT_MAX, nullptr, kFlags, 0, 0) ? hit.distance : FLT_MAX;
}

// The timed calls of each side, kept out of line so that a profiler can
// count the timed loop alone (the check before it runs the brute walk in
// between and cools every cache).
[[gnu::noipa]] float TimedWorldCast(const Map::Sample& s, HvRayHit& hit) { return WorldCast(s, hit); }

// Every triangle, two-sided, with the world's own determinant threshold.
float BruteCast(const std::vector<Triangle>& tris, const HvRay& ray)
{
    float best = FLT_MAX;
    const HvVector3& o = ray.origin;
    const HvVector3& d = ray.direction;
    for (const Triangle& t : tris) {
        const HvVector3 a(t.a.x, t.a.y, t.a.z);
        const HvVector3 e1 = HvVector3(t.b.x, t.b.y, t.b.z) - a, e2 = HvVector3(t.c.x, t.c.y, t.c.z) - a;
        // The Möller-Trumbore test: u and v are the hit's weights along the edges e1 and e2, and
        // tt is its position along the ray.
        const HvVector3 p = d.Cross(e2);
        const float det = e1.Dot(p);
        // Both signs of the determinant pass, which makes the test two-sided. Values near zero
        // (ray almost parallel to the triangle, or a sliver) are skipped before the divisions, and
        // the negated form also drops a NaN.
        if (!(det <= -0.0001f || det >= 0.0001f)) continue;
        const HvVector3 s = o - a;
        const float u = s.Dot(p) / det;
        if (!(u >= 0.0f && u <= 1.0f)) continue;
        const HvVector3 q = s.Cross(e1);
        const float v = d.Dot(q) / det;
        // With u = 0.7 and v = 0.4 the sum 1.1 lies beyond the third edge, though each weight
        // alone is in range.
        if (!(v >= 0.0f) || u + v > 1.0f) continue;
        const float tt = e2.Dot(q) / det;
        // Hits behind the origin are dropped. Coinciding walls give equal values, and either one
        // yields the same nearest distance.
        if (tt >= 0.0f && tt < best) best = tt;
    }
    return best;
}

#ifdef CORVANE_WITH_EMBREE
// Owns the device and the scene. When ok is false, Cast must not be used.
struct Embree {
    Embree()
    {
        const Map& map = TheMap();
        device = rtcNewDevice(nullptr);
        // The scene stays null and ok false; the destructor copes with both.
        if (!device) return;
        scene = rtcNewScene(device);
        // Spends more time on the build for faster rays; the build lies outside the timed loop.
        rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
        RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        const size_t n = map.triangles.size();
        auto* v = static_cast<float*>(
            rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * n));
        auto* ix = static_cast<unsigned*>(
            rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), n));
        // No vertex is shared, so each index equals its own position: corner 1 of triangle 2 is
        // vertex 7, stored at floats 21 to 23.
        for (size_t k = 0; k < n; ++k) {
            const Triangle& t = map.triangles[k];
            const Vec3 corners[3] = {t.a, t.b, t.c};
            for (int c = 0; c < 3; ++c) {
                v[9 * k + 3 * c] = corners[c].x;
                v[9 * k + 3 * c + 1] = corners[c].y;
                v[9 * k + 3 * c + 2] = corners[c].z;
                ix[3 * k + c] = unsigned(3 * k + c);
            }
        }
        // The geometry has to be committed before the scene, and the scene before the first ray.
        // Releasing the geometry drops only the local reference, since the attached scene holds
        // its own.
        rtcCommitGeometry(geom);
        rtcAttachGeometry(scene, geom);
        rtcReleaseGeometry(geom);
        rtcCommitScene(scene);
        // The device keeps the first error raised, so one query covers all the calls above.
        ok = rtcGetDeviceError(device) == RTC_ERROR_NONE;
    }
    ~Embree()
    {
        if (scene) rtcReleaseScene(scene);
        if (device) rtcReleaseDevice(device);
    }
    float Cast(const HvRay& ray) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh;
        rh.ray.org_x = ray.origin.x, rh.ray.org_y = ray.origin.y, rh.ray.org_z = ray.origin.z;
        rh.ray.dir_x = ray.direction.x, rh.ray.dir_y = ray.direction.y, rh.ray.dir_z = ray.direction.z;
        // Starts at 0 and has no practical end, matching the range the brute walk accepts.
        rh.ray.tnear = 0.0f;
        rh.ray.tfar = FLT_MAX;
        rh.ray.mask = 0xFFFFFFFFu;
        rh.ray.flags = 0;
        rh.ray.time = 0.0f;
        // Embree writes the hit fields only on a hit, so this preset value is how a miss is
        // recognised; on a hit tfar has been shortened to the distance.
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rh);
        return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? FLT_MAX : rh.ray.tfar;
    }
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    bool ok = false;
};

Embree& TheEmbree()
{
    static Embree e;
    return e;
}

[[gnu::noipa]] float TimedEmbreeCast(const Embree& embree, const HvRay& ray) { return embree.Cast(ray); }
#endif

// Checked once: every ray hits, and the voxel walk (and Embree) agree with the
// brute walk on every nearest distance.
const char* Disagreement()
{
    // Computed on the first call and kept, so the benchmarks share one check. Null means
    // agreement.
    static const char* verdict = [] () -> const char* {
        Map& map = TheMap();
        if (!map.built || map.samples.size() != size_t(kRaysPerRoom * kRoomsX * kRoomsY)) return "the map was not built";
        HvRayHit hit;
        for (const Map::Sample& s : map.samples) {
            const float brute = BruteCast(map.triangles, s.ray);
            if (brute == FLT_MAX) return "a ray hit nothing";
            // Written as a negated comparison so that a NaN counts as disagreement; a miss of the
            // voxel walk fails here as well.
            if (!(std::fabs(WorldCast(s, hit) - brute) <= 1e-4f)) return "the voxel walk disagrees with the brute walk";
#ifdef CORVANE_WITH_EMBREE
            // A scene that was not built is passed over here, so the other benchmarks still run;
            // BM_EmbreeRayCast reports it itself.
            if (TheEmbree().ok && !(std::fabs(TheEmbree().Cast(s.ray) - brute) <= 1e-4f))
                return "Embree disagrees with the brute walk";
#endif
        }
        return nullptr;
    }();
    return verdict;
}

void BM_RoomRayCast(benchmark::State& state)
{
    if (const char* why = Disagreement()) {
        state.SkipWithError(why);
        return;
    }
    Map& map = TheMap();
    HvRayHit hit;
    size_t k = 0, hits = 0;
    // Taken after the check, so that building the map and the comparison do not count as
    // allocations of the loop.
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        hits += TimedWorldCast(map.samples[k], hit) < FLT_MAX;
        // The 4101st iteration starts again at sample 0.
        if (++k == map.samples.size()) k = 0;
    }
    // Read before anything is reported, because error texts and counters may allocate themselves.
    const uint64_t allocations = BenchAllocationCount() - before;
    if (hits != size_t(state.iterations())) state.SkipWithError("a ray hit nothing");
    else if (allocations != 0) state.SkipWithError("the ray cast allocated");
    state.SetItemsProcessed(state.iterations());
    state.counters["rays/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoomRayCast);

void BM_BruteForceRayCast(benchmark::State& state)
{
    if (const char* why = Disagreement()) {
        state.SkipWithError(why);
        return;
    }
    Map& map = TheMap();
    size_t k = 0, hits = 0;
    for (auto _ : state) {
        // Every ray visits the whole list, 1888 triangles for this layout.
        hits += BruteCast(map.triangles, map.samples[k].ray) < FLT_MAX;
        if (++k == map.samples.size()) k = 0;
    }
    if (hits != size_t(state.iterations())) state.SkipWithError("a ray hit nothing");
    state.counters["rays/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = double(map.triangles.size());
}
BENCHMARK(BM_BruteForceRayCast);

#ifdef CORVANE_WITH_EMBREE
void BM_EmbreeRayCast(benchmark::State& state)
{
    if (const char* why = Disagreement()) {
        state.SkipWithError(why);
        return;
    }
    if (!TheEmbree().ok) {
        state.SkipWithError("the Embree scene was not built");
        return;
    }
    Map& map = TheMap();
    // Fetched outside the loop, so the static's initialization check is not timed with each ray.
    const Embree& embree = TheEmbree();
    size_t k = 0, hits = 0;
    for (auto _ : state) {
        hits += TimedEmbreeCast(embree, map.samples[k].ray) < FLT_MAX;
        if (++k == map.samples.size()) k = 0;
    }
    if (hits != size_t(state.iterations())) state.SkipWithError("a ray hit nothing");
    state.counters["rays/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmbreeRayCast);
#endif

} // namespace
