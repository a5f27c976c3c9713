// MissionScriptBlock: the script part that a mission file and a game type file
// each own: the compiled and source script names, a table number, the
// objectives and the dependency lists (actors, teams, platoons, companies,
// vehicles, plans, zones, objects, effects, doors), each entry a tag and an id.
//
// Rules:
// - The owner offers it the children it does not take itself (ReadElement) and
//   lets it append its elements when saving (WriteEngine, WriteEditor).
// - Dependency "Id" values are written unsigned ("%lu" of 32 bits) and read by
//   the text-to-integer rule, so -1 travels as "4294967295". An entry without
//   "Id" gets 0. "Door" children are not read from a file.
// - Only "AddPregame" "1" is true.
// - The objectives' stream form carries ScriptId, StringId, the text only when
//   StringId is -1, DescriptionId, the description only when DescriptionId is -1,
//   and AddPregame; Name does not travel. Reading it empties the whole block
//   first. A count that the bytes left cannot hold refuses the stream (failbit,
//   block emptied).
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"

class HvXMLTag;

struct DependencyEntry {
    HvString tag;
    int32_t id = 0;
};

struct MissionObjective {
    int32_t scriptId = -1;
    HvString text;
    int32_t stringId = -1;
    HvString description;
    int32_t descriptionId = -1;
    uint8_t addPregame = 0;
    HvString name;
};

class MissionScriptBlock {
public:
    enum List { kActor, kTeam, kPlatoon, kCompany, kVehicle, kPlan, kZone, kObject, kEffect, kDoor, kListCount };
    // Element names of the lists, in list order.
    static const char* ListName(int32_t list);

    MissionScriptBlock();

    void Reset();
    void ClearDependencies();
    bool ReadElement(const HvXMLTag& element);
    void WriteEngine(HvXMLTag& parent) const;
    void WriteEditor(HvXMLTag& parent) const;
    bool ReadObjectivesBin(std::istream& in);
    void WriteObjectivesBin(std::ostream& out) const;
    uint32_t GetObjectivesStreamSize() const;
    // True when any list but the Door list holds an entry.
    bool HasDependencies() const;

    // No storage until a list takes its first entry: most lists of most
    // records stay empty, and every mission and game type holds ten.
    HvArray<DependencyEntry> dependencies[kListCount] = {
        {1, kHvArrayDeferStorage}, {1, kHvArrayDeferStorage}, {1, kHvArrayDeferStorage}, {1, kHvArrayDeferStorage},
        {1, kHvArrayDeferStorage}, {1, kHvArrayDeferStorage}, {1, kHvArrayDeferStorage}, {1, kHvArrayDeferStorage},
        {1, kHvArrayDeferStorage}, {1, kHvArrayDeferStorage}};
    static_assert(kListCount == 10);
    HvString scriptCompiled;
    HvString scriptSource;
    int32_t table = -1;
    HvArray<MissionObjective> objectives{1, kHvArrayDeferStorage};

private:
    void ReadObjectives(const HvXMLTag& element);
    void ReadDependencyList(const HvXMLTag& element);
};
