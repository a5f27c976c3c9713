/*
 * Tests the scene group node: reading and writing its tree, ownership of children, bounds,
 * searches, deep copies, ray picks and settings passed down to children. The helpers at the top
 * build byte streams by hand, so a read can be checked field by field and a write compared with
 * the same bytes. Children are raw pointers that a group takes over in AddChild and gives back
 * when it is destroyed, so a test deletes only what it has removed or detached. State-set support
 * and the cache are declared before the nodes, so they outlive them, and their live counts show
 * whether a failed read or a release left anything behind.
 */
#include "scene/nodes/HvNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "NodeTestSupport.h"
#include "scene/camera/HvCamera.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/device/HvRendererStateSets.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMorphGeometryNode.h"
#include "scene/nodes/HvNodeRayQuery.h"

using nodetest::Bytes;
using nodetest::PublishedCache;

namespace {

// A group "root" with a geometry child "tri" and a group child "arm" that
// holds a geometry child "hand".
Bytes TreeBytes()
{
    Bytes b;
    nodetest::TransformPart(b, "root", 6);
    // A child count follows the transform part, and a type word goes in front of each child: 3 for
    // geometry, 6 for a group. The root has no such word, and a nested group repeats the same
    // form.
    b.u32(2);
    b.u32(3);
    nodetest::TriangleGeometry(b, "tri");
    b.u32(6);
    nodetest::TransformPart(b, "arm", 6, 5, 0, 0);
    b.u32(1);
    b.u32(3);
    nodetest::TriangleGeometry(b, "hand");
    return b;
}

// A camera child's form after its transform part.
void CameraFields(Bytes& b, float fov, float nearZ, float farZ)
{
    b.u8(0).u32(0);                        // sorted, projection type
    b.f32(0).f32(0).f32(1);                // local up
    b.f32(1).f32(0).f32(0);                // local direction
    b.f32(fov).f32(1.5f).f32(nearZ).f32(farZ);
    b.f32(0).f32(320).f32(0).f32(240);     // viewport
    b.u32(7);                              // stream value
}

// An animated-geometry (morph) node over the triangle of TriangleGeometry:
// the controller's full form, blend mode 0, two weight keys at times 0 and 2
// splitting between targets 0 and 1, and two targets (the triangle, and the
// triangle moved 4 along x). The keys' spline terms are written as the
// reader's preparation computes them (a straight ramp from 0 to 1).
void MorphGeometry(Bytes& b, const std::string& name)
{
    nodetest::TransformPart(b, name, 4);
    b.u32(3);
    for (float f : {0, 0, 0, 1, 0, 0, 0, 1, 0}) b.f32(f);
    b.u32(1);
    nodetest::TrianglePart(b, name + "_part");
    b.u8(1).u8(0).u32(0).u32(1).u32(0);   // playing, owner flag, start mode, loop mode 1, owner word
    b.f32(0).f32(2).f32(1).f32(0);         // start, end, speed, offset
    b.u8(0).u8(0).u8(0);                   // restart pending, held, owner byte
    b.u32(0);                              // blend mode
    b.u32(2);
    for (uint32_t k = 0; k < 2; ++k) {
        b.u32(2).f32(float(k) * 2);        // weight count, time
        b.u32(k).f32(float(k));            // target, value
        b.f32(0).f32(0).f32(0);            // tension, continuity, bias
        // The round-trip test compares whole streams, so these terms have to equal what the reader
        // works out from the keys; any other values would be read but written back differently.
        b.f32(0).f32(0).f32(k == 0 ? 1 : 0).f32(0); // a, b, c, d (none for the last key)
        b.f32(1);                          // tangent
    }
    b.u32(2).f32(1).f32(0);                // targets, weights
    for (float f : {0, 0, 0, 1, 0, 0, 0, 1, 0}) b.f32(f);
    // The second target spans x from 4 to 5, which lets the tests tell its sphere from the first
    // target's.
    for (float f : {4, 0, 0, 5, 0, 0, 4, 1, 0}) b.f32(f);
}

// A group "rig" with a camera "eye", an animated-geometry child "flag" and a
// group "mast" holding a second camera "spare".
Bytes RigBytes()
{
    // The type words used here are 0 for a camera, 4 for animated geometry and 6 for a group. The
    // camera inside "mast" makes sure that nested groups accept the same kinds of child as the
    // root.
    Bytes b;
    nodetest::TransformPart(b, "rig", 6);
    b.u32(3);
    b.u32(0);
    nodetest::TransformPart(b, "eye", 0, 1, 2, 3);
    CameraFields(b, 0.5f, 2, 500);
    b.u32(4);
    MorphGeometry(b, "flag");
    b.u32(6);
    nodetest::TransformPart(b, "mast", 6);
    b.u32(1);
    b.u32(0);
    nodetest::TransformPart(b, "spare", 0);
    CameraFields(b, 1.0f, 1, 100);
    return b;
}

// Returns a heap node holding one reference, meant for the group that takes it with AddChild. A
// test that gets the node back by removing or detaching it has to delete it.
HvGeometryNode* Geometry(const char* name, float x = 0)
{
    auto* g = new HvGeometryNode;
    g->name = name;
    g->refCount = 1;
    g->localPosition = HvVector3(x, 0, 0);
    return g;
}

// The group it is added to becomes its owner and deletes it, so callers keep the pointer only for
// as long as that parent lives.
HvNode* Group(const char* name)
{
    auto* n = new HvNode;
    n->name = name;
    return n;
}

// A group "arm" under root holding a unit box "g"; the box is returned.
HvGeometryNode* BoxUnderArm(HvNode& root)
{
    HvNode* arm = Group("arm");
    root.AddChild(arm);
    HvGeometryNode* g = Geometry("g");
    g->BuildBox(1, 1, 1);
    arm->AddChild(g);
    return g;
}

} // namespace

