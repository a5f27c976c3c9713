/*
 * Drives the clock from a hand-set timer, so that every step and sum can be stated exactly. A test
 * moves g_now, Update turns the difference since the last reading into a game step and a real
 * step, and the public fields show the result. The stream tests save one clock and load into
 * another on the same timer. The last test instead uses the published instance and has to release
 * it.
 */
#include "framework/HvClock.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/HvGameMessage.h"
#include "FrameworkTestEnv.h"

namespace {

// Shared by every clock built on FakeTimer: moving it moves time for all of them, and a clock that
// was not updated takes in the whole gap at its next Update.
uint32_t g_now = 0;
uint32_t FakeTimer()
{
    return g_now;
}

class HvClockTest : public ::testing::Test {
protected:
    HvClockTest()
    {
        // The member clock is built before this body, when g_now still holds what the previous
        // test left, so Restart is needed to base it on 1000.
        g_now = 1000;
        clock.Restart();
    }
    void Frame(uint32_t ms)
    {
        g_now += ms;
        clock.Update();
    }
    HvClock clock{&FakeTimer};
};

TEST_F(HvClockTest, StepsAreRoundedScaledAndCapped)
{
    struct Row {
        float scale;
        uint32_t elapsed;
        uint32_t gameStep;
        uint32_t realStep;
    } rows[] = {
        {1.0f, 16, 16, 16},  {1.0f, 250, 100, 100}, {2.0f, 250, 500, 100}, {0.5f, 33, 17, 33},
        {0.5f, 1, 1, 1},     {0.25f, 1, 0, 1},      {1.0f, 0, 0, 0},       {4.0f, 10, 40, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "scale " << r.scale << " elapsed " << r.elapsed);
        // Restart clears the sums, so after a single frame each total must equal that frame's
        // step.
        clock.Restart();
        clock.SetTimeScale(r.scale);
        Frame(r.elapsed);
        EXPECT_EQ(clock.gameStepMs, r.gameStep);
        EXPECT_EQ(clock.gameTimeMs, r.gameStep);
        EXPECT_EQ(clock.realStepMs, r.realStep);
        EXPECT_EQ(clock.realTimeMs, r.realStep);
        EXPECT_NEAR(clock.frameTime, r.gameStep * 0.001f, 1e-6f);
        EXPECT_NEAR(clock.gameTime, r.gameStep * 0.001f, 1e-6f);
        EXPECT_NEAR(clock.realFrameTime, r.realStep * 0.001f, 1e-6f);
    }
}

TEST_F(HvClockTest, TimerWrapGivesANormalElapsedTime)
{
    g_now = 0xFFFFFFF0u;
    clock.Restart();
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, and the unsigned difference of the two readings is still
    // 0x20, or 32 ms.
    Frame(0x20);
    EXPECT_EQ(g_now, 0x10u);
    EXPECT_EQ(clock.gameStepMs, 32u);
    EXPECT_EQ(clock.realStepMs, 32u);
}

TEST_F(HvClockTest, PauseStopsGameTimeButNotRealTime)
{
    Frame(20);
    const float unpaused = clock.unpausedTime;
    clock.SetFlag1();
    Frame(30);
    EXPECT_EQ(clock.gameStepMs, 0u);
    EXPECT_EQ(clock.frameTime, 0.0f);
    EXPECT_EQ(clock.gameTimeMs, 20u);
    EXPECT_EQ(clock.realTimeMs, 50u);
    EXPECT_EQ(clock.unpausedTime, unpaused);
    EXPECT_FALSE(clock.HasFlag1()) << "the clock's own flag bits are untouched";

    clock.SetFlag1(); // a second pause changes nothing
    Frame(10);
    clock.ClearFlag1();
    EXPECT_FALSE(clock.paused);
    // The pause began at reading 1020 and ended at 1060. Had the second SetFlag1 moved the start,
    // the total would be only 10.
    EXPECT_EQ(clock.pausedTotalMs, 40u) << "from the first pause to the resume, by the last update's readings";
    Frame(10);
    EXPECT_EQ(clock.gameTimeMs, 30u);
    EXPECT_NEAR(clock.unpausedTime, unpaused + 0.010f, 1e-5f);
}

TEST_F(HvClockTest, FlagOneOfTheManagerTreePausesTheClock)
{
    FrameworkTestEnv env;
    env.router->AddChild(&clock);
    // The router hands the flag down to its children, and the clock takes it as a pause.
    env.router->SetFlag1();
    EXPECT_TRUE(clock.paused);
    Frame(50);
    EXPECT_EQ(clock.gameTimeMs, 0u);
    env.router->ClearFlag1();
    EXPECT_FALSE(clock.paused);
    clock.Reset(true);
    EXPECT_EQ(clock.realTimeMs, 0u);
    EXPECT_EQ(clock.timeScale, 1.0f);
}

TEST_F(HvClockTest, StreamFormIsFortyNineBytesInFieldOrder)
{
    clock.gameStepMs = 1;
    clock.gameTimeMs = 0x0200;
    clock.realTimeMs = 3;
    clock.realStepMs = 4;
    clock.nowMs = 5;
    clock.pauseStartMs = 6;
    clock.frameTime = 1.0f;
    clock.gameTime = 2.0f;
    clock.realTime = 0.5f;
    clock.realFrameTime = -1.0f;
    clock.unpausedTime = 4.0f;
    clock.timeScale = 1.0f;
    clock.paused = true;
    // These last two are not streamed: twelve 4-byte fields and one byte for paused make the 49
    // bytes.
    clock.lastTimeMs = 77;
    clock.pausedTotalMs = 88;
    const std::vector<uint8_t> fixture = {
        0x01, 0x00, 0x00, 0x00, // gameStepMs
        0x00, 0x02, 0x00, 0x00, // gameTimeMs
        0x03, 0x00, 0x00, 0x00, // realTimeMs
        0x04, 0x00, 0x00, 0x00, // realStepMs
        0x05, 0x00, 0x00, 0x00, // nowMs
        0x06, 0x00, 0x00, 0x00, // pauseStartMs
        0x00, 0x00, 0x80, 0x3F, // frameTime 1.0
        0x00, 0x00, 0x00, 0x40, // gameTime 2.0
        0x00, 0x00, 0x00, 0x3F, // realTime 0.5
        0x00, 0x00, 0x80, 0xBF, // realFrameTime -1.0
        0x00, 0x00, 0x80, 0x40, // unpausedTime 4.0
        0x00, 0x00, 0x80, 0x3F, // timeScale 1.0
        0x01,                   // paused
    };
    std::ostringstream out;
    clock.Write(out);
    EXPECT_EQ(out.str(), std::string(fixture.begin(), fixture.end()));
    EXPECT_EQ(out.str().size(), HvClock::kStreamSize);

    // Read re-bases on the present timer: the sums go on, the pause start moves.
    g_now = 1000;
    HvClock loaded(&FakeTimer);
    std::istringstream in(out.str());
    loaded.Read(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(loaded.gameTimeMs, 0x200u);
    EXPECT_EQ(loaded.realTimeMs, 3u);
    EXPECT_EQ(loaded.nowMs, 1000u);
    EXPECT_EQ(loaded.lastTimeMs, 1000u);
    EXPECT_TRUE(loaded.paused);
    // The saved pause had lasted 1 ms less than nothing (start 6, now 5), and that distance is
    // kept: 1000 - 5 is added to 6, giving 1001.
    EXPECT_EQ(loaded.pauseStartMs, 6u + (1000u - 5u));
    // The total is rebuilt as the present reading minus the unpaused time, 1000 - 4000, so that
    // unpaused time carries on from 4.0 s.
    EXPECT_EQ(loaded.pausedTotalMs, 1000u - 4000u) << "wraps like every millisecond sum";
    loaded.ClearFlag1();
    g_now = 1100;
    loaded.Update();
    EXPECT_EQ(loaded.gameTimeMs, 0x200u + 100u);
    // Resuming adds 1000 - 1001 to the total, making it -3001. At reading 1100 the unpaused time
    // is then 1100 + 3001 = 4101 ms.
    EXPECT_NEAR(loaded.unpausedTime, 4.0f + 0.1f + 0.001f, 1e-4f) << "the saved pause start lay 1 ms past the save";
}

TEST_F(HvClockTest, ShortOrDamagedStreamLeavesTheClockAsItWas)
{
    Frame(40);
    std::ostringstream out;
    clock.Write(out);
    std::string bytes = out.str();
    // Cuts off the paused byte, so every field before it is complete. Storing fields as they
    // arrive would leave 40 in realTimeMs instead of 10.
    bytes.pop_back();
    HvClock other(&FakeTimer);
    Frame(10);
    other.Update();
    std::istringstream in(bytes);
    other.Read(in);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(other.realTimeMs, 10u);

    // A wild saved scale and unpaused time do not break the arithmetic.
    HvClock wild(&FakeTimer);
    wild.SetTimeScale(1e30f);
    wild.unpausedTime = -1e30f;
    std::ostringstream wildOut;
    wild.Write(wildOut);
    std::istringstream wildIn(wildOut.str());
    wild.Read(wildIn);
    Frame(5);
    wild.Update();
    // 5 ms at a scale of 1e30 does not fit 32 bits, and converting such a float directly is
    // undefined in C++; the step must stop at the largest value.
    EXPECT_EQ(wild.gameStepMs, 0xFFFFFFFFu);
}

TEST(HvClock, GetInstancePublishesTheClockForTimeStamps)
{
    // Holds only if no earlier test left a clock published; the Release below keeps that true for
    // later ones.
    EXPECT_EQ(HvClock::Existing(), nullptr);
    HvClock* clock = HvClock::GetInstance();
    EXPECT_EQ(HvClock::GetInstance(), clock);
    EXPECT_EQ(HvClock::Existing(), clock);
    EXPECT_STREQ(clock->GetName(), "Clock");
    EXPECT_EQ(clock->GetTypeId(), 50);
    EXPECT_EQ(clock->Initialize(), 0);
    clock->Release();
    EXPECT_EQ(HvClock::Existing(), nullptr);
}

} // namespace
