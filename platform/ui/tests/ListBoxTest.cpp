// The list box: entries and their values, owner-drawn variable heights,
// extended selection with the keys, notifications and hit tests.
#include "ui/ListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "ui/Menu.h"
#include "ui/Trackbar.h"
#include "testsupport/WindowDriver.h"

namespace listboxtest {

// What the parent was told, in the order it arrived. The window procedure is a plain function with
// no link to the fixture, so it writes to one global record, which SetUp empties before each test.
struct Seen {
    std::vector<WORD> codes;
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<UINT> measured;
};
Seen g_seen;

LRESULT ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_seen.codes.push_back(HIWORD(wp)); return 0;
    // Row n is given 10 * (n + 1) pixels, so the row tops the tests count on are 0, 10, 30, 60 and
    // 100. The index is the one the entry has when it is measured.
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        g_seen.measured.push_back(mi->itemID);
        mi->itemHeight = 10 + 10 * mi->itemID; // 10, 20, 30 ...; 300 is held at 255
        if (mi->itemID == 29) mi->itemHeight = 300;
        return TRUE;
    }
    // Copied whole, because the structure behind lp belongs to the sender and may be gone once the
    // message returns.
    case WM_DRAWITEM: g_seen.drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp)); return TRUE;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        // SetUp runs for every test, but a class name can be registered only once in a process, so
        // the static keeps the first result for the later tests.
        static bool registered = [] {
            WNDCLASSEXA wc;
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "ListBoxTestParent";
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        g_seen = Seen();
        parent = CreateWindowExA(0, "ListBoxTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        // For a child window the menu argument is its control ID, and 219 comes back as CtlID in
        // the draw requests. LBS_NOTIFY is what makes the list report selection changes through
        // WM_COMMAND.
        list = CreateWindowExA(0, "ListBox", "",
                               WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
                                   LBS_EXTENDEDSEL,
                               0, 0, 100, 100, parent, reinterpret_cast<void*>(static_cast<uintptr_t>(219)), nullptr,
                               nullptr);
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        // The child lists go with their parent.
        DestroyWindow(parent);
        driver.Pump();
    }
    LRESULT Send(UINT m, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(list, m, wp, lp); }
    // With LBS_HASSTRINGS the lParam of LB_ADDSTRING is the text, so the value needs a second
    // message, sent to the index the first one returned.
    void Add(const char* text, LPARAM data) { Send(LB_SETITEMDATA, static_cast<WPARAM>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))), data); }
    // Reads at most 16 indices. LB_GETSELITEMS is meant for lists with multiple selection, so this
    // asks the extended list only.
    std::vector<int> Selected()
    {
        int items[16] = {};
        const int n = static_cast<int>(Send(LB_GETSELITEMS, 16, reinterpret_cast<LPARAM>(items)));
        return std::vector<int>(items, items + n);
    }
    // Sends only the press, straight to the list, with y in the list's own client area.
    void ClickAt(int y, WPARAM keys = 0) { Send(WM_LBUTTONDOWN, keys, MAKELPARAM(5, static_cast<WORD>(y))); }

    testsupport::WindowDriver driver;
    HWND parent = nullptr, list = nullptr;
};

