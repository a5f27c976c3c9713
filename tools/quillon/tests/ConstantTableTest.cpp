/*
 * Exercises the constant table directly, without a script or dialog: unique names, ids, walks by
 * type and by id, and values as text. Each test builds its own table, but string constants refer
 * by id to the shared literal table, so a test must remove any literal it leaves there.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "quillon/ConstantTable.h"
#include "quillon/LiteralTable.h"

using namespace quillon;

namespace {

Constant Int(const char* name, int32_t v) { return Constant{kConstantInteger, name, uint32_t(v)}; }

} // namespace

TEST(ConstantTableTest, ADuplicateNameUsesUpNoId)
{
    ConstantTable t;
    int32_t a, b, c;
    ASSERT_TRUE(t.AddConstant(Int("Max", 1), a));
    EXPECT_FALSE(t.AddConstant(Int("Max", 2), b));
    ASSERT_TRUE(t.AddConstant(Int("max", 3), c)) << "names differ in case";
    EXPECT_EQ(c, a + 1);
    EXPECT_TRUE(t.RenameConstant(a, "Max")) << "its own name";
    EXPECT_FALSE(t.RenameConstant(a, "max"));
    t.DeleteConstant(c);
    int32_t d;
    ASSERT_TRUE(t.AddConstant(Int("Other", 4), d));
    // The refused "Max" used no id and the deleted "max" gives none back, so an old id cannot come
    // to mean another constant.
    EXPECT_EQ(d, c + 1) << "a deleted id is not reused";
    int32_t id;
    EXPECT_EQ(t.FirstConstantOfType(kConstantNumber, id), nullptr);
    ASSERT_NE(t.FirstConstantOfType(kConstantInteger, id), nullptr);
    EXPECT_EQ(id, a);
    // The table remembers the type given to the First call; Next only writes the id it found.
    ASSERT_NE(t.NextConstantOfType(id), nullptr);
    EXPECT_EQ(id, d);
    EXPECT_EQ(t.NextConstantOfType(id), nullptr);
    EXPECT_EQ(t.FirstConstantId(), a);
    EXPECT_EQ(t.NextConstantId(), d);
    EXPECT_EQ(t.NextConstantId(), -1);
}

TEST(ConstantTableTest, AStringConstantOwnsItsLiteral)
{
    LiteralTable& literals = GetLiteralTable();
    ConstantTable t;
    const int32_t text = literals.Add("hello");
    int32_t s;
    ASSERT_TRUE(t.AddConstant(Constant{kConstantString, "Greeting", uint32_t(text)}, s));
    EXPECT_EQ(ConstantTable::FormatValue(*t.FindConstant(s)), "hello");
    t.DeleteConstant(s);
    EXPECT_FALSE(literals.GetText(text).has_value());

    const int32_t kept = literals.Add("stays");
    ASSERT_TRUE(t.AddConstant(Constant{kConstantString, "Kept", uint32_t(kept)}, s));
    t.Clear();
    EXPECT_TRUE(literals.GetText(kept).has_value()) << "Clear leaves the literal table alone";
    literals.Remove(kept);
    int32_t first;
    ASSERT_TRUE(t.AddConstant(Int("Again", 0), first));
    // Clear starts the ids again at 0, unlike deleting.
    EXPECT_EQ(first, 0);
}

TEST(ConstantTableTest, ValuesShowInTheCLocale)
{
    struct Row {
        Constant c;
        const char* shown;
    } rows[] = {
        {Int("a", -12), "-12"},
        {Constant{kConstantNumber, "b", 0}, "0"},
    };
    float f = 2.5f;
    // The value field holds the float's bits, so they are copied; converting 2.5 to an integer
    // would store 2.
    std::memcpy(&rows[1].c.value, &f, 4);
    rows[1].shown = "2.5";
    for (const Row& r : rows) EXPECT_EQ(ConstantTable::FormatValue(r.c), r.shown);
    f = 1e-7f;
    Constant tiny{kConstantNumber, "c", 0};
    std::memcpy(&tiny.value, &f, 4);
    EXPECT_EQ(ConstantTable::FormatValue(tiny), "1e-07");
}
