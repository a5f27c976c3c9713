// HvHaloElement (element kind 14): the glow around a light, a camera-facing
// billboard at a point fixed in the world or carried by a node. Its size on
// the screen grows with the square root of its distance (sqrt(d - 0.75)), is
// boosted when the viewer looks into a directional light's cone (30 degrees)
// and clamped to its maximum, and is scaled by how much of it the visibility
// sampler finds hidden, asked at most every 200 ms of the halo's age and only
// for halos that passed the distance, room and view tests.
//
// The owner: the halo enters its node's attachments and follows it; a node
// destroyed while the halo lives detaches it (DetachOwner), and the halo
// stays where the node last put it.
//
// One-part models draw through batches shared by every halo
// (HvEffectBatches), placed by their world matrices; a halo not drawn in a
// frame is placed as a point there.
//
// Stream form after the element head: node built (1), size, maximum size,
// colour (4 floats), local position (3), directional (1), direction (3),
// owner id, room id, delay, endless (1), life, start time, frame count.
#pragma once

#include <cstdint>

#include "effects/elements/HvTracerElement.h"

class HvBillboardNode;
class HvMeshBatch;

class HvHaloElement : public HvEffectElement {
public:
    using Class = HvEffectElementClass<HvHaloElement, 14>;
    static constexpr float kConeAngle = 3.14159265f / 6.0f;
    static constexpr float kSampleEveryMs = 200.0f;
    static constexpr const char* kModelFile = "halo_billboard.qob";

    // Creation arguments of the light-halo family (EffectManager::CreateWith).
    struct Args {
        HvVector3 position, direction;
        HvTransformNode* owner = nullptr;
        HvRoom* room = nullptr;
        float size = 1.0f, maxSize = 1.0f;
        float colour[4] = {1, 1, 1, 1};
        float delay = 0.0f;
    };

    HvHaloElement();
    ~HvHaloElement() override;

    static void Install();
    static HvHaloElement* Create(const Args& a);
    static void Release(HvHaloElement* e) { Class::Release(e); }
    // ReleaseAll, then the models' batches given back once none is live.
    static bool ReleaseAll(bool keepPersistent);
    static const HvArray<HvMeshBatch*>& Batches();
    static void UpdateAll(float timeMs);
    static void DrawAll(HvCamera* camera);
    static void SetOnAll(bool on);
    static HvEffectElement* CreateOfType(int32_t global, const void* args);
    static void RestoreOfType(int32_t global, HvEffectElement* e);

    // The hidden fraction (0 to 1) of a world point; none until installed.
    static inline float (*sVisibilitySampler)(const HvVector3& point) = nullptr;

    // The size before the visibility: sqrt(d - 0.75) (0 within 0.75), the
    // cone's boost, the maximum. eye and view are the camera's.
    float DistanceSize(const HvVector3& eye, const HvVector3& view) const;

    void Update(float timeMs);
    // False when nothing was drawn (off, far, its room not drawn, outside the
    // view, no size).
    bool Draw(HvCamera* camera);

    void DetachOwner(HvTransformNode* node) override;
    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    uint8_t nodeBuilt = 0;
    uint8_t on = 1;
    float size = 1.0f;
    float maxSize = 1.0f;
    float visibility = 1.0f;
    HvColor colour{1, 1, 1, 1};
    HvVector3 localPosition, worldPosition;
    uint8_t directional = 0;
    HvVector3 direction;
    HvRoomLink room;
    HvBillboardNode* node = nullptr; // owned
    uint32_t sourceBlend = 2, destinationBlend = 3;
    float delay = 0.0f;
    uint8_t endless = 0;
    float life = 1000.0f;
    float startTime = -1.0f;
    uint32_t frameCount = 0;
    float lastSampleTime = -100.0f;
    uint8_t sampleDue = 0;
    uint8_t animated = 0;
    float age = 0.0f;
    HvArray<void*> frames{1};
    int32_t shownFrame = -1;

private:
    // False when the model cannot be had (the halo is then released).
    bool BuildNode();
    void Place();
};
