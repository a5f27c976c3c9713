// The soldier's firearm: fire modes (single, burst, automatic) through the
// trigger and the messages it posts, the shot interval, reloads with and
// without a spare magazine, the firing sounds and flashes by weapon type,
// the fire-mode cycle and the peers' changes, and the weapon queries.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <tuple>
#include <initializer_list>
#include <string>
#include <vector>

#include "HumanMotionKit.h"
#include "SimTestEnv.h"
#include "data/GunFile.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/OrlObjectMgr.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanFiring.h"

namespace {

// A typed value as an integer.
int32_t Value(const HvObject* p)
{
    // The typed value classes are tried in turn, and a parameter that is none of them, or a null
    // pointer, gives -999. A wrong parameter type therefore fails a comparison with an expected
    // value instead of reading through the wrong accessor.
    if (dynamic_cast<const HvLong*>(p)) return p->AsLong();
    if (dynamic_cast<const HvUShort*>(p)) return p->AsUShort();
    if (dynamic_cast<const HvUChar*>(p)) return p->AsUChar();
    if (dynamic_cast<const HvChar*>(p)) return p->AsChar();
    if (dynamic_cast<const HvBool*>(p)) return p->AsBool() ? 1 : 0;
    return -999;
}

// Every message of one id that reaches this peer, with its parameters.
struct Posted {
    explicit Posted(uint16_t messageId) : id(messageId) {}
    // Once the game folder has published the router.
    void Start()
    {
        // The handler binds this object's address, so the recorder must stay where it is until
        // Stop has unregistered it. The fixture holds the recorders as members for that reason.
        OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Posted>(this, &Posted::On), 5, true);
        started = true;
    }
    void Stop()
    {
        // The flag makes Stop harmless on a recorder that was never started, and on a second call.
        if (started) OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this);
        started = false;
    }
    bool started = false;
    void On(HvGameMessage* m)
    {
        // The hook runs before the message is recorded, so by the time a test sees the entry, the
        // hook's effect on the soldier has happened too.
        if (onMessage) onMessage(m);
        std::vector<HvVector3> vectors;
        std::vector<int32_t> values;
        for (int32_t i = 0; i < m->GetParamCount(); ++i) {
            HvObject* p = m->GetParam(i);
            // Vectors and other parameters go to separate lists, each in message order. An index
            // into values is therefore not always the parameter's index: a scalar that follows a
            // vector moves down by one.
            if (const HvFloat3* v = dynamic_cast<const HvFloat3*>(p)) vectors.push_back(v->GetVector());
            else values.push_back(Value(p));
        }
        all.push_back({values, vectors});
    }
    size_t count() const { return all.size(); }
    struct Entry {
        std::vector<int32_t> values;
        std::vector<HvVector3> vectors;
    };
    uint16_t id;
    std::vector<Entry> all;
    // Optional, since an empty function is skipped. The fixture sets it on the 405 recorder alone,
    // to spend a round for each shot; without that the magazine would stay full, and an automatic
    // loaded with 4 rounds would have nothing to stop it after the fourth.
    std::function<void(HvGameMessage*)> onMessage;
};

// Stands in for the sound system and records calls in place of making noise. It keeps one playing
// flag for whatever handle is passed, which is enough because the fixture has a single soldier
// with a single firing sound.
struct SoundLog : IHumanSounds {
    void PlayAt(const char* wave, const HvVector3& point, int32_t roomId) override
    {
        played.push_back(wave);
        points.push_back(point);
        rooms.push_back(roomId);
    }
    bool IsPlaying(void*) override { return playing; }
    void Play(void*, const char*, int32_t, float, const HvVector3&) override {}
    void SetLooping(void*, bool) override {}
    void StartFiringSound(void*, const char* wave, float volume, bool loop) override
    {
        started.push_back(wave);
        // The firing sound, its end sound and the interface sound all write this one field, so a
        // test has to read the volume before it triggers the next of them.
        lastVolume = volume;
        looping = loop;
        playing = true;
    }
    void StopFiringSound(void*) override
    {
        ++stops;
        playing = false;
    }
    void PlayAtFiringSound(void*, const char* wave, float volume) override
    {
        atFiring.push_back(wave);
        lastVolume = volume;
    }
    // Only null or non-null matters here, which lets tests pass the address of any object as the
    // ground material to make it name a case sound.
    const char* GetSpentCaseWave(void* material) override { return material ? "case.wav" : nullptr; }
    void PlayAtAfter(const char* wave, const HvVector3&, int32_t, float delay) override
    {
        // The delay is stored and not waited for, so a delayed sound shows up in the log at once,
        // whatever the test clock says.
        delayed.push_back(wave);
        delays.push_back(delay);
    }
    void PlayInterfaceSound(const char* wave, float volume) override
    {
        interface.push_back(wave);
        lastVolume = volume;
    }
    std::vector<std::string> played, started, atFiring, delayed, interface;
    std::vector<HvVector3> points;
    std::vector<int32_t> rooms;
    std::vector<float> delays;
    float lastVolume = 0.0f;
    bool looping = false, playing = false;
    int stops = 0;
};

