/*
 * Moves a gun record between memory and two outside forms: an XML file reached through a finder
 * index, and a binary stream. Loading resets the record, then sets fields by element name; the
 * plain floats go through one name table that saving uses too. A single field walk serves both
 * stream directions, while the size calculation repeats that layout by hand. The gun's own fields
 * sit in one struct, so defaults and copies are whole assignments.
 */
#include "data/GunFile.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <utility>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kGunFilePrefix = "GunFile: ";
constexpr const char* kGunFileRoot = "GunFile";
// A gun file is a few kilobytes of text; one past a megabyte is no gun file
// and is refused with its size before it is parsed.
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 20;

using FloatRef = float& (*)(GunFields&);

// Ties an element name to a function that picks the matching float out of the record it is given.
// The loader writes through that reference and saving reads through it.
struct FloatElement {
    const char* name;
    FloatRef ref;
};

#define GUN_FLOAT(element, expr) {element, [](GunFields& g) -> float& { return g.expr; }}
// WriteElements reaches some rows by position: counting from 0, accuracy fills 19 to 30, turn band
// velocities 31 to 35 and multipliers 36 to 40. A row inserted ahead of these shifts them, so add
// new rows at the end or change those numbers too.
const FloatElement kFloats[] = {
    GUN_FLOAT("MaxRange", maxRange),
    GUN_FLOAT("ReticuleBaseLeft", reticuleBase.left),
    GUN_FLOAT("ReticuleBaseTop", reticuleBase.top),
    GUN_FLOAT("ReticuleBaseRight", reticuleBase.right),
    GUN_FLOAT("ReticuleBaseBottom", reticuleBase.bottom),
    GUN_FLOAT("ReticulePipLeft", reticulePip.left),
    GUN_FLOAT("ReticulePipTop", reticulePip.top),
    GUN_FLOAT("ReticulePipRight", reticulePip.right),
    GUN_FLOAT("ReticulePipBottom", reticulePip.bottom),
    GUN_FLOAT("ReticulePipMaxOffset", reticulePipMaxOffset),
    GUN_FLOAT("ReticulePipBaseOffset", reticulePipBaseOffset),
    GUN_FLOAT("VelocityCoefficient0", velocityCoefficients[0]),
    GUN_FLOAT("VelocityCoefficient1", velocityCoefficients[1]),
    GUN_FLOAT("VelocityCoefficient2", velocityCoefficients[2]),
    GUN_FLOAT("KillCoefficient1", killCoefficients[0]),
    GUN_FLOAT("KillCoefficient2", killCoefficients[1]),
    GUN_FLOAT("ProjectileSpread", projectileSpread),
    GUN_FLOAT("Recoil", recoil),
    GUN_FLOAT("StabilizationTime", stabilizationTime),
    GUN_FLOAT("RunStandAccuracy", accuracy[0][0]),
    GUN_FLOAT("RunCrouchAccuracy", accuracy[0][1]),
    GUN_FLOAT("RunProneAccuracy", accuracy[0][2]),
    GUN_FLOAT("WalkStandAccuracy", accuracy[1][0]),
    GUN_FLOAT("WalkCrouchAccuracy", accuracy[1][1]),
    GUN_FLOAT("WalkProneAccuracy", accuracy[1][2]),
    GUN_FLOAT("ShuffleStandAccuracy", accuracy[2][0]),
    GUN_FLOAT("ShuffleCrouchAccuracy", accuracy[2][1]),
    GUN_FLOAT("ShuffleProneAccuracy", accuracy[2][2]),
    GUN_FLOAT("StationaryStandAccuracy", accuracy[3][0]),
    GUN_FLOAT("StationaryCrouchAccuracy", accuracy[3][1]),
    GUN_FLOAT("StationaryProneAccuracy", accuracy[3][2]),
    GUN_FLOAT("TurnBandVelocity1", turnBandVelocities[0]),
    GUN_FLOAT("TurnBandVelocity2", turnBandVelocities[1]),
    GUN_FLOAT("TurnBandVelocity3", turnBandVelocities[2]),
    GUN_FLOAT("TurnBandVelocity4", turnBandVelocities[3]),
    GUN_FLOAT("TurnBandVelocity5", turnBandVelocities[4]),
    GUN_FLOAT("TurnBandMultiplier1", turnBandMultipliers[0]),
    GUN_FLOAT("TurnBandMultiplier2", turnBandMultipliers[1]),
    GUN_FLOAT("TurnBandMultiplier3", turnBandMultipliers[2]),
    GUN_FLOAT("TurnBandMultiplier4", turnBandMultipliers[3]),
    GUN_FLOAT("TurnBandMultiplier5", turnBandMultipliers[4]),
    GUN_FLOAT("Weight", weight),
    GUN_FLOAT("MagazineWeight", magazineWeight),
    GUN_FLOAT("MuzzleFlashScale", muzzleFlashScale),
};
#undef GUN_FLOAT

