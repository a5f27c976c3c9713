#include "win/EventPump.h"

#include "WinState.h"
#include "WindowSdl.h"
#include "sync/Sync.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
std::atomic<bool> g_pointerSeen{false};
} // namespace

namespace {

volatile std::sig_atomic_t g_quitSignal = 0;

extern "C" void OnQuitSignal(int)
{
    g_quitSignal = 1;
    win_detail::WakeMainFromSignal();
}

std::atomic<TIMERPROC> g_quitProc{nullptr};
std::atomic<DWORD> g_quitProcThread{0};

struct SdlState {
    std::mutex lock;
    bool tried = false;
    bool video = false;
    std::string startError; // SDL2's words when a named display did not start
    std::atomic<DWORD> videoThread{0}; // the thread that started video: every SDL2 video call is made there
    std::unordered_map<HWND, SDL_Window*> byWindow;
    std::vector<HWND> deviceWindows;
    std::vector<std::pair<win::EventWatch, void*>> watches;
    bool workAreaKnown = false;
    int reservedBottom = 0; // ReserveScreenBottom
    RECT workArea{};
    Uint32 workAreaRead = 0; // SDL_GetTicks of the last reading
};

SdlState& sdl()
{
    static SdlState s;
    return s;
}

bool DisplayNamed()
{
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

// UTF-8 text input as Windows-1252 bytes; characters outside it are dropped.
void PostText(HWND window, const char* text)
{
    static const char16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp;
        int len;
        if (*p < 0x80) { cp = *p; len = 1; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; len = 2; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; len = 3; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; len = 4; }
        else { ++p; continue; }
        int i = 1;
        for (; i < len && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3F);
        p += i;
        if (i < len) continue;
        int byte = -1;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) byte = static_cast<int>(cp);
        else
            for (int k = 0; k < 32; ++k)
                if (k80[k] && k80[k] == cp) byte = 0x80 + k;
        if (byte >= 0) win_detail::PostKeyInput(window, WM_CHAR, static_cast<WPARAM>(byte), 1);
    }
}

