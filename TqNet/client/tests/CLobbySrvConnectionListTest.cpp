/*
 * Drives the lobby-server connection list by hand and checks the messages it hands back and the
 * state of its server records. A request goes straight out when its server is logged in, is held
 * while a known server is still being joined, and is answered at once by a made-up reply when the
 * server is unknown. Record state 1 means that a join has begun and 2 that the server is logged
 * in; a failure puts it back to 0. Engine moves connects, losses and timeouts on, and Drain then
 * empties the list in the order a caller would see.
 */
#include "client/CLobbySrvConnectionList.h"

#include "LobbyTestKit.h"

#include <gtest/gtest.h>

using namespace lobbytest;
using proxytest::Items;

namespace {
// Every message GetMessage hands out, as "source: items".
std::vector<std::string> Drain(CLobbySrvConnectionList& list)
{
    std::vector<std::string> out;
    // GetMessage passes ownership to the caller and returns null once nothing is left, so the loop
    // both empties the list and frees each message. A second Drain shows only what has arrived
    // since.
    while (CCurMessage* m = list.GetMessage()) {
        out.push_back(std::to_string(m->m_source) + ": " + Items(*m->m_data));
        delete m;
    }
    return out;
}
} // namespace

TEST(CLobbySrvConnectionList, RequestForAnUnknownServerIsAnsweredAtOnce)
{
    CLobbySrvConnectionList list(nullptr);
    // The answer wraps the request number 23, then the error 19, then the group 100. Only the
    // first item of the request payload comes back, so "pw" is not echoed.
    EXPECT_FALSE(list.SendToLobbySrv(100, 7, 23, 2, L({100, "pw"})));
    EXPECT_FALSE(list.SendToLobbySrv(100, 7, 24, 2, L({100})));
    // Each request keeps its own answer.
    EXPECT_EQ(Drain(list), (std::vector<std::string>{"7: s:39 l(s:23 l(s:19 s:100))", "7: s:39 l(s:24 l(s:19 s:100))"}));
    EXPECT_TRUE(list.m_pendingRequests.empty());
}

TEST(CLobbySrvConnectionList, HeldRequestsGoOutInOrderAfterTheLogin)
{
    proxytest::Peer router;
    CLobbySrvConnectionList list(&router.connection);
    // The alias goes out cut to 15 characters, so the login below carries alice-with-a-lo.
    list.SetTexts("alice-with-a-long-alias", "10.0.0.2", "255.0.0.0");
    ASSERT_TRUE(list.AddGroup(100, 7));
    ASSERT_TRUE(list.SendToLobbySrv(100, 7, 23, 2, L({100})));
    // Group 1000 was never added, yet its request is accepted, because holding depends on server 7
    // being known.
    ASSERT_TRUE(list.SendToLobbySrv(1000, 7, 24, 2, L({1000})));
    // One join request for both.
    auto join = router.Next();
    ASSERT_TRUE(join);
    EXPECT_EQ(join->m_type, clLobbyMsg);
    EXPECT_EQ(join->m_destination, clKindRouter);
    EXPECT_EQ(Items(*join->m_payload), "s:3 l(s:7)");
    EXPECT_EQ(list.Find(7)->m_state, 1);
    EXPECT_EQ(list.m_pendingRequests.size(), 2u);
    // A second request while the join is under way is only held.
    ASSERT_TRUE(list.SendToLobbySrv(100, 7, 14, 2, L({100})));
    // Taken out again so that the first two requests are all that the login releases.
    list.m_pendingRequests.DeleteLast();

    ServerPeer server(list, 7, false);
    ASSERT_TRUE(server.login);
    EXPECT_EQ(server.login->m_type, clLobbyServerLogin);
    EXPECT_EQ(server.login->m_destination, clKindLobbyServer);
    EXPECT_EQ(Items(*server.login->m_payload), "s:alice-with-a-lo s:1 s:10.0.0.2 s:255.0.0.0");
    EXPECT_EQ(list.Find(7)->m_state, 1); // until the login is answered
    EXPECT_TRUE(list.LoginSucceeded(7));
    EXPECT_EQ(list.Find(7)->m_state, 2);
    auto first = server.Next(), second = server.Next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Items(*first->m_payload), "s:23 l(s:100)");
    EXPECT_EQ(Items(*second->m_payload), "s:24 l(s:1000)");
    // Releasing a held request also removes it, so nothing is sent twice.
    EXPECT_FALSE(server.Next(100));
    EXPECT_TRUE(list.m_pendingRequests.empty());
    // Now sent straight away.
    EXPECT_TRUE(list.SendToLobbySrv(100, 7, 8, 2, L({100})));
    auto third = server.Next();
    ASSERT_TRUE(third);
    EXPECT_EQ(Items(*third->m_payload), "s:8 l(s:100)");
    EXPECT_TRUE(list.SendToAll(6, 2, L({6})));
    auto all = server.Next();
    ASSERT_TRUE(all);
    EXPECT_EQ(Items(*all->m_payload), "s:6 l(s:6)");
    // A login answer for a server without a record is reported as false.
    EXPECT_FALSE(list.LoginSucceeded(99));
}