// Returns a pointer into g, or null for a name the table lacks, which is how the loader passes
// over unknown elements. An empty name matches no row, as its first character is the terminator.
float* FindFloat(GunFields& g, const char* name)
{
    for (const FloatElement& e : kFloats)
        if (e.name[0] == name[0] && std::strcmp(e.name, name) == 0) return &e.ref(g);
    return nullptr;
}

// The name must be a row of kFloats, because the result is dereferenced without a test. The
// const_cast only lets saving share FindFloat with the loader; the float is not changed.
void AddFloatG(HvXMLTag& root, const GunFields& g, const char* name)
{
    AddG(root, name, *FindFloat(const_cast<GunFields&>(g), name));
}

// version, name word, fire-mode count, then after the modes 193 bytes of
// numbers, flags and the capacity words of six strings.
constexpr uint32_t kFixedBytes = 4 + 4 + 4 + 193;
// A fire mode: two u16, the flag and two capacity words.
constexpr uint32_t kFireModeMinBytes = 13;

} // namespace

GunFile::GunFile() { version = kVersion; }

GunFile::~GunFile() = default;

HvObject* GunFile::Create() { return new GunFile(); }

// Leaves loaded and name alone, as they belong to HvDataFile. A member added to GunFields is reset
// and copied with no change here, but the element code, StreamBody and kFixedBytes need it added
// by hand.
void GunFile::Reset()
{
    static_cast<GunFields&>(*this) = GunFields();
    version = kVersion;
}

void GunFile::CopyFrom(const GunFile& other)
{
    static_cast<GunFields&>(*this) = other;
    loaded = other.loaded;
    version = other.version;
    name = other.name;
}

// Fills one fire mode per option, growing the array as it goes. Counting restarts for each
// Selective element, so a later one with options replaces the earlier list: three modes, then an
// element with two options, leaves two. An element without options changes nothing.
void GunFile::ReadSelective(const HvXMLTag& element)
{
    int32_t counter = 0;
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        if (c->name != "SelectiveOption") continue;
        if (counter >= kMaxFireModes) break;
        ++counter;
        fireModes.SetSize(counter);
        GunFireMode mode;
        for (const auto& a : c->attributes) {
            if (a.key == "RateOfFire") mode.rateOfFire = static_cast<uint16_t>(TextToInt(a.value));
            else if (a.key == "RoundsPerPull") mode.roundsPerPull = static_cast<uint16_t>(TextToInt(a.value));
            else if (a.key == "IsFullAuto") mode.fullAuto = 1;
            else if (a.key == "StartSound") mode.startSound.SetPath(a.value);
            else if (a.key == "EndSound") mode.endSound.SetPath(a.value);
        }
        fireModes[counter - 1] = std::move(mode);
    }
}

