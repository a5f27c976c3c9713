// Server access (the right of one player at a time to change the settings),
// the mission lock and the vote to kick.
#include "multiplayer/OrlRulesMgr.h"

#include "data/GameTypeFile.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

// A null record gives an empty string, so a caller can append the name to a text without testing
// whether the player still has a record.
HvWString NameOf(const OrlPlayerInfo* record)
{
    return HvWString(record ? record->username.CStr() : "");
}

// The file name of a path, without its folders.
HvString BaseName(const char* path)
{
    // base moves behind each separator in turn and ends behind the last one: "a/b\c.mis" gives
    // "c.mis". A path without separators comes back whole, and one that ends in a separator gives
    // an empty string. The path must not be null, since the loop reads it at once.
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return HvString(base);
}

// A text id of -1 means the record has no localised text, and the name stored in the record is
// used instead. The test has to come before the cast, which would turn -1 into a huge unsigned id.
HvWString LocalisedOr(int32_t textId, const HvString& stored)
{
    return textId != -1 ? OrlRulesMgr::Text(static_cast<uint32_t>(textId)) : HvWString(stored.CStr());
}

} // namespace

// Answers a request for server access with a 303 to the sender alone when refused, or with an
// announcement and the messages 305 and 300 to everyone when granted. The semaphore is not written
// here; the grant is expressed only by those messages.
void OrlRulesMgr::HandleRequestServerAccess(HvGameMessage* m)
{
    if (!OnlyServer("HandleRequestServerAccess")) return;
    OrlGameInfo* info = Info();
    if (!info) return;
    const HvObject* p = m->GetParam(0);
    const HvString password(p ? p->AsStr() : "");
    const uint8_t sender = m->GetSender();
    // The server's own player skips all three conditions below, so he gets access even while it is
    // switched off or another player holds it.
    const bool serverPlayer = sender == GetGroupPlayer(1);
    const bool matches = PasswordEquals(1, password);
    if (!serverPlayer && !(info->serverAccessAllowed && info->serverSemaphore == kNobody && matches)) {
        int32_t reason = 0;
        // The first failing condition gives the reason: with access switched off and a wrong
        // password the sender gets 3, not 1. A player who already holds the access and asks again
        // gets 2, because the semaphore is then taken.
        if (!info->serverAccessAllowed) reason = 3;
        else if (info->serverSemaphore != kNobody) reason = 2;
        else if (!matches) reason = 1;
        HvGameMessage* refusal = HvGameMessage::Create(303);
        if (!refusal) return;
        refusal->AddParam(HvInt::Create(reason));
        SendTo(refusal, sender);
        return;
    }
    if (OrlPlayerInfo* record = PlayerRecord(sender)) {
        HvWString text = Text(0x26001D4);
        text += NameOf(record);
        Announce(text);
    }
    // Both messages carry the new holder as their one value and go out in this order, 305 before
    // 300. If one can't be created the other is still sent.
    for (uint16_t id : {uint16_t{305}, uint16_t{300}}) {
        HvGameMessage* taken = HvGameMessage::Create(id);
        if (!taken) continue;
        taken->AddParam(HvChar::Create(static_cast<int8_t>(sender)));
        Broadcast(taken);
    }
}

// Takes the access away from a given player and returns true only if he was the holder, so a
// caller can tell whether anything was released. kNoPlayer is turned down before the comparison,
// so it can't match a semaphore that happens to hold that value.
bool OrlRulesMgr::TakeServerAccess(uint8_t player, int32_t reason)
{
    if (!IsServer()) return false;
    const OrlGameInfo* info = Info();
    if (!info || player == OrlGameSettings::kNoPlayer || info->serverSemaphore != player) return false;
    ReleaseServerAccess(player, reason);
    return true;
}

// Only the present holder can give the access back; a request from another sender is dropped
// without an answer. Reason 0 marks a release by the holder's own wish.
void OrlRulesMgr::HandleReleaseServerAccess(HvGameMessage* m)
{
    if (!OnlyServer("HandleReleaseServerAccess")) return;
    OrlGameInfo* info = Info();
    if (!info || m->GetSender() != info->serverSemaphore) return;
    ReleaseServerAccess(m->GetSender(), 0);
}

// Does not check that the player holds the access: both callers compare him with the semaphore
// first, and a new caller has to do the same. The semaphore itself is not written here, only the
// messages go out.
void OrlRulesMgr::ReleaseServerAccess(uint8_t player, int32_t reason)
{
    HvWString text = Text(0x26001d5);
    if (OrlPlayerInfo* record = PlayerRecord(player)) text += NameOf(record);
    Broadcast(Chat(GetGroupPlayer(1), 0, text));
    Broadcast(HvGameMessage::Create(304));
    HvGameMessage* released = HvGameMessage::Create(302);
    if (!released) return;
    released->AddParam(HvChar::Create(static_cast<int8_t>(player)));
    // The length of 302 depends on the reason. Reason 0 sends the player and false; reason 2 sends
    // the player, true and 2. A receiver has to read the boolean before it looks for a third
    // value.
    released->AddParam(HvBool::Create(reason != 0));
    if (reason != 0) released->AddParam(HvInt::Create(reason));
    Broadcast(released);
}

