// The sample screens drawn on the OpenGL device, headless, at a chosen
// display size: the sample strings and fonts, the sample "orl.res" with the
// screens' types registered, the screen opened by name; the test moves the
// screen to the moment it wants (fill), then one frame is drawn and compared
// with its golden PNG.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "LogCapture.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/DisplayTestSupport.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/HvTypedValue.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "screens/OrlScreens.h"
#include "testsupport/TempFolder.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvRootContainer.h"
#include "ui/components/HvUIDraw.h"

namespace screentest {

class GoldenDisplay : public OrlDisplayMgr {
public:
    GoldenDisplay() : OrlDisplayMgr(0) {}
};

struct GoldenShot {
    int width = 640, height = 480;
    const char16_t* screen = u"MAIN";
    // The screen it is opened from ("" none).
    const char16_t* opener = u"";
    const char* golden = "";
    // Runs after the screen is opened, before the frame that is compared.
    std::function<void(HvRootContainer&, HvContainer&)> fill;
    // Runs before the file is read (installs fakes, writes strings).
    std::function<void()> before;
    // Runs once the display is up, before the file is read (managers that
    // need the display: the UI data manager and its 3-D view).
    std::function<void()> withDisplay;
    // Runs after the screens are gone, while the display still stands.
    std::function<void()> beforeDisplayGoes;
    // With no golden name the drawn picture goes here (RGBA rows from the top).
    std::function<void(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)> check;
    std::string stringsFile = std::string(CORVANE_SAMPLE_DATA_DIR) + "/strings.res";
};

inline void DrawGolden(const GoldenShot& shot)
{
    const std::string data = CORVANE_SAMPLE_DATA_DIR;
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    testsupport::TempHome home;
    LogCapture log;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    HvStrMgr strings;
    std::ifstream in(shot.stringsFile, std::ios::binary);
    ASSERT_TRUE(strings.Read(in, "strings.res"));
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(1024);
    ASSERT_TRUE(fonts->LoadFromFile((data + "/font.res").c_str()));
    OrlScreens::Register();
    if (shot.before) shot.before();
    {
        GoldenDisplay display;
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        ASSERT_EQ(display.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        HvD3D8RenderDevice& device = *display.GetDevice();
        device.clearColor = 0xFF203040u;
        device.showFrameRate = false;
        if (shot.width != 640 || shot.height != 480) {
            ASSERT_TRUE(device.SetDisplayMode(uint32_t(shot.width), uint32_t(shot.height), 32, 24, false));
        }
        display.SetSize(shot.width, shot.height);
        if (shot.withDisplay) shot.withDisplay();
        HvUIDraw::Install(data);
        {
            HvRootContainer root;
            ASSERT_TRUE(root.LoadFromFile((data + "/orl.res").c_str(), false)) << root.LastError();
            root.Initialize();
            HvGameMessage* open = HvGameMessage::Create(181);
            open->AddParam(HvUIStr::Create(HvWString(shot.opener)));
            open->AddParam(HvUIStr::Create(HvWString(shot.screen)));
            open->AddParam(HvBool::Create(*shot.opener != 0));
            root.HandleGameMessage(open);
            open->Release();
            HvContainer* top = root.GetTopVisibleChild() ? root.GetTopVisibleChild()->AsContainer() : nullptr;
            ASSERT_NE(top, nullptr);
            HvClock* clock = HvClock::GetInstance();
            clock->frameTime = 2.5f; // past a slide-in
            clock->realFrameTime = 0;
            if (shot.fill) shot.fill(root, *top);
            display.BeginFrame();
            root.Run();
            fonts->FlushText();
            display.EndFrame();
            clock->frameTime = 0;
        }
        UINT width = 0, height = 0;
        std::vector<uint8_t> rgba;
        const bool read = D3D8GLAccess::ReadRenderTarget(device.Device(), &width, &height, &rgba);
        if (shot.beforeDisplayGoes) shot.beforeDisplayGoes();
        ASSERT_TRUE(read);
        EXPECT_EQ(width, UINT(shot.width));
        EXPECT_EQ(height, UINT(shot.height));
        HvUIDraw::Uninstall();
        if (*shot.golden) {
            EXPECT_TRUE(testsupport::MatchesGolden(testsupport::Image(width, height, rgba),
                                                   std::string(CORVANE_SCREENS_GOLDEN_DIR) + "/" + shot.golden, 3));
        }
        if (shot.check) shot.check(width, height, rgba);
    }
    OrlScreens::Unregister();
    delete fonts;
}

} // namespace screentest
