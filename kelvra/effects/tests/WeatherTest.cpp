// Rain and snow on the recording device at fixed seeds: the counts of each
// level and the shown count's step, the drops and flakes kept around a
// moving viewer, the vertices written and drawn, the splash after 400
// landings, point sprites against the sprite-list node, the device release
// and restore, the stream form, and message 401 joining them to the manager.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "effects/OrlEffectsMgr.h"
#include "effects/world/OrlEffectWorld.h"
#include "effects/world/RainEffect.h"
#include "effects/world/SnowEffect.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "effects/tests/WorldTestKit.h"

namespace {

// Flat ground at a height, or none.
struct FlatWorld : OrlEffectWorld {
    // The answer to each probe. Even when it is false, GetGroundHeight still writes height into h,
    // so only the return value tells a caller that nothing lies below.
    bool ground = true;
    float height = 0.0f;
    // Counts the ground queries, so that a test can prove a skipped frame never reached the world.
    int probes = 0;
    bool GetGroundHeight(const HvVector3&, float& h) override
    {
        ++probes;
        h = height;
        return ground;
    }
};

// The default recording device with one cap changed. SnowEffect picks its drawing path from it: 64
// gives point sprites, 1 sends it to the sprite-list node.
D3D8RecordingConfig PointCap(float cap)
{
    D3D8RecordingConfig c = D3D8RecordingConfig::Default();
    c.caps.MaxPointSize = cap;
    return c;
}

// What each case stands on: a recording device, flat ground, a private generator and a camera. It
// does not derive from the test class, so plain, parametrised and locally built cases can share
// it. The state-set binding is saved by a member initializer, which runs before the constructor's
// body installs another.
struct WeatherFixture {
    rendertest::D3D8Device device;
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    FlatWorld world;
    HvRandom random;
    HvCamera camera;
    uint32_t shared[4];

