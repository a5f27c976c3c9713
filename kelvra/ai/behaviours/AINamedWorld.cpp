/*
 * Looks up simulated objects by name or id and copies their state into a plain record, so callers
 * hold no pointer to the object. Both lookups end in Describe, which makes their results agree
 * field for field. The file also finds a vehicle's AI controller and forwards plan requests to a
 * builder installed from outside. The installed world and the plan builder are separate shared
 * settings: replacing one leaves the other in place.
 */
#include "ai/behaviours/AINamedWorld.h"

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIVehicleController.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/vehicles/SimVehicle.h"

namespace {

void Describe(OrlSimController* o, AINamedObject& out)
{
    // Clears what an earlier lookup left in the record, since velocity below is not set for all
    // objects. The object itself must not be null; both callers check that first.
    out = AINamedObject{};
    out.id = o->GetObjectId();
    out.human = o->IsHuman();
    out.vehicle = o->IsVehicle();
    out.destroyed = o->IsDestroyed();
    out.disabled = o->IsDisabled();
    out.inactive = o->detached != 0;
    // The point others aim at: a human's eyes, a vehicle's own aim point,
    // anything else's world position.
    if (out.human)
        out.aimTarget = *o->GetEyePosition();
    else if (out.vehicle)
        out.aimTarget = *o->GetAimPoint();
    else
        out.aimTarget = *o->GetWorldPosition();
    // Anything that is not a SimVehicle keeps the record's default velocity, even if it is moving.
    if (out.vehicle)
        if (auto* v = dynamic_cast<SimVehicle*>(o)) out.velocity = v->currentState.velocity;
}

class SimNamedWorld final : public AINamedWorld {
public:
    bool FindByName(const HvString& name, AINamedObject& out) override
    {
        OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        OrlSimController* o = sim ? sim->FindControllerByName(name) : nullptr;
        if (!o) return false;
        Describe(o, out);
        return true;
    }
    bool FindById(int32_t id, AINamedObject& out) override
    {
        IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
        IOrlSimController* i = objects ? objects->GetSimController(id) : nullptr;
        // The manager returns the interface, while Describe needs the concrete controller; if
        // either is missing, the lookup fails and out is unchanged.
        OrlSimController* o = i ? i->GetOrlSimController() : nullptr;
        if (!o) return false;
        Describe(o, out);
        return true;
    }
};

AINamedWorld*& Installed()
{
    static AINamedWorld* world = nullptr;
    return world;
}

AINamedWorld::PlanBuilder& Builder()
{
    static AINamedWorld::PlanBuilder builder;
    return builder;
}

} // namespace

AINamedWorld::~AINamedWorld() = default;

AINamedWorld& AINamedWorld::Simulation()
{
    static SimNamedWorld world;
    return world;
}

AINamedWorld& AINamedWorld::Get()
{
    AINamedWorld* w = Installed();
    return w ? *w : Simulation();
}

void AINamedWorld::Install(AINamedWorld* world) { Installed() = world; }

AIVehicleController* AINamedWorld::FindVehicleController(int32_t vehicleId)
{
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    // Negative ids must stop here because the comparison below is unsigned: -1 would become
    // 4294967295 and could match a controller holding that value.
    if (!mgr || vehicleId < 0) return nullptr;
    for (int32_t c = 0; c < mgr->GetCompanyCount(); ++c) {
        const AICompanyController* company = mgr->GetCompany(c);
        if (!company) continue;
        for (AIVehicleController* v : company->vehicles)
            if (v && v->vehicleId == uint32_t(vehicleId)) return v;
    }
    return nullptr;
}

// Copies both function pointers, so the argument may be a temporary. A default-constructed builder
// removes the plan builders again.
void AINamedWorld::InstallPlanBuilder(const PlanBuilder& builder) { Builder() = builder; }

bool AINamedWorld::HasTeamPlanBuilder() { return Builder().team != nullptr; }
bool AINamedWorld::HasVehiclePlanBuilder() { return Builder().vehicle != nullptr; }

bool AINamedWorld::BuildTeamPlan(AIFireTeamController* team, int32_t plan)
{
    // The tests run left to right, so a missing builder or null team gives false without a call;
    // otherwise the builder's own answer is returned. Team and vehicle builders are independent,
    // and one may be set without the other.
    return Builder().team && team && Builder().team(team, plan);
}

bool AINamedWorld::BuildVehiclePlan(AIVehicleController* vehicle, int32_t plan)
{
    return Builder().vehicle && vehicle && Builder().vehicle(vehicle, plan);
}
