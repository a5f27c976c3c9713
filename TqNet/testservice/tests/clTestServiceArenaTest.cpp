// A session through the test service's arena, end to end: the session login
// on the wait module, the arena's announcement, join, connect and login,
// session requests held until then, pings, delays and a dropped arena; a
// session's announcement, its members, its start, the group data relayed
// between them and the master's DirectPlay-starting notice.
#include "testservice/clTestService.h"

#include "client/ProxyClient.h"
#include "client/clServiceBase.h"
#include "client/tests/ArenaTestRig.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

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

// A client joins an arena only for a request to one of its groups: the
// session login alone already names the arena's top-level group (from the
// router), so a lobby that has asked for nothing yet can list it and join it.
TEST(clTestServiceArena, TheTopLevelGroupComesWithTheSessionLoginBeforeAnyArenaIsJoined)
{
    Arena a;
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnNewBasicGroup 'Loopback games' 1000 0 0 0 0 0 '' '0' '' '' ''"); }))
        << a.seen.Last();
    EXPECT_EQ(a.service.ArenaLogins(), 0);
    // Joining it logs into the arena, which names the group again.
    EXPECT_TRUE(ProxySessionSend_JoinSession(1000, "", "1.0", 0));
    ASSERT_TRUE(a.Pump([&] { return a.service.ArenaLogins() == 1; }));
}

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

namespace {
// A second arena player beside the proxy's, on a bare connection.
struct Member {
    explicit Member(Arena& a, const char* alias = "bob") : arena(a)
    {
        EXPECT_TRUE(connection.Connect("127.0.0.1", a.service.ArenaPort(), 2, 30, 1, 0));
        clDataList login;
        login.AddString(alias);
        const uint8_t flag = 0;
        login.AddBinary(&flag, 1);
        EXPECT_TRUE(Send(104, login));
        EXPECT_TRUE(Next(38));
    }
    bool Send(uint8_t type, const clDataList& l)
    {
        const bool sent = connection.Send(type, 2, l);
        connection.IsConnected(); // flushes it
        return sent;
    }
    // The next message of the type (pings and keep-alives skipped), or none.
    std::unique_ptr<CCurMessage> Next(uint8_t type, int ms = 3000)
    {
        std::unique_ptr<CCurMessage> got;
        arena.Pump([&] {
            connection.IsConnected();
            while (CCurMessage* m = connection.Receive()) {
                if (m->m_type == type) {
                    got.reset(m);
                    return true;
                }
                delete m;
            }
            return false;
        }, ms);
        return got;
    }
    static clDataList Group(int32_t id)
    {
        clDataList l;
        Add32(l, id);
        return l;
    }
    // JOINSESSION: group, password, version, visitor flag.
    static clDataList Join(int32_t id, const char* password = "")
    {
        clDataList join = Group(id);
        join.AddString(password);
        join.AddString("1.0");
        const uint8_t visitor = 0;
        join.AddBinary(&visitor, 1);
        return join;
    }
    Arena& arena;
    CConnection connection;
};

std::string Reply(const CCurMessage& m) { return std::to_string(m.m_type) + " " + Items(*m.m_data); }
} // namespace

