// The multiplayer screens' costs, run by hand in the release build:
//
//     ./build/release/kelvra/screens/kelvra_screens_bench --benchmark_filter='Lan|Lobby|HandOff|Spawn'
//
// - RefreshLanList64Hosts: the browser's RefreshLanList over 64 answering
//   LAN hosts on the sample "MULTI_SETUP" (12 rows filled). Goal: 0.2 ms.
// - LobbyRefresh64Players against LobbyTextsAlone: the lobby's RefreshAll
//   and PeriodicRefresh over 64 player records, against formatting the same
//   texts alone from the same records (the roster rows, the unassigned names,
//   the ready lines, the game and briefing lines). Goal: 0.5 ms, at most 2x.
// - HandOffStart against PosixSpawn: the hand-off's start (the registry's
//   two values read, the program checked, started in its folder) of a
//   program that exits at once, against posix_spawn of that program; both
//   wait for its end. Goal: 5 ms.
// Times are the steady clock around the measured part only (manual time).
// Each benchmark checks that its work was done and fails otherwise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "CorvaneBuildPaths.h"
#include "framework/HvGameInfoMgr.h"
#include "multiplayer/OrlGameInfo.h"
#include "registry/Registry.h"
#include "screens/MPPCMain.h"
#include "screens/MPPCPregame.h"
#include "screens/MultiText.h"
#include "screens/OrlScreens.h"
#include "screens/ScreenText.h"
#include "screens/TessaryLaunch.h"
#include "shell/Process.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvComponentFactory.h"
#include "ui/components/HvRootContainer.h"

extern char** environ;

