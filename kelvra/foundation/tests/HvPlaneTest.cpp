/*
 * Checks how HvPlane is built from three points, sorts points to its sides, projects onto itself
 * and meets a ray. The rows concentrate on the limits at which a method reports failure and on
 * what it leaves in its outputs then.
 */
#include "foundation/HvPlane.h"

#include <gtest/gtest.h>

#include <limits>

#include "HvMathTestUtil.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The normal is the reversed cross product of the edges p1 - p0 and p2 - p0: edges along x and y
// give -z. The offset is d = -(n · p), so the raised plane at z = 2 with normal +z has d = -2.
TEST(HvPlane, FromPoints)
{
    struct Row {
        const char* what;
        HvVector3 p0, p1, p2;
        bool ok;
        HvVector3 n;
        float d;
    };
    const Row rows[] = {
        {"counter-clockwise seen from +z: normal −z", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true, {0, 0, -1}, 0},
        {"raised and reversed", {0, 0, 2}, {0, 3, 2}, {3, 0, 2}, true, {0, 0, 1}, -2},
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, false, {0, 0, 0}, 7},
        {"coincident", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, false, {0, 0, 0}, 7},
        {"tiny (|n|² below 1e-6)", {0, 0, 0}, {1e-4f, 0, 0}, {0, 1e-4f, 0}, false, {0, 0, -1e-8f}, 7},
        {"NaN", {kNaN, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, {kNaN, kNaN, kNaN}, 7},
    };
    for (const Row& r : rows) {
        // The start values show what a failed call writes: the normal is replaced, even by an
        // unscaled one, but d stays at 7.
        HvPlane plane(9, 9, 9, 7);
        EXPECT_EQ(plane.FromPoints(r.p0, r.p1, r.p2), r.ok) << r.what;
        // NaN is never near anything, so for this row only the returned flag counts.
        if (std::isnan(r.n.x))
            continue;
        EXPECT_VEC3_NEAR(plane.Normal(), r.n.x, r.n.y, r.n.z, 1e-6f);
        EXPECT_NEAR(plane.d, r.d, 1e-6f) << r.what; // kept when false
    }
}

TEST(HvPlane, ClassifyAndProject)
{
    const HvPlane z0(0, 0, 1, 0);
    struct Row {
        float z;
        int expected;
    };
    // The tolerance of 0.01 belongs to the plane on both sides; only beyond it does a point count
    // as in front or behind.
    const Row rows[] = {
        {0.01f, HvPlane::kOnPlane}, {0.0101f, HvPlane::kFront}, {-0.01f, HvPlane::kOnPlane},
        {-0.0101f, HvPlane::kBehind}, {0.0f, HvPlane::kOnPlane}, {5.0f, HvPlane::kFront},
    };
    for (const Row& r : rows)
        EXPECT_EQ(z0.Classify({3, 4, r.z}), r.expected) << r.z;

    const HvPlane tilted({0, 0, 0}, {0, 1, 1}, {1, 0, 0}); // through the origin
    HvVector3 q;
    // The normal is (0, -1, 1) / √2 and the point lies 1 / √2 in front, so the way back adds 0.5
    // to y and takes 0.5 from z.
    tilted.ProjectPoint(q, {1, 2, 3});
    EXPECT_NEAR(tilted.SignedDistance(q), 0.0f, 1e-6f);
    EXPECT_VEC3_NEAR(q, 1, 2.5f, 2.5f, 1e-6f);
}

TEST(HvPlane, IntersectRay)
{
    const HvPlane z0(0, 0, 1, 0);
    struct Row {
        const char* what;
        HvRay ray;
        bool hit;
        float t;
    };
    // The parameter t counts lengths of the direction, which is not normalised: from z = 4 with a
    // step of -2 the plane is reached at t = 2. A negative t is still a hit.
    const Row rows[] = {
        {"downwards", {{0, 0, 1}, {0, 0, -1}}, true, 1},
        {"plane behind the origin still hits", {{0, 0, 1}, {0, 0, 1}, }, true, -1},
        {"long direction: t in its units", {{0, 0, 4}, {0, 0, -2}}, true, 2},
        {"parallel", {{0, 0, 1}, {1, 0, 0}}, false, 0},
        {"almost parallel (|s| = 2^-23)", {{0, 0, 1}, {1, 0, 1.1920929e-7f}}, false, 0},
        {"zero direction", {{0, 0, 1}, {0, 0, 0}}, false, 0},
        {"NaN direction", {{0, 0, 1}, {0, 0, kNaN}}, false, 0},
    };
    for (const Row& r : rows) {
        HvVector3 point(9, 9, 9);
        float t = 99;
        EXPECT_EQ(HvPlane::IntersectRay(r.ray, z0, point, t), r.hit) << r.what;
        if (r.hit) {
            EXPECT_FLOAT_EQ(t, r.t) << r.what;
            EXPECT_NEAR(point.z, 0.0f, 1e-6f) << r.what;
        } else {
            // A miss must leave the caller's t alone.
            EXPECT_EQ(t, 99) << r.what;
        }
    }
}

} // namespace
