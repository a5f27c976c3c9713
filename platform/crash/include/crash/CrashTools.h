// Async-signal-safe tools for writing a crash report from an exception filter.
//
// Everything here except the Symbolizer may run inside a signal handler: no
// heap, no locks, no stdio, only stack buffers and system calls. What needs the
// heap (process facts such as the user name and the time zone) is captured
// beforehand by CaptureProcessFacts, which every frame entry calls.
//
// SafeFormat follows the Windows wsprintf rules the report's lines are written
// with: %[-][0][width][.precision][h|l|ll]{d,i,u,x,X,c,s,p,%}; no floating point;
// a null %s argument prints "(null)"; output is cut at size - 1 and always
// zero-terminated. It returns the length written.
//
// The Symbolizer (libdw) is not signal-safe: run it through RunIsolated, which
// forks a child without the parent's atfork handlers and waits for it, so a
// child stuck on a lock the fault left held ends by its alarm instead of
// hanging the report.
#pragma once

#include "core/Types.h"
#include "crash/StructuredException.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace crash {

[[gnu::format(printf, 3, 4)]] int SafeFormat(char* buffer, size_t size, const char* format, ...);
int SafeVFormat(char* buffer, size_t size, const char* format, va_list args);

// A report file written straight through with write(2).
class ReportFile {
public:
    ReportFile() = default;
    ~ReportFile() { Close(); }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Creates (replacing) the file for writing through to the disk.
    bool Create(const char* path);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    // Each line is formatted into a 4096-byte buffer and written unchanged.
    [[gnu::format(printf, 2, 3)]] void Printf(const char* format, ...);
    void Write(const char* text);
    void Write(const char* data, size_t size);
    int64_t Offset() const;
    // Drops everything after offset (a symbolised part that did not finish).
    void TruncateTo(int64_t offset);
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Copies n bytes from address; false (out untouched past what was read) when
// any of them cannot be read. Never faults.
bool SafeReadMemory(const void* address, void* out, size_t n);

// Facts about the process gathered outside the signal path.
struct ProcessFacts {
    char executablePath[1024]; // "" when unknown
    char userName[128];        // "" when unknown
    DWORD processorCount;
    DWORD processorType;       // the Windows processor type number
    ULONGLONG totalPhysicalBytes;
    DWORD pageSize;
    long utcOffsetSeconds;     // local time minus UTC when captured
};
void CaptureProcessFacts();
const ProcessFacts& Facts();

// Broken-down local time of a Unix time, with the offset captured above.
struct LocalTime {
    int year, month, day, hour, minute, second;
};
LocalTime ToLocalTime(int64_t unixSeconds);
int64_t NowUnixSeconds();

// A mapped file of the process, from /proc/self/maps.
struct ModuleInfo {
    uintptr_t base;    // lowest address mapped from the file
    uintptr_t start;   // the mapping that holds the address asked for
    uintptr_t end;
    uint64_t offset;   // file offset of that mapping
    char path[512];
};
// The module whose mapping holds address; false when none does.
bool FindModule(uintptr_t address, ModuleInfo& out);
// Calls visit for each mapped file once, in address order of its first mapping.
void ForEachModule(void (*visit)(const ModuleInfo& module, void* user), void* user);
// The part after the last '/'.
const char* FileNamePart(const char* path);

// Walks the stack from the context: visit gets each frame's program counter
// and, when the unwinder can name it, the function's (mangled) name and the
// offset into it. Stops after maxFrames or when visit returns false.
void WalkStack(const CONTEXT& context, int maxFrames,
               bool (*visit)(uintptr_t pc, const char* name, uintptr_t offset, void* user),
               void* user);

// Runs fn(user) in a forked child and waits for it. Returns the child's exit
// status, or -1 when the child could not be started, was killed or outlived
// timeoutSeconds.
int RunIsolated(int (*fn)(void* user), void* user, unsigned timeoutSeconds);

// Source-level names of code addresses (libdw). Not async-signal-safe.
class Symbolizer {
public:
    Symbolizer();
    ~Symbolizer();
    Symbolizer(const Symbolizer&) = delete;
    Symbolizer& operator=(const Symbolizer&) = delete;

    struct Frame {
        char module[256];   // path of the module, "" when none
        char symbol[512];   // demangled function name, "" when none
        char file[512];     // source file, "" when there is no line information
        int line;           // 0 when none
    };
    // For a return address (every frame but the first) the call instruction
    // before it is looked up, so the line is the call's.
    bool Resolve(uintptr_t pc, bool isReturnAddress, Frame& out);

    // Whether the file at path carries DWARF line information (a build
    // without -g has none, and then no file or line can be named).
    static bool HasLineInfo(const char* path);

private:
    struct Session;
    Session* session_;
};

} // namespace crash
