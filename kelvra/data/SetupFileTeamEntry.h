// SetupFileTeamEntry: a fire team of a mission's forces, with its index list and the plan number that its "Plan" element gives (which also sets hasPlan).
#pragma once

#include <cstdint>

#include "data/SetupObjectEntry.h"

class SetupFileTeamEntry : public SetupObjectEntry {
public:
    SetupFileTeamEntry() = default;
    ~SetupFileTeamEntry() override;
    // A copy with its own storage.
    SetupFileTeamEntry* Clone() const override;

    IndexList actorIds{kIndexListStep};
    uint8_t hasPlan = 0;
    int32_t plan = 0;
};
