// The organisation records: assignments and flags by index, the player masks,
// and the three stream forms against hand-built bytes.
#include "multiplayer/OrlCompanyInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Little-endian bytes built field by field, as the stream forms list them.
struct Fixture {
    std::string bytes;
    template <class T>
    Fixture& Put(T v)
    {
        // Takes the bytes from the lowest up, whatever the byte order of the machine: 0x0A0B0C0D
        // becomes 0D 0C 0B 0A. The type of the argument decides the width, which is why the
        // callers spell out uint8_t or uint32_t. A negative value is sign-extended by the cast,
        // and its low bytes are the ones kept.
        for (size_t i = 0; i < sizeof(T); ++i) bytes.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    // An HvString: its capacity, then the text and zeros up to it.
    Fixture& Str(const std::string& text, uint32_t capacity)
    {
        Put(capacity);
        std::string s = text;
        // Pads with zeros up to the capacity: "ab" with capacity 3 gives 03 00 00 00, then a, b
        // and one zero. A text longer than the capacity would be cut.
        s.resize(capacity, '\0');
        bytes += s;
        return *this;
    }
    // Puts a finished child record in place with no length before it; in these streams a child's
    // end follows from its own counts.
    Fixture& Raw(const std::string& more)
    {
        bytes += more;
        return *this;
    }
};

// Gives 29 bytes: 7 for the name, 4 for the count and 6 for each of three members (id, flag A,
// flag B). The third member has the id of a default entry, so a reader that took that id for an
// empty slot would lose it.
std::string FireTeamBytes()
{
    // The chain works on a temporary, but the string is copied into the return value before the
    // temporary ends.
    return Fixture()
        .Str("ab", 3)
        .Put(uint32_t{3})
        .Put(uint32_t{7}).Put(uint8_t{1}).Put(uint8_t{0})
        .Put(uint32_t{8}).Put(uint8_t{0}).Put(uint8_t{1})
        .Put(uint32_t{0xFFFFFFFF}).Put(uint8_t{1}).Put(uint8_t{0})
        .bytes;
}

// Gives 100 bytes: name 6, team count 4, one team 29, mask count 1, six masks 48, three values 12.
std::string PlatoonBytes()
{
    Fixture f;
    f.Str("p", 2).Put(uint32_t{1}).Raw(FireTeamBytes()).Put(uint8_t{6});
    // Sets one bit per mask, at 0, 10, 20 and so on to 50, so masks read in the wrong order or cut
    // to 32 bits show up.
    for (uint64_t k = 0; k < 6; ++k) f.Put(uint64_t{1} << (10 * k));
    // Leader, value 2, value: in that order.
    return f.Put(int32_t{0x11}).Put(uint32_t{0x22}).Put(int32_t{0x33}).bytes;
}

// Gives 142 bytes, with the platoon starting at offset 20 and the entry count at 120. The stored
// flagged count is 4 although one entry has its flag set, which shows that a reader takes the
// count from the stream and does not work it out anew.
std::string CompanyBytes()
{
    return Fixture()
        .Str("co", 3)
        .Put(uint8_t{9})
        .Put(uint32_t{0x0A0B0C0D})
        .Put(uint32_t{4})
        .Put(uint32_t{1})
        .Raw(PlatoonBytes())
        .Put(uint32_t{2})
        .Put(uint32_t{5}).Put(uint8_t{1})
        .Put(uint32_t{6}).Put(uint8_t{0})
        .Put(uint32_t{77})
        .Put(uint32_t{88})
        .bytes;
}

// Serves the team, platoon and company records alike, as each has a WriteBin that takes a stream.
template <class R>
std::string Written(const R& record)
{
    std::ostringstream out;
    record.WriteBin(out);
    return out.str();
}

} // namespace

