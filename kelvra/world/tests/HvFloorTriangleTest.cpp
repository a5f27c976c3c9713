#include "world/HvFloorTriangle.h"

#include <gtest/gtest.h>

#include <limits>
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

TEST(HvWallExtentTest, FromQuadFacingAndFootprint)
{
    struct Case {
        const char* name;
        HvVector3 c[4];
        HvVector3 facing;
        HvVector2 start, end, direction;
    } cases[] = {
        {"upright rectangle", {{0, 0, 0}, {0, 0, 3}, {4, 0, 3}, {4, 0, 0}}, {0, -1, 0}, {0, 0}, {4, 0}, {1, 0}},
        // Two corners coincide where an upright triangle narrows to a point.
        {"narrowing to a point", {{0, 0, 0}, {0, 0, 0}, {4, 0, 3}, {4, 0, 0}}, {0, -1, 0}, {0, 0}, {4, 0}, {1, 0}},
        // Reversed order along the wall faces the other way.
        {"other side", {{4, 0, 0}, {4, 0, 3}, {0, 0, 3}, {0, 0, 0}}, {0, 1, 0}, {4, 0}, {0, 0}, {-1, 0}},
        // No area: the facing stays the default; the footprint still follows the corners.
        {"collinear corners", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 0, 0}, {0.5f, 0}, {2.5f, 0}, {1, 0}},
        // Everything at one point: no facing, a footprint without length and no direction.
        {"one point", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 0, 0}, {1, 2}, {1, 2}, {0, 0}},
    };
    for (const Case& k : cases) {
        HvWallExtent e;
        e.FromQuad(k.c);
        EXPECT_NEAR(e.facing.x, k.facing.x, 1e-6) << k.name;
        EXPECT_NEAR(e.facing.y, k.facing.y, 1e-6) << k.name;
        EXPECT_NEAR(e.facing.z, k.facing.z, 1e-6) << k.name;
        EXPECT_NEAR(e.footStart.x, k.start.x, 1e-6) << k.name;
        EXPECT_NEAR(e.footStart.y, k.start.y, 1e-6) << k.name;
        EXPECT_NEAR(e.footEnd.x, k.end.x, 1e-6) << k.name;
        EXPECT_NEAR(e.footEnd.y, k.end.y, 1e-6) << k.name;
        EXPECT_NEAR(e.footDirection.x, k.direction.x, 1e-6) << k.name;
        EXPECT_NEAR(e.footDirection.y, k.direction.y, 1e-6) << k.name;
        for (const HvVector3& p : k.c) EXPECT_TRUE(e.Contains(p)) << k.name;
    }
}

namespace {

// A wall 4 long in y, 3 high, facing +x; its plane crosses x = 1 at the
// centre height 1.5 and moves by −lean·(z − 1.5) in x. lean > 0 leans it
// back (facing up), lean < 0 makes an overhang (facing down).
HvWall LeaningWall(float lean)
{
    const float xBottom = 1 + lean * 1.5f, xTop = 1 - lean * 1.5f;
    const HvVector3 c[4] = {{xBottom, 0, 0}, {xTop, 0, 3}, {xTop, 4, 3}, {xBottom, 4, 0}};
    HvWall w;
    w.extent.FromQuad(c);
    const HvVector3& f = w.extent.facing;
    w.plane = HvPlane(f, -f.x * 1 - f.z * 1.5f);
    w.UpdateLine();
    return w;
}

} // namespace

TEST(HvWallTest, FromQuadOfALeaningWallFacesAlongItsPlane)
{
    HvWall w = LeaningWall(0.25f);
    EXPECT_NEAR(w.extent.facing.z / w.extent.facing.x, 0.25f, 1e-6);
    EXPECT_NEAR(w.extent.facing.y, 0, 1e-6);
    EXPECT_NEAR(w.extent.footStart.x, 1, 1e-6); // taken at the centre height
    EXPECT_NEAR(w.extent.footEnd.x, 1, 1e-6);
    EXPECT_NEAR(w.HeightAt(1, 2), 1.5f, 1e-5);
    EXPECT_NEAR(w.normal.x, 1, 1e-6);
}

