// The list view's icon view, state images, overlays, report cells with
// images, custom draw, mouse notifications, info tips, the find by value and
// redraw switching. Pictures are checked pixel by pixel.
#include "ui/CommonControls.h"
#include "ui/ListBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "testsupport/WindowDriver.h"
#include "ui/Menu.h"

namespace listviewtest {

// The parent's record of the notifications, together with two switches, colourFor and
// postPaintFill, that a test sets to steer the parent's answers. SetUp replaces it, which also
// puts the switches back.
struct Seen {
    std::vector<DWORD> stages;           // custom-draw stages, items as CDDS_ITEM | index << 20
    std::vector<std::pair<UINT, int>> activations; // (code, item)
    // Runs in step with activations: entry n is where click n happened.
    std::vector<POINT> points;
    std::vector<int> tipAsks;
    // No test gives an item the value -1, so by default nothing is coloured.
    LPARAM colourFor = -1;               // the item value drawn in red
    bool postPaintFill = false;          // fill column 1 of every item green after it is drawn
    // The rectangles the list gave for column 1 while it was in the middle of painting.
    std::vector<RECT> cells;
};
Seen g_seen;

// Answers the list views of the fixture. Custom draw is a dialogue: the value returned at one
// stage decides whether the list sends the later ones, so the order of the recorded stages depends
// on these returns.
LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != WM_NOTIFY) return DefWindowProcA(h, m, wp, lp);
    // Each notification structure begins with an NMHDR, so the code can be read before it is known
    // which structure lp points to.
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->code == NM_CUSTOMDRAW) {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
        const DWORD stage = cd->nmcd.dwDrawStage;
        // The item index goes into the bits from 20 up, above the stage bits, so one number tells
        // both: the prepaint of item 1 is CDDS_ITEMPREPAINT | 0x100000. Stages of the whole list
        // carry no index.
        g_seen.stages.push_back((stage & CDDS_ITEM) ? stage | static_cast<DWORD>(cd->nmcd.dwItemSpec << 20) : stage);
        // Without CDRF_NOTIFYITEMDRAW the list would send no item stages, and without
        // CDRF_NOTIFYPOSTPAINT no closing CDDS_POSTPAINT.
        if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        if (stage == CDDS_ITEMPREPAINT) {
            // The list reads the colour back from the structure after this returns, so it applies
            // to this item's text.
            if (cd->nmcd.lItemlParam == g_seen.colourFor) cd->clrText = RGB(255, 0, 0);
            // The item's own post-paint stage has to be asked for item by item.
            return g_seen.postPaintFill ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
        }
        if (stage == CDDS_ITEMPOSTPAINT) {
            RECT cell{};
            // LVM_GETSUBITEMRECT takes its input in the rectangle it fills: the column in top and
            // the wanted part in left. Both are overwritten by the answer.
            cell.top = 1;
            cell.left = LVIR_BOUNDS;
            SendMessageA(hdr->hwndFrom, LVM_GETSUBITEMRECT, cd->nmcd.dwItemSpec, reinterpret_cast<LPARAM>(&cell));
            g_seen.cells.push_back(cell);
            HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
            // A mark of 10 by 10 pixels, set in from the cell's corner by 2 and 3. For row 1 with
            // column 1 at 100, it covers 102 to 112 across and 40 to 50 down.
            RECT mark{cell.left + 2, cell.top + 3, cell.left + 12, cell.top + 13};
            FillRect(cd->nmcd.hdc, &mark, green);
            DeleteObject(green);
        }
        return CDRF_DODEFAULT;
    }
    if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == NM_RCLICK) {
        auto* nm = reinterpret_cast<NMITEMACTIVATE*>(lp);
        g_seen.activations.push_back({hdr->code, nm->iItem});
        g_seen.points.push_back(nm->ptAction);
        return 0;
    }
    if (hdr->code == LVN_GETINFOTIPA) {
        auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(lp);
        g_seen.tipAsks.push_back(tip->iItem);
        const std::string text = "tip " + std::to_string(tip->lParam);
        // One less than the buffer's size, so the last byte is left alone. The texts used are
        // short, and strncpy fills the rest of its count with zeros.
        std::strncpy(tip->pszText, text.c_str(), static_cast<size_t>(tip->cchTextMax) - 1);
        return 0;
    }
    return 0;
}

// A strip of solid 32x32 (or 16x16, 10x21) images, one colour each, with a
// magenta corner that must stay transparent.
HBITMAP Strip(int w, int h, const std::vector<uint32_t>& colours)
{
    // The canvas starts all magenta, and the loop paints all but the first two rows and columns of
    // each picture's corner. x % w is the place inside a picture and x / w its number: with w =
    // 32, x = 33 is column 1 of picture 1.
    MemoryCanvas c(w * static_cast<int>(colours.size()), h, 0xFFFF00FFu);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < c.Width(); ++x)
            if (x % w >= 2 || y >= 2) c.Row(y)[x] = colours[static_cast<size_t>(x / w)];
    return CreateBitmapFromCanvas(c);
}

// The caller owns the list and has to destroy it. The image list keeps its own copy of the pixels,
// so the strip can go at once.
HIMAGELIST List(int w, int h, const std::vector<uint32_t>& colours)
{
    HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR24 | ILC_MASK, 4, 4);
    HBITMAP strip = Strip(w, h, colours);
    // The result is the index of the first picture added, 0 in a new list. The mask colour has to
    // be the magenta that the canvas was filled with.
    EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(255, 0, 255)), 0);
    DeleteObject(strip);
    return list;
}

