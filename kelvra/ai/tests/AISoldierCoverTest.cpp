// Run for cover and move in formation on a small written room: a 20 x 20
// floor with six cover spots placed by hand in two rows; and the location
// behaviour's path search on the sample map.
#include <cmath>

#include <gtest/gtest.h>

#include "AISampleMap.h"
#include "MapFileTestSupport.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "testing/MapWriter.h"
#include "world/HvCoverPoint.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "AICoverVehicle.h"
#include "AIFireTeamTestSupport.h"
#include "ai/controllers/AIControllers.h"
#include "AISoldierTestSupport.h"
#include "CorvaneBuildPaths.h"

namespace {

constexpr float kEye = 1.6f;

struct Settings {
    Settings() { HvSceneSettings::Create(); }
    ~Settings() { HvSceneSettings::Destroy(); }
};

// The room, loaded into the global scene (no post-load steps, so no cover
// from the pillar's walls), with its six spots: x 4 and 8,
// y 4, 8 and 12, all with a stand-off of 0.5 (round cover, hiding from
// every side); the spot at (8, 12) is low cover.
class Room {
public:
    Room()
    {
        mapwriter::Map map;
        mapwriter::Room r;
        r.name = "0";
        r.floors.push_back({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}});
        r.floors.push_back({{0, 0, 0}, {20, 20, 0}, {0, 20, 0}});
        // A pillar in the far corner gives the room its height.
        mapwriter::AddBox(r, {19.0f, 19.0f, 0.0f}, {19.5f, 19.5f, 2.5f});
        r.levels.push_back({"level0", {-0.5f, -0.5f, -0.5f}, {20.5f, 20.5f, 3.0f}, {}});
        map.rooms.push_back(r);
        const std::string path = rig.Write("cover.map", mapwriter::WriteMap(map));
        ok = loader.Load(path.c_str()) && loader.LoadRoomData();
        scene = HvSimScene::Get();
        if (!ok || !scene) return;
        level = scene->FindRoomByName(HvString("0"))->GetLevel(0);
        if (!level) return;
        for (float x : {4.0f, 8.0f})
            for (float y : {4.0f, 8.0f, 12.0f}) {
                level->AddCoverPoint(HvVector3(x, y, 0.0f), HvVector2(1, 0), HvVector2(0, 1),
                                     x == 8.0f && y == 12.0f ? 1 : 0, 0);
                level->coverPoints[level->coverPoints.Count() - 1].reach = 0.5f;
            }
    }
    int32_t CountOccupied() const
    {
        int32_t n = 0;
        for (const HvCoverPoint& c : level->coverPoints) n += c.secondFlag == 1;
        return n;
    }

    Settings settings;
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    bool ok = false;
    HvSimScene* scene = nullptr;
    HvSimLevel* level = nullptr;
};

// ---- run for cover

class CoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(room.ok);
        ASSERT_NE(room.level, nullptr);
        ASSERT_EQ(room.level->coverPoints.Count(), 6);
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        g_HvRandom.Seed(3);
        for (int i = 0; i < 2; ++i) {
            soldiers[i].team = &team;
            world.Add(&soldiers[i], &humans[i]);
            team.members.push_back(&soldiers[i]);
            humans[i].level = room.level;
            // Far apart, so that they never give way to each other.
            humans[i].position = i == 0 ? HvVector3(2.0f, 2.0f, 0.0f) : HvVector3(2.0f, 16.0f, 0.0f);
            soldiers[i].AttachHuman();
            soldiers[i].UpdatePositionCache();
        }
        team.combatRule = aisoldiertest::FakeTeam::kRecon;
    }
    void TearDown() override
    {
        for (auto& s : soldiers) s.ReleaseSpot();
        HvClock::GetInstance()->gameTime = 0.0f;
    }
    RunForCoverBehavior* Run(int i, float radius = 50.0f)
    {
        auto* b = new RunForCoverBehavior();
        b->threatPoint = threat;
        b->searchRadius = radius;
        soldiers[i].behaviours->PushFront(b);
        return b;
    }
    void Tick(int i)
    {
        aisoldiertest::Step(0.1f);
        soldiers[i].Update();
        world.Take();
    }

    Room room;
    aisoldiertest::World world;
    aisoldiertest::FakeHuman humans[2] = {aisoldiertest::FakeHuman{11}, aisoldiertest::FakeHuman{12}};
    aisoldiertest::FakeTeam team;
    AISoldierController soldiers[2];
    HvVector3 threat{18.0f, 8.0f, 1.5f};
};

