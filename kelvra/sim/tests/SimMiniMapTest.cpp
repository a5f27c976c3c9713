// The mini-map on the sample map: wall and passage segments of the player's
// floor clipped to the map rectangle, stair markers, zones and the planned
// route, soldier markers and threat sectors turned with the player's facing,
// the zoom and zone messages, the full line buffer and the stream form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SampleMapSim.h"
#include "CorvaneBuildPaths.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameStateMgr.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimMiniMap.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"

namespace {

SimHuman* g_player = nullptr;
bool g_nearby = false;
bool g_planShown = true;
bool g_missionSelected = false;
int32_t g_scriptValue = 0;

class SimMiniMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        data = OrlDataMgr::GetInstance();
        sim = OrlSimulationMgr::GetInstance();
        ASSERT_EQ(sim->Initialize(), 0);
        sim->InitMission(false);
        ASSERT_NO_FATAL_FAILURE(LoadSampleMap());
        scene = HvSimScene::Get();
        yard = scene->FindRoomByName(HvString("1"));
        ASSERT_NE(yard, nullptr);
        // The sample map numbers no floors: the ground and the buildings'
        // floors are floor 0, the yard's upper level floor 3.
        for (HvSimRoom* room : scene->rooms) {
            for (HvSimLevel* level : room->levels) {
                level->levelMapValues.SetSize(0);
                level->levelMapValues.Append(level->name == "upper" ? 3.0f : 0.0f);
            }
        }
        map = sim->GetMiniMap();
        ASSERT_NE(map, nullptr);
        SimMiniMap::Hooks hooks;
        hooks.playerHuman = [] { return static_cast<OrlSimController*>(g_player); };
        hooks.showsNearbyEnemies = [] { return g_nearby; };
        hooks.planShownOnMap = [] { return g_planShown; };
        hooks.missionSelected = [] { return g_missionSelected; };
        hooks.scriptValue = [](int32_t) { return g_scriptValue; };
        hooks.scriptText = [](int32_t id) { return HvWString(("objective " + std::to_string(id)).c_str()); };
        hooks.mapRectangle = [](float& top, float& left, float& right, float& bottom) {
            top = 0.1f;
            left = 0.6f;
            right = 0.9f;
            bottom = 0.5f;
        };
        hooks.screenSize = [](uint16_t& w, uint16_t& h) {
            w = 800;
            h = 600;
        };
        SimMiniMap::SetHooks(hooks);
        g_nearby = false;
        g_planShown = true;
        g_missionSelected = false;
        g_scriptValue = 0;
        // The map centres on the camera's own position (a free camera mode).
        sim->GetCamera()->mode = SimCamera::kCinema;
    }
    void TearDown() override
    {
        SimMiniMap::SetHooks({});
        g_player = nullptr;
        for (auto& h : soldiers) {
            h->SetRoom(nullptr);
            sim->UnregisterController(h.get());
        }
        soldiers.clear();
        sim->Release();
        data->Release();
        states->Release();
    }
    SimHuman* Soldier(float x, float y, int32_t side, float fx = 1.0f, float fy = 0.0f)
    {
        soldiers.push_back(
            std::make_unique<SimHuman>(HvString(std::string("m").append(std::to_string(soldiers.size())).c_str())));
        SimHuman* h = soldiers.back().get();
        h->SetObjectId(int32_t(soldiers.size()) + 100);
        h->index = side;
        HvVector3 floor(x, y, 50.0f);
        EXPECT_TRUE(sim->DropToHighestFloor(floor)) << x << ", " << y;
        h->currentState.position = HvVector3(x, y, floor.z + 1.0f);
        h->worldCentre = HvVector3(x, y, floor.z + 1.0f);
        h->currentState.facing = HvVector3(fx, fy, 0.0f);
        h->collisionRadius = 0.35f;
        h->SetRoom(yard);
        h->level = scene->FindLevelAtPoint(HvVector3(x, y, floor.z + 0.1f));
        EXPECT_NE(h->level, nullptr) << x << ", " << y;
        sim->RegisterController(h);
        return h;
    }
    void Player(float x, float y, float fx, float fy)
    {
        g_player = Soldier(x, y, 0, fx, fy);
        sim->GetCamera()->position = HvVector3(x, y, 1.0f);
    }
    // Segments of a colour.
    int Segments(int32_t colour) const
    {
        int n = 0;
        for (int32_t i = 0; i < map->lineVertexCount; i += 2) n += map->lineColours[i] == colour ? 1 : 0;
        return n;
    }
    static HvGameMessage* Message(uint16_t id) { return HvGameMessage::Create(id); }
    void Post(HvGameMessage* m) { env.router->PostAndRelease(m); }
    SetupFile& MissionSetup() { return data->GetCurrentMission()->GetSetup(); }
    // A plan of points along the yard's x axis at y, in the setup's form
    // (height second), as a mission file holds them.
    void Plan(std::vector<float> xs, float y, int objectiveAt = -1)
    {
        MissionSetup().defaultPlans.SetSize(0);
        SetupFileDefaultPlanEntry plan;
        for (size_t i = 0; i < xs.size(); ++i) {
            SetupDefaultPlanPoint p;
            p.position[0] = xs[i];
            p.position[1] = 0.0f;
            p.position[2] = y;
            if (int(i) == objectiveAt) {
                p.associatedObjective = "take the hut";
                p.scriptId = 9;
            }
            plan.points.PushBack(p);
        }
        MissionSetup().defaultPlans.Append(plan);
    }

    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    HvGameStateMgr* states = nullptr;
    OrlDataMgr* data = nullptr;
    OrlSimulationMgr* sim = nullptr;
    HvSimScene* scene = nullptr;
    HvSimRoom* yard = nullptr;
    SimMiniMap* map = nullptr;
    std::vector<std::unique_ptr<SimHuman>> soldiers;
};

