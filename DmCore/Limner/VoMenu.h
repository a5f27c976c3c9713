// VoMenu: the widget library's owner-drawn menu. LoadODMenu loads a menu
// resource of the owner module (else of the program) and makes every item
// but the separators owner-drawn: a resource text "{3,4}MenuUserInfo" shows
// the tile in column 3, row 4 of the module's menu icon strip and the
// translation of prefix + "." + "MenuUserInfo" in the language given; a text
// without braces has no tile. The menu draws its items itself when its owner
// window passes WM_MEASUREITEM and WM_DRAWITEM on (VoDialog does so for
// every dialog; HandleOwnerMessage serves any other window procedure).
//
// The icon strip and colours come from the owner module's skin, section
// "menu" (CXMLControl::kMenu) with the menu's id, else the one with id 0:
//   "image.icons"      the strip (through the broker; magenta transparent)
//   "size.icon"        cx, cy of one tile (16 by 16 when absent)
//   "color.text", "color.background", "color.highlight", "color.highlighttext"
//                      (the system's menu colours when absent)
// An item given an icon handle (SetItemIcon) keeps it and shows it when it
// has no tile and the icon is a module's icon resource (a picture); an icon
// token has no pixels and shows nothing.
//
// The texts the items show stay valid until the menu is released
// (DestroyMenu, or the object's end); every call works on the calling
// thread's menus only.
#pragma once

#include <deque>
#include <vector>
#include <string>

#include "Limner/VoBase.h"
#include "mfc/CString.h"
#include "ui/Menu.h"

class VoMenu : public VoBase {
public:
    explicit VoMenu(HINSTANCE owner = nullptr);
    ~VoMenu() override;
    VoMenu(const VoMenu&) = delete;
    VoMenu& operator=(const VoMenu&) = delete;

    // Releases a menu loaded before; false when the resource is missing.
    BOOL LoadODMenu(UINT menuId, const char* prefix, const CString& language);
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const { return menu_; }
    HMENU GetSubMenu(int position) const { return ::GetSubMenu(menu_, position); }
    int GetMenuItemCount(HMENU menu = nullptr) const { return ::GetMenuItemCount(menu ? menu : menu_); }

    // The position of the item of `menu` (the loaded menu when null) that
    // shows `text` exactly, or -1.
    int FindMenuPos(const char* text, HMENU menu = nullptr) const;
    // The text an item shows, and sets it (by position in `menu`, or by
    // command in the whole menu).
    CString GetMenuItemData(HMENU menu, int position) const;
    BOOL SetMenuItemData(HMENU menu, int position, const char* text);
    BOOL SetMenuItemText(UINT command, const char* text);
    // The tile an item shows: column and row of the icon strip; (-1, -1) none.
    BOOL SetMenuItemTileId(HMENU menu, int position, POINT tile);
    POINT GetMenuItemTileId(HMENU menu, int position) const;
    BOOL SetItemIcon(UINT command, HICON icon);
    HICON GetItemIcon(UINT command) const;
    // RemoveMenu of the whole menu (MF_BYCOMMAND looks through every level).
    BOOL RemoveMenu(UINT item, UINT flags);
    // Appends an owner-drawn item to `menu` (the loaded menu when null):
    // `source` is the item's resource form (its braces give the tile), `text`
    // the text shown when `literal` is non-zero, else the key translated
    // under the menu's prefix and language.
    BOOL AppendODMenu(HMENU menu, UINT flags, UINT command, const char* source, const char* text, BOOL literal);
    // Tracks `popup` (the loaded menu's first sub-menu when null) at a screen
    // point, owned by the window; the result of TrackPopupMenuEx.
    BOOL TrackPopupMenu(HMENU popup, UINT flags, int x, int y, CWnd* owner);

    // The answer to WM_MENUCHAR for a menu of VoMenu items: execute the first
    // enabled item whose shown text has the
    // character after its '&', else begins with it, without regard to case;
    // MNC_IGNORE (0) when none does.
    // A letter typed in `popup` counts by its language's alphabet: `order`
    // lists the letters, `values` gives for each (same place) the letter it
    // is typed as, so that "e" picks "\xC9lan" where values map '\xC9' to
    // 'e'. Letters outside the order count as themselves; a popup without
    // them compares plainly. Kept until the menu is destroyed.
    void SetAlphabetOrder(HMENU popup, const char* order);
    void SetAlphabetValues(HMENU popup, const char* values);
    static LRESULT FindKeyboardShortcut(UINT character, UINT flags, HMENU menu);
    // For an owner window procedure: serves WM_MEASUREITEM and WM_DRAWITEM of
    // any VoMenu's items (and WM_MENUCHAR by FindKeyboardShortcut); false for
    // other messages and other items.
    static bool HandleOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Drawing: the icon column, gap and the least item height, in pixels.
    static constexpr int kMargin = 3;
    static constexpr int kGap = 6;
    static constexpr int kMinItemHeight = 20;

private:
    struct Item {
        VoMenu* menu = nullptr;
        std::string text; // shown
        POINT tile{-1, -1};
        HICON icon = nullptr;
    };

    void Convert(HMENU menu, int depth);
    Item* ItemAt(HMENU menu, UINT item, UINT flags) const;
    CString Translate(const std::string& key) const;
    void ReadSkin(UINT menuId);
    void Measure(Item& item, MEASUREITEMSTRUCT& measure);
    void Draw(Item& item, const DRAWITEMSTRUCT& draw);

    HMENU menu_ = nullptr;
    CString prefix_;
    CString language_;
    std::deque<Item> items_; // the items' data: stable addresses
    std::vector<HMENU> alphabets_; // popups given an alphabet here
    DWORD strip_ = 0xFFFFFFFFu;
    SIZE tileSize_{16, 16};
    COLORREF text_, back_, highlight_, highlightText_;
};
