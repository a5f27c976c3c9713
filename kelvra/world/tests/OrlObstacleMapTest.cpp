// The tactical map: its messages, the full-screen map, the squad orders and
// routes through the AI's interface, and its registration with the display;
// the tool view's drawing, labels, floor snaps and path queries.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "GoldenImage.h"
#include "MapFileTestSupport.h"
#include "WorldFakeSimulation.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "foundation/HvQuaternion.h"
#include "framework/IOrlDisplayMgr.h"
#include "gdi/Gdi.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/IOrlAIMgr.h"
#include "world/OrlObstacleMap.h"
#include "world/VaskObstacleMap.h"
#include "CorvaneBuildPaths.h"

using namespace mapfiletest;

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
const std::string kGolden = CORVANE_WORLD_GOLDEN_DIR;

// The constructor publishes the fake as the display manager and the destructor withdraws it, so a
// test declares it before its map: the map then finds it when it registers, and is gone before the
// fake is.
struct FakeDisplay : IOrlDisplayMgr {
    int32_t w = 800, h = 600;
    MapDrawFn draw = nullptr;
    void* map = nullptr;
    // The start value of -1 is no position inside the window, so a test can tell that
    // MoveCursorToClient was really called, even for a move to 0, 0.
    int32_t cursorX = -1, cursorY = -1;
    int32_t sizes = 0;
    FakeDisplay() { Publish(this); }
    ~FakeDisplay() { Publish(nullptr); }
    HvGeometryNode* LoadItemModel(const HvFileName&, bool, int32_t) override { return nullptr; }
    void ReleaseItemModel(HvGeometryNode*) override {}
    void RegisterMapCallback(MapDrawFn d, void* m) override { draw = d, map = m; }
    // Only the map that registered last can clear the callback. Another map's call leaves it
    // alone, so a passing check proves that the right pointer came back.
    void UnregisterMapCallback(void* m) override
    {
        if (m == map) draw = nullptr, map = nullptr;
    }
    void SetMapView(uint32_t, const float*) override {}
    // Only the number of calls is kept. The test asks whether the size was handed over, not which
    // size it was.
    void SetMapSize(uint32_t, int32_t, int32_t) override { ++sizes; }
    int32_t GetDisplayWidth() const override { return w; }
    int32_t GetDisplayHeight() const override { return h; }
    void MoveCursorToClient(int32_t x, int32_t y) override { cursorX = x, cursorY = y; }
    HvRoomRenderRecord* FindRoomRenderRecord(uint32_t) override { return nullptr; }
    int32_t GetSectionCount(const HvRoomRenderRecord*) const override { return 0; }
    int32_t GetSubsectionCount(const HvRoomRenderRecord*, int32_t) const override { return 0; }
    void SetSubsectionVariation(HvRoomRenderRecord*, int32_t, int32_t, int32_t) override {}
};

// Stands in for the AI manager while it lives and records what reaches it. Each order is answered
// with true, so a refusal seen by a test comes from the map and not from here.
struct FakeAI : IOrlAIMgr {
    struct Order {
        HvSimController* human;
        HvVector3 point;
        HvSimLevel* level;
    };
    std::vector<Order> orders;
    int32_t clears = 0;
    HvArray<PlanWaypoint> plan{4};
    int32_t searches = 0;
    HvSimLevel* searchedFrom = nullptr;
    FakeAI() { Install(this); }
    ~FakeAI() { Install(nullptr); }
    bool OrderMove(HvSimController* human, const HvVector3& p, HvSimLevel* level) override
    {
        orders.push_back({human, p, level});
        return true;
    }
    bool ClearOrders(HvSimController*) override { return ++clears, true; }
    // The same plan is given for whichever human is asked about, so two drawn humans would both
    // have routes to the same waypoints.
    void CollectPlan(HvSimController*, HvArray<PlanWaypoint>& out) override
    {
        for (const PlanWaypoint& w : plan) out.Append(w);
    }
    // Leaves a trace of the call instead of searching: the start goes into routes[0], the goal
    // into routes[2], and routes[1] stays as it was. The limit is checked on each call, so a
    // caller that passes another one fails its test here.
    bool FindPath(const HvVector3& a, HvSimLevel* from, const HvVector3& b, int32_t limit,
                  HvArray<HvVector3> routes[3]) override
    {
        ++searches;
        searchedFrom = from;
        EXPECT_EQ(limit, 100000);
        routes[0].Append(a);
        routes[2].Append(b);
        return true;
    }
};

