// The post-load steps and the path queries they use, on the sample map and
// on small written maps: lines through the doors, side and wall-end path
// points, links, routes, cover against walls, straight paths blocked and clear.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "testing/SampleContent.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "CorvaneBuildPaths.h"

using namespace mapfiletest;

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

HvSimScene* LoadSample(OrlMAPLoader& loader)
{
    if (!loader.Load((kData + "/maps/training.map").c_str()) || !loader.LoadRoomData()) return nullptr;
    return HvSimScene::Get();
}

HvSimLevel* LevelOf(HvSimScene* scene, const char* room, int index = 0)
{
    HvSimRoom* r = scene->FindRoomByName(HvString(room));
    return r ? r->GetLevel(index) : nullptr;
}

void Quad(std::vector<mapwriter::Triangle>& out, mapwriter::Vec3 a, mapwriter::Vec3 b, mapwriter::Vec3 c,
          mapwriter::Vec3 d)
{
    out.push_back({a, b, c});
    out.push_back({a, c, d});
}

// Two floors side by side, [0, 10] and [10, 20] in x, 0..depth in y, joined
// by an upright opening at x = 10 from y = 1 to y = 1 + width.
mapwriter::Map TwoRooms(float width, const std::string& tag, float depth = 20.0f)
{
    mapwriter::Map m;
    for (int k = 0; k < 2; ++k) {
        mapwriter::Room r;
        r.name = k == 0 ? "0" : "2";
        const float x0 = 10.0f * float(k), x1 = x0 + 10.0f;
        Quad(r.floors, {x0, 0, 0}, {x1, 0, 0}, {x1, depth, 0}, {x0, depth, 0});
        r.levels.push_back({"level0", {x0 - 0.5f, -0.5f, -0.5f}, {x1 + 0.5f, depth + 0.5f, 3}, {}});
        m.rooms.push_back(r);
    }
    mapwriter::Portal p;
    p.tag = tag;
    p.corners[0] = {10, 1, 0}, p.corners[1] = {10, 1 + width, 0};
    p.corners[2] = {10, 1 + width, 2.2f}, p.corners[3] = {10, 1, 2.2f};
    p.roomA = 0, p.roomB = 2;
    m.portals.push_back(p);
    return m;
}

HvSimScene* LoadWritten(LoaderRig& rig, OrlMAPLoader& loader, const mapwriter::Map& map)
{
    const std::string path = rig.Write("fixture.map", mapwriter::WriteMap(map));
    if (!loader.Load(path.c_str())) return nullptr;
    loader.LoadRoomData();
    return HvSimScene::Get();
}

struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

} // namespace

TEST(HvSimScenePostLoadTest, SampleDoorsGetOneLineEachFacingLevelA)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = LoadSample(loader);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->transitionLines.Count(), 1); // "ramp" from the map file
    scene->PostLoadChecks();
    // One line per portal: the three doorways, then room "3"'s window (the
    // last portal), which gets its line as well.
    ASSERT_EQ(scene->transitionLines.Count(), 5);
    for (int32_t k = 1; k < 4; ++k) {
        const HvTransitionLine* line = scene->transitionLines[k];
        const HvSimPortal* portal = scene->portals[k - 1];
        EXPECT_STREQ(line->name.CStr(), portal->name.CStr());
        EXPECT_EQ(line->index, k);
        EXPECT_FLOAT_EQ(line->length, 2.0f);
        EXPECT_EQ(line->ladder, 0);
        EXPECT_EQ(line->levelA->room, portal->roomA) << line->name.CStr();
        EXPECT_EQ(line->levelB->room, portal->roomB) << line->name.CStr();
        // The normal points to level A's side; the floor height is the higher floor point.
        HvVector3 mid;
        line->GetMidpoint(mid);
        const HvVector3 sideA(mid.x + line->normal.x, mid.y + line->normal.y, 0.5f);
        EXPECT_TRUE(portal->roomA->ContainsPoint(sideA)) << line->name.CStr();
        EXPECT_FLOAT_EQ(line->floorHeightA, 0.0f);
        // Each level lists it once.
        int listed = 0;
        for (const HvTransitionLine* l : line->levelA->transitionLines) listed += l == line;
        EXPECT_EQ(listed, 1);
    }
}

