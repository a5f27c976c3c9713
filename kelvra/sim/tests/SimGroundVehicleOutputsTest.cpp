// What a ground vehicle asks of the sound and effects managers on the sample
// yard: engine sounds by kind and speed, track dust and scrolling, the
// camera's rumble and shake, tyres, glass, the burning engine, the wreck's
// sounds, effects and animation, the main gun's flash, light and report, the
// firing weapon's emitter; rays that name the part they hit; run-over through
// the soldier's own damage gate.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "VehicleKit.h"
#include "VehicleOutputs.h"
#include "data/ExplosionData.h"
#include "data/InventoryItem.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "world/HvRayHit.h"

using vehiclekit::RecordedEffects;
using vehiclekit::RecordedEmitter;
using vehiclekit::RecordedSounds;
using vehiclekit::VehicleWorld;

namespace {

constexpr float kPi = 3.14159265358979f;

// The emitter whose first wave is the one given.
RecordedEmitter* EmitterOf(RecordedSounds& sounds, const std::string& wave)
{
    // Matches the first wave ever given, not the one playing: the tank's load emitter is found as
    // "v_t72_pav.wav" though "v_bmp_g.wav" was set on it later. Returns null when no emitter fits.
    for (auto& e : sounds.emitters)
        if (!e->waves.empty() && e->waves.front() == wave) return e.get();
    return nullptr;
}

// Keeps each message of one id's parameters as the vehicle sent them.
struct Sent {
    explicit Sent(uint16_t messageId) : id(messageId)
    {
        // The handler keeps a pointer to this object, so the destructor has to unregister it
        // before the object goes.
        OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Sent>(this, &Sent::On), 5, true);
    }
    ~Sent() { OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this); }
    void On(HvGameMessage* m)
    {
        ++count;
        // Shorter messages are counted too, but parameter 5 is read only when at least six are
        // there. Otherwise lastInt5 keeps its earlier value, at first -12345, which lies outside
        // the range tested for.
        if (m->GetParamCount() > 5) lastInt5 = m->GetParam(5)->AsInt();
    }
    uint16_t id;
    int count = 0;
    int32_t lastInt5 = -12345;
};

} // namespace

// Fixture with recording sound and effects managers. Both are members, so they exist before SetUp
// runs and are still alive during TearDown, when the simulation and the states are released. A
// test that needs the camera calls StartCamera before it places a vehicle; the others leave sim
// and states null.
class VehicleOutputsTest : public VehicleWorld {
protected:
    // A jeep with a soldier aboard. He is first put 10 m to the side along y, then boarded by his
    // object id. Null when the vehicle could not be placed.
    SimGroundVehicle* Jeep(const HvVector3& at)
    {
        SimGroundVehicle* v = Place("jeep.vcl", at);
        if (!v) return nullptr;
        SimHuman* d = Soldier(at + HvVector3(0, 10, 0));
        v->Board(d->GetObjectId(), true);
        return v;
    }
    // The simulation manager with its camera, for the rumble and the shake.
    SimCamera* StartCamera()
    {
        // The state manager is published before the simulation manager is initialized. Both
        // pointers are stored before Initialize can fail, so TearDown releases them even when this
        // method returns null.
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        sim = OrlSimulationMgr::GetInstance();
        ownsObjects = false;
        if (sim->Initialize() != 0) return nullptr;
        sim->CreateCamera();
        return sim->GetCamera();
    }
    void TearDown() override
    {
        // Released in the reverse of the order StartCamera made them. Both are null in tests that
        // never called it.
        if (sim) sim->Release();
        if (states) states->Release();
    }
    RecordedSounds sounds;
    RecordedEffects effects;
    OrlSimulationMgr* sim = nullptr;
    HvGameStateMgr* states = nullptr;
};

