// The widget library's tree: items and their data, the multiple selection
// with its exclusions, the sort by text, the owner's image keys, and a drag
// of an item onto another as the mouse makes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GoldenImage.h"
#include "Limner/VoTreeCtrl.h"
#include "CorvaneBuildPaths.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

namespace {

LPARAM At(int x, int y) { return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF)); }

class VoTreeCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        parent_ = CreateHeadlessWindow(nullptr, "p");
        HWND h = CreateWindowExA(0, "SysTreeView32", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 300, parent_,
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(202)), nullptr, nullptr);
        tree_.Subclass(h);
    }
    void TearDown() override { DestroyWindow(parent_); }
    std::vector<std::string> Texts(HTREEITEM first) const
    {
        std::vector<std::string> out;
        for (HTREEITEM i = first; i; i = tree_.GetNextSiblingItem(i)) out.push_back(tree_.GetItemText(i).GetString());
        return out;
    }
    std::vector<std::string> Selected() const
    {
        std::vector<std::string> out;
        for (HTREEITEM i = tree_.GetFirstSelectedItem(); i; i = tree_.GetNextSelectedItem(i))
            out.push_back(tree_.GetItemText(i).GetString());
        return out;
    }

    testsupport::WindowDriver driver_;
    HWND parent_ = nullptr;
    VoTreeCtrl tree_;
};

TEST_F(VoTreeCtrlTest, ItemsKeepTheirDataAndSortByTextWithoutCase)
{
    HTREEITEM team = tree_.InsertItem("Team", 1);
    HTREEITEM work = tree_.InsertItem("work", 2);
    HTREEITEM apex = tree_.InsertItem("Apex", 3);
    HTREEITEM bob = tree_.InsertItem("bob", 10, team);
    tree_.InsertItem("Alice", 11, team);
    EXPECT_EQ(tree_.GetParentItem(bob), team);
    EXPECT_TRUE(tree_.ItemHasChildren(team));
    EXPECT_FALSE(tree_.ItemHasChildren(work));
    ASSERT_TRUE(tree_.SortChildren(TVI_ROOT));
    EXPECT_EQ(Texts(tree_.GetRootItem()), (std::vector<std::string>{"Apex", "Team", "work"}));
    EXPECT_EQ(Texts(tree_.GetChildItem(team)), (std::vector<std::string>{"bob", "Alice"})) << "one level only";
    tree_.SortChildren(team);
    EXPECT_EQ(Texts(tree_.GetChildItem(team)), (std::vector<std::string>{"Alice", "bob"}));
    // The data stays with its item through the sort.
    EXPECT_EQ(tree_.GetItemData(apex), 3);
    EXPECT_EQ(tree_.GetItemData(work), 2);
    EXPECT_EQ(tree_.GetItemData(bob), 10);
    tree_.SetItemState(team, TVIS_BOLD, TVIS_BOLD);
    EXPECT_EQ(tree_.GetItemState(team, TVIS_BOLD), TVIS_BOLD);
    tree_.SetItemState(team, 0, TVIS_BOLD);
    EXPECT_EQ(tree_.GetItemState(team, TVIS_BOLD), 0u);
}

TEST_F(VoTreeCtrlTest, SelectionWalksInTreeOrderAndKeepsExcludedItemsAlone)
{
    HTREEITEM team = tree_.InsertItem("Team", 0);
    HTREEITEM work = tree_.InsertItem("Work", 0);
    HTREEITEM alice = tree_.InsertItem("alice", 0, team);
    HTREEITEM bob = tree_.InsertItem("bob", 0, work);
    HTREEITEM carol = tree_.InsertItem("carol", 0, team);
    tree_.AddExclusion(team);
    tree_.AddExclusion(work);
    tree_.SetItemSelected(bob, true);
    tree_.SetItemSelected(alice, true);
    tree_.SetItemSelected(carol, true);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"alice", "carol", "bob"}));
    tree_.SetItemSelected(team, true);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"alice", "carol", "bob"})) << "a group never joins friends";
    tree_.ClearSelection(1);
    tree_.SetItemSelected(team, true);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"Team"})) << "alone it may be selected";
    tree_.SetItemSelected(bob, true);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"bob"})) << "and leaves when a friend joins";
    tree_.SelectItem(carol);
    EXPECT_EQ(Selected(), (std::vector<std::string>{"carol"}));
    EXPECT_EQ(tree_.GetSelectedItem(), carol);
    tree_.DeleteItem(team);
    EXPECT_EQ(tree_.GetFirstSelectedItem(), nullptr) << "deleted items leave the selection";
    tree_.ClearSelection();
    EXPECT_EQ(tree_.GetSelectedItem(), nullptr);
}

