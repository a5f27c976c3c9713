/*
 * Drives the arena connection list through joins, connects, logins, losses and timeouts, with a
 * router peer and a listening arena on loopback. A request put in with SendToSession goes to the
 * arena at once, is held while a join or login is under way, or comes back as a 142 notice. The
 * tests watch both ends: what the router and the arena receive, and what GetMessage hands out,
 * read through NextOut. Time limits run on a fake clock that the tests move by hand, while socket
 * work is pumped until it shows a result. Two further tests use the connect attempt on its own.
 */
#include "client/CArenaConnectionList.h"

#include "ArenaTestRig.h"

#include <gtest/gtest.h>

using namespace proxytest;

namespace {
// The next made-up or received message as "type items", or "none".
std::string NextOut(CArenaConnectionList& list)
{
    // GetMessage hands over ownership, so each message is deleted here once it has been turned
    // into text.
    std::unique_ptr<CCurMessage> m(list.GetMessage());
    if (!m) return "none";
    // Numbers show as bytes, least significant first: session 1100 is 0x44C and reads
    // "b:4c040000".
    return std::to_string(m->m_type) + " " + Items(*m->m_data);
}

// A payload holding just the session id as a 4-byte block, enough to tell the requests apart when
// they arrive.
clDataList One(int32_t session)
{
    clDataList l;
    Add32(l, session);
    return l;
}

// The member order matters: the list is built on the peer's connection, so the peer must be
// constructed before it and destroyed after it.
struct Rig {
    Rig() : list(&peer.connection) { list.SetAlias("ann"); }
    FakeClock clock;
    Peer peer; // the router
    CArenaConnectionList list;
};
} // namespace

TEST(CArenaConnectionList, SessionsBelongToTheArenaWhoseRangeHoldsThem)
{
    Rig r;
    ASSERT_TRUE(r.list.AddArena(1000, 100, "north", "127.0.0.1"));
    ASSERT_TRUE(r.list.AddArena(2000, 100, "south", "127.0.0.1"));
    // A second arena with a known id is refused and must leave the first record as it was, hence
    // the name check that follows.
    EXPECT_FALSE(r.list.AddArena(1000, 5, "again", "x"));
    EXPECT_STREQ(r.list.Find(1000)->m_name, "north");
    const struct {
        int32_t session, arena;
    } rows[] = {{999, 0}, {1000, 1000}, {1099, 1000}, {1100, 0}, {2000, 2000}, {2099, 2000}, {2100, 0}, {0, 0}};
    // A range starts at the arena's id and excludes its end: 1000 with 100 sessions holds 1099 but
    // not 1100. The answer 0 means that no arena holds the session.
    for (const auto& row : rows) EXPECT_EQ(r.list.GetArenaOfSession(row.session), row.arena) << row.session;

    // No arena for the id, and none logged in for a request without session.
    EXPECT_FALSE(r.list.SendToSession(1100, 40, 2, One(1100)));
    // Each refused request also leaves a notice with its session id and code 43 (0x2b), so the
    // caller learns of it from the queue as well as from the return value.
    EXPECT_FALSE(r.list.SendToSession(0, 40, 2, One(0)));
    EXPECT_EQ(NextOut(r.list), "142 b:4c040000 b:2b000000");
    EXPECT_EQ(NextOut(r.list), "142 b:00000000 b:2b000000");
    EXPECT_EQ(NextOut(r.list), "none");

    // An arena near the top of the id range does not wrap.
    ASSERT_TRUE(r.list.AddArena(0x7FFFFF00, 0x1000, "top", "127.0.0.1"));
    // 0x7FFFFF00 + 0x1000 is beyond the largest int32_t. An end computed in 32 bits would turn
    // negative and shut out 0x7FFFFFFF, which belongs to this arena.
    EXPECT_EQ(r.list.GetArenaOfSession(0x7FFFFFFF), 0x7FFFFF00);
    EXPECT_EQ(r.list.GetArenaOfSession(-5), 0);
}

// Oversized texts do not make AddArena fail: of 40 characters the name keeps 32, and of 200 the
// address keeps 128.
TEST(CArenaConnectionList, LongNamesAndAddressesAreCutToTheirFields)
{
    Rig r;
    ASSERT_TRUE(r.list.AddArena(1, 1, std::string(40, 'n').c_str(), std::string(200, 'a').c_str()));
    EXPECT_EQ(std::string(r.list.Find(1)->m_name), std::string(32, 'n'));
    EXPECT_EQ(std::string(r.list.Find(1)->m_address), std::string(128, 'a'));
}