    explicit WeatherFixture(float pointCap = 64.0f) : device(PointCap(pointCap))
    {
        HvBuildSqrtTables();
        HvRendererStateSets::Install();
        OrlEffectWorld::Install(&world);
        random.Seed(77);
        // Level and looking along +x, so about half of a disc around the viewer falls in front.
        // Most cases pass Render a viewer of their own and leave this camera where it is.
        Look(HvVector3(0, 0, 1.7f), HvVector3(1, 0, 0));
        for (uint32_t& w : shared) w = g_HvRandom.GetSeed();
    }
    ~WeatherFixture()
    {
        // The world is a member of this fixture, so the global pointer to it has to be cleared
        // before the member dies; the binding found at the start then goes back for the next test.
        OrlEffectWorld::Install(nullptr);
        HvGraphNode::InstallStateSetBinding(before);
    }
    void Look(const HvVector3& eye, const HvVector3& direction)
    {
        camera.localPosition = eye;
        camera.localDirection = direction;
        camera.localUp = HvVector3(0, 0, 1);
        camera.UpdateTransform();
    }
    // Counts from the last Log().Clear(), which is why the cases clear the log just before the
    // step they measure.
    int Count(const char* method) { return worldtest::CountCalls(device.Log(), method); }
    const D3D8Call* Last(const char* method) { return worldtest::LastCall(device.Log(), method); }
};

struct Weather : ::testing::Test, WeatherFixture {};

// Distance in the ground plane. Height is left out because the discs that hold drops and flakes
// are measured in x and y alone.
float Horizontal(const HvVector3& p, const HvVector3& c)
{
    return std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
}

// ---- the base and the levels ----

TEST_F(Weather, MadeAtLevelTwoAndNotStarted)
{
    RainEffect rain(random);
    SnowEffect snow(random);
    EXPECT_EQ(rain.Kind(), HvWeatherEffect::kRain);
    EXPECT_EQ(snow.Kind(), HvWeatherEffect::kSnow);
    for (HvWeatherEffect* w : {static_cast<HvWeatherEffect*>(&rain), static_cast<HvWeatherEffect*>(&snow)}) {
        EXPECT_EQ(w->Level(), 2);
        EXPECT_FALSE(w->Started());
    }
    // A new effect starts with its full level 2 count shown; it does not build up from zero.
    EXPECT_EQ(rain.ShownCount(), 4000);
    EXPECT_EQ(snow.ShownCount(), 2500);
}

struct LevelCase {
    const char* name;
    bool snow;
    int32_t level;
    int32_t target;
    float speedLow, speedHigh; // rain: both the fall speed
};

class WeatherLevels : public ::testing::TestWithParam<LevelCase>, public WeatherFixture {};

// SetLevel changes the target and the speed at once, while the shown count catches up later in
// Render. Level 3 is stored as given but has no settings of its own, so the values made at level 2
// stay: 4000 at 30 for rain, 2500 at 0.85 to 1.05 for snow.
TEST_P(WeatherLevels, SetTheTargetAndTheSpeed)
{
    const LevelCase& c = GetParam();
    if (c.snow) {
        SnowEffect snow(random);
        snow.SetLevel(c.level);
        EXPECT_EQ(snow.Level(), c.level);
        EXPECT_EQ(snow.TargetCount(), c.target);
        EXPECT_FLOAT_EQ(snow.MinSpeed(), c.speedLow);
        EXPECT_FLOAT_EQ(snow.MaxSpeed(), c.speedHigh);
    } else {
        RainEffect rain(random);
        rain.SetLevel(c.level);
        EXPECT_EQ(rain.Level(), c.level);
        EXPECT_EQ(rain.TargetCount(), c.target);
        // Rain has a single fall speed, so speedHigh is not compared here.
        EXPECT_FLOAT_EQ(rain.FallSpeed(), c.speedLow);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WeatherLevels,
    ::testing::Values(LevelCase{"RainLight", false, 0, 1000, 20.0f, 20.0f},
                      LevelCase{"RainMedium", false, 1, 2000, 25.0f, 25.0f},
                      LevelCase{"RainHeavy", false, 2, 4000, 30.0f, 30.0f},
                      LevelCase{"RainThreeChangesNothing", false, 3, 4000, 30.0f, 30.0f},
                      LevelCase{"SnowLight", true, 0, 833, 0.55f, 0.75f},
                      LevelCase{"SnowMedium", true, 1, 1250, 0.65f, 0.85f},
                      LevelCase{"SnowHeavy", true, 2, 2500, 0.85f, 1.05f},
                      LevelCase{"SnowThreeChangesNothing", true, 3, 2500, 0.85f, 1.05f}),
    [](const auto& info) { return std::string(info.param.name); });

// The step is 200 times the frame time, cut to a whole number and stopped at the target: 0.5 s
// gives 100, so 1000 climbs to 1100, but 1001 falls just 1 to reach 1000. An infinite time lands
// on the target and a NaN leaves the count alone, so neither may reach a plain conversion to int.
TEST(WeatherStep, TwoHundredASecondTruncated)
{
    EXPECT_EQ(HvWeatherEffect::StepTowards(4000, 1000, 0.02f), 3996) << "50 frames a second: 4 a frame";
    EXPECT_EQ(HvWeatherEffect::StepTowards(4000, 1000, 0.004f), 4000) << "below 1/200 s the step is 0";
    EXPECT_EQ(HvWeatherEffect::StepTowards(1000, 4000, 0.5f), 1100);
    EXPECT_EQ(HvWeatherEffect::StepTowards(1001, 1000, 0.5f), 1000) << "never past the target";
    EXPECT_EQ(HvWeatherEffect::StepTowards(900, 1000, std::numeric_limits<float>::infinity()), 1000);
    EXPECT_EQ(HvWeatherEffect::StepTowards(900, 1000, std::nanf("")), 900);
}

TEST_F(Weather, TheShownCountFollowsTheLevelFrameByFrame)
{
    RainEffect rain(random);
    rain.SetLevel(0);
    // Each frame takes int(0.02 x 200) = 4 off, 12 in all, on the way from 4000 to 1000.
    for (int i = 0; i < 3; ++i) rain.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f + 0.02f * float(i));
    EXPECT_EQ(rain.ShownCount(), 4000 - 12);
    SnowEffect snow(random);
    snow.SetLevel(0);
    // 0.004 s is worth 0.8 of a flake and is cut to 0; the 0.1 s frame below is worth 20, which
    // gives 2480.
    snow.Render(HvVector3(0, 0, 0), &camera, 0.004f, 1.0f);
    EXPECT_EQ(snow.ShownCount(), 2500);
    snow.Render(HvVector3(0, 0, 0), &camera, 0.1f, 1.1f);
    EXPECT_EQ(snow.ShownCount(), 2480);
}

// ---- around the viewer ----

TEST_F(Weather, RainDropsLiveInTheDiscBetweenTheTopAndTheGround)
{
    RainEffect rain(random);
    const HvVector3 viewer(5, -3, 1.7f);
    // The first Render places the drops, and a frame time of 0 keeps them from falling, so the
    // loop sees them as placed. For this viewer the top is 1.7 + 15 = 16.7, and each drop's ground
    // is the world's 0 raised by 0.02.
    rain.Render(viewer, &camera, 0.0f, 1.0f);
    ASSERT_TRUE(rain.Started());
    for (const RainEffect::Drop& d : rain.Drops()) {
        ASSERT_LE(Horizontal(d.position, viewer), 14.0f + 1e-3f);
        ASSERT_TRUE(d.active);
        ASSERT_FLOAT_EQ(d.ground, 0.02f);
        ASSERT_GE(d.position.z, d.ground);
        ASSERT_LE(d.position.z, viewer.z + 15.0f);
    }
}

TEST_F(Weather, AJumpPlacesEveryDropAgainAroundTheNewPlace)
{
    RainEffect rain(random);
    rain.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f);
    // 40 is more than twice either radius (28 for rain, 24 for snow), so the old and new discs
    // cannot overlap and a drop that was not placed again would fail the check.
    const HvVector3 there(40, 0, 0);
    rain.Render(there, &camera, 0.02f, 1.02f);
    for (const RainEffect::Drop& d : rain.Drops()) ASSERT_LE(Horizontal(d.position, there), 14.0f + 1e-3f);
    SnowEffect snow(random);
    snow.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f);
    snow.Render(there, &camera, 0.02f, 1.02f);
    for (const SnowEffect::Flake& f : snow.Flakes()) ASSERT_LE(Horizontal(f.position, there), 12.0f + 1e-2f);
}

