// The WinSock 1.1/2 names the connection layer calls, over BSD sockets.
//
// socket, bind, connect, send, recv, getaddrinfo and the byte-order helpers are
// the BSD calls themselves. What differs is offered here: SOCKET handles,
// closesocket and ioctlsocket, WSAStartup/WSACleanup (which only count), the
// WSA error numbers with WSAGetLastError translating the thread's errno, and
// the interface list (WSAIoctl with SIO_GET_INTERFACE_LIST, from getifaddrs,
// IPv4 interfaces that are up).
#pragma once

#include "core/Types.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
};

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;

int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
// The WSA number of the calling thread's last socket error (errno translated;
// an errno without a WSA counterpart is returned as it is). An error set with
// WSASetLastError is read once, and only until a later call fails: a stale one
// never hides the error of a failing socket call after it.
int WSAGetLastError();
void WSASetLastError(int error);
// The WSA number for one errno value.
int WSAErrorFromErrno(int err);

// One buffer of a gather send or scatter receive.
struct WSABUF {
    ULONG len;
    char* buf;
};
// The non-overlapped form only (overlapped and completion must be null,
// else WSAEINVAL): one system call writing count buffers, in order, as far
// as the socket takes them (with MSG_NOSIGNAL); the number written goes to
// *bytesSent. Returns 0, or SOCKET_ERROR with the WSA number for
// WSAGetLastError (WSAEINVAL for more than WSA_MAXBUFS buffers).
constexpr DWORD WSA_MAXBUFS = 1024;
int WSASend(SOCKET s, const WSABUF* buffers, DWORD count, DWORD* bytesSent, DWORD flags, void* overlapped,
            void* completion);

int closesocket(SOCKET s);
// FIONBIO only: *argp non-zero switches the socket to non-blocking.
int ioctlsocket(SOCKET s, long cmd, u_long* argp);

struct INTERFACE_INFO {
    u_long iiFlags;
    sockaddr_in iiAddress;
    sockaddr_in iiBroadcastAddress;
    sockaddr_in iiNetmask;
};
constexpr u_long IFF_UP_WS = 0x1; // iiFlags bits
constexpr u_long IFF_BROADCAST_WS = 0x2;
constexpr u_long IFF_LOOPBACK_WS = 0x4;
constexpr DWORD SIO_GET_INTERFACE_LIST = 0x4004747F;

// SIO_GET_INTERFACE_LIST only: fills outBuffer with INTERFACE_INFO records of
// the IPv4 interfaces that are up, in the system's order. WSAEFAULT when the
// buffer is too small, WSAEINVAL for another control code.
int WSAIoctl(SOCKET s, DWORD controlCode, void* inBuffer, DWORD inSize, void* outBuffer, DWORD outSize,
             DWORD* bytesReturned, void* overlapped, void* completion);
