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
// Combo box: a list of texts with user values and a current selection, drawn
// closed. The list is not dropped down: a click picks the next entry (after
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
#pragma once

#include "ui/Controls.h"
#include "ui/Dialog.h"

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
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;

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
constexpr LRESULT CB_ERR = -1;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_DOWN = 0x28;

// Spin button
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
