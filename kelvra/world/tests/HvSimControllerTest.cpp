/*
 * Checks the state an HvSimController keeps in step with the world: cached bounds, room and level,
 * voxel links and portal entries. The usual path is to move the object, call UpdateRoom, then
 * RelinkToVoxels, which works from the room just set. Bounds are recomputed when read after a
 * dirty mark, and marks, room updates and relinks pass down to children. Rooms, portals and voxels
 * point back at the object, so several tests look at the far end as well as at the object.
 */
#include "world/HvSimController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SimObjectFakes.h"
#include "SimRoomsFixture.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvVoxelLink.h"

using simfakes::Object;
using simrooms::DoorRooms;
using simrooms::LinkedIn;

namespace {

// Counts entries instead of testing for presence, so an object listed twice shows up as 2.
int ListCount(HvSimRoom& room, const HvSimController* object)
{
    int n = 0;
    for (HvSimController* c : room.controllers) n += c == object;
    return n;
}

} // namespace

TEST(HvSimControllerTest, FreshObjectHasTheListedDefaultsAndRecomputesOnFirstRead)
{
    Object o("crate", {1, 2, 3});
    HvSimController& c = o.controller;
    EXPECT_EQ(c.name, HvString("crate"));
    // Must be checked before WorldCentre below, because that read recomputes the bounds and clears
    // the marks.
    EXPECT_TRUE(c.positionDirty && c.transformDirty);
    EXPECT_EQ(c.collisionKind, 1);
    EXPECT_EQ(c.movementMode, 1);
    EXPECT_FLOAT_EQ(c.worldRadius, 1.0f);
    EXPECT_GT(c.localBox.min.x, c.localBox.max.x); // empty
    EXPECT_EQ(c.DecodeHitPart(0xFFFF), 0u);
    EXPECT_EQ(c.DecodeHitMaterial(0xFFFF), -1);
    EXPECT_TRUE(c.QueryHook(nullptr, nullptr, nullptr));
    EXPECT_EQ(c.WorldCentre(), HvVector3(1, 2, 3));
    EXPECT_FALSE(c.BoundsDirty());
}

TEST(HvSimControllerTest, WorldBoundsFollowTheShapesTransformKind)
{
    Object o("turret");
    o.node.centre = {1, 0, 0};
    o.node.radius = 2.0f;
    o.node.rotation = HvQuaternion({0, 0, 1}, 3.14159265f / 2.0f);
    o.shape.kind = 0;
    o.shape.position = {10, 0, 0};
    o.shape.rotation = HvQuaternion({0, 0, 1}, 3.14159265f / 2.0f);
    o.shape.scale = 3.0f;
    HvSimController& c = o.controller;
    // Traced: the shape's quarter turn takes the node's centre (1, 0, 0) to (0, 1, 0), scale 3
    // makes it (0, 3, 0), and the position moves it to (10, 3, 0). The radius is only scaled, 2 *
    // 3 = 6.
    c.UpdateWorldBounds();
    // scale × (rotation applied to the node's centre) + position
    EXPECT_NEAR(c.worldCentre.x, 10.0f, 1e-5f);
    EXPECT_NEAR(c.worldCentre.y, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c.worldRadius, 6.0f);
    HvVector3 turned;
    c.worldRotation.RotateVector(turned, {1, 0, 0}); // a half turn in all
    EXPECT_NEAR(turned.x, -1.0f, 1e-5f);
    // Kind 0 is computed from the shape's own transform without a refresh, unlike kind 7 below,
    // which asks for one.
    EXPECT_EQ(o.shape.refreshes, 0);

    o.shape.kind = 7; // refresh first, then the node's values as world values
    // Writing the shape's kind does not mark the cached bounds, so they have to be invalidated
    // before the next read can show the new rule.
    c.InvalidateWorldBounds();
    EXPECT_EQ(o.node.invalidations, 1);
    EXPECT_EQ(c.WorldCentre(), HvVector3(1, 0, 0));
    EXPECT_EQ(o.shape.refreshes, 1);
    EXPECT_FLOAT_EQ(c.WorldRadius(), 2.0f);
}

