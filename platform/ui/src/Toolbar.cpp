#include "ui/Toolbar.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// --- Image lists ------------------------------------------------------------

struct ImageList {
    int width = 0, height = 0;
    bool masked = false;
    std::vector<std::vector<uint32_t>> images; // ARGB, alpha 0 where transparent
    int overlays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

std::mutex g_listLock;
std::unordered_map<HIMAGELIST, ImageList> g_lists;
uintptr_t g_nextList = 0x1A00;

// --- Toolbar ------------------------------------------------------------------

constexpr int kPadX = 7, kPadY = 6, kTextGap = 3, kSeparator = 8, kArrow = 12;

struct Button {
    TBBUTTON b;
    RECT rect{0, 0, 0, 0};
};

struct Bar {
    std::vector<Button> buttons;
    std::vector<std::string> strings;
    HIMAGELIST normal = nullptr, hot = nullptr, disabled = nullptr;
    DWORD exStyle = 0;
    SIZE least{0, 0};
    int hotIndex = -1, pressIndex = -1;
    HWND tip = nullptr;
    std::vector<UINT_PTR> toolIds; // the tools given to the tip
    HFONT font = nullptr;
};

std::mutex g_barLock;
std::unordered_map<HWND, Bar> g_bars;

template <class F>
auto WithBar(HWND h, F f)
{
    std::lock_guard lk(g_barLock);
    return f(g_bars[h]);
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

std::string TextOf(const Bar& bar, const TBBUTTON& b)
{
    if (b.iString < 0) return std::string();
    if (b.iString < static_cast<INT_PTR>(bar.strings.size())) return bar.strings[static_cast<size_t>(b.iString)];
    if (b.iString > 0xFFFF) return reinterpret_cast<const char*>(b.iString);
    return std::string();
}

SIZE ImageSize(HIMAGELIST list)
{
    int w = 0, h = 0;
    if (list) ImageList_GetIconSize(list, &w, &h);
    return SIZE{w, h};
}

void Layout(HWND h)
{
    HDC dc = GetDC(nullptr);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)));
    const bool list = (StyleOf(h) & TBSTYLE_LIST) != 0;
    std::vector<TOOLINFOA> tools;
    HWND tip = nullptr;
    WithBar(h, [&](Bar& bar) {
        const SIZE image = ImageSize(bar.normal);
        int x = 0;
        int height = std::max<LONG>(bar.least.cy, image.cy + kPadY);
        std::vector<SIZE> text(bar.buttons.size());
        for (size_t i = 0; i < bar.buttons.size(); ++i) {
            const std::string t = TextOf(bar, bar.buttons[i].b);
            RECT r{0, 0, 0, 0};
            if (!t.empty()) DrawTextA(dc, t.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
            text[i] = SIZE{r.right, r.bottom};
            if (!t.empty()) height = std::max<int>(height, list ? std::max<int>(image.cy, r.bottom) + kPadY
                                                                 : image.cy + kTextGap + r.bottom + kPadY);
        }
        for (size_t i = 0; i < bar.buttons.size(); ++i) {
            Button& btn = bar.buttons[i];
            if (btn.b.fsState & TBSTATE_HIDDEN) {
                btn.rect = RECT{x, 0, x, 0};
                continue;
            }
            int w;
            if (btn.b.fsStyle & BTNS_SEP) w = kSeparator;
            else if (list) w = image.cx + kPadX + (text[i].cx ? kTextGap + text[i].cx : 0);
            else w = std::max<int>(image.cx, text[i].cx) + kPadX;
            if (!(btn.b.fsStyle & BTNS_SEP)) w = std::max<int>(w, bar.least.cx);
            if ((btn.b.fsStyle & BTNS_DROPDOWN) && (bar.exStyle & TBSTYLE_EX_DRAWDDARROWS)) w += kArrow;
            btn.rect = RECT{x, 0, x + w, height};
            x += w;
            if (!(btn.b.fsStyle & BTNS_SEP)) {
                TOOLINFOA ti;
                ti.hwnd = h;
                ti.uId = static_cast<UINT_PTR>(btn.b.idCommand);
                ti.rect = btn.rect;
                ti.lpszText = LPSTR_TEXTCALLBACKA;
                tools.push_back(ti);
            }
        }
        tip = bar.tip;
    });
    ReleaseDC(nullptr, dc);
    if (tip) { // the tools follow the buttons
        std::vector<UINT_PTR> old = WithBar(h, [&](Bar& bar) {
            std::vector<UINT_PTR> before = std::move(bar.toolIds);
            bar.toolIds.clear();
            for (const TOOLINFOA& t : tools) bar.toolIds.push_back(t.uId);
            return before;
        });
        TOOLINFOA ti;
        ti.hwnd = h;
        for (UINT_PTR id : old) {
            ti.uId = id;
            SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        }
        for (TOOLINFOA& t : tools) SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t));
    }
    InvalidateRect(h, nullptr, TRUE);
}