TEST_F(ListBoxTest, EntriesKeepTextsValuesAndMeasuredHeights)
{
    Add("zero", 100);
    Add("one", 101);
    Send(LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("between"));
    // "between" is measured as index 1, and "one", pushed to index 2, is not measured again but
    // keeps its 20 pixels.
    EXPECT_EQ(g_seen.measured, (std::vector<UINT>{0, 1, 1}));
    EXPECT_EQ(Send(LB_GETCOUNT), 3);
    char text[32] = {};
    EXPECT_EQ(Send(LB_GETTEXTLEN, 1), 7);
    EXPECT_EQ(Send(LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 7);
    EXPECT_STREQ(text, "between");
    EXPECT_EQ(Send(LB_GETITEMDATA, 2), 101);
    EXPECT_EQ(Send(LB_GETITEMHEIGHT, 0), 10);
    EXPECT_EQ(Send(LB_GETITEMHEIGHT, 2), 20);
    RECT r{};
    Send(LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    // The rows above are 10 and 20 pixels high, so row 2 runs from 30 to 50.
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.bottom, 50);
    EXPECT_EQ(Send(LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), LB_ERR);
    EXPECT_EQ(Send(LB_GETITEMDATA, 7), LB_ERR);
    // A successful delete returns the number of entries left.
    EXPECT_EQ(Send(LB_DELETESTRING, 0), 2);
    EXPECT_EQ(Send(LB_DELETESTRING, 5), LB_ERR);
    // Heights above 255 are held at 255.
    for (int i = 2; i < 30; ++i) Add("more", i);
    // Two entries were left and 28 were added, so the last one is index 29, whose height was given
    // as 300.
    EXPECT_EQ(Send(LB_GETITEMHEIGHT, 29), 255);
}

TEST_F(ListBoxTest, ExtendedSelectionWithControlAndShift)
{
    for (int i = 0; i < 4; ++i) Add("e", i); // rows at 0, 10, 30, 60
    // With the row tops above, y = 12 is in row 1, 65 in row 3, 5 in row 0 and 35 in row 2.
    ClickAt(12);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    ClickAt(65, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
    ClickAt(65, MK_CONTROL);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    // The plain press leaves row 0 selected alone and is the start of the range that the Shift
    // press closes at row 2.
    ClickAt(5);
    ClickAt(35, MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Send(LB_GETCARETINDEX), 2);
    EXPECT_EQ(Send(LB_GETSELCOUNT), 3);
    // Index -1 stands for every entry.
    Send(LB_SETSEL, FALSE, -1);
    EXPECT_TRUE(Selected().empty());
    Send(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    // One LBN_SELCHANGE for each of the five presses. Clearing with LB_SETSEL adds none, since it
    // comes from the program and not the user, and the double click adds only its own code.
    EXPECT_EQ(g_seen.codes, (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE,
                                                LBN_SELCHANGE, LBN_DBLCLK}));
    // Below the last entry is outside.
    EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 35)), MAKELPARAM(2, 0));
    // The four rows end at 100, so at y = 150 the high word is 1 for outside; the low word still
    // carries an index.
    EXPECT_EQ(HIWORD(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 150))), 1);
}

TEST_F(ListBoxTest, ThePaintAsksTheParentToDrawTheVisibleEntries)
{
    for (int i = 0; i < 6; ++i) Add("e", 40 + i); // rows at 0, 10, 30, 60, 100 (past the bottom), ...
    Send(LB_SETSEL, TRUE, 2);
    g_seen.drawn.clear();
    InvalidateRect(list, nullptr, TRUE);
    driver.Pump();
    // The fifth row starts at 100, exactly at the bottom of the client area, so no part of it
    // shows.
    ASSERT_EQ(g_seen.drawn.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_seen.drawn[i].CtlType, ODT_LISTBOX);
        EXPECT_EQ(g_seen.drawn[i].CtlID, 219u);
        EXPECT_EQ(g_seen.drawn[i].itemID, i);
        EXPECT_EQ(g_seen.drawn[i].itemData, 40 + i);
        EXPECT_EQ(g_seen.drawn[i].itemAction, ODA_DRAWENTIRE);
        EXPECT_EQ((g_seen.drawn[i].itemState & ODS_SELECTED) != 0, i == 2);
    }
    EXPECT_EQ(g_seen.drawn[3].rcItem.top, 60);
    EXPECT_EQ(g_seen.drawn[3].rcItem.bottom, 100);
    Send(LB_RESETCONTENT);
    EXPECT_EQ(Send(LB_GETCOUNT), 0);
}

} // namespace listboxtest

namespace listboxtest {

// A list wider inside than out: the extent, the bar it brings and the
// sideways scroll, read from where the parent is asked to draw.
class ListBoxExtentTest : public ListBoxTest {
protected:
    void SetUp() override
    {
        // The base comes first, since it creates the parent that the second list needs.
        ListBoxTest::SetUp();
        // This list fills the lower half of the parent. Without LBS_EXTENDEDSEL it has a single
        // selection, which LB_GETCURSEL reads.
        wide = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                               0, 100, 100, 100, parent, reinterpret_cast<void*>(static_cast<uintptr_t>(220)), nullptr,
                               nullptr);
        ASSERT_NE(wide, nullptr);
        for (int i = 0; i < 10; ++i) SendMessageA(wide, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("row"));
    }
    // The left edge of the first entry as last drawn, and how many were drawn.
    std::pair<int, size_t> Drawn()
    {
        g_seen.drawn.clear();
        InvalidateRect(wide, nullptr, TRUE);
        driver.Pump();
        // 9999 marks that nothing was drawn; no scroll position used here could give it. The other
        // list is empty, so the draws counted are those of this one.
        return {g_seen.drawn.empty() ? 9999 : static_cast<int>(g_seen.drawn[0].rcItem.left), g_seen.drawn.size()};
    }
    // The position matters only for the two thumb codes.
    void Scroll(WORD code, int pos = 0) { SendMessageA(wide, WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0); }
    HWND wide = nullptr;
};

