/*
 * Keeps one table entry per file name and answers every request through that entry: where the file
 * lies, its read view, its write stream or its running search. A request turns the name into an
 * index, and GetEntry turns the index into an entry or null. Resolving fills the entry's path and
 * its found flag, which stays set until ResetAll, a new search step or a failed one clears it. The
 * read and write openers resolve first when found is 0, then check the path again before touching
 * the disk. References and streams handed out belong to the finder, so later calls on the same
 * name change them.
 */
#include "foundation/HvFileData.h"

#include "foundation/HvLog.h"
#include "foundation/HvLogOnce.h"
#include "foundation/HvModFileIndex.h"
#include "foundation/HvModsSystem.h"

#include "core/PathMapper.h"
#include "core/Text.h"

#include <cstring>

namespace {

// Returns the pointer by reference so that CreateGlobal and DestroyGlobal can change it; it is
// null until the first creation.
HvFileData*& Global()
{
    static HvFileData* finder = nullptr;
    return finder;
}

void Log(const char* text, const HvString& name) { HvLog::Line(text, name); }

// An empty folder stays empty: adding the separator would turn "a.xml" into "\a.xml", which
// IsInsideGameFolder treats as a rooted path.
HvString WithBackslash(const HvString& folder)
{
    if (folder.Length() == 0 || folder.EndsWith("\\")) return folder;
    return folder + "\\";
}

} // namespace

HvFileData::HvFileData() : entries_(1) {}

HvFileData::~HvFileData()
{
    for (HvFileDataEntry* e : entries_) {
        // The search handle is a raw system handle, so it has to be closed by hand; the mapped
        // file and the output stream go with the entry.
        CloseFind(*e);
        delete e;
    }
}

HvFileData* HvFileData::Get() { return Global(); }

void HvFileData::CreateGlobal()
{
    if (!Global()) Global() = new HvFileData();
}

// Clearing the pointer lets CreateGlobal build a new finder later. Every index, path reference and
// stream taken from the old one ends here.
void HvFileData::DestroyGlobal()
{
    delete Global();
    Global() = nullptr;
}

std::string HvFileData::Fold(const HvString& name) { return core::AsciiLower(name.CStr()); }

// Lowers ASCII letters only and leaves other bytes alone, so the length never changes and an
// offset into the text is valid in the result too. It has to agree with Fold, which makes the keys
// Open stores; otherwise a stored name would not be found again.
const std::string& HvFileData::FoldInto(std::string& buffer, std::string_view text)
{
    buffer.assign(text);
    for (char& c : buffer)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return buffer;
}

bool HvFileData::IsInsideGameFolder(const char* path) { return IsInsideGameFolder(std::string_view(path ? path : "")); }

bool HvFileData::IsInsideGameFolder(std::string_view p)
{
    size_t start = 0;
    // Runs one past the end so that the last component is tested as well. In "a\..\b" the
    // component from 2 to 4 is ".." and the path is refused, although it would end up inside;
    // "a..b" is one component of four characters and passes.
    for (size_t i = 0; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != '\\' && p[i] != '/') continue;
        if (i - start == 2 && p[start] == '.' && p[start + 1] == '.') return false;
        start = i + 1;
    }
    // A drive letter counts as rooted even without a separator ("C:x"). Rooted paths are accepted
    // only when they lie in the working folder; relative ones have already passed the ".." test.
    bool rooted = (p.size() >= 2 && p[1] == ':') || (!p.empty() && (p[0] == '\\' || p[0] == '/'));
    return !rooted || core::IsInWorkingFolder(p);
}

void HvFileData::CloseFind(HvFileDataEntry& e)
{
    if (e.findHandle != INVALID_HANDLE_VALUE) ::FindClose(e.findHandle);
    // Marks the handle as closed, so calling this again does nothing.
    e.findHandle = INVALID_HANDLE_VALUE;
}

// Only the found flags are dropped: indexes, streams and searches live on, and each name is
// resolved afresh at its next look-up.
void HvFileData::ResetAll()
{
    for (HvFileDataEntry* e : entries_) e->found = 0;
}

