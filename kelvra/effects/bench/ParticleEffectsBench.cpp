// Particle effects and decals per frame. Run by hand:
//   build/release/kelvra/effects/kelvra_effects_bench --benchmark_filter='Effects64|Nodes64|Decals256'
// - ParticleEffects64: 64 particle elements made from the sample files
//   (definitions 1..59, then 1..5 again), updated and drawn once a frame of
//   16.7 ms; every element is made endless and every system loops its
//   keyframe range, so that all keep emitting (steady state).
// - SceneParticleNodes64: the same 64 systems, made by the same definitions
//   (their forces, the trail of 20) from the same seed and looping alike,
//   stepped directly by the scene's particle node at the same particle times,
//   without the elements' update and draw: the scene's own cost of the same
//   particles; the goal is the elements at no more than 1.2 × this. (Systems
//   read straight from the files would lack the definitions' forces and
//   trail, and carry other particles.)
// - Decals256: 256 room decals on a floor, updated and drawn once a frame.
// No render device is made: drawing is the elements' walk and the nodes'
// draw entry without a device. Each reports its heap allocations a frame
// after the warm-up (goal 0) and the live particles.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effects/EffectManager.h"
#include "effects/elements/DecalEffectDefinitions.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "render/surfaces/HvSurface.h"
#include "scene/bench/AllocationCounter.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/tests/StateSetStub.h"
#include "testing/SampleParticles.h"
#include "world/HvModelFileLoaders.h"

namespace {

constexpr int32_t kPebEffects = 64;
constexpr float kPebFrameMs = 1000.0f / 60.0f;

int32_t PebDefinition(int32_t i) { return i % HvParticleEffects::kCount; }

HvNode* PebRead(int32_t index)
{
    std::istringstream in(sample::ParticleEffectFile(index), std::ios::binary);
    POBLoader loader;
    return loader.ReadFile(in, HvParticleEffects::FileName(index), 1 | 2);
}

// Sample files by name; plain surfaces for the decal images.
class PebResources : public HvEffectResources {
public:
    HvSurface* AcquireSurface(const HvString& name) override
    {
        auto* s = new HvSurface(name.CStr());
        s->images.resize(1);
        return s;
    }
    void ReleaseSurface(HvSurface* s) override { delete s; }
    void* MakeTextureState(HvSurface* s) override { return s; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString& name) override
    {
        for (int32_t i = 0; i < HvParticleEffects::kCount; ++i)
            if (name == HvString(HvParticleEffects::FileName(i))) return PebRead(i);
        return nullptr;
    }
    HvNode* CloneModel(const HvNode* m) override { return m ? HvNode::Clone(*m) : nullptr; }
    void DeleteModel(HvNode* m) override { delete m; }
    void* LoadBillboardModel(const HvString&) override { return nullptr; }
    void ReleaseBillboardModel(void*) override {}
};

void PebLoop(HvParticleSystemNode& s) { s.loopMode = 1; }

uint32_t PebLive(const HvParticleSystemNode& s) { return s.liveCount + s.trailCount; }

void PebCamera(HvCamera& camera)
{
    camera.viewport = HvScreenRect(0, 640, 0, 480);
    camera.aspect = 640.0f / 480.0f;
    camera.localPosition = HvVector3(-30, 0, 5);
    camera.localDirection = HvVector3(1, 0, 0);
    camera.localUp = HvVector3(0, 0, 1);
    camera.UpdateTransform();
}

struct PebLibrary {
    StateSetStub sets;
    PebResources resources;
    std::unique_ptr<EffectManager> library;
    PebLibrary()
    {
        HvLog::CreateGlobal();
        EffectManager::SetResources(&resources);
        HvParticleEffects::Install();
        HvDecalEffects::Install();
        library = std::make_unique<EffectManager>();
        library->Initialize();
        EffectManager::LoadSharedResources();
    }
    ~PebLibrary()
    {
        HvParticleElement::ReleaseAll(false);
        HvDecalElement::Class::ReleaseAll(false);
        library->Shutdown();
        library.reset();
        EffectManager::SetFamilyTypes(0, nullptr, 0);
        EffectManager::SetFamilyTypes(1, nullptr, 0);
        EffectManager::ClearRegistries();
        EffectManager::SetResources(nullptr);
        HvLog::DestroyGlobal();
    }
};

// The 64 effects from seed 3, started (three frames of element updates and
// draws), every system looping its keyframe range. False when one was not
// made or did not start.
bool PebMakeEffects(std::vector<HvParticleElement*>& effects, HvCamera& camera, float& t)
{
    EffectManager::Random().Seed(3); // the effects draw from their own generator
    for (int32_t i = 0; i < kPebEffects; ++i) {
        HvParticleEffectRequest r;
        r.position = HvVector3(float(i % 8) * 4.0f, float(i / 8) * 4.0f, 0.0f);
        r.sustain = 1e9f; // no end within the run
        HvParticleElement* e = HvParticleEffects::Create(PebDefinition(i), r);
        if (!e) return false;
        e->endless = 1; // the definitions with their own short lives too
        effects.push_back(e);
    }
    PebCamera(camera);
    for (int i = 0; i < 3; ++i, t += kPebFrameMs) { // started: the nodes are placed
        HvParticleElement::UpdateAll(t);
        HvParticleElement::DrawAll(&camera);
    }
    for (HvParticleElement* e : effects) {
        HvParticleSystemNode* s = e->System();
        if (!s || !e->started) return false;
        PebLoop(*s);
    }
    return true;
}

uint32_t PebLiveParticles(const std::vector<HvParticleElement*>& effects)
{
    uint32_t live = 0;
    for (HvParticleElement* e : effects)
        if (HvParticleSystemNode* s = e->System()) live += PebLive(*s);
    return live;
}

// The library and the started effects both cases run.
struct PebEffects {
    PebLibrary lib;
    std::vector<HvParticleElement*> effects;
    HvCamera camera;
    float t = 0.0f;
    bool made = PebMakeEffects(effects, camera, t);
};

void ParticleEffects64(benchmark::State& state)
{
    PebEffects run;
    if (!run.made) {
        state.SkipWithError("a sample effect was not created");
        return;
    }
    std::vector<HvParticleElement*>& effects = run.effects;
    HvCamera& camera = run.camera;
    float& t = run.t;
    auto frame = [&] {
        HvParticleElement::UpdateAll(t);
        HvParticleElement::DrawAll(&camera);
        t += kPebFrameMs;
    };
    for (int i = 0; i < 240; ++i) frame(); // warm-up: every system emitting
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) frame();
    const uint64_t allocations = BenchAllocationCount() - before;
    if (HvParticleElement::Live().Count() != kPebEffects) {
        state.SkipWithError("an effect ended during the run");
        return;
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["live_particles"] = double(PebLiveParticles(effects));
}

void SceneParticleNodes64(benchmark::State& state)
{
    PebEffects run;
    if (!run.made) {
        state.SkipWithError("a sample effect was not created");
        return;
    }
    const std::vector<HvParticleElement*>& effects = run.effects;
    float& t = run.t;
    std::vector<HvParticleSystemNode*> systems;
    std::vector<float> origins; // each element's start time and delay: its particle time is t − origin
    for (HvParticleElement* e : effects) {
        systems.push_back(e->System());
        origins.push_back(e->startTime + e->delay);
    }
    auto frame = [&] {
        for (size_t i = 0; i < systems.size(); ++i) {
            const float elapsed = t - origins[i];
            systems[i]->Update((elapsed > 0.0f ? elapsed : 0.0f) * HvParticleElement::kTicksPerMs);
        }
        t += kPebFrameMs;
    };
    for (int i = 0; i < 240; ++i) frame();
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) frame();
    const uint64_t allocations = BenchAllocationCount() - before;
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["live_particles"] = double(PebLiveParticles(effects));
}

