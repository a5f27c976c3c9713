// UnlockedNameList: the shared body of UnlockedOutfits and UnlockedMissions, a
// per-player list of the names that play has unlocked, kept in an XML file
// whose root holds one element per name.
//
// Rules:
// - A name's key is its file part (after the last backslash) in lower case.
//   Names are stored in lower case, also when a file lists them otherwise, so
//   IsUnlocked matches whatever the case or folder and a name is never
//   unlocked twice.
// - Unlock appends a new key and then always saves the whole list to the
//   finder index of the list's fixed file name.
// - The list keeps its storage when Reset.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

class UnlockedNameList : public HvDataFile {
public:
    ~UnlockedNameList() override;

    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;

    bool IsUnlocked(const HvFileName& name) const;
    // True when the list was saved.
    bool Unlock(const HvFileName& name);
    const HvArray<HvString>& GetNames() const { return names_; }

    static HvString KeyOf(const HvString& name);

protected:
    UnlockedNameList(const char* prefix, const char* root, const char* element, const char* fileName);

private:
    bool Contains(const HvString& key) const;

    const char* prefix_;
    const char* root_;
    const char* element_;
    const char* fileName_;
    HvArray<HvString> names_{20};
};
