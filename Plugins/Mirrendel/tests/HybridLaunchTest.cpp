// The hybrid-executable starter's rules without a window: the launch record
// byte by byte, templates into words, a peer's line against the member's own
// template, the password kept out of the words, the program from the
// member's own catalogue entry.
#include <gtest/gtest.h>

#include <optional>

#include "Mirrendel/HybridLaunch.h"
#include "shell/Process.h"

namespace {

using namespace mirrendel;
using Words = std::vector<std::string>;

TEST(LaunchRecordTest, IsCodeLittleEndianThenTheLineThenZeros)
{
    const auto bytes = EncodeLaunchRecord({0x01020304, "-client 10.0.0.5"});
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 260u);
    EXPECT_EQ((*bytes)[0], 0x04);
    EXPECT_EQ((*bytes)[1], 0x03);
    EXPECT_EQ((*bytes)[2], 0x02);
    EXPECT_EQ((*bytes)[3], 0x01);
    EXPECT_EQ(std::string(bytes->begin() + 4, bytes->begin() + 20), "-client 10.0.0.5");
    for (size_t i = 20; i < 260; ++i) ASSERT_EQ((*bytes)[i], 0) << i;
    // A negative code travels as its two's complement.
    const auto failed = EncodeLaunchRecord({-1, ""});
    ASSERT_TRUE(failed);
    EXPECT_EQ((*failed)[0], 0xFF);
    EXPECT_EQ((*failed)[3], 0xFF);
}

TEST(LaunchRecordTest, ALineThatDoesNotFitIsRefusedNotCut)
{
    EXPECT_TRUE(EncodeLaunchRecord({0, std::string(250, 'a')}));
    const auto full = EncodeLaunchRecord({0, std::string(250, 'a')});
    EXPECT_EQ((*full)[253], 'a');
    EXPECT_EQ((*full)[254], 0) << "the NUL stays within the record's 255 data bytes";
    EXPECT_FALSE(EncodeLaunchRecord({0, std::string(251, 'a')}));
    EXPECT_FALSE(EncodeLaunchRecord({0, std::string("a\0b", 3)}));
}

struct DecodeCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    int32_t code;
    std::string line;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> head, size_t fill = 0, uint8_t with = 0)
{
    std::vector<uint8_t> v;
    for (int b : head) v.push_back(static_cast<uint8_t>(b));
    v.insert(v.end(), fill, with);
    return v;
}

