#include "ui/ToolTip.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr UINT_PTR kDelayTimer = 1;

struct Tool {
    HWND window = nullptr; // told (TTN_NEEDTEXT)
    HWND area = nullptr;   // whose client space `rect` is in: the window, or uId with TTF_IDISHWND
    UINT_PTR id = 0;
    RECT rect;
    std::string text; // used unless callback
    bool callback = false;
};

struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int pending = -1; // the tool the delay runs for
    int shown = -1;   // the tool whose tip is up
    POINT screen;     // where the mouse rested
    std::string text;
    int maxWidth = -1; // above 0: a multi-line tip
};

std::mutex g_lock;
std::unordered_map<HWND, TipState> g_tips;

template <class F>
auto With(HWND h, F f)
{
    std::lock_guard lk(g_lock);
    return f(g_tips[h]);
}

// The tool under a point of `window`'s client space, or -1.
int ToolAt(const TipState& s, HWND window, POINT p)
{
    for (size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        if (t.area != window && !IsChild(t.area, window)) continue;
        POINT local = p;
        if (t.area != window) {
            ClientToScreen(window, &local);
            ScreenToClient(t.area, &local);
        }
        if (PtInRect(&t.rect, local)) return static_cast<int>(i);
    }
    return -1;
}

void Hide(HWND h)
{
    With(h, [](TipState& s) {
        s.shown = -1;
        s.pending = -1;
    });
    KillTimer(h, kDelayTimer);
    ShowWindow(h, SW_HIDE);
}