TEST_F(CoverTest, EachSoldierReservesItsOwnSpotAndTheWalkIsBounded)
{
    RunForCoverBehavior* a = Run(0);
    RunForCoverBehavior* b = Run(1);
    Tick(0);
    Tick(1);
    ASSERT_TRUE(a->coverFound);
    ASSERT_TRUE(b->coverFound);
    EXPECT_EQ(room.CountOccupied(), 2);
    ASSERT_NE(soldiers[0].GetHeldCoverPoint(), nullptr);
    ASSERT_NE(soldiers[1].GetHeldCoverPoint(), nullptr);
    EXPECT_NE(soldiers[0].GetHeldCoverPoint(), soldiers[1].GetHeldCoverPoint());
    // The nearest spot, (4, 4); the stand point lies behind it, away from the
    // threat by the clearance (0.35) plus the stand-off (0.5), on the floor.
    EXPECT_FLOAT_EQ(soldiers[0].GetHeldCoverPoint()->position.x, 4.0f);
    EXPECT_FLOAT_EQ(soldiers[0].GetHeldCoverPoint()->position.y, 4.0f);
    const HvVector3 away = HvVector3(4.0f - 18.0f, 4.0f - 8.0f, 0.0f) * (1.0f / std::sqrt(196.0f + 16.0f));
    EXPECT_NEAR(a->coverPosition.x, 4.0f + away.x * 0.85f, 1e-4f);
    EXPECT_NEAR(a->coverPosition.y, 4.0f + away.y * 0.85f, 1e-4f);
    EXPECT_NEAR(a->coverPosition.z, 0.0f, 1e-4f);
    // The walk is a location behaviour with a bounded route.
    ASSERT_FALSE(a->subStack->IsEmpty());
    auto* walk = static_cast<LocationBehavior*>(a->subStack->GetAt(0));
    ASSERT_EQ(walk->typeIndex, LocationBehavior::kTypeIndex);
    const float d = std::sqrt(soldiers[0].eyePosition.DistanceSquared(a->coverPosition));
    EXPECT_NEAR(walk->maxPathLength, 1.2f * d + 3.0f, 1e-4f);
    // Giving the spot up frees it for others.
    soldiers[0].ReleaseSpot();
    EXPECT_EQ(room.CountOccupied(), 1);
}

TEST_F(CoverTest, ArrivalCrouchesAtLowCoverAndWatchesTheThreat)
{
    // Take the other spots first so that soldier 0 gets the low one.
    for (HvCoverPoint& c : room.level->coverPoints)
        if (!(c.position.x == 8.0f && c.position.y == 12.0f)) c.secondFlag = 1;
    RunForCoverBehavior* a = Run(0);
    Tick(0);
    ASSERT_TRUE(a->coverFound);
    EXPECT_TRUE(a->crouchAtCover);
    Tick(0);
    EXPECT_EQ(soldiers[0].pace, 2); // runs unless the team is careful
    EXPECT_EQ(soldiers[0].wantedStance, 1);
    humans[0].position = a->coverPosition;
    for (int i = 0; i < 4 && !soldiers[0].behaviours->IsEmpty(); ++i) Tick(0);
    EXPECT_TRUE(soldiers[0].behaviours->IsEmpty());
    EXPECT_TRUE(soldiers[0].spotReserved);
    EXPECT_TRUE(soldiers[0].spotFlag);
    EXPECT_NE(soldiers[0].GetHeldCoverPoint(), nullptr);
    EXPECT_EQ(soldiers[0].pace, 1);
    EXPECT_GT(soldiers[0].lookInterval, 0.0f);
    for (HvCoverPoint& c : room.level->coverPoints) c.secondFlag = 0;
}

