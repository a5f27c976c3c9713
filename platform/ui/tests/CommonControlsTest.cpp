/*
 * Drives a template-built dialog and its list view, combo box, edit and spin controls with window
 * messages and injected input, then checks what the controls answer and what they tell their
 * parent. The parent's window procedure is a free function with no access to the fixture, so it
 * leaves what it hears in one global record that the test bodies read. SetUp must empty that
 * record before it creates the dialog, because creation itself already writes to it. The dialog is
 * built afresh for each test from the same template and destroyed in TearDown, while the window
 * class stays registered for the whole run.
 */
#include "ui/CommonControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/WindowDriver.h"

namespace {

// Column clicks appear in two lists, as a code in notifies and as a column index in
// columnsClicked; spin questions go to deltas alone. refuseDelta is the one field that travels the
// other way: a test sets it and the parent procedure obeys it.
struct Seen {
    std::vector<UINT> notifies;       // WM_NOTIFY codes
    std::vector<int> columnsClicked;
    std::vector<std::pair<int, int>> commands; // (id, code)
    std::vector<int> scrolls;
    std::vector<UINT> order;          // WM_CREATE, WM_INITDIALOG as they came
    // Starts at -1 so that a dialog that never got WM_INITDIALOG can be told from one that got it
    // with no children.
    int childrenAtInit = -1;
    std::vector<std::pair<int, int>> deltas; // UDN_DELTAPOS (position, change)
    bool refuseDelta = false;
};
Seen g_seen;

// The return values matter as much as the records: 0 lets WM_CREATE go on, TRUE from WM_INITDIALOG
// leaves the first focus to the dialog code, and a non-zero answer to UDN_DELTAPOS refuses the
// step.
LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_CREATE: g_seen.order.push_back(m); return 0;
    case WM_INITDIALOG: {
        g_seen.order.push_back(m);
        int n = 0;
        // GW_CHILD gives the first child and GW_HWNDNEXT its siblings, so this counts direct
        // children only, as they stand at the moment of WM_INITDIALOG.
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
        g_seen.childrenAtInit = n;
        return TRUE;
    }
    case WM_NOTIFY: {
        // Each notification structure begins with an NMHDR, so hdr.code may be read through this
        // type whatever was sent. The fields after the header may be read only once the code has
        // shown which structure it is.
        auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
        if (nm->hdr.code == NM_CUSTOMDRAW) return CDRF_DODEFAULT; // every paint asks; not what these tests watch
        // Handled ahead of the general recording, so the questions of a spin button never show up
        // in notifies.
        if (nm->hdr.code == UDN_DELTAPOS) {
            const auto* change = reinterpret_cast<NMUPDOWN*>(lp);
            g_seen.deltas.push_back({change->iPos, change->iDelta});
            return g_seen.refuseDelta ? 1 : 0;
        }
        g_seen.notifies.push_back(nm->hdr.code);
        if (nm->hdr.code == LVN_COLUMNCLICK) g_seen.columnsClicked.push_back(nm->iSubItem);
        return 0;
    }
    case WM_COMMAND: g_seen.commands.push_back({LOWORD(wp), HIWORD(wp)}); return 0;
    // The position travels in the high 16 bits of wParam; the cast to short keeps its sign, so
    // 0xFFFF would be recorded as -1 and not 65535.
    case WM_VSCROLL: g_seen.scrolls.push_back(static_cast<short>(HIWORD(wp))); return 0;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// Serves only as a key under which templates are registered and looked up; nothing here reads
// through the pointer.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x5150)); }

class CommonControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen();
        // The static makes the lambda run once for the whole program, at the first SetUp. Its
        // result is kept, so a failed registration fails each later test at the assertion below
        // too.
        static bool registered = [] {
            WNDCLASSEXA wc;
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "CommonControlsTestDialog";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // The order of the items becomes the order of the child windows, and so decides which tab
        // stop gets the first focus: the list view, id 10. The spin control has no WS_TABSTOP and
        // is reached by the mouse alone.
        ui::DialogTemplate t;
        t.id = 200;
        t.style = WS_POPUP | WS_VISIBLE | DS_CENTER;
        t.cx = 200;
        t.cy = 120;
        t.caption = "Controls";
        t.items = {{"SysListView32", "", 10, WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 4, 4, 150, 80},
                   {"ComboBox", "", 11, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 4, 90, 80, 12},
                   {"Edit", "", 12, WS_VISIBLE | WS_TABSTOP, 100, 90, 30, 12},
                   {"msctls_updown32", "", 13, WS_VISIBLE, 130, 90, 10, 12}};
        ui::RegisterDialogTemplate(Module(), t);
        dialog_ = ui::CreateDialogFromTemplate(Module(), 200, "CommonControlsTestDialog", nullptr, nullptr);
        // A fatal failure here skips the test body but not TearDown, which is why TearDown asks
        // IsWindow before it destroys anything.
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override
    {
        if (IsWindow(dialog_)) DestroyWindow(dialog_);
    }
    HWND Item(int id) { return GetDlgItem(dialog_, id); }

    // As a member, the driver exists before SetUp creates the first window and lives until after
    // TearDown has destroyed the dialog.
    testsupport::WindowDriver driver_;
    HWND dialog_ = nullptr;
};

TEST_F(CommonControlsTest, DialogFromTemplateIsCentredInPixelsWithControlsBeforeInit)
{
    RECT r;
    GetWindowRect(dialog_, &r);
    // 200 x 120 dialog units are 300 x 195 pixels, centred on the 1024 x 768 screen.
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 195);
    // Worked out: left is (1024 - 300) / 2 = 362, and top is 573 / 2, which integer division cuts
    // to 286.
    EXPECT_EQ(r.left, (1024 - 300) / 2);
    EXPECT_EQ(r.top, (768 - 195) / 2);
    EXPECT_TRUE(IsWindowVisible(dialog_));
    EXPECT_EQ(g_seen.order, (std::vector<UINT>{WM_CREATE, WM_INITDIALOG}));
    EXPECT_EQ(g_seen.childrenAtInit, 4);
    EXPECT_EQ(GetFocus(), Item(10)); // the first tab stop
    RECT edit;
    GetWindowRect(Item(12), &edit);
    // Horizontal units count 6/4 of a pixel, so the edit's x of 100 becomes 150. Vertical ones
    // count 13/8, so its y of 90 gives 146.25, which MulDiv rounds to 146.
    EXPECT_EQ(edit.left - r.left, 150);
    EXPECT_EQ(edit.top - r.top, MulDiv(90, 13, 8));
}

