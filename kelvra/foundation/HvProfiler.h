// HvProfiler: numbered stopwatches that count processor cycles.
//
// Each timer counts the cycles of the time-stamp counter between Start(i) and
// Stop(i) and converts them to milliseconds with a clock rate measured once by
// Init against the performance counter. Intervals are kept in 64 bits, so an
// interval of any length is measured (a 32-bit one would wrap after about a
// second); the counter read overhead measured by Init is taken off each
// interval (never below zero).
//
// Timers are reached with the array's extending access: Start or Stop of an
// index beyond the table grows it, and a grown record starts zeroed. Negative
// indices are ignored. Reset keeps start and stop, so a Stop right after it
// completes an interval begun before it.
//
// The clock sources can be replaced (tests use a fake clock). Used by the frame
// loop alone; no lock; the thread is assumed not to move between processors
// during an interval.
#pragma once

#include "foundation/HvArray.h"

#include <cstdint>

struct HvProfilerTimer {
    uint64_t start = 0;
    uint64_t stop = 0;
    uint32_t count = 0;
    double totalMs = 0.0;
    uint64_t totalCycles = 0;
    double lastMs = 0.0;
    uint64_t lastCycles = 0;
};

// The timer table: the array behind a virtual destructor.
class HvProfilerTimers : public HvArray<HvProfilerTimer> {
public:
    HvProfilerTimers() : HvArray<HvProfilerTimer>(1) {}
    virtual ~HvProfilerTimers() = default;
};

class HvProfiler {
public:
    struct ClockSource {
        uint64_t (*readCycles)();
        int64_t (*readPerformanceCounter)();
        int64_t (*performanceFrequency)();
    };
    static ClockSource HostClock();

    HvProfiler();
    explicit HvProfiler(const ClockSource& clock);

    // Measures the clock and the read overhead and makes timers 0..n-1, reset.
    void Init(int32_t n);
    void Reset(int32_t i);
    void Start(int32_t i);
    void Stop(int32_t i);
    // Cycles per second, counted over 250,000 performance-counter ticks.
    double Calibrate();

    bool IsInitialised() const { return initialised_; }
    uint64_t GetReadOverhead() const { return readOverhead_; }
    double GetCyclesPerSecond() const { return cyclesPerSecond_; }
    int32_t GetTimerCount() const { return timers_.Count(); }
    // The record, or null for an index outside the table.
    const HvProfilerTimer* GetTimer(int32_t i) const;
    uint32_t GetCount(int32_t i) const;
    double GetTotalMs(int32_t i) const;
    double GetLastMs(int32_t i) const;

private:
    ClockSource clock_;
    bool initialised_ = false;
    uint64_t readOverhead_ = 0;
    double cyclesPerSecond_ = 0.0;
    HvProfilerTimers timers_;
};
