/*
 * Checks the planes and edges of outline polygons and the corners of wall pieces. An outline
 * polygon takes its plane from the three vertices bound to a model polygon and starts with no
 * edges; AppendEdge, SetEdges and CopyEdgesTo then move edges in and out. An edge keeps terms
 * derived from its end points, so a change of the points has to renew them too, as Rotate does.
 * Many cases use degenerate input, which must give a finite fallback.
 */
#include "world/HvOutlinePolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/HvQuaternion.h"
#include "world/HvFloorTriangle.h"
#include "world/HvPolygonModel.h"

namespace {

// poly points into this object's own v, so a Tri has to stay where it was built while its polygon
// is in use; a member-wise copy would still point at the source's corners.
struct Tri {
    HvVector3 v[3];
    HvModelPolygon poly;
    Tri(HvVector3 a, HvVector3 b, HvVector3 c) : v{a, b, c}
    {
        for (int i = 0; i < 3; ++i) poly.vertex[i] = &v[i];
    }
};

HvOutlineEdge Edge(HvVector3 a, HvVector3 b)
{
    HvOutlineEdge e;
    e.Set(a, b);
    return e;
}

} // namespace

TEST(HvOutlineEdgeTest, SetKeepsDifferenceThenOriginPerAxis)
{
    HvOutlineEdge e = Edge({1, 2, 3}, {5, 7, 11});
    const float want[6] = {4, 1, 5, 2, 8, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(e.terms[i], want[i]) << i;
    EXPECT_EQ(e.tag, 0u);
}

TEST(HvOutlineEdgeTest, HeightAt)
{
    // The height is interpolated along one ground axis. In the first row (2 - 0) / 4 is half way,
    // and half of the rise from 1 to 3 gives 2. The fourth row shows why the axis is switched: by
    // its first difference of 0.00005 the point at 7 would lie about 120000 edge lengths away.
    struct Case {
        const char* name;
        HvVector3 a, b;
        float first, second, height;
    } cases[] = {
        {"along the first axis", {0, 0, 1}, {4, 0, 3}, 2, 0, 2},
        {"first axis wins when both run", {0, 0, 0}, {2, 4, 2}, 1, 0, 1},
        {"no first extent: along the second", {1, 0, 0}, {1, 4, 4}, 1, 3, 3},
        {"first difference below 0.0001: the second", {1, 0, 0}, {1.00005f, 2, 2}, 7, 1, 1},
        {"no ground extent: the higher end", {1, 1, 5}, {1, 1, 2}, 9, 9, 5},
        {"zero-length edge: its height", {1, 1, 2}, {1, 1, 2}, 0, 0, 2},
        // A tiny first difference with no second one is still a division by
        // the first, never by 0.
        {"tiny first, no second", {0, 0, 0}, {0.00005f, 0, 1}, 0.000025f, 0, 0.5f},
    };
    for (const Case& k : cases) {
        HvOutlineEdge e = Edge(k.a, k.b);
        const float h = e.HeightAt(k.first, k.second);
        EXPECT_TRUE(std::isfinite(h)) << k.name;
        EXPECT_NEAR(h, k.height, 1e-4) << k.name;
    }
}

TEST(HvOutlineEdgeTest, SpansSecondCoordinate)
{
    // The rows fit v1 in [lo, hi) or v2 in (lo, hi]. A range that only touches an end of the edge
    // therefore misses it: 1..2 against 0..1 starts at hi.
    struct Case {
        float y0, y1, v1, v2;
        bool spans;
    } cases[] = {
        {0, 1, 0.5f, 0.6f, true},
        {1, 0, 0.5f, 0.6f, true},   // ends in either order
        {0, 1, 0, 5, true},         // lo ≤ v1
        {0, 1, -1, 1, true},        // v2 ≤ hi
        {0, 1, 1, 2, false},        // v1 = hi, v2 beyond
        {0, 1, -1, 0, false},       // v2 = lo
        {0, 0.01f, 0.005f, 0.006f, false}, // no extent beyond 0.01
        {3, 3, 3, 3, false},        // zero-length
    };
    for (const Case& k : cases) {
        HvOutlineEdge e = Edge({0, k.y0, 0}, {0, k.y1, 1});
        EXPECT_EQ(e.SpansSecondCoordinate(k.v1, k.v2), k.spans) << k.y0 << ".." << k.y1 << " " << k.v1 << " " << k.v2;
    }
}

TEST(HvOutlineEdgeTest, RotateTurnsBothPointsAndRecomputesTerms)
{
    HvOutlineEdge e = Edge({1, 0, 0}, {2, 0, 1});
    e.tag = 7;
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0) and (2, 0, 1) to (0, 2, 1). The ground
    // difference moves from x to y, so stale terms would show in terms[0] and terms[2].
    e.Rotate(HvQuaternion(HvVector3(0, 0, 1), float(M_PI / 2)));
    EXPECT_NEAR(e.a.x, 0, 1e-6);
    EXPECT_NEAR(e.a.y, 1, 1e-6);
    EXPECT_NEAR(e.b.y, 2, 1e-6);
    EXPECT_NEAR(e.b.z, 1, 1e-6);
    EXPECT_NEAR(e.terms[0], 0, 1e-6);
    EXPECT_NEAR(e.terms[2], 1, 1e-6);
    EXPECT_NEAR(e.terms[3], 1, 1e-6);
    EXPECT_EQ(e.tag, 7u);
}