TEST(clTestServiceArena, ASessionIsAnnouncedJoinedStartedAndItsGroupDataRelayedAndTheMastersDirectPlayStartIsRecorded)
{
    Arena a;
    // A logged-in player hears of the arena's top-level group first.
    Member bob(a);
    auto root = bob.Next(143);
    ASSERT_TRUE(root);
    EXPECT_EQ(Items(*root->m_data), "s:Loopback games b:e8030000 b:00000000 b:00000000 b:00000000 b:00000000 "
                                    "b:00000000 s: b:00000000 s: s: s:");
    // Every arena player hears of the new session.
    ASSERT_TRUE(ProxySessionSend_CreateSession("duel match", "kelvra", "1.0", "2.0", 0, 8, 0, "", "", 1000));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnCreateSession 38 0 'duel match' 1001"); }));
    EXPECT_TRUE(a.Saw("OnNewBasicGroup 'Loopback games' 1000 0 0 0 0 0 '' '0' '' '' ''"));
    EXPECT_EQ(a.service.SessionMembers(1001), std::vector<std::string>{"ann"});
    auto announced = bob.Next(27);
    ASSERT_TRUE(announced);
    EXPECT_EQ(Items(*announced->m_data),
              "s:duel match b:e9030000 b:e8030000 b:08000000 b:00000000 b:01000000 b:00000000 s:ann b:00000000 s: "
              "s:kelvra s: s: s:1.0 s:2.0 s:127.0.0.1 s:127.0.0.1");
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnSessionNew 'duel match' 1001 8 0 1 0 'ann' '0' '' 'kelvra' 1000 '1.0' '2.0' '127.0.0.1' '127.0.0.1'"); }))
        << a.seen.Last();

    const clDataList join = Member::Join(1001);
    ASSERT_TRUE(bob.Send(28, join));
    ASSERT_TRUE(bob.Next(38));
    EXPECT_EQ(a.service.SessionMembers(1001), (std::vector<std::string>{"ann", "bob"}));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnJoinNew 'bob' 1001 0 '127.0.0.1' '127.0.0.1'"); })) << a.seen.Last();

    // The master's 416-byte record reaches the member byte for byte; the
    // master hears its own answer, not its data back.
    std::vector<uint8_t> record(416);
    for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 7 + 1);
    ASSERT_TRUE(ProxySessionSend_SetGroupData(1001, record.data(), uint32_t(record.size())));
    auto relayed = bob.Next(148);
    ASSERT_TRUE(relayed);
    clDataBin* block = nullptr;
    ASSERT_TRUE(relayed->m_data->GetBinaryItemAt(block, 1));
    EXPECT_EQ(std::vector<uint8_t>(block->begin(), block->end()), record);
    EXPECT_EQ(Items(*relayed->m_data).substr(0, 10), "b:e9030000");
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnSetGroupData 38 0 1001"); }));
    EXPECT_FALSE(a.Saw("OnGroupData 1001 @ 416"));

    // A late player hears of the standing session, with its two members.
    {
        Member carl(a, "carl");
        auto late = carl.Next(27);
        ASSERT_TRUE(late);
        EXPECT_EQ(Items(*late->m_data), "s:duel match b:e9030000 b:e8030000 b:08000000 b:00000000 b:02000000 "
                                        "b:00000000 s:ann b:00000000 s: s:kelvra s: s: s:1.0 s:2.0 s:127.0.0.1 "
                                        "s:127.0.0.1");
    }

    // And the other way.
    clDataList data = Member::Group(1001);
    data.AddBinary("abc", 3);
    ASSERT_TRUE(bob.Send(147, data));
    ASSERT_TRUE(bob.Next(38));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnGroupData 1001 @ 3"); }));
    EXPECT_EQ(a.service.RelayedGroupData(), 2u);

    // Only the master's begin starts the session, for every member.
    ASSERT_TRUE(bob.Send(40, Member::Group(1001)));
    ASSERT_TRUE(bob.Next(38));
    EXPECT_FALSE(bob.Next(99, 200));
    ASSERT_TRUE(ProxySessionSend_BeginGame(1001));
    auto start = bob.Next(99);
    ASSERT_TRUE(start);
    EXPECT_EQ(Items(*start->m_data), "b:e9030000 s:127.0.0.1 b:00000000 s:127.0.0.1");
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnStartGame 1001 '127.0.0.1' 0 '127.0.0.1'"); })) << a.seen.Last();

    // Only the master's DirectPlay-starting notice counts.
    ASSERT_TRUE(bob.Send(203, Member::Group(1001)));
    ASSERT_TRUE(ProxySessionSend_DirectPlayStarting(1001));
    ASSERT_TRUE(a.Pump([&] { return !a.service.DirectPlayStarts().empty(); }));
    EXPECT_EQ(a.service.DirectPlayStarts(), std::vector<int32_t>{1001});

    // Outside the session, group data is refused and nothing is relayed;
    // a lost connection leaves every session.
    ASSERT_TRUE(bob.Send(32, Member::Group(1001)));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnJoinLeave 'bob' 1001"); })) << a.seen.Last();
    auto own = bob.Next(33);
    ASSERT_TRUE(own) << "the leaver hears his own leave";
    EXPECT_EQ(Items(*own->m_data), "s:bob b:e9030000");
    EXPECT_EQ(a.service.SessionMembers(1001).size(), 1u);
    ASSERT_TRUE(bob.Send(147, data));
    auto refused = bob.Next(39);
    ASSERT_TRUE(refused);
    EXPECT_EQ(Reply(*refused), "39 b:93 l(b:05000000 b:e9030000)");
    ASSERT_TRUE(bob.Send(147, Member::Group(1001))); // no block
    refused = bob.Next(39);
    ASSERT_TRUE(refused);
    EXPECT_EQ(Reply(*refused), "39 b:93 l(b:04000000 b:e9030000)");
    data = Member::Group(4711);
    data.AddBinary("x", 1);
    ASSERT_TRUE(bob.Send(147, data));
    refused = bob.Next(39);
    ASSERT_TRUE(refused);
    EXPECT_EQ(Reply(*refused), "39 b:93 l(b:05000000 b:67120000)");
    ASSERT_TRUE(bob.Send(28, join));
    ASSERT_TRUE(bob.Next(38));
    EXPECT_EQ(a.service.SessionMembers(1001).size(), 2u);
    bob.connection.Disconnect();
    ASSERT_TRUE(a.Pump([&] { return std::count(a.seen.calls.begin(), a.seen.calls.end(), "OnJoinLeave 'bob' 1001") == 2; }));
    EXPECT_EQ(a.service.SessionMembers(1001).size(), 1u);
    ASSERT_TRUE(ProxySessionSend_SetGroupData(1001, record.data(), uint32_t(record.size())));
    ASSERT_TRUE(a.Pump([&] { return std::count(a.seen.calls.begin(), a.seen.calls.end(), "OnSetGroupData 38 0 1001") == 2; }));
    EXPECT_EQ(a.service.RelayedGroupData(), 2u);
}

