/*
 * Keeps journal settings twice, as shared statics and per instance, and formats a prefix of date,
 * time, source, thread and level. Both constructors go through one start step that makes the
 * shared mutex, replaces a global file name that is too short and counts the instance; the
 * destructor counts down and closes the mutex at zero. The setters only store values, and the
 * logging calls don't read them. FormatOptions works from its arguments alone, so a caller passes
 * the settings in.
 */
#include "Brasswick/CJournal.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

char CJournal::m_gszFileName[255] = "c:\\TqDefautLog.log";
int CJournal::m_giDisplayedSeverity = 3;
unsigned int CJournal::m_guiOptions = 15;
bool CJournal::m_gbCompact = false;
HANDLE CJournal::m_ghMutex = nullptr;
int CJournal::m_giNbOfInstances = 0;

namespace {
template <size_t N>
void CopyName(char (&field)[N], const char* name)
{
    // At most 254 characters, whatever the field's size.
    size_t n = name ? strnlen(name, 254) : 0;
    // A null name becomes an empty string: the length is then 0, and the "" keeps a null pointer
    // out of memcpy.
    std::memcpy(field, name ? name : "", n);
    field[n] = 0;
}
} // namespace

// The limit is exclusive: with 4, a global name of 3 characters is replaced by the default and one
// of 4 stays.
void CJournal::StartInstance(size_t shortestGlobalName)
{
    if (!m_ghMutex) m_ghMutex = CreateMutexA(nullptr, TRUE, nullptr);
    if (std::strlen(m_gszFileName) < shortestGlobalName) CopyName(m_gszFileName, kDefaultFileName);
    ++m_giNbOfInstances;
}

// The file name is copied from the global one, so later global changes don't reach this instance;
// severity and options start at fixed values.
CJournal::CJournal() : m_iDisplayedSeverity(3), m_szFileName{}, m_uiOptions(15), m_bCompact(false)
{
    // Reset when the global name is at most 3 characters long.
    StartInstance(4);
    CopyName(m_szFileName, m_gszFileName);
}

CJournal::CJournal(const char* fileName, int severity, unsigned int options)
    : m_iDisplayedSeverity(severity), m_szFileName{}, m_uiOptions(options), m_bCompact(false)
{
    // Reset when the global name is shorter than 2 characters.
    StartInstance(2);
    CopyName(m_szFileName, fileName);
}

CJournal::~CJournal()
{
    // The count stops at zero. After the mutex is closed its handle must be null again, since
    // StartInstance makes a new one only then.
    if (m_giNbOfInstances > 0) --m_giNbOfInstances;
    if (m_giNbOfInstances == 0 && m_ghMutex) {
        CloseHandle(m_ghMutex);
        m_ghMutex = nullptr;
    }
}

// Leaves the compact flag as it was.
void CJournal::SetLogAttrib(const char* fileName, int severity, unsigned int options)
{
    SetLogFileName(fileName);
    m_iDisplayedSeverity = severity;
    m_uiOptions = options;
}
void CJournal::SetLogFileName(const char* fileName) { CopyName(m_szFileName, fileName); }
void CJournal::SetLogDisplaySeverity(int severity) { m_iDisplayedSeverity = severity; }
void CJournal::SetLogOptions(unsigned int options) { m_uiOptions = options; }
void CJournal::SetCompactLog(bool compact) { m_bCompact = compact; }

void CJournal::SetGlobalLogAttrib(const char* fileName, int severity, unsigned int options)
{
    SetGlobalLogFileName(fileName);
    m_giDisplayedSeverity = severity;
    m_guiOptions = options;
}
void CJournal::SetGlobalLogFileName(const char* fileName) { CopyName(m_gszFileName, fileName); }
void CJournal::SetGlobalLogDisplaySeverity(int severity) { m_giDisplayedSeverity = severity; }
void CJournal::SetGlobalLogOptions(unsigned int options) { m_guiOptions = options; }
void CJournal::SetCompactGlobalLog(bool compact) { m_gbCompact = compact; }

// The logging calls take their arguments and write nothing.
void CJournal::GlobalLog(const char*, ...) {}
void CJournal::GlobalLog(int, const char*, ...) {}
void CJournal::GlobalLog(const char*, int, const char*, ...) {}
void CJournal::GlobalLog(int, const char*, int, const char*, ...) {}
void CJournal::Log(const char*, ...) {}
void CJournal::Log(int, const char*, ...) {}
void CJournal::Log(const char*, int, const char*, ...) {}
void CJournal::Log(int, const char*, int, const char*, ...) {}
void CJournal::LogData(int, const char*, int, const char*) {}

namespace {
// Appends a formatted part within the output's length, through a 1024-byte
// work buffer.
[[gnu::format(printf, 3, 4)]] void Append(char* out, int length, const char* format, ...)
{
    char work[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(work, sizeof work, format, args);
    va_end(args);
    size_t used = strnlen(out, static_cast<size_t>(length));
    // Full already, counting the terminator: with length 10 and 9 characters used, nothing is
    // added. Otherwise the part is cut to the space left.
    if (used + 1 >= static_cast<size_t>(length)) return;
    std::snprintf(out + used, static_cast<size_t>(length) - used, "%s", work);
}
} // namespace

void CJournal::FormatOptions(char* out, const char* sourceFile, int line, int level, bool compact,
                             unsigned int options, int length)
{
    if (!out || length <= 0) return;
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    std::tm tm{};
    localtime_r(&secs, &tm);
    // 5 March 2024, 14:07:09.042 gives "DATE:05-03-2024|TIME:14-07-09-042|"; tm counts months from
    // 0 and years from 1900.
    std::snprintf(out, static_cast<size_t>(length), "DATE:%.2d-%.2d-%.4d|TIME:%.2d-%.2d-%.2d-%.3d|", tm.tm_mday,
                  tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(tv.tv_usec / 1000));
    out[length - 1] = 0;
    if (compact) return;
    if (sourceFile && line >= 0) {
        // Only the part after the last backslash is kept; a path without one is printed whole.
        const char* name = std::strrchr(sourceFile, '\\');
        name = name ? name + 1 : sourceFile;
        Append(out, length, "FILE:%s|LINE:%d|", name, line);
    }
    // Bit 4 adds the thread and bit 8 the level, so the default of 15 asks for both; a negative
    // level is left out.
    if (options & 4) Append(out, length, "THREADID:%d|", static_cast<int>(GetCurrentThreadId()));
    if ((options & 8) && level >= 0) Append(out, length, "LVL:%d|", level);
}

namespace {
// Made when the library loads and destroyed when it unloads. It comes after
// the static settings above in this one file, so they are set before it.
CJournal g_libraryJournal;
} // namespace

CJournal& TheJournal() { return g_libraryJournal; }
