// The loader's checks and messages, each as the exact log line, and the order
// in which the grammar hands it the declarations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "quillon/DefinitionLoader.h"
#include "quillon/TypeTables.h"
#include "testsupport/TempFolder.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// Gives "" for a file that can't be opened, because inserting from a closed stream buffer adds no
// characters. LoadText relies on this: a load that left no log reads the same as an empty log.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Folder {
    // The stream is a temporary, destroyed at the end of its statement, so the text is flushed and
    // the file closed before a test hands the path to a loader.
    fs::path Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    testsupport::TempFolder temp{"quillon_loader"};
    // Must stay below temp: members are initialized in declaration order, and dir copies temp's
    // path.
    fs::path dir = temp.path;
};

// Loads text as a file of fresh tables; the log's text, or "" when the load
// left no log.
struct Loaded {
    bool ok = false;
    std::string log;
    std::string trace;
    TypeTables types;
    // Built from types, so types has to be declared first.
    StatementTables statements{types};
};

// Fills a Loaded owned by the caller, so the tables and the trace can still be inspected after the
// loader and the folder object are gone.
void LoadText(Loaded& l, const std::string& text)
{
    Folder f;
    const fs::path sdf = f.Write("t.sdf", text);
    DefinitionLoader loader(sdf.string(), (f.dir / "sdfload.log").string(), l.types, l.statements);
    loader.SetTrace(&l.trace);
    l.ok = loader.Load();
    // The path in each line is the path as given; tests compare without it.
    std::string log = Slurp(f.dir / "sdfload.log");
    const std::string prefix = "Error in " + sdf.string() + " ";
    for (size_t at; (at = log.find(prefix)) != std::string::npos;) log.replace(at, prefix.size(), "");
    l.log = log;
}

struct MessageCase {
    const char* what;
    std::string text;
    std::string log; // "line N: message" lines
};

class DefinitionLoaderMessages : public ::testing::TestWithParam<MessageCase> {};

} // namespace

TEST_P(DefinitionLoaderMessages, LogLines)
{
    Loaded l;
    LoadText(l, GetParam().text);
    EXPECT_EQ(l.log, GetParam().log) << GetParam().what;
    // The expected log doubles as the expected result: any message means Load must return false,
    // and no message means it must return true.
    EXPECT_EQ(l.ok, GetParam().log.empty());
}

// Each row is one whole file and its complete log. The NUL row gives the length 8 (six characters,
// the newline and the NUL) because a plain literal would end at the NUL. In the unknown parameter
// type row, "%1" is refused although two parameters are written: the rejected one is not counted,
// which leaves i as %0. Queries clash only when name and return type both match, so the int and
// float Q coexist and just the third is reported. With two parameters "%1" is accepted and "%2" is
// not.
INSTANTIATE_TEST_SUITE_P(
    Table, DefinitionLoaderMessages,
    ::testing::Values(
        MessageCase{"an empty file", "", ""},
        MessageCase{"only comments", "/* x */ // y\n", ""},
        MessageCase{"a NUL byte", std::string("tag A;\n\0", 8), "line 2: File holds a NUL byte; it is not a text file.\n"},
        MessageCase{"Group redeclared", "tag Group;", "line 1: Built-in type Group cannot be redeclared.\n"},
        MessageCase{"Group as a base", "tag A : Group;", "line 1: Built-in type Group cannot be used as a base type.\n"},
        MessageCase{"an unknown base", "tag A\n: B\n;", "line 3: Base tag type not found.\n"},
        MessageCase{"a type name twice", "tag A; enum A { \"x\" };\ntag A;",
                    "line 1: Type name is already in use.\nline 2: Type name is already in use.\n"},
        MessageCase{"repeated values", "enum E {\n\"a\",\n\"a\", \"b\", \"a\" };",
                    "line 3: Enumerated type value is already in use.\nline 3: Enumerated type value is already in use.\n"},
        MessageCase{"an empty enumeration", "enum E { };", "line 1: syntax error\n"},
        MessageCase{"a string default", "void S(string s = \"x\") \"\";",
                    "line 1: String parameters should not supply default values.\n"},
        MessageCase{"a tag default", "tag T; void S(T t = \"x\") \"%0\";",
                    "line 1: Tag type parameters should not supply default values.\n"},
        MessageCase{"an unknown enumerated default", "enum E { \"a\" }; void S(E e = \"b\") \"\";",
                    "line 1: Unrecognized enumerated value as default parameter.\n"},
        MessageCase{"an unknown parameter type", "void S(Nope n,\nint i) \"%1\";",
                    "line 1: Unrecognized parameter type.\nline 2: Statement description references an unknown parameter.\n"},
        MessageCase{"an unknown return type", "query Nope Q() \"\";\nevent E() \"\";",
                    "line 1: Unrecognized query return type.\n"},
        MessageCase{"names in use by kind",
                    "event E() \"\"; event E() \"\";\nbool C() \"\"; bool C() \"\";\nvoid R() \"\"; void R() \"\";\n"
                    "query int Q() \"\"; query float Q() \"\"; query int Q() \"\";",
                    "line 1: Trigger name is already in use.\nline 2: Condition name is already in use.\n"
                    "line 3: Response name is already in use.\nline 4: Query name / return type is already in use.\n"},
        MessageCase{"placeholders", "void A(int a, int b) \"%0 %1 %%2 100%x %\";\nvoid B(int a, int b) \"%2\";\n"
                                    "void C() \"%0\";\nvoid D(int a) \"%0000000000\";",
                    "line 2: Statement description references an unknown parameter.\n"
                    "line 3: Statement description references an unknown parameter.\n"},
        MessageCase{"a float default written as an integer", "void F(float f = 3) \"\";", "line 1: syntax error\n"},
        MessageCase{"nothing after the first syntax error is read", "tag A;\ntag ;\ntag A;",
                    "line 2: syntax error\n"}));

