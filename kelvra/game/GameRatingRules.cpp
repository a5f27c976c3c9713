#include "game/GameRatingRules.h"

#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

GameRatingRules& Instance()
{
    static GameRatingRules rules;
    return rules;
}

OrlRulesMgr* Rules() { return OrlRulesMgr::Existing(); }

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
