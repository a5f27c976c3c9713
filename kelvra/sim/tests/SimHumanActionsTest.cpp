// The soldier's zoom through scopes and hand-held sights, the field of view
// and the movement limits, the preferred fire mode, manning a stationary gun,
// the item and state requests from peers (each refusal), and the small
// requests and state tests of the AI and the motion code.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <string>

#include "HumanMotionKit.h"
#include "SimTestEnv.h"
#include "StateRecordTestKit.h"
#include "data/ActorFile.h"
#include "data/GunFile.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/OrlObjectMgr.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanFiring.h"
#include "sim/props/SimGun.h"

namespace {

// The view at magnification 1. The helpers below measure from it, so the tests can speak in
// magnifications while the soldier stores angles.
const float kDefault = SimHumanState::kDefaultFieldOfView;

// Magnification is a ratio of half-angle tangents, not of angles: 2x halves the tangent of the
// half view, and the resulting angle is a little more than half of kDefault. m = 1 gives kDefault
// back; m must not be 0.
float FovFor(float m) { return 2.0f * std::atan(std::tan(kDefault / 2.0f) / m); }
// The inverse of FovFor: MagOf(FovFor(4)) is 4 up to float rounding, hence the tolerances in the
// comparisons.
float MagOf(float fov) { return std::tan(kDefault / 2.0f) / std::tan(fov / 2.0f); }

// Records the calls the soldier makes for its light, so a test can count creations and releases
// and see that they pair up. The shadow and extra-part calls do nothing, and the light query gives
// a constant 1.
struct LightLog : IHumanEffects {
    float QueryLight(HvSimShape*, HvNodeInterface*, bool, bool, HvSimRoom*, const HvVector3&, int32_t, bool,
                     uint8_t*) override
    {
        return 1.0f;
    }
    void DrawSimpleShadow(HvSceneNode*, const HvVector3&, const HvVector3&, const HvVector3&, const HvVector3&) override {}
    void ReleaseExtraParts(HvNodeInterface*) override {}
    void* CreateLight(HvSceneNode*, const char* type, const HvVector3& direction, const float (&values)[8]) override
    {
        ++created;
        lastType = type;
        lastDirection = direction;
        // Of the eight values just this one is kept, as the light's range; the light test expects
        // 50 here.
        lastRange = values[3];
        // The log's own address serves as the light handle. It is non-null, and SwitchLight and
        // ReleaseLight ignore the handle they get, so two lights in a row may share it.
        return this;
    }
    void SwitchLight(void*, bool on) override { switches.push_back(on); }
    void ReleaseLight(void*) override { ++released; }
    int created = 0, released = 0;
    std::string lastType;
    HvVector3 lastDirection;
    float lastRange = 0.0f;
    std::vector<bool> switches;
};

// Installs a test's local implementation for the scope of that local, so
// the service never points at an object that is gone.
template <class Service>
class ScopedInstall {
public:
    // Declare this local after the service it installs: locals die in reverse order, so the
    // service is uninstalled before it is destroyed.
    explicit ScopedInstall(Service* service) { Service::Install(service); }
    // Puts null in place, not the service installed before, so nesting two of these for one
    // service type leaves none after the inner scope ends.
    ~ScopedInstall() { Service::Install(nullptr); }
    // A copy would uninstall the service at the end of its own life, while the first holder is
    // still in scope.
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;
};

// Gives the same answer for whichever soldier is asked about. A test sets enemy between calls to
// move the soldier from one side to the other.
struct Teams : ISimHumanTeams {
    bool FindSoldier(int32_t, int32_t, int32_t, int32_t, bool& notPlayerTeam) override
    {
        // Written even when present is false, so the caller's variable has a value in both cases.
        notPlayerTeam = enemy;
        return present;
    }
    bool present = true, enemy = true;
};

// Puts one soldier with id 7, owned by the local player and not AI controlled, into a world with
// published rules and an object manager. Tests that need a peer change the owner to 2 and send as
// 2 (the owner) or 3 (a stranger). The logs catch what the soldier posts, while Send brings
// messages in.
class ActionsTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        // The zoom tests count on the list 2, 4, 8 in this order, and the refill test on the 30
        // rounds of modes.gun below. The fire mode test counts on the order of the options there,
        // since a fire mode is an index into that list.
        folder.game.Write("data/equip/scope.gun",
                          "<GunFile><NameToken>SCOPE3</NameToken><WeaponMotionType>2</WeaponMotionType>"
                          "<MagazineCapacity>5</MagazineCapacity><ZoomSettings><Zoom>2</Zoom><Zoom>4</Zoom>"
                          "<Zoom>8</Zoom></ZoomSettings><Selective><SelectiveOption RateOfFire=\"60\" "
                          "RoundsPerPull=\"1\"/></Selective></GunFile>");
        // Single, a burst of 3, a burst of 4, automatic 600 and automatic 900.
        folder.game.Write("data/equip/modes.gun",
                          "<GunFile><NameToken>MODES</NameToken><WeaponMotionType>1</WeaponMotionType>"
                          "<MagazineCapacity>30</MagazineCapacity><Selective>"
                          "<SelectiveOption RateOfFire=\"600\" RoundsPerPull=\"1\"/>"
                          "<SelectiveOption RateOfFire=\"600\" RoundsPerPull=\"3\"/>"
                          "<SelectiveOption RateOfFire=\"600\" RoundsPerPull=\"4\"/>"
                          "<SelectiveOption RateOfFire=\"600\" IsFullAuto=\"1\"/>"
                          "<SelectiveOption RateOfFire=\"900\" IsFullAuto=\"1\"/>"
                          "</Selective></GunFile>");
        HumanMotionTest::SetUp();
        // Needed by the stationary gun test, which creates its gun by this class id.
        HvClassUtils::GetInstance()->Register(SimGun::kClassId, &SimGun::Create);
        rules = new SimTestRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        objects = OrlObjectMgr::GetInstance();
        objects->Initialize();
        // Make writes the same 7 as the first parameter of its messages; the two must change
        // together.
        human->SetObjectId(7);
        human->SetOwnerPlayer(HvGameMessage::LocalPlayer());
        human->SetAIControlled(0);
        // Each log registers a handler holding a pointer to itself, so each Start needs its Stop
        // in TearDown before the fixture's members die.
        for (Log* l : {&fireModes, &flags, &leaves}) l->Start();
    }
    void TearDown() override
    {
        for (Log* l : {&fireModes, &flags, &leaves}) l->Stop();
        // These settings are static and outlive the fixture. Without the reset, a test that ends
        // in arcade mode or with the camera detached would hand that state to the next one.
        SoldierFiring::preferredFireMode = 0;
        SoldierFiring::difficulty = 1;
        SoldierFiring::gameType = 0;
        SoldierFiring::unlimitedAmmo = false;
        SimHuman::arcadeMode = false;
        SimHuman::cameraDetached = false;
        // Also covers a test that installs a service without ScopedInstall; installing null twice
        // is harmless here.
        IHumanEffects::Install(nullptr);
        ISimHumanTeams::Install(nullptr);
        objects->Release();
        rules->Release();
        HumanMotionTest::TearDown();
    }
    // Messages of one id reaching this peer: their count and last value.
    struct Log {
        explicit Log(uint16_t messageId) : id(messageId) {}
        void Start()
        {
            // The handler is created here, but Stop names it by the log's address, so no pointer
            // to it has to be kept.
            OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Log>(this, &Log::On), 5, true);
        }
        void Stop() { OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this); }
        void On(HvGameMessage* m)
        {
            // Counted before the parameter check: a message carrying nothing but the object id,
            // such as a 440, still counts and leaves last as it was.
            ++count;
            if (m->GetParamCount() < 2) return;
            const HvObject* p = m->GetParam(1);
            // Parameter 0 is the object id and parameter 1 the value. Bytes and bools are read
            // through their own accessors, with true stored as 1; other types go through
            // GetParamU32.
            if (dynamic_cast<const HvUChar*>(p)) last = p->AsUChar();
            else if (dynamic_cast<const HvBool*>(p)) last = p->AsBool() ? 1 : 0;
            else last = m->GetParamU32(1);
        }
        uint16_t id;
        int count = 0;
        uint32_t last = 0;
    };
    // Builds a message with the soldier's id first and the given values from index 1 on, the
    // layout that Log::On reads. The caller holds the message until Send releases it, so a message
    // can be sent once.
    HvGameMessage* Make(uint16_t id, std::initializer_list<HvObject*> values)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvLong::Create(7));
        for (HvObject* v : values) m->AddParam(v);
        return m;
    }
    // Hands the message straight to the soldier and not through the message manager, where the
    // logs listen. What a log counts is therefore what the soldier posted, not what the test sent
    // in.
    void Send(HvGameMessage* m, int sender = -1)
    {
        // With -1 the message stays unrouted, as one made on this peer. The test is >= 0 because 0
        // is a real sender: the server.
        if (sender >= 0) {
            m->SetRouted(true);
            m->SetSender(uint8_t(sender));
        }
        human->HandleGameMessage(m);
        m->Release();
    }
    // The view arrives at its target (as after enough frames).
    void Arrive() { human->currentState.fieldOfView = human->currentState.targetFieldOfView; }
    // Reads the target and not the current view, so the result of a zoom can be checked before the
    // view has moved.
    float TargetMag() const { return MagOf(human->currentState.targetFieldOfView); }
    // Arrive matters for the next call: a scope's step is counted from the current view, as
    // ScopeZoomSteps shows, and without it a second press would start again from the old
    // magnification.
    void Zoom(bool in)
    {
        human->ZoomRequest(in, true);
        Arrive();
    }

    SimTestRulesMgr* rules = nullptr;
    OrlObjectMgr* objects = nullptr;
    // 413 is posted by ApplyPreferredFireMode, 345 by RequestStateFlag and 440 by LeaveMannedGun.
    Log fireModes{413}, flags{345}, leaves{440};
};

} // namespace

