// The script's variables, tags, areas and its 100 functions (CallFunction).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/MissionScriptBlock.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvWString.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "script/OrlScriptMgr.h"

namespace {

// Tolerance below which an area's radius counts as zero, so functions 78 to 80 replace it with a
// radius given by the script.
constexpr float kRadiusEpsilon = 0.000001f;
// Does two jobs: function 45 returns it as the distance when an area is missing, so a "closer
// than" test fails, and function 46 starts its search from it as a squared distance.
constexpr float kFarAway = 1000000000.0f;
// The "nothing found" word for functions that return a variable id or a room. Functions that
// return a count or a truth value mostly answer 0 instead.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Words each function pops: every function consumes its arguments before any
// lookup can fail, so the stack stays balanced whatever is found.
constexpr uint8_t kArgCounts[OrlScriptMgr::kFunctionCount] = {
    1, 1, 2, 2, 2, 2, 2, 2, 2, 2, // 0-9
    1, 1, 3, 3, 3, 2, 2, 1, 1, 1, // 10-19
    1, 1, 0, 0, 0, 0, 0, 2, 2, 1, // 20-29
    0, 0, 0, 0, 1, 1, 1, 1, 1, 1, // 30-39
    1, 1, 1, 2, 2, 2, 1, 1, 0, 0, // 40-49
    0, 0, 0, 1, 1, 1, 1, 1, 1, 1, // 50-59
    1, 1, 1, 2, 2, 2, 2, 2, 2, 1, // 60-69
    1, 1, 1, 1, 1, 1, 2, 1, 3, 3, // 70-79
    3, 1, 1, 2, 2, 2, 2, 1, 0, 0, // 80-89
    0, 1, 1, 1, 1, 1, 1, 1, 0, 1, // 90-99
};

// The stack holds untyped 32-bit words, so a float travels as its bit pattern. The copy
// reinterprets the bits without breaking the aliasing rules: 0x3F800000 becomes 1.0.
float F(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The inverse of F: it stores the float's bits and does not convert the value, so 1.0 becomes
// 0x3F800000 and not 1.
uint32_t W(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

uint32_t B(bool b) { return b ? 1u : 0u; }
// Truth lies in the low byte alone: 1 and 0xFF are true, but 0x100 is false. The stop commands in
// RunInstructions test their word the same way, and the two must agree.
bool T(uint32_t word) { return (word & 0xFF) != 0; }

// Gives the calls that need a C string an empty one when the string has no buffer.
const char* Text(const HvString& s) { return s.GetBuffer() ? s.GetBuffer() : ""; }

// A unit address packs company, platoon and fire team into bytes 3, 2 and 1, with 0xFF meaning
// "not narrowed further". Company 1 is 0x01FFFF00, its platoon 2 is 0x0102FF00, and that platoon's
// team 3 is 0x01020300. An index of 255 would therefore read as a whole unit.
uint32_t CompanyUnit(int32_t c) { return (static_cast<uint32_t>(c) << 24) | 0xFFFF00u; }
uint32_t PlatoonUnit(int32_t c, int32_t p)
{
    return (static_cast<uint32_t>(c) << 24) | ((static_cast<uint32_t>(p) & 0xFF) << 16) | 0xFF00u;
}
uint32_t TeamUnit(int32_t c, int32_t p, int32_t t)
{
    return (static_cast<uint32_t>(c) << 24) | ((static_cast<uint32_t>(p) & 0xFF) << 16) |
           ((static_cast<uint32_t>(t) & 0xFF) << 8);
}

// Calls f(objectId, activeFlag) for every member of the addressed level.
template <class Fn>
void ForEachMember(const IOrlScriptWorld& w, int32_t c, int32_t p, int32_t t, Fn&& f)
{
    // The callback receives the whole member record. A slot whose record cannot be read is
    // skipped, so the number of calls can be lower than GetMemberCount says.
    for (int32_t m = 0, n = w.GetMemberCount(c, p, t); m < n; ++m) {
        OrlScriptMember member;
        if (w.GetMember(c, p, t, m, member)) f(member);
    }
}

template <class Fn>
void ForEachSoldierOfPlatoon(const IOrlScriptWorld& w, uint32_t a, Fn&& f)
{
    const int32_t c = a >> 24, p = (a >> 16) & 0xFF;
    for (int32_t t = 0, n = w.GetTeamCount(c, p); t < n; ++t) ForEachMember(w, c, p, t, f);
}

template <class Fn>
void ForEachSoldierOfCompany(const IOrlScriptWorld& w, uint32_t a, Fn&& f)
{
    const int32_t c = a >> 24;
    // Each platoon's address is built afresh, so the lower bytes of the incoming address do not
    // matter: any address inside the company visits the whole company.
    for (int32_t p = 0, n = w.GetPlatoonCount(c); p < n; ++p) ForEachSoldierOfPlatoon(w, PlatoonUnit(c, p), f);
}

template <class Fn>
void ForEachSoldierOfFireTeam(const IOrlScriptWorld& w, uint32_t a, Fn&& f)
{
    ForEachMember(w, a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, f);
}

// The addressed level: company (platoon byte 0xFF), platoon (team byte 0xFF)
// or fire team.
template <class Fn>
void ForEachSoldierOfUnit(const IOrlScriptWorld& w, uint32_t a, Fn&& f)
{
    // The platoon byte must be tested first. A company address has 0xFF in the team byte as well,
    // so testing that one first would treat 0x01FFFF00 as platoon 255 of company 1.
    if (((a >> 16) & 0xFF) == 0xFF) ForEachSoldierOfCompany(w, a, f);
    else if (((a >> 8) & 0xFF) == 0xFF) ForEachSoldierOfPlatoon(w, a, f);
    else ForEachSoldierOfFireTeam(w, a, f);
}

bool IsActive(const IOrlScriptWorld& w, const OrlScriptMember& m)
{
    // A member counts as active through its own flag or through the world letting it come back, so
    // a soldier waiting to respawn still keeps its unit from counting as empty.
    return m.flag1 || w.CanRespawn(m.objectId);
}

void Centre(const OrlScriptMgr::Area& a, float out[3])
{
    // A box has no stored centre, so its midpoint is computed per axis: 10 to 30 gives 20. Other
    // areas carry the centre themselves.
    for (int i = 0; i < 3; ++i) out[i] = a.kind == 1 ? (a.boxMin[i] + a.boxMax[i]) / 2.0f : a.centre[i];
}

// Awareness targets: one object, or the humans of a fire team, platoon or company.
enum { kObjectTarget, kTeamTarget, kPlatoonTarget, kCompanyTarget };
constexpr int32_t kHostageBehaviour = 26;
constexpr int32_t kCaptiveBehaviour = 27;

// Whether an enabled, living observer's awareness list (0 A, 1 B) holds the
// target. List A asks a unit target's records for awareness kind 1; both lists
// want a human of the target's company, platoon and fire team as the level needs,
// and list B wants a human for an object target too.
bool Knows(const IOrlScriptWorld& w, int32_t observer, int list, int level, uint32_t target)
{
    // The observer is checked before its list is read: a disabled or destroyed soldier knows
    // nothing, whatever records it still holds.
    if (w.IsObjectDisabled(observer) || w.IsObjectDestroyed(observer)) return false;
    for (int32_t i = 0, n = w.GetAwarenessCount(observer, list); i < n; ++i) {
        OrlScriptAwareness rec;
        if (!w.GetAwareness(observer, list, i, rec)) continue;
        if (level == kObjectTarget) {
            // An object target is matched by id and ignores the record's kind bits. In list B the
            // match must also be a human, so a known vehicle is found through list A alone.
            if (rec.objectId == static_cast<int32_t>(target) &&
                (list == 0 || w.GetObjectKind(rec.objectId) == IOrlScriptWorld::kHuman))
                return true;
            continue;
        }
        // Bits 5 to 8 of the flags hold the awareness kind, and 0x20 is kind 1 in that field.
        // Flags of 0x21 pass because bit 0 is masked out; 0x60 is kind 3 and fails.
        if (list == 0 && (rec.flags & 0x1E0u) != 0x20u) continue;
        if (w.GetObjectKind(rec.objectId) != IOrlScriptWorld::kHuman) continue;
        if (w.GetObjectCompany(rec.objectId) != static_cast<int32_t>(target >> 24)) continue;
        // The platoon byte of a company target is 0xFF and would match no real platoon, so the
        // test is left out at that level. The team test below is likewise limited to team targets.
        if (level != kCompanyTarget && w.GetObjectPlatoon(rec.objectId) != static_cast<int32_t>((target >> 16) & 0xFF))
            continue;
        if (level == kTeamTarget && w.GetObjectFireTeam(rec.objectId) != static_cast<int32_t>((target >> 8) & 0xFF))
            continue;
        return true;
    }
    return false;
}

// Whether any observer soldier of a company (or of a platoon only) knows the target.
bool KnownToSoldiers(const IOrlScriptWorld& w, uint32_t observer, bool platoonOnly, int list, int level, uint32_t target)
{
    bool found = false;
    // The member walk cannot be stopped early, so once one soldier knows the target the remaining
    // visits skip the costly list search and keep the result.
    const auto visit = [&](const OrlScriptMember& m) {
        if (!found) found = Knows(w, m.objectId, list, level, target);
    };
    if (platoonOnly) ForEachSoldierOfPlatoon(w, observer, visit);
    else ForEachSoldierOfCompany(w, observer, visit);
    return found;
}

// The arithmetic, conversion, comparison and logic functions (2 to 13, 15 to
// 17): they read no state, and the interpreter's fast path calls them on the
// stack's words directly.
uint32_t Arithmetic(uint32_t id, uint32_t a0, uint32_t a1, uint32_t a2)
{
    const uint32_t a[3] = {a0, a1, a2};
    const int32_t ia = static_cast<int32_t>(a0), ib = static_cast<int32_t>(a1);
    // Operands arrive in push order, so a0 is the left-hand side: pushing 7 and then 2 makes
    // function 3 return 5. Add, subtract and multiply work on unsigned words, so they wrap on
    // overflow, and the same bits serve for signed values.
    switch (id) {
    case 2: return a[0] + a[1];
    case 3: return a[0] - a[1];
    case 4: return a[0] * a[1];
    case 5:
        // Division by zero has a defined result here, the dividend: 7 / 0 gives 7. The test must
        // come before the division, which would otherwise be undefined.
        if (ib == 0) return a[0];
        // INT_MIN / -1 overflows; integer operations wrap, so it gives INT_MIN.
        if (ib == -1) return 0u - a[0];
        return static_cast<uint32_t>(ia / ib);
    case 6: return W(F(a[0]) + F(a[1]));
    case 7: return W(F(a[0]) - F(a[1]));
    case 8: return W(F(a[0]) * F(a[1]));
    case 9:
        // The float counterpart of the rule above: a divisor within 0.000001 of zero, on either
        // side, returns the dividend's bits unchanged.
        if (std::fabs(static_cast<double>(F(a[1]))) <= 0.000001) return a[0];
        return W(F(a[0]) / F(a[1]));
    case 10: return W(static_cast<float>(ia));
    case 11: {
        // Out-of-range floats (and NaN) are clamped: the conversion is undefined there.
        const float f = F(a[0]);
        // Written as a negated comparison so that NaN, which fails every ordering, enters this
        // branch as well. NaN then gives 0 and anything at or below -2147483648 gives the smallest
        // integer.
        if (!(f > -2147483648.0f)) return f != f ? 0u : 0x80000000u;
        if (f >= 2147483648.0f) return 0x7FFFFFFFu;
        // The range tests above make this cast defined. It truncates toward zero: 2.9 gives 2 and
        // -2.9 gives -2.
        return static_cast<uint32_t>(static_cast<int32_t>(f));
    }
    case 12:
        // The third word selects the comparison, and an unknown selector gives false. Both sides
        // are compared as signed integers, so 0xFFFFFFFF is less than 0.
        switch (static_cast<int32_t>(a[2])) {
        case 0: return B(ia == ib);
        case 1: return B(ia < ib);
        case 2: return B(ia > ib);
        case 3: return B(ia <= ib);
        case 4: return B(ia >= ib);
        case 5: return B(ia != ib);
        default: return 0;
        }
    case 13:
        // Floats have two comparisons, less and greater, with 0 and 1 as selectors. They do not
        // share the numbering of function 12, where 0 is equality.
        if (a[2] == 0) return B(F(a[0]) < F(a[1]));
        if (a[2] == 1) return B(F(a[0]) > F(a[1]));
        return 0;
    case 15: return B(T(a[0]) && T(a[1]));
    case 16: return B(T(a[0]) || T(a[1]));
    case 17: return B(!T(a[0]));    default:
        return 0;
    }
}

} // namespace

// ---- tags and texts -----------------------------------------------------------------------

void OrlScriptMgr::BindTags()
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    const MissionScriptBlock* mission = missionRecord_;
    // Without a world or a mission record nothing is bound and existing bindings stay as they are.
    // The maps are not cleared here in any case: a tag that is found overwrites the entry of its
    // id and the others remain.
    if (!world || !mission) return;
    // The mission record's tag tables: actors, vehicles and objects are the
    // three object tables, bound first, fifth and sixth; then the fire-team,
    // platoon and company tags. A name that finds nothing binds nothing.
    const auto bindObjects = [&](int32_t list) {
        const auto& entries = mission->dependencies[list];
        for (int32_t i = 0; i < entries.Count(); ++i) {
            const int32_t id = world->FindObjectByName(Text(entries[i].tag));
            // Stores the object id under the entry's id, which is the number scripts use. The
            // three object tables share this map, so when two entries have the same id the later
            // binding wins.
            if (id != -1) objectVariables[entries[i].id] = id;
        }
    };
    bindObjects(MissionScriptBlock::kActor);
    const auto& teams = mission->dependencies[MissionScriptBlock::kTeam];
    const auto& platoons = mission->dependencies[MissionScriptBlock::kPlatoon];
    const auto& companies = mission->dependencies[MissionScriptBlock::kCompany];
    const int32_t nc = world->GetCompanyCount();
    for (int32_t i = 0; i < teams.Count(); ++i) {
        bool found = false;
        // The flag is part of every loop condition, so the first fire team with the tag's name
        // ends all three loops. If names repeat, the lowest company, then platoon, then team is
        // bound.
        for (int32_t c = 0; c < nc && !found; ++c)
            for (int32_t p = 0, np = world->GetPlatoonCount(c); p < np && !found; ++p)
                for (int32_t t = 0, nt = world->GetTeamCount(c, p); t < nt && !found; ++t) {
                    HvString name;
                    if (world->GetTeamName(c, p, t, name) && name == teams[i].tag) {
                        unitVariables[teams[i].id] = TeamUnit(c, p, t);
                        found = true;
                    }
                }
    }
    for (int32_t i = 0; i < platoons.Count(); ++i) {
        bool found = false;
        for (int32_t c = 0; c < nc && !found; ++c)
            for (int32_t p = 0, np = world->GetPlatoonCount(c); p < np && !found; ++p) {
                HvString name;
                if (world->GetPlatoonName(c, p, name) && name == platoons[i].tag) {
                    unitVariables[platoons[i].id] = PlatoonUnit(c, p);
                    found = true;
                }
            }
    }
    for (int32_t i = 0; i < companies.Count(); ++i)
        for (int32_t c = 0; c < nc; ++c) {
            HvString name;
            if (world->GetCompanyName(c, name) && name == companies[i].tag) {
                unitVariables[companies[i].id] = CompanyUnit(c);
                break;
            }
        }
    bindObjects(MissionScriptBlock::kVehicle);
    // Mission data always names existing objects here; one that is missing is
    // left unbound like any other.
    bindObjects(MissionScriptBlock::kObject);
}

void OrlScriptMgr::BuildTextReferences()
{
    // Starts from an empty map, so a rebuild leaves no reference to a string that has gone. A
    // mission without a text table ends with none, and its strings are then handled as literal
    // text.
    textReferences.clear();
    if (!missionRecord_ || static_cast<uint32_t>(missionRecord_->table) == 0xFFFFFFFFu) return;
    const uint32_t t = static_cast<uint32_t>(missionRecord_->table);
    uint32_t n = 0;
    // The table number goes above bit 20 and a running index below it: with table 3 the first
    // marked string gets 0x300000 and the second 0x300001. The index advances for marked strings
    // alone, in the iteration order of strings_, so that order has to match the order of the
    // table's texts.
    for (const auto& [id, text] : strings_)
        if (text.StartsWith("?")) textReferences[id] = (t << 20) + n++;
}

bool OrlScriptMgr::GetScriptString(int32_t id, HvString& out) const
{
    // The return value tells whether the text carried the "?" mark, not whether the id exists. A
    // missing id gives an empty text and false, the same result as an unmarked empty string, so
    // callers that care must check strings_ themselves.
    auto it = strings_.find(id);
    out = it == strings_.end() ? HvString("") : it->second;
    if (!out.StartsWith("?")) return false;
    // Drops the mark, so "?Hold" comes back as "Hold".
    out = HvString(Text(out) + 1);
    return true;
}

bool OrlScriptMgr::AddTextParams(HvGameMessage* message, int32_t stringId) const
{
    if (!message) return false;
    // The receiver gets a pair: a text id with an empty string, or kNone with the literal text.
    // Exactly one half carries the content.
    uint32_t textId = kNone;
    HvString text("");
    auto ref = textReferences.find(stringId);
    if (ref != textReferences.end()) {
        textId = ref->second;
        // Without a string manager the text cannot be checked: it counts as
        // empty, as the receiver could not show it either.
        const HvStrMgr* strings = HvStrMgr::Get();
        // Both failure paths leave before any parameter is added, so a message whose text is empty
        // is not left with half a pair.
        if (textId == kNone || !strings) return false;
        const HvWString wide = strings->GetText(textId);
        if (!wide.GetBuffer() || !*wide.GetBuffer()) return false;
    } else {
        // A literal text is sent without its "?" if it has one. That covers a marked string that
        // has no entry in textReferences.
        GetScriptString(stringId, text);
        if (!*Text(text)) return false;
    }
    const bool first = message->AddParam(HvUInt::Create(textId));
    // The second parameter is added before the first result is looked at. With the operands
    // swapped, a failed first add would skip the second and change the message's layout.
    return message->AddParam(HvStr::Create(text)) && first;
}

// ---- areas ---------------------------------------------------------------------------------

bool OrlScriptMgr::FindArea(int32_t id, Area& area) const
{
    // The lookup order decides when an id exists in several places: object variable, then
    // location, then area record. The first two fill in the centre alone and rely on the default
    // values for kind, radius and level.
    area = Area();
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (!world) return false;
    auto obj = objectVariables.find(id);
    if (obj != objectVariables.end()) {
        // An object that no longer exists has no position: the area is not found.
        return world->GetObjectPosition(obj->second, area.centre);
    }
    if (world->FindLocation(id, area.centre)) return true;
    // An area alias is resolved just before the record lookup and for one step only, so an alias
    // should hold a real area id and not another alias.
    auto alias = areaAliases.find(id);
    if (alias != areaAliases.end()) id = alias->second;
    OrlScriptAreaRecord rec;
    if (!world->FindAreaRecord(id, rec)) return false;
    area.level = rec.level;
    if (rec.shape == 0) {
        area.kind = 1;
        for (int i = 0; i < 3; ++i) {
            // The two corners may be stored in any order. Sorting them per axis turns 30 and 10
            // into 10 to 30; without it the containment test could never succeed on that axis.
            area.boxMin[i] = std::fmin(rec.first[i], rec.second[i]);
            area.boxMax[i] = std::fmax(rec.first[i], rec.second[i]);
        }
    } else {
        area.kind = 0;
        float d2 = 0.0f;
        for (int i = 0; i < 3; ++i) {
            area.centre[i] = rec.first[i];
            // For a round area the second point lies on the rim, so the radius is its distance
            // from the centre: centre (0, 0, 0) and rim (3, 4, 0) give 5.
            const float d = rec.second[i] - rec.first[i];
            d2 += d * d;
        }
        area.radius = std::sqrt(d2);
    }
    return true;
}

bool OrlScriptMgr::IsObjectInArea(int32_t objectId, const Area& area) const
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    float p[3];
    // A destroyed object is in no area even if it still has a position, so the unit counts leave
    // out destroyed soldiers.
    if (!world || !world->GetObjectPosition(objectId, p) || world->IsObjectDestroyed(objectId)) return false;
    bool inside;
    if (area.kind == 0) {
        const float dx = p[0] - area.centre[0], dy = p[1] - area.centre[1];
        // Height counts when the area is not tied to a level. Otherwise the distance is measured
        // flat and the level test at the end decides the vertical part.
        const float dz = area.level == -1 ? p[2] - area.centre[2] : 0.0f;
        // Squares are compared to avoid the root, and the rim is outside: at offset (3, 4, 0) and
        // radius 5, 25 < 25 is false. A radius of 0 therefore contains nothing, which is why
        // functions 78 to 80 can supply one.
        inside = dx * dx + dy * dy + dz * dz < area.radius * area.radius;
    } else {
        // Box edges count as inside, unlike the rim of a round area, and just x and y are tested.
        inside = area.boxMin[0] <= p[0] && p[0] <= area.boxMax[0] && area.boxMin[1] <= p[1] && p[1] <= area.boxMax[1];
    }
    if (!inside) return false;
    return area.level == -1 || world->PassesLevelTest(objectId, area.level);
}

