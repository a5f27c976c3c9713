// The motion-name table: every motion of a soldier is named by its index in
// this one fixed table of 619 names (index 0 names no motion). Scripts, saves,
// messages and the motion code pass indices; the motion manager loads and
// finds motions by the names.
//
// Five entries are check markers that no motion file carries: 0, 84, 176, 190
// and 618. The table sits with the simulation, the lowest library that needs
// it; the user interface and everything above include it from here.
#pragma once

#include <cstdint>

constexpr int32_t kMotionNameCount = 619;

// Entry i for 0 <= i < kMotionNameCount.
extern const char* const kMotionNames[kMotionNameCount];

// The name of a motion index, or null outside 0 to 618 (callers refuse those).
const char* MotionName(int32_t index);

// The index of the name (exact, case-sensitive), or -1 when no entry has it.
int32_t FindMotionIndex(const char* name);
