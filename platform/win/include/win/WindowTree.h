// The retained window tree: parent and child windows, their rectangles,
// styles and z-order, focus, activation and capture, timers, invalidation and
// WM_PAINT, hit-tested input, message hooks, FindWindow and modal loops.
//
// Rules of this tree (where Windows leaves room, the choice is made here):
// - A window has no frame: its client area is its whole rectangle. A child's
//   rectangle is in its parent's client space, a top-level window's in screen
//   space. Children are kept in z-order, the topmost first; a new child goes
//   below its siblings, as Windows adds it, so that a dialog's controls stand
//   in creation order, the tab order.
// - Focus, the active window and the capture belong to the thread, as each UI
//   thread of Windows has its own input state.
// - Invalidating a window invalidates the same area of its visible children
//   too, since a parent's paint covers the pixels below them. WM_PAINT comes
//   after posted messages and before WM_TIMER, parents before children, and
//   stays until the update region is validated; DispatchMessage validates
//   what a procedure left invalid, so that one that ignores WM_PAINT cannot
//   spin the loop.
// - Timers run on the tree's clock: the system's milliseconds, or a manual
//   clock that tests move with AdvanceClock. WM_TIMER comes when nothing else
//   is queued, at most one per timer however late it is.
// - Input enters through InjectMouse/InjectKey/InjectChar (the test driver,
//   the display's events): a mouse message goes to the capture window, or to
//   the deepest visible, enabled window under the point whose WM_NCHITTEST
//   does not answer HTTRANSPARENT; keys go to the focus window, else to the
//   active window. Input is posted, so that hooks and message filters see it;
//   a key or character finds the focus the thread has when it takes the
//   message (inside the top-level window it was typed into), so keys typed
//   before an earlier one was handled follow the focus that one gave.
// - A press whose hit test answers HTCAPTION, left to DefWindowProcA, drags
//   the top-level window: it takes the capture, and until the left button
//   goes up every mouse move of the thread puts the window where the mouse
//   keeps the point pressed; those moves and the release reach no procedure
//   (as in Windows' move loop, but without a loop of its own, so a test
//   driver pumps as usual). A lost capture ends the drag.
// - SetWindowText stores the text, then sends WM_SETTEXT (lParam: the text)
//   so that a control can repaint; from another thread than the window's it
//   posts WM_SETTEXT with lParam 0 instead, so a worker never waits.
#pragma once

#include "core/Types.h"
#include "win/Win.h"

#include <vector>

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
struct HHOOK__;
using HHOOK = HHOOK__*;

