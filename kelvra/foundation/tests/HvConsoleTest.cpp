/*
 * Runs text lines through the process-wide console and compares what a command received, what was
 * printed and what the bound variables hold. Static records tie names to globals, Merge makes them
 * available for lookup, and ExecuteLine or ExecFile then reaches them by name. Capture writes each
 * command call into a shared string, while printed text is read back from the scrollback. The
 * console outlives each test, so the fixture resets the shared state first; aliases stay defined.
 * The file tests add a temporary working folder, since exec names are relative to it.
 */
#include "foundation/HvConsole.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "testsupport/TempFolder.h"

namespace {

// The console variables below are bound to the addresses of these globals, so a test can set or
// read a value directly as well as through a line. They stand before the records because objects
// in one source file are constructed in the order of their definitions.
float g_float = 0.0f;
int32_t g_int = 0;
uint8_t g_bool = 0;
HvString g_string("");
int32_t g_secret = 0;
int32_t g_typeless = 0;
// Calls add to this string, so a test clears it before it looks at a new line.
std::string g_captured;

// Records a call as its argument count, a colon, the arguments joined by bars and a semicolon. The
// line "cap a b" gives "3:cap|a|b;", where the first argument is the command name as it was typed.
void Capture(void*, int argc, char** argv)
{
    g_captured += std::to_string(argc) + ":";
    for (int i = 0; i < argc; ++i)
        g_captured += std::string(i ? "|" : "") + argv[i];
    g_captured += ";";
}

// Static registration objects, as the subsystems define them.
HvConsoleVar g_floatVar("TestFloat", &g_float, "float");
HvConsoleVar g_intVar("TestInt", &g_int, "int");
HvConsoleVar g_boolVar("TestBool", &g_bool, "bool");
HvConsoleVar g_stringVar("TestString", &g_string, "HvConsoleString");
// The last argument guards the record: with a restriction mask of 1 a restricted line is refused,
// with a mask of 0 it gets through.
HvConsoleVar g_secretVar("Secret", &g_secret, "int", 1);
// The console has no type called "vector", so naming this variable prints an error instead of a
// value.
HvConsoleVar g_typelessVar("Typeless", &g_typeless, "vector");
HvConsoleCmd g_captureCmd("Cap", Capture);
HvConsoleCmd g_guardedCmd("Guarded", Capture, 1);

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        console = HvConsole::GetInstance();
        // Merging again for each test must not enter a record twice, or the exact listings
        // expected below would show repeated names.
        console->Merge(console);
        console->EnableScrollback();
        // The mask and the scrollback switch are changed by some tests, so they are set back here.
        // The line command limit is not, so a test that lowers it has to restore it.
        console->SetRestrictionMask(0);
        g_float = 0.0f;
        g_int = 0;
        g_bool = 0;
        g_string = "";
        g_secret = 0;
        g_captured.clear();
        console->ClearScrollback();
    }

    // The lines printed since the last call, oldest first.
    std::string Output()
    {
        std::string out;
        // Index 0 is the newest entry, so counting down gives the order of printing.
        for (int i = console->GetScrollbackCount() - 1; i >= 0; --i) {
            std::string entry = console->GetScrollbackLine(i);
            // An entry runs from its own line to the end of the text printed with it, so it is cut
            // after its first newline. Without a newline, npos + 1 wraps to 0 and the entry adds
            // nothing.
            out += entry.substr(0, entry.find('\n') + 1);
        }
        console->ClearScrollback();
        return out;
    }

    HvConsole* console = nullptr;
};

struct LineCase {
    const char* line;
    const char* captured; // what Cap received, "" for nothing
    const char* output;   // lines printed
};

