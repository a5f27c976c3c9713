// The bullet-hole ring: empty until the mission is prepared, a cursor that
// runs modulo the slots in use ("BulletHoleMax" or the ring's size), the
// atlas cells by surface, the quad's placement and its references.
#include "effects/OrlBulletHoles.h"

#include <gtest/gtest.h>

#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"

namespace {

// Places holes through a ring of reusable quads and checks which slot, atlas cell, parent and
// reference count result. Hit() forwards to Place with a default point and normal, so a test names
// only what it varies. Each quad is referenced by the ring and, while it is placed, by the node it
// hangs on. Prepare has to come before the first hole, and the maximum passed with each hit
// decides how many slots take part.
struct Ring : ::testing::Test {
    OrlBulletHoles ring;
    HvNode a, b;
    // Takes the quads off both nodes while the nodes and the ring still exist.
    void TearDown() override { ring.Reset(true); }
    bool Hit(HvNode& n, uint32_t surface, int32_t maximum, const HvVector3& at = HvVector3(1, 2, 3),
             const HvVector3& normal = HvVector3(0, 0, 1))
    {
        return ring.Place(at, normal, surface, &n, maximum);
    }
};

TEST_F(Ring, NoHolesWithoutSlotsInUse)
{
    struct Case {
        const char* name;
        bool prepared;
        int32_t maximum;
    } cases[] = {{"BeforePrepare", false, 200}, {"MaximumZero", true, 0}, {"MaximumNegative", true, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepared) ring.Prepare();
        EXPECT_FALSE(Hit(a, 1, c.maximum));
        EXPECT_EQ(ring.Cursor(), 0);
        EXPECT_EQ(a.children.Count(), 0);
        // Empties the ring again, so that the next case starts unprepared.
        ring.Reset(true);
        EXPECT_EQ(ring.Count(), 0);
    }
}

TEST_F(Ring, PrepareFillsTwoHundredCopiesOfTheTemplate)
{
    ring.Prepare();
    ASSERT_EQ(ring.Count(), OrlBulletHoles::kSlots);
    HvGeometryNode* first = ring.Slot(0).node;
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name.CStr(), "bullethole");
    EXPECT_EQ(first->positions.Count(), 4);
    EXPECT_FLOAT_EQ(first->positions[3].x, 0.04f);
    ASSERT_EQ(first->parts.Count(), 1);
    EXPECT_EQ(first->parts[0]->Vertex(0).colour.r, 0.5f);
    for (int32_t i = 1; i < ring.Count(); ++i) {
        ASSERT_NE(ring.Slot(i).node, nullptr);
        EXPECT_NE(ring.Slot(i).node, first) << "a copy of its own";
        // An unplaced quad has one reference; hanging it on a node adds the second.
        EXPECT_EQ(ring.Slot(i).node->refCount, 1) << "the ring's reference";
    }
    ring.Prepare(); // a second time does nothing
    EXPECT_EQ(ring.Slot(0).node, first);
}

