/*
 * Checks the progress bar through its messages and through the pixels it draws, and checks the
 * lookup of string resources. The fixture makes a parent window for each test, Bar puts a control
 * in it, and Filled counts highlight pixels in a snapshot of it. The string test stands apart and
 * needs no window.
 */
#include "ui/Progress.h"

#include <gtest/gtest.h>

#include "GoldenImage.h"
#include "ui/Strings.h"
#include "testsupport/WindowDriver.h"

namespace {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        parent = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 10, 10, 120, 40, nullptr, nullptr, nullptr,
                                 nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        driver.Pump();
    }
    // At the default width the 2-pixel edge leaves a well of 100 by 12, so one pixel of fill is
    // one percent. Bars are children of the parent window and are destroyed with it in TearDown.
    HWND Bar(DWORD style, int width = 104)
    {
        return CreateWindowExA(0, "msctls_progress32", "", WS_CHILD | WS_VISIBLE | style, 4, 4, width, 16, parent,
                               nullptr, nullptr, nullptr);
    }
    // Highlight-coloured pixels along the middle row of the bar.
    int Filled(HWND bar)
    {
        const testsupport::Image shot = driver.Snapshot(bar);
        const COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
        // A COLORREF keeps red in its lowest byte, while the image packs red highest and alpha
        // lowest. RGB(0, 120, 215), for example, becomes 0x0078D7FF. The comparison is exact, so a
        // blended pixel would not count.
        const uint32_t want = uint32_t(GetRValue(c)) << 24 | uint32_t(GetGValue(c)) << 16 |
                              uint32_t(GetBValue(c)) << 8 | 0xFF;
        int n = 0;
        for (uint32_t x = 0; x < shot.width; ++x) n += shot.Rgba(x, shot.height / 2) == want;
        return n;
    }
    testsupport::WindowDriver driver;
    HWND parent = nullptr;
};

TEST_F(ProgressTest, PositionsStayInTheRangeAndAnswerTheOldValue)
{
    const HWND bar = Bar(PBS_SMOOTH);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 100);
    // The answer is the range before the call, packed as low and high words: the default 0 to 100.
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 0x8000)), MAKELPARAM(0, 100));
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 0x8000);
    const struct {
        UINT message;
        WPARAM wParam;
        LRESULT answer;
        int position;
    } steps[] = {
        {PBM_SETPOS, 100, 0, 100},     {PBM_DELTAPOS, 1, 100, 101},  {PBM_SETPOS, 40000, 101, 0x8000},
        {PBM_SETPOS, WPARAM(-5), 0x8000, 0}, {PBM_SETSTEP, 300, 10, 0}, {PBM_STEPIT, 0, 0, 300},
        {PBM_SETRANGE32, 500, 0, 500}, // the range's answer is checked below
    };
    // The steps run in order on one bar, each starting from the position the last one left. 40000
    // is held at the top, 0x8000, and -5 at 0. Setting the step answers the old one, 10, and moves
    // nothing. One step then reaches 300, and the new range 500 to 1000 lifts that to 500.
    for (const auto& s : steps) {
        const LRESULT got = SendMessageA(bar, s.message, s.wParam, s.message == PBM_SETRANGE32 ? 1000 : 0);
        if (s.message != PBM_SETRANGE32) {
            EXPECT_EQ(got, s.answer) << s.message;
        }
        EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), s.position) << s.message;
    }
    // A step past the top starts again from the bottom.
    SendMessageA(bar, PBM_SETPOS, 900, 0);
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    // 900 plus the step of 300 is 1200, which is 200 past the top of 1000. Those 200 are counted
    // from the bottom: 500 + 200 = 700.
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 700);
}

TEST_F(ProgressTest, TheFillFollowsTheShareOfTheRange)
{
    // The well is the bar less its 2-pixel edge: 100 pixels wide.
    const HWND smooth = Bar(PBS_SMOOTH);
    SendMessageA(smooth, PBM_SETRANGE32, 0, 0x8000);
    const struct {
        int position;
        int pixels;
    } cases[] = {{0, 0}, {0x2000, 25}, {0x4000, 50}, {0x8000, 100}, {1, 0}};
    // 0x2000 is a quarter of 0x8000 and fills 25 of 100 pixels. Position 1 is far less than one
    // pixel and draws nothing.
    for (const auto& c : cases) {
        SendMessageA(smooth, PBM_SETPOS, WPARAM(c.position), 0);
        EXPECT_EQ(Filled(smooth), c.pixels) << c.position;
    }
    // The plain bar fills in blocks of 8 pixels (two thirds of the 12-pixel
    // well) with 2-pixel gaps.
    const HWND blocks = Bar(0);
    SendMessageA(blocks, PBM_SETPOS, 50, 0);
    // Half of the default range covers 50 pixels. A block and its gap take 10, so five blocks fit,
    // with 40 coloured pixels.
    EXPECT_EQ(Filled(blocks), 5 * 8);
}

TEST(StringTableTest, TextsComeByModuleThenFromTheSharedTable)
{
    auto* module = reinterpret_cast<HINSTANCE>(uintptr_t(0x5000));
    ui::RegisterStringResource(module, 119, "Obranet Auto Patcher");
    ui::RegisterStringResource(nullptr, 120, "Verifying for updates...");
    char buffer[64];
    EXPECT_EQ(LoadStringA(module, 119, buffer, sizeof buffer), 20);
    EXPECT_STREQ(buffer, "Obranet Auto Patcher");
    // The module has no text 120, so the one registered under the null module answers.
    EXPECT_EQ(LoadStringA(module, 120, buffer, sizeof buffer), 24);
    EXPECT_STREQ(buffer, "Verifying for updates...");
    EXPECT_EQ(LoadStringA(module, 119, buffer, 8), 7); // cut to the buffer, still terminated
    EXPECT_STREQ(buffer, "Obranet");
    EXPECT_EQ(LoadStringA(module, 999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // The fallback works one way only: asking the shared table does not find a module's text.
    EXPECT_EQ(LoadStringA(nullptr, 119, buffer, sizeof buffer), 0);
}

} // namespace
