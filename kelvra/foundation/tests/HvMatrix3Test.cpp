#include "foundation/HvMatrix3.h"

#include <gtest/gtest.h>

#include <sstream>

#include "HvMathTestUtil.h"
#include "foundation/HvMath.h"
#include "foundation/HvQuaternion.h"

namespace {

constexpr float kTol = 1e-5f; // a few float ulps on unit-sized values

const HvMatrix3 kA(1, 2, 3, 4, 5, 6, 7, 8, 10); // not symmetric, det = -3

TEST(HvMatrix3, TransposeMultiplyDeterminant)
{
    HvMatrix3 t = kA;
    t.Transpose();
    EXPECT_EQ(t, HvMatrix3(1, 4, 7, 2, 5, 8, 3, 6, 10));
    HvMatrix3 t2;
    Matrix3Transpose(t2, kA);
    EXPECT_EQ(t2, t);

    HvMatrix3 p;
    Matrix3Multiply(p, kA, t); // A·Aᵀ, row r · row c
    EXPECT_EQ(p, HvMatrix3(14, 32, 53, 32, 77, 128, 53, 128, 213));
    HvMatrix3 alias = kA;
    Matrix3Multiply(alias, alias, t); // out may be an operand
    EXPECT_EQ(alias, p);

    EXPECT_FLOAT_EQ(kA.Determinant(), -3.0f);
    HvMatrix3 id;
    id.SetIdentity();
    EXPECT_EQ(id, HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_EQ(id.Determinant(), 1.0f);
}

TEST(HvMatrix3, AdjugateTimesMatrixIsDeterminantTimesIdentity)
{
    HvMatrix3 adj;
    kA.Adjugate(adj);
    HvMatrix3 p;
    Matrix3Multiply(p, kA, adj);
    const float d = kA.Determinant();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(p.m[i], (i % 4 == 0) ? d : 0.0f, kTol) << i;
}

TEST(HvMatrix3, ColumnAndRowFormDifferByATranspose)
{
    const HvVector3 v(1, -2, 3);
    HvVector3 col, row, rowOfTranspose;
    HvMatrix3::Transform(col, kA, v);
    HvMatrix3::TransformTransposed(row, v, kA);
    EXPECT_EQ(col, HvVector3(1 - 4 + 9, 4 - 10 + 18, 7 - 16 + 30));
    EXPECT_EQ(row, HvVector3(1 - 8 + 21, 2 - 10 + 24, 3 - 12 + 30));
    HvMatrix3 t;
    Matrix3Transpose(t, kA);
    HvMatrix3::Transform(rowOfTranspose, t, v);
    EXPECT_EQ(rowOfTranspose, row);

    const HvMatrix3 sym(2, 1, 0, 1, 3, 4, 0, 4, 5);
    HvMatrix3::Transform(col, sym, v);
    HvMatrix3::TransformTransposed(row, v, sym);
    EXPECT_EQ(col, row);

    HvVector3 inPlace = v; // out may alias v
    HvMatrix3::Transform(inPlace, kA, inPlace);
    HvMatrix3::Transform(col, kA, v);
    EXPECT_EQ(inPlace, col);
}

TEST(HvMatrix3, OrthonormalizeKeepsTheFirstColumnDirection)
{
    HvMatrix3 m(2, 0.3f, 0.1f, 0.1f, 1.5f, -0.2f, 0, 0.2f, 0.8f);
    const HvVector3 c0 = m.Column(0);
    m.Orthonormalize();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.Column(i).LengthSquared(), 1.0f, kTol) << i;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_NEAR(m.Column(i).Dot(m.Column(j)), 0.0f, kTol) << i << j;
    }
    const HvVector3 dir = c0 * (1.0f / c0.Length());
    EXPECT_VEC3_NEAR(m.Column(0), dir.x, dir.y, dir.z, kTol);
    EXPECT_NEAR(m.Determinant(), 1.0f, kTol); // right-handed

    // Degenerate input (no test in the routine): zero columns, never NaN.
    HvMatrix3 zero;
    zero.Orthonormalize();
    EXPECT_EQ(zero, HvMatrix3());
}

TEST(HvMatrix3, RotateAxisAngleMultipliesOnTheRight)
{
    // this = this·R: in row form v·(M·R) applies M, then R.
    HvMatrix3 m;
    m.FromQuaternion(HvQuaternion({1, 0, 0}, kHvHalfPi)); // about x first
    m.RotateAxisAngle({0, 0, 3}, kHvHalfPi);               // then about z
    HvVector3 out;
    HvMatrix3::TransformTransposed(out, {0, 0, 1}, m);
    EXPECT_VEC3_NEAR(out, 1, 0, 0, kTol); // z → −y (about x) → +x (about z)

    HvMatrix3 id;
    id.SetIdentity();
    id.RotateAxisAngle({0, 0, 0}, 1.0f); // a zero axis rotates nothing
    EXPECT_EQ(id, HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));

    HvMatrix3 z;
    z.FromQuaternion(HvQuaternion(0, 0, 0, 0)); // no infinities from a zero quaternion
    EXPECT_EQ(z, HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));
}

TEST(HvMatrix3, StreamFormIsNineLittleEndianFloatsRowByRow)
{
    std::string bytes;
    for (int i = 0; i < 9; ++i)
        AppendFloatLE(bytes, float(i + 1) * 0.5f); // m[i] = (i + 1) / 2
    auto in = BinaryIn(bytes);
    HvMatrix3 m;
    ASSERT_TRUE(m.Read(in));
    EXPECT_EQ(m, HvMatrix3(0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f));
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(m.Write(out));
    EXPECT_EQ(out.str(), bytes);

    auto shortIn = BinaryIn(bytes.substr(0, 35));
    HvMatrix3 kept = kA;
    EXPECT_FALSE(kept.Read(shortIn));
    EXPECT_EQ(kept, kA);
}

} // namespace