// Records flashes, stops and point effects, and answers the queries with fixed values so that
// expected positions can be worked out by hand.
struct EffectLog : IHumanEffects {
    float QueryLight(HvSimShape*, HvNodeInterface*, bool, bool, HvSimRoom*, const HvVector3&, int32_t, bool,
                     uint8_t*) override
    {
        return 1.0f;
    }
    void DrawSimpleShadow(HvSceneNode*, const HvVector3&, const HvVector3&, const HvVector3&, const HvVector3&) override {}
    void ReleaseExtraParts(HvNodeInterface*) override {}
    bool GetRearPoint(void*, HvVector3& point, HvVector3& direction) override
    {
        // The point and the direction are constants: going 1.5 along (-1, 0, 0) from (1, 2, 3)
        // gives (-0.5, 2, 3), the place the rear blast test expects.
        point = HvVector3(1.0f, 2.0f, 3.0f);
        direction = HvVector3(-1.0f, 0.0f, 0.0f);
        return true;
    }
    void StartMuzzleFlash(void*, float scale, uint32_t count, float interval, const HvVector3&) override
    {
        flashes.push_back({scale, count, interval});
    }
    void StopMuzzleEffect(void*, int32_t flag) override { stopFlags.push_back(flag); }
    void StartEffect(int32_t type, const HvVector3& point) override { effects.push_back({type, point}); }
    void EmitHeadEffect(const HvVector3&, const HvVector3& orientation) override
    {
        ++heads;
        headOrientation = orientation;
    }
    int heads = 0;
    HvVector3 headOrientation;
    struct Flash {
        float scale;
        uint32_t count;
        float interval;
    };
    std::vector<Flash> flashes;
    std::vector<int32_t> stopFlags;
    std::vector<std::pair<int32_t, HvVector3>> effects;
};

// A gun of the weapon type with a 30-round magazine, a tracer every fourth
// round, a recoil of 2 and the modes given as (rate, rounds per pull, auto).
std::string Gun(const char* token, int type, std::initializer_list<std::tuple<int, int, bool>> modes,
                const char* extra = "")
{
    // The rounds and the rate come from this text, so the figures the tests rely on (30 rounds, a
    // tracer every 4, a flash scale of 1.5) must be changed here and in the expectations together.
    std::string s = std::string("<GunFile><NameToken>") + token + "</NameToken><WeaponMotionType>" +
                    std::to_string(type) + "</WeaponMotionType><MagazineCapacity>30</MagazineCapacity>" +
                    "<TracerFrequency>4</TracerFrequency><Recoil>2</Recoil><MuzzleFlashScale>1.5</MuzzleFlashScale>" +
                    extra + "<Selective>";
    int k = 0;
    // Each mode's sounds carry its index, so a wave name tells which mode was active: end2.wav can
    // only come from the third option. The IsFullAuto attribute is written for automatic modes and
    // left out otherwise.
    for (const auto& [rate, pull, automatic] : modes) {
        s += "<SelectiveOption RateOfFire=\"" + std::to_string(rate) + "\" RoundsPerPull=\"" + std::to_string(pull) +
             "\" StartSound=\"start" + std::to_string(k) + ".wav\" EndSound=\"end" + std::to_string(k) + ".wav\"" +
             (automatic ? " IsFullAuto=\"1\"" : "") + "/>";
        ++k;
    }
    return s + "</Selective></GunFile>";
}

class FiringTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        // Single 600/min, burst of 3 at 900/min, automatic 600/min.
        folder.game.Write("data/equip/rifle.gun", Gun("RIFLE3", 1, {{600, 1, false}, {900, 3, false}, {600, 0, true}}));
        // With a rate of 0 there is no interval to derive from the rate. The gun has a full
        // magazine, so when it refuses to fire, the rate is the reason.
        folder.game.Write("data/equip/still.gun", Gun("STILL", 1, {{0, 1, false}}));
        // One gun for each weapon type from 0 to 7, alike but for the type: mode 0 is single and
        // mode 1 automatic, both at 600 rounds a minute. Differences between them in a test thus
        // come from the type.
        for (int t = 0; t < 8; ++t)
            folder.game.Write("data/equip/w" + std::to_string(t) + ".gun",
                              Gun(("W" + std::to_string(t)).c_str(), t, {{600, 1, false}, {600, 0, true}}));
        folder.game.Write("data/equip/scope.gun",
                          Gun("SCOPE3", 2, {{60, 1, false}},
                              "<ZoomSettings><Zoom>2</Zoom><Zoom>4</Zoom><Zoom>8</Zoom></ZoomSettings>"));
        // The gun files are written before the base set-up, and the recorders are started after
        // it, because they need the message router to be there already.
        HumanMotionTest::SetUp();
        rules = new SimTestRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        objects = OrlObjectMgr::GetInstance();
        objects->Initialize();
        // The soldier's id comes back as the first value of the shot, magazine and fire-mode
        // messages, which is why the expectations there begin with 7.
        human->SetObjectId(7);
        // Tests start as the owner and as a player's soldier. They switch the owner to another
        // number to get a peer's copy, and the AI flag to get an AI soldier, since both change
        // what the trigger does.
        human->SetOwnerPlayer(HvGameMessage::LocalPlayer());
        human->SetAIControlled(0);
        IHumanSounds::Install(&sounds);
        IHumanEffects::Install(&effects);
        human->firingSound = &sounds; // any non-null object stands for the sound
        for (Posted* p : {&shots, &magazine, &fireMode, &pressed, &released}) p->Start();
        // The simulation manager's 405 handler spends the round.
        shots.onMessage = [this](HvGameMessage* m) { human->FireRound(int32_t(m->GetParam(1)->AsChar())); };
    }
    void TearDown() override
    {
        // The installed pointers refer to members of this fixture and would dangle once it is
        // destroyed, so they are taken out first.
        IHumanSounds::Install(nullptr);
        IHumanEffects::Install(nullptr);
        // These options are static and outlive the fixture. Tests leave them on, as the last
        // reload case does with unlimited ammunition, so they are put back here for the next test.
        SoldierFiring::autoReload = false;
        SoldierFiring::unlimitedAmmo = false;
        // The recorders unregister before the base tear-down, in the reverse of the set-up order.
        for (Posted* p : {&shots, &magazine, &fireMode, &pressed, &released}) p->Stop();
        objects->Release();
        rules->Release();
        HumanMotionTest::TearDown();
    }
    FirearmItem* Take(const char* file, int8_t slot = 0)
    {
        // The gun gets three magazines, numbered 0 to 2, and is put in the soldier's hand, because
        // the trigger works on the selected item. Loops call this again for the same slot and
        // count on a fresh gun with 30 rounds.
        FirearmItem* gun = human->inventory.AddFirearmByName(slot, HvString(file), 3);
        human->SelectItem(slot);
        return gun;
    }
    // Frames of 1/60 s; Wait lets time pass between frames.
    void Frame()
    {
        clock->frameTime = 1.0f / 60.0f;
        clock->gameTime += clock->frameTime;
    }
    // Moves the game time only and leaves frameTime as the last frame set it. Tests use it to get
    // past the shot interval without any held frames in between.
    void Wait(float seconds) { clock->gameTime += seconds; }
    // The trigger as the run calls it: press, then held frames, release.
    void Press() { human->TriggerPressed(); }
    // The clock moves before each call, so the n-th held frame runs n/60 s after the press; Press
    // itself takes no time.
    void HoldFor(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Frame();
            human->TriggerHeld();
        }
    }
    void Release()
    {
        Frame();
        human->TriggerReleased();
    }
    uint16_t Rounds(FirearmItem* gun) const { return gun->GetRounds(gun->GetCurrentMagazine()); }

    SimTestRulesMgr* rules = nullptr;
    OrlObjectMgr* objects = nullptr;
    SoundLog sounds;
    EffectLog effects;
    // One recorder for each message the firearm posts: 405 for a shot, 412 for a magazine change,
    // 413 for a fire mode, 414 for the trigger pressed and 415 for it let go.
    Posted shots{405}, magazine{412}, fireMode{413}, pressed{414}, released{415};
};

} // namespace

TEST_F(FiringTest, FireModesThroughTheTrigger)
{
    // Mode, frames held after the press, rounds sent, trigger held after.
    struct Case {
        uint8_t mode;
        int heldFrames;
        size_t rounds;
        bool stillHeld;
    };
    // At 900 a minute the interval is 60/900 s, or 4 frames, so the burst's second and third
    // rounds fall due at frames 4 and 8, inside the 10. At 600 a minute it is 6 frames: 54 held
    // frames span 9 intervals, which with the round at the press makes 10.
    const Case cases[] = {
        {0, 0, 1, false},  // single: one round at the press, released at once
        {0, 30, 1, false}, // holding a single shot fires no more
        {1, 0, 1, true},   // burst: the first round at once...
        {1, 10, 3, false}, // ...three at 900/min within 10 frames, then released
        {2, 54, 10, true}, // automatic: 600/min, 55 frames since the press: 10 rounds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        FirearmItem* gun = Take("rifle.gun");
        gun->SetFireMode(c.mode);
        // The cases share one soldier and one set of recorders, so the counts start again for
        // each; the gun is new as well.
        shots.all.clear();
        released.all.clear();
        Wait(1.0f); // well past the last shot's interval
        Press();
        HoldFor(c.heldFrames);
        EXPECT_EQ(shots.count(), c.rounds);
        EXPECT_EQ(Rounds(gun), 30 - c.rounds) << "the manager's handler spends each";
        EXPECT_EQ(human->currentState.triggerHeld != 0, c.stillHeld);
        // Message 415 is expected only where the mode itself ended the fire. It is counted before
        // the clean-up call below, which lets go of a trigger that is still held so that the next
        // press starts afresh.
        EXPECT_EQ(released.count(), c.stillHeld ? 0u : 1u);
        human->ReleaseTrigger();
    }
}

// The soldier fires while his trigger is held: what the motion, the light
// query and the magazine change read follows the trigger, on the owner and,
// through messages 414 and 415, on another peer.
TEST_F(FiringTest, TheSoldierFiresWhileTheTriggerIsHeld)
{
    FirearmItem* gun = Take("rifle.gun");
    gun->SetFireMode(1); // a burst of three
    Wait(1.0f);
    EXPECT_FALSE(human->Firing());
    Press();
    EXPECT_TRUE(human->Firing()) << "the burst is under way";
    HoldFor(10);
    EXPECT_FALSE(human->Firing()) << "the burst's three rounds are out and the trigger let go";
    gun->SetFireMode(0);
    Wait(1.0f);
    Press();
    EXPECT_FALSE(human->Firing()) << "a single shot lets go at once";

    human->SetOwnerPlayer(int8_t(HvGameMessage::LocalPlayer() + 1)); // another peer's soldier
    // On a copy these two calls are how the peer's messages arrive: Fire raises the trigger state
    // and Reload drops it. No local press is involved.
    human->Fire();
    EXPECT_TRUE(human->Firing()) << "message 414";
    human->Reload();
    EXPECT_FALSE(human->Firing()) << "message 415";
}

