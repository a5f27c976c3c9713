// Static lighting of geometry by scene lights, against vertex colours worked
// out by hand.
#include "scene/lights/HvSceneLight.h"

#include "foundation/HvMatrix3.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvSceneNode.h"

#include "RoomTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using roomtest::Colour;
using roomtest::MakeGeometry;

namespace {

// Sets up a white point light, so a vertex colour starting from zero reads directly as the light's
// strength. The falloff switches stay as constructed: inverse square, with the inner radius in
// use.
HvSceneLight& Point(HvSceneLight& l, const HvVector3& at, float range)
{
    l.type = HvSceneLight::kPoint;
    l.position = at;
    l.SetRange(range);
    l.colour = HvColor{1, 1, 1, 1};
    return l;
}

// One vertex at the origin facing +Z, lit by the light.
HvVertexColour LitOrigin(HvSceneLight& light, const HvVector3& normal = HvVector3(0, 0, 1), bool additive = true,
                         HvVertexColour start = {0, 0, 0, 0})
{
    // Fresh geometry for each call, because LightGeometry adds to the colour already stored and
    // earlier results would otherwise pile up. With the default start of zero, the return value is
    // the light's own contribution, alpha included.
    std::unique_ptr<HvGeometryNode> g(MakeGeometry({{HvVector3(), normal}}));
    g->parts[0]->SetColour(0, start);
    light.LightGeometry(*g, additive);
    return Colour(*g, 0);
}

void ExpectColour(const HvVertexColour& c, float r, float g, float b, float a, float tol = 1e-5f)
{
    EXPECT_NEAR(c.r, r, tol);
    EXPECT_NEAR(c.g, g, tol);
    EXPECT_NEAR(c.b, b, tol);
    EXPECT_NEAR(c.a, a, tol);
}

bool AlwaysBlocked(const HvVector3&, const HvVector3&, HvGeometryNode*) { return true; }

// The occlusion test is static and would carry over into later tests, so the destructor clears it
// on whatever way the test ends. It sets null and not the earlier value, so guards must not be
// nested.
struct OcclusionGuard {
    explicit OcclusionGuard(HvLightTest t) { HvSceneNode::sOcclusionTest = t; }
    ~OcclusionGuard() { HvSceneNode::sOcclusionTest = nullptr; }
};

} // namespace

TEST(HvStaticLighting, PointLightFalloffForms)
{
    HvSceneLight inverse;
    Point(inverse, HvVector3(0, 0, 5), 10.0f);
    // At distance 5 the strength is 5 / (0.256 x 25) = 5 / 6.4 = 0.78125. The 0.256 is the shared
    // sLightingFactor checked next; changing it changes this result and those of the spot and
    // subtractive tests.
    ExpectColour(LitOrigin(inverse), 0.78125f, 0.78125f, 0.78125f, 0.78125f);
    EXPECT_FLOAT_EQ(HvSceneLight::sLightingFactor, 0.256f);

    HvSceneLight quadratic;
    Point(quadratic, HvVector3(0, 0, 5), 10.0f);
    quadratic.inverseSquare = 0;
    quadratic.SetInnerRadius(2.0f);
    // Falloff runs from the inner radius to the range: 1 - (5 - 2)² / (10 - 2)² = 1 - 9 / 64 =
    // 0.859375.
    ExpectColour(LitOrigin(quadratic), 0.859375f, 0.859375f, 0.859375f, 0.859375f);

    HvSceneLight inside; // inside the inner radius: full strength
    Point(inside, HvVector3(0, 0, 5), 10.0f);
    inside.SetInnerRadius(6.0f);
    ExpectColour(LitOrigin(inside), 1, 1, 1, 1);

    HvSceneLight noInner;
    Point(noInner, HvVector3(0, 0, 5), 10.0f);
    // With the inner radius switched off there is no falloff at all: full strength up to the
    // range, then nothing. Several tests below use this to get a plain 1 or 0.
    noInner.useInnerRadius = 0;
    ExpectColour(LitOrigin(noInner), 1, 1, 1, 1);
}

