// OrlRulesMgr: the game's rules manager (manager id 25, "Rules") over the
// engine's player table (HvGameRulesMgr). Created by the game manager with the
// core managers and initialised fourth, with the title, the game's mode byte,
// its version and the version it requires of peers.
//
// On the server it is the authority for the multiplayer settings: every peer
// (the server's own player included) posts Request messages to it; the
// handlers check the sender, compare with the stored value, refuse what the
// rules forbid with a chat line (90) and broadcast the Assign message (the
// request id + 1) that every peer's state manager applies. The manager itself
// never writes a setting. It also keeps the replicated team records, the
// mission result, the objectives, the mission times and its save block.
//
// Sender checks (beyond the origin table, which keeps a client's forgery of a
// server-only id away): a player request names a player, and only that player
// or the server's own player may send it; the platoon-leader update (241),
// the company respawn (343) and the company numbers (296) come only from the
// server; a kick request and a server-access release come from anyone, the
// handlers decide.
//
// Broadcasts go to every peer, (group 1, relation 1), through the role-gated
// post for group 1, so only a server posts them; refusals to one player use
// the plain post with that player's bit.
//
// Files: OrlRulesMgr.cpp (core, flags, team records, result), OrlRulesMgrSettings.cpp
// (setting requests), OrlRulesMgrAccess.cpp (server access, votes, the mission
// lock), OrlRulesMgrPlayers.cpp (player requests), OrlRulesMgrSquads.cpp
// (positions, votes, chat masks, effective settings), OrlRulesMgrForces.cpp
// (the organisation records), OrlRulesMgrLeadership.cpp (leaders, respawns,
// active members, mission entry), OrlRulesMgrMission.cpp (objectives, mission
// time, the save block).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvWString.h"
#include "framework/HvGameRulesMgr.h"
#include "multiplayer/OrlPlayerInfo.h"

class GameTypeFile;
class HvGameMessage;
class ISimHuman;
class OrlCompanyInfo;
class OrlFireTeamInfo;
class OrlGameInfo;
class OrlPlatoonInfo;
class OrlUnitInfo;

class OrlRulesMgr : public HvGameRulesMgr {
public:
    static constexpr uint16_t kTypeId = 25;
    static constexpr int32_t kTeamRecordSlots = 64;
    static constexpr int32_t kNoKey = 65535;
    static constexpr int32_t kMaxPlayersLimit = 36;
    static constexpr uint8_t kNobody = 255;

    enum Flag : uint8_t { kShadow, kTeamShadow, kSuperman, kTeamSuperman, kMissionEnd, kScript, kFlagCount };
    enum ObjectiveState : int32_t { kObjectiveOpen = 0, kObjectiveCompleted = 1, kObjectiveFailed = 2 };

    struct Result {
        int32_t code = 0; // 0 none, 1 won, 2 lost
        int32_t detail = -1;
        HvString text{""};
    };
    struct FireTeamEntry {
        uint8_t valid = 0;
        int32_t company = 0;
        int32_t platoon = 0;
        int32_t team = 0;
    };
    struct Objective {
        int32_t id = 0;
        int32_t state = kObjectiveOpen;
    };
    struct Triple {
        int32_t v[3] = {0, 0, 0};
    };

    static OrlRulesMgr* GetInstance();
    static OrlRulesMgr* Existing() { return s_instance; }
    // The owner of the team record in a slot, -1 for an empty slot.
    int32_t TeamRecordOwner(int32_t slot) const;

    ~OrlRulesMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Rules"; }

    using HvGameRulesMgr::Initialize;
    // The engine part's initialisation; on failure logs "OrlRulesMgr: Could
    // not initialize HvGameRulesMgr" and returns its result. On success every
    // team-record slot is emptied.
    int32_t Initialize(const char* name, int8_t mode, uint32_t version, uint32_t extra) override;
    int32_t RegisterHandlers() override;
    // The multiplayer test for the layers below (IsMultiplayerMode).
    bool IsMultiplayer() const override { return IsMultiplayerMode(); }
    // The game time limit (once a mission), then the children.
    void Update() override;
    // Message 125: the mission reset, then the player table's.
    void OnGameCleared(HvGameMessage* message) override;
    void OnStateChanging(HvGameMessage* message) override;
    void OnStateChanged(HvGameMessage* message) override;

