// The vehicle object: loading the sample jeep, the save form, seats, the
// turret's joints, weapons and bursts, and dead reckoning of received states.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>

#include "sim/human/HumanMotion.h"
#include "world/HvSimLevel.h"
#include "VehicleKit.h"
#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/HvSimulationMgr.h"

using vehiclekit::VehicleWorld;

namespace {
constexpr float kPi = 3.14159265358979f;

// Counts how often a text occurs, so the tests can require that a log line was written exactly
// once rather than on every frame.
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The vehicle's own vertical axis in the world; a z of 1 means it stands level.
HvVector3 Up(const SimVehicle& v)
{
    HvVector3 u;
    v.rotation.RotateVector(u, HvVector3(0, 0, 1));
    return u;
}

// Message 332 as the owner sends it, from a record.
HvGameMessage* StateMessage(int32_t id, SimVehicleState& s)
{
    // The object id has to be added before Encode, because the record's own parameters start at
    // index 1. The caller gets the message and must release it.
    HvGameMessage* m = HvGameMessage::Create(SimVehicleState::kMessageId);
    m->AddParam(HvLong::Create(id));
    s.Encode(m);
    return m;
}
} // namespace

class VehicleTest : public VehicleWorld {};

// Loads a jeep and checks what each part of the model and its data file turned into. Later tests
// build on these numbers, such as the two seats, the wheel radius 0.4 and the turret rate.
TEST_F(VehicleTest, TheSampleJeepLoadsWithWheelsSeatsTurretEngineAndItsGun)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->modelsReady) << DataGameFolder::LogText();
    EXPECT_EQ(v->isWheeled, 1);
    EXPECT_TRUE(v->NeedsDriver());
    ASSERT_EQ(v->wheels.size(), 4u);
    EXPECT_FLOAT_EQ(v->wheels[0].restPosition.x, 1.3f);
    EXPECT_FLOAT_EQ(v->wheels[0].radius, 0.4f);
    EXPECT_NEAR(v->wheels[0].restLength, 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(v->wheels[2].restPosition.y, -0.85f) << "left wheels first, then right";
    EXPECT_EQ(v->anchors.size(), 4u);
    ASSERT_EQ(v->seats.size(), 2u);
    EXPECT_EQ(v->seats[0].isDriverSeat, 1);
    EXPECT_EQ(v->seats[1].isDriverSeat, 0);
    ASSERT_TRUE(v->HasTurret());
    ASSERT_EQ(v->turret->joints.size(), 2u);
    EXPECT_FLOAT_EQ(v->turret->joints[0].turnRate, kPi / 24.0f);
    // Joint 0 turns sideways and joint 1 raises the gun; the turret tests below index the joints
    // in this order.
    EXPECT_EQ(v->turret->joints[0].plane, 0);
    EXPECT_EQ(v->turret->joints[1].plane, 1);
    EXPECT_EQ(v->hasEngineBlock, 1);
    EXPECT_FLOAT_EQ(v->engineHitPoints, 9.0f);
    EXPECT_EQ(v->wheelKind, 0) << "the name says jeep";
    EXPECT_FLOAT_EQ(v->hitPoints, 30.0f);
    EXPECT_FLOAT_EQ(v->damageResistance, 500.0f) << "type 0 is a soft vehicle";
    EXPECT_EQ(v->recoilJoltEnabled, 0);
    // The mounted gun came through message 123, and its muzzle point with it.
    EXPECT_TRUE(v->equipment.IsFirearmAt(0));
    EXPECT_EQ(v->currentState.weaponIndex, 0);
    ASSERT_EQ(v->weaponEffects.size(), 1u);
    EXPECT_EQ(v->weaponEffects[0].weaponIndex, 0);
    // Placed in the yard, set down on its wheels, looking along x.
    EXPECT_EQ(v->room, yard);
    ASSERT_NE(v->level, nullptr);
    EXPECT_NEAR(v->currentState.position.z, 0.0f, 1e-4f);
    EXPECT_NEAR(Up(*v).z, 1.0f, 1e-5f);
    EXPECT_EQ(v->GetPlacementValue(), 7);
    EXPECT_EQ(v->GetIndex(), 2);
    EXPECT_EQ(v->GetVehicleKind(), 0);
    EXPECT_TRUE(v->IsVehicle());
    // The vehicle has both the controller and the vehicle interface as bases, whose addresses
    // inside the object may differ. The cast converts the pointer to the interface before the two
    // are compared.
    EXPECT_EQ(static_cast<OrlSimController*>(v)->GetSimVehicle(), static_cast<ISimVehicle*>(v));
    // The shape box is the hull's (it has a turret).
    EXPECT_FLOAT_EQ(v->localBox.min.x, -2.0f);
    EXPECT_FLOAT_EQ(v->localBox.max.z, 1.6f);
}

