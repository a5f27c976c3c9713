/*
 * Checks how a scene node turns its local position, rotation and scale into world values, a device
 * matrix and bounding spheres, and how it detaches elements, copies and streams. The tests set
 * local fields directly and call UpdateTransform, parents before children, because a child
 * composes with the world values its parent already holds. The world fields and the 16-float
 * matrix are separate results, and the reset, copy and stream tests rely on one being current
 * while the other is not. Expected numbers are small enough to work out by hand.
 */
#include "scene/nodes/HvTransformNode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "SceneTestSupport.h"
#include "StateSetStub.h"

using scenetest::Text;

namespace {

// Removes itself as an effect element does, recording the order.
class Element : public HvNodeAttachment {
public:
    Element(int id, std::vector<int>& log, bool detaches = true) : id_(id), log_(log), detaches_(detaches) {}
    void DetachFrom(HvTransformNode* node) override
    {
        log_.push_back(id_);
        // With detaches_ false the element is logged but stays attached, which the test of a stuck
        // element uses.
        if (detaches_) node->RemoveAttachment(this);
    }

private:
    int id_;
    // Held by reference, so that several elements write one shared order; the vector must outlive
    // them.
    std::vector<int>& log_;
    bool detaches_;
};

// 90 degrees about z (the vertical axis): x goes to y.
HvMatrix3 QuarterTurn() { return HvMatrix3(0, -1, 0, 1, 0, 0, 0, 0, 1); }

void ExpectNear(const HvVector3& got, const HvVector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

} // namespace

TEST(HvTransformNode, RootWorldTransformAndMatrix)
{
    HvTransformNode node;
    node.localPosition = HvVector3(1, 2, 3);
    node.localScale = 2.0f;
    node.UpdateTransform();
    EXPECT_EQ(node.worldPosition, HvVector3(1, 2, 3));
    EXPECT_EQ(node.worldScale, 2.0f);
    // Four rows of four: the scale sits on the diagonal at 0, 5 and 10, and the translation in the
    // last row at 12 to 14.
    const float want[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(node.worldMatrix[i], want[i]) << i;
}

TEST(HvTransformNode, ChildUnderARotatedScaledParent)
{
    HvTransformNode parent, child;
    parent.localPosition = HvVector3(10, 0, 0);
    parent.localRotation = QuarterTurn();
    parent.localScale = 2.0f;
    child.parent = &parent;
    child.localPosition = HvVector3(1, 0, 0);
    child.localScale = 1.5f;
    parent.UpdateTransform();
    child.UpdateTransform();
    // The child's offset (1,0,0) is turned to (0,1,0), scaled by the parent's 2 to (0,2,0), then
    // moved by (10,0,0).
    ExpectNear(child.worldPosition, HvVector3(10, 2, 0));
    EXPECT_FLOAT_EQ(child.worldScale, 3.0f);
    EXPECT_EQ(child.worldRotation, QuarterTurn());
    // The device matrix carries the scaled rotation transposed: row 0 is where x goes.
    EXPECT_FLOAT_EQ(child.worldMatrix[0 * 4 + 1], 3.0f);
    // Rotation entry (0,1) is -1; transposed it lands in row 1, column 0, times the world scale 2
    // x 1.5 = 3.
    EXPECT_FLOAT_EQ(child.worldMatrix[1 * 4 + 0], -3.0f);
    EXPECT_FLOAT_EQ(child.worldMatrix[13], 2.0f);
}

TEST(HvTransformNode, WorldSpheresFollowUpToTheRoot)
{
    HvTransformNode root, middle, leaf;
    middle.parent = &root;
    leaf.parent = &middle;
    root.localSphere = HvSphere(HvVector3(0, 0, 0), 1);
    middle.localSphere = HvSphere(HvVector3(0, 0, 0), 1);
    leaf.localSphere = HvSphere(HvVector3(0, 1, 0), 1);
    leaf.localScale = 3.0f;
    leaf.localPosition = HvVector3(5, 0, 0);
    leaf.localRotation = QuarterTurn();
    root.UpdateTransform();
    middle.UpdateTransform();
    leaf.UpdateTransform();
    EXPECT_FLOAT_EQ(leaf.worldSphere.radius, 3.0f);
    ExpectNear(leaf.worldSphere.centre, HvVector3(2, 0, 0)); // (5,0,0) + 3 * (-1,0,0)

    // Counting bound updates: ancestors recompute on a child's UpdateTransform.
    root.worldSphere = middle.worldSphere = HvSphere(HvVector3(9, 9, 9), 9);
    leaf.localPosition = HvVector3(6, 0, 0);
    leaf.UpdateTransform();
    // Both planted spheres are gone, and each ancestor is back to its own local sphere. The leaf
    // at x = 6 with radius 3 has not widened them, so a node's world sphere is no union over its
    // children.
    EXPECT_EQ(middle.worldSphere.radius, 1.0f);
    EXPECT_EQ(root.worldSphere.centre, HvVector3(0, 0, 0));
}

TEST(HvTransformNode, ResetLeavesTheMatrixUntilRecomputed)
{
    HvTransformNode node;
    node.localPosition = HvVector3(4, 5, 6);
    node.UpdateTransform();
    node.ResetTransform();
    EXPECT_EQ(node.worldPosition, HvVector3::kZero);
    EXPECT_EQ(node.worldMatrix[12], 4.0f);
    node.ComputeWorldTransform();
    EXPECT_EQ(node.worldMatrix[12], 0.0f);
    // A node without geometry answers an inverted box, min above max, so emptiness has to be
    // tested before the box is used.
    EXPECT_GT(node.GetBoundingBox().min.x, node.GetBoundingBox().max.x);
}

TEST(HvTransformNode, DestructionDetachesEveryElementFirstToLast)
{
    std::vector<int> log;
    Element a(1, log), b(2, log), c(3, log);
    {
        HvTransformNode node;
        node.AddAttachment(&a);
        node.AddAttachment(&b);
        node.AddAttachment(&c);
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST(HvTransformNode, DestructionEndsWhenAnElementFailsToDetach)
{
    std::vector<int> log;
    Element stuck(1, log, false), fine(2, log);
    {
        HvTransformNode node;
        node.AddAttachment(&stuck);
        node.AddAttachment(&fine);
    }
    // The stuck element is visited once and then passed over. A loop that ran until the attachment
    // list was empty would never end here.
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(HvTransformNode, CopyTakesLocalTransformNotWorldOrParent)
{
    HvTransformNode parent, a, b;
    a.parent = &parent;
    a.matrixMode = 1;
    a.inheritsTransform = 1;
    a.localPosition = HvVector3(1, 2, 3);
    a.localScale = 4;
    a.UpdateTransform();
    b = a;
    EXPECT_EQ(b.parent, nullptr);
    EXPECT_EQ(b.matrixMode, 1);
    EXPECT_EQ(b.inheritsTransform, 1);
    EXPECT_EQ(b.localScale, 4.0f);
    // The device matrix does come across with the local fields, although worldPosition stays at
    // zero until the copy is updated.
    EXPECT_EQ(b.worldMatrix[12], 1.0f);
    EXPECT_EQ(b.worldPosition, HvVector3::kZero);
}

TEST(HvTransformNode, StreamFormAgainstAFixture)
{
    StateSetStub sets;
    core::ByteWriter w;
    scenetest::String(w, "version");
    w.I32(2);
    scenetest::String(w, "t");
    w.I32(6);
    w.U8(0);
    w.U8(1);
    w.U8(0);
    w.U32(5); // the set
    scenetest::Floats(w, {0, 0, 0, 1, 0, 0, 0, 2});
    w.I32(1); // matrix mode
    scenetest::Floats(w, {1, 2, 3});
    scenetest::Floats(w, {0, -1, 0, 1, 0, 0, 0, 0, 1});
    scenetest::Floats(w, {2});
    // The translation (7,8,9) differs from the local position (1,2,3), so the 8 found at index 13
    // below can only come from the stream, not from a computation.
    scenetest::Floats(w, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1});
    const std::string bytes = Text(w);

    HvTransformNode node;
    std::istringstream in(bytes);
    ASSERT_TRUE(node.Read(in));
    EXPECT_EQ(node.typeId, 6);
    EXPECT_EQ(node.matrixMode, 1);
    EXPECT_EQ(node.localPosition, HvVector3(1, 2, 3));
    EXPECT_EQ(node.localRotation, QuarterTurn());
    EXPECT_EQ(node.localScale, 2.0f);
    EXPECT_EQ(node.worldMatrix[13], 8.0f);
    EXPECT_EQ(node.worldPosition, HvVector3::kZero); // recomputed only by UpdateTransform

    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    EXPECT_EQ(Text(out), bytes);

    HvTransformNode cut;
    // Dropping 4 bytes cuts off the last matrix float, after the name and mode have gone by. The
    // checks below still find initial values, so a failed read must not leave these fields half
    // filled.
    std::istringstream shortIn(bytes.substr(0, bytes.size() - 4));
    EXPECT_FALSE(cut.Read(shortIn));
    EXPECT_EQ(cut.matrixMode, 0);
    EXPECT_EQ(cut.cullTest, 1);
    EXPECT_TRUE(cut.name.IsNull());
}