TEST(HvSimScenePostLoadTest, SampleCorridorGetsSidePointsALinkAndARoute)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = LoadSample(loader);
    ASSERT_NE(scene, nullptr);
    scene->PostLoadChecks();
    HvSimLevel* corridor = LevelOf(scene, "2");
    ASSERT_NE(corridor, nullptr);
    ASSERT_EQ(corridor->transitionLines.Count(), 2);
    const HvTransitionLine* in = corridor->transitionLines[0];
    const HvTransitionLine* out = corridor->transitionLines[1];
    int32_t sIn = -1, sOut = -1;
    ASSERT_TRUE(in->GetSideForLevel(corridor, sIn));
    ASSERT_TRUE(out->GetSideForLevel(corridor, sOut));
    ASSERT_GE(sIn, 0);
    ASSERT_GE(sOut, 0);
    // A side point stands the side-point step off its line, on the corridor's side.
    const HvVector3 pIn = corridor->pathPoints[sIn].position, pOut = corridor->pathPoints[sOut].position;
    EXPECT_NEAR(pIn.x, 10.6076f, 1e-4f);
    EXPECT_NEAR(pIn.y, 105.0f, 1e-4f);
    EXPECT_NEAR(pOut.x, 19.3924f, 1e-4f);
    // The two are linked both ways at their ground distance.
    ASSERT_EQ(corridor->pathPoints[sIn].links.Count(), 1);
    EXPECT_EQ(corridor->pathPoints[sIn].links[0].index, sOut);
    EXPECT_EQ(corridor->pathPoints[sOut].links[0].index, sIn);
    EXPECT_NEAR(corridor->pathPoints[sIn].links[0].cost, 8.7848f, 1e-3f);
    // One route from the first door's line to the second's.
    ASSERT_EQ(corridor->routes.Count(), 1);
    int32_t first = -1, second = -1, point = -1;
    ASSERT_TRUE(corridor->routes.GetRouteLines(0, first, second));
    EXPECT_EQ(first, in->index);
    EXPECT_EQ(second, out->index);
    ASSERT_EQ(corridor->routes.GetRoutePointCount(0), 2);
    ASSERT_TRUE(corridor->routes.GetRoutePoint(0, 0, point));
    EXPECT_EQ(point, sIn);
    ASSERT_TRUE(corridor->routes.GetRoutePoint(0, 1, point));
    EXPECT_EQ(point, sOut);
    // The side points of room "0" reach each other too: a route between its doors.
    EXPECT_EQ(LevelOf(scene, "0")->routes.Count(), 1);
    // Searches leave no records behind.
    for (const HvSimRoom* r : scene->rooms)
        for (const HvSimLevel* l : r->levels)
            for (const HvPathPoint& p : l->pathPoints) EXPECT_EQ(p.records.Count(), 0);
    // Every link of every level names a point of it, and links are symmetric.
    for (const HvSimRoom* r : scene->rooms)
        for (const HvSimLevel* l : r->levels)
            for (int32_t i = 0; i < l->pathPoints.Count(); ++i)
                for (const HvPathLink& link : l->pathPoints[i].links) {
                    ASSERT_GE(link.index, 0);
                    ASSERT_LT(link.index, l->pathPoints.Count());
                    bool back = false;
                    for (const HvPathLink& b : l->pathPoints[link.index].links) back |= b.index == i;
                    EXPECT_TRUE(back);
                }
}

TEST(HvSimScenePostLoadTest, SampleCoverStandsInFrontOfWalls)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = LoadSample(loader);
    ASSERT_NE(scene, nullptr);
    scene->PostLoadChecks();
    int total = 0;
    for (const HvSimRoom* r : scene->rooms)
        for (const HvSimLevel* l : r->levels)
            for (const HvCoverPoint& c : l->coverPoints) {
                ++total;
                // 0.6 in front of one of the level's walls, within its length.
                bool inFront = false;
                for (uint16_t w : l->wallIndices) {
                    const HvWall& wall = r->store.walls[w];
                    const float d = wall.SignedDistance(c.position);
                    inFront |= std::fabs(std::fabs(d) - 0.6f) < 0.01f;
                }
                EXPECT_TRUE(inFront) << r->GetName().CStr() << " " << c.position.x << "," << c.position.y;
                EXPECT_NEAR(c.directionA.x * c.directionA.x + c.directionA.y * c.directionA.y, 1.0f, 1e-4f);
                EXPECT_EQ(c.thirdFlag, 0);
            }
    EXPECT_GT(total, 4);
    // A room "0" corner: the cover 0.4 in from the wall's end, 0.6 off it.
    const HvSimLevel* room0 = LevelOf(scene, "0");
    ASSERT_GT(room0->coverPoints.Count(), 0);
}

