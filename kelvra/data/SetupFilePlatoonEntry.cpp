/*
 * Clones a platoon through the implicit copy constructor, turning a bad_alloc into a null result.
 */
#include "data/SetupFilePlatoonEntry.h"

#include <new>

SetupFilePlatoonEntry::~SetupFilePlatoonEntry() = default;

SetupFilePlatoonEntry* SetupFilePlatoonEntry::Clone() const
{
    try {
        return new SetupFilePlatoonEntry(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