// Turns one request into a load message (383) for the server's side and two index messages (242
// for the mission, 240 for the game type) for everyone. The mission has to resolve to an index
// before anything is sent, so a refused request leaves the present mission and game type as they
// are.
void OrlRulesMgr::HandleRequestToLockMission(HvGameMessage* m)
{
    if (!OnlyServer("HandleRequestToLockMission")) return;
    OrlGameInfo* info = Info();
    if (!info) return;
    if (m->GetSender() != GetGroupPlayer(1) && m->GetSender() != info->serverSemaphore) {
        HvLog::Line("OrlRulesMgr::HandleRequestToLockMission - Server access not granted");
        return;
    }
    const HvObject* p0 = m->GetParam(0);
    const HvObject* p1 = m->GetParam(1);
    if (!p0 || !p1) return;
    // The request may carry a full path, but the lookup and message 383 work with the bare file
    // name.
    const HvString mission = BaseName(p0->AsStr());
    const bool hasGameType = p1->AsBool();
    const HvObject* p2 = m->GetParam(2);
    // If the boolean is true but the third value is absent, the name is empty while hasGameType
    // stays true, so 383 still carries a name field.
    const HvString gameType = hasGameType && p2 ? HvString(p2->AsStr()) : HvString("");
    OrlDataMgr* data = OrlDataMgr::Existing();
    const uint16_t missionIndex = data ? data->FindMissionIndex(mission) : OrlGameSettings::kNoIndex;
    // A mission the data manager does not list would send every peer the
    // "none" index: the requester is told and nothing is loaded.
    if (missionIndex == OrlGameSettings::kNoIndex) {
        HvWString text = Text(0x260023F);
        text += Text(0x26001A5);
        ChatTo(m->GetSender(), text);
        HvLog::Line("OrlRulesMgr::HandleRequestToLockMission - unknown mission ", mission.CStr(), " refused");
        return;
    }

    // Named in the log so that a run (and the lobby's end-to-end test) can
    // tell which mission the rotation moved to.
    HvLog::Line("OrlRulesMgr: mission locked: ", mission.CStr(), hasGameType ? " game type " : "",
                hasGameType ? gameType.CStr() : "");
    HvGameMessage* load = HvGameMessage::Create(383);
    if (load) {
        load->AddParam(HvStr::Create(mission));
        load->AddParam(HvBool::Create(hasGameType));
        if (hasGameType) load->AddParam(HvStr::Create(gameType));
        SendMask(load, HvGameMessage::PlayerMask(1, kRelationLocal));
    }

    // The announcement is made only when the index differs from the one stored in info, so locking
    // the same mission again adds no chat line. Message 242 below is sent in both cases.
    if (missionIndex != info->missionIndex) {
        MissionFile* record = data ? data->GetMission(missionIndex) : nullptr;
        // With a game type the players are told the map's name, without one the mission's name;
        // the text id is chosen to go with it.
        HvWString text = Text(hasGameType ? 0x260023E : 0x260023F);
        if (record)
            text += hasGameType ? LocalisedOr(record->mapNameId, record->mapName)
                                : LocalisedOr(record->missionNameId, record->missionName);
        Announce(text);
    }
    HvGameMessage* missionAssign = HvGameMessage::Create(242);
    if (missionAssign) {
        missionAssign->AddParam(HvUShort::Create(missionIndex));
        Broadcast(missionAssign);
    }

    // Unlike an unknown mission, an unknown game type does not stop the request. It becomes
    // kNoIndex, the same as no game type at all: the announcement then ends with text 0x26001A5
    // and 240 carries the "none" index.
    const uint16_t typeIndex =
        !hasGameType ? OrlGameSettings::kNoIndex : data ? data->FindGameTypeIndex(gameType) : OrlGameSettings::kNoIndex;
    if (typeIndex != info->gameTypeIndex) {
        GameTypeFile* record = typeIndex != OrlGameSettings::kNoIndex && data ? data->GetGameType(typeIndex) : nullptr;
        HvWString text = Text(0x260023D);
        text += record ? LocalisedOr(record->nameId, record->nameText) : Text(0x26001A5);
        Announce(text);
    }
    HvGameMessage* typeAssign = HvGameMessage::Create(240);
    if (typeAssign) {
        typeAssign->AddParam(HvUShort::Create(typeIndex));
        Broadcast(typeAssign);
    }

    if (info->lobbyConfig == 2 && !HasSelectedGameType()) SendLeaveAssignmentsForCompanyOne();
}

