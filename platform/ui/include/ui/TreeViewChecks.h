// The tree view's check boxes, item images and full-row selection
// ("SysTreeView32", ui/CommonControls.h).
//
// TVS_CHECKBOXES gives every item a 13-pixel check box before its image and
// text (state image 1 unticked, 2 ticked, in TVIS_STATEIMAGEMASK); a click on
// the box flips it. A normal image list (TVM_SETIMAGELIST, TVSIL_NORMAL) puts
// each item's image (TVIF_IMAGE, or TVIF_SELECTEDIMAGE while selected) before
// its text. TVS_FULLROWSELECT highlights the selected item's whole row.
#pragma once

#include "ui/CommonControls.h"

constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVSIL_NORMAL = 0;
constexpr UINT TVIF_IMAGE = 0x2;
constexpr UINT TVIF_SELECTEDIMAGE = 0x20;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr DWORD TVS_CHECKBOXES = 0x100;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;

// The check box of an item (TVS_CHECKBOXES): TRUE ticked, FALSE not, -1 no item.
BOOL TreeView_GetCheckState(HWND tree, HTREEITEM item);
BOOL TreeView_SetCheckState(HWND tree, HTREEITEM item, BOOL checked);
