#include "Limner/VoMenu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_set>

#include "Limner/Limner.h"
#include "gdi/DeviceContext.h"
#include "ui/Controls.h"

namespace {

// The live items of every VoMenu, so that an owner message whose item data
// is not one of them is left alone.
std::mutex g_lock;
std::unordered_set<const void*> g_items;
struct Alphabet {
    std::string order, values;
};
std::map<HMENU, Alphabet> g_alphabets; // under g_lock

// The letter a character counts as in the popup's alphabet, lower case.
int LetterValue(HMENU menu, unsigned char c)
{
    auto it = g_alphabets.find(menu);
    if (it != g_alphabets.end()) {
        const Alphabet& a = it->second;
        for (size_t i = 0; i < a.order.size() && i < a.values.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a.order[i])) == std::tolower(c))
                return std::tolower(static_cast<unsigned char>(a.values[i]));
    }
    return std::tolower(c);
}

// "{3,4}Key" gives tile (3, 4) and "Key"; without braces, or with braces
// that do not hold two numbers from 0 to 255, no tile and what follows the
// first "}" (the whole text when there is none).
std::string SplitTile(const std::string& source, POINT* tile)
{
    *tile = POINT{-1, -1};
    if (source.empty() || source[0] != '{') return source;
    const size_t close = source.find('}');
    if (close == std::string::npos) return source;
    const std::string inside = source.substr(1, close - 1);
    const size_t comma = inside.find(',');
    auto number = [](const std::string& s, long* out) {
        if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        *out = std::strtol(s.c_str(), nullptr, 10);
        return *out <= 255;
    };
    long c = 0, r = 0;
    if (comma != std::string::npos && number(inside.substr(0, comma), &c) && number(inside.substr(comma + 1), &r))
        *tile = POINT{static_cast<LONG>(c), static_cast<LONG>(r)};
    return source.substr(close + 1);
}

COLORREF FromRgb(unsigned long rgb) // 0xRRGGBB to a COLORREF
{
    return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

} // namespace

VoMenu::VoMenu(HINSTANCE owner)
    : VoBase(owner), text_(GetSysColor(COLOR_BTNTEXT)), back_(GetSysColor(COLOR_BTNFACE)),
      highlight_(GetSysColor(COLOR_HIGHLIGHT)), highlightText_(GetSysColor(COLOR_HIGHLIGHTTEXT))
{
}

VoMenu::~VoMenu() { DestroyMenu(); }

BOOL VoMenu::DestroyMenu()
{
    if (!menu_ && items_.empty() && alphabets_.empty()) return FALSE;
    if (menu_) ::DestroyMenu(menu_);
    menu_ = nullptr;
    {
        std::lock_guard lk(g_lock);
        for (const Item& i : items_) g_items.erase(&i);
        for (HMENU popup : alphabets_) g_alphabets.erase(popup);
    }
    items_.clear();
    alphabets_.clear();
    if (strip_ != PictrelBroker::kNoId) GetImgBroker()->ReleaseTileImage(strip_);
    strip_ = PictrelBroker::kNoId;
    return TRUE;
}

CString VoMenu::Translate(const std::string& key) const
{
    VoTranslator* translator = GetTranslator(owner_);
    return translator->Lookup(prefix_ + "." + key.c_str(), nullptr, language_);
}

void VoMenu::ReadSkin(UINT menuId)
{
    std::lock_guard lk(limner::SkinMutex());
    CXMLControl* skin = GetXMLParser(owner_);
    skin->SetCtrlType(CXMLControl::kMenu);
    if (!skin->InitControl(static_cast<int>(menuId)) && !skin->InitControl(0)) return;
    const CString strip = skin->GetSafeElementText("image.icons");
    const CSize size = skin->GetCtrlSize("size.icon");
    if (size.cx > 0 && size.cy > 0) tileSize_ = SIZE{size.cx, size.cy};
    if (!strip.IsEmpty()) strip_ = GetImgBroker()->SetTileImage(strip, CSize(tileSize_.cx, tileSize_.cy));
    auto colour = [&](const char* key, COLORREF* out) {
        if (skin->GetElement(key)) *out = FromRgb(skin->GetRGBColor(key));
    };
    colour("color.text", &text_);
    colour("color.background", &back_);
    colour("color.highlight", &highlight_);
    colour("color.highlighttext", &highlightText_);
}

void VoMenu::Convert(HMENU menu, int depth)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 32; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) continue;
        char buffer[512];
        GetMenuStringA(menu, static_cast<UINT>(i), buffer, sizeof buffer, MF_BYPOSITION);
        Item item;
        item.menu = this;
        const std::string key = SplitTile(buffer, &item.tile);
        item.text = Translate(key).GetString();
        items_.push_back(item);
        {
            std::lock_guard lk(g_lock);
            g_items.insert(&items_.back());
        }
        MENUITEMINFOA info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        info.fType = MFT_OWNERDRAW;
        info.dwItemData = reinterpret_cast<ULONG_PTR>(&items_.back());
        SetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        if (HMENU sub = ::GetSubMenu(menu, i)) Convert(sub, depth + 1);
    }
}