// Stores accepted values from slot 0 upward without gaps: after a Reset, the texts 0.5, 2 and 4
// give the levels 2, 4 and 1, the last being the default. The counter test in the loop keeps
// writes within the three slots.
void GunFile::ReadZoomSettings(const HvXMLTag& element)
{
    int32_t counter = 0;
    for (const HvXMLTag* c = element.firstChild; c && counter < 3; c = c->nextSibling) {
        if (c->name != "Zoom") continue;
        const float v = TextToFloat(c->text);
        if (v >= 1.0f) zoomLevels[counter++] = v;
    }
}

// Resets first, so an element the file lacks leaves its field at the default and not at a value
// from an earlier load.
bool GunFile::LoadFromFile(int32_t fileIndex)
{
    Reset();
    const bool read = ReadXMLDataFile(fileIndex, kGunFilePrefix, kGunFileRoot, [&](const HvXMLTag& child) {
        const HvXMLTag* c = &child;
        const HvString& n = c->name;
        if (n == "VersionNumber") version = TextToFloat(c->text);
        else if (n == "Selective") ReadSelective(*c);
        else if (n == "ZoomSettings") ReadZoomSettings(*c);
        else if (n == "ModelFileName") modelFileName.SetPath(c->text);
        else if (n == "NameToken") nameToken = c->text;
        else if (n == "ReticuleTextureName") reticuleTextureName = c->text;
        else if (n == "UnderbarrelWeaponName") underbarrelWeaponName.SetPath(c->text);
        else if (n == "ProjectileFileName") projectileFileName.SetPath(c->text);
        else if (n == "DescriptionToken") descriptionToken = c->text;
        else if (n == "MagazineCapacity") magazineCapacity = static_cast<uint16_t>(TextToInt(c->text));
        else if (n == "ProjectileCount") projectileCount = static_cast<uint16_t>(TextToInt(c->text));
        else if (n == "WeaponMotionType") weaponMotionType = TextToInt(c->text);
        else if (n == "IconNdx") iconIndex = TextToInt(c->text);
        else if (n == "TracerFrequency") tracerFrequency = TextToInt(c->text);
        else if (n == "Silenced") silenced = TextToInt(c->text) != 0;
        else if (n == "HasUnderbarrelWeapon") hasUnderbarrelWeapon = TextToInt(c->text) != 0;
        else if (n == "ForwardGrip") forwardGrip = TextToInt(c->text) != 0;
        else if (float* f = FindFloat(*this, n.CStr())) *f = TextToFloat(c->text);
    }, nullptr, kMaxFileBytes);
    if (!read) return false;
    // Tested only after the whole file is read, since the Selective element may stand anywhere in
    // it. Read has no such test and accepts a mode count of 0.
    if (fireModes.Count() == 0) {
        HvLog::Line(kGunFilePrefix, "file ", DataFilePath(fileIndex), " has no selector settings");
        return false;
    }
    return true;
}

