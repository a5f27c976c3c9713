#include "ui/Display.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/DeviceContext.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "win/WindowClass.h"

namespace {

std::vector<UINT> g_seen; // WM_CLOSE and the button's clicks, as the top window got them

LRESULT TopProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_CLOSE) {
        g_seen.push_back(WM_CLOSE);
        return 0;
    }
    if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
        g_seen.push_back(LOWORD(w));
        return 0;
    }
    if (m == WM_LBUTTONDBLCLK) g_seen.push_back(m);
    return DefWindowProcA(h, m, w, l);
}

void Push(SDL_Event e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// The dummy video driver stands in for a display: real SDL2 windows, no screen.
TEST(DisplayTest, TopLevelWindowsAreShownAndTheirEventsBecomeInput)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!ui::StartDisplay()) GTEST_SKIP() << "SDL2's video cannot start here";
    testsupport::WindowDriver driver;
    ui::RegisterControlClasses();
    WNDCLASSEXA wc;
    wc.lpszClassName = "DisplayTestTop";
    wc.lpfnWndProc = &TopProc;
    RegisterClassExA(&wc);
    HWND top = CreateWindowExA(0, "DisplayTestTop", "Shown", WS_POPUP | WS_VISIBLE, 40, 30, 200, 120, nullptr, nullptr,
                               nullptr, nullptr);
    // A window of the tree with no SDL2 window from the window layer.
    HWND hidden = CreateHeadlessWindow(&TopProc, "Hidden");
    SetWindowPos(hidden, nullptr, 0, 0, 50, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(top && hidden);
    HWND button = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 80, 30, top,
                                  reinterpret_cast<void*>(uintptr_t(7)), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    UpdateWindow(top);
    ui::PumpDisplay();

    SDL_Window* shown = ui::DisplayWindowOf(top);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(ui::DisplayWindowOf(hidden), nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(shown, &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 120);
    // What the window painted is what the display shows.
    std::vector<uint32_t> painted;
    int pw = 0, ph = 0;
    ASSERT_TRUE(gdi::CopyWindowPixels(top, &pw, &ph, &painted));
    std::vector<uint32_t> screen(static_cast<size_t>(w) * static_cast<size_t>(h));
    ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(shown), nullptr, SDL_PIXELFORMAT_ARGB8888, screen.data(), w * 4), 0)
        << SDL_GetError();
    for (auto [x, y] : {std::pair{25, 25}, std::pair{60, 35}, std::pair{150, 100}}) {
        const size_t at = static_cast<size_t>(y * w + x);
        EXPECT_EQ(screen[at] & 0xFFFFFFu, painted[at] & 0xFFFFFFu) << x << "," << y;
    }

    // What the server lost comes back when it tells the window so.
    SDL_Renderer* renderer = SDL_GetRenderer(shown);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.windowID = SDL_GetWindowID(shown);
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    Push(exposed);
    ui::PumpDisplay();
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, screen.data(), w * 4), 0);
    for (auto [x, y] : {std::pair{25, 25}, std::pair{150, 100}}) {
        const size_t at = static_cast<size_t>(y * w + x);
        EXPECT_EQ(screen[at] & 0xFFFFFFu, painted[at] & 0xFFFFFFu) << "exposed " << x << "," << y;
    }

    // A file dropped after the mouse moved over the window goes to the sink
    // at that point, in screen coordinates.
    static std::vector<std::string> drops;
    drops.clear();
    ui::SetFileDropSink([](POINT at, const char* path) {
        drops.push_back(std::string(path) + "@" + std::to_string(at.x) + "," + std::to_string(at.y));
    });
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = SDL_GetWindowID(shown);
    move.motion.x = 12;
    move.motion.y = 8;
    Push(move);
    SDL_Event dropped{};
    dropped.type = SDL_DROPFILE;
    dropped.drop.windowID = SDL_GetWindowID(shown);
    dropped.drop.file = SDL_strdup("/tmp/map.bin");
    Push(dropped);
    ui::PumpDisplay();
    POINT origin{12, 8};
    ClientToScreen(top, &origin);
    EXPECT_EQ(drops, std::vector<std::string>{"/tmp/map.bin@" + std::to_string(origin.x) + "," + std::to_string(origin.y)});
    ui::SetFileDropSink(nullptr);

    // A click on the SDL2 window reaches the button; a close request, the window.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(shown);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 50;
    e.button.y = 35;
    Push(e);
    e.type = SDL_MOUSEBUTTONUP;
    Push(e);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = SDL_GetWindowID(shown);
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);
    g_seen.clear();
    ui::PumpDisplay();
    driver.Pump();
    EXPECT_EQ(g_seen, (std::vector<UINT>{7, WM_CLOSE}));

    // A double click (SDL2's second press of a click) is a double click for
    // the window under it, and a second click for a button that takes none.
    auto doubleClick = [&](int x, int y) {
        SDL_Event c{};
        c.button.windowID = SDL_GetWindowID(shown);
        c.button.button = SDL_BUTTON_LEFT;
        c.button.x = x;
        c.button.y = y;
        for (Uint8 clicks : {Uint8(1), Uint8(2)}) {
            c.button.clicks = clicks;
            c.type = SDL_MOUSEBUTTONDOWN;
            Push(c);
            c.type = SDL_MOUSEBUTTONUP;
            Push(c);
        }
        g_seen.clear();
        ui::PumpDisplay();
        driver.Pump();
        return g_seen;
    };
    EXPECT_EQ(doubleClick(150, 90), std::vector<UINT>{WM_LBUTTONDBLCLK});
    EXPECT_EQ(doubleClick(50, 35), (std::vector<UINT>{7, 7}));

    // Hidden, then shown again, and gone: its SDL2 window follows.
    ShowWindow(top, SW_HIDE);
    ui::PumpDisplay();
    EXPECT_EQ(ui::DisplayWindowOf(top), nullptr);
    ShowWindow(hidden, SW_SHOW);
    ui::PumpDisplay();
    SDL_Window* own = ui::DisplayWindowOf(hidden);
    ASSERT_NE(own, nullptr);
    SDL_GetWindowSize(own, &w, &h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 40);
    close.window.windowID = SDL_GetWindowID(own);
    Push(close);
    g_seen.clear();
    ui::PumpDisplay();
    driver.Pump();
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CLOSE}));
    DestroyWindow(hidden);
    ui::PumpDisplay();
    EXPECT_EQ(ui::DisplayWindowOf(hidden), nullptr);
    DestroyWindow(top);
    ui::StopDisplay();
}

