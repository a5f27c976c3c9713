// The room sound graph: its costs and searches on rooms built here by hand
// (the cheapest chain, no way, the pair and path limits, the pending
// slots), then on the sample training map's mission: a sound made in one
// room heard in another through the open doorway, the closed door of rooms
// "2" and "3" costing its kind and the cost changing once the door's
// scheduled update is due, and the pane of room "3" breaking.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DynamicPropKit.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileData.h"
#include "foundation/HvModsSystem.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/IHumanSounds.h"
#include "framework/IOrlSoundMgr.h"
#include "sim/human/ISimSound.h"
#include "sim/human/RoomSoundGraph.h"
#include "sim/human/SimSoundServices.h"
#include "sim/human/SoundListenerEnvironment.h"
#include "world/HvRoomGroup.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimGlass.h"
#include "testsupport/TempFolder.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "core/PathMapper.h"
#include "CorvaneBuildPaths.h"

namespace {

using Range = RoomSoundGraph::SoundRange;

// Rooms and openings laid out on the ground: a room is a box 3 high, an
// opening 2.2 high and 1 wide standing at a point of the two rooms' wall.
// No partition: nothing blocks a straight line.
struct HandWorld {
    HvSimRoom* Room(float x0, float y0, float x1, float y1)
    {
        rooms.push_back(std::make_unique<HvSimRoom>());
        HvSimRoom* r = rooms.back().get();
        r->box = HvBoundingBox(HvVector3(x0, y0, 0), HvVector3(x1, y1, 3));
        r->index = list.Append(r);
        return r;
    }
    HvSimPortal* Join(HvSimRoom* a, HvSimRoom* b, const HvVector3& at)
    {
        portals.push_back(std::make_unique<HvSimPortal>());
        HvSimPortal* p = portals.back().get();
        p->roomA = a, p->roomB = b;
        p->referencePoint = at;
        p->corners[0] = HvVector3(at.x - 0.5f, at.y, 0), p->corners[1] = HvVector3(at.x + 0.5f, at.y, 0);
        p->corners[2] = HvVector3(at.x + 0.5f, at.y, 2.2f), p->corners[3] = HvVector3(at.x - 0.5f, at.y, 2.2f);
        a->portals.Append(p);
        b->portals.Append(p);
        bool known = false;
        for (HvSimRoom* n : a->neighbours) known = known || n == b;
        if (!known) {
            a->neighbours.Append(b);
            b->neighbours.Append(a);
        }
        return p;
    }
    std::vector<std::unique_ptr<HvSimRoom>> rooms;
    std::vector<std::unique_ptr<HvSimPortal>> portals;
    HvArray<HvSimRoom*> list{1};
};

std::vector<int32_t> PathOf(RoomSoundGraph& g, int32_t a, int32_t b)
{
    const RoomPairRecord* r = g.GetRecord(a, b);
    return std::vector<int32_t>(r->path, r->path + r->pathLength);
}

TEST(RoomSoundGraphCosts, DistanceAttenuationIsTwentyDecibelsPerDecadeBeyondTheReference)
{
    struct Row {
        float distance, reference;
        int32_t millibels;
    };
    const Row rows[] = {
        {100.0f, 10.0f, 2000}, {20.0f, 2.0f, 2000}, {10.0f, 10.0f, 0},  {5.0f, 10.0f, 0},
        {20.0f, 10.0f, 602},   {0.0f, 0.0f, 0},     {5.0f, 0.0f, 100000}, // no reference: the cap, no overflow
        {NAN, 2.0f, 0},        {1e30f, 1e-30f, 100000},
    };
    for (const Row& r : rows)
        EXPECT_EQ(RoomSoundGraph::DistanceAttenuation(r.distance, r.reference), r.millibels)
            << r.distance << " / " << r.reference;
    // The cached total is kept while L moves by less than 0.01.
    PortalLink l;
    l.distance = 100.0f, l.obstruction = 300, l.kindCost = 50;
    EXPECT_EQ(l.Total(10.0f), 2350);
    l.kindCost = 2400; // not seen until L moves, or the link forgets its total
    EXPECT_EQ(l.Total(10.009f), 2350);
    EXPECT_EQ(l.Total(10.01f), 2300 + 2400 - 1);
    l.Forget();
    EXPECT_EQ(l.Total(10.0f), 4700);
}

class RoomSoundGraphHandTest : public ::testing::Test {
protected:
    // A and D side by side with B between them (the short way) and the long
    // room C north of all three (the long way).
    void SetUp() override
    {
        a = w.Room(0, 0, 10, 10);
        b = w.Room(10, 0, 20, 10);
        d = w.Room(20, 0, 30, 10);
        c = w.Room(0, 10, 30, 60);
        e = w.Room(100, 100, 110, 110); // no way in
        ab = w.Join(a, b, HvVector3(10, 5, 1.1f));
        bd = w.Join(b, d, HvVector3(20, 5, 1.1f));
        ac = w.Join(a, c, HvVector3(5, 10, 1.1f));
        cd = w.Join(c, d, HvVector3(25, 10, 1.1f));
    }
    void TearDown() override
    {
        for (auto& p : w.portals) p->controllers.SetSize(0);
    }
    SimTestEnv env;
    HandWorld w;
    HvSimRoom *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
    HvSimPortal *ab = nullptr, *bd = nullptr, *ac = nullptr, *cd = nullptr;
};

TEST_F(RoomSoundGraphHandTest, TheSearchTakesTheCheapestChainAndItsCostMovesWithTheDoor)
{
    SimDoor door(HvString("bd<door>")); // shut: it has no state, so it is neither open nor moving
    bd->controllers.Append(&door);
    RoomSoundGraph g;
    g.Build(w.list);
    ASSERT_TRUE(g.IsBuilt());
    EXPECT_EQ(g.GetRoomInfo(b->index)->GetKindCost(bd), 2400);
    EXPECT_EQ(g.GetRoomInfo(b->index)->GetKindCost(ac), RoomSoundGraph::kNotInRoomCost);
    EXPECT_TRUE(g.GetRecord(a->index, b->index)->adjacent);
    EXPECT_FALSE(g.GetRecord(a->index, d->index)->adjacent);
    EXPECT_EQ(g.GetRecord(b->index, d->index)->directLink.kindCost, 2400);
    // Shut, the door makes the long way round the cheaper one.
    EXPECT_EQ(PathOf(g, a->index, d->index), (std::vector<int32_t>{a->index, c->index, d->index}));
    EXPECT_EQ(PathOf(g, d->index, a->index), (std::vector<int32_t>{d->index, c->index, a->index}));
    EXPECT_EQ(g.GetRecord(a->index, d->index)->exitPortal, ac);
    EXPECT_EQ(g.GetRecord(d->index, a->index)->exitPortal, cd);
    EXPECT_EQ(g.GetPortalTowards(a, d), ac);
    EXPECT_EQ(g.GetPortalTowards(a, a), nullptr);

    // From the middle of A to the middle of D: 5 + 20 + 5 through C.
    PortalLink link;
    ASSERT_TRUE(g.SearchPointPath(a, HvVector3(5, 5, 1.1f), d, HvVector3(25, 5, 1.1f), Range{1.0f, 100.0f}, link));
    EXPECT_NEAR(link.distance, 30.0f, 1e-4f);
    EXPECT_EQ(link.obstruction, 0);
    EXPECT_EQ(link.kindCost, 0);

    // Opened: due half a second later, then the short way through B.
    env.clock->gameTime = 10.0f;
    g.ScheduleUpdate(&door, true);
    EXPECT_EQ(g.GetPendingUpdate(0).portal, bd);
    EXPECT_EQ(g.GetPendingUpdate(0).isDoor, 1);
    EXPECT_FLOAT_EQ(g.GetPendingUpdate(0).dueTime, 10.5f);
    env.clock->gameTime = 10.4f;
    g.ProcessUpdates();
    EXPECT_EQ(g.GetRoomInfo(b->index)->GetKindCost(bd), 2400);
    env.clock->gameTime = 10.5f;
    g.ProcessUpdates();
    EXPECT_EQ(g.GetPendingUpdate(0).portal, nullptr);
    EXPECT_EQ(g.GetRoomInfo(b->index)->GetKindCost(bd), 50);
    EXPECT_EQ(g.GetRoomInfo(d->index)->GetKindCost(bd), 50);
    EXPECT_EQ(g.GetRecord(b->index, d->index)->directLink.kindCost, 50);
    EXPECT_FALSE(g.GetRecord(a->index, d->index)->computed); // it went through the door's rooms
    EXPECT_EQ(g.GetPortalTowards(a, d), ab);
    EXPECT_EQ(PathOf(g, a->index, d->index), (std::vector<int32_t>{a->index, b->index, d->index}));
    ASSERT_TRUE(g.SearchPointPath(a, HvVector3(5, 5, 1.1f), d, HvVector3(25, 5, 1.1f), Range{1.0f, 100.0f}, link));
    EXPECT_NEAR(link.distance, 20.0f, 1e-4f);
    EXPECT_EQ(link.kindCost, 50);

    // Closing: due after a second. A destroyed door takes its change at
    // once, and stays an opening whatever the change says.
    g.ScheduleUpdate(&door, false);
    EXPECT_FLOAT_EQ(g.GetPendingUpdate(0).dueTime, 11.5f);
    door.destroyed = true;
    g.ScheduleUpdate(&door, false);
    EXPECT_EQ(g.GetPendingUpdate(0).portal, nullptr);
    EXPECT_EQ(g.GetRoomInfo(b->index)->GetKindCost(bd), 50);
    EXPECT_EQ(RoomSoundGraph::ClassifyPortal(bd), 3);
}

TEST_F(RoomSoundGraphHandTest, ARoomWithNoWayInIsNotReachedAndIsHeardAsSilence)
{
    RoomSoundGraph g;
    g.Build(w.list);
    OrlSimController inA{HvString()}, inE{HvString()};
    inA.viewRoom = a;
    inE.viewRoom = e;
    PortalLink link;
    EXPECT_FALSE(g.SearchPointPath(a, HvVector3(5, 5, 1), e, HvVector3(105, 105, 1), Range{}, link));
    EXPECT_EQ(link.distance, 0.0f);
    EXPECT_EQ(link.obstruction, 0);
    EXPECT_EQ(link.kindCost, 10000);
    EXPECT_TRUE(g.GetRecord(a->index, e->index)->computed);
    EXPECT_EQ(g.GetRecord(a->index, e->index)->pathLength, 0);
    EXPECT_EQ(g.GetPortalTowards(a, e), nullptr);
    float loudness = -1.0f;
    ASSERT_TRUE(g.GetLoudness(&inA, HvVector3(5, 5, 1), &inE, HvVector3(105, 105, 1), Range{}, loudness));
    EXPECT_EQ(loudness, 0.0f);
    // Beyond the maximum distance nothing is computed or written.
    loudness = -1.0f;
    EXPECT_FALSE(
        g.GetLoudness(&inA, HvVector3(5, 5, 1), &inE, HvVector3(105, 105, 1), Range{1.0f, 100.0f}, loudness));
    EXPECT_EQ(loudness, -1.0f);
    // Points in no room of the graph are heard as in one room: 141 apart
    // with L 1 costs 2000 x log10(141.4).
    ASSERT_TRUE(g.GetLoudness(nullptr, HvVector3(5, 5, 1), nullptr, HvVector3(105, 105, 1), Range{}, loudness));
    EXPECT_NEAR(loudness, 100.0f - 4301.0f / 85.0f, 1e-3f);
    // A room that is not the graph's is reached by no search.
    HvSimRoom stranger;
    EXPECT_FALSE(g.SearchPointPath(a, HvVector3(), &stranger, HvVector3(), Range{}, link));
    EXPECT_EQ(link.kindCost, 10000);
}

TEST_F(RoomSoundGraphHandTest, LinksMeasureBetweenPortalsAndToPoints)
{
    RoomSoundGraph g;
    g.Build(w.list);
    RoomPortalInfo& ra = *g.GetRoomInfo(a->index);
    ASSERT_EQ(ra.portalCount, 2);
    EXPECT_EQ(ra.portals[0].kind, 5); // 2.2 high, no object
    const PortalLink* l = ra.GetLink(ab, ac);
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->distance, std::sqrt(50.0f), 1e-4f);
    EXPECT_EQ(ra.GetLink(ab, ab)->distance, 0.0f);
    EXPECT_EQ(ra.GetLink(ab, bd), nullptr);
    PortalLink m;
    ra.Measure(ab, HvVector3(4, 5, 1.1f), false, m);
    EXPECT_NEAR(m.distance, 6.0f, 1e-5f);
    ra.Measure(nullptr, HvVector3(), false, m);
    EXPECT_EQ(m.kindCost, 6000);
    EXPECT_EQ(m.distance, 0.0f);
    ra.Measure(bd, HvVector3(), false, m); // not the room's
    EXPECT_EQ(m.kindCost, 6000);
    // A low opening is kind 4.
    ab->corners[2].z = ab->corners[3].z = 1.0f;
    EXPECT_EQ(RoomSoundGraph::ClassifyPortal(ab), 4);
    EXPECT_EQ(RoomSoundGraph::ClassifyPortal(nullptr), -1);
}

