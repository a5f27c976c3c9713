// The presence rules as tables: game codes at their bounds, the status
// order, moods, what of a stranger's text is kept, group keys; and the
// notice list with its bounds.
#include <gtest/gtest.h>

#include "FriendsPlugin/PendingEvents.h"
#include "FriendsPlugin/Presence.h"

namespace presencetest {

using namespace cordeline;

// Checks the presence rules as plain functions fed from tables, where each row holds the input and
// the wanted answers and a failure prints the row's input. The functions get all they need as
// arguments, even the current time, so no clock, file or window is involved. The notice list is
// the exception: one list is changed step by step and its snapshots compared, so each step there
// depends on those before it.
struct CodeCase {
    int64_t code;
    bool open, closed, playing, range3, range4;
    int32_t game;
};

TEST(Presence, GameCodesAtTheirBounds)
{
    // Codes come in blocks of a million and the game id is the code less the block's base: 1000042
    // gives 42. The base itself belongs to no block. The top code differs: 1999999 and 3999999
    // keep the id 999999, while 2999999 and 4999999 are still closed but give 0, and 5999999 is
    // not playing at all. Range 3 codes also count as open, range 4 codes as closed.
    const CodeCase cases[] = {
        {1000000, false, false, false, false, false, 0},  {1000001, true, false, false, false, false, 1},
        {1000042, true, false, false, false, false, 42},  {1999999, true, false, false, false, false, 999999},
        {2000000, false, false, false, false, false, 0},  {2000004, false, true, false, false, false, 4},
        {2999999, false, true, false, false, false, 0},   {3000000, false, false, false, false, false, 0},
        {3000001, true, false, false, true, false, 1},    {3999999, true, false, false, true, false, 999999},
        {4000000, false, false, false, false, false, 0},  {4000001, false, true, false, false, true, 1},
        {4999999, false, true, false, false, true, 0},    {5000000, false, false, false, false, false, 0},
        {5000001, false, false, true, false, false, 1},   {5999998, false, false, true, false, false, 999998},
        {5999999, false, false, true, false, false, 0},   {6000000, false, false, false, false, false, 0},
        {13, false, false, false, false, false, 0},       {-1, false, false, false, false, false, 0},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(IsOpenGameStatus(c.code), c.open) << c.code;
        EXPECT_EQ(IsClosedGameStatus(c.code), c.closed) << c.code;
        EXPECT_EQ(IsPlayingGameStatus(c.code), c.playing) << c.code;
        EXPECT_EQ(IsRange3Status(c.code), c.range3) << c.code;
        EXPECT_EQ(IsRange4Status(c.code), c.range4) << c.code;
        EXPECT_EQ(GameIdFromStatus(c.code), c.game) << c.code;
    }
}

TEST(Presence, StatusOrderOfAGroup)
{
    std::vector<int64_t> statuses = {3, 1, 2000004, 2, 11, 13, 0, 5000007};
    // The comparison is three-way, so "< 0" turns it into the "less than" that sorting needs; used
    // directly, -1 and 1 would both count as true. Game codes land between 1 and 2, and 11 goes
    // last, after 13.
    std::stable_sort(statuses.begin(), statuses.end(),
                     [](int64_t a, int64_t b) { return CompareFriendsByStatus(a, b) < 0; });
    EXPECT_EQ(statuses, (std::vector<int64_t>{0, 1, 2000004, 5000007, 2, 3, 13, 11}));
    EXPECT_EQ(CompareFriendsByStatus(13, 11), -1);
    EXPECT_EQ(CompareFriendsByStatus(11, 13), 1);
}

TEST(Presence, MoodsOutsideTheTableAndTheReservedOneBecomeNone)
{
    // Moods 0 to 45 are open to everyone. 46 is kept only for a user name that begins with "obra"
    // in either case, so "OBRAx" passes and "xobra" gets 0.
    const struct {
        int64_t mood;
        const char* user;
        int32_t want;
    } cases[] = {{0, "a", 0}, {45, "a", 45}, {46, "a", 0}, {46, "obra1", 46}, {46, "OBRAx", 46},
                 {46, "xobra", 0}, {47, "obra", 0}, {-1, "a", 0}, {1LL << 40, "a", 0}};
    for (const auto& c : cases) EXPECT_EQ(CheckedMood(c.mood, c.user), c.want) << c.mood << " " << c.user;
}

TEST(Presence, StrangersTextIsTextOnlyAndCut)
{
    // Only the control bytes 0x01, 0x1B and 0x7F go; the printable rest of the escape sequence,
    // "[31m", stays as harmless text.
    EXPECT_EQ(SafeText("bo\x01\x1b[31mb\x7f", 64), "bo[31mb");
    EXPECT_EQ(SafeText("abcdef", 3), "abc");
    EXPECT_EQ(SafeText(nullptr, 3), "");
}

TEST(Presence, GroupKeysAreReversibleAndPlain)
{
    // The percent sign must be escaped like the other special characters, or "100%" would not come
    // back as itself. The empty name must survive the round trip too.
    for (const char* name : {"Team", "My=Team", "[x]", "a b", "100%", "semi;colon", "\xE9t\xE9", ""}) {
        const CString key = GroupKey(name);
        for (const char* p = key.GetString(); *p; ++p)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '%') << key;
        CString back;
        ASSERT_TRUE(GroupFromKey(key, back)) << name;
        EXPECT_EQ(back, name);
    }
    CString out;
    // Decoding accepts only what GroupKey could have written. "%41" would decode to A, which
    // GroupKey writes plainly, so two keys would otherwise name one group.
    EXPECT_FALSE(GroupFromKey("a=b", out));
    EXPECT_FALSE(GroupFromKey("%4", out)) << "cut escape";
    EXPECT_FALSE(GroupFromKey("%zz", out));
    EXPECT_FALSE(GroupFromKey("%41", out)) << "a plain letter is never escaped: one key per name";
    EXPECT_FALSE(GroupFromKey("%00aa", out)) << "a decoded NUL would cut the name it stands in";
    EXPECT_FALSE(GroupFromKey("a%00", out)) << "a decoded NUL at the end";
}

