// The lit effects of a busy firefight, updated and drawn once a frame on the
// recording Direct3D device: 64 tracers, 64 billboards, 16 halos and 8
// projected lights over a room floor. Goal: at most 1 ms a frame and no
// allocation after warm-up (the counters report both; allocs_per_frame
// counts the recording device's call log too, which reuses its entries).
//
// Two peers, each on the same device, camera, floor and places, warmed up
// the same way:
// - LitQuadsOneDynamicMesh: the quads of the tracers, billboards and halos
//   (LitEffectsFrame/7) written every frame into one HvDynamicMeshNode and
//   drawn by it; goal: the elements take at most 2 x its time.
// - ProjectedLightCollection/1: HvProjectedMeshBuilder alone collecting the
//   floor for the 8 lights' projectors, against /0, the lights' own update
//   (moved, collected, buffers filled); goal: the elements collect at least
//   0.8 x the builder's triangles a second.
// A still camera lets a billboard keep its last turn; with 16 added to the
// kinds (and /1 of the peer) the camera sways sideways every frame, so every
// billboard and halo is turned again, as while the player walks.
// Billboards and halos use a one-quad model here (the game's are quads too).
// Each side checks the triangles its frame's draws asked for: all 144 quads
// (a tracer's streak has a back: 4 triangles; the peer's quads 2).
// Run by hand:
//   build/release/kelvra/effects/kelvra_effects_bench --benchmark_filter='Lit|ProjectedLightCollection'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/EffectManager.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/HvTracerElement.h"
#include "effects/tests/QuadEffectResources.h"
#include "render/surfaces/HvSurface.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/bench/AllocationCounter.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/lights/HvProjectedMeshBuilder.h"
#include "scene/nodes/HvNode.h"
#include "scene/primitives/HvDynamicMeshNode.h"
#include "scene/rooms/HvRoom.h"

namespace {

constexpr int kTracers = 64, kBillboards = 64, kHalos = 16, kLights = 8;
constexpr float kFrameMs = 16.0f;
constexpr int kWarmFrames = 120;

// The camera's place at a time: still, or swaying 0.5 to each side once in
// 2 seconds (the same sway for the elements and the peer).
HvVector3 CameraAt(float timeMs, bool sways)
{
    return HvVector3(sways ? 0.5f * std::sin(timeMs * 0.00314159f) : 0.0f, -12, 6);
}

// The places every benchmark here shares. The tracers fly within the view
// all along (spread 0.5 apart: at 1 apart the outer ones start outside the
// view's side near the camera, culled there, and a frame's check would find
// their quads not drawn).
HvVector3 TracerStart(int i) { return HvVector3(0.5f * float(i % 8) - 2.0f, -6.0f, 1.0f); }
HvVector3 TracerEnd(int i) { return HvVector3(0.5f * float(i % 8) - 2.0f + 0.5f, 6.0f, 1.0f); }
constexpr float kTracerSpeed = 40.0f;
HvVector3 BillboardAt(int i) { return HvVector3(float(i % 8) - 4.0f, float(i / 8) - 4.0f, 0.5f); }
HvVector3 HaloAt(int i) { return HvVector3(float(i % 4) * 2.0f - 3.0f, float(i / 4) * 2.0f - 3.0f, 2.0f); }
constexpr float kHaloMaxSize = 2.0f;
HvVector3 LightStart(int i) { return HvVector3(float(i) - 4.0f, -5.0f, 0.5f); }
HvVector3 LightEnd(int i) { return HvVector3(float(i) - 4.0f, 5.0f, 0.5f); }

// The recording device, the state sets, the camera and the room: a 20 x 20
// floor with a texture, seen from behind and above.
// The renderer's state sets for the scene's life: declared first, it puts
// the binding it replaced back after every node of the scene is gone (a node
// gives its set back through the binding it was made under).
struct RendererStateSetsInstalled {
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    RendererStateSetsInstalled() { HvRendererStateSets::Install(); }
    ~RendererStateSetsInstalled() { HvGraphNode::InstallStateSetBinding(before); }
};

struct LitScene {
    RendererStateSetsInstalled stateSets;
    rendertest::D3D8Device device;
    effecttest::QuadResources resources;
    HvCamera camera;
    HvGeometryNode floor;
    HvRoom room;

