/*
 * Implements a tree view window class: each window owns a tree of items, paints the expanded part
 * as fixed-height rows and answers the TVM_ messages. Painting and mouse hits both flatten the
 * tree with Visible, so a row's index is its place on screen. Handles from callers are item
 * addresses and are checked against the set of live items before they are read. Expand and Select
 * notify the parent with WM_NOTIFY, whose handler may change the tree before the call returns. The
 * check state functions at the end work purely through messages.
 */
#include "ControlProcs.h"
#include "ui/Toolbar.h"
#include "ui/TreeViewChecks.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// An item of a tree view. Items are owned by their parent's list (the roots by
// the control); an HTREEITEM is the item's address, valid until it is deleted.
struct TreeItem {
    std::string text;
    LPARAM param = 0;
    int children = 0; // the TVIF_CHILDREN mark
    bool expanded = false;
    bool bold = false; // TVIS_BOLD: drawn by owners that draw their own rows
    UINT stateImage = 0; // 1 unticked, 2 ticked (check boxes)
    int image = 0, selectedImage = 0;
    // Null for a root. The parent owns this item through kids, so the pointer cannot outlive its
    // target.
    TreeItem* parent = nullptr;
    std::vector<std::unique_ptr<TreeItem>> kids;
};

namespace {

constexpr int kRow = 17;
constexpr int kIndent = 16;

struct TreeState {
    std::vector<std::unique_ptr<TreeItem>> roots;
    // Insert adds to it and Forget removes from it; it must match the tree exactly, since Valid
    // trusts nothing else.
    std::unordered_set<const TreeItem*> live; // every item, so that a handle is checked at once
    // Null or a live item; deletion clears it before the item is freed.
    TreeItem* selected = nullptr;
    // The font and image list are borrowed: they are stored as given and not destroyed here.
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
};

constexpr int kBox = 16; // the check box's column

bool HasCheckBoxes(HWND h) { return (GetWindowLongPtrA(h, GWL_STYLE) & TVS_CHECKBOXES) != 0; }

// Where an item's check box, image and text start on its row.
struct RowLayout {
    int box, image, text;
};
// The first indent step of a row holds the expand box, and the rest follows it. At level 1 with
// check boxes and 16-pixel images, box is 32, image 48 and text 48 + 18 + 2 = 68; with neither,
// box and image are both 32 and text is 34. Paint and the mouse handler share this, so what is
// drawn is what is hit.
RowLayout Layout(HWND h, const TreeState& s, int level)
{
    RowLayout r;
    r.box = level * kIndent + kIndent;
    r.image = r.box + (HasCheckBoxes(h) ? kBox : 0);
    int w = 0, hh = 0;
    r.text = r.image + (s.images && ImageList_GetIconSize(s.images, &w, &hh) ? w + 2 : 0) + 2;
    return r;
}

// Each control's items live on its window's thread; the lock guards the map
// and is never held while the parent is told.
std::mutex g_lock;
std::unordered_map<HWND, std::unique_ptr<TreeState>>& States()
{
    static std::unordered_map<HWND, std::unique_ptr<TreeState>> map;
    return map;
}

// Creates the state on first use. g_lock is not recursive, so this must not be called with it
// held. The returned reference survives later insertions in the map, as each state is its own heap
// object.
TreeState& StateOf(HWND h)
{
    std::lock_guard lk(g_lock);
    auto& p = States()[h];
    if (!p) p = std::make_unique<TreeState>();
    return *p;
}

HFONT FontOr(HFONT f) { return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The list that owns the item, so erasing the entry there destroys the item and its whole subtree.
std::vector<std::unique_ptr<TreeItem>>& Siblings(TreeState& s, TreeItem* item)
{
    return item->parent ? item->parent->kids : s.roots;
}

// Searches the whole subtree by address and does not read the item it looks for, so a null item
// simply gives false.
bool Contains(const std::vector<std::unique_ptr<TreeItem>>& list, const TreeItem* item)
{
    for (const auto& p : list)
        if (p.get() == item || Contains(p->kids, item)) return true;
    return false;
}

// Compares addresses without reading through the handle, so it can be asked about an item that has
// already been deleted.
bool Valid(TreeState& s, const TreeItem* item) { return item && s.live.count(item) != 0; }

// Must run before the item is freed, because it walks the kids to drop the whole subtree from the
// live set.
void Forget(TreeState& s, const TreeItem* item)
{
    s.live.erase(item);
    for (const auto& k : item->kids) Forget(s, k.get());
}

// The mark lets an item show its expand box before it has kids, so the parent can insert them when
// told of the expansion. A negative mark counts as none.
bool MayHaveChildren(const TreeItem& i) { return !i.kids.empty() || i.children > 0; }

struct VisibleRow {
    TreeItem* item;
    int level;
};

// Lists parents before their kids, in display order. Kids of a closed item are skipped, but keep
// their own expanded flags for when it opens again.
void Visible(std::vector<std::unique_ptr<TreeItem>>& list, int level, std::vector<VisibleRow>& out)
{
    for (auto& p : list) {
        out.push_back({p.get(), level});
        if (p->expanded) Visible(p->kids, level + 1, out);
    }
}

void CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return;
    // One byte is kept for the terminator: a size of 4 copies at most 3 characters, and a size of
    // 1 yields an empty string.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void Describe(const TreeItem* item, TVITEMA& out)
{
    out.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
    out.hItem = const_cast<TreeItem*>(item);
    if (!item) return;
    out.lParam = item->param;
    out.cChildren = MayHaveChildren(*item) ? 1 : 0;
    out.state = (item->expanded ? TVIS_EXPANDED : 0) | (item->bold ? TVIS_BOLD : 0) |
                INDEXTOSTATEIMAGEMASK(item->stateImage);
}

// Returns the parent's answer. Without a parent it is 0, which Expand reads as consent.
LRESULT Tell(HWND h, NMTREEVIEWA& nm)
{
    HWND parent = GetParent(h);
    if (!parent) return 0;
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    return SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Returns true when the item ends up in the wanted state, including when it was there already, in
// which case nobody is notified. A nonzero answer to TVN_ITEMEXPANDING refuses the change. The
// codes are compared whole, so a code combined with extra flags is rejected.
bool Expand(HWND h, TreeItem* item, UINT how)
{
    TreeState& s = StateOf(h);
    if (!Valid(s, item)) return false;
    const bool open = how == TVE_EXPAND || (how == TVE_TOGGLE && !item->expanded);
    if (how != TVE_EXPAND && how != TVE_COLLAPSE && how != TVE_TOGGLE) return false;
    if (open == item->expanded) return true;
    NMTREEVIEWA nm;
    nm.hdr.code = TVN_ITEMEXPANDINGA;
    nm.action = open ? TVE_EXPAND : TVE_COLLAPSE;
    Describe(item, nm.itemNew);
    if (Tell(h, nm) != 0) return false;
    if (!Valid(s, item)) return false; // the parent deleted it meanwhile
    item->expanded = open;
    // A closed item whose selected descendant is hidden takes the selection.
    if (!open && s.selected && s.selected != item && Contains(item->kids, s.selected)) s.selected = item;
    InvalidateRect(h, nullptr, TRUE);
    nm.hdr.code = TVN_ITEMEXPANDEDA;
    // Described again so that the second notification carries the new expanded state and any kids
    // the parent added during the first.
    Describe(item, nm.itemNew);
    Tell(h, nm);
    return true;
}

// A null item clears the selection. A stale handle or the item already selected returns with no
// notification.
void Select(HWND h, TreeItem* item, UINT action)
{
    TreeState& s = StateOf(h);
    if (item && !Valid(s, item)) return;
    if (s.selected == item) return;
    NMTREEVIEWA nm;
    nm.hdr.code = TVN_SELCHANGEDA;
    nm.action = action;
    // The old item has to be described before the pointer moves on.
    Describe(s.selected, nm.itemOld);
    s.selected = item;
    Describe(item, nm.itemNew);
    InvalidateRect(h, nullptr, TRUE);
    // Sent after the state is stored, so a handler asking for TVGN_CARET gets the new item.
    Tell(h, nm);
}

void Paint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    TreeState& s = StateOf(h);
    SelectObject(dc, FontOr(s.font));
    SetBkMode(dc, TRANSPARENT);
    std::vector<VisibleRow> rows;
    Visible(s.roots, 0, rows);
    int y = 0;
    for (const VisibleRow& row : rows) {
        // Rows start at the top of the client area, so everything from the first row below its
        // bottom is out of sight.
        if (y >= c.bottom) break;
        const int x = row.level * kIndent;
        if (MayHaveChildren(*row.item)) { // the 9-pixel box with its sign
            RECT box{x + 3, y + 4, x + 12, y + 13};
            FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
            RECT bar{x + 5, y + 8, x + 10, y + 9};
            FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
            // The bar alone is a minus; the stem crosses it to make a plus on a closed item.
            if (!row.item->expanded) {
                RECT stem{x + 7, y + 6, x + 8, y + 11};
                FillRect(dc, &stem, GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        const RowLayout at = Layout(h, s, row.level);
        RECT text{at.text, y, c.right, y + kRow};
        // DT_CALCRECT rewrites its rectangle to the text's extent, so it gets a copy; the original
        // keeps the full row height that DT_VCENTER needs.
        RECT ext = text;
        DrawTextA(dc, row.item->text.c_str(), -1, &ext, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        const bool selected = row.item == s.selected;
        if (selected) {
            const bool fullRow = (GetWindowLongPtrA(h, GWL_STYLE) & TVS_FULLROWSELECT) != 0;
            // Without the full-row style the highlight hugs the text with 2 pixels on each side,
            // cut at the client's edge.
            RECT back{fullRow ? 0 : text.left - 2, y, fullRow ? c.right : std::min<LONG>(ext.right + 2, c.right),
                      y + kRow};
            FillRect(dc, &back, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        if (HasCheckBoxes(h)) { // a 13-pixel box, ticked with a 7-pixel mark
            RECT box{at.box + 1, y + 2, at.box + 14, y + 15};
            FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWTEXT));
            if (row.item->stateImage == 2) {
                for (int i = 0; i < 7; ++i) {
                    const int mx = box.left + 3 + i;
                    // Going right, the top offsets are 5, 6, 7, 8, 7, 6, 5: down for the short
                    // arm, then up for the long one.
                    const int my = box.top + (i < 3 ? 5 + i : 9 - (i - 2));
                    RECT tick{mx, my, mx + 1, my + 3};
                    FillRect(dc, &tick, GetSysColorBrush(COLOR_WINDOWTEXT));
                }
            }
        }
        if (s.images) {
            const int index = selected ? row.item->selectedImage : row.item->image;
            ImageList_Draw(s.images, index, dc, at.image, y, 0);
        }
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawTextA(dc, row.item->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        y += kRow;
    }
    EndPaint(h, &ps);
}

// A null parent or TVI_ROOT inserts among the roots; a parent that is not live inserts nothing and
// returns null. Fields are read only where the mask names them, and the others keep their
// defaults.
TreeItem* Insert(TreeState& s, const TVINSERTSTRUCTA& in)
{
    TreeItem* parent = (in.hParent == TVI_ROOT || !in.hParent) ? nullptr : in.hParent;
    if (parent && !Valid(s, parent)) return nullptr;
    auto& list = parent ? parent->kids : s.roots;
    auto item = std::make_unique<TreeItem>();
    item->parent = parent;
    if ((in.item.mask & TVIF_TEXT) && in.item.pszText) item->text = in.item.pszText;
    if (in.item.mask & TVIF_PARAM) item->param = in.item.lParam;
    if (in.item.mask & TVIF_CHILDREN) item->children = in.item.cChildren;
    if (in.item.mask & TVIF_IMAGE) item->image = in.item.iImage;
    if (in.item.mask & TVIF_SELECTEDIMAGE) item->selectedImage = in.item.iSelectedImage;
    if ((in.item.mask & TVIF_STATE) && (in.item.stateMask & TVIS_STATEIMAGEMASK))
        item->stateImage = (in.item.state & TVIS_STATEIMAGEMASK) >> 12;
    TreeItem* raw = item.get();
    // The end is the default, so TVI_LAST, null and a sibling that is not in this list all append.
    auto at = list.end();
    if (in.hInsertAfter == TVI_FIRST) at = list.begin();
    else if (in.hInsertAfter && in.hInsertAfter != TVI_LAST) {
        for (auto i = list.begin(); i != list.end(); ++i)
            if (i->get() == in.hInsertAfter) at = i + 1;
    }
    list.insert(at, std::move(item));
    // Registered through the raw pointer, because the unique_ptr has been moved into the list by
    // now.
    s.live.insert(raw);
    return raw;
}

// Counts items at every depth, including those hidden under closed parents.
int Count(const std::vector<std::unique_ptr<TreeItem>>& list)
{
    int n = 0;
    for (const auto& p : list) n += 1 + Count(p->kids);
    return n;
}

} // namespace

namespace ui::detail {

LRESULT TreeViewProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_SETFONT:
        StateOf(h).font = reinterpret_cast<HFONT>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FontOr(StateOf(h).font));
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: {
        std::lock_guard lk(g_lock);
        States().erase(h);
        return 0;
    }
    case WM_PAINT: Paint(h); return 0;
    case TVM_INSERTITEMA: {
        auto* in = reinterpret_cast<const TVINSERTSTRUCTA*>(lp);
        if (!in) return 0;
        TreeItem* item = Insert(StateOf(h), *in);
        // Image 0 means no check state, so a new item in a control with check boxes starts
        // unticked unless the caller gave an image.
        if (item && HasCheckBoxes(h) && item->stateImage == 0) item->stateImage = 1;
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(item);
    }
    case TVM_DELETEITEM: {
        TreeState& s = StateOf(h);
        auto* item = reinterpret_cast<TreeItem*>(lp);
        // Null and TVI_ROOT both mean the whole tree.
        if (!item || item == TVI_ROOT) {
            s.roots.clear();
            s.live.clear();
            s.selected = nullptr;
        } else {
            if (!Valid(s, item)) return FALSE;
            if (s.selected == item || Contains(item->kids, s.selected)) s.selected = nullptr;
            // The order matters: Forget reads the kids and Siblings reads the parent, so the erase
            // that frees the item comes last.
            Forget(s, item);
            auto& list = Siblings(s, item);
            list.erase(std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; }));
        }
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TVM_EXPAND: return Expand(h, reinterpret_cast<TreeItem*>(lp), static_cast<UINT>(wp)) ? TRUE : FALSE;
    case TVM_GETCOUNT: return Count(StateOf(h).roots);
    case TVM_SETIMAGELIST: {
        if (wp != TVSIL_NORMAL) return 0;
        TreeState& s = StateOf(h);
        HIMAGELIST old = s.images;
        s.images = reinterpret_cast<HIMAGELIST>(lp);
        InvalidateRect(h, nullptr, TRUE);
        // The previous list goes back to the caller, as the control does not own it.
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST: return wp == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(StateOf(h).images) : 0;
    case TVM_GETNEXTITEM: {
        TreeState& s = StateOf(h);
        auto* item = reinterpret_cast<TreeItem*>(lp);
        // The root and the caret need no starting item, so they are answered before the handle is
        // checked.
        switch (wp) {
        case TVGN_ROOT: return s.roots.empty() ? 0 : reinterpret_cast<LRESULT>(s.roots.front().get());
        case TVGN_CARET: return reinterpret_cast<LRESULT>(s.selected);
        default: break;
        }
        if (!Valid(s, item)) return 0;
        if (wp == TVGN_PARENT) return reinterpret_cast<LRESULT>(item->parent);
        if (wp == TVGN_CHILD) return item->kids.empty() ? 0 : reinterpret_cast<LRESULT>(item->kids.front().get());
        auto& list = Siblings(s, item);
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() != item) continue;
            if (wp == TVGN_NEXT) return i + 1 < list.size() ? reinterpret_cast<LRESULT>(list[i + 1].get()) : 0;
            if (wp == TVGN_PREVIOUS) return i > 0 ? reinterpret_cast<LRESULT>(list[i - 1].get()) : 0;
        }
        return 0;
    }
    case TVM_SORTCHILDRENCB: {
        auto* sort = reinterpret_cast<const TVSORTCB*>(lp);
        TreeState& s = StateOf(h);
        if (!sort || !sort->lpfnCompare) return FALSE;
        const bool roots = !sort->hParent || sort->hParent == TVI_ROOT;
        if (!roots && !Valid(s, sort->hParent)) return FALSE;
        auto& list = roots ? s.roots : sort->hParent->kids;
        // Sorts the direct children only, comparing their params. Equal items keep their order,
        // and handles stay valid because only the owning pointers move, not the items.
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
            return sort->lpfnCompare(a->param, b->param, sort->lParam) < 0;
        });
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TVM_SELECTITEM:
        if (wp != TVGN_CARET) return FALSE;
        Select(h, reinterpret_cast<TreeItem*>(lp), TVC_UNKNOWN);
        return TRUE;
    case TVM_GETITEMA:
    case TVM_SETITEMA: {
        auto* it = reinterpret_cast<TVITEMA*>(lp);
        TreeState& s = StateOf(h);
        if (!it || !Valid(s, it->hItem)) return FALSE;
        TreeItem* item = it->hItem;
        if (m == TVM_SETITEMA) {
            if (it->mask & TVIF_TEXT) item->text = it->pszText ? it->pszText : "";
            if (it->mask & TVIF_PARAM) item->param = it->lParam;
            if (it->mask & TVIF_CHILDREN) item->children = it->cChildren;
            if (it->mask & TVIF_IMAGE) item->image = it->iImage;
            if (it->mask & TVIF_SELECTEDIMAGE) item->selectedImage = it->iSelectedImage;
            if ((it->mask & TVIF_STATE) && (it->stateMask & TVIS_STATEIMAGEMASK))
                item->stateImage = (it->state & TVIS_STATEIMAGEMASK) >> 12;
            if ((it->mask & TVIF_STATE) && (it->stateMask & TVIS_BOLD)) item->bold = (it->state & TVIS_BOLD) != 0;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        if (it->mask & TVIF_IMAGE) it->iImage = item->image;
        if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = item->selectedImage;
        if (it->mask & TVIF_TEXT) CopyOut(item->text, it->pszText, it->cchTextMax);
        if (it->mask & TVIF_PARAM) it->lParam = item->param;
        // Reports whether the item may have children, which can differ from the stored mark once
        // kids are inserted.
        if (it->mask & TVIF_CHILDREN) it->cChildren = MayHaveChildren(*item) ? 1 : 0;
        if (it->mask & TVIF_STATE)
            it->state = ((item->expanded ? TVIS_EXPANDED : 0) | (item == s.selected ? TVIS_SELECTED : 0) |
                         (item->bold ? TVIS_BOLD : 0) |
                         INDEXTOSTATEIMAGEMASK(item->stateImage)) &
                        (it->stateMask ? it->stateMask : ~0u);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(h);
        const int x = static_cast<short>(LOWORD(static_cast<uintptr_t>(lp)));
        const int y = static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)));
        std::vector<VisibleRow> rows;
        Visible(StateOf(h).roots, 0, rows);
        const int index = y / kRow;
        // The sign needs its own test because division truncates toward zero: y = -5 gives index
        // 0, not -1. For y = 40 the index is 2.
        if (y < 0 || index >= static_cast<int>(rows.size())) return 0;
        const VisibleRow row = rows[static_cast<size_t>(index)];
        const int left = row.level * kIndent;
        // The whole indent column toggles, not just the 9-pixel box drawn in it.
        if (x >= left && x < left + kIndent && MayHaveChildren(*row.item)) {
            Expand(h, row.item, TVE_TOGGLE);
            return 0;
        }
        if (x < left) return 0;
        const RowLayout at = Layout(h, StateOf(h), row.level);
        if (HasCheckBoxes(h) && x >= at.box && x < at.box + kBox) {
            // Anything but ticked becomes ticked. The click then goes on to select the row as
            // well.
            row.item->stateImage = row.item->stateImage == 2 ? 1 : 2;
            InvalidateRect(h, nullptr, TRUE);
        }
        Select(h, row.item, TVC_BYMOUSE);
        // The parent may have deleted the item while Select notified it; Expand checks the handle
        // before reading it.
        if (m == WM_LBUTTONDBLCLK) Expand(h, row.item, TVE_TOGGLE);
        return 0;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace ui::detail

// Gives TRUE for state image 2, FALSE for any other image, and -1 when the control refuses the
// handle. Since -1 is nonzero, a plain truth test would take an unknown item for a ticked one.
BOOL TreeView_GetCheckState(HWND tree, HTREEITEM item)
{
    TVITEMA it;
    it.mask = TVIF_STATE;
    it.hItem = item;
    it.stateMask = TVIS_STATEIMAGEMASK;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return -1;
    return ((it.state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
}

// The state mask names only the image bits, so bold is left alone. Ticked is image 2, sent as
// 0x2000. Returns FALSE when the handle is not a live item.
BOOL TreeView_SetCheckState(HWND tree, HTREEITEM item, BOOL checked)
{
    TVITEMA it;
    it.mask = TVIF_STATE;
    it.hItem = item;
    it.stateMask = TVIS_STATEIMAGEMASK;
    it.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    return static_cast<BOOL>(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}
