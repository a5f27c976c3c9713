#include "ui/Toolbar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "testsupport/WindowDriver.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_UI_GOLDEN_DIR;

struct Log {
    std::vector<int> commands;
    std::vector<int> dropDowns;
    std::vector<UINT_PTR> tipAsks;
};
Log g_log;

LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_log.commands.push_back(LOWORD(wp)); return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == TBN_DROPDOWN) g_log.dropDowns.push_back(reinterpret_cast<NMTOOLBARA*>(lp)->iItem);
        if (hdr->code == TTN_NEEDTEXTA) {
            g_log.tipAsks.push_back(hdr->idFrom);
            std::strcpy(reinterpret_cast<NMTTDISPINFOA*>(lp)->szText, "Go back");
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// Three 16-pixel images on magenta: a blue square, a green bar, a red cross;
// the hot strip the same in yellow.
HBITMAP Strip(bool hot)
{
    MemoryCanvas c(48, 16, 0xFFFF00FFu);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x) {
            const int n = x / 16, lx = x % 16;
            bool on = n == 0 ? (lx >= 3 && lx < 13 && y >= 3 && y < 13)
                             : n == 1 ? (y >= 6 && y < 10 && lx >= 2 && lx < 14) : (lx == y || lx == 15 - y);
            if (on) c.Row(y)[x] = hot ? 0xFFE0C000u : n == 0 ? 0xFF2040C0u : n == 1 ? 0xFF20A040u : 0xFFC02020u;
        }
    return CreateBitmapFromCanvas(c);
}

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        WNDCLASSEXA wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "ToolbarTestParent";
        RegisterClassExA(&wc);
        g_log = Log();
        parent = CreateWindowExA(0, "ToolbarTestParent", "P", WS_POPUP | WS_VISIBLE, 0, 0, 320, 60, nullptr, nullptr,
                                 nullptr, nullptr);
        bar = CreateWindowExA(0, "ToolbarWindow32", "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST |
                                  TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE,
                              4, 4, 300, 28, parent, reinterpret_cast<void*>(static_cast<uintptr_t>(216)), nullptr,
                              nullptr);
        normal = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
        hot = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
        HBITMAP a = Strip(false), b = Strip(true);
        EXPECT_EQ(ImageList_AddMasked(normal, a, RGB(255, 0, 255)), 0);
        EXPECT_EQ(ImageList_AddMasked(hot, b, RGB(255, 0, 255)), 0);
        DeleteObject(a);
        DeleteObject(b);
        EXPECT_EQ(ImageList_GetImageCount(normal), 3);
        SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal));
        SendMessageA(bar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot));
        SendMessageA(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        EXPECT_EQ(SendMessageA(bar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>("Back\0Forward\0Options\0")), 0);
        TBBUTTON buttons[4];
        buttons[0] = {0, 32838, TBSTATE_ENABLED, BTNS_BUTTON, 0, 0};
        buttons[1] = {1, 32839, 0, BTNS_CHECK, 0, 1};
        buttons[2] = {0, 0, 0, BTNS_SEP, 0, -1};
        buttons[3] = {2, 32846, TBSTATE_ENABLED, BTNS_DROPDOWN, 0, 2};
        SendMessageA(bar, TB_ADDBUTTONSA, 4, reinterpret_cast<LPARAM>(buttons));
        driver.Pump();
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        driver.Pump();
        ImageList_Destroy(normal);
        ImageList_Destroy(hot);
        UnregisterClassA("ToolbarTestParent", nullptr);
    }
    POINT Middle(int index)
    {
        RECT r;
        SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    testsupport::WindowDriver driver;
    HWND parent = nullptr, bar = nullptr;
    HIMAGELIST normal = nullptr, hot = nullptr;
};

TEST_F(ToolbarTest, ClicksCommandsChecksAndDropDowns)
{
    EXPECT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 32846, 0), 3);
    POINT p = Middle(0);
    driver.ClickAt(bar, p.x, p.y);
    p = Middle(1);
    driver.ClickAt(bar, p.x, p.y); // disabled: nothing
    EXPECT_TRUE(SendMessageA(bar, TB_ENABLEBUTTON, 32839, MAKELPARAM(TRUE, 0)));
    driver.ClickAt(bar, p.x, p.y);
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 32839, 0)) << "a check button toggles";
    driver.ClickAt(bar, p.x, p.y);
    EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONCHECKED, 32839, 0));
    // Pressed on one button and released on another: no command.
    POINT a = Middle(0), b = Middle(1);
    win::InjectMouse(parent, WM_LBUTTONDOWN, a.x + 4, a.y + 4, MK_LBUTTON);
    driver.Pump();
    win::InjectMouse(parent, WM_LBUTTONUP, b.x + 4, b.y + 4, 0);
    driver.Pump();
    EXPECT_EQ(g_log.commands, (std::vector<int>{32838, 32839, 32839}));

    // The drop-down button: its arrow part asks for the menu, its body too
    // (a drop-down button has no command of its own here).
    RECT r;
    SendMessageA(bar, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
    driver.ClickAt(bar, r.right - 4, (r.top + r.bottom) / 2);
    EXPECT_EQ(g_log.dropDowns, std::vector<int>{32846});
    driver.ClickAt(bar, r.left + 4, (r.top + r.bottom) / 2);
    EXPECT_EQ(g_log.commands.size(), 4u) << "the body of a drop-down button with arrows is a plain button";

    // Hidden buttons take no room.
    RECT before, after;
    SendMessageA(bar, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&before));
    SendMessageA(bar, TB_HIDEBUTTON, 32839, MAKELPARAM(TRUE, 0));
    SendMessageA(bar, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&after));
    EXPECT_LT(after.left, before.left);
    EXPECT_FALSE(SendMessageA(bar, TB_ENABLEBUTTON, 4242, MAKELPARAM(TRUE, 0)));
}

TEST_F(ToolbarTest, ToolTipTextsComeFromTheParentByCommand)
{
    HWND tip = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 3) << "one tool a button, none for the separator";
    POINT p = Middle(0);
    driver.MoveTo(bar, p.x, p.y);
    driver.Advance(kToolTipInitialDelayMs);
    EXPECT_EQ(g_log.tipAsks, std::vector<UINT_PTR>{32838});
    EXPECT_TRUE(IsWindowVisible(tip));
    char text[16];
    GetWindowTextA(tip, text, sizeof text);
    EXPECT_STREQ(text, "Go back");
}

TEST_F(ToolbarTest, LooksRight)
{
    SendMessageA(bar, TB_CHECKBUTTON, 32839, MAKELPARAM(TRUE, 0));
    POINT p = Middle(0);
    driver.MoveTo(bar, p.x, p.y); // hot
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(parent), kGolden + "/toolbar.png", 0));
    EXPECT_TRUE(ImageList_Remove(normal, -1));
    EXPECT_EQ(ImageList_GetImageCount(normal), 0);
    EXPECT_EQ(ImageList_AddMasked(normal, nullptr, 0), -1);
}

} // namespace