TEST_F(FiringTest, TheShotMessagesCarryTheSoldierTheItemTheStartAndAUnitDirection)
{
    // Slot 1 is used instead of the default 0 so that the item number in the message can be told
    // from a zero that was never filled in.
    Take("rifle.gun", 1);
    human->currentState.facing = HvVector3(0.0f, 1.0f, 0.0f);
    human->headPoint = HvVector3(4.0f, 5.0f, 6.0f);
    Wait(1.0f);
    Press();
    ASSERT_EQ(shots.count(), 1u);
    const Posted::Entry& e = shots.all[0];
    // The sizes are asserted before the elements are read, since an expectation that merely failed
    // would go on to index past the end.
    ASSERT_EQ(e.values.size(), 2u);
    EXPECT_EQ(e.values[0], 7);
    EXPECT_EQ(e.values[1], 1);
    ASSERT_EQ(e.vectors.size(), 2u);
    EXPECT_EQ(e.vectors[0], HvVector3(4.0f, 5.0f, 6.0f)) << "a player's shot starts at the camera point";
    EXPECT_NEAR(e.vectors[1].x, 0.0f, 1e-4f);
    EXPECT_NEAR(e.vectors[1].y, 1.0f, 1e-4f) << "along the facing";
    EXPECT_EQ(pressed.count(), 1u) << "message 414 once per press";
    EXPECT_EQ(human->shooterDataA.shots, 1);
}

TEST_F(FiringTest, APressWithinOneShotIntervalIsIgnoredAndAPeerCopyNeverFires)
{
    FirearmItem* gun = Take("rifle.gun"); // single, 600/min: 0.1 s
    Wait(1.0f);
    Press();
    ASSERT_EQ(shots.count(), 1u);
    Wait(0.05f);
    Press();
    EXPECT_EQ(shots.count(), 1u) << "0.05 s after the shot";
    // Now 0.11 s have passed since the round that was fired but only 0.06 s since the ignored
    // press. That this press fires shows that an ignored press does not start the interval again.
    Wait(0.06f);
    Press();
    EXPECT_EQ(shots.count(), 2u);
    human->SetOwnerPlayer(3);
    Wait(1.0f);
    Press();
    EXPECT_EQ(shots.count(), 2u) << "only the owner's trigger fires";
    EXPECT_EQ(Rounds(gun), 28);
}

TEST_F(FiringTest, AnEmptyMagazineClicksForAPlayerOnlyAndAZeroRateNeverFires)
{
    FirearmItem* gun = Take("rifle.gun");
    // Only magazine 0, the one in the gun, is emptied. The spares stay as they were, and the press
    // neither fires nor changes to one of them.
    gun->SetRounds(0, 0);
    Wait(1.0f);
    Press();
    EXPECT_EQ(shots.count(), 0u);
    ASSERT_EQ(sounds.interface.size(), 1u);
    EXPECT_EQ(sounds.interface[0], "c_trigger.wav");
    EXPECT_FLOAT_EQ(sounds.lastVolume, 0.25f);
    human->SetAIControlled(1);
    Press();
    EXPECT_EQ(sounds.interface.size(), 1u) << "an AI soldier's trigger is silent";
    human->SetAIControlled(0);
    FirearmItem* still = Take("still.gun", 1);
    EXPECT_FALSE(human->CanFireFirearm(1));
    Press();
    EXPECT_EQ(shots.count(), 0u);
    // A mode with a rate of 0 and a missing mode both fall back to the default interval, so
    // callers get a usable number without checking first.
    EXPECT_FLOAT_EQ(SimHuman::ShotInterval(still->GetFireMode(0)), SoldierFiring::kDefaultInterval);
    EXPECT_FLOAT_EQ(SimHuman::ShotInterval(nullptr), SoldierFiring::kDefaultInterval);
}

TEST_F(FiringTest, AnAutomaticBurstEndsWithTheMagazineAndAtTheRelease)
{
    FirearmItem* gun = Take("rifle.gun");
    gun->SetFireMode(2);
    gun->SetRounds(0, 4);
    Wait(1.0f);
    Press();
    // Sixty frames at 6 frames a round would allow 11 rounds, far more than the 4 loaded, so the
    // count is set by the magazine and not by the time held.
    HoldFor(60);
    EXPECT_EQ(shots.count(), 4u) << "never more than the magazine holds";
    EXPECT_EQ(human->currentState.triggerHeld, 0) << "an empty magazine releases";
    gun->SetRounds(0, 30);
    shots.all.clear();
    Wait(1.0f);
    Press();
    // Five frames are less than one interval, so the release comes between two rounds of the
    // automatic.
    HoldFor(5);
    Release();
    EXPECT_EQ(human->currentState.triggerHeld, 0) << "letting go ends automatic fire";
    const size_t fired = shots.count();
    // Held calls after the release must not start the fire again: only a press does that. The
    // count is compared with what was fired, whatever that number is.
    HoldFor(30);
    EXPECT_EQ(shots.count(), fired);
}

