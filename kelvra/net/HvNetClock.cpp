/*
 * Each clock call goes through a function pointer kept in a function-local static: an installed
 * source answers, otherwise std::time or timeGetTime does. The static is initialised without other
 * globals, so a source can be set at any point of start-up.
 */
#include "net/HvNetClock.h"

#include <ctime>

#include "time/Time.h"

namespace {
HvNetClock::SecondsSource& SecondsHook()
{
    static HvNetClock::SecondsSource source = nullptr;
    return source;
}
HvNetClock::MillisecondsSource& MillisecondsHook()
{
    static HvNetClock::MillisecondsSource source = nullptr;
    return source;
}
} // namespace

int64_t HvNetClock::Seconds() { return SecondsHook() ? SecondsHook()() : static_cast<int64_t>(std::time(nullptr)); }
uint32_t HvNetClock::Milliseconds() { return MillisecondsHook() ? MillisecondsHook()() : timeGetTime(); }
void HvNetClock::SetSecondsSource(SecondsSource source) { SecondsHook() = source; }
void HvNetClock::SetMillisecondsSource(MillisecondsSource source) { MillisecondsHook() = source; }
