#include "render/HvInstanceGroup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "render/HvCamera.h"
#include "render/HvInstanceNode.h"
#include "scene/HvGeometryNode.h"

using nodetest::Bytes;
using nodetest::PublishedCache;

namespace {

struct Level {
    std::string name;
    float distance;
};

struct Place {
    float x, y, z;
    std::vector<Level> levels;
    uint32_t levelCount = 0xFFFFFFFF; // the levels' own count unless set
};

// An element record: box, placement count, then per placement the 4x3 matrix
// (identity rotation, scale 1), the level count and the level records.
Bytes Element(const std::vector<Place>& places, uint32_t count = 0xFFFFFFFF)
{
    Bytes b;
    for (float f : {-100, -100, -100, 100, 100, 100}) b.f32(f);
    b.u32(count == 0xFFFFFFFF ? uint32_t(places.size()) : count);
    for (const Place& p : places) {
        for (float f : {1, 0, 0, 0, 1, 0, 0, 0, 1}) b.f32(f);
        b.f32(p.x).f32(p.y).f32(p.z);
        b.u32(p.levelCount == 0xFFFFFFFF ? uint32_t(p.levels.size()) : p.levelCount);
        for (const Level& l : p.levels) b.str(l.name).f32(l.distance);
    }
    return b;
}

HvCamera& ReadyCamera(HvCamera& c)
{
    c.nearZ = 1.0f;
    c.farZ = 1000.0f;
    c.UpdateTransform(); // at the origin, looking along +x
    return c;
}

} // namespace

TEST(HvInstanceGroup, ReadsPlacementsLevelsAndModelsFromAHandBuiltRecord)
{
    StateSetStub sets;
    PublishedCache c;
    HvInstanceNode owner;
    HvInstanceGroup g;
    g.owner = &owner;
    const Bytes b = Element({{10, 0, 0, {{"Tree.QOB", 10}, {"bush.qob", 50}}}, {20, 5, 0, {{"tree.qob", 30}}}});
    std::istringstream in(b.data);
    ASSERT_TRUE(g.Read(in, 0));
    EXPECT_EQ(g.loaded, 1);
    EXPECT_EQ(g.sphere.centre, HvVector3::kZero);
    EXPECT_EQ(g.corners[6], HvVector3(100, 100, 100));
    ASSERT_EQ(g.PlacementCount(), 2);
    HvModelInstance& p = g.Placement(0);
    EXPECT_EQ(p.levelCount, 2);
    EXPECT_EQ(p.nearDistance, 10.0f);
    EXPECT_EQ(p.fadeEnd, 15.0f);
    EXPECT_EQ(p.farDistance, 50.0f);
    EXPECT_EQ(p.worldPosition, HvVector3(10, 0, 0));
    ASSERT_NE(p.models[0], nullptr);
    ASSERT_NE(p.models[1], nullptr);
    EXPECT_STREQ(p.models[0]->name.CStr(), "tree.qob");
    EXPECT_EQ(p.models[0]->worldPosition, HvVector3(10, 0, 0));
    EXPECT_EQ(p.models[0]->cullTest, 0);
    EXPECT_EQ(p.worldSphere.centre, p.models[0]->worldSphere.centre);
    HvModelInstance& q = g.Placement(1);
    EXPECT_EQ(q.farDistance, 30.0f);
    ASSERT_NE(q.models[0], nullptr);
    EXPECT_NE(q.models[0], p.models[0]); // a private copy
    // One fade copy per model name, shared by both placements.
    EXPECT_EQ(owner.sharedModels.Count(), 2);
    EXPECT_EQ(p.fadeCopies[0], q.fadeCopies[0]);

    uint16_t gi = 9, ci = 9;
    EXPECT_FALSE(owner.LocateInstance(&q, gi, ci)); // g is not one of owner's groups
    EXPECT_EQ(gi, 9);
}

TEST(HvInstanceGroup, LevelCountsOutsideOneToTwoAreRefusedAndGiveTheirModelsBack)
{
    StateSetStub sets;
    PublishedCache c;
    LogCapture log;
    for (uint32_t levels : {0u, 3u, 0xFFFFFFFEu}) {
        HvInstanceNode owner;
        HvInstanceGroup g;
        g.owner = &owner;
        Place bad{20, 0, 0, {{"tree.qob", 10}, {"bush.qob", 20}, {"rock.rob", 30}}};
        bad.levelCount = levels;
        const Bytes b = Element({{10, 0, 0, {{"tree.qob", 10}}}, bad});
        std::istringstream in(b.data);
        EXPECT_FALSE(g.Read(in, 0)) << levels;
        EXPECT_EQ(g.loaded, 0) << levels;
        EXPECT_EQ(g.PlacementCount(), 0) << levels;
        EXPECT_NE(log.Text().find("one or two are allowed"), std::string::npos);
    }
    EXPECT_EQ(c.cache.CreatedCount(), 0);
}

