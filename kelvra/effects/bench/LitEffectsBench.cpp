// The lit effects of a busy firefight, updated and drawn once a frame on the
// recording Direct3D device: 64 tracers, 64 billboards, 16 halos and 8
// projected lights over a room floor. Goal: at most 1 ms a frame and no
// allocation after warm-up (the counters report both). The recording
// device's own call log allocates in every SetTransform it records, so
// allocs_per_frame counts those too. Run by hand:
//   build/release/kelvra/effects/kelvra_effects_bench --benchmark_filter=LitEffects
#include <benchmark/benchmark.h>

#include "effects/EffectManager.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/HvTracerElement.h"
#include "render/surfaces/HvSurface.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/bench/AllocationCounter.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"

namespace {

// Box models for the billboards and halos; no textures.
class LitBenchResources : public HvEffectResources {
public:
    HvSurface* AcquireSurface(const HvString&) override { return nullptr; }
    void ReleaseSurface(HvSurface*) override {}
    void* MakeTextureState(HvSurface*) override { return nullptr; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString&) override { return nullptr; }
    HvNode* CloneModel(const HvNode*) override { return nullptr; }
    void DeleteModel(HvNode* m) override { delete m; }
    void* LoadBillboardModel(const HvString&) override
    {
        auto* g = new HvGeometryNode;
        g->BuildBox(0.5f, 0.5f, 0.5f);
        return g;
    }
    void ReleaseBillboardModel(void* m) override { delete static_cast<HvGeometryNode*>(m); }
};

// The argument picks the kinds (bits: 1 tracers, 2 billboards, 4 halos, 8
// projected lights); 15 is the whole frame.
void LitEffectsFrame(benchmark::State& state)
{
    const int64_t kinds = state.range(0);
    rendertest::D3D8Device device;
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRendererStateSets::Install();
    LitBenchResources resources;
    EffectManager::SetResources(&resources);
    HvBillboardElement::Install();
    HvTracerElement::Install();
    HvHaloElement::Install();
    HvProjectedLightElement::Install();
    {
        HvCamera camera;
        camera.localPosition = HvVector3(0, -12, 6);
        camera.localDirection = HvVector3(0, 2, -1) * 0.447f;
        camera.localUp = HvVector3(0, 0, 1);
        camera.farZ = 200.0f;
        camera.UpdateTransform();

        // A 20 x 20 floor of 8 x 8 tiles under the lights.
        HvGeometryNode floor;
        floor.BuildBox(10.0f, 10.0f, 0.05f);
        floor.localPosition = HvVector3(0, 0, -0.05f);
        HvRenderState* texture = device->GetState9(new HvSurface("floor"), 0, 0, 0);
        for (HvMeshPart* part : floor.parts)
            if (part->stateSet) part->stateSet->AddState(texture);
        floor.UpdateTransform();
        floor.UpdateBounds();
        HvRoom room;
        room.geometry = &floor;

        for (int i = 0; i < 64; ++i) {
            if (!(kinds & 1)) break;
            HvTracerElement::Args t;
            t.start = HvVector3(float(i % 8) - 4.0f, -6.0f, 1.0f);
            t.end = HvVector3(float(i % 8) - 4.0f + 0.5f, 6.0f, 1.0f);
            t.speed = 40.0f;
            if (HvTracerElement* e = HvTracerElement::Create(t)) {
                e->loop = 1;
                e->travelTime = HvTracerElement::TravelTime(t.start, t.end, t.speed);
            }
        }
        for (int i = 0; i < 64 && (kinds & 2); ++i) {
            HvBillboardElement::Args b;
            b.position = HvVector3(float(i % 8) - 4.0f, float(i / 8) - 4.0f, 0.5f);
            if (HvBillboardElement* e = HvBillboardElement::Create(b)) e->duration = 1e9f;
        }
        for (int i = 0; i < 16 && (kinds & 4); ++i) {
            HvHaloElement::Args h;
            h.position = HvVector3(float(i % 4) * 2.0f - 3.0f, float(i / 4) * 2.0f - 3.0f, 2.0f);
            h.maxSize = 2.0f;
            if (HvHaloElement* e = HvHaloElement::Create(h)) e->endless = 1;
        }
        for (int i = 0; i < 8 && (kinds & 8); ++i) {
            HvProjectedLightElement::Args p;
            p.start = HvVector3(float(i) - 4.0f, -5.0f, 0.5f);
            p.end = HvVector3(float(i) - 4.0f, 5.0f, 0.5f);
            p.room = &room;
            p.width = 1.0f;
            p.height = 2.0f;
            if (HvProjectedLightElement* e = HvProjectedLightElement::Create(p)) {
                e->mode = 2;
                e->endless = 1;
                e->duration = 1000.0f;
            }
        }

        float now = 0.0f;
        auto frame = [&] {
            now += 16.0f;
            HvTracerElement::UpdateAll(now, &camera);
            HvBillboardElement::UpdateAll(now, &camera);
            HvHaloElement::UpdateAll(now);
            HvProjectedLightElement::UpdateAll(now);
            camera.Apply();
            HvTracerElement::DrawAll(&camera);
            HvBillboardElement::DrawAll(&camera);
            HvProjectedLightElement::DrawAll(&camera);
            HvHaloElement::DrawAll(&camera);
            device.Log().Clear();
        };
        for (int i = 0; i < 120; ++i) frame(); // warm-up: pools, arrays and buffers at size
        const uint64_t allocationsBefore = BenchAllocationCount();
        int64_t frames = 0;
        for (auto _ : state) {
            frame();
            ++frames;
        }
        const uint64_t allocations = BenchAllocationCount() - allocationsBefore;
        uint32_t lit = 0;
        for (HvEffectElement* e = HvProjectedLightElement::Class::Live().Head(); e; e = HvEffectElementList::Next(e))
            lit += static_cast<HvProjectedLightElement*>(e)->vertexCount;
        // The work was done: every element still live, the lights lit.
        state.counters["live"] = double(HvTracerElement::Class::Live().Count() + HvBillboardElement::Class::Live().Count() +
                                        HvHaloElement::Class::Live().Count() +
                                        HvProjectedLightElement::Class::Live().Count());
        state.counters["lit_vertices"] = double(lit);
        state.counters["allocs_per_frame"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
        if ((kinds & 8) && lit == 0) state.SkipWithError("the projected lights lit nothing");

        HvTracerElement::Class::ReleaseAll(false);
        HvBillboardElement::Class::ReleaseAll(false);
        HvHaloElement::Class::ReleaseAll(false);
        HvProjectedLightElement::ReleaseAll(false);
        room.geometry = nullptr;
    }
    EffectManager::SetResources(nullptr);
    HvGraphNode::InstallStateSetBinding(before);
}
BENCHMARK(LitEffectsFrame)->Arg(15)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace
