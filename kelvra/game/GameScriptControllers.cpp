/*
 * Each call the script makes on a view is turned into an action on the AI controller behind it,
 * for the most part on that controller's behaviour stack. Behaviour descriptions go through Build,
 * which makes a new behaviour object that the view then appends, pushes to the front or runs once.
 * Views handed to the script live in one static map until Forget clears it. Plan restarts take
 * another path: the AI calls the installed builder functions, which check that the plan exists and
 * then use a temporary view that spares the running behaviour.
 */
#include "game/GameScriptControllers.h"

#include <map>
#include <memory>
#include <new>
#include <utility>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AINamedWorld.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AIVehicleController.h"
#include "data/SetupFilePlanEntry.h"
#include "script/IOrlScriptController.h"
#include "script/IOrlScriptWorld.h"
#include "script/OrlPlanOrders.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"

namespace {

// Reads three consecutive floats, so p may point into a longer array, as the path points in Build
// do.
HvVector3 V(const float p[3]) { return HvVector3(p[0], p[1], p[2]); }

template <class Zone>
void AddShapes(Zone& zone, const OrlScriptBehaviour& d)
{
    for (const OrlScriptBehaviour::Shape& s : d.shapes) {
        // A sphere takes its centre from first and does not read second; a box reads both points
        // and ignores the radius.
        if (s.sphere) zone.AddCircle(V(s.first), s.radius);
        else zone.AddBox(V(s.first), V(s.second));
    }
}

// A new behaviour of the class with the description's fields set; null when
// memory runs out.
template <class T, class Set>
AIBehavior* With(Set&& set)
{
    // The nothrow form gives null instead of an exception, and set runs only on a real object.
    // Fields that set leaves alone keep what T's constructor gave them.
    T* b = new (std::nothrow) T();
    if (b) set(*b);
    return b;
}

// The kind decides which static_cast a view makes, with no run-time check, so it must match the
// controller's real class.
enum class Kind { kTeam, kPlatoon, kSoldier, kVehicle };

// One controller as the script sees it. keepCurrent: the view the plan
// builder hands the plan orders; the restart behaviour that called it still
// runs at the head of the stack (its caller ended the rest), so emptying the
// stack ends all but that one.
class View final : public IOrlScriptController {
public:
    // The controller is borrowed, not owned, and must not be null: the methods use it unchecked,
    // and the places that create views turn null away first.
    View(Kind kind, AIController* controller, bool keepCurrent = false)
        : kind_(kind), controller_(controller), keepCurrent_(keepCurrent)
    {
    }
    void Bind(AIController* controller) { controller_ = controller; }

    void ClearBehaviours() override
    {
        AIBehaviorStack* stack = controller_->behaviours;
        if (!stack) return;
        // This test comes first because a full clear would also end the behaviour that is calling
        // the plan builder. Otherwise a soldier is cleared through its own controller method
        // rather than directly on the stack.
        if (keepCurrent_) AIEndAllButCurrent(stack);
        else if (kind_ == Kind::kSoldier) static_cast<AISoldierController*>(controller_)->ClearBehaviours();
        else stack->Clear();
    }
    void AppendBehaviour(const OrlScriptBehaviour& d) override
    {
        // The stack is checked before Build runs, so nothing is allocated when there is no stack
        // to receive it.
        if (AIBehavior* b = controller_->behaviours ? GameScriptControllers::Build(d) : nullptr)
            controller_->behaviours->Append(b);
    }
    void PushFrontBehaviour(const OrlScriptBehaviour& d) override
    {
        if (AIBehavior* b = controller_->behaviours ? GameScriptControllers::Build(d) : nullptr)
            controller_->behaviours->PushFront(b);
    }
    void EndCurrentBehaviour() override
    {
        if (controller_->behaviours && !controller_->behaviours->IsEmpty()) controller_->behaviours->EndCurrent();
    }
    int32_t GetCurrentBehaviourType() const override
    {
        const AIBehaviorStack* stack = controller_->behaviours;
        const AIBehavior* current = stack ? stack->GetAt(0) : nullptr;
        return current ? current->typeIndex : -1;
    }

    // Soldiers. Active: the soldier's human is there and not destroyed.
    bool IsActive() const override
    {
        const AISoldierController* s = SoldierOf();
        return s && s->human && !s->human->IsDestroyed();
    }
    void ResetMotionRequests() override
    {
        if (AISoldierController* s = SoldierOf(); s && s->controls) s->ResetControls();
    }
    // The held special state is the cover spot or path point the soldier holds.
    void ClearHeldState() override
    {
        if (AISoldierController* s = SoldierOf()) s->ReleaseSpot();
    }
    // The script's state is the soldier's alert level (4 after a flee order).
    void SetState(int32_t state) override
    {
        if (AISoldierController* s = SoldierOf()) s->SetAlertLevel(state);
    }

