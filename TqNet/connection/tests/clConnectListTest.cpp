#include "connection/clConnectList.h"

#include "Loopback.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <set>

using namespace loopback;

namespace {

constexpr uint8_t kTcpUdp = clConnectFlagTCP | clConnectFlagUDP;

int ReserveSomewhere(clConnectList& list)
{
    return list.ReservePorts(FreePort(), clConnectList::SearchPorts);
}

// Pumps both ends until the server has accepted one client; returns its id.
int AcceptOne(clConnectList& server)
{
    int id = 0;
    PumpUntil([&] { return (id = server.Accept()) != 0; });
    return id;
}

std::unique_ptr<clMessage> NextAtServer(clConnectList& server, clConnectElem& client, int& id, int& channel)
{
    std::unique_ptr<clMessage> m;
    PumpUntil([&] {
        client.Engine();
        server.EngineAll();
        m.reset(server.GetMessage(id, channel));
        return m != nullptr;
    });
    return m;
}

} // namespace

TEST(clConnectList, ReservePortsModes)
{
    LocalOnly local;
    clConnectList none(0, 0, 2, 4, 0);
    EXPECT_EQ(none.ReservePorts(4000, 1), -1); // no TCP server

    clConnectList a(kTcpUdp, 0, 2, 4, 0);
    const int p = ReserveSomewhere(a);
    ASSERT_GT(p, 0);
    EXPECT_NE(a.m_udp->m_socket.m_handle, INVALID_SOCKET);

    // Exact mode on a taken pair fails; search mode skips to the next free pair.
    clConnectList b(kTcpUdp, 0, 2, 4, 0);
    EXPECT_EQ(b.ReservePorts(p, clConnectList::ExactPorts), -1);
    clConnectList c(kTcpUdp, 0, 2, 4, 0);
    const int q = c.ReservePorts(p, clConnectList::SearchPorts);
    EXPECT_GT(q, p); // TCP on p + 1 is free: only UDP holds that number

    // With the UDP port above taken, search releases T and goes on from U + 1.
    clUDPProtocol blocker;
    const uint16_t t = FreePort();
    if (blocker.OpenServer(uint16_t(t + 1))) {
        clConnectList d(kTcpUdp, 0, 2, 4, 0);
        EXPECT_EQ(d.ReservePorts(t, clConnectList::ExactPorts), -1);
        clConnectList e(kTcpUdp, 0, 2, 4, 0);
        const int r = e.ReservePorts(t, clConnectList::SearchPorts);
        EXPECT_GE(r, t + 2);
    }

    clConnectList f(kTcpUdp, 0, 2, 4, 0);
    EXPECT_EQ(f.ReservePorts(65535, clConnectList::ExactPorts), -1); // no UDP port above it
    EXPECT_EQ(f.ReservePorts(0, clConnectList::SearchPorts), -1);
    EXPECT_EQ(f.ReservePorts(70000, clConnectList::SearchPorts), -1);
}

TEST(clConnectList, SearchWrapsFromTheTopPort)
{
    LocalOnly local;
    clTCPServer top;
    if (!top.Listen(65535)) GTEST_SKIP() << "port 65535 is in use here";
    clConnectList list(clConnectFlagTCP, 0, 2, 4, 0);
    const int p = list.ReservePorts(65535, clConnectList::SearchPorts);
    EXPECT_GE(p, 1025);
    EXPECT_LT(p, 65535);
}

TEST(clConnectList, ExchangesFramesWithAClientElement)
{
    LocalOnly local;
    clConnectList server(clConnectFlagTCP, 0, 2, 4, 180);
    const int port = ReserveSomewhere(server);
    ASSERT_GT(port, 0);
    clConnectElem client(clConnectFlagTCP, 30, 4, 2, 180);
    ASSERT_TRUE(client.Connect("127.0.0.1", unsigned(port), 0));
    const int id = AcceptOne(server);
    ASSERT_NE(id, 0);
    char address[129];
    ASSERT_TRUE(server.GetAddress(id, address));
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_FALSE(server.GetAddress(id + 1000, address));

    for (int i = 0; i < 50; ++i) {
        clDataList payload;
        payload.AddNumber(i);
        std::string big(size_t(i * 997 % 70000), 'q');
        payload.AddString(big.c_str());
        client.SendMessage(uint8_t(20 + i), 4, 2, payload);
    }
    for (int i = 0; i < 50; ++i) {
        int from = 0, channel = 0;
        auto m = NextAtServer(server, client, from, channel);
        ASSERT_TRUE(m) << i;
        EXPECT_EQ(from, id);
        EXPECT_EQ(channel, clChannelTCP);
        EXPECT_EQ(m->m_type, 20 + i);
    }

    clDataList reply;
    reply.AddString("back");
    ASSERT_TRUE(server.SendMessage(id, 38, 2, 4, reply));
    EXPECT_FALSE(server.SendMessage(id + 1000, 38, 2, 4, reply));
    std::unique_ptr<clMessage> m;
    ASSERT_TRUE(PumpUntil([&] {
        server.EngineAll();
        client.Engine();
        m.reset(client.GetMessage());
        return m != nullptr;
    }));
    EXPECT_EQ(m->m_type, 38);

    ASSERT_TRUE(server.Broadcast(clTqMessage(59, 0, 2, 4)));
    ASSERT_TRUE(PumpUntil([&] {
        server.EngineAll();
        client.Engine();
        m.reset(client.GetMessage());
        return m != nullptr;
    }));
    EXPECT_EQ(m->m_type, 59);
}