TEST(HvStaticLighting, VerticesTheLightCannotReachGetNothing)
{
    HvSceneLight l;
    Point(l, HvVector3(0, 0, 5), 10.0f);
    // Facing away, at any distance.
    ExpectColour(LitOrigin(l, HvVector3(0, 0, -1)), 0, 0, 0, 0);
    Point(l, HvVector3(0, 0, 0.5f), 10.0f);
    ExpectColour(LitOrigin(l, HvVector3(0, 0, -1)), 0, 0, 0, 0);
    // Past the range (strict).
    Point(l, HvVector3(0, 0, 10), 10.0f);
    // The distance equals the range, 10, and already counts as out of reach: a vertex is lit when
    // it is nearer than the range.
    ExpectColour(LitOrigin(l), 0, 0, 0, 0);
}

TEST(HvStaticLighting, DegenerateLightsFromAFileAddNoInfinityOrNaN)
{
    struct Case {
        const char* what;
        HvVector3 at;
        float range;
    };
    // Any comparison with NaN is false, so a rejection written as distance >= range would let such
    // a light through. A NaN stored in a vertex colour would also survive each later light added
    // to it.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"vertex at the light", HvVector3(0, 0, 0), 10.0f},
        {"range 0", HvVector3(0, 0, 1), 0.0f},
        {"infinite range (k = 0)", HvVector3(0, 0, 1), inf},
        {"NaN range", HvVector3(0, 0, 1), nan},
        {"NaN position", HvVector3(nan, 0, 1), 10.0f},
    };
    for (const Case& c : cases)
        for (uint32_t type : {3u, 4u, 5u}) {
            HvSceneLight l;
            Point(l, c.at, c.range);
            l.type = type;
            l.direction = HvVector3(0, 0, -1);
            // Spot and box lights work in the frame of the light's rotation, so it has to follow
            // the direction set just above.
            l.RotationFromDirection();
            const HvVertexColour out = LitOrigin(l);
            // Finite is all that is asked here, not zero. The light is white, so red stands for
            // green and blue as well.
            EXPECT_TRUE(std::isfinite(out.r) && std::isfinite(out.a)) << c.what << " type " << type;
        }
    HvSceneLight spot; // a cone of 0 degrees: no cone, no division by its sine
    Point(spot, HvVector3(0, 0, 5), 10.0f);
    spot.type = HvSceneLight::kSpot;
    spot.direction = HvVector3(0, 0, -1);
    spot.RotationFromDirection();
    // The vertex lies exactly on the axis, and even so a cone of no width gives it nothing.
    spot.SetConeAngle(0.0f);
    ExpectColour(LitOrigin(spot), 0, 0, 0, 0);
}

TEST(HvStaticLighting, DirectionalAmbientAndSphereLights)
{
    HvSceneLight sun;
    sun.type = HvSceneLight::kSun;
    sun.direction = HvVector3(0, 0, -1);
    sun.RotationFromDirection();
    sun.colour = HvColor{0.5f, 0.25f, 1.0f, 1.0f};
    ExpectColour(LitOrigin(sun), 0.5f, 0.25f, 1.0f, 1.0f);
    ExpectColour(LitOrigin(sun, HvVector3(0, 0, -1)), 0, 0, 0, 0);
    // The factor is the cosine between the normal and the way back to the sun, here 0.8, and it
    // scales alpha along with the colour: 0.5 x 0.8 = 0.4.
    ExpectColour(LitOrigin(sun, HvVector3(0, 0.6f, 0.8f)), 0.4f, 0.2f, 0.8f, 0.8f);

    HvSceneLight ambient;
    ambient.type = HvSceneLight::kAmbient;
    ambient.colour = HvColor{0.1f, 0.2f, 0.3f, 0.4f};
    // Ambient light takes no account of the normal: a vertex facing down gets the full colour.
    ExpectColour(LitOrigin(ambient, HvVector3(0, 0, -1)), 0.1f, 0.2f, 0.3f, 0.4f);

    HvSceneLight sphere;
    sphere.type = HvSceneLight::kAmbientSphere;
    sphere.position = HvVector3(0, 0, 3);
    sphere.SetRange(3.5f);
    // Within its range the sphere lights at full strength whatever the normal. The vertex is 3
    // away, so 3.5 reaches it, while a range of exactly 3 does not.
    ExpectColour(LitOrigin(sphere, HvVector3(0, 0, -1)), 1, 1, 1, 1);
    sphere.SetRange(3.0f);
    ExpectColour(LitOrigin(sphere), 0, 0, 0, 0);

    HvSceneLight renderOnly;
    renderOnly.type = HvSceneLight::kRenderOnly;
    ExpectColour(LitOrigin(renderOnly), 0, 0, 0, 0);
}