TEST(LaunchRecordTest, APeersBytesAreReadWithinTheRecord)
{
    const DecodeCase cases[] = {
        {"empty", {}, false, 0, ""},
        {"three bytes", Bytes({1, 2, 3}), false, 0, ""},
        {"code only", Bytes({7, 0, 0, 0}), true, 7, ""},
        {"line with NUL", Bytes({0, 0, 0, 0, '-', 'x', 0, 'y'}), true, 0, "-x"},
        {"line without NUL ends at the data", Bytes({0, 0, 0, 0}, 300, 'z'), true, 0, std::string(250, 'z')},
        {"short line without NUL", Bytes({0, 0, 0, 0, 'a', 'b'}), true, 0, "ab"},
        {"negative code", Bytes({0xFE, 0xFF, 0xFF, 0xFF}), true, -2, ""},
    };
    for (const DecodeCase& c : cases) {
        const auto r = DecodeLaunchRecord(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(r.has_value(), c.ok) << c.what;
        if (!r) continue;
        EXPECT_EQ(r->code, c.code) << c.what;
        EXPECT_EQ(r->line, c.line) << c.what;
    }
    EXPECT_FALSE(DecodeLaunchRecord(nullptr, 10));
}

struct ExpandCase {
    const char* text;
    Words words;
};

TEST(TemplateWordsTest, SplitFirstThenReplacedPerWord)
{
    const TemplateValues v{"erin", "Night Raid", "pw", 8};
    const ExpandCase cases[] = {
        {"-server -mission mission\\yard.mis", {"-server", "-mission", "mission\\yard.mis"}},
        {"-name %PLAYERNAME% -as %PLAYERNAME%", {"-name", "erin", "-as", "erin"}},
        {"-room %ROOMNAME% -max %MAXPLAYERS%", {"-room", "Night Raid", "-max", "8"}},
        {"-title=%ROOMNAME%!", {"-title=Night Raid!"}},
        {"-pass %ROOMPASSWORD%", {"-pass", "%ROOMPASSWORD%"}},
        {"", {}},
        {"\"quoted word\" %PLAYERNAME%%PLAYERNAME%", {"quoted word", "erinerin"}},
    };
    for (const ExpandCase& c : cases) EXPECT_EQ(ExpandTemplateWords(c.text, v), c.words) << c.text;
    // A name that is itself a placeholder is not replaced again.
    EXPECT_EQ(ExpandTemplateWords("%PLAYERNAME%", {"%PLAYERNAME%", "", "", 0}), Words{"%PLAYERNAME%"});
}

TEST(TemplateWordsTest, JoinedWordsComeBackWordForWord)
{
    const Words cases[] = {
        {"-client", "10.0.0.5"},
        {"a b", "c\td", "e\"f", ""},
        {"C:\\My Games\\", "x\\\"y", "\\"},
        {"\"\"", " ", "end\\"},
        // A backslash before a blank: the blank's quotes open ahead of it.
        {"\\ -server"},
        {"\\ "},
        {"a\\\\ b", "\\\"\\ \\"},
        {"\\\t\\", " \\ "},
    };
    for (const Words& w : cases) EXPECT_EQ(shell::SplitArguments(JoinArguments(w)), w) << JoinArguments(w);
}

TEST(LaunchWordsTest, ThePasswordGoesToTheGamesEntryNotTheWords)
{
    const auto env = WordsForLaunch("-client 10.0.0.5 %ROOMPASSWORD% -p=%ROOMPASSWORD%", "s3cret", "KELVRA_JOIN_PASSWORD");
    EXPECT_EQ(env.words, (Words{"-client", "10.0.0.5", "-p="}));
    ASSERT_EQ(env.environment.size(), 1u);
    EXPECT_EQ(env.environment[0].first, "KELVRA_JOIN_PASSWORD");
    EXPECT_EQ(env.environment[0].second, "s3cret");
    // Without an entry named the template's own place takes it.
    const auto words = WordsForLaunch("-pass %ROOMPASSWORD%", "a b", "");
    EXPECT_EQ(words.words, (Words{"-pass", "a b"}));
    EXPECT_TRUE(words.environment.empty());
    EXPECT_TRUE(WordsForLaunch("-x", "p", "BAD NAME").environment.empty());
}

struct PeerCase {
    const char* line;
    bool allowed;
};

TEST(PeerLineTest, OnlyTheOwnTemplatesOptionsAndNoControlCharacters)
{
    const std::string own = "-client %LOCALIP% -name %PLAYERNAME%";
    const PeerCase cases[] = {
        {"-client 10.0.0.5", true},
        {"-client 10.0.0.5 -name %PLAYERNAME%", true},
        {"", true},
        {"-client 10.0.0.5 -mission mission\\other.mis", false},
        {"-server", false},
        {"-client \"-exec\"", false},
        {"-client 10.0.0.5\n-server", false},
        {"-client\t10.0.0.5", false},
        {"-client 10.0.0.5\x7f", false},
        {"-client ../../etc", true}, // a value, not an option: the program stays the member's own
    };
    for (const PeerCase& c : cases) EXPECT_EQ(PeerLineAllowed(c.line, own), c.allowed) << c.line;
}

// What the member's game gets from a peer's line: the words as the line
// splits, checked again once the placeholders are in, and joined so that the
// stored line splits back into exactly them.
TEST(PeerLineTest, TheCheckedWordsAreTheStartedWords)
{
    const std::string own = "-client %LOCALIP% -name %PLAYERNAME%";
    const TemplateValues room{"erin", "Night Raid", "", 8};
    const struct {
        const char* line;
        TemplateValues values;
        std::optional<Words> words;
    } cases[] = {
        {"-client 10.0.0.5 -name %PLAYERNAME%", room, Words{"-client", "10.0.0.5", "-name", "erin"}},
        // One word, not an option; it stays one word when stored and started.
        {"\"\\ -server", room, Words{"\\ -server"}},
        {"\"\\ ", room, Words{"\\ "}},
        // A room named like an option makes one of the word that names it.
        {"-client %ROOMNAME%", {"erin", "-server", "", 8}, std::nullopt},
        {"-client x%ROOMNAME%", {"erin", "-server", "", 8}, Words{"-client", "x-server"}},
        {"-server", room, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto words = PeerLaunchWords(c.line, own, c.values);
        EXPECT_EQ(words, c.words) << c.line;
        if (!words) continue;
        const std::string stored = JoinArguments(*words);
        EXPECT_EQ(WordsForLaunch(stored, "pw", "KELVRA_JOIN_PASSWORD").words, *words) << c.line << " as " << stored;
    }
}

struct ProgramCase {
    const char* path;
    const char* exec;
    const char* program; // null: none
};

TEST(ProgramPathTest, ExePathAndABareExecWithOneSeparator)
{
    const ProgramCase cases[] = {
        {"C:\\Games\\Kelvra\\", "Kelvra", "C:\\Games\\Kelvra\\Kelvra"},
        {"C:\\Games\\Kelvra", "Kelvra", "C:\\Games\\Kelvra\\Kelvra"},
        {"C:\\Games\\Kelvra\\\\", "Kelvra", "C:\\Games\\Kelvra\\Kelvra"},
        {"/opt/kelvra/", "Kelvra", "/opt/kelvra\\Kelvra"},
        {"C:\\Games\\", "..\\evil", nullptr},
        {"C:\\Games\\", "bin/sh", nullptr},
        {"C:\\Games\\", "..", nullptr},
        {"C:\\Games\\", "", nullptr},
        {"", "Kelvra", nullptr},
    };
    for (const ProgramCase& c : cases) {
        const auto p = ProgramPath(c.path, c.exec);
        if (!c.program) EXPECT_FALSE(p) << c.path << " " << c.exec;
        else EXPECT_EQ(p.value_or("(none)"), c.program);
    }
    EXPECT_TRUE(ValidVariableName("KELVRA_JOIN_PASSWORD"));
    EXPECT_FALSE(ValidVariableName("1X"));
    EXPECT_FALSE(ValidVariableName("A=B"));
}

} // namespace
