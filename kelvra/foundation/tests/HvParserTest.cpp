/*
 * Runs texts through HvParser and compares the tokens: words split at white space, quoted texts
 * kept whole, comments left out. Most tests use Tokens, which reads to the end and checks the end
 * state as well.
 */
#include "foundation/HvParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The result of NextToken marks the end, not an empty token, because a quoted empty text is a
// valid token.
std::vector<std::string> Tokens(const std::string& text)
{
    std::istringstream in(text);
    HvParser p(&in);
    std::vector<std::string> out;
    while (p.NextToken()) out.push_back(p.GetToken());
    EXPECT_STREQ(p.GetToken(), "");
    EXPECT_FALSE(p.NextToken()); // and at once on every later call
    return out;
}

using V = std::vector<std::string>;

// A comment begins only where a token could begin, so "tok//" stays a word and the rest of its
// line is read as words. An open quote ends with its line, while an open block comment swallows
// everything up to the end of the text.
TEST(HvParser, TokenTable)
{
    struct Case {
        const char* text;
        V tokens;
    } cases[] = {
        {"", {}},
        {"// only a comment\n/* and\n a block */\n", {}},
        {"a b\tc\n d", {"a", "b", "c", "d"}},
        {"one /* spans\nlines */ two", {"one", "two"}},
        {"tok// not a comment\nnext", {"tok//", "not", "a", "comment", "next"}},
        {"a //comment here\nb", {"a", "b"}},
        {"\"\" x", {"", "x"}},
        {"\"two words\" \"x\"y", {"two words", "x", "y"}},
        {"\"unterminated quote\nnext line", {"unterminated quote", "next", "line"}},
        {"/not/a/comment x", {"/not/a/comment", "x"}},
        {"a /* never closed\nb c", {"a"}},
        {"last // at end of file", {"last"}},
        {"\"NAME\" \"\\mods\\x\"", {"NAME", "\\mods\\x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(HvParser, CarriageReturnLineFeedGivesTheSameTokens)
{
    // The open quote matters most here: its token ends at the line end and must not keep the
    // carriage return.
    const char* lf = "// header\n\"\\mods\\a\"\nNAME \"Alpha Mod\"\nx /* c\nd */ y\n\"open\nlast";
    std::string crlf;
    for (const char* p = lf; *p; ++p) {
        if (*p == '\n') crlf += '\r';
        crlf += *p;
    }
    EXPECT_EQ(Tokens(crlf), Tokens(lf));
    EXPECT_EQ(Tokens(lf), (V{"\\mods\\a", "NAME", "Alpha Mod", "x", "y", "open", "last"}));
}

TEST(HvParser, OverLongLinesAreReadWhole)
{
    // A line cut into pieces would split this token in two, and the long run of blanks must not
    // yield an empty one.
    std::string longToken(5000, 'x');
    std::string text = "first " + longToken + " tail\nsecond line\n" + std::string(3000, ' ') + "third\n";
    EXPECT_EQ(Tokens(text), (V{"first", longToken, "tail", "second", "line", "third"}));
}

TEST(HvParser, ResetStartsOverAndNullSourceEndsAtOnce)
{
    HvParser p(nullptr);
    EXPECT_FALSE(p.NextToken());
    std::istringstream in("a b");
    p.Reset(&in);
    ASSERT_TRUE(p.NextToken());
    EXPECT_STREQ(p.GetToken(), "a");
    // Lines are counted from 1.
    EXPECT_EQ(p.GetLineNumber(), 1);
    ASSERT_TRUE(p.NextToken());
    EXPECT_STREQ(p.GetToken(), "b");
    EXPECT_FALSE(p.NextToken());
    EXPECT_TRUE(p.AtEnd());
}

} // namespace