TEST_F(CommonControlsTest, TemplateLookupAndFailures)
{
    ui::DialogTemplate shared;
    shared.id = 201;
    // Registered under a null module, yet the lookup below asks with Module(): a template missing
    // there is searched for among the shared ones.
    ui::RegisterDialogTemplate(nullptr, shared);
    EXPECT_TRUE(ui::FindDialogTemplate(Module(), 201, nullptr)); // the program's shared templates
    EXPECT_FALSE(ui::FindDialogTemplate(Module(), 999, nullptr));
    EXPECT_EQ(ui::CreateDialogFromTemplate(Module(), 999, "CommonControlsTestDialog", nullptr, nullptr), nullptr);

    ui::DialogTemplate bad;
    bad.id = 202;
    bad.cx = bad.cy = 50;
    // The template itself is found; creation fails later, at its only control, whose class is not
    // registered. By then the dialog window already exists and has to be taken down again.
    bad.items = {{"NoSuchControl", "", 1, WS_VISIBLE, 0, 0, 10, 10}};
    ui::RegisterDialogTemplate(Module(), bad);
    EXPECT_EQ(ui::CreateDialogFromTemplate(Module(), 202, "CommonControlsTestDialog", nullptr, nullptr), nullptr);
    EXPECT_EQ(FindWindowA("CommonControlsTestDialog", ""), nullptr); // the half-made dialog went away
}

