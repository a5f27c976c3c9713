// IOrlScriptWorld: what the mission script asks of the world it runs in.
//
// The script sits above the simulation, the AI and the rules; the questions it
// asks of them (where an object is, who belongs to which fire team, whether the
// mission is ready) go through this one interface, which the game installs
// (Publish) and tests fake. Every query answers a neutral value for anything it
// does not know: false, -1, 0 or an empty name. Without a published world the
// script manager's Update does nothing and every world query of a trigger or a
// function finds nothing.
#pragma once

#include <cstdint>

class HvString;
class IOrlScriptController;
class MissionScriptBlock;
class SetupFileActorEntry;
class SetupFileCompanyEntry;
class SetupFilePlanEntry;
class SetupFilePlatoonEntry;
class SetupFileTeamEntry;
template <class T>
class HvArray;

// One entry of the mission world record's area table.
struct OrlScriptAreaRecord {
    int32_t id = 0;
    uint8_t shape = 0; // 0 box, else sphere
    float first[3] = {0, 0, 0};
    float second[3] = {0, 0, 0};
    int32_t level = -1;
    int32_t marker = -1; // map marker id, -1 none
};

// One entry of the world record's location table.
struct OrlScriptLocationRecord {
    int32_t id = 0;
    const char* effect = ""; // effect name (the world keeps the text)
    float position[3] = {0, 0, 0};
    float heading = 0.0f; // radians
    int32_t room = 0;     // room number, looked up in the scene by its decimal name
};

// One member of a fire team's record.
struct OrlScriptMember {
    int32_t objectId = -1;
    uint8_t flag1 = 0; // the record's active flag
    uint8_t flag2 = 0;
};

// One record of a human's awareness list A or B.
struct OrlScriptAwareness {
    uint32_t flags = 0;     // the awareness kind is bits 5 to 8
    int32_t objectId = -1;  // the game object the record concerns
};

// One slot of a soldier's inventory, as the item-count functions see it.
struct OrlScriptItem {
    enum Kind : int32_t { kEmpty = 0, kHandHeld = 1, kFirearm = 2, kOtherItem = 3 };
    int32_t kind = kEmpty;
    int32_t itemClass = -1;  // catalogue item class (hand-held items)
    int32_t weaponType = -1; // catalogue weapon type (firearms)
    int32_t count = 0;       // a hand-held item's first count field
    int32_t rounds = 0;      // a firearm's rounds left over all its magazines
};

// One entry of the current mission's area list.
struct OrlScriptMissionArea {
    int32_t id = 0;
    int32_t index = 0; // the area index field, 0 to 3
    uint8_t flags[3] = {0, 0, 0};
};

// A fire team's current behaviour, for the hostage checks.
struct OrlScriptHeldState {
    int32_t behaviour = -1;       // type of the first behaviour of the stack
    bool innerStackEmpty = true;  // that behaviour's own behaviour stack
    int32_t heldObject = -1;      // the object the behaviour holds, -1 none
};

class IOrlScriptWorld {
public:
    enum ObjectKind : int32_t { kNoObject = 0, kHuman = 1, kDynamicObject = 2, kTarget = 3, kManipulatable = 4, kDoor = 5, kOther = 6, kVehicle = 7 };

    // --- the mission ------------------------------------------------------------
    // The simulation manager's readiness query.
    virtual bool IsMissionReady() const = 0;
    // The data manager's current mission record (tag tables, text table), or null.
    virtual const MissionScriptBlock* GetMissionRecord() const = 0;
    // The world record's object table: the name of entry id.
    virtual bool FindWorldObjectName(int32_t id, HvString& name) const = 0;
    // The world record's location table.
    virtual bool FindLocation(int32_t id, float position[3]) const = 0;
    // The world record's area table.
    virtual bool FindAreaRecord(int32_t id, OrlScriptAreaRecord& area) const = 0;

