/*
 * Tests the proxy client's main connection: connecting, sorting incoming messages into the login
 * and friends queues, and the exported entry points. An engine call reads and routes what has come
 * in and handles queued messages within its budget, so a budget of 0 shows the routing alone. An
 * answer is routed by the request number it carries, the other messages by their own type.
 */
#include "client/ProxyClient.h"

#include "ProxyTestPeer.h"

#include <gtest/gtest.h>

using namespace proxytest;

namespace {
// The callback is a plain function without context, so the count is global and Connected resets
// it.
int g_logins = 0;
void CountLogin(uint8_t, int32_t) { ++g_logins; }

// A client whose main connection is a loopback peer.
struct Connected {
    Connected() : server(clConnectFlagTCP, 0, 1, 4, 180)
    {
        port = uint16_t(server.ReservePorts(FreePort(), 1));
        EXPECT_TRUE(client.ConnectProxy("127.0.0.1", port));
        PumpUntil([&] { return (id = server.Accept()) != 0; });
        g_logins = 0;
        client.m_login->Register(&clLoginCB::SetOnLogin, &CountLogin);
    }
    void Send(uint8_t type, const clDataList& payload)
    {
        server.SendMessage(id, type, 1, 4, payload);
        server.EngineAll();
    }
    LocalOnly local;
    clConnectList server;
    uint16_t port = 0;
    int id = 0;
    CProxyClient client;
};

clDataList ReplyList(uint8_t request)
{
    clDataList l;
    l.AddBinary(&request, 1);
    return l;
}
} // namespace

TEST(CProxyClient, EnginesNeedTheProxyAndMatchResultsFollowTheirRules)
{
    CProxyClient client;
    // Constructing a client makes it the one that Instance returns.
    EXPECT_EQ(CProxyClient::Instance(), &client);
    EXPECT_FALSE(client.LoginEngine(500, 800));
    EXPECT_FALSE(client.FriendsEngine(500, 800));
    EXPECT_FALSE(client.DisconnectProxy());
    EXPECT_FALSE(client.ConnectFriends(0, 0));
    EXPECT_FALSE(client.ConnectProxy("127.0.0.1", FreePort())); // refused: connection freed
    EXPECT_EQ(client.m_proxy, nullptr);
    EXPECT_FALSE(client.ClearMatchResult());
    EXPECT_FALSE(client.SetMatchResult("bob", 1, 2));
    EXPECT_TRUE(client.InitMatchResults(7));
    // A second Init is refused while results exist, and the first match id, 7, stays.
    EXPECT_FALSE(client.InitMatchResults(8));
    EXPECT_EQ(client.m_matchResults->m_matchId, 7u);
    EXPECT_TRUE(client.SetMatchResult("bob", 1, 2));
    EXPECT_TRUE(client.ClearMatchResult());
    // Both texts are cut: the alias from 20 characters to 15, the version from 40 to 32.
    client.LoginRouter("an-alias-of-twenty-c", "pw", std::string(40, 'v').c_str(), 0);
    EXPECT_STREQ(client.m_alias, "an-alias-of-twe");
    EXPECT_EQ(std::string(client.m_version), std::string(32, 'v'));
}

TEST(CProxyClient, RoutingByKeyAndZeroBudgetQueuesWithoutHandling)
{
    Connected c;
    c.Send(38, ReplyList(102));       // login queue
    c.Send(38, ReplyList(78));        // friends queue
    c.Send(74, clDataList());         // friends notice
    c.Send(209, clDataList());        // lobby: not run here, deleted
    c.Send(120, clDataList());        // no service: deleted
    // One login answer and two friends messages make up the 3; the lobby message and the type
    // without a service must not add to it.
    ASSERT_TRUE(PumpUntil([&] {
        c.client.LoginEngine(500, 0);
        return c.client.m_loginQueue->Count() + c.client.m_friendsQueue.Count() == 3;
    }));
    EXPECT_EQ(g_logins, 0);
    EXPECT_EQ(c.client.m_loginQueue->PeekType(), 102);
    EXPECT_EQ(c.client.m_friendsQueue.PeekType(), 78);
    EXPECT_TRUE(c.client.LoginEngine(500, 800));
    EXPECT_EQ(g_logins, 1);
    // The friends service has no queue before its login: the engine drops, never spins.
    EXPECT_TRUE(c.client.FriendsEngine(500, 800));
    EXPECT_EQ(c.client.m_friendsQueue.Count(), 0u);
}

TEST(CProxyClient, ModifyUserAnswerTakesTheNextOneWithIt)
{
    Connected c;
    c.Send(38, ReplyList(98));
    c.Send(39, ReplyList(98));
    c.Send(38, ReplyList(102));
    // All three are queued before any is handled, so the pairing below does not depend on arrival
    // times.
    ASSERT_TRUE(PumpUntil([&] {
        c.client.LoginEngine(500, 0);
        return c.client.m_loginQueue->Count() == 3;
    }));
    c.client.LoginEngine(500, 800);
    // The first 98 removes the second with it, and the login answer 102 behind them is still
    // handled once.
    EXPECT_EQ(c.client.m_loginQueue->Count(), 0u);
    EXPECT_EQ(g_logins, 1);
}

TEST(CProxyClient, EntryPointsCreateOnceAndDestroyTwice)
{
    ASSERT_TRUE(ProxyCreate());
    CProxyClient* first = ProxyInstance();
    ASSERT_NE(first, nullptr);
    // A repeated create succeeds but keeps the existing client.
    EXPECT_TRUE(ProxyCreate());
    EXPECT_EQ(ProxyInstance(), first);
    EXPECT_TRUE(ProxyLoginSet_OnLogin(&CountLogin));
    EXPECT_TRUE(ProxyLoginSet_OnLogin(nullptr));
    EXPECT_FALSE(ProxyLoginSend_JoinWaitModule()); // no connection yet
    EXPECT_TRUE(ProxyDestroy());
    EXPECT_EQ(ProxyInstance(), nullptr);
    // Destroying with no instance left also succeeds.
    EXPECT_TRUE(ProxyDestroy());
}
