// AINamedWorld: what the behaviours that work on a named object (a target to
// destroy, a vehicle to escort, ride or defend) ask of the simulation, and
// the mission's plan builder that the plan restarts hand over to.
//
// Nothing here is held across ticks: the behaviours keep a name or a game-
// object id and ask again at every update, so an object that has gone is
// seen as "not found" and never used.
//
// The simulation's world finds names through the simulation manager and ids
// through the published object manager, and a vehicle's AI controller among
// the AI manager's companies. It has no plan builder: the mission scripts sit
// above the AI and install theirs (InstallPlanBuilder); without one a plan
// restart only ends. Install a world with AINamedWorld::Install (null
// restores the simulation's).
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class AIFireTeamController;
class AIVehicleController;

// One simulated object as these behaviours read it.
struct AINamedObject {
    int32_t id = -1;
    bool human = false;
    bool vehicle = false;
    bool destroyed = false;
    // Out of action (a vehicle also when its driver is).
    bool disabled = false;
    // Left the world: the simulation's tick skips it.
    bool inactive = false;
    // Where others aim at it.
    HvVector3 aimTarget;
    HvVector3 velocity;
};

class AINamedWorld {
public:
    virtual ~AINamedWorld();
    static AINamedWorld& Get();
    static void Install(AINamedWorld* world);
    static AINamedWorld& Simulation();

    // The object of that name (names are compared, never formatted); false
    // when none has it.
    virtual bool FindByName(const HvString& name, AINamedObject& out) = 0;
    virtual bool FindById(int32_t id, AINamedObject& out) = 0;
    // The AI controller driving the vehicle of that object id, or null.
    virtual AIVehicleController* FindVehicleController(int32_t vehicleId);

    // The mission's plan builder: appends the behaviours of the plan with
    // that number to the controller's stack, whose caller has emptied it of
    // everything but itself. False when there is no builder or no such plan.
    struct PlanBuilder {
        bool (*team)(AIFireTeamController* team, int32_t plan) = nullptr;
        bool (*vehicle)(AIVehicleController* vehicle, int32_t plan) = nullptr;
    };
    static void InstallPlanBuilder(const PlanBuilder& builder);
    static bool HasTeamPlanBuilder();
    static bool HasVehiclePlanBuilder();
    bool BuildTeamPlan(AIFireTeamController* team, int32_t plan);
    bool BuildVehiclePlan(AIVehicleController* vehicle, int32_t plan);
};
