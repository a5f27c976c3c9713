// SetupFilePlanEntry: an AI plan of a mission: its actions (owned, in order)
// and the assigned flag. Clone copies every action through the action's own
// copy operation; the destructor deletes every action.
#pragma once

#include <cstdint>

#include "data/PlanAction.h"
#include "data/SetupObjectEntry.h"
#include "foundation/HvList.h"

class SetupFilePlanEntry : public SetupObjectEntry {
public:
    SetupFilePlanEntry() = default;
    SetupFilePlanEntry(const SetupFilePlanEntry&) = delete;
    SetupFilePlanEntry& operator=(const SetupFilePlanEntry&) = delete;
    ~SetupFilePlanEntry() override;
    // A copy with copies of every action, or null when memory runs out.
    SetupFilePlanEntry* Clone() const override;

    // Takes ownership of the action.
    void AddAction(PlanAction* action) { actions.PushBack(action); }

    HvList<PlanAction*> actions;
    uint32_t assigned = 0;
};