TEST_F(SimMiniMapTest, TheZoomStepsStopAtTheirLimits)
{
    struct Case {
        uint16_t id;
        bool flag;
        int times;
        float expected;
    } cases[] = {
        {SimMiniMap::kMsgZoomIn, false, 3, 0.2f * (2.0f / 3) * (2.0f / 3) * (2.0f / 3)},
        {SimMiniMap::kMsgZoomIn, false, 4, 0.2f * (2.0f / 3) * (2.0f / 3) * (2.0f / 3)},
        {SimMiniMap::kMsgZoomOut, false, 4, 1.0125f},
        {SimMiniMap::kMsgZoomOut, false, 5, 1.0125f},
        {SimMiniMap::kMsgZoomIn, true, 2, 0.2f},
        {SimMiniMap::kMsgZoomOut, true, 2, 0.2f},
    };
    for (const Case& c : cases) {
        Post(Message(SimMiniMap::kMsgReset));
        for (int i = 0; i < c.times; ++i) {
            HvGameMessage* m = Message(c.id);
            m->AddParam(HvBool::Create(c.flag));
            Post(m);
        }
        EXPECT_NEAR(map->scale, c.expected, 1e-5f) << c.id << " x" << c.times;
    }
}

TEST_F(SimMiniMapTest, WallsAndPassagesOfThePlayersFloorAreClippedToTheRectangle)
{
    Player(20, 20, 1, 0);
    map->Update();
    EXPECT_GT(Segments(SimMiniMap::kWallColour), 0);
    EXPECT_EQ(map->lineVertexCount % 2, 0);
    for (int32_t i = 0; i < map->lineVertexCount; ++i) {
        const HvVector3& v = map->lineVertices[i];
        EXPECT_GE(v.x, 0.6f - 1e-5f);
        EXPECT_LE(v.x, 0.9f + 1e-5f);
        EXPECT_GE(v.y, 0.1f - 1e-5f);
        EXPECT_LE(v.y, 0.5f + 1e-5f);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(map->lineColours[i], map->lineColours[i & ~1]); // both ends alike
    }
    // Zooming out shows more of the map; the walls do not change colour.
    const int near = map->lineVertexCount;
    for (int i = 0; i < 4; ++i) {
        HvGameMessage* m = Message(SimMiniMap::kMsgZoomOut);
        m->AddParam(HvBool::Create(false));
        Post(m);
    }
    map->Update();
    EXPECT_GE(map->lineVertexCount, near);
    EXPECT_EQ(map->droppedLinesPeak, 0);
}

