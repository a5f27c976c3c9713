#include "data/SetupFileActorEntry.h"

#include <new>

SetupFileActorEntry::~SetupFileActorEntry() = default;

SetupFileActorEntry* SetupFileActorEntry::Clone() const
{
    try {
        return new SetupFileActorEntry(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
