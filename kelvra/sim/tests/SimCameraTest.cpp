// The simulation camera's modes stepped on a fake clock: toggling, zoom,
// shake and rumble, cinema cuts, chase and ghost flight, the third-person boom
// on the sample map, and ids dropped when their object goes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "FakeSessionRules.h"
#include "SampleMapSim.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/CameraScript.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/SimHuman.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "CorvaneBuildPaths.h"
#include "foundation/HvConsole.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/OrlMessageMgr.h"

namespace {

// A function-local static, so the map exists by the time anything first asks for it. It holds
// plain pointers and owns nothing: the fixtures clear it in TearDown, while the soldier they
// registered is still alive.
std::map<int32_t, OrlSimController*>& Registry()
{
    static std::map<int32_t, OrlSimController*> objects;
    return objects;
}

// Handed to SimCamera::SetResolver, so the camera finds objects by id here. An unknown id gives
// nullptr, which lets a test make an object vanish without any message just by emptying the map.
OrlSimController* Lookup(int32_t id)
{
    auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : it->second;
}

// The object's world place, as its bounds would give it.
void Place(OrlSimController& object, const HvVector3& at)
{
    object.worldCentre = at;
    object.worldRotation = HvQuaternion();
    // The values were written directly, so both dirty flags must be down for them to count as
    // current; GetWorldPosition is later compared against them.
    object.positionDirty = object.transformDirty = 0;
}

// The caller holds the returned message and has to release it, as Send does after the camera has
// handled it.
HvGameMessage* Message(uint16_t id)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    return m;
}

// Camera and soldier without map, room or display. The camera is a member, so it is built before
// SetUp runs and before any display or HUD a test creates. It is declared after the soldier and
// therefore destroyed before him.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimCamera::SetResolver(&Lookup);
        // This flag and the global script below are shared by all cameras, so values left by an
        // earlier test would otherwise leak into this one.
        SimCamera::observing = false;
        CameraScript::Global().Clear();
        clock = HvClock::GetInstance();
        clock->frameTime = 0.1f;
        clock->gameTime = 10.0f;
        // Object 7 is the viewed soldier throughout: head 1.8 above the origin, facing +x. Tests
        // move the view by writing headPoint and facing directly.
        human = std::make_unique<SimHuman>(HvString("viewed"));
        human->SetObjectId(7);
        human->headPoint = HvVector3(0, 0, 1.8f);
        human->currentState.facing = HvVector3(1, 0, 0);
        human->currentState.bodyDirection = HvVector3(1, 0, 0);
        Registry()[7] = human.get();
        camera.SetTargetId(7);
    }
    void TearDown() override
    {
        Registry().clear();
        SimCamera::SetResolver(nullptr);
        clock->Release();
    }
    // Calls the camera's handler directly, not through the message manager, so the effect is there
    // on return. Parameters go in by position: a p1 given without p0 would become parameter 0.
    void Send(uint16_t id, HvObject* p0 = nullptr, HvObject* p1 = nullptr)
    {
        HvGameMessage* m = Message(id);
        if (p0) m->AddParam(p0);
        if (p1) m->AddParam(p1);
        camera.HandleGameMessage(m);
        m->Release();
    }
    // The clock steps by dt.
    void Step(float dt)
    {
        // Both clock values are set before the update, so the camera sees a frame of dt ending at
        // the new gameTime. Tests that compare against gameTime depend on this order.
        clock->frameTime = dt;
        clock->gameTime += dt;
        camera.Update();
    }

    LogCapture capture;
    HvClock* clock = nullptr;
    std::unique_ptr<SimHuman> human;
    SimCamera camera;
};

TEST_F(CameraTest, ToggleStaysInFirstPersonWithoutExtraViewsAndCyclesWithThem)
{
    // extraViews is still 0 here, so the toggle has no other view to go to.
    Send(SimCamera::kMsgToggleCamera, HvBool::Create(true));
    EXPECT_EQ(camera.mode, SimCamera::kFirstPerson);
    camera.extraViews = 1;
    // Starting from mode 0, five toggles pass through 1, 2, 3 and 4 and wrap to 0.
    const int32_t cycle[] = {1, 2, 3, 4, 0};
    for (int32_t expected : cycle) {
        Send(SimCamera::kMsgToggleCamera, HvBool::Create(true));
        EXPECT_EQ(camera.mode, expected);
        // cameraDetached is static and has to follow every mode change: it is up in modes 3 and 4
        // and must drop again on the wrap to 0.
        EXPECT_EQ(SimCamera::cameraDetached, expected >= 3 ? 1 : 0);
    }
    // A false toggle does nothing; without extra views every update returns
    // to first person.
    Send(SimCamera::kMsgToggleCamera, HvBool::Create(false));
    EXPECT_EQ(camera.mode, 0);
    camera.SetMode(SimCamera::kCinema);
    camera.extraViews = 0;
    Step(0.1f);
    EXPECT_EQ(camera.mode, SimCamera::kFirstPerson);
}

