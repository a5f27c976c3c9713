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
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(WSAGetLastError(), 0);
}

TEST(WinSock, AnUnreadSetErrorGivesWayToALaterFailingCall)
{
    WSASetLastError(WSAEINVAL); // never read
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    char b;
    EXPECT_EQ(recv(s, &b, 1, 0), -1);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    closesocket(s);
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

TEST(WinSock, GatherSendWritesItsBuffersInOrderAndRefusesWhatItCannotDo)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    char a[] = "head", b[] = "", c[] = "-tail";
    WSABUF buffers[] = {{4, a}, {0, b}, {5, c}};
    DWORD sent = 0;
    ASSERT_EQ(WSASend(pair[0], buffers, 3, &sent, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sent, 9u);
    char got[16] = {};
    EXPECT_EQ(recv(pair[1], got, sizeof got, 0), 9);
    EXPECT_STREQ(got, "head-tail");
    int token = 0;
    EXPECT_EQ(WSASend(pair[0], buffers, 3, &sent, 0, &token, nullptr), SOCKET_ERROR) << "overlapped";
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(WSASend(pair[0], buffers, WSA_MAXBUFS + 1, &sent, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    close(pair[1]);
    EXPECT_EQ(WSASend(pair[0], buffers, 3, &sent, 0, nullptr, nullptr), SOCKET_ERROR) << "peer gone";
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    close(pair[0]);
}
