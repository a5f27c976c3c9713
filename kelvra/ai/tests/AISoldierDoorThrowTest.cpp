// The open-door, room-clearing throw and grenade-at-location behaviours on a
// small written map: two 10 x 20 rooms side by side, joined by the doorway
// line "door1" from (10, 8) to (10, 12) (its normal points into room 0),
// with a door of a test world standing in it.
#include <cmath>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "MapFileTestSupport.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AIDoorWorld.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "testing/MapWriter.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "AIFireTeamTestSupport.h"
#include "AISoldierTestSupport.h"

namespace {

// Ties the scene settings singleton to an object's lifetime, so each Map gets fresh settings and
// leaves none behind for the next test.
struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

// Writes the two-room map to a file and reads it back through the loader, so the tests work on
// real rooms, levels and a real transition line. The constructor can't return a failure: it leaves
// ok false or the pointers null, and the fixture has to check them.
class Map {
public:
    Map()
    {
        mapwriter::Map map;
        for (int i = 0; i < 2; ++i) {
            mapwriter::Room r;
            r.name = std::to_string(i);
            // Room 0 spans x from 0 to 10 and room 1 from 10 to 20, so the two meet in the plane x
            // = 10 where the doorway line is drawn.
            const float x0 = 10.0f * float(i), x1 = x0 + 10.0f;
            r.floors.push_back({{x0, 0, 0}, {x1, 0, 0}, {x1, 20, 0}});
            r.floors.push_back({{x0, 0, 0}, {x1, 20, 0}, {x0, 20, 0}});
            mapwriter::AddBox(r, {x0 + 9.0f, 19.0f, 0.0f}, {x0 + 9.5f, 19.5f, 2.5f});
            // The level bounds reach 0.01 past the floor on both sides. Room 0 ends at x = 10.01
            // and room 1 begins at 9.99, so a point on the doorway line lies within both.
            r.levels.push_back({"level0", {x0 - 0.01f, -0.5f, -0.5f}, {x1 + 0.01f, 20.5f, 3.0f}, {}});
            map.rooms.push_back(r);
        }
        map.lines.push_back({"door1", {10, 8, 0}, {10, 12, 0}});
        const std::string path = rig.Write("doors.map", mapwriter::WriteMap(map));
        // The room data is read after a successful load, as the && skips it otherwise.
        ok = loader.Load(path.c_str()) && loader.LoadRoomData();
        scene = HvSimScene::Get();
        if (!ok || !scene) return;
        // The rooms are named "0" and "1" when written, so the index used here matches their order
        // along x.
        for (int i = 0; i < 2; ++i) rooms[i] = scene->FindRoomByName(HvString(std::to_string(i).c_str()));
        line = AIFindTransitionLine(HvString("door1"));
    }