    LitScene()
    {
        EffectManager::SetResources(&resources);
        HvBillboardElement::Install();
        HvTracerElement::Install();
        HvHaloElement::Install();
        HvProjectedLightElement::Install();
        camera.localPosition = CameraAt(0.0f, false);
        camera.localDirection = HvVector3(0, 2, -1) * 0.447f;
        camera.localUp = HvVector3(0, 0, 1);
        camera.farZ = 200.0f;
        camera.UpdateTransform();
        floor.BuildBox(10.0f, 10.0f, 0.05f);
        floor.localPosition = HvVector3(0, 0, -0.05f);
        HvRenderState* texture = device->GetState9(new HvSurface("floor"), 0, 0, 0);
        for (HvMeshPart* part : floor.parts)
            if (part->stateSet) part->stateSet->AddState(texture);
        floor.UpdateTransform();
        floor.UpdateBounds();
        room.geometry = &floor;
    }
    ~LitScene()
    {
        // The kinds' own ReleaseAll: their batches go with the device.
        HvTracerElement::ReleaseAll(false);
        HvBillboardElement::ReleaseAll(false);
        HvHaloElement::ReleaseAll(false);
        HvProjectedLightElement::ReleaseAll(false);
        room.geometry = nullptr;
        EffectManager::SetResources(nullptr);
    }
    void CreateLights()
    {
        for (int i = 0; i < kLights; ++i) {
            HvProjectedLightElement::Args p;
            p.start = LightStart(i);
            p.end = LightEnd(i);
            p.room = &room;
            p.width = 1.0f;
            p.height = 2.0f;
            if (HvProjectedLightElement* e = HvProjectedLightElement::Create(p)) {
                e->mode = 2;
                e->endless = 1;
                e->duration = 1000.0f;
            }
        }
    }
    // The room triangles the live lights hold.
    static uint64_t LitTriangles()
    {
        uint64_t n = 0;
        for (HvEffectElement* e = HvProjectedLightElement::Class::Live().Head(); e; e = HvEffectElementList::Next(e))
            n += static_cast<HvProjectedLightElement*>(e)->indexCount / 3;
        return n;
    }
    // Draw calls of the frame's log.
    size_t Draws()
    {
        size_t n = 0;
        for (const D3D8Call& c : device.Log().Calls()) n += c.method.rfind("Draw", 0) == 0 ? 1 : 0;
        return n;
    }
    // Triangles the frame's indexed draws asked for (their last word).
    size_t Triangles()
    {
        size_t n = 0;
        for (const D3D8Call& c : device.Log().Calls())
            if (c.method == "DrawIndexedPrimitive" && !c.args.empty()) n += c.args.back();
        return n;
    }
};

// Warms up (pools, arrays and buffers at size), times frame(false) and runs
// frame(true) once more for the checks; answers the allocations a frame.
template <class Frame>
double RunFrames(benchmark::State& state, Frame& frame)
{
    for (int i = 0; i < kWarmFrames; ++i) frame(false);
    const uint64_t allocationsBefore = BenchAllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        frame(false);
        ++frames;
    }
    const uint64_t allocations = BenchAllocationCount() - allocationsBefore;
    frame(true);
    return frames > 0 ? double(allocations) / double(frames) : 0.0;
}

