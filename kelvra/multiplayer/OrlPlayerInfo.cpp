/*
 * Reads, writes, resets and copies a player record, letting HvPlayerInfo handle its own part first
 * and then treating the fields added here. Read and Write must keep the same field order, widths
 * and version text, because the stream carries no field names. Read gathers the values in locals
 * and stores them once the last one has arrived, so a record cut short leaves these fields as they
 * were.
 */
#include "multiplayer/OrlPlayerInfo.h"

#include <cstring>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"

OrlPlayerInfo* OrlPlayerInfo::CreateReset()
{
    // The constructor leaves kitFile empty; Reset() is what puts kResetKitFile in it.
    auto* info = new OrlPlayerInfo();
    info->Reset();
    return info;
}

void OrlPlayerInfo::Read(std::istream& in)
{
    HvPlayerInfo::Read(in);
    HvString version;
    if (!in || !HvString::Read(in, version)) return;
    // On a mismatch the stream stays just behind the version text: the fields that follow are not
    // consumed.
    if (std::strcmp(version.CStr(), kVersionText) != 0) {
        HvLog::Line("OrlPlayerInfo::ReadBin() - wrong development version ");
        return;
    }
    int32_t t[3] = {};
    uint8_t a = 0, obs = 0, rdy = 0, elig = 0;
    HvString kit, actor;
    int32_t leader = 0, v = 0;
    if (!ReadLE(in, t[0]) || !ReadLE(in, t[1]) || !ReadLE(in, t[2]) || !ReadLE(in, a) || !HvString::Read(in, kit) ||
        !HvString::Read(in, actor) || !ReadLE(in, leader) || !ReadLE(in, obs) || !ReadLE(in, rdy) ||
        !ReadLE(in, elig) || !ReadLE(in, v))
        return;
    std::memcpy(teams, t, sizeof teams);
    assigned = a;
    // As they travelled: a copy keeps the text as given.
    kitFile.HvString::operator=(kit);
    actorFile.HvString::operator=(actor);
    // Keeps the low byte with its sign: -1 travels as 0xFFFFFFFF, and its low byte 0xFF becomes -1
    // again.
    platoonLeaderVote = static_cast<int8_t>(static_cast<uint8_t>(leader & 0xFF));
    observer = obs;
    ready = rdy;
    eligible = elig;
    vote = v;
}

void OrlPlayerInfo::Write(std::ostream& out) const
{
    HvPlayerInfo::Write(out);
    HvString::Write(out, HvString(kVersionText));
    for (int32_t t : teams) WriteLE(out, t);
    WriteLE(out, assigned);
    HvString::Write(out, kitFile);
    HvString::Write(out, actorFile);
    WriteLE(out, static_cast<int32_t>(platoonLeaderVote));
    WriteLE(out, observer);
    WriteLE(out, ready);
    WriteLE(out, eligible);
    WriteLE(out, vote);
}

void OrlPlayerInfo::Reset()
{
    HvPlayerInfo::Reset();
    teams[0] = teams[1] = teams[2] = 0;
    assigned = 0;
    observer = 0;
    platoonLeaderVote = -1;
    ready = 0;
    kitFile = HvFileName(kResetKitFile);
    actorFile = HvFileName(kDefaultActorFile);
    eligible = 0;
    vote = kVoteNone;
}

void OrlPlayerInfo::Assign(const HvPlayerInfo& other)
{
    HvPlayerInfo::Assign(other);
    const auto* o = dynamic_cast<const OrlPlayerInfo*>(&other);
    if (!o || o == this) return;
    std::memcpy(teams, o->teams, sizeof teams);
    assigned = o->assigned;
    observer = o->observer;
    platoonLeaderVote = o->platoonLeaderVote;
    ready = o->ready;
    kitFile = o->kitFile;
    actorFile = o->actorFile;
    eligible = o->eligible;
    vote = o->vote;
}
