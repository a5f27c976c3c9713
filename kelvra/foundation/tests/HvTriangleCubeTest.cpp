/*
 * Checks a triangle against the unit cube centred on the origin, whose faces lie at 0.5 either
 * side; 0 means overlap and 1 means none. The first test covers the plane codes and the point and
 * line checks, the second the whole overlap test, and the last the point-in-triangle step.
 */
#include "foundation/HvTriangleCube.h"

#include <gtest/gtest.h>

TEST(HvTriangleCubeTest, OutcodesUseStrictComparisons)
{
    EXPECT_EQ(FacePlaneCode({0.5f, -0.5f, 0}), 0u);
    // Each plane passed sets its own bit: x above 0.5 gives 0x01, y below -0.5 gives 0x08 and z
    // above 0.5 gives 0x10. Exactly 0.5 sets none.
    EXPECT_EQ(FacePlaneCode({0.6f, -0.6f, 0.7f}), 0x01u | 0x08u | 0x10u);
    EXPECT_EQ(Bevel2dCode({0.6f, 0.6f, 0}), 0x001u);
    EXPECT_EQ(Bevel2dCode({0, -0.6f, -0.6f}), 0x800u);
    EXPECT_EQ(Bevel3dCode({0.6f, 0.6f, 0.6f}), 0x01u);
    EXPECT_EQ(Bevel3dCode({-0.6f, -0.6f, -0.6f}), 0x80u);
    // At 0.5 along the segment the point is the origin, which is outside no plane.
    EXPECT_EQ(CheckPoint({2, 0, 0}, {-2, 0, 0}, 0.5f, 0x3F), 0u);
    EXPECT_EQ(CheckLine({2, 0, 0}, {-2, 0, 0}, 0x03), 0);
    EXPECT_EQ(CheckLine({2, 2, 0}, {-2, 2, 0}, 0x03), 1);
}

TEST(HvTriangleCubeTest, TableOfTriangles)
{
    struct Case {
        const char* what;
        HvVector3 a, b, c;
        int expected;
    } cases[] = {
        {"vertex inside", {0, 0, 0}, {5, 5, 5}, {5, 6, 5}, 0},
        {"vertex on the surface", {0.5f, 0.2f, -0.5f}, {5, 5, 5}, {5, 6, 5}, 0},
        {"large triangle through the centre", {-10, -10, 0}, {10, -10, 0}, {0, 10, 0}, 0},
        {"wholly beyond x = 0.5", {0.6f, -5, -5}, {0.7f, 5, -5}, {0.8f, 0, 5}, 1},
        {"edge through the cube", {-2, 0, 0}, {2, 0, 0}, {2, 5, 5}, 0},
        {"beyond an edge bevel", {0.9f, 0.9f, -3}, {0.9f, 0.9f, 3}, {3, 3, 0}, 1},
        {"beyond a corner bevel", {1, 1, 0.2f}, {0.2f, 1, 1}, {1, 0.2f, 1}, 1},
        {"near miss in a plane", {0.6f, -2, 0}, {2, -2, 0}, {0.6f, 2, 0}, 1},
        {"plane past the corner", {0.4f, 0.7f, 0.7f}, {0.7f, 0.4f, 0.7f}, {0.7f, 0.7f, 0.4f}, 1},
        {"corner cut: only the diagonal finds it", {0.2f, 0.6f, 0.6f}, {0.6f, 0.2f, 0.6f}, {0.6f, 0.6f, 0.2f}, 0},
        {"degenerate: a segment through the cube", {-2, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0},
        {"degenerate: collinear outside", {-2, 2, 0}, {2, 2, 0}, {0, 2, 0}, 1},
        {"degenerate: one point outside", {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, 1},
    };
    // The two corner rows differ in their plane: the cube's corner has a coordinate sum of 1.5, so
    // a plane at 1.4 cuts it and one at 1.8 passes by.
    for (const Case& k : cases) EXPECT_EQ(TriangleCubeOverlap(k.a, k.b, k.c), k.expected) << k.what;
}

TEST(HvTriangleCubeTest, PointInTriangleDropsTheDominantCoordinate)
{
    EXPECT_EQ(PointInTriangle({0, 0, 0}, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}), 0);
    EXPECT_EQ(PointInTriangle({0, 2, 0}, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}), 1);
    // With x dropped, a point five units off the plane still counts as inside, so the caller must
    // pass a point that lies in the plane.
    EXPECT_EQ(PointInTriangle({5, 0, 0}, {0, -1, -1}, {0, 1, -1}, {0, 0, 1}), 0); // x dropped
    EXPECT_EQ(PointInTriangle({0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}), 1);    // no normal
}
