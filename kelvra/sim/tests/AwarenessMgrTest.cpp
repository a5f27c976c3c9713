// The awareness manager on the sample map: soldiers see each other across
// the yard and through the doorway of room "0", hear one another behind
// their backs, keep and lose contacts over the six sighting slots, share
// with disabled teammates, and stream their lists.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SampleMapSim.h"
#include "CorvaneBuildPaths.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

using Contact = AwarenessContact;

class AwarenessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
        ASSERT_NO_FATAL_FAILURE(LoadSampleMap());
        scene = HvSimScene::Get();
        room0 = scene->FindRoomByName(HvString("0"));
        yard = scene->FindRoomByName(HvString("1"));
        ASSERT_NE(room0, nullptr);
        ASSERT_NE(yard, nullptr);
        awareness = sim->GetAwareness();
        ASSERT_NE(awareness, nullptr);
        SetSightRange(100.0f);
        env.clock->gameTime = 10.0f;
    }
    void TearDown() override
    {
        AwarenessMgr::SetHooks({});
        for (auto& h : soldiers) sim->UnregisterController(h.get());
        soldiers.clear();
        sim->Release();
        states->Release();
    }
    void SetSightRange(float range)
    {
        HvGameMessage* m = HvGameMessage::Create(113);
        m->AddParam(HvFloat::Create(range));
        sim->HandleWeatherValue(m);
        m->Release();
    }
    // A soldier of the side standing at feet, facing along x, in the room.
    // Without a skeleton every bone sits at the body's origin, so the sense
    // points are the origin: it stands at chest height, the eyes above it.
    SimHuman* Soldier(float x, float y, int32_t side, HvSimRoom* room, float facingX = 1.0f)
    {
        soldiers.push_back(
            std::make_unique<SimHuman>(HvString(std::string("s").append(std::to_string(soldiers.size())).c_str())));
        SimHuman* h = soldiers.back().get();
        h->SetObjectId(int32_t(soldiers.size()) + 100);
        h->index = side;
        h->viewRoom = room;
        h->scale0 = 0.5f;
        Move(*h, x, y);
        h->currentState.facing = HvVector3(facingX, 0.0f, 0.0f);
        sim->RegisterController(h);
        return h;
    }
    static void Move(SimHuman& h, float x, float y)
    {
        h.currentState.position = HvVector3(x, y, 1.0f);
        h.worldCentre = HvVector3(x, y, 1.0f);
        h.aimPoint = h.eyePoint = HvVector3(x, y, 1.6f);
    }
    // n updates, the clock moving on by dt before each.
    void Run(int n, float dt = 0.05f)
    {
        for (int i = 0; i < n; ++i) {
            env.clock->gameTime += dt;
            awareness->Update();
        }
    }
    uint32_t StateOf(SimHuman* observer, SimHuman* target) const
    {
        const Contact* c = awareness->FindContact(observer, target->GetObjectId());
        return c ? c->State() : 99u;
    }
    static void Kill(SimHuman& h) { h.currentState.deathTime = 1.0f; }

    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    HvSimScene* scene = nullptr;
    HvSimRoom* room0 = nullptr;
    HvSimRoom* yard = nullptr;
    AwarenessMgr* awareness = nullptr;
    std::vector<std::unique_ptr<SimHuman>> soldiers;
};

TEST_F(AwarenessTest, TheListsAreBuiltOnTheFirstUpdateAndIndexesAreChecked)
{
    SimHuman* a = Soldier(20, 20, 0, yard);
    SimHuman* b = Soldier(30, 20, 1, yard);
    EXPECT_EQ(a->streamValueB, -1); // no list before the first update
    EXPECT_EQ(awareness->FindContact(a, b->GetObjectId()), nullptr);
    Run(1);
    EXPECT_TRUE(awareness->IsBuilt());
    EXPECT_EQ(awareness->GetListCount(), 2);
    EXPECT_EQ(a->streamValueB, 0);
    EXPECT_EQ(b->streamValueB, 1);
    // An index outside the lists reaches none: look-ups answer null and
    // reports change nothing.
    for (int32_t bad : {-1, 2, 1000, INT32_MIN}) {
        a->streamValueB = bad;
        EXPECT_EQ(awareness->FindContact(a, b->GetObjectId()), nullptr);
        EXPECT_EQ(awareness->GetList(a), nullptr);
        Contact report;
        report.sourceId = report.contactId = b->GetObjectId();
        awareness->UpdateContact(a, report);
        awareness->AddEventContact(a, b, HvVector3(), false);
        awareness->NoticeContact(a, b);
    }
}