TEST(HvNode, ReadsAHandBuiltTreeAndWritesTheSameBytes)
{
    // Locals are destroyed in reverse order, so declaring the state-set support first keeps it
    // alive until the nodes and their mesh parts are gone.
    StateSetStub sets;
    const Bytes b = TreeBytes();
    std::istringstream in(b.data);
    HvNode root;
    ASSERT_TRUE(root.Read(in));
    EXPECT_STREQ(root.name.CStr(), "root");
    ASSERT_EQ(root.GetChildCount(), 2);
    auto* tri = dynamic_cast<HvGeometryNode*>(root.children[0]);
    ASSERT_NE(tri, nullptr);
    // Geometry that comes from a tree belongs to one group: it holds a single reference and has
    // its parent set, unlike a shared instance.
    EXPECT_EQ(tri->refCount, 1);
    EXPECT_EQ(tri->parent, &root);
    ASSERT_EQ(tri->parts.Count(), 1);
    EXPECT_EQ(*tri->parts[0]->GetPositionPointer(1), HvVector3(1, 0, 0));
    HvNode* arm = HvNode::AsGroup(root.children[1]);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->localPosition, HvVector3(5, 0, 0));
    ASSERT_EQ(arm->GetChildCount(), 1);
    EXPECT_STREQ(arm->children[0]->name.CStr(), "hand");

    std::ostringstream out;
    ASSERT_TRUE(root.Write(out));
    EXPECT_EQ(out.str(), b.data);
}

TEST(HvNode, AChildOfATypeTheReaderDoesNotKnowFailsTheWholeRead)
{
    StateSetStub sets;
    // A valid geometry child comes before the unknown one, so the reader has already built
    // something when it fails and has to release it again; the live count after the loop shows
    // that it did.
    for (uint32_t type : {1u, 2u, 7u, 11u, 0xFFFFFFFFu}) {
        Bytes b;
        nodetest::TransformPart(b, "root", 6);
        b.u32(2);
        b.u32(3);
        nodetest::TriangleGeometry(b, "tri");
        b.u32(type);
        nodetest::TransformPart(b, "odd", int32_t(type));
        b.u32(0);
        std::istringstream in(b.data);
        HvNode root;
        // The name marks the old state: a reader that filled the root directly, before the
        // children had proved readable, would have replaced it with "root".
        root.name = "before";
        LogCapture log;
        EXPECT_FALSE(root.Read(in)) << type;
        EXPECT_STREQ(root.name.CStr(), "before") << type;
        EXPECT_EQ(root.GetChildCount(), 0) << type;
        EXPECT_NE(log.Text().find("cannot be read"), std::string::npos) << type;
    }
    EXPECT_EQ(sets.live, 0);
}

TEST(HvNode, ReadsCameraAndAnimatedGeometryChildrenAndWritesTheSameBytes)
{
    StateSetStub sets;
    const Bytes b = RigBytes();
    std::istringstream in(b.data);
    HvNode rig;
    ASSERT_TRUE(rig.Read(in));
    ASSERT_EQ(rig.GetChildCount(), 3);

    auto* eye = dynamic_cast<HvCamera*>(rig.children[0]);
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->typeId, HvCamera::kTypeId);
    EXPECT_EQ(eye->parent, &rig);
    EXPECT_EQ(eye->localPosition, HvVector3(1, 2, 3));
    EXPECT_EQ(eye->fieldOfView, 0.5f);
    EXPECT_EQ(eye->nearZ, 2.0f);
    EXPECT_EQ(eye->farZ, 500.0f);
    EXPECT_EQ(eye->streamValue, 7u);

    auto* flag = dynamic_cast<HvMorphGeometryNode*>(rig.children[1]);
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->IsGeometry());
    EXPECT_EQ(flag->refCount, 1);
    EXPECT_EQ(flag->parent, &rig);
    EXPECT_EQ(flag->loopMode, 1u);
    ASSERT_EQ(flag->keys.size(), 2u);
    ASSERT_EQ(flag->targets.size(), 2u);
    // The target spheres are not stored: the reader computes them.
    ASSERT_EQ(flag->targetSpheres.size(), 2u);
    EXPECT_GT(flag->targetSpheres[1].radius, 0.0f);
    // The second target's points have x from 4 to 5, so a sphere around them is centred past 4; a
    // sphere computed from the first target would not be.
    EXPECT_GT(flag->targetSpheres[1].centre.x, 4.0f);

    HvNode* mast = HvNode::AsGroup(rig.children[2]);
    ASSERT_NE(mast, nullptr);
    ASSERT_EQ(mast->GetChildCount(), 1);
    EXPECT_NE(dynamic_cast<HvCamera*>(mast->children[0]), nullptr);

    std::ostringstream out;
    ASSERT_TRUE(rig.Write(out));
    const std::string written = out.str();
    ASSERT_EQ(written.size(), b.data.size());
    // Comparing byte by byte reports the offset of the first difference, where comparing whole
    // strings would print two binary blobs.
    for (size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], b.data[i]) << "byte " << i;
}

