#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

#include "SimObjectFakes.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvSphere.h"
#include "scene/HvSceneInterface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimController.h"

using simfakes::Object;

namespace {

struct RayAnswer {
    bool hit = false;
    HvVector3 localHit, point, localNormal, normal;
    float distance = FLT_MAX;
    const HvModelPolygon* polygon = nullptr;
    uint8_t kind = 9;
    uint32_t code = 77;
};

RayAnswer Cast(HvSimController& c, HvVector3 origin, HvVector3 dir, uint32_t flags = 0, uint32_t exclude = 0)
{
    RayAnswer a;
    a.hit = c.IntersectRay(HvRay(origin, dir), origin, a.localHit, a.point, a.distance, a.localNormal, a.normal,
                           FLT_MAX, a.polygon, a.kind, a.code, flags, exclude);
    return a;
}

struct SphereAnswer {
    bool hit = false;
    HvVector3 contact, normal;
    float distance = FLT_MAX;
};

SphereAnswer Sweep(HvSimController& c, HvVector3 start, HvVector3 end, float radius, bool sweep, uint32_t flags = 0,
                   uint32_t exclude = 0)
{
    SphereAnswer a;
    HvVector3 d = end - start;
    if (d.LengthSquared() > 0.0f) d.Normalize();
    a.hit = c.IntersectSweptSphere(start, end, radius, d, sweep, a.contact, a.distance, a.normal, flags, exclude);
    return a;
}

void ExpectNear(const HvVector3& a, const HvVector3& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// One model of triangles, all in one group.
struct Model {
    explicit Model(std::initializer_list<std::array<HvVector3, 3>> triangles, uint32_t mask = 0)
    {
        auto* group = new HvPolygonGroup();
        for (const auto& t : triangles) {
            for (const HvVector3& v : t) model.vertices.Append(v);
            model.planes.Append(HvPlane(t[0], t[2], t[1])); // (v1 - v0) × (v2 - v0), the winding normal
        }
        model.groups.Append(group);
        // Sized first: a polygon copied by a growing array drops its references.
        group->polygons.SetSize(int32_t(triangles.size()));
        for (int32_t k = 0; k < int32_t(triangles.size()); ++k) {
            HvModelPolygon& p = group->polygons[k];
            p.vertex[0] = &model.vertices[3 * k];
            p.vertex[1] = &model.vertices[3 * k + 1];
            p.vertex[2] = &model.vertices[3 * k + 2];
            p.plane = &model.planes[k];
            p.maskWord = mask;
        }
    }
    HvPolygonModel model;
};

class CodingObject : public HvSimController {
public:
    using HvSimController::HvSimController;
    void EncodeHitPart(uint8_t part, uint32_t* code) override { *code |= part; }
    void EncodeHitMaterial(const HvModelPolygon*, uint32_t* code) override { *code |= 5u << 8; }
};

} // namespace

TEST(HvSimControllerQueryTest, RayAgainstTheBoxGivesTheFaceNormalAndMissesFromInside)
{
    Object o("crate", {10, 0, 0});
    HvSimController& c = o.controller;
    c.movementMode = HvSimController::kShapeBox;
    c.localBox.Set({-1, -1, -1}, {1, 1, 1});
    RayAnswer a = Cast(c, {0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(a.hit);
    EXPECT_FLOAT_EQ(a.distance, 9.0f);
    ExpectNear(a.point, {9, 0, 0});
    ExpectNear(a.normal, {-1, 0, 0});
    EXPECT_EQ(a.point, a.localHit);
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(a.code, 0u);
    // From inside the box: no hit.
    EXPECT_FALSE(Cast(c, {10, 0, 0}, {1, 0, 0}).hit);
    // A corner within 0.0005 of two faces: lower x comes before lower y.
    const HvVector3 dir = HvVector3(1, 1, 0) * (1.0f / std::sqrt(2.0f));
    a = Cast(c, {8, -2, 0}, dir);
    ASSERT_TRUE(a.hit);
    ExpectNear(a.point, {9, -1, 0});
    ExpectNear(a.normal, {-1, 0, 0});
    // Turned a quarter about z: the face normal turns with it.
    o.node.rotation = HvQuaternion({0, 0, 1}, 3.14159265f / 2.0f);
    c.localBox.Set({-2, -1, -1}, {2, 1, 1});
    c.MarkBoundsDirty();
    a = Cast(c, {10, -5, 0}, {0, 1, 0});
    ASSERT_TRUE(a.hit);
    EXPECT_NEAR(a.distance, 3.0f, 1e-4f);
    ExpectNear(a.normal, {0, -1, 0});
}

TEST(HvSimControllerQueryTest, SphereAndNoneKindsAnswerOnlyTheFlaggedBoxQuery)
{
    Object o("lamp", {5, 0, 0});
    HvSimController& c = o.controller;
    c.localBox.Set({-1, -1, -1}, {1, 1, 1});
    for (int32_t kind : {int32_t(HvSimController::kShapeSphere), int32_t(HvSimController::kShapeNone), 17}) {
        c.movementMode = kind;
        c.boxForFlaggedQueries = 0;
        EXPECT_FALSE(Cast(c, {0, 0, 0}, {1, 0, 0}, 0x40).hit);
        EXPECT_FALSE(Sweep(c, {0, 0, 0}, {10, 0, 0}, 0.5f, true, 0x40).hit);
        c.boxForFlaggedQueries = 1;
        EXPECT_FALSE(Cast(c, {0, 0, 0}, {1, 0, 0}).hit);
        RayAnswer a = Cast(c, {0, 0, 0}, {1, 0, 0}, 0x40);
        EXPECT_TRUE(a.hit);
        EXPECT_FLOAT_EQ(a.distance, 4.0f);
        EXPECT_TRUE(Sweep(c, {0, 0, 0}, {10, 0, 0}, 0.5f, true, 0x40).hit);
        // A flagged query that misses the box is no hit either.
        EXPECT_FALSE(Cast(c, {0, 5, 0}, {1, 0, 0}, 0x40).hit);
    }
}

TEST(HvSimControllerQueryTest, RayAgainstTheCylinderSidesCapsAndFromInside)
{
    Object o("soldier", {0, 0, 0});
    HvSimController& c = o.controller;
    c.hitRadius = 0.5f;
    c.hitHeight = 2.0f;
    RayAnswer a = Cast(c, {-5, 0, 1}, {1, 0, 0});
    ASSERT_TRUE(a.hit);
    EXPECT_NEAR(a.distance, 4.5f, 1e-4f);
    ExpectNear(a.normal, {-1, 0, 0});
    // Vertical from above: the top cap only within the radius; distance along the ray.
    a = Cast(c, {0.3f, 0, 5}, {0, 0, -1});
    ASSERT_TRUE(a.hit);
    EXPECT_NEAR(a.distance, 3.0f, 1e-4f);
    ExpectNear(a.normal, {0, 0, 1});
    EXPECT_FALSE(Cast(c, {0.6f, 0, 5}, {0, 0, -1}).hit);
    // From below through the base.
    a = Cast(c, {0, 0.2f, -3}, {0, 0, 1});
    ASSERT_TRUE(a.hit);
    ExpectNear(a.normal, {0, 0, -1});
    EXPECT_NEAR(a.distance, 3.0f, 1e-4f);
    // A slanted ray entering through the top.
    const HvVector3 slant = HvVector3(1, 0, -1) * (1.0f / std::sqrt(2.0f));
    a = Cast(c, {-1.5f, 0, 3.5f}, slant);
    ASSERT_TRUE(a.hit);
    ExpectNear(a.point, {0, 0, 2});
    ExpectNear(a.normal, {0, 0, 1});
    // Standing inside: a side hit behind the origin, with a negative distance.
    a = Cast(c, {0.25f, 0, 1}, {1, 0, 0});
    ASSERT_TRUE(a.hit);
    EXPECT_NEAR(a.distance, -0.75f, 1e-4f);
    // Passing over and under.
    EXPECT_FALSE(Cast(c, {-5, 0, 2.5f}, {1, 0, 0}).hit);
    EXPECT_FALSE(Cast(c, {-5, 0, -0.5f}, {1, 0, 0}).hit);
}

TEST(HvSimControllerQueryTest, ZeroAndNaNRaysHitNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Object o("crate", {3, 0, 0});
    HvSimController& c = o.controller;
    c.localBox.Set({-1, -1, -1}, {1, 1, 1});
    c.hitRadius = 1.0f;
    c.hitHeight = 2.0f;
    Model m({{{{2, -1, -1}, {2, 1, -1}, {2, 0, 1}}}});
    c.polygonModels.Append(&m.model);
    for (int32_t kind : {0, 1, 2}) {
        c.movementMode = kind;
        EXPECT_FALSE(Cast(c, {0, 0, 0}, {0, 0, 0}).hit) << kind;
        EXPECT_FALSE(Cast(c, {0, 0, 0}, {nan, 0, 0}).hit) << kind;
        EXPECT_FALSE(Cast(c, {nan, nan, nan}, {1, 0, 0}).hit) << kind;
    }
}

TEST(HvSimControllerQueryTest, PolygonModelsHitFromTheFrontWriteTheHitCodeAndHonourMasks)
{
    Model front({{{{5, -1, -1}, {5, 1, -1}, {5, 0, 1}}}}); // winding normal -x? checked below
    Model back({{{{8, -1, -1}, {8, 0, 1}, {8, 1, -1}}}}, 0x4);
    CodingObject c("wreck");
    simfakes::Shape shape;
    simfakes::Node node;
    c.bounds = &shape;
    c.sceneNode = &node;
    c.movementMode = HvSimController::kShapePolygon;
    c.polygonModels.Append(&front.model);
    c.polygonModels.Append(&back.model);
    // (v1 - v0) × (v2 - v0) of the first model points along -x? The one that
    // faces the ray is hit; the other only two-sided.
    const HvVector3 wind = (HvVector3(5, 1, -1) - HvVector3(5, -1, -1)).Cross(HvVector3(5, 0, 1) - HvVector3(5, -1, -1));
    const bool firstFaces = wind.x < 0.0f;
    RayAnswer a = Cast(c, {0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(a.hit);
    EXPECT_EQ(a.kind, 1);
    EXPECT_FLOAT_EQ(a.distance, firstFaces ? 5.0f : 8.0f);
    EXPECT_EQ(a.code, (firstFaces ? 0u : 1u) | (5u << 8));
    // Two-sided: the nearer one whatever its side.
    a = Cast(c, {0, 0, 0}, {1, 0, 0}, 0x100);
    ASSERT_TRUE(a.hit);
    EXPECT_FLOAT_EQ(a.distance, 5.0f);
    // The mask word 0x4 excludes the second model's polygon; a zero mask word is never excluded.
    c.polygonModels.SetSize(0);
    c.polygonModels.Append(&back.model);
    EXPECT_FALSE(Cast(c, {0, 0, 0}, {1, 0, 0}, 0x100, 0x4).hit);
    EXPECT_TRUE(Cast(c, {0, 0, 0}, {1, 0, 0}, 0x100, 0x8).hit);
    c.polygonModels.SetSize(0);
    c.polygonModels.Append(&front.model);
    EXPECT_TRUE(Cast(c, {0, 0, 0}, {1, 0, 0}, 0x100, 0xFFFFFFFF).hit);
    // A grazing ray misses even two-sided.
    EXPECT_FALSE(Cast(c, {5, -5, 0}, {0, 1, 0}, 0x100).hit);
    c.bounds = nullptr;
}

TEST(HvSimControllerQueryTest, PolygonModelsCarriedByARenderModelAreTestedInItsFrame)
{
    // The triangle at local x = 2 of a render model placed at x = 10 with
    // scale 2 and turned a quarter about z (local x is world y): the world
    // triangle stands at y = 2 * 2, x = 10.
    Model m({{{{2, -1, -1}, {2, 1, -1}, {2, 0, 1}}}});
    m.model.groups[0]->partIndex = 5; // a part the render model lacks: no part bounds, no crash
    HvGeometryNode carrier;
    carrier.worldPosition = HvVector3(10, 0, 0);
    carrier.worldScale = 2.0f;
    carrier.worldRotation = HvMatrix3{0, -1, 0, 1, 0, 0, 0, 0, 1};
    carrier.localSphere = HvSphere{HvVector3(2, 0, 0), 1.5f};
    HvSceneInterface scene;
    HvSceneInterface::Publish(&scene);
    CodingObject c("door");
    simfakes::Shape shape;
    simfakes::Node node;
    c.bounds = &shape;
    c.sceneNode = &node;
    c.movementMode = HvSimController::kShapePolygon;
    c.polygonModels.Append(&m.model);

    // Without its render model the triangle is taken as world values.
    RayAnswer a = Cast(c, {0, 0, 0}, {1, 0, 0}, 0x100);
    ASSERT_TRUE(a.hit);
    ExpectNear(a.point, {2, 0, 0});

    m.model.geometry = &carrier;
    EXPECT_FALSE(Cast(c, {0, 0, 0}, {1, 0, 0}, 0x100).hit) << "nothing at x = 2 in the world now";
    a = Cast(c, {10, -5, 0}, {0, 1, 0}, 0x100);
    ASSERT_TRUE(a.hit);
    ExpectNear(a.point, {10, 4, 0});
    ExpectNear(a.localHit, {2, 0, 0});
    EXPECT_NEAR(std::fabs(a.normal.y), 1.0f, 1e-5f) << "the normal turned back into the world";
    // The model's bounds reject a ray that passes beside them (the triangle
    // itself reaches no further either).
    EXPECT_FALSE(Cast(c, {20, -5, 0}, {0, 1, 0}, 0x100).hit);
    // A sweep towards the triangle's face (local +x, world +y) touches it
    // where it stands.
    SphereAnswer s = Sweep(c, {10, 10, 0}, {10, -5, 0}, 0.25f, true);
    ASSERT_TRUE(s.hit);
    EXPECT_NEAR(s.contact.y, 4.0f, 1e-3f);
    EXPECT_NEAR(s.contact.x, 10.0f, 1e-3f);
    // Bounds that the render model says lie elsewhere skip the model.
    carrier.localSphere = HvSphere{HvVector3(-50, 0, 0), 1.0f};
    EXPECT_FALSE(Cast(c, {10, -5, 0}, {0, 1, 0}, 0x100).hit);
    EXPECT_FALSE(Sweep(c, {10, 10, 0}, {10, -5, 0}, 0.25f, true).hit);
    HvSceneInterface::Publish(nullptr);
    c.bounds = nullptr;
}

TEST(HvSimControllerQueryTest, SphereAgainstTheBoxTouchesWithItsLeadingPoint)
{
    Object o("crate", {10, 0, 0});
    HvSimController& c = o.controller;
    c.movementMode = HvSimController::kShapeBox;
    c.localBox.Set({-1, -1, -1}, {1, 1, 1});
    SphereAnswer a = Sweep(c, {0, 0, 0}, {20, 0, 0}, 0.5f, true);
    ASSERT_TRUE(a.hit);
    ExpectNear(a.contact, {9, 0, 0});
    ExpectNear(a.normal, {-1, 0, 0});
    EXPECT_NEAR(a.distance, 9.0f, 1e-4f);
    // Zero radius is a ray; zero movement has no direction and answers no hit.
    EXPECT_TRUE(Sweep(c, {0, 0, 0}, {20, 0, 0}, 0.0f, true).hit);
    EXPECT_FALSE(Sweep(c, {0, 0, 0}, {0, 0, 0}, 0.5f, true).hit);
}

TEST(HvSimControllerQueryTest, SphereAgainstTheCylinderSweptRestingAndFromInside)
{
    Object o("soldier", {0, 0, 0});
    HvSimController& c = o.controller;
    c.hitRadius = 0.5f;
    c.hitHeight = 2.0f;
    SphereAnswer a = Sweep(c, {-5, 0, 1}, {5, 0, 1}, 0.25f, true);
    ASSERT_TRUE(a.hit);
    ExpectNear(a.contact, {-0.5f, 0, 1});
    ExpectNear(a.normal, {-1, 0, 0});
    EXPECT_NEAR(a.distance, 4.5f, 1e-3f);
    // Starting inside: no contact.
    EXPECT_FALSE(Sweep(c, {0.1f, 0, 1}, {5, 0, 1}, 0.25f, true).hit);
    // Resting: within the sum of the radii of the axis and within its radius of the height range.
    EXPECT_TRUE(Sweep(c, {-5, 0, 1}, {-0.7f, 0, 1}, 0.25f, false).hit);
    EXPECT_FALSE(Sweep(c, {-5, 0, 1}, {-0.8f, 0, 1}, 0.25f, false).hit);
    a = Sweep(c, {-5, 0, 2.2f}, {-0.3f, 0, 2.2f}, 0.25f, false);
    ASSERT_TRUE(a.hit);
    ExpectNear(a.normal, {0, 0, 1});
    EXPECT_FALSE(Sweep(c, {-5, 0, 2.3f}, {-0.3f, 0, 2.3f}, 0.25f, false).hit);
    // Zero movement and zero radius: answers without dividing by zero.
    EXPECT_FALSE(Sweep(c, {-5, 0, 1}, {-5, 0, 1}, 0.25f, true).hit);
    a = Sweep(c, {-5, 0, 1}, {5, 0, 1}, 0.0f, true);
    ASSERT_TRUE(a.hit);
    EXPECT_TRUE(std::isfinite(a.distance));
}

TEST(HvSimControllerQueryTest, SphereAgainstPolygonModelsIsOneSidedByTheStartPoint)
{
    // A wall at x = 5 whose plane faces -x (towards the start).
    Model wall({{{{5, -2, -2}, {5, 2, -2}, {5, 0, 2}}}});
    const HvPlane& plane = wall.model.planes[0];
    const float facing = plane.a; // the side the start is on must be in front
    Object o("wall");
    HvSimController& c = o.controller;
    c.movementMode = HvSimController::kShapePolygon;
    c.polygonModels.Append(&wall.model);
    const HvVector3 start = facing < 0.0f ? HvVector3(0, 0, 0) : HvVector3(10, 0, 0);
    const HvVector3 end = facing < 0.0f ? HvVector3(10, 0, 0) : HvVector3(0, 0, 0);
    SphereAnswer a = Sweep(c, start, end, 0.5f, true);
    ASSERT_TRUE(a.hit);
    EXPECT_NEAR(a.contact.x, 5.0f, 1e-4f);
    EXPECT_NEAR(a.distance, 5.0f, 1e-3f);
    // From behind: a sweep never reaches the plane from its back; a resting
    // sphere behind it touches only two-sided.
    EXPECT_FALSE(Sweep(c, end, start, 0.5f, true).hit);
    const HvVector3 behind = facing < 0.0f ? HvVector3(5.4f, 0, 0) : HvVector3(4.6f, 0, 0);
    EXPECT_FALSE(Sweep(c, end, behind, 0.5f, false).hit);
    EXPECT_TRUE(Sweep(c, end, behind, 0.5f, false, 0x100).hit);
    // Resting at the end, touching the plane within the radius.
    const HvVector3 near = facing < 0.0f ? HvVector3(4.6f, 0, 0) : HvVector3(5.4f, 0, 0);
    EXPECT_TRUE(Sweep(c, start, near, 0.5f, false).hit);
    // No movement at all with the sweep flag: no division by zero, no contact away from the wall.
    EXPECT_FALSE(Sweep(c, start, start, 0.5f, true).hit);
}

TEST(HvSimControllerQueryTest, LocalGridFindsTheNearestPolygonAndStopsInItsCell)
{
    Model wall({{{{3, -1, -1}, {3, 1, -1}, {3, 0, 1}}}, {{{6, -1, -1}, {6, 1, -1}, {6, 0, 1}}}});
    Object o("hull", {0, 0, 0});
    HvSimController& c = o.controller;
    auto* grid = new HvIndoorPartitionGroup();
    grid->SetBounds({-1, -2, -2}, {8, 2, 2});
    for (HvPolygonGroup* g : wall.model.groups)
        for (HvModelPolygon& p : g->polygons) grid->AddTriangle(*p.vertex[0], *p.vertex[1], *p.vertex[2], &p);
    c.localGrid = grid;
    ASSERT_TRUE(grid->IsBuilt() || grid->VoxelCount() > 0);
    HvVector3 localHit, hit, localNormal, normal;
    float distance = 0.0f;
    const HvModelPolygon* polygon = nullptr;
    uint32_t code = 9;
    // The start must be in front of the polygon's plane: pick the side from the plane.
    const bool fromLow = wall.model.planes[0].a < 0.0f;
    const HvVector3 start = fromLow ? HvVector3(0, 0, 0) : HvVector3(7.5f, 0, 0);
    const HvVector3 dir = fromLow ? HvVector3(1, 0, 0) : HvVector3(-1, 0, 0);
    ASSERT_TRUE(c.IntersectLocalGrid(HvRay(start, dir), start, localHit, hit, distance, localNormal, normal, polygon,
                                     0, code, 0, 0));
    EXPECT_EQ(code, 0u);
    EXPECT_NEAR(hit.x, fromLow ? 3.0f : 6.0f, 1e-4f);
    EXPECT_NEAR(distance, fromLow ? 3.0f : 1.5f, 1e-4f);
    // No direction: no hit and no endless walk.
    EXPECT_FALSE(c.IntersectLocalGrid(HvRay(start, {0, 0, 0}), start, localHit, hit, distance, localNormal, normal,
                                      polygon, 0, code, 0, 0));
    HvSimController bare("bare");
    EXPECT_FALSE(bare.IntersectLocalGrid(HvRay(start, dir), start, localHit, hit, distance, localNormal, normal,
                                         polygon, 0, code, 0, 0));
}