// A step goes to the next list entry beyond the current view, which need not lie on an entry
// itself: 7.5x goes in to 8x and 3x goes out to 2x. Past the last entry the view stays at 8x;
// below the first it falls to 1x, so 1.5x goes out to 1x.
TEST_F(ActionsTest, ScopeZoomSteps)
{
    human->inventory.AddFirearmByName(0, HvString("scope.gun"), 1);
    human->SelectItem(0);
    // Magnification before, zoom in, magnification aimed at.
    struct Case {
        float from;
        bool in;
        float to;
    };
    const Case cases[] = {{1.0f, true, 2.0f}, {7.5f, true, 8.0f}, {8.0f, true, 8.0f},
                          {1.0f, false, 1.0f}, {3.0f, false, 2.0f}, {1.5f, false, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // Sets the current view alone. The target is left over from the case before, and the
        // request must overwrite it.
        human->currentState.fieldOfView = FovFor(c.from);
        human->ZoomRequest(c.in, true);
        EXPECT_NEAR(TargetMag(), c.to, 1e-3f);
    }
    // Only a press zooms, never a dead soldier's, never a player's in the free view.
    human->currentState.fieldOfView = human->currentState.targetFieldOfView = kDefault;
    // Both views stand at 1x, where an accepted press would aim at 2x. A target still at the
    // default thus shows that the request was refused.
    human->ZoomRequest(true, false);
    EXPECT_FLOAT_EQ(human->currentState.targetFieldOfView, kDefault);
    SimHuman::cameraDetached = true;
    human->ZoomRequest(true, true);
    EXPECT_FLOAT_EQ(human->currentState.targetFieldOfView, kDefault);
    // Switched back before the kill, so that death alone explains the next refusal.
    SimHuman::cameraDetached = false;
    Kill();
    human->ZoomRequest(true, true);
    EXPECT_FLOAT_EQ(human->currentState.targetFieldOfView, kDefault);
}

// The hand-held class 3 has the fixed steps 2.5x, 5x and 10x and stops at both ends, unlike the
// cycling keys, which wrap around.
TEST_F(ActionsTest, SightZoomStepsAndTheZoomMessages)
{
    GiveItem(0, 3);
    Hold(3);
    // Three zooms in reach 10x; out from 1x stays at 1x.
    const float in[] = {2.5f, 5.0f, 10.0f, 10.0f};
    for (float m : in) {
        Zoom(true);
        EXPECT_NEAR(TargetMag(), m, 1e-3f);
    }
    const float out[] = {5.0f, 2.5f, 1.0f, 1.0f};
    for (float m : out) {
        Zoom(false);
        EXPECT_NEAR(TargetMag(), m, 1e-3f);
    }
    // zoomed follows the step: 0 once the view is back at 1x, and 1 again after the zoom in below.
    EXPECT_EQ(human->zoomed, 0);
    // Messages 208 (in) and 215 (out) from the owner; a stranger's are refused.
    Send(Make(208, {HvBool::Create(true)}));
    EXPECT_NEAR(TargetMag(), 2.5f, 1e-3f);
    EXPECT_EQ(human->zoomed, 1);
    // With player 2 as owner, sender 3 is a stranger and sender 2 is obeyed.
    human->SetOwnerPlayer(2);
    Send(Make(208, {HvBool::Create(true)}), 3);
    EXPECT_NEAR(TargetMag(), 2.5f, 1e-3f);
    Send(Make(215, {HvBool::Create(true)}), 2);
    EXPECT_NEAR(TargetMag(), 1.0f, 1e-3f);
    // Another hand-held class never zooms.
    GiveItem(1, 4);
    Hold(4);
    Zoom(true);
    EXPECT_NEAR(TargetMag(), 1.0f, 1e-3f);
}

// Cycling wraps where ZoomRequest stops. For the scope the cycle holds the file's entries alone:
// 8x is followed by 2x, not by 1x. The sight's cycle has four places, since step 0, the plain
// view, is one of them.
TEST_F(ActionsTest, ZoomCyclesThroughTheScopeAndTheSight)
{
    human->inventory.AddFirearmByName(0, HvString("scope.gun"), 1);
    human->SelectItem(0);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        human->ZoomNext();
        Arrive();
        seen.push_back(TargetMag());
    }
    const float next[] = {2.0f, 4.0f, 8.0f, 2.0f}; // past the last entry back to entry 0
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(seen[i], next[i], 1e-3f);
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        human->ZoomPrevious();
        Arrive();
        seen.push_back(TargetMag());
    }
    // Starts from the 2x at which the loop above ended, so the very first step back wraps to 8x.
    const float previous[] = {8.0f, 4.0f, 2.0f, 8.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(seen[i], previous[i], 1e-3f);
    // The sight steps 0, 1, 2, 3, 0 and back 0, 3, 2, 1, 0; keys 206 and 207.
    GiveItem(0, 3);
    Hold(3);
    std::vector<int32_t> steps;
    for (int i = 0; i < 4; ++i) {
        Send(Make(206, {HvBool::Create(true)}));
        // The step index is read directly, so the view need not arrive between the messages.
        steps.push_back(human->handHeldZoomStep);
    }
    for (int i = 0; i < 4; ++i) {
        Send(Make(207, {HvBool::Create(true)}));
        steps.push_back(human->handHeldZoomStep);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 3, 0, 3, 2, 1, 0}));
    // Nothing in hand: the default view.
    Hold(2);
    // Moved off the default first; otherwise the check below would pass even if ZoomNext did
    // nothing.
    human->currentState.targetFieldOfView = FovFor(4.0f);
    human->ZoomNext();
    EXPECT_FLOAT_EQ(human->currentState.targetFieldOfView, kDefault);
}

