// The render scene's visibility walk on hand-built rooms: openings in planes
// x = const in front of a camera at the origin looking along +X. The rooms
// need no geometry: what joins them is only the portals.
#include "scene/rooms/HvScene.h"

#include "LogCapture.h"
#include "RoomTestSupport.h"
#include "scene/camera/HvOccluder.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvSceneCamera.h"
#include "scene/rooms/HvSceneNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds one scene and one camera. A test builds its rooms with Room, Door and Thing, moves the
// camera with Place if needed, calls Update, and then reads view 0 or the view pointer of a room.
class Walk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A right angle with aspect 1 means that at distance x the view reaches x to each side. A
        // door at x = 10, y = 3 is therefore in view, one at x = 30, y = 300 is not.
        camera.fieldOfView = 3.1415927f / 2;
        camera.aspect = 1.0f;
        camera.nearZ = 0.1f;
        camera.farZ = 5000.0f;
        camera.viewport = HvScreenRect(0, 100, 0, 100);
        camera.scene = &scene;
        Place(HvVector3());
    }
    void Place(const HvVector3& at, const HvVector3& direction = HvVector3(1, 0, 0))
    {
        camera.localPosition = at;
        camera.localDirection = direction;
        // The world position, axes and matrices are derived here; setting the local members alone
        // would leave the old view in force.
        camera.UpdateTransform();
    }
    HvRoom* Room() { return scene.CreateRoom(); }
    // An opening 2·half wide and high in the plane x = at, centred on (at, y, z),
    // that the camera (on its smaller-x side) may look through from `from`.
    HvPortal* Door(HvRoom* from, HvRoom* to, float at, float y = 0, float z = 0, float half = 1)
    {
        // The corners run round the square and must be set first, since the plane, edge planes and
        // bounds are derived from them.
        HvPortal* p = scene.CreatePortal();
        p->corners[0] = HvVector3(at, y - half, z - half);
        p->corners[1] = HvVector3(at, y + half, z - half);
        p->corners[2] = HvVector3(at, y + half, z + half);
        p->corners[3] = HvVector3(at, y - half, z + half);
        p->plane.FromPoints(p->corners[0], p->corners[1], p->corners[2]);
        p->ComputeEdgePlanes();
        p->ComputeBounds();
        // Room A lies on the negative side of the plane.
        const bool fromIsA = p->plane.SignedDistance(HvVector3(at - 1, y, z)) < 0;
        // The side is measured with a point one unit in front of the door, so the helper does not
        // depend on which way FromPoints turns the normal.
        p->roomA = fromIsA ? from : to;
        p->roomB = fromIsA ? to : from;
        // Both rooms list the same portal, so a walk that has come through a door meets it again
        // on the other side.
        from->AddPortal(p);
        to->AddPortal(p);
        return p;
    }
    HvSceneNode* Thing(HvRoom* room, const HvVector3& centre, float radius)
    {
        HvSceneNode* sn = scene.CreateSceneNode();
        auto* node = new HvNode;
        node->worldSphere.centre = centre;
        node->worldSphere.radius = radius;
        sn->SetNode(node);
        // Placement 1 takes the node as it stands, so the world sphere written by hand above is
        // the one that gets tested.
        sn->SetPlacementType(1);
        sn->SetRoom(room);
        return sn;
    }
    void Update(HvRoom* start)
    {
        // The start room is given and not worked out from the position. That lets a test stand
        // just past a door's plane and still start in the room before it.
        camera.room = start;
        scene.UpdateVisibility(camera);
    }
    HvSceneView& View() { return scene.views[0]; }
    // Keeps the order of the view's list, so comparing the result checks the order of arrival as
    // well as the set of rooms.
    std::vector<HvRoom*> Reached()
    {
        std::vector<HvRoom*> out;
        for (int32_t i = 0; i < View().RoomViewCount(); ++i) out.push_back(View().GetRoomView(i).room);
        return out;
    }
    static bool Holds(const HvRoomView& view, const HvSceneNode* sn)
    {
        for (const HvSceneNode* n : view.nodes)
            if (n == sn) return true;
        return false;
    }

    // Declared before the camera that points at it, and so destroyed after it.
    HvScene scene;
    HvSceneCamera camera;
};

