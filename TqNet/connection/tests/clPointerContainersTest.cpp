#include "connection/clPointerList.h"
#include "connection/clPointerMap.h"
#include "connection/clPointerQueue.h"
#include "connection/clPointerVector.h"

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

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

// ---- the pointer arrays ------------------------------------------------------

namespace {

// Counts each object's deletions by its number, so that a double or missing
// delete shows which object it was.
struct Numbered : ExtAlloc::OverrideAllocOperators {
    Numbered(int id, std::vector<int>* deletions) : id(id), deletions(deletions) {}
    ~Numbered() { ++(*deletions)[size_t(id)]; }
    int id;
    std::vector<int>* deletions;
};

template <class C>
class clPointerArrays : public ::testing::Test {};
using ArrayTypes = ::testing::Types<clPointerVector<Numbered*>, clPointerVector<Numbered*, 1>, clPointerQueue<Numbered*>>;
TYPED_TEST_SUITE(clPointerArrays, ArrayTypes);

} // namespace

// Random operations (fixed seed) against a deque of numbers: the order after
// every step, every object deleted once (by the container's delete operations
// and its destruction, or by the test after a plain erase), thousands of items
// at the peak so that the arrays grow, slide and shrink many times.
TYPED_TEST(clPointerArrays, OperationsKeepTheOrderAndDeleteEachObjectOnce)
{
    std::vector<int> deletions;
    std::deque<int> model; // object numbers, -1 for a null item
    std::mt19937 rng(31);
    size_t peak = 0;
    int made = 0;
    auto fresh = [&]() -> Numbered* {
        if (rng() % 16 == 0) return nullptr;
        deletions.push_back(0);
        return new Numbered(made++, &deletions);
    };
    auto numberOf = [](Numbered* p) { return p ? p->id : -1; };
    {
        TypeParam c;
        for (int step = 0; step < 30000; ++step) {
            // Grow for the first half (to some 4,500 items), shrink for the
            // second. Cumulative percentages of push, insert, erase,
            // DeleteAt, DeleteRange, erase at the front, DeleteFirst (the
            // rest DeleteLast).
            static const uint32_t grow[] = {55, 75, 80, 85, 86, 93, 97};
            static const uint32_t shrink[] = {10, 15, 35, 55, 60, 80, 90};
            const uint32_t* limit = step < 15000 ? grow : shrink;
            const uint32_t op = rng() % 100;
            const size_t n = model.size();
            const size_t at = n ? rng() % n : 0;
            if (op < limit[0]) {
                Numbered* p = fresh();
                c.push_back(p);
                model.push_back(numberOf(p));
            } else if (op < limit[1]) {
                Numbered* p = fresh();
                auto it = c.insert(c.begin() + ptrdiff_t(at), p);
                EXPECT_EQ(*it, p);
                model.insert(model.begin() + ptrdiff_t(at), numberOf(p));
            } else if (n == 0) {
                continue;
            } else if (op < limit[2]) {
                // A plain erase hands the object over.
                Numbered* p = c.begin()[at];
                auto next = c.erase(c.begin() + ptrdiff_t(at));
                EXPECT_EQ(next - c.begin(), ptrdiff_t(at));
                delete p;
                model.erase(model.begin() + ptrdiff_t(at));
            } else if (op < limit[3]) {
                c.DeleteAt(c.begin() + ptrdiff_t(at));
                model.erase(model.begin() + ptrdiff_t(at));
            } else if (op < limit[4]) {
                const size_t last = at + rng() % std::min<size_t>(n - at, 40) + 1;
                c.DeleteRange(c.begin() + ptrdiff_t(at), c.begin() + ptrdiff_t(last));
                model.erase(model.begin() + ptrdiff_t(at), model.begin() + ptrdiff_t(last));
            } else if (op < limit[5]) {
                Numbered* p = c.front();
                c.erase(c.begin()); // the queue's way of taking the front
                delete p;
                model.pop_front();
            } else if (op < limit[6]) {
                c.DeleteFirst();
                model.pop_front();
            } else {
                c.DeleteLast();
                model.pop_back();
            }
            peak = std::max(peak, model.size());
            ASSERT_EQ(c.size(), model.size()) << step;
            if (step % 97 == 0 || c.size() < 8) {
                size_t k = 0;
                for (Numbered* p : c) ASSERT_EQ(numberOf(p), model[k++]) << step;
            }
        }
        EXPECT_GT(peak, 3000u);
        EXPECT_LT(model.size(), 100u);
        for (int i = 0; i < 5; ++i) {
            Numbered* p = fresh();
            c.push_back(p);
            model.push_back(numberOf(p));
        }
        size_t k = 0;
        for (Numbered* p : c) ASSERT_EQ(numberOf(p), model[k++]);
    } // destruction deletes the rest
    for (int id = 0; id < made; ++id) ASSERT_EQ(deletions[size_t(id)], 1) << id;
}

TYPED_TEST(clPointerArrays, DeleteAllEmptiesAndTheArrayServesAgain)
{
    std::vector<int> deletions(300, 0);
    TypeParam c;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 100; ++i) c.push_back(new Numbered(round * 100 + i, &deletions));
        c.push_back(nullptr);
        EXPECT_EQ(c.size(), 101u);
        EXPECT_EQ(c.front()->id, round * 100);
        EXPECT_EQ(c.back(), nullptr);
        c.DeleteAll();
        EXPECT_TRUE(c.empty());
        EXPECT_EQ(c.begin(), c.end());
    }
    for (int d : deletions) EXPECT_EQ(d, 1);
}

// A queue that is taken from the front while it is fed at the back reuses the
// room freed at the front: the order holds across the slides.
TEST(clPointerQueue, FedAndDrainedItKeepsQueueOrder)
{
    std::vector<int> deletions(20000, 0);
    clPointerQueue<Numbered*> q;
    int next = 0, expected = 0;
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 60; ++i) q.push_back(new Numbered(next++, &deletions));
        for (int i = 0; i < 55; ++i) {
            ASSERT_EQ(q.front()->id, expected++);
            q.DeleteFirst();
        }
    }
    ASSERT_EQ(q.size(), size_t(next - expected));
    for (Numbered* p : q) ASSERT_EQ(p->id, expected++);
    q.DeleteAll();
    for (int id = 0; id < next; ++id) ASSERT_EQ(deletions[size_t(id)], 1) << id;
}
