// The player and game information records: defaults, stream forms (with
// hand-built bytes), versions and damaged streams.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "LogCapture.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlPlayerInfo.h"

namespace {

// The result may hold zero bytes, so callers compare it as a std::string with its length, never as
// a C string.
std::string Bytes(const HvObject& o)
{
    std::ostringstream out;
    o.Write(out);
    return out.str();
}

// Lowest byte first, whatever the host's own order: 0x0102 gives 02 01 00 00. Minus one is passed
// as 0xFFFFFFFF.
std::string Le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A string's stream form: its capacity, slack included, then the buffer.
std::string Str(const HvString& text)
{
    // The game's own writer is used because the capacity depends on how the string was made. Where
    // slack could differ, callers pass the very string object that was written.
    std::ostringstream out;
    HvString::Write(out, text);
    return out.str();
}

std::string Str(const char* text)
{
    return Str(HvString(text));
}

TEST(OrlPlayerInfoTest, ConstructionAndResetDefaults)
{
    OrlPlayerInfo made;
    EXPECT_STREQ(made.kitFile.CStr(), "");
    EXPECT_STREQ(made.actorFile.CStr(), "mp_plt1_male.atr");
    EXPECT_EQ(made.platoonLeaderVote, -1);
    EXPECT_EQ(made.vote, 2);
    // Unlike plain construction, this fills in a kit file. The caller owns the result and gives it
    // back with Release.
    OrlPlayerInfo* reset = OrlPlayerInfo::CreateReset();
    EXPECT_STREQ(reset->kitFile.CStr(), "multi_01.kit");
    EXPECT_STREQ(reset->actorFile.CStr(), "mp_plt1_male.atr");
    EXPECT_EQ(reset->systemID, -1);
    EXPECT_STREQ(reset->username.CStr(), "[unnamed player]");
    EXPECT_FALSE(reset->HasTeams());
    reset->Release();
}

TEST(OrlPlayerInfoTest, StreamFormByteForByte)
{
    OrlPlayerInfo p;
    p.systemID = 3;
    p.username = "Ann";
    p.teams[0] = 1;
    p.teams[1] = 2;
    p.teams[2] = -1;
    p.assigned = 1;
    p.kitFile = HvFileName("k.kit");
    p.actorFile = HvFileName("a.atr");
    p.platoonLeaderVote = static_cast<int8_t>(255); // none: -1 on the wire
    p.observer = 1;
    p.ready = 0;
    p.eligible = 1;
    p.vote = 0;
    // The order on the wire is id, name, version text, three teams, assigned, both file names,
    // leader vote, the observer, ready and eligible bytes, then vote. The leader vote is one byte
    // in memory but four here, so -1 becomes FF FF FF FF. The explicit lengths matter: without the
    // 3, the zero in the middle would end the literal.
    const std::string expected = std::string("\x03", 1) + Str(p.username) + Str("OrlPlayerInfo Development: 1.5") +
                                 Le32(1) + Le32(2) + Le32(0xFFFFFFFFu) + std::string("\x01", 1) + Str(p.kitFile) +
                                 Str(p.actorFile) + Le32(0xFFFFFFFFu) + std::string("\x01\x00\x01", 3) + Le32(0);
    ASSERT_EQ(Bytes(p), expected);

    OrlPlayerInfo back;
    std::istringstream in(expected);
    back.Read(in);
    ASSERT_TRUE(in);
    EXPECT_EQ(back.systemID, 3);
    EXPECT_STREQ(back.username.CStr(), "Ann");
    EXPECT_EQ(back.teams[2], -1);
    EXPECT_STREQ(back.kitFile.CStr(), "k.kit");
    EXPECT_STREQ(back.actorFile.CStr(), "a.atr");
    EXPECT_EQ(static_cast<uint8_t>(back.platoonLeaderVote), 255);
    EXPECT_EQ(back.observer, 1);
    EXPECT_EQ(back.eligible, 1);
    EXPECT_EQ(back.vote, 0);
}

TEST(OrlPlayerInfoTest, AnotherVersionOrAShortStreamKeepsTheFields)
{
    LogCapture log;
    OrlPlayerInfo p;
    p.teams[0] = 7;
    p.kitFile = HvFileName("mine.kit");
    std::string wire = Bytes(p);
    const size_t at = wire.find("1.5");
    ASSERT_NE(at, std::string::npos);
    // Turns "1.5" into "1.6". The length stays the same, so the stream is intact and only the
    // version differs.
    wire[at + 2] = '6';

    OrlPlayerInfo other;
    other.teams[0] = 9;
    other.kitFile = HvFileName("keep.kit");
    std::istringstream in(wire);
    other.Read(in);
    EXPECT_EQ(other.teams[0], 9);
    EXPECT_STREQ(other.kitFile.CStr(), "keep.kit");
    EXPECT_NE(LogCapture::Text().find("OrlPlayerInfo::ReadBin() - wrong development version "), std::string::npos);

    const std::string good = Bytes(p);
    // The first cut loses one byte of the final vote, the second loses vote and the eligible byte.
    // Nearly everything has been read by then, so an unchanged teams[0] shows that fields are set
    // only after a complete read.
    for (size_t cut : {good.size() - 1, good.size() - 5, good.size() / 2}) {
        OrlPlayerInfo q;
        q.teams[0] = 4;
        std::istringstream shortIn(good.substr(0, cut));
        q.Read(shortIn);
        EXPECT_FALSE(shortIn) << cut;
        EXPECT_EQ(q.teams[0], 4) << cut;
    }
}

TEST(OrlGameInfoTest, VersionTextIsBinaryDigitsAndALetter)
{
    // Each number is written in binary without leading zeros: 2 gives 10, 5 gives 101, and 0 still
    // gives one digit. A letter of 0 adds nothing.
    EXPECT_EQ(OrlGameInfo::VersionText(1, 2, 'a'), "1.10a");
    EXPECT_EQ(OrlGameInfo::VersionText(5, 0, 0), "101.0");
    EXPECT_EQ(OrlGameInfo::VersionText(255, 128, 'B'), "11111111.10000000B");
}

TEST(OrlGameInfoTest, ResetKeepsPlatoonValuesConstructionClearsThem)
{
    OrlGameInfo g;
    EXPECT_EQ(g.platoonValues[2], 0u);
    EXPECT_EQ(g.gameTimeLimit, 900.0f);
    EXPECT_STREQ(g.kitRestrictionFile.CStr(), "no_restrictions.kil");
    EXPECT_EQ(g.gamePort, 0);
    g.platoonValues[2] = 8;
    g.difficulty = 3;
    g.platoonCompanies[0] = 1;
    // Reset sets the ports, which construction leaves at 0 for gamePort, but does not touch
    // platoonValues. Clearing those takes the separate ClearPlatoonValues call.
    g.Reset();
    EXPECT_EQ(g.platoonValues[2], 8u);
    EXPECT_EQ(g.difficulty, 1u);
    EXPECT_EQ(g.platoonCompanies[0], 5u);
    EXPECT_EQ(g.gamePort, 2348);
    EXPECT_EQ(g.joinPort, 2346);
    EXPECT_EQ(g.announcePort, 2347);
    g.ClearPlatoonValues();
    EXPECT_EQ(g.platoonValues[2], 0u);
}

TEST(OrlGameInfoTest, PlayersAreWrittenAsManyAsListed)
{
    OrlGameInfo none;
    OrlGameInfo three;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(three.AddPlayer(HvString(""), 0x01010101u * (i + 1), uint8_t(i)));
    // Three names in the engine part and three pairs of 5 bytes.
    size_t names = 0;
    // The names are measured as stored, since their written size includes slack. What remains must
    // be 15 bytes: a four-byte value and a single byte for each player.
    for (int i = 0; i < 3; ++i) names += Str(three.mPlayerName[i]).size();
    EXPECT_EQ(Bytes(three).size() - Bytes(none).size(), names + 3 * 5);

    OrlGameInfo full;
    for (uint32_t i = 0; i < 36; ++i) ASSERT_TRUE(full.AddPlayer(HvString("p"), i, 1));
    // 36 players is the limit. The next one is refused and the count stays as it was.
    EXPECT_FALSE(full.AddPlayer(HvString("late"), 99, 1));
    EXPECT_EQ(full.mNumPlayers, 36u);
    full.ClearPlayers();
    EXPECT_EQ(full.mNumPlayers, 0u);
    // Slot 35 held the value 35, so a zero here proves that the slots are wiped and not just the
    // count.
    EXPECT_EQ(full.playerValues[35], 0u);
}

TEST(OrlGameInfoTest, RoundTripAndTheSettingsTail)
{
    OrlGameInfo g;
    g.mGameName = "Night";
    g.AddPlayer(HvString("Ann"), 77, 1);
    g.activeMod = "mod";
    g.dedicatedServer = 1;
    g.gameTimeLimit = 600.0f;
    g.iff = -1;
    g.missionIndex = 4;
    g.gameTypeIndex = 2;
    g.serverSemaphore = 3;
    g.mapScriptMods = {9, 10};
    g.gameTypeTextId = 0x0102;
    g.countdownActive = 1;
    g.platoonValues[4] = 6;
    const std::string wire = Bytes(g);
    // The last items: map and mission text ids, game type text id, countdown.
    EXPECT_EQ(wire.substr(wire.size() - 13), Le32(0xFFFFFFFFu) + Le32(0xFFFFFFFFu) + Le32(0x0102) + "\x01");

    OrlGameInfo back;
    std::istringstream in(wire);
    back.Read(in);
    ASSERT_TRUE(in);
    // Writing the copy again compares every streamed field at once, including those not checked by
    // name below.
    EXPECT_EQ(Bytes(back), wire);
    EXPECT_EQ(back.iff, -1);
    EXPECT_EQ(back.valid, 1);
    EXPECT_EQ(back.playerValues[0], 77u);
    EXPECT_EQ(back.platoonValues[4], 6u);

    OrlGameInfo copy;
    copy.platoonValues[4] = 1;
    copy.gamePort = 5;
    copy.CopyFrom(g);
    EXPECT_EQ(copy.platoonValues[4], 1u); // kept
    EXPECT_EQ(copy.gamePort, 5);           // kept
    copy.platoonValues[4] = 6;
    // The bytes match although gamePort is 5 here and 0 in g, so that port is not part of the
    // stream. platoonValues is, which is why it had to be set to 6 first.
    EXPECT_EQ(Bytes(copy), wire);
}

TEST(OrlGameInfoTest, AnotherVersionIsNotValidAndADamagedStreamChangesNothing)
{
    OrlGameInfo g;
    g.difficulty = 3;
    std::string wire = Bytes(g);
    const std::string version = Str("0.0");
    const size_t at = wire.find(version);
    ASSERT_NE(at, std::string::npos);
    std::string other = wire;
    // Four capacity bytes come before the text, so offset 6 is the last digit of "0.0".
    other[at + 6] = '1'; // "0.1"
    OrlGameInfo a;
    std::istringstream in(other);
    a.Read(in);
    // A version that differs clears valid and leaves difficulty at its default of 1, not the 3
    // from the stream.
    EXPECT_EQ(a.valid, 0);
    EXPECT_EQ(a.difficulty, 1u);

    // Cut short, or claiming more players than the engine part listed.
    for (size_t cut : {wire.size() - 1, at + version.size() + 3}) {
        OrlGameInfo b;
        b.mGameName = "kept";
        std::istringstream shortIn(wire.substr(0, cut));
        b.Read(shortIn);
        EXPECT_FALSE(shortIn);
        EXPECT_STREQ(b.mGameName.CStr(), "kept");
        EXPECT_EQ(b.difficulty, 1u);
    }
    std::string lying = wire;
    // Steps over the items between the version and the player count: an empty string, one byte,
    // three four-byte items, another empty string and two more four-byte items. The check below
    // makes sure that a zero stands there, so a changed layout is noticed.
    const size_t count = at + version.size() + Str("").size() + 1 + 4 + 4 + 4 + Str("").size() + 4 + 4;
    ASSERT_EQ(lying.substr(count, 4), Le32(0));
    // 37 is above the limit of 36 as well as above the zero players listed. Read must fail the
    // stream before it changes any field.
    lying.replace(count, 4, Le32(37));
    OrlGameInfo c;
    std::istringstream lyingIn(lying);
    c.Read(lyingIn);
    EXPECT_FALSE(lyingIn);
    EXPECT_EQ(c.difficulty, 1u);
}

} // namespace