// A controller standing at p whose bounds need no shape.
void Place(HvSimController& c, const HvVector3& p)
{
    // The centre is written directly, and both flags are cleared to mark it as current. With a
    // flag still set, the controller could work out its bounds again and lose p.
    c.worldCentre = p;
    c.positionDirty = c.transformDirty = 0;
}

// The caller owns the returned message and must call Release on it, as Send does after the map has
// handled it.
HvGameMessage* Message(uint16_t id, int32_t value)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvLong::Create(value));
    return m;
}

void Send(OrlObstacleMap& map, uint16_t id, int32_t value)
{
    HvGameMessage* m = Message(id, value);
    map.HandleGameMessage(m);
    m->Release();
}

// The sample map built from its files, as the game builds it.
struct SampleScene {
    // Members are destroyed in reverse order, so the loader goes first and the rig, set up before
    // it, goes last. Keep the rig on top.
    LoaderRig rig;
    testsupport::TempHome home{"corvane-orlobstaclemap"};
    OrlMAPLoader loader;
    bool Load()
    {
        const std::string path = kData + "/maps/training.map";
        if (!loader.Load(path.c_str())) return false;
        // The flag is static and would carry over into later tests, so it is on for this one build
        // only. A failed load returns before it is touched.
        HvSimScene::SetBuildBinary(true);
        HvSimScene::Get()->Build(&loader, path.c_str(), 0);
        HvSimScene::SetBuildBinary(false);
        return true;
    }
};

// The room with the widest box: the sample map's yard.
HvSimRoom* Largest(HvSimScene* scene)
{
    // Width here means the extent along x alone; y is not compared. The strict comparison keeps
    // the first of equally wide rooms, and a scene without rooms gives null.
    HvSimRoom* best = nullptr;
    for (HvSimRoom* r : scene->rooms)
        if (!best || r->box.max.x - r->box.min.x > best->box.max.x - best->box.min.x) best = r;
    return best;
}

testsupport::Image ToImage(const Canvas& c)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            // A canvas word holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The
            // word 0xFF0000C8 becomes the bytes 0, 0, 200, 255; the alpha is written as 255
            // whatever the canvas holds.
            const uint32_t w = c.Row(y)[x];
            rgba.insert(rgba.end(), {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), 255});
        }
    return testsupport::Image(uint32_t(c.Width()), uint32_t(c.Height()), std::move(rgba));
}

} // namespace

TEST(OrlObstacleMapTest, CursorMessagesMoveTheCursorAndOrdersWaitForTheFullMap)
{
    FakeAI ai;
    OrlObstacleMap map;
    map.Resize(150, 150);
    // Cursor values are steps, not positions: 5 and then -2 must leave 3. A map that stored the
    // last value would show -2.
    Send(map, OrlObstacleMap::kMsgCursorX, 5);
    Send(map, OrlObstacleMap::kMsgCursorX, -2);
    Send(map, OrlObstacleMap::kMsgCursorY, 4);
    EXPECT_FLOAT_EQ(map.cursorX, 3.0f);
    EXPECT_FLOAT_EQ(map.cursorY, 4.0f);
    EXPECT_FLOAT_EQ(map.targetX, 0.0f) << "the target moves only on the full map";
    HvSimController human(HvString("human"));
    // With an object followed, the small map is the only reason left for the two messages below to
    // be ignored.
    map.followed = &human;
    Send(map, OrlObstacleMap::kMsgOrder, 0);
    Send(map, OrlObstacleMap::kMsgCancel, 0);
    EXPECT_TRUE(ai.orders.empty());
    EXPECT_EQ(ai.clears, 0);
}

