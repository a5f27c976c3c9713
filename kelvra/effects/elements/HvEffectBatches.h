// HvEffectBatches: the mesh batches one element kind's nodes share, so that
// a kind's many small meshes (beams, tracers, billboards, halos) draw in few
// indexed draws. One batch per render-state set and vertex layout (the key),
// found in creation order: the first batch of the key whose set compares
// equal (or that has none yet and takes this one), else a new batch with
// 300 vertices and 100 triangles as the gaps it may draw through.
//
// A frame: ClearMarks, the nodes' own draw (a batched part marks its entry),
// then Flush: the identity as world matrix, changed members copied again,
// moved members placed by their matrices, and each batch's draw.
//
// Members placed by a matrix (billboards and halos, whose models stay in
// their own frame): Place sets the matrix of this frame; a member that was
// not marked in a frame is placed collapsed to a point, so that a batch
// drawing through a gap never shows a hidden member.
//
// Batches are given back (Clear) only once the kind has no live element:
// none then outlives the device whose buffers it holds. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "render/device/HvMeshBatch.h"

class HvGeometryNode;
class HvMeshPart;
class HvRenderStateSetBase;

class HvEffectBatches {
public:
    static constexpr int32_t kGapVertices = HvMeshBatch::kSharedGapVertices;
    static constexpr int32_t kGapTriangles = HvMeshBatch::kSharedGapTriangles;

    HvEffectBatches() = default;
    HvEffectBatches(const HvEffectBatches&) = delete;
    HvEffectBatches& operator=(const HvEffectBatches&) = delete;
    ~HvEffectBatches() { Clear(); }

    HvMeshBatch* BatchFor(HvRenderStateSetBase* states, uint32_t key, bool placed = false);
    const HvArray<HvMeshBatch*>& All() const { return batches_; }

    // The node's first part into the batch of its states and layout (the
    // node marked batched); false when the part has no batch layout and the
    // node draws it itself. placed: the member is placed by a matrix.
    bool Join(HvGeometryNode& node, bool placed = false);
    // The node's first part out of its batch (nothing when it is in none).
    static void Leave(HvGeometryNode& node);
    // The part again in the batch of its states of now (after a new frame's
    // texture), when those no longer match its batch's.
    void Rejoin(HvGeometryNode& node);

    void ClearMarks();
    // A placed member's matrix for this frame (the node's world matrix when
    // its part was marked, else a point); written by Flush when it changed.
    static void Place(const HvGeometryNode& node);
    void Flush();
    void Clear();

private:
    HvArray<HvMeshBatch*> batches_{1};
};
