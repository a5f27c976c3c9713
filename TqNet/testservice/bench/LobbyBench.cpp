// The lobby against the loopback service: from the lobby join request to the
// complete list of 1,000 rooms, and a burst of 10,000 lobby notices drained
// through the lobby engine (received, routed and handled).
#include "testservice/clTestService.h"

#include "client/CProxyClient.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {
int g_rooms = 0;
int g_notices = 0;
bool g_lobbyNamed = false;
void OnNewRoom CL_ROOM_RECORD_PARAMETERS
{
    (void)groupType, (void)name, (void)groupId, (void)server, (void)parentId, (void)config, (void)level;
    (void)master, (void)gamesAllowed, (void)game, (void)gameVersion, (void)clientVersion, (void)info;
    (void)infoLength, (void)maxPlayers, (void)players, (void)maxVisitors, (void)visitors, (void)ip, (void)altIp;
    (void)eventId;
    ++g_rooms;
}
void OnNewLobby CL_LOBBY_RECORD_PARAMETERS
{
    (void)groupType, (void)name, (void)groupId, (void)server, (void)parentId, (void)config, (void)level;
    (void)master, (void)gamesAllowed, (void)game, (void)info, (void)infoLength, (void)maxMembers, (void)members;
    (void)eventId;
    g_lobbyNamed = true;
}
void OnMatchReady(int32_t, int32_t) { ++g_notices; }

// A client logged in at the wait module and in the lobby system.
struct Setup {
    explicit Setup(int rooms)
    {
        service.Start();
        service.Lobby().AddRooms(rooms);
        client.m_lobby->SetOnNewRoom(&OnNewRoom);
        client.m_lobby->SetOnNewLobby(&OnNewLobby);
        client.m_lobby->SetOnMatchReady(&OnMatchReady);
        client.ConnectProxy("127.0.0.1", service.WaitModulePort());
        client.LoginWaitModule("alice");
        while (!service.IsLoggedIn("alice")) Step();
    }
    void Step()
    {
        service.Pump();
        client.LoginEngine(500, 800);
        client.LobbyEngine(500, 800);
    }
    void EnterLobby()
    {
        g_lobbyNamed = false;
        client.ConnectLobby("kelvra", 1);
        while (!g_lobbyNamed) Step();
    }
    clTestService service;
    CProxyClient client;
};
} // namespace

// Steps until `done` or a minute has passed (a lost answer fails the
// benchmark instead of hanging it); true when done.
template <class Done>
bool StepUntil(Setup& s, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        s.Step();
    }
    return true;
}

static void BM_LobbyJoinToThousandRooms(benchmark::State& state)
{
    Setup s(1000);
    for (auto _ : state) {
        state.PauseTiming();
        s.EnterLobby();
        g_rooms = 0;
        state.ResumeTiming();
        s.client.m_lobby->JoinLobby(clTestLobbyServer::LobbyId, clTestLobbyServer::ServerId, "", 0);
        if (!StepUntil(s, [] { return g_rooms >= 1000; })) {
            state.SkipWithError(("only " + std::to_string(g_rooms) + " of the 1,000 rooms arrived").c_str());
            break;
        }
        state.PauseTiming();
        s.client.m_lobby->DropAllLobbySrv(); // the next round joins the server again
        while (s.client.m_lobbyActive) s.Step();
        s.service.Lobby().DropAll();
        s.service.Pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LobbyJoinToThousandRooms)->Unit(benchmark::kMillisecond);

static void BM_DrainTenThousandLobbyNotices(benchmark::State& state)
{
    Setup s(0);
    s.EnterLobby();
    s.client.m_lobby->JoinLobby(clTestLobbyServer::LobbyId, clTestLobbyServer::ServerId, "", 0);
    while (!s.client.m_lobby->m_list->IsLoggedIn(clTestLobbyServer::ServerId)) s.Step();
    for (auto _ : state) {
        g_notices = 0;
        s.service.Lobby().SendNoticeBurst(10000);
        if (!StepUntil(s, [] { return g_notices >= 10000; })) {
            state.SkipWithError(("only " + std::to_string(g_notices) + " of the 10,000 notices arrived").c_str());
            break;
        }
    }
}
BENCHMARK(BM_DrainTenThousandLobbyNotices)->Unit(benchmark::kMillisecond);
