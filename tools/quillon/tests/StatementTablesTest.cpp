#include <gtest/gtest.h>

#include <vector>

#include "quillon/StatementTables.h"
#include "quillon/TypeTables.h"

using namespace quillon;

namespace {

StatementDesc Named(const char* name) { return StatementDesc{name, "", {}}; }

QueryDesc Query(const char* name, int32_t type, int32_t row = -1)
{
    QueryDesc q;
    q.name = name;
    q.returnType = type;
    q.returnRow = row;
    return q;
}

std::vector<uint32_t> Search(StatementTables& s, int32_t code, int32_t row)
{
    std::vector<uint32_t> rows;
    uint32_t at;
    for (const QueryDesc* q = s.FirstQueryOfType(code, row, at); q; q = s.NextQueryOfType(at)) rows.push_back(at);
    return rows;
}

} // namespace

TEST(StatementTablesTest, NamesAreUniqueWithinAKind)
{
    TypeTables types;
    StatementTables s(types);
    EXPECT_EQ(s.GetTrigger(0), nullptr);
    ASSERT_TRUE(s.AddResponse(Named("Fire")));
    EXPECT_TRUE(s.AddCondition(Named("Fire")));
    EXPECT_FALSE(s.AddCondition(Named("Fire")));
    EXPECT_TRUE(s.AddCondition(Named("fire"))) << "case counts";
    EXPECT_NE(s.GetCondition(1), nullptr);
    EXPECT_EQ(s.GetCondition(2), nullptr) << "the row equal to the count";
    EXPECT_TRUE(s.AddQuery(Query("Count", kParamInteger)));
    EXPECT_TRUE(s.AddQuery(Query("Count", kParamNumber)));
    EXPECT_FALSE(s.AddQuery(Query("Count", kParamInteger)));
}

TEST(StatementTablesTest, TheQuerySearchFollowsTagDerivationAndSkipsUnderscores)
{
    TypeTables types;
    int32_t unit, vehicle, colour, shade;
    ASSERT_TRUE(types.AddTagType("Unit", -1));
    types.FindTagType("Unit", unit);
    ASSERT_TRUE(types.AddTagType("Vehicle", unit));
    types.FindTagType("Vehicle", vehicle);
    ASSERT_TRUE(types.AddEnumType("Colour", colour));
    ASSERT_TRUE(types.AddEnumType("Shade", shade));
    StatementTables s(types);
    ASSERT_TRUE(s.AddQuery(Query("Leader", kParamTag, unit)));      // 0
    ASSERT_TRUE(s.AddQuery(Query("Car", kParamTag, vehicle)));      // 1
    ASSERT_TRUE(s.AddQuery(Query("_Count", kParamInteger)));        // 2
    ASSERT_TRUE(s.AddQuery(Query("Count", kParamInteger)));         // 3
    ASSERT_TRUE(s.AddQuery(Query("Paint", kParamEnum, colour)));    // 4
    ASSERT_TRUE(s.AddQuery(Query("Tint", kParamEnum, shade)));      // 5
    ASSERT_TRUE(s.AddQuery(Query("Range", kParamNumber)));          // 6
    EXPECT_EQ(Search(s, kParamTag, unit), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(Search(s, kParamTag, vehicle), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Search(s, kParamInteger, -1), (std::vector<uint32_t>{3}));
    EXPECT_EQ(Search(s, kParamEnum, colour), (std::vector<uint32_t>{4}));
    EXPECT_EQ(Search(s, kParamNumber, -1), (std::vector<uint32_t>{6}));
    EXPECT_EQ(Search(s, kParamBoolean, -1), (std::vector<uint32_t>{}));
    ASSERT_NE(s.GetQuery(2), nullptr);
    EXPECT_EQ(s.GetQuery(2)->name, "_Count");
}
