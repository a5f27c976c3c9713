// The state manager's handlers of the server's setting assignments.
#include <cstdio>
#include <cstring>

#include "data/GameTypeFile.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

// Applies the server's messages to the records this peer keeps of the game and its players.
// RegisterAssignmentHandlers ties message ids to handlers: plain values share one table and
// HandleSettingAssign, and the rest have a method each. Nearly all handlers check the sender with
// FromServer first, then read parameters by position and store them. Changes to the game record
// mostly raise changed_, while changes to player records mostly post a local info-changed message.
// A player's data can sit in two places, the local player record and the network manager's record,
// and several handlers have to write both.
constexpr uint16_t kMsgLocalInfoChanged = 281;
constexpr uint16_t kMsgNotice = 90;
constexpr uint16_t kMsgEligible = 312;
constexpr uint16_t kMsgVote = 314;
constexpr uint32_t kPlainMissionTextId = 0x26001A5u;
constexpr uint32_t kHostAddressTextId = 0x26001D6u;

const HvObject* P(const HvGameMessage* m, int32_t n) { return m->GetParam(n); }
// This and the next four readers turn an absent parameter into false, zero or an empty string. A
// message that is too short therefore overwrites a field with zero instead of leaving its old
// value. The message itself must not be null.
bool Bool(const HvGameMessage* m, int32_t n) { return P(m, n) && P(m, n)->AsBool(); }
int32_t Int(const HvGameMessage* m, int32_t n) { return P(m, n) ? P(m, n)->AsInt() : 0; }
// The value is signed, so a byte of 0xFF comes back as -1. Callers that store a player number in
// an unsigned field cast it back to uint8_t.
int8_t Char(const HvGameMessage* m, int32_t n) { return P(m, n) ? P(m, n)->AsChar() : 0; }
float Float(const HvGameMessage* m, int32_t n) { return P(m, n) ? P(m, n)->AsFloat() : 0.0f; }
HvString Str(const HvGameMessage* m, int32_t n) { return HvString(P(m, n) ? P(m, n)->AsStr() : ""); }

HvGameRulesMgr* Rules() { return HvGameRulesMgr::Existing(); }
uint8_t LocalPlayer() { return Rules() ? Rules()->GetLocalPlayer() : 0; }
// The local player number is unsigned, so a negative id read through Char matches nobody. Without
// a rules manager the local player counts as 0.
bool IsLocal(int32_t player) { return player == LocalPlayer(); }
// Without a rules manager this peer counts as the server, in line with FromServer, which then
// accepts any sender.
bool IsServerPeer() { return !Rules() || !Rules()->IsNotServer(); }

// Null covers three cases alike: no network manager, no record under this id, and a record that is
// not an OrlPlayerInfo.
OrlPlayerInfo* NetRecord(int32_t id)
{
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    return net ? dynamic_cast<OrlPlayerInfo*>(net->FindUserInfo(id)) : nullptr;
}

