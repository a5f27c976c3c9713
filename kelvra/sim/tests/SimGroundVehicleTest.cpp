// The ground vehicle on the sample yard: suspension on the ramp and on the
// platform's edge, movement pieces and their springs, walls, soldiers and
// other vehicles, bullet hits on tyres, engine and hull, destruction, and the
// main gun's recoil jolt.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VehicleKit.h"
#include "data/ExplosionData.h"
#include "data/OrlDataMgr.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvSimLevel.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"

using vehiclekit::VehicleWorld;

namespace {
constexpr float kPi = 3.14159265358979f;

HvVector3 Up(const SimVehicle& v)
{
    HvVector3 u;
    v.rotation.RotateVector(u, HvVector3(0, 0, 1));
    return u;
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Keeps the last message 443's flags.
struct HitResults {
    HitResults()
    {
        OrlMessageMgr::GetInstance()->RegisterProcessor(
            SimGroundVehicle::kMsgHitResult, new HvGameMessageHandler<HitResults>(this, &HitResults::On), 5, true);
    }
    ~HitResults() { OrlMessageMgr::GetInstance()->UnregisterProcessor(SimGroundVehicle::kMsgHitResult, this); }
    void On(HvGameMessage* m)
    {
        ++count;
        hitInfo = m->GetParamU32(1);
        flags = m->GetParam(2)->AsUShort();
    }
    int count = 0;
    uint32_t hitInfo = 0;
    uint16_t flags = 0;
};
} // namespace

class GroundVehicleTest : public VehicleWorld {
protected:
    SimGroundVehicle* Jeep(const HvVector3& at, float heading = 0.0f)
    {
        SimGroundVehicle* v = Place("jeep.vcl", at, heading);
        if (v && driver == nullptr) driver = Soldier(at + HvVector3(0, 10, 0));
        if (v) v->Board(driver->GetObjectId(), true);
        return v;
    }
    uint16_t M16() const { return OrlDataMgr::Existing()->FindGunIndex(HvString("m16.gun")); }
    // A bullet from 10 m in front of the vehicle along -x at the part.
    void Shoot(SimGroundVehicle& v, int32_t part, uint32_t material = 0, float power = 100.0f)
    {
        const HvVector3 origin = v.currentState.position + HvVector3(12, 0, 0.8f);
        const HvVector3 hit = v.currentState.position + HvVector3(2, 0, 0.8f);
        v.BulletHit(nullptr, M16(), static_cast<uint32_t>(part) | (material << 8), 10.0f, hit, {1, 0, 0}, origin,
                    {-1, 0, 0}, power);
    }
    // A bullet from 10 m to the side at the wheel's centre (it misses the
    // engine block).
    void ShootWheel(SimGroundVehicle& v, size_t i)
    {
        const GroundWheel& w = v.wheels[i];
        const float side = w.restPosition.y > 0.0f ? 1.0f : -1.0f;
        const HvVector3 centre = v.Pose().Apply(w.restPosition);
        float power = 100.0f;
        v.BulletHit(nullptr, M16(), static_cast<uint32_t>(w.node), 10.0f, centre + HvVector3(0, 0.15f * side, 0),
                    {0, side, 0}, centre + HvVector3(0, 10 * side, 0), {0, -side, 0}, power);
    }
    SimHuman* driver = nullptr;
};

TEST_F(GroundVehicleTest, OnTheRampTheHullLiesOnTheSlope)
{
    // The ramp climbs 3 m over x 40 to 60.
    SimGroundVehicle* v = Jeep({50, 10, 1.5f});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->modelsReady) << DataGameFolder::LogText();
    const float slope = std::atan(3.0f / 20.0f);
    EXPECT_NEAR(Up(*v).x, -std::sin(slope), 1e-3f);
    EXPECT_NEAR(Up(*v).z, std::cos(slope), 1e-3f);
    EXPECT_NEAR(v->currentState.position.z, 1.5f, 0.02f);
    // Parked, the springs come to rest and the hull stays on the slope.
    for (int i = 0; i < 240 && !v->suspensionSettled; ++i) Run(*v, 1);
    EXPECT_EQ(v->suspensionSettled, 1);
    for (const GroundWheel& w : v->wheels) EXPECT_FLOAT_EQ(w.lengthRate, 0.0f);
    EXPECT_NEAR(Up(*v).x, -std::sin(slope), 2e-3f);
    EXPECT_NEAR(v->currentState.position.z, 1.5f, 0.05f);
}

