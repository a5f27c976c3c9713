/*
 * Checks when polygon, cylinder and cone occluders count as useful for an eye, and which spheres,
 * quads and boxes the volume built for that eye hides. A polygon gets its corners first, then
 * Prepare, then IsUseful or BuildVolume; the Occludes queries read the volume left by the latest
 * BuildVolume, so it is rebuilt whenever the eye changes. The cylinder and cone tests look at the
 * flat outline that stands in for the round shape.
 */
#include "scene/camera/HvOccluder.h"

#include <gtest/gtest.h>

#include "scene/nodes/HvTransformNode.h"

namespace {

// Writes worldPosition directly, so an eye can be used at once without a parent or a transform
// update.
struct Eye : HvTransformNode {
    Eye(float x, float y, float z) { worldPosition = HvVector3(x, y, z); }
};

// A 2 x 2 square in the plane y = 0, centred on the origin.
void MakeSquare(HvPolygonOccluder& o)
{
    // The corners run round the outline; listed crosswise, neighbouring points would no longer
    // form the square's edges.
    for (const HvVector3& p : {HvVector3(-1, 0, -1), HvVector3(1, 0, -1), HvVector3(1, 0, 1), HvVector3(-1, 0, 1)})
        o.points.Append(p);
    ASSERT_TRUE(o.Prepare());
}

} // namespace

TEST(HvOccluder, ConstructedDefaults)
{
    HvPolygonOccluder p(7);
    HvCylinderOccluder c(8);
    HvConeOccluder k(9);
    EXPECT_EQ(p.kind, 0u);
    EXPECT_EQ(c.kind, 1u);
    EXPECT_EQ(k.kind, 2u);
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.frameStamp, 0xFF000000u);
    EXPECT_EQ(p.enabled + p.useful, 2);
    EXPECT_EQ(p.plane.c, 1.0f);
}

TEST(HvPolygonOccluder, FewerThanThreeCornersIsRefused)
{
    HvPolygonOccluder o(1);
    o.points.Append(HvVector3(0, 0, 0));
    o.points.Append(HvVector3(1, 0, 0));
    EXPECT_FALSE(o.Prepare());
    const Eye eye(0, -5, 0);
    EXPECT_FALSE(o.IsUseful(eye));
    // BuildVolume is called in spite of the refusal, so a caller that ignores Prepare's result is
    // covered too.
    o.BuildVolume(eye);
    EXPECT_FALSE(o.OccludesSphere(0, 10, 0, 0.1f)) << "a refused occluder hides nothing";
}

TEST(HvPolygonOccluder, VolumeHidesWhatIsBehindFromEitherSide)
{
    HvPolygonOccluder o(1);
    MakeSquare(o);
    // One plane for the square itself and one for each of its four edges, already counted before a
    // volume is built.
    EXPECT_EQ(o.volume.Count(), 5);
    for (float side : {-1.0f, 1.0f}) {
        const Eye eye(0, 5 * side, 0);
        ASSERT_TRUE(o.IsUseful(eye));
        ASSERT_TRUE(o.BuildVolume(eye));
        // The eye is 5 from the square and the sphere 5 beyond it, so the shadow's half-width has
        // doubled to 2 there. The slanted sides are about 1.96 from the centre line: radius 0.5
        // fits, radius 3 does not, and x = 4 lies outside.
        EXPECT_TRUE(o.OccludesSphere(0, -5 * side, 0, 0.5f)) << side;
        EXPECT_FALSE(o.OccludesSphere(0, -5 * side, 0, 3.0f)) << "too large: " << side;
        EXPECT_FALSE(o.OccludesSphere(0, 2.5f * side, 0, 0.1f)) << "in front: " << side;
        EXPECT_FALSE(o.OccludesSphere(4, -5 * side, 0, 0.1f)) << "beside: " << side;
    }
}

TEST(HvPolygonOccluder, MarginsOfSpheresAndPoints)
{
    HvPolygonOccluder o(1);
    MakeSquare(o);
    const Eye eye(0, -5, 0);
    o.BuildVolume(eye);
    // Plane 0 is the square's plane facing away from the eye: a sphere at
    // distance exactly its radius touches it and still counts as hidden.
    const float d = o.volume[0].SignedDistance(HvVector3(0, 0.5f, 0));
    ASSERT_GT(d, 0.0f);
    // At y = 0.5 the side planes are still about 1.08 away, so plane 0, at about 0.5, decides
    // alone.
    EXPECT_TRUE(o.OccludesSphere(0, 0.5f, 0, d));
    EXPECT_FALSE(o.OccludesSphere(0, 0.5f, 0, d * 1.001f));
    // A corner exactly on the plane is not hidden.
    HvVector3 quad[4] = {{0, 0, 0}, {0, 1, 0}, {0.1f, 1, 0}, {0.1f, 2, 0}};
    // The other three corners are behind the square, so corner 0 alone decides; moving it to y =
    // 1.5 flips the answer.
    EXPECT_FALSE(o.OccludesQuad(quad));
    quad[0] = HvVector3(0, 1.5f, 0);
    EXPECT_TRUE(o.OccludesQuad(quad));
    HvVector3 box[8];
    // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z, giving the eight corners of a 0.2 cube
    // that starts at y = 3.
    for (int i = 0; i < 8; ++i) box[i] = HvVector3((i & 1) * 0.2f, 3 + ((i >> 1) & 1) * 0.2f, (i >> 2) * 0.2f);
    EXPECT_TRUE(o.OccludesBox(box));
    box[7] = HvVector3(5, 3, 0);
    EXPECT_FALSE(o.OccludesBox(box));
}

