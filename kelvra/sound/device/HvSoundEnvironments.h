// The 48 sound environment types, in type order: their names and what the
// device sends to EAX 2.0 for each (the environment, and a size in metres
// when one is given, else 0). Types 23-31 are the wind levels 0-8.
#pragma once

#include <cstdint>

struct HvSoundEnvironment {
    const char* name;
    uint32_t eaxEnvironment;
    float size; // 0: none sent
};

constexpr int32_t kHvSoundEnvironmentCount = 48;
// Type 48 means that no zone applies.
constexpr int32_t kHvNoSoundEnvironment = 48;

// The type's entry; null outside 0-47.
const HvSoundEnvironment* HvGetSoundEnvironment(int32_t type);
