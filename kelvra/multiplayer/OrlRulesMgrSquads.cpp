// Positions, platoon-leader votes, chat recipients, the effective gameplay
// settings and the state hooks of a hosted game.
#include "multiplayer/OrlRulesMgr.h"

#include "data/CampaignStateFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

// Null if there is no state manager or it has no options; each caller then supplies its own
// default.
OrlOptions* Options()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetOptions() : nullptr;
}

CampaignStateFile* ActiveCampaign()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetCurrentCampaignState() : nullptr;
}

uint8_t ModeByte()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // Without a state manager the answer is 1, the mode the settings below treat as single player.
    return state ? state->GetCurrentLevel2() : 1;
}

} // namespace

// A place needs all three team numbers; 0 in any of them means none, which is what the assignment
// 0, 0, 0 brings about. A null record has no position.
bool OrlRulesMgr::HasPosition(const OrlPlayerInfo* record) const
{
    return record && record->teams[0] != 0 && record->teams[1] != 0 && record->teams[2] != 0;
}

// The asking player's own record is left out, so keeping one's present place does not count as a
// conflict. In single player no place is ever taken.
bool OrlRulesMgr::IsPositionTaken(int32_t company, int32_t platoon, int32_t team, int8_t player) const
{
    if (IsSinglePlayerMode()) return false;
    for (OrlPlayerInfo* record : PlayerRecords())
        if (record->systemID != player && record->teams[0] == company && record->teams[1] == platoon &&
            record->teams[2] == team)
            return true;
    return false;
}

int8_t OrlRulesMgr::TallyLeaderVotes(int32_t company) const
{
    if (IsSinglePlayerMode()) return static_cast<int8_t>(GetLocalPlayer());
    // Candidates in the order they were first counted; a company holds up to
    // 3 x 6 players, so the list grows rather than stopping at a fixed size.
    std::vector<std::pair<int8_t, int32_t>> tally;
    for (OrlPlayerInfo* record : PlayerRecords()) {
        // A vote of -1 means that the player has not voted. Votes are gathered by the voter's
        // company.
        if (record->teams[0] != company || record->platoonLeaderVote == -1) continue;
        bool found = false;
        for (auto& entry : tally)
            if (entry.first == record->platoonLeaderVote) {
                ++entry.second;
                found = true;
                break;
            }
        if (!found) tally.push_back({record->platoonLeaderVote, 1});
    }
    int8_t best = -1;
    int32_t most = 0;
    // Only a strictly higher count replaces the leader, so a tie goes to the candidate counted
    // first. Votes 4, 7, 7, 4 give two each, and 4 wins. With no votes the result stays -1.
    for (const auto& entry : tally)
        if (entry.second > most) {
            best = entry.first;
            most = entry.second;
        }
    return best;
}

// Turns a channel kind into a bit mask with one bit per player. Kind -1 reaches nobody, and kinds
// not listed fall to the full member mask.
uint64_t OrlRulesMgr::GetRecipientMask(uint8_t player, int8_t kind, uint8_t key) const
{
    switch (kind) {
    case -1: return 0;
    case 1: return GetCompanyMask(FindPlayerCompany(player, key), key);
    case 2: {
        const int32_t company = FindPlayerCompany(player, key);
        OrlCompanyInfo* c = GetCompany(company);
        // Tries the platoons in turn until one mask contains the player's bit. A missing company
        // ends the loop at once and gives 0, and the & 63 keeps the shift within the 64 bits of
        // the mask.
        for (int32_t p = 0; c && p < c->GetPlatoonCount(); ++p)
            if (GetPlatoonMask(company, p, key) >> (player & 63) & 1) return GetPlatoonMask(company, p, key);
        return 0;
    }
    case 3: return GetOthersMask(5) | observerMask_ | downMask_;
    default: return GetMembersMask(key);
    }
}

