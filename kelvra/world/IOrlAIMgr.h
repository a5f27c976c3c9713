// IOrlAIMgr: what the world's obstacle maps ask of the artificial
// intelligence, which sits above the world: the squad orders of the tactical
// map, the plan it draws, and the path search of the outside tool's view.
// The AI manager implements it and publishes itself here while it lives;
// without it no order is given, no plan is drawn and no path is found.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"

class HvSimController;
class HvSimLevel;

class IOrlAIMgr {
public:
    // A waypoint of a plan; kind 1 is a move to the position.
    struct PlanWaypoint {
        int32_t kind = 0;
        HvVector3 position;
        HvSimLevel* level = nullptr;
    };

    // A move order to point on level for the controller that commands the
    // human; false when the object is no human or nothing commands it.
    virtual bool OrderMove(HvSimController* human, const HvVector3& point, HvSimLevel* level) = 0;
    // The same controller clears its orders; false when there is none.
    virtual bool ClearOrders(HvSimController* human) = 0;
    // The waypoints of the plan of the controller that drives the human,
    // depth first (a waypoint's children before its next sibling), appended.
    virtual void CollectPlan(HvSimController* human, HvArray<PlanWaypoint>& out) = 0;
    // The path search from a on fromLevel to b with a node limit: the
    // positions of the three result routes, each list emptied first; false
    // when the search fails.
    virtual bool FindPath(const HvVector3& a, HvSimLevel* fromLevel, const HvVector3& b, int32_t limit,
                          HvArray<HvVector3> routes[3]) = 0;

    // The published AI manager, or null.
    static IOrlAIMgr* Existing() { return s_instance; }
    static void Publish(IOrlAIMgr* manager) { s_instance = manager; }

protected:
    ~IOrlAIMgr() = default;

private:
    static inline IOrlAIMgr* s_instance = nullptr;
};