// A room view can be passed directly, as it also serves as its own screen rectangle.
void ExpectRect(const HvScreenRect& r, const HvScreenRect& want)
{
    EXPECT_FLOAT_EQ(r.minX, want.minX);
    EXPECT_FLOAT_EQ(r.maxX, want.maxX);
    EXPECT_FLOAT_EQ(r.minY, want.minY);
    EXPECT_FLOAT_EQ(r.maxY, want.maxY);
}

} // namespace

TEST_F(Walk, RoomWithoutPortalsHoldsOneRoomViewWithTheViewport)
{
    HvRoom* a = Room();
    // Away from the origin and turned by 45 degrees, so that a transform the update failed to put
    // back would show.
    Place(HvVector3(1, 2, 3), HvVector3(1, 1, 0));
    const HvMatrix3 rotation = camera.worldRotation;
    Update(a);
    EXPECT_EQ(scene.viewsInUse, 1);
    ASSERT_EQ(Reached(), std::vector<HvRoom*>{a});
    ExpectRect(View().GetRoomView(0), camera.viewport);
    EXPECT_EQ(View().GetRoomView(0).depth, 0);
    EXPECT_EQ(a->view, &View().GetRoomView(0));
    EXPECT_EQ(View().startRoom, a);
    // The camera is back where it was.
    EXPECT_FLOAT_EQ(camera.worldPosition.y, 2.0f);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(camera.worldRotation.m[k], rotation.m[k], 1e-5f) << k;
}

TEST_F(Walk, ChainNarrowsTheRectangleAtEachDoorAndCountsTheDepth)
{
    HvRoom* a = Room();
    HvRoom* b = Room();
    HvRoom* c = Room();
    HvPortal* ab = Door(a, b, 10);
    // The first door spans -1 to 1 at distance 10, which is -0.1 to 0.1 per unit of depth. This
    // one spans 1 to 3 at distance 20, or 0.05 to 0.15. What is left for c is 0.05 to 0.1, cut on
    // one side by the first door's edge.
    HvPortal* bc = Door(b, c, 20, 2, 2);
    Update(a);
    ASSERT_EQ(Reached(), (std::vector<HvRoom*>{a, b, c}));
    const HvRoomView& vb = *b->view;
    const HvRoomView& vc = *c->view;
    EXPECT_EQ(vb.depth, 1);
    EXPECT_EQ(vc.depth, 2);
    EXPECT_EQ(vb.reachedRoom, b);
    ExpectRect(vb, ab->screenRect); // wholly inside the viewport
    HvScreenRect want = bc->screenRect;
    ASSERT_TRUE(want.IntersectWith(ab->screenRect));
    ExpectRect(vc, want);
    // The far door is offset up and right: its rectangle is cut by the near one.
    EXPECT_LT(vc.maxX - vc.minX, vb.maxX - vb.minX);
    EXPECT_EQ(vc.maxX, vb.maxX);
}

TEST_F(Walk, SecondDoorIntoARoomWidensItsOneRoomView)
{
    HvRoom* a = Room();
    HvRoom* b = Room();
    // The doors span y from -4 to -2 and from 2 to 4. The one rectangle for b must cover both, so
    // it also takes in the wall between them.
    HvPortal* left = Door(a, b, 10, -3);
    HvPortal* right = Door(a, b, 10, 3);
    Update(a);
    ASSERT_EQ(Reached(), (std::vector<HvRoom*>{a, b})) << "one room view for b, and no loop back and forth";
    HvScreenRect both = left->screenRect;
    both.UnionWith(right->screenRect);
    ExpectRect(*b->view, both);
    // The mark must be down again once the walk is over, on both doors.
    EXPECT_FALSE(left->busy);
    EXPECT_FALSE(right->busy);
}

