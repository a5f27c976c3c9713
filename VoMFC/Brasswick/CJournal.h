// CJournal: the client's logging settings. A process-wide default setting
// (file name, displayed severity, option bits, compact flag) and per-object
// settings of the same kind, with logging calls in a static form (global
// setting) and a member form (the object's setting).
//
// The logging calls accept their arguments and write nothing, anywhere: no
// text given to them (passwords included) leaves the process. What the class
// does define is the line prefix (FormatOptions): date and time, then, unless
// compact, the source file and line, the thread id (option bit 4) and the
// level (option bit 8). File names are cut to 254 characters. The mutex is
// created by the first object and closed when the last one ends.
#pragma once

#include "core/Types.h"
#include "sync/Sync.h"

class CJournal {
public:
    CJournal();
    CJournal(const char* fileName, int severity, unsigned int options);
    ~CJournal();
    CJournal(const CJournal& other) = default;
    CJournal& operator=(const CJournal& other) = default;

    void SetLogAttrib(const char* fileName, int severity, unsigned int options);
    void SetLogFileName(const char* fileName);
    void SetLogDisplaySeverity(int severity);
    void SetLogOptions(unsigned int options);
    void SetCompactLog(bool compact);

    static void SetGlobalLogAttrib(const char* fileName, int severity, unsigned int options);
    static void SetGlobalLogFileName(const char* fileName);
    static void SetGlobalLogDisplaySeverity(int severity);
    static void SetGlobalLogOptions(unsigned int options);
    static void SetCompactGlobalLog(bool compact);

    [[gnu::format(printf, 1, 2)]] static void GlobalLog(const char* format, ...);
    [[gnu::format(printf, 2, 3)]] static void GlobalLog(int severity, const char* format, ...);
    [[gnu::format(printf, 3, 4)]] static void GlobalLog(const char* sourceFile, int line, const char* format, ...);
    [[gnu::format(printf, 4, 5)]] static void GlobalLog(int severity, const char* sourceFile, int line,
                                                        const char* format, ...);
    [[gnu::format(printf, 2, 3)]] void Log(const char* format, ...);
    [[gnu::format(printf, 3, 4)]] void Log(int severity, const char* format, ...);
    [[gnu::format(printf, 4, 5)]] void Log(const char* sourceFile, int line, const char* format, ...);
    [[gnu::format(printf, 5, 6)]] void Log(int severity, const char* sourceFile, int line, const char* format, ...);

    const char* GetLogFileName() const { return m_szFileName; }
    int GetLogDisplaySeverity() const { return m_iDisplayedSeverity; }
    unsigned int GetLogOptions() const { return m_uiOptions; }
    bool IsCompactLog() const { return m_bCompact; }

    static const char* GetGlobalLogFileName() { return m_gszFileName; }
    static int GetGlobalLogDisplaySeverity() { return m_giDisplayedSeverity; }
    static unsigned int GetGlobalLogOptions() { return m_guiOptions; }
    static bool IsCompactGlobalLog() { return m_gbCompact; }
    static int GetInstanceCount() { return m_giNbOfInstances; }

    static constexpr const char* kDefaultFileName = "c:\\TqDefautLog.log";

private:
    friend struct CJournalAccess; // tests read the prefix
    void LogData(int severity, const char* sourceFile, int line, const char* text);
    static void FormatOptions(char* out, const char* sourceFile, int line, int level, bool compact,
                              unsigned int options, int bufferLength);
    static void StartInstance(size_t shortestGlobalName);

    int m_iDisplayedSeverity;
    char m_szFileName[256];
    unsigned int m_uiOptions;
    bool m_bCompact;

    static char m_gszFileName[255];
    static int m_giDisplayedSeverity;
    static unsigned int m_guiOptions;
    static bool m_gbCompact;
    static HANDLE m_ghMutex;
    static int m_giNbOfInstances;
};

// The library's global logging object, made with the default constructor when
// the library loads.
CJournal& TheJournal();
