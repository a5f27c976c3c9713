// HudReticle: the local soldier's aiming reticle: a centre image and four
// arms that move apart with the aim error, chosen by the item in his hands
// (kinds 0 to 8, 8 hides it), coloured by the player's reticle colours (white
// under night vision, the IFF colour over both), and an overlay for the
// launcher sight (kind 3) and for a scoped weapon's view. The display hands
// it the aim error and the scope variant every frame (Update) and draws it
// in its HUD pass (Draw).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "render/device/HvColor.h"
#include "scene/primitives/HvDynamicMeshNode.h"
#include "ui/hud/HudQuads.h"

class HvCamera;
class ISimHuman;

// What the reticle reads from the game each frame; tests and tools give
// their own reader.
struct HudReticleInputs {
    ISimHuman* soldier = nullptr;
    // The local player's object; a change rebuilds the reticle.
    const void* player = nullptr;
    float fieldOfView = 0.7853982f;
    bool nightVision = false;
    bool iff = false;
    // A free aim point, as screen fractions, while the simulation has one.
    bool freeAim = false;
    float aimX = 0.5f, aimY = 0.5f;
    HvColor colour{1, 1, 1, 1};
    HvColor iffColour{0, 1, 0, 1};
};

class HudReticle {
public:
    static constexpr const char* kMiscTexture = "reticle_misc.hvb";
    static constexpr const char* kScopeTexture = "reticle_at4.hvb";
    static constexpr int32_t kHidden = 8;

    // The IFF colour without the game's options (green until set).
    static void SetIffColour(const HvColor& colour) { s_iffColour = colour; }
    // The game's reader: the local soldier, the world camera's field of view,
    // the display's IFF state (a friend under the reticle this frame), the
    // effects' night vision, the options' reticle and IFF colours (HudItem
    // and the colour above without options); no free aim point.
    static HudReticleInputs GameInputs();

    HudReticle();
    ~HudReticle();
    HudReticle(const HudReticle&) = delete;
    HudReticle& operator=(const HudReticle&) = delete;

    void SetReader(std::function<HudReticleInputs()> reader) { reader_ = std::move(reader); }

    void Init();
    void Update(float aimError, uint8_t scopeVariant);
    void Draw(HvCamera* camera);
    // After a device reset: the next update builds everything again.
    void Invalidate() { rebuildPending_ = 1; }

    int32_t GetKind() const { return kind_; }
    bool IsShown() const { return shown_ != 0; }
    uint8_t GetScopeVariant() const { return scopeVariant_; }
    const HvDynamicMeshNode& Mesh() const { return reticle_; }
    const HvDynamicMeshNode& Overlay() const { return overlay_; }
    const HvColor& GetColour() const { return colour_; }
    // The kind the inputs' soldier and item give.
    static int32_t ChooseKind(ISimHuman* soldier);

private:
    void SetKind(int32_t kind, ISimHuman* soldier);
    bool SetTexture(HvDynamicMeshNode& mesh, const char* name, float& w, float& h);
    void BuildLauncherSight();
    void BuildScopeView();
    void UpdateColor(const HudReticleInputs& in);
    void Colour(const HvColor& c);

    HvDynamicMeshNode reticle_;
    HvDynamicMeshNode overlay_;
    float pipMaxOffset_ = 0;
    const void* lastPlayer_ = nullptr;
    int32_t lastSlot_ = -1;
    uint8_t shown_ = 1;
    int32_t kind_ = -1;
    uint8_t rebuildPending_ = 0;
    uint8_t scopeVariant_ = 0;
    uint8_t nightVisionSeen_ = 0;
    uint8_t iffSeen_ = 0;
    // Top, left, bottom, right, before spreading (centre-anchored fractions).
    HudRect arms_[4]{};
    float aimX_ = 0.5f, aimY_ = 0.5f;
    float offX_ = 0, offY_ = 0;
    uint8_t freeAim_ = 0;
    uint8_t initialised_ = 0;
    int32_t lastChosen_ = -1;
    std::string lastMissing_;
    uint8_t missingSaid_ = 0;
    HvColor colour_{1, 1, 1, 1};
    HudReticleInputs last_{};
    std::function<HudReticleInputs()> reader_;

    static inline HvColor s_iffColour{0, 1, 0, 1};
};
