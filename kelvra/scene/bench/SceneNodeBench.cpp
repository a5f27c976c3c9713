// Scene-node walks: the instance groups' level pass over 10,000 placements
// (per placement), a whole instance-group frame over the same placements
// through its batches on the recording device (per placement, with the heap
// allocations of a frame), ray queries against a 10,000-triangle mesh, and
// one projected-mesh build of an effect over a 2,000-triangle node.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

// This program's operator new counts too (AllocationCounter.cpp, built into
// every benchmark of this folder).
#include "AllocationCounter.h"
#include "../../scene/tests/StateSetStub.h"
#include "render/tests/RenderTestDevice.h"
#include "d3d8/GLDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvInstanceGroup.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/lights/HvProjector.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNodeRayQuery.h"
#include "scene/lights/HvProjectedMeshBuilder.h"

namespace {

class BoxLoader : public HvModelLoader {
public:
    bool Load(const HvString&, HvGeometryNode& node, int32_t, bool) override
    {
        node.BuildBox(0.5f, 0.5f, 0.5f);
        return true;
    }
};

void Put(std::string& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
void PutF(std::string& b, float f) { b.append(reinterpret_cast<const char*>(&f), 4); }
void PutS(std::string& b, const char* s)
{
    Put(b, uint32_t(std::strlen(s) + 1));
    b.append(s, std::strlen(s) + 1);
}

constexpr int kPlacements = 10000;

// 10,000 placements of two levels (both boxes) on a 400 × 25 grid ahead of
// a camera at the origin looking along +x.
std::string PlacementRecord()
{
    std::string b;
    for (float f : {-1000.f, -1000.f, -1000.f, 1000.f, 1000.f, 1000.f}) PutF(b, f);
    Put(b, kPlacements);
    for (int i = 0; i < kPlacements; ++i) {
        for (float f : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) PutF(b, f);
        PutF(b, float(2 + i % 400));
        PutF(b, float((i / 400) * 4 - 50));
        PutF(b, 0);
        Put(b, 2);
        PutS(b, "tree.qob");
        PutF(b, 60);
        PutS(b, "bush.qob");
        PutF(b, 300);
    }
    return b;
}

// The 10,000 placements read into one group, with a camera at the origin,
// in coarse mode (every placement is tested and measured).
struct Field {
    Field()
    {
        cache.SetLoaders(std::make_unique<BoxLoader>(), std::make_unique<BoxLoader>());
        HvModelCache::Publish(&cache);
        std::istringstream in(PlacementRecord());
        group = std::make_unique<HvInstanceGroup>();
        group->Read(in, 0);
        camera.nearZ = 1;
        camera.farZ = 1000;
        camera.UpdateTransform();
        HvInstanceGroupLodMode = 2;
    }
    ~Field()
    {
        HvInstanceGroupLodMode = 0;
        group.reset();
        HvModelCache::Publish(nullptr);
    }
    HvModelCache cache;
    std::unique_ptr<HvInstanceGroup> group;
    HvCamera camera;
};

void LevelPass(benchmark::State& state)
{
    StateSetStub sets;
    Field f;
    for (auto _ : state) {
        f.group->ChooseLevels(f.camera);
        benchmark::DoNotOptimize(f.group->Placement(0).drawn);
    }
    int drawn = 0;
    for (int i = 0; i < kPlacements; ++i) drawn += f.group->Placement(i).drawn != 0;
    if (drawn == 0) state.SkipWithError("the level pass drew no placement");
    state.SetItemsProcessed(state.iterations() * kPlacements);
}
BENCHMARK(LevelPass);

// Argument 0: no Direct3D device (the group's own work: reset, level pass,
// marks); 1: the OpenGL device (its batches filled, swayed and drawn too).
void InstanceFrame(benchmark::State& state)
{
    rendertest::CountingDevice device;
    IDirect3DDevice8* gl = nullptr;
    if (state.range(0) == 1) {
        std::string error;
        gl = CreateGLDevice(64, 64, &error);
        if (!gl) {
            state.SkipWithError(("no OpenGL device: " + error).c_str());
            return;
        }
    }
    device.Context()->device = gl;
    HvMeshBatch::SetDevice(gl);
    {
        Field f;
        HvInstanceGroup& g = *f.group;
        g.Draw(&f.camera, 0); // builds the batches
        g.Draw(&f.camera, 0);
        const uint64_t allocations = BenchAllocationCount();
        for (auto _ : state) {
            g.Draw(&f.camera, 0);
            benchmark::DoNotOptimize(g.Placement(0).drawn);
        }
        state.counters["allocs/frame"] =
            double(BenchAllocationCount() - allocations) / double(std::max<int64_t>(state.iterations(), 1));
        state.counters["batches"] = double(g.BatchCount());
        state.SetItemsProcessed(state.iterations() * kPlacements);
    }
    HvMeshBatch::SetDevice(nullptr);
    device.Context()->device = nullptr;
    if (gl) gl->Release();
}
BENCHMARK(InstanceFrame)->Arg(0)->Arg(1);

void RayQueries(benchmark::State& state)
{
    StateSetStub sets;
    HvGeometryNode g;
    g.BuildSphere(70, 10); // 70 x 70 x 4 = 19,600 faces, both sides
    while (g.parts[0]->faceCount > 10000) g.parts[0]->SetFaceCount(10000);
    g.UpdateTransform();
    HvNodeRayQuery q;
    q.root = &g;
    float x = -5;
    bool everyHit = true;
    // The first 10,000 faces are the rings from y = -10 to about 0.2: the
    // rays come down at y = -5, through them.
    for (auto _ : state) {
        q.Run(HvVector3(x, -5.0f, 50), HvVector3(0, 0, -1), false);
        x = x > 5 ? -5 : x + 0.01f;
        benchmark::DoNotOptimize(q.hitCount);
        everyHit = everyHit && q.hitCount > 0;
    }
    if (!everyHit) state.SkipWithError("a ray through the sphere hit nothing");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RayQueries);

class TexturedSets : public StateSetStub {
public:
    int32_t ProjectionTexture(const HvRenderStateSet*) override { return 0; }
};

class DownProjector : public HvProjector {
public:
    void SetNodeTransform(const HvVector3&, const HvMatrix3&, float) override {}
    void ProjectPoint(const HvVector3& p, float& u, float& v) const override
    {
        u = p.x / width + 0.5f;
        v = p.y / height + 0.5f;
    }
    bool RejectsFace(const HvVector3&, const HvVector3&, const HvVector3&) const override { return false; }
    bool SphereOutside(const HvSphere&) const override { return false; }
};

void ProjectedBuild(benchmark::State& state)
{
    TexturedSets sets;
    HvGeometryNode g;
    g.BuildSphere(22, 10); // 1,936 faces
    g.UpdateTransform();
    DownProjector p;
    p.viewDirection = HvVector3(0, 0, -1);
    p.position = HvVector3(0, 0, 30);
    p.target = HvVector3(0, 0, 0);
    p.up = HvVector3(0, 1, 0);
    p.width = p.height = 8;
    p.farDistance = 60;
    p.clip = 1;
    p.backFaceTest = 1;
    HvProjectedMeshBuilder b;
    b.projector = &p;
    HvProjectedVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t cv = 0, ci = 0;
    uint32_t nv = 0, ni = 0;
    for (auto _ : state) {
        nv = 0, ni = 0;
        b.BuildArrays(g, vertices, indices, nv, ni, cv, ci);
        benchmark::DoNotOptimize(nv);
    }
    if (nv == 0 || ni == 0) state.SkipWithError("the projection built no mesh");
    state.counters["faces"] = double(HvProjectedMeshBuilder::CollectedCount());
    delete[] vertices;
    delete[] indices;
}
BENCHMARK(ProjectedBuild);

} // namespace
