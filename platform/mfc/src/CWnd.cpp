/*
 * Wraps a window handle with text, placement and lifetime operations, and finds the C++ object
 * behind a handle. The lookup asks the functions registered through AddObjectFinder in order of
 * registration. WalkPreTranslateTree uses it to offer a message to the target window's object and
 * then to those of its parents until one takes it. The finder list is shared and guarded by a
 * mutex.
 */
#include "mfc/CWnd.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "win/WindowClass.h"
#include "win/WindowTree.h"

void CWnd::SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }

void CWnd::GetWindowText(CString& text) const
{
    int n = GetWindowTextLengthA(m_hWnd);
    // The extra byte is for the terminator, which GetWindowTextLengthA does not count.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    ::GetWindowTextA(m_hWnd, buf.data(), n + 1);
    text = buf.data();
}

namespace {
std::mutex g_findersLock;
std::vector<CWnd::ObjectFinder>& Finders()
{
    // A local static is built on first use, so finders can be added from static initialisers
    // whatever their order.
    static std::vector<CWnd::ObjectFinder> finders;
    return finders;
}
} // namespace

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::AddObjectFinder(ObjectFinder finder)
{
    std::lock_guard lk(g_findersLock);
    auto& f = Finders();
    // Null finders and repeated registrations are ignored, so registering twice does no harm.
    if (finder && std::find(f.begin(), f.end(), finder) == f.end()) f.push_back(finder);
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    // The finders are called on a copy and outside the lock, so a finder may itself call
    // AddObjectFinder without a deadlock.
    std::vector<ObjectFinder> finders;
    {
        std::lock_guard lk(g_findersLock);
        finders = Finders();
    }
    // The first finder that returns an object decides; for a null window none is asked.
    for (ObjectFinder find : finders)
        if (CWnd* w = window ? find(window) : nullptr) return w;
    return nullptr;
}

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    if (!msg) return FALSE;
    // stop itself is still asked before the walk ends. If it is not among the parents, the walk
    // goes on to the top.
    for (HWND h = msg->hwnd; h; h = GetParent(h)) {
        if (CWnd* w = FromHandlePermanent(h); w && w->PreTranslateMessage(msg)) return TRUE;
        if (h == stop) break;
    }
    return FALSE;
}

BOOL CWnd::CreateHeadless(WNDPROC proc)
{
    m_hWnd = CreateHeadlessWindow(proc, "");
    return m_hWnd ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow()
{
    // The window's own WM_DESTROY may delete this object: the handle is let go
    // first and nothing of the object is touched after a successful destroy.
    // A failed one sends no message, so the object is still there to keep it.
    const HWND window = m_hWnd;
    m_hWnd = nullptr;
    const BOOL ok = ::DestroyWindow(window);
    if (!ok) m_hWnd = window;
    return ok;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    // The caller has to set length before the call, even though the structure is only filled in
    // here.
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT) || !IsWindow(m_hWnd)) return FALSE;
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    // GetWindowRect gives screen coordinates, but a child's placement is relative to its parent's
    // client area. With that area's origin at 100,50 on the screen, a child at 110,70 gets left 10
    // and top 20.
    if ((style & WS_CHILD) && GetParent(m_hWnd)) {
        POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
        ScreenToClient(GetParent(m_hWnd), &topLeft);
        ScreenToClient(GetParent(m_hWnd), &bottomRight);
        r = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    placement->flags = 0;
    // showCmd is derived from the visible style alone.
    placement->showCmd = (style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
    placement->ptMinPosition = placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = r;
    return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT) || !IsWindow(m_hWnd)) return FALSE;
    // The rectangle holds edges while MoveWindow takes a size: left 10 and right 110 give a width
    // of 100.
    const RECT& r = placement->rcNormalPosition;
    ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    const bool shown = (static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)) & WS_VISIBLE) != 0;
    // Any showCmd other than SW_HIDE counts as shown.
    const bool show = placement->showCmd != static_cast<UINT>(SW_HIDE);
    // ShowWindow is called only for a change, so a window already in the wanted state is left as
    // it is.
    if (show != shown) ::ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
}
