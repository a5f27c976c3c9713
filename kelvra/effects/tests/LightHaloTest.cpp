// The light halo: its size by distance and cone, its life, the occlusion
// asked at most every 200 ms, its owner going away, its frames and its
// stream form.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "effects/EffectManager.h"
#include "effects/elements/HvLightHaloElement.h"
#include "foundation/HvStreamIO.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvLODNode.h"
#include "scene/nodes/HvNode.h"

namespace {

// Resources that supply a box as the billboard model and null for everything else. Clearing
// present makes the model load fail.
class BoxModels : public HvEffectResources {
public:
    HvSurface* AcquireSurface(const HvString&) override { return nullptr; }
    void ReleaseSurface(HvSurface*) override {}
    void* MakeTextureState(HvSurface*) override { return nullptr; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString&) override { return nullptr; }
    HvNode* CloneModel(const HvNode*) override { return nullptr; }
    void DeleteModel(HvNode* m) override { delete m; }
    void* LoadBillboardModel(const HvString& name) override
    {
        // Noted before the check on present, so a failed load leaves the name as well.
        asked = name.CStr();
        if (!present) return nullptr;
        auto* g = new HvGeometryNode;
        g->BuildBox(0.5f, 0.5f, 0.5f);
        return g;
    }
    // The model travels as void*, so it must be cast back to the exact type that
    // LoadBillboardModel allocated before it is deleted.
    void ReleaseBillboardModel(void* m) override { delete static_cast<HvGeometryNode*>(m); }
    bool present = true;
    std::string asked;
};

// The sampler's answer is the hidden share: 0.25 leaves a visibility of 0.75. Its state stands
// outside the fixture because the hook is static, so SetUp resets both values for each test.
int g_samples = 0;
float g_hidden = 0.0f;
float Sampler(const HvVector3&)
{
    ++g_samples;
    return g_hidden;
}

// The device is the first member, so it is built before the models and the camera and outlives
// them.
struct Halos : ::testing::Test {
    rendertest::CountingDevice device;
    HvStateSetBinding* before = nullptr;
    BoxModels models;
    HvCamera camera;
    void SetUp() override
    {
        // Saved before Install puts another binding in its place; TearDown hands it back so that
        // later tests find the one they had.
        before = HvGraphNode::StateSetBinding();
        HvRendererStateSets::Install();
        EffectManager::SetResources(&models);
        HvHaloElement::Install();
        HvHaloElement::sVisibilitySampler = &Sampler;
        g_samples = 0;
        g_hidden = 0.0f;
        // The camera stands at the origin and looks along +x, so a halo at positive x is ahead of
        // it and one at negative x behind.
        camera.localPosition = HvVector3(0, 0, 0);
        camera.localDirection = HvVector3(1, 0, 0);
        camera.localUp = HvVector3(0, 0, 1);
        camera.farZ = 100.0f;
        // Derives the world position and the forward vector that the size checks pass on; the
        // local values alone would not reach them.
        camera.UpdateTransform();
    }
    void TearDown() override
    {
        // Comes before the resources and the binding are taken away, so whatever the release gives
        // back still finds them in place.
        HvHaloElement::ReleaseAll(false); // the kind's own, as the game's: gives its batches back
        HvHaloElement::sVisibilitySampler = nullptr;
        EffectManager::SetResources(nullptr);
        HvGraphNode::InstallStateSetBinding(before);
    }
    // The default zero direction makes a halo without a cone, and the default maximum of 100 is
    // far above the sizes these tests reach.
    static HvHaloElement* Halo(const HvVector3& at, const HvVector3& direction = {}, float maxSize = 100.0f)
    {
        HvHaloElement::Args a;
        a.position = at;
        a.direction = direction;
        a.maxSize = maxSize;
        return HvHaloElement::Create(a);
    }
};

struct SizeCase {
    const char* name;
    HvVector3 at, direction;
    float maxSize, expected;
};

class HaloSize : public Halos, public ::testing::WithParamInterface<SizeCase> {};

// The plain size is the root of the distance less 0.75, so 10.75 gives the root of 10, about 3.16,
// and anything up to 0.75 gives 0. The maximum then cuts it: 3.16 becomes 2 in the Clamped case.
TEST_P(HaloSize, GrowsWithTheRootOfItsDistance)
{
    const SizeCase& c = GetParam();
    HvHaloElement* h = Halo(c.at, c.direction, c.maxSize);
    EXPECT_NEAR(h->DistanceSize(camera.worldPosition, camera.forward), c.expected, 1e-3f);
}

// In the cone cases the distance 4.75 gives s = 2, and the boost makes it 0.5 x 10 x 5 x 2 + 2 =
// 52.
INSTANTIATE_TEST_SUITE_P(
    Table, HaloSize,
    ::testing::Values(
        SizeCase{"Plain", {10.75f, 0, 0}, {}, 100.0f, std::sqrt(10.0f)},
        SizeCase{"WithinThreeQuarters", {0.75f, 0, 0}, {}, 100.0f, 0.0f},
        SizeCase{"Clamped", {10.75f, 0, 0}, {}, 2.0f, 2.0f},
        // Seen along its axis (a = 0, m = 5, k = 1): (1 - 0.5) x 10 x 5 x s + s.
        SizeCase{"IntoTheCone", {4.75f, 0, 0}, {-1, 0, 0}, 100.0f, 26.0f * 2.0f},
        // Facing away: outside the cone, no boost.
        SizeCase{"BehindTheCone", {4.75f, 0, 0}, {1, 0, 0}, 100.0f, 2.0f},
        // 1e-6 in each component is no direction.
        SizeCase{"TinyIsNoDirection", {4.75f, 0, 0}, {-1e-6f, 0, 0}, 100.0f, 2.0f}),
    [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

TEST_F(Halos, DirectionalFromTwoMillionths)
{
    EXPECT_EQ(Halo({1, 0, 0}, {0, 0, 1e-6f})->directional, 0);
    EXPECT_EQ(Halo({1, 0, 0}, {0, 0, 2e-6f})->directional, 1);
}

// Life counts from the end of the delay: 500 + 1000 = 1500 is the last moment the halo lives, and
// 1501 releases it. After that only the live list is checked, since the element is back in its
// pool.
TEST_F(Halos, WaitsForItsDelayLivesAndEnds)
{
    HvHaloElement* h = Halo({5, 0, 0});
    h->delay = 500.0f;
    h->life = 1000.0f;
    h->Update(0.0f);
    h->Update(500.0f);
    EXPECT_FALSE(h->nodeBuilt) << "not shown up to its delay, inclusive";
    h->Update(501.0f);
    EXPECT_TRUE(h->nodeBuilt);
    EXPECT_EQ(models.asked, "halo_billboard.qob");
    h->Update(1500.0f);
    EXPECT_EQ(HvHaloElement::Class::Live().Count(), 1);
    h->Update(1501.0f);
    EXPECT_EQ(HvHaloElement::Class::Live().Count(), 0);
}

TEST_F(Halos, WithoutItsModelItIsReleased)
{
    models.present = false;
    HvHaloElement* h = Halo({5, 0, 0});
    // At 0 the halo still waits, as its delay is inclusive; the model is first asked for at 1, and
    // its absence ends the halo.
    h->Update(0.0f);
    h->Update(1.0f);
    EXPECT_EQ(HvHaloElement::Class::Live().Count(), 0);
}

TEST_F(Halos, OcclusionIsAskedAtMostEvery200Ms)
{
    HvHaloElement* h = Halo({5, 0, 0});
    // Keeps the halo from running out of life while the times advance.
    h->endless = 1;
    g_hidden = 0.25f;
    int drawnSamples[8] = {};
    // A sample needs more than 200 ms since the last, which starts at -100. At 150 the gap is 250,
    // so one is taken; at 250 it is only 100; at 450 it is 300, the second sample; at 460 it is
    // 10.
    const float times[8] = {0, 16, 32, 150, 233, 250, 450, 460};
    for (int i = 0; i < 8; ++i) {
        h->Update(times[i]);
        h->Draw(&camera);
        drawnSamples[i] = g_samples;
    }
    // The first past 100 ms of age (-100 + 200), then 200 ms after that.
    EXPECT_EQ(drawnSamples[2], 0);
    EXPECT_EQ(drawnSamples[3], 1);
    EXPECT_EQ(drawnSamples[5], 1);
    EXPECT_EQ(drawnSamples[6], 2);
    EXPECT_EQ(drawnSamples[7], 2);
    EXPECT_FLOAT_EQ(h->visibility, 0.75f);
    // The node's scale is the visibility x size x distance size.
    EXPECT_NEAR(h->node->localScale, 0.75f * std::sqrt(5.0f - 0.75f), 1e-3f);
}

TEST_F(Halos, NotSampledWhenOutsideTheView)
{
    HvHaloElement* h = Halo({-5, 0, 0}); // behind the camera
    h->endless = 1;
    h->Update(0.0f);
    // By 150 ms a sample would be due, so the zero count below comes from the view test and not
    // from the interval.
    h->Update(150.0f);
    EXPECT_FALSE(h->Draw(&camera));
    EXPECT_EQ(g_samples, 0);
}

TEST_F(Halos, AnOwnerDestroyedLeavesTheHaloWhereItWas)
{
    auto* owner = new HvNode;
    owner->localPosition = HvVector3(3, 0, 0);
    owner->UpdateTransform();
    HvHaloElement::Args a;
    // With an owner the position is an offset: (0, 0, 1) on an owner at (3, 0, 0) gives (3, 0, 1).
    a.position = HvVector3(0, 0, 1);
    a.owner = owner;
    HvHaloElement* h = HvHaloElement::Create(a);
    h->endless = 1;
    h->Update(0.0f);
    h->Update(1.0f);
    EXPECT_EQ(h->worldPosition, HvVector3(3, 0, 1));
    delete owner; // would loop for ever if the halo stayed in the attachments
    EXPECT_EQ(h->Owner(), nullptr);
    EXPECT_EQ(h->ownerId, -1);
    // Without an owner the update must keep the last world position; working from the offset alone
    // would move the halo to (0, 0, 1).
    h->Update(2.0f);
    EXPECT_EQ(h->worldPosition, HvVector3(3, 0, 1));
}

TEST_F(Halos, FramesFollowTheLife)
{
    HvHaloElement* h = Halo({5, 0, 0});
    h->endless = 1;
    h->life = 1000.0f;
    h->frameCount = 4;
    h->frames.SetSize(4);
    h->Update(0.0f);
    // An endless halo repeats its life: 1300 ms is 300 ms into the second round, and 0.3 x 4
    // frames = 1.2, which is cut to frame 1.
    h->Update(1300.0f); // phase 0.3
    EXPECT_EQ(h->shownFrame, 1);
}

TEST_F(Halos, ReleaseAllKeepingPersistentAsksTheOcclusionAgain)
{
    HvHaloElement* kept = Halo({5, 0, 0});
    kept->persistent = 1;
    // Both sampling fields are given values a fresh halo does not have, so the checks show that
    // the release resets them on the halo it keeps.
    kept->sampleDue = 1;
    kept->lastSampleTime = 800.0f;
    Halo({6, 0, 0});
    HvHaloElement::ReleaseAll(true);
    ASSERT_EQ(HvHaloElement::Class::Live().Count(), 1);
    EXPECT_EQ(kept->sampleDue, 0);
    // Back at -100, the next sample falls due just past 100 ms, as for a new halo.
    EXPECT_FLOAT_EQ(kept->lastSampleTime, -100.0f);
}

// Builds the stream by hand in the order Read expects, so a field that is moved, added or resized
// fails here even if Read and Write still agree with each other.
TEST_F(Halos, StreamFormFieldByField)
{
    std::ostringstream o(std::ios::binary);
    WriteLE(o, uint32_t(14));
    WriteLE(o, int32_t(1));
    WriteLE(o, uint8_t(1)); // persistent
    WriteLE(o, uint8_t(1));
    WriteLE(o, uint32_t(9));
    WriteLE(o, uint8_t(1)); // node built (read as 0)
    WriteLE(o, 2.0f);       // size
    WriteLE(o, 3.0f);       // maximum size
    for (float f : {1.0f, 0.5f, 0.25f, 1.0f}) WriteLE(o, f);
    for (float f : {1.0f, 2.0f, 3.0f}) WriteLE(o, f); // local position
    WriteLE(o, uint8_t(1));                           // directional
    for (float f : {0.0f, 0.0f, -1.0f}) WriteLE(o, f);
    WriteLE(o, int32_t(-1)); // owner id
    WriteLE(o, int32_t(4));  // room id
    WriteLE(o, 10.0f);       // delay
    WriteLE(o, uint8_t(1));  // endless
    WriteLE(o, 800.0f);      // life
    WriteLE(o, 50.0f);       // start time
    WriteLE(o, uint32_t(2)); // frame count
    const std::string bytes = o.str();
    // The sum is 89 bytes, grouped as the fields above; its first term, 14, is the common element
    // head.
    ASSERT_EQ(bytes.size(), size_t(14 + 1 + 8 + 16 + 12 + 1 + 12 + 8 + 4 + 1 + 12));
    std::istringstream in(bytes);
    HvHaloElement* h = HvHaloElement::Class::Create();
    ASSERT_EQ(h->Read(in), HvEffectElement::ReadResult::Ok);
    // The stored flag is 1, but a halo just read has no node yet, so it must be read as 0 for the
    // node to be built later.
    EXPECT_EQ(h->nodeBuilt, 0);
    // With owner id -1 the local position is the world position.
    EXPECT_EQ(h->worldPosition, HvVector3(1, 2, 3));
    EXPECT_EQ(h->room.id, 4);
    EXPECT_FLOAT_EQ(h->life, 800.0f);
    EXPECT_EQ(h->frameCount, 2u);
    std::ostringstream back(std::ios::binary);
    h->Write(back);
    std::string expected = bytes;
    // Offset 14 is the first byte after the head, the node-built flag.
    expected[14] = 0; // written as not built
    EXPECT_EQ(back.str(), expected);
    // A cut at 15 keeps the head and the flag but no size; the other loses just the last byte of
    // the frame count. Both must be reported as Short, and TearDown releases the halos made for
    // them.
    for (size_t cut : {size_t(15), bytes.size() - 1}) {
        std::istringstream shorter(bytes.substr(0, cut));
        EXPECT_EQ(HvHaloElement::Class::Create()->Read(shorter), HvEffectElement::ReadResult::Short) << cut;
    }
}

} // namespace
