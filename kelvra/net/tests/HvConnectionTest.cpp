#include "net/HvConnection.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "NetTestUtil.h"
#include "net/HvDiscovery.h"
#include "net/HvSocketPort.h"

namespace {
// Port 0 lets the system pick a free port, so several connections can be opened from this one
// constant. The port really in use is read back with BoundAddress.
const HvAddress kLoopUdp(HvAddress::kUdp, "127.0.0.1", 0);

std::string Text(const HvConnection& c)
{
    std::ostringstream out;
    out << c;
    return out.str();
}

// The connection must have a port: GetPort returns null after Close. The address is returned by
// value, so it can still be used once the connection has closed.
HvAddress BoundAddress(HvConnection& c) { return c.GetPort()->GetLocalAddress(); }
} // namespace

TEST(HvConnection, SendFormMustMatchThePort)
{
    HvConnection udp(kLoopUdp, 253);
    ASSERT_TRUE(udp.IsOpen());
    HvPingMessage ping(1);
    // A datagram needs a destination, so the form without an address is refused on a UDP port with
    // error 7, and nothing is queued.
    EXPECT_FALSE(udp.Send(&ping));
    EXPECT_EQ(udp.GetLastError(), 7u);
    EXPECT_FALSE(udp.HasOutgoing());
    // A null message is refused even with a usable address. The error is 15, the same as for a
    // message that does not fit the send stream.
    EXPECT_FALSE(udp.Send(kLoopUdp, nullptr));
    EXPECT_EQ(udp.GetLastError(), 15u);
    // Opening with the other kind keeps the port.
    EXPECT_FALSE(udp.OpenUDP(HvAddress(HvAddress::kTcpIp, "127.0.0.1", 1)));
    EXPECT_EQ(udp.GetLastError(), 10u);
    EXPECT_TRUE(udp.IsOpen());
    EXPECT_EQ(Text(udp), "HvConnection (-3)");
    HvReceivedPacket* none = nullptr;
    // Both calls report false: the first has nowhere to put a packet, the second has no packet
    // waiting.
    EXPECT_FALSE(udp.Receive(nullptr));
    EXPECT_FALSE(udp.Receive(&none));

    // Built without an address, the connection has no port. Error 4 tells this apart from error 7,
    // where there is a port of the wrong kind for the call.
    HvConnection noPort(5);
    EXPECT_FALSE(noPort.Send(&ping));
    EXPECT_EQ(noPort.GetLastError(), 4u);
}

TEST(HvConnection, DatagramsKeepTheirSourceAndFilterByHost)
{
    HvConnection a(kLoopUdp, 253);
    HvConnection b(kLoopUdp, 253);
    // Opened like b but with 252 in place of 253. It is bound and updated in the same way, yet a
    // datagram sent to it must never show up as pending.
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
    // The datagram has left a but may not have arrived yet. The extra updates give it time, so the
    // check below cannot pass just because it came too early.
    nettest::PumpFor([&] { outputOnly.Update(); }, 20);
    EXPECT_FALSE(outputOnly.HasPending());
    HvReceivedPacket* r = nullptr;
    ASSERT_TRUE(b.Receive(&r));
    EXPECT_EQ(r->mSender, 253);
    ASSERT_NE(r->mSourceAddress, nullptr);
    // Both ends use 253, so mSender cannot tell who sent the packet. The source address can, and
    // it includes the port the system chose for a.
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
    // Port 1 is not the port a sends from, so this packet gets through only because the filter
    // compares the host alone.
    b.SetSenderFilter(HvAddress(HvAddress::kUdp, "127.0.0.1", 1));
    a.Send(toB, &ping);
    EXPECT_TRUE(nettest::PumpUntil(
        [&] {
            a.Update();
            b.Update();
        },
        [&] { return b.HasPending(); }));
    // The filter's port is still printed, although it plays no part in the matching.
    EXPECT_NE(Text(b).find(", Filtering to only allow messages from UDP address of 127.0.0.1 Port 1"),
              std::string::npos);
    EXPECT_NE(Text(b).find(", (At least one message pending)"), std::string::npos);

    a.Send(toB, &ping);
    // b still holds the unread packet from the filter check, so Close has to drop it. The second
    // call shows that closing twice is allowed.
    b.Close();
    b.Close();
    EXPECT_FALSE(b.HasPending());
    EXPECT_EQ(b.GetPort(), nullptr);
}

