/*
 * Checks a byte string that keeps a null state apart from empty text and whose capacity counts the
 * terminating zero. The early tests cover value behaviour: when a buffer is reused, when a new one
 * is allocated, and how substrings, searches, ordering and hashing treat edge values. The later
 * ones feed hand-written bytes to Read and compare what Write gives back, using an ordinary string
 * stream and a one-byte-at-a-time buffer that cannot seek. The last tests cover borrowed storage,
 * which the string uses without owning, and equality with C strings. Capacities are compared as
 * exact numbers because Write stores the capacity, so a change in allocation policy changes the
 * bytes in a stream.
 */
#include "foundation/HvString.h"
#include "foundation/HvStringRead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes integers so that zeros and bytes above 0x7F can stand in the middle of the data. Building
// from a plain literal would stop at the first zero.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += char(v);
    return s;
}

std::string Written(const HvString& s)
{
    std::ostringstream out(std::ios::binary);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot be used in
    // a function that returns a string.
    EXPECT_TRUE(HvString::Write(out, s));
    return out.str();
}

// A stream that cannot seek and hands out its bytes one read at a time, as a
// pipe or socket does: the reader must not trust the stored size up front.
class PipeBuf : public std::streambuf {
public:
    explicit PipeBuf(std::string data) : data_(std::move(data)) {}

protected:
    // Runs whenever the one-byte get area is used up. The byte is returned but not consumed, as
    // underflow requires: pos_ moves on to the next refill while gptr still points at the current
    // byte. No seek function is overridden, so the base class reports failure when asked for a
    // position.
    int_type underflow() override
    {
        if (pos_ >= data_.size()) return traits_type::eof();
        setg(&data_[pos_], &data_[pos_], &data_[pos_] + 1);
        ++pos_;
        return traits_type::to_int_type(*gptr());
    }

private:
    // Owned by the buffer because the get area points straight into it.
    std::string data_;
    size_t pos_ = 0;
};

} // namespace

TEST(HvString, NullStateAndEmptyTextAreDistinct)
{
    const HvString null;
    const HvString fromNull(static_cast<const char*>(nullptr));
    const HvString empty("");
    EXPECT_TRUE(null.IsNull());
    // Null holds no buffer, so its capacity is 0, while empty text needs one byte for its
    // terminator.
    EXPECT_EQ(null.Capacity(), 0u);
    EXPECT_EQ(empty.Capacity(), 1u);

    EXPECT_FALSE(fromNull == "");
    EXPECT_TRUE(fromNull != "");
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(null == fromNull);
    EXPECT_TRUE(null == static_cast<const char*>(nullptr));
    EXPECT_FALSE(null == empty);
    EXPECT_FALSE(empty == null);
    EXPECT_EQ(null.Length(), 0u);
    EXPECT_EQ(empty.Length(), 0u);
    // CStr turns null into a readable empty string, so the two states cannot be told apart through
    // it; IsNull or a comparison is needed.
    EXPECT_STREQ(null.CStr(), "");
}

TEST(HvString, CopiesAreDeepAndAssignmentHandlesAliasing)
{
    HvString a("abc");
    HvString b(a);
    // Writing through the copy's buffer shows that no storage is shared: a would change as well if
    // it were.
    b.GetBuffer()[0] = 'X';
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(b == "Xbc");

    a = a; // self-assignment keeps the text
    EXPECT_TRUE(a == "abc");
    a = a.GetBuffer(); // own buffer: nothing happens
    EXPECT_TRUE(a == "abc");
    // The source "bc" and its zero lie one byte into the destination. Three bytes fit the capacity
    // of 4, so they move down within the same buffer, and the copy must therefore work with
    // overlapping ranges.
    a = a.GetBuffer() + 1; // a tail of the own buffer overlaps the copy
    EXPECT_TRUE(a == "bc");
    EXPECT_EQ(a.Capacity(), 4u);

    // A null pointer brings back the null state; it does not merely empty the text.
    a = static_cast<const char*>(nullptr);
    EXPECT_TRUE(a.IsNull());

    HvString moved(std::move(b));
    EXPECT_TRUE(moved == "Xbc");
    EXPECT_TRUE(b.IsNull());
}

