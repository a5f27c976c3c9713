// Solid objects on the path net: which ways a footprint stops, and what
// standing one on a level of the sample map does to its links, points and
// routes.
#include <gtest/gtest.h>

#include "MapFileTestSupport.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "CorvaneBuildPaths.h"

namespace {

// Holds the scene settings for the scope of one test. Declared before the rig and the loader, it
// is destroyed after them, so the settings exist for as long as either of them does.
struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

// Fills the corners in order round the rectangle, starting at (x0, y0), so that each neighbouring
// pair forms a side. The array reference makes the compiler refuse anything but exactly four
// corners.
void Square(HvVector2 (&c)[4], float x0, float y0, float x1, float y1)
{
    c[0] = {x0, y0}, c[1] = {x1, y0}, c[2] = {x1, y1}, c[3] = {x0, y1};
}

} // namespace

TEST(HvPathObstaclesTest, AFootprintStopsTheWaysThatCrossOrGrazeIt)
{
    HvSimLevel level;
    HvPathObstacle o;
    Square(o.corners, 0, 0, 1, 1);
    level.pathObstacles.Append(o);
    // With the footprint spanning 0 to 1, a way along x = 1.3 passes 0.3 from its side and is
    // stopped at radius 0.4, while x = 1.5 passes at 0.5 and is free. Starting within the radius
    // is not enough to be stopped: from x = 1.2 the way outwards is free and only the one through
    // the footprint is refused, so something standing close to an obstacle can still leave it.
    const struct {
        HvVector3 a, b;
        float radius;
        bool stopped;
        const char* what;
    } cases[] = {
        {{3, 0, 0}, {3, 1, 0}, 0.4f, false, "far off"},
        {{-1, 0.5f, 0}, {2, 0.5f, 0}, 0.4f, true, "straight through"},
        {{1.3f, -1, 0}, {1.3f, 2, 0}, 0.4f, true, "past its side within the radius"},
        {{1.5f, -1, 0}, {1.5f, 2, 0}, 0.4f, false, "past its side beyond the radius"},
        {{1.1f, -1, 0}, {1.1f, 2, 0}, 0.0f, false, "past its side, no radius"},
        {{2, 2, 0}, {-1, -1, 0}, 0.0f, true, "across its corners"},
        {{1.2f, 0.5f, 0}, {3, 0.5f, 0}, 0.4f, false, "from beside it, away"},
        {{1.2f, 0.5f, 0}, {-1, 0.5f, 0}, 0.4f, true, "from beside it, through"},
        {{3, 0.5f, 0}, {0.5f, 0.5f, 0}, 0.4f, true, "into it"},
        {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, 0.4f, true, "standing in it"},
    };
    for (const auto& c : cases) EXPECT_EQ(level.IsPathObstructed(c.a, c.b, c.radius), c.stopped) << c.what;
    HvSimLevel bare;
    EXPECT_FALSE(bare.IsPathObstructed({-1, 0.5f, 0}, {2, 0.5f, 0}, 0.4f)) << "a level without obstacles";
}

