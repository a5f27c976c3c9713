/*
 * The level tests set up an HvLODNode and a camera with known geometry and check which level the
 * node settles on, through ChooseLevel directly or through Render and currentLevel. Place fixes
 * the camera and the sphere, from which v follows, and v is then held against the ranges in
 * levelMin and levelMax. Further tests cover the ray answer of a hidden node and the levels' way
 * through Read and Write. The last one checks the facing matrix of HvBillboardNode.
 */
#include "scene/nodes/HvLODNode.h"

#include <gtest/gtest.h>

#include <sstream>

#include "NodeTestSupport.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvNodeRayQuery.h"

using nodetest::Bytes;

namespace {

// A camera at the origin looking along x with its reference point 1 away and
// a window of height 1; a node 10 away of radius 5 gives v = 1 − 0.5 = 0.5.
void Place(HvCamera& camera, HvLODNode& node, float dist)
{
    camera.worldPosition = HvVector3(0, 0, 0);
    camera.lookAt = HvVector3(1, 0, 0);
    camera.top = 0.5f;
    camera.bottom = -0.5f;
    node.worldPosition = HvVector3(dist, 0, 0);
    node.worldSphere = HvSphere(node.worldPosition, 5);
}

} // namespace

TEST(HvLODNode, LevelChoiceByScreenSize)
{
    const struct {
        const char* what;
        std::vector<float> lo, hi;
        float dist;
        uint32_t level;
    } cases[] = {
        {"uncovered draws level 0", {0.6f, 0.8f}, {0.8f, 1.0f}, 10, 0},
        {"single match", {0.0f, 0.4f}, {0.4f, 1.0f}, 10, 1},
        {"overlap: the last match wins", {0.0f, 0.0f, 0.4f}, {1.0f, 1.0f, 0.6f}, 10, 2},
        {"upper bound is open", {0.0f, 0.5f}, {0.5f, 1.0f}, 10, 1},
        {"node at the eye: no division, level 0", {-1e9f, 0.0f}, {1e9f, 1e9f}, 0, 0},
    };
    for (const auto& c : cases) {
        HvCamera camera;
        HvLODNode node;
        node.levelMin = c.lo;
        node.levelMax = c.hi;
        Place(camera, node, c.dist);
        EXPECT_EQ(node.ChooseLevel(camera), c.level) << c.what;
    }
    HvCamera empty;
    HvLODNode node;
    node.levelMin = {0.0f, -1e9f};
    node.levelMax = {1.0f, 1e9f};
    Place(empty, node, 10);
    // Comes after Place, which would set the window height back to 1. Level 1 accepts v from -1e9
    // to 1e9, so any ordinary size would choose it; the answer 0 shows that a window without
    // height falls back to level 0.
    empty.top = empty.bottom = 0.0f; // empty window
    EXPECT_EQ(node.ChooseLevel(empty), 0u);
}

TEST(HvLODNode, ALevelWithoutAChildDrawsNothingAndHiddenAnswersNoRay)
{
    HvCamera camera;
    camera.UpdateTransform();
    HvLODNode node;
    node.cullTest = 0;
    // With an open upper bound the range from 0 to 0 holds no value, so levels 0 and 1 can never
    // match and only level 2 is left.
    node.levelMin = {0.0f, 0.0f, 0.0f};
    node.levelMax = {0.0f, 0.0f, 1e9f}; // level 2 chosen, no children
    node.worldPosition = HvVector3(10, 0, 0);
    node.worldSphere = HvSphere(node.worldPosition, 1);
    node.Render(&camera, 0); // must neither crash nor read past the children
    EXPECT_EQ(node.currentLevel, 2u);

    HvNodeRayQuery query;
    // The node has no children, so with the triangle test off the hit must come from its own
    // sphere, which the ray along x meets at (10, 0, 0).
    query.triangleTest = 0;
    node.hidden = 1;
    node.QueryRay(HvVector3(0, 0, 0), HvVector3(1, 0, 0), query);
    EXPECT_EQ(query.hitCount, 0);
    node.hidden = 0;
    node.QueryRay(HvVector3(0, 0, 0), HvVector3(1, 0, 0), query);
    EXPECT_EQ(query.hitCount, 1);
}

TEST(HvLODNode, LevelsStreamAndRefuseCountsBeyondTheBytes)
{
    StateSetStub sets;
    Bytes b;
    nodetest::TransformPart(b, "lod", 6); // groups are written as type 6
    b.u32(0);                          // no children
    b.u32(2).f32(0).f32(0.5f).f32(0.5f).f32(1); // two levels
    HvLODNode node;
    std::istringstream in(b.data);
    ASSERT_TRUE(node.Read(in));
    ASSERT_EQ(node.levelMin.size(), 2u);
    EXPECT_FLOAT_EQ(node.levelMin[1], 0.5f);
    EXPECT_FLOAT_EQ(node.levelMax[1], 1.0f);
    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    EXPECT_EQ(out.str(), b.data);

    Bytes bad;
    nodetest::TransformPart(bad, "lod", 9);
    // Two floats a level make 0x40000000 levels 2^33 bytes, which wraps to 0 in 32 bits. Only 4
    // bytes follow, so the count must be refused before the vectors grow.
    bad.u32(0).u32(0x40000000u).f32(0);
    std::istringstream badIn(bad.data);
    HvLODNode other;
    EXPECT_FALSE(other.Read(badIn));
    EXPECT_TRUE(other.levelMin.empty());
}

TEST(HvBillboardNode, FacingAboutZTurnsHalfWayForACameraOnPlusX)
{
    HvBillboardNode node;
    node.facingMode = 1;
    const HvVector3 f(1, 0, 0), u(0, 0, 1), s(0, 1, 0);
    // From -x the forward axis f already points away from the camera, hence no turn. From +x it
    // has to become (-1, 0, 0), a half turn that leaves u as it is.
    const HvMatrix3 behind = node.Facing(HvVector3(-5, 0, 0), f, u, s);
    EXPECT_EQ(behind, (HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    const HvMatrix3 front = node.Facing(HvVector3(5, 0, 0), f, u, s);
    EXPECT_EQ(front, (HvMatrix3{-1, 0, 0, 0, -1, 0, 0, 0, 1}));
    // Straight above: no horizontal direction, no turn.
    EXPECT_EQ(node.Facing(HvVector3(0, 0, 5), f, u, s), (HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));

}