TEST_F(VoTreeCtrlTest, TheOwnerGivesTheImageKeysAndTheLeftKeyStartsUnset)
{
    HTREEITEM a = tree_.InsertItem("a", 5);
    EXPECT_EQ(tree_.LeftKeyOf(a), VoTreeCtrl::kNoKey);
    tree_.SetLeftImgIndexReqCB([&](HTREEITEM item, unsigned& key) {
        EXPECT_EQ(key, VoTreeCtrl::kNoKey);
        key = static_cast<unsigned>(tree_.GetItemData(item)) + 1;
    });
    tree_.SetRightImgIndexReqCB([](HTREEITEM, unsigned& key) { key = 42; });
    EXPECT_EQ(tree_.LeftKeyOf(a), 6u);
    EXPECT_EQ(tree_.RightKeyOf(a), 42u);
}

TEST_F(VoTreeCtrlTest, ADragAsksForTheTargetThenMovesTheItemOnlyWhenAllowed)
{
    HTREEITEM team = tree_.InsertItem("Team", 0);
    HTREEITEM work = tree_.InsertItem("Work", 0);
    HTREEITEM alice = tree_.InsertItem("alice", 77, team);
    tree_.Expand(team, TVE_EXPAND);
    // Rows: Team 0, alice 1, Work 2.
    std::vector<std::string> log;
    bool allow = false;
    tree_.SetDraggingCB([&](HTREEITEM under, HTREEITEM& target) {
        log.push_back("over " + std::string(tree_.GetItemText(under).GetString()));
        if (under && tree_.GetParentItem(under)) target = tree_.GetParentItem(under);
    });
    tree_.SetValidDropTargetCB([&](HTREEITEM target, HTREEITEM dragged) {
        log.push_back("may " + std::string(tree_.GetItemText(dragged).GetString()) + " on " +
                      tree_.GetItemText(target).GetString());
        return allow;
    });
    tree_.SetTransferItemCB([&](HTREEITEM target, HTREEITEM dragged, HTREEITEM made) {
        log.push_back("moved to " + std::string(tree_.GetItemText(target).GetString()));
        tree_.SetItemData(made, tree_.GetItemData(dragged));
    });
    tree_.SetEndDragCB([&] { log.push_back("end"); });
    HWND h = tree_.GetSafeHwnd();
    auto drag = [&](int toRow) {
        SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(60, 17 + 8));
        SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, At(60, 17 * toRow + 8));
        SendMessageA(h, WM_LBUTTONUP, 0, At(60, 17 * toRow + 8));
    };
    drag(2);
    EXPECT_EQ(log, (std::vector<std::string>{"over Work", "may alice on Work", "end"}));
    EXPECT_EQ(tree_.GetChildItem(team), alice) << "refused: nothing moves";
    allow = true;
    log.clear();
    drag(2);
    EXPECT_EQ(log, (std::vector<std::string>{"over Work", "may alice on Work", "moved to Work", "end"}));
    EXPECT_EQ(tree_.GetChildItem(team), nullptr);
    HTREEITEM moved = tree_.GetChildItem(work);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(tree_.GetItemText(moved), "alice");
    EXPECT_EQ(tree_.GetItemData(moved), 77);
    // A press without a move is a click, never a drop.
    log.clear();
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, At(60, 8));
    SendMessageA(h, WM_LBUTTONUP, 0, At(60, 8));
    EXPECT_TRUE(log.empty());
}

