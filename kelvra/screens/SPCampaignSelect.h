// SPCampaignSelect (type 49, the screen "SINGLE_SETUP"): the saved campaigns
// in five rows "BOX"/"PLAYER0" on (each row's value its campaign-state
// index), the chosen one's next mission ("TEXT" number, "FANCY" name),
// difficulty ("DIFF", "DIFFTITLE"), rule options and map shot;
// "RESUME_CAMPAIGN" opens "CAMPAIGN_MISSION" on it, "DELETE_CAMPAIGN" asks
// ("DIALOG_YESNO") and deletes it with its saves, "NEW_CAMPAIGN" opens
// "NEW_CAMPAIGN" on a fresh state. Back closes an open question, else
// leaves to the main menu (157).
//
// Decisions:
// - Delete removes the chosen state's own file (the path it was read from,
//   never one built from the name its ".csf" holds) and the saves of the
//   save folders (default and current) whose header names exactly that file.
// - A next-mission index outside the campaign's list shows no mission name
//   and no map shot.
// Main thread only.
#pragma once

#include "screens/HvScreen.h"
#include "screens/SPLists.h"

class HvPicture;
class CampaignStateFile;

class SPCampaignSelect : public HvScreen {
public:
    static constexpr int32_t kRows = 5;
    static constexpr uint16_t kMsgFocus = 178;
    static constexpr uint16_t kMsgLeave = 157;
    static constexpr uint32_t kAskTitle = 0x2600059u, kAskText = 0x260005Au, kAskFooter = 0x260005Du;
    static constexpr uint32_t kMissionNumberText = 0x260004Eu, kDifficultyText = 0x26000C8u;
    static constexpr uint32_t kNoSavesText = 0x2600098u, kNoCasualtiesText = 0x2600099u,
                              kNoSupportText = 0x260009Au;

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Back() override;

    void ShowCampaigns();
    void UpdateButtons();
    void ClearRows(int32_t from);
    void ResumeCampaign();
    void DeleteCampaign();
    const SPRowList& GetList() const { return list_; }

private:
    void ShowDetails(HvComponent* row);
    void ClearDetails();
    CampaignStateFile* Chosen() const;

    HvContainer* box_ = nullptr;
    HvPicture* mapShot_ = nullptr;
    HvComponent* chosen_ = nullptr;
    int32_t firstRow_ = -1;
    SPRowList list_{kRows};
    HvWString chosenName_;
};
