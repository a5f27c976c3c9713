/*
 * Keeps the rules state of a mission (team records, result, flags, time limit) and changes it in
 * answer to game messages. RegisterHandlers() ties message ids to members. Requests to create or
 * update a team record are taken up by the server, which broadcasts a second message; the handler
 * of that one makes the change wherever it arrives. Records sit in a slot table and are found
 * through a hash index, whose key joins two bytes. ResetMission() puts the per-mission state back
 * between missions.
 */
#include "multiplayer/OrlRulesMgr.h"

#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlSimLobby.h"
#include "multiplayer/OrlStateMgr.h"
#include "multiplayer/OrlUnitInfo.h"
#include "framework/HvMessageOrigin.h"
#include "script/OrlScriptMgr.h"

#include <cmath>

namespace {
// The origin table's check of a team record's update: the slot's owner.
int32_t TeamRecordOwner(int32_t slot)
{
    // Asks for the existing manager and not GetInstance(), so that a lookup does not create one.
    // With no manager the slot has no owner, -1.
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->TeamRecordOwner(slot) : -1;
}
} // namespace

OrlRulesMgr* OrlRulesMgr::GetInstance()
{
    // s_instance is still null while the constructor runs, so nothing the constructor calls may
    // come back to GetInstance(): that would start a second manager.
    if (!s_instance) s_instance = new OrlRulesMgr();
    return s_instance;
}

OrlRulesMgr::OrlRulesMgr()
{
    HvGameRulesMgr::Publish(this);
    // The simulation's organisation builders read the lobby through it.
    OrlSimLobby::Install();
    // The leading :: picks the free function above. Inside the class the plain name finds the
    // member TeamRecordOwner, which needs an object and does not fit a plain function pointer.
    HvMessageOrigin::SetRecordLookup(&::TeamRecordOwner);
}

int32_t OrlRulesMgr::TeamRecordOwner(int32_t slot) const
{
    // The range test has to stand first, since the other two index slots_. A slot outside the
    // table and an empty one both give -1.
    return slot >= 0 && slot < kTeamRecordSlots && slots_[slot] ? slots_[slot]->GetOwner() : -1;
}

OrlRulesMgr::~OrlRulesMgr()
{
    for (int32_t i = 0; i < kTeamRecordSlots; ++i) ReleaseSlot(i);
    ClearOrganisation();
    // Each global registration is withdrawn only if it is still this manager's, so destroying one
    // manager does not take away what another has published since.
    if (HvGameRulesMgr::Existing() == this) HvGameRulesMgr::Publish(nullptr);
    if (s_instance == this) {
        s_instance = nullptr;
        OrlSimLobby::Uninstall();
        if (HvMessageOrigin::GetRecordLookup() == &::TeamRecordOwner) HvMessageOrigin::SetRecordLookup(nullptr);
    }
}

int32_t OrlRulesMgr::Initialize(const char* name, int8_t mode, uint32_t version, uint32_t extra)
{
    // The base goes first; its error code is passed on unchanged and the slots are then left
    // alone. After a success the table is emptied, so a repeated call also starts without team
    // records.
    const int32_t r = HvGameRulesMgr::Initialize(name, mode, version, extra);
    if (r != 0) {
        if (HvLog* log = HvLog::Get()) {
            *log << "OrlRulesMgr: Could not initialize HvGameRulesMgr\n";
            log->Flush();
        }
        return r;
    }
    for (int32_t i = 0; i < kTeamRecordSlots; ++i) ReleaseSlot(i);
    return 0;
}

// --- Shared helpers ---

OrlGameInfo* OrlRulesMgr::Info()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetGameInfo() : nullptr;
}

OrlPlayerInfo* OrlRulesMgr::PlayerRecord(int32_t player)
{
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    return net ? net->FindPlayerInfo(player) : nullptr;
}

// Collects the game records of the user slots. dynamic_cast gives null for an empty slot and for a
// record of another class, and both are skipped, so a position in the list is not a player index:
// with users 0 and 2 present, user 2 stands at position 1. The pointers are borrowed from the
// network manager and must not be deleted.
std::vector<OrlPlayerInfo*> OrlRulesMgr::PlayerRecords()
{
    std::vector<OrlPlayerInfo*> out;
    OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    if (!net) return out;
    const int32_t last = net->GetHighestUserIndex();
    for (int32_t i = 0; i <= last && i < HvNetworkMgr::kMaxUsers; ++i)
        if (auto* info = dynamic_cast<OrlPlayerInfo*>(net->GetUserInfo(i))) out.push_back(info);
    return out;
}

