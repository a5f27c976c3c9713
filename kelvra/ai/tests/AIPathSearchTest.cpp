// The path search on hand-built levels (sight given by a wall list) and on
// the sample map: routes, ties, failures, budgets, the cross-level route.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <random>

#include "AITestSupport.h"
#include "ai/path/AIPathSearch.h"
#include "AIVehicleTestSupport.h"
#include "WorldRoomsFixture.h"
#include "foundation/HvGeometry2D.h"
#include "foundation/HvMath.h"
#include "world/HvPathPoint.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

using namespace aitest;

namespace {

// Walls as 2-D segments; sight is blocked by any wall the segment crosses.
struct Wall {
    HvVector2 a, b;
};
std::vector<Wall>& Walls()
{
    static std::vector<Wall> w;
    return w;
}
bool WallSight(HvSimLevel*, const HvVector3& a, const HvVector3& b)
{
    for (const Wall& w : Walls())
        if (SegmentsIntersect2D(HvVector2(a.x, a.y), HvVector2(b.x, b.y), w.a, w.b) != 0) return false;
    return true;
}

std::vector<HvVector3> Route(AIBehaviorStack* s)
{
    std::vector<HvVector3> r;
    for (AIBehavior* b = s ? s->Head() : nullptr; b; b = b->next) r.push_back(static_cast<LocationBehavior*>(b)->target);
    return r;
}

void Link(HvSimLevel& level, int32_t i, int32_t j)
{
    const HvVector3 a = level.pathPoints[i].position, b = level.pathPoints[j].position;
    const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    level.pathPoints[i].AddLink(j, d);
    level.pathPoints[j].AddLink(i, d);
}

struct Outcome {
    bool ok = false;
    int steps = 0;
    int expansions = 0;
    std::vector<HvVector3> route;
    float length = 0.0f;
    // Each point's record for the search as the last step left it (a point
    // without one: closed 2), read without creating any.
    std::vector<PathFindingData> records;
};

std::vector<PathFindingData> RecordsOf(const HvSimLevel& level, uint32_t key)
{
    std::vector<PathFindingData> out;
    for (const HvPathPoint& p : level.pathPoints) {
        PathFindingData mine;
        mine.closed = 2;
        for (const PathFindingData* r : p.records)
            if (r->key == key) mine = *r;
        out.push_back(mine);
    }
    return out;
}

// The same record bit for bit (the key aside: each search has its own).
void ExpectSameRecords(const std::vector<PathFindingData>& a, const std::vector<PathFindingData>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].closed, b[i].closed);
        EXPECT_EQ(a[i].previous, b[i].previous);
        EXPECT_EQ(std::bit_cast<uint32_t>(a[i].cost), std::bit_cast<uint32_t>(b[i].cost));
        EXPECT_EQ(std::bit_cast<uint32_t>(a[i].estimate), std::bit_cast<uint32_t>(b[i].estimate));
    }
}

Outcome Search(HvSimLevel& level, HvVector3 from, HvVector3 to, bool literal = false, int32_t budget = 50)
{
    AIPathSearch search;
    search.SetSightTest(&WallSight);
    search.SetLiteralScan(literal);
    search.Reset();
    HvSimLevel* goalLevel = &level;
    Outcome o;
    if (!search.Start(from, to, &level, goalLevel)) return o;
    for (o.steps = 1; o.steps < 100000; ++o.steps) {
        bool done = false;
        const bool going = search.Step(budget, done);
        o.expansions = search.GetExpansions();
        o.records = RecordsOf(level, uint32_t(search.GetSearchId()));
        if (!going) break;
        if (done) {
            o.ok = true;
            o.route = Route(search.GetStack(0));
            o.length = search.GetPathLength();
            break;
        }
    }
    search.Reset();
    return o;
}

class PathTest : public ::testing::Test {
protected:
    void SetUp() override { Walls().clear(); }
    void TearDown() override { Walls().clear(); }
    // A wall between start (0, 0) and goal (10, 0), open at its top end;
    // points 0 and 1 lead round it, point 2 is a dead end.
    void BuildRoundAWall()
    {
        Walls().push_back({{5, -10}, {5, 10}});
        level.AddPathPoint({4, 11, 0});
        level.AddPathPoint({6, 11, 0});
        level.AddPathPoint({2, -5, 0});
        Link(level, 0, 1);
        Link(level, 0, 2);
    }
    HvSimLevel level;
};

