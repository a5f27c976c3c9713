/*
 * Checks a drop first as a bare handle, through the DragQuery calls, and then as a message
 * delivered to a window. DropProc records what arrives in globals, which the second test clears
 * before it drops anything.
 */
#include "shell/DropFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace {

TEST(DropFiles, TheDropTellsItsFilesAndPointAndCutsToTheBuffer)
{
    HDROP drop = shell::MakeDrop({"/tmp/a.bin", "/tmp/longer name.txt"}, POINT{7, 9});
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    // Without a buffer the call gives the length, terminator not counted: "/tmp/longer name.txt"
    // has 20 characters.
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 20u);
    char small[6] = "xxxxx";
    // Six bytes hold five characters and the terminator, yet the answer is still the full length.
    EXPECT_EQ(DragQueryFileA(drop, 1, small, sizeof small), 20u);
    EXPECT_STREQ(small, "/tmp/");
    char whole[64] = {};
    DragQueryFileA(drop, 0, whole, sizeof whole);
    EXPECT_STREQ(whole, "/tmp/a.bin");
    EXPECT_EQ(DragQueryFileA(drop, 2, whole, sizeof whole), 0u) << "past the last file";
    POINT at{};
    EXPECT_TRUE(DragQueryPoint(drop, &at));
    EXPECT_EQ(at.x, 7);
    EXPECT_EQ(at.y, 9);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
}

std::vector<std::string> g_dropped;
POINT g_point{};
// The receiver owns the drop and must end it with DragFinish after its last query.
LRESULT DropProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DROPFILES) {
        auto drop = reinterpret_cast<HDROP>(wp);
        char path[256] = {};
        DragQueryFileA(drop, 0, path, sizeof path);
        g_dropped.push_back(path);
        DragQueryPoint(drop, &g_point);
        DragFinish(drop);
        return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
}

TEST(DropFiles, OnlyAWindowThatAcceptsFilesGetsTheDropInItsClientPoint)
{
    testsupport::WindowDriver driver;
    g_dropped.clear();
    WNDCLASSEXA wc;
    wc.lpfnWndProc = DropProc;
    wc.lpszClassName = "DropFilesTestTarget";
    RegisterClassExA(&wc);
    HWND target = CreateWindowExA(0, "DropFilesTestTarget", "", WS_POPUP | WS_VISIBLE, 300, 200, 80, 60, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(shell::DropFilesAt(POINT{320, 230}, {"/tmp/x"})) << "it does not accept files yet";
    DragAcceptFiles(target, TRUE);
    EXPECT_FALSE(shell::DropFilesAt(POINT{10, 10}, {"/tmp/x"})) << "outside it";
    ASSERT_TRUE(shell::DropFilesAt(POINT{320, 230}, {"/tmp/x"}));
    // The drop is queued, so DropProc sees it only once messages are pumped.
    driver.Pump();
    EXPECT_EQ(g_dropped, std::vector<std::string>{"/tmp/x"});
    // The screen point less the window's corner: 320 - 300 = 20 and 230 - 200 = 30.
    EXPECT_EQ(g_point.x, 20);
    EXPECT_EQ(g_point.y, 30);
    // A drop still queued when its window goes is freed (the sanitizer sees a leak otherwise).
    ASSERT_TRUE(shell::DropFilesAt(POINT{320, 230}, {"/tmp/y"}));
    DragAcceptFiles(target, FALSE);
    DestroyWindow(target);
    driver.Pump();
    // Still one: the second drop never reached DropProc.
    EXPECT_EQ(g_dropped.size(), 1u);
}

} // namespace
