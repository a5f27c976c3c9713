/*
 * Checks the game information record: its defaults, its player list, Reset, Assign and its binary
 * stream form. Streams are put together by hand from Bytes and Text and given to Read, so the
 * tests fix the exact layout and not just that Write and Read agree. Dump serves as a snapshot for
 * comparing whole records. It does not show the values array, which therefore has to be compared
 * separately.
 */
#include "framework/HvGameInfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

class TestGameInfo : public HvGameInfo {
public:
    HvGameInfo* CreateNew() const override { return new TestGameInfo(); }
};

std::string Dump(const HvGameInfo& info)
{
    std::ostringstream out;
    info.Dump(out);
    return out.str();
}

// Each number is cut to a single byte, so wider fields are spelled out low byte first by the
// caller.
std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

// HvString stream form: u32 capacity, then that many bytes (text and zero).
std::string Text(const std::string& t)
{
    // The length counts the closing zero: "G" becomes 2, 0, 0, 0, 'G', 0. Only the low length byte
    // is filled in, so this works for texts of up to 254 characters.
    const size_t n = t.size() + 1;
    return Bytes({int(n & 0xFF), 0, 0, 0}) + t + std::string(1, '\0');
}

TEST(HvGameInfo, NewRecordDumpsItsDefaults)
{
    TestGameInfo info;
    // No player names appear, because Dump lists them only up to mNumPlayers. The version is empty
    // while the other texts have placeholders.
    EXPECT_EQ(Dump(info),
              "[ HvGameInfo:  mGameName = [unnamed game] mVersion =  mRequiredVersion = [unknown] mPingTime = 0"
              " mMapName = [unnamed map] mMissionName = [unnamed mission] mMultiplayerGameType = [unnamed type]"
              " mInGame = 0 mPlayerPasswordRequired = 0 mMaxPlayers = 16 mNumPlayers = 0"
              " mObserverPasswordRequired = 0 mMaxObservers = 0 mNumObservers = 0  ]");
    info.AddPlayerName("Rook");
    // There is no space between the count and the first name; that is part of the expected text.
    EXPECT_NE(Dump(info).find(" mNumPlayers = 1mPlayerName[0] = Rook mObserverPasswordRequired"), std::string::npos);
}

TEST(HvGameInfo, PlayerListHolds36Names)
{
    TestGameInfo info;
    for (int i = 0; i < 36; ++i)
        EXPECT_TRUE(info.AddPlayerName(std::string("p").append(std::to_string(i)).c_str())) << i;
    // All 36 slots are taken, so the name is refused and the count stays at 36.
    EXPECT_FALSE(info.AddPlayerName("one too many"));
    EXPECT_EQ(info.mNumPlayers, 36u);
    EXPECT_STREQ(info.mPlayerName[35].CStr(), "p35");
    info.ClearPlayerNames();
    EXPECT_EQ(info.mNumPlayers, 0u);
    // Clearing puts the placeholder back into the slots as well as setting the count to 0. Filling
    // the list again shows that all 36 can be reused.
    EXPECT_STREQ(info.mPlayerName[35].CStr(), "[unnamed player]");
    for (int i = 0; i < 36; ++i) EXPECT_TRUE(info.AddPlayerName("again"));
}

