/*
 * Builds small clDataList objects through the Add calls, reads them back by index through typed
 * getters, and checks both the result and what a refused read leaves in the caller's variable.
 * Numbers are kept as decimal text, while longs, byte blocks, nested lists and references are item
 * kinds of their own in the same index order. Later tests turn to ownership, to copies that
 * overlap inside one block, and to positions after removals. Pointers handed out by the item
 * getters lead into the list itself, so a change made through them changes the list.
 */
#include "connection/clDataList.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// The string starts empty, so the result is the text of d alone.
ExtAlloc::string TextOf(const clData& d)
{
    ExtAlloc::string s;
    d.ToText(s);
    return s;
}
} // namespace

TEST(clDataList, NumbersAsTextReadLikeAtoiAndNarrowByTruncation)
{
    clDataList list;
    const int32_t minus5 = -5;
    list.AddNumber(minus5);
    list.AddString("12abc");
    list.AddString("abc");
    list.AddString("  +7");
    list.AddBinary("\x01\x02", 2);
    int32_t i32 = 99;
    ASSERT_TRUE(list.GetNumber(i32, 0));
    EXPECT_EQ(i32, -5);
    uint8_t u8 = 0;
    ASSERT_TRUE(list.GetNumber(u8, 0));
    // The text "-5" gives the 32-bit value 0xFFFFFFFB, and the narrower target takes its low byte,
    // 0xFB (251). A value that does not fit is cut, not refused.
    EXPECT_EQ(u8, 0xFB);
    uint32_t u32 = 0;
    ASSERT_TRUE(list.GetNumber(u32, 0));
    EXPECT_EQ(u32, 0xFFFFFFFBu);
    // True means that a text stood at the index, not that it held a number: "12abc" stops at the
    // first letter and gives 12, "abc" has no digits and gives 0, and "  +7" skips the blanks and
    // the sign's plus.
    EXPECT_TRUE(list.GetNumber(i32, 1));
    EXPECT_EQ(i32, 12);
    EXPECT_TRUE(list.GetNumber(i32, 2));
    EXPECT_EQ(i32, 0);
    EXPECT_TRUE(list.GetNumber(i32, 3));
    EXPECT_EQ(i32, 7);
    // A value that no item holds, so the check after the two refused reads shows that a failure
    // leaves the output alone.
    i32 = 42;
    EXPECT_FALSE(list.GetNumber(i32, 4)); // a byte block
    EXPECT_FALSE(list.GetNumber(i32, 5)); // past the end
    EXPECT_EQ(i32, 42);
    char text[8];
    ASSERT_TRUE(list.GetString(text, 0));
    EXPECT_STREQ(text, "-5");
}

TEST(clDataList, IndexWalkFindsEveryItemAndMissesPastTheEnd)
{
    clDataList list;
    list.AddString("a");
    list.AddString("b");
    list.AddString("c");
    for (uint32_t i = 0; i < 3; ++i) {
        // Room for exactly one letter and its terminator.
        char text[2];
        ASSERT_TRUE(list.GetString(text, i));
        EXPECT_EQ(text[0], char('a' + i));
    }
    EXPECT_EQ(list.ItemAt(3), nullptr);
    EXPECT_EQ(list.GetCount(), 3u);
}

TEST(clDataList, StringAndBinaryReadersRespectTheirBuffers)
{
    clDataList list;
    list.AddString("abc");
    list.AddString("abcd");
    list.AddBinary("\x01\x02", 2);
    list.AddBinary("\x01\x02\x03", 3);
    char buf[5] = "zzzz";
    // "abc" and its NUL fill the 4 bytes exactly. "abcd" would need 5, so it is refused as a whole
    // rather than cut short, and the buffer still holds the earlier text.
    EXPECT_TRUE(list.GetStringN(buf, 0, 4));
    EXPECT_EQ(std::memcmp(buf, "abc\0", 4), 0);
    EXPECT_FALSE(list.GetStringN(buf, 1, 4));
    EXPECT_STREQ(buf, "abc");
    uint8_t out[4] = {9, 9, 9, 9};
    // The block has 2 bytes, so a request for 4 fails before a byte is copied and the 9s stay.
    EXPECT_FALSE(list.GetBinary(out, 4, 2));
    EXPECT_EQ(out[0], 9);
    EXPECT_TRUE(list.GetBinary(out, 2, 2));
    EXPECT_EQ(out[1], 2);
    uint8_t two[2] = {9, 9};
    // Unlike GetBinary, a refused GetBinaryN clears the buffer: 3 bytes do not fit in 2, and both
    // 9s become 0.
    EXPECT_FALSE(list.GetBinaryN(two, 3, 2));
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);
    // Left uninitialised on purpose for the check below: the 3 block bytes are copied and the rest
    // of the 4 is filled with zeros.
    uint8_t four[4];
    EXPECT_TRUE(list.GetBinaryN(four, 3, 4));
    EXPECT_EQ(four[2], 3);
    EXPECT_EQ(four[3], 0);
}

TEST(clDataList, BinaryNumbersAndLongsKeepBothByteOrders)
{
    clDataList list;
    // Four different bytes, so a swapped order shows up in any position that is checked.
    const uint32_t v = 0x01020304;
    list.AddBinaryNumber(v);
    list.AddLong(v);
    uint8_t raw[4];
    ASSERT_TRUE(list.GetBinary(raw, 4, 0));
    EXPECT_EQ(raw[0], 0x01); // most significant first
    EXPECT_EQ(raw[3], 0x04);
    uint32_t back = 0;
    // Reading as a number undoes the byte order seen in raw, so callers get the value back and
    // need no swap of their own.
    ASSERT_TRUE(list.GetBinaryNumber(back, 0));
    EXPECT_EQ(back, v);
    ASSERT_TRUE(list.GetLong(back, 1));
    EXPECT_EQ(back, v);
    clDataStr* notText = nullptr;
    // The last item is a long; the typed getter refuses it instead of converting it to text.
    EXPECT_FALSE(list.GetLastString(notText));
    clDataLong copy;
    ASSERT_TRUE(list.CopyLastLong(copy));
    uint8_t net[4];
    copy.GetNetworkValue(net);
    EXPECT_EQ(net[0], 0x01);
    EXPECT_EQ(net[3], 0x04);
}

TEST(clDataList, SelfReadsAndSelfAssignChangeNothing)
{
    clDataList list;
    list.AddString("x");
    clDataList nested;
    nested.AddString("y");
    list.AddList(nested);
    // Item 1 lives inside the list that would receive it. Replacing the contents of list would
    // destroy the source, so the call must answer false and leave both items in place.
    EXPECT_FALSE(list.GetItem(list, 1));
    EXPECT_FALSE(list.CopyFirstList(list));
    list.Assign(list);
    EXPECT_EQ(list.GetCount(), 2u);
    clDataList* inner;
    // The pointer leads to the nested list stored in list, which makes source and target the same
    // object in the next call. That case succeeds and keeps "y", while the enclosing list as
    // target is refused.
    ASSERT_TRUE(list.GetListItemAt(inner, 1));
    EXPECT_TRUE(list.GetItem(*inner, 1)); // the nested list into itself
    EXPECT_EQ(inner->GetCount(), 1u);
    clDataStr* s;
    ASSERT_TRUE(list.GetStringItem(s, 0));
    EXPECT_TRUE(list.CopyStringItem(*s, 0));
    EXPECT_EQ(*s, "x");
}

TEST(clDataList, DeepCopySharesBorrowedTargets)
{
    // Both targets are declared before the lists that point at them and so outlive them; the items
    // hold only addresses.
    clDataStr target("shared");
    static const char borrowed[] = "kept";
    clDataList list;
    list.AddRef(&target);
    list.AddStringRef(borrowed);
    {
        // The inner scope ends the copy's life early, so the check after it would notice if the
        // copy's destructor had touched the target.
        clDataList copy(list);
        ASSERT_EQ(copy.GetCount(), 2u);
        // The copy has the same item kinds at the same positions, which the casts depend on, and
        // the same addresses: the reference is copied, not what it refers to.
        EXPECT_EQ(static_cast<clDataRef*>(copy.ItemAt(0))->GetTarget(), &target);
        EXPECT_EQ(static_cast<clDataStrRef*>(copy.ItemAt(1))->GetText(), borrowed);
    }
    EXPECT_EQ(target, "shared");
    // References count with the size of what they point at, without terminators: 6 for "shared"
    // and 4 for "kept".
    EXPECT_EQ(list.GetSize(), 10u);
}

