// Culling and queueing 10,000 nodes through the camera (ns per node: the
// clip-plane test with its plane switching, and queueing of the visible
// sorted ones); merging parts into a batch on the recording device, one part
// at a time as AddPart does and all at once with one Rebuild (parts per
// second), and the gap-filled draw of a batch of 1,000 parts with every
// third part hidden (parts per second). Each checks its work (the nodes
// queued are the visible sorted ones, the batch holds every part's vertices
// in a buffer, the draw reached the device) and reports an error instead of
// a figure when it was not done.
#include "scene/camera/HvCamera.h"
#include "render/device/HvMeshBatch.h"

#include "render/tests/RenderTestDevice.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A linear congruential step that wraps modulo 2^32. The low 8 bits are dropped because they
// repeat with short periods in such a generator. The caller holds the state, so a fixed seed gives
// the same scene on each run: from 7 the state becomes 3429651764 and the result is 13397077.
uint32_t Next(uint32_t& x)
{
    x = x * 1103515245u + 12345u;
    return x >> 8;
}

// The remainder runs from 0 to 65535 and is divided by 65535, so both ends can be reached: for
// -500 to 500, 0 gives -500 and 65535 gives 500.
float Uniform(uint32_t& x, float lo, float hi) { return lo + (hi - lo) * float(Next(x) % 65536) / 65535.0f; }