TEST(HvOutlinePolygonTest, PlaneFromATriangle)
{
    // The normal points along (v1 - v0) x (v2 - v0), so the vertex order decides its side. Without
    // a usable normal the plane is (0, 0, 1, 0) wherever the points are: the one at z = 3 still
    // gets d = 0.
    struct Case {
        const char* name;
        HvVector3 v[3];
        HvPlane plane;
    } cases[] = {
        {"level at z = 2", {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}, {0, 0, 1, -2}},
        {"upright, facing +y", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 0, 0}},
        // Edge 0.001: at 100 times the size the cross product passes the threshold.
        {"tiny", {{5, 0, 0}, {5, 0, 0.001f}, {5, 0.001f, 0}}, {-1, 0, 0, 5}},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 1, 0}},
        {"one point", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, {0, 0, 1, 0}},
    };
    for (const Case& k : cases) {
        Tri t(k.v[0], k.v[1], k.v[2]);
        HvOutlinePolygon p(t.poly);
        EXPECT_NEAR(p.plane.a, k.plane.a, 1e-4) << k.name;
        EXPECT_NEAR(p.plane.b, k.plane.b, 1e-4) << k.name;
        EXPECT_NEAR(p.plane.c, k.plane.c, 1e-4) << k.name;
        EXPECT_NEAR(p.plane.d, k.plane.d, 1e-3) << k.name;
        EXPECT_EQ(p.edges.Count(), 0) << k.name;
        EXPECT_EQ(p.edges.GrowStep(), 3) << k.name;
    }

    HvModelPolygon missing; // no vertices bound
    HvOutlinePolygon p(missing);
    EXPECT_EQ(p.plane.c, 1);
    EXPECT_EQ(p.plane.d, 0);
}

TEST(HvOutlinePolygonTest, IsCoplanarWith)
{
    Tri t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    struct Case {
        const char* name;
        float offset, angle; // of the second plane against (0, 0, 1, 0)
        bool coplanar;
    } cases[] = {
        {"same", 0, 0, true},
        {"offsets 0.005, normals 0.04 rad", 0.005f, 0.04f, true},
        {"offsets 0.02", 0.02f, 0, false},
        {"normals 0.06 rad", 0, 0.06f, false},
        {"opposite normals", 0, float(M_PI), false},
    };
    for (const Case& k : cases) {
        HvOutlinePolygon p(t.poly), q(t.poly);
        // The dot product of the two normals is cos(angle): about 0.9992 at 0.04 rad and 0.9982 at
        // 0.06, so the limit lies between them.
        q.plane = HvPlane(std::sin(k.angle), 0, std::cos(k.angle), k.offset);
        EXPECT_EQ(p.IsCoplanarWith(q), k.coplanar) << k.name;
        EXPECT_EQ(q.IsCoplanarWith(p), k.coplanar) << k.name;
    }
    HvOutlinePolygon p(t.poly), q(t.poly);
    // Ordered comparisons with NaN are false, so a test that refuses only on "differs by more than
    // the limit" would let this plane through.
    q.plane = HvPlane(0, 0, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_FALSE(p.IsCoplanarWith(q));
}

TEST(HvOutlinePolygonTest, EdgesAppendAndCopy)
{
    Tri t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    HvOutlinePolygon p(t.poly);
    HvOutlineEdge e = Edge({0, 0, 0}, {1, 0, 0});
    e.tag = 9;
    for (int i = 0; i < 4; ++i) p.AppendEdge(e);
    ASSERT_EQ(p.edges.Count(), 4);
    // The tag 9 is not taken over by AppendEdge, whereas CopyEdgesTo below carries tags along.
    EXPECT_EQ(p.edges[3].tag, 0u);
    EXPECT_EQ(p.edges[3].terms[0], 1);
    // Growth goes by the step of 3: the fourth edge raises the capacity from 3 to 6.
    EXPECT_EQ(p.edges.Capacity(), 6);

    p.edges[1].tag = 5;
    HvArray<HvOutlineEdge> out(2);
    out.Append(Edge({9, 9, 9}, {9, 9, 9}));
    p.CopyEdgesTo(out);
    // The copy replaces the edge already in out but leaves its own grow step of 2 alone.
    ASSERT_EQ(out.Count(), 4);
    EXPECT_EQ(out.GrowStep(), 2);
    EXPECT_EQ(out[1].tag, 5u);
    EXPECT_EQ(out[0].b, HvVector3(1, 0, 0));

    out[0].Set({2, 2, 2}, {3, 3, 3});
    out.Append(out[0]);
    p.SetEdges(out);
    ASSERT_EQ(p.edges.Count(), 5);
    EXPECT_EQ(p.edges[4].a, HvVector3(2, 2, 2));

    // The same array as source and target: nothing changes.
    p.SetEdges(p.edges);
    // Emptying the target before reading the source would lose all five edges here.
    p.CopyEdgesTo(p.edges);
    ASSERT_EQ(p.edges.Count(), 5);
    EXPECT_EQ(p.edges[4].a, HvVector3(2, 2, 2));

    HvOutlinePolygon copy(p);
    EXPECT_EQ(copy.edges.Count(), 5);
}

TEST(HvWallPieceTest, SetCornerRefusesIndicesOutsideTheQuad)
{
    HvWallPiece w;
    EXPECT_EQ(w.plane.c, 1);
    EXPECT_TRUE(w.SetCorner(3, {1, 2, 3}));
    EXPECT_EQ(w.corners[3], HvVector3(1, 2, 3));
    EXPECT_FALSE(w.SetCorner(4, {7, 7, 7}));
    EXPECT_FALSE(w.SetCorner(-1, {7, 7, 7}));
    for (const HvVector3& c : w.corners) EXPECT_NE(c, HvVector3(7, 7, 7));

    HvWallExtent e;
    e.FromQuad(w.corners); // a piece with one corner set: no area, no NaN
    EXPECT_TRUE(std::isfinite(e.footDirection.x));
}
