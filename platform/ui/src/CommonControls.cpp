#include "ui/CommonControls.h"

#include "ControlProcs.h"
#include "ui/ListBox.h"
#include "ui/Trackbar.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kHeaderHeight = 20;
constexpr int kEditableComboHeight = 21;
constexpr int kComboEditId = 1001; // the edit field's id, as on Windows
constexpr int kRowHeight = 17;

struct Column {
    std::string text;
    int width = 0;
    int fmt = 0;
};
struct Row {
    std::vector<std::string> texts; // one per column, padded on demand
    LPARAM param = 0;
    bool selected = false;
    bool focused = false;
    UINT stateImage = 0; // 0 none, 1 unchecked, 2 checked
    int image = -1;
};
struct ListState {
    std::vector<Column> columns;
    std::vector<Row> rows;
    HFONT font = nullptr;
    DWORD exStyle = 0;
    HIMAGELIST smallImages = nullptr;
};
struct ComboEntry {
    std::string text;
    LPARAM data = 0;
};
struct ComboState {
    std::vector<ComboEntry> entries;
    int selection = -1;
    HFONT font = nullptr;
    HWND edit = nullptr; // the edit field of an editable (CBS_DROPDOWN) box
};
struct SpinState {
    int low = 0, high = 100, pos = 0;
    HWND buddy = nullptr;
};

// Every control's state lives on its window's thread; the lock guards the maps.
template <class T>
struct Map {
    std::mutex lock;
    std::unordered_map<HWND, T> map;
    T& operator[](HWND h)
    {
        std::lock_guard lk(lock);
        return map[h];
    }
    void erase(HWND h)
    {
        std::lock_guard lk(lock);
        map.erase(h);
    }
};
Map<ListState>& lists()
{
    static Map<ListState> m;
    return m;
}
Map<ComboState>& combos()
{
    static Map<ComboState> m;
    return m;
}
Map<SpinState>& spins()
{
    static Map<SpinState> m;
    return m;
}

HFONT Or(HFONT f) { return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

LRESULT NotifyParent(HWND h, NMLISTVIEW& nm)
{
    HWND parent = GetParent(h);
    if (!parent) return 0;
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    return SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void Command(HWND h, WORD code)
{
    if (HWND parent = GetParent(h))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code),
                     reinterpret_cast<LPARAM>(h));
}

// --- List view ------------------------------------------------------------

constexpr int kCheckWidth = 16;
constexpr int kSmallIconWidth = 16;

