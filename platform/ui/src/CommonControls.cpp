/*
 * Implements window procedures for a list view, a combo box with its dropped list, and a spin
 * button, and registers them by class name. Each procedure finds its control's state in a map
 * keyed by window handle, changes it under that map's lock, then repaints and notifies the parent.
 * The locks are not recursive and the parent may send messages back from a notification, so the
 * handlers copy what they need and release the lock before they send anything to the parent.
 * Layout helpers such as ItemRect and HitItem serve painting, hit testing and tips alike, which
 * keeps clicks and pixels in agreement.
 */
#include "ui/CommonControls.h"

#include "ControlProcs.h"
#include "ui/ListBox.h"
#include "ui/Trackbar.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kHeaderHeight = 20;
constexpr int kEditableComboHeight = 21;
constexpr int kComboEditId = 1001; // the edit field's id, as on Windows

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
    UINT overlay = 0;    // 0 none, 1 to 15
    int image = -1;
    std::vector<int> subImages; // report cells' images from column 1, -1 none
    bool textCallback = false;  // the cells' texts come from the parent (LVN_GETDISPINFOA)
};
struct ListState {
    std::vector<Column> columns;
    std::vector<Row> rows;
    HFONT font = nullptr;
    // LVS_EX_ bits, kept apart from the window's own style, which the helpers read with
    // GetWindowLongA. The check boxes, info tips and cell images are switched here.
    DWORD exStyle = 0;
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    // False between WM_SETREDRAW 0 and 1. Changes still reach the rows then, but nothing is
    // invalidated, so a bulk fill costs no painting.
    bool redraw = true;
    // The first row of each value; rebuilt on the next find after a change
    // of order, kept up by appends, so a burst of appends with finds is linear.
    std::unordered_map<LPARAM, size_t> index;
    bool indexDirty = false;
    // Created by TrackInfoTip on the first mouse move that needs it and destroyed with the list in
    // WM_DESTROY.
    HWND tip = nullptr;
    int tipItem = -1; // the item the tip's tool covers
    // Holds the last tip text, because the tip is handed a pointer into this string and reads it
    // after AnswerInfoTip has returned.
    std::string tipText;
    // A drag with the left button from a row (without LVS_SINGLESEL): the
    // rows from the pressed one to the one under the mouse are the selection.
    int dragFrom = -1, dragAt = -1;
};
struct ComboEntry {
    std::string text;
    LPARAM data = 0;
};
struct ComboState {
    std::vector<ComboEntry> entries;
    // Index into entries, -1 for none. Inserts and deletes shift it so that it stays on the same
    // entry.
    int selection = -1;
    HFONT font = nullptr;
    HWND edit = nullptr; // the edit field of an editable (CBS_DROPDOWN) box
    HWND list = nullptr; // the dropped list, while it is open
    int hot = -1, top = 0, rows = 0; // its highlighted entry, first shown entry and height in entries
    bool pressed = false;            // a press began on the list
};
struct SpinState {
    // low may be the larger number, which turns the direction of the buttons round. pos is clamped
    // between the two whichever way they stand.
    int low = 0, high = 100, pos = 0;
    HWND buddy = nullptr;
};