TEST_F(CameraTest, FirstAndThirdPersonFollowTheHeadEachFrame)
{
    // Needed before leaving first person: with extra views off, the next update would put the mode
    // back.
    camera.extraViews = 1;
    human->currentState.fieldOfView = 1.2f;
    Step(0.1f);
    EXPECT_EQ(camera.position, human->headPoint);
    EXPECT_EQ(camera.lookDirection, HvVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(camera.fieldOfView, 1.2f);
    camera.SetMode(SimCamera::kThirdPerson);
    // The head moves to x = 4 while the soldier faces +x, so the boom runs back along -x and the
    // eye lands at 4 - 2.75 = 1.25. The soldier's own field of view of 1.2 no longer counts in
    // this mode.
    human->headPoint = HvVector3(4, 0, 1.8f);
    Step(0.1f);
    // Without a room the boom reaches its full length behind the head.
    EXPECT_NEAR(camera.position.x, 4 - SimCamera::kBoomLength, 1e-5f);
    EXPECT_FLOAT_EQ(camera.fieldOfView, SimCamera::kDefaultFieldOfView);
    // Looking straight down hands the display the down-looking up vector.
    human->currentState.facing = HvVector3(0, 0, -1);
    camera.SetMode(SimCamera::kFirstPerson);
    Step(0.1f);
    EXPECT_EQ(camera.handedUp, HvVector3(0, -1, 0));
}

TEST_F(CameraTest, ZoomStaysWithinItsLimitsAndStepsThroughLevels)
{
    camera.extraViews = 1;
    camera.SetMode(SimCamera::kChase);
    // Forty steps are more than enough to reach the limit, so the value checked is the clamp at 30
    // and not the sum of the steps. Message 208 carries the object id before the flag, while 219
    // carries the flag alone.
    for (int i = 0; i < 40; ++i) Send(208, HvLong::Create(7), HvBool::Create(true));
    EXPECT_FLOAT_EQ(camera.zoom, 30.0f);
    for (int i = 0; i < 40; ++i) Send(219, HvBool::Create(true));
    EXPECT_FLOAT_EQ(camera.zoom, 1.0f);
    // Zoom 1 is the neutral end of the range: the field of view aimed for there is the default
    // one.
    EXPECT_FLOAT_EQ(camera.targetFieldOfView, SimCamera::kDefaultFieldOfView);
    // The levels are 1, 6 and 20, and both directions wrap. From 25 no higher level is left, so up
    // gives 1; from 1 down gives 20. A value between levels, such as 1.04, goes up to the next
    // level, 6.
    struct Row {
        float from;
        bool up;
        float to;
    } rows[] = {{1.0f, true, 6.0f}, {6.0f, true, 20.0f}, {25.0f, true, 1.0f}, {1.04f, true, 6.0f},
                {20.0f, false, 6.0f}, {6.0f, false, 1.0f}, {1.0f, false, 20.0f}};
    for (const Row& r : rows) {
        // Written directly, so each row starts from its own value and doesn't depend on the row
        // before.
        camera.zoom = r.from;
        Send(r.up ? 216 : 217, HvBool::Create(true));
        EXPECT_FLOAT_EQ(camera.zoom, r.to) << r.from << (r.up ? " up" : " down");
    }
    // Zoom is ignored in first person.
    camera.SetMode(SimCamera::kFirstPerson);
    camera.zoom = 1.0f;
    Send(218, HvBool::Create(true));
    EXPECT_FLOAT_EQ(camera.zoom, 1.0f);
}

TEST_F(CameraTest, ExplosionsShakeAndRumbleHandlesRefuseWeakerRumbles)
{
    // No update has run yet, so the camera has not been placed at the head. The blast at x = 30 is
    // too far away to start a shake; the one at the origin starts it.
    HvFloat3* at30 = HvFloat3::Create(HvVector3(30, 0, 0));
    Send(SimCamera::kMsgExplosion, at30);
    EXPECT_EQ(camera.shakeActive, 0);
    Send(SimCamera::kMsgExplosion, HvFloat3::Create(HvVector3(0, 0, 0)));
    EXPECT_EQ(camera.shakeActive, 1);
    EXPECT_FLOAT_EQ(camera.shakeDuration, 1.0f);
    // Only an upper bound is checked for the amplitudes, while the duration is exact.
    for (const auto& o : camera.shakeOscillators) EXPECT_LE(o.amplitudeA, 0.1f);
    // The shake ends after its duration.
    for (int i = 0; i < 11; ++i) Step(0.1f);
    EXPECT_EQ(camera.shakeActive, 0);

    // The result is a handle for the running rumble. Strength 0.2 against a running 0.5 is refused
    // with -1, unless the caller names the running handle; then it is accepted and a new handle,
    // 2, replaces 1.
    EXPECT_EQ(camera.RumbleOn(0.5f, 0.1f, 0), 1);
    EXPECT_EQ(camera.RumbleOn(0.2f, 0.1f, 0), -1);
    EXPECT_EQ(camera.RumbleOn(0.2f, 0.1f, 1), 2); // the running handle may weaken it
    camera.RumbleOff(0); // handle 0 never runs
    EXPECT_EQ(camera.rumbleActive, 1);
    // Stopping works only with the current handle, so an owner whose rumble was replaced can't
    // switch off the newer one.
    camera.RumbleOff(2);
    EXPECT_EQ(camera.rumbleActive, 0);
}

TEST_F(CameraTest, KeyMessagesOfAnotherObjectAreIgnoredOnlyInMovableModes)
{
    // Message 1 sets the forward key: parameter 0 is the object id, parameter 1 whether the key is
    // down. The target is 7, yet in first person a message for 99 is still taken.
    Send(1, HvLong::Create(99), HvBool::Create(true));
    EXPECT_EQ(camera.moveForward, 1);
    camera.extraViews = 1;
    camera.SetMode(SimCamera::kGhost);
    // In ghost mode the release for 99 is dropped and the key stays down; the same release for 7
    // then clears it.
    Send(1, HvLong::Create(99), HvBool::Create(false));
    EXPECT_EQ(camera.moveForward, 1);
    Send(1, HvLong::Create(7), HvBool::Create(false));
    EXPECT_EQ(camera.moveForward, 0);
}

TEST_F(CameraTest, FreeFlightMovesByKeysAndForwardWinsOverBackward)
{
    camera.extraViews = 1;
    camera.SetMode(SimCamera::kChase);
    // In each pair one key wins when both are held: forward over backward, left over right, up
    // over down. The expected movement is step times 0.5 s, so {3, 0, 0} means 1.5 units along x.
    struct Row {
        uint8_t keys[6]; // forward, backward, left, right, up, down
        HvVector3 step;  // per second at speed 3, identity rotation
    } rows[] = {
        {{1, 1, 0, 0, 0, 0}, {3, 0, 0}},
        {{0, 1, 0, 0, 0, 0}, {-3, 0, 0}},
        {{0, 0, 1, 1, 0, 0}, {0, 3, 0}}, // left is -lateral, lateral is -y
        {{0, 0, 0, 1, 0, 0}, {0, -3, 0}},
        {{0, 0, 0, 0, 1, 1}, {0, 0, 3}},
        {{0, 0, 0, 0, 0, 1}, {0, 0, -3}},
    };
    for (const Row& r : rows) {
        // Position and rotation start afresh for every row, so the result is that row's movement
        // alone and the camera's axes match the world's.
        camera.position = HvVector3();
        camera.rotation = HvQuaternion();
        camera.moveForward = r.keys[0];
        camera.moveBackward = r.keys[1];
        camera.moveLeft = r.keys[2];
        camera.moveRight = r.keys[3];
        camera.moveUp = r.keys[4];
        camera.moveDown = r.keys[5];
        Step(0.5f);
        EXPECT_NEAR(camera.position.x, r.step.x * 0.5f, 1e-5f);
        EXPECT_NEAR(camera.position.y, r.step.y * 0.5f, 1e-5f);
        EXPECT_NEAR(camera.position.z, r.step.z * 0.5f, 1e-5f);
    }
    // Turning by a quarter turn points the view along +y.
    camera.moveForward = camera.moveBackward = camera.moveLeft = camera.moveRight = camera.moveUp =
        camera.moveDown = 0;
    camera.rotation = HvQuaternion();
    // The angle is in radians, pi/2 here. With all keys up, the following update only has to carry
    // the new rotation into lookDirection, from +x to +y.
    camera.Turn(1.5707964f);
    Step(0.1f);
    EXPECT_NEAR(camera.lookDirection.y, 1.0f, 1e-5f);
}

TEST_F(CameraTest, GhostOrbitKeepsItsDistanceAndKeepsTheLastRotationStraightAbove)
{
    camera.extraViews = 1;
    camera.SetMode(SimCamera::kGhost);
    // The soldier stands at x = 10 and the camera at x = 5, so the orbit has a radius of 5.
    Place(*human, HvVector3(10, 0, 0));
    camera.attached = 1;
    camera.attachedObjectId = 7;
    camera.position = HvVector3(5, 0, 0);
    const float before = camera.position.Distance(*human->GetWorldPosition());
    camera.moveRight = 1;
    // At speed 3 each step moves 0.6 sideways. A straight step would end at sqrt(25 + 0.36) =
    // 5.036 from the object, far outside the tolerance, so the movement has to follow the circle.
    for (int i = 0; i < 5; ++i) Step(0.2f);
    EXPECT_NEAR(camera.position.Distance(*human->GetWorldPosition()), before, 1e-3f);
    // The look goes to the object and the rotation's forward axis with it.
    HvVector3 f;
    // The look direction and the rotation are separate fields. Turning the +x axis by the rotation
    // shows that they agree; a dot product of 1 means the same direction.
    camera.rotation.RotateVector(f, HvVector3(1, 0, 0));
    EXPECT_NEAR(f.Dot(camera.lookDirection), 1.0f, 1e-4f);
    // The object moves: the camera still looks at it.
    camera.moveRight = 0;
    Place(*human, HvVector3(10, 3, 0));
    Step(0.1f);
    // lookDirection has unit length, so dividing by the length of the offset leaves the cosine of
    // the angle between them, which is 1 when the camera looks straight at the object.
    const HvVector3 to = *human->GetWorldPosition() - camera.position;
    EXPECT_NEAR(to.Dot(camera.lookDirection) / to.Length(), 1.0f, 1e-4f);
    // Straight above the point: the heading is undefined, the rotation stays.
    camera.position = *human->GetWorldPosition() + HvVector3(0, 0, 5);
    // From 5 above, the direction to the object is (0, 0, -1) with no horizontal part. A heading
    // taken from that would divide by zero or be arbitrary, so the rotation is kept while
    // lookDirection still turns straight down.
    const HvQuaternion kept = camera.rotation;
    Step(0.1f);
    EXPECT_EQ(camera.rotation, kept);
    EXPECT_FALSE(std::isnan(camera.rotation.x));
    EXPECT_NEAR(camera.lookDirection.z, -1.0f, 1e-5f);
}

TEST_F(CameraTest, DeletedObjectsAreDroppedAndAMissingTargetSkipsPlacement)
{
    camera.extraViews = 1;
    camera.attached = 1;
    camera.attachedObjectId = 7;
    camera.reticleHumanId = 7;
    // A reference into the global script, held across the message, so the check below sees what
    // the handler does to the stored record. The next test's SetUp clears the script again.
    CameraScriptKey& r = CameraScript::Global().records[CameraScript::Global().PresetIndex(0)];
    r.mode = 3;
    r.attached = 1;
    r.attachedObjectId = 7;
    // One message has to clear every place that keeps the id: the target, the attachment, the
    // reticle human and the stored script record. An id left behind could be looked up again after
    // its object is gone.
    Send(SimCamera::kMsgDeleteObject, HvLong::Create(7));
    EXPECT_EQ(camera.GetTargetId(), -1);
    EXPECT_EQ(camera.attached, 0);
    EXPECT_EQ(camera.reticleHumanId, -1);
    EXPECT_EQ(r.attached, 0);
    // An object gone without a message is simply not found: the eye stays.
    camera.SetTargetId(7);
    // The camera still holds target 7, but the lookup now gives nullptr. The update has to skip
    // placement and leave position as it was.
    Registry().clear();
    camera.position = HvVector3(1, 2, 3);
    Step(0.1f);
    EXPECT_EQ(camera.position, HvVector3(1, 2, 3));
}

// Cinema: cut rules by distance and age, the field of view by distance.
TEST_F(CameraTest, CinemaCutsByRuleAndBoundsItsFieldOfView)
{
    camera.extraViews = 1;
    // The eyes are level with the head, so x is the distance d. The field of view is 1.8 * (1 -
    // 0.5 * (d*d - 25) / 200), with the fraction held to 0..1: d = 8 gives 39 / 200 and 1.6245, d
    // = 15 or more gives 0.9, d = 5 or less gives 1.8. Unbounded, the formula would reach zero
    // near 20.6 and turn negative beyond it.
    struct Row {
        const char* what;
        HvVector3 from;    // the eye before the frame
        float sinceCut;    // seconds since the last cut
        uint8_t needed;    // a new shot was already asked for
        bool cuts;
        float fieldOfView; // taken from the distance before the cut
    } rows[] = {
        {"too near, old shot", {0.5f, 0, 1.8f}, 2.0f, 0, true, 1.8f},
        {"too far, old shot", {16, 0, 1.8f}, 2.0f, 0, true, 0.9f},
        {"far beyond 20.6", {40, 0, 1.8f}, 2.0f, 0, true, 0.9f},
        {"good distance, young", {8, 0, 1.8f}, 2.0f, 0, false, 1.8f * (1 - 0.5f * 39 / 200)},
        {"too far, under a second", {16, 0, 1.8f}, 0.5f, 0, false, 0.9f},
        {"old shot beyond 10 s", {8, 0, 1.8f}, 10.5f, 0, true, 1.8f * (1 - 0.5f * 39 / 200)},
        {"exactly 5 units", {5, 0, 1.8f}, 2.0f, 0, false, 1.8f},
    };
    for (const Row& r : rows) {
        camera.SetMode(SimCamera::kCinema);
        // These fields are written after SetMode, so nothing the mode change sets can reach the
        // frame under test.
        camera.newShotNeeded = r.needed;
        // Step moves the clock on by 0.1 before the camera looks at it. Adding the same 0.1 here
        // makes the shot exactly sinceCut old at that moment.
        camera.lastCutTime = clock->gameTime + 0.1f - r.sinceCut;
        camera.position = r.from;
        Step(0.1f);
        // A cut stores the current gameTime, so exact equality is a fair test. Without a cut the
        // value lies at least half a second back.
        const bool cut = camera.lastCutTime == clock->gameTime;
        EXPECT_EQ(cut, r.cuts) << r.what;
        EXPECT_NEAR(camera.fieldOfView, r.fieldOfView, 1e-5f) << r.what;
        EXPECT_GT(camera.fieldOfView, 0.0f) << r.what;
        if (cut) {
            // Wherever the eye was before, a cut places it 8 units from the head, inside the range
            // that needs no further cut for distance.
            EXPECT_NEAR(camera.position.Distance(human->headPoint), 8.0f, 1e-4f) << r.what;
        }
    }
}

TEST_F(CameraTest, CinemaShotsRunInCodeOrderAndLookAtTheHead)
{
    camera.extraViews = 1;
    camera.SetMode(SimCamera::kCinema);
    // Far outside the accepted distance, so the first update has to cut.
    camera.position = HvVector3(100, 0, 0);
    // The first cut takes code 1 (start after the initial 6).
    Step(0.1f);
    EXPECT_EQ(camera.lastShot, 1);
    const HvVector3 toHead = human->headPoint - camera.position;
    EXPECT_NEAR(toHead.Dot(camera.lookDirection) / toHead.Length(), 1.0f, 1e-5f);
    // Two cuts are never less than a second apart.
    camera.newShotNeeded = 1;
    Step(0.5f);
    EXPECT_EQ(camera.lastShot, 1);
    Step(0.6f);
    EXPECT_EQ(camera.lastShot, 2);
}

TEST_F(CameraTest, PresetsRecordAndRecallAndAnEmptyRecordChangesNothing)
{
    camera.extraViews = 1;
    // Message 503 pages one bank up and 502 one down. They act with a false flag here. Two steps
    // from bank 1 give bank 3.
    Send(503, HvBool::Create(false));
    Send(503, HvBool::Create(false));
    EXPECT_EQ(CameraScript::Global().bank, 3);
    Send(491, HvBool::Create(false)); // recall of an empty record of bank 3
    EXPECT_EQ(CameraScript::Global().records.Count(), 27);
    EXPECT_EQ(camera.mode, SimCamera::kFirstPerson);
    // Paging stops at the ends and does not wrap: thirty steps up hold at 20, thirty down at 1.
    for (int i = 0; i < 30; ++i) Send(503, HvBool::Create(false));
    EXPECT_EQ(CameraScript::Global().bank, 20);
    for (int i = 0; i < 30; ++i) Send(502, HvBool::Create(false));
    EXPECT_EQ(CameraScript::Global().bank, 1);

    camera.SetMode(SimCamera::kGhost);
    camera.position = HvVector3(3, 4, 5);
    camera.zoom = 6.0f;
    // Message 489 works as a modifier: while it is held, 490 stores the current view in its
    // record; after 489 is released, the same 490 recalls it.
    Send(489, HvBool::Create(true));
    Send(490, HvBool::Create(false));
    Send(489, HvBool::Create(false));
    // Mode, position and zoom are all changed from what was stored, so the checks below can pass
    // only if the recall restores each of them.
    camera.SetMode(SimCamera::kFirstPerson);
    camera.position = HvVector3();
    camera.zoom = 1.0f;
    Send(490, HvBool::Create(false));
    EXPECT_EQ(camera.mode, SimCamera::kGhost);
    EXPECT_EQ(camera.position, HvVector3(3, 4, 5));
    EXPECT_FLOAT_EQ(camera.zoom, 6.0f);
}

TEST_F(CameraTest, ConsoleCommands)
{
    std::string out;
    // The arguments are amplitude, duration and a third number, and they count only when all three
    // are given. With one or two, amplitude 0.1 and duration 1 s stay in force, even though 0.5
    // was typed.
    struct Row {
        std::vector<std::string> args;
        float amplitude;
    } booms[] = {{{}, 0.1f}, {{"0.5"}, 0.1f}, {{"0.5", "2"}, 0.1f}, {{"0.5", "2", "0.2"}, 0.5f}};
    for (const Row& r : booms) {
        // The oscillators draw on random numbers. A fixed seed makes each row repeatable, and
        // clearing shakeActive makes sure the shake seen was started by this row's command.
        g_HvRandom.Seed(1);
        camera.shakeActive = 0;
        ASSERT_TRUE(camera.RunConsoleCommand("boom", r.args, out));
        EXPECT_EQ(camera.shakeActive, 1);
        EXPECT_FLOAT_EQ(camera.shakeDuration, r.args.size() == 3 ? 2.0f : 1.0f);
        for (const auto& o : camera.shakeOscillators) EXPECT_LE(o.amplitudeA, r.amplitude);
        EXPECT_EQ(out, "");
    }
    EXPECT_TRUE(camera.RunConsoleCommand("extraviews", {}, out));
    EXPECT_EQ(out, "Extra views are enabled");
    EXPECT_TRUE(camera.RunConsoleCommand("extraviews", {}, out));
    EXPECT_EQ(out, "Extra views are disabled");
    // Without an argument the speed stays at 3. The output has to be emptied too: the string still
    // holds the text of the command before.
    EXPECT_TRUE(camera.RunConsoleCommand("cameraspeed", {}, out));
    EXPECT_EQ(out, "");
    EXPECT_FLOAT_EQ(camera.moveSpeed, 3.0f);
    EXPECT_TRUE(camera.RunConsoleCommand("cameraspeed", {"7.5"}, out));
    EXPECT_EQ(out, "Camera Speed 7.5");
    EXPECT_FLOAT_EQ(camera.moveSpeed, 7.5f);
    // The command takes degrees while the field holds radians, so 90 becomes pi/2.
    EXPECT_TRUE(camera.RunConsoleCommand("cameraturnspeed", {"90"}, out));
    EXPECT_EQ(out, "Camera Turn Speed 90");
    EXPECT_NEAR(camera.turnSpeed, 1.5707964f, 1e-6f);
    EXPECT_TRUE(camera.RunConsoleCommand("rumbleon", {}, out));
    EXPECT_EQ(camera.rumbleActive, 1);
    EXPECT_TRUE(camera.RunConsoleCommand("rumbleoff", {}, out));
    EXPECT_EQ(camera.rumbleActive, 1); // handle 0 stops nothing
    // An unknown name is reported by the return value, so the caller can tell it from a command
    // that printed nothing.
    EXPECT_FALSE(camera.RunConsoleCommand("nosuch", {}, out));
}

// The boom on the sample map: in room "0" (walls 0..10 x 100..110), a head
// near the west wall looking east puts the boom against the wall.
class CameraMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        // An ASSERT inside a helper leaves only that helper. The wrapper makes SetUp stop as well,
        // so that the map is not loaded into a simulation that failed to start.
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
        ASSERT_NO_FATAL_FAILURE(LoadSampleMap());
        scene = HvSimScene::Get();
        SimCamera::SetResolver(&Lookup);
        human = std::make_unique<SimHuman>(HvString("viewed"));
        human->SetObjectId(7);
        Registry()[7] = human.get();
    }
    void TearDown() override
    {
        Registry().clear();
        SimCamera::SetResolver(nullptr);
        // The soldier is a member and would otherwise live on until after TearDown. He is
        // destroyed here, while the simulation and the state manager still exist.
        human.reset();
        sim->Release();
        states->Release();
    }
    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    HvSimScene* scene = nullptr;
    std::unique_ptr<SimHuman> human;
};

