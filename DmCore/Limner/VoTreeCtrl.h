// VoTreeCtrl: the widget library's tree over platform/ui's "SysTreeView32".
// Bound to a dialog's tree (Subclass), it keeps the items in the control and
// draws the rows itself: on each row a left image (a tile of its sheet, or a
// picture the owner hands over), the text (bold for TVIS_BOLD, in the colour
// the owner may change) and a right image at the row's right end. The owner
// says per item which tiles these are: it is asked for a key, and the key
// is looked up in the key -> tile maps it gave (SetLeftImages,
// SetRightImages). The left key asked for starts at kNoKey.
//
// Several items may be selected at once (a click selects one, a click with
// Ctrl adds or removes one); items given to AddExclusion never join a
// selection of more than one item, so a selection of friends never takes
// their groups with it. The selection is walked in tree order.
//
// Dragging: a left-button drag of an item asks the owner, over each item
// under the cursor, which item would take the drop (the item itself unless
// the owner changes it); on release the owner is asked whether the drop is
// allowed, then the tree inserts a new last child of the target with the
// dragged item's text, tells the owner (who moves the item data over) and
// deletes the dragged item. The drag ends with the end-of-drag call.
//
// A right click (a left click in left-click menu mode) sends the parent
// WM_CONTEXTMENU with the tree and the screen point; keys go to the parent
// as TVN_KEYDOWN, Enter as NM_RETURN.
//
// The owner's calls are std::functions, so that they carry their owner.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "Limner/VoControls.h"
#include "Limner/VoNCScrollBar.h"
#include "ui/CommonControls.h"

class Pictrel;

class VoTreeCtrl : public VoControl {
public:
    static constexpr unsigned kNoKey = 0xFFFFFFFFu;
    static constexpr int kRowHeight = 17;
    static constexpr int kIndent = 16;

    using TileMap = std::map<unsigned, POINT>;
    using ImageKeyFn = std::function<void(HTREEITEM item, unsigned& key)>;
    // The picture it gives is drawn instead of the left tile and then deleted.
    using LeftImageFn = std::function<void(HTREEITEM item, Pictrel*& image)>;
    using TextColourFn = std::function<void(HTREEITEM item, COLORREF& colour)>;
    using ValidDropFn = std::function<bool(HTREEITEM target, HTREEITEM dragged)>;
    using TransferFn = std::function<void(HTREEITEM target, HTREEITEM dragged, HTREEITEM newItem)>;
    using DraggingFn = std::function<void(HTREEITEM under, HTREEITEM& dropTarget)>;
    using EndDragFn = std::function<void()>;

    using VoControl::VoControl;
    VoTreeCtrl() = default;
    ~VoTreeCtrl() override;
    VoTreeCtrl(const VoTreeCtrl&) = delete;
    VoTreeCtrl& operator=(const VoTreeCtrl&) = delete;

    // Binds the object to the tree and takes its messages.
    void Subclass(HWND tree);

