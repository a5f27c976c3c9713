/*
 * Checks that HvNameMap finds exactly the keys it was given, also after it has grown, and how its
 * two ways of storing treat a key that is already there.
 */
#include "foundation/HvNameMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HvNameMap, FindsWhatWasStoredAndNothingElseAcrossGrowth)
{
    HvNameMap<int> map;
    EXPECT_EQ(map.Find("x"), nullptr) << "empty map";
    // All keys differ, so each Emplace must report a new entry.
    for (int i = 0; i < 5000; ++i) EXPECT_TRUE(map.Emplace("name_" + std::to_string(i) + ".dat", i));
    EXPECT_EQ(map.Size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        const int* v = map.Find("name_" + std::to_string(i) + ".dat");
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(*v, i);
        // One character short of a stored key: a match on the beginning alone is not enough.
        EXPECT_EQ(map.Find("name_" + std::to_string(i) + ".da"), nullptr) << i;
    }
    EXPECT_EQ(map.Find(""), nullptr);
    EXPECT_EQ(map.Find("NAME_1.DAT"), nullptr) << "keys compare as they stand";
}

TEST(HvNameMap, EmplaceKeepsTheFirstValueAndSetReplacesIt)
{
    HvNameMap<int> map;
    EXPECT_TRUE(map.Emplace("a", 1));
    EXPECT_FALSE(map.Emplace("a", 2));
    EXPECT_EQ(*map.Find("a"), 1);
    map.Set("a", 3);
    map.Set("b", 4);
    EXPECT_EQ(*map.Find("a"), 3);
    EXPECT_EQ(*map.Find("b"), 4);
    EXPECT_EQ(map.Size(), 2u);
    EXPECT_TRUE(map.Emplace("", 5)) << "the empty text is a key";
    EXPECT_EQ(*map.Find(""), 5);
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Find("a"), nullptr);
    // After Clear the key counts as new again, so the value is taken.
    EXPECT_TRUE(map.Emplace("a", 6));
}

} // namespace