// The argument picks the kinds (bits: 1 tracers, 2 billboards, 4 halos, 8
// projected lights, 16 a swaying camera); 15 is the whole frame, 7 the
// quads of the peer below.
void LitEffectsFrame(benchmark::State& state)
{
    const int64_t kinds = state.range(0);
    const bool sways = (kinds & 16) != 0;
    LitScene scene;
    HvCamera& camera = scene.camera;
    for (int i = 0; i < kTracers && (kinds & 1); ++i) {
        HvTracerElement::Args t;
        t.start = TracerStart(i);
        t.end = TracerEnd(i);
        t.speed = kTracerSpeed;
        if (HvTracerElement* e = HvTracerElement::Create(t)) {
            e->loop = 1;
            e->travelTime = HvTracerElement::TravelTime(t.start, t.end, t.speed);
        }
    }
    for (int i = 0; i < kBillboards && (kinds & 2); ++i) {
        HvBillboardElement::Args b;
        b.position = BillboardAt(i);
        if (HvBillboardElement* e = HvBillboardElement::Create(b)) e->duration = 1e9f;
    }
    for (int i = 0; i < kHalos && (kinds & 4); ++i) {
        HvHaloElement::Args h;
        h.position = HaloAt(i);
        h.maxSize = kHaloMaxSize;
        if (HvHaloElement* e = HvHaloElement::Create(h)) e->endless = 1;
    }
    if (kinds & 8) scene.CreateLights();

    float now = 0.0f;
    size_t draws = 0, triangles = 0;
    auto frame = [&](bool count) {
        now += kFrameMs;
        if (sways) {
            camera.localPosition = CameraAt(now, true);
            camera.UpdateTransform();
        }
        HvTracerElement::UpdateAll(now, &camera);
        HvBillboardElement::UpdateAll(now, &camera);
        HvHaloElement::UpdateAll(now);
        HvProjectedLightElement::UpdateAll(now);
        camera.Apply();
        HvTracerElement::DrawAll(&camera);
        HvBillboardElement::DrawAll(&camera);
        HvProjectedLightElement::DrawAll(&camera);
        HvHaloElement::DrawAll(&camera);
        if (count) {
            draws = scene.Draws();
            triangles = scene.Triangles();
        }
        scene.device.Log().Clear();
    };
    const double allocationsPerFrame = RunFrames(state, frame);
    // The work was done: every element still live and drawn, the lights lit.
    state.counters["live"] = double(HvTracerElement::Class::Live().Count() + HvBillboardElement::Class::Live().Count() +
                                    HvHaloElement::Class::Live().Count() +
                                    HvProjectedLightElement::Class::Live().Count());
    state.counters["draws"] = double(draws);
    state.counters["triangles"] = double(triangles);
    state.counters["lit_triangles"] = double(LitScene::LitTriangles());
    state.counters["allocs_per_frame"] = allocationsPerFrame;
    if ((kinds & 8) && LitScene::LitTriangles() == 0) state.SkipWithError("the projected lights lit nothing");
    if (draws == 0) state.SkipWithError("nothing was drawn");
    // Every quad drawn: a tracer's streak has a back (4 triangles), the
    // billboards' and halos' quads 2.
    const size_t quadTriangles =
        ((kinds & 1) ? 4 * kTracers : 0) + ((kinds & 2) ? 2 * kBillboards : 0) + ((kinds & 4) ? 2 * kHalos : 0);
    if (triangles < quadTriangles) state.SkipWithError("some quads were not drawn");
}
BENCHMARK(LitEffectsFrame)
    ->Arg(15)
    ->Arg(7)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16 + 15)
    ->Arg(16 + 7)
    ->Unit(benchmark::kMicrosecond);

