/*
 * Moves a mission's setup lists between XML elements, the arrays held by SetupFile and a compact
 * byte stream. The element readers pick a list reader by name, and the list readers append, so a
 * fresh mission needs Reset first. Units are kept in flat arrays joined by ids: companies name
 * platoons and vehicles, platoons name teams, teams name soldiers, and WriteUnits rebuilds the
 * tree from them. The byte stream holds only part of the data, and Write, GetStreamSize and
 * ReadBody must agree on its layout field by field. BuildWaypointPaths comes last, since it
 * resolves links by id.
 */
#include "data/SetupFile.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/SetupAttributes.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLTag.h"
#include "framework/IOrlSimulationMgr.h"

namespace {

int32_t Int(const HvString& v) { return TextToInt(v); }
float Float(const HvString& v) { return TextToFloat(v); }

// The common "VaskId", "ScriptId", "Name" of an entry; only those the kind reads.
enum BaseAttributes { kIdOnly = 1, kIdAndScript = 3, kAllBase = 7 };

// Returns true when the attribute was taken here; false hands it back to the caller to try its own
// names. The mask is tested bit by bit: 2 allows ScriptId and 4 allows Name, while VaskId is taken
// for every kind. With kIdAndScript (3), 3 & 4 is 0, so a Name on a door is not stored and goes
// back to ReadDoors, which ignores it.
bool ReadBase(SetupObjectEntry& e, const HvString& n, const HvString& v, int which)
{
    if (n == "VaskId") e.vaskId = Int(v);
    else if ((which & 2) && n == "ScriptId") e.scriptId = Int(v);
    else if ((which & 4) && n == "Name") e.name = v;
    else return false;
    return true;
}

// Writes all three whatever their values, so it is used just for kinds that are read with
// kAllBase. The other kinds write their own fields one by one.
void WriteBase(HvXMLTag& t, const SetupObjectEntry& e)
{
    AttrInt(t, "VaskId", e.vaskId);
    AttrInt(t, "ScriptId", e.scriptId);
    AttrText(t, "Name", e.name);
}

// Searches from the front, so the first entry with the id wins; null means that none has it. The
// pointer leads into the array itself and should be used before that array is changed.
template <class E>
const E* FindById(const HvArray<E>& list, int32_t id)
{
    for (const E& e : list)
        if (e.vaskId == id) return &e;
    return nullptr;
}

// Appends a default-constructed entry and returns it, or null when the list
// cannot grow (logged).
template <class E>
E* AppendNew(HvArray<E>& list, const char* kind)
{
    // Append reports failure with a negative index. Callers fill the new entry in place through
    // the returned pointer and are done with it before they ask for the next one; on null they
    // stop and keep what was read so far.
    const int32_t i = list.Append(E());
    if (i < 0) {
        HvLog::Line("SetupFile: no memory for another ", kind);
        return nullptr;
    }
    return &list[i];
}

void WriteFacing(HvXMLTag& t, float facing)
{
    // A facing within 0.000001 of zero writes nothing, while 90 writes "90.00". When the attribute
    // is missing, reading leaves the entry's default facing in place.
    if (IsSignificant(facing)) AttrF2(t, "Facing", facing);
}

// Byte form helpers.
void WriteVector(std::ostream& out, const float v[3])
{
    for (int i = 0; i < 3; ++i) WriteLE(out, v[i]);
}
bool ReadVector(std::istream& in, float v[3])
{
    bool ok = true;
    // ReadLE stands before the && so that all three components are attempted even after one has
    // failed; with the operands swapped, a failure would skip the later reads. ok ends false if
    // any of them failed.
    for (int i = 0; i < 3; ++i) ok = ReadLE(in, v[i]) && ok;
    return ok;
}
// A record count that the bytes left could hold (records of at least minBytes).
bool ReadCount(std::istream& in, uint32_t& n, uint32_t minBytes)
{
    if (!ReadLE(in, n)) return false;
    // Refusing the count here keeps a damaged stream from making the caller append entries for
    // records that cannot be there. With 90 bytes left and a minBytes of 9, a count of 10 fits and
    // 11 does not. minBytes must be the smallest possible record, since a larger figure would
    // refuse valid streams with short strings.
    if (!StreamCountFits(in, n, minBytes)) {
        // The count itself was read without error, so the stream has to be marked as failed by
        // hand for anyone who tests only the stream.
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

} // namespace

SetupFile::SetupFile() = default;
SetupFile::~SetupFile() = default;

// The readers only append, so without this a second mission would be added to the first. Read
// calls it itself; the XML readers leave it to their caller. A list added to the class needs a
// line here too.
void SetupFile::Reset()
{
    actors.SetSize(0);
    companies.SetSize(0);
    effects.SetSize(0);
    notes.SetSize(0);
    objects.SetSize(0);
    plans.SetSize(0);
    platoons.SetSize(0);
    rooms.SetSize(0);
    doors.SetSize(0);
    sounds.SetSize(0);
    stations.SetSize(0);
    teams.SetSize(0);
    vehicles.SetSize(0);
    waypoints.SetSize(0);
    zones.SetSize(0);
    defaultPlans.SetSize(0);
}

// Drops the units together with the plans, default plans, waypoints, stations and notes, and keeps
// effects, objects, rooms, doors, sounds and zones. The unit lists have to go together, because
// companies, platoons and teams hold ids that are looked up in the other lists.
void SetupFile::ClearForces()
{
    actors.SetSize(0);
    companies.SetSize(0);
    notes.SetSize(0);
    plans.SetSize(0);
    platoons.SetSize(0);
    stations.SetSize(0);
    teams.SetSize(0);
    vehicles.SetSize(0);
    waypoints.SetSize(0);
    defaultPlans.SetSize(0);
}

// False means the element was not recognised and nothing was read. ReadEngineElement takes
// ZoneList as well, and both append to zones, so passing the same list to both would store each of
// its zones twice.
bool SetupFile::ReadShellElement(const HvXMLTag& e)
{
    if (e.name != "ZoneList") return false;
    ReadZones(e);
    return true;
}

bool SetupFile::ReadEngineElement(const HvXMLTag& e)
{
    using Reader = void (SetupFile::*)(const HvXMLTag&);
    // Each row pairs an element name with the member function that reads it. Names are compared
    // exactly and the first match ends the search. A new list needs a row here, a reader, and a
    // block in WriteEngine, or it is lost on saving.
    static const struct {
        const char* name;
        Reader read;
    } kReaders[] = {{"Units", &SetupFile::ReadUnits},           {"ZoneList", &SetupFile::ReadZones},
                    {"PlanList", &SetupFile::ReadPlans},         {"WaypointList", &SetupFile::ReadWaypoints},
                    {"SoundList", &SetupFile::ReadSounds},       {"RoomList", &SetupFile::ReadRooms},
                    {"DoorList", &SetupFile::ReadDoors},         {"ObjectList", &SetupFile::ReadObjects},
                    {"EffectList", &SetupFile::ReadEffects},     {"StationList", &SetupFile::ReadStations},
                    {"DefaultPlanList", &SetupFile::ReadDefaultPlans}};
    for (const auto& r : kReaders) {
        if (e.name == r.name) {
            (this->*r.read)(e);
            return true;
        }
    }
    return false;
}

// The counterpart of WriteEditor: notes are kept out of the engine table, so a NoteList passed to
// ReadEngineElement is not recognised.
bool SetupFile::ReadEditorElement(const HvXMLTag& e)
{
    if (e.name != "NoteList") return false;
    ReadNotes(e);
    return true;
}

// ---- units ----

namespace {

// Units are found by id (the writer, the simulation and the scripts all take
// the first entry with an id), so a second platoon, team, soldier or vehicle
// with an id already taken could never be reached: it would be written as a
// copy of the first and change the mission when saved. It is refused when
// read, with its own units, and named in the log.
template <class E>
bool IdTaken(const HvArray<E>& list, int32_t id, const char* kind, const char* withUnits)
{
    // The check has to run before the new entry is appended, or the entry would find itself.
    // Entries without a VaskId share the default id, so the second of them in one list is refused
    // as well.
    if (!FindById(list, id)) return false;
    HvLog::Line("SetupFile: a second ", kind, " with id ", id, " is left out", withUnits, ".");
    return true;
}

} // namespace

// Nested loops walk company, platoon, team and soldier; each unit goes into its flat array and its
// id into the parent's id list. Attributes are gathered in a local entry first, because the id
// must be known before the duplicate check. A failed Append ends the whole method and leaves the
// units read so far. Companies are not checked for duplicates: WriteUnits walks them directly and
// does not find them by id.
void SetupFile::ReadUnits(const HvXMLTag& element)
{
    for (const HvXMLTag* c = element.firstChild; c; c = c->nextSibling) {
        if (c->name != "Company") continue;
        SetupFileCompanyEntry company;
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (!ReadBase(company, n, v, kAllBase) && n == "Allied") company.allied = SetupBool(v);
        });
        if (companies.Append(company) < 0) return;
        // From here on the child ids must go into the stored company and not into the local one,
        // so it is addressed by its index.
        const int32_t ci = companies.Count() - 1;
        for (const HvXMLTag* p = c->firstChild; p; p = p->nextSibling) {
            if (p->name == "Platoon") {
                SetupFilePlatoonEntry platoon;
                ForEachAttribute(*p, [&](const HvString& n, const HvString& v) { ReadBase(platoon, n, v, kAllBase); });
                // The continue also passes over the platoon's teams and soldiers, so they are not
                // attached to the platoon that already has the id. The check comes before
                // platoonIds.Append; otherwise the id would be listed again and WriteUnits would
                // write the first platoon a second time.
                if (IdTaken(platoons, platoon.vaskId, "platoon", ", with its teams and soldiers")) continue;
                companies[ci].platoonIds.Append(platoon.vaskId);
                if (platoons.Append(platoon) < 0) return;
                const int32_t pi = platoons.Count() - 1;
                for (const HvXMLTag* t = p->firstChild; t; t = t->nextSibling) {
                    if (t->name != "Team") continue;
                    SetupFileTeamEntry team;
                    ForEachAttribute(*t, [&](const HvString& n, const HvString& v) {
                        if (!ReadBase(team, n, v, kAllBase) && n == "Plan") {
                            // hasPlan records that the attribute was present, so plan 0 can be
                            // told from no plan at all. WriteUnits tests hasPlan and not the
                            // number.
                            team.plan = Int(v);
                            team.hasPlan = 1;
                        }
                    });
                    if (IdTaken(teams, team.vaskId, "team", ", with its soldiers")) continue;
                    platoons[pi].teamIds.Append(team.vaskId);
                    if (teams.Append(team) < 0) return;
                    const int32_t ti = teams.Count() - 1;
                    for (const HvXMLTag* a = t->firstChild; a; a = a->nextSibling) {
                        if (a->name != "Actor") continue;
                        SetupFileActorEntry actor;
                        ForEachAttribute(*a, [&](const HvString& n, const HvString& v) {
                            if (ReadBase(actor, n, v, kAllBase)) return;
                            if (n == "File") actor.file.SetPath(v);
                            else if (n == "Kit") actor.kit.SetPath(v);
                            else if (n == "Pos") {
                                // hasPosition tells a soldier placed at "0;0;0;" from one without
                                // a Pos. Level and facing are stored in either case, but
                                // WriteActor writes them only beside a position.
                                SetupVector(v, actor.position);
                                actor.hasPosition = 1;
                            } else if (n == "Lvl") actor.level = Int(v);
                            else if (n == "Facing") actor.facing = Float(v);
                            else if (n == "Stance") actor.stance = Int(v);
                            else if (n == "Idle") actor.idle = Int(v);
                            else if (n == "Easy") actor.easy = SetupBool(v);
                            else if (n == "Normal") actor.normal = SetupBool(v);
                            else if (n == "Hard") actor.hard = SetupBool(v);
                            else if (n == "Hidden") actor.hidden = SetupBool(v);
                            else if (n == "CampaignLoad") actor.campaignLoad = SetupBool(v);
                            else if (n == "Owner") actor.owner = Int(v);
                            else if (n == "PlatoonLeader") actor.platoonLeader = SetupBool(v);
                        });
                        // Soldier ids are compared across the whole mission, not just within the
                        // team, so id 12 in one team blocks id 12 in another. Each kind has its
                        // own array, so a vehicle may still use 12.
                        if (IdTaken(actors, actor.vaskId, "soldier", "")) continue;
                        teams[ti].actorIds.Append(actor.vaskId);
                        if (actors.Append(actor) < 0) return;
                    }
                }
            } else if (p->name == "Vehicle") {
                // Vehicles hang directly from the company, beside its platoons. The duplicate
                // check waits until all attributes are applied, because VaskId may stand anywhere
                // in the tag.
                SetupFileVehicleEntry vehicle;
                ForEachAttribute(*p, [&](const HvString& n, const HvString& v) {
                    if (ReadBase(vehicle, n, v, kAllBase)) return;
                    if (n == "File") vehicle.file.SetPath(v);
                    else if (n == "Pos") {
                        SetupVector(v, vehicle.position);
                        vehicle.hasPosition = 1;
                    } else if (n == "Lvl") vehicle.level = Int(v);
                    else if (n == "Facing") vehicle.facing = Float(v);
                    else if (n == "Easy") vehicle.easy = SetupBool(v);
                    else if (n == "Normal") vehicle.normal = SetupBool(v);
                    else if (n == "Hard") vehicle.hard = SetupBool(v);
                    else if (n == "Hidden") vehicle.hidden = SetupBool(v);
                    else if (n == "Plan") {
                        vehicle.plan = Int(v);
                        vehicle.hasPlan = 1;
                    }
                });
                if (IdTaken(vehicles, vehicle.vaskId, "vehicle", "")) continue;
                companies[ci].vehicleIds.Append(vehicle.vaskId);
                if (vehicles.Append(vehicle) < 0) return;
            }
        }
    }
}

