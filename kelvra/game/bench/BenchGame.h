// The assembled game the game's benchmarks play: laid out in a temporary
// folder with the sample data and an organisation file of the benchmark's,
// started on a command line, its clock on a timer the benchmark moves on.
// A process holds one game: the first benchmark that asks starts it, and a
// benchmark that asks for another command line gets none (run it alone with
// --benchmark_filter).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "CorvaneBuildPaths.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "dinput/DInput.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameStateMgr.h"
#include "game/KelvraGame.h"
#include "game/OrlGameMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "script/OrlScriptMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"

struct BenchGame {
    OrlGameMgr* game = nullptr;
    bool gl = false;
    int32_t humans = 0;
    std::string commandLine;
    // The game's temporary folder. Built before any of the game's statics,
    // this object goes after them, so nothing writes into the folder once it
    // is removed.
    std::string folder;
    ~BenchGame()
    {
        if (folder.empty()) return;
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(folder, ec);
    }
};

inline double g_benchNowMs = 1000.0;
inline uint32_t BenchTimer() { return uint32_t(g_benchNowMs); }

// Frames of 1/60 s of game time.
inline void PlayBenchFrames(BenchGame& g, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i) {
        g_benchNowMs += 1000.0 / 60.0;
        g.game->Update();
    }
}

// An organisation of the player's side of `actors` riflemen: platoons of up
// to six teams of four, "Soldier 1-1" the player's own. Platoons are named
// "_Platoon N" as the game's organisations are: the end by elimination
// examines only those, and a side with none of them is down at once.
inline std::string BenchOrganisation(int32_t actors)
{
    std::string platoons;
    int32_t id = 10, team = 0, left = actors;
    for (int32_t p = 0; left > 0; ++p) {
        platoons += "\t\t<Platoon VaskId=\"" + std::to_string(p == 0 ? 2 : id++) + "\" Name=\"_Platoon " +
                    std::to_string(p + 1) + "\">\n";
        for (int32_t t = 0; t < 6 && left > 0; ++t, ++team) {
            platoons += "\t\t\t<Team VaskId=\"" + std::to_string(id++) + "\" Name=\"Team " + std::to_string(team + 1) +
                        "\">\n";
            for (int32_t a = 0; a < 4 && left > 0; ++a, --left)
                platoons += "\t\t\t\t<Actor VaskId=\"" + std::to_string(id++) + "\" Name=\"Soldier " +
                            std::to_string(team + 1) + "-" + std::to_string(a + 1) +
                            "\" File=\"rifleman.atr\" Kit=\"rifleman.kit\"" +
                            (team == 0 && a == 0 ? " Owner=\"0\"" : "") + "/>\n";
            platoons += "\t\t\t</Team>\n";
        }
        platoons += "\t\t</Platoon>\n";
    }
    return "<TOEFile>\n\t<VersionNumber>2.000000</VersionNumber>\n"
           "\t<Company VaskId=\"1\" Name=\"Bench Company\" Allied=\"1\">\n" +
           platoons + "\t</Company>\n</TOEFile>\n";
}

// Six teams of four in one platoon: with the building's eight, 32 soldiers.
inline std::string BenchOrganisation32() { return BenchOrganisation(24); }

// The simulated humans of the running mission.
inline int32_t CountBenchHumans()
{
    int32_t n = 0;
    if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing())
        for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
             c = c->GetNextObject())
            if (c->GetSimHuman()) ++n;
    return n;
}

