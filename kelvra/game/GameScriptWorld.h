// GameScriptWorld: the running game's answer to the mission script's
// questions (IOrlScriptWorld). Each question goes to the manager that owns the
// value: simulated objects and humans to the simulation and game-object
// managers, awareness to the simulation's awareness manager, fire teams to the
// AI manager, the force organisation and its members to the rules manager, the
// mission's tables (zones as areas, waypoints as locations, placed objects as
// the object table, plans) to the data manager's current mission, the arcade
// setting to the state manager's game info.
//
// Questions no manager keeps an answer for keep the interface's neutral
// value (false, -1, 0, an empty name): the campaign flag (the campaign record
// has no flag byte), partial defeat (no data file carries either flag). No
// field of the simulation manager is named as the flag commands 93 and 94
// set, and no record of the rules manager lists pending item grants: the
// interface's defaults stand for them.
//
// What the script does to the world it does only where the simulation runs
// (the server, or a game of one): spawning, orders to the AI controllers,
// moving objects and the object flags go nowhere on a client, which sees the
// results through replication. Spawning goes through the simulation
// manager's force creation, the path the mission loader takes; a soldier is
// placed only where the place is usable (a floor under it, no living human
// within a metre), else refused with a log line. Organisation indices from
// the script are checked against the rules manager's tables first.
//
// Coordinates: the mission's setup keeps (x, height, y); the script's areas,
// locations and plans are answered in world axes (z up), the plans through a
// world-axis copy of the mission's plan list made once per mission.
//
// The game manager installs it (Publish) with its game managers and takes it
// back before it destroys them; Install also installs the AI's plan builder
// (GameScriptControllers). Every answer looks its manager up at the call,
// so a missing manager only gives the neutral value. A mission is ready once
// its map is loaded and it runs, with or without a compiled script (see
// IsMissionReady).
#pragma once

#include "script/IOrlScriptWorld.h"

class GameScriptWorld final : public IOrlScriptWorld {
public:
    static void Install();
    static void Uninstall();

    // --- the mission
    bool IsMissionReady() const override;
    const MissionScriptBlock* GetMissionRecord() const override;
    bool FindWorldObjectName(int32_t id, HvString& name) const override;
    bool FindLocation(int32_t id, float position[3]) const override;
    bool FindAreaRecord(int32_t id, OrlScriptAreaRecord& area) const override;

    // --- simulated objects
    int32_t FindObjectByName(const char* name) const override;
    int32_t GetObjectKind(int32_t objectId) const override;
    bool GetObjectName(int32_t objectId, HvString& name) const override;
    bool GetObjectPosition(int32_t objectId, float position[3]) const override;
    bool IsObjectDestroyed(int32_t objectId) const override;
    bool PassesLevelTest(int32_t objectId, int32_t levelIndex) const override;
    int32_t GetObjectCount() const override;
    int32_t GetObjectAt(int32_t index) const override;
    int32_t GetKillCount(int32_t objectId) const override;
    int32_t GetObjectCompany(int32_t objectId) const override;
    int32_t GetObjectPlatoon(int32_t objectId) const override;
    int32_t GetObjectFireTeam(int32_t objectId) const override;
    int32_t GetPlayerObject() const override;
    bool IsObjectDisabled(int32_t objectId) const override;
    int32_t GetLastAttacker(int32_t objectId) const override;
    bool IsTargetKnockedDown(int32_t objectId) const override;
    bool IsDoorOpen(int32_t objectId) const override;
    int32_t GetSpotlightTarget(int32_t objectId) const override;
    bool HasEventTimeStamp(int32_t objectId) const override;
    int32_t GetAwarenessCount(int32_t objectId, int32_t list) const override;
    bool GetAwareness(int32_t objectId, int32_t list, int32_t index, OrlScriptAwareness& out) const override;
    int32_t GetInventoryCount(int32_t objectId) const override;
    bool GetInventoryItem(int32_t objectId, int32_t index, OrlScriptItem& out) const override;

