/*
 * Exercises the pooled, reference-counted value objects: their byte form, their typed accessors,
 * their pools and their reading of streams that end early. Values are taken with Create and given
 * back with Release. The pools outlive a single test, so free objects and extra blocks carry over
 * from one test to the next. Growth is therefore measured against counts taken inside the test,
 * and a test has to release what it creates.
 */
#include "framework/HvTypedValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/HvMemoryLog.h"
#include "framework/HvClassUtils.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WriteBytes(const HvObject& v)
{
    std::ostringstream out;
    v.Write(out);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

// Builds the text from the iterator pair, not from a C string, because the forms contain zero
// bytes that would otherwise end it early.
std::istringstream StreamOf(const Bytes& b)
{
    return std::istringstream(std::string(b.begin(), b.end()));
}

// Copies the terminator as well, so the capacity must be at least the text length plus one: "ab"
// needs 3. The caller owns the one reference and must release it.
HvStr* StrWithCapacity(const char* text, uint32_t capacity)
{
    HvStr* s = HvStr::Create();
    char* buffer = s->value.AllocBuffer(capacity);
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return s;
}

// One value and its expected form. The factory runs inside the test, not when the table is built,
// so the object is taken from its pool only when needed and the test releases it.
struct FormCase {
    const char* name;
    std::function<HvObject*()> make;
    uint16_t typeId;
    Bytes bytes;
};

class TypedValueForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(TypedValueForm, WritesTheFixedFormAndReadsItBack)
{
    const FormCase& c = GetParam();
    HvObject* v = c.make();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetTypeId(), c.typeId);
    EXPECT_EQ(WriteBytes(*v), c.bytes);

    // The second object is made from the type id alone, the way a reader that knows only the id
    // would get it. It may be a recycled one with an old value, so Read has to replace whatever it
    // holds.
    HvClassUtils classes;
    classes.Initialize();
    HvObject* back = classes.Create(c.typeId);
    ASSERT_NE(back, nullptr);
    auto in = StreamOf(c.bytes);
    back->Read(in);
    EXPECT_FALSE(in.fail());
    // Reaching the end here shows that no byte was left over; the check before it shows that none
    // was missing. For a type with an empty form both hold without reading anything.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "reads exactly its form";
    if (c.typeId == HvStr::kTypeId) {
        // A recycled HvStr keeps a larger buffer, which its form then carries.
        EXPECT_STREQ(back->AsStr(), v->AsStr());
    } else {
        EXPECT_EQ(WriteBytes(*back), c.bytes);
    }
    back->Release();
    v->Release();
}

