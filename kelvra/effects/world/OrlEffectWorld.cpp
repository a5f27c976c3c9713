/*
 * Answers the effects' questions about the world from the simulation: ground and floor heights
 * come from the simulation manager, while sweeps and rays first look up the simulation room whose
 * render room matches the caller's. Callers go through Get, which yields the installed object or
 * else the static default. Without a simulation the queries report no hit, nothing blocked and a
 * light that reaches.
 */
#include "effects/world/OrlEffectWorld.h"

#include <algorithm>
#include <cmath>

#include "sim/OrlSimulationMgr.h"
#include "world/HvRayHit.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {
OrlEffectWorld s_default;
// Not owned: nothing here deletes it, so an installed world must stay alive until another, or
// null, replaces it.
OrlEffectWorld* s_installed = nullptr;
} // namespace

bool OrlEffectWorld::GetGroundHeight(const HvVector3& point, float& height)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    // The cast gets a copy, so the caller's point stays put; height is written only for a finite
    // result.
    HvVector3 p = point;
    if (!sim || !sim->CastDownToGround(p) || !std::isfinite(p.z)) return false;
    height = p.z;
    return true;
}

// The simulation room drawn as the render room traces the sphere (on through
// its portals); the trace names no boundary plane, so the piece keeps its
// room.
bool OrlEffectWorld::SweepSphere(HvRoom* room, const HvVector3& start, const HvVector3& end, float radius,
                                 SweepHit& hit)
{
    hit.endRoom = room;
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !room) return false;
    const float length = (end - start).Length();
    // Negated so that a NaN length fails too, since the fraction below divides by it.
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    for (HvSimRoom* sim : scene->rooms) {
        if (!sim || sim->RenderRoom() != room) continue;
        HvTraceHit trace;
        if (!sim->TraceSegment(start, end, radius, &trace, nullptr, 0, 0, 0)) return false;
        hit.point = trace.point;
        hit.normal = trace.normal;
        hit.fraction = std::clamp(trace.distance / length, 0.0f, 1.0f);
        return true;
    }
    return false;
}

bool OrlEffectWorld::CastSegment(HvRoom*, const HvVector3& start, const HvVector3& end, HvVector3& point,
                                 HvVector3& normal, HvRoom*&)
{
    float ground = 0.0f;
    if (!(end.z < start.z) || !GetGroundHeight(start, ground) || end.z > ground || start.z < ground) return false;
    // Start z 10, end z 0 and ground 4 give t = 0.6. The tests above leave only falling segments
    // that reach the ground, so the divisor is positive. The ground is the height below the start,
    // even when the segment slants.
    const float t = (start.z - ground) / (start.z - end.z);
    point = start + (end - start) * t;
    point.z = ground;
    normal = HvVector3(0.0f, 0.0f, 1.0f);
    return true;
}

bool OrlEffectWorld::RayBlocked(HvRoom* room, const HvVector3& from, const HvVector3& direction, uint32_t mask)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    HvSimScene* scene = HvSimScene::Get();
    if (!sim || !scene || !room) return false;
    for (HvSimRoom* r : scene->rooms)
        if (r && r->RenderRoom() == room) return sim->GetOcclusionAlong(direction, from, r, mask) > 0.0f;
    return false;
}

bool OrlEffectWorld::LightReaches(HvRoom* room, const HvVector3& point, const HvVector3& light, uint32_t mask)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !room) return true;
    const HvVector3 d = light - point;
    const float length = std::sqrt(d.LengthSquared());
    if (!(length > 0.0f) || !std::isfinite(length)) return true;
    // One hit record reused: the selection runs for every object every frame.
    static HvRayHit hit;
    for (HvSimRoom* r : scene->rooms)
        if (r && r->RenderRoom() == room)
            return !r->RayCast(HvRay(point, d * (1.0f / length)), &hit, length, nullptr, mask | 0x1400, 6, 8);
    return true;
}

bool OrlEffectWorld::FindFloor(HvVector3& point, uint32_t& surfaceType, HvVector3& normal)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    HvVector3 at;
    uint32_t material = 0;
    if (!sim || !sim->DropToOutdoorFloor(point, material, at)) return false;
    // On failure the surface type and normal keep the caller's values; on success the normal is
    // straight up, whatever the floor.
    surfaceType = material;
    normal = HvVector3(0.0f, 0.0f, 1.0f);
    return true;
}

OrlEffectWorld& OrlEffectWorld::Get() { return s_installed ? *s_installed : s_default; }

void OrlEffectWorld::Install(OrlEffectWorld* world) { s_installed = world; }