TEST(HvSimControllerTest, DirtyMarksReachEveryChild)
{
    Object parent("truck"), child("gunner"), grandchild("light");
    parent.controller.children.Append(&child.controller);
    child.controller.children.Append(&grandchild.controller);
    // Clears the marks that fresh objects start with; otherwise the checks below would pass
    // without anything having been passed down.
    for (Object* o : {&parent, &child, &grandchild}) o->controller.UpdateWorldBounds();
    parent.controller.InvalidateWorldBounds();
    EXPECT_TRUE(grandchild.controller.transformDirty);
    // The two calls set different marks: InvalidateWorldBounds sets transformDirty and also
    // invalidates the node, while MarkBoundsDirty sets positionDirty and leaves the node alone.
    EXPECT_FALSE(grandchild.controller.positionDirty);
    EXPECT_EQ(grandchild.node.invalidations, 1);
    parent.controller.MarkBoundsDirty();
    EXPECT_TRUE(grandchild.controller.positionDirty);
    EXPECT_EQ(grandchild.node.invalidations, 1); // the node is not told
}

TEST(HvSimControllerTest, SetRoomKeepsTheRoomListAndTellsOnlyAFreeObjectsShape)
{
    DoorRooms w;
    Object o("crate", {1, 1, 0.5f});
    HvSimController& c = o.controller;
    w.roomA->renderRoom = 11;
    c.SetRoom(w.roomA);
    EXPECT_EQ(ListCount(*w.roomA, &c), 1);
    EXPECT_EQ(o.shape.renderRoom, 11u);
    c.SetRoom(w.roomA); // the same room: nothing happens
    EXPECT_EQ(ListCount(*w.roomA, &c), 1);
    // Still 1 after two calls, so the second SetRoom returned before it reached the shape.
    EXPECT_EQ(o.shape.renderRoomCalls, 1);
    c.SetRoom(nullptr);
    EXPECT_EQ(ListCount(*w.roomA, &c), 0);
    EXPECT_EQ(o.shape.renderRoom, HvSimShape::kNoRenderRoom);

    Object parent("truck"), rider("rider", {1, 1, 0.5f});
    // Only the parent pointer is set, and that is enough to keep the rider's shape from being
    // told. The room's own list takes the rider all the same.
    rider.controller.parent = &parent.controller;
    rider.controller.SetRoom(w.roomB);
    EXPECT_EQ(ListCount(*w.roomB, &rider.controller), 1);
    EXPECT_EQ(rider.shape.renderRoomCalls, 0);
    rider.controller.SetRoom(nullptr);
}

TEST(HvSimControllerTest, UpdateRoomFallsBackToTheSceneAndHandsItsRoomToTheChildren)
{
    DoorRooms w;
    // The truck stands in roomB and the gunner in roomA, so a child that simply copied its
    // parent's room would be caught.
    Object parent("truck", {6, 1, 0.5f}), child("gunner", {1, 1, 0.5f});
    parent.controller.children.Append(&child.controller);
    // The hint has no level under the centre: the scene search finds room 1.
    parent.controller.UpdateRoom(w.roomA);
    EXPECT_EQ(parent.controller.room, w.roomB);
    EXPECT_EQ(parent.controller.level, w.roomB->GetLevel(0));
    // The child got room 1 as hint, stands in room 0, and searched the scene.
    EXPECT_EQ(child.controller.room, w.roomA);

    // Nowhere: room and level stay, the children get the same hint.
    parent.MoveTo({100, 100, 100});
    child.MoveTo({100, 100, 100});
    parent.controller.UpdateRoom(nullptr);
    EXPECT_EQ(parent.controller.room, w.roomB);
    EXPECT_EQ(child.controller.room, w.roomA);
    parent.controller.SetRoom(nullptr);
    child.controller.SetRoom(nullptr);
}

TEST(HvSimControllerTest, RelinkToVoxelsFollowsTheQueryKindAndTheRoom)
{
    DoorRooms w;
    Object parent("truck", {1, 1, 0}), child("gunner", {2, 1, 0});
    parent.controller.children.Append(&child.controller);
    child.controller.movementMode = HvSimController::kShapeCylinder;
    child.controller.hitRadius = 0.3f;
    child.controller.hitHeight = 1.8f;
    parent.controller.hitRadius = 0.3f;
    parent.controller.hitHeight = 1.8f;
    // No room: nothing is linked, the children are not visited.
    child.controller.SetRoom(w.roomA);
    // The child already has a room of its own, so its empty links show that the parent stopped
    // before reaching its children, not that the child had nowhere to link.
    parent.controller.RelinkToVoxels();
    EXPECT_TRUE(parent.controller.voxelLinks.IsEmpty());
    EXPECT_TRUE(child.controller.voxelLinks.IsEmpty());

    // With a room set, one call on the parent links the child too.
    parent.controller.SetRoom(w.roomA);
    parent.controller.RelinkToVoxels();
    EXPECT_FALSE(parent.controller.voxelLinks.IsEmpty());
    EXPECT_FALSE(child.controller.voxelLinks.IsEmpty());
    const int32_t links = parent.controller.voxelLinks.Count();

    // Kind 4 is never linked, and a relink leaves the links it had.
    parent.controller.movementMode = HvSimController::kShapeNone;
    parent.controller.RelinkToVoxels();
    EXPECT_EQ(parent.controller.voxelLinks.Count(), links);
    // The old links must go first: as the count above shows, relinking with this kind does not
    // drop them.
    parent.controller.UnlinkFromVoxels();
    parent.controller.RelinkToVoxels();
    EXPECT_TRUE(parent.controller.voxelLinks.IsEmpty());
    parent.controller.SetRoom(nullptr);
    child.controller.SetRoom(nullptr);
}

