/*
 * Keeps a tree of company, platoons and fire teams, edits it by index and moves it to and from a
 * binary stream. Reading and writing recurse down the tree, and each ReadBin must take its fields
 * in the order the matching WriteBin puts them. A read gathers everything in locals first, then
 * does the steps that can fail for lack of room, and only then changes the plain fields. Parents
 * hold children as raw pointers and delete them in their destructors. Edits from the company go
 * down through the lookup functions, whose null answer turns a bad index into no action.
 */
#include "multiplayer/OrlCompanyInfo.h"

#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <utility>
#include <vector>

#include "foundation/HvStreamIO.h"

namespace {

// Guards both the shift in Bit and the index into masks, so it has to pass before either is used.
bool ValidBit(int32_t player, int32_t k)
{
    return player >= 0 && player < 64 && k >= 0 && k < OrlPlatoonInfo::kMaskCount;
}

// The one must be 64 bits wide before the shift: player 40 gives bit 40, which a plain int could
// not hold.
uint64_t Bit(int32_t player) { return uint64_t{1} << player; }

// Marks the stream as well as answering false, so a caller that looks only at the stream still
// sees a read that failed on a bad count or on lack of room.
bool Fail(std::istream& in)
{
    in.setstate(std::ios::failbit);
    return false;
}

// Reads count elements into a scratch vector one by one, so a count larger
// than the stream never allocates ahead of the bytes that back it.
template <class T, class ReadOne>
bool ReadElements(uint32_t count, std::vector<T>& out, ReadOne&& readOne)
{
    // Array sizes are int32_t, so a count such as 0x80000000 would turn negative in the later
    // cast.
    if (count > 0x7FFFFFFFu) return false;
    for (uint32_t i = 0; i < count; ++i) {
        T e{};
        if (!readOne(e)) return false;
        out.push_back(e);
    }
    return true;
}

// Replaces the array's content with the elements read. The copy is built aside with the same grow
// step and moved over at the end, so when SetSize fails the old content is still there.
template <class T>
bool StoreElements(HvArray<T>& array, const std::vector<T>& read)
{
    HvArray<T> fresh(array.GrowStep());
    if (!fresh.SetSize(static_cast<int32_t>(read.size()))) return false;
    for (size_t i = 0; i < read.size(); ++i) fresh[static_cast<int32_t>(i)] = read[i];
    array = std::move(fresh);
    return true;
}

// Appends an owned child; deletes it when the array cannot grow.
template <class T>
bool AppendOwned(HvArray<T*>& array, T* child)
{
    // Append answers a negative index on failure. The child is then in no list, so it must be
    // deleted here or it would leak.
    if (array.Append(child) >= 0) return true;
    delete child;
    return false;
}

// Reads count children through their own ReadBin into a list the caller moves
// across once everything has read.
template <class T>
bool ReadChildren(std::istream& in, std::vector<std::unique_ptr<T>>& out)
{
    // The count needs no upper limit of its own: children are made one at a time, and the first
    // one the stream cannot fill ends the loop. Those already read are freed with the vector.
    uint32_t count = 0;
    if (!ReadLE(in, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto child = std::make_unique<T>();
        if (!child->ReadBin(in)) return false;
        out.push_back(std::move(child));
    }
    return true;
}

// Adds the read children behind those already held: two held and three read give five. The
// pointers go into a copy of the array, and the unique_ptrs let go only after every append has
// worked. On failure the unique_ptrs still own the new children and delete them, and the array is
// unchanged. Without the release each child would be deleted twice.
template <class T>
bool AdoptChildren(HvArray<T*>& array, std::vector<std::unique_ptr<T>>& read)
{
    HvArray<T*> grown(array);
    for (auto& child : read)
        if (grown.Append(child.get()) < 0) return false;
    for (auto& child : read) child.release();
    array = std::move(grown);
    return true;
}

} // namespace

// Fire team.

bool OrlFireTeamInfo::ReadBin(std::istream& in)
{
    HvString readName;
    uint32_t count = 0;
    std::vector<Member> read;
    // The && chain is the stream order, so its terms can't be rearranged. StoreElements stands
    // last because it is the first step that changes this object.
    const bool ok = HvString::Read(in, readName) && ReadLE(in, count) &&
                    ReadElements(count, read, [&](Member& m) {
                        return ReadLE(in, m.id) && ReadLE(in, m.flagA) && ReadLE(in, m.flagB);
                    }) &&
                    StoreElements(members, read);
    if (!ok) return Fail(in);
    name = std::move(readName);
    return true;
}

void OrlFireTeamInfo::WriteBin(std::ostream& out) const
{
    HvString::Write(out, name);
    // The count is written ahead of the members because ReadBin needs it to know how many to take.
    WriteLE(out, static_cast<uint32_t>(members.Count()));
    for (const Member& m : members) {
        WriteLE(out, m.id);
        WriteLE(out, m.flagA);
        WriteLE(out, m.flagB);
    }
}

bool OrlFireTeamInfo::AddMember(uint32_t id) { return members.Append(Member{id, 1, 0}) >= 0; }

void OrlFireTeamInfo::SetMember(uint32_t slot, uint32_t id)
{
    if (slot < static_cast<uint32_t>(members.Count())) members[static_cast<int32_t>(slot)] = Member{id, 1, 0};
}

// Slot and id must both match, so a request for a member that the slot no longer holds changes
// nothing. True means the value really changed.
bool OrlFireTeamInfo::SetFlagA(uint32_t slot, uint32_t id, uint8_t flag)
{
    if (slot >= static_cast<uint32_t>(members.Count())) return false;
    Member& m = members[static_cast<int32_t>(slot)];
    if (m.id != id || m.flagA == flag) return false;
    m.flagA = flag;
    return true;
}

bool OrlFireTeamInfo::SetFlagB(uint32_t slot, uint32_t id, uint8_t flag)
{
    if (slot >= static_cast<uint32_t>(members.Count())) return false;
    Member& m = members[static_cast<int32_t>(slot)];
    if (m.id != id || m.flagB == flag) return false;
    m.flagB = flag;
    return true;
}

// The pointer goes into the array's own storage, so don't keep it across a call that adds members
// or reads the team again.
const OrlFireTeamInfo::Member* OrlFireTeamInfo::GetMember(uint32_t slot) const
{
    return slot < static_cast<uint32_t>(members.Count()) ? &members[static_cast<int32_t>(slot)] : nullptr;
}

// Platoon.

OrlPlatoonInfo::~OrlPlatoonInfo()
{
    // The array holds plain pointers, so the teams are deleted here. Copying a platoon is
    // disabled, which keeps a second platoon from deleting the same teams.
    for (OrlFireTeamInfo* team : fireTeams) delete team;
}

bool OrlPlatoonInfo::ReadBin(std::istream& in)
{
    HvString readName;
    std::vector<std::unique_ptr<OrlFireTeamInfo>> teams;
    uint8_t maskCount = 0;
    uint64_t readMasks[kMaskCount] = {};
    int32_t readLeader = 0, readValue = 0;
    uint32_t readValue2 = 0;
    bool ok = HvString::Read(in, readName) && ReadChildren(in, teams) && ReadLE(in, maskCount);
    // A platoon holds six masks: a stream that claims more is damaged. One
    // with fewer replaces those it has and leaves the others as they were.
    ok = ok && maskCount <= kMaskCount;
    // Testing ok first keeps this loop from running with a count above six, which would write past
    // readMasks.
    for (uint8_t k = 0; ok && k < maskCount; ++k) ok = ReadLE(in, readMasks[k]);
    ok = ok && ReadLE(in, readLeader) && ReadLE(in, readValue2) && ReadLE(in, readValue);
    // Everything has been read by now. This is the last step that can fail and the first that
    // changes the platoon, which is what makes the read all or nothing.
    ok = ok && AdoptChildren(fireTeams, teams);
    if (!ok) return Fail(in);
    name = std::move(readName);
    // With a count of 4, masks 0 to 3 are replaced while 4 and 5 keep their bits.
    for (uint8_t k = 0; k < maskCount; ++k) masks[k] = readMasks[k];
    leader = readLeader;
    value2 = readValue2;
    value = readValue;
    return true;
}

void OrlPlatoonInfo::WriteBin(std::ostream& out) const
{
    HvString::Write(out, name);
    WriteLE(out, static_cast<uint32_t>(fireTeams.Count()));
    for (const OrlFireTeamInfo* team : fireTeams) team->WriteBin(out);
    // ReadBin refuses a count above kMaskCount, so raising that constant makes new streams
    // unreadable to a build with the smaller one.
    WriteLE(out, static_cast<uint8_t>(kMaskCount));
    for (uint64_t mask : masks) WriteLE(out, mask);
    WriteLE(out, leader);
    WriteLE(out, value2);
    WriteLE(out, value);
}

bool OrlPlatoonInfo::AddFireTeam(const HvString& teamName)
{
    // The nothrow form gives null when memory is short, which the next line turns into false
    // instead of an exception.
    auto* team = new (std::nothrow) OrlFireTeamInfo(teamName);
    return team && AppendOwned(fireTeams, team);
}

void OrlPlatoonInfo::SetMaskBit(int32_t player, int32_t k)
{
    if (ValidBit(player, k)) masks[k] |= Bit(player);
}

void OrlPlatoonInfo::ClearMaskBit(int32_t player, int32_t k)
{
    if (ValidBit(player, k)) masks[k] &= ~Bit(player);
}

uint64_t OrlPlatoonInfo::GetMask(int32_t k) const { return k >= 0 && k < kMaskCount ? masks[k] : 0; }

OrlFireTeamInfo* OrlPlatoonInfo::GetFireTeam(uint32_t i) const
{
    return i < static_cast<uint32_t>(fireTeams.Count()) ? fireTeams[static_cast<int32_t>(i)] : nullptr;
}

// Company.

OrlCompanyInfo::~OrlCompanyInfo()
{
    for (OrlPlatoonInfo* platoon : platoons) delete platoon;
}

bool OrlCompanyInfo::ReadBin(std::istream& in)
{
    HvString readName;
    uint8_t readFlag = 0;
    uint32_t readValue = 0, readFlagged = 0, entryCount = 0, readValue2 = 0, readValue3 = 0;
    std::vector<std::unique_ptr<OrlPlatoonInfo>> read;
    std::vector<Entry> readEntries;
    // The entries are built here and not in the member, because AdoptChildren runs afterwards and
    // may still fail. Storing them directly would then leave new entries beside old platoons.
    HvArray<Entry> fresh(entries.GrowStep());
    const bool ok = HvString::Read(in, readName) && ReadLE(in, readFlag) && ReadLE(in, readValue) &&
                    ReadLE(in, readFlagged) && ReadChildren(in, read) && ReadLE(in, entryCount) &&
                    ReadElements(entryCount, readEntries,
                                 [&](Entry& e) { return ReadLE(in, e.id) && ReadLE(in, e.flag); }) &&
                    ReadLE(in, readValue2) && ReadLE(in, readValue3) && StoreElements(fresh, readEntries) &&
                    AdoptChildren(platoons, read);
    if (!ok) return Fail(in);
    name = std::move(readName);
    flag = readFlag;
    value = readValue;
    // Taken from the stream as it stands and not recounted from the entries' flags.
    flaggedCount = static_cast<int32_t>(readFlagged);
    entries = std::move(fresh);
    value2 = readValue2;
    value3 = readValue3;
    return true;
}

void OrlCompanyInfo::WriteBin(std::ostream& out) const
{
    HvString::Write(out, name);
    WriteLE(out, flag);
    WriteLE(out, value);
    WriteLE(out, static_cast<uint32_t>(flaggedCount));
    WriteLE(out, static_cast<uint32_t>(platoons.Count()));
    for (const OrlPlatoonInfo* platoon : platoons) platoon->WriteBin(out);
    WriteLE(out, static_cast<uint32_t>(entries.Count()));
    for (const Entry& e : entries) {
        WriteLE(out, e.id);
        WriteLE(out, e.flag);
    }
    WriteLE(out, value2);
    WriteLE(out, value3);
}

bool OrlCompanyInfo::AddPlatoon(const HvString& platoonName)
{
    auto* platoon = new (std::nothrow) OrlPlatoonInfo(platoonName);
    return platoon && AppendOwned(platoons, platoon);
}

// Applies one assignment in steps that each depend on the lookup before them: platoon, leader,
// fire team, member, masks. A return part way keeps what the earlier steps did.
void OrlCompanyInfo::Assign(const OrlMemberAssignment& a, bool replace)
{
    OrlPlatoonInfo* platoon = GetPlatoon(a.platoon);
    if (!platoon) return;
    // Only the low byte of leader changes. From -1 (0xFFFFFFFF), player 5 gives 0xFFFFFF05, and
    // player -1 gives 0xFF in that byte. The cast to uint8_t keeps a negative player from
    // spreading its sign into the upper bits.
    if (a.setLeader)
        platoon->leader = static_cast<int32_t>((static_cast<uint32_t>(platoon->leader) & 0xFFFFFF00u) |
                                               static_cast<uint8_t>(a.player));
    OrlFireTeamInfo* team = platoon->GetFireTeam(a.fireTeam);
    if (!team) return;
    if (replace)
        team->SetMember(a.slot, a.memberId);
    else
        team->AddMember(a.memberId);
    // The player is an int8_t, so it may be negative; SetMaskBit then ignores it.
    if (a.setMasks) {
        platoon->SetMaskBit(a.player, 1);
        platoon->SetMaskBit(a.player, 3);
    }
}

bool OrlCompanyInfo::SetMemberFlagA(uint32_t platoon, uint32_t fireTeam, uint32_t slot, uint32_t id, uint8_t flagA)
{
    const OrlPlatoonInfo* p = GetPlatoon(platoon);
    OrlFireTeamInfo* team = p ? p->GetFireTeam(fireTeam) : nullptr;
    return team && team->SetFlagA(slot, id, flagA);
}

// Returns the flagged count, not the new entry's index. When the append fails the count is
// returned unchanged.
int32_t OrlCompanyInfo::AddEntry(uint32_t id)
{
    if (entries.Append(Entry{id, 1}) >= 0) ++flaggedCount;
    return flaggedCount;
}

// Repeating the same call finds the flag already equal and answers false, so the count is lowered
// once and not again.
bool OrlCompanyInfo::SetEntryFlag(uint32_t index, uint32_t id, uint8_t entryFlag)
{
    if (index >= static_cast<uint32_t>(entries.Count())) return false;
    Entry& e = entries[static_cast<int32_t>(index)];
    if (e.id != id || e.flag == entryFlag) return false;
    e.flag = entryFlag;
    --flaggedCount;
    return true;
}

// Joins the bits of all platoons: masks 0x1 and 0x4 give 0x5. With no platoons, or a k out of
// range, the result is 0.
uint64_t OrlCompanyInfo::GetMaskUnion(int32_t k) const
{
    uint64_t all = 0;
    for (const OrlPlatoonInfo* platoon : platoons) all |= platoon->GetMask(k);
    return all;
}

uint64_t OrlCompanyInfo::GetPlatoonMask(uint32_t i, int32_t k) const
{
    const OrlPlatoonInfo* platoon = GetPlatoon(i);
    return platoon ? platoon->GetMask(k) : 0;
}

// The platoon index is checked here, while player and k are checked in SetMaskBit.
void OrlCompanyInfo::SetPlatoonMaskBit(int32_t player, uint32_t i, int32_t k)
{
    if (OrlPlatoonInfo* platoon = GetPlatoon(i)) platoon->SetMaskBit(player, k);
}

void OrlCompanyInfo::ClearPlatoonMaskBit(int32_t player, uint32_t i, int32_t k)
{
    if (OrlPlatoonInfo* platoon = GetPlatoon(i)) platoon->ClearMaskBit(player, k);
}

void OrlCompanyInfo::SetMaskBitAll(int32_t player, int32_t k)
{
    for (OrlPlatoonInfo* platoon : platoons) platoon->SetMaskBit(player, k);
}

void OrlCompanyInfo::ClearMaskBitAll(int32_t player, int32_t k)
{
    for (OrlPlatoonInfo* platoon : platoons) platoon->ClearMaskBit(player, k);
}

// The unsigned comparison needs no test for below zero: a caller's -1 arrives as 0xFFFFFFFF and
// gets null like any other index past the end. The company keeps ownership of the platoon
// returned.
OrlPlatoonInfo* OrlCompanyInfo::GetPlatoon(uint32_t i) const
{
    return i < static_cast<uint32_t>(platoons.Count()) ? platoons[static_cast<int32_t>(i)] : nullptr;
}

const OrlCompanyInfo::Entry* OrlCompanyInfo::GetEntry(uint32_t i) const
{
    return i < static_cast<uint32_t>(entries.Count()) ? &entries[static_cast<int32_t>(i)] : nullptr;
}