TEST(HvPolygonOccluder, EyeOnThePlaneNegatesPlaneZero)
{
    HvPolygonOccluder o(1);
    MakeSquare(o);
    // At distance zero the eye is on neither side; it is treated like an eye on the positive side,
    // for which the plane must be flipped to face away.
    o.BuildVolume(Eye(5, 0, 0));
    EXPECT_EQ(o.volume[0].a, -o.plane.a);
    EXPECT_EQ(o.volume[0].b, -o.plane.b);
    EXPECT_EQ(o.volume[0].d, -o.plane.d);
}

TEST(HvOccluder, Usefulness)
{
    HvPolygonOccluder o(1);
    MakeSquare(o);
    const Eye front(0, -5, 0), back(0, 5, 0);
    // Which way the normal points follows from the corner order, so the test asks the plane
    // instead of assuming a side.
    const bool frontIsBehindPlane = o.plane.SignedDistance(front.worldPosition) < 0;
    const HvTransformNode& behind = frontIsBehindPlane ? front : back;
    const HvTransformNode& ahead = frontIsBehindPlane ? back : front;

    o.enabled = 0;
    o.useful = 1;
    EXPECT_FALSE(o.IsUseful(behind));
    EXPECT_EQ(o.useful, 1) << "a disabled occluder leaves useful alone";
    o.enabled = 1;

    o.oneSided = 1;
    EXPECT_TRUE(o.IsUseful(behind));
    EXPECT_FALSE(o.IsUseful(ahead));
    o.oneSided = 0;

    // Distance test, normal mode: useful while an edge is within reach, and not
    // when the eye looks straight at the face from beyond the limit.
    o.distanceCheck = 1;
    // Both fields are set by hand and must agree: 10 and 10 * 10.
    o.distance = 10;
    o.distanceSquared = 100;
    // The nearest corner is (1, 0, 1), at squared distance 4 + 25 + 4 = 33, within 100. From (30,
    // 50, 30) it is 4182, far outside.
    EXPECT_TRUE(o.IsUseful(Eye(3, 5, 3)));
    EXPECT_FALSE(o.IsUseful(Eye(0, 50, 0)));
    // Rejection by distance is stored in useful, unlike the disabled case above.
    EXPECT_EQ(o.useful, 0);
    EXPECT_FALSE(o.IsUseful(Eye(30, 50, 30)));
    o.inverted = 1;
    EXPECT_TRUE(o.IsUseful(Eye(30, 50, 30)));
    EXPECT_FALSE(o.IsUseful(Eye(0, 5, 0))) << "inverted: near and facing the face";
}

TEST(HvCylinderOccluder, TurnsItsBroadSideToTheEye)
{
    HvCylinderOccluder o(2);
    o.base = HvVector3(0, 0, 0);
    o.axis = HvVector3(0, 0, 1);
    o.height = 4;
    o.halfWidth = 1;
    ASSERT_TRUE(o.Prepare());
    for (const HvVector3& eye : {HvVector3(10, 0, 2), HvVector3(0, -10, 2), HvVector3(-7, 7, 2)}) {
        const Eye camera(eye.x, eye.y, eye.z);
        ASSERT_TRUE(o.IsUseful(camera));
        o.BuildVolume(camera);
        // Mirrors the eye through the axis and keeps its height at 2: (10, 0, 2) gives (-10, 0,
        // 2). The shadow doubles in size there and reaches up to z = 6, so a sphere at z = 9 is
        // clear of it.
        const HvVector3 behind = eye * -1.0f + HvVector3(0, 0, 4);
        EXPECT_TRUE(o.OccludesSphere(behind.x, behind.y, 2, 0.2f)) << eye.x << "," << eye.y;
        EXPECT_FALSE(o.OccludesSphere(behind.x, behind.y, 9, 0.2f)) << "above the top";
    }
    // Seen along its axis it hides nothing.
    const Eye above(0, 0, 20);
    // The view direction is parallel to the axis, so there is no sideways direction in which to
    // spread an outline.
    o.BuildVolume(above);
    EXPECT_FALSE(o.OccludesSphere(0, 0, -5, 0.1f));
}

TEST(HvConeOccluder, OutlineIsATrapezoid)
{
    HvConeOccluder o(3);
    o.axis = HvVector3(0, 0, 1);
    o.height = 2;
    o.bottomHalfWidth = 2;
    o.topHalfWidth = 0.5f;
    HvVector3 c[4];
    o.Outline(HvVector3(0, -10, 0), c);
    // Corners 0 and 1 are the bottom edge, 2 and 3 the top one. The widths are twice the
    // half-widths, 4 and 1, compared here as squares.
    EXPECT_NEAR(c[1].DistanceSquared(c[0]), 16.0f, 1e-3f);
    EXPECT_NEAR(c[2].DistanceSquared(c[3]), 1.0f, 1e-3f);
    EXPECT_NEAR(c[2].z, 2.0f, 1e-6f);
}
