// The per-frame update and pose (spine twist, breathing, timers, hand
// overrides, the eye point, the mounted twist, the grip test), the motion
// stream form against a byte fixture, and a soldier on the real motion
// manager.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>

#include "HumanMotionKit.h"
#include "foundation/HvStreamIO.h"
#include "world/HvSimRoom.h"

namespace {

// Checks what the soldier's per-frame pass leaves behind: spine and neck rotations, chest scale,
// eye offset and hand releases, and how the motion state goes through a stream. Most cases swap in
// the scripted manager, set the state by hand, call Update, FinishPose or a single step, and read
// the recorded maps and counters. The stream cases work on a bare HumanMotion with no soldier,
// against a hand-built 174-byte record whose field offsets the refusal cases reuse. The last case
// drops the script and runs walking, saving, loading and dying on the soldier's own manager.
constexpr float kFrame = 1.0f / 60.0f;

// The stream record by its own list: (width, value) in the order of the form.
struct Bytes {
    // Grows by exactly sizeof(T) per call, in the machine's byte order and without padding, so the
    // C++ type of each argument fixes the field's width. That is why the integers are cast
    // explicitly and the floats carry an f: a plain 0.5 would add eight bytes and shift all later
    // fields.
    std::string data;
    template <class T>
    Bytes& operator()(T v)
    {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        data.append(b, sizeof(T));
        return *this;
    }
};

std::string Fixture()
{
    // The lines add 12, 16, 6 + 15, 19, 32, 12, 13, 16, 16 and 17 bytes, 174 in all. The refusal
    // test patches fields by offset, for example speedClass at 29 and drawMotion at 68, so a field
    // added or resized here moves the offsets there too. Most checked fields hold values unlike a
    // fresh object's, so a field that is not read shows up.
    Bytes b;
    b(int32_t(1))(uint8_t(1))(uint8_t(0))(int32_t(1))(uint8_t(1))(uint8_t(1)); // posture .. upperBodyBlocked
    b(0.75f)(0.25f)(1.5f)(0.1666f)(uint8_t(0))(int32_t(2))(uint8_t(0));        // throw clocks, hold, speed, frozen
    b(uint8_t(0))(uint8_t(1))(int32_t(120))(0.5f)(2.0f)(uint8_t(1));           // reload, fullBodyBusy
    b(-0.5f)(0.125f)(0.25f)(uint8_t(0))(uint8_t(0))(uint8_t(0))(int32_t(-1));  // aim, switch, spareInt
    b(int32_t(338))(int32_t(337))(int32_t(50))(int32_t(50))(0.0f)(0.0f)(0.8333f)(0.8333f);
    b(uint8_t(0))(uint8_t(0))(0.0f)(0.0f)(uint8_t(0))(uint8_t(0));             // binoculars, use A
    b(uint8_t(0))(0.0f)(0.0f)(uint8_t(0))(uint8_t(0))(uint8_t(0))(uint8_t(1)); // use B, spareByte, alt
    b(uint8_t(1))(0.5f)(uint8_t(0))(0.0f)(uint8_t(0))(int32_t(7))(uint8_t(0)); // fire hold .. specialWalk
    b(int32_t(2))(uint8_t(0))(uint8_t(1))(7.0f)(uint8_t(0))(uint8_t(1))(4.5f); // door action
    b(uint8_t(0))(int32_t(2))(1.5f)(0.75f)(int32_t(9));                        // peeking, climb, view kind
    return b.data;
}

} // namespace

TEST_F(HumanMotionTest, UpdateTwistsTheSpineAndClampsTheAim)
{
    UseScript();
    GiveGun(1);
    Hold(0);
    motion->aimYaw = 4.0f;
    motion->aimPitch = 1.0f;
    motion->Update();
    // A yaw of 4.0 lies beyond half a turn, so one full turn is taken off and about -2.283
    // remains. The second Update below must leave that value alone, as it is already in range.
    EXPECT_FLOAT_EQ(motion->aimYaw, 4.0f - 6.2831855f);
    EXPECT_FLOAT_EQ(motion->aimPitch, 0.6981f);
    EXPECT_FLOAT_EQ(motion->appliedPitch, 0.6981f);
    ASSERT_TRUE(script.rotations.count("SpineMid"));
    motion->Update();
    EXPECT_FLOAT_EQ(motion->aimYaw, 4.0f - 6.2831855f); // stays
    // Prone and peeking: neither pitch nor turn.
    script.rotations.clear();
    motion->posture = 2;
    motion->peeking = 1;
    // aimPitch still holds the clamped 0.6981 here, so a zero appliedPitch afterwards comes from
    // the prone peek and not from a level aim. The field is cleared first because the earlier
    // Updates left 0.6981 in it.
    motion->appliedPitch = 0.0f;
    motion->TwistSpineToAim();
    EXPECT_EQ(motion->appliedPitch, 0.0f);
    EXPECT_FALSE(script.rotations.count("SpineMid"));
    EXPECT_NEAR(script.rotations["SpineLow"].w, 1.0f, 1e-6f);
    EXPECT_NEAR(script.rotations["SpineTop"].w, 1.0f, 1e-6f);
}

