// HvNetClock: the two clocks of the transport, replaceable for tests.
// Seconds is the wall clock in seconds (TCP keepalive and time-outs, the
// client's hello timer); Milliseconds is the multimedia timer (ping stamps).
// A test installs its own source and restores the default with null.
#pragma once

#include <cstdint>

namespace HvNetClock {
using SecondsSource = int64_t (*)();
using MillisecondsSource = uint32_t (*)();
int64_t Seconds();
uint32_t Milliseconds();
void SetSecondsSource(SecondsSource source);
void SetMillisecondsSource(MillisecondsSource source);
} // namespace HvNetClock
