// The soldiers' queued blob shadows: what a frame's requests draw, a hidden
// soldier, a soldier destroyed between his request and the draw, the
// manager's resets, and the blob's corners.
#include <gtest/gtest.h>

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
    EXPECT_NEAR(mgr->ShadowMesh()->localPosition.z, 0.01f, 1e-6f);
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
    HvNode* n = Soldier(5);
    scene.SetNode(n);
    ASSERT_NE(IHumanEffects::Installed(), nullptr);
    IHumanEffects::Installed()->DrawSimpleShadow(&scene, HvVector3(5, 0, -1), HvVector3(0, 0, 1),
                                                 HvVector3(5.2f, 0.1f, -1), HvVector3(4.8f, -0.1f, -1));
    ASSERT_EQ(mgr->QueuedHumanShadows(), 1);
    const OrlEffectsMgr::HumanShadowRequest& r = mgr->QueuedHumanShadow(0);
    EXPECT_EQ(r.node, n);
    EXPECT_NEAR(r.a.z, -1.0f, 1e-6f);
    EXPECT_NEAR(r.c.x, 0.2f, 1e-5f);
    EXPECT_NEAR(r.d.y, -0.1f, 1e-5f);
    mgr->DrawEffects(&camera);
}

TEST(ShadowCorners, StretchTowardsTheFeetAndLeanFromTheLight)
{
    HvVector3 out[12];
    OrlEffectsMgr::ShadowCorners(HvVector3(0, 1, 0), HvVector3(0, -1, 0), HvVector3(1, 0, -1), out);
    // Front half: past the first foot by 0.2 of the light's lean, 0.35 aside.
    EXPECT_NEAR(out[0].x, 1.2f + 0.35f - 1.0f, 1e-6f);
    EXPECT_NEAR(out[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(out[1].x, 0.2f - 0.35f, 1e-6f);
    // Back half: past the second foot against the light by 0.1.
    EXPECT_NEAR(out[6].x, -0.1f - 0.35f, 1e-6f);
    EXPECT_NEAR(out[6].y, -1.0f, 1e-6f);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k].z, 0.0f) << k;
    for (int k = 8; k < 12; ++k) EXPECT_EQ(out[k], HvVector3(1, 0, -1)) << k;
}

} // namespace
