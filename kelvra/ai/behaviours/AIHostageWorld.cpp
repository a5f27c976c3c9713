/*
 * Supplies the hostage and captive behaviours with guard candidates, buildings and rescue zones,
 * and passes their events on to the mission script. The simulation world holds no state of its
 * own: it fetches the AI manager, simulation manager, scene or script at the moment of the call,
 * and a missing one gives an empty answer or a dropped event. Get prefers the installed world and
 * falls back to the simulation's.
 */
#include "ai/behaviours/AIHostageWorld.h"

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "sim/ISimMissionScript.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

class SimHostageWorld final : public AIHostageWorld {
public:
    // Walks companies, platoons, fire teams and members, skipping null entries at each level. The
    // list is appended to and not cleared, so a caller that reuses a vector must empty it first.
    void ListHumans(std::vector<AIGuardView>& out) override
    {
        OrlAIMgr* mgr = OrlAIMgr::Existing();
        if (!mgr) return;
        for (int32_t c = 0; c < mgr->GetCompanyCount(); ++c) {
            const AICompanyController* company = mgr->GetCompany(c);
            if (!company) continue;
            for (const AIPlatoonController* platoon : company->platoons) {
                if (!platoon) continue;
                for (const AIFireTeamController* team : platoon->fireTeams) {
                    if (!team) continue;
                    for (AISoldierController* s : team->members) {
                        IAISoldierHuman* h = s ? s->human : nullptr;
                        // A controller without a human has no state to read, so it gets no entry.
                        if (!h) continue;
                        AIGuardView v;
                        v.id = s->humanId;
                        // Inactive and destroyed humans are listed too, with their flags set; the
                        // reader has to filter them.
                        v.active = h->IsActive();
                        v.destroyed = h->IsDestroyed();
                        v.company = h->GetCompanyNumber();
                        v.position = h->GetWorldPosition();
                        v.building = IndoorBuildingOf(s->level);
                        v.heldMotion = h->GetHeldMotion() != 0;
                        out.push_back(v);
                    }
                }
            }
        }
    }
    bool FindRescueZonePoint(const HvVector3& point, HvVector3& out) override
    {
        OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        // Without a simulation manager the answer is false and out is left as it was.
        return sim && sim->FindRescueZonePoint(point, out);
    }
    void OnFollowStarted(uint32_t humanId) override
    {
        if (ISimMissionScript* s = ISimMissionScript::Installed()) s->OnFollowStarted(int32_t(humanId));
    }
    void OnFollowEnded(uint32_t humanId) override
    {
        if (ISimMissionScript* s = ISimMissionScript::Installed()) s->OnFollowEnded(int32_t(humanId));
    }
    void OnRescueZoneReached(uint32_t humanId) override
    {
        if (ISimMissionScript* s = ISimMissionScript::Installed()) s->OnRescueZoneReached(int32_t(humanId));
    }
};

AIHostageWorld*& Installed()
{
    static AIHostageWorld* world = nullptr;
    return world;
}

} // namespace

AIHostageWorld::~AIHostageWorld() = default;

AIHostageWorld& AIHostageWorld::Simulation()
{
    static SimHostageWorld world;
    return world;
}

AIHostageWorld& AIHostageWorld::Get()
{
    AIHostageWorld* w = Installed();
    return w ? *w : Simulation();
}

// Keeps the pointer without taking ownership; the world must stay alive until another, or null, is
// installed.
void AIHostageWorld::Install(AIHostageWorld* world) { Installed() = world; }

// Null covers an outdoor room as well as a missing level, room or scene, so two null results do
// not show that two humans share a building.
const HvRoomGroup* AIHostageWorld::IndoorBuildingOf(const HvSimLevel* level)
{
    const HvSimRoom* room = level ? level->room : nullptr;
    HvSimScene* scene = HvSimScene::Get();
    if (!room || room->IsOutdoor() || !scene) return nullptr;
    return scene->FindRoomGroupOfRoom(room->id);
}

// Default for a world without rescue zones; it leaves the output point untouched.
bool AIHostageWorld::FindRescueZonePoint(const HvVector3&, HvVector3&) { return false; }
