/*
 * Implements the Windows file search and path calls on top of the path mapper. FindFirstFileA
 * collects the matching names at once and stores them under a new handle; FindNextFileA steps
 * through that fixed list, asking for each entry's status only when it hands the entry out, and
 * FindClose drops it. One mutex guards the table of open searches for all threads. The two path
 * calls share CopyOut and so its rule for lengths.
 */
#include "core/FindFile.h"

#include "core/PathMapper.h"

#include "PathMapperDetail.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

struct Search {
    std::string hostFolder;
    std::vector<core::FolderEntry> matches;
    // Index of the match that the next FindNextFileA call delivers.
    size_t next = 0;
};

struct SearchTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, Search> open;
    uintptr_t lastId = 0;
};

SearchTable& Searches()
{
    static SearchTable table;
    return table;
}

FILETIME ToFileTime(const struct timespec& t)
{
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr uint64_t kEpochDelta = 11644473600ull;
    // Ticks are 100 ns long: one second after 1970 gives 116444736010000000. A time before 1970
    // has a negative tv_sec, and the unsigned sum wraps back to the right count.
    uint64_t ticks = (uint64_t(t.tv_sec) + kEpochDelta) * 10000000ull + uint64_t(t.tv_nsec) / 100;
    return {DWORD(ticks), DWORD(ticks >> 32)};
}

void Fill(const std::string& hostFolder, const core::FolderEntry& entry, WIN32_FIND_DATAA* data)
{
    std::memset(data, 0, sizeof(*data));
    // Longer names are cut to 259 bytes; the cleared structure supplies the terminator.
    size_t n = std::min(entry.name.size(), size_t(MAX_PATH - 1));
    std::memcpy(data->cFileName, entry.name.data(), n);
    data->dwFileAttributes = entry.isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (entry.name == "." || entry.name == "..") return;
    struct stat st;
    bool link = false;
    // An entry whose status cannot be had, such as a link to nothing, is still reported, with size
    // and times left at zero.
    const bool stated = core::StatEntry(hostFolder, entry.name, st, &link);
    if (link) data->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (stated) {
        if (!S_ISDIR(st.st_mode)) {
            data->nFileSizeLow = DWORD(uint64_t(st.st_size));
            data->nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
        }
        data->ftLastWriteTime = ToFileTime(st.st_mtim);
        data->ftLastAccessTime = ToFileTime(st.st_atim);
        data->ftCreationTime = ToFileTime(st.st_ctim);
        if (!(st.st_mode & S_IWUSR)) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    }
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Returns the length without the terminator after copying, but the size needed with it when the
// buffer is missing or too small: "C:\" gives 3 with room for 4 bytes, and 4 with room for 3.
DWORD CopyOut(const std::string& text, DWORD bufferLength, char* buffer)
{
    if (!buffer || bufferLength < text.size() + 1) return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

} // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data)
{
    if (!pattern || !data || !*pattern) return INVALID_HANDLE_VALUE;
    std::string text = pattern;
    size_t sep = text.find_last_of("\\/");
    std::string folder = sep == std::string::npos ? std::string(".") : text.substr(0, sep + 1);
    std::string name = sep == std::string::npos ? text : text.substr(sep + 1);
    if (name.empty()) return INVALID_HANDLE_VALUE; // "folder\" names no entry, as on Windows

    Search search;
    if (HasWildcard(name)) {
        search.hostFolder = core::ToHostPath(folder);
        struct stat st;
        // The mapper's listings leave out "." and "..", so they are added here, ahead of the other
        // matches, when the pattern takes them.
        if (::stat(search.hostFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            for (const char* dot : {".", ".."})
                if (core::WildcardMatch(name, dot)) search.matches.push_back({dot, true});
        }
        for (auto& e : core::ListMatches(folder, name)) search.matches.push_back(std::move(e));
    } else {
        // One named file may live in a per-user place ("options.xml" in the
        // config folder) while its folder stays the game folder: the whole
        // name is mapped, and its entry looked for where it maps to.
        const std::string host = core::ToHostPath(text);
        const size_t slash = host.find_last_of('/');
        search.hostFolder = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : host.substr(0, slash);
        // Without a slash, npos + 1 wraps to 0 and the whole text is taken as the name.
        search.matches = core::ListHostMatches(search.hostFolder, host.substr(slash + 1));
    }
    if (search.matches.empty()) return INVALID_HANDLE_VALUE;

    Fill(search.hostFolder, search.matches[0], data);
    search.next = 1;
    SearchTable& t = Searches();
    std::lock_guard lock(t.mutex);
    // Ids count up from 1 and are not handed back by FindClose, so a closed handle does not come
    // to mean a later search.
    uintptr_t id = ++t.lastId;
    if (id == ~uintptr_t(0)) id = ++t.lastId; // never hand out INVALID_HANDLE_VALUE
    t.open.emplace(id, std::move(search));
    return reinterpret_cast<HANDLE>(id);
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    if (!data) return FALSE;
    SearchTable& t = Searches();
    // Held through Fill as well, since s refers into the table and a FindClose on another thread
    // could erase it.
    std::lock_guard lock(t.mutex);
    auto it = t.open.find(reinterpret_cast<uintptr_t>(find));
    if (it == t.open.end()) return FALSE;
    Search& s = it->second;
    if (s.next >= s.matches.size()) return FALSE;
    Fill(s.hostFolder, s.matches[s.next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    SearchTable& t = Searches();
    std::lock_guard lock(t.mutex);
    return t.open.erase(reinterpret_cast<uintptr_t>(find)) ? TRUE : FALSE;
}

DWORD GetFullPathNameA(const char* path, DWORD bufferLength, char* buffer, char** filePart)
{
    if (!path || !*path) return 0;
    std::string full = core::FullWindowsPath(path);
    DWORD n = CopyOut(full, bufferLength, buffer);
    // The lengths are equal only when the text was copied; otherwise n is one larger and *filePart
    // is left untouched.
    if (filePart && n == full.size()) {
        size_t sep = full.find_last_of('\\');
        *filePart = (sep == std::string::npos || sep + 1 == full.size()) ? nullptr : buffer + sep + 1;
    }
    return n;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer)
{
    return CopyOut(core::WorkingFolder(), bufferLength, buffer);
}
