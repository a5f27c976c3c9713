/*
 * Measures the round trip to one IPv4 host, either with echo messages built here or through the
 * echo library calls. Both ways first turn the host text into an address with Resolve, which
 * reports its own failures, then send the packets one after another and report the mean of the
 * replies. The stop event is polled between steps, and its wait doubles as the short pause between
 * tries. Results leave through Report to the owner, on the thread that called Ping.
 */
#include "Echolt/PingProbe.h"

#include <cstring>

#include "sync/Sync.h"
#include "time/Time.h"

bool CPingProbe::Ping(const std::string&, const std::string&, int, int) { return false; }

// Without a stop event this is false at once, with no pause.
bool CPingProbe::Stopped(DWORD waitMs) const { return stop_ && WaitForSingleObject(stop_, waitMs) == WAIT_OBJECT_0; }

void CPingProbe::Report(int kind, const std::string& host, const std::string& info, LONG value)
{
    if (owner_) owner_->Notify(kind, host, info, value);
}

// With resolving on, a dotted address must also have a name; with it off, only dotted addresses
// pass and no lookup is made. Each failure is reported as WSAHOST_NOT_FOUND, whatever the lookup's
// own error was.
bool CPingProbe::Resolve(const std::string& host, const std::string& info, in_addr* out)
{
    in_addr parsed{};
    bool dotted = inet_pton(AF_INET, host.c_str(), &parsed) == 1;
    if (!resolve_) {
        if (!dotted) {
            Report(2, host, info, WSAHOST_NOT_FOUND);
            return false;
        }
        *out = parsed;
        return true;
    }
    if (dotted) {
        // A dotted address must have a reverse entry, as the name service gives it.
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr = parsed;
        char name[NI_MAXHOST];
        // NI_NAMEREQD makes the call fail when there is no name; without it the address would come
        // back as text and count as success.
        if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, name, sizeof name, nullptr, 0, NI_NAMEREQD) != 0) {
            Report(2, host, info, WSAHOST_NOT_FOUND);
            return false;
        }
        *out = parsed;
        return true;
    }
    addrinfo hints{};
    // Restricted to IPv4, which is what allows the cast of the first result to sockaddr_in below.
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) {
        Report(2, host, info, WSAHOST_NOT_FOUND);
        return false;
    }
    *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

CRawIcmpProbe::~CRawIcmpProbe()
{
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
}

bool CRawIcmpProbe::IsReply(const BYTE* d, int length, WORD identifier, DWORD now, DWORD* rtt)
{
    if (length < 1) return false;
    // The low four bits give the header length in 32-bit words: 0x45 gives 5 * 4 = 20 bytes, so
    // the shortest accepted datagram is 20 + 44 = 64.
    int ihl = (d[0] & 15) * 4;
    if (ihl < 20 || length < ihl + kMessageSize) return false; // the whole message, not only its header
    const BYTE* icmp = d + ihl;
    if (icmp[0] != 0) return false;
    WORD id;
    std::memcpy(&id, icmp + 4, 2);
    if (id != identifier) return false;
    for (int i = 0; i < kDataSize; ++i)
        if (icmp[12 + i] != kFill) return false;
    DWORD sent;
    // The stamp is the one sent in the request and echoed back, so no send times need to be kept.
    // The unsigned subtraction stays right across a tick count wrap.
    std::memcpy(&sent, icmp + 8, 4);
    *rtt = now - sent;
    return true;
}

