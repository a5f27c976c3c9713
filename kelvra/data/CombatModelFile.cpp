/*
 * Loads, saves, copies and streams one set of combat tuning values, driven by a single table that
 * ties each element name to its member. XML loading looks names up in that table, so the order of
 * elements in a file does not matter. The binary stream carries the bare values and depends on the
 * table's order. Reset holds the defaults and runs before an XML load and after a failed stream
 * read.
 */
#include "data/CombatModelFile.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kCombatModelFilePrefix = "CombatModelFile: ";
constexpr const char* kCombatModelFileRoot = "CombatModelFile";

using FloatField = float CombatModelFile::*;
using IntField = int32_t CombatModelFile::*;

// Element order of the saved file (the armoured chest factors are an array).
struct Element {
    const char* name;
    // Each row uses exactly one of f, i and chest. The loops that choose by else test chest first,
    // then f, and otherwise take i, so a row with none of them set would go through a null member
    // pointer.
    FloatField f;
    IntField i;
    int chest; // index into the chest factors, or -1
};

const Element kElements[] = {
    {"BallisticHeadFactor", &CombatModelFile::ballisticHeadFactor, nullptr, -1},
    {"BallisticChestFactor", &CombatModelFile::ballisticChestFactor, nullptr, -1},
    {"BallisticArmoredChestFactor0", nullptr, nullptr, 0},
    {"BallisticArmoredChestFactor1", nullptr, nullptr, 1},
    {"BallisticArmoredChestFactor2", nullptr, nullptr, 2},
    {"BallisticArmoredChestFactor3", nullptr, nullptr, 3},
    {"BallisticAbdomenFactor", &CombatModelFile::ballisticAbdomenFactor, nullptr, -1},
    {"BallisticUpperArmFactor", &CombatModelFile::ballisticUpperArmFactor, nullptr, -1},
    {"BallisticLowerArmFactor", &CombatModelFile::ballisticLowerArmFactor, nullptr, -1},
    {"BallisticUpperLegFactor", &CombatModelFile::ballisticUpperLegFactor, nullptr, -1},
    {"BallisticLowerLegFactor", &CombatModelFile::ballisticLowerLegFactor, nullptr, -1},
    {"ArcadeModeKillChanceFactor", &CombatModelFile::arcadeModeKillChanceFactor, nullptr, -1},
    {"RecruitFriendlyKillChanceFactor", &CombatModelFile::recruitFriendlyKillChanceFactor, nullptr, -1},
    {"RecruitFriendlySkillAdjustment", nullptr, &CombatModelFile::recruitFriendlySkillAdjustment, -1},
    {"RecruitEnemySkillAdjustment", nullptr, &CombatModelFile::recruitEnemySkillAdjustment, -1},
    {"EliteFriendlySkillAdjustment", nullptr, &CombatModelFile::eliteFriendlySkillAdjustment, -1},
    {"EliteEnemySkillAdjustment", nullptr, &CombatModelFile::eliteEnemySkillAdjustment, -1},
    {"RecruitEnemyDelayFactor", &CombatModelFile::recruitEnemyDelayFactor, nullptr, -1},
    {"VeteranEnemyDelayFactor", &CombatModelFile::veteranEnemyDelayFactor, nullptr, -1},
    {"EliteEnemyDelayFactor", &CombatModelFile::eliteEnemyDelayFactor, nullptr, -1},
    {"RecruitEnemyAimFactor", &CombatModelFile::recruitEnemyAimFactor, nullptr, -1},
    {"EliteEnemyAimFactor", &CombatModelFile::eliteEnemyAimFactor, nullptr, -1},
};

// The stream order is the save order: head, chest, the four armoured chest
// factors, then the rest as listed. Every value is four bytes.
template <class R, class F>
void EachValue(R& r, F&& f)
{
    // R is the const class for Write and the plain class for Read, so both share one walk and
    // cannot differ in order. The 22 rows give 22 * 4 = 88 bytes after the base part. Adding,
    // removing or moving a row changes the stream form, so both ends must have the same table.
    for (const Element& e : kElements) {
        if (e.chest >= 0) f(r.ballisticArmoredChestFactor[e.chest]);
        else if (e.f) f(r.*(e.f));
        else f(r.*(e.i));
    }
}

} // namespace