uint64_t OrlRulesMgr::GetChatRecipientMask(int8_t speaker, int8_t channel, int8_t origin) const
{
    const uint8_t who = static_cast<uint8_t>(speaker);
    // Origin 0 is accepted only from the player that GetGroupPlayer(3) names; from any other
    // speaker nobody receives the line.
    if (origin == 0) return who == GetGroupPlayer(3) ? GetRecipientMask(who, channel, 3) : 0;
    // A shift by 64 or more is undefined, so such an id gets an empty bit and counts as neither
    // down nor observing.
    const uint64_t bit = who < 64 ? uint64_t{1} << who : 0;
    // Down players and observers may use channels 0 and 3 only, and both become 3. A line sent to
    // channel 0 thus reaches the mask for kind 3 and not the whole membership, while channels 1
    // and 2 reach nobody.
    if ((downMask_ | observerMask_) & bit) {
        if (channel != 0 && channel != 3) return 0;
        channel = 3;
    }
    return GetRecipientMask(who, channel, 3);
}

bool OrlRulesMgr::HasNonObserverUser() const
{
    for (OrlPlayerInfo* record : PlayerRecords())
        if (!record->observer) return true;
    return false;
}

// Effective settings: the first three test single player first, the last two
// multiplayer first (a mode other than 1, 2 or 3 thereby falls differently).
int32_t OrlRulesMgr::GetEffectiveAutoTarget() const
{
    OrlOptions* options = Options();
    const int32_t own = options ? options->autoTarget : 0;
    if (ModeByte() != 1) {
        OrlGameInfo* info = Info();
        // In a hosted game the host can only take auto target away: a disallowed setting gives 0,
        // an allowed one leaves the player's own value. A missing game record counts as allowed.
        return info && !info->allowAutoTarget ? 0 : own;
    }
    // In single player an active campaign's stored value goes before the player's option.
    if (CampaignStateFile* campaign = ActiveCampaign()) return campaign->autoTarget;
    return own;
}

uint8_t OrlRulesMgr::GetEffectiveUseDefaultPlan() const
{
    OrlOptions* options = Options();
    const uint8_t own = options ? options->useDefaultPlan : 1;
    // No game record is consulted for this setting, so outside mode 1 the player's own choice
    // stands.
    if (ModeByte() != 1) return own;
    if (CampaignStateFile* campaign = ActiveCampaign()) return campaign->useDefaultPlan;
    return own;
}

uint8_t OrlRulesMgr::GetEffectiveAutoReload() const
{
    OrlOptions* options = Options();
    const uint8_t own = options ? options->autoReloadOn : 1;
    if (ModeByte() != 1) return own;
    // Same precedence as the default plan: the campaign counts in mode 1 only, and without options
    // the answer is 1.
    if (CampaignStateFile* campaign = ActiveCampaign()) return campaign->autoReloadOn;
    return own;
}

uint8_t OrlRulesMgr::GetEffectiveHeartbeat() const
{
    const uint8_t mode = ModeByte();
    if (mode == 2 || mode == 3) {
        OrlGameInfo* info = Info();
        return info ? info->heartbeatOn : 0;
    }
    // A difficulty above 0 switches the heartbeat off before the campaign or the options are
    // asked, so even a campaign that stores 1 gets 0. Modes 2 and 3 have already returned and
    // ignore difficulty_.
    if (difficulty_ > 0) return 0;
    if (CampaignStateFile* campaign = ActiveCampaign()) return campaign->heartbeatAlwaysOn;
    OrlOptions* options = Options();
    return options ? options->heartbeatAlwaysOn : 1;
}

uint8_t OrlRulesMgr::GetEffectiveThreatIndicator() const
{
    const uint8_t mode = ModeByte();
    if (mode == 2 || mode == 3) {
        OrlGameInfo* info = Info();
        // A missing game record reads as off in modes 2 and 3, while missing options further down
        // read as on.
        return info ? info->threatIndicator : 0;
    }
    if (CampaignStateFile* campaign = ActiveCampaign()) return campaign->threatIndicatorEnabled;
    OrlOptions* options = Options();
    return options ? options->threatIndicatorEnabled : 1;
}

