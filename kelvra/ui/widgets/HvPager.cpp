/*
 * Shows a list of texts through a run of row children, with one selected row and two buttons to
 * move it. The selected item is firstVisible + selectedRow: a click moves the selection within the
 * page and scrolls by one item at the page's edge. Fill then writes the rows and UpdateButtons
 * sets the buttons. SetItemCount and SetItem just store, so both methods have to run afterwards
 * for a change to show.
 */
#include "ui/widgets/HvPager.h"

#include <algorithm>

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "ui/components/HvTextComponent.h"

HvPager::HvPager()
{
    items.reserve(1);
    HvContainer::SetVisible(true);
}

void HvPager::Activate()
{
    HvContainer::Activate();
    previousButton = FindComponent("PREV");
    nextButton = FindComponent("NEXT");
}

bool HvPager::Load(HvUILoad& load)
{
    if (!HvContainer::Load(load)) return false;
    const uint32_t rows = load.in.U32();
    if (!load.in.Ok()) return load.Refuse("short pager record");
    // The limit is applied while the value is unsigned, so a huge count cannot turn negative in
    // the conversion.
    rowsPerPage = int32_t(std::min(rows, kMaxRows));
    return true;
}

void HvPager::SetItemCount(int32_t n)
{
    n = std::max(n, 0);
    items.resize(size_t(n));
    itemCount = n;
}

bool HvPager::SetItem(int32_t index, const HvWString& text)
{
    if (index < 0 || size_t(index) >= items.size()) {
        HvLog::Line("HvPager::SetItem() index ", index, " outside the ", int32_t(items.size()), " items of [", name,
                    "]");
        return false;
    }
    items[size_t(index)] = text;
    return true;
}

int32_t HvPager::UsableRows() const
{
    const int32_t first = IndexOfComponent(firstRowName);
    if (first < 0) return 0;
    // The rows are consecutive children from firstRowName on. With 10 rows per page, 12 children
    // and the first row at index 4, 8 are usable.
    return std::min(rowsPerPage, GetChildCount() - first);
}

void HvPager::Fill()
{
    const int32_t rows = UsableRows();
    const int32_t first = IndexOfComponent(firstRowName);
    const int32_t n = std::min(std::min(itemCount, int32_t(items.size())), rows);
    for (int32_t i = 0; i < rows; ++i) {
        HvComponent* row = GetComponentAt(first + i);
        if (!row) continue;
        auto* textRow = dynamic_cast<HvTextComponent*>(row);
        if (i < n) {
            // Added in 64 bits so that the sum cannot overflow before the range test.
            const int64_t item = int64_t(firstVisible) + i;
            if (textRow)
                textRow->label = item >= 0 && item < int64_t(items.size()) ? items[size_t(item)] : HvWString("");
            row->SetFlag(kEnabled, true);
            // The row's place on the page, not the item number; a row without an item gets
            // 0xFFFFFFFF instead.
            row->frameIndex = uint32_t(i);
            if (i == selectedRow) SendClick(row);
        } else {
            if (textRow) textRow->label = HvWString("");
            row->frameIndex = 0xFFFFFFFFu;
            row->SetFlag(kEnabled, false);
        }
    }
}

void HvPager::UpdateButtons()
{
    const int32_t rows = UsableRows();
    if (nextButton) {
        bool on;
        // Above the last row the selection is compared with the last item, which stops a list
        // shorter than the page. On the last row the page end decides: with 5 rows and 12 items,
        // firstVisible 7 turns the button off.
        if (selectedRow < rows - 1)
            on = selectedRow != itemCount - 1;
        else
            on = firstVisible + rows != itemCount;
        nextButton->SetFlag(kEnabled, on);
    }
    if (previousButton) previousButton->SetFlag(kEnabled, firstVisible > 0 || selectedRow > 0);
}

void HvPager::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() != 180) {
        HvContainer::HandleGameMessage(message);
        return;
    }
    auto* child = dynamic_cast<HvComponent*>(message->GetParam(0));
    const HvWString who = child ? child->name : HvWString("");
    const int32_t rows = UsableRows();
    if (who == HvWString("PREV")) {
        if (--selectedRow < 0) {
            selectedRow = 0;
            firstVisible = std::max(firstVisible - 1, 0);
        }
    } else if (who == HvWString("NEXT")) {
        if (++selectedRow >= rows) {
            // With no usable rows this keeps the selection at 0 instead of -1.
            selectedRow = std::max(rows - 1, 0);
            ++firstVisible;
        }
    } else {
        // Clicks from other children go to the parent, and the page is not refilled.
        if (parent) parent->HandleGameMessage(message);
        return;
    }
    Fill();
    UpdateButtons();
}
