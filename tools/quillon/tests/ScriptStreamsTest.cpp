// The script's stream forms as bytes: fixtures built field by field beside
// round trips, the exchange form's filter and merge, the compiled postfix
// list, and what the readers refuse.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "CorvaneBuildPaths.h"

#include "ScriptModel.h"
#include "quillon/IQuillon.h"

using namespace quillon;
using namespace quillon_test;

namespace {

using ScriptStreamsTest = ScriptFixture;

// Looks the row up by the type's name, so a test need not know the order of the type tables. The
// result of FindTagType is dropped here and row starts at -1, the same word the streams use for
// "none".
int32_t Row(const char* tagType)
{
    int32_t row = -1;
    GetTypeTables().FindTagType(tagType, row);
    return row;
}

// Writes the whole model in the editor form. A failed Save is recorded through EXPECT, which does
// not stop the test, so the caller still gets whatever bytes were written and its own comparison
// runs as well.
std::string Saved()
{
    std::ostringstream out;
    EXPECT_TRUE(GetScript().Save(out));
    return out.str();
}

// Hands back Load's verdict instead of asserting it, because half of the callers want a refusal.
// It clears nothing beforehand, so a test that needs an empty model must reset it first. Bytes
// left over after a successful read are not looked at either.
bool LoadBytes(const std::string& bytes)
{
    std::istringstream in(bytes);
    return GetScript().Load(in);
}

// A Wait response block in the default group: trigger Timer 2.5 s, comment.
std::string WaitBlock(uint32_t seconds, const std::string& comment)
{
    // Number values travel as the bit pattern of a float inside a 32-bit word. memcpy takes the
    // pattern over unchanged, where a cast would convert the value: 2.5f gives 0x40200000, a cast
    // would give 2.
    float f = 2.5f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // In order: group -1, trigger row 0, binding kind 0 (literal) with the float's bits, one
    // response, its row 1, kind 0 with the seconds, no queries, then the comment. That is nine
    // words, 36 bytes, before the comment, and each parameter takes two words, a kind and a value.
    return Word(0xFFFFFFFF) + Word(0) + Word(0) + Word(bits) + Word(1) + Word(1) + Word(0) + Word(seconds) +
           Word(0) + Text(comment);
}

} // namespace

TEST_F(ScriptStreamsTest, AnEmptyModelIsTwelveBytes)
{
    // The three words are the constant count, the -1 that ends the tag section, and the block
    // count. The tag section has no total in front, so its end marker is written even when there
    // are no tags.
    EXPECT_EQ(Saved(), Word(0) + Word(0xFFFFFFFF) + Word(0));
    EXPECT_TRUE(LoadBytes(Word(0) + Word(0xFFFFFFFF) + Word(0)));
}

TEST_F(ScriptStreamsTest, TheEditorFormFieldByField)
{
    // A constant, a bound tag, and one block: group -1; trigger row 0 with one
    // literal; one response (Wait, row 1) with a literal 4; no queries.
    const std::string bytes = Word(1) + Word(0) + Word(kConstantInteger) + Text("Max") + Word(9) +  // constants
                              Word(1) + Text("Soldier") + Word(3) + Text("Smith") + std::string(1, '\1') +
                              Word(0xFFFFFFFF) +                                                       // tags
                              Word(1) + WaitBlock(4, "note");
    ASSERT_TRUE(LoadBytes(bytes));
    EXPECT_TRUE(GetTypeTables().IsTagBound(Row("Soldier"), 3));
    ScriptBlock* b = GetScript().FirstBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->comment, "note");
    ASSERT_EQ(b->responses.size(), 1u);
    EXPECT_EQ(b->responses.front().bindings[0].value, 4);
    // This comparison has to come before the AddTag below, since Save writes every tag and "Next"
    // would change the bytes.
    EXPECT_EQ(Saved(), bytes) << "written back byte for byte";
    int32_t id;
    ASSERT_TRUE(GetTypeTables().AddTag(Row("Soldier"), "Next", id));
    EXPECT_EQ(id, 4) << "the counter continues above the ids read";
}