TEST_F(CameraMapTest, TheBoomStopsAtAWallAndTheManagerReportsFirstPerson)
{
    SimCamera* camera = sim->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(sim->IsFirstPersonView());
    EXPECT_TRUE(camera->PlaceInMap());
    HvSimRoom* room0 = scene->FindRoomByName(HvString("0"));
    ASSERT_NE(room0, nullptr);
    // The boom starts in the room of the eye (without an eye offset, the
    // room the soldier stands in), whatever the aim's room.
    human->SetRoom(room0);
    // Deliberately a different room from the one he stands in, so that a boom started from the
    // aim's room would show up in the check of camera->room.
    human->viewRoom = scene->FindRoomByName(HvString("1"));
    human->headPoint = HvVector3(2.0f, 105.0f, 1.7f);
    human->currentState.facing = HvVector3(1, 0, 0);
    camera->extraViews = 1;
    camera->SetTargetId(7);
    camera->SetMode(SimCamera::kThirdPerson);
    // The manager answers from the camera's mode, so this already holds before the next update.
    EXPECT_FALSE(sim->IsFirstPersonView());
    camera->Update();
    // 2.75 back would be x = -0.75, behind the wall at x = 0: the boom stops
    // 0.3 in front of it.
    EXPECT_GT(camera->position.x, 0.0f);
    EXPECT_LT(camera->position.x, 2.0f);
    EXPECT_EQ(camera->room, room0);
    // In the open middle of the room the boom has its full length.
    human->headPoint = HvVector3(6.0f, 105.0f, 1.7f);
    camera->Update();
    EXPECT_NEAR(camera->position.x, 6.0f - SimCamera::kBoomLength, 1e-4f);
}

} // namespace

