#include "ai/behaviours/AIHostageWorld.h"

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

class SimHostageWorld final : public AIHostageWorld {
public:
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
                        if (!h) continue;
                        AIGuardView v;
                        v.id = s->humanId;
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

void AIHostageWorld::Install(AIHostageWorld* world) { Installed() = world; }

const HvRoomGroup* AIHostageWorld::IndoorBuildingOf(const HvSimLevel* level)
{
    const HvSimRoom* room = level ? level->room : nullptr;
    HvSimScene* scene = HvSimScene::Get();
    if (!room || room->IsOutdoor() || !scene) return nullptr;
    return scene->FindRoomGroupOfRoom(room->id);
}

bool AIHostageWorld::FindRescueZonePoint(const HvVector3&, HvVector3&) { return false; }
