/*
 * Answers the lobby's questions from the multiplayer managers and the data manager. Install
 * registers the one instance with ISimLobby, and Uninstall withdraws it. Each query looks up its
 * manager at the time of the call and gives a neutral answer if there is none, so callers need not
 * know which managers exist. GetPlayer and SetAssigned reach a player through Record, and
 * SetAssigned is the one call that changes a player's record.
 */
#include "multiplayer/OrlSimLobby.h"

#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "multiplayer/OrlGameDirectories.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"

OrlSimLobby& OrlSimLobby::Instance()
{
    static OrlSimLobby lobby;
    return lobby;
}

void OrlSimLobby::Install() { ISimLobby::Install(&Instance()); }

void OrlSimLobby::Uninstall()
{
    // Withdraws only if this instance is still the installed one, so a lobby installed later by
    // someone else stays in place.
    if (ISimLobby::Installed() == &Instance()) ISimLobby::Install(nullptr);
}

OrlPlayerInfo* OrlSimLobby::Record(int32_t index)
{
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    // The index is checked before it reaches IsUserActive. An inactive slot, and a user record of
    // another type through the dynamic_cast, also give null, so callers have a single test to
    // make.
    if (!net || index < 0 || index >= HvNetworkMgr::kMaxUsers || !net->IsUserActive(index)) return nullptr;
    return dynamic_cast<OrlPlayerInfo*>(net->GetUserInfo(index));
}

ISimLobby::Settings OrlSimLobby::GetSettings()
{
    Settings s;
    OrlStateMgr* state = OrlStateMgr::Existing();
    const OrlGameInfo* info = state ? state->GetGameInfo() : nullptr;
    // Without a game record the caller gets the settings as default constructed.
    if (!info) return s;
    s.lobbyConfig = static_cast<int32_t>(info->lobbyConfig);
    // The record counts companies from 1 and the lobby from 0, so platoonCompanies[1] lands in
    // platoonTeams[0]. Entry 0 of the record is not passed on.
    for (int32_t k = 1; k <= 4; ++k) s.platoonTeams[k - 1] = static_cast<int32_t>(info->platoonCompanies[k]);
    s.kitRestrictionName = info->kitRestrictionFile;
    s.randomInsertion = info->randomZones;
    s.fillWithActors = info->aiBackup;
    s.reassignPlayers = info->randomTeams;
    s.coopCompanyText = info->mGameName;
    return s;
}

int32_t OrlSimLobby::GetMaxPlayerIndex()
{
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    const int32_t highest = net ? net->GetHighestUserIndex() : -1;
    // The result is an index, not a count, and stays below kMaxUsers. With no network manager it
    // is -1, so a loop from 0 up to it runs zero times.
    return highest < HvNetworkMgr::kMaxUsers ? highest : HvNetworkMgr::kMaxUsers - 1;
}

bool OrlSimLobby::IsPlayerSlotUsed(int32_t index)
{
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    return net && index >= 0 && index < HvNetworkMgr::kMaxUsers && net->IsUserActive(index);
}

bool OrlSimLobby::GetPlayer(int32_t index, Player& out)
{
    const OrlPlayerInfo* record = Record(index);
    // On false, out is left untouched.
    if (!record) return false;
    out.playerNumber = record->systemID;
    out.playerName = record->username;
    // The lobby's names sit one level off those of the rules manager: its platoon is teams[0],
    // which the rules manager calls the company, and its team is teams[1].
    out.platoon = record->teams[0];
    out.team = record->teams[1];
    out.member = record->teams[2];
    out.assigned = record->assigned;
    out.observer = record->observer;
    out.kitFile = record->kitFile;
    out.actorFile = record->actorFile;
    return true;
}

void OrlSimLobby::SetAssigned(int32_t index, bool assigned)
{
    if (OrlPlayerInfo* record = Record(index)) record->assigned = assigned ? 1 : 0;
}

int32_t OrlSimLobby::GetLocalPlayer()
{
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetLocalPlayer() : 0;
}

int32_t OrlSimLobby::GetPlatoonLeader(int32_t platoon)
{
    // The lobby's platoon is the record's first team number, which the
    // leader votes are tallied by.
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    // -1 stands for no votes as well as for no rules manager. In single player TallyLeaderVotes
    // answers with the local player.
    return rules ? rules->TallyLeaderVotes(platoon) : -1;
}

bool OrlSimLobby::IsMissionSelected()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    // In a multiplayer state only the game record decides; a missing record means no mission, and
    // the data manager is not asked.
    if (state && state->IsLevel2_2or3()) {
        const OrlGameInfo* info = state->GetGameInfo();
        return info && info->missionIndex != OrlGameSettings::kNoIndex;
    }
    // Single player: the mission the data manager names as the current one.
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data && data->GetCurrentMission()->name.Length() > 0;
}

bool OrlSimLobby::IsMultiplayerGame()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    return state && state->IsLevel2_2or3();
}

HvString OrlSimLobby::GetOrganisationFolder()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    // A dynamic_cast of a null pointer gives null again, so the one test below covers a missing
    // state manager, missing directories and directories of another type.
    const auto* folders = state ? dynamic_cast<const OrlGameDirectories*>(state->GetDirectories()) : nullptr;
    return folders ? folders->GetTempFolder() : HvString();
}
