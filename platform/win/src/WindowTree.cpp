/*
 * Keeps the tree of windows and its stacking, geometry, painting, focus, timer and hook state, and
 * turns injected input into messages for the right window. The functions work on one shared State:
 * they look a window up by handle under its lock, change the record, then usually let the lock go
 * before sending the messages that announce the change. A child's rectangle is stored relative to
 * its parent and a top-level window's in screen space, and the front of a sibling list is the top
 * of the stacking order. Focus, activation, capture, a move or size in progress and the stack of
 * modal loops belong to a thread's queue, so the getters answer for the calling thread. Injected
 * mouse and key input is posted to a target window, while TrackSizeMove and PreTranslateModal may
 * take a fetched message before it is dispatched.
 */
#include "win/WindowTree.h"

#include "WinState.h"
#include "WindowSdl.h"
#include "sync/Sync.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace win_detail;

namespace win_detail {

// Takes the point relative to the window's own top left corner. Without a region the answer is yes
// for any point, so callers test the rectangle first; a region that is set but holds no rectangles
// contains no point, which makes the window transparent to the mouse.
bool InShape(const Window& w, POINT p)
{
    if (!w.hasRegion) return true;
    for (const RECT& r : w.region)
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
    return false;
}

// A top-level window that opens partly on the screen's work area opens
// wholly inside it (at its top left when it is larger), as Windows keeps a
// dialog on its monitor; one wholly outside stays there, where a program
// parks a window out of sight. Without a screen a person sees, nothing moves.
static void KeepInWorkArea(RECT& r)
{
    RECT area;
    if (!win_sdl::WorkArea(&area)) return;
    if (r.right <= area.left || r.left >= area.right || r.bottom <= area.top || r.top >= area.bottom) return;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    // The inner min pulls the right border in and the outer max then has the last word, so a
    // window that is too wide keeps its left border visible. In an area from 0 to 1000, a window
    // at 900 that is 300 wide goes to min(900, 700) = 700; one 1200 wide gets -200 and then 0.
    const LONG left = std::max(area.left, std::min(r.left, area.right - w));
    const LONG top = std::max(area.top, std::min(r.top, area.bottom - h));
    r = RECT{left, top, left + w, top + h};
}

// Enters the window in the tree first and sends WM_CREATE after, so the procedure can already use
// its handle. Returns null when the parent is unknown or the procedure answers -1. The parent is a
// real parent only together with WS_CHILD; otherwise it becomes the owner and the window joins the
// top-level list.
HWND CreateTreeWindow(WNDPROC proc, const char* text, const char* className, DWORD style, DWORD exStyle,
                      const RECT& rect, HWND parent, LONG_PTR id, LPVOID createParam)
{
    State& s = state();
    HWND h;
    {
        std::lock_guard lk(s.lock);
        MyQueue(s);
        const bool child = parent && (style & WS_CHILD);
        if (parent && !Find(s, parent)) return nullptr;
        s.nextWindow += 0x10;
        h = reinterpret_cast<HWND>(s.nextWindow);
        Window w;
        w.proc = proc;
        w.threadId = GetCurrentThreadId();
        w.text = text ? text : "";
        w.className = className ? className : "";
        w.rect = rect;
        // Only a window created visible is shifted here; one created hidden gets the same
        // treatment in SetWindowPos when it is first shown.
        if (!child && (style & WS_VISIBLE)) KeepInWorkArea(w.rect);
        w.style = style;
        w.exStyle = exStyle;
        if (child) {
            w.parent = parent;
            w.id = id;
            // A new child goes below its older siblings, whereas a new top-level window goes on
            // top of the others.
            Find(s, parent)->children.push_back(h);
        } else {
            w.owner = parent;
            s.topLevels.insert(s.topLevels.begin(), h);
        }
        s.windows[h] = std::move(w);
    }
    // The create data carries the rectangle the caller asked for, even where the stored one was
    // moved into the work area.
    CREATESTRUCTA cs;
    cs.lpCreateParams = createParam;
    cs.hwndParent = parent;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(style);
    cs.dwExStyle = exStyle;
    cs.lpszName = text;
    cs.lpszClass = className;
    // Sent without the lock, since the procedure may create children or call back into the
    // functions here. A refusal has to go through DestroyWindow because the window is already
    // listed in the tree.
    if (Call(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (style & WS_VISIBLE) InvalidateRect(h, nullptr, TRUE);
    return h;
}

// Climbs parent links and ignores owners, so an owned dialog is its own top. Gives null when the
// window, or a parent on the way up, no longer exists. The caller holds the lock.
HWND TopOf(State& s, HWND window)
{
    HWND h = window;
    while (Window* w = Find(s, h)) {
        if (!w->parent) return h;
        h = w->parent;
    }
    return nullptr;
}

// Adds up the offsets from the window to its top-level window, leaving out the top-level window's
// own place. A button at (5, 5) in a pane at (20, 30) gives (25, 35); a top-level window adds
// nothing. The caller holds the lock.
POINT OriginInTop(State& s, HWND window)
{
    POINT p;
    for (HWND h = window;;) {
        Window* w = Find(s, h);
        if (!w || !w->parent) break;
        p.x += w->rect.left;
        p.y += w->rect.top;
        h = w->parent;
    }
    return p;
}

} // namespace win_detail

namespace {

// The same sum with the top-level window's stored screen place added, so it follows the tree and
// not the place of an SDL2 window. The caller holds the lock.
POINT ScreenOrigin(State& s, HWND window)
{
    POINT p = OriginInTop(s, window);
    if (Window* top = Find(s, TopOf(s, window))) {
        p.x += top->rect.left;
        p.y += top->rect.top;
    }
    return p;
}

std::string Lower(const char* text)
{
    std::string out(text ? text : "");
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A null class or name matches anything. Class names compare without regard to case, window texts
// exactly.
bool NameMatches(const Window& w, const char* className, const char* name)
{
    if (className && Lower(className) != Lower(w.className.c_str())) return false;
    if (name && w.text != name) return false;
    return true;
}

// Gives the list the window is stacked in, top first: its parent's children or the top-level list.
// The pointer leads into the shared state, so it may be used only while the caller holds the lock.
std::vector<HWND>* Siblings(State& s, HWND window)
{
    Window* w = Find(s, window);
    if (!w) return nullptr;
    if (!w->parent) return &s.topLevels;
    Window* p = Find(s, w->parent);
    return p ? &p->children : nullptr;
}

// Marks `area` (client space of `window`) invalid in the window and the
// visible children it covers.
void Invalidate(State& s, HWND window, const RECT& area, bool erase)
{
    // The caller holds the lock. Example: an area (10,10)-(50,50) over a child placed at (30,30)
    // becomes (-20,-20)-(20,20) in the child, which the child's own call then clips to
    // (0,0)-(20,20).
    Window* w = Find(s, window);
    if (!w) return;
    RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    RECT part;
    if (!IntersectRect(&part, &area, &client)) return;
    // The pending update is one box that grows to enclose each new part. The old box counts only
    // while the window is dirty; after validation it is stale and is overwritten.
    if (w->dirty) UnionRect(&w->update, &w->update, &part);
    else w->update = part;
    w->dirty = true;
    // A pending erase request survives later calls that ask for none, until the window is
    // validated.
    w->erase = w->erase || erase;
    ++w->invalidations;
    // The thread that owns the window may be asleep waiting for messages, and a window to paint is
    // a reason to wake it.
    if (auto q = s.queues.find(w->threadId); q != s.queues.end()) q->second->wake.notify_all();
    for (HWND c : w->children) {
        Window* cw = Find(s, c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        RECT inChild = part;
        OffsetRect(&inChild, -cw->rect.left, -cw->rect.top);
        Invalidate(s, c, inChild, erase);
    }
}

void InvalidateWhole(State& s, HWND window, bool erase)
{
    // Invalidate clips this oversized rectangle to the client area, so the whole window is marked
    // without looking up its size here.
    Invalidate(s, window, RECT{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}, erase);
}

// After a window moved, hid or showed: its old and new places repaint in the parent.
void InvalidateInParent(State& s, HWND window, const RECT& place)
{
    // The place is in the parent's client space, the same space as the window's stored rectangle.
    // For a top-level window there is no parent to repaint and nothing happens.
    Window* w = Find(s, window);
    if (!w || !w->parent) return;
    Invalidate(s, w->parent, place, true);
}

} // namespace

// Answers the owner for a top-level window, so a non-null result does not prove that the window is
// a child. Code that must not cross to an owner uses GetAncestor with GA_PARENT.
HWND GetParent(HWND window)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

// Moves the window to the top of its new sibling list and sets or clears WS_CHILD to match. The
// result is the old parent, which is null for a former top-level window as well as on refusal.
HWND SetParent(HWND child, HWND newParent)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, child);
    if (!w || (newParent && !Find(s, newParent)) || child == newParent) return nullptr;
    // Climbs from the new parent to its top: meeting the child there would close a loop, and the
    // walks up and down the tree would then never end.
    for (HWND p = newParent; p;) { // no cycles
        if (p == child) return nullptr;
        p = Find(s, p)->parent;
    }
    HWND old = w->parent;
    // This must come before the parent link changes, because Siblings finds the list through that
    // link.
    if (auto* sib = Siblings(s, child)) std::erase(*sib, child);
    if (newParent) {
        w->parent = newParent;
        w->style |= WS_CHILD;
        Find(s, newParent)->children.insert(Find(s, newParent)->children.begin(), child);
    } else {
        w->parent = nullptr;
        w->style &= ~WS_CHILD;
        s.topLevels.insert(s.topLevels.begin(), child);
    }
    return old;
}

// The parent it reports is never an owner and is null for a top-level window, which is what ends
// the loops that climb with GA_PARENT. Flags other than GA_PARENT and GA_ROOT give null.
HWND GetAncestor(HWND window, UINT flags)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return nullptr;
    if (flags == GA_PARENT) return w->parent;
    if (flags == GA_ROOT) return TopOf(s, window);
    return nullptr;
}

// Siblings run from the top of the stacking order down, so GW_HWNDNEXT is the window just below
// and GW_HWNDPREV the one just above; both give null at the end of the list.
HWND GetWindow(HWND window, UINT command)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return nullptr;
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER) return w->owner;
    std::vector<HWND>* sib = Siblings(s, window);
    if (!sib || sib->empty()) return nullptr;
    auto it = std::find(sib->begin(), sib->end(), window);
    switch (command) {
    case GW_HWNDFIRST: return sib->front();
    case GW_HWNDLAST: return sib->back();
    case GW_HWNDNEXT: return (it == sib->end() || it + 1 == sib->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib->begin() || it == sib->end()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND window)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    if (!window) return s.topLevels.empty() ? nullptr : s.topLevels.front();
    Window* w = Find(s, window);
    return w && !w->children.empty() ? w->children.front() : nullptr;
}