TEST(CLobbySrvConnectionList, LoginFailureAnswersEveryHeldRequest)
{
    // Without a router no join can leave, but requests for known servers are still accepted and
    // held.
    CLobbySrvConnectionList list(nullptr);
    list.AddGroup(100, 7);
    list.AddGroup(200, 8);
    for (int32_t number : {23, 24, 14}) ASSERT_TRUE(list.SendToLobbySrv(100, 7, number, 2, L({100})));
    ASSERT_TRUE(list.SendToLobbySrv(200, 8, 23, 2, L({200})));
    // Only server 7's requests are answered, in the order they were held and with 45 in the error
    // place. Its record stays and falls back to state 0.
    list.LoginFailed(7, 45);
    EXPECT_EQ(list.Find(7)->m_state, 0);
    EXPECT_EQ(list.m_pendingRequests.size(), 1u); // server 8's
    EXPECT_EQ(Drain(list), (std::vector<std::string>{"7: s:39 l(s:23 l(s:45 s:100))", "7: s:39 l(s:24 l(s:45 s:100))",
                                                      "7: s:39 l(s:14 l(s:45 s:100))"}));
    list.LoginFailed(99, 1); // unknown: nothing
    EXPECT_TRUE(Drain(list).empty());
}

TEST(CLobbySrvConnectionList, ConnectOnlyFromTheJoinState)
{
    CLobbySrvConnectionList list(nullptr);
    const std::string longAddress(200, '1');
    // Unknown: the record is made, state 0, so nothing is opened.
    EXPECT_FALSE(list.ConnectLobbySrv(7, longAddress.c_str(), 4000, 1));
    EXPECT_EQ(std::string(list.Find(7)->m_address), std::string(128, '1'));
    EXPECT_EQ(list.Find(7)->m_port, 4000);
    // State 2 refuses too, yet the port still changes from 4000 to 4001.
    list.m_servers[7].m_state = 2;
    EXPECT_FALSE(list.ConnectLobbySrv(7, "127.0.0.1", 4001, 1));
    EXPECT_EQ(list.Find(7)->m_port, 4001);
    EXPECT_FALSE(list.IsConnecting(7));
    // Adding an existing id fails, and updating a missing one fails rather than creating it.
    EXPECT_TRUE(list.AddLobbySrv(9, "a", 1));
    EXPECT_FALSE(list.AddLobbySrv(9, "b", 2));
    EXPECT_FALSE(list.UpdateLobbySrv(10, "c", 3));
}