bool OrlRulesMgr::IsMultiplayerMode()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state && state->IsLevel2_2or3();
}

bool OrlRulesMgr::IsSinglePlayerMode()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // With no state manager the game counts as single-player and not as multiplayer. The two
    // functions test different levels, so neither may be replaced by the negation of the other.
    return !state || state->IsLevel2_1();
}

float OrlRulesMgr::GameTime()
{
    return HvClock::GetInstance()->gameTime;
}

HvWString OrlRulesMgr::Text(uint32_t id)
{
    HvStrMgr* strings = HvStrMgr::Get();
    if (strings) return strings->GetText(id);
    static const HvWString empty(u""); // shared: a copy only counts a reference
    return empty;
}

// Uses up the caller's reference, even when there is no router to post to, so m must not be
// touched after the call. Null is accepted, which lets the result of Chat() be passed straight in.
// SendMask() and SendTo() follow the same rule.
void OrlRulesMgr::Broadcast(HvGameMessage* m)
{
    if (!m) return;
    m->SetRecipients(HvGameMessage::PlayerMask(1, kRelationMembers));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
    m->Release();
}

void OrlRulesMgr::SendMask(HvGameMessage* m, uint64_t mask)
{
    if (!m) return;
    m->SetRecipients(mask);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
    m->Release();
}

