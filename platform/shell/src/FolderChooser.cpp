/*
 * Shows a modal tree of folders and returns the chosen one as a heap-allocated item list. Each
 * tree item carries an index into the path list of a Chooser that lives on SHBrowseForFolderA's
 * stack; the window procedure finds it through the window's user data, the key filter through the
 * modal loop's user pointer. Expanding an item notifies ChooserProc, which has Fill list that
 * folder. Buttons, keys and closing end the loop with IDOK or IDCANCEL, and the selection is read
 * before the window is destroyed.
 */
#include "shell/FolderChooser.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/PathMapper.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"

struct ITEMIDLIST {
    std::string path;
};

namespace {

constexpr const char* kChooserClass = "CorvaneFolderChooser";
constexpr const char* kRoot = "C:\\";
constexpr int kWidth = 320, kHeight = 360, kMargin = 10, kButtonWidth = 75, kButtonHeight = 23;
constexpr size_t kMaxPath = 260;

struct Chooser {
    HWND window = nullptr;
    HWND tree = nullptr;
    std::vector<std::string> paths; // by item value
    // Runs parallel to paths: true once Fill has taken that folder, even if it had no subfolders.
    std::vector<bool> filled;
};

// Null until SHBrowseForFolderA has stored the pointer, so a message that arrives during creation
// finds no Chooser.
Chooser* Of(HWND h) { return reinterpret_cast<Chooser*>(GetWindowLongPtrA(h, GWLP_USERDATA)); }

HTREEITEM Add(Chooser& c, HTREEITEM parent, const std::string& name, const std::string& path)
{
    TVINSERTSTRUCTA in;
    in.hParent = parent ? parent : TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    in.item.pszText = const_cast<LPSTR>(name.c_str());
    // Taken before the push below, so the value is the slot the path is about to get: 0 for the
    // root, 1 for the first subfolder listed.
    in.item.lParam = static_cast<LPARAM>(c.paths.size());
    // Claiming a child gives the item its box without reading the disk; Fill takes the claim back
    // if it proves false.
    in.item.cChildren = 1; // known when opened
    c.paths.push_back(path);
    c.filled.push_back(false);
    return reinterpret_cast<HTREEITEM>(SendMessageA(c.tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

// Lists the folder's subfolders under its item, once.
void Fill(Chooser& c, HTREEITEM item, LPARAM index)
{
    if (index < 0 || static_cast<size_t>(index) >= c.paths.size() || c.filled[static_cast<size_t>(index)]) return;
    // Set before listing and never cleared, so collapsing and reopening a folder adds no
    // duplicates, and folders made meanwhile do not appear.
    c.filled[static_cast<size_t>(index)] = true;
    // This has to be a copy: Add pushes onto c.paths, which may reallocate and would leave a
    // reference dangling inside the loop.
    const std::string folder = c.paths[static_cast<size_t>(index)];
    int added = 0;
    for (const core::FolderEntry& e : core::ListFolder(folder)) {
        if (!e.isFolder) continue;
        // Only the root ends in a backslash: "C:\" and "Games" give "C:\Games", which with "Sky"
        // needs the separator to give "C:\Games\Sky".
        const std::string path = folder.back() == '\\' ? folder + e.name : folder + "\\" + e.name;
        Add(c, item, e.name, path);
        ++added;
    }
    if (added == 0) { // no box before a folder without subfolders
        TVITEMA it;
        it.mask = TVIF_CHILDREN;
        it.hItem = item;
        it.cChildren = 0;
        SendMessageA(c.tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    }
}

LRESULT ChooserProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND:
        // The control's id doubles as the result of the modal loop, so it is passed on unchanged.
        if (HIWORD(wp) == BN_CLICKED && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL))
            win::EndModalLoop(h, LOWORD(wp));
        return 0;
    case WM_CLOSE: win::EndModalLoop(h, IDCANCEL); return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        Chooser* c = Of(h);
        if (c && hdr && hdr->code == TVN_ITEMEXPANDINGA) {
            auto* nm = reinterpret_cast<NMTREEVIEWA*>(lp);
            // The notification comes before the branch opens, so the children added here are in
            // place when it does. Collapsing needs no work.
            if (nm->action == TVE_EXPAND) Fill(*c, nm->itemNew.hItem, nm->itemNew.lParam);
        }
        return 0;
    }
    case WM_PAINT: PaintRaisedPanel(h); return 0;
    // Nonzero says the background is dealt with; WM_PAINT draws the panel.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

bool ChooserKeys(MSG& msg, void* user)
{
    auto* c = static_cast<Chooser*>(user);
    if (msg.message != WM_KEYDOWN) return false;
    // Keys go to the focused control, usually the tree, so the root ancestor is compared as well
    // as the window itself.
    if (msg.hwnd != c->window && GetAncestor(msg.hwnd, GA_ROOT) != c->window) return false;
    if (msg.wParam == VK_ESCAPE) return win::EndModalLoop(c->window, IDCANCEL), true;
    if (msg.wParam == VK_RETURN) return win::EndModalLoop(c->window, IDOK), true;
    return false;
}

HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, HWND parent, int id)
{
    // For a child window the menu parameter carries the control id, which WM_COMMAND later
    // reports.
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

} // namespace

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info)
{
    if (!info) return nullptr;
    ui::RegisterControlClasses();
    static const bool registered = [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = ChooserProc;
        wc.lpszClassName = kChooserClass;
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
    HWND owner = info->hwndOwner;
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &around);
    // Centres the dialog on its owner, or on the screen without one: 1024 by 768 gives x = (1024 -
    // 320) / 2 = 352 and y = (768 - 360) / 2 = 204.
    const int x = around.left + (around.right - around.left - kWidth) / 2;
    const int y = around.top + (around.bottom - around.top - kHeight) / 2;
    HWND h = CreateWindowExA(0, kChooserClass, "Browse for Folder", WS_POPUP | WS_CAPTION, x, y, kWidth, kHeight,
                             owner, nullptr, nullptr, nullptr);
    if (!h) return nullptr;
    Chooser c;
    c.window = h;
    // Must precede the expansion of the root below, because Fill is reached only through this
    // pointer.
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&c));
    const int inner = kWidth - 2 * kMargin;
    Child("Static", info->lpszTitle ? info->lpszTitle : "", SS_LEFT, kMargin, kMargin, inner, 30, h,
          kFolderChooserTitleId);
    const int treeTop = kMargin + 36;
    // Laid out from the bottom up: the buttons start at 360 - 10 - 23 = 327, which leaves the tree
    // 327 - 10 - 46 = 271 pixels.
    const int buttonsTop = kHeight - kMargin - kButtonHeight;
    c.tree = Child("SysTreeView32", "", WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_SHOWSELALWAYS, kMargin,
                   treeTop, inner, buttonsTop - kMargin - treeTop, h, kFolderChooserTreeId);
    Child("Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, kWidth - kMargin - 2 * kButtonWidth - 6, buttonsTop,
          kButtonWidth, kButtonHeight, h, IDOK);
    Child("Button", "Cancel", WS_TABSTOP, kWidth - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight,
          h, IDCANCEL);
    HTREEITEM root = Add(c, nullptr, kRoot, kRoot);
    SendMessageA(c.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    SendMessageA(c.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));

    win::ModalOwner modal(owner);
    ShowWindow(h, SW_SHOW);
    SetFocus(c.tree);
    UpdateWindow(h);
    const int result = win::RunModalLoop(h, ChooserKeys, &c);
    LPITEMIDLIST chosen = nullptr;
    // The dialog may have been destroyed while the loop ran, and then there is no tree left to
    // ask.
    if (result == IDOK && IsWindow(h)) {
        auto* item = reinterpret_cast<HTREEITEM>(SendMessageA(c.tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        TVITEMA it;
        it.mask = TVIF_PARAM;
        it.hItem = item;
        if (item && SendMessageA(c.tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)) &&
            static_cast<size_t>(it.lParam) < c.paths.size()) {
            chosen = new ITEMIDLIST{c.paths[static_cast<size_t>(it.lParam)]};
            if (info->pszDisplayName) {
                const std::string& p = chosen->path;
                // "C:\Games\Sky" is cut after its last backslash, at 9, leaving "Sky"; the
                // three-character root is kept whole as "C:\".
                const size_t cut = p.size() > 3 ? p.find_last_of('\\') + 1 : 0;
                // At most 259 bytes are kept, so the name and its zero fit the caller's MAX_PATH
                // buffer.
                const std::string name = p.substr(cut).substr(0, kMaxPath - 1);
                std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
            }
        }
    }
    modal.Release();
    if (IsWindow(h)) DestroyWindow(h);
    return chosen;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (!path) return FALSE;
    path[0] = '\0';
    // The longest path that passes has 259 bytes; a longer one is refused, not cut, as a cut path
    // would name another folder.
    if (!list || list->path.size() + 1 > kMaxPath) return FALSE;
    std::memcpy(path, list->path.c_str(), list->path.size() + 1);
    return TRUE;
}

void ILFree(LPITEMIDLIST list) { delete list; }
