#include "foundation/HvList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

std::vector<int> Contents(HvList<int>& l)
{
    std::vector<int> out;
    for (HvIterator<int> it = l.Begin(); !it.AtEnd(); it.Next()) out.push_back(*it);
    return out;
}

TEST(HvListTest, EmptyListLinksTheHeadToItself)
{
    HvList<int> l;
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Last(), l.Head());
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.LastNode(), nullptr);
    EXPECT_TRUE(l.Begin() == l.End());
    EXPECT_TRUE(l.Begin().AtEnd());
}

TEST(HvListTest, PushBackKeepsOrderAndLastIsNewest)
{
    HvList<int> l;
    auto* a = l.PushBack(1);
    auto* b = l.PushBack(2);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Begin().Node(), a);
    EXPECT_EQ(l.Last(), b);
    EXPECT_EQ(l.LastNode(), b);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(b->next, l.Head());
    EXPECT_EQ(l.Head()->prev, b);
    l.InsertBefore(b, 5);
    EXPECT_EQ(Contents(l), (std::vector<int>{1, 5, 2}));
}

TEST(HvListTest, RemoveRefusesTheHeadAndUnlinksNodes)
{
    HvList<int> l;
    l.PushBack(1);
    auto* mid = l.PushBack(2);
    l.PushBack(3);
    EXPECT_FALSE(l.Remove(l.Head()));
    EXPECT_FALSE(l.Remove(nullptr));
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(Contents(l), (std::vector<int>{1, 2, 3}));

    EXPECT_TRUE(l.Remove(mid));
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(Contents(l), (std::vector<int>{1, 3}));
    EXPECT_TRUE(l.Remove(l.Last()));
    EXPECT_TRUE(l.Remove(l.First()));
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Last(), l.Head());
}

TEST(HvListTest, IteratorStepsArePostfixAndStopAtTheEnd)
{
    HvList<int> l;
    l.PushBack(7);
    HvIterator<int> it = l.Begin();
    HvIterator<int> before = it.Next();
    EXPECT_EQ(*before, 7);
    EXPECT_TRUE(it.AtEnd());
    HvIterator<int> atEnd = it.Next();
    EXPECT_TRUE(atEnd.AtEnd());
    EXPECT_TRUE(it == l.End());
    EXPECT_EQ(it.Node(), nullptr);
    EXPECT_THROW(*it, std::out_of_range); // the head carries no element
    EXPECT_THROW(*HvIterator<int>(), std::out_of_range);

    HvIterator<int> copy = l.Begin();
    HvIterator<int>& self = copy;
    copy = self;
    EXPECT_EQ(*copy, 7);
}

TEST(HvListTest, FindGivesTheFirstMatchOrTheEnd)
{
    HvList<int> l;
    l.PushBack(4);
    auto* firstNine = l.PushBack(9);
    l.PushBack(9);
    EXPECT_EQ(l.Find(9).Node(), firstNine);
    EXPECT_TRUE(l.Find(5) == l.End());
}

TEST(HvListTest, CopiesAndClearOwnTheirNodes)
{
    HvList<int> l;
    for (int i = 0; i < 4; ++i) l.PushBack(i);
    HvList<int> copy(l);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Last(), l.Head());
    EXPECT_EQ(Contents(copy), (std::vector<int>{0, 1, 2, 3}));

    HvList<int> assigned;
    assigned.PushBack(99);
    assigned = copy;
    EXPECT_EQ(Contents(assigned), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(assigned.Last(), assigned.Head()->prev);
    EXPECT_EQ(assigned.Head()->prev->next, assigned.Head());
    int sum = 0;
    for (int v : assigned) sum += v;
    EXPECT_EQ(sum, 6);
}

} // namespace