// 0xRRGGBBAA of the canvas colour 0xFFRRGGBB.
uint32_t Px(uint32_t argb) { return (argb << 8) | 0xFFu; }

// All different, so a single pixel tells which picture was drawn there.
constexpr uint32_t kBlue = 0xFF2040C0u, kOverlay = 0xFFE0C000u, kState = 0xFF800080u, kSmall = 0xFF008080u,
                   kCellImage = 0xFFC06000u;

// Gives each test a parent window, an image list for each of the three roles and helpers that wrap
// the messages. The tests make their own list views with MakeList, since the view style differs.
class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        WNDCLASSEXA wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "ListViewTestParent";
        // The result is not looked at: from the second test on the name is already taken, and the
        // class registered first serves again.
        RegisterClassExA(&wc);
        g_seen = Seen();
        parent = CreateWindowExA(0, "ListViewTestParent", "P", WS_POPUP | WS_VISIBLE, 0, 0, 340, 220, nullptr, nullptr,
                                 nullptr, nullptr);
        // 32x32: 0 the group icon, 1 a small overlay picture (only its lower
        // right quarter drawn, so the icon shows around it).
        large = ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 4, 4);
        // Two pictures side by side: 0 to 31 is the icon and 32 to 63 the overlay. The overlay is
        // painted only from x = 48 and y = 16, which is 16 and 16 within its own picture.
        MemoryCanvas c(64, 32, 0xFFFF00FFu);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                if (x < 32 && (x >= 2 || y >= 2)) c.Row(y)[x] = kBlue;
                else if (x >= 48 && y >= 16) c.Row(y)[x] = kOverlay;
        HBITMAP strip = CreateBitmapFromCanvas(c);
        EXPECT_EQ(ImageList_AddMasked(large, strip, RGB(255, 0, 255)), 0);
        DeleteObject(strip);
        // Image 1 becomes overlay number 3. Items name the overlay by that number, not by the
        // image index.
        EXPECT_TRUE(ImageList_SetOverlayImage(large, 1, 3));
        EXPECT_FALSE(ImageList_SetOverlayImage(large, 9, 1)) << "no such image";
        EXPECT_FALSE(ImageList_SetOverlayImage(large, 1, 16)) << "overlays are 1 to 15";
        // State images are counted from 1, so the purple picture, index 1 here, is state image 2.
        state = List(10, 21, {0xFF000000u, kState});
        // Index 0 is for the items themselves and index 1 for cells in other columns.
        small = List(16, 16, {kSmall, kCellImage});
    }
    void TearDown() override
    {
        // The windows go first, so that no list view is left holding image lists that are already
        // destroyed.
        DestroyWindow(parent);
        for (HIMAGELIST l : {large, state, small}) ImageList_Destroy(l);
    }
    // The list lies 10 pixels inside the parent on every side, hence the 10 added to its
    // coordinates for snapshots and injected mouse input. It is destroyed with the parent.
    HWND MakeList(DWORD style)
    {
        return CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 320, 200, parent,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(304)), nullptr, nullptr);
    }
    // Returns the index the item got. Image -1 means no image. The state parameter hides the
    // fixture's image list of the same name.
    int Insert(HWND list, int at, const char* text, LPARAM data, int image = 0, UINT state = 0)
    {
        LVITEMA item;
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE | LVIF_STATE;
        item.iItem = at;
        item.pszText = const_cast<char*>(text);
        item.lParam = data;
        item.iImage = image;
        item.state = state;
        // Only these two groups of state bits are taken over, so an item cannot be inserted as
        // selected through this helper.
        item.stateMask = LVIS_STATEIMAGEMASK | LVIS_OVERLAYMASK;
        return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // The selected rows, in order.
    static std::vector<int> Selected(HWND list)
    {
        std::vector<int> out;
        // The search begins after the given index, so -1 starts at row 0, each hit moves it on,
        // and the -1 returned for no further row ends the loop.
        for (int i = -1;
             (i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            out.push_back(i);
        return out;
    }
    // The first row's top and every row's height, in the list's client space.
    static void RowBounds(HWND list, int& top, int& rowHeight)
    {
        // Needs at least one row. In report view the top includes the header, so row n starts at
        // top + n * rowHeight.
        RECT r{};
        r.left = LVIR_BOUNDS;
        SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        top = r.top;
        rowHeight = r.bottom - r.top;
    }
    // Looks for an item's value, not its text. The start index itself is left out, and -1 takes in
    // the whole list.
    int Find(HWND list, LPARAM data, int start = -1)
    {
        LVFINDINFOA find;
        find.flags = LVFI_PARAM;
        find.lParam = data;
        return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&find)));
    }
    // The list's pixel at client (x, y), the list being at (10, 10) in the parent.
    uint32_t At(const testsupport::Image& image, int x, int y) { return image.Rgba(static_cast<uint32_t>(10 + x), static_cast<uint32_t>(10 + y)); }

    testsupport::WindowDriver driver;
    HWND parent = nullptr;
    HIMAGELIST large = nullptr, state = nullptr, small = nullptr;
};

