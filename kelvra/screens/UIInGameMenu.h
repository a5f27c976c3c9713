// UIInGameMenu (type 43, the dialogs "SHELL_MENU", "SHELL_MENU2" and
// "SHELL_MENU3"): the pop-up menu the game root opens with the menu key over
// the pages between missions. "CONTINUE" closes it; "OPTIONS" opens the
// options over the page under the menu; "QUIT" leaves the game (after a
// single-player mission whose campaign progress is still pending it asks
// first, "YES" abandons, "NO" stays); "SAVE_CAMPAIGN" commits the
// after-action page's campaign progress; "SECURITY" opens the kick dialog
// "DIALOG_SECURITY" with the connected players other than the server.
//
// Decisions:
// - The kick list scans the player slots up to the highest used one, never
//   past the player table's 64, skipping empty slots and the server's own
//   player.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/widgets/HvDialog.h"

class SPAfterAction;

class UIInGameMenu : public HvDialog {
public:
    static constexpr uint16_t kMsgClicked = 180, kMsgLeaveGame = 157, kMsgMissionReset = 122, kMsgStateRequest = 37;
    static constexpr uint32_t kTextAbandon = 0x02600201;
    static constexpr int32_t kMaxPlayers = 64;

    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;

    void AbandonMission();
    // Fills the pager "KICK_LIST" of the dialog (nothing without one).
    static void FillKickList(HvContainer* dialog);

private:
    SPAfterAction* AfterAction() const;
    // Neither a multiplayer game nor the front-end phase.
    static bool AfterSinglePlayerMission();
};