TEST(clDataList, ResolveFollowsOneReference)
{
    clDataBin bin;
    bin.SetData("\x07", 1);
    clDataList inner;
    clDataList list;
    list.AddRef(&bin);
    list.AddRef(&inner);
    list.AddString("t");
    clDataBin* b = nullptr;
    EXPECT_TRUE(list.ResolveBinary(b, 0));
    EXPECT_EQ(b, &bin);
    clDataList* l = nullptr;
    EXPECT_TRUE(list.ResolveList(l, 1));
    EXPECT_EQ(l, &inner);
    // Set to a real address first, so the null afterwards proves that a failed resolve clears the
    // pointer. Item 2 is a text, not a block.
    b = &bin;
    EXPECT_FALSE(list.ResolveBinary(b, 2));
    EXPECT_EQ(b, nullptr);
}

TEST(clDataList, TakeLeavesAnEmptyPositionThatCountsButReadsAbsent)
{
    clDataList list;
    list.AddString("a");
    list.AddString("b");
    clDataStr* taken = new clDataStr("old");
    // After the call the caller owns what taken points at, hence the delete at the end; the list
    // keeps an empty position in its place.
    ASSERT_TRUE(list.TakeStringItem(taken, 0));
    EXPECT_EQ(*taken, "a");
    EXPECT_EQ(list.GetCount(), 2u);
    // A null from ItemAt can therefore mean an empty position as well as an index past the end;
    // compare with GetCount to tell them apart. First does not skip ahead to "b" either.
    EXPECT_EQ(list.ItemAt(0), nullptr);
    EXPECT_EQ(list.First(), nullptr);
    char buf[4];
    EXPECT_FALSE(list.GetString(buf, 0));
    // Removes the empty position itself, so "b" moves to index 0.
    list.RemoveAt(0);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.RemoveAt(5), list.end());
    delete taken;
}

TEST(clDataList, DumpsAndOneLineText)
{
    clDataList list;
    list.AddString("top");
    clDataList nested;
    const int32_t seven = 7;
    nested.AddNumber(seven);
    nested.AddLong(uint32_t(-3));
    list.AddList(nested);
    list.AddBinary("\x01", 1);
    ExtAlloc::string dump;
    list.Dump(dump, 0);
    // Dump prints only the top-level text here. DumpAll below also enters the nested list and
    // prints its long, signed, but the byte block appears in neither.
    EXPECT_EQ(dump, "[\n  String->{top}\n]\n");
    ExtAlloc::string all;
    list.DumpAll(all, 0);
    EXPECT_EQ(all, "[\n  String->{top}\n  [\n    String->{7}\n    Long->{-3}\n  ]\n]\n");
    // The double space comes from the parts: a text puts a blank after itself, while a long or a
    // block puts one on both sides.
    EXPECT_EQ(TextOf(list), "[\"top\" [\"7\"  L-3 ] b1 ]");
    EXPECT_EQ(TextOf(clDataList()), "[]");
}

TEST(clDataList, BinaryTextByLength)
{
    // Blocks of 1, 2 and 4 bytes are shown as a number, lowest byte first: 34 12 is 0x1234, which
    // is 4660. Lengths 0 and 3 show only the length between dots.
    const struct { const char* bytes; uint32_t n; const char* text; } rows[] = {
        {"", 0, "... 0 ..."},         {"\xFF", 1, " b-1 "},           {"\x34\x12", 2, " b4660 "},
        {"\x01\x02\x03", 3, "... 3 ..."}, {"\xFE\xFF\xFF\xFF", 4, " b-2 "},
    };
    for (const auto& r : rows) {
        clDataBin b;
        b.SetData(r.bytes, r.n);
        EXPECT_EQ(TextOf(b), r.text) << r.n;
    }
}

