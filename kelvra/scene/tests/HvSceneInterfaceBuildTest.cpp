// The scene interface's table-node operations, part surfaces, texture
// animation rates, debug shapes and procedural geometry builder.
#include "scene/HvSceneInterface.h"

#include "foundation/HvPlane.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/states/HvRenderStateSlots.h"
#include "render/surfaces/HvSurface.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "scene/nodes/HvTableNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Publishes a model cache and a current scene for each test, since the scene interface finds both
// through globals and takes neither as an argument. The interface is declared after the cache and
// is therefore destroyed before it, which matters because its destructor gives an unplaced node
// back.
class SceneInterfaceBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        HvModelCache::Publish(&cache);
        HvScene::SetCurrent(scene);
    }
    void TearDown() override
    {
        // The same object as the scene member. It is deleted while the cache is still published,
        // so cached models standing in its rooms go before the cache is withdrawn.
        delete HvScene::Current();
        HvScene::SetCurrent(nullptr);
        HvModelCache::Publish(nullptr);
    }
    // A null node is allowed and gives a scene node that stands in the room with nothing in it.
    HvSceneNode* Place(HvRoom* room, HvNode* node)
    {
        HvSceneNode* placed = scene->CreateSceneNode();
        placed->SetNode(node);
        placed->SetRoom(room);
        return placed;
    }
    HvModelCache cache;
    HvScene* scene = new HvScene;
    HvSceneInterface door;
};

// Answers null unless the node has exactly one child and that child is geometry, so a non-null
// result also proves the child count. The count is tested first, which keeps children[0] from
// being read on an empty list.
HvGeometryNode* OnlyGeometryChild(HvNode& node)
{
    return node.GetChildCount() == 1 && node.children[0]->IsGeometry() ? static_cast<HvGeometryNode*>(node.children[0])
                                                                       : nullptr;
}

} // namespace

// ------------------------------------------------------------------ table nodes

TEST_F(SceneInterfaceBuild, FindModelInRoomAnswersTheFirstTableNodeOfTheRoom)
{
    HvRoom* room = scene->CreateRoom();
    HvRoom* other = scene->CreateRoom();
    EXPECT_EQ(door.FindModelInRoom(room), nullptr) << "an empty room";
    // The two unsuitable entries come before the table nodes, so the search has to step over a
    // null node and a node of the wrong kind before it finds the first match.
    Place(room, nullptr);     // a scene node without a node
    Place(room, new HvNode);  // a plain group does not qualify
    auto* first = new HvTableNode;
    auto* second = new HvTableNode;
    Place(room, first);
    Place(room, second);
    Place(other, new HvNode);
    EXPECT_EQ(door.FindModelInRoom(room), first);
    EXPECT_EQ(door.FindModelInRoom(other), nullptr);
    EXPECT_EQ(door.FindModelInRoom(nullptr), nullptr);
}

TEST_F(SceneInterfaceBuild, TableRecordsAreCountedFoundAndTheirItemsSet)
{
    HvTableNode table;
    // AddGroup answers the index of the new group, and the calls below rely on these being 0 and
    // 1.
    ASSERT_EQ(table.AddGroup(), 0);
    ASSERT_EQ(table.AddGroup(), 1);
    auto* a = new HvTableRecord;
    auto* b = new HvTableRecord;
    auto* c = new HvTableRecord;
    ASSERT_TRUE(table.AddRecord(0, a));
    ASSERT_TRUE(table.AddRecord(1, b));
    ASSERT_TRUE(table.AddRecord(1, c));
    // A refused record stays with the caller, which is why this one is deleted at the end, while
    // the accepted ones are left to the table.
    auto* stray = new HvTableRecord;
    EXPECT_FALSE(table.AddRecord(2, stray)) << "no such group: not taken";
    HvTableRecord outside;

    EXPECT_EQ(door.GetTableGroupCount(&table), 2);
    EXPECT_EQ(door.GetTableRecordCount(&table, 0), 1);
    EXPECT_EQ(door.GetTableRecordCount(&table, 1), 2);
    // Group 2 is one past the last. Counts answer 0 for a missing group and record lookups answer
    // null, so callers need no range check of their own.
    EXPECT_EQ(door.GetTableRecordCount(&table, 2), 0);
    EXPECT_EQ(door.GetTableRecord(&table, 1, 1), c);
    EXPECT_EQ(door.GetTableRecord(&table, 1, 2), nullptr);
    EXPECT_EQ(door.GetTableRecord(&table, 5, 0), nullptr);
    EXPECT_EQ(door.GetTableGroupCount(nullptr), 0);
    EXPECT_EQ(door.GetTableRecord(nullptr, 0, 0), nullptr);

    // 9 is neither a valid group nor a valid index here, so a value that was written can be told
    // from one left alone.
    uint16_t group = 9, index = 9;
    ASSERT_TRUE(door.FindTableRecord(&table, c, group, index));
    EXPECT_EQ(group, 1);
    EXPECT_EQ(index, 1);
    group = index = 9;
    EXPECT_FALSE(door.FindTableRecord(&table, &outside, group, index));
    EXPECT_FALSE(door.FindTableRecord(nullptr, a, group, index));
    EXPECT_EQ(group, 9) << "a failed search writes nothing";

    HvTableItem* item = b->AddItem(3);
    ASSERT_NE(item, nullptr);
    // The item is a pointer into the record, not a copy: the value set through it is read back
    // from the record's own list.
    door.SetTableItemValue(item, 77);
    EXPECT_EQ(b->items[0].value, 77u);
    door.SetTableItemValue(nullptr, 5); // harmless
    delete stray;
}

