/*
 * Checks screen rectangles and portal openings against shapes simple enough to work out by hand.
 * One helper sets four corners and then refreshes the plane, edge planes and bounds derived from
 * them; the other fills in a camera and then updates its transform. The first tests need no
 * camera: rectangle arithmetic, the room on the far side, and point, ray and sphere queries. The
 * later ones place cameras around an opening to check traversal and the rectangle it covers on
 * screen.
 */
#include "scene/rooms/HvPortal.h"

#include "scene/camera/HvCamera.h"

#include <gtest/gtest.h>

namespace {

// A 2 x 2 opening in the plane x = at, centred on the X axis.
void MakeOpening(HvPortal& p, float at = 10.0f)
{
    p.corners[0] = HvVector3(at, -1, -1);
    p.corners[1] = HvVector3(at, 1, -1);
    p.corners[2] = HvVector3(at, 1, 1);
    p.corners[3] = HvVector3(at, -1, 1);
    // These three results are stored in the portal, so they are recomputed after the corners are
    // set; corners moved later would leave them stale.
    p.plane.FromPoints(p.corners[0], p.corners[1], p.corners[2]);
    p.ComputeEdgePlanes();
    p.ComputeBounds();
}

// At the origin, looking along +X, a square 100 x 100 viewport.
void Ready(HvCamera& c, const HvVector3& at = HvVector3())
{
    c.localPosition = at;
    // A right angle with aspect 1 reaches as far to each side as it is deep: at x = 10 the view
    // spans y and z from -10 to 10.
    c.fieldOfView = 3.1415927f / 2;
    c.aspect = 1.0f;
    c.nearZ = 1.0f;
    c.farZ = 1000.0f;
    c.viewport = HvScreenRect(0, 100, 0, 100);
    c.UpdateTransform();
}

} // namespace

TEST(HvScreenRect, NewRectangleIsEmptyAndTakesTheFirstUnionWhole)
{
    HvScreenRect r;
    EXPECT_TRUE(r.IsEmpty());
    // The bounds start inverted at the float limits, so a plain minimum and maximum against a real
    // rectangle gives back that rectangle.
    EXPECT_EQ(r.minX, 3.4028235e38f);
    EXPECT_EQ(r.maxX, -3.4028235e38f);
    EXPECT_EQ(r.minY, 3.4028235e38f);
    EXPECT_EQ(r.maxY, -3.4028235e38f);
    HvScreenRect probe(0, 10, 0, 10);
    EXPECT_FALSE(probe.IntersectWith(r)) << "nothing overlaps the empty rectangle";
    r.UnionWith(HvScreenRect(5, 8, 1, 2));
    EXPECT_EQ(r.minX, 5);
    EXPECT_EQ(r.maxX, 8);
    EXPECT_EQ(r.minY, 1);
    EXPECT_EQ(r.maxY, 2);
    r.UnionWith(HvScreenRect(0, 6, 1.5f, 9));
    EXPECT_EQ(r.minX, 0);
    EXPECT_EQ(r.maxX, 8);
    EXPECT_EQ(r.maxY, 9);
}

TEST(HvScreenRect, IntersectionTouchingEdgesOverlapAndAMissLeavesTheRectangle)
{
    struct Case {
        HvScreenRect other;
        bool overlaps;
        // The bounds expected in r after the call. On a miss they are the starting 0 to 10, so a
        // half-finished intersection would show.
        float minX, maxX, minY, maxY;
    };
    const Case cases[] = {
        {{5, 15, 5, 15}, true, 5, 10, 5, 10},
        {{10, 20, 0, 10}, true, 10, 10, 0, 10}, // touching on the right edge
        {{2, 3, -5, 20}, true, 2, 3, 0, 10},
        {{10.5f, 20, 0, 10}, false, 0, 10, 0, 10},
        {{0, 10, -3, -0.5f}, false, 0, 10, 0, 10},
    };
    for (const Case& c : cases) {
        HvScreenRect r(0, 10, 0, 10);
        EXPECT_EQ(r.IntersectWith(c.other), c.overlaps) << c.other.minX;
        EXPECT_EQ(r.minX, c.minX);
        EXPECT_EQ(r.maxX, c.maxX);
        EXPECT_EQ(r.minY, c.minY);
        EXPECT_EQ(r.maxY, c.maxY);
    }
}

