/*
 * Keeps a mesh of five quads, four ring quarters and an icon, in step with an action's progress.
 * Show builds the mesh on first use, stores the progress, sets the icon and marks the ring for
 * refresh; SetShown turns drawing on or off. Draw then rewrites the quarters if a refresh is due,
 * and the colours if night vision has changed. Quad q starts at vertex 4 * q, so the icon, quad 4,
 * starts at vertex 16.
 */
#include "ui/hud/HudItem.h"

#include <algorithm>
#include <cmath>

#include "effects/OrlEffectsMgr.h"
#include "foundation/HvString.h"
#include "framework/IOrlSimulationMgr.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlStateMgr.h"
#include "ui/hud/HudQuads.h"

namespace {

// Left, top, right, bottom as fractions of the screen. The quarters run top right, bottom right,
// bottom left, top left, and this order makes the ring fill clockwise; the icon comes last.
constexpr HudRect kRingPlaces[5] = {
    {319.5f / 640, 207.5f / 480, 351.5f / 640, 239.5f / 480}, {319.5f / 640, 239.5f / 480, 351.5f / 640, 271.5f / 480},
    {287.5f / 640, 239.5f / 480, 319.5f / 640, 271.5f / 480}, {287.5f / 640, 207.5f / 480, 319.5f / 640, 239.5f / 480},
    {304.5f / 640, 230.5f / 480, 0.5236719f, 249.5f / 480}};
// The quarters' orientation flags: mirror-u, mirror-v, swap-b-c, swap-a-d.
constexpr bool kFlags[4][4] = {{1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}};
// One quarter's image at five fill stages, in texture pixels: row 0 is used for an empty quarter,
// row 4 for a full one.
constexpr float kStages[5][4] = {
    {0, 192, 32, 256}, {33, 192, 65, 256}, {66, 192, 98, 256}, {99, 192, 131, 256}, {132, 192, 164, 256}};
constexpr float kIcons[12][4] = {{133, 0, 163, 36},    {133, 38, 163, 74},   {133, 76, 163, 112},
                                 {133, 114, 163, 150}, {164, 38, 194, 74},   {164, 76, 194, 112},
                                 {164, 114, 194, 150}, {164, 152, 194, 188}, {164, 0, 194, 36},
                                 {195, 38, 225, 74},   {195, 114, 225, 150}, {195, 76, 225, 112}};

bool NightVision()
{
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    return effects && effects->IsNightVisionOn();
}

bool FirstPerson()
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    return sim && sim->IsFirstPersonView();
}

} // namespace

void HudItem::Init()
{
    if (initialised_) return;
    // Set before Layout below, which returns at once while this is 0.
    initialised_ = 1;
    const HvString texture(kTexture);
    HudBuildQuads(mesh_, 5, &texture);
    const HvColor colour = GetReticleColour();
    for (uint32_t q = 0; q < 5; ++q) HudSetQuadColor(mesh_, 4 * q, colour);
    nightVision_ = 0;
    Layout();
    refresh_ = 1;
}

namespace {

// Option bytes as a colour (each clamped to 0-255 first), alpha 1.
HvColor OptionColour(const int32_t (&rgb)[3])
{
    // The factor is 1/255: an option of 128 gives about 0.502, and 300 is cut to 255 and gives 1.
    const auto f = [](int32_t v) { return float(std::clamp(v, 0, 255)) * 0.003921569f; };
    return HvColor{f(rgb[0]), f(rgb[1]), f(rgb[2]), 1.0f};
}

const OrlOptions* PlayerOptions()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetOptions() : nullptr;
}

} // namespace

HvColor HudItem::GetReticleColour()
{
    const OrlOptions* options = PlayerOptions();
    return options ? OptionColour(options->reticleColor) : s_colour;
}

HvColor HudItem::GetIffColour(const HvColor& fallback)
{
    const OrlOptions* options = PlayerOptions();
    return options ? OptionColour(options->reticleIFFColor) : fallback;
}

void HudItem::Layout()
{
    if (!initialised_) return;
    for (uint32_t q = 0; q < 5; ++q) {
        HudRect r;
        HudSetQuadRect(mesh_, 4 * q, HudRectCenter(r, kRingPlaces[q]));
    }
}

int32_t HudItem::Show(float progress, int32_t kind)
{
    Init();
    // Handles start at 1, so the initial 0 is never one that Show gave out on a first action.
    // enabled_ is left alone: a hidden ring stays hidden until SetShown comes with the new handle.
    handle_ = ++counter_;
    // Filtered here because a NaN would pass through UpdateRing's clamp, and its conversion to an
    // integer is undefined.
    progress_ = std::isfinite(progress) ? progress : 0.0f;
    refresh_ = 1;
    // The soldier's own refinement of kind 1 (scope, reticle kind, weapon
    // motion) is his code's: here kind 1 is its own icon.
    if (kind >= 0 && kind <= 11) iconKind_ = kind;
    // Still -1 until a first valid kind arrives; the table must not be indexed then.
    if (iconKind_ >= 0) {
        const float* t = kIcons[iconKind_];
        HudSetQuadTexRect(mesh_, 16, HudTexPixels(t[0], t[1], t[2], t[3]), false, false, false, false);
    }
    return handle_;
}

void HudItem::SetShown(int32_t handle, bool shown)
{
    if (handle == handle_) enabled_ = shown ? 1 : 0;
}

void HudItem::UpdateRing()
{
    // Past 1 the ring is full; below 0 it is empty (and the step stays a
    // small whole number for any float).
    const float p = progress_ < 0.0f ? 0.0f : (progress_ > 1.0f ? 1.0f : progress_);
    // Adding half a step rounds to the nearest sixteenth: 0.3 gives 5.3, so step 5, and 1 gives
    // 16.5, so step 16.
    const int32_t step = int32_t((p + 0.03125f) * float(kSteps));
    // The quads already show this step. stepShown_ starts at -1, which no step equals, so the
    // first call goes on to fill them.
    if (step == stepShown_) {
        refresh_ = 0;
        return;
    }
    stepShown_ = step;
    // Step 5 means one full quarter and a partial stage of 1: quarter 0 takes stage 4, quarter 1
    // stage 1, and the other two stage 0. At step 16 all four are full and partial is not used.
    const int32_t full = step >= kSteps ? 4 : step / 4, partial = step % 4;
    for (int32_t q = 0; q < 4; ++q) {
        const int32_t stage = q < full ? 4 : (q == full ? partial : 0);
        const float* t = kStages[stage];
        HudSetQuadTexRect(mesh_, uint32_t(4 * q), HudTexPixels(t[0], t[1], t[2], t[3]), kFlags[q][0], kFlags[q][1],
                          kFlags[q][2], kFlags[q][3]);
    }
    refresh_ = 0;
}

void HudItem::UpdateColor(bool nightVision)
{
    nightVision_ = nightVision ? 1 : 0;
    const HvColor c = nightVision ? HvColor{1, 1, 1, 1} : GetReticleColour();
    for (uint32_t q = 0; q < 5; ++q) HudSetQuadColor(mesh_, 4 * q, c);
}

void HudItem::Draw(HvCamera* camera) { Draw(camera, FirstPerson()); }

void HudItem::Draw(HvCamera* camera, bool firstPerson)
{
    if (!enabled_ || !firstPerson) return;
    if (refresh_) UpdateRing();
    const bool nv = NightVision();
    // nightVision_ records the mode the mesh was last coloured for, so the colours are rewritten
    // on a change and not on each draw.
    if (nv != (nightVision_ != 0)) UpdateColor(nv);
    HudDrawMesh(mesh_, camera);
}
