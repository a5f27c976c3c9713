// The whole game frame on the sample building mission with 32 soldiers (64
// and 128 in BM_GameFrame64Soldiers and BM_GameFrame128Soldiers, and on the
// compound assault with its twelve, BM_GameFrameCompoundAssault): its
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
// ("sim_ai_script_ms", the goal is at most 0.5 ms at 32 soldiers and 2 ms at
// 128), and frames per second from the whole frame's time. A process holds
// one game, so each benchmark runs in a process of its own (script/bench and
// the smoke run start one a game, bench/processes.txt); by hand, pinned, in
// the release build:
//
//     SDL_VIDEODRIVER=dummy taskset -c 3 ./build/release/kelvra/game/kelvra_game_bench --benchmark_filter=GameFrame128Soldiers
//
// Each run checks its frames: all of them the mission playing, each drawing
// on the OpenGL device (without an OpenGL back end it stops and says so);
// the temporary game folder goes with the process.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <fstream>
#include <iterator>
#include <string>

#include "BenchGame.h"

namespace {

// The building's eight and a generated organisation of the player's side.
void GameFrameBuilding(benchmark::State& state, int32_t soldiers)
{
    const std::string toe = "bench" + std::to_string(soldiers) + ".toe";
    BenchGame* found = StartBenchGame("mission\\building.mis", toe, BenchOrganisation(soldiers - 8));
    if (!found) {
        state.SkipWithError("the process's game plays another mission: run this benchmark alone");
        return;
    }
    BenchGame& g = *found;
    if (g.humans != soldiers) {
        state.SkipWithError(("the mission holds " + std::to_string(g.humans) + " soldiers, not " +
                             std::to_string(soldiers))
                                .c_str());
        return;
    }
    MeasureBenchFrames(state, g);
}

void BM_GameFrame32Soldiers(benchmark::State& state) { GameFrameBuilding(state, 32); }
// Ten seconds of the mission's play, the same frames each run.
BENCHMARK(BM_GameFrame32Soldiers)->Iterations(testsupport::SmokeIterations(600))->Unit(benchmark::kMillisecond);

// The same mission crowded: 56 and 120 riflemen in platoons of 24.
void BM_GameFrame64Soldiers(benchmark::State& state) { GameFrameBuilding(state, 64); }
BENCHMARK(BM_GameFrame64Soldiers)->Iterations(testsupport::SmokeIterations(600))->Unit(benchmark::kMillisecond);
void BM_GameFrame128Soldiers(benchmark::State& state) { GameFrameBuilding(state, 128); }
BENCHMARK(BM_GameFrame128Soldiers)->Iterations(testsupport::SmokeIterations(600))->Unit(benchmark::kMillisecond);

// The compound assault with the training organisation: its four attackers
// and the two defending teams of four, twelve soldiers on the compound's two
// buildings and yard.
void BM_GameFrameCompoundAssault(benchmark::State& state)
{
    std::ifstream in(std::string(KELVRA_SAMPLE_DATA) + "/mission/training.toe", std::ios::binary);
    const std::string toe((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BenchGame* found = StartBenchGame("mission\\compound_assault.mis", "training.toe", toe);
    if (!found) {
        state.SkipWithError("the process's game plays another mission: run this benchmark alone");
        return;
    }
    if (found->humans != 12) {
        state.SkipWithError(("the mission holds " + std::to_string(found->humans) + " soldiers, not 12").c_str());
        return;
    }
    MeasureBenchFrames(state, *found);
}
BENCHMARK(BM_GameFrameCompoundAssault)->Iterations(testsupport::SmokeIterations(600))->Unit(benchmark::kMillisecond);

} // namespace