TEST(HvString, AssignReusesALargeEnoughBuffer)
{
    // Six characters and the terminator make 7. Then "abc" needs 4 and fits, while "abcdefgh"
    // needs 9 and forces a new buffer of exactly that size. Assignment never shrinks the capacity
    // here, and neither does Clear.
    HvString s("abcdef");
    EXPECT_EQ(s.Capacity(), 7u);
    s = "abc";
    EXPECT_EQ(s.Capacity(), 7u);
    s = "abcdefgh";
    EXPECT_EQ(s.Capacity(), 9u);
    s.Clear();
    EXPECT_TRUE(s == "");
    EXPECT_EQ(s.Capacity(), 9u);
}

TEST(HvString, AppendAllocatesExactlyWhenItMustGrow)
{
    HvString s("abcdef");
    s = "abc"; // capacity 7
    // The address is kept to tell an append in place from one that moved to a new buffer.
    const char* before = s.GetBuffer();
    s += "";
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetBuffer(), before);
    EXPECT_EQ(s.Capacity(), 7u);

    s += "d"; // need 5 < 7: in place
    EXPECT_EQ(s.GetBuffer(), before);
    EXPECT_TRUE(s == "abcd");

    // Back to three characters in the same 7-byte buffer, so the address in before is still the
    // one to compare with. The next append needs 3 + 3 + 1 = 7, and a need equal to the capacity
    // already counts as too large.
    s = "abc";
    s += "def"; // need 7 == capacity: a new buffer, still no slack
    EXPECT_NE(s.GetBuffer(), before);
    EXPECT_EQ(s.Capacity(), 7u);
    EXPECT_TRUE(s == "abcdef");

    s += s; // appending itself reads the old buffer before freeing it
    EXPECT_TRUE(s == "abcdefabcdef");
    EXPECT_EQ(s.Capacity(), 13u);

    HvString null;
    // Appending empty text does not turn null into empty text; only a real character does.
    null += "";
    EXPECT_TRUE(null.IsNull());
    null += "x";
    EXPECT_TRUE(null == "x");

    EXPECT_TRUE(HvString("ab") + "cd" == "abcd");
    EXPECT_TRUE("ab" + HvString("cd") == "abcd");
    EXPECT_TRUE(HvString("ab") + HvString() == "ab");
    // The sum of two nulls stays null, whereas one operand with text is enough to give a text.
    EXPECT_TRUE((HvString() + HvString()).IsNull());
}

// Mid takes a start and a count. A start at or past the end gives empty text and is decided first,
// which is why Mid(3,1) is "" although 3 + 1 exceeds the length. Otherwise a range that runs past
// the end gives the whole string, not the tail: Mid(1,10) is "abc", not "bc". Right(5) on three
// characters starts at 3 - 5, which wraps to 4294967294, and so comes out empty. With a huge
// count, 1 + 0xFFFFFFFF would wrap to 0 in 32 bits, and the range must still count as too long.
TEST(HvString, SubstringsFollowTheUnsignedRules)
{
    struct Case {
        const char* name;
        HvString result;
        const char* expected;
    };
    const HvString abc("abc");
    const Case cases[] = {
        {"Mid(1,10) runs past the end: whole string", abc.Mid(1, 10), "abc"},
        {"Mid(1,1)", abc.Mid(1, 1), "b"},
        {"Mid(0,3)", abc.Mid(0, 3), "abc"},
        {"Mid(3,1) starts at the end", abc.Mid(3, 1), ""},
        {"Mid(1,0)", abc.Mid(1, 0), ""},
        {"Mid(1,huge) must not wrap into a short range", abc.Mid(1, 0xFFFFFFFFu), "abc"},
        {"Right(5) wraps its start", abc.Right(5), ""},
        {"Right(2)", abc.Right(2), "bc"},
        {"Left(5)", abc.Left(5), "abc"},
        {"Left(2)", abc.Left(2), "ab"},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.result == c.expected) << c.name << ": " << c.result.CStr();

    // The result takes over the state of its source: null stays null and empty stays a real, empty
    // text.
    EXPECT_TRUE(HvString().Mid(0, 1).IsNull());
    EXPECT_FALSE(HvString("").Mid(0, 1).IsNull());
}