TEST(HvPortal, NewPortalHasItsDefaultsAndAnEmptyRectangle)
{
    HvPortal p;
    EXPECT_EQ(p.plane.c, 1.0f);
    EXPECT_TRUE(p.screenRect.IsEmpty());
    EXPECT_EQ(p.rectStamp, -1);
    EXPECT_EQ(p.visitStamp, -1);
    EXPECT_TRUE(p.passThrough);
    EXPECT_FALSE(p.visible);
    EXPECT_EQ(p.GetOtherRoom(nullptr), nullptr) << "rooms never set";
}

TEST(HvPortal, OtherRoomIsRoomBOnlyFromRoomA)
{
    HvPortal p;
    // Made-up addresses serve as identities: they are compared and never dereferenced.
    auto* a = reinterpret_cast<HvRoom*>(0x10);
    auto* b = reinterpret_cast<HvRoom*>(0x20);
    auto* c = reinterpret_cast<HvRoom*>(0x30);
    p.roomA = a;
    p.roomB = b;
    EXPECT_EQ(p.GetOtherRoom(a), b);
    EXPECT_EQ(p.GetOtherRoom(b), a);
    // Anything other than roomA is answered with roomA, even a room on neither side, so the result
    // does not prove that the caller's room belongs to the portal.
    EXPECT_EQ(p.GetOtherRoom(c), a);
}

TEST(HvPortal, PointsInsideOnAndOutsideTheEdgePlanes)
{
    HvPortal p;
    MakeOpening(p);
    struct Case {
        HvVector3 point;
        bool inside;
    };
    const Case cases[] = {
        {{10, 0, 0}, true},     {{10, 1, 0}, true},   // on an edge: the zero is neutral
        {{10, 1, 1}, true},     {{10, 1.01f, 0}, false}, {{10, 0, -1.5f}, false},
        {{3, 0.5f, 0.5f}, true}, // the edge planes are prisms along the normal
    };
    for (const Case& c : cases) EXPECT_EQ(p.ContainsPoint(c.point), c.inside) << c.point.y << " " << c.point.z;

    HvPortal degenerate; // every corner the same: each edge plane holds every point
    for (HvVector3& v : degenerate.corners) v = HvVector3(1, 1, 1);
    // A zero plane gives distance 0 for any point, and 0 counts as inside, just as it does for a
    // point on an edge.
    for (HvPlane& e : degenerate.edgePlanes) e = HvPlane(0, 0, 0, 0);
    EXPECT_TRUE(degenerate.ContainsPoint(HvVector3(5, 6, 7)));
}

TEST(HvPortal, RayAndSweptSphereLimitsOfTheRayParameter)
{
    HvPortal p;
    MakeOpening(p);
    HvVector3 hit;
    float t = 0;
    // t = 0: the origin on the plane.
    EXPECT_TRUE(p.IntersectRay(HvRay(HvVector3(10, 0, 0), HvVector3(1, 0, 0)), hit, t));
    EXPECT_EQ(t, 0.0f);
    // t = -0.00005: just past the plane.
    const HvRay behind(HvVector3(10.00005f, 0, 0), HvVector3(1, 0, 0));
    EXPECT_FALSE(p.IntersectRay(behind, hit, t));
    EXPECT_NEAR(t, -0.00005f, 1e-6f) << "t is written before the test";
    // The sweep forgives a slightly negative t that the ray test refuses: -0.00005 passes here,
    // while -0.0002 fails below.
    EXPECT_TRUE(p.SweepSphere(behind.origin, HvVector3(), 0.1f, behind.direction, hit, t));
    EXPECT_NEAR(hit.x, 10.0f, 1e-6f);
    EXPECT_FALSE(p.SweepSphere(HvVector3(10.0002f, 0, 0), HvVector3(), 0.1f, HvVector3(1, 0, 0), hit, t));
    // A miss beside the opening, and a ray along the plane.
    EXPECT_FALSE(p.IntersectRay(HvRay(HvVector3(0, 3, 0), HvVector3(1, 0, 0)), hit, t));
    EXPECT_FALSE(p.IntersectRay(HvRay(HvVector3(0, 0, 0), HvVector3(0, 1, 0)), hit, t));
}

