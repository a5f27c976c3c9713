/*
 * Tests the session part of the proxy client over a loopback connection to a test router. Session
 * opens the main connection, logs in to the router and then starts the session; the order matters,
 * because ConnectSession fails without the proxy and takes its alias from the router login.
 * Whichever engine runs reads the router's messages: arena records are handled during routing,
 * while login answers wait in the session queue for an engine call with a budget. Idle time runs
 * on a fake clock.
 */
#include "client/ProxyClient.h"

#include "ArenaTestRig.h"

#include <gtest/gtest.h>

using namespace proxytest;

namespace {
// A client whose main connection is a loopback router, with its session logged in.
struct Session {
    Session() : server(clConnectFlagTCP, 0, 1, 4, 180)
    {
        port = uint16_t(server.ReservePorts(FreePort(), 1));
        EXPECT_TRUE(client.ConnectProxy("127.0.0.1", port));
        // Accept returns 0 until the connection has arrived; Send then uses the id to address the
        // client.
        PumpUntil([&] { return (id = server.Accept()) != 0; });
        client.LoginRouter("ann", "pw", "1.0", 1);
        // Set before the session login, so that its answer already reaches the recorder.
        client.m_session->SetCallbacks(&seen);
        EXPECT_TRUE(client.ConnectSession("kel", 1));
    }
    void Send(uint8_t type, const clDataList& payload)
    {
        server.SendMessage(id, type, 1, 4, payload);
        server.EngineAll();
    }
    // Pumps the session engine until the recorder saw a call.
    bool Until(size_t calls)
    {
        // Both ends are pumped, because client and server share this thread.
        return PumpUntil([&] {
            client.SessionEngine(500, 800);
            server.EngineAll();
            return seen.calls.size() >= calls;
        });
    }
    // Members are destroyed in reverse order, so the client goes first, while its callbacks in
    // seen, the server and the fake clock still exist.
    FakeClock clock;
    LocalOnly local;
    clConnectList server;
    uint16_t port = 0;
    int id = 0;
    SessionRecorder seen;
    CProxyClient client;
};

clDataList Reply94()
{
    clDataList l;
    // 94 is the number of the session login request, so a 38 carrying it goes to the session
    // queue.
    const uint8_t n = 94;
    l.AddBinary(&n, 1);
    return l;
}
} // namespace

TEST(CProxyClientSession, TheSessionNeedsTheProxyAndLogsInWithTheRouterAlias)
{
    CProxyClient alone;
    EXPECT_FALSE(alone.ConnectSession("kel", 1));
    EXPECT_FALSE(alone.SessionEngine(500, 800));

    Session s;
    EXPECT_TRUE(s.client.m_sessionActive);
    EXPECT_EQ(s.client.m_session->m_active, 1);
    EXPECT_STREQ(s.client.m_session->m_arenas->m_alias, "ann");
    // The router login went first, then the session login with its text.
    int from = 0;
    // Collects what the server received, as type and items, in order of arrival. The second entry
    // must be the session login 94 with kel as its only item.
    std::vector<std::string> sent;
    PumpUntil([&] {
        s.client.m_proxy->IsConnected();
        s.server.EngineAll();
        while (clMessage* m = s.server.GetTCPMessage(from)) {
            auto* tq = static_cast<clTqMessage*>(m);
            sent.push_back(std::to_string(tq->m_type) + " " + Items(*tq->m_payload));
            delete m;
        }
        return sent.size() >= 2;
    });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "94 s:kel");
}

TEST(CProxyClientSession, RouterMessagesReachTheSessionAndZeroBudgetHandlesNone)
{
    Session s;
    s.Send(38, Reply94());
    clDataList arena;
    Add32(arena, 1000);
    Add32(arena, 100);
    arena.AddString("north");
    arena.AddString("127.0.0.1");
    s.Send(141, arena); // handled at once
    // With a budget of 0 the arena record is already stored while the login answer still waits,
    // which separates work done in routing from work done from the queue.
    ASSERT_TRUE(PumpUntil([&] {
        s.client.SessionEngine(500, 0);
        s.client.FriendsEngine(500, 0); // main-connection messages are read by any engine
        return s.client.m_session->m_arenas->Find(1000) != nullptr && s.client.m_sessionQueue.Count() == 1;
    }));
    EXPECT_TRUE(s.seen.calls.empty());
    ASSERT_TRUE(s.Until(1));
    EXPECT_EQ(s.seen.Last(), "OnLoginSession 38 0");
}

