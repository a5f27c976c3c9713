/*
 * Implements a horizontal slider window class whose range, position and tick spacing live in a
 * per-window record, created on first use and erased on WM_DESTROY. Mouse and arrow input goes
 * through MoveTo, which clamps, stores, repaints and then reports to the parent as WM_HSCROLL.
 * PosAt and XOf map between client x and position over the same channel. Range and position
 * messages from the program change the record without notifying the parent.
 */
#include "ui/Trackbar.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "gdi/DeviceContext.h"
#include "gdi/Gdi.h"
#include "ui/Controls.h"
#include "win/WindowClass.h"

// A named namespace: the library is built as one unit with the other controls.
namespace ui::trackbar {

constexpr int kMargin = 6; // the thumb's half width: the channel's ends

struct BarState {
    int min = 0, max = 100, pos = 0, tick = 1;
    bool tracking = false;
};

std::mutex g_lock;
std::unordered_map<HWND, std::unique_ptr<BarState>>& States()
{
    static std::unordered_map<HWND, std::unique_ptr<BarState>> states;
    return states;
}

// The lock covers the lookup only. The reference outlives it because each record is a separate
// heap object, so it stays put when the map rehashes.
BarState& StateOf(HWND h)
{
    std::lock_guard lk(g_lock);
    auto& s = States()[h];
    if (!s) s = std::make_unique<BarState>();
    return *s;
}

void Tell(HWND h, WORD code, int pos)
{
    // The position is cut to 16 bits in the high word, so -1 arrives as 0xFFFF and the handler
    // must read it as signed.
    SendMessageA(GetParent(h), WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(h));
}

int PosAt(HWND h, const BarState& s, int x)
{
    RECT c{};
    GetClientRect(h, &c);
    const int width = std::max(1, static_cast<int>(c.right) - 2 * kMargin);
    const int span = s.max - s.min;
    const int offset = std::clamp(x - kMargin, 0, width);
    // Adding half the width rounds to the nearest position. With range 0..10 and a width of 100,
    // offset 14 gives 190 / 100 = 1 and offset 15 gives 200 / 100 = 2.
    return s.min + (span * offset + width / 2) / width;
}

int XOf(HWND h, const BarState& s, int pos)
{
    RECT c{};
    GetClientRect(h, &c);
    const int width = std::max(1, static_cast<int>(c.right) - 2 * kMargin);
    // An empty range, where min equals max, would otherwise divide by zero.
    const int span = std::max(1, s.max - s.min);
    return kMargin + (pos - s.min) * width / span;
}

void Paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c{};
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    const BarState s = StateOf(h);
    const int mid = c.bottom / 3;
    RECT channel{kMargin, mid - 2, c.right - kMargin, mid + 2};
    FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
    for (int p = s.min; s.tick > 0 && p <= s.max; p += s.tick) {
        const int x = XOf(h, s, p);
        RECT tick{x, mid + 8, x + 1, mid + 12};
        FillRect(dc, &tick, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    const int x = XOf(h, s, s.pos);
    RECT thumb{x - 4, mid - 7, x + 5, mid + 7};
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_HIGHLIGHT));
    EndPaint(h, &ps);
}

void MoveTo(HWND h, int pos, WORD code)
{
    BarState& s = StateOf(h);
    pos = std::clamp(pos, s.min, s.max);
    // Drag moves within one position stay silent, while a key press at the end of the range still
    // reports.
    if (pos == s.pos && code == TB_THUMBTRACK) return;
    s.pos = pos;
    InvalidateRect(h, nullptr, TRUE);
    // Told last, so a parent that asks for TBM_GETPOS in its handler reads the new position.
    Tell(h, code, pos);
}

LRESULT TrackbarProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_DESTROY: {
        std::lock_guard lk(g_lock);
        States().erase(h);
        return 0;
    }
    // Paint fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h); return 0;
    case WM_GETDLGCODE: return 0x0001; // the arrows
    case TBM_GETPOS: return StateOf(h).pos;
    case TBM_GETRANGEMIN: return StateOf(h).min;
    case TBM_GETRANGEMAX: return StateOf(h).max;
    case TBM_SETPOS: {
        BarState& s = StateOf(h);
        s.pos = std::clamp(static_cast<int>(lp), s.min, s.max);
        if (wp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case TBM_SETRANGE: {
        BarState& s = StateOf(h);
        s.min = static_cast<short>(LOWORD(lp));
        // Both ends are signed words, and a maximum below the minimum collapses onto it: 10 and 5
        // become 10..10.
        s.max = std::max(s.min, static_cast<int>(static_cast<short>(HIWORD(lp))));
        s.pos = std::clamp(s.pos, s.min, s.max);
        if (wp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case TBM_SETTICFREQ:
        // At least 1, or the tick loop in Paint would not advance.
        StateOf(h).tick = std::max(1, static_cast<int>(wp));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        SetCapture(h);
        BarState& s = StateOf(h);
        s.tracking = true;
        MoveTo(h, PosAt(h, s, static_cast<short>(LOWORD(lp))), TB_THUMBTRACK);
        return 0;
    }
    case WM_MOUSEMOVE:
        // Under capture x can be negative, so the word is sign-extended; PosAt then clamps it to
        // the minimum.
        if (StateOf(h).tracking) MoveTo(h, PosAt(h, StateOf(h), static_cast<short>(LOWORD(lp))), TB_THUMBTRACK);
        return 0;
    case WM_LBUTTONUP: {
        BarState& s = StateOf(h);
        if (!s.tracking) return 0;
        s.tracking = false;
        ReleaseCapture();
        Tell(h, TB_THUMBPOSITION, s.pos);
        Tell(h, TB_ENDTRACK, s.pos);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == 0x25) MoveTo(h, StateOf(h).pos - 1, TB_LINEUP);   // left
        if (wp == 0x27) MoveTo(h, StateOf(h).pos + 1, TB_LINEDOWN); // right
        return 0;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace ui::trackbar

namespace ui {

void RegisterTrackbarClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = trackbar::TrackbarProc;
        wc.lpszClassName = "msctls_trackbar32";
        RegisterClassExA(&wc);
    });
}

} // namespace ui
