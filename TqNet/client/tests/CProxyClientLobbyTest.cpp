// The proxy client's lobby engine, routing and entry points, driven directly.
#include "client/ProxyClient.h"

#include "LobbyTestKit.h"

#include <gtest/gtest.h>

using namespace lobbytest;
using Calls = std::vector<std::string>;

namespace {

// A client whose lobby runs on a router connection without endpoint: no
// main connection, so the connection check touches only the lobby.
struct Running {
    // Init binds the lobby to the router and the queue, and both running flags are then set by
    // hand in place of a login. The tests share g_calls, so it is cleared first.
    Running()
    {
        g_calls.clear();
        client.m_lobby->Init(&router, &client.m_lobbyQueue, "alice", "10.0.0.2", "255.0.0.0");
        client.m_lobby->SetRunning(true);
        client.m_lobbyActive = true;
        RecordAll(*client.m_lobby);
    }
    // Declared before client so that it is destroyed after it: the lobby is given a pointer to
    // this router.
    CConnection router;
    CProxyClient client;
};

} // namespace

TEST(CProxyClientLobby, LostLastServerStopsTheLobbyAtKey18)
{
    loopback::FakeClock clock;
    Running l;
    // This reference is valid only until the lobby stops, which resets m_list to null.
    CLobbySrvConnectionList& list = *l.client.m_lobby->m_list;
    list.AddGroup(100, 7);
    // Only a server in state 2 yields the 18 notice when lost, and that notice is what ends the
    // lobby here.
    list.m_servers[7].m_state = 2;
    ASSERT_TRUE(l.client.m_lobby->DropLobbySrv(7));
    // Both callbacks run within this one call, which then returns false: stopping does not discard
    // the notices queued before it.
    EXPECT_FALSE(l.client.LobbyEngine(500, 800));
    EXPECT_EQ(g_calls, (Calls{"OnGroupRemove 100 7", "OnLobbyDisconnection 7"}));
    EXPECT_FALSE(l.client.m_lobbyActive);
    EXPECT_EQ(l.client.m_lobby->m_list, nullptr); // reset
    EXPECT_FALSE(l.client.LobbyEngine(500, 800));
}

TEST(CProxyClientLobby, IdleListStopsTheLobbyOnTheClock)
{
    loopback::FakeClock clock;
    Running l;
    // Starts the idle time; 5000 ms later the lobby still runs, and one more millisecond ends it.
    EXPECT_TRUE(l.client.LobbyEngine(500, 800));
    clock.Advance(5000);
    EXPECT_TRUE(l.client.LobbyEngine(500, 800));
    clock.Advance(1);
    // The health check finds the list idle and the stop rule ends the lobby.
    EXPECT_FALSE(l.client.LobbyEngine(500, 800));
    EXPECT_FALSE(l.client.m_lobbyActive);
    EXPECT_EQ(l.client.m_lobby->m_list, nullptr);
}

TEST(CProxyClientLobby, ZeroBudgetQueuesAndUnknownKeysAreDropped)
{
    Running l;
    // A known server keeps the list from being empty, so the idle rule cannot end the lobby.
    l.client.m_lobby->m_list->AddGroup(1, 7);
    l.client.m_lobby->DropLobbySrv(8); // unknown: nothing
    l.client.m_lobby->JoinLobby(5, 9, "", 0); // unknown server: a made-up answer
    // With a budget of 0 the engine still moves messages from the list to the lobby queue, but
    // calls no handler.
    EXPECT_TRUE(l.client.LobbyEngine(500, 0));
    EXPECT_EQ(l.client.m_lobbyQueue.Count(), 1u);
    EXPECT_TRUE(g_calls.empty());
    l.client.m_lobbyQueue.Push(Msg(52, L({5}))); // no handler
    l.client.m_lobbyQueue.Push(Msg(65, L({5})));
    EXPECT_TRUE(l.client.ProcessLobby(800));
    // The made-up answer was queued first and is reported first, with error 19, group 5 and server
    // 9. Key 52 is taken off without a call and does not hold up the message behind it.
    EXPECT_EQ(g_calls, (Calls{"OnJoinLobby 39 19 '' 5 9", "OnMatchReady 5 7"}));
    EXPECT_EQ(l.client.m_lobbyQueue.Count(), 0u);
}

