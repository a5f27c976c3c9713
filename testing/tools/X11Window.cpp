// What a person sees of a program on an X server, read back for tests:
//   corvane_x11_window list
//   corvane_x11_window wait TITLE SECONDS            a mapped window with the title
//   corvane_x11_window compare TITLE GOLDEN TOL SECONDS
//   corvane_x11_window click TITLE X Y               left button at (X, Y) of it
//   corvane_x11_window snap TITLE FILE               its picture as a PNG ("" the screen)
// compare reads the window's pixels from the server until they match the
// golden PNG (each channel within TOL) or the time is up; then it writes the
// last picture as "<name>.actual.png" in the working folder (with
// CORVANE_UPDATE_GOLDEN=1 the golden file is replaced instead). Exit 0 on
// success, 1 on failure, 2 on a wrong call.
// GoogleTest (through the golden images) first: Xlib's macros (None, Bool)
// would spoil its names.
#include "GoldenImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Found {
    Window window = 0;
    int width = 0, height = 0;
};

std::string NameOf(Display* d, Window w)
{
    char* name = nullptr;
    std::string out;
    if (XFetchName(d, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
}

// The windows under the root, depth first (SDL2's windows are the root's
// children on a server without a window manager).
void Walk(Display* d, Window w, std::vector<Window>& out)
{
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return;
    for (unsigned i = 0; i < n; ++i) {
        out.push_back(kids[i]);
        Walk(d, kids[i], out);
    }
    if (kids) XFree(kids);
}

// TITLE may end in "@WxH": then the window has that size too (several
// windows of a program may carry its name).
Found FindMapped(Display* d, const std::string& wanted)
{
    std::string title = wanted;
    int width = -1, height = -1;
    if (const size_t at = wanted.rfind('@');
        at != std::string::npos && std::sscanf(wanted.c_str() + at + 1, "%dx%d", &width, &height) == 2)
        title = wanted.substr(0, at);
    std::vector<Window> all;
    Walk(d, DefaultRootWindow(d), all);
    for (Window w : all) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) continue;
        if (width >= 0 && (a.width != width || a.height != height)) continue;
        if (NameOf(d, w) == title) return {w, a.width, a.height};
    }
    return {};
}