TEST_F(ListViewTest, IconViewPutsIconsInAGridWithStateImagesAndOverlays)
{
    HWND list = MakeList(LVS_ICON);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large));
    // 0 is the image list held before, meaning there was none.
    EXPECT_EQ(SendMessageA(list, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(state)), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_STATE, 0), reinterpret_cast<LRESULT>(state));
    for (int i = 0; i < 5; ++i) Insert(list, i, "Room", 100 + i);
    // Item 1: state image 2 (the purple one); item 2: overlay 3.
    LVITEMA change;
    // Only the bits named in stateMask change, so the same structure can set the state image of
    // one item and later the overlay of another.
    change.stateMask = LVIS_STATEIMAGEMASK;
    change.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&change));
    change.stateMask = LVIS_OVERLAYMASK;
    change.state = INDEXTOOVERLAYMASK(3);
    SendMessageA(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 2, LVIS_OVERLAYMASK), static_cast<LRESULT>(INDEXTOOVERLAYMASK(3)));

    // 320 pixels hold four cells of 76: item 4 starts the second row.
    struct Case {
        int item, code;
        RECT rect;
    } cases[] = {
        {0, LVIR_BOUNDS, {0, 0, 76, 72}},   {3, LVIR_BOUNDS, {228, 0, 304, 72}},
        {4, LVIR_BOUNDS, {0, 72, 76, 144}}, {1, LVIR_ICON, {98, 4, 130, 36}},
        {4, LVIR_LABEL, {2, 110, 74, 142}},
    };
    for (const Case& c : cases) {
        RECT r{};
        // On the way in, left says which part is wanted; the call then replaces it with the
        // coordinate.
        r.left = c.code;
        ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(c.item), reinterpret_cast<LPARAM>(&r)));
        EXPECT_EQ(r.left, c.rect.left) << c.item << "/" << c.code;
        EXPECT_EQ(r.top, c.rect.top) << c.item << "/" << c.code;
        EXPECT_EQ(r.right, c.rect.right) << c.item << "/" << c.code;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.item << "/" << c.code;
    }
    const testsupport::Image image = driver.Snapshot(parent);
    EXPECT_EQ(At(image, 22 + 10, 4 + 10), Px(kBlue)) << "item 0's icon";
    // Point (22, 4) is the very corner of the icon, so the list's background has to show there.
    EXPECT_EQ(At(image, 22, 4), At(image, 0, 0)) << "the icon's magenta corner is transparent";
    // The 10 by 21 state image touches the icon's left edge and shares its bottom: it starts at 98
    // - 10 = 88 and 36 - 21 = 15.
    EXPECT_EQ(At(image, 98 - 10 + 5, 36 - 21 + 10), Px(kState)) << "item 1's state image, left of its icon";
    EXPECT_EQ(At(image, 22 - 10 + 5, 36 - 21 + 10), At(image, 0, 0)) << "item 0 has no state image";
    // Item 2's icon starts at 2 * 76 + 22 = 174. An offset of 28 is in the painted quarter of the
    // overlay, and one of 4 is outside it.
    EXPECT_EQ(At(image, 174 + 28, 4 + 28), Px(kOverlay)) << "item 2's overlay over its icon";
    EXPECT_EQ(At(image, 174 + 4, 4 + 4), Px(kBlue)) << "the icon shows around the overlay";
    EXPECT_EQ(At(image, 22 + 28, 4 + 28), Px(kBlue)) << "item 0 has no overlay";
    EXPECT_EQ(At(image, 22 + 10, 72 + 4 + 10), Px(kBlue)) << "item 4 on the second row";
}

TEST_F(ListViewTest, ReportViewDrawsSmallIconsAndCellImagesAndGivesCellRectangles)
{
    HWND list = MakeList(LVS_REPORT);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    // A mask of 0 means that all the extended styles are set from the second value.
    // LVS_EX_SUBITEMIMAGES is needed for images outside column 0.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT);
    // These widths put the column edges at 0, 20, 140, 200 and 240.
    for (int i = 0, widths[] = {20, 120, 60, 40}; i < 4; ++i) {
        LVCOLUMNA col;
        col.mask = LVCF_WIDTH;
        col.cx = widths[i];
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    Insert(list, 0, "", 7, 0);
    Insert(list, 1, "", 8, -1);
    // The image belongs to one cell, row 1 and column 2, and leaves the item's own image at -1.
    LVITEMA cell;
    cell.mask = LVIF_IMAGE;
    cell.iItem = 1;
    cell.iSubItem = 2;
    cell.iImage = 1;
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&cell)));
    LVITEMA read;
    read.mask = LVIF_IMAGE;
    read.iItem = 1;
    read.iSubItem = 2;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read));
    EXPECT_EQ(read.iImage, 1);
    read.iSubItem = 3;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read));
    EXPECT_EQ(read.iImage, -1) << "a cell without an image";

    // The header takes 20 pixels and a row 17, so row 0 is 20 to 37 and row 1 is 37 to 54. The two
    // failing cases are one past the last column and one past the last row.
    struct Case {
        int item, column;
        RECT rect;
        bool ok;
    } cases[] = {
        {0, 1, {20, 20, 140, 37}, true}, {1, 2, {140, 37, 200, 54}, true}, {1, 3, {200, 37, 240, 54}, true},
        {1, 4, {}, false},               {2, 1, {}, false},
    };
    for (const Case& c : cases) {
        RECT r{};
        r.top = c.column;
        r.left = LVIR_BOUNDS;
        EXPECT_EQ(SendMessageA(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(c.item), reinterpret_cast<LPARAM>(&r)) != 0, c.ok)
            << c.item << "/" << c.column;
        // A refused request gives no rectangle to compare.
        if (!c.ok) continue;
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
    }
    const testsupport::Image image = driver.Snapshot(parent);
    EXPECT_EQ(At(image, 8, 20 + 1 + 8), Px(kSmall)) << "row 0's small icon";
    // (300, 100) is to the right of the columns and below the rows, so it gives the plain
    // background.
    EXPECT_EQ(At(image, 8, 37 + 1 + 8), At(image, 300, 100)) << "row 1 has none";
    // A cell's image starts 2 pixels in from the cell's left and 1 below its top; 8 more is its
    // middle.
    EXPECT_EQ(At(image, 140 + 2 + 8, 37 + 1 + 8), Px(kCellImage)) << "row 1's image in column 2";
    EXPECT_EQ(At(image, 140 + 2 + 8, 20 + 1 + 8), At(image, 300, 100)) << "row 0's column 2 has none";
}