TEST_F(RoomSoundGraphHandTest, ThirteenChangesAtOnceKeepTwelve)
{
    // Thirteen openings from A into B, each with an object standing in it;
    // a pair keeps only eight of them as shared portals.
    std::vector<std::unique_ptr<OrlSimController>> things;
    std::vector<HvSimPortal*> openings;
    for (int i = 0; i < 13; ++i) {
        openings.push_back(w.Join(a, b, HvVector3(10, 0.5f + 0.7f * i, 1.1f)));
        things.push_back(std::make_unique<OrlSimController>(HvString()));
        openings.back()->controllers.Append(things.back().get());
    }
    RoomSoundGraph g;
    g.Build(w.list);
    EXPECT_EQ(g.GetRecord(a->index, b->index)->sharedPortalCount, 8);
    EXPECT_EQ(g.GetRecord(b->index, a->index)->sharedPortalCount, 8);
    env.clock->gameTime = 3.0f;
    for (auto& t : things) g.ScheduleUpdate(t.get(), true);
    g.ScheduleUpdate(things[4].get(), false); // again: the same slot
    for (int i = 0; i < RoomSoundGraph::kPendingSlots; ++i) {
        EXPECT_EQ(g.GetPendingUpdate(i).object, things[size_t(i)].get()) << i;
        EXPECT_EQ(g.GetPendingUpdate(i).isDoor, 0);
        EXPECT_FLOAT_EQ(g.GetPendingUpdate(i).dueTime, 4.5f); // not a door: 1.5 s
    }
    EXPECT_EQ(g.GetPendingUpdate(4).open, 0);
    // An object that stands in no portal is not scheduled.
    OrlSimController elsewhere{HvString()};
    env.clock->gameTime = 4.5f;
    g.ProcessUpdates();
    g.ScheduleUpdate(&elsewhere, true);
    for (int i = 0; i < RoomSoundGraph::kPendingSlots; ++i) EXPECT_EQ(g.GetPendingUpdate(i).portal, nullptr) << i;
    for (HvSimPortal* p : openings) p->controllers.SetSize(0);
}

