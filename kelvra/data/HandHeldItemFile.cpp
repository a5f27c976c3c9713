/*
 * Loads, saves, streams and copies a hand-held item record, handling the item's own fields here
 * and passing the rest to its explosion data. The XML side works by element name, so order is free
 * there. The stream side is positional, so reading, writing and the size calculation must change
 * together.
 */
#include "data/HandHeldItemFile.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kHandHeldItemFilePrefix = "HandHeldItemFile: ";
constexpr const char* kHandHeldItemFileRoot = "HandHeldItemFile";

} // namespace

HandHeldItemFile::HandHeldItemFile() { version = kVersion; }

HandHeldItemFile::~HandHeldItemFile() = default;

HvObject* HandHeldItemFile::Create() { return new HandHeldItemFile(); }

// Names each field by hand, as CopyFrom does, so a new member needs a line in both. The record's
// name and loaded flag stay as they are.
void HandHeldItemFile::Reset()
{
    nameToken = "";
    descriptionToken = "";
    modelFileName = HvFileName();
    simModelFileName = HvFileName();
    weight = 0.0f;
    iconIndex = -1;
    itemType = 0;
    explosion.Reset();
    version = kVersion;
}

void HandHeldItemFile::CopyFrom(const HandHeldItemFile& o)
{
    nameToken = o.nameToken;
    descriptionToken = o.descriptionToken;
    modelFileName = o.modelFileName;
    simModelFileName = o.simModelFileName;
    weight = o.weight;
    iconIndex = o.iconIndex;
    itemType = o.itemType;
    explosion = o.explosion;
    loaded = o.loaded;
    version = o.version;
    name = o.name;
}

bool HandHeldItemFile::LoadFromFile(int32_t fileIndex)
{
    Reset();
    const bool read = ReadXMLDataFile(fileIndex, kHandHeldItemFilePrefix, kHandHeldItemFileRoot, [&](const HvXMLTag& child) {
        const HvXMLTag* c = &child;
        const HvString& n = c->name;
        // The names tested here win over the explosion data, which sees an element only when none
        // of them matches.
        if (n == "VersionNumber") version = TextToFloat(c->text);
        else if (n == "NameToken") nameToken = c->text;
        else if (n == "DescriptionToken") descriptionToken = c->text;
        else if (n == "ModelFileName") modelFileName.SetPath(c->text);
        else if (n == "SimModelFileName") simModelFileName.SetPath(c->text);
        else if (n == "Weight") weight = TextToFloat(c->text);
        else if (n == "IconNdx") iconIndex = TextToInt(c->text);
        else if (n == "Type") itemType = TextToInt(c->text);
        else explosion.ReadElement(*c);
    });
    if (!read) return false;
    // The index can be judged only once all children are read. By then the fields hold the file's
    // values, so the second Reset keeps a refused file from leaving a half-valid record.
    if (!explosion.CheckIndex(kHandHeldItemFilePrefix, fileIndex)) {
        Reset();
        return false;
    }
    return true;
}

void HandHeldItemFile::WriteElements(HvXMLTag& root) const
{
    AddF(root, "VersionNumber", version);
    AddText(root, "NameToken", nameToken);
    AddText(root, "DescriptionToken", descriptionToken);
    AddText(root, "ModelFileName", modelFileName);
    AddText(root, "SimModelFileName", simModelFileName);
    AddF(root, "Weight", weight);
    AddInt(root, "Type", itemType);
    // The explosion's elements go straight under the root, beside the item's own, where the last
    // branch of the loader picks them up again.
    explosion.WriteElements(root);
}

bool HandHeldItemFile::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kHandHeldItemFilePrefix, kHandHeldItemFileRoot, [this](HvXMLTag& root) { WriteElements(root); });
}

void HandHeldItemFile::Write(std::ostream& out) const
{
    HvDataFile::Write(out);
    HvString::Write(out, nameToken);
    HvString::Write(out, descriptionToken);
    HvString::Write(out, modelFileName);
    HvString::Write(out, simModelFileName);
    WriteLE(out, weight);
    WriteLE(out, iconIndex);
    WriteLE(out, itemType);
    explosion.Write(out);
}

void HandHeldItemFile::Read(std::istream& in)
{
    HvDataFile::Read(in);
    HvString::Read(in, nameToken);
    HvString::Read(in, descriptionToken);
    ReadFileName(in, modelFileName);
    ReadFileName(in, simModelFileName);
    ReadLE(in, weight);
    ReadLE(in, iconIndex);
    ReadLE(in, itemType);
    // The explosion is read only if all before it arrived; a failure in either part restores the
    // defaults.
    if (!in || !explosion.Read(in)) Reset();
}

uint32_t HandHeldItemFile::GetStreamSize() const
{
    // The 36 is 4 for the version, 5 * 4 for the capacity words of the name and four strings, and
    // 3 * 4 for weight, icon index and item type.
    return 36 + name.Capacity() + nameToken.Capacity() + descriptionToken.Capacity() + modelFileName.Capacity() +
           simModelFileName.Capacity() + ExplosionData::kStreamSize;
}