// Compares every ancestor, not just the direct parent. A window is not its own child, and owners
// do not count.
BOOL IsChild(HWND parent, HWND window)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    for (Window* w = Find(s, window); w && w->parent; w = Find(s, w->parent))
        if (w->parent == parent) return TRUE;
    return FALSE;
}

// Looks only at direct children, from the top of the stacking order down; with duplicate ids the
// uppermost one is found.
HWND GetDlgItem(HWND dialog, int id)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, dialog);
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (Window* cw = Find(s, c); cw && cw->id == id) return c;
    return nullptr;
}

// An id means something only for a child, so a top-level window answers 0.
int GetDlgCtrlID(HWND window)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    return w && w->parent ? static_cast<int>(w->id) : 0;
}

int GetClassNameA(HWND window, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) {
        buffer[0] = 0;
        return 0;
    }
    // Leaves room for the terminator and returns the length without it: \"Button\" into a buffer
    // of 4 gives \"But\" and 3.
    int n = std::min<int>(static_cast<int>(w->className.size()), size - 1);
    std::memcpy(buffer, w->className.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return FindWindowExA(nullptr, nullptr, className, windowName); }

// Searches one level only, from the top of the stacking order down: the top-level windows, or the
// direct children of the parent given. Passing the last window found as childAfter continues the
// search below it; a childAfter that is not in that list ends the search with null.
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    const std::vector<HWND>* list = &s.topLevels;
    if (parent) {
        Window* p = Find(s, parent);
        if (!p) return nullptr;
        list = &p->children;
    }
    auto it = list->begin();
    if (childAfter) {
        it = std::find(list->begin(), list->end(), childAfter);
        if (it == list->end()) return nullptr;
        ++it;
    }
    for (; it != list->end(); ++it)
        if (Window* w = Find(s, *it); w && NameMatches(*w, className, windowName)) return *it;
    return nullptr;
}

LONG GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }
LONG SetWindowLongA(HWND window, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtrA(window, index, value));
}

