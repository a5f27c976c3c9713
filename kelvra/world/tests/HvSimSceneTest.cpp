#include "world/HvSimScene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "WorldRoomsFixture.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvStreamIO.h"
#include "scene/HvSceneInterface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "world/HvPartitionGroup.h"
#include "world/HvRayHit.h"
#include "world/HvRoomGroup.h"
#include "world/HvSimPortal.h"
#include "world/HvTransitionLine.h"

using namespace worldrooms;

namespace {

// Room 0: floor 0..4 × 0..4 with a wall at x = 0; room 1: floor 4..8 × 0..4;
// a door portal at x = 4 between them.
struct TwoRooms : World {
    TwoRooms()
    {
        mapwriter::Room a;
        a.name = "0";
        Floor(a.floors, 0, 0, 4, 4, 0);
        WallX(a.walls, 0, 0, 4, 0, 3);
        mapwriter::Room b;
        b.name = "1";
        Floor(b.floors, 4, 0, 8, 4, 0);
        roomA = Load(a);
        roomB = Load(b);
        door = new HvSimPortal();
        door->SetName("door1");
        door->roomA = roomA;
        door->roomB = roomB;
        door->referencePoint = {4, 2, 1};
        door->corners[0] = {4, 1.5f, 0}, door->corners[1] = {4, 2.5f, 0};
        door->corners[2] = {4, 2.5f, 2}, door->corners[3] = {4, 1.5f, 2};
        scene.AddPortal(door);
    }
    HvSimRoom* roomA = nullptr;
    HvSimRoom* roomB = nullptr;
    HvSimPortal* door = nullptr;
};

} // namespace

TEST(HvSimSceneTest, TwoRoomsAnswerRoomLevelAndFloorAtPoints)
{
    TwoRooms w;
    ASSERT_TRUE(w.roomA && w.roomB);
    EXPECT_EQ(w.roomA->id, 0);
    EXPECT_EQ(w.roomB->id, 1);
    EXPECT_EQ(w.scene.FindRoomAtPoint({1, 1, 0.5f}), w.roomA);
    EXPECT_EQ(w.scene.FindRoomAtPoint({6, 1, 0.5f}), w.roomB);
    EXPECT_EQ(w.scene.FindLevelAtPoint({6, 1, 0.5f}), w.roomB->GetLevel(0));
    // Below every floor, and far off every room.
    EXPECT_EQ(w.scene.FindLevelAtPoint({1, 1, -0.1f}), nullptr);
    EXPECT_EQ(w.scene.FindRoomAtPoint({100, 100, 0}), nullptr);
    // A point exactly on the floor finds it.
    EXPECT_EQ(w.scene.FindRoomAtPoint({1, 1, 0}), w.roomA);

    EXPECT_EQ(w.scene.FindRoomByName("1"), w.roomB);
    EXPECT_EQ(w.scene.FindRoomByName(""), nullptr);
    EXPECT_EQ(w.scene.FindRoomByName("7"), nullptr);
    EXPECT_EQ(w.scene.FindRoomById(1), w.roomB);
    EXPECT_EQ(w.scene.FindPortalByName("door1"), w.door);
    ASSERT_EQ(w.roomA->neighbours.Count(), 1);
    EXPECT_EQ(w.roomA->neighbours[0], w.roomB);
    EXPECT_EQ(w.roomB->neighbours[0], w.roomA);
    EXPECT_EQ(w.scene.FindLevelById(w.roomB->GetLevel(0)->id), w.roomB->GetLevel(0));
    HvVector3 out;
    EXPECT_EQ(w.scene.FindRoomIdNear({1, 2, 3}, out), 0xFFFF);
    EXPECT_EQ(out, HvVector3(1, 2, 3));
    // The first room's centre is the mean of its first floor triangle.
    EXPECT_NEAR(w.roomA->centre.x, 8.0f / 3.0f, 1e-5f);
}

TEST(HvSimSceneTest, OverlappingRoomsPreferTheHigherLowestVertex)
{
    World w;
    mapwriter::Room low, high, same;
    low.name = "0";
    Floor(low.floors, 0, 0, 4, 4, 0);
    high.name = "1";
    Ramp(high.floors, 0, 0, 4, 4, 0.2f, 0.3f);
    high.floorFlags = 0x40;
    HvSimRoom* a = w.Load(low);
    HvSimRoom* b = w.Load(high);
    // Room 1's floor has the higher lowest vertex: it wins.
    EXPECT_EQ(w.scene.FindRoomAtPoint({2, 2, 1}), b);
    // Equal lowest vertices: the earlier room stays.
    same.name = "2";
    Floor(same.floors, 0, 0, 4, 4, 0.2f);
    same.floorFlags = 0x40;
    World w2;
    HvSimRoom* c = w2.Load(same);
    HvSimRoom* d = w2.Load([&] { mapwriter::Room r = high; r.name = "3"; return r; }());
    EXPECT_EQ(w2.scene.FindRoomAtPoint({2, 2, 1}), c);
    EXPECT_NE(d, nullptr);
    EXPECT_NE(a, nullptr);
}