TEST(clDataList, EmptyListAndSizes)
{
    clDataList list;
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetSize(), 0u);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    list.AddString("abc");
    list.AddString("de");
    list.AddLong(1u);
    // 3 and 2 letters without their terminators, plus 4 bytes for the long.
    EXPECT_EQ(list.GetSize(), 9u);
    list.AddChar('z');
    clDataStr last;
    ASSERT_TRUE(list.CopyLastString(last));
    EXPECT_EQ(last, "z");
}

TEST(clDataList, LongIsThirtyTwoBitsOnTheWire)
{
    clDataList list;
    const long big = 0x1FFFFFFFFL; // low 32 bits: -1
    const long negative = -7;
    list.AddNumber(big);
    list.AddNumber(negative);
    char text[16];
    ASSERT_TRUE(list.GetString(text, 0));
    // The number is cut to 32 bits before it becomes text, so the stored item is "-1" and not
    // "8589934591".
    EXPECT_STREQ(text, "-1");
    long l = 0;
    ASSERT_TRUE(list.GetNumber(l, 1));
    EXPECT_EQ(l, -7);
    unsigned long u = 0;
    ASSERT_TRUE(list.GetNumber(u, 0));
    // The text "-1" passes through 32 bits on its way out, so a wider unsigned target gets
    // 0xFFFFFFFF and no sign bits above it.
    EXPECT_EQ(u, 0xFFFFFFFFul);
}

TEST(clDataList, SetDataReplacesTheBytesAlsoFromTheItemsOwn)
{
    clDataBin bin;
    bin.SetData("abcdef", 6); // a new item
    EXPECT_EQ(std::string(bin.data(), bin.size()), "abcdef");
    bin.SetData(bin.data() + 2, 3); // shrinking, from its own bytes
    EXPECT_EQ(std::string(bin.data(), bin.size()), "cde");
    bin.reserve(8);
    // data() is asked for again after reserve, which may have moved the bytes; a pointer kept from
    // before could dangle.
    bin.SetData(bin.data(), 3); // the same bytes in place
    EXPECT_EQ(std::string(bin.data(), bin.size()), "cde");
    std::string big(5000, 'x');
    // A repeating alphabet instead of one letter makes a copy that is shifted by one byte visible.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    bin.SetData(big.data(), uint32_t(big.size())); // growing past what it holds
    EXPECT_EQ(std::string(bin.data(), bin.size()), big);
    bin.SetData(bin.data() + 1, 4999); // its own bytes, overlapping
    EXPECT_EQ(std::string(bin.data(), bin.size()), big.substr(1));
    clDataBin copy;
    copy.SetData(bin.data(), uint32_t(bin.size()));
    EXPECT_EQ(std::string(copy.data(), copy.size()), big.substr(1));
    bin.SetData(nullptr, 0);
    EXPECT_TRUE(bin.empty());
}

