// HvFloatToInt: a float to a 32-bit integer by the processor's current
// rounding mode, which is round to nearest with ties to even unless a caller
// changed it (127.5 gives 128, 126.5 gives 126). Shared by the renderer, the
// effects, the scene nodes and the interface for packing colours.
#pragma once

#include <cmath>
#include <cstdint>

inline int32_t HvFloatToInt(float value) { return static_cast<int32_t>(std::lrintf(value)); }
