#include <gtest/gtest.h>

#include <cmath>

#include "SimObjectFakes.h"
#include "world/HvSimController.h"

using simfakes::Object;

namespace {

void MakeCylinder(HvSimController& c, float r, float h)
{
    c.collisionKind = HvSimController::kShapeCylinder;
    c.collisionRadius = r;
    c.collisionHeight = h;
}

// A box object standing upright at centre: x and y half sizes, 0..height.
void MakeBox(Object& o, HvVector3 centre, float hx, float hy, float height)
{
    o.node.centre = centre;
    o.controller.collisionKind = HvSimController::kShapeBox;
    o.controller.localBox.Set({-hx, -hy, 0}, {hx, hy, height});
    o.controller.MarkBoundsDirty();
}

} // namespace

TEST(HvSimControllerSweepTest, CylindersPushApartAndCoincidingCentresPartAlongY)
{
    Object mover("a"), other("b", {0, 0, 0});
    MakeCylinder(mover.controller, 0.5f, 2.0f);
    MakeCylinder(other.controller, 0.5f, 2.0f);
    HvVector3 p(0.6f, 0, 0);
    EXPECT_TRUE(mover.controller.SweepTest(other.controller, p, {2, 0, 0}, true));
    EXPECT_NEAR(p.x, 1.005f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    p = {0, 0, 0};
    EXPECT_TRUE(mover.controller.SweepTest(other.controller, p, {2, 0, 0}, true));
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.005f, 1e-4f);
    // Apply false: reported, not moved.
    p = {0.6f, 0, 0};
    EXPECT_TRUE(mover.controller.SweepTest(other.controller, p, {2, 0, 0}, false));
    EXPECT_EQ(p, HvVector3(0.6f, 0, 0));
    // Above the other's top (strict): no collision; a zero radius never collides.
    p = {0.6f, 0, 2.0f};
    EXPECT_FALSE(mover.controller.SweepTest(other.controller, p, {2, 0, 2}, true));
    other.controller.collisionRadius = 0.0f;
    p = {0.1f, 0, 0};
    EXPECT_FALSE(mover.controller.SweepTest(other.controller, p, {2, 0, 0}, true));
}

TEST(HvSimControllerSweepTest, CylinderAgainstAnUprightBoxStopsAtRadiusPlusMargin)
{
    Object mover("soldier"), crate("crate");
    MakeCylinder(mover.controller, 0.5f, 1.8f);
    MakeBox(crate, {0, 0, 0}, 1, 1, 1);
    // Touching the +x side exactly (distance r): collides and is pushed to r + 0.005.
    HvVector3 p(1.5f, 0, 0);
    EXPECT_TRUE(mover.controller.SweepTest(crate.controller, p, {3, 0, 0}, true));
    EXPECT_NEAR(p.x, 1.505f, 1e-4f);
    // The coinciding top and bottom edges push no further: a second test leaves it.
    HvVector3 again = p;
    EXPECT_FALSE(mover.controller.SweepTest(crate.controller, again, {3, 0, 0}, true));
    // Deeper in from outside.
    p = {1.2f, 0.3f, 0};
    EXPECT_TRUE(mover.controller.SweepTest(crate.controller, p, {3, 0.3f, 0}, true));
    EXPECT_NEAR(p.x, 1.505f, 1e-4f);
    EXPECT_NEAR(p.y, 0.3f, 1e-5f);
    // A move that starts inside the box: no hit, no push.
    p = {0.2f, 0, 0};
    EXPECT_FALSE(mover.controller.SweepTest(crate.controller, p, {0.1f, 0, 0}, true));
    EXPECT_EQ(p, HvVector3(0.2f, 0, 0));
}

TEST(HvSimControllerSweepTest, HeightRangeIsInclusiveAgainstBoxes)
{
    Object mover("soldier"), crate("crate");
    MakeCylinder(mover.controller, 0.5f, 1.0f);
    MakeBox(crate, {0, 0, 0}, 1, 1, 1);
    struct Row {
        float z;
        bool hit;
    } rows[] = {{1.0f, true}, {-1.0f, true}, {1.01f, false}, {-1.01f, false}};
    for (const Row& r : rows) {
        HvVector3 p(1.3f, 0, r.z);
        EXPECT_EQ(mover.controller.SweepTest(crate.controller, p, {3, 0, r.z}, false), r.hit) << r.z;
    }
}

TEST(HvSimControllerSweepTest, EdgeEndsCountOnlyWithinTheRadiusAndHalfARadiusPast)
{
    Object mover("soldier"), crate("crate");
    MakeCylinder(mover.controller, 0.5f, 1.8f);
    MakeBox(crate, {0, 0, 0}, 1, 1, 1);
    // Near the corner (1, 1): the +x side's foot lies past its end.
    HvVector3 p(1.3f, 1.2f, 0); // foot y 1.2: 0.2 past, corner 0.36 away
    EXPECT_TRUE(mover.controller.SweepTest(crate.controller, p, {3, 1.2f, 0}, false));
    p = {1.45f, 1.3f, 0}; // 0.3 past (more than r/2): that edge is out; the +y side's foot is past too
    EXPECT_FALSE(mover.controller.SweepTest(crate.controller, p, {3, 3, 0}, false));
}

TEST(HvSimControllerSweepTest, BoxMoverAgainstACylinderAndTwoBoxesByOverlap)
{
    Object crate("crate"), soldier("soldier"), other("other");
    MakeBox(crate, {0, 0, 0}, 1, 1, 1);
    MakeCylinder(soldier.controller, 0.5f, 1.8f);
    // (0, 1): this object's boxes, the other's cylinder, the positions passed.
    HvVector3 p(1.3f, 0, 0);
    EXPECT_TRUE(crate.controller.SweepTest(soldier.controller, p, {3, 0, 0}, true));
    EXPECT_NEAR(p.x, 1.505f, 1e-4f);
    // Two boxes: overlap where they stand, whatever positions are passed.
    MakeBox(other, {1.5f, 0, 0}, 1, 1, 1);
    HvVector3 far(100, 100, 100);
    EXPECT_TRUE(crate.controller.SweepTest(other.controller, far, far, true));
    EXPECT_EQ(far, HvVector3(100, 100, 100));
    other.MoveTo({5, 0, 0});
    EXPECT_FALSE(crate.controller.SweepTest(other.controller, far, far, true));
    // Kinds without a movement shape never collide.
    soldier.controller.collisionKind = HvSimController::kShapePolygon;
    p = {0, 0, 0};
    EXPECT_FALSE(soldier.controller.SweepTest(crate.controller, p, p, true));
}

TEST(HvSimControllerSweepTest, SubBoxesPushInTurnAndTheOffsetIsKept)
{
    Object mover("soldier"), wall("wall");
    MakeCylinder(mover.controller, 0.5f, 1.8f);
    mover.controller.centreOffset = {0.25f, 0, 0};
    wall.controller.collisionKind = HvSimController::kShapeBox;
    simfakes::Node left, right;
    left.centre = {0, 0, 0};
    right.centre = {0, 3, 0};
    wall.controller.subBoxes.Append({&left, HvBoundingBox({-1, -1, 0}, {1, 1, 1})});
    wall.controller.subBoxes.Append({&right, HvBoundingBox({-1, -1, 0}, {1, 1, 1})});
    HvVector3 p(1.0f, 3, 0); // offset position 1.25
    EXPECT_TRUE(mover.controller.SweepTest(wall.controller, p, {3, 3, 0}, true));
    EXPECT_NEAR(p.x + 0.25f, 1.505f, 1e-4f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);
}