namespace {

// Works the other way round from the other flags: a difficulty is written only when it is off.
// With easy 0, normal 1 and hard 1 the tag gets just Easy="0". Reading therefore relies on new
// entries starting with all three switched on.
void WriteDifficulty(HvXMLTag& t, uint8_t easy, uint8_t normal, uint8_t hard)
{
    if (!easy) t.AddAttribute("Easy", "0");
    if (!normal) t.AddAttribute("Normal", "0");
    if (!hard) t.AddAttribute("Hard", "0");
}

void WriteActor(HvXMLTag& team, const SetupFileActorEntry& a)
{
    HvXMLTag* t = AddElement(team, "Actor");
    WriteBase(*t, a);
    // Only the name after the last backslash is written for a soldier's file and kit, while
    // WriteUnits writes a vehicle's file whole.
    AttrText(*t, "File", FilePart(a.file));
    AttrText(*t, "Kit", FilePart(a.kit));
    // Without a position, level and facing are left out too, even when they are set.
    if (a.hasPosition) {
        AttrVector(*t, "Pos", a.position);
        if (a.level != 0) AttrInt(*t, "Lvl", a.level);
        WriteFacing(*t, a.facing);
    }
    if (a.stance != 0) AttrInt(*t, "Stance", a.stance);
    if (a.idle != 0) AttrInt(*t, "Idle", a.idle);
    WriteDifficulty(*t, a.easy, a.normal, a.hard);
    if (a.hidden) AttrOne(*t, "Hidden");
    if (a.campaignLoad) AttrOne(*t, "CampaignLoad");
    // -1 stands for no owner and is the one value left out; owner 0 is written like any other
    // number.
    if (a.owner != -1) AttrInt(*t, "Owner", a.owner);
    if (a.platoonLeader) AttrOne(*t, "PlatoonLeader");
}

} // namespace