TEST(HvSimControllerTest, AnObjectAtTheDoorIsLinkedInBothRoomsAndRelinkedWhenItCrosses)
{
    DoorRooms w;
    // With radius 0.35 the cylinder spans x from 3.45 to 4.15. The centre decides the room, but
    // the reach decides the voxels, which is how one object gets links in two rooms.
    Object o("soldier", {3.8f, 2, 0});
    HvSimController& c = o.controller;
    c.hitRadius = 0.35f;
    c.hitHeight = 1.7f;
    c.UpdateRoom(w.roomA);
    ASSERT_EQ(c.room, w.roomA);
    c.RelinkToVoxels();
    EXPECT_TRUE(LinkedIn(*w.roomA, c));
    EXPECT_TRUE(LinkedIn(*w.roomB, c)); // through the door's voxels

    // Deep in room 1: the links in room 0 are gone.
    o.MoveTo({7, 1, 0});
    // The current room is passed as the hint although the object has left it, as in a normal move.
    // The relink must follow, since the links are still those of the old place.
    c.UpdateRoom(c.room);
    EXPECT_EQ(c.room, w.roomB);
    c.RelinkToVoxels();
    EXPECT_TRUE(LinkedIn(*w.roomB, c));
    EXPECT_FALSE(LinkedIn(*w.roomA, c));
    c.SetRoom(nullptr);
}

TEST(HvSimControllerTest, EachVoxelGetsOneLinkEvenThroughAPortalBackIntoTheSameRoom)
{
    DoorRooms w;
    // Both sides name the same room, so following this portal leads back to voxels the object may
    // already be linked in.
    auto* loop = new HvSimPortal();
    loop->SetName("window");
    loop->roomA = w.roomA;
    loop->roomB = w.roomA;
    loop->corners[0] = {1, 0, 0}, loop->corners[1] = {3, 0, 0};
    loop->corners[2] = {3, 0, 2}, loop->corners[3] = {1, 0, 2};
    w.scene.AddPortal(loop);
    // Count() - 1 is the index of the last portal in the room's list, so the scene must have added
    // the window there first.
    w.roomA->partition->AddPortal(loop, uint16_t(w.roomA->portals.Count() - 1), w.roomA);
    Object o("crate", {2, 0.5f, 0});
    HvSimController& c = o.controller;
    c.movementMode = HvSimController::kShapeBox;
    // At (2, 0.5, 0) the box covers x 1.5 to 2.5, y 0 to 1 and z 0 to 1. It touches the window's
    // plane at y = 0 inside its opening, so the way through the portal is really taken.
    c.localBox.Set({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1});
    c.SetRoom(w.roomA);
    c.RelinkToVoxels();
    // Starting the inner loop after a compares each pair once and never a link with itself.
    for (HvVoxelControllerLink* a = c.voxelLinks.First(); a; a = c.voxelLinks.Next(a))
        for (HvVoxelControllerLink* b = c.voxelLinks.Next(a); b; b = c.voxelLinks.Next(b))
            EXPECT_NE(a->voxel, b->voxel);
    c.SetRoom(nullptr);
}