TEST_F(ConsoleTest, SplitsLinesIntoTokens)
{
    // Forty tokens take 81 characters. The cut at 79 still leaves 39 of them, so it is the limit
    // of 32 tokens that decides the result.
    const std::string forty = [] {
        std::string s = "cap";
        for (int i = 1; i < 40; ++i)
            s.append(" ").append(std::to_string(i % 10));
        return s;
    }();
    const std::string kept32 = [] {
        std::string s = "32:cap";
        for (int i = 1; i < 32; ++i)
            s.append("|").append(std::to_string(i % 10));
        return s + ";";
    }();
    // Spaces separate tokens but a tab does not. Semicolons and // act only outside quotes, a
    // closing quote ends its token even when no space follows, and an unclosed quote runs to the
    // end of the line. A backtick inside a word or a quoted token arrives as a double quote, while
    // one at the start of a token is not kept. Percent signs pass through unchanged when the line
    // has no format arguments.
    const LineCase cases[] = {
        {"cap a  b c", "4:cap|a|b|c;", ""},
        {"CAP A", "2:CAP|A;", ""},
        {"cap a;cap b", "2:cap|a;2:cap|b;", ""},
        {"cap a // b", "2:cap|a;", ""},
        {"cap \"x; y // z\" w", "3:cap|x; y // z|w;", ""},
        {"cap wo`rd", "2:cap|wo\"rd;", ""},
        {"cap `x", "2:cap|x;", ""},
        {"cap \"in`side\"", "2:cap|in\"side;", ""},
        {"cap a\"b", "2:cap|a\"b;", ""},
        {"cap \"ab\"cd", "3:cap|ab|cd;", ""},
        {"cap \"unclosed; still", "2:cap|unclosed; still;", ""},
        {"cap a\tb", "2:cap|a\tb;", ""},
        {"cap\tx", "", "Unknown variable/cmd: cap\tx\n"},
        {forty.c_str(), kept32.c_str(), ""},
        {"cap %s %n %x", "4:cap|%s|%n|%x;", ""},
        {"nosuch thing", "", "Unknown variable/cmd: nosuch\n"},
        {"Typeless", "", "Unknown data type vector\n"},
        {"echo a;echo b", "", "a\nb\n"},
        {"echo a // b", "", "a\n"},
        {"echo \"x; y\"", "", "x; y\n"},
        {"echo %d%s%n", "", "%d%s%n\n"},
        {"rem anything at all", "", ""},
        {"alias", "", "[?] ALIAS <aliasname> <command string>\n"},
        {"exec", "", "[?] EXEC filename.cfg\n"},
        {"listcmds list", "", "  Listcmds\n  Listtypes\n  Listvars\n"},
        {"listtypes", "", "  bool\n  float\n  HvConsoleString\n  int\n"},
        {"help", "", nullptr},
    };
    for (const LineCase& c : cases) {
        g_captured.clear();
        console->ExecuteLine(false, c.line);
        EXPECT_EQ(g_captured, c.captured) << c.line;
        // A null output marks the help row, whose full listing is left open. Searching backwards
        // from position 0 can match only at the start, so this is a prefix test.
        if (c.output)
            EXPECT_EQ(Output(), c.output) << c.line;
        else
            EXPECT_EQ(Output().rfind("Help: Executing \"listcmds\"\n  Alias\n", 0), 0u) << c.line;
    }
}

TEST_F(ConsoleTest, EmptyLinesHoldNoToken)
{
    // The return value tells whether the line began with a token. In the last line the first
    // command is empty, and the echo after it is not run either.
    for (const char* line : {"", "    ", "// comment", ";echo after"}) {
        EXPECT_FALSE(console->ExecuteLine(false, line)) << line;
        EXPECT_EQ(Output(), "") << line;
    }
    // A comment command does nothing, yet it counts as a token.
    EXPECT_TRUE(console->ExecuteLine(false, "rem"));
}

TEST_F(ConsoleTest, FormattedAndVerbatimLines)
{
    // With arguments the line is a format that is expanded once, so the %n brought in by the
    // string stays plain text.
    console->ExecuteLine(false, "cap %d %s", 7, "x%n");
    EXPECT_EQ(g_captured, "3:cap|7|x%n;");
    g_captured.clear();
    // A line longer than 79 characters is cut there.
    std::string longLine = "cap " + std::string(100, 'z');
    console->ExecuteLine(false, longLine.c_str());
    // The command name and its space take 4 of the 79 characters, which leaves 75.
    EXPECT_EQ(g_captured, "2:cap|" + std::string(75, 'z') + ";");
}

struct VarCase {
    const char* line;
    const char* output;
};

