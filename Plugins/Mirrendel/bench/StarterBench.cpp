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
// spawned, the master's room here and a member's in a second process with a
// profile of its own (two machines), on a zero-delay service (the service's
// part, relaying the launch record as group data and answering the begin
// with the start game to both, done at once by the benchmark) with a zero
// countdown (the member's clock moved past it in one step). To be
// read against BM_StarterRoundTripsAndTwoSpawns: the same three messages
// (group data, begin, start) as the facade's round trips on the zero-delay
// service, warm, plus two spawns of the same program. Goal: within 1.2x.
// BM_StarterGameExitToLobbyBack: a running game's exit (SIGTERM to a game
// that waits) to the lobby back. Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Mirrendel/DialogRoomHybridExe.h"
#include "Mirrendel/MirrendelModule.h"
#include "Mirrendel/LobbyText.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"
#include "testservice/clTestService.h"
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
BENCHMARK(BM_StarterStartToLobbyBack)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(30));

void BM_StarterSpawnAlone(benchmark::State& state)
{
    for (auto _ : state) {
        process::ChildProcess p;
        if (!p.Start({"/bin/true", "-server"}, "/bin")) state.SkipWithError("start");
        while (p.IsRunning()) std::this_thread::yield();
    }
}
BENCHMARK(BM_StarterSpawnAlone)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(30));

// --- The member's machine -----------------------------------------------------
// Master and member are two machines, each with its own profile (the
// catalogue, and so the stored command lines, are one per process): the
// member's room runs in a second process of this program, in a home of its
// own, driven over a socket by one-byte commands: Join (the session joined),
// Data (the launch record relayed, its bytes following), Start (the start
// game, the clock moved past the countdown; answered once the game runs),
// Kill (the game ended, the lobby back), Quit.

constexpr const char* kMemberFdVariable = "MIRRENDEL_BENCH_MEMBER_FD";

bool SendAll(int fd, const void* data, size_t n) { return send(fd, data, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n); }

// The next command and its bytes (a packet of its own); Quit when the peer is gone.
char NextCommand(int fd, std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> packet(1 + 65536);
    const ssize_t n = recv(fd, packet.data(), packet.size(), 0);
    if (n <= 0) return 'Q';
    bytes.assign(packet.begin() + 1, packet.begin() + n);
    return static_cast<char>(packet[0]);
}