    // The save block (every save game), little-endian. Read throws
    // HvFileException, after a log line, on a short or damaged block; a count
    // that cannot fit in the bytes left is damage.
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    // The team-assignment test: the record exists and its three team numbers
    // are all set.
    bool IsTeamAssigned(const OrlPlayerInfo* record) const { return record && record->HasTeams(); }

    // --- Flags, values, result ---
    bool GetFlag(Flag flag) const { return flags_[flag] != 0; }
    int32_t GetDifficulty() const { return difficulty_; }
    void SetDifficulty(int32_t value) { difficulty_ = value; }
    int32_t GetSecondValue() const { return secondValue_; }
    void SetSecondValue(int32_t value) { secondValue_ = value; }
    bool IsPlayerInMaskA(uint8_t player) const { return player < 64 && (downMask_ >> player & 1) != 0; }
    uint64_t GetDownMask() const { return downMask_; }
    uint64_t GetObserverMask() const { return observerMask_; }
    void SetDownMask(uint64_t mask) { downMask_ = mask; }
    void SetObserverMask(uint64_t mask) { observerMask_ = mask; }
    const Result& GetResult() const { return result_; }
    const Result& GetPreviousResult() const { return previousResult_; }
    int32_t GetResultCode() const { return result_.code; }
    int32_t GetResultDetail() const { return result_.detail; }
    const HvString& GetResultText() const { return result_.text; }
    bool IsResultLocked() const { return resultLocked_ != 0; }
    bool IsResultSet() const { return resultSet_ != 0; }
    bool IsTimeLimitReached() const { return timeLimitReached_ != 0; }
    const HvString& GetRulesFileName() const { return rulesFile_; }
    // The mission reset of message 122.
    void ResetMission();

    // --- Team records ---
    // The slot of the key (first byte x 256 + owner), -1 when missing.
    int16_t FindTeamRecordSlot(int8_t first, uint8_t second) const;
    OrlUnitInfo* GetTeamRecord(int8_t first, uint8_t second) const;
    OrlUnitInfo* GetTeamRecordBySlot(int32_t slot) const;
    OrlUnitInfo* GetLocalTeamRecord() const;
    void GetLocalTeamRecordSlots(int16_t* slots, int32_t& count, int32_t max) const;

