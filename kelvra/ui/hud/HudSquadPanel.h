// HudSquadPanel: the bottom-left panel: the local soldier's figure and the
// next two members of his fire team coloured by their condition, three order
// icons for the local unit's formation, movement order and rules of
// engagement, the soldier's name and a status line. Soldier and orders come
// by game message; the rest is read every frame through a reader (the
// game's, or a test's). Nothing is drawn without a soldier.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/device/HvColor.h"
#include "scene/primitives/HvDynamicMeshNode.h"

class HvCamera;
class HvGameMessage;
class ISimHuman;
class OrlGameInfo;
class OrlRulesMgr;

struct HudSquadMember {
    bool destroyed = false, wounded = false;
    // 0 standing; anything else another posture.
    int32_t motionState = 0;
};

// What the panel reads each frame.
struct HudSquadInputs {
    bool hasSoldier = false;
    // The soldier's name as the game gives it.
    std::u16string name;
    // The fire team from the soldier on, in the order the team list follows
    // him (member 0 is the soldier).
    std::vector<HudSquadMember> members;
    bool multiplayer = false;
    // The control kind of the soldier's game object: 1 the computer's, 0 a
    // player's (who keeps his whole name in multiplayer).
    int32_t controlKind = 1;
    // The local player's team colour code, 0 when he has no team.
    int32_t teamColourCode = 0;
    bool nightVision = false;
    bool commandModeVisible = false;
    bool hasLocalUnit = false;
    uint32_t localUnit[3] = {0, 0, 0};
    std::u16string status;
};

class HudSquadPanel {
public:
    static constexpr uint16_t kMsgFollow = 24, kMsgMovement = 417, kMsgEngagement = 418, kMsgFormation = 464,
                              kMsgToggle = 474;
    static constexpr const char* kTexture = "HUD.hvb";
    static constexpr uint32_t kQuads = 9;

    // The game's reader: the local soldier (his name, control kind,
    // condition and posture) and his fire team from the rules' organisation,
    // the rules' local unit, the team colour of the game's settings for his
    // platoon's team, night vision, "COMMAND_MODE", the mini-map's caption as
    // the status line and whether the game is a multiplayer one.
    static HudSquadInputs GameInputs();
    // The same into `in`, whose strings and list keep their storage.
    static void GameInputs(HudSquadInputs& in);
    // The reader's squad part: the soldier's name, control kind and fire team
    // (a member the lookup cannot find counts as destroyed), the local unit
    // and, in multiplayer, the team colour code of the soldier's platoon's
    // team in the settings. Without a soldier only the local unit.
    using SoldierLookup = ISimHuman* (*)(int32_t id, void* context);
    static void GatherSquad(HudSquadInputs& in, ISimHuman* soldier, const OrlRulesMgr* rules,
                            const OrlGameInfo* settings, SoldierLookup soldierOf, void* context);

    HudSquadPanel();
    ~HudSquadPanel();
    HudSquadPanel(const HudSquadPanel&) = delete;
    HudSquadPanel& operator=(const HudSquadPanel&) = delete;

    void SetReader(std::function<HudSquadInputs()> reader) { reader_ = std::move(reader); }
    void RegisterHandlers();
    void UnregisterHandlers();
    void HandleGameMessage(HvGameMessage* message);
    void Draw(HvCamera* camera);
    void Layout();

    bool IsInitialised() const { return initialised_ != 0; }
    bool IsShown() const { return shown_ != 0; }
    int32_t GetSoldierId() const { return soldierId_; }
    const std::u16string& GetName() const { return name_; }
    const std::u16string& GetStatus() const { return status_; }
    const HvColor& GetPanelColour() const { return panelColour_; }
    const HvDynamicMeshNode& Mesh() const { return mesh_; }
    // Whether the last Draw rendered the panel.
    bool WasDrawn() const { return drawn_; }
    // The name as drawn: in single player, or for a remote soldier's object
    // in multiplayer, the first word is dropped (its blank stays); upper case.
    static std::u16string ShownName(const std::u16string& name, bool multiplayer, int32_t controlKind);

private:
    void Init(const HudSquadInputs& in);
    void UpdateColor(const HudSquadInputs& in);
    void UpdateMembers(const HudSquadInputs& in);
    void SetOrder(HvGameMessage* message, uint32_t quad, const float on[4], const float off[4]);

    int32_t soldierId_ = -1;
    uint8_t initialised_ = 0;
    HvDynamicMeshNode mesh_;
    uint8_t nightVision_ = 0;
    HvColor panelColour_{};
    uint8_t registered_ = 0;
    uint8_t shown_ = 0;
    bool nameStale_ = true;
    bool drawn_ = false;
    std::u16string name_;
    HudSquadInputs inputs_; // the frame's inputs, refilled in place
    std::u16string status_;
    std::function<HudSquadInputs()> reader_;
};
