// The group record's type rule and states, and the room window's group table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mirrendel/GroupTable.h"

namespace {

using mirrendel::CGroupEntry;
using mirrendel::CGroupTable;
using AddResult = CGroupTable::AddResult;

// Builds a record in which only id, parent, hint, game and flags vary. The name follows the id, so
// id 4 is "g4". The caller owns the record until a table's Add takes it.
std::unique_ptr<CGroupEntry> Make(int32_t id, int32_t parent, uint32_t hint = mirrendel::kHintSessionService,
                                  const std::string& game = "KELVRA", int32_t flags = 0)
{
    return std::make_unique<CGroupEntry>(id, "g" + std::to_string(id), parent, -1, game, 8, "info", flags, "", hint,
                                         -1, "10.0.0.1", "", "1.0", "1.0");
}

// Keeps the order of the list, so comparing the result checks sorting as well as content. The
// entries must still be in their table, as the list only points at them.
std::vector<int32_t> Ids(const std::vector<CGroupEntry*>& list)
{
    std::vector<int32_t> out;
    for (const CGroupEntry* e : list) out.push_back(e->GetGroupId());
    return out;
}

// One row of the type rule: what goes into the constructor and the type that must come out.
struct TypeCase {
    uint32_t hint;
    int32_t parent;
    const char* game;
    uint32_t type;
};

class GroupTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(GroupTypeTest, FollowsHintParentAndGame)
{
    const TypeCase& c = GetParam();
    // The type is read right after construction, so hint, parent and game given here are all it
    // depends on in these rows.
    CGroupEntry e(5, "n", c.parent, -1, c.game, 4, "", 0, "", c.hint, -1, "", "", "", "");
    EXPECT_EQ(e.GetGroupType(), c.type) << c.hint << " " << c.parent << " " << c.game;
}

// With any of the hint bits 1, 2 or 4 set, parent 0 gives type 1, the game name "FOLDER" in any
// case gives 2, and the rest give 4. Only the whole name counts, so "FOLDERS" and "FOLDE" give 4.
// Without those bits, parent and game do not matter and bits 8 and 16 pass through: 24 stays 24,
// 32 becomes 0. Hint 15 with parent 0 has a low bit, so it gives 1 and not 8.
const TypeCase kTypes[] = {
    {7, 0, "FOLDER", 1}, // no parent comes before the folder test
    {7, 5, "folder", 2},
    {7, 5, "FoLdEr", 2},
    {7, 5, "FOLDERS", 4},
    {7, 5, "FOLDE", 4},
    {7, 5, "KELVRA", 4},
    {1, 9, "FOLDER", 2},
    {4, 0, "KELVRA", 1},
    {2, 3, "", 4},
    {16, 0, "FOLDER", 16},
    {16, 7, "KELVRA", 16},
    {8, 7, "KELVRA", 8},
    {24, 7, "KELVRA", 24},
    {32, 0, "FOLDER", 0},
    {0, 7, "KELVRA", 0},
    {15, 0, "KELVRA", 1}, // a basic-group bit wins over the lobby bit
};
INSTANTIATE_TEST_SUITE_P(Hints, GroupTypeTest, ::testing::ValuesIn(kTypes));

TEST(GroupEntryTest, NewRecordStartsUnmeasuredEmptyAndNotJoined)
{
    // The arguments run id, name, parent, level, game, maximum players, info, configuration,
    // password, hint, lobby server id, address, alternate address, service version, game version.
    // Many neighbours share a type, so a swap would compile; the distinct values here make it
    // show.
    CGroupEntry e(12, "Arena", 3, 2, "KELVRA", 6, "cfg", 0x11, "pw", 16, 4, "1.2.3.4", "5.6.7.8", "1.9", "2.0");
    // 32767 marks a ping not yet measured. It is the start value, not a result.
    EXPECT_EQ(e.GetPing(), 32767);
    EXPECT_EQ(e.GetPlayers(), 0);
    EXPECT_FALSE(e.IsJoined());
    EXPECT_FALSE(e.IsMaster());
    EXPECT_EQ(e.GetGroupId(), 12);
    EXPECT_EQ(e.GetName(), "Arena");
    EXPECT_EQ(e.GetParentId(), 3);
    EXPECT_EQ(e.GetLevel(), 2);
    EXPECT_EQ(e.GetGame(), "KELVRA");
    EXPECT_EQ(e.GetMaxPlayers(), 6);
    EXPECT_EQ(e.GetInfo(), "cfg");
    EXPECT_EQ(e.GetConfiguration(), 0x11);
    EXPECT_EQ(e.GetPassword(), "pw");
    EXPECT_EQ(e.GetLobbyServerId(), 4);
    EXPECT_EQ(e.GetAddress(), "1.2.3.4");
    EXPECT_EQ(e.GetAlternateAddress(), "5.6.7.8");
    EXPECT_EQ(e.GetServiceVersion(), "1.9");
    EXPECT_EQ(e.GetGameVersion(), "2.0");
}

TEST(GroupEntryTest, CloneCarriesEveryFieldAndIsIndependent)
{
    CGroupEntry e(12, "Arena", 3, 2, "KELVRA", 6, "cfg", 0x11, "pw", 7, 4, "1.2.3.4", "5.6.7.8", "1.9", "2.0");
    // These four have setters and no constructor argument. Each is moved off its start value, so a
    // clone built from constructor arguments alone would fail below.
    e.SetPlayers(3);
    e.SetJoined(true);
    e.SetMaster(true);
    e.SetPing(-1);
    std::unique_ptr<CGroupEntry> c = e.Clone();
    EXPECT_EQ(c->GetPlayers(), 3);
    EXPECT_TRUE(c->IsJoined());
    EXPECT_TRUE(c->IsMaster());
    EXPECT_EQ(c->GetPing(), -1);
    // Hint 7 with parent 3 and a game other than FOLDER gives 4, so the clone kept the type too.
    EXPECT_EQ(c->GetGroupType(), 4u);
    EXPECT_EQ(c->GetPassword(), "pw");
    EXPECT_EQ(c->GetAlternateAddress(), "5.6.7.8");
    // Renaming the clone must not reach the original, which shows they share no name storage.
    c->SetName("other");
    EXPECT_EQ(e.GetName(), "Arena");
}

// Flags and player counts in, the four answers out, in the order private, closed, started open,
// full.
struct StateCase {
    int32_t flags;
    int32_t players, maxPlayers;
    bool priv, closed, startedOpen, full;
};

class GroupStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(GroupStateTest, ComesFromFlagsAndCounts)
{
    const StateCase& c = GetParam();
    CGroupEntry e(5, "n", 1, -1, "K", c.maxPlayers, "", c.flags, "", 7, -1, "", "", "", "");
    // Players are set afterwards because a new record starts at 0 and the constructor takes only
    // the maximum.
    e.SetPlayers(c.players);
    EXPECT_EQ(e.IsPrivate(), c.priv) << c.flags;
    EXPECT_EQ(e.IsClosed(), c.closed) << c.flags;
    EXPECT_EQ(e.IsStartedOpen(), c.startedOpen) << c.flags;
    EXPECT_EQ(e.IsFull(), c.full) << c.players << "/" << c.maxPlayers;
}

// Bit 0x1 makes a group private. Bit 0x8 alone means closed, 0x8 with 0x10 means started but open,
// and 0x10 alone means nothing. 0x18 is therefore started open and not closed, and 0x80019
// (0x80000 + 0x10 + 0x8 + 0x1) is private and started open, its highest bit changing none of these
// answers.
const StateCase kStates[] = {
    {0x0, 0, 4, false, false, false, false},  {0x1, 4, 4, true, false, false, true},
    {0x8, 1, 4, false, true, false, false},   {0x18, 1, 4, false, false, true, false},
    {0x10, 1, 4, false, false, false, false}, {0x80019, 5, 4, true, false, true, false},
    // No maximum: no limit, however many are in.
    {0x0, 0, 0, false, false, false, false},  {0x0, 3, 0, false, false, false, false},
};
INSTANTIATE_TEST_SUITE_P(Flags, GroupStateTest, ::testing::ValuesIn(kStates));

TEST(GroupTableTest, DuplicateKeepsTheFirstAndLeavesTheSecondWithTheCaller)
{
    CGroupTable t;
    auto first = Make(4, 0);
    CGroupEntry* stored = first.get();
    ASSERT_EQ(t.Add(std::move(first)), AddResult::Added);
    // Hint 16 would give type 16. The table still answering 1 for id 4 proves that the first
    // record was not replaced.
    auto second = Make(4, 0, 16);
    EXPECT_EQ(t.Add(std::move(second)), AddResult::Duplicate);
    // Add takes an rvalue reference and moves from it only when it stores the record. With a
    // by-value parameter the pointer would be null here.
    ASSERT_NE(second, nullptr); // not taken over
    EXPECT_EQ(t.Lookup(4), stored);
    EXPECT_EQ(t.GetGroupType(4), 1u);
}

// Any signed id is a group's: stored and listed in signed order. Parents
// below 0 chain like any other; only 0 is the top level.
TEST(GroupTableTest, AnySignedIdIsStoredInSignedOrder)
{
    CGroupTable t;
    // Each parent other than 0 stands before its child, and both ends of the int32 range are used.
    // Record 0 has parent 0 and is still no loop, because parent 0 means top level and not record
    // 0.
    const struct {
        int32_t id, parent;
    } rows[] = {{7, 0}, {-7, 0}, {0, 0}, {INT32_MIN, 0}, {-1, -7}, {INT32_MAX, -1}, {3, INT32_MIN}};
    for (const auto& r : rows) {
        auto e = Make(r.id, r.parent);
        EXPECT_EQ(t.Add(std::move(e)), AddResult::Added) << r.id;
        // The counterpart of the duplicate case: after Added the caller's pointer is empty.
        EXPECT_EQ(e, nullptr) << "taken over";
        ASSERT_NE(t.Lookup(r.id), nullptr) << r.id;
        EXPECT_EQ(t.Lookup(r.id)->GetParentId(), r.parent);
    }
    std::vector<CGroupEntry*> all, roots, children;
    t.GetAll(all);
    EXPECT_EQ(Ids(all), (std::vector<int32_t>{INT32_MIN, -7, -1, 0, 3, 7, INT32_MAX}));
    t.GetRoots(roots);
    // Exactly the rows with parent 0, record 0 itself among them.
    EXPECT_EQ(Ids(roots), (std::vector<int32_t>{INT32_MIN, -7, 0, 7}));
    t.GetChildren(-7, children);
    EXPECT_EQ(Ids(children), std::vector<int32_t>{-1});
    // The walk goes INT32_MAX, -1, -7 and ends at parent 0; the result is turned round so that the
    // top comes first.
    EXPECT_EQ(t.GetPath(INT32_MAX), (std::vector<int32_t>{-7, -1, INT32_MAX}));
    EXPECT_EQ(t.GetPath(3), (std::vector<int32_t>{INT32_MIN, 3}));
    EXPECT_EQ(t.Add(Make(-5, -5)), AddResult::Loop) << "a negative id that is its own parent";
    EXPECT_EQ(t.Add(Make(-7, 0)), AddResult::Duplicate);
    // A null record is answered with BadId and not dereferenced.
    EXPECT_EQ(t.Add(nullptr), AddResult::BadId);
    // Seven rows were stored; the refused loop, duplicate and null left nothing behind.
    EXPECT_EQ(t.Size(), 7u);
}

TEST(GroupTableTest, AbsentIdsAnswerNothing)
{
    CGroupTable t;
    t.Add(Make(1, 0));
    t.SetJoined(1);
    t.SetPlayerCount(1, 3);
    // None of these ids is stored. 0 is included because it is the top-level parent number, yet no
    // record here has it.
    for (int32_t id : {2, 0, -1}) {
        EXPECT_FALSE(t.IsJoined(id));
        EXPECT_EQ(t.GetGroupType(id), 0u);
        // -1 tells an absent group from an empty one, whose count is 0.
        EXPECT_EQ(t.GetPlayerCount(id), -1);
        EXPECT_EQ(t.Lookup(id), nullptr);
        EXPECT_EQ(t.LookupCopy(id), nullptr);
        // The writing calls on an absent id must neither create a record nor touch group 1, which
        // is checked after the loop.
        t.SetJoined(id);
        t.ClearJoined(id);
        t.SetPlayerCount(id, 9);
        t.Remove(id);
    }
    EXPECT_EQ(t.Size(), 1u);
    EXPECT_TRUE(t.IsJoined(1));
    EXPECT_EQ(t.GetPlayerCount(1), 3);
    t.ClearJoined(1);
    EXPECT_FALSE(t.IsJoined(1));
}

TEST(GroupTableTest, LookupCopyIsTheCallersOwn)
{
    CGroupTable t;
    t.Add(Make(3, 0));
    t.SetPlayerCount(3, 2);
    auto copy = t.LookupCopy(3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPlayers(), 2);
    // The change stays in the copy: the table still answers 2.
    copy->SetPlayers(7);
    EXPECT_EQ(t.GetPlayerCount(3), 2);
    t.Remove(3);
    // The copy outlives the removal. A pointer from Lookup belongs to the table and would not.
    EXPECT_EQ(copy->GetGroupId(), 3);
}

TEST(GroupTableTest, RootsChildrenAndAllComeInIdOrderAppended)
{
    CGroupTable t;
    // Added out of order on purpose of the check: a table that listed by arrival would give 9
    // before 2.
    for (auto [id, parent] : std::vector<std::pair<int32_t, int32_t>>{{9, 0}, {30, 2}, {2, 0}, {11, 2}, {20, 2}, {5, 9}})
        ASSERT_EQ(t.Add(Make(id, parent)), AddResult::Added);
    std::vector<CGroupEntry*> list;
    EXPECT_EQ(t.GetRoots(list), 2u);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 9}));
    // The result is the size of the whole list, not the number added: 2 roots and 3 children make
    // 5. For a plain count the list has to be empty beforehand.
    EXPECT_EQ(t.GetChildren(2, list), 5u); // appended after the roots
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 9, 11, 20, 30}));
    list.clear();
    EXPECT_EQ(t.GetChildren(30, list), 0u);
    EXPECT_EQ(t.GetAll(list), 6u);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 5, 9, 11, 20, 30}));
    // This ends the records that list still points to, so the list is cleared without being read.
    t.RemoveAll();
    list.clear();
    EXPECT_EQ(t.GetRoots(list), 0u);
    EXPECT_TRUE(list.empty());
}

