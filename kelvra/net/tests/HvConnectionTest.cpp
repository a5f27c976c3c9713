#include "net/HvConnection.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "NetTestUtil.h"
#include "net/HvDiscovery.h"
#include "net/HvSocketPort.h"

namespace {
const HvAddress kLoopUdp(HvAddress::kUdp, "127.0.0.1", 0);

std::string Text(const HvConnection& c)
{
    std::ostringstream out;
    out << c;
    return out.str();
}

HvAddress BoundAddress(HvConnection& c) { return c.GetPort()->GetLocalAddress(); }
} // namespace

TEST(HvConnection, SendFormMustMatchThePort)
{
    HvConnection udp(kLoopUdp, 253);
    ASSERT_TRUE(udp.IsOpen());
    HvPingMessage ping(1);
    EXPECT_FALSE(udp.Send(&ping));
    EXPECT_EQ(udp.GetLastError(), 7u);
    EXPECT_FALSE(udp.HasOutgoing());
    EXPECT_FALSE(udp.Send(kLoopUdp, nullptr));
    EXPECT_EQ(udp.GetLastError(), 15u);
    // Opening with the other kind keeps the port.
    EXPECT_FALSE(udp.OpenUDP(HvAddress(HvAddress::kTcpIp, "127.0.0.1", 1)));
    EXPECT_EQ(udp.GetLastError(), 10u);
    EXPECT_TRUE(udp.IsOpen());
    EXPECT_EQ(Text(udp), "HvConnection (-3)");
    HvReceivedPacket* none = nullptr;
    EXPECT_FALSE(udp.Receive(nullptr));
    EXPECT_FALSE(udp.Receive(&none));

    HvConnection noPort(5);
    EXPECT_FALSE(noPort.Send(&ping));
    EXPECT_EQ(noPort.GetLastError(), 4u);
}

TEST(HvConnection, DatagramsKeepTheirSourceAndFilterByHost)
{
    HvConnection a(kLoopUdp, 253);
    HvConnection b(kLoopUdp, 253);
    HvConnection outputOnly(kLoopUdp, 252);
    ASSERT_TRUE(a.IsOpen() && b.IsOpen() && outputOnly.IsOpen());
    const HvAddress toB = BoundAddress(b);
    const HvAddress toOutput = BoundAddress(outputOnly);
    HvPingMessage ping(42);
    ASSERT_TRUE(a.Send(toB, &ping));
    ASSERT_TRUE(a.Send(toOutput, &ping));
    // Only one datagram leaves per update: the second waits for the next.
    ASSERT_TRUE(nettest::PumpUntil(
        [&] {
            a.Update();
            b.Update();
            outputOnly.Update();
        },
        [&] { return b.HasPending() && !a.HasOutgoing(); }));
    nettest::PumpFor([&] { outputOnly.Update(); }, 20);
    EXPECT_FALSE(outputOnly.HasPending());
    HvReceivedPacket* r = nullptr;
    ASSERT_TRUE(b.Receive(&r));
    EXPECT_EQ(r->mSender, 253);
    ASSERT_NE(r->mSourceAddress, nullptr);
    EXPECT_EQ(*r->mSourceAddress, BoundAddress(a));
    delete r;

    // A filter on another host drops everything; the same host on any port passes.
    b.SetSenderFilter(HvAddress(HvAddress::kUdp, "10.255.0.1", 0));
    a.Send(toB, &ping);
    nettest::PumpFor(
        [&] {
            a.Update();
            b.Update();
        },
        30);
    EXPECT_FALSE(b.HasPending());
    b.SetSenderFilter(HvAddress(HvAddress::kUdp, "127.0.0.1", 1));
    a.Send(toB, &ping);
    EXPECT_TRUE(nettest::PumpUntil(
        [&] {
            a.Update();
            b.Update();
        },
        [&] { return b.HasPending(); }));
    EXPECT_NE(Text(b).find(", Filtering to only allow messages from UDP address of 127.0.0.1 Port 1"),
              std::string::npos);
    EXPECT_NE(Text(b).find(", (At least one message pending)"), std::string::npos);

    a.Send(toB, &ping);
    b.Close();
    b.Close();
    EXPECT_FALSE(b.HasPending());
    EXPECT_EQ(b.GetPort(), nullptr);
}

TEST(HvConnection, TcpOutputWaitsForTheConnectAndKeepsOrder)
{
    HvTCPListenPort listen(HvAddress(HvAddress::kTcpIp, "127.0.0.1", 0));
    ASSERT_TRUE(listen.IsValid());
    const uint16_t port = listen.GetLocalAddress().GetPort();
    HvConnection client(HvAddress(HvAddress::kTcpIp, "127.0.0.1", port), 255);
    ASSERT_TRUE(client.IsOpen());
    for (uint32_t i = 0; i < 50; ++i) {
        HvPingMessage m(i);
        ASSERT_TRUE(client.Send(&m));
    }
    const std::string text = Text(client);
    EXPECT_TRUE(text.find(", Connecting to TCP/IP address of 127.0.0.1 Port ") != std::string::npos ||
                text.find(", Connected to TCP/IP address of 127.0.0.1 Port ") != std::string::npos)
        << text;
    HvConnection* server = nullptr;
    ASSERT_TRUE(nettest::PumpUntil(
        [&] {
            client.Update();
            listen.Update();
            if (!server && listen.HasPending()) {
                HvTCPPort* p = nullptr;
                if (listen.AcceptConnection(&p, 4096, 4096)) server = new HvConnection(p, 7);
            }
            if (server) server->Update();
        },
        [&] { return server && !client.HasOutgoing() && server->HasPending(); }));
    uint32_t expected = 0;
    nettest::PumpUntil(
        [&] {
            client.Update();
            server->Update();
            HvReceivedPacket* r = nullptr;
            while (server->Receive(&r)) {
                EXPECT_EQ(r->mSender, 7);
                uint16_t id = 0;
                uint32_t stamp = 0;
                r->mPayload->Rewind();
                EXPECT_TRUE(r->mPayload->ReadU16(&id) && r->mPayload->ReadU32(&stamp));
                EXPECT_EQ(stamp, expected);
                ++expected;
                delete r;
            }
        },
        [&] { return expected == 50; });
    EXPECT_EQ(expected, 50u);
    delete server;
}