// The first display's usable bounds, where a person sees them (on the video
// thread, with the video started).
bool ReadWorkArea(RECT* area)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0) return false;
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return false;
    *area = RECT{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

std::atomic<HWND> g_keyWindow{nullptr};

void Translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A watch (the display's) may have given the key to a window already
        // (one that finds the focus when it is taken: InjectKey). The pump's
        // own key window (a game's) takes its keys whatever has the focus.
        bool posted = win_detail::TakeKeyPosted();
        if (HWND h = win_sdl::WindowOfId(e.key.windowID); h && h == g_keyWindow.load())
            if (const UINT vk = win::VirtualKeyOfSdl(e.key.keysym.sym))
                posted = PostMessageA(h, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk,
                                      e.key.repeat ? 0x40000000 : 0) ||
                         posted;
        // A modifier that reaches a window as its message sets the keys'
        // state when that message is taken, in its order among the keys
        // (set here, a Ctrl+V taken with its release in one pump lost its
        // Ctrl); one no window takes sets it here, whichever window has the keys.
        if (posted) break;
        switch (e.key.keysym.sym) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: win::SetKeyDown(0x10, e.type == SDL_KEYDOWN); break;
        case SDLK_LCTRL:
        case SDLK_RCTRL: win::SetKeyDown(0x11, e.type == SDL_KEYDOWN); break;
        case SDLK_LALT:
        case SDLK_RALT: win::SetKeyDown(0x12, e.type == SDL_KEYDOWN); break;
        default: break;
        }
        break;
    }
    case SDL_QUIT:
        PostQuitMessage(0);
        break;
    case SDL_WINDOWEVENT: {
        HWND h = win_sdl::WindowOfId(e.window.windowID);
        if (!h) break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostMessageA(h, WM_SETFOCUS, 0, 0);
            PostMessageA(h, WM_ACTIVATEAPP, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostMessageA(h, WM_KILLFOCUS, 0, 0);
            PostMessageA(h, WM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            PostMessageA(h, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window takes the size the person (or the window manager)
            // gave it; SetWindowPos sends WM_SIZE when the size changed.
            if (e.window.data1 > 0 && e.window.data2 > 0)
                SetWindowPos(h, nullptr, 0, 0, e.window.data1, e.window.data2,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            SendMessageA(h, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: {
            RECT r{};
            GetClientRect(h, &r);
            const LONG cx = r.right - r.left, cy = r.bottom - r.top;
            const WPARAM kind = e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessageA(h, WM_SIZE, kind, static_cast<LPARAM>((cx & 0xFFFF) | ((cy & 0xFFFF) << 16)));
            break;
        }
        default:
            break;
        }
        break;
    }
    case SDL_TEXTINPUT:
        // Characters go to the focus window when it lies in the window typed
        // into (a dialog's edit box), as Windows posts them; the focus is the
        // one the thread has when it takes them (PostKeyInput).
        if (HWND h = win_sdl::WindowOfId(e.text.windowID)) {
            HWND focus = GetFocus();
            PostText(focus && GetAncestor(focus, GA_ROOT) == h ? focus : h, e.text.text);
        }
        break;
    default:
        break;
    }
}

} // namespace

namespace win_sdl {

void Attach(HWND window, SDL_Window* w)
{
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    s.byWindow[window] = w;
}

bool WorkArea(RECT* area)
{
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    if (!s.workAreaKnown) return false;
    *area = s.workArea;
    area->bottom = std::max(area->top + 1, area->bottom - s.reservedBottom);
    return true;
}

void RefreshWorkArea()
{
    if (!OnVideoThread()) return;
    RECT area{};
    const bool got = ReadWorkArea(&area);
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    s.workAreaKnown = got;
    if (got) s.workArea = area;
    s.workAreaRead = SDL_GetTicks();
}

void Moved(HWND window, int x, int y)
{
    if (!OnVideoThread()) return;
    if (auto* w = static_cast<SDL_Window*>(win::SdlWindowOf(window))) SDL_SetWindowPosition(w, x, y);
}

HWND WindowOfId(unsigned int id)
{
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    for (auto& [h, w] : s.byWindow)
        if (SDL_GetWindowID(w) == id) return h;
    return nullptr;
}

bool OnVideoThread()
{
    SdlState& s = sdl();
    return s.videoThread.load() != 0 && s.videoThread.load() == GetCurrentThreadId();
}

bool VideoHere()
{
    return win::VideoAvailable() && OnVideoThread();
}

void DropDeadWindows()
{
    if (!OnVideoThread()) return; // the video thread's next pump drops them
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    for (auto it = s.byWindow.begin(); it != s.byWindow.end();) {
        if (!IsWindow(it->first)) {
            SDL_DestroyWindow(it->second);
            it = s.byWindow.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace win_sdl

namespace win {

namespace {
std::atomic<bool> g_quitSignalsByProgram{false};
} // namespace

void InstallQuitSignalHandlers()
{
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool QuitSignalPending()
{
    return g_quitSignal != 0;
}

void LeaveQuitSignalsToProgram(bool program)
{
    g_quitSignalsByProgram = program;
}

void SetQuitSignalProc(TIMERPROC proc)
{
    g_quitProcThread = GetCurrentThreadId();
    g_quitProc = proc;
}

bool TakeQuitSignal()
{
    if (!g_quitSignal) return false;
    g_quitSignal = 0;
    return true;
}

namespace {
// SDL keeps data per thread (its error text) that it frees only when asked:
// every thread that asks for video asks SDL to let its data go at its end.
struct SdlThreadData {
    ~SdlThreadData() { SDL_TLSCleanup(); }
};
} // namespace

bool VideoAvailable()
{
    thread_local SdlThreadData cleanup;
    (void)cleanup;
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    // Only the process's main thread starts the video (and is then its
    // thread): asked first from another thread, the answer is no for now.
    if (!s.tried && gettid() != getpid()) return false;
    if (!s.tried) {
        s.tried = true;
        // Signals stay ours (InstallQuitSignalHandlers), not SDL's.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The click that activates a window reaches it, as on Windows: SDL2
        // drops a press that comes with the focus a window manager gives
        // for it (a double click's first press, a button's only one).
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (DisplayNamed()) {
            // Our own SDL calls stay on this one thread, but libraries may
            // reach the X server from theirs (Mesa's EGL, a plug-in's): Xlib
            // must know threads exist before its first call, which SDL's
            // start is. Xlib is loaded only where a display is named.
            if (void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL)) {
                if (auto init = reinterpret_cast<int (*)()>(dlsym(x11, "XInitThreads"))) init();
            }
            if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
                s.video = true;
                s.videoThread = GetCurrentThreadId();
            } else {
                const char* why = SDL_GetError();
                s.startError = why && *why ? why : "the video subsystem did not start";
            }
        }
        if (s.video) {
            s.workAreaKnown = ReadWorkArea(&s.workArea);
            s.workAreaRead = SDL_GetTicks();
        }
    }
    return s.video;
}

bool OnVideoThread()
{
    return win_sdl::OnVideoThread();
}

std::string VideoStartError()
{
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    return s.startError;
}

bool VideoStarted()
{
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    return s.tried && s.video;
}

void* SdlWindowOf(HWND window)
{
    if (!window) return nullptr;
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    auto it = s.byWindow.find(window);
    return it == s.byWindow.end() ? nullptr : it->second;
}

void* ReplaceSdlWindow(HWND window, void* replacement)
{
    if (!window || !replacement) return nullptr;
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    auto it = s.byWindow.find(window);
    if (it == s.byWindow.end()) return nullptr;
    void* old = it->second;
    it->second = static_cast<SDL_Window*>(replacement);
    return old;
}

void MarkDeviceWindow(HWND window)
{
    if (!window) return;
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    std::erase_if(s.deviceWindows, [](HWND h) { return !IsWindow(h); });
    if (std::find(s.deviceWindows.begin(), s.deviceWindows.end(), window) == s.deviceWindows.end())
        s.deviceWindows.push_back(window);
}

bool IsDeviceWindow(HWND window)
{
    if (!window || !IsWindow(window)) return false;
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    return std::find(s.deviceWindows.begin(), s.deviceWindows.end(), window) != s.deviceWindows.end();
}

void AddEventWatch(EventWatch watch, void* user)
{
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    s.watches.emplace_back(watch, user);
}

void RemoveEventWatch(EventWatch watch, void* user)
{
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    auto& w = s.watches;
    w.erase(std::remove(w.begin(), w.end(), std::make_pair(watch, user)), w.end());
}

void PostKeyMessages(HWND window) { g_keyWindow = window; }

bool FramedByDesktop(DWORD style)
{
    return !(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION;
}

bool ScreenWorkArea(RECT* area)
{
    return area && win_sdl::WorkArea(area);
}

void ReserveScreenBottom(int height)
{
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    s.reservedBottom = std::max(s.reservedBottom, height);
}

UINT VirtualKeyOfSdl(int32_t k)
{
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(0x70 + (k - SDLK_F1));
    switch (k) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_LALT:
    case SDLK_RALT: return 0x12;
    default: return 0;
    }
}

void PumpWindowEvents()
{
    if (g_quitSignal && !g_quitSignalsByProgram) {
        g_quitSignal = 0;
        PostQuitMessage(0);
    }
    win_sdl::DropDeadWindows();
    // Events are taken on the video thread only: SDL2 reads them from Xlib.
    if (!win_sdl::OnVideoThread()) return;
    // A window manager or a panel may change the work area at any time; it
    // is read again once a second.
    Uint32 read = 0;
    {
        SdlState& s = sdl();
        std::lock_guard lk(s.lock);
        read = s.workAreaRead;
    }
    if (SDL_GetTicks() - read >= 1000) win_sdl::RefreshWorkArea();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        win_detail::TakeKeyPosted(); // a note of this event's watches only
        std::vector<std::pair<EventWatch, void*>> watches;
        {
            SdlState& s = sdl();
            std::lock_guard lk(s.lock);
            watches = s.watches;
        }
        for (auto& [fn, user] : watches) fn(e, user);
        if (e.type == SDL_MOUSEMOTION) g_pointerSeen.store(true);
        Translate(e);
    }
}

} // namespace win

namespace win_detail {
TIMERPROC QuitSignalProcDue(DWORD threadId)
{
    if (!g_quitSignal || !win::g_quitSignalsByProgram.load() || g_quitProcThread.load() != threadId) return nullptr;
    return g_quitProc.load();
}
} // namespace win_detail

namespace win_sdl {
bool PointerSeen() { return g_pointerSeen.load(); }
} // namespace win_sdl