TEST(HvInstanceGroup, CountsAreCheckedAgainstTheBytesLeftAndTruncationsFail)
{
    StateSetStub sets;
    PublishedCache c;
    LogCapture log;
    {
        HvInstanceGroup g;
        const Bytes b = Element({}, 1000000);
        std::istringstream in(b.data);
        EXPECT_FALSE(g.Read(in, 0));
    }
    {
        HvInstanceGroup g;
        const Bytes b = Element({}, 0);
        std::istringstream in(b.data);
        EXPECT_TRUE(g.Read(in, 0)); // no placements: empty, not loaded
        EXPECT_EQ(g.loaded, 0);
    }
    const Bytes b = Element({{10, 0, 0, {{"tree.qob", 10}, {"bush.qob", 20}}}, {20, 0, 0, {{"tree.qob", 10}}}});
    for (size_t n = 0; n < b.data.size(); ++n) {
        HvInstanceNode owner;
        HvInstanceGroup g;
        g.owner = &owner;
        std::istringstream in(b.data.substr(0, n));
        ASSERT_FALSE(g.Read(in, 0)) << n;
        ASSERT_EQ(g.PlacementCount(), 0) << n;
    }
    EXPECT_EQ(c.cache.CreatedCount(), 0);
}

TEST(HvInstanceGroup, AModelTheCacheCannotLoadLeavesItsLevelEmpty)
{
    StateSetStub sets;
    PublishedCache c;
    HvInstanceNode owner;
    HvInstanceGroup g;
    g.owner = &owner;
    const Bytes b = Element({{10, 0, 0, {{"missing.qob", 10}, {"bush.qob", 50}}}});
    std::istringstream in(b.data);
    ASSERT_TRUE(g.Read(in, 0));
    HvModelInstance& p = g.Placement(0);
    EXPECT_EQ(p.models[0], nullptr);
    EXPECT_EQ(p.fadeCopies[0], nullptr);
    ASSERT_NE(p.models[1], nullptr);
    HvCamera camera;
    ReadyCamera(camera);
    p.worldSphere = HvSphere(p.worldPosition, 1);
    HvInstanceGroupLodMode = 0;
    g.ChooseLevels(camera);
    EXPECT_EQ(p.drawn, 1);
    EXPECT_EQ(p.activeLevel, 1); // the detailed level is missing: the coarse one stands in
}

TEST(HvInstanceGroup, LevelChoiceByModeDistanceAndScale)
{
    StateSetStub sets;
    PublishedCache c;
    struct Row {
        int32_t mode;
        float scale;
        float d;
        bool bothLevels;
        int drawnLevel; // -1 not drawn, 2 queued for the cross-fade
    };
    const Row rows[] = {
        {1, 1, 5, true, 0},     {1, 1, 10, true, 2},    {1, 1, 14.9f, true, 2}, {1, 1, 15, true, 1},
        {1, 1, 49, true, 1},    {1, 1, 50, true, -1},   {0, 1, 5, true, 0},     {0, 1, 49, true, 0},
        {0, 1, 50, true, -1},   {2, 1, 5, true, 1},     {1, 2, 15, true, 0},    {1, 2, 29, true, 2},
        {1, 2, 99, true, 1},    {1, 1, 9, false, 0},    {1, 1, 31, false, -1},  {0, 1, 29, false, 0},
        {2, 1, 29, false, 0},   {0, 1, 30, false, -1},
    };
    for (const Row& r : rows) {
        HvInstanceNode owner;
        HvInstanceGroup g;
        g.owner = &owner;
        const Bytes b = r.bothLevels ? Element({{r.d, 0, 0, {{"tree.qob", 10}, {"bush.qob", 50}}}})
                                     : Element({{r.d, 0, 0, {{"tree.qob", 30}}}});
        std::istringstream in(b.data);
        ASSERT_TRUE(g.Read(in, 0));
        HvCamera camera;
        ReadyCamera(camera);
        camera.lodDistanceScale = r.scale;
        camera.BeginDraw();
        HvModelInstance& p = g.Placement(0);
        p.worldSphere = HvSphere(p.worldPosition, 0.5f);
        p.activeLevel = -1;
        HvInstanceGroupLodMode = r.mode;
        g.ChooseLevels(camera);
        const int got = !p.drawn ? -1 : (p.activeLevel == -1 ? 2 : p.activeLevel);
        EXPECT_EQ(got, r.drawnLevel) << "mode " << r.mode << " scale " << r.scale << " d " << r.d;
        camera.BeginDraw();
    }
    HvInstanceGroupLodMode = 0;
}

