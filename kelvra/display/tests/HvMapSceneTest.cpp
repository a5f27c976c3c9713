// The display side of a map root built by hand: occluders of every kind into
// their rooms with the fields the loader read, and the placed objects as
// scene nodes that take over their node trees.
#include "display/HvMapScene.h"

#include "scene/camera/HvCamera.h"
#include "scene/camera/HvOccluder.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "world/MAPLoader.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only these three fields are set here; points, numbers, flags and distances keep the defaults of
// the struct, so a test that needs a shape must fill it in afterwards.
HvMapOccluder Occluder(uint32_t kind, uint16_t number, int32_t room)
{
    HvMapOccluder o;
    o.kind = kind;
    o.number = number;
    o.room = room;
    return o;
}

} // namespace

TEST(HvMapScene, OccludersOfEveryKindGoToTheirRoomsWithTheirFields)
{
    // Each room's index equals its place in the root, so an occluder's room value of 1 can be
    // checked below against scene.rooms[1].
    HvMapRoot root;
    for (int i = 0; i < 2; ++i) {
        auto r = std::make_unique<HvRoomNode>();
        r->index = i;
        root.rooms.push_back(std::move(r));
    }
    // Build picks the class from the kind: 41 gives a polygon, 42 a cylinder, 44 a cone. The
    // number, here 7, is the id that FindOccluderById looks up later.
    HvMapOccluder polygon = Occluder(41, 7, 1);
    polygon.flag = 1;
    polygon.points = {HvVector3(0, 0, 0), HvVector3(1, 0, 0), HvVector3(1, 0, 1), HvVector3(0, 0, 1)};
    polygon.hasDistance = 1;
    polygon.secondFlag = 1;
    polygon.distance = 20.0f;
    polygon.distanceSquared = 400.0f;
    HvMapOccluder cylinder = Occluder(42, 8, 0);
    cylinder.points = {HvVector3(5, 5, 0), HvVector3(0, 0, 1)};
    cylinder.numbers = {0.5f, 3.0f}; // (q, p): half width, height
    HvMapOccluder cone = Occluder(44, 9, 0);
    cone.points = {HvVector3(6, 6, 0), HvVector3(0, 0, 1)};
    cone.numbers = {0.25f, 1.5f, 4.0f}; // (q, r, p): top, bottom half width, height
    cone.secondFlag = 1;                 // no distance check: the flag is not used
    // The polygon goes alone to room 1 while the cylinder and cone share room 0, hence the counts
    // of 1 and 2 below.
    root.occluders = {polygon, cylinder, cone};

    HvScene scene;
    ASSERT_TRUE(HvMapScene::Build(root, scene));
    HvRoom& a = *scene.rooms[0];
    HvRoom& b = *scene.rooms[1];
    ASSERT_EQ(a.occluders.Count(), 2);
    ASSERT_EQ(b.occluders.Count(), 1);

    // The cast yields null both when the id is not in the room and when the occluder has another
    // class, so one assertion covers both.
    auto* p = dynamic_cast<HvPolygonOccluder*>(b.FindOccluderById(7));
    ASSERT_NE(p, nullptr);
    // The record's kind 41 is not copied across: the built polygon has its own kind value, 0.
    EXPECT_EQ(p->kind, 0u);
    EXPECT_EQ(p->oneSided, 1);
    EXPECT_EQ(p->points.Count(), 4);
    EXPECT_EQ(p->volume.Count(), 5) << "prepared";
    EXPECT_EQ(p->distanceCheck, 1);
    // secondFlag arrives as inverted here because hasDistance is set; the cone has the same flag
    // without a distance check and stays at 0.
    EXPECT_EQ(p->inverted, 1);
    EXPECT_EQ(p->distance, 20.0f);
    EXPECT_EQ(p->distanceSquared, 400.0f);

    auto* c = dynamic_cast<HvCylinderOccluder*>(a.FindOccluderById(8));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->base, HvVector3(5, 5, 0));
    EXPECT_EQ(c->axis, HvVector3(0, 0, 1));
    EXPECT_EQ(c->halfWidth, 0.5f);
    EXPECT_EQ(c->height, 3.0f);
    EXPECT_EQ(c->volume.Count(), 5);
    EXPECT_EQ(c->distanceCheck, 0);

    auto* k = dynamic_cast<HvConeOccluder*>(a.FindOccluderById(9));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->topHalfWidth, 0.25f);
    EXPECT_EQ(k->bottomHalfWidth, 1.5f);
    EXPECT_EQ(k->height, 4.0f);
    EXPECT_EQ(k->inverted, 0);

    // A cylinder seen from the side hides a sphere right behind it.
    HvCamera eye;
    // The eye is 10 units in front of the axis at y = 5, at height 1 of 3. The sphere at (5, 8)
    // lies straight behind it. The sight line to (8, 8) crosses y = 5 at x = 5 + 3 * 10 / 13,
    // about 7.3, well past the edge at 5.5, so that sphere stays visible.
    eye.localPosition = HvVector3(5, -5, 1);
    eye.UpdateTransform();
    ASSERT_TRUE(c->IsUseful(eye));
    c->BuildVolume(eye);
    EXPECT_TRUE(c->OccludesSphere(5, 8, 1, 0.1f));
    EXPECT_FALSE(c->OccludesSphere(8, 8, 1, 0.1f));
}

