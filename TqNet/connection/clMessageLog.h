// clMessageLog: the diagnostic log of service traffic.
//
// One line per traced text or message, with a UTC time stamp, written to a
// file (reopened in append mode every 600 seconds and after a failed write)
// and optionally echoed to standard output; calls below the level threshold
// write nothing. An optional filter lets only the listed message numbers
// through. Passwords are written as asterisks of the same length, and the
// payloads of account requests are left out. Nothing creates a log unless an
// owner attaches one.
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clDataList.h"
#include "connection/clMessage.h"

#include <cstdint>
#include <cstdio>
#include <set>

class clMessageLog : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clMessageLog();
    clMessageLog(const char* fileName, int32_t level, int32_t openMode);
    clMessageLog(const char* fileName, int32_t level, int32_t openMode, const char* filter);
    ~clMessageLog();
    clMessageLog(const clMessageLog&) = delete;
    clMessageLog& operator=(const clMessageLog&) = delete;

    bool LogText(int32_t level, const char* name, const char* defaultName, const char* tag, const char* detail);
    bool LogMessage(int32_t level, const char* name, const char* defaultName, const char* tag,
                    const clMessage& message);
    bool LogRaw(int32_t level, const char* name, const char* defaultName, const char* tag, uint32_t number,
                uint8_t peerKind, int32_t ignored, const clDataList& payload);

    // The log's own keyword tables (wider than the wire layer's): the name,
    // or the unsigned decimal text of the number.
    static void ServiceName(uint32_t number, char* out);
    static void LobbyName(uint32_t number, char* out);
    // The service-message text of a number and payload, passwords masked.
    static void MessageText(uint32_t number, const clDataList& payload, ExtAlloc::string& out);

    char m_fileName[256] = {};
    std::set<uint32_t, std::less<uint32_t>, ExtAlloc::Allocator<uint32_t>> m_filter;
    int64_t m_nextReopen = 0;
    int32_t m_level = 0;
    bool m_echo = true;
    int32_t m_openMode = 0;
    FILE* m_file = nullptr;

private:
    bool Passes(uint32_t number) const { return m_filter.empty() || m_filter.count(number) != 0; }
    void Reopen(int32_t mode);
    void Write(const ExtAlloc::string& line);
    const char* NameOr(const char* name, const char* defaultName) const;
};
