// HvModFileIndex: the index of every file below one content source's folder,
// kept as folder records in insertion order, each with its file records.
//
// Lookup by bare file name (flag 1) gives the first record in folder order, as a
// walk of the lists would, but through a case-folded name index built as folders
// are added, so resolving N names costs N look-ups, not N scans. Records are
// owned by the index.
#pragma once

#include "foundation/HvFileName.h"
#include "foundation/HvNameMap.h"
#include "foundation/HvString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A count of the changes that can alter which content source wins a name: a
// source added, removed, reordered or switched on or off, and any index built,
// cleared or given a file. Whatever caches answers drawn from the sources
// (the data finder's merged index) is valid for one value only.
uint64_t HvContentSourcesGeneration();
void HvNoteContentSourcesChanged();

struct HvModFile {
    HvString name;     // lower case
    HvFileName path;   // folder + name
};

struct HvModFolder {
    HvFileName path;   // lower case, absolute, no trailing backslash
    std::vector<std::unique_ptr<HvModFile>> files; // list order (newest enumerated first)
};

class HvModFileIndex {
public:
    uint32_t flags = 0; // 1: look-up by bare file name

    HvModFileIndex() = default;
    ~HvModFileIndex();
    HvModFileIndex(const HvModFileIndex&) = delete;
    HvModFileIndex& operator=(const HvModFileIndex&) = delete;

    void Clear();
    // Adds a folder and every file in it (nothing when the folder is already there).
    void AddFolder(const HvString& folder);
    // Adds one file the program has just created; false when the folder is not
    // indexed or already holds the name.
    bool AddFile(const HvString& fileName, const HvString& folder);
    // The path as given when it exists; else (flag 1) the first record of its
    // file name. False, path unchanged, when neither.
    bool Lookup(HvFileName& path) const;
    // The flag-1 half of Lookup for a caller that has checked the path as
    // given itself: the first record of the lower-case file name, or null.
    const HvModFile* FindByName(std::string_view lowerFileName) const
    {
        return FindByName(lowerFileName, HvNameHash(lowerFileName));
    }
    // The same with the name's HvNameHash given (one per name for every source).
    const HvModFile* FindByName(std::string_view lowerFileName, uint32_t hash) const
    {
        if (!(flags & 1)) return nullptr;
        const HvModFile* const* found = byName_.Find(lowerFileName, hash);
        return found ? *found : nullptr;
    }

    // Calls f(lower-case name, record) for every name FindByName answers,
    // with the record it gives; nothing without look-up by name.
    template <class F>
    void ForEachName(F&& f) const
    {
        if (flags & 1) byName_.ForEach(f);
    }

    const std::vector<std::unique_ptr<HvModFolder>>& Folders() const { return folders_; }
    HvModFolder* FindFolder(const std::string& lowerPath) const;

private:
    void IndexFile(const HvModFile* file);

    std::vector<std::unique_ptr<HvModFolder>> folders_;
    std::unordered_map<std::string, HvModFolder*> byPath_;
    HvNameMap<const HvModFile*> byName_; // first hit in list order
};
