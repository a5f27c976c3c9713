/*
 * Clones a team through its implicit copy constructor, with bad_alloc becoming null.
 */
#include "data/SetupFileTeamEntry.h"

#include <new>

SetupFileTeamEntry::~SetupFileTeamEntry() = default;

SetupFileTeamEntry* SetupFileTeamEntry::Clone() const
{
    try {
        return new SetupFileTeamEntry(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
