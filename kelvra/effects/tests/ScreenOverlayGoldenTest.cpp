// Golden images on the OpenGL render device: the night-vision mask with its
// noise layer, the binocular mask and the white-out over a frame of colour
// bars, with the sample content's mask and noise textures read from the
// working folder. A change in the grid's placement, the masks' mirrored quarters, the
// blends, the noise layer or its offset, or the white-out's alpha changes the
// picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "d3d8/GLDevice.h"
#include "effects/OrlScreenOverlays.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/surfaces/HvSurface.h"
#include "foundation/HvFileName.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "testing/SampleEffects.h"
#include "testsupport/TempFolder.h"

namespace {

const std::string kOverlayGolden = CORVANE_EFFECTS_GOLDEN_DIR;
constexpr int kOverlayTolerance = 3;

// The sample textures in a game folder that is the working folder while the
// test runs.
struct GameFolder {
    testsupport::TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    GameFolder()
    {
        for (const sample::ContentFile& f : sample::EffectFiles()) {
            // By bare name: without the game's file finder a name is opened
            // as it is, in the working folder.
            const std::filesystem::path p = std::filesystem::path(folder.path) / std::filesystem::path(f.path).filename();
            std::ofstream(p, std::ios::binary) << f.bytes;
        }
        std::filesystem::current_path(folder.path);
        core::DropListingCache();
    }
    ~GameFolder()
    {
        std::filesystem::current_path(previous);
        core::DropListingCache();
    }
};

struct Case {
    const char* golden;
    bool nightVision, binocular;
    float whiteOut;
};

class ScreenOverlayGolden : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenOverlayGolden, OverTheFrame)
{
    const Case c = GetParam();
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    GameFolder data;
    HvD3D8RenderDevice device;
    device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
    ASSERT_TRUE(device.Initialize(nullptr, 0));
    HvRenderDevice::Publish(&device);
    HvMeshBatch::SetDevice(device.Device());
    IDirect3DDevice8* gl = device.Device();
    // The renderer's state sets, as the game's device parts bind them.
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRendererStateSets::Install();
    {
        // The sample masks are found in the game folder.
        HvSurfaceMgr* surfaces = device.GetSurfaceMgr();
        ASSERT_NE(surfaces, nullptr);
        for (const char* name : {"mask_nv.hvb", "mask_binoc.hvb", "nvnoise.hvb"}) {
            HvSurface* s = surfaces->AcquireSurface(HvFileName(name), 2, 1);
            ASSERT_NE(s, nullptr) << name;
            EXPECT_GT(s->width, 1u) << name << " is not the fallback";
            surfaces->ReleaseSurface(s);
        }
        OrlScreenOverlays overlays;
        overlays.Build();
        overlays.offset[0] = 0.25f;
        overlays.offset[1] = 0.5f;
        const int32_t w = device.GetWidth(), h = device.GetHeight();
        // The display's overlay camera.
        HvCamera view;
        view.viewport = HvScreenRect(0, float(w), 0, float(h));
        view.aspect = float(w) / float(h);
        view.localUp = HvVector3(0, 0, 1);
        view.target = HvVector3(0, 0, 0);
        view.fieldOfView = 3.14159265f * 0.25f;
        view.nearZ = 1.0f;
        view.farZ = 1000.0f;
        view.Rebuild();
        ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080u, 1.0f, 0), D3D_OK);
        // Four colour bars down the left half, so the multiplying masks and
        // the white-out's blend show on colours as well as on grey.
        const uint32_t bars[4] = {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFFFFu};
        for (int i = 0; i < 4; ++i) {
            D3DRECT r{0, LONG(h * i / 4), LONG(w / 2), LONG(h * (i + 1) / 4)};
            ASSERT_EQ(gl->Clear(1, &r, D3DCLEAR_TARGET, bars[i], 1.0f, 0), D3D_OK);
        }
        ASSERT_EQ(gl->BeginScene(), D3D_OK);
        view.Apply();
        overlays.Draw(&view, w, h, c.nightVision, c.binocular, c.whiteOut);
        ASSERT_EQ(gl->EndScene(), D3D_OK);
        testsupport::Image image;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
        EXPECT_TRUE(testsupport::MatchesGolden(image, kOverlayGolden + "/" + c.golden, kOverlayTolerance));
        if (c.whiteOut > 0.0f) {
            // Mid-grey under white at alpha 1 - (1 - 0.5)^3 = 0.875: 128/8 + 255 * 7/8.
            const uint32_t grey = image.Rgba(image.width * 3 / 4, image.height / 2);
            EXPECT_NEAR(double(grey >> 24), 239.0, 2.0);
        }
        if (c.nightVision || c.binocular) {
            EXPECT_EQ(image.Rgba(2, 2) & 0xFFFFFF00u, 0u) << "the mask is black at the screen's corner";
            EXPECT_NE(image.Rgba(image.width * 3 / 4, image.height / 2) & 0xFFFFFF00u, 0u) << "open at the centre";
        }
    }
    HvGraphNode::InstallStateSetBinding(before);
    HvMeshBatch::SetDevice(nullptr);
    HvRenderDevice::Publish(nullptr);
    device.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Overlays, ScreenOverlayGolden,
                         ::testing::Values(Case{"night_vision.png", true, false, 0.0f},
                                           Case{"binoculars.png", false, true, 0.0f},
                                           Case{"white_out.png", false, false, 0.5f}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = info.param.golden;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