TEST_F(AwarenessTest, SoldiersSeeAcrossTheYardWithinTheirViewCone)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);  // facing b
    SimHuman* b = Soldier(30, 20, 1, yard, 1.0f);  // back to a
    Run(2); // both directions of the pair
    const Contact* seen = awareness->FindContact(a, b->GetObjectId());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->State(), Contact::kInSight);
    EXPECT_EQ(seen->Category(), 1u);
    EXPECT_EQ(seen->Level(), 2u); // within the sight range × close-range factor
    EXPECT_NE(seen->SightBits(), 0u);
    EXPECT_TRUE(seen->flags & Contact::kNotTeammate);
    EXPECT_FALSE(seen->flags & Contact::kBit12);
    EXPECT_TRUE(awareness->GetList(a)->InCurrent(seen));
    // b looks away and a stands still 10 m off: b neither sees nor hears a.
    EXPECT_EQ(awareness->FindContact(b, a->GetObjectId()), nullptr);
    EXPECT_GT(awareness->GetRayCount(), 0u);

    // A shorter sight range: seen only at a distance (level stays 2, the
    // level never drops while the record lives); out of range it is lost.
    SetSightRange(5.0f);
    Run(2);
    EXPECT_EQ(StateOf(a, b), Contact::kLost);
    EXPECT_EQ(awareness->FindContact(a, b->GetObjectId())->Level(), 2u);
}

TEST_F(AwarenessTest, TheWallOfRoomZeroBlocksSightAndTheDoorwayDoesNot)
{
    HvSimRoom* room2 = scene->FindRoomByName(HvString("2"));
    ASSERT_NE(room2, nullptr);
    // Room "0" (0..10 x 100..110) opens east into "2" at y 104..106.
    SimHuman* a = Soldier(5, 105, 0, room0, 1.0f);
    SimHuman* b = Soldier(15, 102, 1, room2, 1.0f);
    Run(2);
    EXPECT_EQ(awareness->FindContact(a, b->GetObjectId()), nullptr); // behind the wall
    Move(*b, 15, 105);
    Run(2);
    EXPECT_EQ(StateOf(a, b), Contact::kInSight); // through the doorway
}

TEST_F(AwarenessTest, ASightingLastsUntilEverySlotThatSawItIsBlocked)
{
    HvSimRoom* room2 = scene->FindRoomByName(HvString("2"));
    SimHuman* a = Soldier(5, 105, 0, room0, 1.0f);
    SimHuman* b = Soldier(15, 105, 1, room2, 1.0f);
    Run(6); // a observes b in three updates: three slots
    const Contact* c = awareness->FindContact(a, b->GetObjectId());
    ASSERT_NE(c, nullptr);
    int bitsSet = 0;
    for (uint32_t bits = c->SightBits(); bits; bits &= bits - 1) ++bitsSet;
    EXPECT_EQ(bitsSet, 3);
    Move(*b, 15, 102); // behind the wall
    int blocked = 0;
    while (StateOf(a, b) == Contact::kInSight && blocked < 20) {
        Run(2);
        ++blocked;
    }
    // Three slots that had not seen it, then the three that had.
    EXPECT_EQ(blocked, 6);
    EXPECT_EQ(StateOf(a, b), Contact::kLost);
    EXPECT_EQ(c->SightBits(), 0u);
    EXPECT_FALSE(awareness->GetList(a)->InCurrent(c));
}

// Hearing a soldier behind one's back (outside the view cone, 3 m or more
// away): the base range by the target's keys, times the listener's alert
// factor, against the effective distance (the horizontal distance less two
// body radii).
TEST_F(AwarenessTest, SoldiersBehindAreHeardByHowTheyMove)
{
    struct Case {
        uint16_t keys;
        int32_t listenerAlert;
        float behind;
        bool heard;
    } cases[] = {
        {0x0, 2, 4.0f, false},  // still: 1.0 against 3.3
        {0x1, 2, 4.0f, false},  // walking: 2.0
        {0x21, 2, 4.0f, false}, // shuffling: 1.5
        {0x11, 2, 6.5f, true},  // running: 6.0 against 5.8
        {0x11, 2, 7.0f, false}, // against 6.3
        {0x11, 4, 7.5f, true},  // an alarmed listener: 6.0 x 1.2 against 6.8
        {0x11, 0, 4.0f, false}, // a calm one: 6.0 x 0.3
    };
    for (const Case& k : cases) {
        SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
        SimHuman* b = Soldier(20 - k.behind, 20, 1, yard, 1.0f);
        a->streamValueA = k.listenerAlert;
        b->currentState.actionFlags = k.keys;
        awareness->Clear();
        Run(2);
        EXPECT_EQ(StateOf(a, b), k.heard ? Contact::kSensed : 99u)
            << "keys " << k.keys << " alert " << k.listenerAlert << " behind " << k.behind;
        sim->UnregisterController(a);
        sim->UnregisterController(b);
    }
}

