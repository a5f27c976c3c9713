// One UDP datagram through the receive stream's prefix check and then every
// creator of the datagram messages (13, 1001 to 1003, 1012, 1013) with a
// source address, and the game form of 1012 with its game record. A datagram that completes no packet must leave the stream
// as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "NetFuzzCommon.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameInfo.h"
#include "net/HvGameInfoTransport.h"
#include "net/HvCommBuffer.h"
#include "net/HvPacketStream.h"

namespace {
class FuzzGameInfo : public HvGameInfo {
public:
    static constexpr uint16_t kTypeId = 46;
    static HvObject* Create() { return new FuzzGameInfo(); }
    HvGameInfo* CreateNew() const override { return new FuzzGameInfo(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        HvClassUtils::GetInstance()->Register(FuzzGameInfo::kTypeId, &FuzzGameInfo::Create);
        HvGameInfoReply::SetLocalProtocol(7);
        return true;
    }();
    (void)registered;
    HvUDPReceiveStream stream(4096);
    // One packet held already: a bad datagram must not take it away.
    const uint8_t held[] = {0xC0, 0xDE, 0xF1, 0x11, 0x42, 2, 0, 0xF5, 0x03};
    std::memcpy(stream.GetWritePointer(), held, sizeof held);
    if (stream.AddReceived(sizeof held) != 1) __builtin_trap();
    const uint32_t n = static_cast<uint32_t>(size < stream.GetFreeSpace() ? size : stream.GetFreeSpace());
    if (n) std::memcpy(stream.GetWritePointer(), data, n);
    const uint32_t added = stream.AddReceived(n);
    if (stream.GetCount() != 1 + added) __builtin_trap();
    stream.Pop();
    if (added == 0) {
        if (stream.GetCount() != 0 || stream.GetFill() != 0) __builtin_trap();
        return 0;
    }
    uint32_t s = 0;
    const uint8_t* p = stream.FirstPacket(&s);
    if (!p) __builtin_trap();
    if (!(p[0] & HvPacket::kHasLength)) return 0;
    const uint16_t length = static_cast<uint16_t>(p[1] | (p[2] << 8));
    HvCommBuffer payload;
    payload.SetData(length, p + 3, p[0] & HvPacket::kTyped);
    for (const netfuzz::CreatorRow& row : netfuzz::kCreators) {
        HvCommBuffer copy(payload);
        delete row.create(253, new HvAddress(HvAddress::kUdp, "127.0.0.1", 2347), &copy);
    }
    HvCommBuffer copy(payload);
    delete HvGameInfoReply::Create(253, new HvAddress(HvAddress::kUdp, "127.0.0.1", 2347), &copy);
    return 0;
}