TEST_F(GroundVehicleTest, AtTheRampsCrestTheFrontSpringsTakeTheStepAndTheHullPitchesBetween)
{
    // Front wheels (x 61.3) on the platform, rear wheels (x 58.7) still on the
    // ramp: the hull pitches less than the ramp, and every spring stays within
    // its travel.
    SimGroundVehicle* v = Jeep({60, 10, 3.0f});
    ASSERT_NE(v, nullptr);
    Run(*v, 120);
    const float slope = std::atan(3.0f / 20.0f);
    for (const GroundWheel& w : v->wheels) EXPECT_LE(std::fabs(w.length - w.restLength), w.radius + 1e-3f);
    EXPECT_LT(Up(*v).x, 0.0f);
    EXPECT_GT(Up(*v).x, -std::sin(slope));
    EXPECT_NEAR(v->currentState.position.z, 3.0f - 0.5f * 1.3f * 3.0f / 20.0f, 0.1f);
    EXPECT_NEAR(v->currentState.position.y, 10.0f, 0.05f);
}

TEST_F(GroundVehicleTest, TheSpringsRunOnTheirOwnClockHoweverTheMoveIsCut)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    // One call of 0.1 s and four of 0.025 s run the same six 1/60 s steps.
    const uint32_t start = v->wheels[0].lengthSamples;
    v->SimulateSuspension(0.1f);
    EXPECT_EQ(v->wheels[0].lengthSamples - start, 6u);
    for (int i = 0; i < 4; ++i) v->SimulateSuspension(0.025f);
    EXPECT_EQ(v->wheels[0].lengthSamples - start, 12u);
    // At 32 m/s and 10 frames a second the move is cut in pieces; the springs
    // still run about six steps a frame, not six for every piece.
    clock->frameTime = 0.1f;
    Drive(*v, 32.0f);
    Run(*v, 1); // the first frame sets the heading and the speed
    const uint32_t before = v->wheels[0].lengthSamples;
    Run(*v, 1);
    EXPECT_GE(v->lastSubSteps, 2);
    EXPECT_LE(v->wheels[0].lengthSamples - before, 7u);
}

TEST_F(GroundVehicleTest, MovementPiecesAreCappedAndAZeroRadiusMovesInOnePiece)
{
    // A client's copy told to move at an absurd speed.
    // Outside every room nothing stops it but the cap.
    SimGroundVehicle* v = Place("jeep.vcl", {-500, -500, 0}, 0.0f, 3);
    EXPECT_EQ(Count(DataGameFolder::LogText(), "Start room not found from position\n"), 1);
    ASSERT_NE(v, nullptr);
    clock->frameTime = 0.1f;
    v->receivedState.velocity = HvVector3(30000, 0, 0);
    v->currentState.velocity = HvVector3(30000, 0, 0);
    v->velocityCleared = 1;
    v->nextUpdateTime = 1e9f;
    Run(*v, 1);
    EXPECT_EQ(v->lastSubSteps, SimGroundVehicle::kMaxSubSteps) << v->BoundingRadius();
    EXPECT_EQ(Count(DataGameFolder::LogText(), "move cut after 64 steps"), 1) << DataGameFolder::LogText();
    // Without a room it never took the start point: it moved from the origin.
    EXPECT_LT(v->currentState.position.x, 64 * 2.4f) << "stopped at the cap, not thrown 3 km";

    SimVehicle::SetModelSource([](const HvString&, VehicleModel& out) {
        out = vehiclekit::TankModel();
        for (int32_t i = 0; i < out.Count(); ++i) out.Node(i).box = HvBoundingBox();
        return true;
    });
    SimGroundVehicle* flat = Place("tank_t72.vcl", {20, 70, 0});
    ASSERT_NE(flat, nullptr);
    EXPECT_FLOAT_EQ(flat->BoundingRadius(), 0.0f);
    flat->currentState.velocity = HvVector3(5, 0, 0);
    flat->currentState.driveBits = 1;
    flat->currentState.targetSpeed = flat->currentState.speed = 5.0f;
    Run(*flat, 1);
    EXPECT_EQ(flat->lastSubSteps, 1);
}

