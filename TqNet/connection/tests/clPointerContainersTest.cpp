#include "connection/clPointerList.h"
#include "connection/clPointerMap.h"

#include <gtest/gtest.h>

namespace {

// Counts destructions so that double or missing deletes show.
struct Tracked : ExtAlloc::OverrideAllocOperators {
    explicit Tracked(int* counter) : counter(counter) {}
    ~Tracked() { ++*counter; }
    int* counter;
};

} // namespace

TEST(clPointerList, DeleteOperationsDeleteObjectsAndSkipNulls)
{
    int deleted = 0;
    clPointerList<Tracked*> list;
    list.DeleteFirst();
    list.DeleteLast();
    EXPECT_TRUE(list.empty());
    for (int i = 0; i < 4; ++i) list.push_back(new Tracked(&deleted));
    list.push_back(nullptr);
    list.DeleteFirst();
    EXPECT_EQ(deleted, 1);
    list.DeleteLast(); // the null item: its node goes, nothing is deleted
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(list.size(), 3u);
    auto next = list.DeleteAt(list.begin());
    EXPECT_EQ(next, list.begin());
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(list.DeleteRange(list.begin(), list.begin()), list.begin());
    EXPECT_EQ(list.size(), 2u);
    list.DeleteAll();
    EXPECT_EQ(deleted, 4);
    EXPECT_TRUE(list.empty());
}

TEST(clPointerList, DestructionDeletesEachObjectOnceAndEraseHandsOver)
{
    int deleted = 0;
    Tracked* kept = new Tracked(&deleted);
    {
        clPointerList<Tracked*> list;
        list.push_back(new Tracked(&deleted));
        list.push_back(kept);
        list.push_back(new Tracked(&deleted));
        list.erase(std::next(list.begin()));
    }
    EXPECT_EQ(deleted, 2);
    delete kept;
    EXPECT_EQ(deleted, 3);
}

TEST(clPointerMap, DeleteAllCountsAndByKeyIgnoresAbsentKeys)
{
    int deleted = 0;
    clPointerMap<int, Tracked*> map;
    EXPECT_EQ(map.DeleteAll(), 0);
    map[3] = new Tracked(&deleted);
    map[-1] = new Tracked(&deleted);
    map[7] = nullptr;
    EXPECT_EQ(map.begin()->first, -1); // signed order
    map.DeleteByKey(5);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.DeleteRange(map.begin(), map.begin()), 0);
    map.DeleteByKey(3);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.DeleteAll(), 2);
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(map.empty());
}

TEST(clPointerMap, PartialRangeAndStringKeysInByteOrder)
{
    int deleted = 0;
    {
        clPointerMap<ExtAlloc::string, Tracked*> map;
        map["b"] = new Tracked(&deleted);
        map["\xE9"] = new Tracked(&deleted); // above every ASCII byte
        map["a"] = new Tracked(&deleted);
        map["ab"] = new Tracked(&deleted);
        EXPECT_EQ(std::prev(map.end())->first, "\xE9");
        EXPECT_EQ(map.DeleteRange(map.begin(), map.find("b")), 2); // a, ab
        EXPECT_EQ(map.size(), 2u);
        auto next = map.DeleteAt(map.begin());
        EXPECT_EQ(next->first, "\xE9");
        EXPECT_EQ(map.DeleteAt(map.end()), map.end());
    }
    EXPECT_EQ(deleted, 4);
}