// Builds one block that uses all three binding kinds, saves it, empties the tables the stream
// carries, and loads it again. Comparing the second save with the first covers the ids and the
// order; the formatted sentence at the end shows that the ids still lead to the right query and
// tag.
TEST_F(ScriptStreamsTest, EveryBindingKindRoundTrips)
{
    int32_t area = Row("Area"), yard;
    ASSERT_TRUE(GetTypeTables().AddTag(area, "Yard", yard));
    int32_t count;
    ASSERT_TRUE(GetConstantTable().AddConstant(Constant{kConstantInteger, "Count", 3}, count));
    ScriptBlock b;
    b.comment = "all kinds";
    b.trigger.SetDescription(0);
    QueryStatement nearest, add;
    nearest.SetDescription(3);
    nearest.bindings[0].value = yard;
    add.SetDescription(1);
    add.bindings[0] = {kBindConstant, count};
    ResponseStatement move, wait, say;
    move.SetDescription(2);
    // AddQuery returns the id that the binding then stores as its value. Each query is bound
    // exactly once, because the reader refuses a query that two bindings name and one that none
    // names.
    move.bindings[0] = {kBindQuery, b.AddQuery(nearest)};
    wait.SetDescription(1);
    wait.bindings[0] = {kBindQuery, b.AddQuery(add)};
    say.SetDescription(0);
    b.AddResponse(move);
    b.AddResponse(wait);
    b.AddResponse(say);
    GetScript().AddBlock(b);
    const std::string bytes = Saved();
    // The literal texts travel in the compiled form; the host reads that
    // first, so a reset keeps them here.
    GetScript().Clear();
    // The constants and tags must go too. If they stayed, a reader that lost either section could
    // still resolve the ids from what the tables held before.
    GetConstantTable().Clear();
    GetTypeTables().ClearTags();
    ASSERT_TRUE(LoadBytes(bytes));
    EXPECT_EQ(Saved(), bytes);
    std::string text;
    ScriptBlock* back = GetScript().FirstBlock();
    ASSERT_NE(back, nullptr);
    back->FormatStatement(back->responses.front(), text);
    // "Yard" can only come from the tags just read. "down" and 0 are the values the other two
    // parameters got from SetDescription, since the test sets only the first one.
    EXPECT_EQ(text, "Move (nearest to Yard) down at 0");
}

// Soldier has one bound tag in use and one not, and Area has a bound tag that nothing names beside
// an unbound one. After the filter each type has one tag left, so the counts in the stream must be
// those of the tags written and not those in the tables.
TEST_F(ScriptStreamsTest, ExportLeavesOutUnusedBoundTags)
{
    int32_t soldier = Row("Soldier"), area = Row("Area"), used, unused, loose;
    ASSERT_TRUE(GetTypeTables().AddTag(soldier, "Used", used));
    ASSERT_TRUE(GetTypeTables().AddTag(soldier, "Unused", unused));
    ASSERT_TRUE(GetTypeTables().AddTag(area, "Bound", loose));
    GetTypeTables().SetTagBound(soldier, used);
    GetTypeTables().SetTagBound(soldier, unused);
    GetTypeTables().SetTagBound(area, loose);
    int32_t plain;
    ASSERT_TRUE(GetTypeTables().AddTag(area, "Plain", plain));
    // Bound and then released, so the tag is exported with a 0 in its last byte, while "Used"
    // keeps a 1.
    GetTypeTables().SetTagBound(area, plain);
    GetTypeTables().ClearTagBound(area, plain);
    ScriptBlock b;
    b.trigger.SetDescription(1);
    b.trigger.bindings[0].value = used;
    b.trigger.bindings[1].value = plain;
    GetScript().AddBlock(b);
    std::ostringstream out;
    ASSERT_TRUE(GetScript().Export(out));
    const std::string tags = Word(1) + Text("Soldier") + Word(used) + Text("Used") + std::string(1, '\1') + Word(1) +
                             Text("Area") + Word(plain) + Text("Plain") + std::string(1, '\0') + Word(0xFFFFFFFF);
    // The first four bytes are the constant count, 0 here, so the tag section starts at offset 4.
    // Only its length is compared; the block that follows is not part of this check.
    EXPECT_EQ(out.str().substr(4, tags.size()), tags);
    EXPECT_NE(Saved().find("Unused"), std::string::npos) << "Save writes every tag";
}

TEST_F(ScriptStreamsTest, ImportMergesTagsAndRemapsOnce)
{
    const int32_t soldier = Row("Soldier");
    // The level holds Smith (id 0, bound) and Jones (id 1, unbound).
    int32_t smith, jones;
    ASSERT_TRUE(GetTypeTables().AddTag(soldier, "Smith", smith));
    ASSERT_TRUE(GetTypeTables().AddTag(soldier, "Jones", jones));
    GetTypeTables().SetTagBound(soldier, smith);
    // The stream's tags: Smith bound as 5 meets the level's (5 -> 0); Jones
    // unbound as 0 becomes "Jones'" under a new id (0 -> 2); "Jones'" as 2
    // then becomes "Jones''" (2 -> 3). Its blocks' Enter triggers name 5, 0
    // and 2: a reference read as 0 ends on 2, not on 3.
    auto enter = [](uint32_t who) {
        // Group -1, trigger row 1 (Enter), a literal tag for who, a literal -1 (no tag) for where,
        // no responses, no queries and an empty comment. Only who differs between the three
        // blocks, so each block shows what became of one id.
        return Word(0xFFFFFFFF) + Word(1) + Word(0) + Word(who) + Word(0) + Word(0xFFFFFFFF) + Word(0) + Word(0) +
               Text("");
    };
    const std::string stream = Word(0) + Word(3) + Text("Soldier") + Word(5) + Text("Smith") + std::string(1, '\1') +
                               Word(0) + Text("Jones") + std::string(1, '\0') + Word(2) + Text("Jones'") +
                               std::string(1, '\0') + Word(0xFFFFFFFF) + Word(3) + enter(5) + enter(0) + enter(2);
    std::istringstream in(stream);
    ASSERT_TRUE(GetScript().Import(in));
    int32_t found;
    ASSERT_TRUE(GetTypeTables().FindTag(soldier, "Jones'", found));
    EXPECT_EQ(found, 2);
    ASSERT_TRUE(GetTypeTables().FindTag(soldier, "Jones''", found)) << "two apostrophes: one was taken";
    EXPECT_EQ(found, 3);
    EXPECT_FALSE(GetTypeTables().IsTagBound(soldier, 2)) << "imported tags are unbound";
    // One entry for each tag whose id changed: 5 to 0, 0 to 2 and 2 to 3. New ids start at 2
    // because the level already holds 0 and 1.
    ASSERT_EQ(GetScript().GetRemaps().size(), 3u);
    std::vector<int32_t> who;
    for (ScriptBlock* b = GetScript().FirstBlock(); b; b = GetScript().NextBlock())
        who.push_back(b->trigger.bindings[0].value);
    // The old and new ids overlap, so each reference may be mapped only once. Applying the three
    // entries one after another to the same value would take 5 to 0, then to 2, then to 3, and all
    // three blocks would name tag 3.
    EXPECT_EQ(who, (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(ScriptStreamsTest, TheCompiledFormIsPostfix)
{
    // An entry no binding uses, at an id no value word of the script equals
    // (every literal word counts as a use, whatever its type).
    {
        // A literal section of its own: one entry, id 1000, and its text. Loading it this way lets
        // the test choose the id, which Add would not allow.
        std::istringstream orphanSection(Word(1) + Word(1000) + Text("nobody's"));
        GetLiteralTable().Load(orphanSection);
    }
    const int32_t orphan = 1000;
    int32_t half;
    float f = 0.5f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    ASSERT_TRUE(GetConstantTable().AddConstant(Constant{kConstantNumber, "Half", bits}, half));
    ScriptBlock b;
    b.group = -1;
    b.trigger.SetDescription(0);
    QueryStatement halfOf;
    halfOf.SetDescription(2);
    // The constant does not appear as such in the compiled form. Its value is written in place, so
    // the expected bytes hold the bits of 0.5 as a plain number entry.
    halfOf.bindings[0] = {kBindConstant, half};
    ResponseStatement move;
    move.SetDescription(2);
    move.bindings[2] = {kBindQuery, b.AddQuery(halfOf)};
    ConditionStatement alive;
    alive.SetDescription(0);
    b.AddCondition(alive);
    b.AddResponse(move);
    ResponseStatement say;
    say.SetDescription(0);
    // SetDescription makes a literal entry for a String parameter and puts its id in the binding.
    // The id is kept here because the expected bytes and the later table lookups need it.
    const int32_t text = say.bindings[0].value;
    b.AddResponse(say);
    GetScript().AddBlock(b);
    ScriptBlock empty;
    GetScript().AddBlock(empty);

    std::ostringstream out;
    ASSERT_TRUE(GetScript().WriteCompiled(out, true));
    // The pruning acts on the live table, not just on the output: after WriteCompiled the orphan
    // is gone from GetLiteralTable itself.
    EXPECT_FALSE(GetLiteralTable().GetText(orphan).has_value()) << "unused literals are pruned";
    uint32_t thirty;
    f = 30.0f;
    std::memcpy(&thirty, &f, 4);
    // Each entry is a pair of words, a code and a value, and a statement's arguments stand before
    // the statement that takes them. The count of 10 is 2 for Alive (tag, condition), 5 for Move
    // (tag, direction, number, query, response) and 3 for Say (text, boolean, response). Half's
    // argument precedes Half, and Half precedes Move, so a reader can work with a stack.
    const std::string expected =
        Word(1) + Word(uint32_t(text)) + Text("<Uninitialized>") + Word(2) +   // literals, block count
        Word(0xFFFFFFFF) + Word(0) + Word(thirty) + Word(10) +                  // group, Timer, 30 s, 10 entries
        Word(2) + Word(0xFFFFFFFF) + Word(5) + Word(0) +                        // Alive(<who>), condition 0
        Word(2) + Word(0xFFFFFFFF) + Word(2) + Word(1) + Word(3) + Word(bits) + Word(7) + Word(2) +
        Word(6) + Word(2) +                                                     // Move(.., .., Half(0.5)), response 2
        Word(4) + Word(uint32_t(text)) + Word(1) + Word(0) + Word(6) + Word(0) + // Say(text, false), response 0
        Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(0);                          // the empty block: E = 0
    EXPECT_EQ(out.str(), expected);

    std::ostringstream bare;
    ASSERT_TRUE(GetScript().WriteCompiled(bare, false));
    // Emptied so that the entry found below must come from the stream. Without this the old text
    // would still be there and would hide what the short form leaves out.
    GetLiteralTable().Clear();
    std::istringstream in(bare.str());
    ASSERT_TRUE(GetScript().ReadCompiled(in));
    ASSERT_TRUE(GetLiteralTable().GetText(text).has_value());
    EXPECT_EQ(*GetLiteralTable().GetText(text), "") << "the ids without their texts";
    // Each strict prefix must be refused, including the one that lacks only the last byte. The
    // loop stops before the full length, which would be a good stream. The index in the message
    // tells where a wrongly accepted cut lies.
    for (size_t cut = 0; cut < expected.size(); ++cut) {
        std::istringstream part(expected.substr(0, cut));
        EXPECT_FALSE(GetScript().ReadCompiled(part)) << cut;
    }
}

TEST_F(ScriptStreamsTest, WhatTheReadersRefuse)
{
    int32_t max;
    // The rows below have no constants of their own, and the loop clears only the script and the
    // tags. The row "a constant of another type" binds constant 0 to Say's String parameter, and
    // Max is there as an Integer to clash with it.
    ASSERT_TRUE(GetConstantTable().AddConstant(Constant{kConstantInteger, "Max", 1}, max));
    // No constants and no tags, so the next word a row adds is its block count. The rows that test
    // the tag section cannot use this and build their start themselves.
    const std::string head = Word(0) + Word(0xFFFFFFFF);
    // Inside this test the name hides the Row function above, so a type's row cannot be looked up
    // by that call here. Each stream should break only the rule it names. The top tag id, for
    // example, is otherwise well formed, but the counter continues above the ids read and no
    // int32_t lies above 0x7FFFFFFF.
    struct Row {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"an unknown tag type", Word(0) + Word(1) + Text("Tank") + Word(0) + Text("T") + std::string(1, '\0') +
                                    Word(0xFFFFFFFF) + Word(0)},
        {"a tag count below -1", Word(0) + Word(0xFFFFFFFE) + Text("Area") + Word(0xFFFFFFFF) + Word(0)},
        {"a tag id of -1, the word for no tag", Word(0) + Word(1) + Text("Area") + Word(0xFFFFFFFF) + Text("A") +
                                                    std::string(1, '\0') + Word(0xFFFFFFFF) + Word(0)},
        {"the top tag id", Word(0) + Word(1) + Text("Area") + Word(0x7FFFFFFF) + Text("A") + std::string(1, '\0') +
                               Word(0xFFFFFFFF) + Word(0)},
        {"a clashing tag", Word(0) + Word(2) + Text("Area") + Word(0) + Text("A") + std::string(1, '\0') + Word(1) +
                               Text("A") + std::string(1, '\0') + Word(0xFFFFFFFF) + Word(0)},
        {"a negative block count", head + Word(0xFFFFFFFE)},
        {"a trigger row without a description", head + Word(1) + Word(0xFFFFFFFF) + Word(9)},
        {"a response row without a description", head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(1) +
                                                     Word(7)},
        {"a binding kind of 3", head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(1) + Word(1) + Word(3) +
                                    Word(0)},
        {"a constant of another type", head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(1) + Word(0) +
                                           Word(1) + Word(0) + Word(0) + Word(0) + Word(0) + Text("")},
        {"an enumerated index beyond the type",
         head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(1) + Word(2) + Word(0) + Word(0xFFFFFFFF) +
             Word(0) + Word(2) + Word(0) + Word(0) + Word(0) + Text("")},
        {"a tag id not in the family", head + Word(1) + Word(0xFFFFFFFF) + Word(1) + Word(0) + Word(4) + Word(0) +
                                           Word(0xFFFFFFFF) + Word(0) + Word(0) + Text("")},
        {"a query in the trigger event", head + Word(1) + Word(0xFFFFFFFF) + Word(0) + Word(2) + Word(0) + Word(0) +
                                             Word(1) + Word(0) + Word(0) + Word(0) + Word(0) + Text("")},
        {"a query bound to itself", head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(1) + Word(1) +
                                        Word(2) + Word(0) + Word(1) + Word(0) + Word(1) + Word(2) + Word(0) +
                                        Word(0) + Word(0) + Text("")},
        {"a query named twice", head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(2) + Word(1) + Word(2) +
                                    Word(0) + Word(1) + Word(2) + Word(0) + Word(1) + Word(0) + Word(0) + Text("")},
        {"a query named by nobody", head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(0) + Word(1) +
                                        Word(0) + Word(0) + Text("")},
        {"a query id at the top", head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(0) + Word(1) +
                                      Word(0x7FFFFFFF) + Word(0) + Text("")},
        {"negative response count", head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF)},
        {"a comment longer than the stream", head + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(0) +
                                                 Word(0) + Word(0x7FFFFFF0) + "abc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Reset before each row, so the count of 0 below speaks for this row alone and a tag from
        // one stream cannot clash with, or be found by, the next.
        GetScript().Clear();
        GetTypeTables().ClearTags();
        EXPECT_FALSE(LoadBytes(r.bytes));
        EXPECT_EQ(GetScript().GetBlockCount(), 0) << "a block joins only when read whole";
    }
    // A good stream cut at every offset fails, keeping the blocks before.
    GetScript().Clear();
    GetTypeTables().ClearTags();
    const std::string good = head + Word(2) + WaitBlock(1, "a") + WaitBlock(2, "b");
    // The stream has 94 bytes: 12 for the three leading words and 41 for each block. A cut below
    // 53 leaves no whole block, and one from 53 to 93 leaves the first. The second is never whole
    // before the last byte, hence the limit of 1.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        GetScript().Clear();
        EXPECT_FALSE(LoadBytes(good.substr(0, cut))) << cut;
        EXPECT_LE(GetScript().GetBlockCount(), 1);
    }
    GetScript().Clear();
    EXPECT_TRUE(LoadBytes(good));
    EXPECT_EQ(GetScript().GetBlockCount(), 2);
}

// What the editor and exchange forms may hold and both readers keep as
// written: those forms carry no literal texts, so a String value's entry is
// absent after either reset; groups and names are read as they are; tag ids
// are signed.
TEST_F(ScriptStreamsTest, WhatTheReadersKeep)
{
    const std::string noTags = Word(0xFFFFFFFF);
    // Say with literal id 77 for its text and false for its second parameter, in a block without a
    // trigger. No entry 77 exists after the reset, which is the point of the row that uses it.
    const std::string sayBlock = Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(1) + Word(0) + Word(0) + Word(77) +
                                 Word(0) + Word(0) + Word(0) + Text("");
    // Joins kind and value into a pair, so one EXPECT_EQ compares both and prints both when they
    // differ.
    const auto say = [](int32_t kind, int32_t value) { return std::pair{kind, value}; };
    // Each row has its own check, run after the common ones. The checks look at the global tables,
    // so they take no arguments and must run before the next reset.
    struct Kept {
        const char* what;
        std::string bytes;
        std::function<void()> check;
    } rows[] = {
        {"a String constant without its text",
         Word(1) + Word(4) + Word(kConstantString) + Text("Greeting") + Word(5) + noTags + Word(0),
         [] {
             const Constant* c = GetConstantTable().FindConstant(4);
             ASSERT_NE(c, nullptr);
             // The value is the id of a literal entry that does not exist. The constant keeps the
             // 5, and formatting it gives an empty text instead of failing.
             EXPECT_EQ(c->value, 5u);
             EXPECT_EQ(ConstantTable::FormatValue(*c), "");
         }},
        {"two constants of one name",
         Word(2) + Word(0) + Word(kConstantInteger) + Text("Max") + Word(1) + Word(1) + Word(kConstantInteger) +
             Text("Max") + Word(2) + noTags + Word(0),
         [] {
             ASSERT_NE(GetConstantTable().FindConstant(1), nullptr);
             // Constants are told apart by id, so the second Max keeps its own value of 2 and does
             // not replace or join the first.
             EXPECT_EQ(GetConstantTable().FindConstant(1)->value, 2u);
         }},
        {"a String literal without its text", Word(0) + noTags + Word(1) + sayBlock,
         [&] {
             ScriptBlock* b = GetScript().FirstBlock();
             ASSERT_NE(b, nullptr);
             ASSERT_EQ(b->responses.size(), 1u);
             const ParamBinding bound = b->responses.front().bindings[0];
             EXPECT_EQ(say(bound.kind, bound.value), say(kBindLiteral, 77));
             std::string text;
             EXPECT_TRUE(b->FormatStatement(b->responses.front(), text));
             EXPECT_EQ(text, "Say \"\" (false)");
         }},
        {"a String constant bound to a parameter",
         Word(1) + Word(0) + Word(kConstantString) + Text("Hello") + Word(3) + noTags + Word(1) + Word(0xFFFFFFFF) +
             Word(0xFFFFFFFF) + Word(1) + Word(0) + Word(1) + Word(0) + Word(0) + Word(0) + Word(0) + Text(""),
         [] { EXPECT_EQ(GetScript().GetBlockCount(), 1); }},
        {"a group that names no tag", Word(0) + noTags + Word(1) + Word(7) + Word(0xFFFFFFFF) + Word(0) + Word(0) +
                                          Text("g"),
         [] {
             ASSERT_NE(GetScript().FirstBlock(), nullptr);
             EXPECT_EQ(GetScript().FirstBlock()->group, 7);
         }},
        {"a group below -1", Word(0) + noTags + Word(1) + Word(0xFFFFFFF0) + Word(0xFFFFFFFF) + Word(0) + Word(0) +
                                 Text(""),
         [] {
             ASSERT_NE(GetScript().FirstBlock(), nullptr);
             // The word 0xFFFFFFF0 read as signed is -16. Only -1 means no group, yet the reader
             // neither refuses other negative values nor turns them into -1.
             EXPECT_EQ(GetScript().FirstBlock()->group, -16);
         }},
        {"a tag count of 0", Word(0) + Word(0) + Text("Area") + Word(1) + Text("Soldier") + Word(2) + Text("Ann") +
                                 std::string(1, '\0') + noTags + Word(0),
         [] {
             std::string name;
             // A count of 0 must not be taken for the end of the section, which is -1. If it were,
             // the Soldier entry would be read as the block count.
             EXPECT_TRUE(GetTypeTables().GetTagName(Row("Soldier"), 2, name)) << "the next type is read";
         }},
        {"negative tag ids, in a group and a binding",
         Word(0) + Word(1) + Text("Group") + Word(0xFFFFFFFD) + Text("Night") + std::string(1, '\0') + Word(1) +
             Text("Area") + Word(0xFFFFFFFB) + Text("Pit") + std::string(1, '\1') + noTags + Word(1) +
             Word(0xFFFFFFFD) + Word(1) + Word(0) + Word(0xFFFFFFFF) + Word(0) + Word(0xFFFFFFFB) + Word(0) +
             Word(0) + Text(""),
         [] {
             ScriptBlock* b = GetScript().FirstBlock();
             ASSERT_NE(b, nullptr);
             // 0xFFFFFFFD is -3 and 0xFFFFFFFB is -5. Both are declared in this stream's tag
             // section, so the references to them resolve like any other.
             EXPECT_EQ(b->group, -3);
             EXPECT_EQ(b->trigger.bindings[1].value, -5);
             std::string text;
             b->FormatStatement(b->trigger, text);
             EXPECT_EQ(text, "When <who> enters Pit");
             int32_t id;
             ASSERT_TRUE(GetTypeTables().AddTag(Row("Area"), "Next", id));
             EXPECT_EQ(id, 0) << "ids below 0 leave the counter";
         }},
    };
    for (const Kept& r : rows) {
        // Both readers must keep the same things, so each row runs through Load and then Import,
        // each time from a full reset.
        for (const bool import : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (import ? ", imported" : ", loaded"));
            ResetAll();
            std::istringstream in(r.bytes);
            EXPECT_TRUE(import ? GetScript().Import(in) : GetScript().Load(in));
            if (!import) {
                // A type without tags is left out when written.
                const size_t empty = r.bytes.find(Word(0) + Text("Area"));
                // Drops the count word and the type name from the expected bytes: 4 for the count,
                // 4 for the name's length and 4 for "Area" make the 12. Rows without an empty type
                // are compared as they stand.
                const std::string written =
                    empty == std::string::npos ? r.bytes : r.bytes.substr(0, empty) + r.bytes.substr(empty + 12);
                EXPECT_EQ(Saved(), written) << "written back as read";
            }
            // Runs after the comparison above because a check may change the tables: the last one
            // adds the tag "Next", which Save would then write.
            r.check();
        }
    }
}