TEST_F(AwarenessTest, AHeardContactIsLostWhenTheTargetFallsSilent)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    SimHuman* b = Soldier(15, 20, 1, yard, 1.0f);
    a->streamValueA = 2;
    b->currentState.actionFlags = 0x11;
    Run(2);
    const Contact* c = awareness->FindContact(a, b->GetObjectId());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->State(), Contact::kSensed);
    EXPECT_EQ(c->Level(), 1u);
    EXPECT_EQ(c->SightBits(), 1u); // slot 0
    EXPECT_TRUE(awareness->GetList(a)->InCurrent(c));
    b->currentState.actionFlags = 0;
    Run(2);
    EXPECT_EQ(c->State(), Contact::kLost);
    EXPECT_FALSE(awareness->GetList(a)->InCurrent(c));
}

TEST_F(AwarenessTest, ATargetWithinThreeMetresIsInsideTheConeWhateverTheFacing)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    SimHuman* b = Soldier(17.5f, 20, 1, yard, 1.0f); // 2.5 m behind: r = 1.8
    Run(2);
    EXPECT_EQ(StateOf(a, b), Contact::kInSight);
}

TEST_F(AwarenessTest, SidesNeverSenseTeammatesExceptADisabledOneNearby)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    SimHuman* mate = Soldier(25, 20, 0, yard, 1.0f);
    SimHuman* farMate = Soldier(40, 20, 0, yard, 1.0f);
    mate->currentState.actionFlags = 0x11;
    Run(4);
    EXPECT_EQ(awareness->FindContact(a, mate->GetObjectId()), nullptr);
    Kill(*mate);
    Kill(*farMate);
    Run(1); // one teammate pass: the scan runs to the end of the list
    const Contact* c = awareness->FindContact(a, mate->GetObjectId());
    ASSERT_NE(c, nullptr); // 4.3 effective, within 7.5
    EXPECT_EQ(c->State(), Contact::kInSight);
    EXPECT_FALSE(c->flags & (Contact::kNotTeammate | Contact::kBit12));
    const AwarenessContactList* list = awareness->GetList(a);
    bool listed = false;
    for (const Contact* t = list->newTeammates; t; t = t->nextNewTeammate) listed |= t == c;
    EXPECT_TRUE(listed);
    EXPECT_EQ(awareness->FindContact(a, farMate->GetObjectId()), nullptr); // 19.3 effective
    // The next pass starts the scan again: the newly sighted list starts empty.
    Run(1);
    EXPECT_EQ(list->newTeammates, nullptr);
    EXPECT_EQ(StateOf(a, mate), Contact::kInSight);
}

TEST_F(AwarenessTest, TheTeammatePassGoesOnAfterAGapOfMoreThanASecond)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    SimHuman* mate = Soldier(25, 20, 0, yard, 1.0f);
    Run(2);
    env.clock->gameTime += 5.0f; // a pause: the next update comes 5 s later
    Kill(*mate);
    Run(1, 0.0f);
    EXPECT_FLOAT_EQ(awareness->GetLastTeammatePassTime(), env.clock->gameTime);
    Run(1);
    EXPECT_EQ(StateOf(a, mate), Contact::kInSight);
}

TEST_F(AwarenessTest, TheTeammatePassMakesAtMostFiveChecksAndResumes)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    std::vector<SimHuman*> dead;
    for (int i = 0; i < 8; ++i) {
        dead.push_back(Soldier(21.0f + 0.5f * float(i), 22, 0, yard, 1.0f));
        Kill(*dead.back());
    }
    Run(1);
    EXPECT_EQ(awareness->GetTeammateChecks(), 5);
    int known = 0;
    for (SimHuman* d : dead) known += awareness->FindContact(a, d->GetObjectId()) != nullptr;
    EXPECT_EQ(known, 5);
    Run(1);
    known = 0;
    for (SimHuman* d : dead) known += awareness->FindContact(a, d->GetObjectId()) != nullptr;
    EXPECT_EQ(known, 8);
}

