// Captures what the global debug log flushes while it lives, for tests that
// check log lines. Creates the global log when none exists and removes it
// again; echo to standard error is off meanwhile.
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
        if (HvLog* log = HvLog::Get()) {
            log->SetCallback(nullptr);
            log->SetEcho(true);
        }
        if (ownsLog_) HvLog::DestroyGlobal();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::string& Text()
    {
        static std::string text;
        return text;
    }

private:
    static void Append(const char* text) { Text() += text; }
    bool ownsLog_;
};
