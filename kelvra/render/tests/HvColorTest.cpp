/*
 * Checks how HvColor converts between packed or byte colours and its four floats, and how it
 * scales, compares and streams them. Bytes are multiplied by 0.003921569, about 1/255, with no
 * clamping.
 */
#include "render/device/HvColor.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(HvColor, PackedAndByteFormsScaleEachByte)
{
    // The packed form runs alpha, red, green, blue from the top byte down: 0x80FF0000 is full red
    // with alpha 128 * 0.003921569, about 0.502.
    struct Row {
        uint32_t argb;
        float r, g, b, a;
    } rows[] = {
        {0xFF000000u, 0, 0, 0, 1},
        {0x80FF0000u, 1, 0, 0, 128 * 0.003921569f},
        {0x00000001u, 0, 0, 0.003921569f, 0},
        {0x12345678u, 0x34 * 0.003921569f, 0x56 * 0.003921569f, 0x78 * 0.003921569f, 0x12 * 0.003921569f},
    };
    for (const Row& row : rows) {
        HvColor c;
        c.SetARGB(row.argb);
        EXPECT_FLOAT_EQ(c.red, row.r) << std::hex << row.argb;
        EXPECT_FLOAT_EQ(c.green, row.g);
        EXPECT_FLOAT_EQ(c.blue, row.b);
        EXPECT_FLOAT_EQ(c.alpha, row.a);
    }
    HvColor c;
    c.SetBytes(0, 0, 0, 0);
    EXPECT_EQ(c, (HvColor{0, 0, 0, 0}));
    c.SetBytes(255, 510, 1, 0);
    EXPECT_NEAR(c.red, 1.0f, 1e-6f);
    EXPECT_NEAR(c.green, 2.0f, 1e-6f); // not clamped
    EXPECT_FLOAT_EQ(c.blue, 0.003921569f);
}

TEST(HvColor, ScaleIncludesAlphaAndConstantsHaveTheirValues)
{
    HvColor out;
    HvColor::Scale(out, 0.5f, HvColor::Magenta);
    EXPECT_EQ(out, (HvColor{0.5f, 0, 0.5f, 0.5f}));
    const struct {
        HvColor c;
        HvColor expected;
    } constants[] = {{HvColor::White, {1, 1, 1, 1}}, {HvColor::Red, {1, 0, 0, 1}},  {HvColor::Green, {0, 1, 0, 1}},
                     {HvColor::Blue, {0, 0, 1, 1}},  {HvColor::Yellow, {1, 1, 0, 1}}, {HvColor::Cyan, {0, 1, 1, 1}},
                     {HvColor::Magenta, {1, 0, 1, 1}}, {HvColor::Black, {0, 0, 0, 1}}};
    for (const auto& k : constants) EXPECT_EQ(k.c, k.expected);
}

TEST(HvColor, StreamFormIsFourLittleEndianFloats)
{
    std::ostringstream out;
    HvColor::Write(out, HvColor::Red);
    // The length 16 is needed because the text holds zero bytes. 1.0f is 0x3F800000, written 00 00
    // 80 3F, and the order is red, green, blue, alpha.
    const std::string expected("\x00\x00\x80\x3F\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3F", 16);
    EXPECT_EQ(out.str(), expected);
    std::istringstream in(expected);
    HvColor back;
    ASSERT_TRUE(HvColor::Read(in, back));
    EXPECT_EQ(back, HvColor::Red);
    // One byte short of the last float: Read must fail as a whole and leave the target colour as
    // it was, not half overwritten.
    std::istringstream shortIn(expected.substr(0, 15));
    HvColor kept = HvColor::Cyan;
    EXPECT_FALSE(HvColor::Read(shortIn, kept));
    EXPECT_EQ(kept, HvColor::Cyan);
}

} // namespace