TEST_F(SimMiniMapTest, StairMarkersPointUpTheMap)
{
    // A passage level named as a staircase: every passage line gets a
    // triangle whose apex lies (sqrt 5 - 1) x 0.6 beyond its midpoint.
    Player(20, 20, 0, 1); // facing +y: world +y is up the screen
    HvSimLevel* level = g_player->level;
    ASSERT_NE(level, nullptr);
    HvTransitionLine* line = nullptr;
    for (HvTransitionLine* t : level->transitionLines) {
        if (t) line = t;
    }
    ASSERT_NE(line, nullptr) << "the yard's floor has passages";
    level->name = "stairs_up";
    map->Update();
    const int stairs = Segments(SimMiniMap::kStairColour);
    EXPECT_GT(stairs, 0);
    EXPECT_EQ(stairs % 3, 0);
    // Find the marker of the chosen line: its apex, screen x at the midpoint.
    const float mx = (line->endA.x + line->endB.x) * 0.5f, my = (line->endA.y + line->endB.y) * 0.5f;
    const float cx = 0.75f, cy = 0.3f;
    // heading = pi: sx = dx * scaleX, sy = -dy * scaleY.
    const float ax = cx + (mx - 20.0f) * map->screenScaleX;
    const float ay = cy - (my + (std::sqrt(5.0f) - 1.0f) * 0.6f - 20.0f) * map->screenScaleY;
    bool found = false;
    for (int32_t i = 0; i < map->lineVertexCount; i += 2) {
        if (map->lineColours[i] != SimMiniMap::kStairColour) continue;
        const HvVector3& v = map->lineVertices[i];
        if (std::fabs(v.x - ax) < 1e-4f && std::fabs(v.y - ay) < 1e-4f) found = true;
    }
    if (ax >= 0.6f && ax <= 0.9f && ay >= 0.1f && ay <= 0.5f) {
        EXPECT_TRUE(found);
    }
}

TEST_F(SimMiniMapTest, MarkersTurnWithThePlayerAndShowOnlyKnownEnemies)
{
    Player(20, 20, 0, 1);                 // facing +y
    SimHuman* mate = Soldier(20, 25, 0);  // ahead
    SimHuman* enemy = Soldier(25, 20, 1); // to the right
    SimHuman* deadEnemy = Soldier(15, 20, 1);
    deadEnemy->currentState.deathTime = 1.0f;
    (void)enemy;
    map->Update();
    // The player, the teammate and the disabled enemy; the living enemy is
    // known to nobody of the player's side.
    ASSERT_EQ(map->markerCount, 3);
    EXPECT_EQ(map->markerKinds[0], SimMiniMap::kFocus);
    EXPECT_NEAR(map->markerPositions[0].x, 0.75f, 1e-5f);
    EXPECT_NEAR(map->markerPositions[0].y, 0.3f, 1e-5f);
    EXPECT_EQ(map->markerKinds[1], SimMiniMap::kTeammate);
    EXPECT_NEAR(map->markerPositions[1].x, 0.75f, 1e-5f);
    EXPECT_LT(map->markerPositions[1].y, 0.3f); // ahead is up
    EXPECT_EQ(map->markerKinds[2], SimMiniMap::kEnemy + SimMiniMap::kDisabled);
    EXPECT_LT(map->markerPositions[2].x, 0.75f); // world -x is left when facing +y
    EXPECT_NEAR(map->markerRadius, 0.35f * map->screenScaleX, 1e-7f);

    g_nearby = true; // within 20 units the enemy shows
    map->Update();
    ASSERT_EQ(map->markerCount, 4);
    EXPECT_EQ(map->markerKinds[2], SimMiniMap::kEnemy);
    EXPECT_GT(map->markerPositions[2].x, 0.75f);

    // A soldier whose model is hidden is left off the map, whoever he is.
    mate->modelObject = new HvNode(); // the soldier owns it
    ASSERT_NE(mate->GetModelObject(), nullptr);
    mate->GetModelObject()->SetHidden(true);
    map->Update();
    ASSERT_EQ(map->markerCount, 3);
    EXPECT_EQ(map->markerKinds[1], SimMiniMap::kEnemy);
    mate->GetModelObject()->SetHidden(false);
    map->Update();
    EXPECT_EQ(map->markerCount, 4);
}