TEST(OrlObstacleMapTest, TheFullMapFillsTheDisplayDoesNotTurnAndAimsAtTheCursor)
{
    FakeDisplay display;
    OrlObstacleMap map;
    map.Resize(150, 150);
    HvSimController human(HvString("human"));
    Place(human, {50, 55, 0});
    // Facing along +y: the small map turns with it.
    human.worldRotation = HvQuaternion(HvVector3(0, 0, 1), 1.5707964f);
    map.followed = &human;
    map.Prepare();
    EXPECT_NEAR(map.turn.x, -1.0f, 1e-5f);

    map.EnterFullMap();
    // The cell is the world length of one pixel, so 800 pixels span 15 units and 600 span 11.25.
    EXPECT_NEAR(map.cell, 0.01875f, 1e-7f);
    EXPECT_EQ(map.width, 800);
    EXPECT_EQ(map.screenX, 0);
    EXPECT_FLOAT_EQ(map.cursorX, 400.0f);
    EXPECT_FLOAT_EQ(map.cursorY, 300.0f);
    EXPECT_EQ(display.cursorX, 400);
    EXPECT_EQ(display.cursorY, 300);
    // The target is taken with the view of the frame before: the second
    // frame on the full map aims true.
    map.Prepare();
    map.Prepare();
    EXPECT_NEAR(map.turn.x, 0.0f, 1e-6f) << "the full map keeps the forward axis up";
    EXPECT_NEAR(map.turn.y, 1.0f, 1e-6f);
    EXPECT_NEAR(map.targetX, 50.0f, 1e-3f) << "the cursor in the middle aims at the followed object";
    EXPECT_NEAR(map.targetY, 55.0f, 1e-3f);
    // The cursor goes from 400 to 440. Those 40 pixels are 0.75 units, which puts the target at y
    // = 54.25.
    Send(map, OrlObstacleMap::kMsgCursorX, 40);
    map.Prepare();
    EXPECT_NEAR(map.targetY, 55.0f - 40 * 0.01875f, 1e-3f) << "right on the map is -y";
    // The width is 800, so 900 lies off the map. Were it not refused, the target would move on to
    // 55 - 500 * 0.01875 = 45.625.
    map.cursorX = 900; // outside: the target stays
    map.Prepare();
    EXPECT_NEAR(map.targetY, 55.0f - 40 * 0.01875f, 1e-3f);
    EXPECT_GT(display.sizes, 0) << "Prepare hands the display the map's size";

    map.LeaveFullMap();
    EXPECT_EQ(map.width, 150);
    EXPECT_NEAR(map.cell, 0.1f, 1e-6f);
    EXPECT_EQ(map.screenX, 10);
    EXPECT_EQ(map.screenY, 10);
    EXPECT_EQ(map.fullMap, 0);
}

TEST(OrlObstacleMapTest, FollowingTakesTheObjectOfTheId)
{
    WorldFakeSimulation sim;
    HvSimController human(HvString("human"));
    sim.objects[7] = &human;
    OrlObstacleMap map;
    HvGameMessage* follow = Message(OrlObstacleMap::kMsgFollow, 7);
    // The id is read out before the message is released, since the parameter belongs to the
    // message.
    map.Follow(int32_t(follow->GetParamU32(0)));
    follow->Release();
    EXPECT_EQ(map.followed, &human);
    map.Follow(8);
    EXPECT_EQ(map.followed, nullptr) << "an unknown id follows nothing";
    HvVector3 p, f;
    HvSimLevel* level;
    HvSimRoom* room;
    EXPECT_FALSE(map.GetViewInfo(p, f, level, room));
    // The full map is entered first, because orders are ignored on the small one. The refusals
    // below can then only come from the missing followed object.
    map.EnterFullMap();
    EXPECT_FALSE(map.OrderSquad()) << "no followed object: no order";
    EXPECT_FALSE(map.CancelSquadOrders());
}

TEST(OrlObstacleMapTest, OrdersGoToTheFloorUnderTheTargetOnly)
{
    SampleScene sample;
    ASSERT_TRUE(sample.Load());
    FakeAI ai;
    OrlObstacleMap map;
    map.Resize(150, 150);
    HvSimController human(HvString("human"));
    Place(human, {25, 105, 0});
    map.followed = &human;
    map.EnterFullMap();
    // The target is set by hand and Prepare is not called afterwards, since it would aim the
    // target at the cursor again.
    map.targetX = 25, map.targetY = 105;
    Send(map, OrlObstacleMap::kMsgOrder, 0);
    ASSERT_EQ(ai.orders.size(), 1u);
    EXPECT_EQ(ai.orders[0].human, &human);
    ASSERT_NE(ai.orders[0].level, nullptr);
    float floor = 0.0f;
    const HvFloorTriangle* t = nullptr;
    // The expected height is asked from the level that the order itself names, starting far above
    // it, so the test holds no floor height of its own.
    ASSERT_TRUE(ai.orders[0].level->GetFloorHeightAt({25, 105, 1000000}, floor, t));
    EXPECT_FLOAT_EQ(ai.orders[0].point.z, floor);
    EXPECT_FLOAT_EQ(ai.orders[0].point.x, 25.0f);

    map.targetX = -500, map.targetY = -500;
    Send(map, OrlObstacleMap::kMsgOrder, 0);
    EXPECT_EQ(ai.orders.size(), 1u) << "no level under the target: no order";
    // The target is still off the map here. Cancelling needs a followed object and the full map,
    // but no level under the target.
    Send(map, OrlObstacleMap::kMsgCancel, 0);
    EXPECT_EQ(ai.clears, 1);
}