TEST_F(PathTest, StraightSightGivesStartAndGoal)
{
    level.AddPathPoint({5, 5, 0});
    const Outcome o = Search(level, {0, 0, 0}, {3, 4, 0});
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.steps, 1);
    ASSERT_EQ(o.route.size(), 2u);
    EXPECT_EQ(o.route[0].x, 0.0f);
    EXPECT_EQ(o.route[1].y, 4.0f);
    EXPECT_NEAR(o.length, 5.0f, 0.01f);
}

TEST_F(PathTest, RoundAWall)
{
    BuildRoundAWall();
    const Outcome o = Search(level, {0, 0, 0}, {10, 0, 0});
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.route.size(), 4u);
    EXPECT_EQ(o.route[1].x, 4.0f);
    EXPECT_EQ(o.route[2].x, 6.0f);
    EXPECT_EQ(o.route[3].x, 10.0f);
}

// Until Reset, each point's record for the search holds what the search
// found there: the dead end and the way round both closed, the far corner
// reached from the near one at the near one's cost plus the link.
TEST_F(PathTest, RecordsHoldTheSearchStateUntilReset)
{
    BuildRoundAWall();
    AIPathSearch search;
    search.SetSightTest(&WallSight);
    search.Reset();
    HvSimLevel* goal = &level;
    ASSERT_TRUE(search.Start({0, 0, 0}, {10, 0, 0}, &level, goal));
    bool done = false;
    while (!done && search.Step(50, done)) {
    }
    ASSERT_TRUE(done);
    const uint32_t key = uint32_t(search.GetSearchId());
    PathFindingData* r[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(level.pathPoints[i].records.Count(), 1);
        r[i] = level.pathPoints[i].FindOrCreate(key);
        EXPECT_EQ(r[i]->closed, 1) << i;
        EXPECT_LT(r[i]->estimate, FLT_MAX) << i;
    }
    EXPECT_EQ(r[0]->previous, -1);
    EXPECT_EQ(r[2]->previous, -1);
    EXPECT_EQ(r[1]->previous, 0);
    EXPECT_EQ(r[1]->cost, level.pathPoints[0].links[0].cost + r[0]->cost);
    EXPECT_EQ(search.GetPathLength(), r[1]->cost + r[1]->estimate);
    search.Reset();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(level.pathPoints[i].records.Count(), 0);
}

TEST_F(PathTest, NoRoute)
{
    // Nothing in sight of the start: no open point at the first scan.
    Walls().push_back({{1, -10}, {1, 10}});
    for (int i = 0; i < 5; ++i) level.AddPathPoint({3, float(i), 0});
    EXPECT_FALSE(Search(level, {0, 0, 0}, {5, 0, 0}).ok);
    // Points in sight of the start but none with sight of the goal.
    Walls().push_back({{4, -10}, {4, 10}});
    Walls().erase(Walls().begin());
    EXPECT_FALSE(Search(level, {0, 0, 0}, {5, 0, 0}).ok);
}

TEST_F(PathTest, EqualCostsGoToTheLowerIndex)
{
    // Two mirror-image ways round a wall; both seeds cost the same.
    Walls().push_back({{5, -3}, {5, 3}});
    level.AddPathPoint({5, 4, 0});
    level.AddPathPoint({5, -4, 0});
    Outcome o = Search(level, {0, 0, 0}, {10, 0, 0});
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.route.size(), 3u);
    EXPECT_EQ(o.route[1].y, 4.0f);
    // Swap the points: the other one now wins.
    std::swap(level.pathPoints[0].position, level.pathPoints[1].position);
    o = Search(level, {0, 0, 0}, {10, 0, 0});
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.route[1].y, -4.0f);
}

TEST_F(PathTest, SeedingSpreadsOverSteps)
{
    // No point in sight of the start: seeding alone, then the failing scan.
    Walls().push_back({{-2, -1000}, {-2, 1000}});
    for (int i = 0; i < 2000; ++i) level.AddPathPoint({float(i % 40), float(i / 40), 0});
    // A step seeds while the units used (2 a point) do not exceed 50: 26
    // points. 76 steps seed 1,976; the 77th seeds the other 24 and fails.
    const Outcome o = Search(level, {-5, 0, 0}, {100, 0, 0});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.steps, 77);
}

// Sight only from the start to point 0 and from point 9 to the goal; the
// points form a chain 0-1-...-9.
bool ChainSight(HvSimLevel*, const HvVector3& a, const HvVector3& b)
{
    return (a.x == -1.0f && b.x == 0.0f && b.y == 0.0f) || (a.x == 9.0f && b.x == 100.0f);
}

