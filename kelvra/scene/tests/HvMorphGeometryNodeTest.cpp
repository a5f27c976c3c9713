/*
 * Checks how a morph node blends its targets into vertex positions and how it is written to and
 * read from a stream. The blending tests set up a node by hand, give it keys and evaluate it at
 * chosen times. The stream tests join bytes from the geometry writer to a morph part built field
 * by field, so the layout is pinned independently of the node's own writer. The same fixture, with
 * forged counts or cut short, shows that a failed read leaves the morph fields as they were.
 */
#include "scene/geometry/HvMorphGeometryNode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "SceneTestSupport.h"
#include "StateSetStub.h"

namespace {

// The weight count has to suit the node the key goes to: the stream reader refuses a key with more
// weights than there are targets.
std::unique_ptr<HvTCBWeightKey> Key(float time, uint32_t target, float value, uint32_t weights)
{
    auto k = std::make_unique<HvTCBWeightKey>();
    k->time = time;
    k->target = target;
    k->value = value;
    k->weightCount = weights;
    return k;
}

// The position is appended before the target count is set, because each target is then written at
// index 0 and needs a slot for that vertex. The targets lie on different axes, so each one's share
// of a blend can be read from its own coordinate.
void TwoTargets(HvMorphGeometryNode& node)
{
    node.positions.Append(HvVector3(0, 0, 0));
    node.SetTargetCount(2);
    node.targets[0][0] = HvVector3(4, 0, 0);
    node.targets[1][0] = HvVector3(0, 8, 0);
    node.ComputeTargetSpheres();
}

} // namespace

TEST(HvMorphGeometryNode, AbsoluteAndRelativeBlends)
{
    HvMorphGeometryNode node;
    TwoTargets(node);
    // Radii 2 and 6 are set by hand so that the blended radius shows both weights: with w0 = 0.25
    // and w1 = 0.75 it would be 0.5 + 4.5 = 5.
    node.targetSpheres[0] = HvSphere(HvVector3(4, 0, 0), 2);
    node.targetSpheres[1] = HvSphere(HvVector3(0, 8, 0), 6);
    std::vector<std::unique_ptr<HvTCBWeightKey>> keys;
    keys.push_back(Key(0, 0, 1, 2));
    keys.push_back(Key(1, 1, 1, 2));
    node.SetKeys(std::move(keys));
    node.Evaluate(0.0f);
    const float w0 = node.weights[0], w1 = node.weights[1];
    // The expected values use the weights the node has just computed, so this checks the blend and
    // not the key interpolation.
    EXPECT_EQ(node.positions[0], HvVector3(4 * w0, 8 * w1, 0));
    EXPECT_FLOAT_EQ(node.localSphere.radius, 2 * w0 + 6 * w1);

    node.blendMode = 1;
    node.weights.assign(2, 0.0f);
    node.keys.clear();
    node.Update(5.0f); // no keys: ignored
    // A position that no blend here yields, so a vertex left unwritten would show.
    node.positions[0] = HvVector3(9, 9, 9);
    std::vector<std::unique_ptr<HvTCBWeightKey>> zero;
    zero.push_back(Key(0, 0, 0, 2));
    zero.push_back(Key(1, 0, 0, 2));
    node.SetKeys(std::move(zero));
    // Target 0 has weight 0 here and still counts in full: in the relative mode it is the base, to
    // which the others are added by weight.
    node.Evaluate(0.5f);
    EXPECT_EQ(node.positions[0], HvVector3(4, 0, 0)); // target 0 alone

    // With a mode that is neither 0 nor 1, evaluation leaves the positions alone.
    node.blendMode = 7;
    node.positions[0] = HvVector3(9, 9, 9);
    node.Evaluate(0.5f);
    EXPECT_EQ(node.positions[0], HvVector3(9, 9, 9));
}

TEST(HvMorphGeometryNode, NoKeysIgnoresUpdate)
{
    HvMorphGeometryNode node;
    TwoTargets(node);
    node.positions[0] = HvVector3(1, 2, 3);
    node.Update(1.0f);
    EXPECT_EQ(node.positions[0], HvVector3(1, 2, 3));
}