TEST(clConnectList, RawClientWithArbitrarySplitsAndPeerClose)
{
    LocalOnly local;
    clConnectList server(clConnectFlagTCP, 0, 2, 4, 180);
    const int port = ReserveSomewhere(server);
    const int raw = RawConnect(uint16_t(port));
    ASSERT_GE(raw, 0);
    const int id = AcceptOne(server);
    ASSERT_NE(id, 0);
    std::vector<uint8_t> stream;
    for (int i = 0; i < 100; ++i) {
        clDataList payload;
        payload.AddBinary(std::string(size_t(i * 31), char(i)).data(), uint32_t(i * 31));
        const auto f = EncodeMessage(clTqMessage(uint8_t(100 + i), 0, 4, 2, &payload));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    std::mt19937 gen(11);
    size_t at = 0;
    int got = 0;
    while (at < stream.size() || got < 100) {
        if (at < stream.size()) {
            const size_t n = std::min(stream.size() - at, size_t(gen() % 700 + 1));
            WriteAll(raw, stream.data() + at, n);
            at += n;
        }
        EXPECT_EQ(server.EngineAll(), 0);
        int from = 0;
        while (std::unique_ptr<clMessage> m{server.GetTCPMessage(from)}) {
            EXPECT_EQ(m->m_type, 100 + got);
            ++got;
        }
        if (at == stream.size() && got < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(raw);
    int removed = 0;
    ASSERT_TRUE(PumpUntil([&] { return server.EngineAll(removed); }));
    EXPECT_EQ(removed, id);
    EXPECT_TRUE(server.empty());
}

TEST(clConnectList, UdpHandshakeAndDatagramsByConnectId)
{
    LocalOnly local;
    TraceRecorder trace;
    clConnectList server(kTcpUdp, 0, 2, 4, 180);
    const int port = ReserveSomewhere(server);
    ASSERT_GT(port, 0);
    clConnectElem client(kTcpUdp, 0, 4, 2, 180);
    ASSERT_TRUE(client.Connect("127.0.0.1", unsigned(port), 0));
    EXPECT_EQ(client.m_peerUdpPort, port + 1);
    EXPECT_NE(client.m_ownConnectId, 0);
    const int id = AcceptOne(server);
    ASSERT_NE(id, 0);
    clConnectElem* serverSide = server[id];
    EXPECT_NE(serverSide->m_ownConnectId, 0);
    EXPECT_EQ(server.FindByConnectId(serverSide->m_ownConnectId), serverSide);

    // Both ends learn the other's id over TCP; the client's EVENT_UDPCONNECT
    // datagram tells the server its UDP port.
    ASSERT_TRUE(PumpUntil([&] {
        client.Engine();
        server.EngineAll();
        delete client.GetMessage();
        int from, channel;
        delete server.GetMessage(from, channel);
        return client.m_peerConnectId != 0 && serverSide->m_peerUdpPort != 0;
    }));
    EXPECT_EQ(client.m_peerConnectId, serverSide->m_ownConnectId);
    EXPECT_EQ(serverSide->m_peerConnectId, client.m_ownConnectId);
    EXPECT_TRUE(trace.Saw("Read UDPConnectID"));

    ASSERT_TRUE(client.SendGameMessage(1, 3, clFlagOverwrite, "abc", 3));
    int from = 0, channel = 0;
    auto m = NextAtServer(server, client, from, channel);
    ASSERT_TRUE(m);
    EXPECT_EQ(channel, clChannelUDP);
    EXPECT_EQ(from, id);
    auto* game = static_cast<clGameMessage*>(m.get());
    ASSERT_EQ(game->m_length, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(game->m_payload), 3), "abc");

    ASSERT_TRUE(server.IsUDPReady(id));
    ASSERT_TRUE(server.SendGameMessage(id, 5, 9, clFlagOverwrite, "xy", 2));
    std::unique_ptr<clMessage> back;
    ASSERT_TRUE(PumpUntil([&] {
        server.EngineAll();
        client.Engine();
        int ch = 0;
        back.reset(client.GetAnyMessage(ch));
        return back != nullptr;
    }));
    EXPECT_EQ(back->m_type, 5);

    // A datagram carrying another id is dropped and does not move the peer port.
    const uint16_t clientPort = [&] {
        uint32_t a;
        uint16_t p = 0;
        client.m_udp->m_socket.GetSockName(a, p);
        return p;
    }();
    const uint16_t before = client.m_peerUdpPort;
    uint8_t payload[5] = {uint8_t(client.m_ownConnectId + 1), uint8_t((client.m_ownConnectId + 1) >> 8), 0, 0, 'z'};
    const auto forged = EncodeMessage(clGameMessage(1, 1, clFlagOverwrite, payload, 5));
    clUDPProtocol stranger;
    ASSERT_TRUE(stranger.OpenClient(Loopback(), clientPort, 0, false));
    ASSERT_TRUE(stranger.SendTo(forged.data(), uint32_t(forged.size()), Loopback(), clientPort));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(client.ReadUDPMessage(), nullptr);
    EXPECT_EQ(client.m_peerUdpPort, before);
    EXPECT_TRUE(trace.Saw("Incorrect UDPConnectID"));

    // After Disconnect the former id finds nothing and its datagrams are dropped.
    const int former = serverSide->m_ownConnectId;
    ASSERT_TRUE(server.Disconnect(id));
    EXPECT_FALSE(server.Disconnect(id));
    EXPECT_EQ(server.FindByConnectId(former), nullptr);
    client.SendGameMessage(1, 3, clFlagOverwrite, "late", 4);
    client.Engine();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int any = 0;
    EXPECT_EQ(server.GetUDPMessage(any), nullptr);
}

TEST(clConnectList, AcceptedClientsGetDistinctConnectIds)
{
    LocalOnly local;
    clConnectList server(kTcpUdp, 0, 2, 4, 180);
    const int port = ReserveSomewhere(server);
    std::vector<int> raws;
    std::set<int> ids;
    for (int i = 0; i < 20; ++i) {
        raws.push_back(RawConnect(uint16_t(port)));
        const int id = AcceptOne(server);
        ASSERT_NE(id, 0);
        ids.insert(server[id]->m_ownConnectId);
    }
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(server.m_connectIds.size(), 20u);
    for (int r : raws) close(r);
}

TEST(clConnectList, DestructionWithPendingDatagramsTouchesNoFreedSocket)
{
    LocalOnly local;
    auto server = std::make_unique<clConnectList>(kTcpUdp, 0, 2, 4, 180);
    const int port = ReserveSomewhere(*server);
    clConnectElem client(kTcpUdp, 0, 4, 2, 180);
    ASSERT_TRUE(client.Connect("127.0.0.1", unsigned(port), 0));
    const int id = AcceptOne(*server);
    ASSERT_NE(id, 0);
    clConnectElem* serverSide = (*server)[id];
    ASSERT_TRUE(PumpUntil([&] {
        client.Engine();
        server->EngineAll();
        delete client.GetMessage();
        int from, channel;
        delete server->GetMessage(from, channel);
        return serverSide->m_peerUdpPort != 0 && serverSide->m_peerConnectId != 0;
    }));
    ASSERT_TRUE(server->SendGameMessage(id, 1, 2, clFlagOverwrite, "q", 1));
    EXPECT_EQ(serverSide->m_pendingUdp.size(), 1u);
    server.reset(); // the element's last pump must not use the list's freed socket
}

TEST(clConnectList, PortSearchEndsWhenNoPortCanBeOpened)
{
    // Bound to an address this machine does not have, no port can be listened
    // on: the search must give up with -1 instead of circling for ever.
    const uint32_t previous = clGetLocalAddressValue();
    clSetLocalAddressValue(clInetAddr("192.0.2.1"));
    clConnectList list(clConnectFlagTCP, 0, 2, 4, 0);
    EXPECT_EQ(list.ReservePorts(2000, clConnectList::SearchPorts), -1);
    EXPECT_EQ(list.m_server->m_error, WSAEADDRNOTAVAIL);
    clSetLocalAddressValue(previous);
}