// UpdateViewAndLimits moves the current view towards the target and derives the movement limits in
// the same call. One call must move the view without overshooting, and many must bring it to rest.
TEST_F(ActionsTest, TheViewApproachesItsTargetAndTheMovementLimitsFollow)
{
    human->currentState.targetFieldOfView = FovFor(4.0f);
    const float before = human->currentState.fieldOfView;
    human->UpdateViewAndLimits();
    EXPECT_LT(human->currentState.fieldOfView, before);
    EXPECT_GE(human->currentState.fieldOfView, human->currentState.targetFieldOfView);
    // The view has to settle at 4x before the table runs, because limitC scales with the
    // magnification.
    for (int i = 0; i < 600; ++i) human->UpdateViewAndLimits();
    EXPECT_NEAR(human->currentState.fieldOfView, human->currentState.targetFieldOfView, 1e-5f);
    // Load, speed class, posture and the limits at 4x.
    struct Case {
        float load;
        int32_t speedClass;
        int32_t posture;
        float limitC;
        float limitA;
    };
    // limitC is magnification times speed class factor times load factor. Class 3 has the factor 1
    // and class 1 has 0.7. The load factor is 1 - (load/8)^2 but at least 0.2, so load 8 in class
    // 1 gives 4 * 0.7 * 0.2 = 0.56. limitA depends on posture alone: 1, 0.8 and 0.5 for 0, 1 and
    // 2.
    const Case cases[] = {
        {0.0f, 3, 0, 4.0f, 1.0f},        // unloaded, class 3, standing still
        {4.0f, 3, 0, 4.0f * 0.75f, 1.0f}, // 1 - (4/8)^2
        {8.0f, 1, 2, 4.0f * 0.7f * 0.2f, 0.5f}, // the floor; prone
        {0.0f, 9, 1, 4.0f * 0.7f, 0.8f},  // an unknown class counts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        human->loadValue = c.load;
        motion->speedClass = c.speedClass;
        motion->posture = c.posture;
        human->UpdateViewAndLimits();
        EXPECT_NEAR(human->movementLimitC, c.limitC, 1e-3f);
        EXPECT_NEAR(human->movementLimitA, c.limitA, 1e-4f);
        // The second limit is half the first in each posture, for example 0.25 when prone.
        EXPECT_NEAR(human->movementLimitB, c.limitA / 2.0f, 1e-4f);
    }
}

