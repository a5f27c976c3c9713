// The simulation tick and the routing of messages to objects allocate nothing
// in the steady state: shown in a program of its own in which every operator
// new is counted.
#include <gtest/gtest.h>

#include "../SimTickEnv.h"
#include "AllocationCounter.h"

TEST(SimTickAllocationTest, IdleTicksAndRoutedMessagesDoNotAllocate)
{
    SimTickEnv tick(64);
    IdleVehicle::runs = 0;
    HvGameMessage* poke = HvGameMessage::Create(TestObject::kMsgPoke);
    poke->AddParam(HvLong::Create(64));
    const uint64_t before = BenchAllocationCount();
    for (int k = 0; k < 100; ++k) {
        tick.sim->Update();
        tick.env.router->Post(poke, false);
    }
    const uint64_t allocations = BenchAllocationCount() - before;
    poke->Release();
    EXPECT_EQ(IdleVehicle::runs, 6400u);
    EXPECT_EQ(tick.env.Object(64)->pokes, 100);
    EXPECT_EQ(allocations, 0u);
    // The counter counts. The pointer leaves through a volatile, so the
    // optimiser cannot drop the allocation.
    static int* volatile kept = nullptr;
    const uint64_t mark = BenchAllocationCount();
    kept = new int(1);
    delete kept;
    EXPECT_EQ(BenchAllocationCount(), mark + 1);
}
