/*
 * Checks a segment's point queries, which stop at its two ends, and its direction tests, which
 * treat it as an endless line. Both are driven by tables of cases worked out by hand.
 */
#include "foundation/HvLineSegment.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HvMathTestUtil.h"

namespace {

constexpr float kTol = 1e-5f; // fast roots: about 6e-6 relative

TEST(HvLineSegment, DistanceAndClosestPoint)
{
    const HvLineSegment seg({0, 0, 0}, {1, 0, 0});
    struct Row {
        const char* what;
        HvLineSegment s;
        HvVector3 p;
        float dist;
        HvVector3 closest;
    };
    // Before the start, the foot on the endless line would be at x = −3; it is limited to the
    // start, so the distance is √(3² + 4²) = 5.
    const Row rows[] = {
        {"beyond the end: the end point", seg, {2, 1, 0}, std::sqrt(2.0f), {1, 0, 0}},
        {"beside the middle: the foot", seg, {0.5f, 1, 0}, 1, {0.5f, 0, 0}},
        {"before the start", seg, {-3, 0, 4}, 5, {0, 0, 0}},
        {"on the segment", seg, {0.25f, 0, 0}, 0, {0.25f, 0, 0}},
        {"at an end point", seg, {1, 0, 0}, 0, {1, 0, 0}},
        {"reversed segment", HvLineSegment({1, 0, 0}, {0, 0, 0}), {0.5f, 0, 2}, 2, {0.5f, 0, 0}},
        {"degenerate segment: its start", HvLineSegment({1, 1, 1}, {1, 1, 1}), {1, 1, 4}, 3, {1, 1, 1}},
    };
    for (const Row& r : rows) {
        HvVector3 c, c2;
        EXPECT_NEAR(r.s.Distance(r.p, c), r.dist, kTol) << r.what;
        EXPECT_VEC3_NEAR(c, r.closest.x, r.closest.y, r.closest.z, kTol);
        EXPECT_NEAR(r.s.DistanceSquared(r.p, c2), r.dist * r.dist, kTol) << r.what;
        // Compared exactly: both forms must choose the identical point.
        EXPECT_EQ(c2, c) << r.what;
    }
}

TEST(HvLineSegment, ParallelAndCollinear)
{
    const HvLineSegment x({0, 0, 0}, {1, 0, 0});
    struct Row {
        const char* what;
        HvLineSegment other;
        bool parallel, collinear;
    };
    // Collinear rows need not touch or overlap x. In the tolerance row the slope 0.005 is below
    // 0.01, and although the far end lies 0.005 off the x axis, more than the distance limit of
    // 1e-4, the row still counts as collinear. That limit is therefore not applied to both ends of
    // the other segment.
    const Row rows[] = {
        {"same line, elsewhere", {{5, 0, 0}, {7, 0, 0}}, true, true},
        {"same line, reversed", {{3, 0, 0}, {2, 0, 0}}, true, true},
        {"parallel, offset", {{0, 1, 0}, {1, 1, 0}}, true, false},
        {"within the angle tolerance", {{0, 0, 0}, {1, 0.005f, 0}}, true, true},
        {"perpendicular", {{0, 0, 0}, {0, 1, 0}}, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(x.IsParallel(r.other, 0.01f), r.parallel) << r.what;
        EXPECT_EQ(x.IsCollinear(r.other, 1e-4f, 0.01f), r.collinear) << r.what;
    }
    HvLineSegment s;
    s.Set({1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(s.start, HvVector3(1, 2, 3));
    EXPECT_EQ(s.end, HvVector3(4, 5, 6));
}

} // namespace