TEST_F(PathTest, ExpansionCostsAScanOfEveryPointAndALinkEach)
{
    for (int i = 0; i < 10; ++i) level.AddPathPoint({float(i), 0, 0});
    for (int i = 0; i + 1 < 10; ++i) Link(level, i, i + 1);
    AIPathSearch search;
    search.SetSightTest(&ChainSight);
    search.Reset();
    HvSimLevel* goalLevel = &level;
    ASSERT_TRUE(search.Start({-1, 0, 0}, {100, 0, 0}, &level, goalLevel));
    // Step 1: seeding 20 units, then point 0 (10 + 1 link), 1 (10 + 2) and
    // 2 (10 + 2): 55. Step 2: points 3 to 7, 12 each. Step 3: point 8 and
    // point 9, which sees the goal.
    const int32_t expected[] = {3, 8, 10};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        bool done = false;
        ASSERT_TRUE(search.Step(50, done));
        EXPECT_EQ(search.GetExpansions(), expected[k]);
        EXPECT_EQ(done, k == 2);
    }
    // A level larger than the budget still expands one point a step.
    search.Reset();
    for (int i = 10; i < 60; ++i) level.AddPathPoint({float(i), 50, 0});
    ASSERT_TRUE(search.Start({-1, 0, 0}, {100, 0, 0}, &level, goalLevel));
    bool done = false;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(search.Step(50, done)); // 120 units of seeding, then point 0
    EXPECT_EQ(search.GetExpansions(), 1);
    ASSERT_TRUE(search.Step(50, done));
    EXPECT_EQ(search.GetExpansions(), 2);
    search.Reset();
}

// The heap search against the literal scan on one level: the same outcome,
// steps, expansions, route and length, in one step for everything and with
// seeding spread over steps in runs of 26 and of 4 points (the estimates
// worked out a run at a time). length: the path length found (0: none).
void ExpectHeapAsScan(HvSimLevel& g, const HvVector3& from, const HvVector3& to, float& length)
{
    length = 0.0f;
    for (const int32_t budget : {1 << 20, 50, 7}) {
        SCOPED_TRACE(budget);
        const Outcome heap = Search(g, from, to, false, budget);
        const Outcome scan = Search(g, from, to, true, budget);
        ASSERT_EQ(heap.ok, scan.ok);
        EXPECT_EQ(heap.steps, scan.steps);
        EXPECT_EQ(heap.expansions, scan.expansions);
        ASSERT_EQ(heap.route.size(), scan.route.size());
        for (size_t k = 0; k < heap.route.size(); ++k) {
            EXPECT_EQ(heap.route[k].x, scan.route[k].x);
            EXPECT_EQ(heap.route[k].y, scan.route[k].y);
        }
        EXPECT_EQ(heap.length, scan.length);
        ExpectSameRecords(heap.records, scan.records);
        length = heap.length;
    }
}

// Random walls, then n points on a coarse grid (many equal costs).
void RandomWallsAndPoints(std::mt19937& rng, std::uniform_real_distribution<float>& coord, int walls, int n,
                          HvSimLevel& g)
{
    Walls().clear();
    for (int w = 0; w < walls; ++w) Walls().push_back({{coord(rng), coord(rng)}, {coord(rng), coord(rng)}});
    for (int i = 0; i < n; ++i) g.AddPathPoint({std::floor(coord(rng) / 10) * 10, std::floor(coord(rng) / 10) * 10, 0});
}

TEST_F(PathTest, HeapExpandsInTheScanOrderOnRandomGraphs)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coord(0.0f, 100.0f);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        HvSimLevel g;
        const int n = 30 + round * 5;
        RandomWallsAndPoints(rng, coord, 12, n, g);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                const int j = int(rng() % uint32_t(n));
                if (j != i && WallSight(&g, g.pathPoints[i].position, g.pathPoints[j].position)) Link(g, i, j);
            }
        const HvVector3 from(coord(rng), coord(rng), 0), to(coord(rng), coord(rng), 0);
        float length = 0.0f;
        ExpectHeapAsScan(g, from, to, length);
    }
}