    // --- the scene
    int32_t GetRoomLightFlag(int32_t roomId) const override;
    int32_t FindRoomAt(const float position[3]) const override;
    int32_t GetMissionAreaCount() const override;
    bool GetMissionArea(int32_t index, OrlScriptMissionArea& out) const override;

    // --- AI and data
    bool GetFireTeamHeldState(int32_t company, int32_t platoon, int32_t team, OrlScriptHeldState& out) const override;
    bool IsArcadeMode() const override;
    bool IsFlaggedCampaign() const override;

    // --- the force organisation
    int32_t GetCompanyCount() const override;
    bool GetCompanyName(int32_t company, HvString& name) const override;
    int32_t GetPlatoonCount(int32_t company) const override;
    bool GetPlatoonName(int32_t company, int32_t platoon, HvString& name) const override;
    int32_t GetTeamCount(int32_t company, int32_t platoon) const override;
    bool GetTeamName(int32_t company, int32_t platoon, int32_t team, HvString& name) const override;
    int32_t GetMemberCount(int32_t company, int32_t platoon, int32_t team) const override;
    bool GetMember(int32_t company, int32_t platoon, int32_t team, int32_t member, OrlScriptMember& out) const override;
    bool IsMemberActive(int32_t objectId) const override;
    bool CanRespawn(int32_t objectId) const override;
    bool IsCompanyFlagged(int32_t company) const override;
    int32_t GetRulesValue() const override;
    bool GetCompanyValues(int32_t company, int32_t& nextToLast, int32_t& last) const override;
    uint64_t GetCompanyPlayerMask(int32_t company, int32_t relation) const override;

    // --- what the commands read of the world
    int32_t GetControlKind(int32_t objectId) const override;
    int32_t GetOwningPlayer(int32_t objectId) const override;
    bool IsWounded(int32_t objectId) const override;
    void SetDamageFlag(int32_t objectId, bool on) override;
    void SetPerceptionFlag(int32_t objectId, bool on) override;
    int32_t PickHeadDeathMotion() override;
    bool GetRulesFlag() const override;
    void SetSimulationFlag(bool on) override;
    bool ResolvesDataFile(const char* name) const override;
    const HvArray<SetupFilePlanEntry>* GetPlanList() const override;

    // --- what the commands do to the world
    bool FindLocationRecord(int32_t id, OrlScriptLocationRecord& out) const override;
    int32_t FindRoomByName(const char* name) const override;
    bool SetObjectPosition(int32_t objectId, const float position[3]) override;
    bool GetWinnerName(uint64_t mask, HvString& name) const override;
    bool FindSoundVolume(const char* name, float& volume) const override;
    bool GetCompanyNumber(int32_t company, int32_t& number) const override;
    bool IsPlayerCompany(int32_t company) const override;
    bool IsPartialDefeatAllowed() const override;
    void UpdateShooterStatistics() override;
    IOrlScriptController* GetTeamController(int32_t company, int32_t platoon, int32_t team) override;
    IOrlScriptController* GetPlatoonController(int32_t company, int32_t platoon) override;
    IOrlScriptController* GetSoldierController(int32_t objectId) override;
    IOrlScriptController* FindCompanySoldierController(int32_t objectId) override;
    bool CreateCompany(const SetupFileCompanyEntry& entry, int32_t setup, int32_t companyFlag) override;
    bool CreatePlatoon(const SetupFilePlatoonEntry& entry, int32_t setup, int32_t company, bool companyFlag) override;
    bool CreateFireTeam(const SetupFileTeamEntry& entry, int32_t setup, int32_t company, int32_t platoon,
                        int32_t teamFlag, bool companyFlag) override;
    bool CreateSoldier(const SetupFileActorEntry& entry, int32_t company, int32_t platoon, int32_t team,
                       int32_t member, bool companyFlag) override;
    bool IsPositionUsable(const float position[3], int32_t level) const override;

    // This machine runs the simulation: the server's player, or a game of one.
    static bool ActsHere();
};