TEST(HvGameInfo, ResetKeepsTheVersionsAndTheGamesValues)
{
    TestGameInfo info;
    info.mVersion = "1.06";
    info.mRequiredVersion = "1.05";
    info.mPingTime = 40;
    info.mGameName = "Night raid";
    info.mMaxPlayers = 8;
    info.mNumObservers = 2;
    info.values = {1, 2, 3, 4};
    info.AddPlayerName("Rook");
    // Both versions and the values array survive a reset. The ping time, the names, the limits and
    // the counts return to their defaults.
    info.Reset();
    EXPECT_STREQ(info.mVersion.CStr(), "1.06");
    EXPECT_STREQ(info.mRequiredVersion.CStr(), "1.05");
    EXPECT_EQ(info.values, (std::array<uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(info.mPingTime, 0u);
    EXPECT_STREQ(info.mGameName.CStr(), "[unnamed game]");
    EXPECT_EQ(info.mMaxPlayers, 16u);
    EXPECT_EQ(info.mNumPlayers, 0u);
    EXPECT_EQ(info.mNumObservers, 0u);
    EXPECT_STREQ(info.mPlayerName[0].CStr(), "[unnamed player]");
}

TEST(HvGameInfo, AssignCopiesNamesUpToTheCounts)
{
    TestGameInfo from, to;
    from.mGameName = "Dawn";
    from.mVersion = "2";
    from.values = {9, 8, 7, 6};
    from.AddPlayerName("a");
    to.AddPlayerName("x");
    to.AddPlayerName("y");
    // Only as many names are copied as the source counts. Here that is one, so slot 0 changes and
    // slot 1 keeps its old text. Names must therefore be read only up to mNumPlayers.
    to.Assign(from);
    EXPECT_STREQ(to.mGameName.CStr(), "Dawn");
    EXPECT_STREQ(to.mVersion.CStr(), "2");
    EXPECT_EQ(to.values, from.values);
    EXPECT_EQ(to.mNumPlayers, 1u);
    EXPECT_STREQ(to.mPlayerName[0].CStr(), "a");
    EXPECT_STREQ(to.mPlayerName[1].CStr(), "y") << "beyond the count stays as it was";
    HvGameInfo* copy = from.CreateNew();
    copy->Assign(from);
    EXPECT_EQ(Dump(*copy), Dump(from));
    // Records are given up with Release, not with delete.
    copy->Release();
}

TEST(HvGameInfo, StreamFormFieldByField)
{
    // The order is four texts, two flag bytes, the player limit, the player count, that many
    // names, the observer flag, two observer numbers and four 16-bit values. Numbers are stored
    // low byte first, so the final 34 12 reads as 0x1234. The versions and the ping time are not
    // part of the stream.
    const std::string bytes = Text("G") + Text("M") + Text("Mi") + Text("T") + Bytes({1, 0}) +
                              Bytes({8, 0, 0, 0}) + Bytes({1, 0, 0, 0}) + Text("Rook") + Bytes({1}) +
                              Bytes({2, 0, 0, 0}) + Bytes({0, 0, 0, 0}) + Bytes({1, 0, 2, 0, 3, 0, 0x34, 0x12});
    TestGameInfo info;
    std::istringstream in(bytes);
    info.Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_STREQ(info.mGameName.CStr(), "G");
    EXPECT_STREQ(info.mMissionName.CStr(), "Mi");
    EXPECT_TRUE(info.mInGame);
    EXPECT_FALSE(info.mPlayerPasswordRequired);
    EXPECT_EQ(info.mMaxPlayers, 8u);
    ASSERT_EQ(info.mNumPlayers, 1u);
    EXPECT_STREQ(info.mPlayerName[0].CStr(), "Rook");
    EXPECT_TRUE(info.mObserverPasswordRequired);
    EXPECT_EQ(info.mMaxObservers, 2u);
    EXPECT_EQ(info.values, (std::array<uint16_t, 4>{1, 2, 3, 0x1234}));
    // Written back (texts padded to their capacity) and read again.
    std::ostringstream out;
    info.Write(out);
    TestGameInfo back;
    std::istringstream again(out.str());
    back.Read(again);
    ASSERT_FALSE(again.fail());
    // Reading must use up exactly what Write produced. A leftover byte would shift whatever
    // follows the record in a longer stream.
    EXPECT_EQ(again.peek(), EOF);
    EXPECT_EQ(Dump(back), Dump(info));
    EXPECT_EQ(back.values, info.values);
}

TEST(HvGameInfo, NamesOfLengthZeroKeepTheirBuffersEmpty)
{
    // A length of 0 is followed by no bytes at all, not even the closing zero.
    const std::string zero = Bytes({0, 0, 0, 0});
    const std::string bytes = zero + Text("M") + zero + Text("T") + Bytes({0, 0}) + Bytes({8, 0, 0, 0}) +
                              Bytes({1, 0, 0, 0}) + zero + Bytes({0}) + Bytes({2, 0, 0, 0}) +
                              Bytes({0, 0, 0, 0}) + Bytes({1, 0, 2, 0, 3, 0, 4, 0});
    TestGameInfo info;
    // Taken before Read, so the checks below can show that an empty name keeps the buffer it had.
    const uint32_t gameCapacity = info.mGameName.Capacity();
    const uint32_t playerCapacity = info.mPlayerName[0].Capacity();
    std::istringstream in(bytes);
    info.Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(in.peek(), EOF);
    // The names are empty but not null, so code may go on using their text without a check.
    for (const HvString* s : {&info.mGameName, &info.mMissionName, &info.mPlayerName[0]}) {
        EXPECT_FALSE(s->IsNull());
        EXPECT_STREQ(s->CStr(), "");
    }
    EXPECT_EQ(info.mGameName.Capacity(), gameCapacity);
    EXPECT_EQ(info.mPlayerName[0].Capacity(), playerCapacity);
    // A shorter text goes into the buffer there is: the capacity stays.
    EXPECT_STREQ(info.mMapName.CStr(), "M");
    // "M" with its zero needs only 2 bytes, while the buffer was already large enough for the
    // placeholder.
    EXPECT_GT(info.mMapName.Capacity(), 2u);
}

TEST(HvGameInfo, DamagedStreamsChangeNothing)
{
    // A sound beginning up to and including the player limit, so the next four bytes are taken as
    // the player count.
    const std::string head = Text("G") + Text("M") + Text("Mi") + Text("T") + Bytes({0, 0}) + Bytes({8, 0, 0, 0});
    // Each row fails at another point: a count above the 36 slots, a second name that is missing,
    // and a stream that ends just before the values. That third row adds 4 + 1 + 4 + 4 = 13 bytes
    // after the head.
    const struct {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"37 player names", head + Bytes({37, 0, 0, 0})},
        {"cut in the names", head + Bytes({2, 0, 0, 0}) + Text("a")},
        {"no values", head + Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"empty", ""},
    };
    for (const auto& r : rows) {
        TestGameInfo info;
        // Some rows fail only after good names have been read. An unchanged dump means Read stores
        // nothing until the whole record has arrived.
        const std::string before = Dump(info);
        std::istringstream in(r.bytes);
        info.Read(in);
        EXPECT_TRUE(in.fail()) << r.what;
        EXPECT_EQ(Dump(info), before) << r.what;
    }
}

} // namespace
