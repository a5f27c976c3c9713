// List box ("ListBox"): a column of entries, each a text and a user value,
// scrolled by the mouse wheel. Styles: LBS_NOTIFY sends LBN_SELCHANGE and
// LBN_DBLCLK to the parent (WM_COMMAND); LBS_EXTENDEDSEL selects with the
// control (toggle) and shift (range from the anchor) keys, else one entry
// at a time; LBS_OWNERDRAWVARIABLE asks the parent each entry's height
// (WM_MEASUREITEM, when added) and has the parent draw each visible entry
// (WM_DRAWITEM, ODT_LISTBOX); LBS_HASSTRINGS keeps the texts either way. A
// right-button release asks the parent for its context menu (WM_CONTEXTMENU).
#pragma once

#include "win/WindowTree.h"

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;      // wParam on/off, lParam index (-1 all)
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;     // lParam a buffer of LB_GETTEXTLEN + 1
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194; // wParam the width in pixels
constexpr UINT LB_GETSELITEMS = 0x0191; // wParam room, lParam int array; the number given
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9; // lParam (x, y); HIWORD 1 when outside every entry
constexpr LRESULT LB_ERR = -1;

// WM_HSCROLL codes (the message itself comes with ui/Trackbar.h).
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_RIGHT = 7;
// The horizontal scroll bar's height and the width of each of its arrows.
constexpr int kListBoxScrollBar = 16;

constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODA_FOCUS = 0x4;
constexpr UINT ODS_FOCUS = 0x10;

// The mouse messages' key state.
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

namespace ui {
// Registers the "ListBox" window class (once).
void RegisterListBoxClass();
} // namespace ui
