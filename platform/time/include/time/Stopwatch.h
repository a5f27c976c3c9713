// HvElapsedTime: a two-word millisecond stopwatch over timeGetTime. Start sets
// both words to now; Update moves only the second. Elapsed wraps with the clock.
#pragma once

#include "core/Types.h"

class HvElapsedTime {
public:
    void Start();
    void Update();
    DWORD Elapsed() const { return now - start; }

    DWORD start = 0;
    DWORD now = 0;
};
