#include "ui/Menu.h"

#include "gdi/Gdi.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

struct Item {
    UINT flags = 0; // MF_ type and state bits
    UINT id = 0;
    HMENU sub = nullptr;
    std::string text;
    ULONG_PTR data = 0;
};

struct MenuData {
    std::vector<Item> items;
};

struct Menus {
    std::mutex lock;
    std::unordered_map<HMENU, MenuData> map;
    uintptr_t next = 0x7E00;
    std::map<std::pair<HINSTANCE, WORD>, ui::MenuTemplate> templates;
};

Menus& menus()
{
    static Menus m;
    return m;
}

HMENU NewMenu()
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    HMENU h = reinterpret_cast<HMENU>(m.next);
    m.next += 4;
    m.map[h];
    return h;
}

// The menu and index of an item, under the lock; by command the search goes
// depth first through the sub-menus.
bool Locate(Menus& m, HMENU menu, UINT item, UINT flags, HMENU* where, size_t* index, int depth = 0)
{
    auto it = m.map.find(menu);
    if (it == m.map.end() || depth > 32) return false;
    std::vector<Item>& items = it->second.items;
    if (flags & MF_BYPOSITION) {
        if (item >= items.size()) return false;
        *where = menu;
        *index = item;
        return true;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& x = items[i];
        if (!(x.flags & (MF_POPUP | MF_SEPARATOR)) && x.id == item) {
            *where = menu;
            *index = i;
            return true;
        }
        if ((x.flags & MF_POPUP) && Locate(m, x.sub, item, flags, where, index, depth + 1)) return true;
    }
    return false;
}

Item MakeItem(UINT flags, UINT_PTR idOrSub, LPCSTR text)
{
    Item x;
    x.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_POPUP) x.sub = reinterpret_cast<HMENU>(idOrSub);
    else x.id = static_cast<UINT>(idOrSub);
    if (flags & MF_OWNERDRAW) x.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & MF_SEPARATOR) && text) x.text = text;
    return x;
}

void FreeMenu(Menus& m, HMENU menu, int depth = 0)
{
    auto it = m.map.find(menu);
    if (it == m.map.end() || depth > 32) return;
    std::vector<Item> items = std::move(it->second.items);
    m.map.erase(it);
    for (const Item& x : items)
        if (x.flags & MF_POPUP) FreeMenu(m, x.sub, depth + 1);
}

std::vector<Item> ItemsOf(HMENU menu)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    auto it = m.map.find(menu);
    return it == m.map.end() ? std::vector<Item>() : it->second.items;
}

HMENU Build(const std::vector<ui::MenuTemplateItem>& items, int depth)
{
    HMENU menu = CreatePopupMenu();
    for (const ui::MenuTemplateItem& t : items) {
        if (t.flags & MF_SEPARATOR) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else if ((t.flags & MF_POPUP) && depth < 32)
            AppendMenuA(menu, t.flags, reinterpret_cast<UINT_PTR>(Build(t.items, depth + 1)), t.text.c_str());
        else AppendMenuA(menu, t.flags & ~MF_POPUP, t.id, t.text.c_str());
    }
    return menu;
}

// --- Tracking -------------------------------------------------------------

constexpr int kBorder = 3;
constexpr int kSeparatorHeight = 9;
constexpr int kTextItemHeight = 20;
constexpr int kCheckColumn = 22;  // left of the text: the check mark
constexpr int kArrowColumn = 20;  // right of the text: the sub-menu arrow
constexpr int kAcceleratorGap = 16;

struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    int hot = -1;
    std::vector<Item> items;
    std::vector<RECT> rects; // in the level's client space
};

struct Tracker {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Level> levels;
    UINT picked = 0;
    bool ended = false;
};

thread_local Tracker* t_tracker = nullptr;

Level* LevelOf(HWND window)
{
    if (!t_tracker) return nullptr;
    for (Level& l : t_tracker->levels)
        if (l.window == window) return &l;
    return nullptr;
}

