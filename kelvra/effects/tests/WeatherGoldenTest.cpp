// Golden images of the world-bound effects on the OpenGL device, at fixed
// seeds and clocks: rain streaks, snow as point sprites and snow through the
// sprite-list node, falling around a soldier's eye height (the ground at 0
// below him); a cracked pane; two pieces of debris at rest; grass fading
// out toward the edge of its disc. The sample
// textures and models come from the content generator. Each case also counts
// the pixels the effect lit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "d3d8/GLDevice.h"
#include "effects/EffectManager.h"
#include "effects/world/CrackedGlass.h"
#include "effects/world/DebrisProjectile.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "effects/world/OrlEffectWorld.h"
#include "effects/world/RainEffect.h"
#include "effects/world/SnowEffect.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "effects/tests/WorldTestKit.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "testing/SampleEffectLights.h"
#include "testsupport/TempFolder.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimMAPLoader.h"

namespace {

const std::string kWeatherGolden = CORVANE_EFFECTS_GOLDEN_DIR;
constexpr uint32_t kWeatherClear = 0xFF203040u;

struct WeatherFolder {
    testsupport::TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    WeatherFolder()
    {
        for (const sample::ContentFile& f : sample::WeatherFiles())
            std::ofstream(std::filesystem::path(folder.path) / std::filesystem::path(f.path).filename(),
                          std::ios::binary)
                << f.bytes;
        std::filesystem::current_path(folder.path);
        core::DropListingCache();
    }
    ~WeatherFolder()
    {
        std::filesystem::current_path(previous);
        core::DropListingCache();
    }
};

// The OpenGL device, telling the snow whether it has point sprites.
class SpriteChoiceDevice : public HvD3D8RenderDevice {
public:
    bool pointSprites = true;
    bool SupportsPointSprites() const override { return pointSprites && HvD3D8RenderDevice::SupportsPointSprites(); }
};

// The OpenGL device with the sample content, the model cache, the renderer's
// state sets and the ground, all put back when it goes; and the frame: a
// camera, the clear, the picture read back and compared.
struct WorldGoldenRig {
    WeatherFolder data;
    SpriteChoiceDevice device;
    HvModelCache models;
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    worldtest::FlatGround world; // the ground at z = 0 for every query
    IDirect3DDevice8* gl = nullptr;
    HvCamera camera;

    explicit WorldGoldenRig(bool pointSprites)
    {
        HvBuildSqrtTables();
        device.pointSprites = pointSprites;
        device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        if (!device.Initialize(nullptr, 0)) return;
        HvRenderDevice::Publish(&device);
        HvMeshBatch::SetDevice(device.Device());
        HvInstallPolygonModelHooks();
        models.SetLoaders(std::make_unique<HvQOBLoader>(), std::make_unique<HvQOBLoader>());
        HvModelCache::Publish(&models);
        HvRendererStateSets::Install();
        OrlEffectWorld::Install(&world);
        gl = device.Device();
        const int32_t w = device.GetWidth(), h = device.GetHeight();
        camera.viewport = HvScreenRect(0, float(w), 0, float(h));
        camera.aspect = float(w) / float(h);
        camera.nearZ = 0.1f;
        camera.farZ = 100.0f;
        camera.localUp = HvVector3(0, 0, 1);
    }
    ~WorldGoldenRig()
    {
        OrlEffectWorld::Install(nullptr);
        HvModelCache::Publish(nullptr);
        models.ReleaseAll();
        HvGraphNode::InstallStateSetBinding(before);
        HvMeshBatch::SetDevice(nullptr);
        HvRenderDevice::Publish(nullptr);
        device.Shutdown();
    }
    void Look(const HvVector3& eye, const HvVector3& direction)
    {
        camera.localPosition = eye;
        camera.localDirection = direction;
        camera.UpdateTransform();
    }
    bool Begin()
    {
        if (gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWeatherClear, 1.0f, 0) != D3D_OK) return false;
        gl->SetRenderState(D3DRS_LIGHTING, FALSE);
        if (gl->BeginScene() != D3D_OK) return false;
        camera.Apply();
        return true;
    }
    // Ends the frame and compares it; the pixels whose channel is above the
    // clear colour's by more than 0x10 are counted into lit.
    void EndAndCompare(const std::string& golden, int channel, int& lit)
    {
        ASSERT_EQ(gl->EndScene(), D3D_OK);
        testsupport::Image image;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
        EXPECT_TRUE(testsupport::MatchesGolden(image, kWeatherGolden + "/" + golden, 3));
        const int clear = int((kWeatherClear >> (16 - 8 * channel)) & 0xFF);
        lit = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) lit += image.At(x, y)[channel] > clear + 0x10 ? 1 : 0;
    }
};