// A wreck shelters anybody, before the world's spots, and none of the
// world's spots is reserved for a soldier who runs to a wreck.
TEST_F(CoverTest, AWreckBesideTheSoldierComesBeforeTheRoomsSpots)
{
    aitest::FakeVehicleLinks links;
    aitest::LevelVehicle wreck(7);
    wreck.level = room.level;
    wreck.position = HvVector3(10.0f, 10.0f, 0.0f);
    aitest::FakeVehicles()[7] = &wreck;
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    mgr->ClearCompanies();
    mgr->CreateCompany(0, "C0");
    mgr->CreateCompany(1, "C1");
    auto* ground = static_cast<AIGroundVehicleController*>(mgr->CreateGroundVehicleController(1, 0, "apc", 7));
    ground->PreUpdate(); // parked: its spots are built
    ground->position = wreck.position;
    ASSERT_FALSE(ground->coverStale);
    // Intact, another company's vehicle shelters nobody here: the room's spot.
    RunForCoverBehavior* a = Run(0);
    Tick(0);
    ASSERT_TRUE(a->coverFound);
    EXPECT_EQ(room.CountOccupied(), 1);
    soldiers[0].behaviours->Clear();
    soldiers[0].ReleaseSpot();

    wreck.destroyed = true;
    a = Run(0);
    Tick(0);
    ASSERT_TRUE(a->coverFound);
    const HvCoverPoint* taken = nullptr;
    for (int32_t i = 0; i < AIGroundVehicleController::kCoverPoints; ++i)
        if (ground->GetCoverPoint(i)->position == a->coverPosition) taken = ground->GetCoverPoint(i);
    ASSERT_NE(taken, nullptr) << "the soldier runs to a spot beside the wreck";
    EXPECT_TRUE(taken->InArc(threat));
    EXPECT_EQ(a->coverLevel, room.level);
    EXPECT_EQ(room.CountOccupied(), 0);
    EXPECT_EQ(soldiers[0].GetHeldCoverPoint(), nullptr);
    soldiers[0].behaviours->Clear();
    mgr->ClearCompanies();
}

TEST_F(CoverTest, ArrivingShortOfTheCoverGivesTheSpotBack)
{
    RunForCoverBehavior* a = Run(0);
    Tick(0);
    ASSERT_TRUE(a->coverFound);
    // The walk ended far from the cover.
    a->subStack->Clear();
    humans[0].position = HvVector3(12.0f, 18.0f, 0.0f);
    Tick(0);
    EXPECT_TRUE(soldiers[0].behaviours->IsEmpty());
    EXPECT_EQ(soldiers[0].GetHeldCoverPoint(), nullptr);
    EXPECT_EQ(room.CountOccupied(), 0);
    EXPECT_EQ(soldiers[0].wantedStance, 1);
}

TEST_F(CoverTest, NoCoverInReachCrouchesHereAndAHeldCoverEndsAtOnce)
{
    Run(0, 1.0f);
    Tick(0);
    EXPECT_TRUE(soldiers[0].behaviours->IsEmpty());
    EXPECT_EQ(soldiers[0].wantedStance, 1);
    EXPECT_EQ(room.CountOccupied(), 0);

    soldiers[0].ReservePathPoint(room.level, 2, room.level->coverPoints[2].position);
    RunForCoverBehavior* b = Run(0);
    Tick(0);
    EXPECT_TRUE(soldiers[0].behaviours->IsEmpty());
    (void)b;
    EXPECT_EQ(room.CountOccupied(), 1);
}

TEST_F(CoverTest, SpotWithoutStandOffIsUsedAsItIs)
{
    HvCoverPoint& spot = room.level->coverPoints[4];
    spot.reach = 0.0f;
    RunForCoverBehavior b;
    b.threatPoint = threat;
    b.SetCover(&soldiers[0], &spot, room.level);
    EXPECT_EQ(b.coverPosition.x, spot.position.x);
    EXPECT_EQ(b.coverPosition.y, spot.position.y);
    EXPECT_EQ(soldiers[0].GetHeldCoverPoint(), &spot);
    EXPECT_EQ(spot.secondFlag, 1);
    // A record not of that level is chosen but not held.
    HvCoverPoint loose;
    RunForCoverBehavior c;
    c.SetCover(&soldiers[1], &loose, room.level);
    EXPECT_TRUE(c.coverFound);
    EXPECT_EQ(soldiers[1].GetHeldCoverPoint(), nullptr);
    spot.reach = 0.5f;
}