// Turns a child's parent-relative rectangle into screen space by way of ScreenOrigin; a top-level
// window's rectangle is in screen space already. The rectangle is untouched on failure.
BOOL GetWindowRect(HWND window, RECT* rect)
{
    if (!rect) return FALSE;
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return FALSE;
    POINT o = ScreenOrigin(s, window);
    if (!w->parent) o = POINT{w->rect.left, w->rect.top};
    *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

// The client area is as large as the window itself: the tree keeps no separate frame, so client
// and window coordinates share one origin.
BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!rect) return FALSE;
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The one place where a window is moved, sized, restacked, shown or hidden after its creation. All
// state changes and invalidation happen in one locked step; the messages follow from the flags
// collected there. The position is relative to the parent for a child and in screen space for a
// top-level window.
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags)
{
    State& s = state();
    bool moved = false, sized = false, shown = false, hidden = false;
    RECT now;
    {
        std::lock_guard lk(s.lock);
        Window* w = Find(s, window);
        if (!w) return FALSE;
        const RECT old = w->rect;
        RECT r = old;
        if (!(flags & SWP_NOMOVE)) {
            // The right and bottom edges are worked out first, because the width and height are
            // still read from the old left and top.
            r.right = x + (r.right - r.left);
            r.bottom = y + (r.bottom - r.top);
            r.left = x;
            r.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            // Uses the left and top already moved above, so a combined move and size comes out
            // right. A negative width or height counts as 0.
            r.right = r.left + std::max(width, 0);
            r.bottom = r.top + std::max(height, 0);
        }
        moved = r.left != old.left || r.top != old.top;
        sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
        w->rect = r;
        if (!(flags & SWP_NOZORDER)) {
            // The topmost state lives in the extended style, where the partition below and
            // SetActiveWindow read it.
            if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
            if (std::vector<HWND>* sib = Siblings(s, window)) {
                // The window leaves the list before the position is looked up, since erasing it
                // afterwards would make the iterator invalid.
                std::erase(*sib, window);
                auto pos = sib->begin();
                if (after == HWND_BOTTOM) pos = sib->end();
                else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
                    auto it = std::find(sib->begin(), sib->end(), after);
                    // The window goes directly below the one named. If that one is not among the
                    // siblings, the window goes on top.
                    pos = it == sib->end() ? sib->begin() : it + 1;
                }
                sib->insert(pos, window);
                // Topmost top-level windows stay above the others.
                if (!w->parent)
                    std::stable_partition(sib->begin(), sib->end(), [&](HWND h) {
                        Window* t = Find(s, h);
                        return t && (t->exStyle & WS_EX_TOPMOST);
                    });
            }
        }
        if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            shown = true;
            if (!w->parent) {
                KeepInWorkArea(r);
                // KeepInWorkArea may have shifted the window, so the move is judged again against
                // the place before the call. The size needs no second look, because that function
                // keeps it.
                moved = r.left != old.left || r.top != old.top;
                w->rect = r;
            }
        }
        if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
        }
        if (!w->parent && (moved || sized || shown || hidden || !(flags & SWP_NOZORDER))) WakeSources(s);
        // A child's old place needs repainting to uncover what lay behind it, its new place to
        // draw it there. A mere move does not mark the window as a whole, but a new size, a first
        // showing or a new stacking order does.
        if (!(flags & SWP_NOREDRAW) && (moved || sized || shown || hidden || !(flags & SWP_NOZORDER))) {
            InvalidateInParent(s, window, old);
            InvalidateInParent(s, window, r);
            if (sized || shown || !(flags & SWP_NOZORDER)) InvalidateWhole(s, window, true);
        }
        now = r;
    }
    // From here on the lock is free and the procedures may do anything, even destroy the window or
    // move it again; the messages report the rectangle copied into `now`.
    if (shown) SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
    if (hidden) SendMessageA(window, WM_SHOWWINDOW, FALSE, 0);
    if (moved || sized) SendMessageA(window, WM_WINDOWPOSCHANGED, 0, 0);
    if (moved) {
        // ScreenToClient reads the SDL2 window's place: it must not stay
        // where the window was made.
        win_sdl::Moved(window, now.left, now.top);
        // Each coordinate is cut to 16 bits: a left of -8 travels as 0xFFF8 and reads as -8 again
        // once the receiver takes it as a short.
        SendMessageA(window, WM_MOVE, 0, static_cast<LPARAM>((now.left & 0xFFFF) | ((now.top & 0xFFFF) << 16)));
    }
    if (sized) {
        LONG cx = now.right - now.left, cy = now.bottom - now.top;
        SendMessageA(window, WM_SIZE, 0, static_cast<LPARAM>((cx & 0xFFFF) | ((cy & 0xFFFF) << 16)));
    }
    // Only a window that was hidden before is activated here, and GetParent also answers an owner,
    // so children and owned windows are left to whoever shows them.
    if (shown && !(flags & SWP_NOACTIVATE) && !GetParent(window)) SetActiveWindow(window);
    return TRUE;
}

// Depends on the window's ancestors too, unlike the WS_VISIBLE tests elsewhere, which look at a
// single window's own style.
BOOL IsWindowVisible(HWND window)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    return VisibleChain(s, window) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded. WM_ENABLE and
// the repaint happen only when the state really flips.
BOOL EnableWindow(HWND window, BOOL enable)
{
    State& s = state();
    bool wasDisabled;
    bool changed;
    {
        std::lock_guard lk(s.lock);
        Window* w = Find(s, window);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // The two flags have opposite senses, so equal values mean a change: disabled before and
        // enable now, or enabled before and disable now.
        changed = wasDisabled == static_cast<bool>(enable);
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        if (changed) InvalidateWhole(s, window, true);
        Queue& q = MyQueue(s);
        // A disabled window may not keep the keys, in line with SetFocus, which refuses such a
        // window.
        if (!enable && q.focus == window) q.focus = nullptr;
    }
    if (changed) SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// The point is in the parent's client space. Outside the parent the answer is null; inside it, the
// uppermost shown child whose shape holds the point, or the parent itself. Disabled children are
// found as well, and no hit test is sent.
HWND ChildWindowFromPoint(HWND parent, POINT p)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, parent);
    if (!w) return nullptr;
    RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    if (!PtInRect(&client, p)) return nullptr;
    for (HWND c : w->children)
        if (Window* cw = Find(s, c); cw && (cw->style & WS_VISIBLE) && PtInRect(&cw->rect, p) &&
                                     InShape(*cw, POINT{p.x - cw->rect.left, p.y - cw->rect.top}))
            return c;
    return parent;
}

// Finds the top-level window first, then goes down one level at a time through
// ChildWindowFromPoint until that returns the window it was given. The point is shifted into each
// window's own space on the way: (130, 90) in a window at (100, 50) becomes (30, 40).
HWND WindowFromPoint(POINT p)
{
    HWND top = nullptr;
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        for (HWND h : s.topLevels)
            if (Window* w = Find(s, h); w && (w->style & WS_VISIBLE) && PtInRect(&w->rect, p) &&
                                        InShape(*w, POINT{p.x - w->rect.left, p.y - w->rect.top})) {
                top = h;
                p.x -= w->rect.left;
                p.y -= w->rect.top;
                break;
            }
    }
    if (!top) return nullptr;
    HWND at = top;
    for (;;) {
        HWND next = ChildWindowFromPoint(at, p);
        if (!next || next == at) return at;
        RECT r;
        {
            State& s = state();
            std::lock_guard lk(s.lock);
            r = Find(s, next)->rect;
        }
        p.x -= r.left;
        p.y -= r.top;
        at = next;
    }
}

// Works only on windows with WS_EX_LAYERED. The colour key is ignored, and a call without
// LWA_ALPHA makes the window fully opaque again (alpha 255).
BOOL SetLayeredWindowAttributes(HWND window, DWORD, BYTE alpha, DWORD flags)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    w->layeredAlpha = (flags & LWA_ALPHA) != 0;
    w->alpha = w->layeredAlpha ? alpha : 255;
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND window, DWORD* key, BYTE* alpha, DWORD* flags)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    // No colour key is stored, so the answer is always 0 and the flags never name one.
    if (key) *key = 0;
    if (alpha) *alpha = w->alpha;
    if (flags) *flags = w->layeredAlpha ? LWA_ALPHA : 0;
    return TRUE;
}