TEST(clTestServiceArena, PingReportsReachTheSessionAsPlayerPingsAndItsParentAsTheSessionsPing)
{
    Arena a;
    Member bob(a), carl(a, "carl");
    ASSERT_TRUE(ProxySessionSend_CreateSession("duel", "kelvra", "1.0", "2.0", 0, 8, 0, "", "", 1000));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnCreateSession 38 0 'duel' 1001"); }));
    ASSERT_TRUE(bob.Send(28, Member::Join(1001)));
    ASSERT_TRUE(bob.Next(38));

    // The master's 40 ms: a player ping to the members, the session's ping
    // (its members' mean) to every arena player, the top-level group being
    // the session's parent.
    ASSERT_TRUE(ProxySessionSend_UpdatePlayerGroupPing(1001, 40));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnUpdatePlayerPing 'ann' 1001 40 40"); })) << a.seen.Last();
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnUpdateGroupPing 1001 40"); })) << a.seen.Last();
    auto heard = bob.Next(166);
    ASSERT_TRUE(heard);
    EXPECT_EQ(Items(*heard->m_data), "s:ann b:28 b:e9030000 b:2800");
    auto outside = carl.Next(202);
    ASSERT_TRUE(outside);
    EXPECT_EQ(Items(*outside->m_data), "b:e9030000 b:28");
    EXPECT_FALSE(carl.Next(166, 200)) << "not a member";

    // 300 ms: the byte is capped, the 16 bits carry it; the mean is 170.
    clDataList report = Member::Group(1001);
    report.AddBinary("\x2c\x01", 2);
    ASSERT_TRUE(bob.Send(216, report));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnUpdatePlayerPing 'bob' 1001 255 300"); })) << a.seen.Last();
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnUpdateGroupPing 1001 170"); })) << a.seen.Last();
    outside = carl.Next(202);
    ASSERT_TRUE(outside);
    EXPECT_EQ(Items(*outside->m_data), "b:e9030000 b:aa");
    EXPECT_EQ(a.service.PlayerPingReports(), 2);
    heard = bob.Next(166); // his own, as every member hears it
    ASSERT_TRUE(heard);
    EXPECT_EQ(Items(*heard->m_data), "s:bob b:ff b:e9030000 b:2c01");

    // A report from outside the session, for no session, or without its
    // ping is dropped.
    ASSERT_TRUE(carl.Send(216, report));
    clDataList nowhere = Member::Group(4711);
    nowhere.AddBinary("\x01\x00", 2);
    ASSERT_TRUE(bob.Send(216, nowhere));
    ASSERT_TRUE(bob.Send(216, Member::Group(1001)));
    EXPECT_FALSE(bob.Next(166, 300));
    EXPECT_EQ(a.service.PlayerPingReports(), 2);
}