// The expected figures fit a climb from 12000 over the first 4 m/s: the idle by 6000, the load by
// 10050, cut to whole hertz. At 0.1 m/s that gives 12150 and 12251, at 4 m/s the caps 18000 and
// 22050.
TEST_F(VehicleOutputsTest, ATanksEngineRisesWithSpeedInStepsAboveTwoHundredHertzAndHoldsWhileSteering)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    RecordedEmitter* idle = EmitterOf(sounds, "v_t72_id.wav");
    RecordedEmitter* load = EmitterOf(sounds, "v_t72_pav.wav");
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->waves, (std::vector<std::string>{"v_t72_pav.wav", "v_bmp_g.wav"}))
        << "kinds 4 and 5 set both waves on the load emitter; the last one plays";
    EXPECT_FLOAT_EQ(load->distance, 2.0f);
    Run(*tank, 1);
    EXPECT_EQ(idle->frequency, 12000) << "standing still";
    EXPECT_TRUE(idle->playing && idle->looping);
    EXPECT_FALSE(load->playing);
    // Speed against the frequencies: a change of 200 Hz or less is held.
    struct Row {
        // The rows depend on their order, because a new frequency is compared with the one last
        // set, not the one last computed. At 0.15 the idle's 12225 is 225 above the 12000 still
        // held, so it is set; against the 12150 skipped a row earlier it would be only 75 and
        // would be held.
        float speed;
        int32_t idle, load;
    } rows[] = {
        {0.1f, 12000, 12251}, // idle would be 12150: held
        {0.15f, 12225, 12251}, // load would be 12376: held
        {4.0f, 18000, 22050},  // both at their caps
        {6.0f, 18000, 22050},
    };
    for (const Row& r : rows) {
        Drive(*tank, r.speed);
        Run(*tank, 1);
        EXPECT_EQ(idle->frequency, r.idle) << r.speed;
        EXPECT_EQ(load->frequency, r.load) << r.speed;
        EXPECT_TRUE(load->playing) << r.speed;
    }
    // Steering: the frequencies hold.
    Drive(*tank, 1.0f);
    // A desired heading apart from the current one means the tank is turning. At 1 m/s straight
    // ahead the idle would drop to 13500 and the load to 14512; both must stay at the caps reached
    // before.
    tank->currentState.desiredHeading = 1.0f;
    Run(*tank, 1);
    EXPECT_EQ(idle->frequency, 18000);
    EXPECT_EQ(load->frequency, 22050);
    // Stopping stops the load; the idle comes back to 12000.
    tank->currentState.desiredHeading = tank->currentState.heading;
    Drive(*tank, 0.0f, 0);
    Run(*tank, 1);
    EXPECT_FALSE(load->playing);
    EXPECT_EQ(idle->frequency, 12000);
    // Leaving the world stops the engine; back in it, the idle is made again.
    tank->DetachFromWorld();
    EXPECT_TRUE(idle->released);
    EXPECT_EQ(tank->idleSound, nullptr);
    // A frame run while detached must not bring the engine back by itself.
    Run(*tank, 1);
    EXPECT_EQ(tank->idleSound, nullptr) << "detached: it stays off";
    tank->PlaceInWorld();
    Run(*tank, 1);
    ASSERT_NE(tank->idleSound, nullptr);
    // The old emitter was given back, so the pointer has to move to the new one; otherwise the
    // checks below would look at the released emitter.
    idle = &RecordedSounds::At(tank->idleSound);
    EXPECT_EQ(idle->frequency, 12000);
    EXPECT_TRUE(idle->playing);
    // Destroyed: the idle goes at once, the load with the next frame.
    tank->ApplyHitResult(0, SimGroundVehicle::kBlast | SimGroundVehicle::kDestroyed, {50, 60, 1}, {0, 0, 1});
    // Checked before another frame is run, as the idle has to go within the hit itself.
    EXPECT_TRUE(idle->released);
    EXPECT_EQ(tank->idleSound, nullptr);
    Run(*tank, 1);
    EXPECT_TRUE(load->released);
    // Several frames more, so that an engine made again by the per-frame update would show up.
    Run(*tank, 5);
    EXPECT_EQ(tank->idleSound, nullptr) << "a wreck's engine stays off";
}

// The idle's volume fits 1 minus speed over top speed, with a floor of 0.4: at 1.75 of 3.5 it is
// 0.5, at full speed 0.4 instead of 0. The load is silent at rest and already full at half speed.
// A silent load must also be stopped, not just turned down.
TEST_F(VehicleOutputsTest, AJeepMixesItsIdleAndLoadByVolumeWithSpeed)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    RecordedEmitter* idle = EmitterOf(sounds, "v_car_idle.wav");
    RecordedEmitter* load = EmitterOf(sounds, "v_humvee_c.wav");
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(load, nullptr);
    EXPECT_FLOAT_EQ(idle->distance, 1.0f);
    Run(*v, 2);
    EXPECT_FLOAT_EQ(idle->volume, 1.0f);
    EXPECT_TRUE(idle->playing);
    EXPECT_FLOAT_EQ(load->volume, 0.0f);
    EXPECT_FALSE(load->playing);
    // The engine block is the emitters' place.
    EXPECT_GT(idle->position.x, 19.0f);
    Drive(*v, 3.5f); // the sample jeep's top speed
    Run(*v, 1);
    EXPECT_FLOAT_EQ(idle->volume, 0.4f);
    EXPECT_FLOAT_EQ(load->volume, 1.0f);
    EXPECT_TRUE(load->playing);
    Drive(*v, 1.75f);
    Run(*v, 1);
    EXPECT_FLOAT_EQ(idle->volume, 0.5f);
    EXPECT_FLOAT_EQ(load->volume, 1.0f);
    // A heavy truck's idle is one of two diesels, drawn when it is made.
    v->wheelKind = 3;
    std::set<std::string> diesels;
    // The wave is drawn by chance, so it is drawn often enough for both to turn up. With even
    // odds, 24 draws miss one of them about once in eight million runs.
    for (int i = 0; i < 24; ++i) {
        // Each round needs a newly made idle; the one already there would keep the wave it was
        // made with.
        v->SetIdleFrequency(0); // gives the idle back
        v->CreateEngineSounds();
        ASSERT_NE(v->idleSound, nullptr);
        diesels.insert(RecordedSounds::At(v->idleSound).waves.front());
    }
    EXPECT_EQ(diesels, (std::set<std::string>{"v_dieseltruck1.wav", "v_dieseltruck2.wav"}));
    v->wheelKind = 0;
    // Destroyed: both go.
    v->OnDestroyMessage(nullptr);
    Run(*v, 1);
    EXPECT_TRUE(idle->released);
    EXPECT_TRUE(load->released);
}

// The hit lands at y = 61 while the tank stands at y = 60, so the check on each sound's y tells
// the hit point from the vehicle's own position.
TEST_F(VehicleOutputsTest, ATrackedWreckKnocksScreamsAndPlaysItsDestructionAnimation)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    const HvVector3 at(50, 61, 1);
    tank->ApplyHitResult(0, SimGroundVehicle::kBlast | SimGroundVehicle::kDestroyed, at, {0, 0, 1});
    const vehiclekit::PlayedSound* knock = sounds.Find("qx_knock.wav");
    ASSERT_NE(knock, nullptr);
    EXPECT_FLOAT_EQ(knock->delay, 2.0f);
    EXPECT_FLOAT_EQ(knock->lifetime, 4.0f);
    // The delays are drawn by chance, so each wave has a range to fall in. Equal ends mean a fixed
    // delay, as with the 0.5 s of "a_exmetal.wav".
    struct Row {
        const char* wave;
        float lo, hi;
    } rows[] = {{"qx_scream.wav", 1.25f, 1.75f},
                {"tm1_killed_self5.wav", 1.75f, 2.0f},
                {"tm2_killed_self5.wav", 1.9f, 2.25f},
                {"a_exmetal.wav", 0.5f, 0.5f}};
    for (const Row& r : rows) {
        const vehiclekit::PlayedSound* s = sounds.Find(r.wave);
        ASSERT_NE(s, nullptr) << r.wave;
        EXPECT_GE(s->delay, r.lo) << r.wave;
        EXPECT_LE(s->delay, r.hi) << r.wave;
        EXPECT_FLOAT_EQ(s->point.y, 61.0f) << r.wave;
    }
    EXPECT_EQ(effects.CountTag("[d0]"), 1);
    EXPECT_EQ(tank->animPlaying, 1);
    EXPECT_EQ(std::string(tank->animName.CStr()), "tankd0.anm") << "the model's base name";
    EXPECT_FLOAT_EQ(tank->animDuration, 2.0f) << "the length of the tracks the file put on the model";
    // The animation moves the drawn node, so its position is read there and not from the model's
    // own node.
    HvNode* drawnTurret = tank->model.Node(tank->model.Find("<turret>")).drawn;
    ASSERT_NE(drawnTurret, nullptr);
    Run(*tank, 60);
    EXPECT_NEAR(drawnTurret->GetLocalPosition().z, 1.4f, 1e-3f) << "the animation is shown at its own time (1 s)";
    EXPECT_EQ(tank->animPlaying, 1);
    // 60 frames make one second here. With the 60 already run this makes 121, one frame past the
    // two seconds, so rounding in the added frame times can't leave the animation just short of
    // its end.
    Run(*tank, 61);
    EXPECT_EQ(tank->animPlaying, 0) << "ended after its two seconds";
    // A bullet's destruction without the armour break plays no animation; a
    // wheeled wreck has no knocking.
    SimGroundVehicle* v = Jeep({20, 50, 0});
    v->ApplyHitResult(0, SimGroundVehicle::kBullet | SimGroundVehicle::kDestroyed, {}, {});
    EXPECT_EQ(v->animPlaying, 0);
    // Both counts are still the tank's own single sounds, so the jeep's destruction has added
    // none.
    EXPECT_EQ(sounds.Count("qx_knock.wav"), 1);
    EXPECT_EQ(sounds.Count("a_exmetal.wav"), 1);
    // An animation the model cannot take plays nothing.
    EXPECT_FALSE(v->PlayAnimation(HvString("none.anm")));
    EXPECT_EQ(v->animPlaying, 0);
}