TEST(HvSimSceneTest, WallsAreExtractedFromSteepTrianglesAndStandOnTheLevel)
{
    TwoRooms w;
    const HvRoomGeometryStore& s = w.roomA->store;
    EXPECT_EQ(s.floorTriangles.Count(), 2);
    // Two coplanar triangles of one rectangle give one wall.
    ASSERT_EQ(s.walls.Count(), 1);
    const HvWall& wall = s.walls[0];
    EXPECT_TRUE(wall.flags & 0x1000);
    EXPECT_TRUE(wall.flags & 0x4000); // reaches down to the floor
    EXPECT_NEAR(wall.extent.min.z, 0.0f, 1e-4f);
    EXPECT_NEAR(wall.extent.max.z, 3.0f, 1e-4f);
    EXPECT_NEAR(wall.extent.footStart.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(wall.extent.footEnd.y - wall.extent.footStart.y), 4.0f, 1e-3f);
    HvSimLevel* level = w.roomA->GetLevel(0);
    ASSERT_EQ(level->wallIndices.Count(), 1);
    EXPECT_EQ(level->wallIndices[0], 0);
    // The wall is listed in the grid cells along x = 0.
    int32_t i, j;
    level->grid.CellAt({0, 2, 0}, i, j);
    EXPECT_EQ(level->grid.GetCell(i, j)->walls.Count(), 1);
}

TEST(HvSimSceneTest, WallsThatStandOnNoLevelAreRemoved)
{
    World w;
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 4, 4, 0);
    WallX(r.walls, 2, 1, 3, 5, 6); // hangs 5 m up: no floor under it on the level
    WallX(r.walls, 0, 0, 4, 0, 3);
    HvSimRoom* room = w.Load(r);
    ASSERT_EQ(room->store.walls.Count(), 1);
    EXPECT_NEAR(room->store.walls[0].extent.footStart.x, 0.0f, 1e-4f);
    EXPECT_EQ(room->GetLevel(0)->wallIndices[0], 0); // renumbered after the removal
}

TEST(HvSimSceneTest, StairBetweenTwoLevelsWithTransitionLine)
{
    World w;
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 4, 4, 0);       // ground
    Ramp(r.floors, 4, 0, 8, 4, 0, 3);     // the stair
    Floor(r.floors, 8, 0, 12, 4, 3);      // landing
    Floor(r.floors, 0, 0, 4, 4, 3);       // balcony over the ground
    r.floorFlags = 0x40;                  // floors at any height
    r.levels = {{"upper", {-1, -1, 2.5f}, {13, 5, 4}, {3.0f}}, {"ground", {-1, -1, -1}, {13, 5, 3.5f}, {0.0f}}};
    r.entries = {0.0f, 3.0f};
    HvSimRoom* room = w.Load(r);
    ASSERT_NE(room, nullptr);
    w.scene.BuildLevelMapValues();
    HvSimLevel* upper = room->FindLevelByName("upper");
    HvSimLevel* ground = room->FindLevelByName("ground");
    ASSERT_TRUE(upper && ground);
    EXPECT_EQ(upper->floorIndices.Count(), 4);
    EXPECT_EQ(ground->floorIndices.Count(), 4); // ground and ramp: the ramp's foot is not in upper's volume

    float h;
    const HvFloorTriangle* t = nullptr;
    ASSERT_TRUE(ground->GetFloorHeightAt({6, 2, 2}, h, t));
    EXPECT_NEAR(h, 1.5f, 1e-4f);
    EXPECT_EQ(room->FindFloorLevel({2, 2, 3.5f}), upper);
    EXPECT_EQ(room->FindFloorLevel({2, 2, 1}), ground);
    EXPECT_EQ(w.scene.FindLevelAtPoint({10, 2, 3.2f}), upper);

    // FindFloorTriangle: 0.03 below the plane still finds it, 0.06 does not.
    t = nullptr;
    EXPECT_TRUE(ground->FindFloorTriangle({2, 2, -0.03f}, h, t));
    t = nullptr;
    EXPECT_FALSE(ground->FindFloorTriangle({2, 2, -0.06f}, h, t));

    // Level maps and floor indices.
    EXPECT_TRUE(upper->HasLevelMapValue(3.0f));
    EXPECT_FALSE(upper->HasLevelMapValue(std::nextafter(3.0f, 4.0f)));
    EXPECT_FALSE(upper->SharesLevelMap(*ground));
    EXPECT_EQ(room->FloorIndexOfEntry(1), 1);
    EXPECT_EQ(room->FloorIndexBelow(2.0f), 0); // 0.0 is never picked: entry 0 is used

    // A transition line across the top of the stair.
    auto* line = new HvTransitionLine();
    line->SetEndPoints({8, 0}, {8, 4});
    line->levelA = upper; // left of (8,0)→(8,4) is −x... the test only needs both sides
    line->levelB = ground;
    w.scene.AddTransitionLine(line);
    EXPECT_EQ(w.scene.GetTransitionLine(0), line);
    EXPECT_EQ(w.scene.GetTransitionLine(1), nullptr);
    EXPECT_EQ(w.scene.GetTransitionLine(-1), nullptr);
    HvTransitionLine* crossed = nullptr;
    EXPECT_EQ(ground->FindTransitionLineAt({7, 2, 0}, {9, 2, 0}, crossed), upper);
    EXPECT_EQ(crossed, line);
    EXPECT_EQ(ground->FindTransitionLineAt({8, 2, 0}, {9, 2, 0}, crossed), upper); // starts on it
    EXPECT_EQ(ground->FindTransitionLineAt({7, 2, 0}, {8, 2, 0}, crossed), ground); // only ends on it
    EXPECT_EQ(crossed, nullptr);
    HvSimRoom* outRoom = nullptr;
    HvSimLevel* outLevel = nullptr;
    EXPECT_TRUE(ground->FindTransitionLineNear({7.8f, 2, 0}, 0.3f, outRoom, outLevel));
    EXPECT_EQ(outLevel, upper);
    EXPECT_EQ(outRoom, room);
    EXPECT_FALSE(ground->FindTransitionLineNear({6, 2, 0}, 0.3f, outRoom, outLevel));
    EXPECT_EQ(outLevel, nullptr);
}

