// HvModelBurstElement (kind 13): a model flying apart as particles. Its
// creator (the shatter type) prepares a node holding a particle system whose
// particles are the model's pieces; after the delay the element takes the
// node over (activation), gives the pieces the source mesh's states, places
// the node (on the owner, when there is one, at that moment only), steps the
// system for its duration (5000 ms) and removes it.
//
// Rules:
// - The element owns its prepared node and its node in every state: a burst
//   released before its activation deletes what it was given.
// - Time: the system is stepped to the elapsed milliseconds × 4.8 ticks.
// - Particle batches: every burst's particle mesh is counted in the shared
//   batch of its (texture state, key) pair, the key being the mesh's vertex
//   layout; bursts with equal pairs share one. The meshes are triangle lists,
//   which draw themselves: the batches hold the sharing and the counts.
//   ReleaseAll (false) deletes the batches.
// - Stream body, raw little-endian: activated (1), position (12), direction
//   (12), has-node (1) and the node's own form, owner id (4), room id (4),
//   delay (4), duration (4), start time (4), spare count (4), three flag
//   bytes, the spare count again (4). A node that does not read, or holds no
//   particle system, fails the read.
// Main thread only.
#pragma once

#include <cstdint>

#include "effects/HvEffectElement.h"
#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"

class HvCamera;
class HvGeometryNode;
class HvNode;
class HvParticleSystemNode;
class HvRoom;

class HvModelBurstElement : public HvEffectElement {
public:
    using Class = HvEffectElementClass<HvModelBurstElement, static_cast<uint32_t>(HvEffectElementKind::ModelBurst)>;
    static constexpr float kTicksPerMs = 4.8f;
    static constexpr float kDefaultDuration = 5000.0f;

    struct Batch {
        const void* texture = nullptr;
        uint32_t key = 0;
        int32_t meshes = 0; // the frame's members
    };

    HvModelBurstElement() { elementKind = static_cast<uint32_t>(HvEffectElementKind::ModelBurst); }
    ~HvModelBurstElement() override;

    static HvModelBurstElement* Create(const HvVector3& position, const HvVector3& direction, HvGeometryNode* source,
                                       HvTransformNode* owner, HvRoom* room, int32_t roomId, float delay);
    static void Release(HvModelBurstElement* e) { Class::Release(e); }
    static bool ReleaseAll(bool keepPersistent);
    static void UpdateAll(float timeMs);
    static void DrawAll(HvCamera* camera);
    static HvEffectElementList& Live() { return Class::Live(); }
    static void Install();

    static Batch* FindBatch(const void* texture, uint32_t key);
    static Batch* AddBatch(const void* texture, uint32_t key);
    static int32_t BatchCount() { return s_batches.Count(); }
    static Batch* BatchAt(int32_t i) { return i >= 0 && i < s_batches.Count() ? s_batches[i] : nullptr; }
    static void ResetBatches();

    // The node the creator built (owned from now; one held before is deleted).
    void SetPreparedNode(HvNode* node);
    HvNode* PreparedNode() const { return prepared_; }
    HvNode* Node() const { return node_; }
    HvParticleSystemNode* System() const;
    HvRoom* Room() const { return room_; }
    // The restore step's re-link (the room is not read here otherwise).
    void LinkRoom(HvRoom* room) { room_ = room; }
    void Update(float timeMs);
    // False when it released the element.
    bool Activate();

    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    uint8_t activated = 0;
    HvVector3 position;
    HvVector3 direction;
    int32_t roomId = -1;
    HvGeometryNode* source = nullptr;
    float delay = 0.0f;
    float duration = kDefaultDuration;
    float startTime = -1.0f;
    uint32_t spareCount = 1;
    uint8_t flags[3] = {};
    HvArray<void*> textureStates{1};

private:
    void JoinBatch();

    HvTransformNode* burstOwner_ = nullptr; // read once, at activation
    HvRoom* room_ = nullptr;
    HvNode* node_ = nullptr;
    HvNode* prepared_ = nullptr;
    Batch* batch_ = nullptr;
    static inline HvArray<Batch*> s_batches{1};
};