TEST(HvPortal, SphereTouchesThroughTheFaceAtItsRadiusButNotAtAnEdge)
{
    HvPortal p;
    MakeOpening(p);
    HvVector3 nearest;
    float distance = 0;
    // Centre projects inside, distance to the plane = radius: touching.
    EXPECT_TRUE(p.SphereTest(HvVector3(10.5f, 0, 0), 0.5f, nearest, distance));
    EXPECT_NEAR(distance, 0.5f, 1e-5f);
    EXPECT_NEAR(nearest.x, 10.0f, 1e-6f);
    // Nearest point on an edge at exactly the radius: no contact (strict).
    EXPECT_FALSE(p.SphereTest(HvVector3(10, 1.5f, 0), 0.5f, nearest, distance));
    // Inside that radius: the edge point, and its distance.
    EXPECT_TRUE(p.SphereTest(HvVector3(10, 1.5f, 0), 0.75f, nearest, distance));
    // The centre lies in the plane, 0.5 above the edge at y = 1. The smaller radius needs 0.5 <
    // 0.5 and misses; the larger has 0.5 < 0.75 and hits.
    EXPECT_NEAR(nearest.y, 1.0f, 1e-6f);
    EXPECT_NEAR(distance, 0.5f, 1e-4f);
    // Beyond the bounds: outputs left alone.
    nearest = HvVector3(7, 7, 7);
    EXPECT_FALSE(p.SphereTest(HvVector3(50, 0, 0), 1.0f, nearest, distance));
    EXPECT_EQ(nearest.x, 7.0f);

    p.ClosestPoint(HvVector3(12, 0.5f, 0.25f), nearest);
    EXPECT_NEAR(nearest.x, 10.0f, 1e-6f);
    EXPECT_NEAR(nearest.y, 0.5f, 1e-6f);
    p.ClosestPoint(HvVector3(10, 4, 3), nearest);
    EXPECT_NEAR(nearest.y, 1.0f, 1e-6f);
    EXPECT_NEAR(nearest.z, 1.0f, 1e-6f);
}

TEST(HvPortal, TraversableByTheCameraSideWithATolerance)
{
    HvPortal p;
    MakeOpening(p, 0.0f);
    auto* a = reinterpret_cast<HvRoom*>(0x10);
    auto* b = reinterpret_cast<HvRoom*>(0x20);
    auto* other = reinterpret_cast<HvRoom*>(0x30);
    p.roomA = a;
    p.roomB = b;
    // The direction of the normal depends on how FromPoints orders its product, so the cases are
    // written relative to the positive side.
    const float front = p.plane.a > 0 ? 1.0f : -1.0f; // x of the positive side
    struct Case {
        float x;
        const HvRoom* room;
        bool through;
    };
    // Beyond the tolerance, a camera looking from room A must be on the negative side and one from
    // room B on the positive side. A room that is neither passes from both sides, even at 0.02,
    // which is outside the tolerance.
    const Case cases[] = {
        {0.005f, a, true},           {-0.005f, b, true},          // within 0.01: from either room
        {front * 0.5f, a, false},    {front * 0.5f, b, true},     //
        {-front * 0.5f, b, false},   {-front * 0.5f, a, true},    //
        {front * 0.5f, other, true}, {-front * 0.02f, other, true}};
    for (const Case& c : cases) {
        HvCamera camera;
        Ready(camera, HvVector3(c.x, 0, 0));
        EXPECT_EQ(p.IsTraversableFrom(camera, c.room), c.through) << c.x;
    }
    HvCamera inOpening, offToTheSide, nearPlane;
    // At 0.04 from the plane the viewer still counts as in the opening, at 0.05 no longer.
    // Distance alone is not enough: the second camera is exactly on the plane but at y = 3, past
    // the edge at 1.
    Ready(inOpening, HvVector3(0.04f, 0.5f, 0));
    Ready(offToTheSide, HvVector3(0, 3, 0));
    Ready(nearPlane, HvVector3(0.05f, 0, 0));
    EXPECT_TRUE(p.IsViewerInOpening(inOpening));
    EXPECT_FALSE(p.IsViewerInOpening(offToTheSide));
    EXPECT_FALSE(p.IsViewerInOpening(nearPlane));
}