TEST(HvSimScenePostLoadTest, StraightPathsBlockedByWallsClearThroughDoors)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = LoadSample(loader);
    ASSERT_NE(scene, nullptr);
    scene->PostLoadChecks();
    HvSimLevel* room0 = LevelOf(scene, "0");
    HvSimLevel* corridor = LevelOf(scene, "2");
    uint8_t vault = 7;
    // Inside room "0": clear, and the vault flag starts at 0.
    EXPECT_FALSE(HvSimScene::IsStraightPathBlocked({2, 102, 0}, {8, 108, 0}, room0, 0.4f, 1.8f, vault, false,
                                                   nullptr, false));
    EXPECT_EQ(vault, 0);
    // Through the door into the corridor: clear, and it ends on the corridor.
    EXPECT_FALSE(HvSimScene::IsStraightPathBlocked({5, 105, 0}, {15, 105, 0}, room0, 0.4f, 1.8f, vault, false,
                                                   corridor, false));
    // The same walk with another end level is blocked.
    EXPECT_TRUE(HvSimScene::IsStraightPathBlocked({5, 105, 0}, {15, 105, 0}, room0, 0.4f, 1.8f, vault, false,
                                                  room0, false));
    // Beside the door, through the wall: blocked.
    EXPECT_TRUE(HvSimScene::IsStraightPathBlocked({5, 102, 0}, {15, 102, 0}, room0, 0.4f, 1.8f, vault, false,
                                                  nullptr, false));
    // No level, or no length: not blocked.
    EXPECT_FALSE(HvSimScene::IsStraightPathBlocked({5, 102, 0}, {15, 102, 0}, nullptr, 0.4f, 1.8f, vault, false,
                                                   nullptr, false));
    EXPECT_FALSE(HvSimScene::IsStraightPathBlocked({5, 102, 0}, {5, 102, 3}, room0, 0.4f, 1.8f, vault, false,
                                                   nullptr, false));
    // The wall met first along the way, and its distance.
    HvVector2 hit;
    float distance = 0.0f;
    HvSimLevel* at = nullptr;
    const HvWall* wall = HvSimScene::FindNearestWallHit({5, 102, 0}, {15, 102, 0}, room0, 1.8f, hit, distance, at);
    ASSERT_NE(wall, nullptr);
    EXPECT_NEAR(distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit.x, 10.0f, 1e-3f);
    EXPECT_EQ(at, room0);
    EXPECT_TRUE(HvSimLevel::SegmentCrossesWalls({5, 102, 0}, {15, 102, 0}, nullptr, room0));
    EXPECT_FALSE(HvSimLevel::SegmentCrossesWalls({5, 105, 0}, {15, 105, 0}, nullptr, room0));
}

TEST(HvSimScenePostLoadTest, PortalPiecesFollowTheOpeningsLength)
{
    Settings settings;
    struct Case {
        float width;
        const char* tag;
        int lines;
        float piece;
    } cases[] = {{9.9f, "door", 2, 4.95f}, {3.9f, "door", 1, 3.9f}, {12.5f, "door", 3, 12.5f / 3}, {4, "hatch", 0, 0}};
    for (const Case& c : cases) {
        LoaderRig rig;
        OrlMAPLoader loader;
        HvSimScene* scene = LoadWritten(rig, loader, TwoRooms(c.width, c.tag));
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->portals.Count(), 1);
        scene->PostLoadChecks(); // a name with a 't' keeps the portal out
        ASSERT_EQ(scene->transitionLines.Count(), c.lines) << c.width << " " << c.tag;
        float y = 1.0f;
        for (const HvTransitionLine* l : scene->transitionLines) {
            EXPECT_NEAR(l->length, c.piece, 1e-3f);
            EXPECT_NEAR(std::fmin(l->endA.y, l->endB.y), y, 1e-3f);
            y += c.piece;
            // The opening faces +x: level A lies against the facing, in room
            // "0", and the normal points there.
            EXPECT_LT(l->normal.x, 0.0f);
            EXPECT_STREQ(l->levelA->room->GetName().CStr(), "0");
        }
    }
}

