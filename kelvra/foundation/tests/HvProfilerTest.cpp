/*
 * Tests HvProfiler against a fake clock whose every read moves it by a known amount, so that cycle
 * counts can be compared exactly. Init calibrates the cycle rate and the cost of one read; Start
 * and Stop then measure intervals less that cost. The fake clock lives in two globals, which the
 * fixture sets back before each of its tests. One last test uses the host's clock and checks only
 * what holds on any machine.
 */
#include "foundation/HvProfiler.h"

#include <gtest/gtest.h>

namespace {

// A fake clock: every cycle read advances by kReadCost; every performance
// counter read advances that counter by 250,000 ticks and the cycles by
// kCyclesPerCalibration.
constexpr uint64_t kReadCost = 5;
constexpr uint64_t kCyclesPerCalibration = 1000000;
constexpr int64_t kFrequency = 1000000;
uint64_t g_cycles = 0;
int64_t g_ticks = 0;

// Moves the clock before returning it, so two reads in a row differ by exactly one read cost.
uint64_t FakeCycles()
{
    g_cycles += kReadCost;
    return g_cycles;
}
int64_t FakeCounter()
{
    g_ticks += 250000;
    g_cycles += kCyclesPerCalibration;
    return g_ticks;
}
int64_t FakeFrequency() { return kFrequency; }

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock has to be set before Init, which reads it for the calibration.
        g_cycles = 1000;
        g_ticks = 0;
        profiler.Init(4);
    }
    // Advances the clock so the next read returns now + cycles + kReadCost.
    void Spend(uint64_t cycles) { g_cycles += cycles; }

    HvProfiler profiler{HvProfiler::ClockSource{FakeCycles, FakeCounter, FakeFrequency}};
    // Cycles per second: 1,000,000 + one read, counted over 250,000 of the
    // 1 MHz counter's ticks.
    const double cps = kFrequency * (1.0 / 250000) * (kCyclesPerCalibration + kReadCost);
};

