// The entry interface as a host uses it, on the shared test definitions.
#include "ScriptModel.h"
#include "quillon/IQuillon.h"

using namespace quillon;
using namespace quillon_test;

namespace {

using QuillonTest = ScriptFixture;

} // namespace

// The literal is added through the table and not through the interface, so the zero count after
// ResetAll shows that both work on the same storage. The trigger in row 0 must survive the reset,
// because the fixture loads the definitions only once for the whole process.
TEST_F(QuillonTest, OneObjectAndResetsKeepTheDefinitions)
{
    IQuillon* q = GetQuillon();
    EXPECT_EQ(q, GetQuillon());
    GetLiteralTable().Add("a");
    q->ResetAll();
    EXPECT_EQ(q->GetLiteralCount(), 0);
    EXPECT_EQ(q->GetFirstLiteral(), nullptr);
    EXPECT_NE(GetStatementTables().GetTrigger(0), nullptr);
    // "Nope" is no tag type of the shared definitions; such a name gives the empty answer of each
    // call's own result type.
    EXPECT_EQ(q->GetTagName("Nope", 0), nullptr);
    EXPECT_EQ(q->CountTagRefs("Nope", 0), 0);
    EXPECT_FALSE(q->BindTag("Nope", 0));
}

TEST_F(QuillonTest, LiteralWalksSideBySide)
{
    IQuillon* q = GetQuillon();
    EXPECT_EQ(q->GetNextLiteral(), nullptr) << "no walk started";
    GetLiteralTable().Add("one");
    GetLiteralTable().Add("two");
    GetLiteralTable().Add("three");
    // Read a text, then replace it: a text result stays valid until its
    // literal changes, so it is copied first.
    std::vector<std::string> read;
    bool wrote = true;
    // Reading and writing keep separate positions. The first pass starts the write walk on "one"
    // with SetFirstLiteral, the second steps it to "two", so each write lands on the text just
    // read while the read walk goes on undisturbed.
    for (const char* text = q->GetFirstLiteral(); text; text = q->GetNextLiteral()) {
        read.emplace_back(text);
        const std::string upper = read.back() + "!";
        // The set call stands before "&& wrote", so it runs even after an earlier failure; the
        // other way round a false would skip it and leave the write walk behind the read walk.
        wrote = (read.size() == 1 ? q->SetFirstLiteral(upper.c_str()) : q->SetNextLiteral(upper.c_str())) && wrote;
    }
    EXPECT_TRUE(wrote);
    EXPECT_EQ(read, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_FALSE(q->SetNextLiteral("x")) << "the write walk is at its end";
    EXPECT_EQ(*GetLiteralTable().GetText(0), "one!");
    EXPECT_EQ(*GetLiteralTable().GetText(2), "three!");
}

TEST_F(QuillonTest, TheHostsTags)
{
    IQuillon* q = GetQuillon();
    int32_t smith;
    ASSERT_TRUE(q->AddBoundTag("Soldier", "Smith", &smith));
    int32_t dup;
    EXPECT_FALSE(q->AddBoundTag("Unit", "Smith", &dup)) << "the family has the name";
    EXPECT_TRUE(q->IsTagBound("Soldier", "Smith"));
    EXPECT_FALSE(q->IsTagBound("Unit", "Smith")) << "found in a derived type, not bound in Unit";
    // The id is looked up over the whole family, so Unit finds the Soldier's tag, whereas
    // IsTagBound above asks about exactly the given type.
    EXPECT_STREQ(q->GetTagName("Unit", smith), "Smith");
    EXPECT_TRUE(q->DeclareBoundTag("Soldier", "Other name", smith)) << "the id is there: bound, name kept";
    EXPECT_STREQ(q->GetTagName("Soldier", smith), "Smith");
    EXPECT_FALSE(q->DeclareBoundTag("Soldier", "Smith", 9)) << "a new id with a used name";
    EXPECT_TRUE(q->DeclareBoundTag("Soldier", "Jones", 9));

    // Smith is referenced by a block; Jones is not.
    ScriptBlock b;
    b.trigger.SetDescription(1);
    // Row 1 is Enter, whose first parameter is a Unit; Smith is a Soldier and so counts as a
    // reference there.
    b.trigger.bindings[0].value = smith;
    GetScript().AddBlock(b);
    EXPECT_EQ(q->CountTagRefs("Unit", smith), 1);
    EXPECT_TRUE(q->ReleaseTag("Soldier", smith));
    EXPECT_TRUE(q->ReleaseTag("Soldier", 9));
    EXPECT_EQ(q->GetTagName("Soldier", 9), nullptr) << "an unreferenced tag goes";
    int32_t id = -1;
    EXPECT_STREQ(q->GetFirstUnboundTag("Soldier", &id), "Smith") << "a referenced one stays, unbound";
    EXPECT_EQ(id, smith);
    EXPECT_EQ(q->GetNextUnboundTag(&id), nullptr);
    EXPECT_EQ(q->GetNextUnboundTag(&id), nullptr) << "after the end";
}

TEST_F(QuillonTest, TheReferencedBoundWalkSkipsUnusedTags)
{
    IQuillon* q = GetQuillon();
    int32_t ids[4];
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(q->AddBoundTag("Soldier", names[i], &ids[i]));
    ScriptBlock b;
    b.trigger.SetDescription(1);
    b.trigger.bindings[0].value = ids[2];
    GetScript().AddBlock(b);
    // The stored block must keep ids[2] when b changes here; the walk below finds both ids.
    b.trigger.bindings[0].value = ids[3];
    GetScript().AddBlock(b);
    int32_t id = -1;
    EXPECT_STREQ(q->GetFirstReferencedBoundTag("Soldier", &id), "C");
    EXPECT_EQ(id, ids[2]);
    EXPECT_STREQ(q->GetNextReferencedBoundTag("Soldier", &id), "D");
    EXPECT_EQ(q->GetNextReferencedBoundTag("Soldier", &id), nullptr);
}

TEST_F(QuillonTest, StreamsThroughTheInterface)
{
    IQuillon* q = GetQuillon();
    std::ostringstream out;
    EXPECT_TRUE(q->SaveScript(out));
    EXPECT_EQ(out.str(), Word(0) + Word(0xFFFFFFFF) + Word(0));
    std::istringstream in(out.str());
    EXPECT_TRUE(q->LoadScript(in));
    std::istringstream cut(out.str().substr(0, 5));
    EXPECT_FALSE(q->ImportScript(cut));
}

// The four continuing walks answer none or false before their first call and
// after their end, never reading a dead cursor.
TEST_F(QuillonTest, WalksWithoutTheirFirstCallOrPastTheirEndAnswerNone)
{
    IQuillon* q = GetQuillon();
    int32_t id = 0;
    const auto nothing = [&](const char* when) {
        EXPECT_EQ(q->GetNextLiteral(), nullptr) << when;
        EXPECT_FALSE(q->SetNextLiteral("x")) << when;
        EXPECT_EQ(q->GetNextUnboundTag(&id), nullptr) << when;
        EXPECT_EQ(q->GetNextReferencedBoundTag("Unit", &id), nullptr) << when;
    };
    nothing("before any walk");
    GetLiteralTable().Add("one");
    int32_t tag = -1;
    // Type 1 is Unit. A tag added straight to the table is not bound, so the unbound walk finds it
    // and the referenced bound walk is at its end from its first call.
    ASSERT_TRUE(GetTypeTables().AddTag(1, "Lone", tag));
    EXPECT_STREQ(q->GetFirstLiteral(), "one");
    EXPECT_TRUE(q->SetFirstLiteral("one"));
    EXPECT_STREQ(q->GetFirstUnboundTag("Unit", &id), "Lone");
    EXPECT_EQ(q->GetFirstReferencedBoundTag("Unit", &id), nullptr);
    nothing("past the end");
    // A walk that has ended must stay ended, however often it is continued.
    nothing("again past the end");
}