BOOL VoMenu::LoadODMenu(UINT menuId, const char* prefix, const CString& language)
{
    DestroyMenu();
    prefix_ = prefix ? prefix : "";
    language_ = language;
    HMENU menu = LoadMenuA(owner_, MAKEINTRESOURCEA(static_cast<WORD>(menuId)));
    if (!menu && owner_ != limner::ProgramInstance())
        menu = LoadMenuA(limner::ProgramInstance(), MAKEINTRESOURCEA(static_cast<WORD>(menuId)));
    if (!menu) return FALSE;
    menu_ = menu;
    ReadSkin(menuId);
    Convert(menu_, 0);
    return TRUE;
}

VoMenu::Item* VoMenu::ItemAt(HMENU menu, UINT item, UINT flags) const
{
    MENUITEMINFOA info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    if (!GetMenuItemInfoA(menu, item, (flags & MF_BYPOSITION) ? TRUE : FALSE, &info)) return nullptr;
    if (!(info.fType & MFT_OWNERDRAW)) return nullptr;
    auto* found = reinterpret_cast<Item*>(info.dwItemData);
    std::lock_guard lk(g_lock);
    return g_items.count(found) && found->menu == this ? found : nullptr;
}

void VoMenu::SetAlphabetOrder(HMENU popup, const char* order)
{
    if (!popup) return;
    std::lock_guard lk(g_lock);
    g_alphabets[popup].order = order ? order : "";
    if (std::find(alphabets_.begin(), alphabets_.end(), popup) == alphabets_.end()) alphabets_.push_back(popup);
}

void VoMenu::SetAlphabetValues(HMENU popup, const char* values)
{
    if (!popup) return;
    std::lock_guard lk(g_lock);
    g_alphabets[popup].values = values ? values : "";
    if (std::find(alphabets_.begin(), alphabets_.end(), popup) == alphabets_.end()) alphabets_.push_back(popup);
}

LRESULT VoMenu::FindKeyboardShortcut(UINT character, UINT, HMENU menu)
{
    const int count = menu ? ::GetMenuItemCount(menu) : 0;
    if (count <= 0 || character == 0 || character > 0xFF) return 0;
    int want = 0;
    {
        std::lock_guard lk(g_lock);
        want = LetterValue(menu, static_cast<unsigned char>(character));
    }
    auto letter = [&](int position) {
        MENUITEMINFOA info;
        info.fMask = MIIM_DATA | MIIM_FTYPE | MIIM_STATE;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info) || !(info.fType & MFT_OWNERDRAW) ||
            (info.fState & (MF_GRAYED | MF_DISABLED)))
            return -1;
        auto* item = reinterpret_cast<Item*>(info.dwItemData);
        std::lock_guard lk(g_lock);
        if (!g_items.count(item) || item->text.empty()) return -1;
        const size_t amp = item->text.find('&');
        const char c = amp != std::string::npos && amp + 1 < item->text.size() ? item->text[amp + 1] : item->text[0];
        return LetterValue(menu, static_cast<unsigned char>(c));
    };
    for (int position = 0; position < count; ++position)
        if (letter(position) == want) return static_cast<LRESULT>(MAKELPARAM(static_cast<WORD>(position), MNC_EXECUTE));
    return 0;
}

int VoMenu::FindMenuPos(const char* text, HMENU menu) const
{
    if (!menu) menu = menu_;
    if (!text || !menu) return -1;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (Item* item = ItemAt(menu, static_cast<UINT>(i), MF_BYPOSITION); item && item->text == text) return i;
    return -1;
}

CString VoMenu::GetMenuItemData(HMENU menu, int position) const
{
    Item* item = ItemAt(menu ? menu : menu_, static_cast<UINT>(position), MF_BYPOSITION);
    return item ? CString(item->text.c_str()) : CString();
}

BOOL VoMenu::SetMenuItemData(HMENU menu, int position, const char* text)
{
    Item* item = ItemAt(menu ? menu : menu_, static_cast<UINT>(position), MF_BYPOSITION);
    if (!item) return FALSE;
    item->text = text ? text : "";
    return TRUE;
}

BOOL VoMenu::SetMenuItemText(UINT command, const char* text)
{
    Item* item = ItemAt(menu_, command, MF_BYCOMMAND);
    if (!item) return FALSE;
    item->text = text ? text : "";
    return TRUE;
}

BOOL VoMenu::SetMenuItemTileId(HMENU menu, int position, POINT tile)
{
    Item* item = ItemAt(menu ? menu : menu_, static_cast<UINT>(position), MF_BYPOSITION);
    if (!item) return FALSE;
    item->tile = tile;
    return TRUE;
}

POINT VoMenu::GetMenuItemTileId(HMENU menu, int position) const
{
    Item* item = ItemAt(menu ? menu : menu_, static_cast<UINT>(position), MF_BYPOSITION);
    return item ? item->tile : POINT{-1, -1};
}