TEST(clTestServiceArena, APrivateSessionTakesOnlyItsPasswordAndKeepsOutAPlayerItsMasterSentAway)
{
    Arena a;
    Member bob(a);
    ASSERT_TRUE(ProxySessionSend_CreateSession("duel", "kelvra", "1.0", "2.0", 0, 8, 0, "", "s3cret", 1000));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnCreateSession 38 0 'duel' 1001"); }));
    auto announced = bob.Next(27);
    ASSERT_TRUE(announced);
    EXPECT_NE(Items(*announced->m_data).find("s:ann b:01000000 "), std::string::npos) << "private";
    // The parents: the session's is the top-level group, whose is none.
    ASSERT_TRUE(bob.Send(183, Member::Group(1001)));
    auto parent = bob.Next(183);
    ASSERT_TRUE(parent);
    EXPECT_EQ(Items(*parent->m_data), "b:e9030000 b:e8030000");
    ASSERT_TRUE(bob.Send(183, Member::Group(1000)));
    parent = bob.Next(183);
    ASSERT_TRUE(parent);
    EXPECT_EQ(Items(*parent->m_data), "b:e8030000 b:00000000");
    // Entering the top-level group lists the session again.
    ASSERT_TRUE(bob.Send(28, Member::Join(1000)));
    ASSERT_TRUE(bob.Next(38));
    auto listed = bob.Next(27);
    ASSERT_TRUE(listed);
    EXPECT_EQ(Items(*listed->m_data), Items(*announced->m_data));

    // Another password (or none) is refused with the session service's
    // password reason; the master's own join needs none.
    for (const char* wrong : {"nope", "", "S3CRET"}) {
        ASSERT_TRUE(bob.Send(28, Member::Join(1001, wrong)));
        auto refused = bob.Next(39);
        ASSERT_TRUE(refused) << wrong;
        EXPECT_EQ(Reply(*refused), "39 b:1c l(b:21000000 b:e9030000)") << wrong;
    }
    EXPECT_EQ(a.service.SessionMembers(1001), std::vector<std::string>{"ann"});
    ASSERT_TRUE(ProxySessionSend_JoinSession(1001, "", "1.0", 0));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnJoinSession 38 0 1001"); }));
    ASSERT_TRUE(bob.Send(28, Member::Join(1001, "s3cret")));
    ASSERT_TRUE(bob.Next(38));
    EXPECT_EQ(a.service.SessionMembers(1001), (std::vector<std::string>{"ann", "bob"}));

    // Only the master kicks; the player hears it, the others see him leave.
    ASSERT_TRUE(bob.Send(60, [] {
        clDataList k;
        k.AddString("ann");
        Add32(k, 1001);
        k.AddString("");
        return k;
    }()));
    auto notMaster = bob.Next(39);
    ASSERT_TRUE(notMaster);
    EXPECT_EQ(Reply(*notMaster), "39 b:3c l(b:23000000 b:e9030000)");
    ASSERT_TRUE(ProxySessionSend_PlayerKick("carl", 1001, "")); // no such member: nothing
    ASSERT_TRUE(ProxySessionSend_PlayerKick("bob", 1001, "rude"));
    auto kicked = bob.Next(60);
    ASSERT_TRUE(kicked);
    EXPECT_EQ(Items(*kicked->m_data), "b:e9030000 s:rude s:duel");
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnJoinLeave 'bob' 1001"); })) << a.seen.Last();
    EXPECT_EQ(a.service.SessionMembers(1001), std::vector<std::string>{"ann"});

    // Sent away for good, with the right password too.
    ASSERT_TRUE(bob.Send(28, Member::Join(1001, "s3cret")));
    auto away = bob.Next(39);
    ASSERT_TRUE(away);
    EXPECT_EQ(Reply(*away), "39 b:1c l(b:32000000 b:e9030000)");
    EXPECT_EQ(a.service.SessionMembers(1001), std::vector<std::string>{"ann"});
}

