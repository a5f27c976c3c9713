// The display manager over the recording and the OpenGL Direct3D 8 back ends,
// headless: window and device set-up and their failures, the two cameras,
// the far and near messages, frames and screenshots read back pixel by pixel.
#include "display/HvDisplayMgr.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <cstring>
#include <SDL2/SDL.h>

#include "LogCapture.h"
#include "display/tests/DisplayTestSupport.h"
#include "core/UserFolders.h"
#include "d3d8/GLDevice.h"
#include "win/DisplayDevices.h"
#include "win/EventPump.h"
#include "win/WindowTree.h"
#include "framework/HvTypedValue.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/states/HvTextureCombiner.h"
#include "render/images/HvBitmapImage.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvCameraGroup.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvInstanceGroup.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "render/surfaces/HvSurface.h"
#include "testsupport/TempFolder.h"
#include "testing/MapWriter.h"
#include "scene/geometry/HvModelCache.h"

namespace {

using displaytest::WindowClass;

// Whether this machine has the OpenGL back end (why not, when it has none).
bool HasGLBackEnd(std::string& why)
{
    // The back end is created just to learn whether it can be, and released at once; the manager
    // under test makes its own through its factory.
    IDirect3D8* probe = CreateGLDirect3D8(&why);
    if (probe) probe->Release();
    return probe != nullptr;
}

// Shared set-up for the tests below. Make replaces the manager held in display and hands back a
// reference, which is good until the next Make or reset. The manager is not initialised by Make,
// so a test can still change its factory or clock, or look at its state without a device.
class DisplayMgr : public ::testing::Test {
protected:
    // A fresh manager on the recording back end (or the one given).
    HvDisplayMgr& Make(std::function<IDirect3D8*()> factory = {})
    {
        // The new manager is constructed before the assignment destroys the one held so far, so a
        // test that makes several in a row resets display between them if they must not overlap.
        display = std::make_unique<HvDisplayMgr>();
        // An empty std::function tests false, so a call without arguments gets the recording back
        // end with its default configuration.
        display->SetDirect3DFactory(factory ? std::move(factory)
                                            : [] { return CreateRecordingDirect3D8(D3D8RecordingConfig::Default()); });
        return *display;
    }
    // A manager on the OpenGL back end, initialised windowed or full screen;
    // null (why in the text) on a machine without that back end.
    HvDisplayMgr* MakeOnGL(bool windowed, std::string& why)
    {
        // Leaves before Make, so a skipped test has no manager and must not touch display.
        if (!HasGLBackEnd(why)) return nullptr;
        HvDisplayMgr& d = Make([] { return CreateGLDirect3D8(); });
        // EXPECT, because GoogleTest's ASSERT macros need a function that returns void. A failed
        // start is therefore reported here, but the caller still gets the manager.
        EXPECT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, windowed), 0) << LogCapture::Text();
        return &d;
    }

    // Members are destroyed in reverse order: the manager goes first, while the message framework,
    // the log capture and the temporary home folder still exist.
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

    // The camera pointers are taken once and read again after the size change below, so the
    // manager has to update its cameras in place rather than replace them.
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

    // SetSize is followed by UpdateViewports before the cameras are checked: the main camera's
    // aspect goes from 640/480 to 800/600 and the overlay's right edge to 800.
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

TEST_F(DisplayMgr, TheDevicesModelCacheReadsQobAndRobFiles)
{
    WindowClass wc;
    ASSERT_TRUE(wc.registered);
    HvDisplayMgr& d = Make();
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
    HvModelCache* cache = HvModelCache::Get();
    ASSERT_NE(cache, nullptr);
    mapwriter::Room crate;
    crate.name = "crate";
    mapwriter::AddBox(crate, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1});
    const std::filesystem::path folder = std::filesystem::path(home.path) / "models";
    std::filesystem::create_directories(folder);
    // The same room is written in both formats, so the two loads must give the same number of
    // positions. Each file is loaded by its full path and its model released within the pass.
    for (const auto& [name, bytes] : {std::pair{"crate.qob", mapwriter::WriteQOB(crate)},
                                      std::pair{"crate.rob", mapwriter::WriteROB(crate)}}) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        HvGeometryNode* model = cache->Load(HvString(path.c_str()), 0);
        ASSERT_NE(model, nullptr) << name << LogCapture::Text();
        EXPECT_EQ(model->positions.Count(), 30) << name;
        cache->Release(model);
    }
    EXPECT_EQ(LogCapture::Text().find("no loader"), std::string::npos) << LogCapture::Text();
}

