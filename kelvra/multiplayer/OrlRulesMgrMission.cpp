// Objectives, the mission times, the selected game type and the rules
// manager's save block.
#include "multiplayer/OrlRulesMgr.h"

#include <cmath>
#include <memory>
#include <istream>
#include <ostream>
#include <string>

#include "data/GameTypeFile.h"
#include "data/MissionFile.h"
#include "data/MissionScriptBlock.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"

namespace {

// Looks an id up in the current mission's script block and returns a pointer into that table, not
// a copy. The first row with a matching scriptId wins. Null means either that there is no data
// manager or that the id is unknown.
const MissionObjective* FindMissionObjective(int32_t id)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return nullptr;
    const HvArray<MissionObjective>& table = data->GetCurrentMission()->GetScriptBlock().objectives;
    for (int32_t i = 0; i < table.Count(); ++i)
        if (table[i].scriptId == id) return &table[i];
    return nullptr;
}

// An id of -1 means "no text" and must be caught before the cast, which would otherwise turn it
// into the string id 0xFFFFFFFF.
HvWString TextOrEmpty(int32_t id)
{
    return id == -1 ? HvWString(u"") : OrlRulesMgr::Text(static_cast<uint32_t>(id));
}

} // namespace

bool OrlRulesMgr::HasTimeLimit() const
{
    OrlGameInfo* info = Info();
    return IsMultiplayerMode() && info && info->gameTimeLimit > 0.0f;
}

// Rounds the float limit to the nearest whole number, halves away from zero, so 90.5 gives 91.
// Zero stands for single player or missing game info as well as for no limit.
int64_t OrlRulesMgr::GetTimeLimit() const
{
    OrlGameInfo* info = Info();
    return IsMultiplayerMode() && info ? static_cast<int64_t>(std::lround(info->gameTimeLimit)) : 0;
}

int32_t OrlRulesMgr::GetDifficultyFactor() const
{
    switch (difficulty_) {
    case 0: return 50;
    case 1: return 60;
    case 2: return 70;
    default: return 100;
    }
}

bool OrlRulesMgr::HasSelectedGameType() const
{
    if (IsMultiplayerMode()) {
        OrlGameInfo* info = Info();
        return info && info->gameTypeIndex != OrlGameSettings::kNoIndex;
    }
    return gameTypeFile_.Length() > 0;
}

// Multiplayer picks the record by its index in the game info, single player by the file name in
// gameTypeFile_. The two sources are never mixed: a file name left in gameTypeFile_ has no effect
// in multiplayer.
GameTypeFile* OrlRulesMgr::GetSelectedGameTypeRecord() const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return nullptr;
    if (IsMultiplayerMode()) {
        OrlGameInfo* info = Info();
        return info && info->gameTypeIndex != OrlGameSettings::kNoIndex ? data->GetGameType(info->gameTypeIndex)
                                                                        : nullptr;
    }
    return gameTypeFile_.Length() > 0 ? data->GetGameType(gameTypeFile_) : nullptr;
}

// With no record the result is the fixed string 0x26001a5, so callers always get something to
// format. A record with a nameId uses the string table, and one with -1 uses its literal nameText.
HvWString OrlRulesMgr::GetSelectedGameTypeName() const
{
    const GameTypeFile* record = GetSelectedGameTypeRecord();
    if (!record) return Text(0x26001a5);
    return record->nameId != -1 ? Text(static_cast<uint32_t>(record->nameId)) : HvWString(record->nameText.CStr());
}

// Compares the record's file name, not the name that GetSelectedGameTypeName displays. A null name
// or no selection gives false.
bool OrlRulesMgr::IsGameTypeNamed(const char* name) const
{
    const GameTypeFile* record = GetSelectedGameTypeRecord();
    return record && name && record->GetFileName() == name;
}

// The index is a position in objectives_, not an objective id. The pointer goes into the vector,
// so adding, removing or resetting objectives can invalidate it; do not keep it across messages.
const OrlRulesMgr::Objective* OrlRulesMgr::GetObjective(int32_t index) const
{
    return index >= 0 && index < GetObjectiveCount() ? &objectives_[static_cast<size_t>(index)] : nullptr;
}

const OrlRulesMgr::Triple* OrlRulesMgr::GetTriple(int32_t index) const
{
    return index >= 0 && index < GetTripleCount() ? &triples_[static_cast<size_t>(index)] : nullptr;
}

// Replaces the whole backup; earlier backup contents are not merged. The backup is not part of the
// block that Write produces.
void OrlRulesMgr::CopyTriplesToBackup()
{
    tripleCopy_ = triples_;
}

