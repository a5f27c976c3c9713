// The whole game frame on the sample building mission with 32 soldiers: its
// eight soldiers (two teams of four on opposite sides) and a 24-man
// organisation of the player's side (six teams of four, the first soldier the
// player's own). Every frame is the game manager's Update: messages, input,
// the simulation's tick, the drawing step on the offscreen OpenGL device
// (the display's frame, the simulation's view and its soldiers), the AI and
// the script. The game clock moves 1/60 s a frame, so the frames play the
// mission at 60 frames a second of game time.
//
// Reported per frame, from the game manager's own timing of its children
// (its game-counters switch): the simulation, the AI, the script and the
// drawing step (the UI manager's update) in ms, their sum for the first three
// ("sim_ai_script_ms", the goal is under 4 ms), and frames per second from
// the whole frame's time. Run it pinned, in the release build:
//
//     SDL_VIDEODRIVER=dummy taskset -c 3 ./build/release/kelvra/game/kelvra_game_bench
//
// Without an OpenGL back end it runs on the recording device and says so.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchGame.h"
#include "framework/HvGameStateMgr.h"

namespace {

// Six teams of four: "Red 1" belongs to the player.
std::string Organisation()
{
    std::string teams;
    int32_t id = 10;
    for (int t = 0; t < 6; ++t) {
        teams += "\t\t\t<Team VaskId=\"" + std::to_string(id++) + "\" Name=\"Team " + std::to_string(t + 1) + "\">\n";
        for (int a = 0; a < 4; ++a)
            teams += "\t\t\t\t<Actor VaskId=\"" + std::to_string(id++) + "\" Name=\"Soldier " + std::to_string(t + 1) +
                     "-" + std::to_string(a + 1) + "\" File=\"rifleman.atr\" Kit=\"rifleman.kit\"" +
                     (t == 0 && a == 0 ? " Owner=\"0\"" : "") + "/>\n";
        teams += "\t\t\t</Team>\n";
    }
    return "<TOEFile>\n\t<VersionNumber>2.000000</VersionNumber>\n"
           "\t<Company VaskId=\"1\" Name=\"Bench Company\" Allied=\"1\">\n"
           "\t\t<Platoon VaskId=\"2\" Name=\"Platoon 1\">\n" +
           teams + "\t\t</Platoon>\n\t</Company>\n</TOEFile>\n";
}

void BM_GameFrame32Soldiers(benchmark::State& state)
{
    BenchGame* found = StartBenchGame("mission\\building.mis", "bench32.toe", Organisation());
    if (!found) {
        state.SkipWithError("the process's game plays another mission: run this benchmark alone");
        return;
    }
    BenchGame& g = *found;
    if (g.humans != 32) {
        state.SkipWithError(("the mission holds " + std::to_string(g.humans) + " soldiers, not 32").c_str());
        return;
    }
    OrlGameMgr& game = *g.game;
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    double sim = 0, ai = 0, script = 0, draw = 0, whole = 0;
    int64_t frames = 0, playing = 0;
    for (auto _ : state) {
        PlayBenchFrames(g, 1);
        ++frames;
        if (states && states->GetCurrentLevel3() == 6) ++playing;
        whole += game.lastUpdateTime;
        for (int32_t i = 0; i < game.GetChildCount(); ++i) {
            const HvRunnable* child = game.GetChild(i);
            const std::string name = child->GetName() ? child->GetName() : "";
            if (name == "Simulation") sim += child->lastUpdateTime;
            else if (name == "AI") ai += child->lastUpdateTime;
            else if (name == "Scripting") script += child->lastUpdateTime;
            else if (name == "UI") draw += child->lastUpdateTime;
        }
    }
    const double n = double(frames);
    state.counters["sim_ms"] = sim / n;
    state.counters["ai_ms"] = ai / n;
    state.counters["script_ms"] = script / n;
    state.counters["sim_ai_script_ms"] = (sim + ai + script) / n;
    state.counters["draw_ms"] = draw / n;
    state.counters["frame_ms"] = whole / n;
    state.counters["fps"] = whole > 0 ? 1000.0 * n / whole : 0.0;
    state.counters["playing_frames"] = double(playing);
    state.counters["opengl"] = g.gl ? 1 : 0;
    state.counters["soldiers"] = g.humans;
}
// Ten seconds of the mission's play, the same frames each run.
BENCHMARK(BM_GameFrame32Soldiers)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace
