/*
 * Checks a table of texts keyed by signed ids, through its edits, its walks and its binary
 * section. Ids are handed out one above the highest so far and are not reused after a removal;
 * only Clear starts them at 0 again. Load adds a section's entries to those already present, and
 * Save writes them in ascending id order. Damage is reported through the stream's state, so the
 * tests look at the stream as well as at the table.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "StreamBytes.h"
#include "quillon/LiteralTable.h"

using namespace quillon;

using quillon_test::Word;

TEST(LiteralTableTest, IdsOnlyGrowUntilClear)
{
    LiteralTable t;
    EXPECT_EQ(t.Add("a"), 0);
    EXPECT_EQ(t.Add("b"), 1);
    EXPECT_EQ(t.Add(""), 2);
    EXPECT_TRUE(t.Remove(1));
    EXPECT_FALSE(t.Remove(1));
    // Id 1 is free again but is not handed out: the next id is 3, so an id kept elsewhere cannot
    // come to mean another text.
    EXPECT_EQ(t.Add("c"), 3);
    ASSERT_TRUE(t.GetText(2).has_value()) << "an empty text is a text";
    EXPECT_EQ(*t.GetText(2), "");
    EXPECT_FALSE(t.GetText(1).has_value());
    EXPECT_FALSE(t.SetText(1, "x"));
    t.Clear();
    EXPECT_EQ(t.Add("d"), 0);
}

TEST(LiteralTableTest, TheSectionIsCountThenIdLengthAndBytes)
{
    // Ids 5 and 9; id 2 is present already and keeps its text.
    const std::string bytes = Word(3) + Word(2) + Word(3) + "new" + Word(5) + Word(2) + "hi" + Word(9) + Word(0);
    LiteralTable t;
    t.Add("zero");
    t.Add("one");
    t.Add("two");
    std::istringstream in(bytes);
    EXPECT_TRUE(t.Load(in));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(*t.GetText(2), "two");
    EXPECT_EQ(*t.GetText(5), "hi");
    EXPECT_EQ(*t.GetText(9), "");
    // The highest id loaded was 9, so the next is 10; the gaps at 3, 4 and 6 to 8 stay unused.
    EXPECT_EQ(t.Add("next"), 10);

    std::ostringstream out;
    LiteralTable small;
    small.Add("ab");
    small.Add("");
    small.Save(out, true);
    EXPECT_EQ(out.str(), Word(2) + Word(0) + Word(2) + "ab" + Word(1) + Word(0));
    std::ostringstream bare;
    small.Save(bare, false);
    // Without texts each entry still has its length, written as 0, so Load reads both forms the
    // same way.
    EXPECT_EQ(bare.str(), Word(2) + Word(0) + Word(0) + Word(1) + Word(0));
    LiteralTable loaded;
    std::istringstream back(bare.str());
    loaded.Load(back);
    EXPECT_EQ(*loaded.GetText(0), "") << "the ids travel without their texts";
    EXPECT_EQ(loaded.GetCount(), 2);
}

TEST(LiteralTableTest, TheWalksAreIndependent)
{
    LiteralTable t;
    t.Add("a");
    t.Add("b");
    t.Add("c");
    t.Add("d");
    t.Remove(1);
    t.Remove(2);
    // The removed ids 1 and 2 leave a gap that every walk has to step over.
    t.Add("e"); // ids 0, 3, 4
    EXPECT_EQ(*t.FirstText(), "a");
    EXPECT_TRUE(t.SetFirstText("A"));
    EXPECT_EQ(*t.NextText(), "d") << "the write walk did not move the read walk";
    EXPECT_TRUE(t.SetNextText("D"));
    EXPECT_TRUE(t.SetNextText("E"));
    EXPECT_FALSE(t.SetNextText("F"));
    EXPECT_FALSE(t.SetNextText("F")) << "ended until started again";
    EXPECT_EQ(t.FirstId(), 0);
    EXPECT_EQ(t.NextId(), 3);
    EXPECT_EQ(*t.GetText(3), "D");
    EXPECT_EQ(t.NextId(), 4);
    EXPECT_EQ(t.NextId(), -1);
    EXPECT_EQ(t.NextId(), -1);
    LiteralTable fresh;
    EXPECT_EQ(fresh.NextId(), -1) << "no walk before its first operation";
    EXPECT_FALSE(fresh.FirstText().has_value());
}

// Ids are signed: entries below 0 are stored like any other and leave the
// next id alone, since it is above them already.
TEST(LiteralTableTest, NegativeIdsAreStored)
{
    // As signed numbers the ids are INT32_MIN, -7, -1 and 3, already ascending, which lets the
    // saved bytes be compared with this input.
    const std::string bytes = Word(4) + Word(0x80000000) + Word(3) + "low" + Word(0xFFFFFFF9) + Word(5) + "seven" +
                              Word(0xFFFFFFFF) + Word(0) + Word(3) + Word(1) + "x";
    LiteralTable t;
    std::istringstream in(bytes);
    EXPECT_TRUE(t.Load(in));
    EXPECT_TRUE(in.good()) << "the whole section is read";
    EXPECT_EQ(t.GetCount(), 4);
    EXPECT_EQ(*t.GetText(INT32_MIN), "low");
    EXPECT_EQ(*t.GetText(-7), "seven");
    EXPECT_EQ(*t.GetText(-1), "");
    EXPECT_EQ(*t.GetText(3), "x") << "the entry after the negative ones";
    EXPECT_EQ(t.Add("next"), 4);
    std::ostringstream out;
    // Takes out the entry added above, so that the table again holds just what was loaded.
    t.Remove(4);
    t.Save(out, true);
    EXPECT_EQ(out.str(), bytes) << "written back in ascending signed order";
}

// A section from a damaged file: the reader stops, fails the stream and
// reserves nothing for a length it has not read.
TEST(LiteralTableTest, ADamagedSectionStopsTheStream)
{
    struct Row {
        const char* what;
        std::string bytes;
        // Entries read completely before the damage remain in the table: in the last row id 4 is
        // kept and id 7, which has no length, is not.
        int32_t kept;
    } rows[] = {
        {"negative count", Word(0xFFFFFFFF), 0},
        {"a length beyond the rest", Word(1) + Word(0) + Word(0xFFFFFFF0) + "abc", 0},
        {"the top id", Word(1) + Word(0x7FFFFFFF) + Word(0), 0},
        {"a second entry cut short", Word(2) + Word(4) + Word(1) + "x" + Word(7), 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        LiteralTable t;
        std::istringstream in(r.bytes);
        // Load returns true even here, so its result alone does not tell a caller that the section
        // was damaged.
        EXPECT_TRUE(t.Load(in));
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(t.GetCount(), r.kept);
    }
    // Every cut of a good section leaves a failed stream, never a crash.
    const std::string good = Word(2) + Word(0) + Word(3) + "abc" + Word(1) + Word(1) + "z";
    // Stops one byte short of the whole section, where only the final "z" is missing.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        LiteralTable t;
        std::istringstream in(good.substr(0, cut));
        t.Load(in);
        EXPECT_TRUE(in.fail()) << cut;
    }
}
