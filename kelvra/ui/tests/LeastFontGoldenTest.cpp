// The least font on the OpenGL device, headless: the font manager is the
// render device's text output, so the device's statistics pages come out
// readable at the end of a frame; golden image of the top of that frame.
#include "ui/HvFontMgr.h"
#include "ui/fonts/HvLeastFont.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "CorvaneBuildPaths.h"

#include "GoldenImage.h"
#include "LogCapture.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/DisplayTestSupport.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvDeviceSceneParts.h"
#include "render/device/HvTextOutput.h"
#include "testsupport/TempFolder.h"

namespace {

const std::string kGolden = CORVANE_UI_GOLDEN_DIR;

class GameDisplay : public OrlDisplayMgr {
public:
    GameDisplay() : OrlDisplayMgr(0) {}
};

} // namespace

TEST(HvLeastFont, MeasuresAndGlyphs)
{
    EXPECT_FLOAT_EQ(HvLeastFont::TextWidth(u"Rooms", 1), 30.0f);
    EXPECT_FLOAT_EQ(HvLeastFont::TextWidth(u"Rooms", 2), 60.0f);
    EXPECT_FLOAT_EQ(HvLeastFont::Height(3), 24.0f);
    EXPECT_EQ(HvLeastFont::Glyph(u'\u00e9'), HvLeastFont::Glyph(u'?')); // outside the set
    EXPECT_EQ(HvLeastFont::Glyph(u'\n'), HvLeastFont::Glyph(u'?'));
    const uint8_t* space = HvLeastFont::Glyph(u' ');
    for (int i = 0; i < 5; ++i) EXPECT_EQ(space[i], 0);
    // Drawing without a device is harmless.
    HvLeastFont::Draw(0, 0, HvColor::White, u"no device", 1, 1);
}

TEST(HvLeastFont, TheFontManagerIsTheTextOutputWhileItLives)
{
    ASSERT_EQ(HvTextOutput::Installed(), nullptr);
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    EXPECT_EQ(HvTextOutput::Installed(), fonts);
    EXPECT_FLOAT_EQ(HvTextOutput::Width(u"abc"), 18.0f);
    EXPECT_FLOAT_EQ(HvTextOutput::Height(), 8.0f);
    delete fonts;
    EXPECT_EQ(HvTextOutput::Installed(), nullptr);
}

TEST(HvLeastFont, StatisticsPagesAreReadableOnTheOpenGLDevice)
{
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    // The device as the display makes it without the scene's parts (none installed, as in the
    // device level's own tests), whatever an earlier case installed: with them its statistics
    // also draw the warning sign, a scene quad, into this band.
    struct NoParts {
        const HvDeviceSceneParts* before = HvDeviceSceneParts::Installed();
        NoParts() { HvDeviceSceneParts::Install(nullptr); }
        ~NoParts() { HvDeviceSceneParts::Install(before); }
    } noParts;
    testsupport::TempHome home;
    LogCapture log;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    {
        GameDisplay display;
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        ASSERT_EQ(display.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        HvD3D8RenderDevice& device = *display.GetDevice();
        device.clearColor = 0xFF000000u;
        device.showFrameRate = false;
        device.statisticsVisible = true;
        device.ToggleStatisticsPage(7); // the scene page
        display.BeginFrame();
        device.AddStatistic(14, 15); // rooms: yellow
        device.AddStatistic(16, 5);  // lights: red
        device.AddStatisticTo(4, 0, 60); // level primitives over the menu budget: red
        display.Render(false);
        display.EndFrame();
        UINT width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(device.Device(), &width, &height, &rgba));
        ASSERT_EQ(width, 640u);
        ASSERT_EQ(height, 480u);
        // The band of the frame that holds the pages' headers and first rows.
        testsupport::Image band;
        band.width = 640;
        band.height = 240;
        band.rgba.assign(rgba.begin() + 48 * 640 * 4, rgba.begin() + (48 + 240) * 640 * 4);
        EXPECT_TRUE(testsupport::MatchesGolden(band, kGolden + "/least_font_statistics.png", 3));
    }
    delete fonts;
}