// The list view passes the lParam of the two rows, not their indexes, and hands on the wParam of
// LVM_SORTITEMS as the third argument. For the pair 3 and 1, r is 1: ascending puts 3 after 1,
// while descending returns -1 and puts it first. Comparing instead of subtracting avoids cutting a
// pointer-sized difference down to int.
int CompareByParam(LPARAM a, LPARAM b, LPARAM descending)
{
    const int r = a < b ? -1 : a > b ? 1 : 0;
    return descending ? -r : r;
}

TEST_F(CommonControlsTest, ListViewColumnsRowsSortAndClicks)
{
    HWND list = Item(10);
    char name[] = "Name", ping[] = "Ping";
    LVCOLUMNA col;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = name;
    col.cx = 100;
    EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col)), 0);
    col.pszText = ping;
    col.cx = 60;
    // The message returns the new column's index. With widths of 100 and 60, the second column
    // covers x from 100 to 159, which the header click further down relies on.
    EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&col)), 1);

    const char* names[] = {"carol", "alice", "bob"};
    const LPARAM params[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        LVITEMA item;
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<char*>(names[i]);
        item.lParam = params[i];
        ASSERT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), i);
        // Gives the second column 30, 10 and 20 for carol, alice and bob, so each number still
        // names its row after a sort. The string has to outlive the SendMessageA call below, which
        // gets a pointer into it.
        std::string p = std::to_string(params[i] * 10);
        LVITEMA sub;
        sub.iSubItem = 1;
        sub.pszText = p.data();
        EXPECT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub)));
    }
    // Four bytes hold three characters and the terminator, so carol reads back as "car". The
    // zeroed buffer makes a row that does not exist read as empty when nothing is written.
    auto text = [&](int row, int column) {
        char buffer[4] = {};
        LVITEMA item;
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer; // cut to the buffer, terminated
        SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        return std::string(buffer);
    };
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(text(0, 0), "car");
    EXPECT_EQ(text(2, 1), "20");
    EXPECT_EQ(text(7, 0), ""); // past the end

    // The params 3, 1, 2 come out as 1, 2, 3, which is alice, bob, carol. The later call with 1 in
    // wParam turns this round to carol, bob, alice, the order in force for the rest of the test.
    EXPECT_TRUE(SendMessageA(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(CompareByParam)));
    EXPECT_EQ(text(0, 0), "ali");
    EXPECT_EQ(text(0, 1), "10"); // the sub-items moved with their rows
    EXPECT_EQ(text(2, 0), "car");
    EXPECT_TRUE(SendMessageA(list, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(CompareByParam)));
    EXPECT_EQ(text(0, 0), "car");

    driver_.ClickAt(list, 120, 10); // the header of the second column
    EXPECT_EQ(g_seen.columnsClicked, (std::vector<int>{1}));
    // The y of 42 passes the 20 pixel header and the first row's 17, and lands 5 pixels into the
    // second row, index 1.
    driver_.ClickAt(list, 10, 20 + 17 + 5); // the second row
    // Starting from -1 searches from before the first row, so row 0 would be found as well.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    // Must be fatal: with fewer than two entries the unsigned size() - 2 below would wrap round
    // and index far outside the vector.
    ASSERT_GE(g_seen.notifies.size(), 2u);
    EXPECT_EQ(g_seen.notifies[g_seen.notifies.size() - 2], LVN_ITEMCHANGED);
    EXPECT_EQ(g_seen.notifies.back(), NM_CLICK); // after the selection, as on Windows

    EXPECT_TRUE(SendMessageA(list, LVM_DELETECOLUMN, 0, 0));
    // With the name column gone, the number column moves to index 0. Row 0 is still carol after
    // the descending sort, hence 30.
    EXPECT_EQ(text(0, 0), "30");
    EXPECT_FALSE(SendMessageA(list, LVM_DELETECOLUMN, 5, 0));
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(CommonControlsTest, ComboBoxSelectionAndNotifications)
{
    HWND combo = Item(11);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    for (const char* s : {"English", "Deutsch", "Francais"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    // The search compares whole entries without regard to case. Starting at -1 takes in entry 0
    // too, and the index 1 shows that this unsorted box keeps the order of adding.
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("deutsch")), 1);
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Dutch")),
              CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 2, 0), 2);
    EXPECT_TRUE(g_seen.commands.empty()); // picked by the program: no notification
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 9, 0), CB_ERR);
    // An index out of range does not leave the old pick alone: entry 2 was selected before the
    // call, and now nothing is.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);

    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // A click drops the list (a popup under the box) and picks nothing yet.
    driver_.Click(combo);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The dropped list holds the mouse capture while it is open, so that is where the test gets
    // its handle.
    HWND list = GetCapture();
    ASSERT_TRUE(list && IsWindowVisible(list));
    RECT box, dropped;
    GetWindowRect(combo, &box);
    GetWindowRect(list, &dropped);
    EXPECT_EQ(dropped.top, box.bottom);
    EXPECT_EQ(dropped.right - dropped.left, box.right - box.left);
    // A click on its third entry picks it and closes the list.
    driver_.ClickAt(list, 10, 1 + 2 * 16 + 8);
    // The click's y of 41 skips 1 pixel and two entries of 16, and lands 8 pixels into the next,
    // so the pick is index 2.
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The popup is destroyed and not merely hidden, so this handle is of no use for the next drop.
    EXPECT_FALSE(IsWindow(list));
    // F4 drops it; Up moves the highlight, Return picks.
    driver_.Key(VK_F4);
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The highlight starts at the current pick, 2, so one step up and Return give 1. The keys
    // reach the combo because the earlier click gave it the focus.
    driver_.Key(VK_UP);
    driver_.Key(VK_RETURN);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    // Escape closes it without a change; closed, Down steps to the next entry.
    driver_.Click(combo);
    driver_.Key(VK_DOWN);
    driver_.Key(VK_ESCAPE);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    driver_.Key(VK_DOWN);
    driver_.Key(VK_DOWN); // already the last: nothing happens
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    using C = std::vector<std::pair<int, int>>;
    // Nine notices from four actions: a pick by mouse and one by keyboard give three each, with
    // the change told before the closing. Escape gives an opening and a closing only, and stepping
    // while closed gives a lone change. The second Down, at the last entry, adds nothing.
    EXPECT_EQ(g_seen.commands, (C{{11, CBN_DROPDOWN}, {11, CBN_SELCHANGE}, {11, CBN_CLOSEUP},
                                  {11, CBN_DROPDOWN}, {11, CBN_SELCHANGE}, {11, CBN_CLOSEUP},
                                  {11, CBN_DROPDOWN}, {11, CBN_CLOSEUP}, {11, CBN_SELCHANGE}}));
    char buffer[16];
    // The answer is the length without the terminator: seven characters, so eight bytes of the
    // buffer are used.
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 7);
    EXPECT_STREQ(buffer, "Deutsch");
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
    SendMessageA(combo, CB_SETITEMDATA, 1, 77);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 1, 0), 77);
    SendMessageA(combo, CB_DELETESTRING, 2, 0); // the selected entry goes: nothing is selected
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

