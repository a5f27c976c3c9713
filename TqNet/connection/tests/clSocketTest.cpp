#include "connection/clSocket.h"

#include "Loopback.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace loopback;

TEST(clSocket, ReservedRangeTableAsListed)
{
    EXPECT_EQ(clReservedRanges[0].network, 0u);
    EXPECT_EQ(clReservedRanges[0].prefix, 7);
    EXPECT_EQ(clReservedRanges[28].network, clInetAddr("224.0.0.0"));
    EXPECT_EQ(clReservedRanges[27].prefix, 23);
    const struct {
        const char* address;
        bool reserved;
    } rows[] = {
        {"10.1.2.3", true},   {"172.31.255.255", true}, {"192.168.5.5", true}, {"169.254.0.1", true},
        {"224.0.0.1", true},  {"172.32.0.1", false},    {"64.5.6.7", false},   {"1.2.3.4", true},
        {"96.1.1.1", true},   {"127.0.0.1", true},      {"8.8.8.8", false},    {"204.152.65.1", true},
        {"204.152.66.1", false},
    };
    for (const auto& r : rows) EXPECT_EQ(clIsReservedAddress(clInetAddr(r.address)), r.reserved) << r.address;
    EXPECT_TRUE(clIsInRange(clInetAddr("9.9.9.9"), clInetAddr("1.1.1.1"), 0));
    EXPECT_EQ(clInetAddr("not an address"), 0u);
}

TEST(clSocket, AddressTextAndResolution)
{
    char text[129];
    clAddressToText(clInetAddr("192.0.2.45"), text);
    EXPECT_STREQ(text, "192.0.2.45");
    uint32_t a = 0;
    EXPECT_TRUE(clResolveHost("127.0.0.1", a));
    EXPECT_EQ(a, Loopback());
    EXPECT_FALSE(clResolveHost("", a));
    EXPECT_EQ(a, clNoAddress);
}

TEST(clSocket, LocalAddressesNeverListLoopback)
{
    char address[129], mask[129];
    for (int sel = 0; sel < 3; ++sel)
        for (int i = 0; clGetLocalAddresses(address, mask, sel, i); ++i) {
            EXPECT_STRNE(address, "127.0.0.1");
            if (sel < 2) {
                EXPECT_EQ(clIsReservedAddress(clInetAddr(address)), sel == 0) << address;
            }
            EXPECT_TRUE(clIsLocalAddress(address));
        }
    EXPECT_FALSE(clIsLocalAddress("127.0.0.1"));
    EXPECT_FALSE(clGetLocalAddresses(address, mask, 2, 1000));
}

TEST(clUDPProtocol, ServerAndClientExchangeDatagramsAndRefuseOversize)
{
    LocalOnly local;
    const uint16_t port = FreePort(SOCK_DGRAM);
    clUDPProtocol server;
    ASSERT_TRUE(server.OpenServer(port));
    EXPECT_EQ(server.m_mode, clUDPProtocol::Server);
    EXPECT_FALSE(server.OpenClient(Loopback(), port, 0, false)); // a server never becomes a client
    EXPECT_NE(server.m_socket.m_handle, INVALID_SOCKET);

    clUDPProtocol client;
    ASSERT_TRUE(client.OpenClient(Loopback(), port, 0, true));
    EXPECT_FALSE(client.OpenServer(port));
    ASSERT_TRUE(client.SendTo("ping", 4, Loopback(), port));
    uint8_t* got = nullptr;
    uint32_t from = 0, n = 0;
    uint16_t fromPort = 0;
    ASSERT_TRUE(PumpUntil([&] { return (got = server.ReceiveFrom(from, fromPort, n)) != nullptr; }));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::memcmp(got, "ping", 4), 0);
    EXPECT_EQ(from, Loopback());
    ExtAllocFree(got);

    std::vector<uint8_t> big(1025, 1);
    ASSERT_TRUE(client.SendTo(big.data(), 1025, Loopback(), port));
    std::vector<uint8_t> fits(1024, 2);
    ASSERT_TRUE(client.SendTo(fits.data(), 1024, Loopback(), port));
    // The oversized one is refused; the next one arrives whole.
    uint8_t* next = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (next = server.ReceiveFrom(from, fromPort, n)) != nullptr; }));
    EXPECT_EQ(n, 1024u);
    ExtAllocFree(next);
    EXPECT_EQ(server.ReceiveFrom(from, fromPort, n), nullptr);

    clUDPProtocol unopened;
    EXPECT_EQ(unopened.ReceiveFrom(from, fromPort, n), nullptr);
}

TEST(clUDPProtocol, BindFailureReportsAndCloses)
{
    LocalOnly local;
    clUDPProtocol first, second;
    const uint16_t port = FreePort(SOCK_DGRAM);
    ASSERT_TRUE(first.OpenServer(port));
    TraceRecorder trace;
    EXPECT_FALSE(second.OpenServer(port));
    EXPECT_EQ(second.m_error, WSAEADDRINUSE);
    EXPECT_EQ(second.m_socket.m_handle, INVALID_SOCKET);
    EXPECT_TRUE(trace.Saw("Udp bind error"));
}

TEST(clSocket, HostAddressBecomesTheLocalAddress)
{
    const uint32_t previous = clGetLocalAddressValue();
    char host[129] = "localhost";
    ASSERT_TRUE(clGetHostAddress(host));
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(clGetLocalAddressValue(), Loopback());
    char bad[129] = "no-such-host.invalid";
    EXPECT_FALSE(clGetHostAddress(bad));
    clSetLocalAddressValue(previous);
}

TEST(clSocket, LocalStreamsTakeNoAddress)
{
    clSocket s;
    ASSERT_TRUE(s.CreateLocal());
    EXPECT_EQ(s.m_kind, clSocket::LocalStream);
    EXPECT_FALSE(s.Bind(uint32_t(0), 1234));
    EXPECT_EQ(s.GetSocketError(), WSAEAFNOSUPPORT);
    EXPECT_TRUE(s.Close());
    EXPECT_EQ(s.m_handle, INVALID_SOCKET);
}