void OrlRulesMgr::SendTo(HvGameMessage* m, uint8_t player)
{
    if (!m) return;
    // One bit per player: player 3 gives mask 8. Shifting a 64-bit value by 64 or more is
    // undefined, so a higher number gets an empty mask instead.
    m->SetRecipients(player < 64 ? uint64_t{1} << player : 0);
    // Post() and not PostIfLocalRole(): a message to a single player does not pass through the
    // role condition that the two senders above use.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

HvGameMessage* OrlRulesMgr::Chat(uint8_t speaker, uint8_t kind, const HvWString& text)
{
    // The order speaker, kind, text, closing zero is the message's form and must stay. A speaker
    // above 127 turns negative in the signed byte: 255 goes in as -1.
    HvGameMessage* m = HvGameMessage::Create(90);
    if (!m) return nullptr;
    // Every byte an HvChar, as a chat line's form has them: the chat store
    // and the relay read the kind and the last byte as signed characters.
    m->AddParam(HvChar::Create(static_cast<int8_t>(speaker)));
    m->AddParam(HvChar::Create(static_cast<int8_t>(kind)));
    m->AddParam(HvUIStr::Create(text));
    m->AddParam(HvChar::Create(int8_t{0}));
    return m;
}

void OrlRulesMgr::Announce(const HvWString& text) const
{
    Broadcast(Chat(GetLocalPlayer(), 0, text));
}

void OrlRulesMgr::ShowLocalLine(int8_t kind, const HvWString& text) const
{
    // Takes the same four parameters as the chat line built by Chat(), but under id 89, and goes
    // to the local player alone.
    HvGameMessage* m = HvGameMessage::Create(89);
    if (!m) return;
    m->AddParam(HvChar::Create(static_cast<int8_t>(GetLocalPlayer())));
    m->AddParam(HvChar::Create(kind));
    m->AddParam(HvUIStr::Create(text));
    m->AddParam(HvChar::Create(int8_t{0}));
    SendTo(m, GetLocalPlayer());
}

void OrlRulesMgr::ChatTo(uint8_t player, const HvWString& text) const
{
    SendTo(Chat(GetLocalPlayer(), 1, text), player);
}

void OrlRulesMgr::SendTeamAssignment(int8_t player, int32_t company, int32_t platoon, int32_t team)
{
    HvGameMessage* m = HvGameMessage::Create(254);
    if (!m) return;
    m->AddParam(HvChar::Create(player));
    m->AddParam(HvInt::Create(company));
    m->AddParam(HvInt::Create(platoon));
    m->AddParam(HvInt::Create(team));
    Broadcast(m);
}

void OrlRulesMgr::BroadcastCopy(const HvGameMessage* request)
{
    // An answer has the id of its request plus one, so a copy of request 233 goes out as 234 with
    // the same parameters. It fits only requests whose answer follows that numbering and parameter
    // order.
    HvGameMessage* m = HvGameMessage::Create(static_cast<uint16_t>(request->GetId() + 1));
    if (!m) return;
    m->AppendParams(*request);
    Broadcast(m);
}

bool OrlRulesMgr::OnlyServer(const char* handler)
{
    // Having no published rules manager counts as not being the server. The refusal is logged
    // under the handler's name, and the caller has to stop on false.
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    if (rules && rules->IsServer()) return true;
    HvLog::Line("OrlRulesMgr::", handler, " - Only server should handle this");
    return false;
}

bool OrlRulesMgr::MaySpeakFor(const HvGameMessage* m, int8_t player) const
{
    // True when the message comes from the player concerned or from the player that
    // GetGroupPlayer(1) names. The cast brings the signed player number into the unsigned range of
    // the sender.
    return m->GetSender() == static_cast<uint8_t>(player) || m->GetSender() == GetGroupPlayer(1);
}

// --- Registration ---

namespace {

using Handler = void (OrlRulesMgr::*)(HvGameMessage*);

// One row of the table below. Several ids may share a handler, which can then tell them apart by
// GetId(), as the two flag handlers do.
struct Registration {
    uint16_t id;
    Handler handler;
};

void Ignore(HvGameMessage*) {}

} // namespace

int32_t OrlRulesMgr::RegisterHandlers()
{
    // An error from the base ends the registration before any handler of this class is added.
    const int32_t r = HvGameRulesMgr::RegisterHandlers();
    if (r != 0) return r;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Without a router the result is still 0, although none of the handlers below is registered.
    if (!router) return 0;
    // 421 and 56 belong to the rules manager with an empty handler: nothing
    // would change with them registered, so they are left out.
    static const Registration kTable[] = {
        {32, &OrlRulesMgr::HandleFlagToggle},
        {33, &OrlRulesMgr::HandleFlagToggle},
        {34, &OrlRulesMgr::HandleFlagToggle},
        {35, &OrlRulesMgr::HandleFlagToggle},
        {454, &OrlRulesMgr::HandleFlagSet},
        {445, &OrlRulesMgr::HandleFlagSet},
        {122, &OrlRulesMgr::HandleMissionReset},
        {127, &OrlRulesMgr::HandleTeamRecordCreateRequest},
        {128, &OrlRulesMgr::HandleTeamRecordCreate},
        {131, &OrlRulesMgr::HandleTeamRecordDelete},
        {132, &OrlRulesMgr::HandleTeamRecordUpdateRequest},
        {133, &OrlRulesMgr::HandleTeamRecordUpdate},
        {99, &OrlRulesMgr::HandlePasswordLookup},
        {37, &OrlRulesMgr::HandleStateChange},
        {212, &OrlRulesMgr::HandleResult},
        {213, &OrlRulesMgr::HandleResultLocked},
        {382, &OrlRulesMgr::HandleResetObjectives},
        {435, &OrlRulesMgr::HandleAddObjective},
        {436, &OrlRulesMgr::HandleRemoveObjective},
        {437, &OrlRulesMgr::HandleCompleteObjective},
        {438, &OrlRulesMgr::HandleFailObjective},
        {447, &OrlRulesMgr::HandleAddTriple},
        {214, &OrlRulesMgr::HandleRulesFile},
        {233, &OrlRulesMgr::HandleMaxPlayersRequest},
        {235, &OrlRulesMgr::HandlePasswdReqdRequest},
        {237, &OrlRulesMgr::HandleThreatIndicatorRequest},
        {243, &OrlRulesMgr::HandleLobbyConfigRequest},
        {245, &OrlRulesMgr::HandleActiveModRequest},
        {247, &OrlRulesMgr::HandleGameTimeLimitRequest},
        {249, &OrlRulesMgr::HandleRespawnTypeRequest},
        {251, &OrlRulesMgr::HandlePlatoonCompanyRequest},
        {278, &OrlRulesMgr::HandlePlayerVotingRequest},
        {384, &OrlRulesMgr::HandleRequestToLockMission},
        {290, &OrlRulesMgr::HandleIFFRequest},
        {292, &OrlRulesMgr::HandlePlayerReadyRequest},
        {260, &OrlRulesMgr::HandleAutoStartRequest},
        {262, &OrlRulesMgr::HandleSetupTimeRequest},
        {324, &OrlRulesMgr::HandleAfterActionTimeRequest},
        {264, &OrlRulesMgr::HandleDifficultyRequest},
        {266, &OrlRulesMgr::HandleRespawnCountRequest},
        {268, &OrlRulesMgr::HandleRandomZonesRequest},
        {270, &OrlRulesMgr::HandleAllowObserversRequest},
        {320, &OrlRulesMgr::HandleAllowAutoTargetRequest},
        {322, &OrlRulesMgr::HandleHeartbeatOnRequest},
        {272, &OrlRulesMgr::HandleArcadeModeRequest},
        {274, &OrlRulesMgr::HandleAIBackupRequest},
        {276, &OrlRulesMgr::HandleRandomTeamsRequest},
        {288, &OrlRulesMgr::HandleKitRestrictRequest},
        {298, &OrlRulesMgr::HandleVoteToKickRequest},
        {308, &OrlRulesMgr::HandleMapScriptModsRequest},
        {299, &OrlRulesMgr::HandleRequestServerAccess},
        {301, &OrlRulesMgr::HandleReleaseServerAccess},
        {255, &OrlRulesMgr::HandleRequestKit},
        {257, &OrlRulesMgr::HandleRequestActor},
        {253, &OrlRulesMgr::HandleRequestTeamAssignment},
        {282, &OrlRulesMgr::HandleRequestPlatoonLeaderVote},
        {284, &OrlRulesMgr::HandleRequestObserverMode},
        {315, &OrlRulesMgr::HandleRequestPlayerNameUpdate},
        {313, &OrlRulesMgr::HandleRegisterVoteRequest},
        {67, &OrlRulesMgr::HandleMissionStart},
        {141, &OrlRulesMgr::HandleAddCompany},
        {142, &OrlRulesMgr::HandleAddPlatoon},
        {143, &OrlRulesMgr::HandleAddFireTeam},
        {144, &OrlRulesMgr::HandleAddMemberEntry},
        {145, &OrlRulesMgr::HandleAddCompanyEntry},
        {296, &OrlRulesMgr::HandleCompanyNumbers},
        {460, &OrlRulesMgr::HandleSetCompanyValue},
        {241, &OrlRulesMgr::HandleUpdatePlatoonLeader},
        {343, &OrlRulesMgr::HandleIncCompanyRespawns},
        {451, &OrlRulesMgr::HandlePlayerDown},
        {22, &OrlRulesMgr::HandlePlayerBack},
        {411, &OrlRulesMgr::HandleMemberOutOfAction},
        {430, &OrlRulesMgr::HandleMemberSecondFlag},
        {443, &OrlRulesMgr::HandleVehicleOutOfAction},
        {29, &OrlRulesMgr::HandleFireTeamIndices},
        {376, &OrlRulesMgr::HandleMissionEntry},
        {50, &OrlRulesMgr::HandleRecording},
        {51, &OrlRulesMgr::HandleRecording},
        {55, &OrlRulesMgr::HandlePlaybackStarted},
        {57, &OrlRulesMgr::HandlePlaybackStopped},
        {58, &OrlRulesMgr::HandlePlaybackStopped},
    };
    (void)&Ignore;
    // Each row gets its own handler object holding a pointer to this manager, so the manager must
    // stay alive for as long as the router may call them.
    for (const Registration& reg : kTable)
        router->RegisterProcessor(reg.id, new HvGameMessageHandler<OrlRulesMgr>(this, reg.handler), 0, true);
    return 0;
}

// --- Flags ---

void OrlRulesMgr::HandleFlagToggle(HvGameMessage* m)
{
    // Maps ids 32 to 35 to flags 0 to 3: message 34 flips flags_[2]. A new toggle needs a
    // neighbouring id and a wider range test below, not just a row in the table.
    const int32_t i = m->GetId() - 32;
    if (i >= 0 && i < 4) flags_[i] = flags_[i] ? 0 : 1;
}

void OrlRulesMgr::HandleFlagSet(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    // A missing parameter reads as off. Unlike the toggles, these messages set a definite state,
    // so receiving one twice does no more than receiving it once.
    const uint8_t on = p && p->AsBool() ? 1 : 0;
    if (m->GetId() == 454) flags_[kMissionEnd] = on;
    if (m->GetId() == 445) flags_[kScript] = on;
}

// --- Per frame ---

void OrlRulesMgr::Update()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    OrlGameInfo* info = Info();
    // A limit of zero or below means no limit. timeLimitReached_ makes the script call happen once
    // per mission, until ResetMission() clears it.
    if (state && state->IsLevel3_6() && state->IsLevel2_2or3() && info && info->gameTimeLimit > 0.0f &&
        !timeLimitReached_) {
        const float limit = std::trunc(info->gameTimeLimit);
        // The limit loses its fraction and must be exceeded, not just met: with 600.9 it becomes
        // 600, so an elapsed time of 600.0 does nothing and 600.1 triggers.
        if (limit < GameTime() - missionStart_) {
            if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->OnTimeLimitReached();
            // Set whether or not a script manager was there to be told, so one that appears later
            // gets no belated call.
            timeLimitReached_ = 1;
        }
    }
    HvGameRulesMgr::Update();
}

