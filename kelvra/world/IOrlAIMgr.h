// IOrlAIMgr: what the layers below the artificial intelligence ask of it.
// The AI lies above the world and the simulation, so they reach it only
// through this interface, which the game layer installs (Install) with its
// managers and takes back before it destroys them.
//
// - Force creation and respawn (the simulation manager): a controller for
//   every company, platoon, fire team, soldier and vehicle it creates, and
//   the hand-over of a dead soldier's controller to the soldier that replaces
//   it. Indices are the organisation's own, from 0, and must come in creation
//   order: the AI refuses a company, platoon, team or member whose index is
//   not the count it already holds at that level. With none installed (tools,
//   the simulation's own tests) the force creation makes its objects and
//   records without controllers: every step that would ask for one is
//   skipped and counts as accepted.
// - The world's obstacle maps: the squad orders of the tactical map, the plan
//   it draws, and the path search of the outside tool's view. With none
//   installed no order is given, no plan is drawn and no path is found.
//
// Every operation has a default, so a stand-in answers only what it is for:
// creations are accepted, a replacement and the map's calls find nothing.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"

class HvSimController;
class HvSimLevel;
class HvString;

class IOrlAIMgr {
public:
    virtual ~IOrlAIMgr() = default;

    // ---- force creation and respawn; each answers false when the AI
    // refuses the controller.
    virtual bool CreateCompany(int32_t /*company*/, const HvString& /*name*/) { return true; }
    virtual bool CreatePlatoon(int32_t /*company*/, int32_t /*platoon*/, const HvString& /*name*/) { return true; }
    // autonomous: the fire-team flag of the force creation (false only for
    // the teams the player commands).
    virtual bool CreateFireTeam(int32_t /*company*/, int32_t /*platoon*/, int32_t /*team*/,
                                const HvString& /*name*/, bool /*autonomous*/)
    {
        return true;
    }
    virtual bool CreateSoldier(int32_t /*company*/, int32_t /*platoon*/, int32_t /*team*/, int32_t /*member*/,
                               const HvString& /*name*/, int32_t /*objectId*/)
    {
        return true;
    }
    virtual bool CreateGroundVehicle(int32_t /*company*/, int32_t /*vehicle*/, const HvString& /*name*/,
                                     int32_t /*objectId*/)
    {
        return true;
    }
    virtual bool CreateAirVehicle(int32_t /*company*/, int32_t /*vehicle*/, const HvString& /*name*/,
                                  int32_t /*objectId*/)
    {
        return true;
    }
    // The soldier controller at the dead soldier's place takes the new
    // soldier and is reset; oldObjectId is the soldier it drove until then.
    // False when there is no controller at that place.
    virtual bool ReplaceSoldier(int32_t /*company*/, int32_t /*platoon*/, int32_t /*team*/, int32_t /*member*/,
                                int32_t /*newObjectId*/, int32_t& /*oldObjectId*/)
    {
        return false;
    }

    // ---- the world's obstacle maps
    // A waypoint of a plan; kind 1 is a move to the position.
    struct PlanWaypoint {
        int32_t kind = 0;
        HvVector3 position;
        HvSimLevel* level = nullptr;
    };
    // A move order to point on level for the controller that commands the
    // human; false when the object is no human or nothing commands it.
    virtual bool OrderMove(HvSimController* /*human*/, const HvVector3& /*point*/, HvSimLevel* /*level*/)
    {
        return false;
    }
    // The same controller clears its orders; false when there is none.
    virtual bool ClearOrders(HvSimController* /*human*/) { return false; }
    // The waypoints of the plan of the controller that drives the human,
    // depth first (a waypoint's children before its next sibling), appended.
    virtual void CollectPlan(HvSimController* /*human*/, HvArray<PlanWaypoint>& /*out*/) {}
    // The path search from a on fromLevel to b with a node limit: the
    // positions of the three result routes, each list emptied first; false
    // when the search fails.
    virtual bool FindPath(const HvVector3& /*a*/, HvSimLevel* /*fromLevel*/, const HvVector3& /*b*/,
                          int32_t /*limit*/, HvArray<HvVector3> /*routes*/[3])
    {
        return false;
    }

    static IOrlAIMgr* Installed() { return installed_; }
    static void Install(IOrlAIMgr* ai) { installed_ = ai; }

private:
    static inline IOrlAIMgr* installed_ = nullptr;
};
