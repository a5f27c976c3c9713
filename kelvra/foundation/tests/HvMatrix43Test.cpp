#include "foundation/HvMatrix43.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "HvMathTestUtil.h"

namespace {

constexpr float kTol = 1e-5f;

TEST(HvMatrix43, TransformPointIsRowFormPlusTranslation)
{
    const HvMatrix43 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30);
    HvVector3 out;
    m.TransformPoint(out, HvVector3(1, 1, 2));
    EXPECT_EQ(out, HvVector3(1 + 4 + 14 + 10, 2 + 5 + 16 + 20, 3 + 6 + 18 + 30));
    HvVector3 t;
    m.GetTranslation(t);
    EXPECT_EQ(t, HvVector3(10, 20, 30));
    HvMatrix43 c = m;
    c.ClearTranslation();
    c.GetTranslation(t);
    EXPECT_EQ(t, HvVector3::kZero);
    HvMatrix43 id;
    id.SetIdentity();
    id.TransformPoint(out, HvVector3(4, 5, 6));
    EXPECT_EQ(out, HvVector3(4, 5, 6));
}

TEST(HvMatrix43, ScaleAndRemoveScale)
{
    // A rotation about z by 0.3 rad with column lengths 2, 3, 4.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    HvMatrix43 m(c, s, 0, -s, c, 0, 0, 0, 1, 1, 1, 1);
    m.Scale(HvVector3(2, 3, 4));
    HvVector3 scale, t;
    m.GetScale(scale);
    EXPECT_VEC3_NEAR(scale, 2, 3, 4, 4 * 6e-6f);
    m.GetTranslation(t);
    EXPECT_EQ(t, HvVector3(2, 3, 4)); // the translation row is scaled too

    m.RemoveScale();
    m.GetScale(scale);
    EXPECT_VEC3_NEAR(scale, 1, 1, 1, kTol);
    m.GetTranslation(t);
    EXPECT_VEC3_NEAR(t, 1, 1, 1, kTol);

    // A zero column stays zero instead of turning into NaNs.
    HvMatrix43 flat(1, 0, 0, 0, 1, 0, 0, 0, 0, 2, 2, 2);
    flat.RemoveScale();
    EXPECT_EQ(flat, HvMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 0, 2, 2, 2));
}

TEST(HvMatrix43, AdjugateOfARigidTransformIsItsInverse)
{
    // Rotation about the axis (1, 2, 2)/3 by 0.7 rad (Rodrigues), then a move.
    const float ax = 1 / 3.0f, ay = 2 / 3.0f, az = 2 / 3.0f, c = std::cos(0.7f), s = std::sin(0.7f), k = 1 - c;
    const HvMatrix43 m(c + ax * ax * k, ax * ay * k + az * s, ax * az * k - ay * s,  //
                       ay * ax * k - az * s, c + ay * ay * k, ay * az * k + ax * s,  //
                       az * ax * k + ay * s, az * ay * k - ax * s, c + az * az * k,  //
                       5, -3, 2);
    HvMatrix43 inv;
    m.Adjugate(inv);
    const HvVector3 p(0.5f, -1.5f, 4);
    HvVector3 moved, back;
    m.TransformPoint(moved, p);
    inv.TransformPoint(back, moved);
    EXPECT_VEC3_NEAR(back, p.x, p.y, p.z, kTol);
}

TEST(HvMatrix43, StreamFormIsTwelveLittleEndianFloats)
{
    std::string bytes;
    for (int i = 0; i < 12; ++i)
        AppendFloatLE(bytes, float(i) - 5.0f); // m[i] = i − 5
    auto in = BinaryIn(bytes);
    HvMatrix43 m;
    ASSERT_TRUE(m.Read(in));
    EXPECT_EQ(m, HvMatrix43(-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6));
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(m.Write(out));
    EXPECT_EQ(out.str(), bytes);

    auto shortIn = BinaryIn(bytes.substr(0, 47));
    HvMatrix43 kept;
    kept.SetIdentity();
    EXPECT_FALSE(kept.Read(shortIn));
    EXPECT_EQ(kept, HvMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0));
}

} // namespace
