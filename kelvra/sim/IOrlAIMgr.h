// IOrlAIMgr: what the simulation manager's force creation and respawn ask of
// the artificial-intelligence manager, which lies above the simulation: a
// controller for every company, platoon, fire team, soldier and vehicle it
// creates, and the hand-over of a dead soldier's controller to the soldier
// that replaces it. The game layer installs the AI manager's answer
// (Install).
//
// Indices are the organisation's own, from 0, and must come in creation
// order: the AI refuses a company, platoon, team or member whose index is not
// the count it already holds at that level.
//
// With none installed (tools, the simulation's own tests) the force creation
// makes its objects and records without controllers: every step that would
// ask for one is skipped and counts as accepted.
#pragma once

#include <cstdint>

class HvString;

class IOrlAIMgr {
public:
    virtual ~IOrlAIMgr() = default;

    // Each answers false when the AI refuses the controller.
    virtual bool CreateCompany(int32_t company, const HvString& name) = 0;
    virtual bool CreatePlatoon(int32_t company, int32_t platoon, const HvString& name) = 0;
    // autonomous: the fire-team flag of the force creation (false only for
    // the teams the player commands).
    virtual bool CreateFireTeam(int32_t company, int32_t platoon, int32_t team, const HvString& name,
                                bool autonomous) = 0;
    virtual bool CreateSoldier(int32_t company, int32_t platoon, int32_t team, int32_t member, const HvString& name,
                               int32_t objectId) = 0;
    virtual bool CreateGroundVehicle(int32_t company, int32_t vehicle, const HvString& name, int32_t objectId) = 0;
    virtual bool CreateAirVehicle(int32_t company, int32_t vehicle, const HvString& name, int32_t objectId) = 0;
    // The soldier controller at the dead soldier's place takes the new
    // soldier and is reset; oldObjectId is the soldier it drove until then.
    // False when there is no controller at that place.
    virtual bool ReplaceSoldier(int32_t company, int32_t platoon, int32_t team, int32_t member, int32_t newObjectId,
                                int32_t& oldObjectId) = 0;

    static IOrlAIMgr* Installed() { return installed_; }
    static void Install(IOrlAIMgr* ai) { installed_ = ai; }

private:
    static inline IOrlAIMgr* installed_ = nullptr;
};
