// HvFileData: the data-file finder, the one place where the game turns a file
// name into a file. It resolves names against the content sources of the mods
// system (the active source with the highest index wins; the data folder is
// asked last), opens files for reading through a mapped view, opens files for
// writing, and runs searches that walk the folders of every active source in
// turn (data folder first).
//
// Rules:
// - An entry is made for every distinct name (compared without regard to case)
//   and never removed; its index is the caller's handle. Entries are found
//   through a case-folded index, not a scan.
// - Names and folders that would leave the game folder (a ".." component, or an
//   absolute path or drive outside the working folder) are refused: they resolve
//   to nothing, read streams are null and write streams fail.
// - A file opened for text reading (the XML data files, parsed whole into a tree
//   that costs a few times the file) is refused above kMaxTextFileSize; a read
//   that fails keeps its reason ("not a regular file", "empty file", the size,
//   the system's text) for the caller's log line (GetOpenError).
// - One global instance, created by the mods system's constructor when none
//   exists and deleted with the mods system. Main thread only.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvNameMap.h"
#include "foundation/HvString.h"

#include "core/FindFile.h"
#include "core/MappedFile.h"

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

class HvModsSystem;

struct HvModFile;

// The fields every look-up reads (found, the merged-index link, path) come
// first, in one cache line.
struct HvFileDataEntry {
    int32_t index = 0;
    uint32_t inUse = 1;
    uint8_t found = 0;
    uint8_t modSearch = 0;
    // The entry's place in the finder's merged index: the record that wins
    // its file name (null for none) while the index has this generation.
    uint64_t winnerGeneration = 0;
    const HvModFile* winner = nullptr;
    // The path mapper's mark of its last "not there as given" for the name
    // (core::PathExists): while it stands, a resolve again skips the look.
    uint64_t absentStamp = 0;
    HvFileName path;
    HvString name;
    std::unique_ptr<HvMappedFile> mappedFile;
    uint32_t mappedSize = 0;
    std::unique_ptr<std::fstream> outputStream;
    int32_t modIndex = 0;
    HvString folder;
    HvString searchName;
    std::string openError; // why the last read open failed, "" after a success
    HANDLE findHandle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATA findData{};
};

class HvFileData {
public:
    // The largest file read as text. Game data files are far smaller; the limit
    // keeps one damaged or hostile file from taking the machine's memory.
    static constexpr uint32_t kMaxTextFileSize = 32u << 20;

    HvFileData();
    virtual ~HvFileData();
    HvFileData(const HvFileData&) = delete;
    HvFileData& operator=(const HvFileData&) = delete;

    static HvFileData* Get();
    // Used by the mods system; creates the instance unless one exists.
    static void CreateGlobal();
    static void DestroyGlobal();

    virtual void ResetAll();
    virtual int32_t Open(const HvString& name);
    virtual int32_t OpenResolved(const HvFileName& name);
    virtual HvFileDataEntry* GetEntry(int32_t index);
    virtual void Close(const HvString& name);
    virtual void CloseIndex(int32_t index);
    virtual int32_t FindIndex(const HvString& name);
    virtual bool IsValidIndex(int32_t index) const;
    virtual HvFileName& FindFile(const HvString& name);
    virtual HvFileName& FindFileIndex(int32_t index);
    virtual HvFileName& MakeModPath(const HvString& name, const HvString& folder);
    virtual HvFileName& FindFirst(const HvString& pattern, const HvString& folder, bool useMods);
    virtual HvFileName& FindNext(int32_t index);
    virtual void FindClose(int32_t index);
    virtual std::istream* OpenRead(const HvString& name, std::ios::openmode mode);
    virtual std::istream* OpenReadIndex(int32_t index, std::ios::openmode mode);
    virtual std::istream* OpenReadBinary(const HvString& name);
    virtual std::istream* OpenReadBinary(int32_t index);
    virtual std::istream* OpenReadText(const HvString& name);
    virtual std::istream* OpenReadText(int32_t index);
    virtual std::ostream* OpenWrite(const HvString& name, std::ios::openmode mode);
    virtual std::ostream* OpenWriteIndex(int32_t index, std::ios::openmode mode);
    virtual std::ostream* OpenWriteBinary(const HvString& name);
    virtual std::ostream* OpenWriteBinary(int32_t index);
    virtual std::ostream* OpenUpdateBinary(const HvString& name);
    virtual std::ostream* OpenUpdateBinary(int32_t index);
    virtual std::ostream* OpenWriteText(const HvString& name);
    virtual std::ostream* OpenWriteText(int32_t index);
    virtual void CloseStreams(const HvString& name);
    virtual void CloseStreams(int32_t index);
    virtual int32_t GetEntryCount() const;
    virtual HvFileDataEntry* GetEntry(const HvString& name);
    virtual bool IsFound(const HvString& name);
    virtual bool IsFound(int32_t index);
    virtual uint32_t GetMappedSize(const HvString& name);
    virtual uint32_t GetMappedSize(int32_t index);
    // Why the last read open of the index failed ("" when it did not).
    const char* GetOpenError(int32_t index);
    virtual HvFileName& GetPath(const HvString& name);
    virtual HvFileName& GetPath(int32_t index);
    virtual std::istream* GetInputStream(const HvString& name);
    virtual std::istream* GetInputStream(int32_t index);
    virtual std::ostream* GetOutputStream(const HvString& name);
    virtual std::ostream* GetOutputStream(int32_t index);

