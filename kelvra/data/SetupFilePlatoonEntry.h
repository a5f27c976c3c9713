// SetupFilePlatoonEntry: a platoon of a mission's forces, with its index list.
#pragma once

#include <cstdint>

#include "data/SetupObjectEntry.h"

class SetupFilePlatoonEntry : public SetupObjectEntry {
public:
    SetupFilePlatoonEntry() = default;
    ~SetupFilePlatoonEntry() override;
    // A copy with its own storage.
    SetupFilePlatoonEntry* Clone() const override;

    IndexList teamIds{kIndexListStep};
};
