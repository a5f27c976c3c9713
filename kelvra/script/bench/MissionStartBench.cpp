// Mission start: the start block spawns an opposing force of 6 fire teams and
// gives 12 fire teams a 30-action plan each (goal: under 5 ms). Only Start is
// timed; the world and the script are rebuilt outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/ScriptCommandEnv.h"
#include "data/SetupFilePlanAction.h"

namespace {

constexpr int kPlanTeams = 12;
constexpr int kActions = 30;

// Path, wait, alertness, combat ROE, cover, two zones closed by a patrol,
// formation, pace: ten actions, three times; 24 behaviours a team (the two
// zones give none of their own: the patrol that closes them carries them).
void BuildPlan(HvArray<SetupFilePlanEntry>& plans)
{
    SetupFilePlanEntry plan;
    plan.vaskId = 10;
    const int32_t i = plans.Append(plan);
    SetupFilePlanEntry& p = plans[i];
    for (int round = 0; round < kActions / 10; ++round) {
        auto* path = new PlanActionPath();
        path->action = 1;
        for (int k = 0; k < 4; ++k) {
            SetupPoint pt;
            pt.position[0] = float(k * 10);
            path->points.PushBack(pt);
        }
        p.AddAction(path);
        auto* wait = new PlanActionWait();
        wait->value = 2.0f;
        p.AddAction(wait);
        auto* alert = new PlanActionAlertness();
        alert->state = 2;
        p.AddAction(alert);
        p.AddAction(new PlanActionCombatROE());
        auto* cover = new PlanActionCover();
        cover->corner1[0] = 5;
        p.AddAction(cover);
        p.AddAction(new PlanActionAddZone());
        auto* sphere = new PlanActionAddZone();
        sphere->type = 1;
        sphere->corner1[0] = 8;
        p.AddAction(sphere);
        p.AddAction(new PlanActionPatrol());
        p.AddAction(new PlanActionFormation());
        p.AddAction(new PlanActionPace());
    }
}

std::string StartListing()
{
    std::string s = "block 38\n push 6\n cmd 118\n";
    for (int t = 0; t < kPlanTeams; ++t) s += " push 10\n push " + std::to_string(300 + t) + "\n cmd 26\n";
    return s + "end\n";
}

void BM_MissionStartForcesAndPlans(benchmark::State& state)
{
    const std::string script = scriptasm::Assemble(StartListing());
    size_t behaviours = 0, created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<CommandEnv>();
        BuildPlan(e->world.plans);
        e->world.dataFiles = {"opposing_force_0.atr", "opposing_force_1.atr", "opposing_force_0.kit"};
        for (int t = 0; t < kPlanTeams; ++t) {
            e->world.AddObject(1 + t, "s", 0, 0, 0);
            e->world.AddMember(0, t / 4, t % 4, 1 + t);
            e->world.Team(0, t / 4, t % 4).members = {&e->world.Soldier(1 + t)};
        }
        for (int t = 0; t < 6; ++t) e->world.Team(1, 0, t); // the opposing company
        e->mgr->LoadCompiledScript(script.c_str());
        for (int t = 0; t < kPlanTeams; ++t)
            e->mgr->unitVariables[300 + t] = (uint32_t(t / 4) << 16) | (uint32_t(t % 4) << 8);
        state.ResumeTiming();
        e->mgr->Start();
        state.PauseTiming();
        behaviours = 0;
        for (int t = 0; t < kPlanTeams; ++t) behaviours += e->world.Team(0, t / 4, t % 4).stack.size();
        created = e->world.created.size();
        e.reset();
        state.ResumeTiming();
    }
    if (behaviours != size_t(kPlanTeams) * 24 || created != 2 + 2 * 6) {
        const std::string why = "the start block did not build the force and the plans (" +
                                std::to_string(behaviours) + " behaviours, " + std::to_string(created) + " created)";
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["behaviours"] = double(behaviours);
}
BENCHMARK(BM_MissionStartForcesAndPlans)->Unit(benchmark::kMicrosecond);

} // namespace