TEST_F(ListViewTest, CustomDrawAsksPerItemColoursTextAndDrawsAfterTheItem)
{
    HWND list = MakeList(LVS_REPORT);
    for (int i = 0, widths[] = {100, 100}; i < 2; ++i) {
        LVCOLUMNA col;
        col.mask = LVCF_WIDTH;
        col.cx = widths[i];
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    Insert(list, 0, "MMMM", 41);
    Insert(list, 1, "MMMM", 42);
    // The value of row 1. Row 0 keeps the default colour and serves as the contrast.
    g_seen.colourFor = 42;
    g_seen.postPaintFill = true;
    g_seen.stages.clear();
    const testsupport::Image image = driver.Snapshot(parent);
    // The list brackets the whole paint, and each item is bracketed inside it. Item 0 adds no
    // index bits, so its two stages look bare.
    const std::vector<DWORD> expected{CDDS_PREPAINT,
                                      CDDS_ITEMPREPAINT,
                                      CDDS_ITEMPOSTPAINT,
                                      CDDS_ITEMPREPAINT | (1u << 20),
                                      CDDS_ITEMPOSTPAINT | (1u << 20),
                                      CDDS_POSTPAINT};
    // More than one paint may have been recorded, so only the last six stages are compared. The
    // size is asserted first, because the subtraction from end() must not pass begin().
    ASSERT_GE(g_seen.stages.size(), expected.size());
    EXPECT_EQ(std::vector<DWORD>(g_seen.stages.end() - static_cast<long>(expected.size()), g_seen.stages.end()), expected);
    // Each paint adds one rectangle per row, so with two rows the count is even and the last one
    // is row 1's: left 100, top 20 + 17 = 37.
    ASSERT_EQ(g_seen.cells.size() % 2, 0u);
    EXPECT_EQ(g_seen.cells.back().left, 100);
    EXPECT_EQ(g_seen.cells.back().top, 37);

    // Red text on row 1 only, the default dark text on row 0.
    // Text pixels are blended with the background: count the red-dominant ones.
    auto reddish = [&](int top) {
        int n = 0;
        for (int y = top; y < top + 17; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint32_t p = At(image, x, y);
                // Pixels are 0xRRGGBBAA, so red is in the top byte.
                const int r = static_cast<int>(p >> 24), g = static_cast<int>((p >> 16) & 0xFF), b = static_cast<int>((p >> 8) & 0xFF);
                n += r > 150 && g < 110 && b < 110;
            }
        return n;
    };
    EXPECT_GT(reddish(37), 20);
    EXPECT_EQ(reddish(20), 0);
    // (105, 43) is inside row 1's mark, so the mark was drawn over the finished item and not
    // covered by it.
    EXPECT_EQ(At(image, 100 + 5, 37 + 6), 0x00C800FFu) << "the parent's mark after row 1";
    EXPECT_EQ(At(image, 100 + 5, 20 + 6), 0x00C800FFu) << "and after row 0";
}

TEST_F(ListViewTest, ClicksDoubleClicksAndRightClicksTellTheParentWhichItem)
{
    HWND icons = MakeList(LVS_ICON);
    for (int i = 0; i < 3; ++i) Insert(icons, i, "Room", 10 + i);
    // selected is the row selected after the step. The steps share one list, so each starts from
    // what the one before left.
    struct Case {
        UINT message;
        int x, y;
        UINT code;
        int item;
        int selected;
    } cases[] = {
        {WM_LBUTTONDOWN, 80, 10, NM_CLICK, 1, 1},     {WM_LBUTTONDOWN, 300, 150, NM_CLICK, -1, 1},
        {WM_LBUTTONDBLCLK, 160, 60, NM_DBLCLK, 2, 2}, {WM_RBUTTONDOWN, 5, 5, NM_RCLICK, 0, 0},
        {WM_RBUTTONDOWN, 5, 100, NM_RCLICK, -1, 0},
    };
    for (const Case& c : cases) {
        g_seen.activations.clear();
        g_seen.points.clear();
        // The press alone brings the notification; no release is sent.
        SendMessageA(icons, c.message, 0, MAKELPARAM(c.x, c.y));
        ASSERT_EQ(g_seen.activations.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(g_seen.activations[0].first, c.code);
        EXPECT_EQ(g_seen.activations[0].second, c.item);
        EXPECT_EQ(g_seen.points[0].x, c.x);
        EXPECT_EQ(g_seen.points[0].y, c.y);
        EXPECT_EQ(SendMessageA(icons, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), c.selected);
    }
    LVHITTESTINFO hit;
    hit.pt = {160, 60};
    EXPECT_EQ(SendMessageA(icons, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    EXPECT_EQ(hit.flags, LVHT_ONITEM);
    // The third cell ends at 3 * 76 = 228, so x = 250 is beyond the items.
    hit.pt = {250, 10};
    EXPECT_EQ(SendMessageA(icons, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, LVHT_NOWHERE);
}

// One list goes through a chain of changes and is searched after each, so an index remembered from
// before a change would give a wrong answer. The steps depend on their order.
TEST_F(ListViewTest, FindByValueFollowsInsertsDeletesSortsAndChangedValues)
{
    HWND list = MakeList(LVS_REPORT);
    for (int i = 0; i < 6; ++i) Insert(list, i, "x", 100 + i);
    // Puts larger values first. The list passes the two items' values, not their indices. Having
    // no captures, it can be turned into the plain function pointer the message needs.
    auto compareDown = [](LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; };
    struct Step {
        const char* what;
        std::function<void()> change;
        LPARAM value;
        int expected;
    };
    // Must outlive the steps, as the step that changes a value refers to it.
    LVITEMA set;
    set.mask = LVIF_PARAM;
    set.iItem = 0;
    set.lParam = 555;
    // Values 100 to 105 start at rows 0 to 5. Inserting 7 in front moves 105 to row 6, and
    // deleting it brings 105 back to 5. The sort puts 105 at row 0, where it becomes 555, and
    // leaves 100 at row 5, so the second 100 added at row 6 is not the one found.
    const Step steps[] = {
        {"appended", [] {}, 105, 5},
        {"absent", [] {}, 99, -1},
        {"inserted before", [&] { Insert(list, 0, "x", 7); }, 105, 6},
        {"the inserted one", [] {}, 7, 0},
        {"deleted before", [&] { SendMessageA(list, LVM_DELETEITEM, 0, 0); }, 105, 5},
        {"deleted", [] {}, 7, -1},
        {"sorted", [&] { SendMessageA(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(+compareDown)); }, 105, 0},
        {"value changed", [&] { SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)); }, 555, 0},
        {"old value gone", [] {}, 105, -1},
        {"first of two", [&] { Insert(list, 6, "x", 100); }, 100, 5},
        {"emptied", [&] { SendMessageA(list, LVM_DELETEALLITEMS, 0, 0); }, 100, -1},
        {"after emptying", [&] { Insert(list, 0, "x", 100); }, 100, 0},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(Find(list, s.value), s.expected) << s.what;
    }
    // Rows 0 and 1 now both hold 100: after row 0 comes row 1, and after row 1 there is none.
    Insert(list, 1, "x", 100);
    EXPECT_EQ(Find(list, 100, 0), 1) << "a start index looks after it";
    EXPECT_EQ(Find(list, 100, 1), -1);
}

TEST_F(ListViewTest, RedrawOffPaintsNothingUntilItIsOnAgain)
{
    HWND list = MakeList(LVS_REPORT);
    Insert(list, 0, "x", 1);
    // Gets the first paint out of the way, so that it is not taken for one made while redrawing is
    // off.
    driver.Pump();
    g_seen.stages.clear();
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    // These 49 inserts would each have called for a repaint.
    for (int i = 1; i < 50; ++i) Insert(list, i, "x", i + 1);
    driver.Pump();
    EXPECT_TRUE(g_seen.stages.empty()) << "no paint while redrawing is off";
    // No InvalidateRect follows: switching redrawing back on has to bring the paint by itself.
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    driver.Pump();
    ASSERT_FALSE(g_seen.stages.empty());
    EXPECT_EQ(g_seen.stages.front(), CDDS_PREPAINT);
}

TEST_F(ListViewTest, InfoTipAsksTheParentForTheItemUnderTheMouse)
{
    HWND list = MakeList(LVS_ICON);
    // Without this style the list does not ask for tips.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_INFOTIP);
    for (int i = 0; i < 3; ++i) Insert(list, i, "Room", 70 + i);
    // x = 90 is in the second cell, 76 to 152, so item 1 is asked for.
    driver.MoveTo(list, 90, 20);
    // The driver moves the clock on, a little past the delay, instead of the test waiting.
    driver.Advance(kToolTipInitialDelayMs + 50);
    HWND tip = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(g_seen.tipAsks, (std::vector<int>{1}));
    driver.MoveTo(list, 170, 20);
    // The whole delay is allowed again for the new item.
    driver.Advance(kToolTipInitialDelayMs + 50);
    EXPECT_EQ(g_seen.tipAsks, (std::vector<int>{1, 2})) << "another item asks again";
    driver.MoveTo(list, 300, 180);
    // The tip has to go as soon as the mouse leaves the items, so no time is let pass first.
    EXPECT_FALSE(IsWindowVisible(tip)) << "off the items";
}

} // namespace listviewtest

namespace listviewtest {

// The record for the text callback, apart from Seen because this test has its own parent window.
struct CallbackSeen {
    std::vector<std::pair<LPARAM, int>> asks; // (row value, column)
    // Stays -1 until the parent has asked the list for its count.
    int countSeen = -1;
};
CallbackSeen g_callback;

// Answers every cell "v<value>c<column>", the cell (7, 2) with a text longer
// than any buffer (written without a terminator), and asks the list back.
LRESULT CallbackParent(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    // Only requests for cell contents are answered here; custom draw and the rest get the default.
    if (m != WM_NOTIFY || reinterpret_cast<NMHDR*>(lp)->code != LVN_GETDISPINFOA) return DefWindowProcA(h, m, wp, lp);
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(lp);
    g_callback.asks.push_back({info->item.lParam, info->item.iSubItem});
    // Sends a message to the list while the list is still waiting for this answer, so the list
    // must be able to serve it in the middle of its own call.
    g_callback.countSeen = static_cast<int>(SendMessageA(info->hdr.hwndFrom, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(info->item.mask & LVIF_TEXT, LVIF_TEXT);
    if (info->item.lParam == 7 && info->item.iSubItem == 2) {
        // Fills the buffer to its last byte, so the terminator can only come from the list.
        std::memset(info->item.pszText, 'x', static_cast<size_t>(info->item.cchTextMax));
        return 0;
    }
    const std::string text = "v" + std::to_string(info->item.lParam) + "c" + std::to_string(info->item.iSubItem);
    // With the full size as the count, strncpy writes no terminator when the text is as long as
    // the buffer or longer.
    std::strncpy(info->item.pszText, text.c_str(), static_cast<size_t>(info->item.cchTextMax));
    return 0;
}

// Row 0 has callback text and the value 7, row 1 a stored text and the value 8. The cells are
// first read through messages with buffers of several sizes, then drawn.
TEST(ListViewTextCallback, CellsComeFromTheParentCutToTheBufferAndTerminated)
{
    testsupport::WindowDriver driver;
    ui::RegisterControlClasses();
    g_callback = {};
    WNDCLASSEXA wc;
    wc.lpfnWndProc = CallbackParent;
    wc.lpszClassName = "ListViewCallbackParent";
    RegisterClassExA(&wc);
    HWND parent = CreateWindowExA(0, "ListViewCallbackParent", "P", WS_POPUP | WS_VISIBLE, 0, 0, 320, 120, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 100, parent,
                                reinterpret_cast<HMENU>(uintptr_t(40)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // Three columns of 90 take 270 of the 300 pixels, so all three are in view and drawing asks
    // for each.
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA col;
        col.mask = LVCF_WIDTH | LVCF_TEXT;
        col.cx = 90;
        col.pszText = const_cast<char*>("c");
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    LVITEMA item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // A marker in place of a text: the list stores no string and asks the parent whenever it needs
    // one.
    item.pszText = LPSTR_TEXTCALLBACKA;
    item.lParam = 7;
    ASSERT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
    item.iItem = 1;
    item.pszText = const_cast<char*>("plain");
    item.lParam = 8;
    ASSERT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 1);

    // Four '#' bytes follow the size given to the list, and the first of them has to survive the
    // call.
    auto text = [&](int row, int column, int size) {
        std::vector<char> buffer(static_cast<size_t>(size) + 4, '#');
        LVITEMA get;
        get.iSubItem = column;
        get.pszText = buffer.data();
        get.cchTextMax = size;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&get));
        EXPECT_EQ(buffer[static_cast<size_t>(size)], '#') << "written past the buffer";
        return std::string(buffer.data());
    };
    // A size counts the terminator: with 3, "v7c1" is cut to "v7", and with 1 only the empty text
    // fits. Columns 1 and 2 of row 0 were never set and still ask the parent, while the unset cell
    // of row 1 is simply empty.
    const struct {
        int row, column, size;
        const char* expected;
    } cases[] = {
        {0, 0, 64, "v7c0"}, {0, 1, 64, "v7c1"}, {0, 1, 3, "v7"},  {0, 2, 5, "xxxx"},
        {0, 2, 1, ""},      {1, 0, 64, "plain"}, {1, 1, 64, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.row, c.column, c.size), c.expected) << c.row << " " << c.column << " " << c.size;
    EXPECT_EQ(g_callback.countSeen, 2); // the parent asked the list back while it answered
    for (const auto& ask : g_callback.asks) EXPECT_EQ(ask.first, 7); // the plain row never asks

    // Drawing asks for every cell of the row; a plain text for column 0 ends it.
    g_callback.asks.clear();
    InvalidateRect(list, nullptr, TRUE);
    driver.Pump();
    // Exactly one request per cell, left to right, and none for row 1.
    EXPECT_EQ(g_callback.asks, (std::vector<std::pair<LPARAM, int>>{{7, 0}, {7, 1}, {7, 2}}));
    LVITEMA set;
    set.iSubItem = 0;
    set.pszText = const_cast<char*>("fixed");
    // A stored text replaces the marker for this cell, so reading it no longer reaches the parent.
    SendMessageA(list, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&set));
    g_callback.asks.clear();
    EXPECT_EQ(text(0, 0, 64), "fixed");
    EXPECT_TRUE(g_callback.asks.empty());
    DestroyWindow(parent);
}

} // namespace listviewtest

namespace listviewtest {

// Checks the measured widths against the same text measured with the list's own font, so the
// expected numbers hold whatever the font is.
TEST_F(ListViewTest, ColumnsTakeNewHeadersAndMeasuredWidths)
{
    HWND list = MakeList(LVS_REPORT);
    auto column = [&](int at, const char* text, int width) {
        LVCOLUMNA col;
        col.mask = LVCF_WIDTH | LVCF_TEXT;
        col.cx = width;
        col.pszText = const_cast<char*>(text);
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col));
    };
    column(0, "Ping", 30);
    column(1, "Player", 80);
    column(2, "Room", 50);
    Insert(list, 0, "1", 1);
    LVITEMA cell;
    // The long text goes into column 1 only. The row is given by the message's wParam and the
    // column by iSubItem.
    cell.iSubItem = 1;
    cell.pszText = const_cast<char*>("a rather long player name");
    SendMessageA(list, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&cell));
    auto width = [&](int c) { return static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0)); };
    auto extent = [&](const char* text) {
        HDC dc = GetDC(list);
        // A device context starts with a default font, so the list's font has to be selected
        // before measuring.
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        ReleaseDC(list, dc);
        return static_cast<int>(size.cx);
    };
    // The header is wider than the cell "1": the header's width and the margin.
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0)));
    EXPECT_EQ(width(0), extent("Ping") + 12);
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
    // Without the header mode the widest cell counts. This one is wider than its header, and 12
    // pixels of margin are added.
    EXPECT_EQ(width(1), extent("a rather long player name") + 12);
    // The last column fills the rest of the list's width.
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0)));
    // This expectation uses the two widths measured just before, so the columns have to be sized
    // in this order.
    EXPECT_EQ(width(2), 320 - width(0) - width(1));
    EXPECT_FALSE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 3, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
    // A new header text.
    LVCOLUMNA col;
    // With only LVCF_TEXT in the mask the width just measured is left alone.
    col.mask = LVCF_TEXT;
    col.pszText = const_cast<char*>("Player (1)");
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNA, 1, reinterpret_cast<LPARAM>(&col)));
    char buffer[32] = {};
    // The pointer now has to be a buffer to write to, since the message fills it; before this line
    // it still points to a string literal.
    col.pszText = buffer;
    col.cchTextMax = sizeof buffer;
    SendMessageA(list, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&col));
    EXPECT_STREQ(buffer, "Player (1)");
    EXPECT_FALSE(SendMessageA(list, LVM_SETCOLUMNA, 5, reinterpret_cast<LPARAM>(&col)));
}

} // namespace listviewtest