TEST(HvString, SearchesAndCaseConversion)
{
    const HvString s("data\\maps\\Test.xml");
    // 99 is a marker: a failed search must leave the caller's index untouched, which is checked
    // after the misses below.
    uint32_t index = 99;
    EXPECT_TRUE(s.FindChar(0, '\\', index));
    EXPECT_EQ(index, 4u);
    // Starting at 5, just after the first backslash, finds the second one at 9; starting at 10
    // leaves none. A start at or beyond the length is a plain miss, not an error.
    EXPECT_TRUE(s.FindChar(5, '\\', index));
    EXPECT_EQ(index, 9u);
    index = 99;
    EXPECT_FALSE(s.FindChar(10, '\\', index));
    EXPECT_FALSE(s.FindChar(s.Length(), 'l', index));
    EXPECT_FALSE(s.FindChar(1000, 'd', index));
    EXPECT_EQ(index, 99u);
    EXPECT_FALSE(HvString().FindChar(0, 'a', index));

    // A null argument counts as empty text, which any non-null string starts with, ends with and
    // contains. A null subject matches nothing, not even "".
    struct Case {
        const char* text;
        const char* other;
        bool starts, ends, contains;
    };
    const Case cases[] = {
        {"abcdef", "abc", true, false, true},
        {"abcdef", "def", false, true, true},
        {"abcdef", "cd", false, false, true},
        {"abcdef", "", true, true, true},
        {"abcdef", nullptr, true, true, true},
        {"abc", "abcd", false, false, false},
        {"", "", true, true, true},
        {nullptr, "", false, false, false},
        {nullptr, "a", false, false, false},
    };
    for (const Case& c : cases) {
        const HvString t(c.text);
        // The null checks matter here, as building a std::string from a null pointer is undefined.
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " / " + (c.other ? c.other : "(null)"));
        EXPECT_EQ(t.StartsWith(c.other), c.starts);
        EXPECT_EQ(t.EndsWith(c.other), c.ends);
        EXPECT_EQ(t.Contains(c.other), c.contains);
        // Wrapping the argument turns nullptr into a null HvString, and the answers must not
        // change with the overload.
        EXPECT_EQ(t.StartsWith(HvString(c.other)), c.starts);
    }

    HvString path("a/b/c");
    path.ReplaceChar('/', '\\');
    EXPECT_TRUE(path == "a\\b\\c");
    HvString mixed("MiXed 1\xC9z");
    mixed.ToUpper();
    EXPECT_TRUE(mixed == "MIXED 1\xC9Z"); // ASCII letters only
    mixed.ToLower();
    EXPECT_TRUE(mixed == "mixed 1\xC9z");
    HvString null;
    // Operations that change text in place do nothing on null and must not allocate a buffer.
    null.ToUpper();
    null.ReplaceChar('a', 'b');
    EXPECT_TRUE(null.IsNull());
}