void OrlRulesMgr::CopyTriplesFromBackup()
{
    triples_ = tripleCopy_;
}

// Takes an id, unlike GetObjective, which takes an index. An id that is not on the list gives 0.
int32_t OrlRulesMgr::GetObjectiveState(int32_t id) const
{
    for (const Objective& o : objectives_)
        if (o.id == id) return o.state;
    return 0;
}

// Goes from list index to id to mission table row, because the list itself keeps only id and
// state. Either lookup failing gives -1, which GetObjectiveTitle turns into an empty string.
int32_t OrlRulesMgr::GetObjectiveTitleId(int32_t index) const
{
    const Objective* o = GetObjective(index);
    const MissionObjective* entry = o ? FindMissionObjective(o->id) : nullptr;
    return entry ? entry->stringId : -1;
}

int32_t OrlRulesMgr::GetObjectiveTextId(int32_t index) const
{
    const Objective* o = GetObjective(index);
    const MissionObjective* entry = o ? FindMissionObjective(o->id) : nullptr;
    return entry ? entry->descriptionId : -1;
}

int32_t OrlRulesMgr::GetObjectiveTitleIdById(int32_t id) const
{
    const MissionObjective* entry = FindMissionObjective(id);
    return entry ? entry->stringId : -1;
}

HvWString OrlRulesMgr::GetObjectiveTitle(int32_t index) const
{
    return TextOrEmpty(GetObjectiveTitleId(index));
}

HvWString OrlRulesMgr::GetObjectiveText(int32_t index) const
{
    return TextOrEmpty(GetObjectiveTextId(index));
}

HvWString OrlRulesMgr::GetObjectiveName(int32_t id) const
{
    const MissionObjective* entry = FindMissionObjective(id);
    return HvWString(entry ? entry->name.CStr() : "");
}

// Fire team entry 0. On false the three outputs are left untouched, so the caller must test the
// result before using them. The Bravo and Charlie versions do the same with entries 1 and 2.
bool OrlRulesMgr::GetAlphaIndices(int32_t& company, int32_t& platoon, int32_t& team) const
{
    const FireTeamEntry& e = fireTeams_[0];
    if (!e.valid) return false;
    company = e.company, platoon = e.platoon, team = e.team;
    return true;
}

bool OrlRulesMgr::GetBravoIndices(int32_t& company, int32_t& platoon, int32_t& team) const
{
    const FireTeamEntry& e = fireTeams_[1];
    if (!e.valid) return false;
    company = e.company, platoon = e.platoon, team = e.team;
    return true;
}

bool OrlRulesMgr::GetCharlieIndices(int32_t& company, int32_t& platoon, int32_t& team) const
{
    const FireTeamEntry& e = fireTeams_[2];
    if (!e.valid) return false;
    company = e.company, platoon = e.platoon, team = e.team;
    return true;
}

// --- Handlers ---

void OrlRulesMgr::HandleStateChange(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    const uint8_t main = HvGameStateMgr::Level3(p->AsUInt());
    // State 7 only stamps the end time. State 6 stamps the start and, in multiplayer, announces
    // the settings; other states are ignored.
    if (main == 7) {
        missionEnd_ = GameTime();
        return;
    }
    if (main != 6) return;
    // Backdates the start by the time already played in a loaded game. With a game time of 10 and
    // an offset of 300 the start becomes -290, so elapsed time reads 300 at once and Write later
    // saves the full total.
    missionStart_ = GameTime() - timeOffset_;
    OrlGameInfo* info = Info();
    if (!IsMultiplayerMode() || !info) return;
    HvStrMgr* strings = HvStrMgr::Get();
    if (!strings) return;
    // String ids are consecutive from this base, so respawnType 2 selects 0x260013d. Reordering
    // the types or the strings breaks the announcement; the lobby text below depends on
    // lobbyConfig in the same way.
    const HvWString type = Text(0x260013b + info->respawnType);
    // Only respawn types 1 and 2 show a count. The others pass an empty string, since the format
    // call still gets both arguments.
    const HvWString count((info->respawnType == 1 || info->respawnType == 2)
                              ? std::to_string(info->respawnCount).c_str()
                              : "");
    Broadcast(Chat(GetGroupPlayer(1), 0, strings->FormatText(0x260015c, type.GetBuffer(), count.GetBuffer())));
    const HvWString lobby = Text(0x260012b + info->lobbyConfig);
    const HvWString gameType = GetSelectedGameTypeName();
    Broadcast(Chat(GetGroupPlayer(1), 0, strings->FormatText(0x2600141, lobby.GetBuffer(), gameType.GetBuffer())));
}

