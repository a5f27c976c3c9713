/*
 * Turns clDataList trees into bytes and back, and holds the several writers against one another.
 * Write and Read wrap the growing writer and the reader. The measuring writer, the one-pass writer
 * and the two that produce runs must give the same bytes or refuse as their contracts say. A text
 * is a tag, its bytes and a NUL; a long is a tag and 4 bytes; a block is a tag, a 4-byte length
 * and its bytes; a nested list stands between brackets. Nesting depth, cut input and caller-given
 * limits are tested at their exact edges.
 */
#include "connection/clDataSerialize.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the bytes even when the write fails, so a test can look at what was put down before the
// failure; pass ok to learn which case it was.
Bytes Write(const clDataList& list, bool* ok = nullptr)
{
    clDataBin out;
    const bool r = clDataSerialize().Serialize(list, out);
    if (ok) *ok = r;
    return Bytes(out.begin(), out.end());
}

// On failure out is not emptied: it keeps the items read up to that point, which the reader table
// checks.
bool Read(const Bytes& bytes, clDataList& out)
{
    return clDataSerialize().Deserialize(bytes.data(), uint32_t(bytes.size()), out);
}

ExtAlloc::string Text(const clDataList& list)
{
    ExtAlloc::string s;
    list.ToText(s);
    return s;
}

// The worked example: text ab, number 12 as text, block 01 02, [ empty text ].
const Bytes kExample = {0x73, 0x61, 0x62, 0x00, 0x73, 0x31, 0x32, 0x00, 0x62, 0x00,
                        0x00, 0x00, 0x02, 0x01, 0x02, 0x5B, 0x73, 0x00, 0x5D};

} // namespace

TEST(clDataSerialize, WorkedExampleWritesAndReadsBack)
{
    clDataList list;
    list.AddString("ab");
    const int32_t twelve = 12;
    list.AddNumber(twelve);
    list.AddBinary("\x01\x02", 2);
    clDataList nested;
    nested.AddString("");
    list.AddList(nested);
    // The 19 bytes are 4 for "ab", 4 for "12", 7 for the block (tag, length 00 00 00 02, two
    // bytes) and 4 for the nested list. The outermost list has no brackets of its own.
    EXPECT_EQ(Write(list), kExample);

    clDataList back;
    ASSERT_TRUE(Read(kExample, back));
    ASSERT_EQ(back.GetCount(), 4u);
    EXPECT_EQ(back.ItemAt(1)->GetType(), clDataTypeStr); // 12 stays a text
    EXPECT_EQ(Text(back), Text(list));
}

