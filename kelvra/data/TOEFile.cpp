/*
 * Loads and saves an organisation by passing the XML root to the owned SetupFile, which reads and
 * writes the units itself.
 */
#include "data/TOEFile.h"

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kTOEFilePrefix = "TOEFile: ";
constexpr const char* kTOEFileRoot = "TOEFile";

} // namespace

TOEFile::TOEFile() : organisation(std::make_unique<SetupFile>()) { version = kVersion; }

TOEFile::~TOEFile() = default;

void TOEFile::Reset()
{
    organisation->Reset();
    version = kVersion;
    name = HvFileName();
    loaded = 0;
}

bool TOEFile::LoadFromFile(int32_t fileIndex)
{
    Reset();
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kTOEFilePrefix, kTOEFileRoot, doc, nullptr, "Could not find/parse ");
    if (!root) return false;
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) {
        if (c->name != "VersionNumber") continue;
        version = TextToFloat(c->text);
        // Takes the whole root, not c, because the units are siblings of the version element.
        organisation->ReadUnits(*root);
        // Stopping here keeps a second "VersionNumber" from reading the same units again.
        break;
    }
    // A root without a version also counts as loaded, with an empty organisation and version at
    // kVersion.
    loaded = 1;
    return true;
}

bool TOEFile::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kTOEFilePrefix, kTOEFileRoot, [&](HvXMLTag& root) {
        AddF(root, "VersionNumber", kVersion);
        organisation->WriteUnits(root);
    });
}
