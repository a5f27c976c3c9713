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

TEST(HvPacketStream, StreamsHoldTheLargestLegalPacket)
{
    // A small requested size (the old default of 16,384 was smaller than a
    // maximal game-message carrier) still completes a 16,391-byte packet.
    HvTCPReceiveStream s(16384);
    std::vector<uint8_t> packet(3 + 16388, 0x55);
    packet[0] = 0x42;
    packet[1] = uint8_t(16388 & 0xFF);
    packet[2] = uint8_t(16388 >> 8);
    EXPECT_EQ(Feed(s, packet), 1u);
    EXPECT_FALSE(s.HasFramingError());
    // And the largest one a 16-bit length can describe.
    HvTCPReceiveStream big(64);
    std::vector<uint8_t> max(3 + 65535, 1);
    max[0] = 0x42;
    max[1] = max[2] = 0xFF;
    EXPECT_EQ(Feed(big, max), 1u);
    HvTCPSendStream out(16384);
    std::vector<uint8_t> payload(65535, 3);
    EXPECT_TRUE(out.Append(0x42, payload.data(), 65535));
    // A zero size is an invalid stream.
    HvTCPReceiveStream none(0);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetFreeSpace(), 0u);
    HvTCPSendStream noneOut(0);
    EXPECT_FALSE(noneOut.CanAccept(0x42, 1));
}

TEST(HvPacketStream, UdpJudgesEachDatagramAlone)
{
    HvUDPReceiveStream s(4096);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 1, 0, 9}), 1u);
    // Too short, wrong prefix, cut short, rejected header: each is dropped,
    // and the packet already held stays.
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x12, 0x42, 1, 0, 9}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 5, 0, 9}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x08, 1, 2}), 0u);
    EXPECT_EQ(s.GetCount(), 1u);
    EXPECT_EQ(s.GetFill(), 4u);
    EXPECT_FALSE(s.HasFramingError());
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 1, 0, 8, 0xEE}), 1u);
    EXPECT_EQ(s.GetCount(), 2u);
    EXPECT_EQ(s.GetFill(), 8u); // the byte after the packet was dropped
    // A keepalive datagram would stop the port's reading: dropped. Of two
    // packets in one datagram only the first stays (one source each).
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x20}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 1, 0, 7, 0x42, 1, 0, 6}), 1u);
    EXPECT_EQ(s.GetCount(), 3u);
    EXPECT_EQ(s.GetFill(), 12u);
}

TEST(HvPacketStream, UdpDropsAnEmptyMessageAndKeepsWhatItHolds)
{
    HvUDPReceiveStream s(4096);
    ASSERT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 2, 0, 0xF5, 0x03}), 1u);
    // Length 0 with a byte behind it: once cut to its packet it could no
    // longer be measured complete.
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 0, 0, 0xEE}), 0u);
    EXPECT_EQ(Feed(s, {0xC0, 0xDE, 0xF1, 0x11, 0x42, 0, 0}), 0u);
    EXPECT_EQ(s.GetCount(), 1u);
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