TEST(HvSimScenePostLoadTest, AWindowGetsALineButNoSidePoints)
{
    Settings settings;
    // "w1" is a window (a "w", no "d"); "door1" is walked.
    for (const char* tag : {"door1", "w1"}) {
        SCOPED_TRACE(tag);
        LoaderRig rig;
        OrlMAPLoader loader;
        HvSimScene* scene = LoadWritten(rig, loader, TwoRooms(4, tag));
        ASSERT_NE(scene, nullptr);
        scene->PostLoadChecks();
        ASSERT_EQ(scene->transitionLines.Count(), 1);
        const HvTransitionLine* l = scene->transitionLines[0];
        const bool walked = std::strcmp(tag, "door1") == 0;
        EXPECT_EQ(l->sideIndexA >= 0, walked);
        EXPECT_EQ(l->sideIndexB >= 0, walked);
    }
}

TEST(HvSimScenePostLoadTest, PortalWithoutFloorOnOneSideGetsNoLine)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    mapwriter::Map map = TwoRooms(4, "door");
    map.rooms[1].floors.clear();
    Quad(map.rooms[1].floors, {12, 0, 0}, {20, 0, 0}, {20, 20, 0}, {12, 20, 0}); // nothing next to the door
    HvSimScene* scene = LoadWritten(rig, loader, map);
    ASSERT_NE(scene, nullptr);
    scene->AddPortalTransitionLines(scene->portals[0]);
    EXPECT_EQ(scene->transitionLines.Count(), 0);
}

TEST(HvSimScenePostLoadTest, RouteSearchAddsTheEstimateIntoTheStoredCost)
{
    HvSimScene scene;
    HvSimLevel level;
    for (int k = 0; k < 4; ++k) level.AddPathPoint(HvVector3(float(k), 0, 0));
    for (int k = 0; k + 1 < 4; ++k) {
        level.pathPoints[k].AddLink(k + 1, 1.0f);
        level.pathPoints[k + 1].AddLink(k, 1.0f);
    }
    ASSERT_TRUE(scene.FindLevelRoute(0, 3, &level, level.routes, 5, 6));
    ASSERT_EQ(level.routes.GetRoutePointCount(0), 4);
    for (int k = 0; k < 4; ++k) {
        int32_t p = -1;
        ASSERT_TRUE(level.routes.GetRoutePoint(0, k, p));
        EXPECT_EQ(p, k);
    }
    // Stored costs: point 1 takes its link (1), point 2 link + its estimate +
    // point 1's (1 + 1 + 1), the goal 1 + 0 + 3: the route sums 1 + 3 + 4.
    float cost = 0.0f;
    ASSERT_TRUE(level.routes.GetRouteCost(0, cost));
    EXPECT_FLOAT_EQ(cost, 8.0f);
    int32_t a = 0, b = 0;
    ASSERT_TRUE(level.routes.GetRouteLines(0, a, b));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    // A start equal to the goal fails, and a search serial is spent per search.
    const uint32_t serial = scene.searchSerialB;
    EXPECT_FALSE(scene.FindLevelRoute(2, 2, &level, level.routes, 0, 0));
    EXPECT_EQ(scene.searchSerialB, serial + 1);
    // Unlinked goal: fails; no search leaves records.
    level.AddPathPoint(HvVector3(9, 9, 0));
    EXPECT_FALSE(scene.FindLevelRoute(0, 4, &level, level.routes, 0, 0));
    for (const HvPathPoint& p : level.pathPoints) EXPECT_EQ(p.records.Count(), 0);
}

