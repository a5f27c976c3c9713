#include "Limner/VoTreeCtrl.h"

#include <strings.h>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "Limner/Limner.h"
#include "Pictrel/PictrelBroker.h"
#include "gdi/Canvas.h"
#include "ui/ListBox.h"

namespace {
std::mutex g_trees;
std::unordered_map<HWND, VoTreeCtrl*>& Trees()
{
    static std::unordered_map<HWND, VoTreeCtrl*> trees;
    return trees;
}

constexpr int kDragDistance = 4;

int TextCompare(LPARAM a, LPARAM b, LPARAM)
{
    const auto* x = reinterpret_cast<const CString*>(a);
    const auto* y = reinterpret_cast<const CString*>(b);
    return strcasecmp(x->GetString(), y->GetString());
}

POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                 static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)))};
}
} // namespace

VoTreeCtrl::~VoTreeCtrl()
{
    if (bold_) DeleteObject(bold_);
    std::lock_guard lk(g_trees);
    auto it = Trees().find(m_hWnd);
    if (it != Trees().end() && it->second == this) {
        Trees().erase(it);
        if (IsWindow(m_hWnd) && original_) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    }
}

void VoTreeCtrl::Subclass(HWND tree)
{
    Attach(tree);
    if (!tree) return;
    std::lock_guard lk(g_trees);
    Trees()[tree] = this;
    original_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(tree, GWLP_WNDPROC));
    SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
}

LRESULT VoTreeCtrl::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    VoTreeCtrl* self = nullptr;
    {
        std::lock_guard lk(g_trees);
        auto it = Trees().find(window);
        if (it != Trees().end()) self = it->second;
    }
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        const WNDPROC original = self->original_;
        {
            std::lock_guard lk(g_trees);
            Trees().erase(window);
        }
        return original ? original(window, message, wParam, lParam) : 0;
    }
    return self->WindowProc(message, wParam, lParam);
}

LRESULT VoTreeCtrl::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    return original_ ? original_(m_hWnd, message, wParam, lParam) : DefWindowProcA(m_hWnd, message, wParam, lParam);
}

HTREEITEM VoTreeCtrl::InsertItem(const char* text, LPARAM data, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTA in;
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.pszText = const_cast<LPSTR>(text ? text : "");
    in.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

void VoTreeCtrl::Forget(HTREEITEM item)
{
    for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) Forget(c);
    selected_.erase(item);
    excluded_.erase(item);
    if (pressed_ == item) pressed_ = nullptr;
    if (dropTarget_ == item) dropTarget_ = nullptr;
}

