/*
 * Logs null-key messages at once; without a global log, drops them.
 */
#include "foundation/HvHashtable.h"

#include "foundation/HvLog.h"

void HvHashtableLog::NullKey(const char* text)
{
    if (HvLog* log = HvLog::Get()) {
        *log << text;
        log->Flush();
    }
}
