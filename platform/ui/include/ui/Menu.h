// Menus: menu bars and popup menus as handles, loaded from a module's menu
// templates or built by calls, and tracked as popup windows of the tree.
//
// Items are found by command (MF_BYCOMMAND, which also looks inside the
// sub-menus, depth first) or by position (MF_BYPOSITION). An item is a text
// (MF_STRING, a tab puts the rest right-aligned), a separator, a sub-menu
// (MF_POPUP: the id is the sub-menu's handle) or owner-drawn (MF_OWNERDRAW:
// the "text" argument is the item's data, kept as a value). DestroyMenu and
// DeleteMenu free the sub-menus too; RemoveMenu leaves a removed sub-menu to
// the caller.
//
// TrackPopupMenuEx shows the popup at a screen point (moved to stay on the
// screen) as a window of class "#32768", topmost, and runs a modal loop on the
// calling thread until an item is picked or the menu is dismissed:
// - the owner gets WM_INITMENUPOPUP (wParam the menu, lParam its position in
//   its parent, 0 for the root) before each level opens; for each owner-drawn
//   item WM_MEASUREITEM and WM_DRAWITEM (CtlType ODT_MENU, itemData the
//   item's data; hwndItem is the menu handle);
// - every mouse and key message of the thread goes to the menu while it is
//   up, whichever window it was for: moving over an item makes it the hot
//   one, moving onto or clicking a sub-menu item opens the sub-menu beside
//   it, releasing the left button (and the right one with TPM_RIGHTBUTTON)
//   over an enabled command item picks it; a press on any other window of
//   the thread dismisses the menu;
// - keys: Down and Up move the hot item over enabled items and sub-menus
//   (wrapping), Right or Enter on a sub-menu opens it, Left or Escape closes
//   the innermost sub-menu (Escape at the root dismisses), Enter picks.
// With TPM_RETURNCMD the picked command is returned (0 for none); otherwise
// WM_COMMAND (the command in the low word) is posted to the owner and the
// result is non-zero when an item was picked. Grayed and disabled items and
// separators are never picked. The windows go before the call returns. One
// menu is tracked at a time on a thread; EndMenu dismisses it.
//
// Menu templates are the menu resources of a module: registered once at
// load, found by (module, id) and then by (null module, id), as dialog
// templates are.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "gdi/DeviceContext.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

struct HMENU__;
using HMENU = HMENU__*;

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;
// GetMenuState for an item that does not exist.
constexpr UINT kMenuNoItem = 0xFFFFFFFFu;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

constexpr UINT WM_DRAWITEM = 0x002B;
// A character typed into a tracked menu that no item's "&" names goes to the
// owner: wParam low word the character, high word MF_POPUP; lParam the menu.
// The answer's high word: MNC_IGNORE, MNC_CLOSE, MNC_EXECUTE or MNC_SELECT
// the item at the low word's position.
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr WORD MNC_IGNORE = 0;
constexpr WORD MNC_CLOSE = 1;
constexpr WORD MNC_EXECUTE = 2;
constexpr WORD MNC_SELECT = 3;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
// Asked of a menu window: its menu handle.
constexpr UINT MN_GETHMENU = 0x01E1;

constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_GRAYED = 0x2;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_CHECKED = 0x8;

struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    ULONG_PTR itemData = 0;
};

struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = nullptr; // for a menu: the menu handle
    HDC hDC = nullptr;
    RECT rcItem;
    ULONG_PTR itemData = 0;
};

constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_DATA = 0x0020;
constexpr UINT MIIM_STRING = 0x0040;
constexpr UINT MIIM_FTYPE = 0x0100;
constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_CHECKED = MF_CHECKED;

struct MENUITEMINFOA {
    UINT cbSize = sizeof(MENUITEMINFOA);
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    ULONG_PTR dwItemData = 0;
    LPSTR dwTypeData = nullptr; // the text; on reading, a buffer of cch bytes
    UINT cch = 0;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCSTR item);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR item);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR item);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu); // -1 for a dead handle
// The command at a position; 0xFFFFFFFF for a sub-menu or no item, 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// Copies the text (cut to size - 1 and terminated); the length copied, 0 when none.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// The item's MF_ flags (type and state); kMenuNoItem when it does not exist.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous MF_GRAYED/MF_DISABLED state, or kMenuNoItem.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The previous MF_CHECKED state, or kMenuNoItem.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
// The item's rectangle on the screen while its level is shown (window may be
// null or the level's window); false otherwise.
BOOL GetMenuItemRect(HWND window, HMENU menu, UINT position, RECT* rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void* params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// Dismisses the menu tracked on the calling thread.
BOOL EndMenu();
// A menu template of the module (or of the null module); null when none.
HMENU LoadMenuA(HINSTANCE module, LPCSTR name);

#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
#define GetMenuString GetMenuStringA
#define GetMenuItemInfo GetMenuItemInfoA
#define SetMenuItemInfo SetMenuItemInfoA
#define LoadMenu LoadMenuA
#define MENUITEMINFO MENUITEMINFOA

namespace ui {

struct MenuTemplateItem {
    std::string text;   // empty with MF_SEPARATOR
    UINT id = 0;
    UINT flags = 0;     // MF_ values; MF_POPUP when `items` is the sub-menu
    std::vector<MenuTemplateItem> items;
};

struct MenuTemplate {
    WORD id = 0;
    std::vector<MenuTemplateItem> items;
};

// A later registration of the same (module, id) replaces the earlier one.
void RegisterMenuTemplate(HINSTANCE module, const MenuTemplate& menu);
bool FindMenuTemplate(HINSTANCE module, WORD id, MenuTemplate* out);
// The window of the level of `menu` shown now (the root or an open
// sub-menu), or null.
HWND MenuWindow(HMENU menu);
// The menu window class; RegisterControlClasses registers it.
void RegisterMenuClass();

} // namespace ui