TEST(HvNode, ParticleSystemChildrenReadWriteAndCopy)
{
    StateSetStub sets;
    HvParticleSystemNode source;
    source.name = "sparks";
    source.Allocate(4);
    source.SetDirection(0, 0, 2);
    source.loopMode = 1;
    std::ostringstream own;
    // This is the node's own form without the type word. It is reused below as the child's bytes
    // and to work out where to cut the stream.
    ASSERT_TRUE(source.Write(own));

    // The tree form: the group's part, one child, its type id 5 and the
    // particle system's own form.
    Bytes b;
    nodetest::TransformPart(b, "fire", 6);
    b.u32(1).u32(5);
    b.data += own.str();
    std::istringstream in(b.data);
    HvNode fire;
    ASSERT_TRUE(fire.Read(in));
    ASSERT_EQ(fire.GetChildCount(), 1);
    auto* sparks = dynamic_cast<HvParticleSystemNode*>(fire.children[0]);
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->parent, &fire);
    EXPECT_STREQ(sparks->name.CStr(), "sparks");
    EXPECT_EQ(sparks->loopMode, 1u);
    EXPECT_EQ(fire.FindFirstParticleSystem(false), sparks);
    std::ostringstream out;
    ASSERT_TRUE(fire.Write(out));
    EXPECT_EQ(out.str(), b.data);

    // The time settings reach its controller.
    fire.SetTimeFlagA(1);
    // The system is a direct child, so the setting reaches it even with recursion off.
    fire.SetTimeMode(1, false);
    EXPECT_EQ(sparks->playing, 1);
    EXPECT_EQ(sparks->startMode, 1u);

    HvNode copy;
    copy.CopyFrom(fire);
    ASSERT_EQ(copy.GetChildCount(), 1);
    auto* sparksCopy = dynamic_cast<HvParticleSystemNode*>(copy.children[0]);
    ASSERT_NE(sparksCopy, nullptr);
    EXPECT_NE(sparksCopy, sparks);
    EXPECT_EQ(sparksCopy->parent, &copy);
    EXPECT_EQ(sparksCopy->loopMode, 1u);

    // A damaged particle system fails the whole tree.
    for (size_t cut : {b.data.size() - 1, b.data.size() - own.str().size() / 2}) {
        std::istringstream shortIn(b.data.substr(0, cut));
        HvNode again;
        EXPECT_FALSE(again.Read(shortIn)) << cut;
        EXPECT_EQ(again.GetChildCount(), 0) << cut;
    }
}

TEST(HvNode, ChildrenTheReaderCannotBringBackAreNotWritten)
{
    StateSetStub sets;
    HvNode root;
    root.name = "root";
    auto* odd = new HvTransformNode; // a kind with no child form (type 14)
    root.AddChild(odd);
    root.AddChild(Geometry("g"));
    LogCapture log;
    std::ostringstream out;
    // Leaving a child out is no write failure, but the stored count has to leave it out too: with
    // a count of 2 the reader would look for a second child and fail.
    ASSERT_TRUE(root.Write(out));
    EXPECT_NE(log.Text().find("is not written"), std::string::npos);
    std::istringstream in(out.str());
    HvNode back;
    ASSERT_TRUE(back.Read(in));
    ASSERT_EQ(back.GetChildCount(), 1);
    EXPECT_STREQ(back.children[0]->name.CStr(), "g");
}

TEST(HvNode, EveryTruncationOfATreeFailsAndChangesNothing)
{
    StateSetStub sets;
    // Geometry and groups; cameras, animated geometry and a nested group.
    for (const Bytes& b : {TreeBytes(), RigBytes()}) {
        // The loop stops one byte short of the whole stream, so each prefix tried is incomplete
        // and has to fail.
        for (size_t n = 0; n < b.data.size(); ++n) {
            std::istringstream in(b.data.substr(0, n));
            HvNode root;
            root.name = "before";
            ASSERT_FALSE(root.Read(in)) << n;
            ASSERT_STREQ(root.name.CStr(), "before") << n;
            ASSERT_EQ(root.GetChildCount(), 0) << n;
        }
    }
    EXPECT_EQ(sets.live, 0);
}

TEST(HvNode, ChildCountsAndNestingAreBounded)
{
    StateSetStub sets;
    LogCapture log;
    {
        // Four thousand million children claimed by a few bytes.
        Bytes b;
        nodetest::TransformPart(b, "root", 6);
        // Only one type word follows the huge count, so a reader that reserved room for the
        // claimed children would run out of memory before it noticed the end of the data.
        b.u32(0xFFFFFFF0u).u32(6);
        std::istringstream in(b.data);
        HvNode root;
        EXPECT_FALSE(root.Read(in));
    }
    {
        // Groups nested one deeper than the reader takes.
        Bytes b;
        // The loop writes kMaxDepth + 1 groups, the first being the root, and each claims one
        // group child. The leaf therefore sits kMaxDepth + 1 levels below the root, one more than
        // allowed.
        for (int d = 0; d <= HvNode::kMaxDepth; ++d) {
            nodetest::TransformPart(b, "g", 6);
            b.u32(1).u32(6);
        }
        nodetest::TransformPart(b, "leaf", 6);
        b.u32(0);
        std::istringstream in(b.data);
        HvNode root;
        EXPECT_FALSE(root.Read(in));
        EXPECT_NE(log.Text().find("nested deeper"), std::string::npos);
    }
    EXPECT_EQ(sets.live, 0);
}

TEST(HvNode, AGeometryChildWhosePartNamesAMissingPositionFailsTheRead)
{
    StateSetStub sets;
    LogCapture log;
    Bytes b;
    nodetest::TransformPart(b, "root", 6);
    b.u32(1).u32(3);
    nodetest::TransformPart(b, "tri", 3);
    b.u32(2); // two positions, the part names the third
    for (float f : {0, 0, 0, 1, 0, 0}) b.f32(f);
    b.u32(1);
    // With two positions the valid indices are 0 and 1. The part also uses index 2, which would
    // reach past the position array if the reader let it through.
    nodetest::TrianglePart(b, "p");
    std::istringstream in(b.data);
    HvNode root;
    EXPECT_FALSE(root.Read(in));
    EXPECT_EQ(root.GetChildCount(), 0);
}

TEST(HvNode, ChildrenSharedInstancesAndRemoval)
{
    StateSetStub sets;
    HvNode a, b;
    HvGeometryNode* own = Geometry("own");
    HvGeometryNode* shared = Geometry("shared");
    shared->sharedInstance = 1;
    // One reference for each of the two groups below. AddChild does not raise the count, so it has
    // to be right before the node is shared.
    shared->refCount = 2;
    a.AddChild(own);
    a.AddChild(shared);
    b.AddChild(shared);
    EXPECT_EQ(own->parent, &a);
    // A shared instance sits in several groups at once, so no single one can be its parent and the
    // pointer stays null.
    EXPECT_EQ(shared->parent, nullptr);
    HvGeometryNode stranger;
    a.RemoveChild(&stranger); // not a child: nothing changes
    EXPECT_EQ(a.GetChildCount(), 2);
    // Removal only unlinks the child and does not release it, which is why the node can still be
    // inspected here and is deleted by the test.
    a.RemoveChild(own);
    EXPECT_EQ(own->parent, nullptr);
    ASSERT_EQ(a.GetChildCount(), 1);
    EXPECT_EQ(a.children[0], shared);
    delete own;
    // Each group gives its use of the shared node back on destruction.
}

