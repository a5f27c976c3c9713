// HvMemoryLog: the memory log "memory.log", written only with "memdump".
//
// Program entry switches the log on (SetOn) when its command line holds the
// token memdump; writers test IsOn() first, then write one line to Get() ending
// with std::endl. Get() opens "memory.log" in the working folder (truncating) on
// its first call and keeps it open until the program ends, so without memdump
// no file is created. Each line ends with " = " and the virtual address space
// in use in bytes (UsedVirtualMemory); WriteLine writes such a line whole.
// Main thread only, like the debug log.
#pragma once

#include <cstdint>
#include <ostream>

class HvMemoryLog {
public:
    static bool IsOn();
    static void SetOn(bool on);

    // The memory log stream, created on the first call.
    static std::ostream& Get();

    // Total virtual minus available virtual memory of the process, in bytes.
    static uint64_t UsedVirtualMemory();

    // When the log is on: "<label> = <UsedVirtualMemory>" and an end of line.
    static void WriteLine(const char* label);
};
