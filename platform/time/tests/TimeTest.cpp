#include "time/Time.h"

#include <gtest/gtest.h>

TEST(Time, ClocksAreMonotonicAndAgree)
{
    LARGE_INTEGER freq{}, c0{}, c1{};
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    EXPECT_EQ(freq.QuadPart, 1000000000);
    ASSERT_TRUE(QueryPerformanceCounter(&c0));
    DWORD t0 = timeGetTime();
    uint64_t tsc0 = ReadTimeStampCounter();
    Sleep(20);
    DWORD t1 = timeGetTime();
    ASSERT_TRUE(QueryPerformanceCounter(&c1));
    uint64_t tsc1 = ReadTimeStampCounter();

    // Sleep waits at least what it was asked; only lower bounds are timing-safe.
    EXPECT_GE(DWORD(t1 - t0), 20u);
    EXPECT_GE(c1.QuadPart - c0.QuadPart, 20 * 1000000LL);
    EXPECT_GT(tsc1, tsc0);
    // Both millisecond clocks read the same source.
    DWORD tick = GetTickCount();
    EXPECT_LE(DWORD(timeGetTime() - tick), 1000u);
}

TEST(Time, NullCounterArgumentsAreRefused)
{
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

TEST(Time, PeriodRequests)
{
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    Sleep(0); // yields and returns
}
