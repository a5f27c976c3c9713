#include "shell/Tray.h"

#include "gdi/DeviceContext.h"
#include "TrayOwner.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TEST(TrayTest, AddChangeAndRemoveFollowTheShellsRulesAndAreLogged)
{
    shell::ClearTray();
    NOTIFYICONDATAA d;
    d.cbSize = NOTIFYICONDATAA_SIZE;
    d.hWnd = reinterpret_cast<HWND>(0x100);
    d.uID = 3;
    d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.uCallbackMessage = 0x8001;
    d.hIcon = reinterpret_cast<HICON>(0x11);
    std::strcpy(d.szTip, "Vantor");
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d)) << "already there";
    d.uFlags = NIF_ICON;
    d.hIcon = reinterpret_cast<HICON>(0x12);
    std::strcpy(d.szTip, "ignored without NIF_TIP");
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
    ASSERT_EQ(shell::TrayIcons().size(), 1u);
    EXPECT_EQ(shell::TrayIcons()[0].icon, reinterpret_cast<HICON>(0x12));
    EXPECT_EQ(shell::TrayIcons()[0].tip, "Vantor");
    // A tip that fills its buffer with no terminator is read within it.
    std::memset(d.szTip, 'x', sizeof d.szTip);
    d.uFlags = NIF_TIP;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
    EXPECT_EQ(shell::TrayIcons()[0].tip.size(), 128u);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &d));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &d)) << "the shell has no such icon";
    const auto calls = shell::TrayCalls();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].message, NIM_ADD);
    EXPECT_TRUE(calls[0].answer);
    EXPECT_FALSE(calls[1].answer);
    EXPECT_EQ(calls[0].data.cbSize, 488u);
    shell::SetTrayRefusesAdd(true);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));
    shell::SetWindowsVersion(3, 51);
    EXPECT_EQ(GetVersion() & 0xFF, 3u);
    shell::ClearTray();
    EXPECT_EQ(GetVersion() & 0xFF, 5u);
}

TEST(TrayTest, AStandInWindowPassesTheMouseOnAsTheCallbackMessage)
{
    testsupport::WindowDriver driver;
    shell::ClearTray();
    HWND owner = trayowner::Make();
    NOTIFYICONDATAA d;
    d.cbSize = NOTIFYICONDATAA_SIZE;
    d.hWnd = owner;
    d.uID = 299;
    d.uFlags = NIF_MESSAGE | NIF_TIP;
    d.uCallbackMessage = WM_APP + 1;
    std::strcpy(d.szTip, "Vantor");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    EXPECT_EQ(shell::TrayStandIn(owner, 299), nullptr) << "none unless asked for";
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    // Whatever desktop the test runs on: no session bus, so a stand-in.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-bus", 1);
    shell::ShowTrayOnDesktop(true);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    HWND standIn = shell::TrayStandIn(owner, 299);
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(IsWindowVisible(standIn));
    char tip[32] = {};
    GetWindowTextA(standIn, tip, sizeof tip);
    EXPECT_STREQ(tip, "Vantor");
    std::strcpy(d.szTip, "Vantor - alice");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
    GetWindowTextA(standIn, tip, sizeof tip);
    EXPECT_STREQ(tip, "Vantor - alice");
    // The stand-in shows the icon's picture, and a changed icon at once.
    auto shownAt = [&](int x, int y) {
        UpdateWindow(standIn);
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(gdi::CopyWindowPixels(standIn, &w, &h, &pixels));
        return pixels.size() > size_t(y * w + x) ? pixels[size_t(y * w + x)] & 0xFFFFFFu : 0u;
    };
    const auto module = reinterpret_cast<HINSTANCE>(uintptr_t(0x7A7));
    win::RegisterIconResource(module, 1, 16, 16, std::vector<uint32_t>(256, 0xFF10C040u));
    win::RegisterIconResource(module, 2, 32, 32, std::vector<uint32_t>(1024, 0xFFC02010u));
    const uint32_t before = shownAt(10, 10);
    EXPECT_NE(before, 0x10C040u);
    d.uFlags = NIF_ICON;
    d.hIcon = LoadIconA(module, MAKEINTRESOURCEA(1));
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
    EXPECT_EQ(shownAt(10, 10), 0x10C040u);
    EXPECT_EQ(shownAt(19, 19), 0x10C040u);
    EXPECT_NE(shownAt(21, 10), 0x10C040u) << "16 by 16 at (4, 4)";
    d.hIcon = LoadIconA(module, MAKEINTRESOURCEA(2));
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
    EXPECT_EQ(shownAt(10, 10), 0xC02010u) << "scaled to 16 by 16";
    GetWindowTextA(standIn, tip, sizeof tip);
    EXPECT_STREQ(tip, "Vantor - alice") << "an icon change keeps the tip";
    d.uFlags = NIF_MESSAGE | NIF_TIP;
    trayowner::Heard().clear();
    win::InjectMouse(standIn, WM_RBUTTONDOWN, 30, 10, MK_RBUTTON);
    driver.Pump();
    EXPECT_EQ(trayowner::Heard(), (std::vector<std::pair<WPARAM, LPARAM>>{{299, WM_RBUTTONDOWN}}));
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    EXPECT_FALSE(IsWindow(standIn)) << "it goes with its icon";
    shell::ShowTrayOnDesktop(false);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    DestroyWindow(owner);
    shell::ClearTray();
}

} // namespace

// Stand-ins stack up from the bottom-right corner, from the row that
// CORVANE_TRAY_ROW names (another process's stand-ins stay below); a value
// that is no row from 0 to 99 counts as 0.
TEST(TrayTest, StandInsBeginAtTheRowTheEnvironmentNames)
{
    shell::ClearTray();
    HWND owner = trayowner::Make();
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-bus", 1);
    shell::ShowTrayOnDesktop(true);
    const struct {
        const char* row;
        int rowsUp;
    } cases[] = {{nullptr, 1}, {"2", 3}, {"x", 1}, {"-1", 1}, {"100", 1}, {"0", 1}};
    for (const auto& c : cases) {
        if (c.row) setenv("CORVANE_TRAY_ROW", c.row, 1);
        else unsetenv("CORVANE_TRAY_ROW");
        NOTIFYICONDATAA d;
        d.cbSize = NOTIFYICONDATAA_SIZE;
        d.hWnd = owner;
        d.uID = 300;
        d.uFlags = NIF_TIP;
        std::strcpy(d.szTip, "Vantor");
        ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
        HWND standIn = shell::TrayStandIn(owner, 300);
        ASSERT_NE(standIn, nullptr);
        RECT r{};
        GetWindowRect(standIn, &r);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN) - r.top, (r.bottom - r.top + 4) * c.rowsUp) << (c.row ? c.row : "unset");
        ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    }
    unsetenv("CORVANE_TRAY_ROW");
    shell::ShowTrayOnDesktop(false);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    DestroyWindow(owner);
    shell::ClearTray();
}
