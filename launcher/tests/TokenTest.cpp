#include "launcher/ServerCommandLine.h"

#include <gtest/gtest.h>

namespace {
TokenValues Values()
{
    TokenValues v;
    v.ipAddress = "10.0.0.9";
    v.gamePort = 27015;
    v.sessionName = "Bob's 100% Server";
    v.sessionId = 5001;
    v.gameName = "Kelvra";
    v.playerName = "alice";
    v.roomPassword = "pw";
    v.maxPlayers = 8;
    return v;
}

struct ReplaceCase {
    const char* templ;
    const char* result;
};
class Tokens : public ::testing::TestWithParam<ReplaceCase> {};
TEST_P(Tokens, Replace)
{
    EXPECT_EQ(ReplaceTokens(GetParam().templ, Values()), GetParam().result);
}
INSTANTIATE_TEST_SUITE_P(
    Table, Tokens,
    ::testing::Values(
        ReplaceCase{"-port %GAMEPORT% -ip %IPADDRESS%", "-port 27015 -ip 10.0.0.9"},
        ReplaceCase{"%SESSIONID%/%GAMENAME%/%PLAYERNAME%/%ROOMPASSWORD%/%MAXPLAYERS%", "5001/Kelvra/alice/pw/8"},
        ReplaceCase{"%ROOMNAME%=%SESSIONNAME%", "Bob's 100% Server=Bob's 100% Server"},
        // A token twice: everywhere.
        ReplaceCase{"%GAMEPORT%:%GAMEPORT%", "27015:27015"},
        // Not a token: stays.
        ReplaceCase{"%HOME% %PATH%", "%HOME% %PATH%"},
        // The candidate is "% x %", so %GAMEPORT% inside it is not seen.
        ReplaceCase{"a% x %GAMEPORT%", "a% x %GAMEPORT%"},
        // No closing "%": the rest stays.
        ReplaceCase{"%GAMEPORT% 50%", "27015 50%"}, ReplaceCase{"%", "%"}, ReplaceCase{"", ""},
        // A value holding "%" is not scanned.
        ReplaceCase{"%ROOMNAME%%GAMENAME%", "Bob's 100% ServerKelvra"}));

TEST(Tokens, ValueHoldingATokenStaysAsGiven)
{
    TokenValues v = Values();
    v.playerName = "%GAMENAME%";
    EXPECT_EQ(ReplaceTokens("%PLAYERNAME% %GAMENAME%", v), "%GAMENAME% Kelvra");
}

struct WordsCase {
    const char* text;
    std::vector<std::string> words;
};
class Words : public ::testing::TestWithParam<WordsCase> {};
TEST_P(Words, SplitBeforeReplacing)
{
    EXPECT_EQ(ServerArguments(GetParam().text, Values()), GetParam().words);
}
INSTANTIATE_TEST_SUITE_P(
    Table, Words,
    ::testing::Values(
        // A session name with blanks stays one argument; shell characters are plain text.
        WordsCase{"-name %SESSIONNAME% -port %GAMEPORT%", {"-name", "Bob's 100% Server", "-port", "27015"}},
        WordsCase{"  -a\t-b  ", {"-a", "-b"}}, WordsCase{"\"two words\" x", {"two words", "x"}},
        WordsCase{"-m \"%GAMENAME% map\"", {"-m", "Kelvra map"}}, WordsCase{"\"\" x", {"", "x"}},
        WordsCase{"; rm -rf / $(id) `id`", {";", "rm", "-rf", "/", "$(id)", "`id`"}},
        WordsCase{"\"open quote", {"open quote"}}, WordsCase{"", {}}));

TEST(Tokens, ExecuteTextSplitsAtTheFirstBlank)
{
    std::string path, args;
    SplitExecute("/opt/game/server -a b", path, args);
    EXPECT_EQ(path, "/opt/game/server");
    EXPECT_EQ(args, " -a b");
    SplitExecute("/opt/game/server", path, args);
    EXPECT_EQ(path, "/opt/game/server");
    EXPECT_EQ(args, "");
    SplitExecute("/opt/my game/server -x", path, args);
    EXPECT_EQ(path, "/opt/my");
    EXPECT_EQ(args, " game/server -x");
}
} // namespace