// Looks the vehicle up by its id alone, as code without the concrete class does.
TEST_F(VehicleTest, TheObjectManagerAnswersTheVehicleInterfaceByIdAndItsOutOfActionTest)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    ISimVehicle* face = objects->GetSimVehicle(v->GetObjectId());
    ASSERT_EQ(face, static_cast<ISimVehicle*>(v));
    EXPECT_TRUE(face->CheckOutOfActionFlag(1));
    // Bit 0 decides: it is answered with true also when the top bit is set beside it, while the
    // top bit alone gives false.
    EXPECT_TRUE(face->CheckOutOfActionFlag(0x8001));
    EXPECT_FALSE(face->CheckOutOfActionFlag(0x8000));
    EXPECT_EQ(face->GetIndex(), 2) << "the company index of the placement";
    // The id exists but belongs to a vehicle, so asking for a soldier gives null.
    EXPECT_EQ(objects->GetSimHuman(v->GetObjectId()), nullptr);
}

// A refused model still leaves a placed vehicle in the world, with modelsReady false. It must
// therefore be able to run without the wheels or tracks that the motion code reads.
TEST_F(VehicleTest, RefusesModelsWithoutCornerWheelsOrTrackContactPoints)
{
    VehicleModel oneWheel = vehiclekit::TankModel();
    // The source is asked when a vehicle loads, so it has to be replaced before Place. This model
    // has one wheel with its anchor, one short of the minimum.
    SimVehicle::SetModelSource([](const HvString&, VehicleModel& out) {
        VehicleModel m;
        const int32_t body = m.Add("<body>", 0, {0, 0, 0});
        m.Node(body).box = HvBoundingBox(HvVector3(-1, -1, 0), HvVector3(1, 1, 1));
        m.Add("<leftwheel0>", 0, {1, 1, 0.4f});
        m.Add("leftwheel0anchor", body, {1, 1, 1});
        out = m;
        return true;
    });
    SimGroundVehicle* jeep = Place("jeep.vcl", {20, 50, 0});
    ASSERT_NE(jeep, nullptr);
    EXPECT_FALSE(jeep->modelsReady);
    EXPECT_TRUE(jeep->wheels.size() <= 1u);
    EXPECT_EQ(Count(DataGameFolder::LogText(), "a wheeled model needs at least two wheels, it has 1"), 1)
        << DataGameFolder::LogText();
    EXPECT_EQ(Count(DataGameFolder::LogText(), "SimVehicle: Could not initialize models for actor file jeep.vcl"),
              1);
    // Running it finds no corner wheels to read and nothing breaks.
    Run(*jeep, 3);

    SimVehicle::SetModelSource([](const HvString&, VehicleModel& out) {
        out = vehiclekit::TankModel();
        // The contact points follow their track in the node list, so + 2 from the track is its
        // second point. Renaming it keeps the node count but makes the lookup of contactpoint1
        // under this track fail.
        out.Node(out.Find("<righttrack>") + 2).name = "contactpoint9"; // the right track's second point
        return true;
    });
    SimGroundVehicle* tank = Place("tank_t72.vcl", {20, 70, 0});
    ASSERT_NE(tank, nullptr);
    EXPECT_FALSE(tank->modelsReady);
    EXPECT_EQ(Count(DataGameFolder::LogText(), "a tracked model needs <righttrack> with contactpoint0 and contactpoint1"),
              1)
        << DataGameFolder::LogText();
    Run(*tank, 3);
    (void)oneWheel;
}

// The counterpart to the jeep: no wheels, two tracks, twice the damage resistance, recoil enabled,
// and a gun that is kept as a counted item with 100 rounds instead of as a firearm.
TEST_F(VehicleTest, KindCodesFollowTheFileNameAndTheWheelCount)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {20, 70, 0});
    ASSERT_NE(tank, nullptr);
    ASSERT_TRUE(tank->modelsReady) << DataGameFolder::LogText();
    EXPECT_EQ(tank->isWheeled, 0);
    EXPECT_EQ(tank->tracks.size(), 2u);
    EXPECT_EQ(tank->wheelKind, 4);
    EXPECT_EQ(tank->trackKind, 4) << "t72";
    EXPECT_FLOAT_EQ(tank->hitPoints, 120.0f);
    EXPECT_FLOAT_EQ(tank->damageResistance, 1000.0f);
    EXPECT_EQ(tank->recoilJoltEnabled, 1);
    EXPECT_TRUE(tank->equipment.IsThrownItemAt(0));
    EXPECT_EQ(tank->equipment.GetThrownItemCount(0), 100);
}