TEST_F(FiringTest, ReloadsWithAndWithoutASpareMagazine)
{
    // Rounds in magazines 0 to 2 before, the magazine after, unlimited
    // ammunition, the rounds in hand after.
    struct Case {
        uint16_t rounds[3];
        uint16_t current;
        bool unlimited;
        uint16_t after;
        uint16_t roundsAfter;
    };
    // Magazines 1 and 2 tie at 30 in the first row and the lower number is taken. With no spare
    // the gun keeps its empty magazine, yet the message and the reload sound are still expected,
    // as in the other rows.
    const Case cases[] = {
        {{0, 30, 30}, 1, false, 1, 30}, // a full spare
        {{0, 0, 12}, 2, false, 2, 12},  // the fullest spare
        {{0, 0, 0}, 0, false, 0, 0},    // no spare: stays empty
        {{0, 0, 0}, 0, true, 0, 30},    // unlimited: refilled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        FirearmItem* gun = Take("rifle.gun");
        for (uint16_t m = 0; m < 3; ++m) gun->SetRounds(m, c.rounds[m]);
        SoldierFiring::unlimitedAmmo = c.unlimited;
        magazine.all.clear();
        sounds.played.clear();
        // The bit is set by hand, as a reload under way would have it, so that the test can see
        // FinishReload clear it.
        human->currentState.statusFlags = 0x02;
        human->FinishReload();
        EXPECT_EQ(gun->GetCurrentMagazine(), c.after);
        EXPECT_EQ(Rounds(gun), c.roundsAfter);
        EXPECT_EQ(human->currentState.statusFlags & 0x02, 0);
        ASSERT_EQ(magazine.count(), 1u);
        // Message 412 carries the soldier, the magazine now in the gun and the unlimited flag as 1
        // or 0, which is what a peer needs to make the same change.
        EXPECT_EQ(magazine.all[0].values, (std::vector<int32_t>{7, c.current, c.unlimited ? 1 : 0}));
        ASSERT_EQ(sounds.played.size(), 1u);
        EXPECT_EQ(sounds.played[0], "w_m16_rl.wav");
        EXPECT_EQ(sounds.rooms.back(), 0xFFFF);
        // The sound comes from 0.75 above the soldier's position and not from the position itself.
        EXPECT_FLOAT_EQ(sounds.points.back().z, human->currentState.position.z + 0.75f);
    }
}

TEST_F(FiringTest, ReloadWavesByWeaponTypeAndAnInterruptedReload)
{
    const char* waves[8] = {"w_m1911_rl.wav", "w_m16_rl.wav", "w_m24_rl.wav", "w_m24_rl.wav", "", "", "w_shtgn_rl.wav",
                            "w_m16_rl.wav"};
    for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE(t);
        const std::string file = "w" + std::to_string(t) + ".gun";
        Take(file.c_str());
        sounds.played.clear();
        magazine.all.clear();
        human->currentState.statusFlags = 0x02;
        human->FinishReload();
        // With nothing played there is no element 0 to read, so an empty string takes its place
        // and one comparison serves every weapon type.
        EXPECT_EQ(sounds.played.empty() ? std::string() : sounds.played[0], waves[t]);
        EXPECT_EQ(human->currentState.statusFlags & 0x02, 0) << "cleared with or without a wave";
        EXPECT_EQ(magazine.count(), 1u);
    }
    // A reload that never reaches its loading point (the motion interrupted)
    // leaves the magazine and the reloading bit; a copy of another peer's
    // soldier never finishes one itself.
    FirearmItem* gun = Take("rifle.gun");
    gun->SetRounds(0, 0);
    human->currentState.statusFlags = 0x02;
    human->SetOwnerPlayer(3);
    magazine.all.clear();
    human->FinishReload();
    EXPECT_EQ(gun->GetCurrentMagazine(), 0);
    EXPECT_EQ(human->currentState.statusFlags & 0x02, 0x02);
    EXPECT_EQ(magazine.count(), 0u);
    // The owner's message 412 sets it there.
    human->SetMagazineFromPeer(2, false);
    EXPECT_EQ(gun->GetCurrentMagazine(), 2);
    human->SetOwnerPlayer(HvGameMessage::LocalPlayer());
    human->SetMagazineFromPeer(1, true);
    EXPECT_EQ(gun->GetCurrentMagazine(), 2) << "the owner ignores a peer's magazine";
}

