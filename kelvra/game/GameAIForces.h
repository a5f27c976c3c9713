// GameAIForces: the AI manager's answer to the simulation's force creation
// and respawn (IOrlAIMgr): each creation asks OrlAIMgr for the controller at
// its place in the organisation, and a respawn hands the dead soldier's
// controller to the new soldier. The game manager installs it with its game
// managers and takes it back before it destroys them.
#pragma once

#include "sim/IOrlAIMgr.h"

class GameAIForces : public IOrlAIMgr {
public:
    static void Install();
    static void Uninstall();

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
};
