#include "ui/Display.h"

#include <SDL2/SDL.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ScreenPlace.h"
#include "gdi/DeviceContext.h"
#include "sync/Sync.h"
#include "ui/Controls.h"
#include "win/EventPump.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

namespace ui {

namespace {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool fresh = false;
};

struct Shown {
    SDL_Window* window = nullptr;
    bool borrowed = false; // the window layer's own SDL2 window of a class window
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int left = 0, top = 0;
    std::string title;
    HICON icon = nullptr; // the icon given to the desktop
    POINT lastMouse{0, 0}; // in the window's client area
    unsigned shapeVersion = ~0u; // the window's shape last given to the desktop
    int shapeWidth = 0, shapeHeight = 0;
    int opacity = 255;           // the opacity last given to the desktop
    bool placedInFrame = false;  // put back at its place once a window manager framed it
};

struct DisplayState {
    std::mutex lock;            // guards frames
    std::map<HWND, Frame> frames; // handed over by any UI thread
    std::map<HWND, Shown> shown;  // the display thread's alone
    std::vector<HWND> stacked;    // the shown windows bottom first, as last given to the server
    bool running = false;
    DWORD thread = 0;
    int connection = -1; // the display server's descriptor, once a shown window gave it
    WPARAM buttons = 0; // the mouse buttons held, as MK_ flags
    ui::FileDropSink dropSink = nullptr;
};

DisplayState& display()
{
    static DisplayState s;
    return s;
}

constexpr WPARAM kMiddleButton = 0x0010; // MK_MBUTTON

// Called on the painting thread: the frame is copied for the display thread.
void OnSurfaceChanged(HWND top, void*)
{
    Frame f;
    if (!gdi::CopyWindowPixels(top, &f.width, &f.height, &f.pixels)) return;
    f.fresh = true;
    DisplayState& s = display();
    DWORD thread = 0;
    {
        std::lock_guard lk(s.lock);
        s.frames[top] = std::move(f);
        thread = s.thread;
    }
    // The display's thread sleeps until something is there for it.
    if (thread && thread != GetCurrentThreadId()) win::WakeThread(thread);
}

// A borrowed window belongs to the window layer, which destroys it with its
// tree window: here it is only hidden.
void Drop(HWND h, Shown& w)
{
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window && !w.borrowed) SDL_DestroyWindow(w.window);
    if (w.window && w.borrowed && win::SdlWindowOf(h) == w.window && !win::IsDeviceWindow(h))
        SDL_HideWindow(w.window);
    w = Shown{};
}

void DropRenderer(Shown& w)
{
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    w.texture = nullptr;
    w.renderer = nullptr;
}

// A window with a shape (win::SetWindowRegion) is shown through a shaped SDL2
// window, made in place of the plain one the first time (SDL2 shapes only
// windows made shaped); a desktop that cannot shape windows shows the whole
// rectangle. The shape is given again when it or the size changes.
void ApplyShape(HWND h, Shown& shown, const RECT& r)
{
    const int w = r.right - r.left, ht = r.bottom - r.top;
    std::vector<RECT> region;
    unsigned version = 0;
    const bool has = win::GetWindowRegion(h, &region, &version);
    if (version == shown.shapeVersion && w == shown.shapeWidth && ht == shown.shapeHeight) return;
    shown.shapeVersion = version;
    shown.shapeWidth = w;
    shown.shapeHeight = ht;
    if (!has && !SDL_IsShapedWindow(shown.window)) return;
    if (!SDL_IsShapedWindow(shown.window)) {
        SDL_Window* shaped = SDL_CreateShapedWindow(shown.title.c_str(), r.left, r.top, w, ht,
                                                    SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
        if (!shaped) return;
        DropRenderer(shown);
        if (shown.borrowed) {
            if (void* old = win::ReplaceSdlWindow(h, shaped)) SDL_DestroyWindow(static_cast<SDL_Window*>(old));
        } else {
            SDL_DestroyWindow(shown.window);
        }
        shown.window = shaped;
        shown.title.clear(); // given to the new window below
        shown.icon = nullptr;
        shown.opacity = 255;
    }
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, w, ht, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask) return;
    SDL_FillRect(mask, nullptr, has ? 0u : 0xFFFFFFFFu);
    for (const RECT& part : region) {
        SDL_Rect cell{part.left, part.top, part.right - part.left, part.bottom - part.top};
        SDL_FillRect(mask, &cell, 0xFFFFFFFFu);
    }
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    SDL_SetWindowShape(shown.window, mask, &mode);
    SDL_FreeSurface(mask);
    // SDL2 makes a shaped window off the screen and moves it to its place
    // with its first shape, but never to a place with a 0 coordinate.
    SDL_SetWindowPosition(shown.window, r.left, r.top);
}

