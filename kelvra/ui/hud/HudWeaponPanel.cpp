/*
 * Keeps the weapon panel's quads in step with the selected slot and draws them with the item's
 * name and counts; it also supplies the soldier and night-vision lookups the squad panel uses.
 * Update does the work: it builds the panel on its first call, then changes quads only if the
 * slot's status or fire mode differs or dirty_ is set. Messages, Layout and UpdateColor set dirty_
 * to force that. Draw shows what Update left, and nothing before the first Update.
 */
#include "ui/hud/HudWeaponPanel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/Inventory.h"
#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "data/InventoryItem.h"
#include "display/IOrlHudObjects.h"
#include "data/ProjectileFile.h"
#include "effects/OrlEffectsMgr.h"
#include "foundation/HvFileName.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSimulationMgr.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "sim/IOrlSimController.h"
#include "sim/human/ISimHuman.h"
#include "ui/HvFontMgr.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/fonts/HvFont.h"
#include "ui/hud/HudQuads.h"

// Null as soon as a link is missing: no simulation manager, no subject, or a subject without a
// human.
ISimHuman* HudLocalSoldier()
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    IOrlSimController* subject = sim ? sim->GetSubjectInterface() : nullptr;
    return subject ? subject->GetSimHuman() : nullptr;
}

// Prefers the soldier being observed and falls back to the local one when nobody is observed or
// the observed controller has no human. Null only if both fail.
ISimHuman* HudFollowedSoldier()
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    IOrlSimController* followed = sim ? sim->GetObserveeInterface() : nullptr;
    if (ISimHuman* human = followed ? followed->GetSimHuman() : nullptr) return human;
    return HudLocalSoldier();
}

bool HudNightVision()
{
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    return effects && effects->IsNightVisionOn();
}

namespace {

// Places, anchored right and bottom (virtual units).
constexpr HudRect kPanelPlaces[7] = {
    {470.5f / 640, 418.5f / 480, 639.5f / 640, 466.5f / 480}, {432.5f / 640, 418.5f / 480, 471.5f / 640, 466.5f / 480},
    {473.5f / 640, 443.5f / 480, 524.5f / 640, 462.5f / 480}, {523.5f / 640, 443.5f / 480, 574.5f / 640, 462.5f / 480},
    {573.5f / 640, 445.5f / 480, 604.5f / 640, 462.5f / 480}, {603.5f / 640, 445.5f / 480, 636.5f / 640, 462.5f / 480},
    {577.5f / 640, 434.5f / 480, 636.5f / 640, 444.5f / 480}};
// "hud.hvb" pixels: background, count backing, fire modes 0, 1 and 3, the
// frames of slots 0/1 and 2/3 plain and selected.
constexpr float kTex[9][4] = {{0, 208, 169, 256}, {217, 208, 256, 256}, {0, 158, 58, 167},
                              {0, 147, 58, 156},  {0, 136, 58, 145},   {0, 115, 51, 134},
                              {53, 115, 103, 134}, {105, 119, 136, 134}, {138, 119, 170, 134}};
// Frames of slots 0 to 3 for each selected slot.
constexpr int kFrames[4][4] = {{6, 5, 7, 7}, {5, 6, 7, 7}, {5, 5, 8, 7}, {5, 5, 7, 8}};

// Turns a row of kTex, in pixels, into a texture rectangle. The numbers in kFrames are rows of the
// same table.
HudRect Tex(int entry)
{
    const float* t = kTex[entry];
    return HudTexPixels(t[0], t[1], t[2], t[3]);
}

// Finds the data file whose name leads to the item's icon. Each type test guards the static_cast
// beside it, so a test and its cast must stay paired. An item of no known kind gives null, and
// UpdateIcons hides its icon.
const HvDataFile* CatalogueEntry(const InventoryItem* item)
{
    if (!item) return nullptr;
    if (item->IsFirearm()) return static_cast<const FirearmItem*>(item)->GetGun();
    if (item->IsHandHeldItem()) return static_cast<const HandHeldItem*>(item)->GetHandHeldItemFile();
    if (item->IsThrownItem()) return static_cast<const ThrownItem*>(item)->GetProjectile();
    return nullptr;
}

// Entries 0 and 1 are the background and count backing, 2 to 5 the four slots and 6 the fire mode.
HudRect Place(int entry)
{
    HudRect r;
    return HudRectRightBottom(r, kPanelPlaces[entry]);
}

} // namespace

HudWeaponPanel::HudWeaponPanel() = default;