int HeaderHeight(HWND h)
{
    return (static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight;
}

UINT RowState(const Row& r)
{
    return (r.selected ? LVIS_SELECTED : 0) | (r.focused ? LVIS_FOCUSED : 0) | INDEXTOSTATEIMAGEMASK(r.stateImage);
}

void PaintCheck(HDC dc, int x, int y, bool checked)
{
    RECT b{x, y, x + 13, y + 13};
    RECT edge = b;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    FillRect(dc, &edge, GetSysColorBrush(COLOR_WINDOW));
    if (!checked) return;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int k = 0; k < 3; ++k) {
        MoveToEx(dc, b.left + 3, b.top + 5 + k, nullptr);
        LineTo(dc, b.left + 5, b.top + 7 + k);
        LineTo(dc, b.left + 10, b.top + 2 + k);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

std::string& Cell(Row& row, int column)
{
    if (row.texts.size() <= static_cast<size_t>(column)) row.texts.resize(static_cast<size_t>(column) + 1);
    return row.texts[static_cast<size_t>(column)];
}

void PaintList(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    ListState s = lists()[h];
    SelectObject(dc, Or(s.font));
    SetBkMode(dc, TRANSPARENT);
    const int header = HeaderHeight(h);
    int x = 0;
    for (const Column& col : header ? s.columns : std::vector<Column>()) {
        RECT head{x, 0, x + col.width, kHeaderHeight};
        FillRaisedPanel(dc, head);
        RECT text{head.left + 4, head.top, head.right - 4, head.bottom};
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextA(dc, col.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        x += col.width;
    }
    const bool checks = (s.exStyle & LVS_EX_CHECKBOXES) != 0;
    const int lead = (checks ? kCheckWidth : 0) + (s.smallImages ? kSmallIconWidth : 0);
    int y = header;
    for (Row& row : s.rows) {
        if (y >= c.bottom) break;
        RECT line{lead, y, c.right, y + kRowHeight};
        if (row.selected) FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
        if (checks) PaintCheck(dc, 2, y + (kRowHeight - 13) / 2, row.stateImage == 2);
        if (s.smallImages && row.image >= 0)
            ImageList_Draw(s.smallImages, row.image, dc, checks ? kCheckWidth : 0, y + (kRowHeight - 16) / 2,
                           ILD_TRANSPARENT);
        SetTextColor(dc, GetSysColor(row.selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        int cx = 0;
        for (size_t i = 0; i < s.columns.size(); ++i) {
            RECT cell{cx + 4 + (i == 0 ? lead : 0), y, cx + s.columns[i].width - 4, y + kRowHeight};
            DrawTextA(dc, Cell(row, static_cast<int>(i)).c_str(), -1, &cell,
                      DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            cx += s.columns[i].width;
        }
        y += kRowHeight;
    }
    EndPaint(h, &ps);
}

void SelectRow(HWND h, int index)
{
    int changed = -1;
    UINT oldState = 0, newState = 0;
    {
        std::lock_guard lk(lists().lock);
        ListState& s = lists().map[h];
        for (int i = 0; i < static_cast<int>(s.rows.size()); ++i) {
            Row& r = s.rows[static_cast<size_t>(i)];
            const bool want = i == index;
            if (want && (!r.selected || !r.focused)) {
                changed = i;
                oldState = RowState(r);
            }
            r.selected = want;
            r.focused = want;
            if (want) newState = RowState(r);
        }
    }
    InvalidateRect(h, nullptr, TRUE);
    if (changed >= 0) {
        NMLISTVIEW nm;
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = changed;
        nm.uOldState = oldState;
        nm.uNewState = newState;
        nm.uChanged = LVIF_STATE;
        NotifyParent(h, nm);
    }
}

// Sets a row's state image; tells the parent when it changed.
void SetStateImage(HWND h, int index, UINT image)
{
    UINT oldState = 0, newState = 0;
    LPARAM param = 0;
    {
        std::lock_guard lk(lists().lock);
        auto& rows = lists().map[h].rows;
        if (index < 0 || static_cast<size_t>(index) >= rows.size()) return;
        Row& r = rows[static_cast<size_t>(index)];
        if (r.stateImage == image) return;
        oldState = RowState(r);
        r.stateImage = image;
        newState = RowState(r);
        param = r.param;
    }
    InvalidateRect(h, nullptr, TRUE);
    NMLISTVIEW nm;
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = index;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = param;
    NotifyParent(h, nm);
}

LRESULT ListProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    auto& map = lists();
    switch (m) {
    case WM_SETFONT: map[h].font = reinterpret_cast<HFONT>(wp); InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(Or(map[h].font));
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: map.erase(h); return 0;
    case WM_PAINT: PaintList(h); return 0;
    case LVM_INSERTCOLUMNA: {
        auto* col = reinterpret_cast<const LVCOLUMNA*>(lp);
        if (!col) return -1;
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        const size_t at = std::min(static_cast<size_t>(wp), s.columns.size());
        Column c;
        if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
        if (col->mask & LVCF_WIDTH) c.width = col->cx;
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        s.columns.insert(s.columns.begin() + static_cast<long>(at), c);
        for (Row& r : s.rows)
            if (r.texts.size() > at) r.texts.insert(r.texts.begin() + static_cast<long>(at), std::string());
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        if (wp >= s.columns.size()) return FALSE;
        s.columns.erase(s.columns.begin() + static_cast<long>(wp));
        for (Row& r : s.rows)
            if (r.texts.size() > wp) r.texts.erase(r.texts.begin() + static_cast<long>(wp));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETCOLUMNA: {
        auto* col = reinterpret_cast<LVCOLUMNA*>(lp);
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        if (!col || wp >= s.columns.size()) return FALSE;
        const Column& c = s.columns[wp];
        if (col->mask & LVCF_TEXT) CopyOut(c.text, col->pszText, col->cchTextMax);
        if (col->mask & LVCF_WIDTH) col->cx = c.width;
        if (col->mask & LVCF_FMT) col->fmt = c.fmt;
        return TRUE;
    }
    case LVM_GETITEMCOUNT: {
        std::lock_guard lk(map.lock);
        return static_cast<LRESULT>(map.map[h].rows.size());
    }
    case LVM_INSERTITEMA: {
        auto* item = reinterpret_cast<const LVITEMA*>(lp);
        if (!item || item->iSubItem != 0) return -1;
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        const size_t at = std::min(static_cast<size_t>(std::max(item->iItem, 0)), s.rows.size());
        Row r;
        if ((item->mask & LVIF_TEXT) && item->pszText) Cell(r, 0) = item->pszText;
        if (item->mask & LVIF_PARAM) r.param = item->lParam;
        if (item->mask & LVIF_IMAGE) r.image = item->iImage;
        if (item->mask & LVIF_STATE) {
            r.selected = (item->state & item->stateMask & LVIS_SELECTED) != 0;
            r.focused = (item->state & item->stateMask & LVIS_FOCUSED) != 0;
            if (item->stateMask & LVIS_STATEIMAGEMASK) r.stateImage = (item->state & LVIS_STATEIMAGEMASK) >> 12;
        }
        if (r.stateImage == 0 && (s.exStyle & LVS_EX_CHECKBOXES)) r.stateImage = 1;
        s.rows.insert(s.rows.begin() + static_cast<long>(at), std::move(r));
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case LVM_SETITEMA:
    case LVM_SETITEMTEXTA: {
        auto* item = reinterpret_cast<const LVITEMA*>(lp);
        if (!item) return FALSE;
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        const int index = m == LVM_SETITEMTEXTA ? static_cast<int>(wp) : item->iItem;
        if (index < 0 || static_cast<size_t>(index) >= s.rows.size() || item->iSubItem < 0) return FALSE;
        Row& r = s.rows[static_cast<size_t>(index)];
        if (m == LVM_SETITEMTEXTA || (item->mask & LVIF_TEXT)) Cell(r, item->iSubItem) = item->pszText ? item->pszText : "";
        if (m == LVM_SETITEMA && (item->mask & LVIF_PARAM)) r.param = item->lParam;
        if (m == LVM_SETITEMA && (item->mask & LVIF_IMAGE)) r.image = item->iImage;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMA:
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lp);
        if (!item) return 0;
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        const int index = m == LVM_GETITEMTEXTA ? static_cast<int>(wp) : item->iItem;
        if (index < 0 || static_cast<size_t>(index) >= s.rows.size() || item->iSubItem < 0) {
            CopyOut("", item->pszText, item->cchTextMax);
            return 0;
        }
        Row& r = s.rows[static_cast<size_t>(index)];
        const std::string& text = Cell(r, item->iSubItem);
        if (m == LVM_GETITEMTEXTA || (item->mask & LVIF_TEXT)) CopyOut(text, item->pszText, item->cchTextMax);
        if (item->mask & LVIF_PARAM) item->lParam = r.param;
        if (item->mask & LVIF_STATE) item->state = RowState(r) & item->stateMask;
        if (item->mask & LVIF_IMAGE) item->iImage = r.image;
        return m == LVM_GETITEMTEXTA ? static_cast<LRESULT>(std::min<size_t>(text.size(), item->cchTextMax > 0 ? item->cchTextMax - 1 : 0))
                                     : TRUE;
    }
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<const LVITEMA*>(lp);
        if (!item) return FALSE;
        if (item->stateMask & LVIS_SELECTED) {
            if (item->state & LVIS_SELECTED) SelectRow(h, static_cast<int>(wp));
            else {
                std::lock_guard lk(map.lock);
                auto& rows = map.map[h].rows;
                if (wp < rows.size()) rows[wp].selected = false;
            }
        }
        if (item->stateMask & LVIS_STATEIMAGEMASK)
            SetStateImage(h, static_cast<int>(wp), (item->state & LVIS_STATEIMAGEMASK) >> 12);
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        std::lock_guard lk(map.lock);
        auto& rows = map.map[h].rows;
        return wp < rows.size() ? static_cast<LRESULT>(RowState(rows[wp]) & static_cast<UINT>(lp)) : 0;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        const DWORD old = s.exStyle;
        s.exStyle = (s.exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
        if ((s.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
            for (Row& r : s.rows)
                if (r.stateImage == 0) r.stateImage = 1;
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: {
        std::lock_guard lk(map.lock);
        return static_cast<LRESULT>(map.map[h].exStyle);
    }
    case LVM_SETIMAGELIST: {
        if (static_cast<int>(wp) != LVSIL_SMALL) return 0;
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        HIMAGELIST old = s.smallImages;
        s.smallImages = reinterpret_cast<HIMAGELIST>(lp);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: {
        std::lock_guard lk(map.lock);
        return static_cast<int>(wp) == LVSIL_SMALL ? reinterpret_cast<LRESULT>(map.map[h].smallImages) : 0;
    }
    case LVM_GETCOLUMNWIDTH: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        return wp < s.columns.size() ? s.columns[wp].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        if (wp >= s.columns.size()) return FALSE;
        s.columns[wp].width = static_cast<int>(static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETNEXTITEM: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        const int start = static_cast<int>(static_cast<intptr_t>(wp));
        for (int i = std::max(start + 1, 0); i < static_cast<int>(s.rows.size()); ++i)
            if (!(lp & LVNI_SELECTED) || s.rows[static_cast<size_t>(i)].selected) return i;
        return -1;
    }
    case LVM_DELETEITEM: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        if (wp >= s.rows.size()) return FALSE;
        s.rows.erase(s.rows.begin() + static_cast<long>(wp));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        std::lock_guard lk(map.lock);
        map.map[h].rows.clear();
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lp);
        if (!compare) return FALSE;
        // The rows are sorted on a copy, so that the comparison may ask the
        // control about its rows without meeting the lock.
        std::vector<Row> rows;
        {
            std::lock_guard lk(map.lock);
            rows = map.map[h].rows;
        }
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            return compare(a.param, b.param, static_cast<LPARAM>(wp)) < 0;
        });
        {
            std::lock_guard lk(map.lock);
            map.map[h].rows = std::move(rows);
        }
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        const int x = static_cast<short>(LOWORD(static_cast<uintptr_t>(lp)));
        const int y = static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)));
        SetFocus(h);
        if (y < HeaderHeight(h)) {
            std::vector<Column> columns = map[h].columns;
            int left = 0;
            for (size_t i = 0; i < columns.size(); ++i) {
                if (x >= left && x < left + columns[i].width) {
                    NMLISTVIEW nm;
                    nm.hdr.code = LVN_COLUMNCLICK;
                    nm.iSubItem = static_cast<int>(i);
                    NotifyParent(h, nm);
                    break;
                }
                left += columns[i].width;
            }
            return 0;
        }
        const int index = (y - HeaderHeight(h)) / kRowHeight;
        UINT image = 0;
        size_t count = 0;
        bool checks = false;
        {
            std::lock_guard lk(map.lock);
            ListState& s = map.map[h];
            count = s.rows.size();
            checks = (s.exStyle & LVS_EX_CHECKBOXES) != 0;
            if (index >= 0 && static_cast<size_t>(index) < count) image = s.rows[static_cast<size_t>(index)].stateImage;
        }
        if (index < 0 || static_cast<size_t>(index) >= count) return 0;
        if (checks && x < kCheckWidth) SetStateImage(h, index, image == 2 ? 1 : 2); // the box: turn it over
        else SelectRow(h, index);
        return 0;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// --- Combo box --------------------------------------------------------------

void PaintCombo(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    // The closed box is at most as tall as an editable one; a taller window
    // holds the dropped list too, which is never dropped here, so the rest is
    // left to the parent's background.
    c.bottom = std::min<LONG>(c.bottom, kEditableComboHeight);
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    ComboState s = combos()[h];
    RECT edge = c;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    const int arrow = std::min<int>(16, c.right - c.left);
    RECT button{c.right - 2 - arrow, 2, c.right - 2, c.bottom - 2};
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    RECT be = button;
    DrawEdge(dc, &be, EDGE_RAISED, BF_RECT);
    // The arrow: a small triangle pointing down.
    const int mx = (button.left + button.right) / 2, my = (button.top + button.bottom) / 2 - 1;
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    for (int i = 0; i < 3; ++i) {
        RECT line{mx - 3 + i, my + i, mx + 4 - i, my + i + 1};
        FillRect(dc, &line, ink);
    }
    SelectObject(dc, Or(s.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    if (!s.edit && s.selection >= 0 && static_cast<size_t>(s.selection) < s.entries.size()) {
        RECT text{4, 2, button.left - 2, c.bottom - 2};
        DrawTextA(dc, s.entries[static_cast<size_t>(s.selection)].text.c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    EndPaint(h, &ps);
}

// An editable box shows the picked entry in its edit field, as Windows does
// for every change of the selection.
void ShowSelectionInEdit(HWND h)
{
    std::string text;
    {
        std::lock_guard lk(combos().lock);
        const ComboState& s = combos().map[h];
        if (!s.edit || s.selection < 0 || static_cast<size_t>(s.selection) >= s.entries.size()) return;
        text = s.entries[static_cast<size_t>(s.selection)].text;
    }
    SetWindowTextA(h, text.c_str());
}

// Moves the selection by `step`, kept in the list; true when it moved.
bool StepCombo(HWND h, int step)
{
    bool moved = false;
    {
        std::lock_guard lk(combos().lock);
        ComboState& s = combos().map[h];
        if (s.entries.empty()) return false;
        const int last = static_cast<int>(s.entries.size()) - 1;
        const int next = std::clamp(s.selection + step, 0, last);
        moved = next != s.selection;
        s.selection = next;
    }
    if (moved) {
        ShowSelectionInEdit(h);
        InvalidateRect(h, nullptr, TRUE);
        Command(h, CBN_SELCHANGE);
    }
    return moved;
}

std::string WindowText(HWND h)
{
    std::string s(static_cast<size_t>(GetWindowTextLengthA(h)), '\0');
    if (!s.empty()) GetWindowTextA(h, s.data(), static_cast<int>(s.size()) + 1);
    return s;
}

// A drop-down box's window is its closed box: a taller height asked for
// (the template's, a SetWindowPos) counts the list, which is never dropped,
// so the window keeps at most the closed height and the controls below it
// get their clicks.
void ClampComboHeight(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    if (r.bottom - r.top > kEditableComboHeight)
        SetWindowPos(h, nullptr, 0, 0, r.right - r.left, kEditableComboHeight, SWP_NOMOVE | SWP_NOZORDER);
}

bool IsEditable(HWND h) { return (static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & 0x3) == CBS_DROPDOWN; }

LRESULT ComboProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    auto& map = combos();
    switch (m) {
    case WM_CREATE:
        if (IsEditable(h)) {
            // The template's height counts the list, which is never dropped
            // here: the box is as tall as its edit field.
            RECT r;
            GetWindowRect(h, &r);
            const int width = r.right - r.left;
            SetWindowPos(h, nullptr, 0, 0, width, kEditableComboHeight, SWP_NOMOVE | SWP_NOZORDER);
            const int arrow = std::min<int>(16, width);
            HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 2, 2,
                                        std::max(0, width - arrow - 4), kEditableComboHeight - 4, h,
                                        reinterpret_cast<void*>(static_cast<uintptr_t>(kComboEditId)), nullptr,
                                        nullptr);
            map[h].edit = edit;
        } else {
            ClampComboHeight(h);
        }
        return 0;
    case WM_SIZE: ClampComboHeight(h); return 0;
    case WM_SETFONT:
        map[h].font = reinterpret_cast<HFONT>(wp);
        if (HWND edit = map[h].edit) SendMessageA(edit, WM_SETFONT, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(Or(map[h].font));
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: map.erase(h); return 0;
    case WM_PAINT: PaintCombo(h); return 0;
    case WM_SETFOCUS:
        if (HWND edit = map[h].edit) SetFocus(edit);
        return 0;
    case WM_SETTEXT: {
        // The box's text is its edit field's: keep the two the same.
        HWND edit = map[h].edit;
        if (!edit) return TRUE;
        const std::string text = WindowText(h);
        if (WindowText(edit) != text) SetWindowTextA(edit, text.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (HWND edit = map[h].edit; edit && reinterpret_cast<HWND>(lp) == edit && HIWORD(wp) == EN_CHANGE) {
            SetWindowTextA(h, WindowText(edit).c_str());
            Command(h, CBN_EDITCHANGE);
        }
        return 0;
    case CB_LIMITTEXT:
        if (HWND edit = map[h].edit) SendMessageA(edit, EM_LIMITTEXT, wp, 0);
        return TRUE;
    case CB_SETEDITSEL: {
        HWND edit = map[h].edit;
        if (!edit) return CB_ERR;
        const auto start = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lp)));
        const auto end = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lp)));
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), end);
        return TRUE;
    }
    case CB_GETEDITSEL: {
        HWND edit = map[h].edit;
        if (!edit) return CB_ERR;
        return SendMessageA(edit, EM_GETSEL, wp, lp);
    }
    case WM_LBUTTONDOWN:
        SetFocus(h);
        // Past the last entry the list wraps to the first, as a drop-down picked again.
        if (!StepCombo(h, 1)) {
            bool wrap = false;
            {
                std::lock_guard lk(map.lock);
                ComboState& s = map.map[h];
                if (s.entries.size() > 1) {
                    s.selection = 0;
                    wrap = true;
                }
            }
            if (wrap) {
                ShowSelectionInEdit(h);
                InvalidateRect(h, nullptr, TRUE);
                Command(h, CBN_SELCHANGE);
            }
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_DOWN) StepCombo(h, 1);
        else if (wp == VK_UP) StepCombo(h, -1);
        return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        std::lock_guard lk(map.lock);
        ComboState& s = map.map[h];
        const char* text = reinterpret_cast<const char*>(lp);
        size_t at = s.entries.size();
        if (m == CB_INSERTSTRING && static_cast<intptr_t>(wp) >= 0) at = std::min(at, static_cast<size_t>(wp));
        // A sorted box adds after the entries that do not sort after the new
        // one (letter case aside); an insert names its place all the same.
        if (m == CB_ADDSTRING && (static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & CBS_SORT)) {
            const char* key = text ? text : "";
            at = static_cast<size_t>(
                std::upper_bound(s.entries.begin(), s.entries.end(), key,
                                 [](const char* k, const ComboEntry& e) { return strcasecmp(k, e.text.c_str()) < 0; }) -
                s.entries.begin());
        }
        s.entries.insert(s.entries.begin() + static_cast<long>(at), ComboEntry{text ? text : "", 0});
        if (s.selection >= static_cast<int>(at)) ++s.selection;
        return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING: {
        std::lock_guard lk(map.lock);
        ComboState& s = map.map[h];
        if (wp >= s.entries.size()) return CB_ERR;
        s.entries.erase(s.entries.begin() + static_cast<long>(wp));
        if (s.selection == static_cast<int>(wp)) s.selection = -1;
        else if (s.selection > static_cast<int>(wp)) --s.selection;
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(s.entries.size());
    }
    case CB_RESETCONTENT: {
        std::lock_guard lk(map.lock);
        map.map[h].entries.clear();
        map.map[h].selection = -1;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case CB_GETCOUNT: {
        std::lock_guard lk(map.lock);
        return static_cast<LRESULT>(map.map[h].entries.size());
    }
    case CB_GETCURSEL: {
        std::lock_guard lk(map.lock);
        return map.map[h].selection;
    }
    case CB_SETCURSEL: {
        int picked = -1;
        {
            std::lock_guard lk(map.lock);
            ComboState& s = map.map[h];
            if (static_cast<intptr_t>(wp) >= 0 && wp < s.entries.size()) picked = static_cast<int>(wp);
            s.selection = picked;
        }
        InvalidateRect(h, nullptr, TRUE);
        if (picked < 0) return CB_ERR;
        ShowSelectionInEdit(h);
        return picked;
    }
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT: {
        std::lock_guard lk(map.lock);
        ComboState& s = map.map[h];
        if (wp >= s.entries.size()) return CB_ERR;
        const std::string& text = s.entries[wp].text;
        // Like Windows, the buffer is taken to hold the whole text and its zero.
        if (m == CB_GETLBTEXT && lp) std::memcpy(reinterpret_cast<char*>(lp), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case CB_GETITEMDATA:
    case CB_SETITEMDATA: {
        std::lock_guard lk(map.lock);
        ComboState& s = map.map[h];
        if (wp >= s.entries.size()) return CB_ERR;
        if (m == CB_SETITEMDATA) s.entries[wp].data = lp;
        return m == CB_SETITEMDATA ? TRUE : s.entries[wp].data;
    }
    case CB_FINDSTRINGEXACT: {
        std::lock_guard lk(map.lock);
        ComboState& s = map.map[h];
        const char* text = reinterpret_cast<const char*>(lp);
        if (!text) return CB_ERR;
        const size_t from = static_cast<intptr_t>(wp) < 0 ? 0 : static_cast<size_t>(wp) + 1;
        for (size_t i = 0; i < s.entries.size(); ++i) {
            const size_t k = (from + i) % s.entries.size();
            if (strcasecmp(s.entries[k].text.c_str(), text) == 0) return static_cast<LRESULT>(k);
        }
        return CB_ERR;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// --- Spin button ------------------------------------------------------------

void SpinStep(HWND h, int step)
{
    SpinState s;
    {
        std::lock_guard lk(spins().lock);
        SpinState& st = spins().map[h];
        const int lo = std::min(st.low, st.high), hi = std::max(st.low, st.high);
        st.pos = std::clamp(st.pos + step, lo, hi);
        s = st;
    }
    if (s.buddy && IsWindow(s.buddy)) SetWindowTextA(s.buddy, std::to_string(s.pos).c_str());
    if (HWND parent = GetParent(h))
        SendMessageA(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s.pos)),
                     reinterpret_cast<LPARAM>(h));
}

LRESULT SpinProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    auto& map = spins();
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: map.erase(h); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c;
        GetClientRect(h, &c);
        const int mid = (c.bottom - c.top) / 2;
        RECT up{0, 0, c.right, mid}, down{0, mid, c.right, c.bottom};
        for (RECT* half : {&up, &down}) {
            FillRect(dc, half, GetSysColorBrush(COLOR_BTNFACE));
            RECT e = *half;
            DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        RECT c;
        GetClientRect(h, &c);
        const int y = static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)));
        SpinStep(h, y < (c.bottom - c.top) / 2 ? 1 : -1);
        return 0;
    }
    case UDM_SETRANGE32: {
        std::lock_guard lk(map.lock);
        SpinState& s = map.map[h];
        s.low = static_cast<int>(static_cast<intptr_t>(wp));
        s.high = static_cast<int>(lp);
        s.pos = std::clamp(s.pos, std::min(s.low, s.high), std::max(s.low, s.high));
        return 0;
    }
    case UDM_GETRANGE32: {
        std::lock_guard lk(map.lock);
        SpinState& s = map.map[h];
        if (wp) *reinterpret_cast<int*>(wp) = s.low;
        if (lp) *reinterpret_cast<int*>(lp) = s.high;
        return 0;
    }
    case UDM_SETPOS32: {
        int old = 0;
        {
            std::lock_guard lk(map.lock);
            SpinState& s = map.map[h];
            old = s.pos;
            s.pos = std::clamp(static_cast<int>(lp), std::min(s.low, s.high), std::max(s.low, s.high));
        }
        SpinStep(h, 0);
        return old;
    }
    case UDM_GETPOS32: {
        std::lock_guard lk(map.lock);
        return map.map[h].pos;
    }
    case UDM_SETBUDDY: {
        std::lock_guard lk(map.lock);
        HWND old = map.map[h].buddy;
        map.map[h].buddy = reinterpret_cast<HWND>(wp);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: {
        std::lock_guard lk(map.lock);
        return reinterpret_cast<LRESULT>(map.map[h].buddy);
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace

void ListView_SetCheckState(HWND list, int item, BOOL checked)
{
    LVITEMA it;
    it.stateMask = LVIS_STATEIMAGEMASK;
    it.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

BOOL ListView_GetCheckState(HWND list, int item)
{
    const UINT state = static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK));
    return (state >> 12) == 2;
}

namespace ui {

void RegisterCommonControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct {
            const char* name;
            WNDPROC proc;
        } classes[] = {{"SysListView32", ListProc}, {"ComboBox", ComboProc}, {"msctls_updown32", SpinProc},
                       {"SysTabControl32", ui::detail::TabControlProc}, {"SysTreeView32", ui::detail::TreeViewProc}};
        for (auto& c : classes) {
            WNDCLASSEXA wc;
            wc.lpfnWndProc = c.proc;
            wc.lpszClassName = c.name;
            RegisterClassExA(&wc);
        }
        RegisterListBoxClass();
        RegisterTrackbarClass();
    });
}

} // namespace ui
