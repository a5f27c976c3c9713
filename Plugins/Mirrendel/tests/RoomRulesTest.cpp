// The room window's rules without a window: failure texts by reason and
// service, kicks, a session's status, the list's sort comparisons and the
// ping tiles.
#include <gtest/gtest.h>

#include <string>

#include "Mirrendel/RoomRules.h"

namespace roomrules {

using namespace mirrendel;

// One row of the failure table. The session flag and the reason go into ClassifyGroupError, and
// the other fields are what each part of its answer has to be. The flag is needed because the two
// services number their reasons separately.
struct ErrorCase {
    bool session;
    int reason;
    GroupErrorAction action;
    const char* key;
    bool untranslated, version, withReason;
};

class GroupErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(GroupErrors, GiveTheirActionAndText)
{
    const ErrorCase& c = GetParam();
    const GroupError e = ClassifyGroupError(c.session, c.reason);
    EXPECT_EQ(e.action, c.action);
    EXPECT_EQ(e.key, c.key);
    EXPECT_EQ(e.untranslated, c.untranslated);
    EXPECT_EQ(e.withGameVersion, c.version);
    EXPECT_EQ(e.withReason, c.withReason);
}

// The same number can mean different things: 22 is a game that isn't allowed from the session
// service and a wrong game type from the lobby service, and 30 removes the group for one and has
// no text for the other. Where untranslated is true, the key is itself the format to show, not a
// name to look up.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupErrors,
    ::testing::Values(
        ErrorCase{true, 30, GroupErrorAction::RemoveGroup, "DialogSession.SessionError.NotAvailable", false, false, false},
        ErrorCase{true, 43, GroupErrorAction::RetryTopLevel, "", false, false, false},
        ErrorCase{false, 19, GroupErrorAction::RetryTopLevel, "DialogSession.SessionError.NoHostArena", false, false, false},
        ErrorCase{true, 44, GroupErrorAction::ArenaDisconnected, "", false, false, false},
        ErrorCase{false, 20, GroupErrorAction::ArenaDisconnected, "", false, false, false},
        // Session reason 46 and lobby reason 22 give the same text.
        ErrorCase{true, 46, GroupErrorAction::ShowText, "DialogSession.SessionError.InvalidGameType", false, false, false},
        ErrorCase{false, 22, GroupErrorAction::ShowText, "DialogSession.SessionError.InvalidGameType", false, false, false},
        ErrorCase{true, 32, GroupErrorAction::ShowText, "DialogSession.SessionError.JoinVersion", false, true, false},
        ErrorCase{false, 10, GroupErrorAction::ShowText, "DialogSession.SessionError.JoinVersion", false, true, false},
        ErrorCase{true, 22, GroupErrorAction::ShowText, "DialogSession.SessionError.GameNotAllowed", false, false, false},
        ErrorCase{false, 1, GroupErrorAction::ShowText, "DialogSession.SessionError.NotAvailable", false, false, false},
        ErrorCase{true, 30 + 9, GroupErrorAction::ShowText, "DialogSession.SessionError.Undetermined", false, false, true},
        ErrorCase{false, 7, GroupErrorAction::ShowText, "No text (yet) for this error : %d.", true, false, true},
        ErrorCase{false, 25, GroupErrorAction::ShowText, "No text (yet) for this error : %d.", true, false, true},
        ErrorCase{false, 33, GroupErrorAction::ShowText, "No text (yet) for this error : %d.", true, false, true},
        ErrorCase{false, 34, GroupErrorAction::ShowText, "DialogSession.SessionError.Undetermined", false, false, true},
        ErrorCase{false, 30, GroupErrorAction::ShowText, "No text (yet) for this error : %d.", true, false, true}));

// Group 0 means the whole arena. For the session service an empty reason in a group selects the
// master's text, and a given one the text with both name and reason. Without the session flag the
// key stays empty, because the reason itself is the text.
TEST(RoomRules, KicksByMessageGroupAndReason)
{
    struct Case {
        bool session;
        int32_t group;
        const char* reason;
        KickKind kind;
        const char* key;
        bool name, withReason;
    } cases[] = {
        {false, 0, "bye", KickKind::Arena, "", false, false},
        {true, 0, "bye", KickKind::Arena, "TqNet.Error.PlayerKickedFromArena", false, true},
        {true, 5, "", KickKind::Master, "TqNet.Error.PlayerKickedByMaster", true, false},
        {true, 5, "rude", KickKind::Group, "TqNet.Error.PlayerKickedFromGroup", true, true},
        {false, 5, "rude", KickKind::Master, "", false, false},
    };
    for (const Case& c : cases) {
        const Kick k = ClassifyKick(c.session, c.group, c.reason);
        EXPECT_EQ(k.kind, c.kind) << c.session << c.group << c.reason;
        EXPECT_EQ(k.key, c.key);
        EXPECT_EQ(k.withGroupName, c.name);
        EXPECT_EQ(k.withReason, c.withReason);
    }
}

