// SetupFile: everything a mission places in the world before it starts, in
// sixteen lists of entries held by value: actors, companies, effects, notes,
// objects, plans, platoons, rooms, doors, sounds, stations, teams, vehicles,
// waypoints, zones and default plans. A mission file owns one and lets it read
// and write its list elements inside the mission's sections; a TOE file owns
// one and uses only the unit tree.
//
// Rules:
// - Each list's first capacity is also its grow step (storage is taken at the
//   first entry: most records never fill most lists); a pointer to an entry is
//   valid only until the next append to the same list.
// - Units form a tree of ids: a company lists its platoons and vehicles, a
//   platoon its teams, a team its actors. A lookup by id takes the first entry
//   of the list that carries it; a writer meeting an id with no entry leaves
//   that child out. Reading refuses a platoon, team, actor or vehicle whose id
//   an entry of its list already has (with its own units, logged), since no
//   lookup could reach it and saving would write the first one twice.
// - Reading appends; only Reset and ClearForces empty lists.
// - A waypoint keeps at most 8 links: further ids are dropped with a log line.
//   A link to an id no waypoint carries is skipped when paths are built.
// - A default-plan "Lvl", "AssociatedObjective" or "ScriptId" met before the
//   first "Pos" of the plan is ignored (there is no point to take it).
// - The byte form carries only rooms, doors, sounds, waypoints with an action,
//   zones and default plans; reading it empties all sixteen lists first. A
//   count the bytes left cannot hold refuses the stream (failbit, lists as far
//   as read).
#pragma once

#include <cstdint>
#include <iosfwd>

#include "data/SetupFileActorEntry.h"
#include "data/SetupFileCompanyEntry.h"
#include "data/SetupFileEntries.h"
#include "data/SetupFilePlanEntry.h"
#include "data/SetupFilePlatoonEntry.h"
#include "data/SetupFileTeamEntry.h"
#include "foundation/HvArray.h"

class HvXMLTag;

class SetupFile {
public:
    SetupFile();
    virtual ~SetupFile();
    SetupFile(const SetupFile&) = default;
    SetupFile& operator=(const SetupFile&) = default;

    virtual void Reset();
    // Empties the forces (actors, companies, notes, plans, platoons, stations,
    // teams, vehicles, waypoints, default plans); keeps the placed scenery.
    void ClearForces();

    // Each true when it took the element.
    bool ReadShellElement(const HvXMLTag& element);
    bool ReadEngineElement(const HvXMLTag& element);
    bool ReadEditorElement(const HvXMLTag& element);
    // The "Company" children of the element.
    void ReadUnits(const HvXMLTag& element);
    void WriteUnits(HvXMLTag& parent) const;
    void WriteEngine(HvXMLTag& engine) const;
    void WriteEditor(HvXMLTag& editor) const;

    // Byte stream form.
    void Read(std::istream& in);
    void Write(std::ostream& out) const;
    uint32_t GetStreamSize() const;

    // The first waypoint with that id, or null.
    SetupFileWaypointEntry* FindWaypoint(int32_t id);
    // Asks the simulation's path search for the path of every waypoint link.
    void BuildWaypointPaths();

    HvArray<SetupFileActorEntry> actors{20, kHvArrayDeferStorage};
    HvArray<SetupFileCompanyEntry> companies{2, kHvArrayDeferStorage};
    HvArray<SetupFileEffectEntry> effects{5, kHvArrayDeferStorage};
    HvArray<SetupFileNoteEntry> notes{2, kHvArrayDeferStorage};
    HvArray<SetupFileObjectEntry> objects{2, kHvArrayDeferStorage};
    HvArray<SetupFilePlanEntry> plans{20, kHvArrayDeferStorage};
    HvArray<SetupFilePlatoonEntry> platoons{10, kHvArrayDeferStorage};
    HvArray<SetupFileRoomEntry> rooms{5, kHvArrayDeferStorage};
    HvArray<SetupFileDoorEntry> doors{5, kHvArrayDeferStorage};
    HvArray<SetupFileSoundEntry> sounds{5, kHvArrayDeferStorage};
    HvArray<SetupFileStationEntry> stations{10, kHvArrayDeferStorage};
    HvArray<SetupFileTeamEntry> teams{5, kHvArrayDeferStorage};
    HvArray<SetupFileVehicleEntry> vehicles{5, kHvArrayDeferStorage};
    HvArray<SetupFileWaypointEntry> waypoints{20, kHvArrayDeferStorage};
    HvArray<SetupFileZoneEntry> zones{5, kHvArrayDeferStorage};
    HvArray<SetupFileDefaultPlanEntry> defaultPlans{1, kHvArrayDeferStorage};

private:
    void ReadZones(const HvXMLTag& list);
    void ReadPlans(const HvXMLTag& list);
    void ReadPlanActions(const HvXMLTag& plan, SetupFilePlanEntry& entry);
    void ReadWaypoints(const HvXMLTag& list);
    void ReadSounds(const HvXMLTag& list);
    void ReadRooms(const HvXMLTag& list);
    void ReadDoors(const HvXMLTag& list);
    void ReadObjects(const HvXMLTag& list);
    void ReadEffects(const HvXMLTag& list);
    void ReadStations(const HvXMLTag& list);
    void ReadDefaultPlans(const HvXMLTag& list);
    void ReadNotes(const HvXMLTag& list);
    bool ReadBody(std::istream& in);
};