TEST_F(RoomSoundGraphHandTest, AWayNeverHoldsMoreThanTwentySixRooms)
{
    HandWorld row;
    std::vector<HvSimRoom*> r;
    for (int i = 0; i < 30; ++i) r.push_back(row.Room(10.0f * i, 0, 10.0f * i + 10, 10));
    for (int i = 1; i < 30; ++i) row.Join(r[size_t(i - 1)], r[size_t(i)], HvVector3(10.0f * i, 5, 1.1f));
    RoomSoundGraph g;
    g.Build(row.list);
    ASSERT_TRUE(g.IsBuilt());
    EXPECT_EQ(g.GetRecord(0, 25)->pathLength, 26);
    EXPECT_EQ(g.GetRecord(25, 0)->path[0], 25);
    EXPECT_EQ(g.GetRecord(25, 0)->path[25], 0);
    EXPECT_EQ(g.GetRecord(0, 26)->pathLength, 0); // 27 rooms: no way
    EXPECT_TRUE(g.GetRecord(0, 26)->computed);
    EXPECT_EQ(g.GetRecord(4, 29)->pathLength, 26);
    EXPECT_EQ(g.GetRecord(3, 29)->pathLength, 0);
    EXPECT_EQ(g.GetPortalTowards(r[0], r[29]), nullptr);
}

TEST(RoomSoundGraphBuild, OnlyOneToNinetyNineRoomsAtTheirOwnPlacesGetAGraph)
{
    for (int n : {0, 1, 99, 100}) {
        HandWorld w;
        for (int i = 0; i < n; ++i) w.Room(10.0f * i, 0, 10.0f * i + 10, 10);
        RoomSoundGraph g;
        g.Build(w.list);
        EXPECT_EQ(g.IsBuilt(), n >= 1 && n <= 99) << n;
        EXPECT_EQ(g.GetRoomCount(), n >= 1 && n <= 99 ? n : 0) << n;
    }
    HandWorld w;
    w.Room(0, 0, 1, 1)->index = 3; // not at its place
    RoomSoundGraph g;
    g.Build(w.list);
    EXPECT_FALSE(g.IsBuilt());
    g.Build(static_cast<HvSimScene*>(nullptr));
    EXPECT_FALSE(g.IsBuilt());
    EXPECT_EQ(g.GetRecord(0, 0), nullptr);
    EXPECT_EQ(g.GetRoomInfo(0), nullptr);
}

// ---- the sample mission

class CountingSounds : public IHumanSounds {
public:
    void PlayAt(const char*, const HvVector3&, int32_t) override {}
    bool IsPlaying(void*) override { return false; }
    void Play(void*, const char*, int32_t, float, const HvVector3&) override {}
    void SetLooping(void*, bool) override {}
    void RefreshRoomAcoustics() override { ++refreshes; }
    int refreshes = 0;
};

class RoomSoundGraphMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        states->SetState(0x06000000);
        data = OrlDataMgr::GetInstance();
        HvFileData::DestroyGlobal();
        core::SetGameFolder(CORVANE_SAMPLE_DATA_DIR);
        HvFileData::CreateGlobal();
        sim = OrlSimulationMgr::GetInstance();
        ASSERT_EQ(sim->Initialize(), 0);
        sim->InitMission(false);
        env.clock->frameTime = 0.1f;
        sim->SetCommandLineTOE(HvString("mission\\training.toe"));
        HvGameMessage* m = HvGameMessage::Create(116);
        m->AddParam(HvStr::Create(HvString("mission\\yard.mis")));
        env.router->PostAndRelease(m);
        ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
        door = dynamic_cast<SimDoor*>(sim->FindControllerByName(HvString("3_door01<door>")));
        pane = dynamic_cast<SimGlass*>(sim->FindControllerByName(HvString("3_pane01<glass>")));
        ASSERT_TRUE(door && pane);
        HvSimScene* scene = HvSimScene::Get();
        for (HvSimPortal* p : scene->portals) {
            if (!p) continue;
            if (p->corners[0].x == 20.0f && p->corners[1].x == 20.0f) doorway = p;
            if (p->corners[0].x == 10.0f && p->corners[1].x == 10.0f) opening = p;
            if (p->corners[0].y == 100.0f && p->corners[0].x == 4.0f) yardDoor = p;
            if (p->corners[0].y == 100.0f && p->corners[0].x == 24.0f) window = p;
        }
        ASSERT_TRUE(doorway && opening && window && yardDoor);
        for (const char* n : {"0", "1", "2", "3"}) rooms.push_back(scene->FindRoomByName(HvString(n)));
        for (HvSimRoom* r : rooms) ASSERT_NE(r, nullptr);
        awareness = sim->GetAwareness();
        ASSERT_NE(awareness, nullptr);
        IHumanSounds::Install(&sounds);
        env.clock->gameTime = 10.0f;
    }
    void TearDown() override
    {
        IHumanSounds::Install(nullptr);
        for (auto& h : soldiers) sim->UnregisterController(h.get());
        soldiers.clear();
        sim->Release();
        data->Release();
        states->Release();
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    void Request(bool open)
    {
        HvGameMessage* m = HvGameMessage::Create(SimDoor::kMsgOpenRequest);
        m->AddParam(HvLong::Create(door->GetObjectId()));
        m->AddParam(HvLong::Create(7));
        m->AddParam(HvBool::Create(open));
        env.router->PostAndRelease(m);
    }
    // Awareness updates every 0.1 s for the given time; the door runs too.
    void Pass(float seconds)
    {
        for (int i = 0; i < int(std::lround(seconds / 0.1f)); ++i) {
            env.clock->gameTime += 0.1f;
            door->Run();
            awareness->Update();
        }
    }
    float Loudness(const HvVector3& from, const HvVector3& to, const Range& range = Range{2.0f, 400.0f})
    {
        float loudness = -1.0f;
        EXPECT_TRUE(awareness->GetPropagation().GetLoudness(nullptr, from, nullptr, to, range, loudness));
        return loudness;
    }
    SimHuman* Soldier(float x, float y, int32_t side, HvSimRoom* room)
    {
        soldiers.push_back(std::make_unique<SimHuman>(HvString(("h" + std::to_string(soldiers.size())).c_str())));
        SimHuman* h = soldiers.back().get();
        h->SetObjectId(int32_t(soldiers.size()) + 500);
        h->index = side;
        h->viewRoom = room;
        h->currentState.position = HvVector3(x, y, 1.0f);
        h->worldCentre = HvVector3(x, y, 1.0f);
        h->aimPoint = h->eyePoint = HvVector3(x, y, 1.1f);
        sim->RegisterController(h);
        return h;
    }

    testsupport::TempHome home{"corvane-roomsoundgraph"};
    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    dynkit::Services services;
    CountingSounds sounds;
    HvGameStateMgr* states = nullptr;
    OrlDataMgr* data = nullptr;
    OrlSimulationMgr* sim = nullptr;
    AwarenessMgr* awareness = nullptr;
    SimDoor* door = nullptr;
    SimGlass* pane = nullptr;
    HvSimPortal *doorway = nullptr, *opening = nullptr, *window = nullptr, *yardDoor = nullptr;
    std::vector<HvSimRoom*> rooms; // "0", the yard "1", "2", "3"
    std::vector<std::unique_ptr<SimHuman>> soldiers;
};

TEST_F(RoomSoundGraphMapTest, TheGraphHoldsTheMapsPortalsByKind)
{
    RoomSoundGraph& g = awareness->GetPropagation();
    ASSERT_TRUE(g.IsBuilt());
    EXPECT_EQ(g.GetRoomCount(), 4);
    RoomPortalInfo& r3 = *g.GetRoomInfo(rooms[3]->index);
    EXPECT_EQ(r3.GetKindCost(doorway), 2400); // the door stands shut
    EXPECT_EQ(r3.GetKindCost(window), 800);   // the pane is whole
    EXPECT_EQ(g.GetRoomInfo(rooms[0]->index)->GetKindCost(opening), 0);
    const RoomPairRecord& r23 = *g.GetRecord(rooms[2]->index, rooms[3]->index);
    EXPECT_TRUE(r23.adjacent);
    ASSERT_EQ(r23.sharedPortalCount, 1);
    EXPECT_EQ(r23.sharedPortals[0], doorway);
    // Room "0" to room "3": with the door shut, out into the yard and in
    // through the window; to room "2" through the opening.
    EXPECT_EQ(PathOf(g, rooms[0]->index, rooms[3]->index),
              (std::vector<int32_t>{rooms[0]->index, rooms[1]->index, rooms[3]->index}));
    EXPECT_EQ(g.GetPortalTowards(rooms[0], rooms[3]), yardDoor);
    EXPECT_EQ(g.GetPortalTowards(rooms[0], rooms[2]), opening);
    EXPECT_EQ(g.GetPortalTowards(rooms[3], rooms[0]), window);
    // From the window to a point in the yard under the platform the line
    // runs into the platform's face; to the open yard it is clear. Measured
    // from the portal, the link has no kind cost.
    RoomPortalInfo& yard = *g.GetRoomInfo(rooms[1]->index);
    PortalLink m;
    yard.Measure(window, HvVector3(80, 10, 1), true, m);
    EXPECT_EQ(m.obstruction, 300);
    EXPECT_EQ(m.kindCost, 0);
    yard.Measure(window, HvVector3(50, 50, 1), true, m);
    EXPECT_EQ(m.obstruction, 0);
    r3.Measure(window, HvVector3(25, 105, 1.35f), false, m);
    EXPECT_NEAR(m.distance, 5.0f, 1e-4f);
    EXPECT_EQ(m.obstruction, 0);
    EXPECT_EQ(m.kindCost, 800);
}