TEST(HvSimSceneTest, UntaggedRoomDropsFloorsAboveItsLowestPoint)
{
    World w;
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 4, 4, 0);
    Floor(r.floors, 4, 0, 8, 4, 0.5f);
    HvSimRoom* room = w.Load(r);
    EXPECT_EQ(room->store.floorTriangles.Count(), 2);
    mapwriter::Room tagged = r;
    tagged.name = "1";
    tagged.floorFlags = 0x10; // floor tag: every upward triangle of the group
    HvSimRoom* t = w.Load(tagged);
    EXPECT_EQ(t->store.floorTriangles.Count(), 4);
}

TEST(HvSimSceneTest, FloorIndexBelowPicksTheHighestPositiveEntryBelow)
{
    World w;
    HvSimRoom room;
    room.entries.Append({3.0f, 0, 0});
    room.entries.Append({6.0f, 0, 0});
    w.scene.levelMapValues.Append(1.0f);
    w.scene.levelMapValues.Append(3.0f);
    w.scene.levelMapValues.Append(6.0f);
    EXPECT_EQ(room.FloorIndexBelow(7.0f), 2);
    EXPECT_EQ(room.FloorIndexBelow(4.0f), 1);
    HvSimRoom none;
    EXPECT_EQ(none.FloorIndexBelow(1.0f), -1);
    room.entries[0].value = 3.001f;
    EXPECT_EQ(room.FloorIndexOfEntry(0), -1);
}

