// HvRunnable: the life-cycle state machine of every manager and simulated object.
//
// The state word's high part (state & 0xFFF0) is the run state: 0x00 created,
// 0x20 running, 0x30 stopped, 0x40 shut down (the whole word is then exactly
// 0x40). Its low bits are flags: bit 0 (flag 1) is the pause flag, bit 1 (flag 2)
// is kept and forwarded the same way; bits 2 and 3 are never set.
// Every operation that writes the word first copies it to previousState, also
// when the value does not change; Start, SetFlag1 and SetFlag2 do nothing (and
// copy nothing) after Shutdown. Stop still writes 0x30 after Shutdown.
#pragma once

#include <cstdint>

class HvRunnable {
public:
    static constexpr uint16_t kRunStateMask = 0xFFF0;
    static constexpr uint16_t kCreated = 0x00;
    static constexpr uint16_t kRunning = 0x20;
    static constexpr uint16_t kStopped = 0x30;
    static constexpr uint16_t kShutDown = 0x40;
    static constexpr uint16_t kFlag1 = 0x1;
    static constexpr uint16_t kFlag2 = 0x2;

    HvRunnable() = default;
    virtual ~HvRunnable();

    virtual void Update() = 0;
    virtual void Start();
    virtual void Stop();
    virtual bool IsRunning() const;
    virtual void SetFlag2();
    virtual void ClearFlag2();
    virtual bool HasFlag2() const;
    virtual void SetFlag1();
    virtual void ClearFlag1();
    virtual bool HasFlag1() const;
    virtual void Reset(bool arg);
    virtual void Shutdown();
    virtual bool IsShutDown() const;
    virtual uint16_t GetState() const;
    virtual const char* GetName() const;

    uint16_t GetPreviousState() const { return previousState_; }

    // Duration of the last Update in milliseconds, kept by the game manager
    // while its statistics display is on.
    double lastUpdateTime = 0.0;

private:
    void SetState(uint16_t state)
    {
        previousState_ = state_;
        state_ = state;
    }

    uint16_t state_ = 0;
    uint16_t previousState_ = 0;
};
