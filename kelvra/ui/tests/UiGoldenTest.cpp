// The sample screens drawn on the OpenGL device, headless, as a person sees
// them: the gallery (a textured component, a text in its five states with
// shadows, a toggle group, list rows, a wrapped and a scrolled box, an edit
// field with its caret, a spinner and tagged text) and the main menu.
#include <gtest/gtest.h>

#include <sstream>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "UiTestEnv.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/DisplayTestSupport.h"
#include "foundation/HvStrMgr.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "testsupport/ReadFile.h"
#include "testsupport/TempFolder.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvUIDraw.h"

namespace {

class GoldenDisplay : public OrlDisplayMgr {
public:
    GoldenDisplay() : OrlDisplayMgr(0) {}
};

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

// Opens the screen of the sample file and draws one frame of it.
void DrawScreen(const char16_t* screen, const char* golden)
{
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    testsupport::TempHome home;
    LogCapture log;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    HvStrMgr strings;
    std::ifstream in(kData + "/strings.res", std::ios::binary);
    ASSERT_TRUE(strings.Read(in, "strings.res"));
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(1024);
    ASSERT_TRUE(fonts->LoadFromFile((kData + "/font.res").c_str()));
    {
        GoldenDisplay display;
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        ASSERT_EQ(display.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        HvD3D8RenderDevice& device = *display.GetDevice();
        device.clearColor = 0xFF203040u;
        device.showFrameRate = false;
        HvUIDraw::Install(kData);
        {
            HvRootContainer root;
            ASSERT_TRUE(root.LoadFromFile((kData + "/orl.res").c_str(), false)) << root.LastError();
            root.Initialize();
            UiHand(&root, 181, {HvUIStr::Create(u""), HvUIStr::Create(screen), HvBool::Create(false)});
            HvContainer* top = root.GetTopVisibleChild()->AsContainer();
            ASSERT_NE(top, nullptr);
            if (HvComponent* edit = top->FindComponent("EDIT")) top->SetTypingTarget(edit);
            if (HvComponent* button = top->FindComponent("CAMPAIGN")) top->SetFocus(button);
            UiFrame(0, 2.5f); // past the slide-in
            HvClock::GetInstance()->gameTime = 0.25f; // the caret's visible half second
            display.BeginFrame();
            root.Run();
            fonts->FlushText();
            display.EndFrame();
        }
        UINT width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(device.Device(), &width, &height, &rgba));
        ASSERT_EQ(width, 640u);
        ASSERT_EQ(height, 480u);
        HvUIDraw::Uninstall();
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::Image(width, height, rgba),
                                               std::string(CORVANE_UI_GOLDEN_DIR) + "/" + golden, 3));
    }
    delete fonts;
}

TEST(UiGolden, Gallery) { DrawScreen(u"GALLERY", "ui_gallery.png"); }
TEST(UiGolden, MainMenu) { DrawScreen(u"MAIN", "ui_main_menu.png"); }

} // namespace
