/*
 * Turns readings of a millisecond timer into a game clock and a real clock. Update takes the time
 * since the previous reading, derives one step for each clock, adds the steps to integer sums and
 * computes the float seconds from those sums, so rounding errors do not pile up. Pausing and
 * resuming use the reading Update left in nowMs rather than the timer itself. Restart sets the
 * common starting state for construction, Initialize, Reset and a change of timer.
 */
#include "framework/HvClock.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvStreamIO.h"
#include "time/Time.h"

namespace {
HvClock* g_clock = nullptr;
constexpr float kMsToSeconds = 0.001f;

// Float to u32, truncating toward zero; NaN and negatives give 0, values past
// the range the largest u32 (a damaged save or a wild scale must not be UB).
uint32_t ToU32(double v)
{
    // Written as a negated test because a comparison with NaN is false, which sends NaN down this
    // path too.
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

// Truncates toward zero and keeps the low 32 bits, as unsigned millisecond
// arithmetic wraps; NaN gives 0.
uint32_t ToU32Wrapping(double v)
{
    if (std::isnan(v)) return 0;
    // The clamps keep the value inside the int64 range, where the cast below is defined. A result
    // of -7000 then wraps to 4294960296.
    if (v > 9.0e18) v = 9.0e18;
    if (v < -9.0e18) v = -9.0e18;
    return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(v)));
}

uint32_t SystemTimer()
{
    return timeGetTime();
}
} // namespace

HvClock* HvClock::GetInstance()
{
    if (!g_clock) g_clock = new HvClock;
    return g_clock;
}

HvClock* HvClock::Existing()
{
    return g_clock;
}

HvClock::HvClock(Timer timer) : timer_(timer ? timer : &SystemTimer)
{
    // The platform timer resolves single milliseconds; it is the smallest period
    // timeBeginPeriod accepts.
    timerPeriod = 1;
    Restart();
}

void HvClock::SetTimer(Timer timer)
{
    timer_ = timer ? timer : &SystemTimer;
    Restart();
}

HvClock::~HvClock()
{
    if (g_clock == this) g_clock = nullptr;
}

uint32_t HvClock::ReadTimer() const
{
    // The finer timer period is asked for only around the read; each begin needs an end with the
    // same value.
    timeBeginPeriod(timerPeriod);
    const uint32_t t = timer_();
    timeEndPeriod(timerPeriod);
    return t;
}

void HvClock::Restart()
{
    // Both readings start equal, so the first Update measures only the time since this call.
    lastTimeMs = nowMs = ReadTimer();
    gameStepMs = gameTimeMs = realTimeMs = realStepMs = pauseStartMs = pausedTotalMs = 0;
    frameTime = gameTime = realTime = realFrameTime = unpausedTime = 0.0f;
    timeScale = 1.0f;
    paused = false;
}

void HvClock::Update()
{
    nowMs = ReadTimer();
    // Unsigned subtraction survives the wrap: from 0xFFFFFFFB to 5 gives 10 ms.
    const uint32_t elapsed = nowMs - lastTimeMs;
    if (paused) {
        gameStepMs = 0;
    } else {
        // Adding 0.5 before truncation rounds to the nearest millisecond: 17 ms at scale 0.5 gives
        // 9.
        gameStepMs = ToU32(static_cast<double>(elapsed) * timeScale + 0.5);
        // This time is neither scaled nor capped, and it counts from the timer's own zero, not
        // from Restart.
        unpausedTime = static_cast<float>(nowMs - pausedTotalMs) * kMsToSeconds;
    }
    // A 250 ms hitch at scale 1 becomes 100 ms, while at scale 2 the full 500 ms is kept.
    if (gameStepMs > kMaxStepMs && timeScale < 1.01f) gameStepMs = kMaxStepMs;
    gameTimeMs += gameStepMs;
    const float previousGameTime = gameTime;
    gameTime = static_cast<float>(gameTimeMs) * kMsToSeconds;
    // Taken as a difference of the float times, so it agrees with the change callers see in
    // gameTime.
    frameTime = gameTime - previousGameTime;

    realStepMs = elapsed > kMaxStepMs ? kMaxStepMs : elapsed;
    realTimeMs += realStepMs;
    lastTimeMs = nowMs;
    const float previousRealTime = realTime;
    realTime = static_cast<float>(realTimeMs) * kMsToSeconds;
    realFrameTime = realTime - previousRealTime;
}

int32_t HvClock::Initialize()
{
    Restart();
    return 0;
}

void HvClock::SetFlag1()
{
    if (paused) return;
    paused = true;
    pauseStartMs = nowMs;
}

void HvClock::ClearFlag1()
{
    if (!paused) return;
    // A pause from 1000 to 4000 adds 3000, so unpausedTime carries on from its value at the pause.
    pausedTotalMs += nowMs - pauseStartMs;
    paused = false;
}

void HvClock::Reset(bool)
{
    Restart();
}

int32_t HvClock::RegisterHandlers()
{
    return RegisterManagerHooks();
}

void HvClock::Write(std::ostream& out) const
{
    WriteLE(out, gameStepMs);
    WriteLE(out, gameTimeMs);
    WriteLE(out, realTimeMs);
    WriteLE(out, realStepMs);
    WriteLE(out, nowMs);
    WriteLE(out, pauseStartMs);
    WriteLE(out, frameTime);
    WriteLE(out, gameTime);
    WriteLE(out, realTime);
    WriteLE(out, realFrameTime);
    WriteLE(out, unpausedTime);
    WriteLE(out, timeScale);
    WriteLE<uint8_t>(out, paused ? 1 : 0);
}

void HvClock::Read(std::istream& in)
{
    uint32_t u[6] = {};
    float f[6] = {};
    uint8_t p = 0;
    bool ok = true;
    // After the first failed field the rest are skipped, and no member has been touched yet.
    for (auto& v : u) ok = ok && ReadLE(in, v);
    for (auto& v : f) ok = ok && ReadLE(in, v);
    ok = ok && ReadLE(in, p);
    if (!ok) return;

    gameStepMs = u[0];
    gameTimeMs = u[1];
    realTimeMs = u[2];
    realStepMs = u[3];
    const uint32_t savedNowMs = u[4];
    pauseStartMs = u[5];
    frameTime = f[0];
    gameTime = f[1];
    realTime = f[2];
    realFrameTime = f[3];
    unpausedTime = f[4];
    timeScale = f[5];
    paused = p != 0;

    const uint32_t present = timer_();
    lastTimeMs = nowMs = present;
    // The paused total is not in the stream, so it is chosen to make the present reading minus it
    // equal the saved unpausedTime. With a reading of 5000 and 12 s saved it is -7000, wrapped.
    pausedTotalMs = ToU32Wrapping(static_cast<double>(present) - static_cast<double>(unpausedTime) * 1000.0);
    if (paused) pauseStartMs += present - savedNowMs;
}
