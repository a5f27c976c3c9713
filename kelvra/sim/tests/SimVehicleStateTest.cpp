/*
 * Checks a vehicle's state record in its two outside forms and in its behaviour over time. For the
 * network, a record is encoded into message 332 and compared with hand-built bytes, and hand-built
 * bytes are read back and decoded. For saving, full floats are streamed, with a version deciding
 * whether the acceleration is present. The other tests cover when a change is large enough to
 * send, how position and heading advance with the clock, and which received updates are believed.
 * Headings are the stored values and the direction vectors follow from them, so several tests
 * check both.
 */
#include "sim/state/SimVehicleState.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>

#include "LogCapture.h"
#include "StateRecordTestKit.h"
#include "foundation/HvMath.h"

namespace {

class SimVehicleStateTest : public ::testing::Test {
protected:
    // Supplies the clock that MarkDestroyed reads. The fixture is built anew for each test, so
    // clock changes do not carry over.
    SimTestEnv env;
};

// Positions and aim points travel in steps of 1/64, velocities in 1/1024 and accelerations in
// 1/2048, so 511 becomes 32704, -0.5 becomes -512 and 0.5 becomes 1024. Headings map a full turn
// onto 255 with the fraction cut off: 6.28 gives 254.87, sent as 254.
TEST_F(SimVehicleStateTest, MessageBytesAreQuantised)
{
    SimVehicleState v;
    v.SetFullSendMark(0);
    v.position = HvVector3{511.0f, -512.0f, 1.5f};
    v.velocity = HvVector3{1.0f, -0.5f, 0.0f};
    v.heading = 6.28f;
    v.desiredHeading = 3.14159265f;
    v.driveBits = 1;
    v.weaponBits = 6;
    v.aimPoint = HvVector3{-1.0f, 2.0f, 600.0f}; // beyond the range: saturated
    v.weaponIndex = 2;
    // The last two components test both ends of a short: -16 × 2048 is exactly -32768, while 20 ×
    // 2048 = 40960 does not fit and is held at 32767 instead of wrapping to a negative value.
    v.acceleration = HvVector3{0.5f, -16.0f, 20.0f};
    HvGameMessage* m = EncodeFrame(v, 4, 3.0f);
    WireBytes w;
    // The 19 parameters count from 0: id 0, flag 1, position 2 to 4, velocity 5 to 7, the headings
    // 8 and 9, the two bit sets 10 and 11, aim point 12 to 14, weapon index 15, acceleration 16 to
    // 18. The log messages checked below use these numbers.
    w.Head(332, 3, 0, 19)
        .P(10, int32_t(4))
        .P(1, uint8_t(0)) // a forced refresh
        .P(6, int16_t(32704))
        .P(6, int16_t(-32768))
        .P(6, int16_t(96))
        .P(6, int16_t(1024))
        .P(6, int16_t(-512))
        .P(6, int16_t(0))
        .P(5, uint8_t(254))
        .P(5, uint8_t(127))
        .P(5, uint8_t(1))
        .P(5, uint8_t(6))
        .P(6, int16_t(-64))
        .P(6, int16_t(128))
        .P(6, int16_t(32767))
        .P(4, int8_t(2))
        .P(6, int16_t(1024))
        .P(6, int16_t(-32768))
        .P(6, int16_t(32767));
    EXPECT_EQ(MessageBytes(*m), w.bytes);
    m->Release();
}

TEST_F(SimVehicleStateTest, DecodeTakesTheQuantisedFieldsAndDerivesTheRest)
{
    WireBytes w;
    w.Head(332, 3, 0, 19)
        .P(10, int32_t(4))
        .P(1, uint8_t(1))
        .P(6, int16_t(32704))
        .P(6, int16_t(-64))
        .P(6, int16_t(1))
        .P(6, int16_t(3072))
        .P(6, int16_t(4096))
        .P(6, int16_t(0))
        .P(5, uint8_t(254))
        .P(5, uint8_t(0))
        .P(5, uint8_t(2))
        .P(5, uint8_t(1))
        .P(6, int16_t(64))
        .P(6, int16_t(0))
        .P(6, int16_t(-64))
        .P(4, int8_t(-1))
        .P(6, int16_t(2048))
        .P(6, int16_t(0))
        .P(6, int16_t(-1024));
    HvGameMessage* m = ReadMessage(w.bytes);
    ASSERT_NE(m, nullptr);
    SimVehicleState v;
    // These three fields are not in the message; they are set beforehand to show that Decode
    // leaves them alone.
    v.lastAdvanceTime = 2.0f;
    v.targetSpeed = 4.0f;
    v.burstRounds = 3;
    v.Decode(m);
    m->Release();
    EXPECT_EQ(v.position, (HvVector3{511.0f, -1.0f, 0.015625f}));
    EXPECT_EQ(v.velocity, (HvVector3{3.0f, 4.0f, 0.0f}));
    // The speed is not sent: it is the length of the received velocity (3, 4, 0).
    EXPECT_NEAR(v.speed, 5.0f, 1e-3f);
    // 254 of 255 parts of a full turn: 254 / 255 × 2π = 6.2586, not the 6.28 that an owner may
    // have started from.
    EXPECT_NEAR(v.heading, 6.2586f, 1e-4f);
    EXPECT_NEAR(v.headingDir.x, std::cos(v.heading), 1e-6f);
    EXPECT_EQ(v.desiredHeading, 0.0f);
    EXPECT_EQ(v.desiredHeadingDir, (HvVector3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(v.driveBits, 2);
    EXPECT_EQ(v.weaponBits, 1);
    EXPECT_EQ(v.aimPoint, (HvVector3{1.0f, 0.0f, -1.0f}));
    EXPECT_EQ(v.weaponIndex, -1);
    EXPECT_EQ(v.acceleration, (HvVector3{1.0f, 0.0f, -0.5f}));
    EXPECT_EQ(v.lastAdvanceTime, 2.0f);
    EXPECT_EQ(v.targetSpeed, 4.0f);
    EXPECT_EQ(v.burstRounds, 3);

    // One parameter of another type drops the whole message.
    std::string bad = w.bytes;
    // The sum is 39, the low byte of the heading's two-byte type id. Both types hold one byte of
    // data, so the message can still be read and the mismatch is left for Decode to find.
    const size_t headingAt = 6 + 6 + 3 + 6 * 4; // head, id, flag, six shorts with their type ids
    bad[headingAt] = 4; // HvUChar becomes HvChar
    m = ReadMessage(bad);
    ASSERT_NE(m, nullptr);
    // The capture has to stand before Decode runs, or the line it logs would be missed.
    LogCapture log;
    SimVehicleState u;
    u.Decode(m);
    m->Release();
    // The position precedes the bad parameter, so a zero here shows that nothing is stored before
    // the whole message has been accepted.
    EXPECT_EQ(u.position, HvVector3{});
    EXPECT_NE(log.Text().find("SimVehicleState: state message 332 dropped: parameter 8 not an HvUChar"),
              std::string::npos)
        << log.Text();
}

// Unlike the message, the stream holds unrounded values and also the fields that matter to the
// owner alone, such as the burst and the target speed. Distinct values make two swapped fields
// show up as a byte difference.
TEST_F(SimVehicleStateTest, StreamFormAndItsVersions)
{
    SimVehicleState v;
    v.lastAdvanceTime = 1.0f;
    v.position = HvVector3{1.0f, 2.0f, 3.0f};
    v.velocity = HvVector3{4.0f, 5.0f, 6.0f};
    v.heading = 0.5f;
    v.desiredHeading = 0.25f;
    v.aimPoint = HvVector3{7.0f, 8.0f, 9.0f};
    v.destroyedTime = 10.0f;
    v.weaponIndex = 1;
    v.burstStartTime = 11.0f;
    v.burstRounds = 12;
    v.lastShotTime = 13.0f;
    v.firing = 1;
    v.targetSpeed = 14.0f;
    v.speed = 15.0f;
    v.driveBits = 2;
    v.weaponBits = 3;
    v.acceleration = HvVector3{16.0f, 17.0f, 18.0f};
    WireBytes old;
    old.Le(1.0f)
        .F3(1.0f, 2.0f, 3.0f)
        .F3(4.0f, 5.0f, 6.0f)
        .Le(0.5f)
        .Le(0.25f)
        .F3(7.0f, 8.0f, 9.0f)
        .Le(10.0f)
        .Le(int8_t(1))
        .Le(11.0f)
        .Le(uint16_t(12))
        .Le(13.0f)
        .Le(uint8_t(1))
        .Le(14.0f)
        .Le(15.0f)
        .Le(uint8_t(2))
        .Le(uint8_t(3));
    // Version 1.06 differs from 1.05 by the acceleration at the end, so the older form is a prefix
    // of the newer one.
    WireBytes full = old;
    full.F3(16.0f, 17.0f, 18.0f);
    EXPECT_EQ(StreamBytes(v), full.bytes);

    struct Case {
        float version;
        const std::string& bytes;
        HvVector3 acceleration;
    } cases[] = {
        {1.05f, old.bytes, HvVector3{-1.0f, -1.0f, -1.0f}},
        {1.06f, full.bytes, HvVector3{16.0f, 17.0f, 18.0f}},
    };
    for (const Case& c : cases) {
        SimVehicleState r;
        // A mark no stream contains: with 1.05 it must survive, with 1.06 it must be overwritten.
        r.acceleration = HvVector3{-1.0f, -1.0f, -1.0f};
        std::istringstream in(c.bytes);
        r.ReadVersion(in, c.version);
        EXPECT_TRUE(in) << c.version;
        EXPECT_EQ(in.peek(), EOF) << c.version;
        EXPECT_EQ(r.acceleration, c.acceleration) << c.version;
        EXPECT_EQ(r.aimPoint, (HvVector3{7.0f, 8.0f, 9.0f}));
        EXPECT_EQ(r.weaponBits, 3);
        // The direction vectors are not streamed; reading has to rebuild them from the two
        // headings.
        EXPECT_NEAR(r.headingDir.x, std::cos(0.5f), 1e-6f);
        EXPECT_NEAR(r.desiredHeadingDir.y, std::sin(0.25f), 1e-6f);
    }
    // A short stream changes nothing.
    SimVehicleState r;
    // Old bytes read as 1.06 end just where the acceleration should begin, so the read fails
    // although the fields before it were complete.
    std::istringstream shortIn(old.bytes);
    r.ReadVersion(shortIn, 1.06f);
    EXPECT_TRUE(shortIn.fail());
    EXPECT_EQ(r.position, HvVector3{});
}

TEST_F(SimVehicleStateTest, DiffersFromThresholds)
{
    struct Case {
        const char* what;
        std::function<void(SimVehicleState&)> change;
        bool differs;
    } cases[] = {
        {"nothing", [](SimVehicleState&) {}, false},
        {"velocity alone is not compared", [](SimVehicleState& c) { c.velocity.x = 20.0f; }, false},
        {"moved sqrt 3", [](SimVehicleState& c) { c.position.x = 1.732f; }, false},
        {"moved 1.75", [](SimVehicleState& c) { c.position.x = 1.75f; }, true},
        {"acceleration 1.35", [](SimVehicleState& c) { c.acceleration.x = 1.35f; }, true},
        {"heading 0.08", [](SimVehicleState& c) { c.heading = 0.08f; }, false},
        {"heading 0.09", [](SimVehicleState& c) { c.heading = 0.09f; }, true},
        {"desired heading 0.09", [](SimVehicleState& c) { c.desiredHeading = 0.09f; }, true},
        {"aim point by any amount", [](SimVehicleState& c) { c.aimPoint.z = 0.001f; }, true},
        {"weapon", [](SimVehicleState& c) { c.weaponIndex = 0; }, true},
        {"drive bits", [](SimVehicleState& c) { c.driveBits = 1; }, true},
    };
    for (const Case& c : cases) {
        SimVehicleState sent, current;
        // Present in every case, so a refused update can be told from an accepted one by whether
        // this velocity was copied.
        current.velocity = HvVector3{3.0f, 4.0f, 0.0f};
        c.change(current);
        EXPECT_EQ(sent.UpdateFrom(current), c.differs) << c.what;
        if (c.differs) {
            EXPECT_EQ(sent.velocity, current.velocity) << c.what;
            EXPECT_EQ(sent.position, current.position) << c.what;
            EXPECT_NEAR(sent.speed, current.velocity.Length(), 1e-3f) << c.what;
        } else {
            EXPECT_EQ(sent.velocity, HvVector3{}) << c.what;
        }
    }
    SimVehicleState forced, same;
    // The mark overrides the thresholds: two equal records still count as different.
    forced.SetFullSendMark(0);
    EXPECT_TRUE(forced.UpdateFrom(same));
}

TEST_F(SimVehicleStateTest, AdvanceTurnsAndSnapsToTheGoal)
{
    SimVehicleState v;
    v.heading = 0.1f;
    v.turnRate = -0.5f;
    // 0.1 - 0.5 × 0.2 reaches 0 exactly, still short of the goal 6.2 when turning downwards, so
    // the turn rate stays.
    v.Advance(0.2f, 6.2f);
    EXPECT_NEAR(v.heading, 0.0f, 1e-6f);
    EXPECT_EQ(v.turnRate, -0.5f);
    // Another 0.1 rad down gives -0.1, which is 6.183 after wrapping and lies past 6.2. The
    // heading stops on the goal and the turn ends.
    v.Advance(0.4f, 6.2f);
    EXPECT_EQ(v.heading, 6.2f);
    EXPECT_EQ(v.turnRate, 0.0f);
    EXPECT_NEAR(v.headingDir.x, std::cos(6.2f), 1e-6f);

    SimVehicleState p;
    p.velocity = HvVector3{2.0f, 0.0f, 0.0f};
    p.lastAdvanceTime = 1.0f;
    p.Advance(6.0f, 0.0f); // a pause of 5 s moves by one second's worth
    EXPECT_EQ(p.position, (HvVector3{2.0f, 0.0f, 0.0f}));
    // The time still moves on to 6, so the four seconds left out are not made up by a later step.
    EXPECT_EQ(p.lastAdvanceTime, 6.0f);

    env.clock->gameTime = 3.0f;
    p.MarkDestroyed();
    env.clock->gameTime = 4.0f;
    p.MarkDestroyed();
    // The second call leaves the time of the first; a vehicle is destroyed once.
    EXPECT_EQ(p.destroyedTime, 3.0f);
    p.Reset();
    EXPECT_EQ(p.destroyedTime, FLT_MAX);
    EXPECT_EQ(p.position, (HvVector3{2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(p.lastAdvanceTime, 6.0f);
}

// The 0.02 added to the square root of 30 outweighs the step of 1/64 = 0.0156 that encoding can
// take away. The upward case covers 5 m, 25 squared and thus within the distance limit, but at 100
// m/s. The last two claim no movement, so the interval alone refuses them.
TEST_F(SimVehicleStateTest, PlausibilityRefusals)
{
    struct Case {
        const char* what;
        HvVector3 claimed;
        float interval;
        bool plausible;
    } cases[] = {
        {"a small step", {1.0f, 0.0f, 0.0f}, 0.1f, true},
        {"a jump of 30 squared", {std::sqrt(30.0f) + 0.02f, 0.0f, 0.0f}, 1.0f, false},
        {"too fast upwards", {0.0f, 0.0f, 5.0f}, 0.05f, false},
        {"an interval of 0", {0.0f, 0.0f, 0.0f}, 0.0f, false},
        {"an interval that is not a number", {0.0f, 0.0f, 0.0f}, NAN, false},
    };
    for (const Case& c : cases) {
        SimVehicleState from;
        from.position = c.claimed;
        HvGameMessage* m = EncodeFrame(from, 1, 2.0f);
        SimVehicleState v;
        EXPECT_EQ(v.IsPlausibleUpdate(m, c.interval), c.plausible) << c.what;
        // With the record as new as the message, even the refused cases pass: there is nothing
        // newer to judge.
        v.timeStamp = 2.0f; // not newer: not checked
        EXPECT_TRUE(v.IsPlausibleUpdate(m, c.interval)) << c.what;
        m->Release();
    }
}

} // namespace

// The compact layout ends at the weapon index: its acceleration is absent and
// keeps the old value; a message with only part of it is dropped whole.
TEST_F(SimVehicleStateTest, CompactMessagesKeepTheAcceleration)
{
    // Sixteen parameters end at the weapon index; larger counts append acceleration components, so
    // 17 carries x without y and z.
    auto build = [](int32_t count) {
        WireBytes w;
        w.Head(332, 3, 0, count).P(10, int32_t(4)).P(1, uint8_t(1));
        for (int16_t s : {int16_t(64), int16_t(0), int16_t(0), int16_t(0), int16_t(0), int16_t(0)}) w.P(6, s);
        for (uint8_t b : {uint8_t(0), uint8_t(0), uint8_t(2), uint8_t(1)}) w.P(5, b);
        for (int16_t s : {int16_t(0), int16_t(0), int16_t(0)}) w.P(6, s);
        w.P(4, int8_t(2));
        for (int32_t extra = 16; extra < count; ++extra) w.P(6, int16_t(2048));
        return w.bytes;
    };
    HvGameMessage* m = ReadMessage(build(16));
    ASSERT_NE(m, nullptr);
    SimVehicleState v;
    // Values other than the default, so keeping them can be told from clearing them.
    v.acceleration = HvVector3{0.5f, 0.25f, 0.0f};
    v.Decode(m);
    m->Release();
    EXPECT_EQ(v.position, (HvVector3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(v.weaponIndex, 2);
    EXPECT_EQ(v.acceleration, (HvVector3{0.5f, 0.25f, 0.0f}));

    m = ReadMessage(build(17));
    ASSERT_NE(m, nullptr);
    LogCapture log;
    SimVehicleState u;
    u.Decode(m);
    m->Release();
    EXPECT_EQ(u.position, HvVector3{});
    EXPECT_NE(log.Text().find("SimVehicleState: state message 332 dropped: parameter 17 missing"), std::string::npos)
        << log.Text();
}