    HTREEITEM InsertItem(const char* text, LPARAM data, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    void DeleteAllItems() { DeleteItem(TVI_ROOT); }
    HTREEITEM GetRootItem() const { return Next(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return Next(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return Next(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return Next(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return Next(nullptr, TVGN_CARET); }
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    int GetCount() const { return static_cast<int>(Send(TVM_GETCOUNT)); }
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const char* text);
    LPARAM GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, LPARAM data);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL Expand(HTREEITEM item, UINT code)
    {
        return static_cast<BOOL>(Send(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
    }
    // The caret item (TVN_SELCHANGED to the parent); the selection becomes it alone.
    BOOL SelectItem(HTREEITEM item);
    // Sorts the item's children (the roots for TVI_ROOT) by text without
    // regard to case, or by the comparison of their item data.
    BOOL SortChildren(HTREEITEM parent);
    BOOL SortChildrenCB(HTREEITEM parent, PFNTVCOMPARE compare, LPARAM param);

    // Multiple selection.
    void SetItemSelected(HTREEITEM item, bool selected);
    bool IsItemSelected(HTREEITEM item) const { return selected_.count(item) != 0; }
    int GetSelectedCount() const { return static_cast<int>(selected_.size()); }
    HTREEITEM GetFirstSelectedItem() const;
    HTREEITEM GetNextSelectedItem(HTREEITEM item) const;
    // The argument is kept for callers that pass one: every call clears the
    // whole selection and the caret.
    void ClearSelection(int = 0);
    void AddExclusion(HTREEITEM item) { excluded_.insert(item); }

    void SetTileId(DWORD sheet);
    DWORD GetTileId() const { return sheet_; }
    void SetLeftImages(const TileMap* tiles) { left_ = tiles; }
    void SetRightImages(const TileMap* tiles) { right_ = tiles; }
    void SetLeftImgIndexReqCB(ImageKeyFn fn) { leftKey_ = std::move(fn); }
    void SetRightImgIndexReqCB(ImageKeyFn fn) { rightKey_ = std::move(fn); }
    void SetLeftImgReqCB(LeftImageFn fn) { leftImage_ = std::move(fn); }
    void SetPrePaintTextColorCB(TextColourFn fn) { textColour_ = std::move(fn); }
    void SetValidDropTargetCB(ValidDropFn fn) { validDrop_ = std::move(fn); }
    void SetTransferItemCB(TransferFn fn) { transfer_ = std::move(fn); }
    void SetDraggingCB(DraggingFn fn) { dragging_ = std::move(fn); }
    void SetEndDragCB(EndDragFn fn) { endDrag_ = std::move(fn); }
    void SetBkColor(COLORREF colour) { background_ = colour; }
    void SetTextColor(COLORREF colour) { text_ = colour; }
    void SetLeftClickContextMenu(bool on) { leftMenu_ = on; }
    bool IsLeftClickContextMenu() const { return leftMenu_; }

    // What the rows show, as drawn: the keys the owner gives for an item.
    unsigned LeftKeyOf(HTREEITEM item) const;
    unsigned RightKeyOf(HTREEITEM item) const;
    // The item on the row at a client point, null below the last row.
    HTREEITEM HitTest(POINT client) const;
    // The row's rectangle in client coordinates; false when the item is not
    // on a shown row (a collapsed parent, or scrolled past the bottom).
    bool GetItemRect(HTREEITEM item, RECT& rect) const;
    // Scrolling: rows that do not fit bring the library's scroll bar along the
    // right edge; the wheel and the bar move the first row shown.
    int GetTopIndex() const { return top_; }
    void SetTopIndex(int row);
    const VoNCScrollBar& ScrollBar() const { return bar_; }
    // The drop of `dragged` on `target` as the end of a drag makes it: the
    // new item, or null when refused.
    HTREEITEM DropItem(HTREEITEM dragged, HTREEITEM target);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct Row {
        HTREEITEM item;
        int level;
    };
    HTREEITEM Next(HTREEITEM item, UINT code) const
    {
        return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    std::vector<Row> VisibleRows() const;
    void Walk(HTREEITEM first, std::vector<HTREEITEM>& out) const;
    void Paint();
    void ContextMenuAt(POINT client);
    void Forget(HTREEITEM item);
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC original_ = nullptr;
    DWORD sheet_ = 0xFFFFFFFFu;
    const TileMap* left_ = nullptr;
    const TileMap* right_ = nullptr;
    ImageKeyFn leftKey_, rightKey_;
    LeftImageFn leftImage_;
    TextColourFn textColour_;
    ValidDropFn validDrop_;
    TransferFn transfer_;
    DraggingFn dragging_;
    EndDragFn endDrag_;
    COLORREF background_ = GetSysColor(COLOR_WINDOW);
    COLORREF text_ = GetSysColor(COLOR_WINDOWTEXT);
    bool leftMenu_ = false;
    std::set<HTREEITEM> selected_;
    std::set<HTREEITEM> excluded_;
    // The drag: the item pressed, where, and whether it moved far enough.
    HTREEITEM pressed_ = nullptr;
    POINT pressedAt_{};
    bool dragging_on_ = false;
    HTREEITEM dropTarget_ = nullptr;
    HFONT bold_ = nullptr;
    VoNCScrollBar bar_;
    int top_ = 0; // the first row shown
    // Lays the scroll bar out for the rows; the width left for them.
    int FitScrollBar(size_t rows);
};