// Opens no file: it returns the index of the name's entry, making an unresolved one when the name
// is new. The result is -1 only when the array cannot take the entry, and GetEntry turns that into
// null.
int32_t HvFileData::Open(const HvString& name)
{
    int32_t index = FindIndex(name);
    if (index >= 0) return index;
    auto* e = new HvFileDataEntry();
    e->name = name;
    e->path.SetPath(name);
    int32_t at = entries_.Append(e);
    if (at < 0) {
        delete e;
        return -1;
    }
    e->index = at;
    byName_.Set(Fold(name), at);
    return at;
}

// Only a new name takes the given path and counts as found without a search. An entry that already
// exists is returned as it stands, with its own path and found flag.
int32_t HvFileData::OpenResolved(const HvFileName& name)
{
    int32_t index = FindIndex(name);
    if (index >= 0) return index;
    index = Open(name);
    if (HvFileDataEntry* e = GetEntry(index)) {
        e->path.SetPath(name);
        e->found = 1;
    }
    return index;
}

// The one gate from index to entry. The -1 that FindIndex and Open give for "none" becomes null
// here, which is why callers can chain these calls without testing the index.
HvFileDataEntry* HvFileData::GetEntry(int32_t index) { return IsValidIndex(index) ? entries_[index] : nullptr; }

void HvFileData::Close(const HvString& name) { CloseIndex(FindIndex(name)); }

// Ends reading and writing but keeps the entry, so the index stays valid. Unlike CloseStreams it
// destroys the output stream object, so a pointer to it must not be used afterwards.
void HvFileData::CloseIndex(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    if (!e) return;
    GiveBack(*e);
    e->outputStream.reset();
    e->inUse = 0;
}

int32_t HvFileData::FindIndex(const HvString& name)
{
    const char* text = name.CStr();
    const int32_t* found = byName_.Find(FoldInto(foldedName_, text ? text : ""));
    return found ? *found : -1;
}

bool HvFileData::IsValidIndex(int32_t index) const { return index >= 0 && index < entries_.Count(); }

HvFileName& HvFileData::FindFile(const HvString& name)
{
    // As FindFileIndex(Open(name)), with the name folded and hashed once for
    // the finder's own index and the sources' ones.
    const std::string_view text = name.CStr() ? name.CStr() : "";
    const std::string& folded = FoldInto(foldedFileName_, text);
    const uint32_t hash = HvNameHash(folded);
    const int32_t* known = byName_.Find(folded, hash);
    if (!known) return FindFileIndex(Open(name));
    HvFileDataEntry* e = GetEntry(*known);
    // The shared empty path is written anew at each use, because callers get it as a changeable
    // reference.
    if (!e) return empty_ = HvFileName("");
    if (e->found) return e->path;
    return Resolve(*e, text, &folded, hash);
}

HvFileName& HvFileData::FindFileIndex(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    if (!e) return empty_ = HvFileName("");
    if (e->found) return e->path;
    return Resolve(*e, e->name.CStr() ? e->name.CStr() : "", nullptr, 0);
}