// A client-host begin: the master alone is told to start (his game hosts),
// every other member gets the answer naming the host to join as a client,
// and no member hears the plain start; a member or an outsider is refused.
TEST(clTestServiceArena, AClientHostBeginStartsTheMasterAndSendsTheOthersTheHostToJoin)
{
    Arena a;
    Member bob(a), carl(a, "carl");
    ASSERT_TRUE(ProxySessionSend_CreateSession("duel match", "kelvra", "1.0", "2.0", 0, 8, 0, "", "", 1000));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnCreateSession 38 0 'duel match' 1001"); }));
    ASSERT_TRUE(bob.Send(28, Member::Join(1001)));
    ASSERT_TRUE(bob.Next(38));
    ASSERT_EQ(a.service.SessionMembers(1001), (std::vector<std::string>{"ann", "bob"}));

    ASSERT_TRUE(bob.Send(205, Member::Group(1001)));
    auto refused = bob.Next(39);
    ASSERT_TRUE(refused);
    EXPECT_EQ(Reply(*refused), "39 b:cd l(b:23000000 b:e9030000)");
    ASSERT_TRUE(carl.Send(205, Member::Group(1001)));
    refused = carl.Next(39);
    ASSERT_TRUE(refused);
    EXPECT_EQ(Reply(*refused), "39 b:cd l(b:05000000 b:e9030000)");
    ASSERT_TRUE(carl.Send(205, Member::Group(4711)));
    refused = carl.Next(39);
    ASSERT_TRUE(refused);
    EXPECT_EQ(Reply(*refused), "39 b:cd l(b:05000000 b:67120000)");

    ASSERT_TRUE(ProxySessionSend_BeginClientHostGame(1001));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnStartGame 1001 '127.0.0.1' 0 '127.0.0.1'"); })) << a.seen.Last();
    auto join = bob.Next(38);
    ASSERT_TRUE(join);
    EXPECT_EQ(Reply(*join), "38 b:cd l(b:e9030000 s:duel match s:kelvra s:127.0.0.1 b:00000000)");
    EXPECT_FALSE(bob.Next(99, 200)) << "a member's game gets no host part";
    EXPECT_FALSE(carl.Next(38, 200));
    EXPECT_EQ(std::count_if(a.seen.calls.begin(), a.seen.calls.end(),
                            [](const std::string& c) { return c.rfind("OnBeginClientHostGame", 0) == 0; }),
              0)
        << "the master is not sent the join";
}

// A standing session (its master elsewhere) is listed to a player already
// in the arena and to a late one, with its master's alias; a join is
// answered and counted as any other, and a leave counts back down.
TEST(clTestServiceArena, AStandingSessionIsListedJoinedAndLeftAsAnyOther)
{
    Arena a;
    Member bob(a);
    ASSERT_TRUE(bob.Next(143));
    const int32_t id = a.service.AddStandingSession("night raid", "zed", "kelvra", 8);
    EXPECT_EQ(id, 1001);
    auto listed = bob.Next(27);
    ASSERT_TRUE(listed);
    EXPECT_EQ(Items(*listed->m_data).substr(0, 91),
              "s:night raid b:e9030000 b:e8030000 b:08000000 b:00000000 b:01000000 b:00000000 s:zed b:0000");
    ASSERT_TRUE(bob.Send(28, Member::Join(id)));
    ASSERT_TRUE(bob.Next(38));
    auto joined = bob.Next(31);
    ASSERT_TRUE(joined);
    EXPECT_EQ(Items(*joined->m_data).substr(0, 23), "s:bob b:e9030000 b:00 s");
    auto counted = bob.Next(27);
    ASSERT_TRUE(counted);
    EXPECT_NE(Items(*counted->m_data).find("b:02000000"), std::string::npos);
    ASSERT_TRUE(bob.Send(32, Member::Group(id)));
    auto left = bob.Next(27);
    ASSERT_TRUE(left);
    EXPECT_NE(Items(*left->m_data).find("b:01000000"), std::string::npos);
    {
        Member carl(a, "carl");
        auto late = carl.Next(27);
        ASSERT_TRUE(late);
        EXPECT_NE(Items(*late->m_data).find("s:zed"), std::string::npos);
    }
}