TEST(OrlObstacleMapTest, SquadHumansAndTheirRoutesAreDrawnOnTheViewersFloor)
{
    SampleScene sample;
    ASSERT_TRUE(sample.Load());
    WorldFakeSimulation sim;
    FakeAI ai;
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* room = scene->rooms[0];
    ASSERT_GT(room->levels.Count(), 0);
    HvSimLevel* floor = room->levels[0];
    // The two levels are given different values, 1 and 2, which is what sets the viewer's floor
    // apart from the other one.
    floor->levelMapValues.Append(1.0f);
    HvSimLevel other;
    other.levelMapValues.Append(2.0f);
    const HvVector3 at = (room->box.min + room->box.max) * 0.5f;

    HvSimController viewer(HvString("viewer")), squad(HvString("squad")), crate(HvString("crate")),
        upstairs(HvString("upstairs"));
    for (HvSimController* c : {&viewer, &squad, &crate, &upstairs}) {
        Place(*c, at);
        c->level = floor;
    }
    Place(squad, at + HvVector3(2, 0, 0));
    upstairs.level = &other;
    // Each object tests one condition: the squad member is a human on the viewer's floor, the
    // crate is in the room but not among the humans, and the third is a human on another level.
    // Only the squad member may be drawn.
    sim.humans = {&viewer, &squad, &upstairs};
    room->controllers.PushBack(&squad);
    room->controllers.PushBack(&crate);
    room->controllers.PushBack(&upstairs);
    // Kind 1 is a move. Of the three waypoints only this one is both a move and on the viewer's
    // floor, so the route is a single line from x + 2 to x + 4.
    ai.plan.Append({1, at + HvVector3(4, 0, 0), floor});
    ai.plan.Append({2, at + HvVector3(0, 3, 0), floor}); // not a move
    ai.plan.Append({1, at + HvVector3(4, 3, 0), &other}); // another floor

    OrlObstacleMap map;
    map.Resize(100, 100);
    map.followed = &viewer;
    map.Prepare();
    // The buffer starts at 0, so a pixel that is not 0 was drawn. The 100 given to DrawObjects is
    // the row length, the same one used in the index r * 100 + c below.
    std::vector<uint16_t> pixels(100 * 100, 0);
    map.DrawObjects(pixels.data(), 100);
    auto pixelAt = [&](const HvVector3& w) {
        int32_t c = 0, r = 0;
        // A lambda that returns a value cannot use ASSERT_TRUE, which returns without one, so a
        // point off the map is reported and the lookup goes on.
        EXPECT_TRUE(map.PixelOf(map.Turn({w.x, w.y}), c, r));
        return pixels[size_t(r) * 100 + size_t(c)];
    };
    {
        // The route starts on the member's plus; its side arms stay.
        int32_t c = 0, r = 0;
        ASSERT_TRUE(map.PixelOf(map.Turn({at.x + 2, at.y}), c, r));
        EXPECT_EQ(pixels[size_t(r) * 100 + size_t(c - 1)], map.colours.followed) << "the squad member";
        EXPECT_EQ(pixels[size_t(r) * 100 + size_t(c + 1)], map.colours.followed);
    }
    EXPECT_EQ(pixelAt(at + HvVector3(4, 0, 0)), map.routeColour) << "its move waypoint";
    // x + 3 lies halfway between the human at x + 2 and the waypoint at x + 4, so it is inked only
    // if the line between them is drawn.
    EXPECT_EQ(pixelAt(at + HvVector3(3, 0, 0)), map.routeColour) << "the line from the human to it";
    EXPECT_EQ(pixelAt(at + HvVector3(0, 3, 0)), 0) << "other kinds are not drawn";
    EXPECT_EQ(pixelAt(at + HvVector3(4, 3, 0)), 0) << "waypoints on another floor are not drawn";
    int32_t drawn = 0;
    for (uint16_t p : pixels) drawn += p != 0;
    // The human drawn (its plus) and its route; the crate and the human
    // upstairs add nothing. Each route is drawn once per human on the floor.
    EXPECT_GT(drawn, 5);
    // The room holds plain pointers to controllers that live on this test's stack. The sample was
    // declared before them and outlives them, so the list is emptied while they still exist.
    room->controllers.Clear();
}

