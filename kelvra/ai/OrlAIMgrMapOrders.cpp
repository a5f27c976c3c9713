// The AI manager's side of the world's obstacle maps: the tactical map's
// squad orders and the plans it draws, and the tool view's path search.
#include "ai/OrlAIMgr.h"

#include "ai/behaviours/AIBehavior.h"
#include "ai/behaviours/AIBehaviorStack.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/path/AIPathSearch.h"
#include "sim/OrlSimController.h"

namespace {

// Plans nest generic groups; deeper than this is no plan the AI makes.
constexpr int32_t kMaxPlanDepth = 16;
// A fire team holds a few moves; the cancel loop stops after this many.
constexpr int32_t kMaxCancels = 256;

void Walk(const AIBehaviorStack& stack, int32_t depth, HvArray<IOrlAIMgr::PlanWaypoint>& out)
{
    for (AIBehavior* b = stack.Head(); b; b = b->next) {
        if (b->IsGeneric()) {
            if (b->subStack && depth < kMaxPlanDepth) Walk(*b->subStack, depth + 1, out);
            continue;
        }
        IOrlAIMgr::PlanWaypoint w;
        w.kind = b->typeIndex;
        if (b->typeIndex == LocationBehavior::kTypeIndex) {
            const auto* location = static_cast<const LocationBehavior*>(b);
            w.position = location->target;
            w.level = location->targetLevel;
        }
        out.Append(w);
    }
}

// Cancelling a move removes it (and a cover order next to it) from the
// team's stack: the count falls until no move is left.
int32_t CountBehaviours(const AIBehaviorStack& stack)
{
    int32_t count = 0;
    for (AIBehavior* b = stack.Head(); b; b = b->next) ++count;
    return count;
}

void CopyRoute(AIBehaviorStack* stack, HvArray<HvVector3>& out)
{
    if (!stack) return;
    for (AIBehavior* b = stack->Head(); b; b = b->next)
        if (b->typeIndex == LocationBehavior::kTypeIndex) out.Append(static_cast<LocationBehavior*>(b)->target);
    stack->Clear();
    if (OrlAIMgr* mgr = OrlAIMgr::Existing()) mgr->FreeStack(stack);
}

} // namespace

AIFireTeamController* OrlAIMgr::FireTeamOfObject(HvSimController* object) const
{
    auto* controller = dynamic_cast<OrlSimController*>(object);
    if (!controller || !controller->IsHuman()) return nullptr;
    const uint32_t id = uint32_t(controller->GetObjectId());
    AITeamWorld& w = AITeamWorld::Get();
    if (!w.IsHuman(id)) return nullptr;
    return GetFireTeam(w.GetCompanyNumber(id), w.GetPlatoonNumber(id), w.GetTeamNumber(id));
}

AISoldierController* OrlAIMgr::SoldierOfObject(HvSimController* object) const
{
    auto* controller = dynamic_cast<OrlSimController*>(object);
    if (!controller || !controller->IsHuman()) return nullptr;
    return GetSoldierController(uint32_t(controller->GetObjectId()));
}

bool OrlAIMgr::OrderMove(HvSimController* human, const HvVector3& point, HvSimLevel*)
{
    AIFireTeamController* team = FireTeamOfObject(human);
    if (!team || !team->behaviours) return false;
    team->MoveTo(point, true);
    return true;
}

bool OrlAIMgr::ClearOrders(HvSimController* human)
{
    AIFireTeamController* team = FireTeamOfObject(human);
    if (!team || !team->behaviours) return false;
    for (int32_t i = 0; i < kMaxCancels; ++i) {
        const int32_t before = CountBehaviours(*team->behaviours);
        team->CancelLastMove();
        if (CountBehaviours(*team->behaviours) >= before) break;
    }
    return true;
}

void OrlAIMgr::CollectPlan(HvSimController* human, HvArray<IOrlAIMgr::PlanWaypoint>& out)
{
    AISoldierController* soldier = SoldierOfObject(human);
    if (soldier && soldier->behaviours) Walk(*soldier->behaviours, 0, out);
}

bool OrlAIMgr::FindPath(const HvVector3& a, HvSimLevel* fromLevel, const HvVector3& b, int32_t limit,
                        HvArray<HvVector3> routes[3])
{
    for (int32_t i = 0; i < 3; ++i) routes[i].SetSize(0);
    AIPathSearch search;
    search.Reset();
    HvSimLevel* goalLevel = nullptr;
    bool done = false;
    if (!search.Start(a, b, fromLevel, goalLevel) || !search.Step(limit, done) || !done) {
        search.Reset();
        return false;
    }
    CopyRoute(search.TakeStack0(), routes[0]);
    CopyRoute(search.TakeStack1(), routes[1]);
    CopyRoute(search.TakeStack2(), routes[2]);
    search.Reset();
    return true;
}
