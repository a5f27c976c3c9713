/*
 * Hand-built byte records are read into instance groups and instanced nodes, and the results are
 * checked from loading through level choice, batching and lighting. `Element` writes one group's
 * record and `NodeRecord` joins several behind a node header; `Read` then fetches the models from
 * the published cache, which must outlive the groups. A frame runs as `BeginDraw`, `Draw` or
 * `ChooseLevels`, then `EndDraw`, which carries out the queued cross-fades. The level mode and
 * batching switches are global, so tests that change them put them back. The light tests share
 * `gTest`, which has to be emptied before each light is applied.
 */
#include "scene/nodes/HvInstanceGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvInstanceNode.h"
#include "scene/lights/HvLight.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvGeometryNode.h"

using nodetest::Bytes;
using nodetest::PublishedCache;

namespace {

// One level record. With two levels the first distance ends the detailed level and the second is
// the far limit; with one level its distance is the far limit.
struct Level {
    std::string name;
    float distance;
};

// One placement to be written by `Element`, always unrotated and at scale 1.
struct Place {
    float x, y, z;
    std::vector<Level> levels;
    // Lets a record claim a count that differs from the levels it holds. 0xFFFFFFFF means unset,
    // so the highest false count that can be written is 0xFFFFFFFE.
    uint32_t levelCount = 0xFFFFFFFF; // the levels' own count unless set
};

// An element record: box, placement count, then per placement the 4x3 matrix
// (identity rotation, scale 1), the level count and the level records.
Bytes Element(const std::vector<Place>& places, uint32_t count = 0xFFFFFFFF)
{
    Bytes b;
    // Lower corner, then upper corner, the same for each group; a test that needs other bounds
    // overwrites them after reading.
    for (float f : {-100, -100, -100, 100, 100, 100}) b.f32(f);
    // A given count replaces the true one, so `Element({}, 1000000)` claims a million placements
    // with no bytes behind them.
    b.u32(count == 0xFFFFFFFF ? uint32_t(places.size()) : count);
    for (const Place& p : places) {
        for (float f : {1, 0, 0, 0, 1, 0, 0, 0, 1}) b.f32(f);
        b.f32(p.x).f32(p.y).f32(p.z);
        b.u32(p.levelCount == 0xFFFFFFFF ? uint32_t(p.levels.size()) : p.levelCount);
        // All level records are written whatever the count above claims, so a false count is not
        // also a truncated record.
        for (const Level& l : p.levels) b.str(l.name).f32(l.distance);
    }
    return b;
}

// Changes the caller's camera and returns it. The far plane of 1000 lies well beyond the distances
// tested in front of the camera, so it does not interfere with the level limits.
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
    // Locals are destroyed in reverse order, so the stubs and the cache declared first outlive the
    // owner and the group that hold models from them.
    StateSetStub sets;
    PublishedCache c;
    HvInstanceNode owner;
    HvInstanceGroup g;
    g.owner = &owner;
    // The names differ in case on purpose: "Tree.QOB" and "tree.qob" must end up as one model
    // name, so three level records yield two distinct models.
    const Bytes b = Element({{10, 0, 0, {{"Tree.QOB", 10}, {"bush.qob", 50}}}, {20, 5, 0, {{"tree.qob", 30}}}});
    std::istringstream in(b.data);
    ASSERT_TRUE(g.Read(in, 0));
    EXPECT_EQ(g.loaded, 1);
    // The centre is the middle of the box from -100 to 100, not the middle of the placements.
    EXPECT_EQ(g.sphere.centre, HvVector3::kZero);
    EXPECT_EQ(g.corners[6], HvVector3(100, 100, 100));
    ASSERT_EQ(g.PlacementCount(), 2);
    HvModelInstance& p = g.Placement(0);
    EXPECT_EQ(p.levelCount, 2);
    EXPECT_EQ(p.nearDistance, 10.0f);
    // The detailed level ends at 10 and the cross-fade to the coarse one runs from there to 15.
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
    // With a single level, its distance becomes the far limit directly.
    EXPECT_EQ(q.farDistance, 30.0f);
    ASSERT_NE(q.models[0], nullptr);
    EXPECT_NE(q.models[0], p.models[0]); // a private copy
    // One fade copy per model name, shared by both placements, and never one
    // of the placements' own models (the first user of a name included).
    EXPECT_EQ(owner.sharedModels.Count(), 2);
    EXPECT_EQ(p.fadeCopies[0], q.fadeCopies[0]);
    // Compares each level model with each shared copy. The second placement has no second level;
    // its null entry differs from the copies as well.
    for (HvModelInstance* x : {&p, &q})
        for (HvGeometryNode* m : x->models)
            for (HvGeometryNode* f : owner.sharedModels) EXPECT_NE(m, f);

    // Preset to a value that is not an answer here, so the check below shows that a failed search
    // leaves its outputs alone.
    uint16_t gi = 9, ci = 9;
    EXPECT_FALSE(owner.LocateInstance(&q, gi, ci)); // g is not one of owner's groups
    EXPECT_EQ(gi, 9);
}

TEST(HvInstanceGroup, LevelCountsOutsideOneToTwoAreRefusedAndGiveTheirModelsBack)
{
    StateSetStub sets;
    PublishedCache c;
    LogCapture log;
    // Zero is too few and 3 too many, though three records are really there, so the refusal of 3
    // cannot come from running out of bytes. 0xFFFFFFFE is the largest count the helper can write.
    for (uint32_t levels : {0u, 3u, 0xFFFFFFFEu}) {
        HvInstanceNode owner;
        HvInstanceGroup g;
        g.owner = &owner;
        Place bad{20, 0, 0, {{"tree.qob", 10}, {"bush.qob", 20}, {"rock.rob", 30}}};
        bad.levelCount = levels;
        // The good placement comes first, so the failure strikes after a model was already asked
        // for, and that model has to be given back.
        const Bytes b = Element({{10, 0, 0, {{"tree.qob", 10}}}, bad});
        std::istringstream in(b.data);
        EXPECT_FALSE(g.Read(in, 0)) << levels;
        EXPECT_EQ(g.loaded, 0) << levels;
        EXPECT_EQ(g.PlacementCount(), 0) << levels;
        EXPECT_NE(log.Text().find("one or two are allowed"), std::string::npos);
    }
    // Asked after the loop, when the owners and groups are gone: no model the cache handed out is
    // still held.
    EXPECT_EQ(c.cache.CreatedCount(), 0);
}

