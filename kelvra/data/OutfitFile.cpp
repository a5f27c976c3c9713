/*
 * Loads and saves an outfit record as XML through the shared data-file helpers, which take the log
 * prefix, the root name and a callback. Loading resets the record and then matches child elements
 * by name; WriteElements produces the same names for saving.
 */
#include "data/OutfitFile.h"

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kOutfitFilePrefix = "OutfitFile: ";
constexpr const char* kOutfitFileRoot = "OutfitFile";

} // namespace

OutfitFile::OutfitFile() { version = 1.0f; }

OutfitFile::~OutfitFile() = default;

// Has to empty the kit list as well, because loading appends to it: loading a two-kit file twice
// would otherwise leave four names.
void OutfitFile::Reset()
{
    version = 1.0f;
    nameToken = "";
    descriptionToken = "";
    kitFileNames.SetSize(0);
}

bool OutfitFile::LoadFromFile(int32_t fileIndex)
{
    Reset();
    // Elements may come in any order and unknown names are ignored. A repeated token overwrites
    // the earlier one, whereas each KitFileName adds an entry, duplicates included.
    const bool read = ReadXMLDataFile(fileIndex, kOutfitFilePrefix, kOutfitFileRoot, [&](const HvXMLTag& child) {
        const HvXMLTag* c = &child;
        if (c->name == "VersionNumber") version = TextToFloat(c->text);
        else if (c->name == "KitFileName") kitFileNames.Append(c->text);
        else if (c->name == "NameToken") nameToken = c->text;
        else if (c->name == "DescriptionToken") descriptionToken = c->text;
    });
    if (!read) return false;
    return true;
}

void OutfitFile::WriteElements(HvXMLTag& root) const
{
    AddF(root, "VersionNumber", version);
    AddText(root, "NameToken", nameToken);
    AddText(root, "DescriptionToken", descriptionToken);
    for (const HvString& k : kitFileNames) AddText(root, "KitFileName", k);
}

bool OutfitFile::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kOutfitFilePrefix, kOutfitFileRoot, [this](HvXMLTag& root) { WriteElements(root); });
}