TEST_F(VehicleOutputsTest, TyresPopHeadlightsBreakOnceAndTheEngineBurns)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    // The hit names the wheel twice: by its node in the hit code and by its bit in the flags,
    // kWheelBase shifted left by the wheel's index.
    v->ApplyHitResult(static_cast<uint32_t>(v->wheels[1].node),
                      SimGroundVehicle::kBullet | (SimGroundVehicle::kWheelBase << 1), {21, 51, 0.4f}, {0, 1, 0});
    const vehiclekit::PlayedSound* tyre = sounds.Find("e_tire.wav");
    ASSERT_NE(tyre, nullptr);
    // The pop belongs at the wheel, its rest position carried through the vehicle's pose, not at
    // the point passed with the hit.
    const HvVector3 wheel = v->Pose().Apply(v->wheels[1].restPosition);
    EXPECT_NEAR(tyre->point.x, wheel.x, 1e-4f);
    EXPECT_NEAR(tyre->point.y, wheel.y, 1e-4f);
    // The engine block catches fire once.
    v->ApplyHitResult(static_cast<uint32_t>(v->bodyNode), SimGroundVehicle::kBullet | SimGroundVehicle::kEngineOut,
                      {}, {});
    v->ApplyHitResult(static_cast<uint32_t>(v->bodyNode), SimGroundVehicle::kBullet | SimGroundVehicle::kEngineOut,
                      {}, {});
    EXPECT_EQ(effects.CountTag("[eb]"), 1);
    // A blast result spawns its visual type's effect, 0.2 out along the
    // vector when direct.
    v->ApplyHitResult(5u << 16, SimGroundVehicle::kBlast | SimGroundVehicle::kDirect, {20, 50, 1}, {0, 0, 1});
    // back() on an empty vector is undefined, so the test has to stop here if nothing was started.
    ASSERT_FALSE(effects.started.empty());
    EXPECT_EQ(effects.started.back().type, 5);
    EXPECT_FLOAT_EQ(effects.started.back().point.z, 1.2f);

    // The tank's headlight: the glass breaks on the first hit only, both hits
    // mark the hull.
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    const int32_t light = tank->model.Find("headlight0");
    ASSERT_EQ(tank->lights, std::vector<int32_t>{light});
    MessageRecorder marks(387);
    // The first hit takes the node out of the vehicle's lights; the second then finds no glass to
    // break there and leaves just its mark. So one sound and one stopped light stand against two
    // marks.
    for (int i = 0; i < 2; ++i)
        tank->ApplyHitResult(static_cast<uint32_t>(light), SimGroundVehicle::kBullet, {53, 61, 1.2f}, {1, 0, 0});
    EXPECT_EQ(sounds.Count("a_smglass1.wav"), 1);
    EXPECT_FLOAT_EQ(sounds.Find("a_smglass1.wav")->delay, 0.5f);
    EXPECT_EQ(effects.stoppedLights, std::vector<int32_t>{light});
    EXPECT_EQ(tank->model.Node(light).displayState, 3);
    EXPECT_TRUE(tank->lights.empty());
    EXPECT_EQ(marks.count, 2);
}

