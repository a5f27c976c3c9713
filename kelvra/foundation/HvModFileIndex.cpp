/*
 * Keeps the folder and file records of one content source and finds them by folder path or by
 * lower-case file name. The folder list owns the records through unique pointers, so the raw
 * pointers in both maps survive growth of the vectors. Changes to the records raise a process-wide
 * generation count that caches can compare.
 */
#include "foundation/HvModFileIndex.h"

#include "core/FindFile.h"
#include "core/PathMapper.h"
#include "core/Text.h"

#include <atomic>

namespace {

// Relaxed ordering is enough for a bare count, but it does not publish other data between threads.
std::atomic<uint64_t> gSourcesGeneration{1};

} // namespace

uint64_t HvContentSourcesGeneration() { return gSourcesGeneration.load(std::memory_order_relaxed); }
void HvNoteContentSourcesChanged() { gSourcesGeneration.fetch_add(1, std::memory_order_relaxed); }

// Records handed out by FindByName die with the index.
HvModFileIndex::~HvModFileIndex() { HvNoteContentSourcesChanged(); }

// Both maps point into folders_, so all three must be emptied together. The flags stay as they
// are.
void HvModFileIndex::Clear()
{
    HvNoteContentSourcesChanged();
    folders_.clear();
    byPath_.clear();
    byName_.Clear();
}

// The key must match exactly: lower case, absolute and without a trailing backslash, as AddFolder
// stores it.
HvModFolder* HvModFileIndex::FindFolder(const std::string& lowerPath) const
{
    auto it = byPath_.find(lowerPath);
    return it == byPath_.end() ? nullptr : it->second;
}

// Call it in list order, since the first record of a name is the one that answers.
void HvModFileIndex::IndexFile(const HvModFile* file)
{
    byName_.Emplace(file->name.CStr(), file);
    HvNoteContentSourcesChanged();
}

void HvModFileIndex::AddFolder(const HvString& folder)
{
    // Lowered again after expansion, so the key is lower case whatever the expansion put in front.
    std::string path = core::AsciiLower(core::FullWindowsPath(core::AsciiLower(folder.CStr())).c_str());
    if (FindFolder(path)) return;
    auto record = std::make_unique<HvModFolder>();
    record->path.SetPath(HvString(path.c_str()));
    std::string pattern = path + (path.ends_with('\\') ? "" : "\\") + "*.*";
    std::string prefix = path + (path.ends_with('\\') ? "" : "\\");
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(pattern.c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        std::vector<std::unique_ptr<HvModFile>> found;
        do {
            std::string name = core::AsciiLower(fd.cFileName);
            if (name == "." || name == "..") continue;
            auto file = std::make_unique<HvModFile>();
            file->name = name.c_str();
            file->path = HvFileName((prefix + fd.cFileName).c_str());
            found.push_back(std::move(file));
        } while (FindNextFile(h, &fd));
        ::FindClose(h);
        // Each record goes to the front of the list: the newest enumerated first.
        record->files.reserve(found.size());
        for (auto it = found.rbegin(); it != found.rend(); ++it) record->files.push_back(std::move(*it));
    }
    // Indexed only after the reversal above, so the name map sees the files in their final order.
    for (const auto& file : record->files) IndexFile(file.get());
    // Must come before the move below, which leaves record empty.
    byPath_.emplace(path, record.get());
    folders_.push_back(std::move(record));
}

// The folder is lowered but not expanded, so it must be given as an absolute path. The new file
// joins the end of its folder's list.
bool HvModFileIndex::AddFile(const HvString& fileName, const HvString& folder)
{
    std::string name = core::AsciiLower(fileName.CStr());
    std::string dir = core::AsciiLower(folder.CStr());
    if (dir.ends_with('\\')) dir.pop_back();
    HvModFolder* record = FindFolder(dir);
    if (!record || name.empty()) return false;
    for (const auto& f : record->files)
        if (name == f->name.CStr()) return false;
    auto file = std::make_unique<HvModFile>();
    file->name = name.c_str();
    file->path = HvFileName((dir + "\\" + name).c_str());
    record->files.push_back(std::move(file));
    IndexFile(record->files.back().get());
    return true;
}

bool HvModFileIndex::Lookup(HvFileName& path) const
{
    const std::string_view text = path.CStr();
    const bool wild = text.find('*') != std::string_view::npos || text.find('?') != std::string_view::npos;
    // A pattern with wildcards names no single file, so it skips the existence test.
    if (!text.empty() && !wild && core::PathExists(text)) return true;
    if (!(flags & 1)) return false;
    const size_t slash = text.rfind('\\');
    // "c:\game\data\Sky.bmp" gives "sky.bmp". This is a copy, so it does not depend on the buffer
    // of path, which is assigned below.
    const std::string name = core::AsciiLower(slash == std::string_view::npos ? text : text.substr(slash + 1));
    const HvModFile* const* found = byName_.Find(name);
    if (!found) return false;
    path = (*found)->path;
    return true;
}
