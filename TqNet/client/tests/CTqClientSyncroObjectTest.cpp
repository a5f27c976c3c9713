// The process-wide client lock: one owner at a time, re-entrant for it, and
// alive while any wrapper lives.
#include "client/CTqClientSyncroObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
struct Probe : CTqClientSyncroObject {
    using CTqClientSyncroObject::FreeMutex;
    using CTqClientSyncroObject::WaitForMutex;
};
} // namespace

TEST(CTqClientSyncroObject, TheOwnerTakesItAgainAndOthersWait)
{
    Probe a, b;
    a.WaitForMutex();
    b.WaitForMutex(); // the same thread through another instance: the same lock, taken again
    std::atomic<bool> got{false};
    std::thread other([&] {
        Probe c;
        c.WaitForMutex();
        got = true;
        c.FreeMutex();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    b.FreeMutex();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load()); // still held once
    a.FreeMutex();
    other.join();
    EXPECT_TRUE(got.load());
}

TEST(CTqClientSyncroObject, TheMutexLivesWhileAnyInstanceDoes)
{
    const int before = CTqClientSyncroObject::RefCount();
    {
        Probe a;
        Probe copy = a; // a copy counts as an instance of its own
        EXPECT_EQ(CTqClientSyncroObject::RefCount(), before + 2);
        EXPECT_TRUE(CTqClientSyncroObject::HasMutex());
    }
    EXPECT_EQ(CTqClientSyncroObject::RefCount(), before);
    EXPECT_EQ(CTqClientSyncroObject::HasMutex(), before > 0);
}
