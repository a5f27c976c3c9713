// What the in-game panels (action menu, save dialog, orders panel) share:
// while one is shown the cursor shows, the menu bindings are in force with
// game input off and, in single player, the managers are paused; Leave
// undoes that (the pause only when asked), so no pause outlives its panel.
// Also their centring, texts and state requests.
#pragma once

#include <cstdint>

#include "foundation/HvWString.h"
#include "ui/widgets/HvDialog.h"

class HvComponent;
class HvGameMessage;

namespace InGamePanel {
void Enter();
void Leave(bool resume);
// Centred in the game window, integer halves rounded toward zero.
void Centre(HvComponent& component);
// The localised text of an id ("" without strings).
HvWString Text(uint32_t id);
// Message 37 with the current state's phase replaced, to the local player.
void RequestPhase(uint8_t phase);
// A message to the local player, posted and released.
void Post(HvGameMessage* message);
// The typed parameter of a UI message as a key code (0 without one).
int32_t KeyCode(const HvGameMessage* message);
} // namespace InGamePanel

// The in-game dialogs (action menu, save dialog, orders panel): hidden once
// loaded.
class UIInGameDialog : public HvDialog {
public:
    bool Load(HvUILoad& load) override;
};
