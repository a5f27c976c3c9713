/*
 * Frames packets in fixed buffers. On receipt the socket's bytes are written at the write pointer
 * and AddReceived is told how many; it counts the complete packets, which are then read from the
 * front and removed by Pop. The offsets keep mFirst <= mEnd <= mFill <= mCapacity: mCount complete
 * packets lie from mFirst to mEnd, and an unfinished tail from mEnd to mFill. On sending, Append
 * frames a packet and Consume removes what the socket took. The TCP and UDP classes change the
 * measuring, the prefix and the answer to bad input through virtual calls.
 */
#include "net/HvPacketStream.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace HvPacket;

int32_t HvPacket::KindOf(uint8_t header)
{
    // The message bit wins when both are set: 0x60 is a message.
    if (header & kMessage) return kKindMessage;
    if (header & kKeepalive) return kKindKeepalive;
    return kKindNone;
}

namespace {
uint32_t U16At(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
// The capacity is the size asked for; the stream's fields are 16-bit, so a
// larger size is refused (an invalid stream) rather than cut down.
uint32_t StreamSize(uint32_t requested) { return requested <= kMaxCapacity ? requested : 0; }
} // namespace

HvReceiveStream::HvReceiveStream(uint32_t capacity)
{
    const uint32_t size = StreamSize(capacity);
    if (size) mData = new (std::nothrow) uint8_t[size];
    // A refused size and a failed allocation end alike: mValid stays 0, and the stream reports no
    // space and no packets.
    if (mData) {
        mCapacity = size;
        mValid = 1;
    }
}

HvReceiveStream::~HvReceiveStream() { delete[] mData; }

void HvReceiveStream::Reset()
{
    if (!mValid) return;
    // mFramingError is left alone, so the error can still be seen after the stream has been
    // emptied.
    mFirst = mEnd = mFill = mCount = 0;
}

bool HvReceiveStream::MeasurePacket(uint32_t p, uint32_t* size, bool* complete) const
{
    if (!mValid || p >= mFill) return false;
    const uint8_t h = mData[p];
    uint32_t s = 1;
    bool c = true;
    // A rejected header makes its length meaningless, so the packet is taken to span the rest of
    // the data; the AddReceived overrides then look for such headers.
    if (h & kRejected) {
        s = mFill - p;
    } else if (h & kHasLength) {
        // Complete here means only that the length could be read, not that the payload has
        // arrived: callers must also compare the end with mFill. For 42 05 00 with 6 bytes held,
        // the size is 8 and complete is true. At least one byte must follow the length field for
        // it to be read.
        if (mFill <= p + 3) {
            s = 3;
            c = false;
        } else {
            s = 3 + U16At(mData + p + 1);
        }
    }
    if (size) *size = s;
    if (complete) *complete = c;
    return true;
}

uint32_t HvReceiveStream::NextPacketOffset(uint32_t p) const
{
    if (!(mData[p] & kHasLength)) return p + 1;
    return mFill > p + 3 ? p + 3 + U16At(mData + p + 1) : p + 3;
}

uint32_t HvReceiveStream::BaseAddReceived(uint32_t n)
{
    if (!mValid) return 0;
    // Clamped so that a count above the free space cannot move mFill past the buffer.
    n = std::min(n, mCapacity - mFill);
    mFill += n;
    uint32_t added = 0;
    uint32_t q = mEnd;
    while (q < mFill) {
        uint32_t s = 0;
        bool c = false;
        if (!MeasurePacket(q, &s, &c) || s > mCapacity) {
            // A packet that cannot be measured or can never fit the stream
            // would stall the connection: treat it as a framing error.
            DropIncomplete();
            mFramingError = 1;
            Reset();
            return 0;
        }
        // The unfinished tail stays behind mEnd, and the next call measures it again from its
        // header once more bytes have come.
        if (!c || q + s > mFill) break;
        ++mCount;
        ++added;
        mEnd += s;
        q += s;
    }
    return added;
}

uint32_t HvReceiveStream::AddReceived(uint32_t n) { return BaseAddReceived(n); }

void HvReceiveStream::Pop()
{
    if (!mValid || mCount == 0) return;
    uint32_t s = 0;
    bool c = false;
    if (!MeasurePacket(mFirst, &s, &c) || !c) {
        Reset();
        mFramingError = 1;
        return;
    }
    --mCount;
    // While packets remain only the offset moves, so the space in front of mFirst is not free
    // again until the last complete packet is popped.
    if (mCount > 0) {
        mFirst += s;
        return;
    }
    // The tail moves to the front to make room: with mEnd 8 and mFill 10, two bytes go to offset 0
    // and mFill becomes 2. Pointers from FirstPacket are stale after this.
    const uint32_t tail = mFill - mEnd;
    if (tail) std::memmove(mData, mData + mEnd, tail);
    mFill = tail;
    mFirst = mEnd = 0;
}

int32_t HvReceiveStream::FirstPacketKind() const
{
    if (!mValid || mCount == 0) return kKindNone;
    return KindOf(mData[mFirst]);
}

const uint8_t* HvReceiveStream::FirstPacket(uint32_t* size) const
{
    if (!mValid || mCount == 0) return nullptr;
    uint32_t s = 0;
    bool c = false;
    if (!MeasurePacket(mFirst, &s, &c) || !c) return nullptr;
    if (size) *size = s;
    return mData + mFirst;
}

namespace {
bool HasTrailer(uint8_t h) { return (h & kMessage) && (h & kTyped) && !(h & kRejected); }
} // namespace

bool HvTCPReceiveStream::MeasurePacket(uint32_t p, uint32_t* size, bool* complete) const
{
    if (!HvReceiveStream::MeasurePacket(p, size, complete)) return false;
    // BaseAddReceived and Pop reach this override, so the trailer counts as part of the packet:
    // header 0x43 with length 5 measures 3 + 5 + 4 = 12.
    if (size && HasTrailer(mData[p])) *size += 4;
    return true;
}

uint32_t HvTCPReceiveStream::NextPacketOffset(uint32_t p) const
{
    return HvReceiveStream::NextPacketOffset(p) + (HasTrailer(mData[p]) ? 4 : 0);
}

uint32_t HvTCPReceiveStream::AddReceived(uint32_t n)
{
    if (!mValid) return 0;
    // Taken before the base call moves mEnd, so that the walk covers only the new packets. If the
    // base call resets the stream it returns 0 and this offset is not used.
    const uint32_t from = mEnd;
    const uint32_t added = BaseAddReceived(n);
    uint32_t q = from;
    for (uint32_t i = 0; i < added; ++i) {
        // The base call has counted a rejected packet like any other. A TCP stream cannot find the
        // next packet boundary after one, so everything held is given up.
        if (mData[q] & kRejected) {
            mFramingError = 1;
            Reset();
            return 0;
        }
        uint32_t s = 0;
        MeasurePacket(q, &s, nullptr);
        q += s;
    }
    return added;
}

uint32_t HvUDPReceiveStream::AddReceived(uint32_t n)
{
    if (!mValid) return 0;
    n = std::min(n, mCapacity - mFill);
    uint8_t* at = mData + mFill;
    // A datagram needs the prefix and at least one byte more; anything else is forgotten by
    // putting mFill back to mEnd.
    if (n < kUdpPrefixSize + 1 || std::memcmp(at, kUdpPrefix, kUdpPrefixSize) != 0) {
        DropIncomplete();
        return 0;
    }
    // With the prefix removed, packets of successive datagrams lie back to back, as the measuring
    // and Pop expect.
    std::memmove(at, at + kUdpPrefixSize, n - kUdpPrefixSize);
    // Only the new datagram is judged: the packets already held stay whatever
    // it carries.
    const uint32_t start = mFill;
    const uint32_t fill = start + n - kUdpPrefixSize;
    // Set before the walk because MeasurePacket judges against mFill.
    mFill = fill;
    // A length-0 packet counts as complete only while a byte follows it; once
    // the datagram's incomplete tail is dropped, one at the end could no
    // longer be measured and Pop would empty the stream. Such packets carry
    // no message (not even an id): a run of them at the end goes with the tail.
    uint32_t added = 0;
    uint32_t end = start;
    for (uint32_t q = start, run = 0; q < fill;) {
        uint32_t s = 0;
        bool c = false;
        if (!MeasurePacket(q, &s, &c) || (mData[q] & kRejected)) {
            // mEnd and mCount are not changed until the walk has finished, so restoring mFill
            // undoes the whole datagram.
            mFill = mEnd;
            return 0;
        }
        if (!c || q + s > fill) break;
        const bool empty = (mData[q] & kHasLength) && s == 3;
        q += s;
        if (empty) {
            ++run;
            continue;
        }
        // Empty packets count only once a non-empty one follows. For 42 00 00, 42 01 00 07, 42 00
        // 00 in an empty stream, the second packet makes added 2 and end 7; the last cannot be
        // measured, and its 3 bytes are dropped.
        added += run + 1;
        run = 0;
        end = q;
    }
    mEnd = end;
    mFill = end;
    mCount += added;
    return added;
}

HvSendStream::HvSendStream(uint32_t capacity)
{
    const uint32_t size = StreamSize(capacity);
    if (size) mData = new (std::nothrow) uint8_t[size];
    if (mData) {
        mCapacity = size;
        mValid = 1;
    }
}

HvSendStream::~HvSendStream() { delete[] mData; }

uint32_t HvSendStream::PacketSize(uint8_t type, uint16_t size) const
{
    // Without the length bit a packet is the header alone and size is ignored, so a keepalive 0x20
    // takes 1 byte.
    return (type & kHasLength) ? size + 3u : 1u;
}

bool HvSendStream::CanAccept(uint8_t type, uint16_t size) const
{
    return mValid && PacketSize(type, size) + mFill <= mCapacity;
}

bool HvSendStream::WritePacket(uint32_t at, uint8_t type, const uint8_t* data, uint16_t size)
{
    if ((type & kHasLength) && size && !data) return false;
    mData[at] = type;
    if (type & kHasLength) {
        // Low byte first, matching U16At: a size of 300 is written as 2C 01.
        mData[at + 1] = static_cast<uint8_t>(size);
        mData[at + 2] = static_cast<uint8_t>(size >> 8);
        if (size) std::memcpy(mData + at + 3, data, size);
    }
    return true;
}

bool HvSendStream::Append(uint8_t type, const uint8_t* data, uint16_t size)
{
    if (!CanAccept(type, size)) return false;
    // A refused packet leaves mFill as it was, so nothing of it can be sent.
    if (!WritePacket(mFill, type, data, size)) return false;
    mSent = 0;
    mFill += PacketSize(type, size);
    return true;
}

void HvSendStream::Consume(uint32_t n)
{
    mSent += n;
    // mSent is 0 again on either path, so Append can set it to 0 without repeating sent bytes.
    // With 10 bytes held and 4 taken, 6 move to the front; a count beyond mFill just empties the
    // stream.
    if (mSent >= mFill) {
        Reset();
        return;
    }
    std::memmove(mData, mData + mSent, mFill - mSent);
    mFill -= mSent;
    mSent = 0;
}

uint32_t HvUDPSendStream::PacketSize(uint8_t type, uint16_t size) const
{
    // CanEverAccept calls this too, so the prefix is included in its limit: a 5-byte payload needs
    // 4 + 3 + 5 = 12 bytes.
    return HvSendStream::PacketSize(type, size) + kUdpPrefixSize;
}

bool HvUDPSendStream::CanAccept(uint8_t type, uint16_t size) const
{
    // The stream must be empty, which keeps two packets from sharing a datagram; the caller has to
    // wait until Consume has cleared it.
    return mValid && mFill == 0 && PacketSize(type, size) <= mCapacity;
}

bool HvUDPSendStream::Append(uint8_t type, const uint8_t* data, uint16_t size)
{
    if (!CanAccept(type, size)) return false;
    std::memcpy(mData, kUdpPrefix, kUdpPrefixSize);
    // If this fails the prefix is already in the buffer, but mFill is still 0 and the stream
    // counts as empty.
    if (!WritePacket(kUdpPrefixSize, type, data, size)) return false;
    mSent = 0;
    mFill = PacketSize(type, size);
    return true;
}
