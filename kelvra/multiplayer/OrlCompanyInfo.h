// The multiplayer organisation of forces the rules manager keeps: a company
// (OrlCompanyInfo) holds platoons (OrlPlatoonInfo), a platoon holds fire teams
// (OrlFireTeamInfo), a fire team holds member entries. Plain heap objects,
// each owned by its parent (the company by the rules manager); names start as
// "Uninitialized".
//
// Stream forms (little-endian, raw; a string is HvString's form, u32 capacity
// then that many bytes):
//   company:   name, u8 flag, u32 value, u32 flagged count, u32 platoons and
//              each platoon, u32 entries and per entry {u32 id, u8 flag},
//              u32 value 2, u32 value 3
//   platoon:   name, u32 fire teams and each fire team, u8 mask count (6) and
//              the masks as u64, i32 leader, u32 value 2, i32 value
//   fire team: name, u32 members and per member {u32 id, u8 flag A, u8 flag B}
//
// Rules:
// - Index-taking operations ignore an index past the end or a missing child;
//   the flag setters then answer false. Nothing is logged.
// - A player bit is set or cleared only for a player 0 to 63 and a mask 0 to
//   5: a shift by anything else would be undefined.
// - ReadBin appends the platoons or fire teams read after those already held
//   and resizes the member and entry arrays to the count read. It is all or
//   nothing: a short or damaged stream (or a platoon claiming more than 6
//   masks) sets the stream's failbit, answers false and leaves the record as
//   it was.
// - Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"

class OrlFireTeamInfo {
public:
    struct Member {
        uint32_t id = 0xFFFFFFFFu;
        uint8_t flagA = 1;
        uint8_t flagB = 0;
    };

    OrlFireTeamInfo() = default;
    explicit OrlFireTeamInfo(const HvString& name) : name(name) {}
    virtual ~OrlFireTeamInfo() = default;
    OrlFireTeamInfo(const OrlFireTeamInfo&) = delete;
    OrlFireTeamInfo& operator=(const OrlFireTeamInfo&) = delete;

    virtual bool ReadBin(std::istream& in);
    virtual void WriteBin(std::ostream& out) const;

    // Appends {id, 1, 0}; false when the array cannot grow.
    bool AddMember(uint32_t id);
    // Slot := {id, 1, 0}, for a slot that holds a member.
    void SetMember(uint32_t slot, uint32_t id);
    // False when the slot is out of range, holds another id or the flag
    // already has that value.
    bool SetFlagA(uint32_t slot, uint32_t id, uint8_t flag);
    bool SetFlagB(uint32_t slot, uint32_t id, uint8_t flag);

    int32_t GetMemberCount() const { return members.Count(); }
    // Null outside 0 to count-1.
    const Member* GetMember(uint32_t slot) const;

    HvString name{"Uninitialized"};
    HvArray<Member> members{2};
};

class OrlPlatoonInfo {
public:
    static constexpr int32_t kMaskCount = 6;

    OrlPlatoonInfo() = default;
    explicit OrlPlatoonInfo(const HvString& name) : name(name) {}
    virtual ~OrlPlatoonInfo();
    OrlPlatoonInfo(const OrlPlatoonInfo&) = delete;
    OrlPlatoonInfo& operator=(const OrlPlatoonInfo&) = delete;

    virtual bool ReadBin(std::istream& in);
    virtual void WriteBin(std::ostream& out) const;

    // Creates a fire team of that name and appends it; false, nothing added,
    // when the array cannot grow.
    bool AddFireTeam(const HvString& name);
    // Mask k |= bit of the player / mask k &= ~bit.
    void SetMaskBit(int32_t player, int32_t k);
    void ClearMaskBit(int32_t player, int32_t k);
    // 0 for a mask outside 0 to 5.
    uint64_t GetMask(int32_t k) const;

    int32_t GetFireTeamCount() const { return fireTeams.Count(); }
    // Null outside 0 to count-1.
    OrlFireTeamInfo* GetFireTeam(uint32_t i) const;

    HvString name{"Uninitialized"};
    HvArray<OrlFireTeamInfo*> fireTeams{2};
    uint64_t masks[kMaskCount] = {};
    int32_t leader = -1;
    int32_t value = -1;
    uint32_t value2 = 0;
};

// An assignment of a member to a fire team, as the rules manager takes it from
// its game message.
struct OrlMemberAssignment {
    uint32_t platoon = 0;
    uint32_t fireTeam = 0;
    uint32_t slot = 0;
    uint32_t memberId = 0;
    int8_t player = 0;
    uint8_t setMasks = 0;
    uint8_t setLeader = 0;
};

class OrlCompanyInfo {
public:
    struct Entry {
        uint32_t id = 0;
        uint8_t flag = 0;
    };

    OrlCompanyInfo() = default;
    explicit OrlCompanyInfo(const HvString& name) : name(name) {}
    virtual ~OrlCompanyInfo();
    OrlCompanyInfo(const OrlCompanyInfo&) = delete;
    OrlCompanyInfo& operator=(const OrlCompanyInfo&) = delete;

    virtual bool ReadBin(std::istream& in);
    virtual void WriteBin(std::ostream& out) const;

    // Creates a platoon of that name and appends it; false, nothing added,
    // when the array cannot grow.
    bool AddPlatoon(const HvString& name);
    // Sets the platoon's leader byte (set-leader), then puts the member into
    // the fire team (replace: at its slot, else appended) and gives the player
    // masks 1 and 3 of the platoon (set-masks). Stops at a missing platoon or
    // fire team; the leader is set before the fire team is looked up.
    void Assign(const OrlMemberAssignment& assignment, bool replace);
    bool SetMemberFlagA(uint32_t platoon, uint32_t fireTeam, uint32_t slot, uint32_t id, uint8_t flag);
    // Appends {id, 1}; the flagged count rises by one, and is returned.
    int32_t AddEntry(uint32_t id);
    // False when the index is out of range, the entry holds another id or the
    // flag already has that value; else stores it and lowers the flagged count.
    bool SetEntryFlag(uint32_t index, uint32_t id, uint8_t flag);
    uint64_t GetMaskUnion(int32_t k) const;
    // 0 when the platoon is out of range.
    uint64_t GetPlatoonMask(uint32_t i, int32_t k) const;
    void SetPlatoonMaskBit(int32_t player, uint32_t i, int32_t k);
    void ClearPlatoonMaskBit(int32_t player, uint32_t i, int32_t k);
    void SetMaskBitAll(int32_t player, int32_t k);
    void ClearMaskBitAll(int32_t player, int32_t k);

    int32_t GetPlatoonCount() const { return platoons.Count(); }
    // Null outside 0 to count-1.
    OrlPlatoonInfo* GetPlatoon(uint32_t i) const;
    int32_t GetEntryCount() const { return entries.Count(); }
    const Entry* GetEntry(uint32_t i) const;

    HvString name{"Uninitialized"};
    uint8_t flag = 0;
    HvArray<OrlPlatoonInfo*> platoons{2};
    HvArray<Entry> entries{1};
    uint32_t value = 0;
    int32_t flaggedCount = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 5;
};
