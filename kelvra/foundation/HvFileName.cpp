/*
 * Cuts a backslash path into drive, folder, name and extension, rebuilds it from those parts, and
 * hands lookups and opens to the data-file finder. The text is the only copy of the path: getters
 * search it afresh, and setters join the getters' parts with the new one and assign the result.
 * Finder methods fetch HvFileData::Get() on each call and return early without one. The opens that
 * take a name set it in the text, open, attach the finder's entry and then take over the entry's
 * path. Searches use the attached entry to carry on from one file to the next.
 */
#include "foundation/HvFileName.h"

#include "foundation/HvFileData.h"

#include "core/FindFile.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::string Text(const HvString& s) { return s.CStr(); }

} // namespace

HvFileName::HvFileName(const char* text) : HvString(text) { Lower(); }

HvFileName::HvFileName(const HvString& text) : HvString(text) { Lower(); }

HvFileName::HvFileName(const HvFileName& other) : HvString(other), entry_(other.entry_) {}

// Moving the base takes only the HvString part of other, so its entry_ can still be read
// afterwards.
HvFileName::HvFileName(HvFileName&& other) noexcept : HvString(std::move(other)), entry_(other.entry_)
{
    other.entry_ = nullptr;
}

HvFileName& HvFileName::operator=(const HvFileName& other)
{
    if (this != &other) {
        HvString::operator=(other);
        entry_ = other.entry_;
    }
    return *this;
}

HvFileName& HvFileName::operator=(HvFileName&& other) noexcept
{
    // Without this test a self-move would null the object's own entry.
    if (this != &other) {
        HvString::operator=(std::move(other));
        entry_ = other.entry_;
        other.entry_ = nullptr;
    }
    return *this;
}

HvFileName::~HvFileName() = default;

HvString HvFileName::GetDrive() const
{
    std::string t = Text(*this);
    size_t colon = t.find(':');
    // The colon stays with the drive: "c:\game\a.sav" gives "c:", and a path without a colon gives
    // "".
    return colon == std::string::npos ? HvString("") : HvString(t.substr(0, colon + 1).c_str());
}

void HvFileName::SetDrive(const HvString& drive)
{
    if (drive.Length() == 0) return;
    // The new text is complete before Assign, since the getters read the old one. The drive is
    // joined as given, so it must bring its own colon: "d:" turns "c:\game\a.sav" into
    // "d:\game\a.sav".
    HvString text = drive + GetDirectory() + GetFileName();
    Assign(text.CStr());
    Lower();
}

HvString HvFileName::GetDirectory() const
{
    std::string t = Text(*this);
    size_t slash = t.rfind('\\');
    if (slash == std::string::npos) return HvString("");
    // The closing backslash is kept so that drive, folder and name can simply be joined:
    // "c:\game\save\a.sav" gives "\game\save\".
    std::string dir = t.substr(0, slash + 1);
    size_t colon = dir.find(':');
    if (colon != std::string::npos) dir.erase(0, colon + 1);
    return HvString(dir.c_str());
}

void HvFileName::SetDirectory(const HvString& folder)
{
    std::string d = Text(folder);
    if (d.empty()) return;
    std::string drive;
    bool newDrive = false;
    // A folder that names a drive replaces the old one, while "maps" alone keeps it. The colon
    // counts only as the second character.
    if (d.size() >= 2 && d[1] == ':') {
        drive = d.substr(0, 2);
        d.erase(0, 2);
        newDrive = true;
    }
    // A bare "d:" is empty by now and changes nothing, not even the drive.
    if (d.empty()) return;
    std::string text = newDrive ? drive : Text(GetDrive());
    text += d;
    // Without this, "maps" and "m16.gun" would run together as "mapsm16.gun".
    if (d.back() != '\\') text += '\\';
    text += Text(GetFileName());
    Assign(text.c_str());
    Lower();
}

HvString HvFileName::GetFileName() const
{
    std::string t = Text(*this);
    size_t slash = t.rfind('\\');
    // With no backslash the whole text is the name.
    return HvString(slash == std::string::npos ? t.c_str() : t.c_str() + slash + 1);
}

void HvFileName::SetFileName(const char* name)
{
    if (!name || !*name) return;
    // GetDrive() + GetDirectory() + name, cut from the text in place: a search
    // sets the name of every file it finds.
    const std::string_view t = CStr();
    thread_local std::string text; // keeps its storage from name to name
    text.clear();
    if (const size_t colon = t.find(':'); colon != std::string_view::npos) text.append(t.substr(0, colon + 1));
    if (const size_t slash = t.rfind('\\'); slash != std::string_view::npos) {
        std::string_view folder = t.substr(0, slash + 1);
        if (const size_t colon = folder.find(':'); colon != std::string_view::npos) folder.remove_prefix(colon + 1);
        text.append(folder);
    }
    text.append(name);
    // t looks into this object's own text, and name may too, so both are copied out before Assign
    // replaces it.
    Assign(text.c_str());
    Lower();
}

