// The pump turns an SDL2 window's size, minimise, focus and close events into
// the messages of its class window. Runs on SDL2's dummy video driver (the
// tests' environment), so it needs no display server.
#include "win/EventPump.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One message as the window procedure got it. The window is not kept, as the test that reads these
// has only one.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by Record and cleared before each batch of events, so that the checks can count messages
// from index 0.
std::vector<Seen> g_seen;

// Keeps just the messages the checks count, so that others, such as those for painting or moving,
// cannot shift the indices. WM_CLOSE must not reach DefWindowProcA, which would destroy the window
// while the test still uses it.
LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE || message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_ACTIVATEAPP ||
        message == WM_CLOSE)
        g_seen.push_back({message, wParam, lParam});
    if (message == WM_CLOSE) return 0; // stays open
    return DefWindowProcA(window, message, wParam, lParam);
}

// Only queues the event; the window hears of it when PumpAndDispatch runs, so several pushes can
// be handled by one pump. The window ID ties the event to the window. SDL_PushEvent returns 0 for
// a filtered event and a negative value on error, so the check for 1 catches both. A failed ASSERT
// leaves this helper only, not the calling test.
void Push(HWND window, Uint8 event, int data1 = 0, int data2 = 0)
{
    auto* sdl = static_cast<SDL_Window*>(win::SdlWindowOf(window));
    ASSERT_NE(sdl, nullptr);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdl);
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Works in two steps: the pump reads the SDL2 events, then the loop hands out queued messages
// until none is left. TranslateMessage is not called, so no character here comes from a key
// message.
void PumpAndDispatch()
{
    win::PumpWindowEvents();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Packs a size as WM_SIZE carries it, width in the low word and height in the high word: 800 by
// 600 is 0x320 and 0x258, giving 0x02580320.
LPARAM Size(int w, int h) { return LPARAM((w & 0xFFFF) | ((h & 0xFFFF) << 16)); }

TEST(EventPumpResizeTest, WindowEventsBecomeSizeFocusAndCloseMessages)
{
    if (!win::VideoAvailable()) GTEST_SKIP() << "no video driver (SDL_VIDEODRIVER=dummy is the tests' own)";
    WNDCLASSEXA wc;
    wc.lpfnWndProc = Record;
    wc.lpszClassName = "PumpResize";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND h = CreateWindowExA(0, "PumpResize", "Resize", WS_POPUP | WS_VISIBLE, 10, 10, 320, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    PumpAndDispatch(); // whatever the dummy driver said about the new window
    g_seen.clear();

    Push(h, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    Push(h, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600); // the same size again: no second WM_SIZE
    Push(h, SDL_WINDOWEVENT_SIZE_CHANGED, 0, 600);   // nonsense: ignored
    PumpAndDispatch();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WM_SIZE);
    EXPECT_EQ(g_seen[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(g_seen[0].lParam, Size(800, 600));
    // No call has resized the window, so the size event alone must have changed the rectangle it
    // reports.
    RECT r{};
    ASSERT_TRUE(GetClientRect(h, &r));
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(h, &outer));
    EXPECT_EQ(outer.left, 10) << "the window stays where it was";

    g_seen.clear();
    Push(h, SDL_WINDOWEVENT_MINIMIZED);
    Push(h, SDL_WINDOWEVENT_RESTORED);
    Push(h, SDL_WINDOWEVENT_MAXIMIZED);
    PumpAndDispatch();
    // Minimising reports a size of 0 but must not overwrite the stored one: the restore event is
    // pushed without a size, yet its message carries 800 by 600 again.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(g_seen[0].lParam, 0);
    EXPECT_EQ(g_seen[1].wParam, SIZE_RESTORED);
    EXPECT_EQ(g_seen[1].lParam, Size(800, 600));
    EXPECT_EQ(g_seen[2].wParam, SIZE_MAXIMIZED);

    g_seen.clear();
    Push(h, SDL_WINDOWEVENT_FOCUS_LOST);
    Push(h, SDL_WINDOWEVENT_CLOSE);
    PumpAndDispatch();
    // Two events make three messages: losing the focus gives WM_KILLFOCUS and then WM_ACTIVATEAPP
    // with wParam 0, for an application no longer active.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].message, WM_KILLFOCUS);
    EXPECT_EQ(g_seen[1].message, WM_ACTIVATEAPP);
    EXPECT_EQ(g_seen[1].wParam, 0u);
    EXPECT_EQ(g_seen[2].message, WM_CLOSE);

    DestroyWindow(h);
    PumpAndDispatch();
    EXPECT_TRUE(UnregisterClassA("PumpResize", nullptr));
}

// A top-level window moved by the program takes its SDL2 window along: the
// screen points of the window's own messages and rectangles (the tree's) and
// ScreenToClient, which reads the SDL2 window's place, then agree.
TEST(EventPumpResizeTest, AMovedWindowsScreenPointsMapToItsClientArea)
{
    if (!win::VideoAvailable()) GTEST_SKIP() << "no video driver (SDL_VIDEODRIVER=dummy is the tests' own)";
    WNDCLASSEXA wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PumpMove";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND top = CreateWindowExA(0, "PumpMove", "Move", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND child = CreateWindowExA(0, "PumpMove", "", WS_CHILD | WS_VISIBLE, 12, 20, 50, 40, top, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(child, nullptr);
    PumpAndDispatch();

    // The second place has a negative x, so the coordinates must stay signed all the way. There
    // the child's left edge is at -15 + 12 = -3 and its top at 7 + 20 = 27; taking off the
    // window's place gives 12 and 20 again.
    for (const POINT to : {POINT{40, 30}, POINT{-15, 7}}) {
        ASSERT_TRUE(MoveWindow(top, to.x, to.y, 320, 200, TRUE));
        PumpAndDispatch();
        RECT r{};
        ASSERT_TRUE(GetWindowRect(child, &r));
        EXPECT_EQ(r.left, to.x + 12);
        POINT p{r.left, r.top};
        ASSERT_TRUE(ScreenToClient(top, &p));
        EXPECT_EQ(p.x, 12) << "moved to " << to.x << "," << to.y;
        EXPECT_EQ(p.y, 20);
        POINT back{0, 0};
        ASSERT_TRUE(ClientToScreen(child, &back));
        EXPECT_EQ(back.x, r.left);
        EXPECT_EQ(back.y, r.top);
    }
    // Where the window manager puts the SDL2 window, ScreenToClient follows.
    SDL_SetWindowPosition(static_cast<SDL_Window*>(win::SdlWindowOf(top)), 100, 50);
    // The screen point of the child's corner once the SDL2 window is at 100, 50, so it must map to
    // 0, 0 in the child. No pump runs after the move, so the new place has to be found without
    // one.
    POINT p{100 + 12, 50 + 20};
    ASSERT_TRUE(ScreenToClient(child, &p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);

    // The child goes with its parent, which leaves no window of the class when it is unregistered.
    DestroyWindow(top);
    PumpAndDispatch();
    EXPECT_TRUE(UnregisterClassA("PumpMove", nullptr));
}

} // namespace

namespace {
// Each character is kept with the window that got it, since the test is about where the text goes.
std::vector<std::pair<HWND, WPARAM>> g_chars;
LRESULT RecordChars(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR) g_chars.emplace_back(window, wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

// Typed text reaches the focus window (a dialog's edit box), not the
// top-level window whose SDL2 window took it; without a focus inside it, the
// top-level window.
TEST(EventPumpResizeTest, TextGoesToTheFocusWindowInsideTheWindowTypedInto)
{
    if (!win::VideoAvailable()) GTEST_SKIP() << "no video driver (SDL_VIDEODRIVER=dummy is the tests' own)";
    WNDCLASSEXA wc;
    wc.lpfnWndProc = RecordChars;
    wc.lpszClassName = "PumpText";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND top = CreateWindowExA(0, "PumpText", "Text", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "PumpText", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, top, nullptr, nullptr,
                                nullptr);
    ASSERT_TRUE(top && edit);
    PumpAndDispatch();
    // The event names the top-level window's SDL2 window whatever has the focus, so choosing the
    // receiver is left to the pump. Clearing after the push loses nothing, as the characters
    // arrive only with the pump. The result is a copy, which the next call's clear does not touch.
    auto type = [&](const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(win::SdlWindowOf(top)));
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        EXPECT_EQ(SDL_PushEvent(&e), 1);
        g_chars.clear();
        PumpAndDispatch();
        return g_chars;
    };
    SetFocus(edit);
    // One text event with two letters becomes two WM_CHAR messages, in the order typed.
    EXPECT_EQ(type("Ab"), (std::vector<std::pair<HWND, WPARAM>>{{edit, 'A'}, {edit, 'b'}}));
    SetFocus(nullptr);
    EXPECT_EQ(type("c"), (std::vector<std::pair<HWND, WPARAM>>{{top, 'c'}}));
    DestroyWindow(top);
    PumpAndDispatch();
    EXPECT_TRUE(UnregisterClassA("PumpText", nullptr));
}