// ------------------------------------------------------------------ parts

TEST(SceneInterfaceParts, SurfaceKindIsWordAOfTheBaseTexturesFirstImage)
{
    // The slots are reset outside the inner block, so the device, the model and its state sets are
    // gone before the second reset.
    HvRenderStateSlots::Current().Reset();
    {
        rendertest::TestDevice device;
        HvSceneInterface door;
        HvGeometryNode model;
        auto* plain = new HvMeshPart;
        auto* noSurface = new HvMeshPart;
        auto* textured = new HvMeshPart;
        // The order of adding fixes the part numbers asked for below: 0 is plain, 1 has no
        // surface, 2 is textured.
        for (HvMeshPart* p : {plain, noSurface, textured}) ASSERT_TRUE(model.AddPart(p));
        HvSurface& surface = rendertest::NewSurface("wall");
        surface.images.resize(2);
        // Two different values show which image is read: 7 comes from the first and 9 would come
        // from the second.
        surface.images[0].properties.surfaceKind = 7;
        surface.images[1].properties.surfaceKind = 9;
        ASSERT_NE(textured->stateSet, nullptr);
        textured->stateSet->AddState(device.GetState9(&surface, 0, 0, 1));
        noSurface->stateSet->AddState(device.GetState9(nullptr, 0, 0, 1));
        // A first texture is not the base texture.
        plain->stateSet->AddState(device.GetState2(&surface, 0, 0, 1));

        EXPECT_EQ(door.GetPartSurfaceKind(&model, 2), 7u);
        EXPECT_EQ(door.GetPartSurfaceKind(&model, 1), 0u) << "a state without a surface";
        EXPECT_EQ(door.GetPartSurfaceKind(&model, 0), 0u) << "no base-texture state";
    }
    HvRenderStateSlots::Current().Reset();
}

