// OrlLightSelection: the strongest few lights for a moving object. Candidates
// are offered with a score (the light's intensity at the object); the list
// keeps the best N (at most 7; a later light replaces the weakest one below
// it, the first of equal weakest ones), then attaches them strongest first,
// equal scores together in the order they came, and sums each one's
// luminance (0.299 r + 0.587 g + 0.114 b) times its score: the brightness.
// A score that is not finite (an intensity divided by a distance of 0)
// counts as 0. Allocates nothing.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "render/device/HvColor.h"

class HvLight;

class OrlLightSelection {
public:
    static constexpr int32_t kMaxLights = 7;

    // wanted is clamped to 0..7.
    explicit OrlLightSelection(int32_t wanted);

    void Offer(HvLight* light, float score, float luminance, bool sun);
    // Appends the kept lights to out, strongest first; the sum of their
    // luminance times score.
    float Attach(HvArray<HvLight*>& out);
    bool SunChosen() const { return sunChosen_; }
    int32_t Count() const { return filled_; }

    static float Luminance(const HvColor& c) { return 0.299f * c.red + 0.587f * c.green + 0.114f * c.blue; }

private:
    struct Entry {
        float score = -3.4028235e38f;
        bool attached = false;
        HvLight* light = nullptr;
        float luminance = 0.0f;
    };
    Entry entries_[kMaxLights];
    int32_t wanted_;
    int32_t filled_ = 0;
    bool sunChosen_ = false;
};
