// SPQuickMission (type 52, the screen "QUICK_MISSION"): the quick-mission
// page. The game-type filter "GTFBOX"/"GAME_TYPE_LIST" (rows "GTF_0" on; its
// first entry unfiltered), the mission list "BOX"/"MISSION_LIST" (rows
// "MISSION_0" on) in name order, the chosen mission's name "TEXT" and map
// shot "MAP_SHOTS", the difficulty buttons "DIFFBOX"/"DIFF0".."DIFF2".
// ACCEPT moves the save and replay folders into the mission's mod, asks the
// server to lock the mission (384), sets the difficulty and opens
// "SINGLE_BRIEFING"; "SAVED_GAMES" (enabled while the default or current
// save folder holds a save of no campaign other than "checkpoint.sav")
// opens "SAVED_GAMES". Back closes and posts 157.
//
// Decisions:
// - The save search reads the default and the current save folder (merged
//   by full path): a mod mission saves into its mod's folder.
// - "checkpoint.sav" is compared case-insensitively.
// - ACCEPT without a listed mission does nothing.
// Main thread only.
#pragma once

#include <vector>

#include "screens/HvScreen.h"
#include "screens/UIMainMenu.h"

class HvPager;
class HvPicture;

class SPQuickMission : public HvScreen, public IOrlQuickMissionList {
public:
    static constexpr uint16_t kMsgFocus = 178;
    static constexpr uint16_t kMsgLockMission = 384;
    static constexpr uint16_t kMsgLeave = 157;
    static constexpr uint32_t kUnfilteredText = 0x26001A6u;

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Accept() override;
    void Back() override;

    bool HasMissions() const override { return !missionEntries_.empty(); }
    void FillGameTypeList() override;
    void FillMissionList();
    void UpdateSavedGamesButton();

    const std::vector<int32_t>& GetMissionEntries() const { return missionEntries_; }
    const std::vector<int32_t>& GetGameTypeEntries() const { return gameTypeEntries_; }
    int32_t GetChosenMission() const { return chosenMission_; }
    int32_t GetChosenGameType() const { return chosenGameType_; }

private:
    HvComponent* text_ = nullptr;
    HvPicture* mapShot_ = nullptr;
    HvComponent* difficulty_ = nullptr;
    HvPager* missionList_ = nullptr;
    HvPager* gameTypeList_ = nullptr;
    std::vector<int32_t> gameTypeEntries_;
    std::vector<int32_t> missionEntries_;
    int32_t chosenGameType_ = 0;
    int32_t chosenMission_ = 0;
};