// ---- move in formation

class FormationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(room.ok);
        team = fixture.AddTeam(3, HvVector3(5.0f, 5.0f, 0.0f));
        leader = team->members[0];
        follower = team->members[1];
        // The follower walks through a human of its own whose way can be blocked.
        own.level = room.level;
        own.position = HvVector3(5.0f, 6.0f, 0.0f);
        aisoldiertest::World::Current() = nullptr;
        follower->human = &own;
        follower->humanId = 101;
        follower->formationSlot = 1;
        follower->level = room.level;
        follower->UpdatePositionCache();
        follower->level = room.level;
        // The leader's trail and the team's slot 1.
        leader->trailCount = 3;
        for (int i = 0; i < 3; ++i) {
            leader->trailPoints[i] = HvVector3(5.0f - float(i), 5.0f, kEye);
            leader->trailLevels[i] = room.level;
        }
        team->slotPositions[1] = HvVector3(3.0f, 7.0f, 0.0f);
        team->heading = HvVector3(1.0f, 0.0f, 0.0f);
        b = OrlAIMgr::GetInstance()->AllocMoveInFormationBehavior();
        b->SetLeader(leader);
        follower->behaviours->PushFront(b);
    }
    bool Run()
    {
        aisoldiertest::Step(0.1f);
        follower->ResetControls();
        follower->eyePosition = own.position + HvVector3(0.0f, 0.0f, kEye);
        bool done = false;
        AIBehavior* pushed = nullptr;
        b->UpdateSoldier(follower, done, pushed);
        return done;
    }
    uint16_t Keys() const { return follower->GetControls().actionFlags & AISoldierController::kMoveKeys; }

    Room room;
    aiteam::Fixture fixture;
    aisoldiertest::FakeHuman own{101};
    AIFireTeamController* team = nullptr;
    AISoldierController* leader = nullptr;
    AISoldierController* follower = nullptr;
    MoveInFormationBehavior* b = nullptr;
};

TEST_F(FormationTest, ThePlaceIsTheTeamSlotOnTheFloor)
{
    HvVector3 place, direction;
    HvSimLevel* placeLevel = nullptr;
    bool running = true;
    ASSERT_TRUE(b->GetPlace(follower, leader, place, placeLevel, direction, running));
    EXPECT_EQ(placeLevel, room.level);
    EXPECT_FLOAT_EQ(place.x, 3.0f);
    EXPECT_FLOAT_EQ(place.y, 7.0f);
    EXPECT_NEAR(place.z, 0.05f, 1e-4f);
    EXPECT_FALSE(running);
    EXPECT_FLOAT_EQ(direction.x, 1.0f);
    // Following the trail instead: trail point 1.
    b->followTrail = true;
    ASSERT_TRUE(b->GetPlace(follower, leader, place, placeLevel, direction, running));
    EXPECT_FLOAT_EQ(place.x, 4.0f);
    // A slot beyond the leader's trail has no place.
    b->followTrail = false;
    follower->formationSlot = 3;
    EXPECT_FALSE(b->GetPlace(follower, leader, place, placeLevel, direction, running));
}