int32_t OrlScriptMgr::CountTeamInArea(uint32_t a, const Area& area) const
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (!world) return 0;
    int32_t n = 0;
    // The containment result is added as 0 or 1. The platoon and company counts are built on this
    // one, so they share its rules.
    ForEachSoldierOfFireTeam(*world, a, [&](const OrlScriptMember& m) { n += IsObjectInArea(m.objectId, area); });
    return n;
}

int32_t OrlScriptMgr::CountPlatoonInArea(uint32_t a, const Area& area) const
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (!world) return 0;
    int32_t n = 0;
    const int32_t c = a >> 24, p = (a >> 16) & 0xFF;
    for (int32_t t = 0, nt = world->GetTeamCount(c, p); t < nt; ++t) n += CountTeamInArea(TeamUnit(c, p, t), area);
    return n;
}

int32_t OrlScriptMgr::CountCompanyInArea(uint32_t a, const Area& area) const
{
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    if (!world) return 0;
    int32_t n = 0;
    const int32_t c = a >> 24;
    for (int32_t p = 0, np = world->GetPlatoonCount(c); p < np; ++p) n += CountPlatoonInArea(PlatoonUnit(c, p), area);
    return n;
}

// ---- temporaries ------------------------------------------------------------------------------

int32_t OrlScriptMgr::NewObjectVariable(int32_t objectId)
{
    // Objects, units and area aliases draw from the same counter, so a temporary id belongs to one
    // of the three maps and the ids run without gaps. ReleaseTemporaries depends on both.
    const int32_t id = tempVariableCounter_++;
    objectVariables[id] = objectId;
    return id;
}