TEST_F(GroundVehicleTest, WallsStopTheVehicle)
{
    // Towards the yard's west wall at x 0.
    SimGroundVehicle* v = Jeep({8, 50, 0}, kPi);
    ASSERT_NE(v, nullptr);
    Drive(*v, 3.0f);
    Run(*v, 240);
    EXPECT_EQ(v->statusFlagB, 1);
    EXPECT_GT(v->currentState.position.x, 1.9f);
    EXPECT_LT(v->currentState.position.x, 4.0f);
    // Towards the platform's face (y 20, 3 m high) from the north.
    SimGroundVehicle* w = Jeep({80, 27, 0}, -kPi / 2);
    ASSERT_NE(w, nullptr);
    Drive(*w, 3.0f);
    Run(*w, 240);
    EXPECT_EQ(w->statusFlagB, 1);
    EXPECT_GT(w->currentState.position.y, 20.9f);
}

TEST_F(GroundVehicleTest, TwoVehiclesDrivingAtEachOtherBlock)
{
    SimGroundVehicle* a = Jeep({30, 60, 0});
    SimGroundVehicle* b = Place("jeep.vcl", {38, 60, 0}, kPi);
    ASSERT_TRUE(a && b);
    Drive(*a, 3.0f);
    Run(*a, 120);
    EXPECT_EQ(a->statusFlagB, 1);
    EXPECT_LT(a->currentState.position.x, 34.0f) << "the boxes meet at 4 m";
    EXPECT_GT(a->currentState.position.x, 33.0f);
    // Beside it, heading away: not blocked.
    SimGroundVehicle* c = Jeep({30, 66, 0});
    ASSERT_NE(c, nullptr);
    Drive(*c, 3.0f);
    Run(*c, 30);
    EXPECT_EQ(c->statusFlagB, 0);
}

TEST_F(GroundVehicleTest, ASoldierInFrontOfAFastVehicleIsRunOverWhereTheOwnerRuns)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    MessageRecorder reports(SimGroundVehicle::kMsgHitReport);
    // Front face at x 22; the soldier's radius 0.35; 0.1 m beyond it.
    SimHuman* h = Soldier({22.45f, 50, 0});
    ASSERT_NE(h, nullptr);
    Drive(*v, 1.9f);
    v->RunOver(h);
    EXPECT_EQ(reports.count, 0) << "below the wheeled run-over speed";
    Drive(*v, 2.5f);
    v->RunOver(h);
    EXPECT_EQ(reports.count, 1);
    // Beside the vehicle: nobody is run over.
    SimHuman* beside = Soldier({20, 51.6f, 0});
    v->RunOver(beside);
    EXPECT_EQ(reports.count, 1);
    // The damage gate refuses this soldier.
    SimGroundVehicle::SetDamageGate([](OrlSimController*) { return false; });
    v->RunOver(h);
    EXPECT_EQ(reports.count, 1);
    SimGroundVehicle::SetDamageGate(nullptr);
    // A client owns the vehicle here (player 5 is the server): the run-over is
    // still reported, while the hit results stay the server's.
    rules->SetGroupPlayer(5, 1);
    HitResults hits;
    v->RunOver(h);
    EXPECT_EQ(reports.count, 2);
    ShootWheel(*v, 0);
    EXPECT_EQ(hits.count, 0);
    // Not owned here: no report.
    SimGroundVehicle* other = Place("jeep.vcl", {20, 70, 0}, 0.0f, 3);
    Drive(*other, 3.0f);
    SimHuman* h2 = Soldier({22.45f, 70, 0});
    other->RunOver(h2);
    EXPECT_EQ(reports.count, 2);
}

