#include "game/GameAIForces.h"

#include <algorithm>
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "foundation/HvString.h"
#include "game/GameAIAwareness.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SetupCoordinates.h"
#include "sim/awareness/AwarenessMgr.h"

namespace {

GameAIForces& Instance()
{
    static GameAIForces forces;
    return forces;
}

OrlAIMgr* AI() { return OrlAIMgr::Existing(); }

// The AI's update gates, each answered by the manager that owns the fact.
// The network's "mode 1" is its journal playback (the network manager's
// playing flag): a replay brings back every input the AI once gave, so the
// AI must not give them again. A missing state or simulation manager keeps
// the AI waiting; a missing network manager plays nothing back.
bool PlaybackActive()
{
    const OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    return net && net->IsPlaying();
}

bool InStateGroup6()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state && state->IsLevel3_6();
}

// The game objects are active while the object manager replicates them
// (message 73 switches all of them on or off).
bool ObjectsActive()
{
    const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    return sim && sim->IsReplicationEnabled();
}

void EnsureAwareness()
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (AwarenessMgr* awareness = sim ? sim->GetAwareness() : nullptr) awareness->EnsureBuilt();
}

// The soldier controller of a human, for the soldiers' avoidance (who gives
// way to whom), their formations and the hostages' rescuers.
AISoldierController* FindSoldier(int32_t objectId)
{
    OrlAIMgr* ai = AI();
    return ai && objectId >= 0 ? ai->GetSoldierController(uint32_t(objectId)) : nullptr;
}

} // namespace

void GameAIForces::Install()
{
    IOrlAIMgr::Install(&Instance());
    if (OrlAIMgr* ai = AI()) ai->SetGates(Gates());
    IAIAwarenessContacts::Install(&GameAIAwareness::Instance());
    AISoldierController::Links links = AISoldierController::GetLinks();
    links.findSoldier = FindSoldier;
    AISoldierController::SetLinks(links);
}

void GameAIForces::Uninstall()
{
    if (IOrlAIMgr::Installed() == &Instance()) IOrlAIMgr::Install(nullptr);
    if (OrlAIMgr* ai = AI()) ai->SetGates({});
    if (IAIAwarenessContacts::Get() == &GameAIAwareness::Instance()) IAIAwarenessContacts::Install(nullptr);
    AISoldierController::Links links = AISoldierController::GetLinks();
    if (links.findSoldier == FindSoldier) {
        links.findSoldier = nullptr;
        AISoldierController::SetLinks(links);
    }
}

OrlAIMgr::Gates GameAIForces::Gates()
{
    OrlAIMgr::Gates gates;
    gates.mode1Active = PlaybackActive;
    gates.inStateGroup6 = InStateGroup6;
    gates.objectsActive = ObjectsActive;
    gates.ensureAwareness = EnsureAwareness;
    return gates;
}

bool GameAIForces::CreateCompany(int32_t company, const HvString& name)
{
    OrlAIMgr* ai = AI();
    return ai && ai->CreateCompany(company, name);
}

namespace {

// A platoon's waypoints are the current mission's stations that name the
// platoon (their "Platoon" is its id; the platoon is found by its name, the
// first of the mission's platoons with it): number the station's id, at its
// first point, facing its second point, with the arc the stations give scene
// cover ((10 - r)^2 x pi x 0.01 either side, r the horizontal distance
// between the points clamped to [0.1, 9], at most pi), its priority, and
// kind 1 for an interior station.
void AddPlatoonWaypoints(AIPlatoonController& platoon, const HvString& name)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    if (!mission) return;
    const SetupFile& setup = mission->GetSetup();
    const SetupFilePlatoonEntry* entry = nullptr;
    for (const SetupFilePlatoonEntry& p : setup.platoons)
        if (p.name == name) {
            entry = &p;
            break;
        }
    if (!entry) return;
    for (const SetupFileStationEntry& s : setup.stations) {
        if (s.platoon != entry->vaskId) continue;
        const HvVector3 at = SetupToWorld(s.corner0);
        const HvVector3 to = SetupToWorld(s.corner1);
        HvVector3 facing(to.x - at.x, to.y - at.y, 0.0f);
        const float r = std::clamp(std::sqrt(facing.LengthSquared()), 0.1f, 9.0f);
        if (facing.LengthSquared() > 0.0f) facing = facing * (1.0f / std::sqrt(facing.LengthSquared()));
        const float halfAngle = std::min((10.0f - r) * (10.0f - r) * 3.14159265f * 0.01f, 3.14159265f);
        platoon.AddWaypoint(s.vaskId, at, facing, halfAngle, s.priority, s.interior != 0);
    }
}

} // namespace