// Preference 0 picks the single shot, index 0. Preference 1 picks the longer burst, the 4 rounds
// at index 2 and not the 3 at index 1. Preference 2 picks the faster automatic, 900 at index 4 and
// not 600 at index 3.
TEST_F(ActionsTest, PreferredFireModeAtMissionStart)
{
    FirearmItem* gun = human->inventory.AddFirearmByName(0, HvString("modes.gun"), 1);
    for (int p : {0, 1, 2}) {
        SCOPED_TRACE(p);
        SoldierFiring::preferredFireMode = p;
        // Mode 3 is the answer to none of the three preferences, so each pass has to change the
        // mode.
        gun->SetFireMode(3);
        human->ApplyPreferredFireMode();
        EXPECT_EQ(gun->GetCurrentFireMode(), p == 0 ? 0 : p == 1 ? 2 : 4);
        EXPECT_EQ(fireModes.last, uint32_t(gun->GetCurrentFireMode()));
    }
    EXPECT_EQ(fireModes.count, 3);
    human->SetAIControlled(1);
    human->ApplyPreferredFireMode();
    EXPECT_EQ(fireModes.count, 3) << "an AI soldier keeps its mode";
}

// Message 439 puts the soldier at the gun's manning position, turns it along the mount direction
// and swaps its trigger handlers for the gun's. Message 440 undoes the link on both sides: the
// soldier's mannedGun and the gun's operator id.
TEST_F(ActionsTest, ManningAStationaryGun)
{
    SimTestEnv::Create(SimGun::kClassId, 40);
    SimGun* gun = dynamic_cast<SimGun*>(objects->GetGameObject(40));
    // An assert and not an expect, since the lines below write through the pointer.
    ASSERT_NE(gun, nullptr);
    gun->manningPosition = HvVector3(5.0f, 6.0f, 0.0f);
    gun->mountDirection = HvVector3(0.0f, 1.0f, 0.0f);
    human->inventory.AddFirearmByName(0, HvString("modes.gun"), 1);
    human->SelectItem(0);
    human->currentState.triggerHeld = 1;
    Send(Make(439, {HvLong::Create(40)}));
    EXPECT_EQ(human->currentState.triggerHeld, 0) << "the own trigger let go first";
    EXPECT_EQ(human->currentState.position, HvVector3(5.0f, 6.0f, 0.0f));
    EXPECT_NEAR(human->currentState.facing.y, 1.0f, 1e-6f);
    // Heading is measured from +x towards +y, so the mount direction (0, 1, 0) gives a quarter
    // turn, pi/2.
    EXPECT_NEAR(human->currentState.heading, 1.5707964f, 1e-5f);
    EXPECT_EQ(gun->GetOperatorId(), 7);
    EXPECT_EQ(human->mannedGun, gun);
    // The handlers are member function pointers, so comparing them shows where the next trigger
    // press will go without firing anything.
    EXPECT_TRUE(human->itemHandlers[SimHuman::kItemPress] == &SimHuman::GunTriggerPressed);
    EXPECT_TRUE(human->itemHandlers[SimHuman::kItemIdle] == &SimHuman::GunTriggerIdle);
    // The gun without a gun file cannot fire: the trigger follows its flag.
    human->GunTriggerPressed();
    EXPECT_EQ(human->currentState.triggerHeld, 0);
    // Leaving: message 440 to the server, then 440 back frees both sides.
    human->LeaveMannedGun();
    EXPECT_EQ(leaves.count, 1);
    Send(Make(440, {}));
    EXPECT_EQ(human->mannedGun, nullptr);
    EXPECT_EQ(gun->GetOperatorId(), -1);
    EXPECT_TRUE(human->itemHandlers[SimHuman::kItemPress] == &SimHuman::TriggerPressed);
    // A stranger's 439 and an unknown gun are refused.
    human->SetOwnerPlayer(2);
    Send(Make(439, {HvLong::Create(40)}), 3);
    EXPECT_EQ(human->mannedGun, nullptr);
    // Ownership is restored so that the unknown id 41 is the one reason left for the refusal.
    human->SetOwnerPlayer(HvGameMessage::LocalPlayer());
    Send(Make(439, {HvLong::Create(41)}));
    EXPECT_EQ(human->mannedGun, nullptr);
}