    // --- Organisation: companies, platoons, fire teams (key = mask 0 to 5) ---
    int32_t GetCompanyCount() const { return static_cast<int32_t>(companies_.size()); }
    OrlCompanyInfo* GetCompany(int32_t company) const;
    OrlPlatoonInfo* GetPlatoon(int32_t company, int32_t platoon) const;
    OrlFireTeamInfo* GetFireTeam(int32_t company, int32_t platoon, int32_t team) const;
    uint64_t GetCompanyMask(int32_t company, int32_t key) const;
    uint64_t GetPlatoonMask(int32_t company, int32_t platoon, int32_t key) const;
    void AddPlayerToCompanyMask(int32_t company, int32_t player, int32_t key);
    void RemovePlayerFromCompanyMask(int32_t company, int32_t player, int32_t key);
    void AddPlayerToPlatoonMask(int32_t company, int32_t platoon, int32_t player, int32_t key);
    void RemovePlayerFromPlatoonMask(int32_t company, int32_t platoon, int32_t player, int32_t key);
    void AddPlayerToAllCompanies(int32_t player, int32_t key);
    void RemovePlayerFromAllCompanies(int32_t player, int32_t key);
    // The first company whose mask for the key has the player; -1 when none.
    int32_t FindPlayerCompany(int32_t player, int32_t key) const;
    uint64_t GetAllCompanyPlayers() const;
    uint32_t GetCompanyValue(int32_t company) const;
    bool IsPlatoonLeader(int32_t company, int32_t platoon, uint8_t player) const;
    bool IsLocalPlayerPlatoonLeader(int32_t company, int32_t platoon) const
    {
        return IsPlatoonLeader(company, platoon, GetLocalPlayer());
    }
    // Organisation queries: 0 (and id -1, flag 0) past the counts; a
    // member's status is IsMemberActive.
    int32_t GetPlatoonCount(int32_t company) const;
    int32_t GetPlatoonMemberCount(int32_t company, int32_t platoon) const;
    int32_t GetTeamMemberCount(int32_t company, int32_t platoon, int32_t team) const;
    int32_t GetTeamMemberId(int32_t company, int32_t platoon, int32_t team, int32_t member) const;
    uint8_t GetTeamMemberFlag(int32_t company, int32_t platoon, int32_t team, int32_t member) const;
    bool GetTeamMemberStatus(int32_t company, int32_t platoon, int32_t team, int32_t member) const
    {
        return IsMemberActive(company, platoon, team, member);
    }
    // The HUD's squad queries: the member's object id (GetTeamMemberId); the
    // local player's unit, his fire team "_Alpha" (false, outputs untouched,
    // before it is known); the multiplayer team of an object's platoon, its
    // company number (false when 0 or the object is in no fire team).
    int32_t GetTeamMember(int32_t company, int32_t platoon, int32_t team, int32_t member) const
    {
        return GetTeamMemberId(company, platoon, team, member);
    }
    bool GetLocalUnit(int32_t& company, int32_t& platoon, int32_t& team) const
    {
        return GetAlphaIndices(company, platoon, team);
    }
    // The team of the platoon whose roster lists the object (the team is
    // left as it was when none does).
    bool GetObjectTeam(int32_t objectId, int32_t& team) const;
    bool FindAlphaTeam(int32_t company, int32_t platoon, int32_t& team) const;
    bool FindBravoTeam(int32_t company, int32_t platoon, int32_t& team) const;
    bool FindCharlieTeam(int32_t company, int32_t platoon, int32_t& team) const;
    // The platoon standing for a company number (none when that number's
    // configuration is 5).
    bool FindCompanyNumberPlatoon(int32_t number, int32_t& company, int32_t& platoon) const;
    bool GetCompanyNumberLeader(int32_t number, int8_t& leader) const;
    bool GetCompanyNumberLeaderValue(int32_t number, int32_t& value) const;
    bool GetCompanyNumberCode(int32_t number, int32_t& code) const;
    int32_t GetCompanyEntriesApplied() const { return companyEntriesApplied_; }
    // Deletes every company and marks the local fire-team entries invalid.
    void ClearOrganisation();
    void HandleAddCompany(HvGameMessage* message);
    void HandleAddPlatoon(HvGameMessage* message);
    void HandleAddFireTeam(HvGameMessage* message);
    void HandleAddMemberEntry(HvGameMessage* message);
    void HandleAddCompanyEntry(HvGameMessage* message);
    void HandleCompanyNumbers(HvGameMessage* message);
    void HandleSetCompanyValue(HvGameMessage* message);
    void HandleUpdatePlatoonLeader(HvGameMessage* message);
    void HandleIncCompanyRespawns(HvGameMessage* message);
    void HandleRecording(HvGameMessage* message);
    void HandlePlaybackStarted(HvGameMessage* message);
    void HandlePlaybackStopped(HvGameMessage* message);

    // --- Mission time and objectives ---
    bool HasTimeLimit() const;
    int64_t GetTimeLimit() const;
    int32_t GetDifficultyFactor() const;
    bool HasSelectedGameType() const;
    HvWString GetSelectedGameTypeName() const;
    // Multiplayer: the data manager's game type at the game information's
    // index (none for 65535); otherwise the one named by the game type file
    // (none when the name is empty).
    GameTypeFile* GetSelectedGameTypeRecord() const;
    bool IsGameTypeNamed(const char* name) const override;
    const HvString& GetGameTypeFile() const { return gameTypeFile_; }
    void SetGameTypeFile(const HvString& name) override { gameTypeFile_ = name; }
    void ClearMissionObjectives() override { objectives_.clear(); }
    float GetMissionStartTime() const { return missionStart_; }
    // The game's clock starts with the mission (mission start, or its reset).
    float GetGameStartTime() const { return missionStart_; }
    // The game settings every peer mirrors; null before they exist.
    static const OrlGameInfo* GetGameInfo() { return Info(); }
    float GetMissionEndTime() const { return missionEnd_; }
    float GetTimeOffset() const { return timeOffset_; }
    int32_t GetObjectiveCount() const { return static_cast<int32_t>(objectives_.size()); }
    const Objective* GetObjective(int32_t index) const;
    int32_t GetObjectiveState(int32_t id) const;
    HvWString GetObjectiveTitle(int32_t index) const;
    HvWString GetObjectiveText(int32_t index) const;
    HvWString GetObjectiveName(int32_t id) const;
    int32_t GetObjectiveTitleId(int32_t index) const;
    int32_t GetObjectiveTextId(int32_t index) const;
    int32_t GetObjectiveTitleIdById(int32_t id) const;
    int32_t GetTripleCount() const { return static_cast<int32_t>(triples_.size()); }
    const Triple* GetTriple(int32_t index) const;
    // The triples list into its backup and back (whole lists, the backup's
    // previous entries replaced).
    void CopyTriplesToBackup();
    void CopyTriplesFromBackup();
    int32_t GetTripleBackupCount() const { return static_cast<int32_t>(tripleCopy_.size()); }
    FireTeamEntry GetFireTeamEntry(int32_t i) const { return i >= 0 && i < 3 ? fireTeams_[i] : FireTeamEntry{}; }
    void SetFireTeamEntry(int32_t i, const FireTeamEntry& entry)
    {
        if (i >= 0 && i < 3) fireTeams_[i] = entry;
    }
    bool GetAlphaIndices(int32_t& company, int32_t& platoon, int32_t& team) const;
    bool GetBravoIndices(int32_t& company, int32_t& platoon, int32_t& team) const;
    bool GetCharlieIndices(int32_t& company, int32_t& platoon, int32_t& team) const;

