// Behaviour chains on streams: the byte form, round trips of every class,
// and the limits a save must keep (behaviour ids only, nesting, count).
#include <gtest/gtest.h>

#include <cstring>

#include "AITestSupport.h"
#include "ai/manager/AIBehaviorRegistry.h"
#include "ai/manager/AINames.h"
#include "framework/HvClassUtils.h"

using namespace aitest;

namespace {

// The string comes by reference with its length, so zero bytes inside it reach the stream. Bytes
// left after the chain are not looked at here; callers that care compare what WriteChain gives
// back.
bool ReadInto(AIBehaviorStack& s, const std::string& bytes)
{
    std::istringstream in(bytes);
    return s.Read(in);
}

TEST(AIBehaviorStream, EmptyStackIsOneZeroId)
{
    AIBehaviorStack s;
    // The length is given because a string built from the bare literal would stop at its first
    // zero and be empty.
    EXPECT_EQ(WriteChain(s), std::string("\0\0", 2));
    AIBehaviorStack back;
    EXPECT_TRUE(ReadInto(back, std::string("\0\0", 2)));
    EXPECT_EQ(back.Head(), nullptr);
}

// The expected bytes are spelled out by hand, so a change made to reader and writer alike still
// fails here, which a round trip alone would not notice.
TEST(AIBehaviorStream, ChainFixture)
{
    // [Delay(5, -1) holding sub-stack [generic], then TeamHold(started)]:
    // Delay's id, its sub-stack (generic: empty sub-stack, no next), the rest
    // of the list (TeamHold, whose own sub-stack and next are empty, then its
    // two flags), and only then Delay's own two floats.
    const std::string bytes = Bytes()
                                  .U16(118)
                                  .U16(105).U16(0).U16(0)
                                  .U16(138).U16(0).U16(0).U8(1).U8(0)
                                  .F32(5.0f).F32(-1.0f)
                                  .str();
    AIBehaviorStack s;
    ASSERT_TRUE(ReadInto(s, bytes));
    auto* delay = static_cast<DelayBehavior*>(s.Head());
    ASSERT_EQ(delay->GetClassID(), 118);
    // The stream carries only the class id, 118; the type index has to come from the class itself.
    EXPECT_EQ(delay->typeIndex, 18);
    EXPECT_FLOAT_EQ(delay->duration, 5.0f);
    EXPECT_FLOAT_EQ(delay->startTime, -1.0f);
    ASSERT_NE(delay->subStack->Head(), nullptr);
    EXPECT_EQ(delay->subStack->Head()->GetClassID(), 105);
    EXPECT_EQ(delay->subStack->Tail(), delay->subStack->Head());
    auto* hold = static_cast<TeamHoldBehavior*>(delay->next);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->GetClassID(), 138);
    // The back link and the tail are not in the bytes either, so the read must rebuild both.
    EXPECT_EQ(hold->previous, delay);
    EXPECT_TRUE(hold->started);
    EXPECT_FALSE(hold->takeCover);
    EXPECT_EQ(s.Tail(), hold);
    EXPECT_EQ(WriteChain(s), bytes);
    s.Clear();
}