CombatModelFile::CombatModelFile() { version = kVersion; }

CombatModelFile::~CombatModelFile() = default;

HvObject* CombatModelFile::Create() { return new CombatModelFile(); }

void CombatModelFile::Reset()
{
    // The defaults are set by hand, not through the table, so a value added to the table needs its
    // own line here. Reset leaves name and loaded alone.
    for (float& f : ballisticArmoredChestFactor) f = 0.0f;
    ballisticHeadFactor = ballisticChestFactor = ballisticAbdomenFactor = 0.0f;
    ballisticUpperArmFactor = ballisticLowerArmFactor = 0.0f;
    ballisticUpperLegFactor = ballisticLowerLegFactor = 0.0f;
    arcadeModeKillChanceFactor = recruitFriendlyKillChanceFactor = 0.5f;
    // The adjustments mirror each other: recruit gives friendlies +2 and enemies -2, elite the
    // reverse.
    recruitFriendlySkillAdjustment = 2;
    recruitEnemySkillAdjustment = -2;
    eliteFriendlySkillAdjustment = -2;
    eliteEnemySkillAdjustment = 2;
    recruitEnemyDelayFactor = veteranEnemyDelayFactor = eliteEnemyDelayFactor = 1.0f;
    recruitEnemyAimFactor = 1.25f;
    eliteEnemyAimFactor = 0.75f;
    version = kVersion;
}

void CombatModelFile::CopyFrom(const CombatModelFile& o)
{
    // The chest rows of the table have neither f nor i, so the loop below passes over them and the
    // array is copied on its own.
    for (int i = 0; i < 4; ++i) ballisticArmoredChestFactor[i] = o.ballisticArmoredChestFactor[i];
    for (const Element& e : kElements) {
        if (e.f) this->*(e.f) = o.*(e.f);
        if (e.i) this->*(e.i) = o.*(e.i);
    }
    loaded = o.loaded;
    version = o.version;
    name = o.name;
}

bool CombatModelFile::LoadFromFile(int32_t fileIndex)
{
    // Defaults come first, so an element absent from the file keeps its default. Since Reset does
    // not touch loaded, it is cleared separately and becomes 1 again only after a successful read.
    Reset();
    loaded = 0;
    const bool read = ReadXMLDataFile(fileIndex, kCombatModelFilePrefix, kCombatModelFileRoot, [&](const HvXMLTag& child) {
        const HvXMLTag* c = &child;
        // The version has no row in the table, so it is handled before the search.
        if (c->name == "VersionNumber") {
            version = TextToFloat(c->text);
            return;
        }
        for (const Element& e : kElements) {
            // A name that matches no row is ignored. An element that occurs twice is stored twice,
            // so the last one wins.
            if (c->name != e.name) continue;
            if (e.chest >= 0) ballisticArmoredChestFactor[e.chest] = TextToFloat(c->text);
            else if (e.f) this->*(e.f) = TextToFloat(c->text);
            else this->*(e.i) = TextToInt(c->text);
            break;
        }
    });
    if (!read) return false;
    loaded = 1;
    return true;
}

bool CombatModelFile::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kCombatModelFilePrefix, kCombatModelFileRoot, [&](HvXMLTag& root) {
        // Written apart from the table, as LoadFromFile reads it.
        AddF(root, "VersionNumber", version);
        for (const Element& e : kElements) {
            if (e.chest >= 0) AddF(root, e.name, ballisticArmoredChestFactor[e.chest]);
            else if (e.f) AddF(root, e.name, this->*(e.f));
            else AddInt(root, e.name, this->*(e.i));
        }
    });
}

void CombatModelFile::Write(std::ostream& out) const
{
    HvDataFile::Write(out);
    EachValue(*this, [&](const auto& v) { WriteLE(out, v); });
}

void CombatModelFile::Read(std::istream& in)
{
    HvDataFile::Read(in);
    EachValue(*this, [&](auto& v) { ReadLE(in, v); });
    // A stream that ends early would leave new values mixed with old ones, so all of them return
    // to their defaults. The stream stays failed, which is how the caller learns of it.
    if (!in) Reset();
}