// Each request is sent by player 3 while player 2 owns the soldier, and must leave the state as it
// was. For 446 and 123 the owner then sends the same request and it takes effect, which shows that
// the sender decides.
TEST_F(ActionsTest, PeersRequestItemsAndStatesOnlyForTheirOwnSoldier)
{
    FirearmItem* gun = human->inventory.AddFirearmByName(0, HvString("modes.gun"), 1);
    human->SelectItem(0);
    human->SetOwnerPlayer(2);
    // 446 from a stranger refills nothing; from the owner it does.
    gun->SetRounds(0, 0);
    Send(Make(446, {}), 3);
    EXPECT_EQ(gun->GetRounds(0), 0);
    Send(Make(446, {}), 2);
    EXPECT_EQ(gun->GetRounds(0), 30);
    // 123 from a stranger changes nothing.
    Send(Make(123, {HvUChar::Create(0), HvUShort::Create('Z'), HvUShort::Create(0), HvULong::Create(0)}), 3);
    EXPECT_EQ(human->inventory.GetItem(0), gun);
    // 327 from a stranger moves nothing.
    SimHumanState moved;
    moved.position = HvVector3(50.0f, 0.0f, 0.0f);
    // The frame is applied directly and not through Send, so the routing and the sender are set by
    // hand.
    HvGameMessage* state = EncodeFrame(moved, 7, 99.0f);
    state->SetRouted(true);
    state->SetSender(3);
    const HvVector3 before = human->currentState.position;
    human->ApplyStateMessage(state);
    state->Release();
    EXPECT_EQ(human->currentState.position, before);
    // The owner's inventory change while the trigger is held in that slot
    // lets the trigger go first.
    human->currentState.triggerHeld = 1;
    Send(Make(123, {HvUChar::Create(0), HvUShort::Create('Z'), HvUShort::Create(0), HvULong::Create(0)}), 2);
    // The slot is empty from here on, so the gun pointer must not be used any more.
    EXPECT_EQ(human->inventory.GetItem(0), nullptr);
    EXPECT_EQ(human->currentState.triggerHeld, 0);
}

