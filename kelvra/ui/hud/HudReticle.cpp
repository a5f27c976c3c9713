/*
 * Picks the reticle for the soldier's held item, lays it out on a 640 x 480 virtual screen and
 * draws it as textured quads. Update reads the inputs, chooses a kind and lets SetKind rebuild
 * textures and resting places when something changed; it then spreads the four arms by the aim
 * error, which applies to kinds 0 and 1. Draw runs separately, reads the inputs again for
 * visibility and colour, and submits the meshes. The overlay mesh is shared by the launcher sight
 * and the scope view, so building one replaces the other. Update must have run before Draw shows
 * anything, since it performs the first Init.
 */
#include "ui/hud/HudReticle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvString.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "sim/human/ISimHuman.h"
#include "ui/hud/HudItem.h"
#include "ui/hud/HudWeaponPanel.h"

namespace {

constexpr float kReticlePi = std::numbers::pi_v<float>;
// A quad with no area covers no pixels; unused quads are collapsed to this, so the meshes keep
// their fixed quad counts.
constexpr HudRect kReticleEmpty{0, 0, 0, 0};

// Left, top, right, bottom of the centre image (base) and the arm image (pip). Kinds 2 to 7
// collapse their arm quads, so there the pip values never reach the screen.
struct ReticleArt {
    float base[4], pip[4];
};
// Kinds 2 to 7 on "reticle_misc.hvb", texture pixels.
constexpr ReticleArt kReticleArt[6] = {
    {{165, 96, 197, 128}, {165, 96, 197, 128}},
    {{0, 0, 132, 96}, {0, 0, 132, 96}},
    {{132.5f, 75.5f, 163.5f, 94.5f}, {132.5f, 75.5f, 163.5f, 94.5f}},
    {{163.5f, 56.5f, 194.5f, 75.5f}, {132.5f, 75.5f, 163.5f, 94.5f}},
    {{132.5f, 56.5f, 163.5f, 75.5f}, {132.5f, 75.5f, 163.5f, 94.5f}},
    {{163.5f, 75.5f, 194.5f, 94.5f}, {132.5f, 75.5f, 163.5f, 94.5f}},
};
// Arm quads' first vertices for the stored top, left, bottom, right arms.
constexpr uint32_t kReticleArmQuad[4] = {8, 4, 16, 12};
// Orientation of the pip image for each arm (mirror-u, mirror-v, swap-b-c,
// swap-a-d), in quad order left, top, right, bottom.
constexpr bool kReticleArmFlags[4][4] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 1}};

// Virtual screen units to fractions. The result is not yet anchored to pixels; Update does that
// with HudRectCenter.
HudRect ReticleVirtual(float l, float t, float r, float b) { return HudRect{l / 640, t / 480, r / 640, b / 480}; }

// Null without a soldier or an inventory, so callers need a single test.
const InventoryItem* ReticleHeldItem(ISimHuman* soldier)
{
    Inventory* inventory = soldier ? soldier->GetInventory() : nullptr;
    return inventory ? inventory->GetItem(int8_t(soldier->GetItemIndex())) : nullptr;
}

// The cast relies on IsFirearm having been tested first; anything else in the hand gives null.
const GunFile* ReticleHeldGun(ISimHuman* soldier)
{
    const InventoryItem* item = ReticleHeldItem(soldier);
    return item && item->IsFirearm() ? static_cast<const FirearmItem*>(item)->GetGun() : nullptr;
}

bool ReticleScoped(ISimHuman* soldier) { return soldier && soldier->HasScopedWeapon(); }

} // namespace

// Without a display, the field of view and the IFF flag keep the defaults of HudReticleInputs.
// Soldier and player are the same object here, so following another soldier also counts as a
// change of player.
HudReticleInputs HudReticle::GameInputs()
{
    HudReticleInputs in;
    in.soldier = HudFollowedSoldier();
    in.player = in.soldier;
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) {
        in.fieldOfView = display->GetFieldOfView();
        in.iff = display->GetIffState() != 0;
    }
    in.nightVision = HudNightVision();
    in.colour = HudItem::GetReticleColour();
    in.iffColour = HudItem::GetIffColour(s_iffColour);
    return in;
}

HudReticle::HudReticle() = default;
HudReticle::~HudReticle() = default;