BOOL VoTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (!item || item == TVI_ROOT) {
        selected_.clear();
        excluded_.clear();
        pressed_ = dropTarget_ = nullptr;
    } else {
        Forget(item);
    }
    return static_cast<BOOL>(Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

CString VoTreeCtrl::GetItemText(HTREEITEM item) const
{
    char buffer[1024] = {};
    TVITEMA it;
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buffer;
    it.cchTextMax = sizeof buffer;
    if (!Send(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return CString();
    return CString(buffer);
}

BOOL VoTreeCtrl::SetItemText(HTREEITEM item, const char* text)
{
    TVITEMA it;
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = const_cast<LPSTR>(text ? text : "");
    return static_cast<BOOL>(Send(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

LPARAM VoTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEMA it;
    it.mask = TVIF_PARAM;
    it.hItem = item;
    return Send(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)) ? it.lParam : 0;
}

BOOL VoTreeCtrl::SetItemData(HTREEITEM item, LPARAM data)
{
    TVITEMA it;
    it.mask = TVIF_PARAM;
    it.hItem = item;
    it.lParam = data;
    return static_cast<BOOL>(Send(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

UINT VoTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    TVITEMA it;
    it.mask = TVIF_STATE;
    it.hItem = item;
    it.stateMask = mask;
    if (!Send(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return 0;
    UINT state = it.state & mask;
    // The multiple selection is this control's.
    if (mask & TVIS_SELECTED) state = (state & ~TVIS_SELECTED) | (IsItemSelected(item) ? TVIS_SELECTED : 0);
    return state;
}

BOOL VoTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    if (mask & TVIS_SELECTED) SetItemSelected(item, (state & TVIS_SELECTED) != 0);
    if (mask & TVIS_EXPANDED) Expand(item, (state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE);
    if (!(mask & TVIS_BOLD)) return TRUE;
    // Unchanged, nothing is redrawn: owners set it while the rows are drawn.
    if ((GetItemState(item, TVIS_BOLD) & TVIS_BOLD) == (state & TVIS_BOLD)) return TRUE;
    TVITEMA it;
    it.mask = TVIF_STATE;
    it.hItem = item;
    it.state = state;
    it.stateMask = TVIS_BOLD;
    return static_cast<BOOL>(Send(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

BOOL VoTreeCtrl::SelectItem(HTREEITEM item)
{
    selected_.clear();
    if (item) selected_.insert(item);
    const BOOL done = static_cast<BOOL>(Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
    return done;
}

BOOL VoTreeCtrl::SortChildrenCB(HTREEITEM parent, PFNTVCOMPARE compare, LPARAM param)
{
    TVSORTCB sort;
    sort.hParent = parent;
    sort.lpfnCompare = compare;
    sort.lParam = param;
    return static_cast<BOOL>(Send(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
}

BOOL VoTreeCtrl::SortChildren(HTREEITEM parent)
{
    // Sorted by text through the data slot: each item carries its text for
    // the sort and gets its data back afterwards.
    const bool roots = !parent || parent == TVI_ROOT;
    std::vector<HTREEITEM> items;
    for (HTREEITEM i = roots ? GetRootItem() : GetChildItem(parent); i; i = GetNextSiblingItem(i)) items.push_back(i);
    std::vector<CString> texts;
    std::vector<LPARAM> data;
    texts.reserve(items.size());
    for (HTREEITEM i : items) {
        texts.push_back(GetItemText(i));
        data.push_back(GetItemData(i));
    }
    for (size_t k = 0; k < items.size(); ++k) SetItemData(items[k], reinterpret_cast<LPARAM>(&texts[k]));
    const BOOL done = SortChildrenCB(parent, &TextCompare, 0);
    for (size_t k = 0; k < items.size(); ++k) SetItemData(items[k], data[k]);
    return done;
}

void VoTreeCtrl::SetItemSelected(HTREEITEM item, bool selected)
{
    if (!item) return;
    if (!selected) {
        selected_.erase(item);
    } else if (selected_.empty() || !excluded_.count(item)) {
        // An excluded item is selected only alone, and leaves a selection
        // that another item joins.
        for (auto i = selected_.begin(); i != selected_.end();)
            i = excluded_.count(*i) ? selected_.erase(i) : std::next(i);
        selected_.insert(item);
    }
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void VoTreeCtrl::Walk(HTREEITEM first, std::vector<HTREEITEM>& out) const
{
    for (HTREEITEM i = first; i; i = GetNextSiblingItem(i)) {
        out.push_back(i);
        Walk(GetChildItem(i), out);
    }
}

HTREEITEM VoTreeCtrl::GetFirstSelectedItem() const
{
    if (selected_.empty()) return nullptr;
    std::vector<HTREEITEM> all;
    Walk(GetRootItem(), all);
    for (HTREEITEM i : all)
        if (selected_.count(i)) return i;
    return nullptr;
}

HTREEITEM VoTreeCtrl::GetNextSelectedItem(HTREEITEM item) const
{
    std::vector<HTREEITEM> all;
    Walk(GetRootItem(), all);
    auto at = std::find(all.begin(), all.end(), item);
    if (at == all.end()) return nullptr;
    for (++at; at != all.end(); ++at)
        if (selected_.count(*at)) return *at;
    return nullptr;
}

void VoTreeCtrl::ClearSelection(int)
{
    selected_.clear();
    Send(TVM_SELECTITEM, TVGN_CARET, 0);
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void VoTreeCtrl::SetTileId(DWORD sheet)
{
    sheet_ = sheet;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

unsigned VoTreeCtrl::LeftKeyOf(HTREEITEM item) const
{
    unsigned key = kNoKey;
    if (leftKey_) leftKey_(item, key);
    return key;
}

unsigned VoTreeCtrl::RightKeyOf(HTREEITEM item) const
{
    unsigned key = kNoKey;
    if (rightKey_) rightKey_(item, key);
    return key;
}

std::vector<VoTreeCtrl::Row> VoTreeCtrl::VisibleRows() const
{
    std::vector<Row> rows;
    std::vector<std::pair<HTREEITEM, int>> stack;
    // Depth first, in order: push siblings reversed.
    auto pushLevel = [&](HTREEITEM first, int level) {
        std::vector<HTREEITEM> level_items;
        for (HTREEITEM i = first; i; i = GetNextSiblingItem(i)) level_items.push_back(i);
        for (auto i = level_items.rbegin(); i != level_items.rend(); ++i) stack.emplace_back(*i, level);
    };
    pushLevel(GetRootItem(), 0);
    while (!stack.empty()) {
        auto [item, level] = stack.back();
        stack.pop_back();
        rows.push_back({item, level});
        if (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) pushLevel(GetChildItem(item), level + 1);
    }
    return rows;
}

HTREEITEM VoTreeCtrl::HitTest(POINT client) const
{
    if (client.y < 0) return nullptr;
    const std::vector<Row> rows = VisibleRows();
    const size_t index = static_cast<size_t>(top_ + client.y / kRowHeight);
    return index < rows.size() ? rows[index].item : nullptr;
}

bool VoTreeCtrl::GetItemRect(HTREEITEM item, RECT& rect) const
{
    RECT c{};
    GetClientRect(m_hWnd, &c);
    const std::vector<Row> rows = VisibleRows();
    for (size_t k = 0; k < rows.size(); ++k) {
        if (rows[k].item != item) continue;
        const int top = (static_cast<int>(k) - top_) * kRowHeight;
        if (top < 0 || top >= c.bottom) return false;
        rect = RECT{0, top, c.right, top + kRowHeight};
        return true;
    }
    return false;
}

HTREEITEM VoTreeCtrl::DropItem(HTREEITEM dragged, HTREEITEM target)
{
    if (!dragged || !target || dragged == target) return nullptr;
    if (!validDrop_ || !validDrop_(target, dragged)) return nullptr;
    const CString text = GetItemText(dragged);
    HTREEITEM made = InsertItem(text.GetString(), 0, target, TVI_LAST);
    if (!made) return nullptr;
    if (transfer_) transfer_(target, dragged, made);
    DeleteItem(dragged);
    Expand(target, TVE_EXPAND);
    return made;
}

void VoTreeCtrl::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT c{};
    GetClientRect(m_hWnd, &c);
    MemoryCanvas canvas(std::max<LONG>(1, c.right), std::max<LONG>(1, c.bottom), limner::CanvasWord(background_));
    PictrelBroker* broker = GetImgBroker();
    CSize tile(0, 0);
    if (broker && sheet_ != 0xFFFFFFFFu) broker->GetTileSize(sheet_, tile);
    struct Label {
        RECT rect;
        CString text;
        COLORREF colour;
        bool bold, selected;
    };
    std::vector<Label> labels;
    const std::vector<Row> rows = VisibleRows();
    c.right = FitScrollBar(rows.size());
    int y = 0;
    for (size_t k = static_cast<size_t>(top_); k < rows.size(); ++k) {
        const Row& row = rows[k];
        if (y >= c.bottom) break;
        const int x = row.level * kIndent + 2;
        const int imageY = y + (kRowHeight - tile.cy) / 2;
        Pictrel* picture = nullptr;
        if (leftImage_) leftImage_(row.item, picture);
        if (picture) {
            picture->DisplayTransparent(canvas, x, std::max(0, y + (kRowHeight - picture->GetHeight()) / 2));
            delete picture;
        } else if (left_ && broker && sheet_ != 0xFFFFFFFFu) {
            auto at = left_->find(LeftKeyOf(row.item));
            if (at != left_->end() && at->second.x >= 0)
                broker->DisplayTileTransparent(sheet_, canvas, x, imageY, at->second.x, at->second.y);
        }
        int textRight = c.right;
        if (right_ && broker && sheet_ != 0xFFFFFFFFu) {
            auto at = right_->find(RightKeyOf(row.item));
            if (at != right_->end() && at->second.x >= 0) {
                broker->DisplayTileTransparent(sheet_, canvas, c.right - tile.cx - 2, imageY, at->second.x, at->second.y);
                textRight -= tile.cx + 4;
            }
        }
        COLORREF colour = text_;
        if (textColour_) textColour_(row.item, colour);
        labels.push_back({RECT{x + std::max<LONG>(tile.cx, 16) + 3, y, textRight, y + kRowHeight}, GetItemText(row.item),
                          colour, (GetItemState(row.item, TVIS_BOLD) & TVIS_BOLD) != 0, IsItemSelected(row.item)});
        y += kRowHeight;
    }
    gdi::DrawCanvas(dc, 0, 0, canvas);
    HFONT normal = reinterpret_cast<HFONT>(Send(WM_GETFONT));
    if (!bold_ && normal) {
        LOGFONTA font{};
        if (GetObjectA(normal, sizeof font, &font)) {
            font.lfWeight = 700;
            bold_ = CreateFontIndirectA(&font);
        }
    }
    SetBkMode(dc, TRANSPARENT);
    for (Label& label : labels) {
        SelectObject(dc, label.bold && bold_ ? bold_ : normal);
        if (label.selected) {
            RECT ext = label.rect;
            DrawTextA(dc, label.text.GetString(), -1, &ext, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            RECT mark{label.rect.left - 1, label.rect.top + 1, std::min(ext.right + 1, label.rect.right),
                      label.rect.bottom - 1};
            FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        ::SetTextColor(dc, label.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : label.colour);
        DrawTextA(dc, label.text.GetString(), -1, &label.rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    EndPaint(m_hWnd, &ps);
}

void VoTreeCtrl::ContextMenuAt(POINT client)
{
    POINT screen = client;
    ClientToScreen(m_hWnd, &screen);
    if (HWND parent = GetParent(m_hWnd))
        SendMessageA(parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd),
                     MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
}

int VoTreeCtrl::FitScrollBar(size_t rows)
{
    RECT c{};
    GetClientRect(m_hWnd, &c);
    const int fit = std::max<int>(1, c.bottom / kRowHeight);
    if (static_cast<int>(rows) <= fit) {
        top_ = 0;
        if (bar_.GetSafeHwnd() && IsWindowVisible(bar_.GetSafeHwnd())) ShowWindow(bar_.GetSafeHwnd(), SW_HIDE);
        return c.right;
    }
    const RECT place{c.right - VoNCScrollBar::kWidth, 0, c.right, c.bottom};
    if (!bar_.GetSafeHwnd() && !bar_.Create(m_hWnd, place)) return c.right;
    top_ = std::clamp(top_, 0, static_cast<int>(rows) - fit);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = static_cast<int>(rows) - 1;
    info.nPage = static_cast<UINT>(fit);
    info.nPos = top_;
    bar_.SetScrollInfo(info, FALSE);
    RECT now{};
    GetWindowRect(bar_.GetSafeHwnd(), &now);
    if (now.right - now.left != place.right - place.left || now.bottom - now.top != place.bottom)
        MoveWindow(bar_.GetSafeHwnd(), place.left, place.top, place.right - place.left, place.bottom, FALSE);
    else
        SetWindowPos(bar_.GetSafeHwnd(), nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!IsWindowVisible(bar_.GetSafeHwnd())) ShowWindow(bar_.GetSafeHwnd(), SW_SHOW);
    bar_.RefreshScrollInfo();
    return c.right - VoNCScrollBar::kWidth;
}

void VoTreeCtrl::SetTopIndex(int row)
{
    const int rows = static_cast<int>(VisibleRows().size());
    RECT c{};
    GetClientRect(m_hWnd, &c);
    const int fit = std::max<int>(1, c.bottom / kRowHeight);
    const int top = std::clamp(row, 0, std::max(0, rows - fit));
    if (top == top_) return;
    top_ = top;
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT VoTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_VSCROLL: {
        RECT c{};
        GetClientRect(m_hWnd, &c);
        const int page = std::max<int>(1, c.bottom / kRowHeight);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTopIndex(top_ - 1); break;
        case SB_LINEDOWN: SetTopIndex(top_ + 1); break;
        case SB_PAGEUP: SetTopIndex(top_ - page); break;
        case SB_PAGEDOWN: SetTopIndex(top_ + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTopIndex(static_cast<short>(HIWORD(wParam))); break;
        case SB_TOP: SetTopIndex(0); break;
        case SB_BOTTOM: SetTopIndex(0x7FFF); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL: // three rows a notch
        SetTopIndex(top_ - 3 * static_cast<short>(HIWORD(wParam)) / 120);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
        SetFocus(m_hWnd);
        const POINT at = PointOf(lParam);
        HTREEITEM item = HitTest(at);
        if (!item) return 0;
        // The image column of an item with children opens and closes it.
        const std::vector<Row> rows = VisibleRows();
        const Row& row = rows[static_cast<size_t>(top_ + at.y / kRowHeight)];
        if (ItemHasChildren(item) && at.x < row.level * kIndent + 2 + kIndent) {
            Expand(item, TVE_TOGGLE);
            return 0;
        }
        if (wParam & MK_CONTROL) {
            SetItemSelected(item, !IsItemSelected(item));
            Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        } else {
            SelectItem(item);
        }
        pressed_ = item;
        pressedAt_ = at;
        SetCapture(m_hWnd);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!pressed_ || !(wParam & MK_LBUTTON)) return 0;
        const POINT at = PointOf(lParam);
        if (!dragging_on_ && std::abs(at.x - pressedAt_.x) + std::abs(at.y - pressedAt_.y) < kDragDistance) return 0;
        dragging_on_ = true;
        HTREEITEM under = HitTest(at);
        dropTarget_ = under;
        if (dragging_) dragging_(under, dropTarget_);
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONUP: {
        ReleaseCapture();
        HTREEITEM dragged = pressed_;
        const bool dropped = dragging_on_;
        HTREEITEM target = dropTarget_;
        pressed_ = dropTarget_ = nullptr;
        dragging_on_ = false;
        if (dropped) {
            DropItem(dragged, target);
            if (endDrag_) endDrag_();
        } else if (leftMenu_ && dragged) {
            ContextMenuAt(PointOf(lParam));
        }
        return 0;
    }
    case WM_RBUTTONUP:
        if (!leftMenu_) ContextMenuAt(PointOf(lParam));
        return 0;
    case WM_KEYDOWN: {
        NMTVKEYDOWN nm{};
        nm.hdr.hwndFrom = m_hWnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hWnd));
        nm.hdr.code = wParam == VK_RETURN ? NM_RETURN : TVN_KEYDOWN;
        nm.wVKey = static_cast<WORD>(wParam);
        if (HWND parent = GetParent(m_hWnd)) SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
        return Default(message, wParam, lParam);
    }
    case WM_LBUTTONDBLCLK: {
        HTREEITEM item = HitTest(PointOf(lParam));
        if (item) {
            SelectItem(item);
            if (ItemHasChildren(item)) Expand(item, TVE_TOGGLE);
        }
        NMHDR nm{};
        nm.hwndFrom = m_hWnd;
        nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hWnd));
        nm.code = NM_DBLCLK;
        if (HWND parent = GetParent(m_hWnd)) SendMessageA(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
        return 0;
    }
    default: return Default(message, wParam, lParam);
    }
}