// A sorted drop-down list sorts what is added, not what is inserted by
// position: a list of values in their own order keeps its row indexes.
TEST_F(CommonControlsTest, ASortedComboBoxInsertsByPositionAsAsked)
{
    HWND combo = Item(11);
    // The style is read, extended and written back whole, since SetWindowLongA replaces all the
    // bits. The box honours CBS_SORT even though it was set after creation.
    SetWindowLongA(combo, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(GetWindowLongA(combo, GWL_STYLE)) | CBS_SORT));
    auto add = [&](const char* s) { return SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)); };
    auto insert = [&](WPARAM at, const char* s) { return SendMessageA(combo, CB_INSERTSTRING, at, reinterpret_cast<LPARAM>(s)); };
    auto texts = [&] {
        std::vector<std::string> out;
        char buffer[16];
        for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
            out.push_back(buffer);
        }
        return out;
    };
    EXPECT_EQ(add("true"), 0);
    EXPECT_EQ(add("false"), 0) << "added: sorted";
    // Empties the box so that the positions below count from 0, with nothing left from the sorted
    // adds.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(insert(0, "true"), 0);
    EXPECT_EQ(insert(1, "false"), 1);
    EXPECT_EQ(insert(static_cast<WPARAM>(-1), "maybe"), 2) << "-1 appends";
    EXPECT_EQ(insert(99, "never"), 3) << "past the end appends";
    // Selects "false" at index 1; the insertion at 0 then pushes it to index 2, and the selection
    // has to follow.
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(insert(0, "always"), 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"always", "true", "false", "maybe", "never"}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2) << "the selection moves with its entry";
}