TEST(CLobbySrvConnectionList, FailedConnectAnswersHeldRequestsWithoutWaiting)
{
    proxytest::LocalOnly local;
    loopback::FakeClock clock;
    CLobbySrvConnectionList list(nullptr);
    list.AddGroup(100, 7);
    list.SendToLobbySrv(100, 7, 23, 2, L({100}));
    // Connecting is allowed only from state 1, and with no router to join through the test sets it
    // directly.
    list.m_servers[7].m_state = 1;
    // Nothing listens there: the connect comes back refused on a later pass.
    ASSERT_TRUE(list.ConnectLobbySrv(7, "127.0.0.1", proxytest::FreePort(), 1));
    EXPECT_TRUE(list.IsConnecting(7));
    // The connect does not block: the call above returned true and Engine finds the refusal later,
    // so the check has to keep pumping.
    ASSERT_TRUE(proxytest::PumpUntil([&] {
        list.Engine();
        return !list.IsConnecting(7);
    }));
    EXPECT_NE(list.LastConnectError(7), 0);
    EXPECT_EQ(list.Find(7)->m_state, 0);
    // Held request 23 is answered with error 16, the same number that the other two failed
    // attempts below give.
    EXPECT_EQ(Drain(list), (std::vector<std::string>{"7: s:39 l(s:23 l(s:16 s:100))"}));

    // A host that never answers is given up once the connect wait has passed
    // on the clock (an unreachable network fails at once, the same way).
    list.SendToLobbySrv(100, 7, 24, 2, L({100}));
    list.m_servers[7].m_state = 1;
    // Both outcomes lead to the same answer, so the branch keeps the test independent of the
    // machine's network. One millisecond past clConnectWaitMs is enough for the second Engine call
    // to give up.
    if (list.ConnectLobbySrv(7, "192.0.2.1", 9, 1)) {
        EXPECT_EQ(list.LastConnectError(7), 0); // the attempt starts clean
        list.Engine();
        clock.Advance(clConnectWaitMs + 1);
        list.Engine();
    }
    EXPECT_FALSE(list.IsConnecting(7));
    EXPECT_EQ(Drain(list), (std::vector<std::string>{"7: s:39 l(s:24 l(s:16 s:100))"}));

    // An unresolvable address fails at once.
    list.SendToLobbySrv(100, 7, 8, 2, L({100}));
    list.m_servers[7].m_state = 1;
    EXPECT_FALSE(list.ConnectLobbySrv(7, "", 4000, 1));
    EXPECT_EQ(Drain(list), (std::vector<std::string>{"7: s:39 l(s:8 l(s:16 s:100))"}));

    // The next attempt reports only its own error.
    ServerPeer peer(list, 7);
    EXPECT_EQ(list.LastConnectError(7), 0);
    EXPECT_TRUE(list.IsLoggedIn(7));
}

TEST(CLobbySrvConnectionList, LostServerReportsItsGroupsAndItsLoss)
{
    // Each group yields its own 55 notice with group and server number, in the order added. The
    // closing 18 notice appears only if the server was logged in (state 2).
    struct Row {
        uint8_t state;
        std::vector<std::string> replies;
    } rows[] = {
        {2, {"7: s:55 l(s:7 s:7)", "7: s:55 l(s:9 s:7)", "7: s:18 l(s:7)"}},
        {1, {"7: s:55 l(s:7 s:7)", "7: s:55 l(s:9 s:7)"}},
    };
    for (const Row& row : rows) {
        CLobbySrvConnectionList list(nullptr);
        list.AddGroup(7, 7);
        list.AddGroup(9, 7);
        list.AddGroup(9, 7); // once only
        list.m_servers[7].m_state = row.state;
        // The notices outlive the record they are about. A second call finds no record and returns
        // false.
        EXPECT_TRUE(list.LobbySrvLost(7));
        EXPECT_FALSE(list.IsKnown(7));
        EXPECT_EQ(Drain(list), row.replies) << int(row.state);
        EXPECT_FALSE(list.LobbySrvLost(7));
    }
    // A request held for a lost server is answered, not kept.
    CLobbySrvConnectionList list(nullptr);
    list.AddGroup(100, 8);
    list.SendToLobbySrv(100, 8, 23, 2, L({100}));
    // The group notice comes first, then the held request is answered with error 19, as for an
    // unknown server.
    list.AllLobbySrvLost();
    EXPECT_TRUE(list.m_pendingRequests.empty());
    EXPECT_EQ(Drain(list), (std::vector<std::string>{"8: s:55 l(s:100 s:8)", "8: s:39 l(s:23 l(s:19 s:100))"}));
}