TEST(HvSimSceneTest, OutdoorColumnHoldsEveryHeightAndGroupsFindTheirExits)
{
    World w;
    mapwriter::Room out;
    out.name = "0";
    Floor(out.floors, 0, 0, 40, 40, 0);
    mapwriter::Room house;
    house.name = "1";
    Floor(house.floors, 10, 10, 14, 14, 0.0f);
    house.entries = {0.0f};
    mapwriter::Room lone;
    lone.name = "2";
    Floor(lone.floors, 20, 20, 22, 22, 0.0f); // no level-map entry: no group
    HvSimRoom* o = w.Load(out, true);
    HvSimRoom* h = w.Load(house);
    w.Load(lone);
    ASSERT_TRUE(o->IsOutdoor());
    EXPECT_EQ(o->box.max.z, 3.4028235e38f);
    EXPECT_EQ(o->partition->CountZ(), 1);
    EXPECT_EQ(w.scene.FindRoomAtPoint({30, 30, 500}), o);
    auto* door = new HvSimPortal();
    door->SetName("house door");
    door->roomA = h;
    door->roomB = o;
    door->referencePoint = {12, 10, 0.5f};
    w.scene.AddPortal(door);
    EXPECT_EQ(door->flagD, 1);
    w.scene.BuildLevelMapValues();
    w.scene.BuildRoomGroups();
    ASSERT_EQ(w.scene.roomGroups.Count(), 1);
    HvRoomGroup* g = w.scene.GetRoomGroup(0);
    EXPECT_EQ(w.scene.FindRoomGroupOfRoom(1), g);
    EXPECT_EQ(w.scene.FindRoomGroupOfRoom(2), nullptr);
    EXPECT_EQ(g->bottomFloor, 0);
    EXPECT_EQ(g->topFloor, 1);
    EXPECT_EQ(g->GetLowerRoom(0), h);
    EXPECT_EQ(g->GetExitCount(0), 1);
    EXPECT_EQ(g->GetExit(0, 0), door);
    EXPECT_EQ(g->GetExit(3, 0), nullptr);
    EXPECT_EQ(g->GetExitCount(-1), 0);
    // The quick reset empties the groups; ResetQueryMarks builds them again.
    w.scene.QuickReset();
    EXPECT_EQ(w.scene.roomGroups.Count(), 0);
    w.scene.ResetQueryMarks();
    EXPECT_EQ(w.scene.roomGroups.Count(), 1);
}

TEST(HvSimSceneTest, MapWithoutOutdoorRoomGetsNoGroups)
{
    TwoRooms w;
    w.roomA->entries.Append({0.0f, 0, 0});
    w.scene.BuildLevelMapValues();
    w.scene.BuildRoomGroups();
    EXPECT_EQ(w.scene.roomGroups.Count(), 0);
}

TEST(HvSimSceneTest, RemovingAPortalOfASharedNameFreesItsOwnSlot)
{
    TwoRooms w;
    auto* twin = new HvSimPortal();
    twin->SetName("door1");
    twin->roomA = w.roomA;
    twin->roomB = w.roomB;
    w.scene.AddPortal(twin);
    auto* third = new HvSimPortal();
    third->SetName("window");
    third->roomA = w.roomB;
    third->roomB = w.roomB;
    w.scene.AddPortal(third);
    EXPECT_EQ(w.scene.FindPortalByName("door1"), w.door); // the first in probe order
    // Removing the second of the name must not free the first one's slot and
    // leave "door1" naming a deleted portal.
    w.scene.RemovePortal(1);
    EXPECT_EQ(w.scene.FindPortalByName("door1"), w.door);
    ASSERT_EQ(w.scene.portals.Count(), 2);
    EXPECT_EQ(w.scene.portals[1], third);
    w.scene.RemovePortal(0);
    EXPECT_EQ(w.scene.FindPortalByName("door1"), nullptr);
    EXPECT_EQ(w.scene.portals[0], third);
    EXPECT_EQ(w.roomA->portals.Count(), 0);
    EXPECT_EQ(w.roomA->neighbours.Count(), 1); // neighbours stay
    EXPECT_EQ(w.roomB->portals.Count(), 1);
}

// ---- the shadow test

namespace {

const HvPolygonModel* g_ownModel = nullptr;
int g_casts = 0;
HvVector3 g_lastOrigin;
const HvModelPolygon* g_hitPolygon = nullptr;

const HvPolygonModel* OwnModel(uint32_t id) { return id == 7 ? g_ownModel : nullptr; }

// Every cast hits g_hitPolygon a millimetre on, with a first normal in a
// model's own space that differs from the world-space second normal.
bool CastHitsAhead(HvSimRoom&, const HvVector3& origin, const HvVector3& dir, float, uint32_t flags, HvRayHit& hit)
{
    EXPECT_EQ(flags, 0x818u);
    ++g_casts;
    g_lastOrigin = origin;
    hit.polygon = g_hitPolygon;
    hit.point = {100, 100, 100};
    hit.normal = {0, 0, 1};
    hit.secondPoint = origin + dir * 0.001f;
    hit.secondNormal = -dir;
    return true;
}

} // namespace