// --- Mission reset ---

void OrlRulesMgr::HandleMissionReset(HvGameMessage*)
{
    ResetMission();
}

void OrlRulesMgr::ResetMission()
{
    // Has to come before the assignments below, which overwrite the code and detail that
    // previousResult_ is meant to keep.
    previousResult_ = result_;
    ClearOrganisation();
    result_.detail = -1;
    result_.code = 0;
    timeLimitReached_ = 0;
    // Opens the result again: until this point a code set by message 213 cannot be changed by
    // message 212.
    resultLocked_ = 0;
    for (uint8_t& f : flags_) f = 0;
    missionValues_[0] = missionValues_[1] = 0;
    companyEntriesApplied_ = 0;
    triples_.clear();
    rulesFile_ = "";
    downMask_ = 0;
    observerMask_ = 0;
    timeOffset_ = 0.0f;
}

void OrlRulesMgr::OnGameCleared(HvGameMessage* m)
{
    // This class's state is cleared before the base handles the message, so the base already meets
    // a reset mission.
    ResetMission();
    HvGameRulesMgr::OnGameCleared(m);
}

// --- Team records ---

void OrlRulesMgr::ReleaseSlot(int32_t slot)
{
    // Does nothing for a slot out of range or already empty, so callers may release without
    // looking first. The pointer is set to null because that is how the rest of the class
    // recognises a free slot.
    if (slot < 0 || slot >= kTeamRecordSlots || !slots_[slot]) return;
    slots_[slot]->Release();
    slots_[slot] = nullptr;
}

