#include "Limner/VoNCScrollBar.h"

#include <algorithm>
#include <mutex>

#include "gdi/Gdi.h"
#include "ui/Trackbar.h"

namespace {

POINT BarPoint(LPARAM lp)
{
    return POINT{static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))), static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)))};
}

void Arrow(HDC dc, const RECT& box, bool vertical, bool forward, bool enabled)
{
    FillRaisedPanel(dc, box);
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // A triangle of four rows, its point towards the end the arrow scrolls to.
    for (int k = 0; k < 4; ++k) {
        const int row = forward ? 1 - k : k - 2;
        for (int s = -k; s <= k; ++s) {
            if (vertical) SetPixel(dc, cx + s, cy + row, ink);
            else SetPixel(dc, cx + row, cy + s, ink);
        }
    }
}

} // namespace

VoNCScrollBar::~VoNCScrollBar()
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

BOOL VoNCScrollBar::Create(HWND parent, const RECT& rect, UINT id)
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = kWindowClass;
        RegisterClassExA(&wc);
    });
    m_hWnd = CreateWindowExA(0, kWindowClass, "", WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, parent, reinterpret_cast<void*>(static_cast<uintptr_t>(id)),
                             nullptr, nullptr);
    if (!m_hWnd) return FALSE;
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return TRUE;
}

HWND VoNCScrollBar::GetClipperParent() const { return notify_ ? notify_ : (m_hWnd ? GetParent(m_hWnd) : nullptr); }

void VoNCScrollBar::SetVerticalOrientation(bool vertical)
{
    vertical_ = vertical;
    RefreshScrollInfo();
}

int VoNCScrollBar::GetMaxPos() const
{
    const int span = max_ - static_cast<int>(page_ ? page_ - 1 : 0);
    return std::max(min_, span);
}

void VoNCScrollBar::SetScrollInfo(const SCROLLINFO& info, BOOL redraw)
{
    if (info.fMask & SIF_RANGE) {
        min_ = info.nMin;
        max_ = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) page_ = info.nPage;
    if (info.fMask & SIF_POS) pos_ = info.nPos;
    pos_ = std::clamp(pos_, min_, GetMaxPos());
    if (redraw) RefreshScrollInfo();
}

void VoNCScrollBar::GetScrollInfo(SCROLLINFO& info) const
{
    info.nMin = min_;
    info.nMax = max_;
    info.nPage = page_;
    info.nPos = pos_;
    info.nTrackPos = tracking_ ? trackPos_ : pos_;
}

int VoNCScrollBar::SetScrollPos(int pos, BOOL redraw)
{
    const int old = pos_;
    pos_ = std::clamp(pos, min_, GetMaxPos());
    if (redraw) RefreshScrollInfo();
    return old;
}

void VoNCScrollBar::RefreshScrollInfo()
{
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

int VoNCScrollBar::Length() const
{
    RECT c{};
    if (m_hWnd) GetClientRect(m_hWnd, &c);
    return vertical_ ? c.bottom : c.right;
}

int VoNCScrollBar::Across() const
{
    RECT c{};
    if (m_hWnd) GetClientRect(m_hWnd, &c);
    return vertical_ ? c.right : c.bottom;
}

RECT VoNCScrollBar::ThumbRect() const
{
    const int box = Across(), track = Length() - 2 * box;
    const int64_t range = int64_t(max_) - min_ + 1;
    if (track <= 0 || range <= 0 || page_ == 0 || int64_t(page_) >= range) return RECT{0, 0, 0, 0};
    const int thumb = std::max(8, static_cast<int>(int64_t(track) * page_ / range));
    const int travel = track - thumb, steps = GetMaxPos() - min_;
    const int shown = tracking_ ? trackPos_ : pos_;
    const int at = box + (steps > 0 ? static_cast<int>(int64_t(travel) * (shown - min_) / steps) : 0);
    return vertical_ ? RECT{0, at, box, at + thumb} : RECT{at, 0, at + thumb, box};
}

int VoNCScrollBar::PosAt(int along) const
{
    const RECT t = ThumbRect();
    const int thumb = vertical_ ? t.bottom - t.top : t.right - t.left;
    const int box = Across(), travel = Length() - 2 * box - thumb, steps = GetMaxPos() - min_;
    if (travel <= 0 || steps <= 0) return min_;
    const int offset = std::clamp(along - box, 0, travel);
    return min_ + static_cast<int>((int64_t(offset) * steps + travel / 2) / travel);
}

void VoNCScrollBar::Tell(WORD code, int pos)
{
    const HWND to = GetClipperParent();
    if (!to) return;
    const UINT message = vertical_ ? WM_VSCROLL : WM_HSCROLL;
    SendMessageA(to, message, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(m_hWnd));
}

void VoNCScrollBar::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c{};
    GetClientRect(m_hWnd, &c);
    const int box = Across();
    HBRUSH track = CreateSolidBrush(RGB(0xE0, 0xE0, 0xE0));
    FillRect(dc, &c, track);
    DeleteObject(track);
    const bool enabled = ThumbRect().bottom > 0;
    const RECT first{0, 0, box, box};
    const RECT last = vertical_ ? RECT{0, c.bottom - box, box, c.bottom} : RECT{c.right - box, 0, c.right, box};
    Arrow(dc, first, vertical_, false, enabled);
    Arrow(dc, last, vertical_, true, enabled);
    if (enabled) FillRaisedPanel(dc, ThumbRect());
    EndPaint(m_hWnd, &ps);
}

LRESULT VoNCScrollBar::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
        const POINT p = BarPoint(lParam);
        const int along = vertical_ ? p.y : p.x, box = Across();
        const RECT t = ThumbRect();
        const int start = vertical_ ? t.top : t.left, end = vertical_ ? t.bottom : t.right;
        if (along < box) Tell(SB_LINEUP);
        else if (along >= Length() - box) Tell(SB_LINEDOWN);
        else if (end <= start) return 0; // nothing to scroll
        else if (along < start) Tell(SB_PAGEUP);
        else if (along >= end) Tell(SB_PAGEDOWN);
        else {
            tracking_ = true;
            grab_ = along - start;
            trackPos_ = pos_;
            SetCapture(m_hWnd);
            return 0;
        }
        Tell(SB_ENDSCROLL);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!tracking_) return 0;
        const POINT p = BarPoint(lParam);
        const int pos = PosAt((vertical_ ? p.y : p.x) - grab_);
        if (pos != trackPos_) {
            trackPos_ = pos;
            Tell(SB_THUMBTRACK, pos);
            RefreshScrollInfo();
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (!tracking_) return 0;
        tracking_ = false;
        ReleaseCapture();
        Tell(SB_THUMBPOSITION, trackPos_);
        Tell(SB_ENDSCROLL);
        RefreshScrollInfo();
        return 0;
    case WM_NCHITTEST: return HTCLIENT;
    default: return DefWindowProcA(m_hWnd, message, wParam, lParam);
    }
}

LRESULT VoNCScrollBar::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<VoNCScrollBar*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        return 0;
    }
    return self->Handle(message, wParam, lParam);
}