// SDL2 moves a window to its own record of the place when it sizes it; the
// record can be wrong under a reparenting window manager (ScreenPlace.h).
// Where the server has the window at the display's place, the record is
// made that place again first.
void KeepRecord(const Shown& shown)
{
    int x = 0, y = 0, rx = 0, ry = 0;
    if (!ui_detail::ServerPlace(shown.window, &x, &y) || x != shown.left || y != shown.top) return;
    SDL_GetWindowPosition(shown.window, &rx, &ry);
    if (rx != x || ry != y) SDL_SetWindowPosition(shown.window, x, y);
}

// The opacity of a layered window (SetLayeredWindowAttributes), else opaque.
int WindowOpacity(HWND h)
{
    BYTE alpha = 255;
    if (!GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr)) return 255;
    return alpha;
}

HWND TreeWindowOf(Uint32 sdlId, bool* borrowed = nullptr)
{
    for (auto& [h, w] : display().shown)
        if (w.window && SDL_GetWindowID(w.window) == sdlId) {
            if (borrowed) *borrowed = w.borrowed;
            return h;
        }
    return nullptr;
}


// UTF-8 text as the characters the tree takes (Latin-1 and ASCII; others are dropped).
void InjectText(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned cp = 0;
        int len = 1;
        if (*p < 0x80) cp = *p;
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; len = 2; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; len = 3; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; len = 4; }
        else { ++p; continue; }
        int i = 1;
        for (; i < len && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3F);
        p += i;
        if (i == len && cp < 0x100) win::InjectChar(cp);
    }
}

// The point of a mouse event in the window's client space. While the window
// is dragged by its caption, the server may not have moved it yet when the
// event was made: the pointer's place on the screen, asked of the server,
// gives the point where the tree has the window.
POINT EventPoint(HWND h, int x, int y)
{
    RECT r{};
    if (!win::InCaptionMove(h) || !GetWindowRect(h, &r)) return POINT{x, y};
    int screenX = 0, screenY = 0;
    SDL_GetGlobalMouseState(&screenX, &screenY);
    return POINT{screenX - r.left, screenY - r.top};
}