// A hit sets found and the winning path. A miss or a refusal leaves found at 0 and returns the
// plain name, not an empty path, so callers must ask IsFound to tell them apart; the next look-up
// then tries again.
HvFileName& HvFileData::Resolve(HvFileDataEntry& entry, std::string_view text, const std::string* foldedText,
                                uint32_t textHash)
{
    HvFileDataEntry* e = &entry;
    if (!IsInsideGameFolder(text)) {
        Log("HVFILEDATA: refused a path outside the game folder: ", e->name);
        e->path.SetPath(e->name);
        return e->path;
    }
    if (HvModsSystem* mods = GetModsSystem()) {
        // One pass over the name (find_first_of would scan the set per character).
        size_t fileAt = 0;
        // For "Anim\Walk.xml" fileAt ends at 5 and the file part is "Walk.xml". A wildcard rules
        // out the test for the name as given further down.
        bool wild = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\') fileAt = i + 1;
            else if (text[i] == '*' || text[i] == '?') wild = true;
        }
        const std::string_view file = text.substr(fileAt);
        if (file.find(".bmp") != std::string_view::npos) {
            // Bitmap names (which may stand for ".hvb" files) take each
            // source's own search, last source first. A miss leaves the path
            // as it was, so one copy serves every source.
            HvFileName path(e->name);
            for (int32_t i = mods->GetModCount() - 1; i >= 0; --i) {
                HvModContainer* source = mods->GetMod(i);
                if (!source || !source->IsActive() || !source->FindFile(path)) continue;
                e->path.SetPath(path);
                e->found = 1;
                return e->path;
            }
        } else if (const MergedIndex& merged = Merged(*mods); merged.anyIndexed) {
            // The first indexed source asked takes the name as given when it
            // exists; after that the sources' name indexes decide, and the
            // merged index holds their answer. Sources without an index hold
            // nothing.
            if (!text.empty() && !wild && !core::AbsentStands(e->absentStamp) &&
                core::PathExists(text, e->absentStamp)) {
                e->path.SetPath(HvFileName(e->name));
                e->found = 1;
                return e->path;
            }
            if (e->winnerGeneration != merged.generation) {
                // The folded file name is the tail of the folded name (folding
                // keeps lengths), and for a bare name its hash too.
                std::string_view foldedFile;
                uint32_t fileHash = 0;
                if (foldedText) {
                    foldedFile = std::string_view(*foldedText).substr(fileAt);
                    fileHash = fileAt == 0 ? textHash : HvNameHash(foldedFile);
                } else {
                    foldedFile = FoldInto(foldedFileName_, file);
                    fileHash = HvNameHash(foldedFile);
                }
                // The look-up goes by file name alone: "Anim\Walk.xml" and "Walk.xml" both ask for
                // "walk.xml" and get the same record.
                const HvModFile* const* found = merged.winners.Find(foldedFile, fileHash);
                // A miss is stored as null together with the generation, so a name that no index
                // holds is not looked up again until the sources change.
                e->winner = found ? *found : nullptr;
                e->winnerGeneration = merged.generation;
            }
            if (e->winner) {
                e->path.SetPath(e->winner->path);
                e->found = 1;
                return e->path;
            }
        }
    }
    // A missing file is asked for again and again (a character's many motion
    // names): each is named once a run, the rest counted.
    static HvLogOnce missing("HVFILEDATA: FindFile could not find files");
    if (missing.First(e->name.CStr())) Log("HVFILEDATA: FindFile could not find file ", e->name);
    e->path.SetPath(e->name);
    return e->path;
}

// The map holds plain pointers to records owned by the sources' indexes. Any change that frees or
// replaces records therefore has to move the generation on, or entries would keep dead winners.
const HvFileData::MergedIndex& HvFileData::Merged(const HvModsSystem& mods)
{
    const uint64_t generation = HvContentSourcesGeneration();
    // The mods system's address is compared too, so another instance with an equal generation
    // still causes a rebuild.
    if (merged_.generation == generation && merged_.mods == &mods) return merged_;
    merged_.winners.Clear();
    merged_.anyIndexed = false;
    // Last source first, and within a source its own first record for a name:
    // the first record stored for a name stays, as the walk takes the first hit.
    for (int32_t i = mods.GetModCount() - 1; i >= 0; --i) {
        const HvModContainer* source = mods.GetMod(i);
        if (!source || !source->IsActive() || !source->GetIndex()) continue;
        // While this stays false, Resolve does not even test the name as given, and names other
        // than bitmaps end as missing.
        merged_.anyIndexed = true;
        source->GetIndex()->ForEachName(
            [&](std::string_view name, const HvModFile* file) { merged_.winners.Emplace(name, file); });
    }
    merged_.generation = generation;
    merged_.mods = &mods;
    return merged_;
}

// Composes a path without looking for the file, so found keeps its value. During a search the
// folder is that of the source being walked, otherwise that of the current mod; with neither, the
// plain folder is used.
HvFileName& HvFileData::MakeModPath(const HvString& name, const HvString& folder)
{
    HvFileDataEntry* e = GetEntry(Open(name));
    if (!e) return empty_ = HvFileName("");
    HvString base = folder;
    if (HvModsSystem* mods = GetModsSystem()) {
        int32_t source = e->modSearch ? e->modIndex : mods->GetCurrentMod();
        if (HvModContainer* m = mods->GetMod(source)) base = m->MakePath(folder);
    }
    e->path.SetPath(WithBackslash(base) + name);
    return e->path;
}