TEST_F(Weather, SnowLeftBehindIsSeededAheadOfTheMove)
{
    SnowEffect snow(random);
    snow.Render(HvVector3(0, 0, 0), &camera, 0.0f, 1.0f);
    // A copy, since the next Render changes the flakes in place and the loop needs their old
    // columns.
    std::vector<SnowEffect::Flake> before = snow.Flakes();
    const HvVector3 moved(5, 0, 0);
    snow.Render(moved, &camera, 0.0f, 1.0f);
    int reseeded = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const float dx = before[i].column[0] - moved.x, dy = before[i].column[1] - moved.y;
        // Flakes whose column is still within 12 of the new place are passed over. After the move
        // of 5, a column at x = -8 is 13 away (169 > 144) and must have been seeded again; one at
        // x = -6 is 11 away and is skipped.
        if (dx * dx + dy * dy <= 144.0f) continue;
        const SnowEffect::Flake& f = snow.Flakes()[i];
        const float r = Horizontal(f.position, moved);
        ASSERT_GE(r, 7.0f - 1e-3f);
        ASSERT_LE(r, 12.0f + 1e-3f);
        ASSERT_GE(f.position.x, moved.x - 1e-3f) << "ahead of the move along +x";
        ++reseeded;
    }
    // Without this the loop could pass by finding no flake left behind.
    EXPECT_GT(reseeded, 100);
}

TEST_F(Weather, StandingStillSnowRecyclesInItsColumn)
{
    // At level 2 the slowest flake falls 0.85 a second, so 20 s take it 17, more than the 15 of
    // its column. A landed flake starts again over the same column; position drifts away from
    // column, and only a move of the viewer changes column itself.
    SnowEffect snow(random);
    const HvVector3 viewer(0, 0, 0);
    snow.Render(viewer, &camera, 0.0f, 1.0f);
    const std::vector<SnowEffect::Flake> first = snow.Flakes();
    // 20 s at a still clock: every flake lands at least once.
    for (int i = 0; i < 20; ++i) snow.Render(viewer, &camera, 1.0f, 1.0f);
    for (size_t i = 0; i < first.size(); ++i) {
        const SnowEffect::Flake& f = snow.Flakes()[i];
        ASSERT_TRUE(f.active);
        ASSERT_LE(f.position.z, 15.0f + 1e-3f);
        ASSERT_EQ(f.column[0], first[i].column[0]) << "never re-seeded";
        ASSERT_EQ(f.column[1], first[i].column[1]);
        // A drift direction leans at most 0.52 off the vertical, over at
        // most 21 units of fall.
        ASSERT_LE(Horizontal(f.position, HvVector3(f.column[0], f.column[1], 0)), 21.0f * 0.52f);
    }
}

