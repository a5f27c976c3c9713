// The receive and send streams every socket port owns: fixed arrays allocated
// once that cut received bytes into complete packets and hold framed packets
// until the socket takes them.
//
// Packet: header byte (0x01 typed payload, 0x02 a u16 length follows, 0x20
// keepalive, 0x40 message; 0x04/0x08/0x10 are never accepted), [length],
// payload, and on TCP a 4-byte trailer after a typed message packet. TCP
// carries packets back to back; UDP one packet per datagram behind the prefix
// C0 DE F1 11. The system sends message packets 0x42 and TCP keepalives 0x20.
//
// Rules:
// - A stream's capacity is the size given (at most 65,535: the fields are
//   16-bit). A packet measured larger than the stream can never complete: it
//   is a framing error, the stream empties and the TCP port closes.
// - A requested capacity of 0, or one above 65,535, gives an invalid stream
//   (no space, no packets).
// - A UDP datagram keeps every complete packet it holds, keepalives too (the
//   port skips those, as the TCP port does); bytes after the last complete
//   packet are dropped. A datagram holding a packet with any of 0x04/0x08/0x10
//   is dropped whole, without touching the packets already held: datagrams
//   come from anyone, and one must not empty the stream of the others.
#pragma once

#include <cstdint>

class HvPacketStream {
public:
    virtual ~HvPacketStream() = default;
};

namespace HvPacket {
constexpr uint8_t kTyped = 0x01;
constexpr uint8_t kHasLength = 0x02;
constexpr uint8_t kRejected = 0x1c;
constexpr uint8_t kKeepalive = 0x20;
constexpr uint8_t kMessage = 0x40;
constexpr uint8_t kMessageType = 0x42;
constexpr int32_t kKindMessage = 6;
constexpr int32_t kKindKeepalive = 5;
constexpr int32_t kKindNone = 8;
constexpr uint32_t kUdpPrefixSize = 4;
constexpr uint8_t kUdpPrefix[4] = {0xC0, 0xDE, 0xF1, 0x11};
constexpr uint32_t kMaxCapacity = 65535;
int32_t KindOf(uint8_t header);
} // namespace HvPacket

class HvReceiveStream : public HvPacketStream {
public:
    explicit HvReceiveStream(uint32_t capacity);
    ~HvReceiveStream() override;
    HvReceiveStream(const HvReceiveStream&) = delete;
    HvReceiveStream& operator=(const HvReceiveStream&) = delete;

    virtual void Pop();
    virtual uint8_t* GetWritePointer() { return mData + mFill; }
    virtual uint32_t GetFreeSpace() const { return mValid ? mCapacity - mFill : 0; }
    virtual uint32_t AddReceived(uint32_t n);
    virtual void Reset();
    virtual uint32_t NextPacketOffset(uint32_t offset) const;
    virtual bool MeasurePacket(uint32_t offset, uint32_t* size, bool* complete) const;
    virtual void DropIncomplete() { mFill = mEnd; }
    int32_t FirstPacketKind() const;

    bool IsValid() const { return mValid != 0; }
    bool HasFramingError() const { return mFramingError != 0; }
    uint32_t GetCount() const { return mCount; }
    uint32_t GetCapacity() const { return mCapacity; }
    uint32_t GetFill() const { return mFill; }
    // The oldest complete packet (header first) and its size; null when none.
    const uint8_t* FirstPacket(uint32_t* size) const;

protected:
    uint32_t BaseAddReceived(uint32_t n);

    uint8_t* mData = nullptr;
    uint32_t mCapacity = 0;
    uint32_t mFirst = 0;
    uint32_t mEnd = 0;
    uint32_t mFill = 0;
    uint32_t mCount = 0;
    uint8_t mValid = 0;
    uint8_t mFramingError = 0;
};

class HvTCPReceiveStream : public HvReceiveStream {
public:
    using HvReceiveStream::HvReceiveStream;
    uint32_t AddReceived(uint32_t n) override;
    uint32_t NextPacketOffset(uint32_t offset) const override;
    bool MeasurePacket(uint32_t offset, uint32_t* size, bool* complete) const override;
};

class HvUDPReceiveStream : public HvReceiveStream {
public:
    using HvReceiveStream::HvReceiveStream;
    uint32_t AddReceived(uint32_t n) override;
};

class HvSendStream : public HvPacketStream {
public:
    explicit HvSendStream(uint32_t capacity);
    ~HvSendStream() override;
    HvSendStream(const HvSendStream&) = delete;
    HvSendStream& operator=(const HvSendStream&) = delete;

    virtual bool Append(uint8_t type, const uint8_t* data, uint16_t size);
    virtual const uint8_t* GetSendPointer() const { return mData + mSent; }
    virtual uint32_t GetPendingBytes() const { return mValid ? mFill - mSent : 0; }
    virtual bool CanAccept(uint8_t type, uint16_t size) const;
    virtual bool IsEmpty() const { return mValid && mFill == 0; }
    virtual void Consume(uint32_t n);
    virtual void Reset() { mFill = mSent = 0; }
    virtual uint32_t PacketSize(uint8_t type, uint16_t size) const;
    // Whether the packet fits the empty stream at all; one that does not can
    // never be sent on it.
    bool CanEverAccept(uint8_t type, uint16_t size) const { return mValid && PacketSize(type, size) <= mCapacity; }

    bool IsValid() const { return mValid != 0; }
    uint32_t GetCapacity() const { return mCapacity; }

protected:
    bool WritePacket(uint32_t at, uint8_t type, const uint8_t* data, uint16_t size);

    uint8_t* mData = nullptr;
    uint32_t mCapacity = 0;
    uint32_t mFill = 0;
    uint32_t mSent = 0;
    uint8_t mValid = 0;
};

class HvTCPSendStream : public HvSendStream {
public:
    using HvSendStream::HvSendStream;
};

// Holds at most one datagram: the prefix, then one packet.
class HvUDPSendStream : public HvSendStream {
public:
    using HvSendStream::HvSendStream;
    bool Append(uint8_t type, const uint8_t* data, uint16_t size) override;
    bool CanAccept(uint8_t type, uint16_t size) const override;
    uint32_t PacketSize(uint8_t type, uint16_t size) const override;
};
