#include "foundation/HvMemoryPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"

namespace {

// A typed value as the messages build them: count byte, value, nothing else.
struct PooledLong {
    uint8_t refCount = 0;
    int32_t value = 0;
};

struct Tiny {
    char c = 'x';
};

struct alignas(32) Wide {
    double d[3] = {1, 2, 3};
    void* p = nullptr;
};

struct Counted {
    static inline int constructed = 0;
    Counted() { ++constructed; }
    virtual ~Counted() = default;
    int state = 0;
};

TEST(HvMemoryPoolTest, FirstAllocAfterGrowthIsTheNewBlocksLastElement)
{
    HvMemoryPool<PooledLong> pool("HvLong", 4, 1, 1);
    EXPECT_EQ(pool.BlockCount(), 1);
    EXPECT_EQ(pool.FreeCount(), 4);

    std::vector<PooledLong*> first;
    for (int i = 0; i < 4; ++i) first.push_back(pool.Alloc());
    // Pushed in array order, so allocations walk the block from its end down.
    for (int i = 1; i < 4; ++i) EXPECT_LT(first[i], first[i - 1]);
    EXPECT_EQ(pool.FreeCount(), 0);

    PooledLong* grown = pool.Alloc();
    EXPECT_EQ(pool.BlockCount(), 2);
    EXPECT_EQ(pool.FreeCount(), 3);
    PooledLong* next = pool.Alloc();
    EXPECT_LT(next, grown);
    for (PooledLong* p : first) EXPECT_NE(p, grown);

    ASSERT_TRUE(pool.ExtendPool(1));
    PooledLong* afterExtend = pool.Alloc();
    // The third block's last element: the new block is not the one of grown.
    EXPECT_NE(afterExtend, grown);
    EXPECT_EQ(pool.FreeCount(), 2 + 3);
}

TEST(HvMemoryPoolTest, ReleasedElementsComeBackFirstAndObjectsAreNotRebuilt)
{
    Counted::constructed = 0;
    HvMemoryPool<Counted> pool("Counted", 8);
    EXPECT_EQ(Counted::constructed, 8);

    Counted* a = pool.Alloc();
    Counted* b = pool.Alloc();
    a->state = 42;
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.Alloc(), b);
    Counted* again = pool.Alloc();
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->state, 42); // recycled as it was left
    EXPECT_EQ(Counted::constructed, 8);
}

TEST(HvMemoryPoolTest, BlocksPerGrowthAddsThatManyBlocks)
{
    HvMemoryPool<PooledLong> pool("Batch", 2, 3, 1);
    pool.Alloc();
    pool.Alloc();
    pool.Alloc();
    EXPECT_EQ(pool.BlockCount(), 4);
    EXPECT_EQ(pool.FreeCount(), 5);

    HvMemoryPool<PooledLong> empty("Lazy", 2, 1, 0); // no first block
    EXPECT_EQ(empty.BlockCount(), 0);
    EXPECT_NE(empty.Alloc(), nullptr);
    EXPECT_EQ(empty.BlockCount(), 1);
    EXPECT_FALSE(empty.ExtendPool(0));
}

template <class T>
void CheckSlots(const char* name)
{
    HvMemoryPool<T> pool(name, 16, 1, 1);
    std::set<uintptr_t> seen;
    std::vector<T*> held;
    for (int i = 0; i < 40; ++i) {
        T* p = pool.Alloc();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(T), 0u) << name;
        EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(p)).second) << name;
        *p = T{}; // writing the whole object never reaches the free-list link
        held.push_back(p);
    }
    for (T* p : held) pool.Release(p);
    EXPECT_EQ(pool.FreeCount(), 48);
    for (int i = 0; i < 48; ++i) ASSERT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.BlockCount(), 3);
}

TEST(HvMemoryPoolTest, SlotsHoldAFullPointerLinkForAnyElementSize)
{
    CheckSlots<Tiny>("Tiny");
    CheckSlots<Wide>("Wide");
    CheckSlots<int>("int");
    CheckSlots<void*>("pointer");
}

std::string g_logged;
void Capture(const char* text) { g_logged += text; }

TEST(HvMemoryPoolTest, ReleasingNullOrAFreeElementLeavesTheFreeListIntact)
{
    bool ownsLog = HvLog::Get() == nullptr;
    HvLog* log = ownsLog ? HvLog::CreateGlobal() : HvLog::Get();
    log->SetEcho(false);
    log->SetCallback(Capture);
    g_logged.clear();

    HvMemoryPool<PooledLong> pool("HvLong", 4);
    PooledLong* a = pool.Alloc();
    pool.Release(nullptr);
    pool.Release(a);
    pool.Release(a); // a second release would loop the free list
    EXPECT_EQ(g_logged, "HvMemoryPool::Release() called with a free element of HvLong\n");
    EXPECT_EQ(pool.FreeCount(), 4);
    std::set<PooledLong*> distinct;
    for (int i = 0; i < 4; ++i) distinct.insert(pool.Alloc());
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_EQ(pool.BlockCount(), 1);

    log->SetCallback(nullptr);
    log->SetEcho(true);
    if (ownsLog) HvLog::DestroyGlobal();
}