bool HaveGL(std::string& error)
{
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (probe) probe->Release();
    return probe != nullptr;
}

enum class WeatherShotKind { Rain, SnowPoints, SnowSprites };
struct WeatherShot {
    const char* golden;
    WeatherShotKind kind;
};

class WeatherGolden : public ::testing::TestWithParam<WeatherShot> {};

TEST_P(WeatherGolden, OverTheGround)
{
    const WeatherShot c = GetParam();
    std::string error;
    if (!HaveGL(error)) GTEST_SKIP() << "no OpenGL back end: " << error;
    WorldGoldenRig rig(c.kind != WeatherShotKind::SnowSprites);
    ASSERT_NE(rig.gl, nullptr);
    rig.Look(HvVector3(0, 0, 1.7f), HvVector3(1, 0, -0.25f));
    HvRandom random;
    random.Seed(2024);
    std::unique_ptr<HvWeatherEffect> weather;
    if (c.kind == WeatherShotKind::Rain) weather = std::make_unique<RainEffect>(random);
    else weather = std::make_unique<SnowEffect>(random);
    if (c.kind != WeatherShotKind::Rain) {
        ASSERT_EQ(static_cast<SnowEffect*>(weather.get())->PointSprites(), c.kind == WeatherShotKind::SnowPoints);
    }
    ASSERT_TRUE(rig.Begin());
    weather->Render(rig.camera.worldPosition, &rig.camera, 0.0f, 5.0f);
    ASSERT_GT(weather->VerticesWritten(), 0u);
    int lit = 0;
    rig.EndAndCompare(c.golden, 2, lit);
    EXPECT_GT(lit, 200) << "the weather shows";
}

INSTANTIATE_TEST_SUITE_P(Weather, WeatherGolden,
                         ::testing::Values(WeatherShot{"rain_streaks.png", WeatherShotKind::Rain},
                                           WeatherShot{"snow_point_sprites.png", WeatherShotKind::SnowPoints},
                                           WeatherShot{"snow_sprite_list.png", WeatherShotKind::SnowSprites}),
                         [](const auto& info) {
                             switch (info.param.kind) {
                             case WeatherShotKind::Rain: return std::string("Rain");
                             case WeatherShotKind::SnowPoints: return std::string("SnowPointSprites");
                             default: return std::string("SnowSpriteList");
                             }
                         });

// Cracked glass, debris at rest and grass: a pane 2 x 1.5 in front of the
// eye cracked near its middle a third of a second ago; two pieces of debris
// thrown onto the ground four seconds ago; a meadow fading toward the edge of
// its disc.
enum class WorldShotKind { CrackedGlass, DebrisAtRest, GrassFading };
struct WorldShot {
    const char* golden;
    WorldShotKind kind;
};

class WorldEffectGolden : public ::testing::TestWithParam<WorldShot> {};

