#include "DmCore/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* text;
    bool ok;
    std::vector<std::string> tokens;
};

TEST(CommandLineTest, SplitCommandLineTable)
{
    const SplitCase cases[] = {
        {"", false, {}},
        {"\"C:\\Games\\Vantor.exe\"", false, {}},
        {"-f", true, {"-f"}},
        // The game's own start: the friends and the lobby plug-ins, the lobby with its argument text.
        {"\"C:\\Program Files\\Vantor\\Vantor.exe\" -f -l +sg \"Kelvra\"", true, {"-f ", "-l +sg \"Kelvra\""}},
        {"+user bob +pswd secret", true, {"+user bob ", "+pswd secret"}},
        {"+user bob -f x", true, {"+user bob ", "-f x"}},
        // A switch character inside the token's quote pair ends nothing.
        {"-l \"a-b+c\" -f", true, {"-l \"a-b+c\" ", "-f"}},
        {"+pswd \"p-w+d\"", true, {"+pswd \"p-w+d\""}},
        // The first token's pair is the text's first quotes, even before it
        // (the program path): the '-' in the later quotes splits, and the
        // token after it opens a quote it never closes.
        {"\"x\" -l \"a-b\"", false, {}},
        {"\"x\" -l \"a-b\"\"", true, {"-l \"a", "-b\"\""}},
        // A quote left open fails the whole line.
        {"-f \"open", false, {}},
        {"-f ok -l \"open", false, {}},
        {"path -", true, {"-"}},
        // Switch characters inside a leading quoted program path start nothing.
        {"\"/opt/my-games/Vantor\" -l +sg Kelvra", true, {"-l +sg Kelvra"}},
        {"\"C:\\a+b\\x-y\\Vantor.exe\" +user bob -f", true, {"+user bob ", "-f"}},
        {"  \"/opt/lobby-startup-client\" -l +sg \"Kelvra\"", true, {"-l +sg \"Kelvra\""}},
        {"\"/opt/my-games/Vantor\"", false, {}},
        {"--", true, {"-", "-"}},
        {"+a+b", true, {"+a", "+b"}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> tokens{"stale"};
        EXPECT_EQ(client::SplitCommandLine(c.text, tokens), c.ok) << c.text;
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

TEST(CommandLineTest, TokenNamesAndArguments)
{
    struct {
        const char* token;
        const char* name;
        const char* args;
    } rows[] = {
        {"-l +sg \"Kelvra\"", "l", "+sg \"Kelvra\""}, {"-f ", "f", ""}, {"-f", "f", ""},
        {"+user  bob  ", "user", "bob"},              {"-", "", ""},    {"+pswd\tx", "pswd", "x"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(client::TokenName(r.token), r.name) << r.token;
        EXPECT_EQ(client::TokenArguments(r.token), r.args) << r.token;
    }
}

TEST(CommandLineTest, HandOffsWithAPasswordAloneAreRefused)
{
    EXPECT_TRUE(client::HandOffLineAcceptable("\"Vantor.exe\" -f -l +sg \"Kelvra\""));
    EXPECT_TRUE(client::HandOffLineAcceptable("+user bob +pswd x"));
    EXPECT_FALSE(client::HandOffLineAcceptable("+pswd x"));
    EXPECT_FALSE(client::HandOffLineAcceptable("+pswd x -l \"+user bob\"")) << "a quoted +user is an argument";
    EXPECT_TRUE(client::HandOffLineAcceptable("-l +pswd x")) << "a plug-in's argument, not an account switch";
    EXPECT_TRUE(client::HandOffLineAcceptable("Vantor.exe"));
}

} // namespace

namespace {

TEST(CommandLineTest, TheProgramsLineSplitsBackIntoItsArguments)
{
    EXPECT_EQ(client::WindowsProgramPath("/opt/my-games/Vantor"), "C:\\opt\\my-games\\Vantor");
    const std::string line =
        client::ProgramCommandLine("/opt/my-games/Vantor", {"-l", "+sg", "Night Raid", "+pswd", "a\"b"});
    EXPECT_EQ(line, "\"/opt/my-games/Vantor\" -l +sg \"Night Raid\" +pswd \"a\\\"b\"");
    std::vector<std::string> tokens;
    ASSERT_TRUE(client::SplitCommandLine(client::ProgramCommandLine("/opt/my-games/Vantor", {"-l", "+sg", "Kelvra"}),
                                         tokens));
    EXPECT_EQ(tokens, (std::vector<std::string>{"-l +sg Kelvra"}));
}

} // namespace