// Covers two guns with one tank: first its own, then, after trackKind is changed, the howitzer.
// Effects, lights and sounds pile up in the recorders over all the shots, so the single-effect
// checks have to come before the second one.
TEST_F(VehicleOutputsTest, TheMainGunFlashesLightsReportsAndShakesANearCamera)
{
    SimCamera* camera = StartCamera();
    ASSERT_NE(camera, nullptr);
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    const HvVector3 muzzle = tank->GetWeaponEffectPosition(0);
    const HvVector3 direction = tank->GetWeaponEffectDirection(0);
    camera->position = muzzle + HvVector3(0, 15, 0);
    // Cleared before each shot, so that any shake seen afterwards comes from that shot alone.
    camera->shakeRemaining = 0.0f;
    tank->FireRound(0, 0);
    ASSERT_EQ(effects.started.size(), 1u);
    EXPECT_EQ(effects.started[0].type, 52);
    EXPECT_NEAR(effects.started[0].point.x, muzzle.x, 1e-4f);
    ASSERT_EQ(effects.lights.size(), 1u);
    // The light stands ahead of the muzzle by one length of the firing direction, so that vector
    // is added to the expected place.
    EXPECT_NEAR(effects.lights[0].x, muzzle.x + direction.x, 1e-4f);
    EXPECT_EQ(effects.lightValues, (std::vector<float>{20.0f, 20.0f, 0.1f, 25.0f}));
    EXPECT_FLOAT_EQ(effects.lightTime, 1.3f);
    EXPECT_EQ(sounds.Count("w_t72fire.wav"), 1);
    EXPECT_GT(camera->shakeRemaining, 0.0f) << "15 m away";
    camera->shakeRemaining = 0.0f;
    // With shaking at 15 m and none at 30 m, the limit lies somewhere between the two.
    camera->position = muzzle + HvVector3(0, 30, 0);
    tank->FireRound(0, 0);
    EXPECT_FLOAT_EQ(camera->shakeRemaining, 0.0f) << "30 m away";
    // The howitzer's shell is heard in flight ahead, never above 20 m, after
    // a quarter second, in any room.
    tank->trackKind = 0;
    // Raises the barrel by 45 degrees so that the height limit is reached. At that angle a point
    // more than 50 m ahead would also be about 50 m up, and the sound has to be brought down to
    // 20.
    tank->model.Node(tank->turret->joints[1].node).rotation = HvQuaternion(HvVector3(0, -1, 0), kPi / 4);
    tank->FireRound(0, 0);
    EXPECT_EQ(sounds.Count("w_howitzer_sf.wav"), 1);
    const vehiclekit::PlayedSound* flight = sounds.Find("w_midairtank.wav");
    ASSERT_NE(flight, nullptr);
    EXPECT_FLOAT_EQ(flight->point.z, 20.0f);
    EXPECT_EQ(flight->roomId, IVehicleSounds::kAnyRoom);
    EXPECT_FLOAT_EQ(flight->delay, 0.25f);
    EXPECT_GT(flight->point.x, muzzle.x + 50.0f);
}

// Follows one tank through standing, moving and stopping, with the camera first inside and then
// outside the rumble's reach. Dust and track scrolling depend on the speed, the rumble on the
// distance as well.
TEST_F(VehicleOutputsTest, AMovingTankRumblesACameraWithin35MetresAndScrollsItsDustyTracks)
{
    SimCamera* camera = StartCamera();
    ASSERT_NE(camera, nullptr);
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    ASSERT_EQ(effects.dust.size(), 2u) << "one dust effect per track";
    // Building the models a second time has to release the two dust effects of the first build, or
    // they would be left without an owner.
    ASSERT_TRUE(tank->InitModels());
    EXPECT_EQ(effects.releasedDust, 2) << "models built again give their old dust back";
    tank->RegisterWithScene();
    // A period is 1000 divided by the speed, which has no value at rest. The huge period stands in
    // for it and keeps the texture practically still.
    for (const GroundTrack& t : tank->tracks) EXPECT_FLOAT_EQ(tank->model.Node(t.node).texturePeriod, 1.0e9f);
    camera->position = tank->currentState.position + HvVector3(0, 20, 0);
    Drive(*tank, 2.0f);
    Run(*tank, 1);
    EXPECT_EQ(camera->rumbleActive, 1);
    EXPECT_GT(camera->rumbleAmplitude, 0.0f);
    for (const GroundTrack& t : tank->tracks) {
        EXPECT_TRUE(effects.dust[t.node]) << "dust on once it moves";
        EXPECT_NEAR(tank->model.Node(t.node).texturePeriod, 500.0f, 1.0f) << "1000 / 2 m/s";
    }
    // Measured from the tank's present position, since it has moved in the frame before.
    camera->position = tank->currentState.position + HvVector3(0, 40, 0);
    Run(*tank, 1);
    EXPECT_EQ(camera->rumbleActive, 0) << "35 m or more";
    Drive(*tank, 0.0f, 0);
    Run(*tank, 1);
    for (const GroundTrack& t : tank->tracks) {
        EXPECT_FALSE(effects.dust[t.node]);
        EXPECT_FLOAT_EQ(tank->model.Node(t.node).texturePeriod, 1.0e9f);
    }
}

