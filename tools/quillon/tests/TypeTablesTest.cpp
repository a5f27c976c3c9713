#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillon/TypeTables.h"

using namespace quillon;

namespace {

std::vector<std::string> FamilyNames(TypeTables& t, int32_t row)
{
    std::vector<std::string> names;
    std::string name;
    int32_t id;
    for (bool more = t.FirstFamilyTag(row, name, id); more; more = t.NextFamilyTag(name, id)) names.push_back(name);
    return names;
}

// A (root), B from A, C from A, D from B, each with one tag.
struct Family : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(t.AddTagType("A", -1));
        ASSERT_TRUE(t.FindTagType("A", a));
        ASSERT_TRUE(t.AddTagType("B", a));
        ASSERT_TRUE(t.FindTagType("B", b));
        ASSERT_TRUE(t.AddTagType("C", a));
        ASSERT_TRUE(t.FindTagType("C", c));
        ASSERT_TRUE(t.AddTagType("D", b));
        ASSERT_TRUE(t.FindTagType("D", d));
    }
    TypeTables t;
    int32_t a = -1, b = -1, c = -1, d = -1;
};

} // namespace

TEST(TypeTablesTest, AFreshTableHasOnlyGroup)
{
    TypeTables t;
    int32_t row = -1;
    EXPECT_TRUE(t.FindTagType("Group", row));
    EXPECT_EQ(row, 0);
    std::string name;
    EXPECT_FALSE(t.GetTagTypeName(1, name));
    EXPECT_FALSE(t.FindEnumType("Group", row));
    EXPECT_FALSE(t.AddEnumType("Group", row)) << "Group is a type name already";
}

TEST_F(Family, LinksRootsAndSiblingsAndWalksInPreOrder)
{
    EXPECT_EQ(t.GetTagType(c)->root, a);
    EXPECT_EQ(t.GetTagType(d)->root, a) << "straight to the top, not to B";
    EXPECT_EQ(t.GetTagType(a)->firstDerived, c);
    EXPECT_EQ(t.GetTagType(c)->nextSibling, b);
    int32_t id;
    ASSERT_TRUE(t.AddTag(a, "a1", id));
    ASSERT_TRUE(t.AddTag(b, "b1", id));
    ASSERT_TRUE(t.AddTag(c, "c1", id));
    ASSERT_TRUE(t.AddTag(d, "d1", id));
    ASSERT_TRUE(t.AddTag(a, "a2", id));
    EXPECT_EQ(FamilyNames(t, a), (std::vector<std::string>{"a1", "a2", "b1", "d1", "c1"}));
    EXPECT_EQ(FamilyNames(t, b), (std::vector<std::string>{"b1", "d1"}));
    EXPECT_TRUE(t.IsTagTypeDerived(a, d));
    EXPECT_TRUE(t.IsTagTypeDerived(d, d));
    EXPECT_FALSE(t.IsTagTypeDerived(c, d));
    EXPECT_FALSE(t.IsTagTypeDerived(d, a));
}

TEST_F(Family, NamesAndIdsAreTheFamilys)
{
    int32_t x, y;
    ASSERT_TRUE(t.AddTag(b, "x", x));
    EXPECT_FALSE(t.AddTag(c, "x", y)) << "same family";
    ASSERT_TRUE(t.AddTag(c, "y", y));
    EXPECT_EQ(y, x + 1) << "both draw from A's counter";
    int32_t other;
    ASSERT_TRUE(t.AddTagType("Other", -1));
    ASSERT_TRUE(t.FindTagType("Other", other));
    int32_t z;
    EXPECT_TRUE(t.AddTag(other, "x", z)) << "another family";
    EXPECT_EQ(z, 0);

    std::string name;
    EXPECT_TRUE(t.GetTagName(a, y, name));
    EXPECT_EQ(name, "y");
    EXPECT_FALSE(t.GetTagName(d, x, name)) << "D does not see B's tags";
    EXPECT_TRUE(t.IsTagIdUsed(d, x)) << "but the family does";
    int32_t found;
    EXPECT_TRUE(t.FindTagInFamily(d, "y", found));
    EXPECT_EQ(found, y);
    EXPECT_FALSE(t.FindTag(d, "y", found));
}

TEST_F(Family, IdsGivenRaiseTheCounterAndDeletionsLookDownward)
{
    ASSERT_TRUE(t.AddTagWithId(d, "ten", 10));
    EXPECT_FALSE(t.AddTagWithId(c, "again", 10)) << "the id is the family's";
    EXPECT_FALSE(t.AddTagWithId(c, "ten", 11));
    int32_t id;
    ASSERT_TRUE(t.AddTag(c, "next", id));
    EXPECT_EQ(id, 11);
    EXPECT_TRUE(t.DeleteTag(a, 10)) << "found in D through A";
    EXPECT_FALSE(t.IsTagIdUsed(a, 10));
    EXPECT_FALSE(t.DeleteTag(d, 11)) << "C's tag is not under D";
}

