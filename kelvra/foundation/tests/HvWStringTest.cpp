/*
 * Checks a 16-bit string whose copies share one counted buffer until one of them is written to.
 * Empty strings normally have no buffer at all, and many tests check for that null pointer
 * directly. The tests move from construction and comparison to sharing, then to appending,
 * searching and number conversion, and end with the eight-bit forms. GetBuffer, ShareCount and
 * Capacity show whether an operation shared, copied or reallocated, which the text alone would not
 * reveal.
 */
#include "foundation/HvWString.h"

#include "foundation/HvString.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += char(v);
    return s;
}

// Maps a missing buffer to empty text, so it cannot tell the two apart; tests that care look at
// GetBuffer.
std::u16string Text(const HvWString& s)
{
    return s.GetBuffer() ? std::u16string(s.GetBuffer()) : std::u16string();
}

std::string Narrow(const HvWString& s)
{
    return s.ToHvString().CStr();
}

} // namespace

TEST(HvWString, ConstructionWidensBytesAndKeepsTheEmptyRepresentation)
{
    const HvWString none;
    EXPECT_EQ(none.GetBuffer(), nullptr);
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_EQ(HvWString(static_cast<const char*>(nullptr)).GetBuffer(), nullptr);
    EXPECT_EQ(HvWString(static_cast<const char16_t*>(nullptr)).GetBuffer(), nullptr);
    EXPECT_EQ(HvWString(0).GetBuffer(), nullptr);

    // Widening keeps the number of each byte, so 0x80 becomes U+0080 and not the euro sign.
    // Narrowing does map the euro sign to 0x80, so the two directions are not mirror images.
    const HvWString latin("caf\xE9\x80");
    EXPECT_EQ(Text(latin), std::u16string(u"caf\u00E9\u0080")); // byte values kept
    EXPECT_EQ(Text(HvWString(u"\u4E2D\u6587")), std::u16string(u"\u4E2D\u6587"));

    // Room for five characters and the terminator, all set to zero, so the string has a buffer but
    // a length of 0.
    const HvWString reserved(5);
    EXPECT_EQ(reserved.Capacity(), 6u);
    EXPECT_EQ(reserved.Length(), 0u);
    ASSERT_NE(reserved.GetBuffer(), nullptr);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(reserved[i], 0);
}

TEST(HvWString, EqualityFollowsTheNullRules)
{
    const HvWString none, empty(""), abc("abc");
    EXPECT_TRUE(none == HvWString());
    // A missing buffer and an allocated empty text are different, and the first sorts before the
    // second.
    EXPECT_FALSE(none == empty); // exactly one null buffer
    EXPECT_TRUE(empty == u"");
    EXPECT_FALSE(none == u"");
    EXPECT_TRUE(none == static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(abc == u"abc");
    EXPECT_TRUE(abc != u"abd");
    EXPECT_TRUE(abc == HvWString(u"abc"));

    EXPECT_TRUE(HvWString("a") < HvWString("b"));
    EXPECT_TRUE(HvWString("b") > HvWString("a"));
    EXPECT_TRUE(HvWString(u"\u00E9") > HvWString("z"));
    EXPECT_TRUE(none < empty);
    EXPECT_FALSE(empty < none);
    EXPECT_TRUE(empty > none);
    EXPECT_FALSE(none > none);
}

TEST(HvWString, WritesThroughACopyLeaveTheOriginal)
{
    HvWString a(u"abc");
    HvWString b(a);
    EXPECT_EQ(a.ShareCount(), 2u);
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());

    // The write goes to a private buffer made for b, which is why the share count of a falls back
    // to 1.
    b[1] = u'X';
    EXPECT_EQ(Text(a), u"abc");
    EXPECT_EQ(Text(b), u"aXc");
    EXPECT_EQ(a.ShareCount(), 1u);

    HvWString c(a);
    c.ToUpper();
    EXPECT_EQ(Text(a), u"abc");
    EXPECT_EQ(Text(c), u"ABC");

    HvWString d(a);
    // The append already separates d from a. The assignment to e further down has to let go of a
    // shared buffer without touching its text.
    d += u"!";
    d.Clear();
    HvWString e(a);
    e = u"other";
    EXPECT_EQ(Text(a), u"abc");
    EXPECT_EQ(a.ShareCount(), 1u);
}

