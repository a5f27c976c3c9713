/*
 * Maps an environment type to its name and EAX values by plain array position, and answers null
 * for a type outside the table.
 */
#include "sound/device/HvSoundEnvironments.h"

namespace {

// The row position is the type, so rows must not be moved or inserted. The number sent may differ
// from it: type 34, CONCRETE_ROOM, sends environment 12 with size 25. A list shorter than the
// count would still compile and leave its last entries with a null name.
constexpr HvSoundEnvironment kTable[kHvSoundEnvironmentCount] = {
    {"GENERIC", 0, 0},          {"PADDEDCELL", 1, 0},   {"ROOM", 2, 10.0f},       {"BATHROOM", 3, 0},
    {"LIVINGROOM", 4, 0},       {"STONEROOM", 5, 0},    {"AUDITORIUM", 6, 0},     {"CONCERTHALL", 7, 0},
    {"CAVE", 8, 0},             {"ARENA", 9, 0},        {"HANGAR", 10, 0},        {"CARPETEDHALLWAY", 11, 0},
    {"HALLWAY", 12, 0},         {"STONECORRIDOR", 13, 0}, {"ALLEY", 14, 0},       {"FOREST", 19, 75.0f},
    {"CITY", 16, 0},            {"MOUNTAINS", 17, 0},   {"QUARRY", 18, 0},        {"PLAIN", 19, 100.0f},
    {"PARKINGLOT", 20, 0},      {"SEWERPIPE", 21, 0},   {"UNDERWATER", 22, 0},    {"Breezy_0", 23, 0},
    {"Breezy_1", 24, 0},        {"Breezy_2", 25, 0},    {"Windy_0", 26, 0},       {"Windy_1", 27, 0},
    {"Windy_2", 28, 0},         {"Gusty_0", 29, 0},     {"Gusty_1", 30, 0},       {"Gusty_2", 31, 0},
    {"EMB_CITY", 17, 40.0f},    {"EMB_ALLEY", 12, 4.0f}, {"CONCRETE_ROOM", 12, 25.0f}, {"SHELL_SHOCK", 21, 0.8f},
    {"Custom14", 36, 0},        {"Custom15", 37, 0},    {"Custom16", 38, 0},      {"Custom17", 39, 0},
    {"Custom18", 40, 0},        {"Custom19", 41, 0},    {"Custom20", 42, 0},      {"Custom21", 43, 0},
    {"Custom22", 44, 0},        {"Custom23", 45, 0},    {"Custom24", 46, 0},      {"Custom25", 47, 0},
};

} // namespace

const HvSoundEnvironment* HvGetSoundEnvironment(int32_t type)
{
    // The lower bound matters as well, because callers may pass -1; 48, the no-zone type, also
    // gives null.
    return type >= 0 && type < kHvSoundEnvironmentCount ? &kTable[type] : nullptr;
}
