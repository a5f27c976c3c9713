// The shatter effect: the only type of the library's family 9. It breaks a
// model into triangles: every piece is one triangle of the source model's
// first part, drawn by a particle system whose particles start at the
// triangles' centres, fly outward from the model's origin, spin and fall
// under the library's gravity for five seconds. The pieces are a model burst
// (HvModelBurstElement) with no delay, whose prepared node holds the system.
//
// Rules:
// - Pieces: with T the first part's face count, the first N = T / 2 faces
//   (truncated) are the pieces, in order; fewer than two faces give none (the
//   element still lives its 5000 ms).
// - With a host the node takes the host's world position, rotation and scale
//   and R is the host's rotation; without one the node stands at the
//   request's position and R is the identity.
// - Piece i, corners p0 p1 p2 (model coordinates), centre c: mesh vertices
//   3i..3i+2 take the source corners' colours and texture coordinates at
//   R × (pk − c); particle i starts at the node's position + R × c with
//   velocity R × (c × k), k drawn in [0.01, 0.02], spin rate in [π/12, π/6]
//   radians a second about the spin axis or its negation (one half each),
//   life 5 s.
// - Spin axis: the first face's normal n, turned by R; when n equals up
//   (0, 0, 1) within 1e-6 per component, or points straight down, the axis is
//   n × (0, −1, 0), else n × up; it is made unit length.
// - The system's particle time is seconds (4800 controller ticks a second,
//   as the burst steps it); it emits nothing; its fall direction is −up.
// - Restore: gravity attached again, the room re-linked from its index (an
//   index outside the scene's rooms gives none). The source model is not
//   kept over a save.
//
// Request words (family 9, 7 words): position, direction, type, source
// model, host, room, value. Pointer words are HvEffectWordArgs handles.
// Main thread only.
#pragma once

#include <cstdint>

#include "effects/EffectManager.h"
#include "effects/elements/ModelBurstElement.h"
#include "foundation/HvVector3.h"

class HvGeometryNode;
class HvParticleSystemNode;
class HvRoom;
class HvTransformNode;

struct HvShatterRequest {
    HvVector3 position;
    HvVector3 direction{0.0f, 0.0f, 1.0f};
    HvGeometryNode* source = nullptr;
    HvTransformNode* host = nullptr;
    HvRoom* room = nullptr;
    int32_t roomId = -1;
    float value = 0.0f;
};

class HvShatterEffect {
public:
    static constexpr float kPieceLife = 5.0f;
    static constexpr float kLifetimeMs = 5000.0f;
    static constexpr float kPi = 3.14159265358979f;
    static constexpr float kMinSpin = kPi / 12.0f;
    static constexpr float kMaxSpin = kPi / 6.0f;
    static constexpr float kMinSpeed = 0.01f;
    static constexpr float kMaxSpeed = 0.02f;
    static constexpr float kUpTolerance = 1e-6f;

    // Installs the model-burst kind and this type as family 9's (before
    // EffectManager::Initialize).
    static void Install();
    // None without a source model or a pool element.
    static HvModelBurstElement* Create(const HvShatterRequest& request);
    static HvEffectWords Words(const HvShatterRequest& request);
    static void Restore(HvEffectElement* element);
    // The spin axis of a turned first-face normal.
    static HvVector3 SpinAxis(const HvVector3& normal);
    // What the library's load step handed the type (it loads nothing).
    static int32_t FirstSurface() { return s_firstSurface; }
    static int32_t FirstModel() { return s_firstModel; }
    static void Load(int32_t firstSurface, int32_t firstModel);

private:
    static inline int32_t s_firstSurface = -1;
    static inline int32_t s_firstModel = -1;
};
