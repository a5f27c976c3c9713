// The overdraw view on OpenGL headless: the sample map from room 0 looking
// east, drawn with the stencil counting, then painted by the count. The
// picture is read from the render target (screenshots are taken before the
// overlays). Every pixel the room drew once or more shows a band colour;
// none stays black.
#include "display/OrlDisplayMgr.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "LogCapture.h"
#include "core/MappedFile.h"
#include "d3d8/GLDevice.h"
#include "display/HvDisplaySceneInterface.h"
#include "display/tests/DisplayTestSupport.h"
#include "display/tests/SampleMapView.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "framework/tests/GameStateTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "testsupport/TempFolder.h"
#include "world/MAPLoader.h"

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
const std::string kGolden = CORVANE_DISPLAY_GOLDEN_DIR;

} // namespace

TEST(OverdrawGolden, TheRoomPaintedByHowOftenEachPixelWasDrawn)
{
    std::string error;
    // Makes and releases a probe object first, so a machine without OpenGL skips the test with the
    // reason instead of failing it.
    if (!displaytest::HasOpenGLBackEnd(error)) GTEST_SKIP() << "no OpenGL back end: " << error;
    testsupport::TempHome home;
    LogCapture log;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    TestStateMgr state;
    HvGameStateMgr::Publish(&state);
    // Set before Initialize runs; OverdrawView is checked straight after it, since without that
    // mode the colour checks below would mean nothing.
    state.SetFlags(HvDisplayMgr::kStateFlagOverdraw, true); // "+stencil"
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    {
        // This inner scope ends the view and the display before the cache is released and
        // unpublished below.
        displaytest::GameDisplay display;
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        ASSERT_EQ(display.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        HvD3D8RenderDevice& device = *display.GetDevice();
        ASSERT_TRUE(device.OverdrawView());
        HvMeshBatch::SetDevice(device.Device());
        device.showFrameRate = false;

        // Declared after the display, so it is destroyed first: its destructor still writes to the
        // display's camera and clears the batch device set above.
        displaytest::SampleMapView view;
        ASSERT_TRUE(view.Open(display, kData));

        display.BeginFrame();
        display.Render(false);
        // Has to follow Render, whose draws leave the counts that this call turns into colours.
        device.DrawOverdraw(display.GetOverlayCamera());
        testsupport::Image image;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(device.Device(), &image.width, &image.height, &image.rgba));
        display.EndFrame();

        // Only band colours (or black where nothing was drawn).
        std::set<uint32_t> bands{0xFF000000u};
        // Adding 0.5 before the cast rounds to the nearest level: a channel of 0.5 gives 127.5,
        // then 128.
        for (const HvColor& c : HvD3D8RenderDevice::kOverdrawColours)
            bands.insert(0xFF000000u | uint32_t(c.red * 255.0f + 0.5f) << 16 | uint32_t(c.green * 255.0f + 0.5f) << 8 |
                         uint32_t(c.blue * 255.0f + 0.5f));
        size_t painted = 0, strange = 0;
        for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
            // Alpha is forced to 0xFF as in the band set, so only colour is compared: bytes 255,
            // 128, 0 become 0xFFFF8000.
            const uint32_t rgb = 0xFF000000u | uint32_t(image.rgba[i]) << 16 | uint32_t(image.rgba[i + 1]) << 8 |
                                 image.rgba[i + 2];
            if (rgb != 0xFF000000u) ++painted;
            // The match is exact, so a blended or filtered pixel one level off a band counts as
            // strange; black is in the set and does not.
            if (!bands.count(rgb)) ++strange;
        }
        // Four bytes a pixel, then half of the pixels: a 640 x 480 picture would need more than
        // 153600 painted.
        EXPECT_GT(painted, image.rgba.size() / 4 / 2) << "the room covers most of the view";
        EXPECT_EQ(strange, 0u);
        EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/overdraw_room0_east.png", 3));

    }
    // Runs once the view has deleted the map root, which gives its models back to this cache.
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
    HvGameStateMgr::Publish(nullptr);
}
