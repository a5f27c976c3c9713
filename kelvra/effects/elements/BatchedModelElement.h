// HvBatchedModelElement (kind 12): one geometry node whose first part draws
// through a shared model batch. No definition makes it: it comes from saved
// games (and its own Create); its per-frame update does nothing.
//
// Rules:
// - Batches: one HvMeshBatch per (render-state set, key), the key being the
//   part's vertex layout; a batch whose set is none takes the first set it
//   is asked for, else sets must be equal (HvRenderStateSetBase::Equals, or
//   the same set). Gap limits 300 vertices and 100 triangles. Only models
//   of the plain layout (0) join a batch: the batch places its members by
//   their own matrices in that layout alone; the others draw themselves.
// - Read checks the node's shape: a geometry node with at least one part
//   that has faces, else the read (and the load) is refused.
// - Stream body, raw little-endian: has node (1), scale (4), position (12),
//   owner id (4), room id (4), the geometry node's own form (when has node),
//   spare word (4), spare flag (1), six saved values (4 each), second spare
//   flag (1).
// Main thread only.
#pragma once

#include <cstdint>

#include "effects/HvEffectElement.h"
#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"

class HvCamera;
class HvGeometryNode;
class HvMeshBatch;
class HvRenderStateSetBase;

class HvBatchedModelElement : public HvEffectElement {
public:
    using Class =
        HvEffectElementClass<HvBatchedModelElement, static_cast<uint32_t>(HvEffectElementKind::BatchedModel)>;
    static constexpr int32_t kGapVertices = 300;
    static constexpr int32_t kGapTriangles = 100;
    static constexpr uint32_t kPlacedLayout = 0;

    struct Batch {
        const HvRenderStateSetBase* states = nullptr;
        uint32_t key = 0;
        HvMeshBatch* batch = nullptr; // owned
    };

    HvBatchedModelElement() { elementKind = static_cast<uint32_t>(HvEffectElementKind::BatchedModel); }
    ~HvBatchedModelElement() override;

    // The node (owned from now), at a position and scale; null without a
    // node of the right shape or a pool element.
    static HvBatchedModelElement* Create(HvGeometryNode* node, const HvVector3& position, float scale);
    static void Release(HvBatchedModelElement* e) { Class::Release(e); }
    static bool ReleaseAll(bool keepPersistent);
    static void DrawAll(HvCamera* camera);
    static HvEffectElementList& Live() { return Class::Live(); }
    static void Install();

    static Batch* FindBatch(const HvRenderStateSetBase* states, uint32_t key);
    static Batch* AddBatch(const HvRenderStateSetBase* states, uint32_t key);
    static int32_t BatchCount() { return s_batches.Count(); }
    static Batch* BatchAt(int32_t i) { return i >= 0 && i < s_batches.Count() ? s_batches[i] : nullptr; }
    static void ResetBatches();
    static void FlushBatches();
    // A geometry node whose first part has faces.
    static bool Batchable(const HvGeometryNode* node);

    HvGeometryNode* Node() const { return node_; }
    Batch* InBatch() const { return batch_; }

    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    uint8_t hasNode = 0;
    float scale = 1.0f;
    HvVector3 position;
    int32_t roomId = -1;
    uint32_t spareWord = 0;
    uint8_t spareFlag = 0;
    float savedA = 1000.0f;
    uint32_t savedB = 0, savedC = 0;
    float savedD = -1.0f;
    uint32_t savedE = 1;
    float savedF = 1.0f;
    uint8_t secondSpareFlag = 0;

private:
    void JoinBatch();
    void LeaveBatch();

    HvGeometryNode* node_ = nullptr;
    Batch* batch_ = nullptr;
    static inline HvArray<Batch*> s_batches{1};
};