TEST(HvConnection, DatagramKeepalivesAndSecondPacketsAreTaken)
{
    HvConnection b(kLoopUdp, 253);
    ASSERT_TRUE(b.IsOpen());
    sockaddr_in to{};
    ASSERT_TRUE(BoundAddress(b).ToSocketAddress(&to));
    // Plain sockets put exact bytes on the wire, which Send would frame itself. Neither is bound,
    // so the system gives each a port at its first sendto, and getsockname can report it only
    // after that.
    const int raw1 = socket(AF_INET, SOCK_DGRAM, 0);
    const int raw2 = socket(AF_INET, SOCK_DGRAM, 0);
    auto sendFrom = [&](int raw, std::vector<uint8_t> bytes) {
        // A failed ASSERT inside a lambda leaves the lambda, not the test, so the later steps
        // would still run.
        ASSERT_EQ(sendto(raw, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(bytes.size()));
    };
    // 1013 with a stamp: 42, length 6, F5 03, stamp.
    sendFrom(raw1, {0xC0, 0xDE, 0xF1, 0x11, 0x20});
    // The length 6 is two id bytes plus four stamp bytes, and F5 03 read low byte first is 0x03F5,
    // or 1013. This one datagram carries stamp 1, a lone 0x20 and stamp 2, so it gives two
    // packets. The 0x20 gives none, either here or alone in the datagram before.
    sendFrom(raw1, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 6, 0, 0xF5, 3, 1, 0, 0, 0, 0x20, 0x42, 6, 0, 0xF5, 3, 2, 0, 0, 0});
    sendFrom(raw2, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 6, 0, 0xF5, 3, 3, 0, 0, 0});
    std::vector<HvReceivedPacket*> got;
    EXPECT_TRUE(nettest::PumpUntil(
        [&] {
            b.Update();
            // One update can make several packets ready, so the queue is drained in a loop.
            HvReceivedPacket* r = nullptr;
            while (b.Receive(&r)) got.push_back(r);
        },
        [&] { return got.size() >= 3; }));
    ASSERT_EQ(got.size(), 3u);
    sockaddr_in from1{}, from2{};
    socklen_t len = sizeof from1;
    getsockname(raw1, reinterpret_cast<sockaddr*>(&from1), &len);
    len = sizeof from2;
    getsockname(raw2, reinterpret_cast<sockaddr*>(&from2), &len);
    // The first two packets shared a datagram from raw1 and the third came from raw2. The second
    // packet of a datagram must therefore carry the source as well.
    const uint16_t ports[3] = {ntohs(from1.sin_port), ntohs(from1.sin_port), ntohs(from2.sin_port)};
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NE(got[i]->mSourceAddress, nullptr);
        EXPECT_EQ(got[i]->mSourceAddress->GetPort(), ports[i]) << i;
        const uint8_t* p = got[i]->mPayload->GetData();
        // The payload starts with the two id bytes, so p[2] is the low byte of the stamp: 1, 2 and
        // 3 for i = 0, 1 and 2.
        EXPECT_EQ(p[2], i + 1) << i;
        delete got[i];
    }
    close(raw1);
    close(raw2);
}

TEST(HvConnection, AMessageLargerThanTheSendStreamIsRefused)
{
    HvConnection small(HvAddress(HvAddress::kUdp, "127.0.0.1", 0), 64, 64, 253);
    ASSERT_TRUE(small.IsOpen());
    // The host name alone takes 80 bytes, more than the 64 given as the stream size above.
    HvHostAnnounceMessage big(1, HvString(std::string(80, 'x').c_str()), HvAddress(), HvAddress(), HvAddress());
    EXPECT_FALSE(small.Send(BoundAddress(small), &big));
    EXPECT_EQ(small.GetLastError(), 15u);
    EXPECT_FALSE(small.HasOutgoing());
    HvPingMessage ping(1);
    // The refusal leaves no partial message behind, so a small one is still accepted afterwards.
    EXPECT_TRUE(small.Send(BoundAddress(small), &ping));
}

TEST(HvConnection, TcpOutputWaitsForTheConnectAndKeepsOrder)
{
    HvTCPListenPort listen(HvAddress(HvAddress::kTcpIp, "127.0.0.1", 0));
    ASSERT_TRUE(listen.IsValid());
    const uint16_t port = listen.GetLocalAddress().GetPort();
    HvConnection client(HvAddress(HvAddress::kTcpIp, "127.0.0.1", port), 255);
    ASSERT_TRUE(client.IsOpen());
    // These sends follow directly after opening, when the connect may still be under way. They
    // must be accepted and held until it completes.
    for (uint32_t i = 0; i < 50; ++i) {
        HvPingMessage m(i);
        ASSERT_TRUE(client.Send(&m));
    }
    const std::string text = Text(client);
    // The connect may or may not have finished by now, so either wording is right.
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
                // The accepted port goes to the new connection. The test deletes only the
                // connection, never the port.
                if (listen.AcceptConnection(&p, 4096, 4096)) server = new HvConnection(p, 7);
            }
            if (server) server->Update();
        },
        [&] { return server && !client.HasOutgoing() && server->HasPending(); }));
    // Counts across pump rounds, since 50 messages may arrive in several batches. A lost, repeated
    // or reordered message makes the stamp differ from the count.
    uint32_t expected = 0;
    nettest::PumpUntil(
        [&] {
            client.Update();
            server->Update();
            HvReceivedPacket* r = nullptr;
            while (server->Receive(&r)) {
                // The sender is the 7 given to the accepting connection, not the 255 the client
                // was built with.
                EXPECT_EQ(r->mSender, 7);
                uint16_t id = 0;
                uint32_t stamp = 0;
                // The id comes before the stamp in the payload, so reading starts at the beginning
                // and takes the id first.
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