TEST(HvSimSceneTest, IsShadowedIsBoundedAndStepsInWorldSpace)
{
    TwoRooms w;
    HvSceneInterface display;
    display.SetObjectModelQuery(OwnModel);
    HvSceneInterface::Publish(&display);
    HvPolygonModel own;
    auto* group = new HvPolygonGroup();
    group->polygons.SetSize(1);
    group->polygons[0].owner = &own;
    own.groups.Append(group);
    g_ownModel = &own;
    g_hitPolygon = &group->polygons[0];
    w.scene.SetRoomRayCast(CastHitsAhead);

    // Hits on the object's own model only: the way is open, and the walk
    // ends after its bound even though the far point is never reached.
    g_casts = 0;
    EXPECT_FALSE(w.scene.IsShadowed({1, 1, 0.5f}, {1, 1000, 0.5f}, 7));
    EXPECT_EQ(g_casts, HvSimScene::kMaxShadowSteps);
    // Each new start lies 0.01 behind the world-space hit, past the surface.
    EXPECT_NEAR(g_lastOrigin.y, 1.0f + (HvSimScene::kMaxShadowSteps - 1) * 0.011f, 1e-3f);
    EXPECT_NEAR(g_lastOrigin.z, 0.5f, 1e-5f);

    // A room's own geometry blocks at once.
    g_hitPolygon = &w.roomA->model->groups[0]->polygons[0];
    g_casts = 0;
    EXPECT_TRUE(w.scene.IsShadowed({1, 1, 0.5f}, {1, 3, 0.5f}, 7));
    EXPECT_EQ(g_casts, 1);
    // A hit without a polygon blocks; no room under the start is open.
    g_hitPolygon = nullptr;
    EXPECT_TRUE(w.scene.IsShadowed({1, 1, 0.5f}, {1, 3, 0.5f}, 7));
    EXPECT_FALSE(w.scene.IsShadowed({100, 1, 0.5f}, {1, 3, 0.5f}, 7));
    HvSceneInterface::Publish(nullptr);
}

// ---- map and cache records

TEST(HvSimSceneTest, RoomRecordOfVersionTwoDropsTwoOrThreeBytes)
{
    mapwriter::Room r;
    r.name = "0";
    std::string body = mapwriter::WriteRoomBody(r).substr(4); // without the map flags word
    body = body.substr(0, body.size() - 4);                   // without the trailing word of version 3
    for (const std::string& lead : {std::string("\0\1\2", 3), std::string("\1\2", 2)}) {
        World w;
        HvSimRoom room;
        std::istringstream in(lead + body);
        ASSERT_TRUE(room.ReadMap(in, 2));
        EXPECT_EQ(room.levels.Count(), 1);
        EXPECT_EQ(room.mapFlags, 0u);
        EXPECT_EQ(in.peek(), EOF);
    }
}

TEST(HvSimSceneTest, DamagedRoomRecordIsRefusedAndLosesNothing)
{
    mapwriter::Room r;
    r.name = "0";
    const std::string good = mapwriter::WriteRoomBody(r);
    World w;
    HvSimRoom room;
    {
        std::istringstream in(good);
        ASSERT_TRUE(room.ReadMap(in, 3));
    }
    ASSERT_EQ(room.levels.Count(), 1);
    // A level count far beyond the record, a volume count beyond it, and every
    // truncation: refused, the room keeps its level.
    std::string bigLevels = good;
    bigLevels[5] = '\xFF', bigLevels[6] = '\xFF', bigLevels[7] = '\x00', bigLevels[8] = '\x00';
    std::string bigVolumes = good;
    const size_t volumeAt = 4 + 1 + 4 + 4 + 7; // flags, extra, count, name "level0"
    bigVolumes[volumeAt] = '\xFF', bigVolumes[volumeAt + 1] = '\xFF', bigVolumes[volumeAt + 2] = '\xFF';
    std::vector<std::string> bad = {bigLevels, bigVolumes};
    for (size_t n = 0; n < good.size(); ++n) bad.push_back(good.substr(0, n));
    for (const std::string& b : bad) {
        std::istringstream in(b);
        EXPECT_FALSE(room.ReadMap(in, 3));
        EXPECT_EQ(room.levels.Count(), 1);
    }
}

TEST(HvSimSceneTest, VolumeWithTinyDeterminantTakesEveryPointToTheOrigin)
{
    mapwriter::Bytes b;
    b.Str("lv");
    b.I32(1);
    const float m[12] = {1e-3f, 0, 0, 0, 1e-2f, 0, 0, 0, 1e-2f, 5, 5, 5}; // det 1e-7
    for (float f : m) b.F32(f);
    b.V3({-1, -1, -1}), b.V3({1, 1, 1});
    b.I32(0);
    b.U8(0);
    HvSimLevel level;
    std::istringstream in(b.data);
    ASSERT_TRUE(level.ReadMap(in));
    ASSERT_EQ(level.volumes.Count(), 1);
    EXPECT_EQ(level.volumes[0].Transform({30, -40, 50}), HvVector3(0, 0, 0));
}