    // Members are built in this order and destroyed in reverse, so the settings exist before the
    // loader runs and outlive it. Moving this member down would break that.
    Settings settings;
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    bool ok = false;
    HvSimScene* scene = nullptr;
    HvSimRoom* rooms[2] = {};
    HvTransitionLine* line = nullptr;
};

// Doors by id; every other id names nothing.
class DoorWorld : public AIDoorWorld {
public:
    // Puts this object in place as the current door world, and the destructor takes it out again
    // so no pointer to a dead test object stays behind.
    DoorWorld() { Install(this); }
    ~DoorWorld() override { Install(nullptr); }
    // Answers for both maps, while Look knows just the doors. An id in others is thus an object
    // that exists but is no door.
    bool Exists(int32_t id) override { return doors.count(id) || others.count(id); }
    bool Look(int32_t id, AIDoorView& out) override
    {
        auto it = doors.find(id);
        if (it == doors.end()) return false;
        out = it->second;
        return true;
    }
    // Counts the call and then passes it to the base class, so a test can check both the count and
    // the message that reaches the router.
    void NotifyLocked() override
    {
        ++lockedNotices;
        AIDoorWorld::NotifyLocked();
    }
    // Look hands out a copy, so a test opens, locks or removes a door by changing the entry here,
    // and a behaviour sees it at its next look.
    std::map<int32_t, AIDoorView> doors;
    std::map<int32_t, int> others;
    int lockedNotices = 0;
};

// The one door id the fixture fills in. The tests use 701 as an id that names nothing.
constexpr int32_t kDoor = 700;

// Gives each test the map, one closed and unlocked door in the doorway, and a team of three in
// room 0. Soldier 0 runs the behaviour under test, soldier 1 is the leader, and the tests move the
// human or change the door between updates.
class DoorThrowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the line
        // without checking it again.
        ASSERT_TRUE(map.ok);
        ASSERT_NE(map.line, nullptr);
        ASSERT_NE(map.rooms[1], nullptr);
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        // A fixed seed makes the random aiming delays the same on every run.
        g_HvRandom.Seed(5);
        AIDoorView door;
        // Both the door's position (y 8.5) and its box centre (y 9.5) are nearer the line's end at
        // y 8 than the one at y 12. That makes (10, 12) the end farther from the door in the plans
        // below.
        door.position = HvVector3(10.0f, 8.5f, 0.0f);
        door.boxCentre = HvVector3(10.0f, 9.5f, 1.0f);
        // The door belongs to room 1 by default. Tests that expect a throw to be planned from the
        // far end on the leader's side switch it to room 0 first.
        door.room = map.rooms[1];
        doors.doors[kDoor] = door;
        for (int i = 0; i < 3; ++i) {
            soldiers[i].team = &team;
            world.Add(&soldiers[i], &humans[i]);
            team.members.push_back(&soldiers[i]);
            humans[i].level = map.rooms[0]->GetLevel(0);
            // The three stand at (3, 2), (3, 6) and (3, 10), all in room 0 and well away from the
            // doorway.
            humans[i].position = HvVector3(3.0f, 2.0f + 4.0f * float(i), 0.0f);
            soldiers[i].AttachHuman();
            soldiers[i].UpdatePositionCache();
        }
        // Three active members is the smallest team for which the room throws plan an approach
        // walk; one test lowers this to 2.
        team.active = 3;
        team.leader = &soldiers[1];
    }
    // The clock is shared by the whole process, so the time set in SetUp is put back to zero.
    void TearDown() override { HvClock::GetInstance()->gameTime = 0.0f; }

    // One direct update of the behaviour on soldier 0 (its controls fresh).
    template <class B>
    bool Update(B* b)
    {
        aisoldiertest::Step(0.1f);
        soldiers[0].ResetControls();
        // Tests move the human directly. Without this refresh the soldier would still work from
        // the position it had before the move.
        soldiers[0].UpdatePositionCache();
        bool done = false;
        AIBehavior* pushed = nullptr;
        b->UpdateSoldier(&soldiers[0], done, pushed);
        return done;
    }
    bool Pressed(uint8_t action) const { return (soldiers[0].GetControls().statusFlags & action) != 0; }
    // Reads where the walk on the behaviour's sub-stack is heading. A missing walk is reported
    // with EXPECT because ASSERT can't be used in a function that returns a value; the point (-1,
    // -1, -1) then matches no planned target.
    HvVector3 WalkTarget(AIBehavior* b, int32_t at = 0) const
    {
        AIBehavior* walk = b->subStack->GetAt(at);
        EXPECT_NE(walk, nullptr);
        if (!walk) return HvVector3(-1, -1, -1);
        EXPECT_EQ(walk->typeIndex, LocationBehavior::kTypeIndex);
        return static_cast<LocationBehavior*>(walk)->target;
    }
    // Replaces everything the human carries with one thrown item and marks the selector ready. A
    // test that wants the selector not ready must say so after this call.
    void GiveGrenade(bool flashbang)
    {
        AISoldierItem g;
        g.kind = AISoldierItem::kThrown;
        g.flashbang = flashbang;
        g.count = 1;
        humans[0].items = {g};
        humans[0].state.itemIndex = 0;
        soldiers[0].weaponSelector->ready = true;
    }
    void GiveRifle()
    {
        AISoldierItem r;
        r.kind = AISoldierItem::kFirearm;
        r.ammo = r.rounds = r.magazineCapacity = 30;
        r.weaponType = 1;
        humans[0].items = {r};
        humans[0].state.itemIndex = 0;
        soldiers[0].weaponSelector->ready = true;
    }

    // The map is declared first and so destroyed last, after the soldiers, humans and team that
    // refer to its rooms and levels.
    Map map;
    DoorWorld doors;
    aiteam::Router router;
    aisoldiertest::World world;
    aisoldiertest::FakeHuman humans[3] = {aisoldiertest::FakeHuman{11}, aisoldiertest::FakeHuman{12},
                                          aisoldiertest::FakeHuman{13}};
    aisoldiertest::FakeTeam team;
    AISoldierController soldiers[3];
};

