/*
 * Keeps run state and flags in one word, with changes going through SetState so that the previous
 * word is saved.
 */
#include "framework/HvRunnable.h"

HvRunnable::~HvRunnable() = default;

void HvRunnable::Start()
{
    if (IsShutDown()) return;
    // The mask keeps the flags and replaces the run state: 0x31 (stopped, flag 1) becomes 0x21.
    SetState(static_cast<uint16_t>((state_ & 0x0F) | kRunning));
}

void HvRunnable::Stop()
{
    SetState(static_cast<uint16_t>((state_ & 0x0F) | kStopped));
}

bool HvRunnable::IsRunning() const
{
    return (state_ & kRunStateMask) == kRunning;
}

void HvRunnable::SetFlag2()
{
    if (IsShutDown()) return;
    SetState(static_cast<uint16_t>(state_ | kFlag2));
}

void HvRunnable::ClearFlag2()
{
    SetState(static_cast<uint16_t>(state_ & ~kFlag2));
}

bool HvRunnable::HasFlag2() const
{
    return (state_ & kFlag2) != 0;
}

void HvRunnable::SetFlag1()
{
    if (IsShutDown()) return;
    SetState(static_cast<uint16_t>(state_ | kFlag1));
}

void HvRunnable::ClearFlag1()
{
    // Needs no shutdown guard: 0x40 has neither flag bit, so clearing leaves it as it is.
    SetState(static_cast<uint16_t>(state_ & ~kFlag1));
}

bool HvRunnable::HasFlag1() const
{
    return (state_ & kFlag1) != 0;
}

void HvRunnable::Reset(bool) {}

void HvRunnable::Shutdown()
{
    SetState(kShutDown);
}

bool HvRunnable::IsShutDown() const
{
    // Compares the whole word, which works because Shutdown drops the flags too.
    return state_ == kShutDown;
}

uint16_t HvRunnable::GetState() const
{
    return state_;
}

const char* HvRunnable::GetName() const
{
    return "HvRunnable";
}
