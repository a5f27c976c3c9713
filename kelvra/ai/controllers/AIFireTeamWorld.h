// AITeamWorld: what the fire teams and platoons ask of the simulation's game
// objects, by game-object id. The teams never hold object pointers across a
// tick: an object may vanish between two ticks, so every question names the id
// and a missing object answers "does not exist", "destroyed" and zeros.
//
// The default world (AITeamWorld::Simulation) reads the object manager. Of the
// questions below the simulated objects answer: existence, the kind tests
// (human, vehicle, door), destroyed, wounded, a vehicle's turret, the voice
// type (the actor record), the held firearm and its silencer, positions, aim
// and eye points, the level, the owning player, the AI-controlled flag, the
// human's platoon, team and company numbers, a door's open and locked states
// and a room's objects. Out of the fight and the alert level are the AI's
// own (the human's soldier controller). Whether a door stands in a given line
// and a doorway along the aim come from the portals' door and window flags.
// The alternate motion set has no source in the simulation yet and answers
// false there; a test world answers them all. The company's players come from the rules manager's
// company table, which sits above the AI: without it the local player alone
// hears a company, so no line reaches the other side.
//
// Install a world with AITeamWorld::Install (null restores the default).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class HvRoomGroup;
class HvSimLevel;
class HvSimRoom;
class HvTransitionLine;
class LocationBehavior;

// One cover point of the current mission, as the zone defence reads it.
struct AIMissionCoverPoint {
    int32_t id = 0;
    HvVector3 position;
    HvVector3 directionPoint;
    uint8_t flag = 0;
};

class AITeamWorld {
public:
    virtual ~AITeamWorld();

    // The installed world, or the simulation's.
    static AITeamWorld& Get();
    static void Install(AITeamWorld* world);
    static AITeamWorld& Simulation();

    virtual bool Exists(uint32_t id) = 0;
    virtual bool IsDestroyed(uint32_t id) = 0;
    virtual bool IsHuman(uint32_t id) = 0;
    virtual bool IsVehicle(uint32_t id) = 0;
    virtual bool HasTurret(uint32_t id) = 0;
    // A captive, hostage or fleeing human.
    virtual bool IsOutOfFight(uint32_t id) = 0;
    virtual bool IsAIControlled(uint32_t id) = 0;
    virtual bool IsWounded(uint32_t id) = 0;
    virtual bool UsesAlternateMotions(uint32_t id) = 0;
    virtual int32_t GetAlertLevel(uint32_t id) = 0;
    virtual int32_t GetCompanyNumber(uint32_t id) = 0;
    virtual int32_t GetPlatoonNumber(uint32_t id) = 0;
    virtual int32_t GetTeamNumber(uint32_t id) = 0;
    virtual int32_t GetVoiceType(uint32_t id) = 0;
    // 255 when no player owns the object.
    virtual uint8_t GetOwnerPlayer(uint32_t id) = 0;
    virtual HvVector3 GetPosition(uint32_t id) = 0;
    // A human's eye point; another object's aim point.
    virtual HvVector3 GetEyePoint(uint32_t id) = 0;
    virtual HvVector3 GetAimPoint(uint32_t id) = 0;
    virtual HvSimLevel* GetLevel(uint32_t id) = 0;
    virtual int32_t GetMemberNumber(uint32_t id) = 0;
    // The players of a company, who hear its voice lines and reports.
    virtual uint64_t GetCompanyPlayerMask(int32_t company) = 0;
    // The first door line met by a ray of the given length along the human's
    // aim (a window line met first, or none: false), by the line's name.
    virtual bool FindDoorwayAlongAim(uint32_t humanId, float range, HvString& lineName) = 0;
    // The same for a ray from origin (in room) along a unit direction: the
    // portals it crosses in order, through the rooms beyond them; the first
    // with the door flag names the doorway (its lines carry the portal's
    // name), one with the window flag met first ends the walk.
    static bool FindDoorwayAlongRay(HvSimRoom* room, const HvVector3& origin, const HvVector3& direction,
                                    float range, HvString& lineName);
    // The human's current item is a firearm, and whether it is silenced.
    virtual bool HoldsFirearm(uint32_t id, bool& silenced) = 0;