// Rebuilds the tree by following the id lists down from each company and looking every id up with
// FindById. A unit that no parent lists is not written, even though it is in its array.
void SetupFile::WriteUnits(HvXMLTag& parent) const
{
    for (const SetupFileCompanyEntry& c : companies) {
        HvXMLTag* ct = AddElement(parent, "Company");
        WriteBase(*ct, c);
        if (c.allied) AttrOne(*ct, "Allied");
        for (int32_t pid : c.platoonIds) {
            const SetupFilePlatoonEntry* p = FindById(platoons, pid);
            // An id without an entry is passed over, with everything below it. ReadUnits can leave
            // such an id behind, because it lists the id before it appends the entry and returns
            // if that append fails.
            if (!p) continue;
            HvXMLTag* pt = AddElement(*ct, "Platoon");
            WriteBase(*pt, *p);
            for (int32_t tid : p->teamIds) {
                const SetupFileTeamEntry* t = FindById(teams, tid);
                if (!t) continue;
                HvXMLTag* tt = AddElement(*pt, "Team");
                WriteBase(*tt, *t);
                if (t->hasPlan) AttrInt(*tt, "Plan", t->plan);
                for (int32_t aid : t->actorIds) {
                    const SetupFileActorEntry* a = FindById(actors, aid);
                    if (a) WriteActor(*tt, *a);
                }
            }
        }
        // Vehicles follow all platoons of the company, so a file that mixed the two comes out
        // regrouped, with the order inside each kind kept.
        for (int32_t vid : c.vehicleIds) {
            const SetupFileVehicleEntry* v = FindById(vehicles, vid);
            if (!v) continue;
            HvXMLTag* vt = AddElement(*ct, "Vehicle");
            WriteBase(*vt, *v);
            AttrText(*vt, "File", v->file);
            if (v->hasPosition) {
                AttrVector(*vt, "Pos", v->position);
                if (v->level != 0) AttrInt(*vt, "Lvl", v->level);
                WriteFacing(*vt, v->facing);
            }
            WriteDifficulty(*vt, v->easy, v->normal, v->hard);
            if (v->hidden) AttrOne(*vt, "Hidden");
            if (v->hasPlan) AttrInt(*vt, "Plan", v->plan);
        }
    }
}

// ---- lists ----

void SetupFile::ReadZones(const HvXMLTag& list)
{
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Zone") continue;
        SetupFileZoneEntry* z = AppendNew(zones, "zone");
        if (!z) return;
        // An attribute that is missing leaves the value the entry was constructed with. This holds
        // for all the list readers, so a writer can omit a value without loss only where it equals
        // that default.
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (ReadBase(*z, n, v, kAllBase)) return;
            if (n == "Type") z->type = Int(v);
            else if (n == "Pos0") SetupVector(v, z->corner0);
            else if (n == "Pos1") SetupVector(v, z->corner1);
            else if (n == "Lvl") z->level = Int(v);
            else if (n == "Facing") z->facing = Float(v);
            else if (n == "Insertion") z->insertion = SetupBool(v);
            else if (n == "Extraction") z->extraction = SetupBool(v);
            else if (n == "Point") z->pointNumber = Int(v);
            else if (n == "Base") z->baseNumber = Int(v);
            else if (n == "CentralArea") z->centralArea = SetupBool(v);
            else if (n == "ReconIn") z->reconIn = SetupBool(v);
            else if (n == "ReconOut") z->reconOut = SetupBool(v);
            else if (n == "Sound") z->sound = SetupBool(v);
            else if (n == "EnvTag") z->environmentTag = Int(v);
        });
    }
}

void SetupFile::ReadPlans(const HvXMLTag& list)
{
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Plan") continue;
        SetupFilePlanEntry* p = AppendNew(plans, "plan");
        if (!p) return;
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (!ReadBase(*p, n, v, kAllBase) && n == "Assigned") p->assigned = SetupBool(v);
        });
        // The plan's entry is still the newest in plans and nothing is appended to that array
        // during the call, so the reference stays good.
        ReadPlanActions(*c, *p);
    }
}

