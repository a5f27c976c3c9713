// The scene interface's services over the render scene and models, and the
// render scene's scene-wide lighting tasks and batch choice.
#include "scene/HvSceneInterface.h"

#include "LogCapture.h"
#include "RoomTestSupport.h"
#include "foundation/HvRay.h"
#include "render/device/HvMeshBatch.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "scene/rooms/HvSimpleSky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A render-state set that is one word; sets with equal words are equal.
class WordSet : public HvRenderStateSetBase {
public:
    explicit WordSet(uint32_t w) : word(w) {}
    // A set of another class fails the cast and so is unequal, whatever it holds.
    bool Equals(const HvRenderStateSetBase& other) const override
    {
        const auto* o = dynamic_cast<const WordSet*>(&other);
        return o && o->word == word;
    }
    // The copy is a new object that compares equal to this one and belongs to the caller.
    HvRenderStateSetBase* Clone() const override { return new WordSet(word); }
    // The remaining overrides do nothing and are there to make the class concrete; batch choice is
    // tested through Equals alone.
    HvRenderState* FindState(uint32_t) const override { return nullptr; }
    void AddState(HvRenderState*) override {}
    void RemoveKind(uint32_t) override {}
    void RemoveState(HvRenderState*) override {}
    void Clear() override {}
    HvRenderState* GetResolved(uint32_t) const override { return nullptr; }
    void SetResolved(uint32_t, HvRenderState*) override {}
    void Apply() override {}
    void Resolve() override {}
    uint32_t word;
};

// Gives each test a fresh scene and makes it the current one, because the interface's scene
// operations take no scene argument and work on HvScene::Current().
class CurrentScene : public ::testing::Test {
protected:
    void SetUp() override { HvScene::SetCurrent(scene); }
    void TearDown() override
    {
        // Deletes the current scene and not the member, so a test that has already destroyed it
        // leaves null here and the delete does nothing.
        delete HvScene::Current();
        HvScene::SetCurrent(nullptr);
    }
    // A portal in the plane x = at between two rooms.
    HvPortal* Door(HvRoom* a, HvRoom* b, float at)
    {
        // The corners go round a 2 by 2 square centred on the x axis, and the first three are
        // enough to fix its plane.
        HvPortal* p = scene->CreatePortal();
        p->corners[0] = HvVector3(at, -1, -1);
        p->corners[1] = HvVector3(at, 1, -1);
        p->corners[2] = HvVector3(at, 1, 1);
        p->corners[3] = HvVector3(at, -1, 1);
        p->plane.FromPoints(p->corners[0], p->corners[1], p->corners[2]);
        // Edge planes and bounds are derived data, so they are computed after the corners and the
        // plane are set.
        p->ComputeEdgePlanes();
        p->ComputeBounds();
        p->roomA = a;
        p->roomB = b;
        // Both rooms list the portal, so it can be found from either side whichever room was
        // passed first.
        a->AddPortal(p);
        b->AddPortal(p);
        return p;
    }
    // A raw pointer, because DestroyScene may delete the scene in mid-test. A test that does so
    // must also null this member.
    HvScene* scene = new HvScene;
    HvSceneInterface door;
};

// Keeps the visited points in the order they arrive, so a test can check the order as well as the
// number.
struct Points : HvPointVisitor {
    void Point(const HvVector3& p) override { seen.push_back(p); }
    std::vector<HvVector3> seen;
};

// The light starts disabled so that a later enable shows. It belongs to the caller until it is
// added to a tree.
HvLight* Lamp(uint32_t type)
{
    auto* l = new HvLight;
    l->lightType = type;
    l->enabled = 0;
    return l;
}

} // namespace