namespace listviewtest {

TEST_F(ListViewTest, WithoutSingleSelectionCtrlTogglesAndShiftTakesARange)
{
    HWND list = MakeList(LVS_REPORT);
    LVCOLUMNA col;
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.cx = 200;
    col.pszText = const_cast<char*>("c");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    for (int i = 0; i < 5; ++i) Insert(list, i, "row", 100 + i);
    auto selected = [&] { return Selected(list); };
    int top = 0, rowHeight = 0;
    RowBounds(list, top, rowHeight);
    // Goes through the parent in its coordinates: 10 for the list's place, then 20 across and 2
    // pixels into the row. The release is sent too, so that no drag stays open between clicks.
    auto click = [&](int row, WPARAM keys) {
        win::InjectMouse(parent, WM_LBUTTONDOWN, 10 + 20, 10 + top + row * rowHeight + 2, MK_LBUTTON | keys);
        win::InjectMouse(parent, WM_LBUTTONUP, 10 + 20, 10 + top + row * rowHeight + 2, keys);
        driver.Pump();
    };
    click(1, 0);
    EXPECT_EQ(selected(), std::vector<int>{1});
    click(3, MK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
    click(1, MK_CONTROL);
    EXPECT_EQ(selected(), std::vector<int>{3}) << "a second Ctrl click takes the row out";
    click(0, MK_SHIFT);
    // The range reaches row 3, the one still selected, although row 1 was the row clicked last.
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2, 3}));
    click(4, 0);
    EXPECT_EQ(selected(), std::vector<int>{4}) << "a plain click selects the row alone";
    // Setting the state adds to the selection as well.
    LVITEMA s{};
    // The mask says which bit to change and the state what to make it, so both need the flag.
    s.stateMask = s.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&s));
    EXPECT_EQ(selected(), (std::vector<int>{2, 4}));
    // With LVS_SINGLESEL the modifier keys change nothing.
    HWND single = MakeList(LVS_REPORT | LVS_SINGLESEL);
    SendMessageA(single, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    for (int i = 0; i < 3; ++i) Insert(single, i, "row", i);
    DestroyWindow(list);
    // The helpers hold list by reference, so this points them at the second list. It has the same
    // place and row layout, so top and rowHeight still fit.
    list = single;
    click(0, 0);
    click(2, MK_CONTROL);
    // The Ctrl press acts as a plain one: row 2 replaces row 0 and is not added to it.
    EXPECT_EQ(selected(), std::vector<int>{2});
}