void BM_StarterMemberMachine(benchmark::State& state)
{
    const int fd = std::atoi(std::getenv(kMemberFdVariable));
    for (auto _ : state) {
        if (!Ready(state, WaitingGameFolder(), "waiting")) return;
        BenchParent parent;
        win::UseManualClock(win::ClockNow());
        auto member = SessionRoom(parent.host, [](const CMessage&) {});
        if (!member) return;
        std::vector<uint8_t> bytes;
        for (char c = NextCommand(fd, bytes); c != 'Q'; c = NextCommand(fd, bytes)) {
            char answer = static_cast<char>(c - 'A' + 'a');
            if (c == 'J') {
                JoinSession(*member, false);
                Pump();
            } else if (c == 'D') {
                CByteArray record;
                record.SetSize(static_cast<INT_PTR>(bytes.size()));
                if (!bytes.empty()) std::memcpy(record.GetData(), bytes.data(), bytes.size());
                In(*member, new CMessageTqNetInSessionGroupData(20, record));
                continue;
            } else if (c == 'S') {
                In(*member, new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
                // A zero countdown: the clock moved past it in one step; the
                // queue taken a message at a time until the game runs (what
                // the window paints after the spawn is not the start's).
                win::AdvanceClock(30000);
                MSG msg;
                for (int n = 0; n < 1000 && !member->GameRunning() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
                answer = member->GameRunning() ? 's' : '-';
            } else if (c == 'K') {
                if (member->GamePid() > 0) kill(member->GamePid(), SIGTERM);
                while (member->GameLaunched()) {
                    Pump();
                    std::this_thread::yield();
                }
                member->CloseGameView();
            }
            if (!SendAll(fd, &answer, 1)) break;
        }
        member->DestroyWindow();
        win::UseSystemClock();
    }
}

// Registered only in the member's process, whose table goes nowhere.
const bool g_memberMachine = [] {
    if (!std::getenv(kMemberFdVariable)) return false;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    benchmark::RegisterBenchmark("BM_StarterMemberMachine", BM_StarterMemberMachine)->Iterations(1);
    return true;
}();

// The member's machine started; its socket, or -1.
struct MemberMachine {
    MemberMachine()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return;
        process::StartOptions options;
        options.argv = {fs::read_symlink("/proc/self/exe").string(), "--benchmark_filter=^BM_StarterMemberMachine/"};
        options.environment = {{kMemberFdVariable, std::to_string(fds[1])}};
        options.inheritFd = fds[1];
        if (!child.Start(options)) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        close(fds[1]);
        fd = fds[0];
    }
    ~MemberMachine()
    {
        if (fd < 0) return;
        SendAll(fd, "Q", 1);
        close(fd);
        while (child.IsRunning()) std::this_thread::yield();
    }
    MemberMachine(const MemberMachine&) = delete;
    MemberMachine& operator=(const MemberMachine&) = delete;
    // The command sent and its answer awaited (Data has none).
    bool Ask(char command)
    {
        char answer = 0;
        return SendAll(fd, &command, 1) && recv(fd, &answer, 1, 0) == 1 && answer == command - 'A' + 'a';
    }
    process::ChildProcess child;
    int fd = -1;
};

void BM_StarterPressToBothSpawned(benchmark::State& state)
{
    if (!Ready(state, WaitingGameFolder(), "waiting")) return;
    MemberMachine machine;
    if (machine.fd < 0 || !machine.Ask('J') || !machine.Ask('K')) {
        state.SkipWithError("the member's machine did not start");
        return;
    }
    BenchParent parent;
    CByteArray record;
    bool begun = false;
    int spawned = 0;
    {
        auto master = SessionRoom(parent.host, [&](const CMessage& m) {
            if (auto* d = dynamic_cast<const CMessageTqNetOutSessionSetGroupData*>(&m))
                record.Copy(*const_cast<CMessageTqNetOutSessionSetGroupData*>(d)->GetGroupData());
            if (dynamic_cast<const CMessageTqNetOutSessionBeginGame*>(&m)) begun = true;
        });
        if (!master) {
            state.SkipWithError("the room could not be made");
            return;
        }
        std::vector<uint8_t> packet;
        for (auto _ : state) {
            state.PauseTiming();
            record.RemoveAll();
            begun = false;
            JoinSession(*master, true);
            Pump();
            machine.Ask('J');
            state.ResumeTiming();
            master->RequestGameStart();
            // The service at zero delay: the record relayed, the begin answered.
            packet.assign(1, 'D');
            packet.insert(packet.end(), record.GetData(), record.GetData() + record.GetSize());
            SendAll(machine.fd, packet.data(), packet.size());
            bool memberRunning = false;
            if (begun) {
                In(*master, new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
                memberRunning = machine.Ask('S');
            }
            state.PauseTiming();
            spawned += master->GameRunning() && memberRunning;
            if (master->GamePid() > 0) kill(master->GamePid(), SIGTERM);
            machine.Ask('K');
            while (master->GameLaunched()) {
                Pump();
                std::this_thread::yield();
            }
            master->CloseGameView();
            state.ResumeTiming();
        }
        master->DestroyWindow();
    }
    InstallGame("/bin/", "true");
    if (spawned != static_cast<int>(state.iterations())) state.SkipWithError("a start did not spawn both games");
}
BENCHMARK(BM_StarterPressToBothSpawned)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(30));

// A session erin made under the service's top-level group, so its master:
// its id, 0 when it was not made. Once a process, as the facade is.
int32_t MasteredSession()
{
    static const int32_t id = [] {
        FacadeOnService& facade = FacadeOnService::Get();
        if (!facade.Ready()) return 0;
        int32_t made = 0;
        FacadeWindow created([&made](const CMessage& m) {
            auto* c = dynamic_cast<const CMessageTqNetInSessionCreateSession*>(&m);
            if (c && c->GetResult() == 38) made = c->GetGroupId();
            return c != nullptr;
        });
        TqNetInstance()->NetSendMessage(CMessageTqNetOutSessionCreateSession(
            "Starter bench", "KELVRA", "", "", 0, 8, 0, "", "", clTestService::TopLevelGroup()));
        PumpUntil([&] { return created.count > 0; });
        return made;
    }();
    return id;
}

// The press's reference: the facade's three round trips on the zero-delay
// service (the launch record set as group data and answered, the begin
// answered and the start game received), warm, then two spawns of the game.
void BM_StarterRoundTripsAndTwoSpawns(benchmark::State& state)
{
    const std::string game = WaitingGameFolder() + "waiting";
    const int32_t session = StarterReady() ? MasteredSession() : 0;
    if (session == 0) {
        state.SkipWithError("the facade's login or its session failed");
        return;
    }
    CTqNet* net = TqNetInstance();
    enum Answer { kData = 1, kBegin = 2, kStart = 4 };
    int answers = 0;
    FacadeWindow window([&](const CMessage& m) {
        if (auto* d = dynamic_cast<const CMessageTqNetInSessionSetGroupData*>(&m); d && d->GetGroupId() == session)
            answers |= d->GetResult() == 38 ? kData : 0;
        if (auto* b = dynamic_cast<const CMessageTqNetInSessionBeginGame*>(&m); b && b->GetGroupId() == session)
            answers |= b->GetResult() == 38 ? kBegin : 0;
        if (auto* g = dynamic_cast<const CMessageTqNetInSessionStartGame*>(&m); g && g->GetGroupId() == session)
            answers |= kStart;
        return false;
    });
    CByteArray record;
    record.SetSize(260);
    int spawned = 0, answered = 0;
    for (auto _ : state) {
        answers = 0;
        net->NetSendMessage(CMessageTqNetOutSessionSetGroupData(session, &record));
        PumpUntil([&] { return answers & kData; });
        net->NetSendMessage(CMessageTqNetOutSessionBeginGame(session));
        PumpUntil([&] { return (answers & (kBegin | kStart)) == (kBegin | kStart); });
        answered += answers == (kData | kBegin | kStart);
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
    if (answered != static_cast<int>(state.iterations())) state.SkipWithError("a round trip went unanswered");
    else if (spawned != static_cast<int>(state.iterations())) state.SkipWithError("a spawn failed");
}
BENCHMARK(BM_StarterRoundTripsAndTwoSpawns)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(30));

void BM_StarterGameExitToLobbyBack(benchmark::State& state) { StartAndAwaitLobby(state, false); }
BENCHMARK(BM_StarterGameExitToLobbyBack)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(30));

} // namespace
