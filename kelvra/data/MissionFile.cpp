#include "data/MissionFile.h"

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kPrefix = "MissionFile: ";
constexpr const char* kRoot = "MissionFile";

} // namespace

MissionFile::MissionFile() { version = kVersion; }

MissionFile::~MissionFile() = default;

HvObject* MissionFile::Create() { return new MissionFile(); }

void MissionFile::Reset() { version = kVersion; }

bool MissionFile::LoadUpTo(int32_t fileIndex, const char* stopName)
{
    Reset();
    loaded = 0;
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kPrefix, kRoot, doc, stopName);
    if (!root) return false;
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling)
        if (c->name == "VersionNumber") version = TextToFloat(c->text);
    loaded = 1;
    return true;
}

bool MissionFile::LoadHeader(int32_t fileIndex) { return LoadUpTo(fileIndex, "Engine"); }

bool MissionFile::LoadFromFile(int32_t fileIndex) { return LoadUpTo(fileIndex, nullptr); }

bool MissionFile::SaveToFile(int32_t fileIndex)
{
    HvXMLDocument doc(kRoot);
    AddF(*doc.GetRoot(), "VersionNumber", kVersion);
    return SaveXMLDataFile(fileIndex, kPrefix, doc);
}