TEST_F(RoomSoundGraphMapTest, ASoundIsHeardInTheNextRoomThroughTheOpenDoorway)
{
    // At the openings' middle height, so that the way is straight.
    const HvVector3 in0(5, 105, 1.1f), in2(15, 105, 1.1f);
    // 10 apart with L 2: 1397 millibels of distance, none for the opening.
    EXPECT_NEAR(Loudness(in0, in2), 100.0f - 1397.0f / 85.0f, 1e-3f);

    SimHuman* source = Soldier(5, 105, 0, rooms[0]);
    SimHuman* listener = Soldier(15, 105, 1, rooms[2]);
    SimHuman* mate = Soldier(15, 105.5f, 0, rooms[2]);
    SimHuman* far = Soldier(50, 10, 1, rooms[1]);
    awareness->Update(); // the lists
    const float before = listener->alertLevel;
    float heard = -1.0f;
    awareness->GetPropagation().HearSound(
        source, Range{2.0f, 60.0f}, *source->GetAimPoint(),
        [](void* out, OrlSimController*, float loudness) { *static_cast<float*>(out) = loudness; }, &heard);
    EXPECT_NEAR(heard, 100.0f - 1397.0f / 85.0f, 1e-3f);
    EXPECT_GT(listener->alertLevel, before);

    // The awareness manager spreads a sound by its name in the sound table:
    // a name the table does not hold, or none, reaches no one.
    awareness->EmitSound(HvString("no_such_sound.wav"), source);
    awareness->EmitSound(HvString(), source);
    for (SimHuman* h : {listener, mate, far}) {
        ASSERT_NE(awareness->GetList(h), nullptr);
        EXPECT_EQ(awareness->GetList(h)->transient, nullptr);
    }
}

// A gunshot named in the sample's sound table reaches the other side's
// soldier in the next room through the doorway, and not the shooter's mate.
TEST_F(RoomSoundGraphMapTest, AGunshotByNameReachesTheOtherSideInTheNextRoom)
{
    // The data manager reads its sound table from a game folder's "data":
    // one holding the sample's effects table.
    testsupport::TempFolder game{"corvane-roomsoundgraph-game"};
    const std::filesystem::path sound = std::filesystem::path(game.path) / "data" / "sound";
    std::filesystem::create_directories(sound);
    std::filesystem::copy_file(std::string(CORVANE_SAMPLE_DATA_DIR) + "/sound/effects.xml", sound / "effects.xml");
    HvFileData::DestroyGlobal();
    core::SetGameFolder(game.path);
    HvFileData::CreateGlobal();
    CreateModsSystem(nullptr); // the data manager finds its files through it
    GetModsSystem()->ScanMods();
    data->LoadSoundVolumes();
    DestroyModsSystem();
    HvFileData::DestroyGlobal();
    core::SetGameFolder(CORVANE_SAMPLE_DATA_DIR);
    HvFileData::CreateGlobal();
    ASSERT_GT(data->GetSoundVolume(HvString("m16_single.wav")).fileName.Length(), 0) << LogCapture::Text();
    SimHuman* source = Soldier(5, 105, 0, rooms[0]);
    SimHuman* listener = Soldier(15, 105, 1, rooms[2]);
    SimHuman* mate = Soldier(15, 105.5f, 0, rooms[2]);
    awareness->Update(); // the lists
    awareness->EmitSound(HvString("m16_single.wav"), source);
    ASSERT_NE(awareness->GetList(listener), nullptr);
    EXPECT_NE(awareness->GetList(listener)->transient, nullptr) << "heard through the doorway";
    ASSERT_NE(awareness->GetList(mate), nullptr);
    EXPECT_EQ(awareness->GetList(mate)->transient, nullptr) << "his own side's shot";
}

TEST_F(RoomSoundGraphMapTest, TheDoorsKindCostsFollowItOnceItsUpdateIsDue)
{
    const HvVector3 in2(15, 105, 1.1f), in3(25, 105, 1.1f);
    Pass(0.1f); // the graph is built with the door shut
    const float shut = Loudness(in2, in3);
    EXPECT_NEAR(shut, 100.0f - (2400.0f + 1397.0f) / 85.0f, 1e-3f);
    const float shutFactor = awareness->GetPropagation().GetAttenuationFactor(nullptr, in2, nullptr, in3);

    Request(true); // the door moves at once; the graph follows after 0.5 s
    EXPECT_EQ(awareness->GetPropagation().GetPendingUpdate(0).object, door);
    Pass(0.4f);
    EXPECT_FLOAT_EQ(Loudness(in2, in3), shut);
    EXPECT_EQ(sounds.refreshes, 0);
    Pass(0.2f);
    const float open = Loudness(in2, in3);
    EXPECT_NEAR(open - shut, (2400.0f - 50.0f) / 85.0f, 1e-3f);
    EXPECT_EQ(sounds.refreshes, 1);
    EXPECT_GT(awareness->GetPropagation().GetAttenuationFactor(nullptr, in2, nullptr, in3), shutFactor);

    Pass(2.0f); // fully open
    Request(false); // closing: after 1.0 s
    Pass(0.9f);
    EXPECT_FLOAT_EQ(Loudness(in2, in3), open);
    Pass(0.2f);
    EXPECT_NEAR(Loudness(in2, in3), shut, 1e-3f);
    // With the door shut, room "0" reaches room "3" more cheaply through the
    // yard and the window (800 and 30 m) than through the door (2400 and
    // 20 m).
    RoomSoundGraph& g = awareness->GetPropagation();
    const int32_t r0 = rooms[0]->index, r1 = rooms[1]->index, r3 = rooms[3]->index;
    EXPECT_NEAR(Loudness(HvVector3(5, 105, 1.1f), in3),
                100.0f - (800.0f + 2000.0f * std::log10(30.0f / 2.0f)) / 85.0f, 0.05f);
    EXPECT_EQ(PathOf(g, r0, r3), (std::vector<int32_t>{r0, r1, r3}));
}

TEST_F(RoomSoundGraphMapTest, ABrokenPaneLetsSoundThroughAfterOneAndAHalfSeconds)
{
    RoomSoundGraph& g = awareness->GetPropagation();
    awareness->NotifyPortalOpened(pane); // before the lists are built: nothing
    EXPECT_EQ(g.GetPendingUpdate(0).portal, nullptr);
    Pass(0.1f);
    pane->ApplyHitResult(0, 0x03, HvVector3(25, 100, 1.3f), HvVector3(), HvVector3(0, 1, 0));
    awareness->NotifyPortalOpened(pane);
    EXPECT_EQ(g.GetPendingUpdate(0).portal, window);
    Pass(1.3f);
    EXPECT_EQ(g.GetRoomInfo(rooms[3]->index)->GetKindCost(window), 800);
    Pass(0.3f);
    EXPECT_EQ(g.GetRoomInfo(rooms[3]->index)->GetKindCost(window), 25);
    EXPECT_EQ(g.GetRoomInfo(rooms[1]->index)->GetKindCost(window), 25);
}

