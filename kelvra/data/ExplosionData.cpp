/*
 * Converts an explosion record between its fields, XML elements inside an owner's file, and a
 * fixed-size binary form. For XML the owner offers elements one at a time, and a bad coefficient
 * index is only remembered in a flag, so the owner has to ask for the verdict after the last
 * element. The binary path reads into a temporary and replaces the record only when every value
 * arrived. Reading and writing list the same values in the same order, so a change to one side
 * needs the same change on the other.
 */
#include "data/ExplosionData.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLTag.h"

namespace {

const char* const kVisualNames[] = {"No visual", "Frag Grenade", "AT4 Missile", "Claymore", "Flashbang"};

// The element names have to match those ReadZone looks for, or a saved zone loads back with its
// old values.
void WriteZone(HvXMLTag& root, const char* name, const ExplosionZone& z)
{
    HvXMLTag* t = HvXMLTag::Create(name);
    AddF(*t, "ZoneNearHalfHeight", z.nearHalfHeight);
    AddF(*t, "ZoneNearHalfWidth", z.nearHalfWidth);
    AddF(*t, "ZoneFarHalfHeight", z.farHalfHeight);
    AddF(*t, "ZoneFarHalfWidth", z.farHalfWidth);
    AddF(*t, "ZoneLength", z.length);
    root.AddChild(t);
}

// Fixes the order of the five zone floats for both Read and Write, so the two stream directions
// cannot drift apart. It passes mutable references because Read assigns through them.
template <class F>
void ZoneFields(ExplosionZone& z, F&& f)
{
    f(z.nearHalfHeight);
    f(z.nearHalfWidth);
    f(z.farHalfHeight);
    f(z.farHalfWidth);
    f(z.length);
}

} // namespace

const char* ExplosionData::VisualName(int32_t type)
{
    // The bound 5 is the length of kVisualNames and has to follow it. Callers get nullptr for any
    // other type, which can occur because neither ReadElement nor Read checks the range.
    return type >= 0 && type < 5 ? kVisualNames[type] : nullptr;
}

// Assigning a fresh object also clears badIndex_, so an owner that reuses a record calls this
// before loading the next file.
void ExplosionData::Reset() { *this = ExplosionData(); }

bool ExplosionData::CheckIndex(const char* prefix, int32_t fileIndex) const
{
    // The flag is left set, so each further call logs the line again and returns false.
    if (!badIndex_) return true;
    HvLog::Line(prefix, "file ", DataFilePath(fileIndex), " has a combat coefficient index outside 0 to 3");
    return false;
}

void ExplosionData::ReadZone(const HvXMLTag& element, ExplosionZone& zone)
{
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        const float v = TextToFloat(c->text);
        if (c->name == "ZoneNearHalfHeight") zone.nearHalfHeight = v;
        else if (c->name == "ZoneNearHalfWidth") zone.nearHalfWidth = v;
        else if (c->name == "ZoneFarHalfHeight") zone.farHalfHeight = v;
        else if (c->name == "ZoneFarHalfWidth") zone.farHalfWidth = v;
        else if (c->name == "ZoneLength") zone.length = v;
    }
}

void ExplosionData::ReadCombatCoefficient(const HvXMLTag& element)
{
    // The index starts at 0 for each element and applies only to the values after it. With V0 =
    // 10, index 2, V1 = 5 in that order, 10 goes to sets[0].v0 and 5 to sets[2].v1.
    int32_t index = 0;
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        if (c->name == "CombatCoefficientIndex") {
            index = TextToInt(c->text);
            // A valid index later in the same element makes values land again but does not clear
            // the flag.
            if (index < 0 || index >= kSetCount) badIndex_ = true;
            continue;
        }
        float* field = nullptr;
        // Guards the array access: after an index such as 4, field stays null and the value is
        // dropped.
        if (index >= 0 && index < kSetCount) {
            CombatCoefficientSet& s = sets[index];
            if (c->name == "CombatCoefficientV0") field = &s.v0;
            else if (c->name == "CombatCoefficientV1") field = &s.v1;
            else if (c->name == "CombatCoefficientV2") field = &s.v2;
            else if (c->name == "CombatCoefficientK1") field = &s.k1;
            else if (c->name == "CombatCoefficientK2") field = &s.k2;
        }
        if (field) *field = TextToFloat(c->text);
    }
}