// Each fixture puts one behaviour alone on the list, so its fields follow directly after the two
// zero ids.
TEST(AIBehaviorStream, FieldFixtures)
{
    // One fixture per shape of field: strings, lists, level bytes, reserved floats.
    struct Case {
        uint16_t id;
        std::string fields;
    };
    const Case cases[] = {
        {131, Bytes().F32(20).F32(3.5f).Str("radio.wav").str()},                       // TeamVoice
        {127, Bytes().I32(2).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6).U8(1).U8(0).I32(1).I32(-1).str()}, // TeamPath
        {123, Bytes().I32(1).F32(1).F32(2).F32(0).F32(3).I32(1).F32(0).F32(0).F32(0).F32(4).F32(4).F32(2).F32(7).str()},
        {170, Bytes().I32(9).F32(1.5f).Str("tank").I32(2).F32(1).F32(2).F32(3).F32(0).F32(0).str()},
        {155, Bytes().U8(1).I32(3).I32(2).U8(1).I32(4).U8(0).I32(5).I32(6).I32(1).str()}, // AttackStructure
        {106, Bytes().F32(1).F32(2).F32(3).U8(0).F32(1.65f).U8(1).I32(-1).I32(2).F32(0).U8(0).U8(1).F32(50).F32(0).F32(1).str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The id, an empty sub-stack and no next come first. The fields therefore end the string,
        // and cutting its last byte below always shortens a field.
        const std::string bytes = Bytes().U16(c.id).U16(0).U16(0).Raw(c.fields).str();
        AIBehaviorStack s;
        ASSERT_TRUE(ReadInto(s, bytes));
        ASSERT_NE(s.Head(), nullptr);
        EXPECT_EQ(s.Head()->GetClassID(), c.id);
        EXPECT_EQ(WriteChain(s), bytes);
        // Every byte of the fields is needed: one fewer fails the read.
        AIBehaviorStack shorter;
        EXPECT_FALSE(ReadInto(shorter, bytes.substr(0, bytes.size() - 1)));
        // A failed read must leave the stack empty, though the id and most of the fields had been
        // read by then.
        EXPECT_EQ(shorter.Head(), nullptr);
        s.Clear();
    }
    // The table's fixture for 170 ends in two zero floats, since it must be written back
    // unchanged. This one ends in 8 and 9 to show that they are not kept.
    AIBehaviorStack s;
    ASSERT_TRUE(ReadInto(s, Bytes().U16(170).U16(0).U16(0).I32(9).F32(1.5f).Str("tank").I32(2).F32(1).F32(2).F32(3)
                                .F32(8).F32(9).str()));
    auto* h = static_cast<HumanDestroyTargetBehavior*>(s.Head());
    EXPECT_TRUE(h->targetName == "tank");
    EXPECT_EQ(h->phase, 2);
    // The reserved floats are written as zeros whatever was read.
    const std::string again = WriteChain(s);
    // Starts away from zero so that the check below can only pass on the bytes copied in.
    float last = 1.0f;
    std::memcpy(&last, again.data() + again.size() - 4, 4);
    EXPECT_EQ(last, 0.0f);
    s.Clear();
}

TEST(AIBehaviorStream, EveryClassRoundTripsWithASubStackAndANext)
{
    const AIBehaviorClass* classes = AIBehaviorClasses();
    // Runs over the registry's own table, so a class added there is tested without a change here.
    for (int32_t i = 0; i < kAIBehaviorClassCount; ++i) {
        const AIBehaviorClass& c = classes[i];
        SCOPED_TRACE(c.className);
        AIBehaviorStack s;
        AIBehavior* b = c.create();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetClassID(), c.classId);
        EXPECT_EQ(b->typeIndex, c.typeIndex);
        // The sub-stack's Delay keeps its defaults while the one after it gets 1.25, so the
        // duration checked on the tail tells the two apart.
        b->subStack->Append(new DelayBehavior());
        s.Append(b);
        auto* after = new DelayBehavior();
        after->duration = 1.25f;
        s.Append(after);
        const std::string bytes = WriteChain(s);
        AIBehaviorStack back;
        ASSERT_TRUE(ReadInto(back, bytes));
        ASSERT_NE(back.Head(), nullptr);
        EXPECT_EQ(back.Head()->GetClassID(), c.classId);
        EXPECT_EQ(back.Head()->typeIndex, c.typeIndex);
        EXPECT_EQ(back.Head()->activity, b->activity);
        ASSERT_NE(back.Head()->subStack->Head(), nullptr);
        EXPECT_EQ(back.Head()->subStack->Head()->GetClassID(), DelayBehavior::kClassId);
        // Shows that a second behaviour was read before the tail is cast to a Delay.
        ASSERT_NE(back.Tail(), back.Head());
        EXPECT_FLOAT_EQ(static_cast<DelayBehavior*>(back.Tail())->duration, 1.25f);
        // Writing the copy again compares every field that is written without naming the fields of
        // each class.
        EXPECT_EQ(WriteChain(back), bytes);
        back.Clear();
        s.Clear();
    }
}

TEST(AIBehaviorStream, SlotsTakeBehaviourIdsOnly)
{
    // Registered typed values and unknown ids are refused, and what was read
    // before them is released.
    for (uint16_t id : {uint16_t(1), uint16_t(20), uint16_t(104), uint16_t(128), uint16_t(180), uint16_t(300)}) {
        SCOPED_TRACE(id);
        AIBehaviorStack s;
        // The id under test stands in the sub-stack slot of a Delay, read after the outer 118.
        EXPECT_FALSE(ReadInto(s, Bytes().U16(118).U16(id).U16(0).U16(0).F32(1).F32(1).str()));
        EXPECT_EQ(s.Head(), nullptr);
        EXPECT_EQ(s.Tail(), nullptr);
    }
}