TEST_F(GroundVehicleTest, DrivingIntoASoldierRunsHimOverAndATankDoesSoSlower)
{
    MessageRecorder reports(SimGroundVehicle::kMsgHitReport);
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    Soldier({23.0f, 50, 0});
    Drive(*v, 2.5f);
    Run(*v, 30);
    EXPECT_GE(reports.count, 1);

    SimGroundVehicle* tank = Place("tank_t72.vcl", {20, 80, 0});
    ASSERT_NE(tank, nullptr);
    SimHuman* h = Soldier({23.45f, 80, 0});
    tank->currentState.driveBits = 1;
    tank->currentState.speed = 1.0f;
    const int before = reports.count;
    tank->RunOver(h);
    EXPECT_EQ(reports.count, before + 1) << "a tank runs over at 1 m/s";
}

TEST_F(GroundVehicleTest, TyresBurstAndBothFrontTyresDestroyAJeep)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    HitResults hits;
    v->hitPoints = 1000.0f; // only the tyres count here
    ShootWheel(*v, 0);
    ASSERT_EQ(hits.count, 1);
    EXPECT_TRUE(hits.flags & SimGroundVehicle::kBullet);
    EXPECT_TRUE(hits.flags & (SimGroundVehicle::kWheelBase << 0));
    EXPECT_FALSE(hits.flags & SimGroundVehicle::kDestroyed) << "one front tyre does not destroy a jeep";
    v->ApplyHitResult(hits.hitInfo, hits.flags, {}, {});
    EXPECT_EQ(v->wheels[0].destroyed, 1);
    EXPECT_EQ(v->wheels[0].deflating, 1);
    EXPECT_EQ(v->statusFlagA, 1);
    // The tyre goes flat over a second, to 0.7 of its radius.
    Run(*v, 30);
    EXPECT_NEAR(v->wheels[0].radius, 0.4f - 0.5f * 0.3f * 0.4f, 0.01f);
    Run(*v, 40);
    EXPECT_FLOAT_EQ(v->wheels[0].radius, 0.28f);
    EXPECT_EQ(v->wheels[0].deflating, 0);
    EXPECT_TRUE(v->IsIntact());
    // The first right wheel (index n / 2) too: destroyed.
    ShootWheel(*v, 2);
    EXPECT_TRUE(hits.flags & SimGroundVehicle::kDestroyed);
    v->ApplyHitResult(hits.hitInfo, hits.flags, {}, {});
    EXPECT_FALSE(v->IsIntact());
    EXPECT_TRUE(v->IsDisabled());
}

TEST_F(GroundVehicleTest, AShotThroughTheEngineBlockKnocksItOut)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    HitResults hits;
    v->hitPoints = 1000.0f;
    // Power 100: the chance is above 0.97, so one shot zeroes the engine.
    Shoot(*v, v->bodyNode);
    ASSERT_EQ(hits.count, 1);
    EXPECT_TRUE(hits.flags & SimGroundVehicle::kEngineOut);
    EXPECT_TRUE(hits.flags & SimGroundVehicle::kDestroyed);
    EXPECT_FLOAT_EQ(v->engineHitPoints, 0.0f);
    v->ApplyHitResult(hits.hitInfo, hits.flags, {}, {});
    EXPECT_EQ(v->engineDestroyed, 1);
    EXPECT_FALSE(v->IsIntact());
    // Destroyed, it keeps no speed.
    v->currentState.targetSpeed = 3.0f;
    Run(*v, 2);
    EXPECT_FLOAT_EQ(v->currentState.speed, 0.0f);
}

TEST_F(GroundVehicleTest, AnArmouredVehicleIgnoresBulletsButNotTheTenthOnMaterial14)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {20, 80, 0});
    ASSERT_NE(tank, nullptr);
    HitResults hits;
    for (int i = 0; i < 9; ++i) Shoot(*tank, tank->bodyNode, 14);
    EXPECT_FLOAT_EQ(tank->hitPoints, 120.0f);
    EXPECT_FALSE(hits.flags & SimGroundVehicle::kDestroyed);
    Shoot(*tank, tank->bodyNode, 14);
    EXPECT_EQ(hits.flags, SimGroundVehicle::kBullet | SimGroundVehicle::kDestroyed | SimGroundVehicle::kArmourBreak);
    tank->ApplyHitResult(hits.hitInfo, hits.flags, {}, {});
    EXPECT_FALSE(tank->IsIntact());
}