// Room "0" of the training map: its two doorways' side points are linked
// straight, and the route between the two lines is that one link. A crate's
// footprint across it cuts the link; points off its corners take the way
// round, and the route is found again through them.
TEST(HvPathObstaclesTest, AnObstacleCutsItsLinksAndTheRouteGoesRoundIt)
{
    Settings settings;
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load((std::string(CORVANE_SAMPLE_DATA_DIR) + "/maps/training.map").c_str()));
    ASSERT_TRUE(loader.LoadRoomData());
    HvSimScene* scene = HvSimScene::Get();
    scene->PostLoadChecks();
    HvSimRoom* room = scene->FindRoomByName(HvString("0"));
    ASSERT_NE(room, nullptr);
    HvSimLevel* level = room->GetLevel(0);
    ASSERT_NE(level, nullptr);
    // The rest of the test relies on exactly one route of two points, so these are assertions and
    // not expectations.
    ASSERT_EQ(level->routes.Count(), 1);
    ASSERT_EQ(level->routes.GetRoutePointCount(0), 2);
    int32_t ends[2] = {-1, -1};
    ASSERT_TRUE(level->routes.GetRoutePoint(0, 0, ends[0]));
    ASSERT_TRUE(level->routes.GetRoutePoint(0, 1, ends[1]));
    // Copied by value, because adding the obstacle appends path points and may move the array they
    // lie in.
    const HvVector3 a = level->pathPoints[ends[0]].position, b = level->pathPoints[ends[1]].position;
    int32_t firstLine = -1, secondLine = -1;
    ASSERT_TRUE(level->routes.GetRouteLines(0, firstLine, secondLine));

    HvVector2 corners[4];
    // A unit square centred on the middle of the link is crossed by it whichever way the link
    // runs.
    const HvVector3 mid = (a + b) * 0.5f;
    Square(corners, mid.x - 0.5f, mid.y - 0.5f, mid.x + 0.5f, mid.y + 0.5f);
    const int32_t before = level->pathPoints.Count();
    EXPECT_GE(scene->AddPathObstacle(level, corners), 1) << "the straight link between the doorways";
    ASSERT_EQ(level->pathObstacles.Count(), 1);
    // The clearance from the settings is wider than a bare crossing test, and the links below are
    // held to it.
    const float radius = HvSceneSettings::Get()->pathClearanceRadius;
    EXPECT_TRUE(level->IsPathObstructed(a, b, radius));
    EXPECT_GT(level->pathPoints.Count(), before) << "points off the corners";
    // Checks the whole net and not just the new points: a link that survived the cut must be as
    // clear as one that was added. The range assertions come first because the index is then used
    // to reach the neighbour.
    for (int32_t i = 0; i < level->pathPoints.Count(); ++i)
        for (const HvPathLink& link : level->pathPoints[i].links) {
            ASSERT_GE(link.index, 0);
            ASSERT_LT(link.index, level->pathPoints.Count());
            EXPECT_FALSE(level->IsPathObstructed(level->pathPoints[i].position,
                                                 level->pathPoints[link.index].position, radius));
            bool back = false;
            for (const HvPathLink& r : level->pathPoints[link.index].links) back |= r.index == i;
            EXPECT_TRUE(back) << "links stay symmetric";
        }
    // The route again, between the same lines and side points, round the crate.
    ASSERT_EQ(level->routes.Count(), 1);
    int32_t first = -1, second = -1;
    ASSERT_TRUE(level->routes.GetRouteLines(0, first, second));
    EXPECT_EQ(first, firstLine);
    EXPECT_EQ(second, secondLine);
    const int32_t n = level->routes.GetRoutePointCount(0);
    // Both ends plus at least one point on the way round.
    ASSERT_GE(n, 3);
    int32_t point = -1, previous = -1;
    ASSERT_TRUE(level->routes.GetRoutePoint(0, 0, point));
    EXPECT_EQ(point, ends[0]);
    ASSERT_TRUE(level->routes.GetRoutePoint(0, n - 1, point));
    EXPECT_EQ(point, ends[1]);
    // Each leg joins two successive points, so the first point has none. Radius 0 makes this a
    // test of crossing the footprint itself, without the clearance asked of the links.
    for (int32_t k = 0; k < n; ++k) {
        ASSERT_TRUE(level->routes.GetRoutePoint(0, k, point));
        if (previous >= 0) {
            EXPECT_FALSE(level->IsPathObstructed(level->pathPoints[previous].position, level->pathPoints[point].position,
                                                 0.0f));
        }
        previous = point;
    }
    for (const HvPathPoint& p : level->pathPoints) EXPECT_EQ(p.records.Count(), 0) << "the search left no records";
    // A null level is accepted and counts as nothing cut.
    EXPECT_EQ(scene->AddPathObstacle(nullptr, corners), 0);
}
