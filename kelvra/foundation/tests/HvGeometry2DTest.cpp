/*
 * Runs the 2D geometry functions over tables of named cases and compares the returned flag or code
 * and, where there are any, the output values. Many tables add degenerate shapes, exact contact
 * and NaN input, which pin down whether a boundary counts and what is returned when no answer
 * exists. Outputs are often filled with a marker value before the call, so a row can also demand
 * that the function leaves them alone.
 */
#include "foundation/HvGeometry2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/HvMath.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kTol = 1e-5f; // fast roots and float products on values of order 1
// Marker put into output parameters before a call. It lies far from the results in the tables, so
// finding it afterwards shows that nothing was written.
constexpr float kUnset = 99.0f;

TEST(HvGeometry2D, PointInTriangle2D)
{
    const HvVector2 a(0, 0), b(1, 0), c(0, 1);
    struct Row {
        const char* what;
        HvVector2 p, a, b, c;
        bool expected;
    };
    // Edges and corners count as inside, but a triangle without area contains nothing, not even a
    // point lying on it. The vertical first edge has no x extent, which would break a solution
    // that divides by it; those rows also list the corners in the opposite winding.
    const Row rows[] = {
        {"vertex a", a, a, b, c, true},
        {"vertex b", b, a, b, c, true},
        {"vertex c", c, a, b, c, true},
        {"midpoint ab", {0.5f, 0}, a, b, c, true},
        {"midpoint bc", {0.5f, 0.5f}, a, b, c, true},
        {"midpoint ca", {0, 0.5f}, a, b, c, true},
        {"inside", {0.2f, 0.3f}, a, b, c, true},
        {"beyond the hypotenuse", {0.6f, 0.6f}, a, b, c, false},
        {"left of a", {-0.1f, 0.5f}, a, b, c, false},
        {"vertical first edge", {0.2f, 0.3f}, a, {0, 1}, {1, 0}, true},
        {"vertical first edge, outside", {1.2f, 0.3f}, a, {0, 1}, {1, 0}, false},
        {"degenerate triangle", {0, 0}, a, a, a, false},
        {"collinear triangle", {0.5f, 0}, a, b, {2, 0}, false},
        {"NaN", {kNaN, 0.2f}, a, b, c, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PointInTriangle2D(r.p, r.a, r.b, r.c), r.expected) << r.what;
}

TEST(HvGeometry2D, SegmentsIntersect2D)
{
    struct Row {
        const char* what;
        HvVector2 a0, a1, b0, b1;
        int expected;
    };
    // The result is 0 for no contact, 1 for a single meeting point, ends included, and 2 for
    // overlap along one line. In "boxes overlap, lines miss" the lines y = x and y = 2x - 3 meet
    // at (3, 3), beyond both segments, so overlapping extents alone must not count as a hit.
    const Row rows[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, 1},
        {"apart on x extents", {0, 0}, {1, 0}, {2, 0}, {3, 0}, 0},
        {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, 2},
        {"touching at an end", {0, 0}, {1, 1}, {1, 1}, {2, 0}, 1},
        {"T junction", {0, 0}, {2, 0}, {1, -1}, {1, 0}, 1},
        {"boxes overlap, lines miss", {0, 0}, {2, 2}, {1.5f, 0}, {2, 1}, 0},
        {"parallel, offset", {0, 0}, {2, 0}, {0, 1}, {2, 1}, 0},
        {"reversed second segment", {0, 0}, {2, 2}, {2, 0}, {0, 2}, 1},
        {"NaN", {kNaN, 0}, {2, 2}, {0, 2}, {2, 0}, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SegmentsIntersect2D(r.a0, r.a1, r.b0, r.b1), r.expected) << r.what;
}

TEST(HvGeometry2D, SegmentIntersection2D)
{
    struct Row {
        const char* what;
        HvVector2 b0, b1;
        int expected;
        HvVector2 point;
        float s;
    };
    const HvVector2 a0(0, 0), a1(2, 0);
    // The codes differ from SegmentsIntersect2D: 2 here means parallel, even for offset segments
    // that get 0 there. With 0 the lines may still cross outside a segment, and then the point and
    // s are written all the same. s runs from 0 to 1 along a, so a crossing at x = 3 on a segment
    // of length 2 gives 1.5. Callers must look at the code before using the outputs.
    const Row rows[] = {
        {"crossing", {1, -1}, {1, 1}, 1, {1, 0}, 0.5f},
        {"lines cross past a's end: still written", {3, -1}, {3, 1}, 0, {3, 0}, 1.5f},
        {"touching a's start", {0, -1}, {0, 1}, 1, {0, 0}, 0},
        {"past b's end", {1, 1}, {1, 2}, 0, {1, 0}, 0.5f},
        {"parallel: nothing written", {0, 1}, {2, 1}, 2, {kUnset, kUnset}, kUnset},
        {"NaN: nothing written", {kNaN, -1}, {1, 1}, 0, {kUnset, kUnset}, kUnset},
    };
    for (const Row& r : rows) {
        HvVector2 point(kUnset, kUnset);
        float s = kUnset;
        EXPECT_EQ(SegmentIntersection2D(a0, a1, r.b0, r.b1, point, s), r.expected) << r.what;
        EXPECT_NEAR(point.x, r.point.x, kTol) << r.what;
        EXPECT_NEAR(point.y, r.point.y, kTol) << r.what;
        EXPECT_NEAR(s, r.s, kTol) << r.what;
    }
}

TEST(HvGeometry2D, ClipSegmentToRect)
{
    const HvVector2 lo(0, 0), hi(1, 1);
    struct Row {
        const char* what;
        HvVector2 p0, p1;
        bool ok;
        HvVector2 q0, q1;
    };
    // The ends are moved in place and the border belongs to the rectangle. "Through both sides"
    // spans 3 in x, so it enters at t = 1/3 and leaves at 2/3. "Misses a corner" would enter x = 0
    // at t = 2/3 but has already left y = 1 at t = 1/3, so it is rejected. A rejected segment
    // keeps its ends unchanged.
    const Row rows[] = {
        {"through both sides", {-1, 0.5f}, {2, 0.5f}, true, {0, 0.5f}, {1, 0.5f}},
        {"wholly inside", {0.2f, 0.2f}, {0.8f, 0.7f}, true, {0.2f, 0.2f}, {0.8f, 0.7f}},
        {"entering only", {0.5f, -1}, {0.5f, 0.5f}, true, {0.5f, 0}, {0.5f, 0.5f}},
        {"diagonal through corners", {-1, -1}, {2, 2}, true, {0, 0}, {1, 1}},
        {"along an edge", {-1, 0}, {2, 0}, true, {0, 0}, {1, 0}},
        {"outside", {-1, 2}, {2, 2}, false, {-1, 2}, {2, 2}},
        {"misses a corner", {-1, 0.5f}, {0.5f, 2}, false, {-1, 0.5f}, {0.5f, 2}},
        {"a point inside", {0.5f, 0.5f}, {0.5f, 0.5f}, true, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {"a point outside", {1.5f, 0.5f}, {1.5f, 0.5f}, false, {1.5f, 0.5f}, {1.5f, 0.5f}},
        {"NaN", {kNaN, 0.5f}, {2, 0.5f}, false, {kNaN, 0.5f}, {2, 0.5f}},
    };
    for (const Row& r : rows) {
        HvVector2 p0 = r.p0, p1 = r.p1;
        EXPECT_EQ(ClipSegmentToRect(p0, p1, lo, hi), r.ok) << r.what;
        // NaN never compares as near to anything, so for that row only the return value is
        // checked.
        if (std::isnan(r.q0.x))
            continue;
        EXPECT_NEAR(p0.x, r.q0.x, kTol) << r.what;
        EXPECT_NEAR(p0.y, r.q0.y, kTol) << r.what;
        EXPECT_NEAR(p1.x, r.q1.x, kTol) << r.what;
        EXPECT_NEAR(p1.y, r.q1.y, kTol) << r.what;
    }

    struct ClipRow {
        float denom, num;
        bool ok;
        float tE, tL;
    };
    // Each call clips against one border at t = num / denom. A positive denom enters there and a
    // negative one leaves: {2, 1} raises tE to 0.5, while {2, 4} gives t = 2, past tL = 1, and
    // fails. With denom 0 there is no t to compute, and the sign of num alone decides.
    const ClipRow clips[] = {
        {2, 1, true, 0.5f, 1},   // entering: raises tE
        {2, 4, false, 0, 1},     // enters after the end
        {-2, -1, true, 0, 0.5f}, // leaving: lowers tL
        {-2, 1, false, 0, 1},    // leaves before the start
        {0, 1, false, 0, 1},     // parallel, outside
        {0, -1, true, 0, 1},     // parallel, inside
    };
    for (const ClipRow& r : clips) {
        // The interval starts as the whole segment, and is compared only when the clip succeeds.
        float tE = 0, tL = 1;
        EXPECT_EQ(ClipT(r.denom, r.num, tE, tL), r.ok) << r.denom << " " << r.num;
        if (r.ok) {
            EXPECT_EQ(tE, r.tE);
            EXPECT_EQ(tL, r.tL);
        }
    }
}

TEST(HvGeometry2D, DistancesAndAngles)
{
    struct Row {
        const char* what;
        HvVector2 p, a, b;
        float d2;
    };
    // Beyond either end the distance is taken to that end point: (-3, 4) to the origin gives 9 +
    // 16 = 25. A segment of zero length has no direction to project on and counts as a point.
    const Row rows[] = {
        {"beside the middle", {0.5f, 2}, {0, 0}, {1, 0}, 4},
        {"before the start", {-3, 4}, {0, 0}, {1, 0}, 25},
        {"after the end", {2, 1}, {0, 0}, {1, 0}, 2},
        {"on the segment", {0.3f, 0}, {0, 0}, {1, 0}, 0},
        {"degenerate segment", {3, 4}, {0, 0}, {0, 0}, 25},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(DistanceSquaredToSegment2D(r.p, r.a, r.b), r.d2, kTol) << r.what;
    // The offset from the first point to the second is (3, 4); its dot product with (0, 1) is 4,
    // and the sign is turned round.
    EXPECT_EQ(NegativeProjection2D({1, 1}, {4, 5}, {0, 1}), -4.0f);

    struct AngleRow {
        HvVector2 a, b;
        float angle;
    };
    // Angles carry no sign, so turning clockwise to (1, -1) still gives plus a quarter of pi, and
    // the vectors need not have unit length.
    const AngleRow angles[] = {
        {{1, 0}, {0, 5}, kHvHalfPi}, {{1, 0}, {-3, 0}, kHvPi}, {{1, 1}, {2, 2}, 0}, {{1, 0}, {1, -1}, kHvPi / 4},
    };
    for (const AngleRow& r : angles)
        EXPECT_NEAR(AngleBetween2D(r.a, r.b), r.angle, 1e-3f) << r.b.x << "," << r.b.y; // acos is steep at 0, π
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos would
    // return NaN. The exact results 0 and pi are expected instead.
    EXPECT_EQ(AngleBetweenUnit2D({1.0000001f, 0}, {1, 0}), 0.0f);
    EXPECT_EQ(AngleBetweenUnit2D({-1.0000001f, 0}, {1, 0}), kHvPi);
}

TEST(HvGeometry2D, CircleTouchesSegment2D)
{
    // Segment (0, 0)–(2, 0) with unit normal (0, 1).
    struct Row {
        const char* what;
        HvVector2 centre;
        float r;
        bool expected;
    };
    // Contact counts, from either side of the normal. Past the end, the distance to the end point
    // decides: (2.5, 0.5) is 0.5 away squared, within 1, while (2.8, 0.8) gives 1.28 and misses.
    const Row rows[] = {
        {"over the middle", {1, 0.5f}, 1, true},
        {"touching from above", {1, 1}, 1, true},
        {"too far above", {1, 1.01f}, 1, false},
        {"below counts too", {1, -0.5f}, 1, true},
        {"past the end, reaching the end point", {2.5f, 0.5f}, 1, true},
        {"past the end, short of it", {2.8f, 0.8f}, 1, false},
        {"NaN", {kNaN, 0.5f}, 1, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CircleTouchesSegment2D({0, 0}, {2, 0}, {0, 1}, r.centre, r.r), r.expected) << r.what;
}

TEST(HvGeometry2D, CircleOverlapsRect2D)
{
    const HvVector2 lo(0, 0), hi(1, 1);
    struct Row {
        const char* what;
        HvVector2 centre;
        float r;
        bool expected;
    };
    // Unlike the segment test, mere contact does not count here. The corner row is an exact tie in
    // float: 0.75² + 1² = 1.5625 = 1.25². A centre inside the rectangle counts however small the
    // circle is, even if it reaches no edge.
    const Row rows[] = {
        {"touching the left edge does not count", {-1, 0.5f}, 1, false},
        {"overlapping the left edge", {-0.9f, 0.5f}, 1, true},
        {"inside", {0.5f, 0.5f}, 1, true},
        {"inside, tiny circle", {0.5f, 0.5f}, 0.001f, true},
        {"right", {1.5f, 0.5f}, 0.6f, true},
        {"above, short", {0.5f, 1.6f}, 0.5f, false},
        {"below", {0.5f, -0.4f}, 0.5f, true},
        {"beyond a corner, reaching", {1.5f, 1.5f}, 0.8f, true},
        {"beyond a corner, touching only", {-0.75f, -1}, 1.25f, false},
        {"beyond a corner, short", {-0.5f, 1.5f}, 0.7f, false},
        {"NaN", {kNaN, 0.5f}, 1, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CircleOverlapsRect2D(r.centre, r.r, lo, hi), r.expected) << r.what;
}

TEST(HvGeometry2D, LineCircleAndSweeps)
{
    struct LineRow {
        const char* what;
        HvVector2 origin, dir;
        bool ok;
        float t1, t2;
    };
    // t1 is the smaller root, whatever its sign, so a circle behind the origin reports true with
    // two negative values and callers must check the range themselves. A zero direction fails even
    // from inside the circle, and a failure leaves both outputs untouched.
    const LineRow lines[] = {
        {"from outside", {-5, 0}, {1, 0}, true, 4, 6},
        {"from the centre: no reordering round zero", {0, 0}, {1, 0}, true, -1, 1},
        {"circle behind: negative roots", {5, 0}, {1, 0}, true, -6, -4},
        {"grazing", {-5, 1}, {1, 0}, true, 5, 5},
        {"missed", {-5, 1.1f}, {1, 0}, false, kUnset, kUnset},
        {"zero direction", {0, 0}, {0, 0}, false, kUnset, kUnset},
        {"NaN", {kNaN, 0}, {1, 0}, false, kUnset, kUnset},
    };
    for (const LineRow& r : lines) {
        float t1 = kUnset, t2 = kUnset;
        EXPECT_EQ(IntersectLineCircle2D(r.origin, r.dir, {0, 0}, 1, t1, t2), r.ok) << r.what;
        EXPECT_NEAR(t1, r.t1, 1e-4f) << r.what;
        EXPECT_NEAR(t2, r.t2, 1e-4f) << r.what;
    }

    struct SweepRow {
        const char* what;
        HvVector2 start, end;
        bool ok;
        float t1, t2;
    };
    // The radii add up to 2 and t is a fraction of the move from start to end. Going from x = -5
    // to 5, contact begins at x = -2, t = 0.3, and ends at x = 2, t = 0.7. A move too short to
    // arrive still returns true with times past 1. When the circles touch at the start, both times
    // are 0, although the line's other root would be -4/7.
    const SweepRow sweeps[] = {
        {"passing through", {-5, 0}, {5, 0}, true, 0.3f, 0.7f},
        {"touching at the start", {0, 2}, {0, 9}, true, 0, 0},
        {"too short: past 1", {-5, 0}, {-4, 0}, true, 3, 7},
        {"passing beside", {-5, 2.5f}, {5, 2.5f}, false, kUnset, kUnset},
        {"not moving, apart", {-5, 0}, {-5, 0}, false, kUnset, kUnset},
        {"NaN", {kNaN, 0}, {5, 0}, false, kUnset, kUnset},
    };
    for (const SweepRow& r : sweeps) {
        float t1 = kUnset, t2 = kUnset;
        EXPECT_EQ(SweepCircleCircle2D(1, {0, 0}, 1, r.start, r.end, t1, t2), r.ok) << r.what;
        EXPECT_NEAR(t1, r.t1, 1e-4f) << r.what;
        EXPECT_NEAR(t2, r.t2, 1e-4f) << r.what;
    }
}

} // namespace