// A press on an enabled window brings it to the front and gives it the keys,
// as a click activates a window on Windows; the windows it owns stay above
// it. A server without a window manager gives a window the keys only when
// asked (SDL2 takes no keyboard focus from the pointer's place), so without
// this no key or text would reach any window.
void ComeForward(HWND h)
{
    if (!IsWindowEnabled(h)) return; // a modal box above it keeps the keys
    Shown& shown = display().shown[h];
    if (!shown.window || SDL_GetKeyboardFocus() == shown.window) return;
    SDL_RaiseWindow(shown.window);
    SDL_SetWindowInputFocus(shown.window);
    for (auto& [other, w] : display().shown)
        if (other != h && w.window && GetWindow(other, GW_OWNER) == h) SDL_RaiseWindow(w.window);
    // The tree's order follows, the owned windows above their owner (the
    // display keeps the server's order to the tree's, Restack).
    if (GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) return;
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (auto& [other, w] : display().shown)
        if (other != h && w.window && GetWindow(other, GW_OWNER) == h &&
            GetWindowThreadProcessId(other, nullptr) == GetCurrentThreadId())
            SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The server stacks the shown windows as the tree orders them: a window the
// program brings to the top (a dialog given the focus again, a window made
// topmost) comes above the others on the screen too. Only the windows from
// the lowest one whose place changed upwards are raised again.
void Restack(const std::vector<HWND>& visible)
{
    DisplayState& s = display();
    std::vector<HWND> order; // bottom first
    for (auto top = visible.rbegin(); top != visible.rend(); ++top)
        if (auto it = s.shown.find(*top); it != s.shown.end() && it->second.window) order.push_back(*top);
    if (order == s.stacked) return;
    size_t same = 0;
    while (same < order.size() && same < s.stacked.size() && order[same] == s.stacked[same]) ++same;
    // A window that only went away changes nothing below it.
    const bool onlyGone = same == order.size();
    s.stacked = order;
    if (onlyGone) return;
    // Stacking only: the keys stay where they are (a window manager gives
    // them to a window asked to be raised by SDL2).
    for (size_t i = same; i < order.size(); ++i)
        if (!ui_detail::RaiseWithoutActivating(s.shown[order[i]].window)) SDL_RaiseWindow(s.shown[order[i]].window);
}

void OnEvent(const SDL_Event& e, void*)
{
    DisplayState& s = display();
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (HWND h = TreeWindowOf(e.motion.windowID)) {
            const POINT at = EventPoint(h, e.motion.x, e.motion.y);
            s.shown[h].lastMouse = at;
            win::InjectMouse(h, WM_MOUSEMOVE, at.x, at.y, s.buttons);
        }
        break;
    case SDL_DROPFILE: {
        HWND h = e.drop.file ? TreeWindowOf(e.drop.windowID) : nullptr;
        if (h && s.dropSink) {
            POINT at = s.shown[h].lastMouse;
            ClientToScreen(h, &at);
            s.dropSink(at, e.drop.file);
        }
        SDL_free(e.drop.file);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HWND h = TreeWindowOf(e.button.windowID);
        if (!h) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        UINT message = 0;
        WPARAM flag = 0;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; flag = MK_LBUTTON; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; flag = MK_RBUTTON; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; flag = kMiddleButton; break;
        default: break;
        }
        if (!message) break;
        if (down) ComeForward(h);
        // SDL2 counts the presses of a multiple click: every second one is a
        // double click (DefWindowProcA gives it as a press to a window that
        // takes none).
        if (down && e.button.clicks >= 2 && e.button.clicks % 2 == 0) message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
        s.buttons = down ? (s.buttons | flag) : (s.buttons & ~flag);
        const POINT at = EventPoint(h, e.button.x, e.button.y);
        win::InjectMouse(h, message, at.x, at.y, s.buttons);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!TreeWindowOf(e.key.windowID)) break;
        if (const UINT vk = win::VirtualKeyOfSdl(e.key.keysym.sym)) win::InjectKey(vk, e.type == SDL_KEYDOWN);
        break;
    // The window layer turns the text and the close request of its own SDL2
    // windows into messages already.
    case SDL_TEXTINPUT: {
        bool borrowed = false;
        if (TreeWindowOf(e.text.windowID, &borrowed) && !borrowed) InjectText(e.text.text);
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            bool borrowed = false;
            HWND h = TreeWindowOf(e.window.windowID, &borrowed);
            if (h && !borrowed) PostMessageA(h, WM_CLOSE, 0, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
            // Once the display has placed a window, its moves on the server
            // are the person's (by the window manager's frame) or SDL2's
            // wrong record of it (ScreenPlace.h): the server's answer tells.
            HWND h = TreeWindowOf(e.window.windowID);
            auto it = h ? s.shown.find(h) : s.shown.end();
            if (it == s.shown.end() || !it->second.placedInFrame || win::InCaptionMove(h)) break;
            Shown& shown = it->second;
            int x = 0, y = 0;
            if (!ui_detail::ServerPlace(shown.window, &x, &y)) break;
            if (x == shown.left && y == shown.top) {
                // Where the tree has it: SDL2 is told again, so that it
                // does not move it to its wrong record later.
                if (e.window.data1 != x || e.window.data2 != y) SDL_SetWindowPosition(shown.window, x, y);
            } else if (e.window.data1 == x && e.window.data2 == y &&
                       GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) {
                // Moved by the person: the tree follows (a window of
                // another thread keeps the tree's place, the display's next
                // pump puts it back there).
                shown.left = x;
                shown.top = y;
                SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            // The server lost part of what the window showed (a menu or a
            // box above it went away): the last frame is shown again.
            if (HWND h = TreeWindowOf(e.window.windowID)) {
                std::lock_guard lk(s.lock);
                if (auto f = s.frames.find(h); f != s.frames.end()) f->second.fresh = true;
            }
        }
        break;
    default:
        break;
    }
}

// The display thread's wait source: the display is pumped each time the
// thread would sleep, and the thread then sleeps until the server sends
// something (its connection is readable), a message or a frame comes, or a
// timer is due. SDL2 reads the server's events only when asked: what it read
// while the pump talked to the server waits in its queue, so the thread goes
// round again at once while any is there.
void TakeDisplayEvents(void*, int* descriptor, DWORD* longest)
{
    DisplayState& s = display();
    PumpDisplay();
    SDL_PumpEvents(); // also sends the pump's requests on to the server
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        *longest = 0;
        return;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0)) return; // nothing comes from outside
    if (s.connection < 0)
        for (auto& [h, shown] : s.shown)
            if (shown.window && (s.connection = ui_detail::ServerConnection(shown.window)) >= 0) break;
    *descriptor = s.connection;
    // Another driver's events cannot be waited for here: it is polled as
    // often as the window layer looks at a busy thread's events. Before the
    // X server has a window of ours it has nothing to tell.
    const bool x11 = driver && strcasecmp(driver, "x11") == 0;
    if (s.connection < 0 && !(x11 && s.shown.empty())) *longest = win::kWaitSourceMaxGapMs;
}