// Returns the slot stored for a key, or -1 if there is none. The key must not be negative, since
// key % 16 is used as an index; TeamKey() sees to that.
int16_t OrlRulesMgr::LookUpKey(int32_t key) const
{
    if (key == kNoKey) {
        HvLog::Line("HvHashtable::Get() called with null key");
        return -1;
    }
    for (const auto& node : index_[key % 16])
        if (node.first == key) return node.second;
    return -1;
}

void OrlRulesMgr::IndexTeamRecord(int32_t key, int16_t slot)
{
    if (key == kNoKey) {
        HvLog::Line("HvHashtable::Add() called with null key");
        return;
    }
    auto& bucket = index_[key % 16];
    // A key that is already there gets its slot replaced in place, so each key has one node and
    // LookUpKey() cannot meet an older entry behind it.
    for (auto& node : bucket)
        if (node.first == key) {
            node.second = slot;
            return;
        }
    bucket.insert(bucket.begin(), {key, slot});
}

namespace {
// A team record's values travel as game messages (134-136, 377, 378) carried
// as parameters; any other value is not one of them.
void ApplyTeamValue(OrlUnitInfo& record, const HvObject* value)
{
    // The type id test is what makes the static_cast valid, and it also has to come after the null
    // test.
    if (value && value->GetTypeId() == HvGameMessage::kTypeId)
        record.HandleMessage(*static_cast<const HvGameMessage*>(value));
}

// First byte times 256 plus the owner, as the 16-bit key: first byte -1 with
// owner 255 is the null key 65535.
int32_t TeamKey(int8_t first, uint8_t owner)
{
    // The cast wraps negative sums into 0 to 65535: first 3 with owner 2 gives 770, while first -2
    // with owner 5 gives -507, stored as 65029. Because 256 is a multiple of 16, the bucket
    // depends on the owner alone: 770 falls in bucket 2 and 65029 in bucket 5.
    return static_cast<uint16_t>(first * 256 + owner);
}
} // namespace