// Fills one vehicle with values that loading would not give it, writes it, and reads the bytes
// into an empty vehicle, which gets all it has from the stream.
TEST_F(VehicleTest, SaveStreamRoundTripsTheVehicleAndAShortStreamIsRefusedWhole)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0}, 0.5f);
    ASSERT_NE(v, nullptr);
    SimHuman* driver = Soldier({25, 50, 0});
    ASSERT_NE(driver, nullptr);
    // Boarding before the save puts an occupied seat into the stream.
    ASSERT_TRUE(v->Board(driver->GetObjectId(), true));
    v->hitPoints = 12.5f;
    v->statusFlagA = 1;
    v->wheels[1].destroyed = 1;
    // Differs from the 0.4 of the model, so the copy must take the radius from the stream after
    // its model is loaded.
    v->wheels[1].radius = 0.28f;
    v->turret->joints[0].angle = 0.75f;
    v->currentState.speed = 1.5f;
    v->currentState.heading = 0.5f;
    v->joltPhase = 2;
    v->materialHitCount = 4;
    v->swayRate = HvVector3(0.1f, 0.2f, 0.3f);
    std::ostringstream out(std::ios::binary);
    v->Write(out);
    const std::string bytes = out.str();

    SimGroundVehicle copy(HvString(""));
    std::istringstream in(bytes, std::ios::binary);
    copy.Read(in);
    ASSERT_TRUE(in) << DataGameFolder::LogText();
    // Stopping short would shift whatever is read next from the same save, so the end has to be
    // met exactly.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "every byte read";
    EXPECT_FLOAT_EQ(copy.hitPoints, 12.5f);
    EXPECT_EQ(copy.statusFlagA, 1);
    EXPECT_EQ(copy.placementValue, 7);
    ASSERT_EQ(copy.wheels.size(), 4u);
    EXPECT_EQ(copy.wheels[1].destroyed, 1);
    EXPECT_FLOAT_EQ(copy.wheels[1].radius, 0.28f);
    ASSERT_TRUE(copy.HasTurret());
    EXPECT_FLOAT_EQ(copy.turret->joints[0].angle, 0.75f);
    EXPECT_FLOAT_EQ(copy.currentState.speed, 1.5f);
    EXPECT_FLOAT_EQ(copy.currentState.heading, 0.5f);
    EXPECT_FLOAT_EQ(copy.receivedState.heading, 0.5f) << "the received state starts as the current one";
    EXPECT_EQ(copy.joltPhase, 2);
    EXPECT_EQ(copy.materialHitCount, 4u);
    EXPECT_FLOAT_EQ(copy.swayRate.z, 0.3f);
    EXPECT_EQ(copy.room, yard);
    EXPECT_TRUE(copy.equipment.IsFirearmAt(0));
    ASSERT_EQ(copy.seats.size(), 2u);
    EXPECT_EQ(copy.seats[0].occupied, 1);
    // The occupant cannot be saved as a pointer. The seat is marked occupied at once and the
    // soldier is found later from his id.
    EXPECT_EQ(copy.seatsNeedResolve, 1);
    // The occupant is looked up on the first run.
    driver->driving = 0;
    // The driving flag was cleared just before, so finding it set afterwards proves that this run
    // set it and not the earlier Board call.
    copy.Run();
    EXPECT_EQ(copy.driver, driver);
    EXPECT_EQ(copy.seatsNeedResolve, 0);
    EXPECT_EQ(driver->driving, 1) << "the driver found again takes the driver's seat flag";

    // Every cut of the stream is refused with the failbit and a log line.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        // A fresh vehicle for each length, starting with the empty stream and growing by 7 bytes,
        // so the cuts fall within fields as well as between them.
        SimGroundVehicle cut(HvString(""));
        std::istringstream part(bytes.substr(0, n), std::ios::binary);
        cut.Read(part);
        EXPECT_TRUE(part.fail()) << n;
    }
}

