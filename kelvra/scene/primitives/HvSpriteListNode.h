// HvSpriteListNode (type id 11): camera-facing sprites, each drawn as one
// textured triangle built around its centre from the current camera's
// forward and up axes, with its own size, rotation and packed colour. The
// vertices are in world space: the node draws with the identity world matrix.
//
// Stream form after the primitive prefix: sprite count, the 80-byte records
// (the 64-byte vertex record, then size, the particle float, rotation cosine
// and sine), active count, bounds padding. Read checks the count against the
// bytes left and an active count above the sprite count, and changes nothing
// when it fails.
//
// A batched node (batched set, batch and batchEntry given by whoever put it
// in the batch, which must outlive the membership) has no buffer of its own:
// drawing only marks its entry in the batch.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvBoundingBox.h"
#include "scene/primitives/HvPrimitiveNode.h"

struct HvSpriteRecord {
    static constexpr uint32_t kBytes = 80;
    HvPrimitiveVertex vertex; // the centre is vertex.position
    float size = 0.0f;
    float particleValue = 0.0f;
    float cosine = 1.0f;
    float sine = 0.0f;
};

class HvSpriteListNode : public HvPrimitiveNode {
public:
    static constexpr int32_t kTypeId = 11;
    static constexpr uint32_t kVertexBytes = 72; // three device vertices per sprite

    HvSpriteListNode();
    HvSpriteListNode(const HvSpriteListNode&) = delete;
    HvSpriteListNode& operator=(const HvSpriteListNode& other);
    ~HvSpriteListNode() override;

    virtual HvSpriteListNode* Clone() const;

    HvVertexColour GetColour(int32_t k) const override;
    void SetColourAll(const HvVertexColour& c) override;
    void SetColour(int32_t k, const HvVertexColour& c) override;
    HvTexCoord GetTexCoord(int32_t k, int32_t set) const override;
    void SetTexCoord(int32_t k, float u, float v, int32_t set) override;
    void SetTexCoord(int32_t k, const HvTexCoord& uv, int32_t set) override;
    HvVector3 GetNormal(int32_t k) const override;
    void SetNormal(int32_t k, const HvVector3& n) override;
    virtual uint32_t GetPackedColour(int32_t k) const;
    virtual void SetPackedColourAll(uint32_t argb);
    virtual void SetPackedColour(int32_t k, uint32_t argb);
    virtual void UpdateBounds() { ComputeLocalSphere(); }
    virtual void ComputeLocalSphere();
    HvBoundingBox GetBoundingBox() const override;

    void Render(HvCamera* camera, int32_t counter) override;
    void RenderQueued(HvCamera* camera, int32_t counter) override;
    void CaptureStates() override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    // Statistics taken back, buffer released, vertexData freed.
    void ReleaseDeviceData() override;

    // n records (old ones kept, new ones default), all active.
    void SetSpriteCount(uint32_t n);
    // The three device vertices of every active sprite from the camera axes
    // (forward, up) into vertexData.
    void BuildVertices(const HvVector3& forward, const HvVector3& up);

    static void ReleaseAll() { HvPrimitiveBuffer::ReleaseAll(HvPrimitiveBuffer::kSprites); }

    std::vector<HvSpriteRecord> sprites;
    uint32_t activeSpriteCount = 0;
    float boundsPadding = 0.0f;
    uint8_t dynamic = 1;
    uint8_t batched = 0;
    uint32_t batchEntry = 0;
    HvMeshBatch* batch = nullptr;
    HvPrimitiveBuffer buffer{HvPrimitiveBuffer::kSprites, this};
    std::vector<HvColouredVertex> vertexData;
    DWORD fvf = kFvf;

private:
    HvSpriteRecord* At(int32_t k);
    const HvSpriteRecord* At(int32_t k) const;
    void Draw();
    bool BuildFromDevice();
};

// The current camera's forward and up axes from the published render
// device's context; false when there is no device or no camera frame.
bool HvCurrentCameraAxes(HvVector3& forward, HvVector3& up);
// The view window and near distance of the current camera (l, r, t, b, n).
bool HvCurrentViewWindow(float& left, float& right, float& top, float& bottom, float& nearZ);
// Pushes a node's state set, resolves it (its slots take the states now in
// effect), and pops it on leaving.
class HvCapturedStates {
public:
    explicit HvCapturedStates(HvRenderStateSet* set);
    ~HvCapturedStates();
    HvCapturedStates(const HvCapturedStates&) = delete;
    HvCapturedStates& operator=(const HvCapturedStates&) = delete;

    // The set as resolved between push and pop (its own set), or null.
    HvRenderStateSet* Set() const { return set_; }
    // Whether the set is the renderer's own (its resolved states readable).
    bool RendererSet() const { return renderer_; }

private:
    HvRenderStateSet* set_;
    bool renderer_ = false;
};