int16_t OrlRulesMgr::FindTeamRecordSlot(int8_t first, uint8_t second) const
{
    return LookUpKey(TeamKey(first, second));
}

OrlUnitInfo* OrlRulesMgr::GetTeamRecord(int8_t first, uint8_t second) const
{
    return GetTeamRecordBySlot(FindTeamRecordSlot(first, second));
}

OrlUnitInfo* OrlRulesMgr::GetTeamRecordBySlot(int32_t slot) const
{
    // Accepts the -1 of a failed key lookup and turns it into null, which is why GetTeamRecord()
    // can chain the two calls without a test. The table keeps its reference, so the pointer is
    // good only until the slot is released or refilled.
    return slot >= 0 && slot < kTeamRecordSlots ? slots_[slot] : nullptr;
}

OrlUnitInfo* OrlRulesMgr::GetLocalTeamRecord() const
{
    return GetTeamRecord(static_cast<int8_t>(GetLocalPlayer()), 0);
}

void OrlRulesMgr::GetLocalTeamRecordSlots(int16_t* slots, int32_t& count, int32_t max) const
{
    count = 0;
    // The server goes through the whole table by owner and may report several slots, at most max.
    // Elsewhere a single key lookup is made.
    if (IsServer()) {
        for (int32_t i = 0; i < kTeamRecordSlots && count < max; ++i)
            if (slots_[i] && slots_[i]->GetOwner() == GetLocalPlayer()) slots[count++] = static_cast<int16_t>(i);
        return;
    }
    if (max < 1) return;
    slots[0] = FindTeamRecordSlot(0, GetLocalPlayer());
    // The count is 1 even when the lookup found nothing; slots[0] is then -1, so callers have to
    // check the value as well as the count.
    count = 1;
}

void OrlRulesMgr::HandleTeamRecordCreateRequest(HvGameMessage* m)
{
    // The first two parameters are the key's first byte and the owner. Anything from index 2 on is
    // a value for the new record.
    if (!IsServer() || m->GetParamCount() < 2) return;
    const int8_t first = m->GetParam(0)->AsChar();
    const uint8_t owner = m->GetParam(1)->AsUChar();
    int32_t slot = 0;
    while (slot < kTeamRecordSlots && slots_[slot]) ++slot;
    // With the table full the request is dropped, and no message tells the requester.
    if (slot == kTeamRecordSlots) return;
    // The server does not fill the slot here. It only chooses the number, and message 128 creates
    // the record, so that all receivers put it in the same slot.
    HvGameMessage* create = HvGameMessage::Create(128);
    if (!create) return;
    create->AddParam(HvUShort::Create(static_cast<uint16_t>(slot)));
    create->AddParam(HvChar::Create(first));
    create->AddParam(HvUChar::Create(owner));
    Broadcast(create);
    if (m->GetParamCount() > 2) {
        // The extra values follow as an update request, posted after the create message because an
        // update for an empty slot is dropped. Message 132 is handled by the server, which passes
        // it on to the others as 133.
        HvGameMessage* update = HvGameMessage::Create(132);
        if (!update) return;
        update->AddParam(HvUShort::Create(static_cast<uint16_t>(slot)));
        for (int32_t i = 2; i < m->GetParamCount(); ++i) {
            HvObject* p = m->GetParam(i);
            // The parameter still belongs to the request, so the second message needs a reference
            // of its own.
            p->AddRef();
            update->AddParam(p);
        }
        SendMask(update, HvGameMessage::PlayerMask(1, kRelationLocal));
    }
}