// The trigger is a bit in the current state, and the sound follows it frame by frame: setting the
// bit starts the loop at the next run, clearing it stops the loop within one run.
TEST_F(VehicleOutputsTest, ABeltFedGunLoopsItsSoundWhileTheTriggerIsHeld)
{
    SimGroundVehicle* v = Place("humvee.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->soundEmitter, nullptr);
    RecordedEmitter& gun = RecordedSounds::At(v->soundEmitter);
    EXPECT_FLOAT_EQ(gun.distance, 2.0f);
    EXPECT_STREQ(v->GetFireSoundName(0), "m60.wav");
    EXPECT_STREQ(v->GetFireSoundName(3), "c_claymore.wav");
    // Bit 0 is the trigger of weapon 0; the other bits are left as they are.
    v->currentState.weaponBits |= 1;
    Run(*v, 3);
    ASSERT_FALSE(gun.waves.empty());
    EXPECT_EQ(gun.waves.back(), "m60.wav");
    EXPECT_TRUE(gun.playing && gun.looping);
    EXPECT_NEAR(gun.position.z, v->aimPoint.z, 1e-5f) << "the emitter follows the aim point";
    // ~1u is a full unsigned int, so the cast cuts it to 0xFE, which clears bit 0 and keeps the
    // remaining seven.
    v->currentState.weaponBits &= static_cast<uint8_t>(~1u);
    Run(*v, 1);
    EXPECT_FALSE(gun.playing);
}

// First the rays alone: one at a wheel, one at the hull, one over the vehicle. Then the explosion,
// whose rays depend on that same naming of parts to put a wheel's bit into the hit result.
TEST_F(VehicleOutputsTest, RaysNameTheWheelTheyHitSoABlastCanReachATyre)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    const GroundWheel& w = v->wheels[0];
    const HvVector3 centre = v->Pose().Apply(w.restPosition);
    // From the side, under the hull: the wheel stands out of the shape box.
    const HvVector3 origin = centre + HvVector3(0, 8, -0.1f);
    HvRayHit hit;
    ASSERT_TRUE(yard->RayCast(HvRay(origin, HvVector3(0, -1, 0)), &hit, 20.0f, nullptr, 0xb6, 1, 0));
    EXPECT_EQ(hit.object, v);
    // The low byte of the hit code holds the node that was hit.
    EXPECT_EQ(static_cast<int32_t>(hit.hitCode & 255u), w.node);
    // The tyre's face lies 0.15 out from the wheel's centre, on the side the ray comes from.
    EXPECT_NEAR(hit.point.y, centre.y + 0.15f, 1e-3f) << "at the tyre's face";
    // Through the middle of the hull from ahead: not a wheel.
    HvRayHit hull;
    const HvVector3 front = v->currentState.position + HvVector3(8, 0, 1.0f);
    ASSERT_TRUE(yard->RayCast(HvRay(front, HvVector3(-1, 0, 0)), &hull, 20.0f, nullptr, 0xb6, 1, 0));
    EXPECT_EQ(hull.object, v);
    for (const GroundWheel& each : v->wheels) EXPECT_NE(static_cast<int32_t>(hull.hitCode & 255u), each.node);
    // Over the vehicle: nothing.
    HvRayHit over;
    const HvVector3 high = v->currentState.position + HvVector3(0, 8, 4.0f);
    // Passes when the ray hits nothing and also when it hits something other than the vehicle,
    // since the yard may have objects of its own in the way.
    EXPECT_FALSE(yard->RayCast(HvRay(high, HvVector3(0, -1, 0)), &over, 16.0f, nullptr, 0xb6, 1, 0) &&
                 over.object == v);
    // An explosion beside the left front wheel, thrown by a soldier in the
    // yard: its ray reaches that tyre.
    Sent results(SimGroundVehicle::kMsgHitResult);
    // Reads the flags from parameter 2, which Sent does not keep; Sent supplies the number of
    // messages.
    struct Flags {
        void On(HvGameMessage* m) { flags = m->GetParam(2)->AsUShort(); }
        uint16_t flags = 0;
    } seen;
    OrlMessageMgr::GetInstance()->RegisterProcessor(SimGroundVehicle::kMsgHitResult,
                                                    new HvGameMessageHandler<Flags>(&seen, &Flags::On), 4, true);
    SimHuman* thrower = Soldier({10, 60, 0});
    ExplosionData e; // damage enough for a message on a soft vehicle
    // The explosion is set 2 m to the side of the wheel, well inside this radius of 5.
    e.blastRadius = 5.0f;
    e.sets[0].v0 = 1.0e6f;
    e.sets[0].k1 = 1.0f;
    v->hitPoints = 1000.0f;
    v->BlastHit(thrower, &e, 0, false, false, true, true, nullptr, 2.0f, centre + HvVector3(0, 2, -0.2f), {0, 1, 0},
                true);
    // Nothing unregisters this handler by itself, and it points at a local. An ASSERT between the
    // two calls would return early and leave a dangling pointer behind, so there must be none.
    OrlMessageMgr::GetInstance()->UnregisterProcessor(SimGroundVehicle::kMsgHitResult, &seen);
    EXPECT_EQ(results.count, 1);
    EXPECT_TRUE(seen.flags & SimGroundVehicle::kWheelBase) << "wheel 0";
    // Shifting by two gives the bit of wheel 2, which must stay clear because the hull stops the
    // ray.
    EXPECT_FALSE(seen.flags & (SimGroundVehicle::kWheelBase << 2)) << "the far right wheel is behind the hull";
}