TEST_F(ListBoxExtentTest, AnExtentNoWiderThanTheListBringsNoBarAndNoScroll)
{
    EXPECT_EQ(SendMessageA(wide, LB_GETHORIZONTALEXTENT, 0, 0), 0);
    SendMessageA(wide, LB_SETHORIZONTALEXTENT, 100, 0);
    EXPECT_EQ(SendMessageA(wide, LB_GETHORIZONTALEXTENT, 0, 0), 100);
    // Extent 100 less width 100 leaves nothing to scroll, so even a jump to the far right keeps
    // the left edge at 0.
    Scroll(SB_RIGHT);
    // Six rows of 16 pixels start in the 100 pixels, the seventh does not.
    EXPECT_EQ(Drawn(), (std::pair<int, size_t>{0, 7}));
    // A press near the bottom picks the row there, as without a bar.
    SendMessageA(wide, WM_LBUTTONDOWN, 0, MAKELPARAM(50, 98));
    // 98 / 16 = 6, the row that starts at 96 and is cut by the bottom edge.
    EXPECT_EQ(SendMessageA(wide, LB_GETCURSEL, 0, 0), 6);
}

// startAt is the scroll position set before the code under test is sent. expectedLeft is the
// position reached with its sign turned, as scrolling right moves the entries left.
struct ScrollCase {
    WORD code;
    int pos;
    int startAt;
    int expectedLeft;
};

class ListBoxScroll : public ListBoxExtentTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ListBoxScroll, EachCodeMovesTheEntriesWithinTheExtent)
{
    const ScrollCase c = GetParam();
    SendMessageA(wide, LB_SETHORIZONTALEXTENT, 250, 0); // 150 pixels to scroll
    Scroll(SB_THUMBPOSITION, c.startAt);
    Scroll(c.code, c.pos);
    const auto [left, count] = Drawn();
    EXPECT_EQ(left, c.expectedLeft);
    // Row 5 starts at 80 and is drawn in part; row 6 would start at 96, behind the bar.
    EXPECT_EQ(count, 6u) << "the bar takes the bottom 16 pixels: rows start above 84 only";
}

// A line is 8 pixels and a page is the list's width, 100. Results are held within 0 to 150: a page
// right from 100 stops at 150, and a thumb position of 400 does too.
INSTANTIATE_TEST_SUITE_P(Codes, ListBoxScroll,
                         ::testing::Values(ScrollCase{SB_LINERIGHT, 0, 0, -8}, ScrollCase{SB_LINELEFT, 0, 0, 0},
                                           ScrollCase{SB_LINELEFT, 0, 20, -12}, ScrollCase{SB_PAGERIGHT, 0, 0, -100},
                                           ScrollCase{SB_PAGERIGHT, 0, 100, -150}, ScrollCase{SB_PAGELEFT, 0, 120, -20},
                                           ScrollCase{SB_THUMBTRACK, 70, 0, -70}, ScrollCase{SB_THUMBPOSITION, 400, 0, -150},
                                           ScrollCase{SB_LEFT, 0, 90, 0}, ScrollCase{SB_RIGHT, 0, 0, -150}));

TEST_F(ListBoxExtentTest, TheBarScrollsByArrowAndTrackAndANarrowerExtentScrollsBack)
{
    SendMessageA(wide, LB_SETHORIZONTALEXTENT, 250, 0);
    // y = 92 is the middle of the bar, which covers 84 to 100.
    auto press = [&](int x) { SendMessageA(wide, WM_LBUTTONDOWN, 0, MAKELPARAM(x, 92)); };
    press(95); // the right arrow
    EXPECT_EQ(Drawn().first, -8);
    press(80); // the track right of the thumb: a page
    EXPECT_EQ(Drawn().first, -108);
    press(18); // the track left of the thumb
    EXPECT_EQ(Drawn().first, -8);
    press(3); // the left arrow
    EXPECT_EQ(Drawn().first, 0);
    EXPECT_EQ(SendMessageA(wide, LB_GETCURSEL, 0, 0), LB_ERR) << "a press on the bar selects nothing";
    Scroll(SB_RIGHT);
    // At 150 when the extent shrinks: 130 - 100 leaves 30 to scroll, so the position is pulled
    // back to 30.
    SendMessageA(wide, LB_SETHORIZONTALEXTENT, 130, 0);
    EXPECT_EQ(Drawn().first, -30);
    SendMessageA(wide, LB_SETHORIZONTALEXTENT, 0, 0);
    // With no extent the bar goes, and the row that starts at 96 is drawn again.
    EXPECT_EQ(Drawn(), (std::pair<int, size_t>{0, 7}));
}

} // namespace listboxtest
