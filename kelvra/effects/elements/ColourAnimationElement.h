// HvColorAnimElement (kind 2): fades a mesh part's vertex colours through a
// list of colour keys. The part holds it in its third effect link. Each step
// (the library's SetTime, as for the texture animations) takes the key pair
// around t = age − delay (t at least 0) and lays the blend, times each
// vertex's own float colour, into the packed colours, every channel × 255
// rounded to the nearest integer (a tie to the even one: 127.5 gives 128)
// and kept within 0..255.
//
// Rules:
// - One key: its colour at every age. Past the last key (keep set) no pair
//   holds t and the first key's colour is used.
// - No keys: the colours are left alone. Two keys at one time: the first of
//   them (no division by 0).
// - Without keep the element goes once its age passes delay + duration;
//   Create clears keep (a pooled element would keep its last user's).
// Main thread only.
#pragma once

#include <cstdint>

#include "effects/HvEffectElement.h"
#include "foundation/HvArray.h"
#include "render/device/HvColor.h"
#include "scene/nodes/HvGraphNode.h"

class HvMeshPart;

class HvColorAnimElement : public HvEffectElement, public HvNodeEffect {
public:
    using Class = HvEffectElementClass<HvColorAnimElement, static_cast<uint32_t>(HvEffectElementKind::ColorAnim)>;

    HvColorAnimElement() { elementKind = static_cast<uint32_t>(HvEffectElementKind::ColorAnim); }
    ~HvColorAnimElement() override;

    static HvColorAnimElement* Create(HvMeshPart* part, float delay);
    static void Release(HvColorAnimElement* e) { Class::Release(e); }
    static HvEffectElementList& Live() { return Class::Live(); }
    static void SetTime(float nowMs);
    static void Install();

    void AddKey(float timeMs, const HvColor& colour);
    // The blended key colour at t (ms after the delay); false with no keys.
    bool ColourAt(float t, HvColor& out) const;
    void Update();

    void Release(HvGraphNode& owner) override;
    void OnRelease() override;
    HvMeshPart* Mesh() const { return mesh_; }

    float delay = 0.0f;
    uint8_t keep = 0;
    float duration = 0.0f;
    float startTime = -1.0f;
    int32_t keyCount = 0;
    HvArray<HvColor> keyColours{1};
    HvArray<float> keyTimes{1};

private:
    HvMeshPart* mesh_ = nullptr;
    static inline float s_now = 0.0f;
};