// The loader goes by name, so the order here shapes the file's text but not what loads back. Each
// name has to match one that LoadFromFile tests or a row of kFloats, or its value is lost on the
// next load.
void GunFile::WriteElements(HvXMLTag& root) const
{
    AddF(root, "VersionNumber", version);
    AddText(root, "ModelFileName", modelFileName);
    AddText(root, "NameToken", nameToken);
    AddF(root, "Weight", weight);
    AddInt(root, "MagazineCapacity", magazineCapacity);
    AddFloatG(root, *this, "MagazineWeight");
    AddF(root, "MaxRange", maxRange);
    for (const char* n : {"VelocityCoefficient0", "VelocityCoefficient1", "VelocityCoefficient2", "KillCoefficient1",
                          "KillCoefficient2"})
        AddFloatG(root, *this, n);
    AddInt(root, "ProjectileCount", projectileCount);
    AddFloatG(root, *this, "ProjectileSpread");
    AddText(root, "ReticuleTextureName", reticuleTextureName);
    for (const char* n : {"ReticulePipLeft", "ReticulePipTop", "ReticulePipRight", "ReticulePipBottom",
                          "ReticuleBaseLeft", "ReticuleBaseTop", "ReticuleBaseRight", "ReticuleBaseBottom",
                          "ReticulePipBaseOffset", "ReticulePipMaxOffset"})
        AddFloatG(root, *this, n);
    HvXMLTag* selective = HvXMLTag::Create("Selective");
    for (const GunFireMode& m : fireModes) {
        HvXMLTag* o = HvXMLTag::Create("SelectiveOption");
        o->AddAttribute("RateOfFire", FormatInt(m.rateOfFire).c_str());
        // IsFullAuto is left out for other modes because even a value of 0 would read back as full
        // auto. A full-auto mode is saved without RoundsPerPull, which then loads as 0.
        if (m.fullAuto) {
            o->AddAttribute("IsFullAuto", "1");
            o->AddAttribute("StartSound", m.startSound.CStr());
            o->AddAttribute("EndSound", m.endSound.CStr());
        } else if (m.rateOfFire > 0) {
            o->AddAttribute("RoundsPerPull", FormatInt(m.roundsPerPull).c_str());
            o->AddAttribute("StartSound", m.startSound.CStr());
        }
        selective->AddChild(o);
    }
    root.AddChild(selective);
    AddFloatG(root, *this, "Recoil");
    // The twelve accuracy elements follow Recoil and StabilizationTime in the table.
    for (int32_t i = 19; i < 31; ++i) AddFloatG(root, *this, kFloats[i].name);
    for (int32_t b = 0; b < 5; ++b) {
        AddFloatG(root, *this, kFloats[31 + b].name);
        AddFloatG(root, *this, kFloats[36 + b].name);
    }
    AddFloatG(root, *this, "StabilizationTime");
    AddInt(root, "WeaponMotionType", weaponMotionType);
    AddInt(root, "HasUnderbarrelWeapon", hasUnderbarrelWeapon ? 1 : 0);
    AddInt(root, "ForwardGrip", forwardGrip ? 1 : 0);
    // Clearing hasUnderbarrelWeapon drops the name from the saved file even while the record still
    // holds it.
    if (underbarrelWeaponName.Length() > 0 && hasUnderbarrelWeapon)
        AddText(root, "UnderbarrelWeaponName", underbarrelWeaponName);
    AddInt(root, "Silenced", silenced ? 1 : 0);
    HvXMLTag* zoom = HvXMLTag::Create("ZoomSettings");
    for (int32_t i = 0; i < GetZoomLevelCount(); ++i) AddG(*zoom, "Zoom", zoomLevels[i]);
    root.AddChild(zoom);
    if (projectileFileName.Length() > 0 && (weaponMotionType == 4 || weaponMotionType == 5))
        AddText(root, "ProjectileFileName", projectileFileName);
    AddFloatG(root, *this, "MuzzleFlashScale");
    AddInt(root, "TracerFrequency", tracerFrequency);
    AddText(root, "DescriptionToken", descriptionToken);
}

bool GunFile::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kGunFilePrefix, kGunFileRoot, [this](HvXMLTag& root) { WriteElements(root); });
}

namespace {

// The stream form after the fire modes, the same walk for Read and Write.
template <class G, class Num, class Str>
void StreamBody(G& g, Num&& num, Str&& str)
{
    // Call order and member types fix the bytes: a uint16_t takes 2, a flag 1, a float or int32_t
    // 4. Adding, moving or retyping a line changes the format for both directions, and kFixedBytes
    // has to follow.
    str(g.modelFileName);
    str(g.nameToken);
    num(g.magazineCapacity);
    num(g.unnamed);
    num(g.maxRange);
    for (auto& v : g.velocityCoefficients) num(v);
    for (auto& v : g.killCoefficients) num(v);
    num(g.projectileCount);
    num(g.projectileSpread);
    for (auto& v : g.zoomLevels) num(v);
    num(g.recoil);
    for (auto& row : g.accuracy)
        for (auto& v : row) num(v);
    num(g.stabilizationTime);
    num(g.weaponMotionType);
    num(g.iconIndex);
    num(g.weight);
    num(g.magazineWeight);
    str(g.projectileFileName);
    num(g.silenced);
    num(g.hasUnderbarrelWeapon);
    num(g.forwardGrip);
    str(g.underbarrelWeaponName);
    num(g.muzzleFlashScale);
    num(g.tracerFrequency);
    str(g.reticuleTextureName);
    num(g.reticuleBase.left);
    num(g.reticuleBase.top);
    num(g.reticuleBase.right);
    num(g.reticuleBase.bottom);
    num(g.reticulePip.left);
    num(g.reticulePip.top);
    num(g.reticulePip.right);
    num(g.reticulePip.bottom);
    num(g.reticulePipMaxOffset);
    num(g.reticulePipBaseOffset);
    str(g.descriptionToken);
}

} // namespace

