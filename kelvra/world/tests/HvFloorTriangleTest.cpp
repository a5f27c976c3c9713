#include "world/HvFloorTriangle.h"

#include <gtest/gtest.h>

#include <sstream>

#include "WorldTestBytes.h"
#include "testing/MapWriter.h"
#include "world/HvPolygonModel.h"

using namespace worldtest;

namespace {

struct Tri {
    HvVector3 v[3];
    HvPlane plane;
    HvModelPolygon poly;
    Tri(HvVector3 a, HvVector3 b, HvVector3 c) : v{a, b, c}
    {
        plane.FromPoints(a, b, c);
        for (int i = 0; i < 3; ++i) poly.vertex[i] = &v[i];
        poly.plane = &plane;
    }
};

} // namespace

TEST(HvFloorTriangleTest, BuildGivesLinesSidesAndHeights)
{
    Tri t({0, 0, 1}, {4, 0, 2}, {0, 4, 3}); // edge 2 is vertical (x = 0)
    HvFloorTriangle f;
    f.Build(&t.poly, 5);
    EXPECT_EQ(f.index, 5);
    EXPECT_FLOAT_EQ(f.top, 3);
    EXPECT_FLOAT_EQ(f.bottom, 1);
    EXPECT_FLOAT_EQ(f.edges[2].a, 1);
    EXPECT_FLOAT_EQ(f.edges[2].b, 0);
    EXPECT_FLOAT_EQ(f.edges[2].c, 0);
    EXPECT_FLOAT_EQ(f.edges[1].a, -1); // slope of (4,0)→(0,4)
    EXPECT_FLOAT_EQ(f.edges[1].c, 4);
    EXPECT_TRUE(f.Contains({1, 1, 0}));
    EXPECT_TRUE(f.Contains({0, 2, 0}));  // on the vertical edge
    EXPECT_TRUE(f.Contains({2, 2, 0}));  // on the slanted edge
    EXPECT_FALSE(f.Contains({3, 3, 0}));
    EXPECT_FALSE(f.Contains({-0.1f, 1, 0}));
    EXPECT_NEAR(f.HeightAt(0, 0), 1, 1e-5);
    EXPECT_NEAR(f.HeightAt(2, 0), 1.5f, 1e-5);
}