TEST(CProxyClientSession, AnIdleSessionEndsOnTheClock)
{
    Session s;
    // The session is still alive after 15000 ms without an arena and has ended by 16000, when
    // m_arenas becomes null as well.
    EXPECT_TRUE(s.client.SessionEngine(500, 800));
    s.clock.Advance(15000);
    EXPECT_TRUE(s.client.SessionEngine(500, 800));
    s.clock.Advance(1000);
    EXPECT_FALSE(s.client.SessionEngine(500, 800));
    EXPECT_FALSE(s.client.m_sessionActive);
    EXPECT_EQ(s.client.m_session->m_arenas, nullptr);
    EXPECT_FALSE(s.client.SessionEngine(500, 800));
}

TEST(CProxyClientSession, LosingTheProxyEndsTheSessionThroughTheDisconnectionNotice)
{
    Session s;
    clDataList arena;
    Add32(arena, 1000);
    Add32(arena, 100);
    arena.AddString("north");
    arena.AddString("127.0.0.1");
    s.Send(141, arena);
    // The arena must be on record before the cut, as the notice checked below reports the loss of
    // an arena.
    ASSERT_TRUE(PumpUntil([&] {
        s.client.LoginEngine(500, 800);
        return s.client.m_session->m_arenas->Find(1000) != nullptr;
    }));
    s.server.Disconnect(s.id);
    // Until runs the session engine, which finds the proxy lost, reports the arena and ends the
    // session.
    EXPECT_TRUE(s.Until(1));
    EXPECT_EQ(s.seen.Last(), "OnArenaDisconnection");
    EXPECT_FALSE(s.client.m_sessionActive);
    EXPECT_FALSE(s.client.m_proxyConnected);
}

TEST(CProxyClientSession, SessionMessagesWhileInactiveAreDeleted)
{
    Session s;
    s.client.m_sessionActive = false;
    s.Send(38, Reply94());
    s.Send(59, clDataList());
    // The condition never holds, so pumping runs to its limit and gives both messages time to
    // arrive; an early check could pass without testing anything.
    PumpUntil([&] {
        s.client.LoginEngine(500, 800);
        return false;
    }, 100);
    EXPECT_EQ(s.client.m_sessionQueue.Count(), 0u);
    auto* ping = new CCurMessage(59, nullptr, 1000);
    s.client.RouteArenaMessage(ping); // no payload, inactive: deleted, never handled
    EXPECT_EQ(s.client.m_sessionQueue.Count(), 0u);
}

TEST(CProxyClientSession, EntryPointsReachTheSession)
{
    ASSERT_TRUE(ProxyCreate());
    // Destroyed at the end of the test, after ProxyDestroy, so the client does not outlive its
    // callbacks.
    SessionRecorder seen;
    EXPECT_TRUE(ProxySessionSet_OnBeginGame(nullptr));
    EXPECT_FALSE(ProxySessionSend_Login("kel", 1)); // no proxy
    EXPECT_FALSE(ProxySession_Engine(500, 800));
    // Results can be stored with no session, but sending them needs an active one.
    EXPECT_TRUE(ProxySession_SetNumericGameResult(5, "ann", "k", 1));
    EXPECT_FALSE(ProxySessionSend_GameResult(5)); // not active
    EXPECT_TRUE(ProxySessionSetCallbacks(&seen));
    EXPECT_EQ(ProxyInstance()->m_session->DefaultCallbacks(), nullptr);
    EXPECT_TRUE(ProxyDestroy());
}