TEST_F(CommonControlsTest, SpinStepsInRangeAndWritesItsBuddy)
{
    HWND spin = Item(13), edit = Item(12);
    // The buddy is the edit into which the spin control writes its position, so the text checked
    // at the end comes from the clicks alone.
    SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageA(spin, UDM_SETRANGE32, 1, 3);
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 1); // 0 was outside the range
    driver_.ClickAt(spin, 2, 1);   // up
    driver_.ClickAt(spin, 2, 1);   // up
    driver_.ClickAt(spin, 2, 1);   // at the top: stays
    driver_.ClickAt(spin, 2, 17);  // down
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 2);
    char text[8];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "2");
    // From 1 the clicks lead to 2, 3, 3 and 2. The third click reports although the position
    // cannot rise, while the move from 0 to 1 made by UDM_SETRANGE32 was not reported at all.
    EXPECT_EQ(g_seen.scrolls, (std::vector<int>{2, 3, 3, 2}));
}

// Without a buddy the spin button is a pair of arrows: its parent hears each
// change first, at the ends too, and may refuse it. A range set high below
// low turns the arrows round.
TEST_F(CommonControlsTest, SpinAsksItsParentBeforeEachStep)
{
    HWND spin = Item(13);
    // wParam is the low end and lParam the high one, so the range runs from 2 down to 0 and the
    // upper arrow, which heads for the high end, subtracts.
    SendMessageA(spin, UDM_SETRANGE32, 2, 0);
    SendMessageA(spin, UDM_SETPOS32, 0, 1);
    driver_.ClickAt(spin, 2, 1);  // up: toward 0
    driver_.ClickAt(spin, 2, 1);  // at the end: asked, stays
    driver_.ClickAt(spin, 2, 17); // down: toward 2
    // Each pair is the position before the step and the change asked for. The middle one, 0 and
    // -1, would leave the range: the parent is still asked, but the position stays 0.
    EXPECT_EQ(g_seen.deltas, (std::vector<std::pair<int, int>>{{1, -1}, {0, -1}, {0, 1}}));
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 1);
    EXPECT_EQ(g_seen.scrolls, (std::vector<int>{1, 0, 0, 1})); // the first from UDM_SETPOS32
    // Read by the parent procedure at the next UDN_DELTAPOS. The click below would otherwise move
    // the position from 1 to 2 and add a fifth scroll.
    g_seen.refuseDelta = true;
    driver_.ClickAt(spin, 2, 17);
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 1);
    EXPECT_EQ(g_seen.scrolls.size(), 4u) << "a refused step is not taken";
}

} // namespace
