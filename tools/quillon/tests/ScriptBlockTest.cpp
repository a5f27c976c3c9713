/*
 * Checks blocks and scripts directly on the model: their display texts, the order of responses,
 * and what removal takes along. A statement gets its row from SetDescription, which also fills its
 * bindings with the defaults, and then goes into a block by AddQuery or AddResponse. Bindings hold
 * plain ids, so formatting, counting and removal follow them into the block's queries and the
 * global tag, constant and literal tables. Those tables are shared by the process, and the
 * fixture's reset before each test is what lets a test expect ids from 0.
 */
#include <cstring>

#include "ScriptModel.h"

using namespace quillon;
using namespace quillon_test;

namespace {

// The start value tells a call that writes nothing from one that writes an empty text.
std::string Shown(const ScriptBlock& b, const Statement& s)
{
    std::string text = "untouched";
    b.FormatStatement(s, text);
    return text;
}

using ScriptBlockTest = ScriptFixture;

} // namespace

TEST_F(ScriptBlockTest, DisplayTexts)
{
    ScriptBlock b;
    int32_t soldier, id;
    GetTypeTables().FindTagType("Soldier", soldier);
    ASSERT_TRUE(GetTypeTables().AddTag(soldier, "Smith", id));
    int32_t half;
    ASSERT_TRUE(GetConstantTable().AddConstant(Constant{kConstantNumber, "Half", Bits(0.5f)}, half));

    ResponseStatement say, wait, move, none;
    say.SetDescription(0);
    wait.SetDescription(1);
    move.SetDescription(2);
    EXPECT_EQ(Shown(b, say), "Say \"<Uninitialized>\" (false)");
    EXPECT_EQ(Shown(b, wait), "Wait 0 seconds, then 100% done");
    // The unset tag shows as its parameter name in angle brackets, the enum as the text of its
    // default and the number, which has none, as 0.
    EXPECT_EQ(Shown(b, move), "Move <who> down at 0");
    EXPECT_EQ(Shown(b, none), "untouched") << "no description";
    EXPECT_FALSE(move.IsComplete());
    move.bindings[0].value = id;
    move.bindings[2] = {kBindConstant, half};
    EXPECT_EQ(Shown(b, move), "Move Smith down at 0.5");
    EXPECT_TRUE(move.IsComplete());
    GetConstantTable().RenameConstant(half, "Other");
    EXPECT_EQ(Shown(b, move), "Move Smith down at 0.5") << "a constant shows its value";
    wait.bindings[0].value = -3;
    EXPECT_EQ(Shown(b, wait), "Wait -3 seconds, then 100% done");

    // Two levels of queries: Wait (Add (Random) plus 2).
    QueryStatement random, add;
    random.SetDescription(0);
    const int32_t randomId = b.AddQuery(random);
    add.SetDescription(1);
    add.bindings[0] = {kBindQuery, randomId};
    add.bindings[1].value = 2;
    const int32_t addId = b.AddQuery(add);
    // Each query's text goes in parentheses where its id stands: "(Random number)" into "%0 plus
    // %1", and that result into Wait's %0. The ids mean something only in b, so the statement must
    // be formatted with the block that holds its queries.
    wait.bindings[0] = {kBindQuery, addId};
    EXPECT_EQ(Shown(b, wait), "Wait ((Random number) plus 2) seconds, then 100% done");

    QueryStatement halfOf;
    halfOf.SetDescription(2);
    // A binding is an integer word, so a float goes in as its bits and not as a converted number.
    halfOf.bindings[0].value = static_cast<int32_t>(Bits(1e7f));
    EXPECT_EQ(Shown(b, halfOf), "half of 1e+07") << "a placeholder at the very end";
}

TEST_F(ScriptBlockTest, MovesKeepOrderAndReturnTheNewAddress)
{
    ScriptBlock b;
    ResponseStatement r;
    r.SetDescription(1);
    r.bindings[0].value = 1;
    ResponseStatement* first = b.AddResponse(r);
    r.bindings[0].value = 2;
    ResponseStatement* second = b.AddResponse(r);
    // A move past either end changes nothing and returns the same address; a statement outside the
    // block returns null.
    EXPECT_EQ(b.MoveResponseUp(first), first);
    EXPECT_EQ(b.MoveResponseDown(second), second);
    ResponseStatement stranger;
    EXPECT_EQ(b.MoveResponseUp(&stranger), nullptr);
    // From here the test uses only the returned address, as the pointer taken before the move need
    // not name the same statement any more.
    ResponseStatement* moved = b.MoveResponseUp(second);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(b.FirstResponse(), moved);
    EXPECT_EQ(b.FirstResponse()->bindings[0].value, 2);
    EXPECT_EQ(b.NextResponse()->bindings[0].value, 1);
    EXPECT_EQ(b.NextResponse(), nullptr);
}

TEST_F(ScriptBlockTest, RemovingAResponseTakesItsQueryTreeAndLiterals)
{
    ScriptBlock b;
    QueryStatement random, add, other;
    random.SetDescription(0);
    const int32_t inner = b.AddQuery(random);
    add.SetDescription(1);
    add.bindings[0] = {kBindQuery, inner};
    const int32_t outer = b.AddQuery(add);
    other.SetDescription(0);
    const int32_t kept = b.AddQuery(other);

    ResponseStatement wait, say, waitToo;
    wait.SetDescription(1);
    wait.bindings[0] = {kBindQuery, outer};
    waitToo.SetDescription(1);
    waitToo.bindings[0] = {kBindQuery, kept};
    say.SetDescription(0);
    // SetDescription has already made a literal for the string parameter; this id is how the test
    // sees later whether removal released it.
    const int32_t text = say.bindings[0].value;
    ResponseStatement* w = b.AddResponse(wait);
    b.AddResponse(waitToo);
    ResponseStatement* s = b.AddResponse(say);
    // Removal goes from wait's binding to outer and from there to inner; kept hangs on waitToo
    // alone and is not reached.
    b.RemoveResponse(w);
    EXPECT_EQ(b.FindQuery(inner), nullptr);
    EXPECT_EQ(b.FindQuery(outer), nullptr);
    EXPECT_NE(b.FindQuery(kept), nullptr) << "another statement's query stays";
    ASSERT_TRUE(GetLiteralTable().GetText(text).has_value());
    b.RemoveResponse(s);
    EXPECT_FALSE(GetLiteralTable().GetText(text).has_value());
    EXPECT_EQ(b.AddQuery(random), kept + 1) << "query ids are not reused";
}

TEST_F(ScriptBlockTest, SummaryTextAndTheGroupedSummary)
{
    ScriptBlock empty;
    std::string text;
    empty.GetSummaryText(text);
    EXPECT_EQ(text, "Comment:\n   \nTrigger Event:\n   \nResponses:\n");

    Script& script = GetScript();
    std::ostringstream none;
    script.WriteSummary(none);
    EXPECT_EQ(none.str(), "");

    int32_t alpha, digit, fake;
    ASSERT_TRUE(GetTypeTables().AddTag(0, "Alpha", alpha));
    ASSERT_TRUE(GetTypeTables().AddTag(0, "1st", digit));
    ASSERT_TRUE(GetTypeTables().AddTag(0, "<Default>", fake));
    ScriptBlock b;
    b.trigger.SetDescription(0);
    ResponseStatement wait;
    wait.SetDescription(1);
    b.AddResponse(wait);
    b.AddResponse(wait);
    b.comment = "c";
    b.group = alpha;
    script.AddBlock(b);
    b.group = -1;
    b.comment = "d1";
    script.AddBlock(b);
    b.group = digit;
    b.comment = "one";
    script.AddBlock(b);
    b.group = fake;
    b.comment = "f";
    script.AddBlock(b);
    b.group = -1;
    // Added last, this block is still expected straight after "d1": blocks of one group are
    // gathered and keep their script order.
    b.comment = "d2";
    script.AddBlock(b);
    std::ostringstream out;
    script.WriteSummary(out);
    auto block = [](const std::string& group, const std::string& comment) {
        return "Group: " + group + "\nComment:\n   " + comment + "\nTrigger Event:\n   After 30 seconds\nResponses:\n" +
               "   Wait 0 seconds, then 100% done\n   Wait 0 seconds, then 100% done\n\n";
    };
    // Byte order: digits, then "<", then capitals; the tag named "<Default>"
    // and the default group each keep their heading.
    EXPECT_EQ(out.str(), block("1st", "one") + block("<Default>", "f") + block("<Default>", "d1") +
                             block("<Default>", "d2") + block("Alpha", "c"));
}

TEST_F(ScriptBlockTest, ReferenceCountsAndRemovalReleaseLiterals)
{
    int32_t unit, soldier, area, smith, yard;
    GetTypeTables().FindTagType("Unit", unit);
    GetTypeTables().FindTagType("Soldier", soldier);
    GetTypeTables().FindTagType("Area", area);
    ASSERT_TRUE(GetTypeTables().AddTag(soldier, "Smith", smith));
    ASSERT_TRUE(GetTypeTables().AddTag(area, "Yard", yard));
    ASSERT_EQ(smith, yard) << "two families, both from 0";
    int32_t group;
    ASSERT_TRUE(GetTypeTables().AddTag(0, "G", group));
    ScriptBlock b;
    b.group = group;
    b.trigger.SetDescription(1);
    b.trigger.bindings[0].value = smith;
    b.trigger.bindings[1].value = yard;
    EXPECT_EQ(b.CountTagRefs(unit, smith), 1) << "the Soldier tag counts for its family";
    EXPECT_EQ(b.CountTagRefs(area, yard), 1);
    EXPECT_EQ(b.CountTagRefs(0, group), 1) << "the block's own group";
    // Both slots hold the same number, as ids count from 0 in each family. The type decides which
    // one is meant, so only the Unit slot may change.
    b.ReplaceTag(unit, smith, 7);
    EXPECT_EQ(b.trigger.bindings[0].value, 7);
    EXPECT_EQ(b.trigger.bindings[1].value, yard) << "another family is left alone";

    ResponseStatement say;
    say.SetDescription(0);
    const int32_t text = say.bindings[0].value;
    b.AddResponse(say);
    ScriptBlock* stored = GetScript().AddBlock(b);
    // Every literal word equal to the id counts: the text's own binding, the
    // "where" tag id 0 and the false beside the text.
    ASSERT_EQ(text, 0);
    // The "who" slot would match too, but it was replaced with 7 above.
    EXPECT_EQ(GetScript().CountLiteralRefs(text), 3);
    // The literal goes although say and b still hold its id, so neither may be used for its text
    // afterwards.
    GetScript().RemoveBlock(stored);
    EXPECT_FALSE(GetLiteralTable().GetText(text).has_value());
    ScriptBlock stranger;
    GetScript().RemoveBlock(&stranger); // ignored
    EXPECT_EQ(GetScript().GetBlockCount(), 0);
}
