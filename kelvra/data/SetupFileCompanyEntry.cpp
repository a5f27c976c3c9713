#include "data/SetupFileCompanyEntry.h"

#include <new>

SetupFileCompanyEntry::~SetupFileCompanyEntry() = default;

SetupFileCompanyEntry* SetupFileCompanyEntry::Clone() const
{
    try {
        return new SetupFileCompanyEntry(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