// Link costs the world does not make but a level file may hold: negative
// (so g + h falls below zero, where the heap's keys turn the float order
// round), -0, 0 and a few repeated values, so that many open points tie.
TEST_F(PathTest, HeapExpandsInTheScanOrderWithNegativeZeroAndRepeatedCosts)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coord(0.0f, 60.0f);
    const float costs[] = {-40.0f, -7.5f, -0.0f, 0.0f, 0.0f, 2.5f, 2.5f, 10.0f, 1e-30f, -1e-30f};
    int belowZero = 0; // routes whose g + h at the end is negative
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        HvSimLevel g;
        const int n = 20 + round * 4;
        RandomWallsAndPoints(rng, coord, 6, n, g);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                const int j = int(rng() % uint32_t(n));
                if (j == i) continue;
                g.pathPoints[i].AddLink(j, costs[rng() % std::size(costs)]);
            }
        const HvVector3 from(coord(rng), coord(rng), 0), to(coord(rng), coord(rng), 0);
        float length = 0.0f;
        ExpectHeapAsScan(g, from, to, length);
        belowZero += length < 0.0f;
    }
    EXPECT_GT(belowZero, 5);
}

TEST_F(PathTest, StartRefusals)
{
    AIPathSearch search;
    search.SetSightTest(&WallSight);
    HvSimLevel* goal = &level;
    EXPECT_FALSE(search.Start({0, 0, 0}, {1, 0, 0}, nullptr, goal)); // no start level
    HvSimLevel* none = nullptr;
    EXPECT_FALSE(search.Start({0, 0, 0}, {1, 0, 0}, &level, none)); // no scene to find the goal's level in
    EXPECT_FALSE(search.IsRunning());
    ASSERT_TRUE(search.Start({0, 0, 0}, {1, 0, 0}, &level, goal));
    EXPECT_FALSE(search.Start({0, 0, 0}, {1, 0, 0}, &level, goal)); // already running
    bool done = false;
    EXPECT_TRUE(search.Step(50, done));
    EXPECT_TRUE(done);
    // Taken stacks belong to the caller.
    AIBehaviorStack* taken = search.TakeStack0();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(search.GetStack(0), nullptr);
    search.Reset();
    EXPECT_FALSE(search.Step(50, done)); // not running
    taken->Clear();
    OrlAIMgr::GetInstance()->FreeStack(taken);
}

TEST_F(PathTest, RecordsGoBackWhenASearchIsDropped)
{
    Walls().push_back({{5, -10}, {5, 10}});
    level.AddPathPoint({4, 11, 0});
    {
        AIPathSearch search;
        search.SetSightTest(&WallSight);
        HvSimLevel* goal = &level;
        ASSERT_TRUE(search.Start({0, 0, 0}, {10, 0, 0}, &level, goal));
        bool done = false;
        search.Step(50, done);
        EXPECT_GT(level.pathPoints[0].records.Count(), 0);
    }
    EXPECT_EQ(level.pathPoints[0].records.Count(), 0);
}

TEST(PathLines, SteepPenalty)
{
    HvSimLevel a, b;
    a.AddPathPoint({0, 0, 0});
    b.AddPathPoint({0, 0, 3});
    HvTransitionLine line;
    line.levelA = &a;
    line.levelB = &b;
    line.sideIndexA = 0;
    line.sideIndexB = 0;
    EXPECT_FLOAT_EQ(AIPathSearch::LinePenalty(line), 1006.0f);
    b.pathPoints[0].position.z = 300.0f;
    EXPECT_FLOAT_EQ(AIPathSearch::LinePenalty(line), 850.0f);
    b.pathPoints[0].position.z = 0.5f;
    EXPECT_FLOAT_EQ(AIPathSearch::LinePenalty(line), 0.0f);
    line.sideIndexB = -1;
    b.pathPoints[0].position.z = 3.0f;
    EXPECT_FLOAT_EQ(AIPathSearch::LinePenalty(line), 0.0f);
}

} // namespace

