// The behaviour stack: order, generic groups standing in for their members,
// the end operations, and the update protocol with a current behaviour.
#include <gtest/gtest.h>

#include "AITestSupport.h"

using namespace aitest;

namespace {

class StackTest : public ::testing::Test {
protected:
    void SetUp() override { Released().clear(); }
    void TearDown() override { stack.Clear(); }
    std::vector<int> Tags()
    {
        std::vector<int> t;
        for (int32_t i = 0; AIBehavior* b = stack.GetAt(i); ++i) t.push_back(static_cast<Scripted*>(b)->tag);
        return t;
    }
    AIBehaviorStack stack;
};

TEST_F(StackTest, PositionsCountThroughGroupsAndGroupsEndWithTheirLastMember)
{
    // [A, group(B, C), D]
    stack.Append(new Scripted(1));
    stack.Append(Group({new Scripted(2), new Scripted(3)}));
    stack.Append(new Scripted(4));
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(stack.GetAt(4), nullptr);
    EXPECT_EQ(stack.GetAt(-1), nullptr);

    stack.EndCurrent(); // A
    AIBehavior* group = stack.Head();
    ASSERT_TRUE(group->IsGeneric());
    stack.EndCurrent(); // B only: the group stays current
    EXPECT_EQ(stack.Head(), group);
    EXPECT_EQ(Released(), (std::vector<int>{1, 2}));
    stack.EndCurrent(); // C and the group
    EXPECT_EQ(Tags(), (std::vector<int>{4}));
    EXPECT_EQ(stack.Head(), stack.Tail());
    EXPECT_EQ(stack.Head()->previous, nullptr);
}

TEST_F(StackTest, EmptinessLooksThroughEmptyGroups)
{
    EXPECT_TRUE(stack.IsEmpty());
    stack.Append(new AIBehavior());
    stack.Append(Group({Group({})}));
    EXPECT_NE(stack.Head(), nullptr);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAt(0), nullptr);
    stack.Append(new Scripted(7));
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_EQ(Tags(), (std::vector<int>{7}));
}

TEST_F(StackTest, EndLastAndEndAt)
{
    stack.Append(new Scripted(1));
    stack.EndLast();
    EXPECT_EQ(stack.Head(), nullptr);
    EXPECT_EQ(stack.Tail(), nullptr);

    for (int t = 1; t <= 4; ++t) stack.Append(new Scripted(t));
    stack.EndAt(0); // as EndCurrent
    EXPECT_EQ(Tags(), (std::vector<int>{2, 3, 4}));
    stack.EndAt(1);
    EXPECT_EQ(Tags(), (std::vector<int>{2, 4}));
    stack.EndAt(1); // the tail: the one before becomes the tail
    EXPECT_EQ(Tags(), (std::vector<int>{2}));
    EXPECT_EQ(stack.Tail(), stack.Head());
    EXPECT_EQ(stack.Tail()->next, nullptr);
    stack.EndAt(5); // past the end: nothing
    EXPECT_EQ(Tags(), (std::vector<int>{2}));
    stack.Append(new Scripted(9));
    EXPECT_EQ(Tags(), (std::vector<int>{2, 9}));

    // EndLast descends into a trailing group.
    stack.Append(Group({new Scripted(5), new Scripted(6)}));
    stack.EndLast();
    EXPECT_EQ(Tags(), (std::vector<int>{2, 9, 5}));
    EXPECT_EQ(Released(), (std::vector<int>{1, 1, 3, 4, 6}));
}

TEST_F(StackTest, UpdateProtocol)
{
    // An empty stack calls nothing.
    stack.UpdateSoldier(nullptr);
    EXPECT_EQ(stack.Head(), nullptr);

    // Done and a successor: replaced by it.
    auto* first = new Scripted(1, 1);
    first->handBack = new Scripted(2);
    stack.PushFront(first);
    stack.UpdateSoldier(nullptr);
    EXPECT_EQ(Tags(), (std::vector<int>{2}));
    EXPECT_EQ(Released(), (std::vector<int>{1}));

    // Not done, hands one back: interrupted, resumes after it.
    auto* current = static_cast<Scripted*>(stack.Head());
    current->handBack = new Scripted(3, 1);
    stack.UpdateSoldier(nullptr);
    EXPECT_EQ(Tags(), (std::vector<int>{3, 2}));
    stack.UpdateSoldier(nullptr);
    EXPECT_EQ(Tags(), (std::vector<int>{2}));
    EXPECT_EQ(current->updates, 1);
}

TEST_F(StackTest, GenericGroupRunsItsSubStackAndFinishesWithIt)
{
    // An empty group is done at its first update.
    stack.PushFront(Group({}));
    stack.UpdateSoldier(nullptr);
    EXPECT_EQ(stack.Head(), nullptr);

    // A group whose one member finishes at once: both end in the same update.
    stack.PushFront(Group({new Scripted(1, 1)}));
    stack.Append(new Scripted(2));
    stack.UpdateSoldier(nullptr);
    EXPECT_EQ(Tags(), (std::vector<int>{2}));
    EXPECT_EQ(Released(), (std::vector<int>{1}));

    // What a member hands back goes onto the group's sub-stack.
    auto* member = new Scripted(3);
    member->handBack = new Scripted(4);
    AIBehavior* g = Group({member});
    stack.PushFront(g);
    stack.UpdateSoldier(nullptr);
    EXPECT_EQ(stack.Head(), g);
    EXPECT_EQ(Tags(), (std::vector<int>{4, 3, 2}));
}

TEST_F(StackTest, GroupActivityFollowsItsHeadAndIsKept)
{
    AIBehavior* g = Group({OrlAIMgr::GetInstance()->AllocEngageThreatBehavior()});
    stack.PushFront(g);
    EXPECT_EQ(g->GetActivity(), 2);
    EXPECT_EQ(g->activity, 2);
    g->subStack->Clear();
    EXPECT_EQ(g->GetActivity(), 2);
    // Nested groups report through.
    AIBehavior* outer = Group({Group({OrlAIMgr::GetInstance()->AllocCoverAreaBehavior()})});
    stack.Append(outer);
    EXPECT_EQ(outer->GetActivity(), 5);
}

TEST_F(StackTest, DeletingABehaviourReleasesItsSubStackInnermostFirst)
{
    auto* owner = new Scripted(1);
    owner->subStack->Append(Group({new Scripted(2), new Scripted(3)}));
    owner->subStack->Append(new Scripted(4));
    stack.PushFront(owner);
    stack.Clear();
    EXPECT_EQ(Released(), (std::vector<int>{1, 2, 3, 4}));
}

} // namespace
