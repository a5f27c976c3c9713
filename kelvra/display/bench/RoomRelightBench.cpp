// Relighting a room: the static lighting of its geometry by every light that
// reaches it, then the clamp and pack of its vertex colours. Two rooms: room
// "0" of the sample map (its lamp switched on), and a generated room of
// 5,000 triangles (a 50 x 50 grid of quads, 2,601 vertices) lit by 8 lights
// of every kind that lights geometry. Each run checks that the lights reached
// the vertices; counters: vertices per ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "display/HvMapScene.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "world/MAPLoader.h"
#include "CorvaneBuildPaths.h"

namespace {

// Measures HvRoom::Relight on a room that is already set up. One benchmark builds its room from
// Grid and AddLight, the other takes it from the sample map; both hand it to Relight, which times
// the calls and then asks Reached whether the result is brighter than the ambient colour. The
// benchmarks also clean up, since the grid and the model cache must go in a set order relative to
// the scene.
const std::string kData = CORVANE_SAMPLE_DATA_DIR;
// Both the colour passed to each relight and the level Reached compares with, so the two must stay
// the same.
const HvVertexColour kAmbient{0.2f, 0.2f, 0.2f, 1.0f};

// The caller owns the result, and n must be at least 1. Positions and the face count are sized
// before they are filled, as the loops write by index.
HvGeometryNode* Grid(int n, float size)
{
    auto* g = new HvGeometryNode;
    const int side = n + 1;
    g->positions.SetSize(side * side);
    auto* part = new HvMeshPart;
    part->SetVertexCount(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int k = y * side + x;
            // Gives the grid small steps in height from 0 to 0.4: x = 1, y = 0 gives 7 % 5 = 2, so
            // 0.2. The normals still point straight up.
            g->positions[k] = HvVector3(size * x / n, size * y / n, 0.1f * float((x * 7 + y * 3) % 5));
            part->SetPositionIndex(k, uint32_t(k));
            part->SetNormal(k, HvVector3(0, 0, 1));
        }
    part->SetFaceCount(2 * n * n);
    int f = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // With n = 50 a row has 51 vertices, so the quad at x = 1, y = 1 has corners 52, 53,
            // 103 and 104. Its two triangles share the edge from b to c.
            const uint32_t a = uint32_t(y * side + x), b = a + 1, c = a + uint32_t(side), d = c + 1;
            const uint32_t faces[2][3] = {{a, b, c}, {b, d, c}};
            for (const auto& face : faces) {
                for (int i = 0; i < 3; ++i) part->Faces()[f].corner[i] = face[i];
                ++f;
            }
        }
    g->AddPart(part);
    g->UpdateBounds();
    g->UpdateTransform();
    return g;
}

void AddLight(HvScene& scene, HvRoom& room, uint32_t type, const HvVector3& at, float range)
{
    HvSceneLight* l = scene.CreateLight();
    l->type = type;
    l->position = at;
    l->direction = HvVector3(0.3f, 0.2f, -1.0f);
    l->direction.Normalize();
    l->RotationFromDirection();
    l->SetRange(range);
    l->SetConeAngle(70.0f);
    l->boxHalfWidth = 6;
    l->boxHalfHeight = 4;
    l->colour = HvColor{0.3f, 0.25f, 0.2f, 1.0f};
    room.AddLight(l, true);
}

// One vertex is enough, and only red is looked at: it must pass 0.21, a margin that keeps rounding
// from counting as light.
bool Reached(const HvGeometryNode& g)
{
    for (HvMeshPart* p : g.parts)
        for (int32_t k = 0; k < p->VertexCount(); ++k)
            if (p->GetColour(k).r > kAmbient.r + 0.01f) return true;
    return false;
}

// The room must have a geometry with at least one part and one vertex, since the loop reads the
// first packed colour.
void Relight(benchmark::State& state, HvRoom& room)
{
    const int32_t vertices = room.geometry->TotalVertexCount();
    for (auto _ : state) {
        room.Relight(kAmbient, 1);
        benchmark::DoNotOptimize(room.geometry->parts[0]->GetPackedColour(0));
    }
    if (!Reached(*room.geometry)) {
        state.SkipWithError("no light reached the room's vertices");
        return;
    }
    state.counters["vertices"] = double(vertices);
    // The rate divides by seconds, so the factor 1000 makes it per millisecond: 2,601 vertices
    // relit 200 times in one second give 520.2.
    state.counters["vertices_per_ms"] =
        benchmark::Counter(double(vertices) * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}

void BM_RelightGeneratedRoom(benchmark::State& state)
{
    HvScene scene;
    HvRoom* room = scene.CreateRoom();
    room->geometry = Grid(50, 40.0f);
    AddLight(scene, *room, HvSceneLight::kAmbient, HvVector3(), 1);
    AddLight(scene, *room, HvSceneLight::kAmbientSphere, HvVector3(10, 10, 2), 8);
    AddLight(scene, *room, HvSceneLight::kPlane, HvVector3(20, 20, 10), 30);
    AddLight(scene, *room, HvSceneLight::kPoint, HvVector3(8, 30, 3), 15);
    AddLight(scene, *room, HvSceneLight::kPoint, HvVector3(30, 8, 3), 15);
    AddLight(scene, *room, HvSceneLight::kSpot, HvVector3(20, 20, 6), 25);
    AddLight(scene, *room, HvSceneLight::kBox, HvVector3(5, 5, 6), 25);
    AddLight(scene, *room, HvSceneLight::kSun, HvVector3(), 100);
    Relight(state, *room);
    // Deleted by hand and cleared while the scene still exists, so that the room does not keep a
    // dangling pointer when the scene is destroyed.
    delete room->geometry;
    room->geometry = nullptr;
}
BENCHMARK(BM_RelightGeneratedRoom)->Unit(benchmark::kMillisecond);

void BM_RelightSampleMapRoom(benchmark::State& state)
{
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    {
        MAPLoader loader;
        std::unique_ptr<HvMapRoot> root(loader.LoadStandalone((kData + "/maps/training.map").c_str(), 0, false));
        auto scene = std::make_unique<HvScene>();
        HvRoom* room = nullptr;
        // Relies on Build making the scene's rooms in the order of the map's, as the name is read
        // from one list and the room taken from the other.
        if (root && HvMapScene::Build(*root, *scene))
            for (size_t i = 0; i < root->rooms.size(); ++i)
                if (root->rooms[i]->Name() == "0") room = scene->rooms[int32_t(i)];
        if (!room || !room->geometry || room->lights.Count() == 0) {
            state.SkipWithError("the sample map's room 0 did not load");
        } else {
            HvSceneLight* lamp = room->lights[0];
            lamp->Enable(); // written switched off
            lamp->RotationFromDirection();
            Relight(state, *room);
        }
        // The scene goes before the map it was built from, and both before the cache is emptied
        // below.
        scene.reset();
    }
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
}
BENCHMARK(BM_RelightSampleMapRoom)->Unit(benchmark::kMicrosecond);

} // namespace