// The same kind of state message is judged by the role of the receiver. A client accepts the
// server's word and jumps to the position, while the server checks a peer's claim against the time
// that has passed and keeps its own position if the move is too fast.
TEST_F(ActionsTest, AClientSnapsASoldierMovedFarAndTheServerRefusesAnImplausibleMove)
{
    human->SetOwnerPlayer(2);
    // A client (player 5) takes the server's relay.
    rules->SetLocalPlayer(5);
    SimHumanState far;
    far.position = human->currentState.position + HvVector3(2.5f, 0.0f, 0.0f);
    HvGameMessage* m = EncodeFrame(far, 7, 20.0f);
    m->SetRouted(true);
    // Sender 0 is the server, so the record is taken although player 2 owns the soldier.
    m->SetSender(0);
    human->ApplyStateMessage(m);
    m->Release();
    EXPECT_NEAR(human->currentState.position.x, far.position.x, 1e-4f) << "2.5 units away: snapped";
    // The server (player 0) refuses a jump of 50 units in a second and asks
    // for its own record to go out at once.
    rules->SetLocalPlayer(0);
    // A long interval with a fresh schedule puts the next update far off. When it is due after the
    // message, the refusal must have brought it forward.
    human->SetUpdateInterval(100.0f);
    human->ScheduleNextUpdate();
    ASSERT_FALSE(human->IsUpdateDue(clock->gameTime));
    SimHumanState jump;
    jump.position = human->currentState.position + HvVector3(50.0f, 0.0f, 0.0f);
    // One second after the last accepted stamp, so the jump amounts to 50 units per second.
    HvGameMessage* j = EncodeFrame(jump, 7, human->networkState.timeStamp + 1.0f);
    j->SetRouted(true);
    j->SetSender(2);
    const HvVector3 before = human->currentState.position;
    human->ApplyStateMessage(j);
    j->Release();
    EXPECT_EQ(human->currentState.position, before);
    EXPECT_TRUE(human->IsUpdateDue(clock->gameTime)) << "a refresh is due";
}

// A refused index stores 0 and does not keep the former motion: 618 comes right after 1 in the
// table, and the stored value must fall back from 1 to 0. The highest index accepted is 617.
TEST_F(ActionsTest, RequestedMotionsAndTheMotionReset)
{
    // Index, stored. 618 is a check marker of the motion table, no motion:
    // it is refused like the indices outside it.
    const std::pair<int32_t, uint32_t> cases[] = {{0, 0}, {619, 0}, {-5, 0}, {617, 617}, {1, 1}, {618, 0}};
    for (const auto& [index, stored] : cases) {
        SCOPED_TRACE(index);
        human->SetRequestedMotion(index);
        human->SetRequestedMotionB(index);
        EXPECT_EQ(human->requestedMotion, stored);
        EXPECT_EQ(human->requestedMotionB, stored);
    }
    // The fields are filled with values other than the expected ones first, so that the reset has
    // something to clear.
    human->currentState.velocity = HvVector3(1.0f, 2.0f, 3.0f);
    human->currentState.turnRates = HvVector3(1.0f, 1.0f, 1.0f);
    human->currentState.actionFlags = 0x1F;
    human->currentState.statusFlags = 0x3;
    human->runIntent = 1;
    human->currentState.targetFieldOfView = human->currentState.fieldOfView = 0.3f;
    human->ResetMotionState();
    EXPECT_EQ(human->currentState.velocity, HvVector3());
    EXPECT_EQ(human->currentState.turnRates, HvVector3());
    EXPECT_EQ(human->currentState.actionFlags, 0);
    EXPECT_EQ(human->currentState.statusFlags, 0);
    EXPECT_EQ(human->runIntent, 0);
    EXPECT_FLOAT_EQ(human->currentState.fieldOfView, kDefault);
    EXPECT_FLOAT_EQ(human->currentState.targetFieldOfView, kDefault);
}

// RequestStateFlag compares the wish with the flag held now and posts 345 when they differ. The
// posting is left to the server.
TEST_F(ActionsTest, TheStateFlagTravelsOnlyWhenItChanges)
{
    human->RequestStateFlag(false);
    EXPECT_EQ(flags.count, 0) << "the value already held";
    human->RequestStateFlag(true);
    EXPECT_EQ(flags.count, 1);
    EXPECT_EQ(flags.last, 1u);
    // The server's 345 sets the flag.
    Send(Make(345, {HvBool::Create(true)}));
    EXPECT_EQ(human->currentState.stateFlag, 1);
    EXPECT_TRUE(human->QueryStateD());
    human->RequestStateFlag(true);
    EXPECT_EQ(flags.count, 1);
    rules->SetLocalPlayer(5); // a client never posts it
    // The flag is held as true, so this is a real change; the client role alone keeps it from
    // being posted.
    human->RequestStateFlag(false);
    EXPECT_EQ(flags.count, 1);
}

