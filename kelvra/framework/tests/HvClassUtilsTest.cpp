/*
 * Checks the table that makes objects from type ids and streams them as a 16-bit id followed by
 * the value. Each test fills a table of its own with Initialize, so registrations do not leak
 * between tests. Objects that come back from Create or ReadObject belong to the test, which
 * releases them.
 */
#include "framework/HvClassUtils.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "framework/HvTypedValue.h"

namespace {

TEST(HvClassUtils, CreatesEveryEngineTypeByIdAndNothingElse)
{
    HvClassUtils classes;
    classes.Initialize();
    for (uint16_t id : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 55}) {
        HvObject* v = classes.Create(id);
        ASSERT_NE(v, nullptr) << id;
        EXPECT_EQ(v->GetTypeId(), id);
        EXPECT_EQ(v->GetRefCount(), 1u);
        v->Release();
    }
    // Gaps in the id range, and ids past one byte, give null instead of an object.
    for (uint16_t id : {0, 2, 3, 20, 27, 255, 256, 65535}) EXPECT_EQ(classes.Create(id), nullptr) << id;
}

TEST(HvClassUtils, RegisterReplacesWithinRangeAndIgnoresOutside)
{
    HvClassUtils classes;
    classes.Initialize();
    classes.Register(2, &HvInt::CreateObject);
    // Ids 0 and 256 lie just outside the accepted range. Id 0 also stands for a null object in
    // streams, so it must never name a class.
    classes.Register(0, &HvInt::CreateObject);
    classes.Register(256, &HvInt::CreateObject);
    HvObject* v = classes.Create(2);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetTypeId(), HvInt::kTypeId);
    v->Release();
    EXPECT_EQ(classes.Create(0), nullptr);

    classes.Initialize();
    EXPECT_EQ(classes.Create(2), nullptr) << "Initialize clears the later registrations";
}

TEST(HvClassUtils, WritesTheIdBeforeTheValueAndReadsItBack)
{
    HvClassUtils classes;
    classes.Initialize();
    std::ostringstream out;
    classes.WriteObject(nullptr, out);
    HvShort* s = HvShort::Create(-2);
    classes.WriteObject(s, out);
    s->Release();
    // Null is the bare id 00 00; the short is id 06 00, then -2 as FE FF. The explicit length 6
    // keeps the zero bytes, which would otherwise end the literal.
    EXPECT_EQ(out.str(), std::string("\x00\x00\x06\x00\xFE\xFF", 6));

    std::istringstream in(out.str());
    EXPECT_EQ(classes.ReadObject(in), nullptr) << "id 0";
    HvObject* back = classes.ReadObject(in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->AsShort(), -2);
    back->Release();
}

TEST(HvClassUtils, ReadObjectRefusesUnknownIdsAndPointersAfterTheIdBytes)
{
    HvClassUtils classes;
    classes.Initialize();
    for (uint16_t id : {2, 19, 300}) {
        // The id goes low byte first: 300 is 0x012C, so 2C 01. After a refusal the stream must
        // stand at 2, with "xy" unread.
        std::string bytes{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), 'x', 'y'};
        std::istringstream in(bytes);
        EXPECT_EQ(classes.ReadObject(in), nullptr) << id;
        EXPECT_EQ(in.tellg(), 2) << id;
    }
    // Half an id must also give null.
    std::istringstream shortIn(std::string("\x01", 1));
    EXPECT_EQ(classes.ReadObject(shortIn), nullptr);
}

} // namespace