TEST_F(Weather, AGroundAboveTheTopLeavesTheDropsInactive)
{
    world.height = 20.0f; // above viewer z + 15
    RainEffect rain(random);
    rain.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f);
    for (const RainEffect::Drop& d : rain.Drops()) ASSERT_FALSE(d.active);
    EXPECT_EQ(rain.VerticesWritten(), 0u);
    // The world's height is still 20 here, so the result also shows that a failed probe's h is
    // ignored. The fallback is the viewer's 4 less 10, without the 0.02 added over real ground.
    world.ground = false; // nothing below: 10 under the viewer
    RainEffect fallback(random);
    fallback.Render(HvVector3(0, 0, 4), &camera, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(fallback.Drops()[0].ground, -6.0f);
}

TEST_F(Weather, ANonFiniteViewerSkipsTheFrame)
{
    RainEffect rain(random);
    SnowEffect snow(random);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Cleared after both effects are made, so only the two frames are counted. The viewer is
    // checked before anything else happens: no placing, no probe of the ground, no draw.
    device.Log().Clear();
    rain.Render(HvVector3(nan, 0, 0), &camera, 0.02f, 1.0f);
    snow.Render(HvVector3(0, std::numeric_limits<float>::infinity(), 0), &camera, 0.02f, 1.0f);
    EXPECT_FALSE(rain.Started());
    EXPECT_FALSE(snow.Started());
    EXPECT_EQ(world.probes, 0);
    EXPECT_EQ(Count("DrawPrimitive"), 0);
}

TEST_F(Weather, TheGameGeneratorIsNotDrawn)
{
    // A snapshot of the game's generator taken before the effects exist. One number drawn from the
    // global by a constructor or a Render would put the two sequences out of step.
    HvRandom copy = g_HvRandom;
    RainEffect rain(random);
    SnowEffect snow(random);
    rain.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f);
    snow.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy.NextInt(), g_HvRandom.NextInt());
}

// ---- the device ----

TEST_F(Weather, RainWritesItsStreaksIntoOneDynamicBufferAndDrawsThemOnce)
{
    // The buffer is made in the constructor, so the log has to be cleared before the rain is
    // built.
    device.Log().Clear();
    RainEffect rain(random);
    const D3D8Call* vb = Last("CreateVertexBuffer");
    ASSERT_NE(vb, nullptr);
    // Room for the full 4000 streaks of three vertices at 24 bytes, 288000 bytes. Lower levels
    // fill less of the same buffer.
    EXPECT_EQ(vb->args[0], 4000u * 3 * 24);
    EXPECT_EQ(vb->args[1], uint32_t(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(vb->args[2], 0x142u);
    EXPECT_EQ(vb->args[3], uint32_t(D3DPOOL_DEFAULT));
    device.Log().Clear();
    rain.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f);
    // About half the disc lies in front of a level camera.
    EXPECT_GT(rain.VerticesWritten(), 3u * 1500);
    EXPECT_LT(rain.VerticesWritten(), 3u * 2500);
    EXPECT_EQ(rain.VerticesWritten() % 3, 0u);
    EXPECT_EQ(Count("Lock"), 1);
    const D3D8Call* draw = Last("DrawPrimitive");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->args[0], uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draw->args[1], 0u);
    EXPECT_EQ(draw->args[2], rain.VerticesWritten() / 3);
    EXPECT_EQ(Count("DrawPrimitive"), 1);
    // Fewer shown, fewer written.
    rain.SetLevel(0);
    // At 0.5 s a frame the count drops by 100, so 30 frames reach 1000 and the other 10 show that
    // it stays there. About half of the 1000 lie in front, well under the 700 allowed.
    for (int i = 0; i < 40; ++i) rain.Render(HvVector3(0, 0, 0), &camera, 0.5f, 1.5f + 0.5f * float(i));
    EXPECT_EQ(rain.ShownCount(), 1000);
    EXPECT_LT(rain.VerticesWritten(), 3u * 700);
}

