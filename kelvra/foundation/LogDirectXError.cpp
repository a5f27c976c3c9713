#include "foundation/LogDirectXError.h"

#include "foundation/HvLog.h"

#include <cstdio>

bool LogDirectXError(const char* text, HRESULT error)
{
    if (HvLog* log = HvLog::Get()) {
        char code[24];
        std::snprintf(code, sizeof code, "error 0x%08X", static_cast<unsigned>(error));
        *log << (text ? text : "") << code << "\n";
        log->Flush();
    }
    return false;
}
