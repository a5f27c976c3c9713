/*
 * Runs the binding that scene code uses to query and stack render state sets against a test
 * device. The device publishes the binding and hands out the states, which the tests add to sets
 * before asking the binding about them. Push lays a set over the global slot record, Resolve takes
 * a snapshot of the record into the set, and Pop undoes the push, so pops run in reverse order of
 * pushes. The record is shared by the whole process, which is why the fixture resets it before and
 * after a test.
 */
#include "scene/device/HvRendererStateSets.h"

#include "render/states/HvRenderStateSet.h"
#include "render/states/HvRenderStateSlots.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvMeshPart.h"

#include "render/tests/RenderTestDevice.h"

#include <gtest/gtest.h>

using rendertest::NewSurface;
using rendertest::TestDevice;

namespace {

class RendererStateSets : public ::testing::Test {
protected:
    // The constructor body runs after the members are built and the destructor body before they
    // go, so both resets happen while the device exists.
    RendererStateSets() { HvRenderStateSlots::Current().Reset(); }
    ~RendererStateSets() override { HvRenderStateSlots::Current().Reset(); }

    // The device installs the renderer's binding when it is published.
    TestDevice device;
    // Must stay below device: members are built in declaration order, and the pointer dereferenced
    // here is the binding which the device installs.
    HvStateSetBinding& sets = *HvGraphNode::StateSetBinding();
};

// The cube flag decides the answers of LitByTexture below, the two alpha flags those of
// ProjectionTexture.
HvSurface& Surface(const char* name, bool cube = false, bool oneBitAlpha = false, bool fullAlpha = false)
{
    HvSurface& s = NewSurface(name);
    s.cube = cube;
    s.oneBitAlpha = oneBitAlpha;
    s.fullAlpha = fullAlpha;
    return s;
}

TEST_F(RendererStateSets, TheDevicePublishesThisBinding)
{
    EXPECT_EQ(HvGraphNode::StateSetBinding(), &HvRendererStateSets::Instance());
}

TEST_F(RendererStateSets, FindStateAnswersTheHeldStateOfAKind)
{
    HvRenderStateSet set;
    HvBlendState* blend = device.GetState0(0, 2, 3);
    HvBaseTextureState* base = device.GetState9(&Surface("wall"), 0, 0, 1);
    set.AddState(blend);
    set.AddState(base);
    EXPECT_EQ(sets.FindState(&set, HvRenderState::kBlend), blend);
    EXPECT_EQ(sets.FindState(&set, HvRenderState::kBaseTexture), base);
    EXPECT_EQ(sets.FindState(&set, HvRenderState::kFirstTexture), nullptr);
    EXPECT_EQ(sets.FindState(&set, 99), nullptr);
    EXPECT_EQ(sets.FindState(nullptr, HvRenderState::kBlend), nullptr);
    // The defaults of the record are no held state.
    HvRenderStateSet empty;
    // Resolve fills the snapshot from the record, so this set does have a resolved blend state,
    // yet FindState still answers null because nothing was added.
    empty.Resolve();
    EXPECT_EQ(sets.FindState(&empty, HvRenderState::kBlend), nullptr);
}

TEST_F(RendererStateSets, LitOnlyByALoadedCubeEnvironmentTexture)
{
    HvSurface& cube = Surface("sky", true);
    HvSurface& flat = Surface("chrome");
    struct Case {
        const char* what;
        HvRenderState* state;
        bool lit;
    };
    // The states are all made before the loop starts, and three of them share the cube surface, so
    // it lasts until the set of the last such case is gone.
    const Case cases[] = {
        {"no state", nullptr, false},
        {"environment on a flat surface", device.GetState12(&flat, 0, 0, 1), false},
        {"environment on a cube surface", device.GetState12(&cube, 0, 0, 1), true},
        {"environment without a surface", device.GetState12(nullptr, 0, 0, 1), false},
        {"cube surface as base texture", device.GetState9(&cube, 0, 0, 1), false},
        {"cube surface as first texture", device.GetState2(&cube, 0, 0, uint32_t(-1)), false},
    };
    for (const Case& c : cases) {
        HvRenderStateSet set;
        if (c.state) set.AddState(c.state);
        EXPECT_EQ(sets.LitByTexture(&set), c.lit) << c.what;
    }
    EXPECT_FALSE(sets.LitByTexture(nullptr));

    // A released texture no longer lights (the cases' last release deleted
    // their surfaces).
    HvRenderStateSet set;
    // Needs a new surface, since sky and chrome went away with the sets of the loop.
    set.AddState(device.GetState12(&Surface("dome", true), 0, 0, 2));
    ASSERT_TRUE(sets.LitByTexture(&set));
    set.ReleaseTextures();
    EXPECT_FALSE(sets.LitByTexture(&set));
}

TEST_F(RendererStateSets, AMeshPartChoosesNormalsFromACubeEnvironmentTexture)
{
    HvMeshPart part;
    ASSERT_NE(part.stateSet, nullptr);
    part.texSetCount = 1;
    part.lightingMode = 0;
    // The format goes from 0 to 4 once the set holds a cube environment texture, and a second
    // texture set adds 1: 4 + 1 = 5. The choice is not refreshed by itself, so it is made again
    // after each change.
    part.ChooseVertexFormat();
    EXPECT_EQ(part.vertexFormat, 0u);
    part.stateSet->AddState(device.GetState12(&Surface("sky", true), 0, 0, 1));
    part.ChooseVertexFormat();
    EXPECT_EQ(part.vertexFormat, 4u);
    part.texSetCount = 2;
    part.ChooseVertexFormat();
    EXPECT_EQ(part.vertexFormat, 5u);
}

TEST_F(RendererStateSets, PushResolvePopLayTheSetOverTheRecordAndRestoreIt)
{
    HvRenderStateSlots& record = HvRenderStateSlots::Current();
    HvRenderStateSet parent, child;
    HvCullState* cull = device.GetState6(0);
    HvBlendState* blend = device.GetState0(0, 4, 5);
    parent.AddState(cull);
    child.AddState(blend);
    child.AddState(device.GetState6(1)); // the child's cull wins while it is pushed

    sets.Push(&parent);
    sets.Push(&child);
    // Resolved while both sets are pushed, so the snapshot mixes three sources: blend and cull
    // from the child, and depth, which neither set holds, from the defaults.
    sets.Resolve(&child);
    EXPECT_EQ(child.modified, 0);
    EXPECT_EQ(child.GetResolved(HvRenderState::kBlend), blend);
    EXPECT_EQ(child.GetResolved(HvRenderState::kCull), device.GetState6(1));
    EXPECT_EQ(child.GetResolved(HvRenderState::kDepth), HvRenderState::DefaultOf(HvRenderState::kDepth));
    sets.Pop(&child);
    // Popping the child uncovers the parent's cull state. The parent has no blend state, so that
    // slot falls back to the default.
    EXPECT_EQ(record.current[HvRenderState::kCull], cull);
    EXPECT_EQ(record.current[HvRenderState::kBlend], HvRenderState::DefaultOf(HvRenderState::kBlend));
    // The parent is resolved only after the child is off the record; earlier, its snapshot would
    // have taken the child's cull state.
    sets.Resolve(&parent);
    sets.Pop(&parent);
    EXPECT_EQ(record.current[HvRenderState::kCull], HvRenderState::DefaultOf(HvRenderState::kCull));
    EXPECT_EQ(parent.GetResolved(HvRenderState::kCull), cull);
    // The sets hold their own states again.
    EXPECT_EQ(sets.FindState(&child, HvRenderState::kBlend), blend);
    EXPECT_EQ(sets.FindState(&parent, HvRenderState::kCull), cull);

    // The snapshot reaches the device when the set is applied.
    device.Log().Clear();
    // Both sets are popped by now, so the calls can come only from the snapshot kept in the child.
    // The log was cleared first to leave out earlier calls, and the searches below accept any
    // order.
    child.Apply();
    const auto sent = device.Log().Of("SetRenderState");
    EXPECT_NE(std::find(sent.begin(), sent.end(), D3D8Call{"SetRenderState", {D3DRS_ALPHABLENDENABLE, 1}}),
              sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), D3D8Call{"SetRenderState", {D3DRS_CULLMODE, D3DCULL_CW}}),
              sent.end());

    // A null set is ignored.
    sets.Push(nullptr);
    sets.Resolve(nullptr);
    sets.Pop(nullptr);
    EXPECT_EQ(record.current[HvRenderState::kBlend], HvRenderState::DefaultOf(HvRenderState::kBlend));
}

