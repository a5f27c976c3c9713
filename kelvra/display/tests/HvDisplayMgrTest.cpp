// The display manager over the recording and the OpenGL Direct3D 8 back ends,
// headless: window and device set-up and their failures, the two cameras,
// the far and near messages, frames and screenshots read back pixel by pixel.
#include "display/HvDisplayMgr.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "display/tests/DisplayTestSupport.h"
#include "core/UserFolders.h"
#include "d3d8/GLDevice.h"
#include "win/WindowTree.h"
#include "framework/HvTypedValue.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/images/HvBitmapImage.h"
#include "scene/camera/HvCamera.h"
#include "testsupport/TempFolder.h"

namespace {

using displaytest::WindowClass;

class DisplayMgr : public ::testing::Test {
protected:
    // A fresh manager on the recording back end (or the one given).
    HvDisplayMgr& Make(std::function<IDirect3D8*()> factory = {})
    {
        display = std::make_unique<HvDisplayMgr>();
        display->SetDirect3DFactory(factory ? std::move(factory)
                                            : [] { return CreateRecordingDirect3D8(D3D8RecordingConfig::Default()); });
        return *display;
    }

    testsupport::TempHome home;
    LogCapture log;
    FrameworkTestEnv env;
    std::unique_ptr<HvDisplayMgr> display;
};

TEST_F(DisplayMgr, WindowedStartMakesWindowDeviceAndCameras)
{
    WindowClass wc;
    ASSERT_TRUE(wc.registered);
    HvDisplayMgr& d = Make();
    bool handled = false;
    LRESULT result = 0;
    EXPECT_TRUE(d.HandleWindowMessage(&handled, &result, nullptr, WM_SIZE, 0, 0)) << "not ready: the device is left alone";
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
    EXPECT_TRUE(d.IsReady());
    EXPECT_TRUE(d.IsWindowed());
    ASSERT_NE(d.GetWindow(), nullptr);
    EXPECT_EQ(d.GetWindows().size(), 1u);
    RECT client{};
    GetClientRect(d.GetWindow(), &client);
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    ASSERT_NE(d.GetDevice(), nullptr);
    EXPECT_EQ(HvRenderDevice::Get(), d.GetDevice());

    const HvCamera* main = d.GetMainCamera();
    ASSERT_NE(main, nullptr);
    EXPECT_FLOAT_EQ(main->aspect, 640.0f / 480.0f);
    EXPECT_FLOAT_EQ(main->nearZ, 0.1f);
    EXPECT_FLOAT_EQ(main->farZ, 1000.0f);
    EXPECT_FLOAT_EQ(main->viewport.maxX, 640.0f);
    EXPECT_FLOAT_EQ(main->viewport.maxY, 480.0f);
    EXPECT_FLOAT_EQ(d.GetDistanceScale(), 1.0f);
    const HvCamera* overlay = d.GetOverlayCamera();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FLOAT_EQ(overlay->nearZ, 1.0f);

    d.SetSize(800, 600);
    d.UpdateViewports();
    EXPECT_FLOAT_EQ(main->aspect, 800.0f / 600.0f);
    EXPECT_FLOAT_EQ(overlay->viewport.maxX, 800.0f);

    const uint32_t frames = d.GetFrameCount();
    d.BeginFrame();
    d.EndFrame();
    EXPECT_EQ(d.GetFrameCount(), frames + 1);

    d.Shutdown();
    EXPECT_EQ(d.GetWindow(), nullptr);
    EXPECT_TRUE(d.GetWindows().empty());
}

// Without a window there is nothing to draw into: the start stops at the
// window's failure and makes no device.
TEST_F(DisplayMgr, FailedWindowStopsBeforeTheDevice)
{
    HvDisplayMgr& d = Make();
    bool factoryCalled = false;
    d.SetDirect3DFactory([&] {
        factoryCalled = true;
        return CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
    });
    EXPECT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), -1);
    EXPECT_NE(LogCapture::Text().find("HvDisplayMgr::Initialize() ERROR: could not create window"), std::string::npos);
    EXPECT_EQ(d.GetDevice(), nullptr);
    EXPECT_FALSE(factoryCalled);
    EXPECT_FALSE(d.IsReady());
    EXPECT_EQ(HvRenderDevice::Get(), nullptr);
}

TEST_F(DisplayMgr, DeviceThatCannotStartIsDestroyed)
{
    WindowClass wc;
    HvDisplayMgr& d = Make([]() -> IDirect3D8* { return nullptr; });
    EXPECT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), -1);
    EXPECT_EQ(d.GetDevice(), nullptr);
    EXPECT_EQ(HvRenderDevice::Get(), nullptr);
    EXPECT_FALSE(d.IsReady());
}

