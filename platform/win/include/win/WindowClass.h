// Window classes, class-based window creation, the default window procedure,
// the foreground window, cursors, icons, the module handle and the working
// folder.
//
// A window class names a procedure; CreateWindowExA makes a window of a
// registered class (the headless window of Win.h, which the class's procedure
// serves). When a display exists (SDL2's video starts: a display server, or
// SDL_VIDEODRIVER names a driver such as "dummy"), a top-level window of a
// class also gets an SDL2 window of the given size; its events become window
// messages when the thread pumps them (EventPump.h).
//
// Icons and brushes are tokens: LoadIconA/LoadImageA and GetStockObject
// hand out a non-null value for any name. A module's icon resources (ICON in
// its resource script, registered with win::RegisterIconResource) are the
// exception: LoadIconA and LoadImageA (IMAGE_ICON) of such an id give a
// handle whose picture win::IconPixels reads and DrawIconEx (gdi/Gdi.h)
// draws. LoadCursorA gives the system cursors and a module's cursor resources
// (CURSOR, win::RegisterCursorResource), null for any other; SetCursor shows
// them on the desktop. DefWindowProcA destroys the window on WM_CLOSE,
// keeps WM_SETICON's small and big icon (WM_GETICON gives them back) and
// answers 0 to everything else. Class names compare without regard to case.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Types.h"
#include "win/Win.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = void*;
using ATOM = WORD;

struct WNDCLASSEXA {
    UINT cbSize = sizeof(WNDCLASSEXA);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

constexpr UINT WM_SIZE = 0x0005;
// WM_SIZE's wParam.
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_MOUSEMOVE = 0x0200;

constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
// A placement's state only (WINDOWPLACEMENT): this layer has no maximised windows.
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

constexpr int NULL_BRUSH = 5;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0;

// A resource named by number.
inline LPCSTR MAKEINTRESOURCEA(WORD id)
{
    return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id));
}
inline bool IS_INTRESOURCE(LPCSTR name)
{
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCEA(32514);
inline const LPCSTR IDC_SIZENWSE = MAKEINTRESOURCEA(32642);
inline const LPCSTR IDC_SIZENESW = MAKEINTRESOURCEA(32643);
inline const LPCSTR IDC_SIZEWE = MAKEINTRESOURCEA(32644);
inline const LPCSTR IDC_SIZENS = MAKEINTRESOURCEA(32645);
inline const LPCSTR IDC_HAND = MAKEINTRESOURCEA(32649);

// The class atom, or 0 when the description lacks a procedure or a name, or a
// class of that name is registered already.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* out);
// Null when the class is not registered. WM_CREATE reaches the class's
// procedure before this returns.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, HINSTANCE instance, LPVOID param);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SW_MINIMIZE and SW_SHOWMINIMIZED set WS_MINIMIZE (the desktop window
// minimised when called on the video thread), SW_RESTORE clears it.
BOOL ShowWindow(HWND window, int showCommand);
// ShowWindow on the window's own thread: posted, done when that thread
// dispatches it (a request from another thread or, through a title offer,
// another process). FALSE for no window.
BOOL ShowWindowAsync(HWND window, int showCommand);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
HGDIOBJ GetStockObject(int object);

namespace win {
// The message ShowWindowAsync posts; DispatchMessageA carries it out.
inline constexpr UINT kShowWindowAsyncMessage = 0x03F0;
// The picture of icon `id` of `module`: width x height 0xAARRGGBB words, rows
// from the top. Registering an id again replaces the picture; handles given
// out before stay valid and show the new one. Sizes outside 1..256 or a
// short picture register nothing.
void RegisterIconResource(HINSTANCE module, WORD id, int width, int height, std::vector<uint32_t> argb);
// The same for cursor `id` of `module` (the null module: the program's
// shared resources, which LoadCursorA(nullptr, id) finds after the system
// cursors), with the hot spot; one outside the picture goes to its nearest pixel.
void RegisterCursorResource(HINSTANCE module, WORD id, int width, int height, POINT hotSpot,
                            std::vector<uint32_t> argb);
// A cursor resource's hot spot; false for any other handle.
bool CursorHotSpot(HCURSOR cursor, POINT* hotSpot);
// The words of an icon or cursor resource's picture and its size; null for any other
// handle (a token, a null icon).
const uint32_t* IconPixels(HICON icon, int* width, int* height);
// The desktop's shape (an SDL_SystemCursor) of a system cursor
// (LoadCursorA(nullptr, IDC_...)); -1 for any other handle.
int SystemCursorShape(HCURSOR cursor);
// Shows the current cursor (GetCursor) on the desktop; only on the video
// thread, where the display calls it.
void ShowCurrentCursor();
// The icon a window shows on the desktop's taskbar and title (WM_SETICON's
// big one, else its small one); null when it set none.
HICON WindowIcon(HWND window);
// The pointer's last move by SetCursorPos (a warp): how many there were and
// where the last one put it, in screen coordinates. A reader of the pointer's
// own motion measures from there, so that a warp is not taken for a move of
// the mouse. Only moves that changed what GetCursorPos reports count: warps
// that reached the desktop's pointer, and every move while the pointer was
// never seen over our windows (GetCursorPos then reports the place set).
struct PointerWarp {
    uint32_t count = 0;
    POINT at{};
};
PointerWarp LastPointerWarp();
} // namespace win

// Returns the previous cursor. A system cursor set on the video thread is
// shown on the desktop at once, one set elsewhere at the display's next pump
// (win::ShowCurrentCursor).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// The system cursor in screen coordinates (the SDL2 window's mouse position
// plus the window's place once the pointer was seen over one of our windows;
// before that, and headless, the last position set).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
UINT GetDoubleClickTime();

// The program's own module: a non-null token for a null name.
HMODULE GetModuleHandleA(LPCSTR name);
// The executable's full path in Windows form ("C:\games\corvane\Kelvra"), cut
// to size - 1 characters and terminated; the count of characters copied.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
BOOL SetCurrentDirectoryA(LPCSTR windowsPath);

#define WNDCLASSEX WNDCLASSEXA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define CreateWindowEx CreateWindowExA
#define DefWindowProc DefWindowProcA
#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA
#define LoadImage LoadImageA
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA
#define SetCurrentDirectory SetCurrentDirectoryA
