// TOEFile: an organisation of forces (extension "toe", root "TOEFile"): the
// companies with their platoons, teams, actors and vehicles, in the mission
// file's "Company" form, held in an owned SetupFile of which only the unit
// lists are used.
//
// Rules:
// - The organisation is read only when the root has a "VersionNumber" child,
//   and then from the whole root, so companies before the version count too.
// - Reset also empties the name; after Load the owner sets it.
// - Saving always writes version 2.000000. The byte form is the base's.
#pragma once

#include <memory>

#include "data/SetupFile.h"
#include "data/HvDataFile.h"

class TOEFile : public HvDataFile {
public:
    static constexpr float kVersion = 2.0f;

    TOEFile();
    ~TOEFile() override;

    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;

    SetupFile& GetOrganisation() { return *organisation; }

private:
    std::unique_ptr<SetupFile> organisation;
};
