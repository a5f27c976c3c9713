// The display on a real X server (run by testing/tools/with-xvfb.sh): the
// windows of every UI thread are shown, all SDL2 and X calls stay on the main
// thread, and a window a device presents into is left to its device.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ui/Controls.h"
#include "ui/Display.h"
#include "win/EventPump.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace {

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class DisplayX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!std::getenv("DISPLAY") || !driver || std::strcmp(driver, "x11") != 0) return;
        started_ = ui::StartDisplay();
        ui::RegisterControlClasses();
        WNDCLASSEXA wc{};
        wc.lpszClassName = "DisplayX11Top";
        wc.lpfnWndProc = &Proc;
        RegisterClassExA(&wc);
    }
    static void TearDownTestSuite() { ui::StopDisplay(); }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "needs an X server and SDL_VIDEODRIVER=x11 (testing/tools/with-xvfb.sh)";
    }

    // Serves this thread's queue and the display.
    static void Serve()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        ui::PumpDisplay();
    }

    static HWND MakeTop(const char* title, int x)
    {
        HWND top = CreateWindowExA(0, "DisplayX11Top", title, WS_POPUP | WS_CAPTION, x, 40, 160, 90, nullptr,
                                   nullptr, nullptr, nullptr);
        if (!top) return nullptr;
        CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 30, top,
                        reinterpret_cast<void*>(uintptr_t(1)), nullptr, nullptr);
        return top;
    }

    static inline bool started_ = false;
};

// SDL2's x11 driver gives every window the OpenGL flag: a window of the
// main thread carrying it is shown all the same, mapped, drawn from its canvas.
TEST_F(DisplayX11, MainThreadWindowWithTheOpenGLFlagIsShown)
{
    HWND top = MakeTop("Main thread", 30);
    ASSERT_NE(top, nullptr);
    ShowWindow(top, SW_SHOW);
    UpdateWindow(top);
    Serve();
    SDL_Window* shown = ui::DisplayWindowOf(top);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(shown) & SDL_WINDOW_SHOWN);
    DestroyWindow(top);
    Serve();
    EXPECT_EQ(ui::DisplayWindowOf(top), nullptr);
}

// A window marked as a device's is neither drawn over nor hidden by the display.
TEST_F(DisplayX11, DeviceWindowIsLeftToItsDevice)
{
    HWND game = MakeTop("Device", 260);
    ASSERT_NE(game, nullptr);
    ShowWindow(game, SW_SHOW);
    Serve();
    ASSERT_NE(ui::DisplayWindowOf(game), nullptr);
    auto* own = static_cast<SDL_Window*>(win::SdlWindowOf(game));
    ASSERT_NE(own, nullptr);
    win::MarkDeviceWindow(game);
    Serve();
    EXPECT_EQ(ui::DisplayWindowOf(game), nullptr);
    EXPECT_EQ(SDL_GetRenderer(own), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(own) & SDL_WINDOW_SHOWN);
    DestroyWindow(game);
    Serve();
}

