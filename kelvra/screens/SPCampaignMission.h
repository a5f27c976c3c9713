// SPCampaignMission (type 51, the screen "CAMPAIGN_MISSION"): the missions of
// the current campaign reached so far in twelve rows "BOX"/"MISSION_0" on
// (each row's value its campaign mission index, its second text the mission
// file), the one after the previous mission pre-selected; the chosen one's
// name "TEXT" and map shot "MAP_SHOTS". ACCEPT records the choice as the
// state's current mission, asks the server to lock it (384) and opens
// "SINGLE_BRIEFING"; "SAVED_GAMES" (enabled while a save of this campaign
// other than "checkpoint.sav" exists) opens "SAVED_GAMES"; Back opens
// "SINGLE_SETUP".
//
// Decisions:
// - The reached count is the state's history length bounded by the
//   campaign's mission list, so an index read from a ".csf" never reaches
//   past either.
// - A campaign entry whose file has no mission record shows its file name
//   in a disabled row, with a log line.
// - ACCEPT without a chosen row does nothing.
// Main thread only.
#pragma once

#include "screens/HvScreen.h"
#include "screens/SPLists.h"

class HvPicture;

class SPCampaignMission : public HvScreen {
public:
    static constexpr int32_t kRows = 12;
    static constexpr uint16_t kMsgFocus = 178;

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Accept() override;
    void Back() override;

    void ShowMissions();
    void UpdateButtons();
    void UpdateSavedGamesButton();
    const SPRowList& GetList() const { return list_; }
    HvComponent* GetChosen() const { return chosen_; }

private:
    HvComponent* text_ = nullptr;
    HvPicture* mapShot_ = nullptr;
    HvContainer* box_ = nullptr;
    HvComponent* chosen_ = nullptr;
    int32_t firstRow_ = -1;
    SPRowList list_{kRows};
};
