// Radio buttons, the list view's check boxes, the tab control and the tree view.
#include "ui/CommonControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GoldenImage.h"
#include "testsupport/WindowDriver.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_UI_GOLDEN_DIR;

// What ParentProc has recorded, together with the answers it is to give. Notification structures
// are copied by value, because the sender's structure need not outlive the message. The two flags
// let a test veto a tab change or a tree expansion.
struct Seen {
    std::vector<std::pair<int, int>> commands;
    std::vector<NMLISTVIEW> items;
    std::vector<UINT> tabCodes;
    std::vector<NMTREEVIEWA> tree;
    bool refuseTab = false;
    bool refuseExpand = false;
};
Seen g_seen;

// Acts as the dialog behind the controls. What it returns for WM_NOTIFY matters: a non-zero answer
// to one of the asking notifications stops the change.
LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_seen.commands.push_back({LOWORD(wp), HIWORD(wp)}); return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        // The header is the first member of the larger structures, so the code has to be checked
        // before lp may be read as one of them.
        if (hdr->code == LVN_ITEMCHANGED) g_seen.items.push_back(*reinterpret_cast<NMLISTVIEW*>(lp));
        if (hdr->code == TCN_SELCHANGING || hdr->code == TCN_SELCHANGE) {
            g_seen.tabCodes.push_back(hdr->code);
            // Only TCN_SELCHANGING can be refused. TCN_SELCHANGE comes after the fact and is
            // answered with 0 even while refuseTab is set.
            return hdr->code == TCN_SELCHANGING && g_seen.refuseTab;
        }
        if (hdr->code == TVN_SELCHANGEDA || hdr->code == TVN_ITEMEXPANDINGA || hdr->code == TVN_ITEMEXPANDEDA) {
            g_seen.tree.push_back(*reinterpret_cast<NMTREEVIEWA*>(lp));
            // As with the tabs, only the notification sent before the expansion carries the veto.
            return hdr->code == TVN_ITEMEXPANDINGA && g_seen.refuseExpand;
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        // The system colour brush belongs to the system and, unlike a created one, must not be
        // deleted.
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

class RadioTabTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        // A static initialiser runs once per process. The class is never unregistered, so
        // registering it again for the next test would fail.
        static bool registered = [] {
            WNDCLASSEXA wc;
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "RadioTabTreeTestDialog";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        g_seen = Seen();
        dialog = CreateWindowExA(0, "RadioTabTreeTestDialog", "Controls", WS_POPUP | WS_VISIBLE, 40, 40, 320, 240,
                                 nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(dialog);
        driver.Pump();
    }
    // The rectangle is given as left, top, right and bottom in the dialog's client area and turned
    // into a size here. For a child window the menu argument carries the control id, hence the
    // cast.
    HWND Make(const char* cls, const char* text, DWORD style, int id, RECT r)
    {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, dialog, reinterpret_cast<void*>(static_cast<uintptr_t>(id)),
                               nullptr, nullptr);
    }
    static LRESULT Check(HWND b) { return SendMessageA(b, BM_GETCHECK, 0, 0); }
    static int AddRow(HWND list, const char* text, LPARAM data)
    {
        LVITEMA it;
        it.mask = LVIF_TEXT | LVIF_PARAM;
        // An index far past the end makes the list append the row. The message answers the index
        // the row really got.
        it.iItem = 1 << 20;
        it.pszText = const_cast<LPSTR>(text);
        it.lParam = data;
        return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
    }
    // A non-zero children value marks the item as having children before any exist. That gives it
    // a box to click, so a caller can fill it when it opens.
    static HTREEITEM AddNode(HWND tree, HTREEITEM parent, const char* text, int children = 0)
    {
        TVINSERTSTRUCTA in;
        in.hParent = parent;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT | TVIF_CHILDREN;
        in.item.pszText = const_cast<LPSTR>(text);
        in.item.cChildren = children;
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
    }
    testsupport::WindowDriver driver;
    HWND dialog = nullptr;
};