TEST(HvSceneInterfaceHooks, LineOfSightHookAnswersTheStaticLightingsOcclusionTest)
{
    HvSceneInterface door;
    // Static so that the lambda can write to it without a capture.
    static HvVector3 askedFrom;
    // The hook and the occlusion test have opposite senses and argument orders. The hook takes the
    // light first and answers "the line is clear"; the test takes the node first and answers
    // "blocked". Node x = 1 gives 1 < 5, clear, so the test says false; x = 7 gives blocked, so it
    // says true.
    door.SetLightLineOfSightHook([](const HvVector3& light, const HvVector3& node, HvSceneNode*) {
        askedFrom = light;
        return node.x < 5; // the line reaches nodes short of x = 5
    });
    // Setting the hook fills a static of HvSceneNode that all scene nodes share, so it must be set
    // back to null, as below, or it would stay in force for later tests.
    ASSERT_NE(HvSceneNode::sOcclusionTest, nullptr);
    EXPECT_FALSE(HvSceneNode::sOcclusionTest(HvVector3(1, 0, 0), HvVector3(0, 0, 9), nullptr));
    EXPECT_EQ(askedFrom.z, 9.0f) << "the light's point goes first";
    EXPECT_TRUE(HvSceneNode::sOcclusionTest(HvVector3(7, 0, 0), HvVector3(0, 0, 9), nullptr)) << "blocked";
    door.SetLightLineOfSightHook(nullptr);
    EXPECT_EQ(HvSceneNode::sOcclusionTest, nullptr);

    door.SetPortalCreatedHook([](const HvString&, HvPortal*) {});
    door.SetCollisionModelDeleteHook([](void*) {});
    // A hook that was set can be read back from the interface's table, and one never set stays
    // null.
    EXPECT_NE(door.GetHooks().portalCreated, nullptr);
    EXPECT_NE(door.GetHooks().modelDelete, nullptr);
    EXPECT_EQ(door.GetHooks().builder, nullptr);
}

TEST(HvSceneInterfaceFrames, RayToTheNodeAndBackIsTheSameRay)
{
    HvSceneInterface door;
    // Shrinking, unit, enlarging and mirroring scales. The way back must undo each, including the
    // sign of the negative one.
    const float scales[] = {0.25f, 1.0f, 3.0f, -2.0f};
    for (float scale : scales) {
        HvTransformNode node;
        node.worldPosition = HvVector3(4, -2, 7);
        node.worldRotation.RotateAxisAngle(HvVector3(0.3f, 0.8f, 0.52f), 1.1f);
        node.worldScale = scale;
        // The direction has unit length (0.36 + 0.64 = 1), which the length check at the end of
        // the loop relies on.
        const HvRay ray(HvVector3(1, 2, 3), HvVector3(0, 0.6f, 0.8f));
        HvRay local;
        door.WorldToLocalRay(local, &node, ray);
        // LocalToWorldRay changes its arguments in place, so it gets copies and the local ray
        // stays intact for the length check.
        HvVector3 p = local.origin, d = local.direction;
        door.LocalToWorldRay(&node, p, d);
        for (int k = 0; k < 3; ++k) {
            // Walks x, y and z as three consecutive floats starting at x, which relies on the
            // vector's layout.
            EXPECT_NEAR((&p.x)[k], (&ray.origin.x)[k], 1e-4f) << scale;
            EXPECT_NEAR((&d.x)[k], (&ray.direction.x)[k], 1e-5f) << scale;
        }
        EXPECT_NEAR(std::sqrt(local.direction.Dot(local.direction)), 1.0f, 1e-5f) << "directions are not scaled";
    }
    // By hand: a node at (10, 0, 0) turned 90° about Z and doubled.
    HvTransformNode node;
    node.worldPosition = HvVector3(10, 0, 0);
    node.worldRotation = HvMatrix3(0, -1, 0, 1, 0, 0, 0, 0, 1); // R·(1,0,0) = (0,1,0)
    node.worldScale = 2.0f;
    HvVector3 a(10, 4, 0), b(12, 0, 6);
    // Each point loses the node's position, is turned by the inverse rotation and divided by the
    // scale. a: (0, 4, 0) turns to (4, 0, 0) and halves to (2, 0, 0). b: (2, 0, 6) turns to (0,
    // -2, 6) and halves to (0, -1, 3).
    door.WorldToLocalPoints(&node, a, b);
    EXPECT_NEAR(a.x, 2.0f, 1e-6f);
    EXPECT_NEAR(a.y, 0.0f, 1e-6f);
    EXPECT_NEAR(b.y, -1.0f, 1e-6f);
    EXPECT_NEAR(b.z, 3.0f, 1e-6f);
}