// Restarts the mission clock only when the first parameter is true, with the same backdating as
// the state change.
void OrlRulesMgr::HandleMissionStart(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    if (p && p->AsBool()) missionStart_ = GameTime() - timeOffset_;
}

void OrlRulesMgr::HandleResetObjectives(HvGameMessage*)
{
    // Cleared before the data manager is checked, so without one the list ends up empty rather
    // than keeping old objectives.
    objectives_.clear();
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return;
    const HvArray<MissionObjective>& table = data->GetCurrentMission()->GetScriptBlock().objectives;
    // Only rows marked addPregame start on the list. The rest appear when HandleAddObjective
    // receives their id.
    for (int32_t i = 0; i < table.Count(); ++i)
        if (table[i].addPregame) objectives_.push_back({table[i].scriptId, kObjectiveOpen});
}

// No check for duplicates: an id sent twice is listed twice, and the remove, complete and fail
// handlers then act on the first entry only.
void OrlRulesMgr::HandleAddObjective(HvGameMessage* m)
{
    if (const HvObject* p = m->GetParam(0)) objectives_.push_back({p->AsInt(), kObjectiveOpen});
}

void OrlRulesMgr::HandleRemoveObjective(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    for (auto it = objectives_.begin(); it != objectives_.end(); ++it)
        if (it->id == p->AsInt()) {
            // Erasing invalidates the iterator, so the loop has to end here.
            objectives_.erase(it);
            return;
        }
}

// Changes the state in place, so the objective keeps its index. An id that is not listed is
// ignored, not added.
void OrlRulesMgr::HandleCompleteObjective(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    for (Objective& o : objectives_)
        if (o.id == p->AsInt()) {
            o.state = kObjectiveCompleted;
            return;
        }
}

void OrlRulesMgr::HandleFailObjective(HvGameMessage* m)
{
    const HvObject* p = m->GetParam(0);
    if (!p) return;
    for (Objective& o : objectives_)
        if (o.id == p->AsInt()) {
            o.state = kObjectiveFailed;
            return;
        }
}

void OrlRulesMgr::HandleAddTriple(HvGameMessage* m)
{
    if (m->GetParamCount() < 3) return;
    Triple t;
    // Whole numbers of either kind: the script's item grant sends an HvLong
    // and two HvInt, the simulation's award three HvLong; each reads only as
    // its own kind.
    for (int32_t i = 0; i < 3; ++i) {
        const HvObject* p = m->GetParam(i);
        t.v[i] = p->GetTypeId() == 10 ? p->AsLong() : p->AsInt();
    }
    triples_.push_back(t);
}

void OrlRulesMgr::HandleRulesFile(HvGameMessage* m)
{
    if (const HvObject* p = m->GetParam(0)) rulesFile_ = p->AsStr();
}

// --- Save block ---

namespace {

// Bytes the stream still holds; a stream that cannot tell gives a bound that
// no count of a save block reaches.
uint64_t Remaining(std::istream& in)
{
    const std::streampos here = in.tellg();
    if (here < 0) return 1u << 24;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    return end > here ? static_cast<uint64_t>(end - here) : 0;
}

// Never returns, so code after a failed check needs no error path. The log line names the section
// that failed; the exception carries no detail.
[[noreturn]] void Damaged(const char* what)
{
    HvLog::Line("OrlRulesMgr: save block damaged (", what, ")");
    throw HvFileException();
}

// Reads one little-endian value or throws through Damaged, so a returned value is always one that
// was really read. T fixes how many bytes are consumed and must match what Write put there.
template <class T>
T Take(std::istream& in, const char* what)
{
    T v{};
    if (!ReadLE(in, v)) Damaged(what);
    return v;
}

} // namespace

// The field order and widths here are the format, and Read must follow them exactly. There are no
// tags or version number in between, so a field added on one side only shifts everything after it.
void OrlRulesMgr::Write(std::ostream& out) const
{
    WriteLE(out, timeLimitReached_);
    WriteLE(out, missionValues_[0]);
    WriteLE(out, missionValues_[1]);
    WriteLE(out, static_cast<uint32_t>(companies_.size()));
    for (const OrlCompanyInfo* c : companies_) c->WriteBin(out);
    WriteLE(out, resultLocked_);
    WriteLE(out, result_.code);
    WriteLE(out, result_.detail);
    for (uint8_t f : flags_) WriteLE(out, f);
    WriteLE(out, difficulty_);
    for (const FireTeamEntry& e : fireTeams_) {
        WriteLE(out, e.valid);
        // Three filler bytes bring each entry to 16 bytes: 1 for valid, 3 of padding and three
        // 4-byte numbers. Read skips them without checking their value.
        const uint8_t pad[3] = {0, 0, 0};
        out.write(reinterpret_cast<const char*>(pad), 3);
        WriteLE(out, e.company);
        WriteLE(out, e.platoon);
        WriteLE(out, e.team);
    }
    WriteLE(out, static_cast<uint32_t>(objectives_.size()));
    for (const Objective& o : objectives_) {
        WriteLE(out, o.id);
        WriteLE(out, o.state);
    }
    WriteLE(out, static_cast<uint32_t>(triples_.size()));
    for (const Triple& t : triples_) {
        WriteLE(out, t.v[0]);
        WriteLE(out, t.v[1]);
    }
    HvString::Write(out, rulesFile_);
    // Saves elapsed time, not the start stamp, because game time in a later session has no
    // relation to the present one.
    WriteLE(out, GameTime() - missionStart_);
}

