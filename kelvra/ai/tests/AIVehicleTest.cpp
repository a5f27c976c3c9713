// The vehicle AI: the controllers' turning, speeds, routes, trail and record;
// the threat list, weapon selector and weapon user; the vehicle location and
// engage-threat behaviours; the AI's console commands.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "AITestSupport.h"
#include "AIVehicleTestSupport.h"
#include "ai/controllers/AIControllers.h"
#include "ai/manager/AIConsoleCommands.h"
#include "foundation/HvConsole.h"
#include "framework/HvClock.h"
#include "world/HvCoverPoint.h"

using namespace aitest;

namespace {

// Drives a ground and an air vehicle controller against a fake vehicle kept under id 7, then reads
// the outcome from the fake's fields and the controller's record. A full Update reads the vehicle,
// runs the behaviours, threat list and weapon logic, and writes the controls back; tests that call
// one step directly must first set whatever Update would have read. Game time moves only where a
// test moves it, so ages, delays and bursts are exact. The AI manager, clock, vehicle table and
// console are shared by the whole process, so the fixtures put them into a known state before each
// test. The console tests replace the soldier and cover searches with recorders and check which
// calls a typed line leads to.
constexpr float kDeg = 3.14159265f / 180.0f;

// Both controllers point at the same fake vehicle, so a test that ticks one and then the other
// carries the vehicle's position, heading and controls over between them.
class VehicleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager outlives each test and several tests switch the AI off, so it is switched on
        // again here; with it off, Update writes nothing.
        OrlAIMgr::GetInstance()->SetAIEnabled(true);
        clock = HvClock::GetInstance();
        // A tenth of a second per tick turns a turn rate of 1 rad/s into a step of 0.1 rad, about
        // 5.73 degrees, which the expected headings below rely on.
        clock->frameTime = 0.1f;
        clock->gameTime = 100.0f;
        // The table holds a plain pointer to a fixture member, valid only while this test runs.
        // Entering it anew for each test also undoes the erase some tests do.
        FakeVehicles()[7] = &vehicle;
        ground.vehicleId = 7;
        air.vehicleId = 7;
    }
    HvClock* clock = nullptr;
    FakeVehicleLinks links;
    FakeVehicle vehicle{7};
    AIGroundVehicleController ground;
    AIAirVehicleController air;
};

// ---- turning and speed

TEST_F(VehicleTest, TurnsThroughZeroTheShortWay)
{
    // The step is rate times 0.1 s. From 350 degrees at 1 rad/s the heading becomes 355.73, not
    // 344.27, because the short way to 10 leads up through 0; from 10 toward 350 it becomes 4.27.
    // At 10 rad/s the step is 57.3 degrees, so the 20 degree error is closed exactly and not
    // overshot.
    struct Case {
        float from, to, rate, expectDeg;
    } cases[] = {
        {350.0f, 10.0f, 0.1f / 0.1f, 350.0f + 0.1f / kDeg}, // one step up through 0
        {10.0f, 350.0f, 0.1f / 0.1f, 10.0f - 0.1f / kDeg},  // one step down through 0
        {350.0f, 10.0f, 10.0f, 10.0f},                      // the step is larger than the 20 degree error
        {90.0f, 80.0f, 1.0f, 90.0f - 0.1f / kDeg},
    };
    for (const Case& c : cases) {
        vehicle.heading = c.from * kDeg;
        vehicle.turnRate = c.rate;
        // The turn is called without the Update that copies the vehicle's heading into the record,
        // so the starting heading has to be set in the record too.
        ground.Record().heading = c.from * kDeg;
        ground.Record().desiredHeadingDir = HvVector3(std::cos(c.to * kDeg), std::sin(c.to * kDeg), 0.0f);
        ground.cruiseSpeed = 2.0f;
        ground.Record().speed = 2.0f;
        ground.TurnTowardWantedHeading(&vehicle, 0.1f);
        float got = ground.Record().heading / kDeg;
        // Brings the expected angle into 0 to 360 before comparing. The 360 is added first because
        // fmod keeps the sign of its first argument, and a negative angle would stay negative.
        float want = std::fmod(c.expectDeg + 360.0f, 360.0f);
        EXPECT_NEAR(got, want, 0.01f) << c.from << " -> " << c.to;
        EXPECT_NEAR(ground.Record().headingDir.x, std::cos(want * kDeg), 1e-4f);
    }
}

TEST_F(VehicleTest, SlowsForTurnsByErrorAndKind)
{
    // With a cruise speed of 6 the values fit 6 x (1 - error / 90) with a lower limit by kind: 60
    // degrees gives 2 for both, 80 gives 0.6667, which a wheeled vehicle raises to 1. From 90
    // degrees on only the limit is left, 1.0 wheeled and 0.1 tracked, so the vehicle still creeps
    // while it turns.
    struct Case {
        float errorDeg;
        bool wheeled;
        float speed;
    } cases[] = {
        {60.0f, true, 2.0f},  {60.0f, false, 2.0f}, {80.0f, true, 1.0f}, {80.0f, false, 0.6667f},
        {90.0f, true, 1.0f},  {90.0f, false, 0.1f}, {135.0f, false, 0.1f},
    };
    for (const Case& c : cases) {
        vehicle.wheeled = c.wheeled;
        vehicle.turnRate = 0.1f; // a 0.01 rad step: every error here is larger
        ground.cruiseSpeed = 6.0f;
        ground.Record().speed = 6.0f;
        ground.Record().heading = 0.0f;
        ground.Record().desiredHeadingDir =
            HvVector3(std::cos(c.errorDeg * kDeg), std::sin(c.errorDeg * kDeg), 0.0f);
        ground.TurnTowardWantedHeading(&vehicle, 0.1f);
        EXPECT_NEAR(ground.Record().speed, c.speed, 1e-3f) << c.errorDeg << (c.wheeled ? " wheeled" : " tracked");
    }

    // An error the step closes keeps the cruise speed, and closes it at once.
    vehicle.turnRate = 10.0f;
    ground.Record().speed = 6.0f;
    ground.Record().heading = 0.0f;
    // The error of 0.5 rad is about 28.6 degrees, which the slowing above would cut to roughly
    // 4.1. The step is now 10 x 0.1 = 1 rad and covers it, so the speed stays at 6.
    ground.Record().desiredHeadingDir = HvVector3(std::cos(0.5f), std::sin(0.5f), 0.0f);
    ground.TurnTowardWantedHeading(&vehicle, 0.1f);
    EXPECT_FLOAT_EQ(ground.Record().speed, 6.0f);
    EXPECT_NEAR(ground.Record().heading, 0.5f, 1e-5f);

    // A stop flag stops the vehicle whatever the turn.
    vehicle.stopped = true;
    // The heading already matches the wanted one from the step before, so the zero can come only
    // from the stop flag.
    ground.Record().speed = 6.0f;
    ground.TurnTowardWantedHeading(&vehicle, 0.1f);
    EXPECT_EQ(ground.Record().speed, 0.0f);
}

