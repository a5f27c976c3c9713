/*
 * Checks the sign test between two 2D vectors and the eight-byte stream form, including a read
 * that runs short.
 */
#include "foundation/HvVector2.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "HvMathTestUtil.h"

namespace {

TEST(HvVector2, SideIsTheSignOfTheCrossProduct)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        HvVector2 a, b;
        int expected;
    };
    // Parallel vectors give 0 whether they point the same way or opposite ways. NaN is neither
    // above nor below zero, so it gives 0 too.
    const Row rows[] = {
        {{1, 0}, {0, 1}, 1},  {{1, 0}, {0, -1}, -1}, {{1, 0}, {2, 0}, 0},
        {{1, 0}, {-3, 0}, 0}, {{0, 0}, {0, 0}, 0},   {{1, 0}, {nan, nan}, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.a.Side(r.b), r.expected) << r.b.x << "," << r.b.y;
}

TEST(HvVector2, StreamFormIsTwoLittleEndianFloats)
{
    // The length is passed because the data starts with a zero byte.
    const std::string bytes("\x00\x00\x80\xBF" // -1.0
                            "\x00\x00\x20\x41", // 10.0
                            8);
    auto in = BinaryIn(bytes);
    HvVector2 v;
    ASSERT_TRUE(Vector2Read(in, v));
    EXPECT_EQ(v, HvVector2(-1.0f, 10.0f));
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(Vector2Write(out, v));
    EXPECT_EQ(out.str(), bytes);

    // Seven bytes hold a whole x but not y, and still neither component may change.
    auto shortIn = BinaryIn(bytes.substr(0, 7));
    HvVector2 kept(3, 4);
    EXPECT_FALSE(Vector2Read(shortIn, kept));
    EXPECT_EQ(kept, HvVector2(3, 4));
}

} // namespace
