// Captures what the global debug log flushes while it lives, for tests that
// check log lines. Creates the global log when none exists and removes it
// again; echo to standard error is off meanwhile.
#pragma once

#include <cstddef>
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

    // A capture that lives for a whole process (a fuzz target's environment)
    // must not grow with it: past this many bytes the oldest half is dropped.
    static constexpr size_t kMaxText = size_t(4) << 20;

private:
    static void Append(const char* text)
    {
        std::string& t = Text();
        t += text;
        if (t.size() > kMaxText) t.erase(0, t.size() - kMaxText / 2);
    }
    bool ownsLog_;
};