TEST_F(VehicleTest, TickReadsTurnsAndWritesTheControls)
{
    vehicle.heading = 350.0f * kDeg;
    vehicle.turnRate = 1.0f;
    // atan(17.6 / 100) is 9.98 degrees, hence the wider 0.05 tolerance on the wanted heading.
    // Starting at 350 with a 5.73 degree step, one tick gets only to 355.73, so the wanted and the
    // actual heading differ afterwards.
    ground.AddWaypoint(HvVector3(100.0f, 17.6f, 0.0f)); // 10 degrees
    ground.Update();
    // The write counter is what the rest of the test watches: it must stay at 1 through every
    // refused tick, as unchanged controls alone would not show that nothing was written.
    EXPECT_EQ(vehicle.writes, 1);
    EXPECT_TRUE(vehicle.driveBits & AIVehicleController::kDriveForward);
    EXPECT_NEAR(vehicle.heading / kDeg, 350.0f + 0.1f / kDeg, 0.01f);
    EXPECT_NEAR(vehicle.wantedHeading / kDeg, 10.0f, 0.05f);

    // Disabled AI, an inactive or destroyed vehicle, or one that has gone:
    // nothing is written.
    OrlAIMgr::GetInstance()->SetAIEnabled(false);
    ground.Update();
    // Each condition is undone before the next is set, so every refused tick has one cause.
    OrlAIMgr::GetInstance()->SetAIEnabled(true);
    vehicle.active = false;
    ground.Update();
    vehicle.active = true;
    vehicle.destroyed = true;
    ground.Update();
    vehicle.destroyed = false;
    EXPECT_EQ(vehicle.writes, 1);
    // Removing the entry makes the lookup by id fail, as if the vehicle had left the world, while
    // the controller itself lives on.
    FakeVehicles().erase(7);
    ground.Update();
    EXPECT_EQ(vehicle.writes, 1);
    EXPECT_EQ(ground.GetVehicle(), nullptr);
    EXPECT_FALSE(ground.behaviours->IsEmpty()); // kept for when it comes back
}

// ---- routes

// Drives the controller, teleporting the vehicle onto each waypoint that is
// current, and returns the order in which the waypoints were reached.
std::vector<float> DriveRoute(AIVehicleController& c, FakeVehicle& v, int legs)
{
    std::vector<float> reached;
    // At most four ticks are allowed per leg. A route that stops advancing then returns a short
    // list and fails the comparison instead of looping for ever.
    for (int guard = 0; guard < legs * 4 && int(reached.size()) < legs; ++guard) {
        // On an empty chain this is null. The tick then records nothing, but Update still has to
        // run, since that is how a finished route is issued again.
        auto* b = dynamic_cast<VehicleLocationBehavior*>(c.behaviours->Head());
        if (b) v.position = b->target;
        // An arrival shows as the issued count falling by exactly one. The count is taken before
        // Update, which may also release the behaviour b points to, so afterwards b is only tested
        // for null and the place is read from the vehicle.
        const int32_t before = c.waypointsIssued;
        c.Update();
        if (b && c.waypointsIssued == before - 1) reached.push_back(v.position.x);
    }
    return reached;
}