TEST(SceneInterfaceParts, TextureAnimationRateKeepsThePhaseOnTheClock)
{
    HvSceneInterface door;
    // The clock is a global returned by reference. It is set to a known time for the arithmetic
    // below and put back to 0 at the end for other tests.
    HvTextureAnimation::Clock() = 10.0f;
    HvNode root;
    auto* near = new HvGeometryNode;
    auto* group = new HvNode;
    auto* deep = new HvGeometryNode;
    auto* a = new HvMeshPart;
    auto* still = new HvMeshPart;
    auto* b = new HvMeshPart;
    near->AddPart(a);
    near->AddPart(still);
    deep->AddPart(b);
    near->refCount = deep->refCount = 1; // given back (deleted) by their groups
    root.AddChild(near);
    root.AddChild(group);
    group->AddChild(deep);
    // The part named still is left out and keeps its animation inactive; it only gets a start
    // value, so that an unwanted change to it would show.
    for (HvMeshPart* p : {a, b}) {
        p->textureAnimation.active = 1;
        p->textureAnimation.start = 1.0f;
        p->textureAnimation.delay = 0.5f;
        p->textureAnimation.duration = 4.0f;
    }
    still->textureAnimation.start = 1.0f;

    // phase = |fmod(10 + 1 - 1 - 0.5, 4) / 4| = 1.5 / 4; start = 10 - (phase·2 + 2)
    door.SetTextureAnimationRate(&root, 2.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(a->textureAnimation.duration, 2.0f);
    // Worked out, this is 10 - (0.75 + 2) = 7.25. The extra whole duration of 2 puts the start in
    // the past without changing the phase.
    EXPECT_FLOAT_EQ(a->textureAnimation.start, 10.0f - (0.375f * 2.0f + 2.0f));
    EXPECT_FLOAT_EQ(b->textureAnimation.duration, 4.0f) << "no recursion";
    EXPECT_FLOAT_EQ(still->textureAnimation.start, 1.0f) << "a part without animation";
    // The new start puts the clock at that phase of the new duration.
    const float kept = std::fmod(10.0f - a->textureAnimation.start, 2.0f) / 2.0f;
    // The clock is 2.75 past the new start; 2.75 mod 2 = 0.75, and 0.75 / 2 = 0.375, the phase
    // held before the change.
    EXPECT_NEAR(kept, 0.375f, 1e-6f);

    // The group's geometry kept its duration of 4 through the first call, so the 8 read next can
    // come only from the recursive one.
    door.SetTextureAnimationRate(&root, 8.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(b->textureAnimation.duration, 8.0f) << "recursion reaches the group's geometry";
    door.SetTextureAnimationRate(nullptr, 1.0f, 0.0f, true); // harmless
    HvTextureAnimation::Clock() = 0.0f;
}

TEST(SceneInterfaceParts, HasMatchingChildLooksForADirectGeometryChild)
{
    HvSceneInterface door;
    HvNode root;
    auto* group = new HvNode;
    // Two levels are built so that the same geometry is a grandchild of the root and a direct
    // child of the group; only the second counts as a match.
    root.AddChild(group);
    auto* geometry = new HvGeometryNode;
    geometry->refCount = 1;
    group->AddChild(geometry);
    EXPECT_FALSE(door.HasMatchingChild(root.AsInterface())) << "geometry two levels down";
    EXPECT_TRUE(door.HasMatchingChild(group->AsInterface()));
    EXPECT_FALSE(door.HasMatchingChild(nullptr));
}

// ------------------------------------------------------------------ debug shapes

TEST_F(SceneInterfaceBuild, DebugVolumeIsARedBoxStandingOnTheNodesOrigin)
{
    HvNode owner;
    door.AttachDebugVolume(owner.AsInterface(), 1.0f, 2.0f, 3.0f);
    HvGeometryNode* box = OnlyGeometryChild(owner);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(cache.CreatedCount(), 0) << "made directly, not by the cache";
    EXPECT_EQ(box->positions.Count(), 8);
    // The box is lifted by the third extent, 3, along z.
    EXPECT_EQ(box->localPosition, HvVector3(0, 0, 3));
    // The owner sits at the origin, so local and world position agree. The world position is right
    // without a call from the test because attaching also updates the transform.
    EXPECT_EQ(box->worldPosition, HvVector3(0, 0, 3)) << "updated";
    ASSERT_GT(box->parts.Count(), 0);
    const HvVertexColour c = box->parts[0]->GetColour(0);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_TRUE(box->deviceDirty);
    door.AttachDebugVolume(nullptr, 1, 1, 1); // harmless
}

TEST_F(SceneInterfaceBuild, DebugBoxHasFourSidesOfFourCornersWithTheirNormals)
{
    HvNode owner;
    // One end at z = 0 (p0..p3), the other at z = 2 (p4..p7), a unit square.
    const HvVector3 p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    // The corners are taken over in the given order, which the check on position 6 relies on, and
    // the sides are built from those indices.
    door.AttachDebugBox(owner.AsInterface(), p);
    HvGeometryNode* box = OnlyGeometryChild(owner);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(cache.CreatedCount(), 1);
    ASSERT_EQ(box->positions.Count(), 8);
    EXPECT_EQ(box->positions[6], HvVector3(1, 1, 2));
    ASSERT_EQ(box->parts.Count(), 1);
    const HvMeshPart& part = *box->parts[0];
    // Corners are not shared between sides, because each side needs its own normal: 4 sides of 4
    // vertices make 16, and 2 triangles a side make 8 faces. The two ends stay open.
    ASSERT_EQ(part.VertexCount(), 16);
    ASSERT_EQ(part.Faces().Count(), 8);
    // Side 1's first triangle is (p0, p4, p7); side 2's second (p7, p6, p2).
    const HvMeshFace& f0 = part.Faces()[0];
    // Face corners are vertex numbers, not position numbers, so they are translated through
    // GetPositionIndex before being compared with p0 to p7.
    EXPECT_EQ(part.GetPositionIndex(int32_t(f0.corner[1])), 4u);
    EXPECT_EQ(part.GetPositionIndex(int32_t(f0.corner[2])), 7u);
    const HvMeshFace& f3 = part.Faces()[3];
    EXPECT_EQ(part.GetPositionIndex(int32_t(f3.corner[0])), 7u);
    EXPECT_EQ(part.GetPositionIndex(int32_t(f3.corner[1])), 6u);
    EXPECT_EQ(part.GetPositionIndex(int32_t(f3.corner[2])), 2u);
    // Every corner of a side takes the plane normal of its chosen triangle:
    // the planes are computed, so side 1 (x = 0) has a normal along x.
    for (int32_t side = 0; side < 4; ++side) {
        // Side 0 takes the plane of its first triangle and the others that of their second, which
        // gives faces 0, 3, 5 and 7. The four vertices of a side start at side * 4.
        const HvVector3 n = part.Faces()[side * 2 + (side == 0 ? 0 : 1)].plane.Normal();
        EXPECT_NEAR(n.Length(), 1.0f, 1e-5f) << side;
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(part.GetNormal(side * 4 + k), n) << side << " " << k;
    }
    // The absolute value accepts either direction along x, as the sign depends on the winding of
    // the triangle.
    EXPECT_NEAR(std::fabs(part.GetNormal(0).x), 1.0f, 1e-5f);
    EXPECT_EQ(part.GetColour(5).a, 0.5f);
    EXPECT_GT(box->localSphere.radius, 0.0f) << "bounds computed";
}

TEST_F(SceneInterfaceBuild, DebugShapeIsACachedSphereAndNeedsACache)
{
    HvNode owner;
    door.AttachDebugShape(owner.AsInterface(), 2.0f);
    HvGeometryNode* sphere = OnlyGeometryChild(owner);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(cache.CreatedCount(), 1);
    // A grid of 13 by 12 makes 156 positions.
    EXPECT_EQ(sphere->positions.Count(), 13 * 12);
    EXPECT_NEAR(sphere->localSphere.radius, 2.0f, 1e-3f);
    EXPECT_EQ(sphere->parts[0]->GetColour(0).a, 0.5f);

    // With the cache withdrawn, the shapes that are built through it must give up quietly and
    // leave the owner without children.
    HvModelCache::Publish(nullptr);
    HvNode bare;
    door.AttachDebugShape(bare.AsInterface(), 1.0f);
    // The empty braces make a temporary array of eight zero corners.
    door.AttachDebugBox(bare.AsInterface(), {});
    EXPECT_EQ(bare.GetChildCount(), 0) << "no cache, no shape";
    // Published again before the owner goes out of scope with its cached sphere, and before the
    // teardown deletes the scene.
    HvModelCache::Publish(&cache);
}

TEST(SceneInterfaceDebugShapes, GetTheirRenderStatesOnADevice)
{
    HvRenderStateSlots::Current().Reset();
    {
        rendertest::TestDevice device;
        HvModelCache cache;
        HvModelCache::Publish(&cache);
        HvSceneInterface door;
        HvNode owner;
        door.AttachDebugShape(owner.AsInterface(), 1.0f);
        door.AttachDebugVolume(owner.AsInterface(), 1, 1, 1);
        // The count is asserted first because the children are then taken by index: the sphere was
        // attached first, the volume second.
        ASSERT_EQ(owner.GetChildCount(), 2);
        auto* sphere = static_cast<HvGeometryNode*>(owner.children[0]);
        auto* volume = static_cast<HvGeometryNode*>(owner.children[1]);
        ASSERT_NE(sphere->stateSet, nullptr);
        for (uint32_t kind : {HvRenderState::kTint, HvRenderState::kCull, HvRenderState::kBlend, HvRenderState::kDepth})
            EXPECT_NE(sphere->stateSet->FindState(kind), nullptr) << kind;
        // This compares pointers: the device hands out one shared state object for the same
        // arguments, so an equal pointer means equal blend settings.
        EXPECT_EQ(sphere->stateSet->FindState(HvRenderState::kBlend), device.GetState0(0, 2, 3));
        EXPECT_EQ(volume->stateSet->FindState(HvRenderState::kBlend), device.GetState0(0, 2, 3));
        EXPECT_EQ(volume->stateSet->FindState(HvRenderState::kTint), nullptr) << "the volume has the blend only";
        // The geometry is released while the cache is still published and the device still exists,
        // since the sphere came from that cache and both shapes hold states of that device.
        owner.ReleaseAllGeometry();
        HvModelCache::Publish(nullptr);
    }
    HvRenderStateSlots::Current().Reset();
}

// ------------------------------------------------------------------ procedural geometry

TEST_F(SceneInterfaceBuild, BuiltGeometryGoesIntoTheRoomOfItsIndex)
{
    // Takes index 0 and is not used further, so index 1 below has to pick the second room and not
    // simply the first one.
    scene->CreateRoom();
    HvRoom* second = scene->CreateRoom();
    // Asks for 4 vertices and 2 faces, all in a single part; the calls below fill them in.
    door.BeginGeometry(4, 2);
    HvGeometryNode* g = door.GetBuildGeometry();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->parts.Count(), 1);
    HvMeshPart& part = *g->parts[0];
    EXPECT_EQ(g->positions.Count(), 4);
    EXPECT_EQ(part.VertexCount(), 4);
    ASSERT_EQ(part.Faces().Count(), 2);
    EXPECT_EQ(part.Faces()[1].plane.c, 1.0f) << "faces start with the plane (0, 0, 1, 0)";

    const HvVector3 up(0, 0, 1);
    const HvSceneInterface::QuadCorner quad[4] = {
        {0, {0, 0, 0}, up}, {1, {4, 0, 0}, up}, {2, {4, 4, 0}, up}, {3, {0, 4, 0}, up}};
    // Writes position, normal and colour of four consecutive vertices, beginning with vertex 0.
    // The faces are set separately.
    door.SetQuad(0, quad);
    EXPECT_EQ(g->positions[2], HvVector3(4, 4, 0));
    EXPECT_EQ(part.GetNormal(3), up);
    const HvVertexColour c0 = part.GetColour(0), c3 = part.GetColour(3);
    EXPECT_EQ(c0.a, 1.0f);
    EXPECT_EQ(c0.r, c3.r) << "one colour for the quad";
    EXPECT_EQ(c0.b, c3.b);

    const HvPlane plane{0, 0, 1, 0};
    door.SetFace(0, 0, 0, 1, 2, 0, 1, 2, plane);
    door.SetFace(0, 1, 0, 2, 3, 0, 2, 3, plane);
    door.SetFace(0, 7, 0, 1, 2, 0, 1, 2, plane); // no such face: nothing
    // Only vertices 0 to 3 exist, so the 9 makes the whole call void: face 1 keeps the corners 0,
    // 2, 3 set before, as the next check shows.
    door.SetFace(0, 1, 0, 9, 3, 0, 2, 3, plane); // no such vertex: nothing
    EXPECT_EQ(part.Faces()[1].corner[1], 2u);
    EXPECT_EQ(part.GetPositionIndex(3), 3u);
    EXPECT_EQ(part.GetVertexIndex(3), 3u);
    door.EndGeometry();
    // Half the diagonal of the 4 by 4 quad is about 2.83, so a radius above 2 shows that the
    // bounds were computed from the positions set in between.
    EXPECT_GT(g->localSphere.radius, 2.0f) << "bounds over the quad";

    // A failed placement keeps the geometry in the interface, so the next call can still put it
    // into a room that exists.
    EXPECT_EQ(door.AddGeometryToRoom(5), nullptr) << "no such room";
    HvSceneNode* placed = door.AddGeometryToRoom(1);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetRoom(), second);
    ASSERT_NE(placed->GetNode(), nullptr);
    // The geometry is not placed by itself: the scene node gets a group whose single child is the
    // built geometry.
    EXPECT_EQ(OnlyGeometryChild(*placed->GetNode()), g);
    EXPECT_EQ(door.GetBuildGeometry(), nullptr) << "handed over";
    EXPECT_EQ(door.AddGeometryToRoom(1), nullptr) << "nothing to add twice";
}