// Tag ids are signed: any id but -1 (no tag) and the top one is taken, and
// one below the counter leaves it where it was.
TEST_F(Family, NegativeIdsButNotTheNoTagWord)
{
    struct Row {
        int32_t id;
        bool taken;
    } rows[] = {{-5, true}, {INT32_MIN, true}, {-2, true}, {-1, false}, {INT32_MAX, false}, {0, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(t.AddTagWithId(b, "tag" + std::to_string(r.id), r.id), r.taken);
        EXPECT_EQ(t.IsTagIdUsed(a, r.id), r.taken);
    }
    EXPECT_FALSE(t.AddTagWithId(c, "again", -5)) << "the id is the family's";
    int32_t id;
    ASSERT_TRUE(t.AddTag(c, "next", id));
    EXPECT_EQ(id, 1) << "the counter is above 0 only";
    std::string name;
    ASSERT_TRUE(t.GetTagName(a, INT32_MIN, name));
    EXPECT_EQ(name, "tag-2147483648");
}

TEST_F(Family, RenamesBindingAndClearing)
{
    int32_t one, two;
    ASSERT_TRUE(t.AddTag(b, "one", one));
    ASSERT_TRUE(t.AddTag(c, "two", two));
    EXPECT_TRUE(t.RenameTag(b, one, "one"));
    EXPECT_FALSE(t.RenameTag(b, one, "two"));
    EXPECT_TRUE(t.RenameTag(b, one, "uno"));
    EXPECT_FALSE(t.SetTagBound(a, one)) << "exactly the tag's type";
    EXPECT_TRUE(t.SetTagBound(b, one));
    EXPECT_TRUE(t.IsTagBound(b, one));

    std::string name;
    int32_t id;
    ASSERT_TRUE(t.FirstBoundTag(b, name, id));
    EXPECT_EQ(name, "uno");
    EXPECT_FALSE(t.NextBoundTag(name, id));
    EXPECT_FALSE(t.FirstUnboundTag(b, name, id));

    t.ClearUnboundTags();
    EXPECT_TRUE(t.IsTagIdUsed(a, one));
    EXPECT_FALSE(t.IsTagIdUsed(a, two));
    ASSERT_TRUE(t.AddTag(c, "three", id));
    EXPECT_EQ(id, 2) << "the counters go on";
    t.ClearTags();
    ASSERT_TRUE(t.AddTag(d, "first", id));
    EXPECT_EQ(id, 0) << "the counters start again";
}

TEST(TypeTablesTest, EnumAndTagNamesShareOneSpace)
{
    TypeTables t;
    int32_t row;
    ASSERT_TRUE(t.AddEnumType("Colour", row));
    EXPECT_FALSE(t.AddTagType("Colour", -1));
    ASSERT_TRUE(t.AddTagType("Unit", -1));
    EXPECT_FALSE(t.AddEnumType("Unit", row));
    ASSERT_TRUE(t.AddEnumValue(0, "dark red"));
    EXPECT_FALSE(t.AddEnumValue(0, "dark red"));
    ASSERT_TRUE(t.AddEnumValue(0, "blue"));
    int32_t index;
    EXPECT_TRUE(t.FindEnumValue(0, "blue", index));
    EXPECT_EQ(index, 1);
    std::string name;
    EXPECT_FALSE(t.GetEnumValueName(0, 2, name));
    EXPECT_FALSE(t.GetEnumValueName(0, -1, name));
    EXPECT_FALSE(t.GetEnumValueName(1, 0, name));
}

TEST(TypeTablesTest, AWalkStartedEndsTheOneBefore)
{
    TypeTables t;
    int32_t id;
    ASSERT_TRUE(t.AddTag(0, "g1", id));
    ASSERT_TRUE(t.AddTag(0, "g2", id));
    std::string name;
    ASSERT_TRUE(t.FirstTag(0, name, id));
    ASSERT_TRUE(t.FirstFamilyTag(0, name, id));
    EXPECT_FALSE(t.NextTag(name, id)) << "the single-type walk was ended";
    EXPECT_TRUE(t.NextFamilyTag(name, id));
    EXPECT_EQ(name, "g2");
    // A tag deleted during a walk does not strand it.
    ASSERT_TRUE(t.FirstTag(0, name, id));
    ASSERT_TRUE(t.DeleteTag(0, 1));
    EXPECT_FALSE(t.NextTag(name, id));
}
