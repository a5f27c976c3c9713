#include "sock/WinSock.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(WinSock, ErrnoTranslatesToWsaNumbers)
{
    const struct { int err; int wsa; } rows[] = {
        {EWOULDBLOCK, WSAEWOULDBLOCK}, {EINPROGRESS, WSAEWOULDBLOCK}, {ECONNREFUSED, WSAECONNREFUSED},
        {ECONNRESET, WSAECONNRESET},   {EPIPE, WSAECONNRESET},        {EADDRINUSE, WSAEADDRINUSE},
        {EMSGSIZE, WSAEMSGSIZE},       {ETIMEDOUT, WSAETIMEDOUT},     {0, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(WSAErrorFromErrno(r.err), r.wsa) << r.err;
}

TEST(WinSock, SetLastErrorIsReadOnce)
{
    WSASetLastError(WSAEMSGSIZE);
    errno = 0;
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(WSAGetLastError(), 0);
}

TEST(WinSock, StartupCountsAndCleanupBalances)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(WinSock, InterfaceListHoldsLoopbackAndReportsSmallBuffer)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    INTERFACE_INFO list[32];
    DWORD bytes = 0;
    ASSERT_EQ(WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, list, sizeof list, &bytes, nullptr, nullptr), 0);
    bool loopback = false;
    for (DWORD i = 0; i < bytes / sizeof(INTERFACE_INFO); ++i)
        if (list[i].iiAddress.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) loopback = (list[i].iiFlags & IFF_LOOPBACK_WS);
    EXPECT_TRUE(loopback);
    EXPECT_EQ(WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, list, 0, &bytes, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(WSAIoctl(s, 1234, nullptr, 0, list, sizeof list, &bytes, nullptr, nullptr), SOCKET_ERROR);
    closesocket(s);
}

TEST(WinSock, IoctlSocketSwitchesNonBlocking)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    char b;
    EXPECT_EQ(recv(s, &b, 1, 0), -1);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    closesocket(s);
}