// One calibration step spans 1,000,005 cycles in 250,000 ticks, a quarter of a second, which makes
// 4,000,020 cycles per second.
TEST_F(ProfilerTest, InitMeasuresTheClockAndTheReadOverhead)
{
    EXPECT_TRUE(profiler.IsInitialised());
    EXPECT_DOUBLE_EQ(profiler.GetCyclesPerSecond(), cps);
    EXPECT_EQ(profiler.GetReadOverhead(), kReadCost);
    EXPECT_EQ(profiler.GetTimerCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(profiler.GetCount(i), 0u);
}

TEST_F(ProfilerTest, NestedTimersAndTotals)
{
    for (int frame = 0; frame < 3; ++frame) {
        profiler.Start(0);
        profiler.Start(1);
        Spend(100);
        profiler.Stop(1);
        profiler.Start(2);
        Spend(200);
        profiler.Stop(2);
        Spend(50);
        profiler.Stop(0);
    }
    // Each interval is the cycles spent plus the reads inside it, less one read.
    const HvProfilerTimer* frame = profiler.GetTimer(0);
    const HvProfilerTimer* first = profiler.GetTimer(1);
    const HvProfilerTimer* second = profiler.GetTimer(2);
    ASSERT_TRUE(frame && first && second);
    EXPECT_EQ(first->lastCycles, 100u);
    EXPECT_EQ(second->lastCycles, 200u);
    // The outer timer contains one read for each of the four inner Start and Stop calls: 350
    // cycles spent plus 4 * 5 gives 370. Its own closing read is cancelled by the overhead.
    EXPECT_EQ(frame->lastCycles, 100u + 200u + 50u + 4 * kReadCost);
    EXPECT_EQ(first->count, 3u);
    EXPECT_EQ(frame->count, 3u);
    EXPECT_EQ(first->totalCycles, 300u);
    EXPECT_EQ(frame->totalCycles, 3 * frame->lastCycles);
    EXPECT_DOUBLE_EQ(first->lastMs, 100 * 1000.0 / cps);
    EXPECT_DOUBLE_EQ(first->totalMs, 3 * first->lastMs);
    // The inner timers cover 300 of the outer 370 cycles; the rest is the 50 spent outside them
    // and the reads.
    EXPECT_GT(frame->totalMs, first->totalMs + second->totalMs);
    EXPECT_EQ(profiler.GetCount(3), 0u);
}

TEST_F(ProfilerTest, LongIntervalsKeepAllSixtyFourBits)
{
    profiler.Start(0);
    // Cut to 32 bits, this interval would shrink to 123 cycles.
    const uint64_t longInterval = (uint64_t{5} << 32) + 123; // far beyond 32 bits
    Spend(longInterval);
    profiler.Stop(0);
    EXPECT_EQ(profiler.GetTimer(0)->lastCycles, longInterval);
    EXPECT_DOUBLE_EQ(profiler.GetLastMs(0), static_cast<double>(longInterval) * 1000.0 / cps);

    profiler.Start(1);
    // One second's worth of cycles has to come out as 1000 ms.
    Spend(static_cast<uint64_t>(cps));
    profiler.Stop(1);
    EXPECT_NEAR(profiler.GetLastMs(1), 1000.0, 1e-6);
}

TEST_F(ProfilerTest, ResetKeepsTheStartAndStopWithoutStartCountsFromZero)
{
    profiler.Start(0);
    Spend(10);
    profiler.Stop(0);
    profiler.Start(0);
    Spend(70);
    // Reset falls inside a running interval. It clears the count and the total but not the start,
    // so the Stop that follows still measures the 70 cycles.
    profiler.Reset(0);
    EXPECT_EQ(profiler.GetCount(0), 0u);
    EXPECT_EQ(profiler.GetTimer(0)->totalCycles, 0u);
    profiler.Stop(0);
    EXPECT_EQ(profiler.GetTimer(0)->lastCycles, 70u);
    EXPECT_EQ(profiler.GetCount(0), 1u);

    // A fresh record measures from counter value 0.
    const uint64_t now = g_cycles + kReadCost;
    // This timer was never started, so its start is 0 and the interval is the whole counter less
    // one read. The expected value is worked out beforehand, because Stop itself moves the clock.
    profiler.Stop(3);
    EXPECT_EQ(profiler.GetTimer(3)->lastCycles, now - kReadCost);
}

TEST_F(ProfilerTest, TimersBeyondTheTableGrowItZeroed)
{
    // Index 7 in a table of four makes it eight long, and the skipped entries 4 to 6 must not hold
    // leftovers.
    profiler.Start(7);
    EXPECT_EQ(profiler.GetTimerCount(), 8);
    for (int i = 4; i < 7; ++i) {
        const HvProfilerTimer* t = profiler.GetTimer(i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->start, 0u);
        EXPECT_EQ(t->count, 0u);
        EXPECT_EQ(t->totalCycles, 0u);
        EXPECT_EQ(t->totalMs, 0.0);
    }
    Spend(40);
    profiler.Stop(7);
    EXPECT_EQ(profiler.GetTimer(7)->lastCycles, 40u);
    // Asking for a timer beyond the table gives null and does not enlarge it; the count is still 8
    // at the end.
    EXPECT_EQ(profiler.GetTimer(8), nullptr);
    // Negative indices are ignored.
    profiler.Start(-1);
    profiler.Stop(-1);
    profiler.Reset(-1);
    EXPECT_EQ(profiler.GetTimerCount(), 8);
}

// Without Init no cycle rate is known. The time then stays 0, but the interval is counted all the
// same.
TEST(Profiler, UninitialisedStopDoesNotDivideByZero)
{
    HvProfiler profiler{HvProfiler::ClockSource{FakeCycles, FakeCounter, FakeFrequency}};
    profiler.Start(0);
    profiler.Stop(0);
    EXPECT_EQ(profiler.GetLastMs(0), 0.0);
    EXPECT_EQ(profiler.GetCount(0), 1u);
}

TEST(Profiler, HostClockCalibratesToAPlausibleRate)
{
    HvProfiler profiler;
    profiler.Init(2);
    // Only a loose lower bound, since the real rate depends on the machine.
    EXPECT_GT(profiler.GetCyclesPerSecond(), 1e6);
    profiler.Start(0);
    profiler.Stop(0);
    EXPECT_EQ(profiler.GetCount(0), 1u);
}

} // namespace