#include "display/IOrlEffectsMgr.h"
#include "display/OrlDisplayMgr.h"
#include "sim/human/HumanMotion.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvSceneCamera.h"

namespace {

// The game display without a window or a device: its world camera only.
class CameraDisplay : public OrlDisplayMgr {
public:
    // The main camera is made here because no device set-up runs that could make it.
    CameraDisplay() : OrlDisplayMgr(0) { CreateMainCamera(); }
};

// Counts the display's frame passes that reach the effects manager.
struct PassCounter : IOrlEffectsMgr {
    // Published for exactly its own lifetime; the destructor withdraws the pointer so that the
    // display can't call an object that is gone.
    PassCounter() { Publish(this); }
    ~PassCounter() { Publish(nullptr); }
    bool IsSceneSetUp() const override { return true; }
    void SetUpSceneEffects() override {}
    void UpdateEffects(HvCamera*) override { ++frames; }
    void BeginNightVisionView() override {}
    void DrawEffects(HvCamera*) override {}
    void DrawLateEffects(HvCamera*) override {}
    void DrawWeather(HvCamera*) override {}
    void EndNightVisionView() override {}
    void DrawScreenOverlays(HvCamera*) override {}
    void SetViewCamera(HvCamera* c) override { handed = c; }
    void ReleaseRenderObjects() override {}
    void ReleaseDeviceResources() override {}
    void RestoreDeviceResources() override {}
    int32_t frames = 0;
    HvCamera* handed = nullptr;
};

} // namespace