TEST(OrlObstacleMapTest, TheMapRegistersItsDrawingWithTheDisplayWhileItLives)
{
    FakeDisplay display;
    {
        OrlObstacleMap map;
        // The display keeps a void pointer made from the base class. The cast gives the base's
        // address, which need not equal that of the whole object.
        EXPECT_EQ(display.map, static_cast<ObstacleMap*>(&map));
        ASSERT_NE(display.draw, nullptr);
        map.Resize(8, 8);
        std::vector<uint16_t> pixels(64, 0);
        display.draw(display.map, pixels.data(), 8); // no scene: nothing drawn, nothing read
    }
    // The inner scope has ended, so the map's destructor has taken back its registration while the
    // display is still alive.
    EXPECT_EQ(display.draw, nullptr);
}

// ---- the tool view

TEST(VaskObstacleMapTest, TheSampleMapDrawnWithEveryLayerMatchesItsGolden)
{
    SampleScene sample;
    ASSERT_TRUE(sample.Load());
    VaskObstacleMap view(HvSimScene::Get());
    view.FitScene();
    view.SetClientSize(200, 200);
    view.SetZoom(0.3f);
    // The three rooms along the yard's north side and the doors into it.
    view.SetCentre(HvVector3(25, 95, 0));
    MemoryCanvas canvas(200, 200, 0xFF000000u);
    HDC dc = gdi::CreateCanvasDC(canvas);
    view.DrawScene(dc, 0, false, true, true, false, true, true, true, true, true, true);
    EXPECT_EQ(view.deviceContext, dc);
    // DrawScene takes ten flags and remembers fewer. These are not simply its first six: the
    // fourth flag passed is false, yet kept[3] is 1. The array needs an entry for every index
    // below kSwitches.
    const uint8_t kept[] = {0, 1, 1, 1, 1, 1};
    for (int i = 0; i < VaskObstacleMap::kSwitches; ++i) EXPECT_EQ(view.switches[i], kept[i]);
    // The labels go onto the same canvas after the scene, so the one golden image covers both
    // calls.
    view.DrawLabels(dc, true, 0, 2);
    DeleteDC(dc);
    EXPECT_TRUE(testsupport::MatchesGolden(ToImage(canvas), kGolden + "/training_vask.png", 0));
}

TEST(VaskObstacleMapTest, PlainModeFillsAndDrawsWallsOnly)
{
    SampleScene sample;
    ASSERT_TRUE(sample.Load());
    VaskObstacleMap view(HvSimScene::Get());
    view.FitScene();
    view.SetClientSize(100, 100);
    view.SetZoom(1.2f);
    view.SetCentre(view.home);
    MemoryCanvas canvas(100, 100, 0xFF000000u);
    HDC dc = gdi::CreateCanvasDC(canvas);
    // Several layer flags are still true here. That no other colour turns up below shows that
    // plain mode overrides them.
    view.DrawScene(dc, 0, true, false, true, false, false, true, true, true, true, true);
    DeleteDC(dc);
    int32_t floors = 0, walls = 0, other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint32_t p = canvas.At(x, y);
            // Pixels are sorted by exact colour: one for filled floors, one for walls, and
            // anything else but the background counts as another layer. A change to either colour
            // in the view must be made here too.
            if (p == 0xFF000028u) ++floors;
            else if (p == 0xFF0000C8u) ++walls;
            else if (p != 0xFF000000u) ++other;
        }
    EXPECT_GT(floors, 0);
    EXPECT_GT(walls, 0);
    EXPECT_EQ(other, 0) << "plain mode draws no other layer";
}

