#include "sock/IcmpSocket.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(IcmpSocket, ChecksumOfAKnownMessage)
{
    // An echo request with a zero checksum field: the checksum makes the sum of
    // the whole message come out as 0xFFFF (its complement zero).
    BYTE m[12] = {8, 0, 0, 0, 0x12, 0x34, 0x00, 0x01, 'a', 'b', 'c', 'd'};
    WORD sum = IcmpChecksum(m, 12);
    std::memcpy(m + 2, &sum, 2);
    EXPECT_EQ(IcmpChecksum(m, 12), 0);
    BYTE odd[3] = {1, 2, 3};
    EXPECT_EQ(IcmpChecksum(odd, 3), static_cast<WORD>(~(0x0201 + 3)));
}

TEST(IcmpSocket, EchoToLoopbackWhereAllowed)
{
    SOCKET s = OpenIcmpEchoSocket(0x1234);
    if (s == INVALID_SOCKET) GTEST_SKIP() << "ICMP sockets are not allowed here (net.ipv4.ping_group_range)";
    ::close(s);
    HANDLE h = IcmpCreateFile();
    ASSERT_NE(h, reinterpret_cast<HANDLE>(intptr_t(-1)));
    BYTE reply[64];
    DWORD n = IcmpSendEcho(h, htonl(INADDR_LOOPBACK), nullptr, 0, nullptr, reply, sizeof reply, 1000);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(reinterpret_cast<ICMP_ECHO_REPLY*>(reply)->Status, IP_SUCCESS);
    EXPECT_EQ(IcmpSendEcho(h, htonl(INADDR_LOOPBACK), nullptr, 0, nullptr, reply, 4, 1000), 0u); // too small
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    IcmpCloseHandle(h);
}