HudWeaponPanel::~HudWeaponPanel() { UnregisterHandlers(); }

void HudWeaponPanel::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // registered_ prevents a second set of handlers; it stays 0 without a message manager, so a
    // later call can still register.
    if (!router || registered_) return;
    for (uint16_t id : {kMsgFollow, kMsgToggle, kMsgInventory})
        router->RegisterProcessor(id, new HvGameMessageHandler<HudWeaponPanel>(this, &HudWeaponPanel::HandleGameMessage),
                                  0, true);
    registered_ = 1;
}

void HudWeaponPanel::UnregisterHandlers()
{
    if (!registered_) return;
    registered_ = 0;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : {kMsgFollow, kMsgToggle, kMsgInventory}) router->UnregisterProcessor(id, this);
}

void HudWeaponPanel::HandleGameMessage(HvGameMessage* m)
{
    if (!m || m->GetParamCount() < 1 || !m->GetParam(0)) return;
    switch (m->GetId()) {
    case kMsgFollow: {
        const int32_t id = int32_t(m->GetParam(0)->AsLong());
        // Only ever raises dirty_: a follow message repeating the same id must not cancel a
        // refresh that is already waiting.
        if (!dirty_) dirty_ = id != followed_ ? 1 : 0;
        followed_ = id;
        break;
    }
    case kMsgInventory:
        // A change in another soldier's inventory does not touch this panel.
        if (int32_t(m->GetParam(0)->AsLong()) == followed_) dirty_ = 1;
        break;
    case kMsgToggle:
        if (m->GetParam(0)->AsBool() && !IOrlHudObjects::IsPeerSwitch(*m)) shown_ = shown_ ? 0 : 1;
        break;
    default: break;
    }
}

// With fixedSoldier_ set, soldier_ is used even if it is null, which makes the panel draw nothing
// instead of falling back to the followed soldier.
ISimHuman* HudWeaponPanel::Soldier() { return fixedSoldier_ ? soldier_ : HudFollowedSoldier(); }

void HudWeaponPanel::Init()
{
    RegisterHandlers();
    const HvString texture(kTexture);
    HudBuildQuads(main_, 6, &texture);
    // Built without a texture, as each icon gets its own picture in UpdateIcons. That is also why
    // the icons are separate meshes and not quads of main_.
    for (HvDynamicMeshNode& icon : icons_) HudBuildQuads(icon, 1, nullptr);
    HudBuildQuads(fireModeMesh_, 1, &texture);
    HudSetQuadTexRect(main_, 0, Tex(0), true, false, false, false);
    HudSetQuadTexRect(main_, 4, Tex(1), false, false, false, false);
    // Quads 2 and 3 frame slots 0 and 1, quads 4 and 5 frame slots 2 and 3, all starting
    // unselected.
    for (uint32_t k = 2; k < 6; ++k) HudSetQuadTexRect(main_, 4 * k, Tex(k < 4 ? 5 : 7), false, false, false, false);
    for (HvDynamicMeshNode& icon : icons_) HudSetQuadTexRect(icon, 0, HudRect{0, 0, 1, 1}, false, false, false, false);
    HudSetQuadTexRect(fireModeMesh_, 0, Tex(2), false, false, false, false);
    shown_ = 1;
    // Must precede Layout, which does nothing while this is 0. Layout and UpdateColor then set
    // dirty_, so the Update that called Init fills in everything if it has a soldier.
    initialised_ = 1;
    Layout();
    UpdateColor(HudNightVision());
}

void HudWeaponPanel::Layout()
{
    if (!initialised_) return;
    HudSetQuadRect(main_, 0, Place(0));
    HudSetQuadRect(main_, 4, Place(1));
    for (int k = 0; k < 4; ++k) {
        HudSetQuadRect(icons_[k], 0, Place(2 + k));
        // The frame shares its icon's place; Draw renders main_ first, so the icon lies over it.
        HudSetQuadRect(main_, uint32_t(4 * (2 + k)), Place(2 + k));
    }
    HudSetQuadRect(fireModeMesh_, 0, Place(6));
    dirty_ = 1;
}

void HudWeaponPanel::UpdateColor(bool nightVision)
{
    nightVision_ = nightVision ? 1 : 0;
    panelColour_ = nightVision ? kNightColour : kDayColour;
    for (uint32_t q = 0; q < 6; ++q) HudSetQuadColor(main_, 4 * q, panelColour_);
    for (HvDynamicMeshNode& icon : icons_) HudSetQuadColor(icon, 0, panelColour_);
    HudSetQuadColor(fireModeMesh_, 0, panelColour_);
    // The loop above has also painted the count backing in the panel colour. The next Update must
    // run in full to restore its red or yellow.
    dirty_ = 1;
}