TEST_F(FiringTest, TheFireModeCyclesWrapsAndTravels)
{
    FirearmItem* gun = Take("rifle.gun");
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        human->CycleFireMode();
        seen.push_back(gun->GetCurrentFireMode());
    }
    // Four steps through three modes show the wrap: from 0 the index goes to 1 and 2, back to 0,
    // then to 1 again.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 1}));
    ASSERT_EQ(fireMode.count(), 4u);
    // Message 413 names the mode just switched to, here the second step's 2, and not the one left
    // behind.
    EXPECT_EQ(fireMode.all[1].values, (std::vector<int32_t>{7, 2}));
    // Cycling while automatic fire sounds ends it with the end sound.
    gun->SetFireMode(2);
    Wait(1.0f);
    Press();
    ASSERT_TRUE(sounds.playing);
    human->CycleFireMode();
    ASSERT_FALSE(sounds.atFiring.empty());
    // The end sound belongs to mode 2, the one being left, and not to mode 0, which the cycle
    // wraps to. The sound must therefore be ended before the new mode takes effect.
    EXPECT_EQ(sounds.atFiring.back(), "end2.wav");
    EXPECT_FALSE(sounds.playing);
    // A peer's copy follows 413 and never cycles itself.
    human->SetOwnerPlayer(3);
    human->SetFireModeFromPeer(1);
    EXPECT_EQ(gun->GetCurrentFireMode(), 1);
    human->CycleFireMode();
    EXPECT_EQ(gun->GetCurrentFireMode(), 1);
}

TEST_F(FiringTest, FiringEffectsByWeaponType)
{
    human->floorMaterial = &effects; // a ground that names a spent-case sound
    // Weapon type, case sound at the start, flash, rear blast, stop flag.
    struct Case {
        int type;
        bool caseSound;
        bool flash;
        bool rearBlast;
        int stopFlag;
    };
    // Types 4 and 5 have no muzzle flash and so no flash to stop: their -1 means that no stop call
    // is expected at all. Type 5 alone gives a rear blast.
    const Case cases[] = {{0, true, true, false, 1},  {1, true, true, false, 1},  {2, false, true, false, 1},
                          {3, false, true, false, 1}, {4, false, false, false, -1}, {5, false, false, true, -1},
                          {6, false, true, false, 1}, {7, true, true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string file = "w" + std::to_string(c.type) + ".gun";
        Take(file.c_str());
        // Assigning a new log clears the lists and flags but keeps the object's address, so the
        // installed interface and the soldier's firing sound still point to it.
        sounds = SoundLog();
        effects.flashes.clear();
        effects.effects.clear();
        effects.stopFlags.clear();
        human->StartFiringEffects();
        EXPECT_EQ(sounds.played.size(), c.caseSound ? 1u : 0u);
        ASSERT_EQ(effects.flashes.size(), c.flash ? 1u : 0u);
        if (c.flash) {
            EXPECT_FLOAT_EQ(effects.flashes[0].scale, 1.5f);
            EXPECT_EQ(effects.flashes[0].count, 1u) << "rounds per pull";
            // The flash repeats at the shot interval: 60 s / 600 rounds = 0.1 s.
            EXPECT_FLOAT_EQ(effects.flashes[0].interval, 0.1f);
        }
        ASSERT_EQ(effects.effects.size(), c.rearBlast ? 2u : 0u);
        if (c.rearBlast) {
            EXPECT_EQ(effects.effects[0].first, 23);
            EXPECT_EQ(effects.effects[1].first, 25);
            EXPECT_EQ(effects.effects[1].second, HvVector3(-0.5f, 2.0f, 3.0f)) << "1.5 behind along the rear";
        }
        ASSERT_EQ(sounds.started.size(), 1u);
        EXPECT_EQ(sounds.started[0], "start0.wav");
        EXPECT_FLOAT_EQ(sounds.lastVolume, 0.95f) << "a player's soldier";
        human->StopFiringEffects();
        EXPECT_EQ(effects.stopFlags, c.stopFlag < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.stopFlag});
        // The bolt gun works its bolt and drops the case 0.7 s later.
        EXPECT_EQ(sounds.delayed.size(), c.type == 3 ? 1u : 0u);
        if (c.type == 3) {
            EXPECT_FLOAT_EQ(sounds.delays[0], 0.7f);
            // The whole list is compared, so for a single shot the bolt's wave must be the only
            // one played on the firing sound, with no end0.wav beside it.
            EXPECT_EQ(sounds.atFiring, std::vector<std::string>{"w_m24_rl.wav"});
        }
    }
}

TEST_F(FiringTest, AutomaticFireLoopsEndsWithItsEndSoundAndDropsCases)
{
    human->floorMaterial = &effects;
    FirearmItem* gun = Take("w1.gun");
    gun->SetFireMode(1);
    human->SetAIControlled(1);
    human->StartFiringEffects();
    EXPECT_TRUE(sounds.looping);
    EXPECT_FLOAT_EQ(sounds.lastVolume, 1.0f) << "an AI soldier";
    ASSERT_EQ(effects.flashes.size(), 1u);
    // The automatic mode has 0 rounds per pull, which says nothing about how long it will fire.
    // The flash gets a count too large to run out in use, and StopFiringEffects ends it.
    EXPECT_EQ(effects.flashes[0].count, 1000000u);
    human->StopFiringEffects();
    EXPECT_EQ(sounds.atFiring, std::vector<std::string>{"end1.wav"});
    EXPECT_EQ(sounds.stops, 1);
    EXPECT_EQ(sounds.delayed.size(), 1u) << "the automatic's last case";
    // An empty magazine starts nothing, not even a copy's trigger flag.
    human->SetOwnerPlayer(3);
    gun->SetRounds(0, 0);
    sounds.started.clear();
    human->StartFiringEffects();
    EXPECT_TRUE(sounds.started.empty());
    EXPECT_EQ(human->currentState.triggerHeld, 0);
    // A grenade in hand: the sound and the flash stop all the same.
    GiveGrenade(2);
    human->SelectItem(2);
    effects.stopFlags.clear();
    sounds.stops = 0;
    human->StopFiringEffects();
    EXPECT_EQ(sounds.stops, 1);
    // The stop flag is 0 with a grenade in hand, where a firearm with a flash gives 1.
    EXPECT_EQ(effects.stopFlags, std::vector<int32_t>{0});
}

