/*
 * Moves a vehicle's settings between memory, an XML file and a byte stream. The kFloats table
 * drives the float fields in all of these paths and in CopyFrom, while the weapon list is sized
 * through SetWeaponCount before its places are filled. Both readers check the weapon count before
 * sizing the list, and both fall back to Reset on damaged input.
 */
#include "data/VehicleFile.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kVehicleFilePrefix = "VehicleFile: ";
constexpr const char* kVehicleFileRoot = "VehicleFile";

// Pairs an XML element name with the member it fills, so one loop can serve every float.
struct FloatElement {
    const char* name;
    float VehicleFile::*field;
};
// The order is also the byte order in Write and Read, so moving or inserting a row changes the
// stream form. A new row needs a matching default in Reset.
const FloatElement kFloats[] = {
    {"BodyMass", &VehicleFile::bodyMass},
    {"WheelMass", &VehicleFile::wheelMass},
    {"SuspensionStrength", &VehicleFile::suspensionStrength},
    {"Acceleration", &VehicleFile::acceleration},
    {"Deacceleration", &VehicleFile::deacceleration},
    {"TopSpeed", &VehicleFile::topSpeed},
    {"TurningSpeed", &VehicleFile::turningSpeed},
};

// A weapon's type and the capacity word of its file name.
constexpr uint32_t kWeaponMinBytes = 8;

} // namespace

VehicleFile::VehicleFile() { version = 1.0f; }

VehicleFile::~VehicleFile() = default;

HvObject* VehicleFile::Create() { return new VehicleFile(); }

// Leaves loaded and name alone; callers that need them cleared must do so themselves.
void VehicleFile::Reset()
{
    type = 6;
    modelName = "";
    weapons.SetSize(0);
    bodyMass = 1000.0f;
    wheelMass = 15.0f;
    suspensionStrength = 115.0f;
    acceleration = 1.0f;
    deacceleration = 0.5f;
    topSpeed = 3.0f;
    turningSpeed = kTurningSpeed;
    version = 1.0f;
}

void VehicleFile::CopyFrom(const VehicleFile& o)
{
    type = o.type;
    modelName = o.modelName;
    weapons = o.weapons;
    for (const FloatElement& f : kFloats) this->*(f.field) = o.*(f.field);
    loaded = o.loaded;
    version = o.version;
    name = o.name;
}

// A negative count becomes 0. LoadFromFile and Read then go by weapons.Count(), not by the number
// they asked for.
bool VehicleFile::SetWeaponCount(int32_t n)
{
    if (n < 0) n = 0;
    return weapons.SetCapacity(n);
}

bool VehicleFile::LoadFromFile(int32_t fileIndex)
{
    Reset();
    // Reset does not touch this flag, so without this line a failed load would keep the flag of an
    // earlier one.
    loaded = 0;
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kVehicleFilePrefix, kVehicleFileRoot, doc);
    if (!root) return false;
    const int32_t elements = root->GetChildCount();
    int32_t position = 0;
    // Doubles as the stop signal: once set, the loop ends and the text completes the log line.
    const char* damage = nullptr;
    for (const HvXMLTag* c = root->firstChild; c && !damage; c = c->nextSibling) {
        const HvString& n = c->name;
        if (n == "VersionNumber") version = TextToFloat(c->text);
        else if (n == "ModelName") modelName = c->text;
        else if (n == "Type") type = TextToInt(c->text);
        else if (n == "WeaponCount") {
            const int32_t count = TextToInt(c->text);
            // The limit counts all children of the root, so with 10 children a count of 10 passes
            // and 11 is refused before any storage is asked for.
            if (count > elements || !SetWeaponCount(count)) damage = " has a WeaponCount larger than its elements";
        } else if (n == "Weapon") {
            // This also refuses a "Weapon" that comes before "WeaponCount", as the list is still
            // empty then. Fewer weapons than the count are accepted.
            if (position >= weapons.Count()) {
                damage = " has a Weapon element beyond its WeaponCount";
                break;
            }
            VehicleWeapon& w = weapons[position++];
            for (const auto& a : c->attributes) {
                if (a.key == "WeaponType") w.weaponType = TextToInt(a.value);
                else if (a.key == "WeaponFilename") w.weaponFilename = a.value;
            }
        } else {
            // An element name that matches no row is ignored.
            for (const FloatElement& f : kFloats)
                if (n == f.name) this->*(f.field) = TextToFloat(c->text);
        }
    }
    if (damage) {
        HvLog::Line(kVehicleFilePrefix, "file ", DataFilePath(fileIndex), damage);
        Reset();
        return false;
    }
    loaded = 1;
    return true;
}

bool VehicleFile::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kVehicleFilePrefix, kVehicleFileRoot, [&](HvXMLTag& root) {
        AddF(root, "VersionNumber", version);
        AddInt(root, "Type", type);
        AddText(root, "ModelName", modelName);
        // Must come before the weapons, since LoadFromFile needs the list sized when it meets the
        // first one.
        AddInt(root, "WeaponCount", weapons.Count());
        for (const VehicleWeapon& w : weapons) {
            HvXMLTag* t = HvXMLTag::Create("Weapon");
            t->AddAttribute("WeaponType", FormatInt(w.weaponType).c_str());
            t->AddAttribute("WeaponFilename", w.weaponFilename.CStr());
            root.AddChild(t);
        }
        for (const FloatElement& f : kFloats) AddG(root, f.name, this->*(f.field));
    });
}

// Read takes the fields in exactly this order, so the two must change together.
void VehicleFile::Write(std::ostream& out) const
{
    HvDataFile::Write(out);
    WriteLE(out, type);
    HvString::Write(out, modelName);
    WriteLE(out, static_cast<uint32_t>(weapons.Count()));
    for (const VehicleWeapon& w : weapons) {
        WriteLE(out, w.weaponType);
        HvString::Write(out, w.weaponFilename);
    }
    for (const FloatElement& f : kFloats) WriteLE(out, this->*(f.field));
}

void VehicleFile::Read(std::istream& in)
{
    HvDataFile::Read(in);
    ReadLE(in, type);
    HvString::Read(in, modelName);
    uint32_t n = 0;
    // The count is checked against the stream before the list is sized: 10 weapons need at least
    // 80 bytes. A refused count sets the failbit, which skips the weapon loop and leads to the
    // Reset at the end.
    if (ReadLE(in, n) && (!StreamCountFits(in, n, kWeaponMinBytes) || !SetWeaponCount(static_cast<int32_t>(n))))
        in.setstate(std::ios::failbit);
    for (int32_t i = 0; in && i < weapons.Count(); ++i) {
        ReadLE(in, weapons[i].weaponType);
        HvString::Read(in, weapons[i].weaponFilename);
    }
    for (const FloatElement& f : kFloats) ReadLE(in, this->*(f.field));
    // Any short or refused read ends in defaults, so no half-read vehicle remains.
    if (!in) Reset();
}

uint32_t VehicleFile::GetStreamSize() const
{
    // The seven floats take 28 of the fixed 48 bytes, so another row in kFloats must raise it by
    // 4.
    uint32_t size = 48 + name.Capacity() + modelName.Capacity();
    // Each weapon adds its type and the capacity word, 8 bytes, plus the capacity itself:
    // capacities of 16 and 32 add 64 in all.
    for (const VehicleWeapon& w : weapons) size += 8 + w.weaponFilename.Capacity();
    return size;
}
