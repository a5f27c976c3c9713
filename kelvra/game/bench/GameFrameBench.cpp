// The whole game frame on the sample building mission with 32 soldiers (and
// on the compound assault with its twelve, BM_GameFrameCompoundAssault): its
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

void BM_GameFrame32Soldiers(benchmark::State& state)
{
    BenchGame* found = StartBenchGame("mission\\building.mis", "bench32.toe", BenchOrganisation32());
    if (!found) {
        state.SkipWithError("the process's game plays another mission: run this benchmark alone");
        return;
    }
    BenchGame& g = *found;
    if (g.humans != 32) {
        state.SkipWithError(("the mission holds " + std::to_string(g.humans) + " soldiers, not 32").c_str());
        return;
    }
    MeasureBenchFrames(state, g);
}
// Ten seconds of the mission's play, the same frames each run.
BENCHMARK(BM_GameFrame32Soldiers)->Iterations(testsupport::SmokeIterations(600))->Unit(benchmark::kMillisecond);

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