namespace {

// Four levels in a row along x, joined by lines at x = 10, 20 and 30; the
// middle levels hold routes from one line to the other through a point off
// the straight way.
class CrossLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Walls().clear();
        HvSimScene::SetGlobal(&scene);
        for (int k = 0; k < 3; ++k) {
            const float x = 10.0f * float(k + 1);
            HvSimLevel& a = levels[k];
            HvSimLevel& b = levels[k + 1];
            a.AddPathPoint({x - 1, 1, 0});
            b.AddPathPoint({x + 1, 1, 0});
            auto* line = new HvTransitionLine(HvVector2(x, 0), HvVector2(x, 2));
            line->levelA = &a;
            line->levelB = &b;
            line->floorHeightA = 0.0f;
            line->sideIndexA = a.pathPoints.Count() - 1;
            line->sideIndexB = b.pathPoints.Count() - 1;
            scene.AddTransitionLine(line);
        }
        for (int k = 1; k <= 2; ++k) {
            HvSimLevel& m = levels[k];
            m.AddPathPoint({10.0f * float(k) + 5, 5, 0}); // index 2: the detour point
            // Level k's lines are lines k-1 and k (the table names them by
            // their scene index); points 0 and 1 serve them.
            const int32_t r = m.routes.AddRoute();
            m.routes.SetRoutePointCount(r, 3);
            m.routes.SetRoutePoint(r, 0, 0);
            m.routes.SetRoutePoint(r, 1, 2);
            m.routes.SetRoutePoint(r, 2, 1);
            m.routes.SetRouteCost(r, 12.0f);
            m.routes.SetRouteLines(r, k - 1, k);
        }
    }
    void TearDown() override { HvSimScene::SetGlobal(nullptr); }

    HvSimLevel levels[4];
    HvSimScene scene;
};