void GunFile::Write(std::ostream& out) const
{
    HvDataFile::Write(out);
    WriteLE(out, static_cast<uint32_t>(fireModes.Count()));
    for (const GunFireMode& m : fireModes) {
        WriteLE(out, m.rateOfFire);
        WriteLE(out, m.roundsPerPull);
        WriteLE(out, m.fullAuto);
        HvString::Write(out, m.startSound);
        HvString::Write(out, m.endSound);
    }
    StreamBody(*this, [&](const auto& v) { WriteLE(out, v); }, [&](const HvString& s) { HvString::Write(out, s); });
}

void GunFile::Read(std::istream& in)
{
    // The stream carries no turn bands, and the Reset after a failure would put defaults in them.
    // They are set aside here and put back at the end, on success and failure alike.
    const GunFields keptTurnBands = *this;
    HvDataFile::Read(in);
    uint32_t n = 0;
    // The order of the tests matters: with n at most 255 the casts to int32_t cannot go negative,
    // and the array is sized only once the stream could hold the modes. A count of 200 needs at
    // least 200 * 13 = 2600 bytes. A refused count sets failbit, which also keeps the loop below
    // from starting.
    if (ReadLE(in, n) && (n > static_cast<uint32_t>(kMaxFireModes) || !StreamCountFits(in, n, kFireModeMinBytes) ||
                          !fireModes.SetSizeNoCopy(static_cast<int32_t>(n))))
        in.setstate(std::ios::failbit);
    for (int32_t i = 0; in && i < fireModes.Count(); ++i) {
        GunFireMode& m = fireModes[i];
        ReadLE(in, m.rateOfFire);
        ReadLE(in, m.roundsPerPull);
        ReadLE(in, m.fullAuto);
        ReadFileName(in, m.startSound);
        ReadFileName(in, m.endSound);
    }
    StreamBody(*this, [&](auto& v) { ReadLE(in, v); }, [&](HvString& s) {
        HvString text;
        HvString::Read(in, text);
        s = std::move(text);
    });
    // StreamBody runs even on a failed stream, so this one test covers both a refused count and a
    // stream that ends early.
    if (!in) Reset();
    for (int32_t b = 0; b < 5; ++b) {
        turnBandVelocities[b] = keptTurnBands.turnBandVelocities[b];
        turnBandMultipliers[b] = keptTurnBands.turnBandMultipliers[b];
    }
}

// Must agree with what Write puts out. Strings count by capacity, not length, because the whole
// buffer is streamed. The fixed part is 4 + 4 + 4 + 193 = 205, so one fire mode with strings of
// capacity 0 makes 205 + 13 = 218 bytes.
uint32_t GunFile::GetStreamSize() const
{
    uint32_t size = kFixedBytes + name.Capacity() + modelFileName.Capacity() + nameToken.Capacity() +
                    projectileFileName.Capacity() + underbarrelWeaponName.Capacity() +
                    reticuleTextureName.Capacity() + descriptionToken.Capacity();
    for (const GunFireMode& m : fireModes)
        size += kFireModeMinBytes + m.startSound.Capacity() + m.endSound.Capacity();
    return size;
}