// The visible top-level windows of the tree, of every thread, but those a
// device presents into itself (the game's). SDL2 gives every window of some
// drivers (X11) the OpenGL flag, so the flag tells nothing.
std::vector<HWND> VisibleTopLevels()
{
    std::vector<HWND> out;
    for (HWND h = FindWindowExA(nullptr, nullptr, nullptr, nullptr); h;
         h = FindWindowExA(nullptr, h, nullptr, nullptr))
        if (IsWindowVisible(h) && !win::IsDeviceWindow(h)) out.push_back(h);
    return out;
}

} // namespace

bool DisplayIsSeen()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !(driver && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0));
}

bool WindowOpacityShown()
{
    DisplayState& s = display();
    return s.running && DisplayIsSeen();
}

bool StartDisplay()
{
    DisplayState& s = display();
    if (s.running) return s.thread == GetCurrentThreadId();
    // The display runs where SDL2's video runs, and nowhere else.
    if (!win::VideoAvailable() || !win::OnVideoThread()) return false;
    // The software renderer draws into the system's own framebuffer (shared
    // memory on X11), not into SDL2's GL-drawn texture: a GL context a window
    // costs much, and one of SDL2's beside the game's EGL one fails on some
    // servers. The environment can still ask for acceleration.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    s.running = true;
    s.thread = GetCurrentThreadId();
    gdi::SetSurfaceChanged(&OnSurfaceChanged, nullptr);
    win::AddEventWatch(&OnEvent, nullptr);
    win::SetWaitSource(&TakeDisplayEvents, nullptr);
    return true;
}