// Setting kind_ to -1, which ChooseKind never returns, makes the first Update call SetKind. The
// overlay starts without a texture because its two uses need different ones.
void HudReticle::Init()
{
    const HvString texture(kMiscTexture);
    HudBuildQuads(reticle_, 5, &texture);
    HudBuildQuads(overlay_, 6, nullptr);
    last_ = reader_ ? reader_() : GameInputs();
    Colour(last_.colour);
    offX_ = offY_ = 0;
    kind_ = -1;
    initialised_ = 1;
}

void HudReticle::Colour(const HvColor& c)
{
    colour_ = c;
    for (uint32_t q = 0; q < 5; ++q) HudSetQuadColor(reticle_, 4 * q, c);
    for (uint32_t q = 0; q < 6; ++q) HudSetQuadColor(overlay_, 4 * q, c);
}

// The order matters: the slot 1 flag wins over whatever is held, and a firearm without gun data is
// hidden rather than tried as another item type. Kinds 0 and 1 are laid out identically by
// SetKind.
int32_t HudReticle::ChooseKind(ISimHuman* soldier)
{
    if (!soldier) return kHidden;
    if (soldier->IsSlot1Flagged()) return 4;
    const InventoryItem* item = ReticleHeldItem(soldier);
    if (!item) return kHidden;
    if (item->IsFirearm()) {
        const GunFile* gun = static_cast<const FirearmItem*>(item)->GetGun();
        if (!gun) return kHidden;
        return gun->weaponMotionType == 2 || gun->weaponMotionType == 3 ? 0 : 1;
    }
    if (item->IsThrownItem()) return 2;
    // GetInventory needs no null test here, as the item was found through it. A hand-held item
    // whose count is zero shows no reticle.
    if (item->IsHandHeldItem() && soldier->GetInventory()->GetHandHeldItemCount(int8_t(soldier->GetItemIndex())) != 0) {
        const HandHeldItemFile* file = static_cast<const HandHeldItem*>(item)->GetHandHeldItemFile();
        switch (file ? file->itemType : -1) {
        case 0: return 3;
        case 3: return 6;
        case 4: return 5;
        case 1:
        case 5: return 7;
        default: return kHidden;
        }
    }
    return kHidden;
}

// Puts the named texture on the mesh in place of its current one and returns its pixel size. On
// true, w and h are above zero, so callers may divide by them; on false the mesh keeps its old
// texture.
bool HudReticle::SetTexture(HvDynamicMeshNode& mesh, const char* name, float& w, float& h)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
    HvSurface* surface = surfaces && name && *name ? surfaces->AcquireSurface(HvFileName(name), 3, 1) : nullptr;
    if (!surface) return false;
    w = float(surface->width);
    h = float(surface->height);
    const bool sized = w > 0 && h > 0;
    if (sized && mesh.stateSet) {
        // The old texture state has to go first, so that the set holds one base texture.
        mesh.stateSet->RemoveKind(HvRenderState::kBaseTexture);
        if (HvRenderState* state = device->GetState9(surface, 4, 3, 0)) mesh.stateSet->AddState(state);
        mesh.deviceDirty = 1;
    }
    surfaces->ReleaseSurface(surface);
    return sized;
}

