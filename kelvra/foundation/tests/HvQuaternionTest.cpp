/*
 * Checks HvQuaternion against rotations that can be worked out by hand and against the matrix
 * class, which has to describe the same rotation. Many rows feed in zero, NaN or opposite vectors,
 * where the usual formulas have no answer and a defined fallback is expected. Since q and -q stand
 * for the same rotation, the tests also settle which sign a method returns or even it out before
 * comparing. The last test fixes the byte layout of the stream form.
 */
#include "foundation/HvQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "HvMathTestUtil.h"
#include "foundation/HvMath.h"
#include "foundation/HvMatrix3.h"

namespace {

constexpr float kTol = 1e-5f; // float rounding through sin/cos and a few products
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Sine and cosine of 45 degrees, the half angle of a quarter turn.
constexpr float kS = 0.70710678f;

// Compares component by component, so q and -q count as different; a caller for whom the sign is
// open must align it first.
void ExpectQuatNear(const HvQuaternion& q, float x, float y, float z, float w, float tol, const char* what)
{
    EXPECT_NEAR(q.x, x, tol) << what;
    EXPECT_NEAR(q.y, y, tol) << what;
    EXPECT_NEAR(q.z, z, tol) << what;
    EXPECT_NEAR(q.w, w, tol) << what;
}

// The axis may have any length, as it is normalised, and the angle enters by half: a half turn has
// w = cos 90° = 0. An axis that is too short, or NaN in either argument, gives the identity.
TEST(HvQuaternion, FromAxisAngle)
{
    struct Row {
        const char* what;
        HvVector3 axis;
        float angle;
        HvQuaternion expected;
    };
    const Row rows[] = {
        {"quarter turn about a long z axis", {0, 0, 5}, kHvHalfPi, {0, 0, kS, kS}},
        {"half turn about x", {2, 0, 0}, kHvPi, {1, 0, 0, 0}},
        {"zero angle", {1, 2, 3}, 0.0f, {0, 0, 0, 1}},
        {"zero axis", {0, 0, 0}, 1.0f, {0, 0, 0, 1}},
        {"axis below 1e-6", {0, 0, 1e-7f}, 1.0f, {0, 0, 0, 1}},
        {"NaN axis", {kNaN, 0, 0}, 1.0f, {0, 0, 0, 1}},
        {"NaN angle", {0, 0, 1}, kNaN, {0, 0, 0, 1}},
    };
    for (const Row& r : rows) {
        // Starting from nines proves that the fallback writes the identity instead of leaving the
        // old values.
        HvQuaternion q(9, 9, 9, 9);
        q.FromAxisAngle(r.axis, r.angle);
        ExpectQuatNear(q, r.expected.x, r.expected.y, r.expected.z, r.expected.w, kTol, r.what);
        const HvQuaternion c(r.axis, r.angle); // the constructor behaves the same
        EXPECT_EQ(c, q) << r.what;
    }
}

TEST(HvQuaternion, RotateVectorPreparedAndMatrixAgree)
{
    struct Row {
        const char* what;
        HvQuaternion q;
        HvVector3 v, expected;
    };
    // The row with norm 2 must turn the vector without stretching it, so the length of the
    // quaternion has to cancel out. Zero and NaN have no usable length and return the vector as it
    // came.
    const Row rows[] = {
        {"quarter turn about z", {0, 0, kS, kS}, {1, 0, 0}, {0, 1, 0}},
        {"same rotation with norm 2", {0, 0, 2 * kS, 2 * kS}, {1, 0, 0}, {0, 1, 0}},
        {"quarter turn about x", {kS, 0, 0, kS}, {0, 1, 0}, {0, 0, 1}},
        {"identity", {0, 0, 0, 1}, {1, 2, 3}, {1, 2, 3}},
        {"zero quaternion rotates nothing", {0, 0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {"NaN quaternion rotates nothing", {kNaN, 0, 0, 1}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Row& r : rows) {
        HvVector3 out;
        r.q.RotateVector(out, r.v);
        EXPECT_VEC3_NEAR(out, r.expected.x, r.expected.y, r.expected.z, kTol);

        // The prepared form splits the work: the cache is filled once from the quaternion and then
        // serves for rotating vectors. Both ways must agree.
        HvQuaternionCache cache;
        r.q.PrepareRotation(cache);
        HvVector3 prepared;
        HvQuaternion::RotatePrepared(prepared, r.v, cache);
        EXPECT_VEC3_NEAR(prepared, out.x, out.y, out.z, kTol);

        // The matrix rotates the same way in row form, the inverse way in
        // column form.
        HvMatrix3 m;
        m.FromQuaternion(r.q);
        HvVector3 row, col;
        HvMatrix3::TransformTransposed(row, r.v, m);
        EXPECT_VEC3_NEAR(row, out.x, out.y, out.z, kTol);
        // Takes the already rotated vector and must arrive back at the input, which proves that
        // the two matrix forms are inverse to each other.
        HvMatrix3::Transform(col, m, out);
        EXPECT_VEC3_NEAR(col, r.v.x, r.v.y, r.v.z, kTol);
    }
}

TEST(HvQuaternion, FromMatrixRoundTripsGivesQOrMinusQ)
{
    // The half turn about z has w = 0, so its axis cannot be recovered by dividing by w. The large
    // angles about x and y do the same for the other diagonal elements.
    const HvQuaternion qs[] = {
        {0, 0, 0, 1},
        HvQuaternion({1, 2, 3}, 0.8f),
        HvQuaternion({0, 0, 1}, kHvPi), // trace −1: the diagonal branch
        HvQuaternion({1, 0, 0}, 3.0f),
        HvQuaternion({0, 1, 0}, 2.9f),
        HvQuaternion({1, -1, 0.5f}, -2.5f),
    };
    for (const HvQuaternion& q : qs) {
        HvMatrix3 m;
        m.FromQuaternion(q);
        HvQuaternion back(9, 9, 9, 9);
        back.FromMatrix(m);
        // A negative dot product means that the matrix gave back -q, the same rotation; the
        // expected values are then negated to match.
        const float sign = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w < 0 ? -1.0f : 1.0f;
        ExpectQuatNear(back, sign * q.x, sign * q.y, sign * q.z, sign * q.w, 1e-4f, "round trip");
    }
    // Not a rotation at all: no infinities.
    HvQuaternion q;
    // A mirroring with trace -3, for which no quaternion is right. Only finite numbers are asked
    // for.
    q.FromMatrix(HvMatrix3(-1, 0, 0, 0, -1, 0, 0, 0, -1));
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
}

TEST(HvQuaternion, FromTwoVectors)
{
    struct Row {
        const char* what;
        HvVector3 a, b;
        HvQuaternion expected;
        float tol = kTol;
    };
    const float c = std::cos(kHvHalfPi); // the half turn's w, −4.4e-8 in float
    // Opposite vectors have a zero cross product and so give no axis; the rows fix which
    // perpendicular one is chosen. Vectors of unequal length show that only the directions count.
    const Row rows[] = {
        {"same direction", {1, 0, 0}, {2, 0, 0}, {0, 0, 0, 1}},
        {"opposite along x: about z", {1, 0, 0}, {-1, 0, 0}, {0, 0, 1, c}},
        {"opposite along y: about −z", {0, 1, 0}, {0, -1, 0}, {0, 0, -1, c}},
        // asin of a sine that the fast roots leave just below 1 is off by up
        // to ~1e-3 rad near a right angle: the method's own precision.
        {"x to y", {3, 0, 0}, {0, 0.5f, 0}, {0, 0, kS, kS}, 2e-3f},
        {"zero vector", {0, 0, 0}, {0, 1, 0}, {0, 0, 0, 1}},
        {"NaN", {kNaN, 0, 0}, {0, 1, 0}, {0, 0, 0, 1}},
    };
    for (const Row& r : rows) {
        const HvQuaternion q = HvQuaternionFromTwoVectors(r.a, r.b);
        ExpectQuatNear(q, r.expected.x, r.expected.y, r.expected.z, r.expected.w, r.tol, r.what);
    }
    // It turns a's direction into b's.
    const HvVector3 a(1, 2, -1), b(-2, 0.5f, 3);
    HvQuaternion q;
    q.FromTwoVectors(a, b);
    HvVector3 turned;
    // Scaled to length 1 because a rotation keeps the length, and the result is compared with the
    // unit vector along b.
    q.RotateVector(turned, a * (1.0f / a.Length()));
    const HvVector3 bn = b * (1.0f / b.Length());
    EXPECT_VEC3_NEAR(turned, bn.x, bn.y, bn.z, kTol);
}

TEST(HvQuaternion, ProductComposesRightToLeft)
{
    const HvQuaternion a({0, 0, 1}, kHvHalfPi), b({1, 0, 0}, kHvHalfPi);
    const HvQuaternion ab = a * b;
    HvVector3 viaProduct, viaSteps, step;
    // The vector tells the two orders apart: turned about z first it would stay put and then end
    // at -y, not at +x.
    const HvVector3 v(0, 0, 1); // about x: to −y; then about z: to +x
    ab.RotateVector(viaProduct, v);
    b.RotateVector(step, v); // b first
    a.RotateVector(viaSteps, step);
    EXPECT_VEC3_NEAR(viaProduct, viaSteps.x, viaSteps.y, viaSteps.z, kTol);
    EXPECT_VEC3_NEAR(viaProduct, 1, 0, 0, kTol);

    HvQuaternion inPlace = a;
    inPlace *= b;
    EXPECT_EQ(inPlace, ab); // bit for bit
    HvQuaternion self = a;
    self *= self; // both operands read before the write
    EXPECT_EQ(self, a * a);
}

TEST(HvQuaternion, SlerpAndLerp)
{
    const HvQuaternion q({1, 1, 0}, 0.6f), r({0, 0, 1}, 1.2f);
    const HvQuaternion minusQ(-q.x, -q.y, -q.z, -q.w);
    struct Row {
        const char* what;
        HvQuaternion a, b;
        float t;
        HvQuaternion expected;
    };
    // For q and -q the dot product is negative, so a is flipped and both ends coincide; the result
    // carries b's sign for any t. The rows with q and r have a positive dot product, so t = 0
    // returns a unflipped.
    const Row rows[] = {
        {"t = 0 gives a", q, r, 0.0f, q},
        {"t = 1 gives b", q, r, 1.0f, r},
        {"q to −q flips a, not b", q, minusQ, 0.5f, minusQ},
        {"equal inputs (linear branch)", q, q, 0.3f, q},
    };
    for (const Row& row : rows) {
        HvQuaternion out;
        HvQuaternion::Slerp(out, row.a, row.b, row.t);
        ExpectQuatNear(out, row.expected.x, row.expected.y, row.expected.z, row.expected.w, kTol, row.what);
    }
    // Halfway between two rotations about z is the rotation by the mean angle.
    HvQuaternion mid;
    // Angles 0.2 and 1.0 about the same axis meet at 0.6 for t = 0.5.
    HvQuaternion::Slerp(mid, HvQuaternion({0, 0, 1}, 0.2f), HvQuaternion({0, 0, 1}, 1.0f), 0.5f);
    const HvQuaternion expected({0, 0, 1}, 0.6f);
    ExpectQuatNear(mid, expected.x, expected.y, expected.z, expected.w, kTol, "mean angle");

    HvQuaternion lerp;
    HvQuaternion::Lerp(lerp, q, minusQ, 0.25f); // flipped a equals b: no movement
    ExpectQuatNear(lerp, minusQ.x, minusQ.y, minusQ.z, minusQ.w, kTol, "lerp flip");
    // The plain average (0.5, 0, 0, 1) has a length of about 1.118 and must be returned like that.
    // The values are exact in float, hence the tolerance of 0.
    HvQuaternion::Lerp(lerp, HvQuaternion(0, 0, 0, 1), HvQuaternion(1, 0, 0, 1), 0.5f);
    ExpectQuatNear(lerp, 0.5f, 0, 0, 1, 0, "lerp is not renormalised");
}

TEST(HvQuaternion, StreamFormIsFourLittleEndianFloats)
{
    // The length of 16 has to be given, because the bytes contain zeros and a plain C string would
    // end at the first one.
    const std::string bytes("\x00\x00\x80\x3E"  // 0.25
                            "\x00\x00\x00\xBF"  // -0.5
                            "\x00\x00\x40\x3F"  // 0.75
                            "\x00\x00\x80\x3F", // 1.0
                            16);
    auto in = BinaryIn(bytes);
    HvQuaternion q;
    ASSERT_TRUE(q.Read(in));
    EXPECT_EQ(q, HvQuaternion(0.25f, -0.5f, 0.75f, 1.0f));
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(q.Write(out));
    EXPECT_EQ(out.str(), bytes);
    // One byte short: Read has to fail and leave the quaternion as it was constructed, with no
    // part of the first three floats stored.
    auto shortIn = BinaryIn(bytes.substr(0, 15));
    HvQuaternion kept;
    EXPECT_FALSE(kept.Read(shortIn));
    EXPECT_EQ(kept, HvQuaternion());
}

} // namespace