TEST_F(GroundVehicleTest, TheDestroyMessageDestroysOnce)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    clock->gameTime = 50.0f;
    HvGameMessage* m = HvGameMessage::Create(SimVehicle::kMsgDestroy);
    m->AddParam(HvLong::Create(v->GetObjectId()));
    v->HandleGameMessage(m);
    EXPECT_FALSE(v->IsIntact());
    EXPECT_FLOAT_EQ(v->currentState.destroyedTime, 50.0f);
    clock->gameTime = 60.0f;
    v->HandleGameMessage(m);
    m->Release();
    EXPECT_FLOAT_EQ(v->currentState.destroyedTime, 50.0f) << "the first destruction time stays";
}

TEST_F(GroundVehicleTest, TheMainGunJoltsTheTankBackAndItReturns)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    const float x0 = tank->currentState.position.x;
    tank->FireRound(0, 0);
    EXPECT_EQ(tank->joltPhase, 1);
    EXPECT_EQ(tank->joltReverse, 0) << "gun straight ahead: pushed backwards";
    Run(*tank, 18); // 0.3 s
    EXPECT_LT(tank->currentState.position.x, x0);
    EXPECT_EQ(tank->currentState.driveBits & 2, 2);
    Run(*tank, 40); // 0.6 s more
    EXPECT_EQ(tank->joltPhase, 0);
    EXPECT_EQ(tank->currentState.driveBits & 3, 0);
    EXPECT_FLOAT_EQ(tank->currentState.targetSpeed, 0.0f);
    // The gun 90 degrees to the side: no jolt.
    tank->turret->joints[0].angle = kPi / 2;
    tank->model.Node(tank->turret->joints[0].node).rotation =
        HvQuaternion(HvVector3(0, 0, 1), kPi / 2) * tank->turret->joints[0].restRotation;
    tank->FireRound(0, 0);
    EXPECT_EQ(tank->joltPhase, 0);
    // Pointing backwards: pushed forwards.
    tank->model.Node(tank->turret->joints[0].node).rotation = HvQuaternion(HvVector3(0, 0, 1), kPi);
    tank->FireRound(0, 0);
    EXPECT_EQ(tank->joltPhase, 1);
    EXPECT_EQ(tank->joltReverse, 1);
    // A jeep has no jolt at all.
    SimGroundVehicle* v = Jeep({20, 50, 0});
    v->FireRound(0, 0);
    EXPECT_EQ(v->joltPhase, 0);
}

TEST_F(GroundVehicleTest, ATankOnTheRampLaysItsTracksOnTheSlope)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 10, 1.5f});
    ASSERT_NE(tank, nullptr);
    ASSERT_TRUE(tank->modelsReady) << DataGameFolder::LogText();
    Run(*tank, 2);
    const float slope = std::atan(3.0f / 20.0f);
    EXPECT_NEAR(Up(*tank).x, -std::sin(slope), 2e-3f);
    EXPECT_NEAR(tank->currentState.position.z, 1.5f, 0.05f);
    for (const GroundTrack& t : tank->tracks) EXPECT_LE(std::fabs(t.pitch), kPi / 36.0f + 1e-5f);
}

TEST_F(GroundVehicleTest, TheObjectManagerAnswersSoldiersByIdToo)
{
    SimHuman* h = Soldier({30, 30, 0});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(objects->GetSimHuman(h->GetObjectId()), static_cast<ISimHuman*>(h));
    EXPECT_EQ(objects->GetSimVehicle(h->GetObjectId()), nullptr);
}

TEST_F(GroundVehicleTest, TheSimulationAppliesAHitResultToTheVehicleItNames)
{
    HvGameStateMgr* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
    ownsObjects = false;
    ASSERT_EQ(sim->Initialize(), 0);
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    HvGameMessage* m = HvGameMessage::Create(SimGroundVehicle::kMsgHitResult);
    m->AddParam(HvLong::Create(v->GetObjectId()));
    m->AddParam(HvULong::Create(static_cast<uint32_t>(v->wheels[1].node)));
    m->AddParam(HvUShort::Create(SimGroundVehicle::kBullet | (SimGroundVehicle::kWheelBase << 1)));
    m->AddParam(HvFloat3::Create(HvVector3(18.7f, 51, 0.4f)));
    m->AddParam(HvFloat3::Create(HvVector3(0, 1, 0)));
    OrlMessageMgr::GetInstance()->PostAndRelease(m);
    EXPECT_EQ(v->wheels[1].destroyed, 1);
    EXPECT_EQ(v->wheels[0].destroyed, 0);
    sim->Release();
    states->Release();
}