namespace {

// The geometry part of a morph node with the given positions, from the
// geometry node's own writer (its form is checked in its own test).
std::string GeometryPart(std::initializer_list<HvVector3> points)
{
    HvGeometryNode g;
    g.typeId = HvMorphGeometryNode::kTypeId;
    g.name = HvString("blob");
    for (const HvVector3& p : points) g.positions.Append(p);
    std::ostringstream out;
    // An EXPECT and not an ASSERT, since gtest's fatal assertions return without a value and so
    // cannot stand in a function that returns a string.
    EXPECT_TRUE(g.Write(out));
    return out.str();
}

// One key is 48 bytes: 16 for the weight count, time, target and value, 12 for the other three
// parameters and 20 for the spline terms. The offsets in the tests below depend on this size.
void WeightKey(core::ByteWriter& w, uint32_t weights, float time, uint32_t target, float value)
{
    w.U32(weights);
    w.F32(time);
    w.U32(target);
    scenetest::Floats(w, {value, 0, 0, 0});       // value, tension, continuity, bias
    scenetest::Floats(w, {0, 0, 0, 0, 0});         // a, b, c, d, tangent
}

// Two positions, relative blend, two keys over two targets.
std::string MorphFixture(uint32_t keyCount = 2, uint32_t targetCount = 2, uint32_t keyWeights = 2)
{
    // The controller part is 33 bytes, then come 8 for the blend mode and key count, 48 for each
    // key, and the targets. The arguments change only the numbers written, never the amount of
    // data, so a larger count promises more than the stream holds.
    core::ByteWriter w;
    w.U8(1);                                        // playing
    w.U8(0);                                        // ownerFlag
    w.U32(0);                                       // startMode
    w.U32(1);                                       // loopMode
    w.U32(0);                                       // ownerWord
    scenetest::Floats(w, {0.0f, 2.0f, 1.0f, 0.0f}); // start, end, speed, offset
    w.U8(0);                                        // restartPending
    w.U8(0);                                        // held
    w.U8(0);                                        // ownerByte
    w.U32(1);                                       // blendMode
    w.U32(keyCount);
    WeightKey(w, keyWeights, 0.0f, 1, 0.0f);
    WeightKey(w, keyWeights, 2.0f, 1, 1.0f);
    w.U32(targetCount);
    scenetest::Floats(w, {0.0f, 0.5f});             // weights
    scenetest::Floats(w, {0, 0, 0, 1, 0, 0});       // target 0: two positions
    scenetest::Floats(w, {0, 0, 4, 1, 0, 4});       // target 1
    return scenetest::Text(w);
}

} // namespace

TEST(HvMorphGeometryNode, StreamFormAfterTheGeometryPart)
{
    StateSetStub sets;
    const std::string geometry = GeometryPart({{0, 0, 0}, {1, 0, 0}});
    const std::string bytes = geometry + MorphFixture();

    HvMorphGeometryNode node;
    std::istringstream in(bytes);
    ASSERT_TRUE(node.Read(in));
    EXPECT_EQ(node.positions.Count(), 2);
    EXPECT_EQ(node.playing, 1);
    EXPECT_EQ(node.loopMode, 1u);
    EXPECT_EQ(node.endTime, 2.0f);
    EXPECT_EQ(node.blendMode, 1u);
    ASSERT_EQ(node.keys.size(), 2u);
    EXPECT_EQ(node.keys[1]->time, 2.0f);
    EXPECT_EQ(node.keys[1]->target, 1u);
    EXPECT_EQ(node.keys[1]->value, 1.0f);
    EXPECT_EQ(node.weights, (std::vector<float>{0.0f, 0.5f}));
    ASSERT_EQ(node.targets.size(), 2u);
    EXPECT_EQ(node.targets[0][1], HvVector3(1, 0, 0));
    EXPECT_EQ(node.targets[1][0], HvVector3(0, 0, 4));
    EXPECT_EQ(node.targetSpheres.size(), 2u) << "sized, filled later";

    EXPECT_EQ(node.typeId, HvMorphGeometryNode::kTypeId) << "still a morph node after the geometry part";

    // Written back the same, but for the spline terms of the keys, which the
    // read prepares from the key values.
    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    const std::string written = out.str();
    ASSERT_EQ(written.size(), bytes.size());
    // Offset of the first key: the geometry part, 33 bytes of controller, then the blend mode and
    // key count.
    const size_t keys = geometry.size() + 33 + 8;
    EXPECT_EQ(written.substr(0, keys), bytes.substr(0, keys));
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ(written.substr(keys + 48 * k, 16), bytes.substr(keys + 48 * k, 16)) << "key " << k;
    // Past the two keys, 2 * 48 = 96 bytes, everything must match again: target count, weights and
    // target positions.
    EXPECT_EQ(written.substr(keys + 96), bytes.substr(keys + 96));

    // Relative blend at the last key: target 0 plus all of target 1.
    node.Evaluate(2.0f);
    EXPECT_FLOAT_EQ(node.weights[1], 1.0f);
    EXPECT_EQ(node.positions[0], HvVector3(0, 0, 4));
    // Vertex 1 is (1, 0, 0) from target 0 plus 1.0 * (1, 0, 4) from target 1.
    EXPECT_EQ(node.positions[1], HvVector3(2, 0, 4));
}