TEST(DefinitionLoaderTest, ActionsComeInTheGrammarsOrder)
{
    Loaded l;
    LoadText(l, "enum E { \"a\", \"b\" };\nquery E Q(int n = 2, E e) \"%0\";\nevent T(bool b\n,int i) \"\";");
    EXPECT_TRUE(l.ok) << l.log;
    // The kinds appear as numbers: the query sets 3, the event 0. A statement's name stands before
    // its parameters in the text but arrives after them, with EndStatement. A trailing "=" marks a
    // parameter that has a default, and a parameter of a declared type goes through
    // AddNamedParameter with the type's name.
    EXPECT_EQ(l.trace, "BeginEnumType E\nAddEnumValue a\nAddEnumValue b\nEndEnumType\n"
                       "SetStatementKind 3\nSetQueryReturnType E\nAddParameter 1 n =\nAddNamedParameter E e\n"
                       "EndStatement Q\nSetStatementKind 0\nAddParameter 0 b\nAddParameter 1 i\nEndStatement T\n");
    const QueryDesc* q = l.statements.GetQuery(0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->returnType, kParamEnum);
    ASSERT_EQ(q->params.size(), 2u);
    EXPECT_TRUE(q->params[0].hasDefault);
    EXPECT_EQ(q->params[0].defaultValue, 2u);
    // E is the first enumerated type declared, hence row 0.
    EXPECT_EQ(q->params[1].typeRow, 0);
}

// A parameter without a default is completed once the token after it is
// read, even when that token is the error: its action runs first.
TEST(DefinitionLoaderTest, ASyntaxErrorComesAfterTheParameterItFollows)
{
    Loaded l;
    LoadText(l, "event E(int a\nfloat b) \"\";");
    EXPECT_EQ(l.trace, "SetStatementKind 0\nAddParameter 1 a\nerror 2: syntax error\n");
    // The error came before EndStatement, so no trigger was stored even though its kind and one
    // parameter had been handed over.
    EXPECT_EQ(l.statements.GetTrigger(0), nullptr);
    Loaded m;
    // The closing brace is missing, so the semicolon is the syntax error. E keeps row 0 with its
    // two values, while tag T, which follows the error, is never declared.
    LoadText(m, "enum E { \"a\", \"b\" ; tag T;");
    EXPECT_EQ(m.types.GetEnumValueCount(0), 2) << "the values read before the error stay";
    int32_t row;
    EXPECT_FALSE(m.types.FindTagType("T", row));
}

TEST(DefinitionLoaderTest, DefaultsAndTheirValues)
{
    Loaded l;
    // The description refers to "%4", the last of five parameters, which is in range because
    // placeholders count from 0.
    LoadText(l, "enum Colour { \"dark red\", \"blue\" };\n"
                "void S(int count = -5, float f = 3., bool b = true, Colour c = \"blue\", bool n) \"%0 %4\";");
    ASSERT_TRUE(l.ok) << l.log;
    const StatementDesc* s = l.statements.GetResponse(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->params.size(), 5u);
    EXPECT_EQ(s->params[0].defaultValue, 5u) << "the minus sign is skipped";
    // Defaults of every type share one 32-bit field, and a float is held as its IEEE 754 bits: 3.0
    // is 1.5 times 2, which gives 0x40400000. The text "3." needs no digit after the point.
    EXPECT_EQ(s->params[1].defaultValue, 0x40400000u);
    EXPECT_EQ(s->params[2].defaultValue, 1u);
    // An enumerated default is stored as the value's position in its type: "dark red" is 0 and
    // "blue" is 1.
    EXPECT_EQ(s->params[3].defaultValue, 1u);
    EXPECT_FALSE(s->params[4].hasDefault);
}