// Rebuilds all that depends on the kind: textures, the centre quad and the arms' resting places.
// It uses offX_, offY_ and the aim point, so Update sets those first.
void HudReticle::SetKind(int32_t kind, ISimHuman* soldier)
{
    kind_ = kind;
    float base[4], pip[4];
    const GunFile* gun = kind <= 1 ? ReticleHeldGun(soldier) : nullptr;
    const char* texture = kMiscTexture;
    if (kind == 0 || kind == 1) {
        if (gun) {
            const GunRect &b = gun->reticuleBase, &p = gun->reticulePip;
            base[0] = b.left, base[1] = b.top, base[2] = b.right, base[3] = b.bottom;
            pip[0] = p.left, pip[1] = p.top, pip[2] = p.right, pip[3] = p.bottom;
            texture = gun->reticuleTextureName.CStr();
        }
    } else if (kind >= 2 && kind <= 7) {
        for (int i = 0; i < 4; ++i) base[i] = kReticleArt[kind - 2].base[i], pip[i] = kReticleArt[kind - 2].pip[i];
    }
    float W = 0, H = 0;
    // A reticle without its art (a gun with no or an unloadable texture) is
    // no reticle at all: hidden, said once per change of kind.
    if (kind != kHidden && ((kind <= 1 && !gun) || !SetTexture(reticle_, texture, W, H))) {
        const std::string name = texture ? texture : "";
        if (!missingSaid_ || name != lastMissing_)
            HvLog::Line("HudReticle: no reticle texture \"", name.c_str(), "\" for kind ", kind, "; hidden.");
        missingSaid_ = 1;
        lastMissing_ = name;
        // Both copies change: the local one leads into the hiding branch below, and kind_ tells
        // Update about the fallback. lastChosen_ still holds the kind asked for, which stops a
        // retry on the next frame.
        kind_ = kind = kHidden;
    }
    else if (kind != kHidden)
        missingSaid_ = 0;
    if (kind == kHidden) {
        shown_ = 0;
        for (uint32_t q = 0; q < 5; ++q) HudSetQuadRect(reticle_, 4 * q, kReticleEmpty);
        return;
    }
    shown_ = 1;
    HudSetQuadTexRect(reticle_, 0, HudRect{base[0] / W, base[1] / H, base[2] / W, base[3] / H}, false, false, false,
                      false);
    // One texel covers one virtual unit. The 32 x 32 art of kind 2 gives half sizes of 16 units,
    // so the quad runs from 303.5 to 336 across; the extra half unit is on the left and top edges
    // alone.
    const float hw = (base[2] - base[0]) * 0.5f / 640, hh = (base[3] - base[1]) * 0.5f / 480;
    HudSetQuadRect(reticle_, 0,
                   HudRect{HudAnchorCenterX(0.5f - 1.0f / 1280 - hw) + offX_, HudAnchorCenterY(0.5f - 1.0f / 960 - hh) + offY_,
                           HudAnchorCenterX(0.5f + hw) + offX_, HudAnchorCenterY(0.5f + hh) + offY_});
    const auto armTex = [&](const float r[4]) {
        for (uint32_t q = 0; q < 4; ++q)
            HudSetQuadTexRect(reticle_, 4 * (q + 1), HudRect{r[0] / W, r[1] / H, r[2] / W, r[3] / H}, kReticleArmFlags[q][0],
                              kReticleArmFlags[q][1], kReticleArmFlags[q][2], kReticleArmFlags[q][3]);
    };
    armTex(pip);
    if (kind == 0 || kind == 1) {
        pipMaxOffset_ = gun->reticulePipMaxOffset;
        if (*gun->projectileFileName.GetFileName().CStr()) {
            // Without a free aim point aimX_ and aimY_ are 0.5, so the image grows by half a texel
            // per side. A 12 x 4 pip becomes 13 x 5, giving a = 6 (half length) and b = 2 (half
            // thickness) after truncation. With a base offset of 6 the left arm then spans 300 to
            // 314.5 across and 236.5 to 242.5 down.
            const float wide[4] = {pip[0] - aimX_, pip[1] - aimY_, pip[2] + aimX_, pip[3] + aimY_};
            armTex(wide);
            const float o = std::trunc(gun->reticulePipBaseOffset), a = std::trunc((wide[2] - wide[0]) * 0.5f),
                        b = std::trunc((wide[3] - wide[1]) * 0.5f);
            arms_[0] = ReticleVirtual(318.5f - b, 238 - 2 * a - o, 320.5f + b, 240.5f - o);
            arms_[1] = ReticleVirtual(318 - 2 * a - o, 238.5f - b, 320.5f - o, 240.5f + b);
            arms_[2] = ReticleVirtual(318.5f - b, 238.5f + o, 320.5f + b, 241 + o + 2 * a);
            arms_[3] = ReticleVirtual(319 + o, 238.5f - b, 321 + o + 2 * a, 240.5f + b);
        } else {
            // Here nothing is truncated. A 12 x 4 pip with offset 6 puts the left arm at 302 to
            // 314 and the right arm at 325.5 to 338. The top and bottom arms swap the roles of the
            // axes: 2a is their height and b their half width.
            const float g = gun->reticulePipBaseOffset, a = (pip[2] - pip[0]) * 0.5f, b = (pip[3] - pip[1]) * 0.5f;
            arms_[0] = ReticleVirtual(320 - b, 240 - g - 2 * a, 320 + b, 240 - g);
            arms_[1] = ReticleVirtual(320 - g - 2 * a, 240 - b, 320 - g, 240 + b);
            arms_[2] = ReticleVirtual(320 - b, 240 + g - 0.5f, 320 + b, 240 + g + 2 * a);
            arms_[3] = ReticleVirtual(320 + g - 0.5f, 240 - b, 320 + g + 2 * a, 240 + b);
        }
    } else {
        if (kind == 3) BuildLauncherSight();
        pipMaxOffset_ = 0;
        for (uint32_t q = 1; q < 5; ++q) HudSetQuadRect(reticle_, 4 * q, kReticleEmpty);
    }
    if (ReticleScoped(soldier)) {
        // SetKind does not know the current variant, so it builds variant 0; Update compares right
        // afterwards and rebuilds if another one is wanted.
        scopeVariant_ = 0;
        BuildScopeView();
    }
}

