// The common controls the client's windows use, as window classes of the
// window tree: the list view ("SysListView32", report view), the combo box
// ("ComboBox", drop-down list) and the spin button ("msctls_updown32").
// ui::RegisterControlClasses registers them with the standard controls.
//
// List view: columns with a header row, rows of texts (one per column) each
// with a user value (LVITEMA::lParam); a click on the header sends WM_NOTIFY
// LVN_COLUMNCLICK (NMLISTVIEW, iSubItem the column) to the parent, a click on
// a row selects it alone and sends LVN_ITEMCHANGED. LVM_SORTITEMS orders the
// rows by the caller's comparison of their user values (a stable sort).
//
// Check boxes (LVM_SETEXTENDEDLISTVIEWSTYLE with LVS_EX_CHECKBOXES): each row
// carries a state image index, 1 unchecked and 2 checked, set and read with
// LVIS_STATEIMAGEMASK (ListView_SetCheckState, ListView_GetCheckState). The
// box is drawn at the row's start only while the style is on; a click on it
// turns the index over and sends LVN_ITEMCHANGED (uChanged LVIF_STATE, old and
// new state with the state image bits). Turning the style on gives the rows
// that have no state image the unchecked one; turning it off keeps the
// indices, so that check states set meanwhile survive (our choice: Windows
// leaves this to the control's version). A click on a row also makes it the
// focused row (LVIS_FOCUSED); LVN_ITEMCHANGED then carries both bits.
// LVS_NOCOLUMNHEADER hides the header row. A small-icon image list
// (LVM_SETIMAGELIST, LVSIL_SMALL, ui/Toolbar.h) reserves 16 pixels before the
// text, where each row's image (LVIF_IMAGE) is drawn.
//
// Icon view (the style's LVS_TYPEMASK bits 0, LVS_ICON): items in a grid of
// cells kListIconCellWidth by kListIconCellHeight, left to right then down,
// each its normal image (LVSIL_NORMAL, 32 by 32) centred at the cell's top
// with its text below, centred on at most two lines. A state image list
// (LVSIL_STATE) draws the item's state image (index 1 and up, LVIS_STATEIMAGEMASK)
// left of the icon, or before the text in report view; its overlay (index 1
// to 15, LVIS_OVERLAYMASK, ImageList_SetOverlayImage) is drawn over the icon.
// With LVS_EX_SUBITEMIMAGES a report cell's image (LVIF_IMAGE with iSubItem)
// is drawn before its text. The style may change at any time; the list
// paints in the new view.
//
// Custom draw: every paint asks the parent NM_CUSTOMDRAW (NMLVCUSTOMDRAW)
// with CDDS_PREPAINT; an answer with CDRF_NOTIFYITEMDRAW asks again before
// each item (CDDS_ITEMPREPAINT, dwItemSpec the index, lItemlParam the item's
// value, rc its bounds): clrText sets its text colour, CDRF_SKIPDEFAULT
// leaves it undrawn, CDRF_NOTIFYPOSTPAINT tells the parent once the item is
// drawn (CDDS_ITEMPOSTPAINT) so that it may draw into the cells
// (LVM_GETSUBITEMRECT). The hdc is the paint's.
//
// Notifications (NMITEMACTIVATE): NM_CLICK after a left click (iItem -1 off
// the items), NM_DBLCLK after a double click, NM_RCLICK after a right click
// (which selects the item under it first), ptAction in client pixels. With
// LVS_EX_INFOTIP the mouse resting on an item asks the parent for its tip
// (LVN_GETINFOTIPA, pszText a buffer of cchTextMax bytes), shown by the
// list's tool-tip control. LVM_FINDITEMA with LVFI_PARAM finds the first item
// of a value through an index, in constant time between changes of order.
// WM_SETREDRAW FALSE stops painting until WM_SETREDRAW TRUE, which repaints.
// Text callback: a row inserted (or a cell set) with the text
// LPSTR_TEXTCALLBACKA keeps no texts: each time a cell of it is drawn or read
// the parent is sent LVN_GETDISPINFOA (NMLVDISPINFOA, item.lParam the row's
// value, iSubItem the column, pszText a buffer of cchTextMax bytes: the
// reader's size, kListTextMax for drawing) and the answer, cut to the buffer
// and terminated, is the text. Every cell of such a row asks (our choice);
// a plain text set for column 0 ends the asking.
//
// Combo box: a list of texts with user values and a current selection, drawn
// closed: its window is at most 21 pixels tall (a taller height asked for
// counts the list, which is never dropped). The list is not dropped down: a click picks the next entry (after
// the last, the first again), the Down key picks
// the next one and Up the one before, each sending CBN_SELCHANGE; CB_SETCURSEL
// picks without telling. CBS_SORT keeps added entries in order, letter case
// aside. The editable kind (CBS_DROPDOWN) has an edit field (id 1001) over its
// text area, 21 pixels tall whatever the template says: the box's window text
// is the field's text both ways, typing sends CBN_EDITCHANGE, a change of the
// selection puts the picked entry into the field, the focus goes to the field,
// and CB_LIMITTEXT/CB_SETEDITSEL/CB_GETEDITSEL reach it. Owner-drawn item
// styles draw the entries' texts as the plain kind does.
//
// Spin button: a position in a range (UDM_SETRANGE32, 0..100 at first); a
// click on its upper half steps up, on its lower half down, the position
// kept in the range. Each step writes the position into the buddy window's
// text (when one is set) and sends WM_VSCROLL (SB_THUMBPOSITION with the
// position in the high word, lParam the spin button) to the parent.
// Before each step the parent is sent WM_NOTIFY UDN_DELTAPOS (NMUPDOWN: the
// position and the change, +1 toward the range's high end, which for a range
// set high below low is the lower number); a non-zero answer stops the step.
// It is sent at the ends of the range too, so that a control without a buddy
// serves as a pair of arrows.
#pragma once