    // --- Positions, votes, chat ---
    // The network manager's record of the player holds company, platoon and
    // fire team, all non-zero.
    bool HasPosition(const OrlPlayerInfo* record) const;
    // Another user than the player holds exactly that position (never in single player).
    bool IsPositionTaken(int32_t company, int32_t platoon, int32_t team, int8_t player) const;
    // The most voted player among the users of the company; the first counted
    // among equals; -1 when nobody voted; the local player in single player.
    int8_t TallyLeaderVotes(int32_t company) const;
    uint64_t GetRecipientMask(uint8_t player, int8_t kind, uint8_t key) const;
    uint64_t GetChatRecipientMask(int8_t speaker, int8_t channel, int8_t origin) const override;
    bool HasNonObserverUser() const;
    bool HasGroup5Members() const { return GetOthersMask(5) != 0; }
    int32_t GetEffectiveAutoTarget() const;
    uint8_t GetEffectiveUseDefaultPlan() const;
    uint8_t GetEffectiveAutoReload() const;
    uint8_t GetEffectiveHeartbeat() const;
    uint8_t GetEffectiveThreatIndicator() const;
    // --- Leadership, respawns, active members (OrlRulesMgrLeadership.cpp) ---
    // Not single player, not flagged no-respawn, its player a member of the
    // game, its platoon named "_Platoon...", and the game's respawn type
    // allows it (0 never, 1 own count below the limit, 2 the company's count
    // below the limit, 3 always).
    bool CanRespawn(ISimHuman* human) const;
    // True for a missing fire team, a member whose active flag is set, or one
    // that can respawn.
    bool IsMemberActive(int32_t company, int32_t platoon, int32_t team, int32_t member) const;
    int32_t CountActiveCompanies() const;
    int32_t CountActiveMembers() const;
    int32_t CountActiveCompanyMembers(int32_t company) const;
    bool GetCompanyNumberOfHuman(int32_t humanId, int32_t& number) const;
    bool FindCompanyNumberAlphaTeam(int32_t number, int32_t& company, int32_t& platoon, int32_t& team) const;
    bool FindCompanyNumberBravoTeam(int32_t number, int32_t& company, int32_t& platoon, int32_t& team) const;
    bool FindCompanyNumberCharlieTeam(int32_t number, int32_t& company, int32_t& platoon, int32_t& team) const;
    // Server only: a random player-controlled member of the platoon that is
    // not down and not the excluded player (-1 none) becomes its leader (241
    // to every peer). True on the server, false elsewhere.
    bool ElectPlatoonLeader(int32_t company, int32_t platoon, int8_t excluded);
    // The local soldier's "_Alpha", "_Bravo" and "_Charlie" fire teams; true
    // when one was found (and on a dedicated server, which has none).
    bool EstablishLocalFireTeamIndices();
    // The first player-controlled member in organisation order, or -1.
    int32_t DetermineInitialObservee() const;
    void HandlePlayerDown(HvGameMessage* message);         // 451
    void HandlePlayerBack(HvGameMessage* message);         // 22
    void HandleMemberOutOfAction(HvGameMessage* message);  // 411
    void HandleMemberSecondFlag(HvGameMessage* message);   // 430
    void HandleVehicleOutOfAction(HvGameMessage* message); // 443
    void HandleFireTeamIndices(HvGameMessage* message);    // 29
    void HandleMissionEntry(HvGameMessage* message);       // 376

