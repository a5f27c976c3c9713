// The culling walks of geometry nodes: a frame of 400 nodes of 4 parts each
// (a third behind the camera, a third beside it), half batched, rendered
// through their walks with the frame's heap allocations reported; after the
// warm-up frame there must be none. The argument's bit 0 sends some parts to
// the sorted draw list, bit 1 gives every fourth node a light. No Direct3D
// device: the walks alone are measured. Every frame must draw the nodes in
// view (the device's models-drawn tally) and queue their sorted parts, and
// no others; a frame that does not is an error, not a figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../../render/tests/RenderTestDevice.h"
#include "AllocationCounter.h"
#include "scene/camera/HvCamera.h"
#include "scene/lights/HvLight.h"
#include "scene/camera/HvDrawList.h"
#include "scene/geometry/HvGeometryNode.h"

namespace {

constexpr int kNodes = 400;
constexpr int kParts = 4;

std::unique_ptr<HvGeometryNode> MakeNode(const HvVector3& at, int index, bool sortedParts)
{
    auto node = std::make_unique<HvGeometryNode>();
    node->positions.SetSize(kParts * 3);
    for (int p = 0; p < kParts; ++p) {
        auto* part = new HvMeshPart;
        part->SetVertexCount(3);
        for (int k = 0; k < 3; ++k) {
            node->positions[p * 3 + k] = HvVector3(0, float(p * 3 + k % 2), float(k / 2));
            part->SetPositionIndex(k, uint32_t(p * 3 + k));
        }
        part->SetFaceCount(1);
        for (int c = 0; c < 3; ++c) part->Faces()[0].corner[c] = uint32_t(c);
        part->sorted = uint8_t(sortedParts && p == 0 && index % 5 == 0); // some parts go to the draw list
        node->AddPart(part);
    }
    node->batched = uint8_t(index % 2);
    node->localPosition = at;
    node->UpdateBounds();
    node->UpdateTransform();
    return node;
}

void BM_GeometryCullWalk(benchmark::State& state)
{
    rendertest::CountingDevice device;
    HvCamera camera;
    camera.nearZ = 1;
    camera.farZ = 500;
    camera.sorted = 1;
    HvDrawList list;
    camera.renderQueue = &list;
    camera.UpdateTransform();
    HvLight light;
    std::vector<std::unique_ptr<HvGeometryNode>> nodes;
    for (int i = 0; i < kNodes; ++i) {
        const float side = float(i % 3) - 1.0f; // behind, in view, beside
        nodes.push_back(MakeNode(HvVector3(side < 0 ? -20.0f : 40.0f, side * 30.0f + float(i % 7), 0), i, state.range(0) & 1));
        if ((state.range(0) & 2) && i % 4 == 0) nodes.back()->lights.Append(&light);
    }
    // In view: the middle third (i % 3 == 1); its sorted parts are those of
    // every fifth node.
    uint32_t visible = 0;
    int32_t queued = 0;
    for (int i = 0; i < kNodes; ++i) {
        if (i % 3 != 1) continue;
        ++visible;
        if ((state.range(0) & 1) && i % 5 == 0) ++queued;
    }
    // The draw list's flush sorts (and allocates for it): only the walks count.
    uint64_t allocations = 0;
    bool wrongFrame = false;
    auto frame = [&] {
        const uint32_t drawn = device.byCategory[0][0]; // models drawn, counter 0
        const uint64_t before = BenchAllocationCount();
        for (auto& n : nodes) n->Render(&camera, 0);
        allocations += BenchAllocationCount() - before;
        if (device.byCategory[0][0] - drawn != visible || list.used != queued) wrongFrame = true;
        list.Flush(camera); // the queued parts drawn, as at the end of a frame
    };
    frame(); // warm-up: the light stack and the draw list grow once
    allocations = 0;
    for (auto _ : state) frame();
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["per_node"] = benchmark::Counter(kNodes, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    if (wrongFrame)
        state.SkipWithError("a frame did not draw the nodes in view or queue their sorted parts");
    else if (allocations != 0)
        state.SkipWithError("the culling walks allocated after the warm-up frame");
}
BENCHMARK(BM_GeometryCullWalk)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

} // namespace