int IndexAt(const Bar& bar, POINT p)
{
    for (size_t i = 0; i < bar.buttons.size(); ++i)
        if (!(bar.buttons[i].b.fsStyle & BTNS_SEP) && !(bar.buttons[i].b.fsState & TBSTATE_HIDDEN) &&
            PtInRect(&bar.buttons[i].rect, p))
            return static_cast<int>(i);
    return -1;
}

int IndexOf(const Bar& bar, int command)
{
    for (size_t i = 0; i < bar.buttons.size(); ++i)
        if (bar.buttons[i].b.idCommand == command && !(bar.buttons[i].b.fsStyle & BTNS_SEP))
            return static_cast<int>(i);
    return -1;
}

void DrawArrowDown(HDC dc, int x, int y, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int k = 0; k < 3; ++k) {
        MoveToEx(dc, x + k, y + k, nullptr);
        LineTo(dc, x + 5 - k, y + k);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    const DWORD style = StyleOf(h);
    // A transparent toolbar shows its parent's colour: the parent is asked as for a static.
    HWND parent = GetParent(h);
    LRESULT brush = (style & TBSTYLE_TRANSPARENT) && parent
                        ? SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h))
                        : 0;
    FillRect(dc, &c, brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    const Bar bar = WithBar(h, [](Bar& b) { return b; });
    const bool flat = (style & TBSTYLE_FLAT) != 0, list = (style & TBSTYLE_LIST) != 0;
    const SIZE image = ImageSize(bar.normal);
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
        const Button& btn = bar.buttons[i];
        const TBBUTTON& b = btn.b;
        if (b.fsState & TBSTATE_HIDDEN) continue;
        RECT r = btn.rect;
        if (b.fsStyle & BTNS_SEP) {
            if (flat) {
                RECT line{r.left + 3, r.top + 2, r.left + 4, r.bottom - 2};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                OffsetRect(&line, 1, 0);
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            }
            continue;
        }
        const bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
        const bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) ||
                          (bar.pressIndex == static_cast<int>(i) && bar.hotIndex == static_cast<int>(i));
        const bool hot = enabled && bar.hotIndex == static_cast<int>(i);
        RECT edge = r;
        if (down) DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
        else if (hot || !flat) DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        const bool arrows = (b.fsStyle & BTNS_DROPDOWN) && (bar.exStyle & TBSTYLE_EX_DRAWDDARROWS);
        RECT body = r;
        if (arrows) {
            body.right -= kArrow;
            DrawArrowDown(dc, body.right + 3, (r.top + r.bottom) / 2 - 1,
                          GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        }
        const int shift = down ? 1 : 0;
        HIMAGELIST images = !enabled && bar.disabled ? bar.disabled : hot && bar.hot ? bar.hot : bar.normal;
        const std::string text = TextOf(bar, b);
        int ix, iy;
        if (list) {
            ix = body.left + kPadX / 2;
            iy = (body.top + body.bottom - image.cy) / 2;
        } else {
            ix = (body.left + body.right - image.cx) / 2;
            iy = body.top + kPadY / 2;
        }
        if (images && b.iBitmap >= 0) ImageList_Draw(images, b.iBitmap, dc, ix + shift, iy + shift, ILD_TRANSPARENT);
        if (!text.empty()) {
            SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            RECT t = list ? RECT{ix + image.cx + kTextGap, body.top, body.right, body.bottom}
                          : RECT{body.left, iy + image.cy + kTextGap, body.right, body.bottom};
            OffsetRect(&t, shift, shift);
            DrawTextA(dc, text.c_str(), -1, &t,
                      (list ? DT_LEFT | DT_VCENTER : DT_CENTER) | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    EndPaint(h, &ps);
}

void Relay(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    HWND tip = WithBar(h, [](Bar& b) { return b.tip; });
    if (!tip) return;
    MSG msg;
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = wp;
    msg.lParam = lp;
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void SetHot(HWND h, int index)
{
    const bool changed = WithBar(h, [&](Bar& b) {
        if (b.hotIndex == index) return false;
        b.hotIndex = index;
        return true;
    });
    if (changed) InvalidateRect(h, nullptr, TRUE);
}

LRESULT ButtonState(HWND h, int command, BYTE bit, bool on)
{
    const bool found = WithBar(h, [&](Bar& b) {
        const int i = IndexOf(b, command);
        if (i < 0) return false;
        BYTE& s = b.buttons[static_cast<size_t>(i)].b.fsState;
        s = on ? static_cast<BYTE>(s | bit) : static_cast<BYTE>(s & ~bit);
        return true;
    });
    if (!found) return FALSE;
    if (bit == TBSTATE_HIDDEN) Layout(h);
    else InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

LRESULT ToolbarProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    const POINT p{static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))), static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)))};
    switch (m) {
    case WM_CREATE:
        if (StyleOf(h) & TBSTYLE_TOOLTIPS) {
            HWND tip = CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", "", WS_POPUP, 0, 0, 0, 0, h, nullptr,
                                       nullptr, nullptr);
            WithBar(h, [&](Bar& b) { b.tip = tip; });
        }
        return 0;
    case WM_DESTROY: {
        HWND tip = WithBar(h, [](Bar& b) { return b.tip; });
        if (tip) DestroyWindow(tip);
        std::lock_guard lk(g_barLock);
        g_bars.erase(h);
        return 0;
    }
    case WM_PAINT: Paint(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        WithBar(h, [&](Bar& b) { b.font = reinterpret_cast<HFONT>(wp); });
        Layout(h);
        return 0;
    case WM_GETFONT: {
        HFONT f = WithBar(h, [](Bar& b) { return b.font; });
        return reinterpret_cast<LRESULT>(f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    }
    case WM_MOUSEMOVE: {
        Relay(h, m, wp, lp);
        const int i = WithBar(h, [&](Bar& b) { return IndexAt(b, p); });
        SetHot(h, i);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        Relay(h, m, wp, lp);
        int index = -1;
        bool dropDown = false;
        TBBUTTON button;
        RECT rect{0, 0, 0, 0};
        WithBar(h, [&](Bar& b) {
            index = IndexAt(b, p);
            if (index < 0) return;
            const Button& btn = b.buttons[static_cast<size_t>(index)];
            if (!(btn.b.fsState & TBSTATE_ENABLED)) {
                index = -1;
                return;
            }
            button = btn.b;
            rect = btn.rect;
            const bool arrows = b.exStyle & TBSTYLE_EX_DRAWDDARROWS;
            dropDown = (btn.b.fsStyle & BTNS_DROPDOWN) && (!arrows || p.x >= btn.rect.right - kArrow);
            if (!dropDown) b.pressIndex = index;
        });
        if (index < 0) return 0;
        if (dropDown) {
            NMTOOLBARA nm;
            nm.hdr.hwndFrom = h;
            nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
            nm.hdr.code = TBN_DROPDOWN;
            nm.iItem = button.idCommand;
            nm.tbButton = button;
            nm.rcButton = rect;
            if (HWND parent = GetParent(h)) SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
            return 0;
        }
        SetCapture(h);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONUP: {
        Relay(h, m, wp, lp);
        int command = -1;
        bool toggled = false;
        WithBar(h, [&](Bar& b) {
            const int at = IndexAt(b, p);
            if (b.pressIndex >= 0 && at == b.pressIndex) {
                TBBUTTON& btn = b.buttons[static_cast<size_t>(at)].b;
                if (btn.fsStyle & BTNS_CHECK) {
                    btn.fsState ^= TBSTATE_CHECKED;
                    toggled = true;
                }
                command = btn.idCommand;
            }
            b.pressIndex = -1;
        });
        if (GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        (void)toggled;
        if (command >= 0)
            if (HWND parent = GetParent(h))
                SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED),
                             reinterpret_cast<LPARAM>(h));
        return 0;
    }
    case WM_NOTIFY: { // the tool tips ask the parent for their texts
        const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
        if (hdr && hdr->code == TTN_NEEDTEXTA)
            if (HWND parent = GetParent(h)) return SendMessageA(parent, WM_NOTIFY, wp, lp);
        return 0;
    }
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDSTRINGA: {
        // A list of texts each ended by a terminator, the list by an empty one.
        if (wp || !lp) return -1;
        const char* s = reinterpret_cast<const char*>(lp);
        const LRESULT first = WithBar(h, [](Bar& b) { return static_cast<LRESULT>(b.strings.size()); });
        std::vector<std::string> add;
        for (int guard = 0; *s && guard < 4096; ++guard) {
            add.emplace_back(s);
            s += add.back().size() + 1;
        }
        WithBar(h, [&](Bar& b) { b.strings.insert(b.strings.end(), add.begin(), add.end()); });
        Layout(h);
        return first;
    }
    case TB_ADDBUTTONSA:
    case TB_INSERTBUTTONA: {
        if (!lp) return FALSE;
        const auto* b = reinterpret_cast<const TBBUTTON*>(lp);
        const size_t count = m == TB_ADDBUTTONSA ? static_cast<size_t>(wp) : 1;
        WithBar(h, [&](Bar& bar) {
            size_t at = m == TB_ADDBUTTONSA ? bar.buttons.size() : std::min(static_cast<size_t>(wp), bar.buttons.size());
            for (size_t i = 0; i < count; ++i)
                bar.buttons.insert(bar.buttons.begin() + static_cast<std::ptrdiff_t>(at + i), Button{b[i], RECT{0, 0, 0, 0}});
        });
        Layout(h);
        return TRUE;
    }
    case TB_DELETEBUTTON: {
        const bool ok = WithBar(h, [&](Bar& b) {
            if (wp >= b.buttons.size()) return false;
            b.buttons.erase(b.buttons.begin() + static_cast<std::ptrdiff_t>(wp));
            b.hotIndex = b.pressIndex = -1;
            return true;
        });
        if (ok) Layout(h);
        return ok ? TRUE : FALSE;
    }
    case TB_BUTTONCOUNT: return WithBar(h, [](Bar& b) { return static_cast<LRESULT>(b.buttons.size()); });
    case TB_COMMANDTOINDEX: return WithBar(h, [&](Bar& b) { return static_cast<LRESULT>(IndexOf(b, static_cast<int>(wp))); });
    case TB_GETBUTTON:
        return WithBar(h, [&](Bar& b) -> LRESULT {
            if (wp >= b.buttons.size() || !lp) return FALSE;
            *reinterpret_cast<TBBUTTON*>(lp) = b.buttons[wp].b;
            return TRUE;
        });
    case TB_GETITEMRECT:
        return WithBar(h, [&](Bar& b) -> LRESULT {
            if (wp >= b.buttons.size() || !lp) return FALSE;
            *reinterpret_cast<RECT*>(lp) = b.buttons[wp].rect;
            return TRUE;
        });
    case TB_ENABLEBUTTON: return ButtonState(h, static_cast<int>(wp), TBSTATE_ENABLED, LOWORD(static_cast<uintptr_t>(lp)) != 0);
    case TB_CHECKBUTTON: return ButtonState(h, static_cast<int>(wp), TBSTATE_CHECKED, LOWORD(static_cast<uintptr_t>(lp)) != 0);
    case TB_PRESSBUTTON: return ButtonState(h, static_cast<int>(wp), TBSTATE_PRESSED, LOWORD(static_cast<uintptr_t>(lp)) != 0);
    case TB_HIDEBUTTON: return ButtonState(h, static_cast<int>(wp), TBSTATE_HIDDEN, LOWORD(static_cast<uintptr_t>(lp)) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_GETSTATE: {
        const int state = WithBar(h, [&](Bar& b) {
            const int i = IndexOf(b, static_cast<int>(wp));
            return i < 0 ? -1 : static_cast<int>(b.buttons[static_cast<size_t>(i)].b.fsState);
        });
        if (m == TB_GETSTATE) return state;
        if (state < 0) return FALSE;
        return (state & (m == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : TBSTATE_CHECKED)) ? TRUE : FALSE;
    }
    case TB_SETSTATE: {
        const bool ok = WithBar(h, [&](Bar& b) {
            const int i = IndexOf(b, static_cast<int>(wp));
            if (i < 0) return false;
            b.buttons[static_cast<size_t>(i)].b.fsState = static_cast<BYTE>(LOWORD(static_cast<uintptr_t>(lp)));
            return true;
        });
        if (ok) Layout(h);
        return ok ? TRUE : FALSE;
    }
    case TB_SETBUTTONSIZE:
        WithBar(h, [&](Bar& b) { b.least = SIZE{LOWORD(static_cast<uintptr_t>(lp)), HIWORD(static_cast<uintptr_t>(lp))}; });
        Layout(h);
        return TRUE;
    case TB_AUTOSIZE: Layout(h); return 0;
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(WithBar(h, [](Bar& b) { return b.tip; }));
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
        HIMAGELIST old = WithBar(h, [&](Bar& b) {
            HIMAGELIST& slot = m == TB_SETIMAGELIST ? b.normal : m == TB_SETHOTIMAGELIST ? b.hot : b.disabled;
            HIMAGELIST before = slot;
            slot = reinterpret_cast<HIMAGELIST>(lp);
            return before;
        });
        Layout(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(WithBar(h, [](Bar& b) { return b.normal; }));
    case TB_SETEXTENDEDSTYLE: {
        const DWORD old = WithBar(h, [&](Bar& b) {
            const DWORD before = b.exStyle;
            b.exStyle = static_cast<DWORD>(lp);
            return before;
        });
        Layout(h);
        return static_cast<LRESULT>(old);
    }
    case TB_GETEXTENDEDSTYLE: return static_cast<LRESULT>(WithBar(h, [](Bar& b) { return b.exStyle; }));
    default:
        if (m == WM_CAPTURECHANGED) {
            WithBar(h, [](Bar& b) { b.pressIndex = -1; });
            return 0;
        }
        return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int)
{
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
    std::lock_guard lk(g_listLock);
    HIMAGELIST h = reinterpret_cast<HIMAGELIST>(g_nextList);
    g_nextList += 4;
    ImageList& l = g_lists[h];
    l.width = width;
    l.height = height;
    l.masked = (flags & ILC_MASK) != 0;
    return h;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    std::lock_guard lk(g_listLock);
    return g_lists.erase(list) ? TRUE : FALSE;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP strip, COLORREF mask)
{
    MemoryCanvas* canvas = strip ? BitmapCanvas(strip) : nullptr;
    std::lock_guard lk(g_listLock);
    auto it = g_lists.find(list);
    if (it == g_lists.end() || !canvas) return -1;
    ImageList& l = it->second;
    const int count = canvas->Width() / l.width;
    if (count <= 0) return -1;
    const uint32_t key = (static_cast<uint32_t>(mask & 0xFF) << 16) | (mask & 0xFF00u) | ((mask >> 16) & 0xFFu);
    const int first = static_cast<int>(l.images.size());
    for (int n = 0; n < count; ++n) {
        std::vector<uint32_t> px(static_cast<size_t>(l.width) * static_cast<size_t>(l.height), 0);
        for (int y = 0; y < l.height && y < canvas->Height(); ++y) {
            const uint32_t* row = canvas->Row(y);
            for (int x = 0; x < l.width; ++x) {
                const uint32_t c = row[n * l.width + x] & 0xFFFFFFu;
                px[static_cast<size_t>(y * l.width + x)] = (l.masked && c == key) ? 0 : (0xFF000000u | c);
            }
        }
        l.images.push_back(std::move(px));
    }
    return first;
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon)
{
    std::lock_guard lk(g_listLock);
    auto it = g_lists.find(list);
    if (it == g_lists.end() || !icon) return -1;
    ImageList& l = it->second;
    l.images.emplace_back(static_cast<size_t>(l.width) * static_cast<size_t>(l.height), 0u);
    return static_cast<int>(l.images.size()) - 1;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    std::lock_guard lk(g_listLock);
    auto it = g_lists.find(list);
    if (it == g_lists.end()) return FALSE;
    if (index == -1) {
        it->second.images.clear();
        return TRUE;
    }
    if (index < 0 || static_cast<size_t>(index) >= it->second.images.size()) return FALSE;
    it->second.images.erase(it->second.images.begin() + index);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    std::lock_guard lk(g_listLock);
    auto it = g_lists.find(list);
    return it == g_lists.end() ? 0 : static_cast<int>(it->second.images.size());
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height)
{
    std::lock_guard lk(g_listLock);
    auto it = g_lists.find(list);
    if (it == g_lists.end()) return FALSE;
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    return TRUE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay)
{
    std::lock_guard lk(g_listLock);
    auto it = g_lists.find(list);
    if (it == g_lists.end() || overlay < 1 || overlay > 15 || image < 0 ||
        static_cast<size_t>(image) >= it->second.images.size())
        return FALSE;
    it->second.overlays[overlay] = image;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    std::vector<uint32_t> px, over;
    int w = 0, h = 0;
    {
        std::lock_guard lk(g_listLock);
        auto it = g_lists.find(list);
        if (it == g_lists.end() || index < 0 || static_cast<size_t>(index) >= it->second.images.size()) return FALSE;
        px = it->second.images[static_cast<size_t>(index)];
        w = it->second.width;
        h = it->second.height;
        const int overlay = it->second.overlays[(style & ILD_OVERLAYMASK) >> 8];
        if ((style & ILD_OVERLAYMASK) && overlay >= 0 && static_cast<size_t>(overlay) < it->second.images.size())
            over = it->second.images[static_cast<size_t>(overlay)];
    }
    for (const auto* layer : {&px, &over})
        for (int yy = 0; yy < h && !layer->empty(); ++yy)
            for (int xx = 0; xx < w; ++xx) {
                const uint32_t c = (*layer)[static_cast<size_t>(yy * w + xx)];
                if (c >> 24) SetPixel(dc, x + xx, y + yy, RGB(static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c)));
            }
    return TRUE;
}

namespace ui {

void RegisterToolbarClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = ToolbarProc;
        wc.lpszClassName = "ToolbarWindow32";
        RegisterClassExA(&wc);
    });
}

} // namespace ui
