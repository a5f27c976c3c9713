// The hybrid-executable starter's cost around a game, by hand (release preset):
//   build/release/Plugins/Mirrendel/MirrendelCore_bench --benchmark_filter=Starter
// BM_StarterStartToLobbyBack: the master's start (the service's start
// message) to the lobby back after the game, a program that ends at once
// (/bin/true): the launch record and lines are ready, the process is started,
// watched, reaped, and the end message pumped. To be read against
// BM_StarterSpawnAlone, the same program started and reaped by the child
// process alone: the difference is what the room adds, the exit watch's
// report and the lobby's return included. Goal: under 50 ms.
// BM_StarterPressToBothSpawned: the master's start press to both games
// spawned, the master's room and a member's in one process on a zero-delay
// service (the service's part, relaying the launch record as group data and
// answering the begin with the start game to both, done at once by the
// benchmark) with a zero countdown (the member's clock moved past it). To be
// read against BM_StarterMessagesAndTwoSpawns: the same three messages (group
// data, begin, start) made and read by the facade's classes plus two spawns
// of the same program. Goal: within 1.2x.
// BM_StarterGameExitToLobbyBack: a running game's exit (SIGTERM to a game
// that waits) to the lobby back. Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Mirrendel/DialogRoomHybridExe.h"
#include "Mirrendel/MirrendelModule.h"
#include "Mirrendel/LobbyText.h"
#include "Ossary/Messages.h"
#include "core/PathMapper.h"
#include "process/ChildProcess.h"
#include "testsupport/TempFolder.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"
#include "BenchSupport.h"

namespace {

namespace fs = std::filesystem;

bool StarterReady() { return StartRoomComponents(); }

// The catalogue's program for the benchmark's game.
bool InstallGame(const std::string& folder, const char* exec)
{
    ICoSupportedGames* games = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_INPROC_SERVER, IID_ICoSupportedGames,
                                reinterpret_cast<void**>(&games))))
        return false;
    games->SaveExtendedGameInfo(mirrendel::BstrArg("KELVRA"), mirrendel::BstrArg("ExePath"),
                                mirrendel::BstrArg(folder.c_str()));
    games->SaveExtendedGameInfo(mirrendel::BstrArg("KELVRA"), mirrendel::BstrArg("Exec"), mirrendel::BstrArg(exec));
    games->Release();
    return true;
}

// A game that waits until it is ended, whatever its words: its folder.
const std::string& WaitingGameFolder()
{
    static testsupport::TempFolder folder("corvane-starter-game");
    static const bool written = [] {
        const std::string game = folder.path + "/waiting";
        std::ofstream(game) << "#!/bin/sh\nexec sleep 30\n";
        return chmod(game.c_str(), 0755) == 0;
    }();
    (void)written;
    static const std::string path = folder.path + "/";
    return path;
}

// A room of the benchmark's game, its requests to the service given to `sink`.
std::unique_ptr<BenchRoom> SessionRoom(VoControl& host, CDialogRoom::RequestSink sink)
{
    auto room = std::make_unique<BenchRoom>(&host);
    room->SetRoomTypeKeys("KELVRA");
    room->SetRequestSink(std::move(sink));
    if (!room->Create(IDD_ROOM, &host)) return nullptr;
    return room;
}

// The user in session 20 of group 10, its master or a member.
void JoinSession(BenchRoom& room, bool master)
{
    room.Connect(1);
    In(room, new CMessageTqNetInSessionNewBasicGroup("Games", 10, 0, 500, 0, 0, 0, "", 0, "", "KELVRA", ""));
    room.JoinGroup(10);
    In(room, new CMessageTqNetInSessionJoinSession(1, 0, 10));
    In(room, new CMessageTqNetInSessionNewSession("Night Raid", 20, 8, 0, 1, 0, "", 0, "", "KELVRA", 10, "", "",
                                                  "10.0.0.5", ""));
    room.JoinGroup(20);
    In(room, new CMessageTqNetInSessionJoinSession(1, 0, 20));
    room.Groups().Lookup(20)->SetJoined(true);
    room.Groups().Lookup(20)->SetMaster(master);
    // The session's update: the master's lines are prepared and its record sent.
    In(room, new CMessageTqNetInSessionNewSession("Night Raid", 20, 8, 0, 2, 0, "", 0, "", "KELVRA", 10, "", "",
                                                  "10.0.0.5", ""));
}

// The components registered and the game's program installed; else the benchmark is skipped.
bool Ready(benchmark::State& state, const std::string& folder, const char* exec)
{
    if (StarterReady() && InstallGame(folder, exec)) return true;
    state.SkipWithError("the lobby's components could not be registered");
    return false;
}