TEST_F(Walk, LoopOfRoomsEndsAndReachesEachRoomOnce)
{
    HvRoom* a = Room();
    HvRoom* b = Room();
    HvRoom* c = Room();
    // All doors are centred and look smaller with distance, from 4/10 of the half view down to
    // 4/18. Each lies inside the one before, so no empty rectangle ends the walk for it: the loops
    // have to be stopped by the walk itself.
    Door(a, b, 10, 0, 0, 4);
    Door(b, c, 12, 0, 0, 4);
    Door(c, a, 14, 0, 0, 4); // leads back into the start room
    HvRoom* d = Room();
    Door(c, d, 16, 0, 0, 4);
    Door(d, b, 18, 0, 0, 4); // and a second loop through b
    Update(a);
    EXPECT_EQ(Reached(), (std::vector<HvRoom*>{a, b, c, d}));
    // Coming back into a through the smaller door at 14 must not shrink its rectangle.
    ExpectRect(*a->view, camera.viewport);
    for (HvPortal* p : scene.portals) EXPECT_FALSE(p->busy);
}

TEST_F(Walk, DoorTheCameraStandsInIsPassedFromItsBackSide)
{
    HvRoom* a = Room();
    HvRoom* b = Room();
    HvPortal* p = Door(a, b, 10);
    Place(HvVector3(10.03f, 0, 0)); // just past the plane, inside the corners
    // The ordinary test refuses the door from 0.03 behind its plane, so reaching b below is due to
    // the rule for a door the camera stands in.
    ASSERT_FALSE(p->IsTraversableFrom(camera, a));
    Update(a);
    EXPECT_EQ(Reached(), (std::vector<HvRoom*>{a, b}));

    // The distance to the plane is unchanged, but the opening ends at y = 1. Being close to the
    // plane is not enough.
    Place(HvVector3(10.03f, 3, 0)); // as far past it, beside the opening
    Update(a);
    EXPECT_EQ(Reached(), std::vector<HvRoom*>{a});
}

TEST_F(Walk, DoorOutsideTheIncomingRectangleStopsTheWalk)
{
    HvRoom* a = Room();
    HvRoom* b = Room();
    HvRoom* c = Room();
    HvRoom* e = Room();
    // This door leaves 0.05 per unit of depth to each side. The next one covers 0.375 to 0.425,
    // inside the camera's view but clear of that gap, so c is not reached.
    Door(a, b, 10, 0, 0, 0.5f);
    Door(b, c, 20, 8, 0, 0.5f);  // seen from the camera, but outside the first door
    Door(a, e, 30, 300, 0, 0.5f); // outside the view
    Update(a);
    EXPECT_EQ(Reached(), (std::vector<HvRoom*>{a, b}));
}

TEST_F(Walk, DrawAllRoomsLeavesTheViewsButStillRelights)
{
    HvRoom* a = Room();
    HvRoom* b = Room();
    Door(a, b, 10);
    Update(a);
    ASSERT_EQ(View().RoomViewCount(), 2);
    scene.flags |= HvScene::kDrawAllRooms;
    b->relightPending = true;
    // Nodes count as visited by comparing with this stamp, so an update that skips the walk must
    // leave it alone for the last walk's marks to stay valid.
    const int32_t stamp = scene.visitStamp;
    Update(b);
    EXPECT_FALSE(b->relightPending);
    EXPECT_EQ(scene.visitStamp, stamp);
    EXPECT_EQ(View().RoomViewCount(), 2);
    // The update was asked to start in b; a still standing here shows that the old view was not
    // rebuilt.
    EXPECT_EQ(View().startRoom, a);

    // Assigned, not added, so kDrawAllRooms is dropped and the view is built again.
    scene.flags = HvScene::kDrawFirstRoomView | HvScene::kNoPortalWalk;
    Update(a);
    EXPECT_EQ(Reached(), std::vector<HvRoom*>{a}) << "no portal walk";
}