// Slot and fire mode come from the caller, the counts from the soldier's inventory.
void HudWeaponPanel::Update(int8_t slot, int32_t fireMode)
{
    if (!initialised_) Init();
    ISimHuman* soldier = Soldier();
    // Without a soldier the panel draws nothing (Draw); its quads wait.
    if (!soldier) return;
    const HudSlotRules rules = fixedRules_ ? rules_ : HudSlotRules::Current();
    HudSlotStatus now;
    // The result can be ignored: for an empty slot the call has already reset now to its defaults,
    // with ready at -1 and unlimited set.
    HudGetItemSlotStatus(soldier->GetInventory(), slot, rules, now);
    if (!dirty_ && slot == shownSlot_ && now.ready == status_.ready && now.reserve == status_.reserve &&
        fireMode == fireMode_ && now.colourCode == status_.colourCode && now.unlimited == status_.unlimited)
        return;
    status_ = now;
    const HvColor backing = now.colourCode == 0   ? HvColor{1, 0, 0, 1}
                            : now.colourCode == 1 ? HvColor{1, 1, 0, 1}
                                                  : panelColour_;
    HudSetQuadColor(main_, 4, backing);
    if (dirty_ || fireMode != fireMode_) {
        // A negative mode, meaning none, is stored as 2, the value that hides the icon below.
        fireMode_ = fireMode < 0 ? 2 : fireMode;
        // Shown again before the switch, so leaving mode 2 brings the icon back. A mode without a
        // case keeps the previous image.
        fireModeMesh_.hidden = 0;
        switch (fireMode_) {
        case 0: HudSetQuadTexRect(fireModeMesh_, 0, Tex(2), false, false, false, false); break;
        case 1: HudSetQuadTexRect(fireModeMesh_, 0, Tex(3), false, false, false, false); break;
        case 3: HudSetQuadTexRect(fireModeMesh_, 0, Tex(4), false, false, false, false); break;
        case 2: fireModeMesh_.hidden = 1; break;
        default: break;
        }
    }
    shownSlot_ = slot;
    // A slot outside 0 to 3 has no row in kFrames and leaves the frames alone. For slot 2 the row
    // is 5, 5, 8, 7: only the third frame takes its selected image.
    if (slot >= 0 && slot < 4)
        for (int k = 0; k < 4; ++k)
            HudSetQuadTexRect(main_, uint32_t(4 * (2 + k)), Tex(kFrames[slot][k]), false, false, false, false);
    UpdateIcons(soldier);
    dirty_ = 0;
}

// "guns/m16.gun" gives "m16.hvb". The folder is cut first, so a dot in a folder name cannot be
// taken for the extension. Only the last extension goes: "a.b.gun" gives "a.b.hvb". The result is
// cut to 299 characters, and null gives ".hvb".
std::string HudWeaponPanel::PictureName(const char* catalogueFile)
{
    std::string base = catalogueFile ? catalogueFile : "";
    const size_t slash = base.find_last_of("\\/");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base = base.substr(0, dot);
    char buffer[300];
    std::snprintf(buffer, sizeof buffer, "%s.hvb", base.c_str());
    return buffer;
}

// Covers all four slots, not just the selected one. With no inventory every icon is hidden.
void HudWeaponPanel::UpdateIcons(ISimHuman* soldier)
{
    Inventory* inventory = soldier ? soldier->GetInventory() : nullptr;
    HvRenderDevice* device = HvRenderDevice::Get();
    HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
    for (int8_t k = 0; k < 4; ++k) {
        HvDynamicMeshNode& icon = icons_[k];
        const InventoryItem* item = inventory ? inventory->GetItem(k) : nullptr;
        const HvDataFile* entry = CatalogueEntry(item);
        if (!entry) {
            icon.hidden = 1;
            continue;
        }
        icon.hidden = 0;
        // The icon is already visible at this point but keeps its earlier picture if there is
        // nothing to load with or attach to.
        if (!surfaces || !icon.stateSet) continue;
        const std::string picture = PictureName(entry->GetFileName().CStr());
        if (HvSurface* surface = surfaces->AcquireSurface(HvFileName(picture.c_str()), 3, 1)) {
            // The old picture is removed only once the new surface is there, so a failed load
            // keeps the earlier one. Removing before adding leaves a single base texture in the
            // set.
            icon.stateSet->RemoveKind(HvRenderState::kBaseTexture);
            if (HvRenderState* state = device->GetState9(surface, 4, 3, 1)) icon.stateSet->AddState(state);
            // Pairs with AcquireSurface, and runs even if no state could be made.
            surfaces->ReleaseSurface(surface);
        }
        icon.deviceDirty = 1;
    }
}