namespace {

// An explosion whose damage comes from coefficient set `live` alone, the same
// at any distance, so a message shows which set was read.
ExplosionData BlastOf(int live, float radius, int visual = 0)
{
    ExplosionData e;
    e.visualExplosionType = visual;
    e.blastRadius = radius;
    e.blastRadiusSquared = radius * radius;
    e.backBlastRadius = radius / 2.0f;
    e.backBlastRadiusSquared = e.backBlastRadius * e.backBlastRadius;
    e.sets[live].v0 = 1.0e6f; // far above any resistance: the chance is all but 1
    e.sets[live].k1 = 1.0f;
    return e;
}

OrlBlastProfile ProfileOf(const ExplosionData& e)
{
    OrlBlastProfile p;
    p.frontRange = e.blastRadius;
    p.frontRangeSquared = e.blastRadiusSquared;
    p.backRange = e.backBlastRadius;
    p.backRangeSquared = e.backBlastRadiusSquared;
    p.explosion = &e;
    return p;
}

// The crew's hit reports (411) as they are sent.
struct HitReports {
    HitReports()
    {
        OrlMessageMgr::GetInstance()->RegisterProcessor(
            SimGroundVehicle::kMsgHitReport, new HvGameMessageHandler<HitReports>(this, &HitReports::On), 5, true);
    }
    ~HitReports() { OrlMessageMgr::GetInstance()->UnregisterProcessor(SimGroundVehicle::kMsgHitReport, this); }
    void On(HvGameMessage* m) { ids.push_back(m->GetParam(0)->AsLong()); }
    std::vector<int32_t> ids;
};

} // namespace

TEST_F(GroundVehicleTest, AnExplosionBesideAJeepTakesHitPointsThroughItsFirstReachedPoint)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    HitResults hits;
    const HvVector3 beside = v->currentState.position + HvVector3(0, -4, 0.8f);
    struct Case {
        const char* what;
        ExplosionData kind;
        bool stunOnly;
        int messages;
        float hitPointsLost;
    } cases[] = {
        {"in reach", BlastOf(0, 5.0f, 3), false, 1, 30.0f},
        {"out of reach", BlastOf(0, 2.0f), false, 0, 0.0f},
        {"stun only", BlastOf(0, 5.0f), true, 0, 0.0f},
        {"no damage in its set", BlastOf(1, 5.0f), false, 0, 0.0f},
    };
    for (Case& c : cases) {
        c.kind.isStunOnly = c.stunOnly ? 1 : 0;
        v->hitPoints = 100.0f;
        v->damageResistance = 0.0f; // every share that does damage takes its 30 points
        hits.count = 0;
        const OrlBlastProfile profile = ProfileOf(c.kind);
        v->ApplyBlast(nullptr, false, v->room, beside, &profile, 17);
        EXPECT_EQ(hits.count, c.messages) << c.what;
        EXPECT_FLOAT_EQ(v->hitPoints, 100.0f - c.hitPointsLost) << c.what;
        if (c.messages) {
            EXPECT_EQ(hits.flags, SimGroundVehicle::kBlast) << c.what;
            EXPECT_EQ((hits.hitInfo >> 16) & 255u, 3u) << "the visual explosion type";
            EXPECT_EQ(v->lastInstigatorId, 17);
        }
    }
}

