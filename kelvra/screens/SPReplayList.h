// SPReplayList (type 48, the screen "REPLAY"): the recorded journals
// ("*.rpf") in twelve rows "BOX"/"REPLAY0" on (each row's value its replay
// index, its text the upper-cased base name). ACCEPT plays the chosen one
// when its journal version is the program's (1.06): the current replay
// folder becomes its folder, the replay file its name, replay mode 6, the
// state pushed and 37 with the mission-loading phase posted; another version
// opens "DIALOG_INFO" naming it. "DELETE" asks ("DIALOG_YESNO_SM") and
// deletes it. Back closes an open question, else resets the game (122, the
// server role only), asks for the single-player front end (37) and leaves
// (157).
//
// Decisions:
// - The list reads the default and the current replay folder, merged by full
//   path; delete acts on the path the entry was found at.
// - The current replay folder is the replay's folder as the path mapper
//   knows it (the drive kept), so the game opens exactly that file.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "screens/HvScreen.h"
#include "screens/SPLists.h"

class SPReplayList : public HvScreen {
public:
    static constexpr int32_t kRows = 12;
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr uint16_t kMsgReset = 122;
    static constexpr uint16_t kMsgLeave = 157;
    static constexpr uint32_t kDeleteText = 0x260005Cu, kVersionText = 0x2600243u;

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Accept() override;
    void Back() override;

    void ReloadReplays();
    void ShowReplays();
    void UpdateButtons();
    void DeleteChosen();
    const SPRowList& GetList() const { return list_; }
    const std::vector<std::string>& GetReplays() const { return replays_; }

private:
    HvContainer* box_ = nullptr;
    HvComponent* chosen_ = nullptr;
    int32_t firstRow_ = -1;
    SPRowList list_{kRows};
    std::vector<std::string> replays_;
};
