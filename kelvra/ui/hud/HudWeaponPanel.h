// HudWeaponPanel: the bottom-right panel: the four inventory slots of the
// local soldier as frames with the item pictures (the selected one
// highlighted), the selected firearm's fire mode, the ready count in large
// figures over the reserve ("-" when unlimited) on a backing coloured by the
// ready count, and the selected item's name. The display hands it the
// selected slot and fire-mode code every frame (Update); it changes its quads
// only when what it shows changed, and draws nothing without a soldier.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/HvString.h"
#include "foundation/HvWString.h"
#include "render/device/HvColor.h"
#include "scene/primitives/HvDynamicMeshNode.h"
#include "ui/hud/HudSlotStatus.h"

class HvCamera;
class HvGameMessage;
class ISimHuman;

class HudWeaponPanel {
public:
    static constexpr uint16_t kMsgFollow = 24, kMsgInventory = 123, kMsgToggle = 475;
    static constexpr const char* kTexture = "hud.hvb";
    static inline const HvColor kDayColour{242.0f / 255, 174.0f / 255, 93.0f / 255, 1};
    static inline const HvColor kNightColour{80.0f / 255, 204.0f / 255, 80.0f / 255, 1};

    HudWeaponPanel();
    ~HudWeaponPanel();
    HudWeaponPanel(const HudWeaponPanel&) = delete;
    HudWeaponPanel& operator=(const HudWeaponPanel&) = delete;

    void Update(int8_t slot, int32_t fireMode);
    void Draw(HvCamera* camera);
    void Layout();
    void HandleGameMessage(HvGameMessage* message);

    // The soldier the panel reads; the game's local soldier unless set
    // (tests and tools).
    void SetSoldier(ISimHuman* soldier, bool fixed = true)
    {
        soldier_ = soldier;
        fixedSoldier_ = fixed;
    }
    void SetRules(const HudSlotRules& rules)
    {
        rules_ = rules;
        fixedRules_ = true;
    }

    bool IsInitialised() const { return initialised_ != 0; }
    bool IsShown() const { return shown_ != 0; }
    bool IsDirty() const { return dirty_ != 0; }
    int32_t GetShownSlot() const { return shownSlot_; }
    int32_t GetFireMode() const { return fireMode_; }
    const HudSlotStatus& GetStatus() const { return status_; }
    const HvColor& GetPanelColour() const { return panelColour_; }
    const HvDynamicMeshNode& MainMesh() const { return main_; }
    const HvDynamicMeshNode& FireModeMesh() const { return fireModeMesh_; }
    const HvDynamicMeshNode& IconMesh(int k) const { return icons_[k]; }
    // The reserve text as drawn: the count, or "-".
    std::u16string ReserveText() const;
    // The picture file of a catalogue file name: its base name and ".hvb".
    static std::string PictureName(const char* catalogueFile);

private:
    void Init();
    void UpdateColor(bool nightVision);
    void UpdateIcons(ISimHuman* soldier);
    ISimHuman* Soldier();
    void RegisterHandlers();
    void UnregisterHandlers();

    uint8_t initialised_ = 0;
    uint8_t shown_ = 0;
    HvDynamicMeshNode main_;
    HvDynamicMeshNode icons_[4];
    HvDynamicMeshNode fireModeMesh_;
    int32_t shownSlot_ = -1;
    // The shown item's name as last looked up, by its key and the UI manager
    // that gave it: the lookup builds strings, the name changes with the item.
    HvString nameKey_;
    HvWString name_;
    const void* nameFrom_ = nullptr;
    HudSlotStatus status_{-1, -1, -1, 0};
    int32_t fireMode_ = -1;
    uint8_t nightVision_ = 0;
    HvColor panelColour_{};
    int32_t followed_ = -1;
    uint8_t dirty_ = 1;
    uint8_t registered_ = 0;
    ISimHuman* soldier_ = nullptr;
    bool fixedSoldier_ = false;
    HudSlotRules rules_;
    bool fixedRules_ = false;
};

// The game's local soldier: the simulation's subject, when it is a human.
ISimHuman* HudLocalSoldier();
// The soldier the HUD follows: the one the view was last given (message 24),
// else the subject. A dead player who has no team-mate to take over loses
// his subject but is still followed, so his panels stay on the screen.
ISimHuman* HudFollowedSoldier();
bool HudNightVision();
