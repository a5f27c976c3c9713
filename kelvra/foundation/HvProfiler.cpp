/*
 * Times numbered intervals in processor cycles and converts them to milliseconds. Init measures
 * the cycle rate and the cost of a counter read, and Stop uses both for each interval it closes,
 * so Init has to come first for times in milliseconds. All clock reads go through clock_, which
 * makes the arithmetic independent of the host.
 */
#include "foundation/HvProfiler.h"

#include "time/Time.h"

namespace {

uint64_t HostCycles()
{
    return ReadTimeStampCounter();
}

int64_t HostPerformanceCounter()
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

int64_t HostPerformanceFrequency()
{
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

constexpr int64_t kCalibrationTicks = 250000;

} // namespace

HvProfiler::ClockSource HvProfiler::HostClock()
{
    return {HostCycles, HostPerformanceCounter, HostPerformanceFrequency};
}

HvProfiler::HvProfiler() : HvProfiler(HostClock()) {}

HvProfiler::HvProfiler(const ClockSource& clock) : clock_(clock) {}

double HvProfiler::Calibrate()
{
    int64_t frequency = clock_.performanceFrequency();
    int64_t t0 = clock_.readPerformanceCounter();
    uint64_t c0 = clock_.readCycles();
    // Busy-waits, so a replacement performance counter must advance on its own or this loop does
    // not end.
    while (clock_.readPerformanceCounter() < t0 + kCalibrationTicks) {
    }
    uint64_t c1 = clock_.readCycles();
    // At 10,000,000 ticks a second the wait lasts 25 ms; 75,000,000 cycles counted in it give 40 *
    // 75,000,000 = 3e9 cycles per second.
    return static_cast<double>(frequency) * (1.0 / kCalibrationTicks) * static_cast<double>(c1 - c0);
}

void HvProfiler::Init(int32_t n)
{
    cyclesPerSecond_ = Calibrate();
    uint64_t first = clock_.readCycles();
    uint64_t second = clock_.readCycles();
    readOverhead_ = second - first;
    initialised_ = true;
    if (n < 0)
        n = 0;
    timers_.SetCapacity(n);
    for (int32_t i = 0; i < n; ++i)
        Reset(i);
}

void HvProfiler::Reset(int32_t i)
{
    if (i < 0)
        return;
    HvProfilerTimer& t = timers_.At(i);
    t.count = 0;
    t.lastCycles = 0;
    t.lastMs = 0.0;
    t.totalMs = 0.0;
    t.totalCycles = 0;
}

void HvProfiler::Start(int32_t i)
{
    if (i < 0)
        return;
    timers_.At(i).start = clock_.readCycles();
}

void HvProfiler::Stop(int32_t i)
{
    if (i < 0)
        return;
    // Read before the table is touched, so that a growing table does not lengthen the interval.
    uint64_t now = clock_.readCycles();
    HvProfilerTimer& t = timers_.At(i);
    t.stop = now;
    // A counter that reads lower than at the start gives zero rather than a huge unsigned
    // difference.
    uint64_t elapsed = now >= t.start ? now - t.start : 0;
    // Start 1000, stop 4000 and an overhead of 30 leave 2970 cycles. The start value is kept, so a
    // second Stop counts again from the same Start.
    t.lastCycles = elapsed > readOverhead_ ? elapsed - readOverhead_ : 0;
    t.totalCycles += t.lastCycles;
    t.lastMs = cyclesPerSecond_ > 0.0 ? static_cast<double>(t.lastCycles) * 1000.0 / cyclesPerSecond_
                                      : 0.0;
    t.totalMs += t.lastMs;
    t.count += 1;
}

const HvProfilerTimer* HvProfiler::GetTimer(int32_t i) const
{
    // Unlike Start, Stop and Reset, a query does not grow the table.
    if (i < 0 || i >= timers_.Count())
        return nullptr;
    return &timers_[i];
}

uint32_t HvProfiler::GetCount(int32_t i) const
{
    const HvProfilerTimer* t = GetTimer(i);
    return t ? t->count : 0;
}

double HvProfiler::GetTotalMs(int32_t i) const
{
    const HvProfilerTimer* t = GetTimer(i);
    return t ? t->totalMs : 0.0;
}

double HvProfiler::GetLastMs(int32_t i) const
{
    const HvProfilerTimer* t = GetTimer(i);
    return t ? t->lastMs : 0.0;
}