// Create chooses the action by element name; a null result means the name is not an action, and
// the element is skipped without a log line. Each action reads its own element before it is added.
// AddAction receives the bare pointer, and nothing here frees it afterwards.
void SetupFile::ReadPlanActions(const HvXMLTag& plan, SetupFilePlanEntry& entry)
{
    for (const HvXMLTag* c = plan.firstChild; c; c = c->nextSibling) {
        SetupFilePlanAction* a = SetupFilePlanAction::Create(c->name);
        if (!a) continue;
        a->ReadXML(*c);
        entry.AddAction(a);
    }
}

void SetupFile::ReadWaypoints(const HvXMLTag& list)
{
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Waypoint") continue;
        SetupFileWaypointEntry* w = AppendNew(waypoints, "waypoint");
        if (!w) return;
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            // With kIdOnly, a Name or ScriptId on a waypoint is not stored.
            if (ReadBase(*w, n, v, kIdOnly)) return;
            if (n == "Pos") SetupVector(v, w->position);
            else if (n == "Lvl") w->level = Int(v);
            else if (n == "Action") w->action = Int(v);
            else if (n == "Text") w->text = v;
            else if (n == "TextId") w->textId = Int(v);
            else if (n == "Plan") {
                w->plan = Int(v);
                w->hasPlan = 1;
            } else if (n == "Links") {
                // Each id ends with ';'; text after the last one is not used.
                const char* s = v.CStr();
                // For "12;7;" the run "12" becomes a link at the first semicolon and "7" at the
                // second. "12;7" gives only the link to 12, because the loop ends with "7" still
                // waiting in run.
                std::string run;
                for (; *s; ++s) {
                    if (*s != ';') {
                        run += *s;
                        continue;
                    }
                    // The id is parsed before the limit is tested so that the log can name it.
                    // Clearing run at once matters as well: the continue below would otherwise
                    // carry the old digits into the next id.
                    const int32_t id = TextToInt(run.c_str());
                    run.clear();
                    if (w->linkCount >= SetupFileWaypointEntry::kMaxLinks) {
                        HvLog::Line("SetupFile: waypoint ", w->vaskId, " has more than ",
                                    SetupFileWaypointEntry::kMaxLinks, " links; link to ", id, " dropped");
                        continue;
                    }
                    w->links[w->linkCount].waypointId = id;
                    // The path starts out empty. BuildWaypointPaths fills it later, since the
                    // waypoint linked to may stand further down the list.
                    w->links[w->linkCount].path.Clear();
                    ++w->linkCount;
                }
            }
        });
    }
}

void SetupFile::ReadSounds(const HvXMLTag& list)
{
    // Shared by the Sound tag, whose Pos and Lvl describe the first point, and by its children,
    // which describe the further ones.
    auto readPoint = [](const HvString& n, const HvString& v, SetupPoint& p) {
        if (n == "Pos") SetupVector(v, p.position);
        else if (n == "Lvl") p.level = Int(v);
    };
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Sound") continue;
        SetupFileSoundEntry* s = AppendNew(sounds, "sound");
        if (!s) return;
        // A newly made sound must already hold one point, because First() is used without a check.
        // The tag's own Pos and Lvl go into that point, so a sound without Pos still has one, at
        // its default place. The reference is not used once the children are being added.
        SetupPoint& first = s->points.First()->value;
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (ReadBase(*s, n, v, kIdOnly)) return;
            if (n == "File") s->file.SetPath(v);
            else if (n == "Volume") s->volume = Float(v);
            else if (n == "MinPeriod") s->minPeriod = Float(v);
            else if (n == "MaxPeriod") s->maxPeriod = Float(v);
            else if (n == "Height") s->height = Float(v);
            else if (n == "Speed") s->speed = Float(v);
            else if (n == "MaxPlays") s->maxPlays = Int(v);
            else if (n == "DisableProp") s->disableProp = SetupBool(v);
            else if (n == "Is3D" || n == "3D") s->is3D = SetupBool(v);
            else if (n == "Grounded") s->grounded = SetupBool(v);
            else if (n == "Type") s->type = Int(v);
            else readPoint(n, v, first);
        });
        // Each child adds a point, whatever its name and even without attributes. A Sound with a
        // Pos and two children therefore ends up with three points.
        for (const HvXMLTag* p = c->firstChild; p; p = p->nextSibling) {
            SetupPoint point;
            ForEachAttribute(*p, [&](const HvString& n, const HvString& v) { readPoint(n, v, point); });
            s->points.PushBack(point);
        }
    }
}

void SetupFile::ReadRooms(const HvXMLTag& list)
{
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Room") continue;
        SetupFileRoomEntry* r = AppendNew(rooms, "room");
        if (!r) return;
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (ReadBase(*r, n, v, kIdOnly)) return;
            if (n == "Room") r->room = Int(v);
            else if (n == "EnvTag") r->environmentTag = Int(v);
            else if (n == "Cold") r->cold = SetupBool(v);
        });
    }
}

void SetupFile::ReadDoors(const HvXMLTag& list)
{
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Door") continue;
        SetupFileDoorEntry* d = AppendNew(doors, "door");
        if (!d) return;
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (ReadBase(*d, n, v, kIdAndScript)) return;
            if (n == "Door") d->door = v;
            else if (n == "Locked") d->locked = SetupBool(v);
            else if (n == "Barred") d->barred = SetupBool(v);
        });
    }
}

void SetupFile::ReadObjects(const HvXMLTag& list)
{
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Object") continue;
        SetupFileObjectEntry* o = AppendNew(objects, "object");
        if (!o) return;
        // Height is stored whether or not the object is grounded, but WriteEngine writes it only
        // for a grounded one, so the height of any other object does not survive a save.
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (ReadBase(*o, n, v, kAllBase)) return;
            if (n == "File") o->file.SetPath(v);
            else if (n == "SecondaryFile") o->secondaryFile.SetPath(v);
            else if (n == "Pos") SetupVector(v, o->position);
            else if (n == "Lvl") o->level = Int(v);
            else if (n == "Facing") o->facing = Float(v);
            else if (n == "Height") o->height = Float(v);
            else if (n == "Time") o->time = Float(v);
            else if (n == "Motion") o->motion.SetPath(v);
            else if (n == "Removable") o->removable = SetupBool(v);
            else if (n == "Grounded") o->grounded = SetupBool(v);
            else if (n == "ObjectKind") o->objectKind = Int(v);
        });
    }
}

void SetupFile::ReadEffects(const HvXMLTag& list)
{
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Effect") continue;
        SetupFileEffectEntry* e = AppendNew(effects, "effect");
        if (!e) return;
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (ReadBase(*e, n, v, kAllBase)) return;
            // The type of an effect is text, unlike the numeric Type of zones and sounds.
            if (n == "Type") e->type = v;
            else if (n == "Pos") SetupVector(v, e->position);
            else if (n == "Lvl") e->level = Int(v);
            else if (n == "Facing") e->facing = Float(v);
            else if (n == "Height") e->height = Float(v);
            else if (n == "Room") e->room = Int(v);
            else if (n == "Startup") e->startup = SetupBool(v);
            else if (n == "Grounded") e->grounded = SetupBool(v);
        });
    }
}

