// UIActionMenu (type 39, "ACTION_MENU"): the in-mission menu the menu key
// opens. It shows up to four objectives with their states and offers
// CONTINUE, QUIT, SAVE_GAME (the save dialog "SAVE_MENU"), END_MISSION,
// OPTIONS, REPICK_TEAM and RESTART_ACTION (both asked first through
// "DIALOG_YESNO_ACTION"). The four action buttons follow the game: journal
// playback, training, a campaign that forbids saving, other single-player
// games, a multiplayer client and host (EnableTable).
//
// Decisions:
// - YES without a pending question does nothing; the pending action stays
//   until the next question.
// - The pause, cursor, menu bindings and game input are undone on every
//   hide, also when a state change closes the menu; only OPTIONS leaves the
//   game paused (the options screen resumes it).
// Main thread only.
#pragma once

#include <array>

#include "screens/InGamePanel.h"

class UIActionMenu : public UIInGameDialog {
public:
    static constexpr uint32_t kObjectiveStateText = 0x2600175u;
    static constexpr uint32_t kRepickPlaybackText = 0x26001F1u;
    static constexpr uint32_t kRepickTrainingText = 0x2600097u;
    static constexpr uint32_t kRepickText = 0x2600095u;
    static constexpr uint32_t kRestartText = 0x2600096u;

    // The game kinds of the enable table, tested in this order.
    enum class Game { Playback, Training, CampaignNoSave, SinglePlayer, Client, Host };
    struct Buttons {
        bool repick, restart, save, end;
    };
    static Game CurrentGame();
    static Buttons EnableTable(Game game);

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;

    void EndMission();
    void RepickTeam(bool training);
    void EndReplayPlayback();
    void RestartFromCheckpoint();

    bool resumeOnHide = true;
    const HvWString& GetPendingAction() const { return pending_; }

private:
    void Ask(const char* action);
    void CloseToScreen(const char* screen);

    std::array<HvComponent*, 4> objectives_{};
    std::array<HvComponent*, 4> states_{};
    HvWString pending_;
};
