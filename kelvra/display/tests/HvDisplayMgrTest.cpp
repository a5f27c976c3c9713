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
#include "scene/nodes/HvCameraGroup.h"
#include "scene/nodes/HvInstanceGroup.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "render/surfaces/HvSurface.h"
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

namespace {

// Notes the ids and recipients of the messages it is registered for.
class DisplayMessages {
public:
    explicit DisplayMessages(std::vector<uint16_t> ids) : ids_(std::move(ids))
    {
        for (uint16_t id : ids_)
            HvGameMessageMgr::Existing()->RegisterProcessor(
                id, new HvGameMessageHandler<DisplayMessages>(this, &DisplayMessages::Note), 0, true);
    }
    ~DisplayMessages()
    {
        if (HvGameMessageMgr* r = HvGameMessageMgr::Existing())
            for (uint16_t id : ids_) r->UnregisterProcessor(id, this);
    }
    void Note(HvGameMessage* m) { seen.push_back({m->GetId(), m->GetParamCount(), m->GetRecipients()}); }
    struct Seen {
        uint16_t id;
        int32_t params;
        uint64_t recipients;
    };
    std::vector<Seen> seen;

private:
    std::vector<uint16_t> ids_;
};

} // namespace

TEST_F(DisplayMgr, ReachedThroughItsInterface)
{
    WindowClass wc;
    HvDisplayMgr& d = Make();
    IHvDisplayMgr& face = d;
    EXPECT_EQ(face.GetManager(), static_cast<HvManager*>(&d));
    ASSERT_EQ(face.Initialize(nullptr, nullptr, SW_SHOW, true), 0);
    EXPECT_EQ(face.GetWindow(), d.GetWindow());
    EXPECT_EQ(face.GetWidth(), 640);
    EXPECT_EQ(face.GetHeight(), 480);
    EXPECT_TRUE(face.IsWindowed());
    EXPECT_FALSE(face.IsFullScreen());
    EXPECT_TRUE(face.IsFlagClear());
    EXPECT_TRUE(face.Unused15(1, 2, 3));
    face.SetUserValue(17);
    EXPECT_EQ(d.GetUserValue(), 17);
    EXPECT_FLOAT_EQ(face.GetDistanceScale(), 1.0f);
    EXPECT_EQ(face.GetFrameCount(), d.GetFrameCount());
    HvSurface* scratch = face.CreateSurface(16, 8);
    ASSERT_NE(scratch, nullptr);
    face.DestroySurface(scratch);
    face.DestroySurface(nullptr);
    d.Shutdown();
}

TEST_F(DisplayMgr, DisplayMessagesGoOutInOrderToTheLocalPlayers)
{
    DisplayMessages messages({HvDisplayMgr::kMsgDisplayFirst, HvDisplayMgr::kMsgDisplaySecond});
    HvDisplayMgr& d = Make();
    d.PostDisplayMessages();
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[0].id, 190);
    EXPECT_EQ(messages.seen[1].id, 191);
    for (const auto& m : messages.seen) {
        EXPECT_EQ(m.params, 0);
        EXPECT_EQ(m.recipients, HvGameMessage::PlayerMask(1, 0));
    }
}