// The driver's seat and the passenger seats are filled separately: a request for one kind is never
// met with the other. The jeep has one of each, so every refusal can be provoked with three
// soldiers.
TEST_F(VehicleTest, SeatsTakeOneDriverAndPassengersAndLeaveAtTheirEjectionPoints)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    SimHuman* a = Soldier({25, 50, 0});
    SimHuman* b = Soldier({25, 52, 0});
    SimHuman* c = Soldier({25, 54, 0});
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(v->Board(9999, true)) << "no such human";
    EXPECT_TRUE(v->Board(a->GetObjectId(), true));
    EXPECT_EQ(v->driver, a);
    EXPECT_FALSE(v->Board(b->GetObjectId(), true)) << "a second driver, even with passenger seats free";
    EXPECT_FALSE(v->Board(a->GetObjectId(), false)) << "already seated";
    EXPECT_TRUE(v->Board(b->GetObjectId(), false));
    EXPECT_EQ(v->seats[1].occupant, b);
    EXPECT_FALSE(v->Board(c->GetObjectId(), false)) << "no passenger seat left";
    // Boarding by message, as the other peers do.
    EXPECT_TRUE(v->Leave(b->GetObjectId()));
    // The parameters are the soldier's id and then whether he boards as the driver. Seat 1 was
    // emptied just before; otherwise the request would be refused as it was for this soldier
    // above.
    HvGameMessage* board = HvGameMessage::Create(SimVehicle::kMsgBoard);
    board->AddParam(HvLong::Create(c->GetObjectId()));
    board->AddParam(HvBool::Create(false));
    v->HandleGameMessage(board);
    board->Release();
    EXPECT_EQ(v->seats[1].occupant, c);

    // Seat 0 at (0.3, 0.45, 1.0) of the hull, its ejection point at (0.3, 1.8).
    const HvVector3 seat = v->GetSeatPosition(0);
    // The jeep stands at x = 20 with heading 0, so the seat's offset adds directly: 20 + 0.3.
    EXPECT_NEAR(seat.x, 20.3f, 1e-4f);
    EXPECT_NEAR(seat.z, 1.0f, 1e-4f);
    EXPECT_TRUE(v->Leave(a->GetObjectId()));
    EXPECT_EQ(v->driver, nullptr);
    EXPECT_EQ(v->seats[0].occupied, 0);
    // The id of an empty seat; resetting it keeps a later lookup from finding the soldier who
    // left.
    EXPECT_EQ(v->seats[0].occupantId, 0xFFFFFFFFu);
    EXPECT_NEAR(v->lastEjectPoint.x, 20.3f, 1e-4f);
    // 50 + 1.8, the side offset of the ejection point rather than of the seat at 0.45.
    EXPECT_NEAR(v->lastEjectPoint.y, 51.8f, 1e-4f);
    EXPECT_NEAR(v->lastEjectPoint.z, 0.0f, 1e-4f) << "on the floor";
    EXPECT_FALSE(v->Leave(a->GetObjectId())) << "not seated any more";

    // A model with seat0, seat1 and eject0 but no eject1 has one seat.
    SimVehicle::SetModelSource([](const HvString&, VehicleModel& out) {
        // The sample tank has seat0 with its ejection point; adding seat1 alone must not add a
        // usable seat, since nobody could be put down from it.
        out = vehiclekit::TankModel();
        const int32_t body = out.Find("<body>");
        out.Add("seat1", body, {0, 0, 1});
        return true;
    });
    SimGroundVehicle* t = Place("tank_t72.vcl", {20, 80, 0});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->seats.size(), 1u);
    // Soldier b left the jeep earlier, so the missing passenger seat is the reason for the
    // refusal.
    EXPECT_FALSE(t->Board(b->GetObjectId(), false)) << "its only seat is the driver's";
}

// Follows the link from the soldier's side: boarding writes the vehicle, seat and posture into
// him, running the vehicle carries him along, and leaving undoes all of it.
TEST_F(VehicleTest, SoldiersSitInTheirSeatsRideWithTheVehicleAndStandUpAtTheEjectionPoint)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    SimHuman* a = Soldier({25, 50, 0});
    SimHuman* b = Soldier({25, 52, 0});
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(v->Board(a->GetObjectId(), true));
    ASSERT_TRUE(v->Board(b->GetObjectId(), false));
    // What boarding must have set in each soldier; driving separates the driver from the
    // passenger, while the other checks are the same for both.
    struct Seated {
        SimHuman* who;
        int32_t seat;
        uint8_t driving;
    };
    for (const Seated& s : {Seated{a, 0, 1}, Seated{b, 1, 0}}) {
        EXPECT_EQ(s.who->inVehicle, 1);
        EXPECT_EQ(s.who->vehicleId, v->GetObjectId());
        EXPECT_EQ(s.who->seatIndex, s.seat);
        EXPECT_EQ(s.who->driving, s.driving);
        EXPECT_EQ(s.who->motion->posture, 3) << "seated";
        const HvVector3 at = v->GetSeatPosition(s.seat);
        EXPECT_NEAR(s.who->currentState.position.x, at.x, 1e-4f);
        EXPECT_NEAR(s.who->currentState.position.y, at.y, 1e-4f);
        EXPECT_NEAR(s.who->currentState.position.z, at.z, 1e-4f);
    }

    // Driven off, the passengers keep their seats, facing as the seat does.
    Drive(*v, 3.0f);
    // Sixty frames are one second. The soldiers are not run themselves, so a position that still
    // matches the seat comes from the vehicle's run.
    Run(*v, 60);
    const HvVector3 seat1 = v->GetSeatPosition(1);
    EXPECT_GT(std::fabs(seat1.y - 52.0f) + std::fabs(seat1.x - 20.0f), 0.5f) << "the vehicle moved";
    EXPECT_NEAR(b->currentState.position.x, seat1.x, 1e-3f);
    EXPECT_NEAR(b->currentState.position.y, seat1.y, 1e-3f);
    HvVector3 facing;
    // The seat's own x axis turned into the world gives the expected facing, so the check holds
    // whatever way the vehicle has turned.
    v->GetSeatRotation(1).RotateVector(facing, HvVector3(1, 0, 0));
    EXPECT_NEAR(b->seatFacing.x, facing.x, 1e-4f);
    EXPECT_NEAR(b->seatFacing.y, facing.y, 1e-4f);
    ASSERT_NE(b->level, nullptr);

    // The driver stands up at his ejection point, on the floor.
    v->currentState.targetSpeed = v->currentState.speed = 0.0f;
    ASSERT_TRUE(v->Leave(a->GetObjectId()));
    EXPECT_EQ(a->inVehicle, 0);
    EXPECT_EQ(a->seatIndex, -1);
    EXPECT_EQ(a->driving, 0) << "no longer drives: a later passenger seat must not keep the driver's pose";
    EXPECT_EQ(a->motion->posture, 0);
    EXPECT_NEAR(a->currentState.position.x, v->lastEjectPoint.x, 1e-4f);
    EXPECT_NEAR(a->currentState.position.y, v->lastEjectPoint.y, 1e-4f);
    EXPECT_NEAR(a->currentState.position.z, v->lastEjectPoint.z, 1e-4f);
    ASSERT_NE(a->level, nullptr);
    // Standing up must also give him a floor and that floor's room, or his next step would start
    // from nowhere.
    EXPECT_EQ(a->room, a->level->room);
    EXPECT_EQ(b->inVehicle, 1) << "the passenger stays";
}

