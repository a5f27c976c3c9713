// SPNewCampaign (type 50, the screen "NEW_CAMPAIGN"): a new campaign is
// named ("BOX"/"NAME", at most 18 characters), one of the mods' campaigns
// chosen ("CAMPSETBOX"/"SETLIST", rows "SET0" on, each a "campaign.xml" below
// "\mods\"), a difficulty ("DIFFBOX"/"DIFF0".."DIFF2") and three rule options
// ("OPTIONSBOX"/"NOSAVES", "NOCASUALTIES", "NOSUPPORTTEAMS", set when their
// state value is 2). ACCEPT fills the current campaign state, loads the
// campaign, asks the server to lock its first mission (384) and opens
// "SINGLE_BRIEFING"; a name already saved in another mod's "save\game" opens
// "DIALOG_INFO" instead. Back opens "SINGLE_SETUP".
//
// Decisions:
// - The name must be a plain file name (no separator, "..", drive or
//   wildcard, at most 64 characters with ".csf") starting with a printable,
//   non-blank character; ACCEPT is disabled otherwise.
// - ACCEPT is disabled while no campaign is listed.
// - The clash check covers every mod but the first and also the folder the
//   new state goes to (the chosen campaign's mod), names compared
//   case-insensitively.
// - The new ".csf" is written before the states are reloaded, so the new
//   state is found again and stays current. A write that fails is logged.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "screens/HvScreen.h"
#include "screens/SPServices.h"

class HvPager;
class HvTextBox6;

class SPNewCampaign : public HvScreen {
public:
    static constexpr int32_t kNameLength = 18;
    static constexpr uint32_t kDefaultNameText = 0x2600255u, kNameUsedText = 0x2600178u;

    void Activate() override;
    void SetVisible(bool visible) override;
    void Render() override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Accept() override;
    void Back() override;

    void FillModList();
    // True when a campaign save of that name exists where the check looks.
    bool NameClashes(const std::string& saveName) const;
    const std::vector<SPCampaignChoice>& GetCampaigns() const { return campaigns_; }
    bool IsAcceptAllowed() const;

private:
    void CheckNameAndAccept();
    int32_t ChosenCampaign() const;

    HvTextBox6* name_ = nullptr;
    HvComponent* difficulty_ = nullptr;
    HvPager* list_ = nullptr;
    bool noSaves_ = false, noCasualties_ = false, noSupportTeams_ = false;
    std::vector<SPCampaignChoice> campaigns_;
};