TEST(HvNode, TheDestructorGivesGeometryBackToTheCacheAndDeletesGroups)
{
    StateSetStub sets;
    PublishedCache c;
    {
        // The inner block ends the root's life, so the counts after it show what the destructor
        // gave back.
        HvNode root;
        ASSERT_TRUE(root.LoadModel(HvString("tree.qob"), false));
        HvNode* arm = Group("arm");
        root.AddChild(arm);
        // The cache finds the same entry despite the folder and the different case, so both groups
        // share one node and its count reaches 2.
        ASSERT_TRUE(arm->LoadModel(HvString("Models\\TREE.QOB"), true));
        HvGeometryNode* tree = c.cache.Find(HvString("tree.qob"));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->refCount, 2);
        EXPECT_EQ(tree->parent, nullptr);
        EXPECT_EQ(tree->sharedInstance, 1);
        EXPECT_EQ(tree->parts[0]->GetColour(0).r, 1.0f);
        EXPECT_FALSE(root.LoadModel(HvString("missing.qob"), false));
        // The two children are the tree and the arm; the failed load has added nothing.
        EXPECT_EQ(root.GetChildCount(), 2);
    }
    EXPECT_EQ(c.cache.CreatedCount(), 0);
    EXPECT_EQ(sets.live, 0);
}

TEST(HvNode, ReleaseFirstChildAndReleaseAllGeometry)
{
    StateSetStub sets;
    PublishedCache c;
    HvNode root;
    HvNode* arm = Group("arm");
    // The second reference stands for the test itself. Without it, releasing the arm from the root
    // would delete it and the lines below would use freed memory.
    arm->refCount = 2;
    root.AddChild(arm);
    root.LoadModel(HvString("tree.qob"), false);
    arm->LoadModel(HvString("bush.qob"), false);
    root.ReleaseFirstChild(); // the arm: its count falls to 1, it lives on
    EXPECT_EQ(arm->refCount, 1);
    EXPECT_EQ(root.GetChildCount(), 1);
    // The arm's count is now 1, so the root owns it alone again and its destructor will delete it.
    root.AddChild(arm);
    // The release goes down through the groups: the tree goes from the root and the bush from the
    // arm, while the arm itself stays as a child.
    root.ReleaseAllGeometry();
    EXPECT_EQ(root.GetChildCount(), 1);
    EXPECT_EQ(arm->GetChildCount(), 0);
    EXPECT_EQ(c.cache.CreatedCount(), 0);
}