// The jeep answers NeedsDriver with true, so an empty driver's seat ends its drive. Speed, target
// speed and velocity must all be zero, because any one left over would move it again.
TEST_F(VehicleTest, AWheeledVehicleWhoseDriverLeftStopsDead)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    SimHuman* a = Soldier({25, 50, 0});
    ASSERT_TRUE(v->Board(a->GetObjectId(), true));
    v->currentState.targetSpeed = 3.0f;
    v->currentState.driveBits = 1;
    // Half a second under way proves that the vehicle really drove before the driver leaves.
    Run(*v, 30);
    EXPECT_GT(v->currentState.speed, 0.3f);
    ASSERT_TRUE(v->Leave(a->GetObjectId()));
    // One frame is enough: the vehicle does not roll out or brake gradually.
    Run(*v, 1);
    EXPECT_FLOAT_EQ(v->currentState.speed, 0.0f);
    EXPECT_FLOAT_EQ(v->currentState.targetSpeed, 0.0f);
    EXPECT_FLOAT_EQ(v->currentState.velocity.LengthSquared(), 0.0f);
}

// Update takes whether the vehicle is alive and the elapsed seconds. It turns each joint towards
// the target by at most its rate times that time, and records whether the gun points at it and
// whether the limits allow it.
TEST_F(VehicleTest, TurretJointsTurnAtTheirRatesWithinTheirLimits)
{
    SimGroundVehicle* v = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->HasTurret());
    SimTurret& t = *v->turret;
    const HvVector3 pivot = t.GetPivot(); // in the vehicle's frame
    // A target on the left, level with the gun: the yaw turns at π/24 a second.
    t.target = pivot + HvVector3(0, 30, 0.3f);
    // A quarter turn is needed and one second gives π/24, or 7.5 degrees, so the turret is not yet
    // on target.
    t.Update(true, 1.0f);
    EXPECT_NEAR(t.joints[0].angle, kPi / 24.0f, 1e-5f);
    EXPECT_EQ(t.onTarget, 0);
    // Twelve seconds suffice for the 90 degrees. The steps after that must leave the joint in
    // place, not carry it past the target.
    for (int i = 0; i < 20; ++i) t.Update(true, 1.0f);
    EXPECT_NEAR(t.joints[0].angle, kPi / 2.0f, 1e-3f);
    EXPECT_NEAR(t.joints[1].angle, 0.0f, 1e-3f);
    EXPECT_EQ(t.onTarget, 1);
    EXPECT_EQ(t.withinLimits, 1);
    t.UpdateAimDirection();
    EXPECT_NEAR(t.aimDirection.y, 1.0f, 1e-3f);
    // Far above: the gun stops at its upper limit of π/4.
    t.target = t.GetPivot() + HvVector3(0, 1, 50);
    // The target lies almost straight up, about 89 degrees, so the gun cannot reach it however
    // long it turns and has to wait at 45 degrees.
    for (int i = 0; i < 40; ++i) t.Update(true, 1.0f);
    EXPECT_NEAR(t.joints[1].angle, kPi / 4.0f, 1e-5f);
    EXPECT_EQ(t.withinLimits, 0);
    // Back to rest.
    for (int i = 0; i < 60; ++i) t.ReturnToRest(true, 1.0f);
    EXPECT_FLOAT_EQ(t.joints[0].angle, 0.0f);
    EXPECT_FLOAT_EQ(t.joints[1].angle, 0.0f);
    // A destroyed vehicle's turret stays where it is and is never on target.
    t.target = t.GetPivot() + HvVector3(0, -30, 0);
    t.Update(false, 1.0f);
    EXPECT_FLOAT_EQ(t.joints[0].angle, 0.0f);
    EXPECT_EQ(t.onTarget, 0);
}