// Two UI threads make, show, paint, move and destroy windows a few hundred
// times while the main thread shows them: no Xlib abort, and the display did
// show windows of both threads.
TEST_F(DisplayX11, WindowsOfTwoUiThreadsComeAndGoWithoutAnAbort)
{
    constexpr int kRounds = 200;
    std::atomic<int> running{2};
    std::atomic<HWND> current[2] = {nullptr, nullptr};
    std::atomic<HWND> shown[2] = {nullptr, nullptr};
    auto worker = [&](int index) {
        const std::string title = "Worker " + std::to_string(index);
        for (int i = 0; i < kRounds; ++i) {
            HWND top = MakeTop(title.c_str(), 40 + index * 300);
            if (!top) continue;
            ShowWindow(top, SW_SHOW);
            SetForegroundWindow(top);
            UpdateWindow(top);
            POINT p;
            GetCursorPos(&p);
            SetCursorPos(p.x, p.y);
            current[index] = top;
            MSG m;
            // Until the display showed it (or a while): then it changes and goes.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (shown[index].load() != top && std::chrono::steady_clock::now() < until) {
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
                win::PumpWindowEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            SetWindowPos(top, nullptr, 50 + i % 7, 60, 170, 95, SWP_NOZORDER | SWP_NOACTIVATE);
            UpdateWindow(top);
            current[index] = nullptr;
            DestroyWindow(top);
        }
        --running;
    };
    std::thread a(worker, 0), b(worker, 1);
    std::set<HWND> seen[2];
    while (running.load() > 0) {
        Serve();
        for (int k = 0; k < 2; ++k) {
            if (HWND h = current[k].load(); h && ui::DisplayWindowOf(h)) {
                seen[k].insert(h);
                shown[k] = h;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    a.join();
    b.join();
    Serve();
    // Nearly every window was shown (one may go before the display looks).
    EXPECT_GT(seen[0].size(), size_t(kRounds * 9 / 10));
    EXPECT_GT(seen[1].size(), size_t(kRounds * 9 / 10));
}

// A person's input as the X test extension makes it, on a server without a
// window manager: a click gives the window the keys (SDL2 takes no keyboard
// focus from the pointer's place), typed text reaches the focus window inside
// it, and a press on the caption drags the window to where the mouse goes.
// With g_frameHits the left 4 pixels and the bottom-right 8 by 8 corner
// answer as sizing borders.
bool g_frameHits = false;
LRESULT CaptionProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_NCHITTEST) {
        RECT r{};
        GetWindowRect(h, &r);
        const int x = static_cast<short>(l & 0xFFFF), y = static_cast<short>((l >> 16) & 0xFFFF);
        if (g_frameHits && x >= r.right - 8 && y >= r.bottom - 8) return HTBOTTOMRIGHT;
        if (g_frameHits && x < r.left + 4) return HTLEFT;
        return y - r.top < 20 ? HTCAPTION : HTCLIENT;
    }
    return DefWindowProcA(h, m, w, l);
}

TEST_F(DisplayX11, APersonsClickKeysAndCaptionDragReachTheWindow)
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) GTEST_SKIP() << "needs libX11 and libXtst";
    using Open = void* (*)(const char*);
    using Sync = int (*)(void*, int);
    using Motion = int (*)(void*, int, int, int, unsigned long);
    using Button = int (*)(void*, unsigned, int, unsigned long);
    using KeysymOf = unsigned long (*)(const char*);
    using KeycodeOf = unsigned char (*)(void*, unsigned long);
    auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
    auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    auto keysym = reinterpret_cast<KeysymOf>(dlsym(x11, "XStringToKeysym"));
    auto keycode = reinterpret_cast<KeycodeOf>(dlsym(x11, "XKeysymToKeycode"));
    auto motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
    auto key = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeKeyEvent"));
    ASSERT_TRUE(open && sync && close && keysym && keycode && motion && button && key);
    void* display = open(std::getenv("DISPLAY"));
    ASSERT_NE(display, nullptr);

    WNDCLASSEXA wc{};
    wc.lpszClassName = "DisplayX11Caption";
    wc.lpfnWndProc = &CaptionProc;
    RegisterClassExA(&wc);
    HWND top = CreateWindowExA(0, "DisplayX11Caption", "Person", WS_POPUP | WS_VISIBLE, 100, 100, 220, 120, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 40, 150, 24, top, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    // A window mapped later (bob's lobby, the tray's stand-in) has the keys first.
    HWND other = MakeTop("Other", 400);
    ASSERT_NE(other, nullptr);
    ShowWindow(other, SW_SHOW);
    auto serveFor = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            Serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    auto step = [&](auto&& fake) {
        fake();
        sync(display, 0);
        serveFor(60);
    };
    serveFor(300); // mapped and drawn

    step([&] { motion(display, -1, 200, 190, 0); });
    step([&] { button(display, 1, 1, 0); });
    step([&] { button(display, 1, 0, 0); });
    const unsigned char a = keycode(display, keysym("a"));
    step([&] { key(display, a, 1, 0); });
    step([&] { key(display, a, 0, 0); });
    serveFor(200);
    char text[16] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "a") << "the key reached the focus window";

    step([&] { motion(display, -1, 200, 110, 0); }); // the caption
    step([&] { button(display, 1, 1, 0); });
    for (int i = 1; i <= 5; ++i) step([&] { motion(display, -1, 200 + 12 * i, 110 + 10 * i, 0); });
    step([&] { button(display, 1, 0, 0); });
    serveFor(200);
    RECT r{};
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 160);
    EXPECT_EQ(r.top, 150);

    // A window with a sizing frame, sized by its bottom-right corner and
    // then by its left border; the server's window follows the tree's.
    SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) | static_cast<LONG>(WS_THICKFRAME));
    g_frameHits = true;
    const auto drag = [&](int x, int y, int dx, int dy) {
        step([&] { motion(display, -1, x, y, 0); });
        step([&] { button(display, 1, 1, 0); });
        for (int i = 1; i <= 5; ++i) step([&] { motion(display, -1, x + dx * i / 5, y + dy * i / 5, 0); });
        step([&] { button(display, 1, 0, 0); });
        serveFor(200);
    };
    drag(160 + 218, 150 + 118, 60, 40);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 280);
    EXPECT_EQ(r.bottom - r.top, 160);
    // The new corner lies outside the old window: the server's window grew.
    drag(160 + 278, 150 + 158, -20, -10);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 260);
    EXPECT_EQ(r.bottom - r.top, 150);
    drag(160 + 1, 150 + 80, -30, 0);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.right, 160 + 260);
    g_frameHits = false;
    DestroyWindow(top);
    DestroyWindow(other);
    Serve();
    close(display);
}

// Two windows overlapping on the screen: when the upper one is moved off the
// lower one (or the lower one out from under it), the server's pixels where
// they crossed show the lower window's own canvas again, never a stale strip.
LRESULT FilledProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c{};
        GetClientRect(h, &c);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(h, GWLP_USERDATA)));
        FillRect(dc, &c, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        return 0;
    }
    if (m == WM_ERASEBKGND) return 1;
    return DefWindowProcA(h, m, w, l);
}