// Returns false only for a name it does not know, so the owner can tell a foreign element from one
// consumed here. A bad coefficient index still returns true.
bool ExplosionData::ReadElement(const HvXMLTag& e)
{
    if (e.name == "ExplosionDataVersion") explosionDataVersion = TextToInt(e.text);
    else if (e.name == "VisualExplosionType") visualExplosionType = TextToInt(e.text);
    else if (e.name == "IsDirectional") isDirectional = e.ReadBool();
    else if (e.name == "IsStunOnly") isStunOnly = e.ReadBool();
    else if (e.name == "BlastRadius") {
        blastRadius = TextToFloat(e.text);
        // The square is derived here because the XML holds only the radius: 5 gives 25. Code that
        // sets blastRadius directly has to update the square too.
        blastRadiusSquared = blastRadius * blastRadius;
    } else if (e.name == "BackBlastRadius") {
        backBlastRadius = TextToFloat(e.text);
        backBlastRadiusSquared = backBlastRadius * backBlastRadius;
    } else if (e.name == "FrontZone") ReadZone(e, frontZone);
    else if (e.name == "BackZone") ReadZone(e, backZone);
    else if (e.name == "CombatCoefficient") ReadCombatCoefficient(e);
    else if (e.name == "DamageThroughWalls") damageThroughWalls = TextToFloat(e.text);
    else return false;
    return true;
}

void ExplosionData::WriteElements(HvXMLTag& root) const
{
    AddInt(root, "ExplosionDataVersion", explosionDataVersion);
    AddInt(root, "VisualExplosionType", visualExplosionType);
    root.AddChild(HvXMLTag::CreateBool("IsDirectional", isDirectional != 0));
    root.AddChild(HvXMLTag::CreateBool("IsStunOnly", isStunOnly != 0));
    AddF(root, "DamageThroughWalls", damageThroughWalls);
    AddF(root, "BlastRadius", blastRadius);
    if (isDirectional) {
        AddF(root, "BackBlastRadius", backBlastRadius);
        WriteZone(root, "FrontZone", frontZone);
        WriteZone(root, "BackZone", backZone);
    }
    // Sets 1 to 3 of a non-directional explosion are lost in XML, while the stream form carries
    // all four.
    const int32_t used = isDirectional ? kSetCount : 1;
    for (int32_t i = 0; i < used; ++i) {
        HvXMLTag* t = HvXMLTag::Create("CombatCoefficient");
        AddInt(*t, "CombatCoefficientIndex", i);
        AddF(*t, "CombatCoefficientV0", sets[i].v0);
        AddF(*t, "CombatCoefficientV1", sets[i].v1);
        AddF(*t, "CombatCoefficientV2", sets[i].v2);
        AddF(*t, "CombatCoefficientK1", sets[i].k1);
        AddF(*t, "CombatCoefficientK2", sets[i].k2);
        root.AddChild(t);
    }
}

bool ExplosionData::Read(std::istream& in)
{
    // The byte count has to stay equal to kStreamSize: 18 up to the squared blast radius, 40 for
    // the two zones, 12 for the back blast pair and wall damage, and 80 for the four sets, 150 in
    // all.
    ExplosionData d;
    ReadLE(in, d.explosionDataVersion);
    ReadLE(in, d.isDirectional);
    ReadLE(in, d.isStunOnly);
    ReadLE(in, d.visualExplosionType);
    ReadLE(in, d.blastRadius);
    ReadLE(in, d.blastRadiusSquared);
    ZoneFields(d.frontZone, [&](float& f) { ReadLE(in, f); });
    ZoneFields(d.backZone, [&](float& f) { ReadLE(in, f); });
    ReadLE(in, d.backBlastRadius);
    ReadLE(in, d.backBlastRadiusSquared);
    ReadLE(in, d.damageThroughWalls);
    for (CombatCoefficientSet& s : d.sets) {
        ReadLE(in, s.v0);
        ReadLE(in, s.v1);
        ReadLE(in, s.v2);
        ReadLE(in, s.k1);
        ReadLE(in, s.k2);
    }
    // One check at the end is enough, since a failed stream stays failed through the later reads.
    // Success replaces the whole record, which also clears badIndex_.
    if (!in) {
        Reset();
        return false;
    }
    *this = d;
    return true;
}

void ExplosionData::Write(std::ostream& out) const
{
    WriteLE(out, explosionDataVersion);
    WriteLE(out, isDirectional);
    WriteLE(out, isStunOnly);
    WriteLE(out, visualExplosionType);
    WriteLE(out, blastRadius);
    WriteLE(out, blastRadiusSquared);
    // ZoneFields needs mutable zones and this method is const, so it works on copies.
    ExplosionZone front = frontZone, back = backZone;
    ZoneFields(front, [&](float& f) { WriteLE(out, f); });
    ZoneFields(back, [&](float& f) { WriteLE(out, f); });
    WriteLE(out, backBlastRadius);
    WriteLE(out, backBlastRadiusSquared);
    WriteLE(out, damageThroughWalls);
    for (const CombatCoefficientSet& s : sets) {
        WriteLE(out, s.v0);
        WriteLE(out, s.v1);
        WriteLE(out, s.v2);
        WriteLE(out, s.k1);
        WriteLE(out, s.k2);
    }
}