// The 0.25 and 0.75 in the worked sum are the squared cosine and sine of 60 degrees, so the cone
// angle is measured from the axis to the edge. On the axis the cone term, 18.75 / (0.75 x 25), is
// 1, which leaves the strength of a point light at the same distance.
TEST(HvStaticLighting, SpotLightInsideAndOutsideItsCone)
{
    HvSceneLight spot;
    Point(spot, HvVector3(0, 0, 5), 10.0f);
    spot.type = HvSceneLight::kSpot;
    spot.direction = HvVector3(0, 0, -1);
    spot.RotationFromDirection();
    spot.SetConeAngle(60.0f);
    // s = -5, c = 25 - 0.25 x 25 = 18.75; (5 x 18.75) / (0.75 x 25 x 0.256 x 25) = 0.78125.
    ExpectColour(LitOrigin(spot), 0.78125f, 0.78125f, 0.78125f, 0.78125f);

    std::unique_ptr<HvGeometryNode> off(MakeGeometry({{HvVector3(10, 0, 0), HvVector3(0, 0, 1)}}));
    spot.LightGeometry(*off, true);
    ExpectColour(Colour(*off, 0), 0, 0, 0, 0);

    HvSceneLight backwards; // the vertex behind the spot (s >= 0)
    Point(backwards, HvVector3(0, 0, 5), 10.0f);
    backwards.type = HvSceneLight::kSpot;
    // The cone term uses s squared and is the same in front of the light and behind it. The sign
    // of s has to tell the two apart: -5 for the spot above, +5 here.
    backwards.direction = HvVector3(0, 0, 1);
    backwards.RotationFromDirection();
    ExpectColour(LitOrigin(backwards), 0, 0, 0, 0);
}

TEST(HvStaticLighting, BoxLightLightsOnlyItsBeam)
{
    HvSceneLight box;
    box.type = HvSceneLight::kBox;
    box.position = HvVector3(-3, 0, 0);
    box.direction = HvVector3(1, 0, 0); // along +X: rotation the identity
    box.SetRange(10.0f);
    // No falloff, so a vertex in the beam gets exactly 1 and each zero comes from one of the rules
    // in the list below. The last vertex is 11 away, past the range of 10.
    box.useInnerRadius = 0;
    box.boxHalfWidth = 0.5f;
    box.boxHalfHeight = 0.25f;
    std::unique_ptr<HvGeometryNode> g(MakeGeometry({
        {HvVector3(0, 0.4f, 0.2f), HvVector3(-1, 0, 0)}, // in the beam, facing the light
        {HvVector3(0, 0.6f, 0), HvVector3(-1, 0, 0)},    // past the half width
        {HvVector3(0, 0, 0.3f), HvVector3(-1, 0, 0)},    // past the half height
        {HvVector3(0, 0, 0), HvVector3(1, 0, 0)},        // facing away
        {HvVector3(8, 0, 0), HvVector3(-1, 0, 0)},       // out of range
    }));
    box.LightGeometry(*g, true);
    ExpectColour(Colour(*g, 0), 1, 1, 1, 1);
    for (int k = 1; k < 5; ++k) ExpectColour(Colour(*g, k), 0, 0, 0, 0);
    // The side planes face into the beam.
    box.UpdateBoxPlanes();
    // The sample point lies in the beam, 5 ahead of the light, so a plane turned the wrong way
    // would give a negative distance.
    for (int i = 0; i < 4; ++i) EXPECT_GE(box.boxPlanes[i].SignedDistance(HvVector3(2, 0.1f, -0.1f)), 0.0f) << i;

    // This divides by the whole range squared, 1 - 4 / 100 = 0.96, while the point light's
    // quadratic form divides by the square of range less inner radius. The two cannot share one
    // formula. inverseSquare is not cleared here, and the result is quadratic all the same.
    box.useInnerRadius = 1; // the quadratic form: 1 - (3 - 1)² / 10²
    box.SetInnerRadius(1.0f);
    std::unique_ptr<HvGeometryNode> one(MakeGeometry({{HvVector3(0, 0, 0), HvVector3(-1, 0, 0)}}));
    box.LightGeometry(*one, true);
    EXPECT_NEAR(Colour(*one, 0).r, 0.96f, 1e-5f);
}