// A drag with the left button from a row selects the rows it spans, from the
// pressed row to the one under the mouse, either way; below the last row the
// last one counts; the release ends it. A single-selection list keeps one row.
TEST_F(ListViewTest, DraggingFromARowSelectsTheRowsItSpans)
{
    LVCOLUMNA col;
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.cx = 200;
    col.pszText = const_cast<char*>("c");
    // The same moves are played on both kinds of list. The casts give the two values one type,
    // which the braced list needs.
    for (DWORD style : {DWORD(LVS_REPORT), DWORD(LVS_REPORT | LVS_SINGLESEL)}) {
        HWND list = MakeList(style);
        SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
        for (int i = 0; i < 5; ++i) Insert(list, i, "row", 100 + i);
        auto selected = [&] { return Selected(list); };
        int top = 0, rowHeight = 0;
        RowBounds(list, top, rowHeight);
        // A point 2 pixels into the row, in the parent's coordinates.
        auto at = [&](int row) { return 10 + top + row * rowHeight + 2; };
        auto send = [&](UINT message, int y, WPARAM keys) {
            win::InjectMouse(parent, message, 30, y, keys);
            driver.Pump();
        };
        const bool multi = !(style & LVS_SINGLESEL);
        send(WM_LBUTTONDOWN, at(1), MK_LBUTTON);
        send(WM_MOUSEMOVE, at(3), MK_LBUTTON);
        EXPECT_EQ(selected(), multi ? (std::vector<int>{1, 2, 3}) : std::vector<int>{1});
        // The pressed row stays the fixed end: going from row 3 to row 0 turns 1 to 3 into 0 to 1,
        // so rows 2 and 3 are let go.
        send(WM_MOUSEMOVE, at(0), MK_LBUTTON);
        EXPECT_EQ(selected(), multi ? (std::vector<int>{0, 1}) : std::vector<int>{1}) << "back above the pressed row";
        // 190 in the list is below the last row, which ends at 20 + 5 * 17 = 105.
        send(WM_MOUSEMOVE, 10 + 190, MK_LBUTTON);
        EXPECT_EQ(selected(), multi ? (std::vector<int>{1, 2, 3, 4}) : std::vector<int>{1}) << "below the rows";
        send(WM_LBUTTONUP, 10 + 190, 0);
        // The button flag is set although the release has come, so the list has to go by its own
        // record of the drag and not by the flag alone.
        send(WM_MOUSEMOVE, at(2), MK_LBUTTON);
        EXPECT_EQ(selected(), multi ? (std::vector<int>{1, 2, 3, 4}) : std::vector<int>{1}) << "the release ended it";
        // A move without the button ends a drag whose release was not seen.
        send(WM_LBUTTONDOWN, at(2), MK_LBUTTON);
        // No button is down here, so the drag is over, and the next move with the button cannot
        // take it up again.
        send(WM_MOUSEMOVE, at(3), 0);
        send(WM_MOUSEMOVE, at(4), MK_LBUTTON);
        EXPECT_EQ(selected(), std::vector<int>{2});
        EXPECT_EQ(GetCapture(), nullptr) << "no capture is held";
        // The next round puts its list in the same place.
        DestroyWindow(list);
    }
}

