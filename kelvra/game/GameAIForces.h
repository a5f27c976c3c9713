// GameAIForces: the AI manager's answer to what the layers below it ask
// (IOrlAIMgr). The simulation's force creation asks OrlAIMgr for the
// controller at each place in the organisation, and a respawn hands the dead
// soldier's controller to the new soldier; the world's obstacle maps give
// orders, draw plans and search paths through the AI manager. Install also
// gives the AI manager its update gates, answered by the network, state,
// simulation and awareness managers, the soldiers their awareness contacts
// (GameAIAwareness) and the soldier look-up by human (AI manager). The game manager installs it with its
// game managers and takes it back before it destroys them.
#pragma once

#include "ai/OrlAIMgr.h"
#include "world/IOrlAIMgr.h"

class GameAIForces : public IOrlAIMgr {
public:
    static void Install();
    static void Uninstall();
    // The gates Install gives the AI manager.
    static OrlAIMgr::Gates Gates();

    bool CreateCompany(int32_t company, const HvString& name) override;
    bool CreatePlatoon(int32_t company, int32_t platoon, const HvString& name) override;
    bool CreateFireTeam(int32_t company, int32_t platoon, int32_t team, const HvString& name,
                        bool autonomous) override;
    bool CreateSoldier(int32_t company, int32_t platoon, int32_t team, int32_t member, const HvString& name,
                       int32_t objectId) override;
    bool CreateGroundVehicle(int32_t company, int32_t vehicle, const HvString& name, int32_t objectId) override;
    bool CreateAirVehicle(int32_t company, int32_t vehicle, const HvString& name, int32_t objectId) override;
    bool ReplaceSoldier(int32_t company, int32_t platoon, int32_t team, int32_t member, int32_t newObjectId,
                        int32_t& oldObjectId) override;

    bool OrderMove(HvSimController* human, const HvVector3& point, HvSimLevel* level) override;
    bool ClearOrders(HvSimController* human) override;
    void CollectPlan(HvSimController* human, HvArray<PlanWaypoint>& out) override;
    bool FindPath(const HvVector3& a, HvSimLevel* fromLevel, const HvVector3& b, int32_t limit,
                  HvArray<HvVector3> routes[3]) override;
};