TEST_F(CameraTest, TheEyeReachesTheDisplayEveryTickAndItsFrameStepsDrawThere)
{
    // The fixture's camera was built before this display, so it has handed over nothing yet. What
    // the eye holds at first comes from the camera made below.
    auto display = std::make_unique<CameraDisplay>();
    HvCamera* eye = display->GetMainCamera();
    ASSERT_NE(eye, nullptr);
    {
        // A new camera hands the display its place and field of view.
        SimCamera fresh;
        EXPECT_EQ(eye->localPosition, fresh.position);
        EXPECT_FLOAT_EQ(eye->fieldOfView, SimCamera::kDefaultFieldOfView);
        EXPECT_FLOAT_EQ(display->GetZoom(), 1.0f);
        // A value the reset has to overwrite; otherwise the check after the block could pass
        // without any reset.
        eye->localPosition = HvVector3(5, 5, 5);
    }
    EXPECT_EQ(eye->localPosition, HvVector3(0, 0, 0)) << "a camera going away resets the display's";
    EXPECT_FLOAT_EQ(eye->farZ, 1000.0f);

    human->headPoint = HvVector3(3, 4, 1.8f);
    human->currentState.facing = HvVector3(0, 1, 0);
    human->currentState.fieldOfView = 0.8f;
    Step(0.1f);
    EXPECT_EQ(eye->localPosition, camera.position);
    EXPECT_EQ(eye->localDirection, camera.lookDirection);
    EXPECT_EQ(eye->localUp, camera.handedUp);
    EXPECT_FLOAT_EQ(eye->fieldOfView, 0.8f);
    // The zoom is the ratio of the tangents of the half angles, the default angle over the current
    // one. At the default this is 1, as above; a field of view of 0.8 puts tan(0.4) below the
    // line.
    EXPECT_NEAR(display->GetZoom(), std::tan(SimCamera::kDefaultFieldOfView / 2) / std::tan(0.4f), 1e-5f);
    EXPECT_EQ(eye->worldPosition, camera.position) << "the view is updated";
    EXPECT_EQ(display->GetWorldCamera()->room, nullptr) << "no room, no render room";

    PassCounter passes;
    camera.PrepareFrame();
    EXPECT_EQ(passes.handed, eye);
    camera.DrawFrame();
    EXPECT_EQ(passes.frames, 1);
    camera.EndFrame();
    // The camera and the counter both outlive the display here, so the steps below have to cope
    // with its absence, and the count has to stay at 1.
    display.reset();
    camera.PrepareFrame(); // without a display the steps do nothing
    camera.DrawFrame();
    EXPECT_EQ(passes.frames, 1);
}