TEST(HvWString, ManyHoldersNeverWrapTheCount)
{
    // An 8-bit count would wrap at 256 holders and free the text under the
    // remaining ones; the sanitizers would report the use after free.
    auto first = std::make_unique<HvWString>(u"shared by many");
    // 300 copies and the original make 301 holders.
    std::vector<HvWString> copies(300, *first);
    EXPECT_EQ(first->ShareCount(), 301u);
    copies.resize(1);
    // With the original gone, the one remaining copy must keep the buffer alive by itself.
    first.reset();
    EXPECT_EQ(copies[0].ShareCount(), 1u);
    EXPECT_EQ(Text(copies[0]), u"shared by many");
}

TEST(HvWString, AssignmentSharesOrRebuilds)
{
    HvWString a(u"same");
    HvWString b(u"same");
    const char16_t* bBuffer = b.GetBuffer();
    // Texts are compared before anything is shared, so b keeps its own buffer here, whereas c
    // below takes over the buffer of a.
    b = a; // equal texts: nothing happens
    EXPECT_EQ(b.GetBuffer(), bBuffer);
    HvWString c(u"other");
    c = a;
    EXPECT_EQ(c.GetBuffer(), a.GetBuffer());
    EXPECT_EQ(a.ShareCount(), 2u);

    c = "narrow";
    EXPECT_EQ(Text(c), u"narrow");
    // The source lies inside the buffer being replaced, so it must be copied before that buffer is
    // released.
    c = c.GetBuffer() + 2; // a tail of its own text
    EXPECT_EQ(Text(c), u"rrow");
    c = static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(c.GetBuffer(), nullptr);
}

TEST(HvWString, Appending)
{
    HvWString s;
    s += u'a';
    s += "b\xE9";
    s += u"cd";
    s += HvWString(u"e");
    s += static_cast<const char*>(nullptr);
    s += static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(Text(s), u"ab\u00E9cde");
    // Six characters and the terminator: operator += leaves no slack, unlike AppendInPlace.
    EXPECT_EQ(s.Capacity(), 7u);
    s += s;
    EXPECT_EQ(Text(s), u"ab\u00E9cdeab\u00E9cde");

    EXPECT_EQ(Text(HvWString(u"x") + "y"), u"xy");
    EXPECT_EQ(Text("x" + HvWString(u"y")), u"xy");
    EXPECT_EQ(Text(HvWString(u"x") + HvWString(u"y")), u"xy");
}

TEST(HvWString, SubstringsAndSearch)
{
    // Substring takes a start and an end that is not included, while Mid takes a start and a
    // count: Substring(6,11) covers 6 to 10 and Mid(1,3) covers 1 to 3. An empty result has no
    // buffer, hence nullptr in the last rows.
    const HvWString s(u"Hello world");
    struct Case {
        const char* name;
        HvWString result;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"Substring(0,5)", s.Substring(0, 5), u"Hello"},
        {"Substring(6,11)", s.Substring(6, 11), u"world"},
        {"Mid(6)", s.Mid(6), u"world"},
        {"Mid(1,3)", s.Mid(1, 3), u"ell"},
        {"Left(4)", s.Left(4), u"Hell"},
        {"Right(3)", s.Right(3), u"rld"},
        {"Right(0)", s.Right(0), nullptr},
        {"Substring(2,2)", s.Substring(2, 2), nullptr},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.result == c.expected) << c.name << ": " << Narrow(c.result);

    EXPECT_EQ(s.Find(u'o'), 4);
    EXPECT_EQ(s.Find(u'o', 5), 7);
    EXPECT_EQ(s.Find(u'z'), -1);
    EXPECT_EQ(s.Find(u'H', 11), -1);
    EXPECT_EQ(s.Find(u'H', 1000), -1);
    int index = -7;
    EXPECT_TRUE(s.Find(u'w', 0, index));
    EXPECT_EQ(index, 6);
    // A miss leaves the index as the last hit set it.
    EXPECT_FALSE(s.Find(u'w', 7, index));
    EXPECT_EQ(index, 6);
    EXPECT_EQ(HvWString().Find(u'a'), -1);

    EXPECT_TRUE(s.StartsWith(u"Hell"));
    EXPECT_TRUE(s.StartsWith(u""));
    EXPECT_FALSE(s.StartsWith(u"Help"));
    EXPECT_FALSE(s.StartsWith(u"Hello world!"));
    EXPECT_TRUE(HvWString().StartsWith(HvWString()));
}