// A block made from known bytes holds them in its own allocation; every
// change of size or content afterwards must behave as on a block that owns a
// separate buffer, including reads from its own bytes that overlap the target.
TEST(clDataList, BlockBytesThroughEveryChange)
{
    const std::string ten = "0123456789";
    struct Row {
        const char* name;
        // A plain function pointer, so the lambdas in the table must capture nothing.
        void (*change)(clDataBin&);
        std::string expected;
    };
    const Row rows[] = {
        {"as made", [](clDataBin&) {}, ten},
        {"shrunk from its own tail", [](clDataBin& b) { b.SetData(b.data() + 4, 6); }, "456789"},
        {"shrunk from its own head", [](clDataBin& b) { b.SetData(b.data(), 3); }, "012"},
        {"own bytes onto themselves", [](clDataBin& b) { b.SetData(b.data(), 10); }, ten},
        {"grown by one byte", [](clDataBin& b) { b.push_back('x'); }, ten + "x"},
        {"resized up, zeros", [](clDataBin& b) { b.resize(13); }, ten + std::string(3, '\0')},
        {"resized down then up", [](clDataBin& b) { b.resize(2); b.resize(4); }, std::string("01\0\0", 4)},
        {"cleared", [](clDataBin& b) { b.clear(); }, ""},
        {"grown past its room from its own bytes",
         [](clDataBin& b) {
             // 20 bytes from a separate string force the block to grow. Taking 15 from offset 5
             // then gives "56789" followed by "0123456789", with source and target overlapping by
             // 10 bytes.
             std::string twice(b.data(), b.size());
             twice += twice;
             b.SetData(twice.data(), 20); // room for 10 only
             b.SetData(b.data() + 5, 15); // then overlapping, in the new buffer
         },
         "567890123456789"},
        {"assigned from a plain block",
         [](clDataBin& b) {
             clDataBin other;
             other.SetData("abc", 3);
             b = other;
         },
         "abc"},
        {"assigned to itself", [](clDataBin& b) { b = *&b; }, ten},
        {"many pushes", [](clDataBin& b) { for (int i = 0; i < 3000; ++i) b.push_back(char('a' + i % 26)); },
         [] {
             std::string s = "0123456789";
             for (int i = 0; i < 3000; ++i) s += char('a' + i % 26);
             return s;
         }()},
    };
    for (const Row& r : rows) {
        clDataList list;
        list.AddBinary(ten.data(), uint32_t(ten.size()));
        clDataBin* b = nullptr;
        // b points at the block inside list, so the change is made in place and the copies below
        // are taken from the changed item.
        ASSERT_TRUE(list.GetBinaryItemAt(b, 0));
        r.change(*b);
        EXPECT_EQ(std::string(b->data(), b->size()), r.expected) << r.name;
        EXPECT_EQ(b->GetSize(), r.expected.size()) << r.name;
        // A copy (item, list, message payload) holds the same bytes apart.
        const clDataList copy(list);
        clDataBin* c = nullptr;
        ASSERT_TRUE(copy.GetBinaryItemAt(c, 0));
        EXPECT_TRUE(*c == *b) << r.name;
        // Two empty blocks may report the same address, so only blocks with content must differ in
        // theirs.
        EXPECT_TRUE(r.expected.empty() || c->data() != b->data()) << r.name;
        clDataBin out;
        ASSERT_TRUE(list.GetBinaryItem(out, 0));
        EXPECT_EQ(std::string(out.data(), out.size()), r.expected) << r.name;
    }
}

// Thousands of items, nested lists among them: every index reads its own item
// after removals at the front, inside and at the end, and a deep copy keeps
// the order.
TEST(clDataList, ManyItemsKeepTheirPositions)
{
    clDataList list;
    std::vector<std::string> model;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = std::to_string(i);
        // Index 0 is a nested list too, so removal at the front meets one. The model marks such
        // entries with a leading bracket.
        if (i % 7 == 0) {
            clDataList inner;
            inner.AddString(text.c_str());
            list.AddList(inner);
            model.push_back("[" + text);
        } else {
            auto pos = list.AddString(text.c_str());
            ASSERT_EQ(*pos, list.Last());
            model.push_back(text);
        }
    }
    // A failed ASSERT inside the lambda leaves only the lambda; the test itself goes on to its
    // next step.
    auto check = [&](const clDataList& l) {
        ASSERT_EQ(l.GetCount(), model.size());
        for (uint32_t i = 0; i < model.size(); ++i) {
            char text[16] = {};
            clDataList* inner = nullptr;
            if (model[i][0] == '[') {
                ASSERT_TRUE(l.GetListItemAt(inner, i)) << i;
                ASSERT_TRUE(inner->GetString(text, 0)) << i;
                ASSERT_EQ(model[i].compare(1, std::string::npos, text), 0) << i;
            } else {
                ASSERT_TRUE(l.GetString(text, i)) << i;
                ASSERT_EQ(std::string(text), model[i]) << i;
            }
        }
    };
    check(list);
    // The indices apply to the shrinking list: after two removals 2998 items remain, so 2997 is
    // the last one. The model drops the same positions in step.
    for (uint32_t at : {0u, 1500u, 2997u, 0u, 700u}) {
        list.RemoveAt(at);
        model.erase(model.begin() + at);
    }
    // The index equal to the count is the first one outside the list; nothing is removed, as the
    // check that follows confirms.
    EXPECT_EQ(list.RemoveAt(uint32_t(model.size())), list.end());
    check(list);
    const clDataList copy(list);
    check(copy);
    clDataList assigned;
    // An item that the assignment must drop; if it stayed, the count would be one too high.
    assigned.AddString("old");
    assigned = copy;
    check(assigned);
}