void CullAndQueue(benchmark::State& state)
{
    constexpr int kNodes = 10000;
    std::vector<std::unique_ptr<HvTransformNode>> nodes;
    uint32_t seed = 7;
    for (int i = 0; i < kNodes; ++i) {
        auto node = std::make_unique<HvTransformNode>();
        node->localSphere = HvSphere(HvVector3::kZero, Uniform(seed, 0.5f, 4.0f));
        node->localPosition = HvVector3(Uniform(seed, -500, 500), Uniform(seed, -500, 500), Uniform(seed, -50, 50));
        // One node in four is sorted, 2,500 in all, and only these may enter the queue.
        node->sorted = uint8_t(i % 4 == 0);
        node->UpdateTransform();
        nodes.push_back(std::move(node));
    }
    HvDrawList queue;
    HvCamera camera;
    camera.renderQueue = &queue;
    camera.nearZ = 1.0f;
    camera.farZ = 400.0f;
    camera.UpdateTransform();
    int64_t visible = 0;
    bool queuedAll = true;
    for (auto _ : state) {
        camera.BeginDraw();
        int32_t sortedVisible = 0;
        for (auto& node : nodes) {
            const HvSphere& s = node->worldSphere;
            const float sphere[4] = {s.centre.x, s.centre.y, s.centre.z, s.radius};
            // A true result means the sphere is culled, so the negated test selects the visible
            // nodes.
            if (!camera.TestClipPlanes(sphere, node->clipFlags)) {
                ++visible;
                if (node->sorted) {
                    camera.QueueNode(node.get(), node.get(), 0);
                    ++sortedVisible;
                }
            }
            // Runs for culled nodes too, with the same flags as the test, so each node pays for
            // both calls in the measured time.
            camera.ActivateClipPlanes(node->clipFlags);
        }
        benchmark::DoNotOptimize(queue.used);
        // Must come before Clear, which empties the queue for the next frame. The result is kept
        // in a flag, so one bad frame fails the whole run.
        if (queue.used != sortedVisible) queuedAll = false;
        queue.Clear();
    }
    if (visible == 0 || !queuedAll) {
        state.SkipWithError("no node was visible, or the queue lost visible sorted nodes");
        return;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
    state.counters["visible"] = double(visible) / double(state.iterations());
}
BENCHMARK(CullAndQueue);

class BenchPart : public HvBatchPart {
public:
    // 24 bytes per vertex match VertexFormat: 12 for the position, 4 for the diffuse colour and 8
    // for one pair of texture coordinates.
    explicit BenchPart(uint32_t vertices) : data(vertices * 24, 0), positions(vertices)
    {
        for (uint32_t v = 0; v < vertices; ++v) positions[v] = HvVector3(float(v), 0, float(v % 7));
        // Triangle t uses vertices t, t+1 and t+2, so 24 vertices give 22 triangles and 66
        // indices. Writing the test as t + 2 < vertices avoids an unsigned wrap when there are
        // fewer than two vertices.
        for (uint32_t t = 0; t + 2 < vertices; ++t)
            for (uint32_t k = 0; k < 3; ++k) indices.push_back(uint16_t(t + k));
    }
    bool Excluded() const override { return false; }
    uint32_t VertexCount() const override { return uint32_t(positions.size()); }
    uint32_t TriangleCount() const override { return uint32_t(indices.size() / 3); }
    const uint8_t* VertexData() const override { return data.data(); }
    const uint16_t* Indices() const override { return indices.data(); }
    uint32_t BaseVertex() const override { return 0; }
    HvVector3 Position(uint32_t v) const override { return positions[v]; }
    HvRenderStateSetBase* RenderState() const override { return nullptr; }
    uint32_t VertexFormat() const override { return D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; }

    std::vector<uint8_t> data;
    std::vector<HvVector3> positions;
    std::vector<uint16_t> indices;
};

std::vector<std::unique_ptr<BenchPart>> Parts(int n)
{
    std::vector<std::unique_ptr<BenchPart>> parts;
    // Sizes cycle through 24, 28, 32, 36 and 40 vertices, 160 for every five parts. The largest
    // run, 2,000 parts, thus has 64,000 vertices, below the 65,536 that a 16-bit index can tell
    // apart.
    for (int i = 0; i < n; ++i) parts.push_back(std::make_unique<BenchPart>(24 + uint32_t(i % 5) * 4));
    return parts;
}

// The batch holds every part's vertices, in a buffer on the device.
bool HoldsAll(const HvMeshBatch& batch, const std::vector<std::unique_ptr<BenchPart>>& parts)
{
    uint32_t vertices = 0;
    for (auto& p : parts) vertices += p->VertexCount();
    return batch.partCount == parts.size() && batch.totalVertices == vertices && batch.vertexBuffer &&
           batch.indexBuffer;
}

// Appends the parts as a geometry node does, then one Rebuild.
void AppendAll(HvMeshBatch& batch, const std::vector<std::unique_ptr<BenchPart>>& parts)
{
    // Each part gets one entry in parts and one in owners, so the two lists stay in step. The
    // totals are added up here, before Rebuild runs. The caller's unique_ptrs keep ownership and
    // must outlive the batch's use of the parts.
    for (auto& p : parts) {
        batch.parts.push_back(p.get());
        batch.owners.push_back(nullptr);
        batch.totalVertices += p->VertexCount();
        batch.totalIndices += 3 * p->TriangleCount();
    }
    // Assigned while the totals are added to, so the figures agree only for a batch that starts
    // empty.
    batch.partCount = uint32_t(parts.size());
    batch.Rebuild();
}

void MergeOneByOne(benchmark::State& state)
{
    rendertest::TestDevice device;
    // The device is set for the class, not for one batch, so each way out of this function sets it
    // back to null before the local device is destroyed.
    HvMeshBatch::SetDevice(device.device);
    const auto parts = Parts(int(state.range(0)));
    for (auto _ : state) {
        // A fresh batch per iteration makes every merge start from nothing. Its construction and
        // destruction are part of the measured time.
        HvMeshBatch batch;
        batch.vertexKind = 0;
        for (auto& p : parts) batch.AddPart(p.get(), nullptr);
        benchmark::DoNotOptimize(batch.totalVertices);
        // Keeps the recorded calls from piling up over the iterations.
        device.Log().Clear();
        if (!HoldsAll(batch, parts)) {
            HvMeshBatch::SetDevice(nullptr);
            state.SkipWithError("the batch does not hold every part");
            return;
        }
    }
    HvMeshBatch::SetDevice(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(MergeOneByOne)->Arg(100)->Arg(400);

void MergeThenRebuild(benchmark::State& state)
{
    rendertest::TestDevice device;
    HvMeshBatch::SetDevice(device.device);
    const auto parts = Parts(int(state.range(0)));
    for (auto _ : state) {
        HvMeshBatch batch;
        batch.vertexKind = 0;
        AppendAll(batch, parts);
        benchmark::DoNotOptimize(batch.totalVertices);
        device.Log().Clear();
        if (!HoldsAll(batch, parts)) {
            HvMeshBatch::SetDevice(nullptr);
            state.SkipWithError("the batch does not hold every part");
            return;
        }
    }
    HvMeshBatch::SetDevice(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(MergeThenRebuild)->Arg(100)->Arg(400)->Arg(2000);

void GapFilledDraw(benchmark::State& state)
{
    rendertest::TestDevice device;
    HvMeshBatch::SetDevice(device.device);
    const auto parts = Parts(1000);
    HvMeshBatch batch;
    batch.vertexKind = 0;
    AppendAll(batch, parts);
    batch.gapVertexLimit = 300;
    batch.gapTriangleLimit = 100;
    batch.enabled = true;
    for (auto _ : state) {
        // Hides parts 1, 4, 7 and so on, 333 of the 1,000. Each gap is a single part of at most 40
        // vertices and 38 triangles, below both limits set above. Parts 0 and 999 stay shown,
        // which agrees with the visible range set below.
        for (size_t i = 0; i < parts.size(); ++i) batch.drawFlags[i] = i % 3 != 1;
        batch.firstVisible = 0;
        batch.lastVisible = 999;
        batch.Draw(0);
        // The log is cleared after each iteration, so a draw from an earlier one cannot satisfy
        // this check.
        if (device.Log().Count("DrawIndexedPrimitive") == 0) {
            HvMeshBatch::SetDevice(nullptr);
            state.SkipWithError("the batch drew nothing");
            return;
        }
        device.Log().Clear();
    }
    HvMeshBatch::SetDevice(nullptr);
    // Counts all 1,000 parts per draw, the hidden ones included.
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(GapFilledDraw);

} // namespace
