#include "data/SoundEnvironmentTable.h"

SoundEnvironmentTable::SoundEnvironmentTable() = default;

// The table owns its entries; none are ever added yet, so there is nothing of
// the sound manager's type to destroy here.
SoundEnvironmentTable::~SoundEnvironmentTable() = default;

SoundEnvironmentEntry* SoundEnvironmentTable::GetEntry(int32_t index) const
{
    return index >= 0 && index < entries_.Count() ? entries_[index] : nullptr;
}