    // Fire teams.
    int32_t GetMemberCount() const override
    {
        // Other kinds report 0, so a loop over the members simply does not run.
        return kind_ == Kind::kTeam ? static_cast<AIFireTeamController*>(controller_)->GetMemberCount() : 0;
    }
    IOrlScriptController* GetMember(int32_t i) override
    {
        if (kind_ != Kind::kTeam || i < 0) return nullptr;
        // The member's view comes from the shared map, which owns it; the caller must not delete
        // it.
        return GameScriptControllers::Soldier(static_cast<AIFireTeamController*>(controller_)->GetMember(i));
    }
    void RunTeamUpdateOnce(const OrlScriptBehaviour& d) override
    {
        if (kind_ != Kind::kTeam) return;
        // This behaviour is never put on a stack, so it has to be released here. The done result
        // is ignored, because one update is all that is wanted, and a behaviour the update asks to
        // push is released too, since no stack takes it.
        AIBehavior* b = GameScriptControllers::Build(d);
        if (!b) return;
        bool done = false;
        AIBehavior* pushed = nullptr;
        b->UpdateTeam(static_cast<AIFireTeamController*>(controller_), done, pushed);
        if (pushed) pushed->Release();
        b->Release();
    }
    // The first member's human, where the simulation has it now.
    bool GetSoldierPosition(float p[3]) const override
    {
        if (kind_ != Kind::kTeam) return false;
        const AISoldierController* s = static_cast<AIFireTeamController*>(controller_)->GetMember(0);
        OrlObjectMgr* objects = OrlObjectMgr::Existing();
        // The human is looked up by id in the object manager, not through the soldier's own
        // pointer. If the lookup fails, p is left unchanged and the result is false.
        OrlSimController* h = s && objects ? objects->FindSimController(int32_t(s->humanId)) : nullptr;
        if (!h) return false;
        const HvVector3* w = h->GetWorldPosition();
        p[0] = w->x, p[1] = w->y, p[2] = w->z;
        return true;
    }

    void SetPlatoonFlag(bool on) override
    {
        if (kind_ == Kind::kPlatoon) static_cast<AIPlatoonController*>(controller_)->flag = on;
    }

    // Vehicles: the route's second form loops.
    void StartRoute(int32_t form) override
    {
        if (kind_ == Kind::kVehicle) static_cast<AIVehicleController*>(controller_)->BeginRoute(form == 2);
    }
    void AddRoutePoint(const float p[3]) override
    {
        if (kind_ == Kind::kVehicle) static_cast<AIVehicleController*>(controller_)->AddWaypoint(V(p));
    }
    void FinishRoute() override
    {
        if (kind_ == Kind::kVehicle) static_cast<AIVehicleController*>(controller_)->EndRoute();
    }

private:
    AISoldierController* SoldierOf() const
    {
        // Null for the other kinds, which turns the soldier calls above into no-ops, or into false
        // for IsActive.
        return kind_ == Kind::kSoldier ? static_cast<AISoldierController*>(controller_) : nullptr;
    }

    Kind kind_;
    AIController* controller_;
    bool keepCurrent_;
};

// The views by controller and kind. A controller that has gone may leave its
// address to a new one of the same kind: the view is only rebound.
std::map<std::pair<const void*, Kind>, std::unique_ptr<View>>& Views()
{
    // Holding the views by unique_ptr keeps a view's address the same while the map grows.
    static std::map<std::pair<const void*, Kind>, std::unique_ptr<View>> views;
    return views;
}

IOrlScriptController* ViewOf(Kind kind, AIController* controller)
{
    if (!controller) return nullptr;
    // Indexing inserts an empty pointer for a new key, and the next line fills it.
    std::unique_ptr<View>& v = Views()[{controller, kind}];
    if (!v) v = std::make_unique<View>(kind, controller);
    v->Bind(controller);
    return v.get();
}

bool HasPlan(int32_t planId)
{
    // A missing script world or plan list counts as the plan not being found.
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    const HvArray<SetupFilePlanEntry>* plans = world ? world->GetPlanList() : nullptr;
    if (!plans) return false;
    for (int32_t i = 0; i < plans->Count(); ++i)
        if ((*plans)[i].vaskId == planId) return true;
    return false;
}

bool BuildTeamPlan(AIFireTeamController* team, int32_t planId)
{
    // The plan is checked before anything is cleared, so an unknown id returns false and leaves
    // the team's behaviours as they were.
    if (!team || !HasPlan(planId)) return false;
    // A local view, not the cached one, so that keepCurrent never reaches the view the script
    // uses. It ends with this function, so its address must not be kept.
    View view(Kind::kTeam, team, true);
    RestartTeamPlan(view, planId);
    return true;
}

bool BuildVehiclePlan(AIVehicleController* vehicle, int32_t planId)
{
    if (!vehicle || !HasPlan(planId)) return false;
    View view(Kind::kVehicle, vehicle, true);
    RestartVehiclePlan(view, planId);
    return true;
}

} // namespace