void OrlRulesMgr::HandlePlayerLeftGroup(HvGameMessage* m)
{
    HvGameRulesMgr::HandlePlayerLeftGroup(m);
    const HvObject* p0 = m->GetParam(0);
    const HvObject* p1 = m->GetParam(1);
    // Only a departure from group 1 matters here, and only the server acts on it.
    if (!p0 || !p1 || p1->AsUChar() != 1 || !IsServer()) return;
    const uint8_t player = static_cast<uint8_t>(p0->AsChar());
    if (player == GetGroupPlayer(1)) return;
    OrlGameInfo* info = Info();
    // Server access has to be given back when its holder leaves; otherwise serverSemaphore would
    // still name the departed player, and AcceptSettingRequest would turn away everyone else's
    // settings.
    if (info && info->serverSemaphore == player) ReleaseServerAccess(player, 0);
    ReelectLeadersOf(player);
}

void OrlRulesMgr::OnStateChanging(HvGameMessage* m)
{
    HvGameRulesMgr::OnStateChanging(m);
    if (m->GetParamCount() < 2) return;
    const uint32_t next = m->GetParam(0)->AsUInt();
    const uint32_t current = m->GetParam(1)->AsUInt();
    // Acts on a single transition: level 3 going from 7 to 3 while the current level 2 is 2.
    if (HvGameStateMgr::Level3(current) != 7 || HvGameStateMgr::Level3(next) != 3 ||
        HvGameStateMgr::Level2(current) != 2)
        return;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    // Both masks are taken once before the loop, so the messages posted in it cannot alter who is
    // handled or who is told.
    const uint64_t waiting = GetOthersMask(5);
    const uint64_t everyone = GetMembersMask(0);
    for (int32_t p = 0; p <= 60; ++p) {
        if (!(waiting >> p & 1)) continue;
        const int8_t player = static_cast<int8_t>(p);
        HvGameMessage* leave = HvGameMessage::Create(138);
        HvGameMessage* join = HvGameMessage::Create(137);
        HvGameMessage* value = HvGameMessage::Create(98);
        // For each player the order is 138 with group 5, then 137 with group 1, then 98 with the
        // value 1. Each message is tested and released separately, so a failed creation does not
        // hold back the other two.
        if (leave) {
            leave->AddParam(HvChar::Create(player));
            leave->AddParam(HvUChar::Create(uint8_t{5}));
            leave->AddParam(HvUChar::Create(uint8_t{3}));
            leave->SetRecipients(everyone);
            router->Post(leave, false);
            leave->Release();
        }
        if (join) {
            join->AddParam(HvChar::Create(player));
            join->AddParam(HvUChar::Create(uint8_t{1}));
            join->AddParam(HvUChar::Create(uint8_t{3}));
            join->SetRecipients(everyone);
            router->Post(join, false);
            join->Release();
        }
        if (value) {
            value->AddParam(HvChar::Create(player));
            value->AddParam(HvInt::Create(1));
            value->SetRecipients(everyone);
            router->Post(value, false);
            value->Release();
        }
    }
}

void OrlRulesMgr::OnStateChanged(HvGameMessage* m)
{
    HvGameRulesMgr::OnStateChanged(m);
    if (m->GetParamCount() < 2) return;
    const uint32_t previous = m->GetParam(1)->AsUInt();
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    OrlGameInfo* info = Info();
    // Parameter 1 is the state just left, while the present level 2 comes from the state manager.
    // With random teams on, leaving level 3 state 7 sends every player to 0, 0, 0, not only the
    // assigned ones as in HandleRandomTeamsRequest.
    if (!state || state->GetCurrentLevel2() != 2 || HvGameStateMgr::Level3(previous) != 7 || !info ||
        !info->randomTeams)
        return;
    for (OrlPlayerInfo* record : PlayerRecords()) SendTeamAssignment(record->systemID, 0, 0, 0);
}
