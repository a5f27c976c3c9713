// A pointer list that loses and regains a node reuses the node it gave back:
// a render-state set given the same kind of state again every frame (an
// effect's tint, a face's texture) allocates nothing once warm. This program
// counts every operator new (scene/bench/AllocationCounter).
#include <gtest/gtest.h>

#include <thread>

#include "foundation/HvPtrList.h"
#include "scene/bench/AllocationCounter.h"

namespace {

TEST(HvPtrListAllocation, RemovedAndClearedNodesAreReused)
{
    int values[4] = {};
    HvPtrList<int> list;
    for (int& v : values) list.Append(&v);
    list.Clear();
    list.Append(&values[0]);
    const uint64_t before = BenchAllocationCount();
    for (int k = 0; k < 1000; ++k) {
        ASSERT_TRUE(list.Remove(&values[0]));
        list.Append(&values[k % 4]);
        list.Append(&values[(k + 1) % 4]);
        ASSERT_TRUE(list.Remove(&values[(k + 1) % 4]));
        if (k % 4 != 0) {
            ASSERT_TRUE(list.Remove(&values[k % 4]));
            list.Append(&values[0]);
        }
    }
    EXPECT_EQ(BenchAllocationCount() - before, 0u);
    // The list is still the list: one node, in order.
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Begin()->value, &values[0]);
    EXPECT_EQ(list.Tail(), list.Begin());
}

TEST(HvPtrListAllocation, AThreadsSparesAreFreedWhenItEnds)
{
    // Under the leak checker this fails when a thread's spare nodes outlive it.
    std::thread([] {
        int v = 0;
        HvPtrList<int> list;
        for (int k = 0; k < 10; ++k) list.Append(&v);
        list.Clear();
    }).join();
    int v = 0;
    HvPtrList<int> list;
    list.Append(&v);
    EXPECT_EQ(list.Count(), 1u);
}

} // namespace