void SetupFile::ReadStations(const HvXMLTag& list)
{
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Station") continue;
        SetupFileStationEntry* s = AppendNew(stations, "station");
        if (!s) return;
        // Platoon is stored as a bare number and not looked up, so stations can be read before or
        // after the units.
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (ReadBase(*s, n, v, kIdOnly)) return;
            if (n == "Pos0") SetupVector(v, s->corner0);
            else if (n == "Pos1") SetupVector(v, s->corner1);
            else if (n == "Lvl") s->level = Int(v);
            else if (n == "Interior") s->interior = SetupBool(v);
            else if (n == "Priority") s->priority = Int(v);
            else if (n == "Platoon") s->platoon = Int(v);
        });
    }
}

void SetupFile::ReadDefaultPlans(const HvXMLTag& list)
{
    // Every child is a default plan, whatever its name.
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        SetupFileDefaultPlanEntry* d = AppendNew(defaultPlans, "default plan");
        if (!d) return;
        bool hasId = false;
        // VaskId is compared here directly and not through ReadBase, because the code below must
        // know whether it was present.
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (n == "VaskId") {
                d->vaskId = Int(v);
                hasId = true;
            }
        });
        // An element without a VaskId keeps its entry, with the default id and no points, and its
        // children are not read.
        if (!hasId) continue;
        for (const HvXMLTag* p = c->firstChild; p; p = p->nextSibling) {
            ForEachAttribute(*p, [&](const HvString& n, const HvString& v) {
                // Each Pos opens a new point and the other fields go to the newest one, so Pos
                // must stand before them in the tag. The newest point may come from an earlier
                // child: after a child with a Pos, a child holding only Lvl="2" sets the level of
                // that earlier point.
                if (n == "Pos") {
                    SetupDefaultPlanPoint point;
                    SetupVector(v, point.position);
                    d->points.PushBack(point);
                    return;
                }
                // Fields given before the plan's first "Pos" have no point to go to.
                HvListNode<SetupDefaultPlanPoint>* last = d->points.LastNode();
                if (!last) return;
                if (n == "Lvl") last->value.level = Int(v);
                else if (n == "AssociatedObjective") last->value.associatedObjective = v;
                else if (n == "ScriptId") last->value.scriptId = Int(v);
            });
        }
    }
}

void SetupFile::ReadNotes(const HvXMLTag& list)
{
    for (const HvXMLTag* c = list.firstChild; c; c = c->nextSibling) {
        if (c->name != "Note") continue;
        SetupFileNoteEntry* e = AppendNew(notes, "note");
        if (!e) return;
        ForEachAttribute(*c, [&](const HvString& n, const HvString& v) {
            if (ReadBase(*e, n, v, kIdOnly)) return;
            if (n == "Text") e->text = v;
            else if (n == "Pos") SetupVector(v, e->position);
            else if (n == "Lvl") e->level = Int(v);
        });
    }
}

