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

struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

class Map {
public:
    Map()
    {
        mapwriter::Map map;
        for (int i = 0; i < 2; ++i) {
            mapwriter::Room r;
            r.name = std::to_string(i);
            const float x0 = 10.0f * float(i), x1 = x0 + 10.0f;
            r.floors.push_back({{x0, 0, 0}, {x1, 0, 0}, {x1, 20, 0}});
            r.floors.push_back({{x0, 0, 0}, {x1, 20, 0}, {x0, 20, 0}});
            mapwriter::AddBox(r, {x0 + 9.0f, 19.0f, 0.0f}, {x0 + 9.5f, 19.5f, 2.5f});
            r.levels.push_back({"level0", {x0 - 0.01f, -0.5f, -0.5f}, {x1 + 0.01f, 20.5f, 3.0f}, {}});
            map.rooms.push_back(r);
        }
        map.lines.push_back({"door1", {10, 8, 0}, {10, 12, 0}});
        const std::string path = rig.Write("doors.map", mapwriter::WriteMap(map));
        ok = loader.Load(path.c_str()) && loader.LoadRoomData();
        scene = HvSimScene::Get();
        if (!ok || !scene) return;
        for (int i = 0; i < 2; ++i) rooms[i] = scene->FindRoomByName(HvString(std::to_string(i).c_str()));
        line = AIFindTransitionLine(HvString("door1"));
    }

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
    DoorWorld() { Install(this); }
    ~DoorWorld() override { Install(nullptr); }
    bool Exists(int32_t id) override { return doors.count(id) || others.count(id); }
    bool Look(int32_t id, AIDoorView& out) override
    {
        auto it = doors.find(id);
        if (it == doors.end()) return false;
        out = it->second;
        return true;
    }
    void NotifyLocked() override
    {
        ++lockedNotices;
        AIDoorWorld::NotifyLocked();
    }
    std::map<int32_t, AIDoorView> doors;
    std::map<int32_t, int> others;
    int lockedNotices = 0;
};

constexpr int32_t kDoor = 700;

class DoorThrowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(map.ok);
        ASSERT_NE(map.line, nullptr);
        ASSERT_NE(map.rooms[1], nullptr);
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        g_HvRandom.Seed(5);
        AIDoorView door;
        door.position = HvVector3(10.0f, 8.5f, 0.0f);
        door.boxCentre = HvVector3(10.0f, 9.5f, 1.0f);
        door.room = map.rooms[1];
        doors.doors[kDoor] = door;
        for (int i = 0; i < 3; ++i) {
            soldiers[i].team = &team;
            world.Add(&soldiers[i], &humans[i]);
            team.members.push_back(&soldiers[i]);
            humans[i].level = map.rooms[0]->GetLevel(0);
            humans[i].position = HvVector3(3.0f, 2.0f + 4.0f * float(i), 0.0f);
            soldiers[i].AttachHuman();
            soldiers[i].UpdatePositionCache();
        }
        team.active = 3;
        team.leader = &soldiers[1];
    }
    void TearDown() override { HvClock::GetInstance()->gameTime = 0.0f; }

    // One direct update of the behaviour on soldier 0 (its controls fresh).
    template <class B>
    bool Update(B* b)
    {
        aisoldiertest::Step(0.1f);
        soldiers[0].ResetControls();
        soldiers[0].UpdatePositionCache();
        bool done = false;
        AIBehavior* pushed = nullptr;
        b->UpdateSoldier(&soldiers[0], done, pushed);
        return done;
    }
    bool Pressed(uint8_t action) const { return (soldiers[0].GetControls().statusFlags & action) != 0; }
    HvVector3 WalkTarget(AIBehavior* b, int32_t at = 0) const
    {
        AIBehavior* walk = b->subStack->GetAt(at);
        EXPECT_NE(walk, nullptr);
        if (!walk) return HvVector3(-1, -1, -1);
        EXPECT_EQ(walk->typeIndex, LocationBehavior::kTypeIndex);
        return static_cast<LocationBehavior*>(walk)->target;
    }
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
    ExpectNear(b.standPoint, HvVector3(9.3f, 9.5f, 0.0f));
    ExpectNear(WalkTarget(&b), b.approachPoint);
    // The walk ended short of the door: one more walk, to the stand point.
    b.subStack->Clear();
    EXPECT_FALSE(Update(&b));
    ExpectNear(WalkTarget(&b), b.standPoint);
    EXPECT_FALSE(b.walkToStandPointPending);
    // Now within 2 units of the door's centre: opening, crouched, the key
    // pressed each tick once the human is crouched.
    b.subStack->Clear();
    humans[0].position = HvVector3(9.0f, 9.5f, 0.0f);
    EXPECT_FALSE(Update(&b));
    EXPECT_EQ(b.phase, 2);
    EXPECT_FALSE(Update(&b));
    EXPECT_EQ(soldiers[0].wantedStance, 1);
    EXPECT_FALSE(Pressed(AISoldierController::kPerformAction));
    humans[0].stance = 1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Update(&b));
        EXPECT_EQ(b.phase, 2);
        EXPECT_TRUE(Pressed(AISoldierController::kPerformAction));
    }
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
    EXPECT_TRUE(Update(&b));
    EXPECT_EQ(b.phase, 1);
}

TEST_F(DoorThrowTest, IsDoorOpenAnswersForNoIdAGoneDoorAndTheFlag)
{
    OpenSpecifiedDoorBehavior b;
    EXPECT_FALSE(b.IsDoorOpen());
    b.SetDoorId(kDoor);
    EXPECT_FALSE(b.IsDoorOpen());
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
    EXPECT_EQ(back.transitionLine, nullptr);
    EXPECT_FALSE(Update(&back));
    EXPECT_EQ(back.transitionLine, map.line);
}

} // namespace
