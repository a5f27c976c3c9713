// The 59 particle-effect definitions: "particle_effect01.pob" ...
// "particle_effect59.pob", effect index NN − 1, each a model file whose
// particle system holds the emitter. A create makes one particle element
// with its own copy of the model; the durations come from the request or,
// when sustain and both fades are 0, from the end of the system's keyframe
// range (ticks of 1/4800 s).
//
// Forces (the library's shared ones; "lift" is its second wind-type force):
//   gravity 02-18 and 20; wind 28, 32, 34, 36, 37; wind and lift 33;
//   a room deflector on 38 when a room is given; none for the others.
// Restoring a saved game gives each effect the forces its create gave: the
// loaded effect looks as it did (01 and 32 get no gravity, 33 keeps its lift,
// 38 gets its deflector again).
//
// Checks: a definition whose file did not load, or whose model holds no
// particle system, creates none and logs once; an index outside 0..58 gives
// none. On restore a room id outside the scene's rooms gives no room and an
// owner id no registered node has gives no owner (a trail whose owner is gone
// starts its end).
//
// Request words (family 1, 13 words): position, direction, type, owner,
// room, scale, delay, sustain, fade-in, fade-out, value A, value B, byte C.
// Pointer words are HvEffectWordArgs handles (0 none); floats are their bits.
// Main thread only.
#pragma once

#include <cstdint>

#include "effects/EffectManager.h"
#include "effects/elements/ParticleElement.h"
#include "foundation/HvVector3.h"

class HvRoom;
class HvTransformNode;

// Pointers carried by the library's 32-bit request words: Put gives a handle
// (never 0) that Get turns back until kSlots further puts have reused it.
class HvEffectWordArgs {
public:
    static constexpr uint32_t kSlots = 64;
    static uint32_t Put(const void* pointer);
    static const void* Get(uint32_t handle);
    static uint32_t Float(float v);
    static float AsFloat(uint32_t word);

private:
    static inline const void* s_slots[kSlots] = {};
    static inline uint32_t s_next = 0;
};

struct HvParticleEffectRequest {
    HvVector3 position;
    HvVector3 direction{0.0f, 0.0f, 1.0f};
    HvTransformNode* owner = nullptr;
    HvRoom* room = nullptr;
    int32_t roomId = -1;
    float scale = 1.0f;
    float delay = 0.0f;
    float sustain = 0.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    float valueA = 0.0f;
    float valueB = 0.0f;
    uint8_t byteC = 0;
};

class HvParticleEffects {
public:
    static constexpr int32_t kCount = 59;
    static constexpr float kTicksPerSecond = 4800.0f;
    static constexpr float kOwnerLostMs = 6000.0f;

    // Installs the particle kind and the definitions as the library's family
    // 1 (before EffectManager::Initialize).
    static void Install();
    // The file of effect index i ("particle_effect01.pob" for 0), "" outside.
    static const char* FileName(int32_t index);
    // The dispatcher: the definition's create, then the effect index written
    // into the element. None for a bad index or a model that cannot serve.
    static HvParticleElement* Create(int32_t index, const HvParticleEffectRequest& request);
    // The request as the library's words (handles for the pointers).
    static HvEffectWords Words(int32_t index, const HvParticleEffectRequest& request);
    // The restore step of a loaded element (its definition is its index).
    static void Restore(HvEffectElement* element);
    // Definition 20's owner-lost callback: the trail stops emitting and ends
    // 6000 ms later.
    static void TrailOwnerLost(HvParticleElement* element);
    // Forgets the "logged once" marks (tests).
    static void ResetLogMarks();
};