TEST_F(RendererStateSets, ALockedStateSurvivesAPushedSet)
{
    HvRenderStateSlots& record = HvRenderStateSlots::Current();
    HvRenderStateSet outer, inner;
    HvDepthState* locked = device.GetState11(1, 7, 0, 0, 0);
    // The lock is a flag on the state object, not on the set. While it is on, a later push cannot
    // replace this state in its slot, so inner's own depth state never reaches the record or the
    // snapshot.
    locked->locked = 1;
    outer.AddState(locked);
    inner.AddState(device.GetState11(0, 1, 0, 0, 0));
    sets.Push(&outer);
    sets.Push(&inner);
    sets.Resolve(&inner);
    EXPECT_EQ(inner.GetResolved(HvRenderState::kDepth), locked);
    sets.Pop(&inner);
    EXPECT_EQ(record.current[HvRenderState::kDepth], locked);
    // The lock holds against other sets only: popping the set that brought the state still takes
    // it out.
    sets.Pop(&outer);
    EXPECT_EQ(record.current[HvRenderState::kDepth], HvRenderState::DefaultOf(HvRenderState::kDepth));
    locked->locked = 0;
}

TEST_F(RendererStateSets, ProjectionTextureGivesTheBaseTexturesAlphaFlags)
{
    struct Case {
        const char* what;
        HvRenderState* state;
        int32_t answer;
    };
    // The answer is a sum of flags, 1 for one-bit alpha and 2 for full alpha, so both give 3. No
    // alpha gives 0, which differs from -1, the answer when there is no surface to ask.
    const Case cases[] = {
        {"no state", nullptr, -1},
        {"base texture without a surface", device.GetState9(nullptr, 0, 0, 1), -1},
        {"opaque", device.GetState9(&Surface("brick"), 0, 0, 1), 0},
        {"one-bit alpha", device.GetState9(&Surface("fence", false, true), 0, 0, 1), 1},
        {"full alpha", device.GetState9(&Surface("smoke", false, false, true), 0, 0, 1), 2},
        {"both", device.GetState9(&Surface("leaf", false, true, true), 0, 0, 1), 3},
        // A map room's part: its image in the first-texture state.
        {"alpha surface in the first texture", device.GetState2(&Surface("grid", false, true), 0, 0, 0), 1},
        {"first texture without a surface", device.GetState2(nullptr, 0, 0, 0), -1},
    };
    for (const Case& c : cases) {
        HvRenderStateSet set;
        if (c.state) set.AddState(c.state);
        EXPECT_EQ(sets.ProjectionTexture(&set), c.answer) << c.what;
    }
    // Both kinds: the base texture's flags count.
    HvRenderStateSet both;
    // The first texture is added first and would answer 1. The result 2 shows that neither the
    // order of adding nor a merge of flags (1 + 2 = 3) decides.
    both.AddState(device.GetState2(&Surface("grid", false, true), 0, 0, 0));
    both.AddState(device.GetState9(&Surface("smoke", false, false, true), 0, 0, 1));
    EXPECT_EQ(sets.ProjectionTexture(&both), 2);
    EXPECT_EQ(sets.ProjectionTexture(nullptr), -1);
}

} // namespace