// Every control's state lives on its window's thread; the lock guards the maps.
template <class T>
struct Map {
    std::mutex lock;
    std::unordered_map<HWND, T> map;
    // Makes a default entry on first use. The lock is held only for the lookup; the reference
    // outlives it because unordered_map keeps references valid when other entries are added, until
    // this one is erased. Code that already holds the lock must use the map member instead, since
    // locking the same std::mutex twice on one thread hangs.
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
    // A function static is built on first use, so the map exists however early the first window is
    // made.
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

// Painting, measuring and WM_GETFONT share this fallback, so a control that was never given a font
// measures its texts with the one it draws them in.
HFONT Or(HFONT f) { return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Cuts the text to the buffer and terminates it: "abcdef" into 5 bytes gives "abcd" and the zero,
// and a size of 1 gives just the zero. A null buffer or a size of 0 or less is left untouched,
// which also keeps size - 1 from wrapping round as a size_t.
void CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Fills in the sender's window and id; the caller sets the code and the item fields first. The
// send is synchronous, so the parent's handler runs before this returns and may call back into the
// list. Don't call it with the lists' lock held.
LRESULT NotifyParent(HWND h, NMLISTVIEW& nm)
{
    HWND parent = GetParent(h);
    if (!parent) return 0;
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    return SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Sends WM_COMMAND with the control's id in the low word and the notification code in the high
// word. Like NotifyParent it runs the parent's handler at once, so the combos' lock must be free.
void Command(HWND h, WORD code)
{
    if (HWND parent = GetParent(h))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code),
                     reinterpret_cast<LPARAM>(h));
}

// --- List view ------------------------------------------------------------

constexpr int kCheckWidth = 16;

// Serves as the y of the first row as well: every report layout calculation starts from it, so a
// list without a header has its rows begin at 0.
int HeaderHeight(HWND h)
{
    return (static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight;
}

// Packs the row's flags the way LVM_GETITEMSTATE reports them, with the overlay in bits 8 to 11
// and the state image in bits 12 to 15. A selected row with its box checked gives 0x2002. The
// notifications compare two of these values to tell the parent what changed.
UINT RowState(const Row& r)
{
    return (r.selected ? LVIS_SELECTED : 0) | (r.focused ? LVIS_FOCUSED : 0) | INDEXTOSTATEIMAGEMASK(r.stateImage) |
           INDEXTOOVERLAYMASK(r.overlay);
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
    // The tick is one thin stroke drawn three times, each a pixel lower, which makes it three
    // pixels thick.
    for (int k = 0; k < 3; ++k) {
        MoveToEx(dc, b.left + 3, b.top + 5 + k, nullptr);
        LineTo(dc, b.left + 5, b.top + 7 + k);
        LineTo(dc, b.left + 10, b.top + 2 + k);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Grows the row's texts up to the wanted column, so a row given only its first text takes one for
// column 3 by adding empty cells 1 and 2. The column must not be negative: the cast would turn it
// into a huge size. The reference lasts until the texts are resized again.
std::string& Cell(Row& row, int column)
{
    if (row.texts.size() <= static_cast<size_t>(column)) row.texts.resize(static_cast<size_t>(column) + 1);
    return row.texts[static_cast<size_t>(column)];
}

// A cell's text: the stored one, or the parent's answer to LVN_GETDISPINFOA
// in a buffer of `size` bytes, cut there and terminated whatever it wrote.
// Called without the lists' lock: the parent may ask the list back.
std::string CellText(HWND h, const Row& row, int column, int size = kListTextMax)
{
    if (!row.textCallback)
        return column >= 0 && static_cast<size_t>(column) < row.texts.size() ? row.texts[static_cast<size_t>(column)]
                                                                               : std::string();
    HWND parent = GetParent(h);
    if (!parent || size <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    NMLVDISPINFOA info;
    info.hdr.hwndFrom = h;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    info.hdr.code = LVN_GETDISPINFOA;
    info.item.mask = LVIF_TEXT;
    // The parent is not told a row number and has to recognise the row by lParam, since this
    // function is handed only a copy of the row and not its place.
    info.item.iItem = -1;
    info.item.iSubItem = column;
    info.item.pszText = buffer.data();
    info.item.cchTextMax = size;
    info.item.lParam = row.param;
    SendMessageA(parent, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    buffer.back() = '\0';
    // The parent may point at a text of its own instead of filling the buffer.
    const char* text = info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACKA ? info.item.pszText : "";
    // strnlen bounds the read even when the parent pointed pszText at a longer string of its own:
    // with size 10 at most 9 characters are taken, which leaves room for the zero in the caller's
    // buffer.
    return std::string(text, strnlen(text, static_cast<size_t>(size - 1)));
}

// LVS_ICON is 0, so it can't be tested as a bit; the masked type has to be compared. Any other
// view type is laid out and painted as a report.
bool IsIconView(HWND h) { return (static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & LVS_TYPEMASK) == LVS_ICON; }

// Gives 0 x 0 for a null list or a failed query, so callers can add the width without testing
// first.
SIZE ImageSize(HIMAGELIST list)
{
    SIZE size{0, 0};
    int w = 0, hgt = 0;
    if (list && ImageList_GetIconSize(list, &w, &hgt)) size = {w, hgt};
    return size;
}

// A report row is as tall as the small images with a pixel to spare, and
// never below kListRowHeight (the text's height); the images of any size
// (21 x 10 pings, a 2 x 10 spacer) are as wide as they are.
int RowHeight(const ListState& s)
{
    // The spare pixel is added to the image height before the comparison: 20-pixel images ask for
    // 21, and the text height wins whenever it is larger. Painting, ItemRect, HitItem and
    // DragSelect divide the client area by this one value and would drift apart if one of them
    // used another.
    return std::max<int>(kListRowHeight, s.smallImages ? ImageSize(s.smallImages).cy + 1 : 0);
}
SIZE SmallSize(const ListState& s) { return s.smallImages ? ImageSize(s.smallImages) : SIZE{0, 0}; }

// The pixels before a report row's first text: check box or state image, small icon.
int ReportLead(const ListState& s)
{
    const bool checks = (s.exStyle & LVS_EX_CHECKBOXES) != 0;
    // Check boxes take the place of the state images, so only one of the two widths counts. With
    // check boxes and 16-pixel small images the lead is 16 + 16 = 32; with neither it is 0.
    int lead = checks ? kCheckWidth : (s.stateImages ? ImageSize(s.stateImages).cx : 0);
    if (s.smallImages) lead += SmallSize(s).cx;
    return lead;
}

int IconsPerRow(HWND h)
{
    RECT c;
    GetClientRect(h, &c);
    // At least one, however narrow the window, because ItemRect divides by it and takes a
    // remainder with it.
    return std::max<int>(1, (c.right - c.left) / kListIconCellWidth);
}

// An item's rectangle in client pixels by LVIR_ code; column > 0 a report cell.
RECT ItemRect(HWND h, const ListState& s, int index, int column, int code)
{
    // Icon cells fill rows from left to right. With 4 cells to a row, item 5 sits in column 5 % 4
    // = 1 of row 5 / 4 = 1. The icon is a 32-pixel square centred in the cell, 4 pixels down, with
    // the label below it.
    if (IsIconView(h)) {
        const int per = IconsPerRow(h);
        const int x = (index % per) * kListIconCellWidth, y = (index / per) * kListIconCellHeight;
        if (code == LVIR_ICON) return {x + (kListIconCellWidth - 32) / 2, y + 4, x + (kListIconCellWidth + 32) / 2, y + 36};
        if (code == LVIR_LABEL) return {x + 2, y + 38, x + kListIconCellWidth - 2, y + kListIconCellHeight - 2};
        return {x, y, x + kListIconCellWidth, y + kListIconCellHeight};
    }
    const int rowHeight = RowHeight(s);
    // With a header of 20 and rows of 17 pixels, row 3 starts at 20 + 3 * 17 = 71. There is no
    // scroll offset in this sum.
    const int y = HeaderHeight(h) + index * rowHeight;
    int left = 0, total = 0;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        if (static_cast<int>(i) < column) left += s.columns[i].width;
        total += s.columns[i].width;
    }
    // The cell begins where the columns before it end: widths 100, 60 and 40 put column 2 from 160
    // to 200. A column past the last gets a width of 0.
    if (column > 0) {
        const int width = static_cast<size_t>(column) < s.columns.size() ? s.columns[static_cast<size_t>(column)].width : 0;
        return {left, y, left + width, y + rowHeight};
    }
    // The icon part is the whole lead, check box included, and the label is what remains of column
    // 0, so the two meet without a gap.
    if (code == LVIR_ICON) return {0, y, ReportLead(s), y + rowHeight};
    if (code == LVIR_LABEL)
        return {ReportLead(s), y, s.columns.empty() ? ReportLead(s) : s.columns[0].width, y + rowHeight};
    RECT c;
    GetClientRect(h, &c);
    // Bounds reach the client's right edge even when the columns end before it, as the highlight
    // does, so a click or a tip to the right of the last column still belongs to the row.
    return {0, y, std::max<int>(total, c.right), y + rowHeight};
}

// The item and report column under a client point; -1 for no item.
std::pair<int, int> HitItem(HWND h, const ListState& s, int x, int y)
{
    const int count = static_cast<int>(s.rows.size());
    if (IsIconView(h)) {
        if (x < 0 || y < 0) return {-1, 0};
        const int per = IconsPerRow(h);
        const int col = x / kListIconCellWidth;
        const int index = (y / kListIconCellHeight) * per + col;
        // The space right of the last full cell gives a col equal to per and must be turned down,
        // or it would count as the first item of the next row.
        return {col < per && index < count ? index : -1, 0};
    }
    const int top = HeaderHeight(h);
    if (y < top) return {-1, 0};
    const int index = (y - top) / RowHeight(s);
    if (index >= count) return {-1, 0};
    // A point outside the columns keeps column 0. With widths 100 and 50, x = 120 gives column 1
    // and x = 200 gives column 0, while the row is reported in both cases.
    int left = 0, column = 0;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        if (x >= left && x < left + s.columns[i].width) column = static_cast<int>(i);
        left += s.columns[i].width;
    }
    return {index, column};
}

// Asks the parent how to draw one stage and returns its CDRF_ answer. The caller's cd is reset
// first, so a colour chosen for one row can't carry over to the next, and afterwards it holds
// whatever the parent wrote into it. Without a parent cd is left as it was and the answer is the
// default, which asks for no per-item stages.
LRESULT CustomDraw(HWND h, HDC dc, DWORD stage, const RECT& rc, int index, const Row* row, NMLVCUSTOMDRAW& cd)
{
    HWND parent = GetParent(h);
    if (!parent) return CDRF_DODEFAULT;
    cd = NMLVCUSTOMDRAW();
    cd.nmcd.hdr.hwndFrom = h;
    cd.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = rc;
    // The stages for the whole control pass index -1, which is sent as 0 because the field is
    // unsigned.
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(std::max(index, 0));
    if (row) {
        cd.nmcd.uItemState = row->selected ? LVIS_SELECTED : 0;
        cd.nmcd.lItemlParam = row->param;
    }
    return SendMessageA(parent, WM_NOTIFY, cd.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&cd));
}

// Paints one cell in the rectangles ItemRect gives. Only the label is highlighted for a selected
// item; the picture keeps its colours.
void PaintIconItem(HWND h, HDC dc, const ListState& s, int index, const Row& row, COLORREF text)
{
    const RECT icon = ItemRect(h, s, index, 0, LVIR_ICON);
    RECT label = ItemRect(h, s, index, 0, LVIR_LABEL);
    if (s.normalImages && row.image >= 0)
        ImageList_Draw(s.normalImages, row.image, dc, icon.left, icon.top, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(row.overlay));
    // State images count from 1, with 0 meaning none, while image list entries count from 0, hence
    // the minus one. The picture stands to the left of the icon with its lower edge level with the
    // icon's.
    if (s.stateImages && row.stateImage > 0) {
        const SIZE st = ImageSize(s.stateImages);
        ImageList_Draw(s.stateImages, static_cast<int>(row.stateImage) - 1, dc, icon.left - st.cx, icon.bottom - st.cy,
                       ILD_TRANSPARENT);
    }
    if (row.selected) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, row.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    const std::string first = row.textCallback ? CellText(h, row, 0) : row.texts.empty() ? std::string() : row.texts[0];
    DrawTextA(dc, first.c_str(), -1, &label, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Paints one report row from left to right: highlight, check box or state image, small icon, then
// the cells. It must use the same lead and row height as ItemRect, or clicks would land beside
// what is shown.
void PaintReportRow(HWND h, HDC dc, ListState& s, int index, Row& row, COLORREF text)
{
    const bool checks = (s.exStyle & LVS_EX_CHECKBOXES) != 0;
    const int lead = ReportLead(s);
    const int rowHeight = RowHeight(s);
    const SIZE small = SmallSize(s);
    const int y = HeaderHeight(h) + index * rowHeight;
    RECT c;
    GetClientRect(h, &c);
    // The highlight starts after the lead, so the check box and the icon stay on the window's
    // background.
    RECT line{lead, y, c.right, y + rowHeight};
    if (row.selected) FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
    int x = 0;
    if (checks) {
        // Centres the 13-pixel box in the row: a row of 17 puts it (17 - 13) / 2 = 2 pixels down.
        PaintCheck(dc, 2, y + (rowHeight - 13) / 2, row.stateImage == 2);
        x = kCheckWidth;
    } else if (s.stateImages) {
        const SIZE st = ImageSize(s.stateImages);
        if (row.stateImage > 0)
            ImageList_Draw(s.stateImages, static_cast<int>(row.stateImage) - 1, dc, 0, y + (rowHeight - st.cy) / 2,
                           ILD_TRANSPARENT);
        x = st.cx;
    }
    if (s.smallImages && row.image >= 0)
        ImageList_Draw(s.smallImages, row.image, dc, x, y + (rowHeight - small.cy) / 2,
                       ILD_TRANSPARENT | INDEXTOOVERLAYMASK(row.overlay));
    SetTextColor(dc, row.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    const bool subImages = (s.exStyle & LVS_EX_SUBITEMIMAGES) && s.smallImages;
    int cx = 0;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        int left = cx + 4 + (i == 0 ? lead : 0);
        // subImages starts at column 1, so column i reads slot i - 1. A slot that was never set,
        // or is -1, leaves the text at its normal indent.
        if (i > 0 && subImages && i - 1 < row.subImages.size() && row.subImages[i - 1] >= 0) {
            ImageList_Draw(s.smallImages, row.subImages[i - 1], dc, cx + 2, y + (rowHeight - small.cy) / 2,
                           ILD_TRANSPARENT);
            // Two pixels are kept on either side of the picture: a cell at 100 with a 16-pixel
            // image draws it at 102 and starts its text at 120.
            left = cx + 2 + small.cx + 2;
        }
        RECT cell{left, y, cx + s.columns[i].width - 4, y + rowHeight};
        DrawTextA(dc, CellText(h, row, static_cast<int>(i)).c_str(), -1, &cell,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        cx += s.columns[i].width;
    }
}

void PaintList(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // The painting works on a copy of the whole state. Custom draw and text callbacks run the
    // parent's code between rows, and that code may change the list, which would pull the rows out
    // from under a reference.
    ListState s = lists()[h];
    // BeginPaint and EndPaint still run with redrawing off, since they validate the window;
    // returning without them would bring WM_PAINT back at once, over and over.
    if (!s.redraw) {
        EndPaint(h, &ps);
        return;
    }
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    HFONT font = Or(s.font);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    NMLVCUSTOMDRAW cd;
    // The answer to this first stage decides whether the parent is asked about each row and told
    // at the end. It is sent after the background is filled and before the header and the rows.
    const LRESULT pre = CustomDraw(h, dc, CDDS_PREPAINT, c, 0, nullptr, cd);
    const bool icons = IsIconView(h);
    const int header = icons ? 0 : HeaderHeight(h);
    int x = 0;
    // The header is skipped in icon view and when its height is 0. The last column's end isn't
    // stretched here; the rest of the strip keeps the window colour.
    for (const Column& col : header ? s.columns : std::vector<Column>()) {
        RECT head{x, 0, x + col.width, kHeaderHeight};
        FillRaisedPanel(dc, head);
        RECT text{head.left + 4, head.top, head.right - 4, head.bottom};
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextA(dc, col.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        x += col.width;
    }
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const int index = static_cast<int>(i);
        Row& row = s.rows[i];
        const RECT bounds = ItemRect(h, s, index, 0, LVIR_BOUNDS);
        // Tops never decrease from one item to the next, so the first one below the client area
        // ends the loop and a long list costs only its visible rows.
        if (bounds.top >= c.bottom) break;
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        LRESULT answer = CDRF_DODEFAULT;
        if (pre & CDRF_NOTIFYITEMDRAW) {
            answer = CustomDraw(h, dc, CDDS_ITEMPREPAINT, bounds, index, &row, cd);
            // CLR_DEFAULT means the parent expressed no wish. A row that is selected ignores the
            // colour either way, as the painters use the highlight's text colour for it.
            if (cd.clrText != CLR_DEFAULT) text = cd.clrText;
            // CDRF_NEWFONT says that the parent selected a font of its own into the dc for this
            // row. Without that answer the list's font is put back, in case the handler left
            // another one there.
            if (!(answer & CDRF_NEWFONT)) SelectObject(dc, font);
        }
        SetBkMode(dc, TRANSPARENT);
        if (!(answer & CDRF_SKIPDEFAULT)) {
            if (icons) PaintIconItem(h, dc, s, index, row, text);
            else PaintReportRow(h, dc, s, index, row, text);
        }
        if (answer & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, dc, CDDS_ITEMPOSTPAINT, bounds, index, &row, cd);
        // Ends the effect of a row's own font before the next row is drawn.
        SelectObject(dc, font);
    }
    if (pre & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, dc, CDDS_POSTPAINT, c, 0, nullptr, cd);
    EndPaint(h, &ps);
}

// Invalidates unless redrawing is off.
void Repaint(HWND h)
{
    bool on = true;
    {
        std::lock_guard lk(lists().lock);
        auto it = lists().map.find(h);
        // Looks up with find, so that asking about a window without state doesn't create an entry
        // for it. Such a window counts as redrawing. As this takes the lock, code that holds it
        // calls InvalidateRect directly.
        on = it == lists().map.end() || it->second.redraw;
    }
    if (on) InvalidateRect(h, nullptr, TRUE);
}

// The index of the first row with `param`, -1 when none; the caller holds the lock.
int FindParam(ListState& s, LPARAM param)
{
    if (s.indexDirty) {
        s.index.clear();
        // emplace doesn't replace an existing key, so the first row with a value wins: params 7,
        // 9, 7 give 7 at row 0 and 9 at row 1. Code that moves rows or changes a param must set
        // indexDirty, or finds would return old places.
        for (size_t i = 0; i < s.rows.size(); ++i) s.index.emplace(s.rows[i].param, i);
        s.indexDirty = false;
    }
    auto it = s.index.find(param);
    return it == s.index.end() ? -1 : static_cast<int>(it->second);
}

// Tells the parent about a click, including one on no item, where item is -1. The row's param is
// read under the lock and the message is sent after it is released.
LRESULT NotifyActivate(HWND h, UINT code, int item, int subItem, int x, int y)
{
    HWND parent = GetParent(h);
    if (!parent) return 0;
    NMITEMACTIVATE nm;
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    nm.hdr.code = code;
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = {x, y};
    {
        std::lock_guard lk(lists().lock);
        auto& rows = lists().map[h].rows;
        if (item >= 0 && static_cast<size_t>(item) < rows.size()) nm.lParam = rows[static_cast<size_t>(item)].param;
    }
    return SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// LVS_EX_INFOTIP: the list's tip follows the item under the mouse, one tool per
// item so that a move to another item starts the tip's delay again.
void TrackInfoTip(HWND h, int x, int y, LPARAM lp)
{
    HWND tip = nullptr;
    int oldItem = -1, item = -1;
    RECT rect{};
    {
        std::lock_guard lk(lists().lock);
        ListState& s = lists().map[h];
        // Returns before anything is created, so a list without the style gets no tip window.
        if (!(s.exStyle & LVS_EX_INFOTIP)) return;
        item = HitItem(h, s, x, y).first;
        oldItem = s.tipItem;
        tip = s.tip;
        if (item >= 0) rect = ItemRect(h, s, item, 0, LVIR_BOUNDS);
    }
    // The window is created and messaged outside the lock, because the tip asks the list for its
    // text through WM_NOTIFY and AnswerInfoTip takes the same lock. The handle is then stored
    // under a fresh lock.
    if (!tip) {
        tip = CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", "", WS_POPUP, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
        if (!tip) return;
        SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
        std::lock_guard lk(lists().lock);
        lists().map[h].tip = tip;
    }
    if (item != oldItem) {
        TOOLINFOA info;
        info.hwnd = h;
        if (oldItem >= 0) {
            // Tool ids are the item's index plus one, which keeps 0 free: item 4 is tool 5, and
            // AnswerInfoTip subtracts the one again. The id used for removal must match the one
            // used for adding.
            info.uId = static_cast<UINT_PTR>(oldItem) + 1;
            SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        }
        if (item >= 0) {
            info.uId = static_cast<UINT_PTR>(item) + 1;
            info.rect = rect;
            // The text is not given here but asked for when the tip is about to show, so the
            // parent is queried only for items the mouse rests on.
            info.lpszText = LPSTR_TEXTCALLBACKA;
            SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        }
        std::lock_guard lk(lists().lock);
        lists().map[h].tipItem = item;
    }
    // The tip doesn't see the list's mouse messages, so each move is passed on to it. This comes
    // after the tools are swapped, so the tip judges the point by the item now under the mouse.
    MSG msg{};
    msg.hwnd = h;
    msg.message = WM_MOUSEMOVE;
    msg.lParam = lp;
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

// The tip asks for its text: the parent gives the item's.
void AnswerInfoTip(HWND h, NMTTDISPINFOA* info)
{
    const int item = static_cast<int>(info->hdr.idFrom) - 1;
    NMLVGETINFOTIPA nm;
    std::string buffer(1024, '\0');
    {
        std::lock_guard lk(lists().lock);
        ListState& s = lists().map[h];
        // The item may have been deleted since its tool was added; the request is then left
        // unanswered.
        if (item < 0 || static_cast<size_t>(item) >= s.rows.size()) return;
        nm.lParam = s.rows[static_cast<size_t>(item)].param;
    }
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    nm.hdr.code = LVN_GETINFOTIPA;
    nm.pszText = buffer.data();
    nm.cchTextMax = static_cast<int>(buffer.size());
    nm.iItem = item;
    if (HWND parent = GetParent(h)) SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    // The parent fills a zeroed buffer, so no answer means an empty text. strlen also stops when
    // all 1024 bytes are used, because the string keeps a zero of its own behind them.
    buffer.resize(std::strlen(buffer.c_str()));
    std::lock_guard lk(lists().lock);
    ListState& s = lists().map[h];
    s.tipText = buffer;
    // The pointer stays good until the next tip text is stored or the list is destroyed, so
    // tipText must not be changed elsewhere.
    info->lpszText = s.tipText.data();
}

// Reports a changed row with LVN_ITEMCHANGED. The states are RowState values, so a box being
// checked shows as 0x1000 turning into 0x2000. Call it after the lock is released.
void NotifyStateChanged(HWND h, int index, UINT oldState, UINT newState, LPARAM param)
{
    NMLISTVIEW nm;
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = index;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = param;
    NotifyParent(h, nm);
}

// A look at one row's state under its own short lock; an index outside the rows gives 0, which
// reads as not selected.
UINT RowStateAt(HWND h, int index)
{
    std::lock_guard lk(lists().lock);
    const auto& rows = lists().map[h].rows;
    return index >= 0 && static_cast<size_t>(index) < rows.size() ? RowState(rows[static_cast<size_t>(index)]) : 0;
}

bool MultiSelect(HWND h) { return !(static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & LVS_SINGLESEL); }

// Without LVS_SINGLESEL: the row joins the selection (on) or leaves it,
// the others keep theirs; the row takes the focus when it joins.
void SetRowSelected(HWND h, int index, bool on)
{
    UINT oldState = 0, newState = 0;
    LPARAM param = 0;
    {
        std::lock_guard lk(lists().lock);
        ListState& s = lists().map[h];
        if (index < 0 || static_cast<size_t>(index) >= s.rows.size()) return;
        // Only one row carries the focus, so a row that joins takes it from the others first. A
        // row that leaves the selection changes no focus at all.
        if (on)
            for (Row& r : s.rows) r.focused = false;
        Row& r = s.rows[static_cast<size_t>(index)];
        oldState = RowState(r);
        r.selected = on;
        if (on) r.focused = true;
        newState = RowState(r);
        param = r.param;
    }
    Repaint(h);
    if (oldState != newState) NotifyStateChanged(h, index, oldState, newState, param);
}

// Shift: the rows from the focused one to `index` become the selection.
void SelectRange(HWND h, int index)
{
    // The range starts at the focused row, or at the clicked one when no row has the focus, which
    // then selects just that row.
    int anchor = index;
    {
        std::lock_guard lk(lists().lock);
        const auto& rows = lists().map[h].rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].focused) anchor = static_cast<int>(i);
    }
    // Asked through a message, which takes the lock itself, so the lock above has to be released
    // by now.
    const int count = static_cast<int>(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
    // With the focus on row 2 and a Shift click on row 5, rows 0, 1 and those from 6 on are
    // cleared first, then 3, 4 and 5 are selected. Each of these steps may notify the parent.
    for (int i = 0; i < count; ++i)
        if (i < std::min(anchor, index) || i > std::max(anchor, index)) SetRowSelected(h, i, false);
    for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i)
        if (i != anchor) SetRowSelected(h, i, true);
    // The anchor keeps the focus for the next Shift click.
    std::lock_guard lk(lists().lock);
    auto& rows = lists().map[h].rows;
    // Selecting the rows one by one moved the focus along with them, so it is put back on the
    // starting row. Without this the next Shift click would measure from the end of the last
    // range.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].focused = static_cast<int>(i) == anchor;
    // The bounds are tested again because the parent may have deleted rows while it handled the
    // notifications above.
    if (anchor >= 0 && static_cast<size_t>(anchor) < rows.size()) rows[static_cast<size_t>(anchor)].selected = true;
}

// The mouse moved to client height y during a drag from a row (`held`: the
// left button is still down): the rows from the pressed one to the row at y,
// held to the first and last row, become the selection. The drag ends when
// the button is found up; no capture is taken, so a press that never sees
// its release leaves no window holding the mouse.
void DragSelect(HWND h, int y, bool held)
{
    int to = -1;
    {
        std::lock_guard lk(lists().lock);
        ListState& s = lists().map[h];
        // dragFrom only says that a drag is on. The range itself starts at the focused row, which
        // SelectRow placed on the pressed one.
        if (s.dragFrom < 0) return;
        if (!held || s.rows.empty()) {
            s.dragFrom = s.dragAt = -1;
            return;
        }
        const int count = static_cast<int>(s.rows.size());
        const int offset = y - HeaderHeight(h);
        // A pointer above the first row gives row 0 and one far below gives the last. With rows of
        // 17 pixels, an offset of 40 is row 2. The test for a negative offset is needed, as
        // dividing -5 by 17 gives 0 only by truncation and larger values would go below.
        to = offset < 0 ? 0 : std::min(count - 1, offset / RowHeight(s));
        // Moves within the same row stop here, so the rows are selected and the parent notified
        // only when the pointer reaches another one.
        if (to == s.dragAt) return;
        s.dragAt = to;
    }
    // Called after the lock's block has ended, because SelectRange locks for itself.
    SelectRange(h, to);
}

// Makes one row the only selected and focused one. An index outside the rows clears them all. The
// parent hears only of the row that gained something; those that lose the selection are cleared
// without a notification.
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
            // A row that already had both flags counts as unchanged, so clicking it again sends no
            // LVN_ITEMCHANGED.
            if (want && (!r.selected || !r.focused)) {
                changed = i;
                oldState = RowState(r);
            }
            r.selected = want;
            r.focused = want;
            if (want) newState = RowState(r);
        }
    }
    Repaint(h);
    if (changed >= 0) NotifyStateChanged(h, changed, oldState, newState, 0);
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
        // An unchanged image ends here, so a parent that sets the check state from its own
        // LVN_ITEMCHANGED handler doesn't start an endless round.
        if (r.stateImage == image) return;
        oldState = RowState(r);
        r.stateImage = image;
        newState = RowState(r);
        param = r.param;
    }
    Repaint(h);
    NotifyStateChanged(h, index, oldState, newState, param);
}

HWND tipOf(HWND h)
{
    std::lock_guard lk(lists().lock);
    auto it = lists().map.find(h);
    return it == lists().map.end() ? nullptr : it->second.tip;
}

// Handles the list's messages. Cases that call the parent or another window keep the lock in an
// inner block; the plain get and set cases hold it throughout and so invalidate directly instead
// of calling Repaint.
LRESULT ListProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    auto& map = lists();
    switch (m) {
    case WM_SETFONT: map[h].font = reinterpret_cast<HFONT>(wp); Repaint(h); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(Or(map[h].font));
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: {
        // The tip's handle must be read before the entry is erased, as it is stored nowhere else.
        HWND tip = map[h].tip;
        map.erase(h);
        if (tip) DestroyWindow(tip);
        return 0;
    }
    case WM_SETREDRAW: {
        {
            std::lock_guard lk(map.lock);
            map.map[h].redraw = wp != 0;
        }
        // Changes made while redrawing was off invalidated nothing, so the whole window has to be
        // painted once it is on again.
        if (wp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lp);
        if (nm && nm->code == TTN_NEEDTEXTA) AnswerInfoTip(h, reinterpret_cast<NMTTDISPINFOA*>(lp));
        return 0;
    }
    case WM_MOUSEMOVE: {
        // The coordinates are signed 16-bit values: 0xFFFB is -5, not 65531. A drag or a capture
        // can report points left of or above the window.
        const int x = static_cast<short>(LOWORD(static_cast<uintptr_t>(lp)));
        const int y = static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)));
        TrackInfoTip(h, x, y, lp);
        DragSelect(h, y, (wp & MK_LBUTTON) != 0);
        return 0;
    }
    // Ends a drag. The height of 0 isn't used, since an unheld button returns before any row is
    // worked out.
    case WM_LBUTTONUP: DragSelect(h, 0, false); return 0;
    case LVM_FINDITEMA: {
        auto* find = reinterpret_cast<const LVFINDINFOA*>(lp);
        if (!find || !(find->flags & LVFI_PARAM)) return -1;
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        const int start = static_cast<int>(static_cast<intptr_t>(wp));
        // A search from the top uses the index. One that starts after a given row can't, because
        // the index knows only the first row of each value, so it scans onward from the next row.
        if (start < 0) return FindParam(s, find->lParam);
        for (size_t i = static_cast<size_t>(start) + 1; i < s.rows.size(); ++i)
            if (s.rows[i].param == find->lParam) return static_cast<LRESULT>(i);
        return -1;
    }
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lp);
        if (!rect) return FALSE;
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        if (wp >= s.rows.size()) return FALSE;
        // The caller's rectangle carries the question: left holds the LVIR_ code and, for a
        // sub-item, top holds the column. Both are read before the answer overwrites them.
        const int column = m == LVM_GETSUBITEMRECT ? static_cast<int>(rect->top) : 0;
        if (column < 0 || (column > 0 && static_cast<size_t>(column) >= s.columns.size())) return FALSE;
        *rect = ItemRect(h, s, static_cast<int>(wp), column, static_cast<int>(rect->left));
        return TRUE;
    }
    case LVM_HITTEST: {
        auto* hit = reinterpret_cast<LVHITTESTINFO*>(lp);
        if (!hit) return -1;
        std::lock_guard lk(map.lock);
        const auto [item, column] = HitItem(h, map.map[h], hit->pt.x, hit->pt.y);
        hit->iItem = item;
        hit->iSubItem = column;
        hit->flags = item >= 0 ? LVHT_ONITEM : LVHT_NOWHERE;
        return item;
    }
    case LVM_REDRAWITEMS: Repaint(h); return TRUE;
    case LVM_GETTOOLTIPS: {
        std::lock_guard lk(map.lock);
        return reinterpret_cast<LRESULT>(map.map[h].tip);
    }
    case WM_PAINT: PaintList(h); return 0;
    case LVM_INSERTCOLUMNA: {
        auto* col = reinterpret_cast<const LVCOLUMNA*>(lp);
        if (!col) return -1;
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        // A place past the end is clamped to it, so a large index appends.
        const size_t at = std::min(static_cast<size_t>(wp), s.columns.size());
        Column c;
        if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
        if (col->mask & LVCF_WIDTH) c.width = col->cx;
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        s.columns.insert(s.columns.begin() + static_cast<long>(at), c);
        // Rows keep only as many texts as were set, so a row that ends before the new column needs
        // no gap; it reads as empty there anyway. Longer rows must shift, or their texts would end
        // up under the wrong heads.
        for (Row& r : s.rows)
            if (r.texts.size() > at) r.texts.insert(r.texts.begin() + static_cast<long>(at), std::string());
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        if (wp >= s.columns.size()) return FALSE;
        s.columns.erase(s.columns.begin() + static_cast<long>(wp));
        // The counterpart of the insert: the cell's text goes with its column, and rows too short
        // to have one are left alone.
        for (Row& r : s.rows)
            if (r.texts.size() > wp) r.texts.erase(r.texts.begin() + static_cast<long>(wp));
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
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
        // A negative index inserts at the top and one past the end appends. The index used is
        // returned, so the caller learns the real place.
        const size_t at = std::min(static_cast<size_t>(std::max(item->iItem, 0)), s.rows.size());
        Row r;
        if ((item->mask & LVIF_TEXT) && item->pszText == LPSTR_TEXTCALLBACKA) r.textCallback = true;
        else if ((item->mask & LVIF_TEXT) && item->pszText) Cell(r, 0) = item->pszText;
        if (item->mask & LVIF_PARAM) r.param = item->lParam;
        if (item->mask & LVIF_IMAGE) r.image = item->iImage;
        if (item->mask & LVIF_STATE) {
            // A bit counts only when stateMask names it as well, so a caller that sets state
            // without the mask changes nothing.
            r.selected = (item->state & item->stateMask & LVIS_SELECTED) != 0;
            r.focused = (item->state & item->stateMask & LVIS_FOCUSED) != 0;
            if (item->stateMask & LVIS_STATEIMAGEMASK) r.stateImage = (item->state & LVIS_STATEIMAGEMASK) >> 12;
            if (item->stateMask & LVIS_OVERLAYMASK) r.overlay = (item->state & LVIS_OVERLAYMASK) >> 8;
        }
        // In a list with check boxes a row without a state image would have no state to turn over,
        // so it begins as unchecked.
        if (r.stateImage == 0 && (s.exStyle & LVS_EX_CHECKBOXES)) r.stateImage = 1;
        // An append moves no other row, so the index can simply take the new entry; a duplicate
        // param keeps its earlier row. Any other place shifts the rows behind it, and the index is
        // rebuilt on the next find. This must come before the insert, which changes the row count
        // and empties r.
        if (at == s.rows.size() && !s.indexDirty) s.index.emplace(r.param, at);
        else s.indexDirty = true;
        s.rows.insert(s.rows.begin() + static_cast<long>(at), std::move(r));
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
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
        // Asking for callback text marks the whole row, not one cell. A real text for column 0
        // takes the mark away again below.
        if ((m == LVM_SETITEMTEXTA || (item->mask & LVIF_TEXT)) && item->pszText == LPSTR_TEXTCALLBACKA)
            r.textCallback = true;
        else if (m == LVM_SETITEMTEXTA || (item->mask & LVIF_TEXT)) {
            Cell(r, item->iSubItem) = item->pszText ? item->pszText : "";
            if (item->iSubItem == 0) r.textCallback = false;
        }
        // The index is marked only when the param really changes, so setting the same value again
        // keeps finds quick.
        if (m == LVM_SETITEMA && (item->mask & LVIF_PARAM) && r.param != item->lParam) {
            r.param = item->lParam;
            s.indexDirty = true;
        }
        if (m == LVM_SETITEMA && (item->mask & LVIF_IMAGE)) {
            if (item->iSubItem == 0) r.image = item->iImage;
            else {
                const size_t at = static_cast<size_t>(item->iSubItem) - 1;
                // New slots are filled with -1, not 0, because 0 is a valid image. Setting column
                // 3 in an empty row makes slots 0 to 2 and fills the last.
                if (r.subImages.size() <= at) r.subImages.resize(at + 1, -1);
                r.subImages[at] = item->iImage;
            }
        }
        if (m == LVM_SETITEMA && (item->mask & LVIF_STATE)) {
            if (item->stateMask & LVIS_OVERLAYMASK) r.overlay = (item->state & LVIS_OVERLAYMASK) >> 8;
            if (item->stateMask & LVIS_STATEIMAGEMASK) r.stateImage = (item->state & LVIS_STATEIMAGEMASK) >> 12;
        }
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMA:
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lp);
        if (!item) return 0;
        const int index = m == LVM_GETITEMTEXTA ? static_cast<int>(wp) : item->iItem;
        Row r;
        {
            std::lock_guard lk(map.lock);
            ListState& s = map.map[h];
            if (index < 0 || static_cast<size_t>(index) >= s.rows.size() || item->iSubItem < 0) {
                CopyOut("", item->pszText, item->cchTextMax);
                return 0;
            }
            // The row is copied so that the lock is free while CellText asks the parent, who may
            // query the list from its handler.
            r = s.rows[static_cast<size_t>(index)];
        }
        const bool wantText = m == LVM_GETITEMTEXTA || (item->mask & LVIF_TEXT);
        // A size of at least 1 is passed on, so a missing buffer size yields an empty text and not
        // a zero-length vector.
        const std::string text = wantText ? CellText(h, r, item->iSubItem, std::max(item->cchTextMax, 1)) : std::string();
        if (wantText) CopyOut(text, item->pszText, item->cchTextMax);
        if (item->mask & LVIF_PARAM) item->lParam = r.param;
        if (item->mask & LVIF_STATE) item->state = RowState(r) & item->stateMask;
        if (item->mask & LVIF_IMAGE) {
            // For column 0 this wraps to the largest size_t, but the next line uses the row's own
            // image in that case and doesn't look at it.
            const size_t at = static_cast<size_t>(item->iSubItem) - 1;
            item->iImage = item->iSubItem == 0 ? r.image : (at < r.subImages.size() ? r.subImages[at] : -1);
        }
        // A text query returns the number of characters that fit, without the zero: a text of 10
        // with a buffer of 8 returns 7.
        return m == LVM_GETITEMTEXTA ? static_cast<LRESULT>(std::min<size_t>(text.size(), item->cchTextMax > 0 ? item->cchTextMax - 1 : 0))
                                     : TRUE;
    }
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<const LVITEMA*>(lp);
        if (!item) return FALSE;
        // Index -1 is every row: all selected (several selectable only) or none.
        if ((item->stateMask & LVIS_SELECTED) && static_cast<int>(wp) == -1) {
            const bool on = (item->state & LVIS_SELECTED) != 0 && MultiSelect(h);
            // Selecting every row makes no sense in a single-selection list, so it is refused;
            // clearing every row is allowed in both kinds.
            if ((item->state & LVIS_SELECTED) && !on) return FALSE;
            {
                std::lock_guard lk(map.lock);
                for (auto& row : map.map[h].rows) row.selected = on;
            }
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        if (item->stateMask & LVIS_SELECTED) {
            // With several rows selectable the row joins the others; otherwise SelectRow drops the
            // previous one. Both lock and notify for themselves, so no lock is held here.
            if ((item->state & LVIS_SELECTED) && MultiSelect(h)) SetRowSelected(h, static_cast<int>(wp), true);
            else if (item->state & LVIS_SELECTED) SelectRow(h, static_cast<int>(wp));
            else {
                std::lock_guard lk(map.lock);
                auto& rows = map.map[h].rows;
                if (wp < rows.size()) rows[wp].selected = false;
            }
        }
        if (item->stateMask & LVIS_STATEIMAGEMASK)
            SetStateImage(h, static_cast<int>(wp), (item->state & LVIS_STATEIMAGEMASK) >> 12);
        if (item->stateMask & LVIS_OVERLAYMASK) {
            std::lock_guard lk(map.lock);
            ListState& s = map.map[h];
            if (wp < s.rows.size()) s.rows[wp].overlay = (item->state & LVIS_OVERLAYMASK) >> 8;
            if (s.redraw) InvalidateRect(h, nullptr, TRUE);
        }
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
        // A mask of 0 means that all bits are replaced. Otherwise only the masked ones change:
        // style 0x20 with mask 4 and value 4 becomes 0x24.
        const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        const DWORD old = s.exStyle;
        s.exStyle = (s.exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
        // Only the change from off to on touches the rows. Those that already have a state image
        // keep it, so checks survive when the style is switched off and on again.
        if ((s.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
            for (Row& r : s.rows)
                if (r.stateImage == 0) r.stateImage = 1;
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: {
        std::lock_guard lk(map.lock);
        return static_cast<LRESULT>(map.map[h].exStyle);
    }
    case LVM_SETIMAGELIST: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        HIMAGELIST* slot = static_cast<int>(wp) == LVSIL_SMALL    ? &s.smallImages
                           : static_cast<int>(wp) == LVSIL_NORMAL ? &s.normalImages
                           : static_cast<int>(wp) == LVSIL_STATE  ? &s.stateImages
                                                                  : nullptr;
        if (!slot) return 0;
        // The list doesn't destroy image lists, neither here nor in WM_DESTROY. The old handle
        // goes back to the caller.
        HIMAGELIST old = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lp);
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        const int kind = static_cast<int>(wp);
        return reinterpret_cast<LRESULT>(kind == LVSIL_SMALL ? s.smallImages
                                         : kind == LVSIL_NORMAL ? s.normalImages
                                         : kind == LVSIL_STATE ? s.stateImages
                                                               : nullptr);
    }
    case LVM_GETCOLUMNWIDTH: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        return wp < s.columns.size() ? s.columns[wp].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        // The width is read as a signed 16-bit value, so the two automatic modes arrive as the
        // negative constants they are: 0xFFFF becomes -1.
        int width = static_cast<int>(static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))));
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
            // The texts are copied out so that measuring a long list runs without the lock. The
            // column is checked again before the width is stored.
            std::vector<std::string> texts;
            HFONT font = nullptr;
            bool last = false;
            int lead = 0;
            {
                std::lock_guard lk(map.lock);
                ListState& s = map.map[h];
                if (wp >= s.columns.size()) return FALSE;
                font = s.font;
                last = wp + 1 == s.columns.size();
                if (wp == 0 && s.smallImages) lead = ImageSize(s.smallImages).cx;
                if (width == LVSCW_AUTOSIZE_USEHEADER) texts.push_back(s.columns[wp].text);
                for (const Row& r : s.rows) texts.push_back(wp < r.texts.size() ? r.texts[wp] : std::string());
            }
            HDC dc = GetDC(h);
            SelectObject(dc, Or(font));
            int widest = 0;
            for (const std::string& t : texts) {
                SIZE size{};
                GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &size);
                widest = std::max(widest, static_cast<int>(size.cx));
            }
            ReleaseDC(h, dc);
            const bool useHeader = width == LVSCW_AUTOSIZE_USEHEADER;
            // Painting leaves 4 pixels free on each side of a cell's text, so 12 gives 4 to spare;
            // a narrower column would end its longest text in an ellipsis.
            width = widest + lead + 12;
            if (last && useHeader) {
                // The last column fills what the others leave, as the header's end.
                RECT c;
                GetClientRect(h, &c);
                std::lock_guard lk(map.lock);
                int others = 0;
                for (size_t i = 0; i + 1 < map.map[h].columns.size(); ++i) others += map.map[h].columns[i].width;
                // With a client width of 400, other columns of 250 and a measured 72, the last
                // column becomes 150. When the others leave less than the text needs, the text
                // decides.
                width = std::max(width, static_cast<int>(c.right) - others);
            }
        }
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        if (wp >= s.columns.size()) return FALSE;
        s.columns[wp].width = width;
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETCOLUMNA: {
        auto* col = reinterpret_cast<const LVCOLUMNA*>(lp);
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        if (!col || wp >= s.columns.size()) return FALSE;
        Column& c = s.columns[wp];
        if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
        if (col->mask & LVCF_WIDTH) c.width = col->cx;
        if (col->mask & LVCF_FMT) c.fmt = col->fmt;
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETNEXTITEM: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        const int start = static_cast<int>(static_cast<intptr_t>(wp));
        // The search begins after the given row, so passing each result back in walks through the
        // list, and -1 starts from the top. Without LVNI_SELECTED the next row is returned
        // whatever its state.
        for (int i = std::max(start + 1, 0); i < static_cast<int>(s.rows.size()); ++i)
            if (!(lp & LVNI_SELECTED) || s.rows[static_cast<size_t>(i)].selected) return i;
        return -1;
    }
    case LVM_DELETEITEM: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        if (wp >= s.rows.size()) return FALSE;
        s.rows.erase(s.rows.begin() + static_cast<long>(wp));
        // Every row behind the deleted one has moved up by one, so the stored places no longer
        // hold.
        s.indexDirty = true;
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        std::lock_guard lk(map.lock);
        ListState& s = map.map[h];
        s.rows.clear();
        s.index.clear();
        // An empty index is the right one for an empty list. Marking it clean lets the appends
        // that follow keep it up instead of forcing a rebuild.
        s.indexDirty = false;
        if (s.redraw) InvalidateRect(h, nullptr, TRUE);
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
        // The comparison gets the two rows' params, not their indices. Rows that compare equal
        // keep their present order, so sorting by one column and then another keeps the first as
        // the tie-break.
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            return compare(a.param, b.param, static_cast<LPARAM>(wp)) < 0;
        });
        {
            std::lock_guard lk(map.lock);
            // The sorted copy replaces the rows as a whole, so anything the comparison changed in
            // them meanwhile is lost.
            map.map[h].rows = std::move(rows);
            map.map[h].indexDirty = true;
        }
        Repaint(h);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        const int x = static_cast<short>(LOWORD(static_cast<uintptr_t>(lp)));
        const int y = static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)));
        SetFocus(h);
        if (tipOf(h)) SendMessageA(tipOf(h), TTM_POP, 0, 0);
        if (m == WM_LBUTTONDOWN && !IsIconView(h) && y < HeaderHeight(h)) {
            // The columns are copied because the parent often sorts or changes the list while it
            // handles LVN_COLUMNCLICK.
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
        int index = -1, column = 0;
        UINT image = 0;
        bool checks = false;
        {
            std::lock_guard lk(map.lock);
            ListState& s = map.map[h];
            std::tie(index, column) = HitItem(h, s, x, y);
            checks = (s.exStyle & LVS_EX_CHECKBOXES) != 0 && !IsIconView(h);
            if (index >= 0) image = s.rows[static_cast<size_t>(index)].stateImage;
        }
        const UINT code = m == WM_LBUTTONDOWN ? NM_CLICK : m == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RCLICK;
        if (index >= 0) {
            // Several rows are handled only on a single left press. A right press or a double
            // click goes on to SelectRow, which leaves just the row under the mouse selected.
            const bool multi = m == WM_LBUTTONDOWN && MultiSelect(h);
            // Turning a box over leaves the selection as it is. Image 2 is checked and becomes 1;
            // 0 and 1 become 2.
            if (checks && m == WM_LBUTTONDOWN && x < kCheckWidth) SetStateImage(h, index, image == 2 ? 1 : 2); // the box: turn it over
            else if (multi && (wp & MK_CONTROL)) SetRowSelected(h, index, !(RowStateAt(h, index) & LVIS_SELECTED));
            else if (multi && (wp & MK_SHIFT)) SelectRange(h, index);
            else {
                SelectRow(h, index);
                if (multi && !IsIconView(h)) {
                    std::lock_guard lk(map.lock);
                    // Set after SelectRow, which has just given the focus to this row and so fixed
                    // where the drag's range starts. Icon view has no such drag.
                    map.map[h].dragFrom = map.map[h].dragAt = index;
                }
            }
        }
        // Sent last, so the parent finds the new selection and check state when it asks. A press
        // on empty space leaves the selection alone and is reported with item -1.
        NotifyActivate(h, code, index, column, x, y);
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
    // The button keeps 2 pixels clear for the sunken edge. In a box 100 wide it spans 82 to 98,
    // which is where the edit field made in WM_CREATE stops.
    RECT button{c.right - 2 - arrow, 2, c.right - 2, c.bottom - 2};
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    RECT be = button;
    DrawEdge(dc, &be, EDGE_RAISED, BF_RECT);
    // The arrow: a small triangle pointing down.
    const int mx = (button.left + button.right) / 2, my = (button.top + button.bottom) / 2 - 1;
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    // Three lines of 7, 5 and 3 pixels, each centred on mx, make the triangle.
    for (int i = 0; i < 3; ++i) {
        RECT line{mx - 3 + i, my + i, mx + 4 - i, my + i + 1};
        FillRect(dc, &line, ink);
    }
    SelectObject(dc, Or(s.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    // An editable box leaves its text to the edit child; drawing it here as well would show it
    // twice.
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
    // Sets the box's own text and not the field's; the WM_SETTEXT handler carries it over. The
    // lock is released first, since that handler looks the state up again.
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
        // Without a selection both directions land on the first entry: -1 + 1 is 0, and -1 - 1 is
        // clamped to 0. At either end the value stays the same, and no notification is sent.
        const int next = std::clamp(s.selection + step, 0, last);
        moved = next != s.selection;
        s.selection = next;
    }
    if (moved) {
        // The edit field is brought up to date before CBN_SELCHANGE, so a parent that reads the
        // box's text in its handler gets the new entry.
        ShowSelectionInEdit(h);
        InvalidateRect(h, nullptr, TRUE);
        Command(h, CBN_SELCHANGE);
    }
    return moved;
}

std::string WindowText(HWND h)
{
    std::string s(static_cast<size_t>(GetWindowTextLengthA(h)), '\0');
    // The extra one counts the terminating zero, which lands on the zero that std::string keeps
    // behind its characters.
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
    // Resizing can bring a new WM_SIZE, which calls this again; the height is then at the limit,
    // so the test is false and it stops there.
    if (r.bottom - r.top > kEditableComboHeight)
        SetWindowPos(h, nullptr, 0, 0, r.right - r.left, kEditableComboHeight, SWP_NOMOVE | SWP_NOZORDER);
}

// The two low style bits hold the kind of box as a number. CBS_DROPDOWNLIST contains the bit of
// CBS_DROPDOWN, so the pair has to be compared as a whole.
bool IsEditable(HWND h) { return (static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & 0x3) == CBS_DROPDOWN; }

// --- The dropped list --------------------------------------------------------
// A click on the box (or F4, Alt+Down) drops its list under it, as a popup of
// its own with the pointer captured: a click on an entry picks it, a click
// anywhere else closes the list; Up, Down, Home, End, Page Up and Page Down
// move in it, Return picks, Escape closes. The box keeps the focus throughout.

constexpr int kComboListRows = 8;
// Height of one entry in pixels. Painting and ComboRowAt both count in it from one pixel down,
// below the frame.
constexpr int kComboListItem = 16;

// OpenComboList stores the box only after the window has been created, so messages during creation
// get null here. ComboListProc checks for that.
HWND ComboOfList(HWND list) { return reinterpret_cast<HWND>(GetWindowLongPtrA(list, GWLP_USERDATA)); }

bool Dropped(HWND h)
{
    std::lock_guard lk(combos().lock);
    auto at = combos().map.find(h);
    return at != combos().map.end() && at->second.list;
}

// Closes the list and, when pick is a different valid entry, selects it; -1 closes without
// picking. With no open list it does nothing and sends nothing, so callers needn't ask first.
void CloseComboList(HWND h, int pick)
{
    HWND list = nullptr;
    bool changed = false;
    {
        std::lock_guard lk(combos().lock);
        ComboState& s = combos().map[h];
        list = s.list;
        // The handle is cleared before the capture is released and the window destroyed. Both can
        // send WM_CAPTURECHANGED to the list, whose handler would otherwise find it still open and
        // close it a second time.
        s.list = nullptr;
        s.pressed = false;
        if (list && pick >= 0 && static_cast<size_t>(pick) < s.entries.size() && pick != s.selection) {
            s.selection = pick;
            changed = true;
        }
    }
    if (!list) return;
    if (GetCapture() == list) ReleaseCapture();
    DestroyWindow(list);
    if (changed) {
        ShowSelectionInEdit(h);
        InvalidateRect(h, nullptr, TRUE);
        Command(h, CBN_SELCHANGE);
    }
    // Comes after CBN_SELCHANGE and is sent whether or not something was picked.
    Command(h, CBN_CLOSEUP);
}

// Scrolls just far enough to show the highlighted entry. With 8 rows and top 0, entry 10 moves top
// to 3; going back up to entry 2 moves it to 2. The caller holds the lock.
void ShowComboRow(ComboState& s)
{
    if (s.hot < s.top) s.top = s.hot;
    if (s.hot >= s.top + s.rows) s.top = s.hot - s.rows + 1;
    s.top = std::max(0, s.top);
}

void OpenComboList(HWND h)
{
    if (Dropped(h) || !IsWindowEnabled(h)) return;
    size_t count = 0;
    {
        std::lock_guard lk(combos().lock);
        count = combos().map[h].entries.size();
    }
    if (count == 0) return;
    Command(h, CBN_DROPDOWN);
    RECT box;
    GetWindowRect(h, &box);
    const int rows = static_cast<int>(std::min<size_t>(count, kComboListRows));
    // One pixel of frame is added above and one below: 5 entries make 5 * 16 + 2 = 82.
    const int width = box.right - box.left, height = rows * kComboListItem + 2;
    // Below the box, or above it where the screen ends.
    int y = box.bottom;
    // When the list fits neither below nor above the box, it stays below and runs off the screen.
    if (y + height > GetSystemMetrics(SM_CYSCREEN) && box.top - height >= 0) y = box.top - height;
    HWND list = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP, box.left, y, width,
                                height, GetAncestor(h, GA_ROOT), nullptr, nullptr, nullptr);
    if (!list) return;
    SetWindowLongPtrA(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(h));
    {
        std::lock_guard lk(combos().lock);
        ComboState& s = combos().map[h];
        s.list = list;
        s.rows = rows;
        // Starts on the selected entry, or on the first one when nothing is selected, and
        // ShowComboRow then scrolls to it.
        s.hot = std::max(0, s.selection);
        s.top = 0;
        ShowComboRow(s);
    }
    // Shown without activation, because a box that lost the focus would close its list through
    // WM_KILLFOCUS.
    ShowWindow(list, SW_SHOWNOACTIVATE);
    InvalidateRect(list, nullptr, TRUE);
    // With the capture, presses anywhere reach ComboListProc, which is how a click outside closes
    // the list. It is taken last, when the box already knows its list.
    SetCapture(list);
}

