#include "win/WindowClass.h"

#include "core/PathMapper.h"
#include "win/EventPump.h"
#include "WindowSdl.h"
#include "WinState.h"
#include "win/WindowTree.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

struct ClassTable {
    std::mutex lock;
    std::map<std::string, WNDCLASSEXA> classes;
    std::map<std::string, std::string> names; // class names kept alive for lpszClassName
    ATOM nextAtom = 0xC000;
    HWND foreground = nullptr;
    HCURSOR cursor = nullptr;
    POINT cursorPos;
    win::PointerWarp warps;
};

ClassTable& table()
{
    static ClassTable t;
    return t;
}

std::string Lower(const char* s)
{
    std::string out(s ? s : "");
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Tokens for resources: any non-null value that callers only hand back.
template <class H>
H Token(uintptr_t n)
{
    return reinterpret_cast<H>(n);
}

} // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName) return 0;
    if (!IS_INTRESOURCE(wc->lpszClassName) && !*wc->lpszClassName) return 0;
    if (IS_INTRESOURCE(wc->lpszClassName)) return 0;
    ClassTable& t = table();
    std::lock_guard lk(t.lock);
    std::string key = Lower(wc->lpszClassName);
    if (t.classes.count(key)) return 0;
    WNDCLASSEXA copy = *wc;
    t.names[key] = wc->lpszClassName;
    copy.lpszClassName = t.names[key].c_str();
    copy.lpszMenuName = nullptr;
    t.classes[key] = copy;
    return t.nextAtom++;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    if (!className || IS_INTRESOURCE(className)) return FALSE;
    ClassTable& t = table();
    std::lock_guard lk(t.lock);
    std::string key = Lower(className);
    if (!t.classes.erase(key)) return FALSE;
    t.names.erase(key);
    return TRUE;
}

BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, WNDCLASSEXA* out)
{
    if (!className || IS_INTRESOURCE(className) || !out) return FALSE;
    ClassTable& t = table();
    std::lock_guard lk(t.lock);
    auto it = t.classes.find(Lower(className));
    if (it == t.classes.end()) return FALSE;
    *out = it->second;
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, HINSTANCE, LPVOID param)
{
    WNDCLASSEXA wc;
    if (!GetClassInfoExA(nullptr, className, &wc)) return nullptr;
    const bool child = parent && (style & WS_CHILD);
    if (!child) {
        if (width == CW_USEDEFAULT || width <= 0) width = 640;
        if (height == CW_USEDEFAULT || height <= 0) height = 480;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int treeX = x == CW_USEDEFAULT ? 0 : x;
    const int treeY = y == CW_USEDEFAULT ? 0 : y;
    // A child's "menu" is its control id.
    const LONG_PTR id = child ? static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menu)) : 0;
    HWND h = win_detail::CreateTreeWindow(wc.lpfnWndProc, windowName ? windowName : "", wc.lpszClassName, style,
                                          exStyle, RECT{treeX, treeY, treeX + width, treeY + height}, parent, id,
                                          param);
    if (!h) return nullptr;
    // Off the video thread no SDL2 window is made: Xlib would be entered from
    // two threads at once. The display shows such a window from its canvas.
    if (!child && win_sdl::VideoHere()) {
        // At the tree's place, which keeps a visible window on the screen.
        RECT placed{};
        GetWindowRect(h, &placed);
        x = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : placed.left;
        y = y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : placed.top;
        Uint32 flags = (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        // A caption is the window manager's to draw: only a pop-up without
        // one (a skinned window, a menu) is made without a frame.
        if (!win::FramedByDesktop(style)) flags |= SDL_WINDOW_BORDERLESS;
        SDL_Window* sdl = SDL_CreateWindow(windowName ? windowName : "", x, y, width, height, flags);
        if (sdl) win_sdl::Attach(h, sdl);
    }
    return h;
}