TEST(OrlCompanyInfo, NewRecordsAndTheirStreams)
{
    OrlFireTeamInfo team;
    EXPECT_EQ(team.name, HvString("Uninitialized"));
    EXPECT_EQ(team.GetMemberCount(), 0);
    // The slots exist and hold default entries while the member count is still 0; Data() is used
    // because GetMember is bounded by the count.
    EXPECT_EQ(team.members.Capacity(), 2);
    EXPECT_EQ(team.members.Data()[0].id, 0xFFFFFFFFu);
    EXPECT_EQ(team.members.Data()[1].flagA, 1);

    OrlPlatoonInfo platoon;
    EXPECT_EQ(platoon.leader, -1);
    EXPECT_EQ(platoon.value, -1);
    // Always six masks on the stream, even when all are zero.
    const std::string bytes = Written(platoon);
    const size_t nameBytes = 4 + platoon.name.Capacity();
    // After the name come the team count (4), the mask count (1), six masks of 8 bytes and three
    // values of 4.
    ASSERT_EQ(bytes.size(), nameBytes + 4 + 1 + 6 * 8 + 12);
    EXPECT_EQ(static_cast<uint8_t>(bytes[nameBytes + 4]), 6);

    OrlCompanyInfo company;
    EXPECT_EQ(company.value3, 5u);
    EXPECT_EQ(company.flaggedCount, 0);
}

// Reads each form into a new record, checks fields with distinct values so that a swap is noticed,
// then writes it out again. The bytes must match exactly, so a name has to keep its capacity from
// the stream as well as its text.
TEST(OrlCompanyInfo, StreamFormsMatchTheFixtures)
{
    {
        OrlFireTeamInfo team;
        std::istringstream in(FireTeamBytes());
        ASSERT_TRUE(team.ReadBin(in));
        EXPECT_EQ(team.name, HvString("ab"));
        // Three members read, no default entry left over.
        ASSERT_EQ(team.GetMemberCount(), 3);
        EXPECT_EQ(team.GetMember(1)->id, 8u);
        EXPECT_EQ(team.GetMember(1)->flagB, 1);
        // Index 3 is one past the last member and gives null.
        EXPECT_EQ(team.GetMember(3), nullptr);
        EXPECT_EQ(Written(team), FireTeamBytes());
    }
    {
        OrlPlatoonInfo platoon;
        std::istringstream in(PlatoonBytes());
        ASSERT_TRUE(platoon.ReadBin(in));
        EXPECT_EQ(platoon.leader, 0x11);
        EXPECT_EQ(platoon.value2, 0x22u);
        EXPECT_EQ(platoon.value, 0x33);
        EXPECT_EQ(platoon.GetMask(5), uint64_t{1} << 50);
        ASSERT_EQ(platoon.GetFireTeamCount(), 1);
        EXPECT_EQ(platoon.GetFireTeam(0)->GetMemberCount(), 3);
        EXPECT_EQ(Written(platoon), PlatoonBytes());
    }
    {
        OrlCompanyInfo company;
        std::istringstream in(CompanyBytes());
        ASSERT_TRUE(company.ReadBin(in));
        EXPECT_EQ(company.flag, 9);
        EXPECT_EQ(company.value, 0x0A0B0C0Du);
        EXPECT_EQ(company.flaggedCount, 4);
        EXPECT_EQ(company.GetEntryCount(), 2);
        EXPECT_EQ(company.GetEntry(1)->id, 6u);
        EXPECT_EQ(company.value2, 77u);
        EXPECT_EQ(company.value3, 88u);
        EXPECT_EQ(Written(company), CompanyBytes());
    }
}

// A read adds its platoons behind those already held: two held and one read make three, the new
// one at index 2. To get just the stream's children, read into a new record.
TEST(OrlCompanyInfo, ReadingAppendsChildrenAfterThoseHeld)
{
    OrlCompanyInfo company;
    company.AddPlatoon(HvString("first"));
    company.AddPlatoon(HvString("second"));
    std::istringstream in(CompanyBytes());
    ASSERT_TRUE(company.ReadBin(in));
    ASSERT_EQ(company.GetPlatoonCount(), 3);
    EXPECT_EQ(company.GetPlatoon(0)->name, HvString("first"));
    EXPECT_EQ(company.GetPlatoon(1)->name, HvString("second"));
    EXPECT_EQ(company.GetPlatoon(2)->name, HvString("p"));
}

