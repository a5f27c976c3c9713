// HvColorFadeElement (kind 5): blends a colour (red, green and blue; alpha
// stays as it is) and a scale from start to end values over its duration,
// after its delay, for another effect object to read. It draws nothing and
// comes from saved games or its own Create; it is cleared with the other
// effects (left alone it would outlive the targets a reset removes).
//
// Rules: f = clamp((t − start − delay) / duration, 0, 1); a duration of 0 is
// f = 1 (the end values at once). Without keep it goes once its age passes
// delay + duration.
// Stream body, raw little-endian: start, end and current colour (red, green,
// blue, alpha, 4 each), start, end and current scale (4 each), target id
// (4), delay (4), keep (1), duration (4), start time (4).
// Main thread only.
#pragma once

#include <cstdint>

#include "effects/HvEffectElement.h"
#include "render/device/HvColor.h"

class HvColorFadeElement : public HvEffectElement {
public:
    using Class = HvEffectElementClass<HvColorFadeElement, static_cast<uint32_t>(HvEffectElementKind::ColorFade)>;
    static constexpr int32_t kBodyBytes = 48 + 12 + 4 + 4 + 1 + 4 + 4;

    HvColorFadeElement() { elementKind = static_cast<uint32_t>(HvEffectElementKind::ColorFade); }

    static HvColorFadeElement* Create(const HvColor& from, const HvColor& to, float scaleFrom, float scaleTo,
                                      float delay, float duration, bool keep);
    static void Release(HvColorFadeElement* e) { Class::Release(e); }
    static HvEffectElementList& Live() { return Class::Live(); }
    static void UpdateAll(float timeMs);
    static void Install();

    void Update(float timeMs);
    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    HvColor startColour{1, 1, 1, 1};
    HvColor endColour{1, 1, 1, 1};
    HvColor colour{1, 1, 1, 1};
    float startScale = 1.0f, endScale = 1.0f, scale = 1.0f;
    void* target = nullptr;
    int32_t targetId = -1;
    float delay = 0.0f;
    uint8_t keep = 0;
    float duration = 1000.0f;
    float startTime = -1.0f;
};