TEST_F(VehicleTest, ATurretCrossingStraightAheadTurnsTheShortWay)
{
    SimGroundVehicle* v = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(v, nullptr);
    SimTurret& t = *v->turret;
    t.joints[0].angle = 0.1f;
    // A target 0.1 rad to the right: 0.2 rad away through 0, not 2π − 0.2
    // round through the back.
    const HvVector3 p = t.GetPivot();
    t.target = p + HvVector3(std::cos(-0.1f) * 30, std::sin(-0.1f) * 30, 0.3f);
    // The joint ends at 0.1 - 0.065 = 0.035. Had the difference not been brought into half a turn,
    // it would rise to 0.165 instead.
    t.Update(true, 0.5f); // a step of π/48 ≈ 0.065
    EXPECT_NEAR(t.joints[0].angle, 0.1f - kPi / 48.0f, 1e-4f);
    // The whole way of 0.2 rad takes just over three steps, so six in all reach it, with the last
    // step cut short to stop at -0.1.
    for (int i = 0; i < 5; ++i) t.Update(true, 0.5f);
    EXPECT_NEAR(t.joints[0].angle, -0.1f, 1e-3f);
}

// The trigger stays pressed for the whole second. At 800 a minute a round is due every 0.075 s, so
// three rounds are long finished, and the single start message shows that holding on does not
// begin a second burst.
TEST_F(VehicleTest, ABurstModeFiresItsRoundsAndStops)
{
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->equipment.IsFirearmAt(0));
    auto* gun = static_cast<FirearmItem*>(v->equipment.GetItem(0));
    gun->SetFireMode(1); // 800 a minute, three rounds a pull
    EXPECT_TRUE(v->CanFireFirearm(0));
    // The recorders count messages sent while they exist, so they must be built before the trigger
    // is pressed.
    MessageRecorder rounds(SimVehicle::kMsgRound), starts(SimVehicle::kMsgBurstStart),
        stops(SimVehicle::kMsgBurstStop);
    clock->gameTime = 100.0f;
    v->currentState.weaponBits = 1;
    Run(*v, 60);
    EXPECT_EQ(starts.count, 1);
    EXPECT_EQ(rounds.count, 3);
    EXPECT_EQ(stops.count, 1);
    EXPECT_EQ(v->currentState.firing, 0);
    // The count stays after the burst has stopped, next to the cleared firing flag.
    EXPECT_EQ(v->currentState.burstRounds, 3);
}

// Rounds due follow from the time since the burst began, compared with the rounds already fired.
// That makes the rate independent of the frame length, but the clock must not be trusted to move
// forwards.
TEST_F(VehicleTest, AFullyAutomaticGunFiresWhileHeldAndTimeRunningBackwardsFiresNone)
{
    SimGroundVehicle* v = Place("humvee.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->CanFireFirearm(0));
    MessageRecorder rounds(SimVehicle::kMsgRound), stops(SimVehicle::kMsgBurstStop);
    clock->gameTime = 100.0f;
    v->currentState.weaponBits = 1;
    Run(*v, 60); // a second at 600 a minute
    // One round every 0.1 s gives ten in the second; one more or less depends on how the frames
    // fall around the first and last round.
    EXPECT_NEAR(rounds.count, 10, 1);
    EXPECT_EQ(v->currentState.burstRounds, static_cast<uint16_t>(rounds.count));
    EXPECT_EQ(v->currentState.firing, 1);
    // The clock restarted: the burst began after now. No round, no wrap.
    const uint16_t before = v->currentState.burstRounds;
    const int sent = rounds.count;
    // The burst began near 100, so the elapsed time is about -99 s. A negative number of rounds
    // put into the 16-bit count would turn into a huge one and fire it all.
    clock->gameTime = 1.0f;
    Run(*v, 1);
    EXPECT_EQ(rounds.count, sent);
    EXPECT_EQ(v->currentState.burstRounds, before);
    // Released: the burst stops.
    clock->gameTime = 101.1f;
    // The clock was first put back behind the start of the burst, so the stop is due to the
    // released trigger and not to the odd time.
    v->currentState.weaponBits = 0;
    Run(*v, 1);
    EXPECT_EQ(stops.count, 1);
    EXPECT_EQ(v->currentState.firing, 0);
}

// A counted weapon reacts to the trigger going down, not to its being held.
TEST_F(VehicleTest, ACountedWeaponLaunchesOnThePressOnly)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    MessageRecorder launches(SimVehicle::kMsgLaunch);
    tank->currentState.weaponBits = 1;
    // Held for five frames, the trigger launches once and takes one of the 100 rounds.
    Run(*tank, 5);
    EXPECT_EQ(launches.count, 1);
    EXPECT_EQ(tank->equipment.GetThrownItemCount(0), 99);
    EXPECT_TRUE(tank->CanFireCountedWeapon(0));
    EXPECT_FALSE(tank->CanFireFirearm(0));
    // Not owned here: nothing is launched.
    SimGroundVehicle* other = Place("tank_t72.vcl", {50, 80, 0}, 0.0f, 3);
    ASSERT_NE(other, nullptr);
    // This tank belongs to player 3, whose own machine launches for it; doing so here as well
    // would give two shells for one press.
    other->currentState.weaponBits = 1;
    Run(*other, 2);
    EXPECT_EQ(launches.count, 1);
}