// A floor of 64 × 64 units at z = 0 in two faces.
HvGeometryNode* PebFloor()
{
    auto* g = new HvGeometryNode;
    const HvVector3 c[4] = {{-32, -32, 0}, {32, -32, 0}, {32, 32, 0}, {-32, 32, 0}};
    for (const HvVector3& p : c) g->positions.Append(p);
    auto* part = new HvMeshPart;
    part->SetVertexCount(4);
    part->SetFaceCount(2);
    for (uint32_t k = 0; k < 4; ++k) part->SetPositionIndex(int32_t(k), k);
    const uint32_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; ++f) {
        for (int k = 0; k < 3; ++k) part->Faces()[f].corner[k] = corners[f][k];
        part->Faces()[f].plane = HvPlane(HvVector3(0, 0, 1), 0.0f);
    }
    StateSetStub::Of(part->stateSet)->word = 1;
    g->AddPart(part);
    g->UpdateBounds();
    g->UpdateTransform();
    return g;
}

// Set word 1: a texture the projection can take.
class PebDecalSets : public StateSetStub {
public:
    int32_t ProjectionTexture(const HvRenderStateSet* set) override { return Of(set)->word == 1 ? 0 : -1; }
};

void Decals256(benchmark::State& state)
{
    PebLibrary lib;
    PebDecalSets decalSets; // installed over the library's stand-in
    HvScene scene;
    HvScene* before = HvScene::Current();
    auto* room = new HvRoom;
    room->geometry = PebFloor();
    scene.rooms.Append(room);
    HvScene::SetCurrent(&scene);
    {
        for (int32_t i = 0; i < 256; ++i) {
            HvDecalRequest r;
            r.position = HvVector3(float(i % 16) * 3.5f - 28.0f, float(i / 16) * 3.5f - 28.0f, 0.0f);
            r.normal = HvVector3(0, 0, 1);
            r.room = room;
            r.roomId = 0;
            r.width = r.height = 1.0f;
            if (!HvDecalEffects::Create(0, r)) {
                state.SkipWithError("a decal was not created");
                break;
            }
        }
        HvCamera camera;
    PebCamera(camera);
        float t = 0.0f;
        auto frame = [&] {
            HvDecalElement::UpdateAll(t);
            HvDecalElement::DrawAll(&camera);
            t += kPebFrameMs;
        };
        for (int i = 0; i < 10; ++i) frame();
        const uint64_t allocationsBefore = BenchAllocationCount();
        for (auto _ : state) frame();
        const uint64_t allocations = BenchAllocationCount() - allocationsBefore;
        int32_t live = 0;
        for (HvEffectElement* e = HvDecalElement::Live().Head(); e; e = HvEffectElementList::Next(e)) ++live;
        if (live != 256) state.SkipWithError("a decal ended during the run");
        state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
        state.counters["decals"] = double(live);
    }
    HvDecalElement::Class::ReleaseAll(false);
    HvScene::SetCurrent(before);
    scene.rooms.SetSize(0);
    delete room->geometry;
    room->geometry = nullptr;
    delete room;
}

BENCHMARK(ParticleEffects64)->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneParticleNodes64)->Unit(benchmark::kMicrosecond);
BENCHMARK(Decals256)->Unit(benchmark::kMicrosecond);

} // namespace