namespace {
// What another arena player's room list shows, as a room's report view
// keeps it: a row with its count from a session's first record (27), the
// count then from the size notices (169; a later record leaves it), the row
// gone with the session's removal (34).
struct Listing {
    explicit Listing(Member& m) : member(m) {}
    void Drain()
    {
        member.connection.IsConnected();
        while (CCurMessage* raw = member.connection.Receive()) {
            std::unique_ptr<CCurMessage> m(raw);
            int32_t id = 0, players = 0;
            if (m->m_type == 27 && clReadBinary32(*m->m_data, 1, id) && clReadBinary32(*m->m_data, 5, players))
                rows.emplace(id, players);
            if (m->m_type == 169 && clReadBinary32(*m->m_data, 0, id) && clReadBinary32(*m->m_data, 1, players) &&
                rows.count(id))
                rows[id] = players;
            if (m->m_type == 34 && clReadBinary32(*m->m_data, 0, id)) rows.erase(id);
        }
    }
    Member& member;
    std::map<int32_t, int32_t> rows;
};

struct ListingCase {
    const char* name;
    bool bobJoins;          // bob is the session's second member
    bool masterCreates;     // after leaving, the master creates "rematch"
    bool bobLeaves;         // then bob leaves too
    std::map<int32_t, int32_t> rows; // what carl, another arena player, lists
};
} // namespace

// A session whose last member left is removed from every arena player's list
// (also from a late player's); one that keeps a member is listed with its
// new count.
TEST(clTestServiceArena, TheOtherPlayersListKeepsOnlyTheSessionsThatHaveMembersWithTheirCounts)
{
    const ListingCase cases[] = {
        {"the master leaves his session alone", false, false, false, {}},
        {"the master leaves and creates another", false, true, false, {{1002, 1}}},
        {"the master leaves a member behind", true, false, false, {{1001, 1}}},
        {"the master leaves, creates another, the last member leaves", true, true, true, {{1002, 1}}},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        Member bob(a), carl(a, "carl");
        Listing seen(carl);
        ASSERT_TRUE(ProxySessionSend_CreateSession("duel", "kelvra", "1.0", "2.0", 0, 8, 0, "", "", 1000));
        ASSERT_TRUE(a.Pump([&] { return a.Saw("OnCreateSession 38 0 'duel' 1001"); }));
        if (c.bobJoins) {
            ASSERT_TRUE(bob.Send(28, Member::Join(1001)));
            ASSERT_TRUE(a.Pump([&] { return a.service.SessionMembers(1001).size() == 2; }));
        }
        ASSERT_TRUE(a.Pump([&] {
            seen.Drain();
            return seen.rows == std::map<int32_t, int32_t>{{1001, c.bobJoins ? 2 : 1}};
        }));
        ASSERT_TRUE(ProxySessionSend_LeaveSession(1001));
        if (c.masterCreates) {
            ASSERT_TRUE(ProxySessionSend_CreateSession("rematch", "kelvra", "1.0", "2.0", 0, 8, 0, "", "", 1000));
            ASSERT_TRUE(a.Pump([&] { return a.Saw("OnCreateSession 38 0 'rematch' 1002"); }));
        }
        if (c.bobLeaves) {
            ASSERT_TRUE(bob.Send(32, Member::Group(1001)));
        }
        a.Pump([&] {
            seen.Drain();
            return seen.rows == c.rows;
        });
        EXPECT_EQ(seen.rows, c.rows);
        // The master's own client hears the removal too.
        EXPECT_EQ(a.Saw("OnSessionRemove 1001"), !c.rows.count(1001));
        // A player who comes later is listed the same sessions.
        Member late(a, "dora");
        Listing lateSeen(late);
        a.Pump([&] {
            lateSeen.Drain();
            return lateSeen.rows == c.rows && !c.rows.empty();
        }, c.rows.empty() ? 300 : 3000);
        EXPECT_EQ(lateSeen.rows, c.rows);
    }
}