TEST(RoomRules, StatusPrecedenceOverlaysTilesAndTips)
{
    // The configuration bits are 0x1 for private, 0x8 for started and 0x10 for open while started.
    // The later rows show which status wins: 0x19 is private as well as started and open and gives
    // Private, 8 of 8 with 0x1 gives Full, and 8 of 8 with 0x9 gives Closed. The tile is the
    // overlay minus one, so no status gives -1, no tile.
    struct Case {
        int players, max, config;
        SessionStatus status;
        int overlay, tile;
        const char* tip;
    } cases[] = {
        {1, 8, 0, SessionStatus::None, 0, -1, "DialogSession.Tooltips.JoinSession"},
        {1, 8, 0x18, SessionStatus::StartedOpen, 1, 0, "DialogSession.Tooltips.SessionOpen"},
        {1, 8, 0x19, SessionStatus::Private, 2, 1, "DialogSession.Tooltips.SessionPrivate"},
        {8, 8, 0x1, SessionStatus::Full, 3, 2, "DialogSession.Tooltips.SessionFull"},
        {8, 8, 0x9, SessionStatus::Closed, 4, 3, "DialogSession.Tooltips.SessionStarted"},
    };
    for (const Case& c : cases) {
        GroupEntryInit init;
        init.groupId = 3;
        init.parentId = 1;
        init.game = "KELVRA";
        init.maxPlayers = c.max;
        init.configuration = c.config;
        init.hint = kHintSessionService;
        CGroupEntry r(init);
        r.SetPlayers(c.players);
        EXPECT_EQ(StatusOf(r), c.status) << c.config;
        EXPECT_EQ(OverlayOf(StatusOf(r)), c.overlay);
        EXPECT_EQ(StatusTileOf(StatusOf(r)), c.tile);
        EXPECT_STREQ(TipKeyOf(StatusOf(r)), c.tip);
    }
}

TEST(RoomRules, SortComparisons)
{
    // Players: more first, then more places, then the status.
    EXPECT_LT(ComparePlayers("8/8", "3/16", 0, 0), 0);
    // Both have three players, so the sixteen places come before the eight.
    EXPECT_LT(ComparePlayers("3/16", "3/8", 0, 0), 0);
    EXPECT_LT(ComparePlayers("3/8", "3/8", 1, 3), 0);
    EXPECT_EQ(ComparePlayers("3/8", "3/8", -1, 3), 0) << "a status not drawn yet gives no order";
    // Status: the lower cached value first, then more players.
    EXPECT_LT(CompareStatus(0, 4, 1, 1), 0);
    // Both cached values are 2, so five players come before one.
    EXPECT_LT(CompareStatus(2, 2, 5, 1), 0);
    // Ping bars: the master's tile first, then the lower tile.
    EXPECT_LT(ComparePingTiles(11, 0, 0, 0, 0, 0), 0);
    // Tile 11 marks the master's own session and goes first, although 3 is the lower number.
    EXPECT_GT(ComparePingTiles(3, 11, 0, 0, 0, 0), 0);
    EXPECT_LT(ComparePingTiles(2, 7, 0, 0, 0, 0), 0);
    // A tile of -1 hasn't been drawn yet and gives no order, like the undrawn status above.
    EXPECT_EQ(ComparePingTiles(-1, 7, 0, 0, 0, 0), 0);
    // Digits: "*" first, numbers, three blanks, "N/A" last.
    EXPECT_LT(ComparePingDigits("*", "12", 0, 0, 0, 0), 0);
    EXPECT_LT(ComparePingDigits("12", "120", 0, 0, 0, 0), 0);
    // As plain text the blanks would come before "900", since a space sorts below a digit. The
    // comparison has to tell numbers from the two special texts.
    EXPECT_LT(ComparePingDigits("900", "   ", 0, 0, 0, 0), 0);
    EXPECT_LT(ComparePingDigits("   ", "N/A", 0, 0, 0, 0), 0);
    // The texts and the first pair of numbers are equal, so the last pair decides, and there 3
    // goes before 1.
    EXPECT_LT(ComparePingDigits("40", "40", 0, 0, 3, 1), 0) << "equal texts by the status";
}

TEST(RoomRules, NumbersAtTheEndsOfTheirRangeKeepTheirOrder)
{
    // Ordered by comparing, not by subtracting: no difference overflows.
    EXPECT_GT(ComparePingDigits("2147483647", "-2147483648", 0, 0, 0, 0), 0);
    EXPECT_LT(ComparePingDigits("-2147483648", "2147483647", 0, 0, 0, 0), 0);
    EXPECT_LT(ComparePlayers("2147483647/1", "-2147483648/1", 0, 0), 0);
    // The lowest int is written as -2147483647 - 1 because 2147483648 doesn't fit an int, so its
    // negation isn't an int constant.
    EXPECT_LT(CompareStatus(0, 0, 2147483647, -2147483647 - 1), 0);
    // Players beyond int's range are held at its ends.
    int players = 0, places = 0;
    // Parsing succeeds and clamps each side on its own: the first number to the highest int, the
    // second to the lowest.
    EXPECT_TRUE(ParsePlayers("99999999999/-99999999999", players, places));
    EXPECT_EQ(players, 2147483647);
    EXPECT_EQ(places, -2147483647 - 1);
}

TEST(RoomRules, PingTiles)
{
    GroupEntryInit init;
    init.groupId = 3;
    init.parentId = 1;
    init.hint = kHintSessionService;
    CGroupEntry r(init);
    struct Case {
        int ping;
        int tile;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {249, 4}, {250, 4}, {998, 10}, {5000, 10}, {kPingNotMeasured, 12},
                 {kPingNoAddress, 13}};
    for (const Case& c : cases) {
        r.SetPing(c.ping);
        EXPECT_EQ(PingTile(r), c.tile) << c.ping;
    }
    // The loop left the entry at kPingNoAddress, so this also shows that the master's tile wins
    // over the missing address.
    r.SetMaster(true);
    EXPECT_EQ(PingTile(r), 11);
}

} // namespace roomrules