HvString HvFileName::GetBaseName() const
{
    std::string t = Text(*this);
    size_t dot = t.rfind('.');
    // The dot is cut before the folder: "data\guns\m16.gun" becomes "data\guns\m16", then "m16".
    // Only the last dot counts, so "a.b.gun" gives "a.b".
    if (dot != std::string::npos) t.resize(dot);
    size_t slash = t.rfind('\\');
    return HvString(slash == std::string::npos ? t.c_str() : t.c_str() + slash + 1);
}

HvString HvFileName::GetExtension() const
{
    std::string t = Text(*this);
    size_t dot = t.rfind('.');
    return HvString(dot == std::string::npos ? "" : t.c_str() + dot + 1);
}

void HvFileName::SetExtension(const HvString& ext)
{
    if (ext.Length() == 0) return;
    // The dot is added here, so ext comes without one: "dat" turns "m16.gun" into "m16.dat". A
    // name that had no extension gains one.
    HvString text = GetDrive() + GetDirectory() + GetBaseName() + "." + ext;
    Assign(text.CStr());
    Lower();
}

// Calls the base assignment directly, so the text is not lower-cased and the entry stays attached.
void HvFileName::SetPath(const HvString& path) { HvString::operator=(path); }

bool HvFileName::Exists() const
{
    if (Length() == 0) return false;
    WIN32_FIND_DATA fd;
    // The search accepts wildcards and folders too, so "data\*.gun" exists when at least one file
    // matches. The handle is closed through the global FindClose, because the member of that name
    // hides it.
    HANDLE h = FindFirstFile(CStr(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::FindClose(h);
    return true;
}

bool HvFileName::IsOlderThan(const HvFileName& other) const
{
    WIN32_FIND_DATA a, b;
    if (Length() == 0 || other.Length() == 0) return false;
    // The first handle is closed before the second search starts, so a missing second file leaves
    // nothing open.
    HANDLE ha = FindFirstFile(CStr(), &a);
    if (ha == INVALID_HANDLE_VALUE) return false;
    ::FindClose(ha);
    HANDLE hb = FindFirstFile(other.CStr(), &b);
    if (hb == INVALID_HANDLE_VALUE) return false;
    ::FindClose(hb);
    // The write time is a 64-bit number in two halves: the low half counts only when the high
    // halves are equal. High 5, low 900 is older than high 6, low 1. Equal times give false.
    if (a.ftLastWriteTime.dwHighDateTime != b.ftLastWriteTime.dwHighDateTime)
        return a.ftLastWriteTime.dwHighDateTime < b.ftLastWriteTime.dwHighDateTime;
    return a.ftLastWriteTime.dwLowDateTime < b.ftLastWriteTime.dwLowDateTime;
}

void HvFileName::AttachEntry(const HvString& name)
{
    // The first entry wins: later calls return here even for another name. With no finder entry_
    // stays null, which is why callers test it before use.
    if (entry_) return;
    HvFileData* fd = HvFileData::Get();
    if (!fd) return;
    entry_ = fd->GetEntry(fd->FindIndex(name));
}

void HvFileName::Resolve()
{
    HvFileData* fd = HvFileData::Get();
    if (!fd) return;
    // The name is taken before SetPath replaces the text, and the entry is then looked up by this
    // bare name, not by the resolved path.
    HvString name = GetFileName();
    HvFileName path = fd->FindFile(name);
    SetPath(path);
    AttachEntry(name);
}

void HvFileName::SetFileNameAndResolve(const HvString& name)
{
    SetFileName(name);
    Resolve();
}

void HvFileName::ResolveInFolder()
{
    HvFileData* fd = HvFileData::Get();
    if (!fd) return;
    HvString name = GetFileName();
    // Unlike Resolve, this passes on the drive and folder now in the text, so they must be set
    // first.
    HvFileName path = fd->MakeModPath(name, GetDrive() + GetDirectory());
    SetPath(path);
    AttachEntry(name);
}

void HvFileName::SetAndResolveInFolder(const HvString& name, const HvString& folder)
{
    // Each setter keeps the part it does not set, so an empty folder or name leaves the old one in
    // use.
    SetDirectory(folder);
    SetFileName(name);
    ResolveInFolder();
}

// Both arguments are separate strings built before the call, so FindFirst can overwrite the text.
bool HvFileName::FindFirstHere() { return FindFirst(GetFileName(), GetDrive() + GetDirectory()); }

bool HvFileName::FindFirst(const HvString& pattern, const HvString& folder)
{
    HvFileData* fd = HvFileData::Get();
    if (!fd) return false;
    SetPath(fd->FindFirst(pattern, folder, true)); // the entry's path, copied into ours
    // The entry carries the search: FindNext and FindClose pass its index. An entry attached
    // earlier stays, and found is then read from that one.
    AttachEntry(pattern);
    return entry_ && entry_->found;
}

bool HvFileName::FindNext()
{
    HvFileData* fd = HvFileData::Get();
    // Without an entry there is no search to continue, so FindFirst comes first.
    if (!fd || !entry_) return false;
    SetPath(fd->FindNext(entry_->index)); // the entry's path, copied into ours
    return entry_->found;
}

void HvFileName::FindClose()
{
    HvFileData* fd = HvFileData::Get();
    if (fd && entry_) fd->FindClose(entry_->index);
}

std::istream* HvFileName::OpenRead(std::ios::openmode mode)
{
    HvFileData* fd = HvFileData::Get();
    // Only the bare file name goes to the finder; the drive and folder in the text play no part.
    return fd ? fd->OpenRead(GetFileName(), mode) : nullptr;
}

std::istream* HvFileName::OpenRead(const HvString& name, std::ios::openmode mode)
{
    SetFileName(name);
    std::istream* in = OpenRead(mode);
    // Attached after the open, whose result is returned even when null. The text then becomes the
    // entry's path, so the object may end up naming another folder than before.
    AttachEntry(name);
    if (entry_) SetPath(entry_->path);
    return in;
}

std::istream* HvFileName::OpenReadBinary()
{
    HvFileData* fd = HvFileData::Get();
    return fd ? fd->OpenReadBinary(GetFileName()) : nullptr;
}

std::istream* HvFileName::OpenReadBinary(const HvString& name)
{
    SetFileName(name);
    std::istream* in = OpenReadBinary();
    AttachEntry(name);
    if (entry_) SetPath(entry_->path);
    return in;
}

std::istream* HvFileName::OpenReadText()
{
    HvFileData* fd = HvFileData::Get();
    return fd ? fd->OpenReadText(GetFileName()) : nullptr;
}

std::istream* HvFileName::OpenReadText(const HvString& name)
{
    SetFileName(name);
    std::istream* in = OpenReadText();
    AttachEntry(name);
    if (entry_) SetPath(entry_->path);
    return in;
}

std::ostream* HvFileName::OpenWrite(std::ios::openmode mode)
{
    HvFileData* fd = HvFileData::Get();
    return fd ? fd->OpenWrite(GetFileName(), mode) : nullptr;
}

std::ostream* HvFileName::OpenWrite(const HvString& name, std::ios::openmode mode)
{
    SetFileName(name);
    std::ostream* out = OpenWrite(mode);
    AttachEntry(name);
    if (entry_) SetPath(entry_->path);
    return out;
}

std::ostream* HvFileName::OpenWriteBinary()
{
    HvFileData* fd = HvFileData::Get();
    return fd ? fd->OpenWriteBinary(GetFileName()) : nullptr;
}

std::ostream* HvFileName::OpenWriteBinary(const HvString& name)
{
    SetFileName(name);
    std::ostream* out = OpenWriteBinary();
    AttachEntry(name);
    if (entry_) SetPath(entry_->path);
    return out;
}

std::ostream* HvFileName::OpenWriteText()
{
    HvFileData* fd = HvFileData::Get();
    return fd ? fd->OpenWriteText(GetFileName()) : nullptr;
}

std::ostream* HvFileName::OpenWriteText(const HvString& name)
{
    SetFileName(name);
    std::ostream* out = OpenWriteText();
    // Looked up by the name cut from the text, lower-cased and without a folder: "Saves\A.txt" is
    // looked up as "a.txt".
    AttachEntry(GetFileName());
    if (entry_) SetPath(entry_->path);
    return out;
}

void HvFileName::CloseStreams()
{
    // Goes by file name, so it needs no attached entry.
    if (HvFileData* fd = HvFileData::Get()) fd->CloseStreams(GetFileName());
}

bool HvFileName::IsFound()
{
    HvFileData* fd = HvFileData::Get();
    return fd && fd->IsFound(GetFileName());
}

int HvFileName::FindIndex()
{
    HvFileData* fd = HvFileData::Get();
    // -1 stands for no finder.
    return fd ? fd->FindIndex(GetFileName()) : -1;
}