std::u16string HudWeaponPanel::ReserveText() const
{
    if (status_.unlimited || status_.reserve < 0) return u"-";
    const std::string n = std::to_string(status_.reserve);
    // Digits are plain ASCII, so copying char by char into UTF-16 is exact.
    return std::u16string(n.begin(), n.end());
}

void HudWeaponPanel::Draw(HvCamera* camera)
{
    ISimHuman* soldier = Soldier();
    if (!soldier || !initialised_) return;
    const bool nv = HudNightVision();
    if (nv != (nightVision_ != 0)) {
        dirty_ = 1;
        // UpdateColor resets the count backing too, so Update follows at once with the slot and
        // mode already shown, and the low or empty colour is back in the same frame. This happens
        // before the shown_ test, so a hidden panel keeps up as well.
        UpdateColor(nv);
        Update(int8_t(shownSlot_), fireMode_);
    }
    if (!shown_) return;
    HudDrawMesh(main_, camera);
    for (HvDynamicMeshNode& icon : icons_) HudDrawMesh(icon, camera);
    HudDrawMesh(fireModeMesh_, camera);

    HvFontMgr* fonts = HvFontMgr::Existing();
    if (!fonts) return;
    const HudScreen screen = HudScreen::Current();
    const float W = float(screen.width), H = float(screen.height);
    // Copies, so the scaling below stays out of the font manager's objects.
    HvFont small = *fonts->GetFont(1), figures = *fonts->GetFont(3);
    small.xScale = figures.xScale = float(HudScaleX(screen));
    small.yScale = figures.yScale = float(HudScaleY(screen));
    HvColorTableMgr* colours = HvColorTableMgr::Existing();
    const HvColor text = colours ? colours->GetColor(3, HvColor::White) : HvColor::White;
    // The item's name, left edge at 476 units, centred on 427.
    Inventory* inventory = soldier->GetInventory();
    if (inventory && shownSlot_ >= 0) {
        const HvString& key = inventory->GetItemNameToken(int8_t(shownSlot_));
        if (key.CStr() && *key.CStr()) {
            OrlUIMgr* ui = OrlUIMgr::Existing();
            // The text is looked up again only when the token or the UI manager changes. Without a
            // manager the token itself is shown, and nameFrom_ makes sure it is replaced once one
            // exists.
            if (nameFrom_ != ui || std::strcmp(nameKey_.CStr() ? nameKey_.CStr() : "", key.CStr()) != 0) {
                name_ = ui ? ui->GetTextByKey(key) : HvWString(key.CStr());
                nameKey_ = key;
                nameFrom_ = ui;
            }
            const HvWString& name = name_;
            const float y = HudAnchorBottom(0.8895833f, screen) - std::floor(float(small.GetHeight()) * 0.5f) / H;
            if (name.GetBuffer() && *name.GetBuffer())
                fonts->DrawText(name.GetBuffer(), HudAnchorRight(0.74375f, screen), y, text, &small);
        }
    }
    // The counts, centred on 453 units from the left.
    const auto centred = [&](const std::u16string& s, const HvFont& font, float row, const HvColor& colour) {
        // Half the width is rounded up to whole pixels and taken off before anchoring: a text 25
        // pixels wide starts 13 pixels left of the centre. Half the height is rounded down, so 15
        // gives 7.
        const float x = HudAnchorRight(0.7078125f - std::ceil(float(font.GetTextWidth(s)) * 0.5f) / W, screen);
        const float y = HudAnchorBottom(row, screen) - std::floor(float(font.GetHeight()) * 0.5f) / H;
        fonts->DrawText(s.c_str(), x, y, colour, &font);
    };
    // The reserve sits on row 459 in the panel colour, the ready count above it on row 434 in the
    // table's text colour.
    centred(ReserveText(), small, 0.95625f, panelColour_);
    const std::string ready = std::to_string(status_.ready);
    centred(std::u16string(ready.begin(), ready.end()), figures, 0.9041667f, text);
    fonts->FlushText();
}
