/*
 * Implements the "ListBox" window class: its entries, selection, scrolling and drawing.
 * ListBoxProc receives the messages and fetches the window's ListState through StateOf, which
 * makes it on first use and which WM_DESTROY drops. Handlers such as insert, click and scroll
 * change that state and invalidate the window, and Paint later draws from a copy of it. Clicks and
 * arrow keys are told to the parent through Notify, and owner-drawn lists also have the parent
 * measure or draw entries. RegisterListBoxClass has to run before a list is created.
 */
#include "ui/ListBox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi/DeviceContext.h"
#include "gdi/Gdi.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "ui/Menu.h"
#include "ui/Trackbar.h"
#include "win/WindowClass.h"

// A named namespace: the library is built as one unit with the other controls.
namespace ui::listbox {

constexpr int kDefaultHeight = 16;

// The height is stored in every entry even when all are equal, so ItemRect, ItemAt and Paint can
// add up rows in one way for fixed and variable lists.
struct Entry {
    std::string text;
    LPARAM data = 0;
    int height = kDefaultHeight;
    bool selected = false;
};

// Here top is the first entry drawn, counted in entries and not in pixels, whereas scrollX is in
// pixels. The anchor is the fixed end of a Shift selection. top, caret and anchor are 0 in an
// empty list, so an index is to be checked against the entries before use.
struct ListState {
    std::vector<Entry> entries;
    int top = 0;
    int caret = 0;
    int anchor = 0;
    int fixedHeight = kDefaultHeight;
    HFONT font = nullptr;
    int extent = 0;  // LB_SETHORIZONTALEXTENT
    int scrollX = 0; // pixels scrolled sideways
};

constexpr int kLineStep = 8; // pixels an arrow scrolls

// Each control's entries live on its window's thread; the lock guards the
// map and is never held while the parent is told.
std::mutex g_lock;
std::unordered_map<HWND, std::unique_ptr<ListState>>& States()
{
    static std::unordered_map<HWND, std::unique_ptr<ListState>> states;
    return states;
}

// The lock covers only the lookup. The returned reference outlives it because the map holds
// pointers: adding another window may rehash the map but doesn't move a ListState. The reference
// ends when WM_DESTROY erases the entry.
ListState& StateOf(HWND h)
{
    std::lock_guard lk(g_lock);
    auto& s = States()[h];
    if (!s) s = std::make_unique<ListState>();
    return *s;
}

// Read from the window each time and not cached, so a style changed after creation takes effect
// with the next message.
DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)); }
bool OwnerDraw(HWND h) { return (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Extended(HWND h) { return (Style(h) & LBS_EXTENDEDSEL) != 0; }
HFONT FontOr(HFONT f) { return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Sends nothing unless the list was made with LBS_NOTIFY. The call returns only after the parent
// has handled it, and the parent may change the list meanwhile, so Click and MoveCaret do this as
// their last step.
void Notify(HWND h, WORD code)
{
    if (!(Style(h) & LBS_NOTIFY)) return;
    SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code),
                 reinterpret_cast<LPARAM>(h));
}

// Fixed lists answer from the state; variable ones ask the parent with WM_MEASUREITEM.
int Measure(HWND h, int index, const Entry& e)
{
    if (!(Style(h) & LBS_OWNERDRAWVARIABLE)) return StateOf(h).fixedHeight;
    MEASUREITEMSTRUCT mi;
    mi.CtlType = ODT_LISTBOX;
    mi.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    mi.itemID = static_cast<UINT>(index);
    // Filled in beforehand, so a parent that doesn't handle the message leaves the default height
    // in place.
    mi.itemHeight = static_cast<UINT>(StateOf(h).fixedHeight);
    mi.itemData = static_cast<ULONG_PTR>(e.data);
    SendMessageA(GetParent(h), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    // Keeps a row between 1 and 255 pixels: an answer of 0 becomes 1 and 300 becomes 255. A row of
    // no height could never be hit in ItemAt.
    return std::clamp(static_cast<int>(mi.itemHeight), 1, 255);
}

// The entry's rectangle in the client area (above or below it when not shown).
RECT ItemRect(HWND h, const ListState& s, int index)
{
    RECT c{};
    GetClientRect(h, &c);
    int y = 0;
    // Adds heights from the top entry down, or subtracts them going up. With rows of 16 and top at
    // 2, entry 4 starts at 32 and entry 0 at -32. The index must be valid; LB_GETITEMRECT checks
    // it first.
    if (index >= s.top)
        for (int i = s.top; i < index; ++i) y += s.entries[static_cast<size_t>(i)].height;
    else
        for (int i = index; i < s.top; ++i) y -= s.entries[static_cast<size_t>(i)].height;
    return RECT{0, y, c.right, y + s.entries[static_cast<size_t>(index)].height};
}

// The horizontal scroll bar shows while the entries are wider than the list.
bool HasBar(HWND h, const ListState& s)
{
    RECT c{};
    GetClientRect(h, &c);
    // Needs both the style and an extent strictly wider than the client area. Equal widths give no
    // bar, which keeps MaxScroll above 0 whenever a bar exists.
    return (Style(h) & WS_HSCROLL) && s.extent > c.right;
}

// The client height the entries have, above the scroll bar.
int EntriesBottom(HWND h, const ListState& s)
{
    RECT c{};
    GetClientRect(h, &c);
    return HasBar(h, s) ? std::max(0, static_cast<int>(c.bottom) - kListBoxScrollBar) : static_cast<int>(c.bottom);
}

int MaxScroll(HWND h, const ListState& s)
{
    RECT c{};
    GetClientRect(h, &c);
    return HasBar(h, s) ? s.extent - c.right : 0;
}

// The thumb's left and right edges in the track between the arrows.
std::pair<int, int> Thumb(HWND h, const ListState& s)
{
    RECT c{};
    GetClientRect(h, &c);
    const int track = std::max(0, static_cast<int>(c.right) - 2 * kListBoxScrollBar);
    // The thumb takes the same share of the track as the client takes of the extent. With a client
    // of 200, arrows taken as 20 and an extent of 400, the track is 160 and the thumb 80; at
    // scrollX 100 of 200 it starts at 20 + 40 = 60. The minimum of 8 is itself limited to the
    // track, since clamp needs its lower bound not to exceed the upper one.
    const int width = std::clamp(track * static_cast<int>(c.right) / std::max(1, s.extent), std::min(8, track), track);
    const int room = track - width, most = MaxScroll(h, s);
    // The test of most avoids a division by zero when there is nothing to scroll.
    const int left = kListBoxScrollBar + (most > 0 ? room * s.scrollX / most : 0);
    return {left, left + width};
}

// The one place that sets scrollX, so the offset is held within 0 and MaxScroll here. Without a
// bar the maximum is 0 and the list returns to its left edge.
void ScrollTo(HWND h, int x)
{
    ListState& s = StateOf(h);
    s.scrollX = std::clamp(x, 0, MaxScroll(h, s));
    InvalidateRect(h, nullptr, TRUE);
}

void HScroll(HWND h, WORD code, int position)
{
    ListState& s = StateOf(h);
    RECT c{};
    GetClientRect(h, &c);
    switch (code) {
    case SB_LINELEFT: ScrollTo(h, s.scrollX - kLineStep); break;
    case SB_LINERIGHT: ScrollTo(h, s.scrollX + kLineStep); break;
    // A page is the full client width.
    case SB_PAGELEFT: ScrollTo(h, s.scrollX - c.right); break;
    case SB_PAGERIGHT: ScrollTo(h, s.scrollX + c.right); break;
    case SB_THUMBPOSITION:
    // The position is used as a pixel offset, in the same unit as scrollX.
    case SB_THUMBTRACK: ScrollTo(h, position); break;
    case SB_LEFT: ScrollTo(h, 0); break;
    case SB_RIGHT: ScrollTo(h, MaxScroll(h, s)); break;
    default: break;
    }
}

// A press on the scroll bar: the arrows scroll a line, the track a page.
void ClickBar(HWND h, int x)
{
    const ListState& s = StateOf(h);
    RECT c{};
    GetClientRect(h, &c);
    // The left edge belongs to the thumb and the right edge to the track after it. A press on the
    // thumb itself matches no branch and scrolls nothing.
    const auto [left, right] = Thumb(h, s);
    if (x < kListBoxScrollBar) HScroll(h, SB_LINELEFT, 0);
    else if (x >= c.right - kListBoxScrollBar) HScroll(h, SB_LINERIGHT, 0);
    else if (x < left) HScroll(h, SB_PAGELEFT, 0);
    else if (x >= right) HScroll(h, SB_PAGERIGHT, 0);
}

void PaintBar(HWND h, HDC dc, const ListState& s)
{
    RECT c{};
    GetClientRect(h, &c);
    const int top = EntriesBottom(h, s);
    RECT track{0, top, c.right, c.bottom};
    FillRect(dc, &track, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    // A dark rectangle with a lighter one set one pixel inside it, which leaves a thin frame. The
    // arrows and the thumb share it.
    auto button = [&](int l, int r) {
        RECT frame{l, top, r, c.bottom};
        FillRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT face{l + 1, top + 1, r - 1, c.bottom - 1};
        FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    };
    button(0, kListBoxScrollBar);
    button(c.right - kListBoxScrollBar, c.right);
    const auto [left, right] = Thumb(h, s);
    if (right > left) button(left, right);
    // The arrows: small triangles pointing out of the bar.
    const int mid = top + kListBoxScrollBar / 2;
    // Each step draws one column for both arrows, 2i + 1 pixels high: 1, 3, 5 and 7. The left tip
    // is at column 5 and grows rightwards; the right arrow mirrors it from the other edge.
    for (int i = 0; i < 4; ++i) {
        RECT l{5 + i, mid - i, 6 + i, mid + i + 1};
        RECT r{c.right - 6 - i, mid - i, c.right - 5 - i, mid + i + 1};
        FillRect(dc, &l, GetSysColorBrush(COLOR_BTNTEXT));
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNTEXT));
    }
}

// Finds the entry under a client point and writes *outside on every path. An empty list gives 0
// with outside set, so the index means nothing until outside or the entry count has been looked
// at.
int ItemAt(HWND h, const ListState& s, int x, int y, bool* outside)
{
    RECT c{};
    GetClientRect(h, &c);
    if (y >= EntriesBottom(h, s)) {
        *outside = true;
        return s.entries.empty() ? 0 : static_cast<int>(s.entries.size()) - 1;
    }
    int top = 0;
    for (int i = s.top; i < static_cast<int>(s.entries.size()); ++i) {
        const int bottom = top + s.entries[static_cast<size_t>(i)].height;
        // The bottom edge belongs to the next row: with rows of 16, y 15 is the first and y 16 the
        // second.
        if (y >= top && y < bottom) {
            *outside = x < 0 || x >= c.right;
            return i;
        }
        top = bottom;
    }
    *outside = true;
    return s.entries.empty() ? 0 : static_cast<int>(s.entries.size()) - 1;
}

void Paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c{};
    GetClientRect(h, &c);
    // The whole client area is filled here because WM_ERASEBKGND reports the background as done
    // without drawing it.
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(dc, FontOr(StateOf(h).font));
    // Copies: the parent may change the list while it draws.
    const ListState snapshot = StateOf(h);
    const bool owner = OwnerDraw(h);
    const int bottom = EntriesBottom(h, snapshot);
    const int shift = snapshot.scrollX;
    int y = 0;
    for (int i = snapshot.top; i < static_cast<int>(snapshot.entries.size()) && y < bottom; ++i) {
        const Entry& e = snapshot.entries[static_cast<size_t>(i)];
        RECT r{0, y, c.right, y + e.height}; // the bar, painted last, covers what reaches under it
        if (owner) {
            DRAWITEMSTRUCT di;
            di.CtlType = ODT_LISTBOX;
            di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
            di.itemID = static_cast<UINT>(i);
            di.itemAction = ODA_DRAWENTIRE;
            // The focus mark goes to the caret's entry, which need not be a selected one, and only
            // while this window has the focus.
            di.itemState = (e.selected ? ODS_SELECTED : 0) | (GetFocus() == h && i == snapshot.caret ? ODS_FOCUS : 0);
            di.hwndItem = h;
            di.hDC = dc;
            // The rectangle covers the full extent, moved left by the scroll. With a client of
            // 200, an extent of 500 and a scroll of 100 it runs from -100 to 400, so the parent
            // can draw from its left edge without knowing about scrolling.
            di.rcItem = RECT{-shift, r.top, std::max(static_cast<int>(c.right), snapshot.extent) - shift, r.bottom};
            di.itemData = static_cast<ULONG_PTR>(e.data);
            SendMessageA(GetParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        } else {
            if (e.selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(e.selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT t{r.left + 2 - shift, r.top, r.right, r.bottom};
            // DT_NOPREFIX draws an ampersand in an entry as it stands instead of underlining the
            // next letter.
            DrawTextA(dc, e.text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        y += e.height;
    }
    if (HasBar(h, snapshot)) PaintBar(h, dc, snapshot);
    EndPaint(h, &ps);
}

// Returns the index the entry was put at. A negative index, as LB_ADDSTRING passes, or one beyond
// the end appends.
LRESULT Insert(HWND h, int index, const char* text)
{
    Entry e;
    e.text = text ? text : "";
    int at = 0;
    {
        ListState& s = StateOf(h);
        at = index < 0 || index > static_cast<int>(s.entries.size()) ? static_cast<int>(s.entries.size()) : index;
        s.entries.insert(s.entries.begin() + at, e);
    }
    // Measuring may send a message to the parent, which can change the list in the meantime. So
    // the local copy is handed over, not a reference into the vector, and the index is checked
    // again before the height is stored.
    const int height = Measure(h, at, e);
    ListState& s = StateOf(h);
    if (at < static_cast<int>(s.entries.size())) s.entries[static_cast<size_t>(at)].height = height;
    InvalidateRect(h, nullptr, TRUE);
    return at;
}

// WPARAM is unsigned, so an index of -1 becomes a huge number and fails the same test; in an empty
// list every index fails.
bool Valid(const ListState& s, WPARAM index) { return index < s.entries.size(); }

void Click(HWND h, WPARAM keys, int x, int y)
{
    ListState& s = StateOf(h);
    bool outside = false;
    // The bar is tested first, as it has to work even when the list has an extent but no entries.
    if (HasBar(h, s) && y >= EntriesBottom(h, s)) {
        ClickBar(h, x);
        return;
    }
    if (s.entries.empty()) return;
    const int i = ItemAt(h, s, x, y, &outside);
    if (outside) return;
    // Shift selects from the anchor to the click and leaves the anchor where it is. With the
    // anchor at 2, a click on 5 selects 2 to 5, and a following one on 3 selects just 2 to 3.
    // Holding Control as well keeps what was selected before.
    if (Extended(h) && (keys & MK_SHIFT)) {
        const int lo = std::min(s.anchor, i), hi = std::max(s.anchor, i);
        if (!(keys & MK_CONTROL))
            for (auto& e : s.entries) e.selected = false;
        for (int k = lo; k <= hi; ++k) s.entries[static_cast<size_t>(k)].selected = true;
    } else if (Extended(h) && (keys & MK_CONTROL)) {
        // Control alone flips one entry and makes it the start of the next Shift range.
        s.entries[static_cast<size_t>(i)].selected = !s.entries[static_cast<size_t>(i)].selected;
        s.anchor = i;
    } else {
        // A list without LBS_EXTENDEDSEL ends up here whatever keys are held, so a click leaves
        // exactly one entry selected.
        for (auto& e : s.entries) e.selected = false;
        s.entries[static_cast<size_t>(i)].selected = true;
        s.anchor = i;
    }
    s.caret = i;
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, LBN_SELCHANGE);
}

// Selects one entry a step away and drops every other selection. The clamp stops at the ends: in a
// list of 5, a step down from 4 stays at 4, and the parent is told even so.
void MoveCaret(HWND h, int step)
{
    ListState& s = StateOf(h);
    if (s.entries.empty()) return;
    const int i = std::clamp(s.caret + step, 0, static_cast<int>(s.entries.size()) - 1);
    for (auto& e : s.entries) e.selected = false;
    s.entries[static_cast<size_t>(i)].selected = true;
    s.caret = s.anchor = i;
    if (i < s.top) s.top = i;
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, LBN_SELCHANGE);
}

LRESULT ListBoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_SETFONT:
        StateOf(h).font = reinterpret_cast<HFONT>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FontOr(StateOf(h).font));
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return 0x0001 | 0x0080; // DLGC_WANTARROWS | DLGC_WANTCHARS: Return stays the dialog's
    case WM_DESTROY: {
        // Frees the ListState, so no reference from StateOf may be used past this point.
        std::lock_guard lk(g_lock);
        States().erase(h);
        return 0;
    }
    case WM_PAINT: Paint(h); return 0;
    case LB_ADDSTRING: return Insert(h, -1, reinterpret_cast<const char*>(lp));
    case LB_INSERTSTRING: return Insert(h, static_cast<int>(wp), reinterpret_cast<const char*>(lp));
    case LB_DELETESTRING: {
        ListState& s = StateOf(h);
        if (!Valid(s, wp)) return LB_ERR;
        s.entries.erase(s.entries.begin() + static_cast<long>(wp));
        const int n = static_cast<int>(s.entries.size());
        // Pulls the three positions back into the shorter list. Click loops from the anchor
        // without checking it, so one left past the end would index outside the entries. An
        // emptied list gets 0 for all three.
        s.caret = std::clamp(s.caret, 0, std::max(0, n - 1));
        s.anchor = std::clamp(s.anchor, 0, std::max(0, n - 1));
        s.top = std::clamp(s.top, 0, std::max(0, n - 1));
        InvalidateRect(h, nullptr, TRUE);
        return n;
    }
    case LB_RESETCONTENT: {
        ListState& s = StateOf(h);
        s.entries.clear();
        s.top = s.caret = s.anchor = 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETCOUNT: return static_cast<LRESULT>(StateOf(h).entries.size());
    case LB_GETHORIZONTALEXTENT: return StateOf(h).extent;
    case LB_SETHORIZONTALEXTENT: {
        ListState& s = StateOf(h);
        // At most 32767, which keeps each scroll offset within the signed 16-bit position that
        // WM_HSCROLL carries.
        s.extent = std::clamp(static_cast<int>(wp), 0, 0x7FFF);
        // Scrolling to the present offset looks idle but clamps it anew: after the extent shrinks,
        // an offset now too large is brought back.
        ScrollTo(h, s.scrollX);
        return 0;
    }
    case WM_HSCROLL: HScroll(h, LOWORD(wp), static_cast<short>(HIWORD(wp))); return 0;
    // A wider window allows less scrolling, or removes the bar, so the offset is clamped again
    // here as well.
    case WM_SIZE: ScrollTo(h, StateOf(h).scrollX); return DefWindowProcA(h, m, wp, lp);
    case LB_GETTEXTLEN: {
        ListState& s = StateOf(h);
        return Valid(s, wp) ? static_cast<LRESULT>(s.entries[wp].text.size()) : LB_ERR;
    }
    case LB_GETTEXT: {
        ListState& s = StateOf(h);
        if (!Valid(s, wp) || !lp) return LB_ERR;
        // Copies the terminator too; the caller's buffer needs the length from LB_GETTEXTLEN plus
        // one, and no size is passed to check it against.
        std::memcpy(reinterpret_cast<char*>(lp), s.entries[wp].text.c_str(), s.entries[wp].text.size() + 1);
        return static_cast<LRESULT>(s.entries[wp].text.size());
    }
    case LB_GETITEMDATA: {
        ListState& s = StateOf(h);
        return Valid(s, wp) ? s.entries[wp].data : LB_ERR;
    }
    case LB_SETITEMDATA: {
        ListState& s = StateOf(h);
        if (!Valid(s, wp)) return LB_ERR;
        s.entries[wp].data = lp;
        return 0;
    }
    case LB_SETSEL: {
        ListState& s = StateOf(h);
        // An index of -1 means all entries, with wp saying whether to select or clear them.
        // Setting a selection by message does not notify the parent; only the mouse and the keys
        // do.
        if (lp == -1) {
            for (auto& e : s.entries) e.selected = wp != 0;
        } else {
            if (!Valid(s, static_cast<WPARAM>(lp))) return LB_ERR;
            // Without extended selection, choosing one entry clears the rest first, which holds
            // the list to a single selected entry.
            if (!Extended(h) && wp)
                for (auto& e : s.entries) e.selected = false;
            s.entries[static_cast<size_t>(lp)].selected = wp != 0;
            s.caret = static_cast<int>(lp);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_SETCURSEL: {
        ListState& s = StateOf(h);
        for (auto& e : s.entries) e.selected = false;
        if (!Valid(s, wp)) return LB_ERR;
        s.entries[wp].selected = true;
        s.caret = s.anchor = static_cast<int>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(wp);
    }
    case LB_GETSEL: {
        ListState& s = StateOf(h);
        return Valid(s, wp) ? (s.entries[wp].selected ? 1 : 0) : LB_ERR;
    }
    case LB_GETCURSEL: {
        ListState& s = StateOf(h);
        // Answers with the lowest selected entry and not with the caret, so an entry that merely
        // holds the caret is not reported.
        for (size_t i = 0; i < s.entries.size(); ++i)
            if (s.entries[i].selected) return static_cast<LRESULT>(i);
        return LB_ERR;
    }
    case LB_GETSELCOUNT: {
        ListState& s = StateOf(h);
        return std::count_if(s.entries.begin(), s.entries.end(), [](const Entry& e) { return e.selected; });
    }
    case LB_GETSELITEMS: {
        ListState& s = StateOf(h);
        auto* out = reinterpret_cast<int*>(lp);
        LRESULT n = 0;
        // Here wp is the room in the caller's array, counted in ints. Copying stops when it is
        // full, so with 5 selected and room for 3 the first 3 are returned; a null array gives 0.
        for (size_t i = 0; out && i < s.entries.size() && static_cast<WPARAM>(n) < wp; ++i)
            if (s.entries[i].selected) out[n++] = static_cast<int>(i);
        return n;
    }
    case LB_GETCARETINDEX: return StateOf(h).caret;
    case LB_SETCARETINDEX: {
        ListState& s = StateOf(h);
        if (!Valid(s, wp)) return LB_ERR;
        s.caret = static_cast<int>(wp);
        return 0;
    }
    case LB_GETTOPINDEX: return StateOf(h).top;
    case LB_SETTOPINDEX: {
        ListState& s = StateOf(h);
        if (!Valid(s, wp)) return LB_ERR;
        s.top = static_cast<int>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETITEMRECT: {
        ListState& s = StateOf(h);
        if (!Valid(s, wp) || !lp) return LB_ERR;
        *reinterpret_cast<RECT*>(lp) = ItemRect(h, s, static_cast<int>(wp));
        return 0;
    }
    case LB_GETITEMHEIGHT: {
        ListState& s = StateOf(h);
        // The index matters only in a variable list; a fixed one gives its common height for any
        // index.
        if (Style(h) & LBS_OWNERDRAWVARIABLE) return Valid(s, wp) ? s.entries[wp].height : LB_ERR;
        return s.fixedHeight;
    }
    case LB_SETITEMHEIGHT: {
        ListState& s = StateOf(h);
        const int height = std::clamp(static_cast<int>(LOWORD(lp)), 1, 255);
        if (Style(h) & LBS_OWNERDRAWVARIABLE) {
            if (!Valid(s, wp)) return LB_ERR;
            s.entries[wp].height = height;
        } else {
            s.fixedHeight = height;
            // Existing entries are changed along with the default, because drawing and hit testing
            // read the height from the entry and not from fixedHeight.
            for (auto& e : s.entries) e.height = height;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        ListState& s = StateOf(h);
        bool outside = true;
        // The shorts keep the sign of the coordinates, so a point left of the list comes through
        // as negative and not as a large number.
        const int i = ItemAt(h, s, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)), &outside);
        // The low word is the entry and the high word is 1 for a point outside, so a caller has to
        // split the result before using it as an index.
        return MAKELPARAM(static_cast<WORD>(i), outside ? 1 : 0);
    }
    case WM_LBUTTONDOWN:
        // Takes the focus first, so the arrow keys go to this list once an entry has been clicked.
        SetFocus(h);
        Click(h, wp, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
    // Windows sends an ordinary WM_LBUTTONDOWN for the first press, which has already made the
    // selection, so only the notice is left to give.
    case WM_LBUTTONDBLCLK: Notify(h, LBN_DBLCLK); return 0;
    case WM_RBUTTONUP: {
        // The context menu is the parent's, as Windows asks for it.
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        // WM_CONTEXTMENU carries screen coordinates, while the mouse message gave them relative to
        // the client area.
        ClientToScreen(h, &p);
        if (HWND parent = GetParent(h))
            SendMessageA(parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h),
                         MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
    }
    case WM_MOUSEWHEEL: {
        ListState& s = StateOf(h);
        const int delta = static_cast<short>(HIWORD(wp));
        const int n = static_cast<int>(s.entries.size());
        // Moves three entries per message however large the delta, and up only when it is
        // positive. In a list of 10, a turn down from 8 stops at 9, so the last entry can become
        // the top one.
        s.top = std::clamp(s.top + (delta > 0 ? -3 : 3), 0, std::max(0, n - 1));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == 0x26) MoveCaret(h, -1); // up
        if (wp == 0x28) MoveCaret(h, 1);  // down
        return 0;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace ui::listbox

namespace ui {

void RegisterListBoxClass()
{
    static std::once_flag once;
    // Safe to call from each place that needs the class, also from several threads at once: the
    // first call registers it and the others wait for that and do nothing.
    std::call_once(once, [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = listbox::ListBoxProc;
        wc.lpszClassName = "ListBox";
        RegisterClassExA(&wc);
    });
}

} // namespace ui