TEST(CArenaConnectionList, HeldRequestsJoinOnceAndGoOutInOrderAfterTheLogin)
{
    Rig r;
    ArenaServer arena;
    ASSERT_TRUE(r.list.AddArena(1000, 100, "north", "127.0.0.1"));
    // True here means accepted, not sent: the arena has no login yet, so the request is held and
    // the first one moves the arena to state 1.
    EXPECT_TRUE(r.list.SendToSession(1001, 28, 2, One(1001)));
    EXPECT_TRUE(r.list.SendToSession(1002, 28, 2, One(1002)));
    EXPECT_EQ(r.list.HeldCount(), 2u);
    EXPECT_EQ(r.list.Find(1000)->m_state, 1);
    auto join = r.peer.Next();
    ASSERT_TRUE(join);
    EXPECT_EQ(join->m_type, 82);
    EXPECT_EQ(join->m_destination, 1);
    // The join names the arena, 1000 (0x3e8), and not the session 1001 that caused it.
    EXPECT_EQ(Items(*join->m_payload), "b:e8030000");
    EXPECT_FALSE(r.peer.Next()); // one join for both

    // The connect never waits: it is started here and finished by the pump.
    EXPECT_FALSE(r.list.ConnectArena(1000, arena.port, 1) && r.list.FindById(1000));
    // Next pumps the list as well as the server, and this is what completes the pending connect
    // and lets the login message go out.
    auto login = arena.Next(r.list);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->m_type, 104);
    EXPECT_EQ(login->m_destination, 2);
    EXPECT_EQ(Items(*login->m_payload), "s:ann b:01");
    EXPECT_EQ(r.list.Find(1000)->m_port, arena.port);
    EXPECT_EQ(r.list.HeldCount(), 2u); // still held: the arena has not accepted the login yet

    EXPECT_TRUE(r.list.LoginSucceeded(1000));
    EXPECT_EQ(r.list.HeldCount(), 0u);
    // The two initialisers run left to right, so first is the message that arrived first: 1001
    // (0x3e9) before 1002 (0x3ea), the order in which they were held.
    auto first = arena.Next(r.list), second = arena.Next(r.list);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Items(*first->m_payload), "b:e9030000");
    EXPECT_EQ(Items(*second->m_payload), "b:ea030000");

    // Now sent at once; a second connect of a connected arena is refused.
    EXPECT_TRUE(r.list.SendToSession(1003, 40, 2, One(1003)));
    auto direct = arena.Next(r.list);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->m_type, 40);
    EXPECT_FALSE(r.list.ConnectArena(1000, arena.port, 1));
    EXPECT_FALSE(r.list.LoginSucceeded(555));
}

TEST(CArenaConnectionList, FailedLoginsAndConnectsTurnHeldRequestsIntoNotices)
{
    Rig r;
    ASSERT_TRUE(r.list.AddArena(1000, 100, "north", "127.0.0.1"));
    r.list.SendToSession(1001, 28, 2, One(1001));
    r.list.SendToSession(1002, 28, 2, One(1002));
    // The failure code given here, 77 (0x4d), comes back as the second item of a notice for each
    // held request. The state returns to 0, so a later request can ask for a new join.
    r.list.LoginFailed(1000, 77);
    EXPECT_EQ(r.list.Find(1000)->m_state, 0);
    EXPECT_EQ(NextOut(r.list), "142 b:e9030000 b:4d000000");
    EXPECT_EQ(NextOut(r.list), "142 b:ea030000 b:4d000000");

    // A port where nothing listens: the pump finds the connect refused (40).
    r.list.SendToSession(1003, 28, 2, One(1003));
    // ConnectArena starts only after a join was asked for. The request for 1003 has to bring the
    // state back to 1 first, or the next call would be refused.
    ASSERT_EQ(r.list.Find(1000)->m_state, 1);
    EXPECT_TRUE(r.list.ConnectArena(1000, FreePort(), 0));
    ASSERT_TRUE(PumpUntil([&] {
        r.list.Engine();
        return r.list.NoticeCount() == 1;
    }));
    EXPECT_EQ(r.list.Find(1000)->m_state, 0);
    EXPECT_EQ(NextOut(r.list), "142 b:eb030000 b:28000000");

    // An address that does not resolve fails at once with the same code.
    ASSERT_TRUE(r.list.AddArena(3000, 100, "bad", "no such host.invalid"));
    r.list.SendToSession(3001, 28, 2, One(3001));
    EXPECT_FALSE(r.list.ConnectArena(3000, 4000, 0));
    EXPECT_EQ(NextOut(r.list), "142 b:b90b0000 b:28000000");
    // A connect for an arena that asked for no join is not started.
    EXPECT_FALSE(r.list.ConnectArena(3000, 4000, 0));
    EXPECT_FALSE(r.list.ConnectArena(9, 4000, 0));
}