// A refused read must leave the record as it was, children, entries and counts included. That
// requires reading everything before changing anything, since a late cut comes after a whole
// platoon has been read.
TEST(OrlCompanyInfo, DamagedStreamsChangeNothing)
{
    const std::string whole = CompanyBytes();
    // Every cut of the company's bytes, and a platoon claiming seven masks.
    std::vector<std::string> damaged;
    // Covers every length from 0 to 141; the full 142 bytes are left out because they are valid.
    for (size_t n = 0; n < whole.size(); ++n) damaged.push_back(whole.substr(0, n));
    std::string sevenMasks = whole;
    // Adds up to 59: 20 bytes before the platoon, its name (6), its team count (4) and the team
    // (29). The check on the next line stops the test if the layout moves, so that the wrong byte
    // is not altered unnoticed.
    const size_t maskCount = 4 + 3 + 1 + 4 + 4 + 4 + (4 + 2) + 4 + FireTeamBytes().size();
    ASSERT_EQ(static_cast<uint8_t>(sevenMasks[maskCount]), 6);
    sevenMasks[maskCount] = 7;
    damaged.push_back(sevenMasks);
    // A count far beyond the bytes (platoons, then entries).
    std::string hugeEntries = whole;
    const size_t entryCount = maskCount + 1 + 6 * 8 + 12;
    // Changes the highest byte of the little-endian count, turning 2 into 0x7F000002, with bytes
    // for two entries behind it.
    hugeEntries[entryCount + 3] = 0x7F;
    damaged.push_back(hugeEntries);

    for (const std::string& bytes : damaged) {
        OrlCompanyInfo company;
        company.AddPlatoon(HvString("kept"));
        // Adding an entry also raises the flagged count to 1, which the checks below expect to
        // find unchanged.
        company.AddEntry(3);
        std::istringstream in(bytes);
        EXPECT_FALSE(company.ReadBin(in)) << bytes.size();
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(company.name, HvString("Uninitialized"));
        EXPECT_EQ(company.GetPlatoonCount(), 1);
        EXPECT_EQ(company.GetEntryCount(), 1);
        EXPECT_EQ(company.flaggedCount, 1);
        EXPECT_EQ(company.value3, 5u);
    }
}

// Each case assigns to a new company with one platoon, one team and member 10 in slot 0. The
// values run platoon, team, slot, id, player, mask switch, leader switch. The leader is set before
// the team is looked up and the masks after, so a missing team changes the leader alone. Just the
// low byte of the leader is replaced: -1 is 0xFFFFFFFF, and player 5 makes it 0xFFFFFF05.
TEST(OrlCompanyInfo, AssignmentsByIndex)
{
    struct Case {
        const char* what;
        OrlMemberAssignment a;
        bool replace;
        int32_t members;   // in fire team 0 of platoon 0
        uint32_t slot0;    // id in slot 0
        int32_t leader;
        // Expected in mask 1 and in mask 3 alike, as an assignment sets the player's bit in both;
        // mask 0 must stay clear.
        uint64_t mask1;
    };
    const Case cases[] = {
        {"append even when the slot names a member", {0, 0, 0, 42, 3, 1, 0}, false, 2, 10, -1, 1u << 3},
        {"replace the slot", {0, 0, 0, 42, 3, 0, 0}, true, 1, 42, -1, 0},
        {"leader's low byte", {0, 0, 0, 42, 5, 0, 1}, true, 1, 42, static_cast<int32_t>(0xFFFFFF05u), 0},
        {"leader set before a missing fire team", {0, 9, 0, 42, 5, 1, 1}, true, 1, 10,
         static_cast<int32_t>(0xFFFFFF05u), 0},
        {"missing platoon", {4, 0, 0, 42, 5, 1, 1}, false, 1, 10, -1, 0},
        {"slot past the members", {0, 0, 6, 42, 5, 0, 0}, true, 1, 10, -1, 0},
        {"negative player: no mask bit", {0, 0, 0, 42, -1, 1, 0}, false, 2, 10, -1, 0},
    };
    for (const Case& c : cases) {
        OrlCompanyInfo company;
        ASSERT_TRUE(company.AddPlatoon(HvString("p")));
        OrlPlatoonInfo* platoon = company.GetPlatoon(0);
        ASSERT_TRUE(platoon->AddFireTeam(HvString("t")));
        platoon->GetFireTeam(0)->AddMember(10);
        company.Assign(c.a, c.replace);
        const OrlFireTeamInfo* team = platoon->GetFireTeam(0);
        EXPECT_EQ(team->GetMemberCount(), c.members) << c.what;
        EXPECT_EQ(team->GetMember(0)->id, c.slot0) << c.what;
        EXPECT_EQ(platoon->leader, c.leader) << c.what;
        EXPECT_EQ(company.GetPlatoonMask(0, 1), c.mask1) << c.what;
        EXPECT_EQ(company.GetPlatoonMask(0, 3), c.mask1) << c.what;
        EXPECT_EQ(company.GetPlatoonMask(0, 0), 0u) << c.what;
    }
}

