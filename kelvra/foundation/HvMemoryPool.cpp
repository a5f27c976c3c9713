/*
 * Holds the pool's log messages outside the template, so HvMemoryPool.h needs neither log header.
 */
#include "foundation/HvMemoryPool.h"

#include <string>

#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"

void HvMemoryPoolLog::Growth(const HvString& name, int32_t blockCount)
{
    // Tested here as well as in WriteLine, to spare building the label when the log is off.
    if (!HvMemoryLog::IsOn()) return;
    std::string label = "HvMemoryPool::ExtendPool ";
    label += name.CStr();
    label += " to ";
    label += std::to_string(blockCount);
    HvMemoryLog::WriteLine(label.c_str());
}

void HvMemoryPoolLog::FreeElementReleased(const HvString& name)
{
    if (HvLog* log = HvLog::Get()) {
        *log << "HvMemoryPool::Release() called with a free element of " << name << '\n';
        log->Flush();
    }
}