TEST_F(Ring, CellsBySurface)
{
    struct Case {
        uint32_t surface;
        bool hole;
        float u, v;
    } cases[] = {{0, true, 0, 0},     {5, true, 0, 0},     {11, true, 0, 0},   {3, true, 0.5f, 0},
                 {4, true, 0, 0.5f},  {13, true, 0, 0.5f}, {18, true, 0.5f, 0.5f}, {22, true, 0.5f, 0.5f},
                 {7, false, 0, 0},    {9, false, 0, 0},    {20, false, 0, 0},  {23, false, 0, 0},
                 {127, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        // No cell starts at -1, so an output left unwritten for a surface with a hole would show.
        float u = -1, v = -1;
        EXPECT_EQ(OrlBulletHoles::CellOf(c.surface, u, v), c.hole);
        if (c.hole) {
            EXPECT_EQ(u, c.u);
            EXPECT_EQ(v, c.v);
        }
    }
}

TEST_F(Ring, CellHalfHalfTexCoords)
{
    HvGeometryNode g;
    OrlBulletHoles::MakeTemplate(g);
    // Cells are half the texture wide and high, so this one covers 0.5 to 1 both ways. Vertex 0
    // gets the low u with the high v, (0.5, 1), and vertex 3 the opposite corner, (1, 0.5).
    OrlBulletHoles::SetCell(g, 0.5f, 0.5f);
    const HvMeshPart& p = *g.parts[0];
    EXPECT_FLOAT_EQ(p.Vertex(0).uv[0].u, 0.5f);
    EXPECT_FLOAT_EQ(p.Vertex(0).uv[0].v, 1.0f);
    EXPECT_FLOAT_EQ(p.Vertex(3).uv[0].u, 1.0f);
    EXPECT_FLOAT_EQ(p.Vertex(3).uv[0].v, 0.5f);
    EXPECT_FLOAT_EQ(p.Vertex(1).uv[0].u, 1.0f);
    EXPECT_FLOAT_EQ(p.Vertex(2).uv[0].v, 0.5f);
}

TEST_F(Ring, MaximumFiveReusesTheFirstSlot)
{
    ring.Prepare();
    // The cursor moves on after each hole and wraps at the maximum: after slots 0 to 4 it is back
    // at 0.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Hit(a, 1, 5, HvVector3(float(i), 0, 0)));
    EXPECT_EQ(ring.Cursor(), 0) << "five in use: back to the first";
    EXPECT_EQ(a.children.Count(), 5);
    HvGeometryNode* first = ring.Slot(0).node;
    EXPECT_EQ(first->refCount, 2) << "the ring's and the node's";
    // The sixth hole moves the first quad to the new point on another node.
    ASSERT_TRUE(Hit(b, 1, 5, HvVector3(9, 0, 0)));
    EXPECT_EQ(first->parent, &b);
    EXPECT_EQ(a.children.Count(), 4) << "the old node lost it";
    EXPECT_EQ(b.children.Count(), 1);
    // Still two: the old node's reference has to be given back when the new one is taken, or the
    // count would grow with every reuse.
    EXPECT_EQ(first->refCount, 2);
    EXPECT_NEAR(first->localPosition.x, 9.0f, 1e-6f);
    EXPECT_NEAR(first->localPosition.z, 0.02f, 1e-6f) << "two centimetres off the surface";
    EXPECT_EQ(ring.Cursor(), 1);
    EXPECT_EQ(ring.Slot(5).node->parent, nullptr) << "slots past the maximum stay unused";
}

TEST_F(Ring, MaximumAboveTheRingUsesTheRing)
{
    ring.Prepare();
    // The maximum of 1000 is held to the ring's 200 slots, so the last placement wraps the cursor
    // to 0 and does not run past the array.
    for (int i = 0; i < OrlBulletHoles::kSlots; ++i) ASSERT_TRUE(Hit(a, 1, 1000));
    EXPECT_EQ(ring.Cursor(), 0);
}

TEST_F(Ring, MaximumLoweredBelowTheCursor)
{
    ring.Prepare();
    for (int i = 0; i < 7; ++i) Hit(a, 1, 10);
    EXPECT_EQ(ring.Cursor(), 7);
    // The cursor at 7 is outside slots 0 to 2, so placing restarts at slot 0 and leaves it at 1.
    // Taking 7 modulo 3 would have used slot 1 and left it at 2.
    ASSERT_TRUE(Hit(a, 1, 3)) << "the cursor starts over within the slots in use";
    EXPECT_EQ(ring.Cursor(), 1);
}

TEST_F(Ring, CellChangesOnlyWhenTheSurfaceAsksForAnother)
{
    ring.Prepare();
    HvGeometryNode* quad = ring.Slot(0).node;
    const uint32_t surfaces[] = {3, 3, 4};
    const float expectU[] = {0.5f, 0.5f, 0.0f};
    const float expectV[] = {0.0f, 0.0f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Cleared before each hit, so a set flag afterwards comes from that hit. The maximum of 1
        // sends all three hits to slot 0.
        quad->parts[0]->deviceDirty = 0;
        ASSERT_TRUE(Hit(a, surfaces[i], 1));
        EXPECT_EQ(ring.Slot(0).u, expectU[i]);
        EXPECT_EQ(ring.Slot(0).v, expectV[i]);
        EXPECT_EQ(quad->parts[0]->deviceDirty != 0, i != 1) << "the same cell leaves the quad alone";
        EXPECT_EQ(ring.Slot(0).surface, int32_t(surfaces[i]));
    }
}

TEST_F(Ring, QuadFacesAlongTheNormal)
{
    ring.Prepare();
    // The last normal is the exact opposite of the quad's own up axis, where the cross product of
    // the two vanishes and gives no axis to turn about.
    const HvVector3 normals[] = {HvVector3(0, 0, 1), HvVector3(1, 0, 0), HvVector3(0, -1, 0), HvVector3(0, 0, -1)};
    for (const HvVector3& n : normals) {
        ASSERT_TRUE(Hit(a, 0, 1, HvVector3(0, 0, 0), n));
        HvGeometryNode* quad = ring.Slot(0).node;
        // The quad's own up axis (0, 0, 1) in the node's space (column form, as
        // the transform update applies it).
        HvVector3 up;
        HvMatrix3::Transform(up, quad->localRotation, HvVector3(0, 0, 1));
        EXPECT_LT((up - n).LengthSquared(), 1e-8f) << n.x << " " << n.y << " " << n.z;
        EXPECT_NEAR((quad->localPosition - n * 0.02f).LengthSquared(), 0.0f, 1e-10f);
    }
}

TEST_F(Ring, NonFiniteOrNoNodeMakesNoHole)
{
    ring.Prepare();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Hit(a, 1, 200, HvVector3(nan, 0, 0)));
    EXPECT_FALSE(Hit(a, 1, 200, HvVector3(0, 0, 0), HvVector3(0, nan, 0)));
    EXPECT_FALSE(ring.Place(HvVector3(), HvVector3(0, 0, 1), 1, nullptr, 200));
    // A refused hit uses up no slot.
    EXPECT_EQ(ring.Cursor(), 0);
}

