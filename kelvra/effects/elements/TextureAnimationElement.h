// HvTextureAnimElement (kind 0) and HvMaterialAnimElement (kind 1): the
// texture animation an image's settings describe (TextureAnimationSettings.h),
// played on one mesh part: a flip-book of frame images, or texture
// coordinates that scroll (mode 0) or turn about (0.5, 0.5) (mode 1).
// The part holds the element in its first (kind 0) or second (kind 1) effect
// link and gives it back when it dies.
//
// Rules (both kinds alike; the material form animates the first coordinate
// pair always, the texture form the second when the part has two sets):
// - Clock: the library's time of the frame (SetTime, which also steps every
//   element: the scene's parts have no draw hook to step them). The material
//   form, which keeps a clock of its own, is driven the same way: left at 0
//   it would never move.
// - Periods are the image's seconds × 1000 (milliseconds), for both kinds.
// - Flip-book: fraction = |fmod(now − start − offset, cycle) / cycle|; frame =
//   whole part of fraction × count (the last when that reaches the count);
//   a negative cycle counts from the last frame back. A cycle of 0 or no
//   frames leaves the texture alone.
// - Scroll: offset += dt / period, less 1 once when above 1; a period of 0
//   leaves that axis alone. Rotate: angle += dt / period × 2π, less 2π once;
//   a period of 0 leaves the angle alone. dt is the time since the last
//   step; the first step's is now + 1 ms (from −1).
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/HvEffectElement.h"
#include "foundation/HvArray.h"
#include "scene/nodes/HvGraphNode.h"

class HvMeshPart;
class HvSurface;

template <uint32_t Kind>
class HvMeshAnimElement : public HvEffectElement, public HvNodeEffect {
public:
    using Class = HvEffectElementClass<HvMeshAnimElement, Kind>;
    static constexpr float kTwoPi = 6.28318530717958647692f;

    HvMeshAnimElement() { elementKind = Kind; }
    ~HvMeshAnimElement() override;

    // Animates the part as its base texture's image says; the part's link
    // holds the element. Null without a part or a pool element.
    static HvMeshAnimElement* Create(HvMeshPart* part, float timeOffset);
    static void Release(HvMeshAnimElement* e) { Class::Release(e); }
    static HvEffectElementList& Live() { return Class::Live(); }
    // Stores the time and steps every element.
    static void SetTime(float nowMs);
    static float Now() { return s_now; }
    static void Install();

    // The animation from explicit settings (the image's, or a test's): frame
    // states (one each, not owned here), cycle in ms, and the coordinate
    // mode and periods in ms.
    void SetFlipBook(const std::vector<void*>& states, float cycleMs);
    void SetCoordinates(uint32_t coordinateMode, float uMs, float vMs);
    void Update();

    // HvNodeEffect: the part is going away.
    void Release(HvGraphNode& owner) override;
    void OnRelease() override;

    HvMeshPart* Mesh() const { return mesh_; }
    int32_t ShownFrame() const { return shownFrame_; }

    uint8_t flipBook = 0;
    uint8_t scroll = 0;
    uint32_t mode = 0;
    float uPeriod = 0.0f, vPeriod = 0.0f, rotationPeriod = 0.0f;
    float uOffset = 0.0f, vOffset = 0.0f, angle = 0.0f;
    float timeOffset = 0.0f;
    float cycle = 0.0f;
    float startTime = 0.0f;
    int32_t frameCount = 0;
    float lastUpdate = -1.0f;
    int32_t coordinateSet = 0;
    HvArray<HvSurface*> frameSurfaces{1};
    HvArray<void*> frameStates{1};

private:
    void ReadImage();
    void ShowFrame(int32_t f);
    void Animate(float dt);
    HvNodeEffect*& Link(HvGraphNode& part) const;

    HvMeshPart* mesh_ = nullptr;
    std::vector<float> base_; // the coordinates as first seen, two floats a vertex
    bool baseTaken_ = false;
    int32_t shownFrame_ = -1;
    bool ownsStates_ = false; // states the image's frames gave, one reference each
    static inline float s_now = 0.0f;
};

using HvTextureAnimElement = HvMeshAnimElement<static_cast<uint32_t>(HvEffectElementKind::TextureAnim)>;
using HvMaterialAnimElement = HvMeshAnimElement<static_cast<uint32_t>(HvEffectElementKind::MaterialAnim)>;

extern template class HvMeshAnimElement<0>;
extern template class HvMeshAnimElement<1>;