bool Selectable(const Item& x) { return !(x.flags & MF_SEPARATOR) && !(x.flags & (MF_GRAYED | MF_DISABLED)); }

std::pair<std::string, std::string> SplitTab(const std::string& text)
{
    const size_t tab = text.find('\t');
    if (tab == std::string::npos) return {text, std::string()};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

void Layout(Level& level, HWND owner)
{
    HDC dc = GetDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    std::vector<SIZE> sizes;
    int width = 0;
    for (const Item& x : level.items) {
        SIZE s{0, 0};
        if (x.flags & MF_SEPARATOR) {
            s.cy = kSeparatorHeight;
        } else if (x.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mi;
            mi.CtlType = ODT_MENU;
            mi.itemID = (x.flags & MF_POPUP) ? 0xFFFFFFFFu : x.id;
            mi.itemData = x.data;
            mi.itemHeight = kTextItemHeight;
            if (owner) SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
            s.cx = static_cast<LONG>(mi.itemWidth);
            s.cy = static_cast<LONG>(mi.itemHeight);
        } else {
            auto [label, accel] = SplitTab(x.text);
            RECT r{0, 0, 0, 0}, a{0, 0, 0, 0};
            DrawTextA(dc, label.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
            if (!accel.empty()) DrawTextA(dc, accel.c_str(), -1, &a, DT_CALCRECT | DT_SINGLELINE);
            s.cx = kCheckColumn + r.right + (accel.empty() ? 0 : kAcceleratorGap + a.right) + kArrowColumn;
            s.cy = kTextItemHeight;
        }
        width = std::max(width, static_cast<int>(s.cx));
        sizes.push_back(s);
    }
    ReleaseDC(nullptr, dc);
    level.rects.clear();
    int y = kBorder;
    for (const SIZE& s : sizes) {
        level.rects.push_back(RECT{kBorder, y, kBorder + width, y + static_cast<int>(s.cy)});
        y += s.cy;
    }
}

SIZE LevelSize(const Level& level)
{
    int w = 0, h = kBorder;
    for (const RECT& r : level.rects) {
        w = std::max(w, static_cast<int>(r.right));
        h = std::max(h, static_cast<int>(r.bottom));
    }
    return SIZE{std::max(w + kBorder, 2 * kBorder + 40), h + kBorder};
}

void DrawArrow(HDC dc, const RECT& r, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    const int x = r.right - 12, mid = (r.top + r.bottom) / 2;
    for (int k = 0; k < 4; ++k) { // a right-pointing triangle, 7 pixels tall
        MoveToEx(dc, x + k, mid - 3 + k, nullptr);
        LineTo(dc, x + k, mid + 4 - k);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawCheck(HDC dc, const RECT& r, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    const int x = r.left + 6, y = (r.top + r.bottom) / 2 - 4;
    for (int k = 0; k < 3; ++k) {
        MoveToEx(dc, x, y + 3 + k, nullptr);
        LineTo(dc, x + 2, y + 5 + k);
        LineTo(dc, x + 7, y + k);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintLevel(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    Level* level = LevelOf(h);
    RECT c;
    GetClientRect(h, &c);
    FillRaisedPanel(dc, c);
    if (!level) {
        EndPaint(h, &ps);
        return;
    }
    const HWND owner = t_tracker->owner;
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < level->items.size() && i < level->rects.size(); ++i) {
        const Item& x = level->items[i];
        const RECT r = level->rects[i];
        const bool hot = level->hot == static_cast<int>(i);
        const bool grayed = (x.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (x.flags & MF_SEPARATOR) {
            const int mid = (r.top + r.bottom) / 2;
            RECT dark{r.left + 1, mid - 1, r.right - 1, mid}, light{r.left + 1, mid, r.right - 1, mid + 1};
            FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
            FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            continue;
        }
        if (x.flags & MF_OWNERDRAW) {
            DRAWITEMSTRUCT di;
            di.CtlType = ODT_MENU;
            di.itemID = (x.flags & MF_POPUP) ? 0xFFFFFFFFu : x.id;
            di.itemAction = ODA_DRAWENTIRE;
            di.itemState = (hot ? ODS_SELECTED : 0) | ((x.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                           ((x.flags & MF_DISABLED) ? ODS_DISABLED : 0) | ((x.flags & MF_CHECKED) ? ODS_CHECKED : 0);
            di.hwndItem = reinterpret_cast<HWND>(level->menu);
            di.hDC = dc;
            di.rcItem = r;
            di.itemData = x.data;
            const int saved = SaveDC(dc);
            if (owner) SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
            RestoreDC(dc, saved);
            if (x.flags & MF_POPUP) DrawArrow(dc, r, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
            continue;
        }
        if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        const COLORREF ink = GetSysColor(grayed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
        SetTextColor(dc, ink);
        auto [label, accel] = SplitTab(x.text);
        RECT t{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
        DrawTextA(dc, label.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!accel.empty()) DrawTextA(dc, accel.c_str(), -1, &t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        if (x.flags & MF_CHECKED) DrawCheck(dc, r, ink);
        if (x.flags & MF_POPUP) DrawArrow(dc, r, ink);
    }
    EndPaint(h, &ps);
}

void SetHot(Level& level, int hot)
{
    if (level.hot == hot) return;
    level.hot = hot;
    InvalidateRect(level.window, nullptr, TRUE);
    if (t_tracker && t_tracker->owner && hot >= 0) {
        const Item& x = level.items[static_cast<size_t>(hot)];
        const UINT id = (x.flags & MF_POPUP) ? static_cast<UINT>(hot) : x.id;
        SendMessageA(t_tracker->owner, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(x.flags)),
                     reinterpret_cast<LPARAM>(level.menu));
    }
}

void CloseLevelsAbove(size_t keep)
{
    Tracker& t = *t_tracker;
    while (t.levels.size() > keep) {
        HWND w = t.levels.back().window;
        t.levels.pop_back();
        if (w) DestroyWindow(w);
    }
}

// Opens the level of `menu` with its top-left near `at` (screen); `beside`
// is the rectangle (screen) of the item it hangs from, or null for the root.
bool OpenLevel(HMENU menu, POINT at, const RECT* beside, UINT position)
{
    Tracker& t = *t_tracker;
    if (t.owner && !(t.flags & TPM_NONOTIFY))
        SendMessageA(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), static_cast<LPARAM>(position));
    Level level;
    level.menu = menu;
    level.items = ItemsOf(menu);
    Layout(level, t.owner);
    const SIZE size = LevelSize(level);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    int x = at.x, y = at.y;
    if (beside) {
        x = beside->right;
        y = beside->top - kBorder;
        if (x + size.cx > screenW) x = beside->left - size.cx;
    } else {
        if (t.flags & TPM_RIGHTALIGN) x -= size.cx;
        else if (t.flags & TPM_CENTERALIGN) x -= size.cx / 2;
        if (t.flags & TPM_BOTTOMALIGN) y -= size.cy;
        if (x + size.cx > screenW) x = at.x - size.cx; // flipped to the point's left
    }
    if (y + size.cy > screenH) y = screenH - size.cy;
    x = std::max(0, x);
    y = std::max(0, y);
    ui::RegisterMenuClass();
    t.levels.push_back(std::move(level));
    HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP, x, y, size.cx, size.cy,
                             nullptr, nullptr, nullptr, nullptr);
    if (!w) {
        t.levels.pop_back();
        return false;
    }
    t.levels.back().window = w;
    ShowWindow(w, SW_SHOWNOACTIVATE);
    InvalidateRect(w, nullptr, TRUE);
    return true;
}

void End(UINT picked)
{
    Tracker& t = *t_tracker;
    if (t.ended) return;
    t.ended = true;
    t.picked = picked;
    if (!t.levels.empty()) win::EndModalLoop(t.levels.front().window, 0);
}

void OpenSub(size_t levelIndex, int itemIndex)
{
    Tracker& t = *t_tracker;
    Level& l = t.levels[levelIndex];
    const Item x = l.items[static_cast<size_t>(itemIndex)];
    if (!(x.flags & MF_POPUP) || !Selectable(x)) return;
    if (t.levels.size() > levelIndex + 1 && t.levels[levelIndex + 1].menu == x.sub) return; // already open
    CloseLevelsAbove(levelIndex + 1);
    RECT r = t.levels[levelIndex].rects[static_cast<size_t>(itemIndex)];
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ClientToScreen(t.levels[levelIndex].window, &tl);
    ClientToScreen(t.levels[levelIndex].window, &br);
    RECT screen{tl.x, tl.y, br.x, br.y};
    if (OpenLevel(x.sub, tl, &screen, static_cast<UINT>(itemIndex)) && t.levels.size() > levelIndex + 1)
        SetHot(t.levels[levelIndex + 1], -1);
}

// The innermost level and item under a screen point: level -1 when outside all.
std::pair<int, int> HitTest(POINT screen)
{
    Tracker& t = *t_tracker;
    for (int li = static_cast<int>(t.levels.size()) - 1; li >= 0; --li) {
        const Level& l = t.levels[static_cast<size_t>(li)];
        RECT wr;
        GetWindowRect(l.window, &wr);
        if (!PtInRect(&wr, screen)) continue;
        POINT p{screen.x - wr.left, screen.y - wr.top};
        for (size_t i = 0; i < l.rects.size(); ++i)
            if (PtInRect(&l.rects[i], p)) return {li, static_cast<int>(i)};
        return {li, -1};
    }
    return {-1, -1};
}

void Mouse(const MSG& msg)
{
    Tracker& t = *t_tracker;
    POINT p{static_cast<short>(LOWORD(static_cast<uintptr_t>(msg.lParam))),
            static_cast<short>(HIWORD(static_cast<uintptr_t>(msg.lParam)))};
    if (msg.hwnd) ClientToScreen(msg.hwnd, &p);
    auto [li, ii] = HitTest(p);
    const UINT m = msg.message;
    const bool press = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN;
    const bool release = m == WM_LBUTTONUP || (m == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
    if (li < 0) {
        if (press) End(0);
        return;
    }
    Level& l = t.levels[static_cast<size_t>(li)];
    if (ii < 0) return;
    const Item x = l.items[static_cast<size_t>(ii)];
    if (m == WM_MOUSEMOVE || press) {
        SetHot(l, Selectable(x) ? ii : -1);
        if (x.flags & MF_POPUP) OpenSub(static_cast<size_t>(li), ii);
        else CloseLevelsAbove(static_cast<size_t>(li) + 1);
        return;
    }
    if (release && Selectable(x) && !(x.flags & MF_POPUP)) End(x.id);
}

// A typed character: the item whose text has it after '&' (without regard
// to case), else what the owner answers to WM_MENUCHAR (owner-drawn menus
// have no texts of their own): execute or select an item, close, or nothing.
void MenuChar(const MSG& msg)
{
    Tracker& t = *t_tracker;
    if (t.levels.empty()) return;
    const size_t li = t.levels.size() - 1;
    Level& l = t.levels[li];
    const auto ch = static_cast<unsigned char>(msg.wParam);
    int found = -1;
    for (size_t i = 0; i < l.items.size() && found < 0; ++i) {
        const Item& x = l.items[i];
        if (!Selectable(x) || (x.flags & MF_OWNERDRAW)) continue;
        const size_t amp = x.text.find('&');
        if (amp != std::string::npos && amp + 1 < x.text.size() &&
            std::tolower(static_cast<unsigned char>(x.text[amp + 1])) == std::tolower(ch))
            found = static_cast<int>(i);
    }
    WORD action = MNC_EXECUTE;
    if (found < 0) {
        if (!t.owner) return;
        const LRESULT answer = SendMessageA(t.owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP), reinterpret_cast<LPARAM>(l.menu));
        action = HIWORD(static_cast<uintptr_t>(answer));
        found = static_cast<int>(LOWORD(static_cast<uintptr_t>(answer)));
        if (action == MNC_CLOSE) {
            End(0);
            return;
        }
        if ((action != MNC_EXECUTE && action != MNC_SELECT) || found >= static_cast<int>(l.items.size())) return;
    }
    const Item x = l.items[static_cast<size_t>(found)];
    if (!Selectable(x)) return;
    SetHot(l, found);
    if (action != MNC_EXECUTE) return;
    if (x.flags & MF_POPUP) OpenSub(li, found);
    else End(x.id);
}

void Keys(const MSG& msg)
{
    Tracker& t = *t_tracker;
    if (msg.message == WM_CHAR) {
        MenuChar(msg);
        return;
    }
    if (msg.message != WM_KEYDOWN || t.levels.empty()) return;
    const size_t li = t.levels.size() - 1;
    Level& l = t.levels[li];
    const int n = static_cast<int>(l.items.size());
    auto step = [&](int dir) {
        if (n == 0) return;
        int i = l.hot;
        for (int k = 0; k < n; ++k) {
            i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
            if (Selectable(l.items[static_cast<size_t>(i)])) {
                SetHot(l, i);
                return;
            }
        }
    };
    switch (msg.wParam) {
    case VK_DOWN: step(1); break;
    case VK_UP: step(-1); break;
    case VK_RIGHT:
    case VK_RETURN:
        if (l.hot < 0) break;
        if (l.items[static_cast<size_t>(l.hot)].flags & MF_POPUP) {
            OpenSub(li, l.hot);
            if (t.levels.size() > li + 1) {
                Level& sub = t.levels[li + 1];
                for (size_t i = 0; i < sub.items.size(); ++i)
                    if (Selectable(sub.items[i])) {
                        SetHot(sub, static_cast<int>(i));
                        break;
                    }
            }
        } else if (msg.wParam == VK_RETURN) {
            End(l.items[static_cast<size_t>(l.hot)].id);
        }
        break;
    case VK_LEFT:
        if (li > 0) CloseLevelsAbove(li);
        break;
    case VK_ESCAPE:
        if (li > 0) CloseLevelsAbove(li);
        else End(0);
        break;
    default: break;
    }
}

// Every message of the thread passes here first while the menu is up.
bool Filter(MSG& msg, void*)
{
    if (!t_tracker) return false;
    const UINT m = msg.message;
    if (m == WM_MOUSEMOVE || (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONUP)) {
        Mouse(msg);
        return true;
    }
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) {
        Keys(msg);
        return true;
    }
    return false;
}

LRESULT MenuProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_PAINT: PaintLevel(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTCLIENT;
    case MN_GETHMENU: {
        Level* l = LevelOf(h);
        return l ? reinterpret_cast<LRESULT>(l->menu) : 0;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL IsMenu(HMENU menu)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    return m.map.count(menu) ? TRUE : FALSE;
}

BOOL DestroyMenu(HMENU menu)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    if (!m.map.count(menu)) return FALSE;
    FreeMenu(m, menu);
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSub, LPCSTR item)
{
    return InsertMenuA(menu, 0xFFFFFFFFu, flags | MF_BYPOSITION, idOrSub, item);
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, LPCSTR item)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    auto it = m.map.find(menu);
    if (it == m.map.end()) return FALSE;
    if ((flags & MF_POPUP) && (!m.map.count(reinterpret_cast<HMENU>(idOrSub)) ||
                               reinterpret_cast<HMENU>(idOrSub) == menu))
        return FALSE;
    Item x = MakeItem(flags, idOrSub, item);
    HMENU where = menu;
    size_t index = it->second.items.size();
    if (!(flags & MF_BYPOSITION)) {
        if (!Locate(m, menu, position, flags, &where, &index)) return FALSE; // no such command
    } else if (position < it->second.items.size()) {
        index = position;
    }
    std::vector<Item>& items = m.map[where].items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), std::move(x));
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, LPCSTR item)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    HMENU where;
    size_t index;
    if (!Locate(m, menu, position, flags, &where, &index)) return FALSE;
    Item& old = m.map[where].items[index];
    Item x = MakeItem(flags, idOrSub, item);
    if ((old.flags & MF_POPUP) && old.sub != x.sub) FreeMenu(m, old.sub);
    m.map[where].items[index] = std::move(x);
    return TRUE;
}

namespace {
// Takes the item out of its menu; DeleteMenu also frees the sub-menu it opened,
// RemoveMenu leaves that to the caller.
BOOL TakeItem(HMENU menu, UINT position, UINT flags, bool freeSubMenu)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    HMENU where;
    size_t index;
    if (!Locate(m, menu, position, flags, &where, &index)) return FALSE;
    std::vector<Item>& items = m.map[where].items;
    const Item gone = items[index];
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    if (freeSubMenu && (gone.flags & MF_POPUP)) FreeMenu(m, gone.sub);
    return TRUE;
}
} // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    return TakeItem(menu, position, flags, false);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    return TakeItem(menu, position, flags, true);
}

int GetMenuItemCount(HMENU menu)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    auto it = m.map.find(menu);
    return it == m.map.end() ? -1 : static_cast<int>(it->second.items.size());
}

UINT GetMenuItemID(HMENU menu, int position)
{
    const std::vector<Item> items = ItemsOf(menu);
    if (position < 0 || static_cast<size_t>(position) >= items.size()) return 0xFFFFFFFFu;
    const Item& x = items[static_cast<size_t>(position)];
    if (x.flags & MF_POPUP) return 0xFFFFFFFFu;
    return (x.flags & MF_SEPARATOR) ? 0 : x.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    const std::vector<Item> items = ItemsOf(menu);
    if (position < 0 || static_cast<size_t>(position) >= items.size()) return nullptr;
    const Item& x = items[static_cast<size_t>(position)];
    return (x.flags & MF_POPUP) ? x.sub : nullptr;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    HMENU where;
    size_t index;
    if (!Locate(m, menu, item, flags, &where, &index)) return 0;
    const std::string& text = m.map[where].items[index].text;
    if (!buffer || size <= 0) return static_cast<int>(text.size());
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    HMENU where;
    size_t index;
    if (!Locate(m, menu, item, flags, &where, &index)) return kMenuNoItem;
    return m.map[where].items[index].flags;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    HMENU where;
    size_t index;
    if (!Locate(m, menu, item, enable, &where, &index)) return kMenuNoItem;
    UINT& f = m.map[where].items[index].flags;
    const UINT old = f & (MF_GRAYED | MF_DISABLED);
    f = (f & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    HMENU where;
    size_t index;
    if (!Locate(m, menu, item, check, &where, &index)) return kMenuNoItem;
    UINT& f = m.map[where].items[index].flags;
    const UINT old = f & MF_CHECKED;
    f = (f & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info)
{
    if (!info) return FALSE;
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    HMENU where;
    size_t index;
    if (!Locate(m, menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &where, &index)) return FALSE;
    const Item& x = m.map[where].items[index];
    if (info->fMask & MIIM_FTYPE) info->fType = x.flags & (MF_OWNERDRAW | MF_SEPARATOR);
    if (info->fMask & MIIM_STATE) info->fState = x.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    if (info->fMask & MIIM_ID) info->wID = x.id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = (x.flags & MF_POPUP) ? x.sub : nullptr;
    if (info->fMask & MIIM_DATA) info->dwItemData = x.data;
    if (info->fMask & MIIM_STRING) {
        if (info->dwTypeData && info->cch > 0) {
            const size_t n = std::min(x.text.size(), static_cast<size_t>(info->cch - 1));
            x.text.copy(info->dwTypeData, n);
            info->dwTypeData[n] = '\0';
            info->cch = static_cast<UINT>(n);
        } else {
            info->cch = static_cast<UINT>(x.text.size());
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info)
{
    if (!info) return FALSE;
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    HMENU where;
    size_t index;
    if (!Locate(m, menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &where, &index)) return FALSE;
    Item& x = m.map[where].items[index];
    if (info->fMask & MIIM_FTYPE)
        x.flags = (x.flags & ~(MF_OWNERDRAW | MF_SEPARATOR)) | (info->fType & (MF_OWNERDRAW | MF_SEPARATOR));
    if (info->fMask & MIIM_STATE)
        x.flags = (x.flags & ~(MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) |
                  (info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT));
    if (info->fMask & MIIM_ID) x.id = info->wID;
    if (info->fMask & MIIM_DATA) x.data = info->dwItemData;
    if ((info->fMask & MIIM_STRING) && info->dwTypeData) x.text = info->dwTypeData;
    if (info->fMask & MIIM_SUBMENU) {
        if (info->hSubMenu && (!m.map.count(info->hSubMenu) || info->hSubMenu == where)) return FALSE;
        x.sub = info->hSubMenu;
        x.flags = info->hSubMenu ? (x.flags | MF_POPUP) : (x.flags & ~MF_POPUP);
    }
    return TRUE;
}

BOOL GetMenuItemRect(HWND window, HMENU menu, UINT position, RECT* rect)
{
    if (!t_tracker || !rect) return FALSE;
    for (const Level& l : t_tracker->levels) {
        if (l.menu != menu || (window && window != l.window)) continue;
        if (position >= l.rects.size()) return FALSE;
        RECT r = l.rects[position];
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ClientToScreen(l.window, &tl);
        ClientToScreen(l.window, &br);
        *rect = RECT{tl.x, tl.y, br.x, br.y};
        return TRUE;
    }
    return FALSE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const void*)
{
    if (!IsMenu(menu) || t_tracker) return FALSE; // one menu at a time per thread
    Tracker tracker;
    tracker.owner = owner;
    tracker.flags = flags;
    t_tracker = &tracker;
    if (owner) SendMessageA(owner, WM_ENTERMENULOOP, FALSE, 0);
    if (OpenLevel(menu, POINT{x, y}, nullptr, 0)) {
        win::RunModalLoop(tracker.levels.front().window, &Filter, nullptr);
    }
    CloseLevelsAbove(0);
    t_tracker = nullptr;
    if (owner) SendMessageA(owner, WM_EXITMENULOOP, FALSE, 0);
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(tracker.picked);
    if (tracker.picked && owner) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(tracker.picked), 0), 0);
    return tracker.picked ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu()
{
    if (!t_tracker) return FALSE;
    End(0);
    return TRUE;
}

HMENU LoadMenuA(HINSTANCE module, LPCSTR name)
{
    if (!IS_INTRESOURCE(name)) return nullptr;
    ui::MenuTemplate t;
    if (!ui::FindMenuTemplate(module, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), &t)) return nullptr;
    return Build(t.items, 0);
}

namespace ui {

void RegisterMenuTemplate(HINSTANCE module, const MenuTemplate& menu)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    m.templates[{module, menu.id}] = menu;
}

bool FindMenuTemplate(HINSTANCE module, WORD id, MenuTemplate* out)
{
    Menus& m = menus();
    std::lock_guard lk(m.lock);
    auto it = m.templates.find({module, id});
    if (it == m.templates.end()) it = m.templates.find({nullptr, id});
    if (it == m.templates.end()) return false;
    if (out) *out = it->second;
    return true;
}

HWND MenuWindow(HMENU menu)
{
    if (!t_tracker) return nullptr;
    for (const Level& l : t_tracker->levels)
        if (l.menu == menu) return l.window;
    return nullptr;
}

void RegisterMenuClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = MenuProc;
        wc.lpszClassName = "#32768";
        RegisterClassExA(&wc);
    });
}

} // namespace ui