TEST(clDataSerialize, EveryItemKindHasItsForm)
{
    static const char borrowed[] = "hi";
    clDataStr target("t");
    clDataList referenced;
    referenced.AddLong(1u);
    const struct {
        const char* name;
        // Function pointers allow no captures, so the two referenced objects come in as arguments;
        // borrowed is static and can be named directly.
        void (*build)(clDataList&, clDataStr&, clDataList&);
        Bytes bytes;
    } rows[] = {
        {"text", [](clDataList& l, clDataStr&, clDataList&) { l.AddString("\x80\xFF"); }, {0x73, 0x80, 0xFF, 0x00}},
        {"long -2", [](clDataList& l, clDataStr&, clDataList&) { l.AddLong(uint32_t(-2)); },
         {0x4C, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"empty block", [](clDataList& l, clDataStr&, clDataList&) { l.AddBinary(nullptr, 0); },
         {0x62, 0, 0, 0, 0}},
        {"borrowed text", [](clDataList& l, clDataStr&, clDataList&) { l.AddStringRef(borrowed); },
         {0x73, 'h', 'i', 0x00}},
        {"reference to text", [](clDataList& l, clDataStr& t, clDataList&) { l.AddRef(&t); }, {0x73, 't', 0x00}},
        {"reference to list", [](clDataList& l, clDataStr&, clDataList& r) { l.AddRef(&r); },
         {0x5B, 0x4C, 0, 0, 0, 1, 0x5D}},
        {"nested empty lists",
         [](clDataList& l, clDataStr&, clDataList&) {
             clDataList inner;
             inner.AddList(clDataList());
             l.AddList(inner);
         },
         {0x5B, 0x5B, 0x5D, 0x5D}},
    };
    for (const auto& r : rows) {
        clDataList list;
        r.build(list, target, referenced);
        // A reference leaves no mark of its own in the bytes: its target is written in its place,
        // so a reader gets an ordinary text or list. The long -2 is written as FF FF FF FE,
        // highest byte first.
        EXPECT_EQ(Write(list), r.bytes) << r.name;
    }
}

TEST(clDataSerialize, ReaderTable)
{
    // The text column is the list after the read, also for failures. An item enters the list once
    // its tag is known, so a text keeps the letters that arrived, while a cut number stays 0 and a
    // cut block stays empty: a length of 5 with 3 bytes behind it adds none of them.
    const struct {
        Bytes in;
        bool ok;
        const char* text;
    } rows[] = {
        {{}, true, "[]"},
        {{0x5B}, true, "[[]]"},                 // a list left open at the very end
        {{0x5D}, false, "[]"},                  // stray closing bracket
        {{0x73, 'a', 'b'}, false, "[\"ab\" ]"}, // text without its NUL
        {{0x4C, 1, 2, 3}, false, "[ L0 ]"},     // number cut short
        {{0x62, 0, 0, 0, 5, 1, 2, 3}, false, "[... 0 ...]"},
        {{0x62, 0, 0}, false, "[... 0 ...]"},
        {{0x78}, false, "[]"}, // unknown tag
        {{0x5B, 0x73, 'x', 0, 0x5D, 0x5D}, false, "[[\"x\" ]]"},
        {{0x4C, 0x80, 0, 0, 0}, true, "[ L-2147483648 ]"},
    };
    for (const auto& r : rows) {
        clDataList out;
        EXPECT_EQ(Read(r.in, out), r.ok) << Text(out);
        EXPECT_EQ(Text(out), r.text);
    }
}

TEST(clDataSerialize, EveryTruncatedPrefixFailsOrReadsAPrefixOfTheTree)
{
    clDataList list;
    list.AddString("name");
    list.AddLong(0x12345678u);
    list.AddBinary("\x00\x01\x02", 3);
    clDataList nested;
    nested.AddString("in");
    clDataList deeper;
    deeper.AddBinary("\x09", 1);
    nested.AddList(deeper);
    list.AddList(nested);
    list.AddString("end");
    const Bytes whole = Write(list);
    // Sizes of the forms of the first k top-level items.
    std::vector<size_t> boundaries;
    {
        clDataList head;
        // Grows to 0, 6, 11, 19, 33, 38: the form's length after 0 to 5 top-level items.
        boundaries.push_back(0);
        for (const clData* item : list) {
            // A copy is added because a list owns its items; the same pointer in both lists would
            // be deleted twice.
            head.AddItem(clCopyItem(*item));
            boundaries.push_back(Write(head).size());
        }
    }
    const size_t leavesEnd = boundaries[3]; // text, number and block come first
    for (size_t n = 0; n < whole.size(); ++n) {
        Bytes prefix(whole.begin(), whole.begin() + long(n));
        clDataList out;
        const bool ok = Read(prefix, out);
        auto b = std::find(boundaries.begin(), boundaries.end(), n);
        // At a boundary the prefix is a complete form: 11 bytes give the first 2 items. Between 19
        // and 33 the result is left open, because a cut there may fall after a whole inner item
        // (20 bytes end just behind the bracket and read well) or inside one (21 bytes end after a
        // text's tag).
        if (b != boundaries.end()) {
            EXPECT_TRUE(ok) << n;
            EXPECT_EQ(out.GetCount(), uint32_t(b - boundaries.begin())) << n;
        } else if (n < leavesEnd) {
            EXPECT_FALSE(ok) << n; // inside a text, number or block
        }
        EXPECT_LE(out.GetCount(), list.GetCount()) << n;
    }
    clDataList out;
    ASSERT_TRUE(Read(whole, out));
    EXPECT_EQ(Text(out), Text(list));
}

TEST(clDataSerialize, NestingDepthIsBounded)
{
    // One opening bracket per level is enough, since input may end with lists still open. MaxDepth
    // levels pass and one more fails.
    Bytes deepOk(clDataSerialize::MaxDepth, 0x5B);
    Bytes tooDeep(clDataSerialize::MaxDepth + 1, 0x5B);
    clDataList out;
    EXPECT_TRUE(Read(deepOk, out));
    EXPECT_FALSE(Read(tooDeep, out));
    Bytes million(1000000, 0x5B); // no stack exhaustion
    EXPECT_FALSE(Read(million, out));

    // The writer refuses to build what a reader would refuse.
    clDataList root;
    clDataList* at = &root;
    // The loop runs MaxDepth + 1 times, which makes the chain one list deeper than allowed.
    for (int i = 0; i <= clDataSerialize::MaxDepth; ++i) {
        auto* next = new clDataList;
        // The parent takes ownership of next, so destroying root frees the whole chain; at only
        // walks down it.
        at->AddItem(next);
        at = next;
    }
    // Starts as the opposite of what is expected, so a Write that did not set it would be noticed.
    bool ok = true;
    Write(root, &ok);
    EXPECT_FALSE(ok);
}

TEST(clDataSerialize, ReferenceCycleFailsInsteadOfLooping)
{
    clDataList list;
    // Neither reference can name the other before both exist, so a starts out pointing at nothing
    // and is redirected to b afterwards. The list then owns both, and following either one would
    // go round without end.
    auto* a = new clDataRef(nullptr);
    auto* b = new clDataRef(a);
    *a = clDataRef(b);
    list.AddItem(a);
    list.AddItem(b);
    bool ok = true;
    Write(list, &ok);
    EXPECT_FALSE(ok);
}

TEST(clDataSerialize, MeasuredWriterAgreesWithTheGrowingOneAndFailsWhereItDoes)
{
    // Trees that serialise are measured and written in one piece; those that
    // do not keep what the growing writer put down before the fault.
    static const char borrowed[] = "xyz";
    clDataStr target("t");
    // Hangs depth lists inside one another below root and puts leaf, if there is one, into the
    // innermost.
    auto nest = [](clDataList& root, int depth, clData* leaf) {
        clDataList* at = &root;
        for (int i = 0; i < depth; ++i) {
            auto* next = new clDataList;
            at->AddItem(next);
            at = next;
        }
        if (leaf) at->AddItem(leaf);
    };
    const struct {
        const char* name;
        // std::function rather than a function pointer, because some builders capture nest or
        // target.
        std::function<void(clDataList&)> build;
        bool ok;
        Bytes prefix; // what a failing write leaves (for a failing tree)
    } rows[] = {
        {"empty", [](clDataList&) {}, true, {}},
        {"every kind",
         [&](clDataList& l) {
             l.AddString("ab");
             l.AddLong(7u);
             l.AddBinary("\x01\x02\x03", 3);
             l.AddStringRef(borrowed);
             l.AddRef(&target);
             clDataList inner;
             inner.AddString("");
             l.AddList(inner);
         },
         true, {}},
        {"deepest nesting", [&](clDataList& l) { nest(l, clDataSerialize::MaxDepth, new clDataLong); }, true, {}},
        // The enclosing lists are closed on the way out.
        {"one list too deep", [&](clDataList& l) { nest(l, clDataSerialize::MaxDepth + 1, nullptr); }, false,
         [] {
             // The list beyond the limit is not opened, so MaxDepth opening brackets are followed
             // by as many closing ones.
             Bytes b(clDataSerialize::MaxDepth, 0x5B);
             b.insert(b.end(), clDataSerialize::MaxDepth, 0x5D);
             return b;
         }()},
        {"null item after text",
         [](clDataList& l) {
             l.AddString("a");
             l.AddItem(nullptr);
         },
         false, {0x73, 'a', 0x00}},
        {"null item nested",
         [](clDataList& l) {
             auto* inner = new clDataList;
             inner->AddItem(nullptr);
             l.AddItem(inner);
         },
         false, {0x5B, 0x5D}},
        {"reference to nothing", [](clDataList& l) { l.AddItem(new clDataRef(nullptr)); }, false, {}},
    };
    for (const auto& r : rows) {
        clDataList list;
        r.build(list);
        uint64_t size = 99;
        // Measuring must refuse the same trees as writing does, since SerializeTo below relies on
        // the measured size.
        const bool measured = clDataSerialize::SerializedSize(list, size);
        bool ok = !r.ok;
        const Bytes written = Write(list, &ok);
        EXPECT_EQ(measured, r.ok) << r.name;
        EXPECT_EQ(ok, r.ok) << r.name;
        // The one-pass writer, into a buffer that already holds bytes (as a
        // reused one does), agrees with both.
        ExtAlloc::vector<uint8_t> into(3, 0xEE);
        uint32_t length = 99;
        EXPECT_EQ(clDataSerialize::SerializeInto(list, into, UINT32_MAX, length), r.ok) << r.name;
        if (r.ok) {
            // The buffer may be longer than the form, so length, not into.size(), tells where the
            // form ends.
            ASSERT_LE(length, into.size()) << r.name;
            EXPECT_EQ(Bytes(into.begin(), into.begin() + length), written) << r.name;
        }
        // The run writer, with room enough, agrees too: its runs joined are the form.
        clByteRun runs[512];
        // Holds the tags, lengths and numbers that the runs refer to, so it must stay alive until
        // the runs have been joined.
        uint8_t marks[1024];
        uint32_t count = 0, runLength = 0;
        EXPECT_EQ(clDataSerialize::SerializeRuns(list, runs, 512, count, marks, sizeof marks, UINT32_MAX, runLength),
                  r.ok)
            << r.name;
        if (r.ok) {
            Bytes joined;
            for (uint32_t i = 0; i < count; ++i) joined.insert(joined.end(), runs[i].bytes, runs[i].bytes + runs[i].length);
            EXPECT_EQ(runLength, joined.size()) << r.name;
            EXPECT_EQ(joined, written) << r.name;
        }
        // A failing tree has no valid size, so the exact-size writer must not be called for it;
        // only the bytes left by Write are compared.
        if (!r.ok) {
            EXPECT_EQ(written, r.prefix) << r.name;
            continue;
        }
        EXPECT_EQ(size, written.size()) << r.name;
        // SerializeTo is given no buffer size and trusts the caller to have measured. The extra
        // byte keeps its 0xEE unless the writer runs past the end.
        Bytes direct(size_t(size) + 1, 0xEE); // one guard byte
        clDataSerialize::SerializeTo(list, direct.data());
        EXPECT_EQ(direct.back(), 0xEE) << r.name;
        direct.pop_back();
        EXPECT_EQ(direct, written) << r.name;
        clDataList back;
        ASSERT_TRUE(Read(written, back)) << r.name;
        // Compared as bytes and not as trees, because borrowed texts and references come back as
        // plain items.
        EXPECT_EQ(Write(back), written) << r.name;
    }
}

// The run writer refuses, for its caller to write the form whole, a tree that
// needs more runs, mark bytes or length than it is given, exactly at the bound.
TEST(clDataSerialize, RunWriterRefusesWhatItsRoomDoesNotHold)
{
    clDataList list;
    for (int i = 0; i < 4; ++i) list.AddBinary("abc", 3); // runs: 4 marks + 4 blocks = 8; marks 20; length 32
    // The first row gives exactly what the list needs: 4 marks of 5 bytes (tag and length) make
    // 20, and 12 block bytes bring the length to 32. The others take one away from a single bound.
    const struct {
        const char* name;
        uint32_t runs, marks, limit;
        bool ok;
    } rows[] = {
        {"room enough", 8, 20, 32, true},
        {"one run short", 7, 20, 32, false},
        {"one mark byte short", 8, 19, 32, false},
        {"one byte over the limit", 8, 20, 31, false},
    };
    for (const auto& r : rows) {
        // Sized to the stated room and no more, so the buffers really end where the writer is told
        // they do.
        std::vector<clByteRun> runs(r.runs);
        std::vector<uint8_t> marks(r.marks);
        uint32_t count = 0, length = 0;
        EXPECT_EQ(clDataSerialize::SerializeRuns(list, runs.data(), r.runs, count, marks.data(), r.marks, r.limit,
                                                 length),
                  r.ok)
            << r.name;
        if (r.ok) {
            EXPECT_EQ(count, 8u) << r.name;
            EXPECT_EQ(length, 32u) << r.name;
        }
    }
    // Tags that follow one another make one run: a list of lists of numbers.
    clDataList numbers;
    clDataList inner;
    inner.AddLong(1u);
    numbers.AddList(inner);
    numbers.AddLong(2u);
    clByteRun runs[4];
    uint8_t marks[32];
    uint32_t count = 0, length = 0;
    ASSERT_TRUE(clDataSerialize::SerializeRuns(numbers, runs, 4, count, marks, sizeof marks, 1024, length));
    EXPECT_EQ(count, 1u);
    // One run holds all 12 bytes, 7 for the bracketed inner list and 5 for the second number,
    // which is why length can serve as the length of runs[0].
    EXPECT_EQ(Bytes(runs[0].bytes, runs[0].bytes + length), (Bytes{'[', 'L', 0, 0, 0, 1, ']', 'L', 0, 0, 0, 2}));
}

// The inline walk of a flat list gives the form's bytes for every plain kind
// (empty texts and blocks included, marks of neighbours joined); it leaves to
// the general writer a list with a nested list, a reference, an empty
// position or one item too many, and reports a flat form over its limit.
TEST(clDataSerialize, FlatWalkGivesTheFormOrLeavesTheListToTheGeneralWriter)
{
    static const char borrowed[] = "ref";
    clDataStr target("t");
    const struct {
        const char* name;
        std::function<void(clDataList&)> build;
        uint32_t limit;
        // 1 means that the runs hold the form, 0 that the list is left to the general writer, and
        // -1 that a flat form exceeds the limit. For the 10-byte block the form is 1 + 4 + 10 = 15
        // bytes, so limit 15 gives 1 and limit 14 gives -1.
        int result;
    } rows[] = {
        {"empty", [](clDataList&) {}, 1024, 1},
        {"one block", [](clDataList& l) { l.AddBinary("0123456789", 10); }, 1024, 1},
        {"empty block", [](clDataList& l) { l.AddBinary("", 0); }, 1024, 1},
        {"one text", [](clDataList& l) { l.AddString("x"); }, 1024, 1},
        {"one empty position alone", [](clDataList& l) { l.AddItem(nullptr); }, 1024, 0},
        {"texts side by side",
         [](clDataList& l) {
             l.AddString("ab");
             l.AddString("");
             l.AddString("c");
         },
         1024, 1},
        {"every plain kind, the most items",
         [&](clDataList& l) {
             l.AddString("ab");
             l.AddLong(0xFFFFFFFEu);
             l.AddBinary("\x01\x02", 2);
             l.AddStringRef(borrowed);
             l.AddNumber(int32_t(-12));
             l.AddBinary("", 0);
             l.AddLong(7u);
             l.AddString("end");
         },
         1024, 1},
        {"exactly the limit", [](clDataList& l) { l.AddBinary("0123456789", 10); }, 15, 1},
        {"one byte over the limit", [](clDataList& l) { l.AddBinary("0123456789", 10); }, 14, -1},
        {"one item too many",
         [](clDataList& l) {
             // The <= adds FlatItems + 1 longs, one more than the walk accepts.
             for (uint32_t i = 0; i <= clDataSerialize::FlatItems; ++i) l.AddLong(i);
         },
         1024, 0},
        {"nested list",
         [](clDataList& l) {
             l.AddString("a");
             clDataList inner;
             l.AddList(inner);
         },
         1024, 0},
        {"reference", [&](clDataList& l) { l.AddRef(&target); }, 1024, 0},
        {"empty position",
         [](clDataList& l) {
             l.AddString("a");
             l.AddItem(nullptr);
         },
         1024, 0},
    };
    for (const auto& r : rows) {
        clDataList list;
        r.build(list);
        // FlatRuns takes no sizes for runs and marks, so callers must provide arrays of these two
        // constants.
        clByteRun runs[clDataSerialize::FlatRunRoom];
        uint8_t marks[clDataSerialize::FlatMarkRoom];
        uint32_t count = 99, length = 99;
        ASSERT_EQ(clDataSerialize::FlatRuns(list, runs, count, marks, r.limit, length), r.result) << r.name;
        if (r.result != 1) {
            // For results 0 and -1 the count is not written, so a caller may use it only after a
            // 1.
            EXPECT_EQ(count, 99u) << r.name;
            continue;
        }
        ASSERT_LE(count, clDataSerialize::FlatRunRoom) << r.name;
        Bytes joined;
        for (uint32_t i = 0; i < count; ++i) {
            // Empty texts and blocks add only mark bytes; they must not show up as runs of length
            // 0.
            EXPECT_GT(runs[i].length, 0u) << r.name;
            joined.insert(joined.end(), runs[i].bytes, runs[i].bytes + runs[i].length);
        }
        EXPECT_EQ(length, joined.size()) << r.name;
        EXPECT_EQ(joined, Write(list)) << r.name;
    }
}

TEST(clDataSerialize, OnePassWriterRefusesAFormLongerThanItsLimit)
{
    clDataList list;
    list.AddString("abc");             // 5 bytes
    list.AddBinary("0123456789", 10);  // 15 bytes
    clDataList inner;
    inner.AddLong(7u);                 // 5 bytes, and 2 brackets
    list.AddList(inner);
    const Bytes whole = Write(list);
    // 5 for the text, 15 for the block and 7 for the bracketed long.
    ASSERT_EQ(whole.size(), 27u);
    // Every limit below the length fails, writing nothing past the limit.
    for (uint32_t limit : {0u, 1u, 4u, 5u, 19u, 20u, 21u, 25u, 26u}) {
        // The limits fall on and just below the ends of parts: 5 after the text, 20 after the
        // block, 21 after the bracket, 26 after the long. Limit 26 lacks only the closing bracket
        // and still fails.
        ExtAlloc::vector<uint8_t> out;
        uint32_t length = 99;
        EXPECT_FALSE(clDataSerialize::SerializeInto(list, out, limit, length)) << limit;
        EXPECT_LE(out.size(), limit) << limit;
        // A refused write leaves length as it was, so its value means nothing without a true
        // result.
        EXPECT_EQ(length, 99u) << limit;
    }
    ExtAlloc::vector<uint8_t> out;
    uint32_t length = 0;
    // The limit is inclusive: a form of exactly 27 bytes passes.
    ASSERT_TRUE(clDataSerialize::SerializeInto(list, out, 27, length));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + length), whole);
}