TEST(VaskObstacleMapTest, FloorSnapsGoThroughTheSimulationManager)
{
    WorldFakeSimulation sim;
    sim.hasFloor = true;
    sim.floorHeight = 2.5f;
    HvSimScene scene;
    VaskObstacleMap view(&scene);
    HvVector3 p(1, 2, 0);
    // The counters in the fake tell which way a snap went. This call makes the first highest drop;
    // the next one, by value, makes the first level drop.
    view.SnapToFloor(p, 0); // no floors: dropped from high above
    EXPECT_EQ(sim.highestDrops, 1);
    EXPECT_FLOAT_EQ(p.z, 2.5f);
    EXPECT_TRUE(view.SnapToFloorValue(p, 0));
    EXPECT_FLOAT_EQ(sim.lastLevelMapValue, 0.0f) << "no floors: the value 0";

    scene.levelMapValues.Append(1.0f);
    scene.levelMapValues.Append(3.0f);
    // Index 1 picks the second value, 3. This is the second level drop, after the one made with
    // value 0 above.
    view.SnapToFloor(p, 1);
    EXPECT_EQ(sim.levelDrops, 2);
    EXPECT_FLOAT_EQ(sim.lastLevelMapValue, 3.0f);
    view.SnapToFloor(p, 2);
    EXPECT_EQ(sim.highestDrops, 2) << "beyond the floors: the highest floor below z = 10000";
    // Unlike SnapToFloor, the call by value has no fallback: index 5 is past the two floors, so it
    // returns false and makes no drop, and the count stays at 2.
    EXPECT_FALSE(view.SnapToFloorValue(p, 5));
    EXPECT_EQ(sim.levelDrops, 2);
}

TEST(VaskObstacleMapTest, PathQueriesNeedALevelUnderBothPoints)
{
    SampleScene sample;
    ASSERT_TRUE(sample.Load());
    FakeAI ai;
    VaskObstacleMap view(HvSimScene::Get());
    const HvSimRoom* first = HvSimScene::Get()->rooms[0];
    const HvSimRoom* last = HvSimScene::Get()->rooms[HvSimScene::Get()->rooms.Count() - 1];
    auto inside = [](const HvSimRoom* r) {
        HvVector3 c = (r->box.min + r->box.max) * 0.5f;
        // The point sits half a unit above the bottom of the box, close over the room's floor,
        // instead of halfway up the room.
        c.z = r->box.min.z + 0.5f;
        return c;
    };
    HvArray<HvVector3> routes[3];
    EXPECT_TRUE(view.FindPath(inside(first), 0, inside(last), 0, routes));
    EXPECT_EQ(ai.searches, 1);
    EXPECT_NE(ai.searchedFrom, nullptr);
    EXPECT_EQ(routes[0].Count(), 1);
    // The start is the same good point as before, so the unchanged search count shows that the
    // goal is checked before the AI is asked.
    EXPECT_FALSE(view.FindPath(inside(first), 0, {-500, -500, 0}, 0, routes));
    EXPECT_EQ(ai.searches, 1) << "no level under the goal: no search";
}