// Writes the lists in a fixed order and creates a list element only when it has something to hold.
// Many values are written only when they differ from a fixed value such as 0 or -1; that value and
// the default in the entry type must stay the same, or a saved mission reads back differently.
void SetupFile::WriteEngine(HvXMLTag& engine) const
{
    // Platoons, teams, soldiers and vehicles are reached only through companies, so without a
    // company none of them is written.
    if (companies.Count() > 0) WriteUnits(*AddElement(engine, "Units"));

    if (zones.Count() > 0) {
        HvXMLTag* list = AddElement(engine, "ZoneList");
        for (const SetupFileZoneEntry& z : zones) {
            HvXMLTag* t = AddElement(*list, "Zone");
            WriteBase(*t, z);
            if (z.type != 0) AttrInt(*t, "Type", z.type);
            AttrVector(*t, "Pos0", z.corner0);
            AttrVector(*t, "Pos1", z.corner1);
            if (z.level != 0) AttrInt(*t, "Lvl", z.level);
            // Facing is written only for a zone that is an insertion, has a point or base number,
            // or is marked ReconIn; on any other zone it is dropped when saving. A point or base
            // number counts as set from 0 upwards, and a negative one as unset.
            if (z.insertion || z.pointNumber >= 0 || z.baseNumber >= 0 || z.reconIn) WriteFacing(*t, z.facing);
            if (z.insertion) AttrOne(*t, "Insertion");
            if (z.extraction) AttrOne(*t, "Extraction");
            if (z.pointNumber >= 0) AttrInt(*t, "Point", z.pointNumber);
            if (z.baseNumber >= 0) AttrInt(*t, "Base", z.baseNumber);
            if (z.centralArea) AttrOne(*t, "CentralArea");
            if (z.reconIn) AttrOne(*t, "ReconIn");
            if (z.reconOut) AttrOne(*t, "ReconOut");
            if (z.sound) AttrOne(*t, "Sound");
            // The tag depends on the sound flag, as it does in the byte form; on a zone without
            // sound it is not kept.
            if (z.sound && z.environmentTag != 0) AttrInt(*t, "EnvTag", z.environmentTag);
        }
    }

    if (plans.Count() > 0) {
        HvXMLTag* list = AddElement(engine, "PlanList");
        for (const SetupFilePlanEntry& p : plans) {
            HvXMLTag* t = AddElement(*list, "Plan");
            WriteBase(*t, p);
            if (p.assigned) AttrOne(*t, "Assigned");
            // The cast is there to walk the list from a const method; the list itself is left as
            // it is. Null entries are passed over.
            for (SetupFilePlanAction* a : const_cast<HvList<SetupFilePlanAction*>&>(p.actions))
                if (a) a->WriteXML(*t);
        }
    }

    if (waypoints.Count() > 0) {
        HvXMLTag* list = AddElement(engine, "WaypointList");
        for (const SetupFileWaypointEntry& w : waypoints) {
            HvXMLTag* t = AddElement(*list, "Waypoint");
            AttrInt(*t, "VaskId", w.vaskId);
            AttrVector(*t, "Pos", w.position);
            if (w.level != 0) AttrInt(*t, "Lvl", w.level);
            // Text and TextId are written only beside an action, so a text on a waypoint with
            // action 0 is dropped when saving. A textId of -1 means none, while 0 is written.
            if (w.action != 0) {
                AttrInt(*t, "Action", w.action);
                if (w.text.Length() > 0) AttrText(*t, "Text", w.text);
                if (w.textId != -1) AttrInt(*t, "TextId", w.textId);
            }
            if (w.linkCount > 0) {
                std::string links;
                // Every id gets a closing semicolon, the last one included, because ReadWaypoints
                // ignores what follows the last semicolon: links to 12 and 7 give "12;7;". The
                // second bound keeps the loop inside the links array whatever linkCount says.
                for (int32_t i = 0; i < w.linkCount && i < SetupFileWaypointEntry::kMaxLinks; ++i)
                    links += FormatInt(w.links[i].waypointId) + ";";
                t->AddAttribute("Links", links.c_str());
            }
            if (w.hasPlan) AttrInt(*t, "Plan", w.plan);
        }
    }

    if (sounds.Count() > 0) {
        HvXMLTag* list = AddElement(engine, "SoundList");
        for (const SetupFileSoundEntry& s : sounds) {
            HvXMLTag* t = AddElement(*list, "Sound");
            AttrInt(*t, "VaskId", s.vaskId);
            AttrText(*t, "File", s.file);
            AttrF2(*t, "Volume", s.volume);
            t->AddAttribute("MinPeriod", FormatF(s.minPeriod).c_str());
            t->AddAttribute("MaxPeriod", FormatF(s.maxPeriod).c_str());
            // Height is kept only for a grounded sound and Speed only for type 2; for other sounds
            // the values held in memory are not saved.
            if (s.grounded) AttrF2(*t, "Height", s.height);
            if (s.type == 2) AttrF2(*t, "Speed", s.speed);
            AttrInt(*t, "MaxPlays", s.maxPlays);
            if (s.disableProp) AttrOne(*t, "DisableProp");
            // Written only when the flag is off, so reading relies on a new sound starting with it
            // on.
            if (!s.is3D) t->AddAttribute("Is3D", "0");
            if (s.grounded) AttrOne(*t, "Grounded");
            if (s.type != 0) AttrInt(*t, "Type", s.type);
            bool first = true;
            // The first point goes onto the Sound tag itself and each later one into a Point
            // child, which mirrors ReadSounds. Giving the first point a child as well would add
            // one point with every save and load.
            for (const SetupPoint& p : const_cast<HvList<SetupPoint>&>(s.points)) {
                HvXMLTag* pt = first ? t : AddElement(*t, "Point");
                first = false;
                AttrVector(*pt, "Pos", p.position);
                if (p.level != 0) AttrInt(*pt, "Lvl", p.level);
            }
        }
    }

    // The list element is created at the first room worth writing, because a count of rooms would
    // not show whether any qualifies. Of three rooms where the first has neither tag nor cold, the
    // second has tag 5 and the third is cold, the last two are written. If none qualifies there is
    // no RoomList.
    HvXMLTag* roomList = nullptr;
    for (const SetupFileRoomEntry& r : rooms) {
        if (r.environmentTag == 0 && !r.cold) continue;
        if (!roomList) roomList = AddElement(engine, "RoomList");
        HvXMLTag* t = AddElement(*roomList, "Room");
        AttrInt(*t, "Room", r.room);
        if (r.environmentTag != 0) AttrInt(*t, "EnvTag", r.environmentTag);
        if (r.cold) AttrOne(*t, "Cold");
    }

    if (doors.Count() > 0) {
        HvXMLTag* list = AddElement(engine, "DoorList");
        for (const SetupFileDoorEntry& d : doors) {
            HvXMLTag* t = AddElement(*list, "Door");
            AttrText(*t, "Door", d.door);
            AttrInt(*t, "VaskId", d.vaskId);
            AttrInt(*t, "ScriptId", d.scriptId);
            if (d.locked) AttrOne(*t, "Locked");
            if (d.barred) AttrOne(*t, "Barred");
        }
    }

    if (objects.Count() > 0) {
        HvXMLTag* list = AddElement(engine, "ObjectList");
        for (const SetupFileObjectEntry& o : objects) {
            HvXMLTag* t = AddElement(*list, "Object");
            WriteBase(*t, o);
            AttrText(*t, "File", o.file);
            if (o.secondaryFile.Length() > 0) AttrText(*t, "SecondaryFile", o.secondaryFile);
            AttrVector(*t, "Pos", o.position);
            if (o.level != 0) AttrInt(*t, "Lvl", o.level);
            WriteFacing(*t, o.facing);
            if (IsSignificant(o.time)) AttrF2(*t, "Time", o.time);
            if (o.motion.Length() > 0) AttrText(*t, "Motion", o.motion);
            if (o.removable) AttrOne(*t, "Removable");
            if (o.grounded) {
                AttrF2(*t, "Height", o.height);
                AttrOne(*t, "Grounded");
            }
            AttrInt(*t, "ObjectKind", o.objectKind);
        }
    }

    if (effects.Count() > 0) {
        HvXMLTag* list = AddElement(engine, "EffectList");
        for (const SetupFileEffectEntry& e : effects) {
            HvXMLTag* t = AddElement(*list, "Effect");
            WriteBase(*t, e);
            AttrText(*t, "Type", e.type);
            AttrVector(*t, "Pos", e.position);
            if (e.level != 0) AttrInt(*t, "Lvl", e.level);
            WriteFacing(*t, e.facing);
            if (e.grounded) AttrF2(*t, "Height", e.height);
            if (e.room != 0) AttrInt(*t, "Room", e.room);
            if (e.startup) AttrOne(*t, "Startup");
            if (e.grounded) AttrOne(*t, "Grounded");
        }
    }

    if (stations.Count() > 0) {
        HvXMLTag* list = AddElement(engine, "StationList");
        for (const SetupFileStationEntry& s : stations) {
            HvXMLTag* t = AddElement(*list, "Station");
            AttrInt(*t, "VaskId", s.vaskId);
            AttrVector(*t, "Pos0", s.corner0);
            AttrVector(*t, "Pos1", s.corner1);
            if (s.level != 0) AttrInt(*t, "Lvl", s.level);
            if (s.interior) AttrOne(*t, "Interior");
            // The value left out here is 1 and not 0, so a priority of 0 is written.
            if (s.priority != 1) AttrInt(*t, "Priority", s.priority);
            if (s.platoon != 0) AttrInt(*t, "Platoon", s.platoon);
        }
    }

    if (defaultPlans.Count() > 0) {
        HvXMLTag* list = AddElement(engine, "DefaultPlanList");
        for (const SetupFileDefaultPlanEntry& d : defaultPlans) {
            HvXMLTag* t = AddElement(*list, "DefaultPlan");
            AttrInt(*t, "VaskId", d.vaskId);
            for (const SetupDefaultPlanPoint& p : const_cast<HvList<SetupDefaultPlanPoint>&>(d.points)) {
                HvXMLTag* pt = AddElement(*t, "Point");
                // Pos has to come first in the tag, because ReadDefaultPlans opens a point at Pos
                // and gives the fields after it to that point. Lvl is written even when it is 0.
                AttrVector(*pt, "Pos", p.position);
                AttrInt(*pt, "Lvl", p.level);
                if (p.associatedObjective.Length() > 0) AttrText(*pt, "AssociatedObjective", p.associatedObjective);
                if (p.scriptId != -1) AttrInt(*pt, "ScriptId", p.scriptId);
            }
        }
    }
}

