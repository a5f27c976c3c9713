/*
 * Checks that the tokenizer splits UTF-16 text on blanks or given delimiters, handles quotes and
 * backslashes, and counts tokens without consuming them. Split drains a tokenizer into a vector
 * that the table compares with the expected tokens.
 */
#include "foundation/HvWTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Split(const char16_t* text, const char16_t* delims = nullptr)
{
    HvWTokenizer t = delims ? HvWTokenizer(HvWString(text), HvWString(delims)) : HvWTokenizer(HvWString(text));
    // Taken before the loop, because CountTokens gives only the tokens still unread.
    int32_t count = t.CountTokens();
    std::vector<std::u16string> out;
    while (t.HasMoreTokens()) {
        HvWString tok = t.NextToken();
        // A null buffer becomes an empty string, since std::u16string must not be built from null.
        out.emplace_back(tok.GetBuffer() ? tok.GetBuffer() : u"");
    }
    EXPECT_EQ(count, int32_t(out.size())) << "CountTokens disagrees";
    return out;
}

using V = std::vector<std::u16string>;

TEST(HvWTokenizer, TokenTable)
{
    // Adjacent delimiters make no empty token: "a,b,,c" split on commas gives three.
    struct Case {
        const char16_t* text;
        const char16_t* delims;
        V tokens;
    } cases[] = {
        {u" \t\r\n ", nullptr, {}},
        {u"key text", nullptr, {u"key", u"text"}},
        {u"key \"two words\" tail", nullptr, {u"key", u"two words", u"tail"}},
        {u"\"say \\\"hi\\\"\"", nullptr, {u"say \"hi\""}},
        {u"\"back\\\\slash\"", nullptr, {u"back\\slash"}},
        {u"\"drop\\n lone\"", nullptr, {u"dropn lone"}},
        {u"\"never closed", nullptr, {u"never closed"}},
        {u"a,b,,c", u",", {u"a", u"b", u"c"}},
        {u"key\r\n", nullptr, {u"key"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.text, c.delims), c.tokens);
}

TEST(HvWTokenizer, CountDoesNotMove)
{
    HvWTokenizer t(HvWString(u"a b c"));
    EXPECT_EQ(t.CountTokens(), 3);
    HvWString first = t.NextToken();
    EXPECT_TRUE(first == u"a");
    EXPECT_EQ(t.CountTokens(), 2);
    // Asked twice, because a count that consumed tokens would differ here.
    EXPECT_EQ(t.CountTokens(), 2);
}

} // namespace
