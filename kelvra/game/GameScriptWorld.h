// GameScriptWorld: the running game's answer to the mission script's
// questions (IOrlScriptWorld). Each question goes to the manager that owns the
// value: simulated objects and humans to the simulation and game-object
// managers, awareness to the simulation's awareness manager, fire teams to the
// AI manager, the force organisation and its members to the rules manager, the
// mission's tables (zones as areas, waypoints as locations, placed objects as
// the object table, plans) to the data manager's current mission, the arcade
// setting to the state manager's game info.
//
// Questions no manager keeps an answer for yet keep the interface's neutral
// value (false, -1, 0, an empty name): the spotlight target, the event time
// stamp, a target's knocked-down flag, the room light flag, the mission area
// list, inventories, the campaign flag, partial defeat, sound volumes, the
// company records' numbers and player-company flag. The commands that act on
// the world set an object's damage and perception flags and draw a head death
// motion; spawning, AI controllers, moving objects and the simulation's flag
// do nothing through it yet.
//
// The game manager installs it (Publish) with its game managers and takes it
// back before it destroys them; every answer looks its manager up at the call,
// so a missing manager only gives the neutral value. A mission without a
// compiled script is never ready (see IsMissionReady).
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
};