TEST(HvSceneInterfaceTrees, LightsGroupsAndMarkersOfAnObjectsTree)
{
    HvSceneInterface door;
    HvNode root;
    // The result tells whether the tree held a light at all, so a tree without one answers false.
    EXPECT_FALSE(door.SetLightNodesEnabled(root.AsInterface(), true)) << "no render lights";

    auto* group = new HvNode;
    auto* inner = new HvNode;
    // The types decide the room list further down: 3 and 4 go to lightNodes, 8 to
    // specialLightNodes.
    HvLight* lamp = Lamp(3);
    HvLight* special = Lamp(8);
    HvLight* deep = Lamp(4);
    root.AddChild(lamp);
    root.AddChild(group);
    group->AddChild(special);
    group->AddChild(inner);
    inner->AddChild(deep);
    EXPECT_TRUE(door.SetLightNodesEnabled(root.AsInterface(), true));
    EXPECT_EQ(lamp->enabled + special->enabled + deep->enabled, 3) << "walked into every group";

    // Root's direct children are a light and one group. The inner group lies a level deeper and is
    // not counted.
    EXPECT_EQ(door.CountGroupChildren(root.AsInterface()), 1);
    HvArray<HvNodeInterface*> groups{1};
    door.CollectGroupChildren(root.AsInterface(), groups);
    ASSERT_EQ(groups.Count(), 1) << "no deeper than the direct children";
    EXPECT_EQ(groups[0], group->AsInterface());

    HvRoom room;
    // Walks the whole tree depth first and sorts the lights by type, so lamp comes before deep in
    // one list while special, met between them, goes to the other.
    door.RegisterLightNodes(root.AsInterface(), &room);
    ASSERT_EQ(room.lightNodes.Count(), 2);
    EXPECT_EQ(room.lightNodes[0], lamp);
    EXPECT_EQ(room.lightNodes[1], deep);
    ASSERT_EQ(room.specialLightNodes.Count(), 1);
    EXPECT_EQ(room.specialLightNodes[0], special);
    // Walks the same tree again and takes its lights out of both lists.
    door.UnregisterLightNodes(root.AsInterface(), &room);
    EXPECT_EQ(room.lightNodes.Count() + room.specialLightNodes.Count(), 0);

    // Two geometry nodes carry "seat": the one met first depth first wins.
    HvGeometryNode* inGroup = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    HvGeometryNode* later = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    // One locator serves for both nodes. Append stores a copy, so changing the position afterwards
    // does not move the marker already added.
    HvNamedLocator seat;
    seat.name = "seat";
    seat.position = HvVector3(1, 2, 3);
    inGroup->locators.Append(seat);
    seat.position = HvVector3(9, 9, 9);
    later->locators.Append(seat);
    // This puts inGroup three levels down, but under a child of root that stands before later. A
    // search level by level would find later first.
    inner->AddChild(inGroup);
    root.AddChild(later);
    HvNodeInterface* owner = nullptr;
    HvVector3 at;
    HvQuaternion turn;
    ASSERT_TRUE(door.FindMarker(root.AsInterface(), HvString("seat"), owner, at, turn));
    // The owner handed back is the node that holds the geometry, not the geometry node that
    // carries the marker.
    EXPECT_EQ(owner, inner->AsInterface());
    EXPECT_EQ(at.x, 1.0f);
    HvVector3 untouched(5, 5, 5);
    // A failed search must leave the caller's position as it was, so callers can preset a
    // fallback.
    EXPECT_FALSE(door.FindMarker(root.AsInterface(), HvString("door"), owner, untouched, turn));
    EXPECT_EQ(untouched.x, 5.0f);
    EXPECT_EQ(door.GetMarkerCount(later), 1);
    // This form looks in the one geometry node it is given, so it finds the marker the tree search
    // passed over.
    EXPECT_TRUE(door.FindMarkerPosition(later, HvString("seat"), at));
    EXPECT_EQ(at.x, 9.0f);
    // The geometry nodes are detached before deletion so that the tree does not keep pointers to
    // them.
    inner->RemoveChild(inGroup);
    root.RemoveChild(later);
    delete inGroup;
    delete later;
}