// Multi-byte values are stored low byte first: the short -2 is 0xFFFE and gives FE FF. The 64-bit
// value is the exception in word order: (1 << 32) | 2 writes its high word 1 first, then its low
// word 2, each of them low byte first. The capacity-3 string writes 3 as its length and carries
// the terminator, while the UI string "hello" writes 5 and one byte per character with no
// terminator.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, TypedValueForm,
    ::testing::Values(
        FormCase{"BoolTrue", [] { return HvBool::Create(true); }, 1, {0x01}},
        FormCase{"CharMinus1", [] { return HvChar::Create(-1); }, 4, {0xFF}},
        FormCase{"UChar200", [] { return HvUChar::Create(200); }, 5, {0xC8}},
        FormCase{"ShortMinus2", [] { return HvShort::Create(-2); }, 6, {0xFE, 0xFF}},
        FormCase{"UShort", [] { return HvUShort::Create(0x1234); }, 7, {0x34, 0x12}},
        FormCase{"Int", [] { return HvInt::Create(-2); }, 8, {0xFE, 0xFF, 0xFF, 0xFF}},
        FormCase{"UInt", [] { return HvUInt::Create(0x01020304u); }, 9, {0x04, 0x03, 0x02, 0x01}},
        FormCase{"Long", [] { return HvLong::Create(0x11223344); }, 10, {0x44, 0x33, 0x22, 0x11}},
        FormCase{"ULong", [] { return HvULong::Create(0xA0B0C0D0u); }, 11, {0xD0, 0xC0, 0xB0, 0xA0}},
        FormCase{"Float", [] { return HvFloat::Create(1.0f); }, 12, {0x00, 0x00, 0x80, 0x3F}},
        FormCase{"Float2",
                 [] {
                     HvFloat2* f = HvFloat2::Create();
                     f->Set({1.0f, -2.0f});
                     return f;
                 },
                 13, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
        FormCase{"Float3", [] { return HvFloat3::Create(HvVector3(1.0f, -2.0f, 0.5f)); }, 14,
                 {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F}},
        FormCase{"Float4",
                 [] {
                     HvFloat4* f = HvFloat4::Create();
                     f->Set({0.0f, 1.0f, 2.0f, -1.0f});
                     return f;
                 },
                 15,
                 {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xBF}},
        FormCase{"Double", [] { return HvDouble::Create(1.0); }, 16, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        FormCase{"StrKeepsItsCapacity", [] { return StrWithCapacity("ab", 3); }, 17,
                 {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00}},
        FormCase{"Int64HighWordFirst", [] { return HvInt64::Create((int64_t(1) << 32) | 2); }, 18,
                 {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}},
        FormCase{"VoidPtrHasNoForm", [] { return HvVoidPtr::Create(nullptr); }, 19, {}},
        FormCase{"UIStrNarrowed", [] { return HvUIStr::Create(u"hello"); }, 55,
                 {0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every accessor but a value's own answers the neutral value.
void ExpectNeutral(const HvObject& v, const std::string& own)
{
    // Accessors do not convert between types, however close: an HvShort holding -6 answers 0 to
    // AsInt. Text and vector accessors answer a readable empty or zero array instead of null, so
    // callers may index the result without a check.
    SCOPED_TRACE(own);
    if (own != "VoidPtr") {
        EXPECT_EQ(v.AsVoidPtr(), nullptr);
    }
    if (own != "Bool") {
        EXPECT_FALSE(v.AsBool());
    }
    if (own != "Char") {
        EXPECT_EQ(v.AsChar(), 0);
    }
    if (own != "UChar") {
        EXPECT_EQ(v.AsUChar(), 0);
    }
    if (own != "Short") {
        EXPECT_EQ(v.AsShort(), 0);
    }
    if (own != "UShort") {
        EXPECT_EQ(v.AsUShort(), 0);
    }
    if (own != "Int") {
        EXPECT_EQ(v.AsInt(), 0);
    }
    if (own != "UInt") {
        EXPECT_EQ(v.AsUInt(), 0u);
    }
    if (own != "Long") {
        EXPECT_EQ(v.AsLong(), 0);
    }
    if (own != "ULong") {
        EXPECT_EQ(v.AsULong(), 0u);
    }
    if (own != "Int64") {
        EXPECT_EQ(v.AsInt64(), 0);
    }
    if (own != "Float") {
        EXPECT_EQ(v.AsFloat(), 0.0f);
    }
    if (own != "Double") {
        EXPECT_EQ(v.AsDouble(), 0.0);
    }
    if (own != "Str") {
        EXPECT_STREQ(v.AsStr(), "");
    }
    if (own != "UIStr") {
        // A null answer leaves this function at once, since the next line would read through it;
        // the accessors further down are then not checked for that row.
        ASSERT_NE(v.AsUIStr(), nullptr);
        EXPECT_EQ(v.AsUIStr()[0], u'\0');
    }
    if (own != "Float2") {
        ASSERT_NE(v.AsFloat2(), nullptr);
        EXPECT_EQ(v.AsFloat2()[1], 0.0f);
    }
    if (own != "Float3") {
        ASSERT_NE(v.AsFloat3(), nullptr);
        EXPECT_EQ(v.AsFloat3()[2], 0.0f);
    }
    if (own != "Float4") {
        ASSERT_NE(v.AsFloat4(), nullptr);
        EXPECT_EQ(v.AsFloat4()[3], 0.0f);
    }
}

TEST(HvTypedValue, OwnAccessorAnswersTheValueAndEveryOtherIsNeutral)
{
    // Only the address matters here; it gives the pointer value something non-null to answer with.
    // It must outlive the rows that refer to it.
    int target = 0;
    struct Row {
        HvObject* v;
        const char* own;
    };
    HvFloat4* f4 = HvFloat4::Create();
    f4->Set({1, 2, 3, 4});
    HvFloat2* f2 = HvFloat2::Create();
    f2->Set({5, 6});
    // The checks below address these rows by position, so a row inserted in the middle shifts the
    // indexes after it. Each row holds the only reference to its object, which the last loop gives
    // back.
    const Row rows[] = {
        {HvBool::Create(true), "Bool"},      {HvChar::Create(-5), "Char"},
        {HvUChar::Create(5), "UChar"},       {HvShort::Create(-6), "Short"},
        {HvUShort::Create(6), "UShort"},     {HvInt::Create(-7), "Int"},
        {HvUInt::Create(7), "UInt"},         {HvLong::Create(-8), "Long"},
        {HvULong::Create(8), "ULong"},       {HvInt64::Create(-9), "Int64"},
        {HvFloat::Create(1.5f), "Float"},    {HvDouble::Create(2.5), "Double"},
        {f2, "Float2"},                      {HvFloat3::Create(HvVector3(7, 8, 9)), "Float3"},
        {f4, "Float4"},                      {HvStr::Create("text"), "Str"},
        {HvUIStr::Create(u"wide"), "UIStr"}, {HvVoidPtr::Create(&target), "VoidPtr"},
    };
    // Runs before the first release, because a released object is back in its pool and may be
    // handed out again.
    for (const Row& r : rows) ExpectNeutral(*r.v, r.own);

    EXPECT_TRUE(rows[0].v->AsBool());
    EXPECT_EQ(rows[1].v->AsChar(), -5);
    EXPECT_EQ(rows[2].v->AsUChar(), 5);
    EXPECT_EQ(rows[3].v->AsShort(), -6);
    EXPECT_EQ(rows[4].v->AsUShort(), 6);
    EXPECT_EQ(rows[5].v->AsInt(), -7);
    EXPECT_EQ(rows[6].v->AsUInt(), 7u);
    EXPECT_EQ(rows[7].v->AsLong(), -8);
    EXPECT_EQ(rows[8].v->AsULong(), 8u);
    EXPECT_EQ(rows[9].v->AsInt64(), -9);
    EXPECT_EQ(rows[10].v->AsFloat(), 1.5f);
    EXPECT_EQ(rows[11].v->AsDouble(), 2.5);
    EXPECT_EQ(rows[12].v->AsFloat2()[1], 6.0f);
    EXPECT_EQ(rows[13].v->AsFloat3()[2], 9.0f);
    EXPECT_EQ(rows[14].v->AsFloat4()[3], 4.0f);
    EXPECT_STREQ(rows[15].v->AsStr(), "text");
    // Compares as a u16string, since the string comparison macro used for the narrow text does not
    // take 16-bit characters.
    EXPECT_EQ(std::u16string(rows[16].v->AsUIStr()), u"wide");
    EXPECT_EQ(rows[17].v->AsVoidPtr(), &target);
    for (const Row& r : rows) r.v->Release();
}

TEST(HvTypedValue, EmptyStringsAnswerEmptyTextNeverNull)
{
    // A default-constructed string is the case at risk of having no buffer, so the null check
    // comes before the text is read.
    HvStr* s = HvStr::Create(HvString());
    HvUIStr* w = HvUIStr::Create(HvWString());
    ASSERT_NE(s->AsStr(), nullptr);
    EXPECT_STREQ(s->AsStr(), "");
    ASSERT_NE(w->AsUIStr(), nullptr);
    EXPECT_EQ(w->AsUIStr()[0], u'\0');
    s->Release();
    w->Release();
}

TEST(HvTypedValue, LastReleaseReturnsToThePoolWithTheValueLeftInIt)
{
    HvLong* v = HvLong::Create(42);
    // Taken while the object is already out, so the count is expected to rise by exactly one when
    // the last reference goes.
    const int32_t freeBefore = HvLong::Pool().FreeCount();
    v->AddRef();
    v->Release();
    EXPECT_EQ(v->GetRefCount(), 1u) << "held twice, released once: alive";
    EXPECT_EQ(HvLong::Pool().FreeCount(), freeBefore);
    v->Release();
    EXPECT_EQ(HvLong::Pool().FreeCount(), freeBefore + 1);

    // Create without an argument leaves the value alone: the 42 from before the release is still
    // there, while the reference count starts again at 1. Code that uses this overload must set
    // the value itself before reading it.
    HvLong* again = HvLong::Create();
    EXPECT_EQ(again, v) << "the free list hands back the last released object";
    EXPECT_EQ(again->value, 42);
    EXPECT_EQ(again->GetRefCount(), 1u);
    again->Release();
}

TEST(HvTypedValue, PoolsHaveTheirNamesAndBlockSizes)
{
    EXPECT_EQ(HvChar::Pool().Name(), "HvChar");
    EXPECT_EQ(HvChar::Pool().ElementsPerBlock(), 128);
    // A lower bound, since other tests in the process may have grown the pool already. Two blocks
    // of 128 make the 256.
    EXPECT_GE(HvChar::Pool().BlockCount(), 2) << "256 HvChar before the first growth";
    EXPECT_EQ(HvUShort::Pool().ElementsPerBlock(), 64);
    EXPECT_EQ(HvFloat3::Pool().ElementsPerBlock(), 32);
    EXPECT_EQ(HvStr::Pool().ElementsPerBlock(), 32);
    EXPECT_EQ(HvUIStr::Pool().Name(), "HvUIStr");
    EXPECT_EQ(HvVoidPtr::Pool().ElementsPerBlock(), 16);
}

TEST(HvTypedValue, PoolGrowsByOneWholeBlockAndEveryValueComesBack)
{
    auto& pool = HvDouble::Pool();
    const int32_t blocks = pool.BlockCount();
    const int32_t available = pool.FreeCount();
    std::vector<HvDouble*> held;
    // The limit is inclusive, so one more object is made than was free: with 10 free, 11 are
    // created and the last one forces the new block. The count is read beforehand because it falls
    // with each Create.
    for (int32_t i = 0; i <= available; ++i) held.push_back(HvDouble::Create(i));
    EXPECT_EQ(pool.BlockCount(), blocks + 1);
    for (HvDouble* d : held) d->Release();
    // Holds only if no HvDouble is still out anywhere in the process, so a value leaked by an
    // earlier test would show up here.
    EXPECT_EQ(pool.FreeCount(), pool.BlockCount() * pool.ElementsPerBlock());
}

TEST(HvTypedValue, PoolGrowthIsWrittenToTheMemoryLog)
{
    // Switched on before the pool is made to grow, since the line is looked for at the moment of
    // growth.
    HvMemoryLog::SetOn(true);
    auto& pool = HvFloat4::Pool();
    std::vector<HvFloat4*> held;
    // The free count is saved in n once; read again in the condition, it would shrink as i rises
    // and the loop would stop before the pool ran out.
    for (int32_t i = 0, n = pool.FreeCount(); i <= n; ++i) held.push_back(HvFloat4::Create());
    // Built after the growth, so the block count is the new one. The text stops after the equals
    // sign because what follows is not predicted here.
    const std::string line = "HvMemoryPool::ExtendPool HvFloat4 to " + std::to_string(pool.BlockCount()) + " = ";
    for (HvFloat4* f : held) f->Release();
    // Buffered text has to reach the file before it is opened for reading below.
    HvMemoryLog::Get().flush();
    HvMemoryLog::SetOn(false);
    std::ifstream file("memory.log");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

// A failed read must not leave the old value or half of a new one; each object therefore starts
// with something other than the neutral value.
TEST(HvTypedValue, ShortStreamLeavesANeutralValueAndFails)
{
    const Bytes twoBytes = {0x01, 0x02};
    HvInt* i = HvInt::Create(99);
    auto in = StreamOf(twoBytes);
    i->Read(in);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(i->value, 0);

    HvFloat3* f = HvFloat3::Create(HvVector3(1, 2, 3));
    // Six of the twelve bytes: the first float is complete and would be 1.0, yet component 0 is
    // expected to be 0, so a partial read is dropped as a whole.
    auto in3 = StreamOf({0, 0, 0x80, 0x3F, 0, 0});
    f->Read(in3);
    EXPECT_TRUE(in3.fail());
    EXPECT_EQ(f->AsFloat3()[0], 0.0f);

    HvStr* s = HvStr::Create("keep");
    // The length says 0x7FFFFFFF but a single character follows. The read has to fail and leave
    // empty text, not the old "keep".
    auto inS = StreamOf({0xFF, 0xFF, 0xFF, 0x7F, 'a'});
    s->Read(inS);
    EXPECT_TRUE(inS.fail());
    EXPECT_STREQ(s->AsStr(), "");

    HvUIStr* w = HvUIStr::Create(u"keep");
    // Announces 16 characters and supplies one.
    auto inW = StreamOf({0x10, 0, 0, 0, 'a'});
    w->Read(inW);
    EXPECT_TRUE(inW.fail());
    EXPECT_EQ(w->AsUIStr()[0], u'\0');

    // The element type is spelled out because the pointers have different classes and the list
    // could not be deduced from them.
    for (HvObject* o : std::initializer_list<HvObject*>{i, f, s, w}) o->Release();
}

// Changing the source after the assignment shows that the target holds its own text. Both objects
// remain separately counted, so each is released once.
TEST(HvTypedValue, AssignmentCopiesTheString)
{
    HvStr* a = HvStr::Create("alpha");
    HvStr* b = HvStr::Create("b");
    *b = *a;
    a->value = "changed";
    EXPECT_STREQ(b->AsStr(), "alpha");
    HvUIStr* wa = HvUIStr::Create(u"one");
    HvUIStr* wb = HvUIStr::Create(u"x");
    *wb = *wa;
    wa->value = u"two";
    EXPECT_EQ(std::u16string(wb->AsUIStr()), u"one");
    for (HvObject* o : std::initializer_list<HvObject*>{a, b, wa, wb}) o->Release();
}

} // namespace