void ExpectNear(const HvVector3& a, const HvVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// ---- open door

TEST_F(DoorThrowTest, OpenDoorPlansBesideTheDoorwayWalksAndOpens)
{
    OpenSpecifiedDoorBehavior b;
    b.SetTransitionLine(map.line);
    b.SetDoorId(kDoor);
    humans[0].position = HvVector3(5.0f, 10.0f, 0.0f);
    EXPECT_FALSE(Update(&b));
    EXPECT_EQ(b.phase, 1);
    // The end farther from the door, (10, 12), 0.7 to the soldier's side.
    ExpectNear(b.approachPoint, HvVector3(9.3f, 12.0f, 0.0f));
    // The stand point keeps the same 0.7 offset but lies level with the door's box centre, y 9.5,
    // and not with the middle of the doorway at y 10.
    ExpectNear(b.standPoint, HvVector3(9.3f, 9.5f, 0.0f));
    ExpectNear(WalkTarget(&b), b.approachPoint);
    // The walk ended short of the door: one more walk, to the stand point.
    b.subStack->Clear();
    EXPECT_FALSE(Update(&b));
    ExpectNear(WalkTarget(&b), b.standPoint);
    // The second walk is granted once. With the flag cleared, the next end of a walk either starts
    // the opening or ends the behaviour.
    EXPECT_FALSE(b.walkToStandPointPending);
    // Now within 2 units of the door's centre: opening, crouched, the key
    // pressed each tick once the human is crouched.
    b.subStack->Clear();
    // This is 1 unit from the box centre in the plane, where (5, 10) was about 5 units off and led
    // to another walk.
    humans[0].position = HvVector3(9.0f, 9.5f, 0.0f);
    EXPECT_FALSE(Update(&b));
    EXPECT_EQ(b.phase, 2);
    EXPECT_FALSE(Update(&b));
    // The behaviour can just ask for a stance. The fake human stays upright until the test sets
    // its stance, and the key waits for the real one.
    EXPECT_EQ(soldiers[0].wantedStance, 1);
    EXPECT_FALSE(Pressed(AISoldierController::kPerformAction));
    humans[0].stance = 1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Update(&b));
        EXPECT_EQ(b.phase, 2);
        EXPECT_TRUE(Pressed(AISoldierController::kPerformAction));
    }
    // Pressing the key does not count as opening: the answer comes from the door in the world,
    // which is still shut.
    EXPECT_FALSE(b.IsDoorOpen());
    // The door opens: the next update ends the behaviour.
    doors.doors[kDoor].open = true;
    EXPECT_TRUE(b.IsDoorOpen());
    EXPECT_TRUE(Update(&b));
}

TEST_F(DoorThrowTest, OpenDoorEndsAtOnceOnAnOpenLockedMissingOrUnnamedDoor)
{
    {
        doors.doors[kDoor].open = true;
        OpenSpecifiedDoorBehavior b;
        b.SetTransitionLine(map.line);
        b.SetDoorId(kDoor);
        EXPECT_TRUE(Update(&b));
        // An open door is noticed before any walk is planned, so the sub-stack was never filled.
        EXPECT_TRUE(b.subStack->IsEmpty());
        doors.doors[kDoor].open = false;
    }
    {
        // Locked: the local player hears of it (message 103) and the door stays shut.
        doors.doors[kDoor].locked = true;
        OpenSpecifiedDoorBehavior b;
        b.SetTransitionLine(map.line);
        b.SetDoorId(kDoor);
        EXPECT_TRUE(Update(&b));
        EXPECT_EQ(doors.lockedNotices, 1);
        const auto notices = router.Of(AIDoorWorld::kMsgPlayerNotice);
        ASSERT_EQ(notices.size(), 1u);
        ASSERT_EQ(notices[0].params.size(), 4u);
        EXPECT_TRUE(b.subStack->IsEmpty());
        doors.doors[kDoor].locked = false;
    }
    // No id at all and an id that names nothing both end the behaviour at the first update.
    for (int32_t id : {-1, 701}) {
        OpenSpecifiedDoorBehavior b;
        b.SetTransitionLine(map.line);
        b.SetDoorId(id);
        EXPECT_TRUE(Update(&b)) << id;
    }
    {
        OpenSpecifiedDoorBehavior b;
        b.lineName = HvString("no such line");
        b.SetDoorId(kDoor);
        EXPECT_TRUE(Update(&b));
        OpenSpecifiedDoorBehavior unnamed;
        unnamed.SetDoorId(kDoor);
        EXPECT_TRUE(Update(&unnamed));
    }
}

TEST_F(DoorThrowTest, OpenDoorGivesUpWhenBothWalksEndFarFromTheDoor)
{
    OpenSpecifiedDoorBehavior b;
    b.SetTransitionLine(map.line);
    b.SetDoorId(kDoor);
    EXPECT_FALSE(Update(&b));
    b.subStack->Clear();
    EXPECT_FALSE(Update(&b));
    b.subStack->Clear();
    // The soldier never left (3, 2), about 10 units from the door. The first update plans a walk,
    // the second gives the extra walk to the stand point, and the third finds both used up and
    // ends, still in phase 1.
    EXPECT_TRUE(Update(&b));
    EXPECT_EQ(b.phase, 1);
}

TEST_F(DoorThrowTest, IsDoorOpenAnswersForNoIdAGoneDoorAndTheFlag)
{
    OpenSpecifiedDoorBehavior b;
    EXPECT_FALSE(b.IsDoorOpen());
    b.SetDoorId(kDoor);
    EXPECT_FALSE(b.IsDoorOpen());
    // The behaviour's own flag wins over a door that the world still shows as shut.
    b.opened = true;
    EXPECT_TRUE(b.IsDoorOpen());
    b.opened = false;
    doors.doors.erase(kDoor);
    EXPECT_TRUE(b.IsDoorOpen()); // blown away
    // An object that is no door: the flag answers.
    doors.others[kDoor] = 1;
    EXPECT_FALSE(b.IsDoorOpen());
}

