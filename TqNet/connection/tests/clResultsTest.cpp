#include "connection/clResults.h"

#include <gtest/gtest.h>

namespace {

ExtAlloc::string Text(const clDataList& l)
{
    ExtAlloc::string s;
    l.ToText(s);
    return s;
}

} // namespace

TEST(clGameResult, TreesAsPlayersAndFieldsAreAdded)
{
    clGameResult game;
    game.SetNumeric("Alice", "Kills", 3);
    // count 1, fields 1, [Alice [[Kills, kind 2, 03 00 00 00]]]
    EXPECT_EQ(Text(*game.GetDataList()), "[\"1\" \"1\" [\"Alice\" [[\"Kills\" \"2\"  b3 ]]]]");

    game.SetString("Bob", "Team", "red");
    EXPECT_EQ(Text(*game.GetDataList()),
              "[\"2\" \"2\" [\"Alice\" [[\"Kills\" \"2\"  b3 ][\"Team\" ]]][\"Bob\" [[\"Kills\" ][\"Team\" \"3\" ... 3 ...]]]]");
    clDataList* bob;
    clDataList* players = game.GetDataList();
    clDataList* entry;
    ASSERT_TRUE(players->GetListItemAt(entry, 3));
    ASSERT_TRUE(entry->GetListItemAt(bob, 1));
    clDataList* team;
    ASSERT_TRUE(bob->GetListItemAt(team, 1));
    char red[4] = {};
    ASSERT_TRUE(team->GetBinary(red, 3, 2));
    EXPECT_STREQ(red, "red");

    game.SetBinary("Alice", "Kills", "\x01\x02", 2); // kind changes to a block
    clDataList* alice;
    ASSERT_TRUE(game.GetDataList()->GetListItemAt(entry, 2));
    ASSERT_TRUE(entry->GetListItemAt(alice, 1));
    clDataList* kills;
    ASSERT_TRUE(alice->GetListItemAt(kills, 0));
    int32_t kind = 0;
    ASSERT_TRUE(kills->GetNumber(kind, 1));
    EXPECT_EQ(kind, 1);
}

TEST(clPlayerResult, TreeIsRebuiltOnlyAfterAChange)
{
    clPlayerResult p;
    p.SetNumeric("Score", 10, true);
    clDataList* first = p.GetDataList();
    EXPECT_EQ(p.GetDataList(), first);
    EXPECT_FALSE(p.m_changed);
    p.SetNumeric("Score", 11, false); // not applied: nothing changes
    EXPECT_FALSE(p.m_changed);
    p.SetNumeric("Score", 11, true);
    EXPECT_TRUE(p.m_changed);
    clDataList* second = p.GetDataList();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Text(*second), "[[\"Score\" \"2\"  b11 ]]");
}

TEST(clPlayerResult, RegisterLivesWhileAnyPlayerResultDoes)
{
    {
        clPlayerResult a;
        a.SetString("Clan", "x", true);
        clPlayerResult b; // starts with an empty value for every registered name
        EXPECT_EQ(b.m_results.size(), 1u);
        EXPECT_TRUE(b.m_results.begin()->second->m_empty);
        EXPECT_EQ(b.m_results.begin()->second->m_kind, clResult::String);
    }
    EXPECT_EQ(clPlayerResult::RegisteredFieldCount(), 0u);
    clPlayerResult fresh;
    EXPECT_TRUE(fresh.m_results.empty());
}

TEST(clPlayerResults, FieldMaskCountAndMaximum)
{
    clPlayerResults p;
    p.SetField(3, 10);
    p.SetField(3, 20);
    EXPECT_EQ(p.m_fieldsSet, 1);
    EXPECT_EQ(p.m_fieldMask, 1u << 3);
    EXPECT_EQ(p.m_maxFieldId, 3u);
    EXPECT_EQ(p.m_values[3], 20);
}

TEST(clMatchResults, TreeAndBackWithTheSignBit)
{
    clMatchResults match(77);
    match.SetPlayerField("Alice", 0, 5);
    match.SetPlayerField("Alice", 31, -1);
    match.SetPlayerField("AVeryLongPlayerName1", 2, 9);
    clDataList tree;
    ASSERT_EQ(match.ToDataList(&tree), &tree);
    EXPECT_EQ(Text(tree), "[\"77\" \"0\" [\"AVeryLongPlayer\" \"2\" \"1\" \"4\" [\"9\" ]]"
                          "[\"Alice\" \"31\" \"2\" \"-2147483647\" [\"5\" \"-1\" ]]]");
    EXPECT_EQ(match.m_players.count("AVeryLongPlayerName1"), 1u); // the key stays whole
    EXPECT_STREQ(match.m_players["AVeryLongPlayerName1"].m_name, "AVeryLongPlayer");

    clMatchResults back;
    ASSERT_TRUE(back.FromDataList(tree));
    EXPECT_EQ(back.m_matchId, 77u);
    ASSERT_EQ(back.m_players.count("Alice"), 1u);
    const clPlayerResults& alice = back.m_players["Alice"];
    EXPECT_EQ(alice.m_fieldMask, 0x80000001u);
    EXPECT_EQ(alice.m_values.at(0), 5);
    EXPECT_EQ(alice.m_values.at(31), -1);
    EXPECT_EQ(match.ToDataList(nullptr), nullptr);
}

TEST(clMatchResults, FromDataListEdgeCases)
{
    clDataList onlyHeader;
    const int32_t id = 4, state = 1;
    onlyHeader.AddNumber(id);
    onlyHeader.AddNumber(state);
    clMatchResults m;
    EXPECT_TRUE(m.FromDataList(onlyHeader));
    EXPECT_TRUE(m.m_players.empty());
    EXPECT_EQ(m.m_matchState, 1);

    clMatchResults twice(1);
    twice.SetPlayerField("Sam", 1, 10);
    clDataList tree;
    twice.ToDataList(&tree);
    clDataList first;
    tree.GetItem(first, 2);
    clMatchResults later(1);
    later.SetPlayerField("Sam", 1, 99);
    clDataList other;
    later.ToDataList(&other);
    clDataList second;
    other.GetItem(second, 2);
    tree.AddList(second);
    clMatchResults read;
    read.FromDataList(tree);
    ASSERT_EQ(read.m_players.size(), 1u);
    EXPECT_EQ(read.m_players["Sam"].m_values.at(1), 10); // the first stays
}
