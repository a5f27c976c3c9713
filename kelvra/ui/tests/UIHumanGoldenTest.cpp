// The menu soldier on the sample character ("rifleman.atr") drawn through the
// menus' 3-D view on the OpenGL device, headless, in both framings: the
// view's own rectangle of the 640 x 480 screen, the soldier standing in the
// view's start room and facing its camera.
#include <gtest/gtest.h>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "LogCapture.h"
#include "core/PathMapper.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/DisplayTestSupport.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvDeviceSceneParts.h"
#include "scene/device/HvSceneDeviceParts.h"
#include "testing/MenuSoldierStage.h"
#include "testsupport/TempFolder.h"
#include "ui/game/UIView3D.h"

namespace {

class SoldierViewDisplay : public OrlDisplayMgr {
public:
    SoldierViewDisplay() : OrlDisplayMgr(0) {}
};

// The soldier after half a second in the lobby's stance, through the view with the
// framing given, standing at the place; the whole screen read back.
void DrawSoldier(uint8_t closeFraming, const char* golden, const HvVector3& place)
{
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    const std::string data = CORVANE_SAMPLE_DATA_DIR;
    // What the game manager installs before the device: the geometry's render states reach it.
    // The parts installed before go back at the end: left installed, they gave a later case's
    // device the scene's quads (the statistics' warning sign drawn over the least font's golden).
    struct PartsBack {
        const HvDeviceSceneParts* before = HvDeviceSceneParts::Installed();
        ~PartsBack() { HvDeviceSceneParts::Install(before); }
    } partsBack;
    HvSceneDeviceParts::Install();
    testsupport::TempHome home;
    LogCapture log;
    core::SetGameFolder(data + "/..");
    CreateModsSystem(nullptr);
    GetModsSystem()->ScanMods();
    {
        FrameworkTestEnv env;
        displaytest::WindowClass wc;
        SoldierViewDisplay display;
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        ASSERT_EQ(display.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        HvD3D8RenderDevice& device = *display.GetDevice();
        device.clearColor = 0xFF203040u;
        device.showFrameRate = false;
        sample::MenuSoldierStage stage(closeFraming);
        ASSERT_NE(stage.view->camera, nullptr) << "the display's interface camera";
        g_HvRandom.Seed(3);
        HvClock::GetInstance()->gameTime = 0.0f;
        ASSERT_TRUE(stage.Stand("rifleman.atr", 0, place)) << LogCapture::Text(); // the lobby's: no idles
        stage.Play(15, 1.0f / 30.0f);
        ASSERT_EQ(stage.soldier->idlePlaying, 0);
        stage.Draw(display);
        UINT width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(device.Device(), &width, &height, &rgba));
        ASSERT_EQ(width, 640u);
        ASSERT_EQ(height, 480u);
        // Something was drawn inside the view's rectangle and nothing outside it.
        const UIView3D::Rect& r = closeFraming ? UIView3D::kClose : UIView3D::kNormal;
        int inside = 0, outside = 0, edges = 0;
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
                const bool background = p[0] == 0x20 && p[1] == 0x30 && p[2] == 0x40;
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (!background) (in ? inside : outside) += 1;
                if (!background && in && (y == UINT(r.top) || y + 1 == UINT(r.bottom))) ++edges;
            }
        EXPECT_GT(inside, 500) << "the soldier shows in the view";
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(edges, 0) << "he stands whole in the view, the head and the feet clear of its edges";
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::Image(width, height, rgba),
                                               std::string(CORVANE_UI_GOLDEN_DIR) + "/" + golden, 3));
    }
    DestroyModsSystem();
    core::SetGameFolder("");
}

// The normal framing is the briefing's: he stands where it stands its first
// soldier. The close framing is the lobby's, which leaves him where he is made.
TEST(UIHumanGolden, NormalFraming) { DrawSoldier(0, "ui_soldier_normal.png", HvVector3(2.0f, -0.1f, 0.0f)); }
TEST(UIHumanGolden, CloseFraming) { DrawSoldier(1, "ui_soldier_close.png", HvVector3(0.0f, 0.0f, 0.0f)); }

} // namespace