TEST_F(VehicleOutputsTest, RunOverAsksTheSoldiersOwnDamageGateAndCarriesHisDeathMotion)
{
    SimGroundVehicle* v = Jeep({20, 50, 0});
    ASSERT_NE(v, nullptr);
    Sent reports(SimGroundVehicle::kMsgHitReport);
    // In front of the jeep, 2.45 m along x from its centre at x = 20.
    SimHuman* h = Soldier({22.45f, 50, 0});
    Drive(*v, 2.5f);
    h->damageEnabled = 0;
    v->RunOver(h);
    EXPECT_EQ(reports.count, 0) << "his damage is switched off";
    h->damageEnabled = 1;
    // The same call with nothing but the switch changed, so the report can be put down to the
    // soldier's gate.
    v->RunOver(h);
    // Without a report lastInt5 would still be -12345 and the range checks below would say nothing
    // useful.
    ASSERT_EQ(reports.count, 1);
    // One of the death motions the soldier picks for the mid-spine bone (the
    // pick is by chance; the death rows are 521 to 602).
    EXPECT_GE(reports.lastInt5, 521);
    EXPECT_LE(reports.lastInt5, 602);
}

// Separates what comes from the stream from what a restart by name would set. The clock stands at
// 41 while the animation began at 40, and the turret is caught half-way, so a plain restart would
// give a different start time and a different height.
TEST_F(VehicleOutputsTest, ASavedWreckRestartsItsAnimationAndCarriesTheDrawnModelsState)
{
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    clock->gameTime = 40.0f;
    tank->OnDestroyMessage(nullptr);
    ASSERT_EQ(tank->animPlaying, 1);
    clock->gameTime = 41.0f;
    // One second into an animation of two, which puts the turret at the 1.4 expected after
    // reading.
    tank->UpdateAnimation(); // the turret half-way down
    std::ostringstream out(std::ios::binary);
    tank->Write(out);
    const std::string bytes = out.str();
    SimGroundVehicle copy(HvString(""));
    std::istringstream in(bytes, std::ios::binary);
    copy.Read(in);
    ASSERT_TRUE(in) << DataGameFolder::LogText();
    // Shows that Read takes as many bytes as Write gave. It has to follow the check of the stream,
    // because peeking at the end sets the end flag.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "every byte read";
    EXPECT_EQ(std::string(copy.animName.CStr()), "tankd0.anm") << "restarted by name";
    EXPECT_EQ(copy.animPlaying, 1);
    EXPECT_FLOAT_EQ(copy.animDuration, 2.0f);
    EXPECT_FLOAT_EQ(copy.animStartTime, 40.0f) << "the saved start time wins";
    const HvNode* turret = copy.model.Node(copy.model.Find("<turret>")).drawn;
    ASSERT_NE(turret, nullptr);
    EXPECT_NEAR(turret->GetLocalPosition().z, 1.4f, 1e-3f) << "the drawn model's saved state, not the restart's";
    EXPECT_EQ(copy.lights, tank->lights);
}

TEST_F(VehicleOutputsTest, LightsAndPassengersFollowTheVehicleIntoItsRoom)
{
    // (The lights' render rooms: SimVehicleDisplayTest.)
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    ASSERT_NE(tank, nullptr);
    SimHuman* crew = Soldier({50, 66, 0});
    ASSERT_TRUE(tank->Board(crew->GetObjectId(), true));
    // His level is cleared by hand, so the tank's level can get back to him only through the
    // update below.
    crew->SetLevel(nullptr);
    tank->UpdateAttachedRooms();
    EXPECT_EQ(crew->level, tank->level);
    // Over no level: the light and the passenger keep their rooms, with a line.
    DataGameFolder::LogText().clear();
    // Moves the position alone; the tank's own level stays, and the passenger is compared with it
    // again.
    tank->currentState.position = HvVector3(5000, 5000, -100);
    tank->UpdateAttachedRooms();
    EXPECT_EQ(crew->level, tank->level);
    const std::string& log = DataGameFolder::LogText();
    EXPECT_NE(log.find("SimVehicle: Couldn't find a room for attached light at location"), std::string::npos) << log;
    EXPECT_NE(log.find("SimVehicle: Couldn't find a room for passenger at location"), std::string::npos) << log;
}

