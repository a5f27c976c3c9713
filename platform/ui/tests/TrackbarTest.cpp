// The trackbar: range and position, the mouse and the keys, and what the
// parent hears.
#include "ui/Trackbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/Controls.h"
#include "testsupport/WindowDriver.h"

namespace trackbartest {

std::vector<std::pair<WORD, WORD>> g_heard;

LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_HSCROLL) {
        g_heard.push_back({LOWORD(wp), HIWORD(wp)});
        return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
}

TEST(Trackbar, RangePositionMouseAndKeys)
{
    ui::RegisterControlClasses();
    static const bool registered = [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "TrackbarTestParent";
        return RegisterClassExA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    testsupport::WindowDriver driver;
    HWND parent = CreateWindowExA(0, "TrackbarTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, nullptr,
                                  nullptr, nullptr);
    // 112 pixels wide: the channel runs from 6 to 106, one pixel a step.
    HWND bar = CreateWindowExA(0, "msctls_trackbar32", "", WS_CHILD | WS_VISIBLE, 0, 0, 112, 30, parent,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(388)), nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageA(bar, TBM_SETTICFREQ, 4, 0);
    SendMessageA(bar, TBM_SETPOS, TRUE, 250);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 100); // held in the range
    SendMessageA(bar, TBM_SETPOS, TRUE, 40);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 100);
    g_heard.clear();
    driver.ClickAt(bar, 56, 10); // 56 - 6 = 50
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 50);
    SetFocus(bar);
    driver.Key(0x27); // right
    driver.Key(0x25);
    driver.Key(0x25);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 49);
    const std::vector<std::pair<WORD, WORD>> expected = {
        {TB_THUMBTRACK, 50}, {TB_THUMBPOSITION, 50}, {TB_ENDTRACK, 50},
        {TB_LINEDOWN, 51},   {TB_LINEUP, 50},        {TB_LINEUP, 49}};
    EXPECT_EQ(g_heard, expected);
    DestroyWindow(parent);
    driver.Pump();
}

} // namespace trackbartest