TEST(VaskObstacleMapTest, ObjectNamesOfMarkedObjectsOnTheFloor)
{
    SampleScene sample;
    ASSERT_TRUE(sample.Load());
    HvSimScene* scene = HvSimScene::Get();
    ASSERT_GE(scene->rooms.Count(), 4);
    WorldFakeSimulation sim;
    VaskObstacleMap view(scene);
    view.FitScene();
    view.SetClientSize(200, 200);
    view.SetZoom(0.6f);
    view.SetCentre(HvVector3(45, 60, 0));

    // Created objects: a name, a spot in a room (or none) and the marker answer.
    HvSimRoom* yard = Largest(scene);
    HvSimRoom* hut = scene->FindRoomByName(HvString("3"));
    ASSERT_NE(hut, nullptr);
    auto centreOf = [](const HvSimRoom* r) { return (r->box.min + r->box.max) * 0.5f; };
    const HvString alpha("alpha"), bravo("bravo"), empty, charlie("charlie"), delta("delta");
    struct Object {
        const HvString* name;
        HvVector3 position;
        HvSimRoom* room;
        bool marked;
    } objects[] = {
        {&alpha, centreOf(yard) + HvVector3(-20, -20, 0), yard, true},
        {&bravo, centreOf(yard) + HvVector3(-20, 0, 0), yard, false},  // not marked
        {&empty, centreOf(yard) + HvVector3(0, -20, 0), yard, true},   // no name
        {&charlie, centreOf(yard) + HvVector3(10, 10, 0), nullptr, true}, // in no room
        {&delta, centreOf(hut), hut, true},
    };
    for (const Object& o : objects) {
        IOrlSimulationMgr::ObjectLabel label;
        // The label keeps a pointer to the name, so the strings must stay alive for as long as the
        // labels are drawn. That is why they are named variables.
        label.name = o.name;
        label.position = o.position;
        label.room = o.room;
        label.marked = o.marked;
        sim.labels.Append(label);
    }
    // Pixels other than the background in the text box at an object's point.
    auto inked = [&](const MemoryCanvas& canvas, const Object& o) {
        HvVector2 p;
        view.WorldToScreen(o.position, p);
        int32_t n = 0;
        for (int y = int(std::lround(p.y)); y < int(std::lround(p.y)) + 10; ++y)
            for (int x = int(std::lround(p.x)); x < int(std::lround(p.x)) + 20; ++x)
                if (x >= 0 && y >= 0 && x < canvas.Width() && y < canvas.Height()) n += canvas.At(x, y) != 0xFF000000u;
        return n;
    };
    // Each call draws on a new canvas and draws nothing but names, so any ink found in a box is
    // text from this call.
    auto draw = [&](int32_t floor) {
        auto canvas = std::make_unique<MemoryCanvas>(200, 200, 0xFF000000u);
        HDC dc = gdi::CreateCanvasDC(*canvas);
        view.DrawObjectNames(dc, floor);
        DeleteDC(dc);
        return canvas;
    };

    // No floors: every room is on floor 0.
    {
        auto canvas = draw(0);
        // The entries follow the order of the objects array: only the first and the last are
        // written.
        const bool written[] = {true, false, false, false, true};
        for (size_t k = 0; k < std::size(objects); ++k)
            EXPECT_EQ(inked(*canvas, objects[k]) > 0, written[k]) << "object " << k;
    }
    // With floors the hut's entry must equal the floor's value; the yard has
    // no entries and is on every floor.
    scene->levelMapValues.Append(1.0f);
    // Floor 0 now stands for the value 1 and floor 1 for the value 3. The hut's entry is 3, so its
    // object's name appears on floor 1 only.
    scene->levelMapValues.Append(3.0f);
    HvLevelMapEntry entry;
    entry.value = 3.0f;
    hut->entries.Append(entry);
    for (int32_t floor : {0, 1}) {
        auto canvas = draw(floor);
        EXPECT_GT(inked(*canvas, objects[0]), 0) << "floor " << floor;
        EXPECT_EQ(inked(*canvas, objects[4]) > 0, floor == 1) << "floor " << floor;
    }
    // Without a simulation manager nothing is drawn.
    sim.Publish(nullptr);
    auto canvas = draw(0);
    for (const Object& o : objects) EXPECT_EQ(inked(*canvas, o), 0);
}

TEST(VaskObstacleMapTest, TheSampleMapWithObjectNamesMatchesItsGolden)
{
    SampleScene sample;
    ASSERT_TRUE(sample.Load());
    HvSimScene* scene = HvSimScene::Get();
    WorldFakeSimulation sim;
    VaskObstacleMap view(scene);
    view.FitScene();
    view.SetClientSize(200, 200);
    view.SetZoom(0.6f);
    view.SetCentre(HvVector3(45, 60, 0));
    const HvString rifleman("rifleman"), crate("crate");
    HvSimRoom* yard = Largest(scene);
    // The pairs hold the addresses of the two named strings, which outlive the loop and the
    // drawing; a temporary string would be gone by then.
    for (const auto& [name, at] : {std::pair{&rifleman, HvVector3(20, 20, 0)}, std::pair{&crate, HvVector3(60, 40, 0)}}) {
        IOrlSimulationMgr::ObjectLabel label;
        label.name = name;
        label.position = at;
        label.room = yard;
        label.marked = true;
        sim.labels.Append(label);
    }
    MemoryCanvas canvas(200, 200, 0xFF000000u);
    HDC dc = gdi::CreateCanvasDC(canvas);
    // Only the first flag is set. The names are drawn afterwards and so lie on top of the plain
    // scene.
    view.DrawScene(dc, 0, true, false, false, false, false, false, false, false, false, false);
    view.DrawObjectNames(dc, 0);
    DeleteDC(dc);
    EXPECT_TRUE(testsupport::MatchesGolden(ToImage(canvas), kGolden + "/training_names.png", 0));
}
