// Captures what the global debug log flushes, for tests that check log lines.
#pragma once

#include <string>

#include "foundation/HvLog.h"

class LogCapture {
public:
    LogCapture()
    {
        Text().clear();
        ownsLog_ = HvLog::Get() == nullptr;
        HvLog* log = ownsLog_ ? HvLog::CreateGlobal() : HvLog::Get();
        log->SetEcho(false);
        log->SetCallback(&Append);
    }
    ~LogCapture()
    {
        if (HvLog* log = HvLog::Get()) log->SetCallback(nullptr);
        if (ownsLog_) HvLog::DestroyGlobal();
    }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }

private:
    static void Append(const char* text) { Text() += text; }
    bool ownsLog_;
};
