// Ping probes: one measures the round trip to one host for one worker and
// reports one summary (kind 0 reply with the mean time in ms, 1 time-out,
// 2 error with the socket error code) to its owner, with the host and info
// texts unchanged. A stop request ends a probe without any report.
//
// CRawIcmpProbe builds the echo requests itself (type 8, identifier = low 16
// bits of the thread id, sequence from 1, the tick count at offset 8, then 32
// bytes of fixed data) on the layer's ICMP echo socket. The data is fixed:
// the info text (a member's name, in the lobby) never goes on the wire, and a
// reply must be the whole 44-byte message with that data to count.
// CIcmpDllProbe uses the layer's echo library calls (there is no library to
// load by name on this system).
#pragma once

#include <string>

#include "core/Types.h"
#include "sock/IcmpSocket.h"

struct PingOwner {
    // kind 0 reply, 1 time-out, 2 error, 3 empty.
    virtual void Notify(int kind, const std::string& host, const std::string& info, LONG value) = 0;

protected:
    ~PingOwner() = default;
};

class CPingProbe {
public:
    CPingProbe(PingOwner* owner, HANDLE stopEvent) : stop_(stopEvent), owner_(owner) {}
    virtual ~CPingProbe() = default;
    virtual bool Ping(const std::string& host, const std::string& info, int packets, int timeoutMs);
    void SetResolveHost(bool resolve) { resolve_ = resolve; }

protected:
    bool Stopped(DWORD waitMs = 0) const;
    void Report(int kind, const std::string& host, const std::string& info, LONG value);
    // The destination address (network order); false after reporting an error.
    bool Resolve(const std::string& host, const std::string& info, in_addr* out);

    HANDLE stop_;
    SOCKET socket_ = INVALID_SOCKET;
    int packets_ = 0;
    int timeout_ = 0;
    bool resolve_ = true;
    PingOwner* owner_;
};

class CRawIcmpProbe final : public CPingProbe {
public:
    static constexpr int kDataSize = 32;
    static constexpr int kMessageSize = 12 + kDataSize;
    static constexpr BYTE kFill = 0x45;

    using CPingProbe::CPingProbe;
    ~CRawIcmpProbe() override;
    bool Ping(const std::string& host, const std::string& info, int packets, int timeoutMs) override;
    // Whether a datagram (IPv4 header first) is the reply to this probe's
    // request; its round trip when it is.
    static bool IsReply(const BYTE* datagram, int length, WORD identifier, DWORD now, DWORD* rtt);

private:
    BYTE out_[1024] = {};
    BYTE in_[1024] = {};
    sockaddr_in dest_{};
};

class CIcmpDllProbe final : public CPingProbe {
public:
    using CPingProbe::CPingProbe;
    bool Ping(const std::string& host, const std::string& info, int packets, int timeoutMs) override;
};