TEST_F(CurrentScene, SceneNodesRoomsAndTheScenesLifetime)
{
    HvRoom* room = scene->CreateRoom();
    HvSceneNode* a = door.CreateSceneNode();
    HvSceneNode* b = door.CreateSceneNode();
    HvSceneNode* c = door.CreateSceneNode();
    ASSERT_EQ(scene->sceneNodes.Count(), 3);
    // A node the scene did not create, and on the stack: it must be ignored, since deleting it
    // would be fatal.
    HvSceneNode stranger;
    door.DestroySceneNode(&stranger);
    EXPECT_EQ(scene->sceneNodes.Count(), 3);
    // The list closes the gap with its last entry, so [a, b, c] becomes [c, b]. Neither the order
    // nor an index survives a removal.
    door.DestroySceneNode(a);
    ASSERT_EQ(scene->sceneNodes.Count(), 2);
    EXPECT_EQ(scene->sceneNodes[0], c) << "the last entry takes its place";
    EXPECT_EQ(scene->sceneNodes[1], b);

    ASSERT_TRUE(door.AreRoomLightsOn(room));
    door.SetRoomLightsOn(room, true);
    EXPECT_FALSE(room->relightPending) << "already on: nothing";
    // A real change of the switch marks the room for relighting, where setting the same state
    // again did not.
    door.SetRoomLightsOn(room, false);
    EXPECT_FALSE(door.AreRoomLightsOn(room));
    EXPECT_TRUE(room->relightPending);

    HvPortal* p = Door(room, scene->CreateRoom(), 3);
    room->geometry = roomtest::MakeGeometry({{HvVector3(1, 1, 1), HvVector3(0, 0, 1)}});
    Points points;
    // One vertex of the geometry and then the portal's four corners make five points, the
    // geometry's first.
    door.VisitRoomPoints(room, points);
    ASSERT_EQ(points.seen.size(), 5u);
    EXPECT_EQ(points.seen[0].x, 1.0f);
    EXPECT_EQ(points.seen[1].x, p->corners[0].x);
    // The test deletes the geometry itself and clears the pointer before the scene goes, so the
    // room is not left pointing at freed memory.
    delete room->geometry;
    room->geometry = nullptr;

    door.DestroyScene();
    EXPECT_EQ(HvScene::Current(), nullptr);
    // The interface has deleted the scene, so the member would dangle. TearDown finds no current
    // scene and has nothing left to delete.
    scene = nullptr;
    door.RelightAllRooms(); // no scene: nothing
    EXPECT_EQ(door.CreateSceneNode(), nullptr);
}

TEST_F(CurrentScene, OutdoorColoursScaleAndClampPerChannel)
{
    HvRoom* outdoor = scene->CreateRoom();
    HvRoom* indoor = scene->CreateRoom();
    outdoor->geometry = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}, {HvVector3(), HvVector3(0, 0, 1)}});
    indoor->geometry = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    // The rooms' geometry differs in name, "1yard" against "2hall", and the first room alone is
    // recoloured.
    outdoor->geometry->name = "1yard";
    indoor->geometry->name = "2hall";
    HvMeshPart& o = *outdoor->geometry->parts[0];
    o.SetColour(0, HvVertexColour{0.5f, 0.25f, 1.0f, 1.0f});
    o.SetColour(1, HvVertexColour{1.5f, 0.8f, 0.1f, 0.5f}); // red past 1.0
    // An arbitrary packed value that must come through the scaling bit for bit.
    indoor->geometry->parts[0]->SetPackedColour(0, 0x12345678u);
    // Cleared so that the check below can see the scaling set it.
    scene->restorePending = false;
    door.ScaleOutdoorVertexColours(1.0f);
    // Packed as alpha, red, green, blue from the top byte, each channel times 255 and rounded: 0.5
    // gives 127.5 and so 0x80, 0.25 gives 63.75 and so 0x40.
    EXPECT_EQ(o.GetPackedColour(0), 0xFF8040FFu);
    // Red 1.5 is cut to 0xFF, green 0.8 gives 204 (0xCC), blue 0.1 gives 25.5 and so 0x1A. Without
    // the cut, red would spill into the alpha byte, which stays 0x80 for 0.5.
    EXPECT_EQ(o.GetPackedColour(1), 0x80FFCC1Au) << "red clamps at 255 and leaves alpha alone";
    EXPECT_EQ(indoor->geometry->parts[0]->GetPackedColour(0), 0x12345678u);
    EXPECT_TRUE(scene->restorePending);
    door.ScaleOutdoorVertexColours(4.0f);
    // Times 4 the channels 0.5, 0.25 and 1.0 become 2, 1 and 4, so all three end at 255.
    EXPECT_EQ(o.GetPackedColour(0), 0xFFFFFFFFu);
    delete outdoor->geometry;
    delete indoor->geometry;
    outdoor->geometry = indoor->geometry = nullptr;
}

