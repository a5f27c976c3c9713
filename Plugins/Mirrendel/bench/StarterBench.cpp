// The hybrid-executable starter's cost around a game, by hand (release preset):
//   build/release/Plugins/Mirrendel/MirrendelCore_bench --benchmark_filter=Starter
// BM_StarterStartToLobbyBack: the master's start (the service's start
// message) to the lobby back after the game, a program that ends at once
// (/bin/true): the launch record and lines are ready, the process is started,
// watched, reaped, and the end message pumped. To be read against
// BM_StarterSpawnAlone, the same program started and reaped by the child
// process alone: the difference is what the room adds, the exit watch's
// report and the lobby's return included. Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

class BenchRoom : public CDialogRoomHybridExe {
public:
    using CDialogRoomHybridExe::CDialogRoomHybridExe;

protected:
    bool IsGameInstalled(const std::string&, const GameInfo&, bool) override { return true; }
    int ShowBox(const std::string&, UINT) override { return IDOK; }
};

// The catalogue, the game's XML file and the catalogue's program, once.
bool StarterReady()
{
    static testsupport::TempHome home("corvane-starter-bench");
    static const bool ready = [] {
        if (!Register(MIRRENDEL_CENRICK) || !Register(MIRRENDEL_HEARTHEN) || !Register(MIRRENDEL_DMPLUGIN) ||
            FAILED(CoInitialize(nullptr)) || FAILED(mirrendel::StartLibrary()))
            return false;
        ICoAppInfo* app = nullptr;
        if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                    reinterpret_cast<void**>(&app))))
            return false;
        BSTR root = nullptr;
        app->GetAppUserProfilePath(&root);
        const std::string profile = mirrendel::TakeBstr(root);
        app->SetCurrentUser(mirrendel::BstrArg("erin"));
        app->Release();
        const std::string core = core::ToHostPath(profile + "Core");
        fs::create_directories(core + "/Xml");
        std::ofstream(core + "/Games.ini") << "[Games]\nGame30=KELVRA\n\n[Game-KELVRA]\nPrettyName=Kelvra\nId=30\n"
                                              "GameType=HybridExe\nExeName=true\nMinPlayers=2\nMaxPlayers=8\n";
        std::ofstream(core + "/Xml/KELVRA.xml")
            << "<products><game><basicinfo><client mode=\"CMD\" arg=\"-client %LOCALIP%\"/>"
               "<server mode=\"CMD\" arg=\"-server\"/></basicinfo></game></products>";
        ICoSupportedGames* games = nullptr;
        if (FAILED(CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_INPROC_SERVER, IID_ICoSupportedGames,
                                    reinterpret_cast<void**>(&games))))
            return false;
        games->SaveExtendedGameInfo(mirrendel::BstrArg("KELVRA"), mirrendel::BstrArg("ExePath"),
                                    mirrendel::BstrArg("/bin/"));
        games->SaveExtendedGameInfo(mirrendel::BstrArg("KELVRA"), mirrendel::BstrArg("Exec"), mirrendel::BstrArg("true"));
        games->Release();
        return true;
    }();
    return ready;
}

void In(CDialogRoom& room, CMessage* m) { room.OnObserverUpdate(m->GetMessageType(), m); }

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void BM_StarterStartToLobbyBack(benchmark::State& state)
{
    if (!StarterReady()) {
        state.SkipWithError("the lobby's components could not be registered");
        return;
    }
    HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    VoControl host;
    host.Attach(parent);
    int launched = 0;
    {
        BenchRoom room(&host);
        room.SetRoomTypeKeys("KELVRA");
        room.SetRequestSink([](const CMessage&) {});
        if (!room.Create(IDD_ROOM, &host)) {
            state.SkipWithError("the room could not be made");
            return;
        }
        for (auto _ : state) {
            state.PauseTiming();
            room.Connect(1);
            In(room, new CMessageTqNetInSessionNewBasicGroup("Games", 10, 0, 500, 0, 0, 0, "", 0, "", "KELVRA", ""));
            room.JoinGroup(10);
            In(room, new CMessageTqNetInSessionJoinSession(1, 0, 10));
            In(room, new CMessageTqNetInSessionNewSession("Night Raid", 20, 8, 0, 1, 0, "", 0, "", "KELVRA", 10, "",
                                                          "", "10.0.0.5", ""));
            room.JoinGroup(20);
            In(room, new CMessageTqNetInSessionJoinSession(1, 0, 20));
            room.Groups().Lookup(20)->SetJoined(true);
            room.Groups().Lookup(20)->SetMaster(true);
            // The session's update: the master's lines are prepared.
            In(room, new CMessageTqNetInSessionNewSession("Night Raid", 20, 8, 0, 2, 0, "", 0, "", "KELVRA", 10, "",
                                                          "", "10.0.0.5", ""));
            Pump();
            state.ResumeTiming();
            In(room, new CMessageTqNetInSessionStartGame(20, "10.0.0.5", 0, ""));
            launched += room.GameLaunched();
            while (room.GameLaunched()) {
                Pump();
                std::this_thread::yield();
            }
            state.PauseTiming();
            room.CloseGameView();
            state.ResumeTiming();
        }
        room.DestroyWindow();
    }
    DestroyWindow(parent);
    if (launched != static_cast<int>(state.iterations())) state.SkipWithError("a start launched nothing");
}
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

} // namespace