// The window as it is on the screen: read from the root window, so that a
// window partly off the screen (which XGetImage refuses) reads too, its part
// outside the screen black.
bool Grab(Display* d, const Found& f, testsupport::Image* image)
{
    const Window root = DefaultRootWindow(d);
    XWindowAttributes ra;
    int rx = 0, ry = 0;
    Window child = 0;
    if (!XGetWindowAttributes(d, root, &ra) || !XTranslateCoordinates(d, f.window, root, 0, 0, &rx, &ry, &child))
        return false;
    const int x0 = std::max(rx, 0), y0 = std::max(ry, 0);
    const int x1 = std::min(rx + f.width, ra.width), y1 = std::min(ry + f.height, ra.height);
    image->width = uint32_t(f.width);
    image->height = uint32_t(f.height);
    image->rgba.assign(size_t(f.width) * size_t(f.height) * 4, 0);
    for (size_t i = 3; i < image->rgba.size(); i += 4) image->rgba[i] = 255;
    if (x1 <= x0 || y1 <= y0) return true;
    XImage* x = XGetImage(d, root, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (!x) return false;
    for (int y = y0; y < y1; ++y)
        for (int px = x0; px < x1; ++px) {
            const unsigned long p = XGetPixel(x, px - x0, y - y0);
            uint8_t* o = &image->rgba[(size_t(y - ry) * size_t(f.width) + size_t(px - rx)) * 4];
            o[0] = uint8_t((p & x->red_mask) >> __builtin_ctzl(x->red_mask));
            o[1] = uint8_t((p & x->green_mask) >> __builtin_ctzl(x->green_mask));
            o[2] = uint8_t((p & x->blue_mask) >> __builtin_ctzl(x->blue_mask));
        }
    XDestroyImage(x);
    return true;
}

using Clock = std::chrono::steady_clock;

Found WaitMapped(Display* d, const std::string& title, double seconds)
{
    const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    for (;;) {
        Found f = FindMapped(d, title);
        if (f.window || Clock::now() >= until) return f;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: corvane_x11_window list | wait TITLE SECONDS | compare TITLE GOLDEN TOLERANCE "
                         "SECONDS | click TITLE X Y | snap TITLE FILE\n");
    return 2;
}

// A window may close while it is being looked at (a tooltip, a closing
// dialog): the call that names it fails and the window counts as gone,
// rather than Xlib's default handler ending the program.
int IgnoreVanishedWindows(Display* d, XErrorEvent* e)
{
    if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) return 0;
    char text[256] = {};
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "corvane_x11_window: X error %s (request %d)\n", text, e->request_code);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "corvane_x11_window: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreVanishedWindows);
    int result = 1;
    if (command == "list" && argc == 2) {
        std::vector<Window> all;
        Walk(d, DefaultRootWindow(d), all);
        for (Window w : all) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, w, &a)) continue;
            std::printf("0x%lx %s %dx%d+%d+%d \"%s\"\n", w, a.map_state == IsViewable ? "mapped" : "unmapped", a.width,
                        a.height, a.x, a.y, NameOf(d, w).c_str());
        }
        result = 0;
    } else if (command == "wait" && argc == 4) {
        const Found f = WaitMapped(d, argv[2], std::atof(argv[3]));
        if (f.window) std::printf("0x%lx %dx%d\n", f.window, f.width, f.height);
        else std::fprintf(stderr, "corvane_x11_window: no mapped window \"%s\"\n", argv[2]);
        result = f.window ? 0 : 1;
    } else if (command == "compare" && argc == 6) {
        const std::string golden = argv[3];
        const int tolerance = std::atoi(argv[4]);
        const auto until = Clock::now() + std::chrono::milliseconds(int(std::atof(argv[5]) * 1000));
        testsupport::Image expected, actual;
        const bool haveGolden = testsupport::ReadPng(golden, &expected);
        const char* update = std::getenv("CORVANE_UPDATE_GOLDEN");
        const bool updating = update && std::string(update) == "1";
        bool grabbed = false;
        // The window is painted after it is mapped: wait for a match, or the time.
        while (!updating && haveGolden && Clock::now() < until) {
            const Found f = FindMapped(d, argv[2]);
            if (f.window && Grab(d, f, &actual)) {
                grabbed = true;
                const auto diff = testsupport::CompareImages(expected, actual, tolerance);
                if (diff.sameSize && diff.pixels == 0) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (updating || !haveGolden || !grabbed) {
            // Settled first, so that an updated golden holds the painted window.
            std::this_thread::sleep_for(std::chrono::milliseconds(updating ? 1000 : 0));
            const Found f = WaitMapped(d, argv[2], std::atof(argv[5]));
            grabbed = f.window && Grab(d, f, &actual);
        }
        if (!grabbed) {
            std::fprintf(stderr, "corvane_x11_window: no mapped window \"%s\" to read\n", argv[2]);
        } else {
            const ::testing::AssertionResult r = testsupport::MatchesGolden(actual, golden, tolerance);
            if (!r) std::fprintf(stderr, "corvane_x11_window: %s\n", r.message());
            result = r ? 0 : 1;
        }
    } else if (command == "snap" && argc == 4) {
        Found f = FindMapped(d, argv[2]);
        if (!*argv[2]) {
            XWindowAttributes a;
            XGetWindowAttributes(d, DefaultRootWindow(d), &a);
            f = {DefaultRootWindow(d), a.width, a.height};
        }
        testsupport::Image image;
        std::string error;
        result = f.window && Grab(d, f, &image) && testsupport::WritePng(argv[3], image, &error) ? 0 : 1;
        if (result) std::fprintf(stderr, "corvane_x11_window: cannot snap \"%s\" %s\n", argv[2], error.c_str());
    } else if (command == "click" && argc == 5) {
        const Found f = FindMapped(d, argv[2]);
        if (!f.window) {
            std::fprintf(stderr, "corvane_x11_window: no mapped window \"%s\"\n", argv[2]);
        } else {
            const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
            // The pointer really moves there (the program sees it enter and
            // move); the press and release are sent, as Xvfb has no input device.
            XWarpPointer(d, None, f.window, 0, 0, 0, 0, x, y);
            XSync(d, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (int type : {ButtonPress, ButtonRelease}) {
                XEvent e{};
                e.xbutton.type = type;
                e.xbutton.display = d;
                e.xbutton.window = f.window;
                e.xbutton.root = DefaultRootWindow(d);
                e.xbutton.x = x;
                e.xbutton.y = y;
                e.xbutton.same_screen = True;
                e.xbutton.button = Button1;
                e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
                XSendEvent(d, f.window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
                XSync(d, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            result = 0;
        }
    } else {
        result = Usage();
    }
    XCloseDisplay(d);
    return result;
}