// The entry is keyed by the pattern alone, so one pattern can have one running search: starting
// "*.xml" in a second folder closes the search in the first. FindNext and FindClose take the index
// of that same entry.
HvFileName& HvFileData::FindFirst(const HvString& pattern, const HvString& folder, bool useMods)
{
    HvFileDataEntry* e = GetEntry(Open(pattern));
    if (!e) return empty_ = HvFileName("");
    CloseFind(*e);
    e->modIndex = 0;
    e->modSearch = 1;
    e->folder = folder;
    e->searchName = pattern;
    if (!IsInsideGameFolder((WithBackslash(folder) + pattern).CStr())) {
        Log("HVFILEDATA: refused a search outside the game folder: ", WithBackslash(folder) + pattern);
        e->found = 0;
        // Without this, FindNext would walk on through the sources with the refused folder.
        e->modSearch = 0;
        e->path.SetPath(HvString(""));
        return e->path;
    }
    return SearchStep(*e, pattern, folder, useMods);
}

// Tries one source per round until a folder has a match, and leaves the system handle open in the
// entry for FindNext. When the sources run out the path is empty and found is 0.
HvFileName& HvFileData::SearchStep(HvFileDataEntry& e, const HvString& firstPattern, const HvString& firstFolder,
                                   bool firstUseMods)
{
    HvString pattern = firstPattern, folder = firstFolder;
    bool useMods = firstUseMods;
    HvModsSystem* mods = GetModsSystem();
    for (;;) {
        e.found = 0;
        CloseFind(e);
        HvString path;
        if (e.modSearch) {
            HvModContainer* m = mods ? mods->GetMod(e.modIndex) : nullptr;
            // Needed for the first round, as FindFirst starts at source 0 without asking whether
            // it is active; NextSource skips inactive ones by itself.
            if (m && !m->IsActive()) NextSource(e);
            // Also ends the search when there is no mods system, before the pointer is used below.
            if (!IsSourceValid(e)) break;
            path = WithBackslash(mods->GetMod(e.modIndex)->MakePath(folder)) + pattern;
        } else if (useMods) {
            HvString base = folder;
            if (HvModContainer* m = mods ? mods->GetMod(mods->GetCurrentMod()) : nullptr) base = m->MakePath(folder);
            path = WithBackslash(base) + pattern;
        } else {
            path = WithBackslash(folder) + pattern;
        }
        HANDLE h = FindFirstFile(path.CStr(), &e.findData);
        if (h != INVALID_HANDLE_VALUE) {
            e.findHandle = h;
            e.path.SetPath(path);
            // The path still ends in the pattern here; the name the system reported takes its
            // place.
            e.path.SetFileName(e.findData.cFileName);
            e.found = 1;
            return e.path;
        }
        if (!e.modSearch) break;
        NextSource(e);
        if (!IsSourceValid(e)) break;
        pattern = e.searchName;
        folder = e.folder;
        useMods = true;
    }
    e.path.SetPath(HvString(""));
    return e.path;
}

// Continues in the current folder, then moves on to the next active source. Names already returned
// are not remembered, so a file present in two sources is returned once for each.
HvFileName& HvFileData::FindNext(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    if (!e) return empty_ = HvFileName("");
    e->found = 0;
    if (e->findHandle != INVALID_HANDLE_VALUE && FindNextFile(e->findHandle, &e->findData)) {
        e->path.SetFileName(e->findData.cFileName);
        e->found = 1;
        return e->path;
    }
    CloseFind(*e);
    if (e->modSearch) {
        NextSource(*e);
        if (IsSourceValid(*e)) return SearchStep(*e, e->searchName, e->folder, true);
    }
    e->path.SetPath(HvString(""));
    return e->path;
}

void HvFileData::FindClose(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    if (!e) return;
    CloseFind(*e);
    // Stops a later FindNext from going on with the remaining sources.
    e->modSearch = 0;
}