// A chain of `n` behaviours in one list, or nested `n` groups deep.
std::string LongList(int n)
{
    Bytes b;
    // A behaviour's next is written before its own fields, so all the ids come first, then one
    // zero to end the list, then the fields from the last behaviour back to the first. For n = 2
    // that is 118 0 118 0 0 and four floats. Every pair of floats is the same, so their reversed
    // order does not show.
    for (int i = 0; i < n; ++i) b.U16(118).U16(0);
    b.U16(0);
    for (int i = 0; i < n; ++i) b.F32(1).F32(-1);
    return b.str();
}

std::string DeepGroups(int depth)
{
    Bytes b;
    // A group's sub-stack starts right after its id, so the ids follow one another down to the
    // Delay. Generic groups have no fields; the closing zeros say that each has no next, innermost
    // first.
    for (int i = 0; i < depth; ++i) b.U16(105);
    b.U16(118).U16(0).U16(0).F32(1).F32(-1);
    for (int i = 0; i < depth; ++i) b.U16(0);
    return b.str();
}

TEST(AIBehaviorStream, LimitsOfASave)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // Both limits are tried at the last value allowed and one past it. 10,000 list entries pass
    // while depth 65 fails, so nesting counts sub-stacks and not next links. The short case keeps
    // two whole id and zero pairs, 8 bytes, and the third id without its sub-stack. The last case
    // is 118 alone, low byte first.
    const Case cases[] = {
        {"10,000 in one list", LongList(10000), true},
        {"10,001 in one list", LongList(10001), false},
        {"64 groups, the leaf at depth 64", DeepGroups(64), true},
        {"65 groups, the leaf at depth 65", DeepGroups(65), false},
        {"short", LongList(3).substr(0, 10), false},
        {"no end of chain", std::string("\x76\x00", 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIBehaviorStack s;
        EXPECT_EQ(ReadInto(s, c.bytes), c.ok);
        if (c.ok) {
            EXPECT_NE(s.Tail(), nullptr);
            EXPECT_EQ(WriteChain(s), c.bytes);
        } else {
            EXPECT_EQ(s.Head(), nullptr);
        }
        s.Clear();
    }
}

TEST(AIBehaviorStream, ClassUtilitiesCreateBehavioursById)
{
    // Runs before the lookups by id below; any result but 0 ends the test here.
    ASSERT_EQ(OrlAIMgr::RegisterBehaviourCreators(), 0);
    HvClassUtils* utils = HvClassUtils::GetInstance();
    HvObject* o = utils->Create(127);
    ASSERT_NE(o, nullptr);
    // The dynamic cast checks the type of the object really made, not just the id it reports.
    auto* path = dynamic_cast<TeamPathBehavior*>(o);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->typeIndex, 45);
    // This object is on no stack, so the test gives it back itself; path must not be used
    // afterwards.
    o->Release();
    // Read through the class utilities: a generic behaviour.
    std::istringstream in(Bytes().U16(105).U16(0).U16(0).str());
    HvObject* g = utils->ReadObject(in);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(static_cast<AIBehavior*>(g)->typeIndex, 0);
    g->Release();
}

TEST(AIBehaviorRegistry, IdTypeAndName)
{
    const AIBehaviorClass* classes = AIBehaviorClasses();
    int pooled = 0;
    for (int32_t i = 0; i < kAIBehaviorClassCount; ++i) {
        const AIBehaviorClass& c = classes[i];
        // Compares addresses: the lookup must hand out the table's own entry, not an equal copy.
        EXPECT_EQ(AIFindBehaviorClass(c.classId), &c);
        const std::string type = AIGetBehaviourTypeName(c.typeIndex);
        // The generic class is the exception, as its type name is "generic" and the rule would
        // give "genericBehavior".
        const std::string expected = c.classId == 105 ? "AIBehavior" : type + "Behavior";
        EXPECT_EQ(c.className, expected) << c.classId;
        pooled += c.pooled;
    }
    // Marking one more class as pooled, or one fewer, changes this sum.
    EXPECT_EQ(pooled, 4);
    EXPECT_STREQ(AIGetBehaviourTypeName(0), "generic");
    // 0 must stay without a class because it ends a chain on a stream.
    for (uint16_t none : {0, 104, 107, 128, 129, 180, 255}) EXPECT_EQ(AIFindBehaviorClass(none), nullptr) << none;
}

} // namespace
