#include "sock/WinSock.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/uio.h>

namespace {
std::atomic<int> g_startups{0};
thread_local int t_lastError = 0;
thread_local bool t_errorSet = false;
// A set error stands only until a system call fails after it: setting it also
// puts this value (no system call gives it) into errno, and the stored error
// is taken only while errno still holds it.
constexpr int kSetErrorMark = 0x5753;
} // namespace

int WSAStartup(WORD versionRequested, WSADATA* data)
{
    if (!data) return WSAEFAULT;
    std::memset(data, 0, sizeof *data);
    data->wVersion = versionRequested;
    data->wHighVersion = 0x0202;
    std::strcpy(data->szDescription, "BSD sockets");
    std::strcpy(data->szSystemStatus, "Running");
    ++g_startups;
    return 0;
}

int WSACleanup()
{
    if (g_startups.load() <= 0) {
        WSASetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    --g_startups;
    return 0;
}

int WSAErrorFromErrno(int err)
{
    switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
    // A non-blocking connect under way reports would-block on WinSock.
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: case EHOSTDOWN: return WSAEHOSTUNREACH;
    default: return err;
    }
}

int WSAGetLastError()
{
    if (t_errorSet) {
        t_errorSet = false;
        if (errno == kSetErrorMark) {
            errno = 0;
            return t_lastError;
        }
    }
    return WSAErrorFromErrno(errno);
}

void WSASetLastError(int error)
{
    t_lastError = error;
    t_errorSet = true;
    errno = kSetErrorMark;
}

int closesocket(SOCKET s) { return ::close(s) == 0 ? 0 : SOCKET_ERROR; }

int ioctlsocket(SOCKET s, long cmd, u_long* argp)
{
    if (cmd != static_cast<long>(FIONBIO) || !argp) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0) return SOCKET_ERROR;
    flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) == 0 ? 0 : SOCKET_ERROR;
}

int WSAIoctl(SOCKET, DWORD controlCode, void*, DWORD, void* outBuffer, DWORD outSize, DWORD* bytesReturned,
             void*, void*)
{
    if (controlCode != SIO_GET_INTERFACE_LIST) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return SOCKET_ERROR;
    DWORD count = 0;
    const DWORD room = outBuffer ? outSize / sizeof(INTERFACE_INFO) : 0;
    bool tooSmall = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
        if (count >= room) {
            tooSmall = true;
            break;
        }
        INTERFACE_INFO info{};
        info.iiFlags = IFF_UP_WS | ((a->ifa_flags & IFF_BROADCAST) ? IFF_BROADCAST_WS : 0) |
                       ((a->ifa_flags & IFF_LOOPBACK) ? IFF_LOOPBACK_WS : 0);
        std::memcpy(&info.iiAddress, a->ifa_addr, sizeof(sockaddr_in));
        if (a->ifa_netmask) std::memcpy(&info.iiNetmask, a->ifa_netmask, sizeof(sockaddr_in));
        if ((a->ifa_flags & IFF_BROADCAST) && a->ifa_broadaddr)
            std::memcpy(&info.iiBroadcastAddress, a->ifa_broadaddr, sizeof(sockaddr_in));
        static_cast<INTERFACE_INFO*>(outBuffer)[count++] = info;
    }
    freeifaddrs(list);
    if (bytesReturned) *bytesReturned = count * sizeof(INTERFACE_INFO);
    if (tooSmall) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    return 0;
}

namespace {
// The buffers as the system's vectors; false (WSAEINVAL set) when they cannot be.
bool ToIovecs(const WSABUF* buffers, DWORD count, iovec* out, void* overlapped, void* completion)
{
    if (overlapped || completion || count > WSA_MAXBUFS || (count > 0 && !buffers)) {
        WSASetLastError(WSAEINVAL);
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        out[i].iov_base = buffers[i].buf;
        out[i].iov_len = buffers[i].len;
    }
    return true;
}
} // namespace

int WSASend(SOCKET s, const WSABUF* buffers, DWORD count, DWORD* bytesSent, DWORD flags, void* overlapped,
            void* completion)
{
    iovec vectors[WSA_MAXBUFS];
    if (!ToIovecs(buffers, count, vectors, overlapped, completion)) return SOCKET_ERROR;
    msghdr msg{};
    msg.msg_iov = vectors;
    msg.msg_iovlen = count;
    const ssize_t n = sendmsg(s, &msg, int(flags) | MSG_NOSIGNAL);
    if (n < 0) return SOCKET_ERROR;
    if (bytesSent) *bytesSent = DWORD(n);
    return 0;
}