// One arena is lost while it has sessions 1001 and 1002 and basic groups 1005 and 1001. Session
// 1001 is also a basic group and gets only the 145 message, while 1002 gets a 142 notice with code
// 44 (0x2c). A single 139 closes the sequence.
TEST(CArenaConnectionList, ALostArenaLeavesNoSessionWaiting)
{
    Rig r;
    ArenaServer arena;
    ASSERT_TRUE(r.list.AddArena(1000, 100, "north", "127.0.0.1"));
    LogIn(r.list, arena, 1000);
    r.list.AddSession(1001);
    r.list.AddSession(1001); // no duplicates
    r.list.AddSession(1002);
    EXPECT_TRUE(r.list.AddBasicGroup(1005));
    EXPECT_TRUE(r.list.AddBasicGroup(1001));
    // No arena's range holds 5000, so there is nowhere to keep the group.
    EXPECT_FALSE(r.list.AddBasicGroup(5000));
    EXPECT_TRUE(r.list.ArenaLost(1000));
    EXPECT_FALSE(r.list.ArenaLost(1000));
    EXPECT_EQ(r.list.Find(1000), nullptr);
    EXPECT_EQ(NextOut(r.list), "142 b:ea030000 b:2c000000");
    // The groups come out as 1001 and then 1005, although 1005 was added first.
    EXPECT_EQ(NextOut(r.list), "145 b:e9030000");
    EXPECT_EQ(NextOut(r.list), "145 b:ed030000");
    EXPECT_EQ(NextOut(r.list), "139 ");
    EXPECT_EQ(NextOut(r.list), "none");
}

// The arena's message is sent first and must still be handed out last, after the notices and the
// replies.
TEST(CArenaConnectionList, NoticesComeBeforeRepliesAndBothBeforeArenaMessages)
{
    Rig r;
    ArenaServer arena;
    ASSERT_TRUE(r.list.AddArena(1000, 100, "north", "127.0.0.1"));
    LogIn(r.list, arena, 1000);
    clDataList note;
    Add32(note, 7);
    arena.Send(34, note);
    r.list.QueueReply(0, 139, 4, clDataList());
    r.list.QueueReply(0, 139, 4, clDataList()); // same id: handed out once
    r.list.SendToSession(5000, 40, 2, One(5000));
    // A later notice for one id replaces the earlier and moves to the end.
    r.list.SendToSession(6000, 40, 2, One(6000));
    r.list.SendToSession(5000, 40, 2, One(5000));
    // 6000 (0x1770) comes before 5000 (0x1388) because the second refusal of 5000 moved its notice
    // behind the other.
    EXPECT_EQ(NextOut(r.list), "142 b:70170000 b:2b000000");
    EXPECT_EQ(NextOut(r.list), "142 b:88130000 b:2b000000");
    EXPECT_EQ(NextOut(r.list), "139 ");
    std::string received;
    ASSERT_TRUE(PumpUntil([&] {
        r.list.Engine();
        received = NextOut(r.list);
        return received != "none";
    }));
    EXPECT_EQ(received, "34 b:07000000");
}

TEST(CArenaConnectionList, IdleAndEmptyArenasFollowTheClock)
{
    Rig r;
    // Nothing at all: false once after more than 15 s, then true again.
    EXPECT_TRUE(r.list.Engine());
    // Exactly 15000 ms is still within the limit; it takes more to get false. That answer restarts
    // the count, so the next false comes 16000 ms after the first, not on the next call.
    r.clock.Advance(15000);
    EXPECT_TRUE(r.list.Engine());
    r.clock.Advance(1000);
    EXPECT_FALSE(r.list.Engine());
    EXPECT_TRUE(r.list.Engine());
    r.clock.Advance(15000);
    EXPECT_TRUE(r.list.Engine());
    r.clock.Advance(1000);
    EXPECT_FALSE(r.list.Engine());

    // A logged-in arena without a joined session is dropped after 30 s.
    ArenaServer arena;
    ASSERT_TRUE(r.list.AddArena(1000, 100, "north", "127.0.0.1"));
    LogIn(r.list, arena, 1000);
    EXPECT_TRUE(r.list.Engine()); // first seen empty
    r.clock.Advance(30000);
    EXPECT_TRUE(r.list.Engine());
    EXPECT_NE(r.list.FindById(1000), nullptr);
    r.list.AddSession(1001); // clears the timer
    r.clock.Advance(60000);
    EXPECT_TRUE(r.list.Engine());
    EXPECT_NE(r.list.FindById(1000), nullptr);
    r.list.RemoveSession(1001);
    // The pump must see the arena empty before the clock moves, since the 30 s count from that
    // pass and not from RemoveSession.
    EXPECT_TRUE(r.list.Engine());
    r.clock.Advance(31000);
    EXPECT_TRUE(r.list.Engine());
    EXPECT_EQ(r.list.FindById(1000), nullptr);
    EXPECT_EQ(r.list.Find(1000)->m_state, 0); // the record stays
}