BOOL BringWindowToTop(HWND window) { return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Moves the calling thread's keyboard focus. The new focus is recorded before any message goes
// out, so a handler that asks for the focus sees the new window. Null is returned both on refusal
// and when nothing had the focus; a null window just takes the focus away.
HWND SetFocus(HWND window)
{
    State& s = state();
    HWND old;
    HWND top = nullptr;
    {
        std::lock_guard lk(s.lock);
        Queue& q = MyQueue(s);
        Window* w = window ? Find(s, window) : nullptr;
        // The focus is kept per thread, so a window of another thread cannot be given it from
        // here.
        if (window && (!w || w->threadId != q.threadId)) return nullptr;
        // A window inside a disabled one (an owner a modal dialog disabled)
        // takes no focus: the keys stay with the dialog.
        for (Window* a = w; a; a = a->parent ? Find(s, a->parent) : nullptr)
            if (a->style & WS_DISABLED) return nullptr;
        old = q.focus;
        // Focusing the same window again sends nothing, which keeps handlers that set the focus
        // themselves from looping.
        if (old == window) return old;
        q.focus = window;
        if (window) top = TopOf(s, window);
    }
    // Activation comes first, so WM_ACTIVATE is handled before the focus messages. Its handlers
    // may destroy windows, hence the IsWindow test that follows.
    if (top && GetActiveWindow() != top) SetActiveWindow(top);
    if (old && IsWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Queue& q = MyQueue(s);
    // A focus window that is gone is forgotten here, on the next question. GetActiveWindow and
    // GetCapture treat their handles the same way.
    if (q.focus && !Find(s, q.focus)) q.focus = nullptr;
    return q.focus;
}

// Accepts any window and activates its top-level window, provided the calling thread owns it. The
// deactivated window hears WA_INACTIVE before the new one hears WA_ACTIVE, each with the other's
// handle. A null window leaves the thread with no active one.
HWND SetActiveWindow(HWND window)
{
    State& s = state();
    HWND old;
    {
        std::lock_guard lk(s.lock);
        Queue& q = MyQueue(s);
        if (window) {
            window = TopOf(s, window);
            Window* w = Find(s, window);
            if (!w || w->threadId != q.threadId) return nullptr;
        }
        old = q.active;
        if (old == window) return old;
        q.active = window;
        if (window) { // the active window comes up among the top-level windows
            std::erase(s.topLevels, window);
            s.topLevels.insert(s.topLevels.begin(), window);
            // Raising the window must not lift it over topmost ones. With T topmost above A and B,
            // activating B gives B, T, A, and the partition makes that T, B, A. Being stable, it
            // keeps the order within both groups.
            std::stable_partition(s.topLevels.begin(), s.topLevels.end(), [&](HWND h) {
                Window* t = Find(s, h);
                return t && (t->exStyle & WS_EX_TOPMOST);
            });
        }
    }
    if (old && IsWindow(old)) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    if (window) SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    return old;
}

HWND GetActiveWindow()
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Queue& q = MyQueue(s);
    if (q.active && !Find(s, q.active)) q.active = nullptr;
    return q.active;
}

// Directs the calling thread's mouse input to one window. The previous holder learns of the loss
// through WM_CAPTURECHANGED, unless it is the same window again.
HWND SetCapture(HWND window)
{
    State& s = state();
    HWND old;
    {
        std::lock_guard lk(s.lock);
        Queue& q = MyQueue(s);
        if (!Find(s, window)) return nullptr;
        old = q.capture;
        q.capture = window;
    }
    if (old && old != window && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

BOOL ReleaseCapture()
{
    State& s = state();
    HWND old;
    {
        std::lock_guard lk(s.lock);
        Queue& q = MyQueue(s);
        old = q.capture;
        // The capture is cleared before the message is sent, so the handler already finds no
        // capture.
        q.capture = nullptr;
    }
    if (old && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Queue& q = MyQueue(s);
    if (q.capture && !Find(s, q.capture)) q.capture = nullptr;
    return q.capture;
}

// A window's timer belongs to the thread of that window, whichever thread sets it; a timer without
// a window belongs to the caller and gets a fresh id in place of the one passed in. Setting a
// window's timer again under the same id restarts it instead of adding a second.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    DWORD tid = GetCurrentThreadId();
    if (window) {
        Window* w = Find(s, window);
        if (!w) return 0;
        tid = w->threadId;
    } else {
        id = ++s.nextTimerId;
        MyQueue(s);
    }
    elapse = std::max<UINT>(elapse, 10); // as Windows raises a shorter period
    const DWORD due = ClockNow(s) + elapse;
    for (Timer& t : s.timers)
        if (t.window == window && t.id == id && window) {
            t.interval = elapse;
            t.due = due;
            t.proc = proc;
            return id ? id : 1;
        }
    Timer t;
    t.window = window;
    t.id = id;
    t.threadId = tid;
    t.interval = elapse;
    t.due = due;
    t.proc = proc;
    s.timers.push_back(t);
    // A sleeping thread may have planned its wait without this timer and has to work out its next
    // due time again.
    if (auto q = s.queues.find(tid); q != s.queues.end()) q->second->wake.notify_all();
    // An id of 0 is stored as 0 but reported as 1, because 0 means failure to the caller.
    // KillTimer compares the stored id, so such a timer is ended with 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    size_t n = std::erase_if(s.timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    return n ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    if (!Find(s, window)) return FALSE;
    if (rect) Invalidate(s, window, *rect, erase != FALSE);
    else InvalidateWhole(s, window, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return FALSE;
    if (!rect) {
        // Only this window is validated; children keep their own update boxes.
        w->dirty = w->erase = false;
        return TRUE;
    }
    // The update region is kept as a box: validating a part covering it whole
    // empties it, a smaller part leaves it as it is.
    RECT inter;
    // The intersection equals the update box only when the given part covers all of it. A box
    // (0,0)-(10,10) validated with (0,0)-(10,5) stays dirty as a whole.
    if (w->dirty && IntersectRect(&inter, &w->update, rect) && std::memcmp(&inter, &w->update, sizeof inter) == 0)
        w->dirty = w->erase = false;
    return TRUE;
}

// Only reads the box: the window stays dirty until it is validated.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return FALSE;
    if (rect) *rect = w->dirty ? w->update : RECT{};
    return w->dirty ? TRUE : FALSE;
}

// Paints the window and everything below it at once by dispatching WM_PAINT directly, without the
// queue. Each window's state is read under the lock just before its turn, so one destroyed or
// validated by an earlier paint is skipped.
BOOL UpdateWindow(HWND window)
{
    std::vector<HWND> order{window};
    // The list grows during the walk, so it is read by index and the handle is copied out; an
    // iterator would not survive the push_back.
    for (size_t i = 0; i < order.size(); ++i) {
        HWND h = order[i];
        bool dirty = false;
        {
            State& s = state();
            std::lock_guard lk(s.lock);
            Window* w = Find(s, h);
            if (!w) continue;
            dirty = w->dirty && VisibleChain(s, h);
            // Children are added from the bottom of the stacking order up, so among siblings the
            // upper ones paint last, over the lower ones.
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) order.push_back(*it);
        }
        if (!dirty) continue;
        MSG m;
        m.hwnd = h;
        m.message = WM_PAINT;
        DispatchMessageA(&m);
    }
    return IsWindow(window);
}

// Accepts just three hook types and refuses the rest with null. A hook watches one thread: a
// thread id of 0 means the calling thread, not all threads. The handle is a running number, so it
// is not reused after a hook is removed.
HHOOK SetWindowsHookExA(int type, HOOKPROC proc, void*, DWORD threadId)
{
    if (!proc || (type != WH_GETMESSAGE && type != WH_CALLWNDPROC && type != WH_MSGFILTER)) return nullptr;
    State& s = state();
    std::lock_guard lk(s.lock);
    Hook h;
    h.type = type;
    h.proc = proc;
    h.threadId = threadId ? threadId : GetCurrentThreadId();
    h.handle = ++s.nextHook;
    s.hooks.insert(s.hooks.begin(), h); // the newest hook is called first
    return reinterpret_cast<HHOOK>(h.handle);
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    size_t n = std::erase_if(s.hooks, [&](const Hook& h) { return h.handle == reinterpret_cast<uintptr_t>(hook); });
    return n ? TRUE : FALSE;
}

// Every hook of the chain is called by the layer itself, in turn; this only
// hands back "not taken".
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

BOOL CallMsgFilterA(MSG* msg, int code)
{
    // The procedures are copied out and run without the lock, so a hook may remove itself or add
    // another; such a change takes effect from the next message on. The first hook to answer
    // nonzero ends the round.
    std::vector<HOOKPROC> procs;
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        const DWORD me = GetCurrentThreadId();
        for (const Hook& h : s.hooks)
            if (h.type == WH_MSGFILTER && h.threadId == me) procs.push_back(h.proc);
    }
    for (HOOKPROC p : procs)
        if (p(code, 0, reinterpret_cast<LPARAM>(msg))) return TRUE;
    return FALSE;
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom)
{
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}
// A null rectangle counts as empty, and so does one whose right or bottom edge lies before its
// left or top.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// The right and bottom edges are outside, so two windows side by side never both contain a point
// on their common border.
BOOL PtInRect(const RECT* r, POINT p)
{
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b) return FALSE;
    // Worked out in a local first, so the output may be one of the inputs. Rectangles that only
    // touch, such as 0 to 10 and 10 to 20, meet in zero width: the output is zeroed and the answer
    // is FALSE.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *out = RECT{};
        return FALSE;
    }
    *out = r;
    return TRUE;
}
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b) return FALSE;
    // An empty rectangle takes no part; otherwise a zeroed one would stretch the result to the
    // origin. The output may be one of the inputs, as it is in Invalidate.
    if (IsRectEmpty(a)) *out = *b;
    else if (IsRectEmpty(b)) *out = *a;
    else
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(out);
}
BOOL OffsetRect(RECT* r, int dx, int dy)
{
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
// Moves all four borders outwards, so the width grows by twice dx; negative values shrink the
// rectangle.
BOOL InflateRect(RECT* r, int dx, int dy)
{
    if (!r) return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

namespace win_detail {

namespace {

constexpr UINT kVkReturn = 0x0D, kVkEscape = 0x1B, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
// A key step of a move or size, in pixels.
constexpr int kKeyStep = 8;

// Relies on the hit codes of the eight borders and corners forming one unbroken range. An edge of
// 0, a size by keys whose border is not chosen yet, is outside it.
bool IsSizingEdge(LRESULT edge) { return edge >= HTLEFT && edge <= HTBOTTOMRIGHT; }

// WM_SIZING's side for a border's hit test.
WPARAM SizingSide(LRESULT edge)
{
    switch (edge) {
    case HTLEFT: return WMSZ_LEFT;
    case HTRIGHT: return WMSZ_RIGHT;
    case HTTOP: return WMSZ_TOP;
    case HTTOPLEFT: return WMSZ_TOPLEFT;
    case HTTOPRIGHT: return WMSZ_TOPRIGHT;
    case HTBOTTOM: return WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return WMSZ_BOTTOMLEFT;
    default: return WMSZ_BOTTOMRIGHT;
    }
}

// The start rectangle with the border(s) of `edge` moved by the offset, kept
// within the window's tracking sizes (the moved border gives way), then
// offered to the window (WM_SIZING) to change.
RECT SizedRect(HWND root, LRESULT edge, RECT start, POINT offset)
{
    // A corner sets two of these four flags, so the horizontal and the vertical part can be worked
    // out separately.
    const bool left = edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT;
    const bool right = edge == HTRIGHT || edge == HTTOPRIGHT || edge == HTBOTTOMRIGHT;
    const bool top = edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT;
    const bool bottom = edge == HTBOTTOM || edge == HTBOTTOMLEFT || edge == HTBOTTOMRIGHT;
    RECT r = start;
    if (left) r.left += offset.x;
    if (right) r.right += offset.x;
    if (top) r.top += offset.y;
    if (bottom) r.bottom += offset.y;
    // The defaults: any size from a pixel up to the screen's.
    MINMAXINFO limits{};
    limits.ptMinTrackSize = POINT{1, 1};
    limits.ptMaxTrackSize = POINT{std::max(GetSystemMetrics(SM_CXSCREEN), 1), std::max(GetSystemMetrics(SM_CYSCREEN), 1)};
    limits.ptMaxSize = limits.ptMaxTrackSize;
    // The window may narrow or widen the limits in its handler. Negative minimums and maximums
    // below the minimum are corrected afterwards, because std::clamp needs a lower bound that is
    // not above the upper one.
    SendMessageA(root, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const LONG minW = std::max<LONG>(limits.ptMinTrackSize.x, 0), minH = std::max<LONG>(limits.ptMinTrackSize.y, 0);
    const LONG maxW = std::max(limits.ptMaxTrackSize.x, minW), maxH = std::max(limits.ptMaxTrackSize.y, minH);
    const LONG w = std::clamp<LONG>(r.right - r.left, minW, maxW), h = std::clamp<LONG>(r.bottom - r.top, minH, maxH);
    // The border opposite the dragged one stays put. Dragging the left border of a window from 100
    // to 300 by 250 gives a width of -50; with the default minimum of 1 the left border stops at
    // 299.
    if (left) r.left = r.right - w;
    else r.right = r.left + w;
    if (top) r.top = r.bottom - h;
    else r.bottom = r.top + h;
    SendMessageA(root, WM_SIZING, SizingSide(edge), reinterpret_cast<LPARAM>(&r));
    return r;
}

// Puts the window where the move or size so far takes it.
void PlaceTracked(HWND root, LRESULT edge, RECT start, POINT offset)
{
    // The offset counts from the start rectangle, not from the present one, so what the window
    // changes in WM_SIZING or WM_MOVING does not add up from step to step.
    if (IsSizingEdge(edge)) {
        const RECT r = SizedRect(root, edge, start, offset);
        SetWindowPos(root, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (edge != HTCAPTION) return;
    RECT r = start;
    OffsetRect(&r, offset.x, offset.y);
    // The handler may change the rectangle, but only its left and top are used: a move never
    // changes the size.
    SendMessageA(root, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    SetWindowPos(root, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Ends the calling thread's move or size; `back`: the window goes back
// where it stood (Escape).
void EndSizeMove(bool back)
{
    HWND root = nullptr;
    RECT start{};
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        Queue& q = MyQueue(s);
        root = q.moving;
        start = q.start;
        // Cleared before any message is sent, so handlers find no move in progress and a second
        // call has nothing to end. It is also cleared when the window is already gone.
        q.moving = nullptr;
        if (!root || !Find(s, root)) return;
    }
    if (back)
        SetWindowPos(root, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (GetCapture() == root) ReleaseCapture();
    SendMessageA(root, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace

// Only records the start of the move or size and takes the capture; the work is done later as
// TrackSizeMove sees the thread's messages. Applies to the top-level window even when a child is
// given. An edge of 0 means a size by keys whose border the first arrow will choose.
void BeginSizeMove(HWND window, LRESULT edge, POINT at, bool byKeys)
{
    HWND root = GetAncestor(window, GA_ROOT);
    RECT r{};
    if (!root || !GetWindowRect(root, &r)) return;
    // Only a window with a sizing border is sized, as on Windows.
    if ((IsSizingEdge(edge) || edge == 0) && !(GetWindowLongA(root, GWL_STYLE) & static_cast<LONG>(WS_THICKFRAME)))
        return;
    // One move or size at a time for each thread: a second request is ignored and does not restart
    // the first.
    if (SizeMoveWindow()) return;
    SendMessageA(root, WM_ENTERSIZEMOVE, 0, 0);
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        // The handler of WM_ENTERSIZEMOVE ran without the lock and may have destroyed the window.
        if (!Find(s, root)) return;
        Queue& q = MyQueue(s);
        q.moving = root;
        q.edge = edge;
        // For the mouse this is the screen point where the press landed; for the keys it starts at
        // zero and collects the distance moved so far.
        q.grab = byKeys ? POINT{0, 0} : at;
        q.start = r;
        q.byKeys = byKeys;
    }
    // Needed for more than mouse input: TrackSizeMove takes a capture that differs from the moving
    // window as the end of the move.
    SetCapture(root);
}

HWND SizeMoveWindow()
{
    State& s = state();
    std::lock_guard lk(s.lock);
    return MyQueue(s).moving;
}

// Feeds one fetched message to the calling thread's move or size. True means the message was used
// up and should not be dispatched; false leaves it to normal handling, as for other kinds of
// messages, for other top-level windows, or when no move is going on.
bool TrackSizeMove(const MSG& msg)
{
    const UINT m = msg.message;
    const bool move = m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE;
    const bool release = m == WM_LBUTTONUP || m == WM_NCLBUTTONUP;
    const bool press = m == WM_LBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_RBUTTONDOWN;
    const bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool keyUp = m == WM_KEYUP || m == WM_SYSKEYUP || m == WM_CHAR;
    if (!move && !release && !press && !key && !keyUp) return false;
    HWND root = nullptr;
    LRESULT edge = 0;
    POINT grab{};
    RECT start{};
    bool byKeys = false;
    bool lost = false;
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        Queue& q = MyQueue(s);
        if (!q.moving) return false;
        // The capture went elsewhere (or the window went away): it is over.
        if (q.capture != q.moving || !Find(s, q.moving)) {
            lost = true;
        } else {
            if (TopOf(s, msg.hwnd) != q.moving) return false;
            root = q.moving;
            edge = q.edge;
            grab = q.grab;
            start = q.start;
            byKeys = q.byKeys;
        }
    }
    if (lost) {
        // The window stays where it is, and the message that revealed the loss is still handled
        // normally.
        EndSizeMove(false);
        return false;
    }
    if (key) {
        const UINT vk = static_cast<UINT>(msg.wParam);
        if (vk == kVkReturn || vk == kVkEscape) {
            // Escape puts the window back at its start rectangle; Return keeps the place it has
            // reached.
            EndSizeMove(vk == kVkEscape);
            return true;
        }
        // While a move is on, other keys are swallowed so that they do not reach the window;
        // arrows count only when the move was started by keys.
        if (!byKeys || (vk != kVkLeft && vk != kVkRight && vk != kVkUp && vk != kVkDown)) return true;
        const bool across = vk == kVkLeft || vk == kVkRight;
        if (edge == 0) {
            // A size's first arrow picks the border it moves.
            edge = vk == kVkLeft ? HTLEFT : vk == kVkRight ? HTRIGHT : vk == kVkUp ? HTTOP : HTBOTTOM;
            State& s = state();
            std::lock_guard lk(s.lock);
            MyQueue(s).edge = edge;
            // This first arrow only chooses the border and moves nothing; the next one takes the
            // first step.
            return true;
        }
        // A size moves its border along its own axis only.
        if (IsSizingEdge(edge) && across != (edge == HTLEFT || edge == HTRIGHT)) return true;
        const int step = vk == kVkLeft || vk == kVkUp ? -kKeyStep : kKeyStep;
        (across ? grab.x : grab.y) += step;
        {
            State& s = state();
            std::lock_guard lk(s.lock);
            // The sum is stored for the next key. Right, right, left leaves 8 + 8 - 8 = 8 pixels
            // from the start.
            MyQueue(s).grab = grab;
        }
        PlaceTracked(root, edge, start, grab);
        return true;
    }
    // During a move by keys the releases and characters belong to keys already taken above, so
    // they are swallowed too.
    if (keyUp) return byKeys;
    if (byKeys) {
        // The mouse takes no part but a click, which keeps the place.
        if (press) EndSizeMove(false);
        return press || release || move;
    }
    if (press) return true;
    // Client messages carry the point in the window's client space, the
    // non-client ones (posted before the capture was taken) in screen space.
    POINT at{static_cast<short>(msg.lParam & 0xFFFF), static_cast<short>((msg.lParam >> 16) & 0xFFFF)};
    if (m == WM_MOUSEMOVE || m == WM_LBUTTONUP) ClientToScreen(msg.hwnd, &at);
    // The distance from the grab point is applied to the start rectangle. Grabbed at (120, 60) and
    // now at (150, 40), the offset is (30, -20), which takes a window that began at (100, 50) to
    // (130, 30). The release places the window once more before the move ends.
    PlaceTracked(root, edge, start, POINT{at.x - grab.x, at.y - grab.y});
    if (release) EndSizeMove(false);
    return true;
}

} // namespace win_detail

namespace win {

// Searches the queues of all threads, so any thread may ask. A size in progress counts as well as
// a move.
bool InCaptionMove(HWND top)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    if (!top) return false;
    for (auto& [id, q] : s.queues)
        if (q->moving == top) return true;
    return false;
}

namespace {
BOOL Reshape(HWND window, bool has, std::vector<RECT> region, BOOL redraw)
{
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        Window* w = Find(s, window);
        if (!w) return FALSE;
        w->hasRegion = has;
        w->region = std::move(region);
        // Goes up with each change, including a removal, so a reader can notice a new shape by
        // comparing numbers instead of rectangles.
        ++w->regionVersion;
    }
    if (redraw) InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}
} // namespace

BOOL SetWindowRegion(HWND window, std::vector<RECT> region, BOOL redraw)
{
    return Reshape(window, true, std::move(region), redraw);
}

BOOL RemoveWindowRegion(HWND window, BOOL redraw) { return Reshape(window, false, {}, redraw); }

// The result tells whether a region is set, which an empty list alone would not: a set but empty
// region returns true. The version is filled in even when there is no region.
bool GetWindowRegion(HWND window, std::vector<RECT>* region, unsigned* version)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return false;
    if (version) *version = w->regionVersion;
    if (region) *region = w->hasRegion ? w->region : std::vector<RECT>();
    return w->hasRegion;
}

DWORD ClockNow()
{
    State& s = state();
    std::lock_guard lk(s.lock);
    return win_detail::ClockNow(s);
}

// From now on time stands still except for AdvanceClock, so timers come due under the caller's
// control.
void UseManualClock(DWORD start)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    s.manualClock = true;
    s.manualNow = start;
}

void UseSystemClock()
{
    State& s = state();
    std::lock_guard lk(s.lock);
    s.manualClock = false;
    for (auto& [id, q] : s.queues) q->wake.notify_all();
}

void AdvanceClock(DWORD ms)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    // Has no effect on the system clock. With the manual one, every thread is woken, because a
    // timer of any of them may have come due.
    if (!s.manualClock) return;
    s.manualNow += ms;
    for (auto& [id, q] : s.queues) q->wake.notify_all();
}

// Takes a point in the top-level window's client space, finds the window that should receive it
// and posts the message there. Cursor choice, activation and parent notification happen at once,
// before the post. Returns the target, or null when the point misses the window or the target or
// one of its ancestors is disabled.
HWND InjectMouse(HWND top, UINT message, int x, int y, WPARAM keys)
{
    HWND target = nullptr;
    POINT local{x, y};
    LRESULT hit = HTCLIENT;
    HWND capture = GetCapture();
    State& s = state();
    if (capture) {
        std::lock_guard lk(s.lock);
        POINT topOrigin = OriginInTop(s, capture);
        // The point is shifted into the capturing window only when it lies in the same top-level
        // window: with the capture at (20, 30), a point (50, 40) becomes (30, 10). No hit test is
        // made, so the hit stays HTCLIENT and the message goes out as a client one.
        if (TopOf(s, capture) == top) {
            local.x = x - topOrigin.x;
            local.y = y - topOrigin.y;
        }
        target = capture;
    } else {
        // Walks down from the top-level window: at each level the topmost
        // shown child under the point whose hit test is not transparent.
        HWND at = top;
        {
            std::lock_guard lk(s.lock);
            Window* w = Find(s, top);
            if (!w || !(w->style & WS_VISIBLE)) return nullptr;
            RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
            if (!PtInRect(&client, local) || !InShape(*w, local)) return nullptr;
        }
        // A sizing frame lies outside the children: its border takes the
        // point even where a child reaches the window's edge.
        bool onFrame = false;
        if (GetWindowLongA(top, GWL_STYLE) & static_cast<LONG>(WS_THICKFRAME)) {
            POINT screen = local;
            ClientToScreen(top, &screen);
            const LRESULT frame = SendMessageA(top, WM_NCHITTEST, 0,
                                               static_cast<LPARAM>((screen.x & 0xFFFF) | ((screen.y & 0xFFFF) << 16)));
            if (frame >= HTLEFT && frame <= HTBOTTOMRIGHT) {
                onFrame = true;
                hit = frame;
            }
        }
        while (!onFrame) {
            // The candidates are copied with their rectangles, because the hit tests below run
            // window procedures, which must not happen under the lock.
            std::vector<std::pair<HWND, RECT>> kids;
            {
                std::lock_guard lk(s.lock);
                Window* w = Find(s, at);
                if (!w) return nullptr;
                for (HWND c : w->children)
                    if (Window* cw = Find(s, c);
                        cw && (cw->style & WS_VISIBLE) && PtInRect(&cw->rect, local) &&
                        InShape(*cw, POINT{local.x - cw->rect.left, local.y - cw->rect.top}))
                        kids.emplace_back(c, cw->rect);
            }
            HWND next = nullptr;
            for (auto& [c, r] : kids) {
                POINT inChild{local.x - r.left, local.y - r.top};
                POINT screen = inChild;
                ClientToScreen(c, &screen);
                LRESULT h = SendMessageA(c, WM_NCHITTEST, 0,
                                         static_cast<LPARAM>((screen.x & 0xFFFF) | ((screen.y & 0xFFFF) << 16)));
                // A transparent child lets the point through to the next sibling below it; if all
                // of them are transparent, the current window is the target.
                if (h == HTTRANSPARENT) continue;
                next = c;
                local = inChild;
                hit = h;
                break;
            }
            if (!next) break;
            at = next;
        }
        // The top-level window has not been asked yet when no child took the point. When one did,
        // its answer is already in `hit`.
        if (at == top && !onFrame) {
            POINT screen = local;
            ClientToScreen(top, &screen);
            hit = SendMessageA(top, WM_NCHITTEST, 0,
                               static_cast<LPARAM>((screen.x & 0xFFFF) | ((screen.y & 0xFFFF) << 16)));
        }
        target = at;
        if (!IsWindowEnabled(target)) return nullptr;
        // A disabled ancestor (a window under a modal dialog) takes no input either.
        for (HWND p = GetAncestor(target, GA_PARENT); p; p = GetAncestor(p, GA_PARENT))
            if (!IsWindowEnabled(p)) return nullptr;
    }
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    // The window under the mouse picks the cursor (not while one has the capture).
    if (!capture && message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP)
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     static_cast<LPARAM>((static_cast<uint32_t>(hit) & 0xFFFF) | (static_cast<uint32_t>(message) << 16)));
    if (press) {
        HWND root = GetAncestor(target, GA_ROOT);
        // The press activates the window before it is posted, so the procedure handles the click
        // with its window already active.
        if (root && GetActiveWindow() != root) SetActiveWindow(root);
    }
    if (press && !capture && hit == HTCLIENT) {
        POINT screen = local;
        ClientToScreen(target, &screen);
        // Tells each parent up the chain about the press, with the point in that parent's own
        // client space. It stops at a window that is not a child or that carries
        // WS_EX_NOPARENTNOTIFY.
        for (HWND child = target; GetWindowLongA(child, GWL_STYLE) & WS_CHILD;) {
            if (static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)) & WS_EX_NOPARENTNOTIFY) break;
            HWND parent = GetAncestor(child, GA_PARENT);
            if (!parent) break;
            POINT at = screen;
            ScreenToClient(parent, &at);
            SendMessageA(parent, WM_PARENTNOTIFY, message, static_cast<LPARAM>((at.x & 0xFFFF) | ((at.y & 0xFFFF) << 16)));
            child = parent;
        }
    }
    if (!capture && hit != HTCLIENT && hit != HTNOWHERE && message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) {
        POINT screen = local;
        ClientToScreen(target, &screen);
        // The client and non-client mouse messages run in the same order, so a fixed difference
        // converts them: WM_LBUTTONDOWN, one above WM_MOUSEMOVE, becomes WM_NCLBUTTONDOWN, one
        // above WM_NCMOUSEMOVE. These carry the hit code and a screen point in place of the key
        // state and a client point.
        PostMessageA(target, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
                     static_cast<LPARAM>((screen.x & 0xFFFF) | ((screen.y & 0xFFFF) << 16)));
        return target;
    }
    PostMessageA(target, message, keys, static_cast<LPARAM>((local.x & 0xFFFF) | ((local.y & 0xFFFF) << 16)));
    return target;
}

namespace {
// The focus window, else the active one, else the thread's innermost modal
// loop (a menu tracked while no window of the thread is active, such as one
// opened from a window whose focus was refused): its loop takes the keys.
// `toFocus`: the focus or active window, whose input finds the focus the
// thread has when it takes it.
HWND KeyTarget(bool* toFocus)
{
    *toFocus = false;
    // A move or size by the keys takes them wherever the focus is.
    if (HWND moving = win_detail::SizeMoveWindow()) return moving;
    *toFocus = true;
    if (HWND h = GetFocus()) return h;
    if (HWND h = GetActiveWindow()) return h;
    *toFocus = false;
    State& s = state();
    std::lock_guard lk(s.lock);
    Queue& q = MyQueue(s);
    // Searched from the innermost loop outwards, passing over loops that have been ended but have
    // not returned yet and loops whose window is gone.
    for (auto it = q.modal.rbegin(); it != q.modal.rend(); ++it)
        if (!it->ended && Find(s, it->window)) return it->window;
    return nullptr;
}
} // namespace

// Posts the key without waiting for it to be handled and returns the window chosen, or null when
// the calling thread has nowhere to send keys.
HWND InjectKey(UINT vk, bool down, LPARAM flags)
{
    bool toFocus;
    HWND h = KeyTarget(&toFocus);
    if (!h) return nullptr;
    const UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (toFocus ? win_detail::PostKeyInput(h, message, vk, flags) : PostMessageA(h, message, vk, flags))
        win_detail::NoteKeyPosted();
    return h;
}

HWND InjectChar(UINT ch)
{
    bool toFocus;
    HWND h = KeyTarget(&toFocus);
    if (!h) return nullptr;
    // The last argument is the key data, here a repeat count of one.
    if (toFocus) win_detail::PostKeyInput(h, WM_CHAR, ch, 1);
    else PostMessageA(h, WM_CHAR, ch, 1);
    return h;
}

// Runs a nested message loop until EndModalLoop marks its frame, and returns the result given
// there. Returns -1 when the window does not exist or goes away, or when the thread is told to
// quit. Loops nest: each call pushes a frame on the thread's stack and removes it again at its
// end.
int RunModalLoop(HWND window, PreTranslate pre, void* user)
{
    State& s = state();
    ModalObserver observer;
    void* observerUser;
    {
        std::lock_guard lk(s.lock);
        if (!Find(s, window)) return -1;
        Queue& q = MyQueue(s);
        ModalFrame f;
        f.window = window;
        f.pre = pre;
        f.user = user;
        q.modal.push_back(f);
        observer = s.modalObserver;
        observerUser = s.modalObserverUser;
    }
    // The caller holds the lock. The frame is looked up afresh each time, since a nested loop
    // pushes to the same vector and may move its elements.
    auto frame = [&]() -> ModalFrame* {
        Queue& q = MyQueue(s);
        for (auto it = q.modal.rbegin(); it != q.modal.rend(); ++it)
            if (it->window == window) return &*it;
        return nullptr;
    };
    auto finish = [&](int fallback) {
        std::lock_guard lk(s.lock);
        Queue& q = MyQueue(s);
        int result = fallback;
        for (auto it = q.modal.rbegin(); it != q.modal.rend(); ++it)
            if (it->window == window) {
                if (it->ended) result = it->result;
                // A reverse iterator's base() lies one element past it, so stepping on first
                // yields the forward iterator to this very frame.
                q.modal.erase(std::next(it).base());
                break;
            }
        return result;
    };
    // Called once the frame is on the stack and before the first message is fetched, so
    // InModalLoop already answers true for the window.
    if (observer) observer(window, observerUser);
    for (;;) {
        {
            std::lock_guard lk(s.lock);
            ModalFrame* f = frame();
            if (!f) return -1;
            if (f->ended) break;
            if (!Find(s, window)) return finish(-1);
        }
        MSG msg;
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            int code = static_cast<int>(msg.wParam);
            int r = finish(-1);
            // The quit message was consumed here, so it is posted again with its code; otherwise
            // the outer loop would run on.
            PostQuitMessage(code);
            return r;
        }
        // The loop's own filter and the message hooks come before translation, so a key they take
        // produces no character.
        if (PreTranslateModal(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return finish(-1);
}

namespace {
// Wakes a thread's modal loop with a message of its own, so it sees its end.
// Caller holds the lock.
void WakeModalLoop(Queue& q)
{
    MSG m;
    m.hwnd = nullptr;
    m.message = WM_NULL;
    // The loop looks at its frame only between messages, so a sleeping GetMessageA needs something
    // to return. The message has no window and means nothing to anyone.
    q.posted.push_back(m);
    q.wake.notify_all();
}
} // namespace

// Only marks the newest frame of the window and wakes its thread, so it may be called from another
// thread or from within a handler. The loop returns once control is back in it: if further loops
// run inside, they have to end first.
BOOL EndModalLoop(HWND window, int result)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return FALSE;
    auto q = s.queues.find(w->threadId);
    if (q == s.queues.end()) return FALSE;
    for (auto it = q->second->modal.rbegin(); it != q->second->modal.rend(); ++it)
        if (it->window == window) {
            it->ended = true;
            it->result = result;
            WakeModalLoop(*q->second);
            return TRUE;
        }
    return FALSE;
}

int EndModalLoopsInside(HWND window, int result)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return 0;
    auto q = s.queues.find(w->threadId);
    if (q == s.queues.end()) return 0;
    std::vector<ModalFrame>& frames = q->second->modal;
    // Frames are stored outermost first, so everything after this one was started inside it. With
    // loops A, B, C and the window of A, loops B and C are ended and the answer is 2, while A goes
    // on.
    auto it = std::find_if(frames.begin(), frames.end(), [&](const ModalFrame& f) { return f.window == window; });
    if (it == frames.end()) return 0;
    int ended = 0;
    for (++it; it != frames.end(); ++it)
        if (!it->ended) {
            it->ended = true;
            it->result = result;
            ++ended;
        }
    // One wake is enough for several loops: when the innermost returns, each outer one checks its
    // own mark before it fetches another message.
    if (ended) WakeModalLoop(*q->second);
    return ended;
}

// The owner's top-level window is disabled, as a dialog's owner always is
// one: given a child (a pane of the main window), its siblings, the whole
// main window, take no input and no focus while the dialog is up.
ModalOwner::ModalOwner(HWND owner) : owner_(owner ? GetAncestor(owner, GA_ROOT) : nullptr)
{
    // Remembers whether this object did the disabling. An owner that was disabled already, say by
    // an outer dialog, must not be enabled when this one ends.
    disabled_ = owner_ && IsWindowEnabled(owner_);
    if (disabled_) EnableWindow(owner_, FALSE);
}

void ModalOwner::Release()
{
    // Enabled before it is activated, because SetFocus refuses a disabled window and an activation
    // handler may well set the focus.
    if (disabled_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    disabled_ = false;
    if (owner_ && IsWindow(owner_)) SetActiveWindow(owner_);
    // Forgetting the owner makes a second call harmless.
    owner_ = nullptr;
}

// False as soon as the loop has been ended, even while it is still on its way out.
bool InModalLoop(HWND window)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return false;
    auto q = s.queues.find(w->threadId);
    if (q == s.queues.end()) return false;
    for (const ModalFrame& f : q->second->modal)
        if (f.window == window && !f.ended) return true;
    return false;
}

// Offers a message to the innermost loop of the calling thread that has not ended, then to the
// message filter hooks. True means it was taken and must not be dispatched. Without a running loop
// the hooks are not asked either.
bool PreTranslateModal(MSG& msg)
{
    PreTranslate pre = nullptr;
    void* user = nullptr;
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        Queue& q = MyQueue(s);
        auto it = std::find_if(q.modal.rbegin(), q.modal.rend(), [](const ModalFrame& f) { return !f.ended; });
        if (it == q.modal.rend()) return false;
        // Copied out so that the callback runs without the lock and without a pointer into the
        // frames, which it may change by starting or ending a loop.
        pre = it->pre;
        user = it->user;
    }
    if (pre && pre(msg, user)) return true;
    return CallMsgFilterA(&msg, MSGF_DIALOGBOX) != FALSE;
}

// There is one slot for all threads: a new observer replaces the old one, and null removes it.
// RunModalLoop copies the pair when it starts, so a change affects only loops begun afterwards.
void SetModalObserver(ModalObserver observer, void* user)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    s.modalObserver = observer;
    s.modalObserverUser = user;
}

} // namespace win