TEST_F(RadioTabTreeTest, AutomaticRadioButtonsClearTheirGroupOnly)
{
    // The frame, made first, stands above the buttons: clicks go through it.
    Make("Button", "Network", BS_GROUPBOX, 1122, {0, 0, 200, 100});
    // WS_GROUP starts a group that runs up to the next control with that style. External, Internal
    // and Plain form one group, and "Other group" begins the next.
    HWND a = Make("Button", "External", BS_AUTORADIOBUTTON | WS_GROUP, 1205, {10, 10, 150, 26});
    HWND b = Make("Button", "Internal", BS_AUTORADIOBUTTON, 1206, {10, 30, 150, 46});
    HWND plain = Make("Button", "Plain", BS_RADIOBUTTON, 1207, {10, 50, 150, 66});
    HWND other = Make("Button", "Other group", BS_AUTORADIOBUTTON | WS_GROUP, 1208, {10, 70, 150, 86});
    // Setting the check by message is no click, so 1208 does not appear among the commands
    // compared below.
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    driver.Click(a);
    EXPECT_EQ(Check(a), BST_CHECKED);
    driver.Click(b);
    EXPECT_EQ(Check(a), BST_UNCHECKED);
    EXPECT_EQ(Check(b), BST_CHECKED);
    EXPECT_EQ(Check(other), BST_CHECKED) << "another group keeps its choice";
    // A plain radio button reports the click but leaves all check marks to its parent, and
    // ParentProc changes none.
    driver.Click(plain);
    EXPECT_EQ(Check(plain), BST_UNCHECKED) << "the plain kind only tells";
    EXPECT_EQ(Check(b), BST_CHECKED);
    EXPECT_EQ(g_seen.commands,
              (std::vector<std::pair<int, int>>{{1205, BN_CLICKED}, {1206, BN_CLICKED}, {1207, BN_CLICKED}}));
    // Clears the ids from 1205 to 1206 and checks the last one given, undoing the earlier click on
    // Internal.
    CheckRadioButton(dialog, 1205, 1206, 1205);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1205), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1206), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 999), 0u);
}

