#include "foundation/HvMemoryPool.h"

#include <gtest/gtest.h>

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
