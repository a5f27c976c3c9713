// Clocks and waits the system's code calls by their Windows names.
//
// Every clock here reads CLOCK_MONOTONIC, so none of them jumps when the wall
// clock is set. timeGetTime and GetTickCount are milliseconds since an
// arbitrary start and wrap at 2^32 like the originals; the performance counter
// counts nanoseconds (frequency 1,000,000,000). timeBeginPeriod/timeEndPeriod
// only validate their argument: the host's sleeps are already fine-grained.
// ReadTimeStampCounter reads the processor's cycle counter where there is one
// and the monotonic clock in nanoseconds elsewhere.
#pragma once

#include "core/Types.h"

using MMRESULT = UINT;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

// Milliseconds of the monotonic clock, wrapping at 2^32.
DWORD timeGetTime();
DWORD GetTickCount();

// Nanoseconds of the monotonic clock; both return TRUE, FALSE for a null pointer.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Sleeps at least the given milliseconds; 0 yields the processor, INFINITE
// never returns, as on Windows.
void Sleep(DWORD milliseconds);

// Timer resolution requests: TIMERR_NOERROR for 1..1000 ms, TIMERR_NOCANDO otherwise.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// The processor's time-stamp counter (cycles); monotonic nanoseconds where the
// processor has none we can read.
uint64_t ReadTimeStampCounter();