TEST_F(RadioTabTreeTest, ListCheckBoxesKeepTheirStateWhileHidden)
{
    HWND list = Make("SysListView32", "", LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL, 1199, {10, 10, 210, 110});
    LVCOLUMNA col;
    col.mask = LVCF_WIDTH;
    col.cx = 200;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    // The row data differs from the row index, so a notification that carried the index instead
    // would be caught.
    AddRow(list, "Lobby", 20000);
    AddRow(list, "Friends", 20001);
    // Off: a check state can still be set and read, and no box is drawn.
    ListView_SetCheckState(list, 1, TRUE);
    EXPECT_TRUE(ListView_GetCheckState(list, 1));
    EXPECT_FALSE(ListView_GetCheckState(list, 0));
    // Dropped so that the count below covers the click alone and not what adding rows or setting
    // the check may have sent.
    g_seen.items.clear();
    driver.ClickAt(list, 5, 8); // where the box would be: selects the row
    ASSERT_EQ(g_seen.items.size(), 1u);
    EXPECT_EQ(g_seen.items[0].uNewState & (LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_FALSE(ListView_GetCheckState(list, 0));

    // The wParam is a mask of the styles to change and the lParam holds their new values. Both
    // bits are named in both, so both are turned on.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(ListView_GetCheckState(list, 1)) << "turning the boxes on keeps a state set before";
    g_seen.items.clear();
    // Rows are 17 pixels high, so 8 + 17 is the middle of the second row.
    driver.ClickAt(list, 5, 8 + 17); // the second row's box: unchecks it
    EXPECT_FALSE(ListView_GetCheckState(list, 1));
    ASSERT_EQ(g_seen.items.size(), 1u);
    EXPECT_EQ(g_seen.items[0].iItem, 1);
    // The check state is kept as a state image index in bits 12 to 15: 1 is unchecked and 2 is
    // checked. Unchecking therefore goes from 0x2000 to 0x1000.
    EXPECT_EQ(g_seen.items[0].uOldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(g_seen.items[0].uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(g_seen.items[0].lParam, 20001);
    // Starting from -1 includes row 0 in the search. It is still the selected row from the first
    // click, although the box of row 1 was clicked since.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0)
        << "a click on the box leaves the selection";
    driver.ClickAt(list, 5, 8 + 17);
    EXPECT_TRUE(ListView_GetCheckState(list, 1));
    // Off again: the state stays.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0);
    EXPECT_TRUE(ListView_GetCheckState(list, 1));
    // The mask named only the check boxes, so the full-row style set earlier survives.
    EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), static_cast<LRESULT>(LVS_EX_FULLROWSELECT));
    // Out of range rows answer unchecked and change nothing.
    EXPECT_FALSE(ListView_GetCheckState(list, 7));
    // The list has two rows, so index 7 must be ignored.
    ListView_SetCheckState(list, 7, TRUE);

    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    // A missing icon is refused with -1 and takes no slot, so the next icon still gets index 0.
    EXPECT_EQ(ImageList_AddIcon(images, nullptr), -1);
    EXPECT_EQ(ImageList_AddIcon(images, reinterpret_cast<HICON>(uintptr_t(0x77))), 0);
    EXPECT_EQ(ImageList_GetImageCount(images), 1);
    // The message answers the image list used before, and there was none.
    EXPECT_EQ(SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(images));
    // Detached before it is destroyed, so the list is not left holding a dead handle.
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
    ImageList_Destroy(images);
}

// A click on a tab first sends TCN_SELCHANGING and, unless that is refused, changes the selection
// and sends TCN_SELCHANGE. A change made by message sends neither.
TEST_F(RadioTabTreeTest, TabsAskBeforeChanging)
{
    HWND tabs = Make("SysTabControl32", "", 0, 12320, {0, 0, 300, 200});
    const char* names[] = {"General", "Plugins", "Credits", "Version"};
    for (int i = 0; i < 4; ++i) {
        TCITEMA it;
        it.mask = TCIF_TEXT;
        it.pszText = const_cast<LPSTR>(names[i]);
        EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)), i);
    }
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 4);
    // The first tab inserted becomes the current one without being selected.
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
    RECT third{};
    ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third)));
    driver.ClickAt(tabs, (third.left + third.right) / 2, 10);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(g_seen.tabCodes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    g_seen.tabCodes.clear();
    g_seen.refuseTab = true;
    // This point lies on the first tab, so accepting the change would have moved the selection
    // from 2 to 0.
    driver.ClickAt(tabs, 10, 10);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2) << "a page that refuses to go keeps its tab";
    EXPECT_EQ(g_seen.tabCodes, (std::vector<UINT>{TCN_SELCHANGING}));
    g_seen.tabCodes.clear();
    // The answer is the tab selected before, 2. Index 4 is one past the last of the four tabs and
    // answers -1.
    EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 3, 0), 2);
    EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 4, 0), -1);
    EXPECT_TRUE(g_seen.tabCodes.empty()) << "TCM_SETCURSEL tells nothing";
    char text[16] = {};
    TCITEMA get;
    get.mask = TCIF_TEXT;
    get.pszText = text;
    // The limit counts the terminator, so 4 lets three characters of "Version" through even though
    // the array is larger.
    get.cchTextMax = 4;
    ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&get)));
    EXPECT_STREQ(text, "Ver") << "cut to the buffer";
    RECT area{0, 0, 300, 200};
    // FALSE turns the control's whole rectangle into its display area, so the top must move below
    // the row of tabs.
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_GT(area.top, third.bottom);
}