// Moves the list's highlight to `row` (kept in the list).
void HotComboRow(HWND h, int row)
{
    HWND list = nullptr;
    {
        std::lock_guard lk(combos().lock);
        ComboState& s = combos().map[h];
        if (!s.list || s.entries.empty()) return;
        row = std::clamp(row, 0, static_cast<int>(s.entries.size()) - 1);
        // Mouse moves within one entry end here and cause no repaint.
        if (row == s.hot) return;
        s.hot = row;
        ShowComboRow(s);
        list = s.list;
    }
    InvalidateRect(list, nullptr, TRUE);
}

// The list's entry under the pointer: -1 outside the list, -2 on it but past
// the entries. The pointer's place on the screen decides: with the capture a
// message's point is the list's only while the pointer is over it.
int ComboRowAt(HWND list, LPARAM lp)
{
    RECT r;
    GetWindowRect(list, &r);
    POINT at;
    if (!GetCursorPos(&at) || !PtInRect(&r, at)) {
        // Without a pointer of the display the message's point is the list's.
        at = POINT{r.left + static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))),
                   r.top + static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)))};
        if (!PtInRect(&r, at)) return -1;
    }
    HWND h = ComboOfList(list);
    std::lock_guard lk(combos().lock);
    const ComboState& s = combos().map[h];
    // The frame's pixel is taken off before the division. With top at 3, a point 40 pixels below
    // the list's upper edge is (40 - 1) / 16 = 2 rows down, entry 5.
    const int row = s.top + (at.y - r.top - 1) / kComboListItem;
    return row >= 0 && row < static_cast<int>(s.entries.size()) ? row : -2;
}