TEST(HvStaticLighting, SubtractiveLightTakesAwayColourAndAddsToAlpha)
{
    HvSceneLight l;
    Point(l, HvVector3(0, 0, 5), 10.0f);
    l.colour = HvColor{1.0f, 0.5f, 0.25f, 0.125f};
    const HvVertexColour out = LitOrigin(l, HvVector3(0, 0, 1), false, HvVertexColour{1, 1, 1, 0});
    // Colour falls by the light's own channels times 0.78125, but alpha rises by 0.78125 itself
    // and not by the light's alpha of 0.125 times it.
    ExpectColour(out, 1 - 0.78125f, 1 - 0.5f * 0.78125f, 1 - 0.25f * 0.78125f, 0.78125f);
    EXPECT_EQ(l.colour.alpha, 0.125f) << "the colour is restored";
}

TEST(HvStaticLighting, ScaledAndTurnedNodesTakeTheLightInTheirFrame)
{
    // Scaled by 2: a light of range 10 reaches 5 units of the node's own coordinates.
    for (float z : {9.8f, 10.2f}) {
        HvSceneLight l;
        Point(l, HvVector3(0, 0, z), 10.0f);
        l.useInnerRadius = 0;
        std::unique_ptr<HvGeometryNode> g(MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}}, HvVector3(), 2.0f));
        l.LightGeometry(*g, true);
        EXPECT_EQ(Colour(*g, 0).r, z < 10 ? 1.0f : 0.0f) << z;
        // LightGeometry works in the node's frame, where the 9.8 and 10 become 4.9 and 5. The
        // light must come back with exactly its world values, or the next node would be lit by an
        // altered one.
        EXPECT_EQ(l.range, 10.0f);
        EXPECT_EQ(l.position.z, z);
    }

    // A turned and moved node: the sun's factor is the one of the world normal.
    HvSceneLight sun;
    sun.type = HvSceneLight::kSun;
    sun.direction = HvVector3(-0.6f, 0, -0.8f);
    sun.RotationFromDirection();
    const HvVector3 savedDirection = sun.direction;
    std::unique_ptr<HvGeometryNode> g(MakeGeometry({{HvVector3(1, 2, 3), HvVector3(0, 1, 0)}}, HvVector3(4, 5, 6)));
    HvMatrix3 turn;
    turn.FromQuaternion(HvQuaternion(HvVector3(0.3f, 0.4f, 1), 1.1f));
    g->localRotation = turn;
    // The world rotation has to be brought up to date first, since the expected factor is worked
    // out from it.
    g->UpdateTransform();
    HvVector3 worldNormal;
    HvMatrix3::Transform(worldNormal, g->worldRotation, HvVector3(0, 1, 0));
    const float expected = -sun.direction.Dot(worldNormal);
    // A face turned away gets 0, not a negative factor, so the comparison below holds only if the
    // normal clearly faces the sun.
    ASSERT_GT(expected, 0.1f);
    sun.LightGeometry(*g, true);
    EXPECT_NEAR(Colour(*g, 0).r, expected, 1e-5f);
    EXPECT_NEAR(sun.direction.x, savedDirection.x, 1e-6f);
    EXPECT_NEAR(sun.direction.z, savedDirection.z, 1e-6f);

    // A point light moved into the same frame: distance and facing as in the world.
    HvSceneLight point;
    HvVector3 worldVertex;
    HvMatrix3::Transform(worldVertex, g->worldRotation, HvVector3(1, 2, 3));
    worldVertex += g->worldPosition;
    Point(point, worldVertex + worldNormal * 2.0f, 10.0f);
    point.useInnerRadius = 0;
    // The geometry still holds the sun's share, and light adds up, so the colour goes back to zero
    // before each further light.
    g->parts[0]->SetColour(0, HvVertexColour{0, 0, 0, 0});
    point.LightGeometry(*g, true);
    EXPECT_NEAR(Colour(*g, 0).r, 1.0f, 1e-6f);
    point.position = worldVertex - worldNormal * 2.0f; // behind the face
    g->parts[0]->SetColour(0, HvVertexColour{0, 0, 0, 0});
    point.LightGeometry(*g, true);
    EXPECT_EQ(Colour(*g, 0).r, 0.0f);
}

