/*
 * Implements the classic progress bar control as a window class. Each window owns a heap-allocated
 * Bar, reached through its user data from WM_CREATE to WM_DESTROY. The PBM_ messages change it
 * through Move and SetRange, which hold the position inside the range and invalidate the window;
 * Paint then draws from the Bar alone.
 */
#include "ui/Progress.h"

#include <algorithm>
#include <mutex>

#include "gdi/Gdi.h"

namespace {

struct Bar {
    int low = 0, high = 100, pos = 0, step = 10;
};

Bar* Of(HWND h) { return reinterpret_cast<Bar*>(GetWindowLongPtrA(h, GWLP_USERDATA)); }

// Takes a 64-bit value so that callers can add a step to a position without overflow. An empty or
// inverted range has one legal position, its low end.
int Clamp(const Bar& b, long long v)
{
    if (b.high <= b.low) return b.low;
    return static_cast<int>(v < b.low ? b.low : v > b.high ? b.high : v);
}

LRESULT Move(HWND h, Bar& b, long long to)
{
    const int old = b.pos;
    b.pos = Clamp(b, to);
    if (b.pos != old) InvalidateRect(h, nullptr, FALSE);
    return old;
}

LRESULT SetRange(HWND h, Bar& b, int low, int high)
{
    // The old range is returned as two 16-bit halves, so larger limits lose their upper bits: a
    // high end of 70000 is reported as 4464.
    const LRESULT old = MAKELPARAM(static_cast<WORD>(b.low), static_cast<WORD>(b.high));
    b.low = low;
    b.high = high;
    // The position follows the new range: 80 becomes 50 when the range shrinks to 0..50.
    b.pos = Clamp(b, b.pos);
    InvalidateRect(h, nullptr, FALSE);
    return old;
}

void Paint(HWND h, const Bar& b)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = r; // DrawEdge moves the rectangle inside the edge
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    RECT well{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    if (b.high > b.low && well.right > well.left && well.bottom > well.top) {
        const long long width = well.right - well.left;
        // With a well 100 pixels wide and position 30 of 0..100, 30 pixels are filled. The product
        // is formed in 64 bits.
        const int filled = static_cast<int>(width * (b.pos - b.low) / (static_cast<long long>(b.high) - b.low));
        HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
        if (GetWindowLongPtrA(h, GWL_STYLE) & PBS_SMOOTH) {
            RECT fill{well.left, well.top, well.left + filled, well.bottom};
            FillRect(dc, &fill, highlight);
        } else {
            // A well 16 pixels high gives blocks of 10 with gaps of 2. For 30 filled pixels they
            // start at 0, 12 and 24, and the last is cut to 6.
            const int block = std::max(1, static_cast<int>((well.bottom - well.top) * 2 / 3));
            for (int x = well.left; x < well.left + filled; x += block + 2) {
                RECT piece{x, well.top, std::min<int>(x + block, well.left + filled), well.bottom};
                FillRect(dc, &piece, highlight);
            }
        }
    }
    EndPaint(h, &ps);
}

LRESULT ProgressProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    Bar* b = Of(h);
    switch (m) {
    case WM_CREATE:
        SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Bar));
        return 0;
    case WM_DESTROY:
        delete b;
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        return 0;
    default: break;
    }
    // Messages that arrive before WM_CREATE or after WM_DESTROY find no Bar and get the default
    // handling.
    if (!b) return DefWindowProcA(h, m, wp, lp);
    switch (m) {
    case PBM_SETRANGE: return SetRange(h, *b, LOWORD(static_cast<uintptr_t>(lp)), HIWORD(static_cast<uintptr_t>(lp)));
    case PBM_SETRANGE32: return SetRange(h, *b, static_cast<int>(wp), static_cast<int>(lp));
    case PBM_SETPOS: return Move(h, *b, static_cast<int>(wp));
    case PBM_DELTAPOS: return Move(h, *b, static_cast<long long>(b->pos) + static_cast<int>(wp));
    case PBM_SETSTEP: {
        const int old = b->step;
        b->step = static_cast<int>(wp);
        return old;
    }
    case PBM_STEPIT: {
        // The classic bar wraps to the low end when a step passes the high one.
        long long next = static_cast<long long>(b->pos) + b->step;
        // In 0..100, a step of 10 from 95 gives 105 and lands on 5; reaching exactly 100 does not
        // wrap. Move still clamps the outcome, which also stops a negative step at the low end.
        if (next > b->high) next = b->low + (next - b->high);
        return Move(h, *b, next);
    }
    case PBM_GETPOS: return b->pos;
    case PBM_GETRANGE: return wp ? b->low : b->high;
    case WM_PAINT: Paint(h, *b); return 0;
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace

namespace ui {

void RegisterProgressClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = ProgressProc;
        wc.lpszClassName = "msctls_progress32";
        RegisterClassExA(&wc);
    });
}

} // namespace ui
