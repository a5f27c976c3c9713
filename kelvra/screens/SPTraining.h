// SPTraining (type 46, the screen "TRAINING"): the seven training missions
// "t01.mis" to "t07.mis" as the rows "TRAINING0" onwards of "BOX" (each
// row's value its mission's index), the chosen one's name ("TEXT") and map
// shot ("MAP_SHOTS"). A show selects the first mission. Accept writes the
// training organisation ("training.toe") as "avatar.toe" in "data\temp"
// (its folders made first), then assigns the mission (383, the server role
// only), asks for the loading phase (37) in single-player mode (as every
// single-player page: SPCommon::SinglePlayerState) and marks the game as
// training; the game root then opens the loading screen. Back posts 157.
//
// Decisions:
// - A row whose value is not a table index selects nothing.
// - The organisation is written before the assignment is posted; a write
//   that fails is logged and the mission starts with what the document held.
#pragma once

#include "screens/HvScreen.h"

class HvPicture;

class SPTraining : public HvScreen {
public:
    static constexpr int32_t kMissionCount = 7;
    static constexpr const char* kMissions[kMissionCount] = {"t01.mis", "t02.mis", "t03.mis", "t04.mis",
                                                             "t05.mis", "t06.mis", "t07.mis"};
    static constexpr const char* kOrganisation = "data\\temp\\avatar.toe";
    static constexpr uint16_t kMsgFocus = 178;
    static constexpr uint16_t kMsgAssignMission = 383;
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr uint16_t kMsgLeave = 157;

    void Activate() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;
    void Accept() override;
    void Back() override;

    bool PrepareTrainingOrganisation();
    int32_t GetChosen() const { return chosen_; }

private:
    void Choose(HvComponent* row);

    HvComponent* text_ = nullptr;
    HvPicture* mapShot_ = nullptr;
    int32_t chosen_ = 0;
};
