// ICMP echo for the ping probes, without administrator rights where the
// system allows it.
//
// OpenIcmpEchoSocket gives a non-blocking socket for ICMP echo: an
// unprivileged datagram ICMP socket when the system allows one (Linux
// net.ipv4.ping_group_range), else a raw ICMP socket when the process may
// open one, else INVALID_SOCKET with WSAEACCES. Whatever the kind, the socket
// behaves as a raw one to its callers: SendIcmpEcho takes the whole ICMP
// message (type, code, checksum, identifier, sequence, data) and
// RecvIcmpEcho hands back each datagram with an IPv4 header in front (the
// system's own on a raw socket, a 20-byte one made here on a datagram socket,
// where the system keeps the header). On a datagram socket the system sets
// the identifier from the socket's port: the socket is bound to the
// identifier asked for, so replies carry the identifier that was sent.
//
// IcmpCreateFile, IcmpSendEcho and IcmpCloseHandle are the echo library's
// calls over the same sockets: one blocking echo with a time-out.
#pragma once

#include "sock/WinSock.h"

SOCKET OpenIcmpEchoSocket(WORD identifier);
int SendIcmpEcho(SOCKET s, const sockaddr_in& to, const BYTE* message, int length);
// Bytes read (IPv4 header included), or SOCKET_ERROR (WSAEWOULDBLOCK when
// nothing is waiting). Never writes past size.
int RecvIcmpEcho(SOCKET s, BYTE* buffer, int size, sockaddr_in* from);
// Internet checksum (RFC 1071) of a byte range.
WORD IcmpChecksum(const BYTE* data, int length);

struct ICMP_ECHO_REPLY {
    DWORD Address;
    DWORD Status; // 0 = success
    DWORD RoundTripTime;
    WORD DataSize;
    WORD Reserved;
    void* Data;
};
constexpr DWORD IP_SUCCESS = 0;
constexpr DWORD IP_REQ_TIMED_OUT = 11010;

HANDLE IcmpCreateFile();
BOOL IcmpCloseHandle(HANDLE icmp);
// Sends one echo request to the IPv4 address (network order) and waits up to
// timeout ms; the number of replies written (0 or 1). replySize must hold at
// least one ICMP_ECHO_REPLY.
DWORD IcmpSendEcho(HANDLE icmp, u_long destination, const void* requestData, WORD requestSize, void* options,
                   void* replyBuffer, DWORD replySize, DWORD timeout);