TEST_F(Ring, ResetsDetachOrEmpty)
{
    ring.Prepare();
    Hit(a, 1, 200);
    Hit(b, 1, 200);
    ring.Reset(false);
    EXPECT_EQ(a.children.Count(), 0);
    EXPECT_EQ(b.children.Count(), 0);
    EXPECT_EQ(ring.Count(), OrlBulletHoles::kSlots) << "a partial reset keeps the slots";
    // Back to the ring's own reference, the nodes having returned theirs.
    EXPECT_EQ(ring.Slot(0).node->refCount, 1);
    EXPECT_EQ(ring.Cursor(), 0);
    // The slots kept by the partial reset must be usable without another Prepare; the full reset
    // then has a placed quad to take off.
    Hit(a, 1, 200);
    ring.Reset(true);
    EXPECT_EQ(a.children.Count(), 0);
    EXPECT_EQ(ring.Count(), 0);
}

TEST_F(Ring, HitNodeDestroyedUnderAHole)
{
    ring.Prepare();
    {
        // Destroyed at the end of this block with the quad still hanging on it. The ring's own
        // reference keeps the quad alive.
        HvNode doomed;
        Hit(doomed, 1, 200);
        EXPECT_EQ(ring.Slot(0).node->refCount, 2);
    }
    EXPECT_EQ(ring.Slot(0).node->parent, nullptr);
    EXPECT_EQ(ring.Slot(0).node->refCount, 1) << "the node gave its reference back";
    // The cursor stands at 1, outside a maximum of 1, so this hit returns to slot 0 and reuses the
    // quad that lost its node.
    ASSERT_TRUE(Hit(a, 1, 1));
    EXPECT_EQ(ring.Slot(0).node->parent, &a);
}

} // namespace
