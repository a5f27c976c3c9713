// HvModContainer: one content source of the mods system: the data folder
// ("\data") or a mod folder ("\mods\<name>"), with its activation, order,
// descriptive texts from "ModsCont.txt" and the index of its files.
//
// Paths are relative to the game folder. The data root "\data" stands for the
// source's own path only as the first component below the working folder (or of
// a relative path), never where "data" happens to appear elsewhere in a path.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvModFileIndex.h"
#include "foundation/HvString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class HvModContainer {
public:
    HvModContainer(const HvString& path, const HvString& displayName, int32_t index, bool fixed);
    virtual ~HvModContainer();

    void Reset();
    // full: the path; else the part after "\mods\" (empty for the data folder).
    const HvString& GetPath(bool full);
    bool IsActive() const { return active_ != 0; }
    bool IsFixed() const { return fixed_ != 0; }
    int32_t GetOrder() const { return order_; }
    void Activate() { SetActive(1); }
    void Deactivate() { SetActive(0); }
    void SetOrder(int32_t order) { order_ = order; }
    const HvString& GetName() const { return name_; }
    const HvString& GetAuthor() const { return author_; }
    const HvString& GetSupport() const { return support_; }
    const HvString& GetVersion() const { return version_; }
    const HvString& GetMultiplayer() const { return multiplayer_; }
    uint32_t GetSideMode() const { return sideMode_; }
    const HvString& GetDisplayName() const { return displayName_; }

    bool ReadContainerFile();
    void BuildIndex(const HvArray<HvString>& folders);
    HvString MakePath(const HvString& name) const;
    bool FindFile(HvFileName& path) const;
    bool AddFile(const HvString& fileName, const HvString& folder);
    // Adds the files of the first folder that ends with the suffix and holds the
    // extension; a name already listed has its path replaced. byName maps the
    // file names already in the list to their index (kept up to date).
    void CollectFiles(HvArray<HvFileName>& list, const HvString& folderSuffix, const HvString& extension,
                      std::unordered_map<std::string, int32_t>& byName) const;
    const HvModFileIndex* GetIndex() const { return index_.get(); }

private:
    void SetActive(uint8_t active)
    {
        if (active_ != active) HvNoteContentSourcesChanged();
        active_ = active;
    }

    HvString dataRoot_;
    HvString path_;
    HvString relativePath_;
    HvString displayName_;
    uint8_t active_ = 0;
    uint8_t fixed_ = 0;
    int32_t order_ = -1;
    std::unique_ptr<HvModFileIndex> index_;
    HvString name_, author_, support_, version_, multiplayer_;
    uint32_t sideMode_ = 0;
};
