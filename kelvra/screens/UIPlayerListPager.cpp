/*
 * Fills a window of rows from a fresh snapshot of the network players. Fill gathers the slots,
 * clamps the window, writes the present players into consecutive rows and clears the rest. Paging
 * messages move the window and then run Fill and UpdateButtons, while other clicks are passed to
 * the parent. Positions count slots, not shown players, so a window may show fewer names than it
 * has rows.
 */
#include "screens/UIPlayerListPager.h"

#include <algorithm>

#include "framework/HvGameMessage.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/MultiText.h"
#include "screens/ScreenText.h"

void UIPlayerListPager::GatherSlots(std::vector<PlayerSlot>& out) const
{
    out.clear();
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    // Without a network manager the highest index is -1, so the loop never runs and net is not
    // dereferenced.
    const int32_t highest = net ? std::min(net->GetHighestUserIndex(), kMaxSlots - 1) : -1;
    for (int32_t i = 0; i <= highest; ++i) {
        PlayerSlot slot;
        if (const auto* r = dynamic_cast<const OrlPlayerInfo*>(net->GetUserInfo(i))) {
            slot.present = true;
            slot.id = r->systemID;
            slot.name = r->username.CStr();
            slot.assigned = r->assigned != 0;
        }
        // Absent players are stored too, which keeps the vector index equal to the slot number
        // that Fill puts into frameIndex.
        out.push_back(std::move(slot));
    }
}

int32_t UIPlayerListPager::LocalPlayer() const { return HvGameMessage::LocalPlayer(); }

int32_t UIPlayerListPager::SkippedSlot() const
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    const OrlGameInfo* info = state ? state->GetGameInfo() : nullptr;
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return info && info->dedicatedServer && rules ? rules->GetGroupPlayer(1) : -1;
}

int32_t UIPlayerListPager::SlotCount() const { return std::min(static_cast<int32_t>(slots_.size()), kMaxSlots); }

void UIPlayerListPager::Fill()
{
    GatherSlots(slots_);
    const int32_t count = SlotCount();
    const int32_t rows = UsableRows();
    const int32_t first = IndexOfComponent(firstRowName);
    const int32_t local = LocalPlayer(), skipped = SkippedSlot();
    // Players may have left since the last fill, so the window is pulled back to the last slot, or
    // to 0 when there is none.
    firstVisible = std::clamp(firstVisible, 0, std::max(count - 1, 0));
    int32_t r = 0;
    for (int32_t i = firstVisible; i < count && r < std::min(count, rows); ++i) {
        const PlayerSlot& p = slots_[size_t(i)];
        if (!p.present || (skipped >= 0 && p.id == skipped)) continue;
        // The row counter advances only for a player who is shown, so skipped slots leave no gap.
        HvComponent* row = GetComponentAt(first + r++);
        if (!row) continue;
        row->SetFlag(kEnabled, !p.assigned);
        ScreenText::Set(row, MultiText::Wide(MultiText::Cut(p.name, 31)));
        row->SetFlag(kMark, false);
        if (p.id == local) {
            if (p.assigned) {
                row->SetFlag(kMark, true);
                row->SetFlag(kEnabled, true);
            }
            SendClick(row);
        }
        row->frameIndex = uint32_t(i);
    }
    // Rows left over lose their old text and slot number, so they can't stand for a player shown
    // earlier.
    for (; r < rows; ++r) {
        HvComponent* row = GetComponentAt(first + r);
        if (!row) continue;
        ScreenText::Set(row, HvWString());
        row->frameIndex = kNoSlot;
        row->SetFlag(kEnabled, false);
    }
}

void UIPlayerListPager::UpdateButtons()
{
    const int32_t count = SlotCount();
    if (nextButton) nextButton->SetFlag(kEnabled, firstVisible + UsableRows() < count);
    if (previousButton) previousButton->SetFlag(kEnabled, firstVisible > 0);
}

void UIPlayerListPager::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() != 180) {
        HvContainer::HandleGameMessage(message);
        return;
    }
    auto* child = dynamic_cast<HvComponent*>(message->GetParam(0));
    const HvWString who = child ? child->name : HvWString("");
    if (who == HvWString("PREV")) {
        firstVisible = std::max(firstVisible - 1, 0);
    } else if (who == HvWString("NEXT")) {
        GatherSlots(slots_);
        const int32_t count = SlotCount(), rows = UsableRows();
        // The window moves first and is then pulled back if it passes the end: with 10 slots and 4
        // rows, 6 becomes 7 and returns to 6.
        if (count < ++firstVisible + rows) firstVisible = std::max(count - rows, 0);
    } else {
        if (parent) parent->HandleGameMessage(message);
        return;
    }
    Fill();
    UpdateButtons();
}
