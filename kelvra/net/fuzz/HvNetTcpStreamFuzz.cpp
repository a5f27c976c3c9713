// TCP stream bytes, delivered in chunks whose sizes the input chooses, through
// the receive stream's framing, the port's payload extraction and the message
// factory. Nothing may crash, hang or read past the end; a framing error must
// empty the stream.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "NetFuzzCommon.h"
#include "net/HvCommBuffer.h"
#include "net/HvPacketStream.h"
#include "net/HvSocketPort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint32_t chunk = (data[0] % 61) + 1;
    data += 1;
    size -= 1;
    HvTCPReceiveStream stream(64);
    netfuzz::Sink sink;
    size_t at = 0;
    while (at < size) {
        uint32_t n = static_cast<uint32_t>(size - at < chunk ? size - at : chunk);
        if (n > stream.GetFreeSpace()) n = stream.GetFreeSpace();
        if (n == 0) __builtin_trap(); // a stalled stream
        std::memcpy(stream.GetWritePointer(), data + at, n);
        at += n;
        stream.AddReceived(n);
        if (stream.HasFramingError()) {
            if (stream.GetCount() != 0 || stream.GetFill() != 0) __builtin_trap();
            return 0;
        }
        while (stream.GetCount() > 0) {
            uint32_t s = 0;
            const uint8_t* p = stream.FirstPacket(&s);
            if (!p) __builtin_trap();
            if (HvPacket::KindOf(p[0]) == HvPacket::kKindMessage && (p[0] & HvPacket::kHasLength)) {
                const uint16_t length = static_cast<uint16_t>(p[1] | (p[2] << 8));
                if (3u + length > s) __builtin_trap();
                HvCommBuffer payload;
                payload.SetData(length, p + 3, p[0] & HvPacket::kTyped);
                HvReceivedPacket record(255, payload);
                delete sink.Decode(record);
                HvReceivedPacket fromAddress(HvAddress(HvAddress::kUdp, "127.0.0.1", 1), payload);
                delete sink.Decode(fromAddress);
            }
            stream.Pop();
        }
    }
    return 0;
}