TEST_F(ConsoleTest, VariableTypesFollowTheirOperators)
{
    // The rows run in order, and each works on the value the earlier ones left. TestInt goes 5, 8,
    // 2 (8 % 3), 14 (2 | 12), 6 (14 & 6), 7 (6 ^ 1), and then tog turns any nonzero value into 0.
    // A number is read as far as it makes sense, so 12abc gives 12 and junk gives 0. TestBool 7
    // followed by ^= 1 reads false, while a raw 7 would become 6 and still read true. String
    // tokens are joined by single spaces, and an empty assignment is accepted for strings but
    // refused for the integer.
    const VarCase cases[] = {
        {"TestInt 5", ""},
        {"testint += 3", ""},
        {"TestInt", " TestInt = 8\n"},
        {"TestInt /= 0", " TestInt /= 0: division by zero refused\n"},
        {"TestInt %= 0", " TestInt %= 0: division by zero refused\n"},
        {"TestInt", " TestInt = 8\n"},
        {"TestInt %= 3", ""},
        {"TestInt", " TestInt = 2\n"},
        {"TestInt =", " TestInt =: missing value\n"},
        {"TestInt |= 12", ""},
        {"TestInt &= 6", ""},
        {"TestInt ^= 1", ""},
        {"TestInt", " TestInt = 7\n"},
        {"TestInt tog", ""},
        {"TestInt", " TestInt = 0\n"},
        {"TestInt ON", ""},
        {"TestInt", " TestInt = 1\n"},
        {"TestInt = -2147483648", ""},
        {"TestInt /= -1", ""}, // wraps instead of trapping
        {"TestInt", " TestInt = -2147483648\n"},
        {"TestInt -= 1", ""},
        {"TestInt", " TestInt = 2147483647\n"},
        {"TestInt 12abc", ""},
        {"TestInt", " TestInt = 12\n"},
        {"TestFloat 1.5", ""},
        {"TestFloat *= 3", ""},
        {"TestFloat", " TestFloat = 4.5000\n"},
        {"TestFloat /= 0", " TestFloat /= 0: division by zero refused\n"},
        {"TestFloat -= 0.25", ""},
        {"TestFloat", " TestFloat = 4.2500\n"},
        {"TestFloat = junk", ""},
        {"TestFloat", " TestFloat = 0.0000\n"},
        {"TestBool", " TestBool = false\n"},
        {"TestBool tog", ""},
        {"TestBool", " TestBool = true\n"},
        {"TestBool tog", ""},
        {"TestBool", " TestBool = false\n"},
        {"TestBool 7", ""},
        {"TestBool", " TestBool = true\n"},
        {"TestBool ^= 1", ""},
        {"TestBool", " TestBool = false\n"},
        {"TestBool = 9", ""},
        {"TestBool", " TestBool = true\n"},
        {"TestBool OFF", ""},
        {"TestBool True", ""},
        {"TestBool", " TestBool = true\n"},
        {"TestString = hello   world", ""},
        {"TestString", " TestString = \"hello world\"\n"},
        {"TestString abc \"d e\"", ""},
        {"TestString", " TestString = \"abc d e\"\n"},
        {"TestString =", ""},
        {"TestString", " TestString = \"\"\n"},
        {"TestString %s%n", ""},
        {"TestString", " TestString = \"%s%n\"\n"},
    };
    for (const VarCase& c : cases) {
        console->ExecuteLine(false, c.line);
        // Output also clears the scrollback, so a row sees only the text of its own line.
        EXPECT_EQ(Output(), c.output) << c.line;
    }
    EXPECT_EQ(g_bool, 1);
}

TEST_F(ConsoleTest, ListvarsPrintsEveryMatchingVariable)
{
    // Setting the global directly shows that the listing reads the bound variable at the time it
    // prints.
    g_int = 3;
    console->ExecuteLine(false, "listvars TESTi");
    EXPECT_EQ(Output(), " TestInt = 3\n");
    console->ExecuteLine(false, "listvars test");
    // The filter ignores case, and the matches come out sorted by name, not in the order in which
    // they were registered.
    EXPECT_EQ(Output(), " TestBool = false\n TestFloat = 0.0000\n TestInt = 3\n TestString = \"\"\n");
}

