// UISaveGame (type 41, "SAVE_MENU"): the in-mission save dialog. It lists
// the saves of the current context through the saved-games list, writes a
// new save under the next free numbered name ("NEW_SAVE_GAME", message 59
// into the current save folder), overwrites the chosen save after
// "DIALOG_YESNO_ACTION" asks ("SAVE_GAME") and deletes the chosen save after
// asking ("DELETE"). While shown: cursor, menu bindings, game input off and,
// in single player, the managers paused; every hide undoes them.
//
// Decisions:
// - Delete removes exactly the listed file (the finder's open copy closed
//   first), not a same-named file of the current folder.
// - The typed name is the save's header title only; the file name is
//   always the numbered one (or the chosen save's own, when overwriting).
// - The next free name stops at "save_max.sav" after "save10000.sav".
// - A name starting with white space keeps "NEW_SAVE_GAME" off.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "screens/InGamePanel.h"
#include "screens/SPLoadGame.h"

class UISaveGame : public UIInGameDialog {
public:
    static constexpr uint16_t kMsgSave = 59;
    static constexpr uint16_t kMsgTyped = 187;
    static constexpr uint32_t kOverwriteText = 0x02600161u;
    static constexpr int32_t kLastNumber = 10000;

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;

    // The bare file name of the next save in the folder (host path).
    static std::string NextFreeSaveName(const std::string& folder);
    // Whether a typed name may be a new save's title.
    static bool NameAllowsNewSave(const HvWString& name);
    const std::vector<SaveListEntry>& GetSaves() const { return saves_; }
    const HvWString& GetPendingAction() const { return pending_; }

private:
    void Refill();
    void Choose(HvComponent* row);
    void Ask(const char* action, uint32_t text);
    void PostSave(const std::string& fileName);
    void EnableActions(bool on);

    HvComponent* text_ = nullptr;
    HvPicture* mapShot_ = nullptr;
    HvComponent* chosen_ = nullptr;
    HvPager* list_ = nullptr;
    std::vector<SaveListEntry> saves_;
    HvWString pending_;
    HvComponent* nameField_ = nullptr;
};
