#include "scene/nodes/HvLODNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "NodeTestSupport.h"
#include "scene/camera/HvCamera.h"

namespace {

constexpr HvMatrix3 kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
// A quarter turn about z in column form: x -> y.
constexpr HvMatrix3 kQuarterTurnZ{0, -1, 0, 1, 0, 0, 0, 0, 1};

HvVector3 Times(const HvMatrix3& m, const HvVector3& v)
{
    HvVector3 out;
    HvMatrix3::Transform(out, m, v);
    return out;
}

HvVector3 Unit(const HvVector3& v) { return v * (1.0f / std::sqrt(v.LengthSquared())); }

void ExpectNear(const HvVector3& a, const HvVector3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

void ExpectNear(const HvMatrix3& a, const HvMatrix3& b, const std::string& what)
{
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << what << " entry " << i;
}

// A billboard at position p with base rotation b and scale s, as its
// transform update would leave it.
void Place(HvBillboardNode& node, const HvVector3& p, const HvMatrix3& b, float s)
{
    node.localPosition = p;
    node.localRotation = b;
    node.localScale = s;
    node.ComputeWorldTransform();
}

} // namespace

TEST(HvBillboardNode, FullFacingTurnsPlusXTowardTheCameraWithoutRoll)
{
    // The worked case: a camera at (0, 3, 4) seen from the origin. q1 turns x
    // onto y, q2 turns y up onto (0, 0.6, 0.8) about x.
    {
        HvBillboardNode node;
        const HvMatrix3 a = node.Facing(HvVector3(0, 3, 4), {}, {}, {});
        ExpectNear(a, HvMatrix3{0, -1, 0, 0.6f, 0, -0.8f, 0.8f, 0, 0.6f}, "camera at (0, 3, 4)");
    }

    struct Case {
        const char* name;
        HvVector3 position;
        HvMatrix3 base;
        float scale;
        HvVector3 camera;
    };
    const Case cases[] = {
        {"level on +x: no turn", {0, 0, 0}, kIdentity, 1, {7, 0, 0}},
        {"level on -x: half a turn about z", {0, 0, 0}, kIdentity, 1, {-7, 0, 0}},
        {"oblique, below", {1, 2, 3}, kIdentity, 1, {-4, 6, -2}},
        {"turned base and scale", {1, 2, 3}, kQuarterTurnZ, 2.5f, {9, -3, 8}},
        {"turned base, camera near", {0, 0, 0}, kQuarterTurnZ, 0.5f, {0.001f, 0.002f, 0.0005f}},
    };
    for (const Case& c : cases) {
        HvBillboardNode node;
        Place(node, c.position, c.base, c.scale);
        EXPECT_EQ(node.baseRotation, c.base) << c.name;
        node.Orient(c.camera, {}, {}, {});
        const HvMatrix3& w = node.worldRotation;
        const HvVector3 x = Times(w, {1, 0, 0}), y = Times(w, {0, 1, 0}), z = Times(w, {0, 0, 1});
        ExpectNear(x, Unit(c.camera - c.position), std::string(c.name) + ": +x at the camera");
        // No roll: y stays in the base frame's horizontal plane.
        HvVector3 yInBase;
        HvMatrix3::TransformTransposed(yInBase, y, c.base);
        EXPECT_NEAR(yInBase.z, 0.0f, 1e-4f) << c.name;
        ExpectNear(x.Cross(y), z, std::string(c.name) + ": still a rotation");
        EXPECT_NEAR(y.LengthSquared(), 1.0f, 1e-4f) << c.name;
    }

    // Straight above there is no horizontal direction: no turn.
    HvBillboardNode above;
    Place(above, {1, 1, 1}, kQuarterTurnZ, 1);
    above.Orient({1, 1, 9}, {}, {}, {});
    ExpectNear(above.worldRotation, kQuarterTurnZ, "camera straight above");
}

TEST(HvBillboardNode, CameraAlignedFacingTakesTheCameraAxes)
{
    HvBillboardNode node;
    node.facingMode = 2;
    // Camera looking along +x, up +z, side -y: columns (-f) x up, up, f.
    const HvVector3 f(1, 0, 0), up(0, 0, 1), side(0, -1, 0);
    ExpectNear(node.Facing({-5, 0, 0}, f, up, side), HvMatrix3{0, 0, 1, 1, 0, 0, 0, 1, 0}, "along +x");

    // A camera looking along +y, seen through a base frame turned a quarter
    // about z (where it looks along +x).
    const HvVector3 f2(0, 1, 0), side2(1, 0, 0);
    Place(node, {0, 0, 0}, kQuarterTurnZ, 1);
    node.Orient({0, -5, 0}, f2, up, side2);
    ExpectNear(Times(node.worldRotation, {0, 0, 1}), f2, "z along the view");
    ExpectNear(Times(node.worldRotation, {0, 1, 0}), up, "y up the screen");

    // Without the turned base, neither its up nor its side axis has a y part:
    // no turn.
    HvBillboardNode level;
    level.facingMode = 2;
    EXPECT_EQ(level.Facing({0, -5, 0}, f2, up, side2), kIdentity);

    node.facingMode = 3;
    EXPECT_EQ(node.Facing({-5, 0, 0}, f, up, side), kIdentity);
}

TEST(HvBillboardNode, RenderTurnsTheChildrenBeforeDrawing)
{
    StateSetStub sets;
    HvCamera camera;
    camera.worldPosition = HvVector3(4, 3, 0);
    HvBillboardNode node;
    auto* child = new HvNode;
    child->localPosition = HvVector3(1, 0, 0);
    node.AddChild(child);
    Place(node, {1, -1, 0}, kIdentity, 2);
    node.Render(&camera, 0);
    ExpectNear(child->worldPosition, HvVector3(1, -1, 0) + Unit(HvVector3(3, 4, 0)) * 2.0f, "child toward the camera");
}

// A node and a camera that have not moved keep the turn of the last draw
// (not computed again); any move turns the node as a fresh node would be
// turned, to the bit.
TEST(HvBillboardNode, ATurnIsComputedAgainOnlyWhenTheNodeOrTheCameraMoved)
{
    StateSetStub sets;
    HvBillboardNode node;
    auto* child = new HvNode;
    child->localPosition = HvVector3(1, 0, 0);
    node.AddChild(child);
    Place(node, {1, -1, 0}, kIdentity, 2);
    struct Step {
        HvVector3 camera, position;
        HvMatrix3 base;
        uint32_t mode;
    };
    const Step steps[] = {
        {{4, 3, 0}, {1, -1, 0}, kIdentity, 0},     {{4, 3, 0}, {1, -1, 0}, kIdentity, 0},
        {{4, 3, 1}, {1, -1, 0}, kIdentity, 0},     {{4, 3, 1}, {2, -1, 0}, kIdentity, 0},
        {{4, 3, 1}, {2, -1, 0}, kQuarterTurnZ, 0}, {{4, 3, 1}, {2, -1, 0}, kQuarterTurnZ, 1},
        {{4, 3, 0}, {1, -1, 0}, kIdentity, 0},
    };
    for (const Step& step : steps) {
        HvCamera camera;
        camera.worldPosition = step.camera;
        node.facingMode = step.mode;
        Place(node, step.position, step.base, 2);
        node.Render(&camera, 0);
        HvBillboardNode fresh;
        auto* freshChild = new HvNode;
        freshChild->localPosition = child->localPosition;
        fresh.AddChild(freshChild);
        fresh.facingMode = step.mode;
        Place(fresh, step.position, step.base, 2);
        fresh.Render(&camera, 0);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(node.worldRotation.m[i], fresh.worldRotation.m[i]) << "entry " << i;
        EXPECT_EQ(child->worldPosition.x, freshChild->worldPosition.x);
        EXPECT_EQ(child->worldPosition.y, freshChild->worldPosition.y);
        EXPECT_EQ(child->worldPosition.z, freshChild->worldPosition.z);
    }
}

TEST(HvBillboardNode, StreamFormEndsWithTheFacingMode)
{
    StateSetStub sets;
    rendertest::Bytes b;
    nodetest::TransformPart(b, "halo", 6);
    b.u32(0).u32(2);  // no children, facing mode 2
    std::istringstream in(b.data);
    HvBillboardNode node;
    ASSERT_TRUE(node.Read(in));
    EXPECT_EQ(node.facingMode, 2u);
    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    EXPECT_EQ(out.str(), b.data);

    for (size_t n : {b.data.size() - 1, b.data.size() - 4}) {
        std::istringstream shortIn(b.data.substr(0, n));
        HvBillboardNode other;
        EXPECT_FALSE(other.Read(shortIn)) << n;
    }
}