TEST(CProxyClientLobby, MessagesWithoutALobbyNumberNeverStopTheQueue)
{
    Running l;
    l.client.m_lobby->m_list->AddGroup(1, 7);
    // A request number given as text is not read when the key is formed, so the key is 0.
    clDataList textAnswer = L({"24", L({5})}); // a plain answer naming its request in text
    l.client.RouteLobbyServerMessage(new CCurMessage(38, &textAnswer, 7));
    l.client.RouteLobbyServerMessage(new CCurMessage(209, nullptr, 7)); // no lobby number
    l.client.RouteLobbyRouterMessage(new CCurMessage(209, nullptr, 0));
    EXPECT_EQ(l.client.m_lobbyQueue.Count(), 0u);
    // Even one that slipped in is taken off the head.
    l.client.m_lobbyQueue.Push(new CCurMessage(38, &textAnswer, 7));
    l.client.m_lobbyQueue.Push(Msg(65, L({5})));
    EXPECT_TRUE(l.client.ProcessLobby(800));
    EXPECT_EQ(g_calls, Calls{"OnMatchReady 5 7"});
}

TEST(CProxyClientLobby, RouterMessagesOnlyWhileTheLobbyIsActive)
{
    Running l;
    CLobbySrvConnectionList& list = *l.client.m_lobby->m_list;
    list.AddGroup(100, 7);
    // Held, since server 7 is not logged in; this is the request that the refusal below answers.
    ASSERT_TRUE(l.client.m_lobby->JoinLobby(100, 7, "", 0));
    list.m_servers[7].m_state = 1;
    // A join refusal is handled as soon as it is routed.
    clDataList refused = L({39, L({3, L({44, 7})})});
    l.client.RouteProxyMessage(new CCurMessage(clLobbyMsg, &refused, 0));
    EXPECT_EQ(list.Find(7)->m_state, 0);
    // The answer to the held join lands among the list's own replies and not in the lobby queue,
    // so the lobby engine has yet to fetch it.
    EXPECT_EQ(list.m_replies.size(), 1u);
    EXPECT_EQ(l.client.m_lobbyQueue.Count(), 0u);
    clDataList notice = L({65, L({5})});
    l.client.RouteProxyMessage(new CCurMessage(clLobbyMsg, &notice, 0));
    EXPECT_EQ(l.client.m_lobbyQueue.Count(), 1u);
    // Once the lobby is inactive, a routed message leaves the queue count at 1.
    l.client.m_lobbyActive = false;
    l.client.RouteProxyMessage(new CCurMessage(clLobbyMsg, &refused, 0));
    EXPECT_EQ(l.client.m_lobbyQueue.Count(), 1u);
    // For a wrapped answer the subtype is the request number inside, 3 rather than 39; a notice
    // gives its own number.
    EXPECT_EQ(l.client.SubtypeOf(CCurMessage(clLobbyMsg, &refused, 0)), 3);
    EXPECT_EQ(l.client.SubtypeOf(CCurMessage(clLobbyMsg, &notice, 0)), 65);
}

TEST(CProxyClientLobby, LostMainConnectionDropsEveryServerAndForgetsTheRouter)
{
    proxytest::LocalOnly local;
    clConnectList server(clConnectFlagTCP, 0, 1, 4, 180);
    const uint16_t port = uint16_t(server.ReservePorts(proxytest::FreePort(), 1));
    CProxyClient client;
    ASSERT_TRUE(client.ConnectProxy("127.0.0.1", port));
    int id = 0;
    // The server side has to be pumped before it accepts, and its id is needed to cut the
    // connection later.
    ASSERT_TRUE(proxytest::PumpUntil([&] { return (id = server.Accept()) != 0; }));
    g_calls.clear();
    RecordAll(*client.m_lobby);
    ASSERT_TRUE(client.ConnectLobby("kelvra", 1));
    client.m_lobby->m_list->AddGroup(100, 7);
    // Set by hand so that losing the server gives the 18 notice as well as the group notice.
    client.m_lobby->m_list->m_servers[7].m_state = 2;
    server.Disconnect(id);
    // The client notices the cut only while its engine runs.
    ASSERT_TRUE(proxytest::PumpUntil([&] {
        client.LobbyEngine(500, 800);
        return !client.m_proxyConnected;
    }));
    EXPECT_EQ(client.m_lobby->m_connection, nullptr);
    // The replies of the lost server still arrive, then the lobby stops.
    client.LobbyEngine(500, 800);
    EXPECT_EQ(g_calls, (Calls{"OnGroupRemove 100 7", "OnLobbyDisconnection 7"}));
    EXPECT_FALSE(client.m_lobbyActive);
    EXPECT_FALSE(client.ConnectLobby("kelvra", 1)); // needs the main connection
    EXPECT_FALSE(client.m_lobby->PlayerGroupGet("bob"));
}

