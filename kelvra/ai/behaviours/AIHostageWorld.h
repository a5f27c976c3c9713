// AIHostageWorld: what the hostage and captive behaviours ask of the world
// around them - the humans that may guard a hostage, the building a level's
// room belongs to, the mission's rescue zones - and the script events they
// raise. Humans are named by game-object id and read again at every call.
//
// The simulation's world lists the humans of the AI manager's fire teams
// (every soldier the AI knows, players' soldiers included), takes a room's
// building from the scene's room groups, asks the simulation manager for the
// mission's rescue zones and hands the events to the mission script
// (ISimMissionScript). A test world answers everything.
// Install a world with AIHostageWorld::Install (null restores the simulation's).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvVector3.h"

class HvRoomGroup;
class HvSimLevel;

// One human as a guard test reads it.
struct AIGuardView {
    uint32_t id = 0;
    bool active = false;
    bool destroyed = false;
    int32_t company = 0;
    HvVector3 position;
    // The building of the human's current room, or none.
    const HvRoomGroup* building = nullptr;
    // The human has a held motion request (it is posing as a guard).
    bool heldMotion = false;
};

class AIHostageWorld {
public:
    virtual ~AIHostageWorld();
    static AIHostageWorld& Get();
    static void Install(AIHostageWorld* world);
    static AIHostageWorld& Simulation();

    // Every human of the world (appended).
    virtual void ListHumans(std::vector<AIGuardView>& out) = 0;
    // The building of the level's room; none for an outdoor room or no level.
    virtual const HvRoomGroup* IndoorBuildingOf(const HvSimLevel* level);
    // A point to walk to inside the rescue zone that holds the point; false
    // when no rescue zone holds it.
    virtual bool FindRescueZonePoint(const HvVector3& point, HvVector3& out);
    // The script events, each given the follower's human id.
    virtual void OnFollowStarted(uint32_t /*humanId*/) {}
    virtual void OnFollowEnded(uint32_t /*humanId*/) {}
    virtual void OnRescueZoneReached(uint32_t /*humanId*/) {}
};