TEST(HvStaticLighting, BlockedWaysLeaveOnlyTheAmbientLights)
{
    OcclusionGuard guard(AlwaysBlocked);
    // Types go in by number, and the expectation relies on 0 and 1 being the ambient kinds, which
    // need no clear way to the vertex. Reordering the enumeration would break this test.
    for (uint32_t type = 0; type <= 7; ++type) {
        HvNode root;
        HvGeometryNode* g = MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
        root.children.Append(g);
        HvSceneLight l;
        l.type = type;
        l.position = HvVector3(0, 0, 1);
        l.direction = HvVector3(0, 0, -1);
        l.RotationFromDirection();
        l.SetRange(5.0f);
        l.useInnerRadius = 0;
        HvSceneNode::LightNodeTree(root, l, true);
        EXPECT_EQ(Colour(*g, 0).r, type <= 1 ? 1.0f : 0.0f) << type;
        // Detached before the delete, so that the root holds no pointer to freed geometry when it
        // is destroyed.
        root.children.SetSize(0);
        delete g;
    }
    // Cleared while the guard is still in scope; its destructor only sets null again. The same
    // arrangement now lights the vertex fully, so for a point light the zero above came from the
    // occlusion test.
    HvSceneNode::sOcclusionTest = nullptr;
    HvNode root;
    HvGeometryNode* g = MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    root.children.Append(g);
    HvSceneLight l;
    Point(l, HvVector3(0, 0, 1), 5.0f);
    l.useInnerRadius = 0;
    HvSceneNode::LightNodeTree(root, l, true);
    EXPECT_EQ(Colour(*g, 0).r, 1.0f) << "without a test nothing blocks";
    root.children.SetSize(0);
    delete g;
}

TEST(HvStaticLighting, FinishingClampsEveryChannelBeforePacking)
{
    std::unique_ptr<HvGeometryNode> g(MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}}));
    g->BeginLighting(HvVertexColour{0.5f, 0.5f, 0.5f, 1.0f});
    HvSceneLight ambient;
    ambient.type = HvSceneLight::kAmbient;
    ambient.colour = HvColor{0.75f, 0.25f, -1.0f, 1.0f};
    ambient.LightGeometry(*g, true);
    // Sums stay unclamped while lights are being added, above 1 and below 0, so a later light can
    // still bring them back into range.
    ExpectColour(Colour(*g, 0), 1.25f, 0.75f, -0.5f, 2.0f);
    // Clamping comes before packing. Green then gives 0.75 x 255 = 191.25, the byte BF, and the
    // packed order is alpha, red, green, blue.
    g->FinishLighting();
    ExpectColour(Colour(*g, 0), 1.0f, 0.75f, 0.0f, 1.0f);
    // 1.25 x 255 would wrap to a dark byte if it were not clamped.
    EXPECT_EQ(g->parts[0]->GetPackedColour(0), 0xFFFFBF00u);
    // Cleared first, so the 1 found afterwards must come from CommitLighting and not from an
    // earlier step.
    g->deviceDirty = 0;
    g->CommitLighting();
    EXPECT_EQ(g->deviceDirty, 1);
}