TEST(HvWallTest, OffsetLineFollowsTheWallDownToItsFoot)
{
    struct Case {
        const char* name;
        float lean; // as LeaningWall
        float h;
        float x; // x of both offset ends
    } cases[] = {
        {"upright", 0, 0.35f, 1.35f},
        {"leaning back", 0.25f, 0.35f, 1.375f + 0.35f},  // foot at 1.375
        {"overhang", -0.25f, 0.35f, 0.625f + 0.35f},     // foot at 0.625
        {"leaning back, no push", 0.25f, 0, 1.375f},
    };
    for (const Case& k : cases) {
        HvWall w = LeaningWall(k.lean);
        HvVector2 a, b;
        w.OffsetLine(a, b, k.h);
        EXPECT_NEAR(a.x, k.x, 1e-5) << k.name;
        EXPECT_NEAR(b.x, k.x, 1e-5) << k.name;
        EXPECT_NEAR(a.y, 0, 1e-5) << k.name;
        EXPECT_NEAR(b.y, 4, 1e-5) << k.name;
    }

    // A facing within ±0.01 of level moves by h along its (x, y) as they stand.
    HvWall nearLevel = WallAlongX();
    nearLevel.extent.facing = {0, -1, 0.005f};
    HvVector2 a, b;
    nearLevel.OffsetLine(a, b, 0.5f);
    EXPECT_EQ(a, HvVector2(0, -0.5f));
    EXPECT_EQ(b, HvVector2(4, -0.5f));

    // A facing straight up has no ground direction: the footprint as it is.
    HvWall flat = WallAlongX();
    flat.extent.facing = {0, 0, 1};
    flat.OffsetLine(a, b, 0.5f);
    EXPECT_EQ(a, HvVector2(0, 0));
    EXPECT_EQ(b, HvVector2(4, 0));
}

TEST(HvWallTest, SliceAtHeightMovesTheFootprintOntoThePlaneWithinTheBox)
{
    struct Case {
        const char* name;
        float lean;
        float h;
        float x; // footprint x afterwards
    } cases[] = {
        {"leaning back at 0.5", 0.25f, 0.5f, 1.25f},
        {"leaning back at the centre", 0.25f, 1.5f, 1},
        {"below the wall: its bottom", 0.25f, -2, 1.375f},
        {"above the wall: its top", 0.25f, 10, 0.625f},
        // Facing down: the slice is at head height, h + 1.6.
        {"overhang over a floor at 0", -0.25f, 0, 1.025f},
        {"overhang over a floor far above", -0.25f, 5, 1.375f},
    };
    for (const Case& k : cases) {
        HvWall w = LeaningWall(k.lean);
        w.SliceAtHeight(k.h);
        EXPECT_NEAR(w.extent.footStart.x, k.x, 1e-5) << k.name;
        EXPECT_NEAR(w.extent.footEnd.x, k.x, 1e-5) << k.name;
        EXPECT_NEAR(w.extent.footStart.y, 0, 1e-5) << k.name;
        EXPECT_NEAR(w.extent.footEnd.y, 4, 1e-5) << k.name;
    }

    // The slice lies on the plane: the wall's height over it is the height asked.
    HvWall w = LeaningWall(0.25f);
    w.SliceAtHeight(0.8f);
    EXPECT_NEAR(w.HeightAt(w.extent.footStart.x, w.extent.footStart.y), 0.8f, 1e-5);

    // No lean, no ground direction, an empty box or no height: nothing moves.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Still {
        const char* name;
        HvVector3 facing;
        float h;
        bool emptyBox;
    } still[] = {
        {"within 0.01 of level", {0, -1, 0.01f}, 0.5f, false},
        {"straight up", {0, 0, 1}, 0.5f, false},
        {"empty box", {0, -0.97f, 0.24f}, 0.5f, true},
        {"height not a number", {0, -0.97f, 0.24f}, nan, false},
    };
    for (const Still& k : still) {
        HvWall v = WallAlongX();
        v.extent.facing = k.facing;
        if (!k.emptyBox) v.extent.HvBoundingBox::Set({0, 0, 0}, {4, 0, 3});
        v.SliceAtHeight(k.h);
        EXPECT_EQ(v.extent.footStart, HvVector2(0, 0)) << k.name;
        EXPECT_EQ(v.extent.footEnd, HvVector2(4, 0)) << k.name;
    }
}