TEST_F(RoomSoundGraphMapTest, HearingBetweenRoomsIsScaledByTheAttenuationFactor)
{
    RoomSoundGraph& g = awareness->GetPropagation();
    // One room: unattenuated within the reference distance; beyond 20 apart
    // nothing passes.
    EXPECT_FLOAT_EQ(g.GetAttenuationFactor(nullptr, HvVector3(22, 102, 1), nullptr, HvVector3(23, 102, 1)), 1.0f);
    EXPECT_EQ(g.GetAttenuationFactor(nullptr, HvVector3(21, 101, 1), nullptr, HvVector3(21, 126, 1)), 0.0f);
    // A soldier running in room "2" beside the shut door (heard 6.0 away in
    // one room) and a listener of the other side just behind it in room
    // "3": the door's 2400 millibels leave 10^-0.706 of the range.
    SimHuman* runner = Soldier(19.5f, 105, 1, rooms[2]);
    runner->currentState.actionFlags = 0x1 | 0x10;
    SimHuman* behind = Soldier(20.5f, 105, 0, rooms[3]);
    behind->streamValueA = 2; // the listener's alert factor 1.0
    const float shut = std::pow(10.0f, -(2400.0f / 85.0f) * 0.025f);
    EXPECT_NEAR(g.GetAttenuationFactor(runner, *runner->GetWorldPosition(), behind, *behind->GetWorldPosition()),
                shut, 1e-4f);
    EXPECT_TRUE(awareness->CanHear(behind, runner, 6.0f * shut - 0.01f));
    EXPECT_FALSE(awareness->CanHear(behind, runner, 6.0f * shut + 0.01f));
    Pass(0.1f);
    Request(true);
    Pass(0.6f);
    EXPECT_TRUE(awareness->CanHear(behind, runner, 5.0f)); // 50 millibels: 0.97 of the range
    EXPECT_FALSE(awareness->CanHear(behind, runner, 6.0f));
}

} // namespace

// ---- the occlusion of playing sounds, the listener's surroundings, roofs ----

namespace {

// A playing sound as the simulation sees it, recording the answers.
struct FakeSound : ISimSound {
    Params p;
    bool muted = false;
    float gain = -1.0f, second = -1.0f;
    int refreshes = 0;
    Params GetOcclusionParams() const override { return p; }
    void SetOcclusionRoom(uint32_t room) override { p.room = room; }
    void SetMuted(bool m) override { muted = m; }
    void SetVolume(float g, float s) override
    {
        gain = g;
        second = s;
    }
    void RefreshVolume() override { ++refreshes; }
};

// A, B, C and D in a row along x, each 10 wide: A|B a shut door, B|C and
// C|D whole windows; O outdoors beside A.
class SoundOcclusionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = w.Room(0, 0, 10, 10);
        b = w.Room(10, 0, 20, 10);
        c = w.Room(20, 0, 30, 10);
        d = w.Room(30, 0, 40, 10);
        o = w.Room(-50, 0, 0, 10);
        o->UseOutdoorPartition();
        for (size_t i = 0; i < w.rooms.size(); ++i) w.rooms[i]->id = uint16_t(i + 1);
        ab = w.Join(a, b, HvVector3(10, 5, 1.1f));
        bc = w.Join(b, c, HvVector3(20, 5, 1.1f));
        cd = w.Join(c, d, HvVector3(30, 5, 1.1f));
        w.Join(o, a, HvVector3(0, 5, 1.1f));
        ab->controllers.Append(&door);
        bc->controllers.Append(&pane1);
        cd->controllers.Append(&pane2);
        for (HvSimRoom* r : w.list) scene.rooms.Append(r);
        g.Build(&scene);
        ASSERT_TRUE(g.IsBuilt());
        listener.valid = true;
        listener.playerId = 77;
        listener.point = HvVector3(35, 5, 1.1f);
        listener.room = d;
    }
    void TearDown() override
    {
        for (auto& p : w.portals) p->controllers.SetSize(0);
        scene.rooms.SetSize(0);
        scene.roomGroups.SetSize(0);
    }
    FakeSound Sound(HvVector3 at, uint32_t room, float reference, float maximum = 1000.0f)
    {
        FakeSound s;
        s.p.position = at;
        s.p.room = room;
        s.p.reference = reference;
        s.p.maximum = maximum;
        return s;
    }
    SimTestEnv env;
    HandWorld w;
    HvSimScene scene;
    RoomSoundGraph g;
    SimDoor door{HvString("ab<door>")};
    SimGlass pane1{HvString("bc<glass>")}, pane2{HvString("cd<glass>")};
    RoomSoundGraph::Listener listener;
    HvSimRoom *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *o = nullptr;
    HvSimPortal *ab = nullptr, *bc = nullptr, *cd = nullptr;
};

struct OcclusionCase {
    const char* what;
    HvVector3 at;
    int room;           // index of w.rooms, or -1: in no room, -2: a number that names none
    float reference, maximum;
    bool muted;
    float gain;
};

TEST_F(SoundOcclusionTest, GainsFollowTheExcessCostOfTheWay)
{
    const OcclusionCase cases[] = {
        // Same room, 2 apart: nothing in the way.
        {"beside the listener", {37, 5, 1.1f}, 3, 1.0f, 1000.0f, false, 1.0f},
        // A shut door and two whole windows on a straight way: 2400 + 800 + 800.
        {"three portals away", {5, 5, 1.1f}, 0, 10.0f, 1000.0f, false, 0.1f},
        // The same with a reference of 0.01: the total passes 8000.
        {"three portals and far", {5, 5, 1.1f}, 0, 0.01f, 1000.0f, false, 0.0f},
        {"beyond its maximum", {5, 5, 1.1f}, 0, 10.0f, 29.9f, true, -1.0f},
        // In no room, heard indoors: a kind cost of at least 1200.
        {"in no room", {36, 5, 1.1f}, -1, 1.0f, 1000.0f, false, std::pow(10.0f, -0.3f)},
        {"a room number of none", {36, 5, 1.1f}, -2, 1.0f, 1000.0f, false, std::pow(10.0f, -0.3f)},
        // Named in C but within 3 of the listener and inside D's box: D's.
        {"three units from the listener", {33, 5, 1.1f}, 2, 1.0f, 1000.0f, false, 1.0f},
    };
    for (const OcclusionCase& k : cases) {
        const uint32_t room = k.room == -1   ? ISimSound::kNoRoom
                              : k.room == -2 ? 500u
                                             : uint32_t(w.rooms[size_t(k.room)]->id);
        FakeSound s = Sound(k.at, room, k.reference, k.maximum);
        g.UpdateSoundOcclusion(s, false, listener, nullptr);
        EXPECT_EQ(s.muted, k.muted) << k.what;
        if (!k.muted) {
            EXPECT_NEAR(s.gain, k.gain, 1e-5f) << k.what;
            EXPECT_EQ(s.second, 0.0f) << k.what;
        }
    }
}