// The quads of LitEffectsFrame/7 through one dynamic mesh: each frame the
// tracers' quads along their lines (their heads where the elements' heads
// are, a line's width of 0.05 turned to the camera), the billboards' and
// halos' quads facing the camera (halos sized by sqrt(d - 0.75) up to their
// largest), written with their texture coordinates, then one draw. /1: the
// camera sways as LitEffectsFrame's /16 + 7.
void LitQuadsOneDynamicMesh(benchmark::State& state)
{
    const bool sways = state.range(0) == 1;
    LitScene scene;
    HvCamera& camera = scene.camera;
    constexpr int kQuads = kTracers + kBillboards + kHalos;
    HvDynamicMeshNode mesh;
    mesh.texSetCount = 1;
    mesh.SetVertexCount(4 * kQuads);
    mesh.SetFaceCount(2 * kQuads);
    for (uint32_t q = 0; q < uint32_t(kQuads); ++q) {
        const uint32_t v = 4 * q;
        const uint32_t corners[2][3] = {{v, v + 1, v + 2}, {v, v + 2, v + 3}};
        for (int f = 0; f < 2; ++f)
            for (int c = 0; c < 3; ++c) mesh.faces[2 * q + uint32_t(f)].corner[c] = corners[f][c];
    }
    mesh.activeFaceCount = 2 * kQuads;
    mesh.cullTest = 0;
    mesh.UpdateTransform();
    float travel[kTracers];
    for (int i = 0; i < kTracers; ++i) travel[i] = HvTracerElement::TravelTime(TracerStart(i), TracerEnd(i), kTracerSpeed);
    HvVector3 eye = camera.localPosition;
    HvVector3 right = camera.localDirection.Cross(camera.localUp);
    right.Normalize();
    const HvVector3 up = right.Cross(camera.localDirection);
    static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

    float now = 0.0f;
    size_t draws = 0, triangles = 0;
    auto put = [&](int q, const HvVector3& centre, const HvVector3& across, const HvVector3& along) {
        const HvVector3 p[4] = {centre - across - along, centre + across - along, centre + across + along,
                                centre - across + along};
        for (int k = 0; k < 4; ++k) {
            mesh.vertices[size_t(4 * q + k)].position = p[k];
            mesh.SetTexCoord(4 * q + k, kUv[k][0], kUv[k][1], 0);
        }
    };
    auto frame = [&](bool count) {
        now += kFrameMs;
        if (sways) {
            // The sway moves the camera along its right axis: right and up
            // stay, the eye moves.
            camera.localPosition = eye = CameraAt(now, true);
            camera.UpdateTransform();
        }
        int q = 0;
        for (int i = 0; i < kTracers; ++i, ++q) {
            const HvVector3 a = TracerStart(i), b = TracerEnd(i);
            const float f = std::fmod(now, travel[i]) / travel[i];
            const HvVector3 head = a + (b - a) * f;
            const HvVector3 mid = (a + head) * 0.5f;
            HvVector3 across = (head - a).Cross(eye - mid);
            const float l = std::sqrt(across.LengthSquared());
            across = l > 0.0f ? across * (0.025f / l) : HvVector3();
            put(q, mid, across, (head - a) * 0.5f);
        }
        for (int i = 0; i < kBillboards; ++i, ++q) put(q, BillboardAt(i), right * 0.5f, up * 0.5f);
        for (int i = 0; i < kHalos; ++i, ++q) {
            const HvVector3 at = HaloAt(i);
            const float d = std::sqrt((at - eye).LengthSquared()) - 0.75f;
            const float s = std::min(d > 0.0f ? std::sqrt(d) : 0.0f, kHaloMaxSize) * 0.5f;
            put(q, at, right * s, up * s);
        }
        mesh.deviceDirty = 1;
        camera.Apply();
        mesh.Render(&camera, 2);
        if (count) {
            draws = scene.Draws();
            triangles = scene.Triangles();
        }
        scene.device.Log().Clear();
    };
    const double allocationsPerFrame = RunFrames(state, frame);
    state.counters["quads"] = double(mesh.activeFaceCount / 2);
    state.counters["draws"] = double(draws);
    state.counters["triangles"] = double(triangles);
    state.counters["allocs_per_frame"] = allocationsPerFrame;
    if (draws == 0 || triangles != 2 * kQuads) state.SkipWithError("the mesh did not draw its quads");
}
BENCHMARK(LitQuadsOneDynamicMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Room triangles collected a second by the 8 lights of the frame: /0 their
// own update (moved along their lines, the floor collected, their buffers
// filled), /1 HvProjectedMeshBuilder alone collecting the floor for the same
// lights' projectors (placed by the warm-up) into arrays of its own.
void ProjectedLightCollection(benchmark::State& state)
{
    const bool builderAlone = state.range(0) == 1;
    LitScene scene;
    scene.CreateLights();
    float now = 0.0f;
    for (int i = 0; i < kWarmFrames; ++i) HvProjectedLightElement::UpdateAll(now += kFrameMs);
    std::vector<HvProjectedLightElement*> lights;
    for (HvEffectElement* e = HvProjectedLightElement::Class::Live().Head(); e; e = HvEffectElementList::Next(e))
        lights.push_back(static_cast<HvProjectedLightElement*>(e));
    struct Arrays {
        HvProjectedVertex* vertices = nullptr;
        uint16_t* indices = nullptr;
        uint32_t vertexCount = 0, indexCount = 0, vertexCapacity = 0, indexCapacity = 0;
        ~Arrays()
        {
            delete[] vertices;
            delete[] indices;
        }
    };
    std::vector<Arrays> own(lights.size());
    auto collect = [&]() -> uint64_t {
        // The device's call log is emptied every pass, as a frame does (it
        // would grow without end).
        scene.device.Log().Clear();
        if (!builderAlone) {
            HvProjectedLightElement::UpdateAll(now += kFrameMs);
            return LitScene::LitTriangles();
        }
        uint64_t n = 0;
        for (size_t i = 0; i < lights.size(); ++i) {
            Arrays& a = own[i];
            a.vertexCount = a.indexCount = 0;
            HvLightAsProjector projector(*lights[i]);
            HvProjectedMeshBuilder builder;
            builder.projector = &projector;
            builder.BuildArrays(scene.floor, a.vertices, a.indices, a.vertexCount, a.indexCount, a.vertexCapacity,
                                a.indexCapacity);
            n += a.indexCount / 3;
        }
        return n;
    };
    collect(); // the builder's arrays at size
    uint64_t triangles = 0;
    const uint64_t allocationsBefore = BenchAllocationCount();
    for (auto _ : state) triangles += collect();
    const uint64_t allocations = BenchAllocationCount() - allocationsBefore;
    state.counters["triangles"] = benchmark::Counter(double(triangles), benchmark::Counter::kIsRate);
    state.counters["allocs_per_pass"] =
        state.iterations() > 0 ? double(allocations) / double(state.iterations()) : 0.0;
    state.counters["per_pass"] = state.iterations() > 0 ? double(triangles) / double(state.iterations()) : 0.0;
    if (triangles == 0) state.SkipWithError("nothing was collected");
}
BENCHMARK(ProjectedLightCollection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