TEST_F(HumanMotionTest, BreathingScalesTheChestAndAsksForTheBreathOnlyInACold)
{
    UseScript();
    HvSimRoom room;
    human->room = &room;
    // With the phase at zero the expected swing depends on the clock alone: 0.025 * cos(3t). At t
    // = 0 the chest is scaled by 1.025 in x and 1.02 in y. At 0.5 the cosine is only about 0.07
    // and no breath is asked for; 2.0943952 is a third of a full turn, so 3t is back at the peak
    // and the request returns.
    motion->breathPhase = 0.0f;
    struct Case {
        float gameTime;
        uint8_t cold;
        uint32_t requests;
    } cases[] = {{0.0f, 1, 1}, {0.0f, 0, 0}, {0.5f, 1, 0}, {2.0943952f, 1, 1}};
    for (const Case& c : cases) {
        clock->gameTime = c.gameTime;
        room.breathEffect = c.cold;
        // The request field counts up, so it is cleared per case to read what a single Update
        // adds.
        human->breathRequests = 0;
        motion->Update();
        const float s = 0.025f * std::cos(c.gameTime * 3.0f);
        EXPECT_NEAR(script.scales["SpineTop"].x, 1.0f + s, 1e-5f) << c.gameTime;
        EXPECT_NEAR(script.scales["SpineTop"].y, 1.0f + 0.8f * s, 1e-5f);
        EXPECT_EQ(human->breathRequests, c.requests) << c.gameTime << " cold " << int(c.cold);
    }
    // The room is a local and is gone when the body ends, while the soldier lives on until
    // TearDown, so the pointer has to be dropped here.
    human->room = nullptr;
}

TEST_F(HumanMotionTest, MountedModePausesTheBodyAndTwistsForTheGun)
{
    UseScript();
    motion->mountedMode = 1;
    motion->aimPitch = 0.8f;
    motion->Update();
    EXPECT_EQ(script.rates[""], 0.0f);
    // The mounted limit is 0.61 instead of the 0.6981 used on foot, and only half of the clamped
    // pitch is applied: 0.61 / 2 = 0.305.
    EXPECT_FLOAT_EQ(motion->aimPitch, 0.61f);
    EXPECT_FLOAT_EQ(motion->appliedPitch, 0.305f);
    ASSERT_TRUE(script.rotations.count("Neck"));
    motion->mountedMode = 0;
    motion->Update();
    // -1 is what the scripted manager records for ResetFrameTime, so it can't be confused with a
    // frame time that was set.
    EXPECT_EQ(script.rates[""], -1.0f); // back to the normal rate
}

TEST_F(HumanMotionTest, FinishPoseAppliesControllersOrReleasesTheHands)
{
    UseScript();
    GiveGun(1);
    Hold(0);
    motion->currentMotion = Record(2);
    motion->FinishPose(); // a rifle held upright: the grip test passes
    EXPECT_EQ(script.aims, 1);
    EXPECT_TRUE(script.released.empty());
    // A zero frame time takes the other branch: no aim is applied and both hands are let go, right
    // before left, since the vector comparison includes the order. The pose is still computed and
    // skinned, hence two writes.
    clock->frameTime = 0.0f;
    motion->FinishPose();
    EXPECT_EQ(script.aims, 1);
    EXPECT_EQ(script.released, (std::vector<std::string>{"RHand", "LHand"}));
    EXPECT_EQ(script.writes, 2);
    motion->frozen = 1;
    motion->FinishPose();
    // The count stays at two because a frozen body skips ComputePose in the third call.
    EXPECT_EQ(script.poses, 2);
}

