// HvFileName: the engine's path type. An HvString holding a Windows-form path
// ("data\guns\m16.gun", "c:\game\save\a.sav") with operations on its drive,
// folder, base name and extension, and a link to the data-file finder
// (HvFileData) through which it is resolved against the data and mod folders,
// searched with wildcards and opened.
//
// Rules:
// - Text is lower-cased when built from a C string or an HvString and after every
//   SetDrive, SetDirectory, SetFileName and SetExtension; SetPath, copies and
//   assignment keep the text as given.
// - The drive is the text up to and including the first ':'; folders end at '\';
//   the extension is the text after the last '.' of the whole path (a dot in a
//   folder name with none in the file name therefore cuts inside the folder).
// - Empty arguments to the setters change nothing.
// - The entry is the finder's record for this name, attached by the first
//   resolve, search or open and never cleared; copies share it (not owned). The
//   finder's entries live as long as the finder, which outlives every user.
// - Without a finder (no mods system created) resolving and searching leave the
//   text alone and report nothing found; opens return null / no stream.
#pragma once

#include "foundation/HvString.h"

#include <istream>
#include <ostream>

struct HvFileDataEntry;

class HvFileName : public HvString {
public:
    HvFileName(const char* text = nullptr);
    HvFileName(const HvString& text);
    HvFileName(const HvFileName& other);
    // Moves take the text and the entry; the source is left empty with no entry.
    HvFileName(HvFileName&& other) noexcept;
    HvFileName& operator=(const HvFileName& other);
    HvFileName& operator=(HvFileName&& other) noexcept;
    ~HvFileName() override;

    virtual void Resolve();
    virtual void SetFileNameAndResolve(const HvString& name);
    virtual void ResolveInFolder();
    virtual void SetAndResolveInFolder(const HvString& name, const HvString& folder);
    virtual bool FindFirstHere();
    virtual bool FindFirst(const HvString& pattern, const HvString& folder);
    virtual bool FindNext();
    virtual void FindClose();
    virtual std::istream* OpenRead(std::ios::openmode mode);
    virtual std::istream* OpenRead(const HvString& name, std::ios::openmode mode);
    virtual std::istream* OpenReadBinary();
    virtual std::istream* OpenReadBinary(const HvString& name);
    virtual std::istream* OpenReadText();
    virtual std::istream* OpenReadText(const HvString& name);
    virtual std::ostream* OpenWrite(std::ios::openmode mode);
    virtual std::ostream* OpenWrite(const HvString& name, std::ios::openmode mode);
    virtual std::ostream* OpenWriteBinary();
    virtual std::ostream* OpenWriteBinary(const HvString& name);
    virtual std::ostream* OpenWriteText();
    virtual std::ostream* OpenWriteText(const HvString& name);
    virtual void CloseStreams();
    virtual bool IsFound();
    virtual int FindIndex();

    HvString GetDrive() const;
    void SetDrive(const HvString& drive);
    HvString GetDirectory() const;
    void SetDirectory(const HvString& folder);
    HvString GetFileName() const;
    void SetFileName(const HvString& name) { SetFileName(name.CStr()); }
    void SetFileName(const char* name);
    void SetFileNameWithExtension(const HvString& name) { SetFileName(name); }
    HvString GetBaseName() const;
    HvString GetExtension() const;
    void SetExtension(const HvString& ext);
    HvString ToString() const { return HvString(*this); }
    void SetPath(const HvString& path);
    // True when a find-first-file on the text finds something.
    bool Exists() const;
    // True only when both files are found and this one was written earlier.
    bool IsOlderThan(const HvFileName& other) const;

    HvFileDataEntry* GetEntry() const { return entry_; }

private:
    void Lower() { ToLower(); }
    void AttachEntry(const HvString& name);

    HvFileDataEntry* entry_ = nullptr;
};