int32_t OrlScriptMgr::NewUnitVariable(uint32_t address)
{
    const int32_t id = tempVariableCounter_++;
    unitVariables[id] = address;
    return id;
}

int32_t OrlScriptMgr::NewAreaAlias(int32_t areaId)
{
    const int32_t id = tempVariableCounter_++;
    areaAliases[id] = areaId;
    return id;
}

int32_t OrlScriptMgr::NewString(const HvString& text)
{
    // Strings have their own counter because they live in their own map. A string and an object
    // temporary may carry the same number without clashing.
    const int32_t id = tempStringCounter_++;
    strings_[id] = text;
    return id;
}

void OrlScriptMgr::ReleaseTemporaries()
{
    // Walks up from kTempBase and stops at the first number that none of the maps holds. With two
    // objects and one alias it erases base, base + 1 and base + 2 and stops at base + 3. Erasing a
    // single temporary elsewhere would leave a gap and strand the ones after it, and mission ids
    // must stay out of this range or they would be erased too.
    for (int32_t k = kTempBase;; ++k) {
        if (objectVariables.erase(k)) continue;
        if (unitVariables.erase(k)) continue;
        if (areaAliases.erase(k)) continue;
        break;
    }
    // Numbers are used again from here on, so a temporary id kept from before the release may
    // later name something else.
    tempVariableCounter_ = kTempBase;
    for (int32_t k = kTempBase; strings_.erase(k); ++k) {
    }
    tempStringCounter_ = kTempBase;
}