void OrlRulesMgr::HandleTeamRecordCreate(HvGameMessage* m)
{
    if (m->GetParamCount() < 3) return;
    // Read as unsigned, so a single comparison with the table size covers the whole range.
    const uint16_t slot = m->GetParam(0)->AsUShort();
    const int8_t first = m->GetParam(1)->AsChar();
    const uint8_t owner = m->GetParam(2)->AsUChar();
    // A slot the table does not have is refused: it comes from the network.
    if (slot >= kTeamRecordSlots) return;
    // A record already in the slot is released first; overwriting the pointer would lose its
    // reference.
    ReleaseSlot(slot);
    auto* record = new OrlUnitInfo();
    slots_[slot] = record;
    record->SetId(slot);
    for (int32_t i = 3; i < m->GetParamCount(); ++i) ApplyTeamValue(*record, m->GetParam(i));
    // Set after the carried values, so the owner named in the message stands whatever they did.
    // The index is keyed with the same owner, and the two have to agree.
    record->SetOwner(owner);
    IndexTeamRecord(TeamKey(first, owner), static_cast<int16_t>(slot));
}

void OrlRulesMgr::HandleTeamRecordDelete(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    // Checks only the upper end, as the number is unsigned. A delete for an empty slot passes
    // through ReleaseSlot() without effect.
    if (p && p->AsUShort() < kTeamRecordSlots) ReleaseSlot(p->AsUShort());
}

void OrlRulesMgr::HandleTeamRecordUpdateRequest(HvGameMessage* m)
{
    if (!IsServer()) return;
    const HvObject* p = m->GetParam(0);
    if (!p || p->AsUShort() >= kTeamRecordSlots) return;
    HvGameMessage* update = HvGameMessage::Create(133);
    if (!update) return;
    // Copies all parameters including the slot number at index 0, where HandleTeamRecordUpdate()
    // expects it. The slot may be empty here; that is tested when the update is applied.
    update->AppendParams(*m);
    Broadcast(update);
}

void OrlRulesMgr::HandleTeamRecordUpdate(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    if (!p || p->AsUShort() >= kTeamRecordSlots) return;
    OrlUnitInfo* record = slots_[p->AsUShort()];
    // An update for an empty slot (a delete overtook it) has nothing to apply to.
    if (!record) {
        HvLog::Line("OrlRulesMgr: team record update for an empty slot dropped");
        return;
    }
    // Runs from the last parameter down to index 1, so where two values set the same thing the one
    // nearer the front wins. Index 0 is the slot number and not a value.
    for (int32_t i = m->GetParamCount() - 1; i >= 1; --i) ApplyTeamValue(*record, m->GetParam(i));
}

// --- Result ---

void OrlRulesMgr::HandleResult(HvGameMessage* m)
{
    if (m->GetParamCount() < 3) return;
    // The lock protects the code alone. After a 213 with code 2, a 212 carrying code 1 and detail
    // 4 leaves code 2 but sets detail 4 and its own text.
    if (!resultLocked_) result_.code = m->GetParam(0)->AsInt();
    result_.detail = m->GetParam(1)->AsInt();
    result_.text = m->GetParam(2)->AsStr();
    resultSet_ = 1;
    // On whose word the mission's result stands.
    HvLog::Line("OrlRulesMgr: result ", result_.code, " detail ", result_.detail, " on message 212 from player ",
                int32_t(m->GetSender()));
}

void OrlRulesMgr::HandleResultLocked(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    // Written without asking for the lock, so a later 213 replaces the code of an earlier one.
    // Detail and text stay as they were.
    result_.code = p->AsInt();
    resultLocked_ = 1;
    resultSet_ = 1;
    HvLog::Line("OrlRulesMgr: result ", result_.code, " locked on message 213 from player ", int32_t(m->GetSender()));
}

// --- Password lookup ---

void OrlRulesMgr::HandlePasswordLookup(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const int8_t kind = p->AsChar();
    // The kind is a signed byte and comes from the message, so both ends are tested before it is
    // cast and used to pick a password.
    if (kind < 0 || kind >= kPasswordSlots) return;
    HvGameMessage* answer = HvGameMessage::Create(100);
    if (!answer) return;
    answer->AddParam(HvChar::Create(kind));
    answer->AddParam(HvStr::Create(GetPassword(static_cast<uint8_t>(kind))));
    // The answer repeats the kind, so the receiver can tell which lookup it belongs to, and is
    // addressed to the local player only.
    SendTo(answer, GetLocalPlayer());
}