namespace {
// The cursor of a window's class (WNDCLASSEXA's hCursor), or null.
HCURSOR ClassCursor(HWND window)
{
    char name[256] = {};
    if (!GetClassNameA(window, name, sizeof name)) return nullptr;
    WNDCLASSEXA wc;
    return GetClassInfoExA(nullptr, name, &wc) ? wc.hCursor : nullptr;
}
} // namespace

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT: ValidateRect(window, nullptr); return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_NCLBUTTONDOWN: {
        // The caption moves the window, a sizing border sizes it.
        const LRESULT hit = static_cast<LRESULT>(wParam);
        if (hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT))
            win_detail::BeginSizeMove(window, hit,
                                      POINT{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)},
                                      false);
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MOVE) win_detail::BeginSizeMove(window, HTCAPTION, POINT{}, true);
        else if ((wParam & 0xFFF0) == SC_SIZE) win_detail::BeginSizeMove(window, 0, POINT{}, true);
        return 0;
    // A window that takes no double clicks gets the second press as a press,
    // as Windows gives it to a class without double clicks.
    case WM_LBUTTONDBLCLK: return SendMessageA(window, WM_LBUTTONDOWN, wParam, lParam);
    case WM_RBUTTONDBLCLK: return SendMessageA(window, WM_RBUTTONDOWN, wParam, lParam);
    case WM_MBUTTONDBLCLK: return SendMessageA(window, WM_MBUTTONDOWN, wParam, lParam);
    case WM_NCLBUTTONDBLCLK: return SendMessageA(window, WM_NCLBUTTONDOWN, wParam, lParam);
    case WM_SETCURSOR: {
        if (HWND parent = GetAncestor(window, GA_PARENT); parent && parent != window &&
            SendMessageA(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        const LRESULT hit = static_cast<int16_t>(lParam & 0xFFFF);
        LPCSTR shape = IDC_ARROW;
        if (hit == HTLEFT || hit == HTRIGHT) shape = IDC_SIZEWE;
        else if (hit == HTTOP || hit == HTBOTTOM) shape = IDC_SIZENS;
        else if (hit == HTTOPLEFT || hit == HTBOTTOMRIGHT) shape = IDC_SIZENWSE;
        else if (hit == HTTOPRIGHT || hit == HTBOTTOMLEFT) shape = IDC_SIZENESW;
        HCURSOR cursor = nullptr;
        if (hit == HTCLIENT) cursor = ClassCursor(window);
        SetCursor(cursor ? cursor : LoadCursorA(nullptr, shape));
        return FALSE;
    }
    case WM_SETICON:
    case WM_GETICON: {
        if (wParam > ICON_BIG && !(message == WM_GETICON && wParam == ICON_SMALL2)) return 0;
        win_detail::State& s = win_detail::state();
        std::lock_guard lk(s.lock);
        win_detail::Window* w = win_detail::Find(s, window);
        if (!w) return 0;
        if (message == WM_GETICON) {
            // ICON_SMALL2: the small icon, else the big one.
            HICON icon = wParam == ICON_SMALL2 ? (w->icons[0] ? w->icons[0] : w->icons[1]) : w->icons[wParam];
            return reinterpret_cast<LRESULT>(icon);
        }
        HICON previous = w->icons[wParam];
        w->icons[wParam] = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    default: return 0;
    }
}

namespace win {
HICON WindowIcon(HWND window)
{
    win_detail::State& s = win_detail::state();
    std::lock_guard lk(s.lock);
    const win_detail::Window* w = win_detail::Find(s, window);
    return w ? (w->icons[1] ? w->icons[1] : w->icons[0]) : nullptr;
}
} // namespace win

// Windows' answer: nonzero when the window was visible before.
BOOL ShowWindow(HWND window, int showCommand)
{
    if (!IsWindow(window)) return FALSE;
    const BOOL was = (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE;
    const bool minimize = showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINIMIZED;
    if (minimize || showCommand == SW_RESTORE) {
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        SetWindowLongA(window, GWL_STYLE, minimize ? (style | static_cast<LONG>(WS_MINIMIZE))
                                                   : (style & ~static_cast<LONG>(WS_MINIMIZE)));
    }
    if (auto* sdl = win_sdl::OnVideoThread() ? static_cast<SDL_Window*>(win::SdlWindowOf(window)) : nullptr) {
        // A window of no size is shown as nothing: the server would map its
        // SDL2 window at the size it was made (the button bar hides itself so).
        RECT r{};
        GetWindowRect(window, &r);
        if (showCommand == SW_HIDE || r.right <= r.left || r.bottom <= r.top) {
            SDL_HideWindow(sdl);
        } else {
            SDL_ShowWindow(sdl);
            if (minimize) SDL_MinimizeWindow(sdl);
            else if (showCommand == SW_RESTORE) SDL_RestoreWindow(sdl);
        }
    }
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    if (showCommand == SW_HIDE) flags |= SWP_HIDEWINDOW | SWP_NOACTIVATE;
    else flags |= SWP_SHOWWINDOW;
    if (showCommand == SW_SHOWNOACTIVATE || showCommand == SW_SHOWNA) flags |= SWP_NOACTIVATE;
    SetWindowPos(window, nullptr, 0, 0, 0, 0, flags);
    return was;
}

BOOL ShowWindowAsync(HWND window, int showCommand)
{
    if (!IsWindow(window)) return FALSE;
    return PostMessageA(window, win::kShowWindowAsyncMessage, static_cast<WPARAM>(showCommand), 0);
}

BOOL SetForegroundWindow(HWND window)
{
    if (!IsWindow(window)) return FALSE;
    if (win_sdl::OnVideoThread())
        if (auto* sdl = static_cast<SDL_Window*>(win::SdlWindowOf(window))) SDL_RaiseWindow(sdl);
    ClassTable& t = table();
    std::lock_guard lk(t.lock);
    t.foreground = window;
    return TRUE;
}

HWND GetForegroundWindow()
{
    ClassTable& t = table();
    std::lock_guard lk(t.lock);
    if (t.foreground && !IsWindow(t.foreground)) t.foreground = nullptr;
    return t.foreground;
}

namespace {

struct IconRecord {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    POINT hotSpot{}; // cursors only
    bool cursor = false;
};

struct IconTable {
    std::mutex lock;
    // Icons and cursors have ids of their own: the same number may be both.
    std::map<std::tuple<HINSTANCE, WORD, bool>, std::unique_ptr<IconRecord>> byId;
    std::set<const IconRecord*> live;
};

IconTable& icons()
{
    static IconTable t;
    return t;
}

// The record's address is the handle: records are never freed, so a handle
// stays valid for the life of the process.
HICON FindIcon(HINSTANCE module, LPCSTR name, bool cursor = false)
{
    if (!IS_INTRESOURCE(name)) return nullptr;
    IconTable& t = icons();
    std::lock_guard lk(t.lock);
    auto at = t.byId.find({module, static_cast<WORD>(reinterpret_cast<uintptr_t>(name)), cursor});
    return at == t.byId.end() ? nullptr : reinterpret_cast<HICON>(at->second.get());
}

void RegisterPicture(HINSTANCE module, WORD id, int width, int height, std::vector<uint32_t> argb, const POINT* hotSpot)
{
    if (width < 1 || height < 1 || width > 256 || height > 256) return;
    if (argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
    IconTable& t = icons();
    std::lock_guard lk(t.lock);
    auto& slot = t.byId[{module, id, hotSpot != nullptr}];
    if (!slot) {
        slot = std::make_unique<IconRecord>();
        t.live.insert(slot.get());
    }
    slot->width = width;
    slot->height = height;
    slot->argb = std::move(argb);
    slot->cursor = hotSpot != nullptr;
    // A hot spot outside the picture is taken to its nearest pixel.
    if (hotSpot) slot->hotSpot = {std::clamp<LONG>(hotSpot->x, 0, width - 1), std::clamp<LONG>(hotSpot->y, 0, height - 1)};
}

} // namespace

namespace win {

void RegisterIconResource(HINSTANCE module, WORD id, int width, int height, std::vector<uint32_t> argb)
{
    RegisterPicture(module, id, width, height, std::move(argb), nullptr);
}

void RegisterCursorResource(HINSTANCE module, WORD id, int width, int height, POINT hotSpot,
                            std::vector<uint32_t> argb)
{
    RegisterPicture(module, id, width, height, std::move(argb), &hotSpot);
}

bool CursorHotSpot(HCURSOR cursor, POINT* hotSpot)
{
    IconTable& t = icons();
    std::lock_guard lk(t.lock);
    auto* record = reinterpret_cast<const IconRecord*>(cursor);
    if (!cursor || !t.live.count(record) || !record->cursor) return false;
    if (hotSpot) *hotSpot = record->hotSpot;
    return true;
}

const uint32_t* IconPixels(HICON icon, int* width, int* height)
{
    IconTable& t = icons();
    std::lock_guard lk(t.lock);
    auto* record = reinterpret_cast<const IconRecord*>(icon);
    if (!icon || !t.live.count(record)) return nullptr;
    if (width) *width = record->width;
    if (height) *height = record->height;
    return record->argb.data();
}

} // namespace win

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (HICON icon = FindIcon(instance, name)) return icon;
    return Token<HICON>(0x1001);
}

namespace {

// The system cursors by their ids and the desktop's shapes for them.
struct SystemCursor {
    uintptr_t id;
    SDL_SystemCursor shape;
};
constexpr SystemCursor kSystemCursors[] = {
    {32512, SDL_SYSTEM_CURSOR_ARROW},    {32513, SDL_SYSTEM_CURSOR_IBEAM},     {32514, SDL_SYSTEM_CURSOR_WAIT},
    {32515, SDL_SYSTEM_CURSOR_CROSSHAIR}, {32516, SDL_SYSTEM_CURSOR_ARROW},    {32642, SDL_SYSTEM_CURSOR_SIZENWSE},
    {32643, SDL_SYSTEM_CURSOR_SIZENESW},  {32644, SDL_SYSTEM_CURSOR_SIZEWE},   {32645, SDL_SYSTEM_CURSOR_SIZENS},
    {32646, SDL_SYSTEM_CURSOR_SIZEALL},   {32648, SDL_SYSTEM_CURSOR_NO},       {32649, SDL_SYSTEM_CURSOR_HAND},
    {32650, SDL_SYSTEM_CURSOR_WAITARROW},
};
// A system cursor's handle is its id above this base: stable, and told from
// any other handle.
constexpr uintptr_t kCursorBase = 0x20000;

// The desktop's cursors, made once on the video thread and kept.
std::map<int, SDL_Cursor*>& DesktopCursors()
{
    static std::map<int, SDL_Cursor*> made;
    return made;
}

// A module's cursor as a desktop cursor of its picture; null when the
// desktop cannot make one.
SDL_Cursor* PictureCursor(HCURSOR cursor)
{
    int width = 0, height = 0;
    POINT hot{};
    const uint32_t* argb = win::IconPixels(cursor, &width, &height);
    if (!argb || !win::CursorHotSpot(cursor, &hot)) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<char*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch,
                    argb + static_cast<ptrdiff_t>(y) * width, static_cast<size_t>(width) * 4);
    SDL_Cursor* made = SDL_CreateColorCursor(surface, hot.x, hot.y);
    SDL_FreeSurface(surface);
    return made;
}

// Shows the cursor on the desktop; only on the video thread. Desktop cursors
// are made once per shape or module cursor and kept.
void ShowOnDesktop(HCURSOR cursor)
{
    static HCURSOR shown = nullptr;
    static std::map<HCURSOR, SDL_Cursor*> pictures;
    if (!cursor || cursor == shown || !win_sdl::OnVideoThread()) return;
    SDL_Cursor* c = nullptr;
    if (const int shape = win::SystemCursorShape(cursor); shape >= 0) {
        SDL_Cursor*& system = DesktopCursors()[shape];
        if (!system) system = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(shape));
        c = system;
    } else if (win::CursorHotSpot(cursor, nullptr)) {
        SDL_Cursor*& picture = pictures[cursor];
        if (!picture) picture = PictureCursor(cursor);
        c = picture;
    } else {
        return;
    }
    shown = cursor;
    if (c) SDL_SetCursor(c);
}

} // namespace