// The display's binocular view: through the viewed soldier's eyes with his
// binoculars up, and in no other view; a camera going away ends it.
struct ViewModeCase {
    const char* label;
    int32_t mode;
    uint8_t binocularsUp;
    int32_t expected;
};

// CameraTest supplies the fixture and WithParamInterface only adds the parameter, so the SetUp and
// Send of the plain tests serve here too.
class CameraViewMode : public CameraTest, public ::testing::WithParamInterface<ViewModeCase> {};

TEST_P(CameraViewMode, BinocularViewOnlyThroughRaisedBinoculars)
{
    const ViewModeCase& c = GetParam();
    auto display = std::make_unique<CameraDisplay>();
    camera.extraViews = 1;
    camera.SetMode(c.mode);
    human->motion->binocularsUp = c.binocularsUp;
    // Starts in the opposite mode, so the tick has to change it. The subtraction works because
    // kNormalView is 0: binocular minus binocular gives normal, binocular minus 0 gives binocular.
    display->SetViewMode(OrlDisplayMgr::kBinocularView - c.expected); // the other one
    Step(0.1f);
    EXPECT_EQ(display->GetViewMode(), c.expected);
    {
        SimCamera other;
        // Set after the second camera was built, so only its destructor can bring the normal view
        // back.
        display->SetViewMode(OrlDisplayMgr::kBinocularView);
    }
    EXPECT_EQ(display->GetViewMode(), OrlDisplayMgr::kNormalView);
}

// Raised binoculars count in first person alone; the third-person and cinema rows raise them and
// still expect the normal view. The labels become part of the test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Views, CameraViewMode,
    ::testing::Values(ViewModeCase{"FirstPersonRaised", SimCamera::kFirstPerson, 1, OrlDisplayMgr::kBinocularView},
                      ViewModeCase{"FirstPersonLowered", SimCamera::kFirstPerson, 0, OrlDisplayMgr::kNormalView},
                      ViewModeCase{"ThirdPersonRaised", SimCamera::kThirdPerson, 1, OrlDisplayMgr::kNormalView},
                      ViewModeCase{"CinemaRaised", SimCamera::kCinema, 1, OrlDisplayMgr::kNormalView}),
    [](const auto& info) { return std::string(info.param.label); });

namespace {

// Records the listener messages the camera posts.
struct ListenerRecorder {
    ListenerRecorder()
    {
        OrlMessageMgr::GetInstance()->RegisterProcessor(
            SimCamera::kMsgListener, new HvGameMessageHandler<ListenerRecorder>(this, &ListenerRecorder::Take), 100,
            true);
    }
    // Unregistering by message id and owner is needed because the handler points at this object,
    // which lives only as long as the test.
    ~ListenerRecorder() { OrlMessageMgr::GetInstance()->UnregisterProcessor(SimCamera::kMsgListener, this); }
    void Take(HvGameMessage* m)
    {
        ++count;
        recipients = m->GetRecipients();
        // A missing or differently typed parameter leaves the previous position or direction in
        // place and is not dereferenced.
        const float* p = m->GetParam(0) ? m->GetParam(0)->AsFloat3() : nullptr;
        const float* d = m->GetParam(1) ? m->GetParam(1)->AsFloat3() : nullptr;
        if (p) position = HvVector3(p[0], p[1], p[2]);
        if (d) direction = HvVector3(d[0], d[1], d[2]);
    }
    int count = 0;
    uint64_t recipients = 0;
    HvVector3 position, direction;
};

} // namespace

