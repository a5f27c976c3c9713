// Find-file enumeration and the few file calls the system's code makes by their
// Windows names, over the path mapper (core/PathMapper.h).
//
// FindFirstFile takes a Windows-form pattern: a folder, a separator, then a name
// pattern with '*' and '?' matched case-insensitively ("data\*.*",
// "mods\x\*.itm", "loading*.txt"). A name without wildcards finds the entry of
// that name in any case. Wildcard patterns also list "." and ".." of the folder,
// as on Windows; callers skip them. Results come in case-insensitive name order
// and are taken from the mapper's cached listing, so a search does not scan the
// folder again. A handle is an id in a table of open searches: a stale or forged
// handle is refused, never dereferenced.
#pragma once

#include "core/Types.h"


// 100-nanosecond intervals since 1 January 1601 (UTC), split in two words.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
// A symbolic link, whatever it points at (Windows marks its links so).
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};
using WIN32_FIND_DATA = WIN32_FIND_DATAA;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t(0));

// INVALID_HANDLE_VALUE when nothing matches (or the folder is missing).
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);
inline HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* data) { return FindFirstFileA(pattern, data); }
inline BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data) { return FindNextFileA(find, data); }

// The absolute Windows form of a path (core::FullWindowsPath); the length of the
// result without its zero, or the size needed (zero included) when the buffer is
// too small. filePart, when given, points at the last component in the buffer.
DWORD GetFullPathNameA(const char* path, DWORD bufferLength, char* buffer, char** filePart);
inline DWORD GetFullPathName(const char* path, DWORD bufferLength, char* buffer, char** filePart)
{
    return GetFullPathNameA(path, bufferLength, buffer, filePart);
}

// The working folder in Windows form (core::WorkingFolder), same length rules.
DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer);
inline DWORD GetCurrentDirectory(DWORD bufferLength, char* buffer) { return GetCurrentDirectoryA(bufferLength, buffer); }