TEST_F(DisplayMgr, SwitchesReachTheDeviceTheBatchingAndTheSurfaces)
{
    WindowClass wc;
    HvDisplayMgr& d = Make();
    // Without a device nothing happens and nothing breaks.
    d.ToggleStatistics();
    d.ToggleFrameRate();
    d.ToggleStatisticsPage(0);
    d.ToggleStaggeredUpdate();
    EXPECT_FALSE(d.SetGamma(1.0f));
    EXPECT_EQ(d.GetGamma(), 0.0f);
    EXPECT_FALSE(d.CanSetGamma());

    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0);
    HvD3D8RenderDevice& dev = *d.GetDevice();
    const bool stats = dev.statisticsVisible, rate = dev.showFrameRate;
    d.ToggleStatistics();
    d.ToggleFrameRate();
    EXPECT_EQ(dev.statisticsVisible, !stats);
    EXPECT_EQ(dev.showFrameRate, !rate);
    d.ToggleStatisticsPage(5);
    EXPECT_TRUE(dev.pageFlags[5]);
    EXPECT_EQ(dev.pageMask, 64u);
    d.ToggleStatisticsPage(5);
    EXPECT_EQ(dev.pageMask, 0u);

    const uint8_t saved[2] = {HvInstanceGroupBatching[0], HvInstanceGroupBatching[1]};
    d.SetBatching(true);
    d.ToggleBatching();
    EXPECT_EQ(HvInstanceGroupBatching[0], 0);
    EXPECT_EQ(HvInstanceGroupBatching[1], 0);
    d.SetBatching(true);
    EXPECT_EQ(HvInstanceGroupBatching[0], 1);
    EXPECT_EQ(HvInstanceGroupBatching[1], 1);
    HvInstanceGroupBatching[0] = saved[0], HvInstanceGroupBatching[1] = saved[1];

    HvSurfaceMgr& surfaces = *dev.GetSurfaceMgr();
    d.SetStaggeredUpdate(false);
    d.ToggleStaggeredUpdate();
    EXPECT_TRUE(surfaces.staggeredUpdate);
    d.SetStaggeredUpdate(false);
    EXPECT_FALSE(surfaces.staggeredUpdate);
    EXPECT_STREQ(surfaces.fallbackFileName.CStr(), "white.hvb") << "unreadable surfaces come out white";

    EXPECT_TRUE(d.SetGamma(0.8f));
    EXPECT_FLOAT_EQ(d.GetGamma(), 0.8f);
    EXPECT_EQ(d.CanSetGamma(), dev.SupportsFullScreenGamma());
    EXPECT_EQ(d.SupportsRangeFog(), dev.SupportsRangeFog());
    d.Shutdown();
}

TEST_F(DisplayMgr, MainCameraHoldsTheEmptyCameraGroup)
{
    WindowClass wc;
    HvDisplayMgr& d = Make();
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0);
    ASSERT_NE(d.GetCameraGroup(), nullptr);
    EXPECT_EQ(d.GetMainCamera()->group, d.GetCameraGroup());
    EXPECT_EQ(d.GetCameraGroup()->EntryCount(), 0);
    EXPECT_EQ(d.GetOverlayCamera()->group, nullptr);
    d.Shutdown();
}

TEST_F(DisplayMgr, WindowEventBurstsReachTheDeviceOnceSettled)
{
    WindowClass wc;
    HvDisplayMgr& d = Make();
    uint32_t now = 1000;
    d.SetTimeSource([&] { return now; });
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0);
    HvD3D8RenderDevice& dev = *d.GetDevice();
    const auto size = [](uint32_t w, uint32_t h) { return LPARAM(w | (h << 16)); };
    bool handled = true;
    LRESULT result = 0;

    // A drag: sizes 20 ms apart; nothing reaches the device while it goes on.
    for (uint32_t w = 700; w <= 800; w += 20, now += 20) {
        EXPECT_TRUE(d.HandleWindowMessage(&handled, &result, d.GetWindow(), WM_SIZE, 0, size(w, 600)));
        EXPECT_FALSE(handled);
        d.BeginFrame();
        d.EndFrame();
        EXPECT_EQ(dev.GetWidth(), 640) << w;
    }
    now += HvDisplayMgr::kResizeSettleMs - 21;
    d.FlushWindowEvents();
    EXPECT_EQ(dev.GetWidth(), 640) << "not settled yet";
    now += 1;
    d.BeginFrame();
    d.EndFrame();
    EXPECT_EQ(dev.GetWidth(), 800) << "the last size";
    EXPECT_EQ(dev.GetHeight(), 600);
    EXPECT_TRUE(dev.ready);
    EXPECT_EQ(d.GetWidth(), 800);
    EXPECT_FLOAT_EQ(d.GetMainCamera()->aspect, 800.0f / 600.0f);
    EXPECT_FLOAT_EQ(d.GetOverlayCamera()->viewport.maxY, 600.0f);

    // Minimised (a zero size): the device keeps its size.
    d.HandleWindowMessage(&handled, &result, d.GetWindow(), WM_SIZE, 1, size(0, 0));
    now += 500;
    d.FlushWindowEvents();
    EXPECT_EQ(dev.GetWidth(), 800);

    // Focus and close bursts leave nothing pending after one flush.
    for (UINT m : {WM_KILLFOCUS, WM_SETFOCUS, WM_KILLFOCUS, WM_CLOSE, WM_CLOSE})
        EXPECT_TRUE(d.HandleWindowMessage(&handled, &result, d.GetWindow(), m, 0, 0));
    d.FlushWindowEvents();
    d.FlushWindowEvents();
    EXPECT_EQ(dev.GetWidth(), 800);
    d.Shutdown();
}
