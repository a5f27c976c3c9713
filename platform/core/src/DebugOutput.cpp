#include "core/DebugOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

core::DebugOutputSink g_sink = nullptr;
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

} // namespace core