TEST_F(VehicleOutputsTest, TheLightLevelIsAskedEveryFrameWhileSeenAndEverySecondOtherwise)
{
    SimGroundVehicle* v = Place("humvee.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    // One frame: the clock goes forward first, then the vehicle runs and its placement is updated.
    // It steps the clock itself because the light query is timed by it.
    auto frame = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock->gameTime += clock->frameTime;
            v->Run();
            v->UpdatePlacement();
        }
    };
    frame(1);
    EXPECT_EQ(effects.lightQueries, 1) << "the first frame always asks";
    EXPECT_TRUE(effects.lastRefresh);
    EXPECT_FLOAT_EQ(v->lightFactor, 0.25f);
    EXPECT_EQ(v->lightState, 1u);
    EXPECT_NEAR(effects.lastLightPoint.z, v->currentState.position.z + 0.6f, 1e-4f) << "half the shape's height up";
    frame(30);
    EXPECT_EQ(effects.lightQueries, 1) << "unseen: not before a second";
    // 30 and 31 frames make 61 since the first query. At 60 frames a second that is just over the
    // second, while the 30 before it were half of one.
    frame(31);
    EXPECT_EQ(effects.lightQueries, 2);
    // (Seen, every frame, and the firing weapon's flash: SimVehicleDisplayTest.)
}

// The machine gun and the tank's shell go through the same handlers with different results: the
// gun loses a round and names its sound, the shell takes nothing and gives no name, and its
// effects come from UseItem.
TEST_F(VehicleOutputsTest, TheShotHandlersTakeTheVehiclesRoundAndShowItsMainGun)
{
    SimGroundVehicle* v = Place("humvee.vcl", {20, 50, 0});
    ASSERT_NE(v, nullptr);
    auto* gun = static_cast<FirearmItem*>(v->equipment.GetItem(0));
    ASSERT_NE(gun, nullptr);
    // Read before the shot, so the count afterwards can be compared with one round less in the
    // current magazine.
    const uint16_t rounds = gun->GetRounds(gun->GetCurrentMagazine());
    EXPECT_TRUE(v->CanFireItem(0));
    EXPECT_FALSE(v->CanFireItem(1));
    EXPECT_EQ(std::string(v->ConsumeShot(0).CStr()), "m60.wav");
    EXPECT_EQ(gun->GetRounds(gun->GetCurrentMagazine()), rounds - 1);
    HvVector3 muzzle;
    v->GetMuzzleFlashPoint(&muzzle, 0);
    EXPECT_NEAR(muzzle.z, v->GetMuzzlePosition(0).z, 1e-5f);
    // The tank's shell: nothing to take; shown by the main gun's effects.
    SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
    EXPECT_TRUE(tank->CanThrowItem(0));
    EXPECT_EQ(tank->ConsumeShot(0).Length(), 0);
    tank->UseItem(0, {1, 0, 0});
    ASSERT_EQ(effects.started.size(), 1u);
    EXPECT_EQ(effects.started[0].type, 52);
    EXPECT_EQ(sounds.Count("w_t72fire.wav"), 1);
}

// Each case places a new tank and calls the first-run hook directly. The light switch decides
// whether a working headlight is lit; a headlight already shot out is shown broken whichever way
// the switch stands.
TEST_F(VehicleOutputsTest, HeadlightsComeOnAtTheFirstRunOnlyWhenTheSimulationsLightsAreOn)
{
    ASSERT_NE(StartCamera(), nullptr);
    struct Case {
        bool lightsOn;
        bool shotOut; // the headlight left the vehicle's lights before its first run
        int started;  // "[hl]" effects started
        int32_t state; // the headlight node's display state after the first run
    };
    for (const Case& c : {Case{false, false, 0, -1}, Case{true, false, 1, 0}, Case{true, true, 0, 3},
                          Case{false, true, 0, 3}}) {
        sim->SetLightsOn(c.lightsOn);
        // Effects of the earlier cases would otherwise be counted again.
        effects.started.clear();
        SimGroundVehicle* tank = Place("tank_t72.vcl", {50, 60, 0});
        ASSERT_NE(tank, nullptr);
        const int32_t light = tank->model.Find("headlight0");
        ASSERT_GT(light, 0);
        // Set by hand to a value the hook does not write in these cases, so -1 afterwards shows
        // that the node was left alone. Lit gives 0 and shot out gives 3.
        tank->model.Node(light).displayState = -1;
        if (c.shotOut) tank->lights.clear();
        tank->FirstRunHook();
        EXPECT_EQ(effects.CountTag("[hl]"), c.started) << c.lightsOn << c.shotOut;
        // With no effect started the list may be empty, and back() would then be undefined.
        if (c.started) {
            EXPECT_EQ(effects.started.back().node, light);
        }
        EXPECT_EQ(tank->model.Node(light).displayState, c.state) << c.lightsOn << c.shotOut;
    }
}