// A remote vehicle is never simply set to what arrives. Each message gives a point where it should
// be one update interval later, and velocity and turn rate are chosen to arrive there just in
// time, unless the gap is too large.
TEST_F(VehicleTest, ReceivedStatesAreFollowedByDeadReckoningOnAFakeClock)
{
    // A jeep owned by player 3 as this peer (a client) sees it.
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0}, 0.0f, 3);
    ASSERT_NE(v, nullptr);
    SimHuman* driver = Soldier({25, 50, 0});
    ASSERT_TRUE(v->Board(driver->GetObjectId(), true));
    SimVehicleState sent;
    sent.position = HvVector3(20, 50, 0);
    sent.velocity = HvVector3(2, 0, 0);
    sent.heading = 0.1f;
    // Changing the heading leaves the direction vector stale until this call.
    sent.UpdateHeadingDirection();
    // Sixteen updates a quarter second apart: the interval settles at 0.25.
    for (int i = 0; i < 16; ++i) {
        clock->gameTime = 20.0f + 0.25f * static_cast<float>(i);
        HvGameMessage* m = StateMessage(v->GetObjectId(), sent);
        v->HandleGameMessage(m);
        m->Release();
    }
    // The interval is measured from the arrival times, and the next update is expected one
    // interval after the last.
    EXPECT_NEAR(v->updateInterval, 0.25f, 1e-4f);
    EXPECT_NEAR(v->nextUpdateTime, clock->gameTime + 0.25f, 1e-4f);
    // Steering towards the received position a quarter second ahead.
    v->currentState.position = HvVector3(19, 50, 0);
    HvGameMessage* m = StateMessage(v->GetObjectId(), sent);
    clock->gameTime += 0.25f;
    // The handler takes the arrival time from the clock, which has to be moved on first; with no
    // time passed the measured interval would be spoiled.
    v->HandleGameMessage(m);
    m->Release();
    // predicted = 20 + 2 × 0.25 = 20.5; from 19 in 0.25 s: 6 m/s.
    EXPECT_NEAR(v->currentState.velocity.x, 6.0f, 0.05f);
    // Compared with the received heading, not the 0.1 sent: 0.1 travels as 4 of 255 parts of a
    // turn and arrives as 0.0986.
    EXPECT_NEAR(v->currentState.turnRate, (v->receivedState.heading - v->currentState.heading) / 0.25f, 1e-3f);

    // More than 40 m away: snapped.
    sent.position = HvVector3(80, 50, 0);
    m = StateMessage(v->GetObjectId(), sent);
    clock->gameTime += 0.25f;
    v->HandleGameMessage(m);
    m->Release();
    // About 61 m lie between the two positions. The vehicle is put at the received 80 itself, not
    // at the 80.5 predicted from its velocity.
    EXPECT_NEAR(v->currentState.position.x, 80.0f, 0.05f);

    // A heading of 0.1 received while 6.2 is shown turns through 2π.
    v->currentState.heading = 6.2f;
    sent.heading = 0.1f;
    // The position sent equals the one shown, so no snap interferes and the heading is what has to
    // be made up.
    sent.position = v->currentState.position;
    m = StateMessage(v->GetObjectId(), sent);
    clock->gameTime += 0.25f;
    v->HandleGameMessage(m);
    m->Release();
    EXPECT_GT(v->currentState.turnRate, 0.0f);
    // From 6.2 up through 2π to 0.0986 are 0.18 rad, about 0.73 rad/s over a quarter second.
    // Without the added turn the difference would be -6.1 and the vehicle would spin almost fully
    // round.
    EXPECT_NEAR(v->currentState.turnRate * v->updateInterval, v->receivedState.heading + 2.0f * kPi - 6.2f, 0.03f);

    // Overdue: the vehicle carries on with the last received motion.
    clock->gameTime = v->nextUpdateTime + 0.1f;
    clock->frameTime = 0.1f;
    v->Run();
    EXPECT_EQ(v->velocityCleared, 1);
    // The velocity chosen to catch up served one interval; kept longer it would carry the vehicle
    // past its target, so the received velocity replaces it.
    EXPECT_NEAR(v->currentState.velocity.x, v->receivedState.velocity.x, 1e-4f);
}

