// The rating rules for tests: the difficulty and accuracy threshold a test
// sets, nothing else of the rules. A test that needs more derives from it.
#pragma once

#include <cstdint>

#include "sim/ISimRatingRules.h"

struct RatingRulesStub : ISimRatingRules {
    int32_t difficulty = 1;
    int32_t accuracyThreshold = 0;

    int32_t GetDifficulty() override { return difficulty; }
    Adjustments GetAdjustments() override { return {}; }
    bool IsExpertWeaponSkill() override { return false; }
    int32_t GetPlatoonCount(int32_t, int32_t) override { return 0; }
    int32_t GetMemberCount(int32_t, int32_t, int32_t) override { return 0; }
    bool GetMember(int32_t, int32_t, int32_t, int32_t, int32_t&) override { return false; }
    int32_t GetAccuracyThreshold() override { return accuracyThreshold; }
    int32_t GetPlayMode() override { return 0; }
    bool IsCampaignActive() override { return false; }
    int32_t GetCurrentMission() override { return 0; }
    int32_t GetMissionCount() override { return 0; }
    int32_t GetCampaignFlagCount() override { return 0; }
    bool GetCareer(ISimHuman&, Career&) override { return false; }
};
