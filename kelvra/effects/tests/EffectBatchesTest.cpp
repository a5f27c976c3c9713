// The batches tracers, billboards and halos share: one batch per states and
// layout for each kind, one draw for its members, hidden members placed as
// a point, a member whose look changes moved to the batch of its new look,
// and the batches given back with the kind's last element.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/EffectManager.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvTracerElement.h"
#include "effects/tests/QuadEffectResources.h"
#include "render/device/HvMeshBatch.h"
#include "render/states/HvRenderStateSet.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvLODNode.h"

namespace {

using effecttest::QuadResources;

// The positions of a batch's vertices, as its buffer holds them.
std::vector<HvVector3> BatchPositions(HvMeshBatch& b)
{
    std::vector<HvVector3> out;
    const uint32_t size = HvMeshBatch::VertexSize(b.vertexKind);
    BYTE* bytes = nullptr;
    if (!b.vertexBuffer || size == 0 || b.vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY) != D3D_OK) return out;
    for (uint32_t v = 0; v < b.totalVertices; ++v) {
        float xyz[3];
        std::memcpy(xyz, bytes + size_t(v) * size, sizeof xyz);
        out.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    b.vertexBuffer->Unlock();
    return out;
}

// The centre of member i's quad (4 vertices a member).
HvVector3 QuadCentre(const std::vector<HvVector3>& p, size_t i)
{
    return (p[4 * i] + p[4 * i + 1] + p[4 * i + 2] + p[4 * i + 3]) * 0.25f;
}

struct EffectBatches : ::testing::Test {
    rendertest::D3D8Device device;
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    QuadResources resources;
    HvCamera camera;
    float now = 0.0f;

    void SetUp() override
    {
        ASSERT_TRUE(device.initialized);
        HvRendererStateSets::Install();
        EffectManager::SetResources(&resources);
        HvTracerElement::Install();
        HvBillboardElement::Install();
        HvHaloElement::Install();
        camera.localPosition = HvVector3(0, -12, 6);
        camera.localDirection = HvVector3(0, 2, -1) * 0.447f;
        camera.localUp = HvVector3(0, 0, 1);
        camera.farZ = 200.0f;
        camera.UpdateTransform();
    }
    void TearDown() override
    {
        HvTracerElement::ReleaseAll(false);
        HvBillboardElement::ReleaseAll(false);
        HvHaloElement::ReleaseAll(false);
        EffectManager::SetResources(nullptr);
        HvGraphNode::InstallStateSetBinding(before);
    }
    // The first update of an element sets its start time; the next starts it.
    void Frames()
    {
        Frame();
        Frame();
    }
    void Frame()
    {
        now += 16.0f;
        device.Log().Clear();
        HvTracerElement::UpdateAll(now, &camera);
        HvBillboardElement::UpdateAll(now, &camera);
        HvHaloElement::UpdateAll(now);
        camera.Apply();
        HvTracerElement::DrawAll(&camera);
        HvBillboardElement::DrawAll(&camera);
        HvHaloElement::DrawAll(&camera);
    }
    static HvTracerElement* Tracer(float x)
    {
        HvTracerElement::Args t;
        t.start = HvVector3(x, -6, 1);
        t.end = HvVector3(x + 0.5f, 6, 1);
        HvTracerElement* e = HvTracerElement::Create(t);
        e->loop = 1;
        e->travelTime = 500.0f;
        return e;
    }
    static HvBillboardElement* Billboard(float x)
    {
        HvBillboardElement::Args b;
        b.position = HvVector3(x, 0, 0.5f);
        HvBillboardElement* e = HvBillboardElement::Create(b);
        e->duration = 1e9f;
        // A pooled element keeps its last user's blend: the default one.
        e->sourceBlend = 2;
        e->destinationBlend = 3;
        return e;
    }
    static HvHaloElement* Halo(float x)
    {
        HvHaloElement::Args h;
        h.position = HvVector3(x, 0, 2);
        h.maxSize = 2.0f;
        HvHaloElement* e = HvHaloElement::Create(h);
        e->endless = 1;
        e->sourceBlend = 2;
        e->destinationBlend = 3;
        return e;
    }
    size_t Draws() const
    {
        size_t n = 0;
        for (const D3D8Call& c : const_cast<rendertest::D3D8Device&>(device).Log().Calls())
            n += c.method == "DrawIndexedPrimitive" ? 1 : 0;
        return n;
    }
};

TEST_F(EffectBatches, EachKindDrawsItsMembersInOneBatch)
{
    for (int i = 0; i < 3; ++i) {
        Tracer(float(i) - 1.0f);
        Billboard(float(i) * 2.0f - 2.0f);
    }
    Halo(-2.0f);
    Halo(2.0f);
    Frames();
    struct Kind {
        const HvArray<HvMeshBatch*>& batches;
        size_t members;
    };
    for (const Kind& k : {Kind{HvTracerElement::Batches(), 3}, Kind{HvBillboardElement::Batches(), 3},
                          Kind{HvHaloElement::Batches(), 2}}) {
        ASSERT_EQ(k.batches.Count(), 1);
        HvMeshBatch& b = *k.batches[0];
        EXPECT_EQ(b.parts.size(), k.members);
        EXPECT_EQ(b.drawFlags, std::vector<uint8_t>(k.members, 1));
        EXPECT_EQ(b.gapVertexLimit, 300);
        EXPECT_EQ(b.gapTriangleLimit, 100);
    }
    EXPECT_EQ(Draws(), 3u) << device.Log().ToString();

    // The billboards' quads sit where their elements are, turned to the
    // camera: each centre is its billboard's position.
    HvMeshBatch& billboards = *HvBillboardElement::Batches()[0];
    const std::vector<HvVector3> p = BatchPositions(billboards);
    ASSERT_EQ(p.size(), 12u);
    for (int i = 0; i < 3; ++i) {
        const HvVector3 centre = QuadCentre(p, size_t(i));
        EXPECT_NEAR(centre.x, float(i) * 2.0f - 2.0f, 1e-4f) << i;
        EXPECT_NEAR(centre.z, 0.5f, 1e-4f) << i;
    }
    // The tracers' streaks are their nodes' world positions.
    HvMeshBatch& tracers = *HvTracerElement::Batches()[0];
    const std::vector<HvVector3> t = BatchPositions(tracers);
    ASSERT_EQ(t.size(), 12u);
    const auto* first = static_cast<HvTracerElement*>(HvTracerElement::Class::Live().Head());
    for (int k = 0; k < 4; ++k) EXPECT_NEAR((t[size_t(k)] - first->node->positions[k]).Length(), 0.0f, 1e-5f) << k;
}

TEST_F(EffectBatches, AHiddenMemberIsPlacedAsAPointAndShownAgain)
{
    Halo(-2.0f);
    HvHaloElement* off = Halo(2.0f);
    Frames();
    ASSERT_EQ(HvHaloElement::Batches().Count(), 1);
    ASSERT_EQ(HvHaloElement::Batches()[0]->parts.size(), 2u);
    off->on = 0;
    Frame();
    HvMeshBatch& b = *HvHaloElement::Batches()[0];
    EXPECT_EQ(b.drawFlags, (std::vector<uint8_t>{1, 0}));
    std::vector<HvVector3> p = BatchPositions(b);
    ASSERT_EQ(p.size(), 8u);
    for (size_t k = 4; k < 8; ++k) EXPECT_EQ(p[k].LengthSquared(), 0.0f) << "a gap drawn through shows nothing";
    EXPECT_NEAR(QuadCentre(p, 0).x, -2.0f, 1e-4f);
    off->on = 1;
    Frame();
    p = BatchPositions(b);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_NEAR(QuadCentre(p, 1).x, 2.0f, 1e-4f);
}

TEST_F(EffectBatches, OtherStatesMakeAnotherBatchAndANewLookMovesTheMember)
{
    HvBillboardElement* a = Billboard(-2.0f);
    HvBillboardElement* b = Billboard(2.0f);
    b->sourceBlend = 5; // another blend: another batch
    Frames();
    ASSERT_EQ(HvBillboardElement::Batches().Count(), 2);
    EXPECT_EQ(Draws(), 2u);
    HvGeometryNode* modelA = HvBatchableBillboardModel(a->node);
    ASSERT_NE(modelA, nullptr);
    EXPECT_EQ(modelA->parts[0]->Batch(), HvBillboardElement::Batches()[0]);

    // A texture frame of its own for a: it leaves the batch a third member
    // shares, for one of its new look.
    HvBillboardElement* c = Billboard(0.0f);
    Frames();
    ASSERT_EQ(HvBillboardElement::Batches()[0]->parts.size(), 2u);
    HvRenderState* texture = device->GetState9(new HvSurface("frame"), 0, 0, 0);
    a->frames.SetSize(1);
    a->frames[0] = texture;
    a->frameCount = 1;
    Frame();
    HvMeshBatch* own = modelA->parts[0]->Batch();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, HvBillboardElement::Batches()[0]);
    EXPECT_EQ(own->parts.size(), 1u);
    EXPECT_EQ(HvBatchableBillboardModel(c->node)->parts[0]->Batch(), HvBillboardElement::Batches()[0]);
    EXPECT_EQ(Draws(), 3u);
}