TEST(HvPortal, ScreenRectanglesAfterClipping)
{
    HvCamera camera;
    Ready(camera);

    HvPortal ahead;
    MakeOpening(ahead, 10.0f);
    ASSERT_TRUE(ahead.UpdateScreenRect(camera));
    // The expected rectangle is projected corner by corner and then widened by 2 on each side. The
    // opening spans a tenth of the view, about 45 to 55, so screenRect runs from about 43 to 57.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const HvVector3& c : ahead.corners) {
        const float p[3] = {c.x, c.y, c.z};
        float out[4];
        camera.ProjectPoint(p, out);
        minX = std::min(minX, out[0]);
        maxX = std::max(maxX, out[0]);
        minY = std::min(minY, out[1]);
        maxY = std::max(maxY, out[1]);
    }
    EXPECT_NEAR(ahead.screenRect.minX, minX - 2, 1e-3f);
    EXPECT_NEAR(ahead.screenRect.maxX, maxX + 2, 1e-3f);
    EXPECT_NEAR(ahead.screenRect.minY, minY - 2, 1e-3f);
    EXPECT_NEAR(ahead.screenRect.maxY, maxY + 2, 1e-3f);
    EXPECT_EQ(ahead.clippedCount, 4u);
    EXPECT_TRUE(ahead.visible);

    HvPortal behind;
    MakeOpening(behind, -10.0f);
    EXPECT_FALSE(behind.ComputeScreenRect(camera)) << "wholly behind the camera";

    HvPortal standingIn; // reaches past the near plane: the whole viewport
    // At 0.5 the opening is in front of the camera but nearer than nearZ, which is 1. Clipping it
    // away would hide the room beyond just as the viewer steps through.
    MakeOpening(standingIn, 0.5f);
    EXPECT_TRUE(standingIn.ComputeScreenRect(camera));
    EXPECT_EQ(standingIn.screenRect.minX, 0);
    EXPECT_EQ(standingIn.screenRect.maxX, 100);
    EXPECT_EQ(standingIn.screenRect.maxY, 100);

    HvPortal wide; // larger than the view: clipped to the side planes, limited to the viewport
    // The view reaches only 10 to each side at this depth, so corners at 40 are cut back to it.
    // The margin of 2 would then overshoot, and the viewport limit brings the result back to 0 and
    // 100.
    wide.corners[0] = HvVector3(10, -40, -40);
    wide.corners[1] = HvVector3(10, 40, -40);
    wide.corners[2] = HvVector3(10, 40, 40);
    wide.corners[3] = HvVector3(10, -40, 40);
    wide.plane.FromPoints(wide.corners[0], wide.corners[1], wide.corners[2]);
    wide.ComputeEdgePlanes();
    wide.ComputeBounds();
    EXPECT_TRUE(wide.ComputeScreenRect(camera));
    EXPECT_EQ(wide.screenRect.minX, 0);
    EXPECT_EQ(wide.screenRect.maxX, 100);
    EXPECT_GE(wide.clippedCount, 4u);

    // The viewport moved away from where the camera maps points: the widened
    // rectangle lies wholly outside it, and screenRect keeps the viewport.
    HvCamera shifted;
    Ready(shifted);
    // Changed after UpdateTransform and without calling it again, so points still map to the old 0
    // to 100.
    shifted.viewport = HvScreenRect(300, 400, 0, 100);
    HvPortal outside;
    MakeOpening(outside, 10.0f);
    EXPECT_FALSE(outside.UpdateScreenRect(shifted));
    EXPECT_EQ(outside.screenRect.minX, 300);
}
