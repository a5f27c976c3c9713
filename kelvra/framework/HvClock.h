// HvClock: the game's clock manager (manager id 50, "Clock").
//
// Once per frame Update reads the millisecond timer (the monotonic clock,
// 32 bits, wrapping) and advances two clocks: the game clock, which pauses and
// scales, and the real clock, which does neither. Both add whole-millisecond
// steps, capped at 100 ms (the game step only while the scale is below 1.01),
// and are offered as float seconds. Elapsed time is unsigned 32-bit arithmetic,
// so the timer's wrap is harmless.
//
// Pause follows flag 1 of the manager tree: SetFlag1 pauses game time and
// ClearFlag1 resumes it (both use the reading of the last Update); neither
// touches the runnable's own flag bits. Pausing twice and resuming once resumes.
//
// Stream form, 49 bytes, little-endian: gameStepMs, gameTimeMs, realTimeMs,
// realStepMs, nowMs, pauseStartMs (u32 each), frameTime, gameTime, realTime,
// realFrameTime, unpausedTime, timeScale (f32 each), paused (1 byte). Read
// re-bases the clock on the present timer so that it goes on from the saved
// sums; a short stream sets the failbit and leaves the clock unchanged.
//
// GetInstance makes the single clock and publishes it (Existing); messages take
// their time stamps from it.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"

class HvClock : public HvManager {
public:
    static constexpr uint16_t kTypeId = 50;
    static constexpr uint32_t kMaxStepMs = 100;
    static constexpr uint32_t kStreamSize = 49;

    // The millisecond timer the clock reads.
    using Timer = uint32_t (*)();

    static HvClock* GetInstance();
    // The published clock, or null.
    static HvClock* Existing();

    // A clock on the given timer (the system's millisecond timer by default).
    explicit HvClock(Timer timer = nullptr);
    ~HvClock() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Clock"; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    void Update() override;
    int32_t Initialize() override;
    void SetFlag1() override;
    void ClearFlag1() override;
    void Reset(bool arg) override;
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;

    // Reads the timer and zeroes everything else; scale 1, not paused.
    void Restart();
    // Reads another timer from now on (null: the system's), then restarts, so
    // no step spans the two timers (a fixed-step run drives the game by it).
    void SetTimer(Timer timer);
    void SetTimeScale(float scale) { timeScale = scale; }

    uint32_t lastTimeMs = 0;
    uint32_t gameStepMs = 0;
    uint32_t gameTimeMs = 0;
    uint32_t realTimeMs = 0;
    uint32_t realStepMs = 0;
    uint32_t nowMs = 0;
    uint32_t pauseStartMs = 0;
    uint32_t pausedTotalMs = 0;
    float frameTime = 0.0f;
    float gameTime = 0.0f;
    float realTime = 0.0f;
    float realFrameTime = 0.0f;
    float unpausedTime = 0.0f;
    float timeScale = 1.0f;
    bool paused = false;
    uint32_t timerPeriod = 1;

private:
    uint32_t ReadTimer() const;

    Timer timer_;
};