namespace win {
int SystemCursorShape(HCURSOR cursor)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(cursor);
    for (const SystemCursor& c : kSystemCursors)
        if (v == kCursorBase + c.id) return static_cast<int>(c.shape);
    return -1;
}
} // namespace win

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // The system's cursors, then the cursor resources registered for the
    // module (the null module: the program's shared ones); an unknown cursor
    // is none, as Windows answers.
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (id > 0xFFFF) return nullptr;
    if (!instance)
        for (const SystemCursor& c : kSystemCursors)
            if (c.id == id) return Token<HCURSOR>(kCursorBase + id);
    return FindIcon(instance, name, true);
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT)
{
    if (type == IMAGE_ICON)
        if (HICON icon = FindIcon(instance, name)) return reinterpret_cast<HANDLE>(icon);
    return Token<HANDLE>(type == IMAGE_ICON ? 0x1002 : 0x1003);
}

HGDIOBJ GetStockObject(int object)
{
    if (object < 0 || object > 19) return nullptr;
    return Token<HGDIOBJ>(0x3000 + static_cast<uintptr_t>(object));
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = nullptr;
    {
        ClassTable& t = table();
        std::lock_guard lk(t.lock);
        old = t.cursor;
        t.cursor = cursor;
    }
    // Off the video thread the display shows it at its next pump.
    ShowOnDesktop(cursor);
    return old;
}