// Has two outcomes for the same request: the access holder and the server's player kick at once,
// while for anyone else a vote is opened. An unknown name ends the request without an answer.
void OrlRulesMgr::HandleVoteToKickRequest(HvGameMessage* m)
{
    if (!OnlyServer("HandlePlayerVotingRequest")) return;
    OrlStateMgr* state = OrlStateMgr::Existing();
    OrlGameInfo* info = Info();
    if (!info || !state || state->GetReadyCheckFlag()) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const HvString name(p->AsStr());
    const std::vector<OrlPlayerInfo*> records = PlayerRecords();
    OrlPlayerInfo* target = nullptr;
    int32_t matches = 0;
    for (OrlPlayerInfo* record : records)
        if (record->username == name && static_cast<uint8_t>(record->systemID) != GetGroupPlayer(1)) {
            target = record;
            ++matches;
        }
    if (!target) return;
    // Names are kept unique (the name request refuses a taken one); should two
    // players still share one, a kick by that name could hit either: refused.
    if (matches > 1) {
        HvLog::Line("OrlRulesMgr::HandlePlayerVotingRequest - more than one player named ", name.CStr(), " - ignoring");
        return;
    }
    const int8_t id = target->systemID;
    // The & 63 keeps the shift inside the 64-bit mask, since shifting by 64 or more is undefined.
    // Player 5 gives the bit 0x20.
    const uint64_t serverBit = uint64_t{1} << (GetGroupPlayer(1) & 63);
    if (m->GetSender() == info->serverSemaphore || m->GetSender() == GetGroupPlayer(1)) {
        HvGameMessage* kick = HvGameMessage::Create(307);
        if (kick) {
            kick->AddParam(HvChar::Create(id));
            SendMask(kick, serverBit | (uint64_t{1} << (static_cast<uint8_t>(id) & 63)));
        }
        // A running vote about this same player has lost its purpose and is ended with 311. A vote
        // about somebody else goes on.
        if (info->voteToKickActive && info->voteToKickPlayer == static_cast<uint8_t>(id)) Broadcast(HvGameMessage::Create(311));
        return;
    }
    HvGameStateMgr* engine = HvGameStateMgr::Existing();
    // Flag 0x20 is the dedicated server's start flag. Such a server's player is not offered a
    // vote.
    const bool skipServer = engine && engine->HasFlags(0x20);
    // Each player's 312 names that player: its handler marks the record of
    // the player it names as one who may vote, so a 312 naming the target
    // to everyone would let the target alone vote on his own kick.
    for (OrlPlayerInfo* record : records) {
        if (skipServer && static_cast<uint8_t>(record->systemID) == GetGroupPlayer(1)) continue;
        HvGameMessage* eligible = HvGameMessage::Create(312);
        if (!eligible) continue;
        eligible->AddParam(HvChar::Create(record->systemID));
        eligible->AddParam(HvBool::Create(true));
        // The 312 goes to the server as well as to the player it names, because
        // HandleRegisterVoteRequest tests the eligible mark on the server's own record.
        SendMask(eligible, serverBit | (uint64_t{1} << (static_cast<uint8_t>(record->systemID) & 63)));
    }
    HvLog::Line("OrlRulesMgr: player ", static_cast<int32_t>(m->GetSender()), " opened a vote to kick player ",
                static_cast<int32_t>(id));
    HvWString text = Text(0x26001D3);
    text += NameOf(target);
    Announce(text);
    // The vote is opened last, after the 312 messages have been sent, so that the right to vote is
    // handed out before 310 invites anyone to use it.
    HvGameMessage* open = HvGameMessage::Create(310);
    if (!open) return;
    open->AddParam(HvChar::Create(id));
    open->AddParam(HvStr::Create(name));
    Broadcast(open);
}

void OrlRulesMgr::HandleRegisterVoteRequest(HvGameMessage* m)
{
    if (!OnlyServer("HandleRegisterVoteRequest")) return;
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const int8_t voter = p->AsChar();
    // The voter named in the message has to be its sender, so no player can cast a vote in
    // another's name.
    if (m->GetSender() != static_cast<uint8_t>(voter)) return;
    OrlPlayerInfo* record = PlayerRecord(voter);
    OrlGameInfo* info = Info();
    // A vote counts only while one is open and only from a player marked eligible through a 312;
    // the rest are logged and dropped.
    if (!record || !record->eligible || !info || !info->voteToKickActive) {
        HvLog::Line("OrlRulesMgr::HandleRegisterVoteRequest - Cannot accept vote - ignoring");
        return;
    }
    HvGameMessage* counted = HvGameMessage::Create(314);
    if (!counted) return;
    const HvObject* choice = m->GetParam(1);
    HvLog::Line("OrlRulesMgr: vote ", choice ? choice->AsInt() : -1, " of player ", static_cast<int32_t>(voter),
                " counted");
    // The request's values are passed on unchanged, so 314 has the same layout: the voter first,
    // then his choice. The choice read above serves only the log, where -1 stands for a missing
    // one.
    counted->AppendParams(*m);
    SendMask(counted, (uint64_t{1} << (GetGroupPlayer(1) & 63)) | (uint64_t{1} << (static_cast<uint8_t>(voter) & 63)));
}