void PumpDisplay()
{
    DisplayState& s = display();
    if (!s.running || s.thread != GetCurrentThreadId()) return;
    win::PumpWindowEvents(); // input first: it goes to the windows shown so far
    win::ShowCurrentCursor(); // a cursor set by another thread

    const std::vector<HWND> visible = VisibleTopLevels();
    for (auto it = s.shown.begin(); it != s.shown.end();) {
        if (std::find(visible.begin(), visible.end(), it->first) == visible.end()) {
            Drop(it->first, it->second);
            it = s.shown.erase(it);
        } else {
            ++it;
        }
    }
    // Bottom first: a window the server maps later lies above, so the tree's
    // order (topmost first) holds on the screen too, an owned dialog over its
    // owner.
    for (auto top = visible.rbegin(); top != visible.rend(); ++top) {
        HWND h = *top;
        RECT r{};
        GetWindowRect(h, &r);
        const int w = r.right - r.left, ht = r.bottom - r.top;
        // A window parked wholly off the screen (a dialog out of sight while
        // it logs in by itself) is not mapped: a window manager would pull it
        // into a corner of the screen.
        const bool outOfSight = r.right <= 0 || r.bottom <= 0 || r.left >= GetSystemMetrics(SM_CXSCREEN) ||
                                r.top >= GetSystemMetrics(SM_CYSCREEN);
        if (w <= 0 || ht <= 0 || outOfSight) {
            // A window sized to nothing shows nothing (the server cannot map
            // a window of no size; its SDL2 window would keep its old one).
            if (auto it = s.shown.find(h); it != s.shown.end()) {
                Drop(h, it->second);
                s.shown.erase(it);
            } else if (auto* own = static_cast<SDL_Window*>(win::SdlWindowOf(h));
                       own && !win::IsDeviceWindow(h) && (SDL_GetWindowFlags(own) & SDL_WINDOW_SHOWN)) {
                SDL_HideWindow(own);
            }
            continue;
        }
        Shown& shown = s.shown[h];
        if (!shown.window) {
            // A class window has its SDL2 window from the window layer already.
            if (auto* own = static_cast<SDL_Window*>(win::SdlWindowOf(h))) {
                shown.window = own;
                shown.borrowed = true;
                shown.left = r.left; // made at the tree's place
                shown.top = r.top;
                shown.placedInFrame = (SDL_GetWindowFlags(own) & SDL_WINDOW_BORDERLESS) != 0;
                SDL_ShowWindow(own);
            }
        }
        if (!shown.window) {
            char title[256] = {};
            GetWindowTextA(h, title, sizeof title);
            const bool framed = win::FramedByDesktop(static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)));
            shown.window = SDL_CreateWindow(title, r.left, r.top, w, ht,
                                            SDL_WINDOW_SHOWN | (framed ? 0u : Uint32(SDL_WINDOW_BORDERLESS)));
            if (!shown.window) continue;
            shown.title = title;
            shown.left = r.left;
            shown.top = r.top;
            shown.placedInFrame = !framed; // no frame, no window manager's gravity to undo
        } else if (shown.width != w || shown.height != ht) {
            KeepRecord(shown);
            SDL_SetWindowSize(shown.window, w, ht);
        }
        ApplyShape(h, shown, r);
        if (const int opacity = WindowOpacity(h); opacity != shown.opacity) {
            shown.opacity = opacity;
            SDL_SetWindowOpacity(shown.window, static_cast<float>(opacity) / 255.0f);
        }
        // The desktop's taskbar and title bar show the window's icon.
        if (HICON icon = win::WindowIcon(h); icon != shown.icon) {
            shown.icon = icon;
            int iw = 0, ih = 0;
            if (const uint32_t* px = win::IconPixels(icon, &iw, &ih)) {
                if (SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
                        const_cast<uint32_t*>(px), iw, ih, 32, iw * 4, SDL_PIXELFORMAT_ARGB8888)) {
                    SDL_SetWindowIcon(shown.window, picture);
                    SDL_FreeSurface(picture);
                }
            }
        }
        // The title follows the window's text (a dialog sets it after it is made).
        char text[256] = {};
        GetWindowTextA(h, text, sizeof text);
        if (shown.title != text) {
            SDL_SetWindowTitle(shown.window, text);
            shown.title = text;
        }
        // A borrowed window moved by another thread (the window layer moves
        // its SDL2 window only on this one) follows here too: else the
        // server keeps it where it was, over or beside the tree's place,
        // and the windows it uncovered in the tree stay covered on the screen.
        if (shown.left != r.left || shown.top != r.top) {
            SDL_SetWindowPosition(shown.window, r.left, r.top);
            shown.left = r.left;
            shown.top = r.top;
        }
        // A window manager puts a new window's frame, not the window, at the
        // place asked (its gravity): once the frame's size is known the
        // window goes back to the tree's place, where its input is mapped.
        // Once only: later the person may move it by its frame.
        if (!shown.placedInFrame) {
            int top = 0, left = 0, bottom = 0, right = 0;
            if (SDL_GetWindowBordersSize(shown.window, &top, &left, &bottom, &right) == 0 && (top > 0 || left > 0)) {
                shown.placedInFrame = true;
                // The frame too stays on the work area (its title bar is how
                // the person moves the window): the tree follows the window.
                int x = r.left, y = r.top;
                RECT area;
                if (win::ScreenWorkArea(&area)) {
                    x = std::max<int>(area.left + left, std::min<int>(x, area.right - right - w));
                    y = std::max<int>(area.top + top, std::min<int>(y, area.bottom - bottom - ht));
                }
                if ((x != r.left || y != r.top) && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) {
                    SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                    shown.left = x;
                    shown.top = y;
                } else {
                    x = r.left;
                    y = r.top;
                }
                SDL_SetWindowPosition(shown.window, x, y);
            }
        }
        if (!shown.renderer) {
            shown.renderer = SDL_CreateRenderer(shown.window, -1, SDL_RENDERER_SOFTWARE);
            // Whatever was painted before the window was shown is shown too.
            OnSurfaceChanged(h, nullptr);
        }
        if (!shown.renderer) continue;
        if (!shown.texture || shown.width != w || shown.height != ht) {
            if (shown.texture) SDL_DestroyTexture(shown.texture);
            shown.texture =
                SDL_CreateTexture(shown.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, ht);
            shown.width = w;
            shown.height = ht;
        }
        Frame frame;
        {
            std::lock_guard lk(s.lock);
            auto f = s.frames.find(h);
            if (f == s.frames.end() || !f->second.fresh) continue;
            f->second.fresh = false;
            frame = f->second;
        }
        if (!shown.texture || frame.width != w || frame.height != ht) continue;
        SDL_UpdateTexture(shown.texture, nullptr, frame.pixels.data(), w * 4);
        SDL_RenderClear(shown.renderer);
        SDL_RenderCopy(shown.renderer, shown.texture, nullptr, nullptr);
        SDL_RenderPresent(shown.renderer);
    }
    Restack(visible);
    std::lock_guard lk(s.lock);
    for (auto it = s.frames.begin(); it != s.frames.end();)
        it = IsWindow(it->first) ? std::next(it) : s.frames.erase(it);
}

void StopDisplay()
{
    DisplayState& s = display();
    if (!s.running || s.thread != GetCurrentThreadId()) return;
    gdi::SetSurfaceChanged(nullptr, nullptr);
    win::RemoveEventWatch(&OnEvent, nullptr);
    win::SetWaitSource(nullptr, nullptr);
    s.connection = -1;
    for (auto& [h, w] : s.shown) Drop(h, w);
    s.shown.clear();
    s.stacked.clear();
    std::lock_guard lk(s.lock);
    s.frames.clear();
    s.running = false;
}

SDL_Window* DisplayWindowOf(HWND top)
{
    DisplayState& s = display();
    auto it = s.shown.find(top);
    return it == s.shown.end() ? nullptr : it->second.window;
}

HICON DisplayIconOf(HWND top)
{
    DisplayState& s = display();
    auto it = s.shown.find(top);
    return it == s.shown.end() ? nullptr : it->second.icon;
}

void SetFileDropSink(FileDropSink sink) { display().dropSink = sink; }

} // namespace ui
