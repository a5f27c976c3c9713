#include "foundation/HvMatrix44.h"

#include <gtest/gtest.h>

#include <sstream>

#include "HvMathTestUtil.h"

namespace {

HvMatrix44 Counting()
{
    HvMatrix44 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(i + 1); // row r is (4r+1, 4r+2, 4r+3, 4r+4)
    return m;
}

TEST(HvMatrix44, TransformPointRowFormWithoutDivision)
{
    const HvMatrix44 m = Counting();
    HvVector3 out, freeForm;
    m.TransformPoint(out, HvVector3(1, 2, 3));
    // out.c = m[c]·x + m[4+c]·y + m[8+c]·z + m[12+c]; the w column is ignored
    EXPECT_EQ(out, HvVector3(1 + 10 + 27 + 13, 2 + 12 + 30 + 14, 3 + 14 + 33 + 15));
    Matrix44TransformPoint(freeForm, HvVector3(1, 2, 3), m);
    EXPECT_EQ(freeForm, out);

    HvMatrix44 id;
    id.SetIdentity();
    id.TransformPoint(out, HvVector3(7, 8, 9));
    EXPECT_EQ(out, HvVector3(7, 8, 9));
}

TEST(HvMatrix44, TransformVector4ColumnForm)
{
    const HvMatrix44 m = Counting();
    const float v[4] = {1, 0, -1, 2};
    float out[4];
    Matrix44TransformVector4(out, m, v); // row r · v
    EXPECT_EQ(out[0], 1 - 3 + 8);
    EXPECT_EQ(out[1], 5 - 7 + 16);
    EXPECT_EQ(out[2], 9 - 11 + 24);
    EXPECT_EQ(out[3], 13 - 15 + 32);
}

TEST(HvMatrix44, StreamFormIsSixteenLittleEndianFloats)
{
    std::string bytes;
    for (int i = 0; i < 16; ++i)
        AppendFloatLE(bytes, float(i + 1));
    auto in = BinaryIn(bytes);
    HvMatrix44 m;
    ASSERT_TRUE(m.Read(in));
    EXPECT_EQ(m, Counting());
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(m.Write(out));
    EXPECT_EQ(out.str(), bytes);

    auto shortIn = BinaryIn(bytes.substr(0, 63));
    HvMatrix44 kept;
    EXPECT_FALSE(kept.Read(shortIn));
    EXPECT_EQ(kept, HvMatrix44());
}

} // namespace