TEST_F(SoundOcclusionTest, AnExcessBelowOneDecibelKeepsTheWholeGain)
{
    listener.point = HvVector3(25, 5, 1.1f);
    listener.room = c;
    // Straight through the B|C window's middle: no extra way, only its kind.
    FakeSound whole = Sound({15, 5, 1.1f}, b->id, 1.0f);
    g.UpdateSoundOcclusion(whole, false, listener, nullptr);
    EXPECT_NEAR(whole.gain, std::pow(10.0f, -8 * 0.025f), 1e-5f) << "a whole window: 800";
    pane1.destroyed = true;
    g.Build(&scene);
    FakeSound broken = Sound({15, 5, 1.1f}, b->id, 1.0f);
    g.UpdateSoundOcclusion(broken, false, listener, nullptr);
    EXPECT_FALSE(broken.muted);
    EXPECT_EQ(broken.gain, 1.0f) << "a broken window: 25, below a decibel";
    pane1.destroyed = false;
}

TEST_F(SoundOcclusionTest, TheListenerDecidesWhoHearsWhole)
{
    // The player's own sound is whole, even beyond its maximum.
    FakeSound own = Sound({5, 5, 1.1f}, a->id, 10.0f, 1.0f);
    own.p.emitter = 77;
    g.UpdateSoundOcclusion(own, false, listener, nullptr);
    EXPECT_FALSE(own.muted);
    EXPECT_FLOAT_EQ(own.gain, 1.0f);
    // At the camera it is occluded like any other.
    RoomSoundGraph::Listener camera = listener;
    camera.camera = true;
    own.p.maximum = 1000.0f;
    g.UpdateSoundOcclusion(own, false, camera, nullptr);
    EXPECT_NEAR(own.gain, 0.1f, 1e-5f);
    // A camera in no room mutes every sound; so does no listener.
    camera.room = nullptr;
    FakeSound s = Sound({36, 5, 1.1f}, d->id, 1.0f);
    g.UpdateSoundOcclusion(s, false, camera, nullptr);
    EXPECT_TRUE(s.muted);
    s.muted = false;
    g.UpdateSoundOcclusion(s, false, RoomSoundGraph::Listener{}, nullptr);
    EXPECT_TRUE(s.muted);
    // Outdoors: the outdoor pass hears whole; a sound in no room is
    // obstructed by at most 400.
    RoomSoundGraph::Listener outside = listener;
    outside.room = o;
    outside.point = HvVector3(-10, 5, 1.1f);
    FakeSound far = Sound({5, 5, 1.1f}, a->id, 10.0f);
    g.UpdateSoundOcclusion(far, true, outside, nullptr);
    EXPECT_FLOAT_EQ(far.gain, 1.0f);
    FakeSound loose = Sound({-12, 5, 1.1f}, ISimSound::kNoRoom, 1.0f);
    g.UpdateSoundOcclusion(loose, false, outside, nullptr);
    EXPECT_FLOAT_EQ(loose.gain, 1.0f);
    // A sound whose room is not looked up yet keeps what it finds: no room.
    FakeSound unknown = Sound({-500, 5, 1.1f}, ISimSound::kRoomUnknown, 1.0f);
    g.UpdateSoundOcclusion(unknown, false, listener, nullptr);
    EXPECT_EQ(unknown.p.room, ISimSound::kNoRoom);
}

TEST_F(SoundOcclusionTest, ASoundKeepsItsWayUntilAPortalChanges)
{
    RoomSoundGraph::SoundWay way;
    FakeSound s = Sound({5, 5, 1.1f}, a->id, 10.0f);
    const uint32_t before = g.GetSearchCount();
    g.UpdateSoundOcclusion(s, false, listener, &way);
    EXPECT_EQ(g.GetSearchCount(), before + 1);
    EXPECT_EQ(way.count, 4);
    for (int i = 0; i < 10; ++i) {
        listener.point.y = 5.0f + 0.1f * float(i); // the listener moves about its room
        g.UpdateSoundOcclusion(s, false, listener, &way);
    }
    EXPECT_EQ(g.GetSearchCount(), before + 1) << "the kept way, no search";
    EXPECT_NEAR(s.gain, std::pow(10.0f, -40 * 0.025f), 0.02f);
    // The door opens: once due, the way is searched again and costs 50.
    env.clock->gameTime = 1.0f;
    door.open = true;
    g.ScheduleUpdate(&door, true);
    env.clock->gameTime = 2.0f;
    g.ProcessUpdates();
    listener.point.y = 5.0f;
    g.UpdateSoundOcclusion(s, false, listener, &way);
    EXPECT_EQ(g.GetSearchCount(), before + 2);
    EXPECT_NEAR(s.gain, std::pow(10.0f, -16 * 0.025f), 1e-5f); // 50 + 800 + 800
}

TEST_F(SoundOcclusionTest, TheServicesTestWaitingSoundsAndNeverOneThatWent)
{
    SimSoundServices services;
    services.SetGraph(&g);
    FakeSound kept = Sound({5, 5, 1.1f}, a->id, 10.0f), gone = Sound({5, 5, 1.1f}, a->id, 10.0f);
    services.Request(kept, false);
    services.Request(gone, false);
    services.Request(kept, true); // asked again: one request
    EXPECT_EQ(services.GetPendingCount(), 2u);
    services.Forget(gone);
    services.Process();
    EXPECT_EQ(kept.refreshes, 1);
    EXPECT_EQ(gone.refreshes, 0);
    EXPECT_EQ(services.GetPendingCount(), 0u);
    // Without a local player every sound is muted.
    EXPECT_TRUE(kept.muted);
}