TEST_F(CrossLevelTest, ThreeLineRouteWithTheMiddleLevelsInWalkingOrder)
{
    AIPathSearch search;
    search.SetSightTest(&WallSight);
    search.Reset();
    HvSimLevel* goalLevel = &levels[3];
    ASSERT_TRUE(search.Start({2, 1, 0}, {38, 1, 0}, &levels[0], goalLevel));
    bool done = false;
    ASSERT_TRUE(search.Step(50, done));
    ASSERT_TRUE(done);
    ASSERT_EQ(search.GetRouteLength(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(search.GetRouteLine(k), scene.transitionLines[k]);
    const auto s0 = Route(search.GetStack(0)), s1 = Route(search.GetStack(1)), s2 = Route(search.GetStack(2));
    ASSERT_EQ(s0.size(), 2u);
    EXPECT_EQ(s0[1].x, 9.0f);
    const float middle[] = {11, 15, 19, 21, 25, 29};
    ASSERT_EQ(s1.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(s1[size_t(k)].x, middle[k]) << k;
    EXPECT_EQ(s1[1].y, 5.0f);
    ASSERT_EQ(s2.size(), 2u);
    EXPECT_EQ(s2[0].x, 31.0f);
    EXPECT_EQ(s2[1].x, 38.0f);
    // Line 0's start cost (its midpoint to start and goal), then two hops of
    // the midpoint distance and the table cost, then both legs.
    EXPECT_NEAR(search.GetPathLength(), 8.0f + 28.0f + 2 * (10.0f + 12.0f) + 7.0f + 7.0f, 0.05f);
    search.Reset();
}

TEST_F(CrossLevelTest, LinesAtOnePlaceAreNeverJoined)
{
    // Move line 1 to within 0.5 of line 0: the table's join is refused and
    // the goal cannot be reached.
    scene.transitionLines[1]->SetEndPoints(HvVector2(10.25f, 0), HvVector2(10.25f, 2));
    scene.transitionLines[1]->floorHeightA = 0.0f;
    AIPathSearch search;
    search.SetSightTest(&WallSight);
    HvSimLevel* goalLevel = &levels[3];
    ASSERT_TRUE(search.Start({2, 1, 0}, {38, 1, 0}, &levels[0], goalLevel));
    bool done = false;
    EXPECT_FALSE(search.Step(50, done));
    search.Reset();
}

// Two rooms side by side with floors 3 m up, one level each, joined by a
// line at x = 8 whose side points are (7, 2) and (9, 2).
TEST(PathJunction, SmoothsWhereTheStraightWayMeetsTheLine)
{
    HvSceneSettings::Create();
    {
        worldrooms::World w;
        mapwriter::Room a, b;
        a.name = "0";
        worldrooms::Floor(a.floors, 0, 0, 8, 4, 3);
        b.name = "1";
        worldrooms::Floor(b.floors, 8, 0, 16, 4, 3);
        HvSimRoom* ra = w.Load(a);
        HvSimRoom* rb = w.Load(b);
        ASSERT_TRUE(ra && rb);
        HvSimLevel* la = ra->GetLevel(0);
        HvSimLevel* lb = rb->GetLevel(0);
        ASSERT_TRUE(la && lb);
        la->AddPathPoint({7, 2, 3});
        lb->AddPathPoint({9, 2, 3});
        auto* line = new HvTransitionLine(HvVector2(8, 0), HvVector2(8, 4));
        line->levelA = la;
        line->levelB = lb;
        line->sideIndexA = 0;
        line->sideIndexB = 0;
        line->floorHeightA = 3.0f;
        w.scene.AddTransitionLine(line);

        AIPathSearch search;
        search.Reset();
        HvSimLevel* goalLevel = lb;
        ASSERT_TRUE(search.Start({2, 1, 3}, {14, 3, 3}, la, goalLevel));
        bool done = false;
        ASSERT_TRUE(search.Step(50, done));
        ASSERT_TRUE(done);
        const auto s0 = Route(search.GetStack(0)), s2 = Route(search.GetStack(2));
        ASSERT_EQ(s0.size(), 2u);
        ASSERT_EQ(s2.size(), 2u);
        // The way from (2, 1) to (14, 3) meets the line at (8, 2); the
        // crossing points lie half a unit before and after it on the floor.
        const float len = std::sqrt(12.0f * 12.0f + 2.0f * 2.0f);
        const float dx = 12.0f / len, dy = 2.0f / len;
        EXPECT_NEAR(s0[1].x, 8.0f - 0.5f * dx, 1e-3f);
        EXPECT_NEAR(s0[1].y, 2.0f - 0.5f * dy, 1e-3f);
        EXPECT_NEAR(s0[1].z, 3.0f, 1e-4f);
        EXPECT_NEAR(s2[0].x, 8.0f + 0.5f * dx, 1e-3f);
        EXPECT_NEAR(s2[0].y, 2.0f + 0.5f * dy, 1e-3f);
        EXPECT_NEAR(s2[0].z, 3.0f, 1e-4f);
        EXPECT_EQ(s0[0].x, 2.0f);
        EXPECT_EQ(s2[1].x, 14.0f);
        search.Reset();
    }
    HvSceneSettings::Destroy();
}

// ---- detour round an object

TEST(Detour, CornersRoundTheGrownFootprint)
{
    // A 4 x 2 box grown by 1.0 a side: local corners (-3,-2) (3,-2) (3,2) (-3,2).
    struct Case {
        const char* what;
        float heading;
        HvVector3 p, t;
        bool inside;
        std::vector<HvVector3> corners; // the stack from its head
    };
    const float up = kHvPi / 2.0f;
    const Case cases[] = {
        {"beside, to the far end", 0.0f, {-5, -3, 0}, {6, 0, 0}, false, {{-3, -2, 5}, {3, -2, 5}}},
        {"target inside the grown box", 0.0f, {-5, -3, 0}, {2.5f, 1.5f, 0}, true, {{-3, -2, 5}}},
        {"neighbours tied: the next one counter-clockwise", 0.0f, {-5, -3, 0}, {-4, -6, 0}, false,
         {{-3, -2, 5}, {3, -2, 5}}},
        {"nearest tied: the lower corner", 0.0f, {-5, 0, 0}, {6, 0, 0}, false, {{-3, -2, 5}, {3, -2, 5}}},
        {"turned a quarter", up, {1, -5, 0}, {0, 6, 0}, false, {{2, -3, 5}, {2, 3, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        aitest::FakeVehicle v(3);
        v.heading = c.heading;
        AIBehaviorStack stack;
        bool inside = !c.inside;
        EXPECT_TRUE(PushDetourAroundObject(&stack, c.p, c.t, &v, inside));
        EXPECT_EQ(inside, c.inside);
        const std::vector<HvVector3> got = Route(&stack);
        ASSERT_EQ(got.size(), c.corners.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.corners[i].x, 1e-5f);
            EXPECT_NEAR(got[i].y, c.corners[i].y, 1e-5f);
            EXPECT_NEAR(got[i].z, c.corners[i].z, 1e-5f);
        }
        stack.Clear();
    }
}

TEST(Detour, PlacedObjectsCornersAreInTheWorld)
{
    aitest::FakeVehicle v(3);
    v.position = HvVector3(10.0f, 20.0f, 1.0f);
    AIBehaviorStack stack;
    bool inside = true;
    PushDetourAroundObject(&stack, HvVector3(20.0f, 25.0f, 1.0f), HvVector3(0.0f, 20.0f, 1.0f), &v, inside);
    EXPECT_FALSE(inside);
    const std::vector<HvVector3> got = Route(&stack);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].x, 13.0f, 1e-5f);
    EXPECT_NEAR(got[0].y, 22.0f, 1e-5f);
    EXPECT_NEAR(got[0].z, 6.0f, 1e-5f);
    EXPECT_NEAR(got[1].x, 7.0f, 1e-5f);
    EXPECT_NEAR(got[1].y, 22.0f, 1e-5f);
    stack.Clear();
}

} // namespace