    // Announces the end of a player's server access: chat 0x26001d5 with the
    // player's name, 304, then 302 (player, reason != 0[, reason]).
    void ReleaseServerAccess(uint8_t player, int32_t reason);
    // The server takes the access back from its holder (the lobby's and the
    // join screen's take-over pass reason 4); false, nothing sent, on a peer
    // that is not the server or for a player who does not hold it.
    bool TakeServerAccess(uint8_t player, int32_t reason);
    static constexpr int32_t kAccessTakenForTheServer = 4;

    // --- Handlers ---
    void HandleFlagToggle(HvGameMessage* message);
    void HandleFlagSet(HvGameMessage* message);
    void HandleMissionReset(HvGameMessage* message);
    void HandleTeamRecordCreateRequest(HvGameMessage* message);
    void HandleTeamRecordCreate(HvGameMessage* message);
    void HandleTeamRecordDelete(HvGameMessage* message);
    void HandleTeamRecordUpdateRequest(HvGameMessage* message);
    void HandleTeamRecordUpdate(HvGameMessage* message);
    void HandleResult(HvGameMessage* message);
    void HandleResultLocked(HvGameMessage* message);
    void HandlePasswordLookup(HvGameMessage* message);
    void HandleStateChange(HvGameMessage* message);
    void HandleMissionStart(HvGameMessage* message);
    void HandleResetObjectives(HvGameMessage* message);
    void HandleAddObjective(HvGameMessage* message);
    void HandleRemoveObjective(HvGameMessage* message);
    void HandleCompleteObjective(HvGameMessage* message);
    void HandleFailObjective(HvGameMessage* message);
    void HandleAddTriple(HvGameMessage* message);
    void HandleRulesFile(HvGameMessage* message);
    void HandlePlayerLeftGroup(HvGameMessage* message) override;

    // Setting requests.
    void HandleMaxPlayersRequest(HvGameMessage* message);
    void HandlePasswdReqdRequest(HvGameMessage* message);
    void HandleThreatIndicatorRequest(HvGameMessage* message);
    void HandleIFFRequest(HvGameMessage* message);
    void HandleMapScriptModsRequest(HvGameMessage* message);
    void HandlePlayerReadyRequest(HvGameMessage* message);
    void HandleLobbyConfigRequest(HvGameMessage* message);
    void HandleActiveModRequest(HvGameMessage* message);
    void HandleGameTimeLimitRequest(HvGameMessage* message);
    void HandleRespawnTypeRequest(HvGameMessage* message);
    void HandlePlatoonCompanyRequest(HvGameMessage* message);
    void HandleAutoStartRequest(HvGameMessage* message);
    void HandleSetupTimeRequest(HvGameMessage* message);
    void HandleAfterActionTimeRequest(HvGameMessage* message);
    void HandleDifficultyRequest(HvGameMessage* message);
    void HandleRespawnCountRequest(HvGameMessage* message);
    void HandleRandomZonesRequest(HvGameMessage* message);
    void HandleAllowObserversRequest(HvGameMessage* message);
    void HandleAllowAutoTargetRequest(HvGameMessage* message);
    void HandleHeartbeatOnRequest(HvGameMessage* message);
    void HandleArcadeModeRequest(HvGameMessage* message);
    void HandleAIBackupRequest(HvGameMessage* message);
    void HandleRandomTeamsRequest(HvGameMessage* message);
    void HandleKitRestrictRequest(HvGameMessage* message);
    void HandlePlayerVotingRequest(HvGameMessage* message);

    // Server access, votes, the mission lock.
    void HandleRequestServerAccess(HvGameMessage* message);
    void HandleReleaseServerAccess(HvGameMessage* message);
    void HandleRequestToLockMission(HvGameMessage* message);
    void HandleVoteToKickRequest(HvGameMessage* message);
    void HandleRegisterVoteRequest(HvGameMessage* message);

