// GameRatingRules: the simulation's rating and award rules (ISimRatingRules)
// answered by the rules manager, installed by the game manager with the other
// services and taken back at its end.
//
// Answered: the difficulty, the accuracy threshold (50, 60, 70 per cent at
// difficulty 0, 1, 2, else 100), the order of battle (a company's platoons,
// a platoon's members across its fire teams in team order, a member's object
// id while its entry flag is set), the "superman" and "teamsuperman" flags,
// the arcade mode (the game information's switch) and the auto-target mode
// (the rules' effective setting).
//
// Not kept by any manager yet, so answered as none: the difficulty record's
// skill adjustments (0), the expert-weapon-skill switch (off), the play mode,
// the campaign's progress and a soldier's career record. Without a career
// record no award is judged.
#pragma once

#include "sim/ISimRatingRules.h"

class GameRatingRules : public ISimRatingRules {
public:
    static void Install();
    static void Uninstall();

    int32_t GetDifficulty() override;
    Adjustments GetAdjustments() override { return {}; }
    bool IsExpertWeaponSkill() override { return false; }
    // The side is the company: the soldiers' side index is their company.
    int32_t GetPlatoonCount(int32_t side, int32_t company) override;
    int32_t GetMemberCount(int32_t side, int32_t company, int32_t platoon) override;
    bool GetMember(int32_t side, int32_t company, int32_t platoon, int32_t member, int32_t& objectId) override;
    int32_t GetAccuracyThreshold() override;
    int32_t GetPlayMode() override { return 0; }
    bool IsCampaignActive() override { return false; }
    int32_t GetCurrentMission() override { return 0; }
    int32_t GetMissionCount() override { return 0; }
    int32_t GetCampaignFlagCount() override { return 0; }
    bool GetCareer(ISimHuman&, Career&) override { return false; }
    bool IsSuperman() override;
    bool IsTeamSuperman() override;
    // The game settings' arcade switch (the state manager's game information).
    bool IsArcadeMode() override;
    int32_t GetAutoTargetMode() override;
};