TEST_F(HumanMotionTest, GripTestByWeaponAndState)
{
    UseScript();
    // Columns are gun type, posture, movement keys, wound bits and the expected answer. The rows
    // with wound bits 19 and 15 differ from the passing crouched walk only in the wound, so they
    // show that a wound alone can refuse the grip.
    struct Case {
        int gun;
        int32_t posture;
        uint16_t keys;
        uint32_t wounds;
        bool grips;
    } cases[] = {
        {1, 0, 0, 0, true},          {0, 0, 0, 0, false},         {5, 0, 0, 0, false},
        {2, 2, 0, 0, false},         {1, 1, 0, 0, true},          {1, 1, 0x1, 0, true},
        {1, 1, 0x1, 1u << 19, false}, {1, 1, 0x1, 1u << 15, false}, {1, 3, 0, 0, true},
    };
    for (const Case& c : cases) {
        // GiveGun fills slot 0 on each pass, so the previous case's weapon is removed first.
        human->inventory.Clear();
        GiveGun(c.gun);
        Hold(0);
        motion->posture = c.posture;
        Keys(c.keys);
        human->currentState.woundBits = c.wounds;
        EXPECT_EQ(motion->CanGripWeapon(), c.grips) << "gun " << c.gun << " posture " << c.posture;
    }
    // This is the first row's passing state again, with the last row's rifle, keys and wounds
    // unchanged, so the refusal can come only from the reload.
    motion->posture = 0;
    motion->reloadActive = 1;
    EXPECT_FALSE(motion->CanGripWeapon());
}

TEST_F(HumanMotionTest, EyePointByMotionFlagsAndTheLoweringEye)
{
    UseScript();
    struct Case {
        int32_t motion; // 0: none
        HvVector3 eye;
    } cases[] = {{0, {0, 0, 0.1f}},         {76, {0, 0, 0.1f}},  {2, {0, 0, 1.5f}}, {156, {0, 0, 1.0f}},
                 {177, {0.53337f, 0, 0.307f}}, {51, {0, 0, 1.0f}}};
    for (const Case& c : cases) {
        motion->currentMotion = c.motion ? Record(c.motion) : nullptr;
        motion->UpdateEyePoint();
        EXPECT_NEAR(motion->eyeOffset.x, c.eye.x, 1e-6f) << M(c.motion);
        EXPECT_NEAR(motion->eyeOffset.z, c.eye.z, 1e-6f) << M(c.motion);
    }
    // Crouching while walking plays no transition motion: the eye drops
    // from 1.5 to 1.0 over 0.5 s and stops there.
    Keys(0x1);
    script.Clear();
    motion->StartCrouch();
    for (const auto& call : script.calls) EXPECT_NE(call.motion, M(205));
    EXPECT_TRUE(motion->eyeLowering);
    motion->currentMotion = Record(159);
    int frames = 0;
    // Half a unit in 0.5 s is about 30 calls at 1/60 s. The cap of 100 ends the loop if the eye
    // never settles, and the exact comparison with 1.0 below means the last step must land on the
    // target, not just near it.
    while (motion->eyeLowering && frames < 100) {
        motion->UpdateEyePoint();
        ++frames;
    }
    EXPECT_NEAR(float(frames) * kFrame, 0.5f, 2 * kFrame);
    EXPECT_EQ(motion->eyeOffset.z, 1.0f);
}

TEST_F(HumanMotionTest, StreamFormReadsTheByteFixtureAndWritesItBack)
{
    // Without a soldier the stream holds just the fixed record. A loaded soldier writes more than
    // these 174 bytes, because the manager's state is added.
    HumanMotion bare(nullptr);
    const std::string bytes = Fixture();
    ASSERT_EQ(bytes.size(), 174u);
    std::istringstream in(bytes);
    ASSERT_TRUE(bare.Read(in));
    EXPECT_EQ(bare.posture, 1);
    EXPECT_EQ(bare.longThrow, 1);
    EXPECT_FLOAT_EQ(bare.throwReleaseTime, 0.75f);
    EXPECT_EQ(bare.speedClass, 2);
    EXPECT_EQ(bare.reloadFrames, 120);
    EXPECT_FLOAT_EQ(bare.aimYaw, -0.5f);
    EXPECT_EQ(bare.drawMotion, 338);
    EXPECT_EQ(bare.holsterMotion, 337);
    EXPECT_EQ(bare.altMotionSet, 1);
    EXPECT_EQ(bare.itemViewId, 7);
    EXPECT_EQ(bare.actionPhase, 2);
    EXPECT_FLOAT_EQ(bare.actionAStart, 4.5f);
    EXPECT_EQ(bare.climbKind, 2);
    EXPECT_FLOAT_EQ(bare.climbTime, 0.75f);
    EXPECT_EQ(bare.actionAViewKind, 9);
    std::ostringstream out;
    bare.Write(out);
    EXPECT_EQ(out.str(), bytes);
}