TEST_F(SceneInterfaceBuild, AnUnplacedGeometryIsGivenBackByTheNextBegin)
{
    door.BeginGeometry(3, 1);
    ASSERT_NE(door.GetBuildGeometry(), nullptr);
    EXPECT_EQ(cache.CreatedCount(), 1);
    // The interface holds one unplaced geometry at a time. Beginning again gives the old one back
    // first, so the count stays at 1 and does not rise to 2.
    door.BeginGeometry(3, 1);
    EXPECT_EQ(cache.CreatedCount(), 1) << "the first went back to the cache";
    {
        HvSceneInterface other;
        // A second interface has its own build geometry, so the first one's is left alone and the
        // count rises to 2 until this block ends.
        other.BeginGeometry(2, 0);
        EXPECT_EQ(cache.CreatedCount(), 2);
    }
    EXPECT_EQ(cache.CreatedCount(), 1) << "the destructor gave its node back";
    // A negative vertex count builds nothing, but the previous geometry is still given back first,
    // which brings the count to 0.
    door.BeginGeometry(-1, 0);
    EXPECT_EQ(door.GetBuildGeometry(), nullptr);
    EXPECT_EQ(cache.CreatedCount(), 0);
    const HvSceneInterface::QuadCorner none[4];
    door.SetQuad(0, none);
    door.EndGeometry();
    EXPECT_EQ(door.AddGeometryToRoom(0), nullptr); // each step harmless without a node
}
