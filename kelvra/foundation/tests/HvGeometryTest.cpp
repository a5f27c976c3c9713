/*
 * Runs line, ray, plane, triangle, box and sphere queries against tables of cases that can be
 * worked out by hand. Where a query has scalar outputs, the loop presets them to kUnset, calls the
 * query and checks return value and outputs together, so a row also fixes what a failed call
 * leaves behind. That contract differs between queries: some leave the outputs untouched, others
 * write zeros or a fallback point. Line parameters count multiples of the direction passed in, not
 * distance.
 */
#include "foundation/HvGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "HvMathTestUtil.h"
#include "foundation/HvBoundingBox.h"
#include "foundation/HvMath.h"
#include "foundation/HvPlane.h"
#include "foundation/HvQuaternion.h"

namespace {

// Ordered comparisons with NaN are false, so a guard of the form "length < epsilon" lets NaN
// through. The NaN rows below require a defined answer in that case as well.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Results pass through HvFastSqrt (about 6e-6 relative) and a few float
// products: 1e-5 absolute on values of order 1–10.
constexpr float kTol = 1e-5f;
constexpr float kUnset = 99.0f; // marks an output that must not be written

TEST(HvGeometry, ProjectionsAndLines)
{
    HvVector3 out;
    // The plane is n·p + d = 0 with n = (0, 0, 2): 2·3 − 2 = 4, divided by n·n = 4 gives 1, and p
    // − 1·n has z = 3 − 2 = 1. Leaving out the division by n·n would give z = −5.
    ProjectPointOnPlane(out, {1, 2, 3}, {0, 0, 2}, -2); // plane z = 1, n not unit
    EXPECT_VEC3_NEAR(out, 1, 2, 1, kTol);
    EXPECT_EQ(TripleProduct({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1.0f);
    // Swapping two of the vectors flips the sign, so the argument order carries the handedness.
    EXPECT_EQ(TripleProduct({1, 0, 0}, {0, 0, 1}, {0, 1, 0}), -1.0f);

    struct PlaneRow {
        const char* what;
        HvVector3 origin, dir;
        bool hit;
        float t;
        HvVector3 out;
    };
    // t is −(n·origin + d) / (n·dir). For the slanted row that is −2 / −1 = 2, and (1, 1, 2) +
    // 2·(1, 0, −1) = (3, 1, 0). A negative t is still a hit; a caller that wants a ray must check
    // the sign itself.
    const PlaneRow planeRows[] = {
        {"towards the plane", {0, 0, 5}, {0, 0, -1}, true, 5, {0, 0, 0}},
        {"away: the line counts both ways", {0, 0, 5}, {0, 0, 1}, true, -5, {0, 0, 0}},
        {"slanted", {1, 1, 2}, {1, 0, -1}, true, 2, {3, 1, 0}},
        {"parallel: origin, t untouched", {0, 0, 5}, {1, 1, 0}, false, kUnset, {0, 0, 5}},
        {"zero direction", {0, 0, 5}, {0, 0, 0}, false, kUnset, {0, 0, 5}},
        {"NaN direction", {0, 0, 5}, {kNaN, 0, 0}, false, kUnset, {0, 0, 5}},
    };
    for (const PlaneRow& r : planeRows) {
        float t = kUnset;
        EXPECT_EQ(IntersectLinePlane(out, r.origin, r.dir, {0, 0, 1}, 0, t), r.hit) << r.what;
        EXPECT_EQ(t, r.t) << r.what;
        // Checked on failing rows too: without a hit the output point is the line's origin, while
        // t keeps its old value.
        EXPECT_VEC3_NEAR(out, r.out.x, r.out.y, r.out.z, kTol);
    }

    struct LineRow {
        const char* what;
        HvVector3 p, dir;
        bool ok;
        float t;
        HvVector3 out;
    };
    // The line starts at the origin, so t = p·dir / dir·dir. In the first row that is 2 / 4 = 0.5
    // and the foot is 0.5·(2, 0, 0) = (1, 0, 0); behind the origin it is −6 / 4 = −1.5.
    const LineRow lineRows[] = {
        {"foot within", {1, 1, 0}, {2, 0, 0}, true, 0.5f, {1, 0, 0}},
        {"unclamped behind the origin", {-3, 1, 0}, {2, 0, 0}, true, -1.5f, {-3, 0, 0}},
        {"point on the line", {4, 0, 0}, {2, 0, 0}, true, 2, {4, 0, 0}},
        {"direction below 1e-6: the origin", {1, 1, 0}, {1e-7f, 0, 0}, false, kUnset, {0, 0, 0}},
        {"NaN direction: the origin", {1, 1, 0}, {kNaN, 0, 0}, false, kUnset, {0, 0, 0}},
    };
    for (const LineRow& r : lineRows) {
        float t = kUnset;
        EXPECT_EQ(ClosestPointOnLine(out, r.p, {0, 0, 0}, r.dir, t), r.ok) << r.what;
        EXPECT_NEAR(t, r.t, kTol) << r.what;
        EXPECT_VEC3_NEAR(out, r.out.x, r.out.y, r.out.z, kTol);
    }

    struct LinesRow {
        const char* what;
        HvRay r0, r1;
        bool ok;
        float t0, t1;
    };
    // Skew lines: the x axis is nearest to the line at x = 3, so t0 = 3 + 2 = 5, and the second
    // line reaches z = 0 at t1 = 5 / 2 = 2.5. The lines need not meet, as these stay 1 apart in y.
    const LinesRow linesRows[] = {
        {"skew lines", {{-2, 0, 0}, {1, 0, 0}}, {{3, 1, -5}, {0, 0, 2}}, true, 5, 2.5f},
        {"crossing lines", {{0, 0, 0}, {1, 1, 0}}, {{2, 0, 0}, {-1, 1, 0}}, true, 1, 1},
        {"parallel", {{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {2, 0, 0}}, false, 0, 0},
        {"zero direction", {{0, 0, 0}, {0, 0, 0}}, {{0, 1, 0}, {1, 0, 0}}, false, 0, 0},
        {"NaN", {{0, 0, 0}, {kNaN, 0, 0}}, {{0, 1, 0}, {0, 0, 1}}, false, 0, 0},
    };
    for (const LinesRow& r : linesRows) {
        // The preset shows that a failed call really writes: both parameters must come back as 0,
        // unlike the two queries above, which leave t alone.
        float t0 = kUnset, t1 = kUnset;
        EXPECT_EQ(ClosestPointsOfLines(r.r0, t0, r.r1, t1, 1e-6f), r.ok) << r.what;
        EXPECT_NEAR(t0, r.t0, kTol) << r.what;
        EXPECT_NEAR(t1, r.t1, kTol) << r.what;
    }
}

TEST(HvGeometry, IntersectRaySphere)
{
    struct Row {
        const char* what;
        HvVector3 origin, dir;
        bool hit;
        float t1, t2;
    };
    // The sphere has radius 1 about the origin. With direction (0, 0, 2) from z = −5 the surface
    // is met after 4 and 6 units, so t is 4 / 2 = 2 and 6 / 2 = 3. From the centre the roots are
    // −1 and 1, and the one ahead comes first, so t1 <= t2 does not hold for a start inside. With
    // both roots negative (−6 and −4 in the row behind) the call fails.
    const Row rows[] = {
        {"from outside", {0, 0, -5}, {0, 0, 1}, true, 4, 6},
        {"from the centre: exit first", {0, 0, 0}, {0, 0, 1}, true, 1, -1},
        {"long direction", {0, 0, -5}, {0, 0, 2}, true, 2, 3},
        {"grazing", {-5, 1, 0}, {1, 0, 0}, true, 5, 5},
        {"wholly behind", {0, 0, 5}, {0, 0, 1}, false, kUnset, kUnset},
        {"missed", {-5, 1.01f, 0}, {1, 0, 0}, false, kUnset, kUnset},
        {"zero direction, inside", {0, 0, 0}, {0, 0, 0}, false, kUnset, kUnset},
        {"NaN origin", {kNaN, 0, 0}, {0, 0, 1}, false, kUnset, kUnset},
    };
    for (const Row& r : rows) {
        float t1 = kUnset, t2 = kUnset;
        EXPECT_EQ(IntersectRaySphere(r.origin, r.dir, {0, 0, 0}, 1, t1, t2), r.hit) << r.what;
        EXPECT_NEAR(t1, r.t1, 1e-4f) << r.what;
        EXPECT_NEAR(t2, r.t2, 1e-4f) << r.what;
    }
}

TEST(HvGeometry, PointInTriangle)
{
    struct Row {
        const char* what;
        HvVector3 p, a, b, c, n;
        bool expected;
    };
    // The test runs in two dimensions, with one axis dropped according to the normal. In the |n.y|
    // = 0.5 row the point has y = −9: keeping y would put it outside, while (x, z) = (0.2, 0.2) is
    // inside. The dropped coordinate is not compared with the triangle's plane, so a point far off
    // the plane can still count as inside. A vertex counts, but a triangle without area contains
    // nothing, not even its own corner.
    const Row rows[] = {
        {"inside, z normal", {0.25f, 0.25f, 5}, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, 1}, true},
        {"outside, z normal", {0.6f, 0.6f, 5}, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, 1}, false},
        {"vertex counts", {1, 0, 5}, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, 1}, true},
        {"x normal uses (y, z)", {7, 0.2f, 0.2f}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, true},
        {"|n.y| = 0.5 drops y", {0.2f, -9, 0.2f}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0.3f, 0.5f, 0.3f}, true},
        {"y normal, outside", {0.8f, 0, 0.8f}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, false},
        {"degenerate triangle", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, false},
        {"NaN point", {kNaN, 0.2f, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PointInTriangle(r.p, r.a, r.b, r.c, r.n), r.expected) << r.what;
}

TEST(HvGeometry, AreaAnglesAndDegeneracy)
{
    struct AreaRow {
        const char* what;
        std::vector<HvVector3> v;
        float area;
    };
    // The tilted rectangle has sides 2 and √(3² + 4²) = 5, so its area is 10. Its projection on
    // the xy plane is only 6, which catches an area taken from one component of the normal.
    const AreaRow areas[] = {
        {"unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1},
        {"raised triangle", {{0, 0, 3}, {2, 0, 3}, {0, 2, 3}}, 2},
        {"tilted rectangle", {{0, 0, 0}, {2, 0, 0}, {2, 3, 4}, {0, 3, 4}}, 10},
        {"two vertices", {{0, 0, 0}, {1, 0, 0}}, 0},
        {"none", {}, 0},
    };
    // The tolerance grows with the area and has a fixed floor, since a purely relative one would
    // be 0 for the empty rows. For area 10 it is 6e-5 + 1e-6 = 6.1e-5.
    for (const AreaRow& r : areas)
        EXPECT_NEAR(PolygonArea(static_cast<int>(r.v.size()), r.v.data()), r.area, r.area * 6e-6f + 1e-6f) << r.what;
    // A null array gives 0 even when the count claims four vertices.
    EXPECT_EQ(PolygonArea(4, nullptr), 0.0f);

    struct AngleRow {
        const char* what;
        HvVector3 a, b;
        float angle;
    };
    // AngleBetween accepts vectors of differing lengths. A zero vector has no direction, and the
    // answer is then a quarter turn instead of NaN.
    const AngleRow angles[] = {
        {"perpendicular", {1, 0, 0}, {0, 5, 0}, kHvHalfPi},
        {"opposite", {1, 0, 0}, {-3, 0, 0}, kHvPi},
        {"same", {2, 2, 0}, {1, 1, 0}, 0},
        {"45 degrees", {1, 0, 0}, {1, 1, 0}, kHvPi / 4},
        {"zero vector: π/2", {0, 0, 0}, {1, 0, 0}, kHvHalfPi},
    };
    for (const AngleRow& r : angles)
        EXPECT_NEAR(AngleBetween(r.a, r.b), r.angle, 1e-3f) << r.what; // acos near 0 and π is steep
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    // Limiting it first gives exactly 0 and π here, hence the exact comparisons.
    EXPECT_EQ(AngleBetweenUnit({1.0000001f, 0, 0}, {1, 0, 0}), 0.0f); // d > 1 taken as 1
    EXPECT_EQ(AngleBetweenUnit({-1.0000001f, 0, 0}, {1, 0, 0}), kHvPi);

    struct DegenerateRow {
        const char* what;
        HvVector3 a, b, c;
        bool degenerate;
    };
    // The tiny triangle has a cross product of about 1e-20, so a fixed area threshold such as
    // 1e-12 would wrongly reject it. NaN counts as degenerate, so a caller that skips degenerate
    // triangles skips these too.
    const DegenerateRow tris[] = {
        {"proper", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false},
        {"collinear", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}, true},
        {"coincident", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, true},
        {"tiny but not degenerate", {0, 0, 0}, {1e-10f, 0, 0}, {0, 1e-10f, 0}, false},
        {"NaN", {kNaN, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
    };
    for (const DegenerateRow& r : tris)
        EXPECT_EQ(IsDegenerateTriangle(r.a, r.b, r.c), r.degenerate) << r.what;
}

TEST(HvGeometry, IntersectLineBox)
{
    const HvBoundingBox unit({0, 0, 0}, {1, 1, 1});
    struct Row {
        const char* what;
        HvBoundingBox box;
        HvVector3 origin, dir;
        bool hit;
        float tNear, tFar;
    };
    // Each axis yields an interval of t, and the line hits if the intervals overlap. In the
    // later-axis miss, x gives [1, 2] but y gives (0 + 1) / 0.1 = 10 to 20, so they are disjoint.
    // From inside with direction 2 the z interval is (0 − 0.5) / 2 = −0.25 to 0.25. Hits behind
    // the origin are reported, so a ray or segment caller must limit the range itself.
    const Row rows[] = {
        {"through along x", unit, {-1, 0.5f, 0.5f}, {1, 0, 0}, true, 1, 2},
        {"fails on the y slab", unit, {-1, 2, 0.5f}, {1, 0, 0}, false, kUnset, kUnset},
        {"diagonal", unit, {-1, -1, -1}, {1, 1, 1}, true, 1, 2},
        {"touching the y face", unit, {-1, 1, 0.5f}, {1, 0, 0}, true, 1, 2},
        {"from inside: tNear negative", unit, {0.5f, 0.5f, 0.5f}, {0, 0, 2}, true, -0.25f, 0.25f},
        {"box behind: both negative", unit, {3, 0.5f, 0.5f}, {1, 0, 0}, true, -3, -2},
        {"slab miss on a later axis", unit, {-1, -1, 0.5f}, {1, 0.1f, 0}, false, kUnset, kUnset},
        {"zero direction, even from inside", unit, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, false, kUnset, kUnset},
        {"empty box", HvBoundingBox(), {-1, 0.5f, 0.5f}, {1, 0, 0}, false, kUnset, kUnset},
        {"NaN direction", unit, {-1, 0.5f, 0.5f}, {kNaN, 0, 0}, false, kUnset, kUnset},
        {"NaN origin", unit, {kNaN, 0.5f, 0.5f}, {1, 0, 0}, false, kUnset, kUnset},
    };
    for (const Row& r : rows) {
        float tn = kUnset, tf = kUnset;
        EXPECT_EQ(IntersectLineBox(r.origin, r.dir, r.box, tn, tf), r.hit) << r.what;
        EXPECT_NEAR(tn, r.tNear, kTol) << r.what;
        EXPECT_NEAR(tf, r.tFar, kTol) << r.what;
    }
}

TEST(HvGeometry, IntersectLineOrientedBox)
{
    const HvBoundingBox cube({-1, -1, -1}, {1, 1, 1});
    // Because of this quarter turn the scale's x factor stretches the box along world y, which
    // shows whether scale is applied before rotation.
    const HvQuaternion quarter({0, 0, 1}, kHvHalfPi); // local x along world y
    struct Row {
        const char* what;
        HvBoundingBox box;
        HvQuaternion q;
        HvVector3 scale, origin, dir;
        bool hit;
        float tNear, tFar;
    };
    // Placed at (10, 0, 0) and scaled 2 along local x: world x in [9, 11],
    // world y in [−2, 2].
    const Row rows[] = {
        {"along world x", cube, quarter, {2, 1, 1}, {0, 0, 0}, {1, 0, 0}, true, 9, 11},
        {"along world y", cube, quarter, {2, 1, 1}, {10, -10, 0}, {0, 1, 0}, true, 8, 12},
        {"negative scale is the same box", cube, quarter, {-2, 1, 1}, {10, -10, 0}, {0, 1, 0}, true, 8, 12},
        {"non-unit quaternion", cube, HvQuaternion(0, 0, 3, 3), {2, 1, 1}, {10, -10, 0}, {0, 1, 0}, true, 8, 12},
        {"missed beside it", cube, quarter, {2, 1, 1}, {0, 2.5f, 0}, {1, 0, 0}, false, kUnset, kUnset},
        {"zero direction", cube, quarter, {2, 1, 1}, {10, 0, 0}, {0, 0, 0}, false, kUnset, kUnset},
        {"empty box", HvBoundingBox(), quarter, {2, 1, 1}, {0, 0, 0}, {1, 0, 0}, false, kUnset, kUnset},
    };
    for (const Row& r : rows) {
        float tn = kUnset, tf = kUnset;
        // Along world y the box spans −2 to 2, so from y = −10 the parameters are 8 and 12. A
        // scale of −2 swaps the ends of the local interval, which must not turn the box into an
        // empty one. The quaternion (0, 0, 3, 3) has the direction of the quarter turn but length
        // √18, so its length must not leak into the result.
        EXPECT_EQ(IntersectLineOrientedBox(r.origin, r.dir, r.box, {10, 0, 0}, r.q, r.scale, tn, tf), r.hit)
            << r.what;
        EXPECT_NEAR(tn, r.tNear, 1e-4f) << r.what;
        EXPECT_NEAR(tf, r.tFar, 1e-4f) << r.what;
    }
}

TEST(HvGeometry, ClosestPointOnTriangleAndBarycentric)
{
    const HvVector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    // The plane is passed separately from the corners and must be the one the triangle lies in,
    // here z = 0.
    const HvPlane z0(0, 0, 1, 0);
    struct Row {
        const char* what;
        HvVector3 p;
        float maxDist;
        bool ok;
        HvVector3 closest;
        float dist;
    };
    // Off the hypotenuse, (1, 1) is nearest to (0.5, 0.5), at √(0.25 + 0.25) = √0.5. The limit is
    // inclusive: distance 1 with maxDist 1 succeeds.
    const Row rows[] = {
        {"above the inside", {0.25f, 0.25f, 2}, 3, true, {0.25f, 0.25f, 0}, 2},
        {"above the inside, too far", {0.25f, 0.25f, 2}, 1, false, {}, 2},
        {"beyond a vertex", {2, 0, 0}, 1.5f, true, {1, 0, 0}, 1},
        {"at exactly maxDist", {2, 0, 0}, 1, true, {1, 0, 0}, 1},
        {"off the hypotenuse", {1, 1, 0}, 1, true, {0.5f, 0.5f, 0}, std::sqrt(0.5f)},
        {"behind the first vertex", {-1, -1, 0}, 2, true, {0, 0, 0}, std::sqrt(2.0f)},
    };
    for (const Row& r : rows) {
        HvVector3 closest(kUnset, kUnset, kUnset);
        float dist = kUnset;
        EXPECT_EQ(ClosestPointOnTriangle(a, b, c, z0, r.p, r.maxDist, closest, dist), r.ok) << r.what;
        // The distance is written even when it exceeds maxDist, as in the row that is too far;
        // only the closest point is left unchecked on failure.
        EXPECT_NEAR(dist, r.dist, kTol) << r.what;
        if (r.ok)
            EXPECT_VEC3_NEAR(closest, r.closest.x, r.closest.y, r.closest.z, kTol);
    }
    HvVector3 closest;
    float dist = 0;
    EXPECT_FALSE(ClosestPointOnTriangle(a, b, c, z0, {kNaN, 0, 0}, 100, closest, dist));
    // A degenerate triangle falls back to its edges: the distance to the point.
    EXPECT_TRUE(ClosestPointOnTriangle(a, a, a, z0, {0, 3, 4}, 6, closest, dist));
    // All three corners sit at the origin, so the distance is √(3² + 4²) = 5, within the limit of
    // 6.
    EXPECT_NEAR(dist, 5, kTol);

    struct BaryRow {
        const char* what;
        HvVector3 a, b, c, p;
        bool ok;
        float wa, wb, wc;
    };
    // The weights are ratios of unsigned areas. For (1, 1, 0) each of the three sub-triangles has
    // area 0.5, as large as the whole, so the weights are 1, 1, 1 and sum to 3; signed ones would
    // give −1 for the first. A point outside therefore shows by its sum, not by a negative weight.
    const BaryRow bary[] = {
        {"at a", a, b, c, a, true, 1, 0, 0},
        {"inside", a, b, c, {0.25f, 0.25f, 0}, true, 0.5f, 0.25f, 0.25f},
        {"outside: sums to more than 1", a, b, c, {1, 1, 0}, true, 1, 1, 1},
        {"degenerate: no division by zero", a, b, {2, 0, 0}, {0.5f, 0.5f, 0}, false, 0, 0, 0},
    };
    for (const BaryRow& r : bary) {
        float wa = kUnset, wb = kUnset, wc = kUnset;
        EXPECT_EQ(Barycentric(r.a, r.b, r.c, r.p, wa, wb, wc), r.ok) << r.what;
        EXPECT_NEAR(wa, r.wa, kTol) << r.what;
        EXPECT_NEAR(wb, r.wb, kTol) << r.what;
        EXPECT_NEAR(wc, r.wc, kTol) << r.what;
    }
}

TEST(HvGeometry, SphereOverlapsBox)
{
    const HvBoundingBox unit({0, 0, 0}, {1, 1, 1});
    struct Row {
        const char* what;
        HvBoundingBox box;
        float radius;
        HvVector3 centre;
        int expected;
    };
    // From (1.5, 1.5, 1.5) the nearest corner is √0.75, about 0.866, away: radius 1 reaches it,
    // 0.8 does not. Testing each axis alone would accept 0.8, since every axis is only 0.5 off.
    // The empty box answers 0 even for a radius whose square overflows a float.
    const Row rows[] = {
        {"touching a face counts", unit, 1, {-1, 0.5f, 0.5f}, 1},
        {"just apart from a face", unit, 1, {-1.001f, 0.5f, 0.5f}, 0},
        {"centre inside", unit, 0.1f, {0.5f, 0.5f, 0.5f}, 1},
        {"near a corner, reaching", unit, 1, {1.5f, 1.5f, 1.5f}, 1},
        {"near a corner, short", unit, 0.8f, {1.5f, 1.5f, 1.5f}, 0},
        {"zero radius on the surface", unit, 0, {1, 0.5f, 0.5f}, 1},
        {"empty box", HvBoundingBox(), 1e30f, {0, 0, 0}, 0},
        {"NaN centre", unit, 1, {kNaN, 0.5f, 0.5f}, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SphereOverlapsBox(r.box, r.radius, r.centre), r.expected) << r.what;
}

TEST(HvGeometry, SegmentCrossesPlane)
{
    const HvPlane z0(0, 0, 1, 0);
    struct Row {
        const char* what;
        HvVector3 p0, p1;
        bool ok;
        float t;
        HvVector3 point;
    };
    // The band is 0.1 wide on either side of the plane. Ending at z = 0.05, the plane itself would
    // be met at 1 / 0.95, about 1.05, so t is cut to 1 and the point is the end. A start within
    // the band gives t = 0 at once, whichever way the segment runs.
    const Row rows[] = {
        {"front to back", {0, 0, 1}, {0, 0, -1}, true, 0.5f, {0, 0, 0}},
        {"back to front fails", {0, 0, -1}, {0, 0, 1}, false, kUnset, {}},
        {"start inside the band", {3, 0, 0.05f}, {3, 0, 9}, true, 0, {3, 0, 0.05f}},
        {"end just inside the band: t limited to 1", {0, 0, 1}, {0, 0, 0.05f}, true, 1, {0, 0, 0.05f}},
        {"end short of the band", {0, 0, 1}, {0, 0, 0.5f}, false, kUnset, {}},
        {"both behind", {0, 0, -1}, {0, 0, -2}, false, kUnset, {}},
        {"NaN end", {0, 0, 1}, {0, 0, kNaN}, false, kUnset, {}},
    };
    for (const Row& r : rows) {
        HvVector3 point(kUnset, kUnset, kUnset);
        float t = kUnset;
        EXPECT_EQ(SegmentCrossesPlane(r.p0, r.p1, 0.1f, z0, point, t), r.ok) << r.what;
        EXPECT_NEAR(t, r.t, kTol) << r.what;
        if (r.ok)
            EXPECT_VEC3_NEAR(point, r.point.x, r.point.y, r.point.z, kTol);
    }
}

TEST(HvGeometry, SweepSphereSphere)
{
    struct Row {
        const char* what;
        HvVector3 start, end;
        bool ok;
        float t1, t2;
    };
    // The radii add up to 2, so the moving centre is tested against a sphere of radius 2: from −5
    // to 5 it enters at 3 / 10 and leaves at 7 / 10. Contact at the start is a case of its own:
    // the far root would be 4 / −7, yet both fractions are 0. True does not mean a hit during the
    // move; the caller must check that t1 lies in 0 to 1.
    const Row rows[] = {
        {"passing through", {-5, 0, 0}, {5, 0, 0}, true, 0.3f, 0.7f},
        {"touching at the start", {-2, 0, 0}, {-9, 0, 0}, true, 0, 0},
        {"moving away: negative fractions", {-5, 0, 0}, {-10, 0, 0}, true, -1.4f, -0.6f},
        {"too short: fractions past 1", {-5, 0, 0}, {-4, 0, 0}, true, 3, 7},
        {"passing beside", {-5, 2.5f, 0}, {5, 2.5f, 0}, false, kUnset, kUnset},
        {"not moving, apart", {-5, 0, 0}, {-5, 0, 0}, false, kUnset, kUnset},
        {"NaN", {kNaN, 0, 0}, {5, 0, 0}, false, kUnset, kUnset},
    };
    for (const Row& r : rows) {
        float t1 = kUnset, t2 = kUnset;
        EXPECT_EQ(SweepSphereSphere(1, {0, 0, 0}, 1, r.start, r.end, t1, t2), r.ok) << r.what;
        EXPECT_NEAR(t1, r.t1, 1e-4f) << r.what;
        EXPECT_NEAR(t2, r.t2, 1e-4f) << r.what;
    }
}

} // namespace