TEST_F(HumanMotionTest, StreamFormRefusesABadValueWhole)
{
    const std::string good = Fixture();
    // Each row overwrites one field of a good record with little-endian bytes: 6B 02 00 00 is 619,
    // 00 00 C0 7F is a NaN. The strings are given explicit lengths because they contain zero
    // bytes, where a plain literal would be cut short.
    struct Case {
        size_t offset;
        std::string bytes;
        const char* what;
    } cases[] = {
        {0, std::string("\x04\0\0\0", 4), "posture 4"},
        {4, std::string("\x02", 1), "postureChanging 2"},
        {6, std::string("\x02\0\0\0", 4), "longThrow 2"},
        {12, std::string("\0\0\xC0\x7F", 4), "throwReleaseTime NaN"},
        {29, std::string("\0\0\0\0", 4), "speedClass 0"},
        {68, std::string("\x6B\x02\0\0", 4), "drawMotion 619"},
        {96, std::string("\0\0\x80\x7F", 4), "holsterDuration infinite"},
        {136, std::string("\xFE\xFF\xFF\xFF", 4), "itemViewId -2"},
        {141, std::string("\x04\0\0\0", 4), "actionPhase 4"},
        {152, std::string("\x02", 1), "actionAUnlock 2"},
        {158, std::string("\x03\0\0\0", 4), "climbKind 3"},
        {170, std::string("\x0C\0\0\0", 4), "actionAViewKind 12"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        bad.replace(c.offset, c.bytes.size(), c.bytes);
        HumanMotion m(nullptr);
        // These values differ from the fixture's 1 and -0.5, so a field stored before the refusal
        // would show. The row at offset 170 spoils the very last field, which means nothing may be
        // stored until the whole record has been checked.
        m.posture = 3;
        m.aimYaw = 9.0f;
        std::istringstream in(bad);
        EXPECT_FALSE(m.Read(in)) << c.what;
        EXPECT_EQ(m.posture, 3) << c.what;
        EXPECT_EQ(m.aimYaw, 9.0f) << c.what;
    }
    // Tries each proper prefix, from 0 to 173 bytes; the object must keep its starting posture 0
    // and speed class 1, where the fixture has 1 and 2.
    for (size_t n = 0; n < good.size(); ++n) {
        HumanMotion m(nullptr);
        std::istringstream in(good.substr(0, n));
        EXPECT_FALSE(m.Read(in)) << n << " bytes";
        EXPECT_EQ(m.posture, 0);
        EXPECT_EQ(m.speedClass, 1);
    }
}

// A soldier on the sample character with the real manager: walking plays
// the walk and moves, a written soldier reads back into another, a damaged
// manager state changes nothing, and a death freezes the body.
TEST_F(HumanMotionTest, SoldierOnTheRealManager)
{
    GiveGun(1);
    Hold(0);
    Keys(0x1);
    for (int i = 0; i < 10; ++i) {
        motion->Update();
        motion->FinishPose();
    }
    ASSERT_NE(motion->currentMotion, nullptr);
    EXPECT_EQ(motion->currentMotion, Record(4));
    EXPECT_NEAR(motion->eyeOffset.z, 1.5f, 1e-6f);

    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    motion->Write(stream);
    const std::string written = stream.str();
    EXPECT_GT(written.size(), 174u);
    SimHuman other(HvString("o"));
    ASSERT_TRUE(other.Load(HvFileName("canon.atr"), false));
    std::istringstream back(written);
    ASSERT_TRUE(other.motion->Read(back));
    // Writing the second soldier out again compares the whole state, the manager's part included,
    // without naming its fields.
    std::ostringstream again;
    other.motion->Write(again);
    EXPECT_EQ(again.str(), written);

    // The manager's part damaged: nothing of the record or the manager lands.
    SimHuman third(HvString("p"));
    ASSERT_TRUE(third.Load(HvFileName("canon.atr"), false));
    std::ostringstream before;
    third.motion->Write(before);
    // Cutting three bytes off the end leaves the 174-byte record intact and breaks only what
    // follows it, so Read must hold the record back until the manager's state has been read too.
    std::istringstream cut(written.substr(0, written.size() - 3));
    EXPECT_FALSE(third.motion->Read(cut));
    std::ostringstream after;
    third.motion->Write(after);
    EXPECT_EQ(after.str(), before.str());

    // Death on the real manager: the death motion plays to two frames
    // before its end, then the body freezes.
    Keys(0);
    Kill();
    motion->deathMotion = 522;
    int frames = 0;
    while (!motion->frozen && frames < 200) {
        motion->Update();

        motion->FinishPose();
        ++frames;
    }
    EXPECT_TRUE(motion->frozen);
    // The motion has 30 frames and advances one per update, so the freeze is due at about frame
    // 28.
    EXPECT_NEAR(float(frames), 28.0f, 2.0f);
}
