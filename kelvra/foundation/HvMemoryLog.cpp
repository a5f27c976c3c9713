/*
 * Keeps the on/off switch and the lazily opened stream of the memory log; WriteLine tests the
 * switch before it touches the stream, because Get itself opens the file regardless.
 */
#include "foundation/HvMemoryLog.h"

#include "core/PathMapper.h"

#include "core/MemoryStatus.h"

#include <fstream>
#include <locale>

namespace {

bool g_memoryLogOn = false;

} // namespace

bool HvMemoryLog::IsOn()
{
    return g_memoryLogOn;
}

void HvMemoryLog::SetOn(bool on)
{
    g_memoryLogOn = on;
}

std::ostream& HvMemoryLog::Get()
{
    // Opened on first use and closed with the program's static objects.
    static std::ofstream log = [] {
        std::ofstream f(core::HostPathForWrite("memory.log"), std::ios::out | std::ios::trunc);
        // The classic locale keeps digit grouping out of the byte counts, whatever the global
        // locale is.
        f.imbue(std::locale::classic());
        return f;
    }();
    return log;
}

uint64_t HvMemoryLog::UsedVirtualMemory()
{
    return core::UsedVirtualBytes();
}

void HvMemoryLog::WriteLine(const char* label)
{
    if (!g_memoryLogOn) return;
    std::ostream& log = Get();
    log << (label ? label : "") << " = " << UsedVirtualMemory() << std::endl;
}
