#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <vector>

#include "scene/HvFoliage.h"
#include "scene/HvSceneInterface.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvQueryMarks.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "scene/geometry/HvGeometryNode.h"

namespace {

// Triangles with their planes (winding normal), one group; flags per triangle.
struct Tris {
    Tris(std::initializer_list<std::array<HvVector3, 3>> list, std::initializer_list<uint32_t> masks = {})
    {
        const int32_t n = int32_t(list.size());
        model.vertices.SetSize(3 * n);
        model.planes.SetSize(n);
        auto* group = new HvPolygonGroup();
        model.groups.Append(group);
        group->polygons.SetSize(n); // sized first: copies drop the references
        int32_t k = 0;
        for (const auto& t : list) {
            for (int c = 0; c < 3; ++c) model.vertices[3 * k + c] = t[size_t(c)];
            model.planes[k] = HvPlane(t[0], t[2], t[1]);
            HvModelPolygon& p = group->polygons[k];
            for (int c = 0; c < 3; ++c) p.vertex[c] = &model.vertices[3 * k + c];
            p.plane = &model.planes[k];
            p.maskWord = k < int32_t(masks.size()) ? masks.begin()[k] : 0;
            ++k;
        }
    }
    HvModelPolygon* operator[](int32_t k) { return &model.groups[0]->polygons[k]; }
    HvPolygonModel model;
};

// A triangle in the plane x = at, facing -x (towards a ray going +x).
std::array<HvVector3, 3> Facing(float at) { return {{{at, -1, -1}, {at, 0, 1}, {at, 1, -1}}}; }
// The same seen from behind.
std::array<HvVector3, 3> Backing(float at) { return {{{at, -1, -1}, {at, 1, -1}, {at, 0, 1}}}; }

struct Query {
    bool hit = false;
    HvRayHit record;
    HvArray<HvPassThroughHit> collected{1};
};

Query Ray(HvVoxel& v, HvVector3 o, HvVector3 d, uint32_t flags = 0, uint32_t exclude = 0, uint32_t include = 0)
{
    HvAdvanceQueryMarks();
    Query q;
    q.hit = v.RayQueryTriangles(nullptr, HvRay(o, d), q.record, q.collected, o, flags, exclude, include);
    return q;
}

} // namespace

