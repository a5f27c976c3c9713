// The widget library's tree: items and their data, the multiple selection
// with its exclusions, the sort by text, the owner's image keys, and a drag
// of an item onto another as the mouse makes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Limner/VoTreeCtrl.h"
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

} // namespace