// Uses all six overlay quads: two short lines at each side, one across the full width and one down
// the full height. They share one small patch of texture and ignore the free aim offset, which
// Update keeps at zero for this kind.
void HudReticle::BuildLauncherSight()
{
    const HudRect line = HudTexPixels(195, 0, 196, 2);
    // Edges 0 and 1 are the screen's own; the rest are centre-anchored.
    const float x0 = HudAnchorCenterX(260.5f / 640), x1 = HudAnchorCenterX(378.0f / 640);
    const float cx0 = HudAnchorCenterX(318.5f / 640), cx1 = HudAnchorCenterX(320.5f / 640);
    const auto y = [](float v) { return HudAnchorCenterY(v / 480); };
    const HudRect places[6] = {{0, y(225.5f), x0, y(226.5f)}, {0, y(252.5f), x0, y(253.5f)},
                               {x1, y(225.5f), 1, y(226.5f)}, {x1, y(252.5f), 1, y(253.5f)},
                               {0, y(238.5f), 1, y(240.5f)},  {cx0, 0, cx1, 1}};
    for (uint32_t q = 0; q < 6; ++q) {
        HudSetQuadTexRect(overlay_, 4 * q, line, false, false, false, false);
        HudSetQuadRect(overlay_, 4 * q, places[q]);
    }
    float W = 0, H = 0;
    SetTexture(overlay_, kMiscTexture, W, H);
}

void HudReticle::BuildScopeView()
{
    // Cleared before the texture is tried, so a failed load leaves an empty overlay instead of old
    // launcher lines.
    for (uint32_t q = 0; q < 6; ++q) HudSetQuadRect(overlay_, 4 * q, kReticleEmpty);
    float W = 0, H = 0;
    if (!SetTexture(overlay_, kScopeTexture, W, H)) return;
    const HudRect uv = scopeVariant_ == 0 ? HudTexPixels(128.5f, 49, 171.5f, 135) : HudTexPixels(128.5f, 135, 171.5f, 221);
    HudSetQuadTexRect(overlay_, 0, uv, false, false, false, false);
    // With a 256 x 256 texture the 43 x 86 pixel image has half sizes 21.5 and 43 units. The half
    // unit taken off both sides puts the left and right edges at 298 and 341, both whole units.
    const float hw = (uv.x1 - uv.x0) * W * 0.5f / 640, hh = (uv.y1 - uv.y0) * H * 0.5f / 480;
    HudSetQuadRect(overlay_, 0,
                   HudRect{HudAnchorCenterX(0.5f - hw - 1.0f / 1280) + offX_, HudAnchorCenterY(0.5f - hh - 1.0f / 960) + offY_,
                           HudAnchorCenterX(0.5f + hw - 1.0f / 1280) + offX_,
                           HudAnchorCenterY(0.5f + hh - 1.0f / 960) + offY_});
}

