// Script manager benchmarks: a mission-sized frame, and the interpreter's speed
// on an arithmetic-and-compare loop beside Lua 5.4 doing the same work.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/ScriptTestEnv.h"

#ifdef CORVANE_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

// 60 soldiers in 3 companies x 2 platoons x 2 teams x 5; 100 area watches over
// them (types 4, 5, 16 and 6), 400 further blocks waiting for events, and one
// kept one-second timer block. The kept watches count their firings in
// integer variable 1.
std::string MissionListing()
{
    std::string s;
    for (int i = 0; i < 100; ++i) {
        static const char* kinds[] = {"4 %d 100 0", "5 %d 100 0", "16 %d 100 0", "6 %d 100 0"};
        const int kind = i % 4;
        char head[64];
        std::snprintf(head, sizeof head, kinds[kind], kind == 0 ? 10 + (i % 60) : 200 + (i % 12));
        s += std::string("block ") + head + "\n push 1\n cmd 4\n cmd 13\nend\n";
    }
    for (int i = 0; i < 399; ++i) {
        const int type = 21 + (i % 3); // 21, 22 and 23: no event arrives
        s += "block " + std::to_string(type) + "\n push 2\n cmd 4\n cmd 13\nend\n";
    }
    s += "block 1 1.0\n push 3\n cmd 4\n cmd 13\nend\n";
    return s;
}

void BuildWorld(ScriptTestEnv& env)
{
    int id = 1;
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 2; ++p)
            for (int t = 0; t < 2; ++t)
                for (int m = 0; m < 5; ++m, ++id) {
                    env.world.AddObject(id, "s" + std::to_string(id), float(id % 20), float(c * 3), 0);
                    env.world.AddMember(c, p, t, id);
                    env.world.activeMembers[id] = true;
                }
    // The player's company has soldiers standing in a "_Platoon" platoon, so
    // the elimination check finds the mission still being fought: without
    // them it ends the mission, and every frame after measures its end.
    env.world.companies[0].flagged = true;
    for (int p = 0; p < 2; ++p) env.world.companies[0].platoons[p].name = "_Platoon" + std::to_string(p + 1);
    env.world.AddSphere(100, 10, 3, 0, 4.0f);
}

void BindVariables(OrlScriptMgr& m)
{
    for (int i = 0; i < 60; ++i) m.objectVariables[10 + i] = i + 1;
    int k = 0;
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 2; ++p) {
            m.unitVariables[200 + k++] = (uint32_t(c) << 24) | (uint32_t(p) << 16);
            m.unitVariables[200 + k++] = (uint32_t(c) << 24) | (uint32_t(p) << 16) | 0xFF00;
        }
}

void RunFrames(benchmark::State& state, float step)
{
    ScriptTestEnv env;
    BuildWorld(env);
    if (!env.Load(MissionListing())) {
        state.SkipWithError("the mission script did not load");
        return;
    }
    BindVariables(*env.mgr);
    env.clock->frameTime = step;
    env.mgr->Start();
    // Warm: past the first area checks.
    env.Frames(step < 1.0f ? 130 : 2);
    for (auto _ : state) env.mgr->Update();
    const auto it = env.mgr->intVariables.find(1);
    if (env.mgr->Blocks().size() != 500 || it == env.mgr->intVariables.end() || it->second == 0) {
        state.SkipWithError("the area watches never fired");
        return;
    }
    if (env.mgr->ending || env.mgr->eliminationDone || env.state->GetStateStackCount() != 0 ||
        HvGameStateMgr::Level3(env.state->GetCurrentState()) != 6) {
        state.SkipWithError("the mission ended: the frames measured its end, not its play");
        return;
    }
    state.counters["watch_firings"] = it->second;
}

// An ordinary frame at 60 frames a second: the area checks run on one frame in 60.
void BM_ScriptFrame(benchmark::State& state) { RunFrames(state, 1.0f / 60.0f); }
BENCHMARK(BM_ScriptFrame);

// The once-a-second frame: every frame is one that runs the area checks.
void BM_ScriptFrameWithAreaChecks(benchmark::State& state) { RunFrames(state, 1.01f); }
BENCHMARK(BM_ScriptFrameWithAreaChecks);

// The loop: s = i + 7; stop when s > 1000000000 (never); 1000 steps a block.
// Each step is seven script instructions: four pushes, AddInt, CompareInt
// and StopIfTrue.
constexpr int kSteps = 1000;
// What both sides answer: the sum of the last step.
constexpr int32_t kLastSum = kSteps - 1 + 7;

void BM_ScriptInterpreterLoop(benchmark::State& state)
{
    ScriptTestEnv env;
    std::string listing = "block 21\n";
    for (int i = 0; i < kSteps; ++i)
        listing += " push " + std::to_string(i) + "\n push 7\n call 2\n push 1000000000\n push 2\n call 12\n cmd 11\n";
    // The answer Lua's side returns, the last step's sum, into variable 10;
    // then the count of runs.
    listing += " push 10\n push " + std::to_string(kSteps - 1) + "\n push 7\n call 2\n cmd 3\n";
    listing += " push 9\n cmd 4\n cmd 13\nend\n";
    if (!env.Load(listing)) {
        state.SkipWithError("the loop script did not load");
        return;
    }
    for (auto _ : state) {
        env.mgr->OnEvent21();
        env.mgr->RunQueue();
    }
    const auto it = env.mgr->intVariables.find(9);
    if (it == env.mgr->intVariables.end() || it->second != static_cast<int32_t>(state.iterations())) {
        state.SkipWithError("the loop block did not run to its end");
        return;
    }
    const auto sum = env.mgr->intVariables.find(10);
    if (sum == env.mgr->intVariables.end() || sum->second != kLastSum) {
        state.SkipWithError("the loop's sum is not Lua's");
        return;
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["last_sum"] = sum->second;
    state.counters["instructions_per_s"] =
        benchmark::Counter(double(state.iterations()) * (kSteps * 7 + 8), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptInterpreterLoop);

#ifdef CORVANE_HAVE_LUA
void BM_LuaLoop(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The same steps: an add, a compare and a branch that is never taken.
    const char* code = "local steps = ...\n"
                       "local s = 0\n"
                       "for i = 0, steps - 1 do\n"
                       "  s = i + 7\n"
                       "  if s > 1000000000 then break end\n"
                       "end\n"
                       "return s\n";
    if (luaL_loadstring(L, code) != LUA_OK) {
        state.SkipWithError("the Lua loop did not compile");
        lua_close(L);
        return;
    }
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_Integer total = 0;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushinteger(L, kSteps);
        lua_call(L, 1, 1);
        total += lua_tointeger(L, -1);
        lua_pop(L, 1);
    }
    lua_close(L);
    if (total != static_cast<lua_Integer>(state.iterations()) * kLastSum) {
        state.SkipWithError("the Lua loop's sum is not the interpreter's");
        return;
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["last_sum"] = double(total / state.iterations());
}
BENCHMARK(BM_LuaLoop);
#endif

} // namespace