// ---- functions -----------------------------------------------------------------------------------

namespace {

// A stateless function on the stack's top words in place: its arguments are
// popped and its result pushed, with the id known when it is compiled. The
// caller has checked that the stack holds the arguments (every one takes 1 to 3).
template <uint32_t Id>
inline size_t ApplyStateless(uint32_t* words, size_t n)
{
    constexpr size_t k = kArgCounts[Id];
    static_assert(k >= 1 && k <= 3);
    // The arguments are the top k words with the first pushed lowest. Arithmetic takes them by
    // value, so the result can overwrite the lowest one. For 5, 7, 2 with function 3, the stack
    // becomes 5, 5.
    const uint32_t* top = words + n - k;
    words[n - k] = Arithmetic(Id, top[0], k > 1 ? top[1] : 0, k > 2 ? top[2] : 0);
    return n - k + 1;
}

} // namespace

void OrlScriptMgr::RunInstructions(Block* block)
{
    // The stack's storage and count and the block's code are kept in locals.
    // They are written back before a command or function that is not inlined
    // here and read again after it: it may push, pop, grow the stack or run
    // the queue. A command may not change the block's code, but its size is
    // read again after every such call all the same. No instruction here adds
    // more than one word, so room for one word an instruction left is made
    // at the start and after every such call, and a push checks nothing.
    uint32_t* words = nullptr;
    size_t n = 0;
    const Instruction* code = nullptr;
    size_t count = 0;
    // Refreshes every cached local after a call that may have moved the storage. Here i is the
    // first instruction whose push still needs room, so callers pass i + 1 once the current one is
    // finished and i while its result is still to be pushed.
    const auto reload = [&](size_t i) {
        code = block->instructions.data();
        count = block->instructions.size();
        // At least one word: a function's result is pushed after its call.
        const size_t room = i < count ? count - i : 1;
        // Growing comes before the pointer is taken, since a reallocation would leave an older
        // pointer dangling.
        if (stackWords_.size() - stackCount_ < room) GrowOperandStack(stackCount_ + room);
        words = stackWords_.data();
        n = stackCount_;
    };
    reload(0);
    for (size_t i = 0; i < count; ++i) {
        const Instruction ins = code[i];
        switch (ins.opcode) {
        case 1: case 2: case 3: case 4:
            words[n++] = ins.operand;
            continue;
        case 6: {
            const uint32_t id = ins.operand;
            if (id == 11 || id == 12) {
                // The conditions' stops: 11 stops on a true word, 12 on a false one.
                const bool word = n != 0 && (words[--n] & 0xFF) != 0;
                // This break leaves the switch and reaches the break behind it, which ends the
                // loop. Instructions that should go on use continue to skip that one.
                if (word == (id == 11)) break;
                continue;
            }
            // The called command works on the member count, so the local must be written back
            // first, or words pushed here would be lost to it.
            stackCount_ = n;
            const bool go = ExecuteOtherCommand(id);
            reload(i + 1);
            if (!go) break;
            continue;
        }
        case 7: {
            const uint32_t id = ins.operand;
            // The stateless functions; each case falls to the call below when
            // the stack is short of its arguments.
            switch (id) {
// The id is a literal in every case, so the argument count is fixed at compile time. The continue
// resumes the instruction loop, while the break leaves the inner switch alone and leads to the
// general call.
#define CORVANE_STATELESS(ID)                                                                                        \
    case ID:                                                                                                         \
        if (n >= kArgCounts[ID]) {                                                                                   \
            n = ApplyStateless<ID>(words, n);                                                                        \
            continue;                                                                                                \
        }                                                                                                            \
        break;
                // The list must hold ids that Arithmetic implements. Function 14 is left out
                // because it reads the variable maps.
                CORVANE_STATELESS(2) CORVANE_STATELESS(3) CORVANE_STATELESS(4) CORVANE_STATELESS(5)
                CORVANE_STATELESS(6) CORVANE_STATELESS(7) CORVANE_STATELESS(8) CORVANE_STATELESS(9)
                CORVANE_STATELESS(10) CORVANE_STATELESS(11) CORVANE_STATELESS(12) CORVANE_STATELESS(13)
                CORVANE_STATELESS(15) CORVANE_STATELESS(16) CORVANE_STATELESS(17)
#undef CORVANE_STATELESS
            default: break;
            }
            stackCount_ = n;
            const uint32_t r = CallFunction(id);
            // Passes i and not i + 1 because the result has not been pushed yet. At the last
            // instruction of ten, i is 9 and room for one word is made, which the next line uses.
            reload(i);
            words[n++] = r;
            continue;
        }
        default:
            continue;
        }
        break;
    }
    // Words left over stay on the stack for the caller, whether the block ran to its end or a stop
    // command cut it short.
    stackCount_ = n;
}

