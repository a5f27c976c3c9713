// Golden images of the weather on the OpenGL device: rain streaks, snow as
// point sprites and snow through the sprite-list node, each falling from a
// soldier's eye height (the ground at 0 below him), at a fixed seed and clock.
// The sample textures come from the content generator. Each case also counts
// the pixels the weather lit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "d3d8/GLDevice.h"
#include "effects/world/OrlEffectWorld.h"
#include "effects/world/RainEffect.h"
#include "effects/world/SnowEffect.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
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

struct GroundAtZero : OrlEffectWorld {
    bool GetGroundHeight(const HvVector3&, float& h) override
    {
        h = 0.0f;
        return true;
    }
};

// The OpenGL device, telling the snow whether it has point sprites.
class SpriteChoiceDevice : public HvD3D8RenderDevice {
public:
    bool pointSprites = true;
    bool SupportsPointSprites() const override { return pointSprites && HvD3D8RenderDevice::SupportsPointSprites(); }
};

enum class WeatherShotKind { Rain, SnowPoints, SnowSprites };
struct WeatherShot {
    const char* golden;
    WeatherShotKind kind;
};

class WeatherGolden : public ::testing::TestWithParam<WeatherShot> {};

TEST_P(WeatherGolden, OverTheFloor)
{
    const WeatherShot c = GetParam();
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    HvBuildSqrtTables();
    WeatherFolder data;
    SpriteChoiceDevice device;
    device.pointSprites = c.kind != WeatherShotKind::SnowSprites;
    device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
    ASSERT_TRUE(device.Initialize(nullptr, 0));
    HvRenderDevice::Publish(&device);
    HvMeshBatch::SetDevice(device.Device());
    HvInstallPolygonModelHooks();
    IDirect3DDevice8* gl = device.Device();
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRendererStateSets::Install();
    GroundAtZero world;
    OrlEffectWorld::Install(&world);
    {
        const int32_t w = device.GetWidth(), h = device.GetHeight();
        HvCamera camera;
        camera.viewport = HvScreenRect(0, float(w), 0, float(h));
        camera.aspect = float(w) / float(h);
        camera.nearZ = 0.1f;
        camera.farZ = 100.0f;
        camera.localPosition = HvVector3(0, 0, 1.7f);
        camera.localDirection = HvVector3(1, 0, -0.25f);
        camera.localUp = HvVector3(0, 0, 1);
        camera.UpdateTransform();

        HvRandom random;
        random.Seed(2024);
        std::unique_ptr<HvWeatherEffect> weather;
        if (c.kind == WeatherShotKind::Rain) weather = std::make_unique<RainEffect>(random);
        else weather = std::make_unique<SnowEffect>(random);
        if (c.kind == WeatherShotKind::SnowPoints) {
            ASSERT_TRUE(static_cast<SnowEffect*>(weather.get())->PointSprites());
        }
        if (c.kind == WeatherShotKind::SnowSprites) {
            ASSERT_FALSE(static_cast<SnowEffect*>(weather.get())->PointSprites());
        }

        ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWeatherClear, 1.0f, 0), D3D_OK);
        gl->SetRenderState(D3DRS_LIGHTING, FALSE);
        ASSERT_EQ(gl->BeginScene(), D3D_OK);
        camera.Apply();
        weather->Render(camera.worldPosition, &camera, 0.0f, 5.0f);
        ASSERT_GT(weather->VerticesWritten(), 0u);
        ASSERT_EQ(gl->EndScene(), D3D_OK);
        testsupport::Image image;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
        EXPECT_TRUE(testsupport::MatchesGolden(image, kWeatherGolden + "/" + c.golden, 3));
        // Pixels brighter than the clear colour: the weather's own.
        int lit = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) lit += image.At(x, y)[2] > 0x50 ? 1 : 0; // the clear's blue is 0x40
        EXPECT_GT(lit, 200) << "the weather shows";
    }
    OrlEffectWorld::Install(nullptr);
    HvGraphNode::InstallStateSetBinding(before);
    HvMeshBatch::SetDevice(nullptr);
    HvRenderDevice::Publish(nullptr);
    device.Shutdown();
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

} // namespace