TEST(HvFloorTriangleTest, SegmentPointPrefersTheMidpointThenTheFirstCrossedEdge)
{
    Tri t({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    HvFloorTriangle f;
    f.Build(&t.poly, 0);
    HvVector3 p;
    ASSERT_TRUE(f.SegmentPoint({-1, 1, 0}, {3, 1, 0}, p)); // midpoint (1, 1) inside, crosses edge 2
    EXPECT_EQ(p, HvVector3(1, 1, 0));
    ASSERT_TRUE(f.SegmentPoint({1, -1, 0}, {1, -5, 0}, p) == false);
    ASSERT_TRUE(f.SegmentPoint({1, -1, 0}, {1, 9, 0}, p)); // midpoint (1, 4) outside; crosses edge 0 at (1, 0)
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 0, 1e-6);
}

TEST(HvFloorTriangleTest, StreamFormAgainstAHandBuiltFixture)
{
    std::string b;
    U16(b, 7), F32(b, 3), F32(b, 1), U32(b, 0xABCD);
    for (int i = 0; i < 9; ++i) F32(b, float(i));
    U8(b, 1), U8(b, 0), U8(b, 1);
    ASSERT_EQ(b.size(), 53u);
    auto in = In(b);
    HvFloorTriangle f;
    f.queryMark = 9;
    ASSERT_TRUE(f.Read(in));
    EXPECT_EQ(f.index, 7);
    EXPECT_FLOAT_EQ(f.top, 3);
    EXPECT_EQ(f.kept, 0xABCDu);
    EXPECT_FLOAT_EQ(f.edges[2].c, 8);
    EXPECT_EQ(f.inside[1], 0);
    EXPECT_EQ(f.queryMark, 0u);
    std::ostringstream out;
    f.Write(out);
    EXPECT_EQ(out.str(), b);

    auto shortIn = In(b.substr(0, 52));
    HvFloorTriangle g;
    EXPECT_FALSE(g.Read(shortIn));
    EXPECT_EQ(g.index, 0xFFFF);
}

TEST(HvWallTest, StreamFormAgainstTheMapWriterAndBack)
{
    mapwriter::WallRec w;
    w.flags = 0x1004;
    w.min = {0, 0, 0}, w.max = {4, 0.1f, 3};
    w.footStart = {0, 0}, w.footEnd = {4, 0}, w.footDirection = {1, 0};
    w.facing = {0, 1, 0};
    w.plane[0] = 0, w.plane[1] = 1, w.plane[2] = 0, w.plane[3] = 0;
    w.line[0] = 0, w.line[1] = -1, w.line[2] = 0;
    w.normal = {0, 1};
    mapwriter::Bytes b;
    mapwriter::WriteWall(b, w);
    ASSERT_EQ(b.data.size(), 98u);
    auto in = In(b.data);
    HvWall wall;
    ASSERT_TRUE(wall.Read(in));
    EXPECT_EQ(wall.flags, 0x1004);
    EXPECT_EQ(wall.extent.max, HvVector3(4, 0.1f, 3));
    EXPECT_EQ(wall.extent.footEnd, HvVector2(4, 0));
    EXPECT_EQ(wall.extent.facing, HvVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(wall.plane.b, 1);
    EXPECT_EQ(wall.normal, HvVector2(0, 1));
    std::ostringstream out;
    wall.Write(out);
    EXPECT_EQ(out.str(), b.data);
}

namespace {

HvWall WallAlongX()
{
    HvWall w;
    w.plane = HvPlane(0, 1, 0, 0);
    w.extent.footStart = {0, 0};
    w.extent.footEnd = {4, 0};
    w.extent.footDirection = {1, 0};
    w.UpdateLine();
    return w;
}

} // namespace

TEST(HvWallTest, CircleTouchesAtExactlyRAndPushesToRPlusMargin)
{
    HvWall w = WallAlongX();
    EXPECT_EQ(w.normal, HvVector2(0, 1));
    HvVector3 c(2, 0.5f, 0);
    EXPECT_TRUE(w.TouchCircle(c, c, 0.5f, 0, 0));
    c = {2, 0.3f, 0};
    ASSERT_TRUE(w.TouchCircle(c, c, 0.5f, 1, 0));
    EXPECT_NEAR(c.y, 0.505f, 1e-6);
    c = {2, 0.51f, 0};
    EXPECT_FALSE(w.TouchCircle(c, c, 0.5f, 0, 0));
    HvVector3 from(2, -1, 0);
    c = {2, 0.3f, 0};
    EXPECT_FALSE(w.TouchCircle(from, c, 0.5f, 0, 1)); // front only, coming from behind
}

TEST(HvWallTest, BeyondTheEndTouchesOnlyNearTheEndPoint)
{
    HvWall w = WallAlongX();
    const float r = 1.0f;
    struct Case {
        HvVector3 centre;
        bool touches;
    } cases[] = {
        {{4.4f, 0.5f, 0}, true},  // 0.4 r beyond, within r of (4, 0)
        {{4.4f, 0.95f, 0}, false}, // 0.4 r beyond, farther than r from the end point
        {{4.6f, 0.1f, 0}, false}, // 0.6 r beyond: never
        {{-0.4f, 0.2f, 0}, true},
    };
    for (const Case& k : cases) {
        HvVector3 c = k.centre;
        EXPECT_EQ(w.TouchCircle(c, c, r, 0, 0), k.touches) << k.centre.x << "," << k.centre.y;
    }
    HvVector2 a, b;
    w.ExpandedEnds(a, b, 0.5f);
    EXPECT_EQ(a, HvVector2(-0.5f, 0.5f));
    EXPECT_EQ(b, HvVector2(4.5f, 0.5f));
}

TEST(HvWallExtentTest, ResetAndFootprintFromTheBox)
{
    HvWallExtent e;
    EXPECT_EQ(e.footStart.x, FLT_MAX);
    EXPECT_EQ(e.footEnd.y, -FLT_MAX);
    e.AddPoint({0, 0, 0}); // facing (0, 0, 0): footprint unchanged
    EXPECT_EQ(e.footStart.x, FLT_MAX);
    e.facing = {0, -1, 0};
    e.SetBox({0, 0, 0}, {4, 0.2f, 3});
    EXPECT_NEAR(e.footStart.x, 0, 1e-6);
    EXPECT_NEAR(e.footEnd.x, 4, 1e-6);
    EXPECT_NEAR(e.footStart.y, 0.1f, 1e-6);
    EXPECT_EQ(e.footDirection, HvVector2(1, 0));
    EXPECT_TRUE(PointsEqual({1, 1, 1}, {1, 1.0000005f, 1}));
    EXPECT_FALSE(PointsEqual({1, 1, 1}, {1, 1.00001f, 1}));
}