    // Player requests.
    void HandleRequestKit(HvGameMessage* message);
    void HandleRequestActor(HvGameMessage* message);
    void HandleRequestTeamAssignment(HvGameMessage* message);
    void HandleRequestPlatoonLeaderVote(HvGameMessage* message);
    void HandleRequestObserverMode(HvGameMessage* message);
    void HandleRequestPlayerNameUpdate(HvGameMessage* message);

    // The text of a string-table id (empty without a string manager).
    static HvWString Text(uint32_t id);

private:
    OrlRulesMgr();

    // The game info record every peer's state manager keeps; null before it exists.
    static OrlGameInfo* Info();
    // The network manager's record of a player, or null.
    static OrlPlayerInfo* PlayerRecord(int32_t player);
    // Every player record of the network manager's user list, in index order.
    static std::vector<OrlPlayerInfo*> PlayerRecords();
    static bool IsMultiplayerMode();
    static bool IsSinglePlayerMode();
    static float GameTime();

    // Broadcast to every peer (group 1, relation 1) through the role-gated post.
    static void Broadcast(HvGameMessage* message);
    // To one player with the plain post.
    static void SendTo(HvGameMessage* message, uint8_t player);
    // To the given mask with the role-gated post.
    static void SendMask(HvGameMessage* message, uint64_t mask);
    // Chat line 90: speaker, kind, text, 0.
    static HvGameMessage* Chat(uint8_t speaker, uint8_t kind, const HvWString& text);
    void Announce(const HvWString& text) const;
    // The platoon whose fire teams list the object, or null.
    const OrlPlatoonInfo* FindMemberPlatoon(int32_t objectId) const;
    // Chat line 89 to the local player's own display: the local player, kind,
    // text, 0, every byte an HvChar as the network manager's chat check asks.
    void ShowLocalLine(int8_t kind, const HvWString& text) const;
    void ChatTo(uint8_t player, const HvWString& text) const;
    static void SendTeamAssignment(int8_t player, int32_t company, int32_t platoon, int32_t team);

    // The common first steps of a setting request: the server test and the
    // server-access test; false (with the handler's log line) when they fail.
    bool AcceptSettingRequest(HvGameMessage* message, const char* handler, bool accessCheck) const;
    static bool OnlyServer(const char* handler);
    // A player request names a player: only that player or the server's own
    // player may send it.
    bool MaySpeakFor(const HvGameMessage* message, int8_t player) const;
    // Assign = the request's id + 1 with every parameter of the request.
    static void BroadcastCopy(const HvGameMessage* request);
    static void SendLeaveAssignmentsForCompanyOne();

    // The mission entry's set-ups (server only).
    void SetUpPlatoonLeaders();
    void SetUpCompanyNumbers();
    // New leaders for every platoon the player led (the player excluded).
    void ReelectLeadersOf(uint8_t player);

    void ReleaseSlot(int32_t slot);
    void IndexTeamRecord(int32_t key, int16_t slot);
    int16_t LookUpKey(int32_t key) const;

    static inline OrlRulesMgr* s_instance = nullptr;

    // Team records: one reference per occupied slot; the index maps a key to
    // its slot in 16 chains (bucket = key modulo 16).
    OrlUnitInfo* slots_[kTeamRecordSlots] = {};
    std::vector<std::pair<int32_t, int16_t>> index_[16];

    uint8_t flags_[kFlagCount] = {};
    uint8_t timeLimitReached_ = 0;
    FireTeamEntry fireTeams_[3];
    uint8_t resultLocked_ = 0;
    uint8_t resultSet_ = 0;
    Result result_;
    Result previousResult_;
    int32_t difficulty_ = 0;
    int32_t secondValue_ = 0;
    // The mission state's two values of the save block (cleared by the reset).
    int32_t missionValues_[2] = {0, 0};
    int32_t companyEntriesApplied_ = 0;
    float missionStart_ = 0.0f;
    float missionEnd_ = 0.0f;
    float timeOffset_ = 0.0f;
    HvString rulesFile_{""};
    HvString gameTypeFile_{""};
    std::vector<Objective> objectives_;
    std::vector<Triple> triples_;
    std::vector<Triple> tripleCopy_;
    std::vector<OrlCompanyInfo*> companies_; // owned
    uint64_t downMask_ = 0;
    uint64_t observerMask_ = 0;
};