TEST_F(Weather, SnowDrawsPointSpritesWhenTheDeviceHasThem)
{
    device.Log().Clear();
    SnowEffect snow(random);
    ASSERT_TRUE(snow.PointSprites());
    EXPECT_EQ(snow.SpriteNode(), nullptr);
    const D3D8Call* vb = Last("CreateVertexBuffer");
    ASSERT_NE(vb, nullptr);
    // One vertex of 16 bytes for each flake, 40000 bytes; in a point list the primitive count
    // therefore equals the vertices written.
    EXPECT_EQ(vb->args[0], 2500u * 16);
    EXPECT_EQ(vb->args[1], uint32_t(D3DUSAGE_WRITEONLY | 0x40 | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(vb->args[2], 0x42u);
    device.Log().Clear();
    snow.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f);
    EXPECT_GT(snow.VerticesWritten(), 900u);
    EXPECT_LT(snow.VerticesWritten(), 1600u);
    const D3D8Call* draw = Last("DrawPrimitive");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->args[0], uint32_t(D3DPT_POINTLIST));
    EXPECT_EQ(draw->args[2], snow.VerticesWritten());
    // Render states outlive the draw, so leaving this one on would change how later point lists
    // are drawn.
    EXPECT_EQ(device.State().RenderState(D3DRS_POINTSPRITEENABLE), 0u) << "switched off after the draw";
}

TEST(WeatherSpriteList, SnowFallsBackToTheSpriteListWithoutPointSprites)
{
    // Built by hand because the TEST_F fixture always has the default cap of 64, and the cap must
    // be set before the device is made.
    WeatherFixture f(1.0f);
    f.device.Log().Clear();
    SnowEffect snow(f.random);
    ASSERT_FALSE(snow.PointSprites());
    ASSERT_NE(snow.SpriteNode(), nullptr);
    EXPECT_EQ(f.Count("CreateVertexBuffer"), 0);
    EXPECT_EQ(snow.SpriteNode()->sprites.size(), 2500u);
    EXPECT_FLOAT_EQ(snow.SpriteNode()->sprites[0].size, 0.06f);
    snow.Render(HvVector3(0, 0, 0), &f.camera, 0.02f, 1.0f);
    EXPECT_GT(snow.SpriteNode()->activeSpriteCount, 900u);
    // On this path the count is one for each active sprite, not one for each corner of its quad.
    EXPECT_EQ(snow.VerticesWritten(), snow.SpriteNode()->activeSpriteCount);
    EXPECT_EQ(f.Count("DrawPrimitive"), 0) << "no point list";
}

TEST_F(Weather, DeviceReleaseAndRestore)
{
    RainEffect rain(random);
    SnowEffect snow(random);
    const UINT live = D3D8RecordingAccess::LiveDefaultPoolObjects(device->Device());
    rain.ReleaseDeviceObjects();
    snow.ReleaseDeviceObjects();
    EXPECT_FALSE(rain.HasVertexBuffer());
    EXPECT_FALSE(snow.HasVertexBuffer());
    // One default-pool buffer for each effect. Direct3D 8 refuses to reset a device while such
    // objects are alive, so both have to be given up first.
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(device->Device()), live - 2);
    device.Log().Clear();
    rain.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f);
    snow.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f);
    EXPECT_TRUE(rain.Started()) << "the drops move on without a buffer";
    EXPECT_EQ(Count("DrawPrimitive"), 0) << "no buffer, no draw";
    rain.RestoreDeviceObjects();
    snow.RestoreDeviceObjects();
    EXPECT_EQ(Count("CreateVertexBuffer"), 2);
    device.Log().Clear();
    rain.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.04f);
    snow.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.04f);
    EXPECT_EQ(Count("DrawPrimitive"), 2);
}

