#include "win/Win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sync/Sync.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace {
std::atomic<int> g_seen{0};
LRESULT Proc(HWND, UINT message, WPARAM wp, LPARAM lp)
{
    if (message == WM_USER + 1) {
        g_seen = static_cast<int>(wp + lp);
        return 99;
    }
    return 0;
}
} // namespace

TEST(Win, RegisteredMessagesAreOneNumberPerName)
{
    UINT a = RegisterWindowMessageA("{EC7ED183-4EEB-4d8e-B6BC-A49E7B2081E3}");
    UINT b = RegisterWindowMessageA("{ec7ed183-4eeb-4D8E-b6bc-a49e7b2081e3}");
    UINT c = RegisterWindowMessageA("Another");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

TEST(Win, PostedMessagesReachTheWindowsThreadInOrder)
{
    HWND window = nullptr;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<WPARAM> got;
    std::thread owner([&] {
        window = CreateHeadlessWindow(&Proc);
        SetEvent(ready);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_USER) got.push_back(msg.wParam);
            DispatchMessageA(&msg);
        }
        DestroyWindow(window);
    });
    ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(IsWindow(window));
    for (WPARAM i = 1; i <= 3; ++i) EXPECT_TRUE(PostMessageA(window, WM_USER, i, 0));
    // A call sent from another thread runs on the window's thread and returns its result.
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 40, 2), 99);
    EXPECT_EQ(g_seen.load(), 42);
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    EXPECT_TRUE(PostThreadMessageA(thread, WM_QUIT, 0, 0));
    owner.join();
    EXPECT_EQ(got, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 1, 1), 0);
    CloseHandle(ready);
}

TEST(Win, PeekFiltersAndWindowText)
{
    HWND w = CreateHeadlessWindow(nullptr, "start");
    PostMessageA(w, WM_USER + 5, 1, 0);
    PostMessageA(w, WM_USER + 9, 2, 0);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 9, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_TRUE(PeekMessageA(&msg, w, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&msg, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(WaitMessageTimeout(10));
    char buf[4];
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "sta");
    EXPECT_TRUE(SetWindowTextA(w, "x"));
    EXPECT_EQ(GetWindowTextLengthA(w), 1);
    EXPECT_TRUE(DestroyWindow(w));
}


namespace {
std::vector<LPARAM> g_dropped;
void Dropped(const MSG& m) { g_dropped.push_back(m.lParam); }
} // namespace

// A message still posted to a window when it goes reaches its drop handler
// once (so a parameter that owns memory is freed); other numbers, and other
// windows' messages, are left alone.
TEST(Win, MessagesPostedToADestroyedWindowReachTheirDropHandler)
{
    const UINT owning = RegisterWindowMessageA("CorvaneOwningMessage");
    win::SetPostedDropHandler(owning, &Dropped);
    g_dropped.clear();
    HWND doomed = CreateHeadlessWindow(&Proc);
    HWND other = CreateHeadlessWindow(&Proc);
    ASSERT_TRUE(PostMessageA(doomed, owning, 0, 11));
    ASSERT_TRUE(PostMessageA(doomed, WM_USER, 0, 12));
    ASSERT_TRUE(PostMessageA(other, owning, 0, 13));
    DestroyWindow(doomed);
    EXPECT_EQ(g_dropped, (std::vector<LPARAM>{11}));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, other, owning, owning, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 13);
    DestroyWindow(other);
    EXPECT_EQ(g_dropped.size(), 1u);
    win::SetPostedDropHandler(owning, nullptr);
    HWND again = CreateHeadlessWindow(&Proc);
    ASSERT_TRUE(PostMessageA(again, owning, 0, 14));
    DestroyWindow(again);
    EXPECT_EQ(g_dropped.size(), 1u) << "a removed handler is not called";
}

// The key state follows the key messages as they are dispatched: bit 15
// while down, bit 0 toggled at each press.
TEST(Win, KeyStateFollowsTheDispatchedKeyMessages)
{
    HWND w = CreateHeadlessWindow(nullptr, "keys");
    SetFocus(w);
    const auto pump = [] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    };
    const SHORT before = GetKeyState(0x11);
    EXPECT_GE(before, 0);
    win::InjectKey(0x11, true);
    EXPECT_GE(GetKeyState(0x11), 0) << "a queued press counts once dispatched";
    pump();
    EXPECT_LT(GetKeyState(0x11), 0);
    EXPECT_NE(GetKeyState(0x11) & 1, before & 1);
    win::InjectKey(0x11, true, 0x40000000); // a repeat: no new toggle
    pump();
    EXPECT_NE(GetKeyState(0x11) & 1, before & 1);
    win::InjectKey(0x11, false, static_cast<LPARAM>(0xC0000001u));
    pump();
    EXPECT_GE(GetKeyState(0x11), 0);
    win::SetKeyDown(0x10, true);
    EXPECT_LT(GetKeyState(0x10), 0);
    win::SetKeyDown(0x10, false);
    EXPECT_GE(GetKeyState(0x10), 0);
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(0x100), 0);
    DestroyWindow(w);
}

// The keys whose character no text input gives: TranslateMessage posts it
// after the key-down, as Windows does; every other key gives none here.
TEST(Win, TranslateMessageGivesTheControlKeysTheirCharacters)
{
    HWND window = CreateHeadlessWindow(&Proc);
    struct Case {
        UINT vk;
        bool ctrl, alt;
        int ch; // -1: no character
    } cases[] = {{0x08, false, false, 8},   {0x08, true, false, 0x7F}, {0x09, false, false, 9},
                 {0x09, true, false, -1},   {0x0D, false, false, 13},  {0x0D, true, false, 10},
                 {0x1B, false, false, 27},  {'A', true, false, 1},     {'V', true, false, 22},
                 {'Z', true, false, 26},    {'A', false, false, -1},   {'A', true, true, -1},
                 {0x25, false, false, -1},  {0x2E, false, false, -1},  {0x11, true, false, -1}};
    for (const Case& c : cases) {
        win::SetKeyDown(0x11, c.ctrl);
        win::SetKeyDown(0x12, c.alt);
        MSG key{};
        key.hwnd = window;
        key.message = WM_KEYDOWN;
        key.wParam = c.vk;
        EXPECT_EQ(TranslateMessage(&key) != FALSE, c.ch >= 0) << c.vk << " ctrl " << c.ctrl;
        MSG m;
        const bool posted = PeekMessageA(&m, window, WM_CHAR, WM_CHAR, PM_REMOVE) != FALSE;
        EXPECT_EQ(posted, c.ch >= 0) << c.vk;
        if (posted) {
            EXPECT_EQ(m.wParam, static_cast<WPARAM>(c.ch)) << c.vk;
        }
        // A key-up gives nothing.
        key.message = WM_KEYUP;
        EXPECT_FALSE(TranslateMessage(&key));
    }
    win::SetKeyDown(0x11, false);
    win::SetKeyDown(0x12, false);
    DestroyWindow(window);
}
