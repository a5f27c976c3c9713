// The crash report: a plain-text "Crash.log" written when a fault escapes the
// main thread.
//
// Program entry runs the game inside TryExcept (crash/StructuredException.h)
// with a filter that returns WriteExceptionReport(pointers, "Main Thread",
// "Crash.log"). The report names the exception, the faulting module, the time,
// the machine, the registers, the code bytes at the instruction pointer, the
// stack (module, function, file and line where the debug information says) and
// the loaded modules, and the function returns EXCEPTION_CONTINUE_SEARCH so the
// system's own handling follows.
//
// Rules:
// - At most one report per process; later calls write nothing.
// - It runs inside the signal handler: only stack buffers and system calls.
//   Symbolisation needs the heap, so it runs in a forked child with a time
//   limit; when that child fails the trace is written again from the unwinder
//   alone (function names, no lines).
// - The file is fileName beside the executable (fileName replaces the file
//   name of the executable's path); a fileName holding a '/' is a host path
//   used as it stands.
// - A missing piece never stops the report; each has its fallback text.
#pragma once

#include "core/Types.h"
#include "crash/StructuredException.h"

#include <cstddef>

LONG WriteExceptionReport(EXCEPTION_POINTERS* pointers, const char* threadLabel, const char* fileName);

// "an Access Violation", ..., "Unknown exception type" for a code not named.
const char* GetExceptionName(DWORD code);

// The report's path: executablePath with its file-name part replaced by
// fileName (fileName as it stands when it holds a '/'). False when it does
// not fit in size bytes.
bool ExceptionReportPath(const char* executablePath, const char* fileName, char* out, size_t size);
