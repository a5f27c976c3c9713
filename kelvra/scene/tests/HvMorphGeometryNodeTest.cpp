#include "scene/HvMorphGeometryNode.h"

#include <gtest/gtest.h>

#include <sstream>

#include "StateSetStub.h"

namespace {

std::unique_ptr<HvTCBWeightKey> Key(float time, uint32_t target, float value, uint32_t weights)
{
    auto k = std::make_unique<HvTCBWeightKey>();
    k->time = time;
    k->target = target;
    k->value = value;
    k->weightCount = weights;
    return k;
}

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
    node.targetSpheres[0] = HvSphere(HvVector3(4, 0, 0), 2);
    node.targetSpheres[1] = HvSphere(HvVector3(0, 8, 0), 6);
    std::vector<std::unique_ptr<HvTCBWeightKey>> keys;
    keys.push_back(Key(0, 0, 1, 2));
    keys.push_back(Key(1, 1, 1, 2));
    node.SetKeys(std::move(keys));
    node.Evaluate(0.0f);
    const float w0 = node.weights[0], w1 = node.weights[1];
    EXPECT_EQ(node.positions[0], HvVector3(4 * w0, 8 * w1, 0));
    EXPECT_FLOAT_EQ(node.localSphere.radius, 2 * w0 + 6 * w1);

    node.blendMode = 1;
    node.weights.assign(2, 0.0f);
    node.keys.clear();
    node.Update(5.0f); // no keys: ignored
    node.positions[0] = HvVector3(9, 9, 9);
    std::vector<std::unique_ptr<HvTCBWeightKey>> zero;
    zero.push_back(Key(0, 0, 0, 2));
    zero.push_back(Key(1, 0, 0, 2));
    node.SetKeys(std::move(zero));
    node.Evaluate(0.5f);
    EXPECT_EQ(node.positions[0], HvVector3(4, 0, 0)); // target 0 alone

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
