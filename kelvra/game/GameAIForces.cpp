#include "game/GameAIForces.h"

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvString.h"

namespace {

GameAIForces& Instance()
{
    static GameAIForces forces;
    return forces;
}

OrlAIMgr* AI() { return OrlAIMgr::Existing(); }

} // namespace

void GameAIForces::Install() { IOrlAIMgr::Install(&Instance()); }

void GameAIForces::Uninstall()
{
    if (IOrlAIMgr::Installed() == &Instance()) IOrlAIMgr::Install(nullptr);
}

bool GameAIForces::CreateCompany(int32_t company, const HvString& name)
{
    OrlAIMgr* ai = AI();
    return ai && ai->CreateCompany(company, name);
}

bool GameAIForces::CreatePlatoon(int32_t company, int32_t platoon, const HvString& name)
{
    OrlAIMgr* ai = AI();
    AICompanyController* c = ai ? ai->GetCompany(company) : nullptr;
    return c && c->CreatePlatoon(company, platoon, name);
}

bool GameAIForces::CreateFireTeam(int32_t company, int32_t platoon, int32_t team, const HvString& name,
                                  bool autonomous)
{
    OrlAIMgr* ai = AI();
    AIPlatoonController* p = ai ? ai->GetPlatoon(company, platoon) : nullptr;
    AIFireTeamController* t = p ? p->CreateFireTeam(platoon, team, name) : nullptr;
    if (!t) return false;
    t->autonomous = autonomous;
    return true;
}

bool GameAIForces::CreateSoldier(int32_t company, int32_t platoon, int32_t team, int32_t member,
                                 const HvString& name, int32_t objectId)
{
    OrlAIMgr* ai = AI();
    AIPlatoonController* p = ai ? ai->GetPlatoon(company, platoon) : nullptr;
    return objectId >= 0 && p && p->CreateSoldier(team, member, name, uint32_t(objectId));
}

bool GameAIForces::CreateGroundVehicle(int32_t company, int32_t vehicle, const HvString& name, int32_t objectId)
{
    OrlAIMgr* ai = AI();
    AICompanyController* c = ai ? ai->GetCompany(company) : nullptr;
    return objectId >= 0 && c && c->CreateGroundVehicleController(company, vehicle, name, uint32_t(objectId));
}

bool GameAIForces::CreateAirVehicle(int32_t company, int32_t vehicle, const HvString& name, int32_t objectId)
{
    OrlAIMgr* ai = AI();
    AICompanyController* c = ai ? ai->GetCompany(company) : nullptr;
    return objectId >= 0 && c && c->CreateAirVehicleController(company, vehicle, name, uint32_t(objectId));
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
