#include "net/HvPacketStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
uint32_t Feed(HvReceiveStream& s, const std::vector<uint8_t>& bytes)
{
    EXPECT_GE(s.GetFreeSpace(), bytes.size());
    std::memcpy(s.GetWritePointer(), bytes.data(), bytes.size());
    return s.AddReceived(uint32_t(bytes.size()));
}
std::vector<uint8_t> Pending(const HvSendStream& s)
{
    return {s.GetSendPointer(), s.GetSendPointer() + s.GetPendingBytes()};
}
} // namespace

TEST(HvPacketStream, FramingOfAFiveByteMessage)
{
    const uint8_t payload[5] = {1, 2, 3, 4, 5};
    HvTCPSendStream tcp(4096);
    ASSERT_TRUE(tcp.Append(0x42, payload, 5));
    EXPECT_EQ(Pending(tcp), (std::vector<uint8_t>{0x42, 5, 0, 1, 2, 3, 4, 5}));
    HvUDPSendStream udp(4096);
    ASSERT_TRUE(udp.Append(0x42, payload, 5));
    EXPECT_EQ(Pending(udp), (std::vector<uint8_t>{0xC0, 0xDE, 0xF1, 0x11, 0x42, 5, 0, 1, 2, 3, 4, 5}));
    // One datagram at a time.
    EXPECT_FALSE(udp.CanAccept(0x42, 1));
    EXPECT_FALSE(udp.Append(0x42, payload, 1));
    udp.Consume(udp.GetPendingBytes());
    EXPECT_TRUE(udp.CanAccept(0x42, 1));
}

TEST(HvPacketStream, TcpPacketsCompleteAsBytesArrive)
{
    HvTCPReceiveStream s(4096);
    EXPECT_EQ(Feed(s, {0x42, 5, 0, 1, 2}), 0u);
    EXPECT_EQ(s.GetCount(), 0u);
    EXPECT_EQ(Feed(s, {3, 4, 5}), 1u);
    EXPECT_EQ(s.FirstPacketKind(), 6);
    EXPECT_EQ(Feed(s, {0x42, 1, 0, 9, 0x20}), 2u);
    EXPECT_EQ(s.GetCount(), 3u);
    s.Pop();
    s.Pop();
    EXPECT_EQ(s.FirstPacketKind(), 5);
    s.Pop();
    EXPECT_EQ(s.FirstPacketKind(), 8);
    EXPECT_EQ(s.GetFill(), 0u);
}

TEST(HvPacketStream, ZeroLengthAndTypedTrailer)
{
    HvTCPReceiveStream s(4096);
    // A length of 0 counts only once a fourth byte is there.
    EXPECT_EQ(Feed(s, {0x42, 0, 0}), 0u);
    EXPECT_EQ(Feed(s, {0x20}), 2u);
    HvTCPReceiveStream t(4096);
    // 0x43: payload of 2 plus a 4-byte trailer.
    EXPECT_EQ(Feed(t, {0x43, 2, 0, 7, 7, 0, 0, 0}), 0u);
    EXPECT_EQ(Feed(t, {0}), 1u);
    uint32_t size = 0;
    ASSERT_NE(t.FirstPacket(&size), nullptr);
    EXPECT_EQ(size, 9u);
}

TEST(HvPacketStream, RejectedHeaderIsAFramingError)
{
    HvTCPReceiveStream s(4096);
    EXPECT_EQ(Feed(s, {0x42, 1, 0, 7}), 1u);
    EXPECT_EQ(Feed(s, {0x04, 1, 2}), 0u);
    EXPECT_TRUE(s.HasFramingError());
    EXPECT_EQ(s.GetCount(), 0u);
}