    // --- simulated objects ------------------------------------------------------
    // The simulation manager's find-by-name: a game-object id or -1.
    virtual int32_t FindObjectByName(const char* name) const = 0;
    virtual int32_t GetObjectKind(int32_t objectId) const = 0;
    // The game-object name of an object's simulated object.
    virtual bool GetObjectName(int32_t objectId, HvString& name) const = 0;
    // False when the game-object manager has no such object.
    virtual bool GetObjectPosition(int32_t objectId, float position[3]) const = 0;
    virtual bool IsObjectDestroyed(int32_t objectId) const = 0;
    // The level-map test of an area bound to a level: true when the scene has no
    // level-map values or the object's level holds the value at levelIndex.
    virtual bool PassesLevelTest(int32_t objectId, int32_t levelIndex) const = 0;
    // The simulation's list of all simulated objects, in its order.
    virtual int32_t GetObjectCount() const = 0;
    virtual int32_t GetObjectAt(int32_t index) const = 0;
    // A human's gun kills plus explosive kills; -1 for anything else.
    virtual int32_t GetKillCount(int32_t objectId) const = 0;
    // The company (every controller) and platoon (humans) an object reports; -1 none.
    virtual int32_t GetObjectCompany(int32_t objectId) const = 0;
    virtual int32_t GetObjectPlatoon(int32_t objectId) const = 0;
    // The fire-team index a human reports; -1 none.
    virtual int32_t GetObjectFireTeam(int32_t objectId) const = 0;
    // The simulation manager's player query: the player's object id or -1.
    virtual int32_t GetPlayerObject() const = 0;
    // The disabled flag (the simulation skips the object's update).
    virtual bool IsObjectDisabled(int32_t objectId) const = 0;
    // A human's last-attacker id; -1 none or not a human.
    virtual int32_t GetLastAttacker(int32_t objectId) const = 0;
    // A target's knocked-down flag; false for anything else.
    virtual bool IsTargetKnockedDown(int32_t objectId) const = 0;
    // A door's open flag; false for anything else.
    virtual bool IsDoorOpen(int32_t objectId) const = 0;
    // A spotlight's (class id 86) target object id; -1 none or not a spotlight.
    virtual int32_t GetSpotlightTarget(int32_t objectId) const = 0;
    // The simulated object's HasEventTimeStamp query.
    virtual bool HasEventTimeStamp(int32_t objectId) const = 0;
    // A human's awareness list A (state 5, list 0) or B (state 3, list 1).
    virtual int32_t GetAwarenessCount(int32_t objectId, int32_t list) const = 0;
    virtual bool GetAwareness(int32_t objectId, int32_t list, int32_t index, OrlScriptAwareness& out) const = 0;
    // A soldier's inventory: slot count and slot index in index order.
    virtual int32_t GetInventoryCount(int32_t objectId) const = 0;
    virtual bool GetInventoryItem(int32_t objectId, int32_t index, OrlScriptItem& out) const = 0;

    // --- the scene ------------------------------------------------------------------
    // A room's light flag: 1 or 0, or -1 when no room has that id.
    virtual int32_t GetRoomLightFlag(int32_t roomId) const = 0;
    // The 16-bit id of the room the scene finds at a point, or -1.
    virtual int32_t FindRoomAt(const float position[3]) const = 0;
    // The current mission's area list, in order.
    virtual int32_t GetMissionAreaCount() const = 0;
    virtual bool GetMissionArea(int32_t index, OrlScriptMissionArea& out) const = 0;

    // --- AI and data ------------------------------------------------------------------
    // The AI manager's record of a fire team; false when it has no behaviour
    // record or its behaviour stack is empty.
    virtual bool GetFireTeamHeldState(int32_t company, int32_t platoon, int32_t team, OrlScriptHeldState& out) const = 0;
    // The game info record's arcade-mode setting.
    virtual bool IsArcadeMode() const = 0;
    // The data manager is in campaign mode and the current campaign record's flag byte is 1.
    virtual bool IsFlaggedCampaign() const = 0;

    // --- the force organisation (the rules manager's records) --------------------
    virtual int32_t GetCompanyCount() const = 0;
    virtual bool GetCompanyName(int32_t company, HvString& name) const = 0;
    virtual int32_t GetPlatoonCount(int32_t company) const = 0;
    virtual bool GetPlatoonName(int32_t company, int32_t platoon, HvString& name) const = 0;
    virtual int32_t GetTeamCount(int32_t company, int32_t platoon) const = 0;
    virtual bool GetTeamName(int32_t company, int32_t platoon, int32_t team, HvString& name) const = 0;
    virtual int32_t GetMemberCount(int32_t company, int32_t platoon, int32_t team) const = 0;
    virtual bool GetMember(int32_t company, int32_t platoon, int32_t team, int32_t member, OrlScriptMember& out) const = 0;
    // The rules manager's active-member query for a member's object.
    virtual bool IsMemberActive(int32_t objectId) const = 0;
    // Whether the member's human may still respawn.
    virtual bool CanRespawn(int32_t objectId) const = 0;
    virtual bool IsCompanyFlagged(int32_t company) const = 0;
    // The rules manager's settable 32-bit value.
    virtual int32_t GetRulesValue() const = 0;
    // A company record's next-to-last and last 32-bit values; false for no such company.
    virtual bool GetCompanyValues(int32_t company, int32_t& nextToLast, int32_t& last) const = 0;
    // The rules manager's company mask query: the union of the platoons' player masks of a relation.
    virtual uint64_t GetCompanyPlayerMask(int32_t company, int32_t relation) const = 0;