// The master's start and the game's end awaited until the lobby is back:
// with `fromStart` the start is measured too (the game, /bin/true, ends by
// itself), else only the end (the waiting game sent SIGTERM).
void StartAndAwaitLobby(benchmark::State& state, bool fromStart)
{
    if (!(fromStart ? Ready(state, "/bin/", "true") : Ready(state, WaitingGameFolder(), "waiting"))) return;
    BenchParent parent;
    int launched = 0;
    {
        auto room = SessionRoom(parent.host, [](const CMessage&) {});
        if (!room) {
            state.SkipWithError("the room could not be made");
            return;
        }
        for (auto _ : state) {
            state.PauseTiming();
            JoinSession(*room, true);
            Pump();
            if (fromStart) state.ResumeTiming();
            In(*room, new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
            const pid_t pid = room->GamePid();
            launched += room->GameLaunched();
            if (!fromStart) {
                state.ResumeTiming();
                if (pid > 0) kill(pid, SIGTERM);
            }
            while (room->GameLaunched()) {
                Pump();
                std::this_thread::yield();
            }
            state.PauseTiming();
            room->CloseGameView();
            state.ResumeTiming();
        }
        room->DestroyWindow();
    }
    InstallGame("/bin/", "true");
    if (launched != static_cast<int>(state.iterations())) state.SkipWithError("a start launched nothing");
}

void BM_StarterStartToLobbyBack(benchmark::State& state) { StartAndAwaitLobby(state, true); }
BENCHMARK(BM_StarterStartToLobbyBack)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StarterSpawnAlone(benchmark::State& state)
{
    for (auto _ : state) {
        process::ChildProcess p;
        if (!p.Start({"/bin/true", "-server"}, "/bin")) state.SkipWithError("start");
        while (p.IsRunning()) std::this_thread::yield();
    }
}
BENCHMARK(BM_StarterSpawnAlone)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StarterPressToBothSpawned(benchmark::State& state)
{
    if (!Ready(state, WaitingGameFolder(), "waiting")) return;
    BenchParent parent;
    win::UseManualClock(win::ClockNow());
    CByteArray record;
    bool begun = false;
    int spawned = 0;
    {
        auto master = SessionRoom(parent.host, [&](const CMessage& m) {
            if (auto* d = dynamic_cast<const CMessageTqNetOutSessionSetGroupData*>(&m))
                record.Copy(*const_cast<CMessageTqNetOutSessionSetGroupData*>(d)->GetGroupData());
            if (dynamic_cast<const CMessageTqNetOutSessionBeginGame*>(&m)) begun = true;
        });
        auto member = SessionRoom(parent.host, [](const CMessage&) {});
        if (!master || !member) {
            state.SkipWithError("the rooms could not be made");
            return;
        }
        for (auto _ : state) {
            state.PauseTiming();
            record.RemoveAll();
            begun = false;
            JoinSession(*master, true);
            JoinSession(*member, false);
            Pump();
            state.ResumeTiming();
            master->RequestGameStart();
            // The service at zero delay: the record relayed, the begin answered.
            In(*member, new CMessageTqNetInSessionGroupData(20, record));
            if (begun) {
                In(*master, new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
                In(*member, new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
            }
            for (int second = 0; second < 30 && !member->GameRunning(); ++second) {
                win::AdvanceClock(1000);
                Pump();
            }
            state.PauseTiming();
            spawned += master->GameRunning() && member->GameRunning();
            for (const pid_t pid : {master->GamePid(), member->GamePid()})
                if (pid > 0) kill(pid, SIGTERM);
            while (master->GameLaunched() || member->GameLaunched()) {
                Pump();
                std::this_thread::yield();
            }
            master->CloseGameView();
            member->CloseGameView();
            state.ResumeTiming();
        }
        master->DestroyWindow();
        member->DestroyWindow();
    }
    win::UseSystemClock();
    InstallGame("/bin/", "true");
    if (spawned != static_cast<int>(state.iterations())) state.SkipWithError("a start did not spawn both games");
}
BENCHMARK(BM_StarterPressToBothSpawned)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StarterMessagesAndTwoSpawns(benchmark::State& state)
{
    const std::string game = WaitingGameFolder() + "waiting";
    int spawned = 0;
    for (auto _ : state) {
        CByteArray record;
        record.SetSize(260);
        CMessageTqNetOutSessionSetGroupData data(20, &record);
        CMessageTqNetOutSessionBeginGame begin(20);
        CMessageTqNetInSessionStartGame start(20, "10.0.0.5", 0, "");
        benchmark::DoNotOptimize(data.GetGroupData()->GetSize() + begin.GetGroupId() + start.GetGroupId());
        process::ChildProcess server, client;
        spawned += server.Start({game, "-server"}, WaitingGameFolder()) &&
                   client.Start({game, "-client", "10.0.0.5"}, WaitingGameFolder());
        state.PauseTiming();
        for (process::ChildProcess* p : {&server, &client}) {
            if (p->Pid() > 0) kill(p->Pid(), SIGTERM);
            while (p->IsRunning()) std::this_thread::yield();
        }
        state.ResumeTiming();
    }
    if (spawned != static_cast<int>(state.iterations())) state.SkipWithError("a spawn failed");
}
BENCHMARK(BM_StarterMessagesAndTwoSpawns)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StarterGameExitToLobbyBack(benchmark::State& state) { StartAndAwaitLobby(state, false); }
BENCHMARK(BM_StarterGameExitToLobbyBack)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