TEST_F(GroundVehicleTest, ADirectHitOfTypeTwoDestroysATankAndReachesTheCrewNearItsCentre)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {20, 80, 0});
    ASSERT_NE(tank, nullptr);
    ASSERT_FALSE(tank->seats.empty());
    SimHuman* crew = Soldier({20, 70, 0});
    ASSERT_NE(crew, nullptr);
    tank->Board(crew->GetObjectId(), true);
    HitResults hits;
    HitReports reports;
    ExplosionData kind = BlastOf(0, 5.0f, 2);
    const OrlBlastProfile profile = ProfileOf(kind);
    HvVector3 spine;
    crew->GetBoneWorldPosition(spine, 3);

    // Far from the crew: the tank alone.
    tank->ApplyBlast(nullptr, true, tank->room, spine + HvVector3(0, 0, 3.0f), &profile, 4);
    ASSERT_EQ(hits.count, 1);
    EXPECT_EQ(hits.flags, SimGroundVehicle::kBlast | SimGroundVehicle::kDirect | SimGroundVehicle::kDestroyed);
    EXPECT_FLOAT_EQ(tank->hitPoints, 0.0f) << "armour does not help against a direct type-2 hit";
    EXPECT_TRUE(reports.ids.empty());

    // At the crew member's spine: each of his blast points takes a share.
    tank->hitPoints = 120.0f;
    tank->ApplyBlast(nullptr, true, tank->room, spine, &profile, 5);
    EXPECT_EQ(reports.ids.size(), crew->GetTargetPointCount());
    for (int32_t id : reports.ids) EXPECT_EQ(id, crew->GetObjectId());

    // An ordinary explosion on an armoured tank: no hit points lost, no message.
    tank->hitPoints = 120.0f;
    hits.count = 0;
    ExplosionData ordinary = BlastOf(0, 5.0f, 1);
    const OrlBlastProfile weak = ProfileOf(ordinary);
    tank->ApplyBlast(nullptr, false, tank->room, tank->currentState.position + HvVector3(0, -5, 1), &weak, 6);
    EXPECT_FLOAT_EQ(tank->hitPoints, 120.0f);
    EXPECT_EQ(hits.count, 1) << "the blast is still reported";
    EXPECT_FALSE(hits.flags & SimGroundVehicle::kDestroyed);
}

TEST_F(GroundVehicleTest, ADirectionalExplosionChoosesItsSetBySideAndZone)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    HitResults hits;
    const HvVector3 pos = v->currentState.position;
    const HvVector3 at = pos + HvVector3(0, -2, 0.8f);
    // The facing plane x = pos.x + s: in front when s <= 0.
    const OrlBlastVolume everywhere{{HvPlane(0, 0, 1, 1000), HvPlane(0, 0, 1, 1000), HvPlane(0, 0, 1, 1000),
                                     HvPlane(0, 0, 1, 1000)}};
    const OrlBlastVolume nowhere{{HvPlane(0, 0, 1, -1000), HvPlane(0, 0, 1, -1000), HvPlane(0, 0, 1, -1000),
                                  HvPlane(0, 0, 1, -1000)}};
    struct Case {
        bool front, zone;
        int set;
    } cases[] = {{true, false, 0}, {false, false, 1}, {true, true, 2}, {false, true, 3}};
    for (const Case& c : cases)
        for (int live = 0; live < 4; ++live) {
            ExplosionData kind = BlastOf(live, 6.0f);
            const OrlBlastProfile profile = ProfileOf(kind);
            const HvPlane facing(HvVector3(1, 0, 0), -(pos.x + (c.front ? -1.0f : 1.0f)));
            const OrlBlastVolume& zone = c.zone ? everywhere : nowhere;
            hits.count = 0;
            v->hitPoints = 100.0f;
            v->ApplyDirectedBlast(nullptr, false, v->room, at, nullptr, facing, zone, zone, &profile, 2);
            EXPECT_EQ(hits.count, live == c.set ? 1 : 0) << c.front << c.zone << live;
        }
    // Behind, the back radius (half) does not reach 2.5 m away.
    ExplosionData kind = BlastOf(1, 4.0f);
    const OrlBlastProfile profile = ProfileOf(kind);
    hits.count = 0;
    v->ApplyDirectedBlast(nullptr, false, v->room, pos + HvVector3(0, -3.5f, 0.8f), nullptr,
                          HvPlane(HvVector3(1, 0, 0), -(pos.x + 1.0f)), nowhere, nowhere, &profile, 2);
    EXPECT_EQ(hits.count, 0);
}
