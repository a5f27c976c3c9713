// SetupObjectEntry: the base of a mission's setup entries (companies, platoons,
// teams, soldiers, AI plans and the further placed objects of a mission file).
// Holders own the entries and delete them through the virtual destructor;
// Clone makes an independent deep copy of the same kind, or null when memory
// runs out.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"

class SetupObjectEntry {
public:
    // The index lists of companies, platoons and teams start with room for 5.
    using IndexList = HvArray<int32_t>;
    static constexpr int32_t kIndexListStep = 5;

    virtual ~SetupObjectEntry();
    virtual SetupObjectEntry* Clone() const = 0;

    int32_t vaskId = 0;
    int32_t scriptId = 0;
    HvString name;

protected:
    SetupObjectEntry() = default;
    SetupObjectEntry(const SetupObjectEntry&) = default;
    SetupObjectEntry& operator=(const SetupObjectEntry&) = default;
};