TEST(CArenaConnectionList, ADeadConnectionIsLostByThePump)
{
    Rig r;
    ArenaServer arena;
    ASSERT_TRUE(r.list.AddArena(1000, 100, "north", "127.0.0.1"));
    LogIn(r.list, arena, 1000);
    r.list.AddSession(1001);
    // The server's id for this connection was stored by Next when it accepted during LogIn, so
    // LogIn has to come first.
    arena.server.Disconnect(arena.id);
    ASSERT_TRUE(PumpUntil([&] {
        r.list.Engine();
        return r.list.Find(1000) == nullptr;
    }));
    EXPECT_EQ(NextOut(r.list), "142 b:e9030000 b:2c000000");
    EXPECT_EQ(NextOut(r.list), "139 ");
}

TEST(CArenaConnectionList, AllArenasLostQueuesOneDisconnectionAndResetForgetsEverything)
{
    Rig r;
    ASSERT_TRUE(r.list.AddArena(1000, 100, "a", "127.0.0.1"));
    ASSERT_TRUE(r.list.AddArena(2000, 100, "b", "127.0.0.1"));
    // This request is held when both arenas go. It gets no notice of its own: the one 139 stands
    // for everything lost.
    r.list.SendToSession(1001, 40, 2, One(1001));
    EXPECT_TRUE(r.list.AllArenasLost());
    EXPECT_TRUE(r.list.m_arenas.empty());
    EXPECT_EQ(r.list.m_replies.size(), 1u);
    EXPECT_EQ(NextOut(r.list), "139 ");
    EXPECT_EQ(NextOut(r.list), "none");
    // With no arenas left this leaves a notice behind, which gives Reset something to clear.
    r.list.SendToSession(1, 40, 2, One(1));
    r.list.Reset();
    EXPECT_EQ(r.list.NoticeCount(), 0u);
    EXPECT_STREQ(r.list.m_alias, "");
    EXPECT_FALSE(r.list.DisconnectArena(1000));
}

TEST(CConnectAttempt, EachAttemptStartsWithItsOwnError)
{
    ArenaServer arena;
    CConnectAttempt attempt;
    EXPECT_FALSE(attempt.Begin("no such host.invalid", 80));
    EXPECT_EQ(attempt.m_state, CConnectAttempt::Failed);
    EXPECT_NE(attempt.m_error, 0);
    // The same object is used again after a failure; the old error must not show through in the
    // new attempt.
    ASSERT_TRUE(attempt.Begin("127.0.0.1", arena.port));
    EXPECT_EQ(attempt.m_error, 0);
    ASSERT_TRUE(PumpUntil([&] { return attempt.Poll() == CConnectAttempt::Done; }));
    // TakeConnection gives the caller ownership and returns the attempt to Idle, so a second call
    // has nothing to give and returns null.
    std::unique_ptr<clConnectElem> e(attempt.TakeConnection(30, 4, 2, 180));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->Engine());
    EXPECT_EQ(attempt.m_state, CConnectAttempt::Idle);
    EXPECT_EQ(attempt.TakeConnection(30, 4, 2, 180), nullptr);
}

TEST(CConnectAttempt, AnUnansweredConnectFailsAfterTheLimitOnTheRuleClock)
{
    FakeClock clock;
    // A listener whose backlog is full leaves later connects unanswered.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(listen(fd, 0), 0);
    socklen_t len = sizeof sa;
    // The bind left the port to the system, so the address is read back to learn which one to
    // connect to.
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        fillers.push_back(c);
    }
    CConnectAttempt attempt;
    char host[32];
    inet_ntop(AF_INET, &sa.sin_addr, host, sizeof host);
    const bool begun = attempt.Begin(host, ntohs(sa.sin_port));
    const auto first = attempt.Poll();
    CConnectAttempt::State later = first;
    if (first == CConnectAttempt::Pending) {
        // The limit is passed by moving the clock, so the test does not have to wait for it.
        clock.Advance(CConnectAttempt::LimitMs() + 1);
        later = attempt.Poll();
    }
    // The sockets are closed before the checks below, because a failed ASSERT or a skip leaves the
    // function at once.
    for (int c : fillers) close(c);
    close(fd);
    ASSERT_TRUE(begun);
    if (first != CConnectAttempt::Pending) GTEST_SKIP() << "the system answered every connect";
    EXPECT_EQ(later, CConnectAttempt::Failed);
    EXPECT_EQ(attempt.m_error, WSAETIMEDOUT);
}