TEST_F(AwarenessTest, EventsAndHeardSoundsExpireTwoSecondsAfterTheyCame)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    SimHuman* b = Soldier(20, 60, 1, yard, 1.0f); // beside a, 40 m off: neither sees the other
    Run(1);
    awareness->AddEventContact(a, b, HvVector3(1, 2, 3), true);
    env.clock->gameTime += 1.0f;
    awareness->AddHeardContact(a, b, HvVector3(4, 5, 6), 5, 30.0f);
    awareness->AddHeardContact(a, a, HvVector3(), 5, 30.0f); // own side: nothing
    awareness->AddMarkedEventContact(a, b, HvVector3());
    const AwarenessContactList* list = awareness->GetList(a);
    ASSERT_EQ(list->CountAll(), 3);
    const Contact* event = list->transient;
    EXPECT_EQ(event->Category(), 9u);
    EXPECT_FLOAT_EQ(event->value, 100.0f);
    EXPECT_EQ(event->contactId, -1);
    EXPECT_EQ(event->sourceId, b->GetObjectId());
    EXPECT_EQ(event->nextTransient->contactId, -2);
    EXPECT_EQ(event->nextTransient->Category(), 5u);
    EXPECT_EQ(list->transientTail->Category(), 7u);
    EXPECT_EQ(awareness->GetNextTransientId(), -4);
    env.clock->gameTime += 1.0f; // the event is 2.0 s old
    awareness->Update();
    EXPECT_EQ(list->CountAll(), 2);
    env.clock->gameTime += 1.0f;
    awareness->Update();
    EXPECT_EQ(list->CountAll(), 0);
    EXPECT_EQ(list->transient, nullptr);
    EXPECT_EQ(list->transientTail, nullptr);
}

TEST_F(AwarenessTest, AReportIsTakenOverUnlessTheObserverSeesForItself)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    SimHuman* b = Soldier(30, 20, 1, yard, 1.0f);
    SimHuman* c = Soldier(20, 30, 0, yard, -1.0f);
    Run(2);
    const Contact* own = awareness->FindContact(a, b->GetObjectId());
    ASSERT_NE(own, nullptr);
    awareness->UpdateContact(c, *own);
    const Contact* taken = awareness->FindContact(c, b->GetObjectId());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->State(), Contact::kReported);
    EXPECT_EQ(taken->Level(), own->Level());
    EXPECT_EQ(taken->position, own->position);
    // a sees b itself: a report about b changes nothing there.
    Contact report = *own;
    report.position = HvVector3(1, 1, 1);
    awareness->UpdateContact(a, report);
    EXPECT_EQ(own->State(), Contact::kInSight);
    EXPECT_NE(own->position, HvVector3(1, 1, 1));
}

TEST_F(AwarenessTest, DeletedAndRenamedObjectsLeaveTheLists)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    SimHuman* b = Soldier(30, 20, 1, yard, 1.0f);
    Run(2);
    ASSERT_EQ(StateOf(a, b), Contact::kInSight);
    HvGameMessage* renamed = HvGameMessage::Create(344);
    renamed->AddParam(HvLong::Create(b->GetObjectId()));
    renamed->AddParam(HvLong::Create(555));
    awareness->HandleIdChanged(renamed);
    renamed->Release();
    const Contact* c = awareness->FindContact(a, 555);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->State(), Contact::kLost);
    EXPECT_EQ(c->sourceId, 555);
    HvGameMessage* deleted = HvGameMessage::Create(71);
    deleted->AddParam(HvLong::Create(555));
    awareness->HandleObjectDeleted(deleted);
    deleted->Release();
    EXPECT_EQ(awareness->GetList(a)->all, nullptr);
    EXPECT_EQ(awareness->GetList(a)->current, nullptr);
}

// A recycled record starts as a never-used one: no level or sighting bit of
// its earlier contact carries over.
TEST_F(AwarenessTest, ARecordFromThePoolStartsClean)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    SimHuman* b = Soldier(22, 20, 1, yard, 1.0f);
    SimHuman* c = Soldier(20, 60, 1, yard, 1.0f); // beside a, 40 m off: neither sees the other
    Run(12); // seen close in all six slots
    const Contact* old = awareness->FindContact(a, b->GetObjectId());
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(old->Level(), 2u);
    ASSERT_EQ(old->SightBits(), 0x3Fu);
    HvGameMessage* deleted = HvGameMessage::Create(71);
    deleted->AddParam(HvLong::Create(b->GetObjectId()));
    awareness->HandleObjectDeleted(deleted);
    deleted->Release();
    awareness->NoticeContact(a, c); // takes the record just returned
    const Contact* fresh = awareness->FindContact(a, c->GetObjectId());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Level(), 1u);
    EXPECT_EQ(fresh->SightBits(), 1u);
    EXPECT_FALSE(fresh->flags & Contact::kHandled);
}

