/*
 * Checks a player record's defaults, its copy, dump and stream forms, and how it reads bad or
 * empty input. Each test builds its stream from literal bytes or from the record's own output, so
 * a layout change shows up here. The name carries its own length, which is why a cut stream and a
 * zero length get separate checks.
 */
#include "framework/HvPlayerInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(HvPlayerInfo, DefaultsResetAssignAndDump)
{
    HvPlayerInfo info;
    EXPECT_EQ(info.systemID, -1);
    EXPECT_STREQ(info.username.CStr(), "[unnamed player]");
    HvPlayerInfo other;
    other.systemID = 5;
    other.username = "Rook";
    info.Assign(other);
    std::ostringstream dump;
    info.Dump(dump);
    EXPECT_EQ(dump.str(), "[ HvPlayerInfo:  username: Rook systemID: 5 ]");
    info.Reset();
    EXPECT_EQ(info.systemID, -1);
    EXPECT_STREQ(info.username.CStr(), "[unnamed player]");
}

TEST(HvPlayerInfo, StreamFormIsTheIndexThenTheName)
{
    // Index 3, then the HvString form: capacity 5, "Rook" and its zero.
    const std::string bytes("\x03\x05\x00\x00\x00Rook\x00", 10);
    HvPlayerInfo info;
    std::istringstream in(bytes);
    info.Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(info.systemID, 3);
    EXPECT_STREQ(info.username.CStr(), "Rook");
    std::ostringstream out;
    info.Write(out);
    EXPECT_EQ(out.str()[0], '\x03');
    HvPlayerInfo back;
    std::istringstream again(out.str());
    back.Read(again);
    EXPECT_EQ(back.systemID, 3);
    EXPECT_STREQ(back.username.CStr(), "Rook");

    HvPlayerInfo cut;
    // Seven bytes hold the index, the capacity of 5 and only "Ro". The index was readable, yet
    // systemID must stay -1, so Read may store it only once the name has arrived too.
    std::istringstream shortIn(bytes.substr(0, 7));
    cut.Read(shortIn);
    EXPECT_TRUE(shortIn.fail());
    EXPECT_EQ(cut.systemID, -1) << "a short stream changes nothing";
}

TEST(HvPlayerInfo, ANameOfLengthZeroKeepsTheBufferEmpty)
{
    HvPlayerInfo info;
    const uint32_t capacity = info.username.Capacity();
    std::istringstream in(std::string("\x02\x00\x00\x00\x00", 5));
    info.Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(info.systemID, 2);
    EXPECT_FALSE(info.username.IsNull());
    EXPECT_STREQ(info.username.CStr(), "");
    EXPECT_EQ(info.username.Capacity(), capacity);
    // Written back with the kept capacity, as a direct read would give.
    std::ostringstream out;
    info.Write(out);
    // One index byte and four capacity bytes make the 5; the whole buffer follows, however short
    // the name is.
    EXPECT_EQ(out.str().size(), 5u + capacity);
}

} // namespace