TEST(FormationVehicle, SlotsBesideAndBehindAVehicle)
{
    const HvVector3 boxMin(-2.0f, -1.0f, 0.0f), boxMax(2.0f, 1.0f, 2.0f);
    const HvVector3 at(10.0f, 20.0f, 0.0f);
    // Facing +x: slot 0 is 6.65 behind and 2.5 to the left (+y), raised 5.
    HvVector3 p = MoveInFormationBehavior::VehicleSlotPlace(0, boxMin, boxMax, at, HvVector3(1, 0, 0), 1.65f);
    EXPECT_NEAR(p.x, 10.0f - 6.65f, 1e-4f);
    EXPECT_NEAR(p.y, 20.0f + 2.5f, 1e-4f);
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
    // Slot 1 on the other side, at box minimum y - 2.25.
    p = MoveInFormationBehavior::VehicleSlotPlace(1, boxMin, boxMax, at, HvVector3(1, 0, 0), 1.65f);
    EXPECT_NEAR(p.y, 20.0f - 3.25f, 1e-4f);
    // Facing +y: behind is -y and left is -x.
    p = MoveInFormationBehavior::VehicleSlotPlace(0, boxMin, boxMax, at, HvVector3(0, 3, 1), 1.65f);
    EXPECT_NEAR(p.x, 10.0f - 2.5f, 1e-4f);
    EXPECT_NEAR(p.y, 20.0f - 6.65f, 1e-4f);
}

// The engagement's cover look-ups share this room.
TEST_F(FormationTest, CoverNearTheThreatAndNearTheSoldier)
{
    // No contact: the team's last contact position is the threat.
    team->lastContactPosition = HvVector3(4.5f, 11.0f, 0.0f);
    const HvCoverPoint* c = FindCoverNearThreat(follower);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->position.x, 4.0f);
    EXPECT_EQ(c->position.y, 12.0f);
    // A contact that is a human: nearest to it instead.
    aiteam::Object& enemy = fixture.world.Add(888);
    enemy.company = 1;
    enemy.position = HvVector3(9.0f, 3.0f, 0.0f);
    AIContact contact;
    contact.objectId = 888;
    contact.position = enemy.position;
    contact.reportTime = HvClock::GetInstance()->gameTime;
    ASSERT_TRUE(team->ShareContact(contact));
    c = FindCoverNearThreat(follower);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->position.x, 8.0f);
    EXPECT_EQ(c->position.y, 4.0f);
    // Nearest to the soldier's human at (5, 6): a tie of (4, 4) and (4, 8), the
    // first listed wins.
    c = FindCoverNearSoldier(follower);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->position.x, 4.0f);
    EXPECT_EQ(c->position.y, 4.0f);
    // A soldier on no level finds none.
    follower->level = nullptr;
    EXPECT_EQ(FindCoverNearThreat(follower), nullptr);
}

TEST_F(FormationTest, NearThePlaceNothingIsPressed)
{
    own.position = HvVector3(3.5f, 7.0f, 0.0f);
    EXPECT_FALSE(Run());
    EXPECT_TRUE(b->atPlace);
    EXPECT_EQ(Keys(), 0);
    EXPECT_TRUE(b->subStack->IsEmpty());
}

TEST_F(FormationTest, AheadOfThePlaceWaitsAndBehindItWalksThere)
{
    own.position = HvVector3(6.0f, 7.0f, 0.0f); // 3 ahead along the heading
    Run();
    EXPECT_TRUE(b->atPlace);
    EXPECT_EQ(Keys(), 0);
    own.position = HvVector3(-3.0f, 7.0f, 0.0f); // 6 behind: runs to catch up
    Run();
    EXPECT_FALSE(b->atPlace);
    EXPECT_EQ(follower->pace, 2);
    EXPECT_EQ(follower->goalPoint.x, 3.0f);
}

TEST_F(FormationTest, BlockedWayPushesALocationWithTheSpacingAsItsRadius)
{
    own.position = HvVector3(-3.0f, 7.0f, 0.0f);
    own.pathBlocked = true;
    b->spacing = 2.5f;
    Run();
    ASSERT_FALSE(b->subStack->IsEmpty());
    auto* walk = static_cast<LocationBehavior*>(b->subStack->GetAt(0));
    EXPECT_EQ(walk->typeIndex, LocationBehavior::kTypeIndex);
    EXPECT_EQ(walk->arrivalRadius, 2.5f);
    // Blocked from the trail too, the place falls back to the leader's trail
    // point for the slot.
    EXPECT_FLOAT_EQ(walk->target.x, 4.0f);
    EXPECT_EQ(walk->targetLevel, room.level);
}