TEST_F(DoorThrowTest, OpenDoorStreamKeepsItsFieldsAndFindsTheLineAgain)
{
    OpenSpecifiedDoorBehavior b;
    b.SetTransitionLine(map.line);
    b.SetDoorId(kDoor);
    b.SetCreatorValue(7);
    humans[0].position = HvVector3(5.0f, 10.0f, 0.0f);
    // One update fills in the planned points, so the stream carries real values and not the
    // defaults.
    Update(&b);
    std::stringstream s;
    b.WriteFields(s);
    OpenSpecifiedDoorBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_EQ(back.phase, 1);
    EXPECT_EQ(back.doorId, kDoor);
    EXPECT_EQ(back.creatorValue, 7);
    ExpectNear(back.approachPoint, b.approachPoint);
    ExpectNear(back.doorwayCentre, b.doorwayCentre);
    EXPECT_TRUE(back.lineName == "door1");
    // The pointer is not in the stream, just the line's name. The next update looks the line up
    // again by that name.
    EXPECT_EQ(back.transitionLine, nullptr);
    EXPECT_FALSE(Update(&back));
    EXPECT_EQ(back.transitionLine, map.line);
}

// ---- room-clearing throws

// The plan with a door: the end farther from the door (10, 12), 1.5 to the
// leader's side (the leader stands in room 0 at (3, 6)).
TEST_F(DoorThrowTest, RoomThrowPlansFromTheLeadersSideAndAimsAtTheDoor)
{
    doors.doors[kDoor].room = map.rooms[0];
    FragRoomBehavior b;
    b.SetTransitionLine(map.line);
    b.doorId = kDoor;
    EXPECT_FALSE(Update(&b));
    EXPECT_EQ(b.phase, 1);
    ExpectNear(b.doorwayCentre, HvVector3(10.0f, 10.0f, 0.0f));
    // The aim is the door's box centre raised by 0.3, from z 1.0 to 1.3. Without a door it is the
    // doorway's centre raised by the same amount.
    ExpectNear(b.target, HvVector3(10.0f, 9.5f, 1.3f));
    ExpectNear(b.approachPoint, HvVector3(8.5f, 12.0f, 0.0f));
    ExpectNear(b.standPoint, HvVector3(8.5f, 10.0f, 0.0f));
    ExpectNear(WalkTarget(&b), b.approachPoint);
    EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, FragRoomBehavior::kGrenadeKind);
}

TEST_F(DoorThrowTest, RoomThrowTakesTheNearEndWhenTheFarOneLiesOutsideTheDoorsRoom)
{
    // The door belongs to room 1; (8.5, 12) lies in room 0.
    FlashbangRoomBehavior b;
    b.SetTransitionLine(map.line);
    b.doorId = kDoor;
    EXPECT_FALSE(Update(&b));
    ExpectNear(b.approachPoint, HvVector3(8.5f, 8.0f, 0.0f));
    // The change of end moves the approach point alone; the stand point stays 1.5 in front of the
    // doorway's middle.
    ExpectNear(b.standPoint, HvVector3(8.5f, 10.0f, 0.0f));
    EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, FlashbangRoomBehavior::kGrenadeKind);
}

TEST_F(DoorThrowTest, RoomThrowWithoutADoorPlansFromTheSoldiersNearerEnd)
{
    // No door (an id naming nothing becomes -1): the end nearer the soldier
    // (3, 2) is (10, 8); 1.4 to the leader's side.
    FragRoomBehavior b;
    b.SetTransitionLine(map.line);
    b.doorId = 701;
    EXPECT_FALSE(Update(&b));
    // The unknown id is overwritten with -1 during planning, so the later phases have no door to
    // wait for.
    EXPECT_EQ(b.doorId, -1);
    ExpectNear(b.target, HvVector3(10.0f, 10.0f, 0.3f));
    ExpectNear(b.approachPoint, HvVector3(8.6f, 8.0f, 0.0f));
    ExpectNear(b.standPoint, HvVector3(8.6f, 10.0f, 0.0f));
}

// A team under three plans no approach walk; the stand point is still
// worked out, so a soldier far from the doorway walks to the front of it,
// never to the world's origin.
TEST_F(DoorThrowTest, ASmallTeamWalksOnlyToTheStandPoint)
{
    team.active = 2;
    doors.doors[kDoor].room = map.rooms[0];
    FragRoomBehavior b;
    b.SetTransitionLine(map.line);
    b.doorId = kDoor;
    EXPECT_FALSE(Update(&b));
    EXPECT_TRUE(b.subStack->IsEmpty());
    // At (3, 2) the soldier is about 10.6 units from the doorway's centre, more than the 4
    // allowed, so it is sent to the stand point. When that walk ends and it is still as far off,
    // the behaviour ends and asks for weapon kind 1 again.
    EXPECT_FALSE(Update(&b));
    ExpectNear(WalkTarget(&b), HvVector3(8.5f, 10.0f, 0.0f));
    b.subStack->Clear();
    EXPECT_TRUE(Update(&b));
    EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, 1);

    // Standing within 4 units: it throws from where it stands.
    FragRoomBehavior near;
    near.SetTransitionLine(map.line);
    // Three units from the doorway's centre. No door id is set here, so nothing holds the throw
    // back and the second update already reaches phase 2.
    humans[0].position = HvVector3(7.0f, 10.0f, 0.0f);
    GiveGrenade(false);
    EXPECT_FALSE(Update(&near));
    EXPECT_FALSE(Update(&near));
    EXPECT_EQ(near.phase, 2);
}

