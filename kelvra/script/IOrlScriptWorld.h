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
class MissionScriptBlock;

// One entry of the mission world record's area table.
struct OrlScriptAreaRecord {
    int32_t id = 0;
    uint8_t shape = 0; // 0 box, else sphere
    float first[3] = {0, 0, 0};
    float second[3] = {0, 0, 0};
    int32_t level = -1;
};

// One member of a fire team's record.
struct OrlScriptMember {
    int32_t objectId = -1;
    uint8_t flag1 = 0; // the record's active flag
    uint8_t flag2 = 0;
};

class IOrlScriptWorld {
public:
    enum ObjectKind : int32_t { kNoObject = 0, kHuman = 1, kDynamicObject = 2, kTarget = 3, kManipulatable = 4, kDoor = 5, kOther = 6 };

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
    // The simulation manager's player query: the player's object id or -1.
    virtual int32_t GetPlayerObject() const = 0;
    // The disabled flag (the simulation skips the object's update).
    virtual bool IsObjectDisabled(int32_t objectId) const = 0;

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

    // The published world, or null.
    static IOrlScriptWorld* Existing() { return s_instance; }
    static void Publish(IOrlScriptWorld* world) { s_instance = world; }

protected:
    ~IOrlScriptWorld() = default;

private:
    static inline IOrlScriptWorld* s_instance = nullptr;
};