TEST_F(Weather, FourHundredLandingsMakeASplash)
{
    HvModelCache cache;
    // The cache is published and the model registered before the rain is made, because the rain
    // already holds its ten hidden splash nodes when its constructor returns. The inner block ends
    // the rain before the cache is withdrawn.
    HvModelCache::Publish(&cache);
    auto* model = cache.CreateGeometryNode();
    model->name = HvString("rainsplash.qob");
    model->BuildBox(0.1f, 0.1f, 0.01f);
    cache.Register(model);
    {
        RainEffect rain(random);
        ASSERT_EQ(rain.Splashes().size(), 10u);
        for (HvGeometryNode* s : rain.Splashes()) EXPECT_TRUE(s->hidden);
        // A drop falls the 15 of its column in half a second at 30 a second.
        rain.Render(HvVector3(0, 0, 0), &camera, 0.0f, 1.0f);
        // At 30 a second a 0.02 s frame drops the rain by 0.6. If the drops are spread evenly over
        // 15, about 160 of 4000 land each frame, so the 400th comes in about the third; 40 frames
        // leave ample room.
        int32_t landed = 0;
        for (int i = 0; i < 40 && landed == 0; ++i) {
            rain.Render(HvVector3(0, 0, 0), &camera, 0.02f, 1.0f + 0.02f * float(i));
            for (HvGeometryNode* s : rain.Splashes()) landed += s->hidden ? 0 : 1;
        }
        ASSERT_EQ(landed, 1) << "the first 400 landings";
        HvGeometryNode* shown = nullptr;
        for (HvGeometryNode* s : rain.Splashes())
            if (!s->hidden) shown = s;
        // Growth is 16 x 0.02 = 0.32 a frame from 0.1. The tolerance accepts a splash that has
        // grown for no frame, one or two: 0.1, 0.42 or 0.74.
        EXPECT_NEAR(shown->localScale, 0.1f + 0.32f, 0.33f);
        EXPECT_FLOAT_EQ(shown->localPosition.z, 0.02f) << "on the ground";
        // Growing 16 a second it goes at 4: by 0.24 s.
        for (int i = 0; i < 13; ++i) rain.Render(HvVector3(0, 0, 0), &camera, 0.0f, 2.0f);
        // Placed by hand at x = 1, so the loop below can tell it from splashes made by landing
        // drops.
        rain.AddSplash(HvVector3(1, 2, 3));
        HvGeometryNode* next = nullptr;
        for (HvGeometryNode* s : rain.Splashes())
            if (!s->hidden && s->localPosition.x == 1.0f) next = s;
        ASSERT_NE(next, nullptr);
        EXPECT_FLOAT_EQ(next->localScale, 0.1f);
        // 24 frames of 0.01 s add 3.84, giving 3.94, still under 4. The 25th frame brings it to
        // 4.1 and hides it.
        for (int i = 0; i < 24; ++i) rain.Render(HvVector3(0, 0, 0), &camera, 0.01f, 3.0f);
        EXPECT_LT(next->localScale, 4.0f);
        rain.Render(HvVector3(0, 0, 0), &camera, 0.01f, 3.0f);
        EXPECT_TRUE(next->hidden) << "gone at 4";
    }
    HvModelCache::Publish(nullptr);
}

// ---- the stream ----

TEST_F(Weather, TheLevelLeadsTheStreamAndIsClampedOnReading)
{
    SnowEffect snow(random);
    snow.SetLevel(0);
    // 0.5 s takes 100 off the 2500, so shown (2400) and target (833) differ in the stream and a
    // swap of the two would be noticed.
    snow.Render(HvVector3(0, 0, 0), &camera, 0.5f, 1.0f);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(snow.Write(out));
    std::string expected;
    {
        std::ostringstream w(std::ios::binary);
        // Three little-endian 32-bit integers in the order level, shown, target, 12 bytes in all.
        // Speeds are not stored; Read gets them back from the level, as the MaxSpeed check below
        // shows.
        WriteLE(w, int32_t(0));
        WriteLE(w, int32_t(2400));
        WriteLE(w, int32_t(833));
        expected = w.str();
    }
    EXPECT_EQ(out.str(), expected);
    SnowEffect back(random);
    std::istringstream in(out.str(), std::ios::binary);
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.Level(), 0);
    EXPECT_FLOAT_EQ(back.MaxSpeed(), 0.75f);
    EXPECT_EQ(back.ShownCount(), 2400);
    EXPECT_EQ(back.TargetCount(), 833);
    EXPECT_FALSE(back.Started()) << "placed again at the first frame";

    struct Bad {
        int32_t level, shown, target;
        int32_t wantLevel, wantShown, wantTarget;
    };
    // The first case is out of range throughout: the level comes down to 2, shown to rain's 4000,
    // and the negative target up to 0. In the second only the level is corrected, and the stored
    // target of 20 wins over the 1000 that level 0 would set.
    for (const Bad& b : {Bad{7, 5000, -3, 2, 4000, 0}, Bad{-1, 10, 20, 0, 10, 20}}) {
        std::ostringstream w(std::ios::binary);
        WriteLE(w, b.level);
        WriteLE(w, b.shown);
        WriteLE(w, b.target);
        std::istringstream r(w.str(), std::ios::binary);
        RainEffect rain(random);
        ASSERT_TRUE(rain.Read(r));
        EXPECT_EQ(rain.Level(), b.wantLevel);
        EXPECT_EQ(rain.ShownCount(), b.wantShown);
        EXPECT_EQ(rain.TargetCount(), b.wantTarget);
    }
    // Six bytes end in the middle of the second integer, so Read has to report failure.
    std::istringstream cut(out.str().substr(0, 6), std::ios::binary);
    EXPECT_FALSE(back.Read(cut));
}