TEST_F(SimMiniMapTest, ThreatSectorsFollowTheHeading)
{
    Player(20, 20, 0, 1);
    Soldier(20, 30, 1); // ahead
    map->Update();
    std::vector<int> set;
    for (int i = 0; i < 16; ++i)
        if (map->threatSectors[i]) set.push_back(i);
    EXPECT_EQ(set, std::vector<int>{0});

    g_player->currentState.facing = HvVector3(0, -1, 0); // turn about: now behind
    map->Update();
    set.clear();
    for (int i = 0; i < 16; ++i)
        if (map->threatSectors[i]) set.push_back(i);
    EXPECT_EQ(set, std::vector<int>{8});
}

TEST_F(SimMiniMapTest, TheRouteStopsAtAPendingObjectiveAndWaypointsAdvance)
{
    Player(20, 20, 1, 0);
    Plan({20.5f, 21.0f, 30.0f, 35.0f, 40.0f}, 20.0f, 3);
    map->Update();
    // Within 2 units of the first two points: both passed in one update.
    EXPECT_EQ(map->currentWaypoint, 2);
    EXPECT_TRUE(map->caption == u"objective 9");
    // Centre to 30, 30 to 35 (the pending objective), then its square.
    EXPECT_EQ(Segments(SimMiniMap::kRouteColour), 2 + 4);

    // Standing on the objective does not pass it while it is pending.
    sim->GetCamera()->position = HvVector3(35, 20, 1);
    map->Update();
    EXPECT_EQ(map->currentWaypoint, 2);
    g_scriptValue = 1; // done: the caption goes, the walk passes it
    map->Update();
    EXPECT_EQ(map->currentWaypoint, 4);
    EXPECT_EQ(map->caption.Length(), 0u);

    g_planShown = false;
    map->Update();
    EXPECT_EQ(Segments(SimMiniMap::kRouteColour), 0);
}

TEST_F(SimMiniMapTest, SelectingAWaypointTakesTheNearestOnTheFloor)
{
    Player(20, 20, 1, 0);
    Plan({10.0f, 24.0f, 40.0f}, 20.0f);
    // The camera's new target, a soldier the object manager made.
    sim->RegisterClasses();
    SimTestEnv::Create(57, 500);
    auto* other = dynamic_cast<SimHuman*>(env.objects->GetGameObject(500));
    ASSERT_NE(other, nullptr);
    other->worldCentre = HvVector3(38, 20, g_player->worldCentre.z);
    other->level = g_player->level;
    HvGameMessage* m = Message(SimMiniMap::kMsgSelectWaypoint);
    m->AddParam(HvLong::Create(500));
    Post(m);
    EXPECT_EQ(map->currentWaypoint, 2);
    EXPECT_EQ(map->focusHuman, static_cast<OrlSimController*>(other));

    // An unknown object changes nothing.
    m = Message(SimMiniMap::kMsgSelectWaypoint);
    m->AddParam(HvLong::Create(4242));
    Post(m);
    EXPECT_EQ(map->currentWaypoint, 2);
    EXPECT_EQ(map->focusHuman, static_cast<OrlSimController*>(other));
}

