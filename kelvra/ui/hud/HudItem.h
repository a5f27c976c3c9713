// HudItem: the progress of a timed action of the local soldier, a ring of
// four quarter images around the screen centre that fills clockwise in 16
// steps, with the action's icon in the middle. Each Show hands out a new
// handle; only the current handle's show or hide request counts, so a stale
// hide from an earlier action leaves the ring up.
#pragma once

#include <cstdint>

#include "render/device/HvColor.h"
#include "scene/primitives/HvDynamicMeshNode.h"

class HvCamera;

class HudItem {
public:
    static constexpr const char* kTexture = "reticle_misc.hvb";
    static constexpr int32_t kSteps = 16;

    // The ring's colour without night vision: the player's reticle colour
    // option while the game's options are there, else the colour set here
    // (white until set: tools and tests).
    static void SetReticleColour(const HvColor& colour) { s_colour = colour; }
    static HvColor GetReticleColour();
    // The options' IFF reticle colour, or the fallback given.
    static HvColor GetIffColour(const HvColor& fallback);

    void Init();
    // A progress not finite counts as 0; the kind picks the icon (0 to 11,
    // others keep it). Returns the new handle.
    int32_t Show(float progress, int32_t kind);
    // Only for the current handle.
    void SetShown(int32_t handle, bool shown);
    void Layout();
    // Drawn only in the first-person view (the simulation's, or as given).
    void Draw(HvCamera* camera);
    void Draw(HvCamera* camera, bool firstPerson);

    bool IsEnabled() const { return enabled_ != 0; }
    int32_t GetHandle() const { return handle_; }
    int32_t GetStepShown() const { return stepShown_; }
    int32_t GetIconKind() const { return iconKind_; }
    float GetProgress() const { return progress_; }
    const HvDynamicMeshNode& Mesh() const { return mesh_; }
    // The ring of the current progress, as a draw would make it.
    void UpdateRing();

private:
    void UpdateColor(bool nightVision);

    int32_t stepShown_ = -1;
    uint8_t refresh_ = 1;
    uint8_t enabled_ = 0;
    float progress_ = 0;
    HvDynamicMeshNode mesh_;
    uint8_t initialised_ = 0;
    uint8_t nightVision_ = 0;
    int32_t handle_ = 0;
    int32_t counter_ = 0;
    int32_t iconKind_ = -1;

    static inline HvColor s_colour{1, 1, 1, 1};
};