TEST(CLobbySrvConnectionList, MadeUpRepliesComeBeforeWhatServersSent)
{
    CLobbySrvConnectionList list(nullptr);
    ServerPeer peer(list, 7);
    peer.Send(clLobbyMsg, L({65, L({100})}));
    // Waits until the server's message sits in the receive queue without taking it, so that both
    // sources hold something when Drain starts. Otherwise the order check would prove nothing.
    ASSERT_TRUE(proxytest::PumpUntil([&] {
        list.Engine();
        return list.FindById(7)->m_endpoint->m_rcv.m_count > 0;
    }));
    list.SendToLobbySrv(5, 99, 23, 2, L({5}));
    EXPECT_EQ(Drain(list), (std::vector<std::string>{"99: s:39 l(s:23 l(s:19 s:5))", "7: s:65 l(s:100)"}));
}

TEST(CLobbySrvConnectionList, IdleAndEmptyRulesRunOnTheClock)
{
    loopback::FakeClock clock;
    CLobbySrvConnectionList list(nullptr);
    // The first call on an empty list starts the idle time, which must exceed 5000 ms: at 5000 the
    // list still runs, at 5001 Engine returns false.
    EXPECT_TRUE(list.Engine());
    clock.Advance(5000);
    EXPECT_TRUE(list.Engine());
    clock.Advance(1);
    EXPECT_FALSE(list.Engine());
    EXPECT_FALSE(list.Engine()); // on every call until something is there
    list.AddGroup(1, 7);
    EXPECT_TRUE(list.Engine());
    // Zero means that no idle time is running.
    EXPECT_EQ(list.m_idleSinceMs, 0);

    // A logged-in server without groups is dropped after more than 30 s.
    ServerPeer peer(list, 8);
    EXPECT_TRUE(list.Engine());
    const int64_t since = list.Find(8)->m_emptySinceMs;
    EXPECT_NE(since, 0);
    clock.Advance(30000);
    EXPECT_TRUE(list.Engine());
    EXPECT_TRUE(list.FindById(8));
    clock.Advance(1);
    // At 30001 ms the connection is closed but the record stays, back at state 0. Engine still
    // returns true, since the list itself is not idle.
    EXPECT_TRUE(list.Engine());
    EXPECT_FALSE(list.FindById(8));
    EXPECT_EQ(list.Find(8)->m_state, 0);
    EXPECT_EQ(list.Find(8)->m_emptySinceMs, 0);
    // Server 7 (groups, not logged in) is never dropped that way.
    EXPECT_TRUE(list.IsKnown(7));
}

TEST(CLobbySrvConnectionList, RequestToAnEmptyServerRestartsItsEmptyTime)
{
    loopback::FakeClock clock;
    CLobbySrvConnectionList list(nullptr);
    ServerPeer peer(list, 8);
    list.Engine();
    clock.Advance(20000);
    // The request sets the empty time back to 0. The clock moves 40000 ms in all, over the 30000
    // limit, but only 20000 of them fall after the restart, so the connection stays.
    EXPECT_TRUE(list.SendToLobbySrv(1, 8, 23, 2, L({1})));
    EXPECT_EQ(list.Find(8)->m_emptySinceMs, 0);
    list.Engine();
    clock.Advance(20000);
    list.Engine();
    EXPECT_TRUE(list.FindById(8));
}

TEST(CLobbySrvConnectionList, DeadConnectionIsLostAndTheOthersKeepBeingPumped)
{
    CLobbySrvConnectionList list(nullptr);
    ServerPeer first(list, 7);
    ServerPeer second(list, 9);
    list.AddGroup(100, 7);
    // The close comes from the server's side, so the list learns of it only through Engine.
    first.server.Disconnect(first.id);
    ASSERT_TRUE(proxytest::PumpUntil([&] {
        list.Engine();
        return !list.IsKnown(7);
    }));
    EXPECT_TRUE(list.FindById(9));
    // The group notice precedes the loss notice, and server 9, still connected, adds nothing.
    EXPECT_EQ(Drain(list), (std::vector<std::string>{"7: s:55 l(s:100 s:7)", "7: s:18 l(s:7)"}));
    EXPECT_TRUE(list.DisconnectLobbySrv(9));
    EXPECT_FALSE(list.DisconnectLobbySrv(9)); // no connection left
    EXPECT_FALSE(list.DisconnectLobbySrv(42));
}