namespace GameScriptControllers {

// These four typed functions tie a controller's class to its kind, which is what makes the casts
// in View valid.
IOrlScriptController* Team(AIFireTeamController* team) { return ViewOf(Kind::kTeam, team); }
IOrlScriptController* Platoon(AIPlatoonController* platoon) { return ViewOf(Kind::kPlatoon, platoon); }
IOrlScriptController* Soldier(AISoldierController* soldier) { return ViewOf(Kind::kSoldier, soldier); }
IOrlScriptController* Vehicle(AIVehicleController* vehicle) { return ViewOf(Kind::kVehicle, vehicle); }

// Destroys the views, so pointers handed out earlier must not be used afterwards; a later request
// creates a new view.
void Forget() { Views().clear(); }

void InstallPlanBuilder(bool on)
{
    AINamedWorld::InstallPlanBuilder(on ? AINamedWorld::PlanBuilder{&BuildTeamPlan, &BuildVehiclePlan}
                                        : AINamedWorld::PlanBuilder{});
}

AIBehavior* Build(const OrlScriptBehaviour& d)
{
    using B = OrlScriptBehaviour;
    // The meaning of a shared field depends on the type: number is a spacing for an escort but a
    // duration for a delay or a cover. The lambdas may capture by reference because With calls
    // them before it returns.
    switch (d.type) {
    case B::kEscortVehicle:
        return With<EscortVehicleBehavior>([&](auto& b) { b.vehicleName = d.text, b.spacing = d.number; });
    case B::kDestroyTarget: return With<DestroyTargetBehavior>([&](auto& b) { b.targetName = d.text; });
    case B::kVehicleDestroyTarget: return With<VehicleDestroyTargetBehavior>([&](auto& b) { b.targetName = d.text; });
    case B::kVehicleStateChange:
        return With<VehicleStateChangeBehavior>([&](auto& b) { b.kind = d.setting, b.value = float(d.value); });
    case B::kVehicleRestartPlan: return With<VehicleRestartPlanBehavior>([&](auto& b) { b.planNumber = d.planId; });
    case B::kTeamRestartPlan: return With<TeamRestartPlanBehavior>([&](auto& b) { b.planNumber = d.planId; });
    case B::kDelay: return With<DelayBehavior>([&](auto& b) { b.duration = d.number; });
    // The flee's second field is the parameter the script passes (6).
    case B::kFlee: return With<FleeBehavior>([&](auto& b) { b.spare1 = d.value; });
    case B::kHostage: return With<HostageBehavior>([](auto&) {});
    case B::kCaptive: return With<CaptiveBehavior>([](auto&) {});
    case B::kTeamPatrolZone: return With<TeamPatrolZoneBehavior>([&](auto& b) { AddShapes(b, d); });
    case B::kTeamDefendZone: return With<TeamDefendZoneBehavior>([&](auto& b) { AddShapes(b, d); });
    case B::kTeamCover:
        return With<TeamCoverBehavior>([&](auto& b) {
            // The position is copied even when none was given, so positionGiven has to be read
            // with it.
            b.position = V(d.position), b.positionGiven = d.hasPosition, b.direction = V(d.facing);
            b.spread = d.arc, b.duration = d.number;
        });
    case B::kTeamPath:
        return With<TeamPathBehavior>([&](auto& b) {
            b.backAndForth = d.pathFlags[0], b.loop = d.pathFlags[1];
            // Points are flat triples, and an incomplete last one is dropped: 7 floats give points
            // at 0 and 3, then 6 + 2 < 7 fails. Adding to i, rather than subtracting from the
            // unsigned size, keeps an empty list from wrapping round.
            for (size_t i = 0; i + 2 < d.points.size(); i += 3) b.waypoints.push_back({V(&d.points[i])});
        });
    case B::kTeamAnimation: return With<TeamAnimationBehavior>([&](auto& b) { b.SetMotionByName(d.text.CStr()); });
    case B::kTeamVoice: return With<TeamVoiceBehavior>([&](auto& b) { b.soundFile = HvFileName(d.text.CStr()); });
    case B::kTeamStateChange:
        return With<TeamStateChangeBehavior>([&](auto& b) {
            b.kind = d.setting, b.value = d.value, b.lock = d.flag != 0, b.text = d.text;
        });
    // Callers see the same null for an unlisted type as for a failed allocation, and in both cases
    // do nothing.
    default: return nullptr;
    }
}

} // namespace GameScriptControllers
