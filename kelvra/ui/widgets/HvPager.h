// HvPager (type 9): a container that shows a list of texts a page at a time
// in its row children (the child named by the first-row name and those that
// follow it in child order) and pages with its "PREV" and "NEXT" children.
// The list entry under the selection is item (first visible + selected row);
// the selected row is clicked when the page is filled, so it reports itself
// through the pager to the pager's owner.
//
// Bounds: SetItem refuses an index outside the item array with a log line;
// Fill, the buttons and the paging use only the rows that exist after the
// first-row name (none when the name names no child).
#pragma once

#include <vector>

#include "ui/components/HvContainer.h"

class HvPager : public HvContainer {
public:
    static constexpr uint32_t kMaxRows = HvUILoad::kMaxChildren;

    HvPager();

    void HandleGameMessage(HvGameMessage* message) override;
    void Activate() override;
    bool Load(HvUILoad& load) override;

    virtual HvPager* AsPager() { return this; }
    virtual void Fill();
    virtual void UpdateButtons();

    // The item array grows or shrinks to n entries (new ones empty); the item
    // count becomes n.
    void SetItemCount(int32_t n);
    // False (and a log line) for an index outside the item array.
    bool SetItem(int32_t index, const HvWString& text);
    // The rows the page can use: rows per page, or fewer when fewer children
    // follow the first row.
    int32_t UsableRows() const;

    int32_t selectedRow = 0;
    int32_t firstVisible = 0;
    int32_t rowsPerPage = 0;
    HvComponent* previousButton = nullptr;
    HvComponent* nextButton = nullptr;
    HvWString firstRowName;
    std::vector<HvWString> items;
    int32_t itemCount = 0;
};