TEST_F(VehicleTest, RouteModesBackAndForthAndLoop)
{
    // While a route is being recorded, AddWaypoint answers the point's index and puts nothing on
    // the chain; EndRoute issues all three together.
    ground.BeginRoute(false);
    EXPECT_EQ(ground.AddWaypoint(HvVector3(1, 0, 0)), 0);
    EXPECT_EQ(ground.AddWaypoint(HvVector3(2, 0, 0)), 1);
    EXPECT_EQ(ground.AddWaypoint(HvVector3(3, 0, 0)), 2);
    EXPECT_TRUE(ground.behaviours->IsEmpty());
    ground.EndRoute();
    EXPECT_EQ(ground.waypointsIssued, 3);
    // Back and forth turns round by issuing the route in reverse, end point included, so 3 and
    // then 1 are reached twice in a row. The loop below goes from 3 straight back to 1.
    EXPECT_EQ(DriveRoute(ground, vehicle, 9), (std::vector<float>{1, 2, 3, 3, 2, 1, 1, 2, 3}));

    air.BeginRoute(true);
    for (float x : {1.0f, 2.0f, 3.0f}) air.AddWaypoint(HvVector3(x, 0, 0));
    air.EndRoute();
    EXPECT_EQ(air.routeMode, 2);
    EXPECT_EQ(DriveRoute(air, vehicle, 9), (std::vector<float>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST_F(VehicleTest, WaypointOutsideARouteDrivesAtOnceAndEmptyStackStops)
{
    // Outside a route the answer is 1, where the first point of a recorded route answered 0, so
    // callers can't read it as an index in both cases.
    EXPECT_EQ(ground.AddWaypoint(HvVector3(50, 0, 0)), 1);
    EXPECT_EQ(ground.behaviours->Head()->GetClassID(), VehicleLocationBehavior::kClassId);
    ground.Update();
    EXPECT_FLOAT_EQ(vehicle.speed, 2.0f);
    // With no behaviour left, the next tick sets the cruise speed itself to zero, not just the
    // speed written to the vehicle.
    ground.behaviours->Clear();
    ground.Update();
    EXPECT_EQ(ground.cruiseSpeed, 0.0f);
    EXPECT_EQ(vehicle.speed, 0.0f);
}

// ---- steering by kind

TEST_F(VehicleTest, SteeringDiffersByKind)
{
    // The steering calls below work from the controller's own position, which is set by hand
    // because no Update reads it from the vehicle.
    ground.position = air.position = HvVector3(0, 0, 0);
    // To back up to a point at +x, a ground vehicle turns its nose to -x so its rear leads. The
    // air vehicle below keeps its nose toward the point and only sets the reverse bit.
    ground.ReverseToward(HvVector3(10, 0, 5));
    EXPECT_NEAR(ground.Record().desiredHeadingDir.x, -1.0f, 1e-6f);
    EXPECT_TRUE(ground.Record().driveBits & AIVehicleController::kDriveReverse);
    air.ReverseToward(HvVector3(10, 0, 5));
    EXPECT_NEAR(air.Record().desiredHeadingDir.x, 1.0f, 1e-6f);
    EXPECT_TRUE(air.Record().driveBits & AIVehicleController::kDriveReverse);

    // The offset (3, 0, 4) has length 5, so the direction's z is 4 / 5 = 0.8. A ground vehicle
    // drops the height and keeps a flat direction.
    air.FaceToward3D(HvVector3(3, 0, 4));
    EXPECT_NEAR(air.Record().desiredHeadingDir.z, 0.8f, 1e-6f);
    ground.FaceToward3D(HvVector3(3, 0, 4));
    EXPECT_EQ(ground.Record().desiredHeadingDir.z, 0.0f);

    // A ground vehicle can't move sideways and says so by returning false. For the air vehicle the
    // offset (0, 10) gives (10, 0) for right and (-10, 0) for left, before scaling to length one.
    EXPECT_FALSE(ground.MoveRightOf(HvVector3(0, 10, 0)));
    air.MoveRightOf(HvVector3(0, 10, 0));
    EXPECT_NEAR(air.Record().desiredHeadingDir.x, 1.0f, 1e-6f); // (dy, -dx)
    air.MoveLeftOf(HvVector3(0, 10, 0));
    EXPECT_NEAR(air.Record().desiredHeadingDir.x, -1.0f, 1e-6f);

    // A point right above the vehicle keeps the wanted direction finite.
    air.Record().desiredHeadingDir = HvVector3(0, 1, 0);
    // The flat offset is zero here and scaling it to length one would divide by zero, so the
    // direction wanted before is kept.
    air.FaceToward(HvVector3(0, 0, 9));
    EXPECT_EQ(air.Record().desiredHeadingDir.y, 1.0f);

    // The air vehicle's limits include their end values: 50 for the near range and 100 for
    // engaging an object not marked as a vehicle. The ground vehicle passes both checks at a
    // million units.
    EXPECT_TRUE(ground.IsWithinNearRange(1e6f));
    EXPECT_TRUE(air.IsWithinNearRange(50.0f));
    EXPECT_FALSE(air.IsWithinNearRange(50.01f));
    AIVehicleObject man, jeep;
    jeep.vehicle = true;
    EXPECT_TRUE(air.CanEngage(man, 100.0f));
    EXPECT_FALSE(air.CanEngage(man, 100.5f));
    EXPECT_TRUE(ground.CanEngage(jeep, 1e6f));
}

// ---- trail

TEST_F(VehicleTest, TrailRecordsWhileDrivingForwardUpToSeven)
{
    vehicle.drives = true;
    vehicle.step = 1.0f;
    ground.AddWaypoint(HvVector3(1000, 0, 0));
    ground.cruiseSpeed = 5.0f; // 5 units a tick, beyond 1.1 x |-2|
    // Ten ticks offer more points than the trail holds. Since the vehicle drives toward +x, the
    // larger x at index 0 shows that the newest point comes first and the oldest drop off the end.
    for (int i = 0; i < 10; ++i) ground.Update();
    EXPECT_EQ(ground.GetTrailCount(), 7);
    EXPECT_GT(ground.GetTrailPoint(0).x, ground.GetTrailPoint(1).x);

    // Standing or reversing records nothing.
    AIGroundVehicleController still;
    still.vehicleId = 7;
    still.Update();
    EXPECT_EQ(still.GetTrailCount(), 0);
    still.ReverseToward(HvVector3(-10, 0, 0));
    // Called directly, because an Update would run the empty chain and stop the vehicle instead of
    // leaving it reversing.
    still.RecordTrail(&vehicle);
    EXPECT_EQ(still.GetTrailCount(), 0);
}

// ---- ground upkeep: soldiers in front, cover points

std::vector<std::pair<int32_t, uint32_t>>& Warned()
{
    // Lives outside the test so that a callback without captures can reach it. It keeps its
    // content between calls, so it is cleared before each new set of expectations.
    static std::vector<std::pair<int32_t, uint32_t>> w;
    return w;
}

TEST_F(VehicleTest, WarnsOnlySoldiersAheadWithinReachOfTheMovingVehicle)
{
    AIVehicleController::Links l;
    // The links are handed over as one set, so the vehicle lookup is given again along with the
    // warning callback; without it no vehicle would be found and nobody warned.
    l.findVehicle = FindFakeVehicle;
    l.warnSoldier = [](int32_t human, uint32_t v) { Warned().push_back({human, v}); };
    AIVehicleController::SetLinks(l);
    Warned().clear();
    vehicle.velocity = HvVector3(2, 0, 0); // reach 10
    vehicle.humans = {
        {1, HvVector3(8, 0, 0)},    // ahead on the line
        {2, HvVector3(8, 3.9f, 5)}, // ahead, inside the 4-unit sphere, height ignored
        {3, HvVector3(8, 4.5f, 0)}, // beside the path
        {4, HvVector3(11, 0, 0)},   // beyond the reach
        {5, HvVector3(-3, 0, 0)},   // behind
    };
    ground.PreUpdate();
    EXPECT_EQ(Warned(), (std::vector<std::pair<int32_t, uint32_t>>{{1, 7u}, {2, 7u}}));

    Warned().clear();
    vehicle.velocity = HvVector3();
    // A standing vehicle has no reach, so the soldiers just warned are left alone although they
    // haven't moved.
    ground.PreUpdate();
    EXPECT_TRUE(Warned().empty());
    vehicle.velocity = HvVector3(2, 0, 0);
    vehicle.room = false;
    ground.PreUpdate();
    EXPECT_TRUE(Warned().empty());
    FakeVehicles().erase(7); // a vehicle that has gone warns nobody
    vehicle.room = true;
    ground.PreUpdate();
    EXPECT_TRUE(Warned().empty());
}

TEST_F(VehicleTest, CoverPointsAroundAParkedVehicle)
{
    // A quarter turn maps local (x, y) to (-y, x). Point 0 at (-3, -0.5) becomes (0.5, -3), and
    // adding the vehicle's (10, 0) gives (10.5, -3). Its height is 0 although the vehicle is at 3,
    // as the point is put on the floor.
    vehicle.heading = 1.5707963f; // facing +y
    vehicle.position = HvVector3(10, 0, 3);
    vehicle.floor = false;
    ground.PreUpdate();
    // The mark stays set when no floor is found, which is what makes a later PreUpdate try again.
    EXPECT_TRUE(ground.coverStale); // no floor: tried again later
    vehicle.floor = true;
    ground.PreUpdate();
    ASSERT_FALSE(ground.coverStale);
    // Point 0 lies 1 beyond the rear: local (-3, -0.5), turned a quarter turn.
    const HvCoverPoint* p0 = ground.GetCoverPoint(0);
    ASSERT_NE(p0, nullptr);
    EXPECT_NEAR(p0->position.x, 10.5f, 1e-5f);
    EXPECT_NEAR(p0->position.y, -3.0f, 1e-5f);
    EXPECT_EQ(p0->position.z, 0.0f);
    EXPECT_NEAR(p0->directionA.y, 1.0f, 1e-5f); // local +x, facing +y
    EXPECT_EQ(p0->firstFlag, 1);
    const HvCoverPoint* p6 = ground.GetCoverPoint(6);
    EXPECT_NEAR(p6->position.x, 10.0f - 2.0f, 1e-5f); // local (1.5, 2): y 2 becomes x -2
    EXPECT_NEAR(p6->position.y, 1.5f, 1e-5f);

    // Driving to a waypoint makes them stale again.
    ground.AddWaypoint(HvVector3(100, 100, 0));
    ground.PreUpdate();
    EXPECT_TRUE(ground.coverStale);
    // Suspend clears the mark by itself, with no further PreUpdate.
    ground.Suspend();
    EXPECT_FALSE(ground.coverStale);
}

// ---- record

TEST_F(VehicleTest, RecordRoundTripsForBothKinds)
{
    // Run through the base class, so both kinds must keep the shared fields and each its own part
    // of the record.
    for (AIVehicleController* c : {static_cast<AIVehicleController*>(&ground), static_cast<AIVehicleController*>(&air)}) {
        c->name = "apc";
        c->BeginRoute(false);
        c->AddWaypoint(HvVector3(1, 2, 3));
        c->AddWaypoint(HvVector3(4, 5, 6));
        // Recording is ended by hand and not through EndRoute, which would issue the waypoints;
        // the record then holds a route of two points that has not been started.
        c->recording = false;
        c->cruiseSpeed = 4.5f;
        c->weaponSelector.wantedKind = 2;
        c->companyNumber = 3;
        std::ostringstream out;
        c->Write(out);
        std::unique_ptr<AIVehicleController> back;
        // The reader must be built as the right kind before Read, since the kind is settled by the
        // object and not by the stream.
        if (c->GetKind() == AIVehicleController::kAir) back = std::make_unique<AIAirVehicleController>();
        else back = std::make_unique<AIGroundVehicleController>();
        std::istringstream in(out.str());
        ASSERT_TRUE(back->Read(in));
        EXPECT_EQ(back->vehicleId, 7u);
        EXPECT_EQ(back->companyNumber, 3);
        EXPECT_EQ(back->route.size(), 2u);
        EXPECT_EQ(back->route[1].point.z, 6.0f);
        EXPECT_EQ(back->routeMode, 1);
        EXPECT_FLOAT_EQ(back->cruiseSpeed, 4.5f);
        EXPECT_EQ(back->weaponSelector.wantedKind, 2);
        std::ostringstream again;
        back->Write(again);
        // Writing the copy again and comparing the bytes also covers fields that have no check of
        // their own above.
        EXPECT_EQ(again.str(), out.str());
        // Every shorter record is refused.
        for (size_t n = 0; n < out.str().size(); n += 3) {
            std::istringstream cut(out.str().substr(0, n));
            AIGroundVehicleController g;
            AIAirVehicleController a;
            // The cast on one branch gives the conditional a common base type; the two controller
            // types can't be converted to each other.
            AIVehicleController& t = c->GetKind() == AIVehicleController::kAir ? static_cast<AIVehicleController&>(a) : g;
            EXPECT_FALSE(t.Read(cut)) << n;
        }
    }
}

// ---- threat list

class VehicleThreatTest : public VehicleTest {
protected:
    // Sets out twenty humans of company 1, ids 10 to 29, each at an x equal to its id. The
    // controller is in company 0, so all are hostile unless a test changes one.
    void SetUp() override
    {
        VehicleTest::SetUp();
        ground.companyNumber = 0;
        for (int32_t id = 10; id < 30; ++id) {
            AIVehicleObject o;
            o.company = 1;
            o.human = true;
            o.position = HvVector3(float(id), 0, 0);
            o.targetPoint = o.position + HvVector3(0, 0, 1.5f);
            vehicle.objects[id] = o;
        }
        // These tests call the threat list directly, so the controller is given the vehicle's
        // state here, as a tick would do.
        ground.UpdateFromVehicle(&vehicle);
    }
};

TEST_F(VehicleThreatTest, WatchAlertsOnlyForOldEnoughHostileContacts)
{
    vehicle.seen = {Contact(10, 1, 1, HvVector3(50, 0, 0), clock->gameTime - 0.2f)};
    ground.threats.WatchForThreats(&vehicle, 0.3f);
    EXPECT_EQ(vehicle.alert, 0);
    // Age counts from the second stamp: 0.2 s is under the 0.3 s delay and 0.31 s is over it. The
    // alert also marks the contact as noticed.
    vehicle.seen[0].secondStamp = clock->gameTime - 0.31f;
    ground.threats.WatchForThreats(&vehicle, 0.3f);
    EXPECT_EQ(vehicle.alert, AIVehicleThreatList::kAlerted);
    EXPECT_TRUE(vehicle.seen[0].Noticed());

    // Friends, the destroyed, excluded objects, the far and turretless vehicles never alert.
    struct Case {
        const char* what;
        void (*change)(FakeVehicle&);
    } cases[] = {
        {"friend", [](FakeVehicle& v) { v.objects[10].company = 0; }},
        {"destroyed", [](FakeVehicle& v) { v.objects[10].destroyed = true; }},
        {"excluded", [](FakeVehicle& v) { v.objects[10].excluded = true; }},
        {"far", [](FakeVehicle& v) { v.seen[0].position = HvVector3(75.0f, 0, 0); }},
        {"no turret", [](FakeVehicle& v) { v.turret = false; }},
        {"heard only", [](FakeVehicle& v) { v.seen[0].flags = (v.seen[0].flags & ~(15u << 5)) | (5u << 5); }},
    };
    for (const Case& c : cases) {
        // Every case starts from a copy that would alert and breaks one condition. The copy
        // inherits the alert raised above, so it is reset, and it gets a new contact not yet
        // noticed. "Heard only" rewrites just the four flag bits from bit 5 up and keeps the
        // others.
        FakeVehicle fresh = vehicle;
        fresh.alert = 0;
        fresh.seen = {Contact(10, 1, 1, HvVector3(50, 0, 0), clock->gameTime - 5.0f)};
        c.change(fresh);
        ground.threats.WatchForThreats(&fresh, 0.3f);
        EXPECT_EQ(fresh.alert, 0) << c.what;
    }
}

TEST_F(VehicleThreatTest, CollectsInOrderOfLevelThenDistance)
{
    const float old = clock->gameTime - 5.0f;
    // Object 12 stands at x 12; contacts seen at their objects, so the
    // nearer to its current position wins a tie.
    vehicle.seen = {
        Contact(10, 1, 1, HvVector3(10, 0, 0), old),  // low
        Contact(11, 3, 1, HvVector3(11, 0, 0), old),  // high
        Contact(12, 3, 1, HvVector3(12, 5, 0), old),  // high, seen 5 off its place
        Contact(13, 3, 1, HvVector3(1.5f, 0, 0), old), // 3 units: alerts, never listed
    };
    vehicle.objects[13].position = HvVector3(1.5f, 0, 0);
    // Watching: every one alerts, none is listed.
    ground.threats.Update(&vehicle);
    EXPECT_EQ(vehicle.alert, AIVehicleThreatList::kAlerted);
    EXPECT_EQ(ground.threats.count, 0);
    EXPECT_TRUE(vehicle.seen[3].Noticed());
    // Alerted: listed in order, the one at 3 units left out.
    ground.threats.Update(&vehicle);
    // Level comes first, so 11 and 12 at level 3 stand before 10 at level 1. Between equals, 11
    // was seen exactly where it stands and 12 was seen 5 units off, so 11 leads.
    ASSERT_EQ(ground.threats.count, 3);
    EXPECT_EQ(ground.threats.entries[0].objectId, 11);
    EXPECT_EQ(ground.threats.entries[1].objectId, 12);
    EXPECT_EQ(ground.threats.entries[2].objectId, 10);

    // A protected human goes in front at an equal level.
    vehicle.objects[12].protectedFromFlash = true;
    ground.threats.Update(&vehicle);
    EXPECT_EQ(ground.threats.entries[0].objectId, 12);
}

TEST_F(VehicleThreatTest, SixThreatsAtMostAndTheLowestDropsOut)
{
    // Set by hand so that the first Update already collects; otherwise that tick would only watch
    // and list nothing.
    vehicle.alert = AIVehicleThreatList::kAlerted;
    const float old = clock->gameTime - 5.0f;
    vehicle.seen.clear();
    for (int32_t id = 10; id < 16; ++id) vehicle.seen.push_back(Contact(id, 2, 1, HvVector3(float(id), 0, 0), old));
    vehicle.seen.push_back(Contact(16, 1, 1, HvVector3(16, 0, 0), old)); // seventh, lowest: not added
    ground.threats.Update(&vehicle);
    ASSERT_EQ(ground.threats.count, 6);
    for (const auto& e : ground.threats.entries) EXPECT_NE(e.objectId, 16);

    // The list is full with six contacts of level 2, yet level 5 still gets in and goes to the
    // front. Being full keeps out only what ranks below every entry.
    vehicle.seen.back() = Contact(16, 5, 1, HvVector3(16, 0, 0), old); // higher: first, the last pushed out
    ground.threats.Update(&vehicle);
    ASSERT_EQ(ground.threats.count, 6);
    EXPECT_EQ(ground.threats.entries[0].objectId, 16);
}

TEST_F(VehicleThreatTest, MarksOneLoudNoiseNoticed)
{
    AIVehicleContact quiet = Contact(20, 0, 5, HvVector3(), clock->gameTime - 5.0f);
    quiet.value = 39.0f;
    AIVehicleContact loud = quiet;
    loud.value = 40.0f;
    AIVehicleContact second = loud;
    vehicle.heard = {quiet, loud, second};
    // A noise counts from 40 up, so 39 is passed over. Of two equally loud ones only the first is
    // marked, one per update.
    ground.threats.Update(&vehicle);
    EXPECT_FALSE(vehicle.heard[0].Noticed());
    EXPECT_TRUE(vehicle.heard[1].Noticed());
    EXPECT_FALSE(vehicle.heard[2].Noticed());
}

// ---- weapon selector

TEST_F(VehicleTest, SelectorHoldsTheHighestLoadedFirearmAndTellsReadiness)
{
    // The last three numbers are the ammunition, the rounds in the magazine and its capacity. Both
    // slots qualify, and the higher one wins although its magazine is less full.
    vehicle.items[0] = {true, true, false, 30, 30, 30};
    vehicle.items[1] = {true, true, false, 30, 10, 30};
    ground.Update();
    EXPECT_EQ(vehicle.selected, 1);
    EXPECT_FALSE(ground.weaponSelector.ready); // just selected
    ground.Update();
    EXPECT_FALSE(ground.weaponSelector.ready); // 10 of 30
    vehicle.items[1].roundsInMagazine = 16;
    ground.Update();
    EXPECT_TRUE(ground.weaponSelector.ready); // 16 of 30
    vehicle.items[1].roundsInMagazine = 15;
    ground.Update();
    EXPECT_FALSE(ground.weaponSelector.ready); // exactly half

    // An empty firearm is passed over; a thrown item answers kind 2.
    vehicle.items[1].ammoCount = 0;
    ground.Update();
    EXPECT_EQ(vehicle.selected, 0);
    vehicle.items[1] = {true, false, true, 0, 0, 0};
    ground.weaponSelector.wantedKind = AIVehicleWeaponSelector::kThrown;
    ground.Update();
    EXPECT_EQ(vehicle.selected, 1);
    ground.weaponSelector.wantedKind = AIVehicleWeaponSelector::kNone;
    ground.Update();
    // 255 stands for no item selected.
    EXPECT_EQ(vehicle.selected, 255);
    // A magazine without a capacity never divides by zero.
    vehicle.items[1] = {true, true, false, 5, 5, 0};
    // Two ticks are needed: the first selects the slot again and so can't report ready, the second
    // judges the magazine.
    ground.weaponSelector.wantedKind = AIVehicleWeaponSelector::kFirearm;
    ground.Update();
    ground.Update();
    EXPECT_TRUE(ground.weaponSelector.ready);
}

// ---- vehicle location

TEST_F(VehicleTest, LocationArrivalRules)
{
    struct Case {
        const char* what;
        HvVector3 target;
        bool reached;
    } cases[] = {
        {"at the point", HvVector3(0, 0, 0), true},
        {"1.0 ahead", HvVector3(1.0f, 0, 0), false},
        {"0.2 ahead", HvVector3(0.2f, 0, 0), true},
        {"1.4 behind", HvVector3(-1.4f, 0, 0), true},
        {"1.4 at 100 degrees", HvVector3(1.4f * std::cos(100 * kDeg), 1.4f * std::sin(100 * kDeg), 0), false},
        {"1.4 at 130 degrees", HvVector3(1.4f * std::cos(130 * kDeg), 1.4f * std::sin(130 * kDeg), 0), true},
        {"1.6 behind", HvVector3(-1.6f, 0, 0), false},
        {"height ignored", HvVector3(-1.4f, 0, 30.0f), true},
    };
    // Close to the target any direction counts as reached, as 0.2 ahead does while 1.0 does not.
    // Farther out, only a target well behind counts: 1.4 at 130 degrees does, but not at 100, and
    // 1.6 is too far even straight behind. This lets a vehicle that has just driven past a point
    // finish it instead of turning back.
    for (const Case& c : cases) {
        AIGroundVehicleController g;
        g.vehicleId = 7;
        g.AddWaypoint(c.target);
        g.Update();
        EXPECT_EQ(g.behaviours->IsEmpty(), c.reached) << c.what;
        EXPECT_EQ(g.waypointsIssued, c.reached ? 0 : 1) << c.what;
        if (!c.reached) {
            EXPECT_TRUE(vehicle.driveBits & AIVehicleController::kDriveForward) << c.what;
        }
    }
}

TEST_F(VehicleTest, LocationWithoutItsVehicleEnds)
{
    auto* b = new VehicleLocationBehavior;
    b->SetTarget(HvVector3(10, 0, 0));
    ground.behaviours->Append(b);
    // The behaviour is appended by hand and not by AddWaypoint, so the count is raised by hand as
    // well. Ending must lower it again, or a route would wait for a waypoint that no longer
    // exists.
    ground.waypointsIssued = 1;
    ASSERT_EQ(ground.GetVehicle(), nullptr); // outside a tick
    ground.behaviours->UpdateVehicle(&ground);
    EXPECT_TRUE(ground.behaviours->IsEmpty());
    EXPECT_EQ(ground.waypointsIssued, 0);
}

TEST_F(VehicleTest, LocationStreamsItsTargetAndLevelByte)
{
    VehicleLocationBehavior b;
    b.SetTarget(HvVector3(1, 2, 3));
    std::ostringstream out;
    b.WriteFields(out);
    // Three floats and one byte, which is 0 when there is no level. When reading, a 1 with no
    // scene to look in is no failure: the target is kept and the level stays null.
    EXPECT_EQ(out.str(), Bytes().F32(1).F32(2).F32(3).U8(0).str());
    VehicleLocationBehavior back;
    std::istringstream in(Bytes().F32(4).F32(5).F32(6).U8(1).str());
    ASSERT_TRUE(back.ReadFields(in)); // no scene: the warning, and no level
    EXPECT_EQ(back.target.y, 5.0f);
    EXPECT_EQ(back.targetLevel, nullptr);
}

// ---- engage threat

float ClosedFormElevation(float dh, float dz)
{
    // The lower of the two angles that hit a point dh away and dz up, from the usual equation of a
    // throw without drag. It holds only for targets within reach and with dh above zero: otherwise
    // the root is of a negative number or the division is by zero.
    const float v = VehicleEngageThreatBehavior::kLobSpeed, g = VehicleEngageThreatBehavior::kGravity;
    const float disc = v * v * v * v - g * (g * dh * dh + 2.0f * dz * v * v);
    return std::atan((v * v - std::sqrt(disc)) / (g * dh));
}

TEST(VehicleLobAim, MatchesTheClosedFormWithinHalfADegree)
{
    const HvVector3 m(0, 0, 2);
    struct Case {
        float dh, dz;
    } cases[] = {{50, 0}, {50, -2}, {200, 0}, {400, 30}, {800, 0}, {300, -40}, {10, 5}, {120, -1}};
    for (const Case& c : cases) {
        // The factors 0.6 and 0.8 give a flat distance of exactly dh off both axes, for example
        // (30, 40) for 50.
        const HvVector3 t(c.dh * 0.6f, c.dh * 0.8f, m.z + c.dz);
        float a = 0.0f;
        const HvVector3 p = VehicleEngageThreatBehavior::LobAimPoint(t, m, &a);
        // No case reaches the floor of -15 degrees: the steepest line down is 40 in 300, about
        // -7.6, and a lob starts above that line.
        const float exact = std::max(ClosedFormElevation(c.dh, c.dz), -15.0f * kDeg);
        EXPECT_NEAR(a, exact, 0.5f * kDeg) << c.dh << ", " << c.dz;
        // The search goes upward and stops at the first step that is high enough, so its error is
        // on one side: never below the exact angle and at most half a degree above.
        EXPECT_GE(a, exact - 1e-4f) << "the first step whose flight reaches the height";
        EXPECT_FLOAT_EQ(p.x, t.x);
        EXPECT_FLOAT_EQ(p.y, t.y);
        // The aim point keeps the target's x and y but is raised or lowered so that a straight
        // line from the muzzle to it has the elevation found.
        EXPECT_NEAR(p.z, m.z + c.dh * std::tan(a), 1e-3f);
    }
    // Out of reach: 45 degrees.
    float a = 0.0f;
    VehicleEngageThreatBehavior::LobAimPoint(HvVector3(5000, 0, 0), m, &a);
    EXPECT_NEAR(a, 45.0f * kDeg, 1e-6f);
    // Straight above or below, or at the muzzle: finite, on the target's line.
    for (const HvVector3& t : {HvVector3(0, 0, 50), HvVector3(0, 0, -50), m}) {
        const HvVector3 p = VehicleEngageThreatBehavior::LobAimPoint(t, m);
        EXPECT_TRUE(std::isfinite(p.z));
        EXPECT_EQ(p.x, t.x);
        EXPECT_EQ(p.y, t.y);
    }
}

// Starts with one hostile human 30 units to the left, already alerted and long since seen, so that
// the first tick can list the threat and engage it.
class VehicleEngageTest : public VehicleTest {
protected:
    void SetUp() override
    {
        VehicleTest::SetUp();
        vehicle.items[0] = {true, true, false, 30, 30, 30};
        vehicle.items[1] = {true, false, true, 0, 0, 0};
        // Selected beforehand because a weapon the selector has only just chosen is not ready on
        // that tick, and the engagement would start later.
        vehicle.selected = 0;
        AIVehicleObject o;
        o.company = 1;
        o.human = true;
        o.position = HvVector3(0, 30, 0);
        o.targetPoint = HvVector3(0, 30, 1.5f);
        vehicle.objects[10] = o;
        vehicle.alert = AIVehicleThreatList::kAlerted;
        vehicle.seen = {Contact(10, 5, 1, HvVector3(0, 30, 0), clock->gameTime - 5.0f)};
    }
    VehicleEngageThreatBehavior* Engage(AIVehicleController& c) { return c.weaponUser.GetBehavior(); }
};

TEST_F(VehicleEngageTest, GroundVehicleSweepsFiresAndEndsTheBurst)
{
    ground.Update();
    EXPECT_EQ(ground.weaponUser.state, VehicleEngageThreatBehavior::kSweepFire);
    // Target to the left of the gun (x forward, target at +y): spread positive.
    EXPECT_FLOAT_EQ(Engage(ground)->spread, VehicleEngageThreatBehavior::kSweepWidth);
    EXPECT_NEAR(vehicle.tolerance, 2.0f * std::tanh(0.3f), 1e-5f);
    EXPECT_TRUE(vehicle.weaponBits & AIVehicleController::kAimAtPoint);
    EXPECT_FALSE(vehicle.weaponBits & AIVehicleController::kFire); // the delay is at least 0.25 s
    // The following aim points lie on the half circle of radius 0.3 about the target, y >= target.
    for (int i = 0; i < 5; ++i) {
        // Five steps of 0.1 s move the aim along the half circle. With the 0.3 s added after the
        // loop the sweep is 0.8 s old, beyond the longest delay before firing.
        clock->gameTime += 0.1f;
        ground.Update();
        const HvVector3 d = vehicle.aimPoint - HvVector3(0, 30, 1.5f);
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), 0.3f, 1e-4f);
        EXPECT_GE(d.y, -1e-5f);
    }
    clock->gameTime += 0.3f; // 0.8 s: past any delay
    ground.Update();
    EXPECT_TRUE(vehicle.weaponBits & AIVehicleController::kFire);
    clock->gameTime += 3.0f; // past any burst
    ground.Update();
    // The burst ended; the next step starts a new sweep.
    ground.Update();
    EXPECT_EQ(ground.weaponUser.state, VehicleEngageThreatBehavior::kSweepFire);

    // Target to the right of the gun: spread negative, later points below.
    vehicle.objects[10].targetPoint = HvVector3(0, -30, 1.5f);
    // The side of the sweep is chosen when it starts, so the state is set back to make the
    // behaviour choose again for the moved target.
    ground.weaponUser.state = 0;
    ground.Update();
    EXPECT_FLOAT_EQ(Engage(ground)->spread, -VehicleEngageThreatBehavior::kSweepWidth);
    clock->gameTime += 0.1f;
    ground.Update();
    EXPECT_LE(vehicle.aimPoint.y - (-30.0f), 1e-5f);
}

TEST_F(VehicleEngageTest, FriendInTheLineHoldsFireAndAClearLineRestartsAtOnce)
{
    vehicle.lineClear = false;
    ground.Update();
    EXPECT_EQ(ground.weaponUser.state, VehicleEngageThreatBehavior::kHeldFire);
    // Holding fire leaves the turret alone entirely, so neither the aim nor the fire bit is set.
    // Once the line is clear, the very next tick starts a sweep with no wait in the held state.
    EXPECT_EQ(vehicle.turretAims, 0);
    EXPECT_FALSE(vehicle.weaponBits & (AIVehicleController::kFire | AIVehicleController::kAimAtPoint));
    vehicle.lineClear = true;
    ground.Update();
    EXPECT_EQ(ground.weaponUser.state, VehicleEngageThreatBehavior::kSweepFire);
}

TEST_F(VehicleEngageTest, AirVehicleAimsFarTargetsAndFiresOnlyInTheWindow)
{
    // The aim point and the contact are set apart on purpose: the range to shoot at is 80, while
    // the contact at 70 is still near enough to be watched.
    vehicle.objects[10].targetPoint = HvVector3(0, 80, 1.5f);
    vehicle.seen[0].position = HvVector3(0, 70, 0); // within the watch range
    air.Update();
    ASSERT_EQ(air.weaponUser.state, VehicleEngageThreatBehavior::kAim);
    EXPECT_EQ(air.weaponSelector.wantedKind, AIVehicleWeaponSelector::kThrown); // far: the thrown item
    EXPECT_NEAR(vehicle.tolerance, 0.2f, 1e-6f);
    int fired = 0;
    // Counts the ticks on which the fire bit is set, not shots. The bounds allow for the varying
    // length of the phases, while the inner check is strict: no fire during aiming.
    for (int i = 0; i < 80; ++i) { // 8 s
        clock->gameTime += 0.1f;
        air.Update();
        if (vehicle.weaponBits & AIVehicleController::kFire) ++fired;
        if (air.weaponUser.state == VehicleEngageThreatBehavior::kAim) {
            EXPECT_FALSE(vehicle.weaponBits & AIVehicleController::kFire);
        }
    }
    EXPECT_GE(fired, 1);
    EXPECT_LE(fired, 4);

    // A turret at its limit restarts the cycle every step.
    vehicle.reachable = false;
    air.weaponUser.state = VehicleEngageThreatBehavior::kAim;
    air.Update();
    EXPECT_EQ(air.weaponUser.state, VehicleEngageThreatBehavior::kStart);
}

TEST_F(VehicleEngageTest, NoTurretNoEngagementAndBusyStackHoldsTheUser)
{
    vehicle.turret = false;
    vehicle.alert = 0;
    ground.Update();
    EXPECT_EQ(vehicle.alert, 0);
    EXPECT_EQ(ground.threats.count, 0);
    EXPECT_FALSE(vehicle.weaponBits & AIVehicleController::kAimAtPoint);

    // A first behaviour with an activity keeps the weapon user out.
    vehicle.turret = true;
    vehicle.alert = AIVehicleThreatList::kAlerted;
    // Its script never reports done, so it stays first on the chain for the whole tick. The chain
    // owns it from Append on and ends it through Release, which deletes it.
    auto* busy = new Scripted(1, 0, 13);
    busy->activity = 2;
    ground.behaviours->Append(busy);
    ground.Update();
    EXPECT_EQ(ground.weaponUser.state, 0);
    EXPECT_EQ(vehicle.turretAims, 0);
}

TEST_F(VehicleEngageTest, StreamsAfterItsBasePartAndKeepsConstructorValues)
{
    VehicleEngageThreatBehavior b;
    EXPECT_EQ(b.phaseStartTime, FLT_MAX);
    EXPECT_EQ(b.spread, 1.0f);
    EXPECT_EQ(b.activity, 2);
    EXPECT_EQ(b.typeIndex, 14);
    b.state = 3;
    b.aimPoint = HvVector3(1, 2, 3);
    b.spread = -0.3f;
    std::ostringstream out;
    b.WriteFields(out);
    // The state comes after an int32 and the phase start time. The activity and the type index are
    // not among these bytes, so a reader must have them from elsewhere.
    EXPECT_EQ(out.str(), Bytes().I32(0).F32(FLT_MAX).I32(3).F32(1).F32(2).F32(3).F32(-0.3f).F32(0).F32(0).str());
}

} // namespace