uint32_t OrlScriptMgr::CallFunction(uint32_t id)
{
    // Must precede any use of kArgCounts, which has one entry for each valid id. An unknown id
    // gives 0 and pops nothing.
    if (id >= static_cast<uint32_t>(kFunctionCount)) return 0;
    // Fast path of the stateless functions that every condition uses: their
    // words are taken off the stack in place.
    if (id >= 2 && id <= 17 && id != 14) {
        const size_t n = kArgCounts[id];
        // With too few words on the stack the fast path stands aside, and FunctionResult takes the
        // arguments through PopOperand instead.
        if (stackCount_ >= n) {
            const uint32_t* top = stackWords_.data() + stackCount_ - n;
            const uint32_t r = Arithmetic(id, top[0], n > 1 ? top[1] : 0, n > 2 ? top[2] : 0);
            stackCount_ -= n;
            return r;
        }
    }
    return FunctionResult(id);
}

uint32_t OrlScriptMgr::FunctionResult(uint32_t id)
{
    uint32_t a[3] = {0, 0, 0};
    const int n = kArgCounts[id];
    // The last argument is on top, so filling the array backwards puts the words in push order.
    // Arguments a function does not take stay 0.
    for (int i = n - 1; i >= 0; --i) a[i] = PopOperand();
    const int32_t ia = static_cast<int32_t>(a[0]), ib = static_cast<int32_t>(a[1]);
    const IOrlScriptWorld* world = IOrlScriptWorld::Existing();

    // Translates a script variable into an object id. On failure it returns false and leaves the
    // output untouched, and the unit lookup below works alike.
    const auto object = [&](uint32_t var, int32_t& out) {
        auto it = objectVariables.find(static_cast<int32_t>(var));
        if (it == objectVariables.end()) return false;
        out = it->second;
        return true;
    };
    const auto unit = [&](uint32_t var, uint32_t& out) {
        auto it = unitVariables.find(static_cast<int32_t>(var));
        if (it == unitVariables.end()) return false;
        out = it->second;
        return true;
    };
    const auto companyKills = [&](uint32_t address) {
        uint32_t kills = 0;
        if (world)
            ForEachSoldierOfCompany(*world, address, [&](const OrlScriptMember& m) {
                const int32_t k = world->GetKillCount(m.objectId);
                // Counts that are zero or negative add nothing, so a soldier without a valid count
                // cannot lower its company's total.
                if (k > 0) kills += static_cast<uint32_t>(k);
            });
        return static_cast<int32_t>(kills);
    };
    const auto activeCount = [&](uint32_t address, int level) {
        int32_t count = 0;
        if (!world) return 0;
        const auto f = [&](const OrlScriptMember& m) { count += IsActive(*world, m); };
        // Level 0 is the company, 1 the platoon, and anything else the fire team.
        if (level == 0) ForEachSoldierOfCompany(*world, address, f);
        else if (level == 1) ForEachSoldierOfPlatoon(*world, address, f);
        else ForEachSoldierOfFireTeam(*world, address, f);
        return count;
    };
    const auto textOf = [&](uint32_t sid) {
        auto ref = textReferences.find(static_cast<int32_t>(sid));
        if (ref != textReferences.end()) {
            HvString out("");
            if (HvStrMgr* strings = HvStrMgr::Get()) {
                const HvWString wide = strings->GetText(ref->second);
                std::string narrow;
                // Narrows the localised text one 16-bit unit at a time, keeping the low byte:
                // 0x0041 becomes "A". Without a string manager the text stays empty.
                for (const char16_t* p = wide.GetBuffer(); p && *p; ++p) narrow += static_cast<char>(*p);
                out = HvString(narrow.c_str());
            }
            return out;
        }
        HvString s;
        GetScriptString(static_cast<int32_t>(sid), s);
        return s;
    };

    switch (id) {
    case 0: {
        auto it = boolVariables.find(ia);
        return B(it != boolVariables.end() && it->second);
    }
    case 1: {
        auto it = intVariables.find(ia);
        return it == intVariables.end() ? 0u : static_cast<uint32_t>(it->second);
    }
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 15: case 16: case 17:
        return Arithmetic(id, a[0], a[1], a[2]);
    case 14: {
        // Two different variables are equal if they lead to the same thing. The first operand's
        // map decides the comparison: an object is compared with objects and a unit with units,
        // and a mismatch of kinds is unequal. For areas, an alias that stands for 12 equals a
        // plain 12.
        bool same = a[0] == a[1];
        if (!same) {
            int32_t oa = 0, ob = 0;
            uint32_t ua = 0, ub = 0;
            if (object(a[0], oa)) same = object(a[1], ob) && oa == ob;
            else if (unit(a[0], ua)) same = unit(a[1], ub) && ua == ub;
            else {
                auto x = areaAliases.find(ia), y = areaAliases.find(ib);
                same = (x != areaAliases.end() ? x->second : ia) == (y != areaAliases.end() ? y->second : ib);
            }
        }
        if (a[2] == 0) return B(same);
        if (a[2] == 1) return B(!same);
        return 0;
    }
    case 18: {
        int32_t o = 0;
        if (!world || !object(a[0], o)) return 0;
        const int32_t k = world->GetKillCount(o);
        return k < 0 ? 0u : static_cast<uint32_t>(k);
    }
    case 19: {
        uint32_t u = 0;
        return unit(a[0], u) ? static_cast<uint32_t>(companyKills(u)) : 0u;
    }
    case 20: case 21: case 41: case 42:
        return 0;
    case 22: {
        if (!world) return kNone;
        // Starting from 0 means nobody leads without a kill.
        int32_t best = 0, candidate = -1;
        for (int32_t i = 0, count = world->GetObjectCount(); i < count; ++i) {
            const int32_t o = world->GetObjectAt(i);
            if (world->GetObjectKind(o) != IOrlScriptWorld::kHuman) continue;
            const int32_t k = world->GetKillCount(o);
            if (k > best) {
                best = k;
                candidate = o;
            } else if (k == best) {
                // A tie clears the leader but keeps the score to beat. Kills of 3, 5, 5 give
                // nobody, while 5, 5, 7 give the third human, because 7 still exceeds 5.
                candidate = -1;
            }
        }
        return candidate == -1 ? kNone : static_cast<uint32_t>(NewObjectVariable(candidate));
    }
    case 23: {
        if (!world) return kNone;
        int32_t best = 0, candidate = -1;
        for (int32_t c = 0, count = world->GetCompanyCount(); c < count; ++c) {
            // The same rule applied to company totals, so two companies level at the top give no
            // leader.
            const int32_t k = companyKills(CompanyUnit(c));
            if (k > best) {
                best = k;
                candidate = c;
            } else if (k == best) {
                candidate = -1;
            }
        }
        return candidate == -1 ? kNone : static_cast<uint32_t>(NewUnitVariable(CompanyUnit(candidate)));
    }
    case 24: case 25: case 26:
        // Functions 24, 25 and 26 ask whether the rules value is 0, 1 or 2.
        return B(world && world->GetRulesValue() == static_cast<int32_t>(id - 24));
    case 27: return static_cast<uint32_t>(g_HvRandom.RangeInt(ia, ib));
    case 28: return W(g_HvRandom.RangeFloat(F(a[0]), F(a[1])));
    case 29: {
        int32_t o = 0;
        float p[3];
        return B(world && object(a[0], o) && world->GetObjectPosition(o, p) && !world->IsObjectDestroyed(o));
    }
    case 30: {
        int32_t count = 0;
        if (world)
            for (int32_t c = 0, nc = world->GetCompanyCount(); c < nc; ++c) count += activeCount(CompanyUnit(c), 0);
        return static_cast<uint32_t>(count);
    }
    case 31: {
        if (!world) return kNone;
        // Takes the first living human in the world's object order, so the answer depends on that
        // order when several are alive.
        for (int32_t i = 0, count = world->GetObjectCount(); i < count; ++i) {
            const int32_t o = world->GetObjectAt(i);
            if (world->GetObjectKind(o) == IOrlScriptWorld::kHuman && !world->IsObjectDestroyed(o))
                return static_cast<uint32_t>(NewObjectVariable(o));
        }
        return kNone;
    }
    case 32: case 33: {
        // The fallbacks differ because 32 returns a number, where 0 means no active company, and
        // 33 returns a variable, where 0 could be a real id.
        if (!world) return id == 32 ? 0u : kNone;
        int32_t count = 0;
        for (int32_t c = 0, nc = world->GetCompanyCount(); c < nc; ++c)
            if (activeCount(CompanyUnit(c), 0) != 0) {
                if (id == 33) return static_cast<uint32_t>(NewUnitVariable(CompanyUnit(c)));
                ++count;
            }
        return id == 32 ? static_cast<uint32_t>(count) : kNone;
    }
    case 34: case 35: case 77: {
        uint32_t u = 0;
        if (!unit(a[0], u)) return 0;
        // 35 counts the company, 77 the platoon and 34 the fire team that the address names. The
        // address's lower bytes are ignored at the wider levels.
        return static_cast<uint32_t>(activeCount(u, id == 35 ? 0 : id == 77 ? 1 : 2));
    }
    case 36: {
        int32_t o = 0;
        if (!world || !object(a[0], o)) return kNone;
        const int32_t c = world->GetObjectCompany(o);
        if (c < 0) return kNone;
        // Finds the fire team by looking for the object among its company's members, so an object
        // that belongs to the company but is on no team's list gives kNone.
        for (int32_t p = 0, np = world->GetPlatoonCount(c); p < np; ++p)
            for (int32_t t = 0, nt = world->GetTeamCount(c, p); t < nt; ++t)
                for (int32_t m = 0, nm = world->GetMemberCount(c, p, t); m < nm; ++m) {
                    OrlScriptMember member;
                    if (world->GetMember(c, p, t, m, member) && member.objectId == o)
                        return static_cast<uint32_t>(NewUnitVariable(TeamUnit(c, p, t)));
                }
        return kNone;
    }
    case 37: case 38: case 96: {
        int32_t o = 0;
        if (!world || !object(a[0], o)) return kNone;
        const int32_t c = world->GetObjectCompany(o);
        if (c < 0) return kNone;
        if (id != 96) return static_cast<uint32_t>(NewUnitVariable(CompanyUnit(c)));
        // Functions 37 and 38 accept any object with a company, but the platoon is asked of humans
        // alone.
        if (world->GetObjectKind(o) != IOrlScriptWorld::kHuman) return kNone;
        const int32_t p = world->GetObjectPlatoon(o);
        return p < 0 ? kNone : static_cast<uint32_t>(NewUnitVariable(PlatoonUnit(c, p)));
    }
    case 45: {
        Area x, y;
        if (!FindArea(ia, x) || !FindArea(ib, y)) return W(kFarAway);
        float cx[3], cy[3];
        Centre(x, cx);
        Centre(y, cy);
        float d2 = 0.0f;
        for (int i = 0; i < 3; ++i) d2 += (cx[i] - cy[i]) * (cx[i] - cy[i]);
        return W(HvFastSqrt(d2));
    }
    case 46: {
        Area area;
        if (!world || !FindArea(ia, area)) return kNone;
        float c[3];
        Centre(area, c);
        float best = kFarAway;
        int32_t candidate = -1;
        for (int32_t i = 0, count = world->GetObjectCount(); i < count; ++i) {
            const int32_t o = world->GetObjectAt(i);
            float p[3];
            if (world->GetObjectKind(o) != IOrlScriptWorld::kHuman || world->IsObjectDestroyed(o) ||
                !world->GetObjectPosition(o, p))
                continue;
            float d = 0.0f;
            for (int k = 0; k < 3; ++k) d += (p[k] - c[k]) * (p[k] - c[k]);
            // Distances stay squared here. The start value of 1000000000 thus limits the search to
            // about 31623 units, and the lower bound skips a human within 0.001 of the centre,
            // such as the one the area was made from.
            if (d < best && d > 0.000001f) {
                best = d;
                candidate = o;
            }
        }
        return candidate == -1 ? kNone : static_cast<uint32_t>(NewObjectVariable(candidate));
    }
    case 47: case 72:
        // Tells whether the variable is bound, not whether its object still exists; function 29
        // tests the object itself.
        return B(objectVariables.count(ia) != 0);
    case 48: {
        const int32_t o = world ? world->GetPlayerObject() : -1;
        return o == -1 ? kNone : static_cast<uint32_t>(NewObjectVariable(o));
    }
    case 49: {
        if (!world) return kNone;
        for (int32_t c = 0, nc = world->GetCompanyCount(); c < nc; ++c) {
            if (!world->IsCompanyFlagged(c)) continue;
            for (int32_t p = 0, np = world->GetPlatoonCount(c); p < np; ++p) {
                HvString name;
                // A flagged company without a platoon whose name starts this way does not end the
                // search; the next flagged company is tried.
                if (world->GetPlatoonName(c, p, name) && name.StartsWith("_Platoon"))
                    return static_cast<uint32_t>(NewUnitVariable(PlatoonUnit(c, p)));
            }
        }
        return kNone;
    }
    case 50: {
        if (!world) return kNone;
        for (int32_t c = 0, nc = world->GetCompanyCount(); c < nc; ++c)
            if (world->IsCompanyFlagged(c)) return static_cast<uint32_t>(NewUnitVariable(CompanyUnit(c)));
        return kNone;
    }
    case 51: case 52:
        return kNone;
    case 53: case 54: {
        const bool wantDisabled = id == 53;
        int32_t o = 0;
        uint32_t u = 0;
        if (!world) return 0;
        if (object(a[0], o)) return B(world->IsObjectDisabled(o) == wantDisabled);
        if (!unit(a[0], u)) return 0;
        // Function 53 asks for all disabled and 54 for all enabled. Both start from true, so a
        // unit without members satisfies either one.
        bool all = true;
        ForEachSoldierOfUnit(*world, u, [&](const OrlScriptMember& m) {
            if (all && world->IsObjectDisabled(m.objectId) != wantDisabled) all = false;
        });
        return B(all);
    }
    case 69: case 70: case 71:
        return B(unitVariables.count(ia) != 0);
    case 73: {
        // The longest integer, -2147483648, takes 11 characters and the terminator, so 16 bytes
        // are enough.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", ia);
        return static_cast<uint32_t>(NewString(HvString(buf)));
    }
    case 74: {
        // The largest float prints 39 digits before the point. With a sign, ".00" and the
        // terminator that is 44 bytes, within the 64.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(F(a[0])));
        return static_cast<uint32_t>(NewString(HvString(buf)));
    }
    case 75: {
        int32_t o = 0;
        HvString name;
        // Every failure ends in the same visible word, so the caller still gets a valid string id
        // to show.
        if (!world || !object(a[0], o) || !world->GetObjectName(o, name)) name = "Unknown";
        return static_cast<uint32_t>(NewString(name));
    }
    case 76: {
        HvString joined = textOf(a[0]);
        joined += textOf(a[1]);
        return static_cast<uint32_t>(NewString(joined));
    }
    case 78: case 79: case 80: {
        uint32_t u = 0;
        Area area;
        if (!unit(a[0], u) || !FindArea(ib, area)) return 0;
        // An area that is just a point contains nothing by itself, so the script's third argument
        // becomes its radius. The change is made to the local copy and lasts for this call; an
        // area with a real radius or a box ignores the argument.
        if (area.kind == 0 && std::fabs(area.radius) < kRadiusEpsilon) area.radius = F(a[2]);
        const int32_t count = id == 78 ? CountTeamInArea(u, area)
                              : id == 79 ? CountPlatoonInArea(u, area)
                                         : CountCompanyInArea(u, area);
        return static_cast<uint32_t>(count);
    }
    case 94:
        return B(areaAliases.count(ia) != 0);
    case 39: case 40: {
        int32_t o = 0;
        if (!world || !object(a[0], o)) return kNone;
        const int32_t attacker = world->GetLastAttacker(o);
        return attacker == -1 ? kNone : static_cast<uint32_t>(NewObjectVariable(attacker));
    }
    case 43: case 44: case 83: case 84: {
        int32_t target = 0, observer = 0;
        uint32_t company = 0;
        if (!world || !object(a[0], target)) return 0;
        // 43 and 83 read list A, 44 and 84 list B. The target is the first argument and the
        // observer the second: a company for 43 and 44, a single object for 83 and 84.
        const int list = id == 43 || id == 83 ? 0 : 1;
        if (id >= 83) {
            if (!object(a[1], observer)) return 0;
            return B(Knows(*world, observer, list, kObjectTarget, static_cast<uint32_t>(target)));
        }
        if (!unit(a[1], company)) return 0;
        return B(KnownToSoldiers(*world, company, false, list, kObjectTarget, static_cast<uint32_t>(target)));
    }
    case 63: case 64: case 65: case 66: case 67: case 68: case 85: case 86: {
        uint32_t target = 0, observer = 0;
        if (!world || !unit(a[0], target) || !unit(a[1], observer)) return 0;
        // Odd ids read list A and even ids list B. Targets are fire teams for 63 and 64, platoons
        // for 65, 66, 85 and 86, and companies for 67 and 68. So 85 asks whether one platoon knows
        // another through list A, while 65 puts the same question to the observer's whole company.
        const int list = (id & 1) ? 0 : 1;
        const int level = id <= 64 ? kTeamTarget : id <= 66 || id >= 85 ? kPlatoonTarget : kCompanyTarget;
        return B(KnownToSoldiers(*world, observer, id >= 85, list, level, target));
    }
    case 55: case 56: {
        // A room id that no room has: "set" is true and "clear" false.
        const int32_t flag = world ? world->GetRoomLightFlag(ia) : -1;
        if (flag == -1) return B(id == 55);
        return B(id == 55 ? flag != 0 : flag == 0);
    }
    case 57: {
        Area area;
        if (!world || !FindArea(ia, area)) return kNone;
        float c[3];
        Centre(area, c);
        const int32_t room = world->FindRoomAt(c);
        // Keeps the low 16 bits of the room's number, so 0x00020005 is returned as 5. That also
        // keeps a real room distinct from kNone.
        return room == -1 ? kNone : static_cast<uint32_t>(room) & 0xFFFFu;
    }
    case 58: case 92: case 93: {
        // The name with or without its leading "?"; a missing string names
        // nothing, as its empty text would match an unnamed object.
        HvString name;
        GetScriptString(ia, name);
        const int32_t o = world && strings_.count(ia) ? world->FindObjectByName(Text(name)) : -1;
        if (o == -1) return id == 93 ? kNone : 0u;
        if (id == 58) {
            // The meaning of "down" depends on the kind: a target is asked whether it is knocked
            // down, a dynamic object whether it is destroyed, and other kinds give false.
            const int32_t kind = world->GetObjectKind(o);
            if (kind == IOrlScriptWorld::kTarget) return B(world->IsTargetKnockedDown(o));
            if (kind == IOrlScriptWorld::kDynamicObject) return B(world->IsObjectDestroyed(o));
            return 0;
        }
        const int32_t target = world->GetSpotlightTarget(o);
        if (id == 92) return B(target != -1);
        return target == -1 ? kNone : static_cast<uint32_t>(NewObjectVariable(target));
    }
    case 59: case 60: {
        if (!world || !missionRecord_) return 0;
        const auto& doors = missionRecord_->dependencies[MissionScriptBlock::kDoor];
        for (int32_t i = 0; i < doors.Count(); ++i) {
            // The first table entry with this id decides the answer, and later ones are not tried.
            if (doors[i].id != ia) continue;
            const int32_t o = world->FindObjectByName(Text(doors[i].tag));
            if (o == -1 || world->GetObjectKind(o) != IOrlScriptWorld::kDoor) return 0;
            // 59 asks for open and 60 for closed. A door that cannot be found answers false to
            // both, so one is not the plain opposite of the other.
            return B(world->IsDoorOpen(o) == (id == 59));
        }
        return 0;
    }
    case 61: case 62: {
        uint32_t u = 0;
        const uint32_t neutral = id == 61 ? 0u : kNone;
        OrlScriptHeldState held;
        if (!world || !unit(a[0], u) ||
            !world->GetFireTeamHeldState(u >> 24, (u >> 16) & 0xFF, (u >> 8) & 0xFF, held))
            return neutral;
        // The held state has meaning in these two behaviours alone. In any other, 61 answers false
        // and 62 gives no company.
        if (held.behaviour != kHostageBehaviour && held.behaviour != kCaptiveBehaviour) return neutral;
        if (id == 61) return B(!held.innerStackEmpty);
        // Function 62 needs an inner state and a held object before it can name a company, so 61
        // may be true while 62 still gives kNone.
        if (held.innerStackEmpty || held.heldObject == -1) return kNone;
        const int32_t c = world->GetObjectCompany(held.heldObject);
        return c < 0 ? kNone : static_cast<uint32_t>(NewUnitVariable(CompanyUnit(c)));
    }
    case 81: case 82: {
        uint32_t u = 0;
        if (!world || !unit(a[0], u)) return 0;
        uint32_t total = 0;
        const bool arcade = world->IsArcadeMode();
        ForEachSoldierOfPlatoon(*world, u, [&](const OrlScriptMember& m) {
            const int32_t o = m.objectId;
            if (world->GetObjectKind(o) == IOrlScriptWorld::kNoObject) return;
            const bool respawn = world->CanRespawn(o);
            // A destroyed soldier contributes nothing unless it can come back, in which case it
            // goes on to the flat count below.
            if (world->IsObjectDestroyed(o) && !respawn) return;
            for (int32_t i = 0, n = world->GetInventoryCount(o); i < n; ++i) {
                OrlScriptItem item;
                if (!world->GetInventoryItem(o, i, item)) continue;
                const bool wanted = id == 81 ? item.kind == OrlScriptItem::kHandHeld && item.itemClass == 3
                                             : item.kind == OrlScriptItem::kFirearm && item.weaponType == 5;
                if (!wanted) continue;
                // A soldier that can come back, or any soldier in arcade mode,
                // counts as a flat 1000 however much it carries.
                if (respawn || arcade) {
                    total += 1000;
                    // Leaves this soldier's visit and not the whole walk, so several matching
                    // items still add 1000 once. The item must be found first: one respawning
                    // soldier with a match and another soldier with 30 rounds give 1030, and a
                    // respawning soldier without a match adds nothing.
                    return;
                }
                total += static_cast<uint32_t>(id == 81 ? item.count : item.rounds);
            }
        });
        return total;
    }
    case 87: {
        int32_t o = 0;
        return B(world && object(a[0], o) && world->HasEventTimeStamp(o));
    }
    case 88: case 89: case 90: case 91: {
        if (!world || (id == 91 && (ia < 0 || ia > 3))) return kNone;
        for (int32_t i = 0, n = world->GetMissionAreaCount(); i < n; ++i) {
            OrlScriptMissionArea area;
            if (!world->GetMissionArea(i, area)) continue;
            // Functions 88 to 90 look for the first area with flag 0, 1 or 2 set, while 91 matches
            // an index from 0 to 3. The result is a temporary alias, which FindArea resolves to
            // the area's record.
            if (id == 91 ? area.index == ia : area.flags[id - 88] != 0)
                return static_cast<uint32_t>(NewAreaAlias(area.id));
        }
        return kNone;
    }
    case 95: case 99: {
        uint32_t u = 0;
        int32_t v1 = 0, v2 = 0;
        if (!world || !unit(a[0], u) || !world->GetCompanyValues(static_cast<int32_t>(u >> 24), v1, v2)) return 0;
        // The second value is returned less one. The subtraction is unsigned, so a stored 0 wraps
        // to 0xFFFFFFFF, the same word as kNone.
        return id == 95 ? static_cast<uint32_t>(v1) : static_cast<uint32_t>(v2) - 1u;
    }
    case 97: {
        uint32_t u = 0;
        return B(world && unit(a[0], u) && world->GetCompanyPlayerMask(static_cast<int32_t>(u >> 24), 1) != 0);
    }
    case 98:
        // Without a world the answer is true, unlike most of the truth tests here, because the
        // question is put in the negative.
        return B(!world || !world->IsFlaggedCampaign());
    default:
        return 0;
    }
}
