// The script manager's tick on the reinforcement mission with 40 soldiers:
// the mission's two spawned riflemen and a 38-man organisation of the
// player's side in a "_Platoon" platoon, so that every tick's elimination
// check examines them all, and a tick of one second of script time, so that
// every tick also runs the once-a-second area checks (the mission's gate
// trigger waits for the wave). The game itself stands still while the ticks
// are timed: only OrlScriptMgr::Update runs.
//
// BM_ScriptTickGameWorld asks the game's script world (the simulation, the
// rules, the AI managers); BM_ScriptTickStubWorld the same script with the
// same organisation and areas answered by the script tests' world from
// tables, so the difference is the cost of the game's real answers. Run it
// alone and pinned, in the release build:
//
//     taskset -c 3 ./build/release/kelvra/game/kelvra_game_bench --benchmark_filter=ScriptTick
#include <benchmark/benchmark.h>

#include <string>

#include "BenchGame.h"
#include "SampleMissionWorld.h"
#include "data/OrlDataMgr.h"
#include "framework/HvClock.h"
#include "script/IOrlScriptWorld.h"
#include "script/OrlScriptMgr.h"

namespace {

constexpr int32_t kOrganisation = 38;

// Nine teams of four and one of two in the platoon "_Platoon 1".
std::string Organisation()
{
    std::string teams;
    int32_t id = 10, left = kOrganisation;
    for (int t = 0; left > 0; ++t) {
        teams += "\t\t\t<Team VaskId=\"" + std::to_string(id++) + "\" Name=\"Team " + std::to_string(t + 1) + "\">\n";
        for (int a = 0; a < 4 && left > 0; ++a, --left)
            teams += "\t\t\t\t<Actor VaskId=\"" + std::to_string(id++) + "\" Name=\"Soldier " + std::to_string(t + 1) +
                     "-" + std::to_string(a + 1) + "\" File=\"rifleman.atr\" Kit=\"rifleman.kit\"/>\n";
        teams += "\t\t\t</Team>\n";
    }
    return "<TOEFile>\n\t<VersionNumber>2.000000</VersionNumber>\n"
           "\t<Company VaskId=\"1\" Name=\"Bench Company\" Allied=\"1\">\n"
           "\t\t<Platoon VaskId=\"2\" Name=\"_Platoon 1\">\n" +
           teams + "\t\t</Platoon>\n\t</Company>\n</TOEFile>\n";
}

BenchGame* Game(benchmark::State& state)
{
    BenchGame* g = StartBenchGame("mission\\reinforce.mis", "bench40.toe", Organisation());
    if (!g) state.SkipWithError("the process's game plays another mission: run this benchmark alone");
    else if (g->humans != kOrganisation + 2)
        state.SkipWithError(("the mission holds " + std::to_string(g->humans) + " soldiers, not 40").c_str());
    else if (!OrlScriptMgr::Existing() || !IOrlScriptWorld::Existing())
        state.SkipWithError("no script manager or script world");
    else return g;
    return nullptr;
}

// The active members of "_Platoon" platoons of flagged companies as the
// published world answers: the soldiers the elimination check examines.
int32_t Examined(IOrlScriptWorld& world)
{
    int32_t n = 0;
    HvString name;
    for (int32_t c = 0; c < world.GetCompanyCount(); ++c)
        for (int32_t p = 0; world.IsCompanyFlagged(c) && p < world.GetPlatoonCount(c); ++p)
            for (int32_t t = 0; world.GetPlatoonName(c, p, name) && name.StartsWith("_Platoon") &&
                                t < world.GetTeamCount(c, p);
                 ++t)
                for (int32_t m = 0; m < world.GetMemberCount(c, p, t); ++m) {
                    OrlScriptMember member;
                    n += world.GetMember(c, p, t, m, member) && world.IsMemberActive(member.objectId);
                }
    return n;
}

// Ticks of one second of script time; the first ones pass the mission's
// first timer (the wave's orders) before the timing.
void Tick(benchmark::State& state)
{
    state.counters["examined"] = Examined(*IOrlScriptWorld::Existing());
    OrlScriptMgr* script = OrlScriptMgr::Existing();
    HvClock* clock = HvClock::Existing();
    const float frame = clock->frameTime;
    clock->frameTime = 1.0f;
    for (int i = 0; i < 5; ++i) script->Update();
    const float before = script->GetScriptTime();
    for (auto _ : state) script->Update();
    state.counters["script_s_per_tick"] = (script->GetScriptTime() - before) / double(state.iterations());
    state.counters["ending"] = script->ending;
    clock->frameTime = frame;
}

void BM_ScriptTickGameWorld(benchmark::State& state)
{
    if (!Game(state)) return;
    Tick(state);
}
BENCHMARK(BM_ScriptTickGameWorld)->Unit(benchmark::kMicrosecond);

// The game's organisation and the mission's areas, as tables.
void BuildStubWorld(CommandWorld& stub, IOrlScriptWorld& game)
{
    if (OrlDataMgr* data = OrlDataMgr::Existing())
        if (MissionFile* mission = data->GetCurrentMission()) BuildSampleMissionWorld(stub, *mission);
    stub.companies.clear();
    stub.objects.clear();
    stub.activeMembers.clear();
    if (const MissionScriptBlock* record = game.GetMissionRecord()) stub.mission = *record;
    for (int32_t c = 0; c < game.GetCompanyCount(); ++c)
        for (int32_t p = 0; p < game.GetPlatoonCount(c); ++p)
            for (int32_t t = 0; t < game.GetTeamCount(c, p); ++t)
                for (int32_t m = 0; m < game.GetMemberCount(c, p, t); ++m) {
                    OrlScriptMember member;
                    float at[3] = {0, 0, 0};
                    if (!game.GetMember(c, p, t, m, member)) continue;
                    game.GetObjectPosition(member.objectId, at);
                    stub.AddObject(member.objectId, "soldier", at[0], at[1], at[2]);
                    stub.AddMember(c, p, t, member.objectId);
                    stub.activeMembers[member.objectId] = game.IsMemberActive(member.objectId);
                }
    for (int32_t c = 0; c < game.GetCompanyCount(); ++c) {
        HvString name;
        game.GetPlatoonName(c, 0, name);
        if (size_t(c) < stub.companies.size()) {
            stub.companies[c].flagged = game.IsCompanyFlagged(c);
            if (!stub.companies[c].platoons.empty()) stub.companies[c].platoons[0].name = name.CStr();
        }
    }
    for (int32_t id : {107, 109}) {
        OrlScriptAreaRecord area;
        if (game.FindAreaRecord(id, area)) stub.areas[id] = area;
    }
}

void BM_ScriptTickStubWorld(benchmark::State& state)
{
    if (!Game(state)) return;
    IOrlScriptWorld* game = IOrlScriptWorld::Existing();
    CommandWorld stub;
    BuildStubWorld(stub, *game);
    IOrlScriptWorld::Publish(&stub);
    Tick(state);
    IOrlScriptWorld::Publish(game);
}
BENCHMARK(BM_ScriptTickStubWorld)->Unit(benchmark::kMicrosecond);

} // namespace