TEST_F(RadioTabTreeTest, TreeOpensOnDemandAndSelects)
{
    HWND tree = Make("SysTreeView32", "", TVS_HASBUTTONS, 100, {0, 0, 300, 200});
    HTREEITEM root = AddNode(tree, TVI_ROOT, "C:\\", 1);
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0), reinterpret_cast<LRESULT>(root));
    // The item claims to have children, yet none has been added, so the first child is null.
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)), 0);
    // The box of an item marked as having children opens it, asking first.
    g_seen.refuseExpand = true;
    // Aims at the box on the first row. With the veto set, the expanded state read back below has
    // to stay clear.
    driver.ClickAt(tree, 7, 8);
    TVITEMA state;
    state.mask = TVIF_STATE;
    state.hItem = root;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(state.state & TVIS_EXPANDED, 0u);
    g_seen.refuseExpand = false;
    g_seen.tree.clear();
    driver.ClickAt(tree, 7, 8);
    // A granted expansion sends exactly two notifications, one before and one after the item
    // opens.
    ASSERT_EQ(g_seen.tree.size(), 2u);
    EXPECT_EQ(g_seen.tree[0].hdr.code, TVN_ITEMEXPANDINGA);
    EXPECT_EQ(g_seen.tree[0].action, TVE_EXPAND);
    EXPECT_EQ(g_seen.tree[1].hdr.code, TVN_ITEMEXPANDEDA);
    // Children are added only now, after the root has opened, which is how a tree filled on demand
    // is used.
    HTREEITEM games = AddNode(tree, root, "Games");
    HTREEITEM tools = AddNode(tree, root, "Tools");
    HTREEITEM sky = AddNode(tree, games, "Sky");
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(games)),
              reinterpret_cast<LRESULT>(tools));
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(sky)),
              reinterpret_cast<LRESULT>(games));
    // A click on the second row's text selects "Games".
    g_seen.tree.clear();
    // Rows are 17 pixels high, so this is the middle of the second row, and 40 is far enough right
    // to miss the box.
    driver.ClickAt(tree, 40, 17 + 8);
    ASSERT_EQ(g_seen.tree.size(), 1u);
    EXPECT_EQ(g_seen.tree[0].hdr.code, TVN_SELCHANGEDA);
    EXPECT_EQ(g_seen.tree[0].action, TVC_BYMOUSE);
    EXPECT_EQ(g_seen.tree[0].itemNew.hItem, games);
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), reinterpret_cast<LRESULT>(games));
    // Deleting an item deletes its children and a selection among them.
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(games));
    // Four items less Games and its child Sky leave the root and Tools. The selection was on
    // Games, so no item is current any more.
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
    EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(sky)))
        << "a deleted item is refused, not read";
}

// A control made after the tabs, on their display area, takes its clicks;
// the strip stays the tabs'.
TEST_F(RadioTabTreeTest, ClicksBelowTheTabsReachWhatStandsThere)
{
    HWND tabs = Make("SysTabControl32", "", 0, 12321, {0, 0, 300, 200});
    TCITEMA it;
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPSTR>("One");
    SendMessageA(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
    HWND a = Make("Button", "Literal", BS_AUTORADIOBUTTON | WS_GROUP, 1206, {10, 40, 150, 56});
    driver.Click(a);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    // The first point is on the strip of tabs. The second is below it and clear of the button,
    // which ends at 150, 56, so the answer comes from the tab control alone.
    POINT strip{5, 5}, area{200, 150};
    ClientToScreen(tabs, &strip);
    ClientToScreen(tabs, &area);
    EXPECT_EQ(SendMessageA(tabs, WM_NCHITTEST, 0, MAKELPARAM(strip.x, strip.y)), HTCLIENT);
    // HTTRANSPARENT passes the mouse on to the window underneath, which is how a button on the
    // display area gets its click.
    EXPECT_EQ(SendMessageA(tabs, WM_NCHITTEST, 0, MAKELPARAM(area.x, area.y)), HTTRANSPARENT);
}

TEST_F(RadioTabTreeTest, TreeSortsOneLevelByTheCallerAndKeepsBold)
{
    HWND tree = Make("SysTreeView32", "", TVS_HASBUTTONS, 100, {0, 0, 300, 200});
    HTREEITEM root = AddNode(tree, TVI_ROOT, "root");
    std::vector<HTREEITEM> kids;
    for (const char* name : {"c", "a", "b"}) kids.push_back(AddNode(tree, root, name));
    // Two grandchildren in the order z, y. If the sort went deeper than one level, y could come
    // first, which the last check on kids[0] would notice.
    HTREEITEM inner = AddNode(tree, kids[0], "z");
    AddNode(tree, kids[0], "y");
    // Each child's user value is its position in the wanted order (equal
    // values keep theirs).
    const LPARAM order[] = {3, 1, 1};
    for (size_t i = 0; i < kids.size(); ++i) {
        TVITEMA set;
        set.mask = TVIF_PARAM;
        set.hItem = kids[i];
        set.lParam = order[i];
        SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set));
    }
    TVSORTCB sort;
    sort.hParent = root;
    // The callback receives the user values of two items, not their handles. A negative result
    // puts the first one ahead, and with values this small the difference cannot overflow.
    sort.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); };
    ASSERT_TRUE(SendMessageA(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
    std::vector<HTREEITEM> got;
    for (auto i = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
         i; i = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(i))))
        got.push_back(i);
    EXPECT_EQ(got, (std::vector<HTREEITEM>{kids[1], kids[2], kids[0]})) << "stable, handles kept";
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(kids[0])),
              reinterpret_cast<LRESULT>(inner))
        << "not recursive";
    // The address of a local variable is no item of this tree, so the sort has to fail without
    // following it.
    sort.hParent = reinterpret_cast<HTREEITEM>(&sort);
    EXPECT_FALSE(SendMessageA(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort))) << "no such item";

    TVITEMA bold;
    bold.mask = TVIF_STATE;
    bold.hItem = kids[2];
    bold.state = TVIS_BOLD;
    // The mask limits the change to the bold bit, and other state bits stay as they are.
    bold.stateMask = TVIS_BOLD;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&bold));
    TVITEMA get;
    get.mask = TVIF_STATE;
    get.hItem = kids[2];
    get.stateMask = TVIS_BOLD;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
    EXPECT_EQ(get.state, TVIS_BOLD);
    // The same structure is reused for a sibling. Its state still holds the bold bit from the last
    // read, so 0 shows that the control really wrote it.
    get.hItem = kids[1];
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
    EXPECT_EQ(get.state, 0u);
}

