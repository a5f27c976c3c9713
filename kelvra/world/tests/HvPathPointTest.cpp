/*
 * Checks the points of the path net, the search records hung on them and the table of routes
 * between lines. A point's links are lasting data that are streamed and copied, while its records
 * are drawn from a shared pool for a search key and go back to it. The stream tests build the
 * bytes by hand, compare them with the map writer's, then read and write them again. Reading takes
 * the level's point count as a bound, and a refused read leaves no links or routes behind.
 */
#include "world/HvPathPoint.h"

#include <gtest/gtest.h>

#include <sstream>

#include "WorldTestBytes.h"
#include "testing/MapWriter.h"

using namespace worldtest;

TEST(PathFindingDataTest, RecordsPerKeyAndTheirReturnToThePool)
{
    auto& pool = PathFindingData::Pool();
    EXPECT_EQ(pool.ElementsPerBlock(), 100);
    // The pool is shared, so the test compares against the count found here and not a fixed
    // number.
    const int32_t before = pool.FreeCount();
    {
        HvPathPoint p;
        PathFindingData* a = p.FindOrCreate(7);
        ASSERT_NE(a, nullptr);
        // A new record has no predecessor and the highest cost, so any real cost found later is
        // lower.
        EXPECT_EQ(a->previous, -1);
        EXPECT_EQ(a->cost, FLT_MAX);
        EXPECT_EQ(p.FindOrCreate(7), a);
        EXPECT_EQ(p.records.Count(), 1);
        PathFindingData* b = p.FindOrCreate(8);
        PathFindingData* c = p.FindOrCreate(9);
        EXPECT_NE(b, a);
        p.RemovePathData(99);
        EXPECT_EQ(p.records.Count(), 3);
        // Removal fills the gap with the last record: keys 7, 8, 9 become 9, 8. Positions in the
        // list therefore do not stay valid across a removal.
        p.RemovePathData(7);
        ASSERT_EQ(p.records.Count(), 2);
        EXPECT_EQ(p.records[0], c); // the last moved into the first place
        // Three records were taken and one given back; the point's destructor returns the other
        // two.
        EXPECT_EQ(pool.FreeCount(), before - 2);
    }
    EXPECT_EQ(pool.FreeCount(), before);
}

TEST(HvPathPointTest, StreamFormFixtureAndWriterRoundTrip)
{
    std::string b;
    // Position, link count, then an index and a cost for each link.
    F32(b, 1), F32(b, 2), F32(b, 3), U32(b, 2);
    U32(b, 4), F32(b, 1.5f), U32(b, 0), F32(b, 2.5f);
    mapwriter::PathPointRec rec{{1, 2, 3}, {{4, 1.5f}, {0, 2.5f}}};
    ASSERT_EQ(mapwriter::WritePathPoint(rec), b);

    HvPathPoint p;
    auto in = In(b);
    ASSERT_TRUE(p.Read(in, 5));
    EXPECT_EQ(p.position, HvVector3(1, 2, 3));
    ASSERT_EQ(p.links.Count(), 2);
    EXPECT_EQ(p.links[0].index, 4);
    EXPECT_EQ(p.links[1].cost, 2.5f);
    // Reading sizes the list exactly and sets a grow step of 1, whereas assignment below leaves a
    // step of 100.
    EXPECT_EQ(p.links.GrowStep(), 1);
    EXPECT_EQ(p.records.GrowStep(), 1);
    EXPECT_EQ(p.links.Capacity(), 2);
    std::ostringstream out;
    p.Write(out);
    EXPECT_EQ(out.str(), b);

    HvPathPoint q;
    auto bad = In(b);
    EXPECT_FALSE(q.Read(bad, 4)); // neighbour 4 outside a level of 4 points
    EXPECT_EQ(q.links.Count(), 0);
    std::string huge;
    // Claims 0x10000000 links with no bytes behind the count, so the read has to fail on the count
    // or the missing data.
    F32(huge, 0), F32(huge, 0), F32(huge, 0), U32(huge, 0x10000000u);
    auto hin = In(huge);
    EXPECT_FALSE(q.Read(hin));
}

