// UICommandMode (type 40, "COMMAND_MODE"): the fire team's orders panel. Two
// buttons per standing order (formation, movement, combat rules) with their
// plain and highlighted ("_H") images, and the door orders (CLEAR, OPEN,
// OPEN_CLEAR, FRAG, FLASH). The order keys 510, 511 and 512 work whether
// the panel shows or not; the answers 417, 418 and 464 about the player's
// own fire team move the panel's flags, and 122 makes the next show read
// the AI again.
//
// Decisions:
// - The company, platoon and fire team are the rules manager's record of
//   the local player's fire team; no soldier sends nothing.
// - A key release sends nothing; a click on the choice in force only closes.
// Main thread only.
#pragma once

#include "screens/InGamePanel.h"

class UICommandMode : public UIInGameDialog {
public:
    static constexpr uint16_t kMsgMovement = 417, kMsgCombat = 418, kMsgFormation = 464, kMsgDoor = 461;
    static constexpr uint16_t kMsgMovementKey = 510, kMsgCombatKey = 511, kMsgFormationKey = 512;
    static constexpr uint16_t kMsgReset = 122;
    static constexpr float kDoorRange = 10.0f;

    ~UICommandMode() override;
    int32_t Initialize() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;

    void ToggleFormation();
    void ToggleMovementROE();
    void ToggleCombatROE();
    void SendDoorOrder(int32_t action);
    void OnOrder(HvGameMessage* message);

    bool formationSpread = false;
    bool movementHold = false;
    bool combatRecon = false;
    bool stateRead = false;

private:
    void SendOrder(uint16_t id, int32_t value);
    void SetPair(const char* onShown, const char* onHidden, const char* offShown, const char* offHidden, bool flag);
    void SetImages();

    bool registered_ = false;
};