TEST_F(RadioTabTreeTest, TheNewControlsMatchTheGolden)
{
    // SWP_NOMOVE makes the two zeros count for nothing: only the size changes, from 320 by 240 to
    // 320 by 200, the area that is captured.
    SetWindowPos(dialog, nullptr, 0, 0, 320, 200, SWP_NOMOVE | SWP_NOZORDER);
    HWND tabs = Make("SysTabControl32", "", 0, 1, {4, 4, 316, 196});
    const char* names[] = {"General", "Plugins"};
    for (int i = 0; i < 2; ++i) {
        TCITEMA it;
        it.mask = TCIF_TEXT;
        it.pszText = const_cast<LPSTR>(names[i]);
        SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    }
    // A frame made before the buttons it frames, so above them: they still show.
    Make("Button", "Address", BS_GROUPBOX, 6, {10, 24, 154, 74});
    HWND a = Make("Button", "External address", BS_AUTORADIOBUTTON | WS_GROUP, 2, {14, 34, 150, 50});
    Make("Button", "Local address", BS_AUTORADIOBUTTON, 3, {14, 54, 150, 70});
    SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
    HWND list = Make("SysListView32", "", LVS_REPORT | LVS_NOCOLUMNHEADER | WS_BORDER, 4, {14, 80, 150, 186});
    LVCOLUMNA col;
    col.mask = LVCF_WIDTH;
    col.cx = 130;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    AddRow(list, "Lobby", 1);
    AddRow(list, "Friends", 2);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    ListView_SetCheckState(list, 0, TRUE);
    HWND tree = Make("SysTreeView32", "", TVS_HASBUTTONS | WS_BORDER, 5, {160, 34, 306, 186});
    HTREEITEM root = AddNode(tree, TVI_ROOT, "C:\\", 1);
    // Opened by message before it has children. The request is not vetoed, because SetUp reset
    // refuseExpand.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    HTREEITEM games = AddNode(tree, root, "Games", 1);
    AddNode(tree, root, "Tools");
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(games));
    // Repainted last, the tabs leave what stands on their display area.
    InvalidateRect(tabs, nullptr, TRUE);
    // Taken from the dialog, so the image also shows how its children overlap: the frame over the
    // buttons and the tabs behind everything on their page.
    const testsupport::Image image = driver.Snapshot(dialog);
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/radio_tabs_list_tree.png", 0));
}

} // namespace