// Records go in one after another; the one that closes a loop is refused.
struct LoopCase {
    // adds and results run in parallel by index, so both need the same length.
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> adds; // id, parent
    std::vector<AddResult> results;
};

class GroupLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(GroupLoopTest, TheRecordClosingALoopIsRefused)
{
    const LoopCase& c = GetParam();
    CGroupTable t;
    for (size_t i = 0; i < c.adds.size(); ++i)
        EXPECT_EQ(t.Add(Make(c.adds[i].first, c.adds[i].second)), c.results[i]) << c.name << " add " << i;
    // Whatever went in, the walks end.
    for (const auto& a : c.adds) {
        // Asked for each id whether or not its record was stored or has already been removed, so
        // absent ids go through the walk too.
        EXPECT_LE(t.GetPath(a.first).size(), static_cast<size_t>(CGroupTable::kMaxDepth) + 1) << c.name;
        // Nothing is joined here, so each call takes out just the named group while its children
        // stay with a missing parent.
        t.RemoveJoinedSubtree(a.first);
    }
}

// A parent may arrive after its child, so only the record that completes a ring can be refused. In
// "three", 1 under 3 is fine while 3 is absent, 2 goes under 1, and then 3 under 2 would lead 3,
// 2, 1 and back to 3. In the last row the walk ends because no record -1 is stored.
const LoopCase kLoops[] = {
    {"own parent", {{4, 4}}, {AddResult::Loop}},
    {"two", {{4, 5}, {5, 4}}, {AddResult::Added, AddResult::Loop}},
    {"three", {{1, 3}, {2, 1}, {3, 2}}, {AddResult::Added, AddResult::Added, AddResult::Loop}},
    {"absent parent is fine", {{1, 77}, {2, 1}}, {AddResult::Added, AddResult::Added}},
    {"negative parent ends the walk", {{1, -1}, {2, 1}}, {AddResult::Added, AddResult::Added}},
};
INSTANTIATE_TEST_SUITE_P(Chains, GroupLoopTest, ::testing::ValuesIn(kLoops),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // Test names may hold only letters, digits and underscores, so "own
                             // parent" becomes "own_parent". The cast matters because isalnum is
                             // undefined for negative char values. Two names must not become equal
                             // this way.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(GroupTableTest, AChainDeeperThanTheCapIsRefused)
{
    CGroupTable t;
    const int32_t depth = CGroupTable::kMaxDepth;
    // Id 1 has parent 0 and each later id hangs under the one before, so the last one stands
    // exactly at the cap.
    for (int32_t id = 1; id <= depth; ++id) ASSERT_EQ(t.Add(Make(id, id - 1)), AddResult::Added) << id;
    // One level more is refused with the same answer as a real loop, so Loop also means too deep.
    EXPECT_EQ(t.Add(Make(depth + 1, depth)), AddResult::Loop);
    EXPECT_EQ(t.GetPath(depth).size(), static_cast<size_t>(depth));
    EXPECT_EQ(t.GetPath(depth).front(), 1);
}

TEST(GroupTableTest, PathRunsTopFirstAndStopsAtAGap)
{
    CGroupTable t;
    t.Add(Make(1, 0));
    t.Add(Make(5, 1));
    t.Add(Make(8, 5));
    t.Add(Make(20, 99)); // parent not heard of yet
    EXPECT_EQ(t.GetPath(8), (std::vector<int32_t>{1, 5, 8}));
    // Parent 99 is absent, so the path is just the group itself and not an error.
    EXPECT_EQ(t.GetPath(20), (std::vector<int32_t>{20}));
    // An id not in the table gives an empty path, which tells it from a group whose parent is
    // missing.
    EXPECT_TRUE(t.GetPath(42).empty());
    EXPECT_TRUE(t.GetPath(0).empty());
}

// Tree: 1 root; 2, 3 under 1; 4, 5 under 2; 6 under 4; 7 under 3.
struct SubtreeCase {
    // joined lists the groups marked before the call, left the ids that remain, in id order as
    // GetAll gives them.
    const char* name;
    int32_t group;
    std::vector<int32_t> joined;
    std::vector<int32_t> left;
};

class GroupSubtreeTest : public ::testing::TestWithParam<SubtreeCase> {};

TEST_P(GroupSubtreeTest, RemovesJoinedDescendantsAndTheGroup)
{
    const SubtreeCase& c = GetParam();
    CGroupTable t;
    for (auto [id, parent] : std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 4},
                                                                       {7, 3}})
        ASSERT_EQ(t.Add(Make(id, parent)), AddResult::Added);
    // Marked only after the whole tree is stored, since SetJoined on an absent id does nothing.
    for (int32_t id : c.joined) t.SetJoined(id);
    t.RemoveJoinedSubtree(c.group);
    std::vector<CGroupEntry*> all;
    t.GetAll(all);
    EXPECT_EQ(Ids(all), c.left) << c.name;
}

// The named group goes whether joined or not; below it only joined groups go, but the search
// passes through unjoined ones. With group 2 and 6 joined, the walk reaches 6 by way of unjoined 4
// and removes 2 and 6. 4 and 5 stay, though their parent chain is now broken. With group 3, the
// joined 2 and 4 stay because they lie in another branch.
const SubtreeCase kSubtrees[] = {
    {"none joined takes only the group", 2, {}, {1, 3, 4, 5, 6, 7}},
    {"joined deep under an unjoined child", 2, {6}, {1, 3, 4, 5, 7}},
    {"joined chain", 1, {2, 4, 6}, {3, 5, 7}},
    {"other branch untouched", 3, {2, 4, 7}, {1, 2, 4, 5, 6}},
    {"a leaf", 6, {6}, {1, 2, 3, 4, 5, 7}},
    {"absent group with nothing joined leaves all", 9, {}, {1, 2, 3, 4, 5, 6, 7}},
};
INSTANTIATE_TEST_SUITE_P(Tree, GroupSubtreeTest, ::testing::ValuesIn(kSubtrees),
                         [](const auto& info) {
                             // The same replacement as for the loop cases: "a leaf" becomes
                             // "a_leaf".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

} // namespace
