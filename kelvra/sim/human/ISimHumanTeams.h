// ISimHumanTeams: what a soldier asks of the AI manager, which lies above the
// simulation: whether a soldier AI controller stands at the soldier's
// numbers, and whether its fire team is one of the player's. The AI layer
// installs its implementation (Install); with none installed no soldier is
// in the player's team.
#pragma once

#include <cstdint>

class ISimHumanTeams {
public:
    virtual ~ISimHumanTeams() = default;

    // False when no soldier controller stands at (company, platoon, fire
    // team, member). Otherwise true, with notPlayerTeam set when the
    // controller's fire team is marked as not one of the player's (false for
    // a controller without a fire team).
    virtual bool FindSoldier(int32_t company, int32_t platoon, int32_t fireTeam, int32_t member,
                             bool& notPlayerTeam) = 0;

    // The combat notifications of the soldier controller at the numbers
    // (nothing when none stands there): it was hit (by a friend or not), it
    // was killed (by a friend or not, by killerId), it killed victimId, it
    // destroyed a vehicle.
    virtual void NotifyHit(int32_t /*company*/, int32_t /*platoon*/, int32_t /*fireTeam*/, int32_t /*member*/,
                           bool /*byFriend*/) {}
    virtual void NotifyKilled(int32_t /*company*/, int32_t /*platoon*/, int32_t /*fireTeam*/, int32_t /*member*/,
                              bool /*byFriend*/, int32_t /*killerId*/) {}
    virtual void NotifyKill(int32_t /*company*/, int32_t /*platoon*/, int32_t /*fireTeam*/, int32_t /*member*/,
                            int32_t /*victimId*/) {}
    // The soldier at the numbers destroyed the vehicle vehicleId.
    virtual void NotifyVehicleDestroyed(int32_t /*company*/, int32_t /*platoon*/, int32_t /*fireTeam*/,
                                        int32_t /*member*/, int32_t /*vehicleId*/) {}

    // The installed implementation, or null; Install(nullptr) takes it back.
    static ISimHumanTeams* Installed() { return installed_; }
    static void Install(ISimHumanTeams* teams) { installed_ = teams; }

private:
    static inline ISimHumanTeams* installed_ = nullptr;
};