namespace win {
void ShowCurrentCursor() { ShowOnDesktop(GetCursor()); }
} // namespace win

HCURSOR GetCursor()
{
    ClassTable& t = table();
    std::lock_guard lk(t.lock);
    return t.cursor;
}

namespace {

SDL_Window* MouseWindow()
{
    // SDL2's mouse state is its own copy, read from any thread; only the
    // video thread starts video or moves the pointer.
    if (!win::VideoStarted()) return nullptr;
    SDL_Window* w = SDL_GetMouseFocus();
    if (!w) w = static_cast<SDL_Window*>(win::SdlWindowOf(GetForegroundWindow()));
    return w;
}

} // namespace

BOOL GetCursorPos(POINT* point)
{
    if (!point) return FALSE;
    if (SDL_Window* w = win_sdl::PointerSeen() ? MouseWindow() : nullptr) {
        int mx = 0, my = 0, wx = 0, wy = 0;
        SDL_GetMouseState(&mx, &my);
        SDL_GetWindowPosition(w, &wx, &wy);
        point->x = mx + wx;
        point->y = my + wy;
        return TRUE;
    }
    ClassTable& t = table();
    std::lock_guard lk(t.lock);
    *point = t.cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    {
        ClassTable& t = table();
        std::lock_guard lk(t.lock);
        t.cursorPos.x = x;
        t.cursorPos.y = y;
    }
    bool warped = false;
    if (SDL_Window* w = win_sdl::OnVideoThread() ? MouseWindow() : nullptr) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(w, &wx, &wy);
        if (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) {
            SDL_WarpMouseInWindow(w, x - wx, y - wy);
            warped = true;
        }
    }
    // Until the pointer is seen GetCursorPos reports the place set: a move too.
    if (warped || !win_sdl::PointerSeen()) {
        ClassTable& t = table();
        std::lock_guard lk(t.lock);
        ++t.warps.count;
        t.warps.at.x = x;
        t.warps.at.y = y;
    }
    return TRUE;
}

