#include "sock/IcmpSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <atomic>
#include <mutex>
#include <set>

namespace {
// Sockets opened as datagram ICMP sockets (their reads gain a header here).
std::mutex g_lock;
std::set<SOCKET>& DatagramSockets()
{
    static std::set<SOCKET> s;
    return s;
}
bool IsDatagram(SOCKET s)
{
    std::lock_guard lk(g_lock);
    return DatagramSockets().count(s) != 0;
}
uint32_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

WORD IcmpChecksum(const BYTE* data, int length)
{
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2) sum += static_cast<uint32_t>(data[i] | data[i + 1] << 8);
    if (i < length) sum += data[i];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<WORD>(~sum);
}

SOCKET OpenIcmpEchoSocket(WORD identifier)
{
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (s >= 0) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        std::memcpy(&a.sin_port, &identifier, 2); // the identifier's bytes as they travel
        (void)::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a); // taken: the system picks one
        std::lock_guard lk(g_lock);
        DatagramSockets().insert(s);
        return s;
    }
    s = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (s >= 0) return s;
    WSASetLastError(WSAEACCES);
    return INVALID_SOCKET;
}

int SendIcmpEcho(SOCKET s, const sockaddr_in& to, const BYTE* message, int length)
{
    if (!message || length < 8) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    ssize_t n = ::sendto(s, message, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to);
    if (n < 0) {
        WSASetLastError(WSAErrorFromErrno(errno));
        return SOCKET_ERROR;
    }
    return static_cast<int>(n);
}

int RecvIcmpEcho(SOCKET s, BYTE* buffer, int size, sockaddr_in* from)
{
    if (!buffer || size < 0) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    sockaddr_in src{};
    socklen_t len = sizeof src;
    bool dgram = IsDatagram(s);
    int offset = dgram ? 20 : 0;
    if (size < offset) {
        WSASetLastError(WSAEMSGSIZE);
        return SOCKET_ERROR;
    }
    ssize_t n = ::recvfrom(s, buffer + offset, static_cast<size_t>(size - offset), 0, reinterpret_cast<sockaddr*>(&src),
                           &len);
    if (n < 0) {
        WSASetLastError(WSAErrorFromErrno(errno));
        return SOCKET_ERROR;
    }
    if (dgram) {
        std::memset(buffer, 0, 20);
        buffer[0] = 0x45;
        uint16_t total = static_cast<uint16_t>(n + 20);
        buffer[2] = static_cast<BYTE>(total >> 8);
        buffer[3] = static_cast<BYTE>(total);
        buffer[8] = 64;
        buffer[9] = IPPROTO_ICMP;
        std::memcpy(buffer + 12, &src.sin_addr, 4);
    }
    if (from) *from = src;
    return static_cast<int>(n) + offset;
}

namespace {
struct IcmpHandle {
    SOCKET socket;
    WORD id;
    WORD sequence = 0;
};
} // namespace

HANDLE IcmpCreateFile()
{
    static std::atomic<uint16_t> next{0x4C00};
    WORD id = next++;
    SOCKET s = OpenIcmpEchoSocket(id);
    if (s == INVALID_SOCKET) return reinterpret_cast<HANDLE>(intptr_t(-1));
    return new IcmpHandle{s, id};
}

BOOL IcmpCloseHandle(HANDLE icmp)
{
    if (!icmp || icmp == reinterpret_cast<HANDLE>(intptr_t(-1))) return FALSE;
    auto* h = static_cast<IcmpHandle*>(icmp);
    {
        std::lock_guard lk(g_lock);
        DatagramSockets().erase(h->socket);
    }
    ::close(h->socket);
    delete h;
    return TRUE;
}

DWORD IcmpSendEcho(HANDLE icmp, u_long destination, const void* requestData, WORD requestSize, void*,
                   void* replyBuffer, DWORD replySize, DWORD timeout)
{
    if (!icmp || icmp == reinterpret_cast<HANDLE>(intptr_t(-1)) || !replyBuffer ||
        replySize < sizeof(ICMP_ECHO_REPLY) || requestSize > 1024) {
        WSASetLastError(WSAEINVAL);
        return 0;
    }
    auto* h = static_cast<IcmpHandle*>(icmp);
    auto* reply = static_cast<ICMP_ECHO_REPLY*>(replyBuffer);
    BYTE msg[8 + 1024] = {8, 0};
    std::memcpy(msg + 4, &h->id, 2);
    WORD seq = ++h->sequence;
    std::memcpy(msg + 6, &seq, 2);
    if (requestSize && requestData) std::memcpy(msg + 8, requestData, requestSize);
    WORD sum = IcmpChecksum(msg, 8 + requestSize);
    std::memcpy(msg + 2, &sum, 2);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = static_cast<in_addr_t>(destination);
    uint32_t start = NowMs();
    if (SendIcmpEcho(h->socket, to, msg, 8 + requestSize) == SOCKET_ERROR) return 0;
    BYTE in[1500];
    for (;;) {
        uint32_t elapsed = NowMs() - start;
        if (elapsed >= timeout) break;
        pollfd p{h->socket, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout - elapsed)) <= 0) break;
        sockaddr_in from{};
        int n = RecvIcmpEcho(h->socket, in, sizeof in, &from);
        if (n == SOCKET_ERROR) {
            (void)WSAGetLastError(); // taken here: only the call's own outcome stays for the caller
            continue;
        }
        int ihl = (in[0] & 15) * 4;
        if (n < ihl + 8 || in[ihl] != 0) continue;
        WORD rid, rseq;
        std::memcpy(&rid, in + ihl + 4, 2);
        std::memcpy(&rseq, in + ihl + 6, 2);
        if (rseq != seq || (rid != h->id && !IsDatagram(h->socket))) continue;
        reply->Address = from.sin_addr.s_addr;
        reply->Status = IP_SUCCESS;
        reply->RoundTripTime = NowMs() - start;
        reply->DataSize = 0;
        reply->Data = nullptr;
        return 1;
    }
    reply->Status = IP_REQ_TIMED_OUT;
    WSASetLastError(WSAETIMEDOUT);
    return 0;
}
