/*
 * Keeps a projectile record in two forms, XML elements and a binary stream, and hands the
 * explosion part of both to its ExplosionData member. Loading XML starts from the defaults, fills
 * in what the file names, then checks the explosion's index before accepting the record. Write and
 * Read share one fixed field order, which carries no field names. A new field therefore has to be
 * added to Reset, CopyFrom, both forms and GetStreamSize together.
 */
#include "data/ProjectileFile.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kProjectileFilePrefix = "ProjectileFile: ";
constexpr const char* kProjectileFileRoot = "ProjectileFile";

} // namespace

ProjectileFile::ProjectileFile() { version = kVersion; }

ProjectileFile::~ProjectileFile() = default;

HvObject* ProjectileFile::Create() { return new ProjectileFile(); }

// Leaves the inherited name and loaded flag as they are; only the version among the copied base
// fields returns to its default.
void ProjectileFile::Reset()
{
    type = 0;
    nameToken = "";
    descriptionToken = "";
    modelFileName = HvFileName();
    weight = airResistanceConstant = delayTime = 0.0f;
    detonateOnImpact = 0;
    initialVelocity = 20.0f;
    iconIndex = -1;
    explosion.Reset();
    version = kVersion;
}

// Copies field by field, including the base's loaded, version and name, so a field missing from
// this list would keep the target's old value.
void ProjectileFile::CopyFrom(const ProjectileFile& o)
{
    type = o.type;
    nameToken = o.nameToken;
    descriptionToken = o.descriptionToken;
    modelFileName = o.modelFileName;
    weight = o.weight;
    airResistanceConstant = o.airResistanceConstant;
    delayTime = o.delayTime;
    detonateOnImpact = o.detonateOnImpact;
    initialVelocity = o.initialVelocity;
    iconIndex = o.iconIndex;
    explosion = o.explosion;
    loaded = o.loaded;
    version = o.version;
    name = o.name;
}

bool ProjectileFile::LoadFromFile(int32_t fileIndex)
{
    Reset();
    // Elements absent from the file keep the values Reset gave them, such as 20 for
    // initialVelocity. The flag is normalised on the way in: a DetonateOnImpact of 2 is stored as
    // 1 and saved as "1". In the last branch ReadElement runs first, and the icon index is tried
    // only when it returns false.
    const bool read = ReadXMLDataFile(fileIndex, kProjectileFilePrefix, kProjectileFileRoot, [&](const HvXMLTag& child) {
        const HvXMLTag* c = &child;
        const HvString& n = c->name;
        if (n == "VersionNumber") version = TextToFloat(c->text);
        else if (n == "Type") type = TextToInt(c->text);
        else if (n == "NameToken") nameToken = c->text;
        else if (n == "DescriptionToken") descriptionToken = c->text;
        else if (n == "ModelFileName") modelFileName.SetPath(c->text);
        else if (n == "Weight") weight = TextToFloat(c->text);
        else if (n == "AirResistanceConstant") airResistanceConstant = TextToFloat(c->text);
        else if (n == "DetonateOnImpact") detonateOnImpact = TextToInt(c->text) != 0;
        else if (n == "DelayTime") delayTime = TextToFloat(c->text);
        else if (n == "InitialVelocity") initialVelocity = TextToFloat(c->text);
        else if (!explosion.ReadElement(*c) && n == "IconNdx") iconIndex = TextToInt(c->text);
    });
    if (!read) return false;
    // Checked after the whole file is read, since the index can come from any child. The Reset
    // keeps a refused file's values from staying in the record.
    if (!explosion.CheckIndex(kProjectileFilePrefix, fileIndex)) {
        Reset();
        return false;
    }
    return true;
}

// With no icon element written, a record loaded with IconNdx 5 comes back from a save and load
// with iconIndex -1.
void ProjectileFile::WriteElements(HvXMLTag& root) const
{
    AddG(root, "VersionNumber", version);
    AddInt(root, "Type", type);
    AddText(root, "NameToken", nameToken);
    AddText(root, "DescriptionToken", descriptionToken);
    AddText(root, "ModelFileName", modelFileName);
    AddG(root, "Weight", weight);
    AddG(root, "AirResistanceConstant", airResistanceConstant);
    AddText(root, "DetonateOnImpact", detonateOnImpact ? "1" : "0");
    AddG(root, "DelayTime", delayTime);
    AddG(root, "InitialVelocity", initialVelocity);
    explosion.WriteElements(root);
}

bool ProjectileFile::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kProjectileFilePrefix, kProjectileFileRoot, [this](HvXMLTag& root) { WriteElements(root); });
}

// The base part goes first and the explosion last; Read must take the fields in exactly this order
// and with the same types, or every later value shifts.
void ProjectileFile::Write(std::ostream& out) const
{
    HvDataFile::Write(out);
    WriteLE(out, type);
    HvString::Write(out, nameToken);
    HvString::Write(out, descriptionToken);
    HvString::Write(out, modelFileName);
    WriteLE(out, weight);
    WriteLE(out, airResistanceConstant);
    WriteLE(out, delayTime);
    WriteLE(out, detonateOnImpact);
    WriteLE(out, initialVelocity);
    WriteLE(out, iconIndex);
    explosion.Write(out);
}

void ProjectileFile::Read(std::istream& in)
{
    HvDataFile::Read(in);
    ReadLE(in, type);
    HvString::Read(in, nameToken);
    HvString::Read(in, descriptionToken);
    ReadFileName(in, modelFileName);
    ReadLE(in, weight);
    ReadLE(in, airResistanceConstant);
    ReadLE(in, delayTime);
    ReadLE(in, detonateOnImpact);
    ReadLE(in, initialVelocity);
    ReadLE(in, iconIndex);
    // One test at the end covers all the reads above, because a failed stream stays failed. It
    // also comes before the explosion is read, so that step is skipped once the stream has run
    // out.
    if (!in || !explosion.Read(in)) Reset();
}

// The strings and the explosion are added to a fixed part, which must change whenever Write gains
// or loses a number.
uint32_t ProjectileFile::GetStreamSize() const
{
    return 45 + name.Capacity() + nameToken.Capacity() + descriptionToken.Capacity() + modelFileName.Capacity() +
           ExplosionData::kStreamSize;
}
