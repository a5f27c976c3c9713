/*
 * Checks HvSphere's overlap and point tests, the fitting of a sphere around points, and its
 * 16-byte stream form. The first two run from tables of hand-worked cases. FromPoints is also
 * cross-checked with ContainsPoint, since a fitted sphere must hold the points it was made from.
 */
#include "foundation/HvSphere.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "HvMathTestUtil.h"

namespace {

// An ordered comparison with NaN is false, so a distance that is not a number has to count as no
// hit in the rows that use it.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(HvSphere, IntersectsAndContainsPoint)
{
    struct Row {
        const char* what;
        HvSphere a, b;
        bool expected;
    };
    const Row rows[] = {
        {"overlapping", {{0, 0, 0}, 1}, {{1.5f, 0, 0}, 1}, true},
        {"touching counts", {{0, 0, 0}, 1}, {{2, 0, 0}, 1}, true},
        {"apart", {{0, 0, 0}, 1}, {{2.01f, 0, 0}, 1}, false},
        {"one inside the other", {{0, 0, 0}, 5}, {{1, 0, 0}, 1}, true},
        {"NaN centre", {{kNaN, 0, 0}, 1}, {{0, 0, 0}, 1}, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.a.Intersects(r.b), r.expected) << r.what;

    const HvSphere s({1, 1, 1}, 2);
    struct PointRow {
        HvVector3 p;
        float margin;
        bool expected;
    };
    // (3.5, 1, 1) is 2.5 from the centre, outside radius 2, but a margin of 0.5 just reaches it.
    const PointRow points[] = {
        {{1, 1, 1}, 0, true}, {{3, 1, 1}, 0, true},     {{3.5f, 1, 1}, 0, false},
        {{3.5f, 1, 1}, 0.5f, true}, {{kNaN, 1, 1}, 0, false},
    };
    for (const PointRow& r : points)
        EXPECT_EQ(s.ContainsPoint(r.p, r.margin), r.expected) << r.p.x << " margin " << r.margin;
}

TEST(HvSphere, FromPoints)
{
    struct Row {
        const char* what;
        std::vector<HvVector3> points;
        HvVector3 centre;
        float radius;
        float tol;
    };
    // In the growth row (1, 0, 0) lies 2.1213 from the first centre. The new radius is (1.5811 +
    // 2.1213) / 2 = 1.851, and the centre moves by the difference, 0.27, towards the point, which
    // keeps the far side of the old sphere in place.
    const Row rows[] = {
        {"x pair", {{-1, 0, 0}, {1, 0, 0}}, {0, 0, 0}, 1, 1e-6f},
        {"an inside point changes nothing", {{-1, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}}, {0, 0, 0}, 1, 1e-6f},
        // z pair (span² 10 against 4) gives (−0.5, 0, 1.5) r 1.5811; (1, 0, 0)
        // lies outside and grows it once.
        {"z pair, one growth", {{-1, 0, 0}, {1, 0, 0}, {0, 0, 3}}, {-0.309f, 0, 1.309f}, 1.851f, 1e-3f},
        {"single point", {{2, 3, 4}}, {2, 3, 4}, 0, 0},
        {"coincident points", {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}}, {2, 3, 4}, 0, 0},
        {"points closer than the root's floor", {{0, 0, 0}, {1e-8f, 0, 0}, {0, 1e-8f, 0}}, {5e-9f, 0, 0}, 0, 1e-7f},
        {"none", {}, {0, 0, 0}, 0, 0},
    };
    for (const Row& r : rows) {
        // Starting from 9s shows that nothing of the old sphere survives, even when there are no
        // points.
        HvSphere s({9, 9, 9}, 9);
        s.FromPoints(static_cast<int>(r.points.size()), r.points.data());
        EXPECT_VEC3_NEAR(s.centre, r.centre.x, r.centre.y, r.centre.z, r.tol);
        EXPECT_NEAR(s.radius, r.radius, r.tol) << r.what;
        for (const HvVector3& p : r.points)
            EXPECT_TRUE(s.ContainsPoint(p, 1e-4f)) << r.what;
    }
    HvSphere s({9, 9, 9}, 9);
    s.FromPoints(3, nullptr);
    EXPECT_EQ(s.centre, HvVector3::kZero);
    EXPECT_EQ(s.radius, 0.0f);
}

TEST(HvSphere, StreamFormIsCentreThenRadius)
{
    std::string bytes;
    for (float f : {1.0f, -2.0f, 3.5f, 0.25f})
        AppendFloatLE(bytes, f);
    auto in = BinaryIn(bytes);
    HvSphere s;
    ASSERT_TRUE(s.Read(in));
    EXPECT_EQ(s.centre, HvVector3(1, -2, 3.5f));
    EXPECT_EQ(s.radius, 0.25f);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(s.Write(out));
    EXPECT_EQ(out.str(), bytes);
    // 12 bytes hold the whole centre but not the radius, so Read fails and the old radius 7 stays.
    auto shortIn = BinaryIn(bytes.substr(0, 12));
    HvSphere kept({7, 7, 7}, 7);
    EXPECT_FALSE(kept.Read(shortIn));
    EXPECT_EQ(kept.radius, 7.0f);
}

} // namespace
