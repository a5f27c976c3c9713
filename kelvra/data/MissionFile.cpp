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
    const bool read = ReadXMLDataFile(
        fileIndex, kPrefix, kRoot,
        [&](const HvXMLTag& c) {
            if (c.name == "VersionNumber") version = TextToFloat(c.text);
        },
        stopName);
    if (!read) return false;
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