TEST(HvPacketStream, CapacityIsTheSizeGiven)
{
    HvTCPReceiveStream s(16384);
    EXPECT_EQ(s.GetCapacity(), 16384u);
    EXPECT_EQ(s.GetFreeSpace(), 16384u);
    // A packet of exactly the capacity completes.
    std::vector<uint8_t> fits(16384, 0x55);
    fits[0] = 0x42;
    fits[1] = uint8_t((16384 - 3) & 0xFF);
    fits[2] = uint8_t((16384 - 3) >> 8);
    EXPECT_EQ(Feed(s, fits), 1u);
    EXPECT_FALSE(s.HasFramingError());
    s.Pop();
    // One byte longer can never complete: the framing error, at once.
    EXPECT_EQ(Feed(s, {0x42, uint8_t((16384 - 2) & 0xFF), uint8_t((16384 - 2) >> 8), 1}), 0u);
    EXPECT_TRUE(s.HasFramingError());
    EXPECT_EQ(s.GetFill(), 0u);
    HvTCPSendStream out(16384);
    EXPECT_EQ(out.GetCapacity(), 16384u);
    std::vector<uint8_t> payload(16384, 3);
    EXPECT_FALSE(out.CanEverAccept(0x42, 16382));
    EXPECT_FALSE(out.Append(0x42, payload.data(), 16382));
    EXPECT_TRUE(out.CanEverAccept(0x42, 16381));
    EXPECT_TRUE(out.Append(0x42, payload.data(), 16381));
    HvUDPSendStream udp(64);
    EXPECT_TRUE(udp.CanEverAccept(0x42, 57));
    EXPECT_FALSE(udp.CanEverAccept(0x42, 58));
    // The largest capacity the 16-bit fields hold; above it, and 0, invalid.
    HvTCPReceiveStream max(65535);
    EXPECT_TRUE(max.IsValid());
    EXPECT_EQ(max.GetFreeSpace(), 65535u);
    for (uint32_t size : {0u, 65536u, 70000u}) {
        HvTCPReceiveStream in(size);
        EXPECT_FALSE(in.IsValid()) << size;
        EXPECT_EQ(in.GetFreeSpace(), 0u) << size;
        HvTCPSendStream o(size);
        EXPECT_FALSE(o.CanAccept(0x42, 1)) << size;
    }
}

TEST(HvPacketStream, UdpJudgesEachDatagramAlone)
{
    HvUDPReceiveStream s(4096);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 1, 0, 9}), 1u);
    // Too short, wrong prefix, cut short, rejected header (also behind a good
    // packet): each is dropped, and the packet already held stays.
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x12, 0x42, 1, 0, 9}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 5, 0, 9}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x08, 1, 2}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 1, 0, 9, 0x10, 1}), 0u);
    EXPECT_EQ(s.GetCount(), 1u);
    EXPECT_EQ(s.GetFill(), 4u);
    EXPECT_FALSE(s.HasFramingError());
    // The bytes after the last complete packet are dropped.
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 1, 0, 8, 0x42, 5}), 1u);
    EXPECT_EQ(s.GetCount(), 2u);
    EXPECT_EQ(s.GetFill(), 8u);
    // A keepalive datagram and a datagram of two packets keep every packet.
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x20}), 1u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 1, 0, 7, 0x42, 1, 0, 6}), 2u);
    EXPECT_EQ(s.GetCount(), 5u);
    EXPECT_EQ(s.GetFill(), 17u);
    s.Pop();
    s.Pop();
    EXPECT_EQ(s.FirstPacketKind(), 5);
    s.Pop();
    uint32_t size = 0;
    ASSERT_NE(s.FirstPacket(&size), nullptr);
    EXPECT_EQ(s.FirstPacket(&size)[3], 7);
    s.Pop();
    EXPECT_EQ(s.FirstPacket(&size)[3], 6);
    s.Pop();
    EXPECT_EQ(s.GetCount(), 0u);
    EXPECT_FALSE(s.HasFramingError());
}

TEST(HvPacketStream, UdpDropsAnEmptyMessageAndKeepsWhatItHolds)
{
    HvUDPReceiveStream s(4096);
    ASSERT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 2, 0, 0xF5, 0x03}), 1u);
    // Length 0 with only a cut packet behind it: once the tail is dropped it
    // could no longer be measured complete. A run of them goes the same way.
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 0, 0, 0xEE}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 0, 0}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 0, 0, 0x42, 0, 0, 0x42}), 0u);
    EXPECT_EQ(s.GetCount(), 1u);
    EXPECT_EQ(s.GetFill(), 5u);
    ASSERT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 2, 0, 1, 2}), 1u);
    s.Pop();
    uint32_t size = 0;
    const uint8_t* p = s.FirstPacket(&size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(p[3], 1);
    s.Pop();
    EXPECT_FALSE(s.HasFramingError());
    EXPECT_EQ(s.GetCount(), 0u);
}

TEST(HvPacketStream, ConsumeMovesTheRestToTheFront)
{
    HvTCPSendStream s(4096);
    const uint8_t p[2] = {1, 2};
    s.Append(0x42, p, 2);
    s.Append(0x20, nullptr, 0);
    s.Consume(2);
    EXPECT_EQ(Pending(s), (std::vector<uint8_t>{0, 1, 2, 0x20}));
    s.Consume(4);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_FALSE(s.Append(0x42, nullptr, 3));
}
