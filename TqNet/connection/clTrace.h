// The connection layer's trace hook and millisecond clocks.
//
// clDebugTrace receives the layer's diagnostic texts; they are discarded
// unless an owner installs a sink. clWarnTrace carries the lines about input
// the layer refused or dropped (caps, malformed frames): they go to the sink
// when one is installed and to the debugger output otherwise.
// clNowMs is the clock of every keep-alive and time-out rule: monotonic
// milliseconds, replaceable by a test clock. clInitTimer and clGetTimeMs are
// the layer's own millisecond counter since its first use.
#pragma once

#include <cstdint>

using clTraceSink = void (*)(const char* text, void* context);
// Installs a sink (null restores discarding) and returns the previous one.
clTraceSink clSetTraceSink(clTraceSink sink, void* context);

[[gnu::format(printf, 1, 2)]] void clDebugTrace(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void clWarnTrace(const char* format, ...);

using clClockSource = int64_t (*)(void* context);
// Replaces the rule clock (null restores the monotonic clock). Not for use
// while connections are pumped on other threads.
void clSetClockSource(clClockSource source, void* context);
int64_t clNowMs();

bool clInitTimer();
int32_t clGetTimeMs();