TEST(Presence, IconNamesFromTheServiceAreCheckedBeforeTheyBecomeFiles)
{
    // The last extension decides, in either case, so "game.bmp.exe" fails. Dots inside the name
    // are fine, but a leading dot, a blank or either kind of slash is refused.
    const std::pair<const char*, bool> cases[] = {
        {"game42.bmp", true},   {"Game_42-b.JPG", true}, {"a.b.jpg", true},   {"game.png", false},
        {"../game.bmp", false}, {"..bmp", false},        {".hidden.bmp", false}, {"dir/game.bmp", false},
        {"dir\\g.bmp", false}, {"ga me.bmp", false},    {".bmp", false},     {"", false},
        {"game.bmp.exe", false}};
    for (const auto& [name, ok] : cases) EXPECT_EQ(IsIconFileName(name), ok) << name;
}

TEST(Presence, IconsRefreshAfterADayAndRetryAfterTenMinutes)
{
    const int64_t now = 1000000;
    // Both limits are inclusive: a file exactly kIconRefreshSeconds old is due, and a retry is
    // allowed exactly kIconRetrySeconds after a failure. A read-only file is left alone even at
    // twice the age, and a failure 60 seconds ago holds back even a missing file.
    const struct {
        bool exists, readOnly;
        int64_t written, lastFailure;
        bool want;
    } cases[] = {{false, false, 0, 0, true},
                 {true, false, now - 100, 0, false},
                 {true, false, now - kIconRefreshSeconds, 0, true},
                 {true, true, now - 2 * kIconRefreshSeconds, 0, false},
                 {false, false, 0, now - 60, false},
                 {false, false, 0, now - kIconRetrySeconds, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IconNeedsDownload(c.exists, c.readOnly, c.written, now, c.lastFailure), c.want)
            << c.exists << c.readOnly << " " << now - c.written << " " << c.lastFailure;
}

TEST(PendingEvents, OrderRemovalsAndBounds)
{
    PendingEvents list;
    list.Add(kEventPage, "alice");
    list.Add(kEventChat, "bob");
    list.Add(kEventSystemPage, "alice");
    // An offline notice goes to the head, while the other kinds are appended. The repeated page
    // from alice below is kept as a second entry.
    list.Add(kEventOffline, "x");
    list.Add(kEventPage, "alice");
    auto kinds = [&] {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& e : list.Snapshot()) out.emplace_back(e.kind, e.name.GetString());
        return out;
    };
    EXPECT_EQ(kinds(), (std::vector<std::pair<int, std::string>>{
                           {11, "x"}, {6, "alice"}, {7, "bob"}, {10, "alice"}, {6, "alice"}}));
    list.Remove(kEventOffline, "anything"); // the head, whatever it is
    // The kind passed here does not select the entry: alice's page (6) stands before her system
    // page (10), so the page is removed.
    list.Remove(kEventSystemPage, "alice"); // the first of that name, any kind
    EXPECT_EQ(kinds(), (std::vector<std::pair<int, std::string>>{{7, "bob"}, {10, "alice"}, {6, "alice"}}));
    list.RemoveOf("alice");
    EXPECT_EQ(kinds(), (std::vector<std::pair<int, std::string>>{{7, "bob"}, {10, "alice"}})) << "system pages stay";
    list.Remove(kEventPage, "nobody");
    EXPECT_EQ(list.Count(), 2u);
    PendingEvent head;
    ASSERT_TRUE(list.TakeHead(head));
    EXPECT_EQ(head.name, "bob");
    list.Clear();
    EXPECT_FALSE(list.TakeHead(head));
    // The list was cleared above, so the count starts at zero; the three extra notices must not
    // raise it past the limit for one sender.
    for (size_t i = 0; i < PendingEvents::kPerSender + 3; ++i) list.Add(kEventPage, "noisy");
    EXPECT_EQ(list.CountOf("noisy"), PendingEvents::kPerSender);
}

} // namespace presencetest