// A report row is as tall as its small images with a pixel to spare (never
// below the text's 17), and the images keep their own width: the lead before
// the first text, the icon centred in its row.
TEST_F(ListViewTest, ReportRowsTakeTheirHeightAndLeadFromTheSmallImages)
{
    // The height is the larger of 17 and the image's height plus 1: 10 and 16 give 17, and 24
    // gives 25. The widths of 21 and 2 show that the pictures are neither stretched nor cut to a
    // fixed width.
    struct Case {
        int w, h, rowHeight;
    } cases[] = {{21, 10, 17}, {2, 10, 17}, {16, 16, 17}, {12, 24, 25}};
    for (const Case& c : cases) {
        HWND list = MakeList(LVS_REPORT);
        HIMAGELIST images = List(c.w, c.h, {kSmall});
        SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
        LVCOLUMNA col;
        col.mask = LVCF_WIDTH;
        col.cx = 120;
        SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
        Insert(list, 0, "a", 0, 0);
        Insert(list, 1, "b", 1, 0);
        // One rectangle for each request, because left carries the wanted part in and is
        // overwritten on the way out.
        RECT first{}, second{}, icon{}, label{};
        first.left = second.left = LVIR_BOUNDS;
        icon.left = LVIR_ICON;
        label.left = LVIR_LABEL;
        ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
        ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
        SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&icon));
        SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
        EXPECT_EQ(first.bottom - first.top, c.rowHeight) << c.w << "x" << c.h;
        EXPECT_EQ(second.top, first.bottom) << c.w << "x" << c.h;
        // The icon starts at the row's left edge and the label directly after it, so both meet at
        // the image's width.
        EXPECT_EQ(icon.right, c.w) << c.w << "x" << c.h;
        EXPECT_EQ(label.left, c.w) << c.w << "x" << c.h;
        // Hit-testing follows the rows.
        LVHITTESTINFO hit{};
        // One pixel into row 1: with rows of 25 that is y = 46, which rows of 17 would also count
        // as row 1, while rows of 17 give y = 38.
        hit.pt = POINT{c.w + 10, second.top + 1};
        EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1) << c.w << "x" << c.h;
        const testsupport::Image image = driver.Snapshot(parent);
        // For 10 in a row of 17: 20 + 3 + 5 = 28. For 24 in 25 the spare pixel rounds to 0, giving
        // 20 + 0 + 12 = 32.
        const int middle = first.top + (c.rowHeight - c.h) / 2 + c.h / 2;
        // Column w - 1 is the last one of the picture. With a width of 2 it lies in the columns of
        // the transparent corner, but the middle row is well below that corner.
        EXPECT_EQ(At(image, c.w - 1, middle), Px(kSmall)) << c.w << "x" << c.h << ": the image's right edge, centred";
        // The list view goes before the image list it draws from.
        DestroyWindow(list);
        ImageList_Destroy(images);
    }
}

} // namespace listviewtest

namespace listviewtest {

// Index -1 of LVM_SETITEMSTATE is every row: none selected, or all where
// several may be (a single-selection list refuses all).
TEST_F(ListViewTest, SelectionStateOfEveryRowAtOnce)
{
    HWND list = MakeList(LVS_REPORT);
    for (int i = 0; i < 4; ++i) Insert(list, i, "Row", 10 + i);
    const auto selected = [&] {
        std::vector<int> out;
        for (int i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
             i >= 0; i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED)))
            out.push_back(i);
        return out;
    };
    LVITEMA s;
    s.stateMask = s.state = LVIS_SELECTED;
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&s)));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2, 3}));
    // The mask still names the selection, so a state of 0 takes it away from each row.
    s.state = 0;
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&s)));
    EXPECT_TRUE(selected().empty());
    // The style is changed on the living list, after its selection was cleared, so the last check
    // can tell whether the refused call selected even one row.
    SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) | LVS_SINGLESEL);
    s.state = LVIS_SELECTED;
    EXPECT_FALSE(SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&s)));
    EXPECT_TRUE(selected().empty());
}

} // namespace listviewtest