TEST(CProxyClientLobby, EntryPointsReachTheLobby)
{
    // The instance is shared by the whole process, so the test ends with ProxyDestroy; otherwise
    // later tests would start with this one.
    ASSERT_TRUE(ProxyCreate());
    CProxyClient& c = *ProxyInstance();
    EXPECT_FALSE(ProxyLobby_Engine(500, 800));
    EXPECT_FALSE(ProxyLobbySend_Login("kelvra", 1)); // no main connection
    EXPECT_FALSE(ProxyLobbySend_JoinLobby(1, 7, "", 0));
    EXPECT_FALSE(ProxyLobbySend_SubmitMatchResult(1, 7)); // no match results
    EXPECT_TRUE(ProxyLobbySet_OnMatchReady(&RecOnMatchReady));
    CConnection router;
    c.m_lobby->Init(&router, &c.m_lobbyQueue, "alice", "10.0.0.2", "255.0.0.0");
    c.m_lobby->SetRunning(true);
    c.m_lobbyActive = true;
    c.m_lobby->m_list->AddGroup(1, 7);
    g_calls.clear();
    EXPECT_TRUE(ProxyLobbySend_JoinLobby(1, 7, "pw", 0));
    EXPECT_TRUE(ProxyLobbySend_GameReady(1, 7, "x", 1, 27000, nullptr));
    // The single byte "x" travels as the block b:78, its hexadecimal value, and the null address
    // is replaced by the client's local address.
    EXPECT_EQ(proxytest::Items(c.m_lobby->m_list->m_pendingRequests.back()->m_payload),
              "s:33 l(s:1 b:78 s:27000 s:" + std::string(c.m_localAddress) + ")");
    EXPECT_TRUE(ProxyLobbySend_InitMatchResults(4));
    EXPECT_TRUE(ProxyLobbySend_SetMatchResult("bob", 1, 2));
    EXPECT_TRUE(ProxyLobbySend_SubmitMatchResult(1, 7));
    // Join, game ready and match result are all held, as server 7 has not logged in.
    EXPECT_EQ(c.m_lobby->m_list->m_pendingRequests.size(), 3u);
    EXPECT_NE(c.m_matchResults, nullptr); // the results stay
    c.m_lobbyQueue.Push(Msg(65, L({1})));
    EXPECT_TRUE(ProxyLobby_Engine(500, 800));
    EXPECT_EQ(g_calls, Calls{"OnMatchReady 1 7"});
    EXPECT_TRUE(ProxyLobbySet_OnMatchReady(nullptr)); // cleared: nothing more recorded
    c.m_lobbyQueue.Push(Msg(65, L({1})));
    EXPECT_TRUE(ProxyLobby_Engine(500, 800));
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(ProxyLobbySend_Disconnect(7));
    EXPECT_TRUE(ProxyLobbySend_DisconnectAll());
    // Like router above, it lives until after ProxyDestroy, since the client keeps the pointer.
    clLobbyCB mine;
    EXPECT_TRUE(ProxyLobbySetCallbacks(&mine));
    EXPECT_EQ(c.m_lobby->m_callbacks, &mine);
    EXPECT_EQ(c.m_lobby->DefaultCallbacks(), nullptr);
    EXPECT_TRUE(ProxyDestroy());
}