TEST(OrlCompanyInfo, FlagsAndMasks)
{
    OrlCompanyInfo company;
    // Returns the new number of entries, not the index of the one added.
    EXPECT_EQ(company.AddEntry(5), 1);
    EXPECT_EQ(company.AddEntry(6), 2);
    // Index and id must both match and the value must differ; the result tells whether anything
    // changed. The flagged count drops from 2 to 1 here, and the refused calls below must not
    // lower it again.
    EXPECT_TRUE(company.SetEntryFlag(0, 5, 0));
    EXPECT_EQ(company.flaggedCount, 1);
    EXPECT_FALSE(company.SetEntryFlag(0, 5, 0));  // already 0
    EXPECT_FALSE(company.SetEntryFlag(1, 5, 0));  // another id
    EXPECT_FALSE(company.SetEntryFlag(2, 5, 0));  // past the end
    EXPECT_EQ(company.flaggedCount, 1);

    company.AddPlatoon(HvString("a"));
    company.AddPlatoon(HvString("b"));
    company.GetPlatoon(1)->AddFireTeam(HvString("t"));
    OrlFireTeamInfo* team = company.GetPlatoon(1)->GetFireTeam(0);
    team->AddMember(12);
    // A new member starts with flag A set, so clearing it counts as a change once and not a second
    // time.
    EXPECT_TRUE(company.SetMemberFlagA(1, 0, 0, 12, 0));
    EXPECT_FALSE(company.SetMemberFlagA(1, 0, 0, 12, 0));
    EXPECT_FALSE(company.SetMemberFlagA(0, 0, 0, 12, 1));  // platoon a has no fire team
    EXPECT_FALSE(company.SetMemberFlagA(5, 0, 0, 12, 1));
    EXPECT_TRUE(team->SetFlagB(0, 12, 1));
    EXPECT_FALSE(team->SetFlagB(0, 13, 0));

    // Player 63 is the highest bit of a 64-bit mask. The arguments run player then mask here, and
    // player, platoon, mask in the calls for a single platoon.
    company.SetMaskBitAll(63, 2);
    company.SetPlatoonMaskBit(0, 0, 2);
    company.SetPlatoonMaskBit(1, 7, 2);   // no platoon 7
    company.SetPlatoonMaskBit(64, 0, 2);  // no player 64
    company.SetPlatoonMaskBit(1, 0, 6);   // no mask 6
    EXPECT_EQ(company.GetPlatoonMask(0, 2), uint64_t{1} << 63 | 1);
    // Platoon b adds nothing new, since its bit 63 is also set in platoon a; the union therefore
    // equals the mask of a.
    EXPECT_EQ(company.GetMaskUnion(2), uint64_t{1} << 63 | 1);
    EXPECT_EQ(company.GetPlatoonMask(1, 2), uint64_t{1} << 63);
    company.ClearMaskBitAll(63, 2);
    company.ClearPlatoonMaskBit(0, 0, 2);
    EXPECT_EQ(company.GetMaskUnion(2), 0u);
    // A platoon or mask out of range reads as 0, so a caller cannot tell it from an empty mask.
    EXPECT_EQ(company.GetPlatoonMask(9, 2), 0u);
    EXPECT_EQ(company.GetMaskUnion(-1), 0u);
}