// Any one of four grounds is enough: arcade mode, the rule, difficulty 0 in game type 2, or an AI
// soldier that is not on the player's team. Difficulty 0 in game type 1 is not enough.
TEST_F(ActionsTest, UnlimitedAmmunition)
{
    Teams teams;
    FirearmItem* gun = human->inventory.AddFirearmByName(0, HvString("modes.gun"), 1);
    human->SelectItem(0);
    struct Case {
        const char* what;
        bool arcade, rule;
        int32_t difficulty, gameType;
        bool ai, enemyTeam;
        bool unlimited;
    };
    const Case cases[] = {
        {"veteran player", false, false, 1, 0, false, false, false},
        {"arcade", true, false, 1, 0, false, false, true},
        {"the rule", false, true, 1, 0, false, false, true},
        {"recruit in game type 2", false, false, 0, 2, false, false, true},
        {"recruit in game type 1", false, false, 0, 1, false, false, false},
        {"an enemy AI soldier", false, false, 1, 0, true, true, true},
        {"a friendly AI soldier", false, false, 1, 0, true, false, false},
    };
    const ScopedInstall<ISimHumanTeams> installed(&teams);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every setting is written for every case, so no ground carries over from the case before.
        SimHuman::arcadeMode = c.arcade;
        SoldierFiring::unlimitedAmmo = c.rule;
        SoldierFiring::difficulty = c.difficulty;
        SoldierFiring::gameType = c.gameType;
        human->SetAIControlled(c.ai ? 1 : 0);
        teams.enemy = c.enemyTeam;
        EXPECT_EQ(human->HasUnlimitedAmmo(), c.unlimited);
        EXPECT_EQ(human->HasUnlimitedAmmunition(), c.unlimited);
    }
    (void)gun;
}

