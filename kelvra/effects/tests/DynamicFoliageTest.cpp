// Dynamic foliage on a "HighGrass" patch: a type of two sub-meshes (their
// indices moved by each one's first vertex), types refused, the pool and the
// detail, the fade band from 14.5 to 17.5, far to near order, re-placement
// ahead of the viewer, the buffers on the recording device and their release
// and restore, and a viewer that is not finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "effects/OrlEffectsMgr.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "effects/world/OrlEffectWorld.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "effects/tests/WorldTestKit.h"

namespace {

// HighGrass where x > 0, another floor elsewhere.
struct GrassPatch : OrlEffectWorld {
    // Counts the floor queries, so a test can tell whether a Render tried to place any tufts.
    int probes = 0;
    bool FindFloor(HvVector3& p, uint32_t& surface, HvVector3& normal) override
    {
        ++probes;
        p.z = 0.0f;
        // Surface 8 is the one that carries grass here. The border x = 0 belongs to the bare side.
        surface = p.x > 0.0f ? 8u : 3u;
        normal = HvVector3(0, 0, 1);
        return true;
    }
};

using worldtest::MakeTuft;

struct Foliage : ::testing::Test {
    rendertest::D3D8Device device;
    // Taken when the fixture is constructed, before SetUp installs another binding, so that
    // TearDown can put this one back.
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    GrassPatch world;
    HvRandom random;
    HvCamera camera;
    void SetUp() override
    {
        HvBuildSqrtTables();
        HvRendererStateSets::Install();
        OrlEffectWorld::Install(&world);
        // A fixed seed gives the same tufts on every run, which keeps the counts and tolerances
        // below repeatable.
        random.Seed(11);
        camera.localPosition = HvVector3(0, 0, 1.7f);
        // The camera looks along +x from the border of the patch, so the grass lies ahead and bare
        // floor behind.
        camera.localDirection = HvVector3(1, 0, 0);
        camera.localUp = HvVector3(0, 0, 1);
        // Render and the sorting test use the world position and forward direction, which follow
        // the local values only after this call.
        camera.UpdateTransform();
    }
    void TearDown() override
    {
        OrlEffectWorld::Install(nullptr);
        HvGraphNode::InstallStateSetBinding(before);
    }
    // Counts over the whole log, so a test clears the log just before the calls it wants to count.
    int Count(const char* method) { return worldtest::CountCalls(device.Log(), method); }
    const D3D8Call* Last(const char* method) { return worldtest::LastCall(device.Log(), method); }
    // A foliage of quality q with one tuft type, all of its pool in use.
    void Grow(OrlDynamicFoliage& f, int32_t q)
    {
        // The quality sets the size of the pool and the detail how much of it is active. Without
        // the SetDetail below no tuft would be in use.
        f.SetQuality(q, HvColor{1, 1, 1, 1});
        HvGeometryNode* tuft = MakeTuft();
        f.AddType(*tuft, 1.0f);
        // The type keeps its own vertices and indices, so the source node can go as soon as
        // AddType returns.
        delete tuft;
        f.SetDetail(2);
    }
};

TEST_F(Foliage, TwoSubMeshesMakeOneTypeWithMovedIndices)
{
    OrlDynamicFoliage f(random);
    HvGeometryNode* tuft = MakeTuft();
    ASSERT_TRUE(f.AddType(*tuft, 1.0f));
    const OrlDynamicFoliage::Type& t = f.TypeAt(0);
    EXPECT_EQ(t.vertices.size(), 8u);
    ASSERT_EQ(t.indices.size(), 12u);
    // Both sub-meshes have the indices 0, 1, 2, 0, 2, 3. The second starts at vertex 4, so its own
    // become 4, 5, 6, 4, 6, 7.
    const uint16_t want[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(t.indices[size_t(i)], want[i]) << i;
    delete tuft;
    HvGeometryNode* bad = MakeTuft(true);
    EXPECT_FALSE(f.AddType(*bad, 1.0f)) << "an index past its sub-mesh's vertices";
    delete bad;
    HvGeometryNode empty;
    EXPECT_FALSE(f.AddType(empty, 1.0f)) << "no vertices";
    // A refused type must leave nothing behind, so the count is still that of the one good tuft.
    EXPECT_EQ(f.TypeCount(), 1);
}

TEST_F(Foliage, TypesPickedByWeight)
{
    OrlDynamicFoliage f(random);
    HvGeometryNode* tuft = MakeTuft();
    f.AddType(*tuft, 1.0f);
    f.AddType(*tuft, 3.0f);
    delete tuft;
    int first = 0;
    for (int i = 0; i < 4000; ++i) first += f.PickType() == &f.TypeAt(0) ? 1 : 0;
    // Weight 1 of a total of 4 gives a quarter of 4000 picks. The spread of such a count is about
    // 27, so 100 leaves ample room.
    EXPECT_NEAR(first, 1000, 100);
}

TEST_F(Foliage, PoolAndDetail)
{
    OrlDynamicFoliage f(random);
    EXPECT_EQ(f.ActiveCount(), 0) << "nothing active before the detail";
    f.SetQuality(0, HvColor{1, 1, 1, 1});
    EXPECT_EQ(f.PoolSize(), 400);
    // Room for 4 vertices and 6 indices for each of the 400 places. A tuft of 8 vertices takes two
    // such shares, so a full pool of them would not fit.
    EXPECT_EQ(f.VertexCapacity(), 1600u);
    EXPECT_EQ(f.IndexCapacity(), 2400u);
    f.SetDetail(2);
    EXPECT_EQ(f.ActiveCount(), 400);
    f.SetDetail(1);
    EXPECT_EQ(f.ActiveCount(), 200);
    f.SetDetail(0);
    EXPECT_FALSE(f.IsEnabled());
}

TEST(FoliageFade, FromFourteenAndAHalfToSeventeenAndAHalf)
{
    HvBuildSqrtTables();
    // AlphaAt takes the squared distance. Between the limits alpha is 255 x (17.5 - d) / 3: at 16
    // that is 255 x 0.5 = 127.5.
    EXPECT_EQ(OrlDynamicFoliage::AlphaAt(10.0f * 10.0f), 255);
    EXPECT_EQ(OrlDynamicFoliage::AlphaAt(14.5f * 14.5f), 255);
    EXPECT_EQ(OrlDynamicFoliage::AlphaAt(16.0f * 16.0f), 128) << "half way: 127.5 rounded to even";
    EXPECT_NEAR(OrlDynamicFoliage::AlphaAt(17.4f * 17.4f), 8.5f, 0.5f) << "almost gone";
    EXPECT_EQ(OrlDynamicFoliage::AlphaAt(17.5f * 17.5f), 0);
}

TEST_F(Foliage, GrassOnlyOnHighGrassDrawnFarToNear)
{
    OrlDynamicFoliage f(random);
    Grow(f, 2);
    device.Log().Clear();
    f.Render(HvVector3(0, 0, 1.7f), &camera);
    ASSERT_FALSE(f.Visible().empty());
    float last = 1e9f;
    for (const OrlDynamicFoliage::Instance* in : f.Visible()) {
        ASSERT_GT(in->position.x, 0.0f) << "only on the patch";
        ASSERT_LE(in->distanceSquared, last) << "far to near";
        last = in->distanceSquared;
    }
    // The next check holds only while the buffer has room, so this makes sure that no tuft was
    // left out for lack of space.
    ASSERT_LT(f.Visible().size() * 8, size_t(f.VertexCapacity()));
    EXPECT_EQ(f.VerticesWritten(), uint32_t(f.Visible().size()) * 8) << "every visible tuft fits";
    const D3D8Call* draw = Last("DrawIndexedPrimitive");
    ASSERT_NE(draw, nullptr);
    // The arguments follow the Direct3D 8 call: 0 is the primitive type, 2 the number of vertices
    // and 4 the number of triangles, hence indices / 3.
    EXPECT_EQ(draw->args[0], uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draw->args[2], f.VerticesWritten());
    EXPECT_EQ(draw->args[4], f.IndicesWritten() / 3);
    EXPECT_EQ(Count("DrawIndexedPrimitive"), 1);
}

// The visible tufts are sorted starting from last frame's order: over small
// steps, turns and a jump that scatters them again, each frame's order is
// the full sort of the seen tufts (far to near, ties by index).
TEST_F(Foliage, EveryFrameOfAWalkIsDrawnInTheFullSortsOrder)
{
    OrlDynamicFoliage f(random);
    Grow(f, 2);
    // The second frame repeats the first, so its order is already right. The move to x = 40 leaves
    // the whole earlier neighbourhood out of range.
    const struct {
        HvVector3 viewer, direction;
    } frames[] = {
        {{0, 0, 1.7f}, {1, 0, 0}},      {{0, 0, 1.7f}, {1, 0, 0}},        {{0.1f, 0, 1.7f}, {1, 0, 0}},
        {{0.2f, 0.1f, 1.7f}, {1, 0, 0}}, {{0.2f, 0.1f, 1.7f}, {0.8f, 0.6f, 0}}, {{0.2f, 0.1f, 1.7f}, {0, 1, 0}},
        {{6, 2, 1.7f}, {-1, 0, 0}},     {{40, 0, 1.7f}, {1, 0, 0}},       {{40.05f, 0, 1.7f}, {1, 0, 0}},
    };
    for (const auto& frame : frames) {
        camera.localPosition = frame.viewer;
        camera.localDirection = frame.direction;
        camera.UpdateTransform();
        f.Render(frame.viewer, &camera);
        const OrlDynamicFoliage::Instance* base = f.Instances().data();
        std::vector<const OrlDynamicFoliage::Instance*> expected;
        // The expected list is built from the instances after Render, with the distances it
        // stored: tufts that have a type and are not behind the camera's plane.
        for (const OrlDynamicFoliage::Instance& in : f.Instances())
            if (in.type && (in.position - camera.worldPosition).Dot(camera.forward) >= 0.0f) expected.push_back(&in);
        // Equal distances fall back to the place in the pool, which leaves just one valid order.
        // Without that the comparison of the two lists could fail on ties.
        std::sort(expected.begin(), expected.end(), [base](const auto* a, const auto* b) {
            return a->distanceSquared != b->distanceSquared ? a->distanceSquared > b->distanceSquared : a - base < b - base;
        });
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(f.Visible(), expected) << "viewer at " << frame.viewer.x << ", " << frame.viewer.y;
    }
}

TEST_F(Foliage, AWalkPlacesTheLeftBehindAhead)
{
    OrlDynamicFoliage f(random);
    Grow(f, 0);
    f.Render(HvVector3(0, 0, 1.7f), &camera);
    // A copy, because the second Render moves tufts within the same pool.
    const std::vector<OrlDynamicFoliage::Instance> before = f.Instances();
    const HvVector3 walked(4, 0, 1.7f);
    f.Render(walked, &camera);
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const float ox = before[i].position.x - walked.x, oy = before[i].position.y - walked.y;
        // Tufts still within 17.5 of the new place are not examined. An old position at (-14, 0)
        // is 18 away from x = 4, so that tuft must have been moved.
        if (ox * ox + oy * oy <= 17.5f * 17.5f) continue;
        const HvVector3& p = f.Instances()[i].position;
        const float r = std::sqrt((p.x - walked.x) * (p.x - walked.x) + (p.y - walked.y) * (p.y - walked.y));
        ASSERT_GE(r, 13.5f - 1e-3f);
        ASSERT_LE(r, 17.5f + 1e-3f);
        ASSERT_GE(p.x, walked.x - 1e-3f) << "ahead";
        ++moved;
    }
    // Makes sure the loop really checked some tufts and did not skip them all.
    EXPECT_GT(moved, 10);
}

TEST_F(Foliage, NoBuffersNoDrawAndANonFiniteViewerSkips)
{
    OrlDynamicFoliage f(random);
    Grow(f, 0);
    ASSERT_TRUE(f.HasBuffers());
    f.ReleaseDeviceObjects();
    EXPECT_FALSE(f.HasBuffers());
    // Clearing here makes the counts below start at zero, so the single creation of each buffer
    // can only come from RestoreDeviceObjects.
    device.Log().Clear();
    f.Render(HvVector3(0, 0, 1.7f), &camera);
    EXPECT_EQ(Count("DrawIndexedPrimitive"), 0);
    f.RestoreDeviceObjects();
    EXPECT_EQ(Count("CreateVertexBuffer"), 1);
    EXPECT_EQ(Count("CreateIndexBuffer"), 1);
    f.Render(HvVector3(0, 0, 1.7f), &camera);
    EXPECT_EQ(Count("DrawIndexedPrimitive"), 1);
    const int probes = world.probes;
    f.SetDetail(2);
    // Comparisons with NaN are false, so range tests alone would not stop such a viewer. The
    // unchanged probe count shows that no placement was tried.
    f.Render(HvVector3(std::numeric_limits<float>::quiet_NaN(), 0, 0), &camera);
    EXPECT_EQ(world.probes, probes);
}

TEST_F(Foliage, TheManagerDrawsItAndPassesTheDetail)
{
    // The manager is a single shared instance. The test deletes it at the end only if it did not
    // exist before.
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    mgr->Reset(false, true);
    OrlDynamicFoliage* f = mgr->CreateFoliage(0, HvColor{1, 1, 1, 1});
    HvGeometryNode* tuft = MakeTuft();
    ASSERT_TRUE(f->AddType(*tuft, 1.0f));
    delete tuft;
    EXPECT_EQ(f->ActiveCount(), 200) << "the options' detail 1: half the pool";
    mgr->SetParticleDetail(2);
    EXPECT_EQ(f->ActiveCount(), 400);
    device.Log().Clear();
    mgr->DrawEffects(&camera);
    EXPECT_EQ(Count("DrawIndexedPrimitive"), 1);
    mgr->ReleaseDeviceResources();
    EXPECT_FALSE(f->HasBuffers());
    mgr->RestoreDeviceResources();
    EXPECT_TRUE(f->HasBuffers());
    mgr->Reset(true, false);
    EXPECT_EQ(mgr->Foliage(), f) << "a partial reset keeps it";
    // The manager owns the foliage, so f must not be used after this full reset; only the
    // manager's own pointer is checked.
    mgr->Reset(false, false);
    EXPECT_EQ(mgr->Foliage(), nullptr);
    if (made) delete mgr;
}

} // namespace