    // ---- the ground the team behaviours plan on; the defaults ask the scene
    // and the simulation manager, a test world may answer for a flat field.
    virtual HvSimLevel* FindLevelAt(const HvVector3& point);
    // A walk's target (LocationBehavior::SetTargetPosition): false when the
    // point is no valid location.
    virtual bool SetLocationTarget(LocationBehavior* walk, const HvVector3& point);
    // The level's room is outdoors; false for no level.
    virtual bool IsOutdoor(const HvSimLevel* level);
    // The level's floor height under the point.
    virtual bool FloorHeightAt(const HvSimLevel* level, const HvVector3& point, float& height);
    // Drops the point onto the floor of a level carrying the given level's
    // first level-map value.
    virtual bool DropToLevelFloor(const HvSimLevel* level, HvVector3& point);
    // The straight way from a to b on the level, with the scene's clearance
    // radius and the given body height.
    virtual bool IsStraightPathBlocked(const HvVector3& a, const HvVector3& b, HvSimLevel* level, float height);
    // The point moved inside its level (the simulation's clamp); false when
    // it lies on none.
    virtual bool ClampToLevel(HvVector3& point);
    // The object is switched on (an object switched off is not in the fight).
    virtual bool IsActive(uint32_t id);
    // The ids of the objects in the level's room (its object list).
    virtual void GetRoomObjects(const HvSimLevel* level, std::vector<uint32_t>& out);
    // The current mission's cover points: its stations (see the .cpp); the
    // number appended.
    virtual int32_t GetMissionCoverPoints(std::vector<AIMissionCoverPoint>& out);
    // The highest floor under the point, searched from 1.0 above it; the
    // point keeps its height when there is none.
    virtual bool DropToFloor(HvVector3& point);
    // The first demolition point of the mission within the radius.
    virtual bool FindDemolitionPoint(const HvVector3& point, float radius, HvVector3& out);

    // ---- what the wingmen and the team cover ask of guns and views.
    // A ray from `from` along the unit direction, up to the range, through
    // the human's room with the human ignored. False when the human stands
    // in no room.
    struct RayView {
        bool outdoor = false;   // the human's room is outdoors
        bool hit = false;
        float distance = 0.0f;  // of the hit
        bool otherRoom = false; // the hit lies in another room
    };
    virtual bool CastViewRay(uint32_t humanId, const HvVector3& from, const HvVector3& direction, float range,
                             RayView& out);
    // The object the human mans or rides (its mount): its position and body
    // direction (a vehicle's heading); false for none.
    virtual bool GetMount(uint32_t humanId, HvVector3& position, HvVector3& direction);
    // The stationary guns free to man (not destroyed, not manned), in the
    // simulation's object order, appended.
    struct GunPost {
        int32_t id = -1;
        HvVector3 position;
        HvVector3 direction; // the gun's body direction
    };
    virtual void GetFreeGuns(std::vector<GunPost>& out);

    // ---- buildings and doorways, for the room clearing and structure fights.
    // A building is a connected group of indoor rooms; the defaults ask the
    // scene's room groups and transition lines.
    virtual HvTransitionLine* FindTransitionLine(const HvString& name);
    virtual HvRoomGroup* FindBuildingOfRoom(const HvSimRoom* room);
    // By index in the scene's list (null out of range), and back (-1 none).
    virtual HvRoomGroup* GetBuilding(int32_t index);
    virtual int32_t IndexOfBuilding(const HvRoomGroup* building);
    // The first doorway on the way from one room to another. The room route
    // table it reads (HvRoomRouteTable of the room-awareness object) is named
    // by the AI's services but built by no Part, so the default knows none.
    virtual HvTransitionLine* FirstDoorwayOnRoute(const HvSimRoom* from, const HvSimRoom* to);
    // Doors by game-object id, answered by the simulated doors. A door stands
    // in a line of a door-flagged portal when its centre lies within its own
    // radius of the line (the lines do not list their portals' doors).
    virtual bool IsDoor(uint32_t id);
    virtual bool IsDoorLocked(uint32_t id);
    virtual bool IsDoorOpen(uint32_t id);
    virtual bool IsDoorOfLine(uint32_t id, const HvTransitionLine* line);
    // Tells the local player a door is locked (game message 103).
    virtual void PostLockedDoorNotice();
};