TEST_F(FiringTest, AutomaticReloadOnTheIdleTrigger)
{
    FirearmItem* gun = Take("rifle.gun");
    gun->SetRounds(0, 0);
    human->TriggerIdle();
    EXPECT_EQ(human->currentState.statusFlags & 0x02, 0) << "option off";
    EXPECT_EQ(human->reloadRequest, 0);
    SoldierFiring::autoReload = true;
    for (int i = 0; i < 2; ++i) {
        // Both fields are cleared on each pass, so the second pass succeeds only if TriggerIdle
        // sets them again and does not remember having asked before.
        human->currentState.statusFlags = 0;
        human->reloadRequest = 0;
        human->TriggerIdle();
        EXPECT_EQ(human->currentState.statusFlags & 0x02, 0x02) << "again on every idle call";
        EXPECT_EQ(human->reloadRequest, 1);
    }
    gun->SetRounds(0, 1);
    human->currentState.statusFlags = 0;
    human->TriggerIdle();
    EXPECT_EQ(human->currentState.statusFlags & 0x02, 0) << "rounds left";
}

TEST_F(FiringTest, WhoMayFire)
{
    Take("rifle.gun", 0);
    GiveGrenade(2, 1);
    GiveItem(0, 3);
    struct Case {
        const char* what;
        float diedAgo; // < 0 alive
        bool stunned;
        bool busy;
        bool owned;
        bool firearm, thrown, handHeld;
    };
    // A dead soldier may still fire shortly after his death: 0.2 s is within that time and 0.5 s
    // is past it. Being stunned or reloading stops the firearm but not the grenade or the
    // hand-held item, and on a peer's copy the local reload state is ignored.
    const Case cases[] = {
        {"alive", -1.0f, false, false, true, true, true, true},
        {"died 0.2 s ago", 0.2f, false, false, true, true, true, true},
        {"died 0.5 s ago", 0.5f, false, false, true, false, false, false},
        {"stunned", -1.0f, true, false, true, false, true, true},
        {"reloading", -1.0f, false, true, true, false, true, true},
        {"reloading on a peer's copy", -1.0f, false, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // FLT_MAX marks a living soldier. Otherwise the time of death is taken back from the
        // present game time, so the case holds whatever the clock shows.
        human->currentState.deathTime = c.diedAgo < 0.0f ? FLT_MAX : clock->gameTime - c.diedAgo;
        human->holdActive = c.stunned ? 1 : 0;
        motion->reloadActive = c.busy ? 1 : 0;
        human->SetOwnerPlayer(c.owned ? HvGameMessage::LocalPlayer() : 3);
        EXPECT_EQ(human->CanFireFirearm(0), c.firearm);
        EXPECT_EQ(human->CanFireCountedWeapon(2), c.thrown);
        EXPECT_EQ(human->CanUseHandHeld(3), c.handHeld);
        EXPECT_FALSE(human->CanFireFirearm(2)) << "a grenade is no firearm";
        EXPECT_FALSE(human->CanFireCountedWeapon(0));
        // Nothing was put in slot 9, and the query must answer false for it.
        EXPECT_FALSE(human->CanFireFirearm(9));
    }
}

TEST_F(FiringTest, TracerRoundsEveryFourthRound)
{
    FirearmItem* gun = Take("rifle.gun");
    std::vector<int32_t> tracers;
    for (int left = 30; left >= 18; --left) {
        gun->SetRounds(0, uint16_t(left));
        if (human->IsTracerRound(0)) tracers.push_back(left);
    }
    // Tracers are counted from the full magazine, by rounds fired and not by rounds left: 30 - 26
    // = 4 and 30 - 22 = 8 are multiples of 4, while 26 and 22 are not.
    EXPECT_EQ(tracers, (std::vector<int32_t>{30, 26, 22, 18}));
    // With 29 left the round is not a tracer by the count, so the next answer can only come from
    // the debug switch.
    gun->SetRounds(0, 29);
    SimHuman::debugMode8086 = true;
    EXPECT_TRUE(human->IsTracerRound(0));
    EXPECT_TRUE(human->IsTracerRound(4)) << "every round, whatever the item";
    // The switch is static and TearDown does not touch it, so it is turned off here. The checks
    // above are expectations, which let the test run on to this line even when they fail.
    SimHuman::debugMode8086 = false;
    Take("w0.gun", 1);
    EXPECT_FALSE(human->IsTracerRound(5));
}

TEST_F(FiringTest, ShotStartsAndWeaponPoints)
{
    Take("w5.gun", 0);
    Take("rifle.gun", 1);
    human->aimPoint = HvVector3(1.0f, 1.0f, 1.0f);
    human->headPoint = HvVector3(2.0f, 2.0f, 2.0f);
    human->currentState.bodyDirection = HvVector3(1.0f, 0.0f, 0.0f);
    HvVector3 p;
    EXPECT_EQ(*human->GetMuzzlePosition(&p, 1), HvVector3(2.0f, 2.0f, 2.0f)) << "a player's camera point";
    // The result is copied because the calls share p as their storage, and a later call would
    // overwrite it.
    const HvVector3 tube = *human->GetMuzzlePosition(&p, 0);
    EXPECT_NEAR(tube.x, 2.0f, 1e-6f);
    // Facing along +x, right is -y. From the camera point (2, 2, 2) the type 5 weapon starts its
    // shot 0.3 to the right and 0.1 down, at (2, 1.7, 1.9).
    EXPECT_NEAR(tube.y, 1.7f, 1e-6f) << "0.3 to the right";
    EXPECT_NEAR(tube.z, 1.9f, 1e-6f);
    human->SetAIControlled(1);
    EXPECT_EQ(*human->GetMuzzlePosition(&p, 1), HvVector3(1.0f, 1.0f, 1.0f)) << "an AI soldier's aim point";
    // An index of -1 means no item, and the answer is still a valid point.
    EXPECT_EQ(*human->GetMuzzlePosition(&p, -1), HvVector3(1.0f, 1.0f, 1.0f));
    // The sample weapon model has no named points: the aim point.
    EXPECT_EQ(*human->GetWeaponEffectPosition(&p, 1), HvVector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(*human->GetBrassEjectionPoint(&p), HvVector3(1.0f, 1.0f, 1.0f));
    // The main table's slots answer the same.
    EXPECT_EQ(*human->GetMuzzleFlashPoint(&p, 1), HvVector3(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(human->CanFireItem(1));
    EXPECT_FALSE(human->CanThrowItem(1));
}

TEST_F(FiringTest, TheWoundAndDeathTestsAndTheHitPosition)
{
    EXPECT_FALSE(human->IsDestroyed());
    EXPECT_FALSE(human->IsWounded());
    human->currentState.woundBits = 0x10000000u;
    EXPECT_TRUE(human->IsWounded());
    Kill();
    EXPECT_TRUE(human->IsDestroyed());
    // A hit code names bone 3 and an offset: the world point is the bone's
    // point moved by the offset in the bone's frame.
    uint32_t code = 3;
    SimHuman::EncodeHitOffset(HvVector3(0.0f, 0.0f, 0.0f), 3, code);
    HvVector3 bone, hit;
    human->GetBoneWorldPosition(bone, 3);
    human->GetHitPosition(&hit, code);
    // The encoded offset is zero, so the hit must land on the bone's own point however the bone is
    // turned. The tolerance leaves room for the offset's encoding and the transform.
    EXPECT_NEAR(hit.x, bone.x, 1e-3f);
    EXPECT_NEAR(hit.y, bone.y, 1e-3f);
    EXPECT_NEAR(hit.z, bone.z, 1e-3f);
    HvVector3 reference;
    human->GetReferencePoint(&reference);
    EXPECT_EQ(reference, bone) << "the reference point is bone 3";
}

TEST_F(FiringTest, TheUseKeyDrivesTheTriggerAndTheFireModeKeyCycles)
{
    FirearmItem* gun = Take("rifle.gun");
    gun->SetFireMode(2);
    Wait(1.0f);
    // The run's input step: use_item pressed, held, let go.
    PrevKeys(0, 0);
    Keys(0, 0x1);
    human->ProcessActionInput();
    EXPECT_EQ(shots.count(), 1u);
    EXPECT_EQ(human->currentState.triggerHeld, 1);
    // A press is the bit set now and clear before. With the previous keys set as well, the same
    // key counts as held, and clearing only the present keys later makes it a release.
    PrevKeys(0, 0x1);
    for (int i = 0; i < 12; ++i) {
        Frame();
        human->ProcessActionInput();
    }
    // The press fires the first round, and the intervals of 6 frames end at frames 6 and 12, which
    // gives 3.
    EXPECT_EQ(shots.count(), 3u) << "600/min over 13 frames";
    Keys(0, 0);
    Frame();
    human->ProcessActionInput();
    EXPECT_EQ(human->currentState.triggerHeld, 0);
    // Bit 2 (the next-selective key) cycles the mode once per press.
    PrevKeys(0, 0);
    Keys(0, 0x4);
    human->ProcessActionInput();
    // The gun was in mode 2, its last, so one press of the key wraps to 0. The second call sees
    // the key as held and must leave the mode alone.
    EXPECT_EQ(gun->GetCurrentFireMode(), 0);
    PrevKeys(0, 0x4);
    human->ProcessActionInput();
    EXPECT_EQ(gun->GetCurrentFireMode(), 0);
}

TEST_F(FiringTest, TheHeadEffectUnlessTheFirstPersonCameraIsOnTheSoldier)
{
    human->currentState.facing = HvVector3(0.0f, 1.0f, 0.0f);
    human->EmitHeadEffect();
    EXPECT_EQ(effects.heads, 1);
    // The log ignores the position and keeps the orientation, which must be the soldier's facing
    // unchanged.
    EXPECT_EQ(effects.headOrientation, HvVector3(0.0f, 1.0f, 0.0f));
}