bool GameAIForces::CreatePlatoon(int32_t company, int32_t platoon, const HvString& name)
{
    OrlAIMgr* ai = AI();
    AIPlatoonController* p = ai ? ai->CreatePlatoon(company, platoon, name) : nullptr;
    if (!p) return false;
    AddPlatoonWaypoints(*p, name);
    return true;
}

bool GameAIForces::CreateFireTeam(int32_t company, int32_t platoon, int32_t team, const HvString& name,
                                  bool autonomous)
{
    OrlAIMgr* ai = AI();
    AIFireTeamController* t = ai ? ai->CreateFireTeam(company, platoon, team, name) : nullptr;
    if (!t) return false;
    t->autonomous = autonomous;
    return true;
}

bool GameAIForces::CreateSoldier(int32_t company, int32_t platoon, int32_t team, int32_t member,
                                 const HvString& name, int32_t objectId)
{
    OrlAIMgr* ai = AI();
    return objectId >= 0 && ai && ai->CreateSoldier(company, platoon, team, member, name, uint32_t(objectId));
}

bool GameAIForces::CreateGroundVehicle(int32_t company, int32_t vehicle, const HvString& name, int32_t objectId)
{
    OrlAIMgr* ai = AI();
    return objectId >= 0 && ai && ai->CreateGroundVehicleController(company, vehicle, name, uint32_t(objectId));
}

bool GameAIForces::CreateAirVehicle(int32_t company, int32_t vehicle, const HvString& name, int32_t objectId)
{
    OrlAIMgr* ai = AI();
    return objectId >= 0 && ai && ai->CreateAirVehicleController(company, vehicle, name, uint32_t(objectId));
}

bool GameAIForces::ReplaceSoldier(int32_t company, int32_t platoon, int32_t team, int32_t member,
                                  int32_t newObjectId, int32_t& oldObjectId)
{
    OrlAIMgr* ai = AI();
    AISoldierController* s = ai && newObjectId >= 0 ? ai->GetSoldierAt(company, platoon, team, member) : nullptr;
    if (!s) return false;
    oldObjectId = int32_t(s->humanId);
    // The controller starts over with the new soldier: no behaviour, no
    // keys held, and its human found again by the new id.
    s->ClearBehaviours();
    s->humanId = uint32_t(newObjectId);
    s->human = nullptr;
    s->ResetControls();
    s->AttachHuman();
    return true;
}

bool GameAIForces::OrderMove(HvSimController* human, const HvVector3& point, HvSimLevel* level)
{
    OrlAIMgr* ai = AI();
    return ai && ai->OrderMove(human, point, level);
}

bool GameAIForces::ClearOrders(HvSimController* human)
{
    OrlAIMgr* ai = AI();
    return ai && ai->ClearOrders(human);
}

void GameAIForces::CollectPlan(HvSimController* human, HvArray<PlanWaypoint>& out)
{
    if (OrlAIMgr* ai = AI()) ai->CollectPlan(human, out);
}

bool GameAIForces::FindPath(const HvVector3& a, HvSimLevel* fromLevel, const HvVector3& b, int32_t limit,
                            HvArray<HvVector3> routes[3])
{
    OrlAIMgr* ai = AI();
    return ai && ai->FindPath(a, fromLevel, b, limit, routes);
}
