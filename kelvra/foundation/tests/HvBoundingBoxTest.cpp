/*
 * Checks the axis-aligned box against worked numbers: filling it from points and spheres, testing
 * points, refitting it after a rotation or a matrix, testing two oriented boxes, and reading and
 * writing its bytes. An empty box is stored with its limits inside out, and several cases depend
 * on how that state behaves when it is tested, added or overlapped. Each test builds its own
 * boxes, so no order between tests is needed. Small integer results are compared exactly, while a
 * tolerance is used where a square root or a quaternion enters the result.
 */
#include "foundation/HvBoundingBox.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <sstream>

#include "HvMathTestUtil.h"
#include "foundation/HvMath.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvSphere.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kTol = 1e-5f;

TEST(HvBoundingBox, EmptyBoxAddAndContains)
{
    HvBoundingBox box;
    // Min at the largest float and max at the lowest makes the first point added replace both
    // corners.
    EXPECT_EQ(box.min, HvVector3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(box.max, HvVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    EXPECT_FALSE(box.Contains({0, 0, 0}));
    box.AddPoint({1, 2, 3});
    EXPECT_EQ(box.min, HvVector3(1, 2, 3));
    EXPECT_EQ(box.max, HvVector3(1, 2, 3));
    EXPECT_TRUE(box.Contains({1, 2, 3}));
    box.AddPoint({-1, 5, 3}); // axes independently
    EXPECT_EQ(box.min, HvVector3(-1, 2, 3));
    EXPECT_EQ(box.max, HvVector3(1, 5, 3));

    struct Row {
        HvVector3 p;
        bool in, inXY;
    };
    const HvBoundingBox unit({1, 1, 1}, {0, 0, 0}); // Set orders the corners
    // Points on the faces count as inside. The point with z = 7 separates the two tests, since
    // ContainsXY leaves z out. A NaN coordinate must come out as outside, although every ordered
    // comparison with it is false.
    const Row rows[] = {
        {{0.5f, 0.5f, 0.5f}, true, true}, {{0, 0, 0}, true, true},      {{1, 1, 1}, true, true},
        {{1.01f, 0.5f, 0.5f}, false, false}, {{0.5f, 0.5f, 7}, false, true}, {{kNaN, 0.5f, 0.5f}, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(unit.Contains(r.p), r.in) << r.p.x << "," << r.p.z;
        EXPECT_EQ(unit.ContainsXY(r.p), r.inXY) << r.p.x << "," << r.p.z;
    }

    // An empty box added makes the whole space (callers avoid it).
    HvBoundingBox any({0, 0, 0}, {1, 1, 1});
    any.AddBox(HvBoundingBox());
    // The empty box's max of -FLT_MAX lowers min, and its min of FLT_MAX raises max.
    EXPECT_EQ(any.min, HvVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    EXPECT_EQ(any.max, HvVector3(FLT_MAX, FLT_MAX, FLT_MAX));
}

TEST(HvBoundingBox, SetGrowRecentreSphere)
{
    HvBoundingBox box;
    box.SetFromSphere(HvSphere({1, 2, 3}, 2));
    EXPECT_EQ(box.min, HvVector3(-1, 0, 1));
    EXPECT_EQ(box.max, HvVector3(3, 4, 5));
    // Grow moves both sides out by the amount, so x goes from -1..3 to -2..4 and the box gets
    // wider by 2.
    box.Grow({1, 0, 0});
    EXPECT_EQ(box.min, HvVector3(-2, 0, 1));
    EXPECT_EQ(box.max, HvVector3(4, 4, 5));
    // The size of 6 by 4 by 4 is kept and centred on the origin, which leaves half sizes 3, 2 and
    // 2.
    box.Recentre();
    EXPECT_EQ(box.min, HvVector3(-3, -2, -2));
    EXPECT_EQ(box.max, HvVector3(3, 2, 2));
    HvVector3 c;
    float r;
    box.GetBoundingSphere(c, r);
    EXPECT_EQ(c, HvVector3::kZero);
    // The radius is half the diagonal, sqrt(9 + 4 + 4). The tolerance scales with it, to about
    // 2.5e-5.
    EXPECT_NEAR(r, std::sqrt(17.0f), std::sqrt(17.0f) * 6e-6f);
    box.Reset();
    EXPECT_FALSE(box.Contains(c));

    HvBoundingBox self({0, 0, 0}, {1, 1, 1});
    self = *&self; // self-assignment keeps the box
    EXPECT_EQ(self.max, HvVector3(1, 1, 1));
}

TEST(HvBoundingBox, Corners)
{
    const HvBoundingBox box({0, 0, 0}, {1, 2, 3});
    // Corners 0 to 3 go round the face at min z; adding 4 to an index gives the corner above it at
    // max z.
    const HvVector3 expected[8] = {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 0},
                                   {0, 0, 3}, {0, 2, 3}, {1, 2, 3}, {1, 0, 3}};
    HvVector3 all[8];
    box.GetCorners(all);
    for (int i = 0; i < 8; ++i) {
        HvVector3 c;
        box.GetCorner(c, i);
        EXPECT_EQ(c, expected[i]) << i;
        EXPECT_EQ(all[i], expected[i]) << i;
    }
    for (int bad : {8, -1, 100}) {
        // Starting from 9 shows that a bad index writes zero instead of leaving the output alone.
        HvVector3 c(9, 9, 9);
        box.GetCorner(c, bad);
        EXPECT_EQ(c, HvVector3::kZero) << bad;
    }
}

// A derived box sees every corner through its own AddPoint.
struct CountingBox : HvBoundingBox {
    int added = 0;
    int resets = 0;
    void AddPoint(const HvVector3& p) override
    {
        ++added;
        HvBoundingBox::AddPoint(p);
    }
    void Reset() override
    {
        ++resets;
        HvBoundingBox::Reset();
    }
};

TEST(HvBoundingBox, RotatedAndTransformedBoxes)
{
    const HvBoundingBox box({-1, -2, -3}, {1, 2, 3});
    CountingBox out;
    box.GetRotatedBox(HvQuaternion({0, 0, 1}, kHvHalfPi), out);
    // One reset and eight points mean that the result is refitted from the corners. A quarter turn
    // about z takes (x, y) to (-y, x), so the half sizes 1 and 2 change places.
    EXPECT_EQ(out.added, 8);
    EXPECT_EQ(out.resets, 1);
    EXPECT_VEC3_NEAR(out.min, -2, -1, -3, kTol);
    EXPECT_VEC3_NEAR(out.max, 2, 1, 3, kTol);

    HvMatrix3 m(2, 0, 0, 0, 1, 1, 0, 0, 1); // column form: y' = y + z
    HvBoundingBox t;
    box.GetTransformedBox(m, t);
    // The corner with y = 2 and z = 3 lands at y = 5, and x doubles to 2. These values are exact
    // in float.
    EXPECT_EQ(t.min, HvVector3(-2, -5, -3));
    EXPECT_EQ(t.max, HvVector3(2, 5, 3));

    HvBoundingBox inPlace = box; // out may be the box itself
    // The corners must be taken before the output is reset, or the box would be refitted from its
    // own emptied limits.
    inPlace.GetRotatedBox(HvQuaternion(), inPlace);
    EXPECT_VEC3_NEAR(inPlace.max, 1, 2, 3, kTol);
}

TEST(HvBoundingBox, OverlapsOriented)
{
    const HvBoundingBox cube({-1, -1, -1}, {1, 1, 1});
    const HvQuaternion id;
    // Turned by 45 degrees, the cube reaches sqrt(2), about 1.414, along x. Contact with the other
    // cube therefore ends near 2.414, between the 2.4 and 2.45 rows.
    const HvQuaternion z45({0, 0, 1}, kHvPi / 4);
    const HvQuaternion tilt = HvQuaternion({1, 1, 0}, 0.6f) * HvQuaternion({0, 0, 1}, 0.4f);
    struct Row {
        const char* what;
        HvBoundingBox a;
        HvQuaternion qa;
        HvVector3 pa;
        HvBoundingBox b;
        HvQuaternion qb;
        HvVector3 pb;
        bool expected;
    };
    // In the local centres row the box spans x 4..6 and is moved by -5, so it lies at -1..1.
    // Treating its centre as the origin would put it at -6..-4 and miss the cube.
    const Row rows[] = {
        {"touching along x", cube, id, {0, 0, 0}, cube, id, {2, 0, 0}, true},
        {"just apart along x", cube, id, {0, 0, 0}, cube, id, {2.001f, 0, 0}, false},
        {"same place", cube, id, {0, 0, 0}, cube, id, {0, 0, 0}, true},
        {"diamond corner reaches in", cube, id, {0, 0, 0}, cube, z45, {2.4f, 0, 0}, true},
        {"diamond corner stops short", cube, id, {0, 0, 0}, cube, z45, {2.45f, 0, 0}, false},
        {"tilted, apart along the diagonal", cube, tilt, {0, 0, 0}, cube, z45, {3, 3, 3}, false},
        {"local centres count", HvBoundingBox({4, 0, 0}, {6, 1, 1}), id, {-5, 0, 0}, cube, id, {0, 0, 0}, true},
        {"empty box", HvBoundingBox(), id, {0, 0, 0}, cube, id, {0, 0, 0}, false},
        {"NaN position", cube, id, {kNaN, 0, 0}, cube, id, {0, 0, 0}, false},
        {"zero quaternion acts as identity", cube, HvQuaternion(0, 0, 0, 0), {0, 0, 0}, cube, id, {2, 0, 0}, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.a.OverlapsOriented(r.qa, r.pa, r.b, r.qb, r.pb), r.expected) << r.what;
        // The answer must not depend on which box is asked.
        EXPECT_EQ(r.b.OverlapsOriented(r.qb, r.pb, r.a, r.qa, r.pa), r.expected) << r.what << " (swapped)";
    }
}

TEST(HvBoundingBox, StreamFormIsMinThenMax)
{
    std::string bytes;
    for (float f : {-1.0f, -2.0f, -3.0f, 4.0f, 5.0f, 6.5f})
        AppendFloatLE(bytes, f);
    auto in = BinaryIn(bytes);
    HvBoundingBox box;
    ASSERT_TRUE(box.Read(in));
    EXPECT_EQ(box.min, HvVector3(-1, -2, -3));
    EXPECT_EQ(box.max, HvVector3(4, 5, 6.5f));
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(box.Write(out));
    EXPECT_EQ(out.str(), bytes);
    // Twenty bytes hold five of the six floats, so the read fails and max keeps its old value.
    auto shortIn = BinaryIn(bytes.substr(0, 20));
    HvBoundingBox kept({0, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(kept.Read(shortIn));
    EXPECT_EQ(kept.max, HvVector3(1, 1, 1));
}

} // namespace
