#include "effects/elements/HvEffectBatches.h"

#include <algorithm>
#include <cstring>

#include "render/device/HvMeshBatch.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Every vertex at the origin: the member's triangles cover nothing.
const HvMeshBatch::Matrix kPoint{};

HvMeshPart* FirstPart(const HvGeometryNode& node)
{
    return node.parts.Count() > 0 ? node.parts[0] : nullptr;
}

} // namespace

HvMeshBatch* HvEffectBatches::BatchFor(HvRenderStateSetBase* states, uint32_t key, bool placed)
{
    for (int32_t i = 0; i < batches_.Count(); ++i) {
        HvMeshBatch* b = batches_[i];
        if (b->partMatrices == placed && b->TakesStates(states, key)) return b;
    }
    HvMeshBatch* b = HvMeshBatch::NewShared(states, key);
    b->partMatrices = placed;
    if (batches_.Append(b) < 0) {
        delete b;
        return nullptr;
    }
    return b;
}

bool HvEffectBatches::Join(HvGeometryNode& node, bool placed)
{
    HvMeshPart* part = FirstPart(node);
    if (!part || part->IsBatched()) return part && part->IsBatched();
    node.batched = 1;
    part->ChooseVertexFormat();
    if (!part->BuildVertexData()) return false; // no layout: the node draws it itself
    HvMeshBatch* batch = BatchFor(hvmesh::RendererSet(part->stateSet), part->vertexFormat, placed);
    if (!batch || !batch->AppendPart(&part->entry, nullptr)) return false;
    if (placed) {
        // Placed by Flush once it is marked; a point until then.
        batch->matrices.resize(batch->parts.size(), kPoint);
        batch->matrixChanged.resize(batch->parts.size(), 1);
    }
    batch->Rebuild();
    // Rebuild copied every member's own vertices: all are placed again.
    std::fill(batch->matrixChanged.begin(), batch->matrixChanged.end(), uint8_t(1));
    return true;
}

void HvEffectBatches::Leave(HvGeometryNode& node)
{
    HvMeshPart* part = FirstPart(node);
    if (!part || !part->IsBatched()) return;
    HvMeshBatch* batch = part->Batch();
    // RemovePart numbers the members after it again (its rebuild).
    batch->RemovePart(&part->entry);
    std::fill(batch->matrixChanged.begin(), batch->matrixChanged.end(), uint8_t(1));
}

void HvEffectBatches::Rejoin(HvGeometryNode& node)
{
    HvMeshPart* part = FirstPart(node);
    if (!part || !part->IsBatched()) return;
    const HvMeshBatch* batch = part->Batch();
    // The batch draws with its first member's states: the part stays while
    // every other member still has the states it has now.
    bool same = true;
    for (const HvBatchPart* other : batch->parts)
        if (other != &part->entry && !hvmesh::SameStates(other->RenderState(), part->stateSet)) {
            same = false;
            break;
        }
    if (same) return;
    const bool placed = batch->partMatrices;
    Leave(node);
    Join(node, placed);
}

void HvEffectBatches::ClearMarks()
{
    for (int32_t i = 0; i < batches_.Count(); ++i) batches_[i]->ClearMarks();
}

void HvEffectBatches::Place(const HvGeometryNode& node)
{
    const HvMeshPart* part = FirstPart(node);
    if (!part || !part->IsBatched()) return;
    HvMeshBatch* batch = part->Batch();
    const int32_t entry = part->BatchEntry();
    if (!batch->partMatrices || entry < 0 || size_t(entry) >= batch->matrices.size() ||
        size_t(entry) >= batch->drawFlags.size())
        return;
    HvMeshBatch::Matrix m = kPoint;
    if (batch->drawFlags[size_t(entry)]) std::copy(std::begin(node.worldMatrix), std::end(node.worldMatrix), m.begin());
    if (m == batch->matrices[size_t(entry)]) return;
    batch->matrices[size_t(entry)] = m;
    batch->matrixChanged[size_t(entry)] = 1;
}

void HvEffectBatches::Flush()
{
    hvmesh::SetWorldMatrix(kIdentity);
    for (int32_t i = 0; i < batches_.Count(); ++i) {
        HvMeshBatch* b = batches_[i];
        if (b->partMatrices) {
            // A member whose own vertices change is copied and placed again.
            for (size_t k = 0; k < b->parts.size() && k < b->matrixChanged.size(); ++k)
                if (b->parts[k]->changed) b->matrixChanged[k] = 1;
        }
        b->Fill(false);
        if (b->partMatrices) b->UpdateMatrices();
        b->Draw(2);
    }
}

void HvEffectBatches::Clear()
{
    for (int32_t i = 0; i < batches_.Count(); ++i) {
        batches_[i]->DetachParts();
        delete batches_[i];
    }
    batches_.SetSize(0);
}