TEST_F(CameraMapTest, EveryUpdatePostsTheListenerAndTheEyeRoomIsTheRoomOfTheEye)
{
    SimCamera* camera = sim->GetCamera();
    ASSERT_NE(camera, nullptr);
    HvSimRoom* room0 = scene->FindRoomByName(HvString("0"));
    HvSimRoom* yard = scene->FindRoomByName(HvString("1"));
    ASSERT_NE(room0, nullptr);
    ASSERT_NE(yard, nullptr);
    human->SetRoom(room0);
    human->viewRoom = yard; // the aim's room, not the eye's
    human->headPoint = HvVector3(5.0f, 105.0f, 1.7f);
    human->currentState.facing = HvVector3(0, 1, 0);
    camera->SetTargetId(7);
    ListenerRecorder listener;
    camera->Update();
    // The camera only posts the listener message; it is delivered when the message manager
    // updates. Without this call the count would still be 0.
    OrlMessageMgr::GetInstance()->Update();
    EXPECT_EQ(camera->room, room0);
    ASSERT_EQ(listener.count, 1);
    // Recipients are a bit mask with one bit per player. The 1 is widened to 64 bits first, since
    // shifting a plain int would overflow for high player numbers.
    EXPECT_EQ(listener.recipients, uint64_t{1} << HvGameMessage::LocalPlayer()) << "this machine's player only";
    EXPECT_EQ(listener.position, camera->position);
    EXPECT_EQ(listener.direction, camera->lookDirection);
    // Two camera updates before one manager update: both messages wait in the queue and arrive
    // together, taking the count from 1 to 3.
    camera->Update();
    camera->Update();
    OrlMessageMgr::GetInstance()->Update();
    EXPECT_EQ(listener.count, 3);
    // The state manager's flag 0x20 freezes the camera: no placement, no listener.
    states->SetFlags(0x20, true);
    const HvVector3 before = camera->position;
    // The head moves while the camera is frozen, so a placement that still ran would show. Once
    // the flag is down, a single update catches up with the new head position.
    human->headPoint = HvVector3(6.0f, 106.0f, 1.7f);
    camera->Update();
    OrlMessageMgr::GetInstance()->Update();
    EXPECT_EQ(camera->position, before);
    EXPECT_EQ(listener.count, 3);
    states->SetFlags(0x20, false);
    camera->Update();
    EXPECT_EQ(camera->position, human->headPoint);
}

TEST_F(CameraMapTest, TheCameraCommandsAreOnTheConsole)
{
    SimCamera* camera = sim->GetCamera();
    ASSERT_NE(camera, nullptr);
    HvConsole* console = HvConsole::GetInstance();
    console->Merge(console);
    EXPECT_EQ(SimCamera::ConsoleCommandCount(), 8);
    // The same commands as in the direct test, but typed as a line, so the console's registration
    // and its splitting into name and arguments are covered as well.
    ASSERT_TRUE(console->ExecuteLine(false, "ExtraViews"));
    EXPECT_EQ(camera->extraViews, 1);
    // Checked for null first, because building a std::string from a null pointer is undefined.
    ASSERT_NE(console->GetScrollbackLine(0), nullptr);
    EXPECT_NE(std::string(console->GetScrollbackLine(0)).find("Extra views are enabled"), std::string::npos);
    ASSERT_TRUE(console->ExecuteLine(false, "cameraspeed 6.5"));
    EXPECT_FLOAT_EQ(camera->moveSpeed, 6.5f);
    // The second argument is the duration, hence the 3 seconds expected below.
    ASSERT_TRUE(console->ExecuteLine(false, "boom 0.2 3 0.1"));
    EXPECT_EQ(camera->shakeActive, 1);
    EXPECT_FLOAT_EQ(camera->shakeDuration, 3.0f);
}

TEST_F(CameraTest, FirstPersonHidesTheSoldiersOwnBodyForTheFrame)
{
    human->modelObject = new HvNode(); // the soldier's body model; his to delete
    HvNodeInterface* body = human->GetModelObject();
    // Hiding the body needs no display; none exists in this test. PrepareFrame hides it and notes
    // in bodyHidden that the camera did so, and EndFrame shows it again only on that note.
    camera.PrepareFrame();
    EXPECT_TRUE(body->IsHidden());
    EXPECT_EQ(camera.bodyHidden, 1);
    camera.EndFrame();
    EXPECT_FALSE(body->IsHidden());
    // A body hidden already stays hidden after the frame.
    body->SetHidden(true);
    camera.PrepareFrame();
    // The body was hidden by someone else, so the camera takes no charge of it; a 1 here would
    // make EndFrame reveal it.
    EXPECT_EQ(camera.bodyHidden, 0);
    camera.EndFrame();
    EXPECT_TRUE(body->IsHidden());
    // In third person the body is seen.
    body->SetHidden(false);
    camera.extraViews = 1;
    camera.SetMode(SimCamera::kThirdPerson);
    camera.PrepareFrame();
    EXPECT_FALSE(body->IsHidden());
    camera.EndFrame();
    EXPECT_FALSE(body->IsHidden());
}

TEST_F(CameraTest, AnObservingSessionTogglesThroughTheFixedViewsWithoutExtraViews)
{
    FakeSessionRules session;
    session.observer = true;
    // Extra views are off, so the observer gets modes 0, 1 and 2 only; the cycle wraps before
    // modes 3 and 4.
    const int32_t cycle[] = {1, 2, 0};
    for (int32_t expected : cycle) {
        Send(SimCamera::kMsgToggleCamera, HvBool::Create(true));
        EXPECT_EQ(camera.mode, expected);
    }
    Send(SimCamera::kMsgToggleCamera, HvBool::Create(true));
    Step(0.1f);
    EXPECT_EQ(camera.mode, SimCamera::kThirdPerson) << "the tick keeps an observer's view";
    // The right to the view is checked on each tick and not only at the toggle: once the session
    // no longer observes, the next update returns to first person.
    session.observer = false;
    Step(0.1f);
    EXPECT_EQ(camera.mode, SimCamera::kFirstPerson);
}

