/*
 * Pins down how the SimHumanState record behaves when it is sent as message 327, saved to a
 * stream, compared with a newer state, advanced in time and reset. The fixture supplies a filled
 * record and the same record as hand-written wire bytes, so encoding and decoding are each checked
 * against fixed bytes and not only against one another. Most cases start from a default record,
 * whose position is 1000 on each axis, and read that value afterwards as proof that nothing was
 * stored. Time comes from the fixture's clock or from the message's time stamp, so a test sets it
 * before the call that depends on it. Messages are reference counted, and each test releases the
 * ones it creates.
 */
#include "sim/SimHumanState.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "LogCapture.h"
#include "StateRecordTestKit.h"
#include "foundation/HvMath.h"

namespace {

// About 1.4908 rad, just short of straight up or down. A pitch of 2.0 comes out as exactly this
// value and -2.0 as its negative.
constexpr float kPitchLimit = kHvHalfPi - 0.08f;

class SimHumanStateTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a clock time set in one test does not
    // reach the next.
    SimTestEnv env;

    // A record with a value in every field the message carries.
    static void Fill(SimHumanState& s)
    {
        s.position = HvVector3{1.0f, 2.0f, 3.0f};
        s.velocity = HvVector3{0.5f, -0.25f, 0.0f};
        s.yaw = 1.0f;
        s.pitch = -0.5f;
        // Both bytes are non-zero, so a transfer that kept only eight bits or swapped the bytes
        // would not compare equal.
        s.actionFlags = 0x0105;
        s.statusFlags = 3;
        s.itemIndex = 2;
        s.targetFieldOfView = 0.75f;
        s.motionIndex = 42;
        s.modeB = 1;
        s.modeA = 2;
        s.modeC = 5;
        s.flagD = 1;
    }

    // Message 327 of Fill's record for object 77 at 2.5 s, byte by byte.
    static WireBytes FilledMessage(uint8_t count = 12)
    {
        // The first argument of each P goes with the value's type: 12 for a float, 7 for a
        // uint16_t, 5 for a uint8_t. The default count of 12 is the object id at index 0 plus the
        // eleven parameters of the record, so position is parameter 2, yaw 4, actionFlags 6 and
        // the packed byte 11.
        WireBytes w;
        w.Head(327, 2, 128, count)
            .P(10, int32_t(77))
            .P(1, uint8_t(0))
            .P3(1.0f, 2.0f, 3.0f)
            .P3(0.5f, -0.25f, 0.0f)
            .P(12, 1.0f)
            .P(12, -0.5f)
            .P(7, uint16_t(0x0105))
            .P(5, uint8_t(3))
            .P(4, int8_t(2))
            .P(12, 0.75f)
            .P(7, uint16_t(42))
            .P(5, uint8_t(0xD9)); // modeB 1, modeA 2 << 2, modeC 5 << 4, flagD bit 7
        return w;
    }
};

TEST_F(SimHumanStateTest, EncodeWritesTheElevenParametersAfterTheObjectId)
{
    SimHumanState s;
    Fill(s);
    // The mark works the opposite way to what its name suggests: 0 requests a full send and goes
    // out as 0 in parameter 1, while 1 stands for an ordinary update.
    s.SetFullSendMark(0);
    HvGameMessage* m = EncodeFrame(s, 77, 2.5f);
    EXPECT_EQ(m->GetId(), 327);
    EXPECT_EQ(MessageBytes(*m), FilledMessage().bytes);
    m->Release();
    // An ordinary update says so in parameter 1.
    s.SetFullSendMark(1);
    m = EncodeFrame(s, 77, 2.5f);
    EXPECT_TRUE(m->GetParam(1)->AsBool());
    m->Release();
}