TEST_F(ConsoleTest, RestrictedLinesCannotReachGuardedRecords)
{
    console->SetRestrictionMask(1);
    // The first argument marks the line as restricted.
    console->ExecuteLine(true, "Secret 5");
    console->ExecuteLine(true, "guarded x");
    EXPECT_EQ(Output(), "Access to Secret is restricted\nAccess to Guarded is restricted\n");
    EXPECT_EQ(g_secret, 0);
    EXPECT_EQ(g_captured, "");
    // The restriction follows the line into aliases and remainders.
    console->ExecuteLine(false, "alias sneak Secret 6");
    // One refusal comes from inside the alias and the other from the command after the semicolon,
    // so both must inherit the mark.
    console->ExecuteLine(true, "sneak;Secret 7");
    EXPECT_EQ(Output(), "Access to Secret is restricted\nAccess to Secret is restricted\n");
    EXPECT_EQ(g_secret, 0);
    // The mask is still set, but an unrestricted line is not held back by it.
    console->ExecuteLine(false, "Secret 5");
    EXPECT_EQ(g_secret, 5);
    console->SetRestrictionMask(0);
    console->ExecuteLine(true, "Secret 6");
    EXPECT_EQ(g_secret, 6);
}

TEST_F(ConsoleTest, AliasesRunTheirTextVerbatimAndStopWhenTheyLoop)
{
    console->ExecuteLine(false, "Alias MyAlias echo yes %x;cap 1");
    console->ExecuteLine(false, "MYALIAS");
    EXPECT_EQ(Output(), "yes %x\n");
    EXPECT_EQ(g_captured, "2:cap|1;");
    console->ExecuteLine(false, "alias myalias echo replaced");
    console->ExecuteLine(false, "myalias");
    EXPECT_EQ(Output(), "replaced\n");

    console->ExecuteLine(false, "alias loop loop");
    // The line counts as executed even though its alias was stopped.
    EXPECT_TRUE(console->ExecuteLine(false, "loop"));
    EXPECT_EQ(Output(), "Alias loop nested too deeply\n");
    // Two aliases calling each other and an alias that redefines itself.
    console->ExecuteLine(false, "alias ping pong");
    console->ExecuteLine(false, "alias pong ping");
    console->ExecuteLine(false, "ping");
    // The message names the alias that was refused. The two names alternate by level, so moving
    // the nesting limit by one would turn ping into pong.
    EXPECT_EQ(Output(), "Alias ping nested too deeply\n");
    console->ExecuteLine(false, "alias self \"alias self echo second\";echo first");
    // The first call replaces the alias while its old text is still being run, so that text has to
    // stay valid until the call ends. The second call runs the new text.
    console->ExecuteLine(false, "self");
    console->ExecuteLine(false, "self");
    EXPECT_EQ(Output(), "first\nsecond\n");
}

TEST_F(ConsoleTest, ALineThatFansOutStopsAtItsCommandBudget)
{
    // Each level doubles or triples the work: unbounded, 2^16 or 3^16 commands.
    for (const char* text : {"\"cap x;fan;fan\"", "\"cap x;fan;fan;fan\""}) {
        // The quotes keep the semicolons inside the alias text instead of letting them split this
        // line.
        console->ExecuteLine(false, (std::string("alias fan ") + text).c_str());
        g_captured.clear();
        EXPECT_TRUE(console->ExecuteLine(false, "fan"));
        std::string out = Output();
        EXPECT_NE(out.find("Line stopped: more than 4096 commands\n"), std::string::npos) << text;
        // Equal first and last positions mean one message, although many outer levels are still
        // unwinding when the budget runs out.
        EXPECT_EQ(out.find("Line stopped"), out.rfind("Line stopped")) << "one message per line";
        // Every run adds the same 8 characters, so the length divided by 8 is the number of runs.
        size_t runs = g_captured.size() / std::string("2:cap|x;").size();
        EXPECT_LE(runs, size_t(HvConsole::kMaxLineCommands)) << text;
        // The lower bound shows that the line did a good part of its budget and was not stopped
        // early for another reason.
        EXPECT_GT(runs, 1000u) << text;
    }
    // The next line has a budget of its own.
    g_captured.clear();
    console->ExecuteLine(false, "cap again");
    EXPECT_EQ(g_captured, "2:cap|again;");
    EXPECT_EQ(Output(), "");

    // A lower budget stops the line sooner; one out of range restores 4096.
    console->SetLineCommandLimit(10);
    g_captured.clear();
    console->ExecuteLine(false, "fan");
    EXPECT_NE(Output().find("Line stopped: more than 10 commands\n"), std::string::npos);
    EXPECT_LE(g_captured.size() / std::string("2:cap|x;").size(), 10u);
    // Besides checking zero, negative and too large limits, this leaves the shared console with
    // its full budget for later tests.
    for (int limit : {0, -1, HvConsole::kMaxLineCommands + 1}) {
        console->SetLineCommandLimit(limit);
        EXPECT_EQ(console->GetLineCommandLimit(), HvConsole::kMaxLineCommands) << limit;
    }
}

class ConsoleFileTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        // The base part comes first, as it fetches the console that the file tests use.
        ConsoleTest::SetUp();
        ASSERT_TRUE(getcwd(previous, sizeof previous));
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    // Leaves the temporary folder before the fixture's members are destroyed, so the process does
    // not stay in a folder that belongs to the finished test. The negation with the cast drops a
    // result that some C libraries insist on having used.
    void TearDown() override
    {
        (void)!chdir(previous);
    }
    void WriteFile(const char* name, const std::string& text)
    {
        // Binary mode writes line ends exactly as given. The stream is a temporary, so the file is
        // flushed and closed before the next statement can execute it.
        std::ofstream(name, std::ios::binary) << text;
    }
    testsupport::TempFolder temp{"hvconsole"};
    // Members are initialised in order of declaration, so this has to follow temp.
    std::string folder = temp.path;
    char previous[4096] = {};
};

TEST_F(ConsoleFileTest, ExecRunsEachLineAndDropsTheLineEnd)
{
    // The file mixes CRLF ends, a blank line, percent signs and a last line without a line end.
    WriteFile("setup.cfg", "TestInt 42\r\nTestString = a b\r\n\r\nrem %n%n\r\necho done %s\r\n"
                           "TestBool on");
    EXPECT_TRUE(console->ExecFile("setup.cfg"));
    EXPECT_EQ(g_int, 42);
    EXPECT_STREQ(g_string.CStr(), "a b");
    EXPECT_EQ(g_bool, 1);
    EXPECT_EQ(Output(), "Execing \"setup.cfg\"\ndone %s\n");

    console->ExecuteLine(false, "exec nofile.cfg");
    // Opening the file reports the first line and the exec command adds the second.
    EXPECT_EQ(Output(), "Cannot open \"nofile.cfg\"\nEXEC: Unable to execute nofile.cfg\n");
}

TEST_F(ConsoleFileTest, ExecStaysInTheWorkingFolderAndStopsWhenItRecurses)
{
    WriteFile("self.cfg", "cap x\nexec self.cfg\n");
    EXPECT_TRUE(console->ExecFile("self.cfg"));
    std::string out = Output();
    EXPECT_NE(out.find("Exec self.cfg nested too deeply\n"), std::string::npos);
    // Each level runs cap once before it goes deeper, so the number of captures equals the number
    // of nested files allowed.
    EXPECT_EQ(g_captured.size(), std::string("2:cap|x;").size() * HvConsole::kMaxNesting);

    std::filesystem::create_directory("sub");
    WriteFile("sub/inner.cfg", "TestInt 9\n");
    // The outside file really exists, so the refusals below cannot come from a missing file.
    WriteFile("../hvconsole-outside.cfg", "TestInt 1\n");
    for (const char* bad : {"../hvconsole-outside.cfg", "sub/../../hvconsole-outside.cfg",
                            "/etc/hostname", "C:\\x.cfg"}) {
        EXPECT_FALSE(console->ExecFile(bad)) << bad;
        // A refused path gives the same message as a file that cannot be opened.
        EXPECT_EQ(Output(), std::string("Cannot open \"") + bad + "\"\n") << bad;
    }
    std::filesystem::remove("../hvconsole-outside.cfg");
    // A backslash works as a folder separator. The value 9 comes from this file; the outside one
    // would have set 1.
    EXPECT_TRUE(console->ExecFile("sub\\inner.cfg"));
    EXPECT_EQ(g_int, 9);
}