namespace {

// A model cache that makes "dome.qob": one geometry node of two vertices.
class DomeCache : public HvModelCache {
public:
    // Any other name returns null, which is how the test brings about a failed load.
    HvGeometryNode* LoadFile(const HvString& name, int32_t) override
    {
        if (!(name == HvString("dome.qob"))) return nullptr;
        HvGeometryNode* g = roomtest::MakeGeometry({{HvVector3(0, 0, 5), HvVector3(0, 0, -1)},
                                                    {HvVector3(1, 0, 5), HvVector3(0, 0, -1)}});
        g->name = name;
        return g;
    }
};

} // namespace

TEST_F(CurrentScene, PlainSkyReplacesTheOldAndIsDroppedWhenItsModelFailsToLoad)
{
    DomeCache cache;
    // The sky gets its model through the published cache, so this comes before the first
    // CreateSimpleSky.
    HvModelCache::Publish(&cache);
    ASSERT_TRUE(door.CreateSimpleSky(HvString("dome.qob")));
    auto* sky = dynamic_cast<HvSimpleSky*>(scene->sky);
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(sky->model, nullptr);
    // Reads the second vertex, to show that the whitening goes past the first. A sum of 4 stands
    // for four channels at 1.0.
    const HvVertexColour c = sky->model->parts[0]->GetColour(1);
    EXPECT_EQ(c.r + c.g + c.b + c.a, 4.0f) << "the model's colours become white";
    // The model also hangs in the sky's own node tree, where a recursive search finds it.
    EXPECT_EQ(sky->FindFirstGeometry(true), sky->model);

    // The new sky takes the scene's place only once its model has loaded, so the old pointer is
    // still good here.
    EXPECT_FALSE(door.CreateSimpleSky(HvString("nowhere.qob")));
    EXPECT_EQ(scene->sky, sky) << "a failed load leaves the scene's sky";
    // A success replaces the old sky, so the pointer held above is not used from here on.
    ASSERT_TRUE(door.CreateSimpleSky(HvString("dome.qob")));
    EXPECT_NE(scene->sky, nullptr);

    // SetCurrent changes the pointer without deleting the scene, which is why the same scene can
    // be put back below.
    HvScene::SetCurrent(nullptr);
    EXPECT_FALSE(door.CreateSimpleSky(HvString("dome.qob"))) << "no scene";
    HvScene::SetCurrent(scene);
    // The cache is a local and is gone before TearDown deletes the scene, so the sky cannot be
    // left for the scene to drop.
    scene->SetSky(nullptr); // gives the model back while the cache lives
    HvModelCache::Publish(nullptr);
}