    // --- what the commands do to the world -----------------------------------------
    // Every operation below answers its neutral value (or does nothing) unless the
    // world implements it, so a world that only answers questions stays valid.

    // The world record's location table, in full.
    virtual bool FindLocationRecord(int32_t, OrlScriptLocationRecord&) const { return false; }
    // The scene's room of a name: its 16-bit number, or -1.
    virtual int32_t FindRoomByName(const char*) const { return -1; }
    // The game constants' direction of the map-marker effect.
    virtual void GetMarkerEffectDirection(float direction[3]) const
    {
        direction[0] = 0.0f, direction[1] = 0.0f, direction[2] = 1.0f;
    }
    // An object's controller: its control kind (1 computer) and the player
    // index that owns it (-1 none).
    virtual int32_t GetControlKind(int32_t) const { return 1; }
    virtual int32_t GetOwningPlayer(int32_t) const { return -1; }
    // A simulated human's wound state is not zero.
    virtual bool IsWounded(int32_t) const { return false; }
    // The simulation controller's damage and perception flags.
    virtual void SetDamageFlag(int32_t, bool) {}
    virtual void SetPerceptionFlag(int32_t, bool) {}
    // Sets a human's or vehicle's world position; false for anything else.
    virtual bool SetObjectPosition(int32_t, const float[3]) { return false; }
    // The head death motion the human motion picks at random.
    virtual int32_t PickHeadDeathMotion() { return 0; }
    // The rules manager lists a pending grant of the item for the object.
    virtual bool HasPendingItemGrant(int32_t, int32_t) const { return false; }
    // A company record's number that message 460 carries; false for no record.
    virtual bool GetCompanyNumber(int32_t, int32_t&) const { return false; }
    // A company record's player-company flag.
    virtual bool IsPlayerCompany(int32_t) const { return false; }
    // The rules manager's flag of message 445 (its accessor).
    virtual bool GetRulesFlag() const { return false; }
    // The simulation manager's flag of commands 93 and 94.
    virtual void SetSimulationFlag(bool) {}
    // The data manager's sound-volume record of a file name.
    virtual bool FindSoundVolume(const char*, float&) const { return false; }
    // The winner name of a company result: in a multiplayer game whose game
    // type is of kind 3, the name of the first listed player in the mask.
    virtual bool GetWinnerName(uint64_t, HvString&) const { return false; }
    // The data manager's partial-defeat flag and the mission record's.
    virtual bool IsPartialDefeatAllowed() const { return false; }
    // The data manager's per-shooter statistics update at the mission's end.
    virtual void UpdateShooterStatistics() {}
    // The data-file finder resolves the name.
    virtual bool ResolvesDataFile(const char*) const { return false; }

    // The mission world record's plan list, or null.
    virtual const HvArray<SetupFilePlanEntry>* GetPlanList() const { return nullptr; }
    // AI controllers: of a fire team, of a platoon, a human's soldier
    // controller, and the soldier controller found among the soldiers of the
    // human's company controller.
    virtual IOrlScriptController* GetTeamController(int32_t, int32_t, int32_t) { return nullptr; }
    virtual IOrlScriptController* GetPlatoonController(int32_t, int32_t) { return nullptr; }
    virtual IOrlScriptController* GetSoldierController(int32_t) { return nullptr; }
    virtual IOrlScriptController* FindCompanySoldierController(int32_t) { return nullptr; }

    // Spawning: the simulation manager's create operations and placement tests.
    virtual bool CreateCompany(const SetupFileCompanyEntry&, int32_t, int32_t) { return false; }
    virtual bool CreatePlatoon(const SetupFilePlatoonEntry&, int32_t, int32_t, bool) { return false; }
    virtual bool CreateFireTeam(const SetupFileTeamEntry&, int32_t, int32_t, int32_t, int32_t, bool) { return false; }
    virtual bool CreateSoldier(const SetupFileActorEntry&, int32_t, int32_t, int32_t, int32_t, bool) { return false; }
    // The position can take a soldier (the scene's height of the level is the
    // world's to apply when level is not -1).
    virtual bool IsPositionUsable(const float[3], int32_t) const { return false; }

    // The published world, or null.
    static IOrlScriptWorld* Existing() { return s_instance; }
    static void Publish(IOrlScriptWorld* world) { s_instance = world; }

protected:
    ~IOrlScriptWorld() = default;

private:
    static inline IOrlScriptWorld* s_instance = nullptr;
};