// ---- console commands

namespace {

// The console commands reach the world only through links, which are replaced here by callbacks
// that note their arguments and answer with fixed results.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ai = OrlAIMgr::GetInstance();
        ai->SetAIEnabled(true);
        ai->SetDebugDisplayMode(0);
        console = HvConsole::GetInstance();
        console->Merge(console);
        Calls() = {};
        aiconsole::Links l;
        l.findSoldierEye = [](const char* name, HvVector3& eye, HvSimLevel*& level) {
            // The name is noted before the match, so a failed lookup can be told from one never
            // made. The eye and level are filled in either way; only the return value says whether
            // they count.
            Calls().names.push_back(name);
            eye = HvVector3(1, 2, 3);
            level = nullptr;
            return std::string(name) == "Alpha_1";
        };
        l.collectCover = [](const HvVector3&, HvSimLevel*, const HvCoverPoint** out, int32_t maxCount, float radius) {
            Calls().maxCounts.push_back(maxCount);
            Calls().radii.push_back(radius);
            // Static, so the pointers handed out stay valid after the search returns. The array
            // has room for 1000 points, well above the cap of 256 that the command has to apply
            // first.
            static HvCoverPoint points[1000];
            // Fill every slot it was given, as a search with many spots does.
            for (int32_t i = 0; i < maxCount; ++i) out[i] = &points[i];
            return maxCount;
        };
        l.showCoverPoint = [](const HvCoverPoint&) { ++Calls().shown; };
        aiconsole::SetLinks(l);
    }
    void TearDown() override
    {
        // Takes the callbacks out again and resets the manager, since both would otherwise carry
        // over into tests that use other fixtures.
        aiconsole::SetLinks({});
        ai->SetAIEnabled(true);
        ai->SetDebugDisplayMode(0);
    }
    struct Record {
        std::vector<std::string> names;
        std::vector<int32_t> maxCounts;
        std::vector<float> radii;
        int shown = 0;
    };
    static Record& Calls()
    {
        static Record r;
        return r;
    }
    OrlAIMgr* ai = nullptr;
    HvConsole* console = nullptr;
};