TEST(HvInstanceGroup, CulledPlacementsAreNotDrawn)
{
    StateSetStub sets;
    PublishedCache c;
    HvInstanceGroup g;
    const Bytes b = Element({{-20, 0, 0, {{"tree.qob", 10}}}});
    std::istringstream in(b.data);
    ASSERT_TRUE(g.Read(in, 0));
    HvCamera camera;
    ReadyCamera(camera);
    g.Placement(0).worldSphere = HvSphere(HvVector3(-20, 0, 0), 0.5f); // behind the camera
    HvInstanceGroupLodMode = 0;
    g.ChooseLevels(camera);
    EXPECT_EQ(g.Placement(0).drawn, 0);
}

TEST(HvInstanceGroup, TheCrossFadeWritesBothFadeCopiesWithComplementaryAlpha)
{
    StateSetStub sets;
    PublishedCache c;
    HvInstanceNode owner;
    HvInstanceGroup g;
    g.owner = &owner;
    const Bytes b = Element({{11, 0, 0, {{"tree.qob", 10}, {"bush.qob", 50}}}});
    std::istringstream in(b.data);
    ASSERT_TRUE(g.Read(in, 0));
    HvModelInstance& p = g.Placement(0);
    p.worldSphere = HvSphere(p.worldPosition, 0.5f);
    HvCamera camera;
    ReadyCamera(camera);
    camera.BeginDraw();
    HvInstanceGroupLodMode = 1;
    g.ChooseLevels(camera);
    HvInstanceGroupLodMode = 0;
    ASSERT_EQ(p.drawn, 1);
    camera.EndDraw(); // runs the deferred cross-fade: t = (11 - 10) / 5 = 0.2
    ASSERT_NE(p.fadeCopies[0], nullptr);
    ASSERT_NE(p.fadeCopies[1], nullptr);
    EXPECT_EQ(p.fadeCopies[1]->parts[0]->Vertex(0).packed >> 24, 51u);
    EXPECT_EQ(p.fadeCopies[0]->parts[0]->Vertex(0).packed >> 24, 204u);
    EXPECT_EQ(p.fadeCopies[1]->parts[0]->Vertex(0).packed & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(p.fadeCopies[1]->worldMatrix[12], 11.0f);
}

TEST(HvInstanceGroup, LevelFadeSkipsCopiesOfAnotherShape)
{
    StateSetStub sets;
    HvGeometryNode a, b;
    a.BuildBox(1, 1, 1);
    b.BuildSphere(4, 1);
    const uint32_t before = b.parts[0]->Vertex(0).packed;
    HvLevelFade(&a, &b, 0.5f);
    EXPECT_EQ(b.parts[0]->Vertex(0).packed, before);
    HvGeometryNode copy(a);
    a.parts[0]->Vertex(3).packed = 0x11223344;
    HvLevelFade(&a, &copy, 0.5f);
    EXPECT_EQ(copy.parts[0]->Vertex(3).packed, 0x80223344u);
}

TEST(HvInstanceGroup, BakingMovesThePlacementIntoItsModels)
{
    StateSetStub sets;
    PublishedCache c;
    HvInstanceGroup g;
    const Bytes b = Element({{10, 0, 0, {{"tree.qob", 10}}}});
    std::istringstream in(b.data);
    ASSERT_TRUE(g.Read(in, 0));
    g.BakeTransforms();
    HvModelInstance& p = g.Placement(0);
    EXPECT_EQ(p.localPosition, HvVector3::kZero);
    EXPECT_EQ(p.models[0]->positions[1], HvVector3(11, 0, 0));
    EXPECT_EQ(p.models[0]->localPosition, HvVector3::kZero);
}

namespace {

// The instanced node's record: the HvNode model record, bounds, group count, groups.
Bytes NodeRecord(const std::vector<Bytes>& groups, int32_t count)
{
    Bytes b;
    b.str("forest.qob");
    for (float f : {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) b.f32(f);
    for (float f : {-10, -10, -10, 10, 10, 10}) b.f32(f);
    b.u32(uint32_t(count));
    for (const Bytes& g : groups) b.data += g.data;
    return b;
}

} // namespace

TEST(HvInstanceNode, ReadsGroupsSharesModelsAndLocatesPlacements)
{
    StateSetStub sets;
    PublishedCache c;
    std::vector<Bytes> groups;
    groups.push_back(Element({{10, 0, 0, {{"tree.qob", 10}}}}));
    groups.push_back(Element({}, 0));
    groups.push_back(Element({{10, 0, 0, {{"tree.qob", 10}}}, {12, 0, 0, {{"bush.qob", 10}}}}));
    const Bytes b = NodeRecord(groups, 3);
    std::istringstream in(b.data);
    HvInstanceNode node;
    ASSERT_TRUE(node.ReadModelRecord(in, 0, 0));
    EXPECT_TRUE(node.IsInstanceGroup());
    EXPECT_EQ(node.typeId, HvNode::kTypeId);
    ASSERT_EQ(node.GroupCount(), 3);
    EXPECT_EQ(node.Group(1).loaded, 0);
    EXPECT_EQ(node.sharedModels.Count(), 2);
    EXPECT_EQ(node.sharedModels[0]->dynamicBuffers, 1);
    EXPECT_NEAR(node.localSphere.radius, std::sqrt(300.0f), 1e-3f);

    uint16_t gi = 0, ci = 0;
    ASSERT_TRUE(node.LocateInstance(&node.Group(2).Placement(1), gi, ci));
    EXPECT_EQ(gi, 2);
    EXPECT_EQ(ci, 1);
    HvModelInstance stranger;
    gi = ci = 7;
    EXPECT_FALSE(node.LocateInstance(&stranger, gi, ci));
    EXPECT_EQ(gi, 7);
    EXPECT_EQ(ci, 7);

    // The bound ignores the node's own transform.
    node.localPosition = HvVector3(100, 0, 0);
    node.UpdateWorld();
    EXPECT_EQ(node.worldSphere.centre, node.localSphere.centre);
}

TEST(HvInstanceNode, NegativeOrZeroGroupCountsGiveNoGroups)
{
    StateSetStub sets;
    PublishedCache c;
    for (int32_t n : {0, -5}) {
        const Bytes b = NodeRecord({}, n);
        std::istringstream in(b.data);
        HvInstanceNode node;
        ASSERT_TRUE(node.ReadModelRecord(in, 0, 0));
        EXPECT_EQ(node.GroupCount(), 0);
        HvCamera camera;
        ReadyCamera(camera);
        node.Render(&camera, 0);
    }
}

TEST(HvInstanceNode, AGroupThatFailsFailsTheNodeAndLeavesNothingBehind)
{
    StateSetStub sets;
    PublishedCache c;
    LogCapture log;
    Place bad{12, 0, 0, {{"bush.qob", 10}}};
    bad.levelCount = 3;
    std::vector<Bytes> groups;
    groups.push_back(Element({{10, 0, 0, {{"tree.qob", 10}}}}));
    groups.push_back(Element({bad}));
    const Bytes b = NodeRecord(groups, 2);
    std::istringstream in(b.data);
    {
        HvInstanceNode node;
        EXPECT_FALSE(node.ReadModelRecord(in, 0, 0));
        EXPECT_EQ(node.GroupCount(), 0);
        EXPECT_EQ(node.sharedModels.Count(), 0);
    }
    EXPECT_EQ(c.cache.CreatedCount(), 0);
    {
        // Claimed groups the bytes cannot hold.
        const Bytes big = NodeRecord({}, 60000);
        std::istringstream bigIn(big.data);
        HvInstanceNode node;
        EXPECT_FALSE(node.ReadModelRecord(bigIn, 0, 0));
    }
}

TEST(HvInstanceNode, GroupsAreCulledByTheirBoxesAndOnlyLoadedOnesAreTested)
{
    StateSetStub sets;
    PublishedCache c;
    std::vector<Bytes> groups;
    groups.push_back(Element({{10, 0, 0, {{"tree.qob", 10}}}}));
    groups.push_back(Element({}, 0));
    const Bytes b = NodeRecord(groups, 2);
    std::istringstream in(b.data);
    HvInstanceNode node;
    ASSERT_TRUE(node.ReadModelRecord(in, 0, 0));
    HvCamera camera;
    ReadyCamera(camera);
    node.Group(1).visible = 1;
    node.Render(&camera, 0);
    EXPECT_EQ(node.Group(0).visible, 1);
    EXPECT_EQ(node.Group(1).visible, 0);
    // Looking away from a box wholly behind the camera.
    HvVector3 away[8];
    for (HvVector3& v : away) v = HvVector3(-500, 0, 0);
    std::copy(std::begin(away), std::end(away), node.Group(0).corners);
    node.Render(&camera, 0);
    EXPECT_EQ(node.Group(0).visible, 0);
}