TEST_F(ConsoleFileTest, FilesThatFanOutShareTheTypedLinesBudget)
{
    // The nesting limit bounds only the depth. Two calls per level still double the work each
    // time, which the shared budget has to stop.
    WriteFile("twice.cfg", "cap x\nexec twice.cfg\nexec twice.cfg\n");
    console->ExecuteLine(false, "exec twice.cfg");
    std::string out = Output();
    EXPECT_NE(out.find("Line stopped: more than 4096 commands\n"), std::string::npos);
    EXPECT_LE(g_captured.size() / std::string("2:cap|x;").size(), size_t(HvConsole::kMaxLineCommands));

    // Run on its own, a file's lines are lines of their own: one stopped line
    // does not end the file.
    console->ExecuteLine(false, "alias fan \"fan;fan\"");
    WriteFile("fan.cfg", "fan\ncap after\n");
    g_captured.clear();
    EXPECT_TRUE(console->ExecFile("fan.cfg"));
    // The new fan contains no cap, so the one capture comes from the line after the stopped one.
    EXPECT_EQ(g_captured, "2:cap|after;");
    EXPECT_NE(Output().find("Line stopped"), std::string::npos);
}

TEST_F(ConsoleTest, ScrollbackKeepsLinesNewestFirstAndIsBounded)
{
    console->Printf("one\ntwo\n");
    EXPECT_STREQ(console->GetScrollbackLine(0), "two\n");
    // One text with two lines makes two entries, and the older one reaches on into the newer.
    EXPECT_STREQ(console->GetScrollbackLine(1), "one\ntwo\n");
    EXPECT_EQ(console->GetScrollbackLine(-1), nullptr);
    EXPECT_EQ(console->GetScrollbackLine(console->GetScrollbackCount()), nullptr);

    int before = console->GetScrollbackCount();
    // Blank lines and empty texts make no entry.
    console->Printf("\n");
    console->Printf("%s", "");
    EXPECT_EQ(console->GetScrollbackCount(), before);

    console->DisableScrollback();
    console->Printf("hidden\n");
    EXPECT_EQ(console->GetScrollbackCount(), before);
    console->EnableScrollback();

    for (int i = 0; i < HvConsole::kMaxScrollback + 50; ++i)
        console->Printf("line %d\n", i);
    EXPECT_EQ(console->GetScrollbackCount(), HvConsole::kMaxScrollback);
    // The loop's last number is kMaxScrollback + 49, so the oldest lines are the ones dropped.
    EXPECT_EQ(std::string(console->GetScrollbackLine(0)),
              "line " + std::to_string(HvConsole::kMaxScrollback + 49) + "\n");

    // A text longer than the output buffer is cut, not overrun.
    std::string huge(5000, 'h');
    console->Printf("%s", huge.c_str());
    // One place of the buffer goes to the terminating zero.
    EXPECT_EQ(std::string(console->GetScrollbackLine(0)).size(), size_t(HvConsole::kPrintfSize - 1));
}

TEST_F(ConsoleTest, RecordsAreBoundedAndLeaveTheMapsWhenDestroyed)
{
    {
        HvConsoleCmd temporary("TempCmd", Capture);
        int32_t value = 0;
        HvConsoleVar temporaryVar("TempVar", &value, "int");
        // These records were created after the merge in SetUp, so another one is needed to find
        // them.
        console->Merge(console);
        console->ExecuteLine(false, "tempcmd 1;tempvar 4");
        EXPECT_EQ(g_captured, "2:tempcmd|1;");
        EXPECT_EQ(value, 4);
    }
    // Both records and the local value are gone by now, and a name left in the maps would lead to
    // destroyed objects.
    console->ExecuteLine(false, "tempcmd;tempvar");
    EXPECT_EQ(Output(), "Unknown variable/cmd: tempcmd\nUnknown variable/cmd: tempvar\n");

    std::vector<std::unique_ptr<HvConsoleCmd>> many;
    std::vector<std::string> names;
    // All names are stored before any pointer to their text is taken, since a growing vector may
    // move its strings.
    for (int i = 0; i < HvConsole::kMaxRecords + 5; ++i)
        names.push_back("many" + std::to_string(i));
    for (const std::string& name : names)
        many.push_back(std::make_unique<HvConsoleCmd>(name.c_str(), Capture));
    console->Merge(console);
    EXPECT_NE(console->FindCommand("many0"), nullptr);
    // When the room runs out, the earlier records stay and the later ones are refused.
    EXPECT_EQ(console->FindCommand(names.back().c_str()), nullptr);
    many.clear();
    EXPECT_EQ(console->FindCommand("many0"), nullptr);
    // Room again once they are gone.
    HvConsoleCmd again("AgainCmd", Capture);
    console->Merge(console);
    EXPECT_NE(console->FindCommand("againcmd"), nullptr);
}

} // namespace