LRESULT TopProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

// Rows that do not fit bring the scroll bar: its arrows, its track and the
// wheel move the first row shown, and hit tests and row rectangles follow.
TEST(VoTreeCtrlScrollTest, RowsBelowTheEdgeAreReachedThroughTheBarAndTheWheel)
{
    testsupport::WindowDriver driver;
    ui::RegisterControlClasses();
    WNDCLASSEXA wc;
    wc.lpfnWndProc = TopProc;
    wc.lpszClassName = "VoTreeScrollTop";
    RegisterClassExA(&wc);
    HWND top = CreateWindowExA(0, "VoTreeScrollTop", "", WS_POPUP | WS_VISIBLE, 0, 0, 150, 120, nullptr, nullptr,
                               nullptr, nullptr);
    HWND h = CreateWindowExA(0, "SysTreeView32", "", WS_CHILD | WS_VISIBLE, 0, 0, 150, 120, top, nullptr, nullptr,
                             nullptr);
    VoTreeCtrl tree;
    tree.Subclass(h);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 20; ++i) items.push_back(tree.InsertItem(("friend " + std::to_string(i)).c_str(), i));
    driver.Snapshot(top); // paints: 7 rows fit in 120 pixels
    const HWND bar = tree.ScrollBar().GetSafeHwnd();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    SCROLLINFO info;
    tree.ScrollBar().GetScrollInfo(info);
    EXPECT_EQ(info.nMax, 19);
    EXPECT_EQ(info.nPage, 7u);
    EXPECT_EQ(info.nPos, 0);
    // The lower arrow: one row; the track below the thumb: one page.
    win::InjectMouse(top, WM_LBUTTONDOWN, 142, 115, MK_LBUTTON);
    win::InjectMouse(top, WM_LBUTTONUP, 142, 115, 0);
    driver.Pump();
    EXPECT_EQ(tree.GetTopIndex(), 1);
    EXPECT_EQ(tree.HitTest(POINT{5, 5}), items[1]);
    RECT row{};
    EXPECT_FALSE(tree.GetItemRect(items[0], row)) << "scrolled past the top";
    ASSERT_TRUE(tree.GetItemRect(items[2], row));
    EXPECT_EQ(row.top, VoTreeCtrl::kRowHeight);
    win::InjectMouse(top, WM_LBUTTONDOWN, 142, 95, MK_LBUTTON);
    win::InjectMouse(top, WM_LBUTTONUP, 142, 95, 0);
    driver.Pump();
    EXPECT_EQ(tree.GetTopIndex(), 8);
    // The wheel: three rows a notch, held inside the rows.
    SendMessageA(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(tree.GetTopIndex(), 11);
    SendMessageA(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-360)), 0);
    EXPECT_EQ(tree.GetTopIndex(), 13) << "the last row at the bottom";
    driver.Snapshot(top);
    tree.ScrollBar().GetScrollInfo(info);
    EXPECT_EQ(info.nPos, 13);
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(top), std::string(LIMNER_GOLDEN_DIR) + "/votree_scrolled.png", 0));
    // Dragging the thumb back to the top.
    const RECT thumb = tree.ScrollBar().ThumbRect();
    win::InjectMouse(top, WM_LBUTTONDOWN, 142, thumb.top + 2, MK_LBUTTON);
    win::InjectMouse(top, WM_MOUSEMOVE, 142, 0, MK_LBUTTON);
    win::InjectMouse(top, WM_LBUTTONUP, 142, 0, 0);
    driver.Pump();
    EXPECT_EQ(tree.GetTopIndex(), 0);
    // Fewer rows than fit: no bar, the first row on top.
    for (size_t i = 5; i < items.size(); ++i) tree.DeleteItem(items[i]);
    tree.SetTopIndex(3);
    driver.Snapshot(top);
    EXPECT_EQ(tree.GetTopIndex(), 0);
    EXPECT_FALSE(IsWindowVisible(bar));
    DestroyWindow(top);
}

} // namespace