// One case of the table: the fields up to facing set the state before a single update, and those
// beginning with want say what must hold after it.
struct PhaseRow {
    const char* name;
    bool flashbang;
    int32_t phase;
    float timer;
    bool far, pending, ready, holding, doorOpen, facing;
    int32_t wantPhase;
    bool wantDone;
    int32_t wantKind; // -1: not checked
    bool wantUseItem;
    float wantTimer;  // < -100: not checked
};

TEST_F(DoorThrowTest, RoomThrowPhaseTable)
{
    constexpr float kAny = -1000.0f;
    // Timers lose 0.1 in the update: 0.2 leaves 0.1 and the phase stays, while 0.05 runs out and
    // the phase changes. The rows also show the two throws apart: the back-off lasts 4.0 for the
    // fragmentation grenade and 3.5 for the flashbang, and in phase 5 the flashbang moves on at
    // once without a key press.
    const PhaseRow rows[] = {
        {"1 closed door holds", false, 1, 0, false, true, true, true, false, false, 1, false, 3, false, kAny},
        {"1 selector not ready", false, 1, 0, false, true, false, true, true, false, 1, false, 3, false, kAny},
        {"1 open door", false, 1, 0, false, true, true, true, true, false, 2, false, 3, false, kAny},
        {"1 far, stand walk", false, 1, 0, true, true, true, true, true, false, 1, false, -1, false, kAny},
        {"1 far, walked", false, 1, 0, true, false, true, true, true, false, 1, true, 1, false, kAny},
        {"2 grenade in hand", false, 2, 0, false, false, true, true, true, false, 3, false, 3, true, 0.25f},
        {"2 nothing to throw", false, 2, 0, false, false, true, false, true, false, 5, false, 3, false, 0.5f},
        {"2 not ready", false, 2, 0, false, false, false, true, true, false, 2, false, 3, false, kAny},
        {"3 key held", false, 3, 0.2f, false, false, true, true, true, false, 3, false, -1, true, 0.1f},
        {"3 key let go (frag)", false, 3, 0.05f, false, false, true, true, true, false, 4, false, -1, false, 4.0f},
        {"3 key let go (flashbang)", true, 3, 0.05f, false, false, true, true, true, false, 4, false, -1, false, 3.5f},
        {"4 backing away", false, 4, 3.0f, false, false, true, true, true, false, 4, false, 3, false, 2.9f},
        {"4 default weapon", false, 4, 1.5f, false, false, true, true, true, false, 4, false, 1, false, 1.4f},
        {"4 finished", false, 4, 0.05f, false, false, true, true, true, false, 6, false, -1, false, kAny},
        {"5 frag waits", false, 5, 0.5f, false, false, true, false, true, true, 5, false, -1, false, 0.4f},
        {"5 frag not facing", false, 5, 0.05f, false, false, true, false, true, false, 5, false, -1, false, kAny},
        {"5 frag one press", false, 5, 0.05f, false, false, true, false, true, true, 6, false, -1, true, kAny},
        {"5 flashbang", true, 5, 0.5f, false, false, true, false, true, false, 6, false, -1, false, kAny},
        {"6 finish", false, 6, 0, false, false, true, true, true, false, 6, true, 1, false, kAny},
        {"7 unknown", false, 7, 0, false, false, true, true, true, false, 7, true, -1, false, kAny},
    };
    doors.doors[kDoor].room = map.rooms[0];
    for (const PhaseRow& r : rows) {
        SCOPED_TRACE(r.name);
        doors.doors[kDoor].open = r.doorOpen;
        humans[0].position = r.far ? HvVector3(3.0f, 2.0f, 0.0f) : HvVector3(8.5f, 10.0f, 0.0f);
        if (r.holding) GiveGrenade(r.flashbang); else GiveRifle();
        // This must follow the Give calls, which both set the selector ready and would overwrite
        // the row's value.
        soldiers[0].weaponSelector->ready = r.ready;
        // Each row starts with kind 3 wanted, so a row that expects 1 shows that this update
        // switched back to it.
        soldiers[0].weaponSelector->wantedKind = 3;
        soldiers[0].wantedFacing = HvVector3(0.0f, 1.0f, 0.0f);
        humans[0].state.facing = r.facing ? soldiers[0].wantedFacing : HvVector3(1.0f, 0.0f, 0.0f);
        std::unique_ptr<AIBehavior> owner;
        // Both pointers refer to the object that owner holds, seen through the two base types the
        // throws have in common. The code below can then set up either throw in the same way.
        AIRoomThrowPlan* plan = nullptr;
        GrenadeRoomData* data = nullptr;
        if (r.flashbang) {
            auto* f = new FlashbangRoomBehavior();
            f->SetTransitionLine(map.line);
            plan = f;
            data = f;
            owner.reset(f);
        } else {
            auto* f = new FragRoomBehavior();
            f->SetTransitionLine(map.line);
            plan = f;
            data = f;
            owner.reset(f);
        }
        data->doorId = kDoor;
        data->phase = r.phase;
        data->timer = r.timer;
        // Entering a later phase directly skips the planning, so the points it would have worked
        // out are filled in by hand. The distance check, for one, depends on the doorway's centre.
        data->doorwayCentre = HvVector3(10.0f, 10.0f, 0.0f);
        data->target = HvVector3(10.0f, 9.5f, 1.3f);
        plan->standPoint = HvVector3(8.5f, 10.0f, 0.0f);
        plan->walkToStandPointPending = r.pending;
        aisoldiertest::Step(0.1f);
        soldiers[0].ResetControls();
        soldiers[0].UpdatePositionCache();
        bool done = false;
        AIBehavior* pushed = nullptr;
        owner->UpdateSoldier(&soldiers[0], done, pushed);
        EXPECT_EQ(data->phase, r.wantPhase);
        EXPECT_EQ(done, r.wantDone);
        if (r.wantKind >= 0) {
            EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, r.wantKind);
        }
        EXPECT_EQ(Pressed(AISoldierController::kUseItem), r.wantUseItem);
        if (r.wantTimer > -100.0f) {
            EXPECT_NEAR(data->timer, r.wantTimer, 1e-4f);
        }
        if (r.far && r.pending) {
            EXPECT_FALSE(plan->walkToStandPointPending);
            ExpectNear(WalkTarget(owner.get()), plan->standPoint);
        }
        if (r.phase == 2 && r.wantPhase == 3) {
            // The throw line is taken as the key goes down: from the soldier's eye to a point 2
            // units along its forward direction.
            ExpectNear(data->throwStart, soldiers[0].eyePosition);
            ExpectNear(data->throwEnd, soldiers[0].eyePosition + soldiers[0].forward * 2.0f);
        }
        if (r.phase == 4 && r.wantPhase == 4) {
            EXPECT_EQ(soldiers[0].pace, 2);
            EXPECT_EQ(soldiers[0].wantedStance, 0);
        }
        owner.reset();
    }
}

