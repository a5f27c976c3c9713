// Windows, window messages and per-thread message queues, headless.
//
// A window is a handle bound to the thread that created it and to a window
// procedure; it has a text and one user value, nothing drawn. Each thread gets
// its own message queue the first time it creates a window or calls a message
// function. PostMessage/PostThreadMessage append to the target thread's queue
// and return at once; SendMessage calls the procedure directly on the window's
// own thread, and from another thread queues the call and waits until the
// window's thread handles it inside GetMessage/PeekMessage (or the window or
// its thread goes away, which gives 0). RegisterWindowMessage gives one number
// per name (case-insensitive) in 0xC000..0xFFFF for the whole process.
#pragma once

#include "core/Types.h"

struct HWND__;
using HWND = HWND__*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

// A rectangle: right and bottom are outside it (width right - left).
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Registered messages
UINT RegisterWindowMessageA(const char* name);

// Headless windows. The procedure may be null (messages are then dropped and
// give 0). The user value is read and set with Get/SetWindowLongPtr(GWLP_USERDATA).
HWND CreateHeadlessWindow(WNDPROC proc, const char* text = "");
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
BOOL SetWindowTextA(HWND window, const char* text);
int GetWindowTextA(HWND window, char* buffer, int size);
int GetWindowTextLengthA(HWND window);
constexpr int GWLP_USERDATA = -21;
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);

// Messages
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Blocks until a message is there; 0 for WM_QUIT, -1 for a bad window filter.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
// Waits at most the given time for a queued message of the calling thread.
BOOL WaitMessageTimeout(DWORD milliseconds);
LRESULT DispatchMessageA(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
// A virtual key's state as the key messages left it (bit 15 while down, bit
// 0 toggled at each press), as Windows keeps it: key messages update it as
// they are dispatched, the host's modifier keys (Shift, Ctrl, Alt) as the
// event pump takes them. One state for the process: its windows share the
// one keyboard.
SHORT GetKeyState(int virtualKey);

namespace win {
// Called, on the destroying thread and without the window layer's lock, for
// each message of that number still posted to a window when the window is
// destroyed: a message whose parameter owns memory frees it here instead of
// losing it with the queue entry. One handler a message number; null removes it.
using PostedDropHandler = void (*)(const MSG& message);
void SetPostedDropHandler(UINT message, PostedDropHandler handler);
// Sets a key's state, as a key message would (the event pump; tests).
void SetKeyDown(UINT virtualKey, bool down);
// Translates and dispatches every message waiting for the calling thread, as
// a loop that must not block does between its own work.
void DispatchWaiting();
// A thread whose input also comes from outside the window layer (the
// display's events) names a source for its waits, so that it sleeps until
// something happens instead of polling. Each time a message function of the
// thread has nothing to hand out and would wait, it first calls `take`
// without the layer's lock: `take` takes the outside events in (posting their
// messages) and gives the descriptor whose readability means more of them
// (-1: none) and the longest the thread may sleep (INFINITE: no limit; 0: go
// round again). The thread then sleeps until a message comes, a timer is due,
// the descriptor is readable or that time passed. A thread that keeps finding
// messages runs `take` at least every kWaitSourceMaxGapMs as well, inside
// GetMessage and PeekMessage. One source a thread; null removes it.
using WaitSource = void (*)(void* user, int* descriptor, DWORD* longest);
void SetWaitSource(WaitSource take, void* user);
constexpr DWORD kWaitSourceMaxGapMs = 15;
// Wakes the thread's wait, so that its wait source runs again (another
// thread handed it something, a frame to show).
void WakeThread(DWORD threadId);
} // namespace win

#define RegisterWindowMessage RegisterWindowMessageA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define PostMessage PostMessageA
#define PostThreadMessage PostThreadMessageA
#define SendMessage SendMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
