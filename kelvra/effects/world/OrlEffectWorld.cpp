#include "effects/world/OrlEffectWorld.h"

#include <cmath>

#include "sim/OrlSimulationMgr.h"

namespace {
OrlEffectWorld s_default;
OrlEffectWorld* s_installed = nullptr;
} // namespace

bool OrlEffectWorld::GetGroundHeight(const HvVector3& point, float& height)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    HvVector3 p = point;
    if (!sim || !sim->CastDownToGround(p) || !std::isfinite(p.z)) return false;
    height = p.z;
    return true;
}

// The simulation's rooms keep no sphere sweep of their own that the effects
// could reach: without an installed world nothing is hit and the room stays.
bool OrlEffectWorld::SweepSphere(HvRoom* room, const HvVector3&, const HvVector3&, float, SweepHit& hit)
{
    hit.endRoom = room;
    return false;
}

OrlEffectWorld& OrlEffectWorld::Get() { return s_installed ? *s_installed : s_default; }

void OrlEffectWorld::Install(OrlEffectWorld* world) { s_installed = world; }