TEST_F(SimMiniMapTest, ZonesDrawByHighlightOrAsTheExtraction)
{
    Player(20, 20, 1, 0);
    SetupFileZoneEntry zone;
    zone.vaskId = 31;
    // Setup form, height second.
    zone.corner0[0] = 16;
    zone.corner0[2] = 16;
    zone.corner1[0] = 24;
    zone.corner1[2] = 24;
    zone.extraction = 1;
    MissionSetup().zones.Append(zone);
    map->Update();
    EXPECT_EQ(Segments(SimMiniMap::kZoneColour), 4);

    g_missionSelected = true;
    map->Update();
    EXPECT_EQ(Segments(SimMiniMap::kZoneColour), 0); // no highlight yet
    auto show = [&](uint32_t id, uint32_t value) {
        HvGameMessage* s = Message(SimMiniMap::kMsgShowZone);
        s->AddParam(HvULong::Create(id));
        s->AddParam(HvBool::Create(true));
        s->AddParam(HvULong::Create(value));
        Post(s);
    };
    show(31, 0);
    map->Update();
    EXPECT_EQ(Segments(SimMiniMap::kZoneColour), 4);
    show(31, 2);
    show(31, 0); // a later 0 keeps the value
    show(77, 1); // no such zone: skipped
    map->Update();
    EXPECT_EQ(Segments(SimMiniMap::kHighlightBase + 2), 4);
    ASSERT_EQ(map->zoneHighlights.size(), 2u);
    HvGameMessage* hide = Message(SimMiniMap::kMsgHideZone);
    hide->AddParam(HvULong::Create(31));
    Post(hide);
    map->Update();
    EXPECT_EQ(Segments(SimMiniMap::kHighlightBase + 2), 0);
    EXPECT_EQ(map->zoneHighlights.size(), 1u);
}

TEST_F(SimMiniMapTest, AFullLineBufferCountsWhatItRefuses)
{
    Player(20, 20, 1, 0);
    map->Update();
    const int32_t walls = map->lineVertexCount;
    // Long segments through the centre: each is kept until the buffer is full.
    for (int i = 0; i < 2600; ++i) map->AddLine(10, 20, 30, 20, 4, false);
    EXPECT_EQ(map->lineVertexCount, 5000);
    EXPECT_EQ(map->droppedLines, 2600 - (5000 - walls) / 2);
    map->AddLine(20, 20, 20.1f, 20, 4, false); // short: dropped, not counted
    map->AddLine(20, 20, 20.1f, 20, 4, true);
    const int32_t refused = map->droppedLines;
    map->Update();
    EXPECT_EQ(map->droppedLinesPeak, refused);
    EXPECT_EQ(map->droppedLines, 0);
    map->Update();
    EXPECT_EQ(map->droppedLinesPeak, refused); // the peak stays
}

TEST_F(SimMiniMapTest, ShortAndTinySegmentsAreDroppedUnlessForced)
{
    Player(20, 20, 1, 0);
    map->lineVertexCount = 0;
    map->AddLine(20, 20, 20.5f, 20, 4, false); // 0.25 squared units
    EXPECT_EQ(map->lineVertexCount, 0);
    map->AddLine(20, 20, 20.5f, 20, 4, true);
    EXPECT_EQ(map->lineVertexCount, 2);
    map->AddLine(20, 20, 20.0001f, 20, 4, true); // below a pixel
    EXPECT_EQ(map->lineVertexCount, 2);
    map->AddLine(500, 500, 600, 500, 4, false); // wholly outside
    EXPECT_EQ(map->lineVertexCount, 2);
}