#include <bit>

#include "display/IOrlHudObjects.h"

namespace {

// The HUD objects as the display reaches them: the camera overlay's calls.
struct OverlayRecorder : IOrlHudObjects {
    OverlayRecorder() { Publish(this); }
    ~OverlayRecorder() { Publish(nullptr); }
    void DrawClock() override {}
    void DrawTeamPanel() override {}
    void DrawInventoryPanel() override {}
    void DrawMiniMap() override {}
    void DrawItem() override {}
    float GetMiniMapScreenX() const override { return 0.79f; }
    bool IsItemShown() const override { return false; }
    uint32_t GetItemId() const override { return 0; }
    void SetItemShown(bool) override {}
    void ItemCommand(uint32_t, uint32_t) override {}
    // The display asks this before it passes a command on, so the flag decides whether
    // CameraOverlayCommand is reached at all.
    bool HasCameraOverlay() const override { return overlay; }
    void CreateCameraOverlay() override
    {
        ++created;
        overlay = true;
    }
    void DestroyCameraOverlay() override { overlay = false; }
    int32_t GetCameraOverlayState() const override { return overlay ? 0 : -1; }
    void DrawCameraOverlay() override {}
    void CameraOverlayCommand(uint32_t a, uint32_t b) override
    {
        ++commands;
        // The command carries its first value as the raw bits of a float in an integer, so it has
        // to be reinterpreted; a numeric conversion would give a huge, meaningless number.
        value = std::bit_cast<float>(a);
        flag = b;
    }
    void InvalidateCameraOverlay() override {}
    void SetInventorySlotState(int32_t, int32_t) override {}
    void AddMessage(const HvWString&, const HvColor&) override {}
    void DrawMessageLog() override {}
    void ClearMessageLog() override {}
    void RestoreDeviceResources() override {}
    void RecreateForNewGame() override {}
    bool overlay = false;
    int32_t created = 0, commands = 0;
    // -1 and the flag 99 are values no case expects, so a command that was not sent can't be
    // mistaken for a right one.
    float value = -1.0f;
    uint32_t flag = 99;
};

struct ReticleCase {
    const char* label;
    int32_t mode;
    bool target;
    bool reticleHuman;
    int32_t commands;
    float value;
    uint32_t flag;
};

class CameraReticle : public CameraTest, public ::testing::WithParamInterface<ReticleCase> {};

} // namespace

TEST_F(CameraTest, ANewCameraMakesTheReticleAndLeavingDestroysIt)
{
    auto display = std::make_unique<CameraDisplay>();
    OverlayRecorder hud;
    {
        // Both display and HUD have to exist before this camera is built, since its constructor
        // asks for the overlay. The fixture's camera was built before them, so the count is
        // exactly 1.
        SimCamera fresh;
        EXPECT_EQ(hud.created, 1);
        EXPECT_TRUE(hud.overlay);
    }
    EXPECT_FALSE(hud.overlay) << "the camera's reset takes the overlay away";
}

// The viewed soldier aims with spread 750 and a steady hand; the reticle
// human chosen by the AI's debug command with spread 300, unsteady.
TEST_P(CameraReticle, FirstPersonHandsTheReticleTheAimEachTick)
{
    const ReticleCase& c = GetParam();
    auto display = std::make_unique<CameraDisplay>();
    OverlayRecorder hud;
    // Made by hand because the fixture's camera was constructed before this recorder existed and
    // could not ask for it.
    hud.CreateCameraOverlay();
    // Both expected values fit spread / 1500: 750 gives 0.5 and 300 gives 0.2. The steady field
    // arrives as the command's flag.
    human->movementBody.state->currentSpread = 750.0f;
    human->movementBody.state->steady = 1;
    SimHuman other(HvString("watched"));
    other.SetObjectId(9);
    other.movementBody.state->currentSpread = 300.0f;
    other.movementBody.state->steady = 0;
    Registry()[9] = &other;
    // A reticle human takes precedence over the target, and also works when there is no target.
    if (c.reticleHuman) camera.reticleHumanId = 9;
    if (!c.target) camera.SetTargetId(-1);
    camera.extraViews = 1;
    camera.SetMode(c.mode);
    // Two ticks, one command each, which is why the rows that expect the reticle count 2.
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(hud.commands, c.commands);
    // Rows without commands skip the value checks, since the recorder still holds its starting
    // values there.
    if (c.commands) {
        EXPECT_FLOAT_EQ(hud.value, c.value);
        EXPECT_EQ(hud.flag, c.flag);
    }
    // Without overlay the display passes nothing on.
    hud.DestroyCameraOverlay();
    Step(0.1f);
    EXPECT_EQ(hud.commands, c.commands);
}

// In first person the reticle human wins over the target and stands in for a missing one; with
// neither, nothing is sent. The other modes listed send nothing even with a valid target.
INSTANTIATE_TEST_SUITE_P(
    Modes, CameraReticle,
    ::testing::Values(ReticleCase{"FirstPersonTarget", SimCamera::kFirstPerson, true, false, 2, 0.5f, 1},
                      ReticleCase{"FirstPersonReticleHuman", SimCamera::kFirstPerson, true, true, 2, 0.2f, 0},
                      ReticleCase{"ReticleHumanWithoutTarget", SimCamera::kFirstPerson, false, true, 2, 0.2f, 0},
                      ReticleCase{"NoOneToFollow", SimCamera::kFirstPerson, false, false, 0, 0, 0},
                      ReticleCase{"ThirdPerson", SimCamera::kThirdPerson, true, false, 0, 0, 0},
                      ReticleCase{"Cinema", SimCamera::kCinema, true, false, 0, 0, 0},
                      ReticleCase{"Ghost", SimCamera::kGhost, true, false, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.label); });
