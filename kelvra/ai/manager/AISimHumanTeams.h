// AISimHumanTeams: the AI manager's answer to what a soldier asks of the AI
// (ISimHumanTeams). It looks the soldier controller up by the soldier's
// company, platoon, fire-team and member numbers through the AI manager on
// every call, so it holds no controller pointer of its own, and hands the
// soldier's combat notices (hit, killed, a kill, a vehicle destroyed) to that
// controller. OrlAIMgr owns one, installs it in Initialize and takes it back
// when it is destroyed.
#pragma once

#include <cstdint>

#include "sim/human/ISimHumanTeams.h"

class AISoldierController;
class OrlAIMgr;

class AISimHumanTeams final : public ISimHumanTeams {
public:
    explicit AISimHumanTeams(const OrlAIMgr& manager) : manager_(manager) {}

    bool FindSoldier(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member,
                     bool& notPlayerTeam) override;
    void NotifyHit(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member, bool byFriend) override;
    void NotifyKilled(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member, bool byFriend,
                      int32_t killerId) override;
    void NotifyKill(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member, int32_t victimId) override;
    void NotifyVehicleDestroyed(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member,
                                int32_t vehicleId) override;

private:
    AISoldierController* Find(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member) const;

    const OrlAIMgr& manager_;
};
