/*
 * Checks the eight-byte stream form of the shot counters, then the percentages, sums and table
 * built on them. The stream case reads a fixed byte string and must write the same bytes back. The
 * table case shows that stored records are apart from the caller's copies.
 */
#include "data/ShooterData.h"

#include <gtest/gtest.h>

#include <sstream>

#include "data/ShooterRecord.h"

namespace {

TEST(ShooterData, EightBytesLittleEndianInFieldOrder)
{
    ShooterData d;
    std::ostringstream zero;
    d.Write(zero);
    EXPECT_EQ(zero.str(), std::string(8, '\0'));

    // The low byte comes first: 02 01 reads as 0x0102, and FF FF as 65535.
    const std::string bytes("\xFF\xFF\x02\x01\x03\x00\x04\x00", 8);
    std::istringstream in(bytes);
    d.Read(in);
    EXPECT_EQ(d.shots, 65535);
    EXPECT_EQ(d.hits, 0x0102);
    EXPECT_EQ(d.kills, 3);
    EXPECT_EQ(d.friendlyKills, 4);
    std::ostringstream out;
    d.Write(out);
    EXPECT_EQ(out.str(), bytes);
    EXPECT_EQ(d.GetTypeId(), 172);

    ShooterData kept = d;
    // Three bytes hold the first field and half of the second; storing fields as they arrive would
    // leave shots at 1.
    std::istringstream shortStream(std::string("\x01\x00\x02", 3));
    kept.Read(shortStream);
    EXPECT_TRUE(shortStream.fail());
    EXPECT_EQ(kept.shots, 65535) << "a short stream changes nothing";
}

TEST(ShooterData, HitPercentagesAndTheTable)
{
    ShooterRecord r;
    EXPECT_EQ(r.gunfire.HitPercentage(), 0.0f) << "no shots";
    r.gunfire.shots = 3;
    r.gunfire.hits = 1;
    EXPECT_FLOAT_EQ(r.gunfire.HitPercentage(), 100.0f / 3.0f);
    r.gunfire.friendlyKills = 65535;
    r.explosives.friendlyKills = 2;
    // 65535 + 2 would wrap to 1 in 16 bits.
    EXPECT_EQ(r.FriendlyKills(), 65537) << "summed as an integer, not 16 bits";

    ShooterTable table;
    r.name = HvWString(u"Rook");
    table.Insert(7, r);
    ShooterRecord other;
    other.name = HvWString(u"Other");
    EXPECT_EQ(table.Insert(7, other), nullptr);
    ASSERT_NE(table.Get(7), nullptr);
    EXPECT_EQ(table.Get(7)->gunfire.shots, 3) << "the first record stays";
    ShooterRecord copy = *table.Get(7);
    copy.gunfire.shots = 9;
    EXPECT_EQ(table.Get(7)->gunfire.shots, 3);
}

} // namespace