void OrlRulesMgr::Read(std::istream& in)
{
    // Everything is read into locals first: a damaged block changes nothing.
    const uint8_t limitReached = Take<uint8_t>(in, "time limit");
    int32_t values[2];
    values[0] = Take<int32_t>(in, "values");
    values[1] = Take<int32_t>(in, "values");
    const uint32_t companyCount = Take<uint32_t>(in, "company count");
    // A company's stream form takes at least 25 bytes.
    if (companyCount > Remaining(in) / 25) Damaged("company count");
    // Owned by unique_ptr until the whole block has been read, so a throw further down frees the
    // companies already built.
    std::vector<std::unique_ptr<OrlCompanyInfo>> companies;
    for (uint32_t i = 0; i < companyCount; ++i) {
        companies.push_back(std::make_unique<OrlCompanyInfo>());
        if (!companies.back()->ReadBin(in)) Damaged("company records");
    }
    const uint8_t locked = Take<uint8_t>(in, "result");
    const int32_t code = Take<int32_t>(in, "result");
    const int32_t detail = Take<int32_t>(in, "result");
    uint8_t flags[kFlagCount];
    // No count is stored for the flags, so changing kFlagCount changes the block's layout.
    for (uint8_t& f : flags) f = Take<uint8_t>(in, "flags");
    const int32_t difficulty = Take<int32_t>(in, "difficulty");
    FireTeamEntry teams[3];
    for (FireTeamEntry& e : teams) {
        e.valid = Take<uint8_t>(in, "fire teams");
        char pad[3];
        if (!in.read(pad, 3)) Damaged("fire teams");
        e.company = Take<int32_t>(in, "fire teams");
        e.platoon = Take<int32_t>(in, "fire teams");
        e.team = Take<int32_t>(in, "fire teams");
    }
    const uint32_t objectiveCount = Take<uint32_t>(in, "objective count");
    if (objectiveCount > Remaining(in) / 8) Damaged("objective count");
    // Sized only after the count has passed the check against the bytes left, so a damaged count
    // cannot request a huge allocation.
    std::vector<Objective> objectives(objectiveCount);
    for (Objective& o : objectives) {
        o.id = Take<int32_t>(in, "objectives");
        o.state = Take<int32_t>(in, "objectives");
    }
    const uint32_t tripleCount = Take<uint32_t>(in, "triple count");
    if (tripleCount > Remaining(in) / 8) Damaged("triple count");
    std::vector<Triple> triples(tripleCount);
    for (Triple& t : triples) {
        t.v[0] = Take<int32_t>(in, "triples");
        t.v[1] = Take<int32_t>(in, "triples");
        // The block holds two numbers per triple; the third is set to zero on loading.
        t.v[2] = 0;
    }
    HvString rulesFile;
    if (!HvString::Read(in, rulesFile)) Damaged("rules file");
    const float elapsed = Take<float>(in, "elapsed time");

    // The stream is finished with at this point, so the existing organisation is given up only
    // once the new one is complete.
    ClearOrganisation();
    // companies_ holds raw pointers, so release() hands ownership over from the unique_ptr.
    for (auto& c : companies) companies_.push_back(c.release());
    timeLimitReached_ = limitReached;
    missionValues_[0] = values[0];
    missionValues_[1] = values[1];
    resultLocked_ = locked;
    result_.code = code;
    result_.detail = detail;
    for (int32_t i = 0; i < kFlagCount; ++i) flags_[i] = flags[i];
    difficulty_ = difficulty;
    for (int32_t i = 0; i < 3; ++i) fireTeams_[i] = teams[i];
    objectives_.swap(objectives);
    triples_.swap(triples);
    rulesFile_ = rulesFile;
    // Kept as an offset because the clock is set later: HandleStateChange and HandleMissionStart
    // subtract it from the game time when they stamp the start.
    timeOffset_ = elapsed;
}
