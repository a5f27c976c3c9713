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

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CorvaneBuildPaths.h"
#include "d3d8/GLDevice.h"
#include "dinput/DInput.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameStateMgr.h"
#include "game/KelvraGame.h"
#include "game/OrlGameMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "core/PathMapper.h"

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

double g_nowMs = 1000.0;
uint32_t FixedTimer() { return uint32_t(g_nowMs); }

struct Game {
    OrlGameMgr* game = nullptr;
    bool gl = false;
    int32_t humans = 0;
};

Game& TheGame()
{
    static Game g = [] {
        Game out;
        char pattern[] = "/tmp/kelvra_frame_bench_XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir || chdir(dir) != 0) std::abort();
        std::filesystem::create_directories("data/save/game");
        std::filesystem::copy(KELVRA_SAMPLE_DATA, "data", std::filesystem::copy_options::recursive);
        std::ofstream("data/mission/bench32.toe") << Organisation();
        setenv("CORVANE_HOME", (std::string(dir) + "/home").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string error;
        if (IDirect3D8* probe = CreateGLDirect3D8(&error)) {
            probe->Release();
            setenv("CORVANE_D3D8", "gl", 1);
            out.gl = true;
        }
        dinput::ScriptedInput::Install();
        HvLog::CreateGlobal()->Open("Game.log");
        HvBuildSqrtTables();
        if (RegisterGameWindowClass(nullptr, false) != 0) std::abort();
        out.game = OrlGameMgr::GetInstance();
        if (out.game->Initialize(14, 0xC0000, 0xC0000, kGameTitle, 0, nullptr, nullptr, const_cast<char*>(""), 1) != 0)
            std::abort();
        OrlStateMgr* states = OrlStateMgr::Existing();
        states->GetOptions()->introMovie = false;
        out.game->Setup();
        out.game->Start();
        HvClock::Existing()->SetTimer(&FixedTimer);
        g_HvRandom.Seed(11);
        states->StoreCommandLine("-mission mission\\building.mis -toe mission\\bench32.toe");
        states->ParseCommandLine();
        out.game->SelectInitialState();
        // The timing of each child, from here on.
        states->GetOptions()->gameCounters = true;
        // The load and the start synch, then a second of play.
        for (int i = 0; i < 60; ++i) {
            g_nowMs += 1000.0 / 60.0;
            out.game->Update();
        }
        if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing())
            for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
                 c = c->GetNextObject())
                if (c->GetSimHuman()) ++out.humans;
        return out;
    }();
    return g;
}

void BM_GameFrame32Soldiers(benchmark::State& state)
{
    Game& g = TheGame();
    if (g.humans != 32) {
        state.SkipWithError(("the mission holds " + std::to_string(g.humans) + " soldiers, not 32").c_str());
        return;
    }
    OrlGameMgr& game = *g.game;
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    double sim = 0, ai = 0, script = 0, draw = 0, whole = 0;
    int64_t frames = 0, playing = 0;
    for (auto _ : state) {
        g_nowMs += 1000.0 / 60.0;
        game.Update();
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