BOOL VoMenu::SetItemIcon(UINT command, HICON icon)
{
    Item* item = ItemAt(menu_, command, MF_BYCOMMAND);
    if (!item) return FALSE;
    item->icon = icon;
    return TRUE;
}

HICON VoMenu::GetItemIcon(UINT command) const
{
    Item* item = ItemAt(menu_, command, MF_BYCOMMAND);
    return item ? item->icon : nullptr;
}

BOOL VoMenu::RemoveMenu(UINT item, UINT flags) { return menu_ ? ::RemoveMenu(menu_, item, flags) : FALSE; }

BOOL VoMenu::AppendODMenu(HMENU menu, UINT flags, UINT command, const char* source, const char* text, BOOL literal)
{
    if (!menu) menu = menu_;
    if (!menu || !IsMenu(menu)) return FALSE;
    Item item;
    item.menu = this;
    const std::string key = SplitTile(source ? source : "", &item.tile);
    const std::string shown = text ? text : key;
    item.text = literal ? shown : std::string(Translate(shown).GetString());
    items_.push_back(item);
    {
        std::lock_guard lk(g_lock);
        g_items.insert(&items_.back());
    }
    const UINT keep = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    return AppendMenuA(menu, MF_OWNERDRAW | keep, command, reinterpret_cast<LPCSTR>(&items_.back()));
}

BOOL VoMenu::TrackPopupMenu(HMENU popup, UINT flags, int x, int y, CWnd* owner)
{
    if (!popup) popup = GetSubMenu(0);
    if (!popup) return FALSE;
    return TrackPopupMenuEx(popup, flags, x, y, owner ? owner->GetSafeHwnd() : nullptr, nullptr);
}

bool VoMenu::HandleOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_MENUCHAR) {
        *result = FindKeyboardShortcut(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        return *result != 0;
    }
    if ((message != WM_MEASUREITEM && message != WM_DRAWITEM) || !lParam) return false;
    Item* item = nullptr;
    {
        std::lock_guard lk(g_lock);
        const ULONG_PTR data = message == WM_MEASUREITEM ? reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemData
                                                         : reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemData;
        const UINT type = message == WM_MEASUREITEM ? reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlType
                                                    : reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->CtlType;
        if (type != ODT_MENU || !g_items.count(reinterpret_cast<const void*>(data))) return false;
        item = reinterpret_cast<Item*>(data);
    }
    if (message == WM_MEASUREITEM) item->menu->Measure(*item, *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    else item->menu->Draw(*item, *reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
    return true;
}

void VoMenu::Measure(Item& item, MEASUREITEMSTRUCT& measure)
{
    HDC dc = GetDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, item.text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    ReleaseDC(nullptr, dc);
    // Icon column, text, and room for a sub-menu arrow on the right.
    measure.itemWidth = static_cast<UINT>(kMargin + tileSize_.cx + kGap + r.right + 24);
    measure.itemHeight = static_cast<UINT>(std::max<LONG>({kMinItemHeight, tileSize_.cy + 4, r.bottom + 6}));
}

void VoMenu::Draw(Item& item, const DRAWITEMSTRUCT& draw)
{
    HDC dc = draw.hDC;
    const RECT r = draw.rcItem;
    const bool hot = (draw.itemState & ODS_SELECTED) != 0;
    const bool grayed = (draw.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const COLORREF back = hot ? highlight_ : back_;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    const int iconX = r.left + kMargin, iconY = (r.top + r.bottom - tileSize_.cy) / 2;
    if (strip_ != PictrelBroker::kNoId && item.tile.x >= 0 && item.tile.y >= 0) {
        const uint32_t fill = 0xFF000000u | (static_cast<uint32_t>(back & 0xFF) << 16) | (back & 0xFF00u) |
                              ((back >> 16) & 0xFFu);
        MemoryCanvas tile(tileSize_.cx, tileSize_.cy, fill);
        GetImgBroker()->DisplayTileTransparent(strip_, tile, 0, 0, item.tile.x, item.tile.y);
        gdi::DrawCanvas(dc, iconX, iconY, tile);    } else if (win::IconPixels(item.icon, nullptr, nullptr)) { // an icon resource given to the item
        DrawIconEx(dc, iconX, iconY, item.icon, tileSize_.cx, tileSize_.cy, 0, nullptr, DI_NORMAL);
    }
    if (draw.itemState & ODS_CHECKED) { // a frame round the icon column
        RECT frame{iconX - 1, iconY - 1, iconX + tileSize_.cx + 1, iconY + tileSize_.cy + 1};
        HBRUSH ink = CreateSolidBrush(hot ? highlightText_ : text_);
        FrameRect(dc, &frame, ink);
        DeleteObject(ink);
    }
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, grayed ? GetSysColor(COLOR_GRAYTEXT) : hot ? highlightText_ : text_);
    RECT t{iconX + tileSize_.cx + kGap, r.top, r.right - 20, r.bottom};
    DrawTextA(dc, item.text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