void PaintComboList(HWND list)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    RECT c;
    GetClientRect(list, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    HWND h = ComboOfList(list);
    ComboState s;
    {
        std::lock_guard lk(combos().lock);
        s = combos().map[h];
    }
    SelectObject(dc, Or(s.font));
    SetBkMode(dc, TRANSPARENT);
    // Stops at whichever comes first, the rows that fit or the end of the entries.
    for (int i = 0; i < s.rows && s.top + i < static_cast<int>(s.entries.size()); ++i) {
        const int row = s.top + i;
        RECT line{1, 1 + i * kComboListItem, c.right - 1, 1 + (i + 1) * kComboListItem};
        if (row == s.hot) FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(row == s.hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text{line.left + 3, line.top, line.right - 2, line.bottom};
        DrawTextA(dc, s.entries[static_cast<size_t>(row)].text.c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWTEXT);
    // Drawn last, over the fill. The lines start one pixel in, so the highlight doesn't touch it.
    FrameRect(dc, &c, frame);
    EndPaint(list, &ps);
}

// Turns the mouse messages of the open list into changes of the box's state. Keys don't come here:
// the box keeps the focus, so they reach ComboProc and go through ComboListKey.
LRESULT ComboListProc(HWND list, UINT m, WPARAM wp, LPARAM lp)
{
    HWND h = ComboOfList(list);
    switch (m) {
    case WM_PAINT: PaintComboList(list); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE: {
        const int row = h ? ComboRowAt(list, lp) : -1;
        if (row >= 0) HotComboRow(h, row);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (!h) return 0;
        const int row = ComboRowAt(list, lp);
        if (row == -1) {
            CloseComboList(h, -1); // a press outside closes, on the box too
            return 0;
        }
        std::lock_guard lk(combos().lock);
        combos().map[h].pressed = true;
        return 0;
    }
    case WM_LBUTTONUP: {
        if (!h) return 0;
        bool pressed = false;
        {
            std::lock_guard lk(combos().lock);
            pressed = combos().map[h].pressed;
        }
        const int row = ComboRowAt(list, lp);
        // The release of the click that dropped the list picks nothing.
        if (row >= 0 && pressed) CloseComboList(h, row);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        if (!h) return 0;
        const int delta = static_cast<short>(HIWORD(static_cast<uintptr_t>(wp)));
        {
            std::lock_guard lk(combos().lock);
            ComboState& s = combos().map[h];
            // The furthest scroll still fills the list: 20 entries in 8 rows allow a top of 12.
            // Each wheel message moves one entry, whatever its delta, and leaves the highlight
            // where it is.
            const int most = std::max(0, static_cast<int>(s.entries.size()) - s.rows);
            s.top = std::clamp(s.top + (delta > 0 ? -1 : 1), 0, most);
        }
        InvalidateRect(list, nullptr, TRUE);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the pointer: the list goes, as on Windows.
        if (h && reinterpret_cast<HWND>(lp) != list && Dropped(h)) {
            // Compares the box's present list with this window, so a message for a list that has
            // since been replaced closes nothing.
            HWND self = nullptr;
            {
                std::lock_guard lk(combos().lock);
                self = combos().map[h].list;
            }
            if (self == list) CloseComboList(h, -1);
        }
        return 0;
    default: return DefWindowProcA(list, m, wp, lp);
    }
}

// The keys of an open list; true when taken.
bool ComboListKey(HWND h, UINT key)
{
    int hot = 0, rows = 0, count = 0;
    {
        std::lock_guard lk(combos().lock);
        const ComboState& s = combos().map[h];
        if (!s.list) return false;
        hot = s.hot;
        rows = s.rows;
        count = static_cast<int>(s.entries.size());
    }
    switch (key) {
    case VK_DOWN: HotComboRow(h, hot + 1); return true;
    case VK_UP: HotComboRow(h, hot - 1); return true;
    // A page moves one row less than the list shows, 7 of 8, so one entry stays in view as a
    // guide. HotComboRow clamps the result at both ends.
    case VK_NEXT: HotComboRow(h, hot + rows - 1); return true;
    case VK_PRIOR: HotComboRow(h, hot - rows + 1); return true;
    case VK_HOME: HotComboRow(h, 0); return true;
    case VK_END: HotComboRow(h, count - 1); return true;
    case VK_RETURN: CloseComboList(h, hot); return true;
    case VK_ESCAPE:
    case VK_F4: CloseComboList(h, -1); return true;
    default: return false;
    }
}

// Handles the box's messages. Selection, entries and text stay here, the open list is a window of
// its own, and an editable box passes focus, font and text on to its edit child.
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
    case WM_DESTROY:
        // The list is a popup of the top-level window and not a child of the box, so it would
        // outlive the box. It is closed first, while the state still knows its handle.
        CloseComboList(h, -1);
        map.erase(h);
        return 0;
    case WM_PAINT: PaintCombo(h); return 0;
    case WM_SETFOCUS:
        if (HWND edit = map[h].edit) SetFocus(edit);
        return 0;
    case WM_KILLFOCUS:
        // Focus that goes to the box's own edit field hasn't left the control, so the list stays
        // open.
        if (reinterpret_cast<HWND>(wp) != map[h].edit) CloseComboList(h, -1);
        return 0;
    case WM_GETDLGCODE: return Dropped(h) ? 0x0004 : 0x0001; // an open list takes every key, else the arrows
    case CB_SHOWDROPDOWN:
        if (wp) OpenComboList(h);
        else CloseComboList(h, -1);
        return TRUE;
    case CB_GETDROPPEDSTATE: return Dropped(h) ? TRUE : FALSE;
    case WM_SETTEXT: {
        // The box's text is its edit field's: keep the two the same.
        HWND edit = map[h].edit;
        if (!edit) return TRUE;
        const std::string text = WindowText(h);
        // The comparison ends the round trip: a new field text raises EN_CHANGE, which sets the
        // box's text, which comes back here and now finds the two equal.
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
        // Signed 16-bit values, so that 0xFFFF stays -1 when widened; as 65535 it would lose its
        // special meaning for EM_SETSEL.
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
        // Closes an open list, so a second press on the box works as a toggle when the message
        // reaches it.
        if (Dropped(h)) CloseComboList(h, -1);
        else OpenComboList(h);
        return 0;
    case WM_KEYDOWN:
        // An open list gets the key first, so Up and Down move its highlight and change nothing
        // yet. In a closed box the same keys change the selection at once.
        if (ComboListKey(h, static_cast<UINT>(wp))) return 0;
        if (wp == VK_F4) OpenComboList(h);
        else if (wp == VK_DOWN) StepCombo(h, 1);
        else if (wp == VK_UP) StepCombo(h, -1);
        return 0;
    case WM_SYSKEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP) {
            if (Dropped(h)) CloseComboList(h, -1);
            else OpenComboList(h);
            return 0;
        }
        return DefWindowProcA(h, m, wp, lp);
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        std::lock_guard lk(map.lock);
        ComboState& s = map.map[h];
        const char* text = reinterpret_cast<const char*>(lp);
        size_t at = s.entries.size();
        // An insert at -1 appends, and an index past the end is clamped to it.
        if (m == CB_INSERTSTRING && static_cast<intptr_t>(wp) >= 0) at = std::min(at, static_cast<size_t>(wp));
        // A sorted box adds after the entries that do not sort after the new
        // one (letter case aside); an insert names its place all the same.
        if (m == CB_ADDSTRING && (static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & CBS_SORT)) {
            const char* key = text ? text : "";
            // A binary search, which counts on the entries being in order. Adding "banana" to
            // "apple" and "Pear" gives place 1; an equal text goes after those already there.
            at = static_cast<size_t>(
                std::upper_bound(s.entries.begin(), s.entries.end(), key,
                                 [](const char* k, const ComboEntry& e) { return strcasecmp(k, e.text.c_str()) < 0; }) -
                s.entries.begin());
        }
        s.entries.insert(s.entries.begin() + static_cast<long>(at), ComboEntry{text ? text : "", 0});
        // An entry put at or before the selected one pushes it down by one, so the selection
        // follows it. Without a selection, -1 is below every place and stays.
        if (s.selection >= static_cast<int>(at)) ++s.selection;
        return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING: {
        std::lock_guard lk(map.lock);
        ComboState& s = map.map[h];
        if (wp >= s.entries.size()) return CB_ERR;
        s.entries.erase(s.entries.begin() + static_cast<long>(wp));
        // Deleting the selected entry leaves no selection; deleting one before it moves the index
        // back with its entry.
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
            // An index outside the entries, -1 among them, clears the selection and returns
            // CB_ERR. No CBN_SELCHANGE is sent for a selection the program makes itself, and
            // clearing leaves the edit field's text as it is.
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
        // The search starts after the given entry and wraps round to end on it. With 4 entries and
        // a start of 2 the order is 3, 0, 1, 2; -1 begins at 0. An empty box skips the loop, so
        // there is no division by zero.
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
        s = spins().map[h];
    }
    // The upper half steps toward the range's high end, which may be its lower number.
    NMUPDOWN change;
    change.hdr.hwndFrom = h;
    change.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    change.hdr.code = UDN_DELTAPOS;
    change.iPos = s.pos;
    // A range from 0 to 100 makes the upper half add 1. With low 10 and high 0 it gives -1, which
    // still moves toward high.
    change.iDelta = s.high >= s.low ? step : -step;
    HWND parent = GetParent(h);
    // A step of 0 (UDM_SETPOS32) is no change the parent could refuse.
    if (step != 0 && parent &&
        SendMessageA(parent, WM_NOTIFY, change.hdr.idFrom, reinterpret_cast<LPARAM>(&change)) != 0)
        return;
    {
        std::lock_guard lk(spins().lock);
        SpinState& st = spins().map[h];
        const int lo = std::min(st.low, st.high), hi = std::max(st.low, st.high);
        // Reads the step back from the message, so a parent that changed iDelta decides how far to
        // go. At the end of the range 100 + 1 stays 100, and the buddy and the parent are still
        // told.
        st.pos = std::clamp(st.pos + change.iDelta, lo, hi);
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
        // The press handler splits the window at the same height, so the half that is drawn is the
        // half that acts. A height of 15 gives 7 pixels above and 8 below.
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
        // Keeps the position inside the new range at once. min and max are needed because
        // std::clamp requires its bounds in order and low may be the larger one.
        s.pos = std::clamp(s.pos, std::min(s.low, s.high), std::max(s.low, s.high));
        return 0;
    }
    case UDM_GETRANGE32: {
        std::lock_guard lk(map.lock);
        SpinState& s = map.map[h];
        // Either pointer may be null when the caller wants only one end.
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
        // The position is already stored; this call writes it to the buddy and tells the parent.
        // It comes after the lock's block, as SpinStep locks for itself.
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
    // Sets state image 2 for checked and 1 for unchecked. Going through LVM_SETITEMSTATE means the
    // parent gets LVN_ITEMCHANGED when the box really changes, just as after a click.
    it.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

BOOL ListView_GetCheckState(HWND list, int item)
{
    const UINT state = static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK));
    // The mask leaves bits 12 to 15, so 0x2000 becomes 2. A row that doesn't exist answers 0 and
    // reads as unchecked.
    return (state >> 12) == 2;
}

namespace ui {

void RegisterCommonControlClasses()
{
    static std::once_flag once;
    // Registers the classes once per process, however many callers there are; one that arrives on
    // another thread meanwhile waits until it is done. It has to run before the first of these
    // windows is created, and "ComboLBox" belongs in the table because OpenComboList creates its
    // list by that name.
    std::call_once(once, [] {
        struct {
            const char* name;
            WNDPROC proc;
        } classes[] = {{"SysListView32", ListProc}, {"ComboBox", ComboProc}, {"ComboLBox", ComboListProc},
                       {"msctls_updown32", SpinProc},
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