TEST_F(ActionsTest, TheLightTheFaceTheStunAndTheStateTests)
{
    LightLog light;
    const ScopedInstall<IHumanEffects> installed(&light);
    human->SetLight(true);
    human->SetLight(true);
    EXPECT_EQ(light.created, 1) << "on twice is on once";
    EXPECT_EQ(light.lastType, "general_type04");
    EXPECT_EQ(light.lastDirection, HvVector3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(light.lastRange, 50.0f);
    human->SetLight(false);
    human->SetLight(false);
    EXPECT_EQ(light.released, 1);
    // The repeated on and the repeated off reach the service no second time.
    EXPECT_EQ(light.switches, (std::vector<bool>{true, false}));
    human->SetLight(true);
    Kill();
    // Asking for light on a dead soldier works as switching it off: the second light, created just
    // before the kill, is released by now.
    human->SetLight(true);
    EXPECT_EQ(human->lightOn, 0) << "a dead soldier's light goes out";
    EXPECT_EQ(light.released, 2);

    // The eyes close, open, close ... each time their time has passed.
    human->nextBlinkTime = 0.0f;
    human->eyesClosed = 0;
    human->UpdateFaceTexture();
    EXPECT_EQ(human->eyesClosed, 1);
    // Eyes stay closed for at most 0.3 seconds and open for at most 5. Stepping the clock by 0.31
    // therefore passes the end of any closed phase, whatever length was chosen.
    EXPECT_LE(human->nextBlinkTime, clock->gameTime + 0.3f);
    // The clock has not moved, so the second call must leave the eyes as they are.
    human->UpdateFaceTexture();
    EXPECT_EQ(human->eyesClosed, 1) << "not yet";
    clock->gameTime += 0.31f;
    human->UpdateFaceTexture();
    EXPECT_EQ(human->eyesClosed, 0);
    EXPECT_LE(human->nextBlinkTime, clock->gameTime + 5.0f);

    // The stun fades from 1 to 0 over its time.
    human->SetStunned(true);
    // Start and duration are set by hand to make the fade exact: after 2 of 4 seconds the factor
    // is 1 - 2/4 = 0.5. After 5 seconds it is held at 0 and does not go on to -0.25.
    human->holdStartTime = clock->gameTime;
    human->holdDuration = 4.0f;
    EXPECT_FLOAT_EQ(human->GetStunFactor(), 1.0f);
    clock->gameTime += 2.0f;
    EXPECT_NEAR(human->GetStunFactor(), 0.5f, 1e-5f);
    clock->gameTime += 3.0f;
    EXPECT_FLOAT_EQ(human->GetStunFactor(), 0.0f);
    human->SetStunned(false);
    EXPECT_FLOAT_EQ(human->GetStunFactor(), 0.0f);

    EXPECT_FALSE(human->HasItemInHand());
    GiveGrenade(2);
    Hold(2);
    EXPECT_TRUE(human->HasItemInHand());
    const uint32_t modes[] = {4, 1, 3, 2, 5};
    // The modes exclude each other: setting one must clear the one before, so all five tests are
    // asked in each pass.
    for (uint32_t m : modes) {
        human->SetModeC(m);
        EXPECT_EQ(human->IsModeC4(), m == 4);
        EXPECT_EQ(human->IsModeC1(), m == 1);
        EXPECT_EQ(human->IsModeC3(), m == 3);
        EXPECT_EQ(human->IsModeC2(), m == 2);
        EXPECT_EQ(human->IsModeC5(), m == 5);
    }
    ASSERT_NE(human->GetActorRecord(), nullptr);
    // The record is handed out as const; the cast lets the test set the voice type without another
    // actor file.
    const_cast<ActorFile*>(human->GetActorRecord())->voiceType = 2;
    EXPECT_TRUE(human->HasLowVoiceType());
    const_cast<ActorFile*>(human->GetActorRecord())->voiceType = 3;
    EXPECT_FALSE(human->HasLowVoiceType());

    human->devicePlaced = 1;
    human->placedDeviceId = 12;
    human->ReleaseHeldDevice();
    EXPECT_EQ(human->devicePlaced, 0);
    EXPECT_EQ(human->placedDeviceId, -1);
}

// The seat's rotation gives the body direction, and a change of that rotation is added to the
// look's yaw unless keepLook is set. Leaving drops the tilt and sets the posture back to 0.
TEST_F(ActionsTest, VehicleSeatsTurnTheLookWithTheSeatAndLeaveUpright)
{
    HvQuaternion quarter;
    quarter.FromAxisAngle(HvVector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    human->currentState.actionFlags = 0x3F;
    human->currentState.statusFlags = 0x01;
    human->EnterVehicleSeat(HvVector3(3.0f, 4.0f, 1.0f), quarter, nullptr, 90);
    EXPECT_EQ(human->inVehicle, 1);
    EXPECT_EQ(human->vehicleId, 90);
    EXPECT_EQ(motion->posture, 3);
    EXPECT_EQ(human->currentState.actionFlags, 0) << "running, shuffling and the movement keys let go";
    EXPECT_EQ(human->currentState.statusFlags, 0);
    EXPECT_EQ(human->currentState.position, HvVector3(3.0f, 4.0f, 1.0f));
    // A quarter turn about z carries the forward axis +x to +y.
    EXPECT_NEAR(human->currentState.bodyDirection.y, 1.0f, 1e-5f);
    // The seat turns a further quarter: without keepLook the look follows.
    human->currentState.yaw = 1.0f;
    HvQuaternion half;
    half.FromAxisAngle(HvVector3(0.0f, 0.0f, 1.0f), 3.14159265f);
    human->SetSeatTransform(half, HvVector3(3.0f, 4.0f, 1.0f), false);
    // The seat went from a quarter to a half turn, and the difference of pi/2 is added to the yaw
    // of 1.
    EXPECT_NEAR(human->currentState.yaw, 1.0f + 1.5707964f, 1e-4f);
    // The seat turns back by a quarter; following it would return the yaw to 1.
    human->SetSeatTransform(quarter, HvVector3(3.0f, 4.0f, 1.0f), true);
    EXPECT_NEAR(human->currentState.yaw, 1.0f + 1.5707964f, 1e-4f) << "keepLook keeps it";
    // Leaving: upright, facing the forward direction's horizontal part.
    human->LeaveVehicleSeat(HvVector3(6.0f, 4.0f, 0.0f), HvVector3(0.6f, -0.6f, 0.5f), nullptr);
    EXPECT_EQ(human->inVehicle, 0);
    EXPECT_EQ(human->vehicleId, -1);
    EXPECT_EQ(motion->posture, 0);
    // The height 0.5 is dropped and (0.6, -0.6) brought to length 1: 0.6 / 0.8485 = 0.7071.
    EXPECT_NEAR(human->currentState.bodyDirection.x, 0.70710677f, 1e-4f);
    EXPECT_NEAR(human->currentState.bodyDirection.y, -0.70710677f, 1e-4f);
    EXPECT_FLOAT_EQ(human->currentState.bodyDirection.z, 0.0f);
    // The direction lies 45 degrees below +x. The heading is kept as a positive angle, so it reads
    // 2 pi - pi/4, about 5.498, and not -pi/4.
    EXPECT_NEAR(human->currentState.heading, 2.0f * 3.14159265f - 0.78539816f, 1e-4f);
}

// The soldier belongs to player 2 here, so this peer holds a copy. The handlers are called
// directly and must change the copy's trigger and fire block by themselves.
TEST_F(ActionsTest, APeersCopyFollowsTheTriggerMessagesAndTheStunsEnd)
{
    human->inventory.AddFirearmByName(0, HvString("modes.gun"), 1);
    human->SelectItem(0);
    human->SetOwnerPlayer(2);
    human->Fire(); // message 414 from the owner
    EXPECT_EQ(human->currentState.triggerHeld, 1);
    human->Reload(); // message 415
    EXPECT_EQ(human->currentState.triggerHeld, 0);
    human->SetStunned(true);
    // The stun blocks firing even with a loaded gun in hand, until ClearFireBlock lifts it.
    EXPECT_FALSE(human->CanFireFirearm(0));
    human->ClearFireBlock(); // message 463
    EXPECT_TRUE(human->CanFireFirearm(0));
}