// The loads below share one pair of tables and one log path, so their order matters: each
// expectation depends on what the loads before it left behind.
TEST(DefinitionLoaderTest, TheLogIsRewrittenOnlyByALoadWithErrors)
{
    Folder f;
    const fs::path log = f.dir / "sdfload.log";
    const fs::path good = f.Write("good.sdf", "tag A;");
    const fs::path bad = f.Write("bad.sdf", "tag Group;\n\ntag Group;");
    TypeTables types;
    StatementTables statements(types);
    // Stands in for a log from before, so that a load without errors can be seen to leave the file
    // alone.
    std::ofstream(log) << "an earlier load\n";
    EXPECT_TRUE(DefinitionLoader(good.string(), log.string(), types, statements).Load());
    EXPECT_EQ(Slurp(log), "an earlier load\n");
    EXPECT_FALSE(DefinitionLoader(bad.string(), log.string(), types, statements).Load());
    // The old text is replaced, not appended to. Two messages also show that reading goes on after
    // a refused declaration, unlike after a syntax error.
    EXPECT_EQ(Slurp(log), "Error in " + bad.string() + " line 1: Built-in type Group cannot be redeclared.\n" +
                              "Error in " + bad.string() + " line 3: Built-in type Group cannot be redeclared.\n");
    // The same file again: every name is in use, the first load's stay.
    EXPECT_FALSE(DefinitionLoader(good.string(), log.string(), types, statements).Load());
    EXPECT_EQ(Slurp(log), "Error in " + good.string() + " line 1: Type name is already in use.\n");
    const std::string missing = (f.dir / "none.sdf").string();
    EXPECT_FALSE(DefinitionLoader(missing, log.string(), types, statements).Load());
    EXPECT_EQ(Slurp(log), "Error in " + missing + " line 1: File could not be opened.\n");
}

TEST(DefinitionLoaderTest, ALinkPlantedAsTheLogIsNotFollowed)
{
    Folder f;
    const fs::path target = f.Write("victim", "keep me\n");
    fs::create_symlink(target, f.dir / "sdfload.log");
    // The definition has to contain an error, since a load without one would not write a log and
    // the test would prove nothing.
    const fs::path bad = f.Write("bad.sdf", "tag Group;");
    TypeTables types;
    StatementTables statements(types);
    EXPECT_FALSE(DefinitionLoader(bad.string(), (f.dir / "sdfload.log").string(), types, statements).Load());
    EXPECT_EQ(Slurp(target), "keep me\n");
}

TEST(DefinitionLoaderTest, WithoutALogNameNothingIsWritten)
{
    Folder f;
    const fs::path bad = f.Write("bad.sdf", "tag Group;");
    TypeTables types;
    StatementTables statements(types);
    EXPECT_FALSE(DefinitionLoader(bad.string(), std::nullopt, types, statements).Load());
    // Counts the folder's entries: bad.sdf must be the only one. The false result above shows that
    // the error is still reported to the caller.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.dir), fs::directory_iterator()), 1);
}

// The library's sample definition file loads cleanly and declares what the
// language shows.
TEST(DefinitionLoaderTest, TheSampleLoadsCleanly)
{
    Loaded l;
    std::ifstream in(QUILLON_SAMPLE_SDF, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Empty text loads without an error, as the first row of the message table shows, so an
    // unreadable sample is stopped here with a clearer failure.
    ASSERT_FALSE(text.str().empty());
    LoadText(l, text.str());
    EXPECT_TRUE(l.ok) << l.log;
    EXPECT_GE(l.types.GetEnumTypeCount(), 1);
    EXPECT_GE(l.types.GetTagTypeCount(), 3);
    // Index 0 of each of the four kinds must exist, so the sample has to declare at least one
    // statement of every kind.
    for (int32_t kind = 0; kind < 4; ++kind) EXPECT_NE(l.statements.Get(kind, 0), nullptr) << kind;
}