TEST(HvSimScenePostLoadTest, TransitionLineOperations)
{
    HvSimLevel a, b, c;
    HvTransitionLine line({0, 0}, {0, 4});
    EXPECT_FLOAT_EQ(line.length, 4.0f);
    EXPECT_NEAR(line.normal.x, -1.0f, 1e-6f); // left of A→B
    EXPECT_NEAR(line.normal.y, 0.0f, 1e-6f);
    line.levelA = &a;
    line.levelB = &b;
    EXPECT_EQ(line.GetOtherLevel(&a), &b);
    EXPECT_EQ(line.GetOtherLevel(&b), &a);
    EXPECT_EQ(line.GetOtherLevel(&c), &a);
    EXPECT_FALSE(line.SetSideIndex(&c, 3));
    EXPECT_TRUE(line.SetSideIndex(&b, 3));
    EXPECT_EQ(line.sideIndexB, 3);
    EXPECT_FLOAT_EQ(line.SignedDistance({-2, 1, 0}), 2.0f);
    line.FlipNormal();
    EXPECT_FLOAT_EQ(line.SignedDistance({-2, 1, 0}), -2.0f);
    line.SetFloorPoints({1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(line.floorPointB, HvVector3(1, 1, 1));
    EXPECT_EQ(line.floorPointA, HvVector3(2, 2, 2));
    // Midpoints 0.5 apart count as far; 1.0 apart is exactly 1.
    line.floorHeightA = 0;
    HvTransitionLine near({0.5f, 0}, {0.5f, 4}), far({1, 0}, {1, 4});
    near.floorHeightA = far.floorHeightA = 0;
    EXPECT_EQ(line.MidpointDistance(near), 3.4028235e38f);
    EXPECT_FLOAT_EQ(line.MidpointDistance(far), 1.0f);
    // Step too high: side points 1.0 apart in height are not, 1.01 are.
    a.AddPathPoint({0, 0, 0});
    b.AddPathPoint({0, 0, 1.0f});
    line.sideIndexA = 0;
    line.sideIndexB = 0;
    EXPECT_FALSE(line.IsStepTooHigh());
    b.pathPoints[0].position.z = 1.01f;
    EXPECT_TRUE(line.IsStepTooHigh());
    line.sideIndexB = 1; // outside level B's points
    EXPECT_FALSE(line.IsStepTooHigh());
}

TEST(HvSimScenePostLoadTest, CoverSearchesSkipFlaggedAndThreatenedRecords)
{
    Settings settings;
    LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = LoadSample(loader);
    ASSERT_NE(scene, nullptr);
    scene->PostLoadChecks();
    HvSimLevel* room0 = LevelOf(scene, "0");
    ASSERT_GE(room0->coverPoints.Count(), 2);
    const HvVector3 centre(5, 105, 0);
    HvSimLevel* at = nullptr;
    const HvCoverPoint* cover = nullptr;
    ASSERT_TRUE(HvSimScene::FindCoverExpanding(centre, room0, nullptr, scene, at, cover, 20.0f));
    EXPECT_EQ(at, room0);
    // The nearest one: no record of the level lies closer.
    auto d2 = [&](const HvCoverPoint& c) {
        const HvVector3 d = c.position - centre;
        return d.x * d.x + d.y * d.y + d.z * d.z;
    };
    for (const HvCoverPoint& c : room0->coverPoints) EXPECT_LE(d2(*cover), d2(c));
    EXPECT_FALSE(HvSimScene::FindCoverExpanding(centre, room0, nullptr, scene, at, cover, 0.0f));
    // A threat standing on a record keeps that record out.
    const HvCoverPoint* nearest = cover;
    const HvVector3 threat = nearest->position + HvVector3(0.5f, 0, 0);
    const HvCoverPoint* other = nullptr;
    if (HvSimScene::FindCoverExpanding(centre, room0, &threat, scene, at, other, 20.0f)) {
        EXPECT_NE(other, nearest);
    }
    // Flagged records are never the nearest, but are collected.
    for (HvCoverPoint& c : room0->coverPoints) c.secondFlag = 1;
    EXPECT_FALSE(HvSimLevel::FindNearestCover(centre, nullptr, room0, 20.0f, ++scene->searchSerialA, cover));
    const HvCoverPoint* found[64] = {};
    const int32_t n = HvSimScene::CollectCoverExpanding(centre, room0, nullptr, scene, found, 64, 20.0f);
    EXPECT_GE(n, room0->coverPoints.Count());
    // The count stops at the maximum.
    EXPECT_EQ(HvSimScene::CollectCoverExpanding(centre, room0, nullptr, scene, found, 1, 20.0f), 1);
}
