// SoundEnvironmentTable: the data manager's table of sound environments,
// answered by position. Nothing fills it yet: the entry type is the sound
// manager's environment record, and a request on the empty table gives none.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"

struct SoundEnvironmentEntry;

class SoundEnvironmentTable {
public:
    SoundEnvironmentTable();
    ~SoundEnvironmentTable();
    SoundEnvironmentTable(const SoundEnvironmentTable&) = delete;
    SoundEnvironmentTable& operator=(const SoundEnvironmentTable&) = delete;

    // None for a negative index or one not below the count.
    SoundEnvironmentEntry* GetEntry(int32_t index) const;
    int32_t GetCount() const { return entries_.Count(); }

    float version = 1.0f;

private:
    HvArray<SoundEnvironmentEntry*> entries_{1};
};