// The host's round trip: export, the reset that keeps the level's bound tags
// (and empties the literal table), import. Every value comes back, the
// String ones by their ids; the texts travel in the compiled form.
TEST_F(ScriptStreamsTest, ExportResetImportRoundTrip)
{
    IQuillon* q = GetQuillon();
    int32_t smith, yard, assault, motto;
    ASSERT_TRUE(q->AddBoundTag("Soldier", "Smith", &smith));
    ASSERT_TRUE(GetTypeTables().AddTag(Row("Area"), "Yard", yard));
    ASSERT_TRUE(GetTypeTables().AddTag(0, "Assault", assault));
    // A String constant holds the id of a literal entry, not the text, so the entry has to be made
    // first.
    ASSERT_TRUE(GetConstantTable().AddConstant(Constant{kConstantString, "Motto", uint32_t(GetLiteralTable().Add("Onward"))},
                                               motto));
    ScriptBlock b;
    b.group = assault;
    b.trigger.SetDescription(1);
    b.trigger.bindings[0].value = smith;
    b.trigger.bindings[1].value = yard;
    ResponseStatement said, mottoSaid;
    said.SetDescription(0);
    GetLiteralTable().SetText(said.bindings[0].value, "Move out!");
    mottoSaid.SetDescription(0);
    // SetDescription gave this statement a literal entry of its own. The constant takes the place
    // of that binding, so the entry is removed here; nothing would name it afterwards.
    GetLiteralTable().Remove(mottoSaid.bindings[0].value);
    mottoSaid.bindings[0] = {kBindConstant, motto};
    b.AddResponse(said);
    b.AddResponse(mottoSaid);
    b.comment = "at the yard";
    GetScript().AddBlock(b);

    std::ostringstream exported;
    ASSERT_TRUE(q->ExportScript(exported));
    q->ResetKeepBoundTags();
    ASSERT_EQ(q->GetLiteralCount(), 0) << "the reset empties the literal table";
    std::istringstream in(exported.str());
    ASSERT_TRUE(q->ImportScript(in));
    // Smith is still in the table under the id the stream gives, and the other tags come back
    // under theirs, so no reference needed a new id.
    EXPECT_TRUE(GetScript().GetRemaps().empty());
    std::ostringstream again;
    ASSERT_TRUE(q->ExportScript(again));
    // Equal bytes also prove that the String ids survived, although the literal table was empty
    // when they were read.
    EXPECT_EQ(again.str(), exported.str());
    ScriptBlock* back = GetScript().FirstBlock();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->group, assault);
    std::string text;
    back->FormatStatement(back->trigger, text);
    EXPECT_EQ(text, "When Smith enters Yard");
}

