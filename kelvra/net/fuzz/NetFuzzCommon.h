// Shared by the transport's fuzz targets: every message creator of the
// transport with the sender it accepts.
#pragma once

#include <cstdint>

#include "net/HvDiscovery.h"
#include "net/HvNetMessage.h"

namespace netfuzz {
struct CreatorRow {
    uint16_t id;
    HvNetMessageFactory::Creator create;
    uint8_t sender;
};
inline const CreatorRow kCreators[] = {
    {HvUdpHelloMessage::kId, &HvUdpHelloMessage::Create, 253},
    {HvClientIdMessage::kId, &HvClientIdMessage::Create, 255},
    {HvHostQueryMessage::kId, &HvHostQueryMessage::Create, 253},
    {HvHostAnnounceMessage::kId, &HvHostAnnounceMessage::Create, 253},
    {HvHostWithdrawMessage::kId, &HvHostWithdrawMessage::Create, 253},
    {HvVersionMessage::kId, &HvVersionMessage::Create, 255},
    {HvPingReplyMessage::kId, &HvPingReplyMessage::Create, 253},
    {HvPingMessage::kId, &HvPingMessage::Create, 253},
};

// A receiver that registers every creator and counts what it handles.
class Sink : public HvNetMessageFactory {
public:
    Sink() : HvNetMessageFactory(0)
    {
        for (const CreatorRow& row : kCreators) Register(row.id, row.create);
    }
    void Close() override {}
    void Pump() override {}
    bool IsOpen() const override { return true; }
};
} // namespace netfuzz