TEST_F(DoorThrowTest, RoomThrowThroughTheWholeRunAndTheSoldiersThrowLine)
{
    doors.doors[kDoor].room = map.rooms[0];
    doors.doors[kDoor].open = true;
    GiveGrenade(false);
    auto* b = new FragRoomBehavior();
    b->SetTransitionLine(map.line);
    b->doorId = kDoor;
    humans[0].position = HvVector3(8.5f, 10.0f, 0.0f);
    // The behaviour goes onto the soldier's own stack because the questions in the loop are put to
    // the soldier, not to the behaviour. The updates still call it directly.
    soldiers[0].behaviours->PushFront(b);
    EXPECT_FALSE(Update(b));
    b->subStack->Clear(); // already at the doorway
    std::vector<int32_t> phases{b->phase};
    bool done = false;
    // At 0.1 a tick, 80 updates are 8 seconds. The key hold of 0.25 and the back-off of 4.0 fit
    // well within that, so the limit just stops a run that never ends.
    for (int i = 0; i < 80 && !done; ++i) {
        done = Update(b);
        if (phases.empty() || phases.back() != b->phase) phases.push_back(b->phase);
        if (b->phase == 3 || b->phase == 4) {
            EXPECT_TRUE(soldiers[0].IsInRoomClearingThrow());
            HvVector3 from, to;
            EXPECT_TRUE(soldiers[0].GetRoomClearingThrowLine(from, to));
        }
    }
    EXPECT_TRUE(done);
    // Phase 5 is absent because it belongs to the case with nothing in hand; here the grenade
    // leads from 2 to 3.
    EXPECT_EQ(phases, (std::vector<int32_t>{1, 2, 3, 4, 6}));
    EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, 1);
}

TEST_F(DoorThrowTest, RoomThrowEndsOnALockedDoorOrAMissingLine)
{
    doors.doors[kDoor].locked = true;
    // The lock is looked at before the planning, at the doorway and even during the back-off, and
    // it ends the behaviour each time.
    for (int32_t phase : {0, 1, 4}) {
        FragRoomBehavior b;
        b.SetTransitionLine(map.line);
        b.doorId = kDoor;
        b.phase = phase;
        soldiers[0].weaponSelector->wantedKind = 3;
        EXPECT_TRUE(Update(&b)) << phase;
        EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, 3); // not switched back
    }
    EXPECT_EQ(doors.lockedNotices, 0); // the throws tell nobody
    FlashbangRoomBehavior unnamed;
    EXPECT_TRUE(Update(&unnamed));
    FlashbangRoomBehavior unknown;
    unknown.lineName = HvString("door9");
    EXPECT_TRUE(Update(&unknown));
}

TEST_F(DoorThrowTest, OnGrenadeThrownForcesTheBackOff)
{
    FragRoomBehavior f;
    f.phase = 1;
    // Called with no update in between, so the jump to phase 4 and the full back-off time come
    // from this call alone, whatever phase came before.
    f.OnGrenadeThrown();
    EXPECT_EQ(f.phase, 4);
    EXPECT_FLOAT_EQ(f.timer, 4.0f);
    FlashbangRoomBehavior g;
    g.OnGrenadeThrown();
    EXPECT_EQ(g.phase, 4);
    EXPECT_FLOAT_EQ(g.timer, 3.5f);
}