// Uses up the caller's reference: the message is released even when there is no router to post it,
// so callers must not touch it afterwards.
void PostLocal(HvGameMessage* m)
{
    m->SetRecipient(static_cast<int8_t>(LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

void PostLocalInfoChanged() { PostLocal(HvGameMessage::Create(kMsgLocalInfoChanged)); }

// The four parameters are read by position, so their order matters: local player, 1, the text, 0.
void PostNoticeLine(const HvWString& text)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgNotice);
    m->AddParam(HvChar::Create(static_cast<int8_t>(LocalPlayer())));
    m->AddParam(HvChar::Create(int8_t{1}));
    m->AddParam(HvUIStr::Create(text));
    m->AddParam(HvChar::Create(int8_t{0}));
    PostLocal(m);
}

HvWString Localised(uint32_t id)
{
    const HvStrMgr* strings = HvStrMgr::Get();
    return strings ? strings->GetText(id) : HvWString();
}

// The options' stand-in for a name or message never set ("---") and an empty
// field say nothing: a player sees the host's name and message of the day,
// either alone, or no line at all, never "---: ---".
bool SaysSomething(const HvString& field)
{
    const char* text = field.CStr();
    return text && *text && std::strcmp(text, "---") != 0;
}

// With name "Alpha" and message "Hi" the line is "Alpha: Hi"; with name "---" it is just "Hi".
// When neither says anything the result is empty, which HandleHostGameInfo tests before it posts a
// notice.
HvWString HostNoticeText(const HvString& name, const HvString& message)
{
    HvString line;
    if (SaysSomething(name)) line = name;
    if (SaysSomething(name) && SaysSomething(message)) line += ": ";
    if (SaysSomething(message)) line += message;
    // CStr may give null for a string that was never filled, so the wide string is built from ""
    // in that case.
    return HvWString(line.CStr() ? line.CStr() : "");
}

// One plain setting: its handler's name (for the refusal line), whether it
// sets the changed flag, and what it stores.
struct PlainSetting {
    uint16_t id;
    const char* handler;
    bool changes;
    // A plain function pointer, so a row's lambda cannot capture anything. HandleSettingAssign
    // calls it after checking the sender and the game record, which is why the rows test neither.
    void (*apply)(OrlGameInfo& info, const HvGameMessage* m);
};

// The plain settings in one place; the others have their own handlers.
const PlainSetting kPlainSettings[] = {
    {234, "HandleMaxPlayersAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.mMaxPlayers = P(m, 0) ? P(m, 0)->AsUShort() : 0; }},
    {236, "HandlePasswdReqdAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.mPlayerPasswordRequired = Bool(m, 0); }},
    {238, "HandleThreatIndicatorAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.threatIndicator = Bool(m, 0); }},
    {239, "HandleSetupTimeRemaining", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.remainingSetupTime = Float(m, 0); }},
    {244, "HandleLobbyConfigAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.lobbyConfig = static_cast<uint32_t>(Int(m, 0)); }},
    {246, "HandleActiveModAssign", true, [](OrlGameInfo& g, const HvGameMessage* m) { g.activeMod = Str(m, 0); }},
    {248, "HandleGameTimeLimitAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.gameTimeLimit = static_cast<float>(Int(m, 0)); }},
    {250, "HandleRespawnTypeAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.respawnType = static_cast<uint32_t>(Int(m, 0)); }},
    // A platoon outside 0 to 4 is not there: nothing is stored.
    {252, "HandlePlatoonCompanyAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) {
         const int32_t i = Int(m, 1);
         // The index is compared while still signed; once cast to size_t, -1 would turn into a
         // huge index. The company is parameter 0 and the platoon parameter 1, so (7, 2) stores 7
         // for platoon 2. An index out of range stores nothing, yet the row still raises changed_.
         if (i >= 0 && i < static_cast<int32_t>(OrlGameSettings::kPlatoons))
             g.platoonCompanies[static_cast<size_t>(i)] = static_cast<uint32_t>(Int(m, 0));
     }},
    {265, "HandleDifficultyAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) {
         g.difficulty = static_cast<uint32_t>(Int(m, 0));
         // The rules manager holds a difficulty of its own, so it has to be told as well as the
         // record. HandleHostGameInfo does the same when it takes a whole record.
         if (OrlRulesMgr* rules = OrlRulesMgr::Existing()) rules->SetDifficulty(Int(m, 0));
     }},
    {267, "HandleRespawnCountAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.respawnCount = static_cast<uint32_t>(Int(m, 0)); }},
    {269, "HandleRandomZonesAssign", true, [](OrlGameInfo& g, const HvGameMessage* m) { g.randomZones = Bool(m, 0); }},
    {271, "HandleAllowObserversAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.allowObservers = Bool(m, 0); }},
    {273, "HandleArcadeModeAssign", true, [](OrlGameInfo& g, const HvGameMessage* m) { g.arcadeMode = Bool(m, 0); }},
    {275, "HandleAIBackupAssign", true, [](OrlGameInfo& g, const HvGameMessage* m) { g.aiBackup = Bool(m, 0); }},
    {277, "HandleRandomTeamsAssign", true, [](OrlGameInfo& g, const HvGameMessage* m) { g.randomTeams = Bool(m, 0); }},
    {279, "HandlePlayerVotingAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.playerVoting = Bool(m, 0); }},
    {289, "HandleKitRestrictAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.kitRestrictionFile = Str(m, 0); }},
    {291, "HandleIFFAssign", true, [](OrlGameInfo& g, const HvGameMessage* m) { g.iff = Int(m, 0); }},
    {304, "HandleReleaseServerSemaphore", false,
     [](OrlGameInfo& g, const HvGameMessage*) { g.serverSemaphore = OrlGameSettings::kNoPlayer; }},
    {305, "HandleTakeServerSemaphore", false,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.serverSemaphore = static_cast<uint8_t>(Char(m, 0)); }},
    {309, "HandleMapScriptModsAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) {
         g.mapScriptMods[0] = static_cast<uint32_t>(Int(m, 0));
         g.mapScriptMods[1] = static_cast<uint32_t>(Int(m, 1));
     }},
    {321, "HandleAllowAutoTargetAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.allowAutoTarget = Bool(m, 0); }},
    {323, "HandleHeartbeatOnAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.heartbeatOn = Bool(m, 0); }},
    {325, "HandleAfterActionTimeAssign", true,
     [](OrlGameInfo& g, const HvGameMessage* m) { g.afterActionTime = Float(m, 0); }},
};

} // namespace

// The server is the player in group 1 of the rules manager. Without a rules manager there is
// nobody to compare with and any message that is not null passes; a null message fails either way.
// A refusal is logged under the handler's name and flushed at once. Callers test this before their
// other conditions, so a wrong sender is logged even when the message concerns another player or
// there is no game record.
bool OrlStateMgr::FromServer(const HvGameMessage* m, const char* handler) const
{
    const HvGameRulesMgr* rules = Rules();
    if (m && (!rules || m->GetSender() == rules->GetGroupPlayer(1))) return true;
    HvLog::Line("OrlStateMgr::", handler, " - Only server should send this");
    if (HvLog* log = HvLog::Get()) log->Flush();
    return false;
}

void OrlStateMgr::RegisterAssignmentHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Without a router nothing is registered and nothing reports it, so the message manager has to
    // exist before this call.
    if (!router) return;
    using Member = void (OrlStateMgr::*)(HvGameMessage*);
    auto add = [&](uint16_t id, Member member) {
        // Each handler object keeps this state manager as its target, so the manager must outlive
        // the registration.
        router->RegisterProcessor(id, new HvGameMessageHandler<OrlStateMgr>(this, member), 0, true);
    };
    // All table ids lead to the same method, which finds its row again by message id. A new plain
    // setting therefore needs only a new row, with an id that neither list uses yet.
    for (const PlainSetting& s : kPlainSettings) add(s.id, &OrlStateMgr::HandleSettingAssign);
    // Ids whose handlers do more than store a value. HandleHostGameInfo is not among them, so this
    // list does not route messages to it.
    const std::pair<uint16_t, Member> own[] = {
        {231, &OrlStateMgr::HandleLocalGameInfo},
        {240, &OrlStateMgr::HandleGameTypeAssign},
        {242, &OrlStateMgr::HandleMissionNameAssign},
        {261, &OrlStateMgr::HandleAutoStartAssign},
        {263, &OrlStateMgr::HandleSetupTimeAssign},
        {254, &OrlStateMgr::HandleMPTeamAssignment},
        {256, &OrlStateMgr::HandleKitAssignment},
        {258, &OrlStateMgr::HandleActorAssignment},
        {283, &OrlStateMgr::HandlePlatoonLeaderVoteAssignment},
        {285, &OrlStateMgr::HandleObserverModeAssignment},
        {293, &OrlStateMgr::HandlePlayerReadyAssign},
        {316, &OrlStateMgr::HandlePlayerNameUpdate},
        {310, &OrlStateMgr::HandleActivateVoteToKickPlayer},
        {311, &OrlStateMgr::HandleDeactivateVoteToKickPlayer},
        {312, &OrlStateMgr::HandlePlayerIsEligible},
        {314, &OrlStateMgr::HandleRegisterVote},
        {318, &OrlStateMgr::HandleCancelKickVote},
        {319, &OrlStateMgr::HandleCountdown},
        {385, &OrlStateMgr::HandleMissionLoaded},
        {280, &OrlStateMgr::HandleInfoChanged},
    };
    for (const auto& [id, member] : own) add(id, member);
}

void OrlStateMgr::HandleSettingAssign(HvGameMessage* m)
{
    for (const PlainSetting& s : kPlainSettings) {
        // The first row with the id wins and the method returns after it, so a second row with the
        // same id would have no effect.
        if (s.id != m->GetId()) continue;
        OrlGameInfo* info = GetGameInfo();
        if (!FromServer(m, s.handler) || !info) return;
        s.apply(*info, m);
        // Raised even when the stored value equals the old one, unlike the store helper in
        // HandleLocalGameInfo, which compares first.
        if (s.changes) changed_ = true;
        return;
    }
}

// Takes a partial update. Parameter 0 is a bit mask, and only the fields whose bits are set have a
// parameter, packed in bit order from parameter 1. With mask 0x12, parameter 1 is the server
// message and parameter 2 the play phase. With mask 0x05, parameter 1 is the game name and
// parameter 2 the dedicated flag.
void OrlStateMgr::HandleLocalGameInfo(HvGameMessage* m)
{
    OrlGameInfo* info = GetGameInfo();
    const HvGameRulesMgr* rules = Rules();
    // The server, or the player that holds server access.
    const bool fromHolder = info && m->GetSender() == info->serverSemaphore;
    // The holder is tested first, so its messages skip FromServer and leave no refusal line in the
    // log. The holder is set by message 305 and cleared to kNoPlayer by 304.
    if (!fromHolder && !FromServer(m, "HandleLocalGameInfo")) return;
    if (!info) return;
    const uint32_t mask = P(m, 0) ? P(m, 0)->AsUInt() : 0;
    int32_t n = 1;
    // Raises changed_ when the value differs, so a repeated update with the same values does not
    // count as a change.
    auto store = [&](auto& field, auto value) {
        if (field != value) changed_ = true;
        field = value;
    };
    if (mask & 0x01) store(info->mGameName, Str(m, n++));
    if (mask & 0x02) store(info->serverMessage, Str(m, n++));
    if (mask & 0x04) store(info->dedicatedServer, static_cast<uint8_t>(Bool(m, n++)));
    if (mask & 0x08) {
        // Read once into a variable because n++ moves on to the next parameter; a second read here
        // would shift the play phase.
        const bool allowed = Bool(m, n++);
        store(info->serverAccessAllowed, static_cast<uint8_t>(allowed));
        if (auto* orlRules = OrlRulesMgr::Existing()) {
            orlRules->SetPasswordRequired(1, allowed ? 1 : 0);
            // The password text comes from this peer's own options and not from the message, so it
            // is set on the server peer alone. When access is not allowed, the requirement is
            // switched off and the password is left as it was.
            if (allowed && IsServerPeer())
                if (const OrlOptions* options = GetOptions()) orlRules->SetPassword(1, options->remoteServerPassword);
        }
    }
    if (mask & 0x10) store(info->playPhase, static_cast<uint32_t>(Int(m, n++)));
    (void)rules;
}

void OrlStateMgr::HandleGameTypeAssign(HvGameMessage* m)
{
    OrlGameInfo* info = GetGameInfo();
    if (!FromServer(m, "HandleGameTypeAssign") || !info) return;
    // An absent parameter means kNoIndex here, not the 0 the other readers give, so it selects the
    // plain mission type rather than game type 0.
    const uint16_t index = P(m, 0) ? P(m, 0)->AsUShort() : OrlGameSettings::kNoIndex;
    if (index == OrlGameSettings::kNoIndex) {
        info->mMultiplayerGameType = "Mission";
        info->gameTypeTextId = kPlainMissionTextId;
    } else {
        const OrlDataMgr* data = OrlDataMgr::Existing();
        const GameTypeFile* type = data ? data->GetGameType(int64_t{index}) : nullptr;
        // An index the data manager does not know leaves the names alone.
        if (!type) return;
        info->mMultiplayerGameType = type->nameText;
        info->gameTypeTextId = static_cast<uint32_t>(type->nameId);
    }
    // Stored after the lookup has succeeded, so the index and the names keep describing the same
    // game type.
    info->gameTypeIndex = index;
    changed_ = true;
}

void OrlStateMgr::HandleMissionNameAssign(HvGameMessage* m)
{
    OrlGameInfo* info = GetGameInfo();
    if (!FromServer(m, "HandleMissionNameAssign") || !info) return;
    const uint16_t index = P(m, 0) ? P(m, 0)->AsUShort() : OrlGameSettings::kNoIndex;
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const MissionFile* mission = data ? data->GetMission(int64_t{index}) : nullptr;
    // An index the data manager does not know changes nothing.
    if (!mission) return;
    info->mMapName = mission->mapName;
    info->mapNameTextId = static_cast<uint32_t>(mission->mapNameId);
    info->mMissionName = mission->missionName;
    info->missionNameTextId = static_cast<uint32_t>(mission->missionNameId);
    // RunCommandLineSession takes any value other than kNoIndex as a chosen mission, so this store
    // is what lets a command-line server or client declare itself ready.
    info->missionIndex = index;
    changed_ = true;
}

void OrlStateMgr::HandleAutoStartAssign(HvGameMessage* m)
{
    OrlGameInfo* info = GetGameInfo();
    if (!FromServer(m, "HandleAutoStartAssign") || !info) return;
    const bool on = Bool(m, 0);
    // Must come before the new value is stored, because it needs the old one. A countdown is
    // stopped when auto start goes from on to off; if it was already off, a running countdown goes
    // on.
    if (!on && info->autoStart && IsCountdownActive()) SetCountdown(false);
    info->autoStart = on;
    changed_ = true;
}

// Restarts the setup phase: with a parameter of 90, both the total and the remaining time become
// 90, the start is set to the clock's present time and a running countdown is stopped. Message 239
// can later adjust the remaining time on its own.
void OrlStateMgr::HandleSetupTimeAssign(HvGameMessage* m)
{
    OrlGameInfo* info = GetGameInfo();
    if (!FromServer(m, "HandleSetupTimeAssign") || !info) return;
    info->setupTime = Float(m, 0);
    const HvClock* clock = HvClock::Existing();
    setupStartTime_ = clock ? static_cast<float>(clock->nowMs) : 0.0f;
    info->remainingSetupTime = Float(m, 0);
    if (IsCountdownActive()) SetCountdown(false);
    changed_ = true;
}

void OrlStateMgr::HandleMPTeamAssignment(HvGameMessage* m)
{
    if (!FromServer(m, "HandleMPTeamAssignment") || !IsLocal(Char(m, 0))) return;
    OrlPlayerInfo* local = GetLocalPlayerInfo();
    if (!local) return;
    // Parameter 0 is the player, so the three teams are parameters 1 to 3. An absent one stores 0.
    for (int32_t i = 0; i < 3; ++i) local->teams[i] = Int(m, 1 + i);
    PostLocalInfoChanged();
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    // Worked out from the teams just stored, so it must follow the loop. The rules manager decides
    // if there is one; otherwise the record's own HasTeams does.
    local->assigned = (rules ? rules->IsTeamAssigned(local) : local->HasTeams()) ? 1 : 0;
}

// Like the actor, leader vote and observer handlers below, this concerns one player: an assignment
// for somebody else is dropped, and the change is announced only when a local record exists to
// take it.
void OrlStateMgr::HandleKitAssignment(HvGameMessage* m)
{
    if (!FromServer(m, "HandleKitAssignment") || !IsLocal(Char(m, 0))) return;
    if (OrlPlayerInfo* local = GetLocalPlayerInfo()) {
        local->kitFile = HvFileName(Str(m, 1));
        PostLocalInfoChanged();
    }
}

void OrlStateMgr::HandleActorAssignment(HvGameMessage* m)
{
    if (!FromServer(m, "HandleActorAssignment") || !IsLocal(Char(m, 0))) return;
    if (OrlPlayerInfo* local = GetLocalPlayerInfo()) {
        local->actorFile = HvFileName(Str(m, 1));
        PostLocalInfoChanged();
    }
}

void OrlStateMgr::HandlePlatoonLeaderVoteAssignment(HvGameMessage* m)
{
    if (!FromServer(m, "HandlePlatoonLeaderVoteAssignment") || !IsLocal(Char(m, 0))) return;
    if (OrlPlayerInfo* local = GetLocalPlayerInfo()) {
        local->platoonLeaderVote = Char(m, 1);
        PostLocalInfoChanged();
    }
}

void OrlStateMgr::HandleObserverModeAssignment(HvGameMessage* m)
{
    if (!FromServer(m, "HandleObserverModeAssignment") || !IsLocal(Char(m, 0))) return;
    if (OrlPlayerInfo* local = GetLocalPlayerInfo()) {
        local->observer = Bool(m, 1);
        PostLocalInfoChanged();
    }
}

// Applies to any player, not just the local one. The network manager's record must exist: without
// it the method logs and returns before it touches the local record, so the two do not drift apart
// here.
void OrlStateMgr::HandlePlayerReadyAssign(HvGameMessage* m)
{
    if (!FromServer(m, "HandlePlayerReadyAssign")) return;
    const int32_t id = Char(m, 0);
    OrlPlayerInfo* record = NetRecord(id);
    if (!record) {
        HvLog::Line("OrlStateMgr::HandlePlayerReadyAssign - Could not find player info for SystemID", id);
        if (HvLog* log = HvLog::Get()) log->Flush();
        return;
    }
    const bool ready = Bool(m, 1);
    record->ready = ready;
    if (IsLocal(id))
        if (OrlPlayerInfo* local = GetLocalPlayerInfo()) local->ready = ready;
    PostLocalInfoChanged();
}

void OrlStateMgr::HandlePlayerNameUpdate(HvGameMessage* m)
{
    if (!FromServer(m, "HandlePlayerNameUpdate")) return;
    const int32_t id = Char(m, 0);
    const HvString name = Str(m, 1);
    // The local record is written before the lookup, so this peer's own name is kept even when the
    // network manager has no record of it. In that case no info-changed message is posted.
    if (IsLocal(id))
        if (OrlPlayerInfo* local = GetLocalPlayerInfo()) local->username = name;
    OrlPlayerInfo* record = NetRecord(id);
    if (!record) {
        HvLog::Line("OrlStateMgr::HandlePlayerNameUpdate - Could not find player info for SystemID ", id);
        return;
    }
    record->username = name;
    PostLocalInfoChanged();
}

void OrlStateMgr::HandleActivateVoteToKickPlayer(HvGameMessage* m)
{
    OrlGameInfo* info = GetGameInfo();
    if (!FromServer(m, "HandleActivateVoteToKickPlayer") || !info) return;
    info->voteToKickPlayer = static_cast<uint8_t>(Char(m, 0));
    info->voteToKickActive = 1;
    changed_ = true;
    const HvClock* clock = HvClock::Existing();
    // Both times start from the same reading. They use the clock's realTime, not the nowMs that
    // the setup start uses, so the two must not be compared.
    kickVoteStart_ = lastKickVoteEvaluation_ = clock ? clock->realTime : 0.0f;
}

// Closes the vote. Each peer clears the target and the flag in its game record; the server peer
// then also resets eligibility and vote for every user the network manager knows, through the same
// messages 312 and 314 that this class handles.
void OrlStateMgr::HandleDeactivateVoteToKickPlayer(HvGameMessage* m)
{
    OrlGameInfo* info = GetGameInfo();
    if (!FromServer(m, "HandleDeactivateVoteToKickPlayer") || !info) return;
    info->voteToKickActive = 0;
    info->voteToKickPlayer = OrlGameSettings::kNoPlayer;
    if (!IsServerPeer()) return;
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // The highest index is itself a valid slot, hence the <=. Slots without a record are skipped.
    for (int32_t i = 0; net && i <= net->GetHighestUserIndex(); ++i) {
        const HvPlayerInfo* record = net->GetUserInfo(i);
        if (!record) continue;
        // Recipients are a bit mask with one bit per player number. With the server in slot 0 and
        // the player in slot 3 the mask is 1 | 8 = 9; for the server's own record both bits
        // coincide. The server is included because its records of all players must be reset too. A
        // negative id adds no bit, since shifting by it would be undefined.
        const uint64_t to = (uint64_t{1} << (Rules() ? Rules()->GetGroupPlayer(1) : 0)) |
                            (record->systemID >= 0 ? uint64_t{1} << record->systemID : 0);
        HvGameMessage* eligible = HvGameMessage::Create(kMsgEligible);
        eligible->AddParam(HvChar::Create(record->systemID));
        eligible->AddParam(HvBool::Create(false));
        eligible->SetRecipients(to);
        if (router) router->PostIfLocalRole(1, eligible, false);
        // Released whether or not a router took it, and so is the vote message below; otherwise
        // each pass would leak a reference.
        eligible->Release();
        HvGameMessage* vote = HvGameMessage::Create(kMsgVote);
        vote->AddParam(HvChar::Create(record->systemID));
        vote->AddParam(HvInt::Create(OrlPlayerInfo::kVoteNone));
        vote->SetRecipients(to);
        if (router) router->PostIfLocalRole(1, vote, false);
        vote->Release();
    }
    changed_ = true;
}

// The server peer updates its network record of any player, while a client updates the records of
// itself alone. For the local player both copies are written.
void OrlStateMgr::HandlePlayerIsEligible(HvGameMessage* m)
{
    if (!FromServer(m, "HandlePlayerIsEligible")) return;
    const int32_t id = Char(m, 0);
    const bool eligible = Bool(m, 1);
    if (IsLocal(id))
        if (OrlPlayerInfo* local = GetLocalPlayerInfo()) local->eligible = eligible;
    // A client's lobby reads its own eligibility and vote from the network
    // manager's record of itself, as it reads every player's: that record
    // follows the local one, or a client could never answer a vote.
    if (IsServerPeer() || IsLocal(id))
        if (OrlPlayerInfo* record = NetRecord(id)) record->eligible = eligible;
}

// Follows the same two-record rule as eligibility. The kVoteNone that
// HandleDeactivateVoteToKickPlayer sends arrives here and wipes the earlier vote.
void OrlStateMgr::HandleRegisterVote(HvGameMessage* m)
{
    if (!FromServer(m, "HandleRegisterVote")) return;
    const int32_t id = Char(m, 0);
    const int32_t vote = Int(m, 1);
    if (IsLocal(id))
        if (OrlPlayerInfo* local = GetLocalPlayerInfo()) local->vote = vote;
    if (IsServerPeer() || IsLocal(id)) // the client's own record as well (HandlePlayerIsEligible)
        if (OrlPlayerInfo* record = NetRecord(id)) record->vote = vote;
}

// Raises a flag and leaves voteToKickActive and voteToKickPlayer alone;
// HandleDeactivateVoteToKickPlayer is what clears those.
void OrlStateMgr::HandleCancelKickVote(HvGameMessage*) { kickVoteOver_ = true; }

// Greets the player with the host's name, message and this peer's local address. A peer of kind 3
// also replaces its game record with a copy of the host's, while kind 2 stops after the notices.
void OrlStateMgr::HandleHostGameInfo(HvGameMessage* m)
{
    if (!FromServer(m, "HandleHostGameInfo")) return;
    const uint8_t kind = Level2(GetCurrentState());
    if (kind != 2 && kind != 3) return;
    const auto* info = dynamic_cast<const OrlGameInfo*>(P(m, 0));
    // The cast gives null for an absent parameter or one of another type, so both are refused
    // together with a record not marked valid.
    if (!info || !info->valid) {
        HvLog::Line("OrlStateMgr: host game information refused");
        return;
    }
    const HvWString line = HostNoticeText(info->mGameName, info->serverMessage);
    if (line.Length() > 0) PostNoticeLine(line);
    HvString dotted;
    if (const auto* net = dynamic_cast<const OrlNetworkMgr*>(HvNetworkMgr::Existing()))
        dotted = net->GetLocalAddressText();
    if (dotted.CStr() && *dotted.CStr()) PostNoticeLine(Localised(kHostAddressTextId) + HvWString(dotted.CStr()));
    // The host keeps its own record.
    if (kind == 2) return;
    OrlGameInfo* copy = info->Clone();
    copy->CopyFrom(*info);
    // The copy is still read below for the difficulty, the host time and the digest, so it must
    // stay alive after this call.
    SetHostGameInfo(copy);
    changed_ = true;
    if (OrlRulesMgr* rules = OrlRulesMgr::Existing()) rules->SetDifficulty(static_cast<int32_t>(copy->difficulty));
    hostTimeAtReceipt_ = copy->hostTime;
    const HvClock* clock = HvClock::Existing();
    // Belongs with hostTimeAtReceipt_: the host's time and this peer's game time at the same
    // moment. Setting one without the other would break the relation between the two clocks.
    hostInfoReceiptTime_ = clock ? clock->gameTime : 0.0f;
    // Sixteen hex digits and the terminating zero. The padding keeps the width fixed, so 255
    // prints as 00000000000000ff and log lines of different peers can be compared as text.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(copy->Digest()));
    HvLog::Line("OrlStateMgr: host game information ", digest, " taken");
}
