#include "game/GameRatingRules.h"

#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "data/OrlDataMgr.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/OrlScreenServices.h"
#include "sim/human/ISimHuman.h"

namespace {

GameRatingRules& Instance()
{
    static GameRatingRules rules;
    return rules;
}

OrlRulesMgr* Rules() { return OrlRulesMgr::Existing(); }

// The campaign state of the game being played: none outside a campaign.
CampaignStateFile* Campaign()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data && data->IsCampaignMode() ? data->GetCurrentCampaignState() : nullptr;
}

} // namespace

void GameRatingRules::Install() { ISimRatingRules::Install(&Instance()); }

void GameRatingRules::Uninstall()
{
    if (ISimRatingRules::Installed() == &Instance()) ISimRatingRules::Install(nullptr);
}

// Without a rules manager: difficulty 1, which adjusts nothing.
int32_t GameRatingRules::GetDifficulty()
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetDifficulty() : 1;
}

int32_t GameRatingRules::GetPlatoonCount(int32_t, int32_t company)
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetPlatoonCount(company) : 0;
}

int32_t GameRatingRules::GetMemberCount(int32_t, int32_t company, int32_t platoon)
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetPlatoonMemberCount(company, platoon) : 0;
}

bool GameRatingRules::GetMember(int32_t, int32_t company, int32_t platoon, int32_t member, int32_t& objectId)
{
    OrlRulesMgr* rules = Rules();
    OrlPlatoonInfo* p = rules ? rules->GetPlatoon(company, platoon) : nullptr;
    if (!p || member < 0) return false;
    // The platoon's members are its fire teams' members, team after team.
    int32_t m = member;
    for (int32_t t = 0; t < p->GetFireTeamCount(); ++t) {
        const int32_t n = rules->GetTeamMemberCount(company, platoon, t);
        if (m >= n) {
            m -= n;
            continue;
        }
        if (!rules->GetTeamMemberFlag(company, platoon, t, m)) return false;
        objectId = rules->GetTeamMemberId(company, platoon, t, m);
        return objectId != -1;
    }
    return false;
}

int32_t GameRatingRules::GetAccuracyThreshold()
{
    switch (GetDifficulty()) {
    case 0: return 50;
    case 1: return 60;
    case 2: return 70;
    default: return 100;
    }
}

bool GameRatingRules::IsSuperman()
{
    OrlRulesMgr* rules = Rules();
    return rules && rules->GetFlag(OrlRulesMgr::kSuperman);
}

bool GameRatingRules::IsTeamSuperman()
{
    OrlRulesMgr* rules = Rules();
    return rules && rules->GetFlag(OrlRulesMgr::kTeamSuperman);
}

int32_t GameRatingRules::GetAutoTargetMode()
{
    OrlRulesMgr* rules = Rules();
    return rules ? rules->GetEffectiveAutoTarget() : 0;
}

bool GameRatingRules::IsArcadeMode()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    const OrlGameInfo* info = state ? state->GetGameInfo() : nullptr;
    return info && info->arcadeMode != 0;
}

// The final-mission check asks for play mode 1, a value the screens never
// set: their play mode is 0 for a game played and 6 or 27 for a replay. A
// mission played live answers 1, so that its last mission's awards are
// judged, and a replay answers its own mode, so that watching one again
// hands out nothing.
int32_t GameRatingRules::GetPlayMode()
{
    const int32_t mode = OrlScreenServices::Get().GetPlayMode();
    return mode == 0 ? 1 : mode;
}

bool GameRatingRules::IsCampaignActive() { return Campaign() != nullptr; }

int32_t GameRatingRules::GetCurrentMission()
{
    const CampaignStateFile* campaign = Campaign();
    return campaign ? campaign->missionIndex : 0;
}

int32_t GameRatingRules::GetMissionCount()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data && Campaign() ? int32_t(data->GetCampaign()->missions.Count()) : 0;
}

// The progress record's three flags are the campaign's restrictions: no
// saves, no casualties, no support teams.
int32_t GameRatingRules::GetCampaignFlagCount()
{
    const CampaignStateFile* campaign = Campaign();
    if (!campaign) return 0;
    return (campaign->noSaves ? 1 : 0) + (campaign->noCasualties ? 1 : 0) + (campaign->noSupportTeams ? 1 : 0);
}

bool GameRatingRules::GetCareer(ISimHuman& soldier, Career& out)
{
    const auto* member = static_cast<const PersistentActor*>(soldier.GetCampaignRecord());
    if (!member || !Campaign()) return false;
    out.killAwardLevel = member->awardLevels[0];
    out.accuracyAwardLevel = member->awardLevels[1];
    out.careerKills = member->kills;
    out.missionsServed = member->missionsPlayed;
    out.missionsFought = member->accurateMissions;
    return true;
}