TEST_F(FormationTest, EndsWhenTheLeaderDiesOrIsUnknownAndComesFreshFromThePool)
{
    fixture.world.Find(100)->destroyed = true;
    EXPECT_TRUE(Run());
    fixture.world.Find(100)->destroyed = false;
    b->leaderId = 4242;
    EXPECT_TRUE(Run());
    b->followTrail = true;
    b->spacing = 4.0f;
    follower->behaviours->Clear();
    MoveInFormationBehavior* again = OrlAIMgr::GetInstance()->AllocMoveInFormationBehavior();
    EXPECT_FALSE(again->followTrail);
    EXPECT_EQ(again->spacing, 1.65f);
    EXPECT_EQ(again->typeIndex, 3);
    again->Release();
}

} // namespace

// ---- location on the sample map: a real path search

namespace {

class SampleWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = aitest::LoadTrainingMap(loader);
        ASSERT_NE(scene, nullptr);
        first = aitest::FirstLevel(scene, "0");
        last = aitest::FirstLevel(scene, "3");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(last, nullptr);
        ASSERT_GT(first->pathPoints.Count(), 0);
        ASSERT_GT(last->pathPoints.Count(), 0);
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        HvClock::GetInstance()->gameTime = 100.0f;
        HvClock::GetInstance()->frameTime = 0.1f;
        soldier.team = &team;
        world.Add(&soldier, &human);
        human.level = first;
        human.position = first->pathPoints[0].position - HvVector3(0.0f, 0.0f, kEye);
        soldier.AttachHuman();
        soldier.UpdatePositionCache();
    }
    void TearDown() override { HvClock::GetInstance()->gameTime = 0.0f; }
    // Runs the walk's search until it hands over its route or ends.
    LocationBehavior* Search(float maxPathLength, bool& ended)
    {
        LocationBehavior* b = OrlAIMgr::GetInstance()->AllocLocationBehavior();
        b->target = last->pathPoints[last->pathPoints.Count() - 1].position;
        b->targetLevel = last;
        b->usePathSearch = true;
        b->maxPathLength = maxPathLength;
        soldier.behaviours->PushFront(b);
        ended = false;
        for (int i = 0; i < 20; ++i) {
            aisoldiertest::Step(0.1f);
            soldier.Update();
            world.Take();
            if (soldier.behaviours->IsEmpty()) {
                ended = true;
                break;
            }
            if (!b->subStack->IsEmpty()) break;
        }
        return b;
    }

    Settings settings;
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = nullptr;
    HvSimLevel* first = nullptr;
    HvSimLevel* last = nullptr;
    aisoldiertest::World world;
    aisoldiertest::FakeHuman human{21};
    aisoldiertest::FakeTeam team;
    AISoldierController soldier;
};

TEST_F(SampleWalkTest, ARouteToAnotherRoomRunsItsFirstLegFirst)
{
    bool ended = false;
    LocationBehavior* b = Search(100000000.0f, ended);
    ASSERT_FALSE(ended);
    ASSERT_FALSE(b->subStack->IsEmpty());
    int groups = 0;
    for (AIBehavior* g = b->subStack->Head(); g; g = g->next) {
        EXPECT_TRUE(g->IsGeneric());
        ++groups;
    }
    EXPECT_GE(groups, 1);
    EXPECT_LE(groups, 3);
    // The first leg starts where the soldier stands; its level is the start's.
    auto* leg = static_cast<LocationBehavior*>(b->subStack->GetAt(0));
    ASSERT_EQ(leg->typeIndex, LocationBehavior::kTypeIndex);
    EXPECT_EQ(leg->targetLevel, first);
}

TEST_F(SampleWalkTest, ARouteLongerThanAllowedIsRefused)
{
    bool ended = false;
    Search(100000000.0f, ended);
    ASSERT_FALSE(ended);
    soldier.behaviours->Clear();
    Search(5.0f, ended);
    EXPECT_TRUE(ended);
}

} // namespace

// ---- location: fire on the move under the team's rules