TEST(HvNode, BoundsOfAnEmptyNodeAndTheSphereUnion)
{
    StateSetStub sets;
    HvNode empty;
    empty.localPosition = HvVector3(3, 4, 5);
    empty.UpdateWorld();
    // With nothing to enclose, the world sphere shrinks to a point at the node's position, while
    // the bounding box below is zero and ignores that position.
    EXPECT_EQ(empty.worldSphere.centre, HvVector3(3, 4, 5));
    EXPECT_EQ(empty.worldSphere.radius, 0.0f);
    HvBoundingBox box;
    empty.GetBoundingBox(box, false, true);
    EXPECT_EQ(box.min, HvVector3::kZero);
    EXPECT_EQ(box.max, HvVector3::kZero);

    struct Row {
        HvSphere a, b, expected;
    };
    // Two unit spheres at x 0 and 4 reach from -1 to 5, so the union has centre 2 and radius 3.
    // When one sphere holds the other, the larger comes back unchanged, whichever is added first.
    const Row rows[] = {
        {{{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},   // apart: the two spheres' hull
        {{{0, 0, 0}, 5}, {{1, 0, 0}, 1}, {{0, 0, 0}, 5}},   // second inside the first
        {{{1, 0, 0}, 1}, {{0, 0, 0}, 5}, {{0, 0, 0}, 5}},   // first inside the second
    };
    for (const Row& r : rows) {
        HvNode n;
        HvGeometryNode* a = Geometry("a");
        HvGeometryNode* b = Geometry("b");
        a->localSphere = r.a;
        b->localSphere = r.b;
        n.AddChild(a);
        n.AddChild(b);
        n.UpdateWorld();
        EXPECT_NEAR(n.worldSphere.centre.x, r.expected.centre.x, 1e-4f);
        EXPECT_NEAR(n.worldSphere.radius, r.expected.radius, 1e-4f);
    }
}

TEST(HvNode, SharedInstancesAreBoundedAtTheGroupsTransform)
{
    StateSetStub sets;
    HvNode n;
    n.localPosition = HvVector3(10, 0, 0);
    n.localScale = 2;
    HvGeometryNode* g = Geometry("g");
    g->sharedInstance = 1;
    g->localSphere = HvSphere(HvVector3(1, 0, 0), 1);
    n.AddChild(g);
    n.UpdateWorld();
    // A shared node has no parent to take a world position from, so the group applies its own
    // transform to the local sphere: the centre is 10 + 2 * 1 = 12 and the radius 2 * 1 = 2.
    EXPECT_EQ(n.worldSphere.centre, HvVector3(12, 0, 0));
    EXPECT_EQ(n.worldSphere.radius, 2.0f);
}

TEST(HvNode, BoundingBoxOfGeometryInParentSpace)
{
    StateSetStub sets;
    HvNode n;
    n.localPosition = HvVector3(0, 0, 10);
    HvGeometryNode* g = Geometry("g");
    // BuildBox takes half sizes, so 1, 2, 3 gives a box from (-1, -2, -3) to (1, 2, 3).
    g->BuildBox(1, 2, 3);
    n.AddChild(g);
    HvBoundingBox local, parent;
    n.GetBoundingBox(local, false, false);
    EXPECT_EQ(local.min, HvVector3(-1, -2, -3));
    EXPECT_EQ(local.max, HvVector3(1, 2, 3));
    // With the second argument true the box is moved by the node's own position: z runs from -3 +
    // 10 = 7 to 3 + 10 = 13.
    n.GetBoundingBox(parent, true, false);
    EXPECT_EQ(parent.min, HvVector3(-1, -2, 7));
    EXPECT_EQ(parent.max, HvVector3(1, 2, 13));
}

TEST(HvNode, SearchesByPrefixAndContainment)
{
    StateSetStub sets;
    HvNode root;
    HvNode* arm = Group("Arm_Left");
    root.AddChild(Geometry("Body"));
    root.AddChild(arm);
    arm->AddChild(Geometry("HandLeft"));
    HvNode* finger = Group("arm_finger");
    arm->AddChild(finger);
    HvGeometryNode* located = Geometry("Gun");
    HvNamedLocator l;
    l.name = "muzzle_01";
    l.position = HvVector3(1, 2, 3);
    located->locators.Append(l);
    l.name = "muzzle_02";
    located->locators.Append(l);
    finger->AddChild(located);

    // The prefix search ignores case, so "hand" finds "HandLeft"; the containment search does not.
    EXPECT_STREQ(root.FindGeometryByPrefix(HvString("hand"))->name.CStr(), "HandLeft");
    EXPECT_EQ(root.FindGeometryContaining(HvString("hand")), nullptr); // case matters
    EXPECT_EQ(root.FindGroupByPrefix(HvString("ARM")), arm);
    EXPECT_EQ(root.FindGroupContaining(HvString("finger")), finger);
    // The searched text has to fit inside the name. A text that merely begins with the name
    // "Arm_Left" is no match.
    EXPECT_EQ(root.FindGroupByPrefix(HvString("arm_left_and_more")), nullptr);

    HvArray<HvNode*> groups(1);
    // The collecting calls append and do not clear the array, so the counts add up: first the arm,
    // then on the recursive call the arm again and its finger.
    root.CollectGroupsByPrefix(HvString("arm"), groups, false);
    EXPECT_EQ(groups.Count(), 1);
    root.CollectGroupsByPrefix(HvString("arm"), groups, true);
    EXPECT_EQ(groups.Count(), 3); // arm, then arm again and its finger

    HvArray<HvGeometryNode*> geometry(1);
    root.CollectGeometry(geometry, false);
    EXPECT_EQ(geometry.Count(), 1);
    // The first call found only "Body"; the recursive one appends "Body", "HandLeft" and "Gun",
    // giving 1 + 3 = 4.
    root.CollectGeometry(geometry, true);
    EXPECT_EQ(geometry.Count(), 4);

    HvArray<const HvNamedLocator*> parts(1);
    // "Body", the only geometry directly under the root, has no locators, so nothing is found
    // until the search goes down to "Gun".
    root.CollectPartsByPrefix(HvString("MUZZLE"), parts, false);
    root.CollectPartsContaining(HvString("muzzle"), parts, false);
    EXPECT_EQ(parts.Count(), 0);
    root.CollectPartsByPrefix(HvString("MUZZLE"), parts, true);
    root.CollectPartsContaining(HvString("_02"), parts, true);
    // The prefix matches both locators and "_02" one of them, so the second locator is in the
    // array twice.
    EXPECT_EQ(parts.Count(), 3);

    HvVector3 p;
    HvQuaternion q;
    // This lookup needs the full name; the prefix "muzzle" alone fails below. The nodes above the
    // locator all sit at the origin, so the result is the locator's own position.
    ASSERT_TRUE(root.FindPartTransform(HvString("muzzle_02"), p, q));
    EXPECT_EQ(p, HvVector3(1, 2, 3));
    EXPECT_FALSE(root.FindPartTransform(HvString("muzzle"), p, q));

    EXPECT_TRUE(root.ContainsSerial(root.serialId));
    EXPECT_EQ(root.FindBySerial(root.serialId), nullptr); // its own id is not compared
    EXPECT_EQ(root.FindFirstGeometry(false)->name, HvString("Body"));
    // The search below the root meets the arm's own first geometry. Detaching clears the parent
    // and hands the node to the caller, who has to delete it.
    HvTransformNode* detached = arm->DetachFirstGeometry(true);
    EXPECT_STREQ(detached->name.CStr(), "HandLeft");
    EXPECT_EQ(detached->parent, nullptr);
    delete detached;
}

TEST(HvNode, SerialSearchesReachTheMeshPartsOfGeometryChildren)
{
    StateSetStub sets;
    HvNode root;
    HvGeometryNode* g = BoxUnderArm(root);
    const uint32_t part = g->parts[0]->serialId;
    EXPECT_TRUE(root.ContainsSerial(part));
    EXPECT_EQ(root.FindBySerial(part), g->parts[0]);
    EXPECT_FALSE(root.ContainsSerial(g->serialId)); // a geometry node is matched by its parts
}

TEST(HvNode, DeepCopyMakesNewGroupsAndGeometryThroughTheCache)
{
    StateSetStub sets;
    PublishedCache c;
    HvNode root;
    root.name = "root";
    // The model name and the user flag are set only to show that a copy does not take them over.
    root.modelName = "model.qob";
    root.userFlag = 1;
    root.localPosition = HvVector3(1, 2, 3);
    HvNode* arm = Group("arm");
    root.AddChild(arm);
    HvGeometryNode* g = Geometry("g");
    g->BuildBox(1, 1, 1);
    arm->AddChild(g);

    HvNode* copy = HvNode::Clone(root);
    EXPECT_STREQ(copy->name.CStr(), "root");
    EXPECT_EQ(copy->modelName.Length(), 0u);
    EXPECT_EQ(copy->userFlag, 0);
    // Nothing here updates the copy's world transform, so Clone has to do that itself before it
    // returns.
    EXPECT_EQ(copy->worldPosition, HvVector3(1, 2, 3));
    HvNode* armCopy = HvNode::AsGroup(copy->children[0]);
    ASSERT_NE(armCopy, nullptr);
    EXPECT_NE(armCopy, arm);
    auto* gCopy = dynamic_cast<HvGeometryNode*>(armCopy->children[0]);
    ASSERT_NE(gCopy, nullptr);
    EXPECT_NE(gCopy, g);
    EXPECT_EQ(gCopy->parts.Count(), 1);
    // The copied part has to point at the copy's own positions. Bound to the source's array, it
    // would change along with the source and dangle once the source is deleted.
    EXPECT_EQ(gCopy->parts[0]->BoundPositions(), &gCopy->positions);
    // Only the geometry is made through the cache; the two new groups are not counted. Deleting
    // the copy brings the count back to 0.
    EXPECT_EQ(c.cache.CreatedCount(), 1);
    delete copy;
    EXPECT_EQ(c.cache.CreatedCount(), 0);
}

TEST(HvNode, DeepCopyMakesCamerasAndAnimatedGeometryAnew)
{
    StateSetStub sets;
    PublishedCache c;
    const Bytes b = RigBytes();
    std::istringstream in(b.data);
    HvNode rig;
    ASSERT_TRUE(rig.Read(in));
    auto* flag = static_cast<HvMorphGeometryNode*>(rig.children[1]);

    HvNode copy;
    // The rig's own children came from a stream and not from the cache, so whatever the cache
    // counts afterwards was made by this copy.
    copy.CopyFrom(rig);
    ASSERT_EQ(copy.GetChildCount(), 3);
    auto* eye = dynamic_cast<HvCamera*>(copy.children[0]);
    ASSERT_NE(eye, nullptr);
    EXPECT_NE(eye, rig.children[0]);
    EXPECT_EQ(eye->parent, &copy);
    EXPECT_EQ(eye->farZ, 500.0f);
    EXPECT_EQ(eye->localPosition, HvVector3(1, 2, 3));

    auto* flagCopy = dynamic_cast<HvMorphGeometryNode*>(copy.children[1]);
    ASSERT_NE(flagCopy, nullptr);
    EXPECT_NE(flagCopy, flag);
    EXPECT_EQ(flagCopy->refCount, 1);
    EXPECT_STREQ(flagCopy->name.CStr(), "flag");
    EXPECT_EQ(flagCopy->keys.size(), 2u);
    EXPECT_EQ(flagCopy->targets[1][0], HvVector3(4, 0, 0));
    ASSERT_EQ(flagCopy->targetSpheres.size(), 2u);
    // Spheres are not part of the stream, so a copy that carried over only the stored fields would
    // lack them.
    EXPECT_EQ(flagCopy->targetSpheres[1].centre, flag->targetSpheres[1].centre);
    // Made by the cache, so it goes back there.
    EXPECT_EQ(c.cache.CreatedCount(), 1);
    HvNode* mast = HvNode::AsGroup(copy.children[2]);
    ASSERT_NE(mast, nullptr);
    EXPECT_NE(dynamic_cast<HvCamera*>(mast->children[0]), nullptr);

    // The copy writes a tree that reads back with the same kinds of child.
    std::ostringstream out;
    // Writing the copy and reading it back shows that the copied children keep type ids the reader
    // accepts.
    ASSERT_TRUE(copy.Write(out));
    std::istringstream again(out.str());
    HvNode back;
    ASSERT_TRUE(back.Read(again));
    ASSERT_EQ(back.GetChildCount(), 3);
    EXPECT_EQ(back.children[0]->typeId, HvCamera::kTypeId);
    EXPECT_EQ(back.children[1]->typeId, HvMorphGeometryNode::kTypeId);
    EXPECT_EQ(back.children[2]->typeId, HvNode::kTypeId);
    while (copy.GetChildCount() > 0) copy.ReleaseFirstChild();
    // The children are released by hand while the copy is still in scope, so the cache can be
    // asked whether the animated geometry came back.
    EXPECT_EQ(c.cache.CreatedCount(), 0);
}

TEST(HvNode, TimeControllerSettingsReachAnimatedChildren)
{
    StateSetStub sets;
    HvNode root;
    auto* top = new HvMorphGeometryNode;
    top->refCount = 1;
    root.AddChild(top);
    HvNode* arm = Group("arm");
    root.AddChild(arm);
    auto* deep = new HvMorphGeometryNode;
    deep->refCount = 1;
    arm->AddChild(deep);
    auto* plain = Geometry("plain");
    root.AddChild(plain);

    // The playing flag always goes down through the groups.
    root.SetTimeFlagA(1);
    EXPECT_EQ(top->playing, 1);
    EXPECT_EQ(deep->playing, 1);

    // A row pairs a setter with a test of the field it should change. The value it sets differs
    // from the one a new node starts with, otherwise the check that the deep node is untouched
    // would fail.
    struct Row {
        const char* what;
        void (*set)(HvNode&, bool recursive);
        bool (*changed)(const HvMorphGeometryNode&);
    };
    const Row rows[] = {
        {"held", [](HvNode& n, bool r) { n.SetTimeFlagB(0, r); },
         [](const HvMorphGeometryNode& m) { return m.held == 0; }},
        {"start mode", [](HvNode& n, bool r) { n.SetTimeMode(1, r); },
         [](const HvMorphGeometryNode& m) { return m.startMode == 1; }},
        {"restart", [](HvNode& n, bool r) { n.SetTimeRestart(0, r); },
         [](const HvMorphGeometryNode& m) { return m.restartPending == 0; }},
    };
    for (const Row& row : rows) {
        // The call without recursion has to come first: once the recursive one has run, the deep
        // node is changed and the check that it was left alone means nothing.
        row.set(root, false);
        EXPECT_TRUE(row.changed(*top)) << row.what;
        EXPECT_FALSE(row.changed(*deep)) << row.what << ": groups only when recursive";
        row.set(root, true);
        EXPECT_TRUE(row.changed(*deep)) << row.what;
    }
    // The group only passes settings on. It has no controller of its own, so it reports neither
    // playing nor animated even though its children are playing.
    EXPECT_FALSE(root.IsPlaying());
    EXPECT_FALSE(root.IsAnimated());
    std::istringstream none("");
    EXPECT_FALSE(root.ReadAnimation(none));
}

TEST(HvNode, FindsAndDetachesTheFirstParticleSystem)
{
    StateSetStub sets;
    HvNode root;
    root.AddChild(Geometry("g"));
    HvNode* arm = Group("arm");
    root.AddChild(arm);
    auto* sparks = new HvTransformNode;
    // The search goes by type id and not by class, so a bare transform node marked 5 is enough to
    // stand for a particle system.
    sparks->typeId = 5;
    arm->AddChild(sparks);

    EXPECT_EQ(root.FindFirstParticleSystem(false), nullptr);
    EXPECT_EQ(root.FindFirstParticleSystem(true), sparks);
    EXPECT_EQ(root.DetachFirstParticleSystem(false), nullptr);
    // Detaching unlinks the node from the arm, where it was found, not from the root the call was
    // made on; the caller then owns it.
    EXPECT_EQ(root.DetachFirstParticleSystem(true), sparks);
    EXPECT_EQ(arm->GetChildCount(), 0);
    EXPECT_EQ(sparks->parent, nullptr);
    EXPECT_EQ(root.FindFirstParticleSystem(true), nullptr);
    delete sparks;
}

TEST(HvNode, RefreshGeometryMarksPlainGeometryAndItsSubMeshes)
{
    StateSetStub sets;
    HvNode root;
    HvGeometryNode* g = BoxUnderArm(root);
    auto* morph = new HvMorphGeometryNode;
    morph->refCount = 1;
    root.AddChild(morph);
    // The marks are cleared by hand after the setup, so a set mark afterwards can only come from
    // RefreshGeometry.
    g->deviceDirty = 0;
    g->parts[0]->deviceDirty = 0;
    morph->deviceDirty = 0;
    root.RefreshGeometry();
    EXPECT_EQ(g->deviceDirty, 1);
    EXPECT_EQ(g->parts[0]->deviceDirty, 1);
    EXPECT_EQ(morph->deviceDirty, 0); // type 3 only
}

TEST(HvNode, CollectsSubMeshesWhoseTextureAnimates)
{
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    // The binding is global. The real one is installed here because the parts need working texture
    // states, and the inner block makes sure they are destroyed before the previous binding is put
    // back.
    HvGraphNode::InstallStateSetBinding(&HvRendererStateSets::Instance());
    {
        // One surface per row of the table; a sub-mesh textured with it (base
        // texture) and one with it as the first of its texture layers.
        struct Row {
            const char* what;
            uint8_t frames, scrolls;
            float rate;
            bool names;
            bool animates;
        };
        // Frames count only with a rate other than 0, while frame names or scrolling are enough by
        // themselves even at rate 0.
        const Row rows[] = {
            {"still", 0, 0, 0.5f, false, false},
            {"frames at a rate", 1, 0, 0.5f, false, true},
            {"frames at rate 0", 1, 0, 0.0f, false, false},
            {"frame names", 0, 0, 0.0f, true, true},
            {"scrolls", 0, 1, 0.0f, false, true},
        };
        // The texture states get plain pointers to these surfaces. Declared before the root, the
        // surfaces are destroyed after the parts that use them.
        std::vector<std::unique_ptr<HvSurface>> surfaces;
        HvNode root;
        HvNode* arm = Group("arm");
        root.AddChild(arm);
        HvGeometryNode* g = Geometry("g");
        arm->AddChild(g);
        // Runs parallel to the geometry's part list: each table row adds two parts, the
        // base-textured one at an even index and the layered one at the odd index after it.
        std::vector<const Row*> rowOfPart;
        for (const Row& row : rows) {
            auto surface = std::make_unique<HvSurface>(row.what);
            surface->images.resize(1);
            HvImageProperties& p = surface->images[0].properties;
            p.flags[3] = row.frames;
            p.flags[4] = row.scrolls;
            p.pairG[0] = row.rate;
            if (row.names) p.strings.Append(HvString("frame1.hvb"));

            auto* based = new HvMeshPart;
            auto* base = new HvBaseTextureState;
            base->SetSurface(surface.get());
            based->stateSet->AddState(base);
            g->AddPart(based);
            rowOfPart.push_back(&row);

            auto* layered = new HvMeshPart;
            auto* layers = new HvTextureLayersState;
            layers->Resize(2);
            layers->SetSurface(0, surface.get());
            layered->stateSet->AddState(layers);
            g->AddPart(layered);
            rowOfPart.push_back(&row);
            surfaces.push_back(std::move(surface));
        }
        HvArray<HvMeshPart*> base(1), layered(1);
        root.CollectAnimatedSubMeshes(base);
        root.CollectAnimatedSubMeshesKind5(layered);
        size_t expected = 0;
        // Three rows animate and each has one part of either kind, so both lists should hold 3
        // parts.
        for (const Row& row : rows) expected += row.animates ? 1 : 0;
        ASSERT_EQ(size_t(base.Count()), expected);
        ASSERT_EQ(size_t(layered.Count()), expected);
        for (int32_t k = 0; k < g->parts.Count(); ++k) {
            const auto holds = [&](const HvArray<HvMeshPart*>& a) {
                for (HvMeshPart* p : a)
                    if (p == g->parts[k]) return true;
                return false;
            };
            const bool inBase = holds(base), inLayers = holds(layered);
            EXPECT_EQ(inBase || inLayers, rowOfPart[size_t(k)]->animates) << rowOfPart[size_t(k)]->what;
            // Being in the base list implies an even index; a layered part that turned up there
            // would fail this.
            EXPECT_EQ(inBase, inBase && k % 2 == 0) << rowOfPart[size_t(k)]->what << ": kind 6 only";
        }
    }
    HvGraphNode::InstallStateSetBinding(before);
}

TEST(HvNode, PicksRecordGroupsOrReachTriangles)
{
    StateSetStub sets;
    HvNode root;
    root.localSphere = HvSphere(HvVector3::kZero, 10);
    HvNode* arm = Group("arm");
    root.AddChild(arm);
    HvGeometryNode* g = Geometry("g");
    g->BuildBox(1, 1, 1);
    arm->AddChild(g);
    // The pick relies on world bounds, so they have to be brought up to date after the tree is
    // built and before the first run.
    root.UpdateWorld();

    HvNodeRayQuery q;
    q.root = &root;
    // Sphere mode with the mode word: each group records itself, none descends.
    q.triangleTest = 0;
    q.nearestOnly = 1;
    ASSERT_TRUE(q.Run(HvVector3(0, 0, 10), HvVector3(0, 0, -1), false));
    // The ray passes through the arm as well, but the root records itself and stops there, so
    // there is a single hit.
    ASSERT_EQ(q.hitCount, 1);
    EXPECT_EQ(q.hits[0]->node, &root);

    // Triangle mode: groups record nothing; the box's top face is hit.
    q.triangleTest = 1;
    q.nearestOnly = 0;
    // The box reaches up to z = 1 and the ray starts at z = 10 pointing down, so the first hit is
    // 9 away. The hit names the mesh part, not the geometry node that holds it.
    ASSERT_TRUE(q.Run(HvVector3(0.25f, 0.25f, 10), HvVector3(0, 0, -1), false));
    ASSERT_GE(q.hitCount, 1);
    EXPECT_EQ(q.hits[0]->node, g->parts[0]);
    EXPECT_NEAR(q.hits[0]->distance, 9.0f, 1e-4f);

    root.SetHidden(true);
    // This is the same ray that has just hit the box, so the miss comes from hiding the root,
    // which shuts off everything below it.
    EXPECT_FALSE(q.Run(HvVector3(0.25f, 0.25f, 10), HvVector3(0, 0, -1), false));
}

TEST(HvNode, ModelRecordSplitsTheMatrixAndKeepsTheFirstName)
{
    StateSetStub sets;
    HvNode n;
    Bytes b;
    b.str("first.qob");
    // A rotation of 90 degrees about z, scaled by 2, then the translation row.
    for (float f : {0, 2, 0, -2, 0, 0, 0, 0, 2, 7, 8, 9}) b.f32(f);
    b.str("second.qob");
    for (float f : {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) b.f32(f);
    std::istringstream in(b.data);
    ASSERT_TRUE(n.ReadModelRecord(in, 0, 0));
    EXPECT_STREQ(n.modelName.CStr(), "first.qob");
    EXPECT_EQ(n.localPosition, HvVector3(7, 8, 9));
    // The scale is the length of the matrix rows: (0, 2, 0) has length 2. What remains after
    // dividing by it is the pure rotation.
    EXPECT_NEAR(n.localScale, 2.0f, 1e-4f);
    HvQuaternion q;
    n.GetLocalOrientation(q);
    // For 90 degrees about z the quaternion's z is sin 45 degrees, the root of 0.5. Its sign is
    // ignored because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(q.z), std::sqrt(0.5f), 1e-3f);
    ASSERT_TRUE(n.ReadModelRecord(in, 0, 0));
    EXPECT_STREQ(n.modelName.CStr(), "first.qob"); // the string is read, the name kept
    // Only the name is kept from the first record; the transform is replaced, and the unit matrix
    // brings the scale from 2 back to 1.
    EXPECT_EQ(n.localScale, 1.0f);
    std::istringstream shortIn(std::string(10, '\0'));
    // Ten bytes cannot hold the 48 that the twelve matrix floats take, so the record is refused.
    EXPECT_FALSE(n.ReadModelRecord(shortIn, 0, 0));
}

TEST(HvNode, OrientationRoundTripsThroughTheTransposedRotation)
{
    StateSetStub sets;
    HvNode n;
    HvQuaternion q;
    q.FromAxisAngle(HvVector3(0, 0, 1), 0.7f);
    // Storing and reading back both have to transpose. If just one of them did, the inverse
    // rotation would come back, with the sign of z flipped against w.
    n.SetLocalRotationFromQuaternion(q);
    HvQuaternion back;
    n.GetLocalOrientation(back);
    // q and -q describe the same rotation, so the result is first brought to the same sign by way
    // of w, which at cos 0.35, about 0.94, is far from zero.
    const float sign = back.w * q.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(back.x * sign, q.x, 1e-4f);
    EXPECT_NEAR(back.z * sign, q.z, 1e-4f);
    EXPECT_NEAR(back.w * sign, q.w, 1e-4f);
}

TEST(HvNode, LimitsAndFlagsReachTheChildren)
{
    StateSetStub sets;
    HvNode root;
    HvNode* arm = Group("arm");
    root.AddChild(arm);
    HvGeometryNode* g = Geometry("g");
    arm->AddChild(g);
    root.SetDistance(50);
    // The value is not stored as given: 50 comes out as 1000, on the root and on the arm alike.
    EXPECT_EQ(root.distance, 1000);
    EXPECT_EQ(arm->distance, 1000);
    // The second argument decides whether the setting goes down: with 0 the arm keeps its old
    // value, with 1 it reaches the geometry two levels below.
    root.SetSorted(1, 0);
    EXPECT_EQ(arm->sorted, 0);
    root.SetSorted(1, 1);
    EXPECT_EQ(g->sorted, 1);
    // This setter and the version below take no recursion argument and still reach the geometry
    // under the arm.
    root.SetGeometryStateValue(3);
    EXPECT_EQ(g->lightingMode, 3);
    root.SetVersion(4);
    EXPECT_EQ(g->version, 4);
}
