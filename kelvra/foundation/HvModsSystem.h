// HvModsSystem: the list of content sources the game reads from: the data
// folder (index 0), the mission folder that comes with the game, and the mod
// folders below "mods" that the player switches on in "ModsSet.txt".
//
// Rules:
// - The data finder asks the active sources, last first, to resolve a name, so
//   the highest active mod holding a file wins; file lists take the data folder
//   first, then the active mods in order, later ones overriding a name.
// - Index-taking operations accept any integer: outside the list, getters give
//   "", -1 or false and setters do nothing.
// - Mod names (from the disk, "ModsSet.txt" or callers) are single folder names
//   below "mods": a name holding "..", a drive, a separator or nothing is
//   refused by AddMod (-1), so no source can point outside the game folder.
// - "ModsSet.txt" is the player's: read from the per-user config folder,
//   from the game folder when he has none there, and written (beside, then
//   renamed) to the per-user folder only, so a read-only install works.
// - One instance, through CreateModsSystem / DestroyModsSystem /
//   GetModsSystem; creating it creates the data finder, destroying it deletes
//   the finder. Main thread only.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvModContainer.h"
#include "foundation/HvString.h"

#include <cstdint>
#include <string>

class HvModsSystem {
public:
    static const char* const kDataRoot;   // "\data"
    static const char* const kModsRoot;   // "\mods\"
    static const char* const kSeparator;  // ";"

    explicit HvModsSystem(const char* volumeName);
    virtual ~HvModsSystem();
    HvModsSystem(const HvModsSystem&) = delete;
    HvModsSystem& operator=(const HvModsSystem&) = delete;

    int32_t AddMod(const HvString& name, bool fixed);
    int32_t FindMod(const HvString& name) const;
    void ActivateMod(int32_t index);
    void DeactivateMod(int32_t index);
    void ActivateModByName(const HvString& name);
    void SetModOrder(int32_t index, int32_t order);
    void SetModOrderByName(const HvString& name, int32_t order);
    void SelectMod(const HvString& name);
    bool IsModActive(int32_t index) const;
    int32_t GetModOrder(int32_t index) const;
    HvString GetModPath(int32_t index, bool full) const;
    HvString GetModName(int32_t index) const;
    HvString GetModAuthor(int32_t index) const;
    HvString GetModSupport(int32_t index) const;
    int32_t GetLastFixedMod() const;
    int32_t GetModCount() const { return mods_.Count(); }
    int32_t GetCurrentMod() const { return currentMod_; }
    HvModContainer* GetMod(int32_t index) const;
    const HvString& BuildActiveModsText();
    void ScanMods();
    void LoadSettings(const char* fileName);
    bool SaveSettings();
    void SortMods();
    void BuildIndexes();
    bool RegisterNewFile(const HvString& fileName, const HvString& folder);
    void CollectFiles(HvArray<HvFileName>& list, const HvString& folderSuffix, const HvString& extension) const;
    static bool GetModPathFromFilename(const HvString& fileName, HvString& out);
    // The host path of a settings file in the per-user config folder.
    static std::string UserSettingsPath(const char* fileName);

private:
    void ReadSettingsFile(const char* fileName);
    bool WriteSettingsFile(const char* fileName);
    HvString WithModsRoot(const HvString& name) const;
    void CollectFolders(const HvString& folder, HvArray<HvString>& list, void* seen) const;

    int32_t currentMod_ = 0;
    HvString activeModsText_;
    HvArray<HvModContainer*> mods_;
};

void CreateModsSystem(const char* volumeName);
void DestroyModsSystem();
HvModsSystem* GetModsSystem();
