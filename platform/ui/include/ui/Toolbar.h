// Image lists and the toolbar control ("ToolbarWindow32").
//
// An image list holds equal-sized images with a transparent colour
// (ILC_MASK: the mask colour given when a strip is added; without ILC_MASK
// every pixel is drawn). A strip wider than one image adds one image per
// image width, left to right.
//
// Toolbar: a row of buttons, each with a command, an image (index into the
// normal, hot and disabled image lists), a text (an index into the strings
// added with TB_ADDSTRINGA, or a text pointer) and a state. Layout, the one
// choice of this layer: buttons are placed left to right from (0, 0); a
// button is the image plus 7 by 6 pixels, with the text beside the image
// under TBSTYLE_LIST (or below it otherwise), 3 pixels between image and
// text; a separator is 8 pixels wide; TB_SETBUTTONSIZE sets the least size.
// Drawing: flat (TBSTYLE_FLAT) buttons show an edge only when hot (raised)
// or pressed or checked (sunken); a disabled button uses the disabled list
// (the normal image when it has none) and gray text; a hot button the hot
// list. A BTNS_DROPDOWN button with TBSTYLE_EX_DRAWDDARROWS has an arrow
// part of 12 pixels on its right.
//
// A click (press and release over the same enabled button) sends WM_COMMAND
// (the command, BN_CLICKED, the toolbar) to the parent; a BTNS_CHECK button
// toggles first. A press on a drop-down button (on its arrow part when
// arrows are drawn) sends WM_NOTIFY TBN_DROPDOWN (NMTOOLBARA, iItem the
// command) to the parent instead. With TBSTYLE_TOOLTIPS the toolbar makes a
// tool-tip control (TB_GETTOOLTIPS) with one tool per button whose id is the
// command, and passes its TTN_NEEDTEXTA on to the parent.
#pragma once

#include "gdi/Gdi.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/ToolTip.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// The index of the first image added, -1 on failure (no list, no bitmap, a
// bitmap narrower than one image).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP strip, COLORREF mask);
// Adds an icon's image; icons are tokens without pictures in this layer, so
// the image is transparent. -1 for no list or no icon.
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
// Removes one image, or all with -1.
BOOL ImageList_Remove(HIMAGELIST list, int index);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// Makes image `image` overlay `overlay` (1 to 15); ImageList_Draw with
// INDEXTOOVERLAYMASK(overlay) in its style draws it over the image.
constexpr UINT ILD_OVERLAYMASK = 0x0F00;
BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay);

// Toolbar styles
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NODIVIDER = 0x0040;
constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x0001;

// Button styles and states
constexpr BYTE BTNS_BUTTON = 0x00;
constexpr BYTE BTNS_SEP = 0x01;
constexpr BYTE BTNS_CHECK = 0x02;
constexpr BYTE BTNS_DROPDOWN = 0x08;
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;

struct TBBUTTON {
    int iBitmap = 0;
    int idCommand = 0;
    BYTE fsState = 0;
    BYTE fsStyle = 0;
    DWORD_PTR dwData = 0;
    INT_PTR iString = -1; // a string index, or a text pointer; -1 none
};

struct NMTOOLBARA {
    NMHDR hdr;
    int iItem = 0;
    TBBUTTON tbButton;
    int cchText = 0;
    LPSTR pszText = nullptr;
    RECT rcButton;
};

constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_SETSTATE = WM_USER + 17;
constexpr UINT TB_GETSTATE = WM_USER + 18;
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
constexpr UINT TB_GETBUTTON = WM_USER + 23;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
constexpr UINT TB_AUTOSIZE = WM_USER + 33;
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;
constexpr UINT TB_GETTOOLTIPS = WM_USER + 35;
constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
constexpr UINT TB_SETHOTIMAGELIST = WM_USER + 52;
constexpr UINT TB_SETDISABLEDIMAGELIST = WM_USER + 54;
constexpr UINT TB_SETEXTENDEDSTYLE = WM_USER + 84;
constexpr UINT TB_GETEXTENDEDSTYLE = WM_USER + 85;
constexpr UINT TB_ADDBUTTONSA = WM_USER + 20;
constexpr UINT TB_INSERTBUTTONA = WM_USER + 21;
constexpr UINT TB_ADDSTRINGA = WM_USER + 28;
constexpr UINT TBN_FIRST = static_cast<UINT>(-700);
constexpr UINT TBN_DROPDOWN = TBN_FIRST - 10;
constexpr LRESULT TBDDRET_DEFAULT = 0;

namespace ui {
// Registered by RegisterControlClasses.
void RegisterToolbarClass();
} // namespace ui
