#include "ControlProcs.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kTabHeight = 20;
constexpr int kTabPadding = 12; // left and right of a tab's text together

struct Tab {
    std::string text;
    LPARAM param = 0;
};
struct TabState {
    std::vector<Tab> tabs;
    int current = -1;
    HFONT font = nullptr;
};

std::mutex g_lock;
std::unordered_map<HWND, TabState>& States()
{
    static std::unordered_map<HWND, TabState> map;
    return map;
}

TabState Copy(HWND h)
{
    std::lock_guard lk(g_lock);
    return States()[h];
}

HFONT FontOr(HFONT f) { return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The tabs' rectangles, measured with the control's font; the current tab
// stands 2 pixels taller and wider than the others.
std::vector<RECT> Layout(HWND h, const TabState& s)
{
    std::vector<RECT> out;
    HDC dc = GetDC(h);
    SelectObject(dc, FontOr(s.font));
    int x = 2;
    for (const Tab& t : s.tabs) {
        SIZE ext{};
        GetTextExtentPoint32A(dc, t.text.c_str(), static_cast<int>(t.text.size()), &ext);
        const int w = ext.cx + kTabPadding;
        out.push_back(RECT{x, 2, x + w, kTabHeight});
        x += w;
    }
    ReleaseDC(h, dc);
    return out;
}

void Line(HDC dc, int l, int t, int r, int b, int color)
{
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, GetSysColorBrush(color));
}

void Paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    // Only the strip and the frame are painted: the display area is left to
    // the parent's background, so that the siblings standing on it (a property
    // sheet's pages) are not painted over when the tabs repaint, whatever the
    // order of the paints (the tree clips no siblings).
    RECT strip{0, 0, c.right, kTabHeight};
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
    const TabState s = Copy(h);
    const std::vector<RECT> rects = Layout(h, s);
    SelectObject(dc, FontOr(s.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // The display area's frame: light top and left, dark bottom and right.
    Line(dc, 0, kTabHeight, c.right, kTabHeight + 1, COLOR_BTNHIGHLIGHT);
    Line(dc, 0, kTabHeight, 1, c.bottom, COLOR_BTNHIGHLIGHT);
    Line(dc, c.right - 1, kTabHeight, c.right, c.bottom, COLOR_BTNSHADOW);
    Line(dc, 0, c.bottom - 1, c.right, c.bottom, COLOR_BTNSHADOW);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        const bool current = static_cast<int>(i) == s.current;
        if (current) {
            r.left -= 2;
            r.right += 2;
            r.top -= 2;
            r.bottom += 1; // over the frame's top line: the tab opens into the area
        }
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        Line(dc, r.left, r.top + 1, r.left + 1, r.bottom, COLOR_BTNHIGHLIGHT);
        Line(dc, r.left + 1, r.top, r.right - 1, r.top + 1, COLOR_BTNHIGHLIGHT);
        Line(dc, r.right - 1, r.top + 1, r.right, r.bottom, COLOR_BTNSHADOW);
        RECT text{r.left, r.top, r.right, current ? r.bottom - 1 : r.bottom};
        DrawTextA(dc, s.tabs[i].text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EndPaint(h, &ps);
}

LRESULT Notify(HWND h, UINT code)
{
    HWND parent = GetParent(h);
    if (!parent) return 0;
    NMHDR hdr;
    hdr.hwndFrom = h;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    hdr.code = code;
    return SendMessageA(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

void CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

namespace ui::detail {

LRESULT TabControlProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_SETFONT: {
        std::lock_guard lk(g_lock);
        States()[h].font = reinterpret_cast<HFONT>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FontOr(Copy(h).font));
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: {
        std::lock_guard lk(g_lock);
        States().erase(h);
        return 0;
    }
    case WM_PAINT: Paint(h); return 0;
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(Copy(h).tabs.size());
    case TCM_INSERTITEMA: {
        auto* item = reinterpret_cast<const TCITEMA*>(lp);
        if (!item) return -1;
        std::lock_guard lk(g_lock);
        TabState& s = States()[h];
        const size_t at = std::min(static_cast<size_t>(wp), s.tabs.size());
        Tab t;
        if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
        if (item->mask & TCIF_PARAM) t.param = item->lParam;
        s.tabs.insert(s.tabs.begin() + static_cast<long>(at), t);
        if (s.current < 0) s.current = 0;
        else if (static_cast<size_t>(s.current) >= at && s.tabs.size() > 1) ++s.current;
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case TCM_SETITEMA:
    case TCM_GETITEMA: {
        auto* item = reinterpret_cast<TCITEMA*>(lp);
        std::lock_guard lk(g_lock);
        TabState& s = States()[h];
        if (!item || wp >= s.tabs.size()) return FALSE;
        Tab& t = s.tabs[wp];
        if (m == TCM_SETITEMA) {
            if (item->mask & TCIF_TEXT) t.text = item->pszText ? item->pszText : "";
            if (item->mask & TCIF_PARAM) t.param = item->lParam;
            InvalidateRect(h, nullptr, TRUE);
        } else {
            if (item->mask & TCIF_TEXT) CopyOut(t.text, item->pszText, item->cchTextMax);
            if (item->mask & TCIF_PARAM) item->lParam = t.param;
        }
        return TRUE;
    }
    case TCM_DELETEITEM: {
        std::lock_guard lk(g_lock);
        TabState& s = States()[h];
        if (wp >= s.tabs.size()) return FALSE;
        s.tabs.erase(s.tabs.begin() + static_cast<long>(wp));
        if (s.tabs.empty()) s.current = -1;
        else if (s.current > static_cast<int>(wp) || s.current >= static_cast<int>(s.tabs.size())) --s.current;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS: {
        std::lock_guard lk(g_lock);
        TabState& s = States()[h];
        s.tabs.clear();
        s.current = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETCURSEL: return Copy(h).current;
    case TCM_SETCURSEL: {
        std::lock_guard lk(g_lock);
        TabState& s = States()[h];
        const int index = static_cast<int>(static_cast<intptr_t>(wp));
        if (index < 0 || static_cast<size_t>(index) >= s.tabs.size()) return -1;
        const int old = s.current;
        s.current = index;
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_GETITEMRECT: {
        const TabState s = Copy(h);
        auto* out = reinterpret_cast<RECT*>(lp);
        if (!out || wp >= s.tabs.size()) return FALSE;
        *out = Layout(h, s)[wp];
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r) return 0;
        if (wp) { // display area to window
            r->left -= 4;
            r->right += 4;
            r->top -= kTabHeight + 4;
            r->bottom += 4;
        } else {
            r->left += 4;
            r->right -= 4;
            r->top += kTabHeight + 4;
            r->bottom -= 4;
        }
        return 0;
    }
    case WM_NCHITTEST: {
        // Below the strip the control takes no input: the siblings standing
        // on its display area (a page's controls) get their clicks.
        POINT p{static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))), static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)))};
        ScreenToClient(h, &p);
        return p.y < kTabHeight ? HTCLIENT : HTTRANSPARENT;
    }
    case WM_LBUTTONDOWN: {
        const POINT p{static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))),
                      static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)))};
        const TabState s = Copy(h);
        const std::vector<RECT> rects = Layout(h, s);
        for (size_t i = 0; i < rects.size(); ++i) {
            if (!PtInRect(&rects[i], p) || static_cast<int>(i) == s.current) continue;
            if (Notify(h, TCN_SELCHANGING) != 0) return 0;
            {
                std::lock_guard lk(g_lock);
                States()[h].current = static_cast<int>(i);
            }
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, TCN_SELCHANGE);
            return 0;
        }
        return 0;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace ui::detail
