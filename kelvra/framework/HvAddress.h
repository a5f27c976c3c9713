// HvAddress: a network address of the transport: its kind (not set, UDP or
// TCP/IP), host text and port. A plain value: copied and assigned freely.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"

class HvAddress {
public:
    enum Kind : uint8_t { kUninitialised = 0, kUdp = 1, kTcpIp = 2 };

    HvAddress() = default;
    HvAddress(Kind kind, const HvString& host, uint16_t port) : kind_(kind), host_(host), port_(port) {}

    Kind GetKind() const { return kind_; }
    const HvString& GetHost() const { return host_; }
    uint16_t GetPort() const { return port_; }
    bool operator==(const HvAddress& o) const { return kind_ == o.kind_ && port_ == o.port_ && host_ == o.host_; }

private:
    Kind kind_ = kUninitialised;
    HvString host_;
    uint16_t port_ = 0;
};