TEST_F(AwarenessTest, SetAlertTakesAWholeNumberFromZeroToThree)
{
    SimHuman* a = Soldier(20, 20, 0, yard);
    SimHuman* b = Soldier(30, 20, 1, yard);
    struct Case {
        std::vector<std::string> args;
        int32_t expected;
    } cases[] = {{{"3"}, 3}, {{"4"}, 3}, {{}, 3}, {{"0"}, 0}, {{"-1"}, 0}, {{"2x"}, 0}, {{"1", "2"}, 0}, {{"2"}, 2}};
    for (const Case& k : cases) {
        EXPECT_TRUE(awareness->RunConsoleCommand("setAlert", k.args));
        EXPECT_EQ(a->streamValueA, k.expected);
        EXPECT_EQ(b->streamValueA, k.expected);
    }
    EXPECT_FALSE(awareness->RunConsoleCommand("setalert", {"1"}));
}

TEST_F(AwarenessTest, TheStreamKeepsListsStatesAndQueues)
{
    SimHuman* a = Soldier(20, 20, 0, yard, 1.0f);
    SimHuman* b = Soldier(30, 20, 1, yard, 1.0f);
    SimHuman* c = Soldier(20 - 4.5f, 20, 1, yard, 1.0f);
    a->streamValueA = 2;
    c->currentState.actionFlags = 0x11; // heard behind: state 3, in the current list
    Run(2);
    awareness->AddEventContact(a, b, HvVector3(7, 8, 9), false);
    ASSERT_EQ(StateOf(a, b), Contact::kInSight);
    ASSERT_EQ(StateOf(a, c), Contact::kSensed);
    int32_t records = 0;
    for (SimHuman* h : {a, b, c}) records += awareness->GetList(h)->CountAll();
    std::stringstream saved;
    awareness->Write(saved);
    const std::string bytes = saved.str();
    // built, next id, list count; per list its count and its records.
    EXPECT_EQ(bytes.size(), size_t(1 + 4 + 4 + 3 * 4 + 52 * records));

    awareness->Clear();
    EXPECT_EQ(awareness->GetListCount(), 0);
    std::stringstream in(bytes);
    awareness->Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(awareness->GetListCount(), 3);
    const AwarenessContactList* list = awareness->GetList(a);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->CountAll(), 3);
    const Contact* seen = awareness->FindContact(a, b->GetObjectId());
    const Contact* heard = awareness->FindContact(a, c->GetObjectId());
    ASSERT_NE(seen, nullptr);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(seen->State(), Contact::kInSight);
    EXPECT_TRUE(list->InCurrent(seen));
    EXPECT_EQ(heard->State(), Contact::kSensed); // written as 4, read back as 3
    EXPECT_TRUE(list->InCurrent(heard));
    ASSERT_NE(list->transient, nullptr);
    EXPECT_EQ(list->transient->position, HvVector3(7, 8, 9));
    EXPECT_EQ(awareness->GetNextTransientId(), -2);
    // Written again, the same bytes but for the reversed record order.
    std::stringstream again;
    awareness->Write(again);
    EXPECT_EQ(again.str().size(), bytes.size());
}

TEST_F(AwarenessTest, ADamagedStreamLeavesNoListsAndAllocatesNothingForHugeCounts)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto le = [](int32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
        return s;
    };
    const std::string head = std::string(1, '\1') + le(-1);
    Case cases[] = {
        {"short", head.substr(0, 3)},
        {"negative list count", head + le(-5)},
        {"huge list count", head + le(0x7FFFFFFF)},
        {"list count beyond the bytes", head + le(3) + le(0)},
        {"huge record count", head + le(1) + le(0x7FFFFFFF)},
        {"record cut short", head + le(1) + le(1) + std::string(30, '\0')},
    };
    const int32_t freeBefore = AwarenessMgr::Pool().FreeCount();
    for (const Case& k : cases) {
        std::stringstream in(k.bytes);
        awareness->Read(in);
        EXPECT_TRUE(in.fail() || k.bytes.size() < 6) << k.what;
        EXPECT_EQ(awareness->GetListCount(), 0) << k.what;
        EXPECT_EQ(AwarenessMgr::Pool().FreeCount(), freeBefore) << k.what;
    }
}

} // namespace