// A run takes whole blocks and walks each in array order; its elements are
// never on the free list, Release leaves them to the run, and the blocks come
// back whole for the next run in the same order, or for Alloc once the free
// list is empty. No element is ever handed out twice.
TEST(HvMemoryPoolTest, RunsTakeWholeBlocksAndGiveThemBackTogether)
{
    bool ownsLog = HvLog::Get() == nullptr;
    HvLog* log = ownsLog ? HvLog::CreateGlobal() : HvLog::Get();
    log->SetEcho(false);
    log->SetCallback(Capture);
    g_logged.clear();

    Counted::constructed = 0;
    HvMemoryPool<Counted> pool("Runs", 4, 1, 1);
    Counted* single = pool.Alloc();
    single->state = 7;
    EXPECT_EQ(pool.FreeCount(), 3);

    std::vector<Counted*> first;
    {
        HvMemoryPool<Counted>::Run run;
        for (int i = 0; i < 6; ++i) first.push_back(pool.Take(run));
        EXPECT_EQ(pool.BlockCount(), 3); // two new blocks; the free list is not touched
        EXPECT_EQ(run.BlockCount(), 2);
        EXPECT_EQ(run.Taken(), 6);
        EXPECT_EQ(pool.FreeCount(), 3 + 2);
        // One block in array order, then the next: a constant step upwards.
        auto at = [&](int i) { return reinterpret_cast<uintptr_t>(first[i]); };
        const uintptr_t step = at(1) - at(0);
        EXPECT_GE(step, sizeof(Counted));
        for (int i = 2; i < 4; ++i) EXPECT_EQ(at(i) - at(i - 1), step);
        EXPECT_EQ(at(5) - at(4), step);
        for (Counted* c : first) EXPECT_TRUE(HvMemoryPool<Counted>::IsFromRun(c));
        EXPECT_FALSE(HvMemoryPool<Counted>::IsFromRun(single));

        pool.Release(first[2]); // belongs to the run: neither freed nor reported
        EXPECT_EQ(pool.FreeCount(), 5);
        EXPECT_EQ(g_logged, "");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(std::count(first.begin(), first.end(), pool.Alloc()), 0);
        pool.ReleaseRun(run);
        EXPECT_EQ(run.BlockCount(), 0);
        EXPECT_EQ(run.Taken(), 0);
        EXPECT_EQ(pool.FreeCount(), 8);

        first[0]->state = 41; // left as the run left it
        std::vector<Counted*> again;
        for (int i = 0; i < 6; ++i) again.push_back(pool.Take(run));
        EXPECT_EQ(again, first); // the same blocks, in the same order
        EXPECT_EQ(again[0]->state, 41);
        EXPECT_EQ(pool.BlockCount(), 3);
        pool.ReleaseRun(run);
    }

    // The free list is empty: Alloc takes a spare block before growing.
    std::set<Counted*> handedOut{single};
    Counted* last = nullptr;
    for (int i = 0; i < 8; ++i) {
        last = pool.Alloc();
        EXPECT_TRUE(handedOut.insert(last).second);
        EXPECT_FALSE(HvMemoryPool<Counted>::IsFromRun(last));
    }
    EXPECT_EQ(pool.BlockCount(), 3);
    EXPECT_EQ(pool.FreeCount(), 0);
    pool.Release(last); // an element of a former run, now single
    EXPECT_EQ(pool.FreeCount(), 1);
    EXPECT_EQ(pool.Alloc(), last);
    EXPECT_EQ(single->state, 7);
    EXPECT_EQ(g_logged, "");
    EXPECT_EQ(Counted::constructed, 4 * 3); // built with their blocks only

    log->SetCallback(nullptr);
    log->SetEcho(true);
    if (ownsLog) HvLog::DestroyGlobal();
}

TEST(HvMemoryPoolTest, GrowthWritesOneMemoryLogLineWhenTheLogIsOn)
{
    // The memory log is one stream per process: capture what reaches it here,
    // wherever its file was opened.
    std::ostream& memoryLog = HvMemoryLog::Get();
    std::stringbuf captured;
    std::streambuf* file = memoryLog.rdbuf(&captured);
    bool wasOn = HvMemoryLog::IsOn();

    HvMemoryLog::SetOn(false);
    HvMemoryPool<PooledLong> pool("HvLong", 1, 1, 1);
    pool.Alloc();
    pool.Alloc(); // grows while the log is off: nothing written
    EXPECT_EQ(captured.str(), "");

    HvMemoryLog::SetOn(true);
    pool.Alloc(); // grows from 2 to 3 blocks
    HvMemoryPool<PooledLong> second("HvLong", 1, 1, 1);
    second.Alloc();
    second.Alloc(); // grows from 1 to 2 blocks
    HvMemoryLog::SetOn(wasOn);
    memoryLog.rdbuf(file);

    std::istringstream lines(captured.str());
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    ASSERT_EQ(all.size(), 3u) << captured.str(); // two growths, one initial block
    const char* prefixes[] = {"HvMemoryPool::ExtendPool HvLong to 3 = ", "HvMemoryPool::ExtendPool HvLong to 1 = ",
                              "HvMemoryPool::ExtendPool HvLong to 2 = "};
    for (size_t i = 0; i < 3; ++i) {
        const std::string prefix = prefixes[i];
        ASSERT_EQ(all[i].rfind(prefix, 0), 0u) << all[i];
        std::string bytes = all[i].substr(prefix.size());
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find_first_not_of("0123456789"), std::string::npos) << bytes;
    }
}

} // namespace
