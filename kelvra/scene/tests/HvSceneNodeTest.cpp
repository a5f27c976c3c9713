/*
 * Drives scene nodes through placement, room membership, name streaming, drawing and vertex
 * lighting, and reads the outcome from what hangs below them. A test gives a node its tree with
 * SetNode; a probe in that tree records what Draw hands down, while lighting is read back as the
 * colour of vertex 0. Tests about rooms create both rooms and scene nodes through an HvScene.
 * Geometry and attachments that a test frees itself are first taken out of the tree, so the
 * closing lines of those tests must keep their order.
 */
#include "scene/rooms/HvSceneNode.h"

#include "scene/camera/HvCamera.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/lights/HvLight.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

#include "RoomTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>
#include <sstream>

using roomtest::Colour;
using roomtest::MakeGeometry;

namespace {

// Records what the camera looked like while the node was drawn.
class ProbeNode : public HvNode {
public:
    // Copies the camera's values instead of keeping the pointer, because Draw has put the camera
    // back by the time a test looks.
    void Render(HvCamera* camera, int32_t flags) override
    {
        ++draws;
        seenPosition = camera->worldPosition;
        seenForward = camera->forward;
        seenFlags = flags;
    }
    int draws = 0;
    HvVector3 seenPosition, seenForward;
    // Starts at a value the drawing test does not expect, so a Render that never ran cannot pass
    // for one that did.
    int32_t seenFlags = -1;
};

// Compares by component with a tolerance, since a turn by kQuarter goes through rounded sines and
// cosines and need not land on whole numbers.
void ExpectNear(const HvVector3& v, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// A quarter turn in radians, about 1.5708.
const float kQuarter = 3.1415927f / 2;

} // namespace

TEST(HvSceneNode, NewObjectDefaults)
{
    HvSceneNode n;
    EXPECT_STREQ(n.name.CStr(), "Unnamed");
    EXPECT_EQ(n.GetPlacementType(), 2u);
    EXPECT_FALSE(n.IsOwnFrame());
    EXPECT_EQ(n.visitStamp, 0xFF000000u);
    EXPECT_EQ(n.enabled, 1);
    EXPECT_EQ(n.collectWhenVisible, 1u);
    EXPECT_EQ(n.GetScale(), 1.0f);
    EXPECT_EQ(n.GetRotation().w, 1.0f);
    EXPECT_EQ(n.GetNode(), nullptr);
    EXPECT_EQ(n.GetNodeInterface(), nullptr);
    EXPECT_EQ(n.GetRoomGeometry(), nullptr);
    EXPECT_FALSE(n.IsVisited());
    n.Hide(); // without a node: nothing
    n.SetPlacementType(0);
    EXPECT_TRUE(n.IsOwnFrame());
}

TEST(HvSceneNode, VisitedOnlyInTheCurrentPassOfItsRoomsScene)
{
    HvScene scene;
    HvRoom* room = scene.CreateRoom();
    HvSceneNode* n = scene.CreateSceneNode();
    EXPECT_FALSE(n->IsVisited());
    n->SetRoom(room);
    EXPECT_FALSE(n->IsVisited()) << "stamp 0xFF000000 matches no pass";
    // A visit is nothing but two equal stamps: both at 12 count as visited, and raising the
    // scene's to 13 ends that without touching the node.
    scene.visitStamp = 12;
    n->visitStamp = 12;
    EXPECT_TRUE(n->IsVisited());
    scene.visitStamp = 13;
    EXPECT_FALSE(n->IsVisited());
}

TEST(HvSceneNode, SetRoomMovesBetweenRoomsAndReattachesToTheSameRoom)
{
    HvScene scene;
    HvRoom* first = scene.CreateRoom();
    HvRoom* second = scene.CreateRoom();
    EXPECT_EQ(second->index, 1);
    HvSceneNode* a = scene.CreateSceneNode();
    HvSceneNode* b = scene.CreateSceneNode();
    a->SetRoom(first);
    b->SetRoom(first);
    a->SetRoom(first); // detached and appended again: now after b
    // Asserted, not just expected, because the next line dereferences Begin and needs an element
    // there.
    ASSERT_EQ(first->objects.Count(), 2);
    EXPECT_EQ(*first->objects.Begin(), b);
    a->SetRoom(second);
    EXPECT_EQ(first->objects.Count(), 1);
    EXPECT_EQ(second->objects.Count(), 1);
    EXPECT_EQ(a->GetRoom(), second);
    // Null is a valid room: the node leaves its old room's list and joins no other.
    a->SetRoom(nullptr);
    EXPECT_EQ(second->objects.Count(), 0);
    EXPECT_EQ(a->GetRoom(), nullptr);
}

TEST(HvSceneNode, NodeInterfaceHideShowAndName)
{
    HvSceneNode n;
    auto* node = new HvNode;
    n.SetNode(node);
    EXPECT_EQ(n.GetNodeInterface(), node->AsInterface());
    n.Hide();
    EXPECT_TRUE(node->IsHidden());
    n.Show();
    EXPECT_FALSE(node->IsHidden());

    n.SetName(HvString("Crate_02"));
    std::ostringstream out;
    n.WriteName(out);
    HvSceneNode back;
    std::istringstream in(out.str());
    EXPECT_TRUE(back.ReadName(in));
    EXPECT_STREQ(back.name.CStr(), "Crate_02");
    // The name alone has 8 characters, so 6 bytes cannot hold it whatever else the stored form
    // contains. ReadName must not touch the name before all of it has arrived.
    std::istringstream shortStream(out.str().substr(0, 6));
    EXPECT_FALSE(back.ReadName(shortStream));
    EXPECT_STREQ(back.name.CStr(), "Crate_02") << "a short stream keeps the name";
}

TEST(HvSceneNode, DrawInItsOwnFrameMovesTheCameraAndLeavesItExactlyAsItWas)
{
    HvCamera camera;
    camera.localPosition = HvVector3(0, 0, 0);
    camera.localUp = HvVector3(0, 0, 1);
    camera.UpdateTransform();
    // Draw changes the camera in place, so the matrices are copied out here for the comparison
    // afterwards.
    float view[16], projection[16];
    std::memcpy(view, camera.viewMatrix, sizeof view);
    std::memcpy(projection, camera.projectionMatrix, sizeof projection);
    const HvVector3 position = camera.worldPosition, forward = camera.forward, up = camera.up;

    HvSceneNode n;
    auto* probe = new ProbeNode;
    n.SetNode(probe);
    n.SetPlacementType(0);
    // Seen from the node, a camera at the origin is at (-10, 0, 0). Undoing the quarter turn about
    // Z, which is a turn by -90 degrees, takes that to (0, 10, 0) and takes a view along +X to -Y.
    n.SetPosition(HvVector3(10, 0, 0));
    n.SetRotation(HvQuaternion(HvVector3(0, 0, 1), kQuarter));
    EXPECT_TRUE(n.Draw(camera, nullptr));
    ASSERT_EQ(probe->draws, 1);
    EXPECT_EQ(probe->seenFlags, 1);
    // In the object's frame the camera stands at (0, 10, 0) and looks along -Y.
    ExpectNear(probe->seenPosition, 0, 10, 0);
    ExpectNear(probe->seenForward, 0, -1, 0);

    // Compared byte for byte: a camera moved back by inverse arithmetic, with a rounding error in
    // the last digit, would fail here.
    EXPECT_EQ(std::memcmp(view, camera.viewMatrix, sizeof view), 0);
    EXPECT_EQ(std::memcmp(projection, camera.projectionMatrix, sizeof projection), 0);
    EXPECT_EQ(camera.worldPosition, position);
    EXPECT_EQ(camera.forward, forward);
    EXPECT_EQ(camera.up, up);
}

TEST(HvSceneNode, PlacementTwoPushesTheTransformAndOneDrawsTheNodeAsItStands)
{
    HvCamera camera;
    camera.UpdateTransform();
    HvSceneNode n;
    auto* probe = new ProbeNode;
    n.SetNode(probe);
    n.SetPosition(HvVector3(1, 2, 3));
    n.SetScale(2.0f);
    // The placement is still the default 2, so Draw hands position and scale to the node and,
    // unlike placement 0, leaves the camera where it is.
    n.Draw(camera, nullptr);
    EXPECT_EQ(probe->localPosition, HvVector3(1, 2, 3));
    EXPECT_EQ(probe->worldScale, 2.0f);
    ExpectNear(probe->seenPosition, 0, 0, 0);

    n.SetPlacementType(1);
    n.SetPosition(HvVector3(7, 7, 7));
    n.Draw(camera, nullptr);
    EXPECT_EQ(probe->localPosition, HvVector3(1, 2, 3)) << "not pushed";
    EXPECT_EQ(probe->draws, 2);
}

TEST(HvSceneNode, LightInItsOwnFrameReachesByTheScaledRange)
{
    // The light stands straight above the object at height z. Its range of 10 over the scale 2
    // gives 5, and the height is compared undivided: 3 is within reach, 6 is not. The second
    // height is the telling one, as the unscaled range would still cover it.
    for (float z : {3.0f, 6.0f}) {
        HvSceneNode n;
        auto* root = new HvNode;
        HvGeometryNode* g = MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
        root->children.Append(g);
        n.SetNode(root);
        n.SetPlacementType(0);
        n.SetPosition(HvVector3(10, 0, 0));
        n.SetRotation(HvQuaternion(HvVector3(0, 0, 1), kQuarter));
        n.SetScale(2.0f);

        HvSceneLight l;
        l.type = HvSceneLight::kPoint;
        l.position = HvVector3(10, 0, z);
        l.SetRange(10.0f); // 5 in the object's frame
        l.useInnerRadius = 0;
        n.ApplyLight(l, true);
        EXPECT_EQ(Colour(*g, 0).r, z < 5 ? 1.0f : 0.0f) << z;
        // The conversion to the object's frame must not stick to the caller's light, which is
        // applied a second time below.
        EXPECT_EQ(l.range, 10.0f);
        EXPECT_EQ(l.position, HvVector3(10, 0, z));

        n.enabled = 0; // a disabled object is not lit
        // Cleared so that the 1.0 left by the first call at height 3 cannot be taken for new
        // light.
        g->parts[0]->SetColour(0, HvVertexColour{0, 0, 0, 0});
        n.ApplyLight(l, true);
        EXPECT_EQ(Colour(*g, 0).r, 0.0f);
        // The list lets go of g before it is deleted, so the root keeps no pointer to freed
        // geometry.
        root->children.SetSize(0);
        delete g;
    }
}

TEST(HvSceneNode, ExcludedGeometryIsNeitherLitNorStartedByTheLightingSteps)
{
    HvSceneNode n;
    auto* root = new HvNode;
    auto* group = new HvNode;
    HvGeometryNode* lit = MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    HvGeometryNode* own = MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    own->excludedFromStaticLighting = 1;
    group->children.Append(lit);
    root->children.Append(group);
    root->children.Append(own);
    n.SetNode(root);
    // The included geometry starts from 0.25 here and gains the ambient 0.5, which makes 0.75. The
    // excluded one staying at 0 shows that this step passes it over too, not just ApplyLight.
    n.BeginLighting(HvVertexColour{0.25f, 0.25f, 0.25f, 1});
    HvSceneLight ambient;
    ambient.type = HvSceneLight::kAmbient;
    ambient.colour = HvColor{0.5f, 0.5f, 0.5f, 0};
    n.ApplyLight(ambient, true);
    n.FinishLighting();
    EXPECT_FLOAT_EQ(Colour(*lit, 0).r, 0.75f) << "found below a group";
    EXPECT_EQ(Colour(*own, 0).r, 0.0f);
    group->children.SetSize(0);
    // Size 1 drops the last child, own, and keeps group, which this test does not delete.
    root->children.SetSize(1);
    delete lit;
    delete own;
}

namespace {

// An attachment whose kind and flag are picked by the test case. It stays owned by the test: the
// node is only given its address.
class FlaggedElement : public HvNodeAttachment {
public:
    FlaggedElement(int32_t k, uint8_t f)
    {
        kind = k;
        flag = f;
    }
    void DetachFrom(HvTransformNode* node) override
    {
        if (node) node->RemoveAttachment(this);
    }
};

// Counts the state values its geometry is given.
class StateNode : public HvNode {
public:
    void SetGeometryStateValue(int32_t value) override { values.push_back(value); }
    // Kept as a list and not as a count, because the order of the values is part of what is
    // checked.
    std::vector<int32_t> values;
};

} // namespace

TEST(HvSceneNode, FlaggedAttachmentIsTheFirstOfKindOneWithItsFlagSet)
{
    struct Case {
        const char* what;
        // Each pair is kind, then flag, in the order of attaching.
        std::vector<std::pair<int32_t, uint8_t>> elements;
        bool expected;
    };
    // The fifth case tells the first of kind 1 from just one of that kind: {2, 1} is passed over,
    // {1, 0} decides and answers false, although {1, 1} follows. The flag 7 in the last case shows
    // that a value other than 1 counts as set.
    const Case cases[] = {
        {"none", {}, false},
        {"kind 1 flagged", {{1, 1}}, true},
        {"kind 1 clear", {{1, 0}}, false},
        {"only other kinds flagged", {{0, 1}, {2, 1}}, false},
        {"the first of kind 1 decides", {{2, 1}, {1, 0}, {1, 1}}, false},
        {"after another kind", {{0, 0}, {1, 7}}, true},
    };
    for (const Case& c : cases) {
        HvSceneNode n;
        EXPECT_FALSE(n.HasFlaggedAttachment()) << "no node";
        auto* root = new HvNode;
        n.SetNode(root);
        // The root holds plain addresses, so each element is allocated by itself; elements stored
        // directly in the vector would move when it grows.
        std::vector<std::unique_ptr<FlaggedElement>> elements;
        for (auto [kind, flag] : c.elements) {
            elements.push_back(std::make_unique<FlaggedElement>(kind, flag));
            root->AddAttachment(elements.back().get());
        }
        EXPECT_EQ(n.HasFlaggedAttachment(), c.expected) << c.what;
        // The vector is declared after n and therefore destroyed before it, so the root must have
        // dropped these addresses by then.
        for (auto& e : elements) root->RemoveAttachment(e.get());
    }
}

TEST(HvSceneNode, ResetNodeStateClearsThenSetsAValueThatIsNotZero)
{
    HvSceneNode n;
    n.ResetNodeState(3); // no node: nothing
    auto* root = new StateNode;
    n.SetNode(root);
    // For 0 the clearing is the whole job and one value arrives. For 5, further down, the 0 comes
    // first and the 5 second.
    n.ResetNodeState(0);
    EXPECT_EQ(root->values, (std::vector<int32_t>{0}));
    root->values.clear();
    n.ResetNodeState(5);
    EXPECT_EQ(root->values, (std::vector<int32_t>{0, 5}));
}

TEST(HvSceneNode, LinkTriangleSetsCornersAndEachVertexsIndexAndNormal)
{
    HvGeometryNode* g = MakeGeometry({{HvVector3(0, 0, 0), HvVector3(0, 0, 1)},
                                      {HvVector3(1, 0, 0), HvVector3(0, 0, 1)},
                                      {HvVector3(0, 1, 0), HvVector3(0, 0, 1)},
                                      {HvVector3(1, 1, 0), HvVector3(0, 0, 1)}});
    // The vertices were made with the normal (0, 0, 1). These three all differ from it, so a
    // normal copied from this list can be told from one left alone.
    g->normals.Append(HvVector3(1, 0, 0));
    g->normals.Append(HvVector3(0, 1, 0));
    g->normals.Append(HvVector3(0, 0, -1));
    HvMeshPart& p = *g->parts[0];
    // Two faces: face 1 takes the successful link, face 0 stays untouched for the failing ones.
    p.Faces().SetSize(2);

    // The normal indices come before the vertex indices. Corner 0 gets vertex 3 with normal 2,
    // corner 1 vertex 1 with normal 0, corner 2 vertex 2 with normal 1; no pair is equal, so
    // swapped lists would show.
    ASSERT_TRUE(HvSceneNode::LinkTriangle(*g, 0, 1, {2, 0, 1}, {3, 1, 2}));
    const HvMeshFace& f = p.Faces()[1];
    EXPECT_EQ(f.corner[0], 3u);
    EXPECT_EQ(f.corner[1], 1u);
    EXPECT_EQ(f.corner[2], 2u);
    const uint32_t vertices[3] = {3, 1, 2}, normals[3] = {2, 0, 1};
    for (int k = 0; k < 3; ++k) {
        const HvMeshVertex& v = p.Vertex(int32_t(vertices[k]));
        EXPECT_EQ(v.index, vertices[k]);
        EXPECT_EQ(v.normalIndex, normals[k]);
        EXPECT_EQ(v.normal, g->normals[int32_t(normals[k])]);
    }
    EXPECT_EQ(p.Vertex(0).normal, HvVector3(0, 0, 1)) << "a vertex the face does not name stays";

    // Out of range anywhere: false, and face 0 keeps its corners.
    struct Bad {
        const char* what;
        int32_t part, face;
        uint32_t n[3], v[3];
    };
    // The valid ranges are part 0, faces 0 to 1, vertices 0 to 3 and normals 0 to 2. Each row
    // steps outside one of them by one.
    const Bad bad[] = {
        {"part", 1, 0, {0, 0, 0}, {0, 1, 2}},      {"negative part", -1, 0, {0, 0, 0}, {0, 1, 2}},
        {"face", 0, 2, {0, 0, 0}, {0, 1, 2}},      {"negative face", 0, -1, {0, 0, 0}, {0, 1, 2}},
        {"vertex", 0, 0, {0, 0, 0}, {0, 1, 4}},    {"normal", 0, 0, {0, 3, 0}, {0, 1, 2}},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(HvSceneNode::LinkTriangle(*g, b.part, b.face, b.n, b.v)) << b.what;
        // Every row names a third vertex other than 0, so a 0 here proves that nothing was written
        // before the check failed.
        EXPECT_EQ(p.Faces()[0].corner[2], 0u) << b.what;
    }
    delete g;
}

TEST(HvSceneNode, SharedModelIsLitWhereTheWalkingGroupHoldsIt)
{
    // One model under two groups, the second 10 units away from the light:
    // lit from the first, it must not keep the first group's place.
    HvGeometryNode* g = MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    g->sharedInstance = 1;
    HvNode nearGroup, farGroup;
    nearGroup.children.Append(g);
    farGroup.children.Append(g);
    farGroup.localPosition = HvVector3(10, 0, 0);
    nearGroup.UpdateTransform();
    farGroup.UpdateTransform();

    HvSceneLight l;
    l.type = HvSceneLight::kPoint;
    l.position = HvVector3(0, 0, 1);
    l.SetRange(4.0f);
    l.useInnerRadius = 0;
    // From this group the vertex is 1 unit from the light, within the range of 4. Under the far
    // group it is about 10 units away, so the second walk must add nothing.
    HvSceneNode::LightNodeTree(nearGroup, l, true);
    const float nearRed = Colour(*g, 0).r;
    EXPECT_GT(nearRed, 0.0f);
    HvSceneNode::LightNodeTree(farGroup, l, true);
    EXPECT_EQ(Colour(*g, 0).r, nearRed) << "out of the light's range from the far group";
    EXPECT_EQ(g->worldPosition, HvVector3(10, 0, 0));
    // Both lists let go of g before the delete, because the groups are locals that outlive it.
    nearGroup.children.SetSize(0);
    farGroup.children.SetSize(0);
    delete g;
}

TEST(HvSceneNode, SkippedPartsAreLeftByBothKindsOfLight)
{
    HvSceneNode n;
    auto* root = new HvNode;
    HvGeometryNode* g = MakeGeometry({{HvVector3(), HvVector3(0, 0, 1)}});
    root->children.Append(g);
    n.SetNode(root);
    g->parts[0]->skipLighting = 1;

    HvSceneLight ambient;
    ambient.type = HvSceneLight::kAmbient;
    ambient.colour = HvColor{0.5f, 0.5f, 0.5f, 0};
    HvLight renderAmbient;
    renderAmbient.lightType = 0;
    // Blue alone is set, so red shows the scene light by itself and blue the sum of both: 0.5 +
    // 0.25 = 0.75.
    renderAmbient.ambientColor = HvColor{0, 0, 0.25f, 1};
    n.ApplyLight(ambient, true);
    n.ApplyRenderLight(renderAmbient, true);
    EXPECT_EQ(Colour(*g, 0).r, 0.0f);
    EXPECT_EQ(Colour(*g, 0).b, 0.0f);

    // The same lights on the same geometry now take effect, which proves that the flag, and not
    // the setup, kept it dark above.
    g->parts[0]->skipLighting = 0;
    n.ApplyLight(ambient, true);
    n.ApplyRenderLight(renderAmbient, true);
    EXPECT_FLOAT_EQ(Colour(*g, 0).r, 0.5f);
    EXPECT_FLOAT_EQ(Colour(*g, 0).b, 0.75f);
}
