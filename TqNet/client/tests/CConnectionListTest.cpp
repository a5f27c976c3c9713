/*
 * Runs the connection list against a real service server on loopback: adding and removing by id,
 * sending to one or to all, taking messages in turn and noticing a dead connection. Each Add opens
 * a TCP connection that the server then accepts, and the tests pump both sides until the expected
 * state is reached, because loopback traffic also takes time to arrive.
 */
#include "client/CConnectionList.h"

#include "connection/clConnectList.h"
#include "connection/tests/Loopback.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace loopback;

namespace {

// A service server on loopback.
struct Server {
    Server() : list(clConnectFlagTCP, 0, 1, 4, 180) { port = uint16_t(list.ReservePorts(FreePort(), 1)); }
    // Waits for the next client and returns the server's id for it. The id stays 0 if the pump
    // ends without one.
    int AcceptOne()
    {
        int id = 0;
        PumpUntil([&] { return (id = list.Accept()) != 0; });
        return id;
    }
    clConnectList list;
    uint16_t port;
};

} // namespace

TEST(CConnectionList, AddKeepsIdOrderAndRefusesDuplicates)
{
    LocalOnly local;
    Server server;
    CConnectionList list;
    // The ids are added out of order on purpose, so that the 2, 5, 9 found below shows the list
    // sorting them. The user value is ten times the id.
    for (uint32_t id : {5u, 2u, 9u}) {
        ASSERT_TRUE(list.Add("127.0.0.1", server.port, 12, 0, id, id * 10));
        server.AcceptOne();
    }
    EXPECT_FALSE(list.Add("127.0.0.1", server.port, 12, 0, 5, 0));
    std::vector<uint32_t> ids;
    for (CConnection* c : list) ids.push_back(c->m_id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 5, 9}));
    EXPECT_EQ(list.FindById(9)->m_userValue, 90u);
    EXPECT_STREQ(list.FindById(9)->m_address, "127.0.0.1");
    EXPECT_EQ(list.FindById(4), nullptr);
    EXPECT_FALSE(list.RemoveById(4));
    EXPECT_TRUE(list.RemoveById(5));
    EXPECT_EQ(list.size(), 2u);
    // 0 means that no connection is dead.
    EXPECT_EQ(list.FirstDeadId(), 0u);
    char address[132] = "";
    list.GetLocalAddress(address);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_TRUE(list.DisconnectAll());
    EXPECT_TRUE(list.empty());
}

TEST(CConnectionList, RefusedAddCreatesNothingAndEmptyListRules)
{
    CConnectionList list;
    EXPECT_FALSE(list.Add("127.0.0.1", FreePort(), 12, 0, 1, 0));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.FirstDeadId(), 0u);
    clDataList payload;
    // Sending to all of an empty list succeeds because no send can fail, while sending to one id
    // needs that connection to exist.
    EXPECT_TRUE(list.SendToAll(20, 12, payload));
    EXPECT_FALSE(list.SendToId(1, 20, 12, payload));
    EXPECT_EQ(list.Receive(), nullptr);
}

TEST(CConnectionList, ReceiveTakesOneMessagePerConnectionInTurn)
{
    LocalOnly local;
    Server server;
    CConnectionList list;
    int serverIds[3];
    for (uint32_t id = 1; id <= 3; ++id) {
        ASSERT_TRUE(list.Add("127.0.0.1", server.port, 12, 0, id, 0));
        serverIds[id - 1] = server.AcceptOne();
    }
    for (int n = 0; n < 2; ++n)
        for (int c = 0; c < 3; ++c) {
            clDataList payload;
            // The tag holds the connection's id in the tens and the message number in the units:
            // the second message for id 2 is 21, and 21 / 10 gives back its source.
            const int32_t tag = (c + 1) * 10 + n;
            payload.AddNumber(tag);
            server.list.SendMessage(serverIds[c], 24, 1, 4, payload);
        }
    // Let every connection hold both its messages before the first Receive.
    ASSERT_TRUE(PumpUntil([&] {
        server.list.EngineAll();
        int held = 0;
        for (CConnection* c : list) {
            // Called for its work on the socket, not for its answer: arrived messages have to be
            // in the receive queue before the next line counts them.
            c->IsConnected();
            held += c->m_endpoint->m_rcv.m_count;
        }
        return held == 6;
    }));
    std::vector<int> order;
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<CCurMessage> m(list.Receive());
        ASSERT_TRUE(m);
        int32_t tag = 0;
        m->m_data->GetNumber(tag, 0);
        order.push_back(tag);
        EXPECT_EQ(m->m_source, uint32_t(tag / 10));
    }
    // One message from each connection, then the second round. Draining a connection first would
    // give 10, 11, 20 instead.
    EXPECT_EQ(order, (std::vector<int>{10, 20, 30, 11, 21, 31}));
    EXPECT_EQ(list.Receive(), nullptr);
}

TEST(CConnection, SendReachesTheServerAndDeadConnectionIsReported)
{
    LocalOnly local;
    Server server;
    CConnectionList list;
    ASSERT_TRUE(list.Add("127.0.0.1", server.port, 12, 30, 7, 0));
    const int sid = server.AcceptOne();
    clDataList payload;
    payload.AddString("hello");
    ASSERT_TRUE(list.SendToId(7, 102, 1, payload));
    std::unique_ptr<clMessage> m;
    ASSERT_TRUE(PumpUntil([&] {
        // The result is ignored here; the call keeps the client side working while the server
        // waits for the message.
        list.FirstDeadId();
        server.list.EngineAll();
        int from;
        m.reset(server.list.GetTCPMessage(from));
        return m != nullptr;
    }));
    auto* tq = static_cast<clTqMessage*>(m.get());
    EXPECT_EQ(tq->m_type, 102);
    EXPECT_EQ(tq->m_source, 4);
    EXPECT_EQ(tq->m_destination, 1);

    server.list.Disconnect(sid);
    // The close takes time to reach the client, so the list is asked until it reports id 7.
    EXPECT_TRUE(PumpUntil([&] { return list.FirstDeadId() == 7; }));

    // A connection that was never opened must answer each call with a plain refusal.
    CConnection idle;
    EXPECT_FALSE(idle.IsConnected());
    EXPECT_FALSE(idle.Send(1, 1, payload));
    EXPECT_EQ(idle.Receive(), nullptr);
}