struct CREATESTRUCTA {
    LPVOID lpCreateParams = nullptr;
    void* hInstance = nullptr;
    void* hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct CWPSTRUCT {
    LPARAM lParam = 0;
    WPARAM wParam = 0;
    UINT message = 0;
    HWND hwnd = nullptr;
};

// Styles
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
// A sizing border: DefWindowProcA sizes the window from its border hit tests.
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000; // a taskbar button
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_LAYERED = 0x00080000; // SetLayeredWindowAttributes applies

// Messages of the tree
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
// wParam the window clicked, lParam the screen point (x low, y high).
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_CAPTURECHANGED = 0x0215;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;

// WM_NCHITTEST answers
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
// wParam the window under the mouse, lParam its hit test (low word) and the
// mouse message (high word); sent before the mouse message when nothing has
// the capture. DefWindowProcA asks a child's parent first, then sets the
// class cursor (the arrow without one) or the sizing cursor of the edge.
constexpr UINT WM_SETCURSOR = 0x0020;
// Sent to each ancestor of a child window pressed with a mouse button (up to
// the top-level window or a child with WS_EX_NOPARENTNOTIFY), before the
// press: wParam the button message, lParam the point in the ancestor's client area.
constexpr UINT WM_PARENTNOTIFY = 0x0210;

// A window's icons (lParam the icon) and the power notices.
constexpr UINT WM_SETICON = 0x0080;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr WPARAM ICON_SMALL2 = 2;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_POWERBROADCAST = 0x0218;
// A window's edge is dragged: wParam the side (WMSZ_), lParam the new RECT to change.
constexpr UINT WM_SIZING = 0x0214;
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;
// The window is dragged: lParam the new RECT (screen space) to change.
constexpr UINT WM_MOVING = 0x0216;
// Around a move or size by the mouse or the keys (DefWindowProcA's tracking).
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
// Asked before each step of a size: lParam the MINMAXINFO to change, filled
// with the defaults (1 by 1 up to the screen's size).
constexpr UINT WM_GETMINMAXINFO = 0x0024;
struct MINMAXINFO {
    POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};
// The system menu's commands (wParam; its low four bits are the system's).
// DefWindowProcA: SC_MOVE and SC_SIZE move or size the window by the keys
// (arrows 8 pixels a step; for a size the first arrow picks the border),
// Enter or a click keeps the place, Escape goes back.
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM PBT_APMSUSPEND = 4;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
// The caret's blink period, the desktop's default.
inline UINT GetCaretBlinkTime() { return 530; }

// WM_ACTIVATE
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// ShowWindow
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOWNA = 8;

// SetWindowPos
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// GetWindow
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;

// Get/SetWindowLong
constexpr int GWLP_WNDPROC = -4;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_STYLE = -16;
constexpr int GWLP_ID = -12;
constexpr int GWLP_HWNDPARENT = -8;

// Hooks
constexpr int WH_MSGFILTER = -1;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int HC_ACTION = 0;
constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MENU = 2;

// Tree
HWND GetParent(HWND window);
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND window, UINT flags);
HWND GetWindow(HWND window, UINT command);
HWND GetTopWindow(HWND window); // null: the topmost top-level window
BOOL IsChild(HWND parent, HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
int GetClassNameA(HWND window, char* buffer, int size);
// Top-level windows by class (case-insensitive) and title (exact); a null
// name matches any. FindWindowEx looks among the children of parent (null:
// the top-level windows) after childAfter.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);

// Geometry
BOOL GetWindowRect(HWND window, RECT* rect);  // screen space
BOOL GetClientRect(HWND window, RECT* rect);  // (0, 0, width, height)
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL IsWindowVisible(HWND window);  // the window and every ancestor shown
BOOL EnableWindow(HWND window, BOOL enable);  // the previous state: nonzero when it was disabled
BOOL IsWindowEnabled(HWND window);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
HWND WindowFromPoint(POINT screenPoint);
BOOL BringWindowToTop(HWND window);

// Opacity of a top-level window with WS_EX_LAYERED (else FALSE, as Windows):
// with LWA_ALPHA, 0 invisible to 255 opaque. The colour key is not kept (no
// caller uses it). Kept as data headless; the display shows it where the
// desktop can (ui::WindowOpacityShown).
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
BOOL SetLayeredWindowAttributes(HWND window, DWORD key, BYTE alpha, DWORD flags); // key: a COLORREF
BOOL GetLayeredWindowAttributes(HWND window, DWORD* key, BYTE* alpha, DWORD* flags);

// Focus, activation, capture (of the calling thread)
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Timers. A zero id of a window timer is allowed; a thread timer (null window)
// gets an id of its own, which is returned.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// Invalidation
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Sends WM_PAINT at once to the window and then its children when they are invalid.
BOOL UpdateWindow(HWND window);

// Hooks: of one thread (threadId 0: the calling thread).
HHOOK SetWindowsHookExA(int type, HOOKPROC proc, void* module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Runs the thread's WH_MSGFILTER hooks; true when one of them took the message.
BOOL CallMsgFilterA(MSG* msg, int code);

// The screen: 1024 by 768 headless; the first display's size under SDL2.
// The full-screen sizes are those of the work area (what the desktop's own
// panels leave), the height less a caption, as on Windows.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
int GetSystemMetrics(int index);

// Rectangles
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);

#define GetClassName GetClassNameA
#define FindWindow FindWindowA
#define FindWindowEx FindWindowExA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define SetWindowsHookEx SetWindowsHookExA
#define CallMsgFilter CallMsgFilterA

namespace win {

// Window shapes (Windows' SetWindowRgn): the union of the rectangles, in the
// window's own space (its top-left corner at (0, 0)). Outside its shape a
// window takes no mouse input: the point falls to the window below it (a
// sibling, or the parent), and a top-level window's to the next top-level
// window, or to nobody. The display shows nothing of it there. An empty list
// is a window of no pixels; RemoveWindowRegion gives back the whole
// rectangle. Kept as data, so it holds headless. `redraw` invalidates the window.
BOOL SetWindowRegion(HWND window, std::vector<RECT> region, BOOL redraw);
BOOL RemoveWindowRegion(HWND window, BOOL redraw);
// False when the window has no shape (or is no window); `version` grows with
// every change of the shape, so a reader can tell a new one.
bool GetWindowRegion(HWND window, std::vector<RECT>* region, unsigned* version = nullptr);

// The tree's clock, in milliseconds.
DWORD ClockNow();
// Tests: from now on the clock stands at `start` and moves only by AdvanceClock.
void UseManualClock(DWORD start = 0);
void UseSystemClock();
// Moves the manual clock and wakes every thread so that due timers fire.
void AdvanceClock(DWORD milliseconds);

// Input, in the client space of the top-level window `top`. The window the
// message was posted to, or null when none took it (disabled, hidden, outside).
HWND InjectMouse(HWND top, UINT message, int x, int y, WPARAM keys = 0);
// Whether the top-level window is being moved or sized by the mouse or the
// keys (by any thread).
bool InCaptionMove(HWND top);
HWND InjectKey(UINT virtualKey, bool down, LPARAM flags = 0);
HWND InjectChar(UINT character);

// Modal loops. RunModalLoop serves the calling thread's messages until
// EndModalLoop(window) or the window goes away, giving EndModalLoop's result
// (-1 when the window went away). WM_QUIT ends the loop with -1 and is posted
// again for the outer loop. Each message goes first to `preTranslate` (true:
// taken), then to the WH_MSGFILTER hooks (code MSGF_DIALOGBOX), then is
// dispatched. The caller shows the window and disables its owner.
using PreTranslate = bool (*)(MSG& msg, void* user);
int RunModalLoop(HWND window, PreTranslate preTranslate = nullptr, void* user = nullptr);
BOOL EndModalLoop(HWND window, int result);
// Ends every modal loop running inside `window`'s (those its thread started
// later, the dialogs and boxes above it) with `result`, so that a request to
// end the program reaches the outer loop whatever is open; the count ended.
int EndModalLoopsInside(HWND window, int result);
bool InModalLoop(HWND window);
// A modal window's owner (its top-level window), disabled (when it was
// enabled) while the window's loop runs; Release (or the end of its scope)
// enables it again while it still exists and makes it the active window.
class ModalOwner {
public:
    explicit ModalOwner(HWND owner);
    ~ModalOwner() { Release(); }
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;
    void Release();

private:
    HWND owner_;
    bool disabled_ = false;
};
// What a modal loop does with a message before dispatching it, for a pump
// that serves messages inside a modal loop in its stead (the test driver):
// the innermost running loop's `preTranslate`, then the WH_MSGFILTER hooks.
// True when the message was taken; false outside modal loops.
bool PreTranslateModal(MSG& msg);
// Called on the loop's thread as each modal loop starts (the test driver
// answers dialogs and message boxes through it); null removes it.
using ModalObserver = void (*)(HWND window, void* user);
void SetModalObserver(ModalObserver observer, void* user);

} // namespace win