namespace {

using MultiClock = std::chrono::steady_clock;

double Seconds(MultiClock::time_point from) { return std::chrono::duration<double>(MultiClock::now() - from).count(); }

class BenchLobby : public MPPCPregame {
public:
    void GatherPlayers(std::vector<LobbyPlayer>& out) const override { out = players; }
    const OrlGameInfo* Settings() const override { return &settings; }
    int32_t LocalPlayer() const override { return 0; }
    bool IsServer() const override { return true; }
    std::vector<LobbyPlayer> players;
    OrlGameInfo settings;
};

HvComponent* MakeBenchLobby() { return new BenchLobby(); }

struct SampleTree {
    SampleTree()
    {
        OrlScreens::Register();
        HvComponentFactory::Register(56, &MakeBenchLobby);
        ok = root.LoadFromFile((std::string(CORVANE_SAMPLE_DATA_DIR) + "/orl.res").c_str(), false);
        root.Initialize();
    }
    ~SampleTree() { OrlScreens::Unregister(); }
    HvRootContainer root;
    bool ok = false;
};

void BM_RefreshLanList64Hosts(benchmark::State& state)
{
    SampleTree tree;
    HvGameInfoMgr* hosts = HvGameInfoMgr::GetInstance();
    for (int n = 0; n < 64; ++n) {
        const std::string name = "10.0.1." + std::to_string(n);
        HvAddress a(HvAddress::kUdp, name.c_str(), 2346);
        const int32_t i = hosts->AddFoundHost(HvString(name.c_str()), a, a, a);
        OrlGameInfo* info = new OrlGameInfo();
        info->mGameName = HvString(("Server " + std::to_string(n)).c_str());
        info->activeMod = HvString("\\mods\\Alpha;\\mods\\Beta;");
        HvString text;
        hosts->GetHostText(i, text, false);
        hosts->UpdateHostInfo(text, info);
        info->Release();
    }
    auto* screen = dynamic_cast<MPPCMain*>(tree.root.FindComponent("MULTI_SETUP"));
    if (!tree.ok || !screen) {
        state.SkipWithError("no MULTI_SETUP in the sample layout");
        delete hosts;
        return;
    }
    screen->Activate();
    for (auto _ : state) {
        const auto t = MultiClock::now();
        screen->RefreshLanList();
        state.SetIterationTime(Seconds(t));
    }
    if (screen->answering != 64 || ScreenText::Get(screen->Cell("SERVERS", 11)).Length() == 0)
        state.SkipWithError("the rows were not filled");
    delete hosts;
}
BENCHMARK(BM_RefreshLanList64Hosts)->UseManualTime()->Unit(benchmark::kMicrosecond);

BenchLobby* Lobby(SampleTree& tree)
{
    auto* lobby = dynamic_cast<BenchLobby*>(tree.root.FindComponent("MULTI_PREGAME"));
    if (!lobby) return nullptr;
    for (int i = 0; i < 64; ++i) {
        LobbyPlayer p;
        p.id = i;
        p.name = "Player " + std::to_string(i);
        p.assigned = i < 36;
        p.platoon = 1 + i / 9 % 4;
        p.fireTeam = 1 + i / 3 % 3;
        p.position = 1 + i % 3;
        p.ready = i % 2;
        lobby->players.push_back(p);
    }
    lobby->settings.mGameName = HvString("Yard night");
    lobby->settings.autoStart = 1;
    lobby->settings.platoonCompanies = {1, 2, 3, 4, 5};
    return lobby;
}

void BM_LobbyRefresh64Players(benchmark::State& state)
{
    SampleTree tree;
    BenchLobby* lobby = Lobby(tree);
    if (!lobby) {
        state.SkipWithError("no MULTI_PREGAME in the sample layout");
        return;
    }
    for (auto _ : state) {
        const auto t = MultiClock::now();
        lobby->RefreshAll();
        lobby->PeriodicRefresh();
        state.SetIterationTime(Seconds(t));
    }
    if (lobby->freeRow[0]) state.SkipWithError("the roster was not filled");
}
BENCHMARK(BM_LobbyRefresh64Players)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The texts the two refreshes put on the screen made without it, from the
// same records read the same way (each refresh reads the player records):
// RefreshAll's four game lines, the briefing's mission and time and the ready
// line; PeriodicRefresh's ready line again, the eight rows of unassigned
// names and the nine roster rows (each "open" or a name).
void BM_LobbyTextsAlone(benchmark::State& state)
{
    SampleTree tree;
    BenchLobby* lobby = Lobby(tree);
    if (!lobby) {
        state.SkipWithError("no MULTI_PREGAME in the sample layout");
        return;
    }
    constexpr uint32_t kOpenText = 0x0260002Fu, kReadyLabel = 0x0260012Cu, kGameLabel = 0x026001F5u, kTimeLabel = 0x026000F1u;
    const OrlGameInfo& s = lobby->settings;
    size_t made = 0;
    std::vector<LobbyPlayer> players;
    std::vector<HvWString> texts;
    const auto readyLine = [&] {
        lobby->GatherPlayers(players);
        int ready = 0;
        for (const LobbyPlayer& p : players) ready += p.ready;
        char line[32];
        std::snprintf(line, sizeof line, "%02d/%02d ", ready, int(players.size()));
        HvWString text = MultiText::Wide(line);
        text += MultiText::Text(kReadyLabel);
        texts.push_back(text);
    };
    for (auto _ : state) {
        const auto t = MultiClock::now();
        texts.clear();
        readyLine();
        HvWString game = MultiText::Text(kGameLabel);
        game += MultiText::Wide(MultiText::Cut(s.mGameName.CStr(), 31));
        texts.push_back(game);
        HvWString type = MultiText::Text(MultiText::GameTypeTextId(s.lobbyConfig));
        type += HvWString(" ");
        type += MultiText::Wide(MultiText::Cut(s.mMultiplayerGameType.CStr(), 31));
        texts.push_back(type);
        const std::string mission = MultiText::Cut(s.mMissionName.CStr(), 31);
        const std::string limit = MultiText::LobbyTime(s.gameTimeLimit);
        texts.push_back(MultiText::Wide(mission));
        HvWString time = MultiText::Text(kTimeLabel);
        time += MultiText::Wide(limit);
        texts.push_back(time);
        texts.push_back(MultiText::Wide(mission));
        texts.push_back(MultiText::Wide(limit));
        readyLine();
        int unassigned = 0;
        for (const LobbyPlayer& p : players)
            if (!p.assigned && unassigned++ < 8) texts.push_back(MultiText::Wide(MultiText::Cut(p.name, 31)));
        for (int r = 0; r < 9; ++r) texts.push_back(MultiText::Text(kOpenText));
        for (const LobbyPlayer& p : players)
            if (p.assigned && p.platoon == 1 && MPPCPregame::SlotRow(p.fireTeam, p.position) >= 0)
                texts.push_back(MultiText::Wide(MultiText::Cut(p.name, 31)));
        made = texts.size();
        benchmark::DoNotOptimize(texts.data());
        state.SetIterationTime(Seconds(t));
    }
    if (made != 34) state.SkipWithError("the texts were not made");
}
BENCHMARK(BM_LobbyTextsAlone)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct StubClient {
    StubClient()
    {
        std::filesystem::copy_file("/bin/true", folder.path + "/Vantor");
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, Tessary::kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, "Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.path.c_str()),
                       DWORD(folder.path.size() + 1));
        RegSetValueExA(key, "Exe", 0, REG_SZ, reinterpret_cast<const BYTE*>("Vantor"), 7);
        RegCloseKey(key);
    }
    testsupport::TempHome home;
    testsupport::TempFolder folder{"handoff-bench"};
};

void BM_HandOffStart(benchmark::State& state)
{
    StubClient stub;
    int started = 0;
    for (auto _ : state) {
        const auto t = MultiClock::now();
        Tessary::Start start;
        std::string why;
        if (Tessary::ClientStart(start, why) &&
            shell::RunProgram(start.program, start.arguments, true, start.folder).exitCode == 0)
            ++started;
        state.SetIterationTime(Seconds(t));
    }
    if (started != int(state.iterations())) state.SkipWithError("the client did not start");
}
BENCHMARK(BM_HandOffStart)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PosixSpawn(benchmark::State& state)
{
    StubClient stub;
    const std::string program = stub.folder.path + "/Vantor";
    int started = 0;
    for (auto _ : state) {
        const auto t = MultiClock::now();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid &&
            WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ++started;
        state.SetIterationTime(Seconds(t));
    }
    if (started != int(state.iterations())) state.SkipWithError("the program did not start");
}
BENCHMARK(BM_PosixSpawn)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