TEST_F(ConsoleTest, TogglesAndDebugDisplays)
{
    console->ExecuteLine(false, "toggleAI");
    EXPECT_FALSE(ai->IsAIEnabled());
    console->ExecuteLine(false, "splatterfield");
    EXPECT_TRUE(ai->IsAIEnabled());

    // A semicolon separates commands on one line. Repeating a display's command turns it off,
    // while the other display's command replaces it at once, so 1 to 2 needs no step through 0.
    struct Case {
        const char* lines;
        int32_t mode;
    } cases[] = {
        {"aiinfo", 1}, {"aiinfo;aiinfo", 0}, {"aiinfo;airoe", 2}, {"airoe;aiinfo", 1},
        {"airoe;airoe", 0}, {"dist", 0},
    };
    for (const Case& c : cases) {
        ai->SetDebugDisplayMode(0);
        console->ExecuteLine(false, c.lines);
        EXPECT_EQ(ai->GetDebugDisplayMode(), c.mode) << c.lines;
    }
}

TEST_F(ConsoleTest, CoverShowsUpToTheCountCappedAt256)
{
    struct Case {
        const char* line;
        int calls;
        int32_t maxCount;
        float radius;
        int shown;
    } cases[] = {
        {"cover Alpha_1", 1, 20, 50.0f, 20},
        {"cover Alpha_1 10 5", 1, 5, 10.0f, 5},
        {"cover Alpha_1 10 0", 0, 0, 0, 0},        // count below 1: nothing
        {"cover Alpha_1 10 -7", 0, 0, 0, 0},
        {"cover Alpha_1 10 100000", 1, 256, 10.0f, 256}, // capped
        {"cover Alpha_1 abc 3", 1, 3, 0.0f, 3},    // no number reads as 0
        {"cover Nobody 10 5", 0, 0, 0, 0},         // no such soldier: the name is looked up, nothing more
        {"cover", 0, 0, 0, 0},
    };
    // Without numbers the command uses a radius of 50 and a count of 20. A count below 1 stops it
    // before the search, but a radius read as 0 does not.
    for (const Case& c : cases) {
        Calls() = {};
        console->ExecuteLine(false, c.line);
        // An assertion and not an expectation, because the lines below read the first element and
        // must not run on an empty list.
        ASSERT_EQ(int(Calls().maxCounts.size()), c.calls) << c.line;
        if (c.calls) {
            EXPECT_EQ(Calls().maxCounts[0], c.maxCount) << c.line;
            EXPECT_FLOAT_EQ(Calls().radii[0], c.radius) << c.line;
        }
        EXPECT_EQ(Calls().shown, c.shown) << c.line;
    }
}