TEST(HvSimControllerTest, LinksGoBackToThePoolAndThePoolStopsGrowingAfterWarmUp)
{
    DoorRooms w;
    HvMemoryPool<HvVoxelControllerLink>& pool = HvVoxelLinkPool();
    std::vector<std::unique_ptr<Object>> objects;
    for (int k = 0; k < 40; ++k) {
        // The walkers start from x = 0.5 to 0.5 + 0.17 * 39 = 7.13, spread over both rooms.
        objects.push_back(std::make_unique<Object>("walker", HvVector3(0.5f + 0.17f * float(k), 2, 0)));
        HvSimController& c = objects.back()->controller;
        c.hitRadius = 0.35f;
        c.hitHeight = 1.7f;
        c.UpdateRoom(nullptr);
        c.RelinkToVoxels();
    }
    // Measured once every walker is linked, so the pool has already grown to what this crowd
    // needs.
    const int32_t blocks = pool.BlockCount();
    const int32_t free = pool.FreeCount();
    for (int step = 0; step < 50; ++step)
        for (int k = 0; k < 40; ++k) {
            Object& o = *objects[size_t(k)];
            // fmod keeps x from 0.5 up to but not including 7.5. For k = 39 and step = 10, 6.63 +
            // 1.3 = 7.93 wraps to 0.93, giving x = 1.43.
            o.MoveTo({0.5f + std::fmod(0.17f * float(k) + 0.13f * float(step), 7.0f), 2, 0});
            o.controller.UpdateRoom(o.controller.room);
            o.controller.RelinkToVoxels();
        }
    // 2000 relinks without a new block: links dropped by one relink are reused by later ones. A
    // relink that kept its old links would make this grow.
    EXPECT_EQ(pool.BlockCount(), blocks);
    // Dying objects give every link back.
    for (int k = 0; k < 40; ++k) objects[size_t(k)]->controller.UnlinkFromVoxels();
    // Counted from the voxels' side, so a link removed only from its object's list would still be
    // found here.
    EXPECT_EQ(simrooms::ChainedLinks(*w.roomA) + simrooms::ChainedLinks(*w.roomB), 0);
    EXPECT_GE(pool.FreeCount(), free);
    objects.clear();
}

TEST(HvSimControllerTest, DestroyingAnObjectLeavesNoTraceInRoomPortalsOrVoxels)
{
    DoorRooms w;
    bool shapeDeleted = false;
    HvSceneInterface scene;
    // Stays published until the inner scope has ended, so the controller is destroyed while the
    // scene is in place.
    HvSceneInterface::Publish(&scene);
    {
        // On the heap because the controller's end brings the shape's deletion. The node is a
        // local declared before the controller, so it outlives it.
        auto* shape = new simfakes::Shape();
        shape->deleted = &shapeDeleted;
        simfakes::Node node;
        node.centre = {3.8f, 2, 0};
        HvSimController c("soldier");
        c.bounds = shape;
        c.sceneNode = &node;
        c.hitRadius = 0.35f;
        c.hitHeight = 1.7f;
        c.UpdateRoom(w.roomA);
        c.RelinkToVoxels();
        // A portal link has two halves, the portal's list and the object's. Both are made here,
        // because ClearPortalLinks works from the portals the object itself lists.
        w.door->AddController(&c);
        c.AddPortal(w.door);
        ASSERT_TRUE(LinkedIn(*w.roomB, c));
    }
    HvSceneInterface::Publish(nullptr);
    EXPECT_TRUE(shapeDeleted);
    EXPECT_EQ(w.roomA->controllers.Count(), 0);
    EXPECT_EQ(w.door->controllers.Count(), 0);
    EXPECT_EQ(simrooms::ChainedLinks(*w.roomA) + simrooms::ChainedLinks(*w.roomB), 0);
}

TEST(HvSimControllerTest, ClearPortalLinksTakesTheFirstEntryAndKeepsTheOrder)
{
    HvSimPortal portal;
    HvSimController a("a"), b("b");
    portal.AddController(&a);
    portal.AddController(&b);
    portal.AddController(&a);
    // The portal holds a twice but a lists the portal once, so one entry is removed: a, b, a
    // becomes b, a.
    a.AddPortal(&portal);
    a.ClearPortalLinks();
    ASSERT_EQ(portal.controllers.Count(), 2);
    EXPECT_EQ(portal.controllers[0], &b);
    EXPECT_EQ(portal.controllers[1], &a);
    EXPECT_EQ(a.portals.Count(), 0);
    // Neither object lists the portal now, so their destruction would not find these entries.
    // Emptying the list keeps the portal, which is destroyed last, from holding pointers to dead
    // objects.
    portal.controllers.SetSize(0);
}

TEST(HvSimControllerTest, PartitionThatGoesAwayReleasesItsLinks)
{
    DoorRooms w;
    Object o("crate", {2, 2, 0});
    o.controller.hitRadius = 0.5f;
    o.controller.hitHeight = 1.0f;
    o.controller.UpdateRoom(w.roomA);
    o.controller.RelinkToVoxels();
    ASSERT_FALSE(o.controller.voxelLinks.IsEmpty());
    // The object is not called here: the partition has to take each link out of the object's list
    // too, or that list would keep links to voxels that are gone.
    w.roomA->partition->Clear();
    EXPECT_TRUE(o.controller.voxelLinks.IsEmpty());
    // Clearing the partition dropped the voxel links only; the room membership is separate and
    // ends here.
    o.controller.SetRoom(nullptr);
}