void HudReticle::Update(float aimError, uint8_t scopeVariant)
{
    if (!initialised_) Init();
    last_ = reader_ ? reader_() : GameInputs();
    ISimHuman* soldier = last_.soldier;
    if (last_.player != lastPlayer_) {
        lastPlayer_ = last_.player;
        rebuildPending_ = 1;
    } else if (soldier && soldier->GetItemIndex() != lastSlot_) {
        lastSlot_ = soldier->GetItemIndex();
        rebuildPending_ = 1;
    }
    const int32_t kind = ChooseKind(soldier);
    if (last_.freeAim && kind != 3) {
        aimX_ = last_.aimX;
        aimY_ = last_.aimY;
        // The offset is baked into the centre quad, so a free aim point forces a rebuild on every
        // update. The branch below asks for one more when it ends, to bring the reticle back to
        // the centre.
        rebuildPending_ = 1;
        freeAim_ = 1;
    } else {
        if (freeAim_) {
            freeAim_ = 0;
            rebuildPending_ = 1;
        }
        aimX_ = aimY_ = 0.5f;
    }
    offX_ = aimX_ - 0.5f;
    offY_ = aimY_ - 0.5f;
    // A kind that fell back to hidden for want of art stays so until
    // something changes (no log line every frame).
    if ((kind != kind_ && !(kind_ == kHidden && kind == lastChosen_)) || rebuildPending_) {
        lastChosen_ = kind;
        SetKind(kind, soldier);
        rebuildPending_ = 0;
    }
    // Tests kind_ and not kind, because SetKind may just have fallen back to hidden. Past these
    // returns the kind is 0 or 1, for which arms_ has been filled.
    if (kind_ >= 2 && kind_ <= 7) return;
    if (kind_ == kHidden) return;
    if (ReticleScoped(soldier) && scopeVariant != scopeVariant_) {
        scopeVariant_ = scopeVariant;
        BuildScopeView();
    }
    // A field of view that is no angle counts as the default; an aim error
    // that is no number as none.
    const float fov = std::isfinite(last_.fieldOfView) && last_.fieldOfView > 0 ? last_.fieldOfView : kReticlePi / 4;
    const float error = std::isfinite(aimError) ? aimError : 0.0f;
    // The spread grows as the view narrows. At a field of view of pi/4, an error of 0.25 gives s =
    // 0.5, and a maximum offset of 40 moves the arms 20 units; at pi/8 they move 40. The clamp
    // bounds finite but huge errors.
    const float s = (kReticlePi * 0.5f / fov) * error;
    const float n = std::trunc(std::clamp(s * pipMaxOffset_, -1e6f, 1e6f));
    float dv = n / 480, dh = n / 640;
    if (ReticleScoped(soldier)) {
        // Anchoring turns the shift into whole multiples of the integer scale. On an 800 x 600
        // device 20 units become 20 pixels down, where the unscoped fraction 20/480 would give 25.
        dv = HudAnchorTop(dv);
        dh = HudAnchorLeft(dh);
    }
    const float moveX[4] = {0, -dh, 0, dh}, moveY[4] = {-dv, 0, dv, 0};
    for (int k = 0; k < 4; ++k) {
        HudRect r;
        HudRectCenter(r, arms_[k]);
        r.x0 += offX_ + moveX[k];
        r.x1 += offX_ + moveX[k];
        r.y0 += offY_ + moveY[k];
        r.y1 += offY_ + moveY[k];
        // Arms are stored top, left, bottom, right, but the quads run left, top, right, bottom to
        // match their texture turns; arm 0 therefore goes to vertex 8.
        HudSetQuadRect(reticle_, kReticleArmQuad[k], r);
    }
}

void HudReticle::UpdateColor(const HudReticleInputs& in)
{
    if (in.iff) {
        Colour(in.iffColour);
        iffSeen_ = 1;
    } else {
        // Recorded only while IFF is off. When IFF ends, the changed IFF flag brings Draw back
        // here, and the night vision state is picked up then.
        nightVisionSeen_ = in.nightVision ? 1 : 0;
        Colour(in.nightVision ? HvColor{1, 1, 1, 1} : in.colour);
        iffSeen_ = 0;
    }
}

void HudReticle::Draw(HvCamera* camera)
{
    if (!shown_ || !initialised_) return;
    const HudReticleInputs in = reader_ ? reader_() : GameInputs();
    ISimHuman* soldier = in.soldier;
    if (!soldier || soldier->IsReticleHidden()) return;
    // The vertex colours are repainted when either flag differs from the one last recorded, not on
    // every draw.
    if (in.nightVision != (nightVisionSeen_ != 0) || in.iff != (iffSeen_ != 0)) UpdateColor(in);
    HudDrawMesh(reticle_, camera);
    // Drawn second, so the overlay lies over the reticle; neither mesh is depth tested.
    if (kind_ == 3 || ReticleScoped(soldier)) HudDrawMesh(overlay_, camera);
}