    // True when the path stays inside the game folder (see the rules above).
    static bool IsInsideGameFolder(const char* path);
    static bool IsInsideGameFolder(std::string_view path);

protected:
    virtual HvFileName& SearchStep(HvFileDataEntry& entry, const HvString& pattern, const HvString& folder,
                                   bool useMods);
    virtual void PrevSource(HvFileDataEntry& entry);
    virtual void NextSource(HvFileDataEntry& entry);
    virtual bool IsSourceValid(const HvFileDataEntry& entry) const;

private:
    static std::string Fold(const HvString& name);
    // The lower-case form of text in a buffer kept for the next call, so a
    // look-up allocates nothing; valid until the next call.
    const std::string& FoldInto(std::string& buffer, std::string_view text);
    void CloseFind(HvFileDataEntry& entry);
    // Resolves the entry. text is its name in any case (the caller's copy,
    // which is warm); folded, when given, is text in lower case and hash its
    // HvNameHash.
    HvFileName& Resolve(HvFileDataEntry& entry, std::string_view text, const std::string* folded, uint32_t hash);

    // The sources' indexes merged into one: lower-case file name -> the record
    // of the highest active source whose index holds it, as the walk of the
    // sources (last first) would find it. One look-up per name in place of one
    // per source. Rebuilt at the first look-up after any change to the sources
    // (HvContentSourcesGeneration): a source added, reordered, switched on or
    // off, or an index built or given a file. Each entry keeps its own link
    // into it (HvFileDataEntry::winner), so a name resolved again after
    // ResetAll, with the sources unchanged, looks nothing up twice; it is
    // still checked on disk as given.
    struct MergedIndex {
        HvNameMap<const HvModFile*> winners;
        uint64_t generation = 0; // 0: never built
        const HvModsSystem* mods = nullptr;
        bool anyIndexed = false; // an active source has an index (and so asks for the name as given)
    };
    const MergedIndex& Merged(const HvModsSystem& mods);

    // Reads are given the file closed last, whose buffer serves the next small
    // file, so loading a folder of small files allocates once.
    std::unique_ptr<HvMappedFile> TakeFile();
    void GiveBack(HvFileDataEntry& entry);

    HvArray<HvFileDataEntry*> entries_;
    std::unique_ptr<HvMappedFile> spareFile_;
    HvNameMap<int32_t> byName_; // case-folded name -> latest entry
    MergedIndex merged_;
    std::string foldedName_;     // FindIndex's key
    std::string foldedFileName_; // FindFile's key, and Resolve's for the sources' indexes
    HvFileName empty_;
    // The block that the game kept under the shared name "HvFileData". Nothing
    // reads or writes it and only this process would see it, so a plain record
    // in memory takes the place of named shared memory.
    uint8_t sharedBlock_[24] = {};
};
