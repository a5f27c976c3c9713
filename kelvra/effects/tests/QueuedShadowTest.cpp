// The soldiers' queued blob shadows: what a frame's requests draw, a hidden
// soldier, a soldier destroyed between his request and the draw, the
// manager's resets, and the blob's corners.
#include <gtest/gtest.h>

#include <string>

#include "effects/OrlEffectsMgr.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/human/IHumanEffects.h"

namespace {

struct Shadows : ::testing::Test {
    rendertest::CountingDevice device;
    HvStateSetBinding* before = nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    HvCamera camera;
    void SetUp() override
    {
        before = HvGraphNode::StateSetBinding();
        HvRendererStateSets::Install();
        mgr->Reset(false, true);
        mgr->PrepareMission();
    }
    void TearDown() override
    {
        mgr->Reset(false, true);
        HvGraphNode::InstallStateSetBinding(before);
    }
    static HvNode* Soldier(float x)
    {
        auto* n = new HvNode;
        n->localPosition = HvVector3(x, 0, 0);
        n->UpdateTransform();
        return n;
    }
    void Queue(HvNode* n)
    {
        const HvVector3 o = n->worldPosition;
        mgr->QueueHumanShadow(n, HvVector3(0, 0, 0.01f), HvVector3(0, 0, 1), HvVector3(0.1f, 0.3f, 0) + o - o,
                              HvVector3(-0.1f, -0.3f, 0));
    }
};

TEST_F(Shadows, EachRequestIsDrawnOnceAndTheQueueEmpties)
{
    HvNode* a = Soldier(0);
    HvNode* b = Soldier(2);
    Queue(a);
    Queue(b);
    EXPECT_EQ(mgr->QueuedHumanShadows(), 2);
    EXPECT_EQ(a->attachments.Count(), 1) << "the node is watched while its request waits";
    mgr->DrawEffects(&camera);
    EXPECT_EQ(mgr->HumanShadowsDrawn(), 2);
    EXPECT_EQ(mgr->QueuedHumanShadows(), 0);
    EXPECT_EQ(a->attachments.Count(), 0);
    // The mesh was placed for the last request: at its floor point.
    EXPECT_NEAR(mgr->ShadowMesh()->localPosition.x, 2.0f, 1e-6f);
    EXPECT_NEAR(mgr->ShadowMesh()->localPosition.z, 0.01f + OrlEffectsMgr::kShadowLift, 1e-6f);
    mgr->DrawEffects(&camera);
    EXPECT_EQ(mgr->HumanShadowsDrawn(), 0) << "no requests, nothing drawn";
    delete a;
    delete b;
}

TEST_F(Shadows, AHiddenSoldierAloneCastsNone)
{
    HvNode* a = Soldier(0);
    HvNode* b = Soldier(2);
    a->hidden = 1;
    Queue(a);
    Queue(b);
    mgr->DrawEffects(&camera);
    EXPECT_EQ(mgr->HumanShadowsDrawn(), 1);
    EXPECT_NEAR(mgr->ShadowMesh()->localPosition.x, 2.0f, 1e-6f);
    delete a;
    delete b;
}

TEST_F(Shadows, ASoldierDestroyedBeforeTheDrawTakesHisRequestWithHim)
{
    HvNode* a = Soldier(0);
    HvNode* b = Soldier(2);
    Queue(a);
    Queue(b);
    Queue(a);
    delete a; // the tick deletes objects last (ASan sees a later read)
    EXPECT_EQ(mgr->QueuedHumanShadows(), 1);
    EXPECT_EQ(mgr->QueuedHumanShadow(0).node, b);
    mgr->DrawEffects(&camera);
    EXPECT_EQ(mgr->HumanShadowsDrawn(), 1);
    delete b;
}

TEST_F(Shadows, AfterAFullResetNothingIsDrawn)
{
    HvNode* a = Soldier(0);
    mgr->Reset(false, true);
    EXPECT_EQ(mgr->ShadowMesh(), nullptr);
    Queue(a);
    mgr->DrawEffects(&camera);
    EXPECT_EQ(mgr->HumanShadowsDrawn(), 0);
    EXPECT_EQ(mgr->QueuedHumanShadows(), 0);
    EXPECT_EQ(a->attachments.Count(), 0);
    delete a;
}

TEST_F(Shadows, TheSoldiersShadowCallQueuesRelativeToTheNode)
{
    HvSceneNode scene;
    HvNode* n = Soldier(0); // not placed yet: the scene node's position counts
    scene.SetNode(n);
    scene.SetPosition(HvVector3(5, 0, 0));
    ASSERT_NE(IHumanEffects::Installed(), nullptr);
    IHumanEffects::Installed()->DrawSimpleShadow(&scene, HvVector3(5, 0, -1), HvVector3(0, 0, 1),
                                                 HvVector3(5.2f, 0.1f, -1), HvVector3(4.8f, -0.1f, -1));
    ASSERT_EQ(mgr->QueuedHumanShadows(), 1);
    const OrlEffectsMgr::HumanShadowRequest& r = mgr->QueuedHumanShadow(0);
    EXPECT_EQ(r.node, n);
    EXPECT_EQ(r.object, &scene);
    EXPECT_NEAR(r.a.z, -1.0f, 1e-6f);
    EXPECT_NEAR(r.c.x, 0.2f, 1e-5f);
    EXPECT_NEAR(r.d.y, -0.1f, 1e-5f);
    mgr->DrawEffects(&camera);
    EXPECT_NEAR(mgr->ShadowMesh()->localPosition.x, 5.0f, 1e-5f);
    EXPECT_NEAR(mgr->ShadowMesh()->localPosition.z, -1.0f + OrlEffectsMgr::kShadowLift, 1e-5f);
    // The feet from the floor point: the front half reaches past the left one.
    EXPECT_GT(mgr->ShadowMesh()->positions[0].x, 0.2f);
}

struct CornerCase {
    const char* name;
    HvVector3 c, d;
    float frontY, backY, frontX; // corner 0's y, corner 6's y, corner 0's x
};

class ShadowCorners : public ::testing::TestWithParam<CornerCase> {};

TEST_P(ShadowCorners, StretchPastTheFeetAndLeanFromTheLight)
{
    const CornerCase& k = GetParam();
    HvVector3 out[12];
    // A light along -z with a lean of (0, 1) on the ground.
    OrlEffectsMgr::ShadowCorners(k.c, k.d, HvVector3(0, 1, -1), out);
    EXPECT_NEAR(out[0].y, k.frontY, 1e-5f);
    EXPECT_NEAR(out[0].x, k.frontX, 1e-5f);
    EXPECT_NEAR(out[6].y, k.backY, 1e-5f);
    // The middle edge crosses the floor point, 0.35 to each side.
    EXPECT_NEAR((out[2] - out[3]).Length(), 0.7f, 1e-4f);
    EXPECT_NEAR((out[2] + out[3]).Length(), 0.0f, 1e-6f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i].z, 0.0f) << i;
    for (int i = 8; i < 12; ++i) EXPECT_EQ(out[i], HvVector3(0, 1, -1)) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShadowCorners,
    ::testing::Values(
        // Feet 0.5 apart along y: 0.35 past each, the lean 0.2 forward and 0.1 back.
        CornerCase{"FeetApart", {0, 0.5f, 0}, {0, -0.5f, 0}, 0.5f + 0.35f + 0.2f, -0.5f - 0.35f - 0.1f, 0.35f},
        // Feet unknown (at the floor point): still a blob 0.7 across.
        CornerCase{"FeetTogether", {0, 0, 0}, {0, 0, 0}, 0.35f + 0.2f, -0.35f - 0.1f, 0.35f}),
    [](const ::testing::TestParamInfo<CornerCase>& i) { return std::string(i.param.name); });

} // namespace