TEST(HvMapScene, OccluderWithoutRoomOrShapeFailsTheBuildWithALine)
{
    // The first names room 5 where only room 0 exists; the other two have a valid room but no
    // shape data.
    const HvMapOccluder bad[] = {Occluder(41, 1, 5), Occluder(43, 1, 0), Occluder(42, 1, 0)};
    for (const HvMapOccluder& o : bad) {
        HvMapRoot root;
        auto r = std::make_unique<HvRoomNode>();
        r->index = 0;
        root.rooms.push_back(std::move(r));
        root.occluders = {o};
        // The capture must exist before Build runs, or the logged line would be missed.
        LogCapture log;
        HvScene scene;
        EXPECT_FALSE(HvMapScene::Build(root, scene)) << o.kind;
        EXPECT_NE(LogCapture::Text().find("HvMapScene: occluder 1"), std::string::npos) << LogCapture::Text();
        // The room is there even though Build returned false, so a failed build can leave a partly
        // filled scene behind.
        EXPECT_EQ(scene.rooms[0]->occluders.Count(), 0);
    }
}

TEST(HvMapScene, PlacedObjectsBecomeSceneNodesThatOwnTheirTrees)
{
    // Declared outside the inner block so that the scene outlives the root.
    HvScene scene;
    HvNode* crateTree = nullptr;
    {
        HvMapRoot root;
        for (int i = 0; i < 2; ++i) {
            auto r = std::make_unique<HvRoomNode>();
            r->index = i;
            root.rooms.push_back(std::move(r));
        }
        auto crate = std::make_unique<HvMapObject>();
        crate->name = "1_crate";
        crate->room = 1;
        // The raw pointer is kept to compare identities once the root and its object record are
        // gone.
        crate->node = crateTree = new HvNode;
        crateTree->localPosition = HvVector3(3, 4, 0);
        root.objects.push_back(std::move(crate));
        auto empty = std::make_unique<HvMapObject>(); // no tree: nothing to place
        empty->name = "0_empty";
        empty->room = 0;
        root.objects.push_back(std::move(empty));

        ASSERT_TRUE(HvMapScene::Build(root, scene));
        EXPECT_EQ(root.objects[0]->node, nullptr) << "the tree left the root";
    } // the root dies first: the tree must survive it

    ASSERT_EQ(scene.sceneNodes.Count(), 1);
    HvSceneNode& s = *scene.sceneNodes[0];
    EXPECT_STREQ(s.name.CStr(), "1_crate");
    EXPECT_EQ(s.GetNode(), crateTree);
    EXPECT_EQ(s.GetRoom(), scene.rooms[1]);
    EXPECT_EQ(s.GetPlacementType(), 1u) << "drawn where the map put it";
    ASSERT_EQ(scene.rooms[1]->objects.Count(), 1);
    EXPECT_EQ(*scene.rooms[1]->objects.Begin(), &s);
    EXPECT_EQ(scene.rooms[0]->objects.Count(), 0);
    // This reads the tree after the root's destruction, and shows that placing it left its local
    // position unchanged.
    EXPECT_EQ(crateTree->localPosition, HvVector3(3, 4, 0));
}
