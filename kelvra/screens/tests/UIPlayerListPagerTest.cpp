// The player list pager on the sample lobby's "UNASSIGNED_LIST" (six rows)
// over a table the test gives: empty slots skipped, placed players
// disabled, the local player's row clicked and marked, the window's ends,
// and the server's slot left out when it does not play.
#include <gtest/gtest.h>

#include "SampleRoot.h"
#include "screens/UIPlayerListPager.h"
#include "ui/components/HvComponentFactory.h"

using namespace screentest;

namespace {

class TestList : public UIPlayerListPager {
public:
    void GatherSlots(std::vector<PlayerSlot>& out) const override { out = slots; }
    int32_t LocalPlayer() const override { return local; }
    int32_t SkippedSlot() const override { return skipped; }
    std::vector<PlayerSlot> slots;
    int32_t local = 0, skipped = -1;
};

HvComponent* MakeList() { return new TestList(); }

class PlayerList : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        HvComponentFactory::Register(32, &MakeList);
        Load();
        auto* lobby = Find<HvContainer>("MULTI_PREGAME");
        ASSERT_NE(lobby, nullptr);
        auto* roster = dynamic_cast<HvContainer*>(lobby->FindComponent("ROSTERBOX"));
        auto* view = roster ? dynamic_cast<HvContainer*>(roster->FindComponent("ROSTER_VIEW")) : nullptr;
        list = view ? dynamic_cast<TestList*>(view->FindComponent("UNASSIGNED_LIST")) : nullptr;
        ASSERT_NE(list, nullptr);
        list->firstRowName = HvWString("PLAYER_0");
    }
    void Slots(int n, std::initializer_list<int> empty = {})
    {
        list->slots.assign(size_t(n), PlayerSlot());
        for (int i = 0; i < n; ++i) list->slots[size_t(i)] = {true, i, "P" + std::to_string(i), false};
        for (int e : empty) list->slots[size_t(e)].present = false;
    }
    HvComponent* Row(int r) { return list->GetComponentAt(list->IndexOfComponent(HvWString("PLAYER_0")) + r); }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> out;
        for (int r = 0; r < list->UsableRows(); ++r) out.push_back(Narrow(ScreenText::Get(Row(r))));
        return out;
    }
    void Click(const char* name) { list->SendClick(list->FindComponent(name)); }
    TestList* list = nullptr;
};

TEST_F(PlayerList, ThreePlayersInSixRowsSkipEmptySlots)
{
    Slots(5, {1, 3});
    list->slots[2].assigned = true;
    list->local = 4;
    list->Fill();
    list->UpdateButtons();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"P0", "P2", "P4", "", "", ""}));
    EXPECT_EQ(Row(1)->frameIndex, 2u);
    EXPECT_FALSE(Row(1)->IsEnabled());
    EXPECT_TRUE(Row(2)->IsEnabled());
    EXPECT_FALSE(Row(2)->HasFlag(UIPlayerListPager::kMark));
    EXPECT_EQ(Row(3)->frameIndex, UIPlayerListPager::kNoSlot);
    EXPECT_FALSE(Row(3)->IsEnabled());
    EXPECT_FALSE(list->nextButton->IsEnabled());
    EXPECT_FALSE(list->previousButton->IsEnabled());
    // The placed local player is marked and stays enabled.
    list->local = 2;
    list->Fill();
    EXPECT_TRUE(Row(1)->IsEnabled());
    EXPECT_TRUE(Row(1)->HasFlag(UIPlayerListPager::kMark));
    // The server that does not play takes no row.
    list->skipped = 0;
    list->Fill();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"P2", "P4", "", "", "", ""}));
}

TEST_F(PlayerList, TheWindowMovesOnePlayerAndStopsAtTheEnds)
{
    Slots(64);
    list->Fill();
    list->UpdateButtons();
    EXPECT_TRUE(list->nextButton->IsEnabled());
    Click("PREV");
    EXPECT_EQ(list->firstVisible, 0);
    for (int i = 0; i < 70; ++i) Click("NEXT");
    EXPECT_EQ(list->firstVisible, 64 - list->UsableRows());
    EXPECT_EQ(Shown().back(), "P63");
    EXPECT_FALSE(list->nextButton->IsEnabled());
    EXPECT_TRUE(list->previousButton->IsEnabled());
    // More slots than the 64 the game has: the window stays within them.
    Slots(80);
    list->firstVisible = 79;
    list->Fill();
    EXPECT_LE(list->firstVisible, 63);
}

} // namespace
