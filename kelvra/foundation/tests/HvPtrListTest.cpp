/*
 * Checks that HvPtrList finds a node by the address it holds, starting from the head, and that the
 * node returned is the list's own.
 */
#include "foundation/HvPtrList.h"

#include <gtest/gtest.h>

namespace {

TEST(HvPtrListTest, FindOnEmptyListGivesNone)
{
    HvPtrList<int> l;
    int a = 1;
    EXPECT_EQ(l.Find(&a), nullptr);
    EXPECT_EQ(l.Find(nullptr), nullptr);
}

TEST(HvPtrListTest, FindComparesPointersNotValues)
{
    HvPtrList<int> l;
    int a = 7, b = 7, c = 9;
    l.Append(&a);
    l.Append(&c);
    EXPECT_EQ(l.Find(&b), nullptr); // equal value, other object
    ASSERT_NE(l.Find(&c), nullptr);
    EXPECT_EQ(l.Find(&c), l.Tail());
    EXPECT_EQ(l.Find(&a), l.Begin());
}

TEST(HvPtrListTest, FindGivesTheNodeNearestTheHeadWhenTwoHoldTheValue)
{
    HvPtrList<int> l;
    int a = 0, b = 0;
    l.Append(&b);
    l.Append(&a);
    // The list is now b, a, b. Removing b once takes the first node only, which leaves a, b with
    // the match at the tail.
    l.Append(&b);
    HvPtrList<int>::Node* n = l.Find(&b);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n, l.Begin());
    EXPECT_NE(n, l.Tail());
    // After the first is removed the later one is found.
    ASSERT_TRUE(l.Remove(&b));
    EXPECT_EQ(l.Find(&b), l.Tail());
    EXPECT_EQ(l.Count(), 2u);
}

TEST(HvPtrListTest, FoundNodeValueMayBeChangedInPlace)
{
    HvPtrList<int> l;
    int a = 0, b = 0;
    l.Append(&a);
    // Writing through the node changes the entry itself, so the list holds b instead of a.
    l.Find(&a)->value = &b;
    EXPECT_FALSE(l.Contains(&a));
    EXPECT_TRUE(l.Contains(&b));
}

} // namespace