void HvFileData::PrevSource(HvFileDataEntry& e)
{
    HvModsSystem* mods = GetModsSystem();
    --e.modIndex;
    while (mods && IsSourceValid(e) && !mods->GetMod(e.modIndex)->IsActive()) --e.modIndex;
}

// Steps at least once, then past inactive sources. With source 1 of three switched off, 0 goes to
// 2 and then to 3, which IsSourceValid rejects as the end.
void HvFileData::NextSource(HvFileDataEntry& e)
{
    HvModsSystem* mods = GetModsSystem();
    ++e.modIndex;
    while (mods && IsSourceValid(e) && !mods->GetMod(e.modIndex)->IsActive()) ++e.modIndex;
}

bool HvFileData::IsSourceValid(const HvFileDataEntry& e) const
{
    HvModsSystem* mods = GetModsSystem();
    return mods && e.modIndex >= 0 && e.modIndex < mods->GetModCount();
}

std::istream* HvFileData::OpenRead(const HvString& name, std::ios::openmode mode)
{
    return OpenReadIndex(Open(name), mode);
}

std::unique_ptr<HvMappedFile> HvFileData::TakeFile()
{
    return spareFile_ ? std::move(spareFile_) : std::make_unique<HvMappedFile>();
}

// The read stream handed out earlier ends here, since its file is closed and may serve another
// entry next. One file is kept as the spare; if there already is one, this one is destroyed.
void HvFileData::GiveBack(HvFileDataEntry& e)
{
    if (!e.mappedFile) return;
    e.mappedFile->Close();
    if (!spareFile_) spareFile_ = std::move(e.mappedFile);
    e.mappedFile.reset();
    e.mappedSize = 0;
}

// A file already mapped is rewound, not opened again, so all readers of one entry share a single
// stream and position, and mode matters only for the first open. Null means failure, with the
// reason in openError when the entry exists.
std::istream* HvFileData::OpenReadIndex(int32_t index, std::ios::openmode mode)
{
    HvFileDataEntry* e = GetEntry(index);
    if (!e) return nullptr;
    if (!e->found) FindFileIndex(index);
    // The path is tested as well as the name: a refused name leaves itself as the path, and
    // OpenResolved or MakeModPath can set a path that never went through Resolve.
    if (!IsInsideGameFolder(e->path.CStr())) {
        e->openError = "outside the game folder";
        return nullptr;
    }
    e->inUse = 1;
    if (!e->mappedFile) {
        std::unique_ptr<HvMappedFile> mapped = TakeFile();
        const bool text = !(mode & std::ios::binary);
        // Text files may have up to 32 << 20 = 33554432 bytes; binary ones have no limit here.
        if (!mapped->Open(e->path.CStr(), true, text ? kMaxTextFileSize : HvMappedFile::kNoSizeLimit)) {
            e->openError = mapped->GetError();
            // TakeFile may have emptied the spare slot, so the unused file goes back there for the
            // next read.
            if (!spareFile_) spareFile_ = std::move(mapped);
            return nullptr;
        }
        e->openError.clear();
        e->mappedSize = mapped->GetSize();
        e->mappedFile = std::move(mapped);
    } else {
        e->mappedFile->ResetStream();
    }
    return e->mappedFile->GetStream();
}

std::istream* HvFileData::OpenReadBinary(const HvString& name) { return OpenReadBinary(Open(name)); }
std::istream* HvFileData::OpenReadBinary(int32_t index) { return OpenReadIndex(index, std::ios::in | std::ios::binary); }
std::istream* HvFileData::OpenReadText(const HvString& name) { return OpenReadText(Open(name)); }
std::istream* HvFileData::OpenReadText(int32_t index) { return OpenReadIndex(index, std::ios::in); }

std::ostream* HvFileData::OpenWrite(const HvString& name, std::ios::openmode mode)
{
    return OpenWriteIndex(Open(name), mode);
}

