// SPBriefing (type 53, the screen "SINGLE_BRIEFING"): the briefing before a
// single-player mission. Five views in "DETAILBOX" (briefing, objectives,
// equipment, team, intelligence), each with its picture area in
// "IMAGEBOX", chosen by the "DETAILTAB" tabs (frame index 0 to 3; tab 2 the
// equipment view outside a campaign, the team view in one, switched by
// "TEAM_SWITCH" and "EQUIPMENT_SWITCH"); up to four objectives "OBJ_0" to
// "OBJ_3" with a picture each ("<base>_obj_<n>.hvb", "no_briefing.hvb" when
// there is none; in a campaign "<base>_briefing.hvb"); the campaign's
// intelligence entries up to the current mission ("INTEL_LIST"); the outfit
// list ("OUTFIT_LIST") with its equipment grid; the three soldiers' records
// ("TEAM_VIEW"). CONTINUE writes the squad's organisation file
// ("data\temp\avatar.toe"), pushes the state, asks for the loading phase
// (37, the low 24 bits kept) and plays "i_launch5.wav"; Back reopens the
// page it came from.
//
// Decisions:
// - More than four objectives show the first four; with none the objective
//   buttons are empty and "PREV_OBJECTIVE"/"NEXT_OBJECTIVE" do nothing.
// - A write of the organisation file that fails is logged and CONTINUE does
//   not launch, so no mission starts on a stale "avatar.toe".
// - Fewer team-member files than soldiers: the squad is the files there are
//   (one line in the log); none gives no squad and CONTINUE does nothing.
// - The three soldiers stand in the menus' 3-D view (the screen's model),
//   shown while "TEAM_VIEW" is: menu soldiers "UI_Soldier", "UI_Soldier1"
//   and "UI_Soldier2" in stances 0, 1 and 2, taken from the UI data manager
//   while the page is shown and given back (destroyed) when it hides.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/HvRandom.h"
#include "screens/HvScreen.h"
#include "screens/SPServices.h"

class CampaignStateFile;
struct CampaignTeam;
struct PersistentActor;
class HvPager;
class HvTextBox;
class UIHuman;

class SPBriefing : public HvScreen {
public:
    static constexpr int32_t kMaxSoldiers = 3;
    static constexpr int32_t kObjectiveButtons = 4;
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr uint32_t kStatusText = 0x02600060u;
    static constexpr const char* kNoPicture = "no_briefing.hvb";
    static constexpr const char* kLaunchSound = "i_launch5.wav";

    enum Tab { kBriefingTab, kObjectivesTab, kEquipmentTab, kTeamTab, kIntelTab };

    void Activate() override;
    void SetVisible(bool visible) override;
    void Update() override;
    void UpdateChildren() override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Accept() override;
    void Back() override;

    void ShowTab(Tab tab);
    void ShowObjective(int32_t index);
    void BuildIntelList();
    void ShowIntel(int32_t index);
    void BuildOutfitList();
    void ShowOutfit(int32_t index);
    void BuildTeam();
    // False (logged) when the organisation file could not be written.
    bool WriteTeamFile();

    // The team draws; tests seed it.
    HvRandom& GetRandom() { return random_; }
    int32_t GetSoldierCount() const { return soldierCount_; }
    int32_t GetObjectiveCount() const { return objectiveCount_; }
    const std::vector<std::string>& GetTeamFiles() const { return teamFiles_; }
    const std::vector<std::string>& GetOutfitFiles() const { return outfitFiles_; }
    const std::vector<std::pair<int32_t, int32_t>>& GetIntelList() const { return intel_; }
    Tab GetTab() const { return tab_; }
    std::string GetBaseName() const { return base_; }
    // The menu soldier of a place (null past the soldier count or while hidden).
    UIHuman* GetMenuSoldier(int32_t s) const { return s >= 0 && s < kMaxSoldiers ? soldiers_[s] : nullptr; }
    // Where the soldier of each place stands in the view's room.
    static constexpr float kSoldierPlaces[kMaxSoldiers][3] = {{2.0f, -0.1f, 0.0f}, {3.0f, -0.75f, 0.0f}, {3.0f, 0.65f, 0.0f}};
    static constexpr const char* kSoldierNames[kMaxSoldiers] = {"UI_Soldier", "UI_Soldier1", "UI_Soldier2"};

private:
    void PickTeamMembers();
    void ReplaceFallenMembers(CampaignTeam& entry);
    void ReplaceTeamMember(CampaignTeam& entry, int32_t slot);
    void WriteCampaignState();
    CampaignTeam* CurrentEntry();
    void ShowSoldier(int32_t s, const HvWString& name, const PersistentActor* record);
    HvComponent* View(const char* name) const;
    HvComponent* InView(const char* view, const char* name) const;
    HvTextBox* TextOf(const char* view) const;
    void SetPicture(const char* area, const std::string& file);
    void ResetText(const char* view);
    void TakeMenuSoldiers();
    void GiveBackMenuSoldiers();
    void StandMenuSoldiers();
    // The views, team fields and equipment grid by name, once per built tree.
    void FindControls();
    void FindTeamAndEquipment();

    HvContainer* detail_ = nullptr;
    HvContainer* images_ = nullptr;
    HvPager* intelList_ = nullptr;
    HvPager* outfitList_ = nullptr;
    HvComponent* objectives_[kObjectiveButtons] = {};
    HvComponent* currentObjective_ = nullptr;
    CampaignStateFile* campaign_ = nullptr;
    SPMission mission_;
    std::string base_;
    uint8_t tab2Equipment_ = 1;
    int32_t soldierCount_ = kMaxSoldiers;
    int32_t objectiveCount_ = 0;
    Tab tab_ = kBriefingTab;
    std::vector<std::pair<int32_t, int32_t>> intel_;
    std::vector<std::string> outfitFiles_;
    std::vector<std::string> teamFiles_;
    int32_t actorIds_[kMaxSoldiers] = {-1, -1, -1};
    UIHuman* soldiers_[kMaxSoldiers] = {};
    HvRandom random_;
    // The equipment grid, found once at activation: each soldier's owner
    // label and, for each of the four kit slots, its picture, name and count.
    struct GridRow {
        HvComponent* owner = nullptr;
        HvComponent* picture[4] = {};
        HvComponent* name[4] = {};
        HvComponent* count[4] = {};
    };
    GridRow grid_[kMaxSoldiers];
    // The five views and what the screen drives in them, found once at
    // activation, and each soldier's fields of "TEAM_VIEW".
    struct ViewParts {
        const char* name = "";
        HvContainer* view = nullptr;
        HvComponent* text = nullptr;
        HvComponent* previous = nullptr;
        HvComponent* next = nullptr;
    };
    ViewParts views_[5];
    struct TeamRow {
        HvComponent* name = nullptr;
        HvComponent* status = nullptr;
        HvComponent* missions = nullptr;
        HvComponent* hits = nullptr;
        HvComponent* kills = nullptr;
        HvComponent* medals[9] = {};
    };
    TeamRow team_[kMaxSoldiers];
    const ViewParts* PartsOf(const char* view) const;
    // How many outfits have been shown and the last one: filling the outfit
    // pager clicks its selected row, which shows that outfit already.
    int32_t outfitShows_ = 0;
    int32_t lastOutfitShown_ = -1;
};