// Keys typed faster than they are handled, all read by one pump: each key's
// character reaches the edit box before the keys typed after it, whether the
// character comes with the key as text (the printable ones) or is made of
// the key-down when it is handled (BackSpace).
TEST(DisplayTest, KeysTypedAheadReachTheEditBoxInTheOrderTyped)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!ui::StartDisplay()) GTEST_SKIP() << "SDL2's video cannot start here";
    testsupport::WindowDriver driver;
    ui::RegisterControlClasses();
    WNDCLASSEXA wc;
    wc.lpszClassName = "DisplayTestTypeAhead";
    wc.lpfnWndProc = &TopProc;
    RegisterClassExA(&wc);
    HWND top = CreateWindowExA(0, "DisplayTestTypeAhead", "Type ahead", WS_POPUP | WS_VISIBLE, 20, 20, 200, 60,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 180, 20, top,
                                reinterpret_cast<void*>(uintptr_t(5)), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    ui::PumpDisplay();
    SDL_Window* shown = ui::DisplayWindowOf(top);
    ASSERT_NE(shown, nullptr);
    const Uint32 id = SDL_GetWindowID(shown);
    // As SDL2 gives a typed key: its press, its text (printable keys only), its release.
    auto type = [&](SDL_Keycode key, const char* text) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        Push(e);
        if (text) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = id;
            SDL_strlcpy(t.text.text, text, sizeof t.text.text);
            Push(t);
        }
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        Push(e);
    };
    const SDL_Keycode back = SDLK_BACKSPACE;
    struct Case {
        const char* keys; // '<' is BackSpace
        const char* holds;
    } cases[] = {{"a<c", "c"}, {"ab<c", "ac"}, {"ab<<cd", "cd"}, {"x<", ""}, {"<q", "q"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetWindowTextA(edit, "");
        SetFocus(edit);
        driver.Pump();
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '<') {
                type(back, nullptr);
            } else {
                const char text[2] = {*k, 0};
                type(static_cast<SDL_Keycode>(*k), text);
            }
        }
        ui::PumpDisplay(); // one pump reads every key before any is handled
        driver.Pump();
        char got[32] = "";
        GetWindowTextA(edit, got, sizeof got);
        EXPECT_STREQ(got, c.holds);
    }
    DestroyWindow(top);
    ui::PumpDisplay();
    ui::StopDisplay();
}

// A window's icon (WM_SETICON, the big one before the small one) is what
// the desktop's taskbar is given for its window.
TEST(DisplayTest, AWindowsIconGoesToTheDesktop)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!ui::StartDisplay()) GTEST_SKIP() << "SDL2's video cannot start here";
    testsupport::WindowDriver driver;
    WNDCLASSEXA wc;
    wc.lpszClassName = "DisplayTestIcon";
    wc.lpfnWndProc = &TopProc;
    RegisterClassExA(&wc);
    HWND top = CreateWindowExA(0, "DisplayTestIcon", "Icon", WS_POPUP | WS_VISIBLE, 10, 10, 80, 60, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    const auto module = reinterpret_cast<HINSTANCE>(uintptr_t(0x1C0));
    win::RegisterIconResource(module, 1, 16, 16, std::vector<uint32_t>(256, 0xFF2060A0u));
    win::RegisterIconResource(module, 2, 32, 32, std::vector<uint32_t>(1024, 0xFFA06020u));
    HICON small = LoadIconA(module, MAKEINTRESOURCEA(1)), big = LoadIconA(module, MAKEINTRESOURCEA(2));
    ASSERT_TRUE(small && big);
    ui::PumpDisplay();
    EXPECT_EQ(ui::DisplayIconOf(top), nullptr);
    EXPECT_EQ(SendMessageA(top, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
    ui::PumpDisplay();
    EXPECT_EQ(ui::DisplayIconOf(top), small);
    EXPECT_EQ(SendMessageA(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
    ui::PumpDisplay();
    EXPECT_EQ(ui::DisplayIconOf(top), big);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(top, WM_GETICON, ICON_SMALL, 0)), small);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(top, WM_GETICON, ICON_SMALL2, 0)), small);
    // Setting gives back the icon it replaces; without a big one the small one shows.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(top, WM_SETICON, ICON_BIG, 0)), big);
    EXPECT_EQ(SendMessageA(top, WM_SETICON, 7, reinterpret_cast<LPARAM>(big)), 0) << "no such icon kind";
    ui::PumpDisplay();
    EXPECT_EQ(ui::DisplayIconOf(top), small);
    EXPECT_EQ(win::WindowIcon(top), small);
    DestroyWindow(top);
    ui::PumpDisplay();
    EXPECT_EQ(ui::DisplayIconOf(top), nullptr);
    ui::StopDisplay();
}

} // namespace