TEST_F(SimMiniMapTest, TheStreamKeepsThePlanPositionScaleAndHighlights)
{
    Plan({10.0f, 24.0f, 40.0f}, 20.0f);
    map->currentWaypoint = 1;
    map->scale = 0.45f;
    map->zoneHighlights = {{3, 0}, {9, 4}};
    std::stringstream out;
    map->Write(out);
    EXPECT_EQ(out.str().size(), 4u + 4u + 4u + 16u);

    Post(Message(SimMiniMap::kMsgReset));
    EXPECT_EQ(map->currentWaypoint, -1);
    map->Read(out);
    ASSERT_FALSE(out.fail());
    EXPECT_EQ(map->currentWaypoint, 1);
    EXPECT_FLOAT_EQ(map->scale, 0.45f);
    ASSERT_EQ(map->zoneHighlights.size(), 2u);
    EXPECT_EQ(map->zoneHighlights[1].zoneId, 9u);
    EXPECT_EQ(map->zoneHighlights[1].value, 4u);

    // None is written as the point count, and read back as none.
    map->currentWaypoint = -1;
    std::stringstream none;
    map->Write(none);
    int32_t index = 0;
    ReadLE(none, index);
    EXPECT_EQ(index, 3);
    none.seekg(0);
    map->currentWaypoint = 0;
    map->Read(none);
    EXPECT_EQ(map->currentWaypoint, -1);
}

TEST_F(SimMiniMapTest, ADamagedStreamChangesNothing)
{
    map->scale = 0.3f;
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto le = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const float s = 0.5f;
    const std::string scale(reinterpret_cast<const char*>(&s), 4);
    const Case cases[] = {
        {"short header", le(0) + scale},
        {"count past the end", le(0) + scale + le(1000000) + le(1) + le(2)},
        {"negative count", le(0) + scale + le(-1)},
        {"short pair", le(0) + scale + le(1) + le(1)},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        map->Read(in);
        EXPECT_TRUE(in.fail()) << c.what;
        EXPECT_FLOAT_EQ(map->scale, 0.3f) << c.what;
        EXPECT_TRUE(map->zoneHighlights.empty()) << c.what;
    }
}

TEST_F(SimMiniMapTest, DebugSegmentsAreKeptUpTo32AndDrawnOnce)
{
    Player(20, 20, 1, 0);
    for (int i = 0; i < 40; ++i) map->AddDebugSegment(HvVector3(15, 20, 1), HvVector3(25, 20, 1));
    EXPECT_EQ(map->debugSegmentCount, 64);
    SimHuman::debugMode8086 = true;
    map->Update();
    SimHuman::debugMode8086 = false;
    EXPECT_EQ(Segments(SimMiniMap::kDebugColour), 32);
    EXPECT_EQ(map->debugSegmentCount, 0);
}

TEST_F(SimMiniMapTest, WithoutAPlayerNothingIsDrawn)
{
    map->Update();
    EXPECT_EQ(map->lineVertexCount, 0);
    EXPECT_EQ(map->markerCount, 0);
}

} // namespace

namespace {

TEST_F(SimMiniMapTest, HandlersGoWithTheMapEvenAfterFlag0x20)
{
    auto* second = new SimMiniMap(sim);
    states->SetFlags(0x20, true);
    delete second; // its records must not outlive it
    states->SetFlags(0x20, false);
    HvGameMessage* m = Message(SimMiniMap::kMsgZoomIn);
    m->AddParam(HvBool::Create(false));
    Post(m);
    EXPECT_NEAR(map->scale, 0.2f * 2.0f / 3.0f, 1e-6f);

    // With the flag set a new map registers nothing.
    states->SetFlags(0x20, true);
    SimMiniMap third(sim);
    states->SetFlags(0x20, false);
    m = Message(SimMiniMap::kMsgZoomOut);
    m->AddParam(HvBool::Create(false));
    Post(m);
    EXPECT_FLOAT_EQ(third.scale, 0.2f);
}

} // namespace