TEST(HvVoxelQueryTest, RayTrianglesSidesGrazingAndEdges)
{
    Tris t({Facing(2), Backing(3)});
    HvVoxel v;
    v.triangles.Append(t[0]);
    v.triangles.Append(t[1]);
    Query q = Ray(v, {0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(q.hit);
    EXPECT_EQ(q.record.polygon, t[0]);
    EXPECT_FLOAT_EQ(q.record.distance, 2.0f);
    // From the far side: only the back-facing one faces it... one-sided skips the other.
    q = Ray(v, {5, 0, 0}, {-1, 0, 0});
    ASSERT_TRUE(q.hit);
    EXPECT_EQ(q.record.polygon, t[1]);
    // Two-sided: the nearer whatever its side.
    q = Ray(v, {5, 0, 0}, {-1, 0, 0}, 0x100);
    EXPECT_EQ(q.record.polygon, t[1]);
    EXPECT_FLOAT_EQ(q.record.distance, 2.0f);
    // Grazing (in the plane): missed even two-sided.
    EXPECT_FALSE(Ray(v, {2, -5, 0}, {0, 1, 0}, 0x100).hit);
    // Exactly on an edge (u + v = 1 and u = 1 lie on the triangle): a hit.
    Tris edge({{{{2, 0, 0}, {2, 0, 2}, {2, 2, 0}}}});
    HvVoxel e;
    e.triangles.Append(edge[0]);
    EXPECT_TRUE(Ray(e, {0, 1, 1}, {1, 0, 0}, 0x100).hit); // on the hypotenuse
    EXPECT_TRUE(Ray(e, {0, 2, 0}, {1, 0, 0}, 0x100).hit); // the corner where u = 1
}

TEST(HvVoxelQueryTest, EqualDistancesRayKeepsTheFirstSweepTheLast)
{
    Tris t({Facing(2), Facing(2)});
    HvVoxel v;
    v.triangles.Append(t[0]);
    v.triangles.Append(t[1]);
    Query q = Ray(v, {0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(q.hit);
    EXPECT_EQ(q.record.polygon, t[0]);
    HvAdvanceQueryMarks();
    HvTraceHit trace;
    HvArray<HvPassThroughHit> collected(1);
    ASSERT_TRUE(v.SweepQueryTriangles(nullptr, {0, 0, 0}, {5, 0, 0}, 0.25f, trace, collected, true, 0, 0, 0));
    EXPECT_EQ(trace.polygon, t[1]);
    EXPECT_NEAR(trace.point.x, 2.0f, 1e-5f);
    // A triangle met in an earlier voxel of the same query is not tested again.
    HvVoxel second;
    second.triangles.Append(t[0]);
    HvRayHit again;
    EXPECT_FALSE(second.RayQueryTriangles(nullptr, HvRay({0, 0, 0}, {1, 0, 0}), again, collected, {0, 0, 0}, 0, 0, 0));
}

TEST(HvVoxelQueryTest, CountingAndCollectingFollowTheMasks)
{
    // Glass (flags 0x4) at 2, a wall at 5.
    Tris t({Facing(2), Facing(5)}, {0x4, 0x1});
    HvVoxel v;
    v.triangles.Append(t[0]);
    v.triangles.Append(t[1]);
    // Excluded glass is no hit, the wall is.
    Query q = Ray(v, {0, 0, 0}, {1, 0, 0}, 0, 0x4, 0);
    EXPECT_EQ(q.record.polygon, t[1]);
    // Collected (0x2000) but, being excluded too, never the hit.
    q = Ray(v, {0, 0, 0}, {1, 0, 0}, 0x2000, 0x4, 0x4);
    EXPECT_EQ(q.record.polygon, t[1]);
    ASSERT_EQ(q.collected.Count(), 1);
    EXPECT_EQ(q.collected[0].polygon, t[0]);
    EXPECT_FLOAT_EQ(q.collected[0].distance, 2.0f);
    // Counted (0x1000).
    q = Ray(v, {0, 0, 0}, {1, 0, 0}, 0x1000, 0x4, 0x4);
    EXPECT_EQ(q.record.passThroughCount, 1);
    EXPECT_EQ(q.record.polygon, t[1]);
}

namespace {

// A render model lending the test's collision model (the test owns it).
struct Carrier : HvGeometryNode {
    explicit Carrier(HvPolygonModel* model) { userObject = model; }
    ~Carrier() override { userObject = nullptr; }
};

} // namespace

TEST(HvVoxelQueryTest, CountedFoliageNeverStopsTheRay)
{
    Tris bush({Facing(0)}, {0x10});
    Tris wall({Facing(6)});
    HvSceneInterface scene;
    const Carrier carrier(&bush.model);
    HvSceneInterface::Publish(&scene);
    HvFoliageObject a, b;
    a.model = b.model = &carrier;
    a.position = {2, 0, 0};
    b.position = {4, 0, 0};
    a.rotation.SetIdentity();
    b.rotation.SetIdentity();
    HvVoxel v;
    v.triangles.Append(wall[0]);
    v.foliage.Append(&a);
    v.foliage.Append(&b);
    Query q = Ray(v, {0, 0, 0}, {1, 0, 0}, 0x1000, 0, 0x10);
    EXPECT_EQ(q.record.passThroughCount, 2);
    ASSERT_TRUE(q.hit);
    EXPECT_EQ(q.record.polygon, wall[0]);
    // Without counting the first bush is the hit, at its world distance.
    a.scale = 2.0f;
    q = Ray(v, {0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(q.hit);
    EXPECT_NEAR(q.record.distance, 2.0f, 1e-5f);
    HvSceneInterface::Publish(nullptr);
}

TEST(HvVoxelQueryTest, ABeatenPortalIsFreedForALaterVoxel)
{
    auto quad = [](HvSimPortal& p, float x) {
        p.corners[0] = {x, -1, -1}, p.corners[1] = {x, 1, -1};
        p.corners[2] = {x, 1, 1}, p.corners[3] = {x, -1, 1};
    };
    HvSimPortal far, near;
    quad(far, 5);
    quad(near, 2);
    HvArray<HvSimPortal*> list(1);
    list.Append(&far);
    list.Append(&near);
    HvVoxel v;
    v.portals.Append(0);
    v.portals.Append(1);
    HvAdvanceQueryMarks();
    HvVector3 crossing;
    EXPECT_EQ(v.RayQueryPortals(HvRay({0, 0, 0}, {1, 0, 0}), list, crossing), &near);
    EXPECT_NEAR(crossing.x, 2.0f, 1e-5f);
    EXPECT_EQ(far.queryMark, 0u);
    EXPECT_EQ(near.queryMark, HvQueryMarks()[2]);
    // Spheres: the cut widened by the radius.
    HvAdvanceQueryMarks();
    HvSimPortal side;
    quad(side, 3);
    HvArray<HvSimPortal*> one(1);
    one.Append(&side);
    HvVoxel w;
    w.portals.Append(0);
    EXPECT_EQ(w.SweepQueryPortals({0, 1.2f, 0}, {6, 1.2f, 0}, 0.3f, {1, 0, 0}, one, crossing), &side);
    HvAdvanceQueryMarks();
    EXPECT_EQ(w.SweepQueryPortals({0, 1.5f, 0}, {6, 1.5f, 0}, 0.3f, {1, 0, 0}, one, crossing), nullptr);
}
