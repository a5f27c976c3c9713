// The debugger output channel.
//
// OutputDebugStringA hands a text to the debugger. Linux has no such channel:
// the text goes to standard error, where a debugger attached to the process
// shows it as well. A test may install a sink that receives each text instead.
// IsDebuggerPresent is TRUE when a tracer is attached (TracerPid in
// /proc/self/status).
#pragma once

#include "core/Types.h"

void OutputDebugStringA(const char* text);
BOOL IsDebuggerPresent();

namespace core {

using DebugOutputSink = void (*)(const char* text, void* context);
// Installs a sink for OutputDebugStringA (null restores standard error) and
// returns the previous one. Not for use while other threads write.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink, void* context);

// The verbose traces (a line for every network message or list change) are a
// level of their own, off by default: on when the environment sets
// CORVANE_DEBUG_TRACE to anything but "" or "0", or when SetDebugTrace says
// so. A caller tests DebugTraceOn before it builds such a line, so a trace
// that is off costs one load.
bool DebugTraceOn();
void SetDebugTrace(bool on);
// The text to the debugger output when the verbose traces are on.
void DebugTrace(const char* text);

} // namespace core
