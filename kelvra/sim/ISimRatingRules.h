// ISimRatingRules: what the simulation manager's combat ratings and campaign
// awards ask of the rules manager, the data manager and the game settings
// (and the auto-target point its mode),
// which lie above the simulation: the difficulty and its skill adjustments,
// the expert-weapon-skill switch, the order of battle, the award thresholds,
// the campaign's progress and a soldier's career record; the soldiers' hits
// ask it for the damage flags. The layer that owns
// them installs an implementation (Install); with none installed the ratings
// use difficulty 1 (no adjustment), no leader is found and no award is given.
#pragma once

#include <cstdint>

class ISimHuman;

class ISimRatingRules {
public:
    virtual ~ISimRatingRules() = default;

    // The data manager's difficulty record: the adjustments of difficulty 0
    // and 2 for the standard and the alternative motion set.
    struct Adjustments {
        int32_t standardSetAdjust0 = 0, altSetAdjust0 = 0, standardSetAdjust2 = 0, altSetAdjust2 = 0;
    };
    // A soldier's career record.
    struct Career {
        int32_t killAwardLevel = 0, accuracyAwardLevel = 0, careerKills = 0, missionsServed = 0, missionsFought = 0;
    };

    virtual int32_t GetDifficulty() = 0;
    virtual Adjustments GetAdjustments() = 0;
    virtual bool IsExpertWeaponSkill() = 0;
    // The order of battle of a side's company: platoons, their members, and
    // the object id of a member whose entry flag is set (false otherwise).
    virtual int32_t GetPlatoonCount(int32_t side, int32_t company) = 0;
    virtual int32_t GetMemberCount(int32_t side, int32_t company, int32_t platoon) = 0;
    virtual bool GetMember(int32_t side, int32_t company, int32_t platoon, int32_t member, int32_t& objectId) = 0;
    // Awards: the accuracy threshold in per cent, the play mode, the campaign
    // switch, the mission being played and the campaign's mission count, the
    // number of the campaign progress record's three flags that are set.
    virtual int32_t GetAccuracyThreshold() = 0;
    virtual int32_t GetPlayMode() = 0;
    virtual bool IsCampaignActive() = 0;
    virtual int32_t GetCurrentMission() = 0;
    virtual int32_t GetMissionCount() = 0;
    virtual int32_t GetCampaignFlagCount() = 0;
    // False for a soldier without a career record.
    virtual bool GetCareer(ISimHuman& soldier, Career& out) = 0;

    // The damage rules of a soldier's hits (none set without an override):
    // the rules manager's no-damage, "superman" and "teamsuperman" flags and
    // the state manager's arcade mode.
    virtual bool IsNoDamage() { return false; }
    virtual bool IsSuperman() { return false; }
    virtual bool IsTeamSuperman() { return false; }
    virtual bool IsArcadeMode() { return false; }
    // The rules' auto-target mode: 0 off, 1 the nearest enemy in the narrow
    // cone, any other value the one nearest the view axis (off without an
    // override).
    virtual int32_t GetAutoTargetMode() { return 0; }

    static ISimRatingRules* Installed() { return installed_; }
    static void Install(ISimRatingRules* rules) { installed_ = rules; }

private:
    static inline ISimRatingRules* installed_ = nullptr;
};
