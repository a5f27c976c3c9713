// SetupFileCompanyEntry: a company of a mission's forces, with its two index lists and the allied flag.
#pragma once

#include <cstdint>

#include "data/SetupObjectEntry.h"

class SetupFileCompanyEntry : public SetupObjectEntry {
public:
    SetupFileCompanyEntry() = default;
    ~SetupFileCompanyEntry() override;
    // A copy with its own storage.
    SetupFileCompanyEntry* Clone() const override;

    IndexList platoonIds{kIndexListStep};
    IndexList vehicleIds{kIndexListStep};
    uint8_t allied = 0;
};
