/*
 * Reads and writes a campaign's progress as one untagged binary record: an options header, the
 * campaign fields, the list of teams, then the current team. Each occupied soldier slot loads its
 * actor file while the record is being read, so a read depends on the file finder as well as on
 * the stream. The readers stop at the first failure and pass false up to LoadFromFile, which
 * reports it and sets the loaded flag. Since nothing in the stream marks the fields, a change to a
 * writer needs the same change in its reader.
 */
#include "data/CampaignStateFile.h"

#include <cerrno>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>

#include "core/PathMapper.h"
#include "data/ActorFile.h"
#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupAttributes.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameStateMgr.h"

namespace {

// Takes the record from the data manager when there is one and from the heap otherwise.
// DestroyActor makes the same test again, so the manager has to be present at both calls or absent
// at both.
ActorFile* NewActor()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->CreateActor() : new ActorFile();
}

void DestroyActor(ActorFile* a)
{
    // Null is accepted because ReleaseActor and the assignment operator call this without testing
    // for a record.
    if (!a) return;
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->DestroyActor(a);
    else delete a;
}

// A count read as i32; a negative one is 0; one the bytes left cannot hold refuses.
bool ReadCount(std::istream& in, int32_t& n, uint32_t minBytes)
{
    if (!ReadLE(in, n)) return false;
    if (n < 0) n = 0;
    if (!StreamCountFits(in, static_cast<uint64_t>(n), minBytes)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

HvString Narrow(const HvWString& w)
{
    std::string s;
    // Keeps the low byte of each character, so the stream holds one byte per character; Widen
    // restores characters up to 0xFF.
    for (uint32_t i = 0; i < w.Length(); ++i) s += static_cast<char>(w[i]);
    return HvString(s.c_str());
}

HvWString Widen(const HvString& s)
{
    std::u16string w;
    // The step through unsigned char matters where char is signed: byte 0xE9 would otherwise widen
    // to 0xFFE9 instead of 0x00E9.
    for (const char* p = s.CStr(); *p; ++p) w += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return HvWString(w.c_str());
}

HvString PathOf(int32_t fileIndex) { return DataFilePath(fileIndex); }
HvString ShownPathOf(int32_t fileIndex) { return DataFileShownPath(fileIndex); }

constexpr uint32_t kSlotMinBytes = 4;
// The smallest team is three empty slots of one marker each, a name count and an empty team name:
// 3 * 4 + 4 + 4 = 20 bytes. With 100 bytes left, ReadCount accepts 5 teams and refuses 6.
constexpr uint32_t kTeamMinBytes = 3 * kSlotMinBytes + 4 + 4;

} // namespace

// ---- soldiers ----

PersistentActor::PersistentActor(const PersistentActor& other) { *this = other; }

PersistentActor& PersistentActor::operator=(const PersistentActor& o)
{
    if (this == &o) return *this;
    // The record this slot already owns is set aside for reuse. If the source has an actor, it is
    // taken over below and mine becomes null; if not, it is still in mine at the end and is
    // released there.
    ActorFile* mine = actor;
    actor = nullptr;
    weapon = o.weapon;
    stamina = o.stamina;
    stealth = o.stealth;
    leadership = o.leadership;
    fileName = o.fileName;
    recordValue1 = o.recordValue1;
    present = o.present;
    for (int i = 0; i < 9; ++i) awardLevels[i] = o.awardLevels[i];
    for (int i = 0; i < 22; ++i) recordBytes[i] = o.recordBytes[i];
    recordValue2 = o.recordValue2;
    shotsFired = o.shotsFired;
    kills = o.kills;
    hits = o.hits;
    missionsPlayed = o.missionsPlayed;
    accurateMissions = o.accurateMissions;
    // An actor file is not shared: the copy reads its own from the same path.
    if (o.actor) {
        actor = mine ? mine : NewActor();
        mine = nullptr;
        if (o.actor->name.Length() > 0) LoadActor(o.actor->name, false);
        // Loading the actor file brings in the file's own ratings. The slot's ratings, which
        // belong to the campaign and may differ from the file, are put back over them.
        actor->weapon = weapon;
        actor->stamina = stamina;
        actor->stealth = stealth;
        actor->leadership = leadership;
    }
    DestroyActor(mine);
    return *this;
}

PersistentActor::~PersistentActor() { ReleaseActor(); }

void PersistentActor::Reset()
{
    ReleaseActor();
    *this = PersistentActor();
}

void PersistentActor::ReleaseActor()
{
    DestroyActor(actor);
    actor = nullptr;
}

bool PersistentActor::LoadActor(const HvFileName& file, bool takeValues)
{
    if (!actor) actor = NewActor();
    HvFileData* finder = HvFileData::Get();
    // Without a finder the index stays -1 and no load is tried. On failure the actor record made
    // above remains, while name and fileName keep their values, because both are set only after a
    // successful load.
    const int32_t index = finder ? finder->OpenResolved(file) : -1;
    if (!finder || !actor->LoadFromFile(index)) {
        HvLog::Line("PersistentActor::LoadActor: Could not load actor file ", file);
        return false;
    }
    actor->name = file;
    fileName = FilePart(file);
    if (takeValues) {
        weapon = actor->weapon;
        stamina = actor->stamina;
        stealth = actor->stealth;
        leadership = actor->leadership;
    }
    return true;
}

// ---- teams ----

bool CampaignTeam::ReadBin(std::istream& in)
{
    for (PersistentActor& slot : members) {
        int32_t marker = 0;
        if (!ReadLE(in, marker)) return false;
        // -1 marks an empty slot with nothing after it. Any other marker means that a soldier
        // follows; WriteBin uses 0.
        if (marker == -1) continue;
        HvString name;
        if (!HvString::Read(in, name)) return false;
        // A soldier's file is a plain name of "actor\team members": a path
        // read from the file could name any file on the disk.
        const std::string text = name.CStr();
        if (text.find_first_of("\\/:") != std::string::npos || text.find("..") != std::string::npos) {
            HvLog::Line("CampaignStateFile::ReadBin: actor file is not a plain name: ", name);
            return false;
        }
        HvFileName path;
        if (name.Length() > 0) path.SetFileNameAndResolve(name);
        if (name.Length() == 0 || !path.IsFound()) {
            HvLog::Line("CampaignStateFile::ReadBin: couldn't find actor file: ", name);
            return false;
        }
        // The result is not tested: the fields below must be read even when the actor file does
        // not load, or the next slot would start at the wrong byte. LoadActor creates the record
        // before it tries the file, which is why slot.actor is used further down without a test.
        slot.LoadActor(path, false);
        slot.present = 1;
        // After the name come 20 + 36 + 4 + 22 + 20 = 102 bytes, in the order WriteBin uses. Hits
        // come before kills here, the reverse of their order in the struct. Once ok is false, the
        // remaining reads are skipped.
        bool ok = ReadLE(in, slot.weapon) && ReadLE(in, slot.stamina) && ReadLE(in, slot.stealth) &&
                  ReadLE(in, slot.leadership) && ReadLE(in, slot.recordValue1);
        for (int32_t& a : slot.awardLevels) ok = ok && ReadLE(in, a);
        ok = ok && ReadLE(in, slot.recordValue2);
        for (uint8_t& b : slot.recordBytes) ok = ok && ReadLE(in, b);
        ok = ok && ReadLE(in, slot.shotsFired) && ReadLE(in, slot.hits) && ReadLE(in, slot.kills) &&
             ReadLE(in, slot.missionsPlayed) && ReadLE(in, slot.accurateMissions);
        if (!ok) return false;
        slot.actor->weapon = slot.weapon;
        slot.actor->stamina = slot.stamina;
        slot.actor->stealth = slot.stealth;
        slot.actor->leadership = slot.leadership;
    }
    int32_t m = 0;
    if (!ReadCount(in, m, 4) || !usedActors.SetCapacity(m)) return false;
    for (int32_t i = 0; i < m; ++i)
        if (!ReadFileName(in, usedActors[i])) return false;
    return HvString::Read(in, teamName);
}

void CampaignTeam::WriteBin(std::ostream& out) const
{
    for (const PersistentActor& slot : members) {
        if (!slot.present) {
            WriteLE(out, int32_t{-1});
            continue;
        }
        WriteLE(out, int32_t{0});
        // Only the part after the last backslash is written, because ReadBin refuses a name that
        // contains a separator.
        HvString::Write(out, FilePart(slot.fileName));
        for (int32_t v : {slot.weapon, slot.stamina, slot.stealth, slot.leadership, slot.recordValue1})
            WriteLE(out, v);
        for (int32_t a : slot.awardLevels) WriteLE(out, a);
        WriteLE(out, slot.recordValue2);
        for (uint8_t b : slot.recordBytes) WriteLE(out, b);
        for (int32_t v : {slot.shotsFired, slot.hits, slot.kills, slot.missionsPlayed, slot.accurateMissions})
            WriteLE(out, v);
    }
    WriteLE(out, static_cast<int32_t>(usedActors.Count()));
    for (const HvFileName& n : usedActors) HvString::Write(out, n);
    HvString::Write(out, teamName);
}

// ---- the state ----

CampaignStateFile::CampaignStateFile()
{
    version = kVersion;
    Reset(true);
}

CampaignStateFile::~CampaignStateFile() = default;

// With withHeader false the five player options keep their values, as a record without a header
// brings none to replace them. highestMission restarts at -1, for none yet, but missionIndex at 0.
void CampaignStateFile::Reset(bool withHeader)
{
    highestMission = -1;
    missionIndex = 0;
    difficulty = 0;
    title = HvWString();
    campaignPath = HvFileName();
    teams.SetSize(0);
    if (!withHeader) return;
    autoReloadOn = useDefaultPlan = threatIndicatorEnabled = heartbeatAlwaysOn = 1;
    autoTarget = 2;
}

bool CampaignStateFile::ReadHeader(std::istream& in)
{
    if (!(ReadLE(in, autoReloadOn) && ReadLE(in, useDefaultPlan) && ReadLE(in, threatIndicatorEnabled) &&
          ReadLE(in, heartbeatAlwaysOn) && ReadLE(in, autoTarget)))
        return false;
    // Four switches and a word of three: any other value is damage.
    for (const auto flag : {autoReloadOn, useDefaultPlan, threatIndicatorEnabled, heartbeatAlwaysOn})
        if (flag > 1) return false;
    return autoTarget >= 0 && autoTarget <= 2;
}

void CampaignStateFile::WriteHeader(std::ostream& out) const
{
    // One write, so an update in place never leaves half a header.
    char bytes[kHeaderSize] = {static_cast<char>(autoReloadOn), static_cast<char>(useDefaultPlan),
                               static_cast<char>(threatIndicatorEnabled), static_cast<char>(heartbeatAlwaysOn)};
    const uint32_t t = static_cast<uint32_t>(autoTarget);
    // Low byte first, to match ReadLE: an autoTarget of 2 is stored as 02 00 00 00 at offsets 4 to
    // 7.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(t >> (8 * i));
    out.write(bytes, kHeaderSize);
}

bool CampaignStateFile::ReadBin(std::istream& in, bool withHeader)
{
    Reset(withHeader);
    if (withHeader && !ReadHeader(in)) return false;
    HvString narrow;
    if (!HvString::Read(in, narrow)) return false;
    title = Widen(narrow);
    int32_t n = 0;
    // The order mirrors WriteBin. The team count is read last and checked against the bytes left
    // before the list is sized, so a damaged count cannot ask for a huge allocation.
    if (!ReadFileName(in, campaignPath) || !ReadLE(in, difficulty) || !ReadLE(in, noSaves) ||
        !ReadLE(in, noCasualties) || !ReadLE(in, noSupportTeams) || !ReadLE(in, highestMission) ||
        !ReadLE(in, missionIndex) || !ReadCount(in, n, kTeamMinBytes) || !teams.SetCapacity(n))
        return false;
    // -1 is "none yet"; an index below, or past any campaign's mission list,
    // is damage that would send a won mission's commit outside the list.
    for (const int32_t index : {highestMission, missionIndex})
        if (index < -1 || index > kMaxMissionIndex) return false;
    for (int32_t i = 0; i < n; ++i)
        if (!teams[i].ReadBin(in)) return false;
    if (!currentTeam.ReadBin(in)) return false;
    // Done last, so the path is changed only once the whole record has been accepted.
    RebaseModPath();
    return true;
}

void CampaignStateFile::WriteBin(std::ostream& out, bool withHeader) const
{
    if (withHeader) WriteHeader(out);
    HvString::Write(out, Narrow(title));
    HvString::Write(out, campaignPath);
    WriteLE(out, difficulty);
    WriteLE(out, noSaves);
    WriteLE(out, noCasualties);
    WriteLE(out, noSupportTeams);
    WriteLE(out, highestMission);
    WriteLE(out, missionIndex);
    WriteLE(out, static_cast<int32_t>(teams.Count()));
    for (const CampaignTeam& t : teams) t.WriteBin(out);
    currentTeam.WriteBin(out);
}

void CampaignStateFile::RebaseModPath()
{
    const std::string path = campaignPath.CStr();
    const size_t at = path.find("\\mods\\");
    if (at == std::string::npos) return;
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    const HvGameDirectories* dirs = state ? state->GetDirectories() : nullptr;
    if (!dirs) return;
    // Trailing backslashes are dropped because the kept tail starts with one. With a root of
    // "D:\Game\", the path "C:\Old\mods\x\a.xml" becomes "D:\Game\mods\x\a.xml". The search is
    // case-sensitive and takes the first "\mods\".
    std::string base = dirs->root.CStr();
    while (!base.empty() && base.back() == '\\') base.pop_back();
    campaignPath.SetPath(HvString((base + path.substr(at)).c_str()));
}

bool CampaignStateFile::LoadFromFile(int32_t fileIndex)
{
    HvFileData* finder = HvFileData::Get();
    // Cleared so that the log line below does not report an error left by an earlier call.
    errno = 0;
    std::istream* in = finder && finder->IsValidIndex(fileIndex) ? finder->OpenReadBinary(fileIndex) : nullptr;
    if (!in || !in->good()) {
        HvLog::Line("CampaignStateFile: Could not open file ", ShownPathOf(fileIndex), ": ", HvLog::SystemError(errno));
        if (finder && finder->IsValidIndex(fileIndex)) finder->CloseStreams(fileIndex);
        return false;
    }
    bool ok = ReadBin(*in, true);
    // A state is written whole every time: bytes after its end are damage.
    const bool trailing = ok && in->peek() != std::char_traits<char>::eof();
    if (trailing) ok = false;
    finder->CloseStreams(fileIndex);
    if (trailing) HvLog::Line("CampaignStateFile: Could not read ", ShownPathOf(fileIndex), ": the file is damaged (bytes after its end)");
    else if (!ok) HvLog::Line("CampaignStateFile: Could not read ", ShownPathOf(fileIndex), ": the file is damaged");
    loaded = ok;
    return ok;
}

bool CampaignStateFile::SaveToFile(int32_t fileIndex)
{
    HvFileData* finder = HvFileData::Get();
    const HvString path = PathOf(fileIndex);
    if (!finder || path.Length() == 0) {
        HvLog::Line("CampaignStateFile: Could not open ", ShownPathOf(fileIndex), " for saving");
        return false;
    }
    // On Windows a handle still open on the file can make the rename over it fail, so the finder's
    // streams go first.
    finder->CloseStreams(fileIndex);
    // The previous file stays until the new one is whole.
    const std::string temp = std::string(path.CStr()) + ".tmp";
    errno = 0;
    std::ofstream out(core::HostPathForWrite(temp), std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        HvLog::Line("CampaignStateFile: Could not open ", ShownPathOf(fileIndex), " for saving: ", HvLog::SystemError(errno));
        return false;
    }
    WriteBin(out, true);
    // Closed before the test because buffered bytes may be written only now; a full disk then
    // shows as a failure of close. The rename must not run before this is known.
    out.close();
    bool ok = !out.fail();
    if (ok && !core::RenameFile(temp, path.CStr())) ok = false;
    if (!ok) {
        HvLog::Line("CampaignStateFile: Could not write ", ShownPathOf(fileIndex), ": ", HvLog::SystemError(errno));
        // Covers both a failed write and a failed rename, so no partial temporary file is left
        // beside the previous save.
        core::RemoveFile(temp);
    }
    return ok;
}

bool CampaignStateFile::SaveHeader(int32_t fileIndex)
{
    HvFileData* finder = HvFileData::Get();
    errno = 0;
    std::ostream* out = finder && finder->IsValidIndex(fileIndex) ? finder->OpenUpdateBinary(fileIndex) : nullptr;
    if (!out || !out->good()) {
        HvLog::Line("CampaignStateFile: Could not open ", ShownPathOf(fileIndex), " for saving: ",
                    HvLog::SystemError(errno));
        if (finder && finder->IsValidIndex(fileIndex)) finder->CloseStreams(fileIndex);
        return false;
    }
    // Overwrites the header in place, without a temporary file. This works because the header has
    // a fixed size and WriteBin puts it first, so the campaign data behind it keeps its offset.
    out->seekp(0);
    WriteHeader(*out);
    // Flushed so that a failed write shows in good() before the streams are closed.
    out->flush();
    const bool ok = out->good();
    finder->CloseStreams(fileIndex);
    if (!ok) HvLog::Line("CampaignStateFile: Could not write ", ShownPathOf(fileIndex), ": ", HvLog::SystemError(errno));
    return ok;
}
