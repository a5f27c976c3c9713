#include "win/EventPump.h"

#include "WindowSdl.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

volatile std::sig_atomic_t g_quitSignal = 0;

extern "C" void OnQuitSignal(int)
{
    g_quitSignal = 1;
}

struct SdlState {
    std::mutex lock;
    bool tried = false;
    bool video = false;
    std::unordered_map<HWND, SDL_Window*> byWindow;
    std::vector<std::pair<win::EventWatch, void*>> watches;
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
        if (byte >= 0) PostMessageA(window, WM_CHAR, static_cast<WPARAM>(byte), 1);
    }
}

void Translate(const SDL_Event& e)
{
    switch (e.type) {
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
        if (HWND h = win_sdl::WindowOfId(e.text.windowID)) PostText(h, e.text.text);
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

HWND WindowOfId(unsigned int id)
{
    SdlState& s = sdl();
    std::lock_guard lk(s.lock);
    for (auto& [h, w] : s.byWindow)
        if (SDL_GetWindowID(w) == id) return h;
    return nullptr;
}

void DropDeadWindows()
{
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
    if (!s.tried) {
        s.tried = true;
        // Signals stay ours (InstallQuitSignalHandlers), not SDL's.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (DisplayNamed() && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) s.video = true;
    }
    return s.video;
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

void PumpWindowEvents()
{
    if (g_quitSignal) {
        g_quitSignal = 0;
        PostQuitMessage(0);
    }
    win_sdl::DropDeadWindows();
    if (!sdl().video) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        std::vector<std::pair<EventWatch, void*>> watches;
        {
            SdlState& s = sdl();
            std::lock_guard lk(s.lock);
            watches = s.watches;
        }
        for (auto& [fn, user] : watches) fn(e, user);
        Translate(e);
    }
}

} // namespace win