TEST(HvString, OrderComparesUnsignedBytesWithNullFirst)
{
    // 0xE9 is 233 as an unsigned byte and sorts after 'z' at 122. As a signed char it would be -23
    // and sort before 'a'.
    const HvString a("a"), b("b"), z("z"), e9("\xE9"), empty(""), null;
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(e9 > z);
    EXPECT_TRUE(z < e9);
    EXPECT_FALSE(a < HvString("a"));
    EXPECT_FALSE(a > HvString("a"));

    EXPECT_TRUE(null < empty);
    EXPECT_TRUE(empty > null);
    // Null is below empty text but not below itself, so the order stays strict and usable for
    // sorting.
    EXPECT_FALSE(null < null);
    EXPECT_FALSE(null > null);
    EXPECT_FALSE(empty < null);
    EXPECT_FALSE(null > empty);
}

// The sum of the signed characters is multiplied by the length, wrapped to 32 bits and only then
// reduced by the bucket count: "ab" gives 390, and 390 mod 16 is 6. The row with 1000 buckets pins
// the wrap, since 2^32 is a multiple of 16 and hides it there: -92 becomes 4294967204, which
// leaves 204.
TEST(HvString, HashSumsSignedCharactersTimesLength)
{
    struct Case {
        const char* text;
        uint32_t buckets;
        uint32_t expected;
    };
    const Case cases[] = {
        {"ab", 16, 6},            // 2 x (97 + 98) = 390
        {"\xE9", 16, 9},          // 1 x -23 = 0xFFFFFFE9
        {"\xE9\xE9", 1000, 204},  // 2 x -46 = 4294967204
        {"a\xE9", 16, 4},         // 2 x (97 - 23) = 148
        {"", 16, 0},
        {nullptr, 16, 0},
        {"ab", 0, 0},             // no buckets: 0, not a division by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(HvString(c.text).Hash(c.buckets), c.expected) << (c.text ? c.text : "(null)");
}

TEST(HvString, TextStreamInsertsNothingForTheNullState)
{
    std::ostringstream out;
    out << '[' << HvString() << '|' << HvString("") << '|' << HvString("log") << ']';
    EXPECT_EQ(out.str(), "[||log]");
}

// The stream form is the capacity and then the whole buffer, slack included.
TEST(HvString, ReadsTheHandBuiltStreamForm)
{
    // The slack after the zero is filled with letters on purpose, and the final 'N' belongs to
    // whatever follows the string in the stream.
    const std::string fixture = Bytes({7, 0, 0, 0, 'a', 'b', 'c', 0, 'x', 'y', 'z', 'N'});
    std::istringstream in(fixture, std::ios::binary);
    HvString s;
    ASSERT_TRUE(HvString::Read(in, s));
    EXPECT_TRUE(s == "abc");
    EXPECT_EQ(s.Capacity(), 7u);
    EXPECT_EQ(in.get(), 'N'); // all seven bytes taken, nothing more

    // Written back: the capacity again, the text, and the slack as zeros.
    EXPECT_EQ(Written(s), Bytes({7, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}));
}

TEST(HvString, WritesCapacityNotLength)
{
    // Assigning the shorter text keeps capacity 7 with a length of 3, so the size written can be
    // told apart from the length.
    HvString s("abcdef");
    s = "abc";
    const std::string bytes = Written(s);
    EXPECT_EQ(bytes.size(), 4u + 7u);
    EXPECT_EQ(bytes.substr(0, 4), Bytes({7, 0, 0, 0}));

    std::istringstream in(bytes, std::ios::binary);
    HvString back;
    // Called without the class name, this picks a non-member Read, which must accept the same
    // form.
    ASSERT_TRUE(Read(in, back));
    EXPECT_TRUE(back == "abc");
    EXPECT_EQ(back.Capacity(), 7u);

    // 300 characters and a zero make 301, which is 1 * 256 + 45. This shows the byte order, which
    // a size below 256 cannot.
    const std::string big = Written(HvString(std::string(300, 'q').c_str()));
    EXPECT_EQ(big.substr(0, 4), Bytes({45, 1, 0, 0})); // 301, little-endian
}

TEST(HvString, NullStateIsWrittenAsZeroAndReadsBackAsEmptyText)
{
    EXPECT_EQ(Written(HvString()), Bytes({0, 0, 0, 0}));

    // A stored size of 0 empties the target but keeps its buffer: "held text" leaves capacity 9 +
    // 1 = 10. A target that was null stays null, so what comes back depends on the string read
    // into.
    std::istringstream in(Bytes({0, 0, 0, 0}), std::ios::binary);
    HvString held("held text");
    ASSERT_TRUE(HvString::Read(in, held));
    EXPECT_TRUE(held == "");
    EXPECT_EQ(held.Capacity(), 10u);

    std::istringstream again(Bytes({0, 0, 0, 0}), std::ios::binary);
    HvString null;
    ASSERT_TRUE(HvString::Read(again, null));
    EXPECT_TRUE(null.IsNull());
}

TEST(HvString, ReadReusesALargerBuffer)
{
    HvString s("a much longer text");
    const char* before = s.GetBuffer();
    std::istringstream in(Bytes({3, 0, 0, 0, 'h', 'i', 0}), std::ios::binary);
    ASSERT_TRUE(HvString::Read(in, s));
    EXPECT_TRUE(s == "hi");
    EXPECT_EQ(s.GetBuffer(), before);
    // The stored size of 3 does not lower the capacity; it stays at 18 characters plus the zero.
    EXPECT_EQ(s.Capacity(), 19u);
}

// A reader that reads into a temporary and then takes it must leave the name
// exactly as reading into the name itself would: same text, same capacity.
TEST(HvString, TakingAReadStringGivesWhatReadingInPlaceGives)
{
    // The rows set the held capacity against the stored size, and the larger one wins. Holding 13
    // and reading 3 stays at 13, holding 3 and reading 5 becomes 5, and 5 against 5 tests the
    // boundary. The size-0 rows must leave the held capacity alone.
    struct Case {
        const char* held; // null: the null state
        std::string stream;
    } cases[] = {
        {nullptr, Bytes({0, 0, 0, 0})},
        {"", Bytes({0, 0, 0, 0})},
        {"held text", Bytes({0, 0, 0, 0})},
        {nullptr, Bytes({3, 0, 0, 0, 'x', 'y', 0})},
        {"abcdefghijkl", Bytes({3, 0, 0, 0, 'x', 'y', 0})},
        {"ab", Bytes({5, 0, 0, 0, 'x', 'y', 0, 0, 0})},
        {"abcd", Bytes({5, 0, 0, 0, 'x', 'y', 0, 0, 0})},
    };
    for (const Case& c : cases) {
        HvString inPlace(c.held), taken(c.held);
        std::istringstream a(c.stream, std::ios::binary), b(c.stream, std::ios::binary);
        ASSERT_TRUE(HvString::Read(a, inPlace));
        HvString temp;
        ASSERT_TRUE(HvString::Read(b, temp));
        // After a stored size of 0 the fresh temp is still null. Taking it has to empty a held
        // text and keep its buffer, not make the name null.
        HvTakeReadString(taken, std::move(temp));
        const std::string where = std::string(c.held ? c.held : "(null)") + " <- " + std::to_string(c.stream.size());
        EXPECT_EQ(taken.IsNull(), inPlace.IsNull()) << where;
        EXPECT_EQ(taken.Capacity(), inPlace.Capacity()) << where;
        EXPECT_STREQ(taken.CStr(), inPlace.CStr()) << where;
        EXPECT_EQ(Written(taken), Written(inPlace)) << where;
    }
}

TEST(HvString, DamagedStreamsFailWithoutReadingPastTheEnd)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty stream", ""},
        {"short size", Bytes({5, 0})},
        {"size beyond the bytes left", Bytes({9, 0, 0, 0, 'a', 'b', 0})},
        {"forged 4 GiB size", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a', 0})},
        {"size one past the end", Bytes({3, 0, 0, 0, 'a', 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both kinds of stream are needed: a seekable one can tell how many bytes are left, while
        // the pipe shows a shortage only when the bytes run out.
        for (bool seekable : {true, false}) {
            HvString s("keep");
            std::istringstream seekIn(c.bytes, std::ios::binary);
            PipeBuf pipe(c.bytes);
            std::istream pipeIn(&pipe);
            std::istream& in = seekable ? static_cast<std::istream&>(seekIn) : pipeIn;
            EXPECT_FALSE(HvString::Read(in, s));
            EXPECT_TRUE(in.fail());
            EXPECT_TRUE(s == ""); // defined: the buffer kept, the text emptied
            // Capacity 5 is what "keep" had. Even the stored size of 0xFFFFFFFF must not leave a
            // larger buffer behind.
            EXPECT_EQ(s.Capacity(), 5u);
        }
    }
}

// All four stored bytes belong to the buffer, so the last one has to give way to the terminator:
// "abcd" becomes "abc" and the capacity stays 4. Without that, Length would run past the buffer.
TEST(HvString, ReadEndsATextWithoutAZero)
{
    for (bool seekable : {true, false}) {
        const std::string bytes = Bytes({4, 0, 0, 0, 'a', 'b', 'c', 'd'});
        std::istringstream seekIn(bytes, std::ios::binary);
        PipeBuf pipe(bytes);
        std::istream pipeIn(&pipe);
        std::istream& in = seekable ? static_cast<std::istream&>(seekIn) : pipeIn;
        HvString s;
        ASSERT_TRUE(HvString::Read(in, s));
        EXPECT_EQ(s.Capacity(), 4u);
        EXPECT_TRUE(s == "abc");
    }
}

TEST(HvString, ReadFromANonSeekableStreamLongerThanOneChunk)
{
    std::string text(200000, 'w');
    // 0x030D41 is 200001: the 200000 letters and their zero.
    std::string bytes = Bytes({0x41, 0x0D, 0x03, 0}); // 200001
    bytes += text;
    bytes += '\0';
    PipeBuf pipe(bytes);
    std::istream in(&pipe);
    HvString s;
    ASSERT_TRUE(HvString::Read(in, s));
    EXPECT_EQ(s.Length(), 200000u);
    EXPECT_EQ(s.Capacity(), 200001u);
}

TEST(HvString, ABorrowedBufferIsUsedInPlaceAndNeverFreed)
{
    // The storage outlives the string here; ASan reports any free of it.
    char storage[8] = "abc";
    {
        HvString s;
        // The capacity is the size of the array, not the length of the text in it.
        s.Borrow(storage, sizeof storage);
        EXPECT_TRUE(s.IsBorrowed());
        EXPECT_EQ(s.GetBuffer(), storage);
        EXPECT_EQ(s.Capacity(), 8u);
        EXPECT_TRUE(s == "abc");
        s.ToUpper(); // in the borrowed bytes
        EXPECT_STREQ(storage, "ABC");
        s = "wxyz"; // fits: written over, still borrowed
        EXPECT_TRUE(s.IsBorrowed());
        EXPECT_STREQ(storage, "wxyz");
        // The full 8 bytes are written: four letters, then the terminator and the slack as zeros.
        std::string expected = Bytes({8, 0, 0, 0}) + "wxyz" + std::string(4, '\0');
        EXPECT_EQ(Written(s), expected); // capacity as held, as for an owned buffer
        // This needs 4 + 4 + 1 = 9 bytes and only 8 are borrowed.
        s += "1234"; // outgrows it: a buffer of its own, the borrowed bytes stay
        EXPECT_FALSE(s.IsBorrowed());
        EXPECT_TRUE(s == "wxyz1234");
        EXPECT_STREQ(storage, "wxyz");
    }
    HvString t;
    t.Borrow(storage, sizeof storage);
    // For borrowed storage, FreeBuffer only lets go of the pointer.
    t.FreeBuffer();
    EXPECT_TRUE(t.IsNull());
    EXPECT_FALSE(t.IsBorrowed());
    // A null pointer or a size of zero leaves nothing to use, so both give the null state and not
    // a borrowed one.
    t.Borrow(nullptr, 4);
    EXPECT_TRUE(t.IsNull());
    t.Borrow(storage, 0);
    EXPECT_TRUE(t.IsNull());
}

TEST(HvString, CopiesAndMovesOfABorrowedStringOwnTheirBytes)
{
    auto storage = std::make_unique<char[]>(16);
    std::strcpy(storage.get(), "borrowed");
    HvString b;
    b.Borrow(storage.get(), 16);

    // Declarators are initialised from left to right, so copy is made while b still holds its
    // text; after the move into moved, b is null.
    HvString copy(b), assigned, moved(std::move(b)), moveAssigned;
    assigned = moved;
    EXPECT_FALSE(copy.IsBorrowed());
    EXPECT_NE(copy.GetBuffer(), storage.get());
    // Eight characters and the zero, not the 16 bytes of the storage.
    EXPECT_EQ(copy.Capacity(), 9u); // a copy is exact, as of any string

    EXPECT_FALSE(moved.IsBorrowed()); // a move keeps the capacity but not the storage
    EXPECT_NE(moved.GetBuffer(), storage.get());
    EXPECT_EQ(moved.Capacity(), 16u);
    EXPECT_TRUE(b.IsNull());

    HvString again;
    again.Borrow(storage.get(), 16);
    moveAssigned = std::move(again);
    EXPECT_FALSE(moveAssigned.IsBorrowed());
    EXPECT_TRUE(again.IsNull());

    // "xx" has capacity 3, less than the 16 of the string being taken, so this goes down the path
    // that replaces the buffer.
    HvString taken("xx");
    HvString read;
    read.Borrow(storage.get(), 16);
    HvTakeReadString(taken, std::move(read)); // larger: taken over, as its own copy
    EXPECT_FALSE(taken.IsBorrowed());

    // A string still pointing into the array would read freed memory in the loop below.
    storage.reset(); // the owner goes: every string made from the borrowed one stays whole
    for (const HvString* s : {&copy, &assigned, &moved, &moveAssigned, &taken}) EXPECT_TRUE(*s == "borrowed");
    EXPECT_EQ(moved.Length(), 8u);
}

// Equality with a C string, as the element-name chains use it: the first
// bytes decide most cases before any full comparison.
TEST(HvString, EqualityWithCStrings)
{
    // The rows pair texts that differ at the first byte, at the last, or only in where they end,
    // such as "a" and "ab". The bytes 0xE9 check that the sign of char does not disturb the
    // comparison.
    const HvString null, empty(""), a("a"), ab("ab"), abc("abc"), abd("abd"), high("\xe9t\xe9");
    const char* const nothing = nullptr;
    struct Case {
        const HvString* s;
        const char* text;
        bool equal;
    } cases[] = {
        {&null, nothing, true},  {&null, "", false},    {&empty, nothing, false}, {&empty, "", true},
        {&empty, "a", false},    {&a, "", false},       {&a, "a", true},          {&a, "ab", false},
        {&ab, "a", false},       {&abc, "abc", true},   {&abc, "abd", false},     {&abd, "abc", false},
        {&abc, "Abc", false},    {&high, "\xe9t\xe9", true}, {&high, "\xe9t", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*c.s == c.text, c.equal) << '"' << c.s->CStr() << "\" == " << (c.text ? c.text : "null");
        EXPECT_EQ(*c.s != c.text, !c.equal);
        // Wrapping a null text gives a null HvString, so the same expected value holds for both
        // overloads.
        EXPECT_EQ(*c.s == HvString(c.text), c.equal);
    }
    EXPECT_TRUE(abc == abc.CStr()); // its own buffer
}
