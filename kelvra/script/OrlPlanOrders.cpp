/*
 * Rebuilds the orders of a fire team or a vehicle from a mission plan. Both assign functions clear
 * the old behaviours first, look the plan up by id, then walk its actions and translate each type
 * number into a behaviour record appended to the controller. Small builders fill the records that
 * several cases share, so the two switches mostly choose types, settings and value tables. A
 * restart behaviour stores the plan id; the restart functions take that id, fetch the plan list
 * from the script world and go through the same translation again.
 */
#include "script/OrlPlanOrders.h"

#include <cmath>
#include <optional>

#include "data/SetupFilePlanAction.h"
#include "data/SetupFilePlanEntry.h"
#include "foundation/HvRandom.h"
#include "script/IOrlScriptController.h"
#include "script/IOrlScriptWorld.h"

namespace {

constexpr float kTwoPi = 6.283185307178f;
constexpr float kPi = 3.14159265358979f;

// The result points into the list itself, so it holds only while the list is unchanged. A null
// list and an unknown id both give null, which leaves callers one case to test.
const SetupFilePlanEntry* FindPlan(const OrlPlanList* plans, int32_t id)
{
    if (!plans) return nullptr;
    for (int32_t i = 0; i < plans->Count(); ++i)
        if ((*plans)[i].vaskId == id) return &(*plans)[i];
    return nullptr;
}

// Null entries are skipped here, so the visitor can take a reference without testing it.
template <class F>
void ForEachAction(const SetupFilePlanEntry& plan, F&& f)
{
    // The list offers no const walk; the walk changes nothing.
    auto& actions = const_cast<HvList<SetupFilePlanAction*>&>(plan.actions);
    for (SetupFilePlanAction* a : actions)
        if (a) f(*a);
}

// The setting number selects what changes and value is its new state. The flag is reduced to 0 or
// 1; a caller that needs the raw number must write it afterwards, as action 12 does.
OrlScriptBehaviour StateChange(int32_t setting, int32_t value, bool flag)
{
    OrlScriptBehaviour b;
    b.type = OrlScriptBehaviour::kTeamStateChange;
    b.setting = setting;
    b.value = value;
    b.flag = flag ? 1 : 0;
    return b;
}

// A value table lookup; values outside the table give the setting's default, 0.
int32_t Map(int32_t v, std::initializer_list<int32_t> table)
{
    // With the table {2, 0, 3, 4}, 0 gives 2 and 2 gives 3, while 7 or -1 gives 0.
    return v >= 0 && static_cast<size_t>(v) < table.size() ? table.begin()[v] : 0;
}

// An unchecked downcast: the caller must already have matched GetType() to A, otherwise the fields
// are read from the wrong class.
template <class A>
const A& As(const SetupFilePlanAction& a)
{
    return static_cast<const A&>(a);
}

void AddZone(std::optional<OrlScriptBehaviour>& zone, int32_t type, const PlanActionAddZone& a)
{
    // The type matters only for the first shape; later calls add shapes to the pending behaviour
    // and leave its type alone.
    if (!zone) {
        zone.emplace();
        zone->type = type;
    }
    OrlScriptBehaviour::Shape s;
    s.sphere = a.type != 0;
    for (int i = 0; i < 3; ++i) s.first[i] = a.corner0[i], s.second[i] = a.corner1[i];
    // For a sphere corner0 is the centre and corner1 a point on the surface: (0,0,0) and (3,4,0)
    // give radius 5. A box keeps both corners as given, unsorted.
    if (s.sphere) {
        const float dx = a.corner1[0] - a.corner0[0], dy = a.corner1[1] - a.corner0[1], dz = a.corner1[2] - a.corner0[2];
        s.radius = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    zone->shapes.push_back(s);
}

// Behaviours both a fire team's and a vehicle's plan give, each with its own
// type: a target by name, a restart of the plan, a delay (none for a wait of
// zero or less).
OrlScriptBehaviour Targeted(int32_t type, const SetupFilePlanAction& a)
{
    OrlScriptBehaviour b;
    b.type = type;
    b.text = As<PlanActionDestroyTarget>(a).target;
    return b;
}

OrlScriptBehaviour Restart(int32_t type, int32_t planId)
{
    OrlScriptBehaviour b;
    b.type = type;
    b.planId = planId;
    return b;
}

void AppendDelay(IOrlScriptController& to, const SetupFilePlanAction& a)
{
    const float seconds = As<PlanActionWait>(a).value;
    // Written as a negated comparison so that a NaN is dropped too; a test for seconds <= 0 would
    // let it through.
    if (!(seconds > 0.0f)) return;
    OrlScriptBehaviour b;
    b.type = OrlScriptBehaviour::kDelay;
    b.number = seconds;
    to.AppendBehaviour(b);
}

OrlScriptBehaviour Cover(const PlanActionCover& a)
{
    OrlScriptBehaviour b;
    b.type = OrlScriptBehaviour::kTeamCover;
    b.hasPosition = true;
    for (int i = 0; i < 3; ++i) b.position[i] = a.corner0[i];
    // The action's 32-bit value is its level; its time goes in the number.
    b.value = a.level;
    b.number = a.time;
    // The world's vertical axis is z (the third coordinate).
    float fx = a.corner1[0] - a.corner0[0], fy = a.corner1[1] - a.corner0[1];
    // The limit is on the squared length, so it means a horizontal distance under 0.01. Such an
    // aim has no usable direction and gets a random heading, but length keeps the measured value,
    // so the arc comes out at its widest.
    const float squared = fx * fx + fy * fy;
    float length = std::sqrt(squared);
    if (squared < 0.0001f) {
        const float h = g_HvRandom.RangeFloat(0.0f, kTwoPi);
        fx = std::cos(h), fy = std::sin(h);
    }
    // The aim vector is not normalised: an offset of (3,4) is stored as (3,4,0), while the random
    // heading has length 1.
    b.facing[0] = fx, b.facing[1] = fy, b.facing[2] = 0.0f;
    b.arc = CoverArc(length);
    return b;
}

} // namespace

// The arc falls with the square of 10 - l: 0.1 gives about 3.08, 5 about 0.79 and 9 about 0.03.
// Without the upper clamp it would reach zero at 10 and grow again beyond.
float CoverArc(float l)
{
    l = l < 0.1f ? 0.1f : (l > 9.0f ? 9.0f : l);
    return (10.0f - l) * (10.0f - l) * kPi * 0.01f;
}

void AssignTeamPlan(IOrlScriptController& team, const OrlPlanList* plans, int32_t planId)
{
    team.ClearBehaviours();
    // Members hold stacks and motion requests of their own, so clearing the team alone would leave
    // them acting on the old plan.
    for (int32_t i = 0, n = team.GetMemberCount(); i < n; ++i)
        if (IOrlScriptController* soldier = team.GetMember(i)) {
            soldier->ClearBehaviours();
            soldier->ResetMotionRequests();
        }
    const SetupFilePlanEntry* plan = FindPlan(plans, planId);
    if (!plan) return;
    std::optional<OrlScriptBehaviour> patrol, defend;
    using B = OrlScriptBehaviour;
    ForEachAction(*plan, [&](const SetupFilePlanAction& a) {
        switch (a.GetType()) {
        case 0:
        case 6: {
            const HvString& file = a.GetType() == 0 ? As<PlanActionAnimation>(a).file : As<PlanActionVoice>(a).file;
            // This return leaves only the lambda; the walk goes on with the next action.
            if (file.Length() == 0) return;
            B b;
            b.type = a.GetType() == 0 ? B::kTeamAnimation : B::kTeamVoice;
            b.text = file;
            team.AppendBehaviour(b);
            return;
        }
        case 1: {
            const auto& x = As<PlanActionAlertness>(a);
            team.AppendBehaviour(StateChange(5, Map(x.state, {1, 2, 3, 4}), x.change == 1));
            return;
        }
        case 2:
        case 4: {
            const int32_t v = a.GetType() == 2 ? As<PlanActionCombatROE>(a).state : As<PlanActionMoveROE>(a).state;
            team.AppendBehaviour(StateChange(a.GetType() == 2 ? 1 : 2, Map(v, {0, 1, 2}), false));
            return;
        }
        case 3:
            team.AppendBehaviour(Cover(As<PlanActionCover>(a)));
            return;
        case 5: {
            const auto& x = As<PlanActionPath>(a);
            B b;
            b.type = B::kTeamPath;
            // Action 1 sets the first flag, action 2 both, other values neither. The points are
            // stored in all cases, three floats each, unlike in a vehicle's plan.
            b.pathFlags[0] = x.action == 1 || x.action == 2;
            b.pathFlags[1] = x.action == 2;
            for (const SetupPoint& p : const_cast<HvList<SetupPoint>&>(x.points))
                b.points.insert(b.points.end(), p.position, p.position + 3);
            team.AppendBehaviour(b);
            return;
        }
        case 7:
            // Each zone goes to both pending behaviours, because only a later action 18 or 26
            // tells whether it is patrolled or defended.
            AddZone(patrol, B::kTeamPatrolZone, As<PlanActionAddZone>(a));
            AddZone(defend, B::kTeamDefendZone, As<PlanActionAddZone>(a));
            return;
        case 10:
            team.AppendBehaviour(Targeted(B::kDestroyTarget, a));
            return;
        case 11:
            team.AppendBehaviour(StateChange(10, 0, false));
            return;
        case 12: {
            const auto& x = As<PlanActionEnterVehicle>(a);
            B b = StateChange(12, -1, x.flag != 0);
            // Replaces the 0 or 1 from StateChange with the action's full number.
            b.flag = x.flag;
            b.text = x.target;
            team.AppendBehaviour(b);
            return;
        }
        case 13:
            team.AppendBehaviour(StateChange(13, -1, false));
            return;
        case 14: {
            const auto& x = As<PlanActionFollow>(a);
            B b;
            b.type = B::kEscortVehicle;
            b.text = x.target;
            b.number = x.range;
            team.AppendBehaviour(b);
            return;
        }
        case 15: {
            const auto& x = As<PlanActionFormation>(a);
            team.AppendBehaviour(StateChange(7, Map(x.type, {2, 0, 3, 4}), x.change == 1));
            return;
        }
        case 16:
            // Only the low byte counts, so 0x100 reads as off.
            team.AppendBehaviour(StateChange(9, (As<PlanActionGrenades>(a).flag & 0xFF) != 0, false));
            return;
        case 17: {
            const auto& x = As<PlanActionPace>(a);
            team.AppendBehaviour(StateChange(3, Map(x.type, {1, 0, 2}), x.change == 1));
            return;
        }
        case 18:
            // Zone A, zone B, patrol, zone C, defend gives one patrol of two shapes, then a defend
            // holding C alone. With nothing pending no order is appended.
            if (patrol) team.AppendBehaviour(*patrol);
            patrol.reset();
            defend.reset();
            return;
        case 19:
            team.AppendBehaviour(Restart(B::kTeamRestartPlan, planId));
            return;
        case 21: {
            const auto& x = As<PlanActionStance>(a);
            team.AppendBehaviour(StateChange(4, Map(x.type, {0, 1, 1, 3}), x.change == 1));
            return;
        }
        case 22:
            // The sense is inverted: a zero low byte gives 1, as script command 61 does for the
            // same setting.
            team.AppendBehaviour(StateChange(8, (As<PlanActionToggleAI>(a).flag & 0xFF) == 0 ? 1 : 0, false));
            return;
        case 23:
            AppendDelay(team, a);
            return;
        case 24: {
            const auto& x = As<PlanActionWeaponSelect>(a);
            team.AppendBehaviour(StateChange(6, Map(x.type, {0, 1, -1}), x.change == 1));
            return;
        }
        case 26:
            if (defend) team.AppendBehaviour(*defend);
            patrol.reset();
            defend.reset();
            return;
        default:
            return;
        }
    });
}

void AssignVehiclePlan(IOrlScriptController& vehicle, const OrlPlanList* plans, int32_t planId)
{
    vehicle.ClearBehaviours();
    const SetupFilePlanEntry* plan = FindPlan(plans, planId);
    if (!plan) return;
    using B = OrlScriptBehaviour;
    ForEachAction(*plan, [&](const SetupFilePlanAction& a) {
        switch (a.GetType()) {
        case 5: {
            const auto& x = As<PlanActionPath>(a);
            // Points count only while a route is being built.
            const bool route = x.action == 1 || x.action == 2;
            if (route) vehicle.StartRoute(x.action);
            if (route)
                for (const SetupPoint& p : const_cast<HvList<SetupPoint>&>(x.points)) vehicle.AddRoutePoint(p.position);
            // Called for other path actions too, where no route was started and no point added.
            vehicle.FinishRoute();
            return;
        }
        case 10:
            vehicle.AppendBehaviour(Targeted(B::kVehicleDestroyTarget, a));
            return;
        case 19:
            vehicle.AppendBehaviour(Restart(B::kVehicleRestartPlan, planId));
            return;
        case 20: {
            // The speed action's field A is its value, taken whole.
            B b;
            b.type = B::kVehicleStateChange;
            b.setting = 1;
            b.value = static_cast<int32_t>(As<PlanActionSpeed>(a).value);
            vehicle.AppendBehaviour(b);
            return;
        }
        case 23:
            AppendDelay(vehicle, a);
            return;
        default:
            return;
        }
    });
}

void RestartTeamPlan(IOrlScriptController& team, int32_t planId)
{
    // The world is looked up at each call; without one the list is null and the team is left with
    // emptied stacks.
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    AssignTeamPlan(team, world ? world->GetPlanList() : nullptr, planId);
}

void RestartVehiclePlan(IOrlScriptController& vehicle, int32_t planId)
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    AssignVehiclePlan(vehicle, world ? world->GetPlanList() : nullptr, planId);
}