TEST_F(SimHumanStateTest, DecodeTakesANewerMessageAndKeepsWhatItDoesNotCarry)
{
    HvGameMessage* m = ReadMessage(FilledMessage().bytes);
    ASSERT_NE(m, nullptr);
    SimHumanState s;
    // Older than the message's 2.5 s, which is what lets Decode accept it. The three values set
    // after it are not in the message and must survive.
    s.timeStamp = 1.0f;
    s.heading = 0.7f;
    s.advanceTime = 9.0f;
    s.woundBits = 0x11;
    s.Decode(m);
    EXPECT_EQ(s.timeStamp, 2.5f);
    EXPECT_EQ(s.position, (HvVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(s.velocity, (HvVector3{0.5f, -0.25f, 0.0f}));
    EXPECT_EQ(s.yaw, 1.0f);
    EXPECT_EQ(s.pitch, -0.5f);
    EXPECT_EQ(s.actionFlags, 0x0105);
    EXPECT_EQ(s.statusFlags, 3);
    EXPECT_EQ(s.itemIndex, 2);
    EXPECT_EQ(s.targetFieldOfView, 0.75f);
    EXPECT_EQ(s.motionIndex, 42);
    EXPECT_EQ(s.modeB, 1u);
    EXPECT_EQ(s.modeA, 2u);
    EXPECT_EQ(s.modeC, 5u);
    EXPECT_EQ(s.flagD, 1);
    // The facing vector is not sent; Decode derives it from the new angles. Its z is minus the
    // sine of the pitch, so the pitch of -0.5 points upwards with z = sin(0.5).
    EXPECT_NEAR(s.facing.x, std::cos(1.0f) * std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(s.facing.z, std::sin(0.5f), 1e-6f);
    EXPECT_EQ(s.heading, 0.7f);
    // Still the default, although heading was set to 0.7: Decode does not recompute the body
    // direction, unlike Read, which takes a heading from the stream.
    EXPECT_EQ(s.bodyDirection, (HvVector3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.advanceTime, 9.0f);
    EXPECT_EQ(s.woundBits, 0x11u);

    // The same message again (equal time stamp) is ignored.
    s.position = HvVector3{};
    s.Decode(m);
    EXPECT_EQ(s.position, HvVector3{});
    m->Release();
}

TEST_F(SimHumanStateTest, DecodeWrapsTheYawAndClampsThePitch)
{
    // Yaw is brought into the range from 0 up to but not including two pi, while pitch is cut off
    // at the limit. So -0.1 becomes about 6.183 and 7.0 becomes about 0.717.
    struct Case {
        float yaw, pitch, wantYaw, wantPitch;
    } cases[] = {
        {-0.1f, 2.0f, kHvTwoPi - 0.1f, kPitchLimit},
        {7.0f, -2.0f, 7.0f - kHvTwoPi, -kPitchLimit},
        {1.0e30f, 0.0f, std::fmod(1.0e30f, kHvTwoPi), 0.0f}, // never loops, stays finite
    };
    for (const Case& c : cases) {
        SimHumanState from;
        from.yaw = c.yaw;
        from.pitch = c.pitch;
        HvGameMessage* m = EncodeFrame(from, 1, 5.0f);
        SimHumanState s;
        s.Decode(m);
        m->Release();
        EXPECT_NEAR(s.yaw, c.wantYaw, 1e-5f) << c.yaw;
        EXPECT_GE(s.yaw, 0.0f);
        EXPECT_LT(s.yaw, kHvTwoPi);
        // Exact comparison works here because clamping yields the limit itself, whereas the
        // wrapped yaw goes through arithmetic and needs a tolerance.
        EXPECT_EQ(s.pitch, c.wantPitch) << c.pitch;
    }
}

TEST_F(SimHumanStateTest, ADamagedMessageIsDroppedWholeWithALogLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A null damage function selects the truncated message, which is cut from the wire bytes
    // instead of being altered after encoding.
    struct Case {
        const char* what;
        std::function<void(HvGameMessage&)> damage;
        const char* log;
    } cases[] = {
        {"NaN yaw", [&](HvGameMessage& m) { static_cast<HvFloat*>(m.GetParam(4))->value = nan; },
         "SimHumanState: state message 327 dropped: parameter 4 not a finite HvFloat"},
        {"infinite position",
         [&](HvGameMessage& m) { static_cast<HvFloat3*>(m.GetParam(2))->value[2] = inf; },
         "SimHumanState: state message 327 dropped: parameter 2 not a finite HvFloat3"},
        {"a short message", nullptr, "SimHumanState: state message 327 dropped: parameter 11 missing"},
    };
    for (const Case& c : cases) {
        SimHumanState from;
        Fill(from);
        HvGameMessage* m = nullptr;
        if (c.damage) {
            m = EncodeFrame(from, 1, 5.0f);
            c.damage(*m);
        } else {
            // The count says 11 and the last three bytes, which hold the packed byte's parameter,
            // are cut off. The message therefore still parses, and it is Decode that finds index
            // 11 missing.
            m = ReadMessage(FilledMessage(11).bytes.substr(0, FilledMessage().bytes.size() - 3));
            ASSERT_NE(m, nullptr);
        }
        LogCapture log;
        SimHumanState s;
        s.Decode(m);
        m->Release();
        EXPECT_EQ(s.timeStamp, 0.0f) << c.what;
        // Checks must all come before the first store. With a NaN yaw in parameter 4 the position
        // in parameter 2 is good, yet it must not reach the record.
        EXPECT_EQ(s.position, (HvVector3{1000.0f, 1000.0f, 1000.0f})) << c.what;
        EXPECT_EQ(s.actionFlags, 0) << c.what;
        EXPECT_NE(log.Text().find(c.log), std::string::npos) << c.what << ": " << log.Text();
    }
    // A parameter of another type than the sender's is refused, not read as 0.
    SimHumanState from;
    Fill(from);
    // This message only collects the parameters. Encode appends the record's eleven after the
    // object id, and the loop below moves them into a message with the real id.
    HvGameMessage* m = HvGameMessage::Create(0);
    m->SetTimeStamp(5.0f);
    m->AddParam(HvLong::Create(1));
    from.Encode(m);
    HvGameMessage* swapped = HvGameMessage::Create(327);
    swapped->SetTimeStamp(5.0f);
    for (int i = 0; i < m->GetParamCount(); ++i) {
        HvObject* p = m->GetParam(i);
        if (i == 6) {
            // The value 7 would fit a uint16_t, so the refusal can only come from the parameter's
            // type.
            swapped->AddParam(HvInt::Create(7));
        } else {
            // AddParam takes over a reference, as with the freshly created HvInt above. The shared
            // parameter needs one more, because both messages release theirs.
            p->AddRef();
            swapped->AddParam(p);
        }
    }
    m->Release();
    LogCapture log;
    SimHumanState s;
    s.Decode(swapped);
    swapped->Release();
    EXPECT_EQ(s.position, (HvVector3{1000.0f, 1000.0f, 1000.0f}));
    EXPECT_NE(log.Text().find("parameter 6 not an HvUShort"), std::string::npos) << log.Text();
}

// The stream form has no type numbers or count, so order and width alone give each byte its
// meaning. Adding, removing or resizing an item shifts everything after it and changes
// kStreamBytes, which is 84 for this layout.
TEST_F(SimHumanStateTest, TheStreamFormIsTheTwentyThreeItemsInOrder)
{
    WireBytes w;
    w.Le(4.0f)                       // advanceTime
        .F3(1.0f, 2.0f, 3.0f)        // position
        .F3(0.5f, 0.0f, -1.0f)       // velocity
        .Le(1.5f)                    // heading
        .Le(-0.1f)                   // yaw: wrapped when read
        .Le(2.0f)                    // pitch: clamped when read
        .Le(0.6f)                    // targetFieldOfView
        .Le(0.7f)                    // fieldOfView
        .Le(uint16_t(0x0203))        // actionFlags
        .Le(uint8_t(4))              // statusFlags
        .Le(int8_t(-1))              // itemIndex
        .Le(uint32_t(0x30000005))    // woundBits
        .Le(8.0f)                    // deathTime
        .Le(uint8_t(1))              // stateFlag
        .Le(9.0f)                    // triggerTime
        .Le(uint16_t(12))            // shotCounter
        .Le(10.0f)                   // lastShotTime
        .Le(uint8_t(1))              // triggerHeld
        .Le(uint8_t(1))              // flagE
        .Le(uint16_t(33))            // motionIndex
        .Le(uint32_t(0xFF))          // modeC, replaced by the packed byte's bits
        .Le(uint8_t(0x3E))           // packed: modeB 2, modeA 3, modeC 3, flagD 0
        .Le(11.0f);                  // lastThrottledSend
    ASSERT_EQ(w.bytes.size(), SimHumanState::kStreamBytes);
    std::istringstream in(w.bytes);
    SimHumanState s;
    // Neither field is in the stream, so both get values that differ from a reset record to show
    // that Read leaves them alone.
    s.turnRates = HvVector3{0.0f, 0.1f, 0.2f};
    s.alive = 0;
    s.Read(in);
    ASSERT_TRUE(in);
    EXPECT_EQ(s.advanceTime, 4.0f);
    EXPECT_EQ(s.position, (HvVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(s.velocity, (HvVector3{0.5f, 0.0f, -1.0f}));
    EXPECT_EQ(s.heading, 1.5f);
    EXPECT_FLOAT_EQ(s.yaw, kHvTwoPi - 0.1f);
    EXPECT_EQ(s.pitch, kPitchLimit);
    EXPECT_EQ(s.targetFieldOfView, 0.6f);
    EXPECT_EQ(s.fieldOfView, 0.7f);
    EXPECT_EQ(s.actionFlags, 0x0203);
    EXPECT_EQ(s.statusFlags, 4);
    EXPECT_EQ(s.itemIndex, -1);
    EXPECT_EQ(s.woundBits, 0x30000005u);
    EXPECT_EQ(s.deathTime, 8.0f);
    EXPECT_EQ(s.stateFlag, 1);
    EXPECT_EQ(s.triggerTime, 9.0f);
    EXPECT_EQ(s.shotCounter, 12);
    EXPECT_EQ(s.lastShotTime, 10.0f);
    EXPECT_EQ(s.triggerHeld, 1);
    EXPECT_EQ(s.flagE, 1);
    EXPECT_EQ(s.motionIndex, 33);
    // The 32-bit item held 0xFF, but the packed byte comes later and wins: 0x3E is 0 011 11 10 in
    // binary, giving flagD 0, modeC 3, modeA 3 and modeB 2.
    EXPECT_EQ(s.modeC, 3u);
    EXPECT_EQ(s.modeB, 2u);
    EXPECT_EQ(s.modeA, 3u);
    EXPECT_EQ(s.flagD, 0);
    EXPECT_EQ(s.lastThrottledSend, 11.0f);
    // Read rebuilds both direction vectors, the body direction from heading and the facing from
    // the mended yaw and pitch.
    EXPECT_NEAR(s.bodyDirection.x, std::cos(1.5f), 1e-6f);
    EXPECT_NEAR(s.facing.z, -std::sin(kPitchLimit), 1e-6f);
    // Not in the stream.
    EXPECT_EQ(s.turnRates, (HvVector3{0.0f, 0.1f, 0.2f}));
    EXPECT_EQ(s.alive, 0);

    // Written back, the bytes come out as read but for the mended angles and modeC.
    SimHumanState t;
    std::istringstream again(StreamBytes(s));
    t.Read(again);
    // Compared with the bytes of s and not with w, since the first read already changed yaw, pitch
    // and modeC. A second pass must change nothing more.
    EXPECT_EQ(StreamBytes(t), StreamBytes(s));

    // A short stream changes nothing.
    std::istringstream shortIn(w.bytes.substr(0, 83));
    SimHumanState u;
    u.Read(shortIn);
    EXPECT_TRUE(shortIn.fail());
    EXPECT_EQ(u.advanceTime, -1.0f);
    EXPECT_EQ(u.position, (HvVector3{1000.0f, 1000.0f, 1000.0f}));
}

// UpdateFrom is called on the record last sent and given the current one. It reports whether a
// send is due and, if so, takes over the current values. Position, flags, item and field of view
// count at once; velocity and yaw count only when enough time has passed since lastThrottledSend,
// and only they move that time forward. The limits are strict: a move of 2.0 gives a squared
// distance of 4.0 and is not enough, while 2.01 gives about 4.04 and is.
TEST_F(SimHumanStateTest, DiffersFromFollowsTheThresholdsAndTheThrottle)
{
    struct Case {
        const char* what;
        float now;
        std::function<void(SimHumanState& sent, SimHumanState& now)> change;
        bool differs;
        bool velocityTaken, yawTaken;
        float lastThrottledSend;
    } cases[] = {
        {"nothing", 1.0f, [](SimHumanState&, SimHumanState&) {}, false, false, false, 0.0f},
        {"forced, nothing changed", 1.0f, [](SimHumanState& s, SimHumanState&) { s.SetFullSendMark(0); }, true,
         false, false, 0.0f},
        {"moved 2.0 (4.0 squared)", 1.0f, [](SimHumanState&, SimHumanState& c) { c.position.x += 2.0f; }, false,
         false, false, 0.0f},
        {"moved 2.01", 1.0f, [](SimHumanState&, SimHumanState& c) { c.position.x += 2.01f; }, true, false, false,
         0.0f},
        {"velocity and yaw, 0.5 s after the last", 0.5f,
         [](SimHumanState&, SimHumanState& c) {
             c.velocity.x = 1.0f;
             c.yaw = 1.0f;
         },
         true, true, true, 0.5f},
        {"yaw alone 0.2 s after the last", 0.2f, [](SimHumanState&, SimHumanState& c) { c.yaw = 1.0f; }, false,
         false, false, 0.0f},
        {"yaw of exactly pi/36 is not beyond it", 1.0f,
         [](SimHumanState&, SimHumanState& c) { c.yaw = SimHumanState::kAngleThreshold; }, false, false, false,
         0.0f},
        {"action flags", 0.1f, [](SimHumanState&, SimHumanState& c) { c.actionFlags = 1; }, true, false, false,
         0.0f},
        {"item", 0.1f, [](SimHumanState&, SimHumanState& c) { c.itemIndex = 0; }, true, false, false, 0.0f},
        {"field of view by 0.0002", 0.1f,
         [](SimHumanState&, SimHumanState& c) { c.targetFieldOfView += 0.0002f; }, true, false, false, 0.0f},
        {"flagD", 0.1f, [](SimHumanState&, SimHumanState& c) { c.flagD = 1; }, true, false, false, 0.0f},
        {"NaN velocity passes no test", 1.0f,
         [](SimHumanState&, SimHumanState& c) { c.velocity.x = std::numeric_limits<float>::quiet_NaN(); }, false,
         false, false, 0.0f},
    };
    for (const Case& c : cases) {
        // Must precede UpdateFrom, which measures the throttle against this clock. With
        // lastThrottledSend starting at 0, the value is also the time since the last throttled
        // send.
        env.clock->gameTime = c.now;
        SimHumanState sent, current;
        c.change(sent, current);
        const bool differs = sent.UpdateFrom(current);
        EXPECT_EQ(differs, c.differs) << c.what;
        EXPECT_EQ(sent.lastThrottledSend, c.lastThrottledSend) << c.what;
        // The time stamp follows the clock even when nothing is to be sent.
        EXPECT_EQ(sent.timeStamp, c.now) << c.what;
        if (c.differs) {
            EXPECT_EQ(sent.position, current.position) << c.what;
            EXPECT_EQ(sent.actionFlags, current.actionFlags) << c.what;
            EXPECT_EQ(sent.itemIndex, current.itemIndex) << c.what;
            EXPECT_EQ(sent.yaw, current.yaw) << c.what; // taken whenever the record differs
        } else {
            // An unsent change leaves the old values in place, so small moves add up against the
            // last sent position instead of being lost one by one.
            EXPECT_EQ(sent.position, (HvVector3{1000.0f, 1000.0f, 1000.0f})) << c.what;
            EXPECT_EQ(sent.yaw, 0.0f) << c.what;
        }
    }
}

TEST_F(SimHumanStateTest, WoundsDeathAndAngles)
{
    SimHumanState s;
    // The top four bits count wounds and stop at 15; the low 28 bits mark zones. Twenty wounds in
    // zones 0 to 19 set the low twenty bits, and the count must not overflow.
    for (int i = 0; i < 20; ++i) s.AddWound(uint32_t(i));
    EXPECT_EQ(s.woundBits >> 28, 15u);
    EXPECT_EQ(s.woundBits & 0x0FFFFFFFu, 0x000FFFFFu);
    SimHumanState w;
    w.AddWound(33); // zone 33 is bit 1
    EXPECT_EQ(w.woundBits, 0x10000002u);
    // A zone on a count bit is set first, then the count rises by one.
    SimHumanState one;
    one.AddWound(28);
    EXPECT_EQ(one.woundBits, 0x20000000u);
    SimHumanState c;
    // Zones 28 to 31 share their bits with the count. Zone 30 shows it best: the count is 3,
    // setting bit 30 makes it 7, and adding one gives 8. Zone 63 is taken modulo 32 as 31, whose
    // bit is already set, so only the one is added and 9 becomes 10.
    const uint32_t after[] = {0x20000000u, 0x30000000u, 0x80000000u, 0x90000000u, 0xA0000000u};
    const uint32_t zones[] = {28u, 29u, 30u, 31u, 63u};
    for (int k = 0; k < 5; ++k) {
        c.AddWound(zones[k]);
        EXPECT_EQ(c.woundBits, after[k]) << zones[k];
    }

    env.clock->gameTime = 4.0f;
    s.MarkDead();
    env.clock->gameTime = 6.0f;
    // A repeated call must not move the time of death, so the first time, 4.0, stands.
    s.MarkDead();
    EXPECT_EQ(s.deathTime, 4.0f);
    EXPECT_EQ(s.alive, 0);

    // Straight up has no horizontal part to take a yaw from; the expected result is pi. The pitch
    // stops at the limit instead of reaching minus half pi.
    s.facing = HvVector3{0.0f, 0.0f, 1.0f};
    s.ComputeAnglesFromFacing();
    EXPECT_FLOAT_EQ(s.yaw, kHvPi);
    EXPECT_EQ(s.pitch, -kPitchLimit);
    s.facing = HvVector3{0.0f, -1.0f, 0.0f};
    s.ComputeAnglesFromFacing();
    // The direction along negative y is reported as three halves of pi, not minus half pi, in
    // keeping with the yaw range.
    EXPECT_FLOAT_EQ(s.yaw, 1.5f * kHvPi);

    // A direction that is not a number gives heading 0, so the NaN does not spread into later
    // calculations.
    s.bodyDirection = HvVector3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    s.ComputeHeadingFromDirection();
    EXPECT_EQ(s.heading, 0.0f);
    s.bodyDirection = HvVector3{0.0f, -1.0f, 0.0f};
    s.ComputeHeadingFromDirection();
    EXPECT_FLOAT_EQ(s.heading, 1.5f * kHvPi);
}

TEST_F(SimHumanStateTest, AdvanceMovesByTheRatesAndStopMotionEndsThem)
{
    SimHumanState s;
    s.advanceTime = 1.0f;
    s.position = HvVector3{};
    s.velocity = HvVector3{2.0f, 0.0f, -1.0f};
    s.yaw = 6.0f;
    s.turnRates = HvVector3{9.0f, 1.0f, 10.0f};
    // The step is 1.5 - 1.0 = 0.5 s. Position gains half the velocity, yaw goes from 6.0 to 6.5
    // and wraps to about 0.217, and the pitch rate of 10 adds 5 rad, which is clamped.
    s.Advance(1.5f, false);
    EXPECT_EQ(s.advanceTime, 1.5f);
    EXPECT_EQ(s.position, (HvVector3{1.0f, 0.0f, -0.5f}));
    EXPECT_NEAR(s.yaw, 6.5f - kHvTwoPi, 1e-5f);
    EXPECT_EQ(s.pitch, kPitchLimit);
    EXPECT_NEAR(s.facing.z, -std::sin(kPitchLimit), 1e-6f);
    // An infinite rate leaves a finite angle.
    s.turnRates.y = std::numeric_limits<float>::infinity();
    s.Advance(2.0f, false);
    EXPECT_TRUE(std::isfinite(s.yaw));
    const float yaw = s.yaw;
    // With true as the second argument the yaw holds still, even though its rate is still
    // infinite.
    s.Advance(3.0f, true);
    EXPECT_EQ(s.yaw, yaw);
    s.StopMotion();
    EXPECT_EQ(s.velocity, HvVector3{});
    // Only the yaw and pitch rates in y and z are cleared; x keeps its 9.
    EXPECT_EQ(s.turnRates, (HvVector3{9.0f, 0.0f, 0.0f}));
}

// A claim has to pass a limit on the jump and a limit on horizontal speed, and dt must be greater
// than zero. The two limits are separate: 3 units along x in 0.04 s is a squared jump of 9, below
// 15, but a speed of 75, which is refused. The same step along z passes.
TEST_F(SimHumanStateTest, PlausibilityRefusals)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        HvVector3 claimed;
        float dt;
        float recordTime;
        bool plausible;
    } cases[] = {
        {"a small step", {1.0f, 1.0f, 0.0f}, 0.5f, 0.0f, true},
        {"dt 0, even standing still", {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, false},
        {"dt negative", {0.0f, 0.0f, 0.0f}, -1.0f, 0.0f, false},
        {"dt NaN", {0.0f, 0.0f, 0.0f}, nan, 0.0f, false},
        {"a jump of exactly the square root of 15", {std::sqrt(15.0f), 0.0f, 0.0f}, 1.0f, 0.0f, false},
        {"too fast along x", {3.0f, 0.0f, 0.0f}, 0.04f, 0.0f, false},
        {"fast upwards: the vertical speed is not tested", {0.0f, 0.0f, 3.0f}, 0.04f, 0.0f, true},
        {"a fast fall", {0.0f, 0.0f, -3.5f}, 0.01f, 0.0f, true},
        {"just fast enough", {0.0f, 0.0f, 3.0f}, 0.05f, 0.0f, true},
        {"not newer than the record: not checked", {50.0f, 0.0f, 0.0f}, 1.0f, 5.0f, true},
    };
    for (const Case& c : cases) {
        SimHumanState from;
        from.position = c.claimed;
        HvGameMessage* m = EncodeFrame(from, 1, 5.0f);
        SimHumanState s;
        // Starting at the origin makes the claimed position equal to the distance moved.
        s.position = HvVector3{};
        // The message is stamped 5.0, so a record time of 5.0 makes it not newer. It passes even
        // with a jump of 50, and Decode ignores a message with an equal time stamp anyway.
        s.timeStamp = c.recordTime;
        EXPECT_EQ(s.IsPlausibleUpdate(m, c.dt), c.plausible) << c.what;
        m->Release();
    }
    // A position that is not a number is never plausible.
    SimHumanState from;
    HvGameMessage* m = EncodeFrame(from, 1, 5.0f);
    static_cast<HvFloat3*>(m->GetParam(2))->value[0] = nan;
    SimHumanState s;
    s.position = HvVector3{};
    LogCapture log;
    EXPECT_FALSE(s.IsPlausibleUpdate(m, 1.0f));
    m->Release();
}

// The time stamp and the send mark outlive a reset. Because the time stays at 3.0, Decode goes on
// ignoring messages that are no newer than that.
TEST_F(SimHumanStateTest, ResetRestoresTheDefaultsButNotTheBase)
{
    SimHumanState s;
    Fill(s);
    s.woundBits = 3;
    s.alive = 0;
    s.SetFullSendMark(0);
    s.timeStamp = 3.0f;
    s.Reset();
    EXPECT_EQ(s.position, (HvVector3{1000.0f, 1000.0f, 1000.0f}));
    EXPECT_EQ(s.itemIndex, -1);
    EXPECT_EQ(s.woundBits, 0u);
    EXPECT_EQ(s.alive, 1);
    // FLT_MAX stands for no death yet, later than any game time.
    EXPECT_EQ(s.deathTime, FLT_MAX);
    EXPECT_EQ(s.targetFieldOfView, SimHumanState::kDefaultFieldOfView);
    EXPECT_EQ(s.fullSendMark, 0);
    EXPECT_EQ(s.timeStamp, 3.0f);
}

} // namespace