TEST(HvSimSceneTest, RoomCacheRoundTripKeepsLevelsIndicesGridAndCover)
{
    TwoRooms w;
    HvSimLevel* level = w.roomA->GetLevel(0);
    level->AddCoverPoint({1, 1, 0}, {1, 0}, {0, 1}, 0, 1);
    level->AddPathPoint({2, 2, 0});
    std::ostringstream out;
    ASSERT_TRUE(w.roomA->WriteCache(out));
    HvSimRoom copy;
    copy.model = w.roomA->model;
    std::istringstream in(out.str());
    ASSERT_TRUE(copy.ReadCache(in));
    EXPECT_EQ(in.peek(), EOF);
    ASSERT_EQ(copy.levels.Count(), 1);
    const HvSimLevel* c = copy.GetLevel(0);
    EXPECT_EQ(c->room, w.roomA); // looked up by name
    EXPECT_EQ(c->floorIndices.Count(), level->floorIndices.Count());
    EXPECT_EQ(c->wallIndices.Count(), 1);
    EXPECT_EQ(c->coverPoints.Count(), 1);
    EXPECT_EQ(c->pathPoints.Count(), 1);
    EXPECT_EQ(c->volumes.Count(), 0);
    EXPECT_EQ(c->grid.CountX(), level->grid.CountX());
    float h;
    const HvFloorTriangle* t = nullptr;
    EXPECT_TRUE(c->GetFloorHeightAt({1, 1, 0.5f}, h, t));
    EXPECT_EQ(copy.store.walls.Count(), 1);
    // Every truncation is refused and leaves the copy as it was.
    const std::string bytes = out.str();
    for (size_t n = 0; n < bytes.size(); n += 7) {
        std::istringstream cut(bytes.substr(0, n));
        EXPECT_FALSE(copy.ReadCache(cut));
        EXPECT_EQ(copy.levels.Count(), 1);
    }
}

TEST(HvSimSceneTest, TransitionLineIndicesFromTheCacheAreChecked)
{
    TwoRooms w;
    auto* line = new HvTransitionLine();
    line->SetEndPoints({2, 0}, {2, 4});
    line->levelA = w.roomA->GetLevel(0);
    line->levelB = w.roomA->GetLevel(0);
    w.scene.AddTransitionLine(line);
    mapwriter::Bytes b;
    b.U32(3), b.I32(0), b.I32(7), b.I32(-2);
    HvSimLevel* level = w.roomA->GetLevel(0);
    std::istringstream in(b.data);
    ASSERT_TRUE(level->ReadCacheLines(in));
    ASSERT_EQ(level->transitionLines.Count(), 3);
    EXPECT_EQ(level->transitionLines[0], line);
    EXPECT_EQ(level->transitionLines[1], nullptr); // names no line
    HvTransitionLine* crossed = nullptr;
    EXPECT_EQ(level->FindTransitionLineAt({1, 2, 0}, {3, 2, 0}, crossed), level);
    EXPECT_EQ(crossed, line);
    // A count beyond the bytes is refused and keeps the list.
    mapwriter::Bytes big;
    big.U32(1000000);
    std::istringstream bin(big.data);
    EXPECT_FALSE(level->ReadCacheLines(bin));
    EXPECT_EQ(level->transitionLines.Count(), 3);
}

TEST(HvSimSceneTest, StaticCylindersBecomeCoverAndAreFoundNearASegment)
{
    World w;
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 8, 8, 0);
    HvSimRoom* room = w.Load(r);
    HvSimLevel* level = room->GetLevel(0);
    // Radius 0.1 and height 1.15 are cover; radius 0.09 is not.
    HvStaticCylinder post, thin;
    post.Set({2, 2, 0}, 0.1f, 0.0f, 1.15f);
    thin.Set({6, 6, 0}, 0.09f, 0.0f, 2.0f);
    const int32_t a = room->store.cylinders.Append(post);
    const int32_t b = room->store.cylinders.Append(thin);
    EXPECT_TRUE(level->AddCylinder(a, post));
    EXPECT_FALSE(level->AddCylinder(b, thin));
    ASSERT_EQ(level->coverPoints.Count(), 1);
    EXPECT_FLOAT_EQ(level->GetCoverPoint(0)->reach, 0.1f);
    EXPECT_EQ(level->GetCoverPoint(1), nullptr);
    HvVector3 centre;
    float radius = 0;
    EXPECT_TRUE(level->FindCylinderNearSegment({0, 2.3f, 0}, {4, 2.3f, 0}, 0.25f, centre, radius));
    EXPECT_EQ(centre, HvVector3(2, 2, 0));
    EXPECT_FLOAT_EQ(radius, 0.1f);
    EXPECT_FALSE(level->FindCylinderNearSegment({0, 2.4f, 0}, {4, 2.4f, 0}, 0.25f, centre, radius));
    // The circle and rectangle queries of the level take a fresh floor mark
    // each time, so asking twice answers the same.
    for (int k = 0; k < 2; ++k) {
        bool foliage = false, hit = false;
        const HvWall* wall = nullptr;
        HvVector3 p{2.2f, 2, 0};
        EXPECT_TRUE(level->MoveCircle(p, p, 0.35f, 1.8f, true, foliage, hit, wall, false, true, false));
        EXPECT_NEAR(p.x, 2.455f, 1e-5);
        // The stored thin cylinder, widened, reaches the post 5.657 away.
        EXPECT_TRUE(level->CircleOverlaps(room->store.cylinders[b], 5.5f));
        EXPECT_FALSE(level->CircleOverlaps(room->store.cylinders[b], 5.4f));
        EXPECT_TRUE(level->RectangleOverlaps({2, 1.5f, 0}, HvQuaternion(), {-0.5f, -0.5f}, {0.5f, 0.5f}, 1.8f,
                                             foliage, false, true));
    }
}