#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Toolbar.h"

// List view
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;
constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETCOLUMNA = LVM_FIRST + 25;
constexpr UINT LVM_SETCOLUMNA = LVM_FIRST + 26;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
// LVM_SETCOLUMNWIDTH's measured widths: the widest cell, or the widest of
// the cells and the header.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVIF_IMAGE = 0x2;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) { return index << 12; }
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_STATE = 2;
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
constexpr UINT INDEXTOOVERLAYMASK(UINT index) { return index << 8; }
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x00000002;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x00000040;
constexpr DWORD LVS_EX_INFOTIP = 0x00000400;
constexpr DWORD LVS_EX_UNDERLINEHOT = 0x00000800;
constexpr UINT LVM_FINDITEMA = LVM_FIRST + 13;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
constexpr UINT LVM_GETTOOLTIPS = LVM_FIRST + 78;
constexpr UINT LVFI_PARAM = 0x0001;
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int kListIconCellWidth = 76;
constexpr int kListIconCellHeight = 72;
constexpr int kListRowHeight = 17;

constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT NM_FIRST = 0;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
constexpr LRESULT CDRF_NEWFONT = 0x00000002;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

constexpr UINT LVIF_TEXT = 0x1;
constexpr UINT LVIF_STATE = 0x8;
constexpr UINT LVIF_PARAM = 0x4;
constexpr UINT LVCF_FMT = 0x1;
constexpr UINT LVCF_WIDTH = 0x2;
constexpr UINT LVCF_TEXT = 0x4;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVNI_ALL = 0x0;
constexpr UINT LVNI_SELECTED = 0x2;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_GETINFOTIPA = LVN_FIRST - 57;
constexpr UINT LVN_GETDISPINFOA = LVN_FIRST - 50;
constexpr int kListTextMax = 260;

struct LVCOLUMNA {
    UINT mask = 0;
    int fmt = 0;
    int cx = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};

struct LVITEMA {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};

struct NMLVDISPINFOA {
    NMHDR hdr;
    LVITEMA item;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};

struct LVFINDINFOA {
    UINT flags = 0;
    LPCSTR psz = nullptr;
    LPARAM lParam = 0;
    POINT pt;
    UINT vkDirection = 0;
};

struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};
constexpr UINT LVHT_NOWHERE = 0x1;
constexpr UINT LVHT_ONITEM = 0xE;

struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};

struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    HDC hdc = nullptr;
    RECT rc;
    DWORD_PTR dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};

struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = CLR_DEFAULT;
    COLORREF clrTextBk = CLR_DEFAULT;
    int iSubItem = 0;
};

struct NMLVGETINFOTIPA {
    NMHDR hdr;
    DWORD dwFlags = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iItem = -1;
    int iSubItem = 0;
    LPARAM lParam = 0;
};

void ListView_SetCheckState(HWND list, int item, BOOL checked);
BOOL ListView_GetCheckState(HWND list, int item);

