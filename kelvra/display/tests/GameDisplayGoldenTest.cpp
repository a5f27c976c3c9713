// The game's display on the OpenGL device, headless: the sample map loaded
// through the scene interface, one frame of the game display manager from the
// first room looking east through the door into the corridor, and the
// screenshot that the screenshot message asks for at the end of that frame,
// read back and compared with a golden image. The sample map has no textures:
// its surfaces fall back to white, and the texture stage shows the texture
// alone, so the rooms show white against the clear colour where nothing is
// drawn.
#include "display/OrlDisplayMgr.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "CorvaneBuildPaths.h"

#include "GoldenImage.h"
#include "LogCapture.h"
#include "core/UserFolders.h"
#include "d3d8/GLDevice.h"
#include "display/HvDisplaySceneInterface.h"
#include "display/tests/DisplayTestSupport.h"
#include "display/tests/SampleMapView.h"
#include "display/tests/ScreenShotImage.h"
#include "core/MappedFile.h"
#include "world/MAPLoader.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/images/HvBitmapImage.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "testsupport/TempFolder.h"

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
const std::string kGolden = CORVANE_DISPLAY_GOLDEN_DIR;
constexpr int kTolerance = 3;

} // namespace

TEST(GameDisplayGolden, FirstFrameOfTheSampleMapInTheScreenShot)
{
    std::string error;
    if (!displaytest::HasOpenGLBackEnd(error)) GTEST_SKIP() << "no OpenGL back end: " << error;
    testsupport::TempHome home;
    LogCapture log;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    {
        displaytest::GameDisplay display;
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        ASSERT_EQ(display.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        HvD3D8RenderDevice& device = *display.GetDevice();
        HvMeshBatch::SetDevice(device.Device());
        device.clearColor = 0xFF202040u;
        device.showFrameRate = false;

        displaytest::SampleMapView view;
        ASSERT_TRUE(view.Open(display, kData));

        HvGameMessage* shot = HvGameMessage::Create(OrlDisplayMgr::kMsgScreenShot);
        env.router->PostAndRelease(shot);
        display.BeginFrame();
        display.Render(false);
        display.EndFrame();

        const std::string path = core::UserDataFolder() + "/ScreenShot0.bmp";
        ASSERT_TRUE(std::filesystem::exists(path)) << LogCapture::Text();
        const testsupport::Image image = displaytest::ReadScreenShot(path);
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 480u);
        EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/game_display_room0_east.png", kTolerance));

    }
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
}