// A master who leaves a session that keeps members hands it to the member
// there longest: every member hears MASTERCHANGED with the new master's name
// and addresses, and a client's session service takes it as its master
// change.
TEST(clTestServiceArena, AMasterLeavingASessionWithMembersHandsItToTheOneThereLongest)
{
    Arena a;
    Member bob(a), carl(a, "carl");
    ASSERT_TRUE(ProxySessionSend_CreateSession("duel", "kelvra", "1.0", "2.0", 0, 8, 0, "", "", 1000));
    ASSERT_TRUE(a.Pump([&] { return a.Saw("OnCreateSession 38 0 'duel' 1001"); }));
    ASSERT_TRUE(bob.Send(28, Member::Join(1001)));
    ASSERT_TRUE(a.Pump([&] { return a.service.SessionMembers(1001).size() == 2; }));
    ASSERT_TRUE(carl.Send(28, Member::Join(1001)));
    ASSERT_TRUE(a.Pump([&] { return a.service.SessionMembers(1001).size() == 3; }));
    // Carl, joining, heard who was there: ann, bob, then himself.
    std::vector<std::string> heard;
    for (int i = 0; i < 3; ++i)
        if (auto joined = carl.Next(31)) heard.push_back(Items(*joined->m_data).substr(0, 6));
    EXPECT_EQ(heard, (std::vector<std::string>{"s:ann ", "s:bob ", "s:carl"}));
    EXPECT_TRUE(a.Saw("OnJoinNew 'ann' 1001 0 '127.0.0.1' '127.0.0.1'")) << "the creator is told as its first member";
    EXPECT_EQ(a.service.SessionMaster(1001), "ann");
    ASSERT_TRUE(ProxySessionSend_LeaveSession(1001));
    for (Member* m : {&bob, &carl}) {
        auto changed = m->Next(48);
        ASSERT_TRUE(changed);
        EXPECT_EQ(Items(*changed->m_data), "b:e9030000 s:bob s:127.0.0.1 s:127.0.0.1");
    }
    EXPECT_EQ(a.service.SessionMaster(1001), "bob");
    // Ann comes back; bob leaves: carl is there longest.
    ASSERT_TRUE(ProxySessionSend_JoinSession(1001, "", "1.0", 0));
    ASSERT_TRUE(a.Pump([&] { return a.service.SessionMembers(1001).size() == 3; }));
    ASSERT_TRUE(bob.Send(32, Member::Group(1001)));
    EXPECT_TRUE(a.Pump([&] { return a.Saw("OnMasterChanged 1001 'carl' '127.0.0.1' '127.0.0.1'"); }));
    EXPECT_EQ(a.service.SessionMaster(1001), "carl");
}

// Joining the top-level group gives its group information and its members,
// as a session's: the joiner hears who is in it and himself, the others hear
// him, and his leaving.
TEST(clTestServiceArena, TheTopLevelGroupTellsItsMembersAsASessionDoes)
{
    Arena a;
    Member bob(a);
    ASSERT_TRUE(bob.Send(28, Member::Join(1000)));
    auto info = bob.Next(17);
    ASSERT_TRUE(info);
    EXPECT_EQ(Items(*info->m_data).substr(0, 70), "s:Loopback games b:e8030000 b:00000000 b:00000000 b:00000000 b:0100000");
    auto self = bob.Next(31);
    ASSERT_TRUE(self);
    EXPECT_EQ(Items(*self->m_data).substr(0, 16), "s:bob b:e8030000");
    ASSERT_TRUE(ProxySessionSend_JoinSession(1000, "", "1.0", 0));
    EXPECT_TRUE(a.Pump([&] {
        return a.Saw("OnJoinNew 'bob' 1000 0 '127.0.0.1' '127.0.0.1'") &&
               a.Saw("OnJoinNew 'ann' 1000 0 '127.0.0.1' '127.0.0.1'");
    }));
    EXPECT_EQ(a.service.SessionMembers(1000), (std::vector<std::string>{"ann", "bob"}));
    auto ann = bob.Next(31);
    ASSERT_TRUE(ann);
    EXPECT_EQ(Items(*ann->m_data).substr(0, 16), "s:ann b:e8030000");
    ASSERT_TRUE(bob.Send(32, Member::Group(1000)));
    EXPECT_TRUE(a.Pump([&] { return a.Saw("OnJoinLeave 'bob' 1000"); }));
    EXPECT_EQ(a.service.SessionMembers(1000), std::vector<std::string>{"ann"});
}