TEST_F(DisplayX11, AWindowMovedOffAnotherLeavesNoStaleStrip)
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) GTEST_SKIP() << "needs libX11";
    using Open = void* (*)(const char*);
    using Root = unsigned long (*)(void*);
    using GetImage = void* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int);
    using GetPixel = unsigned long (*)(void*, int, int);
    auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    auto root = reinterpret_cast<Root>(dlsym(x11, "XDefaultRootWindow"));
    auto image = reinterpret_cast<GetImage>(dlsym(x11, "XGetImage"));
    auto pixel = reinterpret_cast<GetPixel>(dlsym(x11, "XGetPixel"));
    auto destroy = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XDestroyImage"));
    ASSERT_TRUE(open && close && root && image && pixel && destroy);
    void* display = open(std::getenv("DISPLAY"));
    ASSERT_NE(display, nullptr);
    // The screen's colour at a point, as 0xRRGGBB.
    auto screen = [&](int x, int y) {
        void* img = image(display, root(display), x, y, 1, 1, ~0ul, 2 /* ZPixmap */);
        if (!img) return ~0ul;
        const unsigned long v = pixel(img, 0, 0) & 0xFFFFFF;
        destroy(img);
        return v;
    };
    auto serveFor = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            Serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    WNDCLASSEXA wc{};
    wc.lpszClassName = "DisplayX11Filled";
    wc.lpfnWndProc = &FilledProc;
    RegisterClassExA(&wc);
    auto make = [&](const char* title, COLORREF colour, int x, int y) {
        HWND h = CreateWindowExA(0, "DisplayX11Filled", title, WS_POPUP, x, y, 300, 200, nullptr, nullptr, nullptr,
                                 nullptr);
        if (h) {
            SetWindowLongPtrA(h, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
            ShowWindow(h, SW_SHOW);
            UpdateWindow(h);
        }
        return h;
    };
    constexpr unsigned long kRed = 0xC02020, kBlue = 0x2020C0;
    struct Case {
        const char* what;
        bool moveLower;         // the lower window moves out from under the upper one
        int x, y;               // where the moving window goes
        POINT uncovered;        // a screen point of the lower window uncovered by the move
        unsigned long expected; // its colour there
    };
    const Case cases[] = {
        {"the upper window moved off to the right", false, 620, 150, {350, 250}, kRed},
        {"the upper window moved partly off, down", false, 200, 280, {380, 200}, kRed},
        {"the lower window moved out from under", true, 100, 420, {350, 570}, kRed},
    };
    // On the main thread (SDL2 windows of the window layer), on another UI
    // thread (windows the display makes and shows from their canvas), and
    // made on the main thread but moved by another one (the friends window
    // following its lobby).
    for (const int mode : {0, 1, 2})
        for (const Case& c : cases) {
            const bool otherThread = mode == 1;
            SCOPED_TRACE(std::string(c.what) + " in mode " + std::to_string(mode));
            std::atomic<int> stage{0};
            HWND lower = nullptr, upper = nullptr;
            // The worker serves its own queue while it waits (messages sent to
            // its windows from the main thread).
            auto drain = [] {
                MSG m;
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            auto work = [&] {
                lower = make("Lower", RGB(0xC0, 0x20, 0x20), 100, 100);
                upper = make("Upper", RGB(0x20, 0x20, 0xC0), 200, 150);
                if (!otherThread) return;
                stage = 1;
                while (stage.load() != 2) drain();
                SetWindowPos(c.moveLower ? lower : upper, nullptr, c.x, c.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                UpdateWindow(c.moveLower ? lower : upper);
                stage = 3;
                while (stage.load() != 4) drain();
                DestroyWindow(upper);
                DestroyWindow(lower);
                stage = 5;
            };
            std::thread worker;
            if (otherThread) {
                worker = std::thread(work);
                while (stage.load() != 1) serveFor(1);
            } else {
                work();
            }
            ASSERT_TRUE(lower && upper);
            serveFor(300);
            EXPECT_EQ(screen(350, 250), kBlue) << "the upper window lies above where they cross";
            EXPECT_EQ(screen(150, 120), kRed);
            if (otherThread) {
                stage = 2;
                while (stage.load() != 3) serveFor(1);
            } else {
                auto move = [&] {
                    SetWindowPos(c.moveLower ? lower : upper, nullptr, c.x, c.y, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                };
                if (mode == 2) {
                    std::atomic<bool> moved{false};
                    std::thread mover([&] {
                        move();
                        moved = true;
                    });
                    while (!moved.load()) serveFor(1);
                    mover.join();
                } else {
                    move();
                }
            }
            serveFor(300);
            EXPECT_EQ(screen(c.uncovered.x, c.uncovered.y), c.expected);
            if (otherThread) {
                stage = 4;
                while (stage.load() != 5) serveFor(1);
                worker.join();
            } else {
                DestroyWindow(upper);
                DestroyWindow(lower);
            }
            serveFor(100);
        }
    close(display);
}

} // namespace
