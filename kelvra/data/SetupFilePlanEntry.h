// SetupFilePlanEntry: an AI plan of a mission: its actions (owned, in order)
// and the assigned flag ("Assigned").
//
// Rules:
// - The plan owns its actions: destroying it deletes them; assignment deletes
//   the target's actions and appends a Clone of every source action in order,
//   so copies never share actions (the setup lists copy entries when they grow).
// - Clone gives null when memory runs out.
#pragma once

#include <cstdint>

#include "data/SetupFilePlanAction.h"
#include "data/SetupObjectEntry.h"
#include "foundation/HvList.h"

class SetupFilePlanEntry : public SetupObjectEntry {
public:
    SetupFilePlanEntry() = default;
    SetupFilePlanEntry(const SetupFilePlanEntry& other);
    SetupFilePlanEntry& operator=(const SetupFilePlanEntry& other);
    ~SetupFilePlanEntry() override;
    SetupFilePlanEntry* Clone() const override;

    // Takes ownership of the action.
    void AddAction(SetupFilePlanAction* action) { actions.PushBack(action); }
    void ClearActions();

    HvList<SetupFilePlanAction*> actions;
    uint32_t assigned = 0;
};