void SetupFile::WriteEditor(HvXMLTag& editor) const
{
    if (notes.Count() == 0) return;
    HvXMLTag* list = AddElement(editor, "NoteList");
    for (const SetupFileNoteEntry& n : notes) {
        HvXMLTag* t = AddElement(*list, "Note");
        AttrInt(*t, "VaskId", n.vaskId);
        AttrText(*t, "Text", n.text);
        if (n.hasPosition) {
            AttrVector(*t, "Pos", n.position);
            if (n.level != 0) AttrInt(*t, "Lvl", n.level);
        }
    }
}

// ---- paths ----

SetupFileWaypointEntry* SetupFile::FindWaypoint(int32_t id)
{
    // Waypoint ids are not checked for duplicates when they are read; if two waypoints share an
    // id, links lead to the first.
    for (SetupFileWaypointEntry& w : waypoints)
        if (w.vaskId == id) return &w;
    return nullptr;
}

// Fills in the path of each link by asking the simulation for a route between the two waypoints.
// It belongs after the whole waypoint list has been read, since a link may name a later waypoint.
// Without a simulation it does nothing and the paths stay as they are.
void SetupFile::BuildWaypointPaths()
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (!sim) return;
    for (SetupFileWaypointEntry& w : waypoints) {
        for (int32_t i = 0; i < w.linkCount && i < SetupFileWaypointEntry::kMaxLinks; ++i) {
            SetupWaypointLink& link = w.links[i];
            const SetupFileWaypointEntry* to = FindWaypoint(link.waypointId);
            if (!to) continue; // a link to an unknown waypoint has no path
            // When FindPath reports failure, FallbackPath supplies the link's path, so only a link
            // to an unknown waypoint is passed over.
            if (!sim->FindPath(1, w.position, to->position, link.path, 0)) sim->FallbackPath(link.path, 60);
        }
    }
}

// ---- byte form ----

void SetupFile::Write(std::ostream& out) const
{
    // Six lists go out in this order: rooms, doors, sounds, waypoints, zones, default plans, each
    // led by a 32-bit count. There are no names or lengths to find a field by, so a change of
    // order, type or condition here must be repeated in ReadBody and GetStreamSize.
    WriteLE(out, static_cast<uint32_t>(rooms.Count()));
    for (const SetupFileRoomEntry& r : rooms) {
        WriteLE(out, r.room);
        WriteLE(out, r.environmentTag);
        WriteLE(out, r.cold);
    }
    WriteLE(out, static_cast<uint32_t>(doors.Count()));
    for (const SetupFileDoorEntry& d : doors) {
        // A door goes out as its text and two flags. Its ids are not in the stream and have their
        // default values after Read.
        HvString::Write(out, d.door);
        WriteLE(out, d.locked);
        WriteLE(out, d.barred);
    }
    WriteLE(out, static_cast<uint32_t>(sounds.Count()));
    for (const SetupFileSoundEntry& s : sounds) {
        WriteLE(out, s.vaskId);
        HvString::Write(out, s.file);
        WriteLE(out, s.volume);
        WriteLE(out, s.minPeriod);
        WriteLE(out, s.maxPeriod);
        WriteLE(out, s.height);
        WriteLE(out, s.maxPlays);
        WriteLE(out, s.is3D);
        WriteLE(out, s.disableProp);
        WriteLE(out, s.grounded);
        WriteLE(out, s.speed);
        WriteLE(out, s.type);
        WriteLE(out, static_cast<uint32_t>(s.points.Count()));
        for (const SetupPoint& p : const_cast<HvList<SetupPoint>&>(s.points)) {
            WriteVector(out, p.position);
            WriteLE(out, p.level);
        }
    }
    // Only waypoints with an action are in the stream, so they are counted in a pass of their own
    // before the first is written. Both loops must use the same test: with actions 0, 3, 0 and 1
    // the count is 2 and two records follow. Links and plan are not written.
    uint32_t withAction = 0;
    for (const SetupFileWaypointEntry& w : waypoints) withAction += w.action != 0;
    WriteLE(out, withAction);
    for (const SetupFileWaypointEntry& w : waypoints) {
        if (w.action == 0) continue;
        WriteLE(out, w.vaskId);
        WriteVector(out, w.position);
        WriteLE(out, w.level);
        WriteLE(out, w.action);
        WriteLE(out, w.textId);
        // The text follows only when there is no text id. The reader makes the same choice from
        // the textId it has just read, so textId must come first.
        if (w.textId == -1) HvString::Write(out, w.text);
    }
    WriteLE(out, static_cast<uint32_t>(zones.Count()));
    for (const SetupFileZoneEntry& z : zones) {
        WriteLE(out, z.vaskId);
        WriteLE(out, z.type);
        WriteVector(out, z.corner0);
        WriteVector(out, z.corner1);
        WriteLE(out, z.level);
        WriteLE(out, z.facing);
        WriteLE(out, z.insertion);
        WriteLE(out, z.extraction);
        WriteLE(out, z.pointNumber);
        WriteLE(out, z.baseNumber);
        WriteLE(out, z.centralArea);
        WriteLE(out, z.reconIn);
        WriteLE(out, z.reconOut);
        WriteLE(out, z.sound);
        // The tag is present only when the sound byte is exactly 1, and ReadBody uses the same
        // test. Testing for nonzero on one side alone would shift all later fields by 4 bytes when
        // the byte holds another value.
        if (z.sound == 1) WriteLE(out, z.environmentTag);
    }
    WriteLE(out, static_cast<uint32_t>(defaultPlans.Count()));
    for (const SetupFileDefaultPlanEntry& d : defaultPlans) {
        WriteLE(out, d.vaskId);
        WriteLE(out, static_cast<uint32_t>(d.points.Count()));
        for (const SetupDefaultPlanPoint& p : const_cast<HvList<SetupDefaultPlanPoint>&>(d.points)) {
            WriteVector(out, p.position);
            WriteLE(out, p.level);
            HvString::Write(out, p.associatedObjective);
            WriteLE(out, p.scriptId);
        }
    }
}

