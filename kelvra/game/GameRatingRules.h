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
// The campaign: the data manager's campaign mode, its current campaign state
// (the mission being played, the three restriction bytes as the progress
// flags) and the campaign's mission count; a soldier's career is his campaign
// team record (awards 0 and 1 the kills and accuracy levels, career kills,
// missions played as served, accurate missions as fought). The play mode is
// 1 for a mission played live and the screens' replay mode otherwise.
//
// No manager keeps a difficulty record or an expert-weapon-skill switch (no
// file or setting feeds either), so the adjustments are 0 and the switch off.
#pragma once

#include "sim/ISimRatingRules.h"

class GameRatingRules : public ISimRatingRules {
public:
    static void Install();
    static void Uninstall();

    int32_t GetDifficulty() override;
    // Nothing keeps these (see above): no adjustment, the switch off.
    Adjustments GetAdjustments() override { return {}; }
    bool IsExpertWeaponSkill() override { return false; }
    // The side is the company: the soldiers' side index is their company.
    int32_t GetPlatoonCount(int32_t side, int32_t company) override;
    int32_t GetMemberCount(int32_t side, int32_t company, int32_t platoon) override;
    bool GetMember(int32_t side, int32_t company, int32_t platoon, int32_t member, int32_t& objectId) override;
    int32_t GetAccuracyThreshold() override;
    int32_t GetPlayMode() override;
    bool IsCampaignActive() override;
    int32_t GetCurrentMission() override;
    int32_t GetMissionCount() override;
    int32_t GetCampaignFlagCount() override;
    bool GetCareer(ISimHuman& soldier, Career& out) override;
    bool IsSuperman() override;
    bool IsTeamSuperman() override;
    // The game settings' arcade switch (the state manager's game information).
    bool IsArcadeMode() override;
    int32_t GetAutoTargetMode() override;
};