void Pop(HWND h)
{
    KillTimer(h, kDelayTimer);
    Tool tool;
    POINT at;
    int index = -1;
    With(h, [&](TipState& s) {
        index = s.pending;
        if (index >= 0 && static_cast<size_t>(index) < s.tools.size()) tool = s.tools[static_cast<size_t>(index)];
        at = s.screen;
    });
    if (index < 0 || !tool.window) return;
    std::string text = tool.text;
    if (tool.callback) {
        NMTTDISPINFOA info;
        info.hdr.hwndFrom = h;
        info.hdr.idFrom = tool.id;
        info.hdr.code = TTN_NEEDTEXTA;
        info.lpszText = info.szText;
        SendMessageA(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
        info.szText[sizeof info.szText - 1] = '\0';
        text = info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA ? info.lpszText : "";
    }
    With(h, [&](TipState& s) {
        s.pending = -1;
        s.shown = text.empty() ? -1 : index;
        s.text = text;
    });
    if (text.empty()) return;
    SetWindowTextA(h, text.c_str());
    HDC dc = GetDC(h);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int maxWidth = With(h, [](TipState& s) { return s.maxWidth; });
    RECT size{0, 0, maxWidth > 0 ? maxWidth : 0, 0};
    DrawTextA(dc, text.c_str(), -1, &size,
              DT_CALCRECT | DT_NOPREFIX | (maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    ReleaseDC(h, dc);
    SetWindowPos(h, HWND_TOPMOST, at.x, at.y + 20, size.right + 8, size.bottom + 4, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(h, nullptr, TRUE);
}

void Relay(HWND h, const MSG& msg)
{
    const UINT m = msg.message;
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_KEYDOWN ||
        m == WM_SYSKEYDOWN) {
        Hide(h);
        return;
    }
    if (m != WM_MOUSEMOVE || !msg.hwnd) return;
    const POINT p{static_cast<short>(LOWORD(static_cast<uintptr_t>(msg.lParam))),
                  static_cast<short>(HIWORD(static_cast<uintptr_t>(msg.lParam)))};
    bool restart = false, hide = false;
    With(h, [&](TipState& s) {
        if (!s.active) return;
        const int tool = ToolAt(s, msg.hwnd, p);
        POINT screen = p;
        ClientToScreen(msg.hwnd, &screen);
        if (tool < 0) {
            hide = s.shown >= 0 || s.pending >= 0;
        } else if (tool != s.shown && tool != s.pending) {
            hide = s.shown >= 0;
            restart = true;
            s.pending = tool;
            s.screen = screen;
        } else if (tool == s.pending) {
            s.screen = screen; // the delay counts from the last rest, as the mouse still moves
            restart = true;
        }
    });
    if (hide) {
        ShowWindow(h, SW_HIDE);
        With(h, [&](TipState& s) {
            s.shown = -1;
            if (!restart) s.pending = -1;
        });
    }
    if (restart) SetTimer(h, kDelayTimer, kToolTipInitialDelayMs, nullptr);
    else if (hide) KillTimer(h, kDelayTimer);
}

// TTF_SUBCLASS: the tool windows whose messages tips watch, with the
// procedure each had before. Its own lock: relaying takes g_lock.
struct Watched {
    WNDPROC original = nullptr;
    std::vector<HWND> tips;
};
std::mutex g_watchLock;
std::unordered_map<HWND, Watched> g_watched;

LRESULT WatchedProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    WNDPROC original = nullptr;
    std::vector<HWND> tips;
    {
        std::lock_guard lk(g_watchLock);
        auto at = g_watched.find(w);
        if (at == g_watched.end()) return DefWindowProcA(w, m, wp, lp);
        original = at->second.original;
        tips = at->second.tips;
        if (m == WM_DESTROY) {
            SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            g_watched.erase(at);
        }
    }
    if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_KEYDOWN ||
        m == WM_SYSKEYDOWN) {
        MSG msg{};
        msg.hwnd = w;
        msg.message = m;
        msg.wParam = wp;
        msg.lParam = lp;
        for (HWND tip : tips)
            if (IsWindow(tip)) Relay(tip, msg);
    }
    return original ? original(w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

void Watch(HWND window, HWND tip)
{
    std::lock_guard lk(g_watchLock);
    auto at = g_watched.find(window);
    if (at == g_watched.end()) {
        Watched watched;
        watched.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
        watched.tips.push_back(tip);
        g_watched.emplace(window, std::move(watched));
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedProc));
    } else if (std::find(at->second.tips.begin(), at->second.tips.end(), tip) == at->second.tips.end()) {
        at->second.tips.push_back(tip);
    }
}

// A tip going away stops watching; the windows keep the watching procedure,
// which passes everything on, until they go.
void Unwatch(HWND tip)
{
    std::lock_guard lk(g_watchLock);
    for (auto& [window, watched] : g_watched) std::erase(watched.tips, tip);
}

void Paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &c, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    const std::string text = With(h, [](TipState& s) { return s.text; });
    RECT t = c;
    if (With(h, [](TipState& s) { return s.maxWidth; }) > 0) {
        t.left += 4;
        t.top += 2;
        DrawTextA(dc, text.c_str(), -1, &t, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    } else {
        DrawTextA(dc, text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EndPaint(h, &ps);
}

LRESULT ToolTipProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h); return 0;
    case WM_TIMER:
        if (wp == kDelayTimer) Pop(h);
        return 0;
    case WM_DESTROY: {
        Unwatch(h);
        std::lock_guard lk(g_lock);
        g_tips.erase(h);
        return 0;
    }
    case TTM_ACTIVATE:
        With(h, [&](TipState& s) { s.active = wp != 0; });
        if (!wp) Hide(h);
        return 0;
    case TTM_ADDTOOLA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lp);
        if (!info || !info->hwnd) return FALSE;
        Tool tool;
        tool.window = info->hwnd;
        tool.area = info->hwnd;
        tool.id = info->uId;
        tool.rect = info->rect;
        if (info->uFlags & TTF_IDISHWND) {
            tool.area = reinterpret_cast<HWND>(info->uId);
            if (!IsWindow(tool.area)) return FALSE;
            tool.rect = RECT{0, 0, 0x7FFF, 0x7FFF}; // the whole client area, however the window grows
        }
        if (info->uFlags & TTF_SUBCLASS) Watch(tool.area, h);
        tool.callback = info->lpszText == LPSTR_TEXTCALLBACKA;
        if (!tool.callback && info->lpszText) tool.text = info->lpszText;
        With(h, [&](TipState& s) { s.tools.push_back(tool); });
        return TRUE;
    }
    case TTM_DELTOOLA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lp);
        if (!info) return 0;
        Hide(h);
        With(h, [&](TipState& s) {
            std::erase_if(s.tools, [&](const Tool& t) { return t.window == info->hwnd && t.id == info->uId; });
        });
        return 0;
    }
    case TTM_GETTOOLCOUNT: return With(h, [](TipState& s) { return static_cast<LRESULT>(s.tools.size()); });
    case TTM_RELAYEVENT:
        if (lp) Relay(h, *reinterpret_cast<const MSG*>(lp));
        return 0;
    case TTM_POP: Hide(h); return 0;
    case TTM_SETMAXTIPWIDTH:
        return With(h, [&](TipState& s) {
            const int old = s.maxWidth;
            s.maxWidth = static_cast<int>(lp) > 0 ? static_cast<int>(lp) : -1;
            return static_cast<LRESULT>(old);
        });
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace

namespace ui {

void RegisterToolTipClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = ToolTipProc;
        wc.lpszClassName = "tooltips_class32";
        RegisterClassExA(&wc);
    });
}

} // namespace ui
