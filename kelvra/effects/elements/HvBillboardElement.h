// HvBillboardElement (element kind 4): a short-lived textured sphere billboard
// at a point of the world (a spark, a flash, a glow) that plays a flip-book
// of texture frames over its duration and is released at its end.
//
// The anchor: a billboard created with a node is placed once, at its start,
// at the node's transform applied to its offset, and never follows it after.
// Until then it follows the node (HvFollowedNode); a node destroyed before
// the start leaves the billboard where the node last placed the offset.
//
// The one-part models of started billboards draw through batches shared by
// every billboard (HvEffectBatches), placed by their world matrices.
//
// Stream form after the element head: started (1), scale, position (3
// floats), anchor id, room id, has-node (1) and, when 1, the billboard node's
// form, delay, spare flag (1), duration, two spare floats, start time, frame
// count. Frames, anchor and room come back through the type's restore.
#pragma once

#include <cstdint>

#include "effects/elements/HvTracerElement.h"

class HvBillboardNode;
class HvGeometryNode;
class HvMeshBatch;

// A billboard model without texture coordinates (the sample sphere and halo)
// would show one texel of every frame: it gets them laid flat over its y, z
// extent (a billboard node turns its x axis to the viewer), the texture's
// centre at the model's centre. Parts that have coordinates keep them.
void HvGiveBillboardTexCoords(HvGeometryNode& model);
// The model of a billboard node when it is one geometry node of one part:
// the shape that draws through a kind's shared batches, placed there by its
// world matrix; else null (the model draws itself).
HvGeometryNode* HvBatchableBillboardModel(const HvBillboardNode* node);

class HvBillboardElement : public HvEffectElement {
public:
    using Class = HvEffectElementClass<HvBillboardElement, 4>;
    static constexpr const char* kModelFile = "sphere_billboard.qob";

    // Creation arguments of the billboard family (EffectManager::CreateWith).
    struct Args {
        HvVector3 position;
        HvTransformNode* anchor = nullptr;
        HvRoom* room = nullptr;
        float scale = 1.0f;
        float delay = 0.0f;
    };

    HvBillboardElement();
    ~HvBillboardElement() override;

    static void Install();
    static HvBillboardElement* Create(const Args& a);
    static void Release(HvBillboardElement* e) { Class::Release(e); }
    static void UpdateAll(float timeMs, HvCamera* camera);
    static void DrawAll(HvCamera* camera);
    // ReleaseAll, then the models' batches given back once none is live.
    static bool ReleaseAll(bool keepPersistent);
    static const HvArray<HvMeshBatch*>& Batches();
    static HvEffectElement* CreateOfType(int32_t global, const void* args);
    static void RestoreOfType(int32_t global, HvEffectElement* e);

    void Update(float timeMs);
    // The flip-book frame at an age (milliseconds since the start time).
    int32_t FrameAt(float elapsed) const;

    void DetachOwner(HvTransformNode* node) override;
    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    uint8_t started = 0;
    float scale = 1.0f;
    HvVector3 position;
    HvFollowedNode anchor;
    HvRoomLink room;
    HvBillboardNode* node = nullptr; // owned
    uint32_t sourceBlend = 2, destinationBlend = 3;
    float delay = 0.0f;
    uint8_t spareFlag = 0;
    float duration = 1000.0f;
    float spare[2] = {0, 0};
    float startTime = -1.0f;
    uint32_t frameCount = 0;
    HvArray<void*> frames{1};
    int32_t shownFrame = -1;

private:
    // False when the model cannot be had (the element is then released).
    bool Start();
};