namespace {

// A scene interface over a render scene whose room 0 has geometry with these
// markers, recording the reset notices it is given.
class MarkerScene : public HvSceneInterface {
public:
    struct Point {
        const char* name;
        HvVector3 at;
    };
    explicit MarkerScene(const std::vector<Point>& points)
    {
        HvScene::SetCurrent(&scene_);
        HvRoom* room = scene_.CreateRoom();
        room->geometry = &geometry_;
        for (const Point& p : points) {
            HvNamedLocator marker;
            marker.name = p.name;
            marker.position = p.at;
            marker.owner = &geometry_;
            geometry_.locators.Append(marker);
        }
        Publish(this);
    }
    ~MarkerScene() override
    {
        Publish(nullptr);
        scene_.rooms[0]->geometry = nullptr; // the geometry is this fixture's
        HvScene::SetCurrent(nullptr);
    }

    void NotifyRoomReset(uint32_t renderRoom, uint8_t flag) override { resets.push_back({renderRoom, flag}); }

    std::vector<std::pair<uint32_t, uint8_t>> resets;

private:
    HvGeometryNode geometry_;
    HvScene scene_;
};

} // namespace

TEST(HvSimSceneTest, MarkerPointsBecomeCoverAndPathPoints)
{
    MarkerScene markers({{"CoverPt_45_a", {2, 2, 1.5f}},
                         {"CoverDir_a", {2, 5, 1.5f}},     // heading +y
                         {"CoverPt_120_b", {4, 4, 1.5f}},  // clamped to 90 degrees
                         {"CoverDir_b", {6, 4, 0}},        // heading +x
                         {"CoverPt_wide_c", {5, 5, 1.5f}}, // no number: 0
                         {"CoverDir_c", {5, 1, 0}},        // heading −y
                         {"CoverPt_30_d", {6, 6, 1.5f}},   // no direction point: dropped
                         {"CoverPt_30", {6, 2, 1.5f}},     // one "_" only: dropped
                         {"pathpoint12", {3, 6, 2.0f}},
                         {"pathpoint", {30, 30, 2.0f}}, // over no floor
                         {"coverpt_45_a", {1, 1, 1}}}); // names are case-sensitive
    World w;
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 8, 8, 0);
    HvSimRoom* room = w.Load(r);
    ASSERT_NE(room, nullptr);
    HvSimLevel* level = room->GetLevel(0);
    ASSERT_EQ(level->coverPoints.Count(), 3);
    struct Want {
        HvVector3 at;
        float a, b; // edge angles in radians
    };
    const float pi = 3.14159265f;
    const Want want[3] = {{{2, 2, 0}, pi * 0.75f, pi * 0.25f}, {{4, 4, 0}, pi * 0.5f, -pi * 0.5f},
                          {{5, 5, 0}, -pi * 0.5f, -pi * 0.5f}};
    for (int k = 0; k < 3; ++k) {
        const HvCoverPoint* c = level->GetCoverPoint(k);
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(c->position.x, want[k].at.x, 1e-5) << k;
        EXPECT_NEAR(c->position.y, want[k].at.y, 1e-5) << k;
        EXPECT_NEAR(c->position.z, 0.0f, 1e-5) << k; // on the floor under the marker
        EXPECT_FLOAT_EQ(c->reach, 0.0f);
        EXPECT_EQ(c->thirdFlag, 1);
        EXPECT_NEAR(c->directionA.x, std::cos(want[k].a), 1e-5) << k;
        EXPECT_NEAR(c->directionA.y, std::sin(want[k].a), 1e-5) << k;
        EXPECT_NEAR(c->directionB.x, std::cos(want[k].b), 1e-5) << k;
        EXPECT_NEAR(c->directionB.y, std::sin(want[k].b), 1e-5) << k;
    }
    // Cover points are entered into the grid cell at their position.
    int32_t i, j;
    level->grid.CellAt({2, 2, 0}, i, j);
    EXPECT_EQ(level->grid.GetCell(i, j)->coverPoints.Count(), 1);
    ASSERT_EQ(level->pathPoints.Count(), 1);
    EXPECT_NEAR(level->pathPoints[0].position.x, 3.0f, 1e-5);
    EXPECT_NEAR(level->pathPoints[0].position.z, 0.0f, 1e-5);

    // A reset tells the scene interface, with the needs-cache-data flag.
    room->needsCacheData = 0;
    room->ResetContents();
    room->needsCacheData = 1;
    room->ResetContents();
    EXPECT_EQ(markers.resets, (std::vector<std::pair<uint32_t, uint8_t>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(room->levels.Count(), 0);
}

TEST(HvSimSceneTest, RemoveControllerTakesTheFirstEntryOnly)
{
    HvSimRoom room;
    // The list holds pointers it never follows; distinct addresses stand in
    // for the objects.
    char objects[3];
    auto* a = reinterpret_cast<HvSimController*>(&objects[0]);
    auto* b = reinterpret_cast<HvSimController*>(&objects[1]);
    auto* stranger = reinterpret_cast<HvSimController*>(&objects[2]);
    room.controllers.PushBack(a);
    room.controllers.PushBack(b);
    room.controllers.PushBack(a);
    room.RemoveController(stranger);
    EXPECT_EQ(room.controllers.Count(), 3);
    room.RemoveController(a);
    ASSERT_EQ(room.controllers.Count(), 2);
    std::vector<HvSimController*> left;
    for (HvSimController* c : room.controllers) left.push_back(c);
    EXPECT_EQ(left, (std::vector<HvSimController*>{b, a}));
    room.RemoveController(a);
    room.RemoveController(b);
    EXPECT_TRUE(room.controllers.IsEmpty());
    room.RemoveController(a); // nothing left: no effect
    EXPECT_TRUE(room.controllers.IsEmpty());
}

TEST(HvSimSceneTest, GroupsOfSurfaceTypeTenMakeTheSecondList)
{
    // A room whose "wall" group (flagged 0x2: no floors or walls) holds a
    // horizontal square at 0.5 and an upright one; its material code is 10.
    mapwriter::Room r;
    r.name = "0";
    Floor(r.floors, 0, 0, 8, 8, 0);
    Floor(r.walls, 1, 1, 4, 4, 0.5f);
    WallX(r.walls, 6, 1, 3, 0, 2);
    r.wallFlags = 0x2;
    for (int surface : {10, 9, -1}) {
        World w;
        std::istringstream sim(mapwriter::WriteSimulationBlock(r, 8));
        w.models.emplace_back(ReadPolygonModel(sim, r.name.c_str(), 8, 0));
        const uint8_t material[4] = {uint8_t(surface), 0, 0, 0};
        for (HvPolygonGroup* g : w.models.back()->groups)
            if (g && std::strcmp(g->name.CStr(), "wall") == 0 && surface >= 0) g->material = material;
        HvSimRoom* room = w.scene.AddRoom(w.models.back().get(), 0);
        ASSERT_NE(room, nullptr);
        room->UseIndoorPartition();
        room->ComputeBox();
        std::istringstream body(mapwriter::WriteRoomBody(r));
        ASSERT_TRUE(room->ReadMap(body, 3));
        room->BuildContents();
        HvSimLevel* level = room->GetLevel(0);
        float h = 0;
        const HvFloorTriangle* t = nullptr;
        if (surface == 10) {
            EXPECT_EQ(room->store.secondTriangles.Count(), 2); // the upright square is left out
            EXPECT_EQ(level->secondIndices.Count(), 2);
            EXPECT_TRUE(level->GetSecondTriangleHeightAt({2, 2, -5}, h, t)); // whatever the point's height
            EXPECT_FLOAT_EQ(h, 0.5f);
            EXPECT_FALSE(level->GetSecondTriangleHeightAt({6, 6, 0}, h, t));
        } else {
            EXPECT_EQ(room->store.secondTriangles.Count(), 0) << surface;
            EXPECT_FALSE(level->GetSecondTriangleHeightAt({2, 2, -5}, h, t));
        }
        // The floor is unchanged by the second list.
        EXPECT_TRUE(level->GetFloorHeightAt({2, 2, 0.1f}, h, t));
        EXPECT_FLOAT_EQ(h, 0.0f);
    }
}