// The game on "-mission <mission> -toe mission\<toeName>" (an empty mission:
// no command line, the main menu) with the
// organisation file written from toeText, after the load, the start synch
// and a second of play (the game counters on); null when the process's game
// runs another command line.
inline BenchGame* StartBenchGame(const std::string& mission, const std::string& toeName, const std::string& toeText)
{
    static BenchGame g;
    // No mission: the game starts on its main menu.
    const std::string commandLine = mission.empty() ? "" : "-mission " + mission + " -toe mission\\" + toeName;
    if (g.game) return g.commandLine == commandLine ? &g : nullptr;
    const char* tmp = std::getenv("TMPDIR"); // the run's own, as the tests'
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvra_bench_XXXXXX";
    const char* dir = mkdtemp(pattern.data());
    if (!dir || chdir(dir) != 0) std::abort();
    g.folder = dir;
    std::filesystem::create_directories("data/save/game");
    std::filesystem::copy(KELVRA_SAMPLE_DATA, "data", std::filesystem::copy_options::recursive);
    if (!toeName.empty()) std::ofstream("data/mission/" + toeName) << toeText;
    setenv("CORVANE_HOME", (std::string(dir) + "/home").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    if (IDirect3D8* probe = CreateGLDirect3D8(&error)) {
        probe->Release();
        setenv("CORVANE_D3D8", "gl", 1);
        g.gl = true;
    }
    dinput::ScriptedInput::Install();
    HvLog::CreateGlobal()->Open("Game.log");
    HvBuildSqrtTables();
    if (RegisterGameWindowClass(nullptr, false) != 0) std::abort();
    g.game = OrlGameMgr::GetInstance();
    if (g.game->Initialize(14, 0xC0000, 0xC0000, kGameTitle, 0, nullptr, nullptr, const_cast<char*>(""), 1) != 0)
        std::abort();
    OrlStateMgr* states = OrlStateMgr::Existing();
    states->GetOptions()->introMovie = false;
    g.game->Setup();
    g.game->Start();
    HvClock::Existing()->SetTimer(&BenchTimer);
    g_HvRandom.Seed(11);
    states->StoreCommandLine(commandLine.c_str());
    states->ParseCommandLine();
    g.game->SelectInitialState();
    g.commandLine = commandLine;
    // The timing of each child, from here on.
    states->GetOptions()->gameCounters = true;
    PlayBenchFrames(g, 60);
    // The frames measured are play: the mission does not end when the
    // player's soldiers are down, as a mission's script may ask (command 81).
    if (OrlScriptMgr* script = OrlScriptMgr::Existing()) script->announceElimination = 0;
    g.humans = CountBenchHumans();
    return &g;
}

// One frame a benchmark iteration, timed by the game manager's own timing of
// its children: the simulation, the AI, the script and the drawing step (the
// UI manager's update) in ms a frame, the first three's sum, the whole frame
// and its frames per second.
// The frames must be the mission's play drawn on the OpenGL device: every
// measured frame in the playing state, and draw calls reaching the device on
// every frame (its own count of those it handed to OpenGL).
inline void MeasureBenchFrames(benchmark::State& state, BenchGame& g)
{
    OrlGameMgr& game = *g.game;
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    IDirect3DDevice8* device = display && display->GetDevice() ? display->GetDevice()->Device() : nullptr;
    if (!g.gl || !device || !D3D8GLAccess::IsGL(device)) {
        state.SkipWithError("the frames do not draw on the OpenGL device (no OpenGL back end here)");
        return;
    }
    const uint64_t drawsBefore = D3D8GLAccess::Draws(device);
    double sim = 0, ai = 0, script = 0, draw = 0, whole = 0;
    int64_t frames = 0, playing = 0, framesDrawing = 0;
    for (auto _ : state) {
        const uint64_t drawsAtStart = D3D8GLAccess::Draws(device);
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
        framesDrawing += D3D8GLAccess::Draws(device) > drawsAtStart;
    }
    if (playing != frames) {
        state.SkipWithError(("only " + std::to_string(playing) + " of " + std::to_string(frames) +
                             " frames played the mission")
                                .c_str());
        return;
    }
    if (framesDrawing != frames) {
        state.SkipWithError(("only " + std::to_string(framesDrawing) + " of " + std::to_string(frames) +
                             " frames reached the OpenGL device with a draw")
                                .c_str());
        return;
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
    state.counters["draws"] = double(D3D8GLAccess::Draws(device) - drawsBefore) / n;
}