// The generator's sample scripts read back against sample.sdf (in a process
// of its own: those definitions go into the library's tables).
int ReadSamplesBack()
{
    // The result becomes the exit code of the child process: 1 when the definitions do not load, 2
    // when either reader refuses, 3 when the rewritten bytes differ or there are not two blocks,
    // and 0 when all holds.
    const std::string dir = QUILLON_SAMPLE_DIR;
    if (!DefinitionLoader(dir + "/sample.sdf", std::nullopt).Load()) return 1;
    std::ifstream compiled(dir + "/sample.compiled", std::ios::binary);
    std::ifstream script(dir + "/sample.script", std::ios::binary);
    std::ostringstream bytes;
    bytes << script.rdbuf();
    std::istringstream in(bytes.str());
    // The compiled form goes first because it brings the literal texts, and the order of the two
    // operands fixes that. The script was copied to a string beforehand so the same bytes can be
    // read here and compared below.
    if (!GetScript().ReadCompiled(compiled) || !GetScript().Load(in)) return 2;
    std::ostringstream again;
    GetScript().Save(again);
    return again.str() == bytes.str() && GetScript().GetBlockCount() == 2 ? 0 : 3;
}

TEST(SampleScripts, ReadBackAsWritten)
{
    // Re-run from the start, so the child has none of this process's tables.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs only in the child, so the sample definitions never reach the tables that
    // the other tests use. Any code but 0 fails the test.
    EXPECT_EXIT(std::exit(ReadSamplesBack()), ::testing::ExitedWithCode(0), "");
}