// Without a window there is nothing to draw into: the start stops at the
// window's failure and makes no device.
TEST_F(DisplayMgr, FailedWindowStopsBeforeTheDevice)
{
    // No WindowClass is made in this test, so the window's class is unregistered and creating the
    // window fails. The factory set next replaces Make's and notes whether anyone asked for a
    // Direct3D object.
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
    // The window class is registered here, so the start gets past the window and fails on the
    // factory's null. The global HvRenderDevice pointer is checked as well as the manager's own,
    // since either could be left naming a destroyed device.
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
    // The monitors as the display manager found them: once its window has
    // started the video (SDL's dummy driver under ctest), the list is SDL's.
    const win::Monitor primary = win::ListMonitors()[0];
    EXPECT_TRUE(d.IsFullScreen()) << "no options: full screen by default";
    ASSERT_GE(d.GetWindows().size(), 1u);
    const std::string text = LogCapture::Text();
    // The expected text is built from the monitor just listed, so the test holds for whatever
    // resolution and name the machine reports.
    EXPECT_NE(text.find("HvDisplayMgr::CreateGameWindow: Creating a " + std::to_string(primary.width) + "x" +
                        std::to_string(primary.height) + " window at 0,0 on monitor " + primary.monitorDescription),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Game running on primary display " + primary.monitorDescription), std::string::npos);
    d.Shutdown();
    EXPECT_TRUE(d.GetWindows().empty());
}

// Full screen over listed monitors: a window on each attached monitor that is
// not a mirror, the one at the desktop origin the game's.
TEST_F(DisplayMgr, FullScreenPutsAWindowOnEveryAttachedMonitor)
{
    // A failing ASSERT returns from the test at once; the destructor puts the real monitor list
    // back on that path too, so later tests do not see the made-up one.
    struct Restore {
        ~Restore() { win::OverrideMonitors(nullptr); }
    } restore;
    const auto monitor = [](const char* name, DWORD flags, int x, int y, int w, int h) {
        win::Monitor m;
        m.adapterName = name;
        m.adapterDescription = std::string("card ") + name;
        m.monitorDescription = std::string("screen ") + name;
        m.adapterFlags = flags;
        m.x = x, m.y = y, m.width = w, m.height = h;
        return m;
    };
    constexpr DWORD kOn = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, kPrimary = DISPLAY_DEVICE_PRIMARY_DEVICE,
                    kMirror = DISPLAY_DEVICE_MIRRORING_DRIVER;
    // In the first case the primary A is listed second and at x 40, yet its window must be the
    // game's, index 1, and lie at 0. In the second the mirror M also sits at 0,0 but is passed
    // over, and D lacks the attached flag, which leaves A alone at index 0. In the third B starts
    // at 1280 and is not primary, so one window is made and none is the game's.
    struct Case {
        const char* what;
        std::vector<win::Monitor> monitors;
        size_t windows;
        int gameWindow; // index among the windows made, -1 for none
    } cases[] = {
        {"two monitors, the primary second",
         {monitor("B", kOn, 1280, 0, 1920, 1080), monitor("A", kOn | kPrimary, 40, 0, 1280, 1024)}, 2, 1},
        {"a mirror and a detached adapter are skipped",
         {monitor("M", kOn | kMirror, 0, 0, 800, 600), monitor("A", kOn | kPrimary, 0, 0, 1280, 1024),
          monitor("D", 0, 1280, 0, 800, 600)},
         1, 0},
        {"no monitor at the desktop origin", {monitor("B", kOn, 1280, 0, 1920, 1080)}, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win::OverrideMonitors(&c.monitors);
        // The captured text is shared by the passes; without clearing it, a line logged for an
        // earlier case could satisfy or spoil the searches below.
        LogCapture::Text().clear();
        WindowClass wc;
        HvDisplayMgr& d = Make();
        const int32_t r = d.Initialize(nullptr, nullptr, SW_SHOW, false);
        ASSERT_EQ(d.GetWindows().size(), c.windows);
        const std::string text = LogCapture::Text();
        // The start fails although a window was made for the other monitor. That window stays in
        // the list, and the shutdown at the end of the pass has to close it as well.
        if (c.gameWindow < 0) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(d.GetWindow(), nullptr);
            EXPECT_EQ(d.GetDevice(), nullptr) << "no device without a game window";
            EXPECT_NE(text.find("HvDisplayMgr::Initialize() ERROR: could not create (fullscreen) window"),
                      std::string::npos);
        } else {
            EXPECT_EQ(r, 0) << text;
            EXPECT_EQ(d.GetWindow(), d.GetWindows()[size_t(c.gameWindow)]);
            RECT game{};
            GetWindowRect(d.GetWindow(), &game);
            EXPECT_EQ(game.left, 0) << "the primary device sits at the origin whatever its settings say";
            EXPECT_EQ(game.right - game.left, 1280);
            EXPECT_EQ(text.find("on monitor screen M"), std::string::npos) << "the mirror is not walked";
            EXPECT_NE(text.find("Game running on primary display screen A attached to card A"), std::string::npos)
                << text;
        }
        // Just the first case makes two windows. They keep the order of the monitor list, so index
        // 0 is screen B, 1920 wide from x 1280.
        if (c.windows == 2) {
            RECT other{};
            GetWindowRect(d.GetWindows()[0], &other);
            EXPECT_EQ(other.left, 1280);
            EXPECT_EQ(other.right - other.left, 1920);
            EXPECT_NE(text.find("Creating a 1920x1080 window at 1280,0 on monitor screen B attached to card B"),
                      std::string::npos)
                << text;
        }
        // The handles are copied first because Shutdown empties the manager's list, and they are
        // needed afterwards to ask whether each window is gone.
        const std::vector<HWND> made = d.GetWindows();
        d.Shutdown();
        EXPECT_TRUE(d.GetWindows().empty());
        for (HWND w : made) EXPECT_FALSE(IsWindow(w)) << "every window closes at shutdown";
        // Destroys this pass's manager before wc unregisters the window class at the end of the
        // pass, and before the next Make constructs another.
        display.reset();
    }
}

// A 16-bit desktop: the windowed back buffer is R5G6B5 and the screenshot is
// the BMP writer's 16-bit input, each pixel widened with its low bits clear.
TEST_F(DisplayMgr, SixteenBitScreenShotIsWidenedPixelByPixel)
{
    WindowClass wc;
    HvDisplayMgr& d = Make([] {
        // A windowed back buffer follows the desktop's format, so changing the adapter's current
        // mode is enough to get a 16-bit one.
        D3D8RecordingConfig config = D3D8RecordingConfig::Default();
        config.adapters[0].current.Format = D3DFMT_R5G6B5;
        return CreateRecordingDirect3D8(config);
    });
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
    HvD3D8RenderDevice& device = *d.GetDevice();
    ASSERT_EQ(device.GetBackBufferKind(), 2);
    // The frame is painted into an image and copied into the back buffer (the
    // back buffer itself cannot be locked).
    IDirect3DDevice8* d3d = device.Device();
    IDirect3DSurface8* frame = nullptr;
    ASSERT_EQ(d3d->CreateImageSurface(640, 480, D3DFMT_R5G6B5, &frame), D3D_OK);
    D3DLOCKED_RECT locked;
    // A failed lock is reported without leaving the test, so that the surface is still released
    // below.
    if (frame->LockRect(&locked, nullptr, 0) == D3D_OK) {
        auto* row0 = static_cast<uint8_t*>(locked.pBits);
        // R5G6B5 keeps red in the top five bits, green in the middle six and blue in the low five:
        // white, pure red and pure blue. Each value is stored low byte first, so 0xF800 becomes
        // the bytes 00 F8.
        const uint16_t first[3] = {0xFFFF, 0xF800, 0x001F};
        for (int x = 0; x < 3; ++x) row0[2 * x] = uint8_t(first[x]), row0[2 * x + 1] = uint8_t(first[x] >> 8);
        // Rows are Pitch bytes apart, which may be more than the 1280 bytes of pixels. Pixel 639
        // of row 479 takes bytes 1278 and 1279 of that row.
        uint8_t* last = row0 + size_t(locked.Pitch) * 479;
        last[2 * 639] = 0xE0, last[2 * 639 + 1] = 0x07; // 0x07E0: green only
        frame->UnlockRect();
    } else {
        ADD_FAILURE() << "the image cannot be locked";
    }
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(d3d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (back) {
        // A null rectangle list with count 0 copies the whole surface. CopyRects does not convert
        // formats, which is why the image was created as R5G6B5 too.
        EXPECT_EQ(d3d->CopyRects(frame, nullptr, 0, back, nullptr), D3D_OK);
        back->Release();
    }
    frame->Release();

    std::string path;
    // No BeginFrame comes between the copy and the shot, since it would clear the back buffer and
    // wipe the painted pixels.
    ASSERT_TRUE(d.TakeScreenShot(&path));
    std::ifstream in(path, std::ios::binary);
    HvBitmapImage bmp;
    ASSERT_EQ(bmp.Read(in), 0);
    ASSERT_EQ(bmp.Width(), 640u);
    ASSERT_EQ(bmp.Height(), 480u);
    // Pixels are three bytes each in the order blue, green, red, with row 0 at the top of the
    // picture.
    const auto bgr = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &bmp.pixels[(size_t(y) * 640 + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Five bits are shifted up by three and six bits by two: 31 becomes 248 and 63 becomes 252,
    // not 255. Red 0xF800 thus reads as 0, 0, 248 in blue, green, red order.
    EXPECT_EQ(bgr(0, 0), (std::vector<int>{248, 252, 248}));
    EXPECT_EQ(bgr(1, 0), (std::vector<int>{0, 0, 248}));
    EXPECT_EQ(bgr(2, 0), (std::vector<int>{248, 0, 0}));
    EXPECT_EQ(bgr(639, 479), (std::vector<int>{0, 252, 0}));
    d.Shutdown();
}

TEST_F(DisplayMgr, FarAndNearMessagesMoveTheMainCameraPlanes)
{
    WindowClass wc;
    HvDisplayMgr& d = Make();
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0);
    // The message is not touched again after PostAndRelease, which gives up the test's reference.
    // The planes are read with no frame in between, so the manager must have handled both messages
    // by then.
    HvGameMessage* far = HvGameMessage::Create(HvDisplayMgr::kMsgFarDistance);
    far->AddParam(HvFloat::Create(350.0f));
    env.router->PostAndRelease(far);
    HvGameMessage* near = HvGameMessage::Create(HvDisplayMgr::kMsgNearDistance);
    near->AddParam(HvFloat::Create(0.5f));
    env.router->PostAndRelease(near);
    EXPECT_FLOAT_EQ(d.GetMainCamera()->farZ, 350.0f);
    EXPECT_FLOAT_EQ(d.GetMainCamera()->nearZ, 0.5f);
    // A message without a parameter must leave the far plane at 350 rather than set it to 0 or to
    // a default.
    env.router->PostAndRelease(HvGameMessage::Create(HvDisplayMgr::kMsgFarDistance)); // no value: ignored
    EXPECT_FLOAT_EQ(d.GetMainCamera()->farZ, 350.0f);
}

TEST(DisplayMgrScreenShots, NamesTakeTheFirstFreeNumberAndNinetyEightLast)
{
    testsupport::TempFolder folder;
    EXPECT_EQ(HvDisplayMgr::ScreenShotPath(folder.path), folder.path + "/ScreenShot0.bmp");
    // With 0 and 2 taken the answer is 1: the lowest gap counts, not the number after the highest.
    std::ofstream(folder.path + "/ScreenShot0.bmp").put('x');
    std::ofstream(folder.path + "/ScreenShot2.bmp").put('x');
    EXPECT_EQ(HvDisplayMgr::ScreenShotPath(folder.path), folder.path + "/ScreenShot1.bmp");
    // Fills the numbers 0 to 98. With none free the function still returns a path, the one ending
    // in 98, although that file exists.
    for (int n = 0; n < 99; ++n) std::ofstream(folder.path + "/ScreenShot" + std::to_string(n) + ".bmp").put('x');
    EXPECT_EQ(HvDisplayMgr::ScreenShotPath(folder.path), folder.path + "/ScreenShot98.bmp");
}

// A bitmap's pixel as 0xRRGGBB.
uint32_t BmpPixel(const HvBitmapImage& bmp, uint32_t x, uint32_t y)
{
    const uint8_t* p = &bmp.pixels[(size_t(y) * bmp.Width() + x) * 3];
    // The bytes lie blue first, so C0 40 20 in the file becomes 0x2040C0.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// On the OpenGL back end: a frame cleared to a known colour, captured into the
// per-user folder and read back pixel by pixel.
TEST_F(DisplayMgr, ScreenShotHoldsTheFramePixelByPixel)
{
    WindowClass wc;
    std::string error;
    HvDisplayMgr* made = MakeOnGL(true, error);
    if (!made) GTEST_SKIP() << "no OpenGL back end: " << error;
    HvDisplayMgr& d = *made;
    HvD3D8RenderDevice& device = *d.GetDevice();
    // Has to be set before BeginFrame, which clears the back buffer with it.
    device.clearColor = 0xFF2040C0; // red 0x20, green 0x40, blue 0xC0
    d.BeginFrame();
    IDirect3DDevice8* d3d = device.Device();
    // A band of another colour in the top left corner.
    D3DRECT band{0, 0, 10, 4};
    d3d->Clear(1, &band, D3DCLEAR_TARGET, 0xFFF08010, 1.0f, 0);
    std::string path;
    // Taken between BeginFrame and EndFrame: in a window the shot reads the frame being drawn, so
    // the band is in it before anything is presented.
    ASSERT_TRUE(d.TakeScreenShot(&path));
    EXPECT_EQ(path, core::UserDataFolder() + "/ScreenShot0.bmp");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    d.EndFrame();

    std::ifstream in(path, std::ios::binary);
    HvBitmapImage bmp;
    ASSERT_EQ(bmp.Read(in), 0);
    ASSERT_EQ(bmp.Width(), 640u);
    ASSERT_EQ(bmp.Height(), 480u);
    const auto pixel = [&](uint32_t x, uint32_t y) { return BmpPixel(bmp, x, y); };
    // 16 or 32 bits: compare with the colour as the back buffer's class keeps it.
    const bool sixteen = device.GetBackBufferKind() == 2;
    // Clears the low bits that a 16-bit back buffer cannot hold. Both colours used here have those
    // bits clear already, so 0xF08010 and 0x2040C0 pass through unchanged in either depth.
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
    // ScreenShot0.bmp from the first half is still in the folder, so this shot must be given
    // number 1.
    ASSERT_TRUE(d.TakeScreenShot(&path));
    EXPECT_EQ(path, core::UserDataFolder() + "/ScreenShot1.bmp");
    d.EndFrame();
}

// Full screen, a screenshot is what the screen shows: the frame the last
// EndFrame presented, not the one being drawn.
TEST_F(DisplayMgr, AFullScreenShotReadsTheFrontBuffer)
{
    WindowClass wc;
    std::string error;
    HvDisplayMgr* made = MakeOnGL(false, error);
    if (!made) GTEST_SKIP() << "no OpenGL back end: " << error;
    HvDisplayMgr& d = *made;
    ASSERT_TRUE(d.IsFullScreen());
    HvD3D8RenderDevice& device = *d.GetDevice();
    IDirect3DDevice8* d3d = device.Device();
    const bool sixteen = device.GetBackBufferKind() == 2;
    // The back buffer's corner as the device drew it, in the front buffer's
    // 32 bits (a 16-bit channel widened to the nearest 8-bit value).
    const auto backCorner = [&] {
        // Both pointers start as null so that the releases below can be skipped for a surface that
        // was not made; a failed call is reported and the lambda still returns a value.
        IDirect3DSurface8* back = nullptr;
        IDirect3DSurface8* image = nullptr;
        uint32_t v = 0;
        EXPECT_EQ(d3d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        // The back buffer is copied into an image of its own format and size before locking. The
        // size comes from the manager because a full-screen start follows the monitor, not 640 by
        // 480.
        EXPECT_EQ(d3d->CreateImageSurface(UINT(d.GetWidth()), UINT(d.GetHeight()),
                                          sixteen ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8, &image),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        if (back && image && d3d->CopyRects(back, nullptr, 0, image, nullptr) == D3D_OK &&
            image->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            // Reads just the first pixel, two or four bytes. v starts at 0, so the upper half
            // stays clear for a 16-bit pixel.
            std::memcpy(&v, locked.pBits, sixteen ? 2 : 4);
            image->UnlockRect();
        }
        if (back) back->Release();
        if (image) image->Release();
        if (!sixteen) return v & 0xFFFFFFu;
        // Adding half the divisor before dividing rounds to the nearest value. A red of 4 gives (4
        // * 255 + 15) / 31 = 33, and 31 gives 255.
        const uint32_t r = ((v >> 11) * 255 + 15) / 31, g = (((v >> 5) & 63) * 255 + 31) / 63,
                       b = ((v & 31) * 255 + 15) / 31;
        return r << 16 | g << 8 | b;
    };
    device.clearColor = 0xFF2040C0;
    d.BeginFrame();
    // Read before EndFrame, because presenting a frame need not leave the back buffer's contents
    // as they were.
    const uint32_t shown = backCorner();
    d.EndFrame();
    device.clearColor = 0xFFF08010; // drawn, not shown yet
    d.BeginFrame();
    // Makes sure that the two frames really differ; otherwise a shot of the wrong buffer would
    // pass the comparison with shown.
    EXPECT_NE(backCorner(), shown);
    std::string path;
    ASSERT_TRUE(d.TakeScreenShot(&path));
    d.EndFrame();
    std::ifstream in(path, std::ios::binary);
    HvBitmapImage bmp;
    ASSERT_EQ(bmp.Read(in), 0);
    // The last pixel is looked up at width - 1 and height - 1, which would wrap around to huge
    // unsigned values for an empty image.
    ASSERT_GT(bmp.Width(), 0u);
    ASSERT_GT(bmp.Height(), 0u);
    const auto pixel = [&](uint32_t x, uint32_t y) { return BmpPixel(bmp, x, y); };
    EXPECT_EQ(pixel(0, 0), shown);
    EXPECT_EQ(pixel(bmp.Width() - 1, bmp.Height() - 1), shown);
    d.Shutdown();
}

} // namespace

namespace {

// Notes the ids and recipients of the messages it is registered for.
class DisplayMessages {
public:
    explicit DisplayMessages(std::vector<uint16_t> ids) : ids_(std::move(ids))
    {
        // The message manager must already exist here, as it does once the fixture's environment
        // is built; there is no null check as in the destructor. The handlers call back into this
        // object, so it must not be moved or copied while it is registered.
        for (uint16_t id : ids_)
            HvGameMessageMgr::Existing()->RegisterProcessor(
                id, new HvGameMessageHandler<DisplayMessages>(this, &DisplayMessages::Note), 0, true);
    }
    ~DisplayMessages()
    {
        // Unregisters by id and by this object, since no pointer to the handlers is kept.
        // Otherwise a later message would call Note on a destroyed object. If the message manager
        // has gone first, there is nothing to undo.
        if (HvGameMessageMgr* r = HvGameMessageMgr::Existing())
            for (uint16_t id : ids_) r->UnregisterProcessor(id, this);
    }
    // Copies the values out instead of keeping the message pointer, which may not outlive the
    // call.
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
    // The calls below go through the interface and are compared with the concrete object, so both
    // views have to share one state: the value 17 is set through face and read back through d.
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
    // Drawn with before it goes: the combiner's input that names it goes
    // with it (it was left naming the freed surface, which the next batch
    // made resident).
    HvTextureCombiner* combiner = d.GetDevice()->Combiner();
    d.GetDevice()->SetBaseTextureState(scratch, 0, 1);
    d.GetDevice()->PrepareBatch(0, nullptr, 2, 0);
    face.DestroySurface(scratch);
    EXPECT_FALSE(combiner->base.present);
    EXPECT_EQ(combiner->base.surface, nullptr);
    // Preparing a second batch after the surface is destroyed shows that the combiner no longer
    // reaches for it. The null passed next must be accepted as well.
    d.GetDevice()->PrepareBatch(0, nullptr, 2, 0);
    face.DestroySurface(nullptr);
    d.Shutdown();
}

TEST_F(DisplayMgr, DisplayMessagesGoOutInOrderToTheLocalPlayers)
{
    // Registered before the posting, or the messages would go by unseen. The manager is not
    // initialised in this test, so the posting has to work without a window or device.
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
    // The rejected value must not be remembered either: the gamma still reads 0 afterwards.
    EXPECT_FALSE(d.SetGamma(1.0f));
    EXPECT_EQ(d.GetGamma(), 0.0f);
    EXPECT_FALSE(d.CanSetGamma());

    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0);
    HvD3D8RenderDevice& dev = *d.GetDevice();
    // The starting values are noted rather than assumed, so the toggles are checked as a change
    // from whatever the device begins with.
    const bool stats = dev.statisticsVisible, rate = dev.showFrameRate;
    d.ToggleStatistics();
    d.ToggleFrameRate();
    EXPECT_EQ(dev.statisticsVisible, !stats);
    EXPECT_EQ(dev.showFrameRate, !rate);
    // Page 5 sets bit 6 of the mask, 1 << 6 = 64, one above its own number. The second toggle
    // brings the mask back to 0, so no other page was on.
    d.ToggleStatisticsPage(5);
    EXPECT_TRUE(dev.pageFlags[5]);
    EXPECT_EQ(dev.pageMask, 64u);
    d.ToggleStatisticsPage(5);
    EXPECT_EQ(dev.pageMask, 0u);

    // The two batching flags are globals that outlast the manager. They are saved here and put
    // back below so that other tests find them as they were.
    const uint8_t saved[2] = {HvInstanceGroupBatching[0], HvInstanceGroupBatching[1]};
    // Switched on first so that the toggle has a known starting point and must end at 0 in both
    // flags.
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
    // The group belongs to the main camera alone: it exists from the start, holds no entries, and
    // the overlay camera has none.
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
    // The settling delay is measured against this clock, which moves only when the test changes
    // now, so no real waiting is involved. The lambda refers to the local variable and must not be
    // called after the test returns.
    d.SetTimeSource([&] { return now; });
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0);
    HvD3D8RenderDevice& dev = *d.GetDevice();
    // WM_SIZE carries the width in the low 16 bits and the height in the high 16, so 700 by 600 is
    // 700 | 600 << 16.
    const auto size = [](uint32_t w, uint32_t h) { return LPARAM(w | (h << 16)); };
    // Starts as true so that the check in the loop shows the manager writing false to it, which
    // leaves the message to the default procedure.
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
    // From 1120 this lands one millisecond short of the delay counted from the last size at 1100.
    // The single millisecond added below reaches it exactly, so the limit itself counts as
    // settled.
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

// A person's window: the SDL2 window's size and focus events, turned into
// window messages by the platform's pump, reach the display manager through
// the window's procedure, as in the game, and settle into one device reset.
namespace {

// A window procedure has no room for a pointer of its own, so the manager is reached through this
// global. Null means that messages go to the default procedure only.
HvDisplayMgr* g_forwardTo = nullptr;

LRESULT ForwardingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_forwardTo) {
        bool handled = false;
        LRESULT result = 0;
        // The manager merely gets to see the message; its answer is dropped and the default
        // procedure replies in every case.
        g_forwardTo->HandleWindowMessage(&handled, &result, window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// An ASSERT that fails in here ends this helper but not the test that called it; the test goes on
// with the failure recorded.
void PushWindowEvent(HWND window, Uint8 event, int w = 0, int h = 0)
{
    auto* sdl = static_cast<SDL_Window*>(win::SdlWindowOf(window));
    ASSERT_NE(sdl, nullptr);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // SDL's window events name their window by id, and the pump needs that to find the window the
    // event is for.
    e.window.windowID = SDL_GetWindowID(sdl);
    e.window.event = event;
    e.window.data1 = w;
    e.window.data2 = h;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on an error.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void PumpMessages()
{
    // SDL's events have to become window messages first; the loop after it then takes messages off
    // the queue until none is left, dispatching each to its window's procedure.
    win::PumpWindowEvents();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

} // namespace

TEST_F(DisplayMgr, PersonsWindowResizeReachesTheDeviceThroughThePump)
{
    if (!win::VideoAvailable()) GTEST_SKIP() << "no video driver (the tests use SDL's dummy driver)";
    // Registers the class by hand instead of using WindowClass, since the forwarding procedure is
    // needed under the same class name. It must therefore be unregistered by hand at the end.
    WNDCLASSEXA wc;
    wc.lpfnWndProc = ForwardingProc;
    wc.lpszClassName = HvDisplayMgr::kWindowClass;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HvDisplayMgr& d = Make();
    uint32_t now = 5000;
    d.SetTimeSource([&] { return now; });
    // Set before Initialize so that messages sent while the window is being created reach the
    // manager as well, before it is ready.
    g_forwardTo = &d;
    ASSERT_EQ(d.Initialize(nullptr, nullptr, SW_SHOW, true), 0);
    // Empties the queue now; a size event left over from the window's creation would otherwise mix
    // with the ones pushed below.
    PumpMessages(); // what the driver said of the new window
    HvD3D8RenderDevice& dev = *d.GetDevice();
    ASSERT_EQ(dev.GetWidth(), 640);

    PushWindowEvent(d.GetWindow(), SDL_WINDOWEVENT_SIZE_CHANGED, 700, 500);
    PumpMessages();
    now += 30;
    // The second size comes at 5030, 30 ms after the first, and restarts the wait. The 700 by 500
    // size is never applied, and the focus event in the same burst must not push the resize
    // through early.
    PushWindowEvent(d.GetWindow(), SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 600);
    PushWindowEvent(d.GetWindow(), SDL_WINDOWEVENT_FOCUS_LOST);
    PumpMessages();
    d.BeginFrame();
    d.EndFrame();
    EXPECT_EQ(dev.GetWidth(), 640) << "still being dragged";
    // Counted from 5030, the time of the last events, so the delay is reached exactly and the next
    // frame resizes the device once, to 1024 by 600.
    now += HvDisplayMgr::kResizeSettleMs;
    d.BeginFrame();
    d.EndFrame();
    EXPECT_EQ(dev.GetWidth(), 1024);
    EXPECT_EQ(dev.GetHeight(), 600);
    EXPECT_EQ(d.GetWidth(), 1024);
    EXPECT_FLOAT_EQ(d.GetMainCamera()->aspect, 1024.0f / 600.0f);

    // Pushed with no width or height. The second that passes next is meant to outlast the delay,
    // so a pending size would show.
    PushWindowEvent(d.GetWindow(), SDL_WINDOWEVENT_MINIMIZED);
    PumpMessages();
    now += 1000;
    d.FlushWindowEvents();
    EXPECT_EQ(dev.GetWidth(), 1024) << "minimised: the size stays";

    // The order matters: forwarding stops first so that messages from the closing window no longer
    // reach the manager, then the manager is shut down and destroyed, and the leftover messages
    // are drained. The class is unregistered last, as Win32 refuses that while a window of the
    // class exists.
    g_forwardTo = nullptr;
    d.Shutdown();
    display.reset();
    PumpMessages();
    EXPECT_TRUE(UnregisterClassA(HvDisplayMgr::kWindowClass, nullptr));
}