namespace {

class FireOnTheMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        team = fixture.AddTeam(1, HvVector3(0.0f, 0.0f, 0.0f));
        soldier = team->members[0];
        AISoldierItem rifle;
        rifle.kind = AISoldierItem::kFirearm;
        rifle.ammo = 60;
        rifle.rounds = 30;
        rifle.weaponType = 1;
        own.items.push_back(rifle);
        own.state.itemIndex = 0;
        own.state.facing = HvVector3(1.0f, 0.0f, 0.0f);
        own.state.bodyDirection = HvVector3(1.0f, 0.0f, 0.0f);
        soldier->human = &own;
        soldier->UpdatePositionCache();
        // A hostile 20 ahead, reported just now, at the height of the
        // soldier's aim point (the walk turns the soldier flat toward its
        // target, so only a level shot finds its facing reached).
        aiteam::Object& enemy = fixture.world.Add(777);
        enemy.company = 1;
        enemy.position = HvVector3(20.0f, 0.0f, 1.5f);
        AIContact c;
        c.objectId = 777;
        c.position = enemy.position;
        c.level = &level;
        c.reportTime = HvClock::GetInstance()->gameTime;
        ASSERT_TRUE(team->ShareContact(c));
        walk = OrlAIMgr::GetInstance()->AllocLocationBehavior();
        walk->target = HvVector3(40.0f, 0.0f, kEye);
        walk->targetLevel = &level;
        soldier->level = walk->targetLevel;
        soldier->behaviours->PushFront(walk);
    }
    // Ticks the walk alone for a while; how many ticks pressed the trigger.
    int Walk(int ticks)
    {
        int pressed = 0;
        for (int i = 0; i < ticks; ++i) {
            fixture.Advance(0.1f);
            soldier->ResetControls();
            soldier->weaponSelector->ready = true;
            soldier->UpdatePositionCache();
            soldier->level = walk->targetLevel;
            bool done = false;
            AIBehavior* pushed = nullptr;
            walk->UpdateSoldier(soldier, done, pushed);
            own.state.facing = soldier->wantedFacing;
            pressed += (soldier->GetControls().statusFlags & AISoldierController::kUseItem) != 0;
        }
        return pressed;
    }

    aiteam::Fixture fixture;
    aisoldiertest::FakeHuman own{100};
    AIFireTeamController* team = nullptr;
    AISoldierController* soldier = nullptr;
    LocationBehavior* walk = nullptr;
    HvSimLevel level; // a level of no room
};

TEST_F(FireOnTheMoveTest, ReconNeverFiresAndSuppressFiresBursts)
{
    struct Case {
        const char* what;
        int32_t movement, combat;
        bool fires;
    };
    const Case cases[] = {
        {"recon, advance at all costs", IAISoldierTeam::kAdvanceAtAllCosts, IAISoldierTeam::kRecon, false},
        {"assault, advance", IAISoldierTeam::kAdvance, IAISoldierTeam::kAssault, false},
        {"assault, advance at all costs", IAISoldierTeam::kAdvanceAtAllCosts, IAISoldierTeam::kAssault, false},
        {"suppress", IAISoldierTeam::kHold, IAISoldierTeam::kSuppress, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        team->movementROE = c.movement;
        team->combatROE = c.combat;
        walk->burstEndTime = 0.0f;
        walk->firing = false;
        const int pressed = Walk(40);
        // Assault needs the soldier's own sight of the hostile, which no
        // awareness gives here.
        EXPECT_EQ(pressed > 0, c.fires) << pressed;
    }
}

} // namespace

namespace {

TEST_F(FireOnTheMoveTest, AContactLastSeenOverAMinuteAgoIsNotFiredAt)
{
    team->combatROE = IAISoldierTeam::kSuppress;
    fixture.Advance(1000.0f);
    AIContact c;
    c.objectId = 777;
    c.position = HvVector3(20.0f, 0.0f, 1.5f);
    c.level = &level;
    c.reportTime = HvClock::GetInstance()->gameTime - 61.0f;
    team->contacts.clear();
    team->contacts.push_back(c);
    EXPECT_EQ(Walk(40), 0);
    team->contacts[0].reportTime = HvClock::GetInstance()->gameTime - 59.0f;
    EXPECT_GT(Walk(40), 0);
}

} // namespace
