#include "foundation/HvVector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "HvMathTestUtil.h"

namespace {

constexpr float kTol = 1e-6f; // float precision on unit-sized values

TEST(HvVector3, Arithmetic)
{
    const HvVector3 a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, HvVector3(5, -3, 9));
    EXPECT_EQ(a - b, HvVector3(-3, 7, -3));
    EXPECT_EQ(a * 2.0f, HvVector3(2, 4, 6));
    EXPECT_EQ(HvVector3::Scale(2.0f, a), HvVector3(2, 4, 6));
    EXPECT_EQ(a.Negate(), HvVector3(-1, -2, -3));
    EXPECT_EQ(Vector3Divide(HvVector3(2, 4, 8), 4.0f), HvVector3(0.5f, 1, 2));
    HvVector3 c = a;
    c += b;
    EXPECT_EQ(c, HvVector3(5, -3, 9));
    c /= 2.0f;
    EXPECT_EQ(c, HvVector3(2.5f, -1.5f, 4.5f));
    EXPECT_EQ(a.Dot(b), 4 - 10 + 18);
    EXPECT_EQ(Dot(a, b), a.Dot(b));
    // this × v, and the right-hand rule on the axes
    EXPECT_EQ(a.Cross(b), HvVector3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
    EXPECT_EQ(Cross(HvVector3::kXAxis, HvVector3::kYAxis), HvVector3::kZAxis);
    EXPECT_EQ(HvVector3::kZero, HvVector3(0, 0, 0));
}

TEST(HvVector3, LengthsAndNormalize)
{
    const HvVector3 v(3, 4, 0);
    EXPECT_EQ(v.LengthSquared(), 25.0f);
    EXPECT_NEAR(v.Length(), 5.0f, 5 * 6e-6f);
    EXPECT_EQ(v.DistanceSquared(HvVector3(0, 0, 12)), 169.0f);
    EXPECT_NEAR(v.Distance(HvVector3(0, 0, 12)), 13.0f, 13 * 6e-6f);

    HvVector3 n = v;
    n.Normalize();
    EXPECT_VEC3_NEAR(n, 0.6f, 0.8f, 0.0f, kTol);

    // No zero test: the zero vector times the huge inverse root stays zero,
    // and no NaN appears.
    HvVector3 z = HvVector3::kZero;
    z.Normalize();
    EXPECT_EQ(z, HvVector3::kZero);
}

TEST(HvVector3, PrintUsesDefaultFloatFormat)
{
    std::ostringstream out;
    Vector3Print(out, HvVector3(1, 2.5f, -3));
    EXPECT_EQ(out.str(), "<1, 2.5, -3>");
}

TEST(HvVector3, StreamFormIsThreeLittleEndianFloats)
{
    // 1.0 = 3F800000, -2.0 = C0000000, 0.5 = 3F000000, low byte first.
    const std::string bytes("\x00\x00\x80\x3F"
                            "\x00\x00\x00\xC0"
                            "\x00\x00\x00\x3F",
                            12);
    auto in = BinaryIn(bytes);
    HvVector3 v;
    ASSERT_TRUE(Vector3Read(in, v));
    EXPECT_EQ(v, HvVector3(1.0f, -2.0f, 0.5f));

    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(Vector3Write(out, v));
    EXPECT_EQ(out.str(), bytes);

    // A short stream fails and leaves the vector as it was.
    auto shortIn = BinaryIn(bytes.substr(0, 11));
    HvVector3 kept(7, 8, 9);
    EXPECT_FALSE(kept.Read(shortIn));
    EXPECT_EQ(kept, HvVector3(7, 8, 9));
}

} // namespace
