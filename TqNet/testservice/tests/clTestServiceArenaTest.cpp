// A session through the test service's arena, end to end: the session login
// on the wait module, the arena's announcement, join, connect and login,
// session requests held until then, pings, delays and a dropped arena.
#include "testservice/clTestService.h"

#include "client/ProxyClient.h"
#include "client/tests/ArenaTestRig.h"

#include <gtest/gtest.h>

using namespace proxytest;

namespace {
bool g_loggedIn = false;
void OnLogin(uint8_t result, int32_t) { if (result == 38) ProxyLoginSend_JoinWaitModule(); }
void OnJoin(uint8_t result, const char* address, uint16_t port, int32_t)
{
    if (result != 38) return;
    ProxyInstance()->m_login->Disconnect();
    ProxyLoginSend_Connect(address, port);
    ProxyLoginSend_LoginWaitModule("ann");
}
void OnWait(uint8_t result, int32_t) { g_loggedIn = result == 38; }

struct Arena {
    Arena()
    {
        g_loggedIn = false;
        EXPECT_TRUE(service.Start());
        ProxyCreate();
        ProxyLoginSet_OnLogin(&OnLogin);
        ProxyLoginSet_OnJoinWaitModule(&OnJoin);
        ProxyLoginSet_OnLoginWaitModule(&OnWait);
        ProxySessionSetCallbacks(&seen);
        EXPECT_TRUE(ProxyLoginSend_Connect("127.0.0.1", service.RouterPort()));
        ProxyLoginSend_LoginRouter("ann", "pw", "1.0", 0);
        EXPECT_TRUE(Pump([] { return g_loggedIn; }));
        EXPECT_TRUE(ProxySessionSend_Login("kel", 1));
        EXPECT_TRUE(Pump([&] { return Saw("OnLoginSession 38 0") && ProxyInstance()->m_session->m_arenas->Find(1000); }));
    }
    ~Arena() { ProxyDestroy(); }
    bool Pump(const std::function<bool()>& done, int ms = 3000)
    {
        return PumpUntil([&] {
            service.Pump();
            ProxyLogin_Engine(500, 800);
            ProxySession_Engine(500, 800);
            return done();
        }, ms);
    }
    bool Saw(const std::string& call) const
    {
        return std::find(seen.calls.begin(), seen.calls.end(), call) != seen.calls.end();
    }
    FakeClock clock;
    clTestService service;
    SessionRecorder seen;
};
} // namespace

TEST(clTestServiceArena, ASessionGoesThroughTheArenaWithPingsAndEndsWhenTheArenaDrops)
{
    Arena a;
    // Held until the arena is joined, connected and logged in.
    EXPECT_TRUE(ProxySessionSend_CreateSession("duel", "kel", "1.0", "2.0", 0, 8, 0, "", "secret", 1000));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnCreateSession 38 0 'duel' 1001"); }));
    EXPECT_EQ(a.service.ArenaLogins(), 1);
    EXPECT_EQ(a.service.NetworkReports(), 1);
    EXPECT_TRUE(ProxySessionSend_JoinSession(1001, "secret", "1.0", 0));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnJoinSession 38 0 1001"); }));

    // Pings every ten seconds of the service's clock, answered at once.
    a.clock.Advance(10000);
    ASSERT_TRUE(a.Pump([&] { return a.service.PingAnswers() == 1; }));
    a.clock.Advance(10000);
    ASSERT_TRUE(a.Pump([&] { return a.service.PingAnswers() == 2; }));

    // A delayed answer waits for the clock.
    a.service.DelayArena(5000);
    EXPECT_TRUE(ProxySessionSend_BeginGame(1001));
    a.Pump([] { return false; }, 50);
    EXPECT_FALSE(a.Saw("OnBeginGame 38 0 1001"));
    a.clock.Advance(5000);
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnBeginGame 38 0 1001"); }));

    // The arena goes: the joined session is reported lost, then the arenas.
    a.service.DropArenas();
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnArenaDisconnection"); }));
    EXPECT_TRUE(a.Saw("OnGroupNotAccessible 1001 44"));
    EXPECT_FALSE(ProxyInstance()->m_sessionActive);
    EXPECT_FALSE(ProxySession_Engine(500, 800));
}

TEST(clTestServiceArena, ARefusedArenaLoginAnswersTheHeldRequest)
{
    Arena a;
    a.service.RefuseArenaLogins(61);
    EXPECT_TRUE(ProxySessionSend_JoinSession(1500, "", "1.0", 1));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnGroupNotAccessible 1500 61"); }));
    EXPECT_EQ(ProxyInstance()->m_session->m_arenas->Find(1000)->m_state, 0);
    // A request outside every arena is answered at once.
    EXPECT_FALSE(ProxySessionSend_BeginGame(4000));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnGroupNotAccessible 4000 43"); }));
}
