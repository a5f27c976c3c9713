/*
 * Checks processor identification, speed arithmetic and the elapsed-time pair. The table-driven
 * tests feed fixed numbers to the static functions and give the same result on every machine,
 * while the instance and frame tests run on the real processor and clock. Those two share the
 * process-wide measurement and the single HvCpuInfo, so whichever runs first bears the wait of
 * about a second.
 */
#include "time/CpuInfo.h"
#include "time/Stopwatch.h"
#include "time/Time.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(HvCpuInfo, SnapsSpeedToTheUsualSteps)
{
    // Covers last digits that move down (531 to 530), up (535 to 536) and across a ten (499 to
    // 500), besides those that stay.
    struct Case {
        DWORD measured, reported;
    } cases[] = {{732, 733}, {998, 1000}, {866, 866}, {500, 500}, {531, 530}, {534, 533},
                 {535, 536}, {497, 496}, {499, 500}, {1003, 1003}};
    for (const Case& c : cases) EXPECT_EQ(HvCpuInfo::SnapSpeed(c.measured), c.reported) << c.measured;
}

TEST(HvCpuInfo, ClassifiesByVendorFamilyAndModel)
{
    // Packs the fields where ClassifyType looks for them: eax(5, 2, 1) is 0x1520.
    auto eax = [](DWORD family, DWORD model, DWORD kind) { return (kind << 12) | (family << 8) | (model << 4); };
    // The expected types are indexes into the name table. Intel family 6, model 5, kind 0 appears
    // with both values of noL2, since only that flag separates 13 from 8.
    struct Case {
        const char* vendor;
        DWORD eax;
        bool noL2;
        DWORD type;
    } cases[] = {
        {"AuthenticAMD", eax(5, 0, 0), false, 15}, {"AuthenticAMD", eax(5, 7, 0), false, 16},
        {"AuthenticAMD", eax(5, 8, 0), false, 17}, {"AuthenticAMD", eax(5, 9, 0), false, 18},
        {"AuthenticAMD", eax(6, 2, 0), false, 19}, {"AuthenticAMD", eax(15, 0, 0), false, 20},
        {"AuthenticAMD", eax(4, 0, 0), false, 14}, {"GenuineIntel", eax(4, 0, 0), false, 2},
        {"GenuineIntel", eax(5, 2, 1), false, 4},  {"GenuineIntel", eax(5, 4, 0), false, 5},
        {"GenuineIntel", eax(5, 4, 1), false, 6},  {"GenuineIntel", eax(5, 2, 0), false, 3},
        {"GenuineIntel", eax(6, 1, 0), false, 12},  {"GenuineIntel", eax(6, 3, 0), false, 8},
        {"GenuineIntel", eax(6, 5, 1), false, 9},  {"GenuineIntel", eax(6, 5, 0), true, 13},
        {"GenuineIntel", eax(6, 5, 0), false, 8},  {"GenuineIntel", eax(6, 6, 0), false, 13},
        {"GenuineIntel", eax(6, 7, 0), false, 10}, {"GenuineIntel", eax(6, 8, 0), false, 11},
        {"GenuineIntel", eax(6, 10, 0), false, 12}, {"GenuineIntel", eax(15, 0, 0), false, 12},
        {"CyrixInstead", eax(5, 2, 0), false, 22}, {"CyrixInstead", eax(6, 0, 0), false, 23},
        {"CyrixInstead", eax(4, 4, 0), false, 24}, {"CyrixInstead", eax(5, 4, 0), false, 25},
        {"CyrixInstead", eax(3, 0, 0), false, 21}, {"UnknownVendr", eax(6, 0, 0), false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HvCpuInfo::ClassifyType(c.vendor, c.eax, c.noL2), c.type) << c.vendor << " " << std::hex << c.eax;
}

TEST(HvCpuInfo, NameTableBounds)
{
    EXPECT_STREQ(HvCpuInfo::GetProcessorName(0), "Unknown Processor");
    EXPECT_STREQ(HvCpuInfo::GetProcessorName(13), "Celeron");
    EXPECT_STREQ(HvCpuInfo::GetProcessorName(25), "MediaGX w/ MMX");
    // The table has 26 names, so 25 is the last valid index and 26 the first refused.
    EXPECT_EQ(HvCpuInfo::GetProcessorName(26), nullptr);
    EXPECT_EQ(HvCpuInfo::GetProcessorName(-1), nullptr);
}

TEST(HvCpuInfo, OneInstanceWithAVendorText)
{
    HvCpuInfo& a = HvCpuInfo::GetCpuInfo();
    EXPECT_EQ(&a, &HvCpuInfo::GetCpuInfo());
    // Holds for a vendor read from CPUID and for the placeholder alike, as both have twelve
    // characters.
    EXPECT_EQ(std::strlen(a.vendor), 12u);
    EXPECT_NE(HvCpuInfo::GetProcessorName(int(a.type)), nullptr);
    // The constructor measures a speed only when there is a cycle counter.
    if (a.hasTimeStampCounter) {
        EXPECT_GT(a.speed, 0u);
    }
}

TEST(HvCpuInfo, SpeedIsCyclesPerMicrosecondRoundedThenSnapped)
{
    // Results pass through SnapSpeed too: 1001000 * 998 cycles in 1001 ms are exactly 998,
    // reported as 1000.
    struct Case {
        uint64_t cycles;
        DWORD ms;
        DWORD speed;
    } cases[] = {
        {2400000000ull, 1000, 2400},         {2402400000ull, 1001, 2400},
        {732400000ull, 1000, 733},           {866499999ull, 1000, 866}, // 866.4999 rounds down
        {866500000ull, 1000, 866},           // 866.5 rounds up to 867, snapped to 866
        {1001000ull * 998, 1001, 1000},      {0, 1000, 0},
        {5000000, 0, 0},                     // no time between the edges: nothing measured
    };
    for (const Case& c : cases) EXPECT_EQ(HvCpuInfo::SpeedFromCounts(c.cycles, c.ms), c.speed) << c.cycles;
}

// The game begins the second at start-up and asks once a frame: the answer
// turns true once the second has passed, and the speed is then there.
TEST(HvCpuInfo, SpeedMeasuredAcrossFramesArrives)
{
    HvCpuInfo::BeginSpeedMeasure();
    HvCpuInfo::BeginSpeedMeasure(); // once only
    bool measured = false;
    // 300 sleeps of 16 ms allow at least 4.8 seconds for a measurement of about one. If an earlier
    // test already finished it, the first question is answered true.
    for (int frame = 0; frame < 300 && !(measured = HvCpuInfo::IsSpeedMeasured()); ++frame) Sleep(16);
    ASSERT_TRUE(measured);
    // Whether built here or before, the instance takes its speed from the same finished
    // measurement.
    const HvCpuInfo& info = HvCpuInfo::GetCpuInfo();
    if (info.hasTimeStampCounter) {
        EXPECT_GT(info.speed, 0u);
    }
    // Once ended, the measurement stays ended and the answer stays true.
    EXPECT_TRUE(HvCpuInfo::IsSpeedMeasured());
}

TEST(HvElapsedTime, StartSetsBothWordsAndUpdateMovesNow)
{
    HvElapsedTime t;
    t.Start();
    EXPECT_EQ(t.start, t.now);
    // Kept aside to show that Update leaves the start alone.
    DWORD s = t.start;
    t.Update();
    EXPECT_EQ(t.start, s);
    EXPECT_GE(t.Elapsed(), 0u);
    // A minute leaves ample room for a slow machine.
    EXPECT_LT(t.Elapsed(), 60000u);
}