// The fragmentation throw saves its approach point but not its stand point;
// the flashbang throw saves both, the stand point last.
TEST_F(DoorThrowTest, RoomThrowSavedForms)
{
    FragRoomBehavior f;
    f.SetTransitionLine(map.line);
    f.phase = 1;
    f.timer = 2.5f;
    f.approachPoint = HvVector3(1, 2, 3);
    f.standPoint = HvVector3(4, 5, 6);
    // Set to false so that reading back true shows the flag is not saved.
    f.walkToStandPointPending = false;
    std::stringstream fs;
    f.WriteFields(fs);
    FlashbangRoomBehavior g;
    g.SetTransitionLine(map.line);
    g.approachPoint = HvVector3(1, 2, 3);
    g.standPoint = HvVector3(4, 5, 6);
    std::stringstream gs;
    g.WriteFields(gs);
    // The extra 12 bytes are the three floats of the stand point.
    EXPECT_EQ(gs.str().size(), fs.str().size() + 12);

    FragRoomBehavior fb;
    ASSERT_TRUE(fb.ReadFields(fs));
    EXPECT_EQ(fb.phase, 1);
    EXPECT_FLOAT_EQ(fb.timer, 2.5f);
    ExpectNear(fb.approachPoint, HvVector3(1, 2, 3));
    ExpectNear(fb.standPoint, HvVector3());
    EXPECT_TRUE(fb.walkToStandPointPending);
    EXPECT_TRUE(fb.lineName == "door1");
    EXPECT_EQ(fb.transitionLine, nullptr);

    FlashbangRoomBehavior gb;
    ASSERT_TRUE(gb.ReadFields(gs));
    ExpectNear(gb.standPoint, HvVector3(4, 5, 6));
    // A record cut inside the stand point is refused.
    std::stringstream cut(gs.str().substr(0, gs.str().size() - 4));
    FlashbangRoomBehavior gc;
    EXPECT_FALSE(gc.ReadFields(cut));
}

// ---- grenade at a location

class FragLocationTest : public DoorThrowTest {
protected:
    // Hands the new behaviour to owner, which deletes the one before it. A pointer from an earlier
    // call must not be used after this.
    FragLocationBehavior* Make(const HvVector3& point)
    {
        auto* b = new FragLocationBehavior();
        b->target = point;
        owner.reset(b);
        return b;
    }
    // The launcher counts as a firearm and is told apart by its weapon type, 4 where the rifle has
    // 1. Unlike the other Give helpers this leaves the selector alone, so the caller sets it
    // ready.
    void GiveLauncher()
    {
        AISoldierItem l;
        l.kind = AISoldierItem::kFirearm;
        l.weaponType = 4;
        l.ammo = l.rounds = l.magazineCapacity = 1;
        humans[0].items = {l};
        humans[0].state.itemIndex = 0;
    }
    // Faces wherever the behaviour wants.
    void Face() { humans[0].state.facing = soldiers[0].wantedFacing; }
    // As a member of the derived fixture it is destroyed before the soldiers and the map of the
    // base.
    std::unique_ptr<AIBehavior> owner;
    // In room 1, far from every member of the team.
    HvVector3 point{18.0f, 18.0f, 0.5f};
};

TEST_F(FragLocationTest, ThrowsOnceAfterStandingUpAndTheAimingDelay)
{
    GiveGrenade(false);
    soldiers[0].weaponSelector->ready = false;
    humans[0].stance = 1;
    soldiers[0].wantedStance = 1;
    FragLocationBehavior* b = Make(point);
    // Crouched: it stands up first and waits until it stands.
    EXPECT_FALSE(Update(b));
    EXPECT_EQ(b->phase, 0);
    EXPECT_EQ(soldiers[0].wantedStance, 0);
    EXPECT_FALSE(Update(b));
    EXPECT_EQ(b->phase, 0);
    // Asking for the stance was not enough to go on; the phase moves when the human itself reports
    // standing.
    humans[0].stance = 0;
    EXPECT_FALSE(Update(b));
    EXPECT_EQ(b->phase, 1);
    EXPECT_FALSE(b->launcher);
    EXPECT_EQ(soldiers[0].weaponSelector->wantedKind, 3);
    EXPECT_GE(b->timer, 0.5f);
    EXPECT_LE(b->timer, 1.0f);
    // The delay does not run while the selector is not ready.
    const float before = b->timer;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Update(b));
    EXPECT_FLOAT_EQ(b->timer, before);
    soldiers[0].weaponSelector->ready = true;
    int ticks = 0;
    // Facing is copied after each update, so the next one finds the human turned the way the last
    // one asked. The delay is at most 1.0, about 10 ticks, so 30 leaves room.
    while (b->phase == 1 && ticks < 30) {
        Update(b);
        Face();
        ++ticks;
    }
    ASSERT_EQ(b->phase, 3);
    EXPECT_TRUE(Pressed(AISoldierController::kUseItem));
    EXPECT_FLOAT_EQ(b->timer, 1.0f);
    // The key held for a second, then five seconds' wait.
    int held = 0;
    while (b->phase == 3) {
        Update(b);
        held += Pressed(AISoldierController::kUseItem);
    }
    // About a second at 0.1 s a tick (the float countdown may end a tick early).
    EXPECT_GE(held, 9);
    EXPECT_LE(held, 10);
    EXPECT_EQ(b->phase, 4);
    // Counts the updates that did not finish. Five seconds at 0.1 a tick gives 49 or 50, depending
    // on float rounding.
    int waited = 0;
    while (!Update(b)) ++waited;
    EXPECT_GE(waited, 49);
    EXPECT_LE(waited, 50);
}