TEST(HvWString, NumbersInTheCLocale)
{
    EXPECT_EQ(Text(HvWString::FromInt(-42)), u"-42");
    EXPECT_EQ(Text(HvWString::FromInt(0)), u"0");
    // The arguments after the value are the minimum width and the number of decimals. A width of 6
    // pads "2.5" with three spaces, and a width of 2 does not cut "87.5".
    EXPECT_EQ(Text(HvWString::FromFloat(3.14159, 0, 2)), u"3.14");
    EXPECT_EQ(Text(HvWString::FromFloat(2.5, 6, 1)), u"   2.5");
    EXPECT_EQ(Text(HvWString::FromFloat(87.5f, 2, 1)), u"87.5");

    struct Case {
        const char16_t* text;
        int32_t expected;
    };
    // Leading white space and one sign are accepted, and reading stops at the first character that
    // is no digit. Values out of range stop at the 32-bit limits instead of wrapping.
    const Case cases[] = {
        {u"123", 123},        {u"  -12abc", -12}, {u"+7", 7},
        {u"x12", 0},          {u"", 0},           {u"\t 9", 9},
        {u"99999999999", INT32_MAX}, {u"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(HvWString(c.text).ToInt(), c.expected);
    EXPECT_EQ(HvWString().ToInt(), 0);
}

TEST(HvWString, GrowAndAppendInPlace)
{
    HvWString s;
    s.AppendInPlace(u"ab"); // empty: grows to 2 + 1 + 1
    EXPECT_EQ(Text(s), u"ab");
    EXPECT_EQ(s.Capacity(), 4u);
    // Three characters and the terminator fill all 4 places, and filling the buffer is what
    // triggers the growth: 4 + 32 = 36.
    s.AppendInPlace(u'c'); // fits, then full: 32 characters of slack
    EXPECT_EQ(Text(s), u"abc");
    EXPECT_EQ(s.Capacity(), 36u);
    s.AppendInPlace(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(s.Capacity(), 36u);
    // The append overwrites the terminator that also ends the source, so the length has to be
    // taken before copying.
    s.AppendInPlace(s.GetBuffer()); // its own text
    EXPECT_EQ(Text(s), u"abcabc");

    s.Grow(10, true); // not full: nothing
    EXPECT_EQ(s.Capacity(), 36u);
    // Without the full-only flag the buffer is rebuilt for 6 + 10 + 1 = 17, which here makes it
    // smaller than before.
    s.Grow(10, false);
    EXPECT_EQ(s.Capacity(), 17u);
    EXPECT_EQ(Text(s), u"abcabc");

    // In place must never write into a text another string still holds.
    HvWString shared(s);
    s.AppendInPlace(u"!");
    EXPECT_EQ(Text(shared), u"abcabc");
    EXPECT_EQ(Text(s), u"abcabc!");
}

TEST(HvWString, IndexingKeepsTheTerminator)
{
    HvWString s(u"ab");
    s[0] = u'x';
    EXPECT_EQ(s[2], 0);  // the terminator reads as zero
    s[2] = u'y';         // but cannot be overwritten
    s[100] = u'z';       // nor anything past the buffer
    EXPECT_EQ(Text(s), u"xb");
    EXPECT_EQ(s.Length(), 2u);
    HvWString none;
    // With no buffer there is nowhere to write; the value is dropped and nothing is allocated.
    none[0] = u'q';
    EXPECT_EQ(none.GetBuffer(), nullptr);
}

TEST(HvWString, NarrowingToEightBits)
{
    // A character with no eight-bit equivalent, like the last one, becomes '?'.
    const HvWString s(u"A\u00E9\u20AC\u4E00");
    const HvString narrow = s.ToHvString();
    EXPECT_STREQ(narrow.CStr(), "A\xE9\x80?"); // euro sign to its Windows-1252 byte
    std::ostringstream out;
    out << '[' << s << '|' << HvWString() << ']';
    EXPECT_EQ(out.str(), "[A\xE9\x80?|]");
}

TEST(HvWString, HandBuiltStreamForm)
{
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(HvWString::Write(out, HvWString(u"hello")));
    // The count is the number of characters, with no terminator counted or written, and each
    // character takes one byte. HvString stores its capacity instead, so the two forms cannot be
    // read for one another.
    EXPECT_EQ(out.str(), Bytes({5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}));

    std::istringstream in(Bytes({3, 0, 0, 0, 'a', 0xE9, 'z', 'N'}), std::ios::binary);
    HvWString s;
    ASSERT_TRUE(HvWString::Read(in, s));
    EXPECT_EQ(Text(s), u"a\u00E9z");
    EXPECT_EQ(in.get(), 'N');

    std::ostringstream empty(std::ios::binary);
    HvWString::Write(empty, HvWString());
    EXPECT_EQ(empty.str(), Bytes({0, 0, 0, 0}));
}

TEST(HvWString, StreamReadsOfEmptyAndDamagedRecords)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        const char16_t* expected;
    };
    // A negative count reads as an empty string and succeeds. 65534 is the largest count accepted,
    // and a larger one fails, as does a stream with fewer bytes than the count promises.
    const Case cases[] = {
        {"zero count", Bytes({0, 0, 0, 0}), true, nullptr},
        {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}), true, nullptr},
        {"zero byte ends the text", Bytes({3, 0, 0, 0, 'a', 0, 'b'}), true, u"a"},
        {"largest count, short stream", Bytes({0xFE, 0xFF, 0, 0, 'a'}), false, nullptr},
        {"count above 65534", Bytes({0xFF, 0xFF, 0, 0, 'a'}), false, nullptr},
        {"forged count", Bytes({0xFF, 0xFF, 0xFF, 0x7F}), false, nullptr},
        {"count beyond the bytes", Bytes({4, 0, 0, 0, 'a', 'b'}), false, nullptr},
        {"short count", Bytes({4, 0}), false, nullptr},
        {"empty stream", "", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes, std::ios::binary);
        // The old text must be gone in each case, failures included, so that a failed read cannot
        // pass for a value.
        HvWString s(u"old");
        EXPECT_EQ(HvWString::Read(in, s), c.ok);
        EXPECT_EQ(in.fail(), !c.ok);
        EXPECT_TRUE(s == c.expected) << Narrow(s);
    }

    // 0xFFFE is 65534, the limit itself, now with all its bytes present: the largest count is
    // allowed, not the first one refused.
    std::string full = Bytes({0xFE, 0xFF, 0, 0});
    full += std::string(65534, 'k');
    std::istringstream in(full, std::ios::binary);
    HvWString longest;
    ASSERT_TRUE(HvWString::Read(in, longest));
    EXPECT_EQ(longest.Length(), HvWString::kMaxLength);
}