TEST_F(Walk, ScenesNodesCollectedOncePerViewWhenSeenAndNotHidden)
{
    HvRoom* a = Room();
    HvRoom* b = Room();
    Door(a, b, 10, 0, 0, 2);
    HvSceneNode* ahead = Thing(a, HvVector3(5, 0, 0), 0.5f);
    HvSceneNode* behindCamera = Thing(a, HvVector3(-5, 0, 0), 0.5f);
    HvSceneNode* hidden = Thing(a, HvVector3(5, 1, 0), 0.5f);
    hidden->Hide();
    HvSceneNode* stampedOnly = Thing(a, HvVector3(5, -1, 0), 0.5f);
    // Keeps the node out of the list without keeping it from being tested.
    stampedOnly->collectWhenVisible = 0;
    HvSceneNode* beyond = Thing(b, HvVector3(15, 0, 0), 0.5f);
    HvSceneNode* beyondOffDoor = Thing(b, HvVector3(15, 40, 0), 0.5f); // in b, not in the view
    Update(a);
    const HvRoomView& va = *a->view;
    EXPECT_TRUE(Holds(va, ahead));
    EXPECT_FALSE(Holds(va, behindCamera));
    EXPECT_FALSE(Holds(va, hidden));
    EXPECT_FALSE(Holds(va, stampedOnly));
    EXPECT_TRUE(stampedOnly->IsVisited()) << "passed the test: stamped, though not listed";
    EXPECT_FALSE(behindCamera->IsVisited());
    EXPECT_EQ(va.nodes.Count(), 1);
    ASSERT_NE(b->view, nullptr);
    EXPECT_TRUE(Holds(*b->view, beyond));
    EXPECT_FALSE(Holds(*b->view, beyondOffDoor));

    // A placement-0 node keeps its sphere in its own frame: moved, turned
    // and scaled into the world before the test.
    HvSceneNode* own = Thing(a, HvVector3(0, 1, 0), 0.25f);
    own->SetPlacementType(0);
    // The arguments are x, y, z, w and carry the sine and cosine of half the angle, here -45
    // degrees.
    own->SetRotation(HvQuaternion(0, 0, -0.70710678f, 0.70710678f)); // (0,1,0) turned about Z by -90° and doubled: (2,0,0)
    own->SetScale(2.0f);
    own->SetPosition(HvVector3(4, 0, 0));
    Update(a);
    EXPECT_TRUE(Holds(*a->view, own));
    // The turned and doubled centre (2, 0, 0) plus the position (4, 0, 0) gives x = 6; the radius
    // doubles from 0.25 to 0.5.
    EXPECT_NEAR(own->boundingSphere.centre.x, 6.0f, 1e-5f);
    EXPECT_NEAR(own->boundingSphere.centre.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(own->boundingSphere.radius, 0.5f);
}

TEST_F(Walk, OccluderPreparedOncePerFrameHidesWhatIsBehindIt)
{
    HvRoom* a = Room();
    auto* wall = new HvPolygonOccluder(1);
    for (const HvVector3& p : {HvVector3(5, -2, -2), HvVector3(5, 2, -2), HvVector3(5, 2, 2), HvVector3(5, -2, 2)})
        wall->points.Append(p);
    // Comes after the last point has been added, since it works on the finished outline.
    ASSERT_TRUE(wall->Prepare());
    a->AddOccluder(wall);
    // The wall reaches 2 to each side at distance 5, so its shadow reaches 3.2 at distance 8 and
    // covers this sphere of radius 0.5 entirely.
    HvSceneNode* hiddenBehind = Thing(a, HvVector3(8, 0, 0), 0.5f);
    HvSceneNode* inFront = Thing(a, HvVector3(3, 0, 0), 0.5f);
    Update(a);
    EXPECT_EQ(camera.occluderCount, 1u);
    EXPECT_EQ(wall->frameStamp, uint32_t(scene.frameStamp));
    EXPECT_FALSE(Holds(*a->view, hiddenBehind));
    EXPECT_TRUE(Holds(*a->view, inFront));
}

TEST_F(Walk, NodesBehindADoorTheCameraStandsInJoinTheStartRoomOnce)
{
    HvRoom* a = Room();
    HvRoom* b = Room();
    HvPortal* p = Door(a, b, 10, 0, 0, 2);
    HvSceneNode* near = Thing(b, HvVector3(10.5f, 0, 0), 0.4f);
    near->SetSeenThroughPortals(1);
    // Same distance behind the door as the node above but without the flag, so it has to wait for
    // its own room's turn.
    HvSceneNode* notSeenThrough = Thing(b, HvVector3(10.5f, 1, 0), 0.4f);
    HvSceneNode* farAway = Thing(b, HvVector3(30, 0, 0), 0.4f);
    farAway->SetSeenThroughPortals(1); // does not touch the door's sphere
    Place(HvVector3(9.5f, 0, 0));
    // Checks the setup: the camera is 0.5 from the door's centre, while the corners are about 2.83
    // from it, so it stands inside the door's sphere.
    ASSERT_LT((camera.worldPosition - p->bounds.centre).Dot(camera.worldPosition - p->bounds.centre),
              p->bounds.radius * p->bounds.radius);
    Update(a);
    ASSERT_NE(b->view, nullptr);
    EXPECT_TRUE(Holds(*a->view, near));
    EXPECT_FALSE(Holds(*b->view, near)) << "already reached in this view";
    EXPECT_FALSE(Holds(*a->view, notSeenThrough));
    EXPECT_TRUE(Holds(*b->view, notSeenThrough));
    EXPECT_FALSE(Holds(*a->view, farAway));
    EXPECT_TRUE(Holds(*b->view, farAway));
}

TEST_F(Walk, ViewHoldsAtMostAHundredRoomsAndLogsTheFirstRefusal)
{
    LogCapture log;
    std::vector<HvRoom*> row{Room()};
    // All 130 doors are centred, and the last, at 1290, is well within the far plane at 5000. Only
    // the limit on room views can end this row early.
    for (int i = 1; i < 130; ++i) {
        row.push_back(Room());
        Door(row[size_t(i - 1)], row[size_t(i)], 10.0f * float(i), 0, 0, 4);
    }
    Update(row[0]);
    ASSERT_EQ(View().RoomViewCount(), HvSceneView::kMaxRoomViews);
    for (int32_t i = 0; i < View().RoomViewCount(); ++i) {
        EXPECT_EQ(View().GetRoomView(i).room, row[size_t(i)]);
        EXPECT_EQ(row[size_t(i)]->view, &View().GetRoomView(i)) << "links follow the list as it grows";
    }
    const std::string& text = LogCapture::Text();
    const std::string line = "more than 100 rooms";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // The first and the last occurrence being at one place means that the line was logged a single
    // time.
    EXPECT_EQ(text.find(line), text.rfind(line)) << "logged once per view";
    // Emptied so that the line from the first update cannot satisfy the check after the second.
    LogCapture::Text().clear();
    Update(row[0]);
    EXPECT_NE(LogCapture::Text().find(line), std::string::npos) << "and again in the next frame's view";
}

TEST_F(Walk, GeometryWithoutBatchablePartsIsBookedOnceNotEveryFrame)
{
    HvRoom* a = Room();
    // Vertices but no faces: nothing for a batch.
    a->geometry = roomtest::MakeGeometry({{HvVector3(1, 0, 0), HvVector3(0, 0, 1)}});
    Update(a);
    scene.Draw(camera);
    // Taken after the first draw as the reference. The missing batch must not by itself count as
    // work still to do, or the two draws below would book the same geometry again.
    const uint32_t booked = a->geometry->statAmount;
    EXPECT_GT(booked, 0u);
    scene.Draw(camera);
    scene.Draw(camera);
    EXPECT_EQ(a->geometry->statAmount, booked);
    EXPECT_EQ(scene.batches.Count(), 0);
    // The test made this geometry and assigned it directly, so it frees it and clears the pointer
    // while the room still exists.
    delete a->geometry;
    a->geometry = nullptr;
}