using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sortParam);

// Combo box
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr LRESULT CB_ERR = -1;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_PRIOR = 0x21; // Page Up
constexpr UINT VK_NEXT = 0x22;  // Page Down
constexpr UINT VK_F4 = 0x73;

// Spin button
constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr WORD SB_THUMBPOSITION = 4;

namespace ui {
// Registered by RegisterControlClasses.
void RegisterCommonControlClasses();
} // namespace ui

// Tab control ("SysTabControl32"): a row of tabs along its top, each with a
// text and a user value, one of them current. A click on another tab asks the
// parent first (WM_NOTIFY TCN_SELCHANGING; a non-zero answer keeps the current
// tab), then makes it current and sends TCN_SELCHANGE. TCM_SETCURSEL changes
// the tab without telling. TCM_ADJUSTRECT (wParam FALSE) turns the control's
// rectangle into the display area below the tabs. Only the tabs and the
// area's frame are painted; the area itself shows the parent's background.
// Clicks below the tabs go to what stands there. TCS_TOOLTIPS is taken; the
// tabs show their whole texts, so there is nothing for a tip to add.
constexpr DWORD TCS_TOOLTIPS = 0x4000;
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_GETITEMA = TCM_FIRST + 5;
constexpr UINT TCM_SETITEMA = TCM_FIRST + 6;
constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCIF_TEXT = 0x1;
constexpr UINT TCIF_PARAM = 0x8;
constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

struct TCITEMA {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};

// Tree view ("SysTreeView32"): items in a tree, each with a text, a user value
// and a "has children" mark (TVIF_CHILDREN: 1 shows the expand button before
// the item has children, so that the owner can fill them on demand). Items
// are drawn indented 16 pixels a level, 17 pixels a row, with a box holding
// "+" or "-" before an item that has or may have children. A click on the box
// (or a double click on the item, or TVM_EXPAND) asks the parent first
// (TVN_ITEMEXPANDINGA; non-zero keeps it as it is), then opens or closes the
// item and sends TVN_ITEMEXPANDEDA; a click on an item selects it and sends
// TVN_SELCHANGEDA (action TVC_BYMOUSE; TVM_SELECTITEM sends it with
// TVC_UNKNOWN). Deleting an item deletes its children.
struct TreeItem;
using HTREEITEM = TreeItem*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_INSERTITEMA = TV_FIRST + 0;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETITEMA = TV_FIRST + 12;
constexpr UINT TVM_SETITEMA = TV_FIRST + 13;
// Sorts the children of hParent (the roots for TVI_ROOT or null) with the
// caller's comparison of their user values; stable; not recursive.
constexpr UINT TVM_SORTCHILDRENCB = TV_FIRST + 21;
constexpr UINT TVIF_TEXT = 0x1;
constexpr UINT TVIF_PARAM = 0x4;
constexpr UINT TVIF_STATE = 0x8;
constexpr UINT TVIF_CHILDREN = 0x40;
constexpr UINT TVIS_SELECTED = 0x2;
constexpr UINT TVIS_BOLD = 0x10;
constexpr UINT TVIS_EXPANDED = 0x20;
constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_CARET = 0x9;
constexpr UINT TVE_COLLAPSE = 0x1;
constexpr UINT TVE_EXPAND = 0x2;
constexpr UINT TVE_TOGGLE = 0x3;
constexpr UINT TVC_UNKNOWN = 0x0;
constexpr UINT TVC_BYMOUSE = 0x1;
constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_SELCHANGEDA = TVN_FIRST - 2;
constexpr UINT TVN_ITEMEXPANDINGA = TVN_FIRST - 5;
constexpr UINT TVN_ITEMEXPANDEDA = TVN_FIRST - 6;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr DWORD TVS_HASBUTTONS = 0x1;
constexpr DWORD TVS_HASLINES = 0x2;
constexpr DWORD TVS_LINESATROOT = 0x4;
constexpr DWORD TVS_SHOWSELALWAYS = 0x20;

struct TVITEMA {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCTA {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEMA item;
};

using PFNTVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sortParam);
struct TVSORTCB {
    HTREEITEM hParent = nullptr;
    PFNTVCOMPARE lpfnCompare = nullptr;
    LPARAM lParam = 0;
};

// A key pressed in a tree (TVN_KEYDOWN).
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};

struct NMTREEVIEWA {
    NMHDR hdr;
    UINT action = 0;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
};