// For a valid index the result is never null; failure shows in the stream's state, so callers must
// test the stream itself.
std::ostream* HvFileData::OpenWriteIndex(int32_t index, std::ios::openmode mode)
{
    HvFileDataEntry* e = GetEntry(index);
    if (!e) return nullptr;
    // A name not found anywhere resolves to itself, which is how a new file gets its path; a found
    // one is written where it was found.
    if (!e->found) FindFileIndex(index);
    e->inUse = 1;
    if (!e->outputStream) e->outputStream = std::make_unique<std::fstream>();
    std::fstream& out = *e->outputStream;
    // One entry has one output stream. Opening it again before CloseStreams marks that same stream
    // as failed, also for whoever is still writing to it.
    if (!IsInsideGameFolder(e->path.CStr()) || out.is_open()) {
        out.setstate(std::ios::failbit);
        return &out;
    }
    out.clear();
    out.open(core::HostPathForWrite(e->path.CStr()), mode | std::ios::out);
    return &out;
}

std::ostream* HvFileData::OpenWriteBinary(const HvString& name) { return OpenWriteBinary(Open(name)); }
std::ostream* HvFileData::OpenWriteBinary(int32_t index)
{
    return OpenWriteIndex(index, std::ios::binary | std::ios::trunc);
}
std::ostream* HvFileData::OpenUpdateBinary(const HvString& name) { return OpenUpdateBinary(Open(name)); }
// With in added and no trunc, the existing content is kept and can be overwritten in place; the
// open fails when the file does not exist.
std::ostream* HvFileData::OpenUpdateBinary(int32_t index) { return OpenWriteIndex(index, std::ios::binary | std::ios::in); }
std::ostream* HvFileData::OpenWriteText(const HvString& name) { return OpenWriteText(Open(name)); }
std::ostream* HvFileData::OpenWriteText(int32_t index) { return OpenWriteIndex(index, std::ios::trunc); }

void HvFileData::CloseStreams(const HvString& name)
{
    int32_t index = FindIndex(name);
    if (index >= 0) CloseStreams(index);
}

// Keeps the output stream object for the next open, so pointers to it stay valid, while the read
// stream is given up.
void HvFileData::CloseStreams(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    if (!e) return;
    GiveBack(*e);
    if (e->outputStream) {
        e->outputStream->close();
        // Closing a stream that was not open sets its fail state, as does a refused open; clearing
        // leaves it ready for use again.
        e->outputStream->clear();
    }
}

int32_t HvFileData::GetEntryCount() const { return entries_.Count(); }
// The queries by name from here on use FindIndex, not Open, so asking about an unknown name adds
// no entry and yields null, false, 0 or an empty path.
HvFileDataEntry* HvFileData::GetEntry(const HvString& name) { return GetEntry(FindIndex(name)); }
bool HvFileData::IsFound(const HvString& name) { return IsFound(FindIndex(name)); }
bool HvFileData::IsFound(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    return e && e->found;
}
uint32_t HvFileData::GetMappedSize(const HvString& name) { return GetMappedSize(FindIndex(name)); }
uint32_t HvFileData::GetMappedSize(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    // The size is 0 unless a file is mapped at the moment, as GiveBack resets it.
    return e ? e->mappedSize : 0;
}
const char* HvFileData::GetOpenError(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    // The text belongs to the entry and lasts only until the next read open changes it.
    return e ? e->openError.c_str() : "";
}
HvFileName& HvFileData::GetPath(const HvString& name) { return GetPath(FindIndex(name)); }
HvFileName& HvFileData::GetPath(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    return e ? e->path : (empty_ = HvFileName(""));
}
std::istream* HvFileData::GetInputStream(const HvString& name) { return GetInputStream(FindIndex(name)); }
// Returns the stream at its present position, without opening or rewinding as OpenReadIndex does;
// null when nothing is mapped.
std::istream* HvFileData::GetInputStream(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    return e && e->mappedFile ? e->mappedFile->GetStream() : nullptr;
}
std::ostream* HvFileData::GetOutputStream(const HvString& name) { return GetOutputStream(FindIndex(name)); }
std::ostream* HvFileData::GetOutputStream(int32_t index)
{
    HvFileDataEntry* e = GetEntry(index);
    return e ? e->outputStream.get() : nullptr;
}
