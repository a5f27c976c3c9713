// HvParticleElement (kind 8): one live particle effect. It carries a node
// holding a particle system (a copy of a particle-effect model), places it at
// a point or on a moving owner node, turns the emission axis (the system's
// local +z) along a direction, waits for its delay, fades the system's life,
// size and speed in and out over its duration, steps the simulation each
// frame and gives itself back when its cycle is over (never when endless).
//
// Rules:
// - The element owns its node from the moment the definition stores it, in
//   every state: Release deletes it whether the effect started or not.
// - The particle system's controller runs in ticks of 1/4800 s: the element
//   steps it to the elapsed milliseconds × 4.8.
// - The fade: phase = fmod(age − delay, duration) / duration; from the
//   fade-out start f = 1 − (phase − start) / start, up to the fade-in end
//   f = phase / end, else 1; f is kept within 0..1 (see Fade). A duration of
//   0 is phase 0.
// - The system's base values (life, size and speed, base and range) are
//   taken at the start; each frame they become f × the saved ones.
// - DetachOwner, whatever node it is given, drops the element's own owner
//   and then calls the owner-lost callback; the element stays where it was.
// - Stream body, raw little-endian: started (1), scale (4), local position
//   (12), fixed position (12), local direction (12), fixed direction (12),
//   owner id (4), room id (4), has-node (1) and the node's own form, the six
//   base values (4 each), two spare flags (1 each), value A, value B,
//   duration, fade-in end, fade-out start, delay (4 each), endless (1), spare
//   value (4), two spare words (4 each), start time (4), spare count (4),
//   byte C (1). A node that does not read, or a node without a particle
//   system, fails the read.
// Main thread only.
#pragma once

#include <cstdint>

#include "effects/HvEffectElement.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvVector3.h"

class HvCamera;
class HvNode;
class HvParticleSystemNode;
class HvRoom;

class HvParticleElement : public HvEffectElement {
public:
    using Class = HvEffectElementClass<HvParticleElement, static_cast<uint32_t>(HvEffectElementKind::Particle)>;
    using OwnerLostFn = void (*)(HvParticleElement* element);

    static constexpr float kTicksPerMs = 4.8f;
    static const HvVector3 kEmitterUp;

    HvParticleElement() { elementKind = static_cast<uint32_t>(HvEffectElementKind::Particle); }
    ~HvParticleElement() override;

    // A pooled element with the request's values (start time -1); null when
    // the pool cannot grow. The owner, when given, carries the element in its
    // attachments.
    static HvParticleElement* Create(const HvVector3& localPosition, const HvVector3& localDirection,
                                     HvTransformNode* owner, HvRoom* room, int32_t roomId, float scale, float delay,
                                     float valueA, float valueB, uint8_t byteC);
    static void Release(HvParticleElement* e) { Class::Release(e); }
    static bool ReleaseAll(bool keepPersistent) { return Class::ReleaseAll(keepPersistent); }
    static void UpdateAll(float timeMs);
    static void DrawAll(HvCamera* camera);
    static HvEffectElementList& Live() { return Class::Live(); }
    // Installs kind 8 in the library's table of kinds.
    static void Install();

    // The rotation taking the system's local x, y, z onto the frame of a unit
    // direction d (third axis d). The reference is kEmitterUp, or (0, -1, 0)
    // when |d · kEmitterUp| is at least 0.99998.
    static HvMatrix3 EmitterFrame(const HvVector3& d);
    // The fade factor at a phase, within 0..1.
    static float Fade(float phase, float fadeInEnd, float fadeOutStart);

    // The node (owned from now; a node held before is deleted).
    void SetNode(HvNode* node);
    HvNode* Node() const { return node_; }
    HvParticleSystemNode* System() const { return system_; }
    // Places the system's own forces (both lists; shared ones are the
    // library's and stay as they are) at the emitter frame.
    void PlaceForces();
    void Update(float timeMs);
    // Takes the system over; releases the element when it has no node.
    // False when the element was released.
    bool Start();

    void DetachOwner(HvTransformNode* owner) override;
    void SetRoom(const void* room, int32_t roomId) override;
    HvRoom* Room() const { return room_; }
    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    OwnerLostFn ownerLost = nullptr;
    uint8_t started = 0;
    float scale = 1.0f;
    HvVector3 worldPosition;
    HvVector3 worldDirection;
    HvVector3 localPosition;
    HvVector3 localDirection;
    HvVector3 fixedPosition;
    HvVector3 fixedDirection;
    int32_t roomId = -1;
    // life base, life range, size base, size range, speed base, speed range
    float baseValues[6] = {};
    uint8_t spareFlags[2] = {};
    float valueA = 0.0f;
    float valueB = 0.0f;
    float duration = 0.0f;
    float fadeInEnd = 0.25f;
    float fadeOutStart = 0.75f;
    float delay = 0.0f;
    uint8_t endless = 0;
    float spareValue = 1000.0f;
    uint32_t spareWords[2] = {};
    float startTime = -1.0f;
    float age = -1.0f;
    uint32_t spareCount = 1;
    uint8_t byteC = 0;

private:
    // The owner's placement of the local position and direction.
    void FollowOwner();
    void PlaceNode(const HvVector3& position, const HvMatrix3& rotation);
    void ApplyFade(float f);

    HvRoom* room_ = nullptr;
    HvNode* node_ = nullptr;
    // The node's first particle system, found once when the node is set: the
    // element owns the node and nothing changes its tree.
    HvParticleSystemNode* system_ = nullptr;
};