TEST_F(DisplayMgr, FullScreenCoversThePrimaryMonitor)
{
    WindowClass wc;
    HvDisplayMgr& d = Make();
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, false), 0) << LogCapture::Text();
    EXPECT_TRUE(d.IsFullScreen()) << "no options: full screen by default";
    ASSERT_EQ(d.GetWindows().size(), 1u);
    EXPECT_EQ(d.GetWindows()[0], d.GetWindow());
    const std::string text = LogCapture::Text();
    EXPECT_NE(text.find("HvDisplayMgr::CreateGameWindow: Creating a 1024x768 window at 0,0 on monitor DISPLAY"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Game running on primary display DISPLAY"), std::string::npos);
    d.Shutdown();
    EXPECT_TRUE(d.GetWindows().empty());
}

TEST_F(DisplayMgr, FarAndNearMessagesMoveTheMainCameraPlanes)
{
    WindowClass wc;
    HvDisplayMgr& d = Make();
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0);
    HvGameMessage* far = HvGameMessage::Create(HvDisplayMgr::kMsgFarDistance);
    far->AddParam(HvFloat::Create(350.0f));
    env.router->PostAndRelease(far);
    HvGameMessage* near = HvGameMessage::Create(HvDisplayMgr::kMsgNearDistance);
    near->AddParam(HvFloat::Create(0.5f));
    env.router->PostAndRelease(near);
    EXPECT_FLOAT_EQ(d.GetMainCamera()->farZ, 350.0f);
    EXPECT_FLOAT_EQ(d.GetMainCamera()->nearZ, 0.5f);
    env.router->PostAndRelease(HvGameMessage::Create(HvDisplayMgr::kMsgFarDistance)); // no value: ignored
    EXPECT_FLOAT_EQ(d.GetMainCamera()->farZ, 350.0f);
}

TEST(DisplayMgrScreenShots, NamesTakeTheFirstFreeNumberAndNinetyEightLast)
{
    testsupport::TempFolder folder;
    EXPECT_EQ(HvDisplayMgr::ScreenShotPath(folder.path), folder.path + "/ScreenShot0.bmp");
    std::ofstream(folder.path + "/ScreenShot0.bmp").put('x');
    std::ofstream(folder.path + "/ScreenShot2.bmp").put('x');
    EXPECT_EQ(HvDisplayMgr::ScreenShotPath(folder.path), folder.path + "/ScreenShot1.bmp");
    for (int n = 0; n < 99; ++n) std::ofstream(folder.path + "/ScreenShot" + std::to_string(n) + ".bmp").put('x');
    EXPECT_EQ(HvDisplayMgr::ScreenShotPath(folder.path), folder.path + "/ScreenShot98.bmp");
}

// On the OpenGL back end: a frame cleared to a known colour, captured into the
// per-user folder and read back pixel by pixel.
TEST_F(DisplayMgr, ScreenShotHoldsTheFramePixelByPixel)
{
    WindowClass wc;
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    HvDisplayMgr& d = Make([] { return CreateGLDirect3D8(); });
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
    HvD3D8RenderDevice& device = *d.GetDevice();
    device.clearColor = 0xFF2040C0; // red 0x20, green 0x40, blue 0xC0
    d.BeginFrame();
    IDirect3DDevice8* d3d = device.Device();
    // A band of another colour in the top left corner.
    D3DRECT band{0, 0, 10, 4};
    d3d->Clear(1, &band, D3DCLEAR_TARGET, 0xFFF08010, 1.0f, 0);
    std::string path;
    ASSERT_TRUE(d.TakeScreenShot(&path));
    EXPECT_EQ(path, core::UserDataFolder() + "/ScreenShot0.bmp");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    d.EndFrame();

    std::ifstream in(path, std::ios::binary);
    HvBitmapImage bmp;
    ASSERT_EQ(bmp.Read(in), 0);
    ASSERT_EQ(bmp.Width(), 640u);
    ASSERT_EQ(bmp.Height(), 480u);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &bmp.pixels[(size_t(y) * bmp.Width() + x) * 3];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    // 16 or 32 bits: compare with the colour as the back buffer's class keeps it.
    const bool sixteen = device.GetBackBufferKind() == 2;
    const auto kept = [&](uint32_t rgb) {
        if (!sixteen) return rgb;
        const uint32_t r = (rgb >> 16 & 0xF8), g = (rgb >> 8 & 0xFC), b = (rgb & 0xF8);
        return r << 16 | g << 8 | b;
    };
    EXPECT_EQ(pixel(0, 0), kept(0xF08010));
    EXPECT_EQ(pixel(9, 3), kept(0xF08010));
    EXPECT_EQ(pixel(10, 3), kept(0x2040C0));
    EXPECT_EQ(pixel(0, 4), kept(0x2040C0));
    EXPECT_EQ(pixel(639, 479), kept(0x2040C0));

    // The next one takes the next number.
    d.BeginFrame();
    ASSERT_TRUE(d.TakeScreenShot(&path));
    EXPECT_EQ(path, core::UserDataFolder() + "/ScreenShot1.bmp");
    d.EndFrame();
}

} // namespace
