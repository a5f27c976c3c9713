// The ten decal definitions, effect indices 0 to 9 of the library's family 0:
// images 1 "white.hvb", 2 "white.hvb", 3 "decal_effect3.hvb", 4-6
// "white.hvb", 7 "decal_effect7.hvb", 8 "white.hvb", 9 "decal_effect9.hvb",
// 10 "decal_effect10.hvb". A load takes the image's frames (or the image
// itself as one frame of 1000 ms) into the library's shared textures and its
// blend factors; a create makes a decal element with the definition's keep,
// grow, builder and facing settings and its frames, built at once when its
// delay is 0. A restore gives a loaded decal its frames and its room again
// (a room id outside the scene's rooms gives none); everything else it has
// from its definition.
//
// An image that cannot be had leaves the definition with no frames, a cycle
// of 0 and blend factors 0 (logged once). Request words (11): position,
// normal, room (HvEffectWordArgs handles), candidate count, candidates
// (handle), type, width, height, near, far, delay (float bits).
#pragma once

#include <cstdint>

#include "effects/EffectManager.h"
#include "effects/elements/DecalElement.h"

struct HvDecalRequest {
    HvVector3 position;
    HvVector3 normal{0.0f, 0.0f, 1.0f};
    HvRoom* room = nullptr;
    int32_t roomId = -1;
    uint32_t candidateCount = 0;
    const HvDecalCandidate* candidates = nullptr;
    float width = 1.0f, height = 1.0f, nearDepth = 0.1f, farDepth = 1.0f, delay = 0.0f;
};

class HvDecalEffects {
public:
    static constexpr int32_t kCount = 10;

    struct Settings {
        uint8_t keep, grow, builderOption;
        uint32_t modeA, modeB, modeC;
        uint8_t thresholdFlag;
        float threshold;
    };
    // The definition's image ("" outside 0..9) and fixed settings.
    static const char* ImageName(int32_t index);
    static Settings SettingsOf(int32_t index);
    // What the load remembered.
    struct Loaded {
        int32_t firstTexture = 0;
        uint32_t sourceBlend = 0, destinationBlend = 0;
        float cycle = 0.0f;
        int32_t frameCount = 0;
    };
    static Loaded LoadedOf(int32_t index);

    // Installs the decal kind and the definitions as family 0.
    static void Install();
    static HvDecalElement* Create(int32_t index, const HvDecalRequest& request);
    static HvEffectWords Words(int32_t index, const HvDecalRequest& request);
    static void Restore(HvEffectElement* element);
    static void ResetLogMarks();
};