TEST_P(WorldEffectGolden, InFrontOfTheEye)
{
    const WorldShot c = GetParam();
    std::string error;
    if (!HaveGL(error)) GTEST_SKIP() << "no OpenGL back end: " << error;
    WorldGoldenRig rig(true);
    ASSERT_NE(rig.gl, nullptr);
    EffectManager library;
    HvScene scene;
    HvRoom* room = scene.CreateRoom();
    HvRandom random;
    random.Seed(99);
    std::unique_ptr<HvGeometryNode> pane(worldtest::MakePane(2.0f, 1.5f));
    CrackedGlass glass(random);
    DebrisProjectile pieces[2];
    OrlDynamicFoliage grass(random);
    switch (c.kind) {
    case WorldShotKind::CrackedGlass:
        rig.Look(HvVector3(0, -1.5f, 1.5f), HvVector3(0, 1, 0));
        pane->localPosition = HvVector3(0, 1, 1.5f);
        pane->UpdateTransform();
        pane->hostId = 5;
        EffectManager::RegisterHost(pane.get());
        ASSERT_TRUE(glass.Create(3, pane.get(), room, 0.0f, 0.3f, HvVector3(0.3f, 0, 0.2f), HvVector3(0, 1, 0), 2,
                                 10.0f));
        for (int i = 1; i <= 20; ++i) glass.Update(1.0f / 60.0f, 10.0f + float(i) / 60.0f);
        break;
    case WorldShotKind::DebrisAtRest: {
        rig.Look(HvVector3(0, -3, 1.5f), HvVector3(0, 3, -1.5f));
        pieces[0].Launch(HvString("debris_plank.qob"), room, HvVector3(-0.5f, 0, 1.0f), HvVector3(0.5f, 0.3f, 1),
                         20.0f, 10.0f, 0.0f);
        pieces[1].Launch(HvString("debris_block.qob"), room, HvVector3(0.6f, 0.3f, 0.8f), HvVector3(-0.3f, 0, 2),
                         20.0f, 10.0f, 0.0f);
        ASSERT_TRUE(pieces[0].IsActive() && pieces[1].IsActive()) << "the sample models load";
        for (int i = 1; i <= 240; ++i)
            for (DebrisProjectile& p : pieces) p.Update(1.0f / 60.0f, float(i) / 60.0f);
        // At rest on their spheres: the plank's 0.2, the block's 0.15 over the ground.
        const float rest[2] = {0.2f, 0.15f};
        for (int k = 0; k < 2; ++k) {
            const HvRigidBodyState& s = pieces[k].Body().states[pieces[k].Body().current];
            EXPECT_NEAR(s.position.z, rest[k], 0.02f) << k;
            EXPECT_LT(s.velocity.Length(), 0.1f) << k;
        }
        break;
    }
    case WorldShotKind::GrassFading:
        // Eye height over a meadow, looking along it.
        rig.Look(HvVector3(0, 0, 1.0f), HvVector3(1, 0, -0.12f));
        grass.SetQuality(0, HvColor{1, 1, 1, 1});
        ASSERT_TRUE(grass.AddType("grass_tuft.qob", 1.0f)) << "the sample tuft loads";
        grass.SetDetail(2);
        break;
    }
    ASSERT_TRUE(rig.Begin());
    switch (c.kind) {
    case WorldShotKind::CrackedGlass:
        glass.Render(&rig.camera, 10.0f + 20.0f / 60.0f);
        ASSERT_EQ(glass.VerticesWritten(), 256u * 3);
        break;
    case WorldShotKind::DebrisAtRest:
        for (DebrisProjectile& p : pieces) p.Render(&rig.camera);
        break;
    case WorldShotKind::GrassFading:
        grass.Render(rig.camera.worldPosition, &rig.camera);
        ASSERT_GT(grass.VerticesWritten(), 0u);
        // Far to near, the farthest in the fade band.
        ASSERT_FALSE(grass.Visible().empty());
        EXPECT_GT(grass.Visible().front()->distanceSquared, 14.5f * 14.5f);
        EXPECT_LT(grass.Visible().back()->distanceSquared, 14.5f * 14.5f);
        break;
    }
    int lit = 0;
    rig.EndAndCompare(c.golden, c.kind == WorldShotKind::GrassFading ? 1 : 0, lit);
    EXPECT_GT(lit, 500) << "the effect shows";
    for (DebrisProjectile& p : pieces) p.Deactivate();
}

INSTANTIATE_TEST_SUITE_P(World, WorldEffectGolden,
                         ::testing::Values(WorldShot{"cracked_glass.png", WorldShotKind::CrackedGlass},
                                           WorldShot{"debris_at_rest.png", WorldShotKind::DebrisAtRest},
                                           WorldShot{"grass_fading.png", WorldShotKind::GrassFading}),
                         [](const auto& info) {
                             switch (info.param.kind) {
                             case WorldShotKind::CrackedGlass: return std::string("CrackedGlass");
                             case WorldShotKind::DebrisAtRest: return std::string("DebrisAtRest");
                             default: return std::string("GrassFading");
                             }
                         });

} // namespace
