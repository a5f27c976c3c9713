/*
 * Provides the Windows timing calls over POSIX. The millisecond and performance clocks scale the
 * same CLOCK_MONOTONIC reading, so they agree and ignore changes of the wall clock; the cycle
 * counter is the processor's own on x86 and that reading elsewhere.
 */
#include "time/Time.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

uint64_t MonotonicNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

} // namespace

DWORD timeGetTime()
{
    // The cut to 32 bits wraps after about 49.7 days, so intervals must be taken as DWORD
    // differences.
    return static_cast<DWORD>(MonotonicNanoseconds() / 1000000u);
}

DWORD GetTickCount()
{
    return timeGetTime();
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count) return FALSE;
    count->QuadPart = static_cast<LONGLONG>(MonotonicNanoseconds());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) return FALSE;
    // One count is one nanosecond, matching QueryPerformanceCounter.
    frequency->QuadPart = 1000000000;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // Never returns: the hour-long sleeps repeat without end.
    if (milliseconds == INFINITE) {
        for (;;) {
            timespec forever{3600, 0};
            nanosleep(&forever, nullptr);
        }
    }
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal cuts nanosleep short; the remaining time is slept again.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

MMRESULT timeBeginPeriod(UINT period)
{
    // Only the range is checked; no timer resolution changes.
    return period >= 1 && period <= 1000 ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeEndPeriod(UINT period)
{
    return timeBeginPeriod(period);
}

uint64_t ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return MonotonicNanoseconds();
#endif
}