// The same messages as a client would get, but judged first: the server passes a state on only if
// the owner could have got there.
TEST_F(VehicleTest, TheServerAppliesOnlyPlausibleClientUpdates)
{
    // Makes this peer act as the server; it has to be set before the messages arrive.
    SimVehicle::SetServerTest([] { return true; });
    SimGroundVehicle* v = Place("jeep.vcl", {20, 50, 0}, 0.0f, 3);
    ASSERT_NE(v, nullptr);
    SimVehicleState sent;
    sent.position = HvVector3(20.5f, 50, 0);
    // Regular small updates first settle the interval that the plausibility check is given.
    for (int i = 0; i < 16; ++i) {
        clock->gameTime = 20.0f + 0.25f * static_cast<float>(i);
        HvGameMessage* m = StateMessage(v->GetObjectId(), sent);
        v->HandleGameMessage(m);
        m->Release();
    }
    EXPECT_NEAR(v->receivedState.position.x, 20.5f, 0.02f);
    // A 40 m jump is not applied; the server's own state goes out instead.
    sent.position = HvVector3(60, 50, 0);
    HvGameMessage* m = StateMessage(v->GetObjectId(), sent);
    clock->gameTime += 0.25f;
    v->HandleGameMessage(m);
    m->Release();
    EXPECT_NEAR(v->receivedState.position.x, 20.5f, 0.02f);
    // The raised flag makes the server send its own state, which brings the owner back to the
    // accepted position.
    EXPECT_EQ(v->GetUpdateFlag(), 1);
}

// An air vehicle needs neither a driver nor ground contact to keep moving while no update arrives.
TEST_F(VehicleTest, AnAirVehicleFliesOnWithTheLastReceivedVelocity)
{
    const int32_t id = nextId++;
    auto* air = dynamic_cast<SimAirVehicle*>(objects->CreateGameObject(SimAirVehicle::kClassId, id, 3));
    ASSERT_NE(air, nullptr);
    air->InitFromPlacement(HvString("heli"), HvString("jeep.vcl"), {50, 50, 0}, 0, 0, 0);
    air->receivedState.velocity = HvVector3(0, 4, 0);
    // The update counts as due now, so the frames that follow are already overdue. The advance
    // time is set too, or the first step would cover the time since the clock's start.
    air->nextUpdateTime = clock->gameTime;
    air->currentState.lastAdvanceTime = clock->gameTime;
    Run(*air, 30);
    EXPECT_EQ(air->velocityCleared, 1);
    // Thirty frames are half a second, at 4 m/s 2 m on from 50.
    EXPECT_NEAR(air->currentState.position.y, 52.0f, 0.05f);
    EXPECT_EQ(air->GetTargetPointCount(), 1u);
    // There are no seats to ask for, and the answer is the zero vector instead of a read past the
    // list.
    EXPECT_EQ(air->GetSeatPosition(0).LengthSquared(), 0.0f);
}

// The room is found by following the way from the vehicle to the point and changing rooms where it
// passes a doorway. The second argument is the height above the vehicle at which that way starts.
TEST_F(VehicleTest, APointBeyondADoorwayLiesInTheNextRoomAndOneBeyondAWallInTheVehiclesOwn)
{
    HvSimRoom* room0 = scene->FindRoomByName(HvString("0"));
    ASSERT_NE(room0, nullptr);
    SimGroundVehicle* v = Place("jeep.vcl", {5, 105, 0});
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->room, room0);
    // This point and the next lie equally far east at x = 12; y decides whether the way meets the
    // door at 105 or the wall at 102.
    HvSimRoom* beyond = v->RoomOfPoint({12, 105, 1}, 2.0f); // through the east door
    EXPECT_NE(beyond, nullptr);
    EXPECT_NE(beyond, room0);
    EXPECT_EQ(v->RoomOfPoint({12, 102, 1}, 2.0f), room0) << "through the east wall: no crossing";
    EXPECT_EQ(v->RoomOfPoint({8, 105, 1}, 2.0f), room0) << "inside the room";
    // The point is the very start of the way, 2 m above the vehicle, so the way has no length or
    // direction, and the answer must still be the vehicle's room.
    EXPECT_EQ(v->RoomOfPoint(v->currentState.position + HvVector3(0, 0, 2.0f), 2.0f), room0) << "no way at all";
}
