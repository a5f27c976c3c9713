/*
 * Checks that the byte reader and writer agree on little-endian layout, and that a read past the
 * end puts the reader into a lasting failed state.
 */
#include "core/ByteStream.h"

#include <gtest/gtest.h>

TEST(ByteStream, ReadsLittleEndianFieldsFromAHandBuiltRecord)
{
    // Fields of 1, 2, 4 and 4 bytes; the last four are 0x3F800000, the bits of 1.0f.
    const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
    core::ByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.U8(), 0x01);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.F32(), 1.0f);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteStream, ShortReadLatchesAndReturnsZeros)
{
    const uint8_t bytes[] = {0xAA, 0xBB, 0xCC};
    core::ByteReader r(bytes, sizeof bytes);
    // Four bytes are wanted and three are there.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_TRUE(r.Failed());
    // Once failed, even a read that would fit returns zero.
    EXPECT_EQ(r.U8(), 0u);
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteStream, WriterRoundTripsEveryWidth)
{
    core::ByteWriter w;
    w.U8(7);
    w.I16(-2);
    w.U32(0xDEADBEEF);
    w.I64(-5);
    w.F64(2.5);
    ASSERT_EQ(w.Size(), 1u + 2 + 4 + 8 + 8);
    // -2 is 0xFFFE, stored low byte first right after the single U8 byte.
    EXPECT_EQ(w.Data()[1], 0xFE);
    EXPECT_EQ(w.Data()[2], 0xFF);
    core::ByteReader r(w.Data().data(), w.Size());
    EXPECT_EQ(r.U8(), 7);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.U32(), 0xDEADBEEFu);
    EXPECT_EQ(r.I64(), -5);
    EXPECT_EQ(r.F64(), 2.5);
    EXPECT_TRUE(r.Ok());
}