// ---- the manager ----

struct WeatherManager : Weather {
    // Must stay declared before mgr: members are initialized in order, and GetInstance may create
    // the manager that Existing is asked about. It decides whether TearDown deletes the manager or
    // leaves one that was there before.
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    // Runs before the fixture's destructor, so the manager lets go of its weather while the
    // recording device and the world are still there.
    void TearDown() override
    {
        mgr->Reset(false, true);
        if (made) delete mgr;
    }
    // Message 401 carries the kind (0 none, 1 rain, 2 snow), the intensity and a third number,
    // which is 0 in all these cases. The order of the AddParam calls is the order of the
    // parameters.
    void Send401(int32_t kind, float intensity)
    {
        HvGameMessage* m = HvGameMessage::Create(401);
        m->AddParam(HvInt::Create(kind));
        m->AddParam(HvFloat::Create(intensity));
        m->AddParam(HvFloat::Create(0.0f));
        mgr->HandleEffectMessage(m);
        m->Release();
    }
};

TEST_F(WeatherManager, Message401MakesTheWeatherAtItsLevel)
{
    // Intensity picks the level: 0.5 gives level 1 and 0.1 gives level 0. A new kind replaces the
    // weather in place, and kind 0 removes it whatever the intensity.
    Send401(1, 0.5f);
    ASSERT_NE(mgr->Weather(), nullptr);
    EXPECT_EQ(mgr->WeatherKind(), HvWeatherEffect::kRain);
    EXPECT_EQ(mgr->Weather()->Level(), 1);
    EXPECT_EQ(mgr->Weather()->TargetCount(), 2000);
    Send401(2, 0.1f);
    EXPECT_EQ(mgr->WeatherKind(), HvWeatherEffect::kSnow);
    EXPECT_EQ(mgr->Weather()->TargetCount(), 833);
    Send401(0, 0.9f);
    EXPECT_EQ(mgr->Weather(), nullptr);
    Send401(2, 0.9f);
    mgr->Reset(true, false);
    EXPECT_NE(mgr->Weather(), nullptr) << "a partial reset keeps the weather";
    mgr->Reset(false, false);
    EXPECT_EQ(mgr->Weather(), nullptr);
}

TEST_F(WeatherManager, DrawnInTheWeatherPassAndReleasedWithTheDevice)
{
    Send401(1, 0.9f);
    device.Log().Clear();
    mgr->DrawWeather(&camera);
    EXPECT_TRUE(mgr->Weather()->Started());
    EXPECT_EQ(Count("DrawPrimitive"), 1);
    // The manager passes the release and the restore on to its weather. The effect object itself
    // survives; only its buffer goes and comes back.
    mgr->ReleaseDeviceResources();
    EXPECT_FALSE(mgr->Weather()->HasVertexBuffer());
    mgr->RestoreDeviceResources();
    EXPECT_TRUE(mgr->Weather()->HasVertexBuffer());
}

TEST_F(WeatherManager, TheSavedWeatherComesBackWithItsLevel)
{
    Send401(2, 0.1f);
    std::ostringstream out(std::ios::binary);
    mgr->Write(out);
    // Rain at another level stands in place when the stream is read, so the snow found afterwards
    // can only have come from the saved form.
    Send401(1, 0.9f);
    std::istringstream in(out.str(), std::ios::binary);
    mgr->Read(in);
    ASSERT_FALSE(in.fail());
    ASSERT_NE(mgr->Weather(), nullptr);
    EXPECT_EQ(mgr->WeatherKind(), HvWeatherEffect::kSnow);
    EXPECT_EQ(mgr->Weather()->Level(), 0);
    EXPECT_EQ(mgr->Weather()->TargetCount(), 833);
    // A form cut inside the weather keeps what was there.
    std::istringstream cut(out.str().substr(0, 16), std::ios::binary);
    mgr->Read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_EQ(mgr->WeatherKind(), HvWeatherEffect::kSnow);
}

} // namespace