TEST_F(FragLocationTest, ALauncherAimsAtTheFloorAndWaitsBriefly)
{
    GiveLauncher();
    soldiers[0].weaponSelector->ready = true;
    FragLocationBehavior* b = Make(point);
    EXPECT_FALSE(Update(b));
    ASSERT_EQ(b->phase, 1);
    EXPECT_TRUE(b->launcher);
    // The height of 0.5 is dropped to the floor of the level under the point; x and y stay.
    ExpectNear(b->target, HvVector3(18.0f, 18.0f, 0.0f));
    EXPECT_GE(b->timer, 2.0f);
    EXPECT_LE(b->timer, 3.0f);
    for (int i = 0; i < 40 && b->phase == 1; ++i) {
        Update(b);
        Face();
    }
    // A launcher has no key to hold, so it goes from phase 1 straight to 4. The wait of 0.1 then
    // takes one more update and ends on the second.
    ASSERT_EQ(b->phase, 4);
    EXPECT_FLOAT_EQ(b->timer, 0.1f);
    EXPECT_FALSE(Update(b));
    EXPECT_TRUE(Update(b));
}

TEST_F(FragLocationTest, EndsWithoutFiringWhenBlockedFriendsAreNearOrTheTeamThrewLately)
{
    GiveGrenade(false);
    {
        // No level holds the point.
        FragLocationBehavior* b = Make(HvVector3(50.0f, 50.0f, 0.0f));
        // Both rooms end at y 20, so (50, 50) is in neither and the behaviour ends at its first
        // update.
        EXPECT_TRUE(Update(b));
    }
    // Runs until the behaviour ends or reaches phase 3. True means it gave up, and false with
    // phase 3 means the throw began.
    const auto runToFire = [&](FragLocationBehavior* b) {
        bool done = false;
        for (int i = 0; i < 40 && !done && b->phase < 3; ++i) {
            done = Update(b);
            Face();
        }
        return done;
    };
    {
        // Something within 10 units along the aim.
        FragLocationBehavior* b = Make(point);
        EXPECT_FALSE(Update(b));
        const HvVector3 from = humans[0].GetMuzzlePosition();
        // The ray is blocked by its end point, so the test works out the end the behaviour will
        // use: from the muzzle along the throw direction for the clear range.
        humans[0].blockedRayEnds = {from + soldiers[0].ComputeThrow(point) * FragLocationBehavior::kClearRange};
        EXPECT_TRUE(runToFire(b));
        EXPECT_EQ(b->phase, 1);
        humans[0].blockedRayEnds.clear();
    }
    {
        // A team mate within 15 units of the point.
        humans[2].position = HvVector3(12.0f, 12.0f, 0.0f);
        FragLocationBehavior* b = Make(point);
        EXPECT_TRUE(runToFire(b));
        EXPECT_EQ(b->phase, 1);
        humans[2].position = HvVector3(3.0f, 10.0f, 0.0f);
    }
    {
        // No acting leader.
        team.leader = nullptr;
        FragLocationBehavior* b = Make(point);
        EXPECT_TRUE(runToFire(b));
        team.leader = &soldiers[1];
    }
    {
        FragLocationBehavior* b = Make(point);
        // With the ray, the team mate and the leader restored, the same throw goes ahead, so each
        // refusal above came from the one thing that was changed.
        EXPECT_FALSE(runToFire(b));
        EXPECT_EQ(b->phase, 3);
    }
}

TEST_F(FragLocationTest, StreamKeepsPhaseTargetTimerAndLauncher)
{
    FragLocationBehavior b;
    b.phase = 3;
    b.target = HvVector3(1, 2, 3);
    b.timer = 0.75f;
    b.launcher = true;
    std::stringstream s;
    b.WriteFields(s);
    EXPECT_EQ(s.str().size(), 4u + 12u + 4u + 1u);
    FragLocationBehavior back;
    ASSERT_TRUE(back.ReadFields(s));
    EXPECT_EQ(back.phase, 3);
    ExpectNear(back.target, HvVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(back.timer, 0.75f);
    EXPECT_TRUE(back.launcher);
    // The level pointer is not part of the 21 bytes, so it is null after reading.
    EXPECT_EQ(back.level, nullptr);
}

} // namespace