TEST(HvInstanceGroup, CountsAreCheckedAgainstTheBytesLeftAndTruncationsFail)
{
    StateSetStub sets;
    PublishedCache c;
    LogCapture log;
    {
        HvInstanceGroup g;
        // The count alone is large; the stream ends right after it, so the group must fail rather
        // than make room for a million placements.
        const Bytes b = Element({}, 1000000);
        std::istringstream in(b.data);
        EXPECT_FALSE(g.Read(in, 0));
    }
    {
        // A count of zero is a valid record: the read succeeds, yet the group stays marked as not
        // loaded, which the node's culling relies on later.
        HvInstanceGroup g;
        const Bytes b = Element({}, 0);
        std::istringstream in(b.data);
        EXPECT_TRUE(g.Read(in, 0)); // no placements: empty, not loaded
        EXPECT_EQ(g.loaded, 0);
    }
    const Bytes b = Element({{10, 0, 0, {{"tree.qob", 10}, {"bush.qob", 20}}}, {20, 0, 0, {{"tree.qob", 10}}}});
    // Cuts the record at every length from nothing to one byte short, so the end falls inside
    // numbers, inside names and between placements. The full length is left out because it would
    // succeed.
    for (size_t n = 0; n < b.data.size(); ++n) {
        // A new owner and group for each length, so nothing from an earlier cut can hide what this
        // one leaves behind.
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
    // Only the detailed level's name is unknown to the cache; the coarse one loads, which gives
    // the choice below something to fall back on.
    const Bytes b = Element({{10, 0, 0, {{"missing.qob", 10}, {"bush.qob", 50}}}});
    std::istringstream in(b.data);
    // A model that cannot be loaded does not fail the read. Its level and its fade copy stay null,
    // so users of the models have to expect null entries.
    ASSERT_TRUE(g.Read(in, 0));
    HvModelInstance& p = g.Placement(0);
    EXPECT_EQ(p.models[0], nullptr);
    EXPECT_EQ(p.fadeCopies[0], nullptr);
    ASSERT_NE(p.models[1], nullptr);
    HvCamera camera;
    ReadyCamera(camera);
    // Set by hand so that the visibility test depends on a known sphere, well inside the view at x
    // = 10, and not on the model's shape.
    p.worldSphere = HvSphere(p.worldPosition, 1);
    // Mode 0 would take the detailed level at this distance, so the answer 1 can only come from
    // the fallback.
    HvInstanceGroupLodMode = 0;
    g.ChooseLevels(camera);
    EXPECT_EQ(p.drawn, 1);
    EXPECT_EQ(p.activeLevel, 1); // the detailed level is missing: the coarse one stands in
}

TEST(HvInstanceGroup, LevelChoiceByModeDistanceAndScale)
{
    StateSetStub sets;
    PublishedCache c;
    // One case of the level choice: the inputs and the level expected from them.
    struct Row {
        int32_t mode;
        float scale;
        float d;
        bool bothLevels;
        int drawnLevel; // -1 not drawn, 2 queued for the cross-fade
    };
    // With both levels the limits are 10, 15 and 50, and a distance equal to a limit belongs to
    // the far side: 10 is already fading, 15 is coarse, 50 is not drawn. Scale 2 doubles them, so
    // 15 is still detailed, 29 fades and 99 is coarse. Mode 0 keeps the detailed level up to the
    // far limit; mode 2 takes the coarse one even at 5, or the only level there is.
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
        // The placement sits on the view axis, so its x coordinate is its distance from the camera
        // at the origin.
        const Bytes b = r.bothLevels ? Element({{r.d, 0, 0, {{"tree.qob", 10}, {"bush.qob", 50}}}})
                                     : Element({{r.d, 0, 0, {{"tree.qob", 30}}}});
        std::istringstream in(b.data);
        ASSERT_TRUE(g.Read(in, 0));
        HvCamera camera;
        ReadyCamera(camera);
        camera.lodDistanceScale = r.scale;
        // The frame is begun before the choice, because a placement inside the fade band is queued
        // with the camera.
        camera.BeginDraw();
        HvModelInstance& p = g.Placement(0);
        p.worldSphere = HvSphere(p.worldPosition, 0.5f);
        // Preset so that a queued placement can be recognised: it is marked as drawn while its
        // active level stays at -1.
        p.activeLevel = -1;
        HvInstanceGroupLodMode = r.mode;
        g.ChooseLevels(camera);
        // Folds the two fields into the table's code: not drawn gives -1, drawn without a level
        // gives 2, otherwise the level itself.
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
    // At 11 the placement is just past the near distance of 10 and inside the fade band, which
    // ends at 15.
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
    // The mode matters only while levels are chosen; the fade queued by then still runs in
    // `EndDraw` although the mode is back at 0.
    HvInstanceGroupLodMode = 0;
    ASSERT_EQ(p.drawn, 1);
    camera.EndDraw(); // runs the deferred cross-fade: t = (11 - 10) / 5 = 0.2
    ASSERT_NE(p.fadeCopies[0], nullptr);
    ASSERT_NE(p.fadeCopies[1], nullptr);
    // The coarse copy gets 0.2 * 255 = 51 and the detailed one the remaining 204, so the two
    // alphas add up to 255.
    EXPECT_EQ(p.fadeCopies[1]->parts[0]->Vertex(0).packed >> 24, 51u);
    EXPECT_EQ(p.fadeCopies[0]->parts[0]->Vertex(0).packed >> 24, 204u);
    // Only the top byte changes; the white of the source model stays in the lower 24 bits.
    EXPECT_EQ(p.fadeCopies[1]->parts[0]->Vertex(0).packed & 0xFFFFFF, 0xFFFFFFu);
    // Element 12 holds the x translation. The copies are shared between placements, so the fade
    // has to move them to the placement it is drawing.
    EXPECT_EQ(p.fadeCopies[1]->worldMatrix[12], 11.0f);
}

TEST(HvInstanceGroup, LevelFadeSkipsCopiesOfAnotherShape)
{
    StateSetStub sets;
    HvGeometryNode a, b;
    // A box and a sphere differ in their vertices, so there is no vertex by vertex match between
    // them and the fade must leave the target untouched.
    a.BuildBox(1, 1, 1);
    b.BuildSphere(4, 1);
    const uint32_t before = b.parts[0]->Vertex(0).packed;
    HvLevelFade(&a, &b, 0.5f);
    EXPECT_EQ(b.parts[0]->Vertex(0).packed, before);
    // Copied before the source vertex is changed, so the new colour can only reach the copy
    // through the fade.
    HvGeometryNode copy(a);
    a.parts[0]->Vertex(3).packed = 0x11223344;
    HvLevelFade(&a, &copy, 0.5f);
    // The colour 0x223344 comes from the source, while its alpha 0x11 is replaced, not multiplied:
    // half of 255 is 127.5, rounded up to 0x80.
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
    // Moves the placement's transform into the vertices. Both local positions must end at zero, or
    // the offset of 10 would be applied a second time when the model is placed.
    g.BakeTransforms();
    HvModelInstance& p = g.Placement(0);
    EXPECT_EQ(p.localPosition, HvVector3::kZero);
    // The triangle's second corner starts at (1, 0, 0); the placement at x = 10 takes it to 11.
    EXPECT_EQ(p.models[0]->positions[1], HvVector3(11, 0, 0));
    EXPECT_EQ(p.models[0]->localPosition, HvVector3::kZero);
}

namespace {

// The instanced node's record: the HvNode model record, bounds, group count, groups.
Bytes NodeRecord(const std::vector<Bytes>& groups, int32_t count)
{
    Bytes b;
    b.str("forest.qob");
    // Nine values of an identity rotation, then a position of zero.
    for (float f : {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) b.f32(f);
    for (float f : {-10, -10, -10, 10, 10, 10}) b.f32(f);
    // Kept apart from the number of records so that a test can claim too many groups. A negative
    // count is written with its bit pattern unchanged.
    b.u32(uint32_t(count));
    // The group records follow each other with no separator, so a group that read too few or too
    // many bytes would spoil the next one.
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
    // An empty group in the middle still takes an index, so the last one is found as group 2.
    groups.push_back(Element({}, 0));
    groups.push_back(Element({{10, 0, 0, {{"tree.qob", 10}}}, {12, 0, 0, {{"bush.qob", 10}}}}));
    const Bytes b = NodeRecord(groups, 3);
    std::istringstream in(b.data);
    HvInstanceNode node;
    ASSERT_TRUE(node.ReadModelRecord(in, 0, 0));
    EXPECT_TRUE(node.IsInstanceGroup());
    // The type id is that of a plain node, so `IsInstanceGroup` is what tells the two apart.
    EXPECT_EQ(node.typeId, HvNode::kTypeId);
    ASSERT_EQ(node.GroupCount(), 3);
    EXPECT_EQ(node.Group(1).loaded, 0);
    // Three placements in two groups use two model names. The fade copies belong to the node, so
    // the tree is not copied again for the last group.
    EXPECT_EQ(node.sharedModels.Count(), 2);
    // The cross-fade rewrites the alpha of these copies, hence the buffers marked as dynamic.
    EXPECT_EQ(node.sharedModels[0]->dynamicBuffers, 1);
    // The radius reaches a corner of the box: half extents of 10 give the square root of 3 * 100,
    // about 17.32.
    EXPECT_NEAR(node.localSphere.radius, std::sqrt(300.0f), 1e-3f);

    uint16_t gi = 0, ci = 0;
    // The search answers with the group's index and the placement's index within that group.
    ASSERT_TRUE(node.LocateInstance(&node.Group(2).Placement(1), gi, ci));
    EXPECT_EQ(gi, 2);
    EXPECT_EQ(ci, 1);
    HvModelInstance stranger;
    // Values that are no valid answer here, to show that a failed search does not write to them.
    gi = ci = 7;
    EXPECT_FALSE(node.LocateInstance(&stranger, gi, ci));
    EXPECT_EQ(gi, 7);
    EXPECT_EQ(ci, 7);

    // The bound ignores the node's own transform.
    node.localPosition = HvVector3(100, 0, 0);
    node.UpdateWorld();
    EXPECT_EQ(node.worldSphere.centre, node.localSphere.centre);
}

// A count of zero or below is read as no groups and is not an error.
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
        // Nothing is measured here; drawing a node without groups just has to return.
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
    // The good group comes first, so the node already holds a group and a shared model when the
    // second one fails, and both must be dropped.
    groups.push_back(Element({{10, 0, 0, {{"tree.qob", 10}}}}));
    groups.push_back(Element({bad}));
    const Bytes b = NodeRecord(groups, 2);
    std::istringstream in(b.data);
    {
        // The scope destroys the node before the cache is asked how many models are still in use.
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
    // The empty group is marked visible beforehand, so the 0 expected below shows that rendering
    // clears the mark for a group that is not loaded.
    node.Group(1).visible = 1;
    node.Render(&camera, 0);
    EXPECT_EQ(node.Group(0).visible, 1);
    EXPECT_EQ(node.Group(1).visible, 0);
    // Looking away from a box wholly behind the camera.
    HvVector3 away[8];
    for (HvVector3& v : away) v = HvVector3(-500, 0, 0);
    // Culling works on the eight corners, so changing them is enough; the box itself stays as it
    // was read. Here they all fall on one point behind the camera.
    std::copy(std::begin(away), std::end(away), node.Group(0).corners);
    node.Render(&camera, 0);
    EXPECT_EQ(node.Group(0).visible, 0);
}

// ---------------------------------------------------------------- batches

namespace {

// A recording device that batches and the world matrix reach; the renderer's
// own state sets (a published device installs them) stand behind the models.
struct BatchRig {
    // Points the renderer and the batches at the recording device and gives the global switches
    // known values, since an earlier test may have changed them.
    BatchRig()
    {
        device.Context()->device = device.device;
        HvMeshBatch::SetDevice(device.device);
        HvInstanceGroupLodMode = 0;
        HvInstanceGroupBatching[0] = HvInstanceGroupBatching[1] = 1;
        ReadyCamera(camera);
    }
    // Runs after a test's groups are gone, as they are declared after the rig, and before the
    // rig's own members are destroyed. The device is thus withdrawn from the globals while it
    // still exists.
    ~BatchRig()
    {
        HvMeshBatch::SetDevice(nullptr);
        device.Context()->device = nullptr;
        HvInstanceGroupLodMode = 0;
        HvInstanceGroupBatching[0] = HvInstanceGroupBatching[1] = 1;
    }
    D3D8CallLog& Log() { return device.Log(); }
    // One frame of the group; the log holds only that frame's calls.
    void Frame(HvInstanceGroup& g)
    {
        Log().Clear();
        camera.BeginDraw();
        g.Draw(&camera, 0);
        // Still part of the logged frame: the fade copies are drawn here, so their draw calls are
        // counted with the others.
        camera.EndDraw();
    }
    // The arguments of each draw call in call order: primitive type, lowest vertex index, vertex
    // count, first index, triangle count.
    std::vector<std::vector<uint32_t>> Draws() const
    {
        std::vector<std::vector<uint32_t>> out;
        for (const D3D8Call& c : const_cast<BatchRig*>(this)->Log().Of("DrawIndexedPrimitive")) out.push_back(c.args);
        return out;
    }

    // Declared before the cache so that it is destroyed after the cache and its models.
    rendertest::TestDevice device;
    PublishedCache cache;
    HvCamera camera;
};

// The first n 24-byte vertices of a batch's buffer: x, y, z and the colour.
struct BatchVertex {
    float x, y, z;
    uint32_t colour;
};

// Reads back the first n vertices of a batch with one texture set: 12 bytes of position, 4 of
// colour and 8 of texture coordinates make the 24. Two sets give a longer vertex, which this step
// size does not fit. Without a buffer, or if the lock fails, the result is empty.
std::vector<BatchVertex> Vertices(HvMeshBatch& b, size_t n)
{
    std::vector<BatchVertex> out(n);
    BYTE* data = nullptr;
    // An offset and size of zero lock the whole buffer, so n must not exceed the vertices it
    // holds.
    if (!b.vertexBuffer || b.vertexBuffer->Lock(0, 0, &data, 0) != D3D_OK) return {};
    for (size_t v = 0; v < n; ++v) {
        std::memcpy(&out[v].x, data + 24 * v, 12);
        std::memcpy(&out[v].colour, data + 24 * v + 12, 4);
    }
    b.vertexBuffer->Unlock();
    return out;
}

// Sets the owner before reading, as the shared fade copies go there. The group keeps the pointer,
// so callers declare the owner before the group.
bool ReadInto(HvInstanceGroup& g, HvInstanceNode& owner, const Bytes& b)
{
    g.owner = &owner;
    std::istringstream in(b.data);
    return g.Read(in, 0);
}

} // namespace

TEST(HvInstanceGroupBatches, EverySubMeshJoinsABatchOfItsFormatOncePerPlacementAndLevel)
{
    BatchRig rig;
    HvInstanceNode owner;
    HvInstanceGroup g;
    ASSERT_TRUE(ReadInto(g, owner, Element({{10, 0, 0, {{"tree.qob", 10}, {"bush.qob", 50}}}, {20, 5, 0, {{"tree.qob", 30}}}})));
    // The coarse level of the first placement takes two texture sets: a
    // vertex format of its own.
    g.Placement(0).models[1]->parts[0]->texSetCount = 2;
    // The first draw builds the batches from the parts as they are now, which is why the texture
    // set count was changed before it.
    rig.Frame(g);
    ASSERT_EQ(g.BatchCount(), 2);
    HvMeshBatch& single = g.Batch(0);
    HvMeshBatch& twoSets = g.Batch(1);
    EXPECT_EQ(single.vertexKind, 0u);
    EXPECT_EQ(twoSets.vertexKind, 1u);
    // Both trees go here, one entry for each placement: two triangles, so 2 * 3 vertices and 2 * 3
    // indices. The bush with its two sets is alone in the other batch.
    EXPECT_EQ(single.partCount, 2u);
    EXPECT_EQ(twoSets.partCount, 1u);
    EXPECT_EQ(single.totalVertices, 6u);
    EXPECT_EQ(single.totalIndices, 6u);
    EXPECT_EQ(single.vertexFormat, uint32_t(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    ASSERT_EQ(single.matrices.size(), 2u);
    // Elements 12 and 13 are the x and y translation of the second entry's placement.
    EXPECT_EQ(single.matrices[1][12], 20.0f);
    EXPECT_EQ(single.matrices[1][13], 5.0f);
    // Each placement's private model: its part knows its batch and entry.
    HvMeshPart& second = *g.Placement(1).models[0]->parts[0];
    EXPECT_TRUE(second.IsBatched());
    EXPECT_EQ(second.Batch(), &single);
    EXPECT_EQ(second.BatchEntry(), 1);
    EXPECT_EQ(g.Placement(0).models[1]->parts[0]->Batch(), &twoSets);
    EXPECT_EQ(g.Placement(1).models[0]->externalGeometry, 1);
    // The buffer holds the entries in world space: the second entry is the
    // unit triangle moved to (20, 5, 0).
    const auto v = Vertices(single, 6);
    // Vertices 3 to 5 are the second entry. Its corner (1, 0, 0) becomes (21, 5, 0) and its corner
    // (0, 1, 0) becomes (20, 6, 0).
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 10.0f);
    EXPECT_FLOAT_EQ(v[4].x, 21.0f);
    EXPECT_FLOAT_EQ(v[4].y, 5.0f);
    EXPECT_FLOAT_EQ(v[5].y, 6.0f);
    // Drawn with an identity world matrix.
    const auto world = rig.Log().Of("SetTransform");
    // The last matrix set in the frame is the one in force for the batch. The vertices already
    // stand in world space, so anything but identity would move them twice.
    ASSERT_FALSE(world.empty());
    EXPECT_EQ(world.back().args[0], uint32_t(D3DTS_WORLD));
    for (int k = 0; k < 16; ++k) {
        float f;
        // The log keeps arguments as 32-bit words, so the bits are copied back into a float. Words
        // 0, 5, 10 and 15 form the diagonal.
        std::memcpy(&f, &world.back().args[1 + k], 4);
        EXPECT_EQ(f, k % 5 == 0 ? 1.0f : 0.0f) << k;
    }
}

TEST(HvInstanceGroupBatches, EachFrameDrawsOnlyTheEntriesOfTheLevelsChosen)
{
    // Three placements of one level (far 30) at 5, 10 and 100 along the view.
    struct Row {
        // The scale stretches the far limit of 30, and the draw calls expected from it are listed
        // in full.
        float scale;
        std::vector<std::vector<uint32_t>> draws;
    };
    const Row rows[] = {
        {1.0f, {{D3DPT_TRIANGLELIST, 0, 6, 0, 2}}},                                // the near two in one call
        {0.25f, {{D3DPT_TRIANGLELIST, 0, 3, 0, 1}}},                               // far 7.5: the first only
        {4.0f, {{D3DPT_TRIANGLELIST, 0, 9, 0, 3}}},                                // far 120: all three
        {0.1f, {}},                                                                // far 3: none
    };
    BatchRig rig;
    HvInstanceNode owner;
    HvInstanceGroup g;
    ASSERT_TRUE(ReadInto(g, owner,
                         Element({{5, 0, 0, {{"tree.qob", 30}}}, {10, 0, 0, {{"tree.qob", 30}}},
                                  {100, 0, 0, {{"tree.qob", 30}}}})));
    // The same group serves all rows, so each frame must also clear what the frame before had
    // chosen.
    for (const Row& r : rows) {
        rig.camera.lodDistanceScale = r.scale;
        rig.Frame(g);
        // Neighbouring entries merge into one call: the near two start at vertex 0 and index 0 and
        // span 6 vertices and 2 triangles.
        EXPECT_EQ(rig.Draws(), r.draws) << r.scale;
    }
    // Hiding the middle one splits the run.
    rig.camera.lodDistanceScale = 4.0f;
    // Only the sphere moves behind the camera. The entry keeps its place in the buffer, so the
    // third one still starts at vertex 6 and index 6 and needs a call of its own.
    g.Placement(1).worldSphere.centre = HvVector3(-500, 0, 0);
    rig.Frame(g);
    EXPECT_EQ(rig.Draws(), (std::vector<std::vector<uint32_t>>{{D3DPT_TRIANGLELIST, 0, 3, 0, 1},
                                                               {D3DPT_TRIANGLELIST, 6, 3, 6, 1}}));
    ASSERT_EQ(g.BatchCount(), 1); // built once
}

TEST(HvInstanceGroupBatches, TheLevelPassMarksTheEntryOfTheLevelItDraws)
{
    // One case of the level pass: the mode and distance, then the marks, the drawn state and the
    // number of draw calls expected.
    struct Row {
        int32_t mode;
        float d;
        std::vector<uint8_t> marks; // entries: level 0, level 1
        uint8_t drawn;
        size_t draws;
    };
    // The limits are 10, 15 and 50 again. At 11 the placement counts as drawn although neither
    // entry is marked, because its fade copies stand in for the batch; at 60 it lies past the far
    // limit.
    const Row rows[] = {
        {1, 5, {1, 0}, 1, 1},  {1, 20, {0, 1}, 1, 1},
        {1, 11, {0, 0}, 1, 2}, // queued: the two fade copies draw on their own
        {1, 60, {0, 0}, 0, 0}, {0, 20, {1, 0}, 1, 1}, {2, 5, {0, 1}, 1, 1},
    };
    for (const Row& r : rows) {
        BatchRig rig;
        HvInstanceNode owner;
        HvInstanceGroup g;
        ASSERT_TRUE(ReadInto(g, owner, Element({{r.d, 0, 0, {{"tree.qob", 10}, {"bush.qob", 50}}}})));
        HvInstanceGroupLodMode = r.mode;
        rig.Frame(g);
        ASSERT_EQ(g.BatchCount(), 1);
        // The marks are indexed by batch entry, and the entries were added level by level, so for
        // one placement the entry number equals the level.
        EXPECT_EQ(g.Batch(0).drawFlags, r.marks) << "mode " << r.mode << " d " << r.d;
        EXPECT_EQ(g.Placement(0).drawn, r.drawn) << "mode " << r.mode << " d " << r.d;
        EXPECT_EQ(rig.Draws().size(), r.draws) << "mode " << r.mode << " d " << r.d;
    }
}

TEST(HvInstanceGroupBatches, TheBatchingSwitchGatesTheSecondStepOnly)
{
    BatchRig rig;
    HvInstanceNode owner;
    HvInstanceGroup g;
    ASSERT_TRUE(ReadInto(g, owner, Element({{5, 0, 0, {{"tree.qob", 30}}}})));
    // Building fills the buffer and would add its own locks, so it gets a frame outside the
    // counted ones.
    rig.Frame(g); // builds
    // Off comes between two frames with on, so the switch is seen to work in both directions
    // without building the batches again.
    for (uint8_t on : {1, 0, 1}) {
        HvInstanceGroupBatching[0] = HvInstanceGroupBatching[1] = on;
        rig.Frame(g);
        // The second step rewrites the drawn entries' positions: one lock.
        EXPECT_EQ(rig.Log().Count("Lock"), size_t(on)) << int(on);
        // With the switch off the placement is still drawn once, from the positions written
        // earlier.
        EXPECT_EQ(rig.Draws().size(), 1u) << int(on);
    }
}

TEST(HvInstanceGroupBatches, RefreshedColoursReachTheBatchesAtTheNextDraw)
{
    BatchRig rig;
    HvInstanceNode owner;
    HvInstanceGroup g;
    ASSERT_TRUE(ReadInto(g, owner, Element({{5, 0, 0, {{"tree.qob", 30}}}, {6, 0, 0, {{"bush.qob", 30}}}})));
    rig.Frame(g);
    // The models come in white, so the red below can only come from the refresh.
    EXPECT_EQ(Vertices(g.Batch(0), 1)[0].colour, 0xFFFFFFFFu);
    // Colours take three steps to the screen: this changes the models, `RefreshModels` marks the
    // group, and the next draw copies the colours into the batch buffers and clears the mark.
    g.SetColour(HvVertexColour{1.0f, 0.0f, 0.0f, 1.0f});
    g.RefreshModels();
    EXPECT_EQ(g.coloursChanged, 1);
    rig.Frame(g);
    EXPECT_EQ(g.coloursChanged, 0);
    const auto v = Vertices(g.Batch(0), 6);
    ASSERT_EQ(v.size(), 6u);
    // Opaque red packed as alpha, red, green, blue. Six vertices cover both placements, so the
    // refresh is not limited to the first entry.
    for (const BatchVertex& x : v) EXPECT_EQ(x.colour, 0xFFFF0000u);
}

TEST(HvInstanceGroupBatches, ReleasedBatchesAreBuiltAgainByTheNextDraw)
{
    BatchRig rig;
    HvInstanceNode owner;
    HvInstanceGroup g;
    ASSERT_TRUE(ReadInto(g, owner, Element({{5, 0, 0, {{"tree.qob", 30}, {"bush.qob", 40}}}})));
    rig.Frame(g);
    ASSERT_EQ(g.BatchCount(), 1);
    HvMeshPart& part = *g.Placement(0).models[0]->parts[0];
    // Frees the batches but not the models, so the reference to the part stays valid. The part
    // must drop its batch pointer, which would otherwise point at a batch that is gone.
    g.ReleaseBatches();
    EXPECT_EQ(g.BatchCount(), 0);
    EXPECT_FALSE(part.IsBatched());
    EXPECT_EQ(part.Batch(), nullptr);
    rig.Frame(g);
    ASSERT_EQ(g.BatchCount(), 1);
    EXPECT_EQ(part.Batch(), &g.Batch(0));
    // Mode 0 at distance 5 takes the detailed level only, so the coarse entry in the same batch
    // adds no call.
    EXPECT_EQ(rig.Draws().size(), 1u);
}

TEST(HvInstanceGroupBatches, SortedAndEmptySubMeshesStayOutOfTheBatchesAndAnEmptyGroupBuildsNothing)
{
    BatchRig rig;
    {
        // This group was never read and has no owner, yet drawing it must neither fail nor create
        // a batch.
        HvInstanceGroup empty;
        rig.Frame(empty);
        EXPECT_EQ(empty.BatchCount(), 0);
        EXPECT_TRUE(rig.Draws().empty());
    }
    HvInstanceNode owner;
    HvInstanceGroup g;
    ASSERT_TRUE(ReadInto(g, owner, Element({{5, 0, 0, {{"tree.qob", 30}}}, {6, 0, 0, {{"bush.qob", 30}}}})));
    // Both changes come before the first frame, because that is when parts are picked for the
    // batches.
    g.Placement(0).models[0]->parts[0]->sorted = 1;
    g.Placement(1).models[0]->parts[0]->faceCount = 0;
    rig.Frame(g);
    EXPECT_EQ(g.BatchCount(), 0);
    EXPECT_FALSE(g.Placement(0).models[0]->parts[0]->IsBatched());
    // The sorted part draws through its own path; the empty one not at all.
    EXPECT_EQ(rig.Draws().size(), 1u);
    // Built once: the batches stay as they are until they are released.
    g.Placement(0).models[0]->parts[0]->sorted = 0;
    // The part now qualifies, but the group has already been through its build, even if that gave
    // no batch, so it does not look again.
    rig.Frame(g);
    EXPECT_EQ(g.BatchCount(), 0);
    g.ReleaseBatches();
    rig.Frame(g);
    EXPECT_EQ(g.BatchCount(), 1);
    // The second part still has no faces, so the one call comes from the first placement, now
    // through its batch.
    EXPECT_EQ(rig.Draws().size(), 1u);
}

// ----------------------------------------------------------------- lights

namespace {

// What the light test was asked, and what it answers.
struct TestRecord {
    // The three lists grow together: entries with the same index belong to one question.
    std::vector<HvVector3> centres;
    std::vector<HvVector3> points;
    std::vector<HvGeometryNode*> models;
    // The default lies beyond any placement, so nothing is blocked until a test lowers it.
    float blockBeyondX = 1e30f; // placements whose centre lies past this x are not reached
};
// Global because the light test is a plain function with no argument for context. The model
// pointers in it may outlive their models, so it is emptied before each use.
TestRecord gTest;

// True means the way to the light is blocked. The question is recorded before it is answered, so
// blocked placements appear in the lists too.
bool RecordingTest(const HvVector3& centre, const HvVector3& point, HvGeometryNode* model)
{
    gTest.centres.push_back(centre);
    gTest.points.push_back(point);
    gTest.models.push_back(model);
    return centre.x > gTest.blockBeyondX;
}

// A map light that records the models it is given without changing their colours.
class TestMapLight : public HvLightSource {
public:
    uint32_t Kind() const override { return kind; }
    HvVector3 Position() const override { return position; }
    HvVector3 Direction() const override { return direction; }
    float Range() const override { return range; }
    void LightGeometry(HvGeometryNode& model, bool additive) const override
    {
        // The position is noted at the moment of the call, which shows whether a model was moved
        // to its placement before it was lit. The lists are mutable because this method is const.
        lit.push_back(&model);
        additives.push_back(additive);
        placedAt.push_back(model.localPosition);
    }
    uint32_t kind = 3;
    HvVector3 position{0, 0, 10};
    HvVector3 direction{0, 0, -1};
    float range = 100.0f;
    mutable std::vector<HvGeometryNode*> lit;
    mutable std::vector<bool> additives;
    mutable std::vector<HvVector3> placedAt;
};

} // namespace

TEST(HvInstanceGroupLights, MapLightsAskTheTestFromEachPlacementToTheLightPointOfTheirKind)
{
    // Light at (0, 0, 10) shining down: its plane is z = 10. For the
    // placement's sphere centre c: kind 2 gives c carried onto that plane,
    // 3 to 5 the light's position, 6 c lifted 5000 against the direction.
    enum Point { kNone, kOnPlane, kAtLight, kSun };
    // The kinds from 2 to 6 need a free path to the light. For 0, 1 and 7 the test must not be
    // called, so even the blocked placement is lit.
    const std::pair<uint32_t, Point> rows[] = {{2, kOnPlane}, {3, kAtLight}, {4, kAtLight}, {5, kAtLight},
                                               {6, kSun},     {0, kNone},    {1, kNone},    {7, kNone}};
    StateSetStub sets;
    PublishedCache c;
    for (const auto& [kind, expect] : rows) {
        HvInstanceNode owner;
        HvInstanceGroup g;
        ASSERT_TRUE(ReadInto(g, owner, Element({{10, 0, 0, {{"tree.qob", 10}, {"bush.qob", 50}}}, {40, 0, 0, {{"tree.qob", 10}}}})));
        TestMapLight light;
        light.kind = kind;
        gTest = {};
        gTest.blockBeyondX = 20.0f; // the second placement is out of the light's way
        // The flag 1 asks for additive lighting, which the light sees as true; the test further
        // down passes 0 and sees false.
        g.ApplyMapLight(light, 1, &RecordingTest);
        if (expect == kNone) {
            EXPECT_TRUE(gTest.points.empty()) << kind;
            // The fixture has three models in two placements, and without a light test the
            // position past x = 20 makes no difference.
            EXPECT_EQ(light.lit.size(), 3u) << kind; // both levels of the first, the second's one
            continue;
        }
        const HvVector3 centre = g.Placement(0).worldSphere.centre;
        const HvVector3 point = expect == kOnPlane ? HvVector3(centre.x, centre.y, 10)
                                : expect == kAtLight ? HvVector3(0, 0, 10)
                                                     : centre + HvVector3(0, 0, 5000);
        // One question is asked for each placement, not for each level: two questions for three
        // models.
        ASSERT_EQ(gTest.points.size(), 2u) << kind;
        EXPECT_EQ(gTest.centres[0], centre);
        // The test is given the placement's first model, and its answer also decides for the
        // coarse level.
        EXPECT_EQ(gTest.models[0], g.Placement(0).models[0]);
        EXPECT_NEAR(gTest.points[0].x, point.x, 1e-4f) << kind;
        EXPECT_NEAR(gTest.points[0].y, point.y, 1e-4f) << kind;
        // The tolerance is wider in z because the sun point lies near 5000, where neighbouring
        // floats are already about 0.0005 apart.
        EXPECT_NEAR(gTest.points[0].z, point.z, 1e-2f) << kind;
        // The blocked placement keeps its colours: only the first one's two levels.
        ASSERT_EQ(light.lit.size(), 2u) << kind;
        EXPECT_EQ(light.lit[0], g.Placement(0).models[0]);
        EXPECT_EQ(light.lit[1], g.Placement(0).models[1]);
        EXPECT_TRUE(light.additives[0]);
    }
}

TEST(HvInstanceGroupLights, WithoutATestEveryModelIsLitAndSharedInstancesArePlacedFirst)
{
    StateSetStub sets;
    PublishedCache c;
    HvInstanceNode owner;
    HvInstanceGroup g;
    ASSERT_TRUE(ReadInto(g, owner, Element({{10, 0, 0, {{"tree.qob", 10}}}, {40, 2, 0, {{"bush.qob", 10}}}})));
    HvGeometryNode& shared = *g.Placement(1).models[0];
    // A shared model may still stand where its last user left it; setting its position to zero
    // plays that part. It must be moved to (40, 2, 0) before it is lit, as lighting depends on
    // where it stands.
    shared.sharedInstance = 1;
    shared.localPosition = HvVector3::kZero;
    TestMapLight light;
    g.ApplyMapLight(light, 0, nullptr);
    ASSERT_EQ(light.lit.size(), 2u);
    EXPECT_FALSE(light.additives[1]);
    EXPECT_EQ(light.placedAt[1], HvVector3(40, 2, 0));
    EXPECT_EQ(shared.worldPosition, HvVector3(40, 2, 0));
}

TEST(HvInstanceGroupLights, EngineLightsAddToTheModelsVertexColours)
{
    StateSetStub sets;
    PublishedCache c;
    HvInstanceNode owner;
    HvInstanceGroup g;
    ASSERT_TRUE(ReadInto(g, owner, Element({{10, 0, 0, {{"tree.qob", 10}}}, {40, 0, 0, {{"tree.qob", 10}}}})));
    // Starts from black so that the light's contribution can be read straight from the vertex
    // colours.
    g.SetColour(HvVertexColour{0, 0, 0, 1});
    HvLight ambient;
    ambient.lightType = 0;
    ambient.ambientColor = HvColor(0.25f, 0.5f, 0.75f, 1);
    gTest = {};
    gTest.blockBeyondX = -1e30f; // would block everything: an ambient light is never tested
    // The flag 1 adds the light. The test is passed in but not asked, so both placements are lit
    // although it would block them.
    g.ApplyEngineLight(ambient, 1, &RecordingTest);
    EXPECT_TRUE(gTest.points.empty());
    for (int32_t i = 0; i < 2; ++i) {
        const HvVertexColour got = g.Placement(i).models[0]->parts[0]->GetColour(2);
        EXPECT_FLOAT_EQ(got.r, 0.25f) << i;
        EXPECT_FLOAT_EQ(got.b, 0.75f) << i;
    }
    // Taken away again (flags 0).
    g.ApplyEngineLight(ambient, 0, nullptr);
    EXPECT_FLOAT_EQ(g.Placement(0).models[0]->parts[0]->GetColour(0).g, 0.0f);

    // A point light is tested from its world position; directional lights
    // from the placement's centre carried onto the light's plane.
    for (uint32_t type : {3u, 8u, 1u}) {
        HvLight light;
        light.lightType = type;
        light.localPosition = HvVector3(5, 5, 20);
        light.localDirection = HvVector3(0, 0, -1);
        // Needed before the light is applied, since its world position and direction are what the
        // test point is derived from.
        light.UpdateTransform();
        gTest = {};
        gTest.blockBeyondX = 20.0f;
        g.ApplyEngineLight(light, 1, &RecordingTest);
        ASSERT_EQ(gTest.points.size(), 2u) << type;
        const HvVector3 centre = g.Placement(0).worldSphere.centre;
        // The directional light's plane passes through its position, at z = 20 for a light
        // pointing straight down, so the centre keeps its x and y. The other two types give the
        // position itself.
        const HvVector3 point = type == 1 ? HvVector3(centre.x, centre.y, 20) : HvVector3(5, 5, 20);
        EXPECT_NEAR(gTest.points[0].x, point.x, 1e-4f) << type;
        EXPECT_NEAR(gTest.points[0].y, point.y, 1e-4f) << type;
        EXPECT_NEAR(gTest.points[0].z, point.z, 1e-4f) << type;
    }
    // A blocked placement is left as it was: a point light below the
    // triangles lights only the first placement's vertices facing it.
    g.SetColour(HvVertexColour{0, 0, 0, 1});
    HvLight below;
    below.lightType = 2;
    below.localPosition = HvVector3(25, 0, 5);
    below.UpdateTransform();
    gTest = {};
    gTest.blockBeyondX = 20.0f;
    // All normals point along +z. The light at x = 25 is 15 away along x from either placement, at
    // 10 and at 40, so the difference below comes from the light test and not from distance.
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t k = 0; k < 3; ++k) g.Placement(i).models[0]->parts[0]->SetNormal(k, HvVector3(0, 0, 1));
    g.ApplyEngineLight(below, 1, &RecordingTest);
    EXPECT_GT(g.Placement(0).models[0]->parts[0]->GetColour(0).r, 0.0f);
    EXPECT_EQ(g.Placement(1).models[0]->parts[0]->GetColour(0).r, 0.0f);
}

TEST(HvInstanceNode, LightsReachOnlyTheGroupsTheirSphereTouchesUnlessTheyAreGlobal)
{
    StateSetStub sets;
    PublishedCache c;
    // Group boxes are -100..100 on every axis (see Element).
    std::vector<Bytes> groups;
    groups.push_back(Element({{10, 0, 0, {{"tree.qob", 10}}}}));
    groups.push_back(Element({{12, 0, 0, {{"bush.qob", 10}}}}));
    const Bytes b = NodeRecord(groups, 2);
    std::istringstream in(b.data);
    HvInstanceNode node;
    ASSERT_TRUE(node.ReadModelRecord(in, 0, 0));
    // Move the second group's box far away.
    node.Group(1).box.min = HvVector3(1000, 1000, 1000);
    // Lights are matched against the box, so it is changed here, and the corners used for culling
    // are left alone.
    node.Group(1).box.max = HvVector3(1100, 1100, 1100);
    // One map light and the number of models it should reach.
    struct Row {
        uint32_t kind;
        HvVector3 position;
        float range;
        size_t lit; // models lit: one per reached group
    } rows[] = {
        {3, {0, 0, 150}, 50.0f, 1},  // touches the first box exactly
        {3, {0, 0, 151}, 50.0f, 0},  // misses both
        {4, {1050, 1050, 1200}, 100.0f, 1},
        {0, {5000, 0, 0}, 1.0f, 2},  {2, {5000, 0, 0}, 1.0f, 2}, {6, {5000, 0, 0}, 1.0f, 2},
        {1, {5000, 0, 0}, 1.0f, 0},  // a local kind for map lights
    };
    // The first box ends at z = 100, so a light at 150 with range 50 just touches it and counts as
    // reaching it, while 151 misses. The light at z = 1200 touches the second box, 100 above its
    // top at 1100.
    for (const Row& r : rows) {
        TestMapLight light;
        light.kind = r.kind;
        light.position = r.position;
        light.range = r.range;
        // No light test is given, so the number of lit models depends on the choice of groups
        // alone.
        node.ApplyLight(light, 1, nullptr);
        EXPECT_EQ(light.lit.size(), r.lit) << r.kind << " " << r.position.z;
    }
    // Engine lights: kinds 0 and 1 reach everything, the others by their
    // world position and range. The test sees the placements reached.
    struct NodeRow {
        uint32_t type;
        float z;
        size_t reached;
    } nodeRows[] = {{1, 5000, 2}, {3, 150, 1}, {2, 151, 0}, {8, 150, 1}};
    for (const NodeRow& r : nodeRows) {
        HvLight light;
        light.lightType = r.type;
        light.range = 50.0f;
        light.localPosition = HvVector3(0, 0, r.z);
        light.UpdateTransform();
        gTest = {};
        // Blocks every placement, so the loop leaves the colours alone and only counts the
        // questions.
        gTest.blockBeyondX = -1e30f;
        node.ApplyNodeLight(light, 1, &RecordingTest);
        EXPECT_EQ(gTest.centres.size(), r.reached) << r.type << " " << r.z;
    }
    // An ambient light far away lights both groups.
    node.SetGeometryColour(HvVertexColour{0, 0, 0, 1});
    HvLight ambient;
    ambient.lightType = 0;
    ambient.range = 1.0f;
    ambient.localPosition = HvVector3(5000, 0, 0);
    ambient.UpdateTransform();
    // The light is about 5000 away with a range of 1, so reaching both groups shows that range is
    // ignored for ambient lights.
    node.ApplyNodeLight(ambient, 1, nullptr);
    for (int32_t gi = 0; gi < 2; ++gi)
        EXPECT_FLOAT_EQ(node.Group(gi).Placement(0).models[0]->parts[0]->GetColour(0).r, 1.0f) << gi;
}

TEST(HvInstanceNode, TheLightingPassesReachTheGroupsAndThenTheChildren)
{
    StateSetStub sets;
    PublishedCache c;
    std::vector<Bytes> groups;
    groups.push_back(Element({{10, 0, 0, {{"tree.qob", 10}, {"bush.qob", 20}}}}));
    const Bytes b = NodeRecord(groups, 1);
    std::istringstream in(b.data);
    HvInstanceNode node;
    ASSERT_TRUE(node.ReadModelRecord(in, 0, 0));
    // Adds a child model beside the group, so each pass below has to be seen on both.
    ASSERT_TRUE(node.LoadModel("rock.rob", false));
    auto* child = dynamic_cast<HvGeometryNode*>(node.children[0]);
    ASSERT_NE(child, nullptr);
    // Through the base class, as the static lighting calls it.
    HvNode& base = node;
    // Red is set above 1 on purpose, to give the next pass something to bring down.
    base.SetGeometryColour(HvVertexColour{2, 1, 0.5f, 1});
    HvModelInstance& p = node.Group(0).Placement(0);
    for (HvGeometryNode* m : {p.models[0], p.models[1], child}) EXPECT_FLOAT_EQ(m->parts[0]->GetColour(0).r, 2.0f);
    base.NormaliseGeometryColours();
    for (HvGeometryNode* m : {p.models[0], p.models[1], child}) {
        // The colour (2, 1, 0.5) is divided by its largest channel, which gives (1, 0.5, 0.25).
        // Cutting off at 1 would have left blue at 0.5.
        EXPECT_FLOAT_EQ(m->parts[0]->GetColour(0).r, 1.0f);
        EXPECT_FLOAT_EQ(m->parts[0]->GetColour(0).b, 0.25f);
    }
    // The marks are cleared first, so finding them set afterwards shows that the refresh set them.
    child->deviceDirty = 0;
    p.models[1]->parts[0]->deviceDirty = 0;
    base.RefreshGeometry();
    // A group answers the refresh with its own mark, which the next draw uses to update the
    // batches, and also marks the parts of both levels.
    EXPECT_EQ(node.Group(0).coloursChanged, 1);
    EXPECT_EQ(p.models[1]->parts[0]->deviceDirty, 1);
    EXPECT_EQ(child->deviceDirty, 1);
}

TEST(HvInstanceGroupBatches, AFullBatchOpensAnotherAndBatchedModelsBookTheirBytes)
{
    // Balls of 10,100 vertices: six fill a batch to 60,600, the seventh
    // would pass 16-bit indices and opens a second batch.
    class BallLoader : public HvModelLoader {
    public:
        bool Load(const HvString&, HvGeometryNode& node, int32_t, bool) override
        {
            // Ignores the name and always makes the same ball, so each placement adds an equal
            // share to the batches.
            node.BuildSphere(100, 0.5f);
            return true;
        }
    };
    rendertest::TestDevice device;
    HvMeshBatch::SetDevice(device.device);
    HvModelCache cache;
    cache.SetLoaders(std::make_unique<BallLoader>(), std::make_unique<BallLoader>());
    HvModelCache::Publish(&cache);
    {
        // The scope ends the group and its owner before the cache is withdrawn and the device
        // taken from the batches.
        std::vector<Place> places;
        for (int i = 0; i < 7; ++i) places.push_back({float(2 + i), 0, 0, {{"ball.qob", 30}}});
        HvInstanceNode owner;
        HvInstanceGroup g;
        ASSERT_TRUE(ReadInto(g, owner, Element(places)));
        HvGeometryNode& first = *g.Placement(0).models[0];
        ASSERT_EQ(first.parts[0]->VertexCount(), 10100);
        const uint32_t before = first.statAmount;
        // Builds directly, without a frame, so neither camera nor level choice plays a part.
        g.BuildBatches(0);
        ASSERT_EQ(g.BatchCount(), 2);
        EXPECT_EQ(g.Batch(0).partCount, 6u);
        // Six times 10,100. A seventh ball would make 70,700, more than the 65,536 vertices a
        // 16-bit index can address.
        EXPECT_EQ(g.Batch(0).totalVertices, 60600u);
        EXPECT_EQ(g.Batch(1).partCount, 1u);
        // Entry numbers start again at 0 in each batch, so a part needs both its batch and its
        // entry to be found.
        EXPECT_EQ(g.Placement(6).models[0]->parts[0]->BatchEntry(), 0);
        // 40,000 faces, 10,100 positions and as many vertices.
        EXPECT_EQ(first.statAmount - before, 40000u * 28 + (10100u + 10100u * 5) * 12);
        g.ReleaseBatches();
        EXPECT_EQ(first.statAmount, 0u); // released with the device data
    }
    HvModelCache::Publish(nullptr);
    HvMeshBatch::SetDevice(nullptr);
}
