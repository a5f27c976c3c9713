/*
 * Sends debug text to an installed sink or, without one, to standard error, and holds the switch
 * that gates trace text. DebugTrace asks the switch and then goes through OutputDebugStringA, so
 * both kinds of text share one outlet. The switch comes from the environment at its first use
 * unless SetDebugTrace set it earlier.
 */
#include "core/DebugOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

core::DebugOutputSink g_sink = nullptr;

// -1 until the environment is read, then 0 or 1.
std::atomic<int> g_trace{-1};

int TraceFromEnvironment()
{
    const char* v = std::getenv("CORVANE_DEBUG_TRACE");
    // Unset, empty and exactly "0" mean off; other text, "00" included, means on.
    return v && *v && std::strcmp(v, "0") != 0 ? 1 : 0;
}
void* g_sinkContext = nullptr;

void WriteAll(int fd, const char* text, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, text, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text += w;
        n -= size_t(w);
    }
}

} // namespace

void OutputDebugStringA(const char* text)
{
    if (!text) return;
    if (g_sink) {
        g_sink(text, g_sinkContext);
        return;
    }
    // Unbuffered, so that a text reaches the terminal even if the process dies next.
    WriteAll(STDERR_FILENO, text, std::strlen(text));
}

BOOL IsDebuggerPresent()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return FALSE;
    char line[256];
    BOOL traced = FALSE;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // The kernel reports 0 here while no process traces this one.
            traced = std::strtol(line + 10, nullptr, 10) != 0 ? TRUE : FALSE;
            break;
        }
    }
    std::fclose(f);
    return traced;
}

namespace core {

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink, void* context)
{
    DebugOutputSink previous = g_sink;
    g_sink = sink;
    g_sinkContext = context;
    return previous;
}

bool DebugTraceOn()
{
    int on = g_trace.load(std::memory_order_relaxed);
    if (on < 0) {
        int unknown = -1;
        on = TraceFromEnvironment();
        // When another thread stored a value first, the exchange fails and puts that value into
        // unknown, so a SetDebugTrace made meanwhile wins over the environment.
        if (!g_trace.compare_exchange_strong(unknown, on, std::memory_order_relaxed)) on = unknown;
    }
    return on == 1;
}

void SetDebugTrace(bool on) { g_trace.store(on ? 1 : 0, std::memory_order_relaxed); }

void DebugTrace(const char* text)
{
    if (DebugTraceOn()) OutputDebugStringA(text);
}

} // namespace core