class ListenerEnvironmentTest : public SoundOcclusionTest {
protected:
    void SetUp() override
    {
        SoundOcclusionTest::SetUp();
        HvSimScene::SetGlobal(&scene);
        scene.levelMapValues.Append(0.0f);
        scene.levelMapValues.Append(3.0f);
        group.members.Append(b);
        group.members.Append(c);
        group.lowerRooms.Append(b);
        group.upperRooms.Append(c);
        scene.roomGroups.Append(&group);
        // Lists 0 and 1 on the ground floor, list 2 above.
        group.exits[0].Append(ab); // a shut door into A
        group.exits[1].Append(bc); // a whole window, B to C
        group.exits[2].Append(cd);
        b->entries.Append(HvLevelMapEntry{0.0f});
        c->entries.Append(HvLevelMapEntry{0.0f});
        c->entries.Append(HvLevelMapEntry{3.0f});
        pane1.destroyed = true; // B|C broken: open
        inB.valid = true;
        inB.point = HvVector3(15, 5, 1);
        inB.room = b;
    }
    void TearDown() override
    {
        HvSimScene::SetGlobal(nullptr);
        for (HvSimRoom* r : {b, c}) r->entries.SetSize(0);
        SoundOcclusionTest::TearDown();
    }
    HvRoomGroup group;
    RoomSoundGraph::Listener inB;
};

TEST_F(ListenerEnvironmentTest, TheCameraHasNoSurroundings)
{
    SoundListenerEnvironment out;
    out.openFirst = 9;
    RoomSoundGraph::Listener camera = inB;
    camera.camera = true;
    EXPECT_FALSE(g.FillListenerEnvironment(camera, out));
    EXPECT_EQ(out.openFirst, 9) << "nothing filled";
}

TEST_F(ListenerEnvironmentTest, TheFirstStoreyExaminesListsZeroAndOne)
{
    group.roofCode = 13;
    SoundListenerEnvironment out;
    ASSERT_TRUE(g.FillListenerEnvironment(inB, out));
    EXPECT_EQ(out.position, inB.point);
    EXPECT_EQ(out.outdoors, 0);
    EXPECT_EQ(out.firstList, 1);
    EXPECT_EQ(out.secondList, 0);
    EXPECT_EQ(out.severalLevels, 0);
    EXPECT_EQ(out.openFirst, 0) << "the shut door";
    EXPECT_EQ(out.openSecond, 1) << "the broken window";
    EXPECT_EQ(out.portalsToRoom, 1);
    EXPECT_FLOAT_EQ(out.nearestOpen, 25.01f); // (20, 5, 1.1) from (15, 5, 1)
    EXPECT_EQ(out.outdoorNeighbour, 0);
    EXPECT_EQ(out.roofCode, 13);
}

TEST_F(ListenerEnvironmentTest, AnUpperStoreyExaminesListTwo)
{
    RoomSoundGraph::Listener up = inB;
    up.room = c;
    up.point = HvVector3(25, 5, 4);
    SoundListenerEnvironment out;
    ASSERT_TRUE(g.FillListenerEnvironment(up, out));
    EXPECT_EQ(out.firstList, 0);
    EXPECT_EQ(out.secondList, 1);
    EXPECT_EQ(out.severalLevels, 1);
    EXPECT_EQ(out.openFirst, 0);
    EXPECT_EQ(out.openSecond, 0) << "C|D's pane is whole";
    EXPECT_EQ(out.portalsToRoom, 1);
    EXPECT_EQ(out.nearestOpen, FLT_MAX);
}

TEST_F(ListenerEnvironmentTest, AGroupOfKindOneExaminesBothListsAsOne)
{
    group.kind = 1;
    group.roofCode = 13;
    RoomSoundGraph::Listener up = inB;
    up.room = c;
    up.point = HvVector3(25, 5, 4);
    SoundListenerEnvironment out;
    ASSERT_TRUE(g.FillListenerEnvironment(up, out));
    EXPECT_EQ(out.firstList, 1);
    EXPECT_EQ(out.secondList, 1);
    EXPECT_EQ(out.severalLevels, 0);
    EXPECT_EQ(out.openSecond, 1);
    EXPECT_EQ(out.portalsToRoom, 1) << "list 1's window touches C";
    EXPECT_EQ(out.roofCode, 0) << "not read for this kind";
    // A room of no group: only the position and the outdoors flag.
    RoomSoundGraph::Listener inD = inB;
    inD.room = d;
    EXPECT_FALSE(g.FillListenerEnvironment(inD, out));
}

struct RoofSink : OrlSilentSoundMgr {
    std::vector<std::pair<HvVector3, uint32_t>> points;
    void AddRainMaterialSurface(const HvVector3& p, uint32_t m) override { points.push_back({p, m}); }
};

bool FakeRoof(HvSimRoom& room, const HvVector3& from, float reach, HvVector3& hit, const uint8_t*& material)
{
    static const uint8_t metal[] = {4}, mud[] = {21};
    EXPECT_FLOAT_EQ(reach, 20.0f);
    if (room.index == 1) return false; // B: open sky
    hit = from + HvVector3(0, 0, 2.5f);
    material = room.index == 2 ? metal : mud;
    return true;
}

TEST_F(ListenerEnvironmentTest, TheRoofScanCodesEveryGroupAndGivesTheRainItsPoints)
{
    RoofSink sink;
    IOrlSoundMgr::Publish(&sink);
    RoomSoundGraph::SetRoofRay(&FakeRoof);
    HvRoomGroup sky, tin, mud;
    sky.lowerRooms.Append(b);
    tin.lowerRooms.Append(a);
    tin.upperRooms.Append(c); // the upper list's first room is scanned
    mud.lowerRooms.Append(d);
    scene.roomGroups.SetSize(0);
    for (HvRoomGroup* x : {&sky, &tin, &mud}) scene.roomGroups.Append(x);
    g.Build(&scene);
    RoomSoundGraph::SetRoofRay(nullptr);
    IOrlSoundMgr::Publish(nullptr);
    EXPECT_EQ(sky.roofCode, 3);
    EXPECT_EQ(tin.roofCode, 4);
    EXPECT_EQ(mud.roofCode, 21);
    ASSERT_EQ(sink.points.size(), 2u) << "code 21 gives no point";
    EXPECT_EQ(sink.points[0].first, HvVector3(15, 5, 4.5f)); // B's centre raised by 3
    EXPECT_EQ(sink.points[0].second, 3u);
    EXPECT_EQ(sink.points[1].first, HvVector3(25, 5, 1.5f + 2.5f + 2.0f)); // the hit raised by 2
    EXPECT_EQ(sink.points[1].second, 4u);
}

} // namespace
