/*
 * Fixes the exact bytes, growth steps and error behaviour of the buffer that carries message
 * payloads. Numbers go low byte first, and strings and blocks carry a two-byte length in front.
 * Reads move a position that Rewind takes back to the start, and a malformed read sets an error
 * that blocks later reads until then. Tests that feed hand-made bytes use SetData, whose last
 * argument marks the payload as typed.
 */
#include "net/HvCommBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
std::vector<uint8_t> Bytes(const HvCommBuffer& b) { return {b.GetData(), b.GetData() + b.GetLength()}; }
} // namespace

TEST(HvCommBuffer, GrowthDoublesFromSixtyFour)
{
    HvCommBuffer b;
    EXPECT_EQ(b.GetCapacity(), 64u);
    for (int i = 0; i < 65; ++i) ASSERT_TRUE(b.WriteU8(uint8_t(i)));
    // The 65th byte doubles 64 to 128; the 64 below make 129 bytes and double it again to 256.
    EXPECT_EQ(b.GetCapacity(), 128u);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(b.WriteU8(uint8_t(i)));
    EXPECT_EQ(b.GetCapacity(), 256u);

    HvCommBuffer block;
    std::vector<uint8_t> hundred(100, 7);
    ASSERT_TRUE(block.WriteBytes(hundred.data(), 100));
    // The block needs 102 bytes, 2 for its length and 100 of data, and grows the buffer by 64 plus
    // that need, to 230, instead of doubling.
    EXPECT_EQ(block.GetCapacity(), 64u + (64u + 102u));
}

TEST(HvCommBuffer, WireFormsByteByByte)
{
    struct Row {
        const char* name;
        std::function<bool(HvCommBuffer&)> write;
        std::vector<uint8_t> bytes;
    };
    // A null string and an empty one give the same two bytes, so a reader cannot tell them apart.
    const std::vector<Row> rows = {
        {"null string", [](HvCommBuffer& b) { return b.WriteString(static_cast<const char*>(nullptr)); }, {0, 0}},
        {"empty string", [](HvCommBuffer& b) { return b.WriteString(""); }, {0, 0}},
        {"string ab", [](HvCommBuffer& b) { return b.WriteString("ab"); }, {2, 0, 'a', 'b'}},
        {"u32 1", [](HvCommBuffer& b) { return b.WriteU32(1); }, {1, 0, 0, 0}},
        {"u32 65536", [](HvCommBuffer& b) { return b.WriteU32(65536); }, {0, 0, 1, 0}},
        {"u16 0x1234", [](HvCommBuffer& b) { return b.WriteU16(0x1234); }, {0x34, 0x12}},
    };
    for (const Row& r : rows) {
        HvCommBuffer b;
        ASSERT_TRUE(r.write(b)) << r.name;
        EXPECT_EQ(Bytes(b), r.bytes) << r.name;
    }
}

TEST(HvCommBuffer, ReadErrorsLatchUntilRewind)
{
    HvCommBuffer b;
    const uint8_t one[] = {9};
    ASSERT_TRUE(b.SetData(1, one, 0));
    uint16_t v16 = 0;
    uint8_t v8 = 0;
    EXPECT_FALSE(b.ReadU16(&v16));
    EXPECT_TRUE(b.HasError());
    // One byte is there to read, but the failed two-byte read blocks it.
    EXPECT_FALSE(b.ReadU8(&v8));
    b.Rewind();
    EXPECT_TRUE(b.ReadU8(&v8));
    EXPECT_EQ(v8, 9);
    // Exhausted: fails without latching.
    EXPECT_FALSE(b.ReadU8(&v8));
    EXPECT_FALSE(b.HasError());
}

TEST(HvCommBuffer, TypedPayload)
{
    HvCommBuffer b;
    // A type code, here 4 for a 16-bit value, stands before the field. Reading the field as
    // another type fails and latches.
    const uint8_t typed[] = {0x04, 0x34, 0x12};
    ASSERT_TRUE(b.SetData(3, typed, 1));
    uint16_t v = 0;
    EXPECT_TRUE(b.ReadU16(&v));
    EXPECT_EQ(v, 0x1234);
    b.Rewind();
    uint8_t u = 0;
    EXPECT_FALSE(b.ReadU8(&u));
    EXPECT_TRUE(b.HasError());
    // A typed buffer cannot be written.
    EXPECT_FALSE(b.WriteU8(1));
    EXPECT_EQ(b.GetLength(), 3);
    // An unknown code latches.
    b.Rewind();
    EXPECT_FALSE(b.CheckField(12));
    EXPECT_TRUE(b.HasError());
}

TEST(HvCommBuffer, ReadBytesIntoSmallDestinationLatches)
{
    HvCommBuffer b;
    const uint8_t five[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(b.WriteBytes(five, 5));
    uint8_t out[4];
    uint16_t n = 0;
    // The stored length of 5 is checked against the room for 4, so the block is refused and not
    // cut short.
    EXPECT_FALSE(b.ReadBytes(out, 4, &n));
    EXPECT_TRUE(b.HasError());
    b.Rewind();
    uint8_t big[8];
    EXPECT_TRUE(b.ReadBytes(big, 8, &n));
    EXPECT_EQ(n, 5);
    // A string field cut short latches.
    HvCommBuffer s;
    const uint8_t cut[] = {5, 0, 'a'};
    s.SetData(3, cut, 0);
    char* text = nullptr;
    EXPECT_FALSE(s.ReadString(&text));
    EXPECT_TRUE(s.HasError());
}

TEST(HvCommBuffer, NeverGrowsPast65535AndKeepsContents)
{
    HvCommBuffer b;
    std::vector<uint8_t> block(65000, 0xAB);
    ASSERT_TRUE(b.WriteBytes(block.data(), 65000));
    EXPECT_EQ(b.GetLength(), 65002);
    EXPECT_LE(b.GetCapacity(), 65535u);
    std::vector<uint8_t> more(600, 1);
    EXPECT_FALSE(b.WriteBytes(more.data(), 600)); // would pass 65,535
    EXPECT_EQ(b.GetLength(), 65002);
    // 65002 bytes are used, 2 of them the length, so 533 more fill the buffer to exactly 65535.
    for (int i = 0; i < 533; ++i) ASSERT_TRUE(b.WriteU8(2));
    EXPECT_EQ(b.GetLength(), 65535);
    EXPECT_FALSE(b.WriteU8(3));
    EXPECT_EQ(b.GetLength(), 65535);
    // Index 2 is the first data byte after the length; it shows that growing kept the old
    // contents.
    EXPECT_EQ(b.GetData()[2], 0xAB);
    EXPECT_EQ(b.GetData()[65534], 2);
}

TEST(HvCommBuffer, CopiesAreIndependent)
{
    HvCommBuffer a;
    a.WriteU32(0xDEADBEEF);
    HvCommBuffer b(a);
    a.Clear();
    a.WriteU8(1);
    ASSERT_EQ(b.GetLength(), 4);
    uint32_t v = 0;
    b.Rewind();
    EXPECT_TRUE(b.ReadU32(&v));
    EXPECT_EQ(v, 0xDEADBEEFu);
    HvCommBuffer& alias = b;
    // Assigning a buffer to itself must not free or clear the bytes it is about to copy.
    b = alias;
    EXPECT_EQ(b.GetLength(), 4);
}
