// Plan orders: a mission plan's actions become the behaviours of a fire team
// or a vehicle, and commands 26 and 27 hand plans to the AI.
#include <gtest/gtest.h>

#include <cmath>

#include "ScriptCommandEnv.h"
#include "data/SetupFilePlanAction.h"
#include "foundation/HvRandom.h"
#include "script/OrlPlanOrders.h"

namespace {

// Allocates an action, hands it to the plan and returns the same pointer, so a test can fill in
// fields after the action is already in the plan. This works because a plan is only read when it
// is assigned. Nothing here deletes the action.
template <class A>
A* Add(SetupFilePlanEntry& plan)
{
    A* a = new A();
    plan.AddAction(a);
    return a;
}

// Appends an entry with the given id and returns a reference to the element inside the array, not
// to the local e. Actions have to be added through that reference, since plan lookup searches the
// array.
SetupFilePlanEntry& NewPlan(HvArray<SetupFilePlanEntry>& plans, int32_t id)
{
    SetupFilePlanEntry e;
    e.vaskId = id;
    const int32_t i = plans.Append(e);
    return plans[i];
}

using B = OrlScriptBehaviour;

TEST(ScriptPlans, StateChangeTablesOfTheTeamActions)
{
    // One case: make puts a single action into a plan, and setting, value and flag are what the
    // resulting state change must carry. The text in what names the failing row.
    struct Row {
        const char* what;
        SetupFilePlanAction* (*make)(SetupFilePlanEntry&);
        int32_t setting, value, flag;
    };
    // Settings are numbered per kind of order, and values are often remapped instead of copied:
    // formation type 0 gives 2 and type 3 gives 4, stance type 2 gives 1, and the AI toggle is
    // inverted, so a set flag gives 0.
    Row rows[] = {
        {"alertness 2 changed", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* {
             auto* a = Add<PlanActionAlertness>(p);
             // State 2 comes out as value 3, and change is passed on as the flag.
             a->change = 1, a->state = 2;
             return a;
         }, 5, 3, 1},
        {"alertness out of range", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* {
             auto* a = Add<PlanActionAlertness>(p);
             // A state outside the known range still yields a behaviour, but with value 0.
             a->state = 9;
             return a;
         }, 5, 0, 0},
        {"combat ROE", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { Add<PlanActionCombatROE>(p)->state = 2; return nullptr; }, 1, 2, 0},
        {"move ROE", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { Add<PlanActionMoveROE>(p)->state = 1; return nullptr; }, 2, 1, 0},
        {"disengage", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { return Add<PlanActionDisengage>(p); }, 10, 0, 0},
        {"exit vehicle", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { return Add<PlanActionExitVehicle>(p); }, 13, -1, 0},
        {"formation type 0", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { auto* a = Add<PlanActionFormation>(p); a->change = 1; return a; }, 7, 2, 1},
        {"formation type 3", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { Add<PlanActionFormation>(p)->type = 3; return nullptr; }, 7, 4, 0},
        {"grenades", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { Add<PlanActionGrenades>(p)->flag = 1; return nullptr; }, 9, 1, 0},
        {"pace type 1", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { Add<PlanActionPace>(p)->type = 1; return nullptr; }, 3, 0, 0},
        {"stance type 2", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { Add<PlanActionStance>(p)->type = 2; return nullptr; }, 4, 1, 0},
        {"toggle AI off", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { return Add<PlanActionToggleAI>(p); }, 8, 1, 0},
        {"toggle AI on", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { Add<PlanActionToggleAI>(p)->flag = 1; return nullptr; }, 8, 0, 0},
        {"weapon type 2", [](SetupFilePlanEntry& p) -> SetupFilePlanAction* { Add<PlanActionWeaponSelect>(p)->type = 2; return nullptr; }, 6, -1, 0},
    };
    for (const Row& r : rows) {
        HvArray<SetupFilePlanEntry> plans{2};
        // The returned pointer is ignored, which is why some rows can return nullptr after setting
        // a field inline.
        r.make(NewPlan(plans, 3));
        FakeController team;
        AssignTeamPlan(team, &plans, 3);
        // Asserted before stack[0] is read. A failure here ends the whole test, so later rows are
        // not run.
        ASSERT_EQ(team.stack.size(), 1u) << r.what;
        EXPECT_EQ(team.stack[0].type, B::kTeamStateChange) << r.what;
        EXPECT_EQ(team.stack[0].setting, r.setting) << r.what;
        EXPECT_EQ(team.stack[0].value, r.value) << r.what;
        EXPECT_EQ(team.stack[0].flag, r.flag) << r.what;
    }
}

TEST(ScriptPlans, PathZeroDelayAndRestart)
{
    HvArray<SetupFilePlanEntry> plans{2};
    SetupFilePlanEntry& plan = NewPlan(plans, 8);
    auto* path = Add<PlanActionPath>(plan);
    path->action = 2;
    SetupPoint a, b;
    a.position[0] = 1;
    b.position[0] = 2;
    path->points.PushBack(a);
    path->points.PushBack(b);
    // A wait of zero adds no delay behaviour, so the three actions of this plan give only two
    // stack entries.
    Add<PlanActionWait>(plan)->value = 0.0f;
    Add<PlanActionRestart>(plan);
    FakeController soldier, team;
    team.members = {&soldier};
    // Two leftover behaviours on a member show that assigning a plan to the team also clears its
    // soldiers.
    soldier.stack.resize(2);
    AssignTeamPlan(team, &plans, 8);
    ASSERT_EQ(team.stack.size(), 2u);
    EXPECT_EQ(team.stack[0].type, B::kTeamPath);
    // Path action 2 sets both path flags.
    EXPECT_TRUE(team.stack[0].pathFlags[0]);
    EXPECT_TRUE(team.stack[0].pathFlags[1]);
    // Points are flattened to x, y, z triples in the order they were added.
    EXPECT_EQ(team.stack[0].points, (std::vector<float>{1, 0, 0, 2, 0, 0}));
    EXPECT_EQ(team.stack[1].type, B::kTeamRestartPlan);
    // The restart carries the id of its own plan, so that the plan can be found again.
    EXPECT_EQ(team.stack[1].planId, 8);
    EXPECT_TRUE(soldier.stack.empty());
    EXPECT_EQ(soldier.log, (std::vector<std::string>{"clear", "motion"}));
    // An unknown plan leaves the cleared stacks.
    AssignTeamPlan(team, &plans, 9);
    EXPECT_TRUE(team.stack.empty());
}

TEST(ScriptPlans, ZonesBecomeOnePatrolOrNothing)
{
    // Zones produce nothing by themselves; a later action collects them into one behaviour. 18
    // closes with a patrol, 26 with a defence, and -1 leaves the zones unclosed.
    for (int closing : {18, 26, -1}) {
        HvArray<SetupFilePlanEntry> plans{2};
        SetupFilePlanEntry& plan = NewPlan(plans, 1);
        auto* box = Add<PlanActionAddZone>(plan);
        box->corner1[0] = 4;
        auto* sphere = Add<PlanActionAddZone>(plan);
        sphere->type = 1;
        sphere->corner0[0] = 10;
        sphere->corner1[0] = 13;
        // For a sphere, corner0 is the centre and corner1 a point on the surface. The offset is
        // (3, 4), so the radius is 5.
        sphere->corner1[1] = 4;
        if (closing == 18) Add<PlanActionPatrol>(plan);
        if (closing == 26) Add<PlanActionDefendZone>(plan);
        FakeController team;
        AssignTeamPlan(team, &plans, 1);
        if (closing == -1) {
            EXPECT_TRUE(team.stack.empty());
            continue;
        }
        ASSERT_EQ(team.stack.size(), 1u);
        EXPECT_EQ(team.stack[0].type, closing == 18 ? B::kTeamPatrolZone : B::kTeamDefendZone);
        ASSERT_EQ(team.stack[0].shapes.size(), 2u);
        EXPECT_FALSE(team.stack[0].shapes[0].sphere);
        EXPECT_TRUE(team.stack[0].shapes[1].sphere);
        EXPECT_FLOAT_EQ(team.stack[0].shapes[1].radius, 5.0f);
    }
}

TEST(ScriptPlans, CoverFacesItsAimOrARandomHeading)
{
    HvArray<SetupFilePlanEntry> plans{2};
    SetupFilePlanEntry& plan = NewPlan(plans, 1);
    auto* aimed = Add<PlanActionCover>(plan);
    aimed->corner1[0] = 9;
    aimed->corner1[2] = 50; // height is not part of the aim
    auto* blind = Add<PlanActionCover>(plan);
    // Both corners coincide, so there is no direction to aim along and a random heading is used.
    blind->corner0[0] = blind->corner1[0] = 3;
    FakeController team;
    AssignTeamPlan(team, &plans, 1);
    ASSERT_EQ(team.stack.size(), 2u);
    EXPECT_TRUE(team.stack[0].hasPosition);
    // The facing is the plain offset between the corners, not normalised: 9 stays 9.
    EXPECT_FLOAT_EQ(team.stack[0].facing[0], 9.0f);
    EXPECT_FLOAT_EQ(team.stack[0].facing[2], 0.0f);
    EXPECT_NEAR(team.stack[0].arc, 0.0314159f, 1e-5);
    const float* f = team.stack[1].facing;
    // The heading is random, so only its unit length in the ground plane can be checked.
    EXPECT_NEAR(f[0] * f[0] + f[1] * f[1], 1.0f, 1e-5);
    // The expected arcs fit (10 - d)² · π · 0.01 with distance d held between 0.1 and 9. Distance
    // 0 gives 9.9² · π · 0.01, about 3.08, while 9 gives 1 · π · 0.01, about 0.0314. Beyond 9 the
    // arc stops shrinking, as the check with 20 shows.
    EXPECT_NEAR(team.stack[1].arc, 9.9f * 9.9f * 3.14159265f * 0.01f, 1e-4);
    EXPECT_NEAR(CoverArc(20.0f), CoverArc(9.0f), 1e-7);
}

TEST(ScriptPlans, TeamNamesAndTimedActions)
{
    HvArray<SetupFilePlanEntry> plans{2};
    SetupFilePlanEntry& plan = NewPlan(plans, 1);
    Add<PlanActionAnimation>(plan);                   // no file: nothing
    Add<PlanActionVoice>(plan)->file.SetPath("go.wav");
    Add<PlanActionDestroyTarget>(plan)->target = "tank";
    auto* enter = Add<PlanActionEnterVehicle>(plan);
    enter->target = "jeep";
    enter->flag = 1;
    auto* follow = Add<PlanActionFollow>(plan);
    follow->target = "truck";
    follow->range = 12.5f;
    Add<PlanActionWait>(plan)->value = 4.0f;
    Add<PlanActionClearRoom>(plan); // no order
    FakeController team;
    AssignTeamPlan(team, &plans, 1);
    // Seven actions give five behaviours. The skipped ones leave no gap, so the voice line sits at
    // index 0.
    ASSERT_EQ(team.stack.size(), 5u);
    EXPECT_EQ(team.stack[0].type, B::kTeamVoice);
    EXPECT_STREQ(team.stack[0].text.CStr(), "go.wav");
    EXPECT_EQ(team.stack[1].type, B::kDestroyTarget);
    EXPECT_STREQ(team.stack[1].text.CStr(), "tank");
    // Entering a vehicle is setting 12 with an unused-looking value of -1; the vehicle's name
    // travels in text and the action's flag in flag.
    EXPECT_EQ(team.stack[2].setting, 12);
    EXPECT_EQ(team.stack[2].value, -1);
    EXPECT_EQ(team.stack[2].flag, 1);
    EXPECT_STREQ(team.stack[2].text.CStr(), "jeep");
    EXPECT_EQ(team.stack[3].type, B::kEscortVehicle);
    EXPECT_FLOAT_EQ(team.stack[3].number, 12.5f);
    EXPECT_EQ(team.stack[4].type, B::kDelay);
    EXPECT_FLOAT_EQ(team.stack[4].number, 4.0f);
}

TEST(ScriptPlans, VehiclePlans)
{
    HvArray<SetupFilePlanEntry> plans{2};
    SetupFilePlanEntry& plan = NewPlan(plans, 2);
    SetupPoint p;
    p.position[0] = 7;
    Add<PlanActionPath>(plan)->points.PushBack(p); // mode 0: no route
    auto* route = Add<PlanActionPath>(plan);
    route->action = 1;
    route->points.PushBack(p);
    Add<PlanActionSpeed>(plan)->value = 3.0f;
    Add<PlanActionDestroyTarget>(plan)->target = "bunker";
    Add<PlanActionRestart>(plan);
    Add<PlanActionPatrol>(plan); // nothing for a vehicle
    FakeController vehicle;
    AssignVehiclePlan(vehicle, &plans, 2);
    // The log fixes the order of calls. Point 7 appears once although both paths hold it, because
    // only the path with mode 1 opens a route. Speed, target and restart then append 16, 13 and 17
    // in plan order, and the patrol appends nothing.
    EXPECT_EQ(vehicle.log, (std::vector<std::string>{"clear", "finish", "route 1", "point 7", "finish", "append 16",
                                                     "append 13", "append 17"}));
    // Vehicle speed is setting 1, a number that means combat ROE in the team table above.
    EXPECT_EQ(vehicle.stack[0].setting, 1);
    EXPECT_EQ(vehicle.stack[0].value, 3);
}

TEST(ScriptPlans, RunPlanCommandsNeedTheUnitAndThePlan)
{
    CommandEnv e;
    NewPlan(e.world.plans, 5);
    Add<PlanActionDisengage>(e.world.plans[0]);
    // The second argument of command 26 is an index into the unit variables. The packed value
    // 0x100 selects the team fetched below as (0, 0, 1).
    e.mgr->unitVariables[2] = 0x00000100u;
    FakeController& team = e.world.Team(0, 0, 1);
    e.Run(26, {5, 2});
    ASSERT_EQ(team.stack.size(), 1u);
    // Emptied so that any call made by the next command would show up.
    team.log.clear();
    // Unlike a direct AssignTeamPlan with an unknown id, which still clears the stacks, the
    // command looks for the plan first.
    e.Run(26, {6, 2}); // no such plan: the stacks are left alone
    EXPECT_TRUE(team.log.empty());
    // Command 27 finds its soldier through an object variable: index 1 holds object 40.
    e.mgr->objectVariables[1] = 40;
    FakeController& soldier = e.world.Soldier(40);
    e.Run(27, {5, 1}); // not among its company's soldiers
    EXPECT_TRUE(soldier.stack.empty());
    // Membership is the only thing changed between the two identical commands, so it alone decides
    // whether the plan is accepted.
    e.world.companySoldiers.insert(40);
    e.Run(27, {5, 1});
    EXPECT_EQ(soldier.stack.size(), 1u);
    // Command 30 empties the stack that the accepted plan has just filled.
    e.Run(30, {1});
    EXPECT_TRUE(soldier.stack.empty());
}

} // namespace