TEST_F(ConsoleTest, NamesAreOnlyLookedUpNeverFormatted)
{
    Calls() = {};
    // The percent signs must reach the lookup unchanged. Used as a format string, they would make
    // the formatter read, and for %n write, through arguments that were not passed.
    console->ExecuteLine(false, "cover %s%n%x 5 2");
    ASSERT_EQ(Calls().names.size(), 1u);
    EXPECT_EQ(Calls().names[0], "%s%n%x");
    EXPECT_EQ(Calls().shown, 0);
}

TEST(ConsoleNumbers, ParseAsDecimalTextOrZero)
{
    EXPECT_FLOAT_EQ(aiconsole::ParseFloat("2.5"), 2.5f);
    EXPECT_EQ(aiconsole::ParseFloat("x"), 0.0f);
    // The C library's number parsing accepts "nan" as a value, so it has to be turned into 0
    // explicitly; as a radius it would make every comparison false.
    EXPECT_EQ(aiconsole::ParseFloat("nan"), 0.0f);
    EXPECT_EQ(aiconsole::ParseInt("12"), 12);
    // A number too large for 32 bits stops at the largest value instead of wrapping, so a huge
    // count can't turn negative.
    EXPECT_EQ(aiconsole::ParseInt("99999999999"), INT32_MAX);
    EXPECT_EQ(aiconsole::ParseInt(""), 0);
}

} // namespace
