// The path search when memory runs out: a program of its own, in which every
// operator new of the test's thread can be made to fail, so that the pool of
// path-finding records cannot grow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/path/AIPathSearch.h"
#include "world/HvPathPoint.h"
#include "world/HvSimLevel.h"

namespace {

thread_local bool tOutOfMemory = false;

void* Allocate(std::size_t n) { return tOutOfMemory ? nullptr : std::malloc(n ? n : 1); }

// In sight within 1.1 along x: the route from (0, 0) to (5, 0) takes every
// point of the chain at x = 1 to 4.
bool Sight(HvSimLevel*, const HvVector3& a, const HvVector3& b) { return std::abs(a.x - b.x) <= 1.1f; }

} // namespace

void* operator new(std::size_t n)
{
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// Every record of the pool taken and none to be had: seeding the level's
// points finds no record for its first point, and the search ends as no
// path, holding no record; with the records back, the same search finds the
// route along the chain.
TEST(AIPathSearchMemory, ASearchThatGetsNoRecordEndsAsNoPath)
{
    HvSimLevel level;
    for (int i = 0; i < 4; ++i) level.AddPathPoint({float(i + 1), 1, 0});
    for (int i = 0; i < 3; ++i) {
        level.pathPoints[i].AddLink(i + 1, 1.0f);
        level.pathPoints[i + 1].AddLink(i, 1.0f);
    }
    HvMemoryPool<PathFindingData>& pool = PathFindingData::Pool();
    std::vector<PathFindingData*> taken(size_t(pool.FreeCount()));
    for (PathFindingData*& r : taken) r = pool.Alloc();

    AIPathSearch search;
    search.SetSightTest(&Sight);
    search.Reset();
    HvSimLevel* goal = &level;
    ASSERT_TRUE(search.Start({0, 0, 0}, {5, 0, 0}, &level, goal));
    bool done = false;
    // A step with no budget binds the level's records and seeds nothing.
    ASSERT_TRUE(search.Step(-1, done));
    ASSERT_FALSE(done);
    tOutOfMemory = true;
    const bool going = search.Step(50, done);
    tOutOfMemory = false;
    EXPECT_FALSE(going);
    EXPECT_FALSE(done);
    search.Reset();
    for (const HvPathPoint& p : level.pathPoints) EXPECT_EQ(p.records.Count(), 0);

    for (PathFindingData* r : taken) pool.Release(r);
    ASSERT_TRUE(search.Start({0, 0, 0}, {5, 0, 0}, &level, goal));
    int steps = 0;
    while (search.Step(50, done) && !done && ++steps < 100) {
    }
    ASSERT_TRUE(done);
    int32_t points = 0;
    for (AIBehavior* b = search.GetStack(0) ? search.GetStack(0)->Head() : nullptr; b; b = b->next) ++points;
    EXPECT_EQ(points, 6) << "the start, the four points and the goal";
    search.Reset();
}