namespace win {
PointerWarp LastPointerWarp()
{
    ClassTable& t = table();
    std::lock_guard lk(t.lock);
    return t.warps;
}
} // namespace win

namespace {

// A window's client origin in screen space: the tree's offsets, from the
// SDL2 window's place when the top-level window has one.
bool ClientOrigin(HWND window, POINT* origin)
{
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    origin->x = r.left;
    origin->y = r.top;
    HWND top = GetAncestor(window, GA_ROOT);
    if (auto* sdl = static_cast<SDL_Window*>(win::SdlWindowOf(top))) {
        RECT tr;
        GetWindowRect(top, &tr);
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(sdl, &wx, &wy);
        origin->x += wx - tr.left;
        origin->y += wy - tr.top;
    }
    return true;
}

} // namespace

BOOL ScreenToClient(HWND window, POINT* point)
{
    POINT o;
    if (!point || !ClientOrigin(window, &o)) return FALSE;
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    POINT o;
    if (!point || !ClientOrigin(window, &o)) return FALSE;
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return 500;
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    return name ? nullptr : Token<HMODULE>(0x400000);
}

DWORD GetModuleFileNameA(HMODULE, char* buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    char host[4096];
    ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
    if (n <= 0) {
        buffer[0] = '\0';
        return 0;
    }
    host[n] = '\0';
    std::string windows = "C:";
    for (const char* p = host; *p; ++p) windows += (*p == '/') ? '\\' : *p;
    DWORD copied = static_cast<DWORD>(std::min<size_t>(windows.size(), size - 1));
    std::memcpy(buffer, windows.data(), copied);
    buffer[copied] = '\0';
    return copied;
}

BOOL SetCurrentDirectoryA(LPCSTR windowsPath)
{
    if (!windowsPath || !*windowsPath) return FALSE;
    std::string host = core::ToHostPath(windowsPath);
    return chdir(host.c_str()) == 0 ? TRUE : FALSE;
}

int GetSystemMetrics(int index)
{
    if (index == SM_CXFULLSCREEN || index == SM_CYFULLSCREEN) {
        constexpr int kCaption = 20; // a caption's height at 96 dpi
        RECT area{0, 0, 1024, 768};
        RECT seen;
        if (win_sdl::WorkArea(&seen)) area = seen;
        return index == SM_CXFULLSCREEN ? area.right - area.left : area.bottom - area.top - kCaption;
    }
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
    SDL_Rect r{0, 0, 1024, 768};
    // Asked from any window thread (a splash thread centres itself): SDL is
    // started by the main thread's windows, never from here.
    if (win::VideoStarted()) {
        SDL_Rect got;
        if (SDL_GetDisplayBounds(0, &got) == 0 && got.w > 0 && got.h > 0) r = got;
    }
    return index == SM_CXSCREEN ? r.w : r.h;
}