TEST(HvMorphGeometryNode, DamagedStreamsFailAndKeepTheMorphFields)
{
    StateSetStub sets;
    const std::string geometry = GeometryPart({{0, 0, 0}, {1, 0, 0}});
    const std::string whole = MorphFixture();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The geometry part is whole in every case, so the failure has to come from the morph part.
    // The forged key count also tests the size arithmetic: 0x10000000 * 48 wraps to 0 in 32 bits
    // and would then seem to fit.
    const Case cases[] = {
        {"key count past the end", geometry + MorphFixture(0x10000000)},
        {"target count past the end", geometry + MorphFixture(2, 0x01000000)},
        {"a key writes more weights than there are targets", geometry + MorphFixture(2, 2, 3)},
        {"cut in the controller", geometry + whole.substr(0, 20)},
        {"cut in a key", geometry + whole.substr(0, 33 + 8 + 30)},
        {"cut in the weights", geometry + whole.substr(0, 33 + 8 + 96 + 6)},
        {"cut in the last target", geometry + whole.substr(0, whole.size() - 1)},
    };
    for (const Case& c : cases) {
        HvMorphGeometryNode node;
        // Values that differ from the fixture's, so a field stored before the read failed would be
        // noticed. The reader may change the morph fields only once all of them have been read.
        node.blendMode = 7;
        node.SetTargetCount(1);
        node.weights[0] = 0.25f;
        std::istringstream in(c.bytes);
        EXPECT_FALSE(node.Read(in)) << c.name;
        EXPECT_EQ(node.blendMode, 7u) << c.name;
        EXPECT_TRUE(node.keys.empty()) << c.name;
        EXPECT_EQ(node.weights, (std::vector<float>{0.25f})) << c.name;
        EXPECT_EQ(node.targets.size(), 1u) << c.name;
    }
}

TEST(HvMorphGeometryNode, AReadNodeStaysAnAnimatedGeometryNode)
{
    StateSetStub sets;
    HvMorphGeometryNode node;
    TwoTargets(node);
    std::vector<std::unique_ptr<HvTCBWeightKey>> keys;
    keys.push_back(Key(0, 0, 0, 2));
    keys.push_back(Key(1, 1, 1, 2));
    node.SetKeys(std::move(keys));
    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    std::istringstream in(out.str());
    HvMorphGeometryNode back;
    ASSERT_TRUE(back.Read(in));
    // The geometry part of the read names its own class; the node keeps 4.
    EXPECT_EQ(back.typeId, HvMorphGeometryNode::kTypeId);
    EXPECT_EQ(back.keys.size(), 2u);
    ASSERT_EQ(back.targets.size(), 2u);
    EXPECT_EQ(back.targets[1][0], HvVector3(0, 8, 0));
}