// Adds up the bytes Write produces without writing them. Each term follows the fields in Write,
// including the conditional ones.
uint32_t SetupFile::GetStreamSize() const
{
    // Six list counts of 4 bytes each, which are there even when all lists are empty, so the
    // smallest stream is 24 bytes.
    uint32_t n = 6 * 4;
    // Two 4-byte numbers and one flag byte for each room.
    n += static_cast<uint32_t>(rooms.Count()) * 9;
    for (const SetupFileDoorEntry& d : doors) n += StreamSizeOf(d.door) + 2;
    // Besides the file name a sound takes 39 bytes: id 4, volume, periods and height 16, maxPlays
    // 4, three flags 3, speed 4, type 4 and the point count 4. Each point adds 16, for three
    // floats and a level.
    for (const SetupFileSoundEntry& s : sounds)
        n += 4 + StreamSizeOf(s.file) + 4 * 4 + 4 + 3 + 4 + 4 + 4 + static_cast<uint32_t>(s.points.Count()) * 16;
    // 28 bytes for id, position, level, action and text id, plus the text when the id is -1.
    // Waypoints without an action add nothing, as in Write.
    for (const SetupFileWaypointEntry& w : waypoints)
        if (w.action != 0) n += 4 + 12 + 4 + 4 + 4 + (w.textId == -1 ? StreamSizeOf(w.text) : 0);
    // 54 bytes: id and type 8, two corners 24, level and facing 8, two flags 2, point and base
    // number 8, four more flags 4. A zone with sound has 4 more for its tag, making 58.
    for (const SetupFileZoneEntry& z : zones) n += 4 + 4 + 24 + 4 + 4 + 2 + 8 + 4 + (z.sound == 1 ? 4 : 0);
    for (const SetupFileDefaultPlanEntry& d : defaultPlans) {
        // The plan's id and its point count.
        n += 8;
        for (const SetupDefaultPlanPoint& p : const_cast<HvList<SetupDefaultPlanPoint>&>(d.points))
            n += 16 + StreamSizeOf(p.associatedObjective) + 4;
    }
    return n;
}

void SetupFile::Read(std::istream& in)
{
    // Clears all that was there before, even if the stream then proves unreadable. After a failure
    // the lists hold the entries read up to that point, the last perhaps half filled, so callers
    // must look at the stream's state before using them.
    Reset();
    if (!ReadBody(in)) in.setstate(std::ios::failbit);
}

bool SetupFile::ReadBody(std::istream& in)
{
    uint32_t n = 0;
    // The minimum passed for each list is its record size in GetStreamSize with empty strings and
    // no optional fields. If a record gains or loses a field, this number has to change with it.
    if (!ReadCount(in, n, 9)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        SetupFileRoomEntry* r = AppendNew(rooms, "room");
        if (!r) return false;
        if (!ReadLE(in, r->room) || !ReadLE(in, r->environmentTag) || !ReadLE(in, r->cold)) return false;
    }
    // 6 bytes: 4 for the shortest string and 2 for the flags.
    if (!ReadCount(in, n, 6)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        SetupFileDoorEntry* d = AppendNew(doors, "door");
        if (!d) return false;
        if (!HvString::Read(in, d->door) || !ReadLE(in, d->locked) || !ReadLE(in, d->barred)) return false;
    }
    // The 39 fixed bytes of a sound and 4 for the shortest file name.
    if (!ReadCount(in, n, 43)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        SetupFileSoundEntry* s = AppendNew(sounds, "sound");
        if (!s) return false;
        // A new sound already holds the one point that ReadSounds fills. The stream lists every
        // point, the first included, so that point is removed; otherwise each write and read would
        // add one.
        s->points.Clear();
        uint32_t points = 0;
        // The || chain reads strictly from left to right and stops at the first failure, so the
        // order of the terms is the order of the bytes. The point count is last because the points
        // follow it.
        if (!ReadLE(in, s->vaskId) || !ReadFileName(in, s->file) || !ReadLE(in, s->volume) ||
            !ReadLE(in, s->minPeriod) || !ReadLE(in, s->maxPeriod) || !ReadLE(in, s->height) ||
            !ReadLE(in, s->maxPlays) || !ReadLE(in, s->is3D) || !ReadLE(in, s->disableProp) ||
            !ReadLE(in, s->grounded) || !ReadLE(in, s->speed) || !ReadLE(in, s->type) || !ReadCount(in, points, 16))
            return false;
        for (uint32_t p = 0; p < points; ++p) {
            SetupPoint point;
            if (!ReadVector(in, point.position) || !ReadLE(in, point.level)) return false;
            s->points.PushBack(point);
        }
    }
    // 28 is the size of a waypoint that has a text id and so no text. Waypoints read here have no
    // links from the stream, so BuildWaypointPaths finds none to fill for them.
    if (!ReadCount(in, n, 28)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        SetupFileWaypointEntry* w = AppendNew(waypoints, "waypoint");
        if (!w) return false;
        if (!ReadLE(in, w->vaskId) || !ReadVector(in, w->position) || !ReadLE(in, w->level) ||
            !ReadLE(in, w->action) || !ReadLE(in, w->textId))
            return false;
        if (w->textId == -1 && !HvString::Read(in, w->text)) return false;
    }
    // 54 is a zone without its environment tag.
    if (!ReadCount(in, n, 54)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        SetupFileZoneEntry* z = AppendNew(zones, "zone");
        if (!z) return false;
        if (!ReadLE(in, z->vaskId) || !ReadLE(in, z->type) || !ReadVector(in, z->corner0) ||
            !ReadVector(in, z->corner1) || !ReadLE(in, z->level) || !ReadLE(in, z->facing) ||
            !ReadLE(in, z->insertion) || !ReadLE(in, z->extraction) || !ReadLE(in, z->pointNumber) ||
            !ReadLE(in, z->baseNumber) || !ReadLE(in, z->centralArea) || !ReadLE(in, z->reconIn) ||
            !ReadLE(in, z->reconOut) || !ReadLE(in, z->sound))
            return false;
        if (z->sound == 1 && !ReadLE(in, z->environmentTag)) return false;
    }
    if (!ReadCount(in, n, 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        SetupFileDefaultPlanEntry* d = AppendNew(defaultPlans, "default plan");
        if (!d) return false;
        uint32_t points = 0;
        // A plan may have no points, hence 8 bytes for the plan itself. A point needs at least 24:
        // position 12, level 4, the shortest objective text 4 and script id 4.
        if (!ReadLE(in, d->vaskId) || !ReadCount(in, points, 24)) return false;
        for (uint32_t p = 0; p < points; ++p) {
            SetupDefaultPlanPoint point;
            if (!ReadVector(in, point.position) || !ReadLE(in, point.level) ||
                !HvString::Read(in, point.associatedObjective) || !ReadLE(in, point.scriptId))
                return false;
            d->points.PushBack(point);
        }
    }
    // Reading ends after the last default plan; bytes that follow are neither read nor treated as
    // an error.
    return true;
}