bool CRawIcmpProbe::Ping(const std::string& host, const std::string& info, int packets, int timeoutMs)
{
    if (Stopped() || host.empty()) return false;
    packets_ = packets;
    timeout_ = timeoutMs;
    if (!Resolve(host, info, &dest_.sin_addr)) return false;
    dest_.sin_family = AF_INET;
    WORD identifier = static_cast<WORD>(GetCurrentThreadId());
    WORD sequence = 0;
    std::memset(out_, 0, sizeof out_);
    out_[0] = 8;
    std::memcpy(out_ + 4, &identifier, 2);
    std::memset(out_ + 12, kFill, kDataSize);
    // A probe used for a second Ping still holds the socket of the first.
    if (socket_ != INVALID_SOCKET) {
        if (closesocket(socket_) != 0) {
            Report(2, host, info, WSAGetLastError());
            return false;
        }
        socket_ = INVALID_SOCKET;
    }
    socket_ = OpenIcmpEchoSocket(identifier);
    if (socket_ == INVALID_SOCKET) {
        Report(2, host, info, WSAGetLastError());
        return false;
    }
    if (Stopped()) return false;

    DWORD total = 0;
    int received = 0;
    for (int p = 0; p < packets_; ++p) {
        DWORD stamp = GetTickCount();
        std::memcpy(out_ + 8, &stamp, 4);
        ++sequence;
        std::memcpy(out_ + 6, &sequence, 2);
        // The checksum field must be zero while the sum is taken, and the sum is new for each
        // packet because the stamp and sequence change.
        out_[2] = out_[3] = 0;
        WORD sum = IcmpChecksum(out_, kMessageSize);
        std::memcpy(out_ + 2, &sum, 2);
        bool sent = false;
        DWORD deadline = GetTickCount() + static_cast<DWORD>(timeout_);
        // Comparing the signed difference keeps the deadline right when the tick count wraps.
        while (static_cast<LONG>(GetTickCount() - deadline) < 0) {
            if (SendIcmpEcho(socket_, dest_, out_, kMessageSize) != SOCKET_ERROR) {
                sent = true;
                break;
            }
            int err = WSAGetLastError();
            if (err != WSAEWOULDBLOCK) {
                Report(2, host, info, err);
                return false;
            }
            // Nothing can be sent yet: wait up to 1 ms for a stop, then try again.
            if (Stopped(1)) return true;
        }
        if (!sent) {
            Report(1, host, info, 0);
            continue;
        }
        // Waiting for the reply gets the full time-out again, whatever sending used up.
        deadline = GetTickCount() + static_cast<DWORD>(timeout_);
        while (static_cast<LONG>(GetTickCount() - deadline) < 0) {
            sockaddr_in from{};
            int n = RecvIcmpEcho(socket_, in_, sizeof in_, &from);
            if (n == SOCKET_ERROR) {
                int err = WSAGetLastError();
                if (err != WSAEWOULDBLOCK) {
                    Report(2, host, info, err);
                    return false;
                }
                if (Stopped(1)) return true;
                continue;
            }
            DWORD rtt = 0;
            if (IsReply(in_, n, identifier, GetTickCount(), &rtt)) {
                total += rtt;
                ++received;
                break;
            }
            // Some other datagram arrived; keep reading until the deadline.
            Sleep(0);
        }
        if (Stopped()) return true;
    }
    // Lost packets do not enter the mean, which is cut to whole milliseconds: replies of 10 and 11
    // give 10.
    if (received == 0) Report(1, host, info, 0);
    else Report(0, host, info, static_cast<LONG>(total / static_cast<DWORD>(received)));
    return true;
}

bool CIcmpDllProbe::Ping(const std::string& host, const std::string& info, int packets, int timeoutMs)
{
    if (Stopped()) return false;
    in_addr dest{};
    if (!Resolve(host, info, &dest)) return false;
    HANDLE icmp = IcmpCreateFile();
    if (icmp == reinterpret_cast<HANDLE>(intptr_t(-1))) {
        Report(2, host, info, WSAGetLastError());
        return false;
    }
    DWORD total = 0;
    int received = 0;
    for (int p = 0; p < packets; ++p) {
        // A stop is noticed only here, between packets, since IcmpSendEcho blocks until a reply or
        // the time-out.
        if (Stopped(1)) {
            IcmpCloseHandle(icmp);
            return true;
        }
        BYTE reply[36] = {};
        auto* r = reinterpret_cast<ICMP_ECHO_REPLY*>(reply);
        r->Status = 0;
        r->RoundTripTime = static_cast<DWORD>(-1);
        // Both tests are needed: a reply can also carry a failure status, such as an unreachable
        // host.
        if (IcmpSendEcho(icmp, dest.s_addr, nullptr, 0, nullptr, reply, sizeof reply, static_cast<DWORD>(timeoutMs)) &&
            r->Status == IP_SUCCESS) {
            total += static_cast<DWORD>(r->RoundTripTime);
            ++received;
        }
    }
    if (received == 0) Report(1, host, info, 0);
    else Report(0, host, info, static_cast<LONG>(total / static_cast<DWORD>(received)));
    IcmpCloseHandle(icmp);
    return true;
}