// A kind's batch counted while no device was set (its elements made before
// the device came) gets its buffers once there is one: it once kept the room
// it had counted, built nothing, and drew nothing ever after.
TEST_F(EffectBatches, ABatchCountedBeforeTheDeviceCameDrawsOnceItHasCome)
{
    IDirect3DDevice8* const d3d = HvMeshBatch::Device();
    ASSERT_NE(d3d, nullptr);
    struct Restore {
        IDirect3DDevice8* d;
        ~Restore() { HvMeshBatch::SetDevice(d); }
    } restore{d3d};
    HvMeshBatch::SetDevice(nullptr);
    HvHaloElement* early = Halo(-2.0f);
    Halo(0.0f);
    Frames();
    ASSERT_EQ(HvHaloElement::Batches().Count(), 1);
    HvHaloElement::Release(early); // the batch stays, with the room it counted
    HvMeshBatch::SetDevice(d3d);
    Halo(2.0f);
    Frames();
    ASSERT_EQ(HvHaloElement::Batches().Count(), 1);
    EXPECT_EQ(HvHaloElement::Batches()[0]->parts.size(), 2u);
    EXPECT_EQ(Draws(), 1u) << device.Log().ToString();
}

TEST_F(EffectBatches, TheKindsLastElementGivesTheBatchesBack)
{
    HvTracerElement* t = Tracer(0.0f);
    Frames();
    ASSERT_EQ(HvTracerElement::Batches().Count(), 1);
    EXPECT_EQ(HvTracerElement::Batches()[0]->parts.size(), 1u);
    HvTracerElement::Release(t);
    EXPECT_EQ(HvTracerElement::Batches()[0]->parts.size(), 0u) << "a released streak leaves its batch";
    HvTracerElement::ReleaseAll(false);
    EXPECT_EQ(HvTracerElement::Batches().Count(), 0);
}

} // namespace
