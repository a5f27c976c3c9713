/*
 * Checks how a planar polygon is built from its corners and what is derived from them: the plane,
 * its dominant axis, the edges with their inside sides, and the extent line seen from above. Build
 * must succeed before the edges or the extent are used. The last test covers the free plane
 * routines on their own.
 */
#include "world/HvPlanarPolygon.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(HvPlanarPolygonTest, BuildRefusesTooFewCollinearAndNonPlanarCorners)
{
    // The last two cases bracket the plane tolerance: a fourth corner 0.5 off the plane is
    // refused, one 0.0005 off is accepted.
    struct Case {
        const char* what;
        int count;
        HvVector3 p[4];
        bool built;
    } cases[] = {
        {"two corners", 2, {{0, 0, 0}, {1, 0, 0}}, false},
        {"collinear first three", 3, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false},
        {"coincident corners", 3, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, false},
        {"fourth corner off the plane", 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}}, false},
        {"square", 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
        {"fourth corner within tolerance", 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.0005f}}, true},
    };
    for (const Case& k : cases) {
        HvPlanarPolygon poly;
        EXPECT_EQ(poly.Build(k.count, k.p), k.built) << k.what;
        // Preset to a value no case uses, so a GetPoint that writes nothing after a failed build
        // can be told from one that writes zeros.
        HvVector3 out(9, 9, 9);
        poly.GetPoint(0, out);
        if (k.built) {
            EXPECT_EQ(out, k.p[0]) << k.what;
        } else {
            EXPECT_EQ(out, HvVector3(9, 9, 9)) << k.what;
            EXPECT_EQ(poly.points, nullptr) << k.what;
            EXPECT_EQ(poly.edges, nullptr) << k.what;
        }
    }
    HvPlanarPolygon two;
    const HvVector3 p[2] = {{0, 0, 0}, {1, 0, 0}};
    two.Build(2, p);
    // A failed build therefore leaves a non-zero count beside null arrays, and the count alone
    // does not show that there are points to read.
    EXPECT_EQ(two.pointCount, 2); // the count is kept
}

TEST(HvPlanarPolygonTest, HorizontalSquareKeepsItsFootprintDiagonal)
{
    const HvVector3 p[4] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    HvPlanarPolygon poly;
    ASSERT_TRUE(poly.Build(4, p));
    EXPECT_EQ(poly.dominantAxis, 2);
    EXPECT_FLOAT_EQ(poly.d, 2.0f);
    EXPECT_FLOAT_EQ(poly.bottom, 2.0f);
    // Seen from above the square has no single base line, so the extent runs between opposite
    // corners, here the fourth and the second.
    EXPECT_EQ(poly.extentA, HvVector2(0, 1));
    EXPECT_EQ(poly.extentB, HvVector2(1, 0));
    // A point on an edge line has side code 2; the inside side of each edge is 0 or 1.
    EXPECT_EQ(SideOfEdge(poly.edges[0], 0.5f, 0.0f, 0.0f), 2);
    for (int i = 0; i < 4; ++i) {
        const int s = SideOfEdge(poly.edges[i], 0.5f, 0.5f, 0.0f);
        EXPECT_EQ(s, poly.edges[i].insideSide) << i; // the centre is inside every edge
    }
}

TEST(HvPlanarPolygonTest, VerticalQuadFacingXHasItsBaseLineAlongY)
{
    // The quad stands at x = 3 with y from 1 to 3, so its base line is 2 long with its middle at y
    // = 2. The absolute values leave open which end comes first.
    const HvVector3 p[4] = {{3, 1, 0}, {3, 1, 2}, {3, 3, 2}, {3, 3, 0}};
    HvPlanarPolygon poly;
    ASSERT_TRUE(poly.Build(4, p));
    EXPECT_EQ(poly.dominantAxis, 0);
    EXPECT_NEAR(std::fabs(poly.extentA.y - poly.extentB.y), 2.0f, 1e-5);
    EXPECT_NEAR(poly.extentA.x, 3.0f, 1e-5);
    EXPECT_NEAR((poly.extentA.y + poly.extentB.y) / 2, 2.0f, 1e-5);
    EXPECT_NEAR(std::fabs(poly.extentDirection.y), 1.0f, 1e-5);
}

TEST(PlaneRoutinesTest, DominantAxisAndDegenerateTriangles)
{
    // Equal components go to the first axis, and size counts without sign, so -2 beats 1. NaN
    // compares with nothing and gives -1, which must not be used as an index.
    EXPECT_EQ(DominantAxis({1, 1, 1}), 0);
    EXPECT_EQ(DominantAxis({0, -2, 1}), 1);
    EXPECT_EQ(DominantAxis({0, 0, -1}), 2);
    EXPECT_EQ(DominantAxis({NAN, NAN, NAN}), -1);
    EXPECT_TRUE(IsNearlyDegenerateTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
    EXPECT_TRUE(IsNearlyDegenerateTriangle({0, 0, 0}, {0.001f, 0, 0}, {0, 0.5f, 0})); // doubled area 0.0005
    // Ten times wider than the triangle above: the doubled area is 0.005 and passes.
    EXPECT_FALSE(IsNearlyDegenerateTriangle({0, 0, 0}, {0.01f, 0, 0}, {0, 0.5f, 0}));
    const HvVector3 n = TriangleNormal({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_NEAR(n.z, 1.0f, 1e-6);
}