TEST_F(CurrentScene, LightsSpreadOnePortalStepAndSunsStayHome)
{
    LogCapture log;
    HvRoom* a = scene->CreateRoom();
    HvRoom* b = scene->CreateRoom();
    HvRoom* c = scene->CreateRoom();
    HvRoom* d = scene->CreateRoom();
    // The rooms lie in a row c, a, b, d with doors at x = -2, 2 and 6. In the second call a is the
    // portal's second room, so the spread has to work from either side.
    Door(a, b, 2);
    Door(c, a, -2);
    Door(b, d, 6);
    HvSceneLight* lamp = scene->CreateLight(); // touches both of a's doors
    lamp->type = HvSceneLight::kPoint;
    lamp->SetRange(3);
    a->AddLight(lamp, true);
    HvSceneLight* sun = scene->CreateLight();
    sun->type = HvSceneLight::kSun;
    // The range reaches well past the doors, so it is the sun's type and not its distance that
    // keeps it out of b and c.
    sun->SetRange(100);
    a->AddLight(sun, true);
    // The neighbours list the lamp as well, but its ownerRoom stays the room it was first added
    // to.
    scene->SpreadLightsThroughPortals();
    ASSERT_EQ(b->lights.Count(), 1);
    EXPECT_EQ(b->lights[0], lamp);
    ASSERT_EQ(c->lights.Count(), 1);
    EXPECT_EQ(d->lights.Count(), 0) << "one step only";
    EXPECT_EQ(lamp->ownerRoom, a);

    a->geometry = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    a->geometry->name = "hall";
    HvSceneLight* second = scene->CreateLight();
    second->type = HvSceneLight::kSun;
    // A switched-off sun still counts: the message below reports two.
    second->enabled = 0;
    a->AddLight(second, true);
    scene->CheckSunLights();
    // The whole log is compared, so the rooms without suns must add no line. The room is named
    // after its geometry.
    EXPECT_EQ(LogCapture::Text(), "Room hall has 2 sun lights, and there should only be one.\n");
    delete a->geometry;
    a->geometry = nullptr;
}

TEST_F(CurrentScene, DynamicLightingFollowsThePreLitFlagOfTheDescendants)
{
    HvSceneNode* plain = scene->CreateSceneNode();
    HvSceneNode* prelit = scene->CreateSceneNode();
    HvSceneNode* empty = scene->CreateSceneNode();
    HvGeometryNode* g1 = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    HvGeometryNode* g2 = roomtest::MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    // The flag is the one difference between the two geometry nodes, and a set flag turns dynamic
    // lighting off for the scene node above it.
    g2->preLit = 1;
    plain->SetNode(new HvNode);
    plain->GetNode()->AddChild(g1);
    prelit->SetNode(new HvNode);
    auto* group = new HvNode;
    prelit->GetNode()->AddChild(group);
    group->AddChild(g2); // deep down
    // Set beforehand to show that a scene node without a tree keeps its value.
    empty->dynamicallyLit = 1;
    door.UpdateDynamicLighting();
    EXPECT_EQ(plain->dynamicallyLit, 1);
    EXPECT_EQ(prelit->dynamicallyLit, 0);
    EXPECT_EQ(empty->dynamicallyLit, 1) << "no node: left alone";
    // The tree nodes stay with their scene nodes; the geometry is detached because the test
    // deletes it.
    plain->GetNode()->RemoveChild(g1);
    group->RemoveChild(g2);
    delete g1;
    delete g2;
}

TEST_F(CurrentScene, EqualStatesShareABatchOnlyWithTheSameVertexKind)
{
    // Two separate objects with the same word, so a match has to come from Equals and not from the
    // address.
    WordSet first(7), equal(7), other(9);
    HvMeshBatch* batch = scene->CreateBatch(&first, 1);
    ASSERT_NE(batch, nullptr);
    // The gap limits a new batch starts with.
    EXPECT_EQ(batch->gapVertexLimit, 300);
    EXPECT_EQ(batch->gapTriangleLimit, 100);
    EXPECT_EQ(scene->FindBatch(&equal, 1), batch);
    // An equal state is not enough: the second argument must match the batch's as well.
    EXPECT_EQ(scene->FindBatch(&equal, 0), nullptr);
    EXPECT_EQ(scene->FindBatch(&other, 1), nullptr);
    // This batch is made after the look-ups above because it would accept any state asked for with
    // kind 0.
    HvMeshBatch* open = scene->CreateBatch(nullptr, 0);
    EXPECT_EQ(scene->FindBatch(&other, 0), open) << "a batch without a state takes the first asked for";
    // The look-up changes the batch: it takes over the pointer itself, not a clone, and is no
    // longer open to other states.
    EXPECT_EQ(open->renderState, &other);
}