TEST(HvPathPointTest, LinksAndCopy)
{
    HvPathPoint p;
    p.AddLink(3, 1.0f);
    EXPECT_TRUE(p.SetLinkIndex(0, 9));
    EXPECT_FALSE(p.SetLinkIndex(1, 9));
    EXPECT_FALSE(p.SetLinkIndex(-1, 9));
    p.FindOrCreate(1);
    HvPathPoint q;
    q = p;
    EXPECT_EQ(q.links[0].index, 9);
    EXPECT_EQ(q.links.GrowStep(), 100);
    // Assignment carries the links over but not the search records.
    EXPECT_EQ(q.records.Count(), 0);
}

TEST(HvLevelRoutesTest, SettersRefuseBadNumbers)
{
    HvLevelRoutes t;
    const int32_t r = t.AddRoute();
    ASSERT_EQ(r, 0);
    EXPECT_FALSE(t.SetRoutePointCount(r, 0));
    ASSERT_TRUE(t.SetRoutePointCount(r, 2));
    EXPECT_TRUE(t.SetRoutePoint(r, 1, 5));
    // The point count can be set only once for a route; a second call fails even with a valid
    // number.
    EXPECT_FALSE(t.SetRoutePointCount(r, 3)); // keeps the old points
    EXPECT_EQ(t.GetRoutePointCount(r), 2);
    int32_t p = 0;
    ASSERT_TRUE(t.GetRoutePoint(r, 1, p));
    EXPECT_EQ(p, 5);
    EXPECT_FALSE(t.SetRoutePoint(r, 2, 1));
    EXPECT_FALSE(t.SetRoutePoint(r, 0, -1));
    EXPECT_FALSE(t.SetRouteLines(r, -1, 0));
    EXPECT_EQ(t.GetRoutePointCount(-1), -1);
    EXPECT_EQ(t.GetRoutePointCount(1), -1);
    float c = 0;
    EXPECT_TRUE(t.GetRouteCost(r, c));
    // A route's cost stays at FLT_MAX until one is given.
    EXPECT_EQ(c, FLT_MAX);
}

TEST(HvLevelRoutesTest, StreamFormFixtureRoundTripAndRefusals)
{
    HvLevelRoutes empty;
    std::ostringstream zero;
    empty.Write(zero);
    EXPECT_EQ(zero.str(), std::string(4, '\0'));

    std::string b;
    U32(b, 2);
    // Each route is its point count, the points, the cost and its two lines. The second has no
    // points, which the stream allows although SetRoutePointCount refuses 0.
    U32(b, 2), U32(b, 3), U32(b, 1), F32(b, 7.5f), U32(b, 0), U32(b, 1);
    U32(b, 0), F32(b, 1), U32(b, 1), U32(b, 0);
    ASSERT_EQ(mapwriter::WriteRoutes({{{3, 1}, 7.5f, 0, 1}, {{}, 1, 1, 0}}), b);
    HvLevelRoutes t;
    auto in = In(b);
    ASSERT_TRUE(t.Read(in, 4));
    ASSERT_EQ(t.Count(), 2);
    int32_t first = 0, second = 0, p = 0;
    ASSERT_TRUE(t.GetRouteLines(1, first, second));
    EXPECT_EQ(first, 1);
    ASSERT_TRUE(t.GetRoutePoint(0, 0, p));
    EXPECT_EQ(p, 3);
    EXPECT_EQ(t.GetRoutePointCount(1), 0);
    std::ostringstream out;
    t.Write(out);
    EXPECT_EQ(out.str(), b);

    HvLevelRoutes u;
    auto bad = In(b);
    EXPECT_FALSE(u.Read(bad, 3)); // point 3 outside a level of 3 points
    EXPECT_EQ(u.Count(), 0);
    // One byte short, so the first route is complete and only the second is cut; still neither is
    // kept.
    auto cut = In(b.substr(0, b.size() - 1));
    EXPECT_FALSE(u.Read(cut, 4));
    EXPECT_EQ(u.Count(), 0);
}
