// Where the display puts top-level windows on a real X server (run by
// testing/tools/with-xvfb.sh, 1024x768), bare or, with CORVANE_TEST_WM=openbox,
// under a reparenting window manager this test starts on its own server:
// a window shown partly off the work area opens wholly inside it, one parked
// wholly outside stays there, a captioned window gets a frame that stays on
// the screen, and a window stays where the tree has it when it is sized later;
// the press that activates a window (given by the X test extension, as a
// person's mouse gives it) reaches it, a double click whole; the server
// stacks the windows as the tree orders them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <dlfcn.h>
#include <unistd.h>

#include "ui/Display.h"
#include "win/EventPump.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

// Last: Xlib's macros (None, Bool, Status) would spoil the names above.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// What the clicked window was told.
int g_presses = 0, g_doubleClicks = 0;
LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_LBUTTONDOWN) ++g_presses;
    if (m == WM_LBUTTONDBLCLK) {
        ++g_doubleClicks;
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

bool UnderWindowManager()
{
    const char* wm = std::getenv("CORVANE_TEST_WM");
    return wm && std::strcmp(wm, "openbox") == 0;
}

class PlaceX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!std::getenv("DISPLAY") || !driver || std::strcmp(driver, "x11") != 0) return;
        x_ = XOpenDisplay(nullptr);
        if (!x_) return;
        if (UnderWindowManager() && !StartWindowManager()) return;
        started_ = ui::StartDisplay();
        WNDCLASSEXA wc{};
        wc.lpszClassName = "PlaceX11Top";
        wc.lpfnWndProc = &Proc;
        RegisterClassExA(&wc);
    }
    static void TearDownTestSuite()
    {
        ui::StopDisplay();
        if (wm_ > 0) {
            kill(wm_, SIGTERM);
            waitpid(wm_, nullptr, 0);
        }
        if (!wmHome_.empty()) std::system(("rm -rf '" + wmHome_ + "'").c_str());
        if (x_) XCloseDisplay(x_);
    }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "needs an X server, SDL_VIDEODRIVER=x11 and, asked for, openbox";
    }

    // openbox with a config folder of its own; ready once it names itself
    // on the root window.
    static bool StartWindowManager()
    {
        char folder[] = "/tmp/place-x11-wm-XXXXXX";
        if (!mkdtemp(folder)) return false;
        wmHome_ = folder;
        wm_ = fork();
        if (wm_ == 0) {
            // Its configuration, cache and log stay in its own folder.
            for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
                setenv(name, folder, 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (wm_ < 0) return false;
        const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 200; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(x_, DefaultRootWindow(x_), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                   &after, &data) == Success &&
                data) {
                XFree(data);
                if (count == 1) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static void Serve()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        ui::PumpDisplay();
    }

    static ::Window XWindowOf(HWND top)
    {
        SDL_Window* shown = ui::DisplayWindowOf(top);
        if (!shown) return 0;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return SDL_GetWindowWMInfo(shown, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
    }

    // Where the server has the window's top-left corner (asked of another
    // connection, as a person's tool would).
    static POINT ServerPlace(HWND top)
    {
        POINT p{-9999, -9999};
        ::Window child = 0;
        int x = 0, y = 0;
        if (::Window w = XWindowOf(top); w && XTranslateCoordinates(x_, w, DefaultRootWindow(x_), 0, 0, &x, &y, &child))
            p = POINT{x, y};
        return p;
    }

    // The frame's top edge the window manager reports, 0 without one.
    static long FrameTop(HWND top)
    {
        const Atom extents = XInternAtom(x_, "_NET_FRAME_EXTENTS", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long value = 0;
        if (::Window w = XWindowOf(top);
            w && XGetWindowProperty(x_, w, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                     Success &&
            data) {
            if (count == 4) value = reinterpret_cast<long*>(data)[2];
            XFree(data);
        }
        return value;
    }

    // Serves until the server has the window at the place, or 5 s went by.
    static POINT SettleAt(HWND top, POINT wanted)
    {
        POINT at{};
        for (int i = 0; i < 100; ++i) {
            Serve();
            XSync(x_, False);
            at = ServerPlace(top);
            if (at.x == wanted.x && at.y == wanted.y) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return at;
    }

    static inline Display* x_ = nullptr;
    static inline pid_t wm_ = 0;
    static inline std::string wmHome_;
    static inline bool started_ = false;
};

struct PlaceCase {
    const char* what;
    DWORD style;
    RECT asked;    // left, top, width, height
    POINT bare;    // where the window lands without a window manager
    POINT managed; // and under openbox (a frame's title bar stays on the screen)
};

TEST_F(PlaceX11, TopLevelWindowsOpenOnTheWorkArea)
{
    const PlaceCase cases[] = {
        {"a pop-up running below the screen", WS_POPUP, {0, 500, 600, 488}, {0, 280}, {0, 280}},
        {"a pop-up one row above and left of it", WS_POPUP, {-1, -1, 279, 210}, {0, 0}, {0, 0}},
        {"a captioned box above the screen", WS_POPUP | WS_CAPTION, {100, -85, 300, 120}, {100, 0}, {100, -1}},
        {"a pop-up parked out of sight", WS_POPUP, {1024, 748, 279, 210}, {1024, 748}, {1024, 748}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        HWND top = CreateWindowExA(0, "PlaceX11Top", c.what, c.style, c.asked.left, c.asked.top, c.asked.right,
                                   c.asked.bottom, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(top, nullptr);
        ShowWindow(top, SW_SHOWNOACTIVATE);
        POINT wanted = UnderWindowManager() ? c.managed : c.bare;
        if (wanted.x >= 1024) {
            // Out of sight: not mapped (a window manager would pull it into
            // the corner), and the tree keeps its place.
            for (int i = 0; i < 10; ++i) {
                Serve();
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            XWindowAttributes a{};
            const ::Window w = XWindowOf(top);
            EXPECT_TRUE(!w || (XGetWindowAttributes(x_, w, &a) && a.map_state != IsViewable));
            RECT tree{};
            GetWindowRect(top, &tree);
            EXPECT_EQ(tree.left, wanted.x);
            EXPECT_EQ(tree.top, wanted.y);
            DestroyWindow(top);
            Serve();
            continue;
        }
        if (wanted.y == -1) wanted.y = 0; // filled in below from the frame
        POINT at = SettleAt(top, wanted);
        if (UnderWindowManager() && (c.style & WS_CAPTION) == WS_CAPTION) {
            const long frame = FrameTop(top);
            EXPECT_GT(frame, 0) << "no frame for a captioned window";
            at = SettleAt(top, POINT{wanted.x, static_cast<LONG>(frame)});
            wanted.y = static_cast<LONG>(frame);
        }
        EXPECT_EQ(at.x, wanted.x);
        EXPECT_EQ(at.y, wanted.y);
        // The tree has the window where the server shows it: input maps there.
        RECT tree{};
        GetWindowRect(top, &tree);
        EXPECT_EQ(tree.left, wanted.x);
        EXPECT_EQ(tree.top, wanted.y);
        DestroyWindow(top);
        Serve();
    }
}

// Moved while hidden and sized after it was shown, the window stays where the
// tree has it: a reparenting window manager frames it before SDL2 reads the
// move's configure event, which SDL2 then reads against the frame and records
// as twice the place, and SDL2 moves a window to its record when it sizes it.
TEST_F(PlaceX11, AWindowMovedHiddenAndSizedLaterStaysAtItsPlace)
{
    HWND top = CreateWindowExA(0, "PlaceX11Top", "Lobby", WS_POPUP, 0, 0, 600, 488, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(top, nullptr);
    Serve();
    SetWindowPos(top, nullptr, 0, 220, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(top, SW_SHOWNOACTIVATE);
    // The window manager frames it meanwhile; then its events are taken.
    XSync(x_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < 10; ++i) {
        Serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    SetWindowPos(top, nullptr, 0, 0, 610, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int i = 0; i < 10; ++i) {
        Serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    const POINT at = SettleAt(top, POINT{0, 220});
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 220);
    RECT tree{};
    GetWindowRect(top, &tree);
    EXPECT_EQ(tree.top, 220);
    DestroyWindow(top);
    Serve();
}

// Where the server stacks a window among the root's children (its frame's
// place under a window manager), bottom first; -1 when not found.
int StackPlace(Display* x, ::Window w)
{
    ::Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    for (;;) {
        if (!XQueryTree(x, w, &root, &parent, &kids, &n)) return -1;
        if (kids) XFree(kids);
        if (parent == root) break;
        w = parent;
    }
    if (!XQueryTree(x, root, &root, &parent, &kids, &n)) return -1;
    int place = -1;
    for (unsigned i = 0; i < n; ++i)
        if (kids[i] == w) place = static_cast<int>(i);
    if (kids) XFree(kids);
    return place;
}

// A window the program brings to the top (the friends plug-in gives its open
// search window the focus again) comes above the window that covered it.
TEST_F(PlaceX11, AWindowBroughtToTheTopComesAboveOnTheScreen)
{
    HWND search = CreateWindowExA(0, "PlaceX11Top", "Find friends", WS_POPUP | WS_VISIBLE, 100, 300, 300, 160,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND strip = CreateWindowExA(0, "PlaceX11Top", "Buttons", WS_POPUP | WS_VISIBLE, 150, 400, 150, 85, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(search && strip);
    for (int i = 0; i < 10; ++i) {
        Serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_GT(StackPlace(x_, XWindowOf(strip)), StackPlace(x_, XWindowOf(search)));
    BringWindowToTop(search);
    bool above = false;
    for (int i = 0; i < 100 && !above; ++i) {
        Serve();
        XSync(x_, False);
        above = StackPlace(x_, XWindowOf(search)) > StackPlace(x_, XWindowOf(strip));
        if (!above) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_TRUE(above) << "the search window stays under the other";
    DestroyWindow(strip);
    DestroyWindow(search);
    Serve();
}

// A person double-clicks a window while another has the keys: the first
// press activates it and still reaches it (a window manager's focus click
// too), the second makes the double click, as on Windows.
TEST_F(PlaceX11, TheClickThatActivatesAWindowReachesIt)
{
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!xtst) GTEST_SKIP() << "needs libXtst";
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    auto motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
    ASSERT_TRUE(motion && button);
    WNDCLASSEXA wc{};
    wc.lpszClassName = "PlaceX11Counting";
    wc.lpfnWndProc = &CountingProc;
    RegisterClassExA(&wc);
    HWND clicked = CreateWindowExA(0, "PlaceX11Counting", "Rooms", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                   nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "PlaceX11Top", "Friends", WS_POPUP | WS_VISIBLE, 500, 100, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(clicked && other);
    auto serveFor = [](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            Serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    auto press = [&](int x, int y, bool twice) {
        motion(x_, -1, x, y, 0);
        XSync(x_, False);
        serveFor(80);
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            button(x_, 1, True, 0);
            XSync(x_, False);
            serveFor(40);
            button(x_, 1, False, 0);
            XSync(x_, False);
            serveFor(60);
        }
    };
    serveFor(400); // mapped (and framed) first
    press(600, 200, false); // the other window has the keys
    serveFor(300);
    g_presses = g_doubleClicks = 0;
    press(250, 200, true);
    serveFor(300);
    EXPECT_EQ(g_presses, 1);
    EXPECT_EQ(g_doubleClicks, 1);
    DestroyWindow(clicked);
    DestroyWindow(other);
    Serve();
}

} // namespace
